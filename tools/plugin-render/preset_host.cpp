// Preset files in and out of a JUCE-hosted VST 3 instance. Loading goes
// through JUCE's own preset call, which hands the chunks to the component and
// the controller as a host does, but only after the shared reader has accepted
// the file; what JUCE gets is the file rewritten from what the reader took, so
// both read exactly the same chunks.
#include "preset_host.h"

// Keeps juce_VST3Headers.h to declarations; without the macro it also pulls in SDK source files,
// whose definitions would be compiled here as well as in JUCE's own module. The SDK types are
// needed for the direct getState call and the MemoryStream in savePreset.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

namespace vst3render
{
namespace
{
// Calls `use` with the instance's VST 3 side; false if it has none.
bool withClient (juce::AudioPluginInstance& instance,
                                                       const std::function<void (const juce::ExtensionsVisitor::VST3Client&)>& use)
{
    // JUCE calls visitVST3Client only for an instance hosted as VST 3, so `visited` separates "no
    // VST 3 side" from "`use` ran but did not succeed". The visit happens inside getExtensions, so
    // whatever `use` captured by reference is set before withClient returns.
    struct Visitor final : juce::ExtensionsVisitor
    {
        const std::function<void (const VST3Client&)>& use;
        bool visited = false;
        explicit Visitor (const std::function<void (const VST3Client&)>& u) : use (u) {}
        void visitVST3Client (const VST3Client& client) override
        {
            visited = true;
            use (client);
        }
    } visitor { use };
    instance.getExtensions (visitor);
    return visitor.visited;
}

// The 32 hex digits of the probe's class id, which are the bytes in memory
// order, as the text form.
std::string textForm (const std::string& memoryHex)
{
#if JUCE_WINDOWS
    std::uint8_t bytes[16] {};
    // Two digits make one byte: for "0A1F..." i = 0 reads "0A" into bytes[0] and i = 1 reads "1F"
    // into bytes[1]. The length test in the condition keeps substr and stoi off text that is not
    // 32 characters long.
    for (int i = 0; i < 16 && memoryHex.size() == 32; ++i)
        bytes[i] = (std::uint8_t) std::stoi (memoryHex.substr ((size_t) (2 * i), 2), nullptr, 16);
    return vstpreset::classIdText (bytes, true);
#else
    return memoryHex;
#endif
}
} // namespace

// Matches the description to the factory's classes by exact name, and the first audio class of
// that name wins. Without a match the vendor is still filled in, so callers must test classId and
// not the vendor.
PluginIdentity identify (const ModuleProbe& probe, const juce::PluginDescription& description)
{
    const auto factory = probe.readFactory();
    PluginIdentity id;
    id.vendor = factory.vendor;
    for (const auto& c : factory.classes)
        if (c.category == "Audio Module Class" && c.name == description.name.toStdString())
        {
            id.classId = textForm (c.cid);
            id.name = c.name;
            id.category = c.subCategories;
            break;
        }
    return id;
}

vstpreset::Bytes componentBlob (const juce::MemoryBlock& hostState)
{
    // getXmlFromBinary gives null for bytes that are not in JUCE's binary XML form, so foreign
    // data ends in the same empty result as a state without the chunk.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock blob;
    // This is JUCE's own text encoding, which begins with the byte count, and not standard Base64.
    // It reads what MemoryBlock::toBase64Encoding wrote.
    blob.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    const auto* bytes = static_cast<const std::uint8_t*> (blob.getData());
    return { bytes, bytes + blob.getSize() };
}

bool loadPreset (juce::AudioPluginInstance& instance, const vstpreset::Bytes& file, const std::string& classId,
                 std::string& error)
{
    vstpreset::Preset preset;
    if (! vstpreset::read (file, classId, preset, error))
        return false;
    const auto canonical = vstpreset::write (preset);
    // Two outcomes are kept apart: withClient's result says whether there was a VST 3 side to
    // call, `loaded` whether setPreset took the file. Each has its own message.
    bool loaded = false;
    if (! withClient (instance, [&] (const auto& client) { loaded = client.setPreset (juce::MemoryBlock (canonical.data(), canonical.size())); }))
    {
        error = "the plug-in is not a VST 3 instance";
        return false;
    }
    if (! loaded)
        error = "the plug-in refuses the preset's state";
    return loaded;
}

bool savePreset (juce::AudioPluginInstance& instance, const PluginIdentity& plugin, const std::string& presetName,
                 vstpreset::Bytes& file, std::string& error)
{
    vstpreset::Preset preset;
    bool haveState = false;
    withClient (instance, [&] (const auto& client)
    {
        // JUCE's own preset carries the controller's state too, but only when
        // the controller writes one; otherwise the component alone is asked.
        const auto full = client.getPreset();
        // A preset the reader does not accept is no failure of the save, only the cue for the
        // fallback below, so the message goes no further.
        std::string ignored;
        if (! full.isEmpty()
            && vstpreset::read (static_cast<const std::uint8_t*> (full.getData()), full.getSize(), plugin.classId, preset, ignored))
        {
            haveState = true;
            return;
        }
        auto* component = client.getIComponentPtr();
        if (component == nullptr)
            return;
        Steinberg::MemoryStream stream;
        if (component->getState (&stream) != Steinberg::kResultOk)
            return;
        const auto* data = reinterpret_cast<const std::uint8_t*> (stream.getData());
        // The read above may have filled part of `preset` before it failed, so the component chunk
        // is replaced and the controller chunk cleared. The bytes are copied because the stream
        // ends with this lambda.
        preset.component.assign (data, data + stream.getSize());
        preset.controller.reset();
        haveState = true;
    });
    // An instance without a VST 3 side ends here too, since the lambda then never runs and
    // haveState stays false.
    if (! haveState)
    {
        error = "the plug-in writes no component state";
        return false;
    }
    // Set on both paths, so any meta info that came with JUCE's preset gives way to presetName and
    // the identity's name and category.
    preset.classId = plugin.classId;
    preset.metaInfo = vstpreset::metaInfoXml ({ presetName, plugin.name, plugin.category });
    file = vstpreset::write (preset);
    return true;
}

std::vector<PresetFolder> presetFolders (const PluginIdentity& plugin, const juce::File& root)
{
    const auto sub = juce::String (vstpreset::folderName (plugin.vendor)) + "/" + juce::String (vstpreset::folderName (plugin.name));
    // getChildFile treats a path with a leading slash as absolute and would ignore `root`, hence
    // the trim: with root /tmp/pkg, "/usr/share/vst3/presets/V/P" becomes
    // /tmp/pkg/usr/share/vst3/presets/V/P.
    const auto shared = [&] (const juce::String& path)
    {
        return root == juce::File() ? juce::File (path) : root.getChildFile (path.trimCharactersAtStart ("/"));
    };
    // The order of the push_back calls is the order callers see, user folders before shared ones.
    std::vector<PresetFolder> folders;
#if JUCE_WINDOWS
    using L = juce::File::SpecialLocationType;
    folders.push_back ({ juce::File::getSpecialLocation (L::userDocumentsDirectory).getChildFile ("VST3 Presets/" + sub), "user" });
    folders.push_back ({ juce::File::getSpecialLocation (L::userApplicationDataDirectory).getChildFile ("VST3 Presets/" + sub), "user factory" });
    const auto programData = juce::File::getSpecialLocation (L::commonApplicationDataDirectory);
    // The system's program data path starts with a drive and cannot be placed below another
    // folder, so under `root` a plain ProgramData folder takes its place.
    folders.push_back ({ root == juce::File() ? programData.getChildFile ("VST3 Presets/" + sub)
                                              : root.getChildFile ("ProgramData/VST3 Presets/" + sub), "shared factory" });
#elif JUCE_MAC
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    folders.push_back ({ home.getChildFile ("Library/Audio/Presets/" + sub), "user" });
    folders.push_back ({ shared ("/Library/Audio/Presets/" + sub), "shared factory" });
    folders.push_back ({ shared ("/Network/Library/Audio/Presets/" + sub), "shared factory" });
#else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    folders.push_back ({ home.getChildFile (".vst3/presets/" + sub), "user" });
    folders.push_back ({ shared ("/usr/share/vst3/presets/" + sub), "shared factory" });
    folders.push_back ({ shared ("/usr/local/share/vst3/presets/" + sub), "shared factory" });
#endif
    return folders;
}

} // namespace vst3render
