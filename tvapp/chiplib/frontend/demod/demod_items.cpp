// Configuration and status items: everything the front end and the
// framework set in the demodulator or read back from it, each item with its
// one buffer size. Buffers are arrays of 32-bit words in native order unless
// an item says bytes.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

// These service numbers go to the chip_DoMicroService family as the request code. Two of them are
// used from both directions: kServiceConfig carries writes and the readback of item 1, and
// kServiceLater is posted by a configuration item and collected by a status item.
constexpr uint32_t kServiceConfig = 4;
constexpr uint32_t kServiceFec = 8;
constexpr uint32_t kServiceCapture = 9;
constexpr uint32_t kServiceVsbCapture = 11;
constexpr uint32_t kServiceSnr = 12;
constexpr uint32_t kServiceLater = 14;
constexpr uint32_t kServiceItem2 = 20;
constexpr uint32_t kServiceItem12 = 21;
constexpr uint32_t kServiceItem15 = 22;
constexpr uint32_t kServiceQamCapture = 23;
constexpr uint32_t kServiceSnrPrepare = 24;
constexpr uint32_t kCapturePolls = 2000;
constexpr uint32_t kTunerIoctlControl = 1;

constexpr uint32_t kRegCapture = 0xA800;
// The first of six capture blocks spaced 0x400 apart, so the last one read starts at 0xD400.
constexpr uint32_t kRegVsbCapture = 0xC000;

// Reads the first 32-bit word of whatever the handle points to, so an object passed as a handle
// must begin with its kind word.
uint32_t kind_of(SCD_HANDLE h) { return *static_cast<const uint32_t*>(h); }
bool is_fat(SCD_HANDLE h) { return kind_of(h) == SCD_KIND_FAT; }
bool is_fdc(SCD_HANDLE h) { return kind_of(h) == SCD_KIND_FDC; }
bool is_analog(uint32_t f) { return f >= 7 && f <= 29; }
bool is_cofdm(uint32_t f) { return f >= 30 && f <= 33; }

// Takes the low bits of v as a two's complement number; higher bits are masked off first. Flipping
// the sign bit and subtracting it does the extension: for 14 bits, 0x2001 ^ 0x2000 is 1, and 1 -
// 0x2000 is -8191. The separate case for 32 bits is needed because shifting a 32-bit value by 32
// is undefined.
int32_t sign_extend(uint32_t v, uint32_t bits) {
  const uint32_t m = 1u << (bits - 1);
  v &= (bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
  return static_cast<int32_t>((v ^ m) - m);
}

// Copies instead of casting, so b may have any alignment.
uint32_t word_of(const uint8_t* b) {
  uint32_t w;
  std::memcpy(&w, b, 4);
  return w;
}

// ---- Configuration items --------------------------------------------------------------

uint32_t tuner_control(SCD_HANDLE handle, void* data) {
  SCD_HANDLE tuner = nullptr;
  if (uint32_t r = scdGetTuner(handle, &tuner)) return r;
  return scdTunerIOCTL(tuner, kTunerIoctlControl, data, nullptr);
}

uint32_t config_bert(SCD_HANDLE chip, const uint32_t* w) {
  ChipDriverState* s = chip_State(chip);
  // Kept because status_bert later chooses its lock register by this input; the register written
  // below is not read back for it.
  s->bert_input = w[1];
  uint32_t r = chip_Power(0, chip, w[4] != 0 ? 0x6F : 0x4F);
  r = chip_PulseBit(r, chip, 0xF00D, 7);
  r = chip_WriteByte(r, chip, 0xF4C3, static_cast<uint8_t>(w[8]));  // byte 32, the first byte of word 8
  r = chip_WriteByte(r, chip, 0xF4C8, static_cast<uint8_t>(w[5]));
  r = chip_WriteByte(r, chip, 0xF4C9, static_cast<uint8_t>(w[6] << 4 | (w[7] & 0x0F)));
  // Words 0 to 4 packed into bits 6 to 0, with word 3 inverted: 0 sets bit 1. For words 2, 3, 1,
  // 0, 0 this gives 0x40 | 0x18 | 0x04 | 0x02 = 0x5E. Bit 0 is the enable that status_bert tests
  // before it reads a count. The mask 0x7F leaves bit 7 of the register as it was.
  const uint8_t set =
      static_cast<uint8_t>((w[0] & 3) << 5 | (w[1] & 3) << 3 | (w[2] & 1) << 2 | (w[3] == 0 ? 0x02 : 0) | (w[4] & 1));
  return chip_ModifyByte(r, chip, 0xF4C0, 0x7F, set);
}

// Two input selections into a two-bit field: 2 the first alone, 0 both,
// 1 the second alone, 3 neither.
uint8_t input_pair(uint32_t first, uint32_t second) {
  if (first && !second) return 2;
  if (first && second) return 0;
  if (!first && second) return 1;
  return 3;
}

uint32_t config_in_band(SCD_HANDLE chip, const uint32_t* w) {
  ChipDriverState* s = chip_State(chip);
  // The record is stored before the registers are written and before chip_SetupDigitalReceiver
  // runs, so the saved copy is already the new one during that setup.
  std::memcpy(s->in_band_config, w, sizeof s->in_band_config);
  // The single flags are inverted: a zero word sets its bit. With words 11 and 3 zero, words 0 and
  // 8 nonzero, word 1 alone of the first pair and word 7 alone of the second, the byte is 0x80 |
  // 0x20 | 0x08 | 0x01 = 0xA9.
  const uint8_t v = static_cast<uint8_t>((w[11] == 0) << 7 | (w[8] == 0) << 6 | input_pair(w[1], w[2]) << 4 |
                                         (w[3] == 0) << 3 | (w[0] == 0) << 2 | input_pair(w[6], w[7]));
  uint32_t r = chip_WriteByte(0, chip, 0xF00E, v);
  r = chip_ModifyByte(r, chip, 0xF00F, 0x20, w[10] != 0 ? 0x20 : 0);
  return chip_SetupDigitalReceiver(r, chip);
}

// Validates before it changes anything: word 0 must be 0 or 1 and word 1 must be 1, else the
// result is 3 with register and saved options untouched. Word 0 becomes bit 0 and bit 1 is
// cleared, so a register of 0x02 with words 1, 1 becomes 0x01.
uint32_t config_options(SCD_HANDLE chip, const uint32_t* w) {
  uint8_t v = 0;
  if (uint32_t r = chip_ReadByte(0, chip, 0xF094, &v)) return r;
  if (w[0] == 0) v &= static_cast<uint8_t>(~0x01);
  else if (w[0] == 1) v |= 0x01;
  else return 3;
  if (w[1] != 1) return 3;
  v &= static_cast<uint8_t>(~0x02);
  if (uint32_t r = chip_WriteByte(0, chip, 0xF094, v)) return r;
  // Saved only after the register write succeeded, so the copy does not run ahead of the chip.
  // status_fat reads options[0] from here to choose its word 27.
  std::memcpy(chip_State(chip)->options, w, sizeof chip_State(chip)->options);
  return 0;
}

// Sends exactly nine bytes whatever the command, so callers must pass an array of nine and leave
// the unused tail zero.
uint32_t config_service4(SCD_HANDLE chip, const uint8_t* args) {
  return chip_DoMicroService(0, chip, kServiceConfig, 9, args, 0, nullptr, kServicePolls);
}

// Byte 0 of the request is 1, byte 1 the mode, and the mode decides how many parameter bytes
// follow: none for 0 and 1, four for 3, two for 4, one for 5. Mode 3 with parameter bytes 01 02 03
// 04 sends 01 03 01 02 03 04 00 00 00. Mode 2 and anything above 5 return 3 without a request.
uint32_t config_mode(SCD_HANDLE chip, const uint8_t* b) {
  const uint32_t mode = word_of(b);
  uint8_t args[9] = {1, static_cast<uint8_t>(mode)};
  switch (mode) {
    case 0:
    case 1: break;
    case 3: std::memcpy(args + 2, b + 4, 4); break;
    case 4: std::memcpy(args + 2, b + 4, 2); break;
    case 5: args[2] = b[4]; break;
    default: return 3;
  }
  return config_service4(chip, args);
}

// Pairs an item number with the exact byte count its buffer must have. An item absent from its
// table, such as configuration items 3 and 4, is treated as unknown, so a new case in the switches
// below is unreachable until it has a row here.
struct ItemSize {
  uint32_t item;
  uint32_t size;
};

// clang-format off
constexpr ItemSize kConfigSizes[] = {{0, 12}, {1, 36}, {2, 12}, {5, 68}, {6, 16}, {7, 4}, {8, 16}, {9, 8}, {10, 52},
                                     {11, 12}, {12, 4}, {13, 40}, {14, 4}, {15, 4}, {16, 12}, {17, 12}};
// clang-format on
// clang-format off
constexpr ItemSize kStatusSizes[] = {{0, 40}, {1, 8}, {2, 4}, {3, 8}, {4, 2048}, {5, 5120}, {6, 8}, {7, 4},
                                     {8, 52}, {9, 160}, {10, 76}, {11, 9}, {12, 4}, {13, 12}, {14, 12}};
// clang-format on

// 0 when the item is known and the size its own; 3 silently for a wrong
// size; 1 for an unknown item.
template <size_t N>
uint32_t check_size(const ItemSize (&sizes)[N], uint32_t item, uint32_t size, const void* data) {
  for (const ItemSize& s : sizes) {
    if (s.item == item) return s.size == size && data ? 0 : 3;
  }
  return 1;
}

// ---- Status items ---------------------------------------------------------------------------

uint32_t status_agc(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t* w) {
  for (uint32_t i = 1; i < 10; ++i) w[i] = 0;
  const uint32_t bits = w[0];
  uint32_t r = 0;
  auto reg16 = [&](uint32_t bit, uint32_t word, uint32_t address) {
    if (bits & (1u << bit)) r = chip_ReadReg16(chip, address, &w[word]);
  };
  auto signed8 = [&](uint32_t bit, uint32_t word, uint32_t address) {
    if (!(bits & (1u << bit))) return;
    uint8_t v = 0;
    r = chip_ReadByte(r, chip, address, &v);
    // Widens through the signed byte so the sign fills the word: 0xFE becomes 0xFFFFFFFE, read as
    // -2.
    w[word] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
  };
  if (is_fat(handle)) {
    reg16(0, 1, 0xF118);
    reg16(1, 2, 0xF11A);
    reg16(2, 3, 0xF11C);
    signed8(4, 5, 0xF124);
    signed8(5, 6, 0xF125);
    reg16(6, 7, 0xF104);
    reg16(7, 8, 0xF113);
    if (bits & (1u << 29)) {
      uint32_t v = 0;
      r = chip_ReadReg16(chip, 0xF0B6, &v);
      w[9] = static_cast<uint32_t>(sign_extend(v, 16));
    }
    return r;
  }
  if (is_fdc(handle)) {
    reg16(3, 4, 0xF607);
    reg16(6, 7, 0xF603);
    return r;
  }
  return 3;
}

// Asks service 4 with a first byte of 0x30 and rearranges the nine-byte answer into eight bytes.
// The first answer byte is not passed on. If the service fails the output is zeroed, so the caller
// does not see old contents.
uint32_t status_config_readback(SCD_HANDLE chip, uint8_t* out) {
  uint8_t args[9] = {0x30};
  uint8_t res[9] = {};
  uint32_t r = chip_DoMicroService(0, chip, kServiceConfig, sizeof args, args, sizeof res, res, kServicePolls);
  if (r) {
    std::memset(out, 0, 8);
    return r;
  }
  // Answer bytes 3 and 4 change places here; the others keep their order.
  const uint8_t bytes[6] = {res[1], res[2], res[4], res[3], res[5], res[6]};
  std::memcpy(out, bytes, 6);
  // The last two answer bytes arrive high byte first and leave as a native 16-bit value: 0x12,
  // 0x34 becomes 0x1234.
  const uint16_t last = static_cast<uint16_t>(res[7] << 8 | res[8]);
  std::memcpy(out + 6, &last, 2);
  return 0;
}

// Word 0 reports the state and word 1 the count. It starts as 2 with count 0, which stands when
// the signal is not locked or no result is ready; 1 comes with a count, and 0 is set when bit 0 of
// 0xF4C1 is on. Lock is tested before the enable bit, so an unlocked in-band receiver returns
// success with 2 even if the measurement was never enabled.
uint32_t status_bert(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t* w) {
  const ChipDriverState* s = chip_State(chip);
  w[0] = 2;
  w[1] = 0;
  uint8_t v = 0;
  if (is_fat(handle)) {
    // Format 2 depends on the receiver's own flag, whatever input was configured. A set bit 0 in
    // 0xF358 ends the call with state 2.
    if (s->format == 2) {
      uint32_t r = chip_ReadByte(0, chip, 0xF358, &v);
      if (r || (v & 1)) return r;
    } else {
      if (s->format != 3 && s->format != 4) {
        scdReportError("chip_GetBert: invalid modulation format\n");
        return 1;
      }
      bool locked = false;
      // For formats 3 and 4 the place to look for lock follows the input saved by config_bert:
      // inputs 0 and 1 use the two low bits of 0xF40B, input 3 uses bit 3 of 0xF400. Other inputs
      // are logged and return 1.
      if (s->bert_input == 0 || s->bert_input == 1) {
        if (uint32_t r = chip_ReadByte(0, chip, 0xF40B, &v)) return r;
        locked = (v & 0x03) != 0;
      } else if (s->bert_input == 3) {
        if (uint32_t r = chip_ReadByte(0, chip, 0xF400, &v)) return r;
        locked = (v & 0x08) != 0;
      } else {
        scdReportError("chip_GetBert: invalid BERT input\n");
        return 1;
      }
      if (!locked) return 0;
    }
  } else if (!is_fdc(handle)) {
    return 3;
  }
  uint8_t c0 = 0, c1 = 0, c2 = 0;
  if (uint32_t r = chip_ReadByte(0, chip, 0xF4C0, &c0)) return r;
  if (!(c0 & 1)) return 1;
  if (uint32_t r = chip_ReadByte(0, chip, 0xF4C1, &c1)) return r;
  // Tested before the count-ready bits, so when both are set state 0 wins and the count stays 0.
  if (c1 & 1) {
    w[0] = 0;
    return 0;
  }
  if (uint32_t r = chip_ReadByte(0, chip, 0xF4C2, &c2)) return r;
  if ((c2 & 1) && (c1 & 2)) {
    w[0] = 1;
    return chip_ReadReg32(chip, 0xF4C4, &w[1]);
  }
  return 0;
}

// 512 big-endian 16-bit samples into words, sign-extended.
void unpack16(const uint8_t* b, uint32_t* w) {
  // The high byte comes first: 0xFF, 0x38 is 0xFF38, or -200.
  for (uint32_t i = 0; i < 512; ++i) w[i] = static_cast<uint32_t>(sign_extend(b[2 * i] << 8 | b[2 * i + 1], 16));
}

uint32_t status_capture(SCD_HANDLE chip, uint32_t* w) {
  static const uint8_t kArgs[4] = {0, 0, 0xFF, 0x2F};
  // Zeroed because it is unpacked even when the run or the read fails, and the words must then
  // come from defined bytes.
  uint8_t b[1024] = {};
  uint32_t r = chip_DoMicroServiceRun(0, chip, kServiceCapture, sizeof kArgs, kArgs, kCapturePolls);
  r = chip_ModifyByte(r, chip, 0xF02A, 0, 0x60);
  r = chip_ReadBlock(r, chip, kRegCapture, sizeof b, b);
  // Starts from 0 instead of r, so the release of the service does not hinge on how the capture
  // went. An earlier error still takes precedence over one from the release.
  const uint32_t cleared = chip_DoMicroServiceClear(0, chip, kServiceCapture);
  unpack16(b, w);
  return r ? r : cleared;
}

uint32_t status_format_capture(SCD_HANDLE chip, uint32_t* w) {
  const uint32_t f = chip_State(chip)->format;
  const uint8_t arg = 0;
  // Formats 3 and 4 deliver 512 samples, so just the first 512 of the item's 1280 words are
  // written and the rest keep what the caller had there.
  if (f == 3 || f == 4) {
    uint8_t b[1024] = {};
    uint32_t r = chip_DoMicroServiceRun(0, chip, kServiceQamCapture, 1, &arg, kCapturePolls);
    r = chip_WriteByte(r, chip, 0xF02A, 0x60);
    r = chip_ReadBlock(r, chip, kRegCapture, sizeof b, b);
    const uint32_t cleared = chip_DoMicroServiceClear(0, chip, kServiceQamCapture);
    unpack16(b, w);
    return r ? r : cleared;
  }
  if (f != 2) return 3;
  uint8_t blocks[6][320] = {};
  uint32_t r = chip_DoMicroServiceRun(0, chip, kServiceVsbCapture, 1, &arg, kCapturePolls);
  r = chip_WriteByte(r, chip, 0xF02A, 0x60);
  for (uint32_t k = 0; k < 6; ++k) r = chip_ReadBlock(r, chip, kRegVsbCapture + 0x400 * k, 320, blocks[k]);
  const uint32_t cleared = chip_DoMicroServiceClear(0, chip, kServiceVsbCapture);
  const uint8_t *b0 = blocks[0], *b1 = blocks[1], *b2 = blocks[2], *b3 = blocks[3], *b4 = blocks[4], *b5 = blocks[5];
  // Three blocks hold two 12-bit samples per index, the middle block giving a nibble to each. With
  // b0 = 0x34, b2 = 0xA5 and b4 = 0x12 the samples are 0x534 (1332) and 0x12A (298). Blocks 0, 2
  // and 4 fill words 0 to 639 with the two samples alternating.
  for (uint32_t i = 0; i < 320; ++i) {
    w[2 * i] = static_cast<uint32_t>(sign_extend((b2[i] & 0x0Fu) << 8 | b0[i], 12));
    w[2 * i + 1] = static_cast<uint32_t>(sign_extend(static_cast<uint32_t>(b4[i]) << 4 | b2[i] >> 4, 12));
    // Blocks 1, 3 and 5 fill the upper half in groups of sixteen: eight first samples, then the
    // eight second ones. Index 9 goes to words 657 and 665; index 319 goes to 1271 and 1279, the
    // last word of the buffer.
    const uint32_t group = 640 + 16 * (i / 8) + i % 8;
    w[group] = static_cast<uint32_t>(sign_extend((b3[i] & 0x0Fu) << 8 | b1[i], 12));
    w[group + 8] = static_cast<uint32_t>(sign_extend(static_cast<uint32_t>(b5[i]) << 4 | b3[i] >> 4, 12));
  }
  return r ? r : cleared;
}

uint32_t status_readings(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t* w) {
  uint32_t v = 0;
  if (is_fat(handle)) {
    uint8_t b = 0;
    uint32_t r = chip_ReadByte(0, chip, 0xF011, &b);
    // Keeps bit 6, sets bit 1 and drops the rest, so 0xC1 becomes 0x42. This and the change to
    // 0xF35F come before the two readings are taken.
    r = chip_WriteByte(r, chip, 0xF011, static_cast<uint8_t>((b & 0x40) | 2));
    r = chip_ModifyByte(r, chip, 0xF35F, 0x0F, 0x04);
    r = chip_ReadReg16(chip, 0xF013, &v);
    w[0] = static_cast<uint32_t>(sign_extend(v, 16));
    r = chip_ReadReg16(chip, 0xF015, &v);
    w[1] = static_cast<uint32_t>(sign_extend(v, 16));
    return r;
  }
  if (is_fdc(handle)) {
    chip_ReadReg16(chip, 0xF62A, &v);
    // The out-of-band readings are 14 bits wide, against 16 in-band, so 0x3FFF is -1 here.
    w[0] = static_cast<uint32_t>(sign_extend(v, 14));
    uint32_t r = chip_ReadReg16(chip, 0xF62C, &v);
    w[1] = static_cast<uint32_t>(sign_extend(v, 14));
    return r;
  }
  return 0;
}

// The analogue format of a standard code.
uint32_t analog_format_of(uint8_t code) {
  static constexpr uint8_t kFormat[14] = {7, 8, 9, 10, 12, 13, 16, 14, 15, 11, 20, 21, 19, 18};
  if (code < 14) return kFormat[code];
  if (code <= 21) return 22 + (code - 14);
  return 0;
}

// Symbols per second for 8-VSB, 64-QAM and 256-QAM; other formats, including an undetected one,
// give 0.
uint32_t symbol_rate_of(uint32_t f) {
  switch (f) {
    case 2: return 10762237;
    case 3: return 5056941;
    case 4: return 5360537;
    default: return 0;
  }
}

// The in-band status record (SCD_STATUS__FAT).
uint32_t status_fat(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t* w) {
  if (!is_fat(handle)) {
    scdReportError("GetFATstatus returning ERROR !!!\n");
    return 3;
  }
  const ChipDriverState* s = chip_State(chip);
  uint32_t bits = w[0];
  // The order of these two lines matters, since the first can set the bit the second tests. A
  // request of bit 6 alone, 0x40, ends as 0x43.
  if (bits & (1u << 5 | 1u << 6 | 1u << 7 | 1u << 17)) bits |= 1u << 1;
  if (bits & (1u << 1)) bits |= 1u << 0;
  // Clears the whole record, request word included, which is why the bits were copied out first
  // and are stored again. kFatStatusWords has to agree with the 160 bytes in the size table.
  std::memset(w, 0, kFatStatusWords * 4);
  w[0] = bits;
  w[4] = 1000;
  w[5] = 1;
  auto wants = [&](uint32_t bit) { return (bits & (1u << bit)) != 0; };
  uint32_t r = 0;
  uint8_t b = 0;
  uint32_t v = 0;

  if (wants(0)) {
    r = chip_ReadByte(r, chip, 0xF091, &b);
    w[2] = b & 1;
  }
  uint32_t f = 0;  // the detected format (0 unless bit 1 asks for it)
  if (wants(1)) {
    r = chip_ReadByte(r, chip, 0xF090, &b);
    // The flags are tested in a fixed order and the first one set decides, so with 0xA0 the format
    // is 2, not 4. The last two need a further register: two bits choose among formats 30 to 33,
    // or a standard code is translated.
    if (b & 0x80) f = 2;
    else if (b & 0x40) f = 3;
    else if (b & 0x20) f = 4;
    else if (b & 0x08) {
      uint8_t band = 0;
      r = chip_ReadByte(r, chip, 0xF098, &band);
      f = 30 + (band & 3);
    } else if (b & 0x10) {
      uint8_t code = 0;
      r = chip_ReadByte(r, chip, 0xF092, &code);
      f = analog_format_of(code);
    }
    w[3] = f;
  }
  if (wants(3)) {
    if (is_cofdm(f)) {
      r = chip_ReadByte(r, chip, 0xF764, &b);
      w[6] = b;
    } else if (is_analog(f)) {
      r = chip_ReadReg16(chip, 0xF0B8, &w[6]);
    } else {
      // Bit 3 of 0xF328 is cleared before 0xF329 is read; the other two branches read their
      // register directly.
      r = chip_ModifyByte(r, chip, 0xF328, 0x08, 0);
      r = chip_ReadReg16(chip, 0xF329, &w[6]);
    }
  }
  if (wants(4)) r = is_cofdm(f) ? chip_ReadReg16(chip, 0xF75D, &w[7]) : chip_ReadReg32(chip, 0xF238, &w[7]);
  if (wants(5)) r = chip_ReadReg32(chip, 0xF24B, &w[8]);
  if (wants(6) && !is_cofdm(f)) {
    const uint8_t zero = 0;
    uint8_t res[6] = {};
    // Service 24 runs ahead of service 12, which returns three 16-bit values, high byte first. The
    // third goes to word 37, far from the other two.
    r = chip_DoMicroService(r, chip, kServiceSnrPrepare, 1, &zero, 0, nullptr, kServicePolls);
    r = chip_DoMicroService(r, chip, kServiceSnr, 0, nullptr, sizeof res, res, kServicePolls);
    w[9] = static_cast<uint32_t>(res[0] << 8) + res[1];
    w[10] = static_cast<uint32_t>(res[2] << 8) + res[3];
    w[37] = static_cast<uint32_t>(res[4] << 8) + res[5];
  }
  if ((wants(6) || wants(29)) && is_cofdm(f)) {
    uint32_t a = 0, bb = 0, c = 0;
    r = chip_ModifyByte(r, chip, 0xF7B4, 0, 0x40);
    r = chip_ReadReg24(chip, 0xF7AB, &a);
    r = chip_ReadReg24(chip, 0xF7AE, &bb);
    r = chip_ReadReg24(chip, 0xF7B1, &c);
    w[9] = a;
    w[10] = bb >> 2;
    // Combines the raw values, with bb before its shift: a = 100 and bb = 40 give word 10 = 10 and
    // word 38 = 3600 + 120 = 3720. Both inputs are 24 bits wide, so the sum stays below 2^30 and
    // cannot overflow. Bit 29 does not imply bit 1, so it needs bit 1 in the request to get here.
    w[38] = 36 * a + 3 * bb;
    w[39] = c;
  }
  if (wants(7)) {
    r = chip_ReadReg16(chip, 0xF204, &v);
    w[11] = static_cast<uint32_t>(sign_extend(v, 14));
  }
  if (wants(8)) {
    r = chip_ReadByte(r, chip, 0xF2C1, &b);
    // Not a plain signed byte: 128 stays +128, and values from 129 up become negative, so 0x81 is
    // -127. A cast to int8_t would turn 128 into -128. Word 14 below follows the same rule at 16
    // bits, with 32768 staying positive.
    w[12] = b <= 128 ? b : static_cast<uint32_t>(static_cast<int32_t>(b) - 256);
  }
  if (wants(9)) {
    r = chip_ReadByte(r, chip, 0xF226, &b);
    w[13] = b;
  }
  if (wants(10)) {
    r = chip_ReadReg16(chip, 0xF249, &v);
    w[14] = v <= 32768 ? v : static_cast<uint32_t>(static_cast<int32_t>(v) - 65536);
  }
  if (wants(11)) {
    r = chip_ReadByte(r, chip, 0xF320, &b);
    w[15] = b;
  }
  if (wants(12)) r = chip_ReadReg16(chip, 0xF322, &w[16]);
  if (wants(13)) {
    r = chip_ReadByte(r, chip, 0xF34D, &b);
    w[17] = b;
  }
  if (wants(14)) {
    r = chip_ReadByte(r, chip, 0xF358, &b);
    // One register feeds two words: 0x0D gives 5 in word 18 and 1 in word 19.
    w[18] = b & 0x07;
    w[19] = (b & 0x08) ? 1 : 0;
  }
  if (wants(15)) {
    r = chip_ReadByte(r, chip, 0xF40E, &b);
    w[20] = b;
  }
  if (wants(16)) {
    // Service 8 wants its own code: 0, 1 and 2 for formats 2, 3 and 4, then 3 for analogue and 4
    // for formats 30 to 33; status_fdc uses 5. Without a detected format the code stays -1, the
    // service is not called and words 21 to 25 and 27 remain 0. A request for bit 16 therefore
    // needs bit 1 too.
    int code = -1;
    if (is_analog(f)) code = 3;
    else if (f >= 2 && f <= 4) code = static_cast<int>(f - 2);
    else if (is_cofdm(f)) code = 4;
    if (code >= 0) {
      const uint8_t arg = static_cast<uint8_t>(code);
      uint8_t res[8] = {};
      r = chip_DoMicroService(r, chip, kServiceFec, 1, &arg, sizeof res, res, kServicePolls);
      w[21] = res[0];
      w[22] = res[1];
      w[23] = res[2];
      w[24] = static_cast<uint32_t>(res[3] << 8) + res[4];
      w[25] = res[5];
      // The measured value is passed on only when option word 0, set by configuration item 13, is
      // nonzero; otherwise the word is a constant 200.
      w[27] = s->options[0] != 0 ? static_cast<uint32_t>(res[6] << 8) + res[7] : 200;
    }
  }
  if (wants(17)) {
    if (is_cofdm(f)) {
      r = chip_ReadReg24(chip, 0xF760, &v);
      w[26] = static_cast<uint32_t>(sign_extend(v, 24));
    } else {
      r = chip_ReadReg32(chip, 0xF33B, &w[26]);
    }
  }
  // Either bit fills both words, since they share one register. 0x53 gives 3 in word 31 and 5 in
  // word 32.
  if (wants(19) || wants(20)) {
    r = chip_ReadByte(r, chip, 0xF768, &b);
    w[31] = b & 0x03;
    w[32] = (b >> 4) & 0x07;
  }
  if (wants(21) || wants(22)) {
    r = chip_ReadByte(r, chip, 0xF752, &b);
    w[33] = (b & 0x04) ? 1 : 0;
    w[34] = b & 0x03;
  }
  if (wants(23)) {
    r = chip_ReadByte(r, chip, 0xF732, &b);
    w[35] = (b >> 4) & 0x07;
  }
  if (wants(25)) w[28] = kSamplingClockHz;
  if (wants(26)) w[29] = kSamplingClockHz - s->carrier_hz;
  if (wants(27)) w[30] = symbol_rate_of(f);
  if (wants(28)) {
    r = chip_ReadReg24(chip, 0xF201, &v);
    // The register is 24 bits wide, so the result runs from -2^24 to -1: 0xFFFFFF becomes -1.
    w[36] = v - (1u << 24);
  }
  if (r) scdReportError("GetFATstatus returning ERROR !!!\n");
  return r;
}

// The out-of-band status record (SCD_STATUS__FDC, 19 words).
uint32_t status_fdc(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t* w) {
  if (!is_fdc(handle)) return 3;
  const uint32_t bits = w[0];
  // Word 1 is skipped on purpose and keeps the caller's value, unlike the in-band record, which
  // clears it. Word 0 keeps the request bits.
  for (uint32_t i : {2u, 3u}) w[i] = 0;
  for (uint32_t i = 6; i < 19; ++i) w[i] = 0;
  w[4] = 1000;
  w[5] = 1;
  // 3 stands for a rate that was not requested or is none of the three known values; the
  // comparison under bits 7 and 9 replaces it.
  w[12] = 3;
  auto wants = [&](uint32_t bit) { return (bits & (1u << bit)) != 0; };
  uint32_t r = 0;
  uint8_t b = 0;
  uint32_t v = 0;
  if (wants(0)) {
    r = chip_ReadByte(r, chip, 0xF097, &b);
    w[2] = b & 1;
  }
  if (wants(1)) w[3] = SCD_MOD_FORMAT__FDC;
  if (wants(3)) r = chip_ReadReg32(chip, 0xF62E, &w[6]);
  if (wants(4)) {
    r = chip_ReadReg24(chip, 0xF615, &v);
    w[7] = static_cast<uint32_t>(sign_extend(v, 24));
  }
  if (wants(5)) r = chip_ReadReg32(chip, 0xF626, &w[8]);
  if (wants(6)) r = chip_ReadReg16(chip, 0xF61D, &w[9]);
  if (wants(7) || wants(9)) {
    r = chip_ReadReg16(chip, 0xF60F, &w[10]);
    if (w[10] == 17940) w[12] = 2;
    else if (w[10] == 27050) w[12] = 1;
    else if (w[10] == 35880) w[12] = 0;
  }
  if (wants(8)) {
    r = chip_ReadByte(r, chip, 0xF620, &b);
    // Two register bits choose a power of two from 256 to 2048: 0x40 >> 5 is 2, giving 1024.
    w[11] = 256u << ((b >> 5) & 3);
  }
  if (wants(10)) {
    const uint8_t arg = 5;
    uint8_t res[8] = {};
    r = chip_DoMicroService(r, chip, kServiceFec, 1, &arg, sizeof res, res, kServicePolls);
    w[13] = res[0];
    w[14] = res[1];
    w[15] = res[2];
    w[16] = static_cast<uint32_t>(res[3] << 8) + res[4];
    w[17] = res[5];
  }
  return r;
}

// Collects what configuration item 14 posted, with a single poll instead of kServicePolls. It does
// not release the mailbox, so other services stay blocked until chip_DoMicroServiceClear is called
// for service 14. If the check fails, the nine bytes are zeroed.
uint32_t status_later(SCD_HANDLE chip, uint8_t* out) {
  uint8_t status = 0;
  uint32_t r = chip_DoMicroServiceCheckWait(0, chip, kServiceLater, &status, 1);
  if (r) {
    std::memset(out, 0, 9);
    return r;
  }
  return chip_DoMicroServiceGetResults(0, chip, 9, out);
}

// Runs service 21 step by step with two zero bytes, then, if that and the release succeeded, once
// more with its own two result bytes as arguments. The release must come between the two, as the
// second exchange needs the mailbox. Word 0 is the first run's result, high byte first.
uint32_t status_item12(SCD_HANDLE chip, uint32_t* w) {
  const uint8_t args[2] = {0, 0};
  uint8_t res[2] = {};
  uint8_t status = 0;
  uint32_t r = chip_DoMicroServiceSetup(0, chip, kServiceItem12, sizeof args, args);
  r = chip_DoMicroServiceCheckWait(r, chip, kServiceItem12, &status, kServicePolls);
  r = chip_DoMicroServiceGetResults(r, chip, sizeof res, res);
  // Released whatever failed, as every exchange is.
  const uint32_t cleared = chip_DoMicroServiceClear(0, chip, kServiceItem12);
  if (r == 0) r = cleared;
  if (r == 0) r = chip_DoMicroService(0, chip, kServiceItem12, sizeof res, res, 0, nullptr, kServicePolls);
  w[0] = static_cast<uint32_t>(res[0] << 8) + res[1];
  return r;
}

// The item's three words are address, byte count and the address of the destination buffer. A null
// buffer is accepted only with count 0. The destination is zeroed before the steps that can fail.
uint32_t status_raw(SCD_HANDLE chip, const uint32_t* w) {
  const uint32_t address = w[0], count = w[1];
  auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(w[2]));
  if (!buffer && count) return 1;
  if (count) std::memset(buffer, 0, count);
  uint32_t instance = 0;
  if (uint32_t r = scdGetInstance(chip, &instance)) return r;
  return halReadChip(instance, kHalApertureDemod, address, count, buffer);
}

}  // namespace

// Size and null checks run before any item touches the chip, so the cases may index their words
// freely up to the size in the table. The receiver handle matters only to items 0 and 7; the rest
// work on the chip.
uint32_t chip_SetConfig(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size) {
  const uint32_t checked = check_size(kConfigSizes, item, size, data);
  if (checked == 1) {
    scdReportError("chip_SetConfig: unknown item\n");
    return 3;
  }
  if (checked) return checked;
  const auto* w = static_cast<const uint32_t*>(data);
  const auto* b = static_cast<const uint8_t*>(data);
  ChipDriverState* s = chip_State(chip);
  switch (item) {
    case 0: return tuner_control(handle, data);
    case 1: return config_bert(chip, w);
    case 2: {
      // Takes the low byte of word 0, then the low halves of words 1 and 2 with their bytes
      // swapped. Words 0x11, 0x2233 and 0x4455 go out as 11 22 33 44 55.
      const uint8_t args[5] = {b[0], b[5], b[4], b[9], b[8]};
      return chip_DoMicroService(0, chip, kServiceItem2, sizeof args, args, 0, nullptr, kServicePolls);
    }
    case 5: return config_in_band(chip, w);
    case 6:
      return chip_ModifyByte(
          0, chip, 0xF117, 0xF0,
          static_cast<uint8_t>((w[0] == 0) << 7 | (w[1] == 0) << 6 | (w[2] == 0) << 5 | (w[3] == 0) << 4));
    // The buffer holds a pointer to the script, not the script itself, hence the double
    // indirection.
    case 7: return chip_LoadScript(chip, handle, *static_cast<const int32_t* const*>(data));
    case 8: {
      uint8_t args[9] = {2};
      // Packs sixteen bytes into eight by joining the low nibbles of each pair, the first one on
      // top: 0x34, 0x12 becomes 0x42. The cast drops the high nibble of the first byte.
      for (uint32_t i = 0; i < 8; ++i) args[1 + i] = static_cast<uint8_t>(b[2 * i] << 4 | (b[2 * i + 1] & 0x0F));
      return config_service4(chip, args);
    }
    case 9: return config_mode(chip, b);
    case 10:
    // Accepted with the right size, but nothing is stored or written.
    case 12: return 0;
    case 11: std::memcpy(s->detection, w, sizeof s->detection); return 0;
    case 13: return config_options(chip, w);
    // Only posts the request and returns, leaving the mailbox held; status item 11 fetches the
    // answer later.
    case 14: return chip_DoMicroServiceSetup(0, chip, kServiceLater, 4, b);
    case 15: {
      const uint8_t args[2] = {b[1], b[0]};
      return chip_DoMicroService(0, chip, kServiceItem15, sizeof args, args, 0, nullptr, kServicePolls);
    }
    case 16:
    case 17:
      // The words are not masked, so they should be 0 or 1: 1, 0, 1 writes 5, while a 3 in word 0
      // would set bit 1 as well.
      return chip_WriteByte(0, chip, item == 16 ? 0xF02C : 0xF02E, static_cast<uint8_t>(w[0] | w[1] << 1 | w[2] << 2));
    default: return 3;
  }
}

// Mirrors chip_SetConfig: the size check comes first, and each case may rely on a buffer of the
// length its row gives. For items 0, 9 and 10 the buffer is also input, since word 0 carries
// request bits, and item 13 takes its three parameters from it.
uint32_t chip_GetStatus(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size) {
  const uint32_t checked = check_size(kStatusSizes, item, size, data);
  if (checked == 1) {
    scdReportError("chip_GetStatus: unknown item\n");
    return 3;
  }
  if (checked) return checked;
  auto* w = static_cast<uint32_t*>(data);
  switch (item) {
    case 0: return status_agc(chip, handle, w);
    case 1: return status_config_readback(chip, static_cast<uint8_t*>(data));
    case 2: {
      if (!is_fat(handle)) return 3;
      SCD_HANDLE tuner = nullptr;
      if (uint32_t r = scdGetTuner(handle, &tuner)) return r;
      return scdTunerIOCTL(tuner, kTunerIoctlTuningScript, data, nullptr);
    }
    case 3: return status_bert(chip, handle, w);
    case 4: return status_capture(chip, w);
    case 5: return status_format_capture(chip, w);
    case 6: return status_readings(chip, handle, w);
    case 7:
    // These two succeed without writing to the buffer, so the caller finds its own contents there.
    case 8: return 0;
    case 9: return status_fat(chip, handle, w);
    case 10: return status_fdc(chip, handle, w);
    case 11: return status_later(chip, static_cast<uint8_t*>(data));
    case 12: return status_item12(chip, w);
    case 13: return status_raw(chip, w);
    case 14: {
      uint8_t v = 0;
      uint32_t r = chip_ReadByte(0, chip, 0xF02D, &v);
      for (uint32_t i = 0; i < 3; ++i) w[i] = (v >> i) & 1;
      return r;
    }
    default: return 3;
  }
}
