// The board's devices and system stand-ins beyond the machine itself: the
// serial lines, the infrared receiver, the speakers' recording, the raw
// flash partition, the mount table, the system files, the board clock's
// sleeps. power_on brings them
// up after the machine and power_off takes them down first.
#pragma once

#include "platform/board/mtd_flash.h"

namespace board {

struct DeviceOptions {
  // The kernel command line in /sys/KOVA/cmdline (a flash root; a
  // network-mounted root names /dev/nfs).
  const char* cmdline = "root=/dev/mtdblock2 rootfstype=cramfs console=ttyS0,115200";
  MtdGeometry mtd5;
  // A network link: /sys/class/net/lo exists and the set's servers listen
  // on the host's loopback (system_files.h). Off, the folder is absent.
  bool network = false;
};

// 0, or -1 when a device cannot be made (the serial lines' absence on a
// host without pseudo-terminals is only reported).
int devices_power_on(const DeviceOptions& options);
void devices_power_off();

}  // namespace board
