// Writes the LV2 bundle's manifest.ttl and the plug-ins' data file from the
// parameter table, the texts and the version (module_texts.h, lv2_texts.h)
// and the preset table's names. Runs on the build machine at build time, also
// in cross builds; exits 1 with a message on any failure.
// Usage: make_ttl OUTPUT_DIR with-presets|without-presets
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/factory_presets.h"
#include "lv2_data.h"
#include "product_texts.h"

namespace {

using namespace lt;

// Being noreturn lets callers use a value straight after its check, as controlPort does with the
// unit pointer. std::exit doesn't unwind the stack, and a file written before the failure stays on
// disk, so the exit status is what tells the build that the output is incomplete.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_ttl: %s\n", message.c_str());
    std::exit(1);
}

// Turtle prefixes hold only within one document, so both generated files start with this same
// block.
const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The second and third numbers of the version text "major.minor.micro[.tweak]".
void versionParts(int& minor, int& micro) {
    int major = 0;
    if (std::sscanf(dataProductVersion, "%d.%d.%d", &major, &minor, &micro) != 3) fail("version is not major.minor.micro");
}

// One port node without its closing separator, which the caller adds because only it knows whether
// another port follows. `more` is either empty or starts with " ;" to continue the node. The texts
// are inserted unescaped, so they must hold no quotes or backslashes.
std::string port(uint32_t index, const char* kind, const std::string& symbol, const std::string& name,
                 const std::string& more) {
    return "    [\n        a lv2:" + std::string(kind) + " ;\n        lv2:index " + std::to_string(index) +
           " ;\n        lv2:symbol \"" + symbol + "\" ;\n        lv2:name \"" + name + "\"" + more + "\n    ]";
}

std::string controlPort(std::size_t index) {
    // The data table has its own order, so the published index is mapped first; the name, symbol
    // and unit are looked up by the published index itself.
    const ParameterInData& row = parameterInData[parameterInfoToDataIndex[index]];
    const char* unit = lv2::parameterUnit(index);
    // Null means an unknown unit and stops the build, while an empty string is a parameter without
    // a unit and just omits the property below.
    if (unit == nullptr) fail("no LV2 unit for the unit text of parameter " + lv2::parameterName(index));
    std::string more = " ;\n        lv2:default " + lv2::ttlDouble(row.def) + " ;\n        lv2:minimum " +
                       lv2::ttlDouble(row.min) + " ;\n        lv2:maximum " + lv2::ttlDouble(row.max);
    if (*unit != 0) more += " ;\n        units:unit <" + std::string(unit) + ">";
    if (row.flags & PARAM_MAP_LOG) more += " ;\n        lv2:portProperty pprops:logarithmic";
    // Toggled wins: a row with both flags is published as toggled only.
    if (row.flags & PARAM_TOGGLED) more += " ;\n        lv2:portProperty lv2:toggled";
    else if (row.flags & PARAM_INTEGER) more += " ;\n        lv2:portProperty lv2:integer";
    return port(static_cast<uint32_t>(index), "InputPort, lv2:ControlPort", lv2::parameterSymbol(index),
                lv2::parameterName(index), more);
}

// The maintainer belongs to the project (its domain), where hosts look when
// a plug-in names none of its own.
std::string plugin(const lv2::Variant& v, int minor, int micro) {
    // Both variants build this from the mono URI and so share one project. It must stay equal to
    // the subject written in pluginsFile, or the plug-ins would refer to a project with no
    // description.
    const std::string project = std::string(lv2::kMonoUri) + "#project";
    std::string text = "<" + std::string(v.uri) + ">\n    a lv2:Plugin, lv2:ModulatorPlugin ;\n    doap:name \"" +
                       v.name + "\" ;\n    doap:license <" + lv2::kLicenseUri +
                       "> ;\n    lv2:project <" + project +
                       "> ;\n    lv2:minorVersion " +
                       std::to_string(minor) + " ;\n    lv2:microVersion " + std::to_string(micro) +
                       " ;\n    lv2:optionalFeature lv2:hardRTCapable ;\n    lv2:port\n";
    // The ports are written in index order. With two parameters, the stereo variant has controls 0
    // and 1, inputs 2 and 3, and outputs 4 and 5.
    for (std::size_t i = 0; i < kParameterCount; ++i) text += controlPort(i) + " ,\n";
    for (uint32_t c = 0; c < v.channels; ++c)
        text += port(lv2::inputPort(c), "InputPort, lv2:AudioPort", v.inputSymbols[c], v.inputNames[c], "") + " ,\n";
    // The last output ends the whole plug-in statement with a full stop, so a variant needs at
    // least one channel.
    for (uint32_t c = 0; c < v.channels; ++c)
        text += port(lv2::outputPort(v, c), "OutputPort, lv2:AudioPort", v.outputSymbols[c], v.outputNames[c], "") +
                (c + 1 < v.channels ? " ,\n" : " .\n\n");
    return text;
}

std::string pluginsFile() {
    int minor = 0, micro = 0;
    versionParts(minor, micro);
    const std::string project = std::string(lv2::kMonoUri) + "#project";
    std::string text = kPrefixes;
    text += "<" + project + ">\n    a doap:Project ;\n    doap:name \"" + dataProductName +
            "\" ;\n    doap:homepage <" + dataUrl + "> ;\n    doap:maintainer <" + project + "-maintainer> ;\n" +
            "    doap:release [\n        doap:revision \"" + dataProductVersion + "\"\n    ] .\n\n";
    text += "<" + project + "-maintainer>\n    a foaf:Person ;\n    foaf:name \"" + dataVendor +
            "\" ;\n    foaf:homepage <" + dataUrl + "> ;\n    foaf:mbox <mailto:" + dataEmail + "> .\n\n";
    for (const lv2::Variant& v : lv2::kVariants) text += plugin(v, minor, micro);
    return text;
}

// The entries here only point to the files with the details. presets.ttl isn't written by this
// program, so `presets` has to match whether the bundle gets that file.
std::string manifestFile(bool presets) {
    std::string text = kPrefixes;
    for (const lv2::Variant& v : lv2::kVariants)
        text += "<" + std::string(v.uri) + ">\n    a lv2:Plugin ;\n    lv2:binary <" + lv2::kBinaryName +
                "> ;\n    rdfs:seeAlso <" + lv2::kDataFile + "> .\n\n";
    if (presets) {
        // Preset names must differ in more than case and punctuation, since the URI keeps neither:
        // "Slow  Pulse!" ends in "slow-pulse", and a second name with that slug would describe the
        // same preset.
        for (const presets::FactoryPreset& p : presets::factoryPresets) {
            text += "<" + lv2::presetUri(p.name) + ">\n    a pset:Preset ;\n    lv2:appliesTo ";
            for (uint32_t i = 0; i < lv2::kVariantCount; ++i)
                text += "<" + std::string(lv2::kVariants[i].uri) + ">" + (i + 1 < lv2::kVariantCount ? ", " : " ;\n");
            text += "    rdfs:seeAlso <presets.ttl> .\n\n";
        }
    }
    return text;
}

void write(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends as a bare newline on every build machine.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the check comes after it to catch late write errors too. A
    // failed open also leaves the stream in a failed state, so one test covers all three steps.
    out.close();
    if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    // Any other argument count leaves the mode empty and ends in the usage message, so argv[1] is
    // read only when it exists.
    const std::string mode = argc == 3 ? argv[2] : "";
    if (mode != "with-presets" && mode != "without-presets") fail("usage: make_ttl OUTPUT_DIR with-presets|without-presets");
    const std::string dir = argv[1];
    // The directory must already exist, as opening a file doesn't create it. The plug-ins' text is
    // built after this write, so a bad version or unit stops the run with manifest.ttl already in
    // place.
    write(dir + "/manifest.ttl", manifestFile(mode == "with-presets"));
    write(dir + "/" + lv2::kDataFile, pluginsFile());
    return 0;
}
