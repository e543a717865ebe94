// The legacy picture path (see ovl_legacy.h).
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_colcon.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/setovr.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"

// Takes one picture descriptor for an overlay and turns it into display records or loopback
// operations. ovlhki_process_PictDesc copies the picture into the overlay's record, then runs its
// steps in a fixed order over a shared PictureCall: field position, timing, plan, captured field
// and VBI, operation list. A step that returns false ends the call with kRefused, and where the
// picture only has to wait it also sets the overlay's Retry entry. ovlhki_vdc_lb works from the
// decoder's side: it measures the loopback started here and hands the list on to
// ovl_dispatch_op_list. ovl_legacy_init must come before both.
OvlLegacyRecord g_ovl_legacy[OVL_UNITS];

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kRefused = 8;
constexpr uint32_t kOptionKeepBuffers = 1u << 14;
constexpr uint32_t kOptionDrop = 1u << 22;

// One flag for all overlays: after the first bad length on one of them, the others stay silent
// too.
bool g_length_reported = false;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// An overlay out of range yields kNoDisplay, as an unattached one does, so callers must compare
// the result with HKD_DISPLAYS before they index by it.
uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

bool early_revision(tag_HKD_DEVICE_INFO* info) {
  const uint32_t w = info->chip_id;
  const uint16_t id = ovl_device_id(w);
  if (id == vyr::kDevice4845 || id == vyr::kDevice4855 || w == 0x14865) return true;
  if (w != 0x24865) return false;
  // This test has a side effect: it writes the register with bit 10 cleared and reads it back. The
  // revision counts as early when the bit stays clear, and nothing here puts the old value back.
  const uint32_t v = lld_rd32(info->regbase, 0x12F0) & ~(1u << 10);
  hkd_reg_write(info, 0x12F0, v);
  return (lld_rd32(info->regbase, 0x12F0) & (1u << 10)) == 0;
}

OvlDisplayMode display_mode_of(const ModeInfo* m) {
  return {OVL_SCALER_CLOCK_HZ, m->ulDclkHz, m->ulXclkHz, m->uwHTotal, m->uwVTotal, m->uwInterlaceEn ? 1u : 0u};
}

// The other overlays that show this overlay's source (entries 0 and 1 of
// the display list's index, this overlay, overlays above 2 and the own
// display's entry skipped): the first whose source is the same and not shared.
uint32_t partner_showing_same(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t kind, uint32_t instance,
                              uint32_t display) {
  for (uint32_t entry = 0; entry < 2; ++entry) {
    // For display 0 only entry 1 is asked, for display 1 only entry 0.
    if (entry == display) continue;
    const uint32_t other = HKI_GetOvlIndex(info, kind, instance, entry);
    if (other == o || other >= OVL_UNITS) continue;
    uint32_t k = 0, i = 0, shared = 0;
    if (HKI_GetSource(info, other, &shared, &k, &i) == 0 && k == kind && i == instance && !shared) return other;
  }
  // The result is an overlay number, so callers test it against OVL_UNITS, which this value fails.
  return kNoDisplay;
}

// One picture's overlay, its records and the figures its steps hand on.
struct PictureCall {
  tag_HKD_DEVICE_INFO* info;
  uint32_t o;
  VLB_Info* vlb;
  OvlhkiOverlayState& s;
  OvlLegacyRecord& L;
  OvlFieldRecord& rec;
  OvlHandlerRecord& H;
  uint32_t d;
  const ModeInfo* mode;
  // Bound to the overlay's Pending copy, not to the caller's descriptor, so a field sequence
  // changed by a step is still changed when Pending is offered again.
  tag_PICT_DESC& p;
  // The source, the format, the field sequence's length and the field's polarity.
  uint32_t kind = 0, instance = 0, shared = 0, format = 0, length = 1, polarity = 0;
};

// 1. The copies, the loopback's step and the flush request.
void take_picture(tag_HKD_DEVICE_INFO* info, void* data, tag_PICT_DESC* picture, uint32_t o, OvlLegacyRecord& L,
                  OvlhkiOverlayState& s, const OvlFieldRecord& rec) {
  // The vertical blank may offer Pending itself again; it is then already in place. For any other
  // picture the surface is copied as well and the pointer turned to that copy, so Pending does not
  // depend on the caller's surface.
  if (picture != &L.Pending) {
    L.Pending = *picture;
    if (picture->surface) std::memcpy(&L.PendingSurface, picture->surface, sizeof L.PendingSurface);
    L.Pending.surface = &L.PendingSurface;
  }
  if (o < 2) {
    // These keep the pointer as offered, not the copy, so a picture offered again from Pending is
    // recorded here as &L.Pending.
    L.Previous = L.Current;
    L.Current = picture;
    g_ovlhki.words[o].Window.CurrentPicture = picture;
  }
  if (!s.FastLoopback) ovlhki_process_lb(info, data, o);
  // While BufferReset is 0, every picture counts as a flush. A picture that was taken sets it to
  // 1, unless kOptionKeepBuffers is on; then the next picture flushes as well.
  s.FlushRequest = rec.BufferReset ? picture->flush : 1;
}

// 4. The field sequence's length, reported once when out of range.
uint32_t sequence_length(const tag_PICT_DESC& p) {
  if ((p.nFieldSequenceLength < 1 || p.nFieldSequenceLength > 3) && !g_length_reported) {
    g_length_reported = true;
    report(__LINE__,
           "dev_cntxt->PanScanDescriptor->PictureDescriptor->nFieldSequenceLength was out of legal range. (This "
           "assertion will report once and then be disabled.)");
  }
  // Only the returned length is corrected: 0 or 4 gives 1, while the descriptor keeps its own
  // value.
  return p.nFieldSequenceLength >= 1 && p.nFieldSequenceLength <= 3 ? p.nFieldSequenceLength : 1;
}

// 5., 6. The parallel mode, once per enable; the field position.
void parallel_mode_and_field(PictureCall& x, uint32_t fresh) {
  // The first picture after ParallelDecided was cleared switches the overlay to parallel mode and
  // command lists; later ones only check that the mode still holds.
  OvlLegacyRecord& L = x.L;
  if (!L.ParallelDecided) {
    L.ParallelDecided = 1;
    hki_printf(kTrace, "LB_Parallel_Decided %d.\n", 1);
    L.ParallelMode = 1;
    L.CmdListDispatchOn = 1;
    x.s.CmdListEnabled = 1;
    L.ChipRevision = early_revision(x.info) ? 1 : 0;
  } else if (L.ParallelMode != 1) {
    hki_printf(kTrace, "Warning: Active Loopback 'parallel' mode does not match input.\n");
  }
  // 6. The field position.
  if (L.ParallelMode) {
    // A fresh picture starts at field 0 unless one is still being processed. Otherwise the index
    // climbs and then rests on the last field: with length 3 it goes 0, 1, 2, 2. If a shorter
    // descriptor arrives, it is pulled back: index 2 with length 1 becomes 0.
    if (fresh && !L.Processing) {
      L.FieldIndex = 0;
    } else if (L.FieldIndex + 1 < x.length) {
      ++L.FieldIndex;
    } else if (L.FieldIndex >= x.length) {
      hki_printf(kTrace, "Warning: picture descriptor changed at an unexpected time.\n");
      L.FieldIndex = x.length - 1;
    }
    L.SequenceStarted = 1;
  } else {
    L.FieldIndex = 0;
    L.SequenceStarted = 0;
  }
  L.CatchUp = 0;
}

// 8. A decoder picture on an interlaced display shown in the other field:
// an interlaced partner showing the same source is asked to retry too.
void field_mismatch(const PictureCall& x) {
  OvlHandlerRecord& H = x.H;
  hki_printf(kTrace, "Field mismatch : Cur(%d) Disp(%d)\n", static_cast<int>(x.polarity),
             static_cast<int>(x.s.ShownPolarity));
  // A partner whose display has no mode or is progressive is told to retry at once. An interlaced
  // partner is told only if it has loopback passes and at least 4 display buffers; with fewer the
  // failure is reported, and without passes it is left alone. This overlay retries in every case.
  const uint32_t other = x.shared ? partner_showing_same(x.info, x.o, x.kind, x.instance, x.d) : kNoDisplay;
  if (other < OVL_UNITS) {
    const uint32_t od = display_of(other);
    const ModeInfo* om = od < HKD_DISPLAYS ? disp_mode_info(od) : nullptr;
    if (!om || !om->uwInterlaceEn) {
      H.Retry[other] = 1;
      g_ovl_legacy[other].TwoDisplaySync = 0;
    } else if (H.Retry[other] == 1) {
      hki_printf(kTrace, "ovlhki_process_PictDesc WaitProcess\n");
    } else if (g_ovlhki.unit[other].TotalNumOfPasses && g_ovlhki.unit[other].NumOfDisplayBuffers < 4) {
      report(__LINE__, "Unable to synchronize two displays when loopback has less than 4 buffers.\n");
    } else if (g_ovlhki.unit[other].TotalNumOfPasses) {
      H.Retry[other] = 1;
      g_ovl_legacy[other].TwoDisplaySync = 0;
    }
  } else {
    hki_printf(kTrace, "ovlhki_process_PictDesc WaitProcess\n");
  }
  H.Retry[x.o] = 1;
}

// 8., 9. Decoder pictures: the vertical-blank delay and the field match;
// a capture's start countdown. False where the picture waits.
bool source_timing(PictureCall& x) {
  OvlLegacyRecord& L = x.L;
  OvlHandlerRecord& H = x.H;
  const tag_PICT_DESC& p = x.p;
  if (x.kind == kOvlSourceDecoder) {
    // Each offer uses up one field of the delay: with VblankDelay 2, two offers are turned away
    // and the third goes on. A flushing picture, or a display with a PullMethod other than 0,
    // passes at once and leaves the count as it is.
    if (g_ovl_clock_pull[x.d].PullMethod == 0 && p.flush == 0 && L.VblankDelay) {
      --L.VblankDelay;
      H.Retry[x.o] = 1;
      L.Processing = 0;
      hki_printf(kTrace, "ovlhki_process_PictDesc uVblankDelay\n");
      return false;
    }
    L.DisplayTime = p.display_time;
    // Only polarities 1 and 2 are tied to a field; any other value is shown in whichever field
    // comes.
    if (x.mode->uwInterlaceEn && x.s.DirectRead && (x.polarity == 1 || x.polarity == 2) &&
        x.s.ShownPolarity != x.polarity) {
      field_mismatch(x);
      return false;
    }
    if (!x.mode->uwInterlaceEn && x.shared) {
      // On a progressive display the field does not matter, but a shared source does: while the
      // partner is still to retry, this overlay waits with it so that the two stay in step.
      const uint32_t other = partner_showing_same(x.info, x.o, x.kind, x.instance, x.d);
      if (other < OVL_UNITS && H.Retry[other]) {
        H.Retry[x.o] = 1;
        hki_printf(kTrace, "ovlhki_process_PictDesc WaitProcess\n");
        return false;
      }
    }
  } else if (x.kind == kOvlSourceCapture && L.VcStartCountdown) {
    // 9.
    --L.VcStartCountdown;
    // Overrides the device's request, which ovlhki_process_PictDesc stored just before. The order
    // matters, and so does running ahead of the plan, which must see the cleared value while the
    // countdown runs.
    x.vlb->VertMultiPassEnable = 0;
  }
  return true;
}

// 10. The plan, until it settles: pan and scan, the loopback passes and
// their buffers; false where the picture cannot be shown now.
bool plan(PictureCall& x) {
  tag_HKD_DEVICE_INFO* info = x.info;
  VLB_Info* vlb = x.vlb;
  OvlhkiOverlayState& s = x.s;
  OvlLegacyRecord& L = x.L;
  OvlFieldRecord& rec = x.rec;
  const ModeInfo* mode = x.mode;
  tag_PICT_DESC& p = x.p;
  // The end position is inclusive, so 0 to 1919 is 1920 wide. An end before the start gives 0
  // rather than a wrapped size.
  const uint32_t active_w = mode->ulHEnd >= mode->ulHStart ? mode->ulHEnd - mode->ulHStart + 1 : 0;
  const uint32_t active_h = mode->ulYEnd >= mode->uwYStart ? mode->ulYEnd - mode->uwYStart + 1 : 0;
  const OvlWindowRecord& w = g_ovlhki.words[x.o].Window;
  PanScanDescriptor& ps = rec.PanScan;
  ps = {};
  ps.picture = &p;
  ps.nDisplayActiveRegionWidth = static_cast<uint16_t>(w.DisplayWidth ? w.DisplayWidth : active_w);
  ps.nDisplayActiveRegionHeight = static_cast<uint16_t>(w.DisplayHeight ? w.DisplayHeight : active_h);
  ps.nWinWidth = w.DstWidth;
  ps.nWinHeight = w.DstHeight;
  ps.nWinLeft = w.DstX;
  ps.nWinTop = static_cast<int16_t>(w.DstY);
  // A change of loopback alters the input of pan and scan, so the plan is made again, four rounds
  // at most. Each path that goes round again leaves no passes and PictureLoopback at 0, so running
  // out of rounds ends in a direct picture.
  for (int round = 0; round < 4; ++round) {
    if (x.kind == kOvlSourceCapture && rec.PictureLoopback && p.loopback_field_sequence) {
      p.nFieldSequence = p.loopback_field_sequence;
    }
    PanScanAlgorithm(&ps, vlb, mode, x.kind == kOvlSourceDecoder ? kPanScanFromDecoder : kPanScanFromCapture);
    // A picture already in process keeps its passes and buffers; only its pan and scan is computed
    // anew.
    if (L.Processing) break;
    LoopbackAlgorithm(info, vlb, x.o);
    // The loopback has just become unnecessary. It is switched off, with VLBW left for the
    // vertical blank to disable, and the next round plans the picture as a direct one.
    if (rec.PictureLoopback && s.TotalNumOfPasses == 0) {
      if (s.VLBWEnabled) L.DisableAtVblank = 1;
      rec.PictureLoopback = 0;
      s.OpListPending = 0;
      L.MuteCountdown = 3;
      continue;
    }
    // Loopback is starting: the read position is set to the write position, so no buffer filled
    // earlier is taken as waiting.
    if (s.TotalNumOfPasses && !rec.PictureLoopback) s.DisplayBufRead = s.DisplayBufWrite;
    if (SetLoopBackBuffers(info, vlb, &ps, mode, x.d) == 0) {
      L.InsufficientMemory = 0;
      break;
    }
    // When buffers cannot be had, LoopbackMode decides: 1 refuses the picture and requests a
    // flush, 2 gives up loopback and plans again, any other value refuses without a report.
    if (s.LoopbackMode == 1) {
      s.FlushRequest = 1;
      L.InsufficientMemory = 1;
      L.Processing = 0;
      report(__LINE__, "Loopback can't be performed because of insufficient memory.");
      return false;
    }
    if (s.LoopbackMode == 2) {
      rec.PictureLoopback = 0;
      s.TotalNumOfPasses = 0;
      continue;
    }
    L.Processing = 0;
    return false;
  }
  return true;
}

// 12. A captured picture on an interlaced display waits for its field; VBI.
// False where the picture waits or its VBI cannot be placed.
bool capture_field_and_vbi(PictureCall& x) {
  OvlhkiOverlayState& s = x.s;
  OvlLegacyRecord& L = x.L;
  const tag_PICT_DESC& p = x.p;
  if (x.kind != kOvlSourceCapture || !x.mode->uwInterlaceEn) return true;
  if ((x.polarity == 1 || x.polarity == 2) && x.polarity != s.ShownPolarity) {
    x.H.Retry[x.o] = 1;
    // With FastLoopback off, take_picture runs ovlhki_process_lb again when the picture is next
    // offered.
    s.FastLoopback = 0;
    L.Processing = 0;
    hki_printf(kTrace, "ovlhki_process_PictDesc Waiting\n");
    return false;
  }
  tag_VBI_RECORD* vbi = x.rec.PictureLoopback && p.loopback_vbi ? p.loopback_vbi : p.vbi;
  if (HKI_IsVbiPassThrough(x.info, x.kind, x.instance, x.o)) {
    if (vbi && SetVbiOffset(x.info, vbi, x.o, x.d) != 0) {
      L.Processing = 0;
      return false;
    }
  } else if (vbi && vbi->pending) {
    --vbi->pending;
  }
  return true;
}

// 13. The field descriptor of this field.
void field_descriptor(PictureCall& x) {
  OvlFieldRecord& rec = x.rec;
  OvlFieldDescriptor& fd = rec.Input;
  OvlFieldDescriptor fresh_fd = {};
  fresh_fd.Valid = 1;
  fresh_fd.Picture = x.p;
  if (x.p.surface) std::memcpy(&fresh_fd.Surface, x.p.surface, sizeof fresh_fd.Surface);
  fresh_fd.FieldIndex = x.L.FieldIndex;
  fresh_fd.Tag = ++rec.TagCounter;
  std::memcpy(static_cast<void*>(&fd), &fresh_fd, sizeof fd);
  // The copied descriptor still points at the surface of Pending, which the next picture
  // overwrites. Pointing it at the record's own copy keeps this field intact.
  fd.Picture.surface = &fd.Surface;
  x.s.CurrentFieldDescriptor = &fd;
}

// 13. The loopback passes' operation list and its dispatch; false where a
// two-display synchronisation takes it back.
bool loopback_operations(PictureCall& x, uint32_t drop) {
  tag_HKD_DEVICE_INFO* info = x.info;
  OvlhkiOverlayState& s = x.s;
  OvlLegacyRecord& L = x.L;
  const uint32_t o = x.o;
  if (!L.ParallelMode) {
    // The 27 MHz counter runs down; its complement runs up, so ovlhki_vdc_lb can subtract this
    // start from a later reading taken the same way.
    L.LoopbackStartTime = ~lld_rd32(info->regbase, OVL_COUNTER_27M);
    L.LoopbackStartValid = 1;
  }
  // Both write positions are kept so that the list can be taken back further down. An unchanged
  // table position also shows that the generator added nothing.
  const uint32_t before = s.VLBTableWrite;
  const uint8_t ring_write = s.DisplayBufWrite;
  LoopbackListGeneratorEx2(info, x.vlb, o, nullptr, nullptr, nullptr, drop);
  if (s.VLBTableWrite == before) {
    s.CurrentReadBuffer = -1;
    L.LoopbackBusy = 0;
    s.DisplayBufRead = s.DisplayBufWrite;
    s.FastLoopback = 0;
    return true;
  }
  const OvlDisplayMode dm = display_mode_of(x.mode);
  CalcLB_BW(info, &s, &dm);
  ovlhki_validate_loopback_passes(info, x.vlb);
  if (!s.VLBWEnabled) {
    ovlhki_update_colcon(info, o, x.format, 1);
    ovlhki_enable_vlbw(info, o);
  }
  if (x.kind == kOvlSourceDecoder && s.NumOfDisplayBuffers >= 4) L.TwoDisplaySync = 0;
  // Putting the two write positions back discards the operations just generated. The next offer
  // builds them again in the same slots instead of queuing the picture twice.
  if (L.TwoDisplaySync == 1) {
    hki_printf(kTrace, "ovlhki_process_PictDesc WakeUpDecoderInDispLoopBack = %d\n", 1);
    s.VLBTableWrite = before;
    s.DisplayBufWrite = ring_write;
    x.H.Retry[o] = 1;
    return false;
  }
  if (!L.Processing) L.SequenceStarted = 1;
  if (L.ParallelMode) LoopbackRegListPacker(info, &s, o);
  PrintLoopbackOpsChart(info, &s, before);
  // The list is started here only when no dispatch is under way; otherwise ovlhki_vdc_lb hands it
  // on later.
  if ((L.PicturesWaiting || L.ParallelMode) && !s.StillDispatching) ovl_dispatch_op_list(info, o);
  return true;
}

// 13. The operation list (display records only without passes); false
// where a two-display synchronisation takes it back.
bool operation_list(PictureCall& x) {
  OvlhkiOverlayState& s = x.s;
  VLB_Info* vlb = x.vlb;
  const uint32_t drop = s.FlushRequest || (g_ovlhki.words[x.o].UserOptions & kOptionDrop) ? 1 : 0;
  field_descriptor(x);
  if (!s.TotalNumOfPasses) {
    vlb->LatestListStart = s.VLBTableWrite;
    LoopbackListGeneratorEx2(x.info, vlb, x.o, nullptr, nullptr, nullptr, drop);
    // Moving the start up to the write position leaves the latest list empty, since a picture
    // without passes has no loopback operations to run.
    vlb->LatestListStart = s.VLBTableWrite;
    x.L.LoopbackBusy = 0;
    return true;
  }
  vlb->LatestListStart = s.VLBTableWrite;
  if (s.DirectRead || s.FlushRequest) {
    x.L.LoopbackBusy = 0;
    return true;
  }
  return loopback_operations(x, drop);
}

}  // namespace

namespace {
constexpr uint32_t kVdcLbTrace = 0x2000;
constexpr uint32_t kFieldUs = 16666;          // a field of the 60 Hz display the measurement is scaled to
constexpr uint32_t kDurationLimitUs = 14166;  // a field's worth of loopback, less its margin
}  // namespace

void ovl_dispatch_op_list(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  if (overlay >= OVL_UNITS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  if (s.CmdListEnabled || g_ovl_legacy[overlay].ParallelMode) {
    DispatchLoopbackOperation_CmndList(info, &s, 0, overlay);
  } else {
    DispatchLoopbackOperation(info, &s, 0, overlay);
  }
}

void ovlhki_vdc_lb(tag_HKD_DEVICE_INFO* info, uint32_t n) {
  hki_printf(kVdcLbTrace, "ovlhki_vdc_lb\n");
  if (!info || n >= OVL_UNITS || ovl_overlay_display[n] == kNoDisplay) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[n];
  if (s.DelayLineMode) return;  // the delay lines pace themselves
  VLB_Info* vlb = ovl_vlb_info(n);
  OvlLegacyRecord& L = g_ovl_legacy[n];
  L.LoopbackBusy = 1;
  // The result of the query is not checked, so this start value makes an overlay count as empty if
  // nothing is written to it.
  uint32_t empty = 1;
  HKI_IsDLMEmpty(info, n, &empty);
  // With more pictures queued the running measurement is dropped, and a duration of 0 stands for
  // none.
  if (!empty) {
    L.PicturesWaiting = 1;
    L.LoopbackDuration = 0;
    L.LoopbackStartValid = 0;
  } else {
    L.PicturesWaiting = 0;
  }
  if (L.LoopbackStartValid == 1) {
    // The loopback's time since the picture's list was made, scaled from
    // the overlay's measured vertical-blank interval to a 16666 us field.
    L.LoopbackStartValid = 0;
    // This is ticks per 100 us of a 16666 us field: an interval of 449982 gives 2700, and 270000
    // elapsed ticks then make 10000 us. The 64-bit products keep the multiplications from
    // overflowing. An interval below 167 gives 0, and the call ends before the division.
    const uint32_t tics = static_cast<uint32_t>(uint64_t{g_ovl_handlers.VblankInterval[n]} * 100 / kFieldUs);
    if (tics == 0) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "ovlhki_vdc_lb: TicsInMsec = 0, div. by zero!!");
      return;
    }
    const uint32_t now = ~lld_rd32(info->regbase, OVL_COUNTER_27M);
    const auto elapsed = static_cast<uint32_t>(uint64_t{now - L.LoopbackStartTime} * 100 / tics);
    const tag_PICT_DESC* shown = g_ovl_fd[n].PanScan.picture ? g_ovl_fd[n].PanScan.picture : &L.Pending;
    // Only a time under the limit is kept. For one field 14165 us is stored, while 14166 us or
    // more becomes 0.
    L.LoopbackDuration = elapsed < shown->nFieldSequenceLength * kDurationLimitUs ? elapsed : 0;
  }
  if (!s.StillDispatching) {
    // The list up to the write position goes to the dispatch; the last
    // operation already started on the way is remembered.
    uint32_t at = vlb->DispatchPosition & 0xFFu;
    // Positions are 8-bit counters and only the slot is taken modulo the ring size. From 0xFE to a
    // write position of 0x01 the walk visits 0xFE, 0xFF and 0x00. The bound on k ends it after one
    // turn of the ring.
    for (uint32_t k = 0; at != (s.VLBTableWrite & 0xFFu) && k < VLB_RING_SLOTS; ++k) {
      if (vlb->OpWords[at % VLB_RING_SLOTS].Started) vlb->LastStartedOp = at;
      at = (at + 1) & 0xFFu;
    }
    vlb->DispatchPosition = at;
    ovl_dispatch_op_list(info, n);
  }
  vlb->DispatchRequest = 0;
}

void ovl_legacy_init() {
  std::memset(static_cast<void*>(g_ovl_legacy), 0, sizeof g_ovl_legacy);
  // The memset clears the pointers too, so each Pending must be pointed at its own surface again
  // before it is used.
  for (OvlLegacyRecord& r : g_ovl_legacy) r.Pending.surface = &r.PendingSurface;
}

uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* data, tag_PICT_DESC* picture, uint32_t o,
                                 uint32_t fresh) {
  VLB_Info* vlb = ovl_vlb_info(o);
  if (!vlb || !picture) return kRefused;
  OvlhkiOverlayState& s = vlb_state(vlb);
  OvlLegacyRecord& L = g_ovl_legacy[o];
  OvlFieldRecord& rec = g_ovl_fd[o];
  // 1. The display, the copies, the loopback's step and the flush request.
  const uint32_t d = display_of(o);
  const ModeInfo* mode = d < HKD_DISPLAYS ? disp_mode_info(d) : nullptr;
  if (!mode) return kRefused;
  take_picture(info, data, picture, o, L, s, rec);
  // 2. The pan-and-scan descriptor; a progressive sequence widened.
  rec.PanScan.picture = &L.Pending;
  // Built only after take_picture, because the steps work on Pending and must find the new picture
  // there.
  PictureCall x{info, o, vlb, s, L, rec, g_ovl_handlers, d, mode, L.Pending};
  tag_PICT_DESC& p = x.p;
  ovl_widen_progressive(&p);
  // 3. The source and the format.
  HKI_GetSource(info, o, &x.shared, &x.kind, &x.instance);
  x.format = ovl_picture_format(&p);
  if (!ovl_picture_fits_source(x.kind, &p)) return kRefused;
  x.length = sequence_length(p);
  parallel_mode_and_field(x, fresh);
  // 7.
  s.DisplayInterlaced = mode->uwInterlaceEn ? 1 : 0;
  vlb->VertMultiPassEnable = g_vlb_device.VertMultiPassRequest[o];
  vlb->DeintBypass = g_vlb_device.DeintBypassRequest[o];
  // Needs the length and the field index from the steps above, and source_timing compares the
  // result with the field being shown.
  x.polarity = ovl_field_polarity(p.nFieldSequence, x.length, L.FieldIndex);
  if (!source_timing(x)) return kRefused;
  if (!plan(x)) return kRefused;
  // 11.
  if (s.TotalNumOfPasses && L.InsufficientMemory) {
    // A successful plan clears InsufficientMemory, so this catches a picture in process, whose
    // plan stopped early and kept passes from a time when memory had run out.
    s.FlushRequest = 1;
    L.Processing = 0;
    return kRefused;
  }
  if (!capture_field_and_vbi(x)) return kRefused;
  if (!operation_list(x)) return kRefused;
  // 14.
  rec.BufferReset = (g_ovlhki.words[o].UserOptions & kOptionKeepBuffers) ? 0 : 1;
  // 15. The decoder's presentation time at the sequence's first field.
  if (x.kind == kOvlSourceDecoder && L.FieldIndex == 0 && ovlhki_get_wfrc_mode(info) != 1 && !L.Processing)
    hkd_service_ops()->vdc_compare_pts(info, &p, &ovl_display_record[d], d, x.instance, ovl_pull_method_of(d, o));
  // 16.
  if (!L.ParallelMode) {
    // CatchUp was zeroed with the field position, so a field_repeat of 3 leaves 2 fields owed. The
    // test for 0 avoids a wrap to a large count.
    L.CatchUp = static_cast<uint8_t>(L.CatchUp + (p.field_repeat ? p.field_repeat - 1 : 0));
    L.FieldIndex = x.length - 1;
  }
  L.Processing = 0;
  return 0;
}
