#include "platform/board/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/fs/devices.h"
#include "platform/shared/shared.h"

namespace board {
namespace {

constexpr int kLines = 2;  // ttyS1 and ttyS2
// While an end is closed its master reports a hang-up at every poll, so it
// is left out; the relay waits for its slave to be opened (an inotify watch
// of the slave's node), or, when the host gives no watch, looks at it again
// this often.
constexpr int kReopenPollMs = 20;

struct Pty {
  int master = -1;
  char slave[64] = "";
  bool closed = true;  // nobody holds the slave open (as last seen)
};

// Bytes read from one master that the other has not taken yet: what the
// far end sends waits here for the board (4 KiB at a time), what the board
// sends for the far end (up to kSerialFarQueueBytes).
struct Pending {
  static constexpr size_t kFarToBoard = 4096;
  std::vector<unsigned char> bytes;
  size_t start = 0;
  size_t end = 0;
  explicit Pending(size_t size) : bytes(size) {}
  bool empty() const { return start == end; }
  void clear() { start = end = 0; }
  // The room behind what is left; what is left moves to the front only
  // when there is none.
  size_t room() {
    if (end == bytes.size() && start) {
      std::memmove(bytes.data(), bytes.data() + start, end - start);
      end -= start;
      start = 0;
    }
    return bytes.size() - end;
  }
};

struct Line {
  Pty board;  // the end under the board root
  Pty far;    // the end for the outside
  Pending to_far{kSerialFarQueueBytes};
  Pending to_board{Pending::kFarToBoard};
  bool hang_up = false;  // asked of the relay
};

std::mutex g_lock;                  // the lines' queues, while the relay works on them
std::condition_variable g_hung_up;  // the relay has done the hang-ups asked
Line g_lines[kLines];
bool g_present = false;
bool g_linked = false;     // the far ends' links under /host were made
int g_stop[2] = {-1, -1};  // the relay's orders: kStop, or a line to hang up
constexpr char kStop = 0;
std::thread* g_relay = nullptr;

bool open_pty(Pty* p) {
  p->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (p->master < 0) return false;
  if (grantpt(p->master) != 0 || unlockpt(p->master) != 0) return false;
  if (ptsname_r(p->master, p->slave, sizeof p->slave) != 0) return false;
  fcntl(p->master, F_SETFL, fcntl(p->master, F_GETFL) | O_NONBLOCK);
  // Opened and closed once, the master reports a hang-up until somebody
  // opens the slave: that is how the relay knows nobody is there.
  int s = ::open(p->slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s < 0) return false;
  ::close(s);
  p->closed = true;
  return true;
}

void close_pty(Pty* p) {
  if (p->master >= 0) ::close(p->master);
  p->master = -1;
  p->slave[0] = 0;
}

// Whether somebody holds the end's slave open right now.
bool attached(const Pty& p) {
  pollfd f{p.master, POLLIN, 0};
  return ::poll(&f, 1, 0) >= 0 && !(f.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Moves pending bytes into the destination master; drops them when nobody
// listens there.
void flush(Pending* q, Pty* dst) {
  if (q->empty()) return;
  if (!attached(*dst)) {
    dst->closed = true;
    q->clear();
    return;
  }
  while (!q->empty()) {
    ssize_t n = ::write(dst->master, q->bytes.data() + q->start, q->end - q->start);
    if (n > 0) {
      q->start += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the reader is behind: wait for room
    q->clear();                            // hung up meanwhile
    dst->closed = true;
    return;
  }
  q->clear();
}

// Reads what the source end has written, as far as the queue has room.
void pull(Pty* src, Pending* q) {
  if (!q->empty()) return;
  ssize_t n = ::read(src->master, q->bytes.data(), q->bytes.size());
  if (n > 0) {
    q->start = 0;
    q->end = static_cast<size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    src->closed = true;  // EIO: the slave was closed
  }
}

// The board's side of a line: its bytes go out at once, as from a UART
// without flow control. What the far end has not taken stays queued up to
// the queue's size; bytes beyond it are lost, as a receiver that is behind
// loses them.
void pull_board(Pty* src, Pending* q) {
  unsigned char lost[4096];
  const size_t room = q->room();
  unsigned char* into = room ? q->bytes.data() + q->end : lost;
  ssize_t n = ::read(src->master, into, room ? room : sizeof lost);
  if (n > 0) {
    if (room) q->end += static_cast<size_t>(n);
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    src->closed = true;  // EIO: the slave was closed
  }
}

void node_path(int n, const char* folder, char* out, size_t size);

// The board end of each line asked for goes away under its openers, who
// read the end of the file from then on, and comes back as a new terminal
// at the same board path (g_lock held).
void hang_up_asked() {
  for (int i = 0; i < kLines; ++i) {
    Line& l = g_lines[i];
    if (!l.hang_up) continue;
    l.hang_up = false;
    close_pty(&l.board);
    l.to_far.clear();
    l.to_board.clear();
    char target[32];
    node_path(i + 1, "/dev", target, sizeof target);
    if (open_pty(&l.board)) bfs::add_device(target, l.board.slave);
  }
  g_hung_up.notify_all();
}

// Watches the closed end's slave for an opening; false when the host gives no watch.
bool watch_opening(int opened, const Pty& p) {
  return opened >= 0 && p.slave[0] && inotify_add_watch(opened, p.slave, IN_OPEN) >= 0;
}

void relay_main() {
  // The slaves' openings: a closed end comes back when somebody opens its slave.
  const int opened = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  for (;;) {
    pollfd fds[2 + 2 * kLines];
    Pty* who[2 + 2 * kLines] = {};
    int n = 0;
    fds[n++] = pollfd{g_stop[0], POLLIN, 0};
    if (opened >= 0) fds[n++] = pollfd{opened, POLLIN, 0};
    const int first_end = n;
    bool any_closed = false;
    bool unwatched = false;
    std::unique_lock<std::mutex> g(g_lock);
    for (Line& l : g_lines) {
      Pty* ends[2] = {&l.board, &l.far};
      Pending* outgoing[2] = {&l.to_far, &l.to_board};  // what each end sends
      Pending* incoming[2] = {&l.to_board, &l.to_far};  // what waits for each end
      for (int e = 0; e < 2; ++e) {
        Pty* p = ends[e];
        if (p->closed && attached(*p)) p->closed = false;
        if (p->closed) {
          // Watched first, then looked at again: an opening between the two looks is seen by one of them.
          if (!watch_opening(opened, *p)) unwatched = true;
          if (attached(*p)) {
            p->closed = false;
          } else {
            any_closed = true;
            continue;
          }
        }
        short events = 0;
        // The board end is always read; the far end only once its last
        // bytes have reached the board.
        if (e == 0 || outgoing[e]->empty()) events |= POLLIN;
        if (!incoming[e]->empty()) events |= POLLOUT;
        who[n] = p;
        fds[n++] = pollfd{p->master, events, 0};
      }
    }
    g.unlock();
    int r;
    {
      hs::Rest rest;
      r = ::poll(fds, static_cast<nfds_t>(n), any_closed && unwatched ? kReopenPollMs : -1);
    }
    if (r < 0 && errno != EINTR) break;
    g.lock();
    if (fds[0].revents) {
      char order = kStop;
      if (::read(g_stop[0], &order, 1) != 1 || order == kStop) break;
      hang_up_asked();
      continue;  // the polled descriptors may be gone
    }
    if (opened >= 0 && fds[1].revents) {
      alignas(inotify_event) char events[4096];
      while (::read(opened, events, sizeof events) > 0) {
      }
    }
    for (int i = first_end; i < n; ++i) {
      if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL) && !(fds[i].revents & POLLIN)) who[i]->closed = true;
    }
    for (Line& l : g_lines) {
      // A closed end may still hold what was written just before it closed.
      pull_board(&l.board, &l.to_far);
      pull(&l.far, &l.to_board);
      flush(&l.to_far, &l.far);
      flush(&l.to_board, &l.board);
    }
  }
  if (opened >= 0) ::close(opened);
}

void node_path(int n, const char* folder, char* out, size_t size) { std::snprintf(out, size, "%s/ttyS%d", folder, n); }

}  // namespace

const char* serial_far_end(int n) {
  if (!g_present || n < 1 || n > kLines) return nullptr;
  return g_lines[n - 1].far.slave;
}

bool serial_far_ends_linked() { return g_present && g_linked; }

const char* serial_board_end(int n) {
  if (!g_present || n < 1 || n > kLines) return nullptr;
  return g_lines[n - 1].board.slave;
}

int serial_hang_up(int n) {
  if (!g_present || n < 1 || n > kLines) return -1;
  std::unique_lock<std::mutex> g(g_lock);
  Line& l = g_lines[n - 1];
  l.hang_up = true;
  const char order = static_cast<char>(n);
  if (::write(g_stop[1], &order, 1) != 1) {
    l.hang_up = false;
    return -1;
  }
  g_hung_up.wait(g, [&] { return !l.hang_up; });
  return l.board.master >= 0 ? 0 : -1;
}

int serial_power_on() {
  serial_power_off();
  bool ok = ::pipe2(g_stop, O_CLOEXEC) == 0;
  for (Line& l : g_lines) {
    l.to_far.clear();
    l.to_board.clear();
    ok = ok && open_pty(&l.board) && open_pty(&l.far);
  }
  // The far ends' links: a /host that cannot be made leaves the lines
  // without them, and says so.
  char host_folder[PATH_MAX];
  bool linked = true;
  if (bfs::resolve("/host", host_folder, sizeof host_folder) != 0) {
    std::fprintf(stderr, "board: /host leads out of the board root: the serial lines' far ends are not linked there\n");
    linked = false;
  } else if (bfs::mkdirs("/host") != 0) {
    std::fprintf(stderr, "board: cannot make the folder /host: %s: the serial lines' far ends are not linked there\n",
                 std::strerror(errno));
    linked = false;
  }
  for (int i = 0; ok && i < kLines; ++i) {
    char target[32];
    char link[PATH_MAX];
    node_path(i + 1, "/dev", target, sizeof target);
    // The placeholder is made anew: a link left there is not followed.
    bfs::unlink(target);
    ok = bfs::write_file(target, "", 0) == 0 && bfs::add_device(target, g_lines[i].board.slave) == 0;
    char link_target[32];
    node_path(i + 1, "/host", link_target, sizeof link_target);
    if (!ok || !linked) continue;
    // The link itself: the one a power-on before made leads out of the root.
    if (bfs::resolve_entry(link_target, link, sizeof link) != 0) {
      std::fprintf(stderr, "board: %s leads out of the board root: not linked\n", link_target);
      linked = false;
      continue;
    }
    bfs::unlink(link_target);
    if (bfs::symlink(g_lines[i].far.slave, link_target) != 0) {
      std::fprintf(stderr, "board: cannot link %s: %s\n", link_target, std::strerror(errno));
      linked = false;
    }
  }
  if (!ok) {
    serial_power_off();
    return -1;
  }
  g_present = true;
  g_linked = linked;
  g_relay = hs::start_running_thread(relay_main);
  return 0;
}

void serial_power_off() {
  if (g_relay) {
    char b = kStop;
    ssize_t w = ::write(g_stop[1], &b, 1);
    (void)w;
    g_relay->join();
    delete g_relay;
    g_relay = nullptr;
  }
  for (int i = 0; i < kLines; ++i) {
    if (g_present) {
      char target[32];
      node_path(i + 1, "/dev", target, sizeof target);
      bfs::remove_device(target);
      node_path(i + 1, "/host", target, sizeof target);
      if (g_linked) bfs::unlink(target);
    }
    close_pty(&g_lines[i].board);
    close_pty(&g_lines[i].far);
  }
  for (int& fd : g_stop) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_present = false;
  g_linked = false;
}

}  // namespace board
