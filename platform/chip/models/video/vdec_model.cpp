/*
 * Hooks on the decoder block and a list of ADC registers route register traffic into this model.
 * Each hook works out the stored word, consults or updates the VBI and readout tables where its
 * register needs them, and appends an entry to a ring buffer. The functions at the end let tests
 * arm the log, copy it out and preset values. install has to run first, because it initialises the
 * mutex that guards the log and both tables.
 */
#include "platform/chip/models/video/vdec_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::vdec {
namespace {

// Kernel-shared, like every global of the chip model: one log and one line
// table for every process of the machine. Hooks run under the chip
// model's lock; the log's own lock orders them against the readers.
pthread_mutex_t g_log_lock;
bool g_log_on = false;
uint32_t g_log_total = 0;
VdecAccess g_log[kVdecLogEntries];
uint32_t g_vbi_lines[kVdecVbiLines];
uint32_t g_readout[kVdecReadoutEntries];

void note(char kind, uint32_t phys, uint32_t value, uint32_t mask, uint32_t stored) {
  if (!__atomic_load_n(&g_log_on, __ATOMIC_ACQUIRE)) return;
  hs::MutexGuard guard(&g_log_lock);
  // log() changes the flag while holding the mutex, so this second look catches a switch-off that
  // came between the unlocked check and the lock. Once log(false) has returned, the count no
  // longer moves.
  if (!g_log_on) return;
  g_log[g_log_total % kVdecLogEntries] = {kind, phys - kRegWindowPhys, value, mask, stored};
  ++g_log_total;
}

uint32_t plain_read(void*, uint32_t phys, uint32_t* stored) {
  note('R', phys, *stored, 0, *stored);
  return *stored;
}

void plain_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  note('W', phys, value, mask, *stored);
}

void status_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  note('W', phys, value, mask, *stored);  // set by the board only
}

void vbi_index_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  if (*stored < kVdecVbiLines) {
    // This guard must end before note, which takes the same mutex.
    hs::MutexGuard guard(&g_log_lock);
    g_vbi_lines[*stored] = reg_peek(kVdecVbiDataReg);
  }
  note('W', phys, value, mask, *stored);
}

// The answer is looked up at read time, so a new index or a set_readout call shows on the next
// read. It also replaces the stored word, whatever was written there before.
uint32_t readout_read(void*, uint32_t phys, uint32_t* stored) {
  const uint32_t index = reg_peek(kVdecReadoutIndexReg);
  uint32_t value = 0;
  if (index < kVdecReadoutEntries) {
    hs::MutexGuard guard(&g_log_lock);
    value = g_readout[index];
  }
  *stored = value;
  note('R', phys, value, 0, value);
  return value;
}

}  // namespace

bool is_status(uint32_t offset) {
  for (uint32_t r : kVdecStatusRegs) {
    if (r == offset) return true;
  }
  return false;
}

void install() {
  hs::mutex_init(&g_log_lock);
  g_log_on = false;
  g_log_total = 0;
  std::memset(g_vbi_lines, 0, sizeof g_vbi_lines);
  std::memset(g_readout, 0, sizeof g_readout);
  for (uint32_t off = kVdecBlockFirst; off <= kVdecBlockLast; off += 4) {
    WriteHook write = plain_write;
    if (is_status(off)) write = status_write;
    if (off == kVdecVbiIndexReg) write = vbi_index_write;
    set_behaviour(kRegWindowPhys + off, off == kVdecReadoutReg ? readout_read : plain_read, write, nullptr);
  }
  for (uint32_t off : kVdecAdcRegs) set_behaviour(kRegWindowPhys + off, plain_read, plain_write, nullptr);
}

void log(bool on) {
  hs::MutexGuard guard(&g_log_lock);
  if (on) g_log_total = 0;
  __atomic_store_n(&g_log_on, on, __ATOMIC_RELEASE);
}

uint32_t log_read(VdecAccess* out, uint32_t max) {
  hs::MutexGuard guard(&g_log_lock);
  const uint32_t kept = g_log_total < kVdecLogEntries ? g_log_total : kVdecLogEntries;
  // With 10000 accesses logged, kept is 8192 and first is 1808, the oldest entry not yet
  // overwritten. When max is smaller than kept, the newest entries are the ones left out.
  const uint32_t first = g_log_total - kept;
  uint32_t n = 0;
  for (; n < kept && n < max; ++n) out[n] = g_log[(first + n) % kVdecLogEntries];
  return n;
}

uint32_t log_total() {
  hs::MutexGuard guard(&g_log_lock);
  return g_log_total;
}

void set_status(uint32_t offset, uint32_t value) { reg_poke(offset, value); }

void set_readout(uint32_t index, uint32_t value) {
  if (index >= kVdecReadoutEntries) return;
  hs::MutexGuard guard(&g_log_lock);
  g_readout[index] = value;
}

uint32_t vbi_line(uint32_t line) {
  if (line >= kVdecVbiLines) return 0;
  hs::MutexGuard guard(&g_log_lock);
  return g_vbi_lines[line];
}

}  // namespace chip::vdec
