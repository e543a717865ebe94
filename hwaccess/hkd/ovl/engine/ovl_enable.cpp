// An overlay enabled or disabled: its delay lines, its state machine and
// configuration, the heartbeat or the legacy vertical-blank handler on the
// display it follows, and the display list's processing of its source.
#include <cstring>

#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/deint/pulldown.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"

// Switches one overlay on or off through its global records. Enabling opens the source's display
// list where needed, chooses the display that drives the callbacks, and then prepares a slave, a
// delay-line master or a legacy master; only masters register callbacks here. The partner fields
// and `PhysicalOverlay` are read throughout, so they must be set before the call. Both directions
// end by dropping the pending picture and the input field.
uint32_t g_ovl_deint_reset = 0;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_scale";
constexpr uint32_t kTrace = 0x20008000;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kHdDisplayKind = 144;
constexpr uint32_t kDisplayLineEntries = 8;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// Overlay units are bounded by `OVL_UNITS`, this table by `HKD_OVERLAYS`; a number outside the
// table counts as having no display.
uint32_t display_of(uint32_t overlay) { return overlay < HKD_OVERLAYS ? ovl_overlay_display[overlay] : kNoDisplay; }

bool display_line(uint32_t o) {
  OvlhkiOverlayState& s = g_ovlhki.unit[o];
  s.DelayLineHandle = o + 3;
  return dl_init(o + 3, g_ovlhki.DisplayBuffers[o], kDisplayLineEntries, sizeof(DisplayOutput)) == 0;
}

bool source_line(uint32_t o) {
  return dl_init(o, g_ovlhki.unit[o].FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor)) == 0;
}

// The display whose timing drives the overlay's callbacks.
uint32_t callback_display(uint32_t o, uint32_t delay_line, uint32_t slave) {
  const OvlhkiOverlayState& s = g_ovlhki.unit[o];
  const uint32_t own = display_of(o);
  const bool partner = s.PartnerActive && s.PartnerOverlay < OVL_UNITS;
  const uint32_t other = partner ? display_of(s.PartnerOverlay) : kNoDisplay;
  // The legacy path ignores the partner and follows the overlay's own display.
  if (!delay_line) return own;
  // A slave on another display than its partner requests a deinterlacer reset; displays other than
  // 0 and 1 are reported, but the reset is still requested.
  if (slave && own != kNoDisplay && other != kNoDisplay && own != other) {
    if (own > 1 || other > 1) report(__LINE__, "Unsupported overlay display configuration.");
    g_ovl_deint_reset = 1;
    hki_printf(kTrace, "OVL_HKI_ENABLE: SERA Reset Disp=%d for vsync associated with Disp=%d\n",
               static_cast<int>(other), static_cast<int>(own));
  }
  // May still be `kNoDisplay` when the partner has none either; the caller then registers no
  // callback.
  if (own == kNoDisplay) return other;
  if (partner && other != kNoDisplay && other != own) {
    const ModeInfo* m = own < HKD_DISPLAYS ? disp_mode_info(own) : nullptr;
    // Two displays are normally both followed, as 2, but an own display in the `kHdDisplayKind`
    // mode leaves display 0 alone. With own 1 and partner 0 the result is 2, or 0 if display 1 is
    // in that mode.
    return m && m->ulModeIndex == kHdDisplayKind ? 0 : 2;
  }
  return own;
}

// The display-list manager's view of a source's overlay: clocked by heartbeat
// record `record` (a late picture clocks it at once), or by its vertical blank.
void hb_clock_mode(uint32_t source, uint32_t record, uint32_t on) {
  if (source >= HKD_OVERLAYS) return;
  ovl_engine_state[source].hb_clock_mode = on;
  // The channel means something only while the mode is on, so switching off also resets it to 0.
  ovl_engine_state[source].hb_clock_channel = on ? record : 0;
}

// Callbacks go on the display's list; display 2 (both) on display 0's.
uint32_t list_of(uint32_t display) { return display == 2 ? 0 : display; }

}  // namespace

void ovlhki_enable_overlay(tag_HKD_DEVICE_INFO* info, uint32_t o, uint32_t mode, uint32_t slave, uint32_t enable) {
  if (o >= OVL_UNITS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[o];
  OvlUnitWords& w = g_ovlhki.words[o];
  VLB_Info* vlb = ovl_vlb_info(o);
  OvlStateRecord& st = g_ovl_state[o];
  OvlLegacyRecord& L = g_ovl_legacy[o];
  OvlHandlerRecord& H = g_ovl_handlers;
  // `DelayLineMode` is reduced to 0 or 1, while `OverlayMode` keeps the caller's value.
  const uint32_t m = mode ? 1 : 0;
  w.OverlayMode = mode;
  s.DelayLineMode = m;
  const uint32_t source = s.PhysicalOverlay;
  if (enable) {
    // 1.
    if (!slave) st.DelayOverlay = o;
    w.Enabled = 1;
    H.LastVblankTime[o] = H.VblankInterval[o] = 0;
    if (source != o && !m) report(__LINE__, "Legacy overlay software does not support DLM redirection.");
    // A slave without `PartnerSharesPicture` shows its master's field, as `ovlhki_process_fd`
    // arranges, and needs no display list of its own.
    if (!slave || vlb->PartnerSharesPicture) HKI_EnableOverlay(info, source, 1);
    // 2.
    const uint32_t d = callback_display(o, m, slave);
    // For a slave, the display found above is not used; that call matters for the deinterlacer
    // reset it may request.
    if (slave) {
      // 3. A slave follows its master's callbacks.
      if (o == 1 && m) LoopbackRegListDLInit(info, &s);
      L.DisplayTime = 0;
      if (!display_line(o)) report(__LINE__, "Initialization of slave Display delay-line failed.");
      // Only a slave that shows its own delayed field reads from a source line.
      if (vlb->PartnerSharesPicture) source_line(o);
      ovlhki_setup_dummy_scan(info, o);
    } else {
      if (m) {
        // 4. The delay-line mode.
        ovlhki_state_switch(info, &s, OVL_STATE_IDLE);
        ovlhki_update_config(info, vlb);
        L.ParallelMode = 1;
        L.CmdListDispatchOn = 1;
        s.CmdListEnabled = 1;
        L.ChipRevision = 0;
        LoopbackRegListDLInit(info, &s);
        if (o == 1 || o == 2) fw_pulldown_init(info, o, &s.PulldownResult, &s.PulldownCounts, &s.PulldownState);
        L.DisplayTime = 0;
        // A failed line is reported and enabling goes on, as for the display line below.
        if (!source_line(o)) report(__LINE__, "Initialization of Source delay-line failed.");
        if (!display_line(o)) report(__LINE__, "Initialization of Display delay-line failed.");
        // Only stored here; step 6 registers them for both master modes.
        st.VblankCallback = ovlhki_hb_event_vblank;
        st.VlineCallback = ovlhki_hb_event_vline;
        const bool dual = s.PartnerActive && vlb->PartnerSharesPicture && s.PartnerOverlay < OVL_UNITS;
        // One heartbeat record, the master's, serves both sources when the partner reads its own;
        // both display lists are then set to clock record `o`.
        ovlhki_hb_reset(info, o, o, source, dual ? 1 : 0, dual ? g_ovlhki.unit[s.PartnerOverlay].PhysicalOverlay : 0);
        // The display list clocks this heartbeat when a picture comes late.
        hb_clock_mode(source, o, 1);
        if (dual) hb_clock_mode(g_ovlhki.unit[s.PartnerOverlay].PhysicalOverlay, o, 1);
        ovlhki_setup_vline(info, d, vlb);
        ovlhki_setup_dummy_scan(info, o);
      } else {
        // 5. The legacy mode.
        hb_clock_mode(source, o, 0);
        st.VblankCallback = ovlhki_vblank_handler;
        // Cleared so that a line handler left from the delay-line mode is not registered again in
        // step 6.
        st.VlineCallback = nullptr;
      }
      // 6. The callbacks on the display.
      if (d < HKD_DISPLAYS || d == 2) {
        // Keeps the value 2 for both displays, although the callbacks then go on display 0's list.
        st.CallbackDisplay = d;
        if (st.VlineCallback) hki_add_vline_callback(info, st.VlineCallback, o, list_of(d));
        if (st.VblankCallback) hki_add_vblank_callback(info, st.VblankCallback, o, list_of(d));
      }
      const uint32_t kind = ovl_source_kind(info, o);
      // A picture left pending before the enable is queued now, since the record is cleared at the
      // end of this function; a zero width or height means there is none.
      if (kind == DLM_SOURCE_OVERLAY && w.Enabled && L.Pending.display_width && L.Pending.display_height)
        HKI_AddToDispList(info, DLM_SOURCE_OVERLAY, o, &L.Pending);
      g_ovl_fd[o].BufferReset = kind == DLM_SOURCE_OVERLAY ? 1 : 0;
      // Stays set until `ovlhki_process_fd` starts a list for this overlay.
      s.DirectRead = 1;
      L.VcStartCountdown = 4;
      L.ParallelDecided = 0;
    }
    // 7.
    ovlhki_disable_vlbr(info, o);
  } else {
    w.Enabled = 0;
    if (!slave) {
      // Only the delay-line mode has put the state machine in a state here; the legacy mode leaves
      // it alone.
      if (m) ovlhki_state_switch(info, &s, OVL_STATE_OFF);
      HKI_EnableOverlay(info, source, 0);
      hb_clock_mode(source, o, 0);
    }
    g_ovl_fd[o].BufferReset = 0;
  }
  // Both.
  H.Reprocess[o] = 0;
  L.Pending = {};
  // Clearing the record also cleared its surface pointer, which has to point at the record's own
  // surface again; the same goes for the input field below.
  L.Pending.surface = &L.PendingSurface;
  // An invalid input makes the next `ovlhki_get_next_fd` wait for a new picture instead of
  // repeating the old one.
  g_ovl_fd[o].Input = {};
  g_ovl_fd[o].Input.Picture.surface = &g_ovl_fd[o].Input.Surface;
  s.LoopbackOptionByte[0] = 0;
  s.LoopbackOptionByte[1] = 10;
}
