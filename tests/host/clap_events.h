// Host-side CLAP event lists: an input list holding any events a test puts in
// (parameter values, gestures, notes, events of other spaces, records whose
// size does not match their type), in the order given, which may break the
// time order; it counts the plug-in's reads, out-of-range ones included. And
// an output list that takes or refuses pushes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "clap/clap_abi.h"

namespace host {

struct ClapEventList {
    clap::clap_input_events list{};
    std::vector<std::vector<uint64_t>> storage;  // one 8-byte aligned record per event
    int gets = 0;
    int outOfRangeGets = 0;

    ClapEventList() {
        list.ctx = this;
        list.size = [](const clap::clap_input_events* l) { return static_cast<uint32_t>(from(l)->storage.size()); };
        list.get = [](const clap::clap_input_events* l, uint32_t index) -> const clap::clap_event_header* {
            ClapEventList* self = from(l);
            ++self->gets;
            if (index >= self->storage.size()) {
                ++self->outOfRangeGets;
                return nullptr;
            }
            return reinterpret_cast<const clap::clap_event_header*>(self->storage[index].data());
        };
    }
    ClapEventList(const ClapEventList&) = delete;
    ClapEventList& operator=(const ClapEventList&) = delete;

    static ClapEventList* from(const clap::clap_input_events* l) { return static_cast<ClapEventList*>(l->ctx); }
    const clap::clap_input_events* get() const { return &list; }

    // Appends `bytes` bytes of a record (at least its header), with room for
    // `size` bytes whatever the header claims.
    void addRaw(const void* record, std::size_t bytes) {
        storage.emplace_back((bytes + 7) / 8 + 1, 0);
        std::memcpy(storage.back().data(), record, bytes);
    }
    template <typename Event>
    void add(const Event& event) {
        addRaw(&event, sizeof event);
    }

    static clap::clap_event_header header(uint32_t time, uint16_t type, uint32_t size, uint16_t space = clap::kCoreEventSpaceId) {
        return {.size = size, .time = time, .space_id = space, .type = type, .flags = 0};
    }
    static clap::clap_event_param_value paramValue(uint32_t time, clap::clap_id id, double value, void* cookie = nullptr) {
        clap::clap_event_param_value e{};
        e.header = header(time, clap::kEventParamValue, sizeof e);
        e.param_id = id;
        e.cookie = cookie;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        return e;
    }
    void value(uint32_t time, clap::clap_id id, double v, void* cookie = nullptr) { add(paramValue(time, id, v, cookie)); }
    void clear() { storage.clear(); }
};

struct ClapOutputList {
    clap::clap_output_events list{};
    bool accept = true;
    std::vector<std::vector<uint8_t>> pushed;

    ClapOutputList() {
        list.ctx = this;
        list.try_push = [](const clap::clap_output_events* l, const clap::clap_event_header* e) {
            auto* self = static_cast<ClapOutputList*>(l->ctx);
            if (!self->accept) return false;
            const auto* bytes = reinterpret_cast<const uint8_t*>(e);
            self->pushed.emplace_back(bytes, bytes + e->size);
            return true;
        };
    }
    ClapOutputList(const ClapOutputList&) = delete;
    ClapOutputList& operator=(const ClapOutputList&) = delete;
    const clap::clap_output_events* get() const { return &list; }
};

}  // namespace host
