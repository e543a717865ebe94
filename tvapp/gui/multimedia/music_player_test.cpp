// The music player in the browser's music view, on the kit's board and the
// manual clock, against the middleware music model of music_testing.h.
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_panel.h"
#include "tvapp/gui/multimedia/music_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/music_testing.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "multimedia_skin.h"
#include "widget_media_skin.h"

using MultiMedia::MediaBrowser;
using MultiMedia::MediaSettingsClass;
using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;
using MultiMedia::MusicSettings;
using MultiMedia::SortMusicDialog;
using MultiMedia::ValuePopup;

using mediatest::ascii;
using mediatest::g_medium;

namespace {

using musictest::g_music;
using musictest::kSongDone;
using musictest::MusicTest;
using musictest::Song;

using Player = MusicTest<kittest::KitBoard>;

// The strip is fed by the poll alone once a song runs: the test changes the model's elapsed time,
// lets one tick pass and reads the texts and the bar back.
TEST_F(Player, ThePollShowsArtistTitleTimesAndProgressAndTheTitleOfAnUntaggedFileIsItsPath) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(dump_line("MultiMedia::MusicPlayer").find("stand-in"), std::string::npos) << kit_dump();
  // An empty dump line would also pass the search above, so this makes sure that the player is in
  // the dump at all.
  EXPECT_NE(dump_line("MultiMedia::MusicPlayer"), "");
  play(p, 0);
  EXPECT_EQ(g_music.count("play 0 0"), 1u);
  EXPECT_EQ(p->CurrentSong, 0);
  // The call names the song, then the top 11, the left 724 and the size 120 x 120. The left edge
  // is the player's own 250 plus the 474 at which its picture column starts.
  EXPECT_EQ(g_music.count("picture 0 11 724 120 120"), 1u) << "the picture at the player's placeholder";
  // The picture lies below the GUI, so the placeholder has to be hidden or it would cover it.
  EXPECT_FALSE(p->Placeholder->visible) << "the song's own picture shows";

  g_music.elapsed = 6;
  // 1100 ms crosses one tick of the 1000 ms poll; before it the strip still shows the values of
  // the last tick.
  wait(1100);
  EXPECT_EQ(ascii(p->UpperText->String), "Alpha");
  EXPECT_EQ(ascii(p->LowerText->String), "One");
  EXPECT_TRUE(p->LowerText->visible);
  EXPECT_EQ(ascii(p->ElapsedText->String), "00:00:06");
  EXPECT_EQ(ascii(p->RemainingText->String), "-00:00:24");
  // Progress is the elapsed share of the song's 30 s: 6 x 100 / 30 = 20, while the remaining text
  // shows 30 - 6 = 24 with a minus sign.
  EXPECT_EQ(p->Progress->Value, 20);
  g_music.elapsed = 15;
  wait(1100);
  EXPECT_EQ(ascii(p->ElapsedText->String), "00:00:15");
  EXPECT_EQ(p->Progress->Value, 50);

  // The untagged song: its path below the medium's folder, on the upper line alone; no picture.
  play(p, 1);
  EXPECT_TRUE(p->Placeholder->visible);
  wait(1100);
  EXPECT_EQ(ascii(p->UpperText->String), "b/two.mp3");
  EXPECT_FALSE(p->LowerText->visible);
}

// The first seek key pauses the song and takes its elapsed time as Position; later presses only
// move Position and the texts. The middleware hears of the new place once, when SeekTimer fires
// 2000 ms after the last press or when play is pressed.
TEST_F(Player, SeekingPausesFirstMovesTwoSecondsAPressAndResumesTwoSecondsAfterTheLast) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  play(p, 0);
  g_music.elapsed = 5;
  transport(57);
  EXPECT_EQ(g_music.last(), "pause") << "the first press only pauses";
  // The clock does not move between setting the elapsed time and the press, so Position 5 is read
  // by the press itself and does not wait for a poll.
  EXPECT_EQ(p->Position, 5);
  transport(57);
  transport(57);
  // Three presses give two steps, as the first one only paused: 5 + 2 + 2 = 9, and 30 - 9 = 21
  // remaining. The texts follow at once, without a poll.
  EXPECT_EQ(p->Position, 9);
  EXPECT_EQ(ascii(p->ElapsedText->String), "00:00:09");
  EXPECT_EQ(ascii(p->RemainingText->String), "-00:00:21");
  // The two waits bracket the timer: nothing may happen at 1900 ms, and the song must have
  // restarted by 2100 ms.
  wait(1900);
  EXPECT_EQ(g_music.count("play 0 9"), 0u);
  wait(200);
  EXPECT_EQ(g_music.count("play 0 9"), 1u) << "resumed at +4 s 2000 ms after the last press";
  // Once the song restarts it no longer counts as paused; a value left here would make the next
  // play key act on a paused song.
  EXPECT_EQ(p->PausedSong, -1);

  // Never below 0 nor past the duration.
  g_music.elapsed = 1;
  // The first press pauses at 1 and the second would reach -1, which is held at 0.
  transport(56);
  transport(56);
  EXPECT_EQ(p->Position, 0);
  wait(2100);
  // One of the two calls is the start at the top of the test, the other is the resume at the
  // clamped position.
  EXPECT_EQ(g_music.count("play 0 0"), 1u + 1u);
  g_music.elapsed = 29;
  // Paused at 29, the next step would give 31 and is held at the duration of 30; the third press
  // leaves it there.
  transport(57);
  transport(57);
  transport(57);
  EXPECT_EQ(p->Position, 30);
  // Play restarts at the position at once.
  transport(50);
  // No time passes after the play key, so this start does not come from SeekTimer. A play call
  // with the position is needed rather than a resume, since a resume would go on from where the
  // song was paused.
  EXPECT_EQ(g_music.count("play 0 30"), 1u);
}

// The previous key depends on the time already played: above 3 s it starts the same song again, at
// 3 s or less it goes to the song before.
TEST_F(Player, PreviousFourSecondsInRestartsTheSongAtThreeGoesBackOne) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  play(p, 1);
  g_music.elapsed = 4;
  transport(58);
  EXPECT_EQ(g_music.last(), "play 1 0");
  EXPECT_EQ(p->CurrentSong, 1);
  // 3 s is the last value that still goes back a song, so together with the 4 above it fixes the
  // limit exactly.
  g_music.elapsed = 3;
  transport(58);
  EXPECT_EQ(g_music.last(), "play 0 0");
  EXPECT_EQ(p->CurrentSong, 0);
  transport(59);
  EXPECT_EQ(g_music.last(), "play 1 0");
  // Next skips the marked song.
  g_music.songs[2].marked = 1;
  // With song 2 marked nothing playable would follow song 1, so a fourth song is added for the
  // skip to land on.
  g_music.songs.push_back({3, "/mnt/usb1/four.mp3", "Four", "", 10});
  transport(59);
  EXPECT_EQ(g_music.last(), "play 3 0");
  // Stopped: previous and next do nothing.
  transport(53);
  // The number of calls is compared because a second stop would leave last() unchanged and go
  // unnoticed.
  const size_t calls = g_music.calls.size();
  transport(59);
  EXPECT_EQ(g_music.calls.size(), calls);
}

// The end of a song arms GapTimer when a gap is set. Pause holds the countdown, play arms it
// afresh with its full length, and stop drops it.
TEST_F(Player, TheGapWaitsItsSecondsPausedItHoldsPlayRestartsItWholeStopPreventsTheNextSong) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  // The first argument is the gap in seconds, the second the repeat setting, here off.
  settings(2, 0);
  play(p, 0);
  song_done(0);
  wait(1900);
  EXPECT_EQ(g_music.count("play 1 0"), 0u);
  wait(200);
  EXPECT_EQ(g_music.count("play 1 0"), 1u) << "the next song 2000 ms after the end";

  song_done(1);
  wait(1000);
  // Half of the gap has run when it is paused. The 3000 ms that follow are longer than the whole
  // gap, so a countdown still running would show.
  transport(51);
  EXPECT_EQ(p->GapPaused, 1);
  wait(3000);
  EXPECT_EQ(g_music.count("play 2 0"), 0u) << "the paused gap holds";
  transport(50);
  // If play continued the old countdown, the remaining 1000 ms would have ended within this wait;
  // silence here proves that the gap starts over.
  wait(1900);
  EXPECT_EQ(g_music.count("play 2 0"), 0u) << "play restarts the whole gap";
  wait(200);
  EXPECT_EQ(g_music.count("play 2 0"), 1u);

  song_done(2);
  wait(500);
  transport(53);
  wait(3000);
  EXPECT_EQ(g_music.last(), "stop") << "stop in the gap: no next song";
}

// One repeat setting and the state it leaves after the last song ends. The two song fields are
// kept apart because CurrentSong and PlayingSong differ after a wrap and after the end of the
// list.
struct RepeatCase {
  int32_t repeat;
  const char* after_last;  // the last call after the last song ended
  int32_t current;         // the player's current song then
  int32_t playing;         // its own last start then
};

TEST_F(Player, RepeatOneReplaysTwoWrapsToTheFirstUnmarkedSongZeroEndsWithTheFirstUnmarkedSongStopped) {
  // Song 0 is marked, so the wrap starts song 1. It leaves CurrentSong at 1 but PlayingSong at -2.
  // With repeat off there is no current song, while PlayingSong still holds 2, the last start.
  const RepeatCase cases[] = {{1, "play 2 0", 2, 2}, {2, "play 1 0", 1, -2}, {0, "stop", -1, 2}};
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.repeat);
    MultiMedia::MusicPlayer* p = open_music(three());
    ASSERT_NE(p, nullptr);
    g_music.songs[0].marked = 1;  // the list's first song is skip-marked
    settings(0, c.repeat);
    play(p, 2);
    song_done(2);
    EXPECT_EQ(g_music.last(), c.after_last);
    EXPECT_EQ(p->CurrentSong, c.current);
    EXPECT_EQ(p->PlayingSong, c.playing);
    if (c.repeat == 0) {
      // The end of the list leaves the first song the player would play shown as stopped: the search passes over
      // the skip-marked first song, as the music list's own reset after a scan does.
      EXPECT_EQ(g_music.track, 1) << "the status reports the first unmarked song";
      // State 2 is stopped: the song is reported by the status but does not run.
      EXPECT_EQ(g_music.state, 2u);
      // ShownSong moves to song 1 although CurrentSong is -1, so the strip may name a song without
      // one being current.
      EXPECT_EQ(p->ShownSong, 1);
      EXPECT_EQ(g_music.count("play 0 0"), 0u) << "the marked song never starts";
    }
    // The fixture is rebuilt by hand so that no case inherits marks, settings or the player of the
    // one before; p is stale from here on and is fetched again at the top of the loop. The last
    // SetUp pairs with the TearDown that GoogleTest runs itself when the test returns.
    TearDown();
    SetUp();
  }
}

// A failed start is logged and leaves the player waiting for the end event as after a good start,
// so one bad file does not halt the list.
TEST_F(Player, AGarbageSongFailsToPlayAndItsEndEventStillStartsTheNextSong) {
  std::vector<Song> songs = three();
  songs[1].garbage = true;
  MultiMedia::MusicPlayer* p = open_music(songs);
  ASSERT_NE(p, nullptr);
  settings(0, 0);
  play(p, 1);
  EXPECT_NE(out_.find("there is error in stopping current and playing mp3_1"), std::string::npos);
  song_done(1);
  EXPECT_EQ(g_music.last(), "play 2 0");
  EXPECT_EQ(p->CurrentSong, 2);
}

// One way to reach a log line: a song is chosen and, unless done is -1, its end is reported, which
// makes the player pick the next one.
struct LogCase {
  const char* what;
  int32_t garbage;  // the song that fails to play (-1 none)
  int32_t repeat;
  int32_t played;  // the song chosen
  int32_t done;    // the song that then ends (-1: none)
  const char* line;
};

TEST_F(Player, TheLogLinesAreThoseOfThePlayerAsWritten) {
  // Each line as it is written: no trace prefix, no number the text does not
  // hold.
  const LogCase cases[] = {
      {"a chosen song fails", 1, 0, 1, -1, "\n there is error in stopping current and playing mp3_1"},
      {"the next song fails", 1, 0, 0, 0, "\n there is error in playing mp3 1"},
      {"repeat one", -1, 1, 2, 2, "Repeat current song 2\n"},
      {"repeat all", -1, 2, 2, 2, "Repeat all songs"},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Song> songs = three();
    if (c.garbage >= 0) songs[static_cast<size_t>(c.garbage)].garbage = true;
    MultiMedia::MusicPlayer* p = open_music(songs);
    ASSERT_NE(p, nullptr);
    settings(0, c.repeat);
    play(p, c.played);
    // out_ holds what the latest helper call printed, so the text of the start is saved before
    // song_done replaces it.
    std::string printed = out_;
    if (c.done >= 0) {
      song_done(c.done);
      printed += out_;
    }
    EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    // The search above would also match inside a prefixed line, so the prefix is ruled out on its
    // own.
    EXPECT_EQ(printed.find(std::string("trace: ") + c.line), std::string::npos) << printed;
    // The song that ended in this case is 2, so a number printed after the text would read exactly
    // like this.
    if (c.repeat == 2) {
      EXPECT_EQ(printed.find("Repeat all songs 2"), std::string::npos) << printed;
    }
    TearDown();
    SetUp();
  }
}

// The settings and the status that play all finds, and the song it has to choose from them.
struct PlayAllCase {
  const char* what;
  uint8_t shuffle;
  int32_t repeat;
  int32_t status_song;  // the status's song (-1 none)
  int32_t marked;       // the song marked in the play list (-1 none)
  int32_t next;         // the song play all starts
};

TEST_F(Player, PlayAllStartsTheListWhereTheSettingsAndTheStatusSay) {
  // With shuffle or repeat all on, the status's song does not count: the first row starts song 1
  // though the status holds 2, the fourth song 0 though it holds 1. With both off the status
  // decides: an unmarked song 1 starts again, a marked one gives way to 2, and -1 gives the first
  // song.
  const PlayAllCase cases[] = {
      {"shuffle: the first unmarked song of the new order", 1, 0, 2, 0, 1},
      {"the status's unmarked song restarts", 0, 0, 1, -1, 1},
      {"after the status's marked song", 0, 0, 1, 1, 2},
      {"repeat all: the first unmarked song", 0, 2, 1, 1, 0},
      {"no song yet: the first one", 0, 0, -1, -1, 0},
  };
  for (const PlayAllCase& c : cases) {
    SCOPED_TRACE(c.what);
    MultiMedia::MusicPlayer* p = open_music(three());
    ASSERT_NE(p, nullptr);
    settings(0, c.repeat);
    MediaSettingsClass::SetMusicShuffle(MediaSettingsClass::Get(), c.shuffle);
    if (c.marked >= 0) g_music.songs[static_cast<size_t>(c.marked)].marked = 1;
    // The player is stopped but the status still names a song, which is what play all takes as its
    // starting point.
    g_music.state = 2;
    g_music.track = c.status_song;
    transport(51);  // a floater that play all takes away
    ASSERT_NE(p->Indicator, nullptr);
    // Calls made while the case was set up are dropped, so that the shuffle count and the stop
    // before the start come from play all alone.
    g_music.calls.clear();
    out_ = guitest::printed([&] {
      MusicPlayer::PlayAll(p, p);
      kit_pass();
    });
    EXPECT_EQ(g_music.count("shuffle"), c.shuffle ? 1u : 0u);
    const std::string play = "play " + std::to_string(c.next) + " 0";
    EXPECT_EQ(g_music.last(), play);
    auto at = std::find(g_music.calls.begin(), g_music.calls.end(), play);
    // std::prev needs an element in front. With no calls at all find returns end(), which then
    // equals begin(), so this check stops that case too.
    ASSERT_NE(at, g_music.calls.begin());
    EXPECT_EQ(*std::prev(at), "stop") << "the song before is stopped first";
    // The player's three records of a song must agree after play all; a stale SelectedSong or
    // PlayingSong would mislead the next skip or song end.
    EXPECT_EQ(p->CurrentSong, c.next);
    EXPECT_EQ(p->SelectedSong, c.next);
    EXPECT_EQ(p->PlayingSong, c.next);
    EXPECT_EQ(p->PausedSong, -1);
    EXPECT_EQ(p->Indicator, nullptr);
    TearDown();
    SetUp();
  }
}

// The button posts the work instead of doing it in its handler, so nothing may have played until
// the next pass delivers the posted call.
TEST_F(Player, PlayOnThePanelPostsPlayAllWhichRunsAtTheDeliveryStep) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* panel = kit_as<MultiMedia::MusicPanel>(browser()->Panel, MultiMedia::MusicPanelClass);
  ASSERT_NE(panel, nullptr);
  // Posts left over from opening the view are delivered first, so that the count below moves only
  // for the button.
  kit_pass();
  g_music.state = 2;
  // No song in the status makes play all begin with the list's first song.
  g_music.track = -1;
  g_music.calls.clear();
  const uint32_t posted = kit_posted_count();
  kit_raise(panel->PlayButton->OnActivate, panel->PlayButton);
  EXPECT_EQ(kit_posted_count(), posted + 1) << "play all waits for the delivery step";
  EXPECT_EQ(g_music.count("play 0 0"), 0u) << "nothing played before the delivery";
  EXPECT_EQ(p->PlayingSong, -1);
  out_ = guitest::printed([&] { kit_pass(); });
  EXPECT_EQ(g_music.last(), "play 0 0") << "the list started from its first song";
  EXPECT_EQ(p->CurrentSong, 0);
  EXPECT_EQ(p->PlayingSong, 0);
}

// A transport key and whether its icon goes by itself; only the pause icon stays.
struct IconCase {
  uint16_t key;
  uint8_t auto_hide;
};

// The indicator is made by the first command and reused by the later ones, which swap its icon and
// set the hide timer again.
TEST_F(Player, EachTransportCommandShowsItsOwnIconInTheFloater) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  play(p, 0);
  // Pause first: a new floater holds the play icon at its first place, and
  // only an icon other than the one it holds is placed afresh.
  const IconCase cases[] = {{kKeyPause, 0},       {kKeyPlay, 1}, {kKeyStop, 1}, {kKeyFastBackward, 1},
                            {kKeyFastForward, 1}, {kKeyPrev, 1}, {kKeyNext, 1}};
  std::vector<const void*> icons;
  for (const IconCase& c : cases) {
    SCOPED_TRACE(c.key);
    // The seek and skip keys come after stop, when nothing plays; they are still answered with 1
    // and still show their icons.
    EXPECT_EQ(transport(c.key), 1);
    ASSERT_NE(p->Indicator, nullptr);
    // A help floater on the floater's own frame bitmap, the icon above the frame.
    EXPECT_TRUE(kit_is(p->Indicator, &SkinBin::HelpFloaterClass));
    EXPECT_EQ(p->Indicator->Bitmap, &kSkinFloaterFrame);
    ASSERT_NE(p->Indicator->look, nullptr);
    EXPECT_EQ(p->Indicator->look->Panel->Bitmap, &kSkinFloaterFrame);
    EXPECT_TRUE(p->Indicator->look->Panel->visible);
    EXPECT_EQ(p->Indicator->Icon->parent, p->Indicator);
    // The last child is drawn last, so the icon has to stay behind the frame in the child list to
    // be seen over it.
    EXPECT_EQ(p->Indicator->last, p->Indicator->Icon) << "the icon drawn over the frame";
    EXPECT_EQ(p->Indicator->AutoHide, c.auto_hide);
    // AutoHide and the timer must move together: a timer left enabled by an earlier command would
    // take the pause icon away.
    EXPECT_EQ(p->Indicator->HideTimer->enabled, c.auto_hide != 0);
    ASSERT_NE(p->Indicator->IconBitmap, nullptr);
    EXPECT_NE(p->Indicator->Icon->Bitmap, nullptr);
    // Icons are told apart by the address of their bitmap, and the list holds those of the earlier
    // keys.
    EXPECT_EQ(std::count(icons.begin(), icons.end(), p->Indicator->IconBitmap), 0) << "an icon of its own";
    icons.push_back(p->Indicator->IconBitmap);
    // Centred on the floater (the icons are of even sizes).
    const KitRect f = p->Indicator->bounds, i = p->Indicator->Icon->bounds;
    // The icon's bounds are relative to the floater, so it is centred when its two edges add up to
    // the floater's width: 48 wide in 96 it lies from 24 to 72, and 24 + 72 = 96.
    EXPECT_EQ(i.x1 + i.x2, f.x2 - f.x1);
    EXPECT_EQ(i.y1 + i.y2, f.y2 - f.y1);
  }
  // Play all removes the floater.
  out_ = guitest::printed([&] {
    MusicPlayer::PlayAll(p, p);
    kit_pass();
  });
  EXPECT_EQ(p->Indicator, nullptr);
}

TEST_F(Player, ThePauseIconStaysEveryOtherIconHidesFiveSecondsAfterTheLastCommand) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  play(p, 0);
  transport(51);
  ASSERT_NE(p->Indicator, nullptr);
  EXPECT_NE(p->Indicator->Icon->Bitmap, nullptr);
  EXPECT_EQ(kit_view_width(p->Indicator->Icon), 48);
  const KitRect r = p->Indicator->bounds;
  // The picture column is the last 130 of the player's 604 and the floater is 96 wide: 474 + 17 =
  // 491.
  EXPECT_EQ(r.x1, 604 - 130 + (130 - 96) / 2) << "centred over the picture column";
  EXPECT_EQ(r.y1, (150 - 78) / 2);
  // 6000 ms is past the 5000 ms after which any other icon would have gone.
  wait(6000);
  EXPECT_NE(p->Indicator, nullptr) << "the pause icon stays";
  // Play swaps the icon and starts the 5 s from this press; the time the pause icon was up does
  // not count.
  transport(50);
  wait(4900);
  EXPECT_NE(p->Indicator, nullptr);
  wait(200);
  EXPECT_EQ(p->Indicator, nullptr);
  // After a plain pause the song is resumed where it stopped; the start at a position is used only
  // after seeking.
  EXPECT_EQ(g_music.count("resume"), 1u);

  // For the slide show: no icon for play and pause, play does nothing without a paused song.
  p->PlaysForViewer = 1;
  const size_t calls = g_music.calls.size();
  // The earlier play already resumed the song, so no song is paused and the key must reach neither
  // the indicator nor the middleware.
  transport(50);
  EXPECT_EQ(p->Indicator, nullptr);
  EXPECT_EQ(g_music.calls.size(), calls);
  transport(53);
  EXPECT_NE(p->Indicator, nullptr) << "stop still shows its icon";
}

// SetBounds on the player only posts the new layout, so a pass has to run before the views' bounds
// are read. The background moves its rectangles at once.
TEST_F(Player, OnlyAWidthChangeReLaysTheStripAndTheBackgroundKeepsItsWindowAtTheRight) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  kit_pass();
  EXPECT_EQ(p->Placeholder->bounds.x1, 604 - 130) << "laid out for the browser's width";
  EXPECT_EQ(p->UpperText->bounds.x2, 604 - 130);
  // The elapsed text, the bar and the remaining text share their edges, so a change of width must
  // move them together without a gap or an overlap.
  EXPECT_EQ(p->Progress->bounds.x1, p->ElapsedText->bounds.x2);
  EXPECT_EQ(p->RemainingText->bounds.x1, p->Progress->bounds.x2);
  const KitRect before = p->Progress->bounds;
  // 854 - 250 keeps the width at 604 and changes only the height, which must not post a layout.
  kit_set_bounds(p, {250, 0, 854, 160});
  kit_pass();
  EXPECT_EQ(p->Progress->bounds.x2, before.x2) << "a height change alone";
  // Now the width is 554, 50 less, and the bar's right edge gives up exactly those 50.
  kit_set_bounds(p, {250, 0, 804, 160});
  kit_pass();
  EXPECT_EQ(p->Progress->bounds.x2, before.x2 - 50);

  MultiMedia::PlayerBackground* back = browser()->PlayerBack;
  EXPECT_EQ(back->Top->bounds.x1, 488);
  // The window starts at 11 and is 120 high, so the bottom rectangle begins at 131, under the
  // picture drawn at 11.
  EXPECT_EQ(back->Bottom->bounds.y1, 131);
  // The new width is 900 - 240 = 660. The right rectangle and the 120 wide window keep their sizes
  // and move with the right edge, and the left rectangle fills what is left.
  kit_set_bounds(back, {240, 0, 900, 150});
  EXPECT_EQ(back->Right->bounds.x2, 660);
  EXPECT_EQ(back->Top->bounds.x2, back->Right->bounds.x1);
  EXPECT_EQ(back->Top->bounds.x2 - back->Top->bounds.x1, 120);
  EXPECT_EQ(back->Left->bounds.x2, back->Top->bounds.x1);
}

// Before a song plays the bar shows no progress: nothing at all until the first poll, then an empty bar while the
// middleware reports its first song stopped at 0 of no known duration; the first second of a song fills none of it
// either.
TEST_F(Player, TheProgressBarIsEmptyUntilASongHasPlayedPartOfItself) {
  g_music.track = 0;  // stopped on the list's first song, as the media agent reports before anything plays
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* bar = p->Progress->Bar;
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(p->Progress->visible) << "no bar before the first poll";
  EXPECT_EQ(bar->Value, 0);
  wait(1100);
  EXPECT_EQ(p->Progress->Value, 0);
  EXPECT_EQ(bar->Value, 0) << "an empty bar for the stopped song";
  // The fill may end at most one pixel past its start; the value 0 alone would not show that
  // nothing is painted.
  EXPECT_LE(bar->FillEnd, bar->look->Fill->bounds.x1 + 1) << "no fill drawn";
  play(p, 0);
  // State 0 is playing. With 0 of 30 s elapsed the song runs but the value stays 0, so the visible
  // bar is still empty.
  g_music.state = 0, g_music.elapsed = 0, g_music.duration = 30;
  wait(1100);
  EXPECT_TRUE(p->Progress->visible);
  EXPECT_EQ(bar->Value, 0);
  g_music.elapsed = 15;
  wait(1100);
  EXPECT_EQ(bar->Value, 50) << "half the song, half the bar";
}

// The no-music text is true both beside songs not yet played and on a medium without songs.
TEST_F(Player, HidingThePlayerStopsPlaybackAndThePollAndAnEmptyMediumShowsTheNoMusicText) {
  // Hiding is also a stop: it ends playback and the poll and clears the current song, so showing
  // the player again starts from no song.
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  wait(1100);
  // The message stands on the lower line alone, so the upper one has to be hidden or it would keep
  // an old artist.
  EXPECT_FALSE(p->UpperText->visible);
  EXPECT_EQ(ascii(p->LowerText->String), "No song playing") << "three songs listed, none played yet";
  play(p, 0);
  p->SetVisible(0);
  EXPECT_EQ(g_music.last(), "stop");
  EXPECT_EQ(p->CurrentSong, -1);
  EXPECT_FALSE(p->PollTimer->enabled);
  p->SetVisible(1);
  // The medium loses its songs while the player is shown again; the next poll has to put the same
  // message up.
  g_medium.songs = 0;
  wait(1100);
  EXPECT_FALSE(p->UpperText->visible);
  EXPECT_EQ(ascii(p->LowerText->String), "No song playing") << "no songs on the medium";
}

TEST_F(Player, ClosingTheBrowserHidesThePlayerSoNoneOfItsTimersFiresAfterwards) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  settings(2, 0);
  play(p, 0);
  // The end of the song arms the gap, so both timers run when the panels are hidden and both have
  // to be stopped.
  song_done(0);
  ASSERT_TRUE(p->GapTimer->enabled) << "the gap before the next song runs";
  ASSERT_TRUE(p->PollTimer->enabled);
  browser()->HidePanels();
  EXPECT_FALSE(p->visible);
  EXPECT_FALSE(p->PollTimer->enabled);
  EXPECT_FALSE(p->GapTimer->enabled);
  EXPECT_EQ(g_music.last(), "stop");
  EXPECT_EQ(p->CurrentSong, -1);
  // Nothing of the player's runs later: no next song after the gap, and no
  // poll (which would take the status's song as its current one).
  const size_t calls = g_music.calls.size();
  g_music.state = 0;
  g_music.track = 1;
  // 5000 ms covers the 2 s gap and several polls, so any timer left running would have added a
  // call or a current song.
  wait(5000);
  EXPECT_EQ(g_music.calls.size(), calls) << g_music.last();
  EXPECT_EQ(p->CurrentSong, -1);
}

TEST_F(Player, TheSlideShowsCompanionPlayerStartsTheListWhenThePhotoInputShows) {
  g_music.songs = three();
  ASSERT_NE(start(), nullptr);
  g_medium.present = 1;
  g_medium.photos = 4;
  g_medium.songs = 3;
  // The browser is opened for photos, so its music player is not the view's own strip but the
  // companion made for the slide show.
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  Structures::InputSource* src = &app()->navigator->Sources;
  out_ =
      guitest::printed([&] { src->SetMainSource(Structures::InputSource::FindSourceByType(src, kSourceTypePhotos)); });
  // The music starts for the photo input that is on screen, so the test stops here if the input
  // was not switched.
  ASSERT_EQ(Structures::InputSource::GetCurrentSource(src, 0),
            Structures::InputSource::FindSourceByType(src, kSourceTypePhotos));
  MediaSettingsClass::SetPhotosWithMusic(MediaSettingsClass::Get(), 1);
  // With shuffle off in the settings, the reshuffle counted below can only come from starting the
  // list from its beginning.
  MediaSettingsClass::SetMusicShuffle(MediaSettingsClass::Get(), 0);
  out_ = guitest::printed([&] {
    MediaBrowser::StartSlideshowMusic(b, b);
    kit_pass();
  });
  auto* p = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PlaysForViewer, 1);
  EXPECT_EQ(g_music.count("shuffle"), 1u) << "the list from its start, reshuffled even with shuffle off";
  EXPECT_EQ(g_music.last(), "play 0 0");
  EXPECT_EQ(p->CurrentSong, 0);
  EXPECT_EQ(p->SelectedSong, kit_ref_get(b->PositionRef));
}

using MusicView = Player;

TEST_F(MusicView, RowsShowCaptionsCheckAndPlayingMarksAndOkOnARowPlaysIt) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(dump_line("MultiMedia::MusicList").find("stand-in"), std::string::npos);
  EXPECT_EQ(list->ItemCount, 3);
  // The mark is set after the list was opened, so the row data has to reflect the model when the
  // row is read.
  g_music.songs[2].marked = 1;
  Structures::FileData* one = list->RowData(0);
  Structures::FileData* two = list->RowData(1);
  Structures::FileData* three_row = list->RowData(2);
  ASSERT_TRUE(one && two && three_row);
  // A tagged song's caption is the title and the artist, each closed by a newline; an untagged one
  // has its path on a single line.
  EXPECT_EQ(ascii(one->Name), "One\nAlpha\n");
  EXPECT_EQ(ascii(two->Name), "b/two.mp3") << "the untagged file: its path below the medium's folder";
  // The check is the reverse of the mark: a song is checked while it is to be played.
  EXPECT_EQ(one->Checked, 1);
  EXPECT_EQ(three_row->Checked, 0) << "a song marked in the play list";
  EXPECT_EQ(one->Flag, 0);
  // Three songs have the rows 0 to 2; a row past the end gives null, so callers have to test the
  // result.
  EXPECT_EQ(list->RowData(3), nullptr);

  // OK on the second row plays it; the row then carries the playing mark.
  auto* row = kit_as<SkinBin::FileItem>(kit_list_row(list, 1), SkinBin::FileItemClass);
  ASSERT_NE(row, nullptr);
  out_ = guitest::printed([&] {
    MusicList::OnItemActivated(list, row);
    kit_pass();
  });
  EXPECT_EQ(g_music.last(), "play 1 0");
  EXPECT_EQ(p->CurrentSong, 1);
  // Flag follows the player's current song, and the row is read again here because the song
  // changed after the first reading.
  EXPECT_EQ(list->RowData(1)->Flag, 1);
  EXPECT_EQ(list->RowData(0)->Flag, 0);
}

TEST_F(MusicView, WithShuffleOnOkOnTheFocusedRowPlaysThatSongAndTheStripNamesIt) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass);
  ASSERT_NE(list, nullptr);
  MediaSettingsClass::SetMusicShuffle(MediaSettingsClass::Get(), 1);
  // Writing the setting alone does not tell the player; the notification makes the views bound to
  // it react, and the pass lets them finish.
  kit_ref_notify(MediaSettings_MusicShuffleRef());
  kit_pass();
  kit_focus(list);
  key(kKeyDown);
  key(kKeyDown);
  ASSERT_EQ(list->CurrentIndex, 2);
  // Turning shuffle on may have reshuffled already, so only the difference across the OK key is
  // checked.
  const size_t shuffles = g_music.count("shuffle");
  key(kKeyEnter);  // OK
  // The row's own song plays although the order is new; taking the first song of the shuffled
  // order instead would play something else than the row the viewer chose.
  EXPECT_EQ(g_music.last(), "play 2 0") << "the focused row's song";
  EXPECT_EQ(g_music.count("shuffle"), shuffles + 1) << "the play order is reshuffled";
  EXPECT_EQ(p->CurrentSong, 2);
  EXPECT_EQ(p->SelectedSong, 2);
  // The texts come from the poll, so one tick has to pass before the strip can name the song.
  wait(1100);
  EXPECT_EQ(ascii(p->UpperText->String), "Three") << "the strip names the song that plays";
  EXPECT_EQ(list->RowData(2)->Flag, 1);
}

TEST_F(MusicView, UncheckingARowMarksTheSongAndThePlayerStepsOverIt) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass);
  ASSERT_NE(list, nullptr);
  auto* row = kit_as<SkinBin::FileItem>(kit_list_row(list, 1), SkinBin::FileItemClass);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->Item, nullptr);
  row->Item->Checked = 0;  // what the row's check box leaves when it is unticked
  MusicList::OnItemToggled(list, row);
  // The call carries the song and its mark, and the mark is the check turned round: Checked 0
  // becomes 1, and ticking the row again sends 0.
  EXPECT_EQ(g_music.last(), "membership 1 1");
  settings(0, 0);
  // Song 1 is marked, so the end of song 0 leads to song 2.
  play(p, 0);
  song_done(0);
  EXPECT_EQ(g_music.last(), "play 2 0") << "the unchecked song is stepped over";
  row->Item->Checked = 1;
  MusicList::OnItemToggled(list, row);
  EXPECT_EQ(g_music.last(), "membership 1 0");
}

// Entering a folder checks the length of the full path before anything else is touched, so a
// refused folder leaves the playback, the stored folder and the list as they were.
TEST_F(MusicView, EnteringAFolderStopsAndRescansAndAPathTooLongForTheMiddlewareIsRefused) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass);
  ASSERT_NE(list, nullptr);
  play(p, 0);
  XObject* settings_record = MediaSettingsClass::Get();

  // A folder row entered with OK: playback stops, the folder is scanned and stored.
  auto* row = kit_as<SkinBin::FileItem>(kit_list_row(list, 0), SkinBin::FileItemClass);
  ASSERT_NE(row, nullptr);
  // The model lists songs only, so a folder record is made by hand and given to the first row; the
  // handler goes by the row's data, not by its index.
  auto* folder = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  folder->Kind = Structures::kFileKindFolder;
  folder->Name = kit_string_c("Jazz");
  kit_ctrl_set_data(row, folder);
  g_medium.directories.clear();
  out_ = guitest::printed([&] { MusicList::OnItemActivated(list, row); });
  EXPECT_EQ(g_music.last(), "stop");
  EXPECT_EQ(g_medium.directories, (std::vector<std::string>{"music /Jazz"}));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e));
  EXPECT_EQ(e.words[0], 2u) << "music";
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(settings_record)), "/Jazz");
  // The list stays disabled while its rows are out of date, so no row can be activated in the
  // middle of a scan.
  EXPECT_EQ(list->Enabled, 0) << "until the scan is done";

  // A 300-byte path: refused with its line; playback, the list and the folder stay.
  kit_ctrl_enable(list, 1);
  play(p, 1);
  const size_t calls = g_music.calls.size();
  g_medium.directories.clear();
  const std::string deep(299, 'd');
  int32_t result = 0;
  // The folder is entered below the current one, so "/Jazz/" is put in front and the whole path is
  // longer than the 255 bytes that fit.
  out_ = guitest::printed([&] { result = list->EnterFolder(kit_string_c(deep.c_str())); });
  EXPECT_EQ(result, -1);
  EXPECT_NE(out_.find("!! Unable to set/scan mp3 directory!"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("trace: !!"), std::string::npos) << "the line as it is written";
  EXPECT_EQ(out_.find("too long"), std::string::npos) << out_;
  // The count shows that not even a stop was sent; stopping first and then refusing would leave
  // the viewer without music.
  EXPECT_EQ(g_music.calls.size(), calls) << "playback untouched";
  EXPECT_TRUE(g_medium.directories.empty());
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(settings_record)), "/Jazz");
  EXPECT_EQ(list->Enabled, 1);
  // The longest path that fits (255 bytes with "/Jazz/") is taken.
  const std::string fits(255 - 6, 'f');
  EXPECT_EQ(list->EnterFolder(kit_string_c(fits.c_str())), 0);
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(settings_record)).size(), 255u);
}

class SortDialog : public Player {
 protected:
  MultiMedia::MusicPanel* panel() const {
    return kit_as<MultiMedia::MusicPanel>(browser()->Panel, MultiMedia::MusicPanelClass);
  }
  MultiMedia::SortMusicDialog* open_dialog() {
    // The dialog is opened through the panel's class slot, the way the class offers it, and then
    // looked for among the browser's children; null means that it did not open.
    MultiMedia::MusicPanelClass.OpenOrderDialog(panel());
    kit_pass();
    for (Core::View* v = browser()->first; v; v = v->next) {
      if (auto* d = kit_as<MultiMedia::SortMusicDialog>(v, MultiMedia::SortMusicDialogClass)) return d;
    }
    return nullptr;
  }
};

TEST_F(SortDialog, TheFirstButtonWritesTheScanOrderTheOthersTwoToSevenAndThePanelShowsTheCaption) {
  ASSERT_NE(open_music(three()), nullptr);
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(dump_line("MultiMedia::MusicPanel").find("stand-in"), std::string::npos);
  XObject* settings_record = MediaSettingsClass::Get();
  // Starting from an order that no button writes makes the first button's choice a real change.
  MediaSettingsClass::SetMusicOrder(settings_record, 0);  // an order the dialog does not offer
  // The first button writes 8 and any other button its index plus one: button 3 writes 4, "Title
  // A-Z".
  const struct {
    int32_t button;
    int32_t order;
    const char* caption;
  } cases[] = {{0, 8, "Default"},   {1, 2, "Artist A-Z"}, {2, 3, "Artist Z-A"}, {3, 4, "Title A-Z"},
               {4, 5, "Title Z-A"}, {5, 6, "Album A-Z"},  {6, 7, "Album Z-A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    MultiMedia::SortMusicDialog* d = open_dialog();
    ASSERT_NE(d, nullptr);
    // The dialog is 200 x 340 and centred on a 960 x 540 screen, so its corner lies at 380, 100.
    EXPECT_EQ(d->bounds.x1, (960 - 200) / 2);
    EXPECT_EQ(d->bounds.y1, (540 - 340) / 2);
    EXPECT_EQ(ascii(d->Buttons[c.button]->Caption), c.caption);
    out_ = guitest::printed([&] {
      SortMusicDialog::Choose(d, d->Buttons[c.button]);
      kit_pass();
    });
    EXPECT_EQ(MediaSettingsClass::GetMusicOrder(settings_record), c.order);
    EXPECT_EQ(g_music.last(), "order " + std::to_string(c.order)) << "the list sets the middleware's order";
    EXPECT_EQ(ascii(panel()->OrderButton->Caption), c.caption);
    MultiMedia::SortMusicDialog* again = open_dialog();
    ASSERT_NE(again, nullptr);
    // This is the mapping turned back: order 8 belongs to button 0, any other to the order less
    // one, so order 4 focuses button 3.
    EXPECT_EQ(again->focus, again->Buttons[c.order == 8 ? 0 : c.order - 1]) << "the current order's button";
    // The dialog is closed before the next round, as open_dialog returns the first one it finds
    // and would pick up this one.
    again->Dismiss(again);
    kit_pass();
  }
}

TEST_F(SortDialog, ASongEndingWhileTheDialogIsOpenAdvancesAndPullingTheMediumClosesIt) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  settings(0, 0);
  play(p, 0);
  ASSERT_NE(open_dialog(), nullptr);
  song_done(0);
  // The event must reach the player past the open dialog, and only once; a second delivery would
  // start song 1 again or move on.
  EXPECT_EQ(g_music.count("play 1 0"), 1u) << "the next song, once";
  // The model has to report the medium gone before the event is sent, since the handlers ask for
  // its state when the event arrives.
  g_medium.present = 0;
  event(39);  // the medium pulled
  kit_pass();
  bool open = false;
  for (Core::View* v = browser()->first; v; v = v->next) open |= kit_is(v, &MultiMedia::SortMusicDialogClass);
  EXPECT_FALSE(open);
  EXPECT_EQ(ascii(browser()->MessageText->String), "Insert a USB storage device to play music.");
}

class SettingsDialog : public SortDialog {
 protected:
  // Looks through the direct children only and returns the last match, null when there is none.
  // The pop-ups are children of the dialog, not of the browser, so the group to search is passed
  // in.
  template <typename T>
  T* child_of(Core::Group* g, KitClass& cls) {
    T* found = nullptr;
    for (Core::View* v = g->first; v; v = v->next) {
      if (auto* t = kit_as<T>(v, cls)) found = t;
    }
    return found;
  }
  MultiMedia::MusicSettings* open_settings() {
    kit_raise(panel()->SettingsButton->OnActivate, panel()->SettingsButton);
    kit_pass();
    return child_of<MultiMedia::MusicSettings>(browser(), MultiMedia::MusicSettingsClass);
  }
  MultiMedia::ValuePopup* open_popup(MultiMedia::MusicSettings* d, bool repeat) {
    kit_raise(repeat ? d->RepeatButton->OnActivate : d->GapButton->OnActivate, d);
    kit_pass();
    return child_of<MultiMedia::ValuePopup>(d, repeat ? MultiMedia::RepeatPopupClass : MultiMedia::GapPopupClass);
  }
};

TEST_F(SettingsDialog, ThePopUpsFocusTheCurrentValueAndWriteTheChosenOneAndTheGapTakesEffect) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  // No gap and repeat all, so that the captions and the first focus below are known.
  settings(0, 2);
  MultiMedia::MusicSettings* d = open_settings();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ascii(d->RepeatButton->Caption), "All songs");
  EXPECT_EQ(ascii(d->GapButton->Caption), "No gap");
  EXPECT_EQ(d->focus, d->DoneButton);

  MultiMedia::ValuePopup* repeat = open_popup(d, true);
  ASSERT_NE(repeat, nullptr);
  // The button order is not the order of the values: the top button stands for 0 (off), the middle
  // one for 2 (all songs) and the bottom one for 1 (current song).
  EXPECT_EQ(repeat->focus, repeat->Buttons[1]) << "repeat all: the middle button";
  ValuePopup::Choose(repeat, repeat->Buttons[2]);
  kit_pass();
  EXPECT_EQ(MediaSettingsClass::GetMusicRepeat(MediaSettingsClass::Get()), 1);
  EXPECT_EQ(ascii(d->RepeatButton->Caption), "Current song");
  // The dialog stays open below and its caption is already new, so the choice must close the
  // pop-up alone.
  EXPECT_EQ(child_of<MultiMedia::ValuePopup>(d, MultiMedia::RepeatPopupClass), nullptr) << "the pop-up went";
  repeat = open_popup(d, true);
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(repeat->focus, repeat->Buttons[2]) << "the current song: the bottom button";
  ValuePopup::Choose(repeat, repeat->Buttons[0]);
  kit_pass();
  EXPECT_EQ(MediaSettingsClass::GetMusicRepeat(MediaSettingsClass::Get()), 0);

  MultiMedia::ValuePopup* gap = open_popup(d, false);
  ASSERT_NE(gap, nullptr);
  // The gap pop-up also runs against the values: no gap is the bottom button, two seconds the top
  // one.
  EXPECT_EQ(gap->focus, gap->Buttons[2]) << "no gap: the bottom button";
  ValuePopup::Choose(gap, gap->Buttons[0]);
  kit_pass();
  EXPECT_EQ(MediaSettingsClass::GetMusicGap(MediaSettingsClass::Get()), 2);
  EXPECT_EQ(ascii(d->GapButton->Caption), "2 seconds");

  // With the dialog still open, a song end waits the two seconds, then the next song.
  play(p, 0);
  song_done(0);
  wait(1900);
  EXPECT_EQ(g_music.count("play 1 0"), 0u);
  wait(200);
  EXPECT_EQ(g_music.count("play 1 0"), 1u);

  // Shuffle on: the setting and the player's reshuffle at once.
  d->ShuffleBox->OnSetChecked(1);
  MusicSettings::OnShuffleToggled(d, d->ShuffleBox);
  kit_pass();
  EXPECT_EQ(MediaSettingsClass::GetMusicShuffle(MediaSettingsClass::Get()), 1);
  // The play order is renewed as soon as the setting changes, not when the next song starts.
  EXPECT_EQ(g_music.last(), "shuffle");

  // The medium pulled: the dialog closes, the browser shows its message.
  g_medium.present = 0;
  event(39);
  EXPECT_EQ(child_of<MultiMedia::MusicSettings>(browser(), MultiMedia::MusicSettingsClass), nullptr);
  EXPECT_EQ(ascii(browser()->MessageText->String), "Insert a USB storage device to play music.");
}

// The navigator's arrows are those of the focused control, so the focus is moved to one control
// after another and the arrows are read after a pass.
TEST_F(SettingsDialog, EachControlShowsTheNavigatorArrowsOfItsOwnNavigation) {
  ASSERT_NE(open_music(three()), nullptr);
  MultiMedia::MusicSettings* d = open_settings();
  ASSERT_NE(d, nullptr);
  // The repeat button no arrow, the gap button and the check box up, the done button up and left.
  const struct {
    const char* what;
    Core::View* control;
    uint8_t up, down, left, right;
  } cases[] = {{"repeat", d->RepeatButton, 0, 0, 0, 0},
               {"gap", d->GapButton, 1, 0, 0, 0},
               {"shuffle", d->ShuffleBox, 1, 0, 0, 0},
               {"done", d->DoneButton, 1, 0, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit_group_focus(d, c.control);
    kit_pass();
    // The test stops here if the control did not take the focus, as the arrows of another control
    // would be compared below.
    ASSERT_EQ(d->focus, c.control);
    const SkinBin::Navigator* n = d->SettingsNavigator;
    EXPECT_EQ(n->UpArrow, c.up);
    EXPECT_EQ(n->DownArrow, c.down);
    EXPECT_EQ(n->LeftArrow, c.left);
    EXPECT_EQ(n->RightArrow, c.right);
  }
  d->Dismiss(d);
  kit_pass();
}

// A class on the music panel's whose slots 40 and 41 only record the panel they ran for: the panel's buttons reach
// the slots through the object's class, so that a class built on the panel's takes them over.
XObject* g_settings_slot_ran = nullptr;
// The class slots are plain function pointers and their lambdas cannot capture, so what they saw
// is left in globals.
XObject* g_viewer_slot_ran = nullptr;
int g_panel_activity = 0;
// The class has the size of the music panel and adds no fields, so its objects can be used as a
// MusicPanel; only the two slots are replaced and the rest is inherited.
MultiMedia::MediaBrowserPanelKitClass RecordingMusicPanelClass = widget_class<MultiMedia::MediaBrowserPanelKitClass>(
    "RecordingMusicPanel", &MultiMedia::MusicPanelClass, sizeof(MultiMedia::MusicPanel),
    [](MultiMedia::MediaBrowserPanelKitClass& c) {
      c.OpenSettings = [](XObject* self) { g_settings_slot_ran = self; };
      c.StartViewer = [](XObject* self) { g_viewer_slot_ran = self; };
    });

TEST_F(SettingsDialog, TheMusicPanelsSlotsFortyAndFortyOneAreItsOwnAndItsButtonsReachThem) {
  // Slots 40 and 41 of the panel's class are its own bodies, not the base's empty ones.
  EXPECT_EQ(MultiMedia::MusicPanelClass.OpenSettings, &MultiMedia::MusicPanel::OpenSettings);
  EXPECT_EQ(MultiMedia::MusicPanelClass.StartViewer, &MultiMedia::MusicPanel::StartViewer);
  // The slots must also differ from the base's, which shows that the music panel really replaces
  // what it inherits.
  EXPECT_NE(MultiMedia::MusicPanelClass.OpenSettings, MultiMedia::MediaBrowserPanelClass.OpenSettings);
  EXPECT_NE(MultiMedia::MusicPanelClass.StartViewer, MultiMedia::MediaBrowserPanelClass.StartViewer);

  // The settings and slide-show buttons signal the activity slot, then run the slots of the panel's class.
  auto* rec = static_cast<MultiMedia::MusicPanel*>(kit_new(&RecordingMusicPanelClass, nullptr));
  ASSERT_NE(rec, nullptr);
  kit_add_root(rec);
  rec->ActivitySlot = kit_slot(rec, [](XObject*, XObject*) { ++g_panel_activity; });
  // The globals keep their values from an earlier run of the test, so they are cleared before the
  // first button.
  g_settings_slot_ran = g_viewer_slot_ran = nullptr;
  g_panel_activity = 0;
  kit_raise(rec->SettingsButton->OnActivate, rec->SettingsButton);
  EXPECT_EQ(g_settings_slot_ran, rec) << "the settings button runs slot 40";
  // The settings button must run its own slot only; two slots bound the wrong way round would show
  // here.
  EXPECT_EQ(g_viewer_slot_ran, nullptr);
  EXPECT_EQ(g_panel_activity, 1);
  kit_raise(rec->SlideshowButton->OnActivate, rec->SlideshowButton);
  EXPECT_EQ(g_viewer_slot_ran, rec) << "the slide-show button runs slot 41";
  // The count reaches 2 because each of the two buttons signals activity once before its slot
  // runs.
  EXPECT_EQ(g_panel_activity, 2);
  // The recording panel is taken off the screen before the browser opens, so that it has no part
  // in what follows.
  kit_remove_root(rec);

  // In the browser the panel's own slots: 40 opens the music settings dialog, 41 the viewer with its slide show.
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  MultiMedia::MusicSettings* d = open_settings();
  ASSERT_NE(d, nullptr) << "slot 40 opened the dialog";
  EXPECT_EQ(d->Settings, MediaSettingsClass::Get());
  d->Dismiss(d);
  kit_pass();
  ASSERT_EQ(child_of<MultiMedia::MusicSettings>(browser(), MultiMedia::MusicSettingsClass), nullptr);
  // The viewer must not exist yet, or the check after the button would prove nothing.
  ASSERT_EQ(browser()->Viewer, nullptr);
  out_ = guitest::printed([&] {
    kit_raise(panel()->SlideshowButton->OnActivate, panel()->SlideshowButton);
    kit_pass();
  });
  auto* viewer = kit_as<MultiMedia::FullScreenViewer>(browser()->Viewer, MultiMedia::FullScreenViewerClass);
  ASSERT_NE(viewer, nullptr) << "slot 41 opened the viewer";
  EXPECT_EQ(viewer->SlideShowOn, 1) << "with its slide show";
}

using MusicOnScreen = MusicTest<kittest::KitShown>;

TEST_F(MusicOnScreen, ThePlayerBackgroundLeavesTheWindowForTheSongsPictureAndThePlaceholderFillsItWithout) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  play(p, 1);  // no picture: the placeholder
  wait(1100);
  auto shot = [&](const char* name) {
    flush();
    // The whole screen is drawn again, so that the picture taken holds no remains of an earlier
    // state.
    kit_view_invalidate(app_);
    flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(file(name)), 0);
    std::vector<uint32_t> px = graphicstest::read_picture(file(name), &w, &h);
    EXPECT_EQ(w, 1920u);
    // The GUI works in 960 x 540 and the picture is 1920 wide, so a point is read at twice its
    // coordinates: (788, 70) is column 1576 of row 140. The mask drops the alpha byte. The pixels
    // are captured by value because the reader outlives the function that loaded them.
    return [px, w](int32_t x, int32_t y) { return px[static_cast<size_t>(2 * y) * w + 2 * x] & 0xFFFFFF; };
  };
  // The placeholder's own pixels where it lies: at (788, 70), on its plate left of the note and on the note's head.
  ASSERT_EQ(p->PlaceholderBitmap, &kMediaMusicPlaceholder);
  const KitRect window = kit_view_screen(p->Placeholder);
  const int32_t w = kMediaMusicPlaceholder.width, h = kMediaMusicPlaceholder.height;
  // The last two points are given as shares of the bitmap's size, so they stay on the plate and on
  // the note's head wherever the window lies.
  const std::pair<int32_t, int32_t> probes[] = {
      {788, 70}, {window.x1 + w * 15 / 100, window.y1 + h / 2}, {window.x1 + w * 40 / 100, window.y1 + h * 70 / 100}};
  std::vector<uint32_t> skin;
  for (const auto& [x, y] : probes) {
    skin.push_back(guitest::opaque(
        guitest::frame_pixel(kMediaMusicPlaceholder, window.x1, window.y1, window.x2, window.y2, x, y)));
    // A transparent point would take the colour of what lies below and make the comparison
    // meaningless.
    EXPECT_NE(skin.back(), 0u) << "an opaque pixel of the placeholder at " << x << ", " << y;
  }
  // If the two points had one colour, a window filled with that colour would pass for the
  // placeholder.
  EXPECT_NE(skin[1], skin[2]) << "the note drawn on the plate";
  auto without = shot("placeholder.png");
  EXPECT_EQ(without(300, 5), 0x3A372Bu) << "the band left of the window";
  // Row 5 is above the window, which starts at 11, so the background's own colour must show there.
  EXPECT_EQ(without(788, 5), 0x3A372Bu) << "above the window";
  for (size_t i = 0; i < skin.size(); ++i) {
    EXPECT_EQ(without(probes[i].first, probes[i].second), skin[i]) << "the placeholder in the window, probe " << i;
  }
  play(p, 0);  // the song's own picture: the window shows what lies below the GUI
  auto with = shot("picture.png");
  EXPECT_EQ(with(300, 5), 0x3A372Bu);
  // With the song's picture the placeholder has to be gone at every probe, and the next line shows
  // that the backdrop does not cover the window either.
  for (size_t i = 0; i < skin.size(); ++i) EXPECT_NE(with(probes[i].first, probes[i].second), skin[i]) << i;
  EXPECT_NE(with(788, 70), 0x3A372Bu);
}

TEST(PlayerTexts, TimesAndTitlesFromPaths) {
  // This test has no fixture, so it sets the kit's language itself and shuts the kit down at its
  // end.
  kit_set_language(0);
  // 3723 = 1 x 3600 + 2 x 60 + 3; a negative number is shown as zeros rather than with a sign.
  EXPECT_EQ(ascii(MusicPlayer::TimeText(3723)), "01:02:03");
  EXPECT_EQ(ascii(MusicPlayer::TimeText(-5)), "00:00:00");
  // The first five characters "/mnt/" go, which leaves "usb1/x/y.mp3", and then everything up to
  // the first slash, which leaves "x/y.mp3".
  EXPECT_EQ(ascii(MusicPlayer::TitleFromPath("/mnt/usb1/x/y.mp3")), "x/y.mp3");
  // The path is shorter than the five characters to be dropped, so the title is empty and nothing
  // past the end is read.
  EXPECT_EQ(ascii(MusicPlayer::TitleFromPath("/mnt")), "");
  // Without a further slash after the first five characters the whole rest is the title.
  EXPECT_EQ(ascii(MusicPlayer::TitleFromPath("/mnt/y.mp3")), "y.mp3");
  kit_shutdown();
}

}  // namespace
