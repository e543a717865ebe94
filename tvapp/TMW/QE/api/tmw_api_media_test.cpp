// The media entries: the medium test, the list codes' translations, the
// scan's remount, bounded directory copies, the music player, the picture
// mute, the GUI's settings file, freeze, the video-mode debounce and the
// absent features.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_fixture_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"

namespace {

using guidetest::Guide;
using guidetest::Words;

// The test clock counts in nanoseconds: pc::advance(400 * kMs) moves it by 400 ms.
constexpr uint64_t kMs = 1000000ull;

// The fixture scripts the answers of the agents and of board control by step name, and the tests
// read back the recorded steps with their argument words. The tests that use medium() set it again
// after steps::clear().
class Media : public Guide {
 protected:
  // The media manager's active medium (-1: none) and board control's state
  // of it (1 unmounted, 2 mounted).
  static void medium(int32_t selector, int32_t id = 0, uint32_t state = 2) {
    // The number after the step name picks the output argument. The state of BCM_GetMediaStatus is
    // argument 1 because argument 0 carries the medium's id.
    out("ddm_agent_get_active_media_selector", 0, selector);
    out("ddm_agent_get_active_media_id", 0, id);
    out("BCM_GetMediaStatus", 1, state);
  }
};

// Runs the same walks with no medium, an unmounted one and a mounted one, so that the 17 can come
// only from the board's state.
TEST_F(Media, AnUnmountedActiveMediumStopsTheListWalks) {
  medium(-1);
  // The count entry for photos hands the manager's result through, so 6 comes back as it is.
  // TMW_GetNumMp3s answers 0 whatever the manager returns.
  steps::answer("ddm_agent_get_num_photos", 6);
  int32_t count = 0;
  EXPECT_EQ(TMW_GetNumPhotos(&count), 6) << "no active medium: the manager's answer";
  // A selector of -1 ends the medium test before the board is asked.
  EXPECT_EQ(steps::count("BCM_GetMediaStatus"), 0u);

  // Selector 0 is a valid medium. Id 4 is chosen to show up later in the board call's first word.
  medium(0, 4, 1);
  int32_t id = 0;
  const std::vector<std::function<int32_t()>> walks = {
      [&] { return TMW_GetNumPhotos(&count); },
      [&] { return TMW_GetNextPhoto(-1, &id, 0, 0, 0, 0); },
      [&] { return TMW_GetPrevPhoto(-1, &id, 0, 0, 0, 0); },
      [&] { return TMW_GetNumDirectories(1, &count); },
      [&] { return TMW_GetNextDirectory(1, -1, &id, 0, 0); },
      [&] { return TMW_GetPrevDirectory(2, -1, &id, 0, 0); },
      [&] { return TMW_GetNumMp3s(&count); },
  };
  for (size_t i = 0; i < walks.size(); ++i) EXPECT_EQ(walks[i](), 17) << i;
  EXPECT_EQ(last_words("BCM_GetMediaStatus")[0], 4u);
  // The medium test has to come before the manager's list call, so neither of these steps may have
  // run.
  EXPECT_EQ(steps::count("ddm_agent_get_next_photo") + steps::count("ddm_agent_get_num_mp3s"), 0u);

  medium(0, 4, 2);
  // Only 17 is ruled out here, since the walks have results of their own: the photo count still
  // answers 6.
  for (size_t i = 0; i < walks.size(); ++i) EXPECT_NE(walks[i](), 17) << i;
}

// The same manager code means different things to different entries, so each row pairs one entry
// with one code. Code 123 is the end of the list (19) for the next photo, 39 for both music walks,
// and 0 for the previous photo and previous directory.
TEST_F(Media, ListCodesTranslateByEntry) {
  medium(-1);
  int32_t id = 0;
  // Rows that expect 0 pin the codes an entry does not translate. 94 gives 19 from the next photo
  // but 0 from the next music title, and 93 gives 18 from the next title but 0 from the previous
  // one.
  const struct {
    const char* step;
    std::function<int32_t()> call;
    int32_t code;
    int32_t result;
  } cases[] = {
      {"ddm_agent_get_next_photo", [&] { return TMW_GetNextPhoto(-1, &id, 0, 0, 0, 0); }, 93, 18},
      {"ddm_agent_get_next_photo", [&] { return TMW_GetNextPhoto(-1, &id, 0, 0, 0, 0); }, 94, 19},
      {"ddm_agent_get_next_photo", [&] { return TMW_GetNextPhoto(-1, &id, 0, 0, 0, 0); }, 123, 19},
      {"ddm_agent_get_next_photo", [&] { return TMW_GetNextPhoto(-1, &id, 0, 0, 0, 0); }, 6, 0},
      {"ddm_agent_get_prev_photo", [&] { return TMW_GetPrevPhoto(-1, &id, 0, 0, 0, 0); }, 93, 18},
      {"ddm_agent_get_prev_photo", [&] { return TMW_GetPrevPhoto(-1, &id, 0, 0, 0, 0); }, 94, 19},
      {"ddm_agent_get_prev_photo", [&] { return TMW_GetPrevPhoto(-1, &id, 0, 0, 0, 0); }, 123, 0},
      {"ddm_agent_get_next_directory", [&] { return TMW_GetNextDirectory(3, -1, &id, 0, 0); }, 124, 18},
      {"ddm_agent_get_next_directory", [&] { return TMW_GetNextDirectory(3, -1, &id, 0, 0); }, 123, 19},
      {"ddm_agent_get_next_directory", [&] { return TMW_GetNextDirectory(3, -1, &id, 0, 0); }, 126, 19},
      {"ddm_agent_get_prev_directory", [&] { return TMW_GetPrevDirectory(3, -1, &id, 0, 0); }, 124, 18},
      {"ddm_agent_get_prev_directory", [&] { return TMW_GetPrevDirectory(3, -1, &id, 0, 0); }, 126, 19},
      {"ddm_agent_get_prev_directory", [&] { return TMW_GetPrevDirectory(3, -1, &id, 0, 0); }, 123, 0},
      {"ddm_agent_get_next_mp3", [&] { return TMW_GetNextMp3(-1, &id, 0, 0, 0, 0); }, 93, 18},
      {"ddm_agent_get_next_mp3", [&] { return TMW_GetNextMp3(-1, &id, 0, 0, 0, 0); }, 123, 39},
      {"ddm_agent_get_next_mp3", [&] { return TMW_GetNextMp3(-1, &id, 0, 0, 0, 0); }, 94, 0},
      {"ddm_agent_get_prev_mp3", [&] { return TMW_GetPrevMp3(-1, &id, 0, 0, 0, 0); }, 123, 39},
      {"ddm_agent_get_prev_mp3", [&] { return TMW_GetPrevMp3(-1, &id, 0, 0, 0, 0); }, 93, 0},
  };
  for (const auto& c : cases) {
    // The code is scripted for one call only, so a row cannot leak its answer into the next row
    // that uses the same step.
    steps::answer_once(c.step, c.code);
    EXPECT_EQ(c.call(), c.result) << c.step << " " << c.code;
  }
}

// Moving forward stops a running render before the manager looks for the photo, and moving back
// does not. TMW_RenderPhoto stops the previous render itself.
TEST_F(Media, TheNextPhotoStopsTheRenderFirst) {
  medium(-1);
  int32_t id = 0;
  steps::answer_once("ddm_agent_get_next_photo", 123);
  EXPECT_EQ(TMW_GetNextPhoto(5, &id, 1, 2, 0, 1), 19);
  // recorded() keeps the named steps in the order they ran, so this compares order as well as
  // presence.
  EXPECT_EQ(recorded({"ddm_agent_stop_render_photo", "ddm_agent_get_next_photo"}),
            (std::vector<std::string>{"ddm_agent_stop_render_photo", "ddm_agent_get_next_photo"}));
  // The stop recorded by the forward move has to go, or the count of zero below would fail.
  steps::clear();
  medium(-1);
  steps::answer_once("ddm_agent_get_prev_photo", 123);
  EXPECT_EQ(TMW_GetPrevPhoto(5, &id, 1, 2, 0, 1), 0);
  EXPECT_EQ(steps::count("ddm_agent_stop_render_photo"), 0u);
  EXPECT_EQ(TMW_RenderPhoto(1, 8), 0);
  EXPECT_EQ(recorded({"ddm_agent_stop_render_photo", "ddm_agent_render_photo"}),
            (std::vector<std::string>{"ddm_agent_stop_render_photo", "ddm_agent_render_photo"}));
  // Window 1 and photo 8 reach the agent as they were passed.
  EXPECT_EQ(last_words("ddm_agent_render_photo"), (Words{1, 8}));
}

// Follows the scan through a failed mount, a successful one, and the two cases that need no mount.
TEST_F(Media, TheScanMountsAnUnmountedMediumFirst) {
  medium(0, 4, 1);
  // Only the first mount fails, so the second TMW_StartMediaScan goes on to the scan with the same
  // medium.
  steps::answer_once("BCM_Mount", 3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TMW_StartMediaScan(3), 17);
  std::string out_text = testing::internal::GetCapturedStdout();
  EXPECT_NE(out_text.find("############Mount Failed !!!!: Media not supported"), std::string::npos);
  EXPECT_EQ(last_words("BCM_Mount"), (Words{4}));
  // A failed mount sends exactly one event, without payload, and the scan is not started.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, static_cast<uint32_t>(TMW_EVENT_MEDIA_NOT_SUPPORTED));
  EXPECT_TRUE(events()[0].payload.empty());
  EXPECT_EQ(steps::count("ddm_agent_start_scan"), 0u);

  testing::internal::CaptureStdout();
  // Type 3 is photos (1) and music (2) together, and it reaches the agent as a single word.
  EXPECT_EQ(TMW_StartMediaScan(3), 0);
  out_text = testing::internal::GetCapturedStdout();
  EXPECT_NE(out_text.find("############Calling scan media type=3\n"), std::string::npos);
  EXPECT_EQ(last_words("ddm_agent_start_scan"), (Words{3}));

  steps::clear();
  medium(0, 4, 2);
  EXPECT_EQ(TMW_StartMediaScan(1), 0);
  medium(-1);
  EXPECT_EQ(TMW_StartMediaScan(2), 0);
  EXPECT_EQ(steps::count("BCM_Mount"), 0u) << "mounted, or no medium at all";
  // One scan for the mounted medium and one for no medium: the missing medium does not stop the
  // scan entry.
  EXPECT_EQ(steps::count("ddm_agent_start_scan"), 2u);
}

// A mount reads the medium's file system (long on a big card): every key's dispatch waits for the API mutex, so the
// mount runs with it free, and the scan starts under it once the mount is done.
TEST_F(Media, TheScansMountRunsWithTheApiMutexFree) {
  // State 1 sends the scan through BCM_Mount, where the hook below runs.
  medium(0, 4, 1);
  bool free_meanwhile = false;
  // Atomic because the second thread writes it while this one polls it.
  std::atomic<bool> taken{false};
  std::thread other;
  // The hook runs inside the mount. The lock is tried from a second thread, since only another
  // thread shows whether the calling one still holds it.
  guidetest::g_during_mount = [&] {
    other = std::thread([&] {
      tmw_api_lock();
      tmw_api_unlock();
      taken = true;
    });
    free_meanwhile = vyrtest::wait_until([&] { return taken.load(); }, "the API mutex during the scan's mount");
  };
  EXPECT_EQ(TMW_StartMediaScan(3), 0);
  // Joined after the entry has returned, not in the hook: if the mutex were held during the mount,
  // the thread could finish only once the entry let it go, and a join in the hook would hang.
  other.join();
  EXPECT_TRUE(free_meanwhile);
  // The scan may start only once the mount is done.
  EXPECT_EQ(recorded({"BCM_Mount", "ddm_agent_start_scan"}),
            (std::vector<std::string>{"BCM_Mount", "ddm_agent_start_scan"}));
  EXPECT_EQ(last_words("ddm_agent_start_scan"), (Words{3}));
}

TEST_F(Media, DirectoryCopiesStopAtTheManagersPathLength) {
  // 256 characters without a NUL fill the manager's whole path length, so the entry has to end the
  // string itself.
  char longest[256];
  std::memset(longest, 'a', sizeof longest);
  for (const char* step : {"ddm_agent_get_photo_directory", "ddm_agent_get_mp3_directory"}) {
    steps::output(step, 1, longest, sizeof longest);
    // Larger than the path length and filled with 'x', so that a byte written past the path shows.
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    int32_t mode = 0, flag = 0;
    const int32_t r = std::string(step) == "ddm_agent_get_photo_directory" ? TMW_GetPhotoDirectory(&mode, buffer, &flag)
                                                                           : TMW_GetMp3Directory(&mode, buffer, &flag);
    EXPECT_EQ(r, 0);
    // 255 characters remain and the NUL takes index 255. Index 256 is the first byte that must
    // stay 'x'.
    EXPECT_EQ(strnlen(buffer, sizeof buffer), TMW_MEDIA_PATH_BYTES - 1) << step;
    EXPECT_EQ(buffer[TMW_MEDIA_PATH_BYTES], 'x') << step << ": nothing past the path";
  }
  // A short path must be copied only up to its NUL. The entry does not know the size of the
  // caller's buffer, and padding to 256 bytes would overrun these 8.
  steps::output("ddm_agent_get_photo_directory", 1, "/DCIM", 6);
  char small[8] = {};
  int32_t mode = 0, flag = 0;
  EXPECT_EQ(TMW_GetPhotoDirectory(&mode, small, &flag), 0);
  EXPECT_STREQ(small, "/DCIM");
}

// Covers the order of calls on play, the stop that depends on the source, the picture's special
// id, the backlight and the list end.
TEST_F(Media, TheMusicPlayerTellsTheBoardAndTheMediaManager) {
  EXPECT_EQ(TMW_PlayMp3(12, 30), 0);
  EXPECT_EQ(recorded({"BCM_ApplyPathPropertiesAVOption", "ddm_agent_set_mp3_playing", "mp3_Play"}),
            (std::vector<std::string>{"BCM_ApplyPathPropertiesAVOption", "ddm_agent_set_mp3_playing", "mp3_Play"}));
  // 2 stands for no video path, and 3 is what the source agent gives as the path here.
  EXPECT_EQ(last_words("BCM_ApplyPathPropertiesAVOption"), (Words{2, 3}));
  EXPECT_EQ(last_words("ddm_agent_set_mp3_playing"), (Words{1}));

  // Source 5 is neither of the media inputs, so the manager's playing flag is cleared but the
  // player is left alone.
  const struct {
    int32_t source;
    bool stops_player;
  } cases[] = {{5, false}, {guidetest::kMediaSource, true}, {guidetest::kAuxSource, true}};
  for (const auto& c : cases) {
    steps::clear();
    guidetest::set_source(0, 5, c.source);
    EXPECT_EQ(TMW_StopMp3(), 0);
    EXPECT_EQ(last_words("ddm_agent_set_mp3_playing"), (Words{0}));
    EXPECT_EQ(steps::count("mp3_Stop"), c.stops_player ? 1u : 0u) << c.source;
  }
  // Id -1 is answered with 64 before the manager is asked. Further down the 64 is the manager's
  // own answer, passed on.
  EXPECT_EQ(TMW_RenderMp3Picture(-1, 0, 0, 100, 100), 64);
  EXPECT_EQ(steps::count("ddm_agent_render_mp3_picture"), 0u);
  steps::answer_once("ddm_agent_render_mp3_picture", 64);
  EXPECT_EQ(TMW_RenderMp3Picture(3, 10, 20, 100, 90), 64);
  EXPECT_EQ(last_words("ddm_agent_render_mp3_picture"), (Words{3, 10, 20, 100, 90}));

  // Music mode on asks for backlight word 2 (dark), and off for word 1.
  EXPECT_EQ(TMW_SetMusicMode(1), 0);
  EXPECT_EQ(last_words("BCM_SetDisplayBacklight"), (Words{2}));
  EXPECT_EQ(TMW_SetMusicMode(0), 0);
  EXPECT_EQ(last_words("BCM_SetDisplayBacklight"), (Words{1}));
  int32_t next = 0;
  // A running scan stops only the forward walk. TMW_GetPrevMp3 does not test for it and still
  // translates 123 into 39.
  scan_state(1);
  EXPECT_EQ(TMW_GetNextMp3(1, &next, 0, 0, 0, 0), 6);
  steps::answer_once("ddm_agent_get_prev_mp3", 123);
  EXPECT_EQ(TMW_GetPrevMp3(1, &next, 0, 0, 0, 0), 39);
}

// Blanking works on every source, while showing again is dropped with result 0 unless the path's
// source is a media input.
TEST_F(Media, ThePictureIsShownAgainOnlyOnTheMediaInputs) {
  guidetest::set_source(0, 1, 0);
  EXPECT_EQ(TMW_SetPictureMute(0, 0), 0);
  EXPECT_EQ(steps::count("streaming_agent_mute_picture"), 0u);
  EXPECT_EQ(TMW_SetPictureMute(0, 1), 0);
  // The words are path, output and state: path 0 goes with output 1, and path 1 below with output
  // 2.
  EXPECT_EQ(last_words("streaming_agent_mute_picture"), (Words{0, 1, 1}));
  guidetest::set_source(1, 7, guidetest::kMediaSource);
  EXPECT_EQ(TMW_SetPictureMute(1, 0), 0);
  EXPECT_EQ(last_words("streaming_agent_mute_picture"), (Words{1, 2, 0}));
  // In standby the order of the checks shows: state 2 is refused as an argument (2) before
  // readiness is looked at, and the valid state 1 gets 4.
  tmw_HostReset();
  started_in_standby();
  EXPECT_EQ(TMW_SetPictureMute(0, 2), 2);
  EXPECT_EQ(TMW_SetPictureMute(0, 1), 4);
}

// Arguments are tested before the board is called, the file's content is read back, and each board
// failure becomes 1.
TEST_F(Media, TheGuiReachesOnlyItsOwnSettingsFile) {
  uint8_t buffer[16] = {};
  EXPECT_EQ(TMW_NvmRead(2, 0, buffer, sizeof buffer), 2);
  EXPECT_EQ(TMW_NvmRead(9, 0, nullptr, 4), 2);
  // A write of zero bytes is refused as an argument, like a null buffer.
  EXPECT_EQ(TMW_NvmWrite(9, 0, buffer, 0), 2);
  EXPECT_EQ(TMW_NvmWrite(1, 0, buffer, 4), 2);
  EXPECT_EQ(TMW_NvmFlush(7), 2);
  EXPECT_EQ(steps::count("BCM_NvmRead") + steps::count("BCM_NvmWrite") + steps::count("BCM_NvmFlush"), 0u);

  const uint8_t settings[4] = {1, 2, 3, 4};
  // Four bytes at offset 30 make the file 34 bytes long. The read of 16 from offset 32 therefore
  // finds only 3 and 4, still answers 0, and leaves the third byte of the buffer zero.
  EXPECT_EQ(TMW_NvmWrite(9, 30, settings, 4), 0);
  EXPECT_EQ(TMW_NvmRead(9, 32, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[1], 4);
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(last_words("BCM_NvmRead")[0], static_cast<uint32_t>(BCM_NVM_ID_APP));
  EXPECT_EQ(last_words("BCM_NvmRead")[1], 32u);
  EXPECT_EQ(last_words("BCM_NvmRead")[3], 16u);
  // The board's error 4 is not passed on; the caller sees the general error 1.
  steps::answer_once("BCM_NvmRead", 4);
  EXPECT_EQ(TMW_NvmRead(9, 0, buffer, 16), 1) << "a read error";
  steps::answer_once("BCM_NvmWrite", 4);
  EXPECT_EQ(TMW_NvmWrite(9, 0, buffer, 16), 1);
  // 34 is the 30 bytes before the first write plus its four.
  EXPECT_EQ(guidetest::file(BCM_NVM_ID_APP).size(), 34u) << "the failed write left the file";
  EXPECT_EQ(TMW_NvmWrite(9, 0, buffer, 16), 0);
  steps::answer_once("BCM_NvmFlush", 4);
  EXPECT_EQ(TMW_NvmFlush(9), 1);
  EXPECT_EQ(TMW_NvmFlush(9), 0);
  // The flush syncs the file to flash: the API mutex, which every key's dispatch takes, is free meanwhile.
  bool free_meanwhile = false;
  // As with the scan's mount, a second thread takes the mutex during the slow call.
  std::atomic<bool> taken{false};
  std::thread other;
  guidetest::g_during_nvm_flush = [&] {
    other = std::thread([&] {
      tmw_api_lock();
      tmw_api_unlock();
      taken = true;
    });
    free_meanwhile = vyrtest::wait_until([&] { return taken.load(); }, "the API mutex during the GUI's flush");
  };
  EXPECT_EQ(TMW_NvmFlush(9), 0);
  // The join waits until the flush has returned, so a mutex held during the flush fails the test
  // and does not hang it.
  other.join();
  EXPECT_TRUE(free_meanwhile);
}

// Walks the clock across the 500 ms limit.
TEST_F(Media, ModeTwoWaitsHalfASecondAfterAnotherMode) {
  // The first request ever starts the wait at its own time, so zero milliseconds have passed and
  // mode 2 is refused.
  EXPECT_EQ(TMW_SetVideoModeFlag(2), 1) << "right after start";
  EXPECT_EQ(steps::count("BCM_SetVideoModeFlag"), 0u);
  EXPECT_EQ(TMW_SetVideoModeFlag(0), 0);
  EXPECT_EQ(last_words("BCM_SetVideoModeFlag"), (Words{0}));
  pc::advance(400 * kMs);
  EXPECT_EQ(TMW_SetVideoModeFlag(2), 1);
  // 400 + 200 = 600 ms since mode 0. This passes only because the refused request at 400 ms did
  // not restart the wait.
  pc::advance(200 * kMs);
  EXPECT_EQ(TMW_SetVideoModeFlag(2), 0) << "600 ms after mode 0";
  // Mode 2 is sent to the board as flag 1, the other modes as 0.
  EXPECT_EQ(last_words("BCM_SetVideoModeFlag"), (Words{1}));
  EXPECT_EQ(TMW_SetVideoModeFlag(2), 0) << "mode 2 leaves the stored time";
  // Mode 1 is another mode and starts the wait again, so the mode 2 right after it is refused.
  EXPECT_EQ(TMW_SetVideoModeFlag(1), 0);
  EXPECT_EQ(TMW_SetVideoModeFlag(2), 1);
  // A running scan is tested before the mode, so even mode 0 gets 6.
  scan_state(2);
  EXPECT_EQ(TMW_SetVideoModeFlag(0), 6);
}

// Captions go off before the picture freezes. Unfreezing does not touch them.
TEST_F(Media, FreezingTakesTheCaptionsOffFirst) {
  apitest::set_word(TMW_ITEM_CAPTION_DISPLAY, 1);
  EXPECT_EQ(TMW_SetFreeze(1), 0);
  EXPECT_EQ(recorded({"cc_agent_update_render_state", "streaming_agent_set_freeze"}),
            (std::vector<std::string>{"cc_agent_update_render_state", "streaming_agent_set_freeze"}));
  EXPECT_EQ(last_words("cc_agent_update_render_state"), (Words{0, 0}));
  steps::clear();
  EXPECT_EQ(TMW_SetFreeze(0), 0);
  EXPECT_EQ(steps::count("cc_agent_update_render_state"), 0u);
  // The streaming agent's 5 becomes the general error 1, for the getter as well.
  steps::answer_once("streaming_agent_set_freeze", 5);
  EXPECT_EQ(TMW_SetFreeze(0), 1);
  steps::answer_once("streaming_agent_get_freeze", 5);
  int32_t frozen = 0;
  EXPECT_EQ(TMW_GetFreeze(&frozen), 1);
  // Starts at 9 so that the 0 below has to be written by the entry.
  uint32_t present = 9;
  EXPECT_EQ(TMW_IsAvPresent(&present), 0);
  EXPECT_EQ(present, 0u);
  // A clock carried on the audio stream is enough on its own to report 1.
  steps::answer_once("streaming_agent_is_pcr_on_audio", 1);
  EXPECT_EQ(TMW_IsAvPresent(&present), 0);
  EXPECT_EQ(present, 1u);
}

// Without a started middleware these entries still give their fixed answers; only TMW_CheckReady
// reports 4.
TEST_F(Media, AbsentFeaturesAnswerAtOnce) {
  tmw_HostReset();
  int32_t word = 7;
  EXPECT_EQ(TMW_GetPvrStatus(&word), 3) << "before the middleware has started";
  EXPECT_EQ(TMW_PvrTimeShift(&word), 3);
  // The status entry and the time shift leave the caller's memory alone.
  EXPECT_EQ(word, 7);
  for (auto f : {TMW_PvrRecord, TMW_PvrStopRecord, TMW_PvrPlay, TMW_PvrPause, TMW_PvrStop}) EXPECT_EQ(f(), 3);
  for (auto f : {TMW_PvrInit, TMW_PvrTerminate, TMW_AbortUpdate}) EXPECT_EQ(f(), 0);
  EXPECT_EQ(TMW_StartUpdate(1), 0);
  uint32_t state = 5, progress = 6;
  EXPECT_EQ(TMW_GetUpdateStatus(&state, &progress), 0);
  // 5 + 6 = 11 shows that neither output was written.
  EXPECT_EQ(state + progress, 11u) << "untouched";
  EXPECT_EQ(TMW_CheckReady(), 4);
  EXPECT_EQ(TMW_SbmRequest131(), 0);
  // This entry does ask the board, and does so before the middleware is ready: the board's 3
  // becomes 1.
  steps::answer_once("BCM_SbmRequest131", 3);
  EXPECT_EQ(TMW_SbmRequest131(), 1);
  started_awake();
  EXPECT_EQ(TMW_CheckReady(), 0);
  EXPECT_EQ(TMW_SetItem62(44), 0);
  EXPECT_EQ(apitest::word(TMW_ITEM_62), 44);
}

// The membership entries neither wait for readiness nor pass on the manager's failure, here 112.
TEST_F(Media, SlideShowMembershipAnswersZeroWhateverHappens) {
  tmw_HostReset();
  steps::answer("ddm_agent_set_slideshow_membership", 112);
  EXPECT_EQ(TMW_SetSlideShowMembership(4, 1), 0);
  EXPECT_EQ(last_words("ddm_agent_set_slideshow_membership"), (Words{4, 1}));
  int32_t member = 0;
  EXPECT_EQ(TMW_GetSlideShowMembership(4, &member), 0);
  // The null record is never reached, because readiness is tested first.
  EXPECT_EQ(TMW_GetPhotoInfo(4, nullptr), 4) << "the photo entries wait for the set";
  EXPECT_EQ(TMW_ZoomPhoto(0, 4, 2, 0, 0), 4);
}

}  // namespace
