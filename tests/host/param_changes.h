// Host-side parameter changes for one process call: an IParameterChanges with
// one IParamValueQueue per parameter, holding whatever points a test gives,
// ordered or not, in range or not.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vst3/interfaces.h"

namespace host {

// Both types here pair a C-style interface struct with the test data behind it: a call arrives
// through the static function table, from() turns the interface pointer back into the owning
// object, and the function works on that object's fields. A ParamChanges owns its ParamQueue
// objects and hands out pointers to their iface members, so those pointers last only until clear()
// or the end of the ParamChanges. Points and queues keep the order in which they were added, with
// no sorting, merging or range check.
struct ParamQueue {
    vst::IParamValueQueue iface{&vtbl};
    vst::ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;  // sample offset, normalized value
    bool failGetPoint = false;
    int getPointCalls = 0;

    // The cast holds only while iface is the first member, because the interface pointer and the
    // object then share one address.
    static ParamQueue* from(vst::IParamValueQueue* q) { return reinterpret_cast<ParamQueue*>(q); }

    static vst::tresult PLUGIN_API queryInterface(vst::IParamValueQueue* self, const char* iid, void** obj) {
        if (vst::sameUid(iid, vst::Steinberg_FUnknown_iid) || vst::sameUid(iid, vst::Steinberg_Vst_IParamValueQueue_iid)) {
            *obj = self;
            return vst::kResultOk;
        }
        *obj = nullptr;
        return vst::kNoInterface;
    }
    // The count is a constant: the C++ owner decides the lifetime, so an unbalanced addRef or
    // release neither leaks nor frees the queue.
    static vst::uint32 PLUGIN_API addRef(vst::IParamValueQueue*) { return 1; }
    static vst::uint32 PLUGIN_API release(vst::IParamValueQueue*) { return 1; }
    static vst::ParamID PLUGIN_API getParameterId(vst::IParamValueQueue* self) { return from(self)->id; }
    static vst::int32 PLUGIN_API getPointCount(vst::IParamValueQueue* self) {
        return static_cast<vst::int32>(from(self)->points.size());
    }
    static vst::tresult PLUGIN_API getPoint(vst::IParamValueQueue* self, vst::int32 index, vst::int32* sampleOffset,
                                            vst::ParamValue* value) {
        ParamQueue* q = from(self);
        // Counted before the checks, so refused calls are included.
        ++q->getPointCalls;
        // A refusal leaves both outputs unwritten. With three points, indices 0 to 2 pass and 3 is
        // refused; failGetPoint refuses them all while getPointCount still reports three.
        if (q->failGetPoint || index < 0 || index >= static_cast<vst::int32>(q->points.size())) return vst::kResultFalse;
        *sampleOffset = q->points[static_cast<size_t>(index)].first;
        *value = q->points[static_cast<size_t>(index)].second;
        return vst::kResultOk;
    }
    static vst::tresult PLUGIN_API addPoint(vst::IParamValueQueue* self, vst::int32 sampleOffset, vst::ParamValue value,
                                            vst::int32* index) {
        ParamQueue* q = from(self);
        q->points.emplace_back(sampleOffset, value);
        // The new point is last, so its index is the size less one: the third point added gets 2.
        if (index != nullptr) *index = static_cast<vst::int32>(q->points.size() - 1);
        return vst::kResultOk;
    }
    static constexpr vst::IParamValueQueueVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef,
        .release = release, .getParameterId = getParameterId, .getPointCount = getPointCount, .getPoint = getPoint,
        .addPoint = addPoint};
};

struct ParamChanges {
    vst::IParameterChanges iface{&vtbl};
    // Held by pointer so that growing the vector moves no queue, which keeps earlier references
    // from add() and interface pointers valid.
    std::vector<std::unique_ptr<ParamQueue>> queues;
    // getParameterCount still reports the real number, so a caller meets null for indices it was
    // told exist.
    bool nullQueues = false;  // getParameterData answers none for every index

    vst::IParameterChanges* changes() { return &iface; }

    // Adds a queue for `id` with the given points and returns it.
    ParamQueue& add(vst::ParamID id, std::vector<std::pair<int32_t, double>> points) {
        auto queue = std::make_unique<ParamQueue>();
        queue->id = id;
        queue->points = std::move(points);
        queues.push_back(std::move(queue));
        // The local pointer is empty after the move, so the reference must come from the vector. A
        // repeated id gets a second queue of its own.
        return *queues.back();
    }
    void clear() { queues.clear(); }

    static ParamChanges* from(vst::IParameterChanges* c) { return reinterpret_cast<ParamChanges*>(c); }

    static vst::tresult PLUGIN_API queryInterface(vst::IParameterChanges* self, const char* iid, void** obj) {
        if (vst::sameUid(iid, vst::Steinberg_FUnknown_iid) || vst::sameUid(iid, vst::Steinberg_Vst_IParameterChanges_iid)) {
            *obj = self;
            return vst::kResultOk;
        }
        *obj = nullptr;
        return vst::kNoInterface;
    }
    static vst::uint32 PLUGIN_API addRef(vst::IParameterChanges*) { return 1; }
    static vst::uint32 PLUGIN_API release(vst::IParameterChanges*) { return 1; }
    static vst::int32 PLUGIN_API getParameterCount(vst::IParameterChanges* self) {
        return static_cast<vst::int32>(from(self)->queues.size());
    }
    static vst::IParamValueQueue* PLUGIN_API getParameterData(vst::IParameterChanges* self, vst::int32 index) {
        ParamChanges* c = from(self);
        if (c->nullQueues || index < 0 || index >= static_cast<vst::int32>(c->queues.size())) return nullptr;
        return &c->queues[static_cast<size_t>(index)]->iface;
    }
    static vst::IParamValueQueue* PLUGIN_API addParameterData(vst::IParameterChanges* self, const vst::ParamID* id,
                                                              vst::int32* index) {
        ParamChanges* c = from(self);
        // Starts with no points; the caller fills the queue through addPoint. nullQueues has no
        // effect here.
        ParamQueue& q = c->add(*id, {});
        if (index != nullptr) *index = static_cast<vst::int32>(c->queues.size() - 1);
        return &q.iface;
    }
    static constexpr vst::IParameterChangesVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef,
        .release = release, .getParameterCount = getParameterCount, .getParameterData = getParameterData,
        .addParameterData = addParameterData};
};

}  // namespace host
