// Module entry and exit: the entry count, the module's two directories worked
// out from its resolved library file, and a clean start after the last exit.
// Uses the probe build of the bundle, which also exports its entry state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "host/module_loader.h"

namespace {

namespace fs = std::filesystem;

// Loads the probe library and compares snapshots of the module's entry count and directory strings
// taken around further entries and exits. probe copies what the module reports into an EntryState,
// enter and leave hide how each platform makes an entry, and the tests share only the two resolved
// paths. Loading already makes the first entry, so the count starts at 1 and a single leave brings
// it to 0. Each further enter needs its own leave before that last exit is reached.
struct EntryState {
    int32_t refs = -1;
    std::string bindir;
    std::string datadir;
    bool havePaths = false;
};

EntryState probe(const host::LoadedModule& module) {
    auto* view = module.function<void(int32_t*, const char**, const char**)>("lanterfellProbeModule");
    EntryState state;
    // Without the export the defaults stand, and a count of -1 matches none the tests expect, so a
    // missing probe fails rather than passing for zero entries.
    if (view == nullptr) return state;
    const char* bindir = nullptr;
    const char* datadir = nullptr;
    view(&state.refs, &bindir, &datadir);
    state.havePaths = bindir != nullptr && datadir != nullptr;
    // Copying the text now keeps a snapshot comparable after a later exit; a null pointer must be
    // skipped because std::string cannot be assigned from one.
    if (bindir != nullptr) state.bindir = bindir;
    if (datadir != nullptr) state.datadir = datadir;
    return state;
}

// A further entry and exit. Windows has no entry functions: the loader's
// process attach is the first entry, and DllMain, which the module exports, is
// called for further attaches and detaches; its detach always answers TRUE.
#if defined(_WIN32)
bool callDllMain(const host::LoadedModule& module, DWORD reason) {
    auto* dllMain = module.function<BOOL WINAPI(HINSTANCE, DWORD, LPVOID)>("DllMain");
    return dllMain != nullptr && dllMain(nullptr, reason, nullptr) != FALSE;
}
bool enter(const host::LoadedModule& module) { return callDllMain(module, DLL_PROCESS_ATTACH); }
bool leave(const host::LoadedModule& module) { return callDllMain(module, DLL_PROCESS_DETACH); }
constexpr bool kLastExitAnswer = true;
#else
bool enter(const host::LoadedModule& module) { return module.callEntry(); }
bool leave(const host::LoadedModule& module) { return module.callExit(); }
constexpr bool kLastExitAnswer = false;
#endif

// canonical resolves links, so these compare equal to the module's own resolved paths. It throws
// for a path that does not exist, which ends the program before a test runs.
const fs::path probeBundle = fs::canonical(LT_PROBE_BUNDLE);
const fs::path probeLibrary = fs::canonical(LT_PROBE_FILE);

TEST(ModuleEntry, CountsEntriesAndKeepsPathsUntilTheLastExit) {
    host::LoadedModule module(probeLibrary.string());
    ASSERT_TRUE(module.loaded());
    EntryState once = probe(module);
    ASSERT_EQ(once.refs, 1);
    EXPECT_EQ(once.bindir, probeLibrary.parent_path().string());
    EXPECT_EQ(once.datadir, (probeBundle / "Contents" / "Resources").string());

    ASSERT_TRUE(enter(module));
    EXPECT_EQ(probe(module).refs, 2);
    EXPECT_TRUE(leave(module)) << "an exit that leaves an entry standing answers true";
    EntryState left = probe(module);
    EXPECT_EQ(left.refs, 1);
    EXPECT_EQ(left.bindir, once.bindir);

    EXPECT_EQ(leave(module), kLastExitAnswer) << "the exit that ends the last entry";
    EntryState none = probe(module);
    EXPECT_EQ(none.refs, 0);
    EXPECT_FALSE(none.havePaths);

    ASSERT_TRUE(enter(module)) << "a new entry after the count returned to zero";
    EntryState again = probe(module);
    EXPECT_EQ(again.refs, 1);
    EXPECT_EQ(again.bindir, once.bindir);
    EXPECT_EQ(again.datadir, once.datadir);
}

#if !defined(_WIN32)
TEST(ModuleEntry, BundleReachedThroughASymbolicLinkNamesTheResolvedLocation) {
    const fs::path scratch = fs::temp_directory_path() / ("lt-link-" + std::to_string(std::random_device{}()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const fs::path link = scratch / "linked.vst3";
    fs::create_directory_symlink(probeBundle, link);
    {
        // The library's path relative to the bundle is appended to the link, so the loader gets a
        // path through linked.vst3 while the expected strings name the real bundle.
        const fs::path throughLink = link / fs::relative(probeLibrary, probeBundle);
        host::LoadedModule module(throughLink.string());
        ASSERT_TRUE(module.loaded());
        EntryState state = probe(module);
        EXPECT_EQ(state.bindir, probeLibrary.parent_path().string());
        EXPECT_EQ(state.datadir, (probeBundle / "Contents" / "Resources").string());
    }
    // Runs after the module's scope has ended. remove_all deletes the link itself and does not
    // follow it, so the probe bundle stays.
    fs::remove_all(scratch);
}
#endif

TEST(ModuleEntry, FactoryIsTheSameObjectWithOrWithoutAnEntry) {
    host::LoadedModule module(probeLibrary.string());
    ASSERT_TRUE(module.loaded());
    vst::IPluginFactory* during = module.factory();
    ASSERT_NE(during, nullptr);
    // Takes the count from 1 to 0, and the enter below returns it to 1, so the pointer is compared
    // both with no entry standing and after a fresh one.
    leave(module);
    EXPECT_EQ(module.factory(), during);
    enter(module);
    EXPECT_EQ(module.factory(), during);
}

}  // namespace
