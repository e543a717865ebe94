#include "platform/board/sbm_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/board/board.h"
#include "platform/board/board_clock.h"
#include "platform/shared/shared.h"
#include "platform/board/serial_line.h"

namespace board::sbm {
namespace {

struct TypeScript {
  Reply reply = Reply::kAck;
  uint64_t delay_ns = 0;
  bool scripted = false;
  uint8_t answer[8] = {};
};

struct Late {
  uint64_t due_ns;
  uint8_t frame[kFrameSize];
};

struct Sim {
  std::mutex lock;  // everything below but the descriptor's writes
  std::mutex write_lock;
  int fd = -1;
  int stop_pipe[2] = {-1, -1};
  std::thread reader;
  std::thread late_sender;
  std::atomic<bool> stopping{false};
  std::atomic<bool> late_changed{false};
  Config config;
  TypeScript scripts[256];
  std::deque<LogEntry> entries;  // the newest kLogKept
  size_t logged = 0;             // every entry so far: the next one's index
  size_t discarded = 0;
  std::deque<Late> late;
  size_t late_sent = 0;  // late answers written to the line
  // The controller's own state.
  uint8_t power_state = 1;
  uint8_t dpms = 0;
  uint8_t front_panel_lock = 0;
  uint8_t power_off_reason = 0;
  uint8_t timers[256][4] = {};
  uint32_t clock_base = 0;    // seconds at clock_set_ns
  uint64_t clock_set_ns = 0;  // board clock
  bool off_requested = false;
  int power = kPowerRunning;
  PowerHandler handler = nullptr;
  void* handler_context = nullptr;
};

Sim* g_sim = nullptr;

uint32_t clock_now(const Sim& s) {
  return s.clock_base + static_cast<uint32_t>((monotonic_ns() - s.clock_set_ns) / 1000000000ull);
}

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

uint32_t get_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

int write_all(Sim* s, const void* bytes, size_t size) {
  std::lock_guard<std::mutex> g(s->write_lock);
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    ssize_t n = ::write(s->fd, b, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    b += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

const char* seen_text(Seen seen) {
  switch (seen) {
    case Seen::kRequest: return "request";
    case Seen::kBadEnd: return "end marker failed";
    case Seen::kBadChecksum: return "checksum failed";
  }
  return "?";
}

// Called with the lock held.
void add_log(Sim* s, Seen seen, const uint8_t* frame, const char* answer) {
  LogEntry e{};
  e.time_ns = monotonic_ns();
  e.seen = seen;
  std::memcpy(e.frame, frame, kFrameSize);
  if (s->entries.size() >= kLogKept) s->entries.pop_front();
  s->entries.push_back(e);
  ++s->logged;
  if (!s->config.echo) return;
  unsigned long long ms = e.time_ns / 1000000ull;
  if (seen == Seen::kRequest) {
    std::fprintf(s->config.echo, "SBM: [%6llu.%03llu] %u/%u %s\n", ms / 1000, ms % 1000, e.type(), e.value(), answer);
  } else {
    std::fprintf(s->config.echo, "SBM: [%6llu.%03llu] %s:", ms / 1000, ms % 1000, seen_text(seen));
    for (int i = 0; i < kFrameSize; ++i) std::fprintf(s->config.echo, " %02X", frame[i]);
    std::fprintf(s->config.echo, "\n");
  }
  std::fflush(s->config.echo);
}

// A valid request: updates the controller's state and fills the
// acknowledge's payload. Called with the lock held.
void serve(Sim* s, uint8_t type, const uint8_t* p, uint8_t* answer) {
  answer[0] = type;
  switch (type) {
    case 0x00:
      s->power_state = p[0];
      s->off_requested = p[0] == 0;
      break;
    case 0x01: answer[1] = s->power_state; break;
    case 0x06:
      s->clock_base = get_be32(p);
      s->clock_set_ns = monotonic_ns();
      break;
    case 0x07: put_be32(answer + 1, clock_now(*s)); break;
    case 0x0A: s->dpms = p[0]; break;
    case 0x0B: answer[1] = s->dpms; break;
    case 0x0C: s->front_panel_lock = p[0]; break;
    case 0x0D: answer[1] = s->front_panel_lock; break;
    case 0x0F: answer[1] = s->config.version; break;
    case 0x11:
      answer[1] = s->config.power_on_reason;
      answer[2] = s->config.power_on_extra;
      break;
    case 0x1C:  // timer id, then its four bytes as the board sends them
      std::memcpy(s->timers[p[0]], p + 1, 4);
      break;
    case 0x1D: std::memcpy(answer + 2, s->timers[p[1]], 4); break;
    case 0x4A: s->config.run_in = p[0]; break;
    case 0x4B: answer[1] = s->config.run_in; break;
    case 0x80:
      s->power_off_reason = p[0];
      if (s->off_requested) s->power = kPowerOff;
      break;
    case 0x81: s->power = kPowerReset; break;
    default: break;
  }
  const TypeScript& t = s->scripts[type];
  if (t.scripted) std::memcpy(answer + 1, t.answer + 1, 7);
}

void handle_frame(Sim* s, const uint8_t* frame) {
  int power_before;
  int power_after;
  PowerHandler handler;
  void* context;
  uint8_t reply[kFrameSize];
  bool send_now = false;
  bool late = false;
  {
    std::lock_guard<std::mutex> g(s->lock);
    if (frame[11] != kEnd) {
      add_log(s, Seen::kBadEnd, frame, "");
      return;
    }
    unsigned sum = 0;
    for (int i = 1; i <= 10; ++i) sum += frame[i];
    if ((sum & 0xFF) != 0) {
      add_log(s, Seen::kBadChecksum, frame, "");
      return;
    }
    power_before = s->power;
    uint8_t answer[8] = {};
    const uint8_t type = frame[1];
    serve(s, type, frame + 2, answer);
    const TypeScript& t = s->scripts[type];
    const char* how = "ack";
    switch (t.reply) {
      case Reply::kAck:
        make_frame(kAck, answer, reply);
        send_now = true;
        break;
      case Reply::kFail:
        make_frame(kFail, answer, reply);
        send_now = true;
        how = "fail";
        break;
      case Reply::kLate: {
        Late l{monotonic_ns() + t.delay_ns, {}};
        make_frame(kAck, answer, l.frame);
        s->late.push_back(l);
        s->late_changed = true;
        late = true;
        how = "late ack";
        break;
      }
      case Reply::kNever: how = "no answer"; break;
    }
    add_log(s, Seen::kRequest, frame, how);
    power_after = s->power;
    handler = s->handler;
    context = s->handler_context;
  }
  if (send_now) write_all(s, reply, kFrameSize);
  if (late) clock_kick();  // the late sender looks at its queue again
  if (power_after != power_before && handler) handler(power_after, context);
}

void reader_main(Sim* s) {
  uint8_t frame[kFrameSize];
  int have = 0;
  for (;;) {
    pollfd fds[2] = {{s->stop_pipe[0], POLLIN, 0}, {s->fd, POLLIN, 0}};
    int r;
    {
      hs::Rest rest;
      r = ::poll(fds, 2, -1);
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || fds[0].revents) return;
    uint8_t buf[256];
    ssize_t n = ::read(s->fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (have == 0 && buf[i] != kStart) {
        std::lock_guard<std::mutex> g(s->lock);
        ++s->discarded;
        continue;
      }
      frame[have++] = buf[i];
      if (have == kFrameSize) {
        handle_frame(s, frame);
        have = 0;
      }
    }
  }
}

void late_main(Sim* s) {
  while (!s->stopping) {
    uint64_t due = UINT64_MAX;
    {
      std::lock_guard<std::mutex> g(s->lock);
      s->late_changed = false;
      if (!s->late.empty()) due = s->late.front().due_ns;
    }
    if (!sleep_until(due, &s->late_changed)) continue;
    Late l{};
    {
      std::lock_guard<std::mutex> g(s->lock);
      if (s->late.empty() || s->late.front().due_ns > monotonic_ns()) continue;
      l = s->late.front();
      s->late.pop_front();
    }
    write_all(s, l.frame, kFrameSize);
    std::lock_guard<std::mutex> g(s->lock);
    ++s->late_sent;
  }
}

}  // namespace

uint8_t checksum(const uint8_t* frame) {
  unsigned sum = 0;
  for (int i = 1; i <= 9; ++i) sum += frame[i];
  return static_cast<uint8_t>(-sum);
}

void make_frame(uint8_t type, const uint8_t* payload8, uint8_t* frame12) {
  frame12[0] = kStart;
  frame12[1] = type;
  for (int i = 0; i < 8; ++i) frame12[2 + i] = payload8 ? payload8[i] : 0;
  frame12[10] = checksum(frame12);
  frame12[11] = kEnd;
}

int start(const Config& config) {
  if (g_sim) return -1;
  const char* far = serial_far_end(1);
  if (!far) return -1;
  int fd = ::open(far, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B115200);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  Sim* s = new Sim;
  s->fd = fd;
  s->config = config;
  hk_timeval tv{};
  gettimeofday(&tv);
  s->clock_base = static_cast<uint32_t>(tv.tv_sec);
  s->clock_set_ns = monotonic_ns();
  if (::pipe2(s->stop_pipe, O_CLOEXEC) != 0) {
    ::close(fd);
    delete s;
    return -1;
  }
  g_sim = s;
  s->reader = hs::start_running([s] { reader_main(s); });
  s->late_sender = hs::start_running([s] { late_main(s); });
  return 0;
}

void stop() {
  Sim* s = g_sim;
  if (!s) return;
  s->stopping = true;
  s->late_changed = true;
  char b = 1;
  ssize_t w = ::write(s->stop_pipe[1], &b, 1);
  (void)w;
  clock_kick();
  s->reader.join();
  s->late_sender.join();
  g_sim = nullptr;
  ::close(s->fd);
  ::close(s->stop_pipe[0]);
  ::close(s->stop_pipe[1]);
  delete s;
}

bool running() { return g_sim != nullptr; }

void set_reply(uint8_t type, Reply reply, uint64_t delay_ns) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  g_sim->scripts[type].reply = reply;
  g_sim->scripts[type].delay_ns = delay_ns;
}

void set_answer(uint8_t type, const uint8_t* payload8) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  TypeScript& t = g_sim->scripts[type];
  t.scripted = payload8 != nullptr;
  if (payload8) std::memcpy(t.answer, payload8, 8);
}

void set_power_on_reason(uint8_t reason, uint8_t extra) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  g_sim->config.power_on_reason = reason;
  g_sim->config.power_on_extra = extra;
}

void set_run_in(uint8_t run_in) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  g_sim->config.run_in = run_in;
}

void set_clock(uint32_t seconds) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  g_sim->clock_base = seconds;
  g_sim->clock_set_ns = monotonic_ns();
}

uint32_t clock_seconds() {
  if (!g_sim) return 0;
  std::lock_guard<std::mutex> g(g_sim->lock);
  return clock_now(*g_sim);
}

int send(uint8_t type, const uint8_t* payload8) {
  if (!g_sim) return -1;
  uint8_t f[kFrameSize];
  make_frame(type, payload8, f);
  return write_all(g_sim, f, sizeof f);
}

int send_bad_checksum(uint8_t type, const uint8_t* payload8, int delta) {
  if (!g_sim) return -1;
  uint8_t f[kFrameSize];
  make_frame(type, payload8, f);
  f[10] = static_cast<uint8_t>(f[10] + delta);
  return write_all(g_sim, f, sizeof f);
}

int send_raw(const void* bytes, size_t size) { return g_sim ? write_all(g_sim, bytes, size) : -1; }

size_t log(LogEntry* out, size_t max, size_t from) {
  if (!g_sim) return 0;
  std::lock_guard<std::mutex> g(g_sim->lock);
  const size_t first = g_sim->logged - g_sim->entries.size();  // the oldest kept entry's index
  size_t n = 0;
  for (size_t i = from > first ? from : first; i < g_sim->logged && n < max; ++i) out[n++] = g_sim->entries[i - first];
  return n;
}

size_t log_size() {
  if (!g_sim) return 0;
  std::lock_guard<std::mutex> g(g_sim->lock);
  return g_sim->logged;
}

size_t late_sent() {
  if (!g_sim) return 0;
  std::lock_guard<std::mutex> g(g_sim->lock);
  return g_sim->late_sent;
}

size_t discarded() {
  if (!g_sim) return 0;
  std::lock_guard<std::mutex> g(g_sim->lock);
  return g_sim->discarded;
}

int power_state() {
  if (!g_sim) return kPowerRunning;
  std::lock_guard<std::mutex> g(g_sim->lock);
  return g_sim->power;
}

void on_power(PowerHandler handler, void* context) {
  if (!g_sim) return;
  std::lock_guard<std::mutex> g(g_sim->lock);
  g_sim->handler = handler;
  g_sim->handler_context = context;
}

}  // namespace board::sbm
