// The audio codec driver.
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/board/board_clock.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

// Drives the codec over I2C and its mute and power lines through pin registers. A start-up task
// powers the codec, writes this table in order and then lets input selection proceed. The order
// matters because registers recur: 0x15 first gets 0x01FF and ends at 0x010C. Register sequences
// run under the codec lock, and each transfer inside them takes the bus lock, so the codec lock
// comes first.
const Wm8593Setting kWm8593InitTable[kWm8593InitWrites] = {
    {0x23, 0x0015}, {0x22, 0x1FC0}, {0x23, 0x0095}, {0x23, 0x00BD}, {0x23, 0x00BC}, {0x15, 0x01FF},
    {0x16, 0x01FF}, {0x17, 0x01FF}, {0x18, 0x01FF}, {0x02, 0x0182}, {0x07, 0x0182}, {0x0C, 0x0001},
    {0x0D, 0x2042}, {0x0E, 0x0003}, {0x0F, 0x0001}, {0x13, 0x010C}, {0x14, 0x010C}, {0x15, 0x010C},
    {0x16, 0x010C}, {0x17, 0x010D}, {0x18, 0x010D}, {0x1A, 0x0180}, {0x1B, 0x0029}, {0x1C, 0x0900},
    {0x1D, 0x000A}, {0x1F, 0x00FF}, {0x23, 0x007E}, {0x25, 0x0001}, {0x26, 0x0001}, {0x27, 0x0001},
    {0x10, 0x01C9}, {0x11, 0x01C9}, {0x05, 0x01CB}, {0x06, 0x01CB}, {0x0A, 0x01CB}, {0x0B, 0x01CB},
};

namespace {

constexpr uint32_t kBusClockHz = 100000;
constexpr uint32_t kBusTimeout = 500;
constexpr uint32_t kBusSelectReg = 0x94;  // bit 16 set before each transaction
constexpr uint32_t kBusSelectBit = 0x10000;
constexpr uint32_t kPinEnableReg = 0xA70;
constexpr uint32_t kPinDirectionReg = 0xA74;
constexpr uint32_t kPinLevelReg = 0xA78;
constexpr uint32_t kPowerBit = 1u << 2;
constexpr uint32_t kMuteBit = 1u << 3;
constexpr uint8_t kInputReg = 0x1E;
constexpr uint8_t kMuteReg = 0x1A;
constexpr uint16_t kMuted = 0x184;
constexpr uint16_t kUnmuted = 0x10C;
// At 10 ms a wait this gives start-up about 10 seconds.
constexpr int kSetInputWaits = 1002;

// Zero means not yet created; the mutex is made at first use.
std::atomic<uint32_t> g_bus_lock{0};
std::atomic<uint32_t> g_codec_lock{0};
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_task_ended{false};
std::atomic<VyrCore_TaskId> g_task{nullptr};

uint32_t bus_lock() {
  if (g_bus_lock == 0) g_bus_lock = VyrCore_MutexCreate(kI2cBusLockKey);
  return g_bus_lock;
}

uint32_t codec_lock() {
  if (g_codec_lock == 0) g_codec_lock = VyrCore_MutexCreate(kWm8593LockKey);
  return g_codec_lock;
}

uint32_t rd(uint32_t reg) { return VyrCore_ReadReg32(0, reg); }
void wr(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(0, reg, value); }

// One bus operation, tried up to five times: the last result.
template <typename F>
int attempts(const char* name, int line, F op) {
  // Stops at the first success and prints the try number only when a retry was needed.
  int r = 0;
  for (int attempt = 1; attempt <= kWm8593Attempts; ++attempt) {
    r = op();
    if (r == 0) {
      if (attempt > 1) bcm_dbg_Print(BCM_DBG_ALWAYS, "$$$ %s:%d Try = %d\n", name, line, attempt);
      return 0;
    }
  }
  return r;
}

// The bus opened for one transaction and closed again, the lock held
// throughout (the transmitter opens the bus at another clock).
template <typename F>
int transaction(const char* open_error, F f) {
  VyrCore_MutexLock(bus_lock(), -1);
  const uint32_t bus = VyrCore_I2cOpen(0, 0, kBusClockHz, kBusTimeout);
  if (!bus) bcm_dbg_Print(BCM_DBG_ALWAYS, "%s", open_error);
  wr(kBusSelectReg, rd(kBusSelectReg) | kBusSelectBit);
  const int r = f(bus);
  const int closed = VyrCore_I2cClose(bus);
  VyrCore_MutexUnlock(bus_lock());
  // The operation's error wins; a close error is reported only when the operation itself
  // succeeded.
  return r != 0 ? r : closed;
}

// Each register is read and rewritten with one bit changed, so the other pins keep their state.
// The level is set last, after the pin is enabled and its direction set.
void pin(uint32_t bit, uint32_t on) {
  wr(kPinEnableReg, rd(kPinEnableReg) | bit);
  wr(kPinDirectionReg, rd(kPinDirectionReg) | bit);
  wr(kPinLevelReg, on ? rd(kPinLevelReg) | bit : rd(kPinLevelReg) & ~bit);
}

// Register 0x1A as a group reads it first and writes it back last; a
// value whose read failed is not known, and is not written back.
struct MuteReg {
  uint16_t value = 0;
  bool known = false;
  // The constructor reads over the bus, so the codec lock must be held from here to write_back, or
  // a change made in between would be lost.
  MuteReg() { known = WM8593_Read(kMuteReg, &value) == 0; }
  void write_back(uint16_t v) {
    if (known) WM8593_Write(kMuteReg, v);
  }
};

}  // namespace

// A null pointer returns 0 without touching the bus. On failure the caller's value stays
// unchanged.
int WM8593_Read(uint8_t reg, uint16_t* value) {
  if (!value) return 0;
  return transaction("WM8593_Read VyrCore_I2cOpen error!!", [&](uint32_t bus) {
    const uint32_t device = VyrCore_I2cDeviceWord(kWm8593Address);
    // No stop condition follows the register number, so the read below continues the same
    // transfer.
    const int w =
        attempts("WM8593_Read", __LINE__, [&] { return VyrCore_I2cWrite(bus, &device, &reg, 1, kI2cNoStop); });
    if (w != 0)
      bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593_Read VyrCore_I2cWrite error = 0x%lx", static_cast<unsigned long>(w));
    // The lowest address bit marks a read on I2C.
    const uint32_t read_device = VyrCore_I2cDeviceWord(kWm8593Address | 1u);
    // The high byte comes first: 0x01 and 0x84 make 0x0184.
    uint8_t b[2] = {};
    const int r = attempts("WM8593_Read", __LINE__, [&] { return VyrCore_I2cRead(bus, &read_device, b, 2, 0); });
    if (r != 0)
      bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593_Read VyrCore_I2cRead error= 0x%lx", static_cast<unsigned long>(r));
    // A register pointer that was not set, or bytes that did not come, are no value.
    if (w != 0) return w;
    if (r != 0) return r;
    *value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return 0;
  });
}

int WM8593_Write(uint8_t reg, uint16_t value) {
  return transaction("VyrCore_I2cOpen error!!\n\nn", [&](uint32_t bus) {
    const uint32_t device = VyrCore_I2cDeviceWord(kWm8593Address);
    // Register number, then high byte, then low byte: 0x0184 for register 0x1A goes out as 1A 01
    // 84.
    const uint8_t bytes[3] = {reg, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    const int w = attempts("WM8593_Write", __LINE__, [&] { return VyrCore_I2cWrite(bus, &device, bytes, 3, 0); });
    if (w != 0) bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593_Write error = 0x%lx", static_cast<unsigned long>(w));
    return w;
  });
}

void WM8593_Mute(uint32_t on) {
  bcm_dbg_Print(BCM_DBG_INFO, "WM8593_Mute %s", on ? "ON" : "OFF");
  pin(kMuteBit, on);
}

void WM8593_power(uint32_t on) {
  bcm_dbg_Print(BCM_DBG_INFO, "WM8593_power %s", on ? "ON" : "OFF");
  pin(kPowerBit, on);
}

int wm8593_Init() {
  // Creates the lock before the task that needs it can run.
  codec_lock();
  // Cleared before the task starts; clearing it afterwards could wipe out the end mark of a task
  // that finished quickly.
  g_task_ended = false;
  g_task = VyrCore_TaskCreate(wm8593_task, nullptr, VYRCORE_PRIO_CREATOR);
  return 0;
}

void wm8593_task(void*) {
  wr(0x920, 0x44);
  wr(0x958, 0x3FF);
  WM8593_power(1);
  {
    // One hold covers the whole table, including the one-second pause, so locked callers wait
    // until the codec is fully set up.
    VyrCoreMutexGuard hold(codec_lock());
    for (int i = 0; i < kWm8593InitWrites; ++i) {
      WM8593_Write(kWm8593InitTable[i].reg, kWm8593InitTable[i].value);
      if (i == 2) board::usleep(1000000);  // the codec settles after its third write
    }
  }
  // Set only after the last table write, as it releases callers waiting in WM8593_SetInput.
  g_initialised = true;
  WM8593_Mute(0);
  g_task_ended = true;
}

// The register mutes need a powered codec, so they go first, then the mute pin, and power is cut
// last.
void wm8593_Standby() {
  wm8593_MuteGroupA(1);
  wm8593_MuteGroupB(1);
  WM8593_Mute(1);
  WM8593_power(0);
}

// Returns 0 in every case, including a timeout, an unlisted source or a failed write.
int WM8593_SetInput(uint32_t source) {
  for (int waits = 0; !g_initialised; ++waits) {
    if (waits >= kSetInputWaits) {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "WM8593_SetInput failed, not inited\n");
      return 0;
    }
    board::usleep(10000);
  }
  // Taken after the wait: the start-up task needs this lock too, and holding it while waiting
  // would keep that task from finishing.
  VyrCoreMutexGuard hold(codec_lock());
  switch (source) {
    case 2:
      bcm_dbg_Raw("=======SVideo=============\n");
      WM8593_Write(kInputReg, 0x05A2);
      break;
    case 4:
      bcm_dbg_Raw("=======Composite_0========\n");
      WM8593_Write(kInputReg, 0x05B3);
      break;
    case 6: WM8593_Write(kInputReg, 0x0591); break;
    case 8:
    case 9:
    case 10:
      // Written for both kinds of HDMI source; DVI then replaces it with 0x0580.
      WM8593_Write(kInputReg, 0x06FF);
      if (HDMI_IsDVI() == 1) {
        bcm_dbg_Raw("=======================IT IS DVI !!!=================\n");
        WM8593_Write(kInputReg, 0x0580);
      } else {
        bcm_dbg_Raw("=======================IT IS NOT DVI !!!===============\n");
      }
      break;
    case 12: WM8593_Write(kInputReg, 0x05C4); break;
    default: break;
  }
  return 0;
}

void wm8593_MuteGroupA(uint32_t mute) {
  VyrCoreMutexGuard hold(codec_lock());
  MuteReg m;
  if (mute) {
    for (uint8_t r : {0x13, 0x14, 0x17, 0x18}) WM8593_Write(r, kMuted);
    // From the table's 0x0180 this gives 0x01E6.
    m.write_back(static_cast<uint16_t>(m.value | 0x66));
  } else {
    // 0x13 and 0x14 keep their value, and bits 0x06 stay as they are.
    for (uint8_t r : {0x17, 0x18}) WM8593_Write(r, kUnmuted);
    // From 0x01E6 this gives 0x0186, so bits 0x06 stay set until wm8593_MuteAll clears them.
    m.write_back(static_cast<uint16_t>(m.value & ~0x60));
  }
}

void wm8593_MuteGroupB(uint32_t mute) {
  VyrCoreMutexGuard hold(codec_lock());
  MuteReg m;
  for (uint8_t r : {0x15, 0x16}) WM8593_Write(r, mute ? kMuted : kUnmuted);
  // Touches only bits 0x18, so group A's bits in the shared register survive.
  m.write_back(static_cast<uint16_t>(mute ? m.value | 0x18 : m.value & ~0x18));
}

int wm8593_MuteAll(uint32_t, uint32_t mute) {
  // The group calls take and release the codec lock themselves, so it is taken here only after
  // both are done.
  wm8593_MuteGroupA(mute);
  wm8593_MuteGroupB(mute);
  VyrCoreMutexGuard hold(codec_lock());
  MuteReg m;
  // Handles the bits that group A's unmute leaves. Unmuting from 0x01FE goes to 0x019E, 0x0186 and
  // here 0x0180.
  uint16_t v = static_cast<uint16_t>(mute ? m.value | 0x06 : m.value & ~0x06);
  m.write_back(v);
  if (mute) {
    WM8593_Write(0x13, kMuted);
    WM8593_Write(0x14, kMuted);
    v |= 0x06;
    m.write_back(v);
  }
  return 0;
}

// Started from 0x0180, register 0x1A ends at 0x0186, because group A's unmute keeps bits 0x06.
void wm8593_MuteCycle() {
  wm8593_MuteGroupA(1);
  wm8593_MuteGroupB(1);
  wm8593_MuteGroupA(0);
  wm8593_MuteGroupB(0);
}

// WM8593_Read takes only the bus lock; this one also waits for any register sequence in progress.
int wm8593_ReadLocked(uint8_t reg, uint16_t* value) {
  VyrCoreMutexGuard hold(codec_lock());
  return WM8593_Read(reg, value);
}

int wm8593_WriteLocked(uint8_t reg, uint16_t value) {
  VyrCoreMutexGuard hold(codec_lock());
  return WM8593_Write(reg, value);
}

void wm8593_DumpRegs() {
  for (int r = 1; r <= 46; ++r) {
    // Reset for each register, so a failed read prints 0 and not the previous register's value.
    uint16_t v = 0;
    wm8593_ReadLocked(static_cast<uint8_t>(r), &v);
    bcm_dbg_Raw("WM8593 reg[%d] = 0x%02X\n", r, v);
  }
}

int wm8593_InitHook() { return 0; }
int wm8593_StandbyHook() { return 0; }

bool wm8593_IsInitialised() { return g_initialised; }

// True at once when there is no task. On a timeout the task id is kept, so the call can be
// repeated; the task is deleted only after it has marked its end.
bool wm8593_HostJoin(int timeout_ms) {
  const VyrCore_TaskId t = g_task;
  if (!t) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!g_task_ended) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  VyrCore_TaskDelete(t);
  g_task = nullptr;
  return true;
}

// Join the task first, since it uses these locks and sets the flag. The next use creates the locks
// again from their keys.
void wm8593_HostForget() {
  g_initialised = false;
  g_bus_lock = 0;
  g_codec_lock = 0;
}
