// The target's working folder. Relative target paths resolve from it; it
// is "/" until the program changes it (the board resets it at power-on).
#pragma once

#include <cstddef>

namespace bfs {

// Changes the working folder to an existing folder of the board: 0, or -1
// with errno (ENOENT, ENOTDIR, EACCES for a path that leaves the root).
int chdir(const char* target_path);
// The working folder as a target path in buf; nullptr with errno ERANGE
// when it does not fit.
char* getcwd(char* buf, size_t size);
// A target path made absolute against the working folder (absolute paths
// are copied); 0, or -1 when it does not fit.
int absolute(const char* target_path, char* out, size_t size);

}  // namespace bfs
