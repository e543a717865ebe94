// Opening a path beneath a folder's descriptor so that the open itself
// cannot leave the folder: not by "..", not by a symbolic link, and not by
// a folder exchanged for a link between a check and the open. The board
// root's calls (boardfs.h) open, create, make, rename and remove through
// these two, on the root's descriptor or on a folder's found beneath it.
#pragma once

namespace bfs {

// The kernel's openat2 with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS: `path`
// (relative) is resolved beneath `dirfd`, links followed only where they
// stay beneath it. The descriptor, or -1 with errno: ENOSYS on a kernel
// without openat2, EXDEV where the path or a link on it leads out of the
// folder (an absolute link always does), EAGAIN where a rename raced a
// "..", and the open's own errors.
int openat2_beneath(int dirfd, const char* path, int flags, int mode);

// The same by a walk of its own, for a kernel without openat2 and for the
// absolute links the board keeps: one component at a time with
// openat(O_NOFOLLOW) on the descriptor of the folder before it, keeping
// the descriptors of the folders it walked, so that ".." goes back to the
// one kept (never opened by name) and a folder exchanged for a link after
// it was opened is not followed. A link is read and walked in its place:
// a relative one from its folder, an absolute one only where it names a
// host path beneath `dir_path` (the host path of `dirfd`), from `dirfd`.
// The descriptor, or -1 with errno: EXDEV where the path leads out, ELOOP
// past 40 links, and the open's own errors.
int walk_beneath(int dirfd, const char* dir_path, const char* path, int flags, int mode);

}  // namespace bfs
