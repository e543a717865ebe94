// The sound application and the SRS controls: mixer volumes, the tone
// record with its limits, mutes, levelling, BBE, TruSurround, the
// equalizer group, the input levels and the SRS records.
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

// These tests fill tuning words with known values, apply a setting and compare the calls recorded
// at the chip side. In each 107-word curve, word 0 switches it on, words 1 to 3 hold the balance
// curve's minimum, centre and maximum, and words 6 to 106 hold the points for 0 to 100.
constexpr uint32_t kCurve = 13809;  // 4 x 107 words: volume, balance, bass, treble

class Sound : public tuningtest::TuningBoard {
 protected:
  void SetUp() override {
    TuningBoard::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before any tuning word is written.
    if (HasFatalFailure()) return;
    // Curves: volume v -> v (0 at 0), balance 0..50..100, bass and treble s -> s - 50.
    for (uint32_t c = 0; c < 4; ++c) set_word(kCurve + 107 * c, 1);
    set_words(kCurve + 107 + 1, {0, 50, 100});
    for (int32_t s = 0; s <= 100; ++s) {
      set_word(kCurve + 6 + s, s);
      // The offset of 1000 makes a balance curve point stand out, since no mixer volume expected
      // below is above 100.
      set_word(kCurve + 107 + 6 + s, 1000 + s);
      set_word(kCurve + 214 + 6 + s, s - 50);
      set_word(kCurve + 321 + 6 + s, s - 50);
    }
  }
  // Takes the newest tone record, so a tone call must have been recorded first: back() on an empty
  // list is undefined.
  static V tone() { return of("HwlApr_SetTLV").back(); }
  // Each entry is a side and its level; side 8 is the one that falls as balance goes below centre,
  // side 4 the one that falls above it.
  static VV volumes() { return of("HwlAm_SetVolume"); }
};

TEST_F(Sound, ToneIsLimitedByTheVolumeRowFrom49Up) {
  struct Case {
    // The rows sit on both sides of the steps at 48/49 and 97/98, and 150 must read the same row
    // as 100.
    int32_t volume, limit;
  } rows[] = {{0, 15}, {48, 15}, {49, 14}, {56, 12}, {60, 10}, {73, 8}, {97, 1}, {98, 0}, {100, 0}, {150, 0}};
  for (const Case& c : rows) EXPECT_EQ(bcm_audio_ToneLimit(c.volume), c.limit) << c.volume;
  bcm_audio_apply_sound(0, kSoundBass, 62);  // curve value 12
  // Bass 62 gives 62 - 50 = 12, and volume 60 allows 10, so a volume change alone must send the
  // tone again with 10.
  bcm_audio_apply_sound(0, kSoundVolume, 60);
  EXPECT_EQ(tone()[4], 10);
  EXPECT_EQ(tone()[5], 10);
  // Volume 48 allows 15, so the full 12 returns: the limit works on the bass setting, not on the
  // last limited value.
  bcm_audio_apply_sound(0, kSoundVolume, 48);
  EXPECT_EQ(tone()[4], 12);
  bcm_audio_apply_sound(0, kSoundTreble, 40);  // -10, under every limit
  EXPECT_EQ((V{tone()[0], tone()[2], tone()[3], tone()[4]}), (V{1, -10, -10, 12}));
}

TEST_F(Sound, AttenuationIsReadIntoTheToneRecord) {
  // Answers one query with -6 and leaves the output of the others untouched; it must be in place
  // before the volume is applied.
  script().get = [](uint32_t module, uint32_t index, uint32_t opcode, uint32_t, uint32_t* v) {
    if (module == 3 && index == 1 && opcode == 2) v[0] = static_cast<uint32_t>(-6);
    return 0;
  };
  bcm_audio_apply_sound(0, kSoundVolume, 30);
  EXPECT_EQ(tone()[8], -6);
}

TEST_F(Sound, BalanceScalesOneSideAndValuesOutOfRangeReadInsideTheCurves) {
  bcm_audio_apply_sound(0, kSoundVolume, 60);
  bcm_audio_apply_sound(0, kSoundBalance, 50);
  bcm_audio_apply_sound(0, kSoundBalance, 0);
  // 75 lies halfway from centre to maximum, so side 4 gets half of 60, which is 30, while side 8
  // keeps 60.
  bcm_audio_apply_sound(0, kSoundBalance, 75);
  EXPECT_EQ(volumes(), (VV{{4, 60}, {8, 60}, {4, 60}, {8, 60}, {4, 60}, {8, 0}, {4, 30}, {8, 60}}));
  tuningtest::clear_calls();
  bcm_audio_apply_sound(0, kSoundBalance, -5);  // taken as 0: the right side at curve [0]
  // The balance set before still holds, so the new volume reaches side 4 as 100 and side 8 stays
  // at 0.
  bcm_audio_apply_sound(0, kSoundVolume, 150);  // taken as 100
  bcm_audio_apply_sound(0, kSoundBass, 250);    // bass curve [100]
  EXPECT_EQ(volumes(), (VV{{4, 60}, {8, 0}, {4, 100}, {8, 0}}));
  EXPECT_EQ(tone()[4], 0) << "bass 50 limited to row 100";
  // A record whose centre equals its minimum keeps the centre.
  set_words(kCurve + 107 + 1, {50, 50, 100});
  tuningtest::clear_calls();
  bcm_audio_apply_sound(0, kSoundBalance, 20);
  EXPECT_EQ(volumes(), (VV{{4, 100}, {8, 100}}));
  // The menu's scale on a record of -50, 0, 50: each setting as it is, clamped to the record's range.
  set_words(kCurve + 107 + 1, {-50, 0, 50});
  tuningtest::clear_calls();
  // With volume still 100, -25 is halfway between -50 and 0 and gives side 8 a level of 50; 80 is
  // clamped to 50 and silences side 4.
  for (int32_t b : {-50, -25, 0, 25, 50, 80}) bcm_audio_apply_sound(0, kSoundBalance, b);
  EXPECT_EQ(volumes(), (VV{{4, 100},
                           {8, 0},
                           {4, 100},
                           {8, 50},
                           {4, 100},
                           {8, 100},
                           {4, 50},
                           {8, 100},
                           {4, 0},
                           {8, 100},
                           {4, 0},
                           {8, 100}}));
}

TEST_F(Sound, ZeroVolumeMutesCodecAndAmplifierOnceAndRaisingItUnmutesOnce) {
  bcm_audio_apply_sound(0, kSoundVolume, 0);
  bcm_audio_apply_sound(0, kSoundVolume, 20);
  // Going from 20 to 30 must add no second unmute; only leaving zero does.
  bcm_audio_apply_sound(0, kSoundVolume, 30);
  EXPECT_EQ(of("wm8593_MuteAll"), (VV{{1}, {0}}));
  EXPECT_EQ(of("bcm_sbm_Request"), (VV{{0x20, 1}, {0x20, 0}}));
  // With the speakers muted at the destination neither happens.
  ASSERT_EQ(BCM_MuteDestination(0, BCM_DEST_AUDIO_I2S_0), 0);
  tuningtest::clear_calls();
  // The destination mute already holds the speakers, so neither passing zero nor leaving it may
  // touch the codec or amplifier.
  bcm_audio_apply_sound(0, kSoundVolume, 0);
  bcm_audio_apply_sound(0, kSoundVolume, 40);
  EXPECT_TRUE(of("wm8593_MuteAll").empty());
  EXPECT_TRUE(of("bcm_sbm_Request").empty());
  // Only the audio focus path is heard.
  tuningtest::clear_calls();
  bcm_audio_apply_sound(1, kSoundVolume, 40);
  EXPECT_TRUE(tuningtest::calls().empty());
}

TEST_F(Sound, VolumeLevellingSendsItsValue) {
  bcm_audio_apply_sound(0, kSoundAutoLevel, 1);
  bcm_audio_apply_sound(0, kSoundAutoLevel, 0);
  // Only the first word follows the setting; the other five are sent alike for on and off.
  EXPECT_EQ(of("HwlApr_SetNormalization"), (VV{{1, -14, 500, 50, 500, -14}, {0, -14, 500, 50, 500, -14}}));
}

TEST_F(Sound, TruSurroundAndEqualizerUseTheHeadphoneOrPanelGroup) {
  script().input_class = 3;
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_TRUSURROUND, 0), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_EQUALIZER_PRESET, 0), 0);
  for (uint32_t group = 0; group < 6; ++group) {
    // Sixteen class blocks of 8 words make a group, so group 2 with class 3 starts at 15845 + 8 *
    // 35 = 16125. The third word marks the group and comes out as the second word sent.
    set_words(15845 + 8 * (16 * group + 3), {1, 0, static_cast<int32_t>(100 + group), 2, 3, 4, 5, 6});
    // Eight presets of 23 words make a group, and the value 10 * group + preset shows which one
    // was read: 47 is group 4, preset 7.
    for (uint32_t p = 0; p < 8; ++p) set_words(14677 + 23 * (8 * group + p), {1, static_cast<int32_t>(10 * group + p)});
  }
  struct Case {
    // Headphones win over the panel type, hence group 5 in the first row; the other rows go by
    // panel.
    uint32_t headphone, panel, group;
  } cases[] = {{1, 0, 5}, {0, 0, 0}, {0, 11, 1}, {0, 7, 2}, {0, 13, 3}, {0, 9, 4}};
  for (const Case& c : cases) {
    tuningtest::clear_calls();
    script().headphone = c.headphone;
    script().panel = c.panel;
    EXPECT_EQ(bcm_audio_Group(), c.group);
    bcm_audio_apply_sound(0, kSoundTruSurround, 1);
    bcm_audio_apply_sound(0, kSoundEqualizer, 2);
    const VV v = of("HwlApr_SetSrsVirtualization");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ((V{v[0][0], v[0][1]}), (V{1, static_cast<int32_t>(100 + c.group)}));
    const int32_t preset = c.group == 3 || c.group == 4 ? 7 : 2;  // nothing stored: preset 7
    EXPECT_EQ(of("HwlApr_SetEqualizer").at(0).at(0), static_cast<int32_t>(10 * c.group) + preset) << c.group;
  }
  // A stored equalizer preset keeps the one asked for in groups 3 and 4 too.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_EQUALIZER_PRESET, 2), 0);
  tuningtest::clear_calls();
  // The last loop case left panel 9 without headphones, so group 4 is still in force and preset 2
  // gives 42.
  bcm_audio_apply_sound(0, kSoundEqualizer, 2);
  EXPECT_EQ(of("HwlApr_SetEqualizer").at(0).at(0), 42);
}

TEST_F(Sound, BbeAndInputLevelsFromTheClassRecords) {
  script().input_class = 0;
  set_words(15781, {1, 0, 7, 8});
  set_words(17340, {1, 21, 22});
  set_words(17276, {1, 31});
  set_words(17308, {1, 41});
  bcm_audio_apply_sound(0, kSoundBbe, 1);
  EXPECT_EQ(of("HwlApr_SetBBE"), (VV{{1, 1, 7, 8}}));
  bcm_audio_ApplyInputTuning(0);
  EXPECT_EQ(sets(2, 1), (VV{{21, 22}}));
  EXPECT_EQ(sets(3, 2), (VV{{31}}));
  std::string out;
  out = bcmtest::lines([] { bcm_audio_ApplyLineOut(0); });
  // The level appears twice because the input tuning sends the line-out level as well, before the
  // direct call.
  EXPECT_EQ(sets(6, 1), (VV{{41}, {41}}));
  EXPECT_NE(out.find("[BCM]: fix audio lineout to 41"), std::string::npos);
  // A class out of range takes class 0 for BBE.
  script().input_class = 20;
  tuningtest::clear_calls();
  bcm_audio_apply_sound(0, kSoundBbe, 0);
  EXPECT_EQ(of("HwlApr_SetBBE"), (VV{{0, 1, 7, 8}}));
}

// ---- SRS ---------------------------------------------------------------------------------------------

TEST_F(Sound, TruBassLevelsAgainstTheClassLimit) {
  script().input_class = 4;
  // Class 4's block: word 4 limits dialog clarity and word 5 TruBass. Level 1 is full scale less
  // the limit, so TruBass gets 0x7FFFFFFF - 0x20000000 = 0x5FFFFFFF.
  set_words(15845 + 8 * 4, {1, 0, 0, 0, 0x10000000, 0x20000000});
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_TRUSURROUND, 1), 0);
  struct Case {
    uint32_t id;
    int32_t level;
    uint32_t word;
    int32_t want;
  } cases[] = {
      {20, 3, 4, 0x7FFFFFFF}, {20, 1, 4, 0x5FFFFFFF}, {20, 2, 4, 0x20000000}, {20, 0, 4, 0}, {21, 1, 3, 0x6FFFFFFF}};
  for (const Case& c : cases) {
    bcm_srs_ApplyLevel(0, c.id, c.level);
    EXPECT_EQ(script().virtualization[c.word], c.want) << c.id << " " << c.level;
  }
  const size_t writes = of("HwlApr_SetSrsVirtualization").size();
  bcm_srs_ApplyLevel(0, 20, 5);
  bcm_srs_ApplyLevel(0, 23, 3);
  EXPECT_EQ(of("HwlApr_SetSrsVirtualization").size(), writes) << "level 5 and input gain change nothing";
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_TRUSURROUND, 0), 0);
  // Level 3 is valid, so only the stored TruSurround setting can stop this write.
  bcm_srs_ApplyLevel(0, 20, 3);
  EXPECT_EQ(of("HwlApr_SetSrsVirtualization").size(), writes) << "TruBass acts only with TruSurround on";
}

TEST_F(Sound, TruVolumeOffStillLoadsItsParameters) {
  set_word(17221, 1);
  set_words(17223, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Starting from on proves that the value 2 clears the switch, since only 1 means on.
  script().truvolume[0] = 1;
  bcm_srs_ApplyTruVolume(0, 2);
  EXPECT_EQ(of("HwlApr_SetSrsTruVolume"), (VV{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  // The board API's access.
  bcm_srs_SetTruVolume(99, 11, 12, 13, 14, 15, 16, 17);
  int32_t out[8] = {};
  bcm_srs_GetTruVolume(out);
  // The first word is the 0 left by the call above, not the 99 passed in, which is ignored.
  EXPECT_EQ(V(out, out + 8), (V{0, 11, 12, 13, 14, 15, 16, 17}));
  EXPECT_EQ(script().truvolume[8], 1);
  EXPECT_EQ(script().truvolume[9], 0x0CCCCCCD);
  bcm_srs_SetVirtualization(5, 6, 7);
  int32_t v[3] = {};
  bcm_srs_GetVirtualization(v);
  EXPECT_EQ(V(v, v + 3), (V{5, 6, 7}));
}

}  // namespace
