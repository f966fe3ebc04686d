// The CLAP plug-in's administration through the loaded file: lifecycle and
// calls in a wrong order, extensions, audio ports, latency, parameter info,
// values, and the value text against the VST 3 controller's for the same
// normalized values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/param_ids.h"
#include "host/plugin_host.h"

namespace {

using host::ClapBlock;
using host::ClapPlugin;
using host::kAmountId;
using host::kClapMonoId;
using host::kClapStereoId;
using host::kRateId;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Serves as a bad input and as the starting value of results: no expected value here is NaN, so an
// output left unwritten cannot pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rate's default as a normalized value. get_info and a new instance's get_value must give it to
// the last bit, and the typed text "1" reads as it.
constexpr double kDefaultRate = 0.6058715015092473;

// Makes comparisons stricter than ==: 0.0 and -0.0 count as different, and a NaN equals the same
// NaN.
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// ---- Lifecycle ----------------------------------------------------------------

TEST(ClapLifecycle, HostOrderFromCreateToDestroy) {
    for (const char* id : {kClapMonoId, kClapStereoId}) {
        SCOPED_TRACE(id);
        ClapPlugin p(id);
        ASSERT_NE(p.plugin, nullptr);
        ASSERT_TRUE(p.init());
        // Two full rounds on one instance, so that the second activation has to cope with what the
        // first left behind. The reset in between comes while processing and must not end it, as
        // the process call after it shows.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(p.activate(48000, 1, 512));
            ASSERT_TRUE(p.startProcessing());
            // The block has to fit what was agreed: one channel for the mono plug-in and two for
            // the stereo one, and 512 frames, the maximum passed to activate.
            ClapBlock block(std::strcmp(id, kClapMonoId) == 0 ? 1 : 2, 512);
            EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
            p.plugin->reset(p.plugin);
            EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
            p.stopProcessing();
            p.deactivate();
        }
    }
}

// Calls a host makes out of order are answered, and change nothing they
// should not: a second init, activate twice or before init, processing
// before start or after stop, start twice, a bad sample rate.
TEST(ClapLifecycle, WrongOrderIsAnsweredWithoutHarm) {
    ClapPlugin p;
    ASSERT_NE(p.plugin, nullptr);
    ClapBlock block(1, 64);
    EXPECT_FALSE(p.activate(48000)) << "activate before init";
    EXPECT_FALSE(p.startProcessing()) << "start before init";
    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessError);
    // These three return nothing, so what is checked is that they come back at all and that init
    // still succeeds after them. They go straight through the plug-in's record, which makes sure
    // that they reach it.
    p.plugin->reset(p.plugin);
    p.plugin->stop_processing(p.plugin);
    p.plugin->deactivate(p.plugin);

    ASSERT_TRUE(p.init());
    EXPECT_FALSE(p.init()) << "a second init";
    EXPECT_FALSE(p.startProcessing()) << "start while inactive";
    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessError) << "process while inactive";
    // NaN is the value that a plain test such as rate <= 0 lets through, as comparisons with it
    // are false. A refused activate must also leave the plug-in inactive, or the good one after
    // the loop would be turned down as a second activation.
    for (double rate : {0.0, -48000.0, kNaN, kInf, 0.5, 1e300}) {
        EXPECT_FALSE(p.plugin->activate(p.plugin, rate, 1, 64)) << rate;
    }
    ASSERT_TRUE(p.activate(48000, 1, 64));
    EXPECT_FALSE(p.plugin->activate(p.plugin, 48000, 1, 64)) << "activate while active";
    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessError) << "process before start";
    ASSERT_TRUE(p.startProcessing());
    EXPECT_FALSE(p.startProcessing()) << "start while processing";
    // The refused second start must not have ended the processing that was under way.
    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessContinue);
    // The null has to be caught before the record is read. It is passed while processing, so the
    // plug-in's state gives no other reason for the error.
    EXPECT_EQ(p.plugin->process(p.plugin, nullptr), clap::kProcessError);
    // Stop and, further down, deactivate are each called twice in a row. Neither gives a result,
    // so the proof that the second call did no harm lies in what follows: process is refused, and
    // activating at another rate works.
    p.stopProcessing();
    p.stopProcessing();
    EXPECT_EQ(p.plugin->process(p.plugin, block.get()), clap::kProcessError) << "process after stop";
    p.plugin->on_main_thread(p.plugin);
    p.deactivate();
    p.deactivate();
    ASSERT_TRUE(p.activate(44100, 1, 64)) << "reactivation";
}

// A host that gives up after init (or without calling it) destroys at once.
TEST(ClapLifecycle, DestroyWithoutInitOrActivation) {
    { ClapPlugin p; ASSERT_NE(p.plugin, nullptr); }
    { ClapPlugin p; ASSERT_TRUE(p.init()); }
    {
        ClapPlugin p;
        ASSERT_TRUE(p.start(48000));
        p.active = false;  // destroyed while active: the plug-in copes
    }
}

// ---- Extensions -----------------------------------------------------------------

TEST(ClapExtensions, TheFourWeOfferAndNothingElse) {
    ClapPlugin p;
    // Nothing in this test calls init, so the records have to be there from creation on and
    // get_extension has to answer an uninitialised instance. The preset-load extension is offered
    // as well; clap_preset_test.cpp covers it.
    ASSERT_NE(p.params, nullptr);
    ASSERT_NE(p.state, nullptr);
    ASSERT_NE(p.ports, nullptr);
    ASSERT_NE(p.latency, nullptr);
    EXPECT_EQ(p.plugin->get_extension(p.plugin, clap::kExtParams), p.params) << "the same record each time";
    for (const char* id : {"clap.params.", "clap.param", "clap.tail", "clap.gui", "clap.note-ports", "clap.audio-ports-config",
                           "clap.thread-check", "clap.render", "clap.voice-info", ""}) {
        EXPECT_EQ(p.plugin->get_extension(p.plugin, id), nullptr) << id;
    }
    EXPECT_EQ(p.plugin->get_extension(p.plugin, nullptr), nullptr);
    // The casts bring entries of different function types to one type, so that a single loop can
    // test them. A host calls these without a check of its own, hence none may be null.
    for (auto fn : {reinterpret_cast<const void*>(p.params->count), reinterpret_cast<const void*>(p.params->get_info),
                    reinterpret_cast<const void*>(p.params->get_value), reinterpret_cast<const void*>(p.params->value_to_text),
                    reinterpret_cast<const void*>(p.params->text_to_value), reinterpret_cast<const void*>(p.params->flush),
                    reinterpret_cast<const void*>(p.state->save), reinterpret_cast<const void*>(p.state->load),
                    reinterpret_cast<const void*>(p.ports->count), reinterpret_cast<const void*>(p.ports->get),
                    reinterpret_cast<const void*>(p.latency->get)})
        EXPECT_NE(fn, nullptr);
}

TEST(ClapExtensions, OneMainPortEachWayAsAnInPlacePair) {
    struct Case {
        const char* id;
        uint32_t channels;
        const char* type;
    };
    for (const Case& c : {Case{kClapMonoId, 1, "mono"}, Case{kClapStereoId, 2, "stereo"}}) {
        SCOPED_TRACE(c.id);
        ClapPlugin p(c.id);
        ASSERT_TRUE(p.init());
        for (bool input : {true, false}) {
            ASSERT_EQ(p.ports->count(p.plugin, input), 1u);
            clap::clap_audio_port_info info;
            // The pattern makes a field that get leaves unwritten stand out as 0xA5A5A5A5. In a
            // zeroed record, id and in_place_pair would look right without being set, since 0 is
            // what both must hold.
            std::memset(&info, 0xA5, sizeof info);
            ASSERT_TRUE(p.ports->get(p.plugin, 0, input, &info));
            EXPECT_EQ(info.id, 0u);
            EXPECT_STREQ(info.name, input ? "Input" : "Output");
            // Compared whole and not bit by bit, so a further flag, such as one for 64-bit
            // samples, fails too.
            EXPECT_EQ(info.flags, clap::kAudioPortIsMain) << "main, 32-bit only";
            EXPECT_EQ(info.channel_count, c.channels);
            ASSERT_NE(info.port_type, nullptr);
            EXPECT_STREQ(info.port_type, c.type);
            // Port 0 of each direction names port 0 of the other, which tells a host that it may
            // pass one buffer as both input and output.
            EXPECT_EQ(info.in_place_pair, 0u) << "the other direction's port";
            EXPECT_FALSE(p.ports->get(p.plugin, 1, input, &info));
            EXPECT_FALSE(p.ports->get(p.plugin, UINT32_MAX, input, &info));
        }
        EXPECT_FALSE(p.ports->get(p.plugin, 0, true, nullptr));
    }
}

TEST(ClapExtensions, LatencyIsZero) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    ASSERT_TRUE(p.activate(96000));
    EXPECT_EQ(p.latency->get(p.plugin), 0u);
}

// ---- Parameters ---------------------------------------------------------------------

TEST(ClapParams, InfoForRateAndAmount) {
    struct Expected {
        clap::clap_id id;
        const char* name;
        double defaultValue;
    };
    // The array's order is the index order of get_info: Rate is 0 and Amount is 1. The ids are
    // separate numbers, and get_value takes the id, not the index.
    const Expected expected[] = {{kRateId, "Rate", kDefaultRate}, {kAmountId, "Amount", 0.0}};
    for (const char* pluginId : {kClapMonoId, kClapStereoId}) {
        ClapPlugin p(pluginId);
        ASSERT_TRUE(p.init());
        ASSERT_EQ(p.params->count(p.plugin), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(expected[i].name);
            clap::clap_param_info info;
            std::memset(&info, 0xA5, sizeof info);
            ASSERT_TRUE(p.params->get_info(p.plugin, i, &info));
            EXPECT_EQ(info.id, expected[i].id);
            // Equality with this one flag rules out the others, such as stepped, hidden or
            // read-only.
            EXPECT_EQ(info.flags, clap::kParamIsAutomatable);
            EXPECT_EQ(info.cookie, nullptr);
            EXPECT_STREQ(info.name, expected[i].name);
            EXPECT_STREQ(info.module, "");
            // CLAP leaves the range to the plug-in. This one publishes the normalized 0 to 1,
            // which is why the text tests below can give the same number to the VST 3 controller.
            EXPECT_EQ(bits(info.min_value), bits(0.0));
            EXPECT_EQ(bits(info.max_value), bits(1.0));
            EXPECT_EQ(bits(info.default_value), bits(expected[i].defaultValue));
            // Lies outside the range, so a get_value that returned true without writing could not
            // pass for the default.
            double value = -1;
            ASSERT_TRUE(p.params->get_value(p.plugin, info.id, &value));
            EXPECT_EQ(bits(value), bits(expected[i].defaultValue)) << "a new instance holds the defaults";
        }
        clap::clap_param_info info;
        EXPECT_FALSE(p.params->get_info(p.plugin, 2, &info));
        EXPECT_FALSE(p.params->get_info(p.plugin, UINT32_MAX, &info));
        EXPECT_FALSE(p.params->get_info(p.plugin, 0, nullptr));
    }
}

TEST(ClapParams, UnknownIdsAreRefused) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    // 0 and 1 are valid indexes but no ids, so a mix-up of the two shows here. The next two sit
    // right beside the real ids, and the last is the value CLAP reserves for no id.
    for (clap::clap_id id : {0u, 1u, kRateId + 1, kAmountId - 1, clap::kInvalidId}) {
        double value = 0.25;
        EXPECT_FALSE(p.params->get_value(p.plugin, id, &value));
        char text[32] = "untouched";
        EXPECT_FALSE(p.params->value_to_text(p.plugin, id, 0.5, text, sizeof text));
        EXPECT_STREQ(text, "untouched");
        EXPECT_FALSE(p.params->text_to_value(p.plugin, id, "1.00", &value));
        // Covers get_value and text_to_value together: a refusal leaves the caller's variable as
        // it was.
        EXPECT_EQ(value, 0.25);
    }
    double value = 0;
    // From here the id is a known one, so each refusal is down to its null pointer alone.
    EXPECT_FALSE(p.params->get_value(p.plugin, kRateId, nullptr));
    EXPECT_FALSE(p.params->text_to_value(p.plugin, kRateId, nullptr, &value));
    EXPECT_FALSE(p.params->text_to_value(p.plugin, kRateId, "1", nullptr));
    EXPECT_FALSE(p.params->value_to_text(p.plugin, kRateId, 0.5, nullptr, 16));
}

// The VST 3 controller of the module, for the same questions.
struct Vst3Text {
    host::Controller controller;
    // EXPECT and not ASSERT, here and in the two methods below: ASSERT leaves with a bare return,
    // which a constructor and a function with a result do not allow. A failed call is still
    // reported.
    Vst3Text() { EXPECT_EQ(controller.initialize(), vst::kResultOk); }
    std::string text(vst::ParamID id, double normalized) {
        vst::String128 s = {};
        EXPECT_EQ(controller.edit->lpVtbl->getParamStringByValue(controller.edit, id, normalized, s), vst::kResultOk);
        std::string out;
        // Each UTF-16 unit is narrowed to one char, which is right for ASCII texts. The bound of
        // 128 holds even if the controller fills the array without a closing zero.
        for (std::size_t i = 0; i < 128 && s[i] != 0; ++i) out += static_cast<char>(s[i]);
        return out;
    }
    double value(vst::ParamID id, const std::string& text) {
        vst::String128 s = {};
        // With 128 characters or more, the copy fills the array and leaves no closing zero, so the
        // controller has to stop at the array's length. LongTextsAreReadUpToTheControllersLength
        // depends on that.
        for (std::size_t i = 0; i < text.size() && i < 128; ++i) s[i] = static_cast<vst::TChar>(text[i]);
        double v = kNaN;
        EXPECT_EQ(controller.edit->lpVtbl->getParamValueByString(controller.edit, id, s, &v), vst::kResultOk);
        return v;
    }
};

// Shows a missing terminator instead of reading past the buffer: strnlen stops at 256, and the
// string then ends in a run of x that matches no expected text. Capacity is ample here;
// TextFitsTheBufferOrIsRefused tests the tight cases.
std::string clapText(ClapPlugin& p, clap::clap_id id, double normalized) {
    char text[256];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(p.params->value_to_text(p.plugin, id, normalized, text, sizeof text));
    return std::string(text, strnlen(text, sizeof text));
}

// The one table of normalized values, both formats. The text is the VST 3
// controller's; the value read back is the controller's too, unless that
// value, inside the range, shows another text than the one read: then it is
// the nearest value above (within four steps of the last bit) that shows the
// text read. A text of a value outside the range reads as the end it is
// clamped to.
TEST(ClapParams, TextAndValueAsTheVst3ControllerGivesThem) {
    // The ends, values close to them and Rate's default, then two outside the range. For -0.015
    // and 1.5 the search below is skipped, and the end that the controller reads is expected as it
    // is.
    const double table[] = {0.0, 1e-300, 0.003, 0.005, 0.0007, 0.126, 0.25, 0.3, 0.5, kDefaultRate, 0.731, 0.9, 0.999,
                            0.99999999, 1.0, -0.015, 1.5};
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    Vst3Text vst3;
    for (clap::clap_id id : {kRateId, kAmountId}) {
        for (double v : table) {
            SCOPED_TRACE(testing::Message() << std::hex << id << std::dec << " at " << v);
            const std::string text = vst3.text(id, v);
            ASSERT_EQ(clapText(p, id, v), text);
            const double vstValue = vst3.value(id, text);
            ASSERT_TRUE(vstValue >= 0.0 && vstValue <= 1.0) << vstValue;
            double expected = vstValue;
            if (v >= 0.0 && v <= 1.0) {
                // Starts at the controller's own value and stops at once if that shows the text.
                // Otherwise each step goes up by one representable double. This is needed because
                // a text is rounded: the value read from it can fall just below the first one that
                // shows the same digits.
                for (int step = 0; step < 5 && vst3.text(id, expected) != text; ++step) expected = std::nextafter(expected, 2.0);
                ASSERT_EQ(vst3.text(id, expected), text) << "the rule finds a value within four steps";
            }
            double got = kNaN;
            ASSERT_TRUE(p.params->text_to_value(p.plugin, id, text.c_str(), &got));
            EXPECT_EQ(bits(got), bits(expected)) << "text '" << text << "', the controller reads " << vstValue;
        }
    }
}

// Typed texts that the controller reads with the same digits: units,
// trailing characters, signs. A number outside the range reads as the end it
// is clamped to; a text with no number is refused, the value left as it was.
TEST(ClapParams, TypedTextsReadAsTheControllerReadsThem) {
    struct Case {
        clap::clap_id id;
        const char* text;
        bool accepted;
        double expected;
    };
    // Amount reads percent: "12.5%" gives 0.125 and ".5" gives 0.005. Reading ends at the first
    // character that is no part of a plain number, so "1e3" is 1 percent, 0.01, and not 1000. For
    // Rate, "20" is already the upper end and "500" is clamped to it. A leading space or plus sign
    // is refused, as is a sign or a point without a digit.
    const Case cases[] = {
        {kAmountId, "50", true, 0.5},          {kAmountId, "150", true, 1.0},
        {kAmountId, "-5", true, 0.0},          {kAmountId, "12.5%", true, 0.125},
        {kAmountId, "1e3", true, 0.01},        {kAmountId, ".5", true, 0.005},
        {kRateId, "20", true, 1.0},            {kRateId, "0", true, 0.0},
        {kRateId, "-5", true, 0.0},            {kRateId, "500", true, 1.0},
        {kRateId, "1 Hz", true, kDefaultRate}, {kRateId, "1", true, kDefaultRate},
        {kAmountId, "abc", false, 0.0},        {kAmountId, "", false, 0.0},
        {kAmountId, " 5", false, 0.0},         {kAmountId, "+5", false, 0.0},
        {kAmountId, "-", false, 0.0},          {kAmountId, ".", false, 0.0},
        {kRateId, "abc", false, 0.0},          {kAmountId, "\xC3\xA9" "5", false, 0.0},
    };
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    for (const Case& c : cases) {
        // 0.25 is no expected result in the table, so it can only be there afterwards if nothing
        // was written.
        double got = 0.25;
        ASSERT_EQ(p.params->text_to_value(p.plugin, c.id, c.text, &got), c.accepted) << c.text;
        EXPECT_EQ(got, c.accepted ? c.expected : 0.25) << "'" << c.text << "'";
    }
}

// Every normalized value a host may send shows a text that reads back to a
// value showing the same text, on a dense sweep and at the ends.
TEST(ClapParams, TextsRoundTripForEveryValueInRange) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    for (clap::clap_id id : {kRateId, kAmountId}) {
        int failures = 0;
        // Gives 65,537 values for each id and stops after five failures, so that a broken
        // conversion does not flood the log.
        for (int k = 0; k <= 1 << 16 && failures < 5; ++k) {
            // k = 1 and k = 2 give up their grid points for the smallest double above 0 and the
            // largest below 1. The others are k / 65536, exact because the divisor is a power of
            // two, with 0.0 and 1.0 as the ends.
            const double v = k == 1 ? std::nextafter(0.0, 1.0) : k == 2 ? std::nextafter(1.0, 0.0) : static_cast<double>(k) / (1 << 16);
            const std::string text = clapText(p, id, v);
            double back = kNaN;
            ASSERT_TRUE(p.params->text_to_value(p.plugin, id, text.c_str(), &back)) << text;
            EXPECT_TRUE(std::isfinite(back));
            // Compares texts, not values: many neighbouring doubles share one text, so back may
            // well differ from v. What has to hold is that a value shown, typed in again and shown
            // once more looks the same.
            if (clapText(p, id, back) != text) {
                ++failures;
                ADD_FAILURE() << std::hex << id << std::dec << " at " << v << ": '" << text << "' reads back as " << back
                              << ", which shows '" << clapText(p, id, back) << "'";
            }
        }
    }
}

// The text goes into the host's buffer whole or not at all, terminated.
TEST(ClapParams, TextFitsTheBufferOrIsRefused) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // "100.00" takes six characters and a terminator, so 7 is just enough and the 6 further down
    // is one short. The buffer itself has eight bytes, and the last one shows a write past the
    // stated capacity.
    ASSERT_TRUE(p.params->value_to_text(p.plugin, kAmountId, 1.0, buffer, 7));
    EXPECT_STREQ(buffer, "100.00");
    EXPECT_EQ(buffer[7], 'x') << "nothing past the capacity";
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(p.params->value_to_text(p.plugin, kAmountId, 1.0, buffer, 6));
    EXPECT_EQ(buffer[0], 0) << "a refused text leaves an empty one";
    EXPECT_EQ(buffer[6], 'x');
    EXPECT_FALSE(p.params->value_to_text(p.plugin, kAmountId, 1.0, buffer, 0));
    EXPECT_EQ(buffer[0], 0);
    // Values far outside the range and non-finite ones get the controller's short texts.
    Vst3Text vst3;
    // None of these is refused: value_to_text returns true and has to give what the controller
    // gives, NaN and infinities included.
    for (double v : {kNaN, kInf, -kInf, 1e300, -1e300}) {
        for (clap::clap_id id : {kRateId, kAmountId}) {
            char text[256];
            ASSERT_TRUE(p.params->value_to_text(p.plugin, id, v, text, sizeof text)) << v;
            EXPECT_EQ(std::string(text), vst3.text(id, v)) << v;
        }
    }
}

// A text longer than the controller's 128 units is read up to there.
TEST(ClapParams, LongTextsAreReadUpToTheControllersLength) {
    ClapPlugin p;
    ASSERT_TRUE(p.init());
    // With "0." in front this makes 202 characters. Vst3Text::value can pass on the first 128,
    // "0." and 126 ones, while the CLAP side gets the whole string and has to arrive at the same
    // bits.
    const std::string digits(200, '1');
    double got = 0;
    ASSERT_TRUE(p.params->text_to_value(p.plugin, kAmountId, ("0." + digits).c_str(), &got));
    Vst3Text vst3;
    EXPECT_EQ(bits(got), bits(vst3.value(kAmountId, "0." + digits))) << "up to the 128th unit";
}

}  // namespace
