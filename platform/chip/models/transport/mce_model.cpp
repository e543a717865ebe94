/*
 * Models the engine's code memory, data memory and control registers, without executing its
 * instructions beyond the leading stores. The driver opens a load through the load control
 * register, feeds instructions as a high and a low half, closes the load, and then starts the
 * engine through the control register. The start replays the stores found at the entry address,
 * which is taken from the first load after a stop. Register behaviours and test accessors share
 * one engine struct, which install() clears.
 */
#include "platform/chip/models/transport/mce_model.h"

#include "platform/chip/chip.h"

namespace chip::mce {
namespace {

constexpr uint32_t kLoadOpen = 0xC0000000u;
constexpr uint32_t kStop = 1u << 29;
constexpr uint32_t kStart = 1u << 30;

// Kernel data: every process of the machine sees the one engine.
struct Engine {
  uint64_t code[kCodeWords];
  uint8_t data[kDataBytes];
  uint32_t high;          // the held high half
  uint32_t load_address;  // where the next instruction goes
  uint32_t load_open;
  uint32_t last_load;  // where the last load opened
  uint32_t last_count;
  uint32_t entry;  // the first load's address since the last stop
  uint32_t entry_set;
  uint32_t running;
  uint32_t starts;
  uint32_t selected;  // the data address a read answers
  uint32_t stores;
  uint32_t last_store;
  // Single-instruction access: a control write with bit 31 alone opens a
  // patch of one instruction, one with neither bit selects the instruction
  // that the code-word registers then read back.
  uint32_t patch_open;
  uint32_t patch_address;
  uint32_t code_selected;
  uint32_t hold_offs;
  uint32_t debug[kDebugRegisters];
  uint8_t framer_fifo[kFramerFifoBytes];
};
Engine g_engine;

// ---- Debug port and framer FIFO window ----
uint32_t debug_read(void*, uint32_t, uint32_t*) {
  return g_engine.debug[chip::reg_peek(kDebugSelect) & (kDebugRegisters - 1)];
}
// Bits 8 to 16 of the stored register select the byte, and the answer replaces bits 0 to 7: a
// stored 0x1200 reads byte 0x12. With bit 31 of the FIFO control clear, or an index beyond the
// FIFO, the low byte reads 0.
uint32_t framer_window_read(void*, uint32_t, uint32_t* stored) {
  if (!(chip::reg_peek(kFramerFifoControl) >> 31)) return *stored & ~0xFFu;
  const uint32_t i = (*stored >> 8) & 0x1FF;
  return (*stored & ~0xFFu) | (i < kFramerFifoBytes ? g_engine.framer_fifo[i] : 0);
}

uint32_t off_of(uint32_t phys) { return phys - chip::kRegWindowPhys; }

void load_control_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  *stored = v;
  // Opening restarts the address and the count, also when a load is already open.
  if ((v & kLoadOpen) == kLoadOpen) {
    g_engine.load_open = 1;
    g_engine.load_address = v & (kCodeWords - 1);
    g_engine.last_load = g_engine.load_address;
    g_engine.last_count = 0;
  } else if ((v & kLoadOpen) == 0 && g_engine.load_open) {
    g_engine.load_open = 0;
    // The entry is fixed by the first load that held at least one instruction; later loads, such
    // as overlays placed elsewhere, do not move it until a stop clears entry_set.
    if (!g_engine.entry_set && g_engine.last_count) {
      g_engine.entry = g_engine.last_load;
      g_engine.entry_set = 1;
    }
  }
  // The top two bits choose the action: 0x80000010 opens a patch of instruction 0x10, 0x00000010
  // closes it and selects instruction 0x10 for reading.
  if ((v & kLoadOpen) == 0x80000000u) {
    g_engine.patch_open = 1;
    g_engine.patch_address = v & (kCodeWords - 1);
  } else if ((v & kLoadOpen) == 0) {
    g_engine.patch_open = 0;
    g_engine.code_selected = v & (kCodeWords - 1);
  }
}

uint32_t code_word_read(void*, uint32_t phys, uint32_t*) {
  const uint64_t word = g_engine.code[g_engine.code_selected];
  return off_of(phys) == kCodeWordHigh ? static_cast<uint32_t>(word >> 32) : static_cast<uint32_t>(word);
}

void code_word_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  *stored = v;
  // The high half is only held; the write of the low half commits the pair. The high half must
  // therefore come first, and it stays held for later low writes.
  if (off_of(phys) == kCodeWordHigh) {
    g_engine.high = v;
    return;
  }
  // A patch goes to its fixed address and changes neither the load address nor the load count.
  if (g_engine.patch_open) {
    g_engine.code[g_engine.patch_address] = uint64_t{g_engine.high} << 32 | v;
    return;
  }
  if (!g_engine.load_open) return;
  g_engine.code[g_engine.load_address] = uint64_t{g_engine.high} << 32 | v;
  g_engine.load_address = (g_engine.load_address + 1) & (kCodeWords - 1);
  ++g_engine.last_count;
}

// The hold-off handshake: the driver asks the engine to hold off by setting
// bit 0 of data byte 9; the engine answers at once in bit 0 of byte 8, and
// goes on when byte 9 is cleared.
void acknowledge_hold_off(uint32_t address) {
  if (address != kHoldOffRequest) return;
  // Clearing the request leaves the acknowledge bit set, which is why held_off() tests both bytes.
  // Each store with bit 0 set counts, even if the engine is already held off.
  if (g_engine.data[kHoldOffRequest] & 1u) {
    g_engine.data[kHoldOffAck] |= 1u;
    ++g_engine.hold_offs;
  }
}

void data_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  *stored = v;
  // Bits 8 and up carry the address and bits 0 to 7 the value: 0x80000901 stores 1 in byte 9,
  // which is also a hold-off request. Without bit 31 the write just selects the byte that reads
  // return.
  const uint32_t address = (v >> 8) & (kDataBytes - 1);
  if (v & 0x80000000u) {
    g_engine.data[address] = static_cast<uint8_t>(v);
    ++g_engine.stores;
    g_engine.last_store = v;
    acknowledge_hold_off(address);
  } else {
    g_engine.selected = address;
  }
}

uint32_t data_read(void*, uint32_t, uint32_t* stored) { return (*stored & ~0xFFu) | g_engine.data[g_engine.selected]; }

// The start: the leading stores at the entry address.
void run_stores() {
  uint32_t at = g_engine.entry;
  // The bound ends the walk even if the whole code memory holds stores, since the address wraps.
  for (uint32_t n = 0; n < kCodeWords; ++n) {
    const uint32_t high = static_cast<uint32_t>(g_engine.code[at] >> 32);
    // A store has 0x3000 in the top 16 bits, then address and value: a high half of 0x30000712
    // puts 0x12 in byte 7. The first other word ends the walk, so zeroed code memory stores
    // nothing.
    if ((high >> 16) != 0x3000u) return;
    g_engine.data[(high >> 8) & 0xFFu] = static_cast<uint8_t>(high);
    at = (at + 1) & (kCodeWords - 1);
  }
}

void control_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t v = chip::merge(*stored, value, mask);
  *stored = v;
  // Stop wins when both bits are set, and a start while running is ignored, so the stores are not
  // replayed. A stop keeps the entry address itself, so a restart without a new load uses it
  // again.
  if (v & kStop) {
    g_engine.running = 0;
    g_engine.entry_set = 0;
  } else if ((v & kStart) && !g_engine.running) {
    g_engine.running = 1;
    ++g_engine.starts;
    run_stores();
  }
}

}  // namespace

void install() {
  g_engine = {};
  const uint32_t base = chip::kRegWindowPhys;
  chip::set_behaviour(base + kCodeLoadControl, nullptr, load_control_write, nullptr);
  chip::set_behaviour(base + kCodeWordHigh, code_word_read, code_word_write, nullptr);
  chip::set_behaviour(base + kCodeWordLow, code_word_read, code_word_write, nullptr);
  chip::set_behaviour(base + kDataAccess, data_read, data_write, nullptr);
  chip::set_behaviour(base + kControl, nullptr, control_write, nullptr);
  chip::set_behaviour(base + kDebugData, debug_read, nullptr, nullptr);
  chip::set_behaviour(base + kFramerFifoWindow, framer_window_read, nullptr, nullptr);
}

void set_debug_register(uint32_t index, uint32_t value) { g_engine.debug[index % kDebugRegisters] = value; }
void set_framer_fifo_byte(uint32_t index, uint8_t value) {
  // An index out of range is dropped here, while the debug register index above wraps.
  if (index < kFramerFifoBytes) g_engine.framer_fifo[index] = value;
}

bool running() { return g_engine.running != 0; }
uint32_t starts() { return g_engine.starts; }
uint8_t data_byte(uint32_t address) { return g_engine.data[address % kDataBytes]; }
// Writes the byte directly: it is not counted as a store and does not trigger the hold-off answer.
void set_data_byte(uint32_t address, uint8_t value) { g_engine.data[address % kDataBytes] = value; }
uint64_t code_word(uint32_t address) { return g_engine.code[address % kCodeWords]; }
uint32_t last_load_address() { return g_engine.last_load; }
uint32_t last_load_count() { return g_engine.last_count; }
uint32_t data_stores() { return g_engine.stores; }
uint32_t last_data_store() { return g_engine.last_store; }
// Resets just the count; last_data_store() still returns the latest store.
void reset_data_stores() { g_engine.stores = 0; }
bool held_off() { return (g_engine.data[kHoldOffRequest] & 1u) && (g_engine.data[kHoldOffAck] & 1u); }
uint32_t hold_offs() { return g_engine.hold_offs; }

}  // namespace chip::mce
