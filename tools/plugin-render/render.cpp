// The helpers of render.h that the front end and every format share: format
// names and extensions, paths, quoting and number text. Plain functions, on
// the one thread the tool runs.
#include "render.h"

#include <juce_core/juce_core.h>

#include <cstdio>

namespace render
{

const char* formatName (Format f)
{
    switch (f)
    {
        case Format::vst3: return "VST 3";
        case Format::clap: return "CLAP";
        case Format::lv2: return "LV2";
    }
    return "?";
}

std::optional<Format> formatOf (const std::string& path)
{
    const auto ext = juce::File (absolutePath (path)).getFileExtension().toLowerCase();
    if (ext == ".vst3")
        return Format::vst3;
    if (ext == ".clap")
        return Format::clap;
    if (ext == ".lv2")
        return Format::lv2;
    return std::nullopt;
}

std::string absolutePath (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)).getFullPathName().toStdString();
}

std::string quoted (const std::string& s) { return "\"" + s + "\""; }

std::string numberText (double v)
{
    char buf[64];
    std::snprintf (buf, sizeof buf, "%.9g", v);
    return buf;
}

} // namespace render
