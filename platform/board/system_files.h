// The board's system files and the kernel settings behind them:
//   /sys/KOVA/cmdline   the kernel command line (a launch option);
//   /sys/KOVA/meminfo   the operating system's memory at power-on, in the form
//                       "total: used: free: shared: buffers: cached:" /
//                       "Mem: <bytes> ..." followed by MemTotal and MemFree;
//   /sys/KOVA/mounts    the mount table (mounts.h);
//   /proc/sys/kernel/printk  the kernel's four console log levels, which
//                       the sysctl call reads and writes;
//   /sys/class/net/lo   present when the board has a network link: the
//                       host's loopback, the only address the set's servers
//                       listen on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace board {

// The C library's sysctl: {CTL_KERN (1), KERN_PRINTK (6)} reads and writes
// the printk levels as 32-bit integers (the first `*oldlenp` / `newlen`
// bytes of the four). 0, or -1 with errno ENOTDIR (another name), EINVAL
// or EFAULT.
int sysctl(const int* name, int nlen, void* oldval, size_t* oldlenp, const void* newval, size_t newlen);

// The IPv4 address (host byte order) the set's servers bind: 127.0.0.1.
uint32_t network_address();

// Board power (called by power_on).
int system_files_power_on(const char* cmdline, bool network);

}  // namespace board
