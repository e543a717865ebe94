// Core services that reach chip 0 through the kernel's atomic register access.
#include "tvapp/chiplib/core/vyrcore_atomic.h"

#include <cstdint>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// One atomic request: a header entry and up to eight operations.
struct RegOp {
  uint32_t op;
  uint32_t value;
  uint32_t mask;
};
static_assert(sizeof(RegOp) == 12, "an atomic access entry is 12 bytes");

constexpr uint32_t kRegRead = 1;
constexpr uint32_t kRegWrite = 2;
constexpr uint32_t kRegMaskWrite = 6;  // (register AND mask) OR value

constexpr RegOp reg_op(uint32_t offset, uint32_t code, uint32_t value = 0, uint32_t mask = 0) {
  return {offset << 4 | code, value, mask};
}

// Sets the field of `width` bits at `shift` to `value`, keeping the rest.
constexpr RegOp field_op(uint32_t offset, uint32_t shift, uint32_t width, uint32_t value) {
  uint32_t field = ((1u << width) - 1u) << shift;
  return reg_op(offset, kRegMaskWrite, (value << shift) & field, ~field);
}

bool read_strap(uint32_t* value) {
  RegOp req[2] = {{1u << 4, 0, 0}, reg_op(kOsStrapReg, kRegRead)};
  if (Os_Ioctl(VYRHWIOC_ATOMIC_REG_ACCESS, req) != 0) return false;
  *value = req[1].value;
  return true;
}

}  // namespace

uint32_t VyrCore_GetBoardVariant() {
  uint32_t straps = 0;
  if (!read_strap(&straps)) return 0;
  uint32_t variant = (straps >> 9) & 0xFu;
  return variant < 4 || variant == 7 ? 0 : variant;
}

uint32_t VyrCore_GetBoardOption() {
  uint32_t straps = 0;
  return read_strap(&straps) ? (straps >> 5) & 0x3u : 0;
}

int VyrCore_GetChipRevisionIndex() {
  uint32_t id = VyrCore_GetDeviceId(0);
  if (id == 0xFFFFFFFFu) return -1;
  return static_cast<int>(id >> 16) - 1;
}

int VyrCore_DelayUs(uint32_t microseconds) {
  uint32_t per_second = VyrCore_GetTicksPerSecond();
  if (per_second <= 1000) {
    VyrCore_Sleep(static_cast<uint32_t>((static_cast<uint64_t>(microseconds) + 999u) / 1000u));
    return 0;
  }
  uint64_t ticks = static_cast<uint64_t>(microseconds) * per_second / 1000000u;
  uint64_t start = VyrCore_ReadTimeBase(0);
  while (VyrCore_ReadTimeBase(0) - start < ticks) {
  }
  return 0;
}

int VyrCore_ProgramStcIncrement() {
  uint32_t xclk = VyrCore_GetXClk();
  if (xclk == 0) return 2;
  // The 27 MHz system clock's advance per XCLK cycle, 26 fractional bits; an
  // XCLK so slow that it does not fit 32 bits is no XCLK reading.
  double advance = 27000000.0 / static_cast<double>(xclk) * 67108864.0;
  if (advance >= 4294967296.0) return 2;
  uint32_t increment = static_cast<uint32_t>(advance);
  RegOp req[7] = {
      {6u << 4, 0, 0},
      field_op(kOsPcrConfig1Reg, 7, 1, 1),
      field_op(kOsPcrConfig1Reg, 7, 1, 0),
      field_op(kOsPcrConfig1Reg, 2, 3, 6),
      reg_op(kOsStcIncrement1Reg, kRegWrite, increment),
      field_op(kOsPcrConfig1Reg, 5, 2, 1),
      field_op(kOsPcrConfig1Reg, 14, 1, 0),
  };
  return Os_Ioctl(VYRHWIOC_ATOMIC_REG_ACCESS, req) == 0 ? 0 : 2;
}
