// A .clap file through the project's own CLAP host code (tests/host): the file
// loaded as a host loads it, one plug-in created, values sent as parameter
// events at the first frame of a block, the state through the state extension,
// the presets as an indexing host finds them and loaded through preset-load.
#include "render.h"

#include "host/clap_events.h"
#include "host/clap_host.h"
#include "host/clap_preset_discovery.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/stat.h>

namespace render
{
namespace
{

// Stops at the first zero or after max characters, so a fixed-size name field that is full to its
// last byte and has no terminator is still read within its bounds. With max 4, the bytes 'a', 'b',
// 0, 'x' give "ab".
std::string fromBuffer (const char* s, std::size_t max)
{
    std::size_t n = 0;
    // The bound is tested before the character is read; the other way round, a full buffer would
    // be read one byte past its end.
    while (n < max && s[n] != 0)
        ++n;
    return std::string (s, n);
}

bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal takes the second range to be as
    // long as the first. The casts to unsigned char are needed because std::tolower is undefined
    // for negative values other than EOF, which a plain char above 127 can become.
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

// Pads to eight digits, so id 26 becomes 0x0000001A: ten characters and the terminator, which fit
// in buf.
std::string hexId (std::uint32_t id)
{
    char buf[16];
    std::snprintf (buf, sizeof buf, "0x%08X", id);
    return buf;
}

// The library opened and initialised, or a failure naming why not.
struct OpenedFile
{
    std::unique_ptr<host::ClapLibrary> library;
    const clap::clap_plugin_factory* factory = nullptr;
    // Set once init has succeeded, so that deinit is not called for an entry that was never
    // initialised.
    bool initialised = false;

    explicit OpenedFile (const std::string& given)
    {
        const std::string path = absolutePath (given);
        struct stat st {};
        // The path is checked before loading so that a missing file or a folder gets a message of
        // its own instead of the dynamic loader's.
        if (::stat (path.c_str(), &st) != 0)
            fail ("no such CLAP file: " + given);
        if (S_ISDIR (st.st_mode))
            fail (given + " is a folder; this tool loads a .clap file (a shared library)");
        library = std::make_unique<host::ClapLibrary> (path);
        if (library->entry() == nullptr)
        {
            // The loader's message is preferred; the fixed text stands in when dlerror has nothing
            // to report.
            const char* why = dlerror();
            fail ("cannot load " + path + " as a CLAP file: " + (why != nullptr ? why : "it exports no clap_entry"));
        }
        // Must come before init: an entry with an incompatible version is neither initialised nor
        // asked for its factory.
        if (! clap::versionIsCompatible (library->entry()->clap_version))
            fail (path + ": clap_entry has an unsupported CLAP version");
        if (! library->init())
            fail (path + ": clap_entry's init failed");
        initialised = true;
        factory = library->factory();
        // Past this check factory is not null, which descriptors() and the functions that create
        // instances from it rely on.
        if (factory == nullptr || factory->get_plugin_count (factory) == 0)
            fail (path + " offers no plug-in factory with plug-ins in it");
    }
    ~OpenedFile()
    {
        // A destructor's body runs before its members are destroyed, so library still exists when
        // deinit is called.
        if (initialised)
            library->deinit();
    }
    OpenedFile (const OpenedFile&) = delete;
    OpenedFile& operator= (const OpenedFile&) = delete;

    // Leaves out entries with no descriptor or no id, so callers may use d->id unchecked, while
    // name, vendor and the other texts can still be null. The list can be shorter than the
    // factory's count, or empty. The pointers belong to the loaded library and must not be used
    // after this object is gone.
    std::vector<const clap::clap_plugin_descriptor*> descriptors() const
    {
        std::vector<const clap::clap_plugin_descriptor*> all;
        for (std::uint32_t i = 0; i < factory->get_plugin_count (factory); ++i)
            if (const auto* d = factory->get_plugin_descriptor (factory, i); d != nullptr && d->id != nullptr)
                all.push_back (d);
        return all;
    }
};

// Channels of the first (main) port in one direction; 0 without one.
std::uint32_t mainChannels (const host::ClapPlugin& p, bool input)
{
    // A plug-in without the audio-ports extension counts as having no channels, the same as one
    // with no port in this direction.
    if (p.ports == nullptr || p.ports->count (p.plugin, input) == 0)
        return 0;
    clap::clap_audio_port_info info {};
    // Port 0 is taken as the main one without looking at its flags. A failing get also gives 0,
    // which ClapRender's constructor refuses.
    return p.ports->get (p.plugin, 0, input, &info) ? info.channel_count : 0;
}

// The feature array ends with a null pointer, and a null array gives an empty string. A space goes
// before each word but the first.
std::string features (const clap::clap_plugin_descriptor& d)
{
    std::string s;
    for (auto* f = d.features; f != nullptr && *f != nullptr; ++f)
        s += (s.empty() ? "" : " ") + std::string (*f);
    return s;
}

// --plugin: "mono" or "stereo" picks the plug-in whose main ports have one or
// two channels, anything else is an id; without it the mono one, or the first.
const clap::clap_plugin_descriptor* choose (const OpenedFile& file, const std::string& wanted)
{
    const auto all = file.descriptors();
    if (all.empty())
        fail ("the CLAP file lists no plug-in");
    // Collected up front so that both failure messages below can list what the file does have.
    std::string ids;
    for (const auto* d : all)
        ids += (ids.empty() ? "" : ", ") + std::string (d->id);
    if (wanted.empty() || wanted == "mono" || wanted == "stereo")
    {
        // An empty choice searches for one channel too, just as "mono" does; the two differ when
        // nothing matches.
        const std::uint32_t channels = wanted == "stereo" ? 2 : 1;
        for (const auto* d : all)
        {
            // Ports can be asked only of an initialised instance, so each candidate is created for
            // the test and dropped at the end of its turn. A candidate that cannot be created or
            // initialised is passed over rather than ending the search.
            host::ClapPlugin probe (file.factory, d->id);
            if (probe.plugin != nullptr && probe.init() && mainChannels (probe, true) == channels
                && mainChannels (probe, false) == channels)
                return d;
        }
        // With no --plugin, a file holding just a stereo plug-in yields that one, whereas an
        // explicit "mono" fails on the same file. The first entry is returned untested here;
        // ClapRender makes its own checks on it.
        if (wanted.empty())
            return all.front();
        fail ("the CLAP file has no " + wanted + " plug-in; it has: " + ids);
    }
    // Ids are compared exactly, including case.
    for (const auto* d : all)
        if (wanted == d->id)
            return d;
    fail ("the CLAP file has no plug-in '" + wanted + "'; it has: " + ids);
}

// What one provider of the preset-discovery factory gave a crawl, with the
// presets kept that name the plug-in.
struct ProviderPresets
{
    std::string id, name, vendor;
    // Kept whole because a preset's location is an index into crawl.locations; a preset taken
    // without its provider's crawl could not be loaded.
    host::ClapPresetCrawl crawl;
    std::vector<host::ClapPresetRecord> presets;
};

// A provider stays in the list even when none of its presets name the plug-in, so that clapPresets
// can still report its faults and locations. A file without the discovery factory gives an empty
// list.
std::vector<ProviderPresets> discoverPresets (const OpenedFile& file, const char* pluginId)
{
    std::vector<ProviderPresets> all;
    const auto* factory = file.library->presetFactory();
    if (factory == nullptr)
        return all;
    for (std::uint32_t i = 0; i < factory->count (factory); ++i)
    {
        ProviderPresets p;
        // A provider without a descriptor is still crawled, by its index, and keeps empty texts.
        if (const auto* d = factory->get_descriptor (factory, i); d != nullptr)
        {
            p.id = d->id != nullptr ? d->id : "";
            p.name = d->name != nullptr ? d->name : "";
            p.vendor = d->vendor != nullptr ? d->vendor : "";
        }
        p.crawl = host::crawlPresets (factory, i);
        // A preset may name several plug-ins; it is kept if one of its pairs has both the "clap"
        // ABI and this id.
        for (const auto& preset : p.crawl.presets)
            if (std::find (preset.pluginIds.begin(), preset.pluginIds.end(), std::pair<std::string, std::string> ("clap", pluginId))
                != preset.pluginIds.end())
                p.presets.push_back (preset);
        all.push_back (std::move (p));
    }
    return all;
}

std::string locationText (const host::ClapPresetLocation& l)
{
    // A kind that is neither of the two known ones is shown by its number instead of being
    // dropped.
    std::string kind = l.kind == clap::kPresetLocationPlugin ? "plugin"
                       : l.kind == clap::kPresetLocationFile  ? "file"
                                                              : "kind " + std::to_string (l.kind);
    const std::pair<std::uint32_t, const char*> flags[] = { { clap::kPresetIsFactoryContent, "factory" },
                                                            { clap::kPresetIsUserContent, "user" },
                                                            { clap::kPresetIsDemoContent, "demo" },
                                                            { clap::kPresetIsFavorite, "favorite" } };
    // The flags are independent bits, so several words can follow the kind: a plug-in location
    // with the factory and favorite bits reads "(plugin, factory, favorite)".
    for (const auto& [bit, word] : flags)
        if ((l.flags & bit) != 0)
            kind += std::string (", ") + word;
    return "(" + kind + "): " + quoted (l.name) + (l.locationNull ? "" : " " + l.location);
}

// Renders through one plug-in instance. set and addRamp merely check and queue values; process
// turns them into events, so they have no effect on the plug-in before the first block. prepare
// must come before process, since it activates the plug-in and creates the block that process
// fills, and finish undoes the activation.
class ClapRender final : public Plugin
{
public:
    explicit ClapRender (const RenderOptions& o) : file (o.target)
    {
        descriptor = choose (file, o.plugin);
        instance = std::make_unique<host::ClapPlugin> (file.factory, descriptor->id);
        if (instance->plugin == nullptr)
            fail (std::string ("cannot create the plug-in ") + descriptor->id);
        if (! instance->init())
            fail (std::string ("the plug-in ") + descriptor->id + " fails its init");
        // process copies the same io channels in and back out, so input and output need equal
        // counts.
        const auto in = mainChannels (*instance, true), out = mainChannels (*instance, false);
        if (in == 0 || in != out || in > 2)
            fail ("the plug-in needs one main audio input and output of one or two channels for this tool");
        channelCount = (int) in;
    }

    // The id can stand in for a missing name because descriptors() lets no null id through.
    std::string name() const override { return descriptor->name != nullptr ? descriptor->name : descriptor->id; }
    int channels() const override { return channelCount; }

    void loadState (const Bytes& state, const std::string& path) override
    {
        if (instance->state == nullptr)
            fail ("the plug-in has no state extension to load " + path + " into");
        host::ClapIStream stream (state);
        if (! instance->state->load (instance->plugin, stream.get()))
            fail ("not a CLAP state file of this plug-in (written by --state-out): " + path);
    }

    Bytes saveState() override
    {
        if (instance->state == nullptr)
            fail ("the plug-in has no state extension");
        host::ClapOStream stream;
        // A save that reports success but writes no bytes is treated as a failure too, so an empty
        // state is never returned.
        if (! instance->state->save (instance->plugin, stream.get()) || stream.bytes.empty())
            fail ("the plug-in returned no state");
        return stream.bytes;
    }

    // By name, ignoring case, or by load key, from where discovery found it.
    std::string loadPreset (const std::string& wanted) override
    {
        std::string names;
        for (const auto& provider : discoverPresets (file, descriptor->id))
            for (const auto& preset : provider.presets)
            {
                names += (names.empty() ? "" : ", ") + preset.name;
                // The name is matched without regard to case but the key exactly, and a preset
                // with a null key can be found by name alone. The first match in provider order
                // wins when names repeat.
                if (! equalsIgnoringCase (preset.name, wanted) && (preset.keyNull || preset.key != wanted))
                    continue;
                if (instance->presetLoad == nullptr || instance->presetLoad->from_location == nullptr)
                    fail ("the plug-in has no preset-load extension to load the preset '" + preset.name + "' with");
                // The index is valid only within this provider's own crawl.
                const auto& location = provider.crawl.locations[preset.location];
                const auto& errors = instance->hostDouble.presetErrors;
                // Errors from earlier calls may already be in the list, so its size is noted first
                // and a message is quoted only if this call added one.
                const auto before = errors.size();
                // Null and empty are kept apart: a location or key that discovery gave as null is
                // passed on as null, not as "".
                if (! instance->presetLoad->from_location (instance->plugin, location.kind,
                                                           location.locationNull ? nullptr : location.location.c_str(),
                                                           preset.keyNull ? nullptr : preset.key.c_str()))
                    fail ("the plug-in does not load the preset '" + preset.name + "'"
                          + (errors.size() > before ? ": " + errors.back().message : std::string()));
                return preset.name;
            }
        fail ("the plug-in has no preset '" + wanted + "'; it has: " + (names.empty() ? "none" : names));
    }

    std::string set (const std::string& name, const std::string& text) override
    {
        const auto info = find (name);
        const double value = parse (info, text);
        // A text without a digit must be one the plug-in shows itself, or a
        // parser that reads nothing as zero would pass it.
        if (text.find_first_of ("0123456789") == std::string::npos && ! equalsIgnoringCase (show (info, value), text))
            refuse (info, text);
        // Setting the same parameter twice queues both values in order, so the later one is also
        // the later event.
        pending.push_back ({ info.id, value });
        return fromBuffer (info.name, sizeof info.name) + " " + show (info, value);
    }

    std::string addRamp (const RenderOptions::Ramp& r) override
    {
        const auto info = find (r.name);
        // Both ends are parsed just to have bad ones refused before rendering starts. The results
        // are dropped because the ramp runs between the numbers as typed, which process parses
        // again at each step.
        parse (info, numberText (r.from));
        parse (info, numberText (r.to));
        ramps.push_back ({ info, r.from, r.to });
        return fromBuffer (info.name, sizeof info.name) + " " + numberText (r.from) + " to " + numberText (r.to);
    }

    void prepare (double sampleRate, int maxBlock) override
    {
        // Activation promises blocks of 1 to maxBlock frames, so process must not be called with
        // an n outside that range.
        if (! instance->activate (sampleRate, 1, (std::uint32_t) maxBlock))
            fail ("the plug-in refuses to activate at " + numberText (sampleRate) + " Hz");
        if (! instance->startProcessing())
            fail ("the plug-in refuses to start processing");
        // Allocated once for the largest block; process then only changes the frame count.
        block = std::make_unique<host::ClapBlock> ((std::uint32_t) channelCount, (std::uint32_t) maxBlock);
    }

    void process (float* const* io, int n, std::int64_t position, std::int64_t total) override
    {
        auto& b = *block;
        b.setFrames ((std::uint32_t) n);
        b.process.steady_time = position;
        // The block is reused, so without this the events of the previous block would be sent
        // again.
        b.events.clear();
        // Set values go in before ramp values, so for a parameter that has both, the ramp's event
        // comes last in the first block.
        for (const auto& [id, value] : pending)
            send (b, position, id, value);
        // Each set value is sent once; later blocks rely on the plug-in holding it.
        pending.clear();
        for (const auto& r : ramps)
        {
            // Position runs from 0 to total - 1, so with 1001 frames a block starting at 500 has t
            // = 0.5, and a ramp from 0 to 10 sends 5. The value changes at block starts only, so
            // the end value is reached exactly only if a block starts on the last frame. The test
            // avoids dividing by zero for a single frame.
            const double t = total > 1 ? (double) position / (double) (total - 1) : 0.0;
            // The interpolated number goes through the plug-in's text parser because from and to
            // are in the units a user types, which may differ from the parameter's own value
            // range.
            send (b, position, r.info.id, parse (r.info, numberText (r.from + (r.to - r.from) * t)));
        }
        for (int c = 0; c < channelCount; ++c)
            std::copy (io[c], io[c] + n, b.input[(std::size_t) c].begin());
        if (instance->plugin->process (instance->plugin, b.get()) == clap::kProcessError)
            fail ("the plug-in reports a processing error at frame " + std::to_string (position));
        for (int c = 0; c < channelCount; ++c)
            std::copy (b.outputs[c], b.outputs[c] + n, io[c]);
    }

    void finish() override
    {
        // The reverse of prepare: CLAP requires processing to be stopped before the plug-in is
        // deactivated.
        instance->stopProcessing();
        instance->deactivate();
    }

private:
    struct Ramp
    {
        // The whole info is kept, not just the id, because parse needs the range as well.
        clap::clap_param_info info;
        double from, to;
    };

    // Must stay declared before instance: members are destroyed in reverse order, so the plug-in
    // goes before the library is deinitialised and released. The constructor also needs it opened
    // first, as the descriptor and the instance come from it.
    OpenedFile file;
    const clap::clap_plugin_descriptor* descriptor = nullptr;
    std::unique_ptr<host::ClapPlugin> instance;
    std::unique_ptr<host::ClapBlock> block;
    int channelCount = 1;
    // Values waiting for the next process call, already converted to the parameter's own range.
    std::vector<std::pair<clap::clap_id, double>> pending;
    std::vector<Ramp> ramps;

    // Without a params extension the list is empty, so find fails. parse and show use
    // instance->params unchecked on that ground: the info they are given comes from find.
    std::vector<clap::clap_param_info> parameters() const
    {
        std::vector<clap::clap_param_info> all;
        if (instance->params == nullptr)
            return all;
        for (std::uint32_t i = 0; i < instance->params->count (instance->plugin); ++i)
        {
            clap::clap_param_info info {};
            if (instance->params->get_info (instance->plugin, i, &info))
                all.push_back (info);
        }
        return all;
    }

    // By name, ignoring case, or by id (decimal or 0x hex).
    clap::clap_param_info find (const std::string& name) const
    {
        const auto all = parameters();
        // Names are tried before ids, so a parameter named "1" is chosen over one whose id is 1.
        for (const auto& p : all)
            if (equalsIgnoringCase (fromBuffer (p.name, sizeof p.name), name))
                return p;
        char* end = nullptr;
        // Base 0 also reads a leading zero as octal, so "010" means id 8.
        const unsigned long id = std::strtoul (name.c_str(), &end, 0);
        // The first test rejects a text with no number in it, the second one with characters left
        // over, such as "1x".
        if (end != name.c_str() && *end == 0)
            for (const auto& p : all)
                if (p.id == id)
                    return p;
        std::string names;
        for (const auto& p : all)
            names += (names.empty() ? "" : ", ") + fromBuffer (p.name, sizeof p.name);
        fail ("the plug-in has no parameter '" + name + "'; it has: " + (names.empty() ? "none" : names));
    }

    // Never returns, so the code after a call to it may take the value as accepted.
    [[noreturn]] static void refuse (const clap::clap_param_info& info, const std::string& text)
    {
        fail ("parameter " + fromBuffer (info.name, sizeof info.name) + " refuses the value '" + text + "'");
    }

    // The plug-in's own reading of a value text, inside the parameter's range.
    // A plug-in may clamp a number beyond the range to its nearest end; the
    // number typed must then lie within a hundredth of what that end shows
    // (the text shows two truncated decimals).
    double parse (const clap::clap_param_info& info, const std::string& text) const
    {
        double v = 0;
        if (instance->params->text_to_value == nullptr
            || ! instance->params->text_to_value (instance->plugin, info.id, text.c_str(), &v)
            || ! (v >= info.min_value && v <= info.max_value))
            refuse (info, text);
        // A clamped number lands exactly on an end of the range, so other values need no second
        // look.
        if (v == info.min_value || v == info.max_value)
        {
            const double typed = std::strtod (text.c_str(), nullptr);
            // strtod stops at the first character that is not part of the number, so a shown
            // "20.00 Hz" is compared as 20.
            const double shown = std::strtod (show (info, v).c_str(), nullptr);
            // If the top end shows "20.00", a typed 25 is above 20.01 and refused. The margin lets
            // an exact end through: a maximum of 33.339 shown as "33.33" still accepts a typed
            // 33.339.
            if (v == info.min_value ? typed < shown - 0.01 : typed > shown + 0.01)
                refuse (info, text);
        }
        return v;
    }

    std::string show (const clap::clap_param_info& info, double value) const
    {
        char buf[256] {};
        if (instance->params->value_to_text != nullptr
            && instance->params->value_to_text (instance->plugin, info.id, value, buf, sizeof buf))
            return fromBuffer (buf, sizeof buf);
        // A plug-in that has no text conversion, or declines this value, gets the plain number
        // instead.
        return numberText (value);
    }

    void send (host::ClapBlock& b, std::int64_t position, clap::clap_id id, double value)
    {
        // The event time is an offset within the block, so 0 is its first frame, while the log
        // line below records the absolute position.
        b.events.value (0, id, value);
        if (logAutomation)
        {
            char line[96];
            // Seventeen significant digits are enough to read the same double back. The longest
            // line is under 60 characters, so it fits.
            std::snprintf (line, sizeof line, "%lld %u %.17g\n", (long long) position, id, value);
            automation += line;
        }
    }
};

} // namespace

int clapPresets (const std::string& path, const std::string& wanted)
{
    OpenedFile file (path);
    const auto* d = choose (file, wanted);
    std::cout << "plugin: " << quoted (d->name != nullptr ? d->name : "") << ", " << d->id << "\n";
    const auto providers = discoverPresets (file, d->id);
    // Tells a file without preset discovery from one whose providers have no preset for this
    // plug-in; both end with a total of 0.
    if (file.library->presetFactory() == nullptr)
        std::cout << "note: the file offers no preset-discovery factory\n";
    std::size_t total = 0;
    for (const auto& p : providers)
    {
        std::cout << "provider: " << quoted (p.name) << " by " << quoted (p.vendor) << ", " << p.id << "\n";
        for (const auto& fault : p.crawl.faults)
            std::cout << "  note: " << fault << "\n";
        if (! p.crawl.created || ! p.crawl.initialised)
            std::cout << "  note: the provider " << (p.crawl.created ? "fails its init" : "cannot be created") << "\n";
        for (std::size_t i = 0; i < p.crawl.locations.size(); ++i)
        {
            std::cout << "location " << locationText (p.crawl.locations[i]) << "\n";
            // The results can be fewer than the locations, so the index is checked before it is
            // used.
            if (i < p.crawl.metadataResults.size() && ! p.crawl.metadataResults[i])
                std::cout << "  note: get_metadata fails here\n";
            // Presets are printed under the location they index, which groups them whatever order
            // the crawl found them in.
            for (const auto& preset : p.presets)
                if (preset.location == i)
                    std::cout << "  preset: " << quoted (preset.name) << " key " << (preset.keyNull ? "none" : quoted (preset.key)) << "\n";
        }
        total += p.presets.size();
    }
    std::cout << "presets: " << total << "\n";
    return 0;
}

// The constructor has made all its checks by the time this returns, so the caller gets a plug-in
// ready for presets, state and values.
std::unique_ptr<Plugin> openClap (const RenderOptions& o) { return std::make_unique<ClapRender> (o); }

int clapInfo (const std::string& path)
{
    OpenedFile file (path);
    const auto& entry = *file.library->entry();
    std::cout << "file: " << absolutePath (path) << "\n"
              << "library: " << absolutePath (path) << "\n"
              << "entry: clap_entry, CLAP " << entry.clap_version.major << "." << entry.clap_version.minor << "."
              << entry.clap_version.revision << "\n";
    const auto all = file.descriptors();
    std::cout << "plugins: " << all.size() << "\n";
    for (const auto* d : all)
    {
        // Descriptor texts other than the id may be null and are shown as empty.
        auto text = [] (const char* s) { return quoted (s != nullptr ? s : ""); };
        std::cout << "plugin: " << text (d->name) << "\n"
                  << "  id: " << d->id << "\n"
                  << "  vendor: " << text (d->vendor) << "\n"
                  << "  version: " << text (d->version) << "\n"
                  << "  description: " << text (d->description) << "\n"
                  << "  features: " << quoted (features (*d)) << "\n";
        host::ClapPlugin p (file.factory, d->id);
        if (p.plugin == nullptr || ! p.init())
        {
            std::cout << "  note: the plug-in cannot be created or initialised\n";
            // One plug-in that fails does not end the listing; the remaining ones are still
            // described.
            continue;
        }
        std::cout << "  latency: " << (p.latency != nullptr ? p.latency->get (p.plugin) : 0u) << " samples\n";
        for (const bool input : { true, false })
        {
            const std::uint32_t n = p.ports != nullptr ? p.ports->count (p.plugin, input) : 0;
            std::cout << (input ? "  audio inputs: " : "  audio outputs: ") << n << "\n";
            for (std::uint32_t i = 0; i < n; ++i)
            {
                clap::clap_audio_port_info info {};
                // A port whose info cannot be read is skipped, so fewer port lines than the
                // printed count may follow.
                if (! p.ports->get (p.plugin, i, input, &info))
                    continue;
                std::cout << "    port " << i << ": " << quoted (fromBuffer (info.name, sizeof info.name)) << ", "
                          << info.channel_count << " ch" << ((info.flags & 1u) != 0 ? ", main" : "") << "\n";
            }
        }
        const std::uint32_t count = p.params != nullptr ? p.params->count (p.plugin) : 0;
        std::cout << "  parameters: " << count << "\n";
        for (std::uint32_t i = 0; i < count; ++i)
        {
            clap::clap_param_info info {};
            if (! p.params->get_info (p.plugin, i, &info))
                continue;
            // Gives the raw number, then the plug-in's own text in brackets if it supplies one, so
            // a value of 0.5 might read 0.5 ("50 %").
            auto shown = [&] (double v)
            {
                char buf[256] {};
                const bool ok = p.params->value_to_text != nullptr && p.params->value_to_text (p.plugin, info.id, v, buf, sizeof buf);
                return numberText (v) + (ok ? " (" + quoted (fromBuffer (buf, sizeof buf)) + ")" : "");
            };
            std::cout << "    parameter " << i << ": " << quoted (fromBuffer (info.name, sizeof info.name)) << "\n"
                      << "      id: " << info.id << " (" << hexId (info.id) << ")\n"
                      << "      default: " << shown (info.default_value) << "\n"
                      << "      minimum: " << shown (info.min_value) << "\n"
                      << "      maximum: " << shown (info.max_value) << "\n"
                      << "      steps: " << ((info.flags & clap::kParamIsStepped) != 0 ? "stepped" : "continuous") << "\n"
                      << "      automatable: " << ((info.flags & clap::kParamIsAutomatable) != 0 ? "yes" : "no") << "\n";
        }
        std::cout << "  state: " << (p.state != nullptr ? "yes" : "no") << "\n";
    }
    return 0;
}

} // namespace render
