/*
 * Keeps the control-word, IV and PID tables in one shared struct and answers the index, data and
 * CRC registers from it. install() zeroes the struct, then binds each table's registers to common
 * templates that receive the table as their context. An index write picks the entry that later
 * data reads and writes reach, so a driver has to select before it touches the data. Tests inspect
 * and steer the same struct through the accessors at the end.
 */
#include "platform/chip/models/transport/ca_model.h"

#include "platform/chip/chip.h"
#include "platform/chip/models/transport/mce_model.h"

namespace chip::ca {
namespace {

constexpr uint32_t kLoad = 0x80000000u;

// A table behind an index register and three data registers.
template <uint32_t N>
struct Table {
  uint32_t index;
  Entry entry[N];
};

// Kernel data: every process of the machine sees the one block.
struct Block {
  Table<64> cw;
  Table<16> iv;
  Table<32> pid;
  uint32_t held;
  uint32_t crc;
  uint32_t crc_clear_armed;
  uint32_t cw_loads;
  uint32_t cw_loads_held_off;
};
Block g_block;

uint32_t off_of(uint32_t phys) { return phys - chip::kRegWindowPhys; }

// Masking with N - 1 works as a modulo because each N used is a power of two: with N = 16, writing
// 0x13 selects entry 3. The index therefore cannot run past the entry array.
template <uint32_t N>
void index_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask) & (N - 1);
  static_cast<Table<N>*>(ctx)->index = *stored;
}

// Data registers: `base` is the index register, word k is at base + 4 + 4k.
template <uint32_t N, uint32_t Base>
uint32_t data_read(void* ctx, uint32_t phys, uint32_t*) {
  auto* t = static_cast<Table<N>*>(ctx);
  // For base 0x3010, a read of 0x3018 gives (8 - 4) / 4 = word 1, the second key word.
  return t->entry[t->index].word[(off_of(phys) - Base - 4) / 4];
}

template <uint32_t N, uint32_t Base, bool KeyTable>
void data_write(void* ctx, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  auto* t = static_cast<Table<N>*>(ctx);
  const uint32_t k = (off_of(phys) - Base - 4) / 4;
  uint32_t& w = t->entry[t->index].word[k];
  w = chip::merge(w, value, mask);
  *stored = w;
  // Bit 31 means a load just in word 2 of the key tables; in the PID table it is ordinary data.
  if (!KeyTable || k != 2 || !(w & kLoad)) return;
  if (Base == kCwIndex) {
    ++g_block.cw_loads;
    if (chip::mce::held_off()) ++g_block.cw_loads_held_off;
  }
  if (!g_block.held) w &= ~kLoad;  // processed
}

uint32_t crc_read(void*, uint32_t, uint32_t* stored) { return (*stored & ~0xFFu) | (g_block.crc & 0xFFu); }

void crc_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask) & ~0xFFu;
  // Clearing takes two writes: one with bit 31 arms it, the next one without bit 31 zeroes the
  // CRC. A lone write without bit 31 leaves the CRC alone.
  if (*stored & kLoad) {
    g_block.crc_clear_armed = 1;
  } else if (g_block.crc_clear_armed) {
    g_block.crc_clear_armed = 0;
    g_block.crc = 0;
  }
}

template <uint32_t N, uint32_t Base, bool KeyTable>
void install_table(Table<N>* t) {
  const uint32_t base = chip::kRegWindowPhys + Base;
  chip::set_behaviour(base, nullptr, index_write<N>, t);
  for (uint32_t r = 4; r <= 12; r += 4) {
    chip::set_behaviour(base + r, data_read<N, Base>, data_write<N, Base, KeyTable>, t);
  }
}

}  // namespace

void install() {
  g_block = {};
  chip::make_read_only(chip::kRegWindowPhys + kCapabilitiesReg, kCapabilities);
  install_table<64, kCwIndex, true>(&g_block.cw);
  install_table<16, kIvIndex, true>(&g_block.iv);
  install_table<32, kPidIndex, false>(&g_block.pid);
  chip::set_behaviour(chip::kRegWindowPhys + kCrc, crc_read, crc_write, nullptr);
}

Entry cw_entry(uint32_t entry) { return g_block.cw.entry[entry % 64]; }
Entry iv_entry(uint32_t entry) { return g_block.iv.entry[entry % 16]; }
Entry pid_entry(uint32_t slot) { return g_block.pid.entry[slot % 32]; }
void hold_busy(bool held) { g_block.held = held; }
void set_crc(uint8_t crc) { g_block.crc = crc; }
uint32_t cw_loads() { return g_block.cw_loads; }
uint32_t cw_loads_held_off() { return g_block.cw_loads_held_off; }

}  // namespace chip::ca
