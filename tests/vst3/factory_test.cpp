// The factory and the shared object plumbing, through each loaded bundle (the
// mono and the stereo module, which differ only in their classes' ids and names):
// factory and class information (including the caller's bytes after each
// text), createInstance's order of checks, queryInterface through every
// interface pointer, the shared reference count and freeing at the last release.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "host/vst3_module_test.h"

namespace {

using namespace vst;

// Neither zero nor a character of the expected texts, so an untouched byte stands apart from a
// written terminator, zero padding or text. It doesn't fit a signed char, which is why fields are
// cast to uint8_t before being compared with it.
constexpr uint8_t kFill = 0xA5;

LT_VST3_MODULE_SUITE(Factory);
LT_VST3_MODULE_SUITE(Plumbing);

// Widens each char to one UTF-16 unit without decoding, so it is right for ASCII text only; a
// multi-byte UTF-8 character would come out as several wrong units.
std::u16string utf16(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// Gives a record whose every byte is kFill, so a test can tell what a call wrote from what it left
// alone. The byte-wise fill suits only plain records without constructors or owning members.
template <typename Record>
Record filled() {
    Record record;
    std::memset(&record, kFill, sizeof record);
    return record;
}

// A text field holds the text, its terminator, then the caller's bytes.
template <std::size_t N>
void expectText(const char (&field)[N], const std::string& text) {
    // Must come first: a text of N characters would leave no place for the terminator, and the
    // read of field[text.size()] below would run past the array. A failed ASSERT returns from this
    // helper only, so the calling test goes on.
    ASSERT_LT(text.size(), N);
    EXPECT_EQ(std::string(field, text.size()), text);
    EXPECT_EQ(field[text.size()], 0);
    for (std::size_t i = text.size() + 1; i < N; ++i)
        ASSERT_EQ(static_cast<uint8_t>(field[i]), kFill) << "byte " << i << " after the terminator was written";
}

// A UTF-16 text field is written whole: the text, then zero units to the end.
template <std::size_t N>
void expectText(const TChar (&field)[N], const std::u16string& text) {
    // Reads text.size() units whatever the field holds, so the expected text must not be longer
    // than N units.
    EXPECT_EQ(std::u16string(field, text.size()), text);
    // Starts at the terminator's own position, so one loop checks both it and the padding. For
    // "VST 3.7.12", ten units, units 10 to N - 1 must all be 0.
    for (std::size_t i = text.size(); i < N; ++i) ASSERT_EQ(field[i], 0) << "unit " << i;
}

// An id is 16 raw bytes that may contain zeros and has no terminator, so it is compared with
// memcmp; a string comparison could stop early and call different ids equal.
void expectCid(const char* cid, const Uid& uid) { EXPECT_EQ(std::memcmp(cid, uid.bytes, 16), 0); }

TEST_P(Factory, FactoryInformation) {
    auto info = filled<PFactoryInfo>();
    ASSERT_EQ(factory()->lpVtbl->getFactoryInfo(factory(), &info), kResultOk);
    expectText(info.vendor, "Velmorin");
    EXPECT_NE(info.url[0], 0);
    EXPECT_NE(std::strchr(info.email, '@'), nullptr);
    // Compared as a whole value, so an additional flag bit fails as surely as a missing one.
    EXPECT_EQ(info.flags, kUnicode);
    EXPECT_EQ(factory()->lpVtbl->countClasses(factory()), 2);
}

TEST_P(Factory, ClassInformationInThreeForms) {
    struct Expected {
        const Uid* cid;
        const char* category;
        const char* name;
        std::u16string nameW;
        uint32 classFlags;
        const char* subCategories;
    };
    // The position in this array is the index asked of the factory: processor at 0, controller at
    // 1. Swapping the order in the factory breaks the test even if both classes are still reported
    // correctly.
    const Expected classes[] = {
        {&module().processorCid, "Audio Module Class", module().processorName, utf16(module().processorName), 1,
         "Fx|Modulation"},
        {&module().controllerCid, "Component Controller Class", module().controllerName,
         utf16(module().controllerName), 0, ""},
    };
    for (int32 index = 0; index < 2; ++index) {
        // Both classes run through the same assertions, so without the trace a failure wouldn't
        // show which index it came from.
        SCOPED_TRACE(index);
        const Expected& want = classes[index];

        auto info = filled<PClassInfo>();
        ASSERT_EQ(factory()->lpVtbl->getClassInfo(factory(), index, &info), kResultOk);
        expectCid(info.cid, *want.cid);
        EXPECT_EQ(info.cardinality, kManyInstances);
        expectText(info.category, want.category);
        expectText(info.name, want.name);

        // A fresh filled record for each form, so a field that one call fails to write can't pass
        // on text left by another.
        auto info2 = filled<PClassInfo2>();
        ASSERT_EQ(factory()->lpVtbl->getClassInfo2(factory(), index, &info2), kResultOk);
        expectCid(info2.cid, *want.cid);
        EXPECT_EQ(info2.cardinality, kManyInstances);
        expectText(info2.category, want.category);
        expectText(info2.name, want.name);
        EXPECT_EQ(info2.classFlags, want.classFlags);
        expectText(info2.subCategories, want.subCategories);
        // An empty text still counts as written: byte 0 must become 0 and the rest must keep the
        // fill.
        expectText(info2.vendor, "");
        expectText(info2.version, "1.3.0.1");
        // This form and the Unicode one below expect different SDK version texts, so the two
        // literals are separate and must not be merged into one constant.
        expectText(info2.sdkVersion, "VST VST 3.7.12 | Vorna");

        auto infoW = filled<PClassInfoW>();
        ASSERT_EQ(factory()->lpVtbl->getClassInfoUnicode(factory(), index, &infoW), kResultOk);
        expectCid(infoW.cid, *want.cid);
        EXPECT_EQ(infoW.cardinality, kManyInstances);
        // The category fields stay 8-bit in the Unicode record, so they pick the char overload and
        // its untouched tail, while name, version and sdkVersion pick the TChar overload and must
        // be zero to the end.
        expectText(infoW.category, want.category);
        expectText(infoW.name, want.nameW);
        EXPECT_EQ(infoW.classFlags, want.classFlags);
        expectText(infoW.subCategories, want.subCategories);
        EXPECT_EQ(infoW.vendor[0], 0);
        expectText(infoW.version, u"1.3.0.1");
        expectText(infoW.sdkVersion, u"VST 3.7.12");
    }
}

TEST_P(Factory, BadClassIndexWritesNothing) {
    // Valid indexes are 0 and 1. The list takes the neighbour on each side, -1 and 2, then the
    // largest and smallest int32. A signed test of the upper bound alone would let -1 and the
    // smallest value through.
    for (int32 index : {-1, 2, 0x7FFFFFFF, static_cast<int32>(0x80000000u)}) {
        SCOPED_TRACE(index);
        auto info = filled<PClassInfo>();
        auto info2 = filled<PClassInfo2>();
        auto infoW = filled<PClassInfoW>();
        // Looks at every byte of the record, not field by field, so even a lone terminator or a
        // cleared number counts as a write. It is generic because the three records have different
        // types and sizes.
        const auto untouched = [](const auto& record) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
            for (std::size_t i = 0; i < sizeof record; ++i)
                if (bytes[i] != kFill) return false;
            return true;
        };
        EXPECT_EQ(factory()->lpVtbl->getClassInfo(factory(), index, &info), kInvalidArgument);
        EXPECT_EQ(factory()->lpVtbl->getClassInfo2(factory(), index, &info2), kInvalidArgument);
        EXPECT_EQ(factory()->lpVtbl->getClassInfoUnicode(factory(), index, &infoW), kInvalidArgument);
        EXPECT_TRUE(untouched(info));
        EXPECT_TRUE(untouched(info2));
        EXPECT_TRUE(untouched(infoW));
    }
}

TEST_P(Factory, CountsNothingAndAnswersItsOwnInterfaces) {
    IPluginFactory* f = factory();
    // All four ids must give back the very same pointer. The references gained here are not
    // released, which is harmless because the factory keeps no count, as the loop further down
    // shows.
    for (const Uid* iid : {&Steinberg_FUnknown_iid, &Steinberg_IPluginFactory_iid, &Steinberg_IPluginFactory2_iid,
                           &Steinberg_IPluginFactory3_iid}) {
        void* obj = nullptr;
        EXPECT_EQ(f->lpVtbl->queryInterface(f, iid->bytes, &obj), kResultOk);
        EXPECT_EQ(obj, f);
    }
    // Starts as a non-null value, its own address, so finding null afterwards proves that the
    // refusing call wrote the slot.
    void* obj = &obj;
    EXPECT_EQ(f->lpVtbl->queryInterface(f, Steinberg_Vst_IComponent_iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Both calls report 1 on every round. A real count would give 2 from addRef, and its release
    // would fall back to 1.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->lpVtbl->addRef(f), 1u);
        EXPECT_EQ(f->lpVtbl->release(f), 1u);
    }
    // A release with no addRef to match it; a counting object would reach 0 here and be destroyed,
    // and the countClasses call after it would then touch a dead object.
    EXPECT_EQ(f->lpVtbl->release(f), 1u);
    EXPECT_EQ(f->lpVtbl->countClasses(f), 2) << "still usable after surplus releases";
    EXPECT_EQ(f->lpVtbl->setHostContext(f, nullptr), kNotImplemented);
}

// Every refusal leaves null in the host's slot, as the interface convention
// has it, whichever check refuses: a null class or interface id, a class that
// is not this factory's, or an interface the class does not offer.
TEST_P(Factory, CreateInstanceChecksClassThenInterfaceBeforeAllocating) {
    IPluginFactory* f = factory();
    const Uid unknownCid = makeUid(1, 2, 3, 4);
    // Picks whichever module is not under test, so the rows using its ids hold for both the mono
    // and the stereo run.
    const host::Vst3Module& other = module().channels == 1 ? host::kStereoModule : host::kMonoModule;
    struct Case {
        const Uid* cid;
        const Uid* iid;
        tresult result;
    };
    // The controller is refused as IMidiMapping at creation, although a live controller answers
    // that interface through queryInterface, as the Plumbing suite checks. What can be created and
    // what can be queried are thus two separate sets.
    const Case cases[] = {
        {&unknownCid, &Steinberg_FUnknown_iid, kNoInterface},
        {&unknownCid, &Steinberg_Vst_IComponent_iid, kNoInterface},
        // The other module's classes are not this factory's.
        {&other.processorCid, &Steinberg_Vst_IComponent_iid, kNoInterface},
        {&other.controllerCid, &Steinberg_Vst_IEditController_iid, kNoInterface},
        {&module().controllerCid, &Steinberg_Vst_IComponent_iid, kNoInterface},
        {&module().controllerCid, &Steinberg_Vst_IMidiMapping_iid, kNoInterface},
        {&module().processorCid, &Steinberg_Vst_IEditController_iid, kNoInterface},
        {&module().processorCid, &Steinberg_IPluginFactory_iid, kNoInterface},
        {nullptr, &Steinberg_Vst_IComponent_iid, kInvalidArgument},
        {&module().processorCid, nullptr, kInvalidArgument},
        {&module().controllerCid, nullptr, kInvalidArgument},
    };
    for (const Case& c : cases) {
        // Reset to a non-null value for each case, so the null left by the previous refusal can't
        // make this one pass.
        void* slot = &slot;
        EXPECT_EQ(f->lpVtbl->createInstance(f, c.cid != nullptr ? c.cid->bytes : nullptr,
                                            c.iid != nullptr ? c.iid->bytes : nullptr, &slot),
                  c.result);
        EXPECT_EQ(slot, nullptr);
    }
    // With no slot to clear, the call must report the bad argument without writing through the
    // null pointer.
    EXPECT_EQ(f->lpVtbl->createInstance(f, module().processorCid.bytes, Steinberg_Vst_IComponent_iid.bytes, nullptr),
              kInvalidArgument);
}

// Each interface a class offers at creation, and which table position of the
// record it is (0 is the record's own address).
struct Offered {
    const Uid* cid;
    const Uid* iid;
    int position;
};

TEST_P(Factory, CreateInstanceHandsOutTheRequestedInterfaceWithCountOne) {
    // FUnknown, IPluginBase and the class's main interface share position 0, because each
    // interface's table begins with the methods of the one it extends. The other processor
    // interfaces need table pointers of their own.
    const Offered offered[] = {
        {&module().processorCid, &Steinberg_FUnknown_iid, 0},
        {&module().processorCid, &Steinberg_IPluginBase_iid, 0},
        {&module().processorCid, &Steinberg_Vst_IComponent_iid, 0},
        {&module().processorCid, &Steinberg_Vst_IAudioProcessor_iid, 1},
        {&module().processorCid, &Steinberg_Vst_IProcessContextRequirements_iid, 2},
        {&module().controllerCid, &Steinberg_FUnknown_iid, 0},
        {&module().controllerCid, &Steinberg_IPluginBase_iid, 0},
        {&module().controllerCid, &Steinberg_Vst_IEditController_iid, 0},
    };
    for (const Offered& o : offered) {
        void* obj = nullptr;
        ASSERT_EQ(factory()->lpVtbl->createInstance(factory(), o.cid->bytes, o.iid->bytes, &obj), kResultOk);
        // Valid for whichever interface was asked for, since every interface table starts with
        // queryInterface, addRef and release.
        auto* unknown = static_cast<FUnknown*>(obj);
        void* identity = nullptr;
        ASSERT_EQ(unknown->lpVtbl->queryInterface(unknown, Steinberg_FUnknown_iid.bytes, &identity), kResultOk);
        // Asking for FUnknown gives the record's own address from any interface, so the difference
        // is the offset of the table pointer. Pointers are taken as 8 bytes: position 2 must lie
        // 16 bytes in.
        EXPECT_EQ(static_cast<char*>(obj) - static_cast<char*>(identity), o.position * 8);
        // The count was 1 at creation, 2 after the query: two releases free it.
        EXPECT_EQ(unknown->lpVtbl->release(unknown), 1u);
        EXPECT_EQ(static_cast<FUnknown*>(identity)->lpVtbl->release(static_cast<FUnknown*>(identity)), 0u);
    }
}

TEST_P(Factory, TwoInstancesAreIndependent) {
    host::Processor a;
    host::Processor b;
    ASSERT_NE(a.component, nullptr);
    ASSERT_NE(b.component, nullptr);
    EXPECT_NE(a.component, b.component);
    // Each object stands at 2 before this call. Were the count shared by both instances, it would
    // already be 4 and this would return 5.
    EXPECT_EQ(a.component->lpVtbl->addRef(a.component), 3u);  // creation, the IAudioProcessor query, this
    EXPECT_EQ(b.component->lpVtbl->addRef(b.component), 3u);
    // Gives back just the two references taken above, leaving the counts as the host objects had
    // them.
    a.component->lpVtbl->release(a.component);
    b.component->lpVtbl->release(b.component);
}

// queryInterface through every interface pointer of an object gives the same
// answers; the count is shared and a refusal leaves it alone.
struct QueryCase {
    const Uid* iid;
    int position;  // -1: refused
};

// Asks every case through each of the record's table pointers. The record must be the position 0
// address, interfaces the number of consecutive table pointers, and the caller must hold a
// reference throughout, because the count is read by calling the object itself.
void checkQueries(void* record, int interfaces, const std::vector<QueryCase>& cases) {
    for (int through = 0; through < interfaces; ++through) {
        SCOPED_TRACE(through);
        auto* iface = reinterpret_cast<FUnknown*>(static_cast<char*>(record) + 8 * through);
        for (const QueryCase& c : cases) {
            void* obj = &obj;
            // There is no call to read the count, so addRef's return less 1 gives it and the
            // release below undoes the step. With 2 references held, addRef returns 3 and before
            // is 2; after a granted query it returns 4 and after is 3.
            const uint32 before = iface->lpVtbl->addRef(iface) - 1;
            iface->lpVtbl->release(iface);
            const tresult result = iface->lpVtbl->queryInterface(iface, c.iid->bytes, &obj);
            const uint32 after = iface->lpVtbl->addRef(iface) - 1;
            iface->lpVtbl->release(iface);
            if (c.position < 0) {
                EXPECT_EQ(result, kNoInterface);
                EXPECT_EQ(obj, nullptr);
                EXPECT_EQ(after, before);
            } else {
                EXPECT_EQ(result, kResultOk);
                EXPECT_EQ(obj, static_cast<char*>(record) + 8 * c.position);
                EXPECT_EQ(after, before + 1);
                // Drops the reference the query granted, through the pointer it returned, so each
                // case starts from the same count and the object is not leaked.
                static_cast<FUnknown*>(obj)->lpVtbl->release(static_cast<FUnknown*>(obj));
            }
        }
    }
}

TEST_P(Plumbing, ProcessorAnswersTheSameThroughAllThreeInterfaces) {
    host::Processor p;
    ASSERT_NE(p.component, nullptr);
    // Three table pointers and eight ids make 24 queries. The refused ids include interfaces of
    // the controller and the factory, which must not be reachable from a processor.
    checkQueries(p.component, 3,
                 {{&Steinberg_FUnknown_iid, 0},
                  {&Steinberg_IPluginBase_iid, 0},
                  {&Steinberg_Vst_IComponent_iid, 0},
                  {&Steinberg_Vst_IAudioProcessor_iid, 1},
                  {&Steinberg_Vst_IProcessContextRequirements_iid, 2},
                  {&Steinberg_Vst_IEditController_iid, -1},
                  {&Steinberg_Vst_IMidiMapping_iid, -1},
                  {&Steinberg_IPluginFactory_iid, -1}});
}

TEST_P(Plumbing, ControllerAnswersTheSameThroughBothInterfaces) {
    host::Controller c;
    ASSERT_NE(c.edit, nullptr);
    checkQueries(c.edit, 2,
                 {{&Steinberg_FUnknown_iid, 0},
                  {&Steinberg_IPluginBase_iid, 0},
                  {&Steinberg_Vst_IEditController_iid, 0},
                  {&Steinberg_Vst_IMidiMapping_iid, 1},
                  {&Steinberg_Vst_IComponent_iid, -1},
                  {&Steinberg_Vst_IAudioProcessor_iid, -1}});
}

TEST_P(Plumbing, LastReleaseThroughAnyInterfaceFreesTheRecord) {
    void* obj = nullptr;
    ASSERT_EQ(factory()->lpVtbl->createInstance(factory(), module().processorCid.bytes, Steinberg_Vst_IComponent_iid.bytes, &obj),
              kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    auto* audio = host::queryAs<IAudioProcessor>(component, Steinberg_Vst_IAudioProcessor_iid);
    // Queried through the audio pointer, not the component, so the references come from different
    // interfaces. The count is now 3: creation and two queries.
    auto* context = host::queryAs<IProcessContextRequirements>(audio, Steinberg_Vst_IProcessContextRequirements_iid);
    EXPECT_EQ(context->lpVtbl->release(context), 2u);
    // Gives up the pointer that creation returned while audio is still held; the record has to
    // outlive it, since no interface owns the object more than another.
    EXPECT_EQ(component->lpVtbl->release(component), 1u);
    EXPECT_EQ(audio->lpVtbl->release(audio), 0u);  // freed: the sanitizer build checks nothing leaks or is reused

    ASSERT_EQ(factory()->lpVtbl->createInstance(factory(), module().controllerCid.bytes, Steinberg_Vst_IEditController_iid.bytes,
                                                &obj),
              kResultOk);
    auto* edit = static_cast<IEditController*>(obj);
    auto* midi = host::queryAs<IMidiMapping>(edit, Steinberg_Vst_IMidiMapping_iid);
    // The same rule for the controller, at count 2: the main interface goes first and the
    // IMidiMapping pointer alone keeps the record alive.
    EXPECT_EQ(edit->lpVtbl->release(edit), 1u);
    EXPECT_EQ(midi->lpVtbl->release(midi), 0u);
}

TEST_P(Plumbing, ResultCodesHaveThePlatformValues) {
#if defined(_WIN32)
    // These are the COM codes E_NOINTERFACE, E_INVALIDARG and E_NOTIMPL. Their top bit is set, so
    // they are negative as signed 32-bit results and are cast to compare with the unsigned
    // literals.
    EXPECT_EQ(static_cast<uint32>(kNoInterface), 0x80004002u);
    EXPECT_EQ(static_cast<uint32>(kInvalidArgument), 0x80070057u);
    EXPECT_EQ(static_cast<uint32>(kNotImplemented), 0x80004001u);
#else
    EXPECT_EQ(kNoInterface, -1);
    EXPECT_EQ(kInvalidArgument, 2);
    EXPECT_EQ(kNotImplemented, 3);
#endif
    void* obj = &obj;
    host::Processor p;
    // The checks above concern the constants the tests are built with; this one asks a live object
    // for an unknown id, tying the kNoInterface value to what the loaded module really returns.
    EXPECT_EQ(p.component->lpVtbl->queryInterface(p.component, makeUid(9, 9, 9, 9).bytes, &obj), kNoInterface);
}

}  // namespace
