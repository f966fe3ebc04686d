// The module's one static class factory and the identity of the two classes it
// offers. The factory is static data: never allocated, freed or counted.
#pragma once

#include "vst3/interfaces.h"

namespace lt {

extern vst::IPluginFactory factory;

inline constexpr vst::Uid dataPluginCID = vst::makeUid(0xE0106AA0, 0xCBF24A48, 0x8C90EEA5, 0xE28782BC);
inline constexpr vst::Uid dataControllerCID = vst::makeUid(0x99B5CBD8, 0x324E4C27, 0x96A95ADD, 0x2C4F1CBF);

// Texts of the factory and class information, shared with the generated
// bundle description so the two cannot drift apart.
inline constexpr char dataVendor[] = "Velmorin";
inline constexpr char dataUrl[] = "https://www.velmorin.example";
inline constexpr char dataEmail[] = "support@velmorin.example";
inline constexpr char dataProductName[] = "Lanterfell tremolo example";
inline constexpr char dataControllerName[] = "Lanterfell tremolo example Controller";
inline constexpr char dataProductVersion[] = "1.3.0.1";
inline constexpr char dataSdkVersion[] = "VST VST 3.7.12 | Vorna";
inline constexpr char dataProcessorCategory[] = "Audio Module Class";
inline constexpr char dataControllerCategory[] = "Component Controller Class";
inline constexpr char dataProcessorSubCategories[] = "Fx|Modulation";

}  // namespace lt
