// The Mach-O file format as the test host's loader reads it: the published
// constants (magic numbers, CPU and file types, load-command ids, section
// types, the dyld information's rebase and bind opcodes, the bind, export-trie
// and symbol-table flags) and the records of the 64-bit file, each checked for
// size. Only what the loader and its tests use; constants only, no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace macho::format {

// File and universal headers. The universal header is big-endian; the slices
// the loader runs are little-endian.
constexpr uint32_t kMagic64 = 0xFEEDFACF;
constexpr uint32_t kFatMagic = 0xCAFEBABE, kFatMagic64 = 0xCAFEBABF;
constexpr uint32_t kFatHeaderSize = 8, kFatArchSize = 20, kFatArch64Size = 32;
constexpr uint32_t kCpuX86_64 = 0x01000007, kCpuArm64 = 0x0100000C;
constexpr uint32_t kFileDylib = 6, kFileBundle = 8;
constexpr uint32_t kFlagTlvDescriptors = 0x00800000;  // the header's flags
constexpr uint32_t kHeaderFlagsOffset = 24;           // of the 64-bit header

// Load commands.
constexpr uint32_t kReqDyld = 0x80000000;
constexpr uint32_t kSymtab = 0x2, kDysymtab = 0xB, kLoadDylib = 0xC, kIdDylib = 0xD, kLoadWeakDylib = 0x18 | kReqDyld,
                   kSegment64 = 0x19, kUuid = 0x1B, kRpath = 0x1C | kReqDyld, kCodeSignature = 0x1D,
                   kReexportDylib = 0x1F | kReqDyld, kDyldInfo = 0x22, kDyldInfoOnly = 0x22 | kReqDyld,
                   kVersionMinMacos = 0x24, kFunctionStarts = 0x26, kDataInCode = 0x29, kSourceVersion = 0x2A,
                   kBuildVersion = 0x32, kExportsTrie = 0x33 | kReqDyld, kChainedFixups = 0x34 | kReqDyld;

// Section types (the low byte of a section's flags).
constexpr uint32_t kSectionTypeMask = 0xFF;
constexpr uint32_t kModInitPointers = 0x09, kModTermPointers = 0x0A, kThreadLocalFirst = 0x11,
                   kThreadLocalLast = 0x15, kInitOffsets = 0x16;

// Segment protections (a segment's maxprot and initprot).
constexpr int32_t kProtRead = 1, kProtWrite = 2, kProtExecute = 4;

// The dyld information's opcodes: the high nibble of each byte, the immediate in the low one.
constexpr uint8_t kOpcodeMask = 0xF0, kImmediateMask = 0x0F;

constexpr uint8_t kRebaseTypePointer = 1;
constexpr uint8_t kRebaseDone = 0x00, kRebaseSetTypeImm = 0x10, kRebaseSetSegmentAndOffsetUleb = 0x20,
                  kRebaseAddAddrUleb = 0x30, kRebaseAddAddrImmScaled = 0x40, kRebaseDoRebaseImmTimes = 0x50,
                  kRebaseDoRebaseUlebTimes = 0x60, kRebaseDoRebaseAddAddrUleb = 0x70,
                  kRebaseDoRebaseUlebTimesSkippingUleb = 0x80;

constexpr uint8_t kBindTypePointer = 1;
constexpr uint8_t kBindDone = 0x00, kBindSetDylibOrdinalImm = 0x10, kBindSetDylibOrdinalUleb = 0x20,
                  kBindSetDylibSpecialImm = 0x30, kBindSetSymbolTrailingFlagsImm = 0x40, kBindSetTypeImm = 0x50,
                  kBindSetAddendSleb = 0x60, kBindSetSegmentAndOffsetUleb = 0x70, kBindAddAddrUleb = 0x80,
                  kBindDoBind = 0x90, kBindDoBindAddAddrUleb = 0xA0, kBindDoBindAddAddrImmScaled = 0xB0,
                  kBindDoBindUlebTimesSkippingUleb = 0xC0;
// The symbol flags of kBindSetSymbolTrailingFlagsImm.
constexpr uint8_t kBindSymbolWeakImport = 0x1, kBindSymbolNonWeakDefinition = 0x8;
// Special library ordinals (kBindSetDylibSpecialImm, sign-extended from the immediate).
constexpr int64_t kOrdinalSelf = 0, kOrdinalFlatLookup = -2;

// Export-trie flags: the kind (regular, thread-local, absolute), re-exports and stub-and-resolver entries.
constexpr uint64_t kExportKindMask = 0x3, kExportReexport = 0x8, kExportStubAndResolver = 0x10;

// Symbol-table entries' type byte: a defined symbol in a section, not a debugging entry.
constexpr uint8_t kSymbolStab = 0xE0, kSymbolTypeMask = 0x0E, kSymbolInSection = 0x0E;

#pragma pack(push, 1)
struct Header64 {
    uint32_t magic, cputype, cpusubtype, filetype, ncmds, sizeofcmds, flags, reserved;
};
struct LoadCommand {
    uint32_t cmd, cmdsize;
};
struct Segment64 {
    uint32_t cmd, cmdsize;
    char segname[16];
    uint64_t vmaddr, vmsize, fileoff, filesize;
    int32_t maxprot, initprot;
    uint32_t nsects, flags;
};
struct Section64 {
    char sectname[16], segname[16];
    uint64_t addr, size;
    uint32_t offset, align, reloff, nreloc, flags, reserved1, reserved2, reserved3;
};
struct DyldInfo {
    uint32_t cmd, cmdsize, rebaseOff, rebaseSize, bindOff, bindSize, weakBindOff, weakBindSize, lazyBindOff,
        lazyBindSize, exportOff, exportSize;
};
struct DylibCommand {
    uint32_t cmd, cmdsize, nameOffset, timestamp, currentVersion, compatibilityVersion;
};
struct SymtabCommand {
    uint32_t cmd, cmdsize, symoff, nsyms, stroff, strsize;
};
struct Nlist64 {
    uint32_t strx;
    uint8_t type, sect;
    uint16_t desc;
    uint64_t value;
};
#pragma pack(pop)
static_assert(sizeof(Header64) == 32 && sizeof(Segment64) == 72 && sizeof(Section64) == 80);
static_assert(sizeof(DyldInfo) == 48 && sizeof(DylibCommand) == 24);
static_assert(sizeof(SymtabCommand) == 24 && sizeof(Nlist64) == 16);
static_assert(offsetof(Header64, flags) == kHeaderFlagsOffset);

}  // namespace macho::format
