// The loopback pass sizes.
#include "hwaccess/hkd/ovl/bandwidth/lbcalc.h"

#include <algorithm>

#include "hwaccess/hkd/dbg/hkd_dbg.h"

namespace {

// Works out the widths, pitches, heights and scaling steps of a chain of loopback passes from one
// rectangle of the display link. Both calculations walk the passes in order, and the output size
// of one pass becomes the source size of the next. The final size goes into the entry after the
// last pass, so the array needs LBPassCount + 1 entries. Steps are in units of 1/4096, so 4096 is
// 1:1 and 8192 halves.
constexpr char kFile[] = "hkd/ovl/lbcalc";
constexpr uint32_t kTrace = 0x20002000;

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// The display link's rectangle n (an index past the link reads entry 0).
const uint32_t* rect(const OvlhkiOverlayState* state, uint32_t index) {
  // The rectangles start after word 0, which source_pitch() uses.
  return state->DisplayLink + 1 + OVL_LINK_RECT_WORDS * (index < OVL_LINK_RECTS ? index : 0);
}

// Word 0 of the link is the address of a pointer to the pitch; a null at either level gives a
// pitch of 0.
uint16_t source_pitch(const OvlhkiOverlayState* state) {
  const auto* holder = reinterpret_cast<const uint16_t* const*>(static_cast<uintptr_t>(state->DisplayLink[0]));
  if (holder == nullptr || *holder == nullptr) return 0;
  return **holder;
}

}  // namespace

void HorzLoopBackCalc(OvlhkiOverlayState* state, LbPassSize* sizes, uint32_t kind, uint32_t index) {
  const uint32_t* r = rect(state, index);
  uint32_t w = (r[LINK_SRC_RIGHT] & 0xFFFF) - r[LINK_SRC_LEFT];
  uint32_t pitch = source_pitch(state);
  uint32_t factor = 2;
  const uint32_t count = state->LBPassCount;
  for (uint32_t i = 0; i < count; ++i) {
    LbPassSize& s = sizes[i];
    s.SrcWidth = static_cast<uint16_t>(w);
    s.SrcPitch = static_cast<uint16_t>(pitch);
    if (i < state->LBHalvingPasses) {
      // Keeps the width even and adds a margin of two: 720 gives 723 / 4 x 2 + 2 = 362. A width of
      // 1920 gives 962, which the cap below brings to 960.
      uint32_t dest = (w + 3) / 4 * 2 + 2;
      if ((kind == 1 || kind == 2) && state->LBHalvingPasses == 1) dest = std::min(dest, 960u);
      s.DestWidth = static_cast<uint16_t>(dest);
      s.HInc = 8192;
    } else {
      s.DestWidth = static_cast<uint16_t>(w);
      s.HInc = 4096;
    }
    const uint32_t format = state->LBHorzImageFormat;
    if (i + 1 == count || format == 11 || format == 12) {
      factor = 2;
    } else if (format == 13) {
      factor = 1;
    } else {
      // The pass is still completed, with the factor left from the pass before, or 2 on the first.
      fail(__LINE__, "Unsupported format");
    }
    // Rounds up to a multiple of 128: 362 x 2 = 724 becomes 768.
    s.DestPitch = static_cast<uint16_t>((s.DestWidth * factor + 127) & ~127u);
    pitch = s.DestPitch;
    w = s.DestWidth;
  }
  sizes[count].SrcWidth = static_cast<uint16_t>(w);
}

void VertLoopBackCalc(OvlhkiOverlayState* state, LbPassSize* sizes, uint32_t index) {
  const uint32_t* r = rect(state, index);
  const uint32_t fuzz = std::min(state->VertFuzzFactor, 200u);
  const uint32_t phys = r[LINK_DST_BOTTOM] - r[LINK_DST_TOP] + 1;
  const uint32_t phys_out = state->LBHalving ? phys / 2 : phys;
  // A fuzz of 100 leaves the height as it is, 0 gives two thirds and 200 doubles it. The cap at
  // 200 keeps the divisor at 100 or more.
  const uint32_t logical = phys * 200 / (300 - fuzz);
  uint32_t s = r[LINK_SRC_BOTTOM] - r[LINK_SRC_TOP];
  // Two heights run side by side: s yields the stored heights and VInc, t yields VRatio.
  uint32_t t = state->LBFieldMode == 3 ? s : 2 * s;
  uint32_t carry = 0;
  const uint32_t count = state->LBPassCount;
  for (uint32_t i = 0; i < count; ++i) {
    LbPassSize& p = sizes[i];
    p.SrcHeight = static_cast<uint16_t>(s);
    if (i == 0) {
      if (state->LBFirstPassHalving) {
        s /= 2;
        t /= 2;
      } else if (state->LBFieldMode != 3) {
        t /= 2;
      }
    }
    if (logical == 0) {
      fail(__LINE__, "VertLoopBackCalc: LogicalDestHeight = 0, div. by zero!!");
      return;
    }
    if (phys_out == 0) {
      fail(__LINE__, "VertLoopBackCalc: PhysDestHeight = 0, div. by zero!!");
      return;
    }
    if (i + 1 == count) {
      p.VRatio = t * 4096 / logical;
      p.VInc = (s - carry) * 4096 / phys_out;
      p.DestHeight = static_cast<uint16_t>(phys_out);
      s = phys_out;
      t = logical;
    } else {
      // A pass before the last takes as much of the reduction as its limit allows and leaves the
      // rest. From 1080 to 270 lines with a limit of 8192, the first pass makes 540 and the last
      // one 270.
      const uint32_t limit = (i == 0 ? state->LBMaxVRatioFirstX16 : state->LBMaxVRatioLaterX16) / 16;
      const uint32_t ratio = t * 4096 / logical;
      p.VRatio = std::min(ratio, limit);
      const uint32_t inc = (s - carry) * 4096 / phys_out;
      if (p.VRatio < ratio || state->LBHalving) {
        p.VInc = std::min(state->LBHalving ? inc / 2 : inc, limit);
      } else {
        p.VInc = inc;
      }
      p.VInc = std::max(p.VInc, 4096u);  // a loopback pass never enlarges
      if (p.VRatio == 0) {
        fail(__LINE__, "VertLoopBackCalc: VRatio = 0, div. by zero!!");
        return;
      }
      s = (s - carry) * 4096 / p.VInc;
      t = t * 4096 / p.VRatio;
      const uint32_t format = state->LBVertImageFormat;
      if (format == 13 || format == 16) {
        carry = 0;
        if (!state->LBNoRounding && (s & 1) != 0) {
          s += 1;
          // The line added to make the height even is subtracted again in the next pass: 135 is
          // stored as 136, but the next VInc is computed from 135.
          carry = 1;
        }
      } else if (format != 11 && format != 12) {
        fail(__LINE__, "Unsupported format");
      }
      p.DestHeight = static_cast<uint16_t>(s);
    }
    hki_printf(kTrace, "VertLoopBackCalc: [%d] SrcHeight=%4d DestHeight=%4d VRatio=%04x VInc=%04x\n",
               static_cast<int>(i), static_cast<int>(p.SrcHeight), static_cast<int>(p.DestHeight),
               static_cast<unsigned>(p.VRatio), static_cast<unsigned>(p.VInc));
  }
  sizes[count].SrcHeight = static_cast<uint16_t>(s);
}
