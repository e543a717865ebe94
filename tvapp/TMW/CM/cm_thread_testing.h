// Test support of the channel map's instance, thread and updates: one host
// machine on the manual clock for the whole binary (the thread, its events
// and the engine queues are the chip library's), the NVM partitions
// mounted, the viewing paths bound to the engine's handles, and a channel
// map started with CM_Initialize whose events land on path 0's engine
// queue. The test plays the PSIP service behind its empty steps (handle
// 0x0008) and, where time must pass, runs a pump that moves the manual
// clock at a steady pace.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace cmthread {

inline constexpr uint32_t kEngine = 0x000E;  // path 0's engine queue
inline constexpr uint32_t kPsip = 0x0008;
inline constexpr uint32_t kMapId = 0x00010002;
inline constexpr uint64_t kMs = 1000000;

class MachineEnvironment : public ostest::MachineEnvironment {
 protected:
  void start() override {
    BCM_NvmMount();
    const uint32_t handles[2] = {0x000E, 0x010E};
    steps::clear();
    qetest::standard_board();
    source_agent_init(handles);
    ASSERT_EQ(Ace_OpenEventQueue(kEngine, nullptr), 0);
  }
  void stop() override {
    Ace_CloseEventQueue(kEngine);
    source_agent_terminate();
    BCM_NvmUmount();
  }
};

struct Event {
  uint32_t id;
  std::vector<int32_t> words;
};

struct Channel {
  int32_t major;
  int32_t minor;
  uint16_t physical;
  uint16_t program;
  uint32_t service = CM_SERVICE_DIGITAL_TV;
  uint32_t flags = CM_FLAG_PROGRAM_NUMBER | CM_FLAG_SOURCE_ID;
  uint32_t status = 0;
};

inline CM_CHANNEL_DATA data_of(const Channel& c) {
  CM_CHANNEL_DATA d{};
  d.flags = c.flags | CM_FLAG_STATUS;
  d.source_id = static_cast<uint16_t>(c.program + 100);
  d.program_number = c.program;
  d.status = c.service | c.status;
  return d;
}

class CmThread : public ::testing::Test {
 public:
  void SetUp() override {
    steps::clear();
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(kPsip));
    drain();
    cm_host_forget();
    cm_register_psip_ops(&kPsipAcquisitionOps);
    ASSERT_EQ(CM_Initialize(kMapId, 1000, &cm_), 0);
    inst_ = cm_instance(cm_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(CM_CreateChannelMap(cm_, BCM_NVM_ID_CM), 0);  // an empty stored map
    AceMutexGuard lock(&inst_->map->mutex);
    inst_->map->medium = 5;
    inst_->map->physical[2] = {4, 255, 0, 0, 57000};  // 8-VSB at 57 MHz
  }
  void TearDown() override {
    stop_pump();
    if (cm_instance(cm_)) {
      start_pump();  // a wait the test left running ends at its next round
      EXPECT_EQ(CM_Terminate(cm_), 0);
      stop_pump();
    }
    cm_host_forget();
    drain();
    steps::clear();
  }

  CM_VIRTUAL_CHANNEL* insert(const Channel& c) {
    AceMutexGuard lock(&inst_->map->mutex);
    const CM_CHANNEL_DATA d = data_of(c);
    return cm_insert_channel(inst_, c.major, c.minor, c.physical, 0, &d, 0);
  }
  CM_VIRTUAL_CHANNEL* find(int32_t major, int32_t minor) {
    AceMutexGuard lock(&inst_->map->mutex);
    const CmChannelKey k{major, minor};
    CM_VIRTUAL_CHANNEL* r = nullptr;
    return cm_find_channel(inst_, &k, &r) == 0 ? r : nullptr;
  }
  // The PSIP service confirms channels of a batch and ends it.
  void confirm(uint16_t physical, const std::vector<Channel>& channels, int32_t batch = 1, bool end = true) {
    std::vector<CmChannelKey> keys;
    std::vector<CM_CHANNEL_DATA> data;
    for (const Channel& c : channels) {
      keys.push_back({c.major, c.minor});
      data.push_back(data_of(c));
    }
    ASSERT_EQ(cm_add_vct_channels(cm_, physical, static_cast<int32_t>(keys.size()), batch, keys.data(), data.data()),
              0);
    if (end) {
      ASSERT_EQ(cm_end_channel_update(cm_), 0);
    }
  }

  // The next engine event of path 0; id 0 when none came within the wait bound.
  static Event next_event(vyrtest::source_location where = vyrtest::source_location::current()) {
    Event e{0, {}};
    vyrtest::wait_until(
        [&] {
          uint32_t stamp = 0, id = 0, length = 0;
          void* payload = nullptr;
          if (Ace_WaitForEvent(kEngine, &stamp, &id, &length, &payload, 0) != 0) return false;
          e.id = id;
          e.words.assign(static_cast<int32_t*>(payload), static_cast<int32_t*>(payload) + length / 4);
          VyrCore_MemFree(payload);
          return true;
        },
        "the next engine event", 0, where);
    return e;
  }
  static void drain() {
    uint32_t stamp = 0, id = 0, length = 0;
    void* payload = nullptr;
    while (Ace_WaitForEvent(kEngine, &stamp, &id, &length, &payload, 0) == 0) VyrCore_MemFree(payload);
  }
  static uint32_t queued() {
    uint32_t free = 0;
    Ace_GetQueueFreeCount(kEngine, &free);
    return ACE_EVENT_QUEUE_ENTRIES - free;
  }
  int32_t thread_state() {
    AceMutexGuard lock(&inst_->mutex);
    return inst_->thread_state;
  }
  // Waits until the thread has taken up its job and is idle again.
  bool idle() {
    return qetest::eventually([&] { return thread_state() == CM_THREAD_IDLE; });
  }
  static bool called(const char* step, uint64_t n = 1) {
    return qetest::eventually([&] { return steps::count(step) >= n; });
  }
  static std::vector<int32_t> words(const char* step) {
    std::vector<int32_t> out;
    for (uint32_t w : qetest::last_words(step)) out.push_back(static_cast<int32_t>(w));
    return out;
  }

  // Moves the manual clock `step_ms` at a time while running.
  void start_pump(uint64_t step_ms = 10) {
    pumping_ = true;
    pump_ = std::thread([this, step_ms] {
      while (pumping_) {
        board::settle();
        pc::advance(step_ms * kMs);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  void stop_pump() {
    pumping_ = false;
    if (pump_.joinable()) pump_.join();
  }

  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
  std::atomic<bool> pumping_{false};
  std::thread pump_;
};

}  // namespace cmthread
