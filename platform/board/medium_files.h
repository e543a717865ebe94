// A USB disk's files as a mount shows them: a FAT medium's by mtools (mdir
// lists each folder, mshowfat names its first cluster, mtype writes a folder's
// files to a pipe at once, or mcopy one file), an NTFS medium's by ntfs-3g's
// tools (ntfsls lists each folder with its record numbers, ntfscat writes each
// file to a pipe). The tools read the medium by a descriptor and write nothing
// themselves: every folder and file is made here, new, in a folder held by its
// descriptor.
//
// The medium's names and structure are data. A name is shown only as one
// entry of its folder: a name with a '/', ".", "..", a control character (a
// line feed among them), more than 255 bytes, beside a folder of the same name,
// or deeper than a host path can be beneath the board root is left out; each
// folder is listed once (a folder that holds itself or one above it is not
// listed again), an NTFS medium's at most 32 levels down; and the files shown
// take at most the medium's own size, at most 16,384 entries. What is left out
// is said, one line for each kind with its count.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace board {

struct MediumCopy {
  int image = -1;          // the medium's disk image, open for reading
  uint64_t offset = 0;     // where its file system begins, in bytes
  uint64_t size = 0;       // the file system's size: the most its files shown take
  std::string image_name;  // the image's host path and the mount point, for the lines
  std::string target;
  size_t root_length = 0;                   // the board root's host path length: the host paths' room
  const std::atomic<bool>* stop = nullptr;  // once set, the copy ends at its next step
};

// Copies the medium's files into the held folder `into`: 0 (the files that can
// be shown are there; the rest is said), or -1 with errno EINTR when the stop
// came first, or another errno when the medium cannot be read at all. An NTFS
// partition that does not begin the image is copied (sparse) into the held
// folder `work` first, for its tools.
int copy_fat_files(const MediumCopy& m, int into);
int copy_ntfs_files(const MediumCopy& m, int into, int work);

}  // namespace board
