// Register access and the micro-service mailbox: the primitives every
// operation of the driver is built from.
#include <cstring>

#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint8_t kPosted = 0x80;
constexpr uint8_t kComplete = 0x80;
constexpr uint8_t kFailed = 0x40;
constexpr uint32_t kSpinPolls = 10;  // polls without a pause
constexpr uint32_t kClearReads = 20;
constexpr uint32_t kSpinPerUnit = 50000;
constexpr uint32_t kSleepFrom = 20;

constexpr uint32_t kServiceWrite = 0;
constexpr uint32_t kServiceRead = 1;

// The hal instance of a chip.
uint32_t hal_instance(SCD_HANDLE chip, uint32_t* instance) { return scdGetInstance(chip, instance); }

}  // namespace

void chip_Delay(uint32_t n) {
  if (n >= kSleepFrom) {
    VyrCore_Sleep(n);
    return;
  }
  volatile uint32_t spin = 0;
  for (uint32_t i = 0; i < n * kSpinPerUnit; ++i) spin = spin + 1;
}

// ---- Direct access -----------------------------------------------------------------

uint32_t chip_ReadBlock(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t count, uint8_t* buffer) {
  if (result) return result;
  uint32_t instance = 0;
  if (uint32_t r = hal_instance(chip, &instance)) return r;
  return halReadChip(instance, kHalApertureDemod, address, count, buffer);
}

uint32_t chip_WriteBlock(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t count, const uint8_t* buffer) {
  if (result) return result;
  uint32_t instance = 0;
  if (uint32_t r = hal_instance(chip, &instance)) return r;
  return halWriteChip(instance, kHalApertureDemod, address, count, const_cast<uint8_t*>(buffer));
}

uint32_t chip_ReadByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t* value) {
  return chip_ReadBlock(result, chip, address, 1, value);
}

uint32_t chip_WriteByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t value) {
  return chip_WriteBlock(result, chip, address, 1, &value);
}

uint32_t chip_ModifyByte(uint32_t result, SCD_HANDLE chip, uint32_t address, uint8_t clear, uint8_t set) {
  uint8_t v = 0;
  result = chip_ReadByte(result, chip, address, &v);
  return chip_WriteByte(result, chip, address, static_cast<uint8_t>((v & ~clear) | set));
}

uint32_t chip_PulseBit(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t bit) {
  uint8_t v = 0;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  result = chip_ReadByte(result, chip, address, &v);
  result = chip_WriteByte(result, chip, address, static_cast<uint8_t>(v | mask));
  return chip_WriteByte(result, chip, address, static_cast<uint8_t>(v & ~mask));
}

// ---- Slots 12 and 13 ------------------------------------------------------------------

uint32_t chip_WriteChip(SCD_HANDLE chip, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data) {
  if (aperture == kHalApertureDemod && count >= 2 && count <= 7) {
    if (!data) return 1;
    uint8_t args[3 + 7] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                           static_cast<uint8_t>(count)};
    std::memcpy(args + 3, data, count);
    return chip_DoMicroService(0, chip, kServiceWrite, 3 + count, args, 0, nullptr, kServicePolls);
  }
  uint32_t instance = 0;
  if (uint32_t r = hal_instance(chip, &instance)) return r;
  return halWriteChip(instance, aperture, address, count, data);
}

uint32_t chip_ReadChip(SCD_HANDLE chip, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data) {
  if (aperture == kHalApertureDemod && count >= 2) {
    if (count > kMaxServiceResults || !data) return 1;
    const uint8_t args[3] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                             static_cast<uint8_t>(count)};
    return chip_DoMicroService(0, chip, kServiceRead, sizeof args, args, count, data, kServicePolls);
  }
  uint32_t instance = 0;
  if (uint32_t r = hal_instance(chip, &instance)) return r;
  return halReadChip(instance, aperture, address, count, data);
}

// ---- Big-endian registers ---------------------------------------------------------------

namespace {

uint32_t write_be(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t value, uint32_t bytes) {
  if (result) return result;
  uint8_t b[4];
  for (uint32_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
  return chip_WriteChip(chip, kHalApertureDemod, address, bytes, b);
}

uint32_t read_be(SCD_HANDLE chip, uint32_t address, uint32_t* value, uint32_t bytes) {
  uint8_t b[4] = {};
  uint32_t r = chip_ReadChip(chip, kHalApertureDemod, address, bytes, b);
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v = v << 8 | b[i];
  if (value) *value = r == 0 ? v : 0;
  return r;
}

}  // namespace

uint32_t chip_WriteReg16(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t value) {
  return write_be(result, chip, address, value, 2);
}
uint32_t chip_WriteReg24(uint32_t result, SCD_HANDLE chip, uint32_t address, uint32_t value) {
  return write_be(result, chip, address, value, 3);
}
uint32_t chip_ReadReg16(SCD_HANDLE chip, uint32_t address, uint32_t* value) { return read_be(chip, address, value, 2); }
uint32_t chip_ReadReg24(SCD_HANDLE chip, uint32_t address, uint32_t* value) { return read_be(chip, address, value, 3); }
uint32_t chip_ReadReg32(SCD_HANDLE chip, uint32_t address, uint32_t* value) { return read_be(chip, address, value, 4); }

// ---- The mailbox -------------------------------------------------------------------------

uint32_t chip_ServiceStatusRegister(uint32_t service) {
  switch (service & 0xFF) {
    case 11: return kRegServiceStatusVsb;
    case 9:
    case 23: return kRegServiceStatusCapture;
    default: return kRegServiceStatus;
  }
}

uint32_t chip_DoMicroServiceSetup(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                                  const uint8_t* arguments) {
  if (count > kMaxServiceArgs) {
    scdReportError("chip_DoMicroServiceSetup: too many args\n");
    return 3;
  }
  if (result) return result;
  uint8_t posted = 0;
  uint32_t r = chip_ReadByte(0, chip, kRegServiceNumber, &posted);
  if (r == 0 && (posted & kPosted)) {
    scdReportError("chip_DoMicroServiceSetup: service %d still in progress\n", posted & 0x7F);
    return 22;
  }
  r = chip_WriteBlock(r, chip, kRegServiceArgs, count, arguments);
  return chip_WriteByte(r, chip, kRegServiceNumber, static_cast<uint8_t>(service | kPosted));
}

uint32_t chip_DoMicroServiceCheckWait(uint32_t result, SCD_HANDLE chip, uint32_t service, uint8_t* status,
                                      uint32_t polls) {
  if (result) return result;
  const uint32_t reg = chip_ServiceStatusRegister(service);
  uint8_t s = 0;
  for (uint32_t i = 0; i < polls; ++i) {
    if (i >= kSpinPolls) chip_Delay(1);
    if (chip_ReadByte(0, chip, reg, &s) != 0) return 1;
    if (status) *status = s;
    if (s & kComplete) {
      if (s & kFailed) {
        scdReportError("chip_DoMicroService: service %u returned error\n", service);
        return 15;
      }
      return 0;
    }
  }
  scdReportError("chip_DoMicroServiceCheckWait: service %u did not complete (status=0x%02X)\n", service, s);
  return 1;
}

uint32_t chip_DoMicroServiceGetResults(uint32_t result, SCD_HANDLE chip, uint32_t count, uint8_t* buffer) {
  if (result) return result;
  if (count > kMaxServiceResults) {
    scdReportError("chip_DoMicroServiceGetResults: result length too long\n");
    return 3;
  }
  return chip_ReadBlock(0, chip, kServiceResults, count, buffer);
}

uint32_t chip_DoMicroServiceClear(uint32_t result, SCD_HANDLE chip, uint32_t service) {
  if (result) return result;
  if (uint32_t r = chip_WriteByte(0, chip, chip_ServiceStatusRegister(service), 0)) return r;
  for (uint32_t i = 0; i < kClearReads; ++i) {
    uint8_t posted = 0;
    uint32_t r = chip_ReadByte(0, chip, kRegServiceNumber, &posted);
    if (!(posted & kPosted)) return r;
    chip_Delay(1);
  }
  scdReportError("chip_DoMicroServiceClear: timeout waiting for service %u to clear\n", service);
  return 22;
}

uint32_t chip_DoMicroServiceRun(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                                const uint8_t* arguments, uint32_t polls) {
  uint8_t status = 0;
  result = chip_DoMicroServiceSetup(result, chip, service, count, arguments);
  return chip_DoMicroServiceCheckWait(result, chip, service, &status, polls);
}

uint32_t chip_DoMicroService(uint32_t result, SCD_HANDLE chip, uint32_t service, uint32_t count,
                             const uint8_t* arguments, uint32_t result_count, uint8_t* results, uint32_t polls) {
  uint32_t r = chip_DoMicroServiceRun(result, chip, service, count, arguments, polls);
  if (r == 0 && results && result_count) r = chip_DoMicroServiceGetResults(r, chip, result_count, results);
  const uint32_t cleared = chip_DoMicroServiceClear(0, chip, service);
  return cleared ? cleared : r;
}
