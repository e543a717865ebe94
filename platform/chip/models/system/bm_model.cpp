#include "platform/chip/models/system/bm_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/dma.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::bm {
namespace {

constexpr int kMaxDescriptors = 65536;  // a list that never ends stops here
constexpr int kLog = 64;
constexpr uint32_t kLast = 0x80000000u;
// While the clock is manual its moves end the lists: the driver only looks whether it runs in real time again.
constexpr uint64_t kManualLookNs = 1000000;

struct Engine {
  int running;
  uint32_t list;
  uint32_t mode;
  uint64_t due_ns;
  uint32_t lists_done;
  int logged;
  BmDescriptor log[kLog];
};

// Kernel-shared, like every global of the chip model.
pthread_mutex_t g_mx;
Engine g_engine;
int g_listener_added = 0;
RealtimeDriver g_driver;  // a thread of the creating process

BmDescriptor descriptor_at(uint32_t bus) {
  BmDescriptor d{};
  dma_read(bus, &d, sizeof d);
  return d;
}

// The time a list takes: its bytes at the engine's rate.
uint64_t duration_ns(uint32_t list) {
  uint64_t bytes = 0;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    BmDescriptor d = descriptor_at(list + 16u * static_cast<uint32_t>(i));
    bytes += d.count_word & 0x0FFFFFFFu;
    if (d.count_word & kLast) break;
  }
  return 1000 + bytes * 1000 / kBmBytesPerUs;
}

// Moves the data of a list and logs its descriptors.
void run_list(uint32_t list, uint32_t mode) {
  static uint8_t piece[0x10000];  // kernel-shared, used under the engine's turn only
  int logged = 0;
  for (int i = 0; i < kMaxDescriptors; ++i) {
    BmDescriptor d = descriptor_at(list + 16u * static_cast<uint32_t>(i));
    if (logged < kLog) g_engine.log[logged++] = d;
    uint32_t n = d.count_word & 0x0FFFFFFFu;
    if (n > sizeof piece) n = sizeof piece;
    if (mode & 1u) {
      dma_read(d.chip_address, piece, n);
      dma_write(d.bus_address, piece, n);
    } else {
      dma_read(d.bus_address, piece, n);
      dma_write(d.chip_address, piece, n);
    }
    if (d.count_word & kLast) break;
  }
  g_engine.logged = logged;
}

// Ends the running list when its time has come.
void finish_due() {
  uint32_t list, mode;
  {
    hs::MutexGuard guard(&g_mx);
    if (!g_engine.running || pc::now_ns() < g_engine.due_ns) return;
    list = g_engine.list;
    mode = g_engine.mode;
  }
  run_list(list, mode);
  {
    hs::MutexGuard guard(&g_mx);
    g_engine.running = 0;
    ++g_engine.lists_done;
  }
  poke(kHostBridgePhys + kBmStatus, peek(kHostBridgePhys + kBmStatus) | 0x40u);
  intc::set_status(intc::kGenIntStatus, kBmCompleteBit);
}

uint64_t listener_next(void*) {
  hs::MutexGuard guard(&g_mx);
  return g_engine.running ? g_engine.due_ns : UINT64_MAX;
}

void listener_on_time(void*, uint64_t) { finish_due(); }

// Sleeps until the running list's end; a list started wakes it.
uint64_t drive(void*, uint64_t) {
  if (pc::is_manual()) return kManualLookNs;
  finish_due();
  return wait_for_event(listener_next(nullptr), pc::now_ns());
}

void start_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  if (g_engine.running) return;
  g_engine.list = *stored & ~0xFu;
  g_engine.mode = *stored & 0xFu;
  g_engine.due_ns = pc::now_ns() + duration_ns(g_engine.list);
  g_engine.running = 1;
  if (!g_listener_added) {
    g_listener_added = 1;
    pc::add_listener({listener_next, listener_on_time, nullptr});
  }
  g_driver.wake_by(g_engine.due_ns);
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(&g_engine, 0, sizeof g_engine);
  g_listener_added = 0;
  set_behaviour(kHostBridgePhys + kBmStart, nullptr, start_write, nullptr);
  // Real time: the thread ends the lists started in any process.
  g_driver.forget();
  g_driver.start(0, drive, nullptr, "chip-bm");
}

void stop() { g_driver.stop(); }

bool busy() {
  hs::MutexGuard guard(&g_mx);
  return g_engine.running != 0;
}

uint32_t lists_done() {
  hs::MutexGuard guard(&g_mx);
  return g_engine.lists_done;
}

int last_list(BmDescriptor* out, int max) {
  hs::MutexGuard guard(&g_mx);
  int n = g_engine.logged < max ? g_engine.logged : max;
  for (int i = 0; i < n; ++i) out[i] = g_engine.log[i];
  return n;
}

}  // namespace chip::bm
