// Software compositing: copies between two 32-bit ARGB surfaces in the
// Porter-Duff modes with a global alpha, which the 2D engine's blend cannot
// apply. At full global alpha the modes the engine's blend can express go
// to the engine; the others run on the processor under the packet server's
// lock, after the engine has been finished.
#pragma once

#include <cstdint>

#include "tvapp/graphics/bcl_2dm.h"

// Composition modes.
inline constexpr uint32_t kCompositeNone = 0;
inline constexpr uint32_t kCompositeSrcOver = 1;
inline constexpr uint32_t kCompositeDstOver = 2;
inline constexpr uint32_t kCompositeSrcIn = 3;
inline constexpr uint32_t kCompositeDstIn = 4;
inline constexpr uint32_t kCompositeSrcOut = 5;
inline constexpr uint32_t kCompositeDstOut = 6;
inline constexpr uint32_t kCompositeSrcCopy = 7;
// The global alpha of a setting of 255 (full): the arithmetic's 256.
inline constexpr uint32_t kCompositeFullAlpha = 256;

// A pixel's four channels, 255 made 256 (full).
struct SwPixel {
  uint32_t a, r, g, b;
};
SwPixel swUnpackPixel(uint32_t pixel);

// Source over divides a colour numerator x (0 to 65536) by the result
// alpha o (1 to 256) as floor(x * (kSwDivisionScale / o)) in single
// precision, which is x / o for every such pair.
inline constexpr float kSwDivisionScale = 1.0f + 0x1p-20f;

// The instruction sets source over runs on: SSE2 lanes of 4 pixels, which
// the build assumes, or AVX2 lanes of 8 where the processor has them (the
// default then). Both give the same pixels.
inline constexpr uint32_t kSwVectorSse2 = 0;
inline constexpr uint32_t kSwVectorAvx2 = 1;
uint32_t swVectorLevel();
// Chooses the level (AVX2 only on a processor that has it); answers the
// level before.
uint32_t swUseVectorLevel(uint32_t level);

// Composites the source rectangle onto the destination at the destination
// rectangle's position (both of the source rectangle's size; the result
// replaces the destination pixel), by mode, with the global alpha g (0 to
// 254, or 256 = full; 255 counts as full). The pixels are the surfaces'
// first pixels, the pitches in pixels. The engine copies program the
// state's source and destination as the caller set them and submit as
// asked. Answers 0, the engine copy's result, 2 without a state or 1
// without pixels where the processor needs them.
int swComposite(Bcl2dmState* state, const Bcl2dmRect* srcRect, const Bcl2dmRect* dstRect, const uint32_t* srcPixels,
                uint32_t* dstPixels, uint32_t srcPitch, uint32_t dstPitch, uint32_t mode, uint32_t globalAlpha,
                uint32_t submit);
