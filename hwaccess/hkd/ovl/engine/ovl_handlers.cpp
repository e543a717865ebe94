// The overlay interrupt handlers (see ovl_handlers.h).
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

// Display timing drives video overlays through two separate paths that share this record. The
// per-field path settles a pending bind or unbind, shifts the delay lines, derives the field
// polarities, then fetches and processes the field and its readers. The vertical-blank path takes
// pictures from a display list, repeats or retries a held one, and steps loopback and the decoder.
// Flags here carry work from one interrupt to a later one, such as a retry, an armed VBI restore
// or pending graphics words, and are cleared once served. The record must be zeroed by the init
// function before the first interrupt.
OvlHandlerRecord g_ovl_handlers;

namespace {

constexpr uint32_t kTrace = 0x20008000;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kSourceCapture = 20;
// Compared with a strict greater-than, so totals of 1000000 us and up pass.
constexpr uint32_t kOneSecondUs = 999999;
constexpr uint32_t kVbiControl[HKD_DISPLAYS] = {0x1368, 0x1B68};
constexpr uint32_t kWfrcForceReg = 0x78;  // bit 1: the frame-rate conversion's interrupt force

// An overlay index out of range gives 0xFFFF, which callers reject with the same "greater than 1"
// test as an overlay on no display.
uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }

// The counter is inverted so that elapsed time is the later reading minus the earlier one. With
// unsigned arithmetic the difference stays right across one wrap.
uint32_t now_ticks(tag_HKD_DEVICE_INFO* info) { return ~rd(info, OVL_COUNTER_27M); }

// Ticks of 27 MHz in microseconds, through the reference frequency.
uint32_t ticks_to_us(tag_HKD_DEVICE_INFO* info, uint32_t ticks) {
  // Half the reference frequency is the tick rate: 54000000 Hz gives 27000 ticks per millisecond,
  // so 27000 ticks become 1000 us. The product is formed in 64 bits so that a large tick count
  // doesn't overflow, and a frequency too low to give a whole tick per millisecond yields 0
  // instead of a division by zero.
  const uint64_t per_ms = hkd_get_ref_freq(info) / 2 / 1000;
  return per_ms ? static_cast<uint32_t>(uint64_t{ticks} * 1000 / per_ms) : 0;
}

// The overlay lands in bits 14 and 15, which both event ids leave clear: the start event 0x23A10
// for overlay 1 is logged as 0x27A10.
void log_event(tag_HKD_DEVICE_INFO* info, uint32_t id, uint32_t overlay) {
  hkd_log_SwEvent(info, id | (overlay & 3u) << 14, 0);
}

// The new master takes over the old one's delay lines, heartbeat,
// callbacks, input descriptor, state and loopback settings.
void take_over(tag_HKD_DEVICE_INFO* info, uint32_t to, uint32_t from) {
  // Expects the roles to be settled already: rebind sets the partner fields and
  // PartnerSharesPicture first, and they are read here for the heartbeat.
  OvlhkiOverlayState& n = g_ovlhki.unit[to];
  OvlhkiOverlayState& f = g_ovlhki.unit[from];
  OvlStateRecord& sn = g_ovl_state[to];
  OvlStateRecord& sf = g_ovl_state[from];
  VLB_Info* vn = ovl_vlb_info(to);
  VLB_Info* vf = ovl_vlb_info(from);
  sn.LoopbackDelay = sf.LoopbackDelay;
  std::memcpy(static_cast<void*>(n.FieldDescriptors), f.FieldDescriptors,
              sizeof(OvlFieldDescriptor) * OVL_SOURCE_LINE_ELEMENTS);
  dl_replace(to, from, n.FieldDescriptors, f.FieldDescriptors);
  // The raw copy left each picture pointing at a surface inside the old master's array. Each is
  // pointed at its own copy, or the new master would go on using descriptors that belong to the
  // other overlay.
  for (uint32_t i = 0; i < OVL_SOURCE_LINE_ELEMENTS; ++i)
    n.FieldDescriptors[i].Picture.surface = &n.FieldDescriptors[i].Surface;
  sn.SourceLookAhead = sf.SourceLookAhead;
  sn.DisplayLookAhead = sf.DisplayLookAhead;
  sn.DisplayLookAheadCopy = sf.DisplayLookAheadCopy;
  ovlhki_hb_replace(info, to, from);
  // Without an active partner the overlay stands in for its own partner. After an unbind that
  // passes OV0's own physical overlay; after a bind, OV1 passes that of OV0.
  const uint32_t partner = n.PartnerActive && n.PartnerOverlay < OVL_UNITS ? n.PartnerOverlay : to;
  ovlhki_hb_dualsource(info, to, vn->PartnerSharesPicture ? 1 : 0, g_ovlhki.unit[partner].PhysicalOverlay);
  n.DelayLineMode = f.DelayLineMode;
  // The callbacks move to the new master on the display they were on.
  const uint32_t d = sf.CallbackDisplay;
  // A CallbackDisplay of 2 is a valid setting of its own, but its callbacks are registered on list
  // 0. Any other value outside the displays means nothing is registered, so the block below is
  // skipped.
  const uint32_t list = d == 2 ? 0 : d;
  if (d < HKD_DISPLAYS || d == 2) {
    // Both callbacks leave the old master before either is added for the new one, so neither is
    // registered for both overlays at once.
    if (sf.VblankCallback) hki_remove_vblank_callback(info, sf.VblankCallback, from, list);
    if (sf.VlineCallback) hki_remove_vline_callback(info, sf.VlineCallback, from, list);
    if (sf.VlineCallback) hki_add_vline_callback(info, sf.VlineCallback, to, list);
    if (sf.VblankCallback) hki_add_vblank_callback(info, sf.VblankCallback, to, list);
  }
  sn.VblankCallback = sf.VblankCallback;
  sn.VlineCallback = sf.VlineCallback;
  sn.CallbackDisplay = d;
  // The old master forgets its callbacks, so a later take-over from it can't remove or add them a
  // second time.
  sf.VblankCallback = sf.VlineCallback = nullptr;
  sf.CallbackDisplay = kNoDisplay;
  OvlFieldDescriptor& in = g_ovl_fd[to].Input;
  std::memcpy(static_cast<void*>(&in), &g_ovl_fd[from].Input, sizeof in);
  // Same repair as for the field descriptors: the copied pointer still refers to the old master's
  // surface.
  in.Picture.surface = &in.Surface;
  n.StateMachineState = f.StateMachineState;
  n.StateMachineTimer = f.StateMachineTimer;
  sn.ConfigRow = sf.ConfigRow;
  sn.Config = sf.Config;
  sn.LoopbackEntryDelay = sf.LoopbackEntryDelay;
  sn.LoopbackExitDelay = sf.LoopbackExitDelay;
  // The loopback settings, but for the new master's own buffers.
  const uint8_t pass_set = vn->LoopbackCntrl.PassSet;
  const uint8_t requested = vn->LoopbackCntrl.RequestedDisplayBuffers;
  vn->LoopbackCntrl = vf->LoopbackCntrl;
  vn->LoopbackCntrl.PassSet = pass_set;
  vn->LoopbackCntrl.RequestedDisplayBuffers = requested;
  n.LoopbackEnabled = f.LoopbackEnabled;
  n.LoopbackMode = f.LoopbackMode;
  n.LoopbackFeatureMask = f.LoopbackFeatureMask;
  // The old master's allocation isn't inherited; the new master starts with its buffers marked as
  // not allocated.
  vn->BuffersAllocated = 0;
}

// A pending bind or unbind of OV0 and OV1: the roles change, the requester
// gets its answer, and the handler goes on with the new master.
uint32_t rebind(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  OvlHkiDevice& g = g_ovlhki;
  // Bit 1 of BindState marks a pending request and bit 0 its direction: 3 asks for a bind and ends
  // as 1, 2 asks for an unbind and ends as 0. With bit 1 clear, the overlay passes through
  // unchanged.
  if (!(g.BindState & 2)) return o;
  const bool bind = (g.BindState & 1) != 0;
  OvlhkiOverlayState& s0 = g.unit[0];
  OvlhkiOverlayState& s1 = g.unit[1];
  VLB_Info* v0 = ovl_vlb_info(0);
  VLB_Info* v1 = ovl_vlb_info(1);
  uint32_t to = 0, from = 1;
  if (bind) {
    g.Bound = 1;
    s0.PartnerActive = s1.PartnerActive = 1;
    s0.PartnerOverlay = 1;
    s1.PartnerOverlay = 0;
    g_ovl_state[0].DelayOverlay = g_ovl_state[1].DelayOverlay = 1;
    // OV0's sharing flag decides for the pair. When it is set, OV1 keeps physical overlay 1; when
    // clear, both use physical overlay 0.
    const uint32_t share = v0->PartnerSharesPicture ? 1 : 0;
    v0->PartnerSharesPicture = v1->PartnerSharesPicture = share;
    s0.PhysicalOverlay = 0;
    s1.PhysicalOverlay = share;
    g_ovl_deint_reset = 1;
    // OV1 is the master of a bound pair, so a bind moves the state from OV0 to OV1 and an unbind
    // moves it back.
    to = 1;
    from = 0;
  } else {
    g.Bound = 0;
    s0.PartnerActive = s1.PartnerActive = 0;
    s0.PhysicalOverlay = 0;
    s1.PhysicalOverlay = 1;
    g_ovl_state[0].DelayOverlay = 0;
    v0->PartnerSharesPicture = v1->PartnerSharesPicture = 0;
  }
  // Has to follow the role changes above, which it reads, and precede the reply, so the requester
  // is answered only once the new master holds the state.
  take_over(info, to, from);
  if (!bind) ovlhki_enable_overlay(info, 1, 1, 0, 0);
  g.BindState = bind ? 1 : 0;
  const uint32_t one = 1;
  ovlhki_reply(info, g.PendingBindMessage, &one, 1);
  g.PendingBindMessage = 0;
  return to;
}

}  // namespace

// Zero is the idle value of the flags, and a zero LastCallTime tells the per-field handler that
// there is no earlier call to measure from.
void ovl_handlers_init() { std::memset(&g_ovl_handlers, 0, sizeof g_ovl_handlers); }

void ovlhki_ovl_handler(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  if (o >= OVL_UNITS) return;
  OvlHandlerRecord& h = g_ovl_handlers;
  // 1. The statistics' start.
  const uint32_t start = now_ticks(info);
  uint32_t cache[OVL_PERF_COUNTER_COUNT];
  for (uint32_t i = 0; i < OVL_PERF_COUNTER_COUNT; ++i) cache[i] = rd(info, OVL_PERF_COUNTERS + 4 * i);
  // Gaps are added before the early exits, while handler time and the call count grow only on a
  // complete pass. A stretch with the state machine off therefore still lengthens the published
  // interval.
  if (h.LastCallTime) h.RunningBetweenUs += ticks_to_us(info, start - h.LastCallTime);
  h.LastCallTime = start;
  hki_printf(kTrace, "ovlhki_ovl_handler %d\n", static_cast<int>(o));
  log_event(info, OVL_HANDLER_EVENT_START, o);
  // 2. A pending bind or unbind.
  o = rebind(info, o);

  VLB_Info* vlb = ovl_vlb_info(o);
  OvlhkiOverlayState& s = vlb_state(vlb);
  // 3. The partner and the displays.
  const bool partner = s.PartnerActive && s.PartnerOverlay < OVL_UNITS && s.PartnerOverlay != o;
  VLB_Info* pvlb = partner ? ovl_vlb_info(s.PartnerOverlay) : nullptr;
  const uint32_t display = display_of(o);
  const uint32_t pdisplay = partner ? display_of(s.PartnerOverlay) : kNoDisplay;
  // A bound overlay with no display of its own still runs if its partner has one. Only when
  // neither is on display 0 or 1 does the handler stop, after logging the end event to keep the
  // pair balanced.
  if (display > 1 && (!partner || pdisplay > 1)) {
    log_event(info, OVL_HANDLER_EVENT_END, o);
    hki_printf(kTrace, "ovlhki_ovl_handler: invalid display %d\n", static_cast<int>(display));
    return;
  }
  // 4. The state's clock.
  ovlhki_state_clock(&s);
  if (s.StateMachineState != OVL_STATE_OFF) {
    // 5. The delay lines move a field.
    LoopbackRegListDLShift(info, &s);
    // Each overlay has two delay lines, at its own index and at index plus 3. The partner's second
    // line moves with the master's, but its first moves only when it shares the picture, the same
    // case in which its next descriptor is fetched below.
    dl_shift(o);
    dl_shift(o + 3);
    if (partner) {
      dl_shift(s.PartnerOverlay + 3);
      if (pvlb->PartnerSharesPicture) dl_shift(s.PartnerOverlay);
    }
    // A capture's VBI restore on its display.
    if (ovl_source_kind(info, o) == kSourceCapture && display < HKD_DISPLAYS && h.DisplayVbiRestore[display] &&
        h.DisplayVbiEnable[display] && rd(info, OVL_VBI_OFFSET_REG[display]) != 0) {
      const uint32_t v = rd(info, kVbiControl[display]);
      // Counterpart of the vertical-blank handler, which clears this bit when a captured picture
      // is shown. Clearing the flag makes the restore happen once per request.
      hkd_reg_write(info, kVbiControl[display], v | 1u << 2);
      h.DisplayVbiRestore[display] = 0;
    }
    if (display < HKD_DISPLAYS) SetDisplayClock(info, disp_mode_info(display), display, s.SourceIndex, o);
    // The partner's display gets its clock set only if it differs, so one display isn't set twice
    // in a field.
    if (partner && pdisplay < HKD_DISPLAYS && pdisplay != display)
      SetDisplayClock(info, disp_mode_info(pdisplay), pdisplay, s.SourceIndex, o);
    HKI_IncrementTick(info, o);
    const OvlStateRecord& st = g_ovl_state[o];
    const uint32_t callbacks =
        st.CallbackDisplay < HKD_DISPLAYS || st.CallbackDisplay == 2 ? st.CallbackDisplay : display;
    ovlhki_setup_vline(info, callbacks, vlb);
    // The polarities of this field.
    OvlFieldRecord& rec = g_ovl_fd[o];
    // Display 2 is a callback setting with no polarity to query, so the overlay's own display is
    // asked instead.
    const uint32_t p = hki_get_display_field_polarity(info, callbacks == 2 ? display : callbacks);
    rec.DisplayPolarity = p;
    // Each stage starts from the one before and swaps 1 and 2 for an odd number of fields. With
    // display polarity 1, SettleFields 1, SourceLookAhead 2 and DisplayLookAhead 1, the input is
    // 2, loopback 2 and the readers 1.
    rec.InputPolarity = ovl_swap_polarity(p, st.Config.SettleFields);
    rec.LoopbackPolarity = ovl_swap_polarity(rec.InputPolarity, st.SourceLookAhead);
    rec.ReaderPolarity = ovl_swap_polarity(rec.LoopbackPolarity, st.DisplayLookAhead);
    // The field's picture, its processing and the readers.
    ovlhki_get_next_fd(info, vlb);
    if (partner && pvlb->PartnerSharesPicture) ovlhki_get_next_fd(info, pvlb);
    ovlhki_process_fd(info, info->dev_state, o);
    ovlhki_process_readers(info, info->dev_state, o);
    if (h.VideoDelayEnabled[o]) hkd_service_ops()->ovl_video_delay(info, o);
    if (partner && h.VideoDelayEnabled[s.PartnerOverlay]) hkd_service_ops()->ovl_video_delay(info, s.PartnerOverlay);
    // The statistics' end.
    const uint32_t end = now_ticks(info);
    h.RunningHandlerUs += ticks_to_us(info, end - start);
    for (uint32_t i = 0; i < OVL_PERF_COUNTER_COUNT; ++i)
      h.RunningCache[i] += rd(info, OVL_PERF_COUNTERS + 4 * i) - cache[i];
    ++h.RunningCalls;
    // Fields 16683 us apart bring the total to 1000980 at the sixtieth gap, which publishes and
    // restarts the totals. Between such moments Published keeps the last full set.
    if (h.RunningBetweenUs > kOneSecondUs) {
      h.Published.Calls = h.RunningCalls;
      h.Published.HandlerTimeUs = h.RunningHandlerUs;
      h.Published.BetweenCallsUs = h.RunningBetweenUs;
      std::memcpy(h.Published.Cache, h.RunningCache, sizeof h.RunningCache);
      h.RunningCalls = h.RunningHandlerUs = h.RunningBetweenUs = 0;
      std::memset(h.RunningCache, 0, sizeof h.RunningCache);
    }
  }
  // 6.
  log_event(info, OVL_HANDLER_EVENT_END, o);
}

namespace {

constexpr uint32_t kSourceDecoder = 21;
constexpr uint32_t kWindowEnd[OVL_UNITS] = {0x1214, 0x1A14, 0x1614};
constexpr uint32_t kLoopbackBusyWrap = 6;

// A held or listed picture with a zero in any of these sizes isn't processed; a zeroed record
// fails here.
bool sizes_set(const tag_PICT_DESC& p) {
  return p.coded_width && p.coded_height && p.display_width && p.display_height;
}

// The vertical line just after the last line a directly read decoder
// overlay reads (a later one of another such overlay on the display wins).
void decoder_vline(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t display, uint32_t blank_start) {
  uint32_t line = 0;
  for (uint32_t k = 0; k < OVL_UNITS; ++k) {
    if (display_of(k) != display || ovl_source_kind(info, k) != kSourceDecoder) continue;
    const OvlhkiOverlayState& s = g_ovlhki.unit[k];
    // The overlay being handled was already checked by the caller. Others count only if they have
    // no loopback passes or are read directly.
    if (k != o && s.TotalNumOfPasses && !s.DirectRead) continue;
    uint32_t l = ((rd(info, kWindowEnd[k]) >> 16) & 0x7FF) + 1;
    // Rounded up to an even line and kept before the blank. A last line of 480 gives 481, then
    // 482; a last line of 479 gives 480, which drops to 478 if the blank starts at 480.
    l = (l + 1) & ~1u;
    if (l >= blank_start) l -= 2;
    if (l > line) line = l;
  }
  // In this mode the line is set to the largest value its 11 bits hold, whatever the windows say.
  if (ovlhki_get_wfrc_mode(info) == 1) line = 0x7FF;
  const uint32_t reg = OVL_VLINE_REG[display];
  hkd_reg_write(info, reg, (rd(info, reg) & ~(0x7FFu << 16)) | (line & 0x7FF) << 16);
}

// A captured picture's subcarrier phase on display 1 is measured only once
// the raster stands at or above line 521 of its frame. The wait is bounded:
// after kSchPhasePolls snapshots, or kSchPhaseWaitTicks of the 27 MHz counter
// (more than a frame), the phase control runs where the raster is.
constexpr uint32_t kSchPhaseLine = 521;
constexpr uint32_t kSchPhasePolls = 4096;
// 1080000 ticks, which is 40 ms at 27 MHz.
constexpr uint32_t kSchPhaseWaitTicks = 27000 * 40;

void wait_for_phase_line(tag_HKD_DEVICE_INFO* info) {
  const uint32_t start = now_ticks(info);
  for (uint32_t poll = 0; poll < kSchPhasePolls; ++poll) {
    SS_Struct ss = {};
    ss.WhichDisplay = 1;
    ovl_snapshot(info, &ss);
    if (ss.line <= kSchPhaseLine) return;
    // The time limit normally ends a long wait; the poll count ends it even if the counter stands
    // still. Either way the caller carries on.
    if (now_ticks(info) - start >= kSchPhaseWaitTicks) break;
  }
  hki_printf(kTrace, "Unable to wait for the subcarrier-phase line.\n");
}

// Writes back the offset that a mode 2 record armed, once. It is called where the held picture
// continues, not where a new one is taken from the list.
void restore_vbi(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t display) {
  OvlVbiRestore& v = g_ovl_handlers.VbiRestore[o];
  if (!v.Armed || display >= HKD_DISPLAYS) return;
  hkd_reg_write(info, OVL_VBI_OFFSET_REG[display], v.Value);
  v.Armed = 0;
}

}  // namespace

void ovlhki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t index) {
  if (o >= OVL_UNITS) return;
  OvlHandlerRecord& h = g_ovl_handlers;
  OvlLegacyRecord& L = g_ovl_legacy[o];
  VLB_Info* vlb = ovl_vlb_info(o);
  OvlhkiOverlayState& s = vlb_state(vlb);
  void* data = info->dev_state;
  // 1.
  hki_printf(kTrace, "ovlhki_vblank_handler %d %d\n", static_cast<int>(o), static_cast<int>(index));
  log_event(info, OVL_HANDLER_EVENT_START, o);
  uint32_t t = rd(info, OVL_COUNTER_27M);
  // An all-ones reading is read once more before use, since inverted it would become time 0.
  if (t == 0xFFFFFFFFu) t = rd(info, OVL_COUNTER_27M);
  t = ~t;
  h.VblankInterval[o] = t - h.LastVblankTime[o];
  h.LastVblankTime[o] = t;
  L.Processing = 0;
  // 2. The display.
  const uint32_t d = display_of(o);
  if (d > 1) {
    log_event(info, OVL_HANDLER_EVENT_END, o);
    return;
  }
  const ModeInfo* mode = disp_mode_info(d);
  const uint32_t blank_start = (rd(info, OVL_VBLANK_START_REG[d]) >> 16) & 0x7FF;
  // 3. The clock, the shown polarity and the list's tick.
  SetDisplayClock(info, mode, d, s.SourceIndex, o);
  SS_Struct ss = {};
  ss.WhichDisplay = d;
  ovl_snapshot(info, &ss);
  const uint32_t scanned = (ss.line & 1) ^ (ss.line + 2 < blank_start ? 1u : 0u);
  const uint32_t first = (mode->uwYStart + static_cast<uint32_t>(vlb->PanScanResult.DestTop[0])) & 1;
  s.ShownPolarity = scanned != first ? 2 : 1;
  HKI_IncrementTick(info, o);
  uint32_t kind = 0, instance = 0;
  HKI_GetSource(info, o, nullptr, &kind, &instance);
  // 4.
  if (kind == kSourceDecoder && (!s.TotalNumOfPasses || s.DirectRead)) decoder_vline(info, o, d, blank_start);
  // 5. The loopback stopped at this vertical blank.
  if (L.DisableAtVblank) {
    // While a dispatch is still running the request stays set and each vertical blank ends here,
    // so no picture is processed until loopback is fully off.
    if (!s.StillDispatching) {
      ovlhki_disable_vlbw(info, o);
      ovlhki_disable_vlbr(info, o);
      ovlhki_setup_dummy_scan(info, o);
      L.DisableAtVblank = 0;
      s.VLBWEnabled = 0;
    }
    log_event(info, OVL_HANDLER_EVENT_END, o);
    return;
  }
  // Loopback steps run on these paths only if a started sequence and a nonzero pass count go
  // together, or both are absent.
  const auto passes_agree = [&] { return (L.SequenceStarted != 0) == (s.TotalNumOfPasses != 0); };
  if (h.Retry[o]) {
    // 6. The held picture again.
    h.Retry[o] = 0;
    L.LoopbackBusy = 0;
    if (sizes_set(L.Pending) && ovlhki_process_PictDesc(info, data, &L.Pending, o, 1) == 0) {
      ovlhki_process_vblank(info, data, o);
      if (passes_agree()) ovlhki_process_lb(info, data, o);
    }
  } else {
    // 7. The next picture of the list.
    tag_PICT_DESC* p = HKI_GetFrmDispList(info, o);
    if (p && kind == kSourceDecoder && L.CatchUp) {
      hki_printf(kTrace, "Warning: VDC oversubmitted. Trying to catch up.\n");
      // A new decoder picture can't be taken while older steps are owed, so they are run off at
      // once. With no new picture, the branch below pays back just one per vertical blank.
      while (L.CatchUp) {
        ovlhki_process_lb(info, data, o);
        --L.CatchUp;
        ovlhki_process_vblank(info, data, o);
      }
    }
    if (!p && L.CatchUp) {
      ovlhki_process_lb(info, data, o);
      --L.CatchUp;
      restore_vbi(info, o, d);
      ovlhki_process_vblank(info, data, o);
    } else if (!p) {
      if (!g_ovlhki.words[o].Enabled) ovlhki_disable_overlay(info, vlb);
      // The held picture still has fields to show: with a length of 3, index 1 continues and index
      // 2 doesn't.
      if (L.FieldIndex + 1 < L.Pending.nFieldSequenceLength && sizes_set(L.Pending)) {
        if (ovlhki_process_PictDesc(info, data, &L.Pending, o, 0) == 0) {
          restore_vbi(info, o, d);
          ovlhki_process_vblank(info, data, o);
          if (kind == kSourceDecoder && L.SequenceStarted) {
            if (L.ParallelMode) {
              // Only marked here: the pending-step block near the end of this same call runs the
              // loopback step and the dispatch, unless an earlier dispatch is still busy.
              s.OpListPending = 1;
            } else {
              if (passes_agree()) ovlhki_process_lb(info, data, o);
              ovlhki_vdc_lb(info, o);
            }
          }
        }
      } else {
        HKI_VblankProcessCall(info, o);
        // A decoder picture with a loopback step already pending isn't reprocessed, and a
        // repeating one is cut down to a single field from index 0.
        if (kind == kSourceDecoder && s.TotalNumOfPasses && !s.DirectRead && s.OpListPending == 1) {
          h.Reprocess[o] = 0;
          if (L.Pending.field_repeat > 1) {
            L.Pending.nFieldSequenceLength = 1;
            L.Pending.nFieldSequence = 3;
            L.Pending.field_repeat = 1;
            L.FieldIndex = 0;
          }
        }
        if (sizes_set(L.Pending)) {
          if (h.Reprocess[o] == 1) {
            L.Processing = 1;
            if (ovlhki_process_PictDesc(info, data, &L.Pending, o, 0) == 0) {
              restore_vbi(info, o, d);
              ovlhki_process_vblank(info, data, o);
              if (kind == kSourceDecoder && L.SequenceStarted) {
                if (passes_agree()) ovlhki_process_lb(info, data, o);
                ovlhki_vdc_lb(info, o);
              }
            }
          } else {
            // Nothing is left to repeat, so loopback gets its last step. Clearing SequenceStarted
            // also keeps the pending-step block below from running that step again.
            ovlhki_process_lb(info, data, o);
            L.SequenceStarted = 0;
          }
          h.Reprocess[o] = 0;
          if (kind == kSourceDecoder) hkd_reg_write(info, 0x12FC, rd(info, 0x12FC) & ~(1u << 29));
        }
      }
      if (!g_ovlhki.words[o].Enabled) ovlhki_disable_overlay(info, vlb);
    } else if (sizes_set(*p)) {
      if (d == 1 && kind == kSourceCapture && g_hkd_disp.display[1].colour_field_enabled == 1) {
        // Must come before the phase control, which acts on where the raster stands.
        wait_for_phase_line(info);
        SCHPhaseControl(info, &g_hkd_disp.display[1].sch, &p->subphase_valid, p->subphase, 1);
      }
      if (ovlhki_process_PictDesc(info, data, p, o, 1) == 0) {
        ovlhki_process_vblank(info, data, o);
        if (kind == kSourceCapture && d < HKD_DISPLAYS) {
          // The capture's VBI bit: cleared now, set again on the next field.
          if (h.DisplayVbiRestore[d] && h.DisplayVbiEnable[d]) {
            // DisplayVbiRestore is left set on purpose: it is what makes the per-field handler set
            // the bit again.
            hkd_reg_write(info, kVbiControl[d], rd(info, kVbiControl[d]) & ~(1u << 2));
          }
          if (L.SequenceStarted && passes_agree()) ovlhki_process_lb(info, data, o);
        } else if (kind == kSourceDecoder && L.ParallelMode && s.LoopbackEnabled && L.SequenceStarted) {
          ovlhki_process_lb(info, data, o);
        }
      }
      h.Reprocess[o] = 0;
    }
  }
  // 8. The decoder's next pictures.
  if (L.LoopbackBusy) {
    // Once nonzero, the count holds the decoder back for five vertical blanks, going 1, 2, 3, 4, 5
    // and then 0, unless a retry clears it sooner.
    L.LoopbackBusy = static_cast<uint8_t>(L.LoopbackBusy + 1u >= kLoopbackBusyWrap ? 0 : L.LoopbackBusy + 1);
  } else {
    hki_printf(kTrace, " WakeUp Decoder\n");
    if (kind == kSourceDecoder) {
      uint32_t shared = 0;
      HKI_GetSource(info, o, &shared, nullptr, nullptr);
      const uint32_t physical = HKI_GetPhysicalOverlay(info, kind, instance);
      if (physical == 3 || (physical >= 5 && physical <= 7)) shared = shared ? 0 : 1;
      // In frame-rate conversion mode 1 the decoder's list is walked from the virtual-timer line
      // handler instead.
      if (!shared && ovlhki_get_wfrc_mode(info) != 1) {
        // With passes waiting outside parallel mode the decoder's release
        // paces the list through the loopback step; a walk that finds
        // nothing takes this field's loopback output back.
        const bool pending = s.TotalNumOfPasses && !L.ParallelMode && s.VLBTableWrite != s.VLBTableRead;
        vlb->DispatchRequest = pending ? 1 : 0;
        const uint32_t found =
            hkd_service_ops()->vdc_walk_list(info, 0, instance, pending ? ovlhki_vdc_lb : nullptr, o);
        if (!found && pending) {
          s.CurrentReadBuffer = -1;
          s.DisplayBufWrite = static_cast<uint8_t>(vlb->LatestRingWrite);
          vlb->DispatchPosition = s.VLBTableRead & 0xFFu;
        }
      }
    }
  }
  // 9. A pending loopback step.
  if (s.OpListPending && !s.StillDispatching) {
    if (L.SequenceStarted) ovlhki_process_lb(info, data, o);
    DispatchLoopbackOperation_CmndList(info, &s, 0, o);
  }
  // 10.
  if (h.VideoDelayEnabled[o]) hkd_service_ops()->ovl_video_delay(info, o);
  log_event(info, OVL_HANDLER_EVENT_END, o);
}

// Applies one VBI record and uses up one of its pending counts, stopping at zero. Without a valid
// display the count still goes down but no register is written. The result is 0 in every case.
uint32_t SetVbiOffset(tag_HKD_DEVICE_INFO* info, tag_VBI_RECORD* r, uint32_t overlay, uint32_t display) {
  if (!r) return 0;
  if (display < HKD_DISPLAYS) {
    hkd_reg_write(info, OVL_VBI_OFFSET_REG[display], r->offset);
    if (r->pending) --r->pending;
    if (overlay < OVL_UNITS) {
      OvlVbiRestore& v = g_ovl_handlers.VbiRestore[overlay];
      if (r->mode == 2) {
        // Mode 2 lasts for one vertical blank: the restore value is armed now and written by a
        // later one. Other modes disarm, so a stale restore can't overwrite the offset just set.
        v = {1, r->tag, {}, r->restore_value};
      } else {
        v.Armed = 0;
      }
    }
  } else if (r->pending) {
    --r->pending;
  }
  return 0;
}

uint32_t CheckVbiFieldPolarity(tag_HKD_DEVICE_INFO*, const tag_VBI_RECORD*, const ModeInfo*, uint32_t, uint32_t) {
  return 0;
}

void ovlhki_get_vbi_passthrough(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  if (!vlb || vlb->Overlay >= OVL_UNITS) return;
  uint32_t kind = 0, instance = 0;
  HKI_GetSource(info, vlb->Overlay, nullptr, &kind, &instance);
  g_ovl_fd[vlb->Overlay].VbiPassThrough = HKI_IsVbiPassThroughEx(info, kind, instance, vlb->Overlay, vlb->Overlay);
}

// Serves a capture whose overlay isn't enabled. A retry comes first, then an armed restore, then a
// new record, one per vertical blank. A mode 2 record thus takes two blanks, one for its offset
// and one for the value put back.
void vbi_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t capture, uint32_t display) {
  if (display == kNoDisplay || display >= HKD_DISPLAYS) return;
  const uint32_t o = HKI_GetOvlIndex(info, kSourceCapture, capture, display);
  if (o >= OVL_UNITS || g_ovlhki.words[o].Enabled) return;
  OvlHandlerRecord& h = g_ovl_handlers;
  tag_VBI_RECORD* r = nullptr;
  if (h.Retry[o]) {
    h.Retry[o] = 0;
    r = h.SavedVbi[o];
    if (!r) return;
  } else if (h.VbiRestore[o].Armed) {
    hkd_reg_write(info, OVL_VBI_OFFSET_REG[display], h.VbiRestore[o].Value);
    h.VbiRestore[o].Armed = 0;
    return;
  } else {
    r = HKI_GetFrmVbiPassThrough(info, o);
    if (!r) return;
    // Only the pointer is kept, so the record has to stay valid for a possible retry.
    h.SavedVbi[o] = r;
  }
  if (HKI_IsVbiPassThrough(info, kSourceCapture, capture, o)) SetVbiOffset(info, r, o, display);
}

void graphics_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t display) {
  OvlHandlerRecord& h = g_ovl_handlers;
  if (display == 0 && h.GraphicsPending) {
    static constexpr uint32_t kRegs[4] = {0x1144, 0x1148, 0x1138, 0x113C};
    for (uint32_t i = 0; i < 4; ++i) hkd_reg_write(info, kRegs[i], h.GraphicsWords[i]);
    h.GraphicsPending = 0;
  }
  // Removes itself on each run, so every update needs a new registration. On a display other than
  // 0 the pending words are left untouched.
  hki_remove_vblank_callback(info, graphics_vblank_handler, 0, display);
}

// Raises the force bit that the virtual-timer line handler lowers again; outside mode 1 both leave
// the register alone.
void ovlhki_vtimer_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t) {
  if (ovlhki_get_wfrc_mode(info) != 1) return;
  hkd_reg_write(info, kWfrcForceReg, rd(info, kWfrcForceReg) | 1u << 1);
}

void ovlhki_vtimer_vline_handler(tag_HKD_DEVICE_INFO* info) {
  if (ovlhki_get_wfrc_mode(info) != 1) return;
  hkd_reg_write(info, kWfrcForceReg, rd(info, kWfrcForceReg) & ~(1u << 1));
  // Walks the list of instance 0 without a loopback callback, taking the place of the walk that
  // the vertical-blank handler skips in this mode.
  hkd_service_ops()->vdc_walk_list(info, 0, 0, nullptr, 0);
}

void ovlhki_vline_handler() {}
