// The counting and interface lookup that every heap object of the module
// shares: one record, one table pointer per interface at its start, one count
// for all of them. The host calls these from one thread at a time per object.
#pragma once

#include <cstdlib>

#include "vst3/interfaces.h"

namespace lt {

// The interface pointer of table position `slot`: the address of that field.
template <typename Record>
void* interfacePointer(Record* record, int slot) {
    return reinterpret_cast<void**>(record) + slot;
}

// Hands out the interface at `slot` (-1: not implemented) with one more reference.
template <typename Record>
vst::tresult queryRecord(Record* record, int slot, void** obj) {
    if (slot < 0) {
        *obj = nullptr;
        return vst::kNoInterface;
    }
    *obj = interfacePointer(record, slot);
    ++record->refCount;
    return vst::kResultOk;
}

template <typename Record>
vst::uint32 addRefRecord(Record* record) {
    return static_cast<vst::uint32>(++record->refCount);
}

// The last release frees the record's one allocation and does nothing else.
template <typename Record>
vst::uint32 releaseRecord(Record* record) {
    if (--record->refCount == 0) {
        std::free(record);
        return 0;
    }
    return static_cast<vst::uint32>(record->refCount);
}

}  // namespace lt
