// The bundle as LV2 hosts see it, through lilv with LV2_PATH at the build's
// bundle only: discovery, every port's metadata, the presets and their values
// (against the VST 3 preset files of the same build), and renders through
// lilv's instances, bit for bit against the engine's reference, against the
// VST 3 module fed the same float32 plain values at the same block
// boundaries, and stereo against mono.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/urid/urid.h>

#include "core/factory_presets.h"
#include "host/lv2_host.h"
#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "host/preset_files.h"
#include "host/process_block.h"
#include "host/reference.h"

namespace {

using host::Lv2Run;

// Both prefixes end in the hash sign, so a class or property name can be appended directly to form
// a full URI.
constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";

// One lilv world for the whole program, loaded from LV2_PATH as hosts load it.
struct World {
    // The member initializer runs before the constructor body, so the world exists by the time
    // lilv_world_load_all is called on it.
    LilvWorld* world = lilv_world_new();
    World() { lilv_world_load_all(world); }
    ~World() { lilv_world_free(world); }
    // Returns a new node that the caller has to free; Node below does that through its destructor.
    LilvNode* uri(const std::string& u) const { return lilv_new_uri(world, u.c_str()); }
};
// The static is built on the first call, so bundles are discovered inside the first test that
// needs them and LV2_PATH must be set by then. Later calls share the same world, and plug-in
// pointers taken from it stay valid until the program exits.
World& world() {
    static World w;
    return w;
}

// Nodes made for one query, freed at the end of the scope.
struct Node {
    LilvNode* node;
    explicit Node(const std::string& uri) : node(world().uri(uri)) {}
    ~Node() { lilv_node_free(node); }
    // A copy would free the same lilv node twice. Deleting the copy constructor also leaves the
    // type without an implicit move, so a Node stays in the scope that made it.
    Node(const Node&) = delete;
    // Lets a Node be passed straight to lilv calls that take a const node. The pointer is borrowed
    // and ends with the Node.
    operator const LilvNode*() const { return node; }
};

// Looks the plug-in up in the shared world and gives null if the URI was not discovered. The
// result belongs to the world and must not be freed; the URI node is just the search key and goes
// away on return.
const LilvPlugin* find(const char* uri) {
    Node u(uri);
    return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world().world), u);
}

// A URID map for lilv's state functions.
struct UridMap {
    std::vector<std::string> uris;
    // The handle is this object's own address, so a copied UridMap would still write into the
    // original; pass it by reference, as lv2Presets does. The lambda captures nothing because the
    // LV2 struct holds a plain C function pointer.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                         auto* self = static_cast<UridMap*>(h);
                         // An ID is the index plus one, since LV2 reserves 0 for "no ID". The
                         // first URI mapped gets 1, the second 2, and asking for the first again
                         // finds index 0 and returns 1.
                         for (std::size_t i = 0; i < self->uris.size(); ++i)
                             if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
                         self->uris.emplace_back(uri);
                         // After the append the size equals the new index plus one, so this
                         // matches what a later lookup of the same URI returns.
                         return static_cast<LV2_URID>(self->uris.size());
                     }};
};

// The count of two, together with finding both URIs in the loop, is what rules out any further
// plug-in in the bundle.
TEST(Lv2Discovery, FindsBothPluginsAndNothingElse) {
    const LilvPlugins* all = lilv_world_get_all_plugins(world().world);
    EXPECT_EQ(lilv_plugins_size(all), 2u);
    struct Case {
        const char* uri;
        const char* name;
    };
    for (const Case& c : {Case{host::kLv2MonoUri, "Lanterfell tremolo example"},
                          Case{host::kLv2StereoUri, "Lanterfell tremolo example (stereo)"}}) {
        const LilvPlugin* p = find(c.uri);
        ASSERT_NE(p, nullptr) << c.uri;
        EXPECT_TRUE(lilv_plugin_verify(p)) << c.uri;
        LilvNode* name = lilv_plugin_get_name(p);
        EXPECT_STREQ(lilv_node_as_string(name), c.name);
        lilv_node_free(name);
        Node type("http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
        Node modulator(std::string(kLv2) + "ModulatorPlugin");
        LilvNodes* types = lilv_plugin_get_value(p, type);
        EXPECT_TRUE(lilv_nodes_contains(types, modulator)) << c.uri;
        lilv_nodes_free(types);
        // The three lilv getters share one signature, so a table of function pointers lets one
        // loop check them. Each returns a new node, which is freed after its string has been
        // compared.
        const struct {
            LilvNode* (*get)(const LilvPlugin*);
            const char* want;
        } authors[] = {{lilv_plugin_get_author_name, "Velmorin"},
                       {lilv_plugin_get_author_email, "mailto:support@velmorin.example"},
                       {lilv_plugin_get_author_homepage, "https://www.velmorin.example"}};
        for (const auto& a : authors) {
            LilvNode* got = a.get(p);
            ASSERT_NE(got, nullptr) << a.want;
            EXPECT_STREQ(lilv_node_as_string(got), a.want);
            lilv_node_free(got);
        }
        LilvNode* project = lilv_plugin_get_project(p);
        ASSERT_NE(project, nullptr);
        Node doapName("http://usefulinc.com/ns/doap#name");
        // The project node is the subject of this query and the null object is the wildcard, so
        // lilv returns the project's own name rather than the plug-in's.
        LilvNode* projectName = lilv_world_get(world().world, project, doapName, nullptr);
        ASSERT_NE(projectName, nullptr);
        EXPECT_STREQ(lilv_node_as_string(projectName), "Lanterfell tremolo example");
        lilv_node_free(projectName);
        lilv_node_free(project);
        // The terms of LICENSE.
        Node license("http://usefulinc.com/ns/doap#license");
        LilvNodes* licenses = lilv_plugin_get_value(p, license);
        // Exactly one licence is required, and the assertion stops the test before the first
        // element of an empty set is read.
        ASSERT_EQ(lilv_nodes_size(licenses), 1u) << c.uri;
        EXPECT_TRUE(lilv_node_is_uri(lilv_nodes_get_first(licenses)));
        EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(licenses)), "http://opensource.org/licenses/MIT");
        lilv_nodes_free(licenses);
        // The project version's second and third numbers.
        for (const auto& [predicate, want] :
             {std::pair{"minorVersion", LT_VERSION_MINOR}, std::pair{"microVersion", LT_VERSION_MICRO}}) {
            Node pred(std::string(kLv2) + predicate);
            LilvNodes* v = lilv_plugin_get_value(p, pred);
            ASSERT_EQ(lilv_nodes_size(v), 1u) << predicate;
            EXPECT_EQ(lilv_node_as_int(lilv_nodes_get_first(v)), want) << predicate;
            lilv_nodes_free(v);
        }
        LilvNodes* required = lilv_plugin_get_required_features(p);
        // lilvRender instantiates with a null feature list, so a required feature would keep those
        // render tests from running as a host with no extras.
        EXPECT_EQ(lilv_nodes_size(required), 0u);
        lilv_nodes_free(required);
        LilvNodes* optional = lilv_plugin_get_optional_features(p);
        Node hardRt(std::string(kLv2) + "hardRTCapable");
        EXPECT_TRUE(lilv_nodes_contains(optional, hardRt));
        lilv_nodes_free(optional);
        // The render tests compare sample i of one output with sample i of another, with no shift,
        // so a reported latency would contradict them.
        EXPECT_FALSE(lilv_plugin_has_latency(p));
    }
}

// One expected port. The audio rows stop after the control flag, and aggregate initialization
// zeroes the rest: a null unit, not logarithmic, and a range that is not looked at unless the port
// is a control.
struct PortCase {
    uint32_t index;
    const char* symbol;
    const char* name;
    bool input, control;
    float def, min, max;
    const char* unit;  // short name in the units vocabulary, or null
    bool logarithmic;
};

TEST(Lv2Discovery, EveryPortAsPublished) {
    // Both plug-ins start with these two ports. Audio ports follow from index 2, inputs before
    // outputs, and lilvRender depends on that order when it computes port numbers.
    const PortCase controls[] = {
        {0, "rate", "Rate", true, true, 1.0f, 0.01f, 20.0f, "hz", true},
        {1, "amount", "Amount", true, true, 0.0f, 0.0f, 100.0f, "pc", false},
    };
    const PortCase mono[] = {{2, "in", "Input", true, false}, {3, "out", "Output", false, false}};
    const PortCase stereo[] = {{2, "in_l", "Left input", true, false},
                               {3, "in_r", "Right input", true, false},
                               {4, "out_l", "Left output", false, false},
                               {5, "out_r", "Right output", false, false}};
    Node inputPort(std::string(kLv2) + "InputPort"), outputPort(std::string(kLv2) + "OutputPort");
    Node controlPort(std::string(kLv2) + "ControlPort"), audioPort(std::string(kLv2) + "AudioPort");
    Node unit(std::string(kUnits) + "unit");
    Node logarithmic("http://lv2plug.in/ns/ext/port-props#logarithmic");
    for (const auto& [uri, audio] : {std::pair{host::kLv2MonoUri, std::vector<PortCase>(std::begin(mono), std::end(mono))},
                                     std::pair{host::kLv2StereoUri, std::vector<PortCase>(std::begin(stereo), std::end(stereo))}}) {
        const LilvPlugin* p = find(uri);
        ASSERT_NE(p, nullptr);
        std::vector<PortCase> ports(std::begin(controls), std::end(controls));
        ports.insert(ports.end(), audio.begin(), audio.end());
        // Equal counts mean a port missing from the tables fails here, as the loop below visits
        // just the expected indices.
        ASSERT_EQ(lilv_plugin_get_num_ports(p), ports.size()) << uri;
        for (const PortCase& c : ports) {
            const LilvPort* port = lilv_plugin_get_port_by_index(p, c.index);
            ASSERT_NE(port, nullptr);
            const std::string what = std::string(uri) + " port " + std::to_string(c.index);
            // The symbol node belongs to the port and is not freed, unlike the name node below,
            // which is a new one.
            EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), c.symbol) << what;
            LilvNode* name = lilv_port_get_name(p, port);
            EXPECT_STREQ(lilv_node_as_string(name), c.name) << what;
            lilv_node_free(name);
            // Input and output, and control and audio, are tested in both directions, so a port
            // that declared both classes of a pair would fail.
            EXPECT_EQ(lilv_port_is_a(p, port, inputPort), c.input) << what;
            EXPECT_EQ(lilv_port_is_a(p, port, outputPort), !c.input) << what;
            EXPECT_EQ(lilv_port_is_a(p, port, controlPort), c.control) << what;
            EXPECT_EQ(lilv_port_is_a(p, port, audioPort), !c.control) << what;
            EXPECT_EQ(lilv_port_has_property(p, port, logarithmic), c.logarithmic) << what;
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            // lilv stores new nodes for the parts of the range it finds and null for the others.
            // Control ports must have all three, audio ports none.
            lilv_port_get_range(p, port, &def, &min, &max);
            if (c.control) {
                ASSERT_TRUE(def && min && max) << what;
                // Bits are compared because the text in the bundle has to read back as the very
                // same float32. For 0.01, which has no exact binary form, a neighbouring float
                // would fail, and so would a negative zero in place of zero.
                EXPECT_EQ(std::bit_cast<uint32_t>(lilv_node_as_float(def)), std::bit_cast<uint32_t>(c.def)) << what;
                EXPECT_EQ(std::bit_cast<uint32_t>(lilv_node_as_float(min)), std::bit_cast<uint32_t>(c.min)) << what;
                EXPECT_EQ(std::bit_cast<uint32_t>(lilv_node_as_float(max)), std::bit_cast<uint32_t>(c.max)) << what;
            } else {
                EXPECT_FALSE(def || min || max) << what;
            }
            // Freeing null is allowed in lilv, so audio ports need no separate path here.
            lilv_node_free(def), lilv_node_free(min), lilv_node_free(max);
            LilvNodes* units = lilv_port_get_value(p, port, unit);
            if (c.unit != nullptr) {
                ASSERT_EQ(lilv_nodes_size(units), 1u) << what;
                EXPECT_EQ(std::string(lilv_node_as_uri(lilv_nodes_get_first(units))), std::string(kUnits) + c.unit) << what;
            } else {
                EXPECT_EQ(lilv_nodes_size(units), 0u) << what;
            }
            lilv_nodes_free(units);
        }
    }
}

// The float32 plain values a VST 3 preset file of this build holds: its
// component state, Rate then Amount.
std::pair<float, float> vst3PresetValues(const char* name) {
    std::string error;
    const std::vector<uint8_t> state = host::factoryPresetState(LT_PRESETS_DIR, name, error);
    // Two float32 slots of 4 bytes make 8. This is an EXPECT because a fatal gtest assertion needs
    // a function returning void.
    EXPECT_EQ(state.size(), 8u) << name << ": " << error;
    // Minus one lies outside both parameter ranges, 0.01 to 20 and 0 to 100, so a preset file that
    // could not be read does not pass for a real setting in later comparisons.
    if (state.size() != 8) return {-1.0f, -1.0f};
    return {host::blobSlot(state, 0), host::blobSlot(state, 1)};
}

// The presets of a plug-in by label, with the port values lilv's state gives.
std::map<std::string, std::map<std::string, float>> lv2Presets(const LilvPlugin* p, UridMap& urids) {
    std::map<std::string, std::map<std::string, float>> found;
    Node presetClass(LV2_PRESETS__Preset), label("http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* related = lilv_plugin_get_related(p, presetClass);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // Loading the world reads the bundles' manifests, while a preset's details may sit in a
        // file of their own. That resource has to be loaded before the label and the state are
        // queried.
        lilv_world_load_resource(world().world, preset);
        LilvNode* name = lilv_world_get(world().world, preset, label, nullptr);
        LilvState* state = lilv_state_new_from_world(world().world, &urids.map, preset);
        if (name == nullptr || state == nullptr) {
            // Records the failure and carries on with the next preset. One of the two pointers may
            // be null here, which the free calls below accept.
            ADD_FAILURE() << "preset without label or state: " << lilv_node_as_uri(preset);
        } else {
            // Presets are keyed by label, so two with the same label would share one entry and the
            // size of the map would fall short of the number of presets.
            auto& values = found[lilv_node_as_string(name)];
            struct Ctx {
                std::map<std::string, float>* values;
                // Mapped through the same UridMap that the state was made with, so its number can
                // be compared with the type lilv passes to the callback. A different map could
                // number the same URI differently.
                LV2_URID floatType;
            } ctx{&values, urids.map.map(urids.map.handle, LV2_ATOM__Float)};
            // lilv takes a plain function pointer, so the lambda cannot capture and reaches the
            // map through the user pointer. The context may live on the stack because the values
            // are emitted before this call returns.
            lilv_state_emit_port_values(state, [](const char* symbol, void* user, const void* value, uint32_t size,
                                                  uint32_t type) {
                auto* c = static_cast<Ctx*>(user);
                EXPECT_EQ(type, c->floatType);
                EXPECT_EQ(size, 4u);
                float v;
                // The value arrives as an untyped pointer; copying its bytes makes no assumption
                // about alignment.
                std::memcpy(&v, value, 4);
                (*c->values)[symbol] = v;
            }, &ctx);
        }
        lilv_state_free(state);
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    return found;
}

TEST(Lv2Presets, EachFactoryPresetHoldsTheValuesOfItsVst3PresetFile) {
    UridMap urids;
    for (const char* uri : {host::kLv2MonoUri, host::kLv2StereoUri}) {
        const LilvPlugin* p = find(uri);
        ASSERT_NE(p, nullptr);
        const auto presets = lv2Presets(p, urids);
        // The same number of labels as table rows, plus each row's name found below, means the
        // bundle has no preset that the table lacks.
        EXPECT_EQ(presets.size(), std::size(presets::factoryPresets)) << uri;
        for (const presets::FactoryPreset& row : presets::factoryPresets) {
            const auto it = presets.find(row.name);
            ASSERT_NE(it, presets.end()) << uri << ": " << row.name;
            const auto [rate, amount] = vst3PresetValues(row.name);
            // With exactly two values, finding both symbols through at() leaves no room for a
            // third port value in the preset.
            ASSERT_EQ(it->second.size(), 2u) << row.name;
            EXPECT_EQ(std::bit_cast<uint32_t>(it->second.at("rate")), std::bit_cast<uint32_t>(rate)) << row.name;
            EXPECT_EQ(std::bit_cast<uint32_t>(it->second.at("amount")), std::bit_cast<uint32_t>(amount)) << row.name;
            // And those are the table's values as float32.
            EXPECT_EQ(rate, static_cast<float>(row.rateHz)) << row.name;
            EXPECT_EQ(amount, static_cast<float>(row.amountPercent)) << row.name;
        }
    }
}

// Renders through a lilv instance: controls read from `runs` at each run's
// start, channel c of the input x scaled by c + 1, optionally in place.
std::vector<std::vector<float>> lilvRender(const char* uri, double rate, uint32_t channels,
                                           const std::vector<Lv2Run>& runs, const std::vector<float>& x, bool inPlace) {
    const LilvPlugin* p = find(uri);
    if (p == nullptr) return {};
    LilvInstance* instance = lilv_plugin_instantiate(p, rate, nullptr);
    if (instance == nullptr) return {};
    // The instance keeps pointers to these two floats, so they are connected once and must stay in
    // place until it is freed. The loop below changes their contents.
    float controls[2] = {0, 0};
    lilv_instance_connect_port(instance, host::kLv2RatePort, &controls[0]);
    lilv_instance_connect_port(instance, host::kLv2AmountPort, &controls[1]);
    // Every channel starts as a copy of x and is then scaled, so the left channel gets x and the
    // right gets 2x. Different inputs make swapped or mixed channels visible.
    std::vector<std::vector<float>> in(channels, x), out(channels, std::vector<float>(x.size()));
    for (uint32_t c = 0; c < channels; ++c)
        for (float& v : in[c]) v *= static_cast<float>(c + 1);
    lilv_instance_activate(instance);
    std::size_t at = 0;
    for (const Lv2Run& r : runs) {
        controls[0] = r.rate, controls[1] = r.amount;
        for (uint32_t c = 0; c < channels; ++c) {
            // Audio ports are reconnected for each run at the current offset: runs of 300, 301 and
            // 302 samples start at 0, 300 and 601. Outputs come after all inputs, so mono writes
            // to the first audio port plus 1 and stereo's right output is plus 3.
            lilv_instance_connect_port(instance, host::kLv2FirstAudioPort + c, in[c].data() + at);
            lilv_instance_connect_port(instance, host::kLv2FirstAudioPort + channels + c,
                                       (inPlace ? in[c] : out[c]).data() + at);
        }
        lilv_instance_run(instance, r.samples);
        // The run lengths must not add up to more than the size of x, or the next pointers would
        // pass the end of the buffers.
        at += r.samples;
    }
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    // In place, the output ports pointed into the input buffers, so the result is found there and
    // the separate output stays zero.
    return inPlace ? in : out;
}

// A normalized value whose mapping gives exactly the float32 plain value
// `plain` (already in range): the inverse mapping, then its neighbours until
// the forward mapping lands on it. The VST 3 module then stores and routes
// the very float32 the LV2 plug-in does, so the two renders must agree bit
// for bit.
double normalizedFor(std::size_t row, float plain) {
    const double start = plainToNormalized(parameterInData[row], static_cast<double>(plain));
    double up = start, down = start;
    // Step 0 tries the starting value itself; each later step moves one double further out on both
    // sides. Doubles lie much closer together than float32 values, so a rounding error in the
    // inverse mapping is normally made up within a few steps.
    for (int step = 0; step < 256; ++step) {
        if (host::plainFor(row, up) == plain) return up;
        if (host::plainFor(row, down) == plain) return down;
        // The targets lie beyond 0 and 1, so both walks keep moving even when the start is at an
        // end of the normalized range.
        up = std::nextafter(up, 2.0), down = std::nextafter(down, -1.0);
    }
    ADD_FAILURE() << "no normalized value gives " << plain;
    return start;
}

// The VST 3 module with a point at offset 0 of each block for both
// parameters, the same block boundaries as the LV2 runs.
std::vector<float> vst3Render(double rate, const std::vector<Lv2Run>& runs, const std::vector<float>& x) {
    host::Processor p;
    if (p.component == nullptr || !p.start(rate)) return {};
    host::ProcessBlock block(4096);
    std::vector<float> y;
    std::size_t at = 0;
    for (const Lv2Run& r : runs) {
        // The block is reused, so the previous run's points have to go before this run's are
        // added.
        block.params.clear();
        // The runs hold raw control values, and normalizedFor needs a plain value already in
        // range, so each passes through adjustPlainValue first. This matters for the case that
        // sends 40 Hz and 120 percent.
        const float plain[2] = {static_cast<float>(adjustPlainValue(parameterInData[0], r.rate)),
                                static_cast<float>(adjustPlainValue(parameterInData[1], r.amount))};
        block.params.add(host::kRateId, {{0, normalizedFor(0, plain[0])}});
        block.params.add(host::kAmountId, {{0, normalizedFor(1, plain[1])}});
        block.setSamples(static_cast<int32_t>(r.samples));
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(at), x.begin() + static_cast<std::ptrdiff_t>(at + r.samples),
                  block.input.begin());
        if (p.process(block) != vst::kResultOk) return {};
        // Takes just this run's samples, since the block's buffer can be longer than the run.
        y.insert(y.end(), block.output.begin(), block.output.begin() + r.samples);
        at += r.samples;
    }
    return y;
}

// Builds runs whose length, rate and amount change on different cycles, so the parameters change
// both together and separately.
std::vector<Lv2Run> changing(uint32_t block, int count) {
    const float rates[] = {0.25f, 5.5f, 12.0f, 0.01f, 20.0f, 1.0f, 7.3f};
    const float amounts[] = {70.0f, 50.0f, 100.0f, 0.0f, 33.3f};
    std::vector<Lv2Run> runs;
    // Lengths cycle through block, block + 1 and block + 2, the rate holds for two runs, and the
    // amount changes on each. With block 300 the first runs are 300 samples at 0.25 Hz and 70
    // percent, 301 at 0.25 and 50, then 302 at 5.5 and 100.
    for (int i = 0; i < count; ++i) runs.push_back({block + static_cast<uint32_t>(i % 3), rates[(i / 2) % 7], amounts[i % 5]});
    return runs;
}

struct RenderCase {
    const char* name;
    double rate;
    std::vector<Lv2Run> runs;
};

// The short runs are 1 to 3 samples long, 999 in total, which tests state carried across very
// frequent boundaries. The out-of-range case goes past both ends of both parameters.
std::vector<RenderCase> renderCases() {
    return {
        {"steady", 48000, std::vector<Lv2Run>(40, Lv2Run{512, 5.5f, 50.0f})},
        {"changes between runs", 44100, changing(300, 60)},
        {"short runs", 96000, changing(1, 500)},
        {"out-of-range controls", 48000, {{256, 40.0f, 120.0f}, {256, 0.0f, -5.0f}, {256, 19.0f, 101.0f}}},
    };
}

TEST(Lv2LilvRender, EqualsTheReferenceAndTheVst3ModuleInAndOutOfPlace) {
    for (const RenderCase& c : renderCases()) {
        std::size_t n = 0;
        // The noise is exactly as long as the runs together, so the renderers consume all of it
        // and never read beyond it.
        for (const Lv2Run& r : c.runs) n += r.samples;
        const std::vector<float> x = host::noise(n, 11);
        const std::vector<float> reference = host::lv2Reference(static_cast<float>(c.rate), c.runs, x);
        const std::vector<float> vst3 = vst3Render(c.rate, c.runs, x);
        // The VST 3 render is settled against the reference first. A failed render comes back
        // empty and stops the test here, before the LV2 outputs are judged.
        ASSERT_EQ(host::bitsOf(vst3), host::bitsOf(reference)) << c.name << ": the VST 3 module";
        // Both modes are held to the same reference, which also makes them equal to each other.
        for (bool inPlace : {false, true}) {
            const auto mono = lilvRender(host::kLv2MonoUri, c.rate, 1, c.runs, x, inPlace);
            ASSERT_EQ(mono.size(), 1u);
            EXPECT_EQ(host::bitsOf(mono[0]), host::bitsOf(reference)) << c.name << (inPlace ? ", in place" : "");
            const auto stereo = lilvRender(host::kLv2StereoUri, c.rate, 2, c.runs, x, inPlace);
            ASSERT_EQ(stereo.size(), 2u);
            EXPECT_EQ(host::bitsOf(stereo[0]), host::bitsOf(mono[0])) << c.name << ": left against mono";
            std::vector<float> doubled = x;
            // Rebuilds the input lilvRender gives to the right channel. The right output must then
            // match a mono render of that signal, so anything leaking from the left channel would
            // show.
            for (float& v : doubled) v *= 2.0f;
            const auto monoDoubled = lilvRender(host::kLv2MonoUri, c.rate, 1, c.runs, doubled, inPlace);
            EXPECT_EQ(host::bitsOf(stereo[1]), host::bitsOf(monoDoubled[0])) << c.name << ": right against mono";
        }
    }
}

// Each preset applied as a host applies it (lilv's state, its port values
// into the control ports) renders as its VST 3 preset file's values do.
TEST(Lv2LilvRender, EachPresetSoundsAsItsVst3PresetFile) {
    UridMap urids;
    const LilvPlugin* p = find(host::kLv2MonoUri);
    ASSERT_NE(p, nullptr);
    const auto presets = lv2Presets(p, urids);
    const std::vector<float> x = host::noise(48000, 13);
    for (const presets::FactoryPreset& row : presets::factoryPresets) {
        const auto [rate, amount] = vst3PresetValues(row.name);
        const auto& values = presets.at(row.name);
        // 100 runs of 480 samples cover the 48000 samples of noise, one second at this rate, with
        // the preset's values held throughout.
        const std::vector<Lv2Run> runs(48000 / 480, Lv2Run{480, values.at("rate"), values.at("amount")});
        const auto got = lilvRender(host::kLv2MonoUri, 48000, 1, runs, x, false);
        ASSERT_EQ(got.size(), 1u);
        // The same run layout with values read from the VST 3 preset file. The two sides share
        // nothing but the noise and the block boundaries, so equal bits confirm the preset data
        // and the rendering together.
        const std::vector<Lv2Run> fromFile(48000 / 480, Lv2Run{480, rate, amount});
        EXPECT_EQ(host::bitsOf(got[0]), host::bitsOf(vst3Render(48000, fromFile, x))) << row.name;
    }
}

}  // namespace
