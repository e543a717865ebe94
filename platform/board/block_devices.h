// USB mass storage as the set's kernel shows it: SCSI disks whose medium is
// a disk image on the host. The board root carries the set's static block
// nodes /dev/sda../dev/sdp and their partitions /dev/sda1../dev/sdp4
// (major 8, minor 16 x disk + partition) and the mount points /mnt/sda1..
// /mnt/sdp4. Plugging an image as SCSI host H adds what sysfs shows of a
// disk, /sys/bus/scsi/devices/H:0:0:0 with its link "block:sdX" to
// /sys/block/sdX and that folder's "dev" file ("8:N"), and makes the disk's
// node open the image (read-only is all the set does). Unplugging takes
// all that away again; power-off unplugs every disk.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace board {

inline constexpr int kBlockDisks = 16;      // sda..sdp
inline constexpr int kBlockPartitions = 4;  // primary partitions per disk
inline constexpr unsigned kScsiDiskMajor = 8;

// Plugs the host image file as SCSI host `host` (0..255): the disk takes
// the first free letter. The letter's index (0 for sda), or -1 when the
// file cannot be read, the host is plugged already or every letter is taken.
int usb_plug(const char* image_host_path, int host);
// 0, or -1 when nothing is plugged as that host.
int usb_unplug(int host);
void usb_unplug_all();

// stat of a target path, with the block nodes as block devices and their
// device numbers (the kernel's encoding: major in bits 8-19, minor in bits
// 0-7 and 20-31). The C library's result and errno.
int stat(const char* target_path, struct stat* out);

// The block-device requests on an open disk node: BLKSSZGET (int: 512) and
// BLKGETSIZE (unsigned long: the size in 512-byte sectors). 0, or -1 with
// errno ENOTTY for any other file or request.
int block_ioctl(int fd, unsigned long request, void* arg);

// Where a block node's data lies: the image, the byte offset and the size
// (a partition by the disk's partition table, as the kernel reads it).
// 0; -1 with errno ENOTBLK for a path that is not a block node, ENXIO when
// no disk or no such partition is behind it.
struct BlockExtent {
  std::string image;
  uint64_t offset = 0;
  uint64_t size = 0;
};
int block_extent(const char* target_path, BlockExtent* out);

// Board power (devices_power_on and devices_power_off).
int block_power_on();
void block_power_off();

}  // namespace board
