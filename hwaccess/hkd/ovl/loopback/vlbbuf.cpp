// The loopback memory's layout.
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"

#include <algorithm>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20000001;
// The bits of Adv, NRP, NRHD and HDMFD. Any of them makes the layout reserve work memory and size
// the loopback buffer as a planar one. EGAD's bit 4 is not among them.
constexpr uint32_t kStageBits = 1u << 0 | 1u << 6 | 1u << 8 | 1u << 11;

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }
// Rounds up to a multiple of a, which need not be a power of two: up(722, 64) is 768 and up(768,
// 64) stays 768.
uint32_t up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }
bool bit(uint32_t mask, uint32_t n) { return (mask >> n & 1u) != 0; }

// A region of video memory, [base, base + size).
struct Region {
  // holds() adds in 64 bits, so a block that runs past the 32-bit range is refused instead of
  // wrapping to a small end address. A block that ends exactly at the region's end fits.
  uint32_t base, size;
  bool holds(uint32_t start, uint32_t bytes) const {
    return start >= base && static_cast<uint64_t>(start) + bytes <= static_cast<uint64_t>(base) + size;
  }
};

// The deinterlacers' work memory.
uint32_t deint_memory(const OvlhkiOverlayState& s, const VLB_Info& v, uint32_t picture_width) {
  // The result is a header (e), a number of equal blocks (f bytes each, g of them) and an extra
  // area (h), rounded up to 4096. With only bit 8 set and a 1920 wide picture: 3840 + 5 * 1044480
  // + 65280 = 5291520, rounded to 5292032.
  const uint32_t m = s.LoopbackFeatureMask;
  if (v.LoopbackCntrl.ChosenForEGAD) return v.DisplayBufferSurface[0].TotalSize;
  const uint32_t b = std::min(picture_width, 1920u);
  uint32_t a = 5, w = 544;
  if (bit(m, 17)) {
    a = bit(m, 15) ? 3 : 2;
    w = 1088;
  }
  if (bit(m, 9)) a += bit(m, 15) ? 3 : 2;
  uint32_t c = bit(m, 3) ? (bit(m, 5) ? (bit(m, 12) ? 33 : 27) : (bit(m, 10) ? 21 : 16)) : (bit(m, 1) ? 24 : 16);
  uint32_t d = bit(m, 1) ? 288 : 240;
  // Bit 6 needs at least 13 blocks of 480 lines, and 13 * 480 is 6240. The default 240 * 16 = 3840
  // is raised to that, while 288 * 24 = 6912 is already enough and stays.
  if (bit(m, 6) && d * c < 6240) {
    c = 13;
    d = 480;
  }
  d *= 768;
  uint64_t e = 1536, f = d, g = c, h = 0;
  if (bit(m, 8)) {
    h = up((w / 4) * (b / 4), 128);
    // The stages share this memory, so the larger demand wins. The products are compared in 64
    // bits, as they can pass 32.
    if (static_cast<uint64_t>(d) * c < static_cast<uint64_t>(w) * b * a) {
      e = 2 * b;
      f = static_cast<uint64_t>(w) * b;
      g = a;
    }
    const uint64_t i = bit(m, 16) ? 10 : 9;
    // Nested under bit 8: bit 11 alone does not enlarge the memory. Its own demand replaces the
    // block size and count only when it exceeds the extra area and the blocks chosen so far.
    if (bit(m, 11) && h + f * g < 544ull * b * i) {
      e = 2 * b;
      f = 544ull * b;
      g = i;
    }
  }
  const uint64_t total = up(static_cast<uint32_t>(e), 128) + f * (bit(m, 2) ? 36 : g) + h;
  // 0xFFFFF000 is the largest multiple of 4096 in 32 bits. Capping there makes an oversized demand
  // fail the region test instead of wrapping to a small one.
  return static_cast<uint32_t>(std::min<uint64_t>((total + 4095) / 4096 * 4096, 0xFFFFF000u));
}

}  // namespace

// Lays the region out from its start (kinds 2 and 3) or compares the existing layout with what the
// plan needs now (kind 1). A new layout writes its descriptors as it goes, so after a failure they
// are partly rewritten and the earlier layout is gone. The pass plan must be made first, since the
// pass counts and chosen stages set the sizes.
uint32_t CalcLBBuffers(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, PanScanDescriptor* ps, uint32_t kind,
                       const ModeInfo* mode, uint32_t display) {
  if (!info || !vlb || !mode) return kLbLayoutFails;
  OvlhkiOverlayState& s = vlb_state(vlb);
  LoopbackCntrl& c = vlb->LoopbackCntrl;
  const tag_PICT_DESC* pic =
      vlb->PanScanResult.PictureDescriptor ? vlb->PanScanResult.PictureDescriptor : (ps ? ps->picture : nullptr);
  if (!pic) return kLbLayoutFails;
  const uint32_t mask = s.LoopbackFeatureMask;
  // All four conditions must hold for sharing. The display buffers then go into the partner's
  // region and their count comes from the partner's request, while the loopback buffer gets one
  // copy in each region.
  const bool partner = s.PartnerActive && vlb->PartnerSharesPicture && bit(mask, 14) && s.PartnerOverlay < OVL_UNITS;
  const OvlhkiOverlayState& ps_state = partner ? g_ovlhki.unit[s.PartnerOverlay] : s;
  const VLB_Info& pv = partner ? g_vlb_info[s.PartnerOverlay] : *vlb;
  const Region own{s.LoopbackBufferOffset, s.LoopbackBufferSize};
  const Region other{ps_state.LoopbackBufferOffset, ps_state.LoopbackBufferSize};
  const Region& region = partner ? other : own;
  uint32_t own_cursor = own.base;
  uint32_t partner_cursor = other.base;
  const bool fresh = kind != kLbLayoutCheck;
  // 1. The newer chips' reserved 32 KB.
  if (ovl_lb_newer_chip(info->chip_id)) {
    own_cursor = up(own_cursor, 4096);
    if (fresh) vlb->ReservedAreaStart = own_cursor;
    own_cursor += 0x8000;
  }
  // 2.
  if (kind < kLbLayoutCheck || kind > kLbLayoutPicture) return kLbLayoutFails;
  // 3. The buffers' height.
  uint32_t d = 0;
  if (kind == kLbLayoutDisplay) {
    d = mode->ulYEnd - mode->uwYStart + 1;
  } else {
    // The tallest destination of the fields counts. An empty rectangle of zeros counts as one
    // line, a reversed one as none.
    for (uint32_t f = 0; f < kPanScanFields; ++f) {
      const int32_t h = vlb->PanScanResult.DestBottom[f] - vlb->PanScanResult.DestTop[f] + 1;
      d = std::max(d, static_cast<uint32_t>(std::max(h, 0)));
    }
  }
  // Each field of an interlaced display shows half the lines. The result is kept even: 1078 lines
  // give 539, then 540.
  if (s.DisplayInterlaced) d /= 2;
  d += d & 1;
  // 4. The display's width in source units.
  if (mode->uwFmultNumerator == 0) {
    fail(__LINE__, "CalcLBBuffers: uwFmultNumerator = 0, div. by zero!!");
    return kLbLayoutFails;
  }
  // Undoes the display's horizontal multiplier, rounding up: 1920 active pixels at a multiplier of
  // 2 / 1 need 960 source pixels.
  const uint64_t active = static_cast<uint64_t>(mode->ulHEnd - mode->ulHStart + 1) * mode->uwFmultDenominator;
  const auto fw = static_cast<uint32_t>((active + mode->uwFmultNumerator - 1) / mode->uwFmultNumerator);
  // 5. The buffer count.
  uint32_t count = pv.LoopbackCntrl.RequestedDisplayBuffers;
  // EGAD needs three buffers even if fewer were requested; the upper cap keeps the loops below
  // inside the descriptor array.
  if (c.ChosenForEGAD) count = std::max(count, 3u);
  count = std::min(count, kVlbDisplayBuffers);
  // The stored count is also the ring size the list generator works with, so a check fails on any
  // difference, a smaller need included.
  if (count != s.NumOfDisplayBuffers) {
    if (!fresh) return kLbLayoutFails;
    s.NumOfDisplayBuffers = static_cast<uint8_t>(count);
  }
  // 6. The display buffers.
  uint32_t& cursor = partner ? partner_cursor : own_cursor;
  const uint32_t pic_w = pic->coded_width, pic_h = pic->coded_height;
  const uint32_t laid = display == kLbNoDisplay ? 0 : count;
  for (uint32_t i = 0; i < laid; ++i) {
    uint32_t w = pic_w;
    if (c.PreDwnScalePasses > 0) {
      for (uint32_t p = 0; p < c.PreDwnScalePasses; ++p) {
        // A layout for the whole display stops halving when the next width would drop below what
        // the display needs: with 1920 needed, a 1920 wide picture is not halved at all, as 962 is
        // too narrow.
        if (kind == kLbLayoutDisplay && w / 2 + 2 < fw) break;
        // Each halving keeps two or three spare columns: 720 becomes 363 and then 183, which round
        // to 384 and 192.
        w = w / 2 + ((w & 1) ? 2 : 3);
      }
    } else {
      w = pic_w + 2;
    }
    w = up(w, 64);
    VideoSurface& b = vlb->DisplayBufferSurface[i];
    if (!fresh) {
      // Larger buffers than needed pass the check, so a smaller picture keeps the layout. The
      // region is tested again because its offset and size are read afresh on each call.
      if (b.Height < d || b.Width < w || !region.holds(b.LumaBase, b.TotalSize)) return kLbLayoutFails;
      continue;
    }
    b = {};
    b.Format = 11;
    b.Height = b.AllocatedHeight = b.LumaHeight = b.LumaHeight2 = d;
    b.Width = w;
    b.LumaBase = up(cursor, 4096);
    // Format 11 is packed with two bytes per pixel, hence the doubled pitch and no chroma plane.
    b.LumaPitch = 2 * w;
    b.TotalSize = b.LumaSize = 2 * w * d;
    b.BufferCount = 1;
    cursor = b.LumaBase + b.TotalSize;
    if (!region.holds(b.LumaBase, b.TotalSize)) return kLbLayoutFails;
  }
  if (fresh) {
    // A height of 0 marks a descriptor as unused.
    for (uint32_t i = laid; i < kVlbDisplayBuffers; ++i) vlb->DisplayBufferSurface[i].Height = 0;
  }
  // 7. The loopback buffer.
  VideoSurface lb{};
  const uint32_t format = ovl_lb_picture_format(pic);
  const auto* surface = static_cast<const VideoSurface*>(pic->surface);
  const bool one_buffer = surface && surface->BufferCount == 1;
  // Only a plan of two or more passes has an intermediate picture. The display layout makes the
  // buffer anyway, so a later plan with more passes can still fit. Otherwise a 256 x 8 byte buffer
  // remains, which the generator's dummy operation writes.
  if (s.TotalNumOfPasses >= 2 || kind == kLbLayoutDisplay) {
    uint32_t w = pic_w + 2;
    if (c.PreDwnScalePasses && !(kind == kLbLayoutDisplay && fw >= pic_w / 2 + 3)) w = pic_w / 2 + (pic_w & 1) + 2;
    const uint32_t last = pic->nFieldSequence & 3u;
    uint32_t h = pic_h;
    if ((last == 1 || last == 2) && !(format == 13 && one_buffer)) h *= 2;
    // Twice the display buffer's height, held between half the source height and all of it. With h
    // = 1080, d = 240 gives 540 and d = 540 gives 1080.
    uint32_t u = 2 * d < h / 2 ? h / 2 : std::min(2 * d, h);
    u += u & 1;
    auto planar = [&](uint32_t pitch, bool keep_chroma) {
      lb.Format = 13;
      lb.Width = pitch;
      lb.Height = lb.AllocatedHeight = lb.LumaHeight = lb.LumaHeight2 = u;
      lb.LumaPitch = lb.ChromaPitch = pitch;
      lb.ChromaHeight = lb.ChromaHeight2 = keep_chroma ? u : (u / 2 + 1) & ~1u;
      // Rounded to 4096 because the chroma plane starts right after the luma plane and needs the
      // same alignment.
      lb.LumaSize = up(pitch * u, 4096);
      lb.ChromaSize = pitch * lb.ChromaHeight;
      lb.TotalSize = lb.LumaSize + lb.ChromaSize;
    };
    if (mask & kStageBits) {
      planar(up(w, 128), false);
      if (format == 11 || format == 12) {
        lb.Format = 11;
        // With a stage a packed picture's buffer must hold either layout, so the larger of the
        // planar and the packed size is taken.
        lb.TotalSize = std::max(lb.TotalSize, 2 * u * up(w, 64));
      }
    } else if (format == 13 || format == 16) {
      planar(up(w, 128), one_buffer);
    } else if (format == 11 || format == 12) {
      lb.Format = 11;
      lb.Width = up(w, 64);
      lb.Height = lb.AllocatedHeight = lb.LumaHeight = lb.LumaHeight2 = u;
      lb.LumaPitch = 2 * lb.Width;
      lb.TotalSize = lb.LumaSize = lb.LumaPitch * u;
    } else {
      fail(__LINE__, "Format not supported by loopback");
      return kLbLayoutFails;
    }
  } else {
    lb.Format = 11;
    lb.Width = 128;
    lb.Height = lb.AllocatedHeight = lb.LumaHeight = lb.LumaHeight2 = 8;
    lb.LumaPitch = 256;
    lb.LumaSize = lb.TotalSize = 2048;
  }
  VideoSurface& kept = vlb->LoopbackBuffer;
  if (!fresh) {
    if (kept.Height < lb.Height || kept.LumaPitch < lb.LumaPitch || kept.TotalSize < lb.TotalSize ||
        !own.holds(kept.LumaBase, kept.TotalSize) || (partner && !other.holds(kept.DualLumaBase, kept.TotalSize))) {
      return kLbLayoutFails;
    }
    // From here on the existing buffer stands in for the computed one, so that the work memory's
    // place and the trace follow its real addresses.
    lb = kept;
  } else {
    uint32_t& lb_cursor = partner ? own_cursor : cursor;
    lb.LumaBase = up(lb_cursor, 4096);
    lb.ChromaBase = lb.ChromaSize ? lb.LumaBase + lb.LumaSize : 0;
    lb.BufferCount = 1;
    lb_cursor = lb.LumaBase + lb.TotalSize;
    if (partner) {
      lb.DualLumaBase = up(partner_cursor, 4096);
      lb.DualChromaBase = lb.ChromaSize ? lb.DualLumaBase + lb.LumaSize : 0;
      partner_cursor = lb.DualLumaBase + lb.TotalSize;
    }
    kept = lb;
    // 8.
    if (!own.holds(lb.LumaBase, lb.TotalSize) || (partner && !other.holds(lb.DualLumaBase, lb.TotalSize))) {
      return kLbLayoutFails;
    }
  }
  // 9. The deinterlacers' work memory after the loopback buffer.
  if (mask & kStageBits) {
    const uint32_t bytes = deint_memory(s, *vlb, pic_w);
    const uint32_t start = partner ? other.base : lb.LumaBase + lb.TotalSize;
    const Region& in = partner ? other : own;
    if (!in.holds(start, bytes)) return kLbLayoutFails;
    if (fresh) vlb->DeintMemory = start;
  }
  if (fresh || !(mask & kStageBits)) vlb->DeintWork[0] = vlb->DeintWork[1] = 0;
  // 10. The trace.
  hki_printf(kTrace, "\n                     %s: OV%d  FM %x  Image %d x %d\n", "CalcLBBuffers",
             static_cast<int>(vlb->Overlay), static_cast<unsigned>(mask), static_cast<int>(pic_w),
             static_cast<int>(pic_h));
  for (uint32_t i = 0; i < laid; ++i) {
    const VideoSurface& b = vlb->DisplayBufferSurface[i];
    hki_printf(kTrace, "Display bufffer %d: B %08x  U %08x  b %08x\n", static_cast<int>(i),
               static_cast<unsigned>(b.LumaBase), static_cast<unsigned>(b.ChromaBase),
               static_cast<unsigned>(b.TotalSize));
  }
  hki_printf(kTrace, "Loopback bufffer : B %08x  U %08x  Deint %08x\n\n", static_cast<unsigned>(lb.LumaBase),
             static_cast<unsigned>(lb.ChromaBase), static_cast<unsigned>(vlb->DeintMemory));
  hki_printf(kTrace, "Dual bufffer     : B %08x  U %08x  b %08x\n\n", static_cast<unsigned>(lb.DualLumaBase),
             static_cast<unsigned>(lb.DualChromaBase), static_cast<unsigned>(lb.TotalSize));
  return 0;
}

// Runs for each picture: the whole-display layout is tried first because it survives changes of
// the destination size, and the smaller picture layout is the fallback. Later calls lay out again
// only when the check fails. Reallocated is cleared on each call and tells the caller that the
// buffers may have moved.
uint32_t SetLoopBackBuffers(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, PanScanDescriptor* ps, const ModeInfo* mode,
                            uint32_t display) {
  if (!vlb) return kLbLayoutFails;
  OvlhkiOverlayState& s = vlb_state(vlb);
  vlb->Reallocated = 0;
  if (!s.LoopbackEnabled) {
    // Forgetting the allocation makes the first picture after loopback is enabled again take a new
    // layout.
    vlb->BuffersAllocated = 0;
    return 0;
  }
  auto fresh = [&] {
    return CalcLBBuffers(info, vlb, ps, kLbLayoutDisplay, mode, display) == 0 ||
           CalcLBBuffers(info, vlb, ps, kLbLayoutPicture, mode, display) == 0;
  };
  if (!vlb->BuffersAllocated) {
    if (!fresh()) return kLbLayoutFails;
    vlb->BuffersAllocated = 1;
    return 0;
  }
  if (CalcLBBuffers(info, vlb, ps, kLbLayoutCheck, mode, display) != 0) {
    vlb->Reallocated = 1;
    if (!fresh()) return kLbLayoutFails;
  }
  return 0;
}
