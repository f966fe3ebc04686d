// Minimal host-side VST 3 declarations for driving a loaded module from the benchmarks:
// only the interfaces, records and constants that the bench host touches (x86-64 Linux).
#pragma once

#include <cstdint>
#include <cstring>

namespace lt_bench::vst {

using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using ParamID = uint32_t;
using ParamValue = double;
using char16 = char16_t;
using TUID = int8_t[16];

// Success is zero and the other codes are nonzero, so results must be compared with kResultOk and
// not tested as booleans. These are the values used outside Windows, where the interface follows
// COM's result codes instead.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;

// Separate enumerations that share small integers as plain int32, so the compiler can't catch
// swapped arguments: activateBus(kAudio, kOutput, 0, 1) is just (0, 1, 0, 1).
inline constexpr int32 kAudio = 0;
inline constexpr int32 kInput = 0;
inline constexpr int32 kOutput = 1;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;
// An arrangement is a set of speaker bits, one bit for a channel; this is bit 19 alone, hence one
// channel.
inline constexpr uint64 kSpeakerMono = 0x80000;

// Ids, not indexes: a value queue names its parameter by this number, while getParameterData takes
// a position in the change list.
inline constexpr ParamID kRateId = 0x6840F1E0;
inline constexpr ParamID kAmountId = 0x38F50098;

// Linux byte order: the four words of the published identifier, each big-endian.
struct Uid {
    int8_t bytes[16];
    constexpr Uid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) : bytes{} {
        const uint32 w[4] = {l1, l2, l3, l4};
        // For the first word 0xE831FF31, b = 0 shifts by 24 and stores 0xE8 in bytes[0], and b = 3
        // shifts by 0 and stores 0x31 in bytes[3]. The cast to uint8_t cuts off the higher bits
        // before the value becomes signed.
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<int8_t>(static_cast<uint8_t>(w[i] >> (24 - 8 * b)));
    }
    // The argument must point to 16 readable bytes; they need no alignment, as they are compared
    // bytewise.
    bool equals(const void* other) const { return std::memcmp(bytes, other, 16) == 0; }
};

inline constexpr Uid iidFUnknown{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
inline constexpr Uid iidIComponent{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};
inline constexpr Uid iidIAudioProcessor{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D};
inline constexpr Uid iidIBStream{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
inline constexpr Uid iidIParameterChanges{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};
inline constexpr Uid iidIParamValueQueue{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};
inline constexpr Uid iidIHostApplication{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};

// Interfaces as abstract classes: no data members and no virtual destructor, so the
// vtable slots are exactly the published ones in declaration order.
struct FUnknown {
    // On success the returned pointer carries a new reference that the caller must release. These
    // three methods take slots 0 to 2 in the interfaces derived from this one, so nothing may be
    // inserted before them.
    virtual tresult queryInterface(const int8_t* iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
};

// 16 + 4 + 32 + 64 bytes give 116 without padding. The module writes the whole record, so a
// shorter one here would be overrun.
struct PClassInfo {
    int8_t cid[16];
    int32 cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(PClassInfo) == 116);

struct IPluginFactory : FUnknown {
    virtual tresult getFactoryInfo(void* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid are 16 raw bytes and not text, despite the char type: they may contain zeros and
    // must not be treated as strings.
    virtual tresult createInstance(const char* cid, const char* iid, void** obj) = 0;
};

struct IPluginBase : FUnknown {
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

struct IBStream;

// The five inherited slots come first, so getControllerClassId sits in slot 5. Methods the host
// doesn't call are still declared, with void pointers for their records, because leaving one out
// would shift those after it.
struct IComponent : IPluginBase {
    virtual tresult getControllerClassId(int8_t* classId) = 0;
    virtual tresult setIoMode(int32 mode) = 0;
    virtual int32 getBusCount(int32 type, int32 dir) = 0;
    virtual tresult getBusInfo(int32 type, int32 dir, int32 index, void* bus) = 0;
    virtual tresult getRoutingInfo(void* inInfo, void* outInfo) = 0;
    virtual tresult activateBus(int32 type, int32 dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// Three int32 fill 12 bytes, 4 bytes of padding follow, and sampleRate starts at 16, which makes
// 24.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24);

// silenceFlags is aligned to 8, so 4 bytes of padding follow numChannels. channelBuffers32 points
// to an array of numChannels sample pointers.
struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    float** channelBuffers32;
};
static_assert(sizeof(AudioBusBuffers) == 24);

struct IParameterChanges;

// Five int32 take 20 bytes and are padded to 24; seven pointers of 8 bytes then give 80. Fields
// the host doesn't use must stay for the layout to hold.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    void* inputEvents;
    void* outputEvents;
    void* processContext;
};
static_assert(sizeof(ProcessData) == 80);

// Not derived from IComponent: a host gets it from the component through queryInterface, and has
// to release it separately.
struct IAudioProcessor : FUnknown {
    virtual tresult setBusArrangements(uint64* inputs, int32 numIns, uint64* outputs, int32 numOuts) = 0;
    virtual tresult getBusArrangement(int32 dir, int32 index, uint64* arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData* data) = 0;
    virtual uint32 getTailSamples() = 0;
};

struct IBStream : FUnknown {
    // The host implements the stream and the module calls it. The count pointer is optional in the
    // interface, so an implementation must accept null there.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
};

struct IParamValueQueue : FUnknown {
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    // Offsets count samples from the start of the block, and values are normalized to the range 0
    // to 1, not plain units such as Hz.
    virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;
};

struct IParameterChanges : FUnknown {
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID* id, int32* index) = 0;
};

struct IHostApplication : FUnknown {
    virtual tresult getName(char16* name) = 0;
    virtual tresult createInstance(int8_t* cid, int8_t* iid, void** obj) = 0;
};

} // namespace lt_bench::vst
