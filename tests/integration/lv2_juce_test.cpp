// JUCE 7's LV2 host loads both plug-ins from the bundle and renders through
// them bit for bit: with the defaults, and with each factory preset applied as
// JUCE applies a program. JUCE ignores LV2_PATH and scans ~/.lv2 (and the
// system folders), so the test runs with its own HOME whose .lv2 holds a link
// to the build's bundle.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/factory_presets.h"
#include "host/lv2_host.h"
#include "host/reference.h"

namespace {

using host::Lv2Run;

// Returns null when the URI yields no plug-in or the instance cannot be created, so callers must
// check before use. An instance that is returned has already been prepared for this rate and block
// size.
std::unique_ptr<juce::AudioPluginInstance> load(juce::LV2PluginFormat& format, const char* uri, double rate, int block) {
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, uri);
    if (types.isEmpty()) return nullptr;
    juce::String error;
    auto plugin = format.createInstanceFromDescription(*types[0], rate, block, error);
    if (plugin != nullptr) plugin->prepareToPlay(rate, block);
    return plugin;
}

// Renders x on every channel of the plug-in (channel c scaled by c + 1) in
// blocks of `block`, one processBlock each.
std::vector<std::vector<float>> render(juce::AudioPluginInstance& plugin, int channels, int block,
                                       const std::vector<float>& x) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels));
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - at));
        // The last block is usually shorter: 24000 frames in blocks of 97 leave 41. Resizing makes
        // the plug-in see just those frames, and the final true keeps the memory already
        // allocated.
        buffer.setSize(channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i) buffer.setSample(c, i, x[at + static_cast<std::size_t>(i)] * static_cast<float>(c + 1));
        plugin.processBlock(buffer, midi);
        // The plug-in renders in place, so the buffer now holds output, which is appended to each
        // channel before the next pass overwrites it.
        for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(c)].insert(out[static_cast<std::size_t>(c)].end(),
                                                                                  buffer.getReadPointer(c), buffer.getReadPointer(c) + n);
    }
    return out;
}

// Splits the frames just as render does, so the reference and the plug-in work on the same block
// boundaries: 24000 frames at 512 give 46 full runs and one of 448. Each run carries the same rate
// and amount.
std::vector<Lv2Run> blocks(std::size_t frames, uint32_t block, float rate, float amount) {
    std::vector<Lv2Run> runs;
    for (std::size_t at = 0; at < frames; at += block)
        runs.push_back({static_cast<uint32_t>(std::min<std::size_t>(block, frames - at)), rate, amount});
    return runs;
}

// Repeats render's scaling by c + 1 and computes each channel's reference on its own. As the
// channels carry different signals, swapped or duplicated ones show up. The rate is fixed at
// 48000, so callers must load the plug-in at that rate.
void expectReference(const std::vector<std::vector<float>>& got, const std::vector<Lv2Run>& runs,
                     const std::vector<float>& x, const std::string& what) {
    for (std::size_t c = 0; c < got.size(); ++c) {
        std::vector<float> scaled = x;
        for (float& v : scaled) v *= static_cast<float>(c + 1);
        EXPECT_EQ(host::bitsOf(got[c]), host::bitsOf(host::lv2Reference(48000, runs, scaled))) << what << ", channel " << c;
    }
}

struct PluginCase {
    const char* uri;
    int channels;
};
constexpr PluginCase kPlugins[] = {{host::kLv2MonoUri, 1}, {host::kLv2StereoUri, 2}};

TEST(Lv2JuceHost, FindsBothPluginsInHomeLv2) {
    juce::LV2PluginFormat format;
    // Searches JUCE's default folders, which include the .lv2 folder that main sets up under its
    // own HOME.
    const juce::StringArray found = format.searchPathsForPlugins(format.getDefaultLocationsToSearch(), true, false);
    for (const PluginCase& p : kPlugins) {
        EXPECT_TRUE(found.contains(p.uri)) << p.uri;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, p.uri);
        // An assert and not an expectation, because the lines below dereference the first entry.
        ASSERT_EQ(types.size(), 1) << p.uri;
        EXPECT_EQ(types[0]->numInputChannels, p.channels);
        EXPECT_EQ(types[0]->numOutputChannels, p.channels);
        EXPECT_EQ(types[0]->manufacturerName, "Velmorin");
    }
}

TEST(Lv2JuceHost, RendersTheDefaultsAndEachPresetBitForBit) {
    juce::LV2PluginFormat format;
    const std::vector<float> x = host::noise(24000, 31);
    for (const PluginCase& p : kPlugins) {
        // Neither size divides 24000 evenly, so both also test a short final block.
        for (int block : {512, 97}) {
            auto plugin = load(format, p.uri, 48000, block);
            ASSERT_NE(plugin, nullptr) << p.uri;
            expectReference(render(*plugin, p.channels, block, x), blocks(x.size(), static_cast<uint32_t>(block), 1.0f, 0.0f),
                            x, std::string(p.uri) + " defaults");
        }
        // This instance just answers how many programs there are. Each preset is rendered by a new
        // instance, so no engine state carries over from one to the next.
        auto probe = load(format, p.uri, 48000, 256);
        ASSERT_NE(probe, nullptr);
        ASSERT_EQ(probe->getNumPrograms(), static_cast<int>(std::size(presets::factoryPresets))) << p.uri;
        for (int program = 0; program < probe->getNumPrograms(); ++program) {
            auto plugin = load(format, p.uri, 48000, 256);
            ASSERT_NE(plugin, nullptr);
            const juce::String name = plugin->getProgramName(program);
            const presets::FactoryPreset* row = nullptr;
            // The table row is found by name and not by index, so the host may list the programs
            // in another order than the table does.
            for (const auto& r : presets::factoryPresets)
                if (name == r.name) row = &r;
            ASSERT_NE(row, nullptr) << name;
            // The program is chosen before the first block, as the reference uses the preset's
            // values from the first frame on.
            plugin->setCurrentProgram(program);
            const auto got = render(*plugin, p.channels, 256, x);
            expectReference(got, blocks(x.size(), 256, static_cast<float>(row->rateHz), static_cast<float>(row->amountPercent)),
                            x, std::string(p.uri) + " " + row->name);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A HOME of our own whose .lv2 holds the build's bundle alone.
    const std::filesystem::path home = LT_TEST_WORK_DIR;
    // A link left by an earlier run would make create_directory_symlink throw. remove_all deletes
    // such a link itself and does not follow it, so the build's bundle is untouched.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / ".lv2");
    std::filesystem::create_directory_symlink(LT_LV2_BUNDLE, home / ".lv2" / "lanterfell_trem.lv2");
    // HOME has to be changed before JUCE starts and the tests ask for its default search folders.
    setenv("HOME", home.c_str(), 1);
    // Lives until main returns, so JUCE stays initialised while all the tests run.
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
