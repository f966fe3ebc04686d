// The Mach-O loader of the test host: reads the file, picks the slice, checks
// every load command, maps the segments, applies rebase, bind and lazy-bind
// entries, runs the initializers; the image's destructor runs the terminators
// and unmaps. A small parser of our own (fat header, load commands, the dyld
// information opcodes, the export trie): it builds for every target the tests
// run on, the aarch64 build under qemu included. Test-only; one thread.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/macho_loader.h"
#include "macho/images.h"
#include "macho/macho_format.h"

namespace macho {
namespace {

using namespace format;

// Each byte is widened to 32 bits before shifting, since a uint8_t promoted to int could shift
// into the sign bit. The result doesn't depend on the host's byte order: the bytes 00 00 01 20
// give 0x120.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint64_t bigEndian64(const uint8_t* p) { return uint64_t{bigEndian32(p)} << 32 | bigEndian32(p + 4); }

uint32_t cpuType(Cpu cpu) { return cpu == Cpu::X86_64 ? kCpuX86_64 : kCpuArm64; }

std::string hex(uint64_t v) {
    // Enough for "0x", the 16 digits of the largest 64-bit value and the terminating zero, 19
    // characters in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// A byte range of the slice, read with bounds checks; a read past the end
// marks it failed and yields zeros.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    // Stays set once set, so a caller may do several reads and test it once afterwards.
    bool failed = false;

    bool done() const { return at >= end; }
    uint8_t byte() {
        if (at >= end) return failed = true, 0;
        return *at++;
    }
    // Unsigned LEB128: seven bits per byte, lowest group first, with the top bit saying that
    // another byte follows. 0x88 0x01 gives 8 + (1 << 7) = 136. An eleventh byte would need a
    // shift of 70 and fails the reader, so a run of continuation bytes ends.
    uint64_t uleb() {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = byte();
            if (failed || shift > 63) return failed = true, 0;
            v |= uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80) == 0) return v;
        }
    }
    int64_t sleb() {
        int64_t v = 0;
        int shift = 0;
        uint8_t b;
        do {
            b = byte();
            if (failed || shift > 63) return failed = true, 0;
            v |= int64_t{b & 0x7F} << shift;
            shift += 7;
        } while (b & 0x80);
        // Bit 6 of the last byte is the sign, so the bits above those read are filled with ones.
        // The single byte 0x78 leaves v = 120 and shift = 7, and 120 - 128 gives -8.
        if (shift < 64 && (b & 0x40)) v |= -(int64_t{1} << shift);
        return v;
    }
    // Returns a pointer into the range itself, not a copy, so it is good only as long as the bytes
    // being read. The terminator has to lie inside the range, which makes strlen on the result
    // stay within it.
    const char* cstring() {
        if (at >= end) return failed = true, "";
        const void* nul = std::memchr(at, 0, static_cast<std::size_t>(end - at));
        if (nul == nullptr) return failed = true, "";
        const char* s = reinterpret_cast<const char*>(at);
        at = static_cast<const uint8_t*>(nul) + 1;
        return s;
    }
};

// Addresses here are those written in the file, before the slide is added.
struct SegmentInfo {
    std::string name;
    uint64_t vmaddr, vmsize, fileoff, filesize;
    int32_t initprot;
};

// A run of `count` function entries at an address from the file. Entries are 4 bytes wide when
// `offsets` is set and 8 otherwise; functionAt turns one into a callable address.
struct Pointers {
    uint64_t vmaddr, count;
    bool offsets;  // 32-bit offsets from the header rather than pointers
};

// Mappings now held by Image::State objects: raised in Loader::map, lowered in ~State, and
// reported by liveMappings.
std::size_t mappings = 0;

}  // namespace

// Owns the mapping and what lookups need after loading. The trie, symbols and strings are copies
// because the file bytes they come from belong to a Parsed that is gone once Image::load returns.
struct Image::State {
    std::string path;
    uint8_t* map = nullptr;
    std::size_t mapSize = 0;
    uint64_t slide = 0;  // map address minus the lowest segment's vmaddr
    // Where the segment with file offset 0 landed. This can differ from `map` when another segment
    // has a lower address, so offsets counted from the header must be added to this and not to
    // `map`.
    uint8_t* header = nullptr;
    std::vector<uint8_t> exportTrie;
    std::vector<Nlist64> symbols;
    std::vector<char> strings;
    std::vector<Pointers> terminators;
    int initializers = 0;

    ~State() {
        // `map` is still null when mmap itself failed, and then nothing was counted or registered.
        // Otherwise the image leaves dladdr's list before its pages go, so that the list doesn't
        // answer for an address range already given back.
        if (map == nullptr) return;
        forgetImage(map);
        munmap(map, mapSize);
        --mappings;
    }
};

namespace {

// Everything a load needs from the file, checked before anything is mapped.
struct Parsed {
    // Holds the whole file. `header`, `dyldInfo` and `symtab` point into this buffer, so it must
    // not be resized or reassigned once pickSlice has run.
    std::vector<uint8_t> file;
    std::size_t sliceOffset = 0, sliceSize = 0;
    const Header64* header = nullptr;
    std::vector<SegmentInfo> segments;
    std::vector<std::pair<uint64_t, uint64_t>> initPointers;  // section vmaddr, size
    std::vector<Pointers> initializers, terminators;
    std::vector<std::string> dylibs;  // by ordinal - 1
    const DyldInfo* dyldInfo = nullptr;
    const SymtabCommand* symtab = nullptr;

    const uint8_t* slice() const { return file.data() + sliceOffset; }
    // The slice's bytes [offset, offset + size), or null when outside it.
    const uint8_t* bytes(uint64_t offset, uint64_t size) const {
        // Comparing against the remaining room avoids forming offset + size, which could wrap.
        // With a slice of 100 bytes, offset 96 and size 8 are refused because 8 > 4; a zero size
        // at offset 100 is accepted.
        if (offset > sliceSize || size > sliceSize - offset) return nullptr;
        return slice() + offset;
    }
};

class Loader {
public:
    Loader(std::string& error, std::span<const Library> libraries) : error_(error), libraries_(libraries) {}

    // Returns false so that a check can store its message and leave in one statement, either as
    // `return refuse(...)` or behind `||`. Functions that return a pointer add `, nullptr`.
    bool refuse(const std::string& message) {
        error_ = message;
        return false;
    }

    bool read(const std::string& path, Parsed& p) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return refuse(path + ": cannot be opened");
        p.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return pickSlice(path, p) && parseCommands(path, p);
    }

    bool pickSlice(const std::string& path, Parsed& p) {
        const std::vector<uint8_t>& f = p.file;
        // Eight bytes cover both the magic and the slice count read below.
        if (f.size() < 8) return refuse(path + ": not a Mach-O file (" + std::to_string(f.size()) + " bytes)");
        // The universal header is stored big-endian, while a thin file's magic is compared in host
        // order, so the same four bytes are read both ways.
        const uint32_t fat = bigEndian32(f.data());
        uint32_t thin;
        std::memcpy(&thin, f.data(), 4);
        const Cpu cpu = hostCpu();
        if (fat == kFatMagic || fat == kFatMagic64) {
            const bool wide = fat == kFatMagic64;
            const uint64_t count = bigEndian32(f.data() + 4);
            const std::size_t entry = wide ? kFatArch64Size : kFatArchSize;
            // The count is held in 64 bits and capped at 32, so the size of the entry table can't
            // overflow before it is compared with the file size.
            if (count == 0 || count > 32 || kFatHeaderSize + count * entry > f.size())
                return refuse(path + ": truncated or inconsistent universal header (" + std::to_string(count) + " slices)");
            std::string found;
            for (uint64_t i = 0; i < count; ++i) {
                const uint8_t* a = f.data() + kFatHeaderSize + i * entry;
                const uint32_t type = bigEndian32(a);
                // The two entry layouts agree up to byte 8. The wide one then has an 8-byte offset
                // and its size at 16; the narrow one has a 4-byte offset and its size at 12.
                const uint64_t offset = wide ? bigEndian64(a + 8) : bigEndian32(a + 8);
                const uint64_t size = wide ? bigEndian64(a + 16) : bigEndian32(a + 12);
                found += (found.empty() ? "" : ", ") + cpuTypeName(type);
                // The first entry for this CPU decides; the names gathered so far serve only the
                // message given when no entry matches.
                if (type != cpuType(cpu)) continue;
                if (offset > f.size() || size > f.size() - offset)
                    return refuse(path + ": truncated: the " + cpuName(cpu) + " slice ends past the file");
                p.sliceOffset = offset;
                p.sliceSize = size;
                return true;
            }
            return refuse(path + ": no slice for " + cpuName(cpu) + " (slices: " + found + ")");
        }
        if (thin != kMagic64) return refuse(path + ": not a Mach-O file (magic " + hex(thin) + ")");
        p.sliceOffset = 0;
        p.sliceSize = f.size();
        return true;
    }

    static std::string cpuTypeName(uint32_t type) {
        if (type == kCpuX86_64) return "x86_64";
        if (type == kCpuArm64) return "arm64";
        return "cpu type " + hex(type);
    }

    bool parseCommands(const std::string& path, Parsed& p) {
        const std::string where = path + " (" + cpuName(hostCpu()) + "): ";
        const uint8_t* h = p.bytes(0, sizeof(Header64));
        if (h == nullptr) return refuse(where + "truncated Mach-O header");
        p.header = reinterpret_cast<const Header64*>(h);
        const Header64& header = *p.header;
        if (header.magic != kMagic64) return refuse(where + "not a 64-bit Mach-O slice (magic " + hex(header.magic) + ")");
        // For a thin file this is the one check of the CPU. For a universal file it also makes
        // sure that the slice's own header agrees with the entry that led to it.
        if (header.cputype != cpuType(hostCpu()))
            return refuse(where + "the slice is for " + cpuTypeName(header.cputype) + ", not this CPU");
        if (header.filetype != kFileBundle && header.filetype != kFileDylib)
            return refuse(where + "file type " + std::to_string(header.filetype) + " is neither a bundle nor a dylib");
        if (header.flags & kFlagTlvDescriptors) return refuse(where + "thread-local variables are not supported");
        const uint8_t* commands = p.bytes(sizeof(Header64), header.sizeofcmds);
        if (commands == nullptr) return refuse(where + "truncated: the load commands end past the slice");
        uint64_t at = 0;
        for (uint32_t i = 0; i < header.ncmds; ++i) {
            if (at + sizeof(LoadCommand) > header.sizeofcmds) return refuse(where + "inconsistent load command sizes");
            LoadCommand lc;
            std::memcpy(&lc, commands + at, sizeof lc);
            // The minimum size guarantees that the walk moves forward, and the multiple of 8 keeps
            // each command at an 8-byte step from the first, as the casts in command() expect. The
            // last test keeps a command from reaching past the area checked above.
            if (lc.cmdsize < sizeof lc || lc.cmdsize % 8 != 0 || at + lc.cmdsize > header.sizeofcmds)
                return refuse(where + "inconsistent size " + std::to_string(lc.cmdsize) + " of load command " +
                              std::to_string(i));
            if (!command(where, p, commands + at, lc)) return false;
            at += lc.cmdsize;
        }
        // Empty segments are recorded for their number but give no address range. Without at least
        // one that isn't empty, map() would be left with its starting values of `low` and `high`.
        if (std::none_of(p.segments.begin(), p.segments.end(), [](const SegmentInfo& s) { return s.vmsize != 0; }))
            return refuse(where + "no segments");
        // map() and load() dereference dyldInfo without testing it again.
        if (p.dyldInfo == nullptr) return refuse(where + "no dyld information (LC_DYLD_INFO_ONLY)");
        return true;
    }

    template <typename T>
    bool fits(const LoadCommand& lc) const {
        // Asked before `at` is cast to a T, or copied into one, so that the structure's fields lie
        // inside the command.
        return lc.cmdsize >= sizeof(T);
    }

    bool command(const std::string& where, Parsed& p, const uint8_t* at, const LoadCommand& lc) {
        switch (lc.cmd) {
            case kSegment64: return segment(where, p, at, lc);
            case kDyldInfo:
            case kDyldInfoOnly: {
                if (!fits<DyldInfo>(lc)) return refuse(where + "truncated LC_DYLD_INFO");
                if (p.dyldInfo != nullptr) return refuse(where + "two LC_DYLD_INFO commands");
                p.dyldInfo = reinterpret_cast<const DyldInfo*>(at);
                const DyldInfo& d = *p.dyldInfo;
                // Checked here once, since rebase, bind and exportAddress build their readers
                // straight from these offsets. A size of zero means that the stream is absent, and
                // its offset is not looked at.
                for (auto [off, size] : {std::pair{d.rebaseOff, d.rebaseSize}, {d.bindOff, d.bindSize},
                                         {d.weakBindOff, d.weakBindSize}, {d.lazyBindOff, d.lazyBindSize},
                                         {d.exportOff, d.exportSize}})
                    if (size != 0 && p.bytes(off, size) == nullptr)
                        return refuse(where + "truncated: dyld information ends past the slice");
                return true;
            }
            case kLoadDylib:
            case kLoadWeakDylib:
            case kReexportDylib: {
                if (!fits<DylibCommand>(lc)) return refuse(where + "truncated dylib command");
                const auto* d = reinterpret_cast<const DylibCommand*>(at);
                // The name's offset counts from the start of the command. It must point past the
                // fixed fields, and a zero byte must follow before the command ends, because the
                // std::string below reads up to that zero.
                if (d->nameOffset < sizeof(DylibCommand) || d->nameOffset >= lc.cmdsize ||
                    std::memchr(at + d->nameOffset, 0, lc.cmdsize - d->nameOffset) == nullptr)
                    return refuse(where + "inconsistent dylib name");
                const std::string name = reinterpret_cast<const char*>(at + d->nameOffset);
                if (lc.cmd == kReexportDylib) return refuse(where + "re-exported library " + name + " is not supported");
                if (findLibrary(name) == nullptr)
                    return refuse(where + "links " + name + ", for which the loader has no table");
                // Import ordinals count these commands from 1, so the order must be kept. Names
                // without a table were refused above, which is why resolve() can use findLibrary's
                // result without a null test.
                p.dylibs.push_back(name);
                return true;
            }
            case kChainedFixups: return refuse(where + "chained fixups (LC_DYLD_CHAINED_FIXUPS) are not supported");
            case kExportsTrie: return refuse(where + "LC_DYLD_EXPORTS_TRIE (with chained fixups) is not supported");
            case kSymtab: {
                if (!fits<SymtabCommand>(lc)) return refuse(where + "truncated LC_SYMTAB");
                const auto* s = reinterpret_cast<const SymtabCommand*>(at);
                // nsyms is widened first so that the multiplication can't wrap in 32 bits. load()
                // copies both tables relying on this check.
                if (p.bytes(s->symoff, uint64_t{s->nsyms} * sizeof(Nlist64)) == nullptr ||
                    p.bytes(s->stroff, s->strsize) == nullptr)
                    return refuse(where + "truncated: the symbol table ends past the slice");
                p.symtab = s;
                return true;
            }
            case kDysymtab:
            case kIdDylib:
            case kUuid:
            case kRpath:
            case kCodeSignature:
            case kVersionMinMacos:
            case kFunctionStarts:
            case kDataInCode:
            case kSourceVersion:
            case kBuildVersion: return true;  // nothing to honour at load time
            // A command not listed above stops the load instead of being skipped, so a module that
            // relies on something this loader doesn't do is reported by command number.
            default: return refuse(where + "unsupported load command " + hex(lc.cmd));
        }
    }

    bool segment(const std::string& where, Parsed& p, const uint8_t* at, const LoadCommand& lc) {
        if (!fits<Segment64>(lc)) return refuse(where + "truncated segment command");
        Segment64 s;
        std::memcpy(&s, at, sizeof s);
        // The name field has a fixed size and needs no terminating zero when it is full, hence
        // strnlen.
        const std::string name(s.segname, strnlen(s.segname, sizeof s.segname));
        if (lc.cmdsize < sizeof(Segment64) + uint64_t{s.nsects} * sizeof(Section64))
            return refuse(where + "segment " + name + ": its sections end past the command");
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        // map() relies on each of these: file bytes that fit the memory size keep its memcpy
        // inside the segment, a page-aligned address is what mprotect needs, and an end that
        // doesn't wrap keeps `high` right. The page size is the running system's: address 0x1000
        // passes with 4 KiB pages and is refused with 16 KiB ones.
        if (s.filesize > s.vmsize || s.vmaddr % page != 0 || s.vmaddr + s.vmsize < s.vmaddr ||
            (s.filesize != 0 && p.bytes(s.fileoff, s.filesize) == nullptr))
            return refuse(where + "segment " + name + " is truncated or inconsistent");
        // Bind and rebase entries number the segments in command order, empty ones too.
        p.segments.push_back({name, s.vmaddr, s.vmsize, s.fileoff, s.filesize, s.initprot});
        for (uint32_t i = 0; i < s.nsects; ++i) {
            Section64 sect;
            std::memcpy(&sect, at + sizeof(Segment64) + i * sizeof(Section64), sizeof sect);
            const std::string sectName(sect.sectname, strnlen(sect.sectname, sizeof sect.sectname));
            // The tests run in this order so that neither subtraction can wrap. For a segment at
            // 0x1000 of size 0x1000, a section at 0x1F00 of size 0x200 is refused: 0xF00 exceeds
            // 0x1000 - 0x200 = 0xE00.
            if (sect.addr < s.vmaddr || sect.size > s.vmsize || sect.addr - s.vmaddr > s.vmsize - sect.size)
                return refuse(where + "section " + sectName + " lies outside its segment");
            const uint32_t type = sect.flags & kSectionTypeMask;
            if (type >= kThreadLocalFirst && type <= kThreadLocalLast)
                return refuse(where + "thread-local variables (section " + sectName + ") are not supported");
            // The section size becomes a count of entries: 24 bytes hold three pointers here, or
            // six 32-bit offsets in the next case. Bytes left over by the division are ignored.
            if (type == kModInitPointers) p.initializers.push_back({sect.addr, sect.size / 8, false});
            if (type == kInitOffsets) p.initializers.push_back({sect.addr, sect.size / 4, true});
            if (type == kModTermPointers) p.terminators.push_back({sect.addr, sect.size / 8, false});
        }
        return true;
    }

    const Library* findLibrary(const std::string& installName) const {
        // The system table comes first, so a caller's library with the same install name is not
        // consulted. The address returned is that of a member and stays good while the Loader
        // lives.
        if (installName == libSystem().installName) return &system_;
        for (const Library& l : libraries_)
            if (installName == l.installName) return &l;
        return nullptr;
    }

    static const Binding* findBinding(const Library& library, std::string_view name) {
        // A table may list one name several times for different CPUs, as libSystem does with
        // _snprintf; the mask picks the entry for this one.
        for (const Binding& b : library.bindings)
            if ((b.cpus & cpuBit(hostCpu())) && name == b.name) return &b;
        return nullptr;
    }

    // Maps the checked file; on failure unmaps what it mapped.
    std::unique_ptr<Image::State> map(const std::string& path, const Parsed& p) {
        auto state = std::make_unique<Image::State>();
        state->path = path;
        uint64_t low = UINT64_MAX, high = 0;
        for (const SegmentInfo& s : p.segments) {
            if (s.vmsize == 0) continue;
            low = std::min(low, s.vmaddr);
            high = std::max(high, s.vmaddr + s.vmsize);
        }
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        // The span is rounded up to whole pages. Segments at 0x0 to 0x4000 and 0x4000 to 0x5200
        // span 0x5200 bytes, which become 0x6000 with 4 KiB pages.
        const std::size_t size = static_cast<std::size_t>((high - low + page - 1) / page * page);
        if (size > (std::size_t{1} << 32)) return refuse(path + ": segments span " + hex(size) + " bytes"), nullptr;
        // The pages start writable because the copies and fixups below write to them. Anonymous
        // memory is zero-filled, so the part of a segment beyond its file bytes already reads as
        // zero.
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return refuse(path + ": cannot map " + hex(size) + " bytes"), nullptr;
        // From here on every failing return destroys `state`, whose destructor unmaps the pages
        // and takes this count back.
        ++mappings;
        state->map = static_cast<uint8_t*>(map);
        state->mapSize = size;
        // Added to an address from the file, this gives the address in memory. The arithmetic is
        // unsigned and may wrap, which cancels out when the slide is added: with low 0x4000 and
        // the map at 0x10000, the slide is 0xC000.
        state->slide = reinterpret_cast<uint64_t>(map) - low;
        for (const SegmentInfo& s : p.segments) {
            if (s.filesize != 0) std::memcpy(state->map + (s.vmaddr - low), p.bytes(s.fileoff, s.filesize), s.filesize);
            // The Mach-O header sits at the start of the slice, so the segment that maps file
            // offset 0 contains it.
            if (s.fileoff == 0 && s.filesize != 0) state->header = state->map + (s.vmaddr - low);
        }
        if (state->header == nullptr) return refuse(path + ": no segment maps the Mach-O header"), nullptr;
        // The list keeps the pointer to the path's characters, so state->path must not change
        // until ~State has called forgetImage.
        if (!rememberImage(state->map, size, state->header, state->path.c_str()))
            return refuse(path + ": too many images loaded at once"), nullptr;
        const std::string where = path + " (" + cpuName(hostCpu()) + "): ";
        const DyldInfo& d = *p.dyldInfo;
        // Rebasing comes first because it adds to what a slot holds, whereas binding overwrites
        // it; in the other order, a slot named by both would have the slide added to its bound
        // address. Weak binds come last, so they replace what the earlier passes stored.
        if (!rebase(where, p, *state, d) || !bind(where, p, *state, d.bindOff, d.bindSize, Stream::Bind) ||
            !bind(where, p, *state, d.lazyBindOff, d.lazyBindSize, Stream::Lazy) ||
            !bind(where, p, *state, d.weakBindOff, d.weakBindSize, Stream::Weak))
            return nullptr;
        // Final protections wait until all fixups are written, since a slot may lie in a segment
        // that ends up read-only.
        for (const SegmentInfo& s : p.segments) {
            if (s.vmsize == 0) continue;
            const int prot = (s.initprot & kProtRead ? PROT_READ : 0) | (s.initprot & kProtWrite ? PROT_WRITE : 0) |
                             (s.initprot & kProtExecute ? PROT_EXEC : 0);
            uint8_t* begin = state->map + (s.vmaddr - low);
            const std::size_t length = static_cast<std::size_t>((s.vmsize + page - 1) / page * page);
            // On arm64 the instruction cache doesn't follow data writes, so code that was copied
            // in must be flushed before it is run.
            if (prot & PROT_EXEC) __builtin___clear_cache(reinterpret_cast<char*>(begin), reinterpret_cast<char*>(begin + length));
            if (mprotect(begin, length, prot) != 0) return refuse(where + "cannot protect segment " + s.name), nullptr;
        }
        return state;
    }

    // The address in the map of segment `index` at `offset`, for a pointer-sized write.
    uint64_t* slot(const Parsed& p, const Image::State& state, uint64_t index, uint64_t offset) const {
        if (index >= p.segments.size()) return nullptr;
        const SegmentInfo& s = p.segments[index];
        // A whole 8-byte pointer has to fit: in a segment of 0x1000 bytes, offset 0xFF8 is
        // accepted and 0xFF9 is not. An empty segment has no valid slot.
        if (offset > s.vmsize || s.vmsize - offset < 8) return nullptr;
        return reinterpret_cast<uint64_t*>(s.vmaddr + offset + state.slide);
    }

    // Hands `times` pointer slots of segment `segment`, `step` bytes apart from
    // `offset` on, to `write`, advancing `offset`; false at a slot outside the segment.
    template <typename Write>
    bool eachSlot(const Parsed& p, const Image::State& state, uint64_t segment, uint64_t& offset, uint64_t times,
                  uint64_t step, Write write) const {
        for (uint64_t k = 0; k < times; ++k) {
            uint64_t* at = slot(p, state, segment, offset);
            if (at == nullptr) return false;
            write(*at);
            offset += step;
        }
        return true;
    }

    // Runs the rebase opcodes as a small state machine: some set the segment and offset, others
    // patch slots there and leave the offset after the last one. With offset 0x10, "rebase 3
    // times" patches 0x10, 0x18 and 0x20 and leaves 0x28. The stream may end with a done opcode or
    // simply run out.
    bool rebase(const std::string& where, const Parsed& p, Image::State& state, const DyldInfo& d) {
        Reader r{p.slice() + d.rebaseOff, p.slice() + d.rebaseOff + d.rebaseSize};
        uint64_t segment = 0, offset = 0;
        const auto apply = [&](uint64_t times, uint64_t step) {
            // The slot holds an address as linked; adding the slide turns it into the one in
            // memory.
            return eachSlot(p, state, segment, offset, times, step, [&](uint64_t& at) { at += state.slide; }) ||
                   refuse(where + "a rebase entry lies outside its segment");
        };
        while (!r.done()) {
            const uint8_t b = r.byte();
            const uint8_t imm = b & kImmediateMask;
            switch (b & kOpcodeMask) {
                case kRebaseDone: return true;
                case kRebaseSetTypeImm:
                    if (imm != kRebaseTypePointer) return refuse(where + "rebase type " + std::to_string(imm) + " is not supported");
                    break;
                case kRebaseSetSegmentAndOffsetUleb: segment = imm, offset = r.uleb(); break;
                // The offset is unsigned and wraps, so a very large operand moves it backwards:
                // adding 2^64 - 16 steps back 16 bytes.
                case kRebaseAddAddrUleb: offset += r.uleb(); break;
                case kRebaseAddAddrImmScaled: offset += imm * 8u; break;
                case kRebaseDoRebaseImmTimes: if (!apply(imm, 8)) return false; break;
                case kRebaseDoRebaseUlebTimes: if (!apply(r.uleb(), 8)) return false; break;
                // The operand counts the bytes skipped after the pointer, so the step is that plus
                // the pointer's own 8: a skip of 8 gives a step of 16.
                case kRebaseDoRebaseAddAddrUleb: if (!apply(1, r.uleb() + 8)) return false; break;
                case kRebaseDoRebaseUlebTimesSkippingUleb: {
                    // The count comes first in the stream and must be read in a statement of its
                    // own, because C++ doesn't fix the order in which the arguments of one call
                    // are evaluated.
                    const uint64_t count = r.uleb();
                    if (!apply(count, r.uleb() + 8)) return false;
                    break;
                }
                default: return refuse(where + "unknown rebase opcode " + hex(b));
            }
            // A read past the end yields zero, and the opcode may have run with it. Testing after
            // each opcode turns that into a refused load, and map() then drops the image.
            if (r.failed) return refuse(where + "truncated rebase information");
        }
        return true;
    }

    // Bind and Lazy find symbols through the library ordinal, and Lazy reads on past done opcodes.
    // Weak ignores the ordinal and looks in the image's own exports.
    enum class Stream { Bind, Lazy, Weak };

    // Ordinal, name, flags, addend, segment and offset all persist from one opcode to the next, so
    // an entry states only what differs from the one before. Nothing is resolved until an opcode
    // that binds calls `apply`.
    bool bind(const std::string& where, const Parsed& p, Image::State& state, uint32_t off, uint32_t size, Stream stream) {
        Reader r{p.slice() + off, p.slice() + off + size};
        int64_t ordinal = 0, addend = 0;
        uint64_t segment = 0, offset = 0;
        const char* name = "";
        uint8_t flags = 0;
        const auto apply = [&](uint64_t times, uint64_t step) {
            // A weak entry marked as a strong definition only says the image
            // defines it; its slots already hold the image's own address.
            if (stream == Stream::Weak && *name == 0) return true;
            // Stays null when resolve() accepts a missing weak import, so the slot then receives
            // just the addend.
            void* target = nullptr;
            if (!resolve(where, p, state, stream, ordinal, name, flags, target)) return false;
            const uint64_t value = reinterpret_cast<uint64_t>(target) + static_cast<uint64_t>(addend);
            return eachSlot(p, state, segment, offset, times, step, [&](uint64_t& at) { at = value; }) ||
                   refuse(where + "a bind entry of " + name + " lies outside its segment");
        };
        while (!r.done()) {
            const uint8_t b = r.byte();
            const uint8_t imm = b & kImmediateMask;
            switch (b & kOpcodeMask) {
                case kBindDone:
                    if (stream != Stream::Lazy) return true;
                    break;  // lazy entries each end with a done
                case kBindSetDylibOrdinalImm: ordinal = imm; break;
                case kBindSetDylibOrdinalUleb: ordinal = static_cast<int64_t>(r.uleb()); break;
                // The four bits are sign-extended to give the special negative ordinals: 0xE
                // becomes 0xFE, which is -2. Zero is kept as it is.
                case kBindSetDylibSpecialImm: ordinal = imm == 0 ? 0 : static_cast<int8_t>(0xF0 | imm); break;
                case kBindSetSymbolTrailingFlagsImm:
                    flags = imm;
                    name = r.cstring();
                    if (stream == Stream::Weak && (flags & kBindSymbolNonWeakDefinition)) name = "";  // a strong definition: nothing to bind
                    break;
                case kBindSetTypeImm:
                    if (imm != kBindTypePointer) return refuse(where + "bind type " + std::to_string(imm) + " is not supported");
                    break;
                case kBindSetAddendSleb: addend = r.sleb(); break;
                case kBindSetSegmentAndOffsetUleb: segment = imm, offset = r.uleb(); break;
                case kBindAddAddrUleb: offset += r.uleb(); break;
                case kBindDoBind: if (!apply(1, 8)) return false; break;
                case kBindDoBindAddAddrUleb: if (!apply(1, r.uleb() + 8)) return false; break;
                // The immediate counts pointers to skip, not bytes: 2 gives a step of 2 * 8 + 8 =
                // 24.
                case kBindDoBindAddAddrImmScaled: if (!apply(1, imm * 8u + 8)) return false; break;
                case kBindDoBindUlebTimesSkippingUleb: {
                    const uint64_t count = r.uleb();
                    if (!apply(count, r.uleb() + 8)) return false;
                    break;
                }
                default: return refuse(where + "unsupported bind opcode " + hex(b));
            }
            if (r.failed) return refuse(where + "truncated bind information");
        }
        return true;
    }

    // What the import `name` of library `ordinal` binds to.
    bool resolve(const std::string& where, const Parsed& p, const Image::State& state, Stream stream, int64_t ordinal,
                 const char* name, uint8_t flags, void*& target) {
        if (stream == Stream::Weak) {
            // One image: a weak definition binds to the image's own, if it has one.
            target = exportAddress(state, p.slice() + p.dyldInfo->exportOff, p.dyldInfo->exportSize, name);
            return target != nullptr || refuse(where + "weak bind of " + name + ", which nothing here defines");
        }
        const bool weakImport = flags & kBindSymbolWeakImport;
        std::vector<const Library*> search;
        if (ordinal >= 1 && static_cast<uint64_t>(ordinal) <= p.dylibs.size()) {
            search.push_back(findLibrary(p.dylibs[static_cast<std::size_t>(ordinal - 1)]));
        } else if (ordinal == kOrdinalFlatLookup) {
            // A flat lookup tries the libraries in the order of their load commands, and the first
            // with a matching entry wins.
            for (const std::string& d : p.dylibs) search.push_back(findLibrary(d));
        } else if (ordinal == kOrdinalSelf) {
            // The trie is read from the file slice, as in the weak case, because state.exportTrie
            // is filled in only after map() has returned.
            target = exportAddress(state, p.slice() + p.dyldInfo->exportOff, p.dyldInfo->exportSize, name);
            return target != nullptr || refuse(where + "self import " + name + " is not exported");
        } else {
            return refuse(where + "import " + name + " names library ordinal " + std::to_string(ordinal) +
                          ", which the loader cannot satisfy");
        }
        for (const Library* l : search)
            if (const Binding* b = findBinding(*l, name)) {
                target = b->address;
                return true;
            }
        if (weakImport) return true;  // a missing weak import is null
        // The library is named only when a single one was searched; a flat lookup over several has
        // no one table to blame.
        return refuse(where + "import " + name + " is not in the loader's table" +
                      (search.size() == 1 ? " for " + std::string(search[0]->installName) : ""));
    }

    std::string& error_;
    std::span<const Library> libraries_;
    // Held by value so that findLibrary can hand out a pointer to it.
    Library system_ = libSystem();
};

}  // namespace

namespace {

// Entry `i` of an initializer or terminator list: a pointer, or an offset from the header.
uint64_t functionAt(const Image::State& state, const Pointers& list, uint64_t i) {
    // Reads the list in the mapped image and not in the file, so it must run after rebasing:
    // pointer entries already include the slide by then and are returned unchanged.
    const uint8_t* at = reinterpret_cast<const uint8_t*>(list.vmaddr + state.slide);
    if (list.offsets) {
        uint32_t offset;
        std::memcpy(&offset, at + i * 4, 4);
        return reinterpret_cast<uint64_t>(state.header) + offset;
    }
    uint64_t address;
    std::memcpy(&address, at + i * 8, 8);
    return address;
}

}  // namespace

// Walks the trie from its root, matching a piece of the name on each edge. A node holds the size
// of its export data, that data, a child count, then an edge string and node offset per child. For
// "_run", an edge "_" and then an edge "run" may lead to the node whose data is read. Returns null
// when no path spells the whole name.
void* exportAddress(const Image::State& state, const uint8_t* trie, std::size_t size, std::string_view name) {
    Reader r{trie, trie + size};
    std::size_t matched = 0;
    for (int depth = 0; depth < 4096 && !r.failed; ++depth) {
        const uint64_t terminal = r.uleb();
        // Taken before the export data is read, since the child list starts after that data
        // whether or not this node is the one wanted.
        const uint64_t children = static_cast<uint64_t>(r.at - trie) + terminal;
        if (terminal != 0 && matched == name.size()) {
            const uint64_t flags = r.uleb();
            if ((flags & (kExportKindMask | kExportReexport | kExportStubAndResolver)) != 0) return nullptr;  // not a plain address of this image
            // Export addresses are offsets from the Mach-O header, so neither the linked address
            // nor the slide enters into it.
            const uint64_t address = r.uleb();
            if (r.failed || address >= state.mapSize) return nullptr;
            return state.header + address;
        }
        // The first test also guards the second: a huge export size could have wrapped `children`
        // round to a small number.
        if (terminal > size || children >= size) return nullptr;
        r.at = trie + children;
        const uint8_t count = r.byte();
        bool next = false;
        for (uint8_t i = 0; i < count && !r.failed; ++i) {
            const char* edge = r.cstring();
            // Read before the edge is compared, because the next edge starts only after this
            // offset.
            const uint64_t child = r.uleb();
            const std::size_t length = std::strlen(edge);
            // An empty edge is not followed, so every step down uses up at least one character of
            // the name, and child offsets that form a loop can't keep the walk going. Once the
            // name is used up, the remaining piece is empty and no edge matches.
            if (!next && name.substr(matched, length) == edge && length > 0) {
                if (child >= size) return nullptr;
                matched += length;
                r.at = trie + child;
                next = true;
                break;
            }
        }
        if (!next) return nullptr;
    }
    return nullptr;
}

// Checks the file, maps and fixes up the image, copies what later lookups need, and runs the
// initializers last. On failure it returns null with `error` set; on success `error` is left as it
// was.
std::unique_ptr<Image> Image::load(const std::string& path, std::string& error, std::span<const Library> libraries) {
    Loader loader(error, libraries);
    Parsed parsed;
    if (!loader.read(path, parsed)) return nullptr;
    std::unique_ptr<State> state = loader.map(path, parsed);
    if (state == nullptr) return nullptr;
    const DyldInfo& d = *parsed.dyldInfo;
    state->exportTrie.assign(parsed.slice() + d.exportOff, parsed.slice() + d.exportOff + d.exportSize);
    state->terminators = parsed.terminators;
    if (const SymtabCommand* s = parsed.symtab) {
        state->symbols.resize(s->nsyms);
        std::memcpy(state->symbols.data(), parsed.slice() + s->symoff, state->symbols.size() * sizeof(Nlist64));
        state->strings.assign(parsed.slice() + s->stroff, parsed.slice() + s->stroff + s->strsize);
        // Ends the last string even if the file's table doesn't, so the comparison in tableSymbol
        // stays inside the buffer.
        state->strings.push_back(0);
    }
    // Every initializer and terminator must lie in the image before any runs.
    for (const auto* lists : {&parsed.initializers, &parsed.terminators})
        for (const Pointers& list : *lists)
            for (uint64_t i = 0; i < list.count; ++i)
                if (functionAt(*state, list, i) - reinterpret_cast<uint64_t>(state->map) >= state->mapSize) {
                    // The subtraction in the test is unsigned, so an address below the map wraps
                    // to a huge value and one comparison covers both ends. Returning here unmaps
                    // the image without running any terminator, as no Image exists yet.
                    error = path + ": an initializer or terminator points outside the image";
                    return nullptr;
                }
    // The Image exists before the first initializer runs; from this point on its destructor runs
    // the terminators.
    std::unique_ptr<Image> image(new Image(std::move(state)));
    for (const Pointers& list : parsed.initializers)
        for (uint64_t i = 0; i < list.count; ++i) {
            reinterpret_cast<void (*)()>(functionAt(*image->state_, list, i))();
            ++image->state_->initializers;
        }
    return image;
}

Image::Image(std::unique_ptr<State> state) : state_(std::move(state)) {}

Image::~Image() {
    // Terminators run backwards, the last list first and each list from its end: a count of 3
    // calls entries 2, 1, 0, and a count of 0 calls none. The code is still mapped at this point,
    // because state_ is destroyed after this body.
    for (auto list = state_->terminators.rbegin(); list != state_->terminators.rend(); ++list)
        for (uint64_t i = list->count; i-- > 0;) reinterpret_cast<void (*)()>(functionAt(*state_, *list, i))();
}

void* Image::symbol(std::string_view name, Underscore underscore) const {
    // Mach-O puts an underscore before C names, so with Underscore::Add a caller asks for "run"
    // and the trie is searched for "_run".
    const std::string full = underscore == Underscore::Add ? "_" + std::string(name) : std::string(name);
    return exportAddress(*state_, state_->exportTrie.data(), state_->exportTrie.size(), full);
}
// Searches the symbol table, which can also name functions and data that aren't exported. The name
// must be spelled as in the table, underscore included, and the first match decides.
void* Image::tableSymbol(std::string_view machoName) const {
    const State& s = *state_;
    for (const Nlist64& n : s.symbols) {
        // Leaves out debugging entries and undefined symbols, whose values are not addresses in
        // this image.
        const bool inSection = (n.type & kSymbolStab) == 0 && (n.type & kSymbolTypeMask) == kSymbolInSection;
        if (!inSection || n.strx >= s.strings.size() || machoName != s.strings.data() + n.strx) continue;
        // Symbol values are linked addresses, so they need the slide. As in load(), the unsigned
        // difference rejects addresses on either side of the map.
        if (n.value + s.slide - reinterpret_cast<uint64_t>(s.map) >= s.mapSize) return nullptr;
        return reinterpret_cast<void*>(n.value + s.slide);
    }
    return nullptr;
}

const std::string& Image::path() const { return state_->path; }
// The header's address, which is what dladdr's shim reports as the image's base; size() is counted
// from the start of the mapping.
const void* Image::base() const { return state_->header; }
std::size_t Image::size() const { return state_->mapSize; }
int Image::initializersRun() const { return state_->initializers; }

Cpu hostCpu() {
#if defined(__aarch64__)
    return Cpu::Arm64;
#else
    return Cpu::X86_64;
#endif
}

std::size_t liveMappings() { return mappings; }

const char* cpuName(Cpu cpu) { return cpu == Cpu::X86_64 ? "x86_64" : "arm64"; }

// Looks at the first four bytes alone, so true doesn't mean that the file has a slice for this CPU
// or that it will load. A file that can't be opened or is shorter than four bytes gives false.
bool isMachO(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), 4)) return false;
    const uint32_t fat = bigEndian32(magic);
    uint32_t thin;
    std::memcpy(&thin, magic, 4);
    return fat == kFatMagic || fat == kFatMagic64 || thin == kMagic64;
}

}  // namespace macho
