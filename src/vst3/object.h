// The counting and interface lookup that every heap object of the module
// shares: one record, one table pointer per interface at its start, one count
// for all of them. The count changes atomically, so a host that counts one
// object from several threads keeps it alive exactly as long as it holds it.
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
// [any thread]
template <typename Record>
vst::tresult queryRecord(Record* record, int slot, void** obj) {
    if (slot < 0) {
        *obj = nullptr;
        return vst::kNoInterface;
    }
    *obj = interfacePointer(record, slot);
    addToCount(record->refCount, 1);
    return vst::kResultOk;
}

// [any thread]
template <typename Record>
vst::uint32 addRefRecord(Record* record) {
    return static_cast<vst::uint32>(addToCount(record->refCount, 1));
}

// The last release gives back what the record still holds (`giveBack`, which
// may be null) and frees the record's one allocation.
// [any thread; the last release on the control thread]
template <typename Record>
vst::uint32 releaseRecord(Record* record, void (*giveBack)(Record*) = nullptr) {
    const int32_t left = addToCount(record->refCount, -1);
    if (left == 0) {
        if (giveBack != nullptr) giveBack(record);
        std::free(record);
        return 0;
    }
    return static_cast<vst::uint32>(left);
}

}  // namespace lt
