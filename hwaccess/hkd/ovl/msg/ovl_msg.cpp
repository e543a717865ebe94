// The overlay component's start, its message decoding and dispatch, the
// apply step and the requests that route, enable, bind and reset units.
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/msg/ovl_enh.h"
#include "hwaccess/hkd/ovl/engine/ovl_program.h"

using namespace ovlhki;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_msg";
constexpr uint32_t kFrcTimer = 1;
// OvlApplyStep's starting value for the component, in case HKI_GetSource stores none.
constexpr uint32_t kNoSource = 28;
// The largest value of the five-bit length field, so a copy of that many words always fits the
// parser's array.
constexpr uint32_t kMaxPayload = 31;

// Neither S nor W checks the index: callers must have brought it below OVL_UNITS. The parser does
// so for p and o, and route for the unit it decodes.
OvlhkiOverlayState& S(uint32_t u) { return g_ovlhki.unit[u]; }
OvlUnitWords& W(uint32_t u) { return g_ovlhki.words[u]; }

void undefined() { hki_printf(OVL_TRACE, "OVL HKI: Message undefined\n"); }

// The names the handlers log, for the requests that log the common line.
const char* name_of(uint32_t op) {
  switch (op) {
    case OVL_HKI_RESET: return "OVL_HKI_RESET";
    case OVL_HKI_SET_INDEX: return "OVL_HKI_SET_INDEX";
    case OVL_HKI_SET_DISP_INDEX: return "OVL_HKI_SET_DISP_INDEX";
    case OVL_HKI_WRITE_COLCON_COEFF: return "OVL_HKI_WRITE_COLCON_COEFF";
    case OVL_HKI_SEND_SURFACE: return "OVL_HKI_SEND_SURFACE";
    case OVL_HKI_ENABLE: return "OVL_HKI_ENABLE";
    case OVL_HKI_GET_DST_WINDOW: return "OVL_HKI_GET_DST_WINDOW";
    case OVL_HKI_SET_CROP_WINDOW: return "OVL_HKI_SET_CROP_WINDOW";
    case OVL_HKI_GET_CROP_WINDOW: return "OVL_HKI_GET_CROP_WINDOW";
    case OVL_HKI_SET_SHARPNESS: return "OVL_HKI_SET_SHARPNESS";
    case OVL_HKI_GET_SHARPNESS: return "OVL_HKI_GET_SHARPNESS";
    case OVL_HKI_SET_BG_COLOUR: return "OVL_HKI_SET_BG_COLOUR";
    case OVL_HKI_SET_BG_WINDOW: return "OVL_HKI_SET_BG_WINDOW";
    case OVL_HKI_GET_BG_WINDOW: return "OVL_HKI_GET_BG_WINDOW";
    case OVL_HKI_SET_USER_PARAM: return "OVL_HKI_SET_USER_PARAM";
    case OVL_HKI_GET_USER_PARAM: return "OVL_HKI_GET_USER_OPTIONS";  // as the system logs it
    case OVL_HKI_SET_ANAMORPHIC_OPTION: return "OVL_HKI_SET_ANAMORPHIC_OPTION";
    case OVL_HKI_GET_ANAMORPHIC_OPTION: return "OVL_HKI_GET_ANAMORPHIC_OPTION";
    case OVL_HKI_RESET_SCALER_COEFF: return "OVL_HKI_RESET_SCALER_COEFF";
    case OVL_HKI_SELECT_SCALER_COEFF: return "OVL_HKI_SELECT_SCALER_COEFF";
    case OVL_HKI_SET_SCALER_COEFF: return "OVL_HKI_SET_SCALER_COEFF";
    case OVL_HKI_SERA_BIND: return "OVL_HKI_SERA_BIND";
    case OVL_HKI_SERA_UNBIND: return "OVL_HKI_SERA_UNBIND";
    case OVL_HKI_SET_VIDEO_DELAY: return "OVL_HKI_SET_VIDEO_DELAY";
    case OVL_HKI_SET_FRACTION_CROP: return "OVL_HKI_SET_FRACTION_CROP";
    case OVL_HKI_GET_FRACTION_CROP: return "OVL_HKI_GET_FRACTION_CROP";
    case OVL_HKI_SET_GAME_MODE: return "OVL_HKI_SET_GAME_MODE";
    case OVL_HKI_SET_OVERLAY_MODE: return "OVL_HKI_SET_OVERLAY_MODE";
    case OVL_HKI_GET_OVERLAY_MODE: return "OVL_HKI_GET_OVERLAY_MODE";
    case OVL_HKI_SET_SHARPNESS_EX1: return "OVL_HKI_SET_SHARPNESS_EX1";
    case OVL_HKI_GET_SHARPNESS_EX1: return "OVL_HKI_GET_SHARPNESS_EX1";
    case OVL_HKI_SET_CROP_OFFSET: return "OVL_HKI_SET_CROP_OFFSET";
    case OVL_HKI_SET_DISP_INDEX_ONLY: return "OVL_HKI_SET_DISP_INDEX_ONLY";
    case OVL_HKI_SET_IC_INDEX: return "OVL_HKI_SET_IC_INDEX";
    case OVL_HKI_BYPASS_IC: return "OVL_HKI_BYPASS_IC";
    case OVL_HKI_SET_TWOTAP_PHASE_GAIN: return "OVL_HKI_SET_TWOTAP_PHASE_GAIN";
    case OVL_HKI_GET_TWOTAP_PHASE_GAIN: return "OVL_HKI_GET_TWOTAP_PHASE_GAIN";
    case OVL_HKI_SET_POSITION_OFFSET: return "OVL_HKI_SET_POSITION_OFFSET";
    case OVL_HKI_SET_OVERSCAN_CROP_PARAM: return "OVL_HKI_SET_OVERSCAN_CROP_PARAM";
    case OVL_HKI_GET_OVERSCAN_CROP_PARAM: return "OVL_HKI_GET_OVERSCAN_CROP_PARAM";
    case OVL_HKI_GET_BOUND_STATUS: return "OVL_HKI_GET_BOUND_STATUS";
    case OVL_HKI_ENABLE_SYMMETRY: return "OVL_HKI_ENABLE_SYMMETRY";
    // No name means no common log line. OVL_HKI_SET_VERTUVFILTER_CTL is absent because its handler
    // logs a line of its own.
    default: return nullptr;
  }
}

// The payload words a request reads (the others read none, or take the
// length field as their value).
uint32_t words_read(uint32_t op) {
  // These are minimums: the parser refuses a shorter payload and accepts a longer one.
  // OVL_HKI_SET_INDEX needs one word but handles as many as were sent.
  switch (op) {
    case OVL_HKI_SET_INDEX:
    case OVL_HKI_SET_USER_PARAM:
    case OVL_HKI_SELECT_SCALER_COEFF:
    case OVL_HKI_SERA_BIND:
    case OVL_HKI_SET_FRACTION_CROP:
    case OVL_HKI_SET_GAME_MODE:
    case OVL_HKI_SET_OVERLAY_MODE:
    case OVL_HKI_SET_VERTUVFILTER_CTL:
    case OVL_HKI_GET_TWOTAP_PHASE_GAIN:
    case OVL_HKI_ENABLE_SYMMETRY: return 1;
    case OVL_HKI_SET_SHARPNESS:
    case OVL_HKI_SET_SCALER_COEFF:
    case OVL_HKI_SET_CROP_OFFSET:
    case OVL_HKI_SET_TWOTAP_PHASE_GAIN:
    case OVL_HKI_SET_POSITION_OFFSET: return 2;
    case OVL_HKI_SET_BG_COLOUR:
    case OVL_HKI_SET_VIDEO_DELAY:
    case OVL_HKI_SET_SHARPNESS_EX1: return 3;
    case OVL_HKI_SET_OVERSCAN_CROP_PARAM: return 4;
    case OVL_HKI_SET_DST_WINDOW:
    case OVL_HKI_SET_CROP_WINDOW:
    case OVL_HKI_SET_BG_WINDOW: return 5;
    case OVL_HKI_SET_ANAMORPHIC_OPTION: return 7;
    case OVL_HKI_SEND_SURFACE: return OVL_SURFACE_WORDS;
    default: return 0;
  }
}

// These requests leave the parser before its length check and its common log line, so their
// handler sees missing payload words as 0.
bool deinterlace_group(uint32_t op) {
  switch (op) {
    case 13:
    case 18:
    case 19:
    case 24:
    case 25:
    case 26:
    case 27:
    case 31:
    case 32:
    case 33:
    case 43:
    case 44:
    case 46:
    case 47:
    case 48:
    case 49:
    case 73:
    case 82:
    case 83:
    case 84:
    case 87: return true;
    default: return false;
  }
}

// Leaves the parser at the same early point as the deinterlacing group, again without a length
// check.
bool enhancement_group(uint32_t op) { return (op >= 50 && op <= 62) || (op >= 76 && op <= 78); }

// Tested last, after the length check and the log line. A request in none of the three groups ends
// in unit_request.
bool window_group(uint32_t op) {
  switch (op) {
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 22:
    case 23:
    case 28:
    case 29:
    case 30:
    case 38:
    case 39:
    case 63:
    case 64:
    case 65:
    case 69:
    case 70:
    case 74:
    case 79:
    case 80: return true;
    default: return false;
  }
}

// ---- The display's size in the window record ----------------------------------------

void refresh_display_size(uint32_t p, uint32_t display) {
  const ModeInfo* m = disp_mode_info(display);
  // Without a mode the window record keeps the size it had.
  if (!m) return;
  // The mode's start and end are both inside the picture, hence the 1: start 0 and end 1919 give
  // 1920.
  W(p).Window.DisplayWidth = static_cast<uint16_t>(m->ulHEnd - m->ulHStart + 1);
  W(p).Window.DisplayHeight = static_cast<uint16_t>(m->ulYEnd - m->uwYStart + 1);
}

void remove_vblank_callback(tag_HKD_DEVICE_INFO* info, uint32_t p) {
  if (S(p).VblankCallback) hki_remove_vblank_callback(info, S(p).VblankCallback, p, S(p).VblankList);
}

// The previous mode counts too, so a pair that has just left the two-picture mode is still treated
// as being in it.
bool bound_in_pip(uint32_t p) { return W(p).Bound && (S(p).BindMode || S(p).PreviousBindMode); }

// ---- Routing ----------------------------------------------------------------------------

// Unit dst takes over src's source delay line and the words that follow it.
void copy_source_line(uint32_t dst, uint32_t src) {
  // Called by route when a bound pair changes mode, so that the unit taking over continues with
  // the other's fields.
  OvlhkiOverlayState& d = S(dst);
  OvlhkiOverlayState& s = S(src);
  dl_replace(dst, src, d.FieldDescriptors, s.FieldDescriptors);
  for (uint32_t i = 0; i < OVL_SOURCE_LINE_ELEMENTS; ++i) {
    if (dst != src) d.FieldDescriptors[i] = s.FieldDescriptors[i];
    // A copied descriptor would still point at the surface inside src's element; each one is
    // pointed at its own copy instead. This is done even when dst equals src.
    d.FieldDescriptors[i].Picture.surface = &d.FieldDescriptors[i].Surface;
  }
  // memmove, since dst and src may be the same unit.
  std::memmove(d.SourceLineWords, s.SourceLineWords, sizeof d.SourceLineWords);
  d.PassContextLead = s.PassContextLead;
  std::memmove(d.PassContext, s.PassContext, sizeof d.PassContext);
}

uint32_t route(tag_HKD_DEVICE_INFO* info, uint32_t r) {
  // One routing word, from the top: mode in bit 31, physical unit in 24-30, virtual unit in 16-23,
  // component in 8-15, instance in 0-7. 0x80010203 is mode 1, physical 0, virtual 1, component 2,
  // instance 3, and so routes unit 1.
  const uint32_t new_mode = r >> 31, physical = (r >> 24) & 0x7F, virtual_unit = (r >> 16) & 0xFF;
  const uint32_t component = (r >> 8) & 0xFF, instance = r & 0xFF;
  hki_printf(OVL_TRACE, "  Phys=%ld\n  Virt=%ld\n  Comp=%ld\n  Index=%ld\n", static_cast<long>(physical),
             static_cast<long>(virtual_unit), static_cast<long>(component), static_cast<long>(instance));
  const uint32_t u = (physical + virtual_unit) & 0xFF;
  if (u >= OVL_UNITS) {
    hki_printf(OVL_TRACE, "OVL HKI: route to overlay %ld refused\n", static_cast<long>(u));
    return OVL_BAD;
  }
  OvlWindowRecord& w = W(u).Window;
  // Each accepted route drops the unit's second crop, whatever the new source.
  w.CropBValid = w.CropBMode = w.CropBWidth = w.CropBHeight = w.CropBX = w.CropBY = 0;
  const bool bound = W(u).Bound != 0;
  // An out-of-range partner falls back to the unit itself, so q can index the tables in either
  // case.
  const uint32_t q = W(u).Partner < OVL_UNITS ? W(u).Partner : u;
  // Read before the new mode is stored: the branches below depend on the step from old to new
  // mode. A bound partner gets the same pair of values, so that both units agree on it.
  const uint32_t previous = S(u).BindMode;
  S(u).PreviousBindMode = previous;
  S(u).BindMode = new_mode;
  if (bound) {
    S(q).PreviousBindMode = previous;
    S(q).BindMode = new_mode;
  }
  // Unbound, the list goes to the unit's physical overlay; bound, it goes to the unit's own
  // number, whatever physical overlay it has.
  uint32_t target = S(u).PhysicalOverlay;
  if (bound) {
    target = u;
    // Single mode before and after: both units stay on physical overlay 0.
    if (new_mode == 0 && previous == 0) {
      S(0).PhysicalOverlay = 0;
      S(1).PhysicalOverlay = 0;
    } else if (new_mode == 0) {
      // Leaving dual mode, the routed unit moves to its partner's physical overlay and takes over
      // the partner's source line, so the fields already queued there carry on.
      S(u).PhysicalOverlay = S(q).PhysicalOverlay;
      copy_source_line(u, q);
    } else {
      // Entering dual mode, or staying in it, each unit gets its own physical overlay. The
      // partner's line is initialised before it receives the copy of this unit's line, so both
      // start from the same fields.
      S(0).PhysicalOverlay = 0;
      S(1).PhysicalOverlay = 1;
      HKI_EnableOverlay(info, S(u).PhysicalOverlay, 1);
      dl_init(q, S(q).FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
      copy_source_line(q, u);
    }
    // The clock master's physical overlay goes first. With unit 1 as master, as sera_bind sets it,
    // a dual-mode route of unit 0 gives first 1 and second 0.
    const bool master = W(u).ClockMaster == u;
    const uint32_t first = master ? S(u).PhysicalOverlay : S(q).PhysicalOverlay;
    const uint32_t second = master ? S(q).PhysicalOverlay : S(u).PhysicalOverlay;
    if (new_mode == 0) {
      ovlhki_hb_set(info, W(u).ClockMaster, first, 0, 0);
    } else {
      ovlhki_hb_set(info, W(u).ClockMaster, first, 1, second);
    }
  }
  // Routed after the modes, overlays and delay lines are settled, because the target and the lines
  // depend on them.
  const uint32_t result = HKI_RouteDispList(info, target, component, instance) & 0xFF;
  // Done for unit 0 whatever the routing returned.
  if (u == 0) ovlhki_notify_source_reset(info, 0);
  return result;
}

uint32_t set_index(tag_HKD_DEVICE_INFO* info, const uint32_t* w, uint32_t n) {
  uint32_t result = 0;
  // The words are applied in order and the last one's result is the answer; earlier routes stay in
  // force.
  for (uint32_t i = 0; i < n; ++i) result = route(info, w[i]);
  return result;
}

// ---- Display and image-correction indices -----------------------------------------------

uint32_t set_disp_index(tag_HKD_DEVICE_INFO* info, uint32_t p, uint32_t d) {
  // The value has five bits: 16 to 31 detach the unit and count as success, while a value below 16
  // must name an existing display.
  if (d >= 16) {
    ovl_overlay_display[p] = OVL_NO_INDEX;
    remove_vblank_callback(info, p);
    return 0;
  }
  if (d >= HKD_DISPLAYS) {
    hki_printf(OVL_TRACE, "OVL HKI: display %ld does not exist\n", static_cast<long>(d));
    return OVL_BAD;
  }
  ovl_overlay_display[p] = static_cast<uint16_t>(d);
  refresh_display_size(p, d);
  // The widths follow the display just while no destination window is set; with one set they
  // depend on that window and need no update here.
  if (W(p).Window.DstWidth == 0) ovlhki_anamorphic_widths(p);
  return 0;
}

uint32_t set_ic_index(tag_HKD_DEVICE_INFO* info, uint32_t p, uint32_t d) {
  if (d >= 16) {
    W(p).IcIndex = OVL_NO_INDEX;
    ovl_overlay_display[p] = OVL_NO_INDEX;
    // A bound pair in the two-picture mode keeps its vertical-blank callback, although the indices
    // are already cleared.
    if (bound_in_pip(p)) {
      hki_printf(OVL_NOTE, "PIP off in bound mode\n");
    } else {
      remove_vblank_callback(info, p);
    }
    return 0;
  }
  // The unit must have its display first: d becomes the image-correction index, and the size comes
  // from the display set earlier.
  const uint32_t display = ovl_overlay_display[p];
  if (display >= HKD_DISPLAYS) {
    hki_printf(OVL_TRACE, "OVL HKI: display %ld does not exist\n", static_cast<long>(display));
    return OVL_BAD;
  }
  W(p).IcIndex = d;
  refresh_display_size(p, display);
  if (W(p).Window.DstWidth == 0) ovlhki_anamorphic_widths(p);
  return 0;
}

// ---- Enable --------------------------------------------------------------------------------

bool loopback_mode(uint32_t u) {
  // Any one of bits 3, 6, 8 and 11 is enough, but only with loopback active; a mask of 1 alone
  // gives false. The enable then uses mode 1 instead of the unit's own overlay mode.
  constexpr uint32_t kBits = 1u << 3 | 1u << 6 | 1u << 8 | 1u << 11;
  return S(u).LoopbackActive && (S(u).LoopbackFeatureMask & kBits);
}

uint32_t enable(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t p, uint32_t o, uint32_t e) {
  // The timer is handled on every request, even one that leaves the enable state as it is. The
  // handler is added before the start and removed after the stop, so the timer does not run
  // without it.
  if (ovlhki_get_wfrc_mode(info) == 1) {
    if (e) {
      HkiVTimer_AddCallback(info, kFrcTimer, ovlhki_vtimer_handler, p);
      HkiVTimer_Start(info, kFrcTimer);
    } else {
      HkiVTimer_Stop(info, kFrcTimer);
      HkiVTimer_RemoveCallback(info, kFrcTimer, ovlhki_vtimer_handler, p);
    }
  }
  // The answer sent back: 0 just for the refusal below, 1 also when nothing had to change.
  uint32_t done = 1;
  if (W(p).Enabled != (e ? 1u : 0u)) {
    if (!W(o).Bound) {
      const uint32_t mode = loopback_mode(p) ? 1 : W(p).OverlayMode;
      hki_printf(OVL_NOTE, "ov%d enable (mode %d, mask %d) \n", static_cast<int>(o), static_cast<int>(mode),
                 static_cast<int>(S(p).LoopbackFeatureMask));
      const uint32_t partner = W(0).Partner;
      // Unit 0 is bound to a unit other than p, and one of that pair has loopback active with
      // feature bit 0 set.
      const bool busy_pair =
          W(0).Bound && partner != p &&
          ((S(0).LoopbackActive && (S(0).LoopbackFeatureMask & 1)) ||
           (partner < OVL_UNITS && S(partner).LoopbackActive && (S(partner).LoopbackFeatureMask & 1)));
      // On this device units 1 and 2 cannot be switched on beside such a pair. The caller learns
      // it from the 0 in the reply, not from an error result; switching off is still allowed.
      if (ovl_device_id(info->chip_id) == vyr::kDevice4860 && e && (p == 1 || p == 2) && busy_pair) {
        done = 0;
      } else {
        ovlhki_enable_overlay(info, o, mode, 0, e);
      }
    } else {
      // A bound unit switches both overlays, the clock master first. For unit 0 with partner 1 and
      // master 1 that is overlay 1, then overlay 0.
      const uint32_t partner = W(o).Partner < OVL_UNITS ? W(o).Partner : o;
      const bool master = W(o).ClockMaster == o;
      const uint32_t first = master ? o : partner, second = master ? partner : o;
      // Switching off is skipped for a pair that is, or just was, in the two-picture mode; the
      // overlays stay on and the reply is still 1.
      if (!e && (S(o).BindMode || S(o).PreviousBindMode)) {
        hki_printf(OVL_NOTE, "PIP off in bound mode\n");
      } else {
        ovlhki_enable_overlay(info, first, 1, 0, e);
        ovlhki_enable_overlay(info, second, 1, 1, e);
      }
    }
  }
  return ovlhki_reply(info, word, &done, 1);
}

// ---- Binding ---------------------------------------------------------------------------------

uint32_t sera_bind(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t mode) {
  OvlHkiDevice& g = g_ovlhki;
  // Bit 2 is set by an unbind that found both overlays running (state 6). A bind then works on the
  // running overlays and goes to state 7; it sends no reply here but keeps the message word in
  // PendingBindMessage.
  if (g.BindState & 4) {
    if (!W(0).Enabled) ovlhki_enable_overlay(info, 0, 1, 1, 1);
    // A running unit 1 is switched off in its own mode first, then on again as the second overlay
    // of the pair.
    if (W(1).Enabled) ovlhki_enable_overlay(info, 1, W(1).OverlayMode ? 1 : 0, 0, 0);
    ovlhki_enable_overlay(info, 1, 1, 1, 1);
    g.BindState = 7;
    g.PendingBindMessage = word;
    return 0;
  }
  // Any other bind needs both overlays off, because it rewrites the clock, partner and
  // physical-overlay words that a running overlay depends on.
  if (W(0).Enabled || W(1).Enabled) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Cannot change overlay binding while the overlays are enabled.");
    return OVL_BAD;
  }
  S(0).BindMode = mode;
  S(1).BindMode = mode;
  g.Bound = 1;
  g.BindState |= 1;
  // Unit 1 is the clock master of both, and each unit names the other as its partner. route and
  // enable take their order of overlays from these words.
  W(0).ClockMaster = 1;
  W(0).Bound = 1;
  W(0).Partner = 1;
  W(1).Bound = 1;
  W(1).Partner = 0;
  W(1).ClockMaster = 1;
  S(0).PartnerActive = S(1).PartnerActive = 1;
  S(0).PartnerOverlay = 1;
  S(1).PartnerOverlay = 0;
  S(0).PhysicalOverlay = 0;
  // With mode 0 both units share physical overlay 0; otherwise unit 1 gets overlay 1.
  S(1).PhysicalOverlay = mode ? 1 : 0;
  const uint32_t dual = mode ? 1 : 0;
  // Which side is named depends on whether unit 0's clock source is the master; the last argument
  // is the physical overlay of the other unit.
  if (W(0).ClockSource == W(0).ClockMaster) {
    ovlhki_hb_dualsource(info, 0, dual, S(1).PhysicalOverlay);
  } else {
    ovlhki_hb_dualsource(info, 1, dual, S(0).PhysicalOverlay);
  }
  const uint32_t one = 1;
  const uint32_t r = ovlhki_reply(info, word, &one, 1);
  g.PendingBindMessage = 0;
  return r;
}

uint32_t sera_unbind(tag_HKD_DEVICE_INFO* info, uint32_t word) {
  OvlHkiDevice& g = g_ovlhki;
  // With both overlays running and bit 0 set, the unbind is only noted: state 6 clears bit 0 and
  // sets bit 2, the word is kept, and no reply is sent here.
  if (W(0).Enabled && W(1).Enabled && (g.BindState & 1)) {
    g.BindState = 6;
    g.PendingBindMessage = word;
    return 0;
  }
  if (!W(0).Enabled && !W(1).Enabled) {
    // Partner and ClockMaster keep their old values, so code must test Bound before it relies on
    // them.
    g.Bound = 0;
    W(0).Bound = W(1).Bound = 0;
    S(0).PartnerActive = S(1).PartnerActive = 0;
    g.PendingBindMessage = 0;
    g.BindState = 0;
    for (uint32_t u : {0u, 1u}) S(u).BindMode = S(u).PreviousBindMode = 0;
    ovlhki_hb_dualsource(info, W(0).ClockSource == W(0).ClockMaster ? 0 : 1, 0, 0);
    const uint32_t one = 1;
    return ovlhki_reply(info, word, &one, 1);
  }
  // Reached when just one overlay runs, or when both run without bit 0 set.
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Cannot change overlay binding while the overlays are enabled.");
  return OVL_BAD;
}

// ---- The requests of this file --------------------------------------------------------------

uint32_t unit_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t n, uint32_t p, uint32_t o) {
  // For requests without a payload the length field is the argument itself, such as the display
  // number or the enable flag.
  const uint32_t value = word & 0x1F;
  OvlHkiDevice& g = g_ovlhki;
  switch (ovl_msg_opcode(word)) {
    case OVL_HKI_RESET:
      // The unit's state is rebuilt first. The two enhancement starts take the physical unit from
      // the word and do nothing for units 2 and up.
      ovlhki_initspecificoverlay(info, p);
      ovl_fw_ase_initialize(info, word);
      ovl_fw_vsnr_initialize(info, word);
      if (ovlhki_get_wfrc_mode(info) == 1) {
        HkiVTimer_Reset(info, kFrcTimer);
        HkiVTimer_Stop(info, kFrcTimer);
      }
      return 0;
    case OVL_HKI_SET_INDEX: return set_index(info, w, n);
    case OVL_HKI_SET_DISP_INDEX: return set_disp_index(info, p, value);
    // Stores the value as it is: no range check, no new display size and no new anamorphic widths,
    // unlike OVL_HKI_SET_DISP_INDEX.
    case OVL_HKI_SET_DISP_INDEX_ONLY: ovl_overlay_display[p] = static_cast<uint16_t>(value); return 0;
    case OVL_HKI_SET_IC_INDEX: return set_ic_index(info, p, value);
    case OVL_HKI_BYPASS_IC: W(p).IcIndex = value < 16 ? value : OVL_NO_INDEX; return 0;
    case OVL_HKI_ENABLE: return enable(info, word, p, o, value);
    case OVL_HKI_SERA_BIND: return sera_bind(info, word, w[0]);
    case OVL_HKI_SERA_UNBIND: return sera_unbind(info, word);
    case OVL_HKI_GET_BOUND_STATUS: {
      const uint32_t status[3] = {W(p).Bound, S(p).BindMode, S(p).PreviousBindMode};
      return ovlhki_reply(info, word, status, 3);
    }
    case OVL_HKI_SET_OVERLAY_MODE:
      // The mode is fixed while the unit runs, because enable passes it on at switch-on; the
      // caller gets a status of its own for this.
      if (W(p).Enabled) return OVL_ENABLED_MODE_CHANGE;
      W(p).OverlayMode = w[0];
      return 0;
    case OVL_HKI_GET_OVERLAY_MODE: return ovlhki_reply(info, word, &W(p).OverlayMode, 1);
    case OVL_HKI_SET_USER_PARAM: S(p).UserParameter = w[0]; return 0;
    case OVL_HKI_GET_USER_PARAM: return ovlhki_reply(info, word, &S(p).UserParameter, 1);
    case OVL_HKI_SET_GAME_MODE: g.GameMode = w[0]; return 0;
    case OVL_HKI_SET_VERTUVFILTER_CTL:
      hki_printf(OVL_TRACE, "OVL_HKI_SET_VERTUVFILTER_CTL\n");
      g.VertUVFilterCtl = w[0];
      return 0;
    case OVL_HKI_ENABLE_SYMMETRY:
      // Bit 1 chooses the entry and bit 0 is its value: 3 sets Symmetry[1] to 1, 2 clears it.
      // Larger values change nothing and still return 0.
      if (w[0] <= 3) g.Symmetry[w[0] >> 1] = w[0] & 1;
      return 0;
    case OVL_HKI_SET_VIDEO_DELAY:
      S(p).VideoDelayCookie = w[0];
      S(p).VideoDelayThreshold = w[1];
      S(p).VideoDelayReported = static_cast<int32_t>(w[2]);
      return 0;
    // Numbers that belong to no group and have no case above are logged and answered with 0, not
    // with an error.
    default: undefined(); return 0;
  }
}

}  // namespace

// ---- Start ----------------------------------------------------------------------------------

uint32_t ovlhki_init(tag_HKD_DEVICE_INFO* info) {
  hki_printf(OVL_TRACE, "ovl init\n");
  // Everything device-wide is zeroed first; the steps below then fill in what must not be 0. The
  // units come last, since their set-up already programs the display.
  std::memset(&g_ovlhki, 0, sizeof g_ovlhki);
  std::memset(g_ovl_scaler_filters, 0, sizeof g_ovl_scaler_filters);
  for (auto& unit : g_ovl_scaler_filters) {
    // Zero would be a valid selection, so -1 has to be written after the clearing.
    for (ScalerFilterSlot& kind : unit) kind.selected = -1;
  }
  g_ovlhki.CursorIntegrity = OVL_CURSOR_INTEGRITY;
  ovl_engine_records_init(info);
  ovl_vlb_info_init();
  ovlhki_deint_init();
  ovl_enh_init(info);
  for (uint32_t u = 0; u < OVL_UNITS; ++u) ovlhki_initspecificoverlay(info, u);
  return 0;
}

uint32_t ovlhki_initspecificoverlay(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  // Shared by the start, which runs it for every unit, and by OVL_HKI_RESET for one unit. An
  // out-of-range unit is ignored and still gives 0.
  if (u >= OVL_UNITS) return 0;
  OvlHkiDevice& g = g_ovlhki;
  // 1. The shared words.
  g.ByteBeforeWindows = 0;
  // The bind state belongs to the pair, so just unit 0's reset clears it; step 5 reads it for unit
  // 1.
  if (u == 0) {
    g.PendingBindMessage = 0;
    g.BindState = 0;
  }
  // 2. The unit's device words and the dynamic-contrast set-up.
  W(u).ParametersChanged = 0;
  // These words, like Symmetry below, are shared by the device, so resetting any one unit puts
  // them back for all.
  g.DcAnalysisSetup = 0;
  g.DcPictureValue = 100;
  if (u == 0) g.BootStage40Shown = 0;
  g.DcEnableMode = 0;
  ovl_overlay_display[u] = OVL_NO_INDEX;
  g.Symmetry[0] = g.Symmetry[1] = 0;
  // 3. The unit's state afresh, with its areas.
  OvlhkiOverlayState& s = S(u);
  // Clears the pointers along with the rest; they are set again right below, before anything uses
  // the state.
  std::memset(&s, 0, sizeof s);
  s.PhysicalOverlay = u;
  // The device's link record is moved into the fresh state and then zeroed, so a second reset does
  // not pick up the old link again.
  s.DisplayLink = g.DisplayLink[u];
  std::memset(g.DisplayLink[u], 0, sizeof g.DisplayLink[u]);
  s.VLB_Table = g.VlbTable[u];
  s.LBRegTable = g.LbRegTable[u];
  s.DisplayOutputCompanion = &g.DisplayOutputCompanion[u];
  g.DisplayOutputCompanion[u] = 0;
  // 4. The defaults.
  s.VideoDelayReported = -1;
  s.DeintMode = 6;
  s.UserParameter = 4000;
  s.DeintModeWords[0] = 3;
  s.DeintModeWords[1] = 1;
  s.DeintModeWords[2] = 3;
  s.LoopbackFieldCount = 4;
  s.SecondCountByte = 4;
  constexpr uint32_t kAnamorphic[OVL_ANAMORPHIC_WORDS] = {20, 30, 100, 0, 100, 0, 100};
  std::memcpy(s.AnamorphicOptions, kAnamorphic, sizeof kAnamorphic);
  s.HorzFuzzFactor = 100;
  s.VertFuzzFactor = 100;
  s.DcPictureValue[0] = 100;
  s.DcPictureValue[1] = 10;
  s.BindMode = s.PreviousBindMode = 0;
  W(u).DeintFlag[0] = W(u).DeintFlag[1] = 0;
  s.ThirdUserOptionsEnable = info->chip_id == 0x14845 ? 0 : 1;
  for (uint32_t& c : s.CustomCoef) c = 2;
  for (auto& slot : s.ColconCoef) slot[0] = 0;
  // A zeroed Valid would not be the empty mark; every field starts at -1, as does the current read
  // buffer.
  for (OvlFieldDescriptor& f : s.FieldDescriptors) f.Valid = -1;
  s.DisplayOutputs = g.DisplayBuffers[u];
  s.CurrentReadBuffer = -1;
  W(u).UserOptions = 0x20000000;
  constexpr uint32_t kOverscan[4] = {4, 2, 8, 8};
  std::memcpy(W(u).Window.OverscanCrop, kOverscan, sizeof kOverscan);
  // 5. The unit on its display at once (not the second unit of a binding).
  if (!(u == 1 && g.BindState != 0)) ProgramOverlayToDisplay(info, u | 0x80, nullptr, nullptr);
  // 6. The tuning parameters.
  DeintRecordInit(info, &s.Deint, &s);
  // 7. The state machine.
  s.StateMachineWord2 = 0;
  s.StateMachineState = 0;
  s.StateMachineTimer = 0;
  // 8. No noise-reduction override.
  SetNRParam(&s.Deint, -1, 0, s.Deint.NrOverride);
  return 0;
}

// ---- Shared services -----------------------------------------------------------------------

void OvlApplyStep(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t overlay, bool surface_only) {
  // If the overlay itself is the source, its stored surface is queued again so that new parameters
  // take effect with the same picture. With another source the unit is just marked as changed,
  // unless the caller asked for surfaces only. A disabled unit gets neither.
  uint32_t component = kNoSource;
  HKI_GetSource(info, S(overlay).PhysicalOverlay, nullptr, &component, nullptr);
  if (component == DLM_SOURCE_OVERLAY) {
    // The enable is tested on the physical unit while the picture comes from the overlay's own
    // words; without a surface there is nothing to queue.
    if (W(physical).Enabled && W(overlay).SurfacePicture.surface) {
      HKI_AddToDispList(info, DLM_SOURCE_OVERLAY, S(overlay).PhysicalOverlay, &W(overlay).SurfacePicture);
    }
  } else if (!surface_only && W(physical).Enabled) {
    W(physical).ParametersChanged = 1;
  }
}

void ovlhki_anamorphic_widths(uint32_t u) {
  OvlhkiOverlayState& s = S(u);
  // The destination window's width counts, or the display's while none is set.
  const uint32_t width = W(u).Window.DstWidth ? W(u).Window.DstWidth : W(u).Window.DisplayWidth;
  const uint32_t a0 = s.AnamorphicOptions[0], a1 = s.AnamorphicOptions[1];
  // The options are percentages from each edge, giving four points across the picture. Width 1920
  // with the defaults 20 and 30 gives 384, 576, 1344 and 1536. Multiplying before dividing keeps
  // the precision, and the options must not exceed 100 because the subtraction is unsigned.
  s.AnamorphicWidth[0] = width * a0 / 100;
  s.AnamorphicWidth[1] = width * a1 / 100;
  s.AnamorphicWidth[2] = width * (100 - a1) / 100;
  s.AnamorphicWidth[3] = width * (100 - a0) / 100;
}

// ---- The parser ------------------------------------------------------------------------------

uint32_t ovlhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t op = ovl_msg_opcode(word), virtual_unit = ovl_msg_virtual(word), p = ovl_msg_physical(word);
  // The payload as far as the length field gives it; words beyond read 0.
  uint32_t w[kMaxPayload] = {};
  // Without the payload flag, or with a null pointer, the count is 0 and the low five bits remain
  // just a value.
  const uint32_t n = (word & HKD_MSG_PAYLOAD) && payload ? word & 0x1F : 0;
  if (n) std::memcpy(w, payload, 4 * n);

  // Graphics planes are sorted out before the unit check, since their numbers are not overlay
  // units; they take just the two filter messages.
  if (ovl_msg_is_plane(p)) {
    if (op == OVL_HKI_SET_GR0_FILTER_DATA || op == OVL_HKI_SET_GR1_FILTER_DATA) {
      if (n < 2) {
        hki_printf(OVL_TRACE, "OVL HKI: %ld payload words are too few for message %ld\n", static_cast<long>(n),
                   static_cast<long>(op));
        return OVL_BAD;
      }
      return ovlhki_set_graphics_filter(info, word, w);
    }
    undefined();
    return 0;
  }
  const uint32_t o = p + virtual_unit;
  // This check is what lets the handlers index their tables with p and o unchecked.
  if (p >= OVL_UNITS || o >= OVL_UNITS) {
    hki_printf(OVL_TRACE, "OVL HKI: no overlay %ld on Physical %ld\n", static_cast<long>(o), static_cast<long>(p));
    return OVL_BAD;
  }
  // Numbers past the table, unused ones, events and the plane filter messages are not requests to
  // an overlay unit; they are logged and answered with 0.
  if (op >= OVL_HKI_OPCODES || op == 12 || op == OVL_HKI_VIDEO_DELAY_EVENT || op == OVL_HKI_SET_GR0_FILTER_DATA ||
      op == OVL_HKI_SET_GR1_FILTER_DATA || op == OVL_HKI_FRC_EVENT || op == OVL_HKI_CADENCE_EVENT) {
    undefined();
    return 0;
  }
  if (deinterlace_group(op)) return ovlhki_deinterlace_request(info, word, w);
  if (enhancement_group(op)) return ovlhki_enhancement_request(info, word, w);
  // A short payload is refused before the name is logged and before any state changes, so the
  // handlers below can read their words directly.
  if (n < words_read(op)) {
    hki_printf(OVL_TRACE, "OVL HKI: %ld payload words are too few for message %ld\n", static_cast<long>(n),
               static_cast<long>(op));
    return OVL_BAD;
  }
  if (const char* name = name_of(op)) {
    hki_printf(OVL_TRACE, "%s for Virtual %ld on Physical %ld\n", name, static_cast<long>(virtual_unit),
               static_cast<long>(p));
  }
  if (window_group(op)) return ovlhki_window_request(info, word, w);
  return unit_request(info, word, w, n, p, o);
}
