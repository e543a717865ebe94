/*
 * Keeps the newest 4096 characters written to the transmit register in a ring. g_count, the
 * running total, gives both the next slot and the part of the ring that transmitted() copies out.
 */
#include "platform/chip/models/buses/uart_model.h"

#include "platform/chip/chip.h"

namespace chip::uart {
namespace {

constexpr size_t kKept = 4096;
constexpr uint32_t kTransmitterEmpty = 1u << 6;

// Kernel-shared, like every global of the chip model.
char g_sent[kKept];
uint64_t g_count = 0;

void transmit_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = 0;
  // A write that does not touch byte 0 sends nothing.
  if (!(mask & 0xFFu)) return;
  uint64_t n = __atomic_load_n(&g_count, __ATOMIC_RELAXED);
  g_sent[n % kKept] = static_cast<char>(value & 0xFFu);
  // Published after the character is in place; the acquire load in transmitted() pairs with it, so
  // a counted character is also visible.
  __atomic_store_n(&g_count, n + 1, __ATOMIC_RELEASE);
}

uint32_t transmit_read(void*, uint32_t, uint32_t*) { return 0; }

// The line status in byte 1 of the word at 0x14.
uint32_t status_read(void*, uint32_t, uint32_t* stored) { return (*stored & ~0xFF00u) | kTransmitterEmpty << 8; }

void status_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask & ~0xFF00u);
}

}  // namespace

void install() {
  clear();
  set_behaviour(kUartTransmit, transmit_read, transmit_write, nullptr);
  set_behaviour(kUartLineStatus & ~3u, status_read, status_write, nullptr);
}

size_t transmitted(char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  uint64_t n = __atomic_load_n(&g_count, __ATOMIC_ACQUIRE);
  // After 5000 characters the oldest one still in the ring is number 904.
  uint64_t first = n > kKept ? n - kKept : 0;
  size_t out = 0;
  for (uint64_t i = first; i < n && out + 1 < size; ++i) buf[out++] = g_sent[i % kKept];
  buf[out] = '\0';
  return out;
}

uint64_t count() { return __atomic_load_n(&g_count, __ATOMIC_ACQUIRE); }

void clear() { __atomic_store_n(&g_count, 0, __ATOMIC_RELEASE); }

}  // namespace chip::uart
