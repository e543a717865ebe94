#include "platform/chip/models/frontend/ts_wiring_model.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/video/yprpb_model.h"
#include "platform/clock/clock.h"

namespace chip::ts_wiring {
namespace {

// Kernel-shared state, like every global of the chip model.
volatile int g_path_open = 0;
int g_port = kPortB;
int g_feeding = 0;
char g_file[chip::rf::kTsFileChars];
uint32_t g_starts = 0;
int g_listener_added = 0;
Feeder g_feeder = {nullptr, nullptr};
std::mutex* g_mx;  // one look at the wire at a time
// The real-time watcher: a thread of the process that started it, which
// sleeps until something it looks at changes (any process may wake it).
RealtimeDriver g_watcher;
// Wakes asked for at once, so that one asked from the watcher's own step
// (a hook its own work ran) is not lost: the driver takes none from there.
std::atomic<uint32_t> g_wakes{0};
std::atomic<uint32_t> g_looks{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "shared between processes");

// The wire, the demodulator or an engine changed: the watcher looks by `moment_ns` (0: at once).
void wake_by(uint64_t moment_ns) {
  if (moment_ns == 0) {
    g_wakes.fetch_add(1);
    g_watcher.wake();
  } else {
    g_watcher.wake_by(moment_ns);
  }
}
void wake_now() { wake_by(0); }

uint64_t watch_step(void*, uint64_t) {
  const uint32_t seen = g_wakes.load();
  ++g_looks;
  // A register hook wakes the watcher before its access stores what the
  // hook left (an acknowledged interrupt status): the engines raise their
  // next bits only after that store, which would otherwise clear them.
  chip::settle_accesses();
  poll();
  // What the wire brings goes on to the video decoders, whose engines the
  // manual clock's moves run: in real time this thread runs them (the
  // audio block has its own ticker).
  chip::mpeg::run_started();
  if (g_wakes.load() != seen) return 0;  // something changed meanwhile: look again
  // The lock the acquisition brings, the decodes that end: the wire's and
  // the engines' own moments; anything else wakes the watcher.
  return wait_for_event(std::min(chip::demod::lock_due_ns(), chip::mpeg::next_event()), pc::now_ns());
}

uint64_t listener_next(void*) { return UINT64_MAX; }
void listener_on_time(void*, uint64_t) { poll(); }

// The path register lies in the component/VGA decoder's block, whose
// model sees its writes first.
void path_write(uint32_t offset, uint32_t stored) {
  if (offset != kPathRegister) return;
  g_path_open = stored == 0 ? 1 : 0;
  // The hook runs under the model's lock: the feeder starts at the next
  // look at the wire, not here.
  if (!g_listener_added) {
    g_listener_added = 1;
    pc::add_listener({listener_next, listener_on_time, nullptr});
  }
  wake_now();
}

}  // namespace

void install() {
  stop();
  g_path_open = 0;
  g_port = kPortB;
  g_feeding = 0;
  g_file[0] = 0;
  g_starts = 0;
  g_listener_added = 0;
  g_feeder = {nullptr, nullptr};
  g_looks.store(0);
  if (!g_mx) g_mx = new std::mutex;
  chip::yprpb::set_write_tap(path_write);
  chip::demod::set_change_hook(wake_now);
  chip::rf::set_change_hook(wake_now);
  chip::mpeg::set_waker(wake_by);
}

void set_feeder(const Feeder& feeder) { g_feeder = feeder; }

void set_port(int port) {
  std::lock_guard<std::mutex> g(*g_mx);
  if (port == g_port || (port != kPortA && port != kPortB)) return;
  if (g_feeding && g_feeder.stop) g_feeder.stop(g_port);
  g_feeding = 0;
  g_file[0] = 0;
  g_port = port;
  wake_now();  // the feeder starts again on the new port
}

int port() { return g_port; }

void poll() {
  if (!g_mx) return;
  std::lock_guard<std::mutex> g(*g_mx);
  const chip::rf::RfSource* s = g_path_open ? chip::demod::locked_source() : nullptr;
  const bool drive = s && s->ts_file[0] != 0;
  if (drive && g_feeding && std::strcmp(g_file, s->ts_file) == 0) return;
  if (g_feeding) {
    if (g_feeder.stop) g_feeder.stop(g_port);
    g_feeding = 0;
    g_file[0] = 0;
  }
  if (!drive) return;
  std::snprintf(g_file, sizeof g_file, "%s", s->ts_file);
  g_feeding = 1;
  ++g_starts;
  if (s->repeat && g_feeder.broadcast) {
    g_feeder.broadcast(g_port, g_file);
  } else if (g_feeder.play) {
    g_feeder.play(g_port, g_file);
  }
}

void watch() {
  if (!pc::is_manual()) g_watcher.start(0, watch_step, nullptr, "chip-wire");
}

bool watched() { return g_watcher.started(); }
uint64_t watcher_asleep_until() { return g_watcher.started() ? g_watcher.asleep_until() : 0; }
uint32_t looks() { return g_looks.load(); }

void stop() { g_watcher.stop(); }

bool feeding() { return g_feeding != 0; }
const char* feeding_file() { return g_file; }
bool path_open() { return g_path_open != 0; }
uint32_t starts() { return g_starts; }

}  // namespace chip::ts_wiring
