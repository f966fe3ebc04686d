// Real LV2 hosts render a float WAV file through the bundle (LV2_PATH at the
// build's bundle only): lv2apply (lilv-utils), which runs one frame at a
// time, and lv2file with its default blocks of 512 frames and with other
// block sizes, control values and a preset. What they write must equal the
// engine's reference for the same runs bit for bit.
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/lv2_host.h"
#include "host/reference.h"

namespace {

using host::Lv2Run;

// Every case writes noise to a WAV file, starts a host on it through the shell, reads back what
// the host wrote and compares it with the reference. writeWav and readWav move samples as 32-bit
// patterns, so no conversion on the test's side can change or hide a bit. blocks() describes how
// the host is expected to cut the file into runs, and the reference is rendered from that list.
// The file names carry the case's name, and each host's log is kept beside its output.
const std::string kWork = LT_TEST_WORK_DIR;

// Lowest byte first, as WAV wants it on any machine: 16 becomes 10 00 00 00 in hexadecimal.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& s, uint16_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); }
// Starts at the highest byte and shifts down to the lowest. The cast to uint8_t matters where char
// is signed, as a byte of 0xFF would otherwise set all the upper bits. The caller makes sure that
// four bytes are there.
uint32_t get32(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// A 32-bit float WAV file of interleaved frames.
void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, uint32_t rate) {
    // Needs at least one channel, and all channels as long as the first, whose length sets the
    // number of frames.
    const uint16_t count = static_cast<uint16_t>(channels.size());
    const uint32_t frames = static_cast<uint32_t>(channels[0].size());
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& c : channels) put32(data, std::bit_cast<uint32_t>(c[i]));
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of form type, 8 + 16 for the format chunk, 8
    // for the data header, then the samples. 12000 mono frames give 36 + 48000 = 48036.
    put32(wav, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 3);  // IEEE float
    put16(wav, count);
    put32(wav, rate);
    put32(wav, rate * 4u * count);
    put16(wav, static_cast<uint16_t>(4 * count));
    put16(wav, 32);
    wav += "data";
    put32(wav, static_cast<uint32_t>(data.size()));
    wav += data;
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // host opens it.
    std::ofstream(path, std::ios::binary) << wav;
}

// The channels of a 32-bit float WAV file; empty if it is not one.
std::vector<std::vector<float>> readWav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return {};
    uint16_t format = 0, count = 0, bits = 0;
    // Goes from chunk to chunk, since a writer may put others before the samples. The condition
    // keeps the eight header bytes inside the file.
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const uint32_t size = get32(s, at + 4);
        if (id == "fmt ") {
            // The format and the channel count share one 32-bit word: the format in the lower
            // half, the count in the upper.
            format = static_cast<uint16_t>(get32(s, at + 8) & 0xFFFF);
            count = static_cast<uint16_t>(get32(s, at + 8) >> 16);
            bits = static_cast<uint16_t>(get32(s, at + 20) >> 16);
            // In the extensible format the real format code is the first two bytes of the
            // subformat, 24 bytes into the chunk's body and so 32 from its header.
            if (format == 0xFFFE && size >= 40) format = static_cast<uint16_t>(get32(s, at + 32) & 0xFFFF);
        } else if (id == "data") {
            // The format chunk has to come first: until it is read, format is 0 and the samples
            // are refused. The size test keeps the loop below inside the file.
            if (format != 3 || bits != 32 || count == 0 || at + 8 + size > s.size()) return {};
            std::vector<std::vector<float>> channels(count);
            // Stops before an incomplete frame at the end of the data.
            for (uint32_t i = 0; i + 4 * count <= size; i += 4 * count)
                for (uint16_t c = 0; c < count; ++c) channels[c].push_back(std::bit_cast<float>(get32(s, at + 8 + i + 4u * c)));
            return channels;
        }
        // Chunks are padded to an even length, so one of 3 bytes moves the position by 8 + 3 + 1 =
        // 12.
        at += 8 + size + (size & 1);
    }
    return {};
}

#ifndef LT_HOST_ENVIRONMENT
// Has to be a string literal, because runHost joins it to its neighbours at compile time. A value
// set by the build must bring its own space at the end, as LV2_PATH follows directly.
#define LT_HOST_ENVIRONMENT ""
#endif

// Runs a host command line with LV2_PATH at the bundle; its output goes to a log.
int runHost(const std::string& command, const std::string& log) {
    // The paths stand in single quotes and so must not contain one. The result is the raw status
    // of std::system, which the tests compare with 0 alone.
    return std::system((LT_HOST_ENVIRONMENT "LV2_PATH='" LT_LV2_PATH "' " + command + " >'" + log + "' 2>&1").c_str());
}

// The last run takes what is left: 20000 frames in blocks of 512 make 39 full runs and one of 32.
std::vector<Lv2Run> blocks(std::size_t frames, uint32_t block, float rate, float amount) {
    std::vector<Lv2Run> runs;
    for (std::size_t at = 0; at < frames; at += block)
        runs.push_back({static_cast<uint32_t>(std::min<std::size_t>(block, frames - at)), rate, amount});
    return runs;
}

class Lv2RealHosts : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(kWork); }
};

TEST_F(Lv2RealHosts, Lv2applyRendersOneFrameAtATime) {
    struct Case {
        const char* name;
        float rate, amount;
    };
    // The clamped case asks for 30 Hz and 150 %, beyond the ports' 20 and 100. The reference gets
    // the same raw values, so both sides have to limit them alike.
    for (const Case& c : {Case{"classic", 5.5f, 50.0f}, Case{"chop", 12.0f, 100.0f}, Case{"clamped", 30.0f, 150.0f}}) {
        const std::vector<float> x = host::noise(12000, 21);
        const std::string in = kWork + "/lv2apply-in.wav", out = kWork + "/lv2apply-" + c.name + ".wav";
        writeWav(in, {x}, 48000);
        // An output left by an earlier test run could otherwise be read as this one's.
        std::filesystem::remove(out);
        char controls[128];
        // Nine significant digits are enough for any float32 to survive the trip through text, so
        // the host parses the very value the reference uses.
        std::snprintf(controls, sizeof controls, "-c rate %.9g -c amount %.9g", static_cast<double>(c.rate),
                      static_cast<double>(c.amount));
        ASSERT_EQ(runHost(std::string("lv2apply -i '") + in + "' -o '" + out + "' " + controls + " " + host::kLv2MonoUri,
                          out + ".log"),
                  0)
            << c.name << " (log: " << out << ".log)";
        const auto got = readWav(out);
        ASSERT_EQ(got.size(), 1u) << c.name << ": not a mono float WAV";
        // Blocks of one frame make 12000 runs, each with the same controls.
        EXPECT_EQ(host::bitsOf(got[0]), host::bitsOf(host::lv2Reference(48000, blocks(x.size(), 1, c.rate, c.amount), x)))
            << c.name;
    }
}

TEST_F(Lv2RealHosts, Lv2fileRendersInBlocksMonoAndStereo) {
    struct Case {
        const char* name;
        uint32_t block;  // 0: lv2file's default
        bool stereo;
        float rate, amount;
        const char* preset;  // or null: the control values
    };
    // In the preset case the host gets the preset's name and no control values; the 0.08 Hz and 40
    // % are there for the reference, so the preset must hold exactly these as float32.
    const Case cases[] = {
        {"default-blocks", 0, false, 4.0f, 80.0f, nullptr},
        {"blocks-64", 64, false, 0.3f, 100.0f, nullptr},
        {"blocks-1000", 1000, true, 7.0f, 60.0f, nullptr},
        {"blocks-7-stereo", 7, true, 19.0f, 35.0f, nullptr},
        {"preset-tidal-drift", 256, false, static_cast<float>(0.08), 40.0f, "Tidal Drift"},
    };
    for (const Case& c : cases) {
        const std::vector<float> x = host::noise(20000, 23);
        std::vector<float> right = x;
        // The right channel differs from the left in sign and level, so swapped or duplicated
        // channels fail.
        for (float& v : right) v *= -0.5f;
        const std::string in = kWork + "/lv2file-" + c.name + "-in.wav", out = kWork + "/lv2file-" + c.name + ".wav";
        if (c.stereo) writeWav(in, {x, right}, 44100);
        else writeWav(in, {x}, 44100);
        std::filesystem::remove(out);
        std::string options = c.block != 0 ? " -b " + std::to_string(c.block) : "";
        if (c.preset != nullptr) {
            // The quotes keep a name with a space in it one argument.
            options += std::string(" -P '") + c.preset + "'";
        } else {
            char controls[128];
            std::snprintf(controls, sizeof controls, " -p rate:%.9g -p amount:%.9g", static_cast<double>(c.rate),
                          static_cast<double>(c.amount));
            options += controls;
        }
        const std::string command = "lv2file --ignore-clipping -i '" + in + "' -o '" + out + "'" + options + " " +
                                    (c.stereo ? host::kLv2StereoUri : host::kLv2MonoUri);
        ASSERT_EQ(runHost(command, out + ".log"), 0) << c.name << " (log: " << out << ".log)";
        const auto got = readWav(out);
        ASSERT_EQ(got.size(), c.stereo ? 2u : 1u) << c.name << ": not a float WAV of the input's channels";
        // Without a block option the host is expected to use 512 frames, so the reference takes
        // that for 0.
        const auto runs = blocks(x.size(), c.block != 0 ? c.block : 512, c.rate, c.amount);
        EXPECT_EQ(host::bitsOf(got[0]), host::bitsOf(host::lv2Reference(44100, runs, x))) << c.name;
        if (c.stereo) EXPECT_EQ(host::bitsOf(got[1]), host::bitsOf(host::lv2Reference(44100, runs, right))) << c.name;
    }
}

}  // namespace
