// Crash points: a process (typically a forked child of a test) armed at
// its k-th file operation is killed with SIGKILL as that operation starts,
// before it has any effect, as a power cut at that moment would leave the
// board's files.
//
// Counted operations: every call of this layer that opens, creates,
// changes or removes a file (open, fopen, open_plain_file, mkdirs,
// claim_folder, mkfifo, symlink, link_file, remove, unlink, rmdir,
// remove_all, rename, set_aside, remove_side_files, write_file, and through
// them read_file and write_plain_file), each step of replace_file (the new
// file made, each write, the flush, the close, the rename), the held
// folders' make_folder_at, create_file_at, replace_file_at, remove_all_at
// and each entry move_entries_at moves, the counted descriptor and stream
// calls below, and what other host layers count with file_op (the flash
// partition's erases and writes). The count belongs to the process.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace bfs {

// Restarts the count at 0 and arms the k-th operation from now (0 disarms).
void crash_at(uint64_t k);
// Operations counted since the last crash_at (or since the process began).
uint64_t file_ops();
// Counts one operation; ends the process when it is the armed one.
void file_op();

// Counted forms of the calls that move a file's bytes to the device.
ssize_t write(int fd, const void* data, size_t size);
int fsync(int fd);
int ftruncate(int fd, off_t length);
int close(int fd);
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream);
int fflush(FILE* stream);
int fclose(FILE* stream);

}  // namespace bfs
