// The legacy picture path (see ovl_legacy.h).
#include "hwaccess/hkd/ovl/ovl_legacy.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/ovl_clock.h"
#include "hwaccess/hkd/ovl/ovl_fd.h"
#include "hwaccess/hkd/ovl/ovl_frame.h"
#include "hwaccess/hkd/ovl/ovl_handlers.h"
#include "hwaccess/hkd/ovl/setovr.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_regs.h"

// Takes one picture for an overlay and turns it into display records or a loopback operation list.
// The entry routine copies the picture into the overlay's record, works out which field of its
// sequence is due, plans scaling and loopback passes, obtains buffers, then generates the list and
// may dispatch it. It can refuse at many stages; where the picture has only to wait for a field, a
// delay or the other display, it also raises the overlay's Retry flag. Position, countdowns and
// sync flags persist between calls in these per-overlay records, so each call continues from the
// last.
OvlLegacyRecord g_ovl_legacy[OVL_UNITS];

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
// Doubles as "no partner overlay". Callers compare results with HKD_DISPLAYS or OVL_UNITS before
// indexing, so it must stay above both.
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kRefused = 8;
constexpr uint32_t kOptionKeepBuffers = 1u << 14;
constexpr uint32_t kOptionDrop = 1u << 22;

// One flag for all overlays: the first bad sequence length on any of them silences the report for
// the rest.
bool g_length_reported = false;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

// Most chips are decided from the id alone. Only 0x24865 needs a probe: bit 10 of 0x12F0 is
// written as 0 and read back, and the chip counts as early if the bit stays clear. The probe
// changes the register, so it is run once per parallel-mode decision and not per picture.
bool early_revision(tag_HKD_DEVICE_INFO* info) {
  const uint32_t w = info->chip_id;
  const uint16_t id = ovl_device_id(w);
  if (id == vyr::kDevice4845 || id == vyr::kDevice4855 || w == 0x14865) return true;
  if (w != 0x24865) return false;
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
    if (entry == display) continue;
    const uint32_t other = HKI_GetOvlIndex(info, kind, instance, entry);
    if (other == o || other >= OVL_UNITS) continue;
    uint32_t k = 0, i = 0, shared = 0;
    if (HKI_GetSource(info, other, &shared, &k, &i) == 0 && k == kind && i == instance && !shared) return other;
  }
  return kNoDisplay;
}

}  // namespace

void ovl_legacy_init() {
  std::memset(static_cast<void*>(g_ovl_legacy), 0, sizeof g_ovl_legacy);
  // The clear leaves surface null, so each pending picture is pointed at the storage in its own
  // record. A caller that passes &Pending skips the copy in ovlhki_process_PictDesc and relies on
  // this pointer.
  for (OvlLegacyRecord& r : g_ovl_legacy) r.Pending.surface = &r.PendingSurface;
}

// Returns 0 when the picture was taken and kRefused otherwise. A nonzero fresh restarts the field
// sequence, unless Processing marks a picture already under way; then the position advances
// instead.
uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* data, tag_PICT_DESC* picture, uint32_t o,
                                 uint32_t fresh) {
  VLB_Info* vlb = ovl_vlb_info(o);
  if (!vlb || !picture) return kRefused;
  OvlhkiOverlayState& s = vlb_state(vlb);
  OvlLegacyRecord& L = g_ovl_legacy[o];
  OvlFieldRecord& rec = g_ovl_fd[o];
  OvlHandlerRecord& H = g_ovl_handlers;
  // 1. The display, the copies, the loopback's step and the flush request.
  const uint32_t d = display_of(o);
  const ModeInfo* mode = d < HKD_DISPLAYS ? disp_mode_info(d) : nullptr;
  if (!mode) return kRefused;
  if (picture != &L.Pending) {
    L.Pending = *picture;
    if (picture->surface) std::memcpy(&L.PendingSurface, picture->surface, sizeof L.PendingSurface);
    // The structure copy brought the caller's surface pointer along; it is aimed back at the
    // record's own copy so that later steps do not depend on the caller's surface.
    L.Pending.surface = &L.PendingSurface;
  }
  if (o < 2) {
    L.Previous = L.Current;
    // This keeps the caller's pointer, not the copy, so the picture must stay valid for as long as
    // Current, Previous or the window record is used.
    L.Current = picture;
    g_ovlhki.words[o].Window.CurrentPicture = picture;
  }
  if (!s.FastLoopback) ovlhki_process_lb(info, data, o);
  // Until a picture has got through to step 14 and set BufferReset, a flush is forced whatever the
  // picture asks for.
  s.FlushRequest = rec.BufferReset ? picture->flush : 1;
  // 2. The pan-and-scan descriptor; a progressive sequence widened.
  rec.PanScan.picture = &L.Pending;
  tag_PICT_DESC& p = L.Pending;
  ovl_widen_progressive(&p);
  // 3. The source and the format.
  uint32_t kind = 0, instance = 0, shared = 0;
  HKI_GetSource(info, o, &shared, &kind, &instance);
  const uint32_t format = ovl_picture_format(&p);
  if (!ovl_picture_fits_source(kind, &p)) return kRefused;
  // 4.
  if ((p.nFieldSequenceLength < 1 || p.nFieldSequenceLength > 3) && !g_length_reported) {
    g_length_reported = true;
    report(__LINE__,
           "dev_cntxt->PanScanDescriptor->PictureDescriptor->nFieldSequenceLength was out of legal range. (This "
           "assertion will report once and then be disabled.)");
  }
  // From here length is 1 to 3; an illegal value is treated as a single field, which keeps the
  // index arithmetic below in range.
  const uint32_t length = p.nFieldSequenceLength >= 1 && p.nFieldSequenceLength <= 3 ? p.nFieldSequenceLength : 1;
  // 5. The parallel mode, once per enable.
  if (!L.ParallelDecided) {
    L.ParallelDecided = 1;
    hki_printf(kTrace, "LB_Parallel_Decided %d.\n", 1);
    L.ParallelMode = 1;
    L.CmdListDispatchOn = 1;
    s.CmdListEnabled = 1;
    L.ChipRevision = early_revision(info) ? 1 : 0;
  } else if (L.ParallelMode != 1) {
    hki_printf(kTrace, "Warning: Active Loopback 'parallel' mode does not match input.\n");
  }
  // 6. The field position.
  if (L.ParallelMode) {
    // With length 3, a fresh picture gives index 0 and the following calls give 1, 2 and then 2
    // again. If the length drops from 3 to 2 while the index is 2, the last branch pulls it back
    // to 1.
    if (fresh && !L.Processing) {
      L.FieldIndex = 0;
    } else if (L.FieldIndex + 1 < length) {
      ++L.FieldIndex;
    } else if (L.FieldIndex >= length) {
      hki_printf(kTrace, "Warning: picture descriptor changed at an unexpected time.\n");
      L.FieldIndex = length - 1;
    }
    L.SequenceStarted = 1;
  } else {
    L.FieldIndex = 0;
    L.SequenceStarted = 0;
  }
  L.CatchUp = 0;
  // 7.
  s.DisplayInterlaced = mode->uwInterlaceEn ? 1 : 0;
  vlb->VertMultiPassEnable = g_vlb_device.VertMultiPassRequest[o];
  vlb->DeintBypass = g_vlb_device.DeintBypassRequest[o];
  const uint32_t polarity = ovl_field_polarity(p.nFieldSequence, length, L.FieldIndex);
  // 8. Decoder pictures: the vertical-blank delay and the field match.
  if (kind == kOvlSourceDecoder) {
    // Each call uses up one count, so a delay of 2 refuses two calls and the third goes on. A
    // flush or another pull method bypasses the wait without consuming the count.
    if (g_ovl_clock_pull[d].PullMethod == 0 && p.flush == 0 && L.VblankDelay) {
      --L.VblankDelay;
      H.Retry[o] = 1;
      L.Processing = 0;
      hki_printf(kTrace, "ovlhki_process_PictDesc uVblankDelay\n");
      return kRefused;
    }
    L.DisplayTime = p.display_time;
    // On an interlaced display read directly, a field may go out only when its polarity matches
    // the one shown. Polarity values other than 1 and 2 have no field to match and pass.
    if (mode->uwInterlaceEn && s.DirectRead && (polarity == 1 || polarity == 2) && s.ShownPolarity != polarity) {
      hki_printf(kTrace, "Field mismatch : Cur(%d) Disp(%d)\n", static_cast<int>(polarity),
                 static_cast<int>(s.ShownPolarity));
      // When the source is shared, the overlay showing it on the other display is held back too,
      // so that the two do not drift apart by a picture.
      const uint32_t other = shared ? partner_showing_same(info, o, kind, instance, d) : kNoDisplay;
      if (other < OVL_UNITS) {
        const uint32_t od = display_of(other);
        const ModeInfo* om = od < HKD_DISPLAYS ? disp_mode_info(od) : nullptr;
        if (!om || !om->uwInterlaceEn) {
          H.Retry[other] = 1;
          g_ovl_legacy[other].TwoDisplaySync = 0;
        } else if (H.Retry[other] == 1) {
          // The partner is already waiting, so its flag and sync state are left alone.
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
      H.Retry[o] = 1;
      return kRefused;
    }
    // The counterpart of the hold above: an overlay on a progressive display has no field to wait
    // for, but it waits while its partner has Retry raised.
    if (!mode->uwInterlaceEn && shared) {
      const uint32_t other = partner_showing_same(info, o, kind, instance, d);
      if (other < OVL_UNITS && H.Retry[other]) {
        H.Retry[o] = 1;
        hki_printf(kTrace, "ovlhki_process_PictDesc WaitProcess\n");
        return kRefused;
      }
    }
  } else if (kind == kOvlSourceCapture && L.VcStartCountdown) {
    // 9.
    --L.VcStartCountdown;
    vlb->VertMultiPassEnable = 0;
  }
  // 10. The plan, until it settles.
  const uint32_t active_w = mode->ulHEnd >= mode->ulHStart ? mode->ulHEnd - mode->ulHStart + 1 : 0;
  const uint32_t active_h = mode->ulYEnd >= mode->uwYStart ? mode->ulYEnd - mode->uwYStart + 1 : 0;
  const OvlWindowRecord& w = g_ovlhki.words[o].Window;
  PanScanDescriptor& ps = rec.PanScan;
  ps = {};
  // The reset just above also cleared the picture pointer, so it has to be set again before
  // PanScanAlgorithm runs.
  ps.picture = &p;
  ps.nDisplayActiveRegionWidth = static_cast<uint16_t>(w.DisplayWidth ? w.DisplayWidth : active_w);
  ps.nDisplayActiveRegionHeight = static_cast<uint16_t>(w.DisplayHeight ? w.DisplayHeight : active_h);
  ps.nWinWidth = w.DstWidth;
  ps.nWinHeight = w.DstHeight;
  ps.nWinLeft = w.DstX;
  ps.nWinTop = static_cast<int16_t>(w.DstY);
  // Buffer allocation can invalidate the plan, so planning repeats with less loopback. Both
  // continue paths clear PictureLoopback first, so the next round starts from different input; the
  // bound of four ends the loop in any case.
  for (int round = 0; round < 4; ++round) {
    if (kind == kOvlSourceCapture && rec.PictureLoopback && p.loopback_field_sequence) {
      p.nFieldSequence = p.loopback_field_sequence;
    }
    PanScanAlgorithm(&ps, vlb, mode, kind == kOvlSourceDecoder ? kPanScanFromDecoder : kPanScanFromCapture);
    // A picture already under way keeps the loopback plan and buffers it started with; only the
    // pan-and-scan values are recomputed.
    if (L.Processing) break;
    LoopbackAlgorithm(info, vlb, o);
    // Loopback was requested but the plan needs no passes. The request is withdrawn, an enabled
    // VLBW is marked for disabling at vertical blank, and the picture is planned again without
    // loopback.
    if (rec.PictureLoopback && s.TotalNumOfPasses == 0) {
      if (s.VLBWEnabled) L.DisableAtVblank = 1;
      rec.PictureLoopback = 0;
      s.OpListPending = 0;
      L.MuteCountdown = 3;
      continue;
    }
    if (s.TotalNumOfPasses && !rec.PictureLoopback) s.DisplayBufRead = s.DisplayBufWrite;
    if (SetLoopBackBuffers(info, vlb, &ps, mode, d) == 0) {
      L.InsufficientMemory = 0;
      break;
    }
    // Mode 1 cannot do without loopback, so a failed allocation refuses the picture. Mode 2 falls
    // back to zero passes and plans again.
    if (s.LoopbackMode == 1) {
      s.FlushRequest = 1;
      L.InsufficientMemory = 1;
      L.Processing = 0;
      report(__LINE__, "Loopback can't be performed because of insufficient memory.");
      return kRefused;
    }
    if (s.LoopbackMode == 2) {
      rec.PictureLoopback = 0;
      s.TotalNumOfPasses = 0;
      continue;
    }
    L.Processing = 0;
    return kRefused;
  }
  // 11.
  if (s.TotalNumOfPasses && L.InsufficientMemory) {
    // A successful allocation clears InsufficientMemory, so this is reached when Processing cut
    // the planning short and an earlier failure still stands.
    s.FlushRequest = 1;
    L.Processing = 0;
    return kRefused;
  }
  // 12. A captured picture on an interlaced display waits for its field; VBI.
  if (kind == kOvlSourceCapture && mode->uwInterlaceEn) {
    if ((polarity == 1 || polarity == 2) && polarity != s.ShownPolarity) {
      H.Retry[o] = 1;
      s.FastLoopback = 0;
      L.Processing = 0;
      hki_printf(kTrace, "ovlhki_process_PictDesc Waiting\n");
      return kRefused;
    }
    // The loopback's VBI record replaces the picture's own only while picture loopback is on and
    // such a record exists.
    tag_VBI_RECORD* vbi = rec.PictureLoopback && p.loopback_vbi ? p.loopback_vbi : p.vbi;
    if (HKI_IsVbiPassThrough(info, kind, instance, o)) {
      if (vbi && SetVbiOffset(info, vbi, o, d) != 0) {
        L.Processing = 0;
        return kRefused;
      }
    } else if (vbi && vbi->pending) {
      --vbi->pending;
    }
  }
  // 13. The operation list (display records only without passes).
  const uint32_t drop = s.FlushRequest || (g_ovlhki.words[o].UserOptions & kOptionDrop) ? 1 : 0;
  OvlFieldDescriptor& fd = rec.Input;
  {
    // Built in a local and then copied over the single input slot, so no field of the previous
    // picture survives.
    OvlFieldDescriptor fresh_fd = {};
    fresh_fd.Valid = 1;
    fresh_fd.Picture = p;
    if (p.surface) std::memcpy(&fresh_fd.Surface, p.surface, sizeof fresh_fd.Surface);
    fresh_fd.FieldIndex = L.FieldIndex;
    fresh_fd.Tag = ++rec.TagCounter;
    std::memcpy(static_cast<void*>(&fd), &fresh_fd, sizeof fd);
    // The copied pointer still refers to the pending surface; it must refer to the descriptor's
    // own copy, which the next picture's Pending does not overwrite.
    fd.Picture.surface = &fd.Surface;
  }
  s.CurrentFieldDescriptor = &fd;
  if (!s.TotalNumOfPasses) {
    vlb->LatestListStart = s.VLBTableWrite;
    LoopbackListGeneratorEx2(info, vlb, o, nullptr, nullptr, nullptr, drop);
    // Moving the start up to the write position again leaves no entries between them, so the
    // display records just generated are not taken for a loopback list.
    vlb->LatestListStart = s.VLBTableWrite;
    L.LoopbackBusy = 0;
  } else {
    vlb->LatestListStart = s.VLBTableWrite;
    if (s.DirectRead || s.FlushRequest) {
      L.LoopbackBusy = 0;
    } else {
      if (!L.ParallelMode) {
        L.LoopbackStartTime = ~lld_rd32(info->regbase, OVL_COUNTER_27M);
        L.LoopbackStartValid = 1;
      }
      // Both write positions are saved before generation: the first shows whether anything was
      // added, and together they let the two-display wait below undo the list.
      const uint32_t before = s.VLBTableWrite;
      const uint8_t ring_write = s.DisplayBufWrite;
      LoopbackListGeneratorEx2(info, vlb, o, nullptr, nullptr, nullptr, drop);
      // Nothing was generated, so there is no buffer to read: the read position catches up with
      // the write position and the overlay stops counting as busy.
      if (s.VLBTableWrite == before) {
        s.CurrentReadBuffer = -1;
        L.LoopbackBusy = 0;
        s.DisplayBufRead = s.DisplayBufWrite;
        s.FastLoopback = 0;
      } else {
        const OvlDisplayMode dm = display_mode_of(mode);
        CalcLB_BW(info, &s, &dm);
        ovlhki_validate_loopback_passes(info, vlb);
        if (!s.VLBWEnabled) {
          // The colour control is updated before VLBW is switched on, and only on the transition
          // from disabled to enabled.
          ovlhki_update_colcon(info, o, format, 1);
          ovlhki_enable_vlbw(info, o);
        }
        if (kind == kOvlSourceDecoder && s.NumOfDisplayBuffers >= 4) L.TwoDisplaySync = 0;
        if (L.TwoDisplaySync == 1) {
          hki_printf(kTrace, "ovlhki_process_PictDesc WakeUpDecoderInDispLoopBack = %d\n", 1);
          // The picture will be offered again, so the list and ring positions are rewound;
          // otherwise the retry would add the same passes a second time.
          s.VLBTableWrite = before;
          s.DisplayBufWrite = ring_write;
          H.Retry[o] = 1;
          return kRefused;
        }
        if (!L.Processing) L.SequenceStarted = 1;
        if (L.ParallelMode) LoopbackRegListPacker(info, &s, o);
        PrintLoopbackOpsChart(info, &s, before);
        // The list is packed before this point because dispatch may start at once. If an earlier
        // dispatch is still running, the new list stays queued.
        if ((L.PicturesWaiting || L.ParallelMode) && !s.StillDispatching) ovl_dispatch_op_list(info, o);
      }
    }
  }
  // 14.
  rec.BufferReset = (g_ovlhki.words[o].UserOptions & kOptionKeepBuffers) ? 0 : 1;
  // 15. The decoder's presentation time at the sequence's first field.
  if (kind == kOvlSourceDecoder && L.FieldIndex == 0 && ovlhki_get_wfrc_mode(info) != 1 && !L.Processing)
    ComparePtsToStc(info, &p, &ovl_display_record[d], d, instance, ovl_pull_method_of(d, o));
  // 16.
  if (!L.ParallelMode) {
    // A field_repeat of 3 adds 2 and one of 0 or 1 adds nothing. Outside parallel mode the index
    // then jumps to the last field, so length 3 leaves it at 2.
    L.CatchUp = static_cast<uint8_t>(L.CatchUp + (p.field_repeat ? p.field_repeat - 1 : 0));
    L.FieldIndex = length - 1;
  }
  L.Processing = 0;
  return 0;
}
