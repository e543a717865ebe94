// The overlay parser's deinterlace, noise-reduction and loopback requests:
// the deinterlace mode, the user options, the loopback options (start,
// reconfigure, stop), the debug options, the numbered tuning parameters,
// the NR parameters of the user enumeration, the motion-detector table,
// the NR translation tables, the filter sets and polling values, and the
// frame-buffer tuning read.
#include <cstring>

#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"

using namespace ovlhki;

// Checks a request's payload length, picks the unit whose state it acts on, and hands it to one
// handler per request group. Setters write the unit's words in g_ovlhki, and those that change a
// shown picture end in OvlApplyStep; the loopback setter instead leaves state changes and restart
// marks behind. Getters build a local word array and send it with ovlhki_reply. Bulk tables travel
// through video memory: the payload holds an offset, and the reply holds 1 for done or 0 for
// refused. Units can be bound as partners, so a request may act on a unit other than the addressed
// one.
uint8_t AseFilterSets[2][2][OVL_ASE_FILTER_SET_BYTES];
// Two words for each block and direction, so one pair is the 8 bytes that filter_or_polling copies
// out.
uint32_t VsnrPollingValues[2][2][2];
uint32_t AsePollingValues[2][2][2];

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_msg";
constexpr uint32_t kFbTraceLevel = 0x80002000;
// Status register offsets indexed by unit. They do not rise with the unit number: unit 1 is at
// 0x1A20 and unit 2 at 0x1620. set_lb_options takes bit 12 as the sign that loopback is running.
constexpr uint32_t kLbStatus[3] = {0x1220, 0x1A20, 0x1620};

// Plain indexing with no range test, here and in W, so the unit number must already be one the
// arrays hold.
OvlhkiOverlayState& S(uint32_t u) { return g_ovlhki.unit[u]; }
OvlUnitWords& W(uint32_t u) { return g_ovlhki.words[u]; }

// The payload words each request reads.
uint32_t words_needed(uint32_t op) {
  // The count is the highest payload index a handler reads plus one: the loopback options read up
  // to w[29] and so need 30. A new handler that reads further must raise its count here, or a
  // short message passes and zero-filled words are taken as values.
  switch (op) {
    case OVL_HKI_SET_LB_OPTIONS:
    case OVL_HKI_SET_DBG_OPTIONS: return 30;
    case OVL_HKI_SET_ADVANCED_DEINT:
    case OVL_HKI_SET_NR: return 2;
    case OVL_HKI_FB_TUNE: return 11;
    case OVL_HKI_SET_FILTER_SETS:
    case OVL_HKI_GET_FILTER_SETS:
    case OVL_HKI_GET_VSNR_POLLINGVALUES:
    case OVL_HKI_GET_ASE_POLLINGVALUES: return 3;
    case OVL_HKI_GET_USER_OPTIONS:
    case OVL_HKI_GET_LB_OPTIONS:
    case OVL_HKI_GET_DBG_OPTIONS: return 0;
    default: return 1;
  }
}

// The unit a request acts on: bound, unit 0's requests go to unit 1; the
// loopback options of unit 1 go to unit 0 when feature bit 14 says so.
uint32_t acting_unit(uint32_t op, uint32_t p, const uint32_t* w) {
  if (!g_ovlhki.Bound) return p;
  switch (op) {
    case OVL_HKI_SET_LB_OPTIONS:
      if (p == 0) return 1;
      // The incoming mask decides here, because the stored one may still belong to an earlier
      // setting. With w[29] = 0x4000 a request for unit 1 lands in unit 0; with bit 14 clear it
      // stays on unit 1.
      if (p == 1) return (w[29] >> 14 & 1) ? 0 : 1;
      return p;
    case OVL_HKI_GET_LB_OPTIONS:
      // A get carries no mask, so the one stored in unit 0 tells where the options went. After a
      // set with bit 14 on, unit 0 holds that bit and the get for unit 1 reads unit 0 back.
      if (p == 1) return (S(0).LoopbackFeatureMask >> 14 & 1) ? 0 : 1;
      return p;
    case OVL_HKI_SET_DBG_OPTIONS:
    case OVL_HKI_GET_DBG_OPTIONS:
    case OVL_HKI_SET_ADVANCED_DEINT:
    case OVL_HKI_SET_DEI_LUT:
    case OVL_HKI_GET_ADVANCED_DEINT:
    case OVL_HKI_SET_NR:
    case OVL_HKI_GET_NR:
    case OVL_HKI_FB_TUNE: return p == 0 ? 1 : p;
    default: return p;
  }
}

// Byte b of the payload, lowest byte of each word first: byte 25 is bits 8-15 of w[6], and byte 31
// is bits 24-31 of w[7].
uint8_t byte_of(const uint32_t* w, uint32_t b) { return static_cast<uint8_t>(w[b / 4] >> (8 * (b % 4))); }

bool live_source(tag_HKD_DEVICE_INFO* info, uint32_t o) {
  // Preset to the overlay's own component, so a lookup that leaves the variable alone counts as no
  // live source.
  uint32_t component = DLM_SOURCE_OVERLAY;
  HKI_GetSource(info, S(o).PhysicalOverlay, nullptr, &component, nullptr);
  return component != DLM_SOURCE_OVERLAY;
}

// ---- Deinterlace mode and user options ------------------------------------------------------

// What the loopback engine takes of a unit's deinterlace words for each
// picture: the flag word as the vertical multi-pass request, the override
// flag as the deinterlace bypass, its selector as the bypass's parity.
void publish_deint_requests(uint32_t u) {
  // Copies state that set_deinterlace has already written, so it must run after the flags and the
  // selector are final, and once more for a bound partner.
  if (u >= OVL_UNITS) return;
  g_vlb_device.VertMultiPassRequest[u] = W(u).DeintFlag[0];
  g_vlb_device.DeintBypassRequest[u] = W(u).DeintFlag[1];
  g_ovl_fd[u].BypassParity = S(u).DeintOverrideSelector;
}

// Without bit 15 the word is a plain command: 8 and 9 turn the bypass on, and other values turn
// both flags off. With bit 15 the remaining bits are a mode number. A bound partner follows the
// bypass flag and selector, but not the mode or the multi-pass flag.
uint32_t set_deinterlace(tag_HKD_DEVICE_INFO* info, uint32_t w0, uint32_t p, uint32_t o) {
  const bool bound = W(p).Bound != 0;
  const uint32_t partner = W(p).Partner < OVL_UNITS ? W(p).Partner : p;
  // Cleared ahead of the decoding, so a request other than 8 or 9 ends an earlier bypass, on the
  // partner too.
  W(p).DeintFlag[1] = 0;
  if (bound) W(partner).DeintFlag[1] = 0;
  const uint16_t id = ovl_device_id(info->chip_id);
  if (!(w0 & 0x8000)) {
    W(p).DeintFlag[0] = 0;
    if (w0 == 8 || w0 == 9) {
      W(p).DeintFlag[1] = 1;
      // Command 8 gives selector 1 and command 9 gives selector 0; publish_deint_requests passes
      // it on as the bypass parity.
      S(p).DeintOverrideSelector = w0 == 8 ? 1 : 0;
      if (bound) {
        W(partner).DeintFlag[1] = 1;
        S(partner).DeintOverrideSelector = S(p).DeintOverrideSelector;
      }
    }
  } else if (id == vyr::kDeviceM433 || id == vyr::kDeviceM423) {
    // These two devices take no numbered mode: the flag goes off, while DeintMode and its words
    // keep their earlier values.
    W(p).DeintFlag[0] = 0;
  } else {
    const uint32_t mode = w0 & ~0x8000u;
    S(p).DeintMode = mode;
    W(p).DeintFlag[0] = 1;
    // Starts at zero, so a mode with no case, such as 4, stores three zero words while its flag is
    // still on. For example 0x8003 is mode 3 and stores 5, 1, 3.
    uint32_t words[3] = {0, 0, 0};
    switch (mode) {
      case 1:
      case 5:
        words[0] = 1;
        words[1] = 1;
        words[2] = 1;
        break;
      case 2:
        words[0] = 2;
        words[1] = 1;
        words[2] = 1;
        break;
      case 3:
        words[0] = 5;
        words[1] = 1;
        words[2] = 3;
        break;
      case 6:
        words[0] = 3;
        words[1] = 1;
        words[2] = 1;
        break;
      case 7:
        words[0] = 4;
        words[1] = 1;
        words[2] = 2;
        break;
      default: break;
    }
    std::memcpy(S(p).DeintModeWords, words, sizeof words);
  }
  publish_deint_requests(p);
  if (bound) publish_deint_requests(partner);
  hki_printf(OVL_TRACE, "  Payload = %ld\n", static_cast<long>(w0));
  OvlApplyStep(info, p, o);
  return 0;
}

uint32_t set_user_options(tag_HKD_DEVICE_INFO* info, uint32_t v, uint32_t p, uint32_t o) {
  constexpr uint32_t kLive = 1u << 22, kRestart = 1u << 16;
  // Compares with the stored options, so it has to be worked out before UserOptions is overwritten
  // below.
  const bool turned_on = !(W(p).UserOptions & kLive) && (v & kLive);
  if (v & kRestart) {
    const uint32_t master = W(p).ClockMaster < OVL_UNITS ? W(p).ClockMaster : p;
    if (W(master).OverlayMode != 0) std::memset(S(master).LoopbackRestart, 0, sizeof S(master).LoopbackRestart);
    // The restart bit is a one-time command. It is removed before the word is stored, so
    // get_user_options does not report it and a later write of the same word does not inherit it.
    v &= ~kRestart;
  }
  OvlhkiOverlayState& s = S(p);
  W(p).UserOptions = v;
  s.ManualParameter = static_cast<uint8_t>(v >> 31);
  if (ovlhki_anamorphic_chip(info->chip_id, p)) s.AnamorphicEnable = v >> 17 & 1;
  if (v & (1u << 26)) {
    s.UserEnables[0] = s.UserEnables[1] = 1;
    s.UserEnables[2] = 0;
  } else {
    s.UserEnables[0] = s.UserEnables[1] = 0;
    s.UserEnables[2] = info->chip_id == 0x14845 ? 0 : 1;
  }
  s.UserEnablesB[0] = s.UserEnablesB[1] = v >> 27 & 1;
  // The low four bits serve two targets: bit 31 sends them to the manual nibble, bit 18 to the
  // user options nibble, and both may be set. For example 0x80000005 gives ManualParameter 1 and
  // nibble 5. Without its bit, a target keeps its old value.
  if (s.ManualParameter == 1) s.ManualParameterNibble = static_cast<uint8_t>(v & 0xF);
  if (v & (1u << 18)) W(p).UserOptionsNibble = v & 0xF;
  // A live source picks the options up with its next picture, so the step is skipped for it,
  // except when bit 22 has just gone from 0 to 1.
  if (!live_source(info, o) || turned_on) OvlApplyStep(info, p, o);
  return 0;
}

// Bit 19 of the reply is worked out at read time and replaces whatever was stored there. It is 1
// when the unit is enabled, has a current picture, its window status byte is 0 and word 19 of the
// picture is 0.
uint32_t get_user_options(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t p) {
  const OvlWindowRecord& win = W(p).Window;
  bool status = W(p).Enabled && win.CurrentPicture && win.StatusByte == 0;
  if (status) {
    uint32_t word19 = 0;
    // Reads the word at byte 76 of the picture. The pointer was tested by the condition above, so
    // this must stay inside the if.
    std::memcpy(&word19, static_cast<const uint8_t*>(win.CurrentPicture) + 4 * 19, 4);
    status = word19 == 0;
  }
  const uint32_t v = (W(p).UserOptions & ~(1u << 19)) | (status ? 1u << 19 : 0u);
  return ovlhki_reply(info, word, &v, 1);
}

// ---- Loopback options ----------------------------------------------------------------------

void fresh_run_state(uint32_t u) {
  // The state a new loopback run starts from. The pass numbers go to -1, not 0, so they must not
  // be folded into a plain memset.
  OvlhkiOverlayState& s = S(u);
  std::memset(s.LoopbackRunCounters, 0, sizeof s.LoopbackRunCounters);
  s.LoopbackFieldDelayIndex = 0;
  s.CurrentPass = s.NextPass = -1;
}

// Can be called when loopback is already off: the state is cleared again, but the engine is
// disabled only if it was active. The feature mask and field count are left alone, so
// get_lb_options still reports them. The result is 1 in either case.
uint32_t stop_loopback(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  OvlhkiOverlayState& s = S(u);
  s.LoopbackMode = s.LoopbackBufferSize = s.LoopbackBufferOffset = 0;
  fresh_run_state(u);
  s.LoopbackStopped = 1;
  s.GeometryChange[0] = 10;
  s.GeometryChange[1] = 0;
  std::memset(&s.LoopbackPicture, 0, sizeof s.LoopbackPicture);
  std::memset(g_ovlhki.LoopbackDispatchWords[u], 0, sizeof g_ovlhki.LoopbackDispatchWords[u]);
  if (s.LoopbackActive) {
    // Stays set until a later set_lb_options starts a new buffer setup with OverlayMode 0.
    s.LoopbackShuttingDown = 1;
    s.LoopbackActive = 0;
    ovlhki_disable_vlbr(info, u);
  }
  return 1;
}

// Starts or reconfigures loopback when byte 0 is 1 and mode, size and offset are all nonzero;
// other combinations stop it. The old state is compared with the request first and overwritten
// afterwards, which decides between a restart and a simple update. The result, 1 for done and 0
// for refused, goes back in the reply.
uint32_t set_lb_options(tag_HKD_DEVICE_INFO* info, const uint32_t* w, uint32_t u) {
  OvlhkiOverlayState& s = S(u);
  const uint32_t mode = w[1], size = w[2], offset = w[3];
  uint32_t mask = w[29];
  if (!(byte_of(w, 0) == 1 && mode && size && offset)) return stop_loopback(info, u);
  const uint16_t id = ovl_device_id(info->chip_id);
  if (id == vyr::kDevice4860 && (mask & 1)) {
    // A partner of 1 makes the other unit 2; a different partner makes it 1. With mask bit 0, this
    // device needs a bound pair and that other unit disabled, and a refusal here leaves the state
    // untouched.
    const uint32_t other = W(u).Partner == 1 ? 2 : 1;
    if (!W(u).Bound || W(other).Enabled) return 0;
  }
  // Dropped before the comparison with the stored mask. If it were dropped later, a caller that
  // keeps sending bit 4 would look like a mask change each time.
  if (id == vyr::kDeviceM433 || id == vyr::kDeviceM423) mask &= ~0x10u;
  if (!s.LoopbackActive) {
    // A pass time already between 1 and 500 is kept; 0 or 501 becomes 400. This happens only while
    // loopback is inactive, so a running loopback keeps its timing.
    if (s.MinPassTime < 1 || s.MinPassTime > 500) s.MinPassTime = 400;
    s.StallTimeout = 100000;
  }
  if (u >= OVL_UNITS) return 0;
  const bool running = lld_rd32(info->regbase, kLbStatus[u]) >> 12 & 1;
  s.ManualParameter = byte_of(w, 25);
  // A field count of 0 in the payload means the default of 3.
  const uint8_t fields = byte_of(w, 31) ? byte_of(w, 31) : 3;
  // Bit 16 is left out on both sides, so a request that differs only in that bit causes no
  // restart. The stored mask must still be the old one at this point.
  if ((mask & ~0x10000u) != (s.LoopbackFeatureMask & ~0x10000u)) {
    if (W(u).OverlayMode == 0) {
      s.LoopbackRestart[0] = 0;
    } else {
      ovlhki_state_switch_async(info, &s, 7, 1);
    }
  }
  // Only a first start or a changed offset, size or field count needs a new buffer setup. A new
  // mode or mask alone goes to the else branch and leaves the run counters and pass state alone.
  if (!s.LoopbackActive || offset != s.LoopbackBufferOffset || size != s.LoopbackBufferSize ||
      fields != s.LoopbackFieldCount) {
    // With nothing running or the unit disabled there is no state to leave, so no change is
    // requested. Otherwise OverlayMode 0 records request 5, and other modes go through the
    // asynchronous state switch.
    if (!running || !W(u).Enabled) {
      s.PendingStateRequest = 0;
    } else if (W(u).OverlayMode == 0) {
      s.PendingStateRequest = 5;
    } else {
      ovlhki_state_switch_async(info, &s, 1, 1);
    }
    s.LoopbackMode = mode;
    s.LoopbackFeatureMask = mask;
    s.LoopbackBufferOffset = offset;
    s.LoopbackBufferSize = size;
    s.LoopbackFieldCount = fields;
    s.LoopbackPassCount = 0;
    if (W(u).OverlayMode == 0) {
      if (s.LoopbackShuttingDown) {
        hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                   "HKD ASSERT: Attempt to Enable Loopback while it was shutting down.");
      }
      // Run state is reset directly only with OverlayMode 0; in other modes the switch requested
      // above deals with the change.
      fresh_run_state(u);
      s.LoopbackShuttingDown = 0;
      g_ovlhki.LoopbackDispatchWords[u][0] = 0;
    }
  } else {
    s.LoopbackMode = mode;
    s.LoopbackFeatureMask = mask;
  }
  // Set only now, because the timing defaults and the buffer test above depend on the earlier
  // value.
  s.LoopbackActive = 1;
  // Byte 25 chooses which values the request carries: 0 takes just option byte 0, while nonzero
  // takes the manual set. The group not chosen keeps its old values.
  if (byte_of(w, 25) == 0) {
    s.LoopbackOptionByte[0] = byte_of(w, 1);
  } else {
    s.ManualParameterNibble = byte_of(w, 27);
    s.ManualParameterByte = byte_of(w, 28);
    s.ManualParameterWord[0] = s.ManualParameterWord[1] = w[8];
    s.LoopbackOptionByte[1] = byte_of(w, 3);
  }
  s.GeometryChange[0] = 10;
  s.GeometryChange[1] = 0;
  return 1;
}

// Packs the fields at the payload positions set_lb_options reads, so a reply can be compared with
// a request word by word: ManualParameter returns to byte 25 (w[6] bits 8-15) and the field count
// to byte 31. set_user_options also writes ManualParameter and its nibble, so these may differ
// from the last loopback request.
void get_lb_options(uint32_t u, uint32_t* r) {
  const OvlhkiOverlayState& s = S(u);
  std::memset(r, 0, 30 * 4);
  r[0] = s.LoopbackActive | static_cast<uint32_t>(s.LoopbackOptionByte[0]) << 8 |
         static_cast<uint32_t>(s.LoopbackOptionByte[1]) << 24;
  r[1] = s.LoopbackMode;
  r[2] = s.LoopbackBufferSize;
  r[3] = s.LoopbackBufferOffset;
  r[6] = static_cast<uint32_t>(s.ManualParameter) << 8 | static_cast<uint32_t>(s.ManualParameterNibble) << 24;
  r[7] = s.ManualParameterByte | static_cast<uint32_t>(s.LoopbackFieldCount) << 24;
  r[8] = s.ManualParameterWord[0];
  r[29] = s.LoopbackFeatureMask;
}

// ---- Debug options ----------------------------------------------------------------------------

void set_dbg_options(uint32_t u, const uint32_t* w) {
  // Words 10-25 go to entries 29-44, and the four bytes of w[26] spread over entries 45-48, one
  // byte each. get_dbg_options reverses this mapping, so the two must be changed together.
  int32_t* sera = S(u).Deint.Sera;
  sera[4] = static_cast<int32_t>(w[9]);
  for (uint32_t k = 0; k < 16; ++k) sera[29 + k] = static_cast<int32_t>(w[10 + k]);
  for (uint32_t k = 0; k < 4; ++k) sera[45 + k] = byte_of(w, 26 * 4 + k);
  sera[53] = static_cast<int32_t>(w[27]);
  sera[54] = static_cast<int32_t>(w[28]);
}

void get_dbg_options(uint32_t u, uint32_t* r) {
  std::memset(r, 0, 30 * 4);
  // With no binding the reply is thirty zero words.
  if (!g_ovlhki.Bound) return;
  const int32_t* sera = S(u).Deint.Sera;
  r[9] = static_cast<uint32_t>(sera[4]);
  for (uint32_t k = 0; k < 16; ++k) r[10 + k] = static_cast<uint32_t>(sera[29 + k]);
  // Each entry is cut to 8 bits before it is shifted, so a larger or negative value cannot spill
  // into its neighbours.
  for (uint32_t k = 0; k < 4; ++k) r[26] |= (static_cast<uint32_t>(sera[45 + k]) & 0xFF) << (8 * k);
  r[27] = static_cast<uint32_t>(sera[53]);
  r[28] = static_cast<uint32_t>(sera[54]);
}

// ---- Numbered parameters --------------------------------------------------------------------

// An NR value the tasklet would use as a table row it has not: an auto
// level outside 1 to 4, a strength outside 0 to 711.
bool nr_value_refused(uint32_t n, int32_t value) {
  if (n == nrp::AUTO_LEVEL) return value < 1 || value > NR_AUTO_LEVELS;
  if (n == nrp::STRENGTH || n == nrp::UV_STRENGTH) return value < 0 || value >= NR_STRENGTH_ROWS;
  return false;
}

void store_nr(DeintOpRecord& r, uint32_t n, int32_t value) {
  // Keeps the raw value for OVL_HKI_GET_NR to read back, then passes it on through SetNRParam with
  // the record's override.
  r.NrParam[n] = value;
  SetNRParam(&r, static_cast<int32_t>(n), value, r.NrOverride);
}

// Indices in the noise-reduction range are handled first, since they need a value check and
// SetNRParam besides the store. Other indices are looked up as a word of the record. An index with
// no word stores nothing and still returns 0, so the caller runs the apply step anyway.
uint32_t set_advanced(tag_HKD_DEVICE_INFO* info, uint32_t u, uint32_t index, int32_t value) {
  DeintOpRecord& r = S(u).Deint;
  if (index >= DEINT_IDX_NR && index < DEINT_IDX_HDMFD) {
    const uint32_t n = index - DEINT_IDX_NR;
    if (nr_value_refused(n, value)) {
      hki_printf(OVL_TRACE, "OVL HKI: NR parameter %ld refuses %ld\n", static_cast<long>(n), static_cast<long>(value));
      return OVL_BAD;
    }
    store_nr(r, n, value);
    if (n == nrp::CONTROL_MODE && value == NR_HKD_MODE) SetNR_HKD_MODE(&r, NR_HKD_MODE, r.NrOverride);
    if (n >= 71 && n <= 75) SetNR_BY_SCD(&r, n, value);
    return 0;
  }
  int32_t* at = DeintAdvancedWord(&r, index);
  if (!at) return 0;
  *at = value;
  // The tuning parameters are updated after the word is stored, so that the update works from the
  // new value.
  if (index >= DEINT_IDX_NM_SD && index < DEINT_IDX_NM_HD) UpdateNMTuningParams(info);
  if (index >= DEINT_IDX_NM_HD && index < DEINT_ADVANCED_INDICES) UpdateHDNMTuningParams(&r.NmTuningHD);
  return 0;
}

uint32_t get_advanced(uint32_t u, uint32_t index) {
  // Indices 56 and 57 read the loopback status, entries 0 and 1, instead of a word of the
  // deinterlace record.
  if (index == 56 || index == 57) return S(u).LoopbackStatus[index - 56];
  const int32_t* at = DeintAdvancedWord(&S(u).Deint, index);
  return at ? static_cast<uint32_t>(*at) : 0;
}

// ---- Video-memory copies ---------------------------------------------------------------------

uint32_t filter_or_polling(tag_HKD_DEVICE_INFO* info, uint32_t op, const uint32_t* w) {
  const uint32_t block = w[1], direction = w[2];
  // Both numbers index the two-by-two tables, so they are checked before use.
  if (block > 1 || direction > 1) {
    hki_printf(OVL_TRACE, "OVL HKI: block %ld direction %ld refused\n", static_cast<long>(block),
               static_cast<long>(direction));
    return 0;
  }
  const bool sets = op == OVL_HKI_SET_FILTER_SETS || op == OVL_HKI_GET_FILTER_SETS;
  // The size asked for must match the copy below: 20676 bytes for a filter set, 8 for a polling
  // pair. A null result ends the request before anything is copied.
  uint8_t* at = ovlhki_video_memory(info, w[0], sets ? OVL_ASE_FILTER_SET_BYTES : 8);
  if (!at) return 0;
  switch (op) {
    case OVL_HKI_SET_FILTER_SETS: std::memcpy(AseFilterSets[block][direction], at, OVL_ASE_FILTER_SET_BYTES); break;
    case OVL_HKI_GET_FILTER_SETS: std::memcpy(at, AseFilterSets[block][direction], OVL_ASE_FILTER_SET_BYTES); break;
    case OVL_HKI_GET_VSNR_POLLINGVALUES: std::memcpy(at, VsnrPollingValues[block][direction], 8); break;
    default: std::memcpy(at, AsePollingValues[block][direction], 8); break;
  }
  return 1;
}

uint32_t translation_table(tag_HKD_DEVICE_INFO* info, uint32_t op, uint32_t offset) {
  const uint8_t* at = ovlhki_video_memory(info, offset, 4 * (1 + NR_TABLE_LEVELS));
  if (!at) return 0;
  int32_t block[1 + NR_TABLE_LEVELS];
  // The table is copied out of video memory first, so the setter works on one fixed local copy.
  std::memcpy(block, at, sizeof block);
  switch (op) {
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD: NRNMSetTranslationTableSD(block); break;
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD + 1: NRNMSetTranslationTableSDUV(block); break;
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD + 2: NRNMSetTranslationTableHD(block); break;
    // The dispatcher sends four opcodes here, so the default is the HD UV table.
    default: NRNMSetTranslationTableHDUV(block); break;
  }
  return 1;
}

// ---- Frame-buffer tuning -------------------------------------------------------------------

// Whether lines first to last of a plane at base, pitch apart, from column
// x for `bytes`, lie in video memory.
bool plane_inside(tag_HKD_DEVICE_INFO* info, uint32_t base, uint32_t pitch, uint32_t first, uint32_t last, uint32_t x,
                  uint32_t bytes) {
  const uint64_t start = static_cast<uint64_t>(base) + static_cast<uint64_t>(first) * pitch + x;
  const uint64_t end = static_cast<uint64_t>(base) + static_cast<uint64_t>(last) * pitch + x + bytes;
  if (end > 0xFFFFFFFFu) return false;
  return hkd_fb_range_ok(info, static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
}

// The rectangle of a measuring command inside the picture and video memory.
bool rectangle_inside(tag_HKD_DEVICE_INFO* info, uint32_t unit, const uint32_t* surface, const uint32_t* second,
                      uint32_t structure) {
  // The rectangle is kept per unit between messages and is zero after ovlhki_deint_init.
  const uint32_t* r = g_dbg_fb_rect[unit];
  const uint32_t x = r[0], y = r[1], w = r[2], h = r[3];
  if (w == 0 || h == 0) return true;  // refused by the read itself
  if (x + w > surface[1] || y + h > surface[2]) return false;
  // The second plane is read in pairs of columns, so the span is widened to even bounds: x 3 and
  // width 4 cover columns 2 to 7, which is 6 bytes.
  const uint32_t bytes = ((x + w + 1) & ~1u) - (x & ~1u);
  if (structure == 3) {
    return plane_inside(info, surface[5], surface[10], y, y + h - 1, x, w) &&
           plane_inside(info, surface[13], surface[11], y, y + h - 1, x & ~1u, bytes);
  }
  const uint32_t first = y / 2, last = (y + h - 1) / 2;
  return plane_inside(info, surface[5], surface[10], first, last, x, w) &&
         plane_inside(info, surface[13], surface[11], first, last, x & ~1u, bytes) &&
         plane_inside(info, second[5], surface[10], first, last, x, w) &&
         plane_inside(info, second[13], surface[11], first, last, x & ~1u, bytes);
}

// Every path answers with the same 11 words, so a caller learns the outcome from the words and not
// from a missing reply. w[8] is set to 1 for an unexpected format and 2 for a failed read; w[9] is
// set to 1 once both shown fields and their surfaces are present.
uint32_t fb_tune(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload, uint32_t u) {
  hki_printf(OVL_TRACE, "OVL_HKI_FB_TUNE called\n");
  uint32_t w[11];
  std::memcpy(w, payload, sizeof w);
  if (w[0] != 0) {
    hki_printf(kFbTraceLevel, "Invalid FB Proxy ID!\n");
    return ovlhki_reply(info, word, w, 11);
  }
  if (u > 1) return ovlhki_reply(info, word, w, 11);
  const OvlhkiOverlayState& s = S(u);
  const tag_PICT_DESC* a = s.ShownField[0];
  const tag_PICT_DESC* b = s.ShownField[1];
  if (!a || !b || !a->surface || !b->surface) return ovlhki_reply(info, word, w, 11);
  const uint32_t* sa = static_cast<const uint32_t*>(a->surface);
  const uint32_t* sb = static_cast<const uint32_t*>(b->surface);
  if (sa[3] != 16) {
    hki_printf(OVL_TRACE, "Invalid surface format!\n");
    // The read still goes ahead after this, and a read error replaces the 1 with 2.
    w[8] = 1;
  }
  w[9] = 1;
  // A structure outside 1 to 3 is passed on as 0.
  const uint32_t structure = s.ShownStructure >= 1 && s.ShownStructure <= 3 ? s.ShownStructure : 0;
  uint32_t result = 0;
  const bool measuring = w[1] == 0 || w[1] == 1;
  // Only commands 0 and 1 use the stored rectangle, so the check is left out for the others.
  if (measuring && !rectangle_inside(info, u, sa, sb, structure)) {
    result = 2;  // reads outside the picture or video memory are refused as an empty rectangle is
  } else {
    result = DbgFBRead(u, &w[1], info->fb_base, structure, 0, 1, sa[5], sa[10], sa[11], sa[13], sa[15], sa[16], sb[5],
                       sb[13]);
  }
  if (result != 0) {
    hki_printf(OVL_TRACE, "Got error %d from DbgFBRead\n", static_cast<int>(result));
    w[8] = 2;
  }
  return ovlhki_reply(info, word, w, 11);
}

}  // namespace

// Clears the shared data first and runs the two setup calls last, so the clearing cannot wipe what
// they write.
void ovlhki_deint_init() {
  NR_PARAM_CURVE_MIN_STATIC = NR_PARAM_CURVE_STEP_STATIC = 0;
  NR_PARAM_CURVE_UV_MIN_STATIC = NR_PARAM_CURVE_UV_STEP_STATIC = 0;
  std::memset(Still_NR, 0, sizeof Still_NR);
  std::memset(&g_nm_sd, 0, sizeof g_nm_sd);
  g_deint_scdvalue = 0;
  std::memset(g_dbg_fb_rect, 0, sizeof g_dbg_fb_rect);
  std::memset(AseFilterSets, 0, sizeof AseFilterSets);
  std::memset(VsnrPollingValues, 0, sizeof VsnrPollingValues);
  std::memset(AsePollingValues, 0, sizeof AsePollingValues);
  DeintParamsInit();
  NmTablesInit();
}

uint32_t ovlhki_deinterlace_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w) {
  const uint32_t op = ovl_msg_opcode(word), virtual_unit = ovl_msg_virtual(word), p = ovl_msg_physical(word);
  const uint32_t o = p + virtual_unit;
  // The low five bits of the message word give the payload length, up to 31, and count only when
  // the payload flag is set.
  const uint32_t n = (word & HKD_MSG_PAYLOAD) ? word & 0x1F : 0;
  // Tested before acting_unit and the handlers, so none of them takes a zero-filled word for a
  // sent one. The refusal goes back as the result, with no reply.
  if (n < words_needed(op)) {
    hki_printf(OVL_TRACE, "OVL HKI: %ld payload words are too few for message %ld\n", static_cast<long>(n),
               static_cast<long>(op));
    return OVL_BAD;
  }
  const uint32_t u = acting_unit(op, p, w);
  switch (op) {
    case OVL_HKI_SET_DEINTERLACE: return set_deinterlace(info, w[0], p, o);
    case OVL_HKI_SET_USER_OPTIONS: return set_user_options(info, w[0], p, o);
    case OVL_HKI_GET_USER_OPTIONS: return get_user_options(info, word, p);
    case OVL_HKI_SET_LB_OPTIONS: {
      const uint32_t done = set_lb_options(info, w, u);
      return ovlhki_reply(info, word, &done, 1);
    }
    case OVL_HKI_GET_LB_OPTIONS: {
      uint32_t r[30];
      get_lb_options(u, r);
      return ovlhki_reply(info, word, r, 30);
    }
    case OVL_HKI_SET_DBG_OPTIONS: set_dbg_options(u, w); return 0;
    case OVL_HKI_GET_DBG_OPTIONS: {
      uint32_t r[30];
      get_dbg_options(u, r);
      return ovlhki_reply(info, word, r, 30);
    }
    case OVL_HKI_SET_ADVANCED_DEINT: {
      const uint32_t r = set_advanced(info, u, w[0], static_cast<int32_t>(w[1]));
      // A refused value changed nothing, so the unit is not applied again. The acting unit serves
      // as both physical unit and overlay here.
      if (r == 0) OvlApplyStep(info, u, u);
      return r;
    }
    case OVL_HKI_GET_ADVANCED_DEINT: {
      const uint32_t v = get_advanced(u, w[0]);
      return ovlhki_reply(info, word, &v, 1);
    }
    case OVL_HKI_SET_NR: {
      // The number indexes the lookup table, so one past its end is ignored and the request still
      // counts as handled.
      if (w[0] >= NR_USER_PARAMS) return 0;
      store_nr(S(u).Deint, lutNRParam2DeintParam[w[0]], static_cast<int32_t>(w[1]));
      OvlApplyStep(info, u, u);
      return 0;
    }
    case OVL_HKI_GET_NR: {
      const uint32_t v =
          w[0] < NR_USER_PARAMS ? static_cast<uint32_t>(S(u).Deint.NrParam[lutNRParam2DeintParam[w[0]]]) : 0;
      return ovlhki_reply(info, word, &v, 1);
    }
    case OVL_HKI_SET_DEI_LUT: {
      const uint8_t* at = ovlhki_video_memory(info, w[0], DEINT_LUT_BYTES);
      // With a refused offset the unit keeps its earlier table, and the result is 0 all the same.
      if (at) std::memcpy(S(u).MotionDeintTable, at, DEINT_LUT_BYTES);
      return 0;
    }
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD:
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD + 1:
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD + 2:
    case OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_HD_UV: {
      const uint32_t done = translation_table(info, op, w[0]);
      return ovlhki_reply(info, word, &done, 1);
    }
    case OVL_HKI_FB_TUNE: return fb_tune(info, word, w, u);
    case OVL_HKI_SET_FILTER_SETS:
    case OVL_HKI_GET_FILTER_SETS:
    case OVL_HKI_GET_VSNR_POLLINGVALUES:
    case OVL_HKI_GET_ASE_POLLINGVALUES: {
      if (op == OVL_HKI_GET_ASE_POLLINGVALUES) {
        hki_printf(OVL_TRACE, "OVL_HKI_GET_VSNR_POLLINGVALUES for Virtual %ld on Physical %ld\n",
                   static_cast<long>(virtual_unit), static_cast<long>(p));
      }
      const uint32_t done = filter_or_polling(info, op, w);
      return ovlhki_reply(info, word, &done, 1);
    }
    default: return 0;
  }
}
