// The panel's I2C port expanders on port 0, at bus addresses 0xEC and 0xE4:
// eight 8-bit registers each. A write's first byte selects the register,
// the bytes after it fill the registers from there on (wrapping after the
// eighth); a read returns the registers from the selected one on.
#pragma once

#include <cstdint>

namespace chip::i2c_expander {

inline constexpr uint8_t kExpanderLvdsAddress = 0xEC;
inline constexpr uint8_t kExpanderPanelAddress = 0xE4;
inline constexpr int kExpanderRegisters = 8;

void install();

// Test access by the expander's bus address (0xEC or 0xE4): a register, the
// number of register writes it took, and an expander that stops answering
// (absent) or answers again.
uint8_t read_register(uint8_t bus_address, int reg);
uint32_t writes(uint8_t bus_address);
void set_absent(uint8_t bus_address, bool absent);

}  // namespace chip::i2c_expander
