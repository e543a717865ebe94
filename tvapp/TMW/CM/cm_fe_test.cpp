// Modulation detection over board control's front-end control: the real
// front end on the chip model's demodulator and RF environment, on the
// manual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/TMW/CM/cm_records.h"

namespace {

class CmFrontEnd : public srctest::SourceBoard {
 protected:
  void SetUp() override {
    srctest::SourceBoard::SetUp();
    if (HasFatalFailure()) return;
    cm_host_forget();
    ASSERT_EQ(cm_create_instance(0x00010002, 1000, &cm_), 0);
    inst_ = cm_instance(cm_);
  }
  void TearDown() override {
    cm_host_forget();
    srctest::SourceBoard::TearDown();
  }
  static void source(uint32_t khz, uint32_t format) {
    chip::rf::RfSource s{};
    s.frequency_hz = khz * 1000;
    s.format = format;
    s.snr_tenths_db = 300;
    s.agc = 0x4000;
    ASSERT_GE(chip::rf::add_source(s), 0);
  }
  // The formats of the front end's tunes, in the order its trace shows them.
  std::string tunes() {
    std::string out;
    const std::string all = lines();
    for (size_t at = all.find("fe_SetFrequency(Freq["); at != std::string::npos;
         at = all.find("fe_SetFrequency(Freq[", at + 1)) {
      const size_t d = all.find("Demod[", at) + 6;
      out += all.substr(d, all.find(']', d) - d) + " ";
    }
    return out;
  }

  uint32_t cm_ = 0;
  CM_INSTANCE* inst_ = nullptr;
};

TEST_F(CmFrontEnd, An8VsbSourceIsFoundAfterNtscFails) {
  source(57000, 2);
  int32_t m = -1;
  uint32_t strength = 0;
  ASSERT_EQ(cm_detect_modulation(inst_, 57000, 1, &m, &strength, nullptr), 0) << lines();
  EXPECT_EQ(m, 4);
  EXPECT_NE(lines().find("FE detect modulation [8VSB]\n"), std::string::npos) << lines();
  EXPECT_EQ(tunes().rfind("NTSC ", 0), 0u) << tunes();
  EXPECT_NE(tunes().find("8VSB"), std::string::npos) << tunes();
}

TEST_F(CmFrontEnd, A256QamSourceIsFoundByAutomaticDetection) {
  source(57000, 4);
  int32_t m = -1;
  uint32_t strength = 0;
  ASSERT_EQ(cm_detect_modulation(inst_, 57000, 3, &m, &strength, nullptr), 0) << lines();
  EXPECT_EQ(m, 3) << lines();
  EXPECT_NE(lines().find("FE detect modulation [256QAM]\n"), std::string::npos) << lines();
}

TEST_F(CmFrontEnd, NoSourceAnswers25) {
  source(63000, 2);
  int32_t m = 4;
  uint32_t strength = 7;
  EXPECT_EQ(cm_tune_detect(inst_, 57000, &m, &strength), 25) << lines();
  EXPECT_EQ(strength, 0u);
  EXPECT_EQ(m, 4);
  // A code without a front-end format does not reach the front end.
  const size_t tuned = count_lines("fe_SetFrequency(Freq[");
  m = 0;
  EXPECT_EQ(cm_tune_detect(inst_, 63000, &m, &strength), 13);
  EXPECT_EQ(count_lines("fe_SetFrequency(Freq["), tuned);
}

}  // namespace
