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
  // The node is opened and made beneath the board root, never by its host
  // path; anything but a FIFO there (a damaged node) is made again.
  for (int tries = 0; tries < 2; ++tries) {
    g_fd = bfs::open(kIrDevice, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (g_fd >= 0 && ::fstat(g_fd, &st) == 0 && S_ISFIFO(st.st_mode)) return 0;
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    if (bfs::remove(kIrDevice) != 0 && errno != ENOENT) return -1;
    if (bfs::mkfifo(kIrDevice, 0666) != 0 && errno != EEXIST) return -1;
  }
  return -1;
}

void ir_power_off() {
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
}

}  // namespace board
