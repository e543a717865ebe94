// The sizes of a chain of loopback passes: widths, pitches and horizontal
// increments, heights, vertical ratios and increments.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"

// One pass's sizes (increments and ratios in 1/4096, larger reduces).
struct LbPassSize {
  uint16_t SrcWidth;
  uint16_t SrcPitch;
  uint16_t DestWidth;
  uint16_t DestPitch;  // bytes, a multiple of 128
  uint32_t HInc;       // 8192 halving, else 4096
  uint16_t SrcHeight;
  uint16_t DestHeight;
  uint32_t VInc;
  uint32_t VRatio;
};
static_assert(sizeof(LbPassSize) == 24);

// The display link's words the sizing reads: word 0 is the address of the
// word that points at the source record (its first 16-bit word is the
// source's line pitch); entry n's rectangle is the six words from
// 1 + 6 n: source left, right (low 16 bits), top, bottom, destination top,
// bottom.
inline constexpr uint32_t OVL_LINK_RECT_WORDS = 6;
inline constexpr uint32_t OVL_LINK_RECTS = (OVL_DISPLAY_LINK_WORDS - 1) / OVL_LINK_RECT_WORDS;
enum : uint32_t { LINK_SRC_LEFT, LINK_SRC_RIGHT, LINK_SRC_TOP, LINK_SRC_BOTTOM, LINK_DST_TOP, LINK_DST_BOTTOM };

// Records 0 to LBPassCount - 1, and record LBPassCount's source size.
void HorzLoopBackCalc(OvlhkiOverlayState* state, LbPassSize* sizes, uint32_t kind, uint32_t index);
void VertLoopBackCalc(OvlhkiOverlayState* state, LbPassSize* sizes, uint32_t index);
