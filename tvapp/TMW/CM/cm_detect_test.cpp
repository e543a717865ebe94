// Tuning with a modulation and detecting the modulation of a signal, with
// board control's front-end entries scripted: the front end's lock and the
// format its demodulator reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/TMW/CM/cm_testing.h"

namespace {

// Drives the channel map's tuning and detection functions against a scripted front end and checks
// result codes, out-values and the board calls made. A test scripts what the board entries answer,
// calls into the channel map, then reads the step journal back to see which formats were tuned and
// in what order. Script and journal are shared by all calls in a test, so steps::clear() separates
// the cases; it drops scripted locks as well as recorded steps.
class CmDetect : public cmtest::CmBoard {
 protected:
  void SetUp() override {
    cmtest::CmBoard::SetUp();
    // Comes after the base set-up, so that no step recorded there shows up in a test's counts or
    // tuned formats.
    steps::clear();
  }
  // The formats the front end was tuned with, in order.
  std::vector<uint32_t> tuned_formats() {
    std::vector<steps::Entry> all(64);
    all.resize(steps::entries(all.data(), all.size()));
    std::vector<uint32_t> out;
    for (const steps::Entry& e : all) {
      // The words are the call's arguments in order: board path, frequency in kHz, format.
      if (std::string(e.name) == "BCM_SetFrequency") out.push_back(e.words[2]);
    }
    return out;
  }
  // The front end locks and its demodulator reports `format`.
  void lock_with(uint32_t format, uint32_t strength = 88) {
    const uint32_t locked = 1;
    // The 1 is the argument's position counted from 0: the out-pointer behind the board path.
    steps::output("BCM_GetLockStatus", 1, &locked, sizeof locked);
    const BcmSignalQuality quality = {70, strength, 0, 0, 0, format};
    steps::output("BCM_GetSignalQuality", 1, &quality, sizeof quality);
  }
};

TEST_F(CmDetect, TuningMapsTheCodeToTheFrontEndsFormat) {
  struct Case {
    int32_t code;
    int32_t result;
    uint32_t format;  // 0: the front end is not touched
  };
  // Codes and formats are two numberings that overlap: 4 is 8-VSB as a code (format 2) but 256-QAM
  // as a format (code 3).
  const Case cases[] = {{1, 0, 7}, {2, 0, 3}, {3, 0, 4}, {4, 0, 2}, {7, 0, 5}, {0, 13, 0}, {5, 13, 0}, {6, 13, 0}};
  for (const Case& c : cases) {
    steps::clear();
    EXPECT_EQ(cm_tune_frequency(inst_, 57000, c.code), c.result) << c.code;
    steps::Entry e{};
    EXPECT_EQ(steps::last("BCM_SetFrequency", &e), c.format != 0) << c.code;
    if (c.format != 0) {
      EXPECT_EQ(e.words[1], 57000u);
      EXPECT_EQ(e.words[2], c.format);
    }
  }
  // The board's own error 2 does not come through; a refused tune answers 13, like a code without
  // a format.
  steps::answer("BCM_SetFrequency", 2);
  EXPECT_EQ(cm_tune_frequency(inst_, 57000, 4), 13);
}

TEST_F(CmDetect, TheDetectedFormatBecomesACodeWithItsConsoleLine) {
  struct Case {
    int32_t asked;
    uint32_t detected;
    int32_t modulation;
    const char* line;
  };
  // Only a request with code 7 takes over the detected format. Formats 5 and 12 have no code, so 7
  // stays and the result is still 0. NTSC is reported as format 8, although code 1 tunes with
  // format 7.
  const Case cases[] = {
      {7, 2, 4, "FE detect modulation [8VSB]\n"},
      {7, 3, 2, "FE detect modulation [64QAM]\n"},
      {7, 4, 3, "FE detect modulation [256QAM]\n"},
      {7, 8, 1, "FE detect modulation [NTSC]\n"},
      {7, 5, 7, "!!!!Get Mode is SCD_MOD_FORMAT__FAT_AUTO! In KOVA/TMW/CM/cm_frequtils:611, Check...\n"},
      {7, 12, 7, "!!!!!!Un-supported SCD modulation type[12] detected! In KOVA/TMW/CM/cm_frequtils:623\n"},
      {4, 3, 4, "FE detect modulation [64QAM]\n"},  // a fixed format stays as asked
  };
  for (const Case& c : cases) {
    lock_with(c.detected, 61);
    int32_t m = c.asked;
    uint32_t strength = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(m, c.modulation) << c.detected;
    EXPECT_EQ(strength, 61u);
  }
}

TEST_F(CmDetect, NoLockAnswers25AndAnUnusableCodeLeavesTheFrontEndAlone) {
  int32_t m = 4;
  uint32_t strength = 9;
  EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 25);  // the step reports no lock
  EXPECT_EQ(strength, 0u);
  lock_with(2);
  // The failed call outweighs the scripted lock: its result is checked as well as the lock word.
  steps::answer_once("BCM_GetLockStatus", 1);  // the front end cannot be asked
  EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 25);
  steps::answer_once("BCM_SetFrequency", 2);
  EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 13);
  steps::clear();
  m = 0;
  EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 13);
  // Not a single board call, so the code is checked before anything else is asked of the front
  // end.
  EXPECT_EQ(steps::count(), 0u);
}

int32_t g_abort_asks = 0;
int32_t abort_at_once(CM_INSTANCE*) {
  ++g_abort_asks;
  return 1;
}
int32_t never_abort(CM_INSTANCE*) {
  ++g_abort_asks;
  return 0;
}

TEST_F(CmDetect, DetectionTriesItsCandidatesInOrder) {
  struct Case {
    int32_t hint;
    std::vector<uint32_t> formats;  // tuned, in order, when nothing locks
  };
  // Finding nothing is no error: the result is 0 with modulation 0, also for hints 0 and 6, which
  // have no candidates.
  const Case cases[] = {{1, {7, 2}}, {2, {7, 5}}, {5, {7, 5}}, {0, {}}, {6, {}}};
  for (const Case& c : cases) {
    steps::clear();
    g_abort_asks = 0;
    int32_t m = 9;
    uint32_t strength = 9;
    EXPECT_EQ(cm_detect_modulation(inst_, 57000, c.hint, &m, &strength, never_abort), 0) << c.hint;
    EXPECT_EQ(m, 0);
    EXPECT_EQ(tuned_formats(), c.formats) << c.hint;
    // The abort callback is asked once per failed candidate, the last one included.
    EXPECT_EQ(g_abort_asks, static_cast<int32_t>(c.formats.size()));
  }
  // NTSC does not lock on an 8-VSB signal, 8-VSB does.
  steps::clear();
  // Fails only the first lock query, so candidate 7 is passed over and the next one meets the lock
  // scripted below.
  steps::answer_once("BCM_GetLockStatus", 1);
  lock_with(2);
  int32_t m = 0;
  uint32_t strength = 0;
  EXPECT_EQ(cm_detect_modulation(inst_, 57000, 1, &m, &strength, never_abort), 0);
  EXPECT_EQ(m, 4);
  EXPECT_EQ(tuned_formats(), (std::vector<uint32_t>{7, 2}));
  // Automatic detection takes the demodulator's finding.
  steps::clear();
  steps::answer_once("BCM_GetLockStatus", 1);
  lock_with(4);
  EXPECT_EQ(cm_detect_modulation(inst_, 57000, 3, &m, &strength, never_abort), 0);
  EXPECT_EQ(m, 3);
  // An abort between candidates: 92; a front end that refuses: 13.
  steps::clear();
  g_abort_asks = 0;
  EXPECT_EQ(cm_detect_modulation(inst_, 57000, 1, &m, &strength, abort_at_once), 92);
  EXPECT_EQ(g_abort_asks, 1);
  // The first candidate is tuned before the callback is asked, so even an immediate abort leaves
  // one tune behind.
  EXPECT_EQ(tuned_formats(), (std::vector<uint32_t>{7}));
  // Only the first tune is refused, yet the answer is 13: a refusal is not treated like a missing
  // lock.
  steps::answer_once("BCM_SetFrequency", 2);
  EXPECT_EQ(cm_detect_modulation(inst_, 57000, 1, &m, &strength, never_abort), 13);
}

TEST_F(CmDetect, ThePhysicalChannelOfTheTunedFrequency) {
  inst_->map->medium = 5;
  const uint32_t frequency = 473000;
  steps::output("BCM_GetFrequency", 1, &frequency, sizeof frequency);
  uint16_t c = 0;
  EXPECT_EQ(cm_get_physical_channel(cm_, 0, &c), 13);  // plan 5: the recorded frequencies
  // Under medium 5 the index of the matching table entry is the channel number, here 33; under
  // medium 0 the same 473000 kHz gives 14.
  inst_->map->physical[33].frequency = 473000;
  EXPECT_EQ(cm_get_physical_channel(cm_, 0, &c), 0);
  EXPECT_EQ(c, 33);
  inst_->map->medium = 0;
  EXPECT_EQ(cm_get_physical_channel(cm_, 0, &c), 0);
  EXPECT_EQ(c, 14);
  EXPECT_EQ(cm_get_physical_channel(cm_, 57000, &c), 0);
  EXPECT_EQ(c, 2);
  // One kHz off channel 2's 57000 already finds no channel: the match is exact.
  EXPECT_EQ(cm_get_physical_channel(cm_, 57001, &c), 13);
  steps::answer("BCM_GetFrequency", 2);
  EXPECT_EQ(cm_get_physical_channel(cm_, 0, &c), 1);
  // The front end still refuses here, so 14 instead of 1 shows that the null pointer is caught
  // first.
  EXPECT_EQ(cm_get_physical_channel(cm_, 0, nullptr), 14);
  EXPECT_EQ(cm_get_physical_channel(0x0006, 0, &c), 4);
  inst_->map->enabled = 0;
  EXPECT_EQ(cm_get_physical_channel(cm_, 57000, &c), 14);
}

}  // namespace
