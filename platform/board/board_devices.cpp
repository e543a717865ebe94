/*
 * Brings the board's devices up in a fixed order, giving up with -1 at the first required one that
 * fails, and takes them down with the clock last.
 */
#include "platform/board/board_devices.h"

#include <cstdio>

#include "platform/board/block_devices.h"
#include "platform/board/board_clock.h"
#include "platform/board/ir_fifo.h"
#include "platform/board/mounts.h"
#include "platform/board/sbm_sim.h"
#include "platform/board/serial_line.h"
#include "platform/board/speakers.h"
#include "platform/board/system_files.h"
#include "platform/fs/workdir.h"

namespace board {

// A failure returns at once and leaves the earlier devices up, since nothing here undoes them.
int devices_power_on(const DeviceOptions& options) {
  if (bfs::chdir("/") != 0) return -1;
  if (clock_power_on() != 0) return -1;
  if (system_files_power_on(options.cmdline, options.network) != 0) return -1;
  if (mounts_power_on() != 0) return -1;
  if (block_power_on() != 0) return -1;
  if (mtd_power_on(options.mtd5) != 0) return -1;
  if (ir_power_on() != 0) return -1;
  if (speakers_power_on() != 0) return -1;
  if (serial_power_on() != 0) std::fprintf(stderr, "board: no pseudo-terminals on this host: no serial lines\n");
  return 0;
}

void devices_power_off() {
  // Not started by devices_power_on, yet stopped before the devices go.
  sbm::stop();
  serial_power_off();
  ir_power_off();
  speakers_power_off();
  mtd_power_off();
  block_power_off();
  mounts_power_off();
  clock_power_off();
}

}  // namespace board
