// Work inside folders held by their descriptors. A caller that opens a board
// folder once (open_folder, beneath the root) and does every later step from
// that descriptor and those of the entries it makes there never goes by a
// name again: a folder exchanged for a link after it was opened, or an entry
// made by someone else in its place, is not followed. Every entry is made new
// (never opened through what is there), and moves and removals never follow
// a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bfs {

// Opens a board folder beneath the root: the folder itself, never a link as
// its last component (a link on the way only where it stays beneath the root).
// The descriptor (read-only, close-on-exec), or -1 with errno (ELOOP or ENOTDIR
// for a link or no folder, EACCES for a path that leads out of the root).
int open_folder(const char* target_path);
// `name` of the held folder as a folder, never a link: the descriptor or -1.
int open_folder_at(int dirfd, const char* name);
// Makes `name` in the held folder as a new folder (EEXIST when any entry is
// there) and opens it: the descriptor or -1.
int make_folder_at(int dirfd, const char* name, int mode);
// Makes `name` in the held folder as a new file (EEXIST when any entry is
// there), opened for writing with 64-bit offsets (`flags` adds to O_WRONLY):
// the descriptor or -1.
int create_file_at(int dirfd, const char* name, int flags, int mode);
// The names of the held folder's entries, "." and ".." left out: 0 or -1.
int list_folder_at(int dirfd, std::vector<std::string>* names);
// Moves every entry of the held folder `from` into the held folder `to` under
// its own name: never over an entry there (0, or -1 at the first that cannot
// move, EEXIST where the name is taken), or, `replacing`, an entry in the way
// removed first (never followed).
int move_entries_at(int from, int to, bool replacing = false);
// Removes `name` of the held folder and, for a folder, everything beneath it,
// never following a link; a folder without write permission for its owner is
// given it first (a medium's files are shown read-only). A missing entry is no
// error. 0, or -1 with errno.
int remove_all_at(int dirfd, const char* name);
// The same, asking `go_on` before each entry: when it answers false the
// removal ends there (-1, EINTR) and what is left stays.
int remove_all_at(int dirfd, const char* name, const std::function<bool()>& go_on);
// Removes every entry of the held folder, the folder itself kept: 0 or -1.
int empty_folder_at(int dirfd);
// Writes a whole file as `name` of the held folder, made fresh: a new entry of
// a name of its own (O_CREAT | O_EXCL | O_NOFOLLOW), written, flushed, then
// renamed over `name`, whatever that was (a file, a link, a FIFO, a hard link
// to another file: replaced, never written through; a folder is set aside
// first, with a line). 0, or -1 with errno.
int replace_file_at(int dirfd, const char* name, const void* data, size_t size);
// Renames `name` of the held folder, whatever it is (a folder with all it
// holds too), to the first free "<name>.aside-N", never over another entry:
// true with that name in `aside`, or false with errno.
bool set_aside_at(int dirfd, const std::string& name, std::string* aside);
// The target path of `name` of the held folder, by the path the folder has
// beneath the root now: "" when it lies outside the root.
std::string target_path_at(int dirfd, const char* name);
// Reads at most `size` bytes of `name` of the held folder when it is a regular
// file (never through a link, never waiting on a FIFO): the bytes read or -1.
long read_file_at(int dirfd, const char* name, void* buf, size_t size);

// What a walk of a held folder's tree meets: each entry beneath it, once.
struct TreeEntry {
  bool folder;    // a folder (walked into)
  bool file;      // a regular file
  uint64_t size;  // a file's size in bytes
};
// Calls `visit` for every entry beneath the held folder, folders opened by
// their descriptors without following a link, at most `max_depth` levels down:
// 0, or -1 when a folder could not be read (what was met is visited).
int walk_tree_at(int dirfd, int max_depth, const std::function<void(const TreeEntry&)>& visit);

}  // namespace bfs
