// Opens a bundle's module library with the platform loader and talks to its
// factory through the interface headers that JUCE ships.
#include "module_probe.h"

#include "host/bundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Defined just for the next include, so that JUCE's header brings in the interface declarations
// without the SDK's implementation sources.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace vst3render
{
namespace
{
using namespace Steinberg;

// The factory's text fields are fixed arrays that may be full with no closing zero, so `max` is
// tested before each character is read: "abcd" in a four-character field gives all four and reads
// nothing beyond.
std::string fromAscii (const char8* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return std::string (s, n);
}

// Gives 32 upper-case hex digits in memory order. Each snprintf also writes a zero that the next
// pair overwrites; the last one lands in buf[32]. Without the unsigned cast a byte such as 0xAB
// could be sign-extended and print as FF.
std::string cidText (const TUID cid)
{
    char buf[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf (buf + 2 * i, 3, "%02X", static_cast<unsigned char> (cid[i]));
    return buf;
}

// The smallest host context a controller may ask for: a name and nothing else.
class HostContext final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"plugin-render";
        // std::end lies past the literal's closing zero, so 14 units are copied: 13 letters and
        // the terminator.
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, FUnknown_iid) || FUnknownPrivate::iidEqual (queried, Vst::IHostApplication_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on the stack for the whole exchange; counting is not needed.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A read-only stream over bytes the caller keeps alive.
class ReadStream final : public IBStream
{
public:
    ReadStream (const std::uint8_t* d, std::size_t n) : data (d), size ((int64) n) {}
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Cuts the request to what is left: with 10 bytes and position 8, a request for 4 copies
        // 2. At the end it copies 0 and still returns kResultOk, so a reader learns of the end
        // from numBytesRead alone.
        const int64 n = numBytes < 0 ? 0 : std::min<int64> (numBytes, size - position);
        if (n > 0)
            std::memcpy (buffer, data + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end, so -4 on a 10-byte stream moves
        // to 6. A target outside 0..size leaves the position as it was; size itself is allowed.
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size;
        if (base + pos < 0 || base + pos > size)
            return kResultFalse;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, FUnknown_iid) || FUnknownPrivate::iidEqual (queried, IBStream_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // On the caller's stack for the one call.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    const std::uint8_t* data;
    // position stays within 0..size, which keeps the remaining count in read from going negative.
    int64 size, position = 0;
};

} // namespace

bool ModuleProbe::setComponentState (void* componentPtr, const std::uint8_t* data, std::size_t size)
{
    auto* component = static_cast<Vst::IComponent*> (componentPtr);
    if (component == nullptr)
        return false;
    // The stream ends with this call and ignores reference counts, so the component has to finish
    // reading inside setState.
    ReadStream stream (data, size);
    return component->setState (&stream) == kResultOk;
}

std::unique_ptr<ModuleProbe> ModuleProbe::open (const std::string& bundlePath, std::string& error)
{
    // A relative path is resolved against the working directory; an absolute one is taken as it
    // is.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath));
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundlePath;
        return nullptr;
    }
    if (! bundle.isDirectory())
    {
        error = bundlePath + " is not a .vst3 bundle folder";
        return nullptr;
    }
    const juce::File lib (host::bundleLibrary (bundle.getFullPathName().toStdString()));
    if (! lib.existsAsFile())
    {
        error = "bundle " + bundlePath + " has no module library at "
              + lib.getRelativePathFrom (bundle).toStdString();
        return nullptr;
    }

    // From here on an early return destroys the probe, and the destructor undoes only the steps
    // recorded in handle, entered and factory. The constructor is private, which rules out
    // make_unique.
    std::unique_ptr<ModuleProbe> probe (new ModuleProbe());
    probe->library = lib.getFullPathName().toStdString();
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, and not in a later
    // call; RTLD_LOCAL keeps the module's symbols from serving libraries loaded afterwards.
    probe->handle = dlopen (probe->library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (probe->handle == nullptr)
    {
        const char* why = dlerror();
        error = "cannot load " + probe->library + ": " + (why != nullptr ? why : "unknown reason");
        return nullptr;
    }

    using EntryFn = bool (*) (void*);
    using FactoryFn = FUnknown* (*)();
    auto entry = reinterpret_cast<EntryFn> (dlsym (probe->handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (probe->handle, "GetPluginFactory"));
    // Checked before ModuleEntry runs, so a library that is no VST 3 module is never entered.
    if (getFactory == nullptr)
    {
        error = probe->library + " exports no GetPluginFactory: not a VST 3 module";
        return nullptr;
    }
    // ModuleEntry is optional. When it is absent, entered stays false and the destructor skips
    // ModuleExit as well.
    if (entry != nullptr)
    {
        if (! entry (probe->handle))
        {
            error = probe->library + ": ModuleEntry failed";
            return nullptr;
        }
        probe->entered = true;
    }
    auto* f = getFactory();
    if (f == nullptr)
    {
        error = probe->library + ": GetPluginFactory returned no factory";
        return nullptr;
    }
    probe->factory = f;
    return probe;
}

ModuleProbe::~ModuleProbe()
{
    // The order matters: the factory's code lives in the library, so it is released before
    // ModuleExit, and the library is unloaded last.
    if (factory != nullptr)
        static_cast<FUnknown*> (factory)->release();
    if (handle != nullptr)
    {
        using ExitFn = bool (*)();
        if (entered)
            if (auto exitFn = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
                exitFn();
        dlclose (handle);
    }
}

FactoryEntry ModuleProbe::readFactory() const
{
    FactoryEntry out;
    auto* base = static_cast<FUnknown*> (factory);
    IPluginFactory* f = nullptr;
    // A successful query adds a reference of its own, given back at the end of this method; the
    // probe keeps the one from open.
    if (base->queryInterface (IPluginFactory_iid, reinterpret_cast<void**> (&f)) != kResultOk || f == nullptr)
        return out;

    PFactoryInfo info {};
    if (f->getFactoryInfo (&info) == kResultOk)
    {
        out.vendor = fromAscii (info.vendor, PFactoryInfo::kNameSize);
        out.url = fromAscii (info.url, PFactoryInfo::kURLSize);
        out.email = fromAscii (info.email, PFactoryInfo::kEmailSize);
        out.flags = info.flags;
    }

    // The second interface is optional and supplies the extra class details; without it the first
    // one still lists the classes.
    IPluginFactory2* f2 = nullptr;
    if (f->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&f2)) != kResultOk)
        f2 = nullptr;

    const int32 n = f->countClasses();
    for (int32 i = 0; i < n; ++i)
    {
        ClassEntry c;
        PClassInfo2 info2 {};
        PClassInfo info1 {};
        // The fallback is chosen per class. It leaves subCategories, vendor, version and
        // sdkVersion empty and flags 0.
        if (f2 != nullptr && f2->getClassInfo2 (i, &info2) == kResultOk)
        {
            c.cid = cidText (info2.cid);
            c.category = fromAscii (info2.category, PClassInfo::kCategorySize);
            c.name = fromAscii (info2.name, PClassInfo::kNameSize);
            c.subCategories = fromAscii (info2.subCategories, PClassInfo2::kSubCategoriesSize);
            c.vendor = fromAscii (info2.vendor, PClassInfo2::kVendorSize);
            c.version = fromAscii (info2.version, PClassInfo2::kVersionSize);
            c.sdkVersion = fromAscii (info2.sdkVersion, PClassInfo2::kVersionSize);
            c.cardinality = info2.cardinality;
            c.flags = info2.classFlags;
        }
        else if (f->getClassInfo (i, &info1) == kResultOk)
        {
            c.cid = cidText (info1.cid);
            c.category = fromAscii (info1.category, PClassInfo::kCategorySize);
            c.name = fromAscii (info1.name, PClassInfo::kNameSize);
            c.cardinality = info1.cardinality;
        }
        else
            continue;
        // A class that answers neither query is skipped, so positions here can differ from factory
        // indices: if class 1 of 0..2 fails, class 2 is stored at position 1.
        out.classes.push_back (c);
    }
    if (f2 != nullptr)
        f2->release();
    f->release();
    return out;
}

ModuleProbe::Parse ModuleProbe::parseValueText (void* componentPtr, std::uint32_t paramId, const std::string& text,
                                                const std::string& knownGoodText, double& normalized) const
{
    auto* component = static_cast<Vst::IComponent*> (componentPtr);
    auto* f = static_cast<IPluginFactory*> (factory);
    if (component == nullptr || f == nullptr)
        return Parse::unavailable;

    Vst::IEditController* controller = nullptr;
    TUID cid {};
    if (component->getControllerClassId (cid) != kResultOk
        || f->createInstance (cid, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller == nullptr)
        return Parse::unavailable;

    // Declared outside any inner block so that it outlives the controller, which may hold this
    // pointer until it is terminated and released.
    HostContext host;
    if (controller->initialize (&host) != kResultOk)
    {
        controller->release();
        return Parse::unavailable;
    }

    auto parse = [&] (const std::string& t, Vst::ParamValue& v)
    {
        Vst::String128 buf {};
        const auto u16 = juce::String (t).toUTF16();
        int i = 0;
        for (; i < 127 && u16[i] != 0; ++i)
            buf[i] = static_cast<Vst::TChar> (u16[i]);
        // i is at most 127, the last index, so the zero always fits; longer text is parsed cut
        // short.
        buf[i] = 0;
        return controller->getParamValueByString (paramId, buf, v) == kResultOk;
    };

    Vst::ParamValue value = 0, known = 0;
    const bool ok = parse (text, value);
    // The known text is tried only after the first parse fails, to tell a refused text from a
    // controller that cannot parse at all.
    const bool knownOk = ok || parse (knownGoodText, known);
    // A controller may clamp a number beyond the range to its nearest end:
    // the number typed, read as a plain value, must not lie past that end.
    bool beyond = false;
    // For a range of -60 to 12, "20" clamped to 1.0 is compared with the end 12 and is beyond it,
    // while "12" is not. Values strictly between the ends need no check.
    if (ok && (value == 0.0 || value == 1.0))
    {
        const double typed = std::strtod (text.c_str(), nullptr);
        const double end = controller->normalizedParamToPlain (paramId, value);
        // Relative tolerance for rounding in the conversion: an end of 12 allows 1.2e-8, an end of
        // 0 allows none.
        const double slack = 1e-9 * std::fabs (end);
        beyond = value == 0.0 ? typed < end - slack : typed > end + slack;
    }
    // Comes after the last controller call, including normalizedParamToPlain above.
    controller->terminate();
    controller->release();

    if (! knownOk)
        return Parse::unavailable;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (! ok || beyond || ! (value >= 0.0 && value <= 1.0))
        return Parse::refused;
    // The caller's variable is written only on acceptance; the other results leave it untouched.
    normalized = value;
    return Parse::accepted;
}

} // namespace vst3render
