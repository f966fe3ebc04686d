// What the render tool's front end and its three formats share: the failure
// that ends a run, the options of a render, and a loaded plug-in as the render
// loop drives it. The formats see no JUCE types here, so the CLAP and LV2 code
// builds without JUCE's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render
{

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

struct Failure
{
    std::string message;
    int code = exitFailure;
};

[[noreturn]] inline void fail (const std::string& message, int code = exitFailure) { throw Failure { message, code }; }

enum class Format { vst3, clap, lv2 };

const char* formatName (Format f);

// The format a path names by its extension; nullopt for any other.
std::optional<Format> formatOf (const std::string& path);

// A path made absolute against the working folder, without a trailing slash.
std::string absolutePath (const std::string& path);

std::string quoted (const std::string& s);

// The shortest decimal text that reads back as v.
std::string numberText (double v);

using Bytes = std::vector<std::uint8_t>;

struct RenderOptions
{
    std::string target, in, out, plot, stateIn, stateOut, presetIn, presetOut, preset, plugin, automationLog;
    std::optional<double> sampleRate;
    int block = 512;
    bool tone = false, quiet = false;
    double toneHz = 440.0, seconds = 4.0;
    std::vector<std::pair<std::string, std::string>> sets;
    struct Ramp
    {
        std::string name;
        double from, to;
    };
    std::vector<Ramp> ramps;
};

// One plug-in instance, loaded and configured in this order: state, preset,
// --set values, ramps; then prepared, processed block by block and finished.
class Plugin
{
public:
    virtual ~Plugin() = default;

    virtual std::string name() const = 0;
    virtual int channels() const = 0;

    // Restores a state that --state-out wrote (through any format that has one).
    virtual void loadState (const Bytes& state, const std::string& file) = 0;
    virtual Bytes saveState() = 0;

    // --preset NAME: one of the plug-in's own presets, by name or by the
    // format's identifier for it; returns the preset's name.
    virtual std::string loadPreset (const std::string& name) = 0;

    // --preset-in FILE, --preset-out FILE: the format's own preset files
    // (.vstpreset). The options table refuses them for a format without.
    virtual void loadPresetFile (const Bytes&, const std::string& path) { fail ("no preset file applies: " + path); }
    virtual Bytes presetFile (const std::string&, const std::string& path) { fail ("no preset file applies: " + path); }

    // --set NAME=TEXT; returns what the plot's title says about it ("Rate 4.00 Hz").
    virtual std::string set (const std::string& name, const std::string& text) = 0;
    virtual std::string addRamp (const RenderOptions::Ramp& ramp) = 0;

    virtual void prepare (double sampleRate, int maxBlock) = 0;
    // Processes `n` frames of every channel in place; `position` is the first
    // frame's index in a render of `total` frames, where ramps take their values.
    virtual void process (float* const* channels, int n, std::int64_t position, std::int64_t total) = 0;
    virtual void finish() = 0;

    // The automation log's lines so far ("sample id normalized"), empty if none is kept.
    std::string automation;
    bool logAutomation = false;
};

std::unique_ptr<Plugin> openVst3 (const RenderOptions& o, double sampleRate);
std::unique_ptr<Plugin> openClap (const RenderOptions& o);
std::unique_ptr<Plugin> openLv2 (const RenderOptions& o);

int vst3Info (const std::string& path);
int clapInfo (const std::string& path);
int lv2Info (const std::string& path);
// The VST 3 presets installed for the bundle's plug-in; the shared folders
// under `root` when it is not empty.
int vst3Presets (const std::string& path, const std::string& root);
int clapPresets (const std::string& path, const std::string& plugin);
int lv2Presets (const std::string& path, const std::string& plugin);

// Refuses a file that is not a well-formed .vstpreset before anything is loaded.
void vst3CheckPresetFile (const Bytes& file, const std::string& path);

} // namespace render
