// A host stream that misbehaves on cue: each call takes the next step of a
// script decoded from the fuzz input (behave, fail, report a short or wrong
// count or position, or answer a failure code after doing the work), and the
// stream records what it really told the module, so a target can say what a
// correct module had to answer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_host.h"
#include "host/memory_stream.h"

namespace fuzz {

class ScriptedStream {
public:
    enum Step : uint8_t { behave, failCall, wrongCount, codeOnly };

    // Content, start position and script from the input.
    ScriptedStream(std::vector<uint8_t> content, Input& in) : memory_(std::move(content)) {
        memory_.position = static_cast<int64_t>(in.below(static_cast<uint32_t>(memory_.bytes.size()) + 4));
        const uint8_t steps = in.u8() % 8;
        for (uint8_t i = 0; i < steps; ++i) script_.push_back(in.u8());
        lengthLie_ = lie(in);
    }
    ScriptedStream(const ScriptedStream&) = delete;
    ScriptedStream& operator=(const ScriptedStream&) = delete;

    IBStream* stream() { return &iface_.base; }

    // What the module was told: whether every seek and tell answered kResultOk,
    // the length the last tell reported, and the bytes the reads delivered.
    bool seeksAndTellsOk() const { return seeksAndTellsOk_; }
    int64_t toldLength() const { return toldLength_; }
    const std::vector<uint8_t>& delivered() const { return delivered_; }
    // Every read delivered exactly what was asked.
    bool readsWhole() const { return readsWhole_; }
    // No step other than "behave" was used.
    bool honest() const { return honest_; }
    int32_t lastWriteReported() const { return lastWrite_; }
    const std::vector<uint8_t>& written() const { return memory_.bytes; }

private:
    struct Iface {
        IBStream base;
        ScriptedStream* owner;
    };
    static ScriptedStream* from(IBStream* s) { return reinterpret_cast<Iface*>(s)->owner; }

    // A wrong length for tell: near the truth, negative, or far more than the
    // stream holds. (Lengths beyond what memory can hold are left out: the
    // sanitizer's allocator stops the run on them where a real one fails.)
    static int64_t lie(Input& in) {
        static const int64_t far[] = {-1, INT64_MIN, -0x7FFFFFFFLL, 1 << 20, (1 << 16) + 8};
        const uint8_t how = in.u8();
        if (how % 4 == 0) return far[(how >> 2) % std::size(far)];
        return static_cast<int64_t>(static_cast<int8_t>(in.u8()));  // -128..127 around the truth
    }

    uint8_t next() {
        if (calls_ >= script_.size()) {
            ++calls_;
            return behave;
        }
        const uint8_t step = script_[calls_++];
        if ((step & 3) != behave) honest_ = false;
        return step;
    }
    static tresult failure(uint8_t step) {
        static const tresult codes[] = {kResultFalse, kInvalidArgument, kNotImplemented, kNoInterface};
        return codes[(step >> 2) & 3];
    }

    static tresult PLUGIN_API queryInterface(IBStream* self, const char* iid, void** obj) {
        return host::MemoryStream::queryInterface(self, iid, obj);
    }
    static uint32 PLUGIN_API addRef(IBStream*) { return 1; }
    static uint32 PLUGIN_API release(IBStream*) { return 1; }

    static tresult PLUGIN_API read(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead) {
        ScriptedStream* s = from(self);
        const uint8_t step = s->next();
        if ((step & 3) == failCall) {
            s->readsWhole_ = false;
            return failure(step);
        }
        int32 got = 0;
        host::MemoryStream::read(s->memory_.stream(), buffer, numBytes, &got);
        if (got > 0) s->delivered_.insert(s->delivered_.end(), static_cast<uint8_t*>(buffer),
                                          static_cast<uint8_t*>(buffer) + got);
        int32 reported = got;
        if ((step & 3) == wrongCount) reported = got - 1 - static_cast<int32>(step >> 4);  // short, or negative
        if (reported != numBytes) s->readsWhole_ = false;
        if (numBytesRead != nullptr) *numBytesRead = reported;
        return (step & 3) == codeOnly ? failure(step) : kResultOk;
    }
    static tresult PLUGIN_API write(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten) {
        ScriptedStream* s = from(self);
        const uint8_t step = s->next();
        if ((step & 3) == failCall) {
            s->lastWrite_ = 0;
            if (numBytesWritten != nullptr) *numBytesWritten = 0;
            return failure(step);
        }
        int32 done = 0;
        const int32 asked = (step & 3) == wrongCount ? std::min<int32>(numBytes, step >> 4) : numBytes;
        host::MemoryStream::write(s->memory_.stream(), buffer, asked, &done);
        s->lastWrite_ = done;
        if (numBytesWritten != nullptr) *numBytesWritten = done;
        return (step & 3) == codeOnly ? failure(step) : kResultOk;
    }
    static tresult PLUGIN_API seek(IBStream* self, int64 pos, int32 mode, int64* result) {
        ScriptedStream* s = from(self);
        const uint8_t step = s->next();
        tresult r;
        if ((step & 3) == failCall || (step & 3) == codeOnly) {
            r = failure(step);
        } else {
            // A wrong step lands somewhere else and says it went there.
            const int64 shift = (step & 3) == wrongCount ? 1 + (step >> 4) : 0;
            r = host::MemoryStream::seek(s->memory_.stream(), pos + shift, mode, result);
        }
        if (r != kResultOk) s->seeksAndTellsOk_ = false;
        return r;
    }
    static tresult PLUGIN_API tell(IBStream* self, int64* pos) {
        ScriptedStream* s = from(self);
        const uint8_t step = s->next();
        if ((step & 3) == failCall) {
            s->seeksAndTellsOk_ = false;
            return failure(step);
        }
        int64 at = 0;
        host::MemoryStream::tell(s->memory_.stream(), &at);
        if ((step & 3) == wrongCount) at = s->lengthLie_ < -128 || s->lengthLie_ > 127 ? s->lengthLie_ : at + s->lengthLie_;
        if (pos != nullptr) *pos = at;
        s->toldLength_ = at;
        if ((step & 3) == codeOnly) {
            s->seeksAndTellsOk_ = false;
            return failure(step);
        }
        return kResultOk;
    }

    static constexpr IBStreamVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef, .release = release,
        .read = read, .write = write, .seek = seek, .tell = tell};

    Iface iface_{{&vtbl}, this};
    host::MemoryStream memory_;
    std::vector<uint8_t> script_;
    std::size_t calls_ = 0;
    int64_t lengthLie_ = 0;
    bool seeksAndTellsOk_ = true;
    int64_t toldLength_ = 0;
    std::vector<uint8_t> delivered_;
    bool readsWhole_ = true;
    bool honest_ = true;
    int32_t lastWrite_ = -1;
};

}  // namespace fuzz
