// The analogue decoder's monitoring half on the host board: the AGC
// message, event callbacks driven by the real monitor and callback threads
// on the engine running against the chip model, the monitor switch, the
// thread life cycle, the format-detected handler and the signal status.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/chip/models/video/vdec_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

using avdctest::AvdcBoard;

// What the capture unit's mode detection was told, and the sleeps between.
struct CaptureCalls {
  std::mutex mutex;
  std::vector<std::pair<char, uint32_t>> calls;  // 'f' off, 'n' on (handle low bits), 's' sleep (us)
  bool recording = false;
  void add(char kind, uint32_t value) {
    std::lock_guard<std::mutex> g(mutex);
    if (recording) calls.emplace_back(kind, value);
  }
};
CaptureCalls& capture() {
  static CaptureCalls c;
  return c;
}
void recording_sleeper(uint32_t us) { capture().add('s', us); }
// The threads' pauses and the hand-shake's polls give way for a moment of
// real time; the manual clock stands still.
void short_sleep(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us < 200 ? us : 200)); }

}  // namespace

// The capture unit's mode detection switches, as the decoder calls them:
// recorded in place of a capture unit.
VYR_STANDIN(int, HwlVc_ModeDetectionOff, (HWL_HANDLE h)) {
  capture().add('f', static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)));
  return 0;
}
VYR_STANDIN(int, HwlVc_ModeDetectionOn, (HWL_HANDLE h)) {
  capture().add('n', static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)));
  return 0;
}

namespace {

struct Reports {
  std::mutex mutex;
  std::vector<uint32_t> events;
  std::vector<uint32_t> get() {
    std::lock_guard<std::mutex> g(mutex);
    return events;
  }
};

void on_event(HWL_HANDLE, uint32_t event, void* user) {
  auto* r = static_cast<Reports*>(user);
  std::lock_guard<std::mutex> g(r->mutex);
  r->events.push_back(event);
}

// Moves the manual clock a millisecond at a time (each step lets the
// monitor's 1 ms wait end once) until a condition that the threads make
// true holds; bounded in board time (its steps), which a loaded host only
// makes slower.
template <typename F>
bool advance_until(F condition) {
  for (int step = 0; step < 200000 && !condition(); ++step) {
    pc::advance(1000000);
    std::this_thread::yield();
  }
  return condition();
}

class AvdcMonitor : public AvdcBoard {
 protected:
  void SetUp() override {
    AvdcBoard::SetUp();
    VyrCore_HostSetSleeper(short_sleep);
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> g(capture().mutex);
      capture().recording = false;
      capture().calls.clear();
    }
    chip::vdec::set_status(0xA0C4, 0);
    AvdcBoard::TearDown();
  }
  static void tick() { pc::advance(1000000); }  // so that each stamp differs
  std::vector<uint32_t> agc() {
    std::vector<uint32_t> out;
    for (const auto& e : avdctest::kernel(kAvdcKernelAgc)) {
      out.insert(out.end(), {e.p[0], e.p[1], e.p[2]});
    }
    return out;
  }
};

TEST_F(AvdcMonitor, AgcCodesReachTheKernelSideForCompositeConnectorsOnly) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  struct Case {
    uint32_t mode, gain;
    std::vector<uint32_t> sent;
  };
  for (const Case& c : {Case{3, 0x55, {3, 0x55, 0}}, Case{7, 0x55, {3, 0x55, 0}}, Case{2, 0x1234, {2, 0x1234, 1}},
                        Case{4, 0, {4, 0, 1}}, Case{0, 9, {0, 9, 1}}}) {
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetAgcModeEx(v, c.mode, c.gain), 0);
    EXPECT_EQ(agc(), c.sent) << "mode " << c.mode;
  }
  // The mode alone keeps the gain.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetAgcMode(v, 1), 0);
  EXPECT_EQ(agc(), (std::vector<uint32_t>{1, 9, 1}));
  uint32_t mode = 0, gain = 0;
  EXPECT_EQ(HwlAvdc_GetAgcModeEx(v, &mode, &gain), 0);
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(gain, 9u);
  EXPECT_EQ(HwlAvdc_GetAgcMode(v, nullptr), HWL_ERROR_BAD_PARAMETER);

  // S-video connector 6 stores the setting and sends nothing.
  const HwlAvdcConnectorSetup svideo = {6, {2, 7, -1, -1}, 2, 2};
  ASSERT_EQ(HwlAvdc_SetupConnector(v, &svideo), 0);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 6), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetAgcModeEx(v, 2, 0x77), 0);
  EXPECT_TRUE(agc().empty());
  EXPECT_EQ(HwlAvdc_GetAgcMode(v, &mode), 0);
  EXPECT_EQ(mode, 2u);

  // Component and VGA connectors on the component/VGA decoder neither.
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  for (uint32_t connector : {11u, 12u}) {
    ASSERT_EQ(HwlAvdc_SetConnector(y, connector), 0);
    avdctest::clear();
    EXPECT_EQ(HwlAvdc_SetAgcMode(y, 2), 0);
    EXPECT_TRUE(agc().empty()) << "connector " << connector;
  }
  AvdcProcessInstance closed{};
  EXPECT_EQ(HwlAvdc_SetAgcMode(&closed, 2), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcMonitor, LockChangesReachTheCallbackOnceEach) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  ASSERT_EQ(HwlAvdc_Start(v), 0);
  AvdcProcessContext* pc = process();
  Reports reports;
  ASSERT_EQ(HwlAvdc_CallbackEvents(v, 0x3), 0);
  ASSERT_EQ(HwlAvdc_InstallCallback(v, on_event, &reports), 0);
  EXPECT_EQ(pc->mThrdStatus, 2u) << "the monitor runs";
  const VyrCore_TaskId monitor = pc->taskThrdID;
  const VyrCore_TaskId callbacks = pi(v)->taskCallbackThrdID;
  ASSERT_TRUE(monitor && callbacks);
  ASSERT_EQ(HwlAvdc_MonitorControl(v, 1), 0);

  tick();
  chip::vdec::set_status(0xA0C4, 1u << 8);
  ASSERT_TRUE(advance_until([&] { return reports.get().size() >= 1; }));
  EXPECT_NE(instance(v)->stateInfo & kAvdcStateLocked, 0u);
  tick();
  chip::vdec::set_status(0xA0C4, 0);
  ASSERT_TRUE(advance_until([&] { return reports.get().size() >= 2; }));
  EXPECT_EQ(instance(v)->stateInfo & kAvdcStateLocked, 0u);

  // A second lock stamp while the decoder is still unlocked: taken in, not reported.
  tick();
  AvdcEventCounter(v, 0x1);
  const uint64_t stamped = instance(v)->EventTime[0];
  ASSERT_TRUE(advance_until([&] { return pi(v)->EventSnapshot[0] == stamped; }));
  EXPECT_EQ(reports.get(), (std::vector<uint32_t>{0x1, 0x2}));

  // Installing again starts nothing; the second instance reuses the monitor.
  Reports second;
  EXPECT_EQ(HwlAvdc_InstallCallback(v, on_event, &reports), 0);
  EXPECT_EQ(pi(v)->taskCallbackThrdID, callbacks);
  EXPECT_EQ(HwlAvdc_InstallCallback(y, on_event, &second), 0);
  EXPECT_EQ(pc->taskThrdID, monitor);
  EXPECT_TRUE(pi(y)->taskCallbackThrdID);
  EXPECT_NE(pi(y)->taskCallbackThrdID, callbacks);

  // Monitoring off: the engine is still served, nothing is stamped.
  ASSERT_EQ(HwlAvdc_MonitorControl(v, 4), 0);
  const uint64_t lock_time = instance(v)->EventTime[0];
  tick();
  chip::vdec::set_status(0xA0C4, 1u << 8);
  const auto* engine = static_cast<const vdec::HfwVdecState*>(HwlFramexVdecState(context_->frame));
  ASSERT_TRUE(advance_until([&] { return __atomic_load_n(&engine->lastLocked, __ATOMIC_ACQUIRE) == 1; }));
  EXPECT_EQ(instance(v)->EventTime[0], lock_time);
  EXPECT_EQ(instance(v)->stateInfo & kAvdcStateLocked, 0u);
  EXPECT_EQ(HwlAvdc_MonitorControl(v, 3), 0);
  EXPECT_EQ(pc->bMonitorActive, 0u) << "3 changes nothing";

  // A null callback stops that handle's thread only.
  EXPECT_EQ(HwlAvdc_InstallCallback(y, nullptr, nullptr), 0);
  EXPECT_FALSE(pi(y)->taskCallbackThrdID);
  EXPECT_EQ(pc->taskThrdID, monitor);

  // The last close ends both threads.
  ASSERT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_FALSE(pc->taskThrdID);
  EXPECT_EQ(pc->mThrdStatus, 0u);
  EXPECT_EQ(pc->mutexThrdID, 0u);
  EXPECT_EQ(pc->eventThrdID, 0u);
  EXPECT_FALSE(pi(v)->taskCallbackThrdID);
  EXPECT_EQ(shared()->MonitorThreadOwner, 0u) << "ownership given up";
  EXPECT_EQ(reports.get(), (std::vector<uint32_t>{0x1, 0x2}));
}

TEST_F(AvdcMonitor, TheChipsLastCloseEndsTheThreadsOfHandlesLeftOpen) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  ASSERT_EQ(HwlAvdc_Start(v), 0);
  Reports reports;
  ASSERT_EQ(HwlAvdc_CallbackEvents(v, 0x3), 0);
  ASSERT_EQ(HwlAvdc_InstallCallback(v, on_event, &reports), 0);
  ASSERT_EQ(HwlAvdc_InstallCallback(y, on_event, &reports), 0);
  ASSERT_EQ(HwlAvdc_MonitorControl(v, 1), 0);
  const VyrCore_TaskEntry callbacks = VyrCore_HostTaskEntry(pi(v)->taskCallbackThrdID);
  const VyrCore_TaskEntry monitor = VyrCore_HostTaskEntry(process()->taskThrdID);
  ASSERT_TRUE(callbacks && monitor);
  ASSERT_EQ(VyrCore_HostTaskCount(callbacks), 2);
  ASSERT_EQ(VyrCore_HostTaskCount(monitor), 1);
  // The threads at work: a lock change stamped and reported.
  tick();
  chip::vdec::set_status(0xA0C4, 1u << 8);
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        tick();
        return !reports.get().empty();
      },
      "the lock report"));
  // The handle that started the monitor closed: the monitor stays for the other.
  ASSERT_EQ(HwlAvdc_Stop(v), 0);
  ASSERT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_EQ(VyrCore_HostTaskCount(callbacks), 1);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 1);

  // The chip closed with y still open: no thread of the decoder is left to
  // read the context or the frame block once they are gone.
  ASSERT_EQ(HwlClose(context_), 0);
  context_ = nullptr;
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_HostTaskCount(callbacks), 0);
  EXPECT_EQ(VyrCore_HostTaskCount(monitor), 0);
}

TEST_F(AvdcMonitor, CallbackSettingsAndTheDirectTrigger) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  uint32_t period = 5;
  EXPECT_EQ(HwlAvdc_GetCallbackFreq(v, &period), 0);
  EXPECT_EQ(period, 0u) << "unset: the thread uses its default";
  EXPECT_EQ(HwlAvdc_SetCallbackFreq(v, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_SetCallbackFreq(v, 40), 0);
  EXPECT_EQ(HwlAvdc_GetCallbackFreq(v, &period), 0);
  EXPECT_EQ(period, 40u);
  EXPECT_EQ(HwlAvdc_GetCallbackFreq(v, nullptr), HWL_ERROR_NULL_POINTER);

  // The trigger calls on this thread, only for masked events of a set callback.
  Reports reports;
  pi(v)->cBack = on_event;
  pi(v)->userContext = &reports;
  EXPECT_EQ(AvdcTriggerCallback(v, kAvdcEventStarted), 0);
  ASSERT_EQ(HwlAvdc_CallbackEvents(v, kAvdcEventStarted), 0);
  EXPECT_EQ(AvdcTriggerCallback(v, kAvdcEventStarted), 0);
  EXPECT_EQ(AvdcTriggerCallback(v, kAvdcEventStopped), 0);
  EXPECT_EQ(reports.get(), (std::vector<uint32_t>{kAvdcEventStarted}));
  pi(v)->cBack = nullptr;

  // Only the time-stamped events have a time.
  tick();
  AvdcEventCounter(v, 0x10000);
  EXPECT_NE(instance(v)->EventTime[12], 0u);
  uint64_t before[kAvdcEventTimes];
  std::memcpy(before, instance(v)->EventTime, sizeof before);
  tick();
  AvdcEventCounter(v, kAvdcEventStarted);
  EXPECT_EQ(std::memcmp(before, instance(v)->EventTime, sizeof before), 0);

  for (auto call : {+[](HWL_HANDLE h) { return HwlAvdc_CallbackEvents(h, 1); },
                    +[](HWL_HANDLE h) { return HwlAvdc_MonitorControl(h, 1); },
                    +[](HWL_HANDLE h) { return HwlAvdc_InstallCallback(h, nullptr, nullptr); },
                    +[](HWL_HANDLE h) { return AvdcTriggerCallback(h, 1); }}) {
    AvdcProcessInstance closed{};
    EXPECT_EQ(call(&closed), HWL_ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcMonitor, SignalStatusAndLockRetry) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  uint32_t value = 9;
  EXPECT_EQ(HwlAvdc_GetSignalStatusExt(v, 5, &value), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_GetSignalStatusExt(v, 2, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlAvdc_GetSignalStatusExt(y, 0, &value), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(value, 9u) << "nothing written";
  avdctest::fail_host(vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 5);
  EXPECT_EQ(HwlAvdc_GetSignalStatusExt(v, 2, &value), HWL_AVDC_ERROR_ENGINE);
  EXPECT_EQ(value, 9u);
  EXPECT_EQ(AvdcLockRetry(v, 0, 0, 70), 1);
  EXPECT_EQ(AvdcLockRetry(v, 0, 1, 70), 0);
  EXPECT_EQ(AvdcLockRetry(v, 4, 1, 70), 0) << "failed reads count as unlocked";
  EXPECT_EQ(AvdcLock(v), 0);
  avdctest::clear_failures();
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcMonitor, FormatDetectedAppliesANewStandardAroundPausedModeDetection) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  HWL_HANDLE vc = reinterpret_cast<HWL_HANDLE>(0x5000);
  ASSERT_EQ(HwlAvdc_Connect(y, HWL_VC, vc), 0);
  ASSERT_NE(instance(y)->stateInfo & kAvdcStateAutoDetect, 0u);
  const uint32_t word = AvdcCollectWord(1) | kAvdcKernelFormatDetected << 5 | 1;
  uint32_t payload[20] = {530};
  VyrCore_HostSetSleeper(recording_sleeper);
  auto push = [&] {
    {
      std::lock_guard<std::mutex> g(capture().mutex);
      capture().calls.clear();
      capture().recording = true;
    }
    avdctest::clear();
    Avdc_MsgDispatcher(pi(y), word, payload);
    std::lock_guard<std::mutex> g(capture().mutex);
    capture().recording = false;
    return capture().calls;
  };
  tick();
  const auto first = push();
  using Calls = std::vector<std::pair<char, uint32_t>>;
  EXPECT_EQ(first, (Calls{{'f', 0x5000}, {'s', 100000}, {'n', 0x5000}}));
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 530u);
  EXPECT_NE(instance(y)->EventTime[5], 0u) << "standard detected stamped";
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD).size(), 1u);

  EXPECT_TRUE(push().empty()) << "the same standard again";
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD).empty());
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  EXPECT_EQ(push(), first) << "after a connector was set";

  // Other opcodes, and an instance without automatic detection, change nothing.
  payload[0] = 0;
  Avdc_MsgDispatcher(pi(y), AvdcCollectWord(1) | 4 << 5, payload);
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 530u);
  instance(y)->stateInfo &= ~kAvdcStateAutoDetect;
  EXPECT_TRUE(push().empty());
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 530u);
  instance(y)->stateInfo |= kAvdcStateAutoDetect;
  // No format: the standard is forgotten and a component connector restarts detection.
  tick();
  const uint64_t stamped = instance(y)->EventTime[5];
  EXPECT_TRUE(push().empty());
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 0u);
  EXPECT_NE(instance(y)->EventTime[5], stamped);
  VyrCore_HostSetSleeper(short_sleep);
  EXPECT_EQ(HwlAvdc_Disconnect(y, HWL_VC, vc), 0);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

}  // namespace
