// Each bundle's Contents/Resources/moduleinfo.json (the mono and the stereo
// module's) against what the built module's factory reports: every field of the factory and class information,
// read through getFactoryInfo, getClassInfo, getClassInfo2 and
// getClassInfoUnicode, and the file's own shape as strict readers expect it
// (known keys only, no duplicates, none missing).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "host/vst3_module_test.h"

namespace {

using nlohmann::json;

// Every test of the fixture goes through this path: the reader opens it, and the set-up prints it
// when the file cannot be used.
std::string moduleInfoPath(const host::Vst3Module& module) {
    std::string path = std::string(module.bundle) + "/Contents/Resources/moduleinfo.json";
#if defined(_WIN32)
    path = host::LoadedModule::windowsPath(path);
#endif
    return path;
}

// Parses the file; `duplicates` collects keys that occur twice in one object,
// which the JSON library would otherwise silently merge.
json readModuleInfo(const host::Vst3Module& module, std::vector<std::string>& duplicates) {
    std::ifstream file(moduleInfoPath(module));
    // A file that cannot be opened gives a null value, which is not an object, so the set-up stops
    // there and prints the path.
    if (!file) return json();
    // One set of keys for each object still being parsed, the innermost at the back. The same key
    // in two different objects is therefore no duplicate: {"Name": 1, "x": {"Name": 2}} passes,
    // {"Name": 1, "Name": 2} is reported.
    std::vector<std::set<std::string>> open;
    json::parser_callback_t watch = [&](int, json::parse_event_t event, json& value) {
        if (event == json::parse_event_t::object_start) open.emplace_back();
        if (event == json::parse_event_t::object_end) open.pop_back();
        // A key event comes only between an object's start and end, so there is a set at the back
        // to insert into. The insertion reports false when the key is already there.
        if (event == json::parse_event_t::key && !open.back().insert(value.get<std::string>()).second)
            duplicates.push_back(value.get<std::string>());
        // Returning true keeps the value; the callback only watches and drops nothing from the
        // result.
        return true;
    };
    // Without exceptions, malformed text gives a discarded value, which also fails the set-up's
    // is_object check instead of throwing out of it.
    return json::parse(file, watch, /*allow_exceptions=*/false);
}

// A null value has nothing to iterate and gives an empty set, so a missing section shows up as a
// failed comparison of keys.
std::set<std::string> keysOf(const json& object) {
    std::set<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
    return keys;
}

std::string text16(const vst::TChar* text) {
    std::string out;
    // A unit outside ASCII becomes '?', so it cannot pass for the real character in a comparison
    // with the file's text. The text must end in a zero unit.
    for (; *text != 0; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// The text form of an identifier, four words of eight hex digits, as its bytes
// lie in this platform's order.
vst::Uid uidFromText(const std::string& text) {
    uint32_t words[4] = {};
    // Word w is the eight digits from position 8 * w: "0123456789ABCDEF..." gives 0x01234567, then
    // 0x89ABCDEF. The text needs all 32 digits, as substr throws when it starts past the end.
    for (int w = 0; w < 4; ++w) words[w] = static_cast<uint32_t>(std::stoul(text.substr(8 * w, 8), nullptr, 16));
    return vst::makeUid(words[0], words[1], words[2], words[3]);
}

// An identifier is raw bytes that may include zeros, so all 16 are compared, not a string up to a
// terminator.
bool sameBytes(const char (&cid)[16], const vst::Uid& uid) { return std::memcmp(cid, uid.bytes, 16) == 0; }

std::string joined(const json& list) {
    std::string out;
    // The factory's records hold the list as one text with bars between the items: ["A", "B"]
    // becomes "A|B", and an empty list an empty text.
    for (const json& item : list) out += (out.empty() ? "" : "|") + item.get<std::string>();
    return out;
}

// The bundle's name: its folder's, without .vst3.
std::string bundleName(const host::Vst3Module& module) {
    std::string name = module.bundle;
    // Either separator is accepted. With none, find_last_of gives npos, and npos + 1 wraps to 0,
    // which keeps the whole name.
    name = name.substr(name.find_last_of("/\\") + 1);
    // Five characters are ".vst3": "lanterfell_trem.vst3" has 20 and keeps 15. The ending is cut
    // by length, not checked.
    return name.substr(0, name.size() - 5);
}

// Runs each test once per module, with the parsed file and the factory of the same module ready
// for comparison.
class ModuleInfo : public host::Vst3ModuleTest {
protected:
    void SetUp() override {
        host::Vst3ModuleTest::SetUp();
        info = readModuleInfo(module(), duplicates);
        // Covers both the missing and the malformed file. A fatal failure here keeps the test body
        // from running on an unusable value.
        ASSERT_TRUE(info.is_object()) << "unreadable or not JSON: " << moduleInfoPath(module());
        factory = host::loaded(module()).factory();
        ASSERT_NE(factory, nullptr);
    }
    json info;
    std::vector<std::string> duplicates;
    vst::IPluginFactory* factory = nullptr;
};

TEST_P(ModuleInfo, HasExactlyTheKnownKeysOnce) {
    // The message is evaluated only on failure, when the list has a first element to name.
    EXPECT_TRUE(duplicates.empty()) << "duplicate key " << duplicates.front();
    // The top level is compared before any indexing: info is not const, so info["Factory Info"]
    // would add a missing key as null and hide its absence.
    EXPECT_EQ(keysOf(info), (std::set<std::string>{"Name", "Version", "Factory Info", "Classes"}));
    EXPECT_EQ(keysOf(info["Factory Info"]), (std::set<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
    EXPECT_EQ(keysOf(info["Factory Info"]["Flags"]),
              (std::set<std::string>{"Unicode", "Classes Discardable", "Component Non Discardable"}));
    ASSERT_TRUE(info["Classes"].is_array());
    for (const json& c : info["Classes"])
        EXPECT_EQ(keysOf(c), (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                                    "Class Flags", "Cardinality", "Sub Categories"}));
}

TEST_P(ModuleInfo, NamesTheBundleAndTheVersionOfItsClasses) {
    EXPECT_EQ(info["Name"], bundleName(module()));
    // The fixed names catch a folder and a file renamed together, which the comparison above would
    // accept.
    EXPECT_EQ(info["Name"], module().channels == 1 ? "lanterfell_trem" : "lanterfell_trem_stereo");
    vst::PClassInfo2 first{};
    ASSERT_EQ(factory->lpVtbl->getClassInfo2(factory, 0, &first), vst::kResultOk);
    EXPECT_EQ(info["Version"], first.version);
}

TEST_P(ModuleInfo, FactoryInfoIsWhatTheFactoryReports) {
    vst::PFactoryInfo f{};
    ASSERT_EQ(factory->lpVtbl->getFactoryInfo(factory, &f), vst::kResultOk);
    const json& fi = info["Factory Info"];
    EXPECT_EQ(fi["Vendor"], f.vendor);
    EXPECT_EQ(fi["URL"], f.url);
    EXPECT_EQ(fi["E-Mail"], f.email);
    EXPECT_EQ(fi["Flags"]["Unicode"], (f.flags & 0x10) != 0);
    EXPECT_EQ(fi["Flags"]["Classes Discardable"], (f.flags & 0x01) != 0);
    EXPECT_EQ(fi["Flags"]["Component Non Discardable"], (f.flags & 0x08) != 0);
    // 0x19 is 0x10 + 0x08 + 0x01, the three flags compared above; any other bit, such as 0x02,
    // fails here.
    EXPECT_EQ(f.flags & ~0x19, 0) << "a factory flag the file cannot state";
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleInfo, testing::ValuesIn(host::kVst3Modules), host::Vst3ModuleLabel());

// The classes' names and ids are the module's published ones.
TEST_P(ModuleInfo, ListsTheModulesOwnClasses) {
    const json& classes = info["Classes"];
    // Must hold before the indexing below. The order counts too: processor first, controller
    // second.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_TRUE(sameBytes(reinterpret_cast<const char(&)[16]>(module().processorCid.bytes),
                          uidFromText(classes[0]["CID"])));
    EXPECT_TRUE(sameBytes(reinterpret_cast<const char(&)[16]>(module().controllerCid.bytes),
                          uidFromText(classes[1]["CID"])));
    EXPECT_EQ(classes[0]["Name"], module().processorName);
    EXPECT_EQ(classes[1]["Name"], module().controllerName);
}

// Every field the 8-bit and the UTF-16 records share is the same in both,
// except SDKVersion (see the next test).
TEST_P(ModuleInfo, EachClassIsWhatTheFactoryReports) {
    const json& classes = info["Classes"];
    // Equal counts let the factory's index i also serve as the index into the file's list.
    ASSERT_EQ(classes.size(), static_cast<std::size_t>(factory->lpVtbl->countClasses(factory)));
    for (vst::int32 i = 0; i < factory->lpVtbl->countClasses(factory); ++i) {
        SCOPED_TRACE("class " + std::to_string(i));
        const json& c = classes[static_cast<std::size_t>(i)];
        vst::PClassInfo one{};
        vst::PClassInfo2 two{};
        vst::PClassInfoW wide{};
        ASSERT_EQ(factory->lpVtbl->getClassInfo(factory, i, &one), vst::kResultOk);
        ASSERT_EQ(factory->lpVtbl->getClassInfo2(factory, i, &two), vst::kResultOk);
        ASSERT_EQ(factory->lpVtbl->getClassInfoUnicode(factory, i, &wide), vst::kResultOk);

        const std::string cid = c["CID"];
        // Fatal, because uidFromText cuts the text at fixed positions.
        ASSERT_EQ(cid.size(), 32u);
        // Checked separately since stoul would also read lowercase digits, and even a prefix or
        // leading blanks.
        EXPECT_EQ(cid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cid;
        const vst::Uid uid = uidFromText(cid);
        EXPECT_TRUE(sameBytes(one.cid, uid) && sameBytes(two.cid, uid) && sameBytes(wide.cid, uid)) << cid;

        for (const char* category : {one.category, two.category, wide.category}) EXPECT_EQ(c["Category"], category);
        EXPECT_EQ(c["Name"], one.name);
        EXPECT_EQ(c["Name"], two.name);
        EXPECT_EQ(c["Name"], text16(wide.name));
        EXPECT_EQ(c["Vendor"], two.vendor);
        EXPECT_EQ(c["Vendor"], text16(wide.vendor));
        EXPECT_EQ(c["Version"], two.version);
        EXPECT_EQ(c["Version"], text16(wide.version));
        EXPECT_EQ(c["SDKVersion"], text16(wide.sdkVersion));
        for (uint32_t flags : {two.classFlags, wide.classFlags}) EXPECT_EQ(c["Class Flags"], flags);
        for (int32_t cardinality : {one.cardinality, two.cardinality, wide.cardinality})
            EXPECT_EQ(c["Cardinality"], cardinality);
        EXPECT_EQ(joined(c["Sub Categories"]), two.subCategories);
        // This field is 8-bit text even in the UTF-16 record, so it needs no text16.
        EXPECT_EQ(joined(c["Sub Categories"]), wide.subCategories);
    }
}

// The SDK's module-info tool describes each class of a factory that has
// IPluginFactory3 by its getClassInfoUnicode record, so SDKVersion is that
// record's "VST 3.7.12", not getClassInfo2's longer 8-bit text.
TEST_P(ModuleInfo, SdkVersionIsTheUnicodeRecordsText) {
    void* third = nullptr;
    // Success shows that the factory has the interface on which the rule above depends.
    ASSERT_EQ(factory->lpVtbl->queryInterface(factory, vst::Steinberg_IPluginFactory3_iid.bytes, &third), vst::kResultOk);
    for (vst::int32 i = 0; i < 2; ++i) {
        SCOPED_TRACE("class " + std::to_string(i));
        vst::PClassInfo2 two{};
        vst::PClassInfoW wide{};
        ASSERT_EQ(factory->lpVtbl->getClassInfo2(factory, i, &two), vst::kResultOk);
        ASSERT_EQ(factory->lpVtbl->getClassInfoUnicode(factory, i, &wide), vst::kResultOk);
        ASSERT_STRNE(two.sdkVersion, text16(wide.sdkVersion).c_str()) << "the two records must differ for this to tell";
        // The literal pins the published text; the next check ties it to the record, so a change
        // to either one shows.
        EXPECT_EQ(info["Classes"][static_cast<std::size_t>(i)]["SDKVersion"], "VST 3.7.12");
        EXPECT_EQ(info["Classes"][static_cast<std::size_t>(i)]["SDKVersion"], text16(wide.sdkVersion));
    }
}

}  // namespace
