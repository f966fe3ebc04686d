// What the integration tests share: the tool and bundle under test, a scratch
// folder, running plugin-render, WAV files in and out, the test signal, the
// engine's own render to compare with, and the component blob of a saved
// state. Each test program defines LT_PLUGIN_RENDER, LT_BUNDLE_DIR and
// LT_TEST_WORK_DIR.
#pragma once

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/tremolo.h"
#include "host/float_mode.h"
#include "host/memory_stream.h"
#include "host/param_ids.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

inline const std::string tool = LT_PLUGIN_RENDER;
inline const std::string bundle = LT_BUNDLE_DIR;
#ifdef LT_STEREO_BUNDLE_DIR
inline const std::string stereoBundle = LT_STEREO_BUNDLE_DIR;
#endif
inline constexpr unsigned rateId = host::kRateId, amountId = host::kAmountId;

inline juce::File workDir()
{
    static const juce::File dir = []
    {
        auto d = juce::File (LT_TEST_WORK_DIR);
        d.deleteRecursively();
        d.createDirectory();
        return d;
    }();
    return dir;
}

inline std::string path (const std::string& name) { return workDir().getChildFile (name).getFullPathName().toStdString(); }

inline std::string shellQuote (const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

struct RunResult
{
    int code = -1;
    std::string out, err;
};

// Runs plugin-render with `args`; `environment` ("NAME=value ...", already
// quoted) goes in front of the command.
inline RunResult runTool (const std::vector<std::string>& args, const std::string& environment = {})
{
    std::string cmd = environment.empty() ? shellQuote (tool) : environment + " " + shellQuote (tool);
    for (const auto& a : args)
        cmd += " " + shellQuote (a);
    const auto outFile = path ("last.stdout"), errFile = path ("last.stderr");
    cmd += " >" + shellQuote (outFile) + " 2>" + shellQuote (errFile) + " </dev/null";
    const int status = std::system (cmd.c_str());
    RunResult r;
    r.code = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    r.out = juce::File (outFile).loadFileAsString().toStdString();
    r.err = juce::File (errFile).loadFileAsString().toStdString();
    return r;
}

inline void writeWav (const std::string& file, const std::vector<float>& x, double sr)
{
    juce::File f (file);
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (f), sr, 1, 32, {}, 0));
    ASSERT_NE (w, nullptr);
    const float* chans[] = { x.data(), nullptr };
    ASSERT_TRUE (w->writeFromFloatArrays (chans, 1, (int) x.size()));
}

// A file of one channel per vector, all of the same length.
inline void writeWavChannels (const std::string& file, const std::vector<std::vector<float>>& channels, double sr)
{
    juce::File f (file);
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (
        wav.createWriterFor (new juce::FileOutputStream (f), sr, (unsigned int) channels.size(), 32, {}, 0));
    ASSERT_NE (w, nullptr);
    std::vector<const float*> chans;
    for (const auto& c : channels)
        chans.push_back (c.data());
    chans.push_back (nullptr);
    ASSERT_TRUE (w->writeFromFloatArrays (chans.data(), (int) channels.size(), (int) channels[0].size()));
}

struct Wav
{
    std::vector<float> samples;
    double sampleRate = 0;
    unsigned bits = 0;
    bool isFloat = false;
};

inline Wav readWav (const std::string& file)
{
    Wav out;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> r (wav.createReaderFor (new juce::FileInputStream (juce::File (file)), true));
    if (r == nullptr)
        return out;
    out.sampleRate = r->sampleRate;
    out.bits = r->bitsPerSample;
    out.isFloat = r->usesFloatingPointData;
    out.samples.resize ((size_t) r->lengthInSamples);
    float* dest[] = { out.samples.data() };
    r->read (dest, 1, 0, (int) r->lengthInSamples);
    return out;
}

// A repeatable signal over the whole range, with some very small samples.
inline std::vector<float> testSignal (std::size_t n)
{
    std::vector<float> x (n);
    std::uint32_t s = 0x2545F491u;
    for (std::size_t i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const float u = (float) ((double) (s >> 8) / 8388608.0 - 1.0);
        x[i] = (i % 97 == 0) ? u * 1e-38f : u;
    }
    return x;
}

using Changes = std::map<std::size_t, std::vector<std::pair<std::size_t, float>>>; // block start -> (index, plain)

// The engine as the processor drives it: values at activation, then per-block changes at block start.
inline std::vector<float> engineRender (const std::vector<float>& x, double sr, int block, float rate, float amount,
                                 const Changes& changes)
{
    tremoloEngine e;
    tremoloInit (e);
    pluginSetParameter (e, 0, rate);
    pluginSetParameter (e, 1, amount);
    tremoloReset (e, (float) sr);
    std::vector<float> y (x.size());
    const host::FloatModeScope mode; // as the process callback sets it
    for (std::size_t pos = 0; pos < x.size(); pos += (std::size_t) block)
    {
        if (auto it = changes.find (pos); it != changes.end())
            for (auto [index, plain] : it->second)
                pluginSetParameter (e, index, plain);
        const int n = (int) std::min<std::size_t> ((std::size_t) block, x.size() - pos);
        tremoloProcess (e, x.data() + pos, y.data() + pos, n);
    }
    return y;
}

// Index of the first sample whose bits differ, or -1.
inline long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;
    return -1;
}

// A state file the tool wrote: the component's blob itself, as a CLAP host saves it too.
inline std::vector<std::uint8_t> stateFileBlob (const std::string& file)
{
    juce::MemoryBlock data;
    juce::File (file).loadFileAsData (data);
    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
    return { bytes, bytes + data.getSize() };
}

// The two float32 plain values of a blob of the published size; NaN for any other size.
inline std::pair<float, float> blobValues (const std::vector<std::uint8_t>& blob)
{
    EXPECT_EQ (blob.size(), host::kBlobSize);
    if (blob.size() != host::kBlobSize)
        return { NAN, NAN };
    return { host::blobSlot (blob, 0), host::blobSlot (blob, 1) };
}
