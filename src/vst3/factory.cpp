// The static class factory: vendor and class information in 8-bit and UTF-16
// form, and creation of processor and controller objects. Called on the host's
// control thread; it holds no mutable state, so any thread is safe.
#include "factory.h"

#include <cstring>

#include "controller.h"
#include "plugin.h"

namespace lt {
namespace {

using namespace vst;

// Writes an 8-bit text and its terminator; the rest of the field keeps what the
// caller put there.
template <std::size_t F, std::size_t N>
void putText(char (&field)[F], const char (&text)[N]) {
    static_assert(N <= F, "text does not fit its field");
    std::memcpy(field, text, N);
}
void putText(TChar (&field)[64], const TChar (&text)[64]) { std::memcpy(field, text, sizeof text); }
void putEmpty(char* field) { field[0] = 0; }
void putEmpty(TChar* field) { field[0] = 0; }

// The fields that the three class-information records share.
template <typename Info>
void putClassInfo(int32 index, Info& info) {
    if (index == 0) {
        std::memcpy(info.cid, dataPluginCID.bytes, sizeof info.cid);
        info.cardinality = kManyInstances;
        putText(info.category, dataProcessorCategory);
    } else {
        std::memcpy(info.cid, dataControllerCID.bytes, sizeof info.cid);
        info.cardinality = kManyInstances;
        putText(info.category, dataControllerCategory);
    }
}

// The further fields of the two extended records.
template <typename Info>
void putClassInfo2(int32 index, Info& info) {
    putClassInfo(index, info);
    if (index == 0) {
        info.classFlags = kDistributable;
        putText(info.subCategories, dataProcessorSubCategories);
    } else {
        info.classFlags = 0;
        putEmpty(info.subCategories);
    }
    putEmpty(info.vendor);
}

bool knownClass(int32 index) { return index == 0 || index == 1; }

// [any thread]
tresult PLUGIN_API factoryQueryInterface(IPluginFactory* self, const char* iid, void** obj) {
    if (iid == nullptr || obj == nullptr) return kInvalidArgument;
    if (sameUid(iid, Steinberg_FUnknown_iid) || sameUid(iid, Steinberg_IPluginFactory_iid) ||
        sameUid(iid, Steinberg_IPluginFactory2_iid) || sameUid(iid, Steinberg_IPluginFactory3_iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// [any thread]
uint32 PLUGIN_API factoryAddRef(IPluginFactory*) { return 1; }
// [any thread]
uint32 PLUGIN_API factoryRelease(IPluginFactory*) { return 1; }

// [any thread]
tresult PLUGIN_API factoryGetFactoryInfo(IPluginFactory*, PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    putText(info->vendor, dataVendor);
    putText(info->url, dataUrl);
    putText(info->email, dataEmail);
    info->flags = kUnicode;
    return kResultOk;
}

// [any thread]
int32 PLUGIN_API factoryCountClasses(IPluginFactory*) { return 2; }

// [any thread]
tresult PLUGIN_API factoryGetClassInfo(IPluginFactory*, int32 index, PClassInfo* info) {
    if (!knownClass(index) || info == nullptr) return kInvalidArgument;
    putClassInfo(index, *info);
    if (index == 0) {
        putText(info->name, dataProductName);
    } else {
        putText(info->name, dataControllerName);
    }
    return kResultOk;
}

// [control thread]
tresult PLUGIN_API factoryCreateInstance(IPluginFactory*, FIDString cid, FIDString iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    // Null on every failure, as hosts expect of the interface convention.
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr) return kInvalidArgument;
    if (sameUid(cid, dataPluginCID)) return pluginCreate(iid, obj);
    if (sameUid(cid, dataControllerCID)) return controllerCreate(iid, obj);
    return kNoInterface;
}

// [any thread]
tresult PLUGIN_API factoryGetClassInfo2(IPluginFactory*, int32 index, PClassInfo2* info) {
    if (!knownClass(index) || info == nullptr) return kInvalidArgument;
    putClassInfo2(index, *info);
    if (index == 0) {
        putText(info->name, dataProductName);
    } else {
        putText(info->name, dataControllerName);
    }
    putText(info->version, dataProductVersion);
    putText(info->sdkVersion, dataSdkVersion);
    return kResultOk;
}

// [any thread]
tresult PLUGIN_API factoryGetClassInfoUnicode(IPluginFactory*, int32 index, PClassInfoW* info) {
    if (!knownClass(index) || info == nullptr) return kInvalidArgument;
    putClassInfo2(index, *info);
    putText(info->name, index == 0 ? dataProductNameW : dataVST3ControllerNameW);
    putText(info->version, dataProductVersionW);
    putText(info->sdkVersion, dataVST3SDKVersionW);
    return kResultOk;
}

// [control thread]
tresult PLUGIN_API factorySetHostContext(IPluginFactory*, FUnknown*) { return kNotImplemented; }

constexpr IPluginFactoryVtbl factoryVtbl = {
    .queryInterface = factoryQueryInterface,
    .addRef = factoryAddRef,
    .release = factoryRelease,
    .getFactoryInfo = factoryGetFactoryInfo,
    .countClasses = factoryCountClasses,
    .getClassInfo = factoryGetClassInfo,
    .createInstance = factoryCreateInstance,
    .getClassInfo2 = factoryGetClassInfo2,
    .getClassInfoUnicode = factoryGetClassInfoUnicode,
    .setHostContext = factorySetHostContext,
};

}  // namespace

vst::IPluginFactory factory = {&factoryVtbl};

}  // namespace lt
