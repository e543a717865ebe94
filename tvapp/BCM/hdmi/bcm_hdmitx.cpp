// The HDMI transmitter driver.
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Drives the transmitter through short register transactions, each of which takes the bus lock,
// opens the bus and closes it again. A power-up pulses the reset line, writes a first set-up with
// the outputs off and leaves the rest to a start-up thread, which repeats the set-up and turns the
// outputs on. Output control changes a two-byte copy of the control register, shared by the thread
// and its callers. Start-up threads are recorded in a small table, mark their own end and are
// deleted by the next start or join.
constexpr uint32_t kBusClockHz = 50000;
constexpr uint32_t kBusTimeout = 500;
constexpr uint32_t kResetGroup = 14;
constexpr uint32_t kResetPin = 0x10;

std::atomic<uint8_t> g_address{kEp936Address};
uint32_t g_address_args[2] = {};
uint8_t g_shadow[2] = {};
std::atomic<uint32_t> g_bus_lock{0};
std::atomic<uint32_t> g_reset_gpio{0};

// The start-up threads not reaped yet, with their end marks.
constexpr int kThreads = 8;
// A record is free while id is null. The thread sets ended under g_threads_lock as its last step;
// reap_ended then deletes the thread and frees the record.
struct Startup {
  VyrCore_TaskId id;
  std::atomic<bool> ended;
};
std::mutex g_threads_lock;
Startup g_threads[kThreads];
std::atomic<VyrCore_TaskId> g_last_thread{nullptr};

// Creates the named mutex on first use and keeps its handle; 0 stands for not created yet.
uint32_t bus_lock() {
  if (g_bus_lock == 0) g_bus_lock = VyrCore_MutexCreate(kI2cBusLockKey);
  return g_bus_lock;
}

// One transaction with the bus open and the lock held throughout: the bus
// is opened at the transmitter's clock, and the codec opens it at another,
// which the driver refuses while the bus is open.
template <typename F>
int transaction(F f) {
  ep936_Lock();
  const uint32_t bus = VyrCore_I2cOpen(0, 0, kBusClockHz, kBusTimeout);
  const int r = f(bus);
  if (bus) VyrCore_I2cClose(bus);
  ep936_Unlock();
  return r;
}

// The length 3 counts the 0x00 that ep936_WriteRegs inserts, so both shadow bytes go out: (0x02,
// 0x03) is sent as 20 00 02 03.
void write_control(uint8_t first, uint8_t second) {
  g_shadow[0] = first;
  g_shadow[1] = second;
  ep936_Write(kEp936Control, g_shadow, 3);
}

void write1(uint8_t reg, uint8_t value) { ep936_Write(reg, &value, 2); }
void write2(uint8_t reg, uint8_t a, uint8_t b) {
  const uint8_t data[2] = {a, b};
  ep936_Write(reg, data, 3);
}

// Reaps the start-up threads that have ended.
void reap_ended() {
  std::lock_guard<std::mutex> hold(g_threads_lock);
  for (Startup& t : g_threads) {
    if (t.id && t.ended) {
      VyrCore_TaskDelete(t.id);
      t.id = nullptr;
    }
  }
}

}  // namespace

// Reads n - 1 bytes from data and sends n + 1, the register and the 0x00 coming first. The 16-byte
// buffer limits n to 15, and n = 1 needs no data, so null is accepted there. A refused call
// returns 1 before the bus is opened.
int ep936_WriteRegs(uint8_t address, uint8_t reg, const uint8_t* data, uint32_t n) {
  uint8_t bytes[16] = {};
  if (n == 0 || n > sizeof bytes - 1 || (!data && n > 1)) return 1;
  bytes[0] = reg;
  bytes[1] = 0x00;
  if (n > 1) std::memcpy(bytes + 2, data, n - 1);
  const uint32_t device = VyrCore_I2cDeviceWord(address);
  return transaction([&](uint32_t bus) { return VyrCore_I2cWrite(bus, &device, bytes, n + 1, 0); });
}

int ep936_ReadRegs(uint8_t address, uint8_t reg, uint8_t* buffer, uint32_t n) {
  if (!buffer) return 1;
  return transaction([&](uint32_t bus) {
    const uint32_t device = VyrCore_I2cDeviceWord(address);
    // Without a stop the register number and the read stay one bus sequence; the read then uses
    // the address with bit 0 set, 0x73 for 0x72. If this write fails, the buffer is left as it
    // was.
    const int r = VyrCore_I2cWrite(bus, &device, &reg, 1, kI2cNoStop);
    if (r != 0) return r;
    const uint32_t read_device = VyrCore_I2cDeviceWord(address | 1u);
    return VyrCore_I2cRead(bus, &read_device, buffer, n, 0);
  });
}

int ep936_Write(uint8_t reg, const uint8_t* data, uint32_t n) { return ep936_WriteRegs(g_address, reg, data, n); }
int ep936_Read(uint8_t reg, uint8_t* buffer, uint32_t n) { return ep936_ReadRegs(g_address, reg, buffer, n); }

void ep936_Lock() { VyrCore_MutexLock(bus_lock(), -1); }
void ep936_Unlock() { VyrCore_MutexUnlock(bus_lock()); }

void ep936_SetAddress(uint32_t a, uint32_t b) {
  g_address_args[0] = a;
  g_address_args[1] = b;
  bcm_dbg_Raw("Set IIC Address is 0x%02X\n", kEp936Address);
  g_address = kEp936Address;
}

// Blocks its caller for the 700 ms of the reset pulse; the remaining set-up runs on the start-up
// thread.
void bcm_hdmitx_PowerUp() {
  bcm_enable_lcdpower(0);
  bcm_dbg_Raw("==========EP936=============\n");
  // The line is opened once and its handle kept. A failed open leaves 0, so the next power-up
  // tries again.
  if (g_reset_gpio == 0) {
    const uint32_t h = VyrCore_GpioOpen(0, kResetGroup, kResetPin);
    if (h) VyrCore_GpioSetDirection(h, kResetPin, kResetPin);
    g_reset_gpio = h;
  }
  // The reset pulse: pin 4 low for 100 ms, then high and 600 ms to wake.
  VyrCore_GpioWrite(g_reset_gpio, kResetPin, 0xFFFFFFEF);
  VyrCore_Sleep(100);
  VyrCore_GpioWrite(g_reset_gpio, kResetPin, kResetPin);
  VyrCore_Sleep(600);
  ep936_SetAddress(1, 0);
  write_control(0x02, 0x03);
  write2(0x22, 0x14, 0x00);
  write1(0x23, 0x10);
  write1(0x25, 0x43);
  bcm_hdmitx_start();
}

void bcm_hdmitx_start() {
  reap_ended();
  // The new thread is recorded before it can mark its end (under the lock).
  std::lock_guard<std::mutex> hold(g_threads_lock);
  const VyrCore_TaskId id = VyrCore_TaskCreate(hdmitx_startup_thread, nullptr, VYRCORE_PRIO_40);
  g_last_thread = id;
  if (!id) return;
  for (Startup& t : g_threads) {
    if (!t.id) {
      // Cleared before the record is taken: a reused record still holds true from its last thread,
      // and the new one would be reaped while running.
      t.ended = false;
      t.id = id;
      return;
    }
  }
  // More at once than are kept: this one is left to end by itself.
}

void hdmitx_startup_thread(void*) {
  write_control(0x00, 0x20);
  bcm_enable_lcdpower(1);
  bcm_hdmitx_Setup();
  bcm_hdmitx_EnableOutput(1);
  // The end, for the reaper.
  VyrCore_TaskId self = nullptr;
  VyrCore_TaskGetId(&self);
  std::lock_guard<std::mutex> hold(g_threads_lock);
  for (Startup& t : g_threads)
    if (t.id == self) t.ended = true;
}

void bcm_hdmitx_Setup() {
  write_control(0x00, 0x20);
  VyrCore_Sleep(200);
  write2(0x22, 0x14, 0x00);
  write1(0x23, 0x10);
  write1(0x25, 0x43);
}

// Switches bits 0 and 1 together, so turning the outputs on also lifts a mute: 0x03 becomes 0x00.
// If the read fails, the change is applied to the bytes the shadow already held.
void bcm_hdmitx_EnableOutput(uint32_t on) {
  ep936_Read(kEp936Control, g_shadow, 2);
  g_shadow[1] = static_cast<uint8_t>(on ? g_shadow[1] & ~0x03u : g_shadow[1] | 0x03u);
  ep936_Write(kEp936Control, g_shadow, 3);
}

// Touches bit 1 only, so unmuting does not undo an output-off: 0x03 becomes 0x01 and bit 0 stays
// set.
void bcm_hdmitx_MuteOutput(uint32_t unmuted) {
  ep936_Read(kEp936Control, g_shadow, 2);
  g_shadow[1] = static_cast<uint8_t>(unmuted ? g_shadow[1] & ~0x02u : g_shadow[1] | 0x02u);
  ep936_Write(kEp936Control, g_shadow, 3);
}

void bcm_hdmitx_OutputOff() { write_control(0x02, 0x03); }

void bcm_hdmitx_GetShadow(uint8_t out[2]) {
  out[0] = g_shadow[0];
  out[1] = g_shadow[1];
}

VyrCore_TaskId bcm_hdmitx_GetThread() { return g_last_thread; }

// Polls every millisecond on the real clock. The deadline is checked after a reaping pass, so even
// a time-out of 0 reaps what has already ended.
bool bcm_hdmitx_HostJoin(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    reap_ended();
    bool left = false;
    {
      std::lock_guard<std::mutex> hold(g_threads_lock);
      for (const Startup& t : g_threads) left = left || t.id != nullptr;
    }
    if (!left) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Zeroing the handles makes the next use create the lock and open the reset line again. The thread
// table is not cleared here.
void bcm_hdmitx_HostForget() {
  g_bus_lock = 0;
  g_reset_gpio = 0;
  g_shadow[0] = g_shadow[1] = 0;
  g_address = kEp936Address;
  g_last_thread = nullptr;
}
