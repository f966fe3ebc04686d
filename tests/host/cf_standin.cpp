// The CoreFoundation and AudioToolbox stand-in (see cf_standin.h).
#include "host/cf_standin.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

using namespace au;

namespace {

enum TypeId : CFTypeID { kString = 7, kNumber = 22, kData = 20, kDictionary = 18, kArray = 19 };

// object() accepts a pointer only while this mark stands; bury() replaces it with kDead at the
// last release.
constexpr uint32_t kMagic = 0x43465354;  // "CFST"
constexpr uint32_t kDead = 0x44454144;   // "DEAD": released to zero, kept a while
// Raised by the Object constructor and lowered in bury(), not in the destructor, so objects kept
// dead no longer count although their memory is still held.
std::atomic<long> live{0};

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "CoreFoundation stand-in: %s\n", what);
    std::abort();
}

struct Object {
    uint32_t magic = kMagic;
    CFTypeID type;
    std::atomic<int32_t> refs{1};
    explicit Object(CFTypeID t) : type(t) { ++live; }
    virtual ~Object() = default;
    // At the last release: lets go of what the object holds.
    virtual void retire() {}
};

struct String : Object {
    std::string utf8;
    String() : Object(kString) {}
};
struct Number : Object {
    // Chooses which of i and d holds the value; the other stays zero, which lets equal() compare
    // all three fields.
    bool isFloat = false;
    int64_t i = 0;
    double d = 0;
    Number() : Object(kNumber) {}
};
struct Data : Object {
    std::vector<uint8_t> bytes;
    Data() : Object(kData) {}
};
struct Dictionary : Object {
    // Set when the CF type callbacks were given: keys and values are then retained and keys
    // compared by content. Otherwise entries are bare pointers, compared by address and not
    // released.
    bool retains = false;
    std::vector<std::pair<const void*, const void*>> entries;
    Dictionary() : Object(kDictionary) {}
    void retire() override;
};
struct Array : Object {
    bool retains = false;
    std::vector<const void*> values;
    Array() : Object(kArray) {}
    void retire() override;
};

// Objects released to zero keep their memory for the next this many
// releases, marked dead: a use or a release of one after its last release
// is caught as such, never taken for a new object at the same address.
constexpr std::size_t kKeptDead = 1 << 16;
std::mutex deadLock;
std::deque<Object*> dead;

// Called by CFRelease for the one release that reaches zero. The object is marked and uncounted
// first, then gives up its contents, then joins the queue; with 65536 already waiting, the next
// one buried pushes out the oldest, whose memory is freed.
void bury(Object* o) {
    o->magic = kDead;
    --live;
    // Runs before the lock is taken: retire() may release children to zero, which re-enters
    // bury(), and locking the non-recursive mutex again on the same thread would deadlock.
    o->retire();
    Object* oldest = nullptr;
    {
        std::lock_guard<std::mutex> guard(deadLock);
        dead.push_back(o);
        if (dead.size() > kKeptDead) {
            oldest = dead.front();
            dead.pop_front();
        }
    }
    delete oldest;
}

// Handles pass through here before use. The dead mark is tested apart from the general check so
// that a stale handle gets its own message; the queue keeps the mark readable until 65536 later
// burials have passed.
Object* object(CFTypeRef cf) {
    if (cf == nullptr) die("null object");
    auto* o = static_cast<Object*>(const_cast<void*>(cf));
    if (o->magic == kDead) die("object used after its last release");
    if (o->magic != kMagic) die("not a live CF object");
    return o;
}

// The type tag is checked so that the static_cast is valid, which holds only if the caller passes
// the tag belonging to T.
template <typename T>
T* as(CFTypeRef cf, CFTypeID type, const char* what) {
    Object* o = object(cf);
    if (o->type != type) die(what);
    return static_cast<T*>(o);
}

// Key comparison for retaining dictionaries. Strings compare by bytes, and numbers by
// representation as well as value, so integer 1 and floating 1.0 differ. Data, arrays and
// dictionaries match only by being the same object.
bool equal(const void* a, const void* b) {
    if (a == b) return true;
    const Object* x = object(a);
    const Object* y = object(b);
    if (x->type != y->type) return false;
    if (x->type == kString) return static_cast<const String*>(x)->utf8 == static_cast<const String*>(y)->utf8;
    if (x->type == kNumber) {
        const auto* m = static_cast<const Number*>(x);
        const auto* n = static_cast<const Number*>(y);
        return m->isFloat == n->isFloat && m->i == n->i && m->d == n->d;
    }
    return false;
}

// Gives back the references CFDictionarySetValue took. A child whose count reaches zero here is
// buried in turn, so nested dictionaries unwind recursively.
void Dictionary::retire() {
    if (retains) {
        for (auto& [k, v] : entries) {
            CFRelease(k);
            CFRelease(v);
        }
    }
    entries.clear();
}
void Array::retire() {
    if (retains) {
        for (const void* v : values) CFRelease(v);
    }
    values.clear();
}

// Widens T's limits to int64_t before comparing, so T's range must lie within int64_t. For
// int32_t, 2147483647 fits and 2147483648 does not.
template <typename T>
bool fits(int64_t v) {
    return v >= static_cast<int64_t>(std::numeric_limits<T>::min()) && v <= static_cast<int64_t>(std::numeric_limits<T>::max());
}

}  // namespace

namespace au {
extern "C" {

// CFDictionaryCreateMutable compares only the addresses of these two tables and does not look at
// their members.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};

CFTypeRef CFRetain(CFTypeRef cf) {
    ++object(cf)->refs;
    return cf;
}

void CFRelease(CFTypeRef cf) {
    Object* o = object(cf);
    // The result of the atomic decrement is tested, not refs read again: with two threads
    // releasing at once, just one of them sees zero and buries the object.
    const int32_t left = --o->refs;
    if (left < 0) die("released below zero");
    if (left == 0) bury(o);
}

CFTypeID CFGetTypeID(CFTypeRef cf) { return object(cf)->type; }
CFTypeID CFStringGetTypeID(void) { return kString; }
CFTypeID CFNumberGetTypeID(void) { return kNumber; }
CFTypeID CFDataGetTypeID(void) { return kData; }
CFTypeID CFDictionaryGetTypeID(void) { return kDictionary; }
CFTypeID CFArrayGetTypeID(void) { return kArray; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (cStr == nullptr) return nullptr;
    if (encoding != kCFStringEncodingUTF8 && encoding != 0x0600) die("unexpected string encoding");
    auto* s = new String;
    s->utf8 = cStr;
    return reinterpret_cast<CFStringRef>(s);
}

// Answers 0 and leaves the buffer alone when text and terminator do not fit. For "abc" a
// bufferSize of 3 fails and 4 succeeds.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    const String* s = as<String>(string, kString, "CFStringGetCString of a non-string");
    if (encoding != kCFStringEncodingUTF8) die("unexpected string encoding");
    if (buffer == nullptr || bufferSize <= static_cast<CFIndex>(s->utf8.size())) return 0;
    std::memcpy(buffer, s->utf8.c_str(), s->utf8.size() + 1);
    return 1;
}

CFIndex CFStringGetLength(CFStringRef string) {
    const String* s = as<String>(string, kString, "CFStringGetLength of a non-string");
    CFIndex units = 0;
    for (unsigned char c : s->utf8) {
        // Counts UTF-16 units. Continuation bytes add nothing, and a lead byte from 0xF0 up starts
        // a character that takes a surrogate pair: F0 9F 98 80 gives 2, C3 A9 gives 1.
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// A UTF-16 unit needs at most three UTF-8 bytes. The terminator is not included, so a buffer for
// CFStringGetCString needs one byte more.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding) { return length * 3; }

// The type decides how valuePtr is read: 3 as a 32-bit integer, 4 as a 64-bit one, 5 as a float, 6
// as a double. Integers are kept as int64_t and floating values as double, so neither widening
// loses anything.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr) {
    if (valuePtr == nullptr) return nullptr;
    auto* n = new Number;
    switch (type) {
        case 3: n->i = *static_cast<const int32_t*>(valuePtr); break;
        case 4: n->i = *static_cast<const int64_t*>(valuePtr); break;
        case 5: n->isFloat = true, n->d = *static_cast<const float*>(valuePtr); break;
        case 6: n->isFloat = true, n->d = *static_cast<const double*>(valuePtr); break;
        default: die("unexpected number type");
    }
    return reinterpret_cast<CFNumberRef>(n);
}

// True when the value fits the asked type without loss, as CF answers.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr) {
    const Number* n = as<Number>(number, kNumber, "CFNumberGetValue of a non-number");
    const double asDouble = n->isFloat ? n->d : static_cast<double>(n->i);
    // Below 9.2e18 in magnitude a double lies inside the int64_t range (about 9.22e18), so the
    // cast on the next line is defined. NaN, infinities, fractions and larger values are not
    // integral and read as 0.
    const bool integral = !n->isFloat || (std::isfinite(n->d) && std::trunc(n->d) == n->d && std::fabs(n->d) < 9.2e18);
    const int64_t asInt = n->isFloat ? (integral ? static_cast<int64_t>(n->d) : 0) : n->i;
    switch (type) {
        case 3:
            *static_cast<int32_t*>(valuePtr) = static_cast<int32_t>(asInt);
            // The caller's variable has been written by now even when the answer is false: a
            // stored 4294967301 leaves 5 there.
            return integral && fits<int32_t>(asInt);
        case 4: *static_cast<int64_t*>(valuePtr) = asInt; return integral;
        case 5:
            *static_cast<float*>(valuePtr) = static_cast<float>(asDouble);
            // True only if rounding to float and back changes nothing: 0.5 passes, a double 0.1
            // does not, nor does NaN, which is unequal to itself.
            return static_cast<double>(static_cast<float>(asDouble)) == asDouble;
        case 6: *static_cast<double*>(valuePtr) = asDouble; return 1;
        default: die("unexpected number type");
    }
}

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    auto* d = new Data;
    d->bytes.assign(bytes, bytes + length);
    return reinterpret_cast<CFDataRef>(d);
}
CFIndex CFDataGetLength(CFDataRef data) {
    return static_cast<CFIndex>(as<Data>(data, kData, "CFDataGetLength of a non-data")->bytes.size());
}
const uint8_t* CFDataGetBytePtr(CFDataRef data) {
    Data* d = as<Data>(data, kData, "CFDataGetBytePtr of a non-data");
    // An empty vector's data() may be null; the literal keeps the answer non-null.
    return d->bytes.empty() ? reinterpret_cast<const uint8_t*>("") : d->bytes.data();
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks* keys,
                                                 const CFDictionaryValueCallBacks* values) {
    // One flag covers keys and values together, so the CF callbacks on just one side cannot be
    // represented.
    if ((keys == &kCFTypeDictionaryKeyCallBacks) != (values == &kCFTypeDictionaryValueCallBacks))
        die("dictionary with mixed callbacks");
    auto* d = new Dictionary;
    d->retains = keys == &kCFTypeDictionaryKeyCallBacks;
    return reinterpret_cast<CFMutableDictionaryRef>(d);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    Dictionary* d = as<Dictionary>(dict, kDictionary, "CFDictionarySetValue of a non-dictionary");
    // The new references are taken before the old ones are released. Setting the same object again
    // would otherwise free it when the dictionary holds its last reference.
    if (d->retains) {
        CFRetain(key);
        CFRetain(value);
    }
    for (auto& entry : d->entries) {
        if (d->retains ? equal(entry.first, key) : entry.first == key) {
            if (d->retains) {
                CFRelease(entry.first);
                CFRelease(entry.second);
            }
            entry = {key, value};
            return;
        }
    }
    d->entries.emplace_back(key, value);
}

// Returns the stored pointer without a retain; the caller must retain it to keep it beyond the
// entry.
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
    const Dictionary* d = as<Dictionary>(dict, kDictionary, "CFDictionaryGetValue of a non-dictionary");
    for (const auto& entry : d->entries)
        if (d->retains ? equal(entry.first, key) : entry.first == key) return entry.second;
    return nullptr;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks) {
    if (count < 0 || (values == nullptr && count > 0)) return nullptr;
    // Values are stored unretained, so whatever they point to must be kept valid by the caller.
    if (callBacks != nullptr) die("only arrays without callbacks are expected");
    auto* a = new Array;
    a->values.assign(values, values + count);
    return reinterpret_cast<CFArrayRef>(a);
}
CFIndex CFArrayGetCount(CFArrayRef array) {
    return static_cast<CFIndex>(as<Array>(array, kArray, "CFArrayGetCount of a non-array")->values.size());
}
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    const Array* a = as<Array>(array, kArray, "CFArrayGetValueAtIndex of a non-array");
    if (index < 0 || index >= static_cast<CFIndex>(a->values.size())) die("array index out of range");
    return a->values[static_cast<std::size_t>(index)];
}

// AudioToolbox: the calls go to the component behind the handle.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         uint32_t outputBusNumber, uint32_t numberFrames, AudioBufferList* ioData) {
    if (unit == nullptr) return kAudio_ParamError;
    // The interface table is asked for the entry at each call, and its address is passed on as the
    // component's first argument.
    auto render = reinterpret_cast<RenderProc>(unit->plugin->Lookup(kSelectRender));
    if (render == nullptr) return kAudio_UnimplementedError;
    return render(unit->plugin, ioActionFlags, timeStamp, outputBusNumber, numberFrames, ioData);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, uint32_t* ioDataSize) {
    if (unit == nullptr) return kAudio_ParamError;
    auto get = reinterpret_cast<GetPropertyProc>(unit->plugin->Lookup(kSelectGetProperty));
    if (get == nullptr) return kAudio_UnimplementedError;
    return get(unit->plugin, id, scope, element, outData, ioDataSize);
}

}  // extern "C"
}  // namespace au

namespace cf {

const std::vector<SymbolAddress>& standinSymbols() {
#define LT_CF_SYMBOL(name) SymbolAddress{"_" #name, reinterpret_cast<void*>(&au::name)}
    static const std::vector<SymbolAddress> symbols = {
        LT_CF_SYMBOL(CFRetain), LT_CF_SYMBOL(CFRelease), LT_CF_SYMBOL(CFGetTypeID), LT_CF_SYMBOL(CFStringGetTypeID),
        LT_CF_SYMBOL(CFNumberGetTypeID), LT_CF_SYMBOL(CFDataGetTypeID), LT_CF_SYMBOL(CFDictionaryGetTypeID),
        LT_CF_SYMBOL(CFStringCreateWithCString), LT_CF_SYMBOL(CFStringGetCString), LT_CF_SYMBOL(CFNumberCreate),
        LT_CF_SYMBOL(CFNumberGetValue), LT_CF_SYMBOL(CFDataCreate), LT_CF_SYMBOL(CFDataGetLength),
        LT_CF_SYMBOL(CFDataGetBytePtr), LT_CF_SYMBOL(CFDictionaryCreateMutable), LT_CF_SYMBOL(CFDictionarySetValue),
        LT_CF_SYMBOL(CFDictionaryGetValue), LT_CF_SYMBOL(CFArrayCreate), LT_CF_SYMBOL(AudioUnitRender),
        LT_CF_SYMBOL(AudioUnitGetProperty),
        SymbolAddress{"_kCFTypeDictionaryKeyCallBacks", const_cast<CFDictionaryKeyCallBacks*>(&au::kCFTypeDictionaryKeyCallBacks)},
        SymbolAddress{"_kCFTypeDictionaryValueCallBacks",
                      const_cast<CFDictionaryValueCallBacks*>(&au::kCFTypeDictionaryValueCallBacks)},
    };
#undef LT_CF_SYMBOL
    return symbols;
}

long liveObjects() { return live.load(); }

std::string text(CFStringRef string) { return as<String>(string, kString, "text of a non-string")->utf8; }
std::vector<uint8_t> bytes(CFDataRef data) { return as<Data>(data, kData, "bytes of a non-data")->bytes; }

CFMutableDictionaryRef newDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

namespace {
// Takes over the caller's reference to value. The dictionary must be a retaining one: name and
// value then go from 1 reference to 2 when set and back to 1 here, leaving the dictionary as
// owner. A null value aborts in CFRetain.
void setValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFDictionarySetValue(dict, name, value);
    CFRelease(name);
    CFRelease(value);
}
}  // namespace

void setNumber(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    setValue(dict, key, CFNumberCreate(nullptr, 3, &value));
}
void setFloatNumber(CFMutableDictionaryRef dict, const char* key, double value) {
    setValue(dict, key, CFNumberCreate(nullptr, 6, &value));
}
void setString(CFMutableDictionaryRef dict, const char* key, const char* value) {
    setValue(dict, key, CFStringCreateWithCString(nullptr, value, kCFStringEncodingUTF8));
}
void setData(CFMutableDictionaryRef dict, const char* key, const std::vector<uint8_t>& value) {
    setValue(dict, key, CFDataCreate(nullptr, value.data(), static_cast<CFIndex>(value.size())));
}

// The result belongs to the dictionary and is good while its entry lasts. The dictionary must
// compare keys by content, since the lookup name is a fresh object.
CFTypeRef value(CFDictionaryRef dict, const char* key) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    const void* found = CFDictionaryGetValue(dict, name);
    CFRelease(name);
    return found;
}

// Null and the type are tested first, because the CF calls abort on them. On a number that does
// not fit, false is returned but value has been overwritten: 2.5 leaves 0.
bool numberValue(CFTypeRef number, int32_t& value) {
    return number != nullptr && CFGetTypeID(number) == kNumber &&
           CFNumberGetValue(static_cast<CFNumberRef>(number), 3, &value) != 0;
}

CFIndex arrayCount(CFArrayRef array) { return CFArrayGetCount(array); }
const void* arrayValue(CFArrayRef array, CFIndex index) { return CFArrayGetValueAtIndex(array, index); }
// The parameter's trailing underscore keeps it from hiding the object() function called here.
int32_t retainCount(CFTypeRef object_) { return object(object_)->refs.load(); }

}  // namespace cf
