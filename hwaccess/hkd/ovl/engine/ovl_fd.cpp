// The delay-line path's field descriptors (see ovl_fd.h).
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_colcon.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"
#include "hwaccess/hkd/ovl/engine/setovr.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"

OvlFieldRecord g_ovl_fd[OVL_UNITS];
uint32_t ovl_danger_zone_bypass = 0;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kScratchReg = 0x20;  // the test overrides
constexpr uint32_t kHdDisplayKind = 144;
constexpr uint32_t kSurfaceBuffersWord = 23;  // the buffers the source cycles through

// The out-of-range length is reported once per module load.
bool g_length_reported = false;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

// A one-field code 1 becomes 2 and 2 becomes 1.
void swap_single_field(tag_PICT_DESC& p) {
  if (p.nFieldSequenceLength == 1 && (p.nFieldSequence == 1 || p.nFieldSequence == 2)) p.nFieldSequence ^= 3;
}

// The descriptor's picture points to its own surface copy.
void copy_descriptor(OvlFieldDescriptor* to, const OvlFieldDescriptor& from) {
  std::memcpy(static_cast<void*>(to), &from, sizeof from);
  to->Picture.surface = &to->Surface;
}

// OV0 and OV1 show one decoder together and this is OV0: OV1 speaks for both.
bool shares_decoder_as_ov0(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return overlay == 0 && HKI_CheckAndSetNm2uo(info) != 0;
}

}  // namespace

void ovl_widen_progressive(tag_PICT_DESC* p) {
  if (!p || p->nFieldSequence != 3) return;
  if (p->field_repeat == 2) {
    p->nFieldSequenceLength = 2;
    p->nFieldSequence = 15;
  } else if (p->field_repeat == 3) {
    p->nFieldSequenceLength = 3;
    p->nFieldSequence = 63;
  }
}

OvlFieldRecord* ovl_fd_record(uint32_t overlay) { return overlay < OVL_UNITS ? &g_ovl_fd[overlay] : nullptr; }

void ovl_fd_init() {
  std::memset(static_cast<void*>(g_ovl_fd), 0, sizeof g_ovl_fd);
  for (OvlFieldRecord& r : g_ovl_fd) r.Input.Picture.surface = &r.Input.Surface;
  ovl_danger_zone_bypass = 0;
}

// The overlay engine keeps no record of a picture error the frame reports.
void PictureErrorReport(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t, uint32_t) {}

uint32_t ovl_source_kind(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  uint32_t source = 0;
  return HKI_GetSource(info, overlay, nullptr, &source, nullptr) == 0 ? source : 0;
}

bool ovl_picture_fits_source(uint32_t kind, const tag_PICT_DESC* p) {
  const uint32_t f = ovl_picture_format(p);
  if (kind == kOvlSourceDecoder && f != kOvlDecoderFormat) {
    hki_printf(kTrace, "Warning: PictureDesc surface format does not match the source (VDC).\n");
    return false;
  }
  if (kind == kOvlSourceCapture && f == kOvlDecoderFormat) {
    hki_printf(kTrace, "Warning: PictureDesc surface format does not match the source (VC).\n");
    return false;
  }
  return true;
}

uint32_t ovl_picture_format(const tag_PICT_DESC* p) {
  return p && p->surface ? static_cast<const uint32_t*>(p->surface)[3] : 0;
}

uint32_t ovlhki_source_feedback(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, tag_PICT_DESC* picture) {
  const uint32_t o = vlb->Overlay;
  const uint32_t src = vlb_state(vlb).PhysicalOverlay < OVL_UNITS ? vlb_state(vlb).PhysicalOverlay : o;
  uint32_t kind = 0, instance = 0;
  if (HKI_GetSource(info, src, nullptr, &kind, &instance) != 0 || kind != kOvlSourceDecoder) return 21;
  const uint32_t d = display_of(o);
  if (d < HKD_DISPLAYS)
    hkd_service_ops()->vdc_compare_pts(info, picture, &ovl_display_record[d], d, instance, ovl_pull_method_of(d, o));
  const OvlhkiOverlayState& s = vlb_state(vlb);
  if (s.PartnerActive && s.PartnerOverlay < OVL_UNITS) {
    const uint32_t pd = display_of(s.PartnerOverlay);
    if (pd < HKD_DISPLAYS && pd != d)
      hkd_service_ops()->vdc_compare_pts(info, picture, &ovl_display_record[pd], pd, instance,
                                         ovl_pull_method_of(pd, o));
  }
  return 0;
}

void ovlhki_get_next_fd(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  if (!vlb || vlb->Overlay >= OVL_UNITS) return;
  const uint32_t o = vlb->Overlay;
  OvlFieldRecord& rec = g_ovl_fd[o];
  OvlFieldDescriptor& in = rec.Input;
  OvlhkiOverlayState& s = vlb_state(vlb);
  uint32_t e = 0;
  // The display list of the overlay's source (a bound master reads its partner's).
  const uint32_t src = s.PhysicalOverlay < OVL_UNITS ? s.PhysicalOverlay : o;
  const uint32_t kind = ovl_source_kind(info, src);
  tag_PICT_DESC* p = nullptr;

  // 1. The next picture of the source.
  if (kind == kOvlSourceOverlay || kind == kOvlSourceCapture) {
    const uint32_t danger = HKI_IsDangerZone(info, src);
    uint32_t queued = 0, fields = 0;
    HKI_GetDLMFullness(info, src, &queued, &fields);
    if (!(danger && queued < 2 && ovl_danger_zone_bypass == 0)) {
      if (!(ovlhki_fd_valid(&in) && in.Waiting)) p = HKI_GetFrmDispList(info, src);
    } else {
      e = OVL_FD_DANGER_ZONE;
    }
    HKI_AcknowledgeDangerZone(info, src);
  } else if (kind == kOvlSourceDecoder) {
    p = HKI_GetFrmDispList(info, src);
    uint32_t empty = 1;
    if (p && HKI_IsDLMEmpty(info, src, &empty) == 0 && !empty) {
      tag_PICT_DESC* second = HKI_GetFrmDispList(info, src);
      if (second) {
        report(__LINE__, "VDC to Overlay overrun.");
        p = second;
        e = OVL_FD_OVERRUN;
      }
    }
  } else {
    in.Valid = 0;
    ovlhki_update_config(info, vlb);
  }

  // 2. Deinterlace bypass of one parity, and the format check.
  if (p && vlb->DeintBypass && p->nFieldSequenceLength == 1 &&
      ((p->nFieldSequence == 1 && rec.BypassParity == 0) || (p->nFieldSequence == 2 && rec.BypassParity == 1)))
    p = nullptr;
  if (p && !ovl_picture_fits_source(kind, p)) {
    p = nullptr;
    e = OVL_FD_FORMAT;
  }

  // 3. The test overrides: the input's own picture again with a chosen sequence.
  tag_PICT_DESC replay;
  const uint32_t scratch = lld_rd32(info->regbase, kScratchReg);
  if (((scratch & 4u) || kind == kOvlSourceOverlay) && !p && ovlhki_fd_valid(&in)) {
    replay = in.Picture;
    static constexpr uint8_t kLength[4] = {1, 1, 1, 2};
    static constexpr uint8_t kCode[4] = {3, 1, 2, 6};
    replay.nFieldSequenceLength = kLength[scratch & 3];
    replay.nFieldSequence = kCode[scratch & 3];
    replay.field_repeat = replay.nFieldSequenceLength;
    p = &replay;
  }

  bool add = true;
  const uint32_t wanted = o == 0 && vlb->PartnerSharesPicture ? g_ovl_fd[1].InputPolarity : rec.InputPolarity;
  if (p) {
    // 4. A new picture.
    const bool was_valid = ovlhki_fd_valid(&in) != 0;
    OvlFieldDescriptor fresh = {};
    fresh.Picture = *p;
    if (p->surface) std::memcpy(&fresh.Surface, p->surface, sizeof fresh.Surface);
    copy_descriptor(&in, fresh);
    in.Valid = 1;
    if (scratch & 8u) {
      in.Picture.coded_height = in.Picture.display_height = 240;
      in.Surface.words[0] = 240;
    }
    tag_PICT_DESC& q = in.Picture;
    if (q.nFieldSequenceLength == 0 || q.nFieldSequenceLength > 3) {
      hki_printf(kTrace, "InputFD Seq(%d) Len(%d)\n", static_cast<int>(q.nFieldSequence),
                 static_cast<int>(q.nFieldSequenceLength));
      if (!g_length_reported) {
        g_length_reported = true;
        report(__LINE__,
               "PictureDescriptor->nFieldSequenceLength was out of legal range. (This assertion will report once and "
               "then be disabled.)");
      }
      q.nFieldSequenceLength = 1;
    }
    ovl_widen_progressive(&q);
    const uint32_t first = ovl_field_polarity(q.nFieldSequence, q.nFieldSequenceLength, 0);
    if ((first == 1 || first == 2) && first != wanted && wanted != 3 && !vlb->DeintBypass) {
      hki_printf(kTrace, "ovlhki_get_next_fd%d: Field mismatch : Input(%d) Disp(%d)\n", static_cast<int>(o),
                 static_cast<int>(first), static_cast<int>(wanted));
      if (!shares_decoder_as_ov0(info, o)) {
        in.Waiting = 1;
        if (!was_valid) add = false;
        e = OVL_FD_MISMATCH;
      }
    } else if (!shares_decoder_as_ov0(info, o)) {
      ovlhki_source_feedback(info, vlb, &q);
    }
    OvlStateRecord& st = g_ovl_state[o];
    st.LastSequenceCode = q.nFieldSequence;
    st.LastRate = q.rate;
    st.LastSourceBuffers = in.Surface.words[kSurfaceBuffersWord];
  } else if (!ovlhki_fd_valid(&in)) {
    // 5. No new picture.
    hki_printf(kTrace, "ovlhki_get_next_fd%d: No picture.\n", static_cast<int>(o));
    const uint32_t d = display_of(o);
    const ModeInfo* m = d < HKD_DISPLAYS ? disp_mode_info(d) : nullptr;
    if (m && m->ulModeIndex != kHdDisplayKind) ovlhki_setup_dummy_lb_scan(info, o);
    if (s.PartnerActive && s.PartnerOverlay < OVL_UNITS) ovlhki_setup_dummy_scan(info, s.PartnerOverlay);
    hki_printf(kTrace, "ovlhki_get_next_fd%d: nothing to add\n", static_cast<int>(o));
    if (!e) e = OVL_FD_NO_PICTURE;
    add = false;
  } else if (in.Waiting) {
    hki_printf(kTrace, "ovlhki_get_next_fd%d: Re-use waiting picture\n", static_cast<int>(o));
    in.Repeat = 1;
    in.Waiting = 0;
    swap_single_field(in.Picture);
    if (!shares_decoder_as_ov0(info, o)) ovlhki_source_feedback(info, vlb, &in.Picture);
  } else if (in.FieldIndex + 1 < in.Picture.nFieldSequenceLength) {
    ++in.FieldIndex;
    in.Repeat = 0;
  } else {
    hki_printf(kTrace, "ovlhki_get_next_fd%d: Repeat last picture.\n", static_cast<int>(o));
    in.Repeat = 1;
    swap_single_field(in.Picture);
    in.Waiting = 1;
    e = OVL_FD_REPEAT;
  }

  // 6. Into the source delay line.
  if (add) {
    auto* entry = static_cast<OvlFieldDescriptor*>(dl_get_free(o));
    if (!entry) {
      report(__LINE__, "No space available in the Source delay line.");
    } else {
      in.Tag = ++rec.TagCounter;
      // Dynamic contrast: the field's histogram analysed (once a field
      // kind, else the unit's last analysis taken) and the curve applied.
      int32_t unit = -1;
      const uint32_t hook = vlb->PartnerSharesPicture ? o : (s.PartnerActive ? s.PartnerOverlay : o);
      ovlhki_dc_get_enabled(info, hook, &unit);
      const tag_PICT_DESC& q = in.Picture;
      if (unit >= 0) {
        HkiIc_DcAnalyze(info, static_cast<uint32_t>(unit), reinterpret_cast<uint32_t*>(in.Picture.dc_readback),
                        ovl_field_polarity(q.nFieldSequence, q.nFieldSequenceLength, in.FieldIndex));
        ovlhki_update_cmng(info, hook, &in);
      }
      hki_printf(kTrace,
                 "ovlhki_get_next_fd%d: %08lx = InputField(%d) DesPolarity(%d) Seq(%d) SeqLen(%d) FInSeq(%d) Tag(%d)\n",
                 static_cast<int>(o), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry)),
                 static_cast<int>(ovl_field_polarity(q.nFieldSequence, q.nFieldSequenceLength, in.FieldIndex)),
                 static_cast<int>(wanted), static_cast<int>(q.nFieldSequence), static_cast<int>(q.nFieldSequenceLength),
                 static_cast<int>(in.FieldIndex), static_cast<int>(in.Tag));
      copy_descriptor(entry, in);
    }
  }

  // 7. The field's event.
  rec.LastEvent = e;
  if (e) hkd_log_SwEvent(info, OVL_FD_EVENT | (o & 3u) << 14, e);
}

namespace {

constexpr uint32_t kOptionKeepBuffers = 1u << 14;  // option word: the display buffers are kept
constexpr uint32_t kOptionDrop = 1u << 22;         // option word: every picture is dropped

// The pan-and-scan request of the overlay for a picture on its display.
void prepare_pan_scan(OvlFieldRecord& rec, uint32_t overlay, tag_PICT_DESC* picture, const ModeInfo* mode) {
  PanScanDescriptor& ps = rec.PanScan;
  ps = {};
  ps.picture = picture;
  const OvlWindowRecord& w = g_ovlhki.words[overlay].Window;
  const uint32_t active_w = mode->ulHEnd >= mode->ulHStart ? mode->ulHEnd - mode->ulHStart + 1 : 0;
  const uint32_t active_h = mode->ulYEnd >= mode->uwYStart ? mode->ulYEnd - mode->uwYStart + 1 : 0;
  ps.nDisplayActiveRegionWidth = static_cast<uint16_t>(w.DisplayWidth ? w.DisplayWidth : active_w);
  ps.nDisplayActiveRegionHeight = static_cast<uint16_t>(w.DisplayHeight ? w.DisplayHeight : active_h);
  ps.nWinWidth = w.DstWidth;
  ps.nWinHeight = w.DstHeight;
  ps.nWinLeft = w.DstX;
  ps.nWinTop = static_cast<int16_t>(w.DstY);
}

OvlDisplayMode display_mode_of(const ModeInfo* m) {
  return {OVL_SCALER_CLOCK_HZ, m->ulDclkHz, m->ulXclkHz, m->uwHTotal, m->uwVTotal, m->uwInterlaceEn ? 1u : 0u};
}

}  // namespace

// The list generation's batch field descriptor, one for every overlay: the
// field a partner's list reads instead of the picture once this overlay's
// stage has written it.
OvlFieldDescriptor g_ovl_batch_fd;

namespace {

// What process_fd prepares of an overlay for its field: its display and
// mode, the picture it shows and its copies of the overlay's settings.
struct FieldSide {
  uint32_t overlay;
  VLB_Info* vlb;
  OvlFieldRecord* rec;
  uint32_t display;
  const ModeInfo* mode;       // its own display's (null without one)
  OvlFieldDescriptor* field;  // the field it shows (null: none)
};

void prepare_side(FieldSide& f, OvlFieldDescriptor* field, uint32_t loopback) {
  OvlhkiOverlayState& s = vlb_state(f.vlb);
  f.display = display_of(f.overlay);
  f.mode = f.display < HKD_DISPLAYS ? disp_mode_info(f.display) : nullptr;
  f.rec->NoDisplay = f.mode ? 0 : 1;
  if (f.mode) s.DisplayInterlaced = f.mode->uwInterlaceEn ? 1 : 0;
  f.rec->PictureLoopback = loopback;
  f.vlb->VertMultiPassEnable = g_vlb_device.VertMultiPassRequest[f.overlay];
  f.vlb->DeintBypass = g_vlb_device.DeintBypassRequest[f.overlay];
  f.field = field;
  if (field && f.mode) prepare_pan_scan(*f.rec, f.overlay, &field->Picture, f.mode);
  s.CurrentFieldDescriptor = field;
}

uint32_t pan_scan_source(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return ovl_source_kind(info, overlay) == kOvlSourceDecoder ? kPanScanFromDecoder : kPanScanFromCapture;
}

// A new list of an overlay: its first operation's tag, the bandwidth on the
// display's mode, the checks and the packing.
void finish_list(tag_HKD_DEVICE_INFO* info, const FieldSide& f, uint32_t before, const ModeInfo* mode, uint32_t tag) {
  OvlhkiOverlayState& s = vlb_state(f.vlb);
  if (s.VLBTableWrite == before || !mode) return;
  s.VLB_Table[before % VLB_RING_SLOTS].Tag = tag;
  s.ShownPolarity = static_cast<uint8_t>(f.rec->LoopbackPolarity);
  const OvlDisplayMode dm = display_mode_of(mode);
  CalcLB_BW(info, &s, &dm);
  ovlhki_validate_loopback_passes(info, f.vlb);
  LoopbackRegListPacker(info, &s, f.overlay);
  PrintLoopbackOpsChart(info, &s, before);
}

uint32_t drop_flag(const OvlFieldDescriptor* d, uint32_t overlay) {
  return d->Picture.flush || (g_ovlhki.words[overlay].UserOptions & kOptionDrop) ? 1 : 0;
}

}  // namespace

uint32_t ovlhki_process_fd(tag_HKD_DEVICE_INFO* info, void*, uint32_t o) {
  if (o >= OVL_UNITS) return 0;
  VLB_Info* vlb = ovl_vlb_info(o);
  if (!vlb) return 0;
  OvlhkiOverlayState& s = vlb_state(vlb);
  OvlFieldRecord& rec = g_ovl_fd[o];
  // 1. The delayed field descriptor.
  auto delayed_fd = [](uint32_t overlay) {
    const OvlStateRecord& st = g_ovl_state[overlay];
    return static_cast<OvlFieldDescriptor*>(
        st.SourceLookAhead < g_dl_lines[overlay].num_slots ? dl_get_delayed(overlay, st.SourceLookAhead) : nullptr);
  };
  OvlFieldDescriptor* d = delayed_fd(o);
  if (!ovlhki_fd_valid(d)) return 0;
  // 2. The display and the picture's copies of the overlay's settings.
  FieldSide me = {o, vlb, &rec, kNoDisplay, nullptr, nullptr};
  prepare_side(me, d, s.LoopbackEnabled ? 1 : 0);
  if (o < 2) {
    // OV0's and OV1's current and previous pictures, for the message side.
    g_ovl_legacy[o].Previous = g_ovl_legacy[o].Current;
    g_ovl_legacy[o].Current = &d->Picture;
  }
  // 3. The partner, prepared the same way from its own display: its own
  // delayed field when it shows a picture of its own, else this one.
  const bool partnered = s.PartnerActive && s.PartnerOverlay < OVL_UNITS && s.PartnerOverlay != o;
  FieldSide pt = {};
  OvlhkiOverlayState* ps = nullptr;
  if (partnered) {
    pt = {s.PartnerOverlay, ovl_vlb_info(s.PartnerOverlay), &g_ovl_fd[s.PartnerOverlay], kNoDisplay, nullptr, nullptr};
    ps = &vlb_state(pt.vlb);
    if (pt.vlb->PartnerSharesPicture) {
      OvlFieldDescriptor* own = delayed_fd(pt.overlay);
      prepare_side(pt, ovlhki_fd_valid(own) ? own : nullptr, 1);
    } else {
      prepare_side(pt, d, ps->LoopbackEnabled ? 1 : 0);
    }
  }
  if (!me.mode && !pt.mode) return 0;
  // The display mode the overlay works for: its own, or the partner's.
  const ModeInfo* mode = me.mode ? me.mode : pt.mode;
  const uint32_t display = me.mode ? me.display : kNoDisplay;
  // 4. Pan-and-scan. Without a display of its own the overlay prepares the
  // partner's picture at its source size: no options, the picture's size
  // as its window, each field's destination its source at the origin.
  if (!me.mode) {
    s.DisplayInterlaced = pt.mode->uwInterlaceEn ? 1 : 0;
    prepare_pan_scan(rec, o, &d->Picture, pt.mode);
    rec.PanScan.nWinWidth = d->Picture.display_width;
    rec.PanScan.nWinHeight = d->Picture.display_height;
    rec.PanScan.nWinLeft = 0;
    rec.PanScan.nWinTop = 0;
    if (!s.LoopbackEnabled) {
      s.LoopbackEnabled = ps->LoopbackEnabled;
      s.LoopbackMode = ps->LoopbackMode;
      s.LoopbackFeatureMask = ps->LoopbackFeatureMask;
      rec.PictureLoopback = s.LoopbackEnabled ? 1 : 0;
    }
  }
  PanScanAlgorithm(&rec.PanScan, vlb, mode, pan_scan_source(info, o));
  if (!me.mode) {
    PanScanResult& r = vlb->PanScanResult;
    for (uint32_t f = 0; f < kPanScanFields; ++f) {
      r.DestLeft[f] = 0;
      r.DestTop[f] = 0;
      r.DestRight[f] = r.SrcRight[f] - r.SrcLeft[f] - 1;
      r.DestBottom[f] = r.SrcBottom[f] - r.SrcTop[f] - 1;
    }
  }
  if (partnered && pt.field && pt.mode) {
    PanScanAlgorithm(&pt.rec->PanScan, pt.vlb, pt.mode, pan_scan_source(info, pt.overlay));
    LoopbackAlgorithm(info, pt.vlb, pt.overlay);
  }
  // 5. The plan, the configuration and the path.
  LoopbackAlgorithm(info, vlb, o);
  ovlhki_update_config(info, vlb);
  ovlhki_state_switch(info, &s, s.TotalNumOfPasses ? OVL_STATE_LOOPBACK : OVL_STATE_DIRECT);
  rec.PictureLoopback = s.StateMachineState == OVL_STATE_LOOPBACK ? 1 : 0;
  // 6. The buffers (none of the display's without a display).
  if (SetLoopBackBuffers(info, vlb, &rec.PanScan, mode, display) != 0) {
    if (s.LoopbackMode == 1) {
      if (s.StateMachineState != OVL_STATE_NO_MEMORY)
        report(__LINE__, "Loopback can't be performed because of insufficient memory.");
      ovlhki_state_switch(info, &s, OVL_STATE_NO_MEMORY);
    } else {
      ovlhki_state_switch(info, &s, OVL_STATE_DIRECT);
    }
  } else if (vlb->Reallocated) {
    ovlhki_state_switch(info, &s, OVL_STATE_NEW_LAYOUT);
  }
  // 7. The list.
  vlb->LatestListStart = s.VLBTableWrite;
  const uint32_t before = s.VLBTableWrite;
  const uint32_t state = s.StateMachineState;
  if (state == OVL_STATE_DIRECT || state == OVL_STATE_LOOPBACK ||
      (state == OVL_STATE_NEW_LAYOUT && vlb->PartnerSharesPicture)) {
    s.DirectRead = 0;
    ovlhki_get_vbi_passthrough(info, vlb);
    LoopbackListGeneratorEx2(info, vlb, o, d, partnered ? pt.field : nullptr, &g_ovl_batch_fd, drop_flag(d, o));
  } else {
    g_ovl_batch_fd.Valid = 0;
  }
  // 8. The partner's list: the batch field once this overlay's stage wrote
  // it, else its own picture or this one.
  uint32_t partner_before = 0;
  if (partnered) {
    const LoopbackCntrl& c = vlb->LoopbackCntrl;
    const bool stage = c.ChosenForAdv || c.ChosenForNRP || c.ChosenForNRHD || c.ChosenForHDMFD;
    OvlFieldDescriptor* from = pt.field;
    if (stage && ovlhki_fd_valid(&g_ovl_batch_fd)) from = &g_ovl_batch_fd;
    ps->DirectRead = 0;
    if (!me.mode && s.TotalNumOfPasses) ps->TotalNumOfPasses = 0;
    ovlhki_get_vbi_passthrough(info, pt.vlb);
    partner_before = ps->VLBTableWrite;
    if (from && pt.mode)
      LoopbackListGeneratorEx2(info, pt.vlb, pt.overlay, from, nullptr, nullptr, drop_flag(from, pt.overlay));
  }
  // 9. A new list: its tag, bandwidth, checks and packing.
  hki_printf(kTrace, "loopback passes (%d to %d)\n", static_cast<int>(before), static_cast<int>(s.VLBTableWrite));
  finish_list(info, me, before, mode, d->Tag);
  if (partnered && pt.field) finish_list(info, pt, partner_before, pt.mode, pt.field->Tag);
  // 10.
  const uint32_t reset = (g_ovlhki.words[o].UserOptions & kOptionKeepBuffers) ? 0 : 1;
  rec.BufferReset = reset;
  if (partnered) pt.rec->BufferReset = (g_ovlhki.words[pt.overlay].UserOptions & kOptionKeepBuffers) ? 0 : 1;
  return reset;
}
