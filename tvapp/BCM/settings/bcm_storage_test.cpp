// The property store: where each property lives in the board settings
// record (checked in the file itself, its check sequence by Debian's
// crcmod), the keys by input, preset, colour-temperature slot, video mode
// and output mode, the defaults, the system properties, and the refusals.
#include "tvapp/BCM/settings/bcm_storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_nvmdata.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/settings/bcm_props_testing.h"
#include "tvapp/BCM/sources/bcm_sources.h"

namespace {

using bcmtest::Bytes;

// The fixture base supplies the helpers used below: on_input and video_mode choose the key the
// store looks up, mark and calls show which driver calls followed, and record_file reads the
// written record back.
class Storage : public bcmtest::PropsBoard {};

// Byte offset of one picture word in the file: a 16-byte header, 696 bytes per input (6 presets of
// 116), 116 bytes per preset (29 words). Input 2, preset 0, word 1 gives 16 + 1392 + 0 + 4 = 1412.
// The numbers are written out instead of taken from the struct, so a changed layout fails here.
constexpr size_t picture_word(uint32_t input, uint32_t preset, uint32_t word) {
  return 16 + 696 * input + 116 * preset + 4 * word;
}

// Follows one value the whole way: set through the board API, applied to the video driver, written
// to the file, seen by an input that shares the slots, then loaded again after the RAM copy is
// dropped.
TEST_F(Storage, ABrightnessSetOnInputTwoLandsInItsPictureBlockAndIsApplied) {
  on_input(2);
  const uint64_t at = mark();
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_BRIGHTNESS, 60), 0);
  EXPECT_EQ(calls(at), (std::vector<std::string>{"bcm_video_ApplyPictureValue 0 3 60"}));
  const Bytes file = record_file();
  ASSERT_EQ(file.size(), 12004u);
  // This is sound only while input 2's current preset is 0; under preset 2 the value would lie 232
  // bytes further on.
  EXPECT_EQ(word_at(file, 16 + 696 * 2 + 4), 60);
  EXPECT_EQ(bcmtest::crcmod_x25_check({host("/mnt/nvram/BCM_NVRAM.dat")}), "ok");
  on_input(4);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_BRIGHTNESS), 60) << "input 4 uses input 2's slots";
  on_input(6);
  // Input 6 has slots of its own, so it still shows the default 50.
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_BRIGHTNESS), 50);
  // What was written comes back after a new start.
  bcm_storage_HostForget();
  on_input(2);
  ASSERT_EQ(bcm_storage_Init(), 0);
  // The value was set through path 0 and is read through path 1: the slot is keyed by the physical
  // input, not by the path.
  EXPECT_EQ(get(1, KOVA_PROP_VIDEO_BRIGHTNESS), 60);
}

// Each block below moves one key (input, preset, temperature slot, output mode) and checks that
// only the words under that key follow it. The blocks build on each other: from the read of bass
// 12 on, the input stays 2.
TEST_F(Storage, SharedSoundWordsPerInputWordsPresetsAndColourTemperatureSlots) {
  on_input(8);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_VOLUME, 33), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_BASS, 71), 0);
  on_input(4);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_BASS, 12), 0);
  on_input(6);
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_VOLUME), 33) << "volume lives in input 0's sound block";
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_BASS), 50) << "bass is per input";
  on_input(2);
  // Input 4 wrote this 12, so the sharing of input 2's slots holds for sound as well as for
  // picture.
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_BASS), 12);
  const Bytes file = record_file();
  EXPECT_EQ(word_at(file, 10456 + 4 * 1), 33);
  // Sound blocks are 64 bytes long: input 8, word 3 lies at 10456 + 512 + 12 = 10980.
  EXPECT_EQ(word_at(file, 10456 + 64 * 8 + 4 * 3), 71);

  // Preset 2: brightness is read from block 2, film mode still from block 0.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_FILMMODE, 0), 0);
  // From here on brightness goes to block 2. The preset word itself stays in block 0, since it
  // must be found before the current preset is known.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_PRESET, 2), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_BRIGHTNESS, 81), 0);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_FILMMODE), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_PRESET, 0), 0);
  // Back on preset 0 the default 50 shows again, so the 81 went to block 2 alone.
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_BRIGHTNESS), 50);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_FILMMODE), 0);
  const Bytes again = record_file();
  EXPECT_EQ(word_at(again, picture_word(2, 2, kPicBrightness)), 81);
  EXPECT_EQ(word_at(again, picture_word(2, 0, kPicFilmMode)), 0);

  // Colour-temperature slot 1: the read adds the slot in the top byte.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 1), 0);
  // Slot 1 in the top byte over the stored default 0x808080 gives 0x01808080.
  EXPECT_EQ(static_cast<uint32_t>(get(0, KOVA_PROP_VIDEO_COLOR_TEMP_GAIN)), 0x01808080u);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET, 0x707172), 0);
  // The word is stored without the slot byte, at word 15 + 1 = 16 of the block; the slot is added
  // on reading only.
  EXPECT_EQ(word_at(record_file(), picture_word(2, 0, kPicColorTempOffset + 1)), 0x707172);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 2), 0);
  // Slot 2 still holds its default, so the write to slot 1 did not spill into its neighbour.
  EXPECT_EQ(static_cast<uint32_t>(get(0, KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET)), 0x02808080u);

  // The window words follow the output mode; the set words are single.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, 4), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_WINDOW_LEFT, 9), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_EQUALIZER_SLOT_1 + 2, 44), 0);
  const Bytes last = record_file();
  EXPECT_EQ(word_at(last, 11896), 4);
  // Output mode 4 selects the fifth word of windowLeft, 11924 + 16 = 11940.
  EXPECT_EQ(word_at(last, 11924 + 4 * 4), 9);
  EXPECT_EQ(word_at(last, 11848 + 8), 44);
}

// The table is keyed by the reported video mode and has 20 entries. Modes 1 to 20 fill entries 0
// to 19 with the values 101 to 120; mode 21 finds no free entry and replaces mode 1 in entry 0.
TEST_F(Storage, TheVideoModeTableKeepsTwentyModesAndTheTwentyFirstTakesTheOldestEntry) {
  for (uint32_t mode = 1; mode <= 21; ++mode) {
    video_mode(mode);
    ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_VERTICAL_POSITION, static_cast<int32_t>(100 + mode)), 0);
  }
  video_mode(21);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_VERTICAL_POSITION), 121);
  video_mode(2);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_VERTICAL_POSITION), 102);
  video_mode(1);
  int32_t v = 7;
  EXPECT_EQ(bcm_path_storage_Get(0, KOVA_PROP_VIDEO_VERTICAL_POSITION, &v), BCM_ERR_INVALID) << "evicted";
  // A read that finds no entry also clears the caller's value: the 7 becomes 0.
  EXPECT_EQ(v, 0);
  const Bytes file = record_file();
  EXPECT_EQ(word_at(file, 11416), 21) << "entry 0 holds the 21st mode";
  // An entry is {mode, ids 40 to 43}, five words; byte 8 is its third word, which holds the
  // vertical position.
  EXPECT_EQ(word_at(file, 11416 + 8), 121);
  // A failing signal-information read (a path without input) stores
  // nothing and reads 2.
  sources_HostSetSource(0, BCM_SOURCE_NONE);
  // Without signal information there is no video mode to serve as the key, so neither a store nor
  // a read can pick an entry.
  EXPECT_EQ(bcm_storage_SetAutoProperty(0, KOVA_PROP_VIDEO_CLOCK, 5), BCM_ERR_INVALID);
  EXPECT_EQ(bcm_path_storage_Get(0, KOVA_PROP_VIDEO_CLOCK, &v), BCM_ERR_INVALID);
}

TEST_F(Storage, AnEmptyFileAtStartUpTakesTheDefaultsAndOutputModeThree) {
  // The set wrote its defaults at the fixture's start: a full record.
  Bytes file = record_file();
  ASSERT_EQ(file.size(), 12004u);
  // The name is 14 characters in a 16-byte field, so the string ends inside the header.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "COMMON.S01.000");
  // Input 5, preset 3 is a block no test step has touched: 16 + 3480 + 348 + 48 = 3892.
  EXPECT_EQ(word_at(file, picture_word(5, 3, kPicColorTempGain)), 0x808080);
  EXPECT_EQ(word_at(file, picture_word(5, 3, 27)), -1);
  EXPECT_EQ(word_at(file, 11848), 23);
  EXPECT_EQ(word_at(file, 11816), 3000);
  EXPECT_EQ(word_at(file, 11948 + 4 * 5), 200);
  // The built-in tuning data's sound defaults.
  EXPECT_EQ(word_at(file, 10456 + 4 * kSndVolume), 30);
  EXPECT_EQ(word_at(file, 10456 + 64 * 13 + 4 * kSndTruVolume), 1);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_OUTPUTMODE), 3) << "in RAM";
  // Mode 3 is put into RAM after the defaults have been written, so file and RAM differ in this
  // word until something else causes a write.
  EXPECT_EQ(word_at(file, 11896), 0) << "the output mode reaches the file with the next write";

  // The file is emptied while the store is unmounted and the RAM copy is then forgotten, so
  // start-up has nothing but the empty file to go by.
  bcm_NvmUmount();
  write_host("/mnt/nvram/BCM_NVRAM.dat", Bytes{});
  ASSERT_EQ(bcm_NvmMount(), 0);
  bcm_storage_HostForget();
  const std::string out = bcmtest::lines([] { bcm_storage_Init(); });
  EXPECT_NE(out.find("@$ BCM:Property storage: settings record unusable, defaults taken $@\n"), std::string::npos);
  EXPECT_EQ(record_file().size(), 12004u);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_OUTPUTMODE), 3);
  // An intact record is loaded as it stands.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, 5), 0);
  bcm_storage_HostForget();
  const std::string loaded = bcmtest::lines([] { bcm_storage_Init(); });
  EXPECT_NE(loaded.find("@$ BCM:Property storage: settings record loaded $@\n"), std::string::npos);
  // The stored 5 survives the load: mode 3 comes with the defaults and does not override an intact
  // record.
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_OUTPUTMODE), 5);
}

TEST_F(Storage, TuningDataPresetsGiveThePictureDefaults) {
  // Tuning preset 1: {enabled, brightness 61, contrast 62, saturation 63,
  // hue 4, backlight 65, sharpness 66, noise 3, colour temperature 0,
  // dynamic backlight 1, dynamic contrast 2, flesh tone 5}.
  uint8_t* av = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV);
  const int32_t row[12] = {1, 61, 62, 63, 4, 65, 66, 3, 0, 1, 2, 5};
  // Tuning rows are 12 words each from word 13701, so preset 1 starts at word 13713, byte 54852.
  std::memcpy(av + 4 * (13701 + 12 * 1), row, sizeof row);
  const int32_t off[12] = {};
  // A zero in the first word disables the row; its other zeros must not be taken as picture
  // values.
  std::memcpy(av + 4 * (13701 + 12 * 2), off, sizeof off);  // preset 2 has no entry
  ASSERT_EQ(bcm_storage_ResetVideo(0), 0);
  BcmSettingsRecord r;
  bcm_storage_Snapshot(&r);
  const int32_t* p1 = r.picture[9][1];
  // Tuning row and picture block differ in order: the row's dynamic backlight (1) goes to word 20,
  // while dynamic contrast (2) and flesh tone (5) move up to words 9 and 10.
  EXPECT_EQ((std::vector<int32_t>(p1 + 1, p1 + 11)), (std::vector<int32_t>{61, 62, 63, 4, 65, 66, 3, 0, 2, 5}));
  EXPECT_EQ(p1[kPicDynamicBacklight], 1);
  const int32_t* p2 = r.picture[9][2];
  // The disabled row falls back to the built-in values, not to zeros.
  EXPECT_EQ((std::vector<int32_t>(p2 + 1, p2 + 11)), (std::vector<int32_t>{50, 50, 50, 0, 50, 50, 1, 2, 0, 1}));
}

TEST_F(Storage, UnusedAndTooHighIdsAnswerTwoOnEveryRoadAndChangeNothing) {
  // Brings the file level with RAM first, as the output mode may still be waiting for a write.
  ASSERT_EQ(bcm_storage_Save(), 0);
  BcmSettingsRecord before;
  bcm_storage_Snapshot(&before);
  const Bytes file = record_file();
  for (uint32_t id : {0u, 13u, 19u, 35u, 46u, 47u, 48u, 49u, 50u, 51u, 54u, 56u, 64u, 200u}) {
    SCOPED_TRACE(id);
    const uint64_t at = mark();
    int32_t v = 5;
    // The storage call answers 0 for unstored ids such as 13 or 46; the refusal expected here is
    // that of the board API above it.
    EXPECT_EQ(BCM_SetPathProperty(0, id, 77), BCM_ERR_INVALID);
    EXPECT_EQ(BCM_GetPathProperty(0, id, &v), BCM_ERR_INVALID);
    EXPECT_EQ(BCM_ApplyPathProperty(0, id), BCM_ERR_INVALID);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(calls(at).empty());
  }
  BcmSettingsRecord after;
  bcm_storage_Snapshot(&after);
  // The record has no padding, so comparing bytes compares exactly its words.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(record_file(), file);
  // Reserved 53 reads as success and leaves the value; the output mode is
  // stored, refused by the application, and reads back.
  int32_t v = 5;
  EXPECT_EQ(BCM_GetPathProperty(0, KOVA_PROP_RESERVED_53, &v), 0);
  EXPECT_EQ(v, 5);
  // An error from the set therefore does not prove that nothing was stored.
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_OUTPUTMODE, 4), BCM_ERR_INVALID);
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_OUTPUTMODE), 4);
}

TEST_F(Storage, AnInputOutOfRangeOrAFailedWriteIsReportedAndNotApplied) {
  const Bytes file = record_file();
  on_input(17);  // SCART 0: no slots
  uint64_t at = mark();
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_BRIGHTNESS, 66), BCM_ERR_INVALID);
  EXPECT_TRUE(calls(at).empty()) << "nothing applied";
  EXPECT_EQ(record_file(), file) << "nothing written";
  int32_t v = 0;
  EXPECT_EQ(bcm_path_storage_Get(0, KOVA_PROP_VIDEO_BRIGHTNESS, &v), BCM_ERR_INVALID);

  // The record's replacement cannot be created: the write fails.
  on_input(1);
  take_away("/mnt/nvram");
  at = mark();
  // The order is RAM, file, driver: a failed write stops before the driver call but does not take
  // the RAM change back.
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_BRIGHTNESS, 66), BCM_ERR_NVM);
  EXPECT_TRUE(calls(at).empty()) << "nothing applied";
  EXPECT_EQ(get(0, KOVA_PROP_VIDEO_BRIGHTNESS), 66) << "the RAM copy keeps the value";
  EXPECT_EQ(BCM_SetProperty(KOVA_SYS_PROP_DPMS_DELAY_MIN, 10), BCM_ERR_NVM);
  bring_back("/mnt/nvram");
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_BRIGHTNESS, 67), 0);
  EXPECT_EQ(word_at(record_file(), picture_word(1, 0, kPicBrightness)), 67);
}

TEST_F(Storage, SystemProperties) {
  BcmSettingsRecord before;
  bcm_storage_Snapshot(&before);
  for (uint32_t id : {5u, 50u, 0u, 30u}) {
    SCOPED_TRACE(id);
    int32_t v = 9;
    EXPECT_EQ(BCM_SetProperty(id, 1), BCM_ERR_INVALID);
    EXPECT_EQ(BCM_GetProperty(id, &v), BCM_ERR_INVALID);
    EXPECT_EQ(v, 9);
  }
  BcmSettingsRecord after;
  bcm_storage_Snapshot(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

  EXPECT_EQ(bcm_storage_system_Set(KOVA_SYS_PROP_RESERVED_24, 9), 0);
  EXPECT_EQ(word_at(record_file(), 11892), 0) << "9 is stored as 0";
  EXPECT_EQ(bcm_storage_system_Set(KOVA_SYS_PROP_RESERVED_24, 5), 0);
  EXPECT_EQ(word_at(record_file(), 11892), 5);
  int32_t v = 0;
  // This word can be stored but not read through the board API.
  EXPECT_EQ(BCM_GetProperty(KOVA_SYS_PROP_RESERVED_24, &v), BCM_ERR_INVALID);

  // Record words are written at once; the codec-reset word with the next write.
  EXPECT_EQ(bcm_storage_system_Set(KOVA_SYS_PROP_DPMS_DELAY_MAX, 1234), 0);
  EXPECT_EQ(word_at(record_file(), 11820), 1234);
  EXPECT_EQ(bcm_storage_system_Set(KOVA_SYS_PROP_AUDIO_CODEC_RESET, 3), 0);
  // The codec-reset store changes RAM only; the file shows the 3 after the save below.
  EXPECT_EQ(word_at(record_file(), 11840), 0);
  EXPECT_EQ(bcm_storage_Save(), 0);
  EXPECT_EQ(word_at(record_file(), 11840), 3);

  // ADC calibration runs once and reads 0 afterwards.
  const uint64_t at = mark();
  EXPECT_EQ(BCM_SetProperty(KOVA_SYS_PROP_ADC_CALIBRATION, 1), 0);
  EXPECT_EQ(calls(at), (std::vector<std::string>{"bcm_cal_AutoCalibrate"}));
  EXPECT_EQ(BCM_GetProperty(KOVA_SYS_PROP_ADC_CALIBRATION, &v), 0);
  EXPECT_EQ(v, 0);
  // The pattern generator is kept in RAM and applied.
  EXPECT_EQ(BCM_SetProperty(KOVA_SYS_PROP_PATTERN_GENERATOR, 4), 0);
  // Counting from at + 1 steps over the calibration call recorded just after the mark.
  EXPECT_EQ(calls(at + 1).back(), "bcm_factory_PatternGenerate 4");
  EXPECT_EQ(BCM_GetProperty(KOVA_SYS_PROP_PATTERN_GENERATOR, &v), 0);
  EXPECT_EQ(v, 4);
}

// Threads 0 and 2 compete for one property and 1 and 3 for the next, with different values per
// thread, while all four rewrite the same file.
TEST_F(Storage, StoresFromSeveralThreadsLeaveAWholeRecord) {
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int32_t k = 0; k < 20; ++k) {
        bcm_path_storage_Set(0, KOVA_PROP_AUDIO_BASS + (t % 2), 1000 * static_cast<int32_t>(t) + k);
        bcm_storage_system_Set(KOVA_SYS_PROP_DPMS_DELAY_MIN + t % 2, k);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  BcmSettingsRecord ram;
  bcm_storage_Snapshot(&ram);
  const Bytes file = record_file();
  ASSERT_EQ(file.size(), sizeof ram);
  // The last two bytes are the check sequence; they are left out here and verified through crcmod
  // below.
  EXPECT_EQ(std::memcmp(file.data(), &ram, sizeof ram - 2), 0) << "the file holds the last RAM copy whole";
  EXPECT_EQ(bcmtest::crcmod_x25_check({host("/mnt/nvram/BCM_NVRAM.dat")}), "ok");
}

}  // namespace
