// The source manager over the real front end and analogue decoders: which
// sources may share the screen, switching (again, invalid, none), tuning
// an analogue channel to lock with fine tuning and the AGC floor, the scan's
// retries, input cycling of the S-Video/composite source, the cached lock
// and video record, and the tune alarm's one owner.
#include "tvapp/BCM/sources/bcm_sources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"

namespace {

// Each test drives the manager through its board calls and judges it by return codes, read-back
// state and, where a call leaves no other trace, by how many log lines of a kind were added. The
// fixture's readers wrap calls that answer through pointers, and tune_path0 brings the tuner to a
// reported lock. A scenario's order matters: a path needs its source before it is tuned, and the
// demodulator is forced into a state before the lock is asked for. Output variables often start at
// values such as 7 or 9, so an answer that was never written shows up.
constexpr uint32_t kNominal = 187250;

class Sources : public srctest::SourceBoard {
 protected:
  int32_t source_of(uint32_t path) {
    int32_t s = 0;
    uint32_t index = 0;
    sources_GetSource(path, &s, &index);
    return s;
  }
  // Starts from 9, which is no input index, so a call that leaves the index unwritten cannot pass
  // for input 0 or 1.
  uint32_t index_of(uint32_t path) {
    int32_t s = 0;
    uint32_t index = 9;
    sources_GetSource(path, &s, &index);
    return index;
  }
  uint32_t cvbs_connector() {
    uint32_t c = 0;
    HwlAvdc_GetConnector(bcm_GetCvbsDecoder(), &c);
    return c;
  }
  // Tunes path 0's tuner with the demodulator free, then holds it locked
  // and waits for the report after the start.
  void tune_path0(uint32_t khz, uint32_t demod) {
    // Counted before the tune, so a lock line already in the log cannot end the wait below. The
    // assertions here return from this helper alone; the calling test goes on after a failure.
    const size_t reports = count_lines("fe_Callback: Locked");
    chip::demod::force_lock(-1);
    ASSERT_EQ(bcm_sources_SetFrequency(0, khz, demod), 0) << lines();
    chip::demod::force_lock(1);
    ASSERT_TRUE(on_clock([&] { return count_lines("fe_Callback: Locked") > reports; }, "the lock report")) << lines();
  }
};

// Path 1 shows the other source while path 0 is asked about each candidate. Example: with
// BCM_SOURCE_AV1 on path 1 the string is "3333YYY32n", so source 4 is allowed with result 0,
// source 7 is refused with 3, source 8 with 2, and source 9 gives 0 but stays not allowed.
TEST_F(Sources, AllowedSourcesBesideTheOtherPath) {
  // Per other path's source: the answer for sources 0 to 9 on path 0 ('Y'
  // allowed; '2', '3' refused with that result; 'n' not selectable, 0).
  // clang-format off
  const std::vector<std::pair<int32_t, std::string>> matrix = {
      {BCM_SOURCE_NONE, "YYYYYYYYYn"},       {BCM_SOURCE_TUNER, "333YYYYY2n"},
      {BCM_SOURCE_AV1, "3333YYY32n"},        {BCM_SOURCE_COMPONENT0, "YY33YYY32n"},
      {BCM_SOURCE_HDMI0, "YYYY333Y2n"},      {BCM_SOURCE_VGA, "YY33YYY32n"},
      {BCM_SOURCE_USB, "222222222n"},
  };
  // clang-format on
  for (const auto& [other, answers] : matrix) {
    ASSERT_EQ(sources_SetInput(1, other), 0) << other;
    ASSERT_EQ(source_of(1), other);
    for (int32_t s = 0; s <= 9; ++s) {
      // Neither 0 nor 1, so the check also proves that a refusal writes the flag.
      uint32_t allowed = 7;
      const int32_t r = sources_IsSourceAllowed(0, s, &allowed);
      const char want = answers[static_cast<size_t>(s)];
      EXPECT_EQ(allowed, want == 'Y' ? 1u : 0u) << "other " << other << ", source " << s;
      // Both 'Y' and 'n' expect result 0; a caller has to read the flag, as the result alone does
      // not say that a source may be shown.
      EXPECT_EQ(r, want == '2' ? 2 : want == '3' ? 3 : 0) << "other " << other << ", source " << s;
    }
  }
}

TEST_F(Sources, SwitchingAgainInvalidOrToNone) {
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_TUNER), 0);
  VideoSignalInfo mark{};
  mark.VideoWindow.height = 240;
  mark.VideoWindow.width = 720;
  ASSERT_EQ(sources_SetInputVideoSignalInfo(0, &mark), 0);
  // The request number tells a real switch from a repeated one: selecting the shown source again
  // returns 0 as well, but must leave this number alone.
  const uint32_t request = alarm_GetRequestId(0);
  EXPECT_EQ(sources_SetInput(0, BCM_SOURCE_TUNER), 0) << "the source shown";
  EXPECT_EQ(alarm_GetRequestId(0), request) << "nothing switched";
  VideoSignalInfo cached{};
  sources_GetCachedInputVideoSignalInfo(0, &cached);
  EXPECT_EQ(cached.VideoWindow.width, 0) << "the tuner's cached record is cleared";

  ASSERT_EQ(sources_SetInput(1, BCM_SOURCE_AV1), 0);
  ASSERT_EQ(sources_SetInputVideoSignalInfo(1, &mark), 0);
  EXPECT_EQ(sources_SetInput(1, BCM_SOURCE_AV1), 0);
  sources_GetCachedInputVideoSignalInfo(1, &cached);
  EXPECT_EQ(cached.VideoWindow.width, 720) << "other sources keep it";

  // Source 9 lies in the gap between USB (8) and SCART0 (12). The refusal with 1 must leave the
  // tuner selected, whereas -1 is a valid choice that empties the path.
  EXPECT_EQ(sources_SetInput(0, 9), 1);
  EXPECT_EQ(source_of(0), BCM_SOURCE_TUNER);
  EXPECT_EQ(sources_SetInput(0, -1), 0);
  EXPECT_EQ(source_of(0), BCM_SOURCE_NONE);
  uint32_t locked = 5;
  sources_GetCachedLockStatus(0, &locked);
  EXPECT_EQ(locked, 0u);
  locked = 0;
  EXPECT_EQ(bcm_sources_GetLockStatus(0, &locked), 2) << "no source, no input";
  sources_GetCachedLockStatus(0, &locked);
  EXPECT_EQ(locked, 0u);
  VideoSignalInfo info{};
  EXPECT_EQ(bcm_sources_GetInputVideoSignalInfo(0, &info), 2);
  // Result 3 must leave the output as it was, so the 7 has to survive the call.
  uint32_t digital = 7;
  EXPECT_EQ(bcm_is_digital_modulation(0, &digital), 3) << "no tune yet";
  EXPECT_EQ(digital, 7u);
  BcmSignalQuality q{};
  EXPECT_EQ(bcm_sources_GetSignalQuality(0, &q), 3) << "not locked";
}

// The scripted offsets make the nominal frequency wrong: 150000 at 187250 kHz and 0 at 187100 kHz.
// Fine tuning has to move down by 150 kHz before the lock counts, hence the acquired frequency of
// kNominal - 150.
TEST_F(Sources, AnalogueChannelLocksAfterFineTuningUnlessTheSignalIsWeak) {
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_TUNER), 0);
  set_agc_dbm(-40);
  tune_path0(kNominal, BCM_DEMOD_NTSC);
  learn_sampling_words();
  script_offset(kNominal, 150000);
  script_offset(kNominal - 150, 0);
  uint32_t locked = 0;
  ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0) << lines();
  EXPECT_EQ(locked, 1u);
  EXPECT_EQ(fe_GetAcquiredFrequency(), kNominal - 150);
  uint32_t digital = 7;
  EXPECT_EQ(bcm_is_digital_modulation(0, &digital), 0);
  EXPECT_EQ(digital, 0u);
  uint32_t cached = 0;
  sources_GetCachedLockStatus(0, &cached);
  EXPECT_EQ(cached, 1u);
  VideoSignalInfo info{};
  ASSERT_EQ(bcm_sources_GetInputVideoSignalInfo(0, &info), 0);
  EXPECT_EQ(info.Format, 54u);
  EXPECT_EQ(info.VideoWindow.height, 240);

  // The same channel on a weak signal: the AGC floor answers unlocked.
  set_agc_dbm(-95);
  // The scripted offsets stay as they were while the level drops from -40 to -95 dBm. The call
  // still returns 0, because unlocked is an answer and not a failure, and the cached lock has to
  // follow it.
  bcm_aft_Restart(0);
  ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0);
  EXPECT_EQ(locked, 0u);
  sources_GetCachedLockStatus(0, &cached);
  EXPECT_EQ(cached, 0u);
}

// The cases sit on both sides of the limit: 64999 kHz still gets 4 retries, 65000 kHz gets none.
TEST_F(Sources, ScanRetriesOnlyLowNtscFrequencies) {
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_TUNER), 0);
  ASSERT_EQ(sources_SetLockType(0, BCM_LOCK_TYPE_SCAN), 0);
  bcm_aft_SetEnable(0, 0);
  EXPECT_EQ(sources_GetTuneTimeout(BCM_DEMOD_NTSC), 300u);
  const std::vector<std::pair<uint32_t, size_t>> cases = {{55250, 4}, {64999, 4}, {65000, 0}, {187250, 0}};
  for (const auto& [khz, retries] : cases) {
    chip::demod::force_lock(-1);
    ASSERT_EQ(bcm_sources_SetFrequency(0, khz, BCM_DEMOD_NTSC), 0);
    chip::demod::force_lock(0);
    uint32_t locked = 1;
    // The forced loss must have reached the front end before the status is asked for; otherwise
    // the first poll could still see the earlier state and skip the retries.
    ASSERT_TRUE(on_clock([] { return fe_IsLocked() == 0; }, "the loss of lock"));
    // Counted after the tune has been requested, so an alarm armed by the tune itself stays out of
    // the difference.
    const size_t arms = count_lines("alarm_Set:");
    const size_t failed = count_lines("*** Failed to tune within maximum waiting time");
    locked = 0;
    ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0) << khz;
    EXPECT_EQ(locked, 0u);
    EXPECT_EQ(count_lines("alarm_Set:") - arms, retries) << khz << " kHz: one alarm per retry";
    // The failure line comes once per status call, after the last retry: one line for 55250 kHz
    // with its 4 retries and one for 187250 kHz with none.
    EXPECT_EQ(count_lines("*** Failed to tune within maximum waiting time") - failed, 1u);
  }
}

// Index 1 is the composite connector and index 0 the S-Video one. An unlocked status call moves
// from 1 to 0 once path 1 has left component, and a further call at index 0 must not route again.
TEST_F(Sources, TheTwoInputSourceCyclesOnlyFromItsSecondInput) {
  // With the other path on component, the S-Video/composite source starts
  // on its second input.
  ASSERT_EQ(sources_SetInput(1, BCM_SOURCE_COMPONENT0), 0);
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_AV0), 0);
  EXPECT_EQ(index_of(0), 1u);
  EXPECT_EQ(cvbs_connector(), BCM_CVBS_COMPOSITE0);
  uint32_t locked = 0;
  ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0);
  EXPECT_EQ(locked, 0u) << "no signal";
  EXPECT_EQ(index_of(0), 1u) << "no cycling beside component";
  ASSERT_EQ(sources_SetInput(1, BCM_SOURCE_NONE), 0);
  ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0);
  EXPECT_EQ(locked, 0u);
  EXPECT_EQ(index_of(0), 0u);
  EXPECT_EQ(cvbs_connector(), BCM_CVBS_SVIDEO0) << "moved to input 2";
  // A needless switch to the same input would leave the index and connector unchanged, so the
  // routing lines are counted instead.
  const size_t routes = count_lines("SetVideoInput: [");
  ASSERT_EQ(bcm_sources_GetLockStatus(0, &locked), 0);
  EXPECT_EQ(count_lines("SetVideoInput: ["), routes) << "index 0: its own input, no switch";
}

// Path 0 shows USB, which needs no signal, yet its lock status returns 3 while path 1 owns the
// alarm. Once alarm_Wait(1) has seen the 5000 ms pass, the same question is answered with 0 and
// locked.
TEST_F(Sources, TheTuneAlarmBelongsToTheLastRequest) {
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_USB), 0);
  ASSERT_EQ(sources_SetInput(1, BCM_SOURCE_TUNER), 0);
  alarm_Set(1, 5000);  // path 1's request owns it, long enough to be seen
  EXPECT_TRUE(alarm_IsPending());
  EXPECT_EQ(alarm_Wait(0), -1) << "path 0's request no longer owns it";
  uint32_t locked = 0;
  EXPECT_EQ(bcm_sources_GetLockStatus(0, &locked), 3);
  EXPECT_EQ(alarm_Wait(1), 1);
  EXPECT_FALSE(alarm_IsPending());
  EXPECT_EQ(alarm_Wait(1), 0) << "nothing armed";
  EXPECT_EQ(bcm_sources_GetLockStatus(0, &locked), 0);
  EXPECT_EQ(locked, 1u) << "USB is always locked";
}

TEST_F(Sources, CachedRecordCopiesAreWhole) {
  // One thread stores and clears the record the way the stream manager and
  // the receivers' callbacks do; the other copies it without the path lock,
  // as the picture controls do. Every copy is the whole record or none.
  VideoSignalInfo full;
  // Filling by memset sets the padding bytes too, so the byte-wise comparison below covers the
  // whole record.
  std::memset(&full, 0x5A, sizeof full);
  const VideoSignalInfo none{};
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop.load()) {
      sources_SetInputVideoSignalInfo(0, &full);
      sources_ClearCachedInputVideoSignalInfo(0);
    }
  });
  int torn = 0, seen_full = 0;
  vyrtest::WallBound bound("a whole record copied while the writer runs");
  // Runs at least 20000 copies, and longer if no full record has turned up yet, because a reader
  // that met only cleared records would prove nothing. The wall-clock bound ends the loop if the
  // writer never gets to run.
  for (int i = 0; (i < 20000 || seen_full == 0) && !bound.passed(); ++i) {
    VideoSignalInfo copy;
    sources_GetCachedInputVideoSignalInfo(0, &copy);
    const bool is_full = std::memcmp(&copy, &full, sizeof copy) == 0;
    seen_full += is_full ? 1 : 0;
    if (!is_full && std::memcmp(&copy, &none, sizeof copy) != 0) ++torn;
  }
  // Must come before the join, as the writer loops until it sees the flag.
  stop = true;
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_GT(seen_full, 0) << "the writer ran meanwhile";
}

TEST_F(Sources, BoardEntriesMapTheirResults) {
  uint32_t count = 0;
  EXPECT_EQ(sources_GetNumSources(&count), 0);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(sources_GetNumOutputs(&count), 0);
  EXPECT_EQ(count, 2u);
  // Pairs of source and input count. Sources 1 and 2 have two inputs; 9 and 14 have none, which
  // gives result 2 with the count still written as 0.
  const std::vector<std::pair<int32_t, uint32_t>> inputs = {{0, 1}, {1, 2}, {2, 2}, {8, 1}, {9, 0}, {14, 0}, {16, 1}};
  for (const auto& [source, n] : inputs) {
    EXPECT_EQ(sources_GetNumInputs(source, &count), n ? 0 : 2) << source;
    EXPECT_EQ(count, n) << source;
  }
  // Paths are 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(BCM_ClearCachedInputVideoSignalInfo(2), BCM_ERR_INVALID);
  ASSERT_EQ(sources_SetInput(0, BCM_SOURCE_TUNER), 0);
  chip::demod::force_lock(-1);
  EXPECT_EQ(BCM_SetFrequency(0, 57000, BCM_DEMOD_8VSB), 0);
  EXPECT_EQ(BCM_SetFrequency(0, 57000, BCM_DEMOD_8VSB), 0) << "the same tune again";
  uint32_t khz = 0, demod = 0;
  EXPECT_EQ(BCM_GetFrequency(0, &khz, &demod), 0);
  EXPECT_EQ(khz, 57000u);
  EXPECT_EQ(demod, BCM_DEMOD_8VSB);
  uint32_t enabled = 0;
  EXPECT_EQ(BCM_DisableAFT(0), 0);
  EXPECT_EQ(BCM_IsAFTEnabled(0, &enabled), 0);
  EXPECT_EQ(enabled, 0u);
  EXPECT_EQ(BCM_EnableAFT(0), 0);
  EXPECT_EQ(BCM_IsAFTEnabled(0, &enabled), 0);
  EXPECT_EQ(enabled, 1u);
}

}  // namespace
