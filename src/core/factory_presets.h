// The factory presets: one row per preset, its name (also its file name) and
// the plain values of Rate and Amount. The build turns each row into
// "<name>.vstpreset" through the built module (tools/preset/make_presets.cpp);
// the build script reads the names from this table too, so keep one row per
// line.
#pragma once

namespace presets {

struct FactoryPreset {
    const char* name;
    double rateHz;
    double amountPercent;
};

inline constexpr FactoryPreset factoryPresets[] = {
    {"Slow Swell", 0.25, 70.0},
    {"Classic Amp Tremolo", 5.5, 50.0},
    {"Fast Chop", 12.0, 100.0},
    {"Subtle Movement", 2.0, 15.0},
    {"Gentle Shimmer", 7.0, 25.0},
    {"Deep Pulse", 3.0, 85.0},
    {"Tidal Drift", 0.08, 40.0},
    {"Helicopter", 18.0, 95.0},
};

}  // namespace presets
