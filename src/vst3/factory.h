// The module's one static class factory. The identity and texts of the two
// classes it offers come from the generated module_texts.h. The factory is
// static data: never allocated, freed or counted.
#pragma once

#include "module_texts.h"
#include "vst3/interfaces.h"

namespace lt {

extern vst::IPluginFactory factory;

}  // namespace lt
