// Direct access to a bundle's VST 3 factory, beside JUCE's hosting: JUCE reports
// only the audio-effect classes and hides the plug-in's own answer when it
// refuses a value text, and the tool has to show both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3render
{

struct ClassEntry
{
    std::string cid, category, name, subCategories, vendor, version, sdkVersion;
    int cardinality = 0;
    std::uint32_t flags = 0;
};

struct FactoryEntry
{
    std::string vendor, url, email;
    std::int32_t flags = 0;
    std::vector<ClassEntry> classes;
};

// The module library inside the bundle, opened and entered; closed and left on destruction.
class ModuleProbe
{
public:
    // Returns nullptr and sets error when the bundle is missing or cannot be loaded.
    static std::unique_ptr<ModuleProbe> open (const std::string& bundlePath, std::string& error);
    ~ModuleProbe();

    const std::string& libraryPath() const { return library; }
    FactoryEntry readFactory() const;

    enum class Parse { accepted, refused, unavailable };

    // Asks a fresh controller of the class that `componentPtr` (an IComponent*)
    // names to parse `text` for parameter `paramId`. Some controllers only work
    // once connected to their component; a controller that refuses even
    // `knownGoodText` (the plug-in's own text for a value) counts as unavailable.
    Parse parseValueText (void* componentPtr, std::uint32_t paramId, const std::string& text,
                          const std::string& knownGoodText, double& normalized) const;

    // Hands `size` bytes to the component's setState; false when it refuses them.
    static bool setComponentState (void* componentPtr, const std::uint8_t* data, std::size_t size);

private:
    ModuleProbe() = default;
    std::string library;
    void* handle = nullptr;
    void* factory = nullptr;
    bool entered = false;
};

} // namespace vst3render
