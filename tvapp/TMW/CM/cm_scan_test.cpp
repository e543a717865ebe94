// The channel scan engine on the channel-map thread with a tuner that locks
// where the test puts a signal (CM/cm_scan_tuner_testing.h) and the test
// as the PSIP service: the antenna and cable scans' attempts, the physical
// channels and channels they record, the progress and done events, the
// previews, the abort, the single-channel scan and the auto-detection.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/CM/cm_scan.h"
#include "tvapp/TMW/CM/cm_scan_tuner_testing.h"
#include "tvapp/TMW/CM/cm_thread_testing.h"

namespace {

using cmthread::Channel;
using cmthread::Event;
using scantuner::Signal;
using scantuner::Tune;

::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new cmthread::MachineEnvironment);

// The format codes the tuner is asked for, which differ from the modulation numbers in the events:
// a kVsb lock is reported as modulation 4, a kNtsc lock as 1, and a kQam256 signal found by a
// kAuto attempt as 3.
constexpr uint32_t kVsb = 2, kQam256 = 4, kAuto = 5, kNtsc = 7;
// Codes of the scan request, not the medium codes inside the engine, where 2 is a cable medium.
constexpr uint32_t kScanAntenna = 2, kScanCable = 1;

struct Progress {
  int32_t probed, to_probe, found, channel, strength, modulation, plan_code, plan_frequency, frequency;
  std::vector<CmChannelKey> entries;
};

// Unpacks a progress event. Words 0 to 8 are the values in the order of the struct, word 9 is the
// entry count, and the major and minor pairs start at word 11.
Progress progress_of(const Event& e) {
  Progress p{};
  const std::vector<int32_t>& w = e.words;
  EXPECT_GE(w.size(), 11u);
  // EXPECT_GE lets the test go on, so this return keeps the fixed indexes below inside the vector.
  if (w.size() < 11) return p;
  p = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], {}};
  EXPECT_EQ(w.size(), 11u + 2u * static_cast<uint32_t>(w[9])) << "44 + 8n bytes";
  // The second condition needs both words of entry i to exist, so a count larger than the payload
  // fails the size check above without reading past the end.
  for (int32_t i = 0; i < w[9] && 12u + 2u * i < w.size(); ++i) p.entries.push_back({w[11 + 2 * i], w[12 + 2 * i]});
  return p;
}

// Answers previews: audio for 10-1 only.
int32_t audio_on_10_1(int32_t major, int32_t minor, uint32_t* audio, uint32_t* video) {
  *audio = major == 10 && minor == 1;
  *video = 0;
  // The return value says when the answer comes: 1 gives it at once, 0 never, and 2 holds it back
  // until the test delivers it.
  return 1;
}
int32_t never(int32_t, int32_t, uint32_t*, uint32_t*) { return 0; }

// A channel the PSIP service finds, with its stream PIDs.
struct Found {
  Channel channel;
  // The PIDs stand in the order cm_set_stream_data_by_program takes them. 0x1FFF as both audio and
  // video means the channel has no streams.
  uint32_t audio, video, pcr;
};

// Each test sets the signals, starts a job on the channel-map thread, plays the PSIP service when
// an acquisition starts, and then checks the events, the recorded tunes and the map. The thread's
// timed waits follow a test clock, so a wait that nobody answers ends only while that clock is
// being advanced.
class CmScan : public cmthread::CmThread {
 protected:
  void SetUp() override {
    CmThread::SetUp();
    AVSM_HostSetPreviewAnswer(audio_on_10_1);
  }
  void TearDown() override {
    AVSM_HostJoinPreviews();  // no callback may outlive the instance
    AVSM_HostSetPreviewAnswer(nullptr);
    CmThread::TearDown();
  }
  // Takes the expected frequency from the same lookup the engine uses; plan 0 is broadcast, 1
  // standard cable, 2 HRC and 3 IRC. Only the literal 57000 for broadcast channel 2 checks the
  // lookup itself.
  uint32_t plan_khz(uint32_t plan, uint32_t channel) {
    uint32_t f = 0;
    AceMutexGuard lock(&inst_->map->mutex);
    EXPECT_EQ(cm_channel_frequency(inst_, plan, channel, &f), 0);
    return f;
  }
  // The PSIP service's answer to an acquisition: the channels with their
  // stream PIDs, the end of the batch and the resolution.
  void answer_acquisition(uint64_t n, uint16_t physical, const std::vector<Found>& found, bool cable = false) {
    // The engine resets event B just before it starts the acquisition, so an answer given earlier
    // would be lost. n counts the acquisitions since the recorded steps were last cleared.
    ASSERT_TRUE(called("PSIP_StartAcquisition", n));
    std::vector<Channel> channels;
    for (Found f : found) {
      if (cable) f.channel.flags |= CM_FLAG_CABLE;
      channels.push_back(f.channel);
    }
    confirm(physical, channels, static_cast<int32_t>(n));
    // The PIDs have to be in place before the resolution is signalled, because the engine sorts
    // the channels into inactive, shown and previewed as soon as that wait ends.
    for (const Found& f : found) {
      cm_set_stream_data_by_program(cm_, physical, f.channel.program, f.audio, f.video, f.pcr, 0);
    }
    // Without this signal the engine would sit out its resolution time, which does not pass while
    // the clock stands still.
    ASSERT_EQ(cm_signal_resolution_done(cm_), 0);
  }
  // Every event up to the scan's end.
  std::vector<Event> until(uint32_t last) {
    std::vector<Event> out;
    for (;;) {
      Event e = next_event();
      // Event id 0 means that nothing arrived in time; the events gathered so far are still
      // returned so that the caller's checks can run.
      if (e.id == 0) {
        ADD_FAILURE() << "no event " << last;
        return out;
      }
      out.push_back(e);
      if (e.id == last) return out;
    }
  }
  static std::vector<Progress> progress(const std::vector<Event>& events) {
    std::vector<Progress> out;
    for (const Event& e : events) {
      if (e.id == CM_EVENT_SCAN_PROGRESS) out.push_back(progress_of(e));
    }
    return out;
  }
  // Returns a copy taken under the map mutex, since the scan thread may be writing the table.
  // Cable channels are found at their number plus CM_CABLE_PHYSICAL_BASE.
  CM_PHYSICAL_CHANNEL physical(uint32_t entry) {
    AceMutexGuard lock(&inst_->map->mutex);
    return inst_->map->physical[entry];
  }
};

// The channel's four numbers are major, minor, physical channel and program.
const Found kProgram3{{10, 1, 2, 3}, 0x34, 0x31, 0x31};  // audio not on the PCR: previewed
const Found kClear{{10, 2, 2, 4}, 0x44, 0x41, 0x44};     // audio on the PCR: shown
// Here too the audio PID equals the PCR PID, but the engine tests for missing streams first, so
// the channel becomes inactive instead of being shown.
const Found kNoStreams{{10, 3, 2, 5}, 0x1FFF, 0x1FFF, 0x1FFF};

TEST_F(CmScan, AnAntennaScanTriesVsbThenFineTunedNtscOnEveryChannelAndEntersWhatItFinds) {
  const uint32_t ntsc7 = plan_khz(0, 7);
  // The NTSC signal lies 250 kHz above the nominal frequency, so the planned and the fine-tuned
  // frequency in the event and the map can be told apart.
  scantuner::reset({{57000, kVsb, 77}, {ntsc7 + 250, kNtsc, 60}});
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
  answer_acquisition(1, 2, {kProgram3, kClear, kNoStreams});
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
  ASSERT_TRUE(idle());

  // Every channel 2 to 69 with 8-VSB at its broadcast frequency, fine
  // tuning off, then NTSC with fine tuning on, unless the first locked.
  std::vector<Tune> expected;
  for (uint32_t ch = 2; ch <= 69; ++ch) {
    expected.push_back({plan_khz(0, ch), kVsb});
    // Channel 2 locks on 8-VSB, which ends its list before the NTSC attempt.
    if (ch != 2) expected.push_back({plan_khz(0, ch), kNtsc});
  }
  EXPECT_EQ(scantuner::tunes(), expected);
  // The scan switches fine tuning off at its start and on at its end, and each probe that reaches
  // NTSC switches it on and then back off, so the calls pair up.
  EXPECT_EQ(steps::count("BCM_DisableAFT"), steps::count("BCM_EnableAFT")) << "fine tuning back on at the end";
  EXPECT_TRUE(scantuner::aft_enabled());
  // The words are the PSIP handle, 0, the antenna kind 1 and physical channel 2.
  EXPECT_EQ(words("PSIP_StartAcquisition"), (std::vector<int32_t>{static_cast<int32_t>(cmthread::kPsip), 0, 1, 2}));
  EXPECT_EQ(words("BCM_SetLockType"), (std::vector<int32_t>{0, 1}));

  const std::vector<Progress> p = progress(events);
  // Channels 2 to 69 make 68 events after the opening one, so channel n is found at index n - 1.
  ASSERT_EQ(p.size(), 69u) << "a first event and one per channel";
  EXPECT_EQ(p[0].probed, 0);
  EXPECT_EQ(p[0].to_probe, 68);
  EXPECT_TRUE(p[0].entries.empty());
  // Channel 2: the two visible channels the multiplex gave, in order.
  EXPECT_EQ(p[1].channel, 2);
  EXPECT_EQ(p[1].probed, 1);
  EXPECT_EQ(p[1].modulation, 4);
  EXPECT_EQ(p[1].plan_code, 1);
  EXPECT_EQ(p[1].plan_frequency, 57000);
  EXPECT_EQ(p[1].frequency, 57000);
  EXPECT_EQ(p[1].strength, 77);
  // The progress list leaves out hidden channels but not inactive ones, so 10-3 is counted
  // although it has no streams.
  ASSERT_EQ(p[1].entries.size(), 3u);
  EXPECT_EQ(p[1].entries[0].minor, 1);
  EXPECT_EQ(p[1].entries[2].minor, 3);
  // Channel 7: the analogue channel 7-0 at the fine-tuned frequency.
  EXPECT_EQ(p[6].channel, 7);
  EXPECT_EQ(p[6].modulation, 1);
  EXPECT_EQ(p[6].plan_frequency, static_cast<int32_t>(ntsc7));
  EXPECT_EQ(p[6].frequency, static_cast<int32_t>(ntsc7 + 250));
  ASSERT_EQ(p[6].entries.size(), 1u);
  EXPECT_EQ(p[6].entries[0].major, 7);
  EXPECT_EQ(p[6].entries[0].minor, 0);
  // Index 3 is channel 4, where nothing locks; the probe then clears its whole result, the plan
  // code included.
  EXPECT_EQ(p[3].modulation, 0);
  EXPECT_EQ(p[3].plan_code, 0);
  EXPECT_EQ(p.back().probed, 68);
  EXPECT_EQ(p.back().found, 4);
  // The done event holds the result, the last channel reached and the total found: three channels
  // from the multiplex and one analogue channel.
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 69, 4}));

  EXPECT_EQ(physical(2).modulation, 4);
  EXPECT_EQ(physical(2).frequency, 57000u);
  EXPECT_EQ(physical(7).modulation, 1);
  EXPECT_EQ(physical(7).frequency, ntsc7 + 250);
  const CM_VIRTUAL_CHANNEL* analog = find(7, 0);
  ASSERT_NE(analog, nullptr);
  EXPECT_EQ(analog->data.status & CM_STATUS_SERVICE_MASK, CM_SERVICE_ANALOG);
  // A cable scan would add 0x40000000 to these flags.
  EXPECT_EQ(analog->data.flags, 0xDu);
  EXPECT_STREQ(analog->data.name, "");
  // Only 10-1 was previewed; it had sound. 10-2 shows, 10-3 has no streams.
  EXPECT_EQ(steps::count("AVSM_PlayChannel"), 1u);
  // The request comes first, with audio, video and PCR PID, major and minor, audio type and tuner;
  // the last two words are the major and minor passed beside it.
  EXPECT_EQ(words("AVSM_PlayChannel"), (std::vector<int32_t>{0x34, 0x31, 0x31, 10, 1, 0, 0, 10, 1}));
  EXPECT_EQ(steps::count("AVSM_StopAndDisconnect"), 1u);
  EXPECT_EQ(find(10, 1)->active, 1);
  EXPECT_EQ(find(10, 2)->active, 1);
  EXPECT_EQ(find(10, 3)->active, 0);
}

// The NTSC attempts are still made and channel 7 locks, but the mode does not keep the result: the
// scan sets the modulation to 0 and skips the processing, so neither the map nor the PSIP service
// hears of it.
TEST_F(CmScan, ADigitalOnlyScanReportsAnAnalogueLockAsNothing) {
  const uint32_t ntsc7 = plan_khz(0, 7);
  scantuner::reset({{ntsc7, kNtsc}});
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 0, 1), 0);
  const std::vector<Progress> p = progress(until(CM_EVENT_SCAN_DONE));
  ASSERT_EQ(p.size(), 69u);
  EXPECT_EQ(p[6].modulation, 0);
  EXPECT_TRUE(p[6].entries.empty());
  EXPECT_EQ(find(7, 0), nullptr);
  EXPECT_EQ(steps::count("PSIP_StartAcquisition"), 0u);
}

TEST_F(CmScan, ACableScanTriesNtscAutomaticAndVsbAboveTheStandardPlanAndTheFirstMultiplexFixesThePlan) {
  {
    AceMutexGuard lock(&inst_->map->mutex);
    // Medium 6 is the cable medium with item lists. The scan itself goes by the instance's scan
    // medium; this sets the map's own medium to match.
    inst_->map->medium = 6;
  }
  const uint32_t hrc9 = plan_khz(2, 9);
  // The signal is on the HRC frequency only, so the standard-plan attempts on channel 9 fail and
  // the lock shows which plan the cable uses.
  scantuner::reset({{hrc9, kQam256}});
  ASSERT_EQ(CM_StartScan(cm_, kScanCable, 1, 1, 1), 0);
  Channel c{10, 1, 9, 3};
  answer_acquisition(1, 9, {{c, 0x44, 0x41, 0x44}}, true);
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);

  // Each channel: NTSC on the standard, HRC and (5 and 6) IRC frequencies,
  // then automatic on the same, then 8-VSB 2 MHz above the standard one
  // where the plan allows it.
  const auto attempts = [&](uint32_t ch) {
    std::vector<Tune> t;
    // The format is the outer loop because one scan item tries all its frequencies before the next
    // item starts.
    for (uint32_t format : {kNtsc, kAuto}) {
      // Channel 1 has no standard-plan attempt; it is tried on HRC and IRC only.
      if (ch > 1) t.push_back({plan_khz(1, ch), format});
      t.push_back({plan_khz(2, ch), format});
      if (ch == 1 || ch == 5 || ch == 6) t.push_back({plan_khz(3, ch), format});
    }
    if ((ch >= 65 && ch <= 94) || (ch >= 100 && ch <= 125)) t.push_back({plan_khz(1, ch) + 2000, kVsb});
    return t;
  };
  std::vector<Tune> expected;
  for (uint32_t ch = 1; ch <= 135; ++ch) {
    std::vector<Tune> t = attempts(ch);
    // The four are NTSC on standard and HRC, then automatic on standard and HRC, where the last
    // one locks.
    if (ch == 9) t.resize(4);  // automatic locks on the HRC frequency
    expected.insert(expected.end(), t.begin(), t.end());
  }
  EXPECT_EQ(scantuner::tunes(), expected);
  EXPECT_EQ(words("PSIP_StartAcquisition"), (std::vector<int32_t>{static_cast<int32_t>(cmthread::kPsip), 0, 2, 9}));

  const std::vector<Progress> p = progress(events);
  // The cable band starts at channel 1, so here the index equals the channel number.
  ASSERT_EQ(p.size(), 136u);
  EXPECT_EQ(p[0].to_probe, 135);
  EXPECT_EQ(p[9].channel, 9);
  EXPECT_EQ(p[9].modulation, 3);
  // Plan code 5 is the event's code for plan 2, the HRC plan.
  EXPECT_EQ(p[9].plan_code, 5);
  EXPECT_EQ(p[9].plan_frequency, static_cast<int32_t>(hrc9));
  ASSERT_EQ(p[9].entries.size(), 1u);
  int32_t plan = 0;
  ASSERT_EQ(cm_get_cable_plan(inst_, &plan, 0), 0);
  // The scan first resets the cable plan to none. The first digital multiplex that yields a
  // visible channel then sets it, here from plan code 5 back to plan 2.
  EXPECT_EQ(plan, 2);
  EXPECT_EQ(physical(9 + CM_CABLE_PHYSICAL_BASE).modulation, 3);
  EXPECT_EQ(physical(9 + CM_CABLE_PHYSICAL_BASE).frequency, hrc9);
  ASSERT_NE(find(10, 1), nullptr);
  EXPECT_TRUE(find(10, 1)->data.flags & CM_FLAG_CABLE);
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 135, 1}));
}

TEST_F(CmScan, AnAbortDuringTheTableWaitFinishesTheChannelAndEndsTheScan) {
  scantuner::reset({{57000, kVsb}, {plan_khz(0, 3), kVsb}});
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
  // The abort has to fall into the table wait. Set any earlier, it would be seen right after the
  // probe, and channel 2 would get no progress event.
  ASSERT_TRUE(called("PSIP_StartAcquisition"));
  ASSERT_EQ(CM_AbortScan(cm_, 0), 0);
  start_pump();  // the wait's next round sees the flag
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
  stop_pump();
  const std::vector<Progress> p = progress(events);
  ASSERT_EQ(p.size(), 2u) << "the first event and channel 2's";
  EXPECT_EQ(p[1].channel, 2);
  // Result 1 marks the abort, 2 is the channel where it stopped, and nothing was found because the
  // PSIP service never answered.
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{1, 2, 0}));
  // The engine reports a timeout to the PSIP service only when the wait runs out, not when the
  // abort flag ends it.
  EXPECT_EQ(steps::count("PSIP_Timeout"), 0u) << "the wait ended at once";
  EXPECT_EQ(steps::count("PSIP_StartAcquisition"), 1u);
  EXPECT_EQ(scantuner::tunes().back(), (Tune{57000, kVsb}));
  ASSERT_TRUE(idle());
  AceMutexGuard lock(&inst_->mutex);
  // The engine clears the flag itself; if it stayed set, the next scan would end at its first
  // channel.
  EXPECT_EQ(inst_->flags & CM_INSTANCE_ABORT, 0u);
}

TEST_F(CmScan, ATuneTheFrontEndRefusesEndsTheScanOnTheChannelBefore) {
  scantuner::reset({});
  // A refused tune is another matter than a missing lock: the scan goes on after a missing lock
  // but stops at a refusal, steps its current channel back from 5 to 4 and keeps result 0.
  scantuner::refuse(plan_khz(0, 5));
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 4, 0})) << "not a failure: channel 4 was reached";
  // The scan leaves its loop before it posts progress for channel 5.
  EXPECT_EQ(progress(events).size(), 4u) << "the first event and channels 2 to 4";
  EXPECT_EQ(scantuner::tunes().back(), (Tune{plan_khz(0, 5), kVsb}));
  EXPECT_TRUE(scantuner::aft_enabled());
}

TEST_F(CmScan, AnAbortDuringASingleChannelScansTableWaitReportsTheAbort) {
  scantuner::reset({{57000, kVsb}});
  ASSERT_EQ(CM_ScanSingleChannel(cm_, 2, 2), 0);
  ASSERT_TRUE(called("PSIP_StartAcquisition"));
  ASSERT_EQ(CM_AbortScan(cm_, 0), 0);
  start_pump();
  const Event e = next_event();
  stop_pump();
  EXPECT_EQ(e.id, CM_EVENT_DISCOVERY_DONE);
  // On an abort the discovery posts its result 1 and the channel with an empty probe, so the
  // strength and frequencies of the lock are not reported.
  EXPECT_EQ(e.words, (std::vector<int32_t>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(idle());
  AceMutexGuard lock(&inst_->mutex);
  EXPECT_EQ(inst_->flags & CM_INSTANCE_ABORT, 0u);
}

TEST_F(CmScan, PreviewsThatFailOrAreNeverAnsweredEndWithoutChangingTheChannel) {
  struct Case {
    const char* name;
    int32_t play_result;
    uint64_t stops;
  };
  // A refused play is neither waited for nor stopped. An accepted one without an answer runs into
  // the preview limit and is then stopped once.
  const Case cases[] = {{"play refused", 1, 0}, {"no answer", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing also restarts the call counts, so that acquisition 1 and the number of stops below
    // belong to this case alone.
    steps::clear();
    steps::answer("psip_agent_get_handle", static_cast<int32_t>(cmthread::kPsip));
    steps::answer("AVSM_PlayChannel", c.play_result);
    AVSM_HostSetPreviewAnswer(never);
    scantuner::reset({{57000, kVsb}});
    ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
    answer_acquisition(1, 2, {kProgram3});
    ASSERT_TRUE(called("AVSM_PlayChannel"));
    // Read before the clock starts to move, so the difference checked below covers the whole wait.
    const uint64_t played_at = pc::now_ns();
    start_pump();
    const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
    stop_pump();
    EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 69, 1}));
    EXPECT_EQ(steps::count("AVSM_StopAndDisconnect"), c.stops);
    if (c.stops) {
      EXPECT_GE(pc::now_ns() - played_at, CM_PREVIEW_TIMEOUT_MS * cmthread::kMs);
    }
    ASSERT_NE(find(10, 1), nullptr);
    EXPECT_EQ(find(10, 1)->active, 1) << "as the update entered it";
    ASSERT_TRUE(idle());
  }
}

// Late answers: every preview's answer says nothing is shown and is held
// back; the second preview's play first lets the first one's answer come,
// after its wait has timed out.
struct LatePreviews {
  std::mutex mutex;
  std::vector<CmChannelKey> played;
  std::vector<uint64_t> played_at;
  std::atomic<int> late_delivered{0};  // plays that let an earlier answer come
};
LatePreviews g_late;

int32_t held_and_late(int32_t major, int32_t minor, uint32_t* audio, uint32_t* video) {
  *audio = 0;
  *video = 0;
  {
    std::lock_guard<std::mutex> lock(g_late.mutex);
    g_late.played.push_back({major, minor});
    g_late.played_at.push_back(pc::now_ns());
  }
  // The held answer belongs to the earlier preview, whose ticket the scan closed before it started
  // this play. It is delivered now, while the new preview is open and waiting.
  if (AVSM_HostHeldPreviews() > 0) {
    AVSM_HostDeliverHeldPreviews();
    ++g_late.late_delivered;
  }
  return 2;
}

// The callback acts only on the ticket of an open preview. If it went by the instance alone, the
// late answer for 10-1 could wake the wait for 10-2 or make 10-1 inactive.
TEST_F(CmScan, AnAnswerAfterItsPreviewTimedOutDecidesNeitherItsChannelNorTheNextPreview) {
  {
    std::lock_guard<std::mutex> lock(g_late.mutex);
    g_late.played.clear();
    g_late.played_at.clear();
  }
  g_late.late_delivered = 0;
  AVSM_HostSetPreviewAnswer(held_and_late);
  const Found second{{10, 2, 2, 4}, 0x44, 0x41, 0x41};  // audio not on the PCR: previewed
  scantuner::reset({{57000, kVsb}});
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
  answer_acquisition(1, 2, {kProgram3, second});
  // The clock moves until the second preview has started, then stands
  // still: that preview can only end with an answer.
  std::atomic<bool> run{true};
  std::thread pump([&] {
    // The loop stops at the second play, so at most a step or so of 10 ms passes after it, far
    // below the 5000 ms limit of that preview.
    while (run && steps::count("AVSM_PlayChannel") < 2) {
      pc::advance(10 * cmthread::kMs);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // 10-1's answer has come and 10-2's is the one held back.
  const bool second_played = called("AVSM_PlayChannel", 2) && qetest::eventually([] {
                               return g_late.late_delivered == 1 && AVSM_HostHeldPreviews() == 1;
                             });
  // The pump is stopped and joined before the assertion, because a failed ASSERT returns at once
  // and destroying a joinable std::thread ends the process.
  run = false;
  pump.join();
  ASSERT_TRUE(second_played);
  {
    std::lock_guard<std::mutex> lock(g_late.mutex);
    ASSERT_EQ(g_late.played.size(), 2u);
    EXPECT_EQ(g_late.played[0].minor, 1);
    EXPECT_EQ(g_late.played[1].minor, 2);
    EXPECT_GE(g_late.played_at[1] - g_late.played_at[0], CM_PREVIEW_TIMEOUT_MS * cmthread::kMs)
        << "the first preview waited its full time";
  }
  // 10-1's answer came during 10-2's preview: it changed nothing and did
  // not end 10-2's wait.
  EXPECT_EQ(steps::count("AVSM_StopAndDisconnect"), 1u);
  EXPECT_EQ(find(10, 1)->active, 1) << "as the update entered it";
  EXPECT_EQ(find(10, 2)->active, 1);

  AVSM_HostDeliverHeldPreviews();  // 10-2's own answer: nothing shown
  // The callback writes the record before it sets event B, so the change can be checked before the
  // scan goes on.
  EXPECT_EQ(find(10, 2)->active, 0);
  start_pump();
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
  stop_pump();
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 69, 2}));
  EXPECT_EQ(steps::count("AVSM_PlayChannel"), 2u);
  EXPECT_EQ(steps::count("AVSM_StopAndDisconnect"), 2u);
  EXPECT_EQ(find(10, 1)->active, 1);
  EXPECT_EQ(find(10, 2)->active, 0);
}

int32_t held(int32_t, int32_t, uint32_t* audio, uint32_t* video) {
  *audio = 0;
  *video = 0;
  return 2;
}

// The ticket is closed when the scan's wait ends, so an answer delivered later finds no preview
// and never touches the instance pointer that was stored with it.
TEST_F(CmScan, AnAnswerThatComesAfterTheInstanceHasEndedDoesNothing) {
  AVSM_HostSetPreviewAnswer(held);
  scantuner::reset({{57000, kVsb}});
  ASSERT_EQ(CM_StartScan(cm_, kScanAntenna, 1, 1, 1), 0);
  answer_acquisition(1, 2, {kProgram3});
  start_pump();
  const std::vector<Event> events = until(CM_EVENT_SCAN_DONE);
  stop_pump();
  EXPECT_EQ(events.back().words, (std::vector<int32_t>{0, 69, 1}));
  ASSERT_EQ(AVSM_HostHeldPreviews(), 1u);
  EXPECT_EQ(find(10, 1)->active, 1);

  // The instance ends and a new one takes its place with the same channel;
  // the old preview's answer reaches neither.
  ASSERT_EQ(CM_Terminate(cm_), 0);
  cm_host_forget();
  ASSERT_EQ(CM_Initialize(cmthread::kMapId, 1000, &cm_), 0);
  inst_ = cm_instance(cm_);
  ASSERT_NE(inst_, nullptr);
  ASSERT_EQ(CM_CreateChannelMap(cm_, BCM_NVM_ID_CM), 0);
  // The same channel number is entered again, so a callback that looked channels up by number
  // would find it and the test would notice.
  CM_VIRTUAL_CHANNEL* r = insert(kProgram3.channel);
  ASSERT_NE(r, nullptr);
  {
    AceMutexGuard lock(&inst_->map->mutex);
    // Both values are the opposite of what the held answer would write, active 0 and a pending
    // flush of 1, so any effect would show.
    r->active = 1;
    inst_->deferred_flush = 0;
  }
  AVSM_HostDeliverHeldPreviews();
  EXPECT_EQ(AVSM_HostHeldPreviews(), 0u);
  AceMutexGuard lock(&inst_->map->mutex);
  EXPECT_EQ(r->active, 1);
  EXPECT_EQ(inst_->deferred_flush, 0) << "nothing to store";
}

TEST_F(CmScan, ASingleChannelScanReportsItsChannelsOrNothingOutsideTheBand) {
  scantuner::reset({{57000, kVsb, 70}});
  // The antenna band ends at 69, so channel 70 is answered with an empty result before anything is
  // tuned.
  ASSERT_EQ(CM_ScanSingleChannel(cm_, 70, 2), 0);
  Event e = next_event();
  EXPECT_EQ(e.id, CM_EVENT_DISCOVERY_DONE);
  EXPECT_EQ(e.words, (std::vector<int32_t>{0, 70, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(scantuner::tunes().empty());
  ASSERT_TRUE(idle());

  ASSERT_EQ(CM_ScanSingleChannel(cm_, 2, 2), 0);
  const Found hidden{{10, 5, 2, 6, CM_SERVICE_DIGITAL_TV, CM_FLAG_PROGRAM_NUMBER | CM_FLAG_SOURCE_ID, CM_STATUS_HIDDEN},
                     0x54,
                     0x51,
                     0x54};
  // The channels are given out of order and with a hidden one among them, so both the sorting and
  // the filter are tested.
  answer_acquisition(1, 2, {kClear, kProgram3, hidden, kNoStreams, {{10, 4, 2, 7}, 0x64, 0x61, 0x64}});
  e = next_event();
  ASSERT_EQ(e.id, CM_EVENT_DISCOVERY_DONE);
  ASSERT_EQ(e.words.size(), 9u + 8u) << "36 + 8n bytes";
  // Result, channel, strength, modulation, plan code, planned and tuned frequency, and the count
  // of four visible channels. The entries start at word 9.
  EXPECT_EQ(std::vector<int32_t>(e.words.begin(), e.words.begin() + 8),
            (std::vector<int32_t>{0, 2, 70, 4, 1, 57000, 57000, 4}));
  EXPECT_EQ(std::vector<int32_t>(e.words.begin() + 9, e.words.end()),
            (std::vector<int32_t>{10, 1, 10, 2, 10, 3, 10, 4}))
      << "the visible channels in order, 10-3 inactive too";
  EXPECT_EQ(find(10, 3)->active, 0);
  // The discovery's list: NTSC first, then 8-VSB, which locks.
  EXPECT_EQ(scantuner::tunes(), (std::vector<Tune>{{57000, kNtsc}, {57000, kVsb}}));
  ASSERT_TRUE(idle());
}

// An RF band takes the other path of the probe, with one frequency from its plan and the general
// modulation detection instead of the item lists.
TEST_F(CmScan, AnRfBandScanDetectsOnThePlansFrequencies) {
  scantuner::reset({{57000, kVsb, 66}});
  ASSERT_EQ(CM_StartScan(cm_, 3, 1, 1, 1), 0);  // RF band 0: broadcast frequencies
  answer_acquisition(1, 2, {kClear});
  const std::vector<Progress> p = progress(until(CM_EVENT_SCAN_DONE));
  ASSERT_EQ(p.size(), 69u);
  EXPECT_EQ(p[1].modulation, 4);
  EXPECT_EQ(p[1].plan_code, 1);
  EXPECT_EQ(p[1].plan_frequency, 57000);
  // This path fills in the planned frequency only, so the tuned frequency keeps the 0 it was
  // cleared to.
  EXPECT_EQ(p[1].frequency, 0) << "no fine tuning on an RF band";
  EXPECT_EQ(p[1].entries.size(), 1u);
  // NTSC first, then 8-VSB, on each channel; fine tuning is left alone.
  const std::vector<Tune> t = scantuner::tunes();
  // Stops the test here if there are too few tunes, since the indexes below would read past the
  // end.
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[0], (Tune{57000, kNtsc}));
  EXPECT_EQ(t[1], (Tune{57000, kVsb}));
  EXPECT_EQ(t[2], (Tune{plan_khz(0, 3), kNtsc}));
  EXPECT_EQ(steps::count("BCM_DisableAFT"), 0u);
}

// The request reaches the thread as a job like the others, but the engine only clears the abort
// flag and posts the failure, without tuning.
TEST_F(CmScan, AnAutoDetectRequestEndsAtOnceWithItsFailureEvent) {
  scantuner::reset({});
  ASSERT_EQ(CM_StartScan(cm_, 0, 0, 0, 0), 0);
  const Event e = next_event();
  EXPECT_EQ(e.id, CM_EVENT_AUTODETECT_FAILED);
  EXPECT_TRUE(e.words.empty());
  ASSERT_TRUE(idle());
  EXPECT_TRUE(scantuner::tunes().empty());
}

}  // namespace
