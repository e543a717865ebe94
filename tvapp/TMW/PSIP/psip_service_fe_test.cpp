// The PSIP service on a channel tuned through the chip model's RF
// environment: an 8-VSB source at 57 MHz carries atsc-av-psip.ts, the
// channel map's tune job tunes the real front end through board control's
// front-end control (the tuner's four tuning entries are routed to it by
// link-time wrappers, CM/cm_fe_testing.cpp), the demodulator's TS output
// reaches port B through the board's wire once it locks, and the service's
// engine reads the tables off the demultiplexer. A scan previews the channel
// it found on the real stream manager (AVSM/preview_watch_testing.h).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_lifetime_testing.h"
#include "tvapp/TMW/AVSM/preview_watch_testing.h"
#include "tvapp/TMW/QE/testing/long_stream_testing.h"
#include "tvapp/TMW/CM/cm_scan.h"
#include "tvapp/TMW/PSIP/psip_service_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include <ctime>

namespace {

using namespace psiptest;

class PsipServiceTuned : public ServiceBoard {
 protected:
  void SetUp() override {
    ServiceBoard::SetUp();
    if (HasFatalFailure()) return;
    // The chip library's sleeps are the board clock's: an advance stops at
    // their ends and lets the sleeper run on first, so the front end's
    // status thread, the tune job's waits and the stream's packets keep
    // their pace relative to each other.
    VyrCore_HostSetSleeper(board::sleep_piece_us);
    clock_running_ = true;
    clock_ = std::thread([this] {
      while (clock_running_.load()) {
        board::settle();
        pc::advance(clock_step_ns_.load());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    ASSERT_EQ(Hwl_Open(0, &context_), 0);
    bcm_HostSetHwlContext(context_);
    bcm_fe_HostForget();
    ASSERT_EQ(bcm_fe_open(), 0);
    front_end_ = true;
  }
  void TearDown() override {
    previewtest::hold_teardown_for_picture(false);
    avsmlife::end_before_power_off();
    if (front_end_) {
      EXPECT_EQ(bcm_fe_close(), 0);
    }
    bcm_HostSetHwlContext(nullptr);
    bcm_fe_HostForget();
    VyrCore_HostSetSleeper(no_sleep);
    clock_running_ = false;
    if (clock_.joinable()) clock_.join();
    ServiceBoard::TearDown();
  }

  // The test stream at 57 MHz (8-VSB) in the RF environment; a scan's
  // preview comes after about two of the file's three seconds, so a scan
  // plays the file four times in a row as one stream.
  static void add_test_stream(int copies = 1) {
    chip::rf::RfSource s{};
    s.frequency_hz = 57000000;
    s.format = 2;  // 8-VSB
    const std::string file = ts_path("atsc-av-psip.ts");
    std::snprintf(s.ts_file, sizeof s.ts_file, "%s",
                  copies > 1 ? streamtest::repeated(file, copies).c_str() : file.c_str());
    s.snr_tenths_db = 300;
    s.agc = 0x4000;
    ASSERT_GE(chip::rf::add_source(s), 0);
  }

  // An antenna scan (the medium cleared, every kind of channel) of the RF
  // band with the test stream on channel 2, the stream manager's previews
  // played by its instance 0 (started as the engine starts it); the path's
  // events until the scan is done. The multiplex on channel 2 is read while
  // the stream plays; past it, the empty channels cost only the lock checks
  // and the clock may race.
  std::vector<Event> scan_the_test_stream() {
    std::vector<Event> events;
    add_test_stream(4);
    if (HasFatalFailure()) return events;
    previewtest::clear();
    previewtest::hold_teardown_for_picture(true);
    start_stream_manager();
    if (HasFatalFailure()) return events;
    init();
    EXPECT_EQ(CM_Start(cm_), 0);
    EXPECT_EQ(CM_StartScan(cm_, 2, 1, 1, 1), 0);
    EXPECT_TRUE(eventually(
        [&] {
          for (Event& x : take_events(kPath0)) {
            if (x.id == CM_EVENT_SCAN_PROGRESS && x.words().size() > 3 && x.words()[3] == 2) clock_step_ns_ = 500000000;
            events.push_back(std::move(x));
          }
          return !of(events, CM_EVENT_SCAN_DONE).empty();
        },
        600000))
        << journal();
    clock_step_ns_ = 1000000;
    return events;
  }

  // The stream manager's memory and instance 0, as the engine's start makes
  // them. The module lives for its process, so a process runs one test that
  // starts it (each such test has a suite, and a ctest entry, of its own).
  void start_stream_manager() {
    static bool started = false;
    if (started) GTEST_SKIP() << "the stream manager lives for its process: this scan runs in a process of its own";
    started = true;
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    const AvsmDigitalResource digital{8};
    const AvsmAnalogResource analog{16, 512};
    uint32_t handle = 0;
    ASSERT_EQ(AVSM_Initialize(0, &digital, &analog, &handle), 0);
    ASSERT_EQ(handle, 7u);
  }

  HwlProcessContext* context_ = nullptr;
  bool front_end_ = false;
  std::atomic<bool> clock_running_{false};
  std::atomic<uint64_t> clock_step_ns_{1000000};  // per 100 us
  std::thread clock_;
};

TEST_F(PsipServiceTuned, TheChannelTunedOnTheRfSourceFillsTheMapAndPostsItsProgramAndTime) {
  ASSERT_NO_FATAL_FAILURE(add_test_stream());

  init();
  ASSERT_EQ(CM_Start(cm_), 0);
  CM_CHANNEL_DATA d{};
  d.flags = CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER | CM_FLAG_SOURCE_ID;
  d.program_number = 3;
  d.source_id = 1;
  d.status = CM_SERVICE_DIGITAL_TV;
  {
    AceMutexGuard lock(&inst_->map->mutex);
    ASSERT_NE(cm_insert_channel(inst_, 10, 1, 2, 0, &d, 0), nullptr);
  }
  ASSERT_EQ(CM_SetChannel(cm_, 7, 10, 1), 0);

  // The tune job tuned the front end and started a viewing acquisition of
  // physical channel 2 with the terrestrial table, then gave 10-1 as the
  // current channel of transaction 7.
  ASSERT_TRUE(eventually([&] { return psip_instance(kPsip0)->channel_set == 1; })) << journal();
  uint32_t khz = 0, demod = 0;
  fe_GetFrequency(&khz, &demod);
  EXPECT_EQ(khz, 57000u);
  EXPECT_EQ(demod, BCM_DEMOD_8VSB);
  EXPECT_EQ(chip::rf::tuned_hz() / 100000, 570u) << "the tuner's PLL is on the source";
  EXPECT_EQ(psip_instance(kPsip0)->state, PSIP_STATE_ACQUIRING);
  const SiEngineInstance* e = engine(kPsip0);
  // The engine takes the current channel from its command ring.
  ASSERT_TRUE(eventually([&] { return e->transaction == 7u && e->major_given == 10 && e->minor_given == 1; }));
  EXPECT_EQ(e->tune, 1u);
  EXPECT_EQ(e->vct_selection, 1u);
  EXPECT_EQ(e->physical_channel, 2u);

  // Once the demodulator locks, the wire plays the source's stream into
  // port B in the stream's own time.
  ASSERT_TRUE(eventually([] { return fe_GetLockStatus() == 1; })) << "the front end locks on the multiplex";
  ASSERT_TRUE(eventually([] {
    return chip::tsp_packet::packet_count(chip::tsp_packet::kPortB) != 0 &&
           chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) ==
               chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
  })) << chip::tsp_packet::packets_played(chip::tsp_packet::kPortB);
  EXPECT_STREQ(chip::ts_wiring::feeding_file(), ts_path("atsc-av-psip.ts").c_str());

  // The stream is live: the engine stops and starts its filters while
  // packets keep coming, so a section may meet a stopped filter. What the
  // path gets is the channel's confirmation, its program and the time.
  std::vector<Event> events;
  ASSERT_TRUE(eventually([&] {
    for (Event& x : take_events(kPath0)) events.push_back(std::move(x));
    return !of(events, CM_EVENT_CHANNEL_ACQUIRED).empty() && !of(events, PSIP_EVENT_PIDS).empty() &&
           !of(events, PSIP_EVENT_TIME).empty();
  })) << journal();
  ASSERT_TRUE(eventually([&] {
    uint32_t free = 0;
    return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
  }));
  uint32_t completed = 0, zero = 1;
  ASSERT_EQ(PSIP_GetStatus(kPsip0, &completed, &zero), 0);  // the last notification is carried out
  EXPECT_GE(completed, 1u);
  EXPECT_EQ(zero, 0u);
  for (Event& x : take_events(kPath0)) events.push_back(std::move(x));

  // The map: 10-1 .. 10-4 of the TVCT.
  struct Expected {
    int32_t minor;
    const char* name;
  };
  for (const Expected& x :
       {Expected{1, "KULX   "}, Expected{2, "TelXito"}, Expected{3, "LightTV"}, Expected{4, "Quest  "}}) {
    SCOPED_TRACE(x.minor);
    uint16_t mask = 0;
    CM_CHANNEL_DATA got{};
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 10, x.minor, &mask, &got, nullptr), 0);
    EXPECT_EQ(std::string(got.name, 7), x.name);
    EXPECT_EQ(got.program_number, 2 + x.minor);
    EXPECT_EQ(got.source_id, x.minor);
    EXPECT_EQ(got.status & CM_STATUS_SERVICE_MASK, CM_SERVICE_DIGITAL_TV);
  }

  const auto set = of(events, CM_EVENT_FREQUENCY_SET);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].words(), (std::vector<int32_t>{7, 10, 1, 2, 57000}));
  const auto acquired = of(events, CM_EVENT_CHANNEL_ACQUIRED);
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].words(), (std::vector<int32_t>{7, 10, 1, 0})) << "10-1 confirmed, the batch ended";
  const auto pids = of(events, PSIP_EVENT_PIDS);
  ASSERT_FALSE(pids.empty());
  const auto* p = pids[0].as<SiProgramRecord>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->transaction_id, 7u);
  EXPECT_EQ(p->program_number, 3u);
  EXPECT_EQ(p->video_pid, 0x31u);
  EXPECT_EQ(p->pcr_pid, 0x31u);
  ASSERT_EQ(p->audio_count, 1u);
  EXPECT_EQ(p->audio->pid, 0x34u);

  const auto times = of(events, PSIP_EVENT_TIME);
  EXPECT_EQ(times[0].words()[0], 1236854919);
  EXPECT_EQ(times[0].words()[1], 18);

  void* record = nullptr;
  ASSERT_EQ(PSIP_GetSystemTime(kPsip0, &record), 0);
  const auto* t = static_cast<const SiSystemTime*>(record);
  EXPECT_EQ(t->gps_seconds, 1236854919u);
  EXPECT_EQ(t->gps_utc_offset, 18u);
  VyrCore_MemFree(record);
}

// The scans, each in a process of its own (the stream manager's lifetime).
class PsipServiceScan : public PsipServiceTuned {};
class PsipServiceScanClock : public PsipServiceTuned {};

TEST_F(PsipServiceScan, AnAntennaScanOfTheRfBandFillsTheMapFromTheMultiplex) {
  const std::vector<Event> events = scan_the_test_stream();
  if (IsSkipped()) return;
  ASSERT_FALSE(of(events, CM_EVENT_SCAN_DONE).empty());

  const auto done = of(events, CM_EVENT_SCAN_DONE);
  EXPECT_EQ(done[0].words(), (std::vector<int32_t>{0, 69, 4}));
  const auto progress = of(events, CM_EVENT_SCAN_PROGRESS);
  ASSERT_EQ(progress.size(), 69u) << "a first event and one for each of channels 2 to 69";
  const std::vector<int32_t> ch2 = progress[1].words();
  ASSERT_EQ(ch2.size(), 11u + 8u);
  EXPECT_EQ(std::vector<int32_t>(ch2.begin(), ch2.begin() + 4), (std::vector<int32_t>{1, 68, 4, 2}));
  EXPECT_EQ(ch2[5], 4) << "8-VSB";
  EXPECT_EQ(ch2[6], 1) << "the broadcast plan";
  EXPECT_EQ(ch2[7], 57000);
  EXPECT_EQ(ch2[8], 57000);
  EXPECT_EQ(std::vector<int32_t>(ch2.begin() + 11, ch2.end()), (std::vector<int32_t>{10, 1, 10, 2, 10, 3, 10, 4}));
  EXPECT_EQ(progress.back().words()[0], 68);
  {
    AceMutexGuard lock(&inst_->map->mutex);
    EXPECT_EQ(inst_->map->physical[2].modulation, 4);
    EXPECT_EQ(inst_->map->physical[2].frequency, 57000u);
    EXPECT_EQ(inst_->map->normal_count, 4) << "the four channels of the multiplex, nothing else";
  }

  struct Expected {
    int32_t minor;
    const char* name;
    uint32_t video, audio, pcr;
    int32_t active;
  };
  // 10-1's audio is not on its PCR: previewed, it showed. The others have
  // no program in the PAT, so no streams: they stay in the map inactive.
  constexpr uint32_t kNo = 0x1FFF;
  for (const Expected& x : {Expected{1, "KULX   ", 0x31, 0x34, 0x31, 1}, Expected{2, "TelXito", kNo, kNo, kNo, 0},
                            Expected{3, "LightTV", kNo, kNo, kNo, 0}, Expected{4, "Quest  ", kNo, kNo, kNo, 0}}) {
    SCOPED_TRACE(x.minor);
    uint16_t mask = 0;
    CM_CHANNEL_DATA got{};
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 10, x.minor, &mask, &got, nullptr), 0);
    EXPECT_EQ(std::string(got.name, 7), x.name);
    EXPECT_EQ(got.program_number, 2 + x.minor);
    EXPECT_EQ(got.source_id, x.minor);
    uint32_t pids[3] = {}, stream = 0, type = 0, index = 0;
    ASSERT_EQ(CM_GetVirtualChannelData(cm_, 10, x.minor, pids, &stream, &type, &index), 0);
    EXPECT_EQ(pids[0], x.audio);
    EXPECT_EQ(pids[1], x.video);
    EXPECT_EQ(pids[2], x.pcr);
    int32_t active = -1;
    ASSERT_EQ(CM_GetVirtualChannelActive(cm_, 10, x.minor, &active), 0);
    EXPECT_EQ(active, x.active);
  }

  // Audio 0x34 of the PMT's audio kind 3, video and PCR 0x31, tuner path 0,
  // played once; the stream manager's monitor found the AC-3 sound at once
  // (the scan's answer) and, once the decoder model had shown five of its
  // own pictures of PID 0x31, the picture.
  const std::vector<previewtest::Play> plays = previewtest::plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>({plays[0].audio_pid, plays[0].video_pid, plays[0].pcr_pid,
                                   static_cast<uint32_t>(plays[0].major), static_cast<uint32_t>(plays[0].minor),
                                   plays[0].audio_type, static_cast<uint32_t>(plays[0].tuner)}),
            (std::vector<uint32_t>{0x34, 0x31, 0x31, 10, 1, 3, 0}));
  const std::vector<previewtest::Answer> answers = previewtest::answers();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(std::vector<uint32_t>({answers[0].audio, answers[0].video, answers[1].audio, answers[1].video}),
            (std::vector<uint32_t>{1, 0, 1, 1}));
  ASSERT_EQ(previewtest::sounds_at_teardown().size(), 1u) << "torn down once";
  EXPECT_EQ(previewtest::sounds_at_teardown()[0].coding, 3u) << "AC-3";
  EXPECT_EQ(gpAVSM->instanceContext[0].graph.digital.videoDecode, nullptr);
  EXPECT_EQ(gpAVSM->instanceContext[0].graph.digital.pcmDecode, nullptr);

  const auto times = of(events, PSIP_EVENT_TIME);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times[0].words()[0], 1236854919);
  EXPECT_EQ(times[0].words()[1], 18);
}

// The map the scan filled, then 10-1 tuned from it: the stream's system time
// reaches the PSIP agent as event 43 and the middleware's clock takes it.
TEST_F(PsipServiceScanClock, TheScannedChannelsSystemTimeSetsTheClockThroughThePsipAgent) {
  std::vector<Event> events = scan_the_test_stream();
  if (IsSkipped()) return;
  ASSERT_FALSE(of(events, CM_EVENT_SCAN_DONE).empty());

  events.clear();
  ASSERT_EQ(CM_SetChannel(cm_, 9, 10, 1), 0);
  ASSERT_TRUE(eventually([&] {
    for (Event& x : take_events(kPath0)) events.push_back(std::move(x));
    return !of(events, PSIP_EVENT_TIME).empty() && !of(events, PSIP_EVENT_PIDS).empty();
  })) << journal();
  const auto programs = of(events, PSIP_EVENT_PIDS);
  const auto* pids = programs[0].as<SiProgramRecord>();
  ASSERT_NE(pids, nullptr);
  EXPECT_EQ(pids->transaction_id, 9u);
  EXPECT_EQ(pids->video_pid, 0x31u);

  const Event time = of(events, PSIP_EVENT_TIME)[0];
  ASSERT_EQ(psip_agent_event_handler(0, PSIP_EVENT_TIME, static_cast<uint32_t>(time.bytes.size()), time.bytes.data()),
            0);
  TMW_SYSTEM_TIME kept{};
  ASSERT_EQ(psip_agent_get_system_time(0, &kept), 0);
  EXPECT_EQ(kept.gpsSeconds, 1236854919u);
  EXPECT_EQ(kept.gpsUtcOffset, 18u);
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  EXPECT_GE(now.gpsSeconds, 1236854919u);
  EXPECT_LE(now.gpsSeconds, 1236854919u + 60u) << "the stream's seconds since, at most";
  EXPECT_EQ(now.gpsUtcOffset, 18u);
  // As dvbinfo prints the table's time: 2019-03-17 10:48:21 UTC.
  const time_t utc = static_cast<time_t>(kept.gpsSeconds) + 315964800 - kept.gpsUtcOffset;
  tm parts{};
  gmtime_r(&utc, &parts);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  EXPECT_STREQ(text, "2019-03-17 10:48:21");
}

}  // namespace
