// The Audio Unit's saved state and presets, through the loaded module:
// ClassInfo's dictionary key by key with the 8-byte blob of every format,
// round trips into a new instance with the name kept, every refusal leaving
// the values as they were, the factory presets with the values of their
// .vstpreset files, user presets, the listeners told, and every CF object
// released in balance.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "core/factory_presets.h"
#include "host/au_host.h"
#include "host/param_ids.h"
#include "host/reference.h"

namespace {

using namespace au;
using host::AuUnit;
using host::kAmountId;
using host::kRateId;

// The blob of every format: Rate, then Amount, as little-endian float32.
std::vector<uint8_t> blobOf(float rate, float amount) {
    // Each value fills four bytes, lowest first, taken by shifting, so the result is the same
    // whatever the byte order of the machine. A rate of 8.0f has the bits 0x41000000 and gives 00
    // 00 00 41; an amount of 100.0f has 0x42C80000 and gives 00 00 C8 42 in bytes 4 to 7.
    std::vector<uint8_t> blob(8);
    const uint32_t bits[2] = {std::bit_cast<uint32_t>(rate), std::bit_cast<uint32_t>(amount)};
    for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 4; ++b) blob[4 * k + b] = static_cast<uint8_t>(bits[k] >> (8 * b));
    return blob;
}

// The caller owns the returned dictionary and has to CFRelease it, or the live object counts no
// longer balance. A failed get is recorded without stopping the test, so the result can be null.
CFDictionaryRef classInfo(AuUnit& unit) {
    CFPropertyListRef info = nullptr;
    EXPECT_EQ(unit.get(kPropClassInfo, kScopeGlobal, 0, info), noErr);
    return static_cast<CFDictionaryRef>(info);
}

// Compares bit patterns, not floats, so a value that is off by one rounding step fails, and so
// does -0 against 0. An ASSERT in here leaves this helper alone; the calling test carries on.
void expectValues(AuUnit& unit, float rate, float amount) {
    float value = 0;
    ASSERT_EQ(unit.getParameter(kRateId, value), noErr);
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(rate));
    ASSERT_EQ(unit.getParameter(kAmountId, value), noErr);
    EXPECT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(amount));
}

// Returns the name of the present preset and, if asked, its number. The get hands over a reference
// to the name, which is released here once its text has been copied into the std::string.
std::string presetName(AuUnit& unit, int32_t* number = nullptr) {
    AUPreset preset{};
    EXPECT_EQ(unit.get(kPropPresentPreset, kScopeGlobal, 0, preset), noErr);
    if (number != nullptr) *number = preset.presetNumber;
    std::string name = cf::text(preset.presetName);
    CFRelease(preset.presetName);
    return name;
}

TEST(AuState, ClassInfoKeyByKey) {
    // The count is taken before the unit exists and compared after the inner block has destroyed
    // it, so objects the unit itself still held would show up as well as those leaked by the
    // calls.
    const long before = cf::liveObjects();
    {
        AuUnit unit;
        ASSERT_EQ(unit.setParameter(kRateId, 3.5f), noErr);
        ASSERT_EQ(unit.setParameter(kAmountId, 62.5f), noErr);
        CFDictionaryRef info = classInfo(unit);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(CFGetTypeID(info), CFDictionaryGetTypeID());
        struct Key {
            const char* key;
            int32_t value;
        };
        for (const Key& k : {Key{"version", 0}, Key{"type", 0x61756678}, Key{"subtype", 0x4C74726D},
                             Key{"manufacturer", 0x56656C6D}}) {
            // Starts at -1, which none of the expected values equals; with 0 an unwritten result
            // would pass for the version.
            int32_t value = -1;
            EXPECT_TRUE(cf::numberValue(cf::value(info, k.key), value)) << k.key;
            EXPECT_EQ(value, k.value) << k.key;
        }
        const CFTypeRef data = cf::value(info, "data");
        ASSERT_NE(data, nullptr);
        // 62.5f and 3.5f are exact in float32, and the comparison covers the length as well as the
        // bytes.
        EXPECT_EQ(cf::bytes(static_cast<CFDataRef>(data)), blobOf(3.5f, 62.5f));
        const CFTypeRef name = cf::value(info, "name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(cf::text(static_cast<CFStringRef>(name)), "Untitled");
        CFRelease(info);
    }
    EXPECT_EQ(cf::liveObjects(), before);
}

TEST(AuState, RoundTripIntoANewInstanceKeepsValuesAndName) {
    AuUnit first;
    // 0.0123f has no exact binary form, so a detour through text or a rounded value on the way
    // would change its bits and be seen by expectValues.
    ASSERT_EQ(first.setParameter(kRateId, 0.0123f), noErr);
    ASSERT_EQ(first.setParameter(kAmountId, 99.5f), noErr);
    CFDictionaryRef info = classInfo(first);
    // As the validator does: a new name in the retrieved dictionary.
    cf::setString(const_cast<CFMutableDictionaryRef>(info), "name", "My sound");
    AuUnit second;
    ASSERT_TRUE(second.opened());
    // The dictionary carries both the values and the edited name, so this one call has to restore
    // the two together.
    ASSERT_EQ(second.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(info)), noErr);
    expectValues(second, 0.0123f, 99.5f);
    // Starts at 0 so that the -1 expected below must really have been written by the get.
    int32_t number = 0;
    EXPECT_EQ(presetName(second, &number), "My sound");
    EXPECT_EQ(number, -1);
    // Saving again from the second instance shows that the restored name and values are also what
    // it writes out, not just what its getters report.
    CFDictionaryRef again = classInfo(second);
    EXPECT_EQ(cf::bytes(static_cast<CFDataRef>(cf::value(again, "data"))), blobOf(0.0123f, 99.5f));
    EXPECT_EQ(cf::text(static_cast<CFStringRef>(cf::value(again, "name"))), "My sound");
    CFRelease(again);
    CFRelease(info);
    // Without a name the preset is untitled again.
    CFMutableDictionaryRef plain = cf::newDictionary();
    // The same keys as a saved state but without the name. The second unit is still called "My
    // sound" at this point, so the old name has to be dropped and not kept.
    cf::setNumber(plain, "version", 0);
    cf::setNumber(plain, "type", 0x61756678);
    cf::setNumber(plain, "subtype", 0x4C74726D);
    cf::setNumber(plain, "manufacturer", 0x56656C6D);
    cf::setData(plain, "data", blobOf(2.0f, 10.0f));
    ASSERT_EQ(second.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(plain)), noErr);
    expectValues(second, 2.0f, 10.0f);
    EXPECT_EQ(presetName(second), "Untitled");
    CFRelease(plain);
}

// A restored state is what renders: the values reach the engine at the next render.
TEST(AuState, RestoredValuesRender) {
    host::AuSignal signal;
    signal.channels[0] = host::noise(256, 3);
    AuUnit unit;
    // The unit is already running when the state arrives, so the new values have to get through to
    // an engine that was set up with the earlier ones.
    ASSERT_TRUE(unit.start(1, 44100, signal, 256));
    CFMutableDictionaryRef info = const_cast<CFMutableDictionaryRef>(classInfo(unit));
    // Replaces the blob alone; the identifying keys stay as the unit wrote them, which keeps the
    // dictionary acceptable.
    cf::setData(info, "data", blobOf(8.0f, 100.0f));
    ASSERT_EQ(unit.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(info)), noErr);
    CFRelease(info);
    std::vector<float> out[2];
    ASSERT_EQ(unit.render(256, out), noErr);
    // The expected output comes from an engine driven directly, at the same sample rate and with
    // the same 256 input samples. Parameters 0 and 1 get the numbers of the blob, 8 and 100,
    // before its first render.
    tremoloEngine e = host::activatedEngine(44100.0f);
    pluginSetParameter(e, 0, 8.0f);
    pluginSetParameter(e, 1, 100.0f);
    std::vector<float> want(256);
    host::render(e, signal.channels[0].data(), want.data(), 256);
    // Bit for bit, so even a block that glided from the old values to the new ones would fail.
    EXPECT_EQ(host::bitsOf(out[0]), host::bitsOf(want));
}

// One row of the table below: the label printed when a check fails, and a function that fills an
// empty dictionary. A plain function pointer is enough because the lambdas capture nothing.
struct Refusal {
    const char* what;
    void (*build)(CFMutableDictionaryRef);
};

// Fills in a dictionary with the required keys and no name. Rows call this first and then
// overwrite or add one key, so that key is the sole reason for the refusal. The values 5 and 50
// differ from the 1.5 and 25 held by the unit under test, so a state applied before it is refused
// would be noticed.
void complete(CFMutableDictionaryRef d) {
    cf::setNumber(d, "version", 0);
    cf::setNumber(d, "type", 0x61756678);
    cf::setNumber(d, "subtype", 0x4C74726D);
    cf::setNumber(d, "manufacturer", 0x56656C6D);
    cf::setData(d, "data", blobOf(5.0f, 50.0f));
}

// Rows for a missing key list the other keys by hand, since complete() would add it. The data
// sizes 7, 9 and 0 surround the one accepted size, 8. In the NaN row the amount is a valid 50, so
// taking over the good half of a blob also counts as a change.
const Refusal kRefusals[] = {
    {"no version", [](CFMutableDictionaryRef d) { cf::setNumber(d, "type", 0x61756678), cf::setNumber(d, "subtype", 0x4C74726D), cf::setNumber(d, "manufacturer", 0x56656C6D), cf::setData(d, "data", blobOf(5, 50)); }},
    {"version 1", [](CFMutableDictionaryRef d) { complete(d), cf::setNumber(d, "version", 1); }},
    {"version as a string", [](CFMutableDictionaryRef d) { complete(d), cf::setString(d, "version", "0"); }},
    {"version 0.5", [](CFMutableDictionaryRef d) { complete(d), cf::setFloatNumber(d, "version", 0.5); }},
    {"another type", [](CFMutableDictionaryRef d) { complete(d), cf::setNumber(d, "type", 0x61756D75); }},
    {"another subtype", [](CFMutableDictionaryRef d) { complete(d), cf::setNumber(d, "subtype", 0x4C74726E); }},
    {"another manufacturer", [](CFMutableDictionaryRef d) { complete(d), cf::setNumber(d, "manufacturer", 0x6170706C); }},
    {"no manufacturer", [](CFMutableDictionaryRef d) { cf::setNumber(d, "version", 0), cf::setNumber(d, "type", 0x61756678), cf::setNumber(d, "subtype", 0x4C74726D), cf::setData(d, "data", blobOf(5, 50)); }},
    {"no data", [](CFMutableDictionaryRef d) { cf::setNumber(d, "version", 0), cf::setNumber(d, "type", 0x61756678), cf::setNumber(d, "subtype", 0x4C74726D), cf::setNumber(d, "manufacturer", 0x56656C6D); }},
    {"short data", [](CFMutableDictionaryRef d) { complete(d), cf::setData(d, "data", std::vector<uint8_t>(7, 0)); }},
    {"long data", [](CFMutableDictionaryRef d) { complete(d), cf::setData(d, "data", std::vector<uint8_t>(9, 0)); }},
    {"empty data", [](CFMutableDictionaryRef d) { complete(d), cf::setData(d, "data", {}); }},
    {"data as a string", [](CFMutableDictionaryRef d) { complete(d), cf::setString(d, "data", "12345678"); }},
    {"a NaN in the blob", [](CFMutableDictionaryRef d) { complete(d), cf::setData(d, "data", blobOf(std::numeric_limits<float>::quiet_NaN(), 50)); }},
    {"name as a number", [](CFMutableDictionaryRef d) { complete(d), cf::setNumber(d, "name", 3); }},
};

TEST(AuState, RefusalsChangeNothing) {
    const long before = cf::liveObjects();
    {
        AuUnit unit;
        ASSERT_EQ(unit.setParameter(kRateId, 1.5f), noErr);
        ASSERT_EQ(unit.setParameter(kAmountId, 25.0f), noErr);
        // The test owns this string and releases it right after the set. The later checks for
        // "Kept" therefore also show that the unit holds on to the name by itself.
        AUPreset named{-1, CFStringCreateWithCString(nullptr, "Kept", kCFStringEncodingUTF8)};
        ASSERT_EQ(unit.set(kPropPresentPreset, kScopeGlobal, 0, named), noErr);
        CFRelease(named.presetName);
        for (const Refusal& r : kRefusals) {
            CFMutableDictionaryRef d = cf::newDictionary();
            r.build(d);
            EXPECT_EQ(unit.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(d)),
                      kAudioUnitErr_InvalidPropertyValue)
                << r.what;
            CFRelease(d);
            // Checked after each row and not once at the end, so a change is caught at the row
            // that made it.
            expectValues(unit, 1.5f, 25.0f);
            EXPECT_EQ(presetName(unit), "Kept") << r.what;
        }
        // Not a dictionary; a null one; the wrong size; another scope.
        CFStringRef text = CFStringCreateWithCString(nullptr, "state", kCFStringEncodingUTF8);
        EXPECT_EQ(unit.set(kPropClassInfo, kScopeGlobal, 0, static_cast<CFPropertyListRef>(text)),
                  kAudioUnitErr_InvalidPropertyValue);
        CFPropertyListRef none = nullptr;
        EXPECT_EQ(unit.set(kPropClassInfo, kScopeGlobal, 0, none), kAudioUnitErr_InvalidPropertyValue);
        // The property is a pointer of 8 bytes; 4 is half of one.
        EXPECT_EQ(unit.setProperty(kPropClassInfo, kScopeGlobal, 0, &text, 4), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(unit.setProperty(kPropClassInfo, kScopeGlobal, 0, nullptr, 0), kAudioUnitErr_InvalidPropertyValue);
        // Size 8 is right here, and the string would be refused as a value in the global scope, so
        // the scope error shows that the scope is judged before the content.
        EXPECT_EQ(unit.setProperty(kPropClassInfo, kScopeInput, 0, &text, 8), kAudioUnitErr_InvalidScope);
        CFRelease(text);
        expectValues(unit, 1.5f, 25.0f);
    }
    EXPECT_EQ(cf::liveObjects(), before);
}

// Counts notifications. The callback has to be a plain function, so it is static and finds its
// object through refCon, the pointer given to addListener.
struct Heard {
    int count = 0;
    static void proc(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        ++static_cast<Heard*>(refCon)->count;
    }
};

TEST(AuState, FactoryPresetsFromTheTable) {
    const long before = cf::liveObjects();
    {
        AuUnit unit;
        int32_t untitled = 0;
        EXPECT_EQ(presetName(unit, &untitled), "Untitled");
        EXPECT_EQ(untitled, -1);
        CFArrayRef list = nullptr;
        ASSERT_EQ(unit.get(kPropFactoryPresets, kScopeGlobal, 0, list), noErr);
        // Stops the test on a mismatch, because the loop below uses the array's count to index the
        // table.
        ASSERT_EQ(cf::arrayCount(list), static_cast<CFIndex>(std::size(presets::factoryPresets)));
        for (CFIndex i = 0; i < cf::arrayCount(list); ++i) {
            // The elements are pointers to AUPreset structs, not CF objects, and belong to the
            // array: they must not be released one by one or used after the array is gone.
            const auto* preset = static_cast<const AUPreset*>(cf::arrayValue(list, i));
            EXPECT_EQ(preset->presetNumber, i);
            EXPECT_EQ(cf::text(preset->presetName), presets::factoryPresets[i].name);
        }
        CFRelease(list);  // the host releases the array only
        Heard heard;
        // Registered before the first choice, so the count starts at zero and each accepted set
        // below should add exactly one.
        ASSERT_EQ(unit.addListener(kPropPresentPreset, &Heard::proc, &heard), noErr);
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(presets::factoryPresets)); ++i) {
            const presets::FactoryPreset& row = presets::factoryPresets[i];
            // The number alone picks a factory preset. The name is left null, and the check below
            // expects the unit to report the table's name.
            AUPreset choose{i, nullptr};
            ASSERT_EQ(unit.set(kPropPresentPreset, kScopeGlobal, 0, choose), noErr);
            // The float32 values of the preset's .vstpreset file: the
            // controller's normalized value of each, mapped back and adjusted.
            expectValues(unit, host::plainFor(0, plainToNormalized(parameterInData[0], row.rateHz)),
                         host::plainFor(1, plainToNormalized(parameterInData[1], row.amountPercent)));
            int32_t number = -5;
            EXPECT_EQ(presetName(unit, &number), row.name);
            EXPECT_EQ(number, i);
        }
        EXPECT_EQ(heard.count, static_cast<int>(std::size(presets::factoryPresets)));
        // A user preset only renames.
        float keptRate = 0, keptAmount = 0;
        // These are the values of the last factory preset chosen in the loop; the user preset must
        // leave them in place.
        ASSERT_EQ(unit.getParameter(kRateId, keptRate), noErr);
        ASSERT_EQ(unit.getParameter(kAmountId, keptAmount), noErr);
        AUPreset user{-3, CFStringCreateWithCString(nullptr, "Late night", kCFStringEncodingUTF8)};
        ASSERT_EQ(unit.set(kPropPresentPreset, kScopeGlobal, 0, user), noErr);
        CFRelease(user.presetName);
        expectValues(unit, keptRate, keptAmount);
        int32_t number = 0;
        EXPECT_EQ(presetName(unit, &number), "Late night");
        // The host's own negative number comes back as given and is not turned into -1.
        EXPECT_EQ(number, -3);
        // Refused: a number past the table, a user preset without a name.
        EXPECT_EQ(unit.set(kPropPresentPreset, kScopeGlobal, 0, AUPreset{8, nullptr}), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(unit.set(kPropPresentPreset, kScopeGlobal, 0, AUPreset{-1, nullptr}), kAudioUnitErr_InvalidPropertyValue);
        // Eight bytes reach past the number but not to the name pointer, so the struct is
        // incomplete.
        EXPECT_EQ(unit.setProperty(kPropPresentPreset, kScopeGlobal, 0, &user, 8), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(presetName(unit), "Late night");
        // One more than after the loop: the accepted user preset was announced, the three refused
        // sets were not.
        EXPECT_EQ(heard.count, static_cast<int>(std::size(presets::factoryPresets)) + 1);
    }
    EXPECT_EQ(cf::liveObjects(), before);
}

}  // namespace
