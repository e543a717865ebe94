// The channel map's thread and tune job with the test as the PSIP thread:
// a channel confirmed by the virtual channel table, one that never is (the
// 2 s wait, the PSIP service's time-out, the bounded wait for its
// resolution), quick requests, the fast switch within a multiplex, the
// failures of the tune, the pause, the scan states, the medium and band
// queries, and the start's failures.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "tvapp/TMW/CM/cm_thread_testing.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using cmthread::Channel;
using cmthread::Event;
using Words = std::vector<int32_t>;

::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new cmthread::MachineEnvironment);

constexpr uint32_t kFreq = CM_EVENT_FREQUENCY_SET;
constexpr uint32_t kAcquired = CM_EVENT_CHANNEL_ACQUIRED;

class CmTune : public cmthread::CmThread {
 protected:
  void SetUp() override {
    CmThread::SetUp();
    ASSERT_NE(insert({10, 1, 2, 1}), nullptr);
    ASSERT_NE(insert({10, 2, 2, 2}), nullptr);
  }
  // Tunes 10-1 under transaction t and confirms it with 10-1 and 10-2.
  void tune_confirmed(int32_t t) {
    ASSERT_EQ(CM_SetChannel(cm_, t, 10, 1), 0);
    ASSERT_TRUE(called("PSIP_SetCurrentChannel"));
    confirm(2, {{10, 1, 2, 1}, {10, 2, 2, 2}});
    ASSERT_TRUE(idle());
    const Event e16 = next_event();
    EXPECT_EQ(e16.id, kFreq);
    EXPECT_EQ(e16.words, (Words{t, 10, 1, 2, 57000}));
    const Event e11 = next_event();
    EXPECT_EQ(e11.id, kAcquired);
    EXPECT_EQ(e11.words, (Words{t, 10, 1, 0}));
  }
};

TEST_F(CmTune, AChannelConfirmedByTheTableIsTunedAndAcquired) {
  tune_confirmed(7);
  EXPECT_EQ(words("BCM_SetLockType"), (Words{0, 2}));
  EXPECT_EQ(words("BCM_SetFrequency"), (Words{0, 57000, 2}));
  EXPECT_EQ(words("PSIP_StartAcquisition"), (Words{0x0008, 1, 1, 2}));
  EXPECT_EQ(words("PSIP_SetCurrentChannel"), (Words{0x0008, 7, 10, 1}));
  EXPECT_EQ(qetest::recorded({"PSIP_StopAcquisition", "BCM_SetLockType", "BCM_SetFrequency", "PSIP_StartAcquisition",
                              "PSIP_SetCurrentChannel"}),
            (std::vector<std::string>{"PSIP_StopAcquisition", "BCM_SetLockType", "BCM_SetFrequency",
                                      "PSIP_StartAcquisition", "PSIP_SetCurrentChannel"}));
  EXPECT_EQ(steps::count("PSIP_Timeout"), 0u);
  EXPECT_EQ(queued(), 0u) << "the batch's end adds no second report";
  CmChannelKey k{};
  EXPECT_EQ(CM_GetCurrentVirtualChannel(cm_, &k), 0);
  EXPECT_EQ(k, (CmChannelKey{10, 1}));
}

TEST_F(CmTune, AnUnconfirmedChannelEndsIn26AfterTheWaitsEvenWithoutTheResolutionReport) {
  struct Case {
    const char* what;
    int32_t extension;
    bool resolution_reported;
    uint64_t at_least_ms;
    uint64_t below_ms;
  };
  const Case cases[] = {
      {"the resolution is reported", 500, true, 2000, 5500},
      {"no report: the resolution time and the extension", 500, false, 2000 + 3000 + 500, 9000},
      {"no report: an extension below 0 shortens nothing", -2000, false, 2000 + 3000, 9000},
  };
  int32_t t = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps::clear();
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(cmthread::kPsip));
    steps::output("PSIP_Timeout", 1, &c.extension, sizeof c.extension);
    const uint64_t start = pc::now_ns();
    start_pump();
    ASSERT_EQ(CM_SetChannel(cm_, ++t, 10, 1), 0);
    if (c.resolution_reported) {
      ASSERT_TRUE(called("PSIP_Timeout"));
      EXPECT_EQ(cm_signal_resolution_done(cm_), 0);
    }
    EXPECT_EQ(next_event().words, (Words{t, 10, 1, 2, 57000}));
    const Event e = next_event();
    const uint64_t elapsed = (pc::now_ns() - start) / cmthread::kMs;
    stop_pump();
    EXPECT_EQ(e.id, kAcquired);
    EXPECT_EQ(e.words, (Words{t, 10, 1, 26}));
    EXPECT_GE(elapsed, c.at_least_ms);
    EXPECT_LT(elapsed, c.below_ms);
    EXPECT_EQ(steps::count("PSIP_Timeout"), 1u);
    ASSERT_TRUE(idle());
  }
  EXPECT_EQ(CM_Stop(cm_), 0) << "the thread is free again";
  EXPECT_EQ(thread_state(), CM_THREAD_PAUSED);
}

// A start right after a pause and a new pause request are each answered:
// the thread's end of the first pause does not swallow the second.
TEST_F(CmTune, PausesRequestedRightAfterAStartAreEachAnswered) {
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(CM_Stop(cm_), 0);
    ASSERT_EQ(thread_state(), CM_THREAD_PAUSED);
    ASSERT_EQ(CM_Start(cm_), 0);
  }
}

TEST_F(CmTune, OfTwoQuickRequestsTheLastWinsAndEachReportCarriesItsOwnId) {
  start_pump(1);  // a running wait sees the new request at its next round
  ASSERT_EQ(CM_SetChannel(cm_, 1, 10, 1), 0);
  ASSERT_EQ(CM_SetChannel(cm_, 2, 10, 2), 0);
  ASSERT_TRUE(qetest::eventually([&] { return words("PSIP_SetCurrentChannel") == Words{0x0008, 2, 10, 2}; }));
  confirm(2, {{10, 1, 2, 1}, {10, 2, 2, 2}});
  ASSERT_TRUE(idle());
  stop_pump();
  EXPECT_EQ(steps::count("PSIP_Timeout"), 0u);
  std::vector<Event> events;
  while (queued() > 0) events.push_back(next_event());
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back().id, kAcquired);
  EXPECT_EQ(events.back().words, (Words{2, 10, 2, 0}));
  for (const Event& e : events) {
    ASSERT_GE(e.words.size(), 4u);
    EXPECT_EQ(e.words[2], e.words[0]) << "transaction 1 is 10-1, transaction 2 is 10-2";
    if (e.id == kAcquired && e.words[0] == 1) {
      EXPECT_EQ(e.words[3], 26) << "the first tune was cut short";
    }
  }
}

TEST_F(CmTune, AnotherConfirmedChannelOfTheMultiplexNeedsNoTune) {
  tune_confirmed(7);
  const uint32_t frequency = 57000;
  steps::output("BCM_GetFrequency", 1, &frequency, sizeof frequency);
  const uint64_t tunes = steps::count("BCM_SetFrequency");
  const uint64_t stops = steps::count("PSIP_StopAcquisition");
  ASSERT_EQ(CM_SetChannel(cm_, 8, 10, 2), 0);
  EXPECT_EQ(next_event().words, (Words{8, 10, 2, 2, 57000}));
  EXPECT_EQ(next_event().words, (Words{8, 10, 2, 0}));
  ASSERT_TRUE(idle());
  EXPECT_EQ(steps::count("BCM_SetFrequency"), tunes);
  EXPECT_EQ(steps::count("PSIP_StopAcquisition"), stops);
  EXPECT_EQ(words("PSIP_SetCurrentChannel"), (Words{0x0008, 8, 10, 2}));
}

TEST_F(CmTune, TheTuneReportsWhyItFailed) {
  struct Case {
    const char* what;
    int32_t modulation;  // of physical channel 2
    int32_t major, minor;
    int32_t start_result;  // of PSIP_StartAcquisition
    bool frequency_set;    // event 16 comes first
    int32_t reason;
  };
  const Case cases[] = {
      {"a modulation the front end has no format for", 5, 10, 1, 0, false, 13},
      {"a channel that is not in the map", 4, 10, 9, 0, false, 26},
      {"the acquisition cannot start", 4, 10, 1, 0x20000007, true, 0x20000007},
      {"an analogue channel needs no table", 1, 30, -2, 0, true, 0},
  };
  ASSERT_NE(insert({30, -2, 2, 0, CM_SERVICE_ANALOG, 0}), nullptr);
  int32_t t = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps::clear();
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(cmthread::kPsip));
    steps::answer("PSIP_StartAcquisition", c.start_result);
    inst_->map->physical[2].modulation = c.modulation;
    ASSERT_EQ(CM_SetChannel(cm_, ++t, c.major, c.minor), 0);
    if (c.frequency_set) {
      EXPECT_EQ(next_event().id, kFreq);
    }
    const Event e = next_event();
    EXPECT_EQ(e.id, kAcquired);
    EXPECT_EQ(e.words, (Words{t, c.major, c.minor, c.reason}));
    ASSERT_TRUE(idle());
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(steps::count("PSIP_SetCurrentChannel"), 0u);
  }
}

TEST_F(CmTune, AProgramNumberLearntFromTheTableIsReportedAs113) {
  CM_VIRTUAL_CHANNEL* r = find(10, 1);
  r->data.flags &= ~CM_FLAG_PROGRAM_NUMBER;  // tuned before its program number was known
  ASSERT_EQ(CM_SetChannel(cm_, 5, 10, 1), 0);
  ASSERT_TRUE(called("PSIP_SetCurrentChannel"));
  confirm(2, {{10, 1, 2, 1}});
  ASSERT_TRUE(idle());
  EXPECT_EQ(next_event().id, kFreq);
  EXPECT_EQ(next_event().words, (Words{5, 10, 1, CM_ACQUIRED_PROGRAM_LEARNT}));
}

TEST_F(CmTune, StopEndsTheWaitsEarlyAndPausesTheThread) {
  for (const bool in_resolution_wait : {false, true}) {
    SCOPED_TRACE(in_resolution_wait ? "waiting for the resolution" : "waiting for the table");
    ASSERT_EQ(CM_Start(cm_), 0);
    steps::clear();
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(cmthread::kPsip));
    // The waits look at the flags every 100 ms of the clock.
    const uint64_t start = pc::now_ns();
    start_pump();
    ASSERT_EQ(CM_SetChannel(cm_, 3, 10, 1), 0);
    ASSERT_TRUE(called(in_resolution_wait ? "PSIP_Timeout" : "PSIP_SetCurrentChannel"));
    EXPECT_EQ(CM_Stop(cm_), 0);
    const uint64_t elapsed = (pc::now_ns() - start) / cmthread::kMs;
    stop_pump();
    EXPECT_LT(elapsed, in_resolution_wait ? 2000u + 3000u : 2000u) << "ended early";
    EXPECT_EQ(steps::count("PSIP_Timeout"), in_resolution_wait ? 1u : 0u);
    EXPECT_EQ(thread_state(), CM_THREAD_PAUSED);
    EXPECT_EQ(next_event().id, kFreq);
    EXPECT_EQ(next_event().words, (Words{3, 10, 1, 26}));
    EXPECT_EQ(words("PSIP_StopAcquisition"), (Words{0x0008}));
    CmChannelKey k{};
    EXPECT_EQ(CM_GetCurrentVirtualChannel(cm_, &k), 0);
    EXPECT_EQ(k, (CmChannelKey{-2, -2}));
    EXPECT_EQ(CM_SetChannel(cm_, 4, 10, 1), CM_ERROR_BUSY) << "paused";
    EXPECT_EQ(inst_->flags, 0u);
  }
}

TEST_F(CmTune, ScanStatesRefuseRequestsAndScanJobsRunOnTheThread) {
  struct Case {
    int32_t state;
    int32_t result;
  };
  // clang-format off
  const Case cases[] = {{CM_THREAD_FULL_SCAN, 91}, {CM_THREAD_SINGLE_SCAN, 91}, {CM_THREAD_AUTODETECT_SCAN, 91},
                        {CM_THREAD_PAUSED, 91}};
  // clang-format on
  for (const Case& c : cases) {
    {
      AceMutexGuard lock(&inst_->mutex);
      inst_->thread_state = c.state;
    }
    EXPECT_EQ(CM_SetChannel(cm_, 1, 10, 1), c.result) << c.state;
    EXPECT_EQ(CM_StartScan(cm_, 2, 0, 1, 0), c.result) << c.state;
    EXPECT_EQ(CM_ScanSingleChannel(cm_, 2, 2), c.result) << c.state;
  }
  {
    AceMutexGuard lock(&inst_->mutex);
    inst_->thread_state = CM_THREAD_IDLE;
  }
  EXPECT_EQ(CM_SetChannel(cm_, 1, -1, 1), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(CM_SetChannel(cm_, 1, 1, -3), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(CM_StartScan(cm_, 7, 0, 0, 0), CM_ERROR_BAD_SCAN_TYPE);
  EXPECT_EQ(CM_ScanSingleChannel(cm_, 2, 0), CM_ERROR_BAD_SCAN_TYPE);
  EXPECT_EQ(CM_ScanSingleChannel(cm_, 2, 3), 1) << "an RF-band scan on an antenna map";
  // Each scan job ends with its own event (nothing locks here).
  const auto last_event = [&]() {
    Event e{0, {}};
    for (Event x = next_event(); x.id != 0; x = next_event()) {
      e = x;
      if (x.id != CM_EVENT_SCAN_PROGRESS) break;
    }
    return e;
  };
  EXPECT_EQ(CM_StartScan(cm_, 1, 9, 0, 1), 0);
  EXPECT_EQ(last_event().words, (Words{0, 135, 0}));
  ASSERT_TRUE(idle());
  EXPECT_EQ(inst_->scan_medium, 6);
  EXPECT_EQ(inst_->scan_value, 9);
  EXPECT_EQ(inst_->scan_mode, 1);
  EXPECT_EQ(CM_StartScan(cm_, 0, 0, 0, 0), 0);
  EXPECT_EQ(last_event().id, CM_EVENT_AUTODETECT_FAILED);
  ASSERT_TRUE(idle());
  EXPECT_EQ(CM_ScanSingleChannel(cm_, 0x10022, 2), 0);
  const Event discovery = last_event();
  EXPECT_EQ(discovery.id, CM_EVENT_DISCOVERY_DONE);
  ASSERT_FALSE(discovery.words.empty());
  EXPECT_EQ(discovery.words[1], 0x22);
  ASSERT_TRUE(idle());
  EXPECT_EQ(inst_->scan_medium, 0x22);
}

TEST_F(CmTune, MediumAndBandFollowTheMediumCode) {
  struct Case {
    int32_t code;
    int32_t band_result, band;
    int32_t medium_result, cable;
    int32_t kind, kind_cable;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 0, 14, 0, 2, 0},   {1, 0, 1, 14, 0, 2, 1},  {2, 0, 3, 14, 0, 2, 1}, {3, 0, 2, 14, 0, 2, 1},
      {5, 14, 0, 0, 0, 1, 0},   {6, 14, 0, 0, 1, 1, 1},  {255, 0, 0, 0, 0, 3, 0}, {7, 14, 0, 14, 0, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    inst_->map->medium = c.code;
    int32_t band = -1, cable = -1, kind = -1, kind_cable = -1;
    EXPECT_EQ(CM_GetRfBand(cm_, &band), c.band_result) << c.code;
    if (c.band_result == 0) {
      EXPECT_EQ(band, c.band) << c.code;
    }
    EXPECT_EQ(CM_GetMedium(cm_, &cable), c.medium_result) << c.code;
    if (c.medium_result == 0) {
      EXPECT_EQ(cable, c.cable) << c.code;
    }
    EXPECT_EQ(CM_GetMediumState(cm_, &kind, &kind_cable), 0);
    EXPECT_EQ(kind, c.kind) << c.code;
    EXPECT_EQ(kind_cable, c.kind_cable) << c.code;
  }
  EXPECT_EQ(CM_GetRfBand(0x0006, nullptr), CM_ERROR_BAD_HANDLE);
  EXPECT_EQ(CM_GetRfBand(cm_, nullptr), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(CM_SetMedium(cm_, 2, 1), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(CM_SetMedium(cm_, 1, 1), 0);
  EXPECT_EQ(inst_->map->medium, 6);
  EXPECT_EQ(inst_->header.medium, 6u) << "stored";
  EXPECT_EQ(CM_SetMedium(cm_, 0, 0), 0);
  EXPECT_EQ(inst_->map->medium, 5);
  EXPECT_EQ(inst_->header.medium, 6u) << "not stored";
}

TEST_F(CmTune, SignalQualityAndFineTuningGoThroughTheTuner) {
  uint8_t q = 0;
  EXPECT_EQ(CM_GetSignalQuality(cm_, &q), CM_ERROR_NO_QUALITY) << "no channel is current";
  tune_confirmed(7);
  const uint32_t record[6] = {70, 0x1234, 0, 0, 0, 2};
  steps::output("BCM_GetSignalQuality", 1, record, sizeof record);
  EXPECT_EQ(CM_GetSignalQuality(cm_, &q), 0);
  EXPECT_EQ(q, 0x34);
  EXPECT_EQ(CM_GetSignalQuality(cm_, nullptr), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(CM_SetAFT(cm_, 1), 0);
  EXPECT_EQ(words("BCM_EnableAFT"), (Words{1}));
  const uint32_t on = 1;
  steps::output("BCM_IsAFTEnabled", 1, &on, sizeof on);
  EXPECT_EQ(CM_SetAFT(cm_, 1), 0);
  EXPECT_EQ(steps::count("BCM_EnableAFT"), 1u) << "already on";
  EXPECT_EQ(inst_->tuner, 1);
}

// The kernel's events: how many more can be made now.
uint32_t free_events() {
  std::vector<uint32_t> made;
  for (uint32_t id; (id = VyrCore_EventCreate(0, 0)) != 0;) made.push_back(id);
  for (uint32_t id : made) VyrCore_EventDelete(id);
  return static_cast<uint32_t>(made.size());
}

TEST_F(CmTune, TheStartLeavesNothingHalfMadeWhenItFails) {
  uint32_t h = 0;
  EXPECT_EQ(CM_Initialize(cmthread::kMapId, 1000, &h), 1) << "instance 0 exists";
  EXPECT_EQ(h, 0xFFFFFFFFu);
  EXPECT_NE(find(10, 1), nullptr) << "the instance is untouched";
  ASSERT_EQ(CM_Terminate(cm_), 0);
  EXPECT_EQ(cm_instance(cm_), nullptr);

  const uint32_t before = free_events();
  std::vector<uint32_t> held;
  while (held.size() + 3 < before) held.push_back(VyrCore_EventCreate(0, 0));  // three of the four left
  h = 0;
  EXPECT_EQ(CM_Initialize(cmthread::kMapId, 1000, &h), 2);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  EXPECT_EQ(cm_instance(0x0005), nullptr);
  EXPECT_EQ(free_events(), 3u) << "its events were given back";
  for (uint32_t id : held) VyrCore_EventDelete(id);
  EXPECT_EQ(free_events(), before);
  ASSERT_EQ(CM_Initialize(cmthread::kMapId, 1000, &cm_), 0);
  EXPECT_EQ(cm_, 0x0005u);
  inst_ = cm_instance(cm_);
  EXPECT_EQ(thread_state(), CM_THREAD_IDLE);
}

}  // namespace
