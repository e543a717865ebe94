// What connects the two display pipelines to the chip's outputs: the DAC
// channel multiplexer and its routing, the output-format word, the output
// enable, the display block's power state, and the single-register helpers
// of the mode change. The API entries of the output format and the enable
// and the display's power-management notifier live here too.
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/display/outputs/disp_panel.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;
using namespace dispio;

namespace {

// Turns a mode index into its packed mode word and takes the kind from that; the kind tests below
// go through here.
uint32_t kind_of(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }

// The multiplexer's field positions: channel i's 3-bit source field (and
// its bit 3 in the high register) and its flag bit.
struct MuxLayout {
  // Lowest bit of each channel's source field, indexed by channel number.
  uint8_t source[7];
  uint8_t flag[7];
};
// The same channel sits at different bits on the two chip groups: channel 3's source starts at bit
// 12 here and at bit 0 in kMuxOther, so a position must not be carried from one to the other.
constexpr MuxLayout kMuxM4 = {{0, 3, 6, 12, 15, 18, 9}, {21, 22, 23, 25, 26, 27, 24}};
constexpr MuxLayout kMuxOther = {{9, 3, 6, 0, 18, 12, 15}, {24, 22, 23, 21, 27, 25, 26}};

// The formats of the digital group: set on display 1, they leave the DAC
// channels' power as it is.
bool digital_format(uint32_t format) {
  // The format is matched as a whole value, not bit by bit: 40960 is listed although it combines
  // 0x8000 and 0x2000, while an unlisted combination such as 6 is not digital.
  switch (format) {
    case 2:
    case 4:
    case 1024:
    case 4096:
    case 8192:
    case 0x4000:
    case 0x8000:
    case 40960:
    case 0x10000:
    case 0x20000:
    case 0x40000:
    case 0x80000:
    case 0x100000:
    case 0x200000:
    case 0x400000: return true;
    default: return false;
  }
}

bool open_display(DispInstance* instance, uint32_t display) { return Disp_GetOpenCount(instance, display) > 0; }

// The chip's device word as the display controller records it (the state
// of an open display of the chip), else as the core reports it.
uint32_t chip_device_word(uint32_t chip) {
  // The range test comes before the table access, and a chip number outside the table falls
  // through to the core's device word.
  HwlProcessContext* context = chip < static_cast<uint32_t>(kVyrChips) ? HwlProcessContextTable[chip] : nullptr;
  if (context && context->frame) {
    for (uint32_t display = 1; display <= 2; ++display) {
      const DispState* st = Disp_FrameState(context->frame, display);
      // A state counts only when its type word matches; display 1 is looked at before display 2.
      if (st->type_word == kDispTypeWord) return st->device_word;
    }
  }
  return VyrCore_GetDeviceId(static_cast<int>(chip));
}

constexpr uint32_t kHdtvEnableWord = 0x012005A1;   // display field 0, inline value 1
constexpr uint32_t kHdtvDisableWord = 0x012205A0;  // display field 1, inline value 0
// These checks tie the literal words to the message layout at compile time. The display field is
// one less than the display number passed in: 1 gives field 0, 2 gives field 1.
static_assert(kHdtvEnableWord == DispMessageWord(1, DISP_HKI_ENABLE_HDTV_DISPLAY, 1, false));
static_assert(kHdtvDisableWord == DispMessageWord(2, DISP_HKI_ENABLE_HDTV_DISPLAY, 0, false));

}  // namespace

// ---- The DAC multiplexer ---------------------------------------------------------------------------

int Disp_SetDacMux(uint32_t chip, uint32_t mask_word, uint32_t sources, uint32_t flags, uint32_t top) {
  // The layout is chosen from the chip number alone, since this function has no display instance
  // to ask.
  const bool m4 = is_m4(chip_device_word(chip));
  const MuxLayout& layout = m4 ? kMuxM4 : kMuxOther;
  // Held from the first read to the last write, because the two registers together hold each
  // channel's source and a change in between would be lost.
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  uint32_t mux = rd(chip, DAC_MUX_OUT_CNTL);
  uint32_t high = rd(chip, kDacMuxHigh);
  for (uint32_t i = 0; i < 7; ++i) {
    // A channel that is not in mask_word keeps its source and flag.
    if (!(mask_word & bit(i))) continue;
    // Sources are packed four bits per channel with channel 0 lowest: 0x4563120 gives channels 0
    // to 6 the sources 0, 2, 1, 3, 6, 5 and 4.
    const uint32_t source = get(sources, 4 * i, 4);
    mux = (mux & ~(mask(layout.source[i], 3) | bit(layout.flag[i]))) | put(source, layout.source[i], 3) |
          bit(layout.flag[i], (flags >> i) & 1);
    // The fourth source bit goes to the high register at the position where the field starts.
    // Source 9 on channel 4 of an M4 chip puts 1 in bits 15-17 of the multiplexer and sets bit 15
    // here.
    high = (high & ~bit(layout.source[i])) | bit(layout.source[i], (source >> 3) & 1);
  }
  // Bit 28 is set on every call, so a caller that wants it clear has to clear it afterwards, as
  // Disp_SetDacRouting does.
  mux = (mux & ~bit(31)) | bit(28) | bit(31, top != 0);
  wr(chip, kDacMuxHigh, high);
  wr(chip, DAC_MUX_OUT_CNTL, mux);
  // On the chips outside the M4 group the low three bits, channel 3's source field in kMuxOther,
  // end up as 5 whatever source was passed.
  if (!m4) rmw(chip, DAC_MUX_OUT_CNTL, mask(0, 3), 5);
  return HWL_OK;
}

int Disp_SetDacRouting(DispInstance* instance, const DispDacRouting* routing) {
  if (!routing) return HWL_ERROR_NULL_POINTER;
  DispState* st = instance->state;
  const uint32_t kind = kind_of(st->mode_index);
  // A range test, so it depends on the order of the kDispKind constants.
  if (kind < kDispKindNtsc || kind > kDispKindPs2) return HWL_DISP_ERROR_NOT_IN_MODE;
  const bool m4 = is_m4(st->device_word);
  uint32_t sources = 0, flags = 0;
  for (uint32_t i = 0; i < 7; ++i) {
    // All seven entries must be present, even for channels that routing->mask leaves out; a
    // missing one returns before any register is written.
    const DispDacPair* pair = routing->channel[i];
    if (!pair) return HWL_ERROR_NULL_POINTER;
    flags |= (pair->flag & 1) << i;
    uint32_t source = pair->source & 0xF;
    // Channels 3 and 6 of the M433 and M423 carry fixed sources.
    if (m4 && i == 3) source = 3;
    if (m4 && i == 6) source = 7;
    sources |= source << (4 * i);
  }
  const uint32_t chip = st->chip;
  DispMutexGuard lock(instance);
  // The current bit 31 is read and passed back as `top`, so the routing leaves it unchanged.
  Disp_SetDacMux(chip, routing->mask, sources, flags, (rd(chip, DAC_MUX_OUT_CNTL) >> 31) & 1);
  // Must follow Disp_SetDacMux, which sets bit 28 itself; in the other order a mux_enable of 0
  // would be lost.
  shared_rmw(chip, DAC_MUX_OUT_CNTL, bit(28), bit(28, routing->mux_enable != 0));
  rmw(chip, D0_BACKEND_DATA_CNTL, bit(24), bit(24, routing->backend_flag != 0));
  return HWL_OK;
}

int Disp_AssignDacs(DispInstance* instance, uint32_t display) {
  DispState* st = instance->state;
  if (display != 1 && display != 2) return HWL_ERROR_INVALID_NAME;
  uint32_t select;
  // Picks the DAC standard from the kind of the current mode; a kind without one is refused before
  // any register is touched.
  switch (kind_of(st->mode_index)) {
    case kDispKindNtsc:
    case kDispKindHd: select = 1; break;
    case kDispKindPal:
    case kDispKindPalB: select = 0; break;
    case kDispKindPs2: select = st->output_format == 2048 ? 1 : 2; break;
    default: return HWL_DISP_ERROR_NOT_IN_MODE;
  }
  // A full-scale override in the state wins over the value derived from the mode.
  if (st->full_scale_on) select = st->full_scale;
  const bool m4 = is_m4(st->device_word);
  // The masks keep the two displays' channels apart: display 1 takes channels 0-2 on M4 chips and
  // 0-3 on others, display 2 takes 4-5 or 4-6.
  const uint32_t channels = display == 1 ? (m4 ? 7 : 15) : (m4 ? 48 : 112);
  const bool own = display == st->display;
  DispMutexGuard lock(instance);
  // For the instance's own display, the first source word is used and just channel 0 can get its
  // flag. For the other display, the second word is used and the flags go to channels 1-6: a mask
  // of 7 gives flags 1 in the first case and 6 in the second.
  Disp_SetDacMux(st->chip, channels, own ? st->output_config[0] : st->output_config[1], channels & (own ? 1u : 126u),
                 own ? 0 : 1);
  // Disp_SetEnableOutput and Disp_SetTvOutputsOnPrimary compare this with the display number to
  // tell whether the display owns the DACs.
  st->dac_source = display;
  Disp_SetDacStandard(st->chip, display, select, st->dac_settings);
  return HWL_OK;
}

// ---- Power-up, the TV outputs on display 1 ---------------------------------------------------------------

int Disp_PowerUpOutputs(DispInstance* instance) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  if (st->display == 1) {
    VyrCore_PmSetBlockPower(chip, 0, 0x7A1, 0x2000);
  } else {
    const DispState* first = Disp_GetDisplayState(instance, 1);
    // Format 112 on display 1 is the one that turns on the TV outputs there, which requires
    // display 2 to be closed. Display 2 is therefore refused here, before its block power is
    // changed.
    if (open_display(instance, 1) && first->output_format == 112) return HWL_DISP_ERROR_SHARED_OUTPUT;
    VyrCore_PmSetBlockPower(chip, 0, 0x42, 0);
  }
  for (uint32_t d = 1; d <= 2; ++d) {
    // Powers down the DACs of a display that nobody has open; an open display's DACs are left as
    // they are.
    if (!open_display(instance, d)) Disp_SetDacPower(chip, d, 0);
  }
  // 0x37 leaves out channels 3 and 6, the two that Disp_SetDacRouting gives fixed sources on M4
  // chips. The flag word 0x70 marks channels 4 to 6.
  Disp_SetDacMux(chip, is_m4(st->device_word) ? 0x37 : 0x7F, st->output_config[0], 0x70, 0);
  wr(chip, D0_BACKEND_DATA_CNTL, 0);
  st->dac_override_on = 0;
  return HWL_OK;
}

int Disp_SetTvOutputsOnPrimary(DispInstance* instance, uint32_t on) {
  DispState* st = instance->state;
  // A display that does not own the DACs changes nothing and still reports success.
  if (st->dac_source != st->display) return HWL_OK;
  const uint32_t chip = st->chip;
  if (on) {
    // Tested before the first register write, so a refusal leaves the outputs as they were.
    if (open_display(instance, 2)) return HWL_DISP_ERROR_SHARED_OUTPUT;
    shared_pll_rmw(chip, PCLK_SELECT, bit(1), 0);
    Disp_SetOutputBlanking(chip, 2, 1, 0);
    wr(chip, DAC1_CNTL, 0x1230008);
    wr(chip, kTvOutputsOnPrimary, 0x1006);
    Disp_SetDacMux(chip, 0x7F, 0x4563120, 0x70, 0);
    set_bits(chip, kExtClockPath, bit(0));
  } else {
    // Turning off undoes the external clock path first and then puts the configured sources back
    // in the multiplexer.
    clear_bits(chip, kExtClockPath, bit(0));
    Disp_SetDacMux(chip, 0x7F, st->output_config[0], 0x70, 0);
    // When display 2 is open, its blanking and DAC power belong to it and are not touched.
    if (!open_display(instance, 2)) {
      Disp_SetOutputBlanking(chip, 2, 0, 0);
      Disp_SetDacPower(chip, 2, 0);
    }
    // Bit 1 of the clock select was cleared when turning on; it is set again here except on chips
    // with a wave generator.
    if (!has_wave_generator(st->device_word)) shared_pll_rmw(chip, PCLK_SELECT, 0, bit(1));
  }
  return HWL_OK;
}

// ---- The output format -------------------------------------------------------------------------------

namespace {

// Display 1's DAC channels and encoder outputs for a format (step two of
// the output format; the display mutex is held).
int route_primary_outputs(DispInstance* instance, uint32_t format) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  // Clears bits 10 to 13, the power-down bits of kPowerBit below, so all four channels start
  // powered.
  if (!digital_format(format)) shared_rmw(chip, DAC0_CNTL, mask(10, 4), 0);
  if (format & 0x40) {
    // A format with bit 0x40 takes this branch, but just the exact value 112 turns the TV outputs
    // on; another such format turns them off. Since 112 also contains 0x30, this test has to come
    // before the one below.
    const int r = Disp_SetTvOutputsOnPrimary(instance, format == 112);
    if (r != HWL_OK) return r;
    set_bits(chip, SD0_MAIN_CNTL, bit(14));
    write_field(chip, SD0_VIDOUT_MUX_CNTL, 0, 20, 0x2345F);
    return HWL_OK;
  }
  uint32_t source = 3;
  if (format & 0x30) {
    Disp_ResetPixelPll(chip);
    source = 1;
  }
  // Channels 0 to 3 that carry that source are powered down.
  constexpr uint32_t kPowerBit[4] = {bit(10), bit(12), bit(13), bit(11)};
  const uint32_t mux = rd(chip, DAC_MUX_OUT_CNTL);
  uint32_t down = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    // Each match adds its channel's own power bit, which does not follow channel order: a match at
    // i = 1 adds bit 12, at i = 3 bit 11.
    if (get(mux, 3 * i, 3) == source) down |= kPowerBit[i];
  }
  {
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    uint32_t dac0 = rd(chip, DAC0_CNTL) | down;
    // A pending wave generator request keeps bit 10 clear, even if the scan above chose to power
    // that channel down.
    if (st->wave_gen_request) dac0 &= ~bit(10);
    wr(chip, DAC0_CNTL, dac0);
  }
  // With 0 this call has no failing path, so its result is not looked at.
  Disp_SetTvOutputsOnPrimary(instance, 0);
  clear_bits(chip, SD0_MAIN_CNTL, bit(14));
  write_field(chip, SD0_VIDOUT_MUX_CNTL, 0, 20, 0x2001D);
  return HWL_OK;
}

// The encoder's output stage of a 720-wide mode, or the DAC sync levels
// of the others (step four of the output format; the mutex is held).
void set_encoder_levels(DispState* st, uint32_t format) {
  const uint32_t chip = st->chip;
  const uint32_t word = DispModeWord(st->mode_index);
  if (DispModeWidthOf(word) == 720) {
    // Both encoders share one register layout, so display 2 uses the SD0 addresses moved up by
    // kSd1Offset.
    const uint32_t offset = st->display == 1 ? 0 : kSd1Offset;
    const uint32_t m = SD0_MAIN_CNTL + offset, v = SD0_VIDOUT_MUX_CNTL + offset;
    const uint32_t s = kSd0LevelS + offset, t = kSd0LevelT + offset;
    uint32_t main = rd(chip, m) & ~mask(12, 4);
    uint32_t mux = rd(chip, v) & ~mask(4, 12);
    if (format & 0x300) {
      main |= 0xC000;
      mux |= 0x3457;
    } else {
      // These are mode indexes, not formats; the 112 here has nothing to do with output format
      // 112.
      const bool encoder_mode = st->mode_index >= 112 && st->mode_index <= 115;
      mux |= (format & 0x80) && encoder_mode ? 0x8767 : 0x6787;
      main |= DispModeInterlaced(word) ? 0x1000 : 0x2000;
    }
    wr(chip, m, main);
    wr(chip, v, mux);
    // The low nine bits of one of the two level registers are copied into the upper half of the S
    // register; formats with 0x200 or 0x80 take them from T.
    const uint32_t level = format & 0x280 ? get(rd(chip, t), 0, 9) : get(rd(chip, s), 0, 9);
    write_field(chip, s, 16, 16, level);
  } else {
    const uint32_t b = get(rd(chip, DAC_BLANK_LEVEL), 0, 10);
    const uint32_t blank = format & 0x88 ? 512 : b;
    // The swing is the distance from blank to positive sync. With a blank of 240 and a positive
    // level of 500 it is 260. A format with 0x8 moves blank to 512, giving sync levels of 772 and
    // 252; a format in 0x280 has no swing, so all three levels equal blank.
    const uint32_t swing = format & 0x280 ? 0 : get(rd(chip, DAC_POS_SYNC_LEVEL), 0, 10) - b;
    write_field(chip, DAC_BLANK_LEVEL, 16, 10, blank);
    write_field(chip, DAC_POS_SYNC_LEVEL, 16, 10, blank + swing);
    write_field(chip, DAC_NEG_SYNC_LEVEL, 16, 10, blank - swing);
  }
}

bool fp2_pair_format(uint32_t format) {
  // Compared as whole values; a word that combines two of these formats does not match.
  return format == 0x20000 || format == 0x40000 || format == 0x80000 || format == 0x100000;
}

}  // namespace

int Disp_SetOutputFormat(DispInstance* instance, uint32_t format) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  DispStatus status;
  const int r = Disp_GetStatus(instance, &status);
  if (r != HWL_OK) return r;
  // In dual view the call succeeds without changing the format.
  if (st->dual_view) return r;
  // One bit in common with the status flags is enough to pass.
  if (!(format & status.flags)) return HWL_DISP_ERROR_NOT_IN_MODE;
  const uint32_t mode = st->mode_index;
  const uint32_t kind = kind_of(mode);
  // A paired panel format outside its modes is refused before anything
  // changes.
  if (kind == kDispKindDvi && fp2_pair_format(format) && mode != 131 && mode != 132 && mode != 133 && mode != 138)
    return HWL_DISP_ERROR_NOT_IN_MODE;

  // Built without taking the mutex, so that it can be given up before the mode is set or the DACs
  // are calibrated; the early return after a routing failure still releases it.
  DispMutexGuard lock(instance, DispMutexGuard::kLater);
  lock.take();
  if (st->display == 1 && kind != kDispKindNtsc) {
    const int routed = route_primary_outputs(instance, format);
    if (routed != HWL_OK) return routed;
  }

  if (kind != kDispKindHd && format != 2048 && format != 128) {
    // Stored before the mode is set again below, and it stays stored even if that step fails.
    st->output_format = format;
    lock.release();
    int result = HWL_OK;
    if (kind == kDispKindDvi) {
      // The current timing is read back and handed to the mode set, so the mode is programmed
      // again with the timing it already has. A failed read skips both the panel bits and the mode
      // set.
      DispModeRequest request = {};
      result = Disp_GetDviModeTiming(instance, request.timing_dvi);
      if (result == HWL_OK) {
        if (fp2_pair_format(format)) {
          // Bit 16 follows the request's last word, which the read-back
          // leaves 0.
          rmw(chip, FP2_GEN_CNTL, bit(28) | bit(27) | bit(15) | bit(16),
              bit(28) | bit(15) | bit(16, request.timing_dvi[14] != 0));
        } else {
          clear_bits(chip, FP2_GEN_CNTL, bit(28) | bit(15));
        }
        result = Disp_SetModeDvi(instance, mode, 0, 1, &request);
      }
    } else if (kind == kDispKind656) {
      DispModeRequest request = {};
      result = Disp_Read656Timing(instance, request.timing_656, 1);
      if (result == HWL_OK) result = Disp_SetMode656(instance, mode, 0, 1, &request);
    }
    // Runs whether or not the mode set succeeded; the DACs are powered down in either case and the
    // earlier result is returned.
    if (st->display == 2) {
      Disp_SetDacBankPower(chip, 2, 0);
    } else {
      Disp_SetDacPower(chip, 1, 0);
    }
    return result;
  }

  // Reached by the HD kind and by formats 2048 and 128: the levels are written under the mutex,
  // and calibration follows once it is released.
  set_encoder_levels(st, format);
  // 0x880 is formats 2048 and 128 together.
  if ((format & 0x880) && st->display == 2) wr(chip, kCrtc1Option, 0x40100000);
  st->output_format = format;
  lock.release();
  Disp_CalibrateDacs(instance);
  return HWL_OK;
}

// ---- Enable and power ----------------------------------------------------------------------------------

int Disp_SetEnableOutput(DispInstance* instance, uint32_t enable) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t display = st->display;
  const bool on = enable != 0;
  DispMutexGuard lock(instance);
  // Recorded before the hardware is switched, so it holds the requested state even when the
  // firmware message below fails.
  st->enabled = on ? 1 : 0;
  const uint32_t kind = kind_of(st->mode_index);
  uint32_t not_owner = 0;
  if (kind == kDispKind656) {
    pll_rmw(chip, kOutputClocks, bit(8) | bit(10), bit(8, on) | bit(10, on));
    rmw(chip, kDigitalOutputControl, bit(1), bit(1, on));
    if (on) {
      // Switching on restarts the display's own CRTC: its enable bit is cleared, there is a short
      // wait, and the bit is set again.
      const uint32_t crtc = display == 1 ? bit(16) : bit(20);
      Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, crtc, 0);
      VyrCore_Sleep(1);
      Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, crtc);
    }
  } else if (kind == kDispKindDvi) {
    pll_rmw(chip, kOutputClocks, bit(9), bit(9, on));
    // Bit 1 is raised when the panel is switched off, except for format 0x10000; bits 2 and 25
    // simply follow `on`.
    const bool bit1 = !on && st->output_format != 0x10000;
    rmw(chip, FP2_GEN_CNTL, bit(1) | bit(2) | bit(25), bit(2, on) | bit(25, on) | bit(1, bit1));
  } else if (st->dac_source == display) {
    Disp_SetDacPower(chip, display, on);
  } else {
    // The display does not own the DACs here, so the bank of the recorded owner is switched and
    // the blanking call is told so through not_owner.
    Disp_SetDacBankPower(chip, st->dac_source, on);
    not_owner = 1;
  }
  Disp_SetOutputBlanking(chip, display, on, not_owner);
  const bool crtc1_runs = (rd(chip, CRTC_GEN_CNTL) & bit(20)) != 0;
  // While CRTC1 runs, switching a display off leaves the vertical blank setting alone; switching
  // on goes through regardless.
  if (!crtc1_runs || on) Disp_EnableVblank(instance, on ? 1 : 0);

  int result = HWL_OK;
  // The firmware is told about display 1 in these three kinds alone. If CRTC1 is still running
  // when the display goes off, no message is sent and the result stays HWL_OK.
  if (display == 1 && (kind == kDispKindHd || kind == kDispKindPs2 || kind == kDispKindDvi)) {
    if (on) {
      result = FwHki_Send(instance->context, kHdtvEnableWord, nullptr);
      if (result != HWL_OK) Hwl_DebugPrint(HWL_DISP, 3, "Could not enable HDTV diplay ");
    } else if (!crtc1_runs) {
      result = FwHki_Send(instance->context, kHdtvDisableWord, nullptr);
      if (result != HWL_OK) Hwl_DebugPrint(HWL_DISP, 3, "Could not Disable HDTV diplay ");
    }
  }
  // A display whose output could not be switched says so.
  return result;
}

int Disp_SetPowerState(DispInstance* instance, uint32_t state) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t display = st->display;
  const bool down = state == 1;
  // State 1 powers down and state 2 powers up. Repeating state 1 does nothing, and state 2 acts
  // only after a state 1. Another value leaves st->power alone but continues below as a power-up.
  if (state == 1) {
    if (st->power == 1) return HWL_OK;
    st->power = 1;
    if (display == 2) Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, bit(20), 0);
  } else if (state == 2) {
    if (st->power != 1) return HWL_OK;
    st->power = 0;
    if (display == 2) {
      Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(20));
      // Display 2's encoder bit is set on the way up; the way down above has no matching clear.
      set_bits(chip, SD1_MAIN_CNTL, bit(0));
    }
  }

  if (display == 1 && st->panel_table_set) {
    if (down) {
      // A null request takes the panel table away for the time the display is powered down.
      Disp_SetPanelTable(instance, nullptr);
    } else {
      const DispPanelRecord& copy = st->panel_table;
      DispPanelTableRequest request = {};
      // The request is rebuilt from the copy in the state; a record without a table is passed on
      // with a null one, so its link settings are still restored.
      request.table = copy.has_table ? copy.table : nullptr;
      request.link_word = copy.link_word;
      request.selector = copy.selector;
      request.link_format = copy.link_format;
      request.option_a = copy.option_a;
      request.option_b = copy.option_b;
      Disp_SetPanelTable(instance, &request);
    }
  }

  const bool m4 = is_m4(st->device_word);
  const bool open = st->open_count > 0;
  {
    DispMutexGuard lock(instance);
    if (display == 1) {
      VyrCore_PmSetBlockPower(chip, down ? 1 : 0, m4 ? 0x681 : 0x7A1, 0x2000);
    } else {
      VyrCore_PmSetBlockPower(chip, down ? 1 : 0, m4 ? 2 : 0x42, 0);
    }
    // Power-up brings the DACs back only for a display that is open.
    Disp_SetDacPower(chip, display, !down && open);
  }
  // Runs after the block and DACs have power again and outside the mutex scope above, as in
  // Disp_SetOutputFormat.
  if (!down && open) Disp_CalibrateDacs(instance);
  return HWL_OK;
}

// ---- The mode change's register helpers ---------------------------------------------------------------------

void Disp_ClearFlatPanelStart(uint32_t chip) { clear_bits(chip, kDviOutputControl, bit(0)); }
void Disp_SetBackendSelect(uint32_t chip, uint32_t on) { rmw(chip, kBackendSelect, bit(21), bit(21, on != 0)); }
void Disp_SetBackendMode(uint32_t chip, uint32_t on) {
  // Bits 10 and 11 are cleared for either value of `on`; only bit 24 follows it.
  rmw(chip, D0_BACKEND_DATA_CNTL, mask(10, 2) | bit(24), bit(24, on != 0));
}
// Sets bits 0 and 1, while Disp_ClearFlatPanelStart clears bit 0 alone, so bit 1 stays set after a
// start and clear.
void Disp_SetFlatPanelStart(uint32_t chip) { set_bits(chip, kDviOutputControl, mask(0, 2)); }
void Disp_PowerDownDacChannels(uint32_t chip) {
  // 0x3A00 is bits 9, 11, 12 and 13, and 0x1A00 for the second DAC is bits 9, 11 and 12; bit 10 is
  // left alone in both.
  shared_rmw(chip, DAC0_CNTL, 0, 0x3A00);
  set_bits(chip, DAC1_CNTL, 0x1A00);
}

void Disp_LoadNtscEncoderDefaults(uint32_t chip) {
  // What follows are whole-register writes, so earlier settings in these registers are lost. A
  // mode's own values have to be written after this call.
  VyrCore_Sleep(50);
  wr(chip, SD1_MAIN_CNTL, 0x200002);
  {
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    wr(chip, DAC_MUX_OUT_CNTL, 0x9016DB6D);
  }
  wr(chip, kSd0LevelT + kSd1Offset, 0xF500F5);
  wr(chip, kSd0LevelS + kSd1Offset, 0x11100019);
  wr(chip, 0x1CF0, 0x8000018D);
  wr(chip, 0x1C20, 0xCE0000);
  wr(chip, CRTC1_ACTV_WIN_Y_X_START, 0x2A018F);
  wr(chip, CRTC1_ACTV_WIN_Y_X_END, 0x2090A73);
  // The same sync word goes to CRTC0 as well as CRTC1: start 0, width 200.
  wr(chip, CRTC_H_SYNC_STRT_WID, 0xC80000);
  wr(chip, CRTC1_H_SYNC_STRT_WID, 0xC80000);
  wr(chip, DVO_CRTC_H_SYNC_STRT_WID, 0);
  wr(chip, DVO_CRTC_V_SYNC_STRT_WID, 0);
  wr(chip, CRTC1_RESYNC_DELAY_CNTL, 58);
  // This is 0x22090A66: horizontal 2662, vertical 521 and the interlace bit 29 set, with the
  // enable in bit 31 left clear.
  wr(chip, CRTC1_BACKEND_INIT_CNTL, 571017830);
  for (uint32_t reg : {DAC_BLANK_LEVEL, DAC_POS_SYNC_LEVEL, DAC_NEG_SYNC_LEVEL, DAC_SKEW_CLKS, DAC_INCR,
                       M432_DAC0_CNTL_1, M432_DAC1_CNTL_1}) {
    wr(chip, reg, 0);
  }
}

// ---- API entries -------------------------------------------------------------------------------------------

int HwlDisp_SetOutput(HWL_HANDLE handle, uint32_t format) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  int r = Disp_SetOutputFormat(instance, format);
  // Colour conversion is applied again only after the format call succeeds, which includes the
  // dual-view case where nothing was changed.
  if (r == HWL_OK) r = Disp_ApplyColourConversion(instance, 7);
  Hwl_DebugPrint(HWL_DISP, 4, "HwlDisp_SetOutput: Please note that this API is obsolete for Video Overlay.\n");
  return r;
}

int HwlDisp_SetEnable(HWL_HANDLE handle, uint32_t enable) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  return Disp_SetEnableOutput(instance, enable);
}

int Disp_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  // The event number is passed on as the power state, so 1 powers the display down and 2 brings it
  // back.
  return Disp_SetPowerState(instance, event);
}
