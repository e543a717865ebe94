// Front-end control over the real front end on the chip model's
// demodulator (held locked, its offset, AGC and SNR words scripted): the
// automatic fine tuning of an analogue channel, the AGC floor of the lock,
// the signal bar, and the answers before any tune.
#include "tvapp/BCM/sources/bcm_fe.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/BCM/sources/bcm_source_testing.h"

namespace {

constexpr uint32_t kNominal = 187250;  // an analogue channel's picture carrier, kHz

class FrontEnd : public srctest::SourceBoard {
 protected:
  // Tunes the channel as NTSC with the demodulator held locked and waits
  // for the front end's lock report.
  void tune_ntsc() {
    set_agc_dbm(-40);
    tune_held(kNominal, BCM_DEMOD_NTSC);
    learn_sampling_words();
  }
};

struct AftCase {
  const char* what;
  std::vector<std::pair<int32_t, int32_t>> offsets;  // kHz from nominal -> offset in Hz
  int32_t locked;
  int32_t tuned_from_nominal;  // where the front end ends, kHz from nominal
};

TEST_F(FrontEnd, FineTuningSearchesTheOffsetOutAndAcceptsTheTolerance) {
  const std::vector<AftCase> cases = {
      {"150 kHz off: searched out", {{0, 150000}, {-150, 0}}, 1, -150},
      {"exactly the tolerance: a lock where it stands", {{0, 62500}}, 1, 0},
      {"900 kHz is used as 700 kHz", {{0, 900000}, {-900, 900000}, {-1600, 0}}, 1, -1600},
      {"a correction beyond the range restores the nominal frequency", {{0, -1300000}, {1300, -1300000}}, 0, 0},
  };
  tune_ntsc();
  for (const AftCase& c : cases) {
    SCOPED_TRACE(c.what);
    tune_held(kNominal, BCM_DEMOD_NTSC);
    clear_offsets();
    for (const auto& [khz, hz] : c.offsets)
      script_offset(static_cast<uint32_t>(static_cast<int32_t>(kNominal) + khz), hz, hz == kBcmAftToleranceHz);
    EXPECT_EQ(fe_GetLockStatus(), c.locked) << lines();
    EXPECT_EQ(fe_GetAcquiredFrequency(), static_cast<uint32_t>(static_cast<int32_t>(kNominal) + c.tuned_from_nominal));
    uint32_t khz = 0, demod = 0;
    fe_GetFrequency(&khz, &demod);
    EXPECT_EQ(khz, kNominal) << "the tuned frequency stays the nominal one";
  }
  EXPECT_EQ(count_lines("AFT: Lock failed."), 1u) << lines();
}

TEST_F(FrontEnd, LaterChecksReuseTheCorrectionUntilTheNextTune) {
  tune_ntsc();
  script_offset(kNominal, 150000);
  script_offset(kNominal - 150, 0);
  ASSERT_EQ(fe_GetLockStatus(), 1);
  const size_t searches = count_lines("=====Do AFT set frequency");
  EXPECT_EQ(fe_GetLockStatus(), 1);
  EXPECT_EQ(count_lines("=====Do AFT set frequency"), searches) << "the correction is kept";
  bcm_aft_Restart(0);
  EXPECT_EQ(fe_GetLockStatus(), 1);
  EXPECT_EQ(count_lines("=====Do AFT set frequency"), searches + 1) << "a restart searches again";
}

TEST_F(FrontEnd, DisabledOrSuspendedFineTuningLeavesTheFrequency) {
  tune_ntsc();
  script_offset(kNominal, 150000);
  bcm_aft_SetEnable(0, 0);
  EXPECT_EQ(bcm_aft_IsEnabled(), 0u);
  EXPECT_EQ(fe_GetLockStatus(), 1) << "the front end's own lock report";
  EXPECT_EQ(fe_GetAcquiredFrequency(), kNominal);
  bcm_aft_SetEnable(0, 1);
  bcm_aft_Suspend();
  uint32_t corrected = 7;
  EXPECT_EQ(bcm_aft_Run(0, kNominal, &corrected), 0);
  EXPECT_EQ(corrected, 0u);
  EXPECT_EQ(fe_GetAcquiredFrequency(), kNominal);
  bcm_aft_Resume();
}

TEST_F(FrontEnd, WeakAnalogueSignalCountsAsUnlocked) {
  tune_ntsc();
  script_offset(kNominal, 0);
  for (const auto& [dbm, locked] : std::vector<std::pair<int32_t, int32_t>>{{-95, 0}, {-94, 1}}) {
    set_agc_dbm(dbm);
    bcm_aft_Restart(0);
    int32_t power = 0;
    ASSERT_EQ(fe_GetAgcPower(&power), 0);
    EXPECT_EQ(power, dbm);
    EXPECT_EQ(fe_GetLockStatus(), locked) << dbm;
  }
}

TEST_F(FrontEnd, AStoppedFrontEndIsNotLockedUntilItReportsLockAgain) {
  chip::rf::RfSource s{};
  s.frequency_hz = 57000000;
  s.format = 2;  // 8-VSB, no stream
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  ASSERT_GE(chip::rf::add_source(s), 0);
  ASSERT_EQ(fe_SetFrequency(57000, BCM_DEMOD_8VSB), 0) << lines();
  ASSERT_TRUE(front_end_locked()) << lines();
  // The status thread looks only at a started receiver: nothing would
  // report the stop's loss of lock.
  ASSERT_EQ(fe_SetFrequency(0, 0), 0) << lines();
  EXPECT_EQ(fe_IsLocked(), 0) << "the lock of before the stop";
  const size_t reports = count_lines("fe_Callback: Locked");
  ASSERT_EQ(fe_SetFrequency(57000, BCM_DEMOD_8VSB), 0) << lines();
  EXPECT_TRUE(on_clock([&] { return count_lines("fe_Callback: Locked") > reports; }, "the lock report"))
      << "the lock after the new start is reported: " << lines();
  EXPECT_EQ(fe_GetLockStatus(), 1);
  chip::rf::clear_sources();
}

TEST_F(FrontEnd, SignalBarFromTheDigitalSnr) {
  BcmSignalQuality q{};
  EXPECT_EQ(bcm_fe_GetSignalQuality(&q), 15) << "nothing tuned yet";
  EXPECT_EQ(fe_GetLockStatus(), 0);
  tune_held(57000, BCM_DEMOD_8VSB);
  const std::vector<std::pair<uint32_t, uint32_t>> bars = {
      {0, 0}, {7680, 0}, {7681, 15}, {8800, 15}, {9300, 30}, {13001, 90}, {15360, 90}, {15361, 100}, {65535, 100}};
  for (const auto& [snr, bar] : bars) {
    set_snr(snr);
    q = BcmSignalQuality{};
    ASSERT_EQ(bcm_fe_GetSignalQuality(&q), 0);
    EXPECT_EQ(q.Bar, bar) << snr;
    EXPECT_EQ(q.Sqi, snr * 100 / 80 + 50) << "locked: from the SNR";
  }
  chip::demod::force_lock(-1);
  fe_SetFrequency(0, 0);
  EXPECT_EQ(bcm_fe_GetSignalQuality(&q), 15) << "untuned again";
}

}  // namespace
