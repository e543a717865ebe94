// Board control as the serial-line fuzz targets find it: one host machine
// for the process (its board with the serial lines, on the real clock: a
// request to the standby micro-controller waits its 200 ms at most), the
// chip library's core services started, the board events enabled with a
// receiver on every id that does what the middleware does with what
// matters here: a factory command is answered at once (BCM_FactoryReply,
// success), so that the next command is taken. The standby link runs
// (bcm_sbm_Init: its send mutex, reply event and receive thread); with a
// controller, the board's simulator answers every request at the line's
// far end, else nothing arrives on the line.
#pragma once

#include <cstdint>

namespace fuzzbcm {

// Made at the first call; lives until the process ends.
void boot(bool controller);

// Events the receiver got since the process started.
uint32_t events();

}  // namespace fuzzbcm
