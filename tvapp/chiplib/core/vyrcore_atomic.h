// Core services that reach chip 0 through the kernel's atomic register
// access, so that they need no aperture mapping of the process: the board
// straps, read from register 0x48, and the programming of STC 1; beside them
// the chip revision index, from the core's device id, and the microsecond
// delay on the core's time base.
#pragma once

#include <cstdint>

inline constexpr uint32_t kOsStrapReg = 0x48;            // board straps
inline constexpr uint32_t kOsPcrConfig1Reg = 0x70B8;     // PCR configuration 1 (STC 1)
inline constexpr uint32_t kOsStcIncrement1Reg = 0x70D8;  // STC 1 increment per XCLK cycle

// Board variant: strap bits 9..12, reported as 0 when below 4 or equal to 7.
uint32_t VyrCore_GetBoardVariant();
// The board option field: strap bits 5..6.
uint32_t VyrCore_GetBoardOption();
// The chip revision (upper half of the core's device-id word) minus 1; -1
// while the core services are not started.
int VyrCore_GetChipRevisionIndex();

// Waits at least the given microseconds: sleeps whole milliseconds (rounded
// up) while the time base counts no more than 1000 ticks per second, and
// busy-waits on the time base otherwise. 0.
int VyrCore_DelayUs(uint32_t microseconds);

// Programs STC 1 from the XCLK frequency: pulses bit 7 of the PCR
// configuration register, sets its clock type (bits 2..4) to 6, writes the
// 27 MHz count advance per XCLK cycle in units of 2^-26 into the increment
// register, sets the enables (bits 5..6) to 1 and clears bit 14. 0, or 2
// when the XCLK cannot be read or the registers cannot be reached.
int VyrCore_ProgramStcIncrement();
