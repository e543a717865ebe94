// The file layer's record of what it writes, for a test that names an open
// descriptor in VYR_RECORD_WRITES_FD (boardfs.h): one line a file created,
// rewritten or moved in, "= " and its absolute target path, or "+ " where it
// was made only where nothing was (O_EXCL, a move that never replaces).
#pragma once

namespace bfs {

// Records a write of the file at `target_path`.
void record_write(const char* target_path, bool exclusive = false);
// Records a write of `name` in a held folder (held_folders.h), by the path
// beneath the root the folder has now; nothing for a folder outside it.
void record_write_at(int dirfd, const char* name, bool exclusive);

}  // namespace bfs
