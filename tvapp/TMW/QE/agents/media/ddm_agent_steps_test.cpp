// The media agent's entries and the MP3 player's as the middleware's tests
// see them (media_agent_steps_testing, media_player_steps_testing): every entry
// records its words and answers as scripted, unscripted ones clear their
// outputs, the media status record is kept field by field, and the
// key-activity word holds what the event dispatch wrote.
#include "tvapp/TMW/QE/agents/media/ddm_agent_steps_testing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/media/mp3/mp3_player.h"

namespace {

using steps_testing::OutField;
using steps_testing::StepCall;
using steps_testing::W;

// The scratch outputs sit in one block, so the table test can pass check_calls both single fields
// and the whole range (&o, sizeof o). Calls share fields where the type fits: i1 serves as a
// selector, a next id and a count, so its content has meaning only for the call just made.
struct Outs {
  int32_t i1, i2, i3;
  // One word for each out-pointer of ddm_agent_get_thumbnail_grid, which takes a grid number
  // followed by fourteen pointers; a change to that parameter list must change this size too.
  uint32_t g[14];
  uint32_t percent;
  uint8_t zoom, directions;
  int16_t pan_x, pan_y;
  // The directory getters receive a bare char pointer and cannot know this size of 64, so the
  // field list carries it for the check.
  char directory[64];
  DdmDirRecord dir;
  DdmPhotoRecord photo;
  DdmMp3Record mp3;
  PhotoDetails details;
  Mp3PlaybackStatus status;
};

// The journal, the kept media record and the key-activity word all outlive a single test, so the
// fixture resets them on both sides of each test.
class MediaPending : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two separate stores need two calls: this one empties the journal, while the reset below
    // forgets the media record and zeroes the key-activity word. Neither does the other's work.
    steps::clear();
    ddm_agent_steps_reset();
  }
  // The table test leaves the key-activity word at 1 and a media record kept; without this second
  // reset, a later test outside this fixture would start with them.
  void TearDown() override {
    steps::clear();
    ddm_agent_steps_reset();
  }
};

TEST_F(MediaPending, AgentEntriesRecordTheirWordsAndAnswerAsScripted) {
  Outs o{};
  const char path[] = "/mnt/sda1/Photos";
  // The third number expected for this record in the table is its status, 3 for mounted; type USB
  // gives the 1 and the media id gives the 2. The mount point has no word in the row.
  BcmMediaStatusInfo media{BCM_MEDIA_TYPE_USB, 2, BCM_MEDIA_STATUS_MOUNTED, "/mnt/sda1"};
  // A short name for the same array, so the addresses in the grid row equal those the loop over
  // o.g adds to the field list.
  uint32_t* g = o.g;
  // clang-format off
  const Mp3TrackInfo track{};  // the caller's record, outside the scratch record
  // Each row pairs a call with the step name and the words it must record, in parameter order,
  // with W turning a pointer into its word. Two rows expect another entry's name:
  // ddm_agent_get_active_media_status is recorded as the selector getter, and
  // ddm_agent_get_mp3_tag as ddm_agent_render_mp3_picture. A new entry needs a row here, and a new
  // output type also needs a member in Outs and a line in the field list.
  const std::vector<StepCall> calls = {
      STEP_CALL(ddm_agent_render_init(0x0E), "ddm_agent_render_init", 0x0E),
      STEP_CALL(ddm_agent_render_terminate(), "ddm_agent_render_terminate"),
      STEP_VOID(ddm_agent_mark_display_changed(), "ddm_agent_mark_display_changed"),
      STEP_CALL(ddm_agent_media_changed(&media), "ddm_agent_media_changed", 1, 2, 3),
      STEP_CALL(ddm_agent_get_active_media_selector(&o.i1), "ddm_agent_get_active_media_selector", W(&o.i1)),
      STEP_CALL(ddm_agent_get_active_media_status(&o.i1), "ddm_agent_get_active_media_selector", W(&o.i1)),
      STEP_CALL(ddm_agent_get_active_media_id(&o.i2), "ddm_agent_get_active_media_id", W(&o.i2)),
      STEP_CALL(ddm_agent_is_media_present(&o.i3), "ddm_agent_is_media_present", W(&o.i3)),
      STEP_CALL(ddm_agent_display_list(), "ddm_agent_display_list"),
      STEP_CALL(ddm_agent_set_photo_directory(2, path, 1), "ddm_agent_set_photo_directory", 2, W(path), 1),
      STEP_CALL(ddm_agent_set_mp3_directory(-1, path, 0), "ddm_agent_set_mp3_directory", -1, W(path), 0),
      STEP_CALL(ddm_agent_get_photo_directory(&o.i1, o.directory, &o.i2), "ddm_agent_get_photo_directory", W(&o.i1),
                W(o.directory), W(&o.i2)),
      STEP_CALL(ddm_agent_get_mp3_directory(&o.i1, o.directory, &o.i2), "ddm_agent_get_mp3_directory", W(&o.i1),
                W(o.directory), W(&o.i2)),
      STEP_CALL(ddm_agent_get_num_directories(1, &o.i3), "ddm_agent_get_num_directories", 1, W(&o.i3)),
      STEP_CALL(ddm_agent_get_directory_info(2, 5, &o.dir), "ddm_agent_get_directory_info", 2, 5, W(&o.dir)),
      STEP_CALL(ddm_agent_get_next_directory(1, -1, &o.i1, 7, 8), "ddm_agent_get_next_directory", 1, -1, W(&o.i1), 7,
                8),
      STEP_CALL(ddm_agent_get_prev_directory(2, 4, &o.i2, 0, 0), "ddm_agent_get_prev_directory", 2, 4, W(&o.i2), 0,
                0),
      STEP_CALL(ddm_agent_set_directory_order(1, 2), "ddm_agent_set_directory_order", 1, 2),
      STEP_CALL(ddm_agent_get_num_photos(&o.i1), "ddm_agent_get_num_photos", W(&o.i1)),
      STEP_CALL(ddm_agent_get_num_mp3s(&o.i2), "ddm_agent_get_num_mp3s", W(&o.i2)),
      STEP_CALL(ddm_agent_get_photo_info(3001, &o.photo), "ddm_agent_get_photo_info", 3001, W(&o.photo)),
      STEP_CALL(ddm_agent_get_mp3_info(12, &o.mp3), "ddm_agent_get_mp3_info", 12, W(&o.mp3)),
      STEP_CALL(ddm_agent_get_next_photo(-1, &o.i1, 1, 0, 1, 1), "ddm_agent_get_next_photo", -1, W(&o.i1), 1, 0, 1,
                1),
      STEP_CALL(ddm_agent_get_prev_photo(9, &o.i2, 2, 1, 0, 0), "ddm_agent_get_prev_photo", 9, W(&o.i2), 2, 1, 0, 0),
      STEP_CALL(ddm_agent_get_next_mp3(4, &o.i1, 1, 1, 0, 1), "ddm_agent_get_next_mp3", 4, W(&o.i1), 1, 1, 0, 1),
      STEP_CALL(ddm_agent_get_prev_mp3(-1, &o.i2, 2, 0, 1, 0), "ddm_agent_get_prev_mp3", -1, W(&o.i2), 2, 0, 1, 0),
      STEP_CALL(ddm_agent_set_photo_order(3), "ddm_agent_set_photo_order", 3),
      STEP_CALL(ddm_agent_set_mp3_order(1), "ddm_agent_set_mp3_order", 1),
      STEP_CALL(ddm_agent_shuffle_photos(), "ddm_agent_shuffle_photos"),
      STEP_CALL(ddm_agent_shuffle_mp3s(), "ddm_agent_shuffle_mp3s"),
      STEP_CALL(ddm_agent_set_slideshow_membership(7, 1), "ddm_agent_set_slideshow_membership", 7, 1),
      STEP_CALL(ddm_agent_get_slideshow_membership(7, &o.i3), "ddm_agent_get_slideshow_membership", 7, W(&o.i3)),
      STEP_CALL(ddm_agent_set_mp3_membership(8, 0), "ddm_agent_set_mp3_membership", 8, 0),
      STEP_CALL(ddm_agent_get_mp3_membership(8, &o.i3), "ddm_agent_get_mp3_membership", 8, W(&o.i3)),
      STEP_CALL(ddm_agent_get_zoom_pan_settings(7, &o.zoom, &o.pan_x, &o.pan_y), "ddm_agent_get_zoom_pan_settings", 7,
                W(&o.zoom), W(&o.pan_x), W(&o.pan_y)),
      STEP_CALL(ddm_agent_get_photo_details(7, &o.details), "ddm_agent_get_photo_details", 7, W(&o.details)),
      STEP_CALL(ddm_agent_set_render_path(1), "ddm_agent_set_render_path", 1),
      STEP_CALL(ddm_agent_render_photo(0, 7), "ddm_agent_render_photo", 0, 7),
      STEP_CALL(ddm_agent_render_photo_in_window(1, 7, 3), "ddm_agent_render_photo_in_window", 1, 7, 3),
      STEP_CALL(ddm_agent_zoom_photo(0, 7, 2, -40, 25), "ddm_agent_zoom_photo", 0, 7, 2, -40, 25),
      STEP_CALL(ddm_agent_pan_photo(0, 7, 4), "ddm_agent_pan_photo", 0, 7, 4),
      STEP_CALL(ddm_agent_stop_render_photo(), "ddm_agent_stop_render_photo"),
      STEP_CALL(ddm_agent_query_decode_progress(7, &o.percent), "ddm_agent_query_decode_progress", 7, W(&o.percent)),
      STEP_CALL(ddm_agent_query_pan_directions(7, &o.directions), "ddm_agent_query_pan_directions", 7,
                W(&o.directions)),
      STEP_CALL(ddm_agent_set_photo_transition(4), "ddm_agent_set_photo_transition", 4),
      STEP_CALL(ddm_agent_reset_imaging(), "ddm_agent_reset_imaging"),
      STEP_CALL(ddm_agent_set_mp3_playing(1), "ddm_agent_set_mp3_playing", 1),
      STEP_CALL(ddm_agent_set_thumbnail_grid(0, 3, 5, 40, 60, 10, 12, 200, 60, 12, 14, 150, 100, 8, 6),
                "ddm_agent_set_thumbnail_grid", 0, 3, 5, 40, 60, 10, 12, 200, 60, 12, 14, 150, 100, 8, 6),
      STEP_CALL(ddm_agent_get_thumbnail_grid(0, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9],
                                             &g[10], &g[11], &g[12], &g[13]),
                "ddm_agent_get_thumbnail_grid", 0, W(&g[0]), W(&g[1]), W(&g[2]), W(&g[3]), W(&g[4]), W(&g[5]),
                W(&g[6]), W(&g[7]), W(&g[8]), W(&g[9]), W(&g[10]), W(&g[11]), W(&g[12]), W(&g[13])),
      STEP_CALL(ddm_agent_render_thumbnail(0, 1, 2, 7, 3), "ddm_agent_render_thumbnail", 0, 1, 2, 7, 3),
      STEP_CALL(ddm_agent_render_mp3_picture(12, 100, 200, 120, 120), "ddm_agent_render_mp3_picture", 12, 100, 200,
                120, 120),
      STEP_CALL(ddm_agent_get_mp3_tag(12, 100, 200, 120, 120), "ddm_agent_render_mp3_picture", 12, 100, 200, 120,
                120),
      STEP_VOID(ddm_agent_set_key_activity(1), "ddm_agent_set_key_activity", 1),
      STEP_CALL(mp3_SetMute(1), "mp3_SetMute", 1),
      STEP_CALL(mp3_Init(), "mp3_Init"),
      STEP_CALL(mp3_Play(12, &track, 30), "mp3_Play", 12, W(&track), 30),
      STEP_CALL(mp3_Pause(), "mp3_Pause"),
      STEP_CALL(mp3_Resume(), "mp3_Resume"),
      STEP_CALL(mp3_Stop(), "mp3_Stop"),
      STEP_CALL(mp3_StopAll(), "mp3_StopAll"),
      STEP_CALL(mp3_Close(), "mp3_Close"),
      STEP_CALL(mp3_IsPlaying(), "mp3_IsPlaying"),
      STEP_CALL(mp3_GetStatus(&o.status), "mp3_GetStatus", W(&o.status)),
  };
  // clang-format on
  // clang-format off
  std::vector<OutField> fields = {
      {&o.i1, 4, 4},      {&o.i2, 4, 4},          {&o.i3, 4, 4},   {&o.percent, 4, 4},
      {&o.zoom, 1, 1},    {&o.directions, 1, 1},  {&o.pan_x, 2, 2}, {&o.pan_y, 2, 2},
      // The caller's directory buffer: cleared to the empty text.
      {o.directory, 1, sizeof o.directory},
      {&o.dir, sizeof o.dir, sizeof o.dir},
      {&o.photo, sizeof o.photo, sizeof o.photo},
      {&o.mp3, sizeof o.mp3, sizeof o.mp3},
      {&o.details, sizeof o.details, sizeof o.details},
      {&o.status, sizeof o.status, sizeof o.status}};
  // clang-format on
  for (uint32_t& w : o.g) fields.push_back({&w, 4, 4});
  // The list now holds 28 fields, fourteen named ones and the fourteen grid words. In each, the
  // first number is how many bytes a clear covers and the second the full size; they differ only
  // for the directory buffer, 1 of 64.
  steps_testing::check_calls(calls, fields, &o, sizeof o);
}

// Follows one record from the event to the kept copy, then shows that a null event drops that copy
// again.
TEST_F(MediaPending, TheMediaStatusRecordIsKeptFieldByField) {
  // Null is accepted here as a plain question whether a record is kept; after SetUp there is none.
  EXPECT_FALSE(ddm_agent_steps_last_media_record(nullptr));
  // The board event's payload lives only during the call.
  auto* payload = new BcmMediaStatusInfo{};
  payload->mediaType = BCM_MEDIA_TYPE_USB;
  payload->mediaId = 0x21;
  payload->status = BCM_MEDIA_STATUS_REMOVED;
  std::memset(payload->mountPoint, 'x', sizeof payload->mountPoint - 1);  // 79 characters and the zero
  // Ten characters are copied without a terminator, so the x's behind them stay part of the text:
  // 10 + 69 = 79 characters. The closing zero comes from the value-initialised payload, as the
  // fill stopped one byte short.
  std::memcpy(payload->mountPoint, "/mnt/sdb2/", 10);
  // The comparison needs its own copy, because the payload is deleted before the checks run.
  const BcmMediaStatusInfo sent = *payload;
  // The scripted 5 serves one call only; the null event further down gets the default 0 again.
  steps::answer_once("ddm_agent_media_changed", 5);
  EXPECT_EQ(ddm_agent_media_changed(payload), 5);
  delete payload;

  steps::Entry e{};
  ASSERT_TRUE(steps::last("ddm_agent_media_changed", &e));
  // The mount point must not appear as a fourth word. This is an ASSERT because the lines below
  // index the words.
  ASSERT_EQ(e.count, 3u);
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(e.words[1], 0x21u);
  // 4 is the removed status, as 3 was the mounted one in the table test.
  EXPECT_EQ(e.words[2], 4u);
  BcmMediaStatusInfo kept{};
  ASSERT_TRUE(ddm_agent_steps_last_media_record(&kept));
  EXPECT_EQ(kept.mediaType, sent.mediaType);
  EXPECT_EQ(kept.mediaId, sent.mediaId);
  EXPECT_EQ(kept.status, sent.status);
  // Compares the whole 80-byte array, including whatever follows the text, where a string
  // comparison would stop at the first zero.
  EXPECT_EQ(std::memcmp(kept.mountPoint, sent.mountPoint, sizeof kept.mountPoint), 0);
  EXPECT_EQ(std::strlen(kept.mountPoint), 79u);
  // Pins the layout: 12 bytes for the three leading fields plus 80 for the mount point, with no
  // padding between.
  EXPECT_EQ(sizeof(BcmMediaStatusInfo), 92u);

  // No record: recorded as zeros, nothing kept.
  EXPECT_EQ(ddm_agent_media_changed(nullptr), 0);
  ASSERT_TRUE(steps::last("ddm_agent_media_changed", &e));
  EXPECT_EQ(steps_testing::Ws(e.words[0], e.words[1], e.words[2]), steps_testing::Ws(0, 0, 0));
  // The null event has replaced the earlier record rather than leaving it in place. On false the
  // getter writes nothing, so kept still has the old values and must not be read as an answer.
  EXPECT_FALSE(ddm_agent_steps_last_media_record(&kept));
}

TEST_F(MediaPending, TheKeyActivityWordHoldsWhatWasWritten) {
  EXPECT_EQ(ddm_key_activity.load(), 0u);
  ddm_agent_set_key_activity(1);
  EXPECT_EQ(ddm_key_activity.load(), 1u);
  // The scan clears it.
  ddm_agent_set_key_activity(0);
  EXPECT_EQ(ddm_key_activity.load(), 0u);
  // Both writes are recorded, the one that clears the word included. The exact count depends on
  // SetUp having emptied the journal.
  EXPECT_EQ(steps::count("ddm_agent_set_key_activity"), 2u);
}

}  // namespace
