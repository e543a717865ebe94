// The console keyboard: board control reads the set's console from the
// standard input, a line at a time, as on the set. On the host that is the
// terminal tvapp runs in. A test types lines instead through a
// ConsoleInput, which puts a pipe in place of the standard input for its
// lifetime and gives the old one back at the end.
#pragma once

#include <cstddef>

namespace board {

class ConsoleInput {
 public:
  ConsoleInput();
  ~ConsoleInput();
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  bool ok() const { return write_fd_ >= 0; }
  // Types text (a line ends with "\n"); 0, or -1.
  int type(const char* text);
  // Ends the input: a reader then sees the end of the file.
  void close_input();

 private:
  int saved_stdin_ = -1;
  int write_fd_ = -1;
};

}  // namespace board
