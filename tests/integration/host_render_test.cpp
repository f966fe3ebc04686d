// The bundle in a real host: plugin-render (JUCE's VST 3 hosting) loads it, and
// what it reports and renders is checked against the parameter tables and,
// bit for bit, against the tremolo engine run directly.
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "integration_helpers.h"
#include "params/parameters.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The processor's two plain float32 values, from the component blob the tool saves as the state file.
std::pair<float, float> stateValues (const std::string& file) { return blobValues (stateFileBlob (file)); }

// The processor's plain value for a normalized value the host sent as float.
float plainOf (std::size_t index, float normalized)
{
    // The float is widened to double before it is mapped, so whatever rounding the host's float
    // brought in stays in the result. The order is map, snap, clamp, then narrow: clamping last
    // keeps a snapped value inside the row's range, and the cast gives the float32 that the state
    // blob holds and pluginSetParameter receives.
    const auto& row = parameterInData[index];
    return (float) clampValue (row, snapValue (row, normalizedToPlain (row, (double) normalized)));
}

// The processor's plain value for a value set by its text: the plug-in parses
// the text to a normalized double, which the host hands on as float.
float plainFromText (std::size_t index, double parsedPlain)
{
    // Rounding to float in the middle can move the result off the number that was typed, so tests
    // compare against this function and not against a literal such as 4.0f.
    return plainOf (index, (float) plainToNormalized (parameterInData[index], parsedPlain));
}

// Per-block normalized values the host sent, turned into the processor's plain values.
Changes changesFromLog (const std::string& file)
{
    // Keys are the frame positions at which blocks start, the same keys engineRender looks up
    // while it steps through the signal.
    Changes c;
    std::ifstream in (file);
    long long pos;
    unsigned id;
    double norm;
    // Each record is three fields split by white space: position, parameter id, normalized value.
    // Reading ends at the end of the file or at the first field that does not parse, and a file
    // that cannot be opened gives an empty map.
    while (in >> pos >> id >> norm)
    {
        // The log names parameters by their VST 3 id while the engine counts them by index: rateId
        // becomes 0, and any other id is taken as the amount, 1.
        const std::size_t index = id == rateId ? 0 : 1;
        // Several points at one position share an entry and keep the order of the log, which is
        // also the order in which engineRender applies them.
        c[(std::size_t) pos].push_back ({ index, plainOf (index, (float) norm) });
    }
    return c;
}

// Returns what follows the key up to the end of that line: with "latency: " the line "latency: 0
// samples" gives "0 samples". The key is matched anywhere in the text, and `from` sets where the
// search starts, so a label that occurs in several sections can be read from the wanted one.
std::string lineAfter (const std::string& text, const std::string& key, std::size_t from = 0)
{
    const auto at = text.find (key, from);
    // A missing key comes back as a marker text instead of failing here, so the caller's EXPECT_EQ
    // prints which key was not found. A `from` of npos, from a section header that is absent, ends
    // here too.
    if (at == std::string::npos)
        return "<missing " + key + ">";
    const auto end = text.find ('\n', at);
    // With no newline after the key, end is npos and the length is huge; substr cuts it to the
    // rest of the text, so a last line without a line end still reads correctly.
    return text.substr (at + key.size(), end - at - key.size());
}

//==============================================================================
// What the tool reports for each bundle: the mono module and the stereo one.
struct InfoCase
{
    // Also becomes the last part of the test's name, where GoogleTest takes just letters, digits
    // and underscores.
    const char* label;
    std::string bundle;
    std::string name;
    const char* channels;
    const char* layout;
    const char* monoAccepted;
    const char* stereoAccepted;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as InfoCase. Failures then show the label instead of raw bytes.
void PrintTo (const InfoCase& c, std::ostream* os) { *os << c.label; }

class HostInfo : public ::testing::TestWithParam<InfoCase>
{
};

// The two rows mirror each other: each module must accept its own channel layout and refuse the
// other's, so a bundle built with the wrong channel count fails on several lines.
INSTANTIATE_TEST_SUITE_P (Bundles, HostInfo,
                          ::testing::Values (InfoCase { "mono", bundle, "Lanterfell tremolo example", "1 in, 1 out", "Mono (1 ch)",
                                                        "accepted", "refused" },
                                             InfoCase { "stereo", stereoBundle, "Lanterfell tremolo example (stereo)", "2 in, 2 out",
                                                        "Stereo (2 ch)", "refused", "accepted" }),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST_P (HostInfo, ReportsBothClassesTheBusesAndTheParameters)
{
    const auto& want = GetParam();
    const auto r = runTool ({ "info", want.bundle });
    ASSERT_EQ (r.code, 0) << r.err;
    const auto& o = r.out;

    EXPECT_EQ (lineAfter (o, "classes: "), "2");
    // These offsets mark where each class's section begins. Labels such as "category: " occur once
    // per class, and searching from c0 or c1 picks the right one; the asserts stop the test before
    // a bad offset is used.
    const auto c0 = o.find ("class 0: "), c1 = o.find ("class 1: ");
    ASSERT_NE (c0, std::string::npos);
    ASSERT_NE (c1, std::string::npos);
    EXPECT_EQ (lineAfter (o, "class 0: "), "\"" + want.name + "\"");
    EXPECT_EQ (lineAfter (o, "category: ", c0), "\"Audio Module Class\"");
    EXPECT_EQ (lineAfter (o, "subcategories: ", c0), "\"Fx|Modulation\"");
    EXPECT_EQ (lineAfter (o, "version: ", c0), "\"1.3.0.1\"");
    EXPECT_EQ (lineAfter (o, "class 1: "), "\"" + want.name + " Controller\"");
    EXPECT_EQ (lineAfter (o, "category: ", c1), "\"Component Controller Class\"");
    EXPECT_EQ (lineAfter (o, "subcategories: ", c1), "\"\"");
    // The key includes the "0x", so just the hexadecimal digits are left to compare: "10" means
    // 16.
    EXPECT_EQ (lineAfter (o, "flags 0x", o.find ("factory: ")), "10");

    // What JUCE makes of them as a plug-in.
    EXPECT_EQ (lineAfter (o, "plugin: "), "\"" + want.name + "\"");
    EXPECT_EQ (lineAfter (o, "  category: ", o.find ("plugin: ")), "\"Fx|Modulation\"");
    EXPECT_EQ (lineAfter (o, "channels: "), want.channels);
    EXPECT_EQ (lineAfter (o, "latency: "), "0 samples");
    EXPECT_EQ (lineAfter (o, "input buses: "), "1");
    // Both bus lists contain a "bus 0: " line, so the search starts at the list's own heading. The
    // std::string at the front is needed for the + to join text, as two plain C strings cannot be
    // added.
    EXPECT_EQ (lineAfter (o, "bus 0: ", o.find ("input buses: ")), std::string ("\"Input\", default ") + want.layout + ", enabled by default");
    EXPECT_EQ (lineAfter (o, "output buses: "), "1");
    EXPECT_EQ (lineAfter (o, "bus 0: ", o.find ("output buses: ")), std::string ("\"Output\", default ") + want.layout + ", enabled by default");
    EXPECT_EQ (lineAfter (o, "mono in / mono out: "), want.monoAccepted);
    EXPECT_EQ (lineAfter (o, "stereo in / stereo out: "), want.stereoAccepted);

    EXPECT_EQ (lineAfter (o, "parameters: "), "2");
    struct Expected
    {
        const char* header;
        unsigned id;
        const char* units;
        const char* normalizedDefault;
        // Any one of these texts is accepted, as the displayed default depends on how the
        // normalized value was rounded on its way to the text call.
        std::vector<std::string> defaultTexts;
        const char *minimum, *maximum;
    };
    // JUCE hands value-text calls a float normalized value: Rate's default,
    // 1 Hz in double, then reads back a hair below 1 and truncates to "0.99".
    const Expected table[] = {
        { "parameter 0: \"Rate\"", rateId, "\"Hz\"", "0.605871", { "\"0.99\"", "\"1.00\"" }, "\"0.00\"", "\"19.99\"" },
        { "parameter 1: \"Amount\"", amountId, "\"%\"", "0.000000", { "\"0.00\"" }, "\"0.00\"", "\"100.00\"" },
    };
    for (const auto& e : table)
    {
        SCOPED_TRACE (e.header);
        // All further lookups for this parameter start from its header, since labels such as "id:
        // " and "units: " occur once for each parameter.
        const auto at = o.find (e.header);
        ASSERT_NE (at, std::string::npos);
        EXPECT_EQ (lineAfter (o, "id: ", at), std::to_string (e.id));
        EXPECT_EQ (lineAfter (o, "units: ", at), e.units);
        const auto def = lineAfter (o, "default: ", at);
        const auto space = def.find (' ');
        // The line has the form "0.99" (normalized 0.605871), with the quotes part of the text.
        // The first space splits it: the piece before it must be one of the accepted texts, the
        // piece after it must match the normalized default exactly.
        EXPECT_NE (std::find (e.defaultTexts.begin(), e.defaultTexts.end(), def.substr (0, space)), e.defaultTexts.end()) << def;
        EXPECT_EQ (def.substr (space + 1), std::string ("(normalized ") + e.normalizedDefault + ")");
        EXPECT_EQ (lineAfter (o, "minimum: ", at), e.minimum);
        EXPECT_EQ (lineAfter (o, "maximum: ", at), e.maximum);
        EXPECT_EQ (lineAfter (o, "steps: ", at), "continuous");
        EXPECT_EQ (lineAfter (o, "automatable: ", at), "yes");
    }
}

//==============================================================================
struct RateAndBlock
{
    double sr;
    int block;
};

// Names the case in failure output; like the one for InfoCase, it must share the namespace of its
// type.
void PrintTo (const RateAndBlock& p, std::ostream* os) { *os << p.sr << " Hz, block " << p.block; }

class HostRender : public ::testing::TestWithParam<RateAndBlock>
{
};

TEST_P (HostRender, OutputEqualsTheEngineBitForBit)
{
    const auto [sr, block] = GetParam();
    // Gives each case its own scratch files, for example in_44100_512.wav, so a leftover from
    // another rate or block size cannot be read by mistake.
    const std::string tag = std::to_string ((int) sr) + "_" + std::to_string (block);
    // A quarter second, and at least a few blocks of the largest size.
    const auto n = (std::size_t) std::max<double> (sr * 0.25, 3.5 * block);
    // At 44100 Hz with blocks of 4096, n is the larger of 11025 and 14336. That makes three full
    // blocks and a last one of 2048 frames, so a short final block is covered as well.
    const auto x = testSignal (n);
    const auto in = path ("in_" + tag + ".wav"), out = path ("out_" + tag + ".wav"), state = path ("state_" + tag);
    writeWav (in, x, sr);

    const auto r = runTool ({ "render", bundle, "--in", in, "--out", out, "--block", std::to_string (block), "--set", "Rate=4",
                              "--set", "Amount=80", "--state-out", state, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;

    const auto y = readWav (out);
    EXPECT_EQ (y.sampleRate, sr);
    // The bit comparison below needs unquantised samples: an integer file would round them and
    // differ from the engine for reasons that have nothing to do with the plug-in.
    EXPECT_TRUE (y.isFloat);
    EXPECT_EQ (y.bits, 32u);

    // The values the processor holds, straight from its state blob.
    const auto [rate, amount] = stateValues (state);
    // Comparing the bit patterns is stricter than comparing floats, since it also tells 0.0 from
    // -0.0. A blob of the wrong size yields NaN from blobValues, which fails here too.
    EXPECT_EQ (std::bit_cast<uint32_t> (rate), std::bit_cast<uint32_t> (plainFromText (0, 4.0)));
    EXPECT_EQ (std::bit_cast<uint32_t> (amount), std::bit_cast<uint32_t> (plainFromText (1, 80.0)));

    // The settings arrive with the first block, after activation at the defaults.
    const auto expected = engineRender (x, sr, block, 1.0f, 0.0f, { { 0, { { 0, rate }, { 1, amount } } } });
    // -1 means equal length and no differing bit. Any other number is the index of the first
    // sample that differs, or 0 when the lengths differ.
    EXPECT_EQ (firstDifference (y.samples, expected), -1);
}

std::vector<RateAndBlock> rateAndBlockTable()
{
    std::vector<RateAndBlock> t;
    // Four rates by four block sizes make 16 cases, from blocks of a single frame, where each
    // sample is its own process call, up to 4096.
    for (double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 32, 512, 4096 })
            t.push_back ({ sr, block });
    return t;
}

// The rate is cast to int because a decimal point is not allowed in a test name; a case reads, for
// example, 44100Hz_block512.
INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HostRender, ::testing::ValuesIn (rateAndBlockTable()),
                          [] (const auto& info) { return std::to_string ((int) info.param.sr) + "Hz_block" + std::to_string (info.param.block); });

//==============================================================================
// A stereo file of two different signals through the stereo bundle: each
// channel is, bit for bit, the mono bundle's render of that channel alone,
// with the same values and automation at the same blocks.
TEST (HostStereo, EachChannelEqualsTheMonoBundlesRender)
{
    const double sr = 44100;
    for (int block : { 1, 64, 512 })
    {
        SCOPED_TRACE (block);
        auto left = testSignal (9000), right = testSignal (9000);
        // Reversing keeps the same set of sample values but puts them in another order, so the
        // channels differ while covering the same range.
        std::reverse (right.begin(), right.end());
        const auto in = path ("st_in.wav"), inLeft = path ("st_in_l.wav"), inRight = path ("st_in_r.wav");
        writeWavChannels (in, { left, right }, sr);
        writeWav (inLeft, left, sr);
        writeWav (inRight, right, sr);
        // All three runs share these arguments. The ramp is spread over the blocks of the file, so
        // the mono and stereo runs match just when length and block size are the same too.
        const std::vector<std::string> settings { "--block", std::to_string (block), "--set", "Rate=6", "--ramp", "Amount=10:90", "--quiet" };
        const auto run = [&] (const std::string& b, const std::string& input, const std::string& output)
        {
            std::vector<std::string> args { "render", b, "--in", input, "--out", output };
            args.insert (args.end(), settings.begin(), settings.end());
            return runTool (args);
        };
        auto r = run (stereoBundle, in, path ("st_out.wav"));
        ASSERT_EQ (r.code, 0) << r.err;
        r = run (bundle, inLeft, path ("st_out_l.wav"));
        ASSERT_EQ (r.code, 0) << r.err;
        r = run (bundle, inRight, path ("st_out_r.wav"));
        ASSERT_EQ (r.code, 0) << r.err;

        juce::WavAudioFormat wav;
        // The reader takes over the stream, and the true argument has the stream deleted if no
        // reader can be made. The file is read here directly because readWav fetches a single
        // channel.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (juce::File (path ("st_out.wav"))), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->numChannels, 2u);
        // outRight takes its size from outLeft, which must therefore be declared first.
        std::vector<float> outLeft ((size_t) reader->lengthInSamples), outRight (outLeft.size());
        float* dest[] = { outLeft.data(), outRight.data() };
        reader->read (dest, 2, 0, (int) reader->lengthInSamples);
        const auto monoLeft = readWav (path ("st_out_l.wav")).samples, monoRight = readWav (path ("st_out_r.wav")).samples;
        ASSERT_EQ (outLeft.size(), monoLeft.size());
        EXPECT_EQ (firstDifference (outLeft, monoLeft), -1);
        EXPECT_EQ (firstDifference (outRight, monoRight), -1);
        // With equal channels, a bundle that swapped them or copied one to both would pass the two
        // checks above.
        EXPECT_NE (firstDifference (outLeft, outRight), -1) << "the two channels must differ for this to tell";
    }
}

//==============================================================================
TEST (HostAutomation, AChangeTakesEffectAtTheNextBlock)
{
    const double sr = 48000;
    const int block = 256;
    const auto x = testSignal (24000);
    const auto in = path ("auto_in.wav"), out = path ("auto_out.wav"), log = path ("auto.log");
    writeWav (in, x, sr);
    // Rate is both set to 7 and ramped from 2 to 9. The expected render is built from the logged
    // points alone and never uses 7, so the match also shows that the ramp's first point replaces
    // the set value before any audio is processed.
    const auto r = runTool ({ "render", bundle, "--in", in, "--out", out, "--block", std::to_string (block), "--set", "Rate=7",
                              "--ramp", "Amount=0:100", "--ramp", "Rate=2:9", "--automation-log", log, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    const auto changes = changesFromLog (log);
    // Both parameters' points at a position fall into one map entry, so the size counts blocks and
    // not points: 24000 frames in blocks of 256 give 94, the last holding 192 frames.
    ASSERT_EQ (changes.size(), (x.size() + block - 1) / block); // one point per parameter and block

    const auto y = readWav (out).samples;
    EXPECT_EQ (firstDifference (y, engineRender (x, sr, block, 1.0f, 0.0f, changes)), -1);

    // The comparison sees a change that lands one block late.
    Changes late;
    // Each block's points move to the start of the following block. The last entry lands at 24064,
    // past the end of the signal, and is never looked up.
    for (const auto& [pos, c] : changes)
        late[pos + block] = c;
    // Block 0 gets its own points back, so the late version starts correctly and differs from the
    // true one by the delay alone.
    late[0] = changes.at (0);
    EXPECT_NE (firstDifference (y, engineRender (x, sr, block, 1.0f, 0.0f, late)), -1);
}

//==============================================================================
TEST (HostState, SavedAndRestoredStateReproducesValuesAndOutput)
{
    const double sr = 44100;
    const auto x = testSignal (20000);
    const auto in = path ("state_in.wav"), first = path ("state_first.wav"), second = path ("state_second.wav");
    const auto saved = path ("saved.state"), resaved = path ("resaved.state");
    writeWav (in, x, sr);

    // No block size is passed here or in the second run; the engine render at the end of the test
    // uses 512.
    auto r = runTool ({ "render", bundle, "--in", in, "--out", first, "--set", "Rate=3.3", "--set", "Amount=65", "--state-out",
                        saved, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    const auto values = stateValues (saved);
    // 3.3 has no exact binary form, so the expected value has to take the same path through a
    // float normalized value as the one the host sent.
    EXPECT_EQ (std::bit_cast<uint32_t> (values.first), std::bit_cast<uint32_t> (plainFromText (0, 3.3)));
    EXPECT_EQ (std::bit_cast<uint32_t> (values.second), std::bit_cast<uint32_t> (plainFromText (1, 65.0)));

    // Reopened: the restored values reach the engine with the first block, as
    // the set ones did, so the session renders the same samples again.
    r = runTool ({ "render", bundle, "--in", in, "--out", second, "--state-in", saved, "--state-out", resaved, "--quiet" });
    ASSERT_EQ (r.code, 0) << r.err;
    // The second run is given no --set, so equal values here must have come from the saved state.
    const auto again = stateValues (resaved);
    // A pair of two floats has no padding, so comparing its bytes compares exactly the two values.
    EXPECT_EQ (std::memcmp (&again, &values, sizeof values), 0);
    const auto y = readWav (second).samples;
    EXPECT_EQ (firstDifference (y, readWav (first).samples), -1);
    // Comparing with the engine as well keeps two renders that are wrong in the same way from
    // passing.
    EXPECT_EQ (firstDifference (y, engineRender (x, sr, 512, 1.0f, 0.0f, { { 0, { { 0, values.first }, { 1, values.second } } } })), -1);

}

//==============================================================================
TEST (HostErrors, BadInputsFailClearlyAndLeaveNoOutput)
{
    // A valid input file, so that each row below that uses it fails for the one reason it names.
    const auto good = path ("err_in.wav");
    writeWav (good, testSignal (4800), 48000);
    const auto text = path ("not_audio.wav");
    juce::File (text).replaceWithText ("this is not a wave file\n");
    const auto emptyDir = path ("empty.vst3");
    juce::File (emptyDir).createDirectory();

    struct Case
    {
        // `what` labels the row in failure output; `message` is a fragment that must occur
        // somewhere in the tool's error output, not the whole text.
        const char* what;
        std::string bundle;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { "missing bundle", path ("nowhere.vst3"), { "--in", good }, "no such bundle" },
        { "folder without a module", emptyDir, { "--in", good }, "has no module library" },
        { "missing input", bundle, { "--in", path ("nothing.wav") }, "no such input file" },
        { "input that is not audio", bundle, { "--in", text }, "not an audio file" },
        { "unknown parameter", bundle, { "--in", good, "--set", "Depth=3" }, "has no parameter 'Depth'" },
        { "rate above its range", bundle, { "--in", good, "--set", "Rate=500" }, "Rate refuses the value '500'" },
        { "rate below its range", bundle, { "--in", good, "--set", "Rate=0.001" }, "Rate refuses the value '0.001'" },
        { "amount that is no number", bundle, { "--in", good, "--set", "Amount=loud" }, "Amount refuses the value 'loud'" },
        { "negative amount", bundle, { "--in", good, "--set", "Amount=-5" }, "Amount refuses the value '-5'" },
        { "ramp out of range", bundle, { "--in", good, "--ramp", "Amount=0:150" }, "Amount refuses the value '150'" },
        { "state file that is not one", bundle, { "--in", good, "--state-in", text }, "not a VST 3 state file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The distance from the start of the array is the row's index, so each row checks its own
        // output name, such as err_out_0.wav. The loop variable must stay a reference, as a copy
        // would not lie inside the array.
        const auto out = path ("err_out_" + std::to_string (&c - cases) + ".wav");
        std::vector<std::string> args { "render", c.bundle };
        args.insert (args.end(), c.args.begin(), c.args.end());
        args.insert (args.end(), { "--out", out });
        const auto r = runTool (args);
        // Exactly 1 is wanted: a tool killed by a signal is reported as 128 plus the signal number
        // and does not pass as a clean refusal.
        EXPECT_EQ (r.code, 1) << r.err;
        EXPECT_NE (r.err.find (c.message), std::string::npos) << r.err;
        // Neither the output nor its .partial sibling may exist afterwards, so a refused run
        // cannot be taken for a finished or half-written render.
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_FALSE (juce::File (out + ".partial").exists());
    }
}

} // namespace
