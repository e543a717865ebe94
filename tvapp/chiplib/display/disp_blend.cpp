// The blenders of the video overlays: which display mixes overlays 4 and 5
// (overlay 3 always belongs to display 1), the pixel-clock selection they
// follow, their mute and release, the blend order of the three video
// overlays and overlay 5's copy of display 2's line length.
//
// The blender registers are changed by both displays' routines, so each
// read-modify-write goes under the chip-wide register lock.
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispio;
using namespace dispreg;

namespace {

constexpr uint32_t kOverlay4OnDisplay1 = bit(0);     // CRTC_OVL_MIX_CNTL
constexpr uint32_t kBlendSelectA = bit(1);           // CRTC_OVL_MIX_CNTL
constexpr uint32_t kBlendOrderShift = 4;             // CRTC_OVL_MIX_CNTL bits 4-5
// Overlay 5 has one bit per display, in two registers. Routing sets one and clears the other, so
// the two must change together; overlay 4 instead has one bit with an equal copy in
// CRTC1_OVL_MIX_CNTL.
constexpr uint32_t kOverlay5OnDisplay1 = bit(7);     // CRTC_OVL_MIX_CNTL
constexpr uint32_t kOverlay5OnDisplay2 = bit(16);    // CRTC1_OVL_MIX_CNTL
constexpr uint32_t kBlendSelectB = bit(17);          // CRTC1_OVL_MIX_CNTL
constexpr uint32_t kOverlay4Display1Copy = bit(18);  // CRTC1_OVL_MIX_CNTL

// The overlay's pixel-clock bits in PCLK_SELECT take the display's clock bit.
uint32_t with_overlay_clock(uint32_t pclk, uint32_t overlay, bool clock) {
  // Bit 15 is cleared whatever the clock is; only bits 5 and 16 follow it. With pclk 0x8001 and a
  // clock of 1 the result is 0x10021.
  if (overlay == 4) return (pclk & ~(bit(5) | bit(15) | bit(16))) | bit(5, clock) | bit(16, clock);
  if (overlay == 5) return (pclk & ~bit(14)) | bit(14, clock);
  return pclk;
}

// Display 1's clock bit is bit 0 and display 2's is bit 1. The whole register is written back from
// pclk, so the caller must have read it under the same hold of the register lock, or another
// routine's change in between would be lost.
void copy_clock(uint32_t chip, uint32_t display, uint32_t overlay, uint32_t pclk) {
  if (overlay != 4 && overlay != 5) return;
  const bool clock = (pclk & bit(display - 1)) != 0;
  pll_wr(chip, PCLK_SELECT, with_overlay_clock(pclk, overlay, clock));
}

// Overlay 5's line length and interlace from display 2 (the caller holds
// the register lock).
void mirror_secondary(uint32_t chip) {
  // Only the low 14 bits are replaced; the upper bits of overlay 5's register stay as they were.
  rmw(chip, OVL5_CRTC_TOTAL, mask(0, 14), rd(chip, CRTC1_TOTAL) & mask(0, 14));
  const uint32_t gen = rd(chip, CRTC_GEN_CNTL);
  // Bit 24 is made equal to bit 8, so it is also cleared when bit 8 is 0.
  rmw(chip, CRTC_GEN_CNTL, bit(24), (gen & bit(8)) ? bit(24) : 0);
}

}  // namespace

// Moves overlay 4 or 5 to the handle's display; any other overlay returns HWL_OK with no register
// touched. The instance lock is taken before the register lock, an order to keep wherever both are
// held. Blend selects and blend order are left alone, although their meaning depends on the
// routing written here.
int Disp_RouteOverlayPlane(HWL_HANDLE display, uint32_t overlay) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispMutexGuard lock(instance);
  const uint32_t chip = instance->state->chip;
  const uint32_t d = instance->state->display;
  if (d != 1 && d != 2) return HWL_ERROR_NOT_SUPPORTED;
  if (overlay != 4 && overlay != 5) return HWL_OK;
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  const uint32_t pclk = pll_rd(chip, PCLK_SELECT);
  if (d == 1 && overlay == 4) {
    rmw(chip, CRTC_OVL_MIX_CNTL, 0, kOverlay4OnDisplay1);
    rmw(chip, CRTC1_OVL_MIX_CNTL, 0, kOverlay4Display1Copy);
  } else if (d == 1) {
    rmw(chip, CRTC_OVL_MIX_CNTL, 0, kOverlay5OnDisplay1);
    rmw(chip, CRTC1_OVL_MIX_CNTL, kOverlay5OnDisplay2, 0);
  } else if (overlay == 4) {
    rmw(chip, CRTC_OVL_MIX_CNTL, kOverlay4OnDisplay1, 0);
    rmw(chip, CRTC1_OVL_MIX_CNTL, kOverlay4Display1Copy, 0);
  } else {
    rmw(chip, CRTC_OVL_MIX_CNTL, kOverlay5OnDisplay1, 0);
    rmw(chip, CRTC1_OVL_MIX_CNTL, 0, kOverlay5OnDisplay2);
    // Needed only on this path, where overlay 5 starts to follow display 2. The register lock is
    // already held, hence the helper and not Disp_MirrorSecondaryTiming, which takes it itself.
    mirror_secondary(chip);
  }
  copy_clock(chip, d, overlay, pclk);
  return HWL_OK;
}

// Repeats just the clock step of the routing, for when a display's clock bit has changed. It uses
// the handle's display without checking that the overlay is routed there.
int Disp_CopyOverlayEnable(HWL_HANDLE display, uint32_t overlay) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = instance->state->chip;
  const uint32_t d = instance->state->display;
  if (d != 1 && d != 2) return HWL_ERROR_NOT_SUPPORTED;
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  copy_clock(chip, d, overlay, pll_rd(chip, PCLK_SELECT));
  return HWL_OK;
}

// Release takes precedence over mute. An overlay other than 4 or 5 changes nothing and still gives
// HWL_OK.
int Disp_MuteOverlay(uint32_t chip, uint32_t device_word, uint32_t overlay, uint32_t mute, uint32_t release) {
  (void)device_word;  // the same registers on every chip
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  const uint32_t mix = rd(chip, CRTC_OVL_MIX_CNTL);
  if (overlay == 4) {
    if (release) {
      rmw(chip, CRTC_OVL_MIX_CNTL, kBlendSelectA, 0);
    } else if (mix & kOverlay4OnDisplay1) {
      rmw(chip, CRTC_OVL_MIX_CNTL, kBlendSelectA, mute ? kBlendSelectA : 0);
    } else {
      // On display 2 both overlays share select B with opposite senses: clear mutes overlay 4, set
      // mutes overlay 5. On display 1 a set select A is the muted state.
      rmw(chip, CRTC1_OVL_MIX_CNTL, kBlendSelectB, mute ? 0 : kBlendSelectB);
    }
  } else if (overlay == 5) {
    if (release) {
      rmw(chip, CRTC_OVL_MIX_CNTL, mask(kBlendOrderShift, 2), put(2, kBlendOrderShift, 2));
      rmw(chip, CRTC1_OVL_MIX_CNTL, kBlendSelectB, 0);
    } else if (mix & kOverlay5OnDisplay1) {
      rmw(chip, CRTC_OVL_MIX_CNTL, mask(kBlendOrderShift, 2), put(mute ? 0 : 2, kBlendOrderShift, 2));
      // Select A is touched for overlay 5 only while overlay 4 is not on display 1; otherwise A
      // belongs to overlay 4's mute.
      if (!(mix & kOverlay4OnDisplay1)) rmw(chip, CRTC_OVL_MIX_CNTL, kBlendSelectA, mute ? kBlendSelectA : 0);
    } else {
      rmw(chip, CRTC1_OVL_MIX_CNTL, kBlendSelectB, mute ? kBlendSelectB : 0);
    }
  }
  return HWL_OK;
}

// Works out three fields from the positions: A is set when overlay 3 comes ahead of the overlay on
// display 1 (4 if it is there, else 5), B when 4 comes ahead of 5, and the order is 2, 1 or 0 for
// overlay 5 first, second or third. The routing is read at call time, so a later rerouting does
// not update them. Disp_MuteOverlay writes the same fields, and the later call wins.
int Disp_SetZOrder(uint32_t chip, uint32_t device_word, uint32_t first, uint32_t second, uint32_t third) {
  (void)device_word;  // the same registers on every chip
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  const uint32_t mix = rd(chip, CRTC_OVL_MIX_CNTL);
  const bool r4 = (mix & kOverlay4OnDisplay1) != 0;
  const bool r5 = (mix & kOverlay5OnDisplay1) != 0;
  bool a = false, b = false;
  uint32_t order = 2;
  if (first == 3) a = true;
  if (first == 4) b = true;
  switch (second) {
    case 3:
      if (r4) {
        a = first != 4;
      } else if (r5) {
        a = first != 5;
      }
      break;
    case 4:
      b = first != 5;
      if (r4) a = first == 3;
      break;
    case 5:
      b = first == 4;
      order = 1;
      if (!r4 && r5) a = first == 3;
      break;
    default: break;
  }
  // The third position is judged last and overrides the earlier guesses. For 3, 4, 5 with neither
  // 4 nor 5 on display 1, the first sets A, the second sets B, and the third keeps B and lowers
  // the order from 2 to 0.
  switch (third) {
    case 3: a = false; break;
    case 4:
      b = false;
      if (r4) a = true;
      break;
    case 5:
      b = true;
      order = 0;
      if (!r4 && r5) a = true;
      break;
    default: break;
  }
  rmw(chip, CRTC_OVL_MIX_CNTL, kBlendSelectA, a ? kBlendSelectA : 0);
  rmw(chip, CRTC_OVL_MIX_CNTL, mask(kBlendOrderShift, 2), put(order, kBlendOrderShift, 2));
  rmw(chip, CRTC1_OVL_MIX_CNTL, kBlendSelectB, b ? kBlendSelectB : 0);
  return HWL_OK;
}

// Entry for callers that do not hold the register lock, to refresh the copy without rerouting
// overlay 5.
int Disp_MirrorSecondaryTiming(uint32_t chip) {
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  mirror_secondary(chip);
  return HWL_OK;
}
