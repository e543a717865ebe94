// The raw flash partition /dev/mtd5 (the flash variable block): a file of
// N erase blocks under the board root, all 0xFF at the first power-on and
// kept across power cycles. The board's system calls give it the MTD
// character device's behaviour:
//   ioctl MEMGETINFO   NOR flash, size N x erase size, that erase size;
//   ioctl MEMERASE     whole, aligned erase blocks become 0xFF;
//   write              programs at the file position as NOR flash does:
//                      bits only go from 1 to 0 until the next erase;
// reads and seeks are the file's own. A test injects erase failures and
// short writes per erase block; every erased block and every write counts
// as a file operation for the crash points (platform/fs/crash_points.h).
// Injections belong to the process (a child forked later inherits them).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace board {

struct MtdGeometry {
  uint32_t blocks = 2;
  uint32_t erase_size = 64 * 1024;
};

// The C library's ioctl and write on any descriptor: the flash partition's
// requests and programming for its descriptors, the host's call for every
// other. (Each write counts as a file operation.)
int ioctl(int fd, unsigned long request, void* arg);
ssize_t write(int fd, const void* data, size_t size);

// The next `times` erases of the block (-1: every one) fail with EIO; the
// blocks before it in the same request are erased.
void mtd_fail_erase(uint32_t block, int times = -1);
// The next `times` writes that reach the block (-1: every one) program and
// answer only half of their bytes.
void mtd_short_write(uint32_t block, int times = -1);
void mtd_clear_failures();

// Board power (called by power_on and power_off).
int mtd_power_on(const MtdGeometry& geometry);
void mtd_power_off();

}  // namespace board
