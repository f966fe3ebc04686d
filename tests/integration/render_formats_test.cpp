// plugin-render through the three formats: the same input and values give the
// same WAV bytes through the VST 3 bundle, the CLAP file and the LV2 bundle,
// and those samples are the engine's; the stereo plug-ins give the mono
// output on both channels; a state saved through VST 3 or CLAP loads in the
// other; and every option a format lacks, or a value it refuses, ends the run
// with exit code 1, a message and no output.
#include "integration_helpers.h"

#include <bit>

namespace
{
const std::string clapFile = LT_CLAP_FILE;
const std::string lv2Bundle = LT_LV2_BUNDLE;

struct Target
{
    const char* format;
    std::string path;
};
const Target targets[] = { { "VST 3", bundle }, { "CLAP", clapFile }, { "LV2", lv2Bundle } };

std::string fileBytes (const std::string& file) { return juce::File (file).loadFileAsString().toStdString(); }

juce::MemoryBlock rawBytes (const std::string& file)
{
    juce::MemoryBlock data;
    juce::File (file).loadFileAsData (data);
    return data;
}

// Every channel of a WAV file.
std::vector<std::vector<float>> readChannels (const std::string& file)
{
    juce::WavAudioFormat wav;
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
            if (first.empty())
            {
                first = bytes;
                const auto y = readWav (out).samples;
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
    for (const auto& t : { Stereo { "vst3", stereoBundle, {} }, Stereo { targets[1].format, targets[1].path, { "--plugin", "stereo" } },
                           Stereo { targets[2].format, targets[2].path, { "--plugin", "stereo" } } })
    {
        SCOPED_TRACE (t.format);
        const auto out = path (std::string ("stereo_") + t.format + ".wav");
        std::vector<std::string> args { "render", t.path };
        args.insert (args.end(), t.choice.begin(), t.choice.end());
        for (const auto& a : { "--in", in.c_str(), "--out", out.c_str(), "--set", "Rate=4", "--set", "Amount=80", "--quiet" })
            args.push_back (a);
        r = runTool (args);
        ASSERT_EQ (r.code, 0) << r.err;
        const auto channels = readChannels (out);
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
    for (const auto& [from, to] : { std::pair { vst3, clap }, std::pair { clap, vst3 } })
    {
        SCOPED_TRACE (std::string (from.format) + " to " + to.format);
        const auto saved = path ("cross.state"), again = path ("cross_again.state");
        const auto first = path ("cross_first.wav"), second = path ("cross_second.wav");
        auto r = runTool ({ "render", from.path, "--in", in, "--out", first, "--set", "Rate=7", "--set", "Amount=65", "--state-out", saved, "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;
        const auto [rate, amount] = blobValues (stateFileBlob (saved));
        EXPECT_EQ (std::bit_cast<std::uint32_t> (rate), std::bit_cast<std::uint32_t> (7.0f));
        EXPECT_EQ (std::bit_cast<std::uint32_t> (amount), std::bit_cast<std::uint32_t> (65.0f));
        r = runTool ({ "render", to.path, "--in", in, "--out", second, "--state-in", saved, "--state-out", again, "--quiet" });
        ASSERT_EQ (r.code, 0) << r.err;
        EXPECT_TRUE (rawBytes (again) == rawBytes (saved));
        EXPECT_TRUE (fileBytes (second) == fileBytes (first));
    }
}

TEST (RenderFormats, Lv2PresetGivesThePresetsValues)
{
    const auto x = testSignal (5000);
    const auto in = path ("preset_in.wav");
    writeWav (in, x, 48000);
    // Helicopter is Rate 18 Hz, Amount 95 % in the table.
    auto r = runTool ({ "render", lv2Bundle, "--in", in, "--out", path ("preset_lv2.wav"), "--preset", "Helicopter", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    r = runTool ({ "render", bundle, "--in", in, "--out", path ("preset_vst3.wav"), "--set", "Rate=18", "--set", "Amount=95", "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    EXPECT_TRUE (fileBytes (path ("preset_lv2.wav")) == fileBytes (path ("preset_vst3.wav")));
}

TEST (RenderFormats, InfoShowsWhatAHostSeesInEachFormat)
{
    struct Case
    {
        std::string target;
        std::vector<std::string> lines;
    };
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
    ASSERT_EQ (runTool ({ "render", bundle, "--in", good, "--out", path ("refuse_p.wav"), "--preset-out", preset, "--quiet" }).code, 0);
    const auto state = path ("refuse_state_out");
    const auto wrongExtension = path ("lanterfell_trem.so");
    juce::File (wrongExtension).replaceWithText ("x");

    struct Case
    {
        const char* what;
        std::string target;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { "LV2 state in", lv2Bundle, { "--state-in", text }, "--state-in does not apply to an LV2 bundle" },
        { "LV2 state out", lv2Bundle, { "--state-out", state }, "--state-out does not apply to an LV2 bundle" },
        { "LV2 preset file in", lv2Bundle, { "--preset-in", preset }, "--preset-in does not apply to an LV2 bundle" },
        { "LV2 preset file out", lv2Bundle, { "--preset-out", state }, "--preset-out does not apply to an LV2 bundle" },
        { "LV2 automation log", lv2Bundle, { "--automation-log", state }, "--automation-log does not apply to an LV2 bundle" },
        { "CLAP preset file in", clapFile, { "--preset-in", preset }, "--preset-in does not apply to a CLAP file" },
        { "CLAP preset file out", clapFile, { "--preset-out", state }, "--preset-out does not apply to a CLAP file" },
        { "CLAP preset by name", clapFile, { "--preset", "Helicopter" }, "--preset does not apply to a CLAP file" },
        { "VST 3 plug-in choice", bundle, { "--plugin", "stereo" }, "--plugin does not apply to a VST 3 bundle" },
        { "VST 3 preset by name", bundle, { "--preset", "Helicopter" }, "--preset does not apply to a VST 3 bundle" },
        { "unknown format", wrongExtension, {}, "cannot tell the plug-in format" },
        { "missing CLAP file", path ("nowhere.clap"), {}, "no such CLAP file" },
        { "missing LV2 bundle", path ("nowhere.lv2"), {}, "no such LV2 bundle" },
        { "CLAP plug-in not in the file", clapFile, { "--plugin", "example.other" }, "has no plug-in 'example.other'" },
        { "LV2 plug-in not in the bundle", lv2Bundle, { "--plugin", "urn:other" }, "has no plug-in 'urn:other'" },
        { "LV2 preset not in the bundle", lv2Bundle, { "--preset", "Nope" }, "has no preset 'Nope'" },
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
        const auto out = path ("refuse_out_" + std::to_string (&c - cases) + ".wav");
        juce::File (state).deleteFile();
        std::vector<std::string> args { "render", c.target, "--in", good };
        args.insert (args.end(), c.args.begin(), c.args.end());
        args.insert (args.end(), { "--out", out });
        const auto r = runTool (args);
        EXPECT_EQ (r.code, 1) << r.err;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_FALSE (juce::File (out + ".partial").exists());
        EXPECT_FALSE (juce::File (state).exists());
    }
}

} // namespace
