// VST 3 preset files (.vstpreset): the reader that decides whether a file is a
// whole, well-formed preset for a given class, the writer that lays one out,
// the meta information document, and the folder names hosts look in. Plain
// C++ with no dependencies: the preset generator of the build, plugin-render and
// the fuzz target share it. Every function is pure and thread-agnostic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vstpreset {

using Bytes = std::vector<std::uint8_t>;

struct Preset {
    std::string classId;               // 32 upper-case hex digits, the text form of the class id
    Bytes component;                   // `Comp`: what IComponent::getState wrote
    std::optional<Bytes> controller;   // `Cont`: what IEditController::getState wrote, if it writes one
    std::optional<std::string> metaInfo;  // `Info`: the XML document
};

// Reads a whole preset file. `expectedClassId` (text form, any case) refuses
// a preset of another class; empty accepts any class. On refusal returns
// false and says why in `error`, in words for the user; `out` is untouched.
// Chunks other than Comp, Cont and Info are skipped.
bool read(const std::uint8_t* data, std::size_t size, const std::string& expectedClassId, Preset& out,
          std::string& error);
inline bool read(const Bytes& file, const std::string& expectedClassId, Preset& out, std::string& error) {
    return read(file.data(), file.size(), expectedClassId, out, error);
}

// The file for `preset`, laid out header, Comp, Cont, Info, List.
Bytes write(const Preset& preset);

struct MetaInfo {
    std::string name;            // the preset's own name
    std::string pluginName;      // the processor class name
    std::string pluginCategory;  // its subcategories, "Fx|Modulation"
};

// The conventional Info document, values escaped.
std::string metaInfoXml(const MetaInfo& info);

// The value of attribute `id` in an Info document, unescaped; nullopt if absent.
std::optional<std::string> metaAttribute(const std::string& xml, const std::string& id);

// A vendor or plug-in name as a preset folder name: each of \ * ? / : < > |
// becomes _.
std::string folderName(const std::string& name);

// The text form of a 16-byte class id as the module holds it in memory: the
// four 32-bit words in order, which on Windows means undoing the COM byte order.
std::string classIdText(const std::uint8_t bytes[16], bool comLayout);

}  // namespace vstpreset
