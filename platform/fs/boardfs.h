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
// that leads out of the root answers EACCES (by a link as its last
// component too, except for replace_file).
//
// A file the set creates or rewrites is made fresh, never opened through
// whatever entry is there: a new file under a unique name in its folder
// ("<name>.new-" and 8 hex digits, O_CREAT | O_EXCL | O_NOFOLLOW on the
// folder's descriptor) renamed over the entry, so that a hard link to
// another file, a link (to a store), a FIFO or a device there only loses its
// name and no write blocks on it; a folder there is set aside first
// ("<name>.aside-N", with a line on the standard error). So do open with
// O_CREAT and write access (O_TRUNC: a new empty file at once; without it the
// set's own file is kept when it is a regular file of one link, else a new
// empty one takes the entry's place), fopen's "w" and "a" modes in the same
// way, write_file and replace_file. O_CREAT | O_EXCL makes a file where
// nothing is; O_TRUNC without O_CREAT, and fopen's "r+", open only the set's
// own file (EINVAL, EMLINK, ELOOP otherwise). Opens without O_CREAT or
// O_TRUNC (a device, a FIFO the board keeps, a read) open what is there.
//
// Where VYR_RECORD_WRITES_FD names an open descriptor (a test's), each file
// so created or rewritten, each rename's new name and each plain file opened
// for writing is recorded on it as one line: "= " and its absolute target
// path ("+ " for a file made with O_EXCL, where nothing was; a line feed in a
// name as \n, a backslash as \\).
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
int mkdirs(const char* target_path);  // creates every missing folder; 0 or -1
// The same for a folder the board must have (a mount point, a standard
// folder): an entry in the way of it or of a folder above it that is not a
// folder (a file, a FIFO, a link that leads to no folder beneath the root) is
// set aside first (set_aside below), with a line on the standard error.
int claim_folder(const char* target_path);
int mkfifo(const char* target_path, int mode);  // the C library's mkfifo
int remove(const char* target_path);
// Removes a file or a link, never a folder (the C library's unlink).
int unlink(const char* target_path);
// The C library's rename, both entries in their folders beneath the root; a
// file renamed onto a folder sets the folder aside first, as a write does.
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
// Writes a whole file made fresh (above) and renamed over the entry.
// 0 or -1 with errno.
int write_file(const char* target_path, const void* data, size_t size);
// The same, flushed to the disk before the rename, and its folder after it:
// the entry holds the old file or the new one whole, whenever the power goes.
// A link as the entry is replaced wherever it leads. 0 or -1 with errno.
int replace_file(const char* target_path, const void* data, size_t size);
// Makes the entry a hard link to a host file (outside the root: a store of
// files every board shares), made fresh as write_file makes a file: linked
// under a unique name in the entry's folder, renamed over the entry.
// 0 or -1 with errno (EXDEV where the two lie on different file systems).
int link_file(const char* host_file, const char* target_path);
// Sets the entry aside in its folder, whatever it is (a file, a link, a FIFO,
// a folder with all it holds): renamed to the first free "<name>.aside-N",
// never over another entry. Its target path in `out`; 0 or -1 with errno.
int set_aside(const char* target_path, char* out, size_t size);
// Removes the side files a write of the file left when it was cut short
// ("<name>.new" and "<name>.new-*" of its folder), of any kind: a folder with
// all it holds, a link itself. How many went, or -1 with errno.
int remove_side_files(const char* target_path);

}  // namespace bfs
