// The port's drawing operations: the 2D library's calls through the port
// context for lines, fills, copies and tiles (blending in two passes so
// that the alpha channel is composed too), the processor's software blend
// for text and indexed bitmaps, and the text measurements.
#include "tvapp/gui/graphics_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tvapp/graphics/bcl_draw.h"

namespace {

// These values go to the library's channel-mask control. All channels is the resting state, which
// blended and scale_alpha put back after narrowing it, because the plain drawings never set the
// mask themselves.
constexpr uint32_t kMaskColour = 0, kMaskAll = 1, kMaskAlpha = 2;
// The longest run of characters taken when a caller passes count 0.
constexpr int32_t kMaxCount = 65535;

BclContext* ctx() { return gen_port_context; }

// Lines and pixels are one pixel wide: a context's line width starts at 0,
// with which the library draws no line at all.

// The effective clip: the clip rectangle within the bitmap.
struct Clip {
  int32_t x0, y0, x1, y1;
};
// No clip means the whole bitmap. A clip that misses the bitmap is not corrected, so x1 can end up
// at or below x0; callers that trim by hand must test for that empty case.
Clip clip_of(const GenBitmapRecord* b, const int32_t* clip) {
  Clip c{0, 0, b->width, b->height};
  if (clip) {
    c.x0 = std::max(clip[0], 0);
    c.y0 = std::max(clip[1], 0);
    c.x1 = std::min(clip[2], b->width);
    c.y1 = std::min(clip[3], b->height);
  }
  return c;
}

// Only reports: the caller carries on and draws as if the format were the port's own.
void check_format(const GenBitmapRecord* b) {
  if (b && b->format != 0) gen_report(GEN_ERR_COLOR_FORMAT);
}

// One library call drawing into `dest` (reading `source` when given), the
// surfaces bound just around it.
template <typename Call>
int bound(uint32_t dest, uint32_t source, Call call) {
  // A source of 0 means that the call reads no surface. Both surfaces are unbound again before
  // returning, so no drawing inherits a binding from the one before, and the answer is that of the
  // call alone.
  bclBindSurface(ctx(), dest, kBclBindDraw, 0);
  if (source) bclBindSurface(ctx(), source, kBclBindRead, 0);
  const int r = call();
  if (source) bclBindSurface(ctx(), source, kBclUnbind, 0);
  bclBindSurface(ctx(), dest, kBclUnbind, 0);
  return r;
}

// The call plainly (blend 0), or twice with the two-pass blend: the colour
// channels source over destination, then the alpha channel composed.
template <typename Call>
int blended(uint32_t blend, uint32_t dest, uint32_t source, Call call) {
  // The call can run twice here, so it must draw the same thing each time and change nothing that
  // it captures. Only the alpha pass's result is returned.
  if (blend == 0) return bound(dest, source, call);
  bclEnable(ctx(), kBclCapBlend);
  bclBlendFunc(ctx(), 4, 1);
  bclContextControl(ctx(), kBclControlChannelMask, kMaskColour);
  bound(dest, source, call);
  bclBlendFunc(ctx(), 7, 4);
  bclContextControl(ctx(), kBclControlChannelMask, kMaskAlpha);
  const int r = bound(dest, source, call);
  // Blending off and the full mask are what a drawing with blend 0 relies on; with the alpha mask
  // left in place, the next plain fill would change no colour.
  bclDisable(ctx(), kBclCapBlend);
  bclContextControl(ctx(), kBclControlChannelMask, kMaskAll);
  return r;
}

// The opening of every drawing in one colour: the bitmap (its format reported when it is not the one the port
// draws), the clip within it, the blend of an opaque colour dropped, the context. False, when the drawing answers 1:
// no bitmap, no context, or a blend other than 0 and 1.
bool open_colour_drawing(const GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, uint32_t* blend,
                         Clip* c) {
  if (!bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return false;
  }
  check_format(bitmap);
  *c = clip_of(bitmap, clip);
  // Source over destination with alpha 255 gives the source itself, so one plain pass replaces the
  // two blended ones. The caller's own blend variable is changed through the pointer, and the
  // later call into blended uses that value.
  if (colour >> 24 == 255 && *blend == 1) *blend = 0;
  if (!ctx()) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return false;
  }
  // An unknown blend is refused without a report, unlike the two failures above.
  return *blend <= 1;
}

// The call into `dest` as `blended` draws it, the library clipping it to `c`: its clip switched on just around it.
template <typename Call>
int clipped_blended(const Clip& c, uint32_t blend, uint32_t dest, Call call) {
  // The library's clip includes its right and bottom edges while Clip excludes them, hence the -1:
  // a clip from 0 to 10 is passed as 0 to 9.
  bclSetClipRect(ctx(), c.x0, c.y0, c.x1 - 1, c.y1 - 1);
  bclEnable(ctx(), kBclCapClip);
  const int r = blended(blend, dest, 0, call);
  bclDisable(ctx(), kBclCapClip);
  return r;
}

// Multiplies the alpha of the whole of `surface` by `opacity`.
void scale_alpha(uint32_t surface, int32_t width, int32_t height, uint8_t opacity) {
  // The fill colour carries only the opacity, in its alpha bits. The alpha-only mask keeps its
  // zero colour channels from blackening the surface. As an example, opacity 128 takes an alpha of
  // 200 to about 100.
  bclSetColor(ctx(), static_cast<uint32_t>(opacity) << 24);
  bclSetDrawMode(ctx(), kBclDrawSolid);
  bclEnable(ctx(), kBclCapBlend);
  bclBlendFunc(ctx(), 0, 5);
  bclContextControl(ctx(), kBclControlChannelMask, kMaskAlpha);
  bound(surface, 0, [&] { return bclFillRect(ctx(), 0, 0, width, height); });
  bclDisable(ctx(), kBclCapBlend);
  bclContextControl(ctx(), kBclControlChannelMask, kMaskAll);
}

// A temporary surface is given back only once the engine is done with it.
void drop_temporary(uint32_t surface) {
  // Destroying comes after the wait because the drawing that reads this surface may still be
  // queued in the engine.
  gen_port_wait_surface(surface);
  bclDestroySurface(surface);
}

// The frame's origin in its bitmap.
bool frame_origin(const GenBitmapRecord* b, int32_t frame, int32_t* x, int32_t* y) {
  // A bitmap without a frame size has no frames, and the callers then draw nothing and answer 0.
  if (b->frameWidth < 1 || b->frameHeight < 1) return false;
  // Frames run left to right, then down, and pixels left over at the right of a row belong to no
  // frame. A bitmap 100 wide with frames 32 wide has 3 columns, so frame 4 lies at x 32, one frame
  // height down. The minimum of 1 avoids dividing by zero when the frame is wider than the bitmap.
  const int32_t columns = std::max(b->width / b->frameWidth, 1);
  *x = (frame % columns) * b->frameWidth;
  *y = (frame / columns) * b->frameHeight;
  return true;
}

// ---- Software drawing -----------------------------------------------------------------------------

// The destination's pixels once the engine has finished with them.
uint32_t* software_pixels(const GenBitmapRecord* b) {
  // Without this wait the processor could read pixels that the engine has yet to draw, or have its
  // own pixels overwritten by an earlier queued operation.
  gen_port_wait_surface(b->surface);
  uint32_t address = 0;
  bclGetSurfaceAttribute(b->surface, kBclCpuAddress, &address);
  return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
}

int32_t shr8(int32_t v) { return v >> 8; }  // rounds towards minus infinity

// Moves each colour channel from d towards s by a/256, and the alpha towards 255 by the same
// share. The alpha byte of s is not used. Since the divisor is 256, a = 255 does not quite reach
// the source: from 0 to 255 it gives 65025 >> 8 = 254. That is why callers write the pixel
// directly for 255 and skip the call for 0.
uint32_t blend_pixel(uint32_t d, uint32_t s, int32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF), sc = static_cast<int32_t>((s >> shift) & 0xFF);
    out |= static_cast<uint32_t>((dc + shr8((sc - dc) * a)) & 0xFF) << shift;
  }
  const int32_t da = static_cast<int32_t>(d >> 24);
  out |= static_cast<uint32_t>((da + shr8((255 - da) * a)) & 0xFF) << 24;
  return out;
}

// The characters of a string by the count rules.
int32_t length_of(const uint16_t* s, int32_t start, int32_t count) {
  // A zero terminator ends the string even when count is larger, and a negative count gives length
  // 0.
  const int32_t limit = count == 0 ? kMaxCount : count;
  int32_t n = 0;
  while (n < limit && s[start + n] != 0) ++n;
  return n;
}

}  // namespace

// ---- Library drawing ----------------------------------------------------------------------------------

int GraphicsEngine_DrawPixel(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x, int32_t y,
                             uint32_t blend) {
  Clip c{};
  if (!open_colour_drawing(bitmap, clip, colour, &blend, &c)) return 1;
  // One pixel is either inside the clip or not, so it is tested here and the library's clip stays
  // off. A pixel outside counts as success.
  if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return 0;
  bclSetColor(ctx(), colour);
  bclSetDrawMode(ctx(), kBclDrawOutline);
  bclLineWidth(ctx(), 1);
  return blended(blend, bitmap->surface, 0, [&] { return bclDrawLine(ctx(), x, y, x, y); });
}

int GraphicsEngine_DrawLine(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, uint32_t blend) {
  Clip c{};
  if (!open_colour_drawing(bitmap, clip, colour, &blend, &c)) return 1;
  bclSetColor(ctx(), colour);
  bclSetDrawMode(ctx(), kBclDrawOutline);
  bclLineWidth(ctx(), 1);
  // The ends go to the library uncut and its clip hides the rest; moving an end to the clip's edge
  // could change the slope and so the pixels chosen.
  return clipped_blended(c, blend, bitmap->surface, [&] { return bclDrawLine(ctx(), x1, y1, x2, y2); });
}

namespace {

// A rectangle turned round so that it keeps the same pixels.
void turn_round(int32_t* a, int32_t* b) {
  // The second coordinate is exclusive, so swapping alone would shift the rectangle by one pixel.
  // From 10 to 5 covers pixels 10 down to 6, which becomes 6 to 11. Equal values stay as they are
  // and mean an empty rectangle.
  if (*b < *a) {
    const int32_t lo = *b + 1, hi = *a + 1;
    *a = lo;
    *b = hi;
  }
}

}  // namespace

int GraphicsEngine_DrawOutline(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                               int32_t x2, int32_t y2, uint32_t blend) {
  Clip c{};
  if (!open_colour_drawing(bitmap, clip, colour, &blend, &c)) return 1;
  turn_round(&x1, &x2);
  turn_round(&y1, &y2);
  if (x2 <= x1 || y2 <= y1) return 0;
  bclSetColor(ctx(), colour);
  bclSetDrawMode(ctx(), kBclDrawOutline);
  // The outline is clipped by the library and not trimmed beforehand, since a trimmed rectangle
  // would show a false edge along the clip's border.
  return clipped_blended(c, blend, bitmap->surface, [&] { return bclFillRect(ctx(), x1, y1, x2 - x1, y2 - y1); });
}

int GraphicsEngine_FillRect(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, uint32_t blend) {
  Clip c{};
  if (!open_colour_drawing(bitmap, clip, colour, &blend, &c)) return 1;
  turn_round(&x1, &x2);
  turn_round(&y1, &y2);
  // A solid rectangle cut to the clip has the same visible pixels, so it is trimmed here and needs
  // no library clip.
  const int32_t left = std::max(x1, c.x0), top = std::max(y1, c.y0);
  const int32_t width = std::min(x2, c.x1) - left, height = std::min(y2, c.y1) - top;
  if (width <= 0 || height <= 0) return 0;
  bclSetColor(ctx(), colour);
  bclSetDrawMode(ctx(), kBclDrawSolid);
  return blended(blend, bitmap->surface, 0, [&] { return bclFillRect(ctx(), left, top, width, height); });
}

int GraphicsEngine_CopyBitmap(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t dx,
                              int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height, uint32_t blend,
                              uint8_t opacity) {
  if (!bitmap || !source) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  check_format(bitmap);
  check_format(source);
  const Clip c = clip_of(bitmap, clip);
  // A start left of the source is moved to its edge, and the destination follows so that the
  // remaining pixels keep their place. With sx -3, dx 10 and width 20 the copy becomes sx 0, dx 13
  // and width 17.
  if (sx < 0) {
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  // The extent is limited by the source first and by the clip second. A source start beyond the
  // bitmap makes the width zero or less and ends in the empty return below.
  const int32_t left = std::max(dx, c.x0), right = std::min(dx + std::min(source->width - sx, width), c.x1);
  const int32_t top = std::max(dy, c.y0), bottom = std::min(dy + std::min(source->height - sy, height), c.y1);
  const int32_t w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) return 0;
  // Skips the source pixels that the clip cut off at the left and top: with dx 5 and a clip
  // starting at 8, reading begins 3 pixels further on.
  sx += left - dx;
  sy += top - dy;
  // Tested only now, so an empty copy answers 0 even without a context.
  if (!ctx()) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return 1;
  }
  auto copy = [&] { return bclCopyRect(ctx(), sx, sy, w, h, left, top, w, h); };
  // A plain copy replaces the pixels with their alpha and ignores the opacity.
  if (blend == 0) return bound(bitmap->surface, source->surface, copy);
  if (blend != 1) return 1;
  if (opacity == 255) return blended(1, bitmap->surface, source->surface, copy);
  if (opacity == 0) return 0;
  // A partial opacity has to change the alpha of what is copied. This is done on a temporary
  // surface the size of the visible part, so the source bitmap stays as it was.
  const uint32_t temporary = gen_port_create_surface(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (!temporary) {
    gen_report(GEN_ERR_NO_MEMORY);
    return 1;
  }
  bound(temporary, source->surface, [&] { return bclCopyRect(ctx(), sx, sy, w, h, 0, 0, w, h); });
  scale_alpha(temporary, w, h, opacity);
  // The visible part now starts at (0, 0) of the temporary surface, so sx and sy no longer apply.
  const int r = blended(1, bitmap->surface, temporary, [&] { return bclCopyRect(ctx(), 0, 0, w, h, left, top, w, h); });
  drop_temporary(temporary);
  return r;
}

int GraphicsEngine_CopyFrame(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t frame,
                             int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height,
                             uint32_t blend, uint8_t opacity) {
  if (!source) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  int32_t fx = 0, fy = 0;
  if (!frame_origin(source, frame, &fx, &fy)) return 0;
  // Negative starts must be resolved before the frame's origin is added. With an origin of 32, sx
  // -3 would otherwise become 29, a column of the neighbouring frame that CopyBitmap would accept.
  if (sx < 0) {
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  // Keeps the copy inside its frame; CopyBitmap limits it only to the whole source bitmap. If the
  // start lies past the frame, the size falls to zero or less and nothing is drawn.
  width = std::min(width, source->frameWidth - sx);
  height = std::min(height, source->frameHeight - sy);
  return GraphicsEngine_CopyBitmap(bitmap, clip, source, dx, dy, sx + fx, sy + fy, width, height, blend, opacity);
}

int GraphicsEngine_TileFrame(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t frame,
                             int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t area_width, int32_t area_height,
                             int32_t tile_width, int32_t tile_height, uint32_t blend, uint8_t opacity) {
  if (!bitmap) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  // The tile size divides below, so zero must leave here.
  if (tile_width <= 0 || tile_height <= 0) return 0;
  int32_t x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  int32_t x1 = std::min(dx + area_width, bitmap->width), y1 = std::min(dy + area_height, bitmap->height);
  if (clip) {
    x0 = std::max(x0, clip[0]);
    y0 = std::max(y0, clip[1]);
    x1 = std::min(x1, clip[2]);
    y1 = std::min(y1, clip[3]);
  }
  // Steps back from the visible edge to the tile boundary at or before it, so that clipping does
  // not shift the pattern. With dx 10, tiles 16 wide and x0 50, the start is 50 - 40 % 16 = 42,
  // which is 10 plus two tiles. The remainder is never negative because x0 is at least dx.
  int32_t start_x = x0 - ((x0 - dx) % tile_width), start_y = y0 - ((y0 - dy) % tile_height);
  if (!source) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  check_format(bitmap);
  check_format(source);
  int32_t fx = 0, fy = 0;
  if (!frame_origin(source, frame, &fx, &fy)) return 0;
  if (sx < 0) {
    tile_width += sx;
    start_x -= sx;
    sx = 0;
  }
  if (sy < 0) {
    tile_height += sy;
    start_y -= sy;
    sy = 0;
  }
  // The tile may not reach past its frame, or the neighbouring frame would show in the pattern.
  tile_width = std::min(tile_width, source->frameWidth - sx);
  tile_height = std::min(tile_height, source->frameHeight - sy);
  sx += fx;
  sy += fy;
  // Opacity 0 draws nothing here whatever the blend, while CopyBitmap ignores the opacity when
  // blend is 0.
  if (tile_width <= 0 || tile_height <= 0 || opacity == 0 || x1 <= x0 || y1 <= y0) return 0;
  if (blend > 1) return 1;
  // The pattern repeats a whole surface, so the wanted part of the frame is first copied to a
  // surface of exactly the tile's size.
  const uint32_t tile = gen_port_create_surface(static_cast<uint32_t>(tile_width), static_cast<uint32_t>(tile_height));
  if (!tile) {
    gen_report(GEN_ERR_NO_MEMORY);
    return 1;
  }
  bound(tile, source->surface,
        [&] { return bclCopyRect(ctx(), sx, sy, tile_width, tile_height, 0, 0, tile_width, tile_height); });
  // Opacity applies only to the blended drawing; with blend 0 the tile keeps the source's alpha.
  if (blend == 1 && opacity != 255) scale_alpha(tile, tile_width, tile_height, opacity);
  // The fill starts before the visible area and ends after it, so the library's clip has to cut
  // off both overhangs.
  bclSetClipRect(ctx(), x0, y0, x1 - 1, y1 - 1);
  bclEnable(ctx(), kBclCapClip);
  bclBindSourceSlot(ctx(), 0, tile);
  bclSetDrawMode(ctx(), kBclDrawPattern);
  bclEnable(ctx(), kBclCapDrawModes);
  // One extra tile makes up for the start lying before the visible edge. For an uncut tile of 16,
  // x0 50, x1 100 and start 42, the width 66 reaches 108.
  const int32_t fill_w = (x1 - x0) + tile_width, fill_h = (y1 - y0) + tile_height;
  const int r =
      blended(blend, bitmap->surface, 0, [&] { return bclFillRect(ctx(), start_x, start_y, fill_w, fill_h); });
  // Both switches are context state shared by all drawings, so they are turned off again before
  // any other call can meet them.
  bclDisable(ctx(), kBclCapDrawModes);
  bclDisable(ctx(), kBclCapClip);
  drop_temporary(tile);
  return r;
}

// ---- Software drawing -------------------------------------------------------------------------------------

int GraphicsEngine_CopyIndexed(GenBitmapRecord* bitmap, const int32_t* clip, GenIndexedBitmap* source, int32_t dx,
                               int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height, uint32_t blend,
                               uint8_t opacity) {
  if (!bitmap || !source) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  check_format(bitmap);
  if (blend > 1) return 1;
  const Clip c = clip_of(bitmap, clip);
  if (sx < 0) {
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  const int32_t left = std::max(dx, c.x0), right = std::min(dx + std::min(source->width - sx, width), c.x1);
  const int32_t top = std::max(dy, c.y0), bottom = std::min(dy + std::min(source->height - sy, height), c.y1);
  if (right <= left || bottom <= top) return 0;
  // The opacity matters only when blending; a plain copy goes on even with opacity 0.
  if (blend == 1 && opacity == 0) return 0;
  sx += left - dx;
  sy += top - dy;
  // Fetched only after the empty cases have returned, since it waits for the engine.
  uint32_t* pixels = software_pixels(bitmap);
  // Counted in pixels, as the pointer is to 32-bit words. The destination can have a gap after
  // each row; the indexed source has none, so its width is its pitch.
  const int32_t pitch = bitmap->width + bitmap->rowGap;
  const uint8_t* indices = GenBitmap_LockIndexed(source);
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = indices + (sy + y - top) * source->width + sx;
    uint32_t* out = pixels + y * pitch;
    for (int32_t x = left; x < right; ++x) {
      const uint32_t e = source->palette[row[x - left]];
      const uint32_t alpha = e >> 24;
      if (blend == 0) {
        // The palette entry is stored with its own alpha, so a fully transparent entry also
        // replaces the pixel.
        out[x] = e;
      } else if (opacity == 255) {
        if (alpha == 255) {
          out[x] = e;
        } else if (alpha != 0) {
          out[x] = blend_pixel(out[x], e, static_cast<int32_t>(alpha));
        }
      } else {
        // Rounds down: opacity 128 with an opaque entry gives 32640 / 256 = 127. A product below
        // 256 gives 0 and leaves the pixel untouched.
        const uint32_t a = opacity * alpha / 256;
        if (a == 255) {
          out[x] = e;
        } else if (a != 0) {
          out[x] = blend_pixel(out[x], e, static_cast<int32_t>(a));
        }
      }
    }
  }
  GenBitmap_UnlockIndexed(source);
  return 0;
}

namespace {

// Draws the glyphs of a string; `extra` spread after its spaces.
int draw_text(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, int32_t target, bool justify,
              GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count, uint32_t colour,
              uint32_t blend) {
  if (!bitmap || !font || !string) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  check_format(bitmap);
  const uint32_t alpha = colour >> 24;
  // Maps a glyph's coverage value to the alpha used for drawing, with the colour's own alpha
  // already worked in.
  uint8_t table[16] = {};
  if (font->glyphFormat == kGenGlyphMono) {
    table[1] = static_cast<uint8_t>(alpha);
    // For one-bit glyphs an opaque colour needs no blending: the plain path writes covered pixels
    // only, so the result is the same.
    if (alpha == 255 && blend == 1) blend = 0;
  } else {
    // Any other format is reported and then drawn as 4-bit coverage.
    if (font->glyphFormat != kGenGlyphGrey4) gen_report(GEN_ERR_COLOR_FORMAT);
    // The step is a whole number: alpha 255 gives 17, so coverage 15 reaches 255, while alpha 128
    // gives 8 and full coverage reaches 120.
    for (uint32_t i = 0; i < 16; ++i) table[i] = static_cast<uint8_t>(i * (alpha / 15));
  }
  if (blend > 1) return 1;
  const int32_t n = length_of(string, start, count);
  int32_t spaces = 0, extra = 0;
  if (justify) {
    for (int32_t i = 0; i < n; ++i) spaces += string[start + i] == 32;
    // Text already wider than the target keeps its natural width; spaces are never narrowed.
    extra = std::max(target - GraphicsEngine_TextAdvance(font, string, start, n), 0);
  }
  const Clip c = clip_of(bitmap, clip);
  uint32_t* pixels = software_pixels(bitmap);
  const int32_t pitch = bitmap->width + bitmap->rowGap;
  const uint32_t rgb = colour & 0xFFFFFF;
  int32_t pen_x = x, pen_y = y;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t code = string[start + i];
    // The lookup holds the cache entry until GenFont_ReleaseGlyph. Coverage and advances must be
    // read before that call, and every path that obtained a glyph must reach it, or the entry
    // stays in use and cannot be trimmed.
    GenGlyph* g = GenFont_GetGlyph(font, code);
    if (!g) {
      gen_report(GEN_ERR_FAILED);
      // A character without a glyph is skipped and the pen stays put, as in TextAdvance, so
      // drawing and measuring agree.
      continue;
    }
    const int32_t gx = pen_x + g->xOffset, gy = pen_y + g->yOffset;
    const int32_t x0 = std::max(gx, c.x0), x1 = std::min(gx + g->width, c.x1);
    const int32_t y0 = std::max(gy, c.y0), y1 = std::min(gy + g->height, c.y1);
    const uint8_t* coverage = GenGlyph_Coverage(g);
    for (int32_t py = y0; py < y1; ++py) {
      // Subtracting the glyph's unclipped origin finds the matching coverage row even when the
      // clip hides the glyph's top.
      const uint8_t* row = coverage + (py - gy) * g->width;
      uint32_t* out = pixels + py * pitch;
      for (int32_t px = x0; px < x1; ++px) {
        // The mask keeps the index within the 16 entries of the table.
        const uint8_t cov = row[px - gx] & 0xF;
        if (blend == 0) {
          // Replaces the pixel and stores the coverage as its alpha. Uncovered pixels are left
          // alone, so the glyph's box does not erase the background.
          if (cov != 0) out[px] = rgb | static_cast<uint32_t>(table[cov]) << 24;
          continue;
        }
        const int32_t a = table[cov];
        if (a == 255) {
          out[px] = rgb | 0xFF000000u;
        } else if (a != 0) {
          out[px] = blend_pixel(out[px], colour, a);
        }
      }
    }
    pen_x += g->advanceX;
    pen_y += g->advanceY;
    GenFont_ReleaseGlyph(g);
    // Dividing what is left by the spaces left spreads the rounding and uses up the whole surplus:
    // 10 pixels over 3 spaces go out as 3, 3 and 4.
    if (justify && code == 32 && extra > 0 && spaces > 0) {
      const int32_t step = extra / spaces;
      pen_x += step;
      extra -= step;
      --spaces;
    }
  }
  return 0;
}

}  // namespace

int GraphicsEngine_DrawText(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, GenFontRecord* font,
                            const uint16_t* string, int32_t start, int32_t count, uint32_t colour, uint32_t blend) {
  return draw_text(bitmap, clip, x, y, 0, false, font, string, start, count, colour, blend);
}

int GraphicsEngine_DrawTextJustified(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, int32_t width,
                                     GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count,
                                     uint32_t colour, uint32_t blend) {
  return draw_text(bitmap, clip, x, y, width, true, font, string, start, count, colour, blend);
}

// ---- Measuring ------------------------------------------------------------------------------------------------

int32_t GraphicsEngine_TextAdvance(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count) {
  // Missing arguments measure as 0 without a report, unlike TextExtent.
  if (!font || !string) return 0;
  const int32_t n = length_of(string, start, count);
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    GenGlyph* g = GenFont_GetGlyph(font, string[start + i]);
    if (!g) {
      gen_report(GEN_ERR_FAILED);
      continue;
    }
    sum += g->advanceX;
    GenFont_ReleaseGlyph(g);
  }
  return sum;
}

// Walks the pen as draw_text does, but from (0, 0), and collects the box around the glyph bitmaps.
// The rectangle is therefore relative to the drawing position and can have negative sides. It can
// also differ from the advance width, which includes the space around the glyphs.
int32_t GraphicsEngine_TextExtent(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count,
                                  int32_t* rect) {
  // The box starts inside out so that the first glyph sets all four sides. With no glyph at all it
  // is returned that way, with left greater than right, and a caller must take that as empty.
  int32_t left = 65535, top = 65535, right = -65535, bottom = -65535;
  if (!font || !string) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 1;
  }
  const int32_t n = length_of(string, start, count);
  int32_t pen_x = 0, pen_y = 0;
  for (int32_t i = 0; i < n; ++i) {
    GenGlyph* g = GenFont_GetGlyph(font, string[start + i]);
    if (!g) {
      gen_report(GEN_ERR_FAILED);
      continue;
    }
    left = std::min(left, pen_x + g->xOffset);
    top = std::min(top, pen_y + g->yOffset);
    right = std::max(right, pen_x + g->xOffset + g->width);
    bottom = std::max(bottom, pen_y + g->yOffset + g->height);
    pen_x += g->advanceX;
    pen_y += g->advanceY;
    GenFont_ReleaseGlyph(g);
  }
  if (rect) {
    rect[0] = left;
    rect[1] = top;
    rect[2] = right;
    rect[3] = bottom;
  }
  return 0;
}

// Answers a block of 16-bit words that the caller frees with GraphicsEngine_FreeWrappedText. Word
// 0 is the number of lines. Each line follows as its record's length in words, the number of
// string characters it consumed, its text, and a 10 if a newline ended it. A 0 in place of a
// record length closes the list; real lengths are at least 2.
uint16_t* GraphicsEngine_WrapText(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t max_width,
                                  int32_t max_height) {
  if (!font || !string) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  int32_t length = 0;
  while (string[start + length] != 0) ++length;
  // Each line consumes at least one character and adds two words before its text, so three words
  // per character cover the worst case of one-character lines. The 2 is for the line count and the
  // closing 0.
  auto* out = static_cast<uint16_t*>(std::calloc(3 * static_cast<size_t>(length) + 2, sizeof(uint16_t)));
  if (!out) {
    gen_report(GEN_ERR_NO_MEMORY);
    return nullptr;
  }
  auto advance = [&](uint16_t code) {
    GenGlyph* g = GenFont_GetGlyph(font, code);
    if (!g) {
      gen_report(GEN_ERR_FAILED);
      return 0;
    }
    const int32_t a = g->advanceX;
    GenFont_ReleaseGlyph(g);
    return a;
  };
  uint32_t lines = 0, at = 1;
  int32_t i = start, height = max_height;
  const int32_t line_height = font->ascent + font->descent + font->leading;
  // A line is started while any height remains, so the last one may reach below the limit: height
  // 50 with lines of 20 gives three lines.
  while (height > 0 && string[i] != 0) {
    const int32_t line_start = i;
    int32_t width = 0, after_space = -1, j = i;
    bool ended = false;
    for (;;) {
      const uint16_t code = string[j];
      if (code == 0 || code == 10) {
        // The newline belongs to the line that it ends, so the next line starts after it.
        if (code == 10) ++j;
        break;
      }
      const int32_t a = advance(code);
      // A space never causes a break, even past the maximum width, since trailing spaces are
      // dropped later. The position after it is the latest place where the line may be broken.
      if (code == 32) {
        width += a;
        after_space = ++j;
        continue;
      }
      if (width + a <= max_width) {
        width += a;
        ++j;
        continue;
      }
      // When even the first character does not fit, no progress is possible, so wrapping stops and
      // the lines found so far are returned.
      if (j == line_start) {
        ended = true;
      } else if (after_space >= 0) {
        // Goes back to the start of the word that did not fit. Without a space in the line, the
        // word itself is broken at j.
        j = after_space;
      }
      break;
    }
    if (ended) break;
    // The line's characters without its trailing spaces and newlines.
    int32_t end = j;
    bool newline = false;
    while (end > line_start && (string[end - 1] == 32 || string[end - 1] == 10)) {
      newline = newline || string[end - 1] == 10;
      --end;
    }
    const int32_t chars = end - line_start;
    // With "ab cd" broken after the space, the record is 4, 3, 'a', 'b': four words long, three
    // characters consumed, two kept. The consumed count lets a reader follow positions in the
    // original string despite the dropped spaces.
    out[at] = static_cast<uint16_t>(2 + chars + (newline ? 1 : 0));
    out[at + 1] = static_cast<uint16_t>(j - line_start);
    std::memcpy(out + at + 2, string + line_start, static_cast<size_t>(chars) * 2);
    at += 2 + static_cast<uint32_t>(chars);
    if (newline) out[at++] = 10;
    ++lines;
    // Continues after everything consumed, not after the trimmed text, or the dropped spaces would
    // open the next line.
    i = j;
    if (string[i] == 0) break;
    height -= line_height;
  }
  out[0] = static_cast<uint16_t>(lines);
  out[at] = 0;
  return out;
}

void GraphicsEngine_FreeWrappedText(uint16_t* wrapped) {
  if (!wrapped) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  // Pairs with the calloc in WrapText; lines are not separate blocks, so this one call releases
  // them all.
  std::free(wrapped);
}
