// Display clock tracking: a display that shows a live source without a
// frame buffer between them follows the source's field timing. For a
// decoder source the decoder host's presentation-time comparison does the
// work; for a captured source the display's raster position at each capture
// vertical sync is measured, a short history of the phase error kept, and
// the display's clock generator nudged up or down a step at a time within
// a limit in parts per million.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_units.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t OVL_PHASE_HISTORY = 16;

// The clock-pull record of a display, kept across fields.
struct OvlClockPull {
  uint32_t Flags;           // bit 1: pulling is allowed
  uint32_t PullingOverlay;  // the overlay whose source sets the clock
  uint32_t PullMethod;      // handed to the decoder host
  uint32_t FieldCounter;    // fields since the last phase event
  uint32_t Locked;          // 1 while the phase is held at the target
  uint32_t TargetPhase;     // the display line the source's vertical sync should fall on
  uint32_t Initialised;     // 1 after the first phase event
  SS_Struct LastSnapshot;
  int32_t History[OVL_PHASE_HISTORY];  // phase errors in 1/10000 of a frame, newest last
  uint32_t HistoryCount;
  uint32_t TwoDisplayMode;     // the phase is taken against another display showing the capture
  uint32_t SnapshotCountdown;  // fields to skip between two-display snapshots
  uint8_t StcGroup;
  uint8_t StcCounter;
  uint8_t GenlockFlags;  // bit 0 (display 0's record): display 1 follows display 0; bit 3: genlock active here
  uint8_t reserved;
};
inline constexpr uint32_t OVL_PULL_ALLOWED = 1u << 1;
inline constexpr uint8_t OVL_GENLOCK_REQUEST = 1u << 0;
inline constexpr uint8_t OVL_GENLOCK_ACTIVE = 1u << 3;
inline constexpr uint32_t OVL_SNAPSHOT_SKIP = 8;
inline constexpr int32_t OVL_DEFAULT_PULL_LIMIT_PPM = 120;
// The phase event's software event (plus the display in bits 14 and 15).
inline constexpr uint32_t OVL_PHASE_EVENT = 0x3B03;

extern OvlClockPull g_ovl_clock_pull[HKD_DISPLAYS];
void ovl_clock_init();

// The pull method of display d when overlay o pulls its clock, else 0.
uint32_t ovl_pull_method_of(uint32_t display, uint32_t overlay);

// The bands of a display of T lines: the band (T / 50), mid-frame and the
// dead band of the phase error (6000 x band / T, in 1/10000 of a frame).
struct OvlClockBands {
  int32_t band, half, dead;
};
constexpr OvlClockBands ovl_clock_bands(int32_t total) {
  return {total / 50, total / 2, total > 0 ? 6000 * (total / 50) / total : 0};
}
// The slope the loop wants for error e outside the dead band m: -(c^3 / 4000)
// with c the error beyond the band.
int32_t ovl_clock_wanted_slope(int32_t e, int32_t m);
// The step the loop takes for the newest phase error e, its slope j and
// the dead band m (-2 .. +2), before the ppm limit.
int32_t ovl_clock_step(int32_t e, int32_t j, int32_t m);
// The step within +-limit ppm of the present offset ppm (0 when refused).
int32_t ovl_clock_limit_step(int32_t step, int32_t ppm, int32_t limit);
// The offset of the present speed from the nominal one in ppm.
int32_t ovl_clock_ppm(uint64_t present, uint64_t nominal);

// Once per field for an overlay that may pull its display's clock: 8 for
// display 0xFFFF, else 0.
uint32_t SetDisplayClock(tag_HKD_DEVICE_INFO* info, const ModeInfo* mode, uint32_t display, uint32_t index,
                         uint32_t overlay);
