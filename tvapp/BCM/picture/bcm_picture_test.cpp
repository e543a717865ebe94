// Picture processing and picture tuning from the tuning data: what reaches
// the tuning server's modules and the chip library for given tuning words.
#include <gtest/gtest.h>

#include "tvapp/BCM/picture/bcm_tuning_testing.h"

namespace {

using tuningtest::of;
using tuningtest::script;
using tuningtest::set_word;
using tuningtest::set_words;
using tuningtest::sets;
using V = std::vector<int32_t>;
using VV = std::vector<V>;

class Picture : public tuningtest::TuningBoard {
 protected:
  void SetUp() override {
    TuningBoard::SetUp();
    if (HasFatalFailure()) return;
    sources_HostSetSource(0, BCM_SOURCE_USB);
    sources_HostSetSource(1, BCM_SOURCE_USB);
  }
  // Path 0's cached signal: a window of w x h at a frame-rate code.
  static void signal(uint16_t w, uint16_t h, uint32_t rate = 0) {
    VideoSignalInfo info{};
    info.VideoWindow.width = w;
    info.VideoWindow.height = h;
    info.FrameRateCode = rate;
    ASSERT_EQ(sources_SetInputVideoSignalInfo(0, &info), 0);
  }
  static V dtt_words() {
    V out;
    for (const auto& c : tuningtest::calls())
      if (c.name == "DTT_SetParameter") out.push_back(c.words[2]);
    return out;
  }
};

TEST_F(Picture, LogicalToPhysicalFollowsBothHalvesAndWarnsOutside) {
  struct Case {
    int32_t logic, want;
  } cases[] = {{50, 128}, {25, 64}, {75, 191}, {0, 0}, {100, 255}};
  for (const Case& c : cases) EXPECT_EQ(bcm_dtt_l2p(c.logic, 0, 50, 100, 0, 128, 255), c.want) << c.logic;
  // Either order of the ends counts; a falling half as well.
  EXPECT_EQ(bcm_dtt_l2p(75, 100, 50, 0, 255, 128, 0), 191);
  EXPECT_EQ(bcm_dtt_l2p(25, 100, 50, 0, 255, 128, 0), 64);
  int32_t r = -1;
  const std::string out = bcmtest::lines([&] { r = bcm_dtt_l2p(101, 0, 50, 100, 0, 128, 255); });
  EXPECT_EQ(r, 0);
  EXPECT_NE(out.find("[bcm_dtt_l2p], out of range, lmin:0 lmid:50 lmax:100 logic:101"), std::string::npos) << out;
}

TEST_F(Picture, PictureValuesMapThroughTheCurveAndTheClassCentre) {
  script().input_class = 5;
  set_words(13665 + 6 * 3, {1, 0, 100, -100, 100, 50});  // brightness curve
  set_words(13505 + 10 * 5, {1, 17});                    // class 5: brightness middle 17
  bcm_video_ApplyPictureValue(0, kPictureBrightness, 50);
  bcm_video_ApplyPictureValue(0, kPictureBrightness, 75);
  EXPECT_EQ(sets(10, 40), (VV{{17}, {58}}));
  // A disabled class centre leaves the hardware alone (the built-in rows enable every class's: class 6's is cleared).
  set_words(13505 + 10 * 6, {0});
  tuningtest::clear_calls();
  script().input_class = 6;
  bcm_video_ApplyPictureValue(0, kPictureBrightness, 50);
  EXPECT_TRUE(tuningtest::calls().empty());
}

TEST_F(Picture, BacklightFollowsPanelTypeUnlessTheDynamicBacklightRuns) {
  script().input_class = 5;
  set_words(13665 + 6 * 4, {1, 0, 100, 0, 1000000, 50});
  set_words(13505 + 10 * 5, {1, 0, 0, 0, 0, 500000});
  script().panel = 5;
  bcm_video_ApplyPictureValue(0, kPictureBacklight, 60);  // physical 600,000
  script().panel = 2;
  bcm_video_ApplyPictureValue(0, kPictureBacklight, 60);
  EXPECT_EQ(of("bcm_SetBacklightLevel"), (VV{{60}, {60}}));
  steps::answer("bcm_superdcr_IsEnabled", 1);
  bcm_video_ApplyPictureValue(0, kPictureBacklight, 40);
  EXPECT_EQ(of("bcm_SetBacklightLevel").size(), 2u) << "the dynamic backlight sets the level itself";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_superdcr_SetUserLevels", &e));
  float mapped = 0, plain = 0;
  std::memcpy(&mapped, &e.words[0], 4);
  std::memcpy(&plain, &e.words[1], 4);
  EXPECT_EQ(mapped, 40.0f);  // 400,000 / 10,000
  EXPECT_EQ(plain, 40.0f);
  // The other path has no backlight.
  bcm_video_ApplyPictureValue(1, kPictureBacklight, 40);
  EXPECT_EQ(steps::count("bcm_superdcr_SetUserLevels"), 3u);
}

TEST_F(Picture, SharpnessOnTheSecondPathSendsTheFixedTableAndNoFilter) {
  bcm_video_apply_Sharpness(1, 50);
  const VV sent = sets(13, 100);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 92u);
  EXPECT_EQ((V(sent[0].begin(), sent[0].begin() + 4)), (V{2576, 4096, 0, 0}));
  EXPECT_EQ((V(sent[0].end() - 4, sent[0].end())), (V{40, -4, 0, 0}));
  EXPECT_TRUE(of("RetrieveFilter").empty());
  EXPECT_TRUE(of("HwlOvl_SelectScalerCoeff").empty());
}

TEST_F(Picture, SharpnessLoadsSixFiltersAndSkipsOneThatCannotBeRead) {
  script().input_class = 5;
  // Block: logical 0, 50, 100; every filter's indexes 10, 20, 30 plus its number.
  const uint32_t b = 13153 + 22 * 5;
  set_words(b, {1, 0, 50, 100});
  for (int32_t f = 0; f < 6; ++f) set_words(b + 4 + 3 * f, {10 + f, 20 + f, 30 + f});
  script().missing_filters = {21};
  std::string out = bcmtest::lines([] { bcm_video_apply_Sharpness(0, 50); });
  EXPECT_EQ(of("HwlOvl_SelectScalerCoeff"), (VV{{1, 1}}));
  EXPECT_EQ(of("RetrieveFilter"), (VV{{17, 20}, {19, 21}, {21, 22}, {23, 23}, {25, 24}, {27, 25}}));
  EXPECT_EQ(
      of("HwlOvl_SetScalerCoeff"),
      (VV{{0x20620, 4096, 20}, {0x30620, 4096, 21}, {0x10A20, 4096, 23}, {0x80420, 4096, 24}, {0x90420, 4096, 25}}));
  EXPECT_NE(out.find("Cannot apply DTT_FLT_ID_WHY!"), std::string::npos) << out;
  // A disabled block only resets the coefficients.
  tuningtest::clear_calls();
  set_word(b, 0);
  bcm_video_apply_Sharpness(0, 50);
  EXPECT_EQ(of("HwlOvl_SelectScalerCoeff"), (VV{{0, 0}}));
  EXPECT_TRUE(of("RetrieveFilter").empty());
}

TEST_F(Picture, OverlaySetBMakesItsFourListsRiseAndClampsCurveCounts) {
  script().input_class = 3;
  const uint32_t k = 7282 + 314 * 3;
  set_word(k, 1);
  set_words(k + 11, {10, 0, 0, 0, 5, 0, 0, 0, 20, 0, 0, 0, 15});
  set_words(k + 66, {2});
  set_word(k + 70, 75);  // a count above 60
  bcm_video_ApplyOvlClassB(0);
  EXPECT_EQ(sets(13, 154), (VV{{10, 10, 20, 20}}));
  const VV curve = sets(13, 419);
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_EQ(curve[0].size(), 61u);
  EXPECT_EQ(curve[0][0], 60);
  EXPECT_EQ(bcm_dtt_AvWord(k + 70), 60) << "the clamped count is kept in the image";
  // Disabled: only the two resets.
  tuningtest::clear_calls();
  set_word(k, 0);
  bcm_video_ApplyOvlClassB(0);
  EXPECT_EQ(dtt_words(), (V{142, 140}));
}

TEST_F(Picture, NoiseReductionLevelZeroSendsOnlyTheBypassAfterTheGroupSet) {
  script().input_class = 5;
  signal(720, 240);
  set_word(5548, 1);
  bcm_video_ApplyNoiseReduction(0, 0);
  EXPECT_EQ(dtt_words(), (V{230, 296}));
  EXPECT_EQ(sets(13, 296), (VV{{1}}));
  // Level 2 runs the set: 296 off, then the two tables of 101 words.
  tuningtest::clear_calls();
  bcm_video_ApplyNoiseReduction(0, 2);
  EXPECT_EQ(sets(13, 296), (VV{{0}}));
  ASSERT_EQ(sets(13, 308).size(), 1u);
  EXPECT_EQ(sets(13, 308)[0].size(), 101u);
  EXPECT_EQ(bcm_video_GetNoiseReductionLevel(), 2);
  // Each offset opcode gets its tuning word plus 32 or 255.
  struct Offset {
    uint32_t opcode, word;
    int32_t plus;
  };
  const Offset offsets[] = {{351, 5755, 32}, {353, 5756, 32}, {355, 5757, 255}, {357, 5758, 255}, {359, 5759, 255},
                            {352, 5760, 32}, {354, 5761, 32}, {356, 5762, 255}, {358, 5763, 255}, {360, 5764, 255}};
  for (const Offset& o : offsets) set_word(o.word, static_cast<int32_t>(o.word) - 5700);
  tuningtest::clear_calls();
  bcm_video_ApplyNoiseReduction(0, 2);
  for (const Offset& o : offsets) {
    EXPECT_EQ(sets(13, o.opcode), (VV{{static_cast<int32_t>(o.word) - 5700 + o.plus}})) << o.opcode;
  }
  // Not on the second path.
  tuningtest::clear_calls();
  bcm_video_ApplyNoiseReduction(1, 2);
  EXPECT_TRUE(tuningtest::calls().empty());
}

TEST_F(Picture, LoopbackFormatFollowsTheSignalHeightAndRate) {
  script().input_class = 10;
  struct Case {
    uint16_t w, h;
    uint32_t rate, format;
  } cases[] = {{1920, 1080, 5, 0x20300},
               {1920, 1080, 2, 0x20308},
               {1280, 720, 5, 0x300},
               {720, 240, 5, 0x429},
               {720, 576, 5, 0}};
  for (const Case& c : cases) {
    signal(c.w, c.h, c.rate);
    tuningtest::clear_calls();
    int32_t r = -1;
    const std::string out = bcmtest::lines([&] { r = bcm_video_apply_LB(0); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(of("HwlOvl_LBSetBuffer"), (VV{{1, 1, static_cast<int32_t>(c.format)}})) << c.h;
    EXPECT_EQ(out.find("Invalid video format") != std::string::npos, c.format == 0) << out;
  }
  EXPECT_NE(bcmtest::lines([] { bcm_video_apply_LB(0); }).find("Res:720x576"), std::string::npos);
  // A signal without colour group answers -1; the stream manager's hold stops the buffer.
  script().input_class = -1;
  EXPECT_EQ(bcm_video_apply_LB(0), -1);
  bcm_video_SetLoopbackState(1);
  tuningtest::clear_calls();
  EXPECT_EQ(bcm_video_apply_LB(0), 0);
  EXPECT_EQ(of("HwlOvl_LBSetBuffer"), (VV{{0, 0, 0}}));
}

TEST_F(Picture, ColourTemperatureGainsAndOffsetsFromThePresetByte) {
  set_words(13105 + 8 * 2, {1, 10000, 10000, 10000, 0, 0, 0, 0});
  const auto packed = [](uint32_t p, uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<int32_t>(p << 24 | r << 16 | g << 8 | b);
  };
  bcm_video_ApplyColorTemp(0, 8, packed(2, 128, 128, 128));
  bcm_video_ApplyColorTemp(0, 8, packed(2, 129, 128, 128));
  bcm_video_ApplyColorTemp(0, 9, packed(2, 138, 128, 118));
  EXPECT_EQ(sets(10, 44), (VV{{10000, 10000, 10000}, {10031, 10000, 10000}}));
  EXPECT_EQ(sets(10, 45), (VV{{78, 0, -78}}));
  tuningtest::clear_calls();
  bcm_video_ApplyColorTemp(1, 8, packed(2, 129, 128, 128));
  EXPECT_TRUE(tuningtest::calls().empty()) << "colour temperature is the main path's";
}

TEST_F(Picture, GammaLoadsTheTunedTableAsTheCallersTable) {
  set_words(13105 + 8 * 1, {1, 10000, 10000, 10000, 0, 0, 0, 3});
  script().panel = 13;
  bcm_video_ApplyColorTemp(0, 10, 1);
  const VV g = of("HwlDisp_SetGammaLUT");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0][0], static_cast<int32_t>(kBcmGammaKindTable));
  EXPECT_EQ(g[0][1], bcm_dtt_GammaEntry(9, 0));
  EXPECT_EQ(g[0][2], bcm_dtt_GammaEntry(9, 1023));
  EXPECT_EQ(g[0][3], bcm_dtt_GammaEntry(10, 0)) << "table 3's second component follows its first";
  EXPECT_EQ(sets(29, 1), (VV{{1}}));
  EXPECT_EQ(sets(29, 2), (VV{{2}}));
}

TEST_F(Picture, FleshToneRecordByLevelAndColourGroup) {
  for (int32_t h = 0; h < 19; ++h) set_words(484 + 237 * h, {0, 100 + h});
  struct Case {
    int32_t input_class, level, record;
  } cases[] = {{5, 3, 7}, {6, 3, 8}, {12, 3, 0}, {5, 0, 0}, {6, 9, 18}};
  for (const Case& c : cases) {
    tuningtest::clear_calls();
    script().input_class = c.input_class;
    bcm_video_apply_DNC3(0, c.level);
    EXPECT_EQ(sets(10, 1), (VV{{100 + c.record}, {0}})) << c.input_class << " " << c.level;
  }
  // An enabled record sends five region records of 34 words.
  set_words(484 + 237 * 7, {1, 5});
  set_word(484 + 237 * 7 + 27 + 4, 10000);  // region 1's switch word
  set_word(484 + 237 * 7 + 27 + 8, 10000);
  tuningtest::clear_calls();
  script().input_class = 5;
  bcm_video_apply_DNC3(0, 3);
  const VV regions = sets(10, 2);
  ASSERT_EQ(regions.size(), 5u);
  EXPECT_EQ(regions[1].size(), 34u);
  EXPECT_EQ((V{regions[1][0], regions[1][1], regions[1][2], regions[4][1], regions[4][13]}), (V{1, 7, 2, 2, 9}));
}

TEST_F(Picture, DynamicContrastLevelSevenUsesRecordFour) {
  set_words(4987 + 93 * 4, {1, 0, 44});
  script().input_class = 5;
  bcm_video_apply_DContrast(0, 7);
  EXPECT_EQ(sets(10, 10), (VV{{1}}));
  EXPECT_EQ(sets(10, 11), (VV{{44}}));
  tuningtest::clear_calls();
  script().input_class = 12;  // computer input: off
  bcm_video_apply_DContrast(0, 7);
  EXPECT_EQ(dtt_words(), (V{10}));
  EXPECT_EQ(sets(10, 10), (VV{{0}}));
}

TEST_F(Picture, CombBlocksAreSentWholeAndAnOverlongBlockIsRefused) {
  const uint32_t r = 130 + 77 * 1;  // decoder record 1 (composite)
  set_words(r + 12, {1, 1, 0, 0, 0, 0});
  ApplyCombSetting(0, 1, 0);
  const VV sent = sets(8, 144);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], (V{6, 0x55, 0, 0x100, 1, 10, 0x101, 1, 11}));
  tuningtest::clear_calls();
  script().comb_entries = 21;
  const std::string out = bcmtest::lines([] { ApplyCombSetting(0, 1, 0); });
  EXPECT_TRUE(sets(8, 144).empty());
  EXPECT_EQ(of("RetrieveCombSetting").size(), 1u) << "the first overlong block ends the loading";
  EXPECT_NE(out.find("too long"), std::string::npos) << out;
  script().comb_entries = 20;
  tuningtest::clear_calls();
  ApplyCombSetting(0, 1, 0);
  ASSERT_EQ(sets(8, 144).size(), 2u);
  EXPECT_EQ(sets(8, 144)[0].size(), 63u);
}

TEST_F(Picture, SmallEntries) {
  bcm_vc_SetDttMode(1);
  bcm_vc_SetDttMode(0);
  EXPECT_EQ(dtt_words(), (V{3, 4}));
  tuningtest::clear_calls();
  script().input_class = 13;
  bcm_video_ApplyFilmMode(0, 1);
  EXPECT_TRUE(tuningtest::calls().empty());
  script().input_class = 5;
  bcm_video_ApplyFilmMode(0, 7);
  EXPECT_EQ(sets(13, 22), (VV{{1}}));
  set_words(13701 + 12 * 8, {1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  int32_t v = -1;
  bcm_video_GetPresetDefault(12, 0, &v);
  EXPECT_EQ(v, 14) << "hue of preset 8";
  bcm_video_GetPresetDefault(8, 13, &v);
  EXPECT_EQ(v, 19);
  v = -1;
  bcm_video_GetPresetDefault(8, 9, &v);
  EXPECT_EQ(v, -1);
}

}  // namespace
