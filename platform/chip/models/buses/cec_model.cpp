/*
 * Logs the words written to the transmit FIFO, works out its free entries and keeps the interrupt
 * status in g_cec instead of the stored register word. Register callbacks and test calls share
 * that state under g_mx, so install must run before either. Other registers, such as the enable
 * and the received words, are plain storage reached with peek and poke.
 */
#include "platform/chip/models/buses/cec_model.h"

#include <cstring>

#include "platform/shared/shared.h"

namespace chip::cec {
namespace {

constexpr uint32_t kTxFifo = 0xC0, kTxFree = 0xE0, kReceived0 = 0x140, kReceived1 = 0x144, kEnable = 0x168,
                   kStatus = 0x16C;
constexpr int kLog = 256;

struct Cec {
  int hold;
  int queued;  // words in the FIFO (only while the line is held)
  uint32_t sent;
  uint32_t log[kLog];
  uint32_t status;
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Cec g_cec;

void fifo_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  if (g_cec.queued >= kCecFifoWords) return;  // a full FIFO drops the word
  g_cec.log[g_cec.sent % kLog] = value;
  ++g_cec.sent;
  if (g_cec.hold) ++g_cec.queued;
}

uint32_t free_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  // With three words held back, the low six bits read 16 - 3 = 13.
  return (*stored & ~0x3Fu) | static_cast<uint32_t>(kCecFifoWords - g_cec.queued);
}

uint32_t status_read(void*, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  return g_cec.status;
}

void status_write(void*, uint32_t, uint32_t*, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  g_cec.status &= ~(value & mask);
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(&g_cec, 0, sizeof g_cec);
  set_behaviour(kCecBase + kTxFifo, nullptr, fifo_write, nullptr);
  set_behaviour(kCecBase + kTxFree, free_read, nullptr, nullptr);
  set_behaviour(kCecBase + kStatus, status_read, status_write, nullptr);
}

uint32_t sent(uint32_t* out, int max) {
  hs::MutexGuard guard(&g_mx);
  uint32_t have = g_cec.sent < kLog ? g_cec.sent : kLog;
  uint32_t n = static_cast<uint32_t>(max) < have ? static_cast<uint32_t>(max) : have;
  // After 300 words, a request for 10 copies numbers 290 to 299, starting at slot 290 % 256 = 34.
  for (uint32_t i = 0; i < n; ++i) out[i] = g_cec.log[(g_cec.sent - n + i) % kLog];
  return g_cec.sent;
}

void hold_line(bool hold) {
  hs::MutexGuard guard(&g_mx);
  g_cec.hold = hold ? 1 : 0;
  // The held words were logged when written, so release only has to empty the count.
  if (!hold) g_cec.queued = 0;
}

void event(uint32_t status_bits) {
  bool raise;
  {
    hs::MutexGuard guard(&g_mx);
    g_cec.status |= status_bits;
    // Bits still pending from earlier events count too. The decision is made under the lock, but
    // the interrupt is raised after its release, so a status access made from there can take g_mx.
    raise = (g_cec.status & peek(kCecBase + kEnable)) != 0;
  }
  if (raise) raise_irq(kCecIrq);
}

void set_received(uint16_t first, uint16_t second) {
  poke(kCecBase + kReceived0, first);
  poke(kCecBase + kReceived1, second);
}

}  // namespace chip::cec
