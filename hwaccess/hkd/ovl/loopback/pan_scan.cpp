// Pan-and-scan and the anamorphic stretch.
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"

namespace {

constexpr char kFile[] = "pan_scan";

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// ISO/IEC 11172-2's pel aspect ratios (height / width) in 16.16.
constexpr uint32_t kPelAspect[16] = {65536, 65536, 44138, 46078, 49906, 52789, 55293, 58556,
                                     60011, 64324, 67207, 70091, 71762, 75858, 78742, 65536};

// 16.16 product and quotient, rounded.
int64_t mul16(int64_t a, int64_t b) { return (a * b + 32768) >> 16; }
int64_t div_round(int64_t n, int64_t d) { return (n + d / 2) / d; }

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

}  // namespace

uint32_t ovl_mpeg1_pel_aspect(uint32_t code) { return kPelAspect[code & 15]; }

void AnamorphicAlgorithm(AnamorphicOptionRecord* r, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (!r) return;
  uint64_t x = r->HZoomPercent, y = r->VZoomPercent;
  if (d < c || (c == kAspect16_9 && d == kAspect16_9)) std::swap(x, y);
  const uint64_t A = a, B = b, C = c, D = d, scale = r->AnamorphicScale;
  const uint64_t vx = (A * C * x) << 20, vy = (A * C * y) << 20;
  const uint64_t divisor = scale * 100 * D * B;
  if (D * B == 0 || vx == 0 || vy == 0 || scale == 0 || r->AnamorphicOuter == 0 ||
      r->AnamorphicInner >= r->AnamorphicOuter) {
    clear_anamorphic(r);
    return;
  }
  const uint64_t v = vx * 100 / divisor;
  const uint64_t u = vy * 100 / divisor;
  const uint64_t w = (A * x << 20) / 100;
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
    // 1. The window.
    int64_t win_w = ps->nWinWidth, win_h = ps->nWinHeight, win_l = ps->nWinLeft;
    int64_t win_t = ps->nWinTop < 0 ? (s.LoopbackEnabled ? 0 : static_cast<uint16_t>(ps->nWinTop)) : ps->nWinTop;
    if (win_w == 0 || win_h == 0) {
      win_w = active_w;
      win_h = active_h;
      win_l = 0;
      win_t = 0;
    }
    // 2. The source size and whether the picture is cropped.
    int64_t coded_w = pic->coded_width, coded_h = pic->coded_height;
    const int64_t stored_h = coded_h;  // the lines the picture holds, for the clipping
    int64_t src_w = coded_w, src_h = coded_h, h = 0, v = 0;
    if (ps->PanVectors) {
      src_w = pic->display_width;
      src_h = ps->CodedHeight ? pic->coded_height : pic->display_height;
      h = pic->centre_h[f];
      v = pic->centre_v[f];
    }
    const bool cropped = h != 0 || v != 0 || src_w != coded_w || src_h != coded_h;
    const uint32_t type = field_type(pic, f);
    const bool interlaced = type == 1 || type == 2;
    // 4. A 1088-line picture shows 1080 lines.
    if (coded_h == 1088) {
      if (src_h == 1088) {
        src_h = 1080;
      } else {
        v -= 64;
      }
      coded_h = 1080;
    }
    // 3. Centring.
    int64_t src_l = ((coded_w - src_w) - h / 8) / 2;
    int64_t src_t = ((coded_h - src_h) - v / 8) / 2;
    int64_t src_r = src_l + src_w, src_b = src_t + src_h;
    int64_t h_centre = 0, v_centre = 0;

    // 5. Aspect factors.
    bool aspect = false, swapped = false, pillar = false, letter = false;
    int64_t pic_factor = 0, capped = 0, disp_factor = 0, screen = 0, image = 0;
    const bool anamorphic = ps->AspectCorrection && an.AnamorphicEnable;
    if ((ps->AspectCorrection || ps->Fill) && !cropped) {
      if (src_w == 0) return fail(__LINE__, "PanScanAlgorithm: nDisplayWidth = 0, div. by zero!!");
      if (src_h == 0) return fail(__LINE__, "PanScanAlgorithm: nDisplayHeight = 0, div. by zero!!");
      aspect = true;
      if (pic->mpeg1) {
        pic_factor = static_cast<int64_t>(ovl_mpeg1_pel_aspect(pic->aspect_ratio)) * src_h / src_w;
      } else {
        switch (pic->aspect_ratio) {
          case 1:
          case 2: pic_factor = kAspect4_3; break;
          case 3: pic_factor = kAspect16_9; break;
          case 4: pic_factor = kAspect221_1; break;
          default: pic_factor = (src_h << 16) / src_w; break;
        }
      }
      capped = pic_factor > 43689 ? kAspect4_3 : pic_factor;
      switch (ps->AspectMode) {
        case 1: disp_factor = kAspect1_1; break;
        case 2: disp_factor = kAspect4_3; break;
        case 3: disp_factor = kAspect16_9; break;
        case 4: disp_factor = kAspect5_4; break;
        default:
          if (active_w == 0) return fail(__LINE__, "PanScanAlgorithm: nDisplayActiveRegionWidth = 0, div. by zero!!");
          disp_factor = (active_h << 16) / active_w;
          break;
      }
      // 6. The same shape with the fill flag: the other shape's crop.
      if (ps->Fill && capped == disp_factor && (disp_factor == kAspect4_3 || disp_factor == kAspect16_9)) {
        swapped = true;
        const int64_t other = disp_factor == kAspect4_3 ? kAspect16_9 : kAspect4_3;
        const int64_t lines = capture && interlaced ? 2 * src_h : src_h;
        pic_factor = div_round(other * src_w, lines);
        capped = other;
      }
      if (anamorphic) {
        // 7. The anamorphic stretch: no bars, no crop.
        AnamorphicAlgorithm(&an, static_cast<uint32_t>(src_w), static_cast<uint32_t>(win_w),
                            static_cast<uint32_t>(pic_factor), static_cast<uint32_t>(disp_factor));
      } else {
        // 8. The fit.
        if (active_h == 0) return fail(__LINE__, "PanScanAlgorithm: nDisplayActiveRegionHeight = 0, div. by zero!!");
        screen = disp_factor * active_w / active_h;
        image = src_w * pic_factor / src_h;
        if (screen == 0) return fail(__LINE__, "PanScanAlgorithm: dScreenShapeFactor = 0, div. by zero!!");
        const int64_t relative = (pic_factor << 16) / screen;
        if (relative == 0) return fail(__LINE__, "PanScanAlgorithm: dPixelCountRatio = 0, div. by zero!!");
        if (ps->AspectCorrection) {
          if (win_h < ((relative * win_w) >> 16)) {
            pillar = true;
            if (!ps->Fill) {
              const int64_t width = ((win_h << 16) + relative / 2) / relative;
              h_centre = (win_w - width) / 2;
              win_w = width;
            }
          } else {
            letter = true;
            if (!ps->Fill) {
              const int64_t height = (relative * win_w + 32768) >> 16;
              v_centre = (win_h - height) / 2;
              win_h = height;
            }
          }
        }
      }
    }

    // 9. Fill and zoom.
    if (aspect && !anamorphic) {
      if (win_w == 0) return fail(__LINE__, "PanScanAlgorithm: nWinWidth = 0, div. by zero!!");
      const int64_t win_factor = (win_h << 16) / win_w;
      const uint32_t percent = ps->ZoomPercent & 0x7FFFu;
      const int64_t zoom = percent ? (100 - static_cast<int64_t>(percent)) * 65536 / 100 : 62914;
      const bool bars = ps->AspectCorrection && !ps->Fill && (pillar || letter);
      const bool alternative = ps->Zoom && ((ps->ZoomPercent & 0x8000u) || bars);
      if ((swapped && pillar) || (ps->AspectCorrection && ps->Fill && letter) || alternative) {
        int64_t shown;
        if (swapped && pillar) {
          shown = (coded_w * pic_factor) >> 16;
        } else if (ps->Fill) {
          if (win_factor == 0) return fail(__LINE__, "PanScanAlgorithm: dWinAspectRatio = 0, div. by zero!!");
          if (screen == 0) return fail(__LINE__, "PanScanAlgorithm: dScreenShapeFactor = 0, div. by zero!!");
          shown = div_round(coded_h << 16, win_factor);
          shown = div_round(shown * image, screen);
          if (swapped) shown = mul16(shown, capped);
        } else {
          shown = coded_w;
        }
        if (ps->Zoom) shown = mul16(shown, zoom);
        shown = std::min(shown, coded_w);
        if (ps->Widening) shown = static_cast<int64_t>(static_cast<double>(shown) * 1.162);
        src_l += (coded_w - shown) / 2;
        src_r = src_l + shown;
        if (ps->Widening) {
          const auto up = static_cast<int64_t>(static_cast<double>(src_l) * 0.5625);
          src_t -= up;
          win_h -= up / 2;
        }
      }
      if ((swapped && letter) || (ps->AspectCorrection && ps->Fill && pillar) || alternative) {
        const int64_t w = capture && interlaced ? coded_w / 2 : coded_w;
        int64_t shown;
        if (swapped && letter) {
          shown = (w * pic_factor) >> 16;
        } else if (ps->Fill) {
          if (image == 0) return fail(__LINE__, "PanScanAlgorithm: dImageShapeFactor = 0, div. by zero!!");
          shown = mul16(w, win_factor);
          shown = div_round(shown * screen, image);
          if (swapped) {
            if (capped == 0) return fail(__LINE__, "PanScanAlgorithm: dImageAspectFactor = 0, div. by zero!!");
            shown = div_round(shown << 16, capped);
          }
        } else {
          shown = coded_h;
        }
        if (ps->Zoom) shown = mul16(shown, zoom);
        shown = std::min(shown, coded_h);
        src_t += (coded_h - shown) / 2;
        src_b = src_t + shown;
      }
    }

    // 10. Clipping to the picture.
    if (src_r > coded_w) {
      const int64_t width = src_r - src_l;
      if (width == 0) return fail(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
      win_w -= (src_r - coded_w) * win_w / width;
      src_r = coded_w;
    }
    if (src_l < 0) {
      const int64_t width = src_r - src_l;
      if (width == 0) return fail(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
      const int64_t loss = -src_l * win_w / width;
      win_w -= loss;
      h_centre += loss;
      src_l = 0;
    }
    if (src_b > stored_h) {
      const int64_t height = src_b - src_t;
      if (height == 0) return fail(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
      win_h -= (src_b - stored_h) * win_h / height;
      src_b = stored_h;
    }
    if (src_t < 0) {
      const int64_t height = src_b - src_t;
      if (height == 0) return fail(__LINE__, "PanScanAlgorithm: nTemp = 0, div. by zero!!");
      const int64_t loss = -src_t * win_h / height;
      win_h -= loss;
      v_centre += loss;
      src_t = 0;
    }

    // 11. The ratios, then the crops.
    if (win_w <= 0) return fail(__LINE__, "PanScanAlgorithm: nWinWidth = 0, div. by zero!!");
    if (win_h <= 0) return fail(__LINE__, "PanScanAlgorithm: nWinHeight = 0, div. by zero!!");
    const int64_t h_ratio = ((src_r - src_l) << 16) / win_w;
    const int64_t v_ratio = ((src_b - src_t) << 16) / win_h;
    auto crop = [&](const uint16_t* rect, int64_t unit) {
      // (width, height, left, top) in window pixels (or 1/16), mapped
      // through the ratios and kept inside the source part.
      const int64_t l = src_l + mul16(rect[2], h_ratio) / unit, t = src_t + mul16(rect[3], v_ratio) / unit;
      const int64_t r = l + mul16(rect[0], h_ratio) / unit, b = t + mul16(rect[1], v_ratio) / unit;
      const int64_t nl = std::clamp(l, src_l, src_r), nt = std::clamp(t, src_t, src_b);
      const int64_t nr = std::clamp(r, nl, src_r), nb = std::clamp(b, nt, src_b);
      if (nr > nl && nb > nt) {
        src_l = nl;
        src_t = nt;
        src_r = nr;
        src_b = nb;
      }
    };
    if (ps->UserCropMode == 1) crop(ps->UserCrop, 1);
    if (ps->SecondCropMode == 1) crop(ps->SecondCrop, ps->SecondCropWord ? 16 : 1);

    // 12. The overlay's percentage zoom.
    if (an.AnamorphicEnable && (an.HZoomPercent < 100 || an.VZoomPercent < 100)) {
      const int64_t width = src_r - src_l, height = src_b - src_t;
      int64_t hz = an.HZoomPercent, hoff = an.HZoomOffsetPercent, vz = an.VZoomPercent, voff = an.VZoomOffsetPercent;
      if ((aspect && disp_factor > pic_factor) || (pic_factor == kAspect16_9 && disp_factor == kAspect16_9)) {
        std::swap(hz, vz);
        std::swap(hoff, voff);
      }
      src_l += width * hoff / 100;
      src_r = src_l + width * hz / 100;
      src_t += height * voff / 100;
      src_b = src_t + height * vz / 100;
    }

    // 13. The source offsets.
    const int64_t off_h = 2 * static_cast<int64_t>(ps->SourceOffset[0]), off_v = ps->SourceOffset[1];
    if (off_h > 0) src_l += (off_h * h_ratio) >> 16;
    if (off_h < 0) src_r -= (-off_h * h_ratio) >> 16;
    if (off_v > 0) {
      const int64_t p = off_v * v_ratio;
      src_t += p >> 16;
      out.StartOffsetTop[f] = static_cast<uint32_t>((p & 0xFFFF) >> 4);
    } else if (off_v < 0) {
      const int64_t p = -off_v * v_ratio;
      src_b -= p >> 16;
      out.StartOffsetBottom[f] = static_cast<uint32_t>((p & 0xFFFF) >> 4);
    }

    // 14. The destination.
    int64_t height = win_h;
    if (s.LoopbackEnabled) {
      height = std::min(height, active_h);
      if ((interlaced || display_interlaced) && (height & 1)) height -= 1;
    }
    int64_t dst_t = win_t + v_centre, dst_b = dst_t + height - 1;
    int64_t dst_l = win_l + h_centre, dst_r = dst_l + win_w - 1;
    if (off_h > 0) dst_r -= off_h;
    if (off_h < 0) dst_l += -off_h;
    if (off_v > 0) dst_b -= off_v;
    if (off_v < 0) dst_t += -off_v;

    // 15. Parity.
    if (!cropped) ps->ParityLock = 0;
    if (off_v != 0) ps->ParityLock = 1;
    if (!ps->ParityLock) {
      if (!capture) {
        if (src_t & 1) {
          src_t -= 1;
          src_b -= 1;
          if (off_v > 0) out.StartOffsetTop[f] += 4096;
        }
        if (src_b & 1) src_b -= 1;
      }
      if (dst_t & 1) {
        dst_t -= 1;
        dst_b -= 1;
      }
    }

    // 16. The destination shift and the display's edges.
    const int64_t shift_h =
        std::clamp<int64_t>(2 * static_cast<int64_t>(ps->DestShift[0]), -(active_w - 1), active_w - 1);
    const int64_t shift_v = std::clamp<int64_t>(ps->DestShift[1], -(active_h - 1), active_h - 1);
    dst_l += shift_h;
    dst_r += shift_h;
    dst_t += shift_v;
    dst_b += shift_v;
    if (dst_l < 0) {
      src_l += static_cast<int64_t>((static_cast<double>(-dst_l) * static_cast<double>(h_ratio) + 32768.0) / 65536.0);
      dst_l = 0;
    }
    if (dst_r > active_w) {
      src_r -= static_cast<int64_t>((static_cast<double>(dst_r - active_w) * static_cast<double>(h_ratio) + 32768.0) /
                                    65536.0);
      dst_r = active_w;
    }
    if (dst_t < 0) {
      src_t += static_cast<int64_t>((static_cast<double>(-dst_t) * static_cast<double>(v_ratio) + 32768.0) / 65536.0);
      dst_t = 0;
    }

    out.SrcLeft[f] = static_cast<int32_t>(src_l);
    out.SrcTop[f] = static_cast<int32_t>(src_t);
    out.SrcRight[f] = static_cast<int32_t>(src_r);
    out.SrcBottom[f] = static_cast<int32_t>(src_b);
    out.DestLeft[f] = static_cast<int32_t>(dst_l);
    out.DestTop[f] = static_cast<int32_t>(dst_t);
    out.DestRight[f] = static_cast<int32_t>(dst_r);
    out.DestBottom[f] = static_cast<int32_t>(dst_b);
  }
}
