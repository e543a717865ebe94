// The NVM file table and file access: every persistent file of the set by
// its NVM id (bcm.h), and the two writable flash partitions that hold them.
//
// A writable file is atomic. Its bytes live in an image in memory from the
// first use on; reads and writes work on the image, and every sync (flush,
// truncation, unmount) writes the image to "<path>.new", syncs that file
// and renames it over the file, so a power cut at any moment leaves the old
// or the new file. Files under /default are read-only and read in place.
// One mutex serialises every operation of every caller.
#pragma once

#include <cstdint>

// Results: 0 success, 4 failure (bad id, bad argument, address outside the
// file's bounds, file not openable, transfer failure).
int32_t bcm_NvmRead(uint32_t id, uint32_t address, void* buffer, uint32_t length);
int32_t bcm_NvmWrite(uint32_t id, uint32_t address, const void* buffer, uint32_t length);
int32_t bcm_NvmFlush(uint32_t id);
int32_t bcm_NvmTruncate(uint32_t id, uint32_t length);

// The written size: the file's size at its last open or sync, or the length
// of its last truncation (0 for a bad id or a file that cannot be opened).
uint32_t bcm_NvmSize(uint32_t id);
// The table's maximum size (0 for an id without a file or above 50).
uint32_t bcm_NvmMaxSize(uint32_t id);
// The file's size on the file system after a sync; 0 for a bad id or when
// the sync or the size query fails.
uint32_t bcm_NvmFileSize(uint32_t id);

// Mounts /mnt/nvram and /mnt/factory (nothing on a network root): 0, or 4
// when a partition failed and RAM file systems stand in for both.
int32_t bcm_NvmMount();
// Writes and closes every file, then unmounts both partitions. 0.
int32_t bcm_NvmUmount();

// 1 when the kernel command line names "/dev/nfs", else 0.
int bcm_is_nfs_root();
// Creates the folder (mode 0755) unless it exists: 0, or -1.
int bcm_MakeDir(const char* path);

// The id's path, or null for an id without a file.
const char* bcm_NvmPath(uint32_t id);
