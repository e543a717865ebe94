// The chip with its blocks: the bare chip (chip::power_up, chip.h) with
// every block's model installed on it, in the order their shared registers
// need, and stopped again before the chip powers down.
#pragma once

#include "platform/chip/chip.h"

namespace chip {

// Creates the model: the physical regions, the default registers, the
// chip's PCI functions and every block. Must run after
// hs::share_kernel_globals() and hs::arena_init(), before processes are
// forked. Returns 0 or negative.
int create(const Config& cfg);
// Stops the blocks' threads, then powers the chip down.
void destroy();

}  // namespace chip
