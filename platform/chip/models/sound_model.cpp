// The sound block: plain registers with a write log, the FIR1 and FIR2
// coefficient ports and the reset handshake.
#include "platform/chip/models/sound_model.h"

#include <cstring>

#include "platform/chip/chip.h"

namespace soundmodel {
namespace {

// Kernel-side state of the shared machine: every process sees one chip.
int16_t g_fir1[kFir1Entries];
int16_t g_fir2[kFir2Entries];
// Stays below kFir2Entries because fir2_write() masks it, so fir2_read() can index without a
// check.
uint32_t g_fir2_selected = 0;
WriteRecord g_log[kWriteLogSize];
uint32_t g_log_count = 0;
uint32_t g_ack = 0;        // the acknowledgement bits 0-3 of 0x0868
uint32_t g_ack_held = 0;   // bits whose acknowledgement does not follow
uint32_t g_reset_reads = 0;

constexpr uint32_t kClearRequest = 1u << 1;
constexpr uint32_t kHandshakeBits = 0xF;

uint32_t offset_of(uint32_t phys) { return phys - chip::kRegWindowPhys; }

// The count goes on past the log's capacity while further records are dropped, so write_count()
// may exceed what write() can return.
void log_write(uint32_t offset, uint32_t value) {
  if (g_log_count < kWriteLogSize) g_log[g_log_count] = {offset, value};
  ++g_log_count;
}

uint32_t plain_read(void*, uint32_t, uint32_t* stored) { return *stored; }

void plain_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  *stored = chip::merge(*stored, value, mask);
}

// FIR1: 0x8C0C latches, 0x8C10 with bit 6 stores.
uint32_t fir1_data_read(void*, uint32_t, uint32_t*) {
  const uint32_t index = chip::reg_peek(kFir1Control) & (kFir1Entries - 1);
  // The cast stops sign extension: a coefficient of -1 reads as 0xFFFF.
  return static_cast<uint16_t>(g_fir1[index]);
}

void fir1_control_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  *stored = chip::merge(*stored, value, mask);
  // Tests the merged word, so a partial write that leaves bit 6 set stores again. With 0x1234
  // latched, writing 0x45 puts 0x1234 at index 5.
  if (*stored & 0x40) {
    g_fir1[*stored & (kFir1Entries - 1)] = static_cast<int16_t>(chip::reg_peek(kFir1Data) & 0xFFFF);
  }
}

// FIR2: one port for writes, index selection and reads.
uint32_t fir2_read(void*, uint32_t, uint32_t*) {
  return g_fir2_selected << 16 | static_cast<uint16_t>(g_fir2[g_fir2_selected]);
}

void fir2_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  const uint32_t word = chip::merge(*stored, value, mask);
  *stored = word;
  const uint32_t index = (word >> 16) & (kFir2Entries - 1);
  // 0x00850010 stores 0x10 at index 5 and leaves the selection alone; 0x00050000 selects index 5
  // for later reads.
  if (word & (1u << 23)) {
    g_fir2[index] = static_cast<int16_t>(word & 0xFFFF);
  } else {
    g_fir2_selected = index;
  }
}

// The reset handshake.
uint32_t reset_read(void*, uint32_t, uint32_t* stored) {
  ++g_reset_reads;
  // Held bits keep their last acknowledgement and the others copy the request, here at the read
  // and not at the write. With bit 0 held at 0, a request of 0x5 reads back as 0x4.
  g_ack = (g_ack & g_ack_held) | (*stored & kHandshakeBits & ~g_ack_held);
  return (*stored & ~kHandshakeBits) | g_ack;
}

void reset_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  log_write(offset_of(phys), value);
  const uint32_t old = *stored;
  *stored = chip::merge(*stored, value, mask);
  // Only the change from 0 to 1 clears. Coefficients loaded while the bit stays set survive
  // further writes, and the bit must drop before it can clear again.
  if ((*stored & kClearRequest) && !(old & kClearRequest)) {
    std::memset(g_fir1, 0, sizeof g_fir1);
    std::memset(g_fir2, 0, sizeof g_fir2);
  }
}

}  // namespace

void install() {
  std::memset(g_fir1, 0, sizeof g_fir1);
  std::memset(g_fir2, 0, sizeof g_fir2);
  g_fir2_selected = 0;
  g_log_count = 0;
  g_ack = 0;
  g_ack_held = 0;
  g_reset_reads = 0;
  // The loop also covers the coefficient ports, so their own behaviours have to be set after it.
  for (uint32_t r = kFirstReg; r <= kLastReg; r += 4) {
    chip::set_behaviour(chip::kRegWindowPhys + r, plain_read, plain_write, nullptr);
  }
  // A plain write is enough to latch: fir1_control_write() later picks the word up from the
  // register itself.
  chip::set_behaviour(chip::kRegWindowPhys + kFir1Data, fir1_data_read, plain_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kFir1Control, plain_read, fir1_control_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kFir2Port, fir2_read, fir2_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kResetReg, reset_read, reset_write, nullptr);
}

int16_t fir1(uint32_t index) { return g_fir1[index % kFir1Entries]; }
int16_t fir2(uint32_t index) { return g_fir2[index % kFir2Entries]; }

uint32_t write_count() { return g_log_count; }
// Null past the logged or the kept records. The pointer leads into the log itself, so writes after
// clear_writes() overwrite what it shows.
const WriteRecord* write(uint32_t index) {
  return index < g_log_count && index < kWriteLogSize ? &g_log[index] : nullptr;
}
// Also restarts the count of reset reads, but leaves the coefficients and the held
// acknowledgements as they are.
void clear_writes() {
  g_log_count = 0;
  g_reset_reads = 0;
}

void hold_reset_ack(uint32_t bits) { g_ack_held = bits & kHandshakeBits; }
uint32_t reset_reads() { return g_reset_reads; }

}  // namespace soundmodel
