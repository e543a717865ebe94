// The overlay parser's window, surface and scaler requests: destination,
// crop and background windows, anamorphic widening, the surface shown
// without a live source, sharpness, loaded scaler coefficients, colour-
// converter coefficients and the hardware cursor. Most only record values
// in the unit's state and end with the apply step; the overlay engine reads
// them when it programs the unit for its next picture.
#include <cstring>

#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

using namespace ovlhki;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_msg";
// The sum is 323 words, or 1292 bytes, so the flag word that follows the 32 rows sits at index
// 322, the value of kLastRowFlagWord. The two constants must change together.
constexpr uint32_t kRecordWords = 2 + 32 * 10 + 1;  // key, id, 32 rows of 10, the 0x1000 flag
constexpr uint32_t kRecordRows = 32;
constexpr uint32_t kLastRowFlagWord = 322;
constexpr uint32_t kFullRowsId = 0x1000;
constexpr uint32_t kVertical = 1u << 19;

// Neither accessor checks its index. Window fields are reached through the unit number p, surface
// and picture fields through the overlay number o.
OvlhkiOverlayState& S(uint32_t u) { return g_ovlhki.unit[u]; }
OvlUnitWords& W(uint32_t u) { return g_ovlhki.words[u]; }

void geometry_changed(uint32_t p) {
  S(p).GeometryChange[0] = 10;
  S(p).GeometryChange[1] = 0;
}

// The picture format code of the overlay's surface picture.
void derive_format(uint32_t o) {
  // Word 3 of the stored surface holds its format. Formats that no branch below names leave the
  // previous code in place, as do those of 14 and above.
  const uint32_t format = W(o).Surface.words[3];
  if (format >= 14) return;
  uint8_t& code = W(o).SurfacePicture.display_format;
  if (format == 3 || format == 4 || format == 6) {
    code = 8;
  } else if (format == 11 || format == 12 || format == 13) {
    // For formats 11 to 13 the code also depends on the converter mode, so it has to be derived
    // again after a mode change as well as after a new surface.
    switch (W(o).ColconMode) {
      case 3: code = 4; break;
      case 2: code = 1; break;
      case 4: code = 7; break;
      case 5: code = 0; break;
      default: code = 2; break;
    }
  }
}

}  // namespace

// On unit 0 the device id alone decides. On the other units a 4865 part qualifies only if the
// whole device word is one of two values, and a 4855 part does not qualify.
bool ovlhki_anamorphic_chip(uint32_t device_word, uint32_t p) {
  const uint16_t id = ovl_device_id(device_word);
  if (p == 0) {
    return id == vyr::kDevice4855 || id == vyr::kDevice4865 || id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
  }
  return device_word == 0x114865 || device_word == 0x124865 || id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}

namespace {

// The low five bits of the message word have two meanings. Without a payload they are the
// converter mode; with one they are the payload length, which must be exactly OVL_COLCON_WORDS.
uint32_t write_colcon(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t p, uint32_t o) {
  if (!(word & HKD_MSG_PAYLOAD)) {
    W(o).ColconMode = word & 0x1F;
    W(o).SurfacePicture.surface = &W(o).Surface;
    derive_format(o);
    OvlApplyStep(info, p, o);
    return 0;
  }
  if ((word & 0x1F) != OVL_COLCON_WORDS) return OVL_BAD;
  for (uint32_t i = 0; i < OVL_COLCON_WORDS; ++i) {
    hki_printf(OVL_TRACE, "  Payload[%ld] = %ld\n", static_cast<long>(i), static_cast<long>(w[i]));
  }
  // The first payload word picks the coefficient set: 1 to 5 or 7. It is checked before it is used
  // as an index, and set 7 lands in row 6. The selector word is stored along with the
  // coefficients.
  const uint32_t kind = w[0];
  if (kind < 1 || kind > 7 || kind == 6) return OVL_BAD;
  std::memcpy(S(p).ColconCoef[kind - 1], w, 4 * OVL_COLCON_WORDS);
  std::memcpy(S(p).ColconCoefCopy[kind - 1], w, 4 * OVL_COLCON_WORDS);
  // Each flag takes the number of the set that now supplies it: loading set 3 writes 3 into flags
  // 4, 5 and 6. Set 7 is stored but marks no flag.
  uint32_t* flags = S(p).CustomCoef;
  switch (kind) {
    case 1: flags[8] = 1; break;
    case 2: flags[1] = flags[2] = flags[3] = 2; break;
    case 3: flags[4] = flags[5] = flags[6] = 3; break;
    case 4: flags[7] = 4; break;
    case 5: flags[0] = 5; break;
    default: break;
  }
  OvlApplyStep(info, p, o);
  return 0;
}

uint32_t send_surface(tag_HKD_DEVICE_INFO* info, const uint32_t* w, uint32_t p, uint32_t o) {
  // The surface words have to be in place before derive_format runs, because it reads the format
  // from them and not from the payload.
  std::memcpy(W(o).Surface.words, w, sizeof W(o).Surface.words);
  tag_PICT_DESC& pic = W(o).SurfacePicture;
  pic.coded_width = pic.display_width = static_cast<uint16_t>(w[1]);
  pic.coded_height = pic.display_height = static_cast<uint16_t>(w[2]);
  pic.nTimesShown = 1;
  pic.nFieldSequenceLength = 1;
  pic.aspect_ratio = 2;
  pic.nFieldSequence = 3;
  pic.back_door_request = 0;
  // The picture points at the surface kept in the same overlay state, so nothing is allocated, and
  // a later surface request overwrites the words behind this pointer.
  pic.surface = &W(o).Surface;
  derive_format(o);
  OvlApplyStep(info, p, o);
  return 0;
}

uint32_t set_dst_window(tag_HKD_DEVICE_INFO* info, const uint32_t* w, uint32_t p, uint32_t o) {
  const uint32_t display = ovl_overlay_display[p];
  // The window is stored relative to the active area of the current mode. Without a mode there is
  // nothing to measure against, so the request returns 0 and changes nothing.
  const ModeInfo* m = display < HKD_DISPLAYS ? disp_mode_info(display) : nullptr;
  if (!m) return 0;
  hki_printf(OVL_TRACE, "OVL_HKI_SET_DST_WINDOW %d %d %d %d %d\n", static_cast<int>(w[4]), static_cast<int>(w[3]),
             static_cast<int>(w[2]), static_cast<int>(w[1]), static_cast<int>(w[0]));
  OvlWindowRecord& win = W(p).Window;
  win.DstWidth = static_cast<uint16_t>(w[4]);
  win.DstHeight = static_cast<uint16_t>(w[3]);
  // Positions arrive counted from the raster origin. With an active start of 100, a payload x of
  // 150 is stored as 50.
  win.DstX = static_cast<uint16_t>(w[2] - m->ulHStart);
  win.DstY = static_cast<uint16_t>(w[1] - m->uwYStart);
  // The mode's end positions are inclusive, hence the added one: a start of 100 and an end of 819
  // give a width of 720.
  win.DisplayWidth = static_cast<uint16_t>(m->ulHEnd - m->ulHStart + 1);
  win.DisplayHeight = static_cast<uint16_t>(m->ulYEnd - m->uwYStart + 1);
  win.DstFlag = static_cast<uint8_t>(w[0]);
  win.DstSecond = 0;
  // A new destination drops both crop windows, so a crop must be sent after the destination it
  // belongs to.
  win.CropAValid = 0;
  win.CropBValid = 0;
  // Overscan crop also goes back to these defaults, so values from OVL_HKI_SET_OVERSCAN_CROP_PARAM
  // last only until the next destination window.
  constexpr uint32_t kOverscan[4] = {4, 2, 8, 8};
  std::memcpy(win.OverscanCrop, kOverscan, sizeof kOverscan);
  ovlhki_anamorphic_widths(p);
  geometry_changed(p);
  OvlApplyStep(info, p, o);
  return 0;
}

uint32_t set_crop_window(tag_HKD_DEVICE_INFO* info, const uint32_t* w, uint32_t p, uint32_t o) {
  OvlWindowRecord& win = W(p).Window;
  const uint16_t width = static_cast<uint16_t>(w[4]), height = static_cast<uint16_t>(w[3]);
  const uint16_t x = static_cast<uint16_t>(w[2]), y = static_cast<uint16_t>(w[1]);
  // Selector 1 fills crop A. Every other value fills crop B, where 2 sets its mode to 1 and the
  // rest set it to 0. Filling one crop leaves the other valid.
  if (w[0] == 1) {
    win.CropAValid = 1;
    win.CropAWidth = width;
    win.CropAHeight = height;
    win.CropAX = x;
    win.CropAY = y;
  } else {
    win.CropBValid = 1;
    win.CropBMode = w[0] == 2 ? 1 : 0;
    win.CropBWidth = width;
    win.CropBHeight = height;
    win.CropBX = x;
    win.CropBY = y;
  }
  // The destination flag survives only a crop equal to the destination rectangle. Crop positions
  // are compared as sent, without subtracting the mode's start, so they must already be relative
  // to the active area.
  if (width != win.DstWidth || x != win.DstX || height != win.DstHeight || y != win.DstY) win.DstFlag = 0;
  geometry_changed(p);
  OvlApplyStep(info, p, o);
  return 0;
}

uint32_t set_cursor(const uint32_t* w, uint32_t n, uint32_t display) {
  OvlHkiDevice& g = g_ovlhki;
  if (display != 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "HW Cursor index sent in OVL_HKI_SET_CURSOR message exceeds number of HW Cursors supported");
    return 0;
  }
  hki_printf(OVL_TRACE, "OVL_HKI_SET_CURSOR on Display %ld\n", static_cast<long>(display));
  // The copy is limited to the register block. A shorter payload updates only the leading words
  // and leaves the rest from the previous request.
  std::memcpy(g.CursorRegs, w, 4 * (n < OVL_CURSOR_WORDS ? n : OVL_CURSOR_WORDS));
  if (g.CursorIntegrity != OVL_CURSOR_INTEGRITY) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "HWCRegValues Integrity Check Failed");
  }
  g.CursorUpdatePending = 1;
  return 0;
}

// ---- Loaded scaler filters ---------------------------------------------------------------

// The computed-filter flag a loaded filter of this key replaces.
uint8_t& computed_flag(uint32_t p, uint32_t key) {
  // The vertical bit takes precedence over the kind bits. Without it, kind 0 maps to flag 0 and
  // kinds 1 to 3 share flag 1.
  if (key & kVertical) return S(p).ComputedFilter[2];
  return ((key >> 16) & 3) == 0 ? S(p).ComputedFilter[0] : S(p).ComputedFilter[1];
}

uint32_t set_scaler_coeff(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w, uint32_t p, uint32_t o) {
  const uint32_t refused = 0;
  // The range is checked for the whole record, even if the key describes a smaller filter, because
  // the whole record is copied below.
  const uint8_t* at = ovlhki_video_memory(info, w[1], 4 * kRecordWords);
  if (!at) {
    hki_printf(OVL_TRACE, "OVL HKI: scaler coefficients at 0x%lx lie outside video memory\n",
               static_cast<unsigned long>(w[1]));
    return ovlhki_reply(info, word, &refused, 1);
  }
  uint32_t record[kRecordWords];
  // Working from a local copy means the key that is checked and the rows read later come from the
  // same snapshot of video memory.
  std::memcpy(record, at, sizeof record);
  const uint32_t done = ovlhki_store_scaler_record(p, record, w[0] != 0);
  // The apply step runs only if the filter table changed. The reply is sent either way and carries
  // 1 for done or 0 for refused.
  if (done) OvlApplyStep(info, p, o, true);
  return ovlhki_reply(info, word, &done, 1);
}

}  // namespace

// Adds or removes one loaded filter and returns 1 on success. It brings the coefficients to the
// unit's size first and touches the table only after that has worked, so a refused record leaves
// the stored filters as they were.
uint32_t ovlhki_store_scaler_record(uint32_t p, const uint32_t* record, bool add) {
  if (p >= OVL_UNITS) return 0;
  uint32_t key = record[0];
  const uint32_t id = record[1];
  // The low key byte encodes twice the phase count less two: 32 means 17 phases and 16 means 9.
  // The next byte is the tap count.
  const uint32_t phases = (key & 0xFF) / 2 + 1, taps = (key >> 8) & 0xFF;
  // The low byte could describe up to 128 phases, so this check keeps the reads inside the record
  // and the writes inside the local arrays.
  if (phases > kRecordRows || taps > VCOEF_COLUMNS) {
    hki_printf(OVL_TRACE, "OVL HKI: scaler key 0x%lx exceeds its record\n", static_cast<unsigned long>(key));
    return 0;
  }
  auto coefficient = [&](uint32_t row, uint32_t tap) {
    // Rows in the record are VCOEF_COLUMNS words apart whatever the tap count, whereas the local
    // arrays are packed by taps.
    return static_cast<int16_t>(static_cast<int32_t>(record[2 + VCOEF_COLUMNS * row + tap]));
  };
  // The hardware's size of the unit and the filter kind.
  const uint32_t hw_phases = p == 0 ? 17 : 9;
  const uint32_t kind_bits = (key >> 16) & 3;
  const uint32_t hw_taps = (key & kVertical) ? 4 : (kind_bits == 2 || kind_bits == 3) ? 6 : 10;
  int16_t out[kRecordRows * VCOEF_COLUMNS] = {};
  uint32_t out_phases = hw_phases, out_taps = hw_taps;
  // Vertical filters on units other than 0 keep the size they were sent with, and their key is
  // unchanged.
  if ((key & kVertical) && p != 0) {
    out_phases = phases;
    out_taps = taps;
    for (uint32_t r = 0; r < phases; ++r) {
      for (uint32_t t = 0; t < taps; ++t) out[r * taps + t] = coefficient(r, t);
    }
  } else if (phases < hw_phases || taps < hw_taps) {
    // A record short in either phases or taps is resampled to the full hardware size. A 9-phase
    // filter for unit 0, for example, becomes one of 17.
    int16_t source[kRecordRows * VCOEF_COLUMNS];
    for (uint32_t r = 0; r < phases; ++r) {
      for (uint32_t t = 0; t < taps; ++t) source[r * taps + t] = coefficient(r, t);
    }
    const HfwVE_Filter from = {phases, taps, 1, phases * taps, source};
    HfwVE_Filter to = {hw_phases, hw_taps, (key & kVertical) ? 16u : 1u, hw_phases * hw_taps, out};
    if (HfwVE_FilterChangeSize(&from, &to) != 1) return 0;
    // The key must describe the new size before the slot lookup. Only the kind and vertical bits
    // are kept: kind 0 with 10 taps and 17 phases gives 0xA20.
    key = (key & 0xB0000) | hw_taps << 8 | (2 * hw_phases - 2);
  } else {
    // A record at least as large as the hardware needs is used directly, and its surplus rows and
    // taps are ignored.
    for (uint32_t r = 0; r < hw_phases; ++r) {
      for (uint32_t t = 0; t < hw_taps; ++t) out[r * hw_taps + t] = coefficient(r, t);
    }
  }
  const uint32_t kind = FindFilterSetSlot(key);
  if (kind >= OVL_FILTER_KINDS) return 0;
  ScalerFilterSlot& slot = g_ovl_scaler_filters[p][kind];
  int found = -1;
  // An id already in the slot is found first, so adding it again overwrites its entry instead of
  // using a second one.
  for (uint32_t e = 0; e < OVL_FILTER_ENTRIES && found < 0; ++e) {
    if (slot.entry[e].id == id) found = static_cast<int>(e);
  }
  if (!add) {
    if (found < 0) return 0;
    slot.entry[found].id = 0;
  } else {
    // An id of 0 marks a free entry. The search runs from the end, so new filters fill the highest
    // free index first, and a full slot refuses the record.
    for (int e = OVL_FILTER_ENTRIES - 1; e >= 0 && found < 0; --e) {
      if (slot.entry[e].id == 0) found = e;
    }
    if (found < 0) return 0;
    ScalerFilterEntry& entry = slot.entry[found];
    entry.key = key;
    entry.id = id;
    std::memset(entry.coef, 0, sizeof entry.coef);
    // For this id, a nonzero flag word makes every stored row a copy of row 16.
    const bool last_row_only = id == kFullRowsId && record[kLastRowFlagWord] != 0;
    const uint32_t rows = out_phases < 17 ? out_phases : 17, columns = out_taps < 10 ? out_taps : 10;
    for (uint32_t r = 0; r < 17; ++r) {
      const uint32_t from_row = last_row_only ? 16 : r;
      if (from_row >= rows) continue;
      // The source stride is out_taps, not the clamped column count. Rows and columns not written
      // here stay zero from the memset above.
      for (uint32_t t = 0; t < columns; ++t) entry.coef[r][t] = out[from_row * out_taps + t];
    }
  }
  // Adding and removing both clear the flag; OVL_HKI_SET_SHARPNESS_EX1 sets all three again.
  computed_flag(p, key) = 0;
  return 1;
}

uint32_t ovlhki_window_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w) {
  // p is the physical unit, and adding the virtual part gives the overlay index o.
  const uint32_t p = ovl_msg_physical(word), o = p + ovl_msg_virtual(word);
  const uint32_t n = (word & HKD_MSG_PAYLOAD) ? word & 0x1F : 0;
  OvlhkiOverlayState& s = S(p);
  OvlWindowRecord& win = W(p).Window;
  switch (ovl_msg_opcode(word)) {
    case OVL_HKI_WRITE_COLCON_COEFF: return write_colcon(info, word, w, p, o);
    case OVL_HKI_SEND_SURFACE: return send_surface(info, w, p, o);
    case OVL_HKI_SET_DST_WINDOW: return set_dst_window(info, w, p, o);
    case OVL_HKI_GET_DST_WINDOW: {
      // The order matches the set request, but the positions come back as stored, relative to the
      // active area.
      const uint32_t r[5] = {win.DstFlag, win.DstY, win.DstX, win.DstHeight, win.DstWidth};
      return ovlhki_reply(info, word, r, 5);
    }
    case OVL_HKI_SET_CROP_WINDOW: return set_crop_window(info, w, p, o);
    case OVL_HKI_GET_CROP_WINDOW: {
      // The reply starts as the destination rectangle and is replaced only if the chosen crop is
      // valid. Low bits of zero ask for crop B, anything else for crop A.
      uint32_t r[5] = {0, win.DstY, win.DstX, win.DstHeight, win.DstWidth};
      if ((word & 0x1F) == 0 && win.CropBValid) {
        r[1] = win.CropBY, r[2] = win.CropBX, r[3] = win.CropBHeight, r[4] = win.CropBWidth;
      } else if ((word & 0x1F) != 0 && win.CropAValid) {
        r[1] = win.CropAY, r[2] = win.CropAX, r[3] = win.CropAHeight, r[4] = win.CropAWidth;
      }
      return ovlhki_reply(info, word, r, 5);
    }
    case OVL_HKI_SET_SHARPNESS:
      s.HorzFuzzFactor = w[0];
      s.VertFuzzFactor = w[1];
      hki_printf(OVL_TRACE, "  HorzFuzzFactor = %ld\n", static_cast<long>(w[0]));
      hki_printf(OVL_TRACE, "  VertFuzzFactor = %ld\n", static_cast<long>(w[1]));
      geometry_changed(p);
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_GET_SHARPNESS: {
      const uint32_t r[2] = {s.HorzFuzzFactor, s.VertFuzzFactor};
      return ovlhki_reply(info, word, r, 2);
    }
    case OVL_HKI_SET_BG_COLOUR:
      std::memcpy(s.BgColour, w, sizeof s.BgColour);
      s.BgColourSet = s.BgColourChanged = 1;
      hki_printf(OVL_TRACE, "  Y = %ld\n", static_cast<long>(w[0]));
      hki_printf(OVL_TRACE, "  U = %ld\n", static_cast<long>(w[1]));
      hki_printf(OVL_TRACE, "  V = %ld\n", static_cast<long>(w[2]));
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_SET_BG_WINDOW:
      s.BgWindowEnable = w[0] != 0 ? 1 : 0;
      s.BgWindowTop = w[1];
      s.BgWindowLeft = w[2];
      s.BgWindowBottom = w[3];
      s.BgWindowRight = w[4];
      // This request skips the apply step and marks the parameters as changed only while the unit
      // is enabled.
      if (W(p).Enabled) W(p).ParametersChanged = 1;
      return 0;
    case OVL_HKI_GET_BG_WINDOW: {
      // The set request takes edges, but this reply gives sizes: top 10 and bottom 250 are
      // reported as a height of 240.
      const uint32_t r[5] = {0, s.BgWindowTop, s.BgWindowLeft, s.BgWindowBottom - s.BgWindowTop,
                             s.BgWindowRight - s.BgWindowLeft};
      return ovlhki_reply(info, word, r, 5);
    }
    case OVL_HKI_SET_CURSOR: return set_cursor(w, n, p);
    case OVL_HKI_SET_ANAMORPHIC_OPTION:
      // Other chips ignore the request and return 0, the same result as success, with the stored
      // options unchanged.
      if (!ovlhki_anamorphic_chip(info->chip_id, p)) return 0;
      std::memcpy(s.AnamorphicOptions, w, sizeof s.AnamorphicOptions);
      ovlhki_anamorphic_widths(p);
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_GET_ANAMORPHIC_OPTION: return ovlhki_reply(info, word, s.AnamorphicOptions, OVL_ANAMORPHIC_WORDS);
    case OVL_HKI_RESET_SCALER_COEFF:
      s.CoefSelect = 0;
      for (ScalerFilterSlot& kind : g_ovl_scaler_filters[p]) {
        // Clearing the id is enough to free an entry; its old coefficients stay until the entry is
        // reused.
        for (ScalerFilterEntry& e : kind.entry) e.id = 0;
        kind.selected = -1;
      }
      OvlApplyStep(info, p, o, true);
      return ovlhki_reply(info, word, nullptr, 0);
    case OVL_HKI_SELECT_SCALER_COEFF:
      s.CoefSelect = static_cast<uint8_t>(w[0] & 3);
      OvlApplyStep(info, p, o, true);
      return 0;
    case OVL_HKI_SET_SCALER_COEFF: return set_scaler_coeff(info, word, w, p, o);
    // The value is only recorded here, with no apply step or geometry mark.
    case OVL_HKI_SET_FRACTION_CROP: win.FractionCrop = static_cast<uint16_t>(w[0]); return 0;
    case OVL_HKI_GET_FRACTION_CROP: {
      const uint32_t r[5] = {win.FractionCrop, 0, 0, 0, 0};
      return ovlhki_reply(info, word, r, 5);
    }
    case OVL_HKI_SET_SHARPNESS_EX1:
      std::memcpy(s.SharpnessEx, w, sizeof s.SharpnessEx);
      // Setting all three flags reverses what loading a filter does to its own flag.
      s.ComputedFilter[0] = s.ComputedFilter[1] = s.ComputedFilter[2] = 1;
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_GET_SHARPNESS_EX1: {
      const uint32_t r[4] = {s.SharpnessEx[0], s.SharpnessEx[1], s.SharpnessEx[2], 0};
      return ovlhki_reply(info, word, r, 4);
    }
    case OVL_HKI_SET_CROP_OFFSET:
      win.CropOffset[0] = static_cast<int16_t>(w[0]);
      win.CropOffset[1] = static_cast<int16_t>(w[1]);
      geometry_changed(p);
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_SET_TWOTAP_PHASE_GAIN: return Filter_SetTwoTapPhaseGain(info, p, w[0], w[1]);
    case OVL_HKI_GET_TWOTAP_PHASE_GAIN: {
      uint32_t r[2] = {w[0], 0};
      const uint32_t result = Filter_GetTwoTapPhaseGain(info, p, w[0], &r[1]);
      // A nonzero result from the filter code is returned in place of a reply; otherwise the reply
      // repeats the requested selector ahead of the gain.
      return result ? result : ovlhki_reply(info, word, r, 2);
    }
    case OVL_HKI_SET_POSITION_OFFSET:
      // Offsets are signed 16-bit values, so a payload word of 0xFFFE is stored as -2.
      win.PositionOffset[0] = static_cast<int16_t>(w[0]);
      win.PositionOffset[1] = static_cast<int16_t>(w[1]);
      geometry_changed(p);
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_SET_OVERSCAN_CROP_PARAM:
      std::memcpy(win.OverscanCrop, w, sizeof win.OverscanCrop);
      OvlApplyStep(info, p, o);
      return 0;
    case OVL_HKI_GET_OVERSCAN_CROP_PARAM: return ovlhki_reply(info, word, win.OverscanCrop, 4);
    // An opcode not handled here returns 0, so the caller cannot tell it from an accepted request.
    default: return 0;
  }
}
