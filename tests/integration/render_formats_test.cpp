// plugin-render through the three formats: the same input and values give the
// same WAV bytes through the VST 3 bundle, the CLAP file and the LV2 bundle,
// and those samples are the engine's; the stereo plug-ins give the mono
// output on both channels; a state saved through VST 3 or CLAP loads in the
// other; a CLAP host finds the preset table through the file's discovery
// factory, and a factory preset renders the same bytes through the three
// formats' own preset mechanisms; and every option a format lacks, or a value
// it refuses, ends the run with exit code 1, a message and no output.
#include "factory_presets.h"
#include "integration_helpers.h"

#include <bit>

namespace
{
const std::string clapFile = LT_CLAP_FILE;
const std::string lv2Bundle = LT_LV2_BUNDLE;
const std::string presetsDir = LT_PRESETS_DIR;

struct Target
{
    const char* format;
    std::string path;
};
// The order is used: the first entry writes the reference that the others are compared with, and
// tests pick targets[0], [1] and [2] as VST 3, CLAP and LV2.
const Target targets[] = { { "VST 3", bundle }, { "CLAP", clapFile }, { "LV2", lv2Bundle } };

// An unreadable file gives an empty block, and two empty blocks compare equal, so callers first
// check the exit code of the run that wrote the file.
juce::MemoryBlock rawBytes (const std::string& file)
{
    juce::MemoryBlock data;
    juce::File (file).loadFileAsData (data);
    return data;
}

// Every byte of the file: read as text, a WAV file would end at its first zero byte.
std::string fileBytes (const std::string& file)
{
    const auto data = rawBytes (file);
    return { static_cast<const char*> (data.getData()), data.getSize() };
}

// Every channel of a WAV file.
std::vector<std::vector<float>> readChannels (const std::string& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the new stream, and the true makes createReaderFor delete it when the
    // content is not a WAV file, so neither path leaks it.
    std::unique_ptr<juce::AudioFormatReader> r (wav.createReaderFor (new juce::FileInputStream (juce::File (file)), true));
    if (r == nullptr)
        return {};
    std::vector<std::vector<float>> out (r->numChannels, std::vector<float> ((size_t) r->lengthInSamples));
    std::vector<float*> dest;
    for (auto& c : out)
        dest.push_back (c.data());
    r->read (dest.data(), (int) r->numChannels, 0, (int) r->lengthInSamples);
    return out;
}

struct ValueCase
{
    const char* what;
    std::vector<std::string> sets; // NAME=VALUE, values the three formats read as the same float32
    float rate, amount;            // the plain values the processor must end up with
    int block;
};
// The 9000 samples divide differently in each row: 97 gives 92 full blocks and one of 76, 4096
// gives two and one of 808, and 1 makes a block of each sample. A value left out of sets keeps its
// default, 1 for Rate and 0 for Amount.
const ValueCase valueCases[] = {
    { "the demo's values", { "Rate=4", "Amount=80" }, 4.0f, 80.0f, 512 },
    { "full depth, odd block", { "Rate=2", "Amount=100" }, 2.0f, 100.0f, 97 },
    { "amount alone, one-sample blocks", { "Amount=50" }, 1.0f, 50.0f, 1 },
    { "defaults", {}, 1.0f, 0.0f, 4096 },
};

TEST (RenderFormats, SameInputAndValuesGiveTheSameBytesInEveryFormat)
{
    const double sr = 44100;
    const auto x = testSignal (9000);
    const auto in = path ("formats_in.wav");
    writeWav (in, x, sr);
    for (const auto& c : valueCases)
    {
        SCOPED_TRACE (c.what);
        std::string first;
        for (const auto& t : targets)
        {
            SCOPED_TRACE (t.format);
            const auto out = path (std::string ("formats_") + t.format + ".wav");
            std::vector<std::string> args { "render", t.path, "--in", in, "--out", out, "--block", std::to_string (c.block), "--quiet" };
            for (const auto& s : c.sets)
                args.insert (args.end(), { "--set", s });
            const auto r = runTool (args);
            ASSERT_EQ (r.code, 0) << r.err;
            const auto bytes = fileBytes (out);
            // The first format's output goes to the engine comparison; the others are compared
            // with it byte for byte, header included, so their samples equal the engine's as well.
            // first starts empty for each case and marks which of the two applies.
            if (first.empty())
            {
                first = bytes;
                const auto y = readWav (out).samples;
                // Index 0 is Rate and index 1 is Amount. Both are listed even where a row sets one
                // value or none, since c.rate and c.amount hold the defaults then, and setting a
                // default again changes nothing.
                const Changes changes { { 0, { { 0, c.rate }, { 1, c.amount } } } };
                EXPECT_EQ (firstDifference (y, engineRender (x, sr, c.block, 1.0f, 0.0f, changes)), -1);
            }
            else
                EXPECT_TRUE (bytes == first) << "differs from the VST 3 file";
        }
    }
}

TEST (RenderFormats, StereoPluginsWriteTheMonoOutputOnBothChannels)
{
    const double sr = 48000;
    const auto x = testSignal (6000);
    const auto in = path ("stereo_in.wav");
    writeWav (in, x, sr);
    auto r = runTool ({ "render", bundle, "--in", in, "--out", path ("stereo_mono.wav"), "--set", "Rate=4", "--set", "Amount=80", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    const auto mono = readWav (path ("stereo_mono.wav")).samples;
    // The stereo VST 3 bundle is a plug-in of its own; the CLAP file and the
    // LV2 bundle hold both.
    struct Stereo
    {
        const char* format;
        std::string path;
        std::vector<std::string> choice;
    };
    // The VST 3 row passes no --plugin, which that format refuses. The CLAP and LV2 rows need it
    // to say which of the two plug-ins in the file is meant.
    for (const auto& t : { Stereo { "vst3", stereoBundle, {} }, Stereo { targets[1].format, targets[1].path, { "--plugin", "stereo" } },
                           Stereo { targets[2].format, targets[2].path, { "--plugin", "stereo" } } })
    {
        SCOPED_TRACE (t.format);
        const auto out = path (std::string ("stereo_") + t.format + ".wav");
        std::vector<std::string> args { "render", t.path };
        args.insert (args.end(), t.choice.begin(), t.choice.end());
        // The c_str() calls make all elements const char*, as the braced list must deduce one
        // type. in and out outlive the loop, and push_back makes a std::string of each element.
        for (const auto& a : { "--in", in.c_str(), "--out", out.c_str(), "--set", "Rate=4", "--set", "Amount=80", "--quiet" })
            args.push_back (a);
        r = runTool (args);
        ASSERT_EQ (r.code, 0) << r.err;
        const auto channels = readChannels (out);
        // Must come before the loop over the channels: with no channel at all the loop would pass
        // without comparing anything.
        ASSERT_EQ (channels.size(), 2u);
        for (const auto& ch : channels)
            EXPECT_EQ (firstDifference (ch, mono), -1);
    }
}

TEST (RenderFormats, StateSavedThroughOneFormatLoadsInTheOther)
{
    const auto x = testSignal (5000);
    const auto in = path ("cross_in.wav");
    writeWav (in, x, 48000);
    const Target& vst3 = targets[0];
    const Target& clap = targets[1];
    // Each direction saves with one format and loads with the other. The second run has no --set,
    // so its values can come from the state file and nothing else.
    for (const auto& [from, to] : { std::pair { vst3, clap }, std::pair { clap, vst3 } })
    {
        SCOPED_TRACE (std::string (from.format) + " to " + to.format);
        const auto saved = path ("cross.state"), again = path ("cross_again.state");
        const auto first = path ("cross_first.wav"), second = path ("cross_second.wav");
        auto r = runTool ({ "render", from.path, "--in", in, "--out", first, "--set", "Rate=7", "--set", "Amount=65", "--state-out", saved, "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;
        const auto [rate, amount] = blobValues (stateFileBlob (saved));
        // Comparing bits leaves no room for rounding: 7 and 65 must be stored exactly by both
        // formats, also where they pass through normalized values.
        EXPECT_EQ (std::bit_cast<std::uint32_t> (rate), std::bit_cast<std::uint32_t> (7.0f));
        EXPECT_EQ (std::bit_cast<std::uint32_t> (amount), std::bit_cast<std::uint32_t> (65.0f));
        r = runTool ({ "render", to.path, "--in", in, "--out", second, "--state-in", saved, "--state-out", again, "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;
        // The whole files are compared, not just the values in them: loading a state and saving it
        // again through the other format must give back the same bytes.
        EXPECT_TRUE (rawBytes (again) == rawBytes (saved));
        EXPECT_TRUE (fileBytes (second) == fileBytes (first));
    }
}

// An LV2 bundle takes no --state-out, so the preset's values can't be read back. The test sees
// them through the sound, as the same WAV bytes that explicit values give through CLAP.
TEST (RenderFormats, Lv2PresetGivesThePresetsValues)
{
    const auto x = testSignal (5000);
    const auto in = path ("preset_in.wav");
    writeWav (in, x, 48000);
    // Helicopter is Rate 18 Hz, Amount 95 % in the table. The CLAP plug-in
    // stores both values set by text exactly; through JUCE's float32
    // normalized values the VST 3 one keeps Rate at 17.999998 Hz.
    auto r = runTool ({ "render", lv2Bundle, "--in", in, "--out", path ("preset_lv2.wav"), "--preset", "Helicopter", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    r = runTool ({ "render", clapFile, "--in", in, "--out", path ("preset_set.wav"), "--set", "Rate=18", "--set", "Amount=95", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (fileBytes (path ("preset_lv2.wav")) == fileBytes (path ("preset_set.wav")));
}

TEST (RenderFormats, ClapPresetsListsThePresetTableForBothPlugins)
{
    struct Case
    {
        std::vector<std::string> choice;
        const char* name;
        const char* id;
    };
    // No choice selects the mono plug-in, the same as the short word mono does, and a full id
    // works too. The preset table expected is the same for each row; the plugin line alone
    // differs.
    const Case cases[] = {
        { {}, "Lanterfell tremolo example", "example.velmorin.lanterfell_trem" },
        { { "--plugin", "mono" }, "Lanterfell tremolo example", "example.velmorin.lanterfell_trem" },
        { { "--plugin", "stereo" }, "Lanterfell tremolo example (stereo)", "example.velmorin.lanterfell_trem.stereo" },
        { { "--plugin", "example.velmorin.lanterfell_trem.stereo" }, "Lanterfell tremolo example (stereo)",
          "example.velmorin.lanterfell_trem.stereo" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::string expected = std::string ("plugin: \"") + c.name + "\", " + c.id + "\n"
                               + "provider: \"Lanterfell factory presets\" by \"Velmorin\", example.velmorin.lanterfell_trem.presets\n"
                               + "location (plugin, factory): \"Lanterfell factory presets\"\n";
        for (const auto& row : presets::factoryPresets)
            expected += std::string ("  preset: \"") + row.name + "\" key \"" + row.name + "\"\n";
        expected += "presets: " + std::to_string (std::size (presets::factoryPresets)) + "\n";
        std::vector<std::string> args { "presets", clapFile };
        args.insert (args.end(), c.choice.begin(), c.choice.end());
        const auto r = runTool (args);
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_EQ (r.out, expected);
    }

    struct Refusal
    {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Three of these are well-formed commands that can't be carried out and end with 1. The last
    // has --plugin without a value, a mistake in the command line itself: it is reported as an
    // unknown option and ends with 2.
    const Refusal refusals[] = {
        { { "presets", clapFile, "--root", workDir().getFullPathName().toStdString() }, 1, "--root does not apply to a CLAP file" },
        { { "presets", clapFile, "--plugin", "example.other" }, 1, "has no plug-in 'example.other'" },
        { { "presets", path ("nowhere.clap") }, 1, "no such CLAP file" },
        { { "presets", clapFile, "--plugin" }, 2, "unknown option '--plugin'" },
    };
    for (const auto& c : refusals)
    {
        SCOPED_TRACE (c.message);
        const auto r = runTool (c.args);
        EXPECT_EQ (r.code, c.code) << r.err;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        // A refusal must leave standard output empty, so that no part of a listing can pass for a
        // complete one.
        EXPECT_EQ (r.out, "");
    }
}

struct PresetCase
{
    const char* what;
    const char* preset;      // the table's name: the .vstpreset file and the LV2 label
    std::string given;       // what the CLAP render's --preset names
    bool stereo;
    std::vector<std::string> sets; // NAME=VALUE after the preset, values every format stores alike
    bool afterState;         // VST 3 and CLAP first load another state
    int block;
};
// preset and given differ in the Fast Chop row alone: the CLAP lookup ignores case, while the
// .vstpreset file and the LV2 label use the table's spelling. The Helicopter row ends at Rate 18
// and Amount 50, because --set acts after the preset.
const PresetCase presetCases[] = {
    { "by name", "Slow Swell", "Slow Swell", false, {}, false, 512 },
    { "by name in another case, odd blocks", "Fast Chop", "fAST cHOP", false, {}, false, 97 },
    { "the stereo plug-in", "Tidal Drift", "Tidal Drift", true, {}, false, 256 },
    { "a value set after the preset", "Helicopter", "Helicopter", false, { "Amount=50" }, false, 64 },
    { "the preset after a saved state", "Deep Pulse", "Deep Pulse", false, {}, true, 512 },
};

TEST (RenderFormats, ClapPresetRendersTheVst3PresetFilesAndLv2PresetsBytes)
{
    const double sr = 48000;
    const auto x = testSignal (12000);
    const auto in = path ("presets_in.wav");
    writeWav (in, x, sr);
    const auto other = path ("presets_other.state");
    // Makes the state that the last row loads before its preset, Rate 9 and Amount 10. It is
    // written through CLAP and later read through both CLAP and VST 3.
    auto r = runTool ({ "render", clapFile, "--in", in, "--out", path ("presets_other.wav"), "--set", "Rate=9", "--set", "Amount=10",
                        "--state-out", other, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;

    for (const auto& c : presetCases)
    {
        SCOPED_TRACE (c.what);
        const std::string file = presetsDir + (c.stereo ? "/lanterfell_trem_stereo/" : "/") + c.preset + ".vstpreset";
        ASSERT_TRUE (juce::File (file).existsAsFile()) << file;
        const std::vector<std::string> choice = c.stereo ? std::vector<std::string> { "--plugin", "stereo" } : std::vector<std::string> {};
        const std::vector<std::string> state = c.afterState ? std::vector<std::string> { "--state-in", other } : std::vector<std::string> {};
        struct Run
        {
            std::string target;
            std::vector<std::string> options;
            const char* out;
        };
        // Each format loads the preset its own way: VST 3 from a file, CLAP and LV2 by name. LV2
        // writes no state, so the state comparison below covers the other two.
        const Run runs[] = {
            { c.stereo ? stereoBundle : bundle, { "--preset-in", file, "--state-out", path ("presets_vst3.state") }, "presets_vst3.wav" },
            { clapFile, { "--preset", c.given, "--state-out", path ("presets_clap.state") }, "presets_clap.wav" },
            { lv2Bundle, { "--preset", c.preset }, "presets_lv2.wav" },
        };
        for (const auto& run : runs)
        {
            std::vector<std::string> args { "render", run.target, "--in", in, "--out", path (run.out), "--block", std::to_string (c.block), "--quiet" };
            // --plugin is refused for VST 3, where the bundle itself is the choice.
            if (run.target != bundle && run.target != stereoBundle)
                args.insert (args.end(), choice.begin(), choice.end());
            // LV2 refuses --state-in, so in the last row it starts from the defaults while the
            // other two start from 9 and 10. Equal output then shows that the preset replaces both
            // values and that nothing of the earlier state remains.
            if (run.target != lv2Bundle)
                args.insert (args.end(), state.begin(), state.end());
            args.insert (args.end(), run.options.begin(), run.options.end());
            for (const auto& s : c.sets)
                args.insert (args.end(), { "--set", s });
            r = runTool (args);
            ASSERT_EQ (r.code, 0) << run.target << ": " << r.err;
        }
        const auto reference = fileBytes (path ("presets_vst3.wav"));
        // Also proves that the reference is a readable WAV file; an empty reference would equal an
        // empty output in the comparisons that follow.
        ASSERT_EQ (readChannels (path ("presets_vst3.wav")).size(), c.stereo ? 2u : 1u);
        EXPECT_TRUE (fileBytes (path ("presets_clap.wav")) == reference) << "CLAP differs from the VST 3 preset file";
        EXPECT_TRUE (fileBytes (path ("presets_lv2.wav")) == reference) << "LV2 differs from the VST 3 preset file";
        EXPECT_TRUE (rawBytes (path ("presets_clap.state")) == rawBytes (path ("presets_vst3.state")));
        // The preset changed something: the render is not the input passed through.
        EXPECT_NE (firstDifference (readWav (path ("presets_clap.wav")).samples, x), -1);
    }
}

TEST (RenderFormats, InfoShowsWhatAHostSeesInEachFormat)
{
    struct Case
    {
        std::string target;
        std::vector<std::string> lines;
    };
    // The lines are a selection, not the full output, and their order is not checked. The decimal
    // and the hexadecimal parameter id within a line are the same number.
    const Case cases[] = {
        { clapFile,
          { "library: " + clapFile, "plugin: \"Lanterfell tremolo example\"", "plugin: \"Lanterfell tremolo example (stereo)\"",
            "  id: example.velmorin.lanterfell_trem", "  id: example.velmorin.lanterfell_trem.stereo",
            "      id: 1749086688 (0x6840F1E0)", "      id: 955580568 (0x38F50098)", "    port 0: \"Input\", 2 ch, main" } },
        { lv2Bundle,
          { "plugin: \"Lanterfell tremolo example\"", "plugin: \"Lanterfell tremolo example (stereo)\"",
            "  uri: https://www.velmorin.example/plugins/lanterfell_trem", "  library: " + lv2Bundle + "/lanterfell_trem.so",
            "    port 0: \"Rate\" (rate), control input, default 1, range 0.01 to 20, units hz, logarithmic",
            "    port 1: \"Amount\" (amount), control input, default 0, range 0 to 100, units pc", "  presets: 8" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        const auto r = runTool ({ "info", c.target });
        ASSERT_EQ (r.code, 0) << r.err;
        // The newlines on both sides make the search match whole lines. Without the one at the
        // end, the stereo plug-in's id would satisfy the search for the mono id, which is its
        // beginning. The one put before r.out lets the very first line match.
        for (const auto& line : c.lines)
            EXPECT_NE (("\n" + r.out).find ("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
    }
}

TEST (RenderFormats, OptionsAFormatLacksAndRefusedValuesFailCleanly)
{
    const auto good = path ("refuse_in.wav");
    writeWav (good, testSignal (2400), 48000);
    const auto text = path ("refuse_not_state.bin");
    juce::File (text).replaceWithText ("this is not a state\n");
    const auto preset = path ("refuse.vstpreset");
    // A real preset file, written by the tool itself. When LV2 and CLAP refuse --preset-in, the
    // reason must be the format and not the file's content.
    ASSERT_EQ (runTool ({ "render", bundle, "--in", good, "--out", path ("refuse_p.wav"), "--preset-out", preset, "--quiet" }).code, 0);
    const auto state = path ("refuse_state_out");
    // The file is created, so the failure must be about its extension and not about a missing
    // file.
    const auto wrongExtension = path ("lanterfell_trem.so");
    juce::File (wrongExtension).replaceWithText ("x");

    struct Case
    {
        const char* what;
        std::string target;
        std::vector<std::string> args;
        const char* message;
    };
    // state is the output path in each case that asks for an extra file, be it a state, a preset
    // or a log, so one check at the end covers them. Where a bad state comes with a valid preset,
    // the message must be about the state. The refused rates lie on either side of the range 0.01
    // to 20, and the end value of a ramp, 150, is held to the same range as a set one.
    const Case cases[] = {
        { "LV2 state in", lv2Bundle, { "--state-in", text }, "--state-in does not apply to an LV2 bundle" },
        { "LV2 state out", lv2Bundle, { "--state-out", state }, "--state-out does not apply to an LV2 bundle" },
        { "LV2 preset file in", lv2Bundle, { "--preset-in", preset }, "--preset-in does not apply to an LV2 bundle" },
        { "LV2 preset file out", lv2Bundle, { "--preset-out", state }, "--preset-out does not apply to an LV2 bundle" },
        { "LV2 automation log", lv2Bundle, { "--automation-log", state }, "--automation-log does not apply to an LV2 bundle" },
        { "CLAP preset file in", clapFile, { "--preset-in", preset }, "--preset-in does not apply to a CLAP file" },
        { "CLAP preset file out", clapFile, { "--preset-out", state }, "--preset-out does not apply to a CLAP file" },
        { "VST 3 plug-in choice", bundle, { "--plugin", "stereo" }, "--plugin does not apply to a VST 3 bundle" },
        { "VST 3 preset by name", bundle, { "--preset", "Helicopter" },
          "--preset does not apply to a VST 3 bundle: a VST 3 plug-in's presets are .vstpreset files: load one with --preset-in" },
        { "unknown format", wrongExtension, {}, "cannot tell the plug-in format" },
        { "missing CLAP file", path ("nowhere.clap"), {}, "no such CLAP file" },
        { "missing LV2 bundle", path ("nowhere.lv2"), {}, "no such LV2 bundle" },
        { "CLAP plug-in not in the file", clapFile, { "--plugin", "example.other" }, "has no plug-in 'example.other'" },
        { "LV2 plug-in not in the bundle", lv2Bundle, { "--plugin", "urn:other" }, "has no plug-in 'urn:other'" },
        { "LV2 preset not in the bundle", lv2Bundle, { "--preset", "Nope" }, "has no preset 'Nope'" },
        { "CLAP preset not in the file", clapFile, { "--preset", "Nope", "--state-out", state },
          "the plug-in has no preset 'Nope'; it has: Slow Swell, Classic Amp Tremolo, Fast Chop" },
        { "CLAP stereo preset not in the file", clapFile, { "--plugin", "stereo", "--preset", "Nope" }, "has no preset 'Nope'" },
        { "CLAP preset name with a trailing space", clapFile, { "--preset", "Fast Chop " }, "has no preset 'Fast Chop '" },
        { "CLAP preset after a state that is not one", clapFile, { "--state-in", text, "--preset", "Helicopter" }, "not a CLAP state file" },
        { "CLAP unknown parameter", clapFile, { "--set", "Depth=3" }, "has no parameter 'Depth'" },
        { "LV2 unknown parameter", lv2Bundle, { "--set", "Depth=3" }, "has no parameter 'Depth'" },
        { "CLAP rate above its range", clapFile, { "--set", "Rate=500" }, "Rate refuses the value '500'" },
        { "LV2 rate above its range", lv2Bundle, { "--set", "Rate=500" }, "Rate refuses the value '500'" },
        { "LV2 rate below its range", lv2Bundle, { "--set", "Rate=0.001" }, "Rate refuses the value '0.001'" },
        { "CLAP amount that is no number", clapFile, { "--set", "Amount=loud" }, "Amount refuses the value 'loud'" },
        { "LV2 amount that is no number", lv2Bundle, { "--set", "Amount=loud" }, "Amount refuses the value 'loud'" },
        { "CLAP ramp out of range", clapFile, { "--ramp", "Amount=0:150" }, "Amount refuses the value '150'" },
        { "LV2 ramp out of range", lv2Bundle, { "--ramp", "Amount=0:150" }, "Amount refuses the value '150'" },
        { "CLAP state that is not one", clapFile, { "--state-in", text }, "not a CLAP state file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The address difference is the case's index, so the first case writes refuse_out_0.wav,
        // and no case is blamed for a file that another one left.
        const auto out = path ("refuse_out_" + std::to_string (&c - cases) + ".wav");
        // This path is shared by the cases, so it is cleared before each run; otherwise the last
        // check could find a file from an earlier case.
        juce::File (state).deleteFile();
        std::vector<std::string> args { "render", c.target, "--in", good };
        args.insert (args.end(), c.args.begin(), c.args.end());
        args.insert (args.end(), { "--out", out });
        const auto r = runTool (args);
        EXPECT_EQ (r.code, 1) << r.err;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        EXPECT_FALSE (juce::File (out).exists());
        // A run that fails halfway must clean up too: neither the finished name nor the same name
        // with .partial added may be left behind.
        EXPECT_FALSE (juce::File (out + ".partial").exists());
        EXPECT_FALSE (juce::File (state).exists());
    }
}

} // namespace
