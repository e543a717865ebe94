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

// Ends what an input started that would outlive it: the debug console's
// profiling thread ("mipsprof 1"), joined as "mipsprof 0" ends it. No
// thread the input started is then still starting when libFuzzer checks
// the input for leaks (a thread met there in its start had its first
// thread-local block reported as a leak), and the next input finds the
// console as a fresh board has it.
void end_input();

// Events the receiver got since the process started.
uint32_t events();

}  // namespace fuzzbcm
