// Host-side CLAP state streams over a byte vector: the output stream takes at
// most `chunk` bytes per call (hosts may move a few bytes at a time) and can
// fail or stall at a given call; the input stream likewise hands out at most
// `chunk` bytes and can fail at a given call or claim more than it was asked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "clap/clap_abi.h"

namespace host {

struct ClapOStream {
    clap::clap_ostream stream{};
    std::vector<uint8_t> bytes;
    uint64_t chunk = UINT64_MAX;
    int failAtCall = -1;   // this call (0 = the first) answers -1
    int stallAtCall = -1;  // this call answers 0: nothing written
    int calls = 0;

    ClapOStream() {
        stream.ctx = this;
        stream.write = [](const clap::clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ClapOStream*>(s->ctx);
            const int call = self->calls++;
            if (call == self->failAtCall) return -1;
            if (call == self->stallAtCall) return 0;
            const uint64_t n = std::min(size, self->chunk);
            const auto* b = static_cast<const uint8_t*>(buffer);
            self->bytes.insert(self->bytes.end(), b, b + n);
            return static_cast<int64_t>(n);
        };
    }
    ClapOStream(const ClapOStream&) = delete;
    ClapOStream& operator=(const ClapOStream&) = delete;
    const clap::clap_ostream* get() const { return &stream; }
};

struct ClapIStream {
    clap::clap_istream stream{};
    std::vector<uint8_t> bytes;
    std::size_t position = 0;
    uint64_t chunk = UINT64_MAX;
    int failAtCall = -1;      // this call answers -1 (or `failValue`)
    int64_t failValue = -1;
    bool overclaim = false;   // answers one byte more than it was asked for
    int calls = 0;

    explicit ClapIStream(std::vector<uint8_t> content = {}) : bytes(std::move(content)) {
        stream.ctx = this;
        stream.read = [](const clap::clap_istream* s, void* buffer, uint64_t size) -> int64_t {
            auto* self = static_cast<ClapIStream*>(s->ctx);
            const int call = self->calls++;
            if (call == self->failAtCall) return self->failValue;
            if (self->overclaim) return static_cast<int64_t>(size) + 1;
            const uint64_t n = std::min<uint64_t>({size, self->chunk, self->bytes.size() - self->position});
            if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
            self->position += n;
            return static_cast<int64_t>(n);
        };
    }
    ClapIStream(const ClapIStream&) = delete;
    ClapIStream& operator=(const ClapIStream&) = delete;
    const clap::clap_istream* get() const { return &stream; }
};

}  // namespace host
