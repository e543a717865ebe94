#include "platform/board/ir_fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/fs/boardfs.h"

namespace board {
namespace {

constexpr const char* kIrDevice = "/dev/uirt0";
int g_fd = -1;  // the board's own hold on the FIFO (read and write)

}  // namespace

int ir_send(uint32_t code) {
  if (g_fd < 0) return -1;
  const uint8_t bytes[4] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                            static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
  // Four bytes are written whole or not at all (below the pipe's atomic size).
  ssize_t n;
  do {
    n = ::write(g_fd, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  return n == sizeof bytes ? 0 : -1;
}

int ir_power_on() {
  ir_power_off();
  char host[PATH_MAX];
  if (bfs::resolve(kIrDevice, host, sizeof host) != 0) return -1;
  struct stat st;
  if (::lstat(host, &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(host);  // a damaged node is made again
  if (::mkfifo(host, 0666) != 0 && errno != EEXIST) return -1;
  g_fd = ::open(host, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  return g_fd < 0 ? -1 : 0;
}

void ir_power_off() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

}  // namespace board
