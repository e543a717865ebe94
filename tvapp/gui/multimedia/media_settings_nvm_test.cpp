// The media settings across a power cycle of the board: the GUI's root on
// the middleware's settings entries over board control's NVM (the GUI
// settings file on the board's flash partition), every value set, the
// board powered off and on again with its partitions mounted anew, and a
// new root reading each value back from the file.
#include <gtest/gtest.h>

#include "multimedia_texts.h"
#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/multimedia/media_settings.h"

using MultiMedia::MediaSettingsClass;

namespace {

std::string ascii(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class SettingsOnTheBoard : public bcmtest::NvmBoard {
 protected:
  void SetUp() override {
    bcmtest::NvmBoard::SetUp();
    if (HasFatalFailure()) return;
    tmw_set_initialized();  // the middleware started and awake: its settings entries answer
  }
  void TearDown() override {
    kit_shutdown();
    bcmtest::NvmBoard::TearDown();
  }
  // A root of the GUI on the stored file, the record bound to it.
  MultiMedia::MediaSettingsClass* bound_root() {
    MainApp::Root* root = MainApp::Root::Create();
    if (!root || kit_add_root(root) != 0) return nullptr;
    MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
    MediaSettingsClass::Load(s, root);
    return s->Root == root ? s : nullptr;
  }
};

TEST_F(SettingsOnTheBoard, EverySetValueReadsBackAfterAPowerCycle) {
  MultiMedia::MediaSettingsClass* s = bound_root();
  ASSERT_NE(s, nullptr);
  MediaSettingsClass::SetPhotoFolderView(s, 1);
  MediaSettingsClass::SetMusicFolderView(s, 1);
  MediaSettingsClass::SetMusicOption(s, 1);
  MediaSettingsClass::SetMusicOption(s, 0);
  MediaSettingsClass::SetPhotosWithMusic(s, 0);
  MediaSettingsClass::SetSlideshowShuffle(s, 0);
  MediaSettingsClass::SetSlideshowRepeat(s, 0);
  MediaSettingsClass::SetMusicShuffle(s, 0);
  MediaSettingsClass::SetMusicOrder(s, 3);
  MediaSettingsClass::SetMusicGap(s, 2);
  MediaSettingsClass::SetMusicRepeat(s, 1);
  MediaSettingsClass::SetPhotoOrder(s, 2 * 65536 + 4);
  MediaSettingsClass::SetSlideshowSpeed(s, MediaSettings_Text(kMultimediaTexts_SPEED_SHORT));
  MediaSettingsClass::SetSlideshowTransition(s, 2);
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c("/a/b/c"));
  MediaSettingsClass::SetMusicFolder(s, kit_string_c("/songs"));
  ASSERT_TRUE(exists_host("/mnt/nvram/APP_NVRAM.dat")) << "the GUI settings file on the flash partition";

  kit_shutdown();
  power_cycle();
  ASSERT_EQ(bcm_NvmMount(), 0);
  tmw_set_initialized();

  s = bound_root();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(s), 1);
  EXPECT_EQ(MediaSettingsClass::GetMusicFolderView(s), 1);
  EXPECT_EQ(MediaSettingsClass::GetMusicOption(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetPhotosWithMusic(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetSlideshowShuffle(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetSlideshowRepeat(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetMusicShuffle(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetMusicOrder(s), 3);
  EXPECT_EQ(MediaSettingsClass::GetMusicGap(s), 2);
  EXPECT_EQ(MediaSettingsClass::GetMusicRepeat(s), 1);
  EXPECT_EQ(MediaSettingsClass::GetPhotoOrder(s), 2 * 65536 + 4);
  EXPECT_EQ(ascii(MediaSettingsClass::GetSlideshowSpeed(s)), "short");
  EXPECT_EQ(MediaSettingsClass::GetSlideshowTransition(s), 2);
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), "/a/b/c");
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(s)), "/songs");
}

}  // namespace
