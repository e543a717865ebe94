/*
 * Write hooks on the front end's registers record each write in a ring buffer, and a write to the
 * strobe register also moves coefficient words between the data registers and two banks. Plain
 * registers can additionally be passed on to one tap function. The mutex set up by install covers
 * the log and the banks, so install comes before any use of them.
 */
#include "platform/chip/models/video/yprpb_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::yprpb {
namespace {

// Kernel-shared, like every global of the chip model. Hooks run under the
// chip model's lock; the log's own lock orders them against the readers.
pthread_mutex_t g_log_lock;
bool g_log_on = false;
uint32_t g_log_total = 0;
YprpbWrite g_log[kYprpbLogEntries];
// Indexed by bank, phase and word; the word order follows kYprpbDataRegs.
uint32_t g_banks[2][kYprpbResamplerPhases][3];

void note(uint32_t phys, uint32_t value, uint32_t mask, uint32_t stored) {
  if (!__atomic_load_n(&g_log_on, __ATOMIC_ACQUIRE)) return;
  hs::MutexGuard guard(&g_log_lock);
  if (!g_log_on) return;
  g_log[g_log_total % kYprpbLogEntries] = {phys - kRegWindowPhys, value, mask, stored};
  ++g_log_total;
}

bool is_status(uint32_t offset) {
  for (uint32_t r : kYprpbStatusRegs) {
    if (r == offset) return true;
  }
  return false;
}

YprpbWriteTap g_tap = nullptr;

void plain_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  note(phys, value, mask, *stored);
  // The tap gets the merged word, not the raw value, and is called whether or not the log is on.
  // Status and strobe writes do not reach it.
  if (YprpbWriteTap tap = g_tap) tap(phys - kRegWindowPhys, *stored);
}

void status_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  note(phys, value, mask, *stored);  // set by the board only
}

void strobe_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  // Logging comes before the range check, so ignored strobes still appear in the log, and before
  // the guard below, because note locks the same mutex.
  note(phys, value, mask, *stored);
  // For example, 0x8005 gives phase 128, the last valid one, and selector 5, which latches the
  // data registers into bank 1. 0x8105 gives phase 129 and is dropped.
  const uint32_t phase = (*stored >> 8) & 0xFF;
  const uint32_t selector = *stored & 0xFF;
  if (phase >= kYprpbResamplerPhases) return;
  hs::MutexGuard guard(&g_log_lock);
  switch (selector) {
    case 1:
    case 5:
      // The comparison serves as the bank index: false is bank 0, true is bank 1.
      for (int i = 0; i < 3; ++i) g_banks[selector == 5][phase][i] = reg_peek(kYprpbDataRegs[i]);
      break;
    case 2:
    case 6:
      for (int i = 0; i < 3; ++i) reg_poke(kYprpbDataRegs[i], g_banks[selector == 6][phase][i]);
      break;
    default: break;
  }
}

}  // namespace

void set_write_tap(YprpbWriteTap tap) { g_tap = tap; }

void install() {
  // A tap has to be registered after install, since each install drops the earlier one.
  g_tap = nullptr;
  hs::mutex_init(&g_log_lock);
  g_log_on = false;
  g_log_total = 0;
  std::memset(g_banks, 0, sizeof g_banks);
  for (uint32_t off = kYprpbBlockFirst; off <= kYprpbBlockLast; off += 4) {
    WriteHook write = plain_write;
    if (is_status(off)) write = status_write;
    if (off == kYprpbStrobeReg) write = strobe_write;
    set_behaviour(kRegWindowPhys + off, nullptr, write, nullptr);
  }
}

void log(bool on) {
  hs::MutexGuard guard(&g_log_lock);
  if (on) g_log_total = 0;
  __atomic_store_n(&g_log_on, on, __ATOMIC_RELEASE);
}

uint32_t log_read(YprpbWrite* out, uint32_t max) {
  hs::MutexGuard guard(&g_log_lock);
  const uint32_t kept = g_log_total < kYprpbLogEntries ? g_log_total : kYprpbLogEntries;
  // Until the ring has filled, first is 0; after that it is the number of entries already
  // overwritten.
  const uint32_t first = g_log_total - kept;
  uint32_t n = 0;
  for (; n < kept && n < max; ++n) out[n] = g_log[(first + n) % kYprpbLogEntries];
  return n;
}

void set_status(uint32_t offset, uint32_t value) { reg_poke(offset, value); }

bool resampler(uint32_t bank, uint32_t phase, uint32_t words[3]) {
  // A bad bank or phase returns before words is touched, so the caller's array keeps its old
  // contents.
  if (bank > 1 || phase >= kYprpbResamplerPhases) return false;
  hs::MutexGuard guard(&g_log_lock);
  for (int i = 0; i < 3; ++i) words[i] = g_banks[bank][phase][i];
  return true;
}

}  // namespace chip::yprpb
