// The chip's general-purpose pins, in 32-bit register groups (group numbers
// 0 to 26, without 3 to 5), each with a direction, an input, an output and
// an enable register in the main register window.
//
// A pin whose direction bit is set is an output: the input register reads
// back what the output register drives. The other pins read the level that
// the board (a test) puts on them, 0 until set. Group 7, whose input and
// output are one register, keeps what is written.
#pragma once

#include <cstdint>

namespace chip::gpio {

void install();
// The levels the board puts on a group's pins (the input pins show them).
void set_levels(int group, uint32_t levels);

}  // namespace chip::gpio
