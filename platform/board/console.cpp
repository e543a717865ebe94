/*
 * Puts a pipe's read end on descriptor 0 and writes typed text into the other end, until the
 * destructor restores the saved input.
 */
#include "platform/board/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace board {

ConsoleInput::ConsoleInput() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return;
  saved_stdin_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (::dup2(p[0], STDIN_FILENO) < 0) {
    ::close(p[0]);
    ::close(p[1]);
    return;
  }
  ::close(p[0]);
  // An end-of-file met on the old input would otherwise stick to stdin.
  std::clearerr(stdin);
  write_fd_ = p[1];
}

ConsoleInput::~ConsoleInput() {
  close_input();
  if (saved_stdin_ >= 0) {
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::close(saved_stdin_);
  } else {
    ::close(STDIN_FILENO);
  }
  std::clearerr(stdin);
}

int ConsoleInput::type(const char* text) {
  if (write_fd_ < 0 || !text) return -1;
  size_t size = std::strlen(text);
  // One write may take only part of the text.
  while (size > 0) {
    ssize_t n = ::write(write_fd_, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    text += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

void ConsoleInput::close_input() {
  if (write_fd_ >= 0) ::close(write_fd_);
  // The destructor calls this again; -1 keeps it from closing twice.
  write_fd_ = -1;
}

}  // namespace board
