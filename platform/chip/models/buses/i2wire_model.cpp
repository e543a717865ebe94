/*
 * Joins the driver's side of a 2-wire slave, seen through registers, to the outside master's side,
 * called by a test. The driver fills the RAM through windows and master_read() takes bytes from
 * it; master_write() queues words that the driver pops from the receive register. Both master
 * calls finish with event(), which latches a status bit and interrupts if the mask allows. g_mx
 * guards the shared state and is not held while the interrupt is raised.
 */
#include "platform/chip/models/buses/i2wire_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/buses/i2c_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/shared/shared.h"

namespace chip::i2wire {
namespace {

constexpr uint32_t kRamWrite = 0xC34, kReceived = 0xC38, kStatus = 0xC88, kMask = 0xC8C;
constexpr uint32_t kNothingReceived = 0x400, kReceivedEvent = 0x100, kTransmitEvent = 0x20;
constexpr int kFifo = 4096;

struct Slave {
  uint8_t ram[256];
  int in_window;  // data words of the current window are being written
  // Both are RAM offsets, and last is inclusive.
  uint32_t next, last;
  uint16_t fifo[kFifo];
  int head, count;
  uint32_t status;
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Slave g_slave;

void ram_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  Slave& s = g_slave;
  if (!s.in_window) {
    s.next = value & 0xFFu;
    s.last = (value >> 8) & 0xFFu;
    // A first byte above the last opens no window, so the next write is again taken as a window
    // word.
    s.in_window = s.next <= s.last;
    return;
  }
  // Window word 0x1510 covers 0x10 to 0x15: the first data word fills four bytes, the second gives
  // two and its upper half is ignored.
  for (int i = 0; i < 4 && s.in_window; ++i) {
    s.ram[s.next] = static_cast<uint8_t>(value >> (8 * i));
    // Closing at the last byte keeps next from being used as an index once it passes 0xFF.
    if (s.next == s.last) s.in_window = 0;
    ++s.next;
  }
}

uint32_t received_read(void*, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  Slave& s = g_slave;
  // A received word may also be 0; status bit 0x400 tells the two apart.
  if (s.count == 0) return 0;
  uint16_t w = s.fifo[s.head];
  s.head = (s.head + 1) % kFifo;
  --s.count;
  return w;
}

uint32_t status_read(void*, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  // Worked out from the FIFO at each read, so writing a 1 to 0x400 does not clear it.
  return (g_slave.status & ~kNothingReceived) | (g_slave.count == 0 ? kNothingReceived : 0u);
}

void status_write(void*, uint32_t, uint32_t*, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  g_slave.status &= ~(value & mask);
}

// An event of the interface: its status bit, and the interrupt when unmasked.
void event(uint32_t bit) {
  {
    hs::MutexGuard guard(&g_mx);
    // Latched even when masked, so a polling driver sees it. The guard is taken here, which is why
    // the callers close theirs first.
    g_slave.status |= bit;
  }
  uint32_t mask = peek(kRegWindowPhys + kMask);
  if ((mask & 0x80000000u) && (mask & bit)) {
    intc::set_status(i2c::kBusIntStatus, kI2wireStatusBit);
    raise_irq(kI2wireIrq);
  }
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(&g_slave, 0, sizeof g_slave);
  set_behaviour(kRegWindowPhys + kRamWrite, nullptr, ram_write, nullptr);
  set_behaviour(kRegWindowPhys + kReceived, received_read, nullptr, nullptr);
  set_behaviour(kRegWindowPhys + kStatus, status_read, status_write, nullptr);
}

int master_write(const uint16_t* words, int count) {
  int taken = 0;
  {
    hs::MutexGuard guard(&g_mx);
    Slave& s = g_slave;
    // With 4090 words waiting and 10 offered, 6 are taken and 6 is returned.
    for (; taken < count && s.count < kFifo; ++taken) s.fifo[(s.head + s.count++) % kFifo] = words[taken];
  }
  // One event covers the whole batch, and there is none when nothing fitted.
  if (taken) event(kReceivedEvent);
  return taken;
}

void master_read(uint32_t offset, uint8_t* out, uint32_t count) {
  {
    hs::MutexGuard guard(&g_mx);
    // Offset 0xFE with count 4 reads 0xFE, 0xFF, 0x00 and 0x01.
    for (uint32_t i = 0; i < count; ++i) out[i] = g_slave.ram[(offset + i) & 0xFFu];
  }
  event(kTransmitEvent);
}

int pending() {
  hs::MutexGuard guard(&g_mx);
  return g_slave.count;
}

}  // namespace chip::i2wire
