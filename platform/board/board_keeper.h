// What a board leaves on the host machine besides its folder: System V
// shared memory segments, keyed (ftok) on files of the board root. Both go
// when the board is done with, even when its process dies first.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace board {

// Removes this user's System V segments whose key comes from a file of the
// board root (any project id) and that were made at or after `since`.
void remove_segments(const char* root, time_t since);

// A board root in a fresh temporary folder (/tmp/<prefix>-XXXXXX) that never
// outlives the process that made it: the folder and the board's segments are
// removed when the object goes, and by a keeper process when the owner and
// every child that inherited the board have ended without that (killed, for
// instance). For test boards.
class ScratchRoot {
 public:
  explicit ScratchRoot(const char* prefix);
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  time_t since_ = 0;
  int keeper_fd_ = -1;  // the keeper acts when every copy of this is closed
};

}  // namespace board
