// The demodulator's register port: byte registers behind one chip register.
#include "platform/chip/models/demod_model.h"

#include <cstring>

#include "platform/chip/chip.h"

namespace demodmodel {
namespace {

// Kernel-side state of the shared machine: every process sees one chip.
uint8_t g_regs[kRegisters];
uint32_t g_read_pointer = 0;

constexpr uint32_t address_of(uint32_t word) { return (word >> 8) & (kRegisters - 1); }

uint32_t port_read(void*, uint32_t, uint32_t*) {
  uint32_t v = g_regs[g_read_pointer];
  g_read_pointer = (g_read_pointer + 1) & (kRegisters - 1);
  return v;
}

void port_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t word = chip::merge(*stored, value, mask);
  *stored = word;
  if (word & kWriteByte) {
    g_regs[address_of(word)] = static_cast<uint8_t>(word);
  } else if (word & kSetReadPointer) {
    g_read_pointer = address_of(word);
  }
}

}  // namespace

void install() {
  std::memset(g_regs, 0, sizeof g_regs);
  g_read_pointer = 0;
  chip::set_behaviour(chip::kRegWindowPhys + kPortReg, port_read, port_write, nullptr);
}

uint8_t peek(uint32_t address) { return g_regs[address & (kRegisters - 1)]; }
void poke(uint32_t address, uint8_t value) { g_regs[address & (kRegisters - 1)] = value; }
uint32_t read_pointer() { return g_read_pointer; }

}  // namespace demodmodel
