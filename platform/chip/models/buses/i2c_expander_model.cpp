/*
 * Serves two register expanders with one set of bus callbacks, told apart by the context value
 * that install() attaches with each. The first byte of a write picks a register; later bytes store
 * into, and reads fetch from, the selected register, which advances each time. The test functions
 * find an expander by its 8-bit bus address instead.
 */
#include "platform/chip/models/buses/i2c_expander_model.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"

namespace chip::i2c_expander {
namespace {

struct Expander {
  uint8_t bus_address;
  uint8_t regs[kExpanderRegisters];
  int selected;
  int index_seen;  // the register byte of the current write came
  int absent;
  uint32_t writes;
};

// Kernel-shared: called from the I2C model under its lock.
Expander g_expanders[2];

// The context holds the array index itself, cast to a pointer, not the address of an Expander.
Expander* of(void* ctx) { return &g_expanders[reinterpret_cast<intptr_t>(ctx)]; }

bool start(void* ctx, bool read) {
  Expander* x = of(ctx);
  if (x->absent) return false;
  // Only a write start expects a new register byte; a read start keeps the selection made before
  // it.
  if (!read) x->index_seen = 0;
  return true;
}

bool write(void* ctx, uint8_t b) {
  Expander* x = of(ctx);
  if (!x->index_seen) {
    // The modulo keeps the index in range: 0x0A selects register 2.
    x->selected = b % kExpanderRegisters;
    x->index_seen = 1;
    return true;
  }
  x->regs[x->selected] = b;
  x->selected = (x->selected + 1) % kExpanderRegisters;
  // Counts stored bytes only; the register byte returned earlier without reaching this.
  ++x->writes;
  return true;
}

uint8_t read(void* ctx) {
  Expander* x = of(ctx);
  uint8_t b = x->regs[x->selected];
  x->selected = (x->selected + 1) % kExpanderRegisters;
  return b;
}

// Nothing is left to do at a stop, since write() has already stored each byte.
void stop(void*) {}

Expander* find(uint8_t bus_address) {
  for (Expander& x : g_expanders) {
    if (x.bus_address == bus_address) return &x;
  }
  return nullptr;
}

}  // namespace

void install() {
  std::memset(g_expanders, 0, sizeof g_expanders);
  const uint8_t addresses[2] = {kExpanderLvdsAddress, kExpanderPanelAddress};
  for (intptr_t i = 0; i < 2; ++i) {
    g_expanders[i].bus_address = addresses[i];
    i2c::attach(0, {static_cast<uint8_t>(addresses[i] >> 1), start, write, read, stop, reinterpret_cast<void*>(i)});
  }
}

uint8_t read_register(uint8_t bus_address, int reg) {
  Expander* x = find(bus_address);
  // An unknown address or an index outside 0 to 7 reads as 0.
  return x && reg >= 0 && reg < kExpanderRegisters ? x->regs[reg] : 0;
}

uint32_t writes(uint8_t bus_address) {
  Expander* x = find(bus_address);
  return x ? x->writes : 0;
}

void set_absent(uint8_t bus_address, bool absent) {
  if (Expander* x = find(bus_address)) x->absent = absent ? 1 : 0;
}

}  // namespace chip::i2c_expander
