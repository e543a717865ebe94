// The I2S output's DAC, clock and pin side: the DACs' set-up once per
// process, the DAC clocks of a configuration, the sampling frequency and the
// DAC mute that follows a rate the DACs cannot play, the output mode (the
// internal DAC or the external I2S pins), the ADAC PLL mode, the DAC mute of
// the callers and the pad control of the output pins.
//
// DAC A is the block at 0x2770 (control, clock ratio, three rate
// coefficients, output stage), DAC B the same at 0x2798. `pins` 0 drives
// DAC A, 1 DAC B, 2 both (DAC A first). A chip whose revision field (0x2400
// bits 28-31) is not 0 is the revised one, which plays 32 kHz with its own
// coefficients.
#include "tvapp/chiplib/audio/i2so_internal.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"

using namespace i2so;

namespace {

// The DAC rate codes (control bits 21-23).
constexpr uint32_t kRate44100 = 0;
constexpr uint32_t kRate48000 = 1;
constexpr uint32_t kRate32000 = 2;
// I2SO_ProgramDacRate alone uses this code; I2SO_ProgramDacClocks writes kRate32000 on either
// chip.
constexpr uint32_t kRate32000Revised = 3;

// Shared by the rate step and the mute step, so both agree on what the DACs can play. A code
// accepted here also needs its own case in I2SO_ProgramDacRate, because there every code left over
// is treated as 32 kHz.
constexpr bool playable(uint32_t fs_code) {
  return fs_code == kI2soFs32000 || fs_code == kI2soFs44100 || fs_code == kI2soFs48000;
}

// The unsigned comparison tests the whole field at once: 0x0FFFFFFF has bits 28-31 clear and is
// the plain chip, while 0x10000000 is the smallest value with one of them set.
bool revised(uint32_t chip) { return read(chip, kI2soRoutingReg) >= 0x10000000u; }

// Each DAC the record's pins drive, DAC A first.
template <typename F>
void for_each_dac(const I2soSharedRecord* record, F f) {
  // Two separate tests rather than an else, so that `pins` 2 passes both. A value above 2 passes
  // neither, and f is not called at all.
  if (uses_dac_a(record->config.pins)) f(kI2soDacAReg, true);
  if (uses_dac_b(record->config.pins)) f(kI2soDacBReg, false);
}

// Bits 2-9 of the pad value into a pad register.
void write_pad(uint32_t chip, uint32_t reg, uint32_t pad_value) { set_bits(chip, reg, 0x3FCu, pad_value & 0x3FCu); }

}  // namespace

// ---- Steps ----------------------------------------------------------------------------------------------

void I2SO_InitDacs(uint32_t chip) {
  // Brings both DACs and their shared clock registers to a fixed starting state, whatever `pins`
  // an output will use later. Fields are cleared one by one first, then the control, ratio and
  // output-stage words are written whole.
  set_bits(chip, kI2soDacAReg + 0x14, 0xFu << 7, 0);
  set_bits(chip, kI2soDacBReg + 0x14, 0xFu << 7, 0);
  set_bit(chip, kI2soDacAReg + 4, 24, false);
  for (uint32_t c : {kI2soDacAReg, kI2soDacBReg}) {
    set_bits(chip, c, 0, 0x10);
    set_bits(chip, c, 0, 0x40000000);
    // The mask clears bits 5, 6 and 24 of the clock ratio; the one on the next line clears bits 0,
    // 2, 5, 6 and 22-31 of the output stage.
    write(chip, c + 4, read(chip, c + 4) & 0xFEFFFF9Fu);
    write(chip, c + 0x14, read(chip, c + 0x14) & 0x003FFF9Au);
  }
  write(chip, kI2soDacAReg + 0x14, 2);
  write(chip, kI2soDacBReg + 0x14, 2);
  // Written whole, this also drops bit 30, which the loop above had set. The value holds rate code
  // 1 in bits 21-23 (48 kHz), 2 in the PLL field at bits 19-20, and a clear mute bit 0.
  write(chip, kI2soDacAReg, 0x00302410);
  write(chip, kI2soDacBReg, 0x00302410);
  write(chip, kI2soDacAReg + 4, 0x24);
  write(chip, kI2soDacBReg + 4, 0x24);
  write(chip, kI2soClockReg, 0);
  // Bit 20 stays set from here until I2SO_ProgramDacClocks clears it as its last step.
  set_bit(chip, kI2soDacCommonReg, 20, true);
  set_bits(chip, kI2soDacCommonReg, 3u << 22, 0);
  // The mask leaves bit 20 alone, so the bit set above survives; it replaces bits 15-19 and 21.
  write(chip, kI2soDacCommonReg, (read(chip, kI2soDacCommonReg) & 0xFFD07FFFu) | 0x002D8000u);
  write(chip, kI2soClockReg, (read(chip, kI2soClockReg) & 0x803FFFF8u) | 0x40400000u);
  write(chip, 0x27C0, 0x00020002);
  write(chip, 0x27C4, 0);
  set_bits(chip, 0x26D4, 0, 0x01800000);
  set_bits(chip, 0x0AC8, 0, 0x00060000);
}

// Builds the control word from the record alone: rate code, PLL mode and mute. Fields that
// I2SO_ProgramDacRate set in that word are therefore overwritten, bit 11 among them. At 48 kHz
// with PLL mode 0 and no mute, 0xC0202400 is written, and 0x80202400 remains once bit 30 is
// cleared.
void I2SO_ProgramDacClocks(const I2soSharedRecord* record, uint32_t chip) {
  uint32_t rate;
  switch (record->fs_code) {
    case kI2soFs32000: rate = kRate32000; break;
    case kI2soFs44100: rate = kRate44100; break;
    case kI2soFs48000: rate = kRate48000; break;
    default: return;  // no DAC register at all
  }
  for_each_dac(record, [&](uint32_t c, bool dac_a) {
    // The mute has to be part of the composed word: the whole register is replaced below, and a
    // muted DAC would otherwise start to sound on a reconfiguration.
    const uint32_t mute = record->dac_muted ? (dac_a ? 0x21u : 0x11u) : 0;
    // Bit 30 is raised before the registers change and dropped after the last of them. The control
    // word written next carries it too, so it stays up in between.
    set_bits(chip, c, 0, 0x40000000);
    write(chip, c, 0xC0002400u | rate << 21 | (record->pll_mode & 3u) << 19 | mute);
    // The low five bits become 4, the same ratio I2SO_ProgramDacRate gives a plain chip.
    write(chip, c + 4, (read(chip, c + 4) & 0xFE020080u) | 0x00800004u);
    write(chip, c + 0x14, (read(chip, c + 0x14) & 0x003FF817u) | 0x43400060u);
    set_bits(chip, c, 0x40000000, 0);
  });
  set_bit(chip, kI2soDacCommonReg, 20, false);
}

// Switches the pin groups of the DACs that `pins` names: selected for the internal DAC, released
// for the external I2S pins. The pad value from the record goes in before the group changes hands.
// A failed selection of group A ends the call before DAC B's pad and group are touched.
int I2SO_SelectOutputPins(const I2soSharedRecord* record, uint32_t chip, uint32_t mode) {
  const uint32_t pins = record->config.pins;
  const int c = static_cast<int>(chip);
  if (mode == HWL_I2SO_USE_DAC) {
    if (uses_dac_a(pins)) {
      write_pad(chip, kI2soPadAReg, record->pad_value);
      const int r = VyrCore_PinSelect(c, kI2soPinGroupA);
      if (r != 0) return r;
    }
    if (uses_dac_b(pins)) {
      write_pad(chip, kI2soPadBReg, record->pad_value);
      return VyrCore_PinSelect(c, kI2soPinGroupB);
    }
    return 0;
  }
  // This output has a pad register of its own and no pin group to release, and the pad is written
  // for `pins` 0 alone.
  if (record->name == HWL_I2SO_TERTIARY) {
    if (pins == 0) write_pad(chip, kI2soPadTx1bReg, record->pad_value);
    return 0;
  }
  int r = 0;
  if (uses_dac_a(pins)) {
    write_pad(chip, kI2soPadAReg, record->pad_value);
    r = VyrCore_PinRelease(c, kI2soPinGroupA);
  }
  if (uses_dac_b(pins)) {
    write_pad(chip, kI2soPadBReg, record->pad_value);
    r = VyrCore_PinRelease(c, kI2soPinGroupB);
  }
  return r;
}

// Changes the rate on top of the present control word, unlike I2SO_ProgramDacClocks, so the PLL
// mode in bits 19-20 stays. A code the DACs cannot play returns before any register access: the
// old rate remains programmed, and set_sampling_freq decides about the mute.
void I2SO_ProgramDacRate(const I2soSharedRecord* record, uint32_t chip, uint32_t fsCode) {
  if (!playable(fsCode)) return;
  const bool rev = revised(chip);
  for_each_dac(record, [&](uint32_t c, bool) {
    uint32_t control = read(chip, c);
    switch (fsCode) {
      case kI2soFs44100:
        // The three coefficients belong to the revised chip's 32 kHz. They are zeroed here, and
        // bit 11 is cleared with them, so that nothing of that setting carries over into this
        // rate.
        for (uint32_t k : {8u, 0xCu, 0x10u}) write(chip, c + k, 0);
        control = (control & ~(7u << 21 | 1u << 11)) | kRate44100 << 21;
        write(chip, c, control);
        break;
      case kI2soFs48000:
        for (uint32_t k : {8u, 0xCu, 0x10u}) write(chip, c + k, 0);
        control = (control & ~(7u << 21 | 1u << 11)) | kRate48000 << 21;
        write(chip, c, control);
        break;
      default:  // 32000
        if (rev) {
          // Coefficients go in before the control word that selects them: code 3 in bits 21-23
          // (0x00600000) together with bit 11 (0x800).
          write(chip, c + 8, 0xDFFFF000u);
          write(chip, c + 0xC, 0x49B77A31u);
          write(chip, c + 0x10, 0x3E000036u);
          control = (control & ~(7u << 21)) | kRate32000Revised << 21 | 1u << 11;
        } else {
          for (uint32_t k : {8u, 0xCu, 0x10u}) write(chip, c + k, 0);
          control = (control & ~(7u << 21 | 0xBu)) | kRate32000 << 21;
        }
        write(chip, c, control);
        break;
    }
    // Chosen by the chip and not by the rate: a revised one gets 0x10 at 44.1 and 48 kHz as well.
    set_bits(chip, c + 4, 0x1Fu, rev ? 0x10u : 0x4u);
  });
}

// Bit 0 of the control word serves as the DAC's mute state. A DAC already in the state asked for
// gets its own value written back, and so does any `mute` other than 0 or 1. The record's
// dac_muted is left to the caller.
void I2SO_SetDacMute(const I2soSharedRecord* record, uint32_t chip, uint32_t mute) {
  for_each_dac(record, [&](uint32_t c, bool) {
    uint32_t v = read(chip, c);
    if (mute == 1 && !(v & 1u)) {
      v |= 0x21u;
    } else if (mute == 0 && (v & 1u)) {
      v &= ~0x21u;
    }
    write(chip, c, v);
  });
}

// Answers 1 when the pin group is in a state other than 1. With `pins` 2, group A speaks for both
// DACs, and a pin that cannot be read counts as active.
uint32_t I2SO_IsDacInactive(const I2soSharedRecord* record, uint32_t chip) {
  if (record->name == HWL_I2SO_TERTIARY) return 1;
  uint32_t state = 0;
  const int pin = record->config.pins == 1 ? kI2soPinGroupB : kI2soPinGroupA;
  if (VyrCore_PinRead(static_cast<int>(chip), pin, &state) != 0) return 0;
  return state != 1 ? 1 : 0;
}

// ---- The sampling frequency ---------------------------------------------------------------------------

namespace i2so {

// The code is stored even when it cannot be played, so the record shows the last rate reported.
// The mute moves on a transition only: from 48 kHz to an unplayable code it mutes and reports a
// change, and the same code again reports none.
DacMuteChange set_sampling_freq(I2soSharedRecord* record, uint32_t chip, uint32_t fs_code) {
  record->fs_code = fs_code;
  I2SO_ProgramDacRate(record, chip, fs_code);
  Hwl_DebugPrint(kModule, 5, "New sampling frequency set is %u\r\n", fs_code);
  DacMuteChange change;
  // On the external pins the DAC mute does not follow the rate; the default `change` makes
  // notify_dac_mute return at once.
  if (record->output_mode == HWL_I2SO_USE_I2SO) return change;
  if (playable(fs_code) && record->dac_muted) {
    Hwl_DebugPrint(kModule, 5, "Internal DAC Un-Muted. Sampling Frequency Supported!!\r\n");
    I2SO_SetDacMute(record, chip, 0);
    record->dac_muted = 0;
    change.changed = true;
  } else if (!playable(fs_code) && !record->dac_muted) {
    Hwl_DebugPrint(kModule, 5, "Internal DAC Muted. Sampling Frequency Not Supported!!\r\n");
    I2SO_SetDacMute(record, chip, 1);
    record->dac_muted = 1;
    change.changed = true;
  }
  change.muted = record->dac_muted;
  return change;
}

void notify_dac_mute(HwlProcessContext* context, uint32_t name, const DacMuteChange& change) {
  if (!change.changed) return;
  // Names run from 1 to 3 and the handles from 0 to 2, so `name` must have been checked by the
  // caller.
  I2soHandle* h = &I2so_ProcessArea(context)->handle[name - 1];
  HwlI2SODacMuteCallback callback = nullptr;
  void* user_data = nullptr;
  {
    // Callback and user data are copied as a pair under the handle's mutex, and the call is made
    // after its release. A subscriber replaced in between can still get this one call, so its user
    // data must stay valid that long.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
    if (!lock.held() || h->head.open_count == 0) return;
    callback = h->dac_mute_callback;
    user_data = h->dac_mute_user_data;
  }
  // The callback takes a pointer it may write through; it gets a local copy, because `change` is
  // const.
  uint32_t muted = change.muted;
  if (callback) callback(user_data, h, 0, &muted);
}

}  // namespace i2so

int I2SO_SetSamplingFreq(HwlProcessContext* context, uint32_t name, uint32_t fsCode) {
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  // Checked before the name picks a shared record here and a handle in notify_dac_mute.
  if (name < HWL_I2SO_PRIMARY || name > HWL_I2SO_TERTIARY) return HWL_ERROR_INVALID_NAME;
  const uint32_t chip = context->frame->chip;
  I2soProcessArea* area = I2so_ProcessArea(context);
  // The decoder calls this on its interrupt thread while SetConfig may be
  // changing the same DAC registers: the component mutex serialises them.
  // A process that has not opened an output joins the mutex here; it stays
  // joined (an open in another thread may be using it already) until the
  // process's last close of an output.
  DacMuteChange change;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, I2soMutexKey(chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    change = set_sampling_freq(I2so_SharedRecord(context->frame, name), chip, fsCode);
  }
  // Outside the block, so the component mutex is released before the handle's mutex is taken and
  // the callback runs.
  notify_dac_mute(context, name, change);
  return HWL_OK;
}

// ---- Output mode and ADAC PLL mode ----------------------------------------------------------------------

int HwlI2SO_SetI2SOutputMode(HWL_HANDLE handle, uint32_t mode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.name == HWL_I2SO_TERTIARY && mode == HWL_I2SO_USE_DAC) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetI2SOutputMode: no DAC in Tertiary: Tx1b\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  DacMuteChange change;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    I2soSharedRecord* rec = s.record;
    I2SO_SelectOutputPins(rec, s.chip, mode);
    // DAC work belongs to a real change of mode. Asking for the mode already set selects the pins
    // again but reaches neither branch.
    if (rec->output_mode == HWL_I2SO_USE_DAC && mode == HWL_I2SO_USE_I2SO && rec->dac_muted) {
      I2SO_SetDacMute(rec, s.chip, 0);  // the flag stays set
    } else if (rec->output_mode == HWL_I2SO_USE_I2SO && mode == HWL_I2SO_USE_DAC && !rec->dac_muted) {
      change = set_sampling_freq(rec, s.chip, rec->fs_code);  // the step under the mutex held here
    }
    rec->output_mode = mode;
  }
  notify_dac_mute(s.context, s.name, change);
  return HWL_OK;
}

int HwlI2SO_SetADACPLLMode(HWL_HANDLE handle, uint32_t mode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.name == HWL_I2SO_TERTIARY) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_SetADACPLLMode: no DAC in Tertiary: Tx1b\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  // 3 would set both bits of the field, so it is refused before the mutex and any register.
  if (mode > 2) return HWL_I2SO_ERROR_DAC;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // The result equals `mode` << 19: 1 gives 0x00080000 and 2 gives 0x00100000.
  const uint32_t bits = mode == 1 ? 1u << 19 : mode == 2 ? 1u << 20 : 0;
  for_each_dac(s.record, [&](uint32_t c, bool) { set_bits(s.chip, c, 3u << 19, bits); });
  // Kept for I2SO_ProgramDacClocks, which rewrites the control word and takes the PLL field from
  // here.
  s.record->pll_mode = mode;
  return HWL_OK;
}

int HwlI2SO_GetADACPLLMode(HWL_HANDLE handle, uint32_t* mode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.name == HWL_I2SO_TERTIARY) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SO_GetADACPLLMode: no DAC in Tertiary: Tx1b\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  // The answer comes from the register and not from the record; with `pins` 2, DAC A is the one
  // read.
  const uint32_t control = s.record->config.pins == 1 ? kI2soDacBReg : kI2soDacAReg;
  const uint32_t value = (read(s.chip, control) >> 19) & 3u;
  // A field value of 3 matches no mode: the caller's variable keeps what it held, and the call
  // still answers HWL_OK.
  if (mode && value != 3) *mode = value;
  return HWL_OK;
}

// ---- DAC mute and state --------------------------------------------------------------------------------

int HwlI2SO_MuteAudioDac(HWL_HANDLE handle, uint32_t mute) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.name == HWL_I2SO_TERTIARY) {
    // No DAC: its external line is muted, whatever `mute` asks.
    if (!I2SO_ExternalMute(s.chip, HWL_I2SO_TERTIARY, s.record->config.pins, 1)) {
      Hwl_DebugPrint(kModule, 3, "HwlI2SO_MuteAudioDac: VyrCore_ExternalAudioControl failed\r\n");
      return HWL_I2SO_ERROR_DAC;
    }
    return HWL_OK;
  }
  if (I2SO_IsDacInactive(s.record, s.chip)) return HWL_I2SO_ERROR_DAC;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  I2SO_SetDacMute(s.record, s.chip, mute);
  // The same flag steers set_sampling_freq. A mute asked for here therefore ends with the next
  // playable rate reported while the output drives the DAC.
  s.record->dac_muted = mute;
  return HWL_OK;
}

int HwlI2SO_IsDacInactive(HWL_HANDLE handle, uint32_t* inactive) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (inactive) *inactive = I2SO_IsDacInactive(s.record, s.chip);
  return HWL_OK;
}

int HwlI2SO_DacMuteNotify(HWL_HANDLE handle, HwlI2SODacMuteCallback callback, void* userData, uint32_t reserved) {
  // Tested ahead of the handle, so a null handle with a non-zero reserved word answers
  // HWL_ERROR_INVALID_PARAMETER.
  if (reserved != 0) return HWL_ERROR_INVALID_PARAMETER;
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Stored under the mutex that notify_dac_mute reads the pair with, so a callback is not called
  // with another's user data. A null callback ends the notification.
  s.handle->dac_mute_callback = callback;
  s.handle->dac_mute_user_data = userData;
  return HWL_OK;
}

// ---- Pad control ---------------------------------------------------------------------------------------

int HwlI2SO_SetPadControl(HWL_HANDLE handle, uint32_t value) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  const uint32_t v = value & 0x3FFu;
  const uint32_t pins = s.record->config.pins;
  if (uses_dac_a(pins)) write(s.chip, kI2soPadAReg, (read(s.chip, kI2soPadAReg) & ~0x3FCu) | v);
  if (uses_dac_b(pins)) write(s.chip, kI2soPadBReg, (read(s.chip, kI2soPadBReg) & ~0x3FCu) | v);
  if (s.name == HWL_I2SO_TERTIARY && pins == 0) {
    write(s.chip, kI2soPadTx1bReg, (read(s.chip, kI2soPadTx1bReg) & ~0x3FCu) | v);
  }
  // I2SO_SelectOutputPins writes this value into the pads again when the output mode is set.
  s.record->pad_value = v;
  return HWL_OK;
}

int HwlI2SO_GetPadControl(HWL_HANDLE handle, uint32_t* value) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2soMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Answered from the record, so no pad register is read.
  if (value) *value = s.record->pad_value & 0x3FFu;
  return HWL_OK;
}
