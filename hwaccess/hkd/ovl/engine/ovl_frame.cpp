// The overlay frame engine: the display-buffer rings, the per-field choice
// of what each overlay shows, the dummy scans and the raster questions.
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"

#include <cmath>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_colcon.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/ovl_vlb0r.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_debug.h"
#include "hwaccess/hkd/ovl/engine/ovl_program.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
// Returned for an overlay that has no entry in the display table. It lies outside the display
// range, so the callers' own range tests turn it away.
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kLatchWaitUs = 200;
constexpr uint32_t kSourceCapture = 20;
constexpr uint32_t kWfrcPossible = 1u << 13;  // OV1's loopback feature mask: frame-rate conversion possible

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

// The display's mode as the programming takes it (a copy: the display
// service owns its record).
ModeInfo mode_of(uint32_t display) {
  // A display out of range or without a record yields a value-initialised ModeInfo, so the callers
  // can take the address of their copy and pass it on without a null test.
  const ModeInfo* m = display < HKD_DISPLAYS ? disp_mode_info(display) : nullptr;
  return m ? *m : ModeInfo{};
}

// The raster moves while it is being read, so the register is read until two successive reads
// agree. After four re-reads that still differ, the latest one is returned. The line number is the
// top 11 bits of the register. The display is used as an index unchecked, so callers pass only 0
// or 1.
uint32_t current_line(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  uint32_t a = lld_rd32(info->regbase, OVL_CRNT_FRAME_VLINE[display]) >> 21;
  for (int i = 0; i < 4; ++i) {
    const uint32_t b = lld_rd32(info->regbase, OVL_CRNT_FRAME_VLINE[display]) >> 21;
    if (a == b) break;
    a = b;
  }
  return a;
}

uint32_t bits16_26(uint32_t v) { return (v >> 16) & 0x7FF; }

void trace_shown(tag_HKD_DEVICE_INFO* info, const char* what, uint32_t overlay, const DisplayOutput* d,
                 uint32_t buffer) {
  const uint32_t display = display_of(overlay);
  const uint32_t line = display < 2 ? current_line(info, display) : 0;
  hki_printf(kTrace,
             "%s(%d): Buf(%2d;%d) => VideoImageType(%d) FieldPolarityOfDisp(%d) CRTC_CRNT_FRAME_VLINE(%4d %4d) "
             "Tag(%d)\n",
             what, static_cast<int>(overlay), static_cast<int>(buffer), static_cast<int>(d->BufferNumber),
             static_cast<int>(d->VideoImageType), static_cast<int>(d->ShownPolarity), static_cast<int>(line),
             static_cast<int>(display), static_cast<int>(d->PictureTag));
}

// The buffer's destination one line down: a field shown on the other
// field of an interlaced display.
void shift_down(DisplayOutput* d) {
  // Top and bottom move together, so the height stays the same: rows 100 to 199 become 101 to 200.
  // The change is made in the caller's record, so it must come before the destination is copied or
  // programmed.
  d->PHYSICAL_DestTop += 1;
  d->PHYSICAL_DestBottom += 1;
}

}  // namespace

// Both ring indices run over twice the buffer count, which keeps a full ring apart from an empty
// one. With 4 buffers, write 6 and read 2 give (8+6-2)%8 = 4, full, while equal indices give 0.
// Adding 2n keeps the dividend positive after a wrap: write 1 and read 6 give 3. A count of zero
// gives 0 without dividing. An impossible result is reported but still returned.
int32_t ovlhki_display_buf_fullness(uint32_t overlay, const OvlhkiOverlayState* s) {
  const int32_t n = s->NumOfDisplayBuffers;
  const int32_t f = n ? (2 * n + s->DisplayBufWrite - s->DisplayBufRead) % (2 * n) : 0;
  if (f < 0 || f > n) report(__LINE__, "Unexpected result for DisplayBufFullness.");
  hki_printf(kTrace, "DisplayBufFullness%d %d (%d %d %d)\n", static_cast<int>(overlay), static_cast<int>(f),
             static_cast<int>(n), static_cast<int>(s->DisplayBufWrite), static_cast<int>(s->DisplayBufRead));
  return f;
}

namespace {
// The index wraps at twice the buffer count, not at the count; with 4 buffers 7 is followed by 0.
// Wrapping at the count would break the fullness sum. Callers must have ruled out a count of zero,
// and reduce the index modulo the count to find the slot.
void advance_read(OvlhkiOverlayState* s) {
  s->DisplayBufRead = static_cast<uint8_t>((s->DisplayBufRead + 1) % (2 * s->NumOfDisplayBuffers));
}
// Recovers the overlay number from the state's place in the unit array; it is needed only to label
// the fullness trace.
uint32_t overlay_of(const OvlhkiOverlayState* s) {
  return static_cast<uint32_t>(s - g_ovlhki.unit) < OVL_UNITS ? static_cast<uint32_t>(s - g_ovlhki.unit) : 0;
}
}  // namespace

// Has two sources with different effects. In delay line mode it only looks, so repeated calls with
// the same LookAhead consume nothing here. In ring mode a successful call takes the entry by
// moving the read index, so calling twice skips a picture. Null means that there is nothing to
// show or that the state is not set up.
DisplayOutput* ovlhki_get_next_display_output(OvlhkiOverlayState* s) {
  if (!s) return nullptr;
  // The display delay line's entry at the look-ahead count; no index moves.
  if (s->DelayLineMode) return static_cast<DisplayOutput*>(dl_get_delayed(s->DelayLineHandle, s->LookAhead));
  if (!s->DisplayOutputs) return nullptr;
  if (s->NumOfDisplayBuffers == 0) {
    report(__LINE__, "ovlhki_get_next_display_output: NumOfDisplayBuffers = 0, div. by zero!!");
    return nullptr;
  }
  const int32_t f = ovlhki_display_buf_fullness(overlay_of(s), s);
  if (f == 0) return nullptr;
  DisplayOutput* d = &s->DisplayOutputs[s->DisplayBufRead % s->NumOfDisplayBuffers];
  advance_read(s);
  return d;
}

// Serves overlays that read their picture directly, without loopback passes. It shows the oldest
// ring entry through SetupOV and sets DirectRead, which makes ovlhki_process_lb stand back. When
// passes are configured it only clears DirectRead and leaves the entry for ovlhki_process_lb. An
// empty ring without passes changes nothing, so the last programming stays in force.
void ovlhki_process_vblank(tag_HKD_DEVICE_INFO* info, void*, uint32_t overlay) {
  const uint32_t display = display_of(overlay);
  if (!info || overlay >= OVL_UNITS || display >= HKD_DISPLAYS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  if (s.NumOfDisplayBuffers == 0) {
    report(__LINE__, "ovlhki_process_vblank: NumOfDisplayBuffers = 0, div. by zero!!");
    return;
  }
  const int32_t f = ovlhki_display_buf_fullness(overlay, &s);
  if (f <= 0 || !s.DisplayOutputs) {
    if (s.TotalNumOfPasses) s.DirectRead = 0;
    return;
  }
  if (s.TotalNumOfPasses) {
    s.DirectRead = 0;
    return;
  }
  DisplayOutput* d = &s.DisplayOutputs[s.DisplayBufRead % s.NumOfDisplayBuffers];
  // The interlace flag and polarity are taken at show time, not at queue time. They must be
  // stamped before SetupOV, whose one-line shift depends on both.
  d->DisplayInterlaced = s.DisplayInterlaced;
  d->ShownPolarity = s.ShownPolarity;
  ModeInfo mode = mode_of(display);
  SetupOV(info, d, overlay, &mode);
  s.DirectRead = 1;
  s.OpListPending = 0;
  // The index moves only after SetupOV, because its trace prints the read index of the buffer
  // being shown.
  advance_read(&s);
}

// The loopback counterpart of ovlhki_process_vblank: it works only when passes are configured and
// DirectRead is not 1. It programs the reader from the oldest ring entry, records the slot in
// CurrentReadBuffer and then, if an operation list was pending, dispatches it. A CurrentReadBuffer
// of -1 means that no slot is being read.
void ovlhki_process_lb(tag_HKD_DEVICE_INFO* info, void*, uint32_t overlay) {
  const uint32_t display = display_of(overlay);
  if (!info || overlay >= OVL_UNITS || display >= HKD_DISPLAYS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  if (s.TotalNumOfPasses == 0 || s.DirectRead == 1) {
    s.CurrentReadBuffer = -1;
    return;
  }
  if (s.FlushRequest == 1) {
    s.CurrentReadBuffer = -1;
    // Setting read equal to write empties the ring, so the fullness test below ends the call
    // before a reader is set up. FlushRequest is not cleared here, so calls keep emptying the ring
    // while it stays 1.
    s.DisplayBufRead = s.DisplayBufWrite;
    ovlhki_update_colcon(info, overlay, 0, 1);
  }
  if (s.NumOfDisplayBuffers == 0) {
    report(__LINE__, "ovlhki_process_vblank: NumOfDisplayBuffers = 0, div. by zero!!");
    return;
  }
  if (ovlhki_display_buf_fullness(overlay, &s) <= 0 || !s.DisplayOutputs) return;
  const uint32_t b = s.DisplayBufRead % s.NumOfDisplayBuffers;
  DisplayOutput* d = &s.DisplayOutputs[b];
  bool dispatch = false;
  if (d->SURFACE_FORMAT == 13) {
    // Holds the entry back for one call: FastLoopback is cleared and the read index stays put, so
    // the next call finds the same entry and goes on, unless the flag has been set again.
    if (s.DisplayInterlaced && d->ShownPolarity != d->FieldPolarityOfDispBuffer &&
        (d->LoopbackImageType == 1 || d->LoopbackImageType == 2) && s.FastLoopback == 1) {
      s.FastLoopback = 0;
      return;
    }
    // The request is consumed here, but the dispatch waits until the reader is programmed and the
    // read index has moved.
    if (s.OpListPending == 1) {
      s.OpListPending = 0;
      dispatch = true;
    }
  }
  d->DisplayInterlaced = s.DisplayInterlaced;
  d->HORZ_TEN_TAP_MODE = s.HorzTenTapMode;
  d->ShownPolarity = s.ShownPolarity;
  ModeInfo mode = mode_of(display);
  SetupLBR(info, d, overlay, &mode);
  // Stores the slot, already reduced modulo the buffer count, not the running index that goes up
  // to twice the count.
  s.CurrentReadBuffer = static_cast<int32_t>(b);
  advance_read(&s);
  if (dispatch) {
    if (s.LBRegTable) {
      DispatchLoopbackOperation_CmndList(info, &s, 0, overlay);
    } else {
      hki_printf(kTrace, "ovlhki_process_PictDesc StillDispatchingLBOps = 1\n");
    }
  }
}

// Adjusts both the polarity and the chosen output in place for the frame-rate conversion. The
// display asked is that of overlay 1, whichever state the VLB_Info leads to. For display 2 the
// polarity query itself can flip a stored field, so an extra call is not harmless.
void setup_reader_do_WFRC(tag_HKD_DEVICE_INFO* info, void*, VLB_Info* vlb, uint32_t* polarity, DisplayOutput** out) {
  if (!info || !vlb || !polarity || !out || !*out) return;
  OvlhkiOverlayState& s = vlb_state(vlb);
  // The other field's polarity; one buffer further when this one is of the
  // other field.
  const uint32_t display = display_of(1);
  uint32_t p = display < HKD_DISPLAYS ? hki_get_display_field_polarity(info, display) : 0;
  // Exchanges 1 and 2 (1^3 = 2, 2^3 = 1); the values 0 and 3, which name no single field, are left
  // alone.
  if (p == 1 || p == 2) p ^= 3;
  *polarity = p;
  if (p != (*out)->FieldPolarityOfDispBuffer) {
    // LookAhead is raised only for this one fetch and then restored. It matters in delay line
    // mode; in ring mode the fetch simply takes the following entry. If there is no further
    // buffer, the present one is kept.
    s.LookAhead += 1;
    DisplayOutput* next = ovlhki_get_next_display_output(&s);
    s.LookAhead -= 1;
    if (next) *out = next;
  }
}

// Fetches the next output, lets the frame-rate conversion replace it, and programs either the
// direct or the loopback reader. In ring mode the fetch has already consumed the entry, even if it
// then turns out to be muted.
void ovlhki_setup_reader(tag_HKD_DEVICE_INFO* info, void* data, uint32_t overlay, uint32_t polarity) {
  if (!info || overlay >= OVL_UNITS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  DisplayOutput* d = ovlhki_get_next_display_output(&s);
  const bool wfrc = ovlhki_get_wfrc_mode(info) == 2 && overlay == 1;
  const uint32_t display = display_of(overlay);
  if (display >= HKD_DISPLAYS) {
    // Without a display nothing is programmed: an output only takes the
    // frame-rate conversion's step, no register of the overlay is written.
    if (d) {
      if (wfrc) setup_reader_do_WFRC(info, data, ovl_vlb_info(overlay), &polarity, &d);
      return;
    }
    if (s.LoopbackEnabled) {
      ovlhki_setup_dummy_lb_scan(info, overlay);
      hki_printf(kTrace, "Setup dummy LB scan for missing ReadBuffer\n");
    } else {
      ovlhki_update_colcon(info, overlay, 0, 1);
    }
    return;
  }
  if (!d || d->Muted) {
    // Nothing to show: both readers off, the picture muted.
    ovlhki_disable_overlay_reader(info, overlay);
    ovlhki_disable_vlbr(info, overlay);
    ovlhki_update_colcon(info, overlay, 0, 1);
    return;
  }
  // This must precede the stamping below, since it may exchange both the output and the polarity;
  // stamping first would mark a buffer that is not shown.
  if (wfrc) setup_reader_do_WFRC(info, data, ovl_vlb_info(overlay), &polarity, &d);
  ModeInfo mode = mode_of(display);
  // Register writes are held off while the raster is near the end of the active picture.
  ovlhki_wait_vblank(info, &mode, display, kLatchWaitUs);
  d->DisplayInterlaced = s.DisplayInterlaced;
  d->ShownPolarity = static_cast<uint8_t>(polarity);
  if (display == 1 && g_hkd_disp.display[1].colour_field_enabled == 1) {
    uint32_t shared = 0, kind = 0, index = 0;
    if (HKI_GetSource(info, s.SourceIndex, &shared, &kind, &index) == 0 && kind == kSourceCapture) {
      SCHPhaseControl(info, &g_hkd_disp.display[1].sch, &d->SchPhaseArgs[0], d->SchPhaseArgs[1], display);
    }
  }
  // Here the output itself says which reader it needs; the ring functions decide by the overlay's
  // TotalNumOfPasses instead.
  if (d->DirectRead) {
    SetupOV(info, d, overlay, &mode);
  } else {
    SetupLBR(info, d, overlay, &mode);
  }
}

// Both overlays of a pair get the polarity of the overlay passed in, read once beforehand. In
// conversion mode 2 only the partner is set up here; overlay 1 can be set up on its own through
// ovlhki_frc_compensate.
void ovlhki_process_readers(tag_HKD_DEVICE_INFO* info, void* data, uint32_t overlay) {
  if (overlay >= OVL_UNITS) return;
  const OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  const uint32_t polarity = s.ShownPolarity;
  const bool partner = s.PartnerActive && s.PartnerOverlay < OVL_UNITS;
  if (partner && ovlhki_get_wfrc_mode(info) == 2) {
    ovlhki_setup_reader(info, data, s.PartnerOverlay, polarity);
    return;
  }
  ovlhki_setup_reader(info, data, overlay, polarity);
  if (partner) ovlhki_setup_reader(info, data, s.PartnerOverlay, polarity);
}

// Programs the direct reader, and only then sets the colour conversion with its mute argument at
// 0. The output's destination may be changed on the way.
void SetupOV(tag_HKD_DEVICE_INFO* info, DisplayOutput* d, uint32_t overlay, ModeInfo* mode) {
  if (!info || !d || overlay >= OVL_UNITS) return;
  DebugPrintDisplayOutput(info, d, overlay, 0);
  const uint32_t format = d->DisplaySurface ? static_cast<const VideoSurface*>(d->DisplaySurface)->Format : 0;
  // A single field (type 1 or 2) shown during the opposite field is moved down one line. An output
  // without a surface counts as format 0 and is never moved.
  if (d->DisplayInterlaced && (format == 13 || format == 16) && (d->VideoImageType == 1 || d->VideoImageType == 2) &&
      d->VideoImageType != d->ShownPolarity) {
    shift_down(d);
  }
  ProgramOverlayToDisplay(info, overlay, d, mode);
  ovlhki_update_colcon(info, overlay, d->ColConMatrixId, 0);
  if (d->VbiPassThroughEnable) ovlhki_set_vbi_offset(info, overlay, d->VbiPassThroughOffset);
  trace_shown(info, "SetupOV", overlay, d, g_ovlhki.unit[overlay].DisplayBufRead);
}

// Translates an output into the loopback reader's descriptor, matches source and destination
// heights, and writes the register fields. It returns 2 for a bad overlay or a null argument, and
// otherwise the result of the colour conversion update.
uint32_t SetupLBR(tag_HKD_DEVICE_INFO* info, DisplayOutput* d, uint32_t overlay, ModeInfo* mode) {
  if (overlay > 2) return 2;
  if (!info || !d || !mode) return 2;
  VLB0RDescriptor& r = ovl_vlbr_descriptor();
  // Cleared before filling, so that nothing from an earlier set-up remains in fields that are not
  // assigned below.
  r = {};
  if (d->NoLineShift == 0 && d->DisplayInterlaced && d->ShownPolarity != d->FieldPolarityOfDispBuffer &&
      (d->LoopbackImageType == 1 || d->LoopbackImageType == 2)) {
    shift_down(d);
  }
  r.CRTCInterlaceEnable = d->DisplayInterlaced;
  r.VLB0R_ANAM_SCALE_EN = d->AnamorphicEnable ? 1 : 0;
  r.VIDEOLB_ENABLE = d->OVERLAY_ENABLE;
  r.VIDEOLB_FORMAT = 1;
  r.SOURCE_FORMAT = d->SourceFormat;
  r.VideoLBBaseOffset = d->LoopbackBaseOffset;
  // Twice the width, rounded up to a multiple of 128. A clip from 0 to 719 is 720 wide: 1440 + 127
  // = 1567, which gives 12 * 128 = 1536.
  r.VideoLBSourcePitch = (2 * (d->SrcClipWindow.Right - d->SrcClipWindow.Left + 1) + 127) / 128 * 128;
  r.SrcHeight = d->SrcClipWindow.Bottom - d->SrcClipWindow.Top + 1;
  r.SrcWidth = d->SrcClipWindow.Right - d->SrcClipWindow.Left + 1;
  r.PHYSICAL_SrcLeft = d->PHYSICAL_SrcLeft;
  r.PHYSICAL_SrcRight = d->PHYSICAL_SrcRight;
  r.PHYSICAL_SrcTop = d->PHYSICAL_SrcTop;
  r.PHYSICAL_SrcBottom = d->PHYSICAL_SrcBottom;
  r.PHYSICAL_Src16 = d->PHYSICAL_Src16;
  r.PHYSICAL_Src16Left = d->PHYSICAL_Src16Left;
  r.PHYSICAL_Src16Right = d->PHYSICAL_Src16Right;
  r.PHYSICAL_Src16Top = d->PHYSICAL_Src16Top;
  r.PHYSICAL_Src16Bottom = d->PHYSICAL_Src16Bottom;
  // Edges are inclusive, hence the +1 here and the -1 below. The size is taken before the mode's
  // start offsets are added: 0 to 719 with an ulHStart of 144 becomes 144 to 863.
  const uint32_t width = d->PHYSICAL_DestRight - d->PHYSICAL_DestLeft + 1;
  const uint32_t height = d->PHYSICAL_DestBottom - d->PHYSICAL_DestTop + 1;
  r.PHYSICAL_DestLeft = d->PHYSICAL_DestLeft + mode->ulHStart;
  r.PHYSICAL_DestRight = r.PHYSICAL_DestLeft + width - 1;
  r.PHYSICAL_DestTop = d->PHYSICAL_DestTop + mode->uwYStart;
  r.PHYSICAL_DestBottom = r.PHYSICAL_DestTop + height - 1;
  r.PHYSICAL_VirtLeft = d->PHYSICAL_VirtLeft;
  r.PHYSICAL_VirtRight = d->PHYSICAL_VirtRight;
  r.PHYSICAL_VirtTop = d->PHYSICAL_VirtTop;
  r.PHYSICAL_VirtBottom = d->PHYSICAL_VirtBottom;
  r.HORZ_TEN_TAP_MODE = d->HORZ_TEN_TAP_MODE;
  r.HORZ_PICK_NEAREST = 0;
  r.VLB_SEL = overlay;
  r.Inf1 = d->AnamorphicInc[0] - 2;
  r.Inf2 = d->AnamorphicInc[1] - 2;
  r.Inf3 = d->AnamorphicInc[2] - 2;
  r.Inf4 = d->AnamorphicInc[3] - 2;
  r.Virt_Width = d->Virt_Width;
  r.H_Inc_Start = d->H_Inc_Start;
  r.H_Inc_Delta = d->H_Inc_Delta;
  r.bH_IncDeltaNegative = d->bH_IncDeltaNegative;
  r.PreDwnScalePasses = d->PreDwnScalePasses;
  r.HorzFuzzFactor = d->HorzFuzzFactor ? d->HorzFuzzFactor : 100;
  r.OnlyAdjustUVLocationFor422 = 1;
  r.EXTERNAL_H_COEFF_ENABLE = d->bLoadedHCoeffEnable;
  r.OvlScalerCoef = d->OvlScalerCoef;
  hki_printf(kTrace, "SetupLBR VideoLBBaseOffset = %lx \n", static_cast<unsigned long>(r.VideoLBBaseOffset));
  // A zero base offset counts as nothing to read. The mark is kept in the output and makes the
  // function leave before any reader register is written.
  if (r.VideoLBBaseOffset == 0) d->MuteLBRead = 1;

  // The height trimmed to one source line per destination line.
  auto count_lines = [&] {
    return r.CRTCInterlaceEnable ? CalcNumOfLines(r.PHYSICAL_DestBottom, r.PHYSICAL_DestTop, d->ShownPolarity)
                                 : r.PHYSICAL_DestBottom - r.PHYSICAL_DestTop + 1;
  };
  // If the destination needs more lines than the source has, its last row is dropped and the lines
  // are counted again; if it needs fewer, the source bottom is cut and the loop ends. A
  // progressive destination of 240 rows with a source bottom of 239 * 65536 shrinks to 239 rows.
  // On an interlaced display one field line can cost two rows. The guard bounds the work, and at
  // least one row remains.
  for (uint32_t guard = 0; guard < 8192 && r.PHYSICAL_DestBottom > r.PHYSICAL_DestTop; ++guard) {
    const uint32_t lines = count_lines();
    if (!r.PHYSICAL_Src16) {
      const double want = static_cast<double>(lines) * 65536.0;
      // The floating-point bottom is compared with a small tolerance, as exact equality could miss
      // by rounding; the 16.16 branch below can compare exactly.
      if (std::fabs(want - r.PHYSICAL_SrcBottom) <= 0.0001) break;
      if (want > r.PHYSICAL_SrcBottom) {
        r.PHYSICAL_DestBottom -= 1;
      } else {
        r.PHYSICAL_SrcBottom = want;
        break;
      }
    } else {
      // Widened to 64 bits so that the shift cannot overflow before the comparison.
      const uint64_t want = static_cast<uint64_t>(lines) << 16;
      if (want == r.PHYSICAL_Src16Bottom) break;
      if (want > r.PHYSICAL_Src16Bottom) {
        r.PHYSICAL_DestBottom -= 1;
      } else {
        r.PHYSICAL_Src16Bottom = static_cast<uint32_t>(want);
        break;
      }
    }
  }
  // Placed ahead of the mute exit, so the VBI offset is written even when the reader is not.
  if (d->VbiPassThroughEnable) ovlhki_set_vbi_offset(info, overlay, d->VbiPassThroughOffset);
  if (d->MuteLBRead) return ovlhki_update_colcon(info, overlay, d->ColConMatrixId, 0);
  DebugPrintVLBRDescriptor(info, &r, overlay, 0);
  // Must run before the trace and the write below, which both use the register fields held in the
  // descriptor.
  SetupVideoLB0R(info, &r, mode);
  trace_shown(info, "SetupLBR", overlay, d, g_ovlhki.unit[overlay].DisplayBufRead);
  hki_printf(kTrace, "SetupLBR %d %d\n", static_cast<int>(overlay), static_cast<int>(r.VLB0RRegFields.rv_DEST_Y_START));
  WriteVideoLBRegFields(info, overlay, &r.VLB0RRegFields);
  return ovlhki_update_colcon(info, overlay, d->ColConMatrixId, 0);
}

void ovlhki_set_vbi_offset(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t offset) {
  if (!info) return;
  const uint32_t display = HKI_GetDisplay(info, overlay);
  hki_printf(kTrace, "ovlhki_set_vbi_offset Disp%d nVBI_Offset = %lx\n", static_cast<int>(display),
             static_cast<unsigned long>(offset));
  // Only displays 0 and 1 are served; the check also guards the register table lookup below.
  if (display >= 2) {
    report(__LINE__, "Unsupported display for VBI passthrough.");
    return;
  }
  const uint32_t reg = OVL_VBI_OFFSET_REG[display];
  lld_wr32(info->regbase, reg, offset);
  hkd_log_RegWriteEvent(info, reg, offset);
}

// Mutes the picture first, then programs the overlay over its whole window with a small blank
// descriptor. It returns 0 when programmed, or kNoDisplay when the overlay has no usable display.
uint32_t ovlhki_setup_dummy_scan(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  const uint32_t display = display_of(overlay);
  if (!info || overlay >= OVL_UNITS || display >= HKD_DISPLAYS) return kNoDisplay;
  ovlhki_update_colcon(info, overlay, 0, 1);
  // Static, so the surface pointer stored in the output stays valid after the return. Both records
  // are shared by all overlays and rewritten on each call, so calls must not overlap.
  static VideoSurface surface;
  static DisplayOutput d;
  surface = {};
  surface.Format = 11;
  surface.Height = surface.Width = surface.AllocatedHeight = 128;
  surface.LumaPitch = 256;
  d = {};
  d.DisplaySurface = &surface;
  d.SrcHeight = d.SrcWidth = 128;
  d.PHYSICAL_Src16 = 1;
  // The source edges are 16.16 fixed point: 0x800000 is 128 << 16, the full 128 by 128 surface.
  d.PHYSICAL_Src16Right = d.PHYSICAL_Src16Bottom = 0x800000;
  const OvlWindowRecord& w = g_ovlhki.words[overlay].Window;
  d.PHYSICAL_DestLeft = w.DstX;
  d.PHYSICAL_DestRight = w.DstX + w.DstWidth - 1u;
  d.PHYSICAL_DestTop = w.DstY;
  d.PHYSICAL_DestBottom = w.DstY + w.DstHeight - 1u;
  const OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  d.HORZ_TEN_TAP_MODE = s.HorzTenTapMode;
  d.BACKGND_COLOR_Y = s.BgColour[0];
  d.BACKGND_COLOR_U = s.BgColour[1];
  d.BACKGND_COLOR_V = s.BgColour[2];
  d.BACKGND_COLOR_ENAB = s.BgColourSet;
  d.HorzFuzzFactor = d.VertFuzzFactor = 128;
  d.OVERLAY_ENABLE = 1;
  d.MuteLBRead = 1;
  d.VideoImageType = 3;
  ModeInfo mode = mode_of(display);
  ovlhki_wait_vblank(info, &mode, display, kLatchWaitUs);
  ProgramOverlayToDisplay(info, overlay, &d, &mode);
  return 0;
}

// Builds the loopback descriptor straight from the overlay's window, without a DisplayOutput.
// Unlike ovlhki_setup_dummy_scan it does not touch the colour conversion, so it does not mute the
// picture itself.
uint32_t ovlhki_setup_dummy_lb_scan(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  if (overlay > 2) return 2;
  const uint32_t display = display_of(overlay);
  if (!info || display >= HKD_DISPLAYS) return kNoDisplay;
  ModeInfo mode = mode_of(display);
  VLB0RDescriptor& r = ovl_vlbr_descriptor();
  r = {};
  const OvlWindowRecord& w = g_ovlhki.words[overlay].Window;
  const uint32_t interlaced = g_ovlhki.unit[overlay].DisplayInterlaced ? 1 : 0;
  r.CRTCInterlaceEnable = interlaced;
  r.VIDEOLB_ENABLE = 1;
  r.VIDEOLB_FORMAT = 1;
  r.SOURCE_FORMAT = 11;
  // Clears the low seven bits, which aligns the address down to 128 bytes.
  r.VideoLBBaseOffset = g_ovlhki.unit[overlay].DummyBufferAddr & ~127u;
  r.VideoLBSourcePitch = 256;
  r.SrcWidth = 128;
  r.SrcHeight = 128;
  r.PHYSICAL_Src16 = 1;
  r.PHYSICAL_Src16Right = 128u << 16;
  // Gives one source line per line shown in a field, the match that SetupLBR reaches by trimming.
  // An interlaced window of 480 rows gives 240 << 16.
  r.PHYSICAL_Src16Bottom = (static_cast<uint32_t>(w.DstHeight) >> interlaced) << 16;
  r.PHYSICAL_DestLeft = w.DstX + mode.ulHStart;
  r.PHYSICAL_DestRight = r.PHYSICAL_DestLeft + w.DstWidth - 1u;
  r.PHYSICAL_DestTop = w.DstY + mode.uwYStart;
  r.PHYSICAL_DestBottom = r.PHYSICAL_DestTop + w.DstHeight - 1u;
  r.HorzFuzzFactor = 100;
  r.VLB_SEL = overlay;
  ovlhki_wait_vblank(info, &mode, display, kLatchWaitUs);
  SetupVideoLB0R(info, &r, &mode);
  WriteVideoLBRegFields(info, overlay, &r.VLB0RRegFields);
  return 0;
}

void ovlhki_wait_vblank(tag_HKD_DEVICE_INFO* info, const ModeInfo* mode, uint32_t display, uint32_t timeout_us) {
  if (!info || !mode || display > 1) return;
  const uint32_t start = lld_rd32(info->regbase, OVL_COUNTER_27M);
  // 27 counter ticks per microsecond, so 200 us is 5400 ticks; the 64-bit product cannot overflow
  // for any timeout.
  const uint64_t limit = 27ull * timeout_us;
  // Signed, so that subtracting five from a small ulYEnd gives a negative bound instead of
  // wrapping to a huge line number.
  const auto last = static_cast<int64_t>(mode->ulYEnd);
  for (;;) {
    const auto line = static_cast<int64_t>(current_line(info, display));
    if (line > last + 2 || line < last - 5) return;
    const uint32_t now = lld_rd32(info->regbase, OVL_COUNTER_27M);
    if (now == start) return;  // the counter stands: nothing would move the raster either
    if (static_cast<uint32_t>(start - now) >= limit) {
      hki_printf(kTrace, "Unable to wait for vblank event.\n");
      return;
    }
  }
}

// Gives 0 when the conversion is not possible or not requested, 1 when it is requested without a
// partner overlay, and 2 when overlay 1 has an active partner. Only 2 changes how the readers are
// set up here.
uint32_t ovlhki_get_wfrc_mode(tag_HKD_DEVICE_INFO* info) {
  const OvlhkiOverlayState& ov1 = g_ovlhki.unit[1];
  if (!info || (ov1.LoopbackFeatureMask & kWfrcPossible) == 0 || g_ovlhki.WfrcRequest == 0) return 0;
  return ov1.PartnerActive ? 2 : 1;
}

uint32_t ovlhki_get_bound_overlay(tag_HKD_DEVICE_INFO*, uint32_t overlay, uint32_t* bound) {
  if (overlay >= OVL_UNITS) return 11;
  const OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  // An overlay without an active partner is reported as bound to itself.
  if (bound) *bound = s.PartnerActive ? s.PartnerOverlay : overlay;
  return 0;
}

// The polarity 0 is only a starting value: in conversion mode 2 setup_reader_do_WFRC replaces it
// with the field opposite to the one on display.
void ovlhki_frc_compensate(tag_HKD_DEVICE_INFO* info) { ovlhki_setup_reader(info, nullptr, 1, 0); }

// Counts the rows of one parity between two inclusive edges: odd rows for polarity 0, even rows
// for any other value. Edges of different parity split evenly; otherwise the parity of the edges
// has one row more. Rows 1 to 5 hold three odd rows (4/2 + 1) and two even ones (4/2). The result
// is cut to 10 bits, so 1024 would become 0.
uint32_t CalcNumOfLines(uint32_t bottom, uint32_t top, uint32_t polarity) {
  const uint32_t d = bottom - top;
  const bool t_odd = top & 1, b_odd = bottom & 1;
  uint32_t n;
  if (t_odd != b_odd) {
    n = (d + 1) / 2;
  } else if (polarity == 0) {
    n = t_odd ? d / 2 + 1 : d / 2;
  } else {
    n = t_odd ? d / 2 : d / 2 + 1;
  }
  return n & 0x3FF;
}

// Returns 1 or 2 for the field on display, 3 for a display that is not interlaced, and 0 when
// there is no answer. Display 2 follows display 0 if that one is interlaced; otherwise, in
// conversion mode 2, it alternates between 1 and 2 on each call, and failing that it gives 3 or is
// treated as display 1.
uint32_t hki_get_display_field_polarity(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  if (!info) return 0;
  if (display == 2) {
    if (lld_rd32(info->regbase, OVL_INTERLACE_REG) & 1) return hki_get_display_field_polarity(info, 0);
    if (ovlhki_get_wfrc_mode(info) == 2) {
      g_ovlhki.Display2Polarity = g_ovlhki.Display2Polarity == 1 ? 2 : 1;
      return g_ovlhki.Display2Polarity;
    }
    if (g_ovlhki.Display2Mode) return 3;
    display = 1;
  }
  if (display > 1) return 0;
  // The interlace bits lie eight apart: bit 0 for display 0 and bit 8 for display 1.
  if (!((lld_rd32(info->regbase, OVL_INTERLACE_REG) >> (8 * display)) & 1)) return 3;
  const uint32_t a = bits16_26(lld_rd32(info->regbase, OVL_ACTIVE_START_REG[display]));
  const uint32_t v = bits16_26(lld_rd32(info->regbase, OVL_VBLANK_START_REG[display]));
  const uint32_t l = current_line(info, display);
  const uint32_t x = (l + 2 < v && l < v / 2) ? (l & 1) : ((l & 1) ^ 1);
  return (x ^ (a & 1)) ? 2 : 1;
}

uint32_t ovlhki_is_picture_available(tag_HKD_DEVICE_INFO*, uint32_t overlay, uint32_t* available) {
  if (overlay >= OVL_UNITS) return 11;
  const OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  if (!s.DelayLineMode) return 11;
  if (available) {
    // The input field descriptor: its waiting picture is taken again, or
    // the picture has fields left to show.
    const OvlFieldDescriptor& in = g_ovl_fd[overlay].Input;
    *available = ovlhki_fd_valid(&in) && (in.Waiting || in.FieldIndex + 1u < in.Picture.nFieldSequenceLength) ? 1 : 0;
  }
  return 0;
}
