// ADC calibration against a linear model of the decoder and the picture
// measurement, and the white-balance store in the factory record.
#include <gtest/gtest.h>

#include <algorithm>

#include "tvapp/BCM/picture/bcm_tuning_testing.h"

namespace {

using tuningtest::script;
using tuningtest::sets;
using V = std::vector<int32_t>;
using bcmtest::Bytes;

constexpr const char* kFactoryFile = "/mnt/factory/factory_perm.dat";

// The decoder's gains and offsets (channels 0, 1, 2) as the calibration
// writes them, and a measurement: a window on the colour bars' white reads
// gain x level / 4096 (level 512 in channel 0, 1024 in the others) plus the
// offset's (offset - 2048) / 8, one on black only the offset's part, each
// clamped to 0..255. A stuck channel reads `stuck`.
struct AdcModel {
  int32_t gain[3] = {}, offset[3] = {};
  uint32_t x = 0, y = 0;
  int stuck_channel = -1;
  int32_t stuck = 0;

  // With gain 1312 and offset 2176, channel 0 reads 1312 x 512 / 4096 + 128 / 8 = 164 + 16 = 180
  // on white and 16 on black. The clamp makes far-off values read as 0 or 255, so the search sees
  // only the direction there.
  int32_t read(int c, bool white) const {
    if (c == stuck_channel) return stuck;
    const int32_t level = c == 0 ? 512 : 1024;  // the white bar's level in each channel
    const int32_t v = (white ? gain[c] * level / 4096 : 0) + (offset[c] - 2048) / 8;
    return std::clamp(v, 0, 255);
  }
  // Black is recognised by window position alone, so the arguments must equal the offset window of
  // the class under test; other positions count as white. The handlers keep a pointer to this
  // model, which must outlive their use.
  void install(uint32_t black_x, uint32_t black_y) {
    script().set = [this](uint32_t module, uint32_t, uint32_t opcode, uint32_t, const uint32_t* v) {
      if (module == 8 && opcode == 11) gain[0] = static_cast<int32_t>(v[0]);
      if (module == 8 && opcode == 12) gain[2] = static_cast<int32_t>(v[0]), gain[1] = static_cast<int32_t>(v[1]);
      if (module == 8 && opcode == 13) offset[0] = static_cast<int32_t>(v[0]);
      if (module == 8 && opcode == 14) offset[2] = static_cast<int32_t>(v[0]), offset[1] = static_cast<int32_t>(v[1]);
      // The window position is remembered because the reading by opcode 3 carries none. The size
      // sent by opcode 2 is ignored.
      if (module == 13 && opcode == 1) x = v[0], y = v[1];
    };
    script().get = [this, black_x, black_y](uint32_t module, uint32_t, uint32_t opcode, uint32_t, uint32_t* v) {
      if (module == 8 && opcode == 11) v[0] = static_cast<uint32_t>(gain[0]);
      if (module == 8 && opcode == 12) v[0] = static_cast<uint32_t>(gain[2]), v[1] = static_cast<uint32_t>(gain[1]);
      if (module == 8 && opcode == 13) v[0] = static_cast<uint32_t>(offset[0]);
      if (module == 8 && opcode == 14) v[0] = static_cast<uint32_t>(offset[2]), v[1] = static_cast<uint32_t>(offset[1]);
      if (module == 13 && opcode == 3) {
        const bool white = !(x == black_x && y == black_y);
        for (int c = 0; c < 3; ++c) v[c] = static_cast<uint32_t>(read(c, white));
      }
      if (module == 13 && opcode == 4) {  // computer input: (x, y, w, h) in, channels 2, 0, 1 out
        const bool white = !(v[0] == black_x && v[1] == black_y);
        v[0] = static_cast<uint32_t>(read(2, white));
        v[1] = static_cast<uint32_t>(read(0, white));
        v[2] = static_cast<uint32_t>(read(1, white));
      }
      return 0;
    };
  }
};

class Calibration : public tuningtest::TuningBoard {
 protected:
  // Counts how often a mark occurs in the printed lines. The marks include the colon, so "###
  // Rount: " does not also count the "### Rount Offset:" lines.
  static int passes(const std::string& out, const std::string& mark) {
    int n = 0;
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) ++n;
    return n;
  }
};

TEST_F(Calibration, HighDefinitionComponentConvergesAndStoresTheSlot) {
  script().input_class = 6;
  AdcModel model;
  // The offset window of class 1.
  model.install(1130, 572);
  int32_t r = -1;
  const std::string out = bcmtest::lines([&] { r = bcm_cal_AutoCalibrate(); });
  EXPECT_EQ(r, 0) << out;
  // Channel 0 decides the count: its offset goes 2048, 3072, 2560, 2304, 2176 and matches on the
  // fifth pass. The other two start on their target of 128.
  EXPECT_EQ(passes(out, "### Rount Offset:"), 5);
  // Channel 0's gain goes 2048, 1024, 1536, 1280, 1408, 1344, 1312 and reads 180 on the seventh
  // pass. The others reach 336 one pass earlier and stay there.
  EXPECT_EQ(passes(out, "### Rount: "), 7);
  int32_t v[6] = {};
  ASSERT_EQ(bcm_factory_get_adc(1, v), 0);
  EXPECT_EQ(V(v, v + 6), (V{1312, 336, 336, 2176, 3072, 3072}));
  // Every channel reads its targets with the stored values.
  EXPECT_EQ((V{model.read(0, true), model.read(1, true), model.read(0, false), model.read(1, false)}),
            (V{180, 212, 16, 128}));
  const Bytes file = read_host(kFactoryFile);
  ASSERT_EQ(file.size(), BCM_NVRAM_FACTORY_LENGTH);
  // Slot 1 starts at 64 + 28 = 92 and its valid word lies 24 bytes further.
  EXPECT_EQ(word_at(file, 92 + 24), 1) << "the slot is valid";
  EXPECT_EQ(word_at(file, 92), 1312);
  EXPECT_EQ(bcmtest::crcmod_x25_check({host(kFactoryFile)}), "ok");
  // One wait per pass: 5 for the offsets and 7 for the gains.
  EXPECT_EQ(script().sleeps_ms, 80u * 12);
}

TEST_F(Calibration, ComputerInputConvergesWithItsOwnWindows) {
  script().input_class = 12;
  AdcModel model;
  model.install(894, 636);
  EXPECT_EQ(bcm_cal_AutoCalibrate(), 0);
  int32_t v[6] = {};
  ASSERT_EQ(bcm_factory_get_adc(2, v), 0);
  // The model still holds what the calibration last wrote, so these readings show that the channel
  // order of the combined reading was undone correctly; a mix-up would leave channel 0, with its
  // different level, off target.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(model.read(c, false), 16) << c;
    EXPECT_EQ(model.read(c, true), 180) << c;
  }
}

TEST_F(Calibration, AChannelThatNeverConvergesFailsAfterPass17AndStoresNothing) {
  script().input_class = 5;
  AdcModel model;
  // The stuck channel reads 0 and its offset target is 128, so it asks for more on each pass and
  // the phase can end only at the limit. The gain phase is then not reached.
  model.stuck_channel = 2;
  model.install(632, 386);
  const Bytes before = read_host(kFactoryFile);
  int32_t r = -1;
  const std::string out = bcmtest::lines([&] { r = bcm_cal_AutoCalibrate(); });
  EXPECT_EQ(r, 3);
  EXPECT_EQ(passes(out, "### Rount Offset:"), 17);
  EXPECT_NE(out.find("Calibration Offset: FALIED"), std::string::npos);
  EXPECT_EQ(read_host(kFactoryFile), before) << "nothing stored";
  // Not a component or computer source.
  script().input_class = 3;
  EXPECT_EQ(bcm_cal_AutoCalibrate(), 3);
}

TEST_F(Calibration, SettingTheCurrentSlotNeedsACalibratedSlot) {
  script().input_class = 6;
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  const Bytes before = read_host(kFactoryFile);
  EXPECT_EQ(bcm_factory_set_adc(4, values), 3);
  EXPECT_EQ(read_host(kFactoryFile), before) << "an uncalibrated slot stores nothing";
  // The first byte of slot 1 in the image would be 1 had the values been taken, so the refusal
  // left memory unchanged as well as the file.
  EXPECT_EQ(bcm_NVRAM_GetImage(BCM_NVM_ID_FACTORY)[92], 0);
  int32_t v[6] = {};
  // Counted in words: 4 + 27 + 19 = 50, which is byte 200, the first front-end value of class 1.
  tuningtest::set_words(4 + 27 * 1 + 19, {7, 8, 9, 10, 11, 12});
  ASSERT_EQ(bcm_factory_get_adc(4, v), 0);
  EXPECT_EQ(V(v, v + 6), (V{7, 11, 9, 8, 12, 10})) << "the tuning data's values";
  // Marking the slot valid is enough to let index 4 through; its values need not have been set
  // before.
  ASSERT_EQ(bcm_factory_set_adc_valid(1, 1), 0);
  EXPECT_EQ(bcm_factory_set_adc(4, values), 0);
  ASSERT_EQ(bcm_factory_get_adc(4, v), 0);
  EXPECT_EQ(V(v, v + 6), (V(values, values + 6)));
  EXPECT_EQ(sets(8, 11).back(), (V{1})) << "the front end is tuned again with the new slot";
  // Channel 2's gain is sent ahead of channel 1's, so values 2 and 3 appear swapped.
  EXPECT_EQ(sets(8, 12).back(), (V{3, 2}));
  EXPECT_EQ(bcmtest::crcmod_x25_check({host(kFactoryFile)}), "ok");
  // An input without a calibration class: setting is refused, while reading succeeds with the
  // filler values.
  script().input_class = 13;
  EXPECT_EQ(bcm_factory_set_adc(4, values), 2);
  ASSERT_EQ(bcm_factory_get_adc(4, v), 0);
  EXPECT_EQ(V(v, v + 6), V(6, 0xFFFF));
  EXPECT_EQ(bcm_factory_set_adc(3, values), 2);
}

TEST_F(Calibration, WhiteBalanceNeutralValuesStoreApplyAndReadBack) {
  // Without a valid entry the tuning data's neutral values read 128.
  tuningtest::set_words(13105 + 8 * 2, {1, 10000, 10000, 10000, 0, 0, 0, 0});
  int32_t v[6] = {};
  ASSERT_EQ(bcm_factory_get_white_balance(0, 2, v), 0);
  EXPECT_EQ(V(v, v + 6), V(6, 128));
  tuningtest::set_words(13105 + 8 * 2 + 1, {12000, 10000, 10000, 1000, 0, 0});
  ASSERT_EQ(bcm_factory_get_white_balance(0, 2, v), 0);
  // The first gain word belongs to value 2 and the first offset word to value 5, so those two
  // change and the rest stay neutral.
  EXPECT_EQ(V(v, v + 6), (V{128, 128, 256, 128, 128, 256}));

  const int32_t neutral[6] = {128, 128, 128, 128, 128, 128};
  ASSERT_EQ(bcm_factory_set_white_balance(0, 2, neutral), 0);
  bcm_factory_apply_white_balance(0, 2);
  for (uint32_t w = 1; w <= 6; ++w) EXPECT_EQ(bcm_dtt_AvWord(13105 + 16 + w), w <= 3 ? 10000 : 0) << w;
  ASSERT_EQ(bcm_factory_get_white_balance(0, 2, v), 0);
  EXPECT_EQ(V(v, v + 6), V(6, 128));
  const Bytes file = read_host(kFactoryFile);
  float stored = 0;
  std::memcpy(&stored, file.data() + 148 + 28 * 2, 4);
  EXPECT_EQ(stored, 128.0f);
  EXPECT_EQ(word_at(file, 148 + 28 * 2 + 24), 1);
  // A raised red gain: (129 - 128) x 10,000 x 0.2 / 128 + 10,000.
  const int32_t warm[6] = {128, 128, 129, 128, 128, 138};
  ASSERT_EQ(bcm_factory_set_white_balance(0, 2, warm), 0);
  bcm_factory_apply_white_balance(0, 2);
  EXPECT_EQ(bcm_dtt_AvWord(13105 + 16 + 1), 10015);
  // The offset of 138 gives 10 x 7.8125 = 78.125, cut to 78; the gain above is cut from 10015.625
  // in the same way.
  EXPECT_EQ(bcm_dtt_AvWord(13105 + 16 + 4), 78);
  // Preset 6 would still lie inside the record, at table 1's first entry, so this checks the
  // preset limit itself.
  EXPECT_EQ(bcm_factory_set_white_balance(0, 6, neutral), 2);
}

}  // namespace
