// Start and stop of the receivers: the tuner's IF after a frequency change,
// the register programming of every format, automatic 8-VSB and QAM
// detection, the settling delays and the completion polls.
#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

constexpr uint32_t kRegAdc = 0xF00B;
constexpr uint32_t kRegReset0 = 0xF00C;
constexpr uint32_t kRegReset1 = 0xF00D;
constexpr uint32_t kRegPath = 0xF02B;
constexpr uint32_t kRegProcessor = 0xF02A;
constexpr uint32_t kRegEnable = 0xF090;
constexpr uint32_t kRegEnableStatus = 0xF091;
constexpr uint32_t kRegStandard = 0xF092;
constexpr uint32_t kRegOobMode = 0xF096;
constexpr uint32_t kRegOobStatus = 0xF097;
constexpr uint32_t kRegCarrier = 0xF201;        // 24 bits
constexpr uint32_t kRegOffset = 0xF209;         // 24 bits
constexpr uint32_t kRegChipAdcRouting = 0xB9C;  // a chip register (aperture 1)

constexpr uint32_t kServiceCarrier = 26;
constexpr uint32_t kServiceScript = 28;
constexpr uint32_t kServiceDetect = 13;
constexpr uint32_t kStartPolls = 33;
constexpr uint32_t kCofdmOffsetWord = 3411263;

// The three groups do not overlap. Formats 5 (automatic detection) and 6 (out of band) belong to
// none of them and are handled before the groups are consulted.
bool is_analog(uint32_t f) { return f >= 7 && f <= 29; }
bool is_cofdm(uint32_t f) { return f >= 30 && f <= 33; }
bool is_qam_or_vsb(uint32_t f) { return f >= 2 && f <= 4; }
uint32_t kind_of(SCD_HANDLE h) { return *static_cast<const uint32_t*>(h); }

// The format table: IF, script event, enable bit and settling delay.
struct FormatInfo {
  uint32_t if_hz;
  uint32_t event;
  // Written to 0xF090 to enable the receiver, and also the mask that must show in 0xF091
  // afterwards.
  uint8_t enable;
  // Waited between programming and enabling, unless options[0] is nonzero.
  uint32_t settle_ms;
};

// Unknown formats get zeros rather than an error, because chip_SetFrequency looks up the IF before
// any start has checked the format.
FormatInfo info_of(uint32_t f) {
  if (f == 2) return {44000000, 200, 0x80, 200};
  if (f == 3) return {44000000, 300, 0x40, 200};
  if (f == 4) return {44000000, 400, 0x20, 200};
  if (f == 5) return {0, 0, 0, 200};
  if (f == 6) return {0, 900, 0, 0};
  if (f >= 7 && f <= 10) return {44000000, 500, 0x10, 40};
  if (f >= 11 && f <= 21) return {36150000, 600, 0x10, 40};
  if (f >= 22 && f <= 27) return {36150000, 600, 0x10, 200};
  if (f == 28 || f == 29) return {36150000, 700, 0x10, 40};
  if (is_cofdm(f)) return {36166666, 800, 0x08, 200};
  return {0, 0, 0, 0};
}

// The analogue standard code of formats 7 to 29.
constexpr uint8_t kStandardCode[23] = {0, 1, 2, 3, 9, 4, 5, 7, 8, 6, 6, 13, 12, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21};

// The carrier offset of the analogue offset word.
uint32_t carrier_offset_of(uint32_t f) {
  if (f == 7 || f == 9) return 1750000;
  if (f == 12 || f == 22) return 2250000;
  return 2750000;
}

// The words a start writes to 0xF201 and 0xF209 (again after the enable).
struct CarrierWords {
  uint32_t carrier;
  uint32_t offset;
};

uint32_t write_carrier_words(uint32_t r, SCD_HANDLE chip, const CarrierWords& w) {
  r = chip_WriteReg24(r, chip, kRegCarrier, w.carrier);
  r = chip_WriteReg24(r, chip, kRegOffset, w.offset);
  return chip_WriteByte(r, chip, 0xF200, 0);
}

// Service 26: the digital carrier frequency word.
uint32_t set_digital_carrier(uint32_t r, SCD_HANDLE chip, uint8_t mode, uint32_t if_hz) {
  ChipDriverState* s = chip_State(chip);
  s->carrier_hz = if_hz;
  const uint32_t w = chip_CarrierWord(if_hz);
  // The 24-bit word travels high byte first between the mode and a closing 0.
  const uint8_t args[5] = {mode, static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w),
                           0};
  return chip_DoMicroService(r, chip, kServiceCarrier, sizeof args, args, 0, nullptr, kServicePolls);
}

// Polls 0xF091 until it shows the enable bit: 33 reads, a short pause after
// each that does not. `*shown` tells the outcome.
uint32_t poll_enable(uint32_t r, SCD_HANDLE chip, uint8_t enable, bool* shown) {
  *shown = false;
  for (uint32_t i = 0; i < kStartPolls && r == 0; ++i) {
    uint8_t v = 0;
    r = chip_ReadByte(r, chip, kRegEnableStatus, &v);
    if (r == 0 && (v & enable) == enable) {
      *shown = true;
      break;
    }
    chip_Delay(1);
  }
  return r;
}

// The ADC routing of the chip's converter 0 from the tuner's flags; its
// outcome does not enter the start's chain.
void route_adc(SCD_HANDLE chip) {
  uint32_t instance = 0;
  if (scdGetInstance(chip, &instance) != 0) return;
  uint8_t b[4] = {};
  if (halReadChip(instance, kHalApertureChip, kRegChipAdcRouting, 4, b) != 0) return;
  // The register is put together with b[0] as the top byte, so the two routing bits are the low
  // bits of b[3]. The other 30 bits are written back as read.
  uint32_t v =
      static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
  // Bits 4 and 5 of the flags choose the routing: 0 sets the low bits to 01, 1 to 00, and 2 or 3
  // to 11. Flags of 0x10 therefore clear both.
  switch ((chip_State(chip)->tuner_flags >> 4) & 3) {
    case 0: v = (v | 1u) & ~2u; break;
    case 1: v &= ~3u; break;
    default: v |= 3u; break;
  }
  b[0] = static_cast<uint8_t>(v >> 24), b[1] = static_cast<uint8_t>(v >> 16);
  b[2] = static_cast<uint8_t>(v >> 8), b[3] = static_cast<uint8_t>(v);
  halWriteChip(instance, kHalApertureChip, kRegChipAdcRouting, 4, b);
}

// The analogue carrier programming (start step 7).
uint32_t analog_carrier(uint32_t r, SCD_HANDLE chip, uint32_t f, CarrierWords* words) {
  ChipDriverState* s = chip_State(chip);
  r = chip_ModifyByte(r, chip, kRegAdc, 0x2E, 0x01);
  r = chip_ModifyByte(r, chip, kRegProcessor, 0, 0x60);
  const uint32_t nominal_if = s->tuner_if_hz - s->tuner_offset_hz;
  s->carrier_hz = nominal_if;
  // Dividing by 256 first keeps the product within 32 bits. For 44000000: 171875 * 5081 =
  // 873296875, and / 64 gives 13645263, which fits the 24-bit register.
  words->carrier = ((nominal_if / 256) * 5081) / 64;
  // With no tuner offset, format 7 gives 1750000 / 16 = 109375, times 5081 = 555734375, / 256 =
  // 2170837.
  words->offset = (((s->tuner_offset_hz + carrier_offset_of(f)) / 16) * 5081) / 256;
  r = write_carrier_words(r, chip, *words);
  int32_t offset = static_cast<int32_t>(s->tuner_offset_hz);
  // The limits keep both words below within a signed 16-bit range: at 290000 the low word is
  // -32755, at -890000 the high word is 32755.
  if (offset < -890000) offset = -890000;
  if (offset > 290000) offset = 290000;
  constexpr double kScale = 7.393715151238212e-8;
  // Without an offset this is -27135, written as 0x9601 after the mask; the high word is then
  // 15505.
  const int32_t low = static_cast<int32_t>((-1400000.0 - offset) * kScale * 262144);
  const int32_t high = static_cast<int32_t>((800000.0 - offset) * kScale * 262144);
  r = chip_WriteReg16(r, chip, 0xF255, static_cast<uint32_t>(low) & 0xFFFF);
  return chip_WriteReg16(r, chip, 0xF257, static_cast<uint32_t>(high) & 0xFFFF);
}

// Service 28 with 1, 2, 0 (in-band) or 2, 2, 0 (out of band).
uint32_t path_block(uint32_t r, SCD_HANDLE chip, uint8_t code) {
  const uint8_t args[3] = {code, 2, 0};
  return chip_DoMicroService(r, chip, kServiceScript, sizeof args, args, 0, nullptr, kServicePolls);
}

// Automatic detection among 8-VSB, 64-QAM and 256-QAM.
uint32_t start_detection(uint32_t r, SCD_HANDLE chip) {
  ChipDriverState* s = chip_State(chip);
  r = chip_WriteByte(r, chip, kRegReset1, 2);
  r = chip_WriteByte(r, chip, kRegReset1, 0);
  r = chip_PulseBit(r, chip, kRegReset1, 0);
  r = chip_ModifyByte(r, chip, kRegPath, 0x0C, 0);
  r = chip_RunScript(r, chip, 400);
  r = path_block(r, chip, 1);
  r = chip_WriteByte(r, chip, 0xF063, 1);
  if (s->tuner_if_hz != 0) {
    // The mode 0xE0 joins the enable bits 0x80, 0x40 and 0x20 of the three candidates, where a
    // start with a known format passes just its own bit.
    r = set_digital_carrier(r, chip, 0xE0, s->tuner_if_hz);
    if (r) return r;
  }
  chip_Delay(200);
  // Scales 0 to 100 onto 0 to 255: 50 becomes 12750 / 100 = 127.
  const uint8_t args[2] = {static_cast<uint8_t>((s->detection[1] * 255) / 100),
                           static_cast<uint8_t>(s->detection[0] != 0 ? 1 : 0)};
  uint8_t found = 0;
  r = chip_DoMicroService(r, chip, kServiceDetect, sizeof args, args, 1, &found, 1000);
  uint32_t event = 0;
  uint8_t enable = 0;
  // A failed service counts as nothing found, so the default branch serves both cases and returns
  // the service's error or 15. The format has to be stored here, before chip_SetupDigitalReceiver
  // reads it.
  switch (r == 0 ? found : 0) {
    case 1: s->format = 4, event = 400, enable = 0x20; break;
    case 2: s->format = 3, event = 300, enable = 0x40; break;
    case 3: s->format = 2, event = 200, enable = 0x80; break;
    default:
      // Nothing found is a failed start: no receiver was enabled.
      s->format = 0;
      return r ? r : 15;
  }
  // Detection ran on the section for event 400; the section of the format found is now written
  // over it.
  r = chip_RunScript(r, chip, event);
  r = chip_SetupDigitalReceiver(r, chip);
  chip_Delay(200);
  r = chip_WriteByte(r, chip, kRegEnable, enable);
  if (r) return r;
  bool shown = false;
  r = poll_enable(r, chip, enable, &shown);
  // A poll that ends in a read error also leaves `shown` false, so it is reported as 15 as well.
  return shown ? r : 15;
}

uint32_t start_fat(SCD_HANDLE chip, uint32_t f) {
  ChipDriverState* s = chip_State(chip);
  // The pulse and the new format come before the check, so a refused format still resets the bit
  // and stays in the state.
  uint32_t r = chip_PulseBit(0, chip, kRegReset1, 0);
  s->format = f;
  if (f < 2 || f > 33 || f == 6) {
    scdReportError("chip_Start: bad FAT format\n");
    return 3;
  }
  if (f == SCD_MOD_FORMAT__FAT_AUTO) return start_detection(r, chip);

  const FormatInfo info = info_of(f);
  route_adc(chip);
  r = chip_PulseBit(r, chip, kRegAdc, 6);
  // The third argument is the mask of bits to clear and the fourth the bits to set: bits 2 and 3
  // are cleared, then bit 2 is set for analogue formats.
  r = chip_ModifyByte(r, chip, kRegPath, 0x0C, is_analog(f) ? 0x04 : 0);
  r = chip_PulseBit(r, chip, kRegReset1, 0);
  r = chip_PulseBit(r, chip, kRegReset1, 1);
  if (is_analog(f)) r = chip_ModifyByte(r, chip, kRegProcessor, 0, 0x60);

  CarrierWords words = {0, 0};
  if (is_qam_or_vsb(f)) {
    if (s->tuner_if_hz != 0) {
      r = set_digital_carrier(r, chip, info.enable, s->tuner_if_hz);
      if (r) return r;
    }
  } else if (is_analog(f)) {
    r = analog_carrier(r, chip, f, &words);
  } else {  // COFDM
    // The tuner offset is added here, whereas the analogue path subtracts it to get back to the
    // nominal IF.
    s->carrier_hz = s->tuner_if_hz + s->tuner_offset_hz;
    words = {chip_CarrierWord(s->carrier_hz), kCofdmOffsetWord};
    r = chip_ModifyByte(r, chip, kRegAdc, 0x0F, 0x0B);
    r = write_carrier_words(r, chip, words);
  }

  r = chip_RunScript(r, chip, info.event);
  r = chip_ModifyByte(r, chip, kRegPath, 0, 0x20);
  r = path_block(r, chip, 1);
  if (is_analog(f)) {
    r = chip_WriteByte(r, chip, kRegStandard, kStandardCode[f - 7]);
  } else {
    r = chip_SetupDigitalReceiver(r, chip);
  }
  // Formats 30 to 33 become codes 8 down to 5.
  if (is_cofdm(f)) r = chip_SetupCofdm(r, chip, 38 - f);
  if (s->options[0] == 0 && r == 0) chip_Delay(info.settle_ms);
  // Enabling comes last, after the carrier, script and receiver setup and the settling delay; an
  // error so far ends the start here.
  r = chip_WriteByte(r, chip, kRegEnable, info.enable);
  if (r) return r;
  if (f >= 7) r = write_carrier_words(r, chip, words);
  bool shown = false;
  r = poll_enable(r, chip, info.enable, &shown);
  // These two writes follow the poll whatever its outcome, and the result of the poll is judged
  // after them.
  r = chip_WriteByte(r, chip, 0xF063, 1);
  r = chip_WriteByte(r, chip, 0xF101, 4);
  if (!shown) {
    scdReportError("scdStartFAT: error in set HI_VIDEO_STATUS\n");
    return 15;
  }
  return r;
}

uint32_t start_fdc(SCD_HANDLE chip, uint32_t f) {
  ChipDriverState* s = chip_State(chip);
  uint32_t r = chip_PulseBit(0, chip, kRegReset0, 0);
  if (f != SCD_MOD_FORMAT__FDC) {
    scdReportError("chip_Start: bad FDC format\n");
    return 3;
  }
  r = chip_PulseBit(r, chip, kRegAdc, 7);
  r = chip_PulseBit(r, chip, kRegReset0, 0);
  r = chip_RunScript(r, chip, 900);
  r = chip_ModifyByte(r, chip, kRegPath, 0x20, 0);
  r = path_block(r, chip, 2);
  // The mode is checked after the script and path block have gone out. Modes 0 to 2 are written as
  // 1 to 3, because chip_Stop uses 0 in this register to switch the receiver off.
  if (s->out_of_band_mode > 2) return r ? r : 1;
  r = chip_WriteByte(r, chip, kRegOobMode, static_cast<uint8_t>(s->out_of_band_mode + 1));
  for (uint32_t i = 0; i < kStartPolls && r == 0; ++i) {
    uint8_t v = 0;
    r = chip_ReadByte(r, chip, kRegOobStatus, &v);
    // Any nonzero status counts as started; no particular bit is expected.
    if (r == 0 && v != 0) return 0;
    chip_Delay(1);
  }
  return r ? r : 15;
}

// Polls a status register until it reads 0.
uint32_t poll_zero(SCD_HANDLE chip, uint32_t reg, uint32_t pause) {
  for (uint32_t i = 0; i < kStartPolls; ++i) {
    uint8_t v = 0;
    if (uint32_t r = chip_ReadByte(0, chip, reg, &v)) return r;
    if (v == 0) return 0;
    chip_Delay(pause);
  }
  return 15;
}

}  // namespace

uint32_t chip_CarrierWord(uint32_t frequency_hz) {
  // Truncated as a 64-bit number, so that no frequency overflows it.
  const double word = static_cast<double>(frequency_hz) / kSamplingClockHz * 268435456.0 + 8;
  return static_cast<uint32_t>(static_cast<uint64_t>(word) >> 4);
}

uint32_t chip_SetFrequency(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t, uint32_t format) {
  ChipDriverState* s = chip_State(chip);
  // The table's IF is the fallback, replaced below when the tuner reports its own. A tuner that
  // cannot be found or queried is not an error; this function returns 0 on every path.
  s->tuner_if_hz = info_of(format).if_hz;
  if (kind_of(handle) != SCD_KIND_FAT) return 0;
  SCD_HANDLE tuner = nullptr;
  if (scdGetTuner(handle, &tuner) != 0) return 0;
  Td1636Status status = {};
  // The size is filled in before the query is made.
  status.size = sizeof status;
  if (scdTunerIOCTL(tuner, kTunerIoctlStatus, &status, nullptr) == 0) {
    s->tuner_if_hz = status.if_hz;
    s->tuner_offset_hz = status.offset_hz;
    s->tuner_flags = status.programmed;
  }
  return 0;
}

// chip_SetFrequency has to come first: the in-band start works from the IF, offset and flags it
// stored. The handle's state changes to running only on success.
uint32_t chip_Start(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t format) {
  uint32_t r = 0;
  switch (kind_of(handle)) {
    case SCD_KIND_FAT: r = start_fat(chip, format); break;
    case SCD_KIND_FDC: r = start_fdc(chip, format); break;
    default: scdReportError("chip_Start: unknown handle\n"); return 3;
  }
  if (r == 0) static_cast<ScdReceiverEntry*>(handle)->state = SCD_STATE_RUNNING;
  return r;
}

uint32_t chip_Stop(SCD_HANDLE chip, SCD_HANDLE handle) {
  switch (kind_of(handle)) {
    case SCD_KIND_FAT: {
      uint8_t v = 0;
      uint32_t r = 0;
      if (chip_ReadByte(0, chip, 0xF101, &v) == 0) {
        // Sets bit 1 and clears bit 2, so the 4 left by a start becomes 2. If the register cannot
        // be read this step is skipped and the receiver is still disabled.
        r = chip_WriteByte(0, chip, 0xF101, static_cast<uint8_t>((v | 0x02) & ~0x04));
      }
      r = chip_WriteByte(r, chip, kRegEnable, 0);
      if (r) return r;
      return poll_zero(chip, kRegEnableStatus, 2);
    }
    case SCD_KIND_FDC: {
      if (uint32_t r = chip_WriteByte(0, chip, kRegOobMode, 0)) return r;
      return poll_zero(chip, kRegOobStatus, 1);
    }
    default: scdReportError("chip_Stop: unknown handle\n"); return 3;
  }
}

// Works from the format in the driver state, not from an argument, so the caller must have stored
// it. Bit 0x40 of 0xF480 is cleared first and set again by the last write, with all the
// programming in between.
uint32_t chip_SetupDigitalReceiver(uint32_t result, SCD_HANDLE chip) {
  if (result) return result;
  const ChipDriverState* s = chip_State(chip);
  const uint32_t f = s->format, m = s->in_band_config[5], w = s->in_band_config[8];
  uint32_t r = chip_ModifyByte(0, chip, 0xF480, 0x40, 0);
  r = chip_PulseBit(r, chip, kRegReset1, 4);
  // Format 2 with m = 1 gives 0x04, format 3 with m = 2 gives 0x09. The low four bits are cleared
  // before these are set.
  uint8_t set = 0;
  if (f != 2) set |= 0x08;
  if (m != 1) set |= 0x01;
  if (m == 1) set |= 0x04;
  r = chip_ModifyByte(r, chip, 0xF480, 0x0F, set);
  uint8_t a = 0, d = 0;
  if (m == 1) {
    a = d = 0;
  } else if (f == 2) {
    a = d = 0x90;
  } else {
    a = m == 2 ? 0x90 : 0x70;
    d = 0x70;
  }
  r = chip_WriteByte(r, chip, 0xF481, a);
  r = chip_WriteByte(r, chip, 0xF48D, d);
  // Kept for m = 1 and for COFDM; the tables serve the other cases.
  uint32_t gain = 0x800000;
  if (m != 1 && !is_cofdm(f)) {
    // Column 0 needs w = 1 and m = 2, column 1 is w = 1 with another m, and column 2 is any other
    // w. Format 4 with w = 1 and m = 2 gets 6209948.
    const int column = w == 1 ? (m == 2 ? 0 : 1) : 2;
    static constexpr uint32_t kVsb[3] = {3326867, 3006976, 2990981};
    static constexpr uint32_t kQam64[3] = {6206197, 4181954, 4159709};
    static constexpr uint32_t kQam256[3] = {6209948, 6017888, 5985878};
    gain = f == 3 ? kQam64[column] : f == 4 ? kQam256[column] : kVsb[column];
  }
  r = chip_WriteReg24(r, chip, 0xF482, gain);
  // The format 2 test comes first, so 8-VSB writes 0 even when m is 2. The closing 6 covers
  // 256-QAM and COFDM.
  r = chip_WriteByte(r, chip, 0xF488, f == 2 ? 0 : m == 2 ? 16 : f == 3 ? 4 : 6);
  if (m == 2) {
    r = chip_WriteByte(r, chip, 0xF48C, f == 3 ? 91 : f == 4 ? 6 : 20);
    r = chip_WriteByte(r, chip, 0xF48B, 1);
  } else {
    r = chip_WriteByte(r, chip, 0xF48C, 0);
    r = chip_WriteByte(r, chip, 0xF48B, 0);
  }
  return chip_ModifyByte(r, chip, 0xF480, 0, 0x40);
}

uint32_t chip_SetupCofdm(uint32_t result, SCD_HANDLE chip, uint32_t code) {
  if (result) return result;
  const ChipDriverState* s = chip_State(chip);
  uint32_t r = chip_WriteByte(0, chip, 0xF74F, 0xBB);
  // The product is formed before the division and still fits 32 bits: code 8 gives 599195648 /
  // 13525 = 44302, code 5 gives 27689.
  r = chip_WriteReg16(r, chip, 0xF75B, code * 74899456u / 13525u);
  r = chip_ModifyByte(r, chip, 0xF776, 0, 0x80);
  r = chip_ModifyByte(r, chip, 0xF759, 0, 0x30);
  // Turns codes 8 to 5 into 0 to 3, the order of formats 30 to 33.
  r = chip_WriteByte(r, chip, 0xF098, static_cast<uint8_t>(8 - code));
  uint8_t options = 0;
  for (uint32_t i = 0; i < 5; ++i) {
    // Options 3 to 7 map to bits 0x80 down to 0x08, and only the value 1 sets a bit. Options 3 and
    // 5 at 1 give 0xA0.
    if (s->options[3 + i] == 1) options |= static_cast<uint8_t>(0x80 >> i);
  }
  return chip_WriteByte(r, chip, 0xF099, options);
}
