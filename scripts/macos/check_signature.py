#!/usr/bin/env python3
"""Checks the ad-hoc code signature of every arm64 slice of Mach-O files.

macOS refuses to load arm64 code whose signature does not match its bytes, so
for each arm64 slice this reads the LC_CODE_SIGNATURE blob, finds its code
directory and recomputes every page hash over the slice. It also requires the
directory to be ad-hoc (no certificate), to cover the slice up to the
signature exactly, and every file to be universal with an x86_64 and an arm64
slice. Usage: check_signature.py FILE...   Exit code 0 when all files pass.
"""
import hashlib
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
FAT_MAGIC_64 = 0xCAFEBABF
MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPE_X86_64 = 0x01000007
CPU_TYPE_ARM64 = 0x0100000C
LC_CODE_SIGNATURE = 0x1D
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
HASHES = {1: ("sha1", 20), 2: ("sha256", 32), 3: ("sha256", 20)}  # type 3: truncated SHA-256


def slices(data):
    """(cpu type, bytes) of each slice of a universal file."""
    magic = struct.unpack_from(">I", data, 0)[0]
    if magic not in (FAT_MAGIC, FAT_MAGIC_64):
        raise ValueError("not a universal file")
    count = struct.unpack_from(">I", data, 4)[0]
    result = []
    for i in range(count):
        if magic == FAT_MAGIC:
            cpu, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
        else:
            cpu, _, offset, size, _, _ = struct.unpack_from(">iiQQII", data, 8 + 32 * i)
        if offset + size > len(data):
            raise ValueError("slice %d runs past the end of the file" % i)
        result.append((cpu & 0xFFFFFFFF, data[offset:offset + size]))
    return result


def check_arm64_signature(macho):
    """Returns a list of faults of one arm64 slice's signature (empty: valid)."""
    magic, cpu, _, _, ncmds, _, _, _ = struct.unpack_from("<IiiIIIII", macho, 0)
    if magic != MH_MAGIC_64 or cpu & 0xFFFFFFFF != CPU_TYPE_ARM64:
        return ["not a 64-bit arm64 Mach-O"]
    offset = 32
    signature = None
    for _ in range(ncmds):
        cmd, cmdsize = struct.unpack_from("<II", macho, offset)
        if cmd == LC_CODE_SIGNATURE:
            signature = struct.unpack_from("<II", macho, offset + 8)
        offset += cmdsize
    if signature is None:
        return ["no LC_CODE_SIGNATURE"]
    dataoff, datasize = signature
    if dataoff + datasize > len(macho):
        return ["signature runs past the slice"]
    blob = macho[dataoff:dataoff + datasize]
    sb_magic, _, count = struct.unpack_from(">III", blob, 0)
    if sb_magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return ["signature blob magic %08x" % sb_magic]
    directory = None
    for i in range(count):
        slot, index_offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if slot == CSSLOT_CODEDIRECTORY:
            directory = blob[index_offset:]
    if directory is None:
        return ["no code directory"]
    (cd_magic, _, _, flags, hash_offset, _, n_special, n_code, code_limit, hash_size, hash_type, _,
     page_log2) = struct.unpack_from(">IIIIIIIIIBBBB", directory, 0)
    faults = []
    if cd_magic != CSMAGIC_CODEDIRECTORY:
        return ["code directory magic %08x" % cd_magic]
    if not flags & CS_ADHOC:
        faults.append("not an ad-hoc signature (flags %08x)" % flags)
    if hash_type not in HASHES or HASHES[hash_type][1] != hash_size:
        return faults + ["hash type %d of size %d" % (hash_type, hash_size)]
    if code_limit != dataoff:
        faults.append("code limit %d, but the signature starts at %d" % (code_limit, dataoff))
    page = 1 << page_log2 if page_log2 else code_limit
    if n_code != (code_limit + page - 1) // page:
        faults.append("%d code slots for %d bytes in pages of %d" % (n_code, code_limit, page))
    algorithm = HASHES[hash_type][0]
    bad = 0
    for i in range(n_code):
        start = i * page
        want = directory[hash_offset + i * hash_size:hash_offset + (i + 1) * hash_size]
        got = hashlib.new(algorithm, macho[start:min(start + page, code_limit)]).digest()[:hash_size]
        if got != want:
            bad += 1
    if bad:
        faults.append("%d of %d page hashes do not match the bytes" % (bad, n_code))
    del n_special
    return faults


def check_file(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        parts = slices(data)
    except (ValueError, struct.error) as error:
        return ["%s: %s" % (path, error)]
    faults = []
    cpus = sorted(cpu for cpu, _ in parts)
    if cpus != sorted([CPU_TYPE_X86_64, CPU_TYPE_ARM64]):
        faults.append("%s: slices %s, not x86_64 and arm64" % (path, [hex(c) for c in cpus]))
    for cpu, macho in parts:
        if cpu == CPU_TYPE_ARM64:
            try:
                faults += ["%s (arm64): %s" % (path, fault) for fault in check_arm64_signature(macho)]
            except struct.error as error:
                faults.append("%s (arm64): truncated: %s" % (path, error))
    return faults


def main(paths):
    if not paths:
        print(__doc__.strip().splitlines()[-1])
        return 2
    faults = []
    for path in paths:
        faults += check_file(path)
    for fault in faults:
        print("FAIL:", fault)
    if not faults:
        print("arm64 signatures valid, universal: %s" % " ".join(paths))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
