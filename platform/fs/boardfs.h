// The target's file system on the host. Every absolute path the system uses
// (/mnt/nvram, /etc, /sys/KOVA, /dev/ttyS1, ...) resolves under one host
// folder, the board root, which the host launcher chooses (tests use a
// temporary one). Paths are resolved beneath the root, symbolic links
// included: a path that would climb out of it, or a link that leads out of
// it, is refused, so nothing the program does writes outside it. The file
// calls below open, make, rename and remove beneath a descriptor of the
// root (beneath.h), so that not even a folder exchanged for a link while a
// path is walked leads out.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdio>

namespace bfs {

// Sets the board root (an existing folder other than the host's "/");
// answers 0 or -1.
int set_root(const char* host_dir);
const char* root();

// Resolves a target path (absolute, or relative to the target's working
// folder, workdir.h) to a host path beneath the root. Its folders are resolved
// (links followed); a link as the last component stays the name returned,
// but where it leads must lie beneath the root too. Answers 0, or -1 when
// the path or a link on it would leave the root, or it does not fit. The
// host path names what lay there when it was resolved: to open, make or
// remove, use the calls below, which open beneath the root themselves.
int resolve(const char* target_path, char* out, size_t size);
// The same for the entry itself: the last component is not looked at, so
// that a link (wherever it leads) can be removed or replaced.
int resolve_entry(const char* target_path, char* out, size_t size);

// The checks of a path given from outside, before it is opened.
// A name of one entry of a folder, to be joined to the folder: not null,
// not empty, no '/' (so neither absolute nor of several components), not
// "." or "..". Its length is left to the open.
bool is_entry_name(const char* name);
// Whether `path` is `folder` or lies beneath it, by their text: both
// absolute and normalised (no "." or ".." components); every absolute path
// lies beneath "/". "/mnt/nvram2" does not lie beneath "/mnt/nvram".
bool lies_beneath(const char* path, const char* folder);

// File access by target path, with the results of the C library; a path
// that leads out of the root answers EACCES.
int open(const char* target_path, int flags, int mode = 0644);
FILE* fopen(const char* target_path, const char* mode);
// Opens a file the set writes for itself or for a sender outside it (a
// file a local process could have replaced by a link, a hard link to a
// store or a FIFO): never through a link as its last component (ELOOP),
// without blocking (the descriptor blocks again unless `flags` ask
// O_NONBLOCK), and refused unless it is a regular file of one link (EINVAL,
// EMLINK; a FIFO without a reader ENXIO); O_TRUNC empties it only then.
int open_plain_file(const char* target_path, int flags, int mode = 0644);
// Writes a whole file opened so (created or emptied first); 0 or -1 with errno.
int write_plain_file(const char* target_path, const void* data, size_t size);
// A folder's listing, opened beneath the root (the C library's opendir).
DIR* opendir(const char* target_path);
int mkdirs(const char* target_path);            // creates every missing folder; 0 or -1
int mkfifo(const char* target_path, int mode);  // the C library's mkfifo
int remove(const char* target_path);
// Removes a file or a link, never a folder (the C library's unlink).
int unlink(const char* target_path);
int rename(const char* from, const char* to);
// The C library's symlink and rmdir, the entry made or removed in its
// folder beneath the root (what a link's text names is not looked at).
int symlink(const char* text, const char* target_path);
int rmdir(const char* target_path);
// Removes an entry and, for a folder, everything beneath it, never
// following a link (a link is removed, not what it names); a missing entry
// is no error. 0, or -1 with errno.
int remove_all(const char* target_path);
bool exists(const char* target_path);
// Reads a whole file into buf; answers the bytes read or -1.
long read_file(const char* target_path, void* buf, size_t size);
int write_file(const char* target_path, const void* data, size_t size);
// Writes a whole file atomically: a temporary file beside it, flushed to
// the disk, then renamed over the entry (a file, a link or a FIFO is
// replaced, never written through). 0 or -1 with errno.
int replace_file(const char* target_path, const void* data, size_t size);

}  // namespace bfs
