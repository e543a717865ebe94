// Display 1's panel interface: LVDS mapping and link format, dither,
// output levels, sync widths and the active-window trim.
#include <cstring>

#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_panel.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

using namespace dispreg;
using namespace dispio;

namespace {

// The chip the panel routines program (this process's last panel table).
DispPanelModule g_panel_module;

// The end mark cannot collide with a mapping value, because each value goes into a 6-bit field and
// so stays within 0 to 63.
constexpr uint8_t kTableEnd = 255;
// The mask covers every bit used by the twelve formats below, so switching formats leaves nothing
// of the old one. It shares no bit with the table-valid bit or with the selector bits that
// Disp_LoadPanelTable writes to the same register.
constexpr uint32_t kLvdsFormatMask = 0x788F100;
// Indexed by link_format. Each odd entry is the even one before it plus bits 15 and 26, and
// entries 6 to 11 repeat 0 to 5 without bits 8 and 19.
constexpr uint32_t kLvdsFormats[12] = {
    0x3887100, 0x788F100, 0x3086100, 0x708E100, 0x2084100, 0x608C100,
    0x3807000, 0x780F000, 0x3006000, 0x700E000, 0x2004000, 0x600C000,
};
constexpr uint32_t kTableValid = 1u << 28;

bool panel_mode(const DispState* st) { return DispModeKindOf(DispModeWord(st->mode_index)) == kDispKindDvi; }

}  // namespace

// Marks the table invalid before changing anything, and selector 2 stops there, which is how a
// table is turned off. Otherwise the mapping goes in first, and the valid bit comes back together
// with the selector bits.
int Disp_LoadPanelTable(const DispPanelModule* module, const DispPanelLoad* request) {
  if (!module || !request) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = module->chip;
  clear_bits(chip, kLvdsControl, kTableValid);
  if (request->selector == 2) return HWL_OK;

  // The mapping bytes: the table's up to 35 bytes before an end mark, or
  // the identity.
  uint8_t bytes[kDispPanelTableBytes];
  // Ends as the number of usable bytes: an end mark at index 21 gives 21, while a null table runs
  // through and gives the full identity map.
  uint32_t count = 0;
  for (; count < kDispPanelTableBytes; ++count) {
    if (!request->table) {
      bytes[count] = static_cast<uint8_t>(count);
    } else if (request->table[count] == kTableEnd) {
      break;
    } else {
      bytes[count] = request->table[count];
    }
  }
  // A table of 21 bytes or more fills the seven mapping registers, five
  // 6-bit fields each; fields past a shorter table keep their value.
  if (count >= 21) {
    for (uint32_t j = 0; j < kDispLvdsMapRegisters; ++j) {
      uint32_t clear = 0, set = 0;
      // Byte 7 lands in register 1, field 2, bits 12 to 17. With 21 bytes, register 4 gets only
      // its first field, and registers 5 and 6 are written back unchanged because both masks stay
      // 0.
      for (uint32_t f = 0; f < 5 && 5 * j + f < count; ++f) {
        clear |= mask(6 * f, 6);
        set |= put(bytes[5 * j + f], 6 * f, 6);
      }
      rmw(chip, kLvdsMap0 + 4 * j, clear, set);
    }
  }

  // The clear mask holds every bit the branches below may set, so no choice from an earlier load
  // survives.
  uint32_t clear = kTableValid | bit(0) | mask(1, 3) | bit(9) | bit(10) | bit(20) | bit(21);
  uint32_t set = kTableValid | bit(0);
  // Selector 1 sets both bit pairs, 9 with 10 and 20 with 21; otherwise option_a picks one pair.
  // Selector 0 with option_a 0 gives 0x10000605, and selector 1 with option_b set gives
  // 0x1030060D.
  if (request->selector == 1) {
    set |= bit(9) | bit(20) | bit(10) | bit(21) | put(request->option_b ? 6 : 4, 1, 3);
  } else {
    const bool a = request->option_a != 0;
    set |= (a ? bit(20) : bit(9)) | (a ? bit(21) : bit(10)) | put(a ? 0 : 2, 1, 3);
  }
  rmw(chip, kLvdsControl, clear, set);
  // The polarity bits are inverted: a nonzero sync_polarity entry clears its bit. Entries 0 and 1
  // go to the horizontal register, entry 2 to the vertical one.
  rmw(chip, DVO_CRTC_H_SYNC_STRT_WID, bit(28) | bit(29),
      bit(28, !request->sync_polarity[0]) | bit(29, !request->sync_polarity[1]));
  rmw(chip, DVO_CRTC_V_SYNC_STRT_WID, bit(28), bit(28, !request->sync_polarity[2]));
  write_field(chip, kLvdsLinkWord, 5, 7, request->link_word);

  if (request->link_format > 11) return HWL_ERROR_BAD_SIZE;
  rmw(chip, kLvdsControl, kLvdsFormatMask, kLvdsFormats[request->link_format]);
  return HWL_OK;
}

// Records the chip for later panel calls in this process, then loads the table. A null request
// keeps selector 2 and so only switches the table off.
int Disp_SetPanelTable(DispInstance* instance, const DispPanelTableRequest* request) {
  const DispState* st = instance->state;
  g_panel_module = {st->chip, st->device_word};
  shared_rmw(st->chip, DAC0_CNTL, bit(9), 0);
  DispPanelLoad load = {};
  load.selector = 2;
  if (request) {
    load.table = request->table;
    load.link_word = request->link_word;
    load.selector = request->selector;
    load.link_format = request->link_format;
    // Each option is passed on only with the selector that uses it, and is 0 otherwise.
    load.option_a = request->selector == 0 ? request->option_a : 0;
    load.option_b = request->selector == 1 ? request->option_b : 0;
  }
  return Disp_LoadPanelTable(&g_panel_module, &load);
}

// Loads the table and keeps a record of it in the display state. A null request drops the record
// whatever the result, while a failed load leaves the previous record in place.
int HwlDisp_SetPanelTable(HWL_HANDLE handle, const DispPanelTableRequest* request) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  const int r = Disp_SetPanelTable(instance, request);
  DispState* st = instance->state;
  if (!request) {
    st->panel_table_set = 0;
  } else if (r == HWL_OK) {
    // The copy keeps the bytes themselves: the caller's pointer means
    // nothing to another process.
    DispPanelRecord& copy = st->panel_table;
    std::memset(&copy, 0, sizeof copy);
    copy.has_table = request->table != nullptr;
    // Filling with end marks first terminates a short table's copy. has_table tells a null table,
    // meaning identity, from one that starts with the end mark.
    std::memset(copy.table, kTableEnd, sizeof copy.table);
    for (uint32_t i = 0; request->table && i < kDispPanelTableBytes && request->table[i] != kTableEnd; ++i) {
      copy.table[i] = request->table[i];
    }
    copy.link_word = request->link_word;
    copy.selector = request->selector;
    copy.link_format = request->link_format;
    std::memcpy(copy.reserved, request->reserved, sizeof copy.reserved);
    copy.option_a = request->option_a;
    copy.option_b = request->option_b;
    st->panel_table_set = 1;
  }
  return r;
}

// Takes no instance and works on the chip last recorded by Disp_SetPanelTable, so that call has to
// come first.
void Disp_InitLvds(uint32_t on) {
  const uint32_t chip = g_panel_module.chip;
  if (on) {
    rmw(chip, kLvdsDefault, bit(0) | bit(1) | bit(2) | bit(4) | bit(6) | bit(8) | bit(13) | bit(16),
        bit(5) | bit(9) | bit(12));
  }
  // Runs for either value of on and drops the valid bit, so a table loaded earlier must be loaded
  // again to be marked valid.
  rmw(chip, kLvdsControl, kTableValid, bit(27));
}

// ---- Dither ----------------------------------------------------------------------------------

int Disp_SetDviDither(DispInstance* instance, uint32_t enable, uint32_t temporal, DispDitherRequest* request,
                      uint32_t input_depth, uint32_t output_depth) {
  DispState* st = instance->state;
  if (!panel_mode(st)) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!request) return HWL_ERROR_NULL_POINTER;
  if ((input_depth != 8 && input_depth != 10) || (output_depth != 6 && output_depth != 8 && output_depth != 10)) {
    return HWL_ERROR_OUT_OF_RANGE;
  }
  const uint32_t chip = st->chip;
  // All argument checks come before this, so no error return can leave the update held.
  set_bits(chip, FP2_GEN_CNTL, bit(6));  // the update is held until the end
  // Bit 3 is an off switch, hence the inversion. Enable 1, temporal 2 and output depth 8 set
  // 0x4020; depths 6 and 10 both leave bit 14 clear.
  rmw(chip, FP2_GEN_CNTL, bit(3) | mask(4, 2) | bit(14),
      bit(3, !enable) | put(temporal, 4, 2) | bit(14, output_depth == 8));
  write_field(chip, kDviOutputControl, 22, 1, input_depth == 10);
  if (request->random_enable) {
    if (output_depth == 10) {
      write_field(chip, FP2_GEN_CNTL, 3, 1, enable != 0);
    } else {
      rmw(chip, FP2_GEN_CNTL, bit(3) | mask(4, 2), bit(3, !enable) | put(temporal, 4, 2));
    }
    const uint32_t words[5] = {request->random_enable, request->fixed_seed, request->long_seed, request->distribution,
                               request->random_bits};
    // Word i goes to bit i, the same order in which Disp_GetDviDither unpacks them.
    for (uint32_t i = 0; i < 5; ++i) write_field(chip, kDitherOptions, i, 1, words[i]);
    if (request->fixed_seed) {
      // The seed in use is written back to the request, so the caller sees the constant chosen
      // here, or 1 in place of a zero seed below.
      request->seed = request->long_seed ? 0x2AAAAAAA : 0x2AAAAA;
      wr(chip, kDitherSeed, request->seed);
      // Bit 1 is set only around the seed write, so a later Disp_GetDviDither finds fixed_seed 0.
      clear_bits(chip, kDitherOptions, bit(1));
    } else {
      if (request->seed == 0) request->seed = 1;
      wr(chip, kDitherSeed, request->seed);
    }
  }
  clear_bits(chip, FP2_GEN_CNTL, bit(6));
  return HWL_OK;
}

int Disp_GetDviDither(DispInstance* instance, uint32_t* enable, uint32_t* temporal, DispDitherRequest* request,
                      uint32_t* input_depth, uint32_t* output_depth) {
  DispState* st = instance->state;
  if (!panel_mode(st)) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!enable || !temporal || !request || !input_depth || !output_depth) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = st->chip;
  const uint32_t fp2 = rd(chip, FP2_GEN_CNTL);
  *enable = get(fp2, 3, 1) ^ 1;
  *temporal = get(fp2, 4, 2);
  *output_depth = fp2 & bit(14) ? 8 : 6;
  *input_depth = rd(chip, kDviOutputControl) & bit(22) ? 10 : 8;
  const uint32_t options = rd(chip, kDitherOptions);
  request->random_enable = get(options, 0, 1);
  request->fixed_seed = get(options, 1, 1);
  request->long_seed = get(options, 2, 1);
  request->distribution = get(options, 3, 1);
  request->random_bits = get(options, 4, 1);
  request->seed = rd(chip, kDitherSeed);
  return HWL_OK;
}

// ---- Levels, sync widths, the window trim -----------------------------------------------------------

int Disp_SetOutputLevel(DispInstance* instance, uint32_t which, uint32_t value) {
  // Selectors count from 1, so selector 1 uses entry 0 here and in output_level.
  static constexpr uint32_t kRegisters[4] = {kOutputLevel1, kOutputLevel2, kOutputLevel3, kOutputLevel4};
  if (which < 1 || which > 4) return HWL_DISP_ERROR_BAD_SELECTOR;
  DispState* st = instance->state;
  // The stored copy is cut to the register field's 10 bits: 0x405 is kept as 5.
  st->output_level[which - 1] = value & 0x3FF;
  write_field(st->chip, kRegisters[which - 1], 0, 10, value);
  return HWL_OK;
}

int Disp_SetHSyncWidth(DispInstance* instance, uint32_t width) {
  write_field(instance->state->chip, CRTC_H_SYNC_STRT_WID, 16, 11, width);
  return HWL_OK;
}

int Disp_GetHSyncWidth(DispInstance* instance, uint32_t* width) {
  if (!width) return HWL_ERROR_NULL_POINTER;
  *width = get(rd(instance->state->chip, CRTC_H_SYNC_STRT_WID), 16, 11);
  return HWL_OK;
}

int Disp_SetDvoHSyncWidth(DispInstance* instance, uint32_t width) {
  // The field covers bits 16 to 26, so the polarity bits 28 and 29 that Disp_LoadPanelTable sets
  // in this register are kept.
  write_field(instance->state->chip, DVO_CRTC_H_SYNC_STRT_WID, 16, 11, width);
  return HWL_OK;
}

int Disp_GetDvoHSyncWidth(DispInstance* instance, uint32_t* width) {
  if (!width) return HWL_ERROR_NULL_POINTER;
  *width = get(rd(instance->state->chip, DVO_CRTC_H_SYNC_STRT_WID), 16, 11);
  return HWL_OK;
}

// The arguments are absolute trims, not steps; the difference from the last call is stored beside
// them. Going from 5 to 3 records a change of -2, and repeating a call records 0.
int Disp_AdjustActiveWindow(DispInstance* instance, int32_t h_shift, int32_t v_shift, int32_t h_grow, int32_t v_grow) {
  DispState* st = instance->state;
  const int32_t values[4] = {h_shift, v_shift, h_grow, v_grow};
  for (int i = 0; i < 4; ++i) {
    // The subtraction is done unsigned because signed overflow would be undefined for extreme
    // values.
    st->window_trim_change[i] =
        static_cast<int32_t>(static_cast<uint32_t>(values[i]) - static_cast<uint32_t>(st->window_trim[i]));
    st->window_trim[i] = values[i];
  }
  const int r = Disp_UpdateOverlayModes(instance, 1);
  DispCrtcInfo info;
  // If the timing cannot be read, the window registers keep their contents, and the result is
  // still that of the overlay update.
  if (Disp_ReadTiming(instance, &info) == HWL_OK) {
    const uint32_t chip = st->chip;
    // An active start of 260 with a sync width of 40 gives 213. A start of 10 with a width of 8
    // wraps to -5, and the mask below cuts it to 0xFFFB so that it cannot spill into the vertical
    // half.
    const uint32_t left = info.h_active_start - info.h_sync_width - 7;
    const uint32_t right = info.h_active_end - info.h_sync_width - 7;
    wr(chip, CRTC_ACTV_WIN_Y_X_START, info.v_active_start << 16 | (left & 0xFFFF));
    wr(chip, CRTC_ACTV_WIN_Y_X_END, info.v_active_end << 16 | (right & 0xFFFF));
  }
  return r;
}
