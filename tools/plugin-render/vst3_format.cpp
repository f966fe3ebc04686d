// A .vst3 bundle through JUCE's VST 3 hosting: the bundle loaded as a host
// loads it (with the module probe beside it for what JUCE does not show),
// the first audio processor class created, values set through the host's
// parameters at the first sample of a block, the state as JUCE saves it or as
// the component's own blob, and the presets as .vstpreset files in the
// standard folders.
#include "module_probe.h"
#include "preset_host.h"
#include "render.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace render
{
namespace
{
using vst3render::ModuleProbe;

// Spares the callers a conversion, as std::string arguments turn into juce::String by themselves.
// A quote inside the text is printed as it is, without an escape.
std::string q (const juce::String& s) { return quoted (s.toStdString()); }

// Members are destroyed in reverse order, so the instance goes before the probe that was opened
// ahead of it. Keep `probe` declared first.
struct LoadedPlugin
{
    std::unique_ptr<ModuleProbe> probe;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    // How many classes the host found in the bundle. Only the first is created; a count above 1
    // makes vst3Info print a note.
    int effectClasses = 0;
};

// Returns only when both the probe and the instance exist; each failure on the way throws through
// fail(), so callers use the two pointers without a null test. The probe comes first, so a bundle
// it cannot open is reported with the probe's own reason before JUCE scans it.
LoadedPlugin loadPlugin (const std::string& bundlePath, double sampleRate, int blockSize)
{
    LoadedPlugin p;
    std::string err;
    p.probe = ModuleProbe::open (bundlePath, err);
    if (p.probe == nullptr)
        fail (err);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const juce::String fullPath (absolutePath (bundlePath));
    format.findAllTypesForFile (types, fullPath);
    if (types.isEmpty())
        fail ("the host finds no audio processor class it can create in " + bundlePath);
    p.effectClasses = types.size();
    p.description = *types[0];

    juce::String error;
    p.instance = format.createInstanceFromDescription (p.description, sampleRate, blockSize, error);
    if (p.instance == nullptr)
        fail ("cannot create the plug-in " + p.description.name.toStdString() + ": " + error.toStdString());
    return p;
}

// The first input and output bus with `main`, any further ones disabled.
juce::AudioProcessor::BusesLayout mainLayout (const juce::AudioProcessor& proc, const juce::AudioChannelSet& main)
{
    // The layout needs an entry for every bus, because JUCE turns down one whose bus counts differ
    // from the processor's. With a main input, a side-chain input and one output, mono gives
    // inputs { mono, disabled } and outputs { mono }.
    juce::AudioProcessor::BusesLayout layout;
    for (int dir = 0; dir < 2; ++dir)
    {
        const bool isInput = dir == 0;
        auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
        for (int i = 0; i < proc.getBusCount (isInput); ++i)
            buses.add (i == 0 ? main : juce::AudioChannelSet::disabled());
    }
    return layout;
}

juce::AudioProcessor::BusesLayout monoLayout (const juce::AudioProcessor& proc)
{
    return mainLayout (proc, juce::AudioChannelSet::mono());
}

// Gives, for example, "Mono (1 ch)". A disabled set has no channels and is named by the word
// alone.
juce::String layoutText (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return "disabled";
    return set.getDescription() + " (" + juce::String (set.size()) + " ch)";
}

} // namespace

int vst3Info (const std::string& bundlePath)
{
    // Nothing is rendered here; the rate and block size only serve to create the instance. The
    // latency and tail printed below are read without a call to prepareToPlay from this function.
    auto p = loadPlugin (bundlePath, 48000.0, 512);
    auto& proc = *p.instance;
    std::cout << "bundle: " << absolutePath (bundlePath) << "\n";
    std::cout << "library: " << p.probe->libraryPath() << "\n";

    const auto factory = p.probe->readFactory();
    // std::hex stays in force on the stream until it is undone, so std::dec must follow the flags.
    // Otherwise a count of 26 classes on the next line would print as 1a.
    std::cout << "factory: vendor " << q (factory.vendor) << ", url " << q (factory.url) << ", email " << q (factory.email)
              << ", flags 0x" << std::hex << factory.flags << std::dec << "\n";
    std::cout << "classes: " << factory.classes.size() << "\n";
    for (size_t i = 0; i < factory.classes.size(); ++i)
    {
        const auto& c = factory.classes[i];
        std::cout << "  class " << i << ": " << q (c.name) << "\n"
                  << "    category: " << q (c.category) << "\n"
                  << "    subcategories: " << q (c.subCategories) << "\n"
                  << "    vendor: " << q (c.vendor) << "\n"
                  << "    version: " << q (c.version) << "\n"
                  << "    sdk version: " << q (c.sdkVersion) << "\n"
                  << "    cid: " << c.cid << "\n"
                  << "    cardinality: " << c.cardinality << ", flags 0x" << std::hex << c.flags << std::dec << "\n";
    }

    const auto& d = p.description;
    std::cout << "plugin: " << q (d.name) << "\n"
              << "  manufacturer: " << q (d.manufacturerName) << "\n"
              << "  category: " << q (d.category) << "\n"
              << "  version: " << q (d.version) << "\n"
              << "  instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
              << "  channels: " << d.numInputChannels << " in, " << d.numOutputChannels << " out\n"
              << "  latency: " << proc.getLatencySamples() << " samples\n"
              << "  tail: " << proc.getTailLengthSeconds() << " s\n";
    if (p.effectClasses > 1)
        std::cout << "  note: the bundle has " << p.effectClasses << " audio processor classes; this tool uses the first\n";

    // The first pass covers the inputs, the second the outputs. The layouts shown are the defaults
    // the plug-in declares, as no layout has been set on this instance.
    for (int dir = 0; dir < 2; ++dir)
    {
        const bool isInput = dir == 0;
        std::cout << (isInput ? "input buses: " : "output buses: ") << proc.getBusCount (isInput) << "\n";
        for (int i = 0; i < proc.getBusCount (isInput); ++i)
        {
            auto* bus = proc.getBus (isInput, i);
            std::cout << "  bus " << i << ": " << q (bus->getName()) << ", default " << layoutText (bus->getDefaultLayout())
                      << ", " << (bus->isEnabledByDefault() ? "enabled" : "disabled") << " by default\n";
        }
    }
    // The bus counts are tested first, so a plug-in without an audio input, as many instruments
    // are, shows as refused without being asked. These are the same conditions the Vst3Render
    // constructor sets, but the layout is only checked here and not applied.
    const bool monoOk = proc.getBusCount (true) > 0 && proc.getBusCount (false) > 0
                        && proc.checkBusesLayoutSupported (monoLayout (proc));
    const bool stereoOk = proc.getBusCount (true) > 0 && proc.getBusCount (false) > 0
                          && proc.checkBusesLayoutSupported (mainLayout (proc, juce::AudioChannelSet::stereo()));
    std::cout << "mono in / mono out: " << (monoOk ? "accepted" : "refused") << "\n";
    std::cout << "stereo in / stereo out: " << (stereoOk ? "accepted" : "refused") << "\n";

    const auto& params = proc.getParameters();
    std::cout << "parameters: " << params.size() << "\n";
    for (int i = 0; i < params.size(); ++i)
    {
        auto* prm = params[i];
        juce::String id;
        // Only hosted parameters carry an id; for any other kind the id line stays blank.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (prm))
            id = hosted->getParameterID();
        // Values passed to getText are normalized, so 0 and 1 stand for the two ends of the range
        // whatever its units are.
        const float def = prm->getDefaultValue();
        std::cout << "  parameter " << i << ": " << q (prm->getName (128)) << "\n"
                  << "    id: " << id << "\n"
                  << "    units: " << q (prm->getLabel()) << "\n"
                  << "    default: " << q (prm->getText (def, 128)) << " (normalized " << juce::String (def, 6) << ")\n"
                  << "    minimum: " << q (prm->getText (0.0f, 128)) << "\n"
                  << "    maximum: " << q (prm->getText (1.0f, 128)) << "\n"
                  << "    current: " << q (prm->getCurrentValueAsText()) << "\n"
                  << "    steps: " << (prm->isDiscrete() ? juce::String (prm->getNumSteps()) : juce::String ("continuous")) << "\n"
                  << "    automatable: " << (prm->isAutomatable() ? "yes" : "no") << "\n";
    }
    return 0;
}

namespace
{

// Looks through all names before any id, so a name always wins: if one parameter is named "7" and
// another has the id 7, "7" picks the first. Names match without regard to case, ids exactly, and
// spaces around the wanted text are dropped. Of several parameters with the same name the first is
// taken.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& proc, const std::string& name)
{
    const juce::String n (name);
    for (auto* prm : proc.getParameters())
        if (prm->getName (256).equalsIgnoreCase (n.trim()))
            return prm;
    for (auto* prm : proc.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (prm))
            if (hosted->getParameterID() == n.trim())
                return prm;
    // Nothing matched, so the names are collected for the message. fail() throws, which is why the
    // function ends without a return.
    juce::StringArray names;
    for (auto* prm : proc.getParameters())
        names.add (prm->getName (256));
    fail ("the plug-in has no parameter '" + name + "'; it has: "
          + (names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ")).toStdString());
}

// JUCE gives the id as decimal text. VST 3 ids are unsigned 32-bit numbers, so the text is read as
// 64 bits first: "3000000000" is too big for an int but survives the cast unchanged. The 0 for a
// parameter that is not hosted can also be a real id.
std::uint32_t vstId (juce::AudioProcessorParameter* prm)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (prm);
    return hosted != nullptr ? (std::uint32_t) hosted->getParameterID().getLargeIntValue() : 0u;
}

// Hands the component out as a plain void pointer, so this file needs no VST 3 SDK headers. It is
// null for an instance without a VST 3 side. The instance keeps ownership, and the pointer must
// not be used after it is gone.
void* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : juce::ExtensionsVisitor
    {
        void* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// The plug-in's own parse of a value text, with its refusal reported.
float normalizedFor (const LoadedPlugin& p, juce::AudioProcessorParameter* prm, const std::string& text)
{
    // fail() throws, so none of the checks below goes on after a call to this.
    const auto refused = [&] { fail ("parameter " + prm->getName (256).toStdString() + " refuses the value '" + text + "'"); };
    // The text the plug-in shows for its own default, handed to the probe as a sample of text its
    // parser should know.
    const std::string knownGood = prm->getText (prm->getDefaultValue(), 128).toStdString();
    double norm = 0;
    // Only the verdict counts. The number the probe puts in `norm` is not used, and a verdict
    // other than `refused` leaves the decision to the checks on the host's parse.
    const auto verdict = p.probe->parseValueText (componentOf (*p.instance), vstId (prm), text, knownGood, norm);
    if (verdict == ModuleProbe::Parse::refused)
        refused();

    // The value that goes to the plug-in is the host's own parse, through the
    // instance's controller; it agrees with the probe's for any sane plug-in.
    const float viaHost = prm->getValueForText (juce::String (text));
    // Written as a negated range so that NaN is refused as well: each comparison with NaN is
    // false, whereas a test for below 0 or above 1 would let it through.
    if (! (viaHost >= 0.0f && viaHost <= 1.0f))
        refused();
    // A text without a single digit must be one the plug-in shows itself (a
    // choice name), or a parser that reads nothing as zero would pass it.
    if (! juce::String (text).containsAnyOf ("0123456789")
        && ! prm->getText (viaHost, 256).trim().equalsIgnoreCase (juce::String (text).trim()))
        refused();
    // For instance "Saw" arrives here only if the text shown for viaHost is also "saw" in any
    // case; had the parser read it as 0 and 0 shows as "Sine", it was refused. "4.00 Hz" contains
    // digits and skips that comparison.
    return viaHost;
}

// The instance's component state: the blob inside the state JUCE saves.
Bytes componentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    return vst3render::componentBlob (hostState);
}

// Drives one instance through the steps of Plugin. The constructor loads it and fixes the channel
// layout; state, preset, set values and ramps follow, each writing over what the earlier ones left
// in the same parameters. prepare, process and finish then run the audio. Values reach the plug-in
// through its JUCE parameters, and set and process record each one through log.
class Vst3Render final : public Plugin
{
public:
    explicit Vst3Render (const RenderOptions& o, double sampleRate)
        : p (loadPlugin (o.target, sampleRate, o.block)), proc (*p.instance), identity (vst3render::identify (*p.probe, p.description))
    {
        // The class id is needed for preset files only, so a class missing from the factory's list
        // does not stop a render that uses none.
        if ((! o.presetIn.empty() || ! o.presetOut.empty()) && identity.classId.empty())
            fail ("the factory lists no audio module class named " + q (p.description.name));
        if (proc.getBusCount (true) < 1 || proc.getBusCount (false) < 1)
            fail ("the plug-in needs an audio input and an audio output bus for this tool");
        // Mono where the plug-in takes it, else stereo: a stereo plug-in
        // writes a stereo file, a mono input on both channels.
        if (proc.setBusesLayout (monoLayout (proc)))
            channelCount = 1;
        else if (proc.setBusesLayout (mainLayout (proc, juce::AudioChannelSet::stereo())))
            channelCount = 2;
        else
            fail ("the plug-in refuses a mono and a stereo input and output");
    }

    std::string name() const override { return p.description.name.toStdString(); }
    int channels() const override { return channelCount; }

    // A file in the form JUCE saves (the component and controller states in
    // XML) is taken as it is; anything else is the component's own blob, which
    // the component must accept, and the controller then gets it as JUCE
    // hands it on.
    void loadState (const Bytes& state, const std::string& file) override
    {
        // All three tests must hold for the data to count as JUCE's form. getXmlFromBinary returns
        // null for a raw blob, which then takes the path below.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
            xml != nullptr && xml->hasTagName ("VST3PluginState") && xml->getChildByName ("IComponent") != nullptr)
        {
            proc.setStateInformation (state.data(), (int) state.size());
            return;
        }
        // setStateInformation returns nothing, so a refusal could not be seen through it. The
        // direct call comes first because it gives an answer, and a refused blob never reaches the
        // wrapping below.
        if (! ModuleProbe::setComponentState (componentOf (proc), state.data(), state.size()))
            fail ("not a VST 3 state file of this plug-in (written by --state-out): " + file);
        // Wraps the blob in the form the first branch recognizes. The tag names and JUCE's own
        // Base64 variant must stay as they are, as componentBlob reads the same chunk back from a
        // saved state.
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (state.data(), state.size()).toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        proc.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    // Returns the bare component blob, without JUCE's XML around it and without the controller's
    // own state. loadState takes such a file through its second path.
    Bytes saveState() override
    {
        auto blob = componentState (proc);
        if (blob.empty())
            fail ("the plug-in returned no state");
        return blob;
    }

    // The options table refuses --preset for VST 3 before anything is loaded.
    std::string loadPreset (const std::string&) override { fail ("a VST 3 plug-in's presets are files: use --preset-in"); }

    // The class id goes along so that a preset made for another class is refused. The constructor
    // has already made sure it is not empty when a preset file was asked for.
    void loadPresetFile (const Bytes& file, const std::string& path) override
    {
        std::string error;
        if (! vst3render::loadPreset (proc, file, identity.classId, error))
            fail ("cannot load preset " + path + ": " + error);
    }

    Bytes presetFile (const std::string& presetName, const std::string& path) override
    {
        vstpreset::Bytes file;
        std::string error;
        if (! vst3render::savePreset (proc, identity, presetName, file, error))
            fail ("cannot save preset " + path + ": " + error);
        return file;
    }

    // Parses the text, applies it at once and returns what the plug-in shows for the result, so
    // the caller sees the value as the plug-in rounded or formatted it. The log line gets position
    // 0 because this happens before the first block.
    std::string set (const std::string& name, const std::string& text) override
    {
        auto* prm = findParameter (proc, name);
        const float norm = normalizedFor (p, prm, text);
        prm->setValue (norm);
        log (0, prm, norm);
        return (prm->getName (64) + " " + prm->getText (norm, 64) + " " + prm->getLabel()).toStdString();
    }

    std::string addRamp (const RenderOptions::Ramp& r) override
    {
        auto* prm = findParameter (proc, r.name);
        // Called for the refusal alone: both ends are tried before the render starts, and the
        // normalized results are dropped. The ramp keeps the plain numbers, since process
        // interpolates in the parameter's own units.
        normalizedFor (p, prm, numberText (r.from));
        normalizedFor (p, prm, numberText (r.to));
        ramps.push_back ({ prm, r.from, r.to });
        return (prm->getName (64) + " " + juce::String (numberText (r.from)) + " to " + juce::String (numberText (r.to)) + " "
                + prm->getLabel())
            .toStdString();
    }

    void prepare (double sampleRate, int maxBlock) override
    {
        // Must come before prepareToPlay, where JUCE's VST 3 host passes the offline or real-time
        // mode on to the plug-in.
        proc.setNonRealtime (true);
        proc.prepareToPlay (sampleRate, maxBlock);
    }

    // Sets each ramp's value for this block, then lets the plug-in overwrite the samples in `io`.
    // A ramp moves in steps of one block, so a smaller block gives a finer ramp.
    void process (float* const* io, int n, std::int64_t pos, std::int64_t total) override
    {
        // Automation points sit at the first sample of each block.
        for (const auto& r : ramps)
        {
            // Runs from 0 at the first frame to 1 at the last. With 1025 frames in blocks of 512
            // the blocks start at 0, 512 and 1024, so t is 0, 0.5 and 1, and a ramp from 2 to 6
            // gives 2, 4 and 6. A render of one frame would divide by zero, hence the test.
            const double t = total > 1 ? (double) pos / (double) (total - 1) : 0.0;
            const double v = r.from + (r.to - r.from) * t;
            // The number goes through the plug-in's text parser at every step, so the ramp is
            // straight in the units the user typed even where the normalized scale is curved:
            // halfway from 100 to 10000 is 5050.
            const float norm = r.prm->getValueForText (juce::String (numberText (v)));
            r.prm->setValue (norm);
            log (pos, r.prm, norm);
        }
        // The buffer refers to the caller's channels and copies nothing, which is what makes the
        // processing in place. `io` must hold at least channelCount pointers.
        juce::AudioBuffer<float> view (io, channelCount, n);
        // processBlock may leave the plug-in's own events in the buffer; without the clear they
        // would go back in as input with the next block.
        midi.clear();
        proc.processBlock (view, midi);
    }

    void finish() override { proc.releaseResources(); }

private:
    // A ramp with its name already resolved, so process does no lookup. `prm` belongs to the
    // instance and is valid as long as `p` is.
    struct Ramp
    {
        juce::AudioProcessorParameter* prm;
        double from, to;
    };
    // `proc` refers into `p`, and `identity` is read from its probe and description. Members are
    // initialized in the order they are declared, so `p` has to stay ahead of both.
    LoadedPlugin p;
    juce::AudioPluginInstance& proc;
    vst3render::PluginIdentity identity;
    std::vector<Ramp> ramps;
    juce::MidiBuffer midi;
    // Set once by the constructor to 1 or 2. It is the channel count the caller must supply to
    // process.
    int channelCount = 1;

    void log (std::int64_t pos, juce::AudioProcessorParameter* prm, float norm)
    {
        if (! logAutomation)
            return;
        // The longest line fits: 20 characters for the position, 10 for the id, 15 for the value
        // and 3 separators make 48, plus the end mark. Nine significant digits are enough to read
        // a float back exactly.
        char line[96];
        std::snprintf (line, sizeof line, "%lld %u %.9g\n", (long long) pos, vstId (prm), (double) norm);
        automation += line;
    }
};

} // namespace

std::unique_ptr<Plugin> openVst3 (const RenderOptions& o, double sampleRate) { return std::make_unique<Vst3Render> (o, sampleRate); }

void vst3CheckPresetFile (const Bytes& file, const std::string& path)
{
    // Only the reader's verdict matters, so the parsed preset is dropped. No plug-in is loaded yet
    // and no class id is known; the comparison with the plug-in's class follows in loadPresetFile.
    vstpreset::Preset ignored;
    std::string error;
    if (! vstpreset::read (file, {}, ignored, error))
        fail ("cannot load preset " + path + ": " + error);
}

int vst3Presets (const std::string& path, const std::string& rootPath)
{
    // An empty juce::File is how presetFolders is told to use the system's own shared folders.
    const juce::File root = rootPath.empty() ? juce::File() : juce::File (rootPath);
    auto p = loadPlugin (path, 48000.0, 512);
    const auto identity = vst3render::identify (*p.probe, p.description);
    if (identity.classId.empty())
        fail ("the factory lists no audio module class named " + q (p.description.name));
    std::cout << "plugin: " << q (juce::String (identity.name)) << " by " << q (juce::String (identity.vendor)) << ", class "
              << identity.classId << "\n";

    int total = 0;
    for (const auto& [folder, kind] : vst3render::presetFolders (identity, root))
    {
        std::cout << "folder (" << kind << "): " << folder.getFullPathName() << "\n";
        if (! folder.isDirectory())
        {
            std::cout << "  not present\n";
            continue;
        }
        // The search goes into subfolders too, where presets may be sorted by category.
        auto files = folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset");
        // Natural order compares runs of digits as numbers, so "Pad 2" comes before "Pad 10".
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });
        for (const auto& file : files)
        {
            juce::MemoryBlock data;
            vstpreset::Preset preset;
            // Stands for the case where loading the file fails, since the reader is then not
            // called and sets no message of its own.
            std::string error = "cannot read the file";
            if (file.loadFileAsData (data)
                && vstpreset::read (static_cast<const std::uint8_t*> (data.getData()), data.getSize(), identity.classId, preset, error))
            {
                // The name stored in the preset's meta info is preferred; without meta info or a
                // Name in it, the file's name is shown.
                const auto name = preset.metaInfo ? vstpreset::metaAttribute (*preset.metaInfo, "Name") : std::nullopt;
                std::cout << "  preset: " << q (name ? juce::String (*name) : file.getFileNameWithoutExtension()) << " "
                          << file.getFullPathName() << "\n";
                // Counts accepted presets only. Skipped files are listed with their reason but
                // neither add to the total nor change the exit code.
                ++total;
            }
            else
                std::cout << "  skipped: " << file.getFullPathName() << ": " << error << "\n";
        }
    }
    std::cout << "presets: " << total << "\n";
    return 0;
}

} // namespace render
