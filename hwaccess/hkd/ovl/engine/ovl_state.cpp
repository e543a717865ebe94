// The overlay state machine, its clock, the configuration rows and the
// vertical-line interrupt (see ovl_state.h).
#include "hwaccess/hkd/ovl/engine/ovl_state.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/lld/lld_regs.h"

// clang-format off
const OvlConfigRow kOvlConfigTable[OVL_CONFIG_ROWS] = {
    // look-ahead, loopback delay, display +, display -, settle, pipeline
    {0, 0, 0, 0, 0, 0},  // 0: no source, off, no valid input field
    {1, 2, 1, 1, 4, 3},  // 1: decoder, deep buffer
    {0, 0, 1, 1, 1, 0},  // 2: decoder, no loopback pass
    {0, 2, 1, 1, 3, 2},  // 3: decoder, loopback without a deinterlacing stage
    {1, 2, 1, 1, 4, 3},  // 4: decoder, loopback with Adv, NRP or HDMFD
    {0, 2, 1, 1, 3, 2},  // 5: decoder, loopback with NRHD
    {0, 0, 1, 1, 1, 0},  // 6: row 2 above 30 pictures a second
    {0, 1, 1, 1, 2, 1},  // 7: row 3 likewise
    {1, 1, 1, 1, 3, 2},  // 8: row 4 likewise
    {0, 1, 1, 1, 2, 1},  // 9: row 5 likewise
    {1, 1, 1, 1, 3, 3},  // 10: capture, deep buffer
    {0, 0, 1, 1, 1, 1},  // 11: capture, no loopback pass
    {0, 1, 1, 1, 2, 2},  // 12: capture, loopback without a deinterlacing stage
    {1, 1, 1, 1, 3, 3},  // 13: capture, loopback with Adv, NRP or HDMFD
    {0, 1, 1, 1, 2, 2},  // 14: capture, loopback with NRHD
};
// clang-format on

OvlStateRecord g_ovl_state[OVL_UNITS];

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
// 0xFFFF lies past the displays, so the CallbackDisplay range test in ovlhki_disable_overlay fails
// and no callback is removed.
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kSourceNone = 28;
constexpr uint32_t kDecoderDeepBuffers = 6;
constexpr uint32_t kOtherDeepBuffers = 7;
constexpr uint32_t kHighRate = 30;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// The timer is set to at least n.
void timer_at_least(OvlhkiOverlayState& s, uint32_t n) {
  // A longer wait already running is kept, so a second request cannot shorten a drain.
  if (s.StateMachineTimer < n) s.StateMachineTimer = n & 0xFF;
}

// Goes to OFF at once with no draining state. The timer is not cleared: what is left runs down in
// ovlhki_state_clock without a transition, as OFF has no case there. A partner's readers stop too,
// but its own state is left alone.
void switch_off(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState& s, uint32_t overlay) {
  hki_printf(kTrace, "ovlhki_state_switch OFF %d\n", static_cast<int>(overlay));
  LoopbackRegListHalt(info, &s);
  ovlhki_disable_vlbr(info, overlay);
  ovlhki_disable_overlay(info, &g_vlb_info[overlay]);
  if (s.PartnerActive && s.PartnerOverlay < OVL_UNITS) {
    ovlhki_disable_vlbr(info, s.PartnerOverlay);
    ovlhki_disable_overlay(info, &g_vlb_info[s.PartnerOverlay]);
  }
  s.StateMachineState = OVL_STATE_OFF;
}

void apply_row(VLB_Info* vlb, OvlStateRecord& r, uint32_t row) {
  const OvlConfigRow& c = kOvlConfigTable[row];
  r.ConfigRow = row;
  r.Config = c;
  r.LoopbackEntryDelay = 1;
  r.LoopbackExitDelay = 1;
  r.LoopbackDelay = c.LoopbackDelay;
  r.SourceLookAhead = c.SourceLookAhead;
  // The table's plus and minus are equal in each row, so this comes to the loopback delay: row 4
  // gives 2 + 1 - 1 = 2.
  r.DisplayLookAhead = r.DisplayLookAheadCopy = c.LoopbackDelay + c.DisplayDelayPlus - c.DisplayDelayMinus;
  const OvlhkiOverlayState& s = vlb_state(vlb);
  if (s.PartnerActive && s.PartnerOverlay < OVL_UNITS) {
    OvlStateRecord& p = g_ovl_state[s.PartnerOverlay];
    p.DisplayLookAhead = p.DisplayLookAheadCopy = r.DisplayLookAhead;
    // The partner takes the display look-ahead in any case, but the source look-ahead just when
    // both show the same picture.
    if (vlb->PartnerSharesPicture) p.SourceLookAhead = r.SourceLookAhead;
  }
}

}  // namespace

OvlStateRecord* ovl_state_record(uint32_t overlay) { return overlay < OVL_UNITS ? &g_ovl_state[overlay] : nullptr; }

// The index comes from the position in g_ovlhki.unit; a state outside that array counts as overlay
// 0.
uint32_t ovl_state_overlay(const OvlhkiOverlayState* state) {
  const ptrdiff_t i = state - g_ovlhki.unit;
  return i >= 0 && i < static_cast<ptrdiff_t>(OVL_UNITS) ? static_cast<uint32_t>(i) : 0;
}

// Clears the records alone; StateMachineState in g_ovlhki is not touched here. CallbackDisplay
// needs its own value because 0 is a real display.
void ovl_state_init() {
  std::memset(g_ovl_state, 0, sizeof g_ovl_state);
  for (OvlStateRecord& r : g_ovl_state) r.CallbackDisplay = kNoDisplay;
}

void ovlhki_state_switch(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t request) {
  ovlhki_state_switch_async(info, state, request, 0);
}

// The target of a request is not stored. Leaving DIRECT or the loopback states for another path
// first enters a leaving state, and the caller must ask again once the clock has brought the
// overlay to SETTLING or IDLE.
void ovlhki_state_switch_async(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t request, uint32_t extra) {
  if (!state) return;
  OvlhkiOverlayState& s = *state;
  const uint32_t overlay = ovl_state_overlay(state);
  const OvlStateRecord& r = g_ovl_state[overlay];
  const uint32_t x = extra ? 1 : 0;
  hki_printf(kTrace, "ovlhki_state_switch %d\n", static_cast<int>(request));
  const uint32_t current = s.StateMachineState;
  if (request == current) return;
  if (request == OVL_STATE_OFF) {
    switch_off(info, s, overlay);
    return;
  }
  const auto is = [](uint32_t v, std::initializer_list<uint32_t> set) {
    for (uint32_t e : set) {
      if (v == e) return true;
    }
    return false;
  };
  switch (current) {
    case OVL_STATE_OFF:
      if (request == OVL_STATE_IDLE) s.StateMachineState = OVL_STATE_IDLE;
      break;
    case OVL_STATE_IDLE:
    case OVL_STATE_SETTLING:
      // Nothing is in flight here, so the new state is taken at once; a request for IDLE also cuts
      // a settling wait short.
      if (is(request, {OVL_STATE_IDLE, OVL_STATE_DIRECT, OVL_STATE_LOOPBACK, OVL_STATE_NO_MEMORY})) {
        s.StateMachineState = request;
        s.StateMachineTimer = 0;
      }
      break;
    case OVL_STATE_DIRECT:
      if (is(request, {OVL_STATE_IDLE, OVL_STATE_LEAVING_DIRECT, OVL_STATE_LOOPBACK})) {
        timer_at_least(s, x + 1);
        s.StateMachineState = OVL_STATE_LEAVING_DIRECT;
      }
      break;
    case OVL_STATE_LEAVING_DIRECT:
    // While the pipeline drains, requests other than OFF are ignored; ovlhki_state_clock ends
    // these states.
    case OVL_STATE_LEAVING_LOOPBACK: break;
    case OVL_STATE_LOOPBACK:
    case OVL_STATE_NO_MEMORY:
    case OVL_STATE_NEW_LAYOUT:
      if (current != OVL_STATE_NEW_LAYOUT && request == OVL_STATE_LOOPBACK) {
        // Reached from NO_MEMORY, since an equal request has already returned; loopback resumes
        // once the entry wait has run out.
        if (s.StateMachineTimer == 0) s.StateMachineState = OVL_STATE_LOOPBACK;
      } else if (current != OVL_STATE_NEW_LAYOUT && is(request, {OVL_STATE_NEW_LAYOUT, OVL_STATE_NO_MEMORY})) {
        timer_at_least(s, r.LoopbackEntryDelay + x);
        s.StateMachineState = request;
      } else if (is(request, {OVL_STATE_IDLE, OVL_STATE_DIRECT, OVL_STATE_LEAVING_LOOPBACK})) {
        // The wait must not be 0, because ovlhki_state_clock skips a zero timer and the leaving
        // state would not end by itself. Applying a row sets the delay to 1.
        timer_at_least(s, r.LoopbackExitDelay + x);
        LoopbackRegListPackOp(info, &s, overlay, 3);
        s.StateMachineState = OVL_STATE_LEAVING_LOOPBACK;
      }
      break;
    default: break;
  }
}

void ovlhki_state_clock(OvlhkiOverlayState* state) {
  if (!state) return;
  OvlhkiOverlayState& s = *state;
  const OvlStateRecord& r = g_ovl_state[ovl_state_overlay(state)];
  hki_printf(kTrace, "ovlhki_state_clock state(%d) timer(%d)\n", static_cast<int>(s.StateMachineState),
             static_cast<int>(s.StateMachineTimer));
  // A zero timer means no wait is pending; the test also keeps the decrement below from wrapping.
  if (s.StateMachineTimer == 0) return;
  if (--s.StateMachineTimer != 0) return;
  // A settle count below the delay it follows leaves no further wait.
  const auto rest = [](uint32_t settle, uint32_t spent) { return settle > spent ? settle - spent : 0; };
  switch (s.StateMachineState) {
    case OVL_STATE_LEAVING_DIRECT:
      s.StateMachineState = OVL_STATE_SETTLING;
      s.StateMachineTimer = rest(r.Config.SettleFields, 1);
      break;
    case OVL_STATE_LEAVING_LOOPBACK:
      s.StateMachineState = OVL_STATE_SETTLING;
      // The settle count covers the whole way to IDLE, so the fields already spent leaving come
      // off. Row 4: 1 field leaving, then 4 - 1 = 3 settling. Row 2 leaves 0 after DIRECT, and
      // SETTLING then lasts until a request moves it on.
      s.StateMachineTimer = rest(r.Config.SettleFields, r.LoopbackExitDelay);
      break;
    case OVL_STATE_SETTLING: s.StateMachineState = OVL_STATE_IDLE; break;
    case OVL_STATE_NEW_LAYOUT: s.StateMachineState = OVL_STATE_LOOPBACK; break;
    default: break;
  }
  hki_printf(kTrace, "ovlhki_state_clock to %d\n", static_cast<int>(s.StateMachineState));
}

// Picks the row as a base (1 decoder, 10 other sources) plus an offset for the stage. It also
// updates DeepBuffer and may clear the pass count, so calling it is not a pure query.
uint32_t ovl_config_row_for(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  OvlhkiOverlayState& s = vlb_state(vlb);
  OvlStateRecord& r = g_ovl_state[vlb->Overlay % OVL_UNITS];
  const uint32_t kind = ovl_source_kind(info, s.PhysicalOverlay < OVL_UNITS ? s.PhysicalOverlay : vlb->Overlay);
  if (s.StateMachineState == OVL_STATE_OFF || kind == kSourceNone || !ovlhki_fd_valid(&g_ovl_fd[vlb->Overlay].Input))
    return 0;
  const bool decoder = kind == kOvlSourceDecoder;
  const uint32_t base = decoder ? 1 : 10;
  const uint32_t buffers = r.LastSourceBuffers;
  if (decoder && s.TotalNumOfPasses && buffers >= 1 && buffers <= 3) {
    report(__LINE__, "Loopback does not support sources with less than 4 buffers.");
    s.TotalNumOfPasses = 0;
  }
  r.DeepBuffer =
      decoder ? buffers >= kDecoderDeepBuffers : (buffers >= kOtherDeepBuffers && ovl_danger_zone_bypass != 1);
  // A deep buffer decides alone: row 1 or 10, whatever the loopback stage or the picture rate.
  if (r.DeepBuffer) return base;
  const LoopbackCntrl& c = vlb->LoopbackCntrl;
  uint32_t row = base + 1;
  if (s.TotalNumOfPasses) {
    if (c.ChosenForAdv || c.ChosenForNRP || c.ChosenForHDMFD) row = base + 3;
    else if (c.ChosenForNRHD) row = base + 4;
    else row = base + 2;
  }
  // Moves rows 2 to 5 to rows 6 to 9: a decoder picture with Adv at rate 60 gets 1 + 3 + 4 = 8,
  // while a rate of exactly 30 stays at 4. Other sources must not get this, as 14 + 4 is past the
  // table.
  if (decoder && r.LastRate > kHighRate) row += 4;
  return row;
}

void ovlhki_update_config(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  if (!vlb) return;
  const OvlhkiOverlayState& own = vlb_state(vlb);
  // Two overlays showing one picture share the row of overlay 0, so the choice is made there and
  // apply_row passes the delays on.
  if (vlb->PartnerSharesPicture && own.PartnerActive && own.PartnerOverlay == 0) vlb = &g_vlb_info[0];
  OvlhkiOverlayState& s = vlb_state(vlb);
  OvlStateRecord& r = g_ovl_state[vlb->Overlay % OVL_UNITS];
  const uint32_t row = ovl_config_row_for(info, vlb);
  if (row == r.ConfigRow) return;
  if (s.StateMachineState != OVL_STATE_IDLE) {
    ovlhki_state_switch(info, &s, OVL_STATE_IDLE);
    // From SETTLING the request is granted at once and the row goes in during this call. From
    // DIRECT or loopback the drain has just begun, and a later call applies the row.
    if (s.StateMachineState != OVL_STATE_IDLE) return;
  }
  hki_printf(kTrace, "ovlhki_update_config: switch %d to %d\n", static_cast<int>(r.ConfigRow), static_cast<int>(row));
  apply_row(vlb, r, row);
}

void ovlhki_disable_overlay(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  if (!vlb) return;
  const uint32_t o = vlb->Overlay % OVL_UNITS;
  OvlStateRecord& r = g_ovl_state[o];
  ovlhki_disable_overlay_reader(info, o);
  // Removal uses the callback, overlay and display kept in the record; clearing them afterwards
  // makes a second call remove nothing.
  if (r.CallbackDisplay < HKD_DISPLAYS) {
    if (r.VblankCallback) hki_remove_vblank_callback(info, r.VblankCallback, o, r.CallbackDisplay);
    if (r.VlineCallback) hki_remove_vline_callback(info, r.VlineCallback, o, r.CallbackDisplay);
  }
  r.VblankCallback = r.VlineCallback = nullptr;
  r.CallbackDisplay = kNoDisplay;
}

void ovlhki_setup_vline(tag_HKD_DEVICE_INFO* info, uint32_t display, VLB_Info* vlb) {
  if (display == 2) {
    ovlhki_setup_vline(info, 0, vlb);
    ovlhki_setup_vline(info, 1, vlb);
    return;
  }
  if (display >= HKD_DISPLAYS) {
    report(__LINE__, "ovlhki_setup_vline: Unsupported display.");
    return;
  }
  const ModeInfo* m = disp_mode_info(display);
  if (!m || !vlb) return;
  // The lead into the frame: shorter for a 480-line field.
  const OvlFieldDescriptor& fd = g_ovl_fd[vlb->Overlay % OVL_UNITS].Input;
  const uint32_t polarity =
      ovl_field_polarity(fd.Picture.nFieldSequence, fd.Picture.nFieldSequenceLength, fd.FieldIndex);
  const uint32_t lead = fd.Picture.display_height == 480 && polarity != 3 ? 70 : 220;
  const uint32_t total = m->uwVTotal + 1;
  const uint32_t line = ((m->ulYEnd + lead * total / 1024 + 2) % total) & ~1u;
  if (ovlhki_get_wfrc_mode(info) == 1) return;
  const uint32_t reg = OVL_VLINE_REG[display];
  // Only bits 16 to 26 change; the register's other bits are written back as read.
  const uint32_t v = lld_rd32(info->regbase, reg);
  hkd_reg_write(info, reg, (v & ~(0x7FFu << 16)) | (line & 0x7FF) << 16);
}

int32_t ovlhki_get_video_delay(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  if (o >= OVL_UNITS) return OVL_DELAY_UNKNOWN;
  const OvlhkiOverlayState& s = g_ovlhki.unit[o];
  uint32_t display = ovl_overlay_display[o];
  // An overlay without a display of its own is timed by its partner's.
  if (display >= HKD_DISPLAYS && s.PartnerActive && s.PartnerOverlay < OVL_UNITS)
    display = ovl_overlay_display[s.PartnerOverlay];
  const ModeInfo* mode = display < HKD_DISPLAYS ? disp_mode_info(display) : nullptr;
  if (!mode || !s.DelayLineMode) return OVL_DELAY_UNKNOWN;
  // The state, row and input field are those of the overlay holding the delay lines, while the
  // queue fullness is asked for the overlay itself.
  const uint32_t holder = g_ovl_state[o].DelayOverlay < OVL_UNITS ? g_ovl_state[o].DelayOverlay : o;
  const uint32_t state = g_ovlhki.unit[holder].StateMachineState;
  if (state == OVL_STATE_OFF || state == OVL_STATE_IDLE) return OVL_DELAY_UNKNOWN;
  // The pictures between input and output.
  uint32_t count = 0, fields = 0;
  if (HKI_GetDLMFullness(info, o, &count, &fields) != 0) count = 0;
  count += g_ovl_state[holder].Config.PipelineDelay;
  if (ovlhki_fd_valid(&g_ovl_fd[holder].Input) && g_dl_lines[holder].num_slots) ++count;
  // The product is formed in 64 bits, then cut to whole ms. Two queued pictures, a pipeline delay
  // of 3 and a valid input field at 16683 us give 6 x 16683 / 1000 = 100.
  return static_cast<int32_t>(uint64_t{count} * mode->ulFieldPeriodUs / 1000);
}
