// Stream-interface FIFO throttling on an open chip, with the stream
// interface's and the pipes' answers scripted by the test: their calls are
// replaced by the stand-ins below until the
// stream interface and the transport-stream processor are built. The
// throttling thread's 20 ms sleeps run on the manual clock.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/transport/si/fw_throttle.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

// ---- The scripted stream interface and pipe ------------------------------------------

int g_pipe_object, g_a_object, g_b_object;
void* const kPipe = &g_pipe_object;
void* const kA = &g_a_object;
void* const kB = &g_b_object;

struct Fifo {
  uint32_t type = 3;
  uint32_t buffers = 10;
  uint32_t length = 100;  // bytes per buffer
  uint32_t active = 1;
  uint32_t depth = 0;
  uint32_t index = 0;  // the buffer index the pipe hands out
};

struct Script {
  std::mutex lock;
  uint32_t source = kFwThrottleSourceBm1;
  Fifo a, b;
  struct Armed {
    void* si;
    uint32_t index, threshold;
  };
  std::vector<Armed> armed;
  std::vector<uint32_t> released;  // masks given back to the pipe
  Fifo& of(void* si) { return si == kB ? b : a; }
};
Script& script() {
  static Script s;
  return s;
}

}  // namespace

VYR_STANDIN(int, HwlSi_GetBufferType, (void* si, uint32_t* type)) {
  std::lock_guard<std::mutex> g(script().lock);
  *type = script().of(si).type;
  return 0;
}
VYR_STANDIN(int, HwlSi_GetBufferChain, (void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers)) {
  std::lock_guard<std::mutex> g(script().lock);
  const Fifo& f = script().of(si);
  if (!buffers) {
    *count = f.buffers;
  } else if (*count >= 1) {
    buffers[0] = {0x100000, f.length, 1, 1, -1};
  }
  return 0;
}
VYR_STANDIN(int, HwlSi_IsActive, (void* si, uint32_t* active)) {
  std::lock_guard<std::mutex> g(script().lock);
  *active = script().of(si).active;
  return 0;
}
VYR_STANDIN(int, HwlSi_GetFifoDepth, (void* si, uint32_t* bytes)) {
  std::lock_guard<std::mutex> g(script().lock);
  *bytes = script().of(si).depth;
  return 0;
}
VYR_STANDIN(int, Si_EnableThrottling, (void* si, uint32_t index, uint32_t threshold, uint32_t)) {
  std::lock_guard<std::mutex> g(script().lock);
  script().armed.push_back({si, index, threshold});
  return 0;
}
VYR_STANDIN(int, Tspf_GetPipeDataSource, (void*, uint32_t* source)) {
  std::lock_guard<std::mutex> g(script().lock);
  *source = script().source;
  return 0;
}
VYR_STANDIN(int, Tspf_SetThrottleOption, (void*, void* si, uint32_t enable, uint32_t* index_or_mask)) {
  std::lock_guard<std::mutex> g(script().lock);
  if (enable) {
    *index_or_mask = script().of(si).index;
  } else {
    script().released.push_back(*index_or_mask);
  }
  return 0;
}

namespace {

// The throttling thread's 20 ms rounds wait for the manual clock; every
// other sleep returns at once.
std::atomic<uint32_t> g_round_sleeps{0};
void board_sleeper(uint32_t us) {
  if (us != 20000) return;
  const uint64_t until = pc::now_ns() + us * 1000ull;
  ++g_round_sleeps;
  vyrtest::wait_until([&] { return pc::now_ns() >= until; }, "the test's move of the clock past the round");
}

struct Levels {
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> calls;
  size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return calls.size();
  }
};
void level_callback(void* user, int32_t a, int32_t b) {
  auto* l = static_cast<Levels*>(user);
  std::lock_guard<std::mutex> g(l->lock);
  l->calls.push_back({a, b});
}

class Throttle : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    g_round_sleeps = 0;
    {
      std::lock_guard<std::mutex> g(script().lock);
      script().source = kFwThrottleSourceBm1;
      script().a = Fifo{};
      script().b = Fifo{};
      script().b.index = 1;
      script().armed.clear();
      script().released.clear();
    }
    ASSERT_NO_FATAL_FAILURE(start_board(manual_clock(), board_sleeper, &console_));
    ASSERT_EQ(Hwl_SetDebugLevel(context_, HWL_FRAMEWORK, 5, 0), 0);
  }
  void TearDown() override {
    while (HwlProcessContextTable[0]) close_now();
    end_board();
  }
  // Closes the chip; a throttling thread still running ends at its next round.
  void close_now() {
    HwlProcessContext* ctx = HwlProcessContextTable[0];
    bool throttled = ctx->throttle[0].thread || ctx->throttle[1].thread;
    std::atomic<bool> done{false};
    std::thread closer([&] {
      HwlClose(ctx);
      done = true;
    });
    if (throttled) {
      EXPECT_TRUE(vyrtest::wait_until([&] { return done || (!ctx->throttle[0].run && !ctx->throttle[1].run); },
                                      "the close's stop of the throttling threads"));
      if (!done) pc::advance(20 * kMs);
    }
    closer.join();
  }
  // One round: waits until the thread sleeps, sets the FIFO levels, moves
  // the clock 20 ms and waits for the callback (or for the next sleep when
  // the round calls nobody back).
  void round(uint32_t level_a, uint32_t level_b, bool calls_back = true) {
    ASSERT_TRUE(vyrtest::wait_until([&] { return g_round_sleeps > rounds_; }, "the thread asleep in its round"));
    {
      std::lock_guard<std::mutex> g(script().lock);
      script().a.depth = level_a;
      script().b.depth = level_b;
    }
    const size_t calls = levels_.count();
    ++rounds_;
    pc::advance(20 * kMs);
    if (calls_back) {
      ASSERT_TRUE(vyrtest::wait_until([&] { return levels_.count() > calls; }, "the round's callback"));
    } else {
      ASSERT_TRUE(vyrtest::wait_until([&] { return g_round_sleeps > rounds_; }, "the thread asleep in its next round"));
      EXPECT_EQ(levels_.count(), calls);
    }
  }

  ostest::ConsoleCapture console_;
  Levels levels_;
  uint32_t rounds_ = 0;
};

TEST_F(Throttle, APipeFedByTheTunerAnswersSeven) {
  script().source = 4;
  EXPECT_EQ(FwThrottleProcedure(context_, kPipe, kA, nullptr, 0, level_callback, &levels_), 7);
  EXPECT_EQ(FwThrottleProcedureStop(context_, kPipe), 7);
  script().source = kFwThrottleSourceBm2;
  EXPECT_EQ(FwThrottleProcedure(context_, kPipe, nullptr, reinterpret_cast<void*>(-1), 0, level_callback, &levels_), 3)
      << "no handle given";
  EXPECT_EQ(FwThrottleProcedure(nullptr, kPipe, kA, nullptr, 0, level_callback, &levels_), 3);
  EXPECT_EQ(FwThrottleProcedure(context_, nullptr, kA, nullptr, 0, level_callback, &levels_), 3);
  EXPECT_EQ(FwThrottleProcedureStop(context_, kPipe), 0) << "input 2 was never throttled";
  EXPECT_EQ(context_->frame->throttle_active, 0u);
}

TEST_F(Throttle, AThousandByteFifoArmsAtNineHundred) {
  script().a.index = 2;
  ASSERT_EQ(FwThrottleProcedure(context_, kPipe, kA, nullptr, 0, level_callback, &levels_), 0);
  ASSERT_EQ(script().armed.size(), 1u);
  EXPECT_EQ(script().armed[0].si, kA);
  EXPECT_EQ(script().armed[0].index, 2u);
  EXPECT_EQ(script().armed[0].threshold, 900u);
  EXPECT_TRUE(console_.contains("********** FwHdwThrottleEnable(): BufferIndex = 2, FifoSize = 900 **********)\r\n"));
  EXPECT_TRUE(console_.contains("ThrottlingThread(0) started, Synchronization Semaphore released\r\n"));
  EXPECT_TRUE(console_.contains("FwThrottleProcedure(0) initial leak rate 3\r\n"));
  EXPECT_EQ(context_->frame->throttle_active, 1u);
  EXPECT_EQ(context_->throttle[0].enabled_buffers, 1u << 2);
  // The M433 is at the device-id limit: levels are handed on, no leak rate.
  round(250, 0);
  EXPECT_EQ(levels_.calls.back(), std::make_pair(250, -1));
  EXPECT_FALSE(console_.contains("HwlThrottle["));
  // Stopping on this chip gives the buffers back to the pipe.
  std::atomic<int> stopped{99};
  std::thread stopper([&] { stopped = FwThrottleProcedureStop(context_, kPipe); });
  ASSERT_TRUE(vyrtest::eventually([&] { return context_->throttle[0].run == 0; }));
  pc::advance(20 * kMs);
  stopper.join();
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(script().released, std::vector<uint32_t>{1u << 2});
  EXPECT_EQ(context_->throttle[0].thread, nullptr);
  EXPECT_EQ(context_->frame->throttle_active, 0u);
}

TEST_F(Throttle, RoundsOnAnOlderChipReportLeakRates) {
  // The kernel module drives only the M423, the M433 and the 4886: the
  // context stands in for a chip of an earlier family.
  context_->chip_info.device_id = 0x4865;
  ASSERT_EQ(FwThrottleProcedure(context_, kPipe, kA, kB, 0, level_callback, &levels_), 0);
  EXPECT_EQ(context_->throttle[0].enabled_buffers, 0x3u);
  chip::strmif::set_leak_rate(1, 40);
  round(200, 500);  // 20 %: 40 - 20 is raised to 30
  EXPECT_TRUE(console_.contains("HwlThrottle[L]: LeakRate value of 30 (LastFifoLevel = 0)\r\n")) << console_.text();
  chip::strmif::set_leak_rate(1, 400);
  round(800, 500);  // 80 %: (400 + 200) x 2 is held at 1024
  EXPECT_TRUE(console_.contains("HwlThrottle[H]: LeakRate value of 1024 (LastFifoLevel = 200)\r\n"));
  chip::strmif::set_leak_rate(1, 77);
  round(500, 950);  // 50 % with the secondary at 95 %: 3 + 3 / 10
  EXPECT_TRUE(console_.contains("HwlThrottle[B]: LeakRate value of 3 (LastFifoLevel = 800)\r\n"));
  EXPECT_EQ(levels_.calls.back(), std::make_pair(500, 950));
  EXPECT_EQ(chip::strmif::leak_rate(1), 77u) << "the rate is reported, not written";
  // An inactive buffer skips the round, callback included.
  script().b.active = 0;
  round(100, 100, false);
  EXPECT_FALSE(console_.contains("LastFifoLevel = 500"));
}

// The leak-rate field of each bus-master input (0x7010 for input 1, 0x7014
// for input 2) sits above the register's low 16 bits, which a write keeps.
TEST_F(Throttle, TheLeakRateFieldOfEachInputKeepsTheRegistersLowBits) {
  struct Case {
    uint32_t input, reg, other;
  };
  for (const Case c : {Case{0, 0x7010, 0x7014}, Case{1, 0x7014, 0x7010}}) {
    SCOPED_TRACE(c.input);
    chip::reg_poke(c.reg, 0x0011C234u);
    chip::reg_poke(c.other, 0x00338000u);
    FwThrottleSetLeakRate(0, c.input, 0x5A);
    EXPECT_EQ(chip::reg_peek(c.reg), 0x005AC234u);
    EXPECT_EQ(chip::reg_peek(c.other), 0x00338000u) << "the other input's register";
    EXPECT_EQ(FwThrottleGetLeakRate(c.input, 0), 0x5Au);
  }
}

TEST_F(Throttle, CloseEndsTheThread) {
  ASSERT_EQ(FwThrottleProcedure(context_, kPipe, kA, nullptr, 0, level_callback, &levels_), 0);
  ASSERT_NE(context_->throttle[0].thread, nullptr);
  round(10, 0);
  close_now();
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_TRUE(console_.contains("HwlClose(): Throttle not disabled for BM input 1\r\n"));
  EXPECT_TRUE(
      console_.contains("FwThrottleProcedure(0) thread terminating, Synchronization Semaphore is released\r\n"));
  const uint32_t sleeps = g_round_sleeps;
  const size_t calls = levels_.count();
  pc::advance(100 * kMs);
  EXPECT_EQ(g_round_sleeps, sleeps) << "no round runs any more";
  EXPECT_EQ(levels_.count(), calls);
}

}  // namespace
