// The Mach-O loader on the macOS build's binaries: the slice for this CPU of
// each one loads, exports exactly its entry names through the trie, runs its
// initializers and binds only what libSystem's table (the link stub's list)
// holds; dladdr answers for the image as on a Mac; on arm64 the printing
// shims read Apple's variadic slots; and every file the loader cannot honour,
// made as a patched copy of a real slice, is refused with a message that says
// why, leaving nothing mapped.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/macho_loader.h"
#include "macho/macho_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives an empty buffer for a file that can't be opened, since a failed stream is at its end at
// once; the caller gets no other sign of the failure.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates an older fixture of the same name, so a rerun starts from fresh contents. The stream
// is a temporary that closes at the end of its statement, which puts the whole file on disk before
// the path is returned to be loaded.
std::string writeFixture(const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(LT_FIXTURE_DIR);
    const std::string path = std::string(LT_FIXTURE_DIR) + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Each byte is widened to uint32_t before its shift: a plain uint8_t would promote to int, and a
// byte such as 0xCA shifted by 24 would reach the sign bit. The bytes CA FE BA BE give 0xCAFEBABE.
// The caller must leave four bytes from `at`; nothing here checks it.
uint32_t big32(const Bytes& b, std::size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
// The inverse of big32: the shifts run 24, 16, 8, 0, so the value 1 is stored as 00 00 00 01.
void putBig32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Copies with memcpy because a field may sit at any offset in the buffer, aligned or not. The
// value comes out in the host's byte order, which matches the slice on the little-endian CPUs the
// loader runs on.
uint32_t little32(const Bytes& b, std::size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void putLittle32(Bytes& b, std::size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

using namespace macho::format;

uint32_t cpuType(macho::Cpu cpu) { return cpu == macho::Cpu::X86_64 ? kCpuX86_64 : kCpuArm64; }
macho::Cpu otherCpu() { return macho::hostCpu() == macho::Cpu::X86_64 ? macho::Cpu::Arm64 : macho::Cpu::X86_64; }

// The slice of a universal file for `cpu`, by the fat header (big-endian).
Bytes slice(const Bytes& fat, macho::Cpu cpu) {
    for (uint32_t i = 0; i < big32(fat, 4); ++i) {
        // The slice count is the header's second word and the 20-byte entries follow its 8 bytes,
        // so entry 1 starts at 8 + 20 = 28. In an entry the CPU type is at 0, the slice's file
        // offset at 8 and its size at 12.
        const std::size_t a = kFatHeaderSize + i * kFatArchSize;
        if (big32(fat, a) != cpuType(cpu)) continue;
        const uint32_t offset = big32(fat, a + 8), size = big32(fat, a + 12);
        return Bytes(fat.begin() + offset, fat.begin() + offset + size);
    }
    // An empty buffer means that no entry names this CPU.
    return {};
}

// A thin slice's load commands: the offset of the first with command `cmd`.
std::size_t commandAt(const Bytes& thin, uint32_t cmd) {
    // The commands follow the 32-byte header directly. cmdsize counts the whole command, its own
    // first 8 bytes and any trailing sections or strings included, so adding it lands on the next
    // one.
    std::size_t at = sizeof(Header64);
    for (uint32_t i = 0; i < little32(thin, offsetof(Header64, ncmds)); ++i) {
        if (little32(thin, at) == cmd) return at;
        at += little32(thin, at + offsetof(LoadCommand, cmdsize));
    }
    // Only records the failure: the caller goes on with offset 0, the slice's own header, but the
    // running test is already marked as failed.
    ADD_FAILURE() << "no load command " << cmd;
    return 0;
}

// The first offset of `text` in `bytes`.
std::size_t find(const Bytes& bytes, const std::string& text) {
    // A miss fails the test without stopping it and returns the buffer's size, which is no valid
    // index. Callers that need a whole name append a NUL to the text, so that a longer name with
    // the same start doesn't match.
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << text;
    return static_cast<std::size_t>(at - bytes.begin());
}

struct Binary {
    const char* label;
    const char* file;
    std::set<std::string> exports;  // as the trie spells them
};

// The labels become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
const Binary kBinaries[] = {
    {"vst3_mono", LT_MACOS_VST3_FILE, {"_GetPluginFactory", "_TCharToD", "_bundleEntry", "_bundleExit"}},
    {"vst3_stereo", LT_MACOS_STEREO_FILE, {"_GetPluginFactory", "_TCharToD", "_bundleEntry", "_bundleExit"}},
    {"clap", LT_MACOS_CLAP_FILE, {"_clap_entry"}},
    {"lv2", LT_MACOS_LV2_FILE, {"_lv2_descriptor"}},
};

// GoogleTest finds this overload through the argument's namespace and prints the label for the
// parameter instead of the struct's raw bytes.
void PrintTo(const Binary& binary, std::ostream* out) { *out << binary.label; }

class EachBinary : public testing::TestWithParam<Binary> {};

TEST_P(EachBinary, ItsSliceLoadsAndExportsItsEntryNames) {
    std::string error;
    auto image = macho::Image::load(GetParam().file, error);
    ASSERT_NE(image, nullptr) << error;
    // The count covers the whole process, so this also needs every earlier test to have released
    // its images.
    EXPECT_EQ(macho::loadedImageCount(), 1u);
    for (const std::string& name : GetParam().exports) {
        // The same export is asked for in three ways. As the trie spells it, "_bundleExit" is
        // found; by default the loader supplies the underscore, so "bundleExit" gives the same
        // address; the bare name taken as is must give null.
        void* address = image->symbol(name, macho::Underscore::AsIs);
        EXPECT_NE(address, nullptr) << name;
        EXPECT_EQ(image->symbol(name.substr(1)), address) << name << " without its underscore";
        EXPECT_EQ(image->symbol(name.substr(1), macho::Underscore::AsIs), nullptr) << name << " taken as is";
        const auto* at = static_cast<const uint8_t*>(address);
        const auto* base = static_cast<const uint8_t*>(image->base());
        // The lower bound is strict because the image's base holds the Mach-O header, which is no
        // entry point.
        EXPECT_TRUE(at > base && at < base + image->size()) << name;
    }
    // Near misses for the trie walk: a name one letter short, one letter long, the empty name, and
    // "bundle", which is only the common start of two exports. The guard leaves out a name that
    // the binary really exports.
    for (const char* absent : {"malloc", "GetPluginFactor", "GetPluginFactoryX", "", "bundle"})
        if (!GetParam().exports.contains(std::string("_") + absent)) EXPECT_EQ(image->symbol(absent), nullptr) << absent;
    // Released by hand, because the destructor would otherwise run only after the two checks
    // below.
    image.reset();
    EXPECT_EQ(macho::loadedImageCount(), 0u);
    EXPECT_EQ(macho::liveMappings(), 0u);
}

INSTANTIATE_TEST_SUITE_P(MacosBuild, EachBinary, testing::ValuesIn(kBinaries),
                         [](const auto& info) { return std::string(info.param.label); });

// The x86_64 slices hold C++ static initializers (__mod_init_func); the arm64
// slices' constants are all constant-initialized.
TEST(Loader, RunsTheInitializersAfterBinding) {
    std::string error;
    auto image = macho::Image::load(LT_MACOS_VST3_FILE, error);
    ASSERT_NE(image, nullptr) << error;
    if (macho::hostCpu() == macho::Cpu::X86_64)
        EXPECT_GT(image->initializersRun(), 0);
    else
        EXPECT_EQ(image->initializersRun(), 0);
}

// `name` is spelled as in the table, with its leading underscore. Entries carry a mask of CPUs,
// and one that isn't meant for the host is passed over even if its name matches. Null means that
// the host has no such entry.
const macho::Binding* libSystemBinding(const char* name) {
    for (const macho::Binding& b : macho::libSystem().bindings)
        if ((b.cpus & macho::cpuBit(macho::hostCpu())) && std::strcmp(b.name, name) == 0) return &b;
    return nullptr;
}

// bundleEntry finds the bundle through dladdr and realpath and keeps its
// folders (the second printed with vsnprintf); bundleExit frees them.
TEST(Loader, TheModuleFindsItsBundleThroughDladdr) {
    std::string error;
    auto image = macho::Image::load(LT_MACOS_VST3_FILE, error);
    ASSERT_NE(image, nullptr) << error;
    // These are the mangled names of lt::bindir and lt::datadir with Mach-O's extra underscore.
    // They are variables and not entry names, so they are looked up with tableSymbol instead of
    // symbol. The result is the address of a char* variable, hence char**, and must be read again
    // after each call that changes it.
    auto* bindir = static_cast<char**>(image->tableSymbol("__ZN2lt6bindirE"));
    auto* datadir = static_cast<char**>(image->tableSymbol("__ZN2lt7datadirE"));
    ASSERT_TRUE(bindir != nullptr && datadir != nullptr);
    EXPECT_EQ(image->tableSymbol("__ZN2lt7nothereE"), nullptr);
    // Null before the entry call, so the value found afterwards must come from bundleEntry.
    EXPECT_EQ(*datadir, nullptr);
    ASSERT_TRUE(reinterpret_cast<bool (*)(void*)>(image->symbol("bundleEntry"))(nullptr));
    // The module resolves its path with realpath, so the expected path must have its symbolic
    // links resolved too.
    const std::filesystem::path file = std::filesystem::canonical(LT_MACOS_VST3_FILE);
    ASSERT_NE(*bindir, nullptr);
    ASSERT_NE(*datadir, nullptr);
    EXPECT_EQ(std::string(*bindir), file.parent_path().string());
    // For a binary at /b/Contents/MacOS/p the first folder is /b/Contents/MacOS and the second
    // /b/Contents/Resources: up two levels, then down.
    EXPECT_EQ(std::string(*datadir), file.parent_path().parent_path().string() + "/Resources");
    EXPECT_FALSE(reinterpret_cast<bool (*)()>(image->symbol("bundleExit"))());
    EXPECT_EQ(*datadir, nullptr);
}

TEST(Loader, DladdrAnswersForTheImageWithItsFileAndHeader) {
    std::string error;
    auto image = macho::Image::load(LT_MACOS_VST3_FILE, error);
    ASSERT_NE(image, nullptr) << error;
    const macho::Binding* binding = libSystemBinding("_dladdr");
    ASSERT_NE(binding, nullptr);
    // Calls the function that the loader binds for the image's own dladdr import, not the host's
    // dladdr.
    auto* appleDladdr = reinterpret_cast<int (*)(const void*, Dl_info*)>(binding->address);
    Dl_info info{};
    ASSERT_NE(appleDladdr(image->symbol("bundleExit"), &info), 0);
    // The name is the path exactly as it was given to load, not a resolved form of it.
    EXPECT_STREQ(info.dli_fname, LT_MACOS_VST3_FILE);
    EXPECT_EQ(info.dli_fbase, image->base());
    // Outside every image: this platform's answer.
    Dl_info own{};
    ASSERT_NE(appleDladdr(reinterpret_cast<void*>(&readFile), &own), 0);
    EXPECT_NE(own.dli_fbase, image->base());
}

// The table the loader binds from is the link stub's list, target by target.
std::set<std::string> stubSymbols(const std::string& target) {
    std::ifstream in(LT_LIBSYSTEM_STUB);
    std::set<std::string> names;
    std::string line;
    // `listed` says whether the current targets block names the wanted target, `collecting`
    // whether the reader is inside a symbols list. A list may run over several lines, so both last
    // from one line to the next.
    bool listed = false, collecting = false;
    while (std::getline(in, line)) {
        if (line.rfind("  - targets:", 0) == 0) {
            listed = line.find(target) != std::string::npos;
            collecting = false;
            continue;
        }
        if (line.find("symbols:") != std::string::npos) {
            collecting = true;
            // Names can start on the same line as the key, so only the key and what precedes it
            // are cut off; 8 is the length of "symbols:".
            line = line.substr(line.find("symbols:") + 8);
        }
        if (!collecting) continue;
        // The closing bracket ends the list for the lines after this one. The names before it on
        // this line are still read below, because the flag was tested before it was cleared.
        if (line.find(']') != std::string::npos) collecting = false;
        // With the punctuation turned into spaces, a line such as "[ '_a', _b ]" splits into _a
        // and _b.
        for (char& c : line)
            if (c == '[' || c == ']' || c == ',' || c == '\'') c = ' ';
        std::size_t at = 0;
        while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
            const std::size_t end = line.find(' ', at);
            if (listed) names.insert(line.substr(at, end - at));
            // When a name runs to the end of the line, `end` is npos: substr has taken the rest,
            // and moving to the line's size lets the next search find nothing and end the loop.
            at = end == std::string::npos ? line.size() : end;
        }
    }
    return names;
}

TEST(Loader, LibSystemTableIsTheLinkStubsList) {
    // Both CPUs are checked on either host, since the table's masks can be read without running
    // anything.
    for (macho::Cpu cpu : {macho::Cpu::X86_64, macho::Cpu::Arm64}) {
        std::set<std::string> table;
        // insert reports a name that is already there; the set alone would hide a duplicate entry
        // for one CPU.
        for (const macho::Binding& b : macho::libSystem().bindings)
            if (b.cpus & macho::cpuBit(cpu)) EXPECT_TRUE(table.insert(b.name).second) << b.name << " twice";
        const std::set<std::string> stub = stubSymbols(std::string(macho::cpuName(cpu)) + "-macos");
        // Keeps a stub that can't be opened or read as expected, which yields an empty set, from
        // agreeing with an empty table.
        EXPECT_GT(stub.size(), 10u);
        EXPECT_EQ(table, stub) << macho::cpuName(cpu);
    }
    EXPECT_STREQ(macho::libSystem().installName, "/usr/lib/libSystem.B.dylib");
}

// Apple's arm64 caller puts every variadic argument in an 8-byte stack slot:
// eight register arguments first fill x0 to x7, so the next ones go where
// Apple's would, and a va_list is the slots' address.
TEST(Loader, PrintingShimsReadApplesVariadicSlotsOnArm64) {
    if (macho::hostCpu() != macho::Cpu::Arm64) GTEST_SKIP() << "Apple's x86_64 convention is this platform's";
    const char* text = "tremolo";
    // Each argument is stored as the 8 bytes its slot would hold: the double as its bit pattern,
    // the string as its address, -7 as a 64-bit two's complement value.
    const uint64_t slots[] = {42, std::bit_cast<uint64_t>(2.5), reinterpret_cast<uint64_t>(text),
                              static_cast<uint64_t>(-7)};
    const char* format = "%d %.2f %s %lld";
    char out[64] = {};
    using AppleSnprintf = int (*)(char*, std::size_t, const char*, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                                  uint64_t, uint64_t, uint64_t, uint64_t);
    // The shim is called through a type without an ellipsis. The buffer, size and format take x0
    // to x2 and five zeros take x3 to x7, so the four slots are pushed to the stack in order.
    auto* snprintfShim = reinterpret_cast<AppleSnprintf>(libSystemBinding("_snprintf")->address);
    // 18 is the length without the terminator: 2 + 1 + 4 + 1 + 7 + 1 + 2 for "42 2.50 tremolo -7".
    EXPECT_EQ(snprintfShim(out, sizeof out, format, 0, 0, 0, 0, 0, slots[0], slots[1], slots[2], slots[3]), 18);
    EXPECT_STREQ(out, "42 2.50 tremolo -7");
    // Cleared so that the next comparison can't pass on the text left by the first call.
    std::memset(out, 0, sizeof out);
    auto* vsnprintfShim = reinterpret_cast<int (*)(char*, std::size_t, const char*, const void*)>(
        libSystemBinding("_vsnprintf")->address);
    // A size of 8 leaves room for seven characters and the terminator, "42 2.50", while the result
    // is still the full length of 18.
    EXPECT_EQ(vsnprintfShim(out, 8, format, slots), 18);
    EXPECT_STREQ(out, "42 2.50");
    auto* vsprintfShim =
        reinterpret_cast<int (*)(char*, const char*, const void*)>(libSystemBinding("_vsprintf")->address);
    EXPECT_EQ(vsprintfShim(out, format, slots), 18);
    EXPECT_STREQ(out, "42 2.50 tremolo -7");
}

// A library the test names binds from its own table: here libSystem's under
// another install name.
TEST(Loader, BindsAnotherLibraryFromTheTableTheCallerGives) {
    Bytes thin = slice(readFile(LT_MACOS_VST3_FILE), macho::hostCpu());
    const std::size_t name = find(thin, "/usr/lib/libSystem.B.dylib");
    // The old name has 26 characters, the new one 25 and its terminator, so the copy covers the
    // old name exactly and the load command keeps its size.
    std::memcpy(thin.data() + name, "/usr/lib/libStandIn.dylib", 26);
    const std::string path = writeFixture("stand-in-library", thin);
    // Declared before the image, so it outlives it.
    const macho::Library other{"/usr/lib/libStandIn.dylib", macho::libSystem().bindings};
    std::string error;
    auto image = macho::Image::load(path, error, std::span(&other, 1));
    ASSERT_NE(image, nullptr) << error;
    auto* entry = reinterpret_cast<bool (*)(void*)>(image->symbol("bundleEntry"));
    auto* exit = reinterpret_cast<bool (*)()>(image->symbol("bundleExit"));
    ASSERT_TRUE(entry != nullptr && exit != nullptr);
    EXPECT_TRUE(entry(nullptr));
    EXPECT_NE(reinterpret_cast<void* (*)()>(image->symbol("GetPluginFactory"))(), nullptr);
    EXPECT_FALSE(exit());  // the last exit answers false, as the module's rules say
}

// `make` builds the file's bytes inside the running test, so a binary is read only when its case
// runs and a failure in a helper counts against that case. The label also names the fixture file.
struct Refusal {
    const char* label;
    std::function<Bytes()> make;
    std::string message;  // a part of the error
};

// Returns a new copy on each call, so one case's patches can't reach another.
Bytes hostThin() { return slice(readFile(LT_MACOS_VST3_FILE), macho::hostCpu()); }

// The dyld information's field `index` (0 = rebase_off) of a thin slice.
std::size_t dyldField(const Bytes& thin, int index) { return commandAt(thin, kDyldInfoOnly) + offsetof(DyldInfo, rebaseOff) + 4 * static_cast<std::size_t>(index); }

// Must stay above kRefusals, whose messages use it: objects in one source file are initialized in
// the order of their definitions.
const std::string kCpu = macho::cpuName(macho::hostCpu());

const Refusal kRefusals[] = {
    {"not_macho", [] { return Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}; }, "not a Mach-O file"},
    {"empty", [] { return Bytes{}; }, "not a Mach-O file (0 bytes)"},
    {"elf", [] { return readFile("/proc/self/exe"); }, "not a Mach-O file (magic 0x464c457f)"},
    {"truncated_universal_header", [] { Bytes f = readFile(LT_MACOS_VST3_FILE); f.resize(20); return f; },
     "truncated or inconsistent universal header"},
    {"truncated_slice",
     [] {
         // Cuts the file in the middle of this CPU's slice: its offset plus half its size. The
         // header in front stays whole, so the loader still finds the entry and the loop can go on
         // reading it after the cut.
         Bytes f = readFile(LT_MACOS_VST3_FILE);
         for (std::size_t a = kFatHeaderSize; a < kFatHeaderSize + 2 * kFatArchSize; a += kFatArchSize)
             if (big32(f, a) == cpuType(macho::hostCpu())) f.resize(big32(f, a + 8) + big32(f, a + 12) / 2);
         return f;
     },
     "truncated: the " + kCpu + " slice ends past the file"},
    {"truncated_thin", [] { Bytes t = hostThin(); t.resize(1024); return t; }, "truncated"},
    {"no_slice_for_this_cpu",
     [] {
         Bytes f = readFile(LT_MACOS_VST3_FILE);
         // One slice left in the header: the other CPU's.
         for (std::size_t a = kFatHeaderSize; a < kFatHeaderSize + 2 * kFatArchSize; a += kFatArchSize)
             if (big32(f, a) == cpuType(otherCpu())) std::copy(f.begin() + static_cast<long>(a), f.begin() + static_cast<long>(a + kFatArchSize), f.begin() + kFatHeaderSize);
         // With a count of one, the second entry is no longer part of the header, though both
         // slices' bytes are still in the file.
         putBig32(f, 4, 1);
         return f;
     },
     "no slice for " + kCpu + " (slices: " + macho::cpuName(otherCpu()) + ")"},
    {"other_cpus_thin_slice", [] { return slice(readFile(LT_MACOS_VST3_FILE), otherCpu()); },
     std::string("the slice is for ") + macho::cpuName(otherCpu()) + ", not this CPU"},
    {"inconsistent_command_size", [] { Bytes t = hostThin(); putLittle32(t, commandAt(t, kUuid) + offsetof(LoadCommand, cmdsize), 12); return t; },
     "inconsistent size 12 of load command"},
    {"commands_past_the_slice", [] { Bytes t = hostThin(); putLittle32(t, offsetof(Header64, sizeofcmds), 1u << 30); return t; },
     "truncated: the load commands end past the slice"},
    {"dyld_information_past_the_slice",
     [] { Bytes t = hostThin(); putLittle32(t, dyldField(t, 8), static_cast<uint32_t>(t.size())); return t; },
     "truncated: dyld information ends past the slice"},
    {"symbol_table_past_the_slice",
     [] { Bytes t = hostThin(); putLittle32(t, commandAt(t, kSymtab) + offsetof(SymtabCommand, nsyms), 1u << 28); return t; },
     "truncated: the symbol table ends past the slice"},
    {"chained_fixups", [] { Bytes t = hostThin(); putLittle32(t, commandAt(t, kDyldInfoOnly), kChainedFixups); return t; },
     "chained fixups (LC_DYLD_CHAINED_FIXUPS) are not supported"},
    {"unknown_load_command", [] { Bytes t = hostThin(); putLittle32(t, commandAt(t, kUuid), 0x99); return t; },
     "unsupported load command 0x99"},
    {"thread_local_variables", [] { Bytes t = hostThin(); putLittle32(t, kHeaderFlagsOffset, little32(t, kHeaderFlagsOffset) | kFlagTlvDescriptors); return t; },
     "thread-local variables are not supported"},
    // The binds pointed at as weak binds: the image defines none of them.
    {"unsatisfiable_weak_bind",
     [] {
         Bytes t = hostThin();
         // Fields 2 and 3 are the offset and size of the ordinary binds, 4 and 5 those of the weak
         // binds. Both streams use the same opcodes, so the ordinary one can be read as a weak
         // one.
         putLittle32(t, dyldField(t, 4), little32(t, dyldField(t, 2)));
         putLittle32(t, dyldField(t, 5), little32(t, dyldField(t, 3)));
         return t;
     },
     "weak bind of _"},
    // A second library in the padding after the load commands.
    {"second_library",
     [] {
         Bytes t = hostThin();
         // The first byte after the last load command: the 32-byte header plus the size of all
         // commands.
         const std::size_t end = sizeof(Header64) + little32(t, offsetof(Header64, sizeofcmds));
         const std::string name = "/usr/lib/libc++.1.dylib";
         // The name's 23 characters and its terminator fill 24 bytes, which with the 24-byte
         // record make 48, a multiple of 8 as 64-bit load commands require.
         const uint32_t size = sizeof(DylibCommand) + 24;
         Bytes command(size, 0);
         putLittle32(command, 0, kLoadDylib);
         putLittle32(command, offsetof(DylibCommand, cmdsize), size);
         // The name's offset counts from the start of the command, not of the file.
         putLittle32(command, offsetof(DylibCommand, nameOffset), sizeof(DylibCommand));
         std::memcpy(command.data() + sizeof(DylibCommand), name.c_str(), name.size() + 1);
         // Written over the padding, not inserted: an insertion would shift everything behind it
         // and make the file offsets in the other commands wrong.
         std::copy(command.begin(), command.end(), t.begin() + static_cast<long>(end));
         // The count and the total size must grow together, so that the header stays consistent
         // and the new command is the only thing to refuse.
         putLittle32(t, offsetof(Header64, ncmds), little32(t, offsetof(Header64, ncmds)) + 1);
         putLittle32(t, offsetof(Header64, sizeofcmds), little32(t, offsetof(Header64, sizeofcmds)) + size);
         return t;
     },
     "links /usr/lib/libc++.1.dylib, for which the loader has no table"},
    {"import_not_in_the_table",
     [] {
         Bytes t = hostThin();
         // Index 5 of "_strdup" is the u, so the import becomes "_strdap". The length is
         // unchanged, and whatever follows the name stays in place.
         t[find(t, std::string("_strdup") + '\0') + 5] = 'a';
         return t;
     },
     "import _strdap is not in the loader's table for /usr/lib/libSystem.B.dylib"},
    {"unknown_rebase_opcode", [] { Bytes t = hostThin(); t[little32(t, dyldField(t, 0))] = 0xE0; return t; },
     "unknown rebase opcode 0xe0"},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.label; }

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, WithAMessageAndNothingLeftMapped) {
    const std::string path = writeFixture(GetParam().label, GetParam().make());
    std::string error;
    auto image = macho::Image::load(path, error);
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Finding the path at position 0 means that the message starts with it.
    EXPECT_EQ(error.rfind(path, 0), 0u) << "the message names the file: " << error;
    // A refusal can come after segments have been mapped, so a failed load has to undo its own
    // mappings.
    EXPECT_EQ(macho::liveMappings(), 0u);
    EXPECT_EQ(macho::loadedImageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Refused, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

// An initializer that points outside the image is refused before any runs.
TEST(Loader, RefusesAnInitializerOutsideTheImage) {
    if (macho::hostCpu() != macho::Cpu::X86_64) GTEST_SKIP() << "the arm64 slices have no initializers";
    Bytes t = hostThin();
    // The section record: its name, then the segment's, then addr, size and the file offset.
    const std::size_t section = find(t, std::string("__mod_init_func") + '\0');
    uint32_t offset;
    // The file offset follows two 16-byte names and two 8-byte numbers: 16 + 16 + 8 + 8 = 48. It
    // counts from the start of the slice, which is the start of this thin buffer.
    std::memcpy(&offset, t.data() + section + 48, 4);
    // 2^46 is far beyond the range of addresses that a slice spans. It replaces the first pointer
    // in the section.
    const uint64_t outside = uint64_t{1} << 46;
    std::memcpy(t.data() + offset, &outside, 8);
    std::string error;
    EXPECT_EQ(macho::Image::load(writeFixture("initializer-outside", t), error), nullptr);
    EXPECT_NE(error.find("an initializer or terminator points outside the image"), std::string::npos) << error;
    EXPECT_EQ(macho::liveMappings(), 0u);
    EXPECT_EQ(macho::loadedImageCount(), 0u);
}

// A weak-bind entry marked as a strong definition only says the image defines
// the name: the loader binds nothing for it, so the slot it names keeps what
// the image put there.
TEST(Loader, AWeakEntryOfAStrongDefinitionWritesNothing) {
    Bytes t = hostThin();
    // The first writable segment, by its index among the segments, and __TEXT's address.
    int index = -1, writable = -1;
    uint64_t textAddress = 0, slotAddress = 0;
    std::size_t at = sizeof(Header64);
    for (uint32_t i = 0; i < little32(t, offsetof(Header64, ncmds)); ++i) {
        if (little32(t, at) == kSegment64) {
            Segment64 segment;
            std::memcpy(&segment, t.data() + at, sizeof segment);
            ++index;
            if (std::string(segment.segname, strnlen(segment.segname, 16)) == "__TEXT") textAddress = segment.vmaddr;
            // At least 8 bytes must come from the file, so that the slot at the segment's start
            // has contents to keep and isn't only zero fill.
            if (writable < 0 && (segment.initprot & kProtWrite) && segment.filesize >= 8) {
                writable = index;
                slotAddress = segment.vmaddr;
            }
        }
        at += little32(t, at + offsetof(LoadCommand, cmdsize));
    }
    ASSERT_GE(writable, 0);
    // The weak-bind stream, in the zero padding after the load commands.
    const std::string name = "_bundleEntry";
    // The finished stream is 19 bytes: 0x48, the 12-character name and its NUL, 0x51, 0x70 with
    // the segment's index in the low nibble, offset 0, 0x90 and 0x00. With index 2 the segment
    // byte is 0x72; an index above 15 wouldn't fit. The image really exports this name, so a
    // loader that did bind the entry would have an address to write.
    Bytes stream{static_cast<uint8_t>(kBindSetSymbolTrailingFlagsImm | kBindSymbolNonWeakDefinition)};
    stream.insert(stream.end(), name.begin(), name.end());
    stream.push_back(0);
    stream.push_back(static_cast<uint8_t>(kBindSetTypeImm | kBindTypePointer));
    stream.push_back(static_cast<uint8_t>(kBindSetSegmentAndOffsetUleb | writable));
    stream.push_back(0);  // offset 0
    stream.push_back(kBindDoBind);
    stream.push_back(kBindDone);
    const std::size_t padding = sizeof(Header64) + little32(t, offsetof(Header64, sizeofcmds)) + 64;
    // Proves that the chosen bytes are unused before they are overwritten; the start is 64 bytes
    // past the last command.
    ASSERT_TRUE(std::all_of(t.begin() + static_cast<long>(padding), t.begin() + static_cast<long>(padding + stream.size()),
                            [](uint8_t b) { return b == 0; }));
    std::copy(stream.begin(), stream.end(), t.begin() + static_cast<long>(padding));
    // Replaces the slice's own weak-bind range, so this stream is the only weak-bind information
    // the loader sees.
    putLittle32(t, dyldField(t, 4), static_cast<uint32_t>(padding));
    putLittle32(t, dyldField(t, 5), static_cast<uint32_t>(stream.size()));

    const auto slotOf = [&](const macho::Image& image) {
        uint64_t value;
        // The image's base corresponds to __TEXT's address in the file, so the slot lies at the
        // difference of the two addresses from the base.
        std::memcpy(&value, static_cast<const uint8_t*>(image.base()) + (slotAddress - textAddress), 8);
        return value;
    };
    std::string error;
    // The unpatched slice is the reference. It stays loaded beside the patched one, so the two
    // have different bases.
    auto plain = macho::Image::load(writeFixture("thin-for-weak", hostThin()), error);
    ASSERT_NE(plain, nullptr) << error;
    auto image = macho::Image::load(writeFixture("strong-weak-entry", t), error);
    ASSERT_NE(image, nullptr) << error;
    // The slot holds a rebased address (the same offset from each base) or a
    // bound one (the same address): either way what the plain slice holds.
    const uint64_t was = slotOf(*plain), is = slotOf(*image);
    const auto base = [](const macho::Image& i) { return reinterpret_cast<uint64_t>(i.base()); };
    // Two empty slots would compare equal and prove nothing.
    EXPECT_NE(is, 0u);
    // With bases 0x10000 and 0x50000, a rebased slot might hold 0x10200 and 0x50200: the values
    // differ, but both are 0x200 from their base. A bound slot passes by the first comparison.
    EXPECT_TRUE(is == was || is - base(*image) == was - base(*plain)) << std::hex << is << " against " << was;
}

TEST(Loader, RefusesAFileThatIsNotThere) {
    std::string error;
    EXPECT_EQ(macho::Image::load(std::string(LT_FIXTURE_DIR) + "/absent", error), nullptr);
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

TEST(Loader, TellsAMachOFileFromOthers) {
    EXPECT_TRUE(macho::isMachO(LT_MACOS_VST3_FILE));
    EXPECT_TRUE(macho::isMachO(writeFixture("thin", hostThin())));
    EXPECT_FALSE(macho::isMachO("/proc/self/exe"));
    // These two bytes begin the universal magic, but the file ends before the four bytes of a
    // magic number are complete.
    EXPECT_FALSE(macho::isMachO(writeFixture("short", Bytes{0xCA, 0xFE})));
}

}  // namespace
