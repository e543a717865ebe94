// The driver's operation table and its registration with the framework,
// the port self-test, the driver and firmware version records, and the
// pass-through operations: the demodulator's GPIO pins and the I2C bus
// behind it, on which the tuner sits.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

constexpr uint32_t kServiceRead = 1;
constexpr uint32_t kServiceI2cWrite = 2;
constexpr uint32_t kServiceI2cRead = 3;
constexpr uint32_t kRegGpioLow = 0xF01C;
constexpr uint32_t kRegGpioHigh = 0xF018;
constexpr uint32_t kRegTestWord = 0xF0AC;  // mailbox argument bytes 12 to 15
constexpr uint32_t kRegFirmwareVersion = 0xF024;
constexpr uint32_t kMaxI2cBytes = 14;

// The driver's own version.
constexpr ScdVersion kDriverVersion = {"M433 CHIP", 1, 2, 11, 0};

uint32_t add_chip(const ChipOperationTable& operations, const char* failure, const char* receiver,
                  uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image) {
  if (uint32_t r = scdAddChip(chip_instance, &operations, chip, image)) return r;
  if (uint32_t r = chip_TestChip(chip_instance)) {
    scdReportError("%s", failure);
    return r;
  }
  return scdAddFAT(chip_instance, tuner_instance, receiver, nullptr);
}

}  // namespace

// clang-format off
const ChipOperationTable kM433ChipOperations = {
    chip_Open,     chip_Close,   chip_Start,   chip_Stop,      chip_SetFrequency, chip_SetConfig, chip_GetStatus,
    chip_WriteGpio, chip_ReadGpio, chip_WriteI2c, chip_ReadI2c, chip_GetVersion,   chip_WriteChip, chip_ReadChip,
};
// clang-format on

// clang-format off
const ChipOperationTable kM423ChipOperations = {
    chip_Open,     chip_Close,   chip_Start,   chip_Stop,      chip_SetFrequency, chip_SetConfig, chip_GetStatus,
    chip_WriteGpio, chip_ReadGpio, chip_WriteI2c, chip_ReadI2c, chip_GetVersion,   nullptr,        nullptr,
};
// clang-format on

uint32_t chip_AddChip(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image) {
  return add_chip(kM433ChipOperations, "chip_AddChip: chip access failed\n", "M433 FAT", chip_instance, tuner_instance,
                  chip, image);
}

uint32_t M423_AddChip(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image) {
  return add_chip(kM423ChipOperations, "M423_AddChip: chip access failed\n", "M423 FAT", chip_instance, tuner_instance,
                  chip, image);
}

uint32_t chip_TestChip(uint32_t instance) {
  for (uint32_t pattern : {0xABCDEF5Au, 0x543210A5u}) {
    uint8_t out[4], in[4] = {};
    std::memcpy(out, &pattern, 4);  // in memory order
    if (uint32_t r = halWriteChip(instance, kHalApertureDemod, kRegTestWord, 4, out)) return r;
    if (uint32_t r = halReadChip(instance, kHalApertureDemod, kRegTestWord, 4, in)) return r;
    uint32_t read = 0;
    std::memcpy(&read, in, 4);
    if (read != pattern) {
      scdReportError("chip_TestChip: write=%08X, read=%08X\n", pattern, read);
      return 6;
    }
  }
  return 0;
}

// ---- Versions -------------------------------------------------------------------------

uint32_t chip_GetVersion(SCD_HANDLE chip, uint32_t kind, ScdVersion* version) {
  if (!version) return 3;
  switch (kind) {
    case SCD_VERSION_CHIP:
    case SCD_VERSION_FAT: *version = kDriverVersion; return 0;
    case SCD_VERSION_CHIP_FIRMWARE: break;
    case SCD_VERSION_FDC: return 9;
    default: return 3;
  }
  *version = kDriverVersion;
  version->name = "M433 FW";
  uint32_t instance = 0;
  uint8_t b[3] = {};
  if (scdGetInstance(chip, &instance) != 0 ||
      halReadChip(instance, kHalApertureDemod, kRegFirmwareVersion, 3, b) != 0) {
    return 0;  // the chip cannot be reached: the driver's numbers stand
  }
  if (b[0] & 0x80) {
    uint8_t cleared = static_cast<uint8_t>(b[0] & 0x7F);
    halWriteChip(instance, kHalApertureDemod, kRegFirmwareVersion, 1, &cleared);
    scdReportError("chip_GetVersion: firmware restarted\n");
  }
  version->major = b[0] & 0x7F;
  version->minor = b[1];
  version->build = b[2];
  version->extra = chip_State(chip)->check_value;
  if (version->build > 13) {
    const uint8_t args[3] = {0xE0, 0x00, 0x00};
    uint8_t variant = 0;
    if (chip_DoMicroService(0, chip, kServiceRead, sizeof args, args, 1, &variant, kServicePolls) == 0) {
      version->extra += static_cast<uint32_t>(variant) << 16;
    }
  }
  return 0;
}

// ---- GPIO ----------------------------------------------------------------------------------

uint32_t chip_WriteGpio(SCD_HANDLE chip, uint32_t mask, uint32_t value) {
  uint32_t r = 0;
  if (const uint8_t m = static_cast<uint8_t>(mask); m != 0) {
    r = chip_ModifyByte(r, chip, kRegGpioLow, m, static_cast<uint8_t>(m & value));
  }
  if ((mask & 0xFFFF) >= 0x100) {
    const uint8_t m = static_cast<uint8_t>(mask >> 8);
    r = chip_ModifyByte(r, chip, kRegGpioHigh, m, static_cast<uint8_t>(m & (value >> 8)));
  }
  return r;
}

uint32_t chip_ReadGpio(SCD_HANDLE chip, uint32_t mask, uint32_t* value) {
  if (!value) return 3;
  *value = 0;
  uint32_t r = 0;
  uint8_t v = 0;
  if (const uint8_t m = static_cast<uint8_t>(mask); m != 0) {
    r = chip_ReadByte(r, chip, kRegGpioLow, &v);
    if (r == 0) *value |= v & m;
  }
  if ((mask & 0xFFFF) >= 0x100) {
    const uint8_t m = static_cast<uint8_t>(mask >> 8);
    r = chip_ReadByte(r, chip, kRegGpioHigh, &v);
    if (r == 0) *value |= static_cast<uint32_t>(v & m) << 8;
  }
  return r;
}

// ---- I2C -----------------------------------------------------------------------------------

uint32_t chip_WriteI2c(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                       uint8_t* data) {
  uint8_t bytes[2 + kMaxI2cBytes] = {};
  uint32_t n = 1;
  bytes[n++] = static_cast<uint8_t>(address & ~1u);
  const uint32_t sub_bytes = sub_length >= 4 ? 4 : sub_length;
  for (uint32_t i = sub_bytes; i > 0; --i) bytes[n++] = static_cast<uint8_t>(sub_address >> (8 * (i - 1)));
  const uint32_t data_count = count & 0x7F;
  if (sub_length + data_count > kMaxI2cBytes) return 1;
  if (data_count && !data) return 1;
  for (uint32_t i = 0; i < data_count; ++i) bytes[n++] = data[i];
  bytes[0] = static_cast<uint8_t>((count & 0x80) | (n - 1));
  return chip_DoMicroService(0, chip, kServiceI2cWrite, n, bytes, 0, nullptr, kServicePolls);
}

uint32_t chip_ReadI2c(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                      uint8_t* data) {
  if (count > kMaxServiceResults) return 1;
  uint32_t r = 0;
  if (sub_length != 0) r = chip_WriteI2c(chip, address, sub_address, sub_length, 0, nullptr);
  const uint8_t args[2] = {static_cast<uint8_t>(count), static_cast<uint8_t>(address | 1)};
  return chip_DoMicroService(r, chip, kServiceI2cRead, sizeof args, args, count, data, kServicePolls);
}
