// Loads a Mach-O bundle or dylib of this project into a Linux test process, so
// that the compiled code of the macOS slices runs here: the slice for this CPU
// is picked from a universal file, its segments mapped with their protections,
// the rebase, bind and lazy-bind entries applied at load time, each import bound
// from a table of what the loader may bind (libSystem's, plus any table a test
// gives for another library), the initializers run; the terminators run and the
// mapping goes when the image is destroyed. Anything the loader cannot honour is
// refused with a message, and nothing of a refused file stays mapped.
// Single-threaded use: load and destroy images from one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace macho {

enum class Cpu { X86_64, Arm64 };
// The slice this process can run.
Cpu hostCpu();
// As in a target triple and as lipo names it: "x86_64", "arm64".
const char* cpuName(Cpu cpu);

// One symbol an image may import: its Mach-O name (C names with their leading
// underscore) and what it binds to, for the slices of the CPUs in `cpus`.
struct Binding {
    const char* name;
    void* address;
    unsigned cpus = kAllCpus;
    static constexpr unsigned kAllCpus = 3;
};
constexpr unsigned cpuBit(Cpu cpu) { return cpu == Cpu::X86_64 ? 1u : 2u; }

// What one library (by the install name its users record) provides.
struct Library {
    const char* installName;
    std::span<const Binding> bindings;
};

// libSystem as the loader provides it, for both CPUs (the test holds it equal
// to the link stub's list): the C library's functions, and shims where Apple's
// ABI parts from this platform's.
Library libSystem();

// Whether the file starts like a Mach-O or universal file.
bool isMachO(const std::string& path);

enum class Underscore { Add, AsIs };

class Image {
public:
    // Loads `path`; null with `error` set on a refusal. `libraries` are bound
    // from beside libSystem, matched by install name.
    static std::unique_ptr<Image> load(const std::string& path, std::string& error,
                                       std::span<const Library> libraries = {});
    ~Image();  // terminators, then the mapping goes
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // An exported name through the export trie: a C name ("clap_entry") gets
    // its leading underscore added unless the caller passes Underscore::AsIs.
    void* symbol(std::string_view name, Underscore underscore = Underscore::Add) const;
    // Any name the symbol table defines in a section, local ones too, spelt as
    // there ("__ZN2lt7datadirE"): for tests that look inside an image.
    void* tableSymbol(std::string_view machoName) const;
    const std::string& path() const;
    const void* base() const;  // the Mach-O header in memory
    std::size_t size() const;
    int initializersRun() const;

    struct State;

private:
    explicit Image(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The images loaded now (each one adds itself while alive); dladdr's shim
// answers from them.
std::size_t loadedImageCount();
// The mappings the loader holds now: a refused file leaves none behind.
std::size_t liveMappings();

}  // namespace macho
