// The published identities the host side names the plug-in by: parameter ids
// and class ids, as a host knows them from the plug-in's documentation.
#pragma once

#include "vst3/interfaces.h"

namespace host {

inline constexpr vst::ParamID kRateId = 0x6840F1E0u;
inline constexpr vst::ParamID kAmountId = 0x38F50098u;
inline constexpr vst::Uid kProcessorCid = vst::makeUid(0xE0106AA0, 0xCBF24A48, 0x8C90EEA5, 0xE28782BC);
inline constexpr vst::Uid kControllerCid = vst::makeUid(0x99B5CBD8, 0x324E4C27, 0x96A95ADD, 0x2C4F1CBF);
// The stereo module's classes.
inline constexpr vst::Uid kStereoProcessorCid = vst::makeUid(0x85494D8F, 0xCB1A42D2, 0xB0E9EF0A, 0xF854D0B4);
inline constexpr vst::Uid kStereoControllerCid = vst::makeUid(0x8D5044FD, 0x24444124, 0x9FAE2CD1, 0x102CC057);

}  // namespace host
