#include "tvapp/graphics/sw_composite.h"

namespace {

// A channel value (0 to 256 and beyond) back to 8 bits.
inline uint32_t pack(uint32_t v) {
  const uint32_t scaled = v * 255 + 128;
  return scaled > 65280 ? 255 : scaled >> 8;
}

inline uint32_t unpack(uint32_t channel) { return channel == 255 ? 256 : channel; }

// Division by the result alpha o (1 to 512) of numerators below 2^18, by
// multiplication: floor(x * (floor(2^32 / o) + 1) / 2^32) equals x / o there
// (the error stays below 2^-14, while x / o never comes within 2^-9 of the
// next integer).
struct Reciprocals {
  uint32_t of[513];  // of[1] unused: x / 1 is x
  constexpr Reciprocals() : of() {
    for (uint32_t o = 2; o <= 512; ++o) of[o] = static_cast<uint32_t>((uint64_t{1} << 32) / o + 1);
  }
};
constexpr Reciprocals kReciprocals;
inline uint32_t divide(uint32_t x, uint32_t o) {
  if (o == 1) return x;
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * kReciprocals.of[o]) >> 32);
}

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return pack(a) << 24 | pack(r) << 16 | pack(g) << 8 | pack(b);
}

// The routines: one pixel each, from the source pixel s and the destination
// pixel d, with the global alpha g (256 for none).
struct SourceOver {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const bool with_g = g != kCompositeFullAlpha;
    if (D.a == 0 && S.a == 0) return 0;
    if (!with_g && S.a == 256) return s;
    const uint32_t a = with_g ? (g * S.a) >> 8 : S.a;
    const uint32_t k = 256 - a;
    const uint32_t o = a + ((D.a * k) >> 8);
    if (o == 0) return 0;
    auto c = [&](uint32_t sc, uint32_t dc) { return divide(D.a * ((k * dc) >> 8) + a * sc, o); };
    return argb(o, c(S.r, D.r), c(S.g, D.g), c(S.b, D.b));
  }
};

struct DestinationOver {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t a = g != kCompositeFullAlpha ? (g * S.a) >> 8 : S.a;
    const uint32_t k = 256 - D.a;
    const uint32_t o = D.a + ((a * k) >> 8);
    if (o == 0) return 0;
    auto c = [&](uint32_t sc, uint32_t dc) { return divide(D.a * dc + ((a * sc) >> 8) * k, o); };
    return argb(o, c(S.r, D.r), c(S.g, D.g), c(S.b, D.b));
  }
};

struct SourceIn {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    return argb((D.a * ((g * S.a) >> 8)) >> 8, (S.r * D.a) >> 8, (S.g * D.a) >> 8, (S.b * D.a) >> 8);
  }
};

struct DestinationIn {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    return argb((D.a * ((g * S.a) >> 8)) >> 8, (D.r * S.a) >> 8, (D.g * S.a) >> 8, (D.b * S.a) >> 8);
  }
};

struct SourceOut {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t k = 256 - D.a;
    return argb((k * ((g * S.a) >> 8)) >> 8, (k * S.r) >> 8, (k * S.g) >> 8, (k * S.b) >> 8);
  }
};

struct DestinationOut {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t k = 256 - S.a;
    return argb((k * ((g * D.a) >> 8)) >> 8, (k * D.r) >> 8, (k * D.g) >> 8, (k * D.b) >> 8);
  }
};

template <typename Routine>
void run(const Bcl2dmRect& src, const Bcl2dmRect& dst, const uint32_t* s, uint32_t* d, uint32_t src_pitch,
         uint32_t dst_pitch, uint32_t g) {
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* s_row = s + static_cast<int64_t>(src.y + y) * src_pitch + src.x;
    uint32_t* d_row = d + static_cast<int64_t>(dst.y + y) * dst_pitch + dst.x;
    for (int32_t x = 0; x < src.width; ++x) d_row[x] = Routine::apply(s_row[x], d_row[x], g);
  }
}

// The engine's copy with a blend for this one call.
int engine_copy(Bcl2dmState* s, const Bcl2dmRect* src, const Bcl2dmRect* dst, uint32_t src_code, uint32_t dst_code,
                uint32_t submit) {
  const uint32_t saved_src = s->blendSrc, saved_dst = s->blendDst;
  s->blendSrc = (src_code & 7) << 16;
  s->blendDst = (dst_code & 7) << 19;
  const int r = bcl2dmBlit(s, src, dst, submit);
  s->blendSrc = saved_src;
  s->blendDst = saved_dst;
  return r;
}

}  // namespace

SwPixel swUnpackPixel(uint32_t pixel) {
  return {unpack(pixel >> 24), unpack((pixel >> 16) & 0xFF), unpack((pixel >> 8) & 0xFF), unpack(pixel & 0xFF)};
}

int swComposite(Bcl2dmState* state, const Bcl2dmRect* srcRect, const Bcl2dmRect* dstRect, const uint32_t* srcPixels,
                uint32_t* dstPixels, uint32_t srcPitch, uint32_t dstPitch, uint32_t mode, uint32_t globalAlpha,
                uint32_t submit) {
  if (mode == kCompositeNone || mode > kCompositeSrcCopy) return kBcl2dmOk;
  if (!state) return kBcl2dmNullState;
  if (!srcRect || !dstRect) return kBcl2dmNullArgument;
  const uint32_t g = globalAlpha >= 255 ? kCompositeFullAlpha : globalAlpha;
  const bool full = g == kCompositeFullAlpha;
  switch (mode) {
    case kCompositeSrcCopy: return engine_copy(state, srcRect, dstRect, kBlendOne, kBlendZero, submit);
    case kCompositeSrcIn:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendDstAlpha, kBlendZero, submit);
      break;
    case kCompositeDstIn:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendZero, kBlendSrcAlpha, submit);
      break;
    case kCompositeSrcOut:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendOneMinusDstAlpha, kBlendZero, submit);
      break;
    case kCompositeDstOut:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendZero, kBlendOneMinusSrcAlpha, submit);
      break;
    default: break;
  }
  if (srcRect->height <= 0 || srcRect->width <= 0) return kBcl2dmOk;
  if ((mode == kCompositeSrcOver || mode == kCompositeDstOver) && g == 0) return kBcl2dmOk;
  if (!srcPixels || !dstPixels) return kBcl2dmNullArgument;
  // The processor reads and writes the pixels only once the engine is idle,
  // and while no submission of any process can run.
  const int finished = bcl2dmFinish(state);
  if (finished != kBcl2dmOk) return finished;
  if (PacketServer_Lock(state->server) != 0) return kBcl2dmNullState;
  const Bcl2dmRect& s = *srcRect;
  const Bcl2dmRect& d = *dstRect;
  switch (mode) {
    case kCompositeSrcOver: run<SourceOver>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeDstOver: run<DestinationOver>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeSrcIn: run<SourceIn>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeDstIn: run<DestinationIn>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeSrcOut: run<SourceOut>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    default: run<DestinationOut>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
  }
  PacketServer_Unlock(state->server);
  return kBcl2dmOk;
}
