// An .lv2 bundle through lilv, with the world holding that bundle alone: JUCE's
// LV2 host finds plug-ins only in its own search folders (the user's and the
// system's), so it cannot load a bundle from a given path, and it would take
// an installed copy of the same URI for the one asked for. Controls are plain
// numbers, read by the plug-in at the start of each run.
#include "render.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

namespace render
{
namespace
{

// lv2Core is only a prefix: Bundle::core appends a term such as AudioPort to it. The others are
// complete URIs that go to Bundle::uri as they stand. lilv matches them as whole strings against
// the bundle's data, so a changed character gives no error, just ports without that property or a
// plug-in without presets.
constexpr const char* lv2Core = "http://lv2plug.in/ns/lv2core#";
constexpr const char* psetPreset = "http://lv2plug.in/ns/ext/presets#Preset";
constexpr const char* psetValue = "http://lv2plug.in/ns/ext/presets#value";
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* logarithmic = "http://lv2plug.in/ns/ext/port-props#logarithmic";
constexpr const char* unitsUnit = "http://lv2plug.in/ns/extensions/units#unit";

// The sizes are compared first because std::equal with three iterators reads as many characters
// from b as a has, which would run past the end of a shorter b. The casts to unsigned char are
// needed since std::tolower is undefined for negative values, which bytes of UTF-8 text can be
// where char is signed.
bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

// A node lilv hands over, freed with it.
struct Node
{
    // Null is a valid state: many lilv queries answer null for "not there", and lilv_node_free
    // accepts it. Wrap only nodes the caller has to free. Those lilv lends out, such as a port's
    // symbol or a plug-in's URI, belong to the world and would be freed twice.
    LilvNode* node = nullptr;
    explicit Node (LilvNode* n = nullptr) : node (n) {}
    ~Node() { lilv_node_free (node); }
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    // The source is set to null so that its destructor frees nothing. Copying is deleted for the
    // same reason: two owners would free one node twice.
    Node (Node&& o) noexcept : node (o.node) { o.node = nullptr; }
    explicit operator bool() const { return node != nullptr; }
    // Gives an empty string for a missing node, so lv2Info can print an absent author without a
    // check of its own.
    std::string text() const { return node != nullptr ? lilv_node_as_string (node) : ""; }
};

// A port gets one of the first four kinds only if it has both a type (control or audio) and a
// direction. Everything else, such as an event port, stays other.
enum class PortKind { controlIn, controlOut, audioIn, audioOut, other };

// A copy of what the bundle's data says about one port. It holds no lilv nodes, so nothing in it
// has to be freed.
struct Port
{
    // The port's number within the plug-in, which is also its position in the vector from
    // Bundle::ports. Lv2Render relies on that when it indexes values with it.
    std::uint32_t index = 0;
    PortKind kind = PortKind::other;
    std::string symbol, name, unit;
    bool optional = false, isLogarithmic = false;
    // Empty when the bundle gives no number. A missing min or max means no limit on that side,
    // which rangeText shows as -inf or inf and Lv2Render::parse does not check.
    std::optional<float> def, min, max;
};

// The world with the bundle in it, and the plug-ins the bundle holds.
class Bundle
{
public:
    // lilv_world_load_bundle returns no result, so a bad path would just leave the world without
    // plug-ins. The checks on the folder and its manifest come first to give each case its own
    // message, and the test for an empty plug-in list catches what is left.
    explicit Bundle (const std::string& given) : path (absolutePath (given))
    {
        struct stat st {};
        if (::stat (path.c_str(), &st) != 0)
            fail ("no such LV2 bundle: " + given);
        if (! S_ISDIR (st.st_mode))
            fail (given + " is not an .lv2 bundle folder");
        if (::stat ((path + "/manifest.ttl").c_str(), &st) != 0)
            fail ("bundle " + given + " has no manifest.ttl");
        world = lilv_world_new();
        // The slash at the end is required: lilv takes a bundle URI to be a folder, and relative
        // file names in the manifest are resolved against it.
        Node uri (lilv_new_file_uri (world, nullptr, (path + "/").c_str()));
        lilv_world_load_bundle (world, uri.node);
        const LilvPlugins* all = lilv_world_get_all_plugins (world);
        // The pointers collected here belong to the world and are not freed one by one. They stay
        // valid until ~Bundle frees the world, so no LilvPlugin pointer may outlive its Bundle.
        LILV_FOREACH (plugins, i, all)
            plugins.push_back (lilv_plugins_get (all, i));
        if (plugins.empty())
            fail ("bundle " + given + " describes no plug-in");
    }
    ~Bundle() { lilv_world_free (world); }
    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

    Node uri (const std::string& s) const { return Node (lilv_new_uri (world, s.c_str())); }
    Node core (const char* term) const { return uri (std::string (lv2Core) + term); }

    // Falls back to the plug-in's URI when there is no name, so messages and listings have
    // something to show.
    std::string name (const LilvPlugin* p) const
    {
        Node n (lilv_plugin_get_name (p));
        return n ? n.text() : lilv_node_as_uri (lilv_plugin_get_uri (p));
    }

    // Turns the library's file URI into a plain path. The URI node is lent by lilv and left alone,
    // while the parsed path is a new string that must go back through lilv_free. The result is
    // empty when the bundle names no library or the URI is not a file.
    std::string library (const LilvPlugin* p) const
    {
        const LilvNode* lib = lilv_plugin_get_library_uri (p);
        if (lib == nullptr)
            return {};
        char* file = lilv_file_uri_parse (lilv_node_as_uri (lib), nullptr);
        std::string s = file != nullptr ? file : "";
        lilv_free (file);
        return s;
    }

    // Asks lilv about each port in index order and copies the answers, so entry i of the result
    // describes port i. The class and property nodes are made once before the loop and freed on
    // return by Node.
    std::vector<Port> ports (const LilvPlugin* p) const
    {
        const Node input = core ("InputPort"), output = core ("OutputPort"), control = core ("ControlPort"),
                   audio = core ("AudioPort"), optional = core ("connectionOptional"), log = uri (logarithmic),
                   unit = uri (unitsUnit);
        std::vector<Port> all;
        for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (p); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (p, i);
            Port d;
            d.index = i;
            d.symbol = lilv_node_as_string (lilv_port_get_symbol (p, port));
            // Unlike the symbol above, the name is a new node the caller owns, hence the Node.
            // Without a name the symbol stands in, so find and the listings have text to work
            // with.
            Node n (lilv_port_get_name (p, port));
            d.name = n ? n.text() : d.symbol;
            const bool in = lilv_port_is_a (p, port, input.node), out = lilv_port_is_a (p, port, output.node);
            // Control is tested before audio, and a direction is required for both. A port that is
            // neither an input nor an output keeps PortKind::other.
            if (lilv_port_is_a (p, port, control.node) && (in || out))
                d.kind = in ? PortKind::controlIn : PortKind::controlOut;
            else if (lilv_port_is_a (p, port, audio.node) && (in || out))
                d.kind = in ? PortKind::audioIn : PortKind::audioOut;
            d.optional = lilv_port_has_property (p, port, optional.node);
            d.isLogarithmic = lilv_port_has_property (p, port, log.node);
            LilvNodes* units = lilv_port_get_value (p, port, unit.node);
            if (units != nullptr && lilv_nodes_size (units) > 0)
            {
                const std::string u = lilv_node_as_string (lilv_nodes_get_first (units));
                // Keeps what follows the last # or /, so a unit URI ending in units#db gives "db".
                // With neither character, find_last_of returns npos, adding 1 wraps to 0 and the
                // whole text is kept.
                d.unit = u.substr (u.find_last_of ("#/") + 1);
            }
            lilv_nodes_free (units);
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            // lilv allocates a new node for each of the three values it finds. The lambda below
            // takes each one over and frees it, so none may be used after its call.
            lilv_port_get_range (p, port, &def, &min, &max);
            auto number = [] (LilvNode* v) -> std::optional<float>
            {
                // Turtle data may write a bound as 0.5 or as -60, and lilv keeps these as
                // different node types, so both are accepted. Null or any other type leaves the
                // result empty, which means "not given" and not zero.
                std::optional<float> r;
                if (v != nullptr && lilv_node_is_float (v))
                    r = lilv_node_as_float (v);
                else if (v != nullptr && lilv_node_is_int (v))
                    r = (float) lilv_node_as_int (v);
                lilv_node_free (v);
                return r;
            };
            d.def = number (def);
            d.min = number (min);
            d.max = number (max);
            all.push_back (d);
        }
        return all;
    }

    // Values are keyed by port symbol and not by index, since that is how preset data names ports.
    // Lv2Render::loadPreset matches them to its own ports.
    struct Preset
    {
        std::string uri, label;
        std::vector<std::pair<std::string, float>> values; // port symbol, plain value
    };

    // Collects the presets related to the plug-in. For each one it loads the preset's own data,
    // then reads the label and the symbol and value of each port listed. The result is sorted by
    // label, which sets the order of the listings and which of two equal labels loadPreset meets
    // first.
    std::vector<Preset> presets (const LilvPlugin* p) const
    {
        const Node presetClass = uri (psetPreset), label = uri (rdfsLabel), port = core ("port"), symbol = core ("symbol"),
                   value = uri (psetValue);
        std::vector<Preset> all;
        LilvNodes* related = lilv_plugin_get_related (p, presetClass.node);
        LILV_FOREACH (nodes, i, related)
        {
            const LilvNode* node = lilv_nodes_get (related, i);
            // A manifest usually holds little more than a preset's type and a pointer to the file
            // with the rest. Without this load, the queries below would find no port values for
            // such a preset.
            lilv_world_load_resource (world, node);
            Preset preset;
            preset.uri = lilv_node_as_uri (node);
            Node l (lilv_world_get (world, node, label.node, nullptr));
            preset.label = l ? l.text() : preset.uri;
            LilvNodes* ports = lilv_world_find_nodes (world, node, port.node, nullptr);
            LILV_FOREACH (nodes, j, ports)
            {
                const LilvNode* pn = lilv_nodes_get (ports, j);
                Node s (lilv_world_get (world, pn, symbol.node, nullptr));
                Node v (lilv_world_get (world, pn, value.node, nullptr));
                // Entries without a symbol, or with a value that is not a number, such as a path,
                // are left out, since a control port can take only a float. lilv_node_as_float
                // also converts integer nodes.
                if (s && v && (lilv_node_is_float (v.node) || lilv_node_is_int (v.node)))
                    preset.values.emplace_back (s.text(), lilv_node_as_float (v.node));
            }
            lilv_nodes_free (ports);
            all.push_back (std::move (preset));
        }
        lilv_nodes_free (related);
        std::sort (all.begin(), all.end(), [] (const Preset& a, const Preset& b) { return a.label < b.label; });
        return all;
    }

    // --plugin: "mono" or "stereo" picks the plug-in with one or two audio
    // inputs and outputs, anything else is a URI; without it the mono one, or the first.
    const LilvPlugin* choose (const std::string& wanted) const
    {
        // The list of URIs is put together up front because both failure messages below show it,
        // so the user can copy a valid one.
        std::string uris;
        for (const auto* p : plugins)
            uris += (uris.empty() ? "" : ", ") + std::string (lilv_node_as_uri (lilv_plugin_get_uri (p)));
        if (wanted.empty() || wanted == "mono" || wanted == "stereo")
        {
            // An empty choice looks for one channel, just like "mono". The two differ only when
            // there is no such plug-in: empty then takes the bundle's first plug-in, while "mono"
            // fails. In a bundle with a stereo plug-in alone, no --plugin therefore renders in
            // stereo.
            const int channels = wanted == "stereo" ? 2 : 1;
            for (const auto* p : plugins)
            {
                int in = 0, out = 0;
                for (const auto& port : ports (p))
                {
                    in += port.kind == PortKind::audioIn;
                    out += port.kind == PortKind::audioOut;
                }
                // Inputs and outputs must both match, so a plug-in with one input and two outputs
                // is neither mono nor stereo here. It can still be asked for by URI, but Lv2Render
                // then refuses it for its unequal counts.
                if (in == channels && out == channels)
                    return p;
            }
            if (wanted.empty())
                return plugins.front();
            fail ("the bundle has no " + wanted + " plug-in; it has: " + uris);
        }
        for (const auto* p : plugins)
            if (wanted == lilv_node_as_uri (lilv_plugin_get_uri (p)))
                return p;
        fail ("the bundle has no plug-in '" + wanted + "'; it has: " + uris);
    }

    const std::string path;
    LilvWorld* world = nullptr;
    std::vector<const LilvPlugin*> plugins;
};

// The shortest decimal text that reads back as the same float.
std::string floatText (float v)
{
    // Tries 1 to 9 significant digits and stops at the first text that reads back as v without an
    // exponent; 9 are enough to tell any two floats apart. For 440, one digit gives 4e+02, which
    // reads back as 400. Two give 4.4e+02, which is right but has an exponent, and three give 440,
    // which is used.
    char buf[32];
    for (int digits = 1; digits <= 9; ++digits)
    {
        std::snprintf (buf, sizeof buf, "%.*g", digits, (double) v);
        if (std::strtof (buf, nullptr) == v && std::strchr (buf, 'e') == nullptr)
            break;
    }
    return buf;
}

std::string rangeText (const Port& p)
{
    return (p.min ? floatText (*p.min) : "-inf") + " to " + (p.max ? floatText (*p.max) : "inf");
}

// Runs one plug-in of the bundle. The constructor picks it and sets each control input to its
// default, then loadPreset, set and addRamp change values or add ramps. prepare has to come before
// process, since it creates the instance and connects the control ports, and finish comes after
// the last block. The values vector is the link between them: the setters write to it and the
// plug-in reads it directly.
class Lv2Render final : public Plugin
{
public:
    explicit Lv2Render (const RenderOptions& o) : bundle (o.target)
    {
        plugin = bundle.choose (o.plugin);
        // prepare passes no features to the plug-in, so one that requires some cannot run.
        // Refusing it here gives a message that names them, which a failed instantiation could not
        // do.
        LilvNodes* required = lilv_plugin_get_required_features (plugin);
        std::string features;
        LILV_FOREACH (nodes, i, required)
            features += (features.empty() ? "" : ", ") + std::string (lilv_node_as_uri (lilv_nodes_get (required, i)));
        lilv_nodes_free (required);
        if (! features.empty())
            fail ("the plug-in requires features this tool does not offer: " + features);

        ports = bundle.ports (plugin);
        // One slot per port, audio ports included, so a port index can be used directly. Once
        // prepare has handed out addresses into this vector, it must not be resized.
        values.assign (ports.size(), 0.0f);
        for (const auto& p : ports)
        {
            // Without a default the minimum is used, and without that 0. A port with only a range
            // of 20 to 20000 therefore starts at 20 and not at a value outside its range.
            if (p.kind == PortKind::controlIn)
                values[p.index] = p.def.value_or (p.min.value_or (0.0f));
            else if (p.kind == PortKind::audioIn)
                audioIn.push_back (p.index);
            else if (p.kind == PortKind::audioOut)
                audioOut.push_back (p.index);
            else if (p.kind == PortKind::other && ! p.optional)
                fail ("the plug-in has a port this tool cannot drive: " + p.symbol);
        }
        // process pairs input c with output c in port order, so the counts must be equal. At most
        // two channels are taken, which matches the mono and stereo files the render loop writes.
        if (audioIn.empty() || audioIn.size() != audioOut.size() || audioIn.size() > 2)
            fail ("the plug-in needs one or two audio inputs and as many outputs for this tool");
    }

    ~Lv2Render() override
    {
        // The destructor's body runs before the members are destroyed, so the instance goes while
        // the bundle's world still exists. It is null if prepare was not reached.
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    std::string name() const override { return bundle.name (plugin); }
    int channels() const override { return (int) audioIn.size(); }

    void loadState (const Bytes&, const std::string&) override { fail ("an LV2 plug-in has no state for --state-in here"); }
    Bytes saveState() override { fail ("an LV2 plug-in has no state for --state-out here"); }

    // By label, ignoring case, or by URI.
    std::string loadPreset (const std::string& wanted) override
    {
        // Takes the first preset in label order whose label or URI fits. The URI is the sure
        // choice when two presets share a label. Only the values the preset lists are changed, the
        // rest stay as they were, and symbols that are not control inputs of this plug-in are
        // passed over. The labels gathered along the way are complete by the time the failure
        // message needs them.
        const auto all = bundle.presets (plugin);
        std::string labels;
        for (const auto& preset : all)
        {
            labels += (labels.empty() ? "" : ", ") + preset.label;
            if (! equalsIgnoringCase (preset.label, wanted) && preset.uri != wanted)
                continue;
            for (const auto& [symbol, value] : preset.values)
                for (const auto& p : ports)
                    if (p.kind == PortKind::controlIn && p.symbol == symbol)
                        values[p.index] = value;
            return preset.label;
        }
        fail ("the plug-in has no preset '" + wanted + "'; it has: " + (labels.empty() ? "none" : labels));
    }

    std::string set (const std::string& name, const std::string& text) override
    {
        const Port& p = find (name);
        // The text returned is made from the stored float and not from the input, so it shows what
        // the plug-in will read. With a unit of db, "-6.0" for a port named Gain comes back as
        // "Gain -6 db".
        values[p.index] = parse (p, text);
        return p.name + " " + floatText (values[p.index]) + (p.unit.empty() ? "" : " " + p.unit);
    }

    std::string addRamp (const RenderOptions::Ramp& r) override
    {
        const Port& p = find (r.name);
        // parse is called here for its checks alone. When both ends are within the port's range,
        // each value on the straight line between them is too, so process needs no check of its
        // own.
        parse (p, numberText (r.from));
        parse (p, numberText (r.to));
        ramps.push_back ({ p.index, r.from, r.to });
        return p.name + " " + numberText (r.from) + " to " + numberText (r.to) + (p.unit.empty() ? "" : " " + p.unit);
    }

    void prepare (double sampleRate, int maxBlock) override
    {
        // The null stands for an empty feature list, which is enough because the constructor
        // refused plug-ins that require any.
        instance = lilv_plugin_instantiate (plugin, sampleRate, nullptr);
        if (instance == nullptr)
            fail ("the plug-in cannot be instantiated at " + numberText (sampleRate) + " Hz");
        // Control ports are connected once, to fixed addresses in values, so a later write to a
        // slot reaches the plug-in at its next run. Control outputs need a slot too, since the
        // plug-in writes to them. Audio ports are connected for each block in process.
        for (const auto& p : ports)
            if (p.kind == PortKind::controlIn || p.kind == PortKind::controlOut)
                lilv_instance_connect_port (instance, p.index, &values[p.index]);
        // Sized for the largest block, so process must not be called with n above maxBlock.
        inputs.assign (audioIn.size(), std::vector<float> ((std::size_t) maxBlock));
        lilv_instance_activate (instance);
    }

    void process (float* const* io, int n, std::int64_t position, std::int64_t total) override
    {
        for (const auto& r : ramps)
        {
            // The ramp runs from the first sample of the file to the last, and each block holds
            // the value for its first sample. For a ramp of -20 to 0 over 48000 samples, the block
            // at 512 has t = 512 / 47999, about 0.0107, and a value of about -19.79. A file of one
            // sample uses the start value. Since this writes on each call, a ramp overrides a
            // value from set for the same port.
            const double t = total > 1 ? (double) position / (double) (total - 1) : 0.0;
            values[r.port] = (float) (r.from + (r.to - r.from) * t);
        }
        for (std::size_t c = 0; c < audioIn.size(); ++c)
        {
            // io holds the input on entry and must hold the output on return. LV2 plug-ins may
            // declare that they cannot work with input and output in one buffer, so the input is
            // copied aside and the plug-in writes straight to io.
            std::copy (io[c], io[c] + n, inputs[c].begin());
            lilv_instance_connect_port (instance, audioIn[c], inputs[c].data());
            lilv_instance_connect_port (instance, audioOut[c], io[c]);
        }
        lilv_instance_run (instance, (std::uint32_t) n);
    }

    void finish() override { lilv_instance_deactivate (instance); }

private:
    struct Ramp
    {
        std::uint32_t port;
        double from, to;
    };

    Bundle bundle;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<Port> ports;
    // Its addresses are given to the plug-in in prepare, so its size is fixed from the constructor
    // on.
    std::vector<float> values; // one per port, the control ports' storage
    std::vector<std::uint32_t> audioIn, audioOut;
    std::vector<std::vector<float>> inputs;
    std::vector<Ramp> ramps;

    // By name or symbol, ignoring case; control inputs only.
    const Port& find (const std::string& name) const
    {
        // The first match in port order wins, and name and symbol are tested together for each
        // port. The reference points into ports, which does not change after the constructor.
        for (const auto& p : ports)
            if (p.kind == PortKind::controlIn && (equalsIgnoringCase (p.name, name) || equalsIgnoringCase (p.symbol, name)))
                return p;
        std::string names;
        for (const auto& p : ports)
            if (p.kind == PortKind::controlIn)
                names += (names.empty() ? "" : ", ") + p.name;
        fail ("the plug-in has no parameter '" + name + "'; it has: " + (names.empty() ? "none" : names));
    }

    static float parse (const Port& p, const std::string& text)
    {
        char* end = nullptr;
        // strtod stops at the first character it cannot use, so the test of *end refuses "3 dB" as
        // a whole instead of taking the 3. nan and inf are parsed by strtod and need the isfinite
        // test, as nan would pass both range checks. The limits themselves are allowed values.
        const double v = std::strtod (text.c_str(), &end);
        if (text.empty() || end == text.c_str() || *end != 0 || ! std::isfinite (v) || (p.min && v < *p.min)
            || (p.max && v > *p.max))
            fail ("parameter " + p.name + " refuses the value '" + text + "' (a plain number from " + rangeText (p) + ")");
        return (float) v;
    }
};

const char* kindText (PortKind k)
{
    switch (k)
    {
        case PortKind::controlIn: return "control input";
        case PortKind::controlOut: return "control output";
        case PortKind::audioIn: return "audio input";
        case PortKind::audioOut: return "audio output";
        case PortKind::other: break;
    }
    return "other";
}

} // namespace

// All checks happen in the constructor, so a plug-in that cannot be rendered fails here, before
// the output file is created.
std::unique_ptr<Plugin> openLv2 (const RenderOptions& o) { return std::make_unique<Lv2Render> (o); }

int lv2Info (const std::string& path)
{
    // Reads the bundle's data only and creates no instance. It can therefore describe plug-ins
    // that Lv2Render would refuse, for example those with required features or unsupported ports.
    Bundle bundle (path);
    std::cout << "bundle: " << bundle.path << "\n"
              << "plugins: " << bundle.plugins.size() << "\n";
    for (const auto* p : bundle.plugins)
    {
        Node author (lilv_plugin_get_author_name (p));
        LilvNodes* required = lilv_plugin_get_required_features (p);
        std::cout << "plugin: " << quoted (bundle.name (p)) << "\n"
                  << "  uri: " << lilv_node_as_uri (lilv_plugin_get_uri (p)) << "\n"
                  << "  library: " << bundle.library (p) << "\n"
                  << "  author: " << quoted (author.text()) << "\n"
                  << "  required features: " << (required != nullptr ? lilv_nodes_size (required) : 0) << "\n";
        lilv_nodes_free (required);
        const auto ports = bundle.ports (p);
        std::cout << "  ports: " << ports.size() << "\n";
        for (const auto& port : ports)
        {
            std::cout << "    port " << port.index << ": " << quoted (port.name) << " (" << port.symbol << "), "
                      << kindText (port.kind);
            // Default, range and unit are printed for control inputs only, the ports that --set
            // and --ramp can reach.
            if (port.kind == PortKind::controlIn)
                std::cout << ", default " << (port.def ? floatText (*port.def) : "none") << ", range " << rangeText (port)
                          << (port.unit.empty() ? "" : ", units " + port.unit) << (port.isLogarithmic ? ", logarithmic" : "");
            std::cout << "\n";
        }
        const auto presets = bundle.presets (p);
        std::cout << "  presets: " << presets.size() << "\n";
        for (const auto& preset : presets)
            std::cout << "    preset: " << quoted (preset.label) << " " << preset.uri << "\n";
    }
    return 0;
}

int lv2Presets (const std::string& path, const std::string& wanted)
{
    // Picks the plug-in with the same rules as a render, so the presets listed are those --preset
    // would find with the same --plugin. The values are shown by port symbol, which --set also
    // accepts as a name.
    Bundle bundle (path);
    const auto* p = bundle.choose (wanted);
    std::cout << "plugin: " << quoted (bundle.name (p)) << ", " << lilv_node_as_uri (lilv_plugin_get_uri (p)) << "\n";
    const auto presets = bundle.presets (p);
    for (const auto& preset : presets)
    {
        std::cout << "  preset: " << quoted (preset.label) << " " << preset.uri << "\n";
        for (const auto& [symbol, value] : preset.values)
            std::cout << "    " << symbol << " = " << floatText (value) << "\n";
    }
    std::cout << "presets: " << presets.size() << "\n";
    return 0;
}

} // namespace render
