// The PSIP service's test board: a host board with the demultiplexer's
// instance 0 on port B, a real channel map (1000 channels on the board's
// NVM) whose physical channel 2 is 8-VSB at 57 MHz, the two path queues
// the service posts to, and the service's instances started as the
// middleware starts them; with the readers of the path queue's events.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/psip_service.h"
#include "tvapp/TMW/PSIP/psip_service_testing.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace psiptest {

using dmxtest::read_file;
using dmxtest::ts_path;

inline constexpr uint32_t kPsip0 = 0x0008;
inline constexpr uint32_t kPsip1 = 0x0108;
inline constexpr uint32_t kPath0 = 0x000E;
inline constexpr uint32_t kPath1 = 0x010E;
inline constexpr uint32_t kEdm0 = 0x010D;

// The tests' one wait for an event (platform/testing/wait.h).
using vyrtest::eventually;

struct Event {
  uint32_t id = 0;
  std::vector<uint8_t> bytes;
  template <typename T>
  const T* as() const {
    return bytes.size() >= sizeof(T) ? reinterpret_cast<const T*>(bytes.data()) : nullptr;
  }
  std::vector<int32_t> words() const {
    std::vector<int32_t> w(bytes.size() / 4);
    if (!w.empty()) std::memcpy(w.data(), bytes.data(), w.size() * 4);
    return w;
  }
};

// Every event waiting on a path queue; a program record's copy is checked
// to be one block whose pointers point inside it.
inline std::vector<Event> take_events(uint32_t queue) {
  std::vector<Event> out;
  uint32_t stamp = 0, id = 0, length = 0;
  void* payload = nullptr;
  while (Ace_WaitForEvent(queue, &stamp, &id, &length, &payload, 0) == 0) {
    Event e;
    e.id = id;
    if (payload) {
      const auto* b = static_cast<const uint8_t*>(payload);
      e.bytes.assign(b, b + length);
      if (id == PSIP_EVENT_PIDS && length >= sizeof(SiProgramRecord)) {
        const auto* p = static_cast<const SiProgramRecord*>(payload);
        const auto inside = [&](const void* q) {
          return !q || (q >= payload && static_cast<const uint8_t*>(q) < b + length);
        };
        EXPECT_TRUE(inside(p->audio) && inside(p->pmt)) << "event 41's copy is one re-linked block";
        if (p->audio_count && p->audio) {
          // Re-point into the test's own copy.
          auto* c = reinterpret_cast<SiProgramRecord*>(e.bytes.data());
          c->audio = reinterpret_cast<SiAudioEntry*>(e.bytes.data() + (reinterpret_cast<const uint8_t*>(p->audio) - b));
        }
      }
      VyrCore_MemFree(payload);
    }
    out.push_back(std::move(e));
  }
  return out;
}

inline std::vector<Event> of(const std::vector<Event>& events, uint32_t id) {
  std::vector<Event> out;
  for (const Event& e : events) {
    if (e.id == id) out.push_back(e);
  }
  return out;
}

inline std::string journal() {
  std::vector<steps::Entry> e(64);
  e.resize(steps::entries(e.data(), e.size()));
  std::string out;
  for (const steps::Entry& x : e) out += std::string(x.name) + " ";
  return out;
}

inline std::vector<uint32_t> last_words(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

// A program record the service answered: the record with its entries, and
// its raw section.
inline void free_program(void* record) {
  auto* p = static_cast<SiProgramRecord*>(record);
  if (p->pmt) VyrCore_MemFree(p->pmt);
  VyrCore_MemFree(p);
}

// A block of the engine's heap for a notification.
inline void* block_of(const void* bytes, uint32_t size) {
  void* b = VyrCore_MemAlloc(size);
  std::memcpy(b, bytes, size);
  return b;
}

// Starts the service's instance as the middleware starts it: initialised,
// configured for the tuner's digital source and in standby; its handle.
inline uint32_t start_instance(int32_t instance) {
  uint32_t h = 0;
  EXPECT_EQ(PSIP_Initialize(&h, instance), 0);
  ACE_DIGITAL_SOURCE_SETTINGS s{};
  const uint32_t input[10] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  std::memcpy(s.words, input, sizeof input);
  s.words[10] = 2;
  EXPECT_EQ(PSIP_Configure(h, s, 0), 0);
  EXPECT_EQ(PSIP_Standby(h, 1), 0);
  return h;
}

class ServiceBoard : public dmxtest::DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    if (HasFatalFailure()) return;
    VyrCore_HostSetConsoleSink(dmxtest::console_sink);
    std::memset(psiptest::g_items, 0, sizeof psiptest::g_items);
    h_ = open_zero();
    ASSERT_EQ(Ace_OpenEventQueue(kPath0, nullptr), 0);
    ASSERT_EQ(Ace_OpenEventQueue(kPath1, nullptr), 0);
    ASSERT_EQ(BCM_NvmMount(), 0);
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(kPsip0));
    // Where the tuner's entries are recorded steps, the tuner reports 57 MHz.
    const uint32_t khz = 57000;
    steps::output("BCM_GetFrequency", 1, &khz, sizeof khz);
    cm_host_forget();
    cm_register_psip_ops(&kPsipAcquisitionOps);
    ASSERT_EQ(CM_Initialize(0x00010002, 1000, &cm_), 0);
    inst_ = cm_instance(cm_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(CM_CreateChannelMap(cm_, BCM_NVM_ID_CM), 0);
    {
      AceMutexGuard lock(&inst_->map->mutex);
      inst_->map->medium = 5;
      inst_->map->physical[2] = {4, 255, 0, 0, 57000};  // 8-VSB at 57 MHz
    }
  }
  void TearDown() override {
    stop_pump();
    for (uint32_t h : {kPsip0, kPsip1}) {
      if (psip_instance(h)) {
        EXPECT_EQ(PSIP_Terminate(h), 0);
      }
    }
    if (cm_instance(cm_)) {
      start_pump();
      EXPECT_EQ(CM_Terminate(cm_), 0);
      stop_pump();
    }
    cm_host_forget();
    psip_engine_HostForget();
    take_events(kPath0);
    take_events(kPath1);
    Ace_CloseEventQueue(kPath0);
    Ace_CloseEventQueue(kPath1);
    Ace_HostForgetQueues();
    BCM_NvmUmount();
    VyrCore_HostSetConsoleSink(nullptr);
    release_all(h_);
    DMX_Close(h_);
    DmxBoard::TearDown();
  }

 public:
  uint32_t init(int32_t instance = 0) { return start_instance(instance); }
  SiEngineInstance* engine(uint32_t h) { return psip_instance(h)->engine; }

  // Moves the manual clock `step_ms` at a time while running.
  void start_pump(uint64_t step_ms = 10) {
    pumping_ = true;
    pump_ = std::thread([this, step_ms] {
      while (pumping_) {
        board::settle();
        pc::advance(step_ms * 1000000);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void stop_pump() {
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
  }

 protected:
  // A notification as the engine hands it to the service; waits until the
  // thread has taken it.
  void notify(uint32_t h, uint32_t kind, const void* bytes, uint32_t size) {
    void* b = bytes ? block_of(bytes, size) : nullptr;
    psip_engine_callback(0, psip_instance(h), kind, size, b);
    ASSERT_TRUE(eventually([&] {
      uint32_t free = 0;
      return Ace_GetQueueFreeCount(h, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
    }));
    // One request more: the thread has finished the notification when it
    // answers it.
    uint32_t a = 0, b2 = 0;
    PSIP_GetStatus(h, &a, &b2);
  }

  uint32_t h_ = 0;
  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
  std::atomic<bool> pumping_{false};
  std::thread pump_;
};

}  // namespace psiptest
