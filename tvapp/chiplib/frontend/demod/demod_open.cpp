// The driver's per-chip state, the demodulator's power, and opening (reset,
// microcode download and start, version check, ADCs) and closing the chip.
#include <initializer_list>

#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

ChipDriverState g_states[SCD_MAX_CHIPS];

constexpr uint32_t kRegPower0 = 0xF008;
constexpr uint32_t kRegPower1 = 0xF009;
constexpr uint32_t kRegPower2 = 0xF00A;
constexpr uint32_t kRegAdc = 0xF00B;  // bit 6 ADC 0, bit 7 ADC 1
constexpr uint32_t kRegReset0 = 0xF00C;
constexpr uint32_t kRegReset1 = 0xF00D;
constexpr uint32_t kRegDownload = 0xF089;         // bit 7 while the microcode is loaded
constexpr uint32_t kRegProcessor = 0xF02A;        // bit 6 holds the processor
constexpr uint32_t kRegFirmwareVersion = 0xF024;  // bit 7: the microcode's restart flag
constexpr uint8_t kHold = 0x40;

constexpr uint32_t kServiceStart = 60;
constexpr uint32_t kStartPolls = 1000;
constexpr uint32_t kMinFirmware = 3;
constexpr uint32_t kRefused = 21;

constexpr uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

uint32_t kind_of(SCD_HANDLE h) { return *static_cast<const uint32_t*>(h); }

}  // namespace

ChipDriverState* chip_State(SCD_HANDLE chip) {
  const uint32_t instance = static_cast<const ScdChipEntry*>(chip)->instance;
  return &g_states[instance < SCD_MAX_CHIPS ? instance : 0];
}

ChipDriverState chip_DefaultState() {
  ChipDriverState s{};
  s.out_of_band_mode = 2;
  s.detection[1] = 100;
  for (uint32_t w : {0u, 1u, 2u, 3u, 4u, 8u}) s.in_band_config[w] = 1;
  s.options[1] = 1;
  for (uint32_t i = 0; i < kBuiltinLists; ++i) s.builtin[i] = chip_BuiltinList(500 + 100 * i);
  s.bert_input = 4;
  s.carrier_hz = 44000000;
  s.tuner_flags = 1;
  return s;
}

// ---- Power --------------------------------------------------------------------------

uint32_t chip_Power(uint32_t result, SCD_HANDLE chip, uint32_t flags) {
  if (result) return result;
  const bool analog_front = (flags & 0x07) != 0;
  uint8_t v = analog_front ? 0x5C : 0xFF;
  if (flags & 0x40) v &= static_cast<uint8_t>(~0x88);
  if (flags & 0x08) v &= static_cast<uint8_t>(~0x04);
  if (flags & 0x20) v &= static_cast<uint8_t>(~0x10);
  uint32_t r = chip_WriteByte(0, chip, kRegPower0, v);
  v = analog_front ? 0x00 : 0x5F;
  if (flags & 0x40) v &= static_cast<uint8_t>(~0x60);
  r = chip_WriteByte(r, chip, kRegPower1, v);
  v = (flags & 0x01) ? 0x00 : 0xDF;
  if (flags & 0x06) v &= 0x36;
  r = chip_WriteByte(r, chip, kRegPower2, v);
  if (flags != 0) {
    r = chip_ModifyByte(r, chip, 0xF02B, 0x10, 0);
    if (flags & 0x4F) {
      r = chip_ModifyByte(r, chip, kRegAdc, 0x40, 0);
      r = chip_ModifyByte(r, chip, kRegReset1, 0x60, 0);
    }
  } else {
    r = chip_WriteByte(r, chip, 0xF101, 0);
    r = chip_WriteByte(r, chip, 0xF63B, 0);
    r = chip_ModifyByte(r, chip, kRegReset0, 0, 0x07);
    r = chip_WriteByte(r, chip, kRegReset1, 0xFF);
    r = chip_ModifyByte(r, chip, kRegAdc, 0, 0xC0);
    r = chip_ModifyByte(r, chip, 0xF301, 0, 0x1F);
    r = chip_ModifyByte(r, chip, 0xF302, 0, 0x1F);
    r = chip_WriteByte(r, chip, 0xF00E, 0x80);
    r = chip_WriteByte(r, chip, 0xF01A, 0xFF);
    r = chip_WriteByte(r, chip, 0xF01B, 0xFC);
    r = chip_WriteByte(r, chip, 0xF01E, 0xFF);
    r = chip_ModifyByte(r, chip, 0xF02B, 0, 0x30);
    r = chip_ModifyByte(r, chip, kRegAdc, 0x27, 0);
  }
  if (r) scdReportError("chip_Power: error=%u\n", r);
  return r;
}

// ---- The microcode ------------------------------------------------------------------------

uint32_t chip_LoadMicrocode(uint32_t result, SCD_HANDLE chip, const uint8_t* image) {
  if (result) return result;
  ChipDriverState* s = chip_State(chip);
  uint32_t r = chip_ModifyByte(0, chip, kRegDownload, 0, 0x80);
  uint32_t size = 0;
  if (r == 0) {
    if (image[0] != 'M' || image[1] != '4' || image[2] != '3' || image[3] != '3') {
      scdReportError("chip_LoadMicrocode: bad header 1\n");
      r = kRefused;
    } else if (const uint32_t maker = be32(image + kImageMakerTag); maker != kMakerTagSoc && maker != kMakerTagParent) {
      scdReportError("chip_LoadMicrocode: bad header 2\n");
      r = kRefused;
    } else if (size = be32(image + kImageSegmentSize); size > kImageMaxSegment) {
      scdReportError("chip_LoadMicrocode: bad segment 1 size\n");
      r = kRefused;
    } else {
      s->check_value = be32(image + kImageCheckValue);
    }
  }
  // The mailbox idle, the processor held, its registers cleared.
  static const uint8_t kZeros[7] = {};
  r = chip_WriteByte(r, chip, kRegServiceNumber, 0);
  r = chip_WriteByte(r, chip, kRegServiceStatus, 0);
  r = chip_WriteByte(r, chip, kRegServiceStatusCapture, 0);
  r = chip_WriteByte(r, chip, kRegServiceStatusVsb, 0);
  r = chip_WriteByte(r, chip, kRegProcessor, kHold);
  r = chip_WriteBlock(r, chip, 0xF081, 6, kZeros);
  r = chip_WriteBlock(r, chip, 0xF090, 7, kZeros);

  scdReportError("chip_LoadMicrocode: downloading microcode...\n");
  r = chip_WriteBlock(r, chip, 0x0000, size, image + kImageSegment);

  scdReportError("chip_LoadMicrocode: starting microcode...\n");
  r = chip_ModifyByte(r, chip, kRegProcessor, kHold, 0);
  const uint32_t check = s->check_value;
  const uint8_t args[4] = {static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size),
                           static_cast<uint8_t>(check >> 8), static_cast<uint8_t>(check)};
  r = chip_DoMicroServiceSetup(r, chip, kServiceStart, sizeof args, args);
  r = chip_ModifyByte(r, chip, kRegDownload, 0x80, 0);

  // The start's own outcome shows in the version read that follows.
  uint8_t status = 0;
  chip_DoMicroServiceCheckWait(r, chip, kServiceStart, &status, kStartPolls);
  if (chip_DoMicroServiceClear(0, chip, kServiceStart) != 0) {
    scdReportError("chip_LoadMicrocode: service %d clear returned error\n", static_cast<int>(kServiceStart));
  }
  if (r) scdReportError("chip_LoadMicrocode: error=%u\n", r);
  return r;
}

uint32_t chip_DoAdc0Setup(uint32_t result, SCD_HANDLE chip) {
  if (result) return result;
  uint32_t r = chip_ModifyByte(0, chip, kRegAdc, 0x40, 0);
  if (r) scdReportError("chip_DoAdc0Setup: error=%u\n", r);
  return r;
}

uint32_t chip_DoAdc1Setup(uint32_t result, SCD_HANDLE chip) {
  if (result) return result;
  uint32_t r = chip_ModifyByte(0, chip, kRegAdc, 0x80, 0);
  if (r) scdReportError("chip_DoAdc1Setup: error=%u\n", r);
  return r;
}

// ---- Open and close -------------------------------------------------------------------------

uint32_t chip_Open(SCD_HANDLE chip, SCD_HANDLE handle) {
  switch (kind_of(handle)) {
    case SCD_KIND_CHIP: break;
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: return 0;
    default: scdReportError("chip_Open: unknown handle\n"); return 3;
  }
  ChipDriverState* s = chip_State(chip);
  *s = chip_DefaultState();
  chip_Power(0, chip, 0);
  chip_Power(0, chip, 0x4F);

  // Reset pulse.
  uint32_t r = chip_WriteByte(0, chip, kRegReset1, 0xFF);
  r = chip_ModifyByte(r, chip, kRegReset0, 0, 0x07);
  r = chip_ModifyByte(r, chip, kRegAdc, 0, 0xC0);
  r = chip_WriteByte(r, chip, kRegReset1, 0x00);
  r = chip_ModifyByte(r, chip, kRegReset0, 0x07, 0);
  chip_ModifyByte(r, chip, kRegAdc, 0xC0, 0);

  s->check_value = 0;
  const void* image = nullptr;
  r = scdGetUser(chip, &image);
  if (r == 0 && !image) r = 1;
  const uint32_t loaded = chip_LoadMicrocode(r, chip, static_cast<const uint8_t*>(image));

  // The version decides whether the microcode runs: a fresh start, or one
  // still running from an earlier open.
  uint32_t version = 0;
  chip_ReadReg24(chip, kRegFirmwareVersion, &version);
  s->firmware_version = version;
  if ((version & 0xFFFF) < kMinFirmware) {
    scdReportError("chip_Open: firmware too old\n");
    return 1;
  }
  // A refused image is refused even when an earlier microcode still runs.
  if (loaded == kRefused) return kRefused;
  r = chip_DoAdc0Setup(0, chip);
  r = chip_DoAdc1Setup(r, chip);
  return chip_ModifyByte(r, chip, kRegFirmwareVersion, 0x80, 0);
}

uint32_t chip_Close(SCD_HANDLE chip, SCD_HANDLE handle) {
  switch (kind_of(handle)) {
    case SCD_KIND_CHIP: {
      uint32_t r = chip_Power(0, chip, 0);
      if (r) scdReportError("chip_Close: power down error (%u)\n", r);
      return r;
    }
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: return 0;
    default: scdReportError("chip_Close: unknown handle\n"); return 3;
  }
}
