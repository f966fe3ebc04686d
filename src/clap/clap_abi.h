// Our declarations of the CLAP 1.2 binary interface: the records, tables,
// constants and ids a parameterised audio effect without a GUI, with factory
// presets, needs, written from the published layout. Every record's size,
// alignment and field offsets are checked below; they are the same on x86-64
// (Linux, macOS, Windows) and arm64. Plain C records only: the host calls
// through them from C.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

extern "C" {

using clap_id = uint32_t;
// All bits set, so it stands for "no id" where an id is optional, as in in_place_pair of a port
// without a partner. A real parameter or port must therefore not use it.
inline constexpr clap_id kInvalidId = 0xFFFFFFFFu;
// Counts the terminating null. The array lies inside the record, so the number is part of the
// layout: in clap_audio_port_info, flags sits at 4 + 256 = 260.
inline constexpr std::size_t kNameSize = 256;
// Also an inline array size with room for the null. In clap_param_info, module starts at 272, so
// min_value follows at 272 + 1024 = 1296.
inline constexpr std::size_t kPathSize = 1024;

// Twelve bytes with an alignment of 4. Records that begin with it and go on with a pointer get 4
// bytes of padding, which is why their second field sits at 16, not 12.
struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
inline constexpr clap_version_t kVersion = {1, 2, 10};
// Looks at the major number alone: 0.26.0 is refused, while 1.0.0, 1.2.10 and 2.0.0 pass. Minor
// and revision need no test here because optional features are found by asking for an extension
// id.
constexpr bool versionIsCompatible(const clap_version_t& v) { return v.major >= 1; }

// Holds only pointers after the version, so the strings must stay alive as long as the host can
// reach the descriptor. The features array carries no count; a null pointer ends it.
struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;
};

// Filled in by the host and only read by the plugin. Each function takes the record itself as its
// first argument, from which the host finds its own state through host_data; the plugin passes the
// pointer on and leaves host_data alone.
struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Returns an untyped table that the caller casts to the record belonging to the id, for
    // example clap_host_params for kExtParams. Null means the host lacks the extension, so the
    // result needs a test before use. The plugin may ask from its init onwards, not while it is
    // being created.
    const void* (*get_extension)(const clap_host* host, const char* extension_id);
    void (*request_restart)(const clap_host* host);
    void (*request_process)(const clap_host* host);
    // Asks the host to call clap_plugin::on_main_thread later; this is how work gets from the
    // audio thread to the main thread.
    void (*request_callback)(const clap_host* host);
};

// Declared ahead because clap_plugin::process takes a pointer to it, while its definition needs
// the event and buffer records further down.
struct clap_process;

// The host drives an instance in nested pairs: init, activate, start_processing, any number of
// process calls, stop_processing, deactivate, destroy. The plugin keeps its own object in
// plugin_data and gets it back from the pointer passed to each function.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    void* plugin_data;
    bool (*init)(const clap_plugin* plugin);
    void (*destroy)(const clap_plugin* plugin);
    // The sample rate and the frame bounds hold until deactivate, so buffers can be allocated here
    // for max_frames_count; process then has no need to allocate.
    bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
    void (*deactivate)(const clap_plugin* plugin);
    bool (*start_processing)(const clap_plugin* plugin);
    void (*stop_processing)(const clap_plugin* plugin);
    void (*reset)(const clap_plugin* plugin);
    // Returns one of the kProcess codes below. The type is int32_t rather than an enum so that its
    // width is fixed across compilers.
    int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
    // The counterpart of clap_host::get_extension: the plugin answers with a table such as
    // clap_plugin_params, or null for an id it does not support. The table must outlive the call,
    // since the host keeps the pointer.
    const void* (*get_extension)(const clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin* plugin);
};

// Valid indices run from 0 to get_plugin_count() - 1. The host picks a descriptor and passes its
// id to create_plugin, which returns null if it cannot build that plugin; the new instance still
// needs its init call.
struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
    const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host, const char* plugin_id);
};

// The library's root record, which the host finds as an exported symbol. After a successful init,
// get_factory is asked by id, for example with kPluginFactoryId, and the result is cast to the
// matching factory record; null means that factory does not exist.
struct clap_plugin_entry {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* factory_id);
};

// ---- Process ----------------------------------------------------------------

inline constexpr int32_t kProcessError = 0;
// Keep calling process. The codes after it let the host stop calling under some condition.
inline constexpr int32_t kProcessContinue = 1;
// The host may stop calling once the output has gone quiet.
inline constexpr int32_t kProcessContinueIfNotQuiet = 2;
// The host uses the length reported by clap_plugin_tail to decide how long to go on after the
// input ends.
inline constexpr int32_t kProcessTail = 3;
// No more calls are needed until an event arrives or the audio input changes.
inline constexpr int32_t kProcessSleep = 4;

// Stands first in each event record, so a pointer to the header can be cast to the full event once
// space_id and type are known. The size covers the whole event, 56 bytes for a parameter value, so
// a reader can copy or skip events it does not know. The time is a frame offset inside the current
// block.
struct clap_event_header {
    uint32_t size;
    uint32_t time;
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

// The type numbers below have this meaning only in space 0. Another space may reuse the same
// numbers, so space_id has to be compared before type.
inline constexpr uint16_t kCoreEventSpaceId = 0;
inline constexpr uint16_t kEventNoteOn = 0;
// Sets a parameter's value, whereas kEventParamMod below only offsets it; the two arrive in
// different records.
inline constexpr uint16_t kEventParamValue = 5;
inline constexpr uint16_t kEventParamMod = 6;
// Begin and end bracket the value events of one user gesture, so that a host can record them as a
// single move. Both use clap_event_param_gesture.
inline constexpr uint16_t kEventParamGestureBegin = 7;
inline constexpr uint16_t kEventParamGestureEnd = 8;
inline constexpr uint16_t kEventTransport = 9;
inline constexpr uint16_t kEventMidi = 10;
// The event flags are single bits to be combined and tested with a mask: live and don't-record
// together give 3.
inline constexpr uint32_t kEventIsLive = 1;
inline constexpr uint32_t kEventDontRecord = 2;

// Carries a parameter's new plain value, in the range that clap_param_info gives. In note_id,
// port_index, channel and key, -1 matches everything, so an event for the whole plugin has -1 in
// all four.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // The pointer the plugin handed out in clap_param_info, returned to spare a lookup. It may be
    // null, and then param_id must be used.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

// Has the layout of clap_event_param_value, with an offset in place of the value. The amount adds
// to the parameter's value for processing without replacing it: value 40 with amount 5 sounds like
// 45, and 40 is still what gets saved.
struct clap_event_param_mod {
    clap_event_header header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
};

// One record for both gesture events; header.type tells begin from end. Without a pointer or a
// double its alignment is 4, so its size is 20, not 24.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// Sent as an event and also reached through clap_process::transport. Its own flags say which of
// the fields hold valid data and are separate from header.flags. The positions in beats and
// seconds are fixed-point integers, so they need scaling before they are used as floating-point
// numbers.
struct clap_event_transport {
    clap_event_header header;
    uint32_t flags;
    int64_t song_pos_beats;
    int64_t song_pos_seconds;
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

// A list owned by the host and valid during the call that receives it. Walk it from 0 to
// size(list) - 1; the events come ordered by time, so a block can be split at each event in a
// single pass.
struct clap_input_events {
    void* ctx;
    uint32_t (*size)(const clap_input_events* list);
    const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};

// The host copies the event, so it may be built on the stack. False means it was not taken, for
// example for lack of memory. Events must be pushed in order of time.
struct clap_output_events {
    void* ctx;
    bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};

// Samples are not interleaved: data32[c][i] is frame i of channel c. One of data32 and data64 is
// in use, depending on the sample size chosen by the host, and the other may be null.
struct clap_audio_buffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit c set means channel c holds one value for the whole block, so a stereo buffer constant
    // on both sides has 3. It is only a hint: the samples are still there in full, and a plugin
    // that writes varying output must clear the bits.
    uint64_t constant_mask;
};

// All that one process call works on. The buffers are arrays with one entry per port, with the
// lengths in the two counts; audio_outputs is not const because the plugin may update
// constant_mask. An input and an output may share the same memory, so a sample must be read before
// its place is written.
struct clap_process {
    // A running frame counter for the host's steady clock, or -1 if it has none; it is not the
    // song position.
    int64_t steady_time;
    uint32_t frames_count;
    // Null when the host has no transport to report, so it needs a test before use.
    const clap_event_transport* transport;
    const clap_audio_buffer* audio_inputs;
    clap_audio_buffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// ---- Extensions -------------------------------------------------------------

inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";
// The same id names two tables: asked of the plugin, kExtAudioPorts gives clap_plugin_audio_ports;
// asked of the host, clap_host_audio_ports. Ids are compared by their text, since each side has
// its own copy of the string.
inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
inline constexpr char kExtParams[] = "clap.params";
inline constexpr char kExtState[] = "clap.state";
inline constexpr char kExtLatency[] = "clap.latency";
inline constexpr char kExtTail[] = "clap.tail";
// Only the host offers this table and the log table after it, so there is no clap_plugin record
// for either.
inline constexpr char kExtThreadCheck[] = "clap.thread-check";
inline constexpr char kExtLog[] = "clap.log";

// Values for clap_audio_port_info::port_type, which must agree with channel_count: 1 for mono, 2
// for stereo.
inline constexpr char kPortMono[] = "mono";
inline constexpr char kPortStereo[] = "stereo";

inline constexpr uint32_t kAudioPortIsMain = 1;
// Without this bit the host must supply data32. With it, the plugin has to cope with either
// pointer.
inline constexpr uint32_t kAudioPortSupports64Bits = 2;
inline constexpr uint32_t kAudioPortPrefers64Bits = 4;
inline constexpr uint32_t kAudioPortRequiresCommonSampleSize = 8;

// Memory of the host that the plugin fills in, with the name copied into the array and terminated
// inside it. The port_type is only a pointer and must refer to lasting text.
struct clap_audio_port_info {
    clap_id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the port on the other side that may share its buffer with this one, or kInvalidId
    // if there is none.
    clap_id in_place_pair;
};

// Inputs and outputs are numbered separately, each from 0, so is_input is needed along with the
// index. An index at or past the count returns false.
struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin* plugin, bool is_input);
    bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

struct clap_host_audio_ports {
    bool (*is_rescan_flag_supported)(const clap_host* host, uint32_t flag);
    void (*rescan)(const clap_host* host, uint32_t flags);
};

// Single bits, to be joined with |: automatable and modulatable together give 32 + 1024 = 1056.
// The numbers have gaps because only some of the interface's bits are declared here.
inline constexpr uint32_t kParamIsStepped = 1;
inline constexpr uint32_t kParamIsPeriodic = 2;
inline constexpr uint32_t kParamIsHidden = 4;
inline constexpr uint32_t kParamIsReadonly = 8;
inline constexpr uint32_t kParamIsBypass = 16;
inline constexpr uint32_t kParamIsAutomatable = 32;
inline constexpr uint32_t kParamIsModulatable = 1024;
inline constexpr uint32_t kParamRequiresProcess = 32768;
// Goes together with kParamIsStepped, as an enumeration has whole-number values only.
inline constexpr uint32_t kParamIsEnum = 65536;

// Bits for clap_host_params::rescan, from the lightest change to the heaviest. After a state or
// preset load the values differ but the parameters do not, so this bit is enough.
inline constexpr uint32_t kParamRescanValues = 1;
inline constexpr uint32_t kParamRescanText = 2;
inline constexpr uint32_t kParamRescanInfo = 4;
// For changes that invalidate what the host knows about the parameters, such as added or removed
// ones; allowed only while the plugin is not active.
inline constexpr uint32_t kParamRescanAll = 8;

// Filled in by the plugin for one index. The id, not the index, is what automation and saved
// projects refer to, so it must stay the same between versions. The limits and the default are
// plain values, not scaled to 0..1.
struct clap_param_info {
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

// Only get_info takes an index from 0 to count() - 1; the functions after it identify the
// parameter by its id. Mixing the two up works only as long as they happen to be equal.
struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin* plugin);
    bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
    bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
    // The capacity includes the terminating null, so at most out_buffer_capacity - 1 bytes of text
    // fit.
    bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text, double* out_value);
    // Exchanges parameter events when process is not being called. It never runs at the same time
    // as process, and it handles the same kinds of event lists.
    void (*flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

struct clap_host_params {
    void (*rescan)(const clap_host* host, uint32_t flags);
    void (*clear)(const clap_host* host, clap_id param_id, uint32_t flags);
    // Asks the host for a clap_plugin_params::flush or a process call, so that changes made by the
    // plugin get out even while no audio is running.
    void (*request_flush)(const clap_host* host);
};

// A read may return fewer bytes than asked for, so the caller loops until it has enough: 8 bytes
// may come as 3 and then 5. Zero means the end of the stream and a negative result an error, hence
// the signed return type.
struct clap_istream {
    void* ctx;
    int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};

// A write may also take only part of the buffer. The caller goes on from the first byte not
// written and gives up on a negative result.
struct clap_ostream {
    void* ctx;
    int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};

// Both return false on failure. The plugin alone defines the bytes, and the stream is valid only
// during the call.
struct clap_plugin_state {
    bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};

// Tells the host that the plugin's state has changed since it was last saved; changes made through
// parameter events need no such call.
struct clap_host_state {
    void (*mark_dirty)(const clap_host* host);
};

// The delay in frames, which the host uses to line this plugin up with other tracks.
struct clap_plugin_latency {
    uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_latency {
    void (*changed)(const clap_host* host);
};

// How many frames the plugin still sounds after its input ends; used with kProcessTail.
struct clap_plugin_tail {
    uint32_t (*get)(const clap_plugin* plugin);
};

struct clap_host_tail {
    void (*changed)(const clap_host* host);
};

// Lets the plugin check its caller's thread, which is useful in assertions, as the interface ties
// each function to a thread.
struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host* host);
    bool (*is_audio_thread)(const clap_host* host);
};

struct clap_host_log {
    void (*log)(const clap_host* host, int32_t severity, const char* msg);
};

// ---- Preset discovery and preset load -----------------------------------------

// The final ids and the ids of the drafts with the same layout (1.1.8 to
// 1.1.10), which name the same records.
inline constexpr char kPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
inline constexpr char kPresetDiscoveryFactoryIdCompat[] = "clap.preset-discovery-factory/draft-2";
// Despite the similar name this is a plugin extension, asked for through
// clap_plugin::get_extension, while the discovery id goes to clap_plugin_entry::get_factory.
inline constexpr char kExtPresetLoad[] = "clap.preset-load/2";
inline constexpr char kExtPresetLoadCompat[] = "clap.preset-load.draft/2";

// The location is a path to a file here. For kPresetLocationPlugin the presets are inside the
// plugin itself: location is null and load_key alone picks the preset.
inline constexpr uint32_t kPresetLocationFile = 0;
inline constexpr uint32_t kPresetLocationPlugin = 1;

inline constexpr uint32_t kPresetIsFactoryContent = 1;
inline constexpr uint32_t kPresetIsUserContent = 2;
inline constexpr uint32_t kPresetIsDemoContent = 4;
inline constexpr uint32_t kPresetIsFavorite = 8;

using clap_timestamp = uint64_t;
// Zero is reserved for "not known", so the start of the epoch cannot be given as a real time.
inline constexpr clap_timestamp kTimestampUnknown = 0;

// Names a plugin together with its format, since an id by itself could belong to any plugin
// interface.
struct clap_universal_plugin_id {
    const char* abi;
    const char* id;
};

// Implemented by the host and called by the provider inside get_metadata. Each begin_preset opens
// a preset, and the calls after it describe that one until the next begin_preset; if it returns
// false, the provider stops.
struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void (*on_error)(const clap_preset_discovery_metadata_receiver* receiver, int32_t os_error, const char* error_message);
    bool (*begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* load_key);
    void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver, const clap_universal_plugin_id* plugin_id);
    void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    void (*set_flags)(const clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (*add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
    void (*set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver, clap_timestamp creation_time,
                           clap_timestamp modification_time);
    void (*add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key, const char* value);
};

// The extension is given without its dot.
struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    const char* file_extension;
};

// Tells the host where presets are found; kind decides how location is read, and the same pair
// comes back in get_metadata and from_location.
struct clap_preset_discovery_location {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;
};

struct clap_preset_discovery_soundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};

// Made by the factory's create, then used in order: init, where it declares its locations to the
// indexer, get_metadata for each location or file found, and destroy. This works without any
// plugin instance.
struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor* desc;
    void* provider_data;
    bool (*init)(const clap_preset_discovery_provider* provider);
    void (*destroy)(const clap_preset_discovery_provider* provider);
    bool (*get_metadata)(const clap_preset_discovery_provider* provider, uint32_t location_kind, const char* location,
                         const clap_preset_discovery_metadata_receiver* metadata_receiver);
    const void* (*get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};

// The host's side of discovery. A provider gets it at creation and calls the declare functions
// from its init; a false result means the host refused the declaration.
struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_filetype* filetype);
    bool (*declare_location)(const clap_preset_discovery_indexer* indexer, const clap_preset_discovery_location* location);
    bool (*declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_soundpack* soundpack);
    const void* (*get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};

// Follows the pattern of clap_plugin_factory: list descriptors by index, then create by id, with
// null for an id it does not know.
struct clap_preset_discovery_factory {
    uint32_t (*count)(const clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor* (*get_descriptor)(const clap_preset_discovery_factory* factory,
                                                                       uint32_t index);
    const clap_preset_discovery_provider* (*create)(const clap_preset_discovery_factory* factory,
                                                    const clap_preset_discovery_indexer* indexer,
                                                    const char* provider_id);
};

// Takes the kind, location and load_key that discovery reported and loads that preset into a live
// instance.
struct clap_plugin_preset_load {
    bool (*from_location)(const clap_plugin* plugin, uint32_t location_kind, const char* location, const char* load_key);
};

// The plugin reports the outcome of a load here with the same kind, location and key, so the host
// can show which preset is current.
struct clap_host_preset_load {
    void (*on_error)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key,
                     int32_t os_error, const char* msg);
    void (*loaded)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key);
};

}  // extern "C"

// ---- The layout, as published -----------------------------------------------

#define LT_CLAP_RECORD(type, size, align)                   \
    static_assert(sizeof(type) == (size), #type " size");   \
    static_assert(alignof(type) == (align), #type " alignment")
// Checks one field at compile time and names it in the message. The final semicolon is left to the
// place of use. The expected numbers assume 8-byte pointers, so a 32-bit build stops here instead
// of producing a wrong layout.
#define LT_CLAP_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field " offset")

LT_CLAP_RECORD(clap_version_t, 12, 4);
LT_CLAP_AT(clap_version_t, major, 0);
LT_CLAP_AT(clap_version_t, minor, 4);
LT_CLAP_AT(clap_version_t, revision, 8);

// The version takes 12 bytes and 4 of padding follow, then three pointers: 16 + 3 * 8 = 40.
LT_CLAP_RECORD(clap_plugin_entry, 40, 8);
LT_CLAP_AT(clap_plugin_entry, clap_version, 0);
LT_CLAP_AT(clap_plugin_entry, init, 16);
LT_CLAP_AT(clap_plugin_entry, deinit, 24);
LT_CLAP_AT(clap_plugin_entry, get_factory, 32);

LT_CLAP_RECORD(clap_plugin_factory, 24, 8);
LT_CLAP_AT(clap_plugin_factory, get_plugin_count, 0);
LT_CLAP_AT(clap_plugin_factory, get_plugin_descriptor, 8);
LT_CLAP_AT(clap_plugin_factory, create_plugin, 16);

LT_CLAP_RECORD(clap_plugin_descriptor, 88, 8);
LT_CLAP_AT(clap_plugin_descriptor, clap_version, 0);
LT_CLAP_AT(clap_plugin_descriptor, id, 16);
LT_CLAP_AT(clap_plugin_descriptor, name, 24);
LT_CLAP_AT(clap_plugin_descriptor, vendor, 32);
LT_CLAP_AT(clap_plugin_descriptor, url, 40);
LT_CLAP_AT(clap_plugin_descriptor, manual_url, 48);
LT_CLAP_AT(clap_plugin_descriptor, support_url, 56);
LT_CLAP_AT(clap_plugin_descriptor, version, 64);
LT_CLAP_AT(clap_plugin_descriptor, description, 72);
LT_CLAP_AT(clap_plugin_descriptor, features, 80);

LT_CLAP_RECORD(clap_host, 88, 8);
LT_CLAP_AT(clap_host, clap_version, 0);
LT_CLAP_AT(clap_host, host_data, 16);
LT_CLAP_AT(clap_host, name, 24);
LT_CLAP_AT(clap_host, vendor, 32);
LT_CLAP_AT(clap_host, url, 40);
LT_CLAP_AT(clap_host, version, 48);
LT_CLAP_AT(clap_host, get_extension, 56);
LT_CLAP_AT(clap_host, request_restart, 64);
LT_CLAP_AT(clap_host, request_process, 72);
LT_CLAP_AT(clap_host, request_callback, 80);

// Twelve pointers without gaps, 12 * 8 = 96. Swapping two functions would leave the size
// unchanged, and only the offset checks would notice.
LT_CLAP_RECORD(clap_plugin, 96, 8);
LT_CLAP_AT(clap_plugin, desc, 0);
LT_CLAP_AT(clap_plugin, plugin_data, 8);
LT_CLAP_AT(clap_plugin, init, 16);
LT_CLAP_AT(clap_plugin, destroy, 24);
LT_CLAP_AT(clap_plugin, activate, 32);
LT_CLAP_AT(clap_plugin, deactivate, 40);
LT_CLAP_AT(clap_plugin, start_processing, 48);
LT_CLAP_AT(clap_plugin, stop_processing, 56);
LT_CLAP_AT(clap_plugin, reset, 64);
LT_CLAP_AT(clap_plugin, process, 72);
LT_CLAP_AT(clap_plugin, get_extension, 80);
LT_CLAP_AT(clap_plugin, on_main_thread, 88);

// frames_count ends at 12 and transport needs a multiple of 8, so it starts at 16. The two counts
// share the 8 bytes from 40 to 48.
LT_CLAP_RECORD(clap_process, 64, 8);
LT_CLAP_AT(clap_process, steady_time, 0);
LT_CLAP_AT(clap_process, frames_count, 8);
LT_CLAP_AT(clap_process, transport, 16);
LT_CLAP_AT(clap_process, audio_inputs, 24);
LT_CLAP_AT(clap_process, audio_outputs, 32);
LT_CLAP_AT(clap_process, audio_inputs_count, 40);
LT_CLAP_AT(clap_process, audio_outputs_count, 44);
LT_CLAP_AT(clap_process, in_events, 48);
LT_CLAP_AT(clap_process, out_events, 56);

LT_CLAP_RECORD(clap_audio_buffer, 32, 8);
LT_CLAP_AT(clap_audio_buffer, data32, 0);
LT_CLAP_AT(clap_audio_buffer, data64, 8);
LT_CLAP_AT(clap_audio_buffer, channel_count, 16);
LT_CLAP_AT(clap_audio_buffer, latency, 20);
LT_CLAP_AT(clap_audio_buffer, constant_mask, 24);

LT_CLAP_RECORD(clap_event_header, 16, 4);
LT_CLAP_AT(clap_event_header, size, 0);
LT_CLAP_AT(clap_event_header, time, 4);
LT_CLAP_AT(clap_event_header, space_id, 8);
LT_CLAP_AT(clap_event_header, type, 10);
LT_CLAP_AT(clap_event_header, flags, 12);

// Two gaps are hidden here: param_id ends at 20 but cookie starts at 24, and key ends at 42 but
// value starts at 48.
LT_CLAP_RECORD(clap_event_param_value, 56, 8);
LT_CLAP_AT(clap_event_param_value, header, 0);
LT_CLAP_AT(clap_event_param_value, param_id, 16);
LT_CLAP_AT(clap_event_param_value, cookie, 24);
LT_CLAP_AT(clap_event_param_value, note_id, 32);
LT_CLAP_AT(clap_event_param_value, port_index, 36);
LT_CLAP_AT(clap_event_param_value, channel, 38);
LT_CLAP_AT(clap_event_param_value, key, 40);
LT_CLAP_AT(clap_event_param_value, value, 48);

LT_CLAP_RECORD(clap_event_param_mod, 56, 8);
LT_CLAP_AT(clap_event_param_mod, param_id, 16);
LT_CLAP_AT(clap_event_param_mod, cookie, 24);
LT_CLAP_AT(clap_event_param_mod, note_id, 32);
LT_CLAP_AT(clap_event_param_mod, port_index, 36);
LT_CLAP_AT(clap_event_param_mod, channel, 38);
LT_CLAP_AT(clap_event_param_mod, key, 40);
LT_CLAP_AT(clap_event_param_mod, amount, 48);

LT_CLAP_RECORD(clap_event_param_gesture, 20, 4);
LT_CLAP_AT(clap_event_param_gesture, header, 0);
LT_CLAP_AT(clap_event_param_gesture, param_id, 16);

// The three small fields at the end fill 96 to 104 exactly, so there is no padding after them.
LT_CLAP_RECORD(clap_event_transport, 104, 8);
LT_CLAP_AT(clap_event_transport, header, 0);
LT_CLAP_AT(clap_event_transport, flags, 16);
LT_CLAP_AT(clap_event_transport, song_pos_beats, 24);
LT_CLAP_AT(clap_event_transport, song_pos_seconds, 32);
LT_CLAP_AT(clap_event_transport, tempo, 40);
LT_CLAP_AT(clap_event_transport, tempo_inc, 48);
LT_CLAP_AT(clap_event_transport, loop_start_beats, 56);
LT_CLAP_AT(clap_event_transport, loop_end_beats, 64);
LT_CLAP_AT(clap_event_transport, loop_start_seconds, 72);
LT_CLAP_AT(clap_event_transport, loop_end_seconds, 80);
LT_CLAP_AT(clap_event_transport, bar_start, 88);
LT_CLAP_AT(clap_event_transport, bar_number, 96);
LT_CLAP_AT(clap_event_transport, tsig_num, 100);
LT_CLAP_AT(clap_event_transport, tsig_denom, 102);

LT_CLAP_RECORD(clap_input_events, 24, 8);
LT_CLAP_AT(clap_input_events, ctx, 0);
LT_CLAP_AT(clap_input_events, size, 8);
LT_CLAP_AT(clap_input_events, get, 16);

LT_CLAP_RECORD(clap_output_events, 16, 8);
LT_CLAP_AT(clap_output_events, ctx, 0);
LT_CLAP_AT(clap_output_events, try_push, 8);

LT_CLAP_RECORD(clap_plugin_audio_ports, 16, 8);
LT_CLAP_AT(clap_plugin_audio_ports, count, 0);
LT_CLAP_AT(clap_plugin_audio_ports, get, 8);

LT_CLAP_RECORD(clap_host_audio_ports, 16, 8);
LT_CLAP_AT(clap_host_audio_ports, is_rescan_flag_supported, 0);
LT_CLAP_AT(clap_host_audio_ports, rescan, 8);

// channel_count ends at 268 and the pointer moves up to 272; in_place_pair ends at 284 and the
// size is rounded up to 288, a multiple of the alignment.
LT_CLAP_RECORD(clap_audio_port_info, 288, 8);
LT_CLAP_AT(clap_audio_port_info, id, 0);
LT_CLAP_AT(clap_audio_port_info, name, 4);
LT_CLAP_AT(clap_audio_port_info, flags, 260);
LT_CLAP_AT(clap_audio_port_info, channel_count, 264);
LT_CLAP_AT(clap_audio_port_info, port_type, 272);
LT_CLAP_AT(clap_audio_port_info, in_place_pair, 280);

LT_CLAP_RECORD(clap_param_info, 1320, 8);
LT_CLAP_AT(clap_param_info, id, 0);
LT_CLAP_AT(clap_param_info, flags, 4);
LT_CLAP_AT(clap_param_info, cookie, 8);
LT_CLAP_AT(clap_param_info, name, 16);
LT_CLAP_AT(clap_param_info, module, 272);
LT_CLAP_AT(clap_param_info, min_value, 1296);
LT_CLAP_AT(clap_param_info, max_value, 1304);
LT_CLAP_AT(clap_param_info, default_value, 1312);

LT_CLAP_RECORD(clap_plugin_params, 48, 8);
LT_CLAP_AT(clap_plugin_params, count, 0);
LT_CLAP_AT(clap_plugin_params, get_info, 8);
LT_CLAP_AT(clap_plugin_params, get_value, 16);
LT_CLAP_AT(clap_plugin_params, value_to_text, 24);
LT_CLAP_AT(clap_plugin_params, text_to_value, 32);
LT_CLAP_AT(clap_plugin_params, flush, 40);

LT_CLAP_RECORD(clap_host_params, 24, 8);
LT_CLAP_AT(clap_host_params, rescan, 0);
LT_CLAP_AT(clap_host_params, clear, 8);
LT_CLAP_AT(clap_host_params, request_flush, 16);

LT_CLAP_RECORD(clap_istream, 16, 8);
LT_CLAP_AT(clap_istream, ctx, 0);
LT_CLAP_AT(clap_istream, read, 8);
LT_CLAP_RECORD(clap_ostream, 16, 8);
LT_CLAP_AT(clap_ostream, ctx, 0);
LT_CLAP_AT(clap_ostream, write, 8);

LT_CLAP_RECORD(clap_plugin_state, 16, 8);
LT_CLAP_AT(clap_plugin_state, save, 0);
LT_CLAP_AT(clap_plugin_state, load, 8);

LT_CLAP_RECORD(clap_host_thread_check, 16, 8);
LT_CLAP_AT(clap_host_thread_check, is_main_thread, 0);
LT_CLAP_AT(clap_host_thread_check, is_audio_thread, 8);

// Tables with one function: a single pointer at offset 0, hence size 8.
LT_CLAP_RECORD(clap_host_state, 8, 8);
LT_CLAP_RECORD(clap_plugin_latency, 8, 8);
LT_CLAP_RECORD(clap_host_latency, 8, 8);
LT_CLAP_RECORD(clap_plugin_tail, 8, 8);
LT_CLAP_RECORD(clap_host_tail, 8, 8);
LT_CLAP_RECORD(clap_host_log, 8, 8);
LT_CLAP_AT(clap_host_state, mark_dirty, 0);
LT_CLAP_AT(clap_plugin_latency, get, 0);
LT_CLAP_AT(clap_host_latency, changed, 0);
LT_CLAP_AT(clap_plugin_tail, get, 0);
LT_CLAP_AT(clap_host_tail, changed, 0);
LT_CLAP_AT(clap_host_log, log, 0);

LT_CLAP_RECORD(clap_universal_plugin_id, 16, 8);
LT_CLAP_AT(clap_universal_plugin_id, abi, 0);
LT_CLAP_AT(clap_universal_plugin_id, id, 8);

LT_CLAP_RECORD(clap_preset_discovery_metadata_receiver, 88, 8);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, receiver_data, 0);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, on_error, 8);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, begin_preset, 16);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, add_plugin_id, 24);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, set_soundpack_id, 32);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, set_flags, 40);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, add_creator, 48);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, set_description, 56);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, set_timestamps, 64);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, add_feature, 72);
LT_CLAP_AT(clap_preset_discovery_metadata_receiver, add_extra_info, 80);

LT_CLAP_RECORD(clap_preset_discovery_filetype, 24, 8);
LT_CLAP_AT(clap_preset_discovery_filetype, name, 0);
LT_CLAP_AT(clap_preset_discovery_filetype, description, 8);
LT_CLAP_AT(clap_preset_discovery_filetype, file_extension, 16);

// Both 32-bit fields are followed by a pointer, so each is padded to 8 bytes: 4 * 8 = 32.
LT_CLAP_RECORD(clap_preset_discovery_location, 32, 8);
LT_CLAP_AT(clap_preset_discovery_location, flags, 0);
LT_CLAP_AT(clap_preset_discovery_location, name, 8);
LT_CLAP_AT(clap_preset_discovery_location, kind, 16);
LT_CLAP_AT(clap_preset_discovery_location, location, 24);

LT_CLAP_RECORD(clap_preset_discovery_soundpack, 64, 8);
LT_CLAP_AT(clap_preset_discovery_soundpack, flags, 0);
LT_CLAP_AT(clap_preset_discovery_soundpack, id, 8);
LT_CLAP_AT(clap_preset_discovery_soundpack, name, 16);
LT_CLAP_AT(clap_preset_discovery_soundpack, description, 24);
LT_CLAP_AT(clap_preset_discovery_soundpack, homepage_url, 32);
LT_CLAP_AT(clap_preset_discovery_soundpack, vendor, 40);
LT_CLAP_AT(clap_preset_discovery_soundpack, image_path, 48);
LT_CLAP_AT(clap_preset_discovery_soundpack, release_timestamp, 56);

LT_CLAP_RECORD(clap_preset_discovery_provider_descriptor, 40, 8);
LT_CLAP_AT(clap_preset_discovery_provider_descriptor, clap_version, 0);
LT_CLAP_AT(clap_preset_discovery_provider_descriptor, id, 16);
LT_CLAP_AT(clap_preset_discovery_provider_descriptor, name, 24);
LT_CLAP_AT(clap_preset_discovery_provider_descriptor, vendor, 32);

LT_CLAP_RECORD(clap_preset_discovery_provider, 48, 8);
LT_CLAP_AT(clap_preset_discovery_provider, desc, 0);
LT_CLAP_AT(clap_preset_discovery_provider, provider_data, 8);
LT_CLAP_AT(clap_preset_discovery_provider, init, 16);
LT_CLAP_AT(clap_preset_discovery_provider, destroy, 24);
LT_CLAP_AT(clap_preset_discovery_provider, get_metadata, 32);
LT_CLAP_AT(clap_preset_discovery_provider, get_extension, 40);

LT_CLAP_RECORD(clap_preset_discovery_indexer, 88, 8);
LT_CLAP_AT(clap_preset_discovery_indexer, clap_version, 0);
LT_CLAP_AT(clap_preset_discovery_indexer, name, 16);
LT_CLAP_AT(clap_preset_discovery_indexer, vendor, 24);
LT_CLAP_AT(clap_preset_discovery_indexer, url, 32);
LT_CLAP_AT(clap_preset_discovery_indexer, version, 40);
LT_CLAP_AT(clap_preset_discovery_indexer, indexer_data, 48);
LT_CLAP_AT(clap_preset_discovery_indexer, declare_filetype, 56);
LT_CLAP_AT(clap_preset_discovery_indexer, declare_location, 64);
LT_CLAP_AT(clap_preset_discovery_indexer, declare_soundpack, 72);
LT_CLAP_AT(clap_preset_discovery_indexer, get_extension, 80);

LT_CLAP_RECORD(clap_preset_discovery_factory, 24, 8);
LT_CLAP_AT(clap_preset_discovery_factory, count, 0);
LT_CLAP_AT(clap_preset_discovery_factory, get_descriptor, 8);
LT_CLAP_AT(clap_preset_discovery_factory, create, 16);

LT_CLAP_RECORD(clap_plugin_preset_load, 8, 8);
LT_CLAP_AT(clap_plugin_preset_load, from_location, 0);
LT_CLAP_RECORD(clap_host_preset_load, 16, 8);
LT_CLAP_AT(clap_host_preset_load, on_error, 0);
LT_CLAP_AT(clap_host_preset_load, loaded, 8);
// Some 32-bit targets align 64-bit integers to 4 bytes inside records, which would move
// release_timestamp and fields like it.
static_assert(sizeof(clap_timestamp) == 8 && alignof(clap_timestamp) == 8, "clap_timestamp is 64 bits");

// The language leaves the size of bool open, but it is passed and returned across the C boundary,
// so both sides must agree on it.
static_assert(sizeof(bool) == 1, "CLAP's bool is one byte");

#undef LT_CLAP_RECORD
#undef LT_CLAP_AT

}  // namespace clap
