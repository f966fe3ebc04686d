// The CLAP plug-in's operations: lifecycle, process with sample-accurate
// parameter events, and the audio-ports, params, state and latency
// extensions (preset-load is in clap_presets.cpp). What a parameter change
// and a saved state do is the processor core's, shared with the VST 3
// processor; this file adds only how CLAP hands over events, buffers and
// streams. Values cross the interface in their normalized form (0 to 1), with
// the module's value text.
#include "clap_plugin.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "clap_presets.h"
#include "clap_texts.h"
#include "core/state_blob.h"
#include "product_texts.h"
#include "params/parameters.h"
#include "params/utf8_text.h"
#include "params/value_text.h"

namespace lt {
namespace {

using namespace clap;

constexpr const char* kMonoFeatures[] = {"audio-effect", "tremolo", "mono", nullptr};
constexpr const char* kStereoFeatures[] = {"audio-effect", "tremolo", "stereo", nullptr};

// ---- Values and text --------------------------------------------------------

// Finite, without <cmath>: inf - inf and NaN - NaN are NaN.
// [any thread]
bool isFinite(double v) { return v - v == 0.0; }

// The parameterInData row of a published id, by its row number.
// [any thread]
bool dataRowOfId(clap_id id, std::size_t& row) {
    const ParameterInData* found = parameterLookup(id);
    if (found == nullptr) return false;
    row = dataRowOf(found);
    return true;
}

// ---- Events -------------------------------------------------------------------

// A parameter change this plug-in takes: a core parameter value event of full
// size, for a published id, with a finite value. Everything else is skipped.
// [audio thread; main thread in flush while inactive]
bool paramChange(const clap_event_header* header, std::size_t& row, double& value) {
    if (header == nullptr || header->space_id != kCoreEventSpaceId || header->type != kEventParamValue ||
        header->size < sizeof(clap_event_param_value))
        return false;
    const auto* event = reinterpret_cast<const clap_event_param_value*>(header);
    if (!dataRowOfId(event->param_id, row) || !isFinite(event->value)) return false;
    value = event->value;
    return true;
}

// [audio thread; main thread in flush while inactive]
uint32_t eventCount(const clap_input_events* in) {
    return in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
}

// The list position of the next parameter change from `index` on, and its
// block time (clamped to `frames`), or `count` when there is none.
// [audio thread, active]
uint32_t nextChange(const clap_input_events* in, uint32_t index, uint32_t count, uint32_t frames, uint32_t& time) {
    for (; index < count; ++index) {
        const clap_event_header* header = in->get(in, index);
        std::size_t row = 0;
        double value = 0;
        if (paramChange(header, row, value)) {
            time = header->time < frames ? header->time : frames;
            return index;
        }
    }
    return count;
}

// One pass of the core: the resynchronisation after a save or load, then the
// changes in list order from `index` while their time is at most `until`
// (all of them for `until` = UINT32_MAX). Returns the list position after the
// last change taken. [audio thread, active; main thread in flush while inactive]
uint32_t applyPass(clapInstance* instance, const clap_input_events* in, uint32_t index, uint32_t count, uint32_t until) {
    const bool locked = coreBeginPass(instance->core);
    for (; index < count; ++index) {
        const clap_event_header* header = in->get(in, index);
        std::size_t row = 0;
        double value = 0;
        if (!paramChange(header, row, value)) continue;
        if (until != UINT32_MAX && header->time > until) break;
        coreApplyNormalized(instance->core, row, value, locked);
    }
    coreEndPass(instance->core, locked);
    return index;
}

// ---- Lifecycle ----------------------------------------------------------------

// [main thread]
bool pluginInit(const clap_plugin* plugin) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (instance->initialized) return false;
    const clap_host* host = instance->host;
    if (host->get_extension != nullptr) {
        const auto* params = static_cast<const clap_host_params*>(host->get_extension(host, kExtParams));
        instance->hostParams = params != nullptr && params->rescan != nullptr ? params : nullptr;
        const void* presetLoad = host->get_extension(host, kExtPresetLoad);
        if (presetLoad == nullptr) presetLoad = host->get_extension(host, kExtPresetLoadCompat);
        instance->hostPresetLoad = static_cast<const clap_host_preset_load*>(presetLoad);
    }
    coreInit(instance->core);
    instance->initialized = true;
    return true;
}

// [main thread, inactive]
void pluginDestroy(const clap_plugin* plugin) { std::free(clapInstanceFrom(plugin)); }

// [main thread, inactive]
bool pluginActivate(const clap_plugin* plugin, double sampleRate, uint32_t, uint32_t) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (!instance->initialized || instance->active) return false;
    // The rates the engine runs at (2 Hz to 100 MHz); NaN fails too.
    if (!(sampleRate >= 2.0 && sampleRate <= 1e8)) return false;
    instance->sampleRate = static_cast<float>(sampleRate);
    tremoloReset(instance->core.engine, instance->sampleRate);
    instance->active = true;
    return true;
}

// [main thread, active]
void pluginDeactivate(const clap_plugin* plugin) {
    clapInstance* instance = clapInstanceFrom(plugin);
    instance->active = false;
    instance->processing = false;
}

// [audio thread, active, not processing]
bool pluginStartProcessing(const clap_plugin* plugin) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (!instance->active || instance->processing) return false;
    instance->processing = true;
    return true;
}

// [audio thread, active, processing]
void pluginStopProcessing(const clap_plugin* plugin) { clapInstanceFrom(plugin)->processing = false; }

// The oscillator and the smoothers start over; the parameter values stay.
// [audio thread, active]
void pluginReset(const clap_plugin* plugin) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (instance->active) tremoloReset(instance->core.engine, instance->sampleRate);
}

// [audio thread]
void silenceOutputs(const clap_process* process) {
    if (process->audio_outputs == nullptr) return;
    for (uint32_t port = 0; port < process->audio_outputs_count; ++port) {
        clap_audio_buffer& buffer = process->audio_outputs[port];
        buffer.constant_mask = 0;
        if (buffer.data32 == nullptr) continue;
        for (uint32_t c = 0; c < buffer.channel_count; ++c) {
            if (buffer.data32[c] != nullptr)
                std::memset(buffer.data32[c], 0, static_cast<std::size_t>(process->frames_count) * sizeof(float));
        }
    }
}

// The main ports' first `channels` 32-bit channel pointers; false if any is missing.
// [audio thread, active]
bool mainChannels(const clap_process* process, uint32_t channels, float* (&in)[kClapMaxChannels],
                  float* (&out)[kClapMaxChannels]) {
    if (process->audio_inputs == nullptr || process->audio_outputs == nullptr || process->audio_inputs_count < 1 ||
        process->audio_outputs_count < 1)
        return false;
    const clap_audio_buffer& input = process->audio_inputs[0];
    const clap_audio_buffer& output = process->audio_outputs[0];
    if (input.data32 == nullptr || output.data32 == nullptr || input.channel_count < channels ||
        output.channel_count < channels)
        return false;
    for (uint32_t c = 0; c < channels; ++c) {
        in[c] = input.data32[c];
        out[c] = output.data32[c];
        if (in[c] == nullptr || out[c] == nullptr) return false;
    }
    return true;
}

// The block is cut at each parameter change's time: the engine runs up to it
// with the old value, the change takes effect from that sample on. Each cut
// is one pass of the core, which holds the lock only while it applies the
// changes, never while the engine runs; the pass at the block's start also
// takes up a save or load made meanwhile, as the VST 3 processor's does.
// [audio thread, active, processing]
int32_t pluginProcess(const clap_plugin* plugin, const clap_process* process) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (process == nullptr || !instance->active || !instance->processing) return kProcessError;

    const fpControl hostModeBits = enterFlushDenormals();
    const uint32_t frames = process->frames_count;
    const clap_input_events* in = process->in_events;
    const uint32_t count = eventCount(in);
    float* inputs[kClapMaxChannels] = {};
    float* outputs[kClapMaxChannels] = {};
    const bool buffers = mainChannels(process, instance->channels, inputs, outputs);

    int32_t status = kProcessContinue;
    if (frames == 0) {
        // Nothing to render, so no buffers are needed: the changes take effect.
        applyPass(instance, in, 0, count, UINT32_MAX);
    } else if (!buffers) {
        // Without the channels the engine stands still; the changes still count.
        silenceOutputs(process);
        applyPass(instance, in, 0, count, UINT32_MAX);
        status = kProcessError;
    } else {
        process->audio_outputs[0].constant_mask = 0;
        uint32_t position = 0;
        uint32_t index = applyPass(instance, in, 0, count, 0);
        for (;;) {
            uint32_t time = frames;
            index = nextChange(in, index, count, frames, time);
            if (time > position) {
                coreProcessStretch<kClapMaxChannels>(instance->core, inputs, outputs, instance->channels, position, time);
                position = time;
            }
            if (index >= count) break;
            // Changes at or past the end take effect after the block.
            index = applyPass(instance, in, index, count, position < frames ? position : UINT32_MAX);
        }
    }
    leaveFlushDenormals(hostModeBits);
    return status;
}

// [main thread]
void pluginOnMainThread(const clap_plugin*) {}

// ---- audio-ports ----------------------------------------------------------------

// [main thread]
uint32_t audioPortsCount(const clap_plugin*, bool) { return 1; }

// One main port each way, an in-place pair.
// [main thread]
bool audioPortsGet(const clap_plugin* plugin, uint32_t index, bool isInput, clap_audio_port_info* info) {
    if (index != 0 || info == nullptr) return false;
    const clapInstance* instance = clapInstanceFrom(plugin);
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    std::memcpy(info->name, isInput ? "Input" : "Output", isInput ? 6 : 7);
    info->flags = kAudioPortIsMain;
    info->channel_count = instance->channels;
    info->port_type = instance->channels == 2 ? kPortStereo : kPortMono;
    info->in_place_pair = 0;
    return true;
}

// ---- params -----------------------------------------------------------------------

// [main thread]
uint32_t paramsCount(const clap_plugin*) { return static_cast<uint32_t>(kParameterCount); }

// [main thread]
bool paramsGetInfo(const clap_plugin*, uint32_t index, clap_param_info* info) {
    if (!indexBelow(index, kParameterCount) || info == nullptr) return false;
    const PublishedParameter& published = parameterInfo[index];
    std::memset(info, 0, sizeof *info);
    info->id = published.id;
    info->flags = (published.flags & PARAM_CAN_AUTOMATE) ? kParamIsAutomatable : 0;
    info->cookie = nullptr;
    lt::TextUnit title[129] = {};
    for (std::size_t i = 0; i < 128 && published.title[i] != 0; ++i) title[i] = published.title[i];
    utf8FromUtf16(title, info->name, sizeof info->name);
    info->module[0] = 0;
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = published.defaultNormalizedValue;
    return true;
}

// What a save would write, as normalized values within the published range:
// the float32 nearest Rate's minimum lies just below 0.01, and its
// normalized value just below 0.
// [main thread]
bool paramsGetValue(const clap_plugin* plugin, clap_id id, double* value) {
    std::size_t row = 0;
    if (!dataRowOfId(id, row) || value == nullptr) return false;
    float saved[kParameterCount];
    coreSaveValues(clapInstanceFrom(plugin)->core, saved);
    const double normalized = plainToNormalized(parameterInData[row], static_cast<double>(saved[row]));
    *value = normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
    return true;
}

// The VST 3 controller's text for the same normalized value.
// [main thread]
bool paramsValueToText(const clap_plugin*, clap_id id, double value, char* out, uint32_t capacity) {
    std::size_t row = 0;
    if (!dataRowOfId(id, row) || out == nullptr || capacity == 0) return false;
    lt::TextUnit text[129] = {};
    formatPlainValue(normalizedToPlain(parameterInData[row], value), text);
    return utf8FromUtf16(text, out, capacity);
}

// The next double above a finite v.
// [any thread]
double nextUp(double v) {
    if (v == 0.0) return std::bit_cast<double>(uint64_t{1});
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    return std::bit_cast<double>(v > 0.0 ? bits + 1 : bits - 1);
}

// [any thread]
bool sameUnits(const lt::TextUnit* a, const lt::TextUnit* b) {
    for (std::size_t i = 0; i < 128; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// The VST 3 controller's reading of the same text: text with no number is
// refused, a number out of range is clamped to it. One difference that a CLAP
// host needs: the digits are truncated, so the value read can show one
// hundredth less than the text it came from ("0.07" reads as a Rate whose
// text is "0.06"): then the nearest value above, at most four steps of the
// last bit, whose text is the text read is taken instead, so that every text
// the plug-in shows reads back to a value that shows it again.
// [main thread]
bool paramsTextToValue(const clap_plugin*, clap_id id, const char* text, double* value) {
    std::size_t row = 0;
    if (!dataRowOfId(id, row) || text == nullptr || value == nullptr) return false;
    const ParameterInData& data = parameterInData[row];
    lt::TextUnit units[129];
    utf16FromUtf8(text, units);
    double normalized = 0;
    if (!lt::typedNormalizedValue(data, units, normalized)) return false;
    lt::TextUnit shown[129] = {};
    formatPlainValue(normalizedToPlain(data, normalized), shown);
    if (!sameUnits(shown, units)) {
        double candidate = normalized;
        for (int step = 0; step < 4; ++step) {
            candidate = nextUp(candidate);
            formatPlainValue(normalizedToPlain(data, candidate), shown);
            if (candidate <= 1.0 && sameUnits(shown, units)) {
                normalized = candidate;
                break;
            }
        }
    }
    *value = normalized;
    return true;
}

// Changes while the host does not process: all of them in one pass, under the
// same floating-point mode as process. Never concurrent with process.
// [active ? audio thread : main thread]
void paramsFlush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events*) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (!instance->initialized) return;
    const fpControl hostModeBits = enterFlushDenormals();
    applyPass(instance, in, 0, eventCount(in), UINT32_MAX);
    leaveFlushDenormals(hostModeBits);
}

// ---- state --------------------------------------------------------------------------

// The blob, written in as many calls as the stream needs.
// [main thread]
bool stateSave(const clap_plugin* plugin, const clap_ostream* stream) {
    if (stream == nullptr || stream->write == nullptr) return false;
    float saved[kParameterCount];
    coreSaveValues(clapInstanceFrom(plugin)->core, saved);
    uint8_t blob[kStateBlobSize];
    stateWriteBlob(blob, saved);
    int64_t done = 0;
    while (done < kStateBlobSize) {
        const uint64_t left = static_cast<uint64_t>(kStateBlobSize - done);
        const int64_t wrote = stream->write(stream, blob + done, left);
        if (wrote <= 0 || static_cast<uint64_t>(wrote) > left) return false;
        done += wrote;
    }
    return true;
}

// The whole stream, which must be exactly one blob; anything else changes
// nothing. Reading stops one byte past a blob's length.
// [main thread]
bool stateLoad(const clap_plugin* plugin, const clap_istream* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    clapInstance* instance = clapInstanceFrom(plugin);
    uint8_t bytes[kStateBlobSize + 1] = {};  // a stream that claims bytes it never wrote leaves zeros
    int64_t length = 0;
    while (length < static_cast<int64_t>(sizeof bytes)) {
        const uint64_t room = sizeof bytes - static_cast<uint64_t>(length);
        const int64_t got = stream->read(stream, bytes + length, room);
        if (got == 0) break;
        if (got < 0 || static_cast<uint64_t>(got) > room) return false;
        length += got;
    }
    bool changed = false;
    if (!clapRestoreBlob(instance, bytes, length, changed)) return false;
    if (changed && instance->hostParams != nullptr) instance->hostParams->rescan(instance->host, kParamRescanValues);
    return true;
}

// ---- latency ----------------------------------------------------------------------------

// [main thread, active or being activated]
uint32_t latencyGet(const clap_plugin*) { return 0; }

// ---- Tables -------------------------------------------------------------------------------

constexpr clap_plugin_audio_ports clapAudioPorts = {.count = audioPortsCount, .get = audioPortsGet};
constexpr clap_plugin_params clapParams = {.count = paramsCount,
                                           .get_info = paramsGetInfo,
                                           .get_value = paramsGetValue,
                                           .value_to_text = paramsValueToText,
                                           .text_to_value = paramsTextToValue,
                                           .flush = paramsFlush};
constexpr clap_plugin_state clapState = {.save = stateSave, .load = stateLoad};
constexpr clap_plugin_latency clapLatency = {.get = latencyGet};

// [any thread]
const void* pluginGetExtension(const clap_plugin*, const char* id) {
    if (id == nullptr) return nullptr;
    if (sameText(id, kExtAudioPorts)) return &clapAudioPorts;
    if (sameText(id, kExtParams)) return &clapParams;
    if (sameText(id, kExtState)) return &clapState;
    if (sameText(id, kExtLatency)) return &clapLatency;
    if (sameText(id, kExtPresetLoad) || sameText(id, kExtPresetLoadCompat)) return &clapPresetLoad;
    return nullptr;
}

// Every instance starts as a copy of this record; create fills in the rest.
constexpr clap_plugin clapPluginTemplate = {.desc = nullptr,
                                            .plugin_data = nullptr,
                                            .init = pluginInit,
                                            .destroy = pluginDestroy,
                                            .activate = pluginActivate,
                                            .deactivate = pluginDeactivate,
                                            .start_processing = pluginStartProcessing,
                                            .stop_processing = pluginStopProcessing,
                                            .reset = pluginReset,
                                            .process = pluginProcess,
                                            .get_extension = pluginGetExtension,
                                            .on_main_thread = pluginOnMainThread};

}  // namespace

const clap_plugin_descriptor clapDescriptors[kClapPluginCount] = {
    {.clap_version = kVersion,
     .id = dataClapMonoId,
     .name = dataProductName,
     .vendor = dataVendor,
     .url = dataUrl,
     .manual_url = "",
     .support_url = "",
     .version = dataProductVersion,
     .description = "",
     .features = kMonoFeatures},
    {.clap_version = kVersion,
     .id = dataClapStereoId,
     .name = dataClapStereoName,
     .vendor = dataVendor,
     .url = dataUrl,
     .manual_url = "",
     .support_url = "",
     .version = dataProductVersion,
     .description = "",
     .features = kStereoFeatures},
};

// [main thread, also while processing]
bool clapRestoreBlob(clapInstance* instance, const uint8_t* bytes, int64_t length, bool& changed) {
    double restored[kParameterCount];
    if (!blobReadValues(bytes, length, BlobLength::exact, restored)) return false;
    changed = coreRestoreValues(instance->core, restored);
    return true;
}

// [main thread]
const clap_plugin* clapCreatePlugin(uint32_t index, const clap_host* host) {
    if (index >= kClapPluginCount || host == nullptr || !versionIsCompatible(host->clap_version)) return nullptr;
    auto* instance = static_cast<clapInstance*>(std::calloc(1, sizeof(clapInstance)));
    if (instance == nullptr) return nullptr;
    instance->plugin = clapPluginTemplate;
    instance->plugin.desc = &clapDescriptors[index];
    instance->plugin.plugin_data = instance;
    instance->host = host;
    instance->channels = index == 0 ? 1 : 2;
    return &instance->plugin;
}

}  // namespace lt
