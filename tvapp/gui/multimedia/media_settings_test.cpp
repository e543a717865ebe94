// The media settings record on the application root's settings store: the
// getters of an empty store, the halves of the photo order, the transition
// the middleware is told, the number parser, equal values, and every value
// read back after the GUI starts again on the saved settings file.
#include "tvapp/gui/multimedia/media_settings.h"

#include <gtest/gtest.h>

#include "multimedia_texts.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"

using MultiMedia::MediaSettingsClass;

namespace {

using mediatest::ascii;

class MediaSettings : public mediatest::BrowserBoard {
 protected:
  // The stored value of `key` in the settings file, "(none)" when absent.
  static std::string stored(const std::string& key) {
    // An entry in the file reads [key]=<value> followed by a line break, so the search for
    // MusicGap looks for "[MusicGap]=<". Including the brackets keeps a key from matching inside a
    // longer one.
    const std::string& bytes = guiapptest::g_nvm.bytes;
    const std::string line = "[" + key + "]=<";
    const size_t at = bytes.find(line);
    if (at == std::string::npos) return "(none)";
    // The value runs up to the next ">" that ends a line, so a ">" inside it does not cut it
    // short. The length is that position less the start of the entry and its prefix.
    return bytes.substr(at + line.size(), bytes.find(">\n", at) - at - line.size());
  }
  // Starts the application only if the test has not done so yet, but runs Load every time. The
  // trace lines Load prints are caught in out_.
  MultiMedia::MediaSettingsClass* bound() {
    if (!app_ && !start()) return nullptr;
    MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
    out_ = guitest::printed([&] { MediaSettingsClass::Load(s, app_); });
    return s;
  }
  // Writes to the store behind the record's back, so the member keeps its old value. The tests use
  // it to play another writer.
  void put(const char* key, const char* value) { app_->settings->SetValue(kit_string_c(key), kit_string_c(value)); }
};

TEST_F(MediaSettings, AnEmptyStoreReadsTheBoundBooleansTrueTheNumbersZeroAndNoSpeed) {
  MultiMedia::MediaSettingsClass* s = bound();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Root, app_) << "bound by Load";
  // No key is stored yet, so each of these getters compares an absent text with the false text and
  // answers 1.
  for (auto get : {MediaSettingsClass::GetSlideshowShuffle, MediaSettingsClass::GetSlideshowRepeat,
                   MediaSettingsClass::GetMusicShuffle, MediaSettingsClass::GetPhotosWithMusic,
                   MediaSettingsClass::GetPhotoFolderView, MediaSettingsClass::GetMusicFolderView,
                   MultiMedia::MediaSettingsClass::GetMusicOption}) {
    EXPECT_EQ(get(s), 1);
  }
  for (auto get :
       {MediaSettingsClass::GetMusicOrder, MediaSettingsClass::GetMusicGap, MediaSettingsClass::GetMusicRepeat,
        MediaSettingsClass::GetSlideshowTransition, MultiMedia::MediaSettingsClass::GetPhotoOrder}) {
    // Four of these parse an absent text as 0. The photo order comes from the member, which Load
    // built as 0 * 65536 + 0.
    EXPECT_EQ(get(s), 0);
  }
  EXPECT_EQ(MediaSettingsClass::GetSlideshowSpeed(s), nullptr);
  // The member and the bound getter differ here: the getter above answered 1 for the same absent
  // key.
  EXPECT_EQ(s->PhotoFolderView, 0) << "Load reads a folder view only from the true text";
  EXPECT_EQ(s->MusicFolderView, 0);
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), "/");
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(s)), "/") << "a folder never stored is the root";
}

TEST_F(MediaSettings, UnboundTheRecordIsPlainMemoryAndStoresNothing) {
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
  // A null object leaves the record without a root, so the setters below find no store to write
  // to.
  MediaSettingsClass::Load(s, nullptr);
  EXPECT_EQ(s->Root, nullptr);
  MediaSettingsClass::SetMusicGap(s, 2);
  MediaSettingsClass::SetMusicShuffle(s, 1);
  // Unbound, the getters return the members just set; the checks on the file then show that
  // neither key was written.
  EXPECT_EQ(MediaSettingsClass::GetMusicGap(s), 2);
  EXPECT_EQ(MediaSettingsClass::GetMusicShuffle(s), 1);
  EXPECT_EQ(stored("MusicGap"), "(none)");
  EXPECT_EQ(stored("MusicShuffle"), "(none)");
}

TEST_F(MediaSettings, ChangingThePhotoOrdersHighHalfWritesOnlyItsKey) {
  MultiMedia::MediaSettingsClass* s = bound();
  ASSERT_NE(s, nullptr);
  // Load left the member at 0, so both halves differ and both keys are written.
  MediaSettingsClass::SetPhotoOrder(s, 1 * 65536 + 3);
  EXPECT_EQ(stored("PhotoThumbnailSize"), "1");
  EXPECT_EQ(stored("PhotoOrder"), "3");
  put("PhotoOrder", "9");  // another writer's value: rewriting the low half would show
  MediaSettingsClass::SetPhotoOrder(s, 2 * 65536 + 3);
  EXPECT_EQ(stored("PhotoThumbnailSize"), "2");
  EXPECT_EQ(stored("PhotoOrder"), "9") << "the low half did not change, its key is not written";
  // The getter returns the member, so the 9 put into the store does not show in the low half.
  EXPECT_EQ(MediaSettingsClass::GetPhotoOrder(s), 2 * 65536 + 3);
}

TEST_F(MediaSettings, TransitionSevenIsStoredAsSevenButTheMiddlewareIsToldNone) {
  MultiMedia::MediaSettingsClass* s = bound();
  ASSERT_NE(s, nullptr);
  // Drops the calls recorded so far, so that the entries found below come from this test's own
  // setters.
  steps::clear();
  MediaSettingsClass::SetSlideshowTransition(s, 3);
  EXPECT_EQ(stored("SlideshowTransition"), "3");
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetPhotoTransition", &e));
  EXPECT_EQ(e.words[0], 3u);
  // 7 differs from the stored 3, so the setter goes on to the middleware call, where anything
  // outside 0 to 4 is replaced by 0.
  MediaSettingsClass::SetSlideshowTransition(s, 7);
  EXPECT_EQ(stored("SlideshowTransition"), "7");
  ASSERT_TRUE(steps::last("TMW_SetPhotoTransition", &e));
  EXPECT_EQ(e.words[0], 0u) << "outside 0-4 the middleware gets no transition";
  EXPECT_EQ(MediaSettingsClass::GetSlideshowTransition(s), 7);
}

TEST_F(MediaSettings, ParseNumberTakesASignAndTheDigitsUpToTheFirstOtherCharacterIn16Bits) {
  ASSERT_NE(start(), nullptr);
  // "40000" wraps to 40000 - 65536 = -25536. In "1-2" the minus is not the first character, so it
  // ends the number like any other non-digit.
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {{"-12x", -12}, {"x12", 0}, {"", 0}, {"-", 0}, {"7", 7}, {"0042", 42}, {"40000", -25536}, {"1-2", 1}};
  for (const auto& c : cases) EXPECT_EQ(MediaSettingsClass::ParseNumber(kit_string_c(c.text)), c.value) << c.text;
  EXPECT_EQ(MediaSettingsClass::ParseNumber(nullptr), 0);
}

TEST_F(MediaSettings, AnEqualValueWritesNothingEvenWhenTheStoreHoldsAnother) {
  MultiMedia::MediaSettingsClass* s = bound();
  ASSERT_NE(s, nullptr);
  // After Load on an empty store the members hold gap 0, folder "/" and repeat 1. These three
  // lines make the store disagree with each of them.
  put("MusicGap", "2");
  put("PhotoFolder", "/x");
  put("SlideshowRepeat", "false");
  // Counted after the puts, so that their own writes do not enter the comparison.
  const int32_t writes = guiapptest::g_nvm.writes;
  // This and the next two calls pass exactly what the members hold, so each setter returns before
  // it writes.
  MediaSettingsClass::SetMusicGap(s, 0);
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c("/"));
  MediaSettingsClass::SetSlideshowRepeat(s, 1);
  EXPECT_EQ(guiapptest::g_nvm.writes, writes);
  EXPECT_EQ(stored("MusicGap"), "2");
  EXPECT_EQ(stored("PhotoFolder"), "/x");
  EXPECT_EQ(stored("SlideshowRepeat"), "false");
  // The getters give the other writer's values although the members still hold 0 and 1.
  EXPECT_EQ(MediaSettingsClass::GetMusicGap(s), 2) << "the getter reads the store";
  EXPECT_EQ(MediaSettingsClass::GetSlideshowRepeat(s), 0);
}

TEST_F(MediaSettings, EverySetValueReadsBackAfterTheGuiStartsAgainOnTheSavedFile) {
  MultiMedia::MediaSettingsClass* s = bound();
  ASSERT_NE(s, nullptr);
  // The values here differ from what Load made of the empty store, so each setter really writes.
  // That is why the shuffle and repeat settings, loaded as 1, are set to 0.
  MediaSettingsClass::SetPhotoFolderView(s, 1);
  MediaSettingsClass::SetMusicFolderView(s, 1);
  MediaSettingsClass::SetMusicOption(s, 1);  // equal to the member's false only after Load: written
  MediaSettingsClass::SetMusicOption(s, 0);
  MediaSettingsClass::SetPhotosWithMusic(s, 0);
  MediaSettingsClass::SetSlideshowShuffle(s, 0);
  MediaSettingsClass::SetSlideshowRepeat(s, 0);
  MediaSettingsClass::SetMusicShuffle(s, 0);
  MediaSettingsClass::SetMusicOrder(s, 3);
  MediaSettingsClass::SetMusicGap(s, 2);
  MediaSettingsClass::SetMusicRepeat(s, 1);
  MediaSettingsClass::SetPhotoOrder(s, 2 * 65536 + 4);
  MediaSettingsClass::SetSlideshowSpeed(s, MediaSettings_Text(kMultimediaTexts_SPEED_LONG));
  MediaSettingsClass::SetSlideshowTransition(s, 4);
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c("/a/b"));
  MediaSettingsClass::SetMusicFolder(s, kit_string_c("/songs"));

  // The GUI ends with the kit and starts again on the file its store saved.
  const std::string saved = guiapptest::g_nvm.bytes;
  // The file's bytes were copied first because the store is reset below. Clearing app_ keeps
  // bound() from loading from the root of the ended run.
  kit_shutdown();
  app_ = nullptr;
  guiapptest::g_nvm = {};
  ASSERT_NE(start(saved), nullptr);
  s = bound();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(s), 1);
  // Load now finds the true text, so the member agrees with the getter, unlike on an empty store.
  EXPECT_EQ(s->PhotoFolderView, 1);
  EXPECT_EQ(MediaSettingsClass::GetMusicFolderView(s), 1);
  EXPECT_EQ(MediaSettingsClass::GetMusicOption(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetPhotosWithMusic(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetSlideshowShuffle(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetSlideshowRepeat(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetMusicShuffle(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetMusicOrder(s), 3);
  EXPECT_EQ(MediaSettingsClass::GetMusicGap(s), 2);
  EXPECT_EQ(MediaSettingsClass::GetMusicRepeat(s), 1);
  // Load puts this together again from the two keys, size 2 and order 4, which makes 131076.
  EXPECT_EQ(MediaSettingsClass::GetPhotoOrder(s), 2 * 65536 + 4);
  EXPECT_EQ(ascii(MediaSettingsClass::GetSlideshowSpeed(s)), "long");
  EXPECT_EQ(MediaSettingsClass::GetSlideshowTransition(s), 4);
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), "/a/b");
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(s)), "/songs");
}

}  // namespace
