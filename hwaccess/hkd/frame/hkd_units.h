// The counts of the firmware's display-side units, shared by the frame, the
// display service, the decoder host and the overlay engine.
#pragma once

#include <cstdint>

inline constexpr uint32_t HKD_DISPLAYS = 2;
inline constexpr uint32_t HKD_OVERLAYS = 3;
inline constexpr uint32_t HKD_CAPTURES = 2;
inline constexpr uint16_t HKD_NO_DISPLAY = 0xFFFF;
// The decoder host's physical decoders and the virtual decoders of each.
inline constexpr uint32_t VDC_PHYSICAL = 2;
inline constexpr uint32_t VDC_VIRTUAL = 4;
