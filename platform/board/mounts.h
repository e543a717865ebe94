// The board's mount table and file-system statistics. The board's file
// systems are folders of the board root: a mount records what is mounted
// where and what it looks like, and changes the folder only where the file
// system would (see board.h for mount, umount and is_mounted).
//
//   jffs2, cramfs, sysfs, ...  the folder is the file system's content
//           (flash partitions keep their files across power cycles);
//   vfat, msdos, ntfs  a USB disk's file system (block_devices.h): the
//           source must be a block node with a medium (ENOTBLK, ENXIO), whose
//           boot sector is checked as the kernel would (a FAT parameter block
//           for vfat, "NTFS    " for ntfs; else EINVAL); the folder's
//           content is hidden and the medium's files are shown there
//           read-only (medium_files.h: what cannot be shown is left out and
//           said, the files take at most the medium's size), until the
//           unmount brings the hidden content back. The files are copied while
//           the table is free for others; the mount point is taken meanwhile
//           (EBUSY) and shows the medium only once they are all there;
//   ramfs   hides what the folder held and starts empty; what is written
//           there is lost at its unmount and at power-off (also when the
//           process died: the next power-on drops it), and the hidden
//           content comes back.
//
// /sys/KOVA/mounts lists the table in the form of /proc/mounts ("source
// target type options 0 0" per line, after the root and /proc; the options
// are the flags' words and a disk mount's data text), rewritten
// at every change. A plain unmount fails with EBUSY while this process
// holds a file open beneath the mount point; a forced one does not. A test
// can make mounts fail and set the free share that statfs reports.
//
// A mount opens its folder once, beneath the board root (a folder that is a
// link, or leads out, is refused with a line: EACCES), and does every later
// step of it and of its unmount from the descriptors it holds. An unmount
// moves what the mount showed aside (renames) and answers: a thread of the
// layer's own, the reaper, removes it, and a power-off leaves a big copy for
// the next power-on to remove in the background, each with a line.
#pragma once

#include <sys/vfs.h>

namespace board {

// umount2: flags MNT_FORCE or MNT_DETACH skip the busy check.
int umount2(const char* target, int flags);

// statfs of a target path: the statistics of the file system it lies on.
// jffs2 partitions have 1,024 blocks of 4 KiB, free what their files do not
// take (or the share a test set); ramfs reports no blocks; the root is a
// full cramfs. 0, or -1 with errno ENOENT (no such path) or EFAULT.
int statfs(const char* target_path, struct statfs* out);

// The share of free blocks (0..100) that statfs reports for the file system
// mounted at `target` from now on; a negative share clears the setting.
void set_free_share(const char* target, int percent);
// The next `times` mounts on `target` (-1: every one) fail with `error`.
void fail_mount(const char* target, int error, int times = -1);
void clear_mount_failures();

// The disk mounts of this process under way end at their next step (each
// answers -1 with errno EINTR, its folder as it was) and later ones fail so at
// once, until resume_mounts or the next power-on; answers once none is under
// way. Power-off stops them first, and so does the set's.
void stop_mounts();
void resume_mounts();

// Board power (called by power_on and power_off).
int mounts_power_on();
void mounts_power_off();

}  // namespace board
