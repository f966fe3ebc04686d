// plugin-render: shows what a host sees in a VST 3 bundle, a CLAP file or an
// LV2 bundle, and renders a WAV file (or a generated tone) through it,
// headless: VST 3 through JUCE's hosting, CLAP through the project's host
// code, LV2 through lilv. The format follows from the path's extension; this
// file holds the command line, the one render loop over render::Plugin and
// the output files, and each format lives in its own file.
#include "plot.h"
#include "render.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
using render::exitFailure;
using render::exitUsage;
using render::fail;
using render::Failure;
using render::Format;
using render::numberText;
using render::RenderOptions;

// This text is kept by hand. A new option needs a line here and a branch in parseRenderArgs, plus
// a row in checkOptionsApply if only some formats have it. The defaults stated here are set
// elsewhere, such as the 48000 for --tone in runRender, and must be changed together with them.
const char* usageText =
    "usage:\n"
    "  plugin-render info PLUGIN\n"
    "  plugin-render render PLUGIN (--in IN.wav | --tone) --out OUT.wav [options]\n"
    "  plugin-render presets PLUGIN [--root DIR] [--plugin WHICH]\n"
    "                      list the presets: a VST 3 plug-in's installed in the standard\n"
    "                      folders (the shared ones under DIR, e.g. an unpacked package),\n"
    "                      a CLAP plug-in's through the file's preset-discovery factory,\n"
    "                      an LV2 plug-in's in its bundle\n"
    "PLUGIN is a .vst3 bundle, a .clap file or an .lv2 bundle; the extension picks the host.\n"
    "options:\n"
    "  --plugin WHICH      CLAP and LV2: mono, stereo, or a plug-in id or URI (default: mono);\n"
    "                      a stereo plug-in (also a stereo VST 3 bundle) writes a stereo file,\n"
    "                      a mono input on both channels\n"
    "  --sr HZ             sample rate to run at and to write (default: the input's, 48000 for --tone)\n"
    "  --block N           samples per process call (default 512)\n"
    "  --set NAME=VALUE    set a parameter by name or id, VALUE in plain units: for VST 3 and\n"
    "                      CLAP in the plug-in's value text, for LV2 a number\n"
    "  --ramp NAME=FROM:TO move a parameter linearly over the file, FROM and TO plain numbers\n"
    "  --tone              play a generated sine instead of --in\n"
    "  --tone-hz F         frequency of --tone (default 440)\n"
    "  --seconds S         length of --tone (default 4)\n"
    "  --plot OUT.png      draw input and output envelopes and the applied gain (first channel)\n"
    "  --state-in FILE     VST 3 and CLAP: restore a state saved by --state-out (either format's)\n"
    "  --state-out FILE    VST 3 and CLAP: save the plug-in's state after rendering\n"
    "  --preset-in FILE    VST 3: restore a .vstpreset file before rendering (after --state-in)\n"
    "  --preset-out FILE   VST 3: save the state after rendering as a .vstpreset file,\n"
    "                      named after the file\n"
    "  --preset NAME       CLAP and LV2: load one of the plug-in's presets before --set (after\n"
    "                      --state-in): CLAP by name or load key through preset-load, LV2 by\n"
    "                      label or URI\n"
    "  --automation-log F  VST 3 and CLAP: write each parameter value handed to the plug-in:\n"
    "                      sample, id, normalized\n"
    "  --quiet             no progress line\n";

// juce::File expects an absolute path, so paths from the command line go through here before JUCE
// sees them.
juce::File resolve (const std::string& path) { return juce::File (render::absolutePath (path)); }

// Accepts the text only if all of it is one finite number. "48k" is refused because strtod stops
// at the k, and so are "nan" and "inf", so the range checks of the callers need not think of them.
std::optional<double> parseNumber (const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod (s.c_str(), &end);
    if (end == s.c_str() || *end != 0 || ! std::isfinite (v))
        return std::nullopt;
    return v;
}

//==============================================================================
// render

RenderOptions parseRenderArgs (const std::vector<std::string>& args)
{
    // The first argument is the plug-in, the rest are options in any order. A single option given
    // twice keeps its last value, while --set and --ramp add up in the order given. Whether an
    // option suits the format is left to checkOptionsApply, and the conditions that involve
    // several options are tested after the loop.
    RenderOptions o;
    if (args.empty())
        fail ("render needs a PLUGIN", exitUsage);
    o.target = args[0];
    for (size_t i = 1; i < args.size(); ++i)
    {
        // This reference is bound before value() moves i on, so messages still name the option and
        // not its value.
        const std::string& a = args[i];
        // Moves i on to the next argument and takes it as it stands, even with a leading dash,
        // which file names and texts may have. It must be called once per option, as each call
        // uses up an argument.
        auto value = [&]() -> std::string
        {
            if (i + 1 >= args.size())
                fail (a + " needs a value", exitUsage);
            return args[++i];
        };
        auto number = [&] (const std::string& text) -> double
        {
            auto v = parseNumber (text);
            if (! v)
                fail (a + " needs a number, not '" + text + "'", exitUsage);
            return *v;
        };
        if (a == "--in")
            o.in = value();
        else if (a == "--out")
            o.out = value();
        else if (a == "--plot")
            o.plot = value();
        else if (a == "--state-in")
            o.stateIn = value();
        else if (a == "--state-out")
            o.stateOut = value();
        else if (a == "--preset-in")
            o.presetIn = value();
        else if (a == "--preset-out")
            o.presetOut = value();
        else if (a == "--preset")
            o.preset = value();
        else if (a == "--plugin")
            o.plugin = value();
        else if (a == "--automation-log")
            o.automationLog = value();
        else if (a == "--tone")
            o.tone = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--sr")
        {
            const double sr = number (value());
            if (! (sr >= 1000.0 && sr <= 768000.0))
                fail ("--sr must be between 1000 and 768000 Hz", exitUsage);
            o.sampleRate = sr;
        }
        else if (a == "--block")
        {
            const double b = number (value());
            // The whole-number and range tests come before the cast, so the int holds exactly what
            // was typed: 512.5 is refused instead of cut to 512.
            if (b != std::floor (b) || b < 1 || b > 65536)
                fail ("--block must be a whole number from 1 to 65536", exitUsage);
            o.block = (int) b;
        }
        else if (a == "--tone-hz")
        {
            o.toneHz = number (value());
            if (! (o.toneHz > 0))
                fail ("--tone-hz must be positive", exitUsage);
        }
        else if (a == "--seconds")
        {
            o.seconds = number (value());
            if (! (o.seconds > 0 && o.seconds <= 3600))
                fail ("--seconds must be between 0 and 3600", exitUsage);
        }
        else if (a == "--set")
        {
            const std::string s = value();
            // Splits at the first =, so the value may contain more of them: "Mode=a=b" sets Mode
            // to "a=b". An empty name is refused here. An empty value is passed on for the
            // plug-in's set to judge.
            const auto eq = s.find ('=');
            if (eq == std::string::npos || eq == 0)
                fail ("--set needs NAME=VALUE, not '" + s + "'", exitUsage);
            o.sets.emplace_back (s.substr (0, eq), s.substr (eq + 1));
        }
        else if (a == "--ramp")
        {
            const std::string s = value();
            const auto eq = s.find ('=');
            // The colon is looked for after the =, so a parameter name may contain one. In
            // "Gain=-20:0" the = is at 4 and the colon at 8, which gives the 3 characters "-20" as
            // FROM and "0" as TO. Without an = the search starts at 0, but the test below fails on
            // the = in that case.
            const auto colon = s.find (':', eq == std::string::npos ? 0 : eq);
            if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
                fail ("--ramp needs NAME=FROM:TO, not '" + s + "'", exitUsage);
            auto from = parseNumber (s.substr (eq + 1, colon - eq - 1));
            auto to = parseNumber (s.substr (colon + 1));
            if (! from || ! to)
                fail ("--ramp FROM and TO must be plain numbers, not '" + s.substr (eq + 1) + "'", exitUsage);
            o.ramps.push_back ({ s.substr (0, eq), *from, *to });
        }
        else
            fail ("unknown option '" + a + "'", exitUsage);
    }
    if (o.out.empty())
        fail ("render needs --out OUT.wav", exitUsage);
    // True when both or neither are given. With --in alone the sides are false and true, with
    // --tone alone true and false, so only those two cases pass.
    if (o.in.empty() == ! o.tone)
        fail ("render needs exactly one of --in IN.wav and --tone", exitUsage);
    return o;
}

// Turns an unknown path into a failure with the accepted kinds in its message, so callers get a
// Format they can switch on directly.
Format formatFor (const std::string& path)
{
    const auto f = render::formatOf (path);
    if (! f)
        fail ("cannot tell the plug-in format of '" + path + "': give a .vst3 bundle, a .clap file or an .lv2 bundle");
    return *f;
}

// The article is part of the text because the results are put into sentences such as "does not
// apply to a CLAP file".
const char* article (Format f) { return f == Format::vst3 ? "a VST 3 bundle" : f == Format::clap ? "a CLAP file" : "an LV2 bundle"; }

// The options that only some formats have; one given for another ends the run
// before anything is loaded or written.
void checkOptionsApply (Format f, const RenderOptions& o)
{
    // One row per restricted option: whether the user gave it, which formats take it, and the text
    // that ends the message for those that do not. Options that are not in the table apply to all
    // three formats.
    struct Rule
    {
        const char* option;
        bool given, vst3, clap, lv2;
        const char* instead;
    };
    const Rule rules[] = {
        { "--plugin", ! o.plugin.empty(), false, true, true, "a VST 3 bundle is rendered through its first audio processor class" },
        { "--state-in", ! o.stateIn.empty(), true, true, false, "an LV2 plug-in's values are its control ports: use --set or --preset" },
        { "--state-out", ! o.stateOut.empty(), true, true, false, "an LV2 plug-in's values are its control ports: use --set or --preset" },
        { "--preset-in", ! o.presetIn.empty(), true, false, false, ".vstpreset files are VST 3 presets" },
        { "--preset-out", ! o.presetOut.empty(), true, false, false, ".vstpreset files are VST 3 presets" },
        { "--preset", ! o.preset.empty(), false, true, true, "a VST 3 plug-in's presets are .vstpreset files: load one with --preset-in FILE" },
        { "--automation-log", ! o.automationLog.empty(), true, true, false, "LV2 controls are plain values read at each run, not normalized automation" },
    };
    for (const auto& r : rules)
    {
        // Only the first option that does not apply is reported, in table order. An option that
        // was not given passes whatever the format.
        const bool applies = f == Format::vst3 ? r.vst3 : f == Format::clap ? r.clap : r.lv2;
        if (r.given && ! applies)
            fail (std::string (r.option) + " does not apply to " + article (f) + ": " + r.instead);
    }
}

// Writes `data` to a sibling temporary file and renames it over `path`.
void writeFileAtomically (const std::string& path, const juce::MemoryBlock& data)
{
    // The temporary file is in the same folder as the target, so the move stays within one file
    // system. A file left over from an earlier run is removed first, and if writing or moving
    // fails the temporary file is removed again before the error is raised.
    const auto file = resolve (path);
    const auto tmp = file.getSiblingFile (file.getFileName() + ".partial");
    tmp.deleteFile();
    if (! tmp.replaceWithData (data.getData(), data.getSize()) || ! tmp.moveFileTo (file))
    {
        tmp.deleteFile();
        fail ("cannot write " + path);
    }
}

// A sine at half scale, the same on every run.
class ToneSource
{
public:
    // The step is the phase per sample in radians: 440 Hz at 48000 Hz gives 2 pi * 440 / 48000,
    // about 0.0576.
    ToneSource (double hz, double sr) : step (2.0 * juce::MathConstants<double>::pi * hz / sr) {}
    // The phase comes from the sample's position in the whole tone and not from a running counter.
    // Blocks therefore join without a jump, and the block size does not change the tone.
    void fill (float* out, int n, juce::int64 start) const
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) (0.5 * std::sin (step * (double) (start + i)));
    }

private:
    double step;
};

// Only the VST 3 host takes the sample rate when it opens the plug-in; CLAP and LV2 get it from
// prepare. The return after the switch is not reached for the three formats.
std::unique_ptr<render::Plugin> openPlugin (Format f, const RenderOptions& o, double sampleRate)
{
    switch (f)
    {
        case Format::vst3: return render::openVst3 (o, sampleRate);
        case Format::clap: return render::openClap (o);
        case Format::lv2: return render::openLv2 (o);
    }
    return nullptr;
}

// Checks the options, input and output paths first, then opens the plug-in, applies the settings,
// renders block by block and writes the results. The order matters: what can fail cheaply fails
// before the plug-in is loaded, and the output is written under a temporary name and moved into
// place only after everything except the plot is written. Any failure on the way leaves by
// exception, so cleanup is left to destructors.
int runRender (const RenderOptions& o)
{
    const Format format = formatFor (o.target);
    checkOptionsApply (format, o);

    // Check the input before the plug-in is loaded, so a bad file fails fast.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (! o.in.empty())
    {
        const auto inFile = resolve (o.in);
        if (! inFile.existsAsFile())
            fail ("no such input file: " + o.in);
        if (! inFile.hasReadAccess())
            fail ("cannot read input file: " + o.in);
        // A null reader means that none of the registered formats recognised the file. From here
        // on, a null reader stands for --tone.
        reader.reset (formats.createReaderFor (inFile));
        if (reader == nullptr)
            fail ("not an audio file this tool can read (WAV or AIFF): " + o.in);
        if (reader->lengthInSamples <= 0)
            fail ("input file has no samples: " + o.in);
        if (reader->numChannels < 1)
            fail ("input file has no channels: " + o.in);
    }
    // Nothing is resampled. With --sr the input's samples are taken as they are and run at the new
    // rate, so 44100 samples at 48000 Hz last about 0.92 seconds. Without --sr the file's own rate
    // is used.
    const double sr = o.sampleRate.value_or (reader != nullptr ? reader->sampleRate : 48000.0);
    // The length is a count of samples, rounded to the nearest: 4 seconds at 48000 Hz are 192000.
    // A very short tone can round to none, such as 0.0001 seconds at 1000 Hz, which the next check
    // refuses.
    const juce::int64 total = reader != nullptr ? reader->lengthInSamples : (juce::int64) std::llround (o.seconds * sr);
    if (total <= 0)
        fail ("nothing to render");

    // The output paths are checked now because they are not used until later, some of them only
    // after the whole render.
    const auto outFile = resolve (o.out);
    if (! outFile.getParentDirectory().isDirectory())
        fail ("output folder does not exist: " + outFile.getParentDirectory().getFullPathName().toStdString());
    if (outFile.isDirectory())
        fail ("output path is a folder: " + o.out);
    if (! o.plot.empty() && ! resolve (o.plot).getParentDirectory().isDirectory())
        fail ("plot folder does not exist: " + resolve (o.plot).getParentDirectory().getFullPathName().toStdString());

    render::Bytes stateIn;
    // The file is read before the plug-in is opened but handed over after it. An empty file counts
    // as unreadable, so loadState gets at least one byte.
    if (! o.stateIn.empty())
    {
        juce::MemoryBlock data;
        if (! resolve (o.stateIn).loadFileAsData (data) || data.isEmpty())
            fail ("cannot read state file: " + o.stateIn);
        const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
        stateIn.assign (bytes, bytes + data.getSize());
    }

    // A preset is checked as a file first; its class once the plug-in is known.
    render::Bytes presetIn;
    if (! o.presetIn.empty())
    {
        juce::MemoryBlock data;
        if (! resolve (o.presetIn).loadFileAsData (data))
            fail ("cannot read preset file: " + o.presetIn);
        const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
        presetIn.assign (bytes, bytes + data.getSize());
        render::vst3CheckPresetFile (presetIn, o.presetIn);
    }
    if (! o.presetOut.empty() && resolve (o.presetOut).isDirectory())
        fail ("preset output path is a folder: " + o.presetOut);

    // From here on a plug-in is loaded. As a local of this function it is destroyed on return or
    // when an exception passes through, which is before main shuts JUCE down.
    std::unique_ptr<render::Plugin> plugin = openPlugin (format, o, sr);
    // Set before any state, preset or parameter is applied, so that logging is already on when the
    // first value is handed over.
    plugin->logAutomation = ! o.automationLog.empty();
    const int channels = plugin->channels();
    // A stereo plug-in takes two channels, or one played on both. For more channels there is no
    // rule for which goes where, so they are refused. A mono plug-in takes any number, as the loop
    // mixes them down to one.
    if (reader != nullptr && channels == 2 && reader->numChannels > 2)
        fail ("the stereo plug-in takes a mono or stereo input, not " + std::to_string (reader->numChannels) + " channels: " + o.in);

    // The settings go from broad to narrow: state, preset file, preset, single values, ramps. Each
    // step can override the one before, so --set adjusts a loaded preset and would be lost if it
    // ran earlier.
    if (! o.stateIn.empty())
        plugin->loadState (stateIn, o.stateIn);
    if (! o.presetIn.empty())
        plugin->loadPresetFile (presetIn, o.presetIn);

    // The text each call returns is kept in order for the title of the plot.
    juce::StringArray settingsText;
    if (! o.preset.empty())
        settingsText.add ("preset " + plugin->loadPreset (o.preset));
    for (const auto& [name, text] : o.sets)
        settingsText.add (plugin->set (name, text));
    for (const auto& r : o.ramps)
        settingsText.add (plugin->addRamp (r));

    std::unique_ptr<juce::AudioFormatWriter> writer;
    // The audio goes to a .partial file next to the target, so an existing output stays untouched
    // until the new one is complete.
    const auto tmpOut = outFile.getSiblingFile (outFile.getFileName() + ".partial");
    // Needed because juce::FileOutputStream opens an existing file at its end and would add to
    // what an earlier run left behind.
    tmpOut.deleteFile();
    {
        auto os = std::make_unique<juce::FileOutputStream> (tmpOut);
        if (! os->openedOk())
            fail ("cannot write " + o.out + ": " + os->getStatus().getErrorMessage().toStdString());
        juce::WavAudioFormat wav;
        // The writer takes over the stream only when it is created. On failure os still owns it,
        // and the reset below closes the file before it is deleted. On success os must give it up,
        // or it would be freed twice. The 32 bits make the WAV float, so samples above full scale
        // are kept and not clipped.
        writer.reset (wav.createWriterFor (os.get(), sr, (unsigned int) channels, 32, {}, 0));
        if (writer == nullptr)
        {
            os.reset();
            tmpOut.deleteFile();
            fail ("cannot create a 32-bit float WAV writer");
        }
        os.release(); // the writer owns it now
    }
    // Removes the partial file when the function is left early. It refers to the writer because
    // the writer has to be closed before its file is deleted. Being declared after the writer, it
    // is destroyed first, so that reference is still valid in its destructor.
    struct TmpGuard
    {
        juce::File f;
        std::unique_ptr<juce::AudioFormatWriter>& w;
        bool done = false;
        ~TmpGuard()
        {
            if (! done)
            {
                w.reset();
                f.deleteFile();
            }
        }
    } guard { tmpOut, writer };

    // Called after all settings, so the first block already runs with them, and with o.block as
    // the upper limit for n in each process call.
    plugin->prepare (sr, o.block);

    vst3render::EnvelopeTrace trace (sr);
    const ToneSource tone (o.toneHz, sr);
    // Input and output are kept apart: process overwrites io with the plug-in's output, while
    // trace.add needs the matching input as well.
    std::vector<std::vector<float>> in ((size_t) channels, std::vector<float> ((size_t) o.block)), io = in;
    std::vector<float*> ioPtrs;
    // These pointers go to process and to the writer for each block, so the vectors in io must
    // keep their size from here on.
    for (auto& c : io)
        ioPtrs.push_back (c.data());
    // The tone counts as one channel, so the copy to a stereo plug-in's second channel covers it
    // as well.
    const int fileChannels = reader != nullptr ? (int) reader->numChannels : 1;
    juce::AudioBuffer<float> multi (fileChannels, o.block);

    // Progress is shown only for audio longer than 30 seconds, such as more than 1440000 samples
    // at 48000 Hz.
    const bool showProgress = ! o.quiet && (double) total > 30.0 * sr;
    const bool tty = isatty (STDERR_FILENO) != 0;
    // Steps are compared after division by 5, and -1 / 5 is 0 in C++, so 0 to 4 percent print
    // nothing and the first message comes at 5 percent or above.
    int lastShown = -1;

    // The last block may be shorter: 1000 samples in blocks of 512 give 512 and 488. pos counts
    // samples from the start of the file, and process gets it together with total so that ramps
    // can be placed over the whole length.
    for (juce::int64 pos = 0; pos < total; pos += o.block)
    {
        const int n = (int) std::min<juce::int64> (o.block, total - pos);
        if (reader == nullptr)
            tone.fill (in[0].data(), n, pos);
        else if (fileChannels == 1 || fileChannels == channels)
        {
            // Only fileChannels entries are read. With a mono file and a stereo plug-in the second
            // pointer is therefore not used, and the copy further down fills that channel.
            float* dest[] = { in[0].data(), channels > 1 ? in[1].data() : nullptr };
            if (! reader->read (dest, fileChannels, pos, n))
                fail ("read error in " + o.in);
        }
        else
        {
            // Several channels are mixed to the one the plug-in takes.
            if (! reader->read (multi.getArrayOfWritePointers(), multi.getNumChannels(), pos, n))
                fail ("read error in " + o.in);
            // Takes the mean and not the sum, so the mix cannot get louder than its loudest
            // channel: 0.5 and 0.25 give 0.375. Only in[0] is filled, because this branch is
            // reached only with a mono plug-in.
            for (int i = 0; i < n; ++i)
            {
                float s = 0;
                for (int c = 0; c < multi.getNumChannels(); ++c)
                    s += multi.getSample (c, i);
                in[0][(size_t) i] = s / (float) multi.getNumChannels();
            }
        }
        // A mono source plays on both channels of a stereo plug-in.
        if (channels == 2 && fileChannels == 1)
            std::copy (in[0].begin(), in[0].begin() + n, in[1].begin());

        for (int c = 0; c < channels; ++c)
            std::copy (in[(size_t) c].begin(), in[(size_t) c].begin() + n, io[(size_t) c].begin());
        // Works in place: io holds the input before the call and the output after it.
        plugin->process (ioPtrs.data(), n, pos, total);

        if (! writer->writeFromFloatArrays (ioPtrs.data(), channels, n))
            fail ("write error on " + o.out);
        // Only the first channel is traced, so for a stereo file the plot shows the left side.
        trace.add (in[0].data(), io[0].data(), n);

        if (showProgress)
        {
            // Counts the block just finished, so the last one gives 100. The product is computed
            // in 64 bits because pos is a 64-bit integer.
            const int pct = (int) (100 * (pos + n) / total);
            if (pct / 5 != lastShown / 5)
            {
                lastShown = pct;
                // On a terminal the carriage return redraws one line, which needs the line break
                // after the loop. When the output goes to a file or pipe, each step gets a line of
                // its own.
                std::fprintf (stderr, tty ? "\rrendering %s: %3d %%" : "rendering %s: %3d %%\n", o.out.c_str(), pct);
                std::fflush (stderr);
            }
        }
    }
    if (showProgress && tty)
        std::fprintf (stderr, "\n");
    trace.finish();
    // Processing ends before the state, preset and log are taken, so these show the plug-in as it
    // was after the last block.
    plugin->finish();

    // State, preset and log are written while the audio is still a partial file. If one of them
    // fails, the guard removes the partial file and an earlier output stays as it was.
    if (! o.stateOut.empty())
    {
        const auto state = plugin->saveState();
        writeFileAtomically (o.stateOut, juce::MemoryBlock (state.data(), state.size()));
    }

    if (! o.presetOut.empty())
    {
        // The preset is named after its file: "Warm.vstpreset" gives "Warm".
        const auto name = resolve (o.presetOut).getFileNameWithoutExtension().toStdString();
        const auto file = plugin->presetFile (name, o.presetOut);
        writeFileAtomically (o.presetOut, juce::MemoryBlock (file.data(), file.size()));
    }

    if (! o.automationLog.empty())
        writeFileAtomically (o.automationLog, juce::MemoryBlock (plugin->automation.data(), plugin->automation.size()));

    // Must come before the move. Until the writer is gone, the header does not have the final
    // length and data may still be in its buffer.
    writer.reset(); // flushes and closes the file, writing the final header
    if (! tmpOut.moveFileTo (outFile))
        fail ("cannot move the output into place at " + o.out);
    // Set only once the file has its final name. From here on the guard leaves things alone, and a
    // failure in the plot below still ends with an error but keeps the audio.
    guard.done = true;

    if (! o.plot.empty())
    {
        juce::String source = o.tone ? juce::String (o.toneHz) + " Hz tone" : resolve (o.in).getFileName();
        // The title lists the settings in the order they were applied, so a plot can be matched to
        // the command that made it.
        const juce::String title = juce::String (plugin->name()) + ": "
                                   + (settingsText.isEmpty() ? juce::String ("default settings") : settingsText.joinIntoString (", "));
        const juce::String subtitle = source + ", " + juce::String ((double) total / sr, 2) + " s at " + juce::String (sr, 0)
                                      + " Hz, block " + juce::String (o.block) + ", " + render::formatName (format);
        std::string err;
        if (! vst3render::writePlot (trace, title.toStdString(), subtitle.toStdString(), o.plot, err))
            fail (err);
    }
    // Printed after everything has succeeded, the plot included, so a path reported as written is
    // complete.
    std::cout << "wrote " << outFile.getFullPathName() << " (" << total << " samples at " << sr << " Hz"
              << (channels == 2 ? ", stereo" : "") << ")\n";
    if (! o.plot.empty())
        std::cout << "wrote " << resolve (o.plot).getFullPathName() << "\n";
    if (! o.stateOut.empty())
        std::cout << "wrote " << resolve (o.stateOut).getFullPathName() << "\n";
    if (! o.presetOut.empty())
        std::cout << "wrote " << resolve (o.presetOut).getFullPathName() << "\n";
    return 0;
}

//==============================================================================
// presets

int runPresets (const std::vector<std::string>& args)
{
    // The format is worked out before the options are read because it decides which of them apply:
    // --root for VST 3 alone, --plugin for CLAP and LV2 alone.
    if (args.empty())
        fail ("presets needs a PLUGIN", exitUsage);
    const Format format = formatFor (args[0]);
    juce::File root;
    std::string which;
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--root" && i + 1 < args.size())
        {
            // An option meant for another format is an ordinary failure without the usage exit
            // code, the same as in checkOptionsApply. An unknown option is a usage error.
            if (format != Format::vst3)
                fail (std::string ("--root does not apply to ") + article (format) + ": it names where VST 3 preset folders are");
            root = resolve (args[++i]);
            if (! root.isDirectory())
                fail ("--root is not a folder: " + args[i]);
        }
        else if (args[i] == "--plugin" && i + 1 < args.size())
        {
            if (format == Format::vst3)
                fail ("--plugin does not apply to a VST 3 bundle: it is rendered through its first audio processor class");
            which = args[++i];
        }
        else
            fail ("unknown option '" + args[i] + "'", exitUsage);
    }
    // The choice is passed on as typed, and each format reads it in its own way. For LV2 it goes
    // to Bundle::choose, so mono, stereo or a URI work as they do for render.
    if (format == Format::clap)
        return render::clapPresets (args[0], which);
    if (format == Format::lv2)
        return render::lv2Presets (args[0], which);

    return render::vst3Presets (args[0], root.getFullPathName().toStdString());
}


// Returns the exit code for the command, while errors leave as exceptions that main turns into
// messages. Calling without arguments prints the same help as --help but returns the usage code,
// so a script notices the missing command.
int run (const std::vector<std::string>& args)
{
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        std::cout << usageText;
        return args.empty() ? exitUsage : 0;
    }
    const std::vector<std::string> rest (args.begin() + 1, args.end());
    if (args[0] == "info")
    {
        if (rest.size() != 1)
            fail ("info takes one PLUGIN", exitUsage);
        // Each case returns, so a known format does not go on to the tests for the other commands.
        switch (formatFor (rest[0]))
        {
            case Format::vst3: return render::vst3Info (rest[0]);
            case Format::clap: return render::clapInfo (rest[0]);
            case Format::lv2: return render::lv2Info (rest[0]);
        }
    }
    if (args[0] == "render")
        return runRender (parseRenderArgs (rest));
    if (args[0] == "presets")
        return runPresets (rest);
    fail ("unknown command '" + args[0] + "'", exitUsage);
}
} // namespace

int main (int argc, char** argv)
{
    // Leaves out the program's name, so args[0] is the command.
    std::vector<std::string> args (argv + 1, argv + argc);
    // Declared outside the block, so the code outlives the JUCE scope, which is closed before main
    // returns.
    int code = 0;
    {
        // The message thread is this one; the hosting code expects it, no display is opened.
        juce::ScopedJuceInitialiser_GUI juce;
        // The try block is inside the JUCE scope on purpose. When an exception is caught, the
        // plug-in, reader and writer have already been destroyed, and JUCE is still running while
        // that happens.
        try
        {
            code = run (args);
        }
        catch (const Failure& f)
        {
            // A Failure brings its own exit code. The hint about --help is added only for usage
            // errors, as it would not help with a missing file or a plug-in that does not load.
            std::cerr << "plugin-render: " << f.message << "\n";
            if (f.code == exitUsage)
                std::cerr << "run 'plugin-render --help' for the options\n";
            code = f.code;
        }
        catch (const std::exception& e)
        {
            // Covers exceptions from the standard library, such as running out of memory, so they
            // too end with a message and a failure code.
            std::cerr << "plugin-render: " << e.what() << "\n";
            code = exitFailure;
        }
    }
    return code;
}
