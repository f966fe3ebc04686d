// A host-side IBStream over a byte vector, with switches that make each call
// fail or report short counts, for the processor's and controller's state.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vst3/interfaces.h"

namespace host {

struct MemoryStream {
    vst::IBStream iface{&vtbl};
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    bool failSeek = false;
    bool failTell = false;
    bool failRead = false;  // read answers kResultFalse but still moves bytes
    int32_t readLimit = -1;   // at most this many bytes per read call
    int32_t writeLimit = -1;  // at most this many bytes per write call
    int calls = 0;            // every stream call counts

    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> content, int64_t start = 0) : bytes(std::move(content)), position(start) {}

    vst::IBStream* stream() { return &iface; }

    static MemoryStream* from(vst::IBStream* s) { return reinterpret_cast<MemoryStream*>(s); }

    static vst::tresult PLUGIN_API queryInterface(vst::IBStream* self, const char* iid, void** obj) {
        if (vst::sameUid(iid, vst::Steinberg_FUnknown_iid) || vst::sameUid(iid, vst::Steinberg_IBStream_iid)) {
            *obj = self;
            return vst::kResultOk;
        }
        *obj = nullptr;
        return vst::kNoInterface;
    }
    static vst::uint32 PLUGIN_API addRef(vst::IBStream*) { return 1; }
    static vst::uint32 PLUGIN_API release(vst::IBStream*) { return 1; }

    static vst::tresult PLUGIN_API read(vst::IBStream* self, void* buffer, vst::int32 numBytes, vst::int32* numBytesRead) {
        MemoryStream* s = from(self);
        ++s->calls;
        int64_t available = std::max<int64_t>(0, static_cast<int64_t>(s->bytes.size()) - s->position);
        int64_t count = std::min<int64_t>(std::max(numBytes, 0), available);
        if (s->readLimit >= 0) count = std::min<int64_t>(count, s->readLimit);
        if (count > 0) std::memcpy(buffer, s->bytes.data() + s->position, static_cast<size_t>(count));
        s->position += count;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<vst::int32>(count);
        return s->failRead ? vst::kResultFalse : vst::kResultOk;
    }
    static vst::tresult PLUGIN_API write(vst::IBStream* self, void* buffer, vst::int32 numBytes,
                                         vst::int32* numBytesWritten) {
        MemoryStream* s = from(self);
        ++s->calls;
        int64_t count = std::max(numBytes, 0);
        if (s->writeLimit >= 0) count = std::min<int64_t>(count, s->writeLimit);
        if (s->position + count > static_cast<int64_t>(s->bytes.size())) s->bytes.resize(static_cast<size_t>(s->position + count));
        if (count > 0) std::memcpy(s->bytes.data() + s->position, buffer, static_cast<size_t>(count));
        s->position += count;
        if (numBytesWritten != nullptr) *numBytesWritten = static_cast<vst::int32>(count);
        return vst::kResultOk;
    }
    static vst::tresult PLUGIN_API seek(vst::IBStream* self, vst::int64 pos, vst::int32 mode, vst::int64* result) {
        MemoryStream* s = from(self);
        ++s->calls;
        if (s->failSeek) return vst::kResultFalse;
        const int64_t base = mode == vst::kIBSeekSet ? 0 : mode == vst::kIBSeekCur ? s->position : static_cast<int64_t>(s->bytes.size());
        if (base + pos < 0) return vst::kInvalidArgument;
        s->position = base + pos;
        if (result != nullptr) *result = s->position;
        return vst::kResultOk;
    }
    static vst::tresult PLUGIN_API tell(vst::IBStream* self, vst::int64* pos) {
        MemoryStream* s = from(self);
        ++s->calls;
        if (s->failTell) return vst::kResultFalse;
        *pos = s->position;
        return vst::kResultOk;
    }

    static constexpr vst::IBStreamVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef, .release = release,
        .read = read, .write = write, .seek = seek, .tell = tell};
};

// The processor's state blob as a host sees it: 8 bytes, the float32 plain
// values of Rate (slot 0) and Amount (slot 1), little-endian.
inline constexpr std::size_t kBlobSlots = 2;
inline constexpr std::size_t kBlobSize = 4 * kBlobSlots;

// Writes the blob.
inline std::vector<uint8_t> stateBlob(float rate, float amount) {
    std::vector<uint8_t> blob(kBlobSize);
    const float slots[kBlobSlots] = {rate, amount};
    for (std::size_t slot = 0; slot < kBlobSlots; ++slot) {
        const uint32_t bits = std::bit_cast<uint32_t>(slots[slot]);
        for (std::size_t i = 0; i < 4; ++i) blob[4 * slot + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    return blob;
}

// Reads one slot of a blob as its bit pattern; the bytes must reach that far.
inline uint32_t blobSlotBits(const std::vector<uint8_t>& bytes, std::size_t slot) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes.at(4 * slot + i)) << (8 * i);
    return bits;
}
inline float blobSlot(const std::vector<uint8_t>& bytes, std::size_t slot) {
    return std::bit_cast<float>(blobSlotBits(bytes, slot));
}

}  // namespace host
