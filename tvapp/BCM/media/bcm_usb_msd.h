// USB mass storage: finds the SCSI disks that sysfs shows, reads their
// partition tables, mounts their FAT and NTFS file systems at /mnt/sdXN
// under a media id of their own, and reports every mount and removal as
// the media board event (BcmMediaStatusInfo, status 3 mounted, 4 removed).
// There is no hot-plug notification: the monitor thread runs the scan once
// a second. The operations by media id serve board control's media entries.
//
// One module mutex covers the records, which the scan and the operations by
// media id both walk and change; it is never held over a mount or an unmount
// (a stick's mount copies its files, a sync flushes the host's disk): the
// module notes the slot's work under it, does the work with it free and
// notes the outcome under it again, so that the operations by id answer at
// once meanwhile (a stick being mounted is not mounted yet). The media
// events of a scan are posted after it lets the mutex go, so that a
// subscriber may call back in.
#pragma once

#include <cstdint>

inline constexpr int kMsdMaxDisks = 8;
inline constexpr int kMsdLuns = 8;
inline constexpr int kMsdSlots = 4;
inline constexpr uint32_t kMsdPathBytes = 128;

// Partition slot states.
enum : uint32_t {
  MSD_SLOT_FRESH = 0,
  MSD_SLOT_UNMOUNTED = 1,
  MSD_SLOT_MOUNTED = 2,
};

// The constructor's part: the module mutex, bit 29 of chip register 0xAC8,
// and (once) the table of the block nodes /dev/sd*. 0.
int32_t usb_msd_Init();
// The destructor's part: frees the disk records and the node table. 0.
int32_t usb_msd_Terminate();
// One scan: new disks, gone disks, changed partition tables.
void scan_scsi_dev();

// By media id; each answers 0, or 3 when no slot has the id (or the mount,
// the unmount or the statistics failed).
// (A mount or an unmount of a slot under way makes a second one of it answer 3.)
int32_t usb_msd_Mount(uint32_t media_id);  // mounts a known, unmounted slot again under its id
int32_t usb_msd_Unmount(uint32_t media_id);
// Copies the mounted slot's mount point into `text` (80 bytes: at most 79
// characters and the zero; the set's mount points are far shorter).
int32_t usb_msd_GetMountPoint(uint32_t media_id, char* text);
// The available blocks and the block size of the mounted file system.
int32_t usb_msd_GetSpace(uint32_t media_id, uint64_t* available, uint64_t* block_size);
int32_t usb_msd_IsAnyMounted(uint32_t* mounted);
int32_t usb_msd_IsMediaIdMounted(uint32_t media_id, uint32_t* mounted);
// The slot's state (1 unmounted, 2 mounted); out untouched on 3.
int32_t usb_msd_GetMediaState(uint32_t media_id, uint32_t* state);

// Host: the number of disk records (tests).
int usb_msd_HostDiskCount();
