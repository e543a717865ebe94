// The image-correction component's message parser, the units' start and
// the colour converter: picture mute, converter tables by source format,
// the dynamic-contrast engine's enable state machine, the analysis set-up
// (the user's 41 words remapped onto the library's 56), the histogram
// window, contrast, read-back and curve exchange through video memory, and
// the user dynamic-contrast parameter records.
#include <cstring>

#include "hwaccess/hfw/ic/hfw_icim.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ic/hki_ic.h"

// State shared by the parser and by HkiIc_ProgramColourConverter. The units are indexed by IC
// number less one, while dc_state, dc_request, custom_flag and the user parameter records are
// common to both units. In dc_state, bit 0 says the custom algorithm is selected and bit 1 that
// the engine was asked to run: 0 is off, 1 is off with custom selected, 2 is standard running and
// 3 is custom running.
HkiIcState g_hki_ic;

// User words 0-39 onto the library's positions; 20-35 hold the chroma table.
const uint8_t kHkiIcSetupPosition[40] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 14, 12,
                                         15, 13, 16, 17, 18, 19, 36, 37, 38, 39, 40, 41, 42, 43,
                                         44, 51, 45, 46, 47, 48, 49, 50, 52, 53, 54, 55};

namespace {

constexpr char kFile[] = "hkd/ic/ic_msg";
constexpr uint32_t kTrace = 0x20000400;
constexpr uint32_t kNote = 0x40000400;
constexpr uint32_t kError = 0x80000400;
constexpr uint32_t kChromaAt = 20;
// The last of the 41 user words selects the custom algorithm. It has no position in the library's
// layout, so it is kept in custom_flag and put back on reading.
constexpr uint32_t kCustomWord = 40;
constexpr uint16_t kDefaultWindow[4] = {500, 500, 9500, 9500};
constexpr uint32_t kDefaultReadback = 4;
// Source format held after a start or a reset, until HkiIc_ProgramColourConverter records the one
// in use.
constexpr uint32_t kResetFormat = 9;

// The index is the opcode. A null entry makes the parser refuse the message as undefined, unless
// it is HKI_IC_PC_APPLY_TABLE. Entries 18 and 19 share one name, so their log lines look alike.
const char* name_of(uint32_t op) {
  static const char* const kNames[39] = {"HKI_IC_INIT",
                                         "HKI_IC_COMMAND_FLUSH",
                                         nullptr,
                                         "HKI_IC_GET_INFO",
                                         "HKI_IC_SET_INFO_NOTIFY",
                                         "HKI_IC_SET_SOURCE_INDEX",
                                         "HKI_IC_VITAL_SIGN",
                                         "HKI_IC_POSSIBLE_SCENE_CHANGE",
                                         "HKI_IC_DNC3_CAPABILITY_CHANGE",
                                         "HKI_IC_NEW_HISTOGRAM_DATA",
                                         "HKI_IC_NEW_HISTOGRAM_COORDINATES",
                                         "HKI_IC_PC_RESET",
                                         "HKI_IC_PC_CONNECT",
                                         "HKI_IC_PC_MUTE",
                                         "HKI_IC_IS_PC_MUTED",
                                         "HKI_IC_PC_COL_CON",
                                         "HKI_IC_DC_RESET",
                                         "HKI_IC_DC_ENABLE",
                                         "HKI_IC_IS_DC_ENABLED",
                                         "HKI_IC_IS_DC_ENABLED",
                                         "HKI_IC_DC_RESET_HIST",
                                         "HKI_IC_DC_SET_ANALYSISSETUP",
                                         "HKI_IC_DC_GET_ANALYSISSETUP",
                                         "HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT",
                                         "HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT",
                                         "HKI_IC_DC_SET_HISTOGRAMSETUP",
                                         "HKI_IC_DC_GET_HISTOGRAMSETUP",
                                         "HKI_IC_DC_SET_CONTRAST",
                                         "HKI_IC_DC_GET_CONTRAST",
                                         "HKI_IC_DC_READBACK_HIST",
                                         "HKI_IC_DC_READBACK_HIST_ANALYSIS",
                                         "HKI_IC_DC_WRITE_CURVE",
                                         "HKI_IC_DC_READ_CURVE",
                                         nullptr,
                                         "HKI_IC_DC_ENABLE_USER_CURVE",
                                         "HKI_IC_IS_DC_USER_CURVE_ENABLED",
                                         "HKI_IC_DC_SET_USER_DYNAMIC_CONTRAST_PARAMS",
                                         "HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS",
                                         "HKI_IC_DC_CUSTOM_ALGORITHM_USED"};
  return op < 39 ? kNames[op] : nullptr;
}

// Answers with the request's own word, so opcode, overlay and IC number go back unchanged; only
// the payload flag and the length are replaced. The length field has five bits, hence the cap of
// 31 words. It returns 0 so that a handler can end with it.
uint32_t reply(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* words, uint32_t n) {
  uint32_t copy[31] = {};
  if (n > 31) n = 31;
  if (n) std::memcpy(copy, words, 4 * n);
  hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | n, copy);
  return 0;
}
uint32_t reply1(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t value) { return reply(info, word, &value, 1); }

// A library call's result as the picture-control opcodes report it.
uint32_t icim_result(const char* routine, int r) {
  if (r == 0) {
    hki_printf(kNote, "Call to %s suceeded.\n", routine);
    return 0;
  }
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, hki_format("%s failed with %d.", routine, r));
  hki_printf(kError, "Error: %s failed with %d.\n", routine, r);
  return HkiIc_LibraryFailure(r);
}

// Turns an offset sent in a message into a pointer, or null when the whole block of the given size
// does not fit in video memory. The offset comes from the sender, so handlers must go through here
// before touching the block; they answer 11 on null.
uint8_t* video(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes) {
  if (!info || !info->fb_base || !hkd_fb_range_ok(info, offset, bytes)) return nullptr;
  return const_cast<uint8_t*>(info->fb_base) + offset;
}

void window_defaults(HkiIcUnit& u) {
  std::memcpy(u.window, kDefaultWindow, sizeof u.window);
  u.readback = kDefaultReadback;
}

// Returns true when the message must be refused. With only_zero set, every overlay but 0 is
// refused; without it, overlay 1 alone is, so overlay 2 passes.
bool refuse_overlay(uint32_t ovl, bool only_zero) {
  if (only_zero ? ovl == 0 : ovl != 1) return false;
  hki_printf(kError, "IC HKI: Overlay index error\n");
  return true;
}

uint32_t dc_reset(tag_HKD_DEVICE_INFO* info, HkiIcUnit& u) {
  // The flags are dropped before the library is called, so they stay cleared even if a call below
  // fails. A user curve written earlier can no longer be read back. dc_request is left alone and
  // still reports the last request.
  u.dc_enabled = u.analysed_curve_mode = u.analysis_valid = u.user_curve_valid = 0;
  g_hki_ic.custom_flag = g_hki_ic.dc_state = 0;
  window_defaults(u);
  const int e = HfwIcdc_Enable(info, 0, 1);
  if (e != 0) {
    hki_printf(kError, "IC HKI: HKI_IC_DC_RESET failed to enable Dc\n");
    return kHkiIcFailed;
  }
  if (HfwIcdc_ResetAllSetSetups(info, 0, 0) != 0) {
    hki_printf(kError, "IC HKI: HKI_IC_DC_RESET failed\n");
    return kHkiIcFailed;
  }
  return 0;
}

// Takes 0 for off, 1 for on and 2 for suspend. Bit 0 of dc_state decides which library call is
// used, and it survives switching off, so a later 1 restarts the same algorithm: 3 becomes 1 on
// suspend, then 3 again. A value above 2 is recorded and changes nothing else.
uint32_t dc_enable(tag_HKD_DEVICE_INFO* info, HkiIcUnit& u, uint32_t e) {
  HkiIcState& s = g_hki_ic;
  // Recorded before the early return below, so a suspend request on a disabled engine is still
  // what HKI_IC_GET_DC_ENABLE_STATE answers.
  s.dc_request = e;
  int r = 0;
  if (e == 2) {
    if (!u.dc_enabled) return 0;
    // Both tests read dc_state before bit 1 is cleared, so exactly the running algorithm is
    // switched off. Clearing the bit first would make neither call.
    if (s.dc_state == 3) r = HfwIcdc_CustomEnable(info, 0, 0);
    if (s.dc_state == 2) r = HfwIcdc_Enable(info, 0, 0);
    if (s.dc_state >= 2) s.dc_state &= ~2u;
    u.dc_enabled = u.analysed_curve_mode = 0;
  } else if (e <= 1) {
    r = (s.dc_state & 1u) ? HfwIcdc_CustomEnable(info, 0, e) : HfwIcdc_Enable(info, 0, e);
    s.dc_state = e == 1 ? (s.dc_state | 2u) : (s.dc_state & ~2u);
    // The unit's flags follow only when the library accepted the change. Enabling also selects the
    // analysed curve over the user's.
    if (r == 0) u.dc_enabled = u.analysed_curve_mode = e;
  }
  if (r != 0) {
    hki_printf(kError, "IC HKI: HKI_IC_DC_ENABLE failed to enable Dc\n");
    return kHkiIcFailed;
  }
  return 0;
}

// Copies the sender's block, moves between the standard and custom algorithms if the last word
// asks for it, then hands the remapped words to the library. The words are copied out first
// because the sender may free its block as soon as the message is sent.
uint32_t set_analysis_setup(tag_HKD_DEVICE_INFO* info, HkiIcUnit& u, uint32_t offset) {
  const uint8_t* at = video(info, offset, kHkiIcUserSetupWords * 4);
  if (!at) return 11;
  uint32_t user[kHkiIcUserSetupWords];
  std::memcpy(user, at, sizeof user);
  HkiIcState& s = g_hki_ic;
  const uint32_t f = user[kCustomWord];
  int r = 0;
  // With the engine off (0 or 1) only the selection is noted and no library call is made. With it
  // running, the current algorithm is switched off before the other is switched on: 2 with a
  // nonzero flag becomes 3, and 3 with a zero flag becomes 2. Other combinations leave the state
  // as it is.
  if (s.dc_state == 1 && f == 0) s.dc_state = 0;
  else if (s.dc_state == 0 && f) s.dc_state = 1;
  else if (s.dc_state == 2 && f) {
    r |= HfwIcdc_Enable(info, 0, 0);
    r |= HfwIcdc_CustomEnable(info, 0, 1);
    s.dc_state = 3;
  } else if (s.dc_state == 3 && f == 0) {
    r |= HfwIcdc_CustomEnable(info, 0, 0);
    r |= HfwIcdc_Enable(info, 0, 1);
    s.dc_state = 2;
  }
  // Kept as sent, not reduced to 0 or 1, so that reading the set-up returns the same word.
  s.custom_flag = f;
  // User word 12 lands at 14 and word 20 at 36. Positions 20 to 35 are skipped, so the chroma
  // table stored by its own message goes to the library together with this set-up.
  for (uint32_t i = 0; i < 40; ++i) u.setup[kHkiIcSetupPosition[i]] = user[i];
  HFW_IC_DC_SETUP lib;
  std::memcpy(&lib, u.setup, sizeof lib);
  // If switching the algorithm failed, the set-up is not passed to the library.
  if (r != 0 || HfwIcdc_SetAnalysisSetup(info, 0, &lib) != 0) {
    hki_printf(kError, "IC HKI: HKI_IC_DC_SET_ANALYSISSETUP failed\n");
    return kHkiIcFailed;
  }
  return 0;
}

// Reads the set-up from the library rather than from the unit's copy and applies the position
// table in reverse. The result goes into the sender's block; the reply itself carries a single 0.
uint32_t get_analysis_setup(tag_HKD_DEVICE_INFO* info, HkiIcUnit& u, uint32_t word, uint32_t offset) {
  uint8_t* at = video(info, offset, kHkiIcUserSetupWords * 4);
  if (!at) return 11;
  uint32_t lib[kHkiIcSetupWords] = {};
  // A failure is only logged, and the reply is still sent. The buffer starts at zero so that no
  // stray stack contents reach the sender.
  if (HfwIcdc_GetAnalysisSetup(info, 0, reinterpret_cast<HFW_IC_DC_SETUP*>(lib)) != 0)
    hki_printf(kError, "IC HKI: HKI_IC_DC_GET_ANALYSISSETUP failed\n");
  uint32_t user[kHkiIcUserSetupWords];
  for (uint32_t i = 0; i < 40; ++i) user[i] = lib[kHkiIcSetupPosition[i]];
  // Library word 14 is user word 12. When it is zero, user word 11 shows the chroma value saved
  // from the analysis, the same one the colour converter is given.
  if (lib[14] == 0) user[11] = u.saved[kHkiIcOutChroma];
  user[kCustomWord] = g_hki_ic.custom_flag;
  // The block must be filled before the reply goes out, because the reply tells the sender that it
  // may read.
  std::memcpy(at, user, sizeof user);
  return reply1(info, word, 0);
}

// The payload is the format, the table number and the entry's words. The table is stored in every
// case; it reaches the converter at once only if it is the one being shown.
uint32_t col_con(tag_HKD_DEVICE_INFO* info, uint32_t ic, HkiIcUnit& u, const uint32_t* p) {
  const uint32_t format = p[0];
  HFW_ICIM_ENTRY entry;
  std::memcpy(entry.w, p + 2, sizeof entry.w);
  uint32_t r = icim_result("HfwIcim_SetRegTable", HfwIcim_SetRegTable(info, u.overlay, format, p[1], &entry));
  u.table_id = p[1];
  // While muted, a new table for the mute format is what the screen shows, so it is applied
  // immediately. Under the picture mute any other format just waits in store. Under the converter
  // mute alone, the code goes on, and the format in use is programmed through the mute row.
  if (u.picture_mute || u.converter_mute) {
    if (format == kHkiIcMuteFormat)
      return icim_result("HfwIcim_ApplyRegTable",
                         HfwIcim_ApplyRegTable(info, u.overlay, kHkiIcMuteFormat, u.table_id, nullptr));
    if (u.picture_mute) return r;
  }
  if (format == u.source_format) r = HkiIc_ProgramColourConverter(info, ic, format, u.converter_mute);
  return r;
}

// Prefers the analysed curve when it is selected and an analysis exists, and otherwise falls back
// on a written user curve. With neither, the block is left untouched but the reply is still sent,
// so a waiting sender is released.
uint32_t read_curve(tag_HKD_DEVICE_INFO* info, HkiIcUnit& u, uint32_t word, uint32_t offset) {
  const uint32_t* curve = nullptr;
  if (u.analysed_curve_mode && u.analysis_valid) curve = u.saved + kHkiIcOutCurve;
  else if (u.user_curve_valid) curve = u.user_curve;
  if (!curve) {
    hki_printf(kTrace, "IC HKI: No valid curve\n");
  } else {
    uint8_t* at = video(info, offset, 32 * 4);
    if (!at) return 11;
    std::memcpy(at, curve, 32 * 4);
  }
  return reply1(info, word, offset);
}

}  // namespace

// The index counts from 0, while messages count ICs from 1. Mute flags, curves and enable flags
// are not touched here; HkiIc_Init clears them beforehand, but HKI_IC_INIT does not. The library's
// set-ups are reset for unit 0 alone, since they belong to overlay 0.
uint32_t HkiIc_InitSpecific(tag_HKD_DEVICE_INFO* info, uint32_t index) {
  if (index >= kHkiIcUnits) return 11;
  HkiIcUnit& u = g_hki_ic.unit[index];
  u.overlay = index;
  window_defaults(u);
  u.source_format = kResetFormat;
  u.table_id = 1;
  if (index == 0) HfwIcdc_ResetAllSetSetups(info, 0, 0);
  return 0;
}

uint32_t HkiIc_Init(tag_HKD_DEVICE_INFO* info) {
  // Must come before the two calls below, or it would wipe the defaults they set.
  std::memset(&g_hki_ic, 0, sizeof g_hki_ic);
  HkiIc_InitSpecific(info, 0);
  HkiIc_InitSpecific(info, 1);
  return 0;
}

// Records the format and mute, then programs the unit's overlay from the current table number. The
// recording comes before the picture-mute check, so a table arriving later is compared with the
// right format even if nothing was programmed here.
uint32_t HkiIc_ProgramColourConverter(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t format, uint32_t mute) {
  if (ic < 1 || ic > kHkiIcUnits) return 11;
  HkiIcUnit& u = g_hki_ic.unit[ic - 1];
  u.source_format = format;
  u.converter_mute = mute;
  hki_printf(kTrace, "HkiIc_ProgramColourConverter(IC%d; OVL%d, SrcFormat %d, bMute %d)\n", static_cast<int>(ic),
             static_cast<int>(u.overlay), static_cast<int>(format), static_cast<int>(mute));
  if (u.picture_mute) return 0;
  const uint32_t row = mute ? kHkiIcMuteFormat : format;
  uint32_t result = 0;
  int r = HfwIcim_ApplyRegTable(info, u.overlay, row, u.table_id, nullptr);
  if (r != 0) result = icim_result("HfwIcim_ApplyRegTable", r);
  // The chroma correction goes on top of the row just applied, hence the order. It needs both the
  // analysed curve selected and a valid analysis; otherwise the saved value has no meaning.
  if (u.analysed_curve_mode && u.analysis_valid) {
    r = HfwIcim_ApplyDynamicChroma(info, u.overlay, row, u.table_id, u.saved[kHkiIcOutChroma], nullptr);
    if (r != 0) result = icim_result("HfwIcim_ApplyDynamicChroma", r);
  }
  return result;
}

// The word holds the length in bits 0 to 4, the opcode in 5 to 12, the overlay in 13 to 16 and the
// IC number in 17 to 20. Length 1, opcode 13, overlay 0 and IC 1 give 0x201A1 before the flags.
// The return value is the status; data goes back through a separate reply.
uint32_t HkiIcParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t len = word & 0x1Fu;
  const uint32_t op = (word >> 5) & 0xFFu;
  const uint32_t ovl = (word >> 13) & 0xFu;
  const uint32_t ic = (word >> 17) & 0xFu;
  // Must precede the unit lookup: IC 0 would wrap around when 1 is subtracted.
  if (ic < 1 || ic > kHkiIcUnits) {
    hki_printf(kError, "IC HKI: IC number error\n");
    return 11;
  }
  HkiIcUnit& u = g_hki_ic.unit[ic - 1];
  HkiIcState& s = g_hki_ic;
  // Zero-filled, so words the sender left out read as 0. Its 31 words are the most the length
  // field can announce.
  uint32_t p[31] = {};
  if ((word & HKD_MSG_PAYLOAD) && payload && len) std::memcpy(p, payload, 4 * len);
  // Stored before any overlay check, so even a message refused below changes it. Later
  // colour-converter calls use this overlay.
  u.overlay = ovl;
  const char* name = name_of(op);
  if (!name && op != HKI_IC_PC_APPLY_TABLE) {
    hki_printf(kError, "IC HKI: Message undefined\n");
    return 11;
  }
  if (op != HKI_IC_INIT && op != HKI_IC_PC_APPLY_TABLE)
    hki_printf(kTrace, "%s for IC%d (OVL%d)\n", name, static_cast<int>(ic), static_cast<int>(ovl));

  // These opcodes return before the overlay checks; the rest fall through to them.
  switch (op) {
    case HKI_IC_INIT: return HkiIc_InitSpecific(info, ic - 1);
    case HKI_IC_PC_RESET: {
      const uint32_t r = icim_result("HfwIcim_ResetRegTables", HfwIcim_ResetRegTables(info, ovl));
      u.source_format = kResetFormat;
      u.table_id = 1;
      u.picture_mute = 0;
      return r;
    }
    case HKI_IC_PC_CONNECT:
      // The length field is the argument: 0 or 1 picks a display, 3 and above disconnects, and 2
      // leaves the connection as it is.
      if (len <= 1) u.display = disp_mode_info(len);
      else if (len >= 3) u.display = nullptr;
      return 0;
    case HKI_IC_PC_MUTE: {
      // Muting applies the mute table at once. Unmuting only clears the flag; the picture's own
      // table returns with the next HkiIc_ProgramColourConverter.
      u.picture_mute = p[0];
      uint32_t r = 0;
      if (p[0])
        r = icim_result("HfwIcim_ApplyRegTable",
                        HfwIcim_ApplyRegTable(info, ovl, kHkiIcMuteFormat, u.table_id, nullptr));
      reply1(info, word, p[0]);
      return r;
    }
    case HKI_IC_IS_PC_MUTED: return reply1(info, word, u.picture_mute != 0);
    case HKI_IC_PC_COL_CON: return col_con(info, ic, u, p);
    case HKI_IC_PC_APPLY_TABLE:
      // Overlay, format and table number come from the payload here, not from the message word.
      return icim_result("HfwIcim_ApplyRegTable", HfwIcim_ApplyRegTable(info, p[0], p[1], p[2], nullptr));
    case HKI_IC_DC_SET_HISTOGRAMSETUP:
      // Two 16-bit values travel in each word, low half first: 100 | 200 << 16 gives window[0] =
      // 100 and window[1] = 200.
      u.window[0] = static_cast<uint16_t>(p[0]);
      u.window[1] = static_cast<uint16_t>(p[0] >> 16);
      u.window[2] = static_cast<uint16_t>(p[1]);
      u.window[3] = static_cast<uint16_t>(p[1] >> 16);
      return 0;
    case HKI_IC_DC_GET_HISTOGRAMSETUP: {
      const uint32_t w[2] = {u.window[0] | static_cast<uint32_t>(u.window[1]) << 16,
                             u.window[2] | static_cast<uint32_t>(u.window[3]) << 16};
      return reply(info, word, w, 2);
    }
    case HKI_IC_DC_SET_CONTRAST: {
      HFW_IC_CONTRAST_SETUP c;
      std::memcpy(&c, p, sizeof c);
      return HfwIcdc_SetContrastSetup(info, ovl, &c) == 0 ? 0 : kHkiIcFailed;
    }
    case HKI_IC_DC_GET_CONTRAST: {
      uint32_t w[3] = {};
      if (HfwIcdc_GetContrastSetup(info, ovl, reinterpret_cast<HFW_IC_CONTRAST_SETUP*>(w)) != 0)
        hki_printf(kError, "IC HKI: HKI_IC_DC_GET_CONTRAST failed\n");
      return reply(info, word, w, 3);
    }
    case HKI_IC_DC_READBACK_HIST_ANALYSIS: {
      const uint32_t w[9] = {u.saved[0],  u.saved[1],       u.saved[2],       u.saved[5], u.saved[6],
                             u.saved[39], u.analysed_field, u.analysis_valid, 0};
      return reply(info, word, w, 9);
    }
    case HKI_IC_DC_READ_CURVE:
      if (ovl != 0) hki_printf(kTrace, "IC HKI: Overlay index error\n");
      return read_curve(info, u, word, p[0]);
    default: break;
  }

  // Dynamic-contrast opcodes that serve overlay 0 only, and those that refuse overlay 1.
  const bool zero_only =
      (op >= HKI_IC_DC_RESET && op <= HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT + 1) || op == HKI_IC_DC_WRITE_CURVE;
  const bool not_one = op == HKI_IC_DC_READBACK_HIST || (op >= HKI_IC_DC_ENABLE_USER_CURVE && op <= 38);
  // A refusal sends no reply, just the status.
  if ((zero_only && refuse_overlay(ovl, true)) || (not_one && refuse_overlay(ovl, false))) return kHkiIcBadOverlay;

  switch (op) {
    case HKI_IC_DC_RESET: return dc_reset(info, u);
    case HKI_IC_DC_ENABLE: return dc_enable(info, u, len);
    case HKI_IC_IS_DC_ENABLED: return reply1(info, word, u.dc_enabled);
    case HKI_IC_GET_DC_ENABLE_STATE: return reply1(info, word, s.dc_request <= 2 ? s.dc_request : 0);
    case HKI_IC_DC_RESET_HIST: {
      window_defaults(u);
      // Without a valid analysis, curve reads fall back on the user's curve and the chroma
      // correction stops.
      u.analysis_valid = 0;
      if (HfwIcdc_ResetAnalysisState(info, 0) != 0) {
        hki_printf(kError, "IC HKI: HKI_IC_DC_RESET_HIST failed\n");
        return kHkiIcFailed;
      }
      return 0;
    }
    case HKI_IC_DC_SET_ANALYSISSETUP: return set_analysis_setup(info, u, p[0]);
    case HKI_IC_DC_GET_ANALYSISSETUP: return get_analysis_setup(info, u, word, p[0]);
    // Only stored in the unit; the library receives it with the next HKI_IC_DC_SET_ANALYSISSETUP.
    case HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT: std::memcpy(u.setup + kChromaAt, p, 16 * 4); return 0;
    case HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT: {
      uint32_t lib[kHkiIcSetupWords] = {};
      if (HfwIcdc_GetAnalysisSetup(info, 0, reinterpret_cast<HFW_IC_DC_SETUP*>(lib)) != 0)
        hki_printf(kError, "IC HKI: HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT failed\n");
      return reply(info, word, lib + kChromaAt, 16);
    }
    case HKI_IC_DC_READBACK_HIST: {
      uint8_t* at = video(info, p[0], kHkiIcReadbackWords * 4);
      if (!at) return 11;
      // The block's first word is input: it is kept as the bin control and stays in front of the
      // saved histograms.
      std::memcpy(&u.readback, at, 4);
      std::memcpy(at, &u.readback, 4);
      std::memcpy(at + 4, u.last, sizeof u.last);
      return reply1(info, word, p[0]);
    }
    case HKI_IC_DC_WRITE_CURVE: {
      const uint8_t* at = video(info, p[0], 32 * 4);
      if (!at) return 11;
      std::memcpy(u.user_curve, at, sizeof u.user_curve);
      u.user_curve_valid = 1;
      return 0;
    }
    // Length 0 selects the analysed curve, any other length the user's.
    case HKI_IC_DC_ENABLE_USER_CURVE: u.analysed_curve_mode = len == 0; return 0;
    case HKI_IC_IS_DC_USER_CURVE_ENABLED: return reply1(info, word, !u.analysed_curve_mode && u.dc_enabled);
    case HKI_IC_DC_SET_USER_DYNAMIC_CONTRAST_PARAMS:
    case HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS: {
      // Overlay 0 uses record 0 and overlay 2 record 1; overlay 1 was already refused above.
      const uint32_t record = ovl == 0 ? 0 : ovl - 1;
      if (record > 1) {  // overlay 3 and above have no record
        hki_printf(kError, "IC HKI: Overlay index error\n");
        return kHkiIcBadOverlay;
      }
      if (op == HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS)
        return reply(info, word, s.user_params[record], kHkiIcUserParamWords);
      std::memcpy(s.user_params[record], p, sizeof s.user_params[0]);
      return 0;
    }
    case HKI_IC_DC_CUSTOM_ALGORITHM_USED: {
      uint32_t w[12] = {};
      std::memcpy(w, s.custom_timing, sizeof s.custom_timing);
      return reply(info, word, w, 12);
    }
    default: break;
  }
  // Notifications and queries that carry nothing for this side: a sender that waits is answered empty.
  if (word & HKD_MSG_SLOT_MASK) hkd_put_lld_message(info, word & ~(HKD_MSG_PAYLOAD | 0x1Fu), nullptr);
  return 0;
}
