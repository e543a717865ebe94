// Pan-and-scan and the anamorphic stretch.
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"

namespace {

// Works out, for each field of a picture, which rectangle of the source is shown and where it
// lands on the display, and derives the stepping of the horizontally varying stretch.
// PanScanAlgorithm clears the result, then takes one PanScanField per field through the steps in a
// fixed order, from window and source part to destination and shift. The steps read figures left
// by earlier ones, so their order matters. A step that returns false has reported a zero size or
// factor and ends the whole run before that field's rectangles are written.
constexpr char kFile[] = "pan_scan";

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// ISO/IEC 11172-2's pel aspect ratios (height / width) in 16.16.
constexpr uint32_t kPelAspect[16] = {65536, 65536, 44138, 46078, 49906, 52789, 55293, 58556,
                                     60011, 64324, 67207, 70091, 71762, 75858, 78742, 65536};

// 16.16 product and quotient, rounded.
int64_t mul16(int64_t a, int64_t b) { return (a * b + 32768) >> 16; }
// The divisor must not be zero: callers test it first or, like the line count in
// aspect_correction, rely on shape_factors having refused a zero height.
int64_t div_round(int64_t n, int64_t d) { return (n + d / 2) / d; }

// Two bits per field are packed with the first field in the highest pair: of three fields, field 0
// is shifted down by 4 and field 2 by 0. A field past the sequence reads as 3, which source_part
// takes as not interlaced.
uint32_t field_type(const tag_PICT_DESC* p, uint32_t field) {
  const uint32_t length = p->nFieldSequenceLength;
  if (field >= length) return 3;
  return (p->nFieldSequence >> (2 * (length - field) - 2)) & 3u;
}

void clear_anamorphic(AnamorphicOptionRecord* r) {
  r->AnamorphicWidth = 0;
  r->AnamorphicStartInc = 0;
  r->AnamorphicIncStep = 0;
  r->AnamorphicDirection = 0;
}

// Lets a step report and give up in one return statement; the false travels up to
// PanScanAlgorithm, which then drops the remaining fields too.
bool failed(int line, const char* text) {
  fail(line, text);
  return false;
}

// One field's pan and scan: the request, the picture, and the figures its
// steps hand on.
struct PanScanField {
  // Not const, because destination writes ParityLock back into the caller's descriptor.
  PanScanDescriptor* ps;
  const tag_PICT_DESC* pic;
  const OvlhkiOverlayState& s;
  AnamorphicOptionRecord& an;
  PanScanResult& out;
  uint32_t f;
  int64_t active_w, active_h;
  bool display_interlaced, capture;
  // The window.
  int64_t win_w = 0, win_h = 0, win_l = 0, win_t = 0;
  // The source: its size, the part shown and whether the picture is cropped.
  int64_t coded_w = 0, coded_h = 0, stored_h = 0, src_w = 0, src_h = 0, h = 0, v = 0;
  bool cropped = false, interlaced = false;
  // The two centres are added to the window's position in destination: fit sets them for the bars,
  // and clip_to_picture adds what it cuts off at the left and top.
  int64_t src_l = 0, src_t = 0, src_r = 0, src_b = 0, h_centre = 0, v_centre = 0;
  // The aspect factors and the fit.
  bool aspect = false, swapped = false, pillar = false, letter = false, anamorphic = false;
  // All are height over width in 16.16. The fit uses pic_factor, while capped serves only the
  // comparison of shapes and the swapped crop; screen and image are the shapes of one display
  // pixel and one picture pixel.
  int64_t pic_factor = 0, capped = 0, disp_factor = 0, screen = 0, image = 0;
  // The ratios, the offsets and the destination.
  int64_t h_ratio = 0, v_ratio = 0, off_h = 0, off_v = 0;
  int64_t dst_l = 0, dst_t = 0, dst_r = 0, dst_b = 0;
};

// 1. The window: the active region where none is given.
void field_window(PanScanField& x) {
  const PanScanDescriptor* ps = x.ps;
  x.win_w = ps->nWinWidth;
  x.win_h = ps->nWinHeight;
  x.win_l = ps->nWinLeft;
  x.win_t = ps->nWinTop < 0 ? (x.s.LoopbackEnabled ? 0 : static_cast<uint16_t>(ps->nWinTop)) : ps->nWinTop;
  // One zero size discards the whole window, its position included.
  if (x.win_w == 0 || x.win_h == 0) {
    x.win_w = x.active_w;
    x.win_h = x.active_h;
    x.win_l = 0;
    x.win_t = 0;
  }
}

// 2. - 4. The source size, whether the picture is cropped, the 1088-line
// picture's 1080 lines and the centring.
void source_part(PanScanField& x) {
  const tag_PICT_DESC* pic = x.pic;
  x.coded_w = pic->coded_width;
  x.coded_h = pic->coded_height;
  x.stored_h = x.coded_h;  // the lines the picture holds, for the clipping
  x.src_w = x.coded_w;
  x.src_h = x.coded_h;
  if (x.ps->PanVectors) {
    x.src_w = pic->display_width;
    x.src_h = x.ps->CodedHeight ? pic->coded_height : pic->display_height;
    x.h = pic->centre_h[x.f];
    x.v = pic->centre_v[x.f];
  }
  // Decided before the 1088-line adjustment below, so dropping those 8 lines alone does not count
  // as cropping. A cropped picture gets no aspect factors and so skips fill and zoom as well.
  x.cropped = x.h != 0 || x.v != 0 || x.src_w != x.coded_w || x.src_h != x.coded_h;
  const uint32_t type = field_type(pic, x.f);
  x.interlaced = type == 1 || type == 2;
  // 4. A 1088-line picture shows 1080 lines.
  if (x.coded_h == 1088) {
    if (x.src_h == 1088) {
      x.src_h = 1080;
    } else {
      // Moves the part down 4 lines: with 1080 lines shown and v = 0, the top becomes (0 + 64 / 8)
      // / 2 = 4 and the bottom 1084.
      x.v -= 64;
    }
    x.coded_h = 1080;
  }
  // 3. Centring.
  x.src_l = ((x.coded_w - x.src_w) - x.h / 8) / 2;
  // The centre offsets count sixteenths of a line or pixel, the division by 8 and the halving
  // making 16 together: with 480 coded and 360 shown lines, v = 160 gives (120 - 20) / 2 = 50
  // instead of the centred 60.
  x.src_t = ((x.coded_h - x.src_h) - x.v / 8) / 2;
  x.src_r = x.src_l + x.src_w;
  x.src_b = x.src_t + x.src_h;
}

// 5. The picture's and the display's aspect factors; false on a zero size.
bool shape_factors(PanScanField& x) {
  const tag_PICT_DESC* pic = x.pic;
  const int64_t src_w = x.src_w, src_h = x.src_h;
  if (src_w == 0) return failed(__LINE__, "PanScanAlgorithm: nDisplayWidth = 0, div. by zero!!");
  if (src_h == 0) return failed(__LINE__, "PanScanAlgorithm: nDisplayHeight = 0, div. by zero!!");
  // Marks the factors as usable; fill_and_zoom does nothing without it.
  x.aspect = true;
  if (pic->mpeg1) {
    // The pixel's shape times the picture's pixel counts gives the whole picture's shape: code 1
    // at 352x240 gives 65536 * 240 / 352 = 44683.
    x.pic_factor = static_cast<int64_t>(ovl_mpeg1_pel_aspect(pic->aspect_ratio)) * src_h / src_w;
  } else {
    switch (pic->aspect_ratio) {
      case 1:
      case 2: x.pic_factor = kAspect4_3; break;
      case 3: x.pic_factor = kAspect16_9; break;
      case 4: x.pic_factor = kAspect221_1; break;
      default: x.pic_factor = (src_h << 16) / src_w; break;
    }
  }
  // Anything taller than about 2:3 counts as 4:3 when shapes are compared: a 700x490 picture of
  // factor 45875 (0.7) does, yet is still fitted with 0.7.
  x.capped = x.pic_factor > 43689 ? kAspect4_3 : x.pic_factor;
  switch (x.ps->AspectMode) {
    case 1: x.disp_factor = kAspect1_1; break;
    case 2: x.disp_factor = kAspect4_3; break;
    case 3: x.disp_factor = kAspect16_9; break;
    case 4: x.disp_factor = kAspect5_4; break;
    default:
      if (x.active_w == 0) return failed(__LINE__, "PanScanAlgorithm: nDisplayActiveRegionWidth = 0, div. by zero!!");
      x.disp_factor = (x.active_h << 16) / x.active_w;
      break;
  }
  return true;
}

// 8. The fit: pillar or letter box, the window narrowed to it without the
// fill flag; false on a zero size.
bool fit(PanScanField& x) {
  const PanScanDescriptor* ps = x.ps;
  if (x.active_h == 0) return failed(__LINE__, "PanScanAlgorithm: nDisplayActiveRegionHeight = 0, div. by zero!!");
  // A 16:9 display of 1920x1080 gives 1.0, square pixels; a 4:3 picture of 720x480 gives an image
  // factor of 1.125.
  x.screen = x.disp_factor * x.active_w / x.active_h;
  x.image = x.src_w * x.pic_factor / x.src_h;
  if (x.screen == 0) return failed(__LINE__, "PanScanAlgorithm: dScreenShapeFactor = 0, div. by zero!!");
  const int64_t relative = (x.pic_factor << 16) / x.screen;
  if (relative == 0) return failed(__LINE__, "PanScanAlgorithm: dPixelCountRatio = 0, div. by zero!!");
  // Leaves only after screen and image are set, since fill_and_zoom can need them for a zoomed
  // fill without aspect correction.
  if (!ps->AspectCorrection) return true;
  // The relative factor is the window lines needed per window pixel of width. A 4:3 picture on
  // 1920x1080 at 16:9 needs 0.75 * 1920 = 1440 lines and has 1080, so it gets side bars, a width
  // of 1440 and a centre of 240. An exact match takes the other branch with a centre of 0.
  if (x.win_h < ((relative * x.win_w) >> 16)) {
    x.pillar = true;
    if (!ps->Fill) {
      const int64_t width = ((x.win_h << 16) + relative / 2) / relative;
      x.h_centre = (x.win_w - width) / 2;
      x.win_w = width;
    }
  } else {
    x.letter = true;
    // With the fill flag the window stays whole and only the kind of box is noted; fill_and_zoom
    // then crops the source instead.
    if (!ps->Fill) {
      const int64_t height = (relative * x.win_w + 32768) >> 16;
      x.v_centre = (x.win_h - height) / 2;
      x.win_h = height;
    }
  }
  return true;
}

// 5. - 8. The aspect correction of an uncropped picture: its factors, the
// fill flag's swap of shapes, and the anamorphic stretch or the fit.
bool aspect_correction(PanScanField& x) {
  const PanScanDescriptor* ps = x.ps;
  x.anamorphic = ps->AspectCorrection && x.an.AnamorphicEnable;
  if (!((ps->AspectCorrection || ps->Fill) && !x.cropped)) return true;
  if (!shape_factors(x)) return false;
  // 6. The same shape with the fill flag: the other shape's crop.
  const int64_t disp_factor = x.disp_factor;
  // Compares capped, not pic_factor, so near-4:3 pictures take part.
  if (ps->Fill && x.capped == disp_factor && (disp_factor == kAspect4_3 || disp_factor == kAspect16_9)) {
    x.swapped = true;
    const int64_t other = disp_factor == kAspect4_3 ? kAspect16_9 : kAspect4_3;
    // An interlaced capture counts its lines twice here; fill_lines halves its columns in the same
    // case.
    const int64_t lines = x.capture && x.interlaced ? 2 * x.src_h : x.src_h;
    // A 4:3 picture of 720x480 on a 4:3 display gets 0.5625 * 720 / 480 = 0.84375 as its new
    // factor.
    x.pic_factor = div_round(other * x.src_w, lines);
    x.capped = other;
  }
  // Comes after the swap, so the stretch sees the swapped factor. It leaves screen and image at
  // zero, which is why fill_and_zoom must skip an anamorphic field.
  if (x.anamorphic) {
    // 7. The anamorphic stretch: no bars, no crop.
    AnamorphicAlgorithm(&x.an, static_cast<uint32_t>(x.src_w), static_cast<uint32_t>(x.win_w),
                        static_cast<uint32_t>(x.pic_factor), static_cast<uint32_t>(disp_factor));
    return true;
  }
  return fit(x);
}

// 9. Fill and zoom: the columns shown; false on a zero factor.
bool fill_columns(PanScanField& x, int64_t win_factor, int64_t zoom) {
  const PanScanDescriptor* ps = x.ps;
  const int64_t coded_w = x.coded_w;
  int64_t shown;
  if (x.swapped && x.pillar) {
    shown = (coded_w * x.pic_factor) >> 16;
  } else if (ps->Fill) {
    if (win_factor == 0) return failed(__LINE__, "PanScanAlgorithm: dWinAspectRatio = 0, div. by zero!!");
    if (x.screen == 0) return failed(__LINE__, "PanScanAlgorithm: dScreenShapeFactor = 0, div. by zero!!");
    // The columns that give the window's shape, then corrected for the two pixel shapes: a 16:9
    // picture of 1920x1080 filling 720x480 at 4:3 gives 1620, then 1620 / 1.125 = 1440 columns,
    // starting at 240.
    shown = div_round(x.coded_h << 16, win_factor);
    shown = div_round(shown * x.image, x.screen);
    if (x.swapped) shown = mul16(shown, x.capped);
  } else {
    shown = coded_w;
  }
  if (ps->Zoom) shown = mul16(shown, zoom);
  shown = std::min(shown, coded_w);
  // Applied after the limit to the coded width, so the part may reach past the picture: 720
  // becomes 836, running from -58 to 778. clip_to_picture takes that back and narrows the window
  // to match.
  if (ps->Widening) shown = static_cast<int64_t>(static_cast<double>(shown) * 1.162);
  x.src_l += (coded_w - shown) / 2;
  x.src_r = x.src_l + shown;
  if (ps->Widening) {
    const auto up = static_cast<int64_t>(static_cast<double>(x.src_l) * 0.5625);
    x.src_t -= up;
    x.win_h -= up / 2;
  }
  return true;
}

// 9. Fill and zoom: the lines shown; false on a zero factor.
bool fill_lines(PanScanField& x, int64_t win_factor, int64_t zoom) {
  const PanScanDescriptor* ps = x.ps;
  const int64_t coded_h = x.coded_h;
  const int64_t w = x.capture && x.interlaced ? x.coded_w / 2 : x.coded_w;
  int64_t shown;
  if (x.swapped && x.letter) {
    shown = (w * x.pic_factor) >> 16;
  } else if (ps->Fill) {
    if (x.image == 0) return failed(__LINE__, "PanScanAlgorithm: dImageShapeFactor = 0, div. by zero!!");
    // A 4:3 picture of 720x480 filling 1920x1080 at 16:9: 720 * 0.5625 = 405, then 405 / 1.125 =
    // 360 lines, from 60 to 420.
    shown = mul16(w, win_factor);
    shown = div_round(shown * x.screen, x.image);
    if (x.swapped) {
      if (x.capped == 0) return failed(__LINE__, "PanScanAlgorithm: dImageAspectFactor = 0, div. by zero!!");
      shown = div_round(shown << 16, x.capped);
    }
  } else {
    shown = coded_h;
  }
  if (ps->Zoom) shown = mul16(shown, zoom);
  shown = std::min(shown, coded_h);
  x.src_t += (coded_h - shown) / 2;
  x.src_b = x.src_t + shown;
  return true;
}

// 9. Fill and zoom; false on a zero size or factor.
bool fill_and_zoom(PanScanField& x) {
  const PanScanDescriptor* ps = x.ps;
  if (!x.aspect || x.anamorphic) return true;
  if (x.win_w == 0) return failed(__LINE__, "PanScanAlgorithm: nWinWidth = 0, div. by zero!!");
  // Taken once before both crops, because fill_columns may change the window's height when
  // widening.
  const int64_t win_factor = (x.win_h << 16) / x.win_w;
  const uint32_t percent = ps->ZoomPercent & 0x7FFFu;
  // The share of the source left visible: 25 percent gives 49152 (0.75), and 0 stands for a
  // default of about 0.96.
  const int64_t zoom = percent ? (100 - static_cast<int64_t>(percent)) * 65536 / 100 : 62914;
  const bool bars = ps->AspectCorrection && !ps->Fill && (x.pillar || x.letter);
  // Zooming with bars, or with bit 15 of the percentage set, crops columns and lines alike, so the
  // picture grows in both directions.
  const bool alternative = ps->Zoom && ((ps->ZoomPercent & 0x8000u) || bars);
  if ((x.swapped && x.pillar) || (ps->AspectCorrection && ps->Fill && x.letter) || alternative) {
    if (!fill_columns(x, win_factor, zoom)) return false;
  }
  if ((x.swapped && x.letter) || (ps->AspectCorrection && ps->Fill && x.pillar) || alternative) {
    if (!fill_lines(x, win_factor, zoom)) return false;
  }
  return true;
}

// 10. Clipping to the picture, the window shrunk alike; false on an empty part.
bool clip_to_picture(PanScanField& x) {
  // The right edge goes first and the left edge then works on the reduced width; the scale is kept
  // because window and source lose the same share. For -58 to 778 of 720 columns in an 836 wide
  // window, the width falls to 778, then to 720.
  if (x.src_r > x.coded_w) {
    const int64_t width = x.src_r - x.src_l;
    if (width == 0) return failed(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
    x.win_w -= (x.src_r - x.coded_w) * x.win_w / width;
    x.src_r = x.coded_w;
  }
  if (x.src_l < 0) {
    const int64_t width = x.src_r - x.src_l;
    if (width == 0) return failed(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
    const int64_t loss = -x.src_l * x.win_w / width;
    x.win_w -= loss;
    // A cut on the left also moves the window right, so the remaining picture stays in place.
    x.h_centre += loss;
    x.src_l = 0;
  }
  // Measured against the lines held, not the 1080 shown, so a part from 4 to 1084 of a 1088-line
  // picture is not clipped.
  if (x.src_b > x.stored_h) {
    const int64_t height = x.src_b - x.src_t;
    if (height == 0) return failed(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
    x.win_h -= (x.src_b - x.stored_h) * x.win_h / height;
    x.src_b = x.stored_h;
  }
  if (x.src_t < 0) {
    const int64_t height = x.src_b - x.src_t;
    if (height == 0) return failed(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
    const int64_t loss = -x.src_t * x.win_h / height;
    x.win_h -= loss;
    x.v_centre += loss;
    x.src_t = 0;
  }
  return true;
}

// A crop (width, height, left, top) in window pixels (or 1/16), mapped
// through the ratios and kept inside the source part.
void crop(PanScanField& x, const uint16_t* rect, int64_t unit) {
  const int64_t l = x.src_l + mul16(rect[2], x.h_ratio) / unit, t = x.src_t + mul16(rect[3], x.v_ratio) / unit;
  const int64_t r = l + mul16(rect[0], x.h_ratio) / unit, b = t + mul16(rect[1], x.v_ratio) / unit;
  const int64_t nl = std::clamp(l, x.src_l, x.src_r), nt = std::clamp(t, x.src_t, x.src_b);
  const int64_t nr = std::clamp(r, nl, x.src_r), nb = std::clamp(b, nt, x.src_b);
  // A crop that is empty after clamping is ignored. The window is not shrunk, so the smaller part
  // is spread over all of it.
  if (nr > nl && nb > nt) {
    x.src_l = nl;
    x.src_t = nt;
    x.src_r = nr;
    x.src_b = nb;
  }
}

// 11. The ratios, then the crops; false on an empty window.
bool ratios_and_crops(PanScanField& x) {
  const PanScanDescriptor* ps = x.ps;
  if (x.win_w <= 0) return failed(__LINE__, "PanScanAlgorithm: nWinWidth = 0, div. by zero!!");
  if (x.win_h <= 0) return failed(__LINE__, "PanScanAlgorithm: nWinHeight = 0, div. by zero!!");
  // Source pixels per window pixel in 16.16: 720 columns over 1440 give 32768. The ratios are not
  // recomputed after the crops, and the later offsets and edge cuts use them as they are.
  x.h_ratio = ((x.src_r - x.src_l) << 16) / x.win_w;
  x.v_ratio = ((x.src_b - x.src_t) << 16) / x.win_h;
  if (ps->UserCropMode == 1) crop(x, ps->UserCrop, 1);
  if (ps->SecondCropMode == 1) crop(x, ps->SecondCrop, ps->SecondCropWord ? 16 : 1);
  return true;
}

// 12. The overlay's percentage zoom.
void percentage_zoom(PanScanField& x) {
  const AnamorphicOptionRecord& an = x.an;
  if (!(an.AnamorphicEnable && (an.HZoomPercent < 100 || an.VZoomPercent < 100))) return;
  const int64_t width = x.src_r - x.src_l, height = x.src_b - x.src_t;
  int64_t hz = an.HZoomPercent, hoff = an.HZoomOffsetPercent, vz = an.VZoomPercent, voff = an.VZoomOffsetPercent;
  if ((x.aspect && x.disp_factor > x.pic_factor) || (x.pic_factor == kAspect16_9 && x.disp_factor == kAspect16_9)) {
    std::swap(hz, vz);
    std::swap(hoff, voff);
  }
  // Both edges come from the size taken before the zoom: offset 10 and zoom 80 turn 0 to 720 into
  // 72 to 648.
  x.src_l += width * hoff / 100;
  x.src_r = x.src_l + width * hz / 100;
  x.src_t += height * voff / 100;
  x.src_b = x.src_t + height * vz / 100;
}

// 13. The source offsets.
void source_offsets(PanScanField& x) {
  const uint32_t f = x.f;
  x.off_h = 2 * static_cast<int64_t>(x.ps->SourceOffset[0]);
  x.off_v = x.ps->SourceOffset[1];
  const int64_t off_h = x.off_h, off_v = x.off_v;
  // A positive offset trims the source's left and, in destination, the display's right, so the
  // picture shifts without changing scale: 20 pixels at ratio 32768 cost 10 source columns and 20
  // display pixels.
  if (off_h > 0) x.src_l += (off_h * x.h_ratio) >> 16;
  if (off_h < 0) x.src_r -= (-off_h * x.h_ratio) >> 16;
  if (off_v > 0) {
    const int64_t p = off_v * x.v_ratio;
    x.src_t += p >> 16;
    // Keeps the fraction of the start line in 12 bits: 5 lines at ratio 29127 make 145635, which
    // is 2 whole lines and 14563 >> 4 = 910.
    x.out.StartOffsetTop[f] = static_cast<uint32_t>((p & 0xFFFF) >> 4);
  } else if (off_v < 0) {
    const int64_t p = -off_v * x.v_ratio;
    x.src_b -= p >> 16;
    x.out.StartOffsetBottom[f] = static_cast<uint32_t>((p & 0xFFFF) >> 4);
  }
}

// 14. The destination, and 15. its parity.
void destination(PanScanField& x) {
  PanScanDescriptor* ps = x.ps;
  const int64_t off_h = x.off_h, off_v = x.off_v;
  int64_t height = x.win_h;
  if (x.s.LoopbackEnabled) {
    height = std::min(height, x.active_h);
    if ((x.interlaced || x.display_interlaced) && (height & 1)) height -= 1;
  }
  x.dst_t = x.win_t + x.v_centre;
  // Right and bottom are inclusive in the destination but exclusive in the source: 720 source
  // columns end at 720, 1920 display pixels at 1919.
  x.dst_b = x.dst_t + height - 1;
  x.dst_l = x.win_l + x.h_centre;
  x.dst_r = x.dst_l + x.win_w - 1;
  if (off_h > 0) x.dst_r -= off_h;
  if (off_h < 0) x.dst_l += -off_h;
  if (off_v > 0) x.dst_b -= off_v;
  if (off_v < 0) x.dst_t += -off_v;

  // 15. Parity.
  if (!x.cropped) ps->ParityLock = 0;
  if (off_v != 0) ps->ParityLock = 1;
  if (ps->ParityLock) return;
  if (!x.capture) {
    // Moves both edges so the height survives; a bottom that is still odd loses one line: 5 to 486
    // becomes 4 to 484.
    if (x.src_t & 1) {
      x.src_t -= 1;
      x.src_b -= 1;
      if (off_v > 0) x.out.StartOffsetTop[x.f] += 4096;
    }
    if (x.src_b & 1) x.src_b -= 1;
  }
  if (x.dst_t & 1) {
    x.dst_t -= 1;
    x.dst_b -= 1;
  }
}

// 16. The destination shift and the display's edges, then the field's rectangles.
void shift_and_results(PanScanField& x) {
  const int64_t active_w = x.active_w, active_h = x.active_h;
  const int64_t shift_h =
      std::clamp<int64_t>(2 * static_cast<int64_t>(x.ps->DestShift[0]), -(active_w - 1), active_w - 1);
  const int64_t shift_v = std::clamp<int64_t>(x.ps->DestShift[1], -(active_h - 1), active_h - 1);
  x.dst_l += shift_h;
  x.dst_r += shift_h;
  x.dst_t += shift_v;
  x.dst_b += shift_v;
  if (x.dst_l < 0) {
    // What falls off the left is taken from the source at the same scale: 20 pixels at ratio 32768
    // remove 10 columns.
    x.src_l +=
        static_cast<int64_t>((static_cast<double>(-x.dst_l) * static_cast<double>(x.h_ratio) + 32768.0) / 65536.0);
    x.dst_l = 0;
  }
  if (x.dst_r > active_w) {
    x.src_r -= static_cast<int64_t>(
        (static_cast<double>(x.dst_r - active_w) * static_cast<double>(x.h_ratio) + 32768.0) / 65536.0);
    x.dst_r = active_w;
  }
  if (x.dst_t < 0) {
    x.src_t +=
        static_cast<int64_t>((static_cast<double>(-x.dst_t) * static_cast<double>(x.v_ratio) + 32768.0) / 65536.0);
    x.dst_t = 0;
  }
  PanScanResult& out = x.out;
  const uint32_t f = x.f;
  out.SrcLeft[f] = static_cast<int32_t>(x.src_l);
  out.SrcTop[f] = static_cast<int32_t>(x.src_t);
  out.SrcRight[f] = static_cast<int32_t>(x.src_r);
  out.SrcBottom[f] = static_cast<int32_t>(x.src_b);
  out.DestLeft[f] = static_cast<int32_t>(x.dst_l);
  out.DestTop[f] = static_cast<int32_t>(x.dst_t);
  out.DestRight[f] = static_cast<int32_t>(x.dst_r);
  out.DestBottom[f] = static_cast<int32_t>(x.dst_b);
}

}  // namespace

// Only the low four bits count, so any code stays inside the table: 17 reads entry 1.
uint32_t ovl_mpeg1_pel_aspect(uint32_t code) { return kPelAspect[code & 15]; }

// Compares the columns that a constant increment v would use over the window with the w columns
// wanted, and spreads the difference over a varying increment. For 720 over 1920, 4:3 on 16:9, all
// percentages 100, inner 192 and outer 576: v is 0.5 (524288), the width 1440, the surplus 240
// columns, the step 854 and the start 524288 - 384 * 854 = 196352. The four results are stored
// together at the end or all cleared.
void AnamorphicAlgorithm(AnamorphicOptionRecord* r, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (!r) return;
  uint64_t x = r->HZoomPercent, y = r->VZoomPercent;
  if (d < c || (c == kAspect16_9 && d == kAspect16_9)) std::swap(x, y);
  const uint64_t A = a, B = b, C = c, D = d, scale = r->AnamorphicScale;
  const uint64_t vx = (A * C * x) << 20, vy = (A * C * y) << 20;
  const uint64_t divisor = scale * 100 * D * B;
  // Must precede the divisions: inner >= outer would make the step's unsigned divisor zero or wrap
  // it.
  if (D * B == 0 || vx == 0 || vy == 0 || scale == 0 || r->AnamorphicOuter == 0 ||
      r->AnamorphicInner >= r->AnamorphicOuter) {
    clear_anamorphic(r);
    return;
  }
  const uint64_t v = vx * 100 / divisor;
  const uint64_t u = vy * 100 / divisor;
  const uint64_t w = (A * x << 20) / 100;
  // The division can truncate a small non-zero vy to zero, so this needs its own test.
  if (u == 0) {
    clear_anamorphic(r);
    return;
  }
  const uint64_t width = w / u;
  const uint64_t bv = B * v;
  const uint32_t direction = bv < w ? 1 : 0;
  const uint64_t difference = bv < w ? w - bv : bv - w;
  const uint64_t outer = r->AnamorphicOuter, inner = r->AnamorphicInner;
  uint64_t step = difference / (outer * outer - inner * inner);
  // Step and start are both made even, the step upwards (853 becomes 854) and the start downwards.
  if (step & 1) step += 1;
  int64_t start = direction ? static_cast<int64_t>(v + (outer - inner) * step)
                            : static_cast<int64_t>(v) - static_cast<int64_t>((outer - inner) * step);
  if (start < 0) {
    clear_anamorphic(r);
    return;
  }
  if (start & 1) start -= 1;
  if (step == 0) {
    clear_anamorphic(r);
    return;
  }
  r->AnamorphicDirection = direction;
  r->AnamorphicIncStep = static_cast<uint32_t>(step);
  r->AnamorphicWidth = static_cast<uint32_t>(width);
  r->AnamorphicStartInc = static_cast<uint32_t>(start);
}

// A null descriptor, VLB or picture leaves the old result untouched, while a null mode just means
// a display that is not interlaced. The anamorphic record is shared by the fields, so the last
// field stretched decides it.
void PanScanAlgorithm(PanScanDescriptor* ps, VLB_Info* vlb, const ModeInfo* mode, uint32_t source) {
  if (!ps || !vlb || !ps->picture) return;
  OvlhkiOverlayState& s = vlb_state(vlb);
  PanScanResult& out = vlb->PanScanResult;
  const tag_PICT_DESC* pic = ps->picture;
  AnamorphicOptionRecord& an = vlb->Anamorphic;

  // 1. The picture, the anamorphic results and the rectangles cleared.
  std::memset(&out, 0, sizeof out);
  out.PictureDescriptor = ps->picture;
  out.CodedWidthM1 = static_cast<uint32_t>(pic->coded_width) - 1;
  out.CodedHeightM1 = static_cast<uint32_t>(pic->coded_height) - 1;
  // The option words as the overlay keeps them.
  std::memcpy(&an, s.AnamorphicOptions, sizeof s.AnamorphicOptions);
  // Set after the copy, which lays the overlay's words over the front of the record; the record's
  // first members must therefore keep the order of those words.
  an.AnamorphicEnable = s.AnamorphicEnable;
  an.AnamorphicInner = s.AnamorphicWidth[0];
  an.AnamorphicOuter = s.AnamorphicWidth[1];
  clear_anamorphic(&an);
  const uint32_t length = std::min<uint32_t>(pic->nFieldSequenceLength, kPanScanFields);
  if (length == 0) return;

  const int64_t active_w = ps->nDisplayActiveRegionWidth, active_h = ps->nDisplayActiveRegionHeight;
  const bool display_interlaced = mode && mode->uwInterlaceEn;
  const bool capture = source == kPanScanFromCapture;

  for (uint32_t f = 0; f < length; ++f) {
    PanScanField x{ps, pic, s, an, out, f, active_w, active_h, display_interlaced, capture};
    field_window(x);
    source_part(x);
    // Returns instead of going on with the next field: earlier fields keep their rectangles, this
    // one and the later ones stay zero.
    if (!aspect_correction(x)) return;
    if (!fill_and_zoom(x)) return;
    if (!clip_to_picture(x)) return;
    if (!ratios_and_crops(x)) return;
    percentage_zoom(x);
    source_offsets(x);
    destination(x);
    shift_and_results(x);
  }
}
