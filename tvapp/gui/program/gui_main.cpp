// The program's entry: the kernel's command line decides whether the
// program runs in this process (a root file system on NFS, as on a
// developer's bench) or in a forked child while this process only sleeps.
// When no child can be made the program runs in this process too: a set
// whose first process only slept would have no GUI at all.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/program/gui_thread.h"

namespace {

constexpr size_t kCmdlineRead = 31;
constexpr uint32_t kSleepMs = 10000;

bool network_root() {
  char text[kCmdlineRead + 1] = {};
  const int fd = bfs::open("/sys/KOVA/cmdline", O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never waits on a FIFO
  if (fd <= 0) return false;
  const ssize_t n = ::read(fd, text, kCmdlineRead);
  ::close(fd);
  if (n > 0) text[n] = 0;
  return std::strstr(text, "/dev/nfs") != nullptr;
}

}  // namespace

void gui_program_main(int, char**, char**) {
  pid_t child = 0;
  if (!network_root() && (child = ::fork()) < 0)
    gui_console("GUI: no child process (%s): the program runs in the first\n", std::strerror(errno));
  if (child <= 0) app_main();
  for (;;) VyrCore_Sleep(kSleepMs);
}
