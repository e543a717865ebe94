// The few shell commands board control runs through the C library's
// system call, carried out on the board root (nothing runs on the host):
//   pwd                print the target's working folder;
//   ln -s FROM TO      make a symbolic link TO -> FROM in the root; both are
//                      target paths, and "`pwd`" in them is the working
//                      folder. The link is stored relative to its folder,
//                      so it points inside the root for the host too.
// The working folder is the file layer's (platform/fs/workdir.h).
#pragma once

#include <cstddef>

namespace board {

// system(): the wait status of the command (0 success, 1 << 8 a failure
// of the command, 127 << 8 a command it does not know, with its message
// on the standard error), or -1 with EINVAL for a null command.
int system(const char* command);

int chdir(const char* target_path);
char* getcwd(char* buf, size_t size);

}  // namespace board
