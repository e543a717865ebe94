// The music list of the browser's music view, on the kit's board and the
// manual clock, against the middleware music model of music_testing.h: the
// headings, the current row moved by the arrow and channel keys with its
// arrows, selection and position line, the info floater, re-enabling and
// the folder-view change.
#include "tvapp/gui/multimedia/music_list.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/music_info_floater.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/music_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

using MultiMedia::MediaSettingsClass;

namespace {

using mediatest::ascii;
using mediatest::g_medium;
using musictest::g_music;
using musictest::Song;

constexpr uint32_t kScanDone = 47;

// Each helper asks browser() anew and holds no pointer of its own, so the helpers stay usable
// after a test calls TearDown and SetUp by hand in the middle of its loop.
class MusicListTest : public musictest::MusicTest<kittest::KitBoard> {
 protected:
  // Null while no browser is open or when its content is not a music list, hence the ASSERT_NE
  // after each fetch that a test goes on to use at length.
  MultiMedia::MusicList* list() const {
    return browser() ? kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass) : nullptr;
  }
  // Reads through browser() without a check, so call it only after open_music has succeeded.
  std::string help() const { return ascii(kit_ref_get(browser()->HelpTextRef())); }
  // `n` tagged songs "Song 1" to "Song n".
  static std::vector<Song> songs(int32_t n) {
    // Ids count from 0 and titles from 1: songs(3) gives ids 0, 1, 2 with the titles "Song 1" to
    // "Song 3". Entry i therefore reads "i+1 of n - Song i+1" in the position line, which the
    // paging test relies on.
    std::vector<Song> out;
    for (int32_t i = 0; i < n; ++i)
      out.push_back({i, "/mnt/usb1/s" + std::to_string(i) + ".mp3", "Song " + std::to_string(i + 1), "Band", 60});
    return out;
  }
  // The result is the place among the row views, not the entry's index. On a scrolled list the two
  // differ by TopItem: with entry 36 current and 28 at the top, the focused row is 8. It is -1
  // when the list's focus is none of its rows.
  int32_t focused_row() const {
    for (int32_t i = 0; i < kit_list_rows(list()); ++i) {
      if (list()->focus == kit_list_row(list(), i)) return i;
    }
    return -1;
  }
  // The info floater's lines as shown.
  std::vector<std::string> lines() const {
    // Empty while no floater is open, so a comparison with expected lines fails cleanly, but
    // indexing the result needs an open floater. The order is that of the floater's Lines: [0] is
    // the file, [1] the title.
    std::vector<std::string> out;
    if (!list()->InfoFloater) return out;
    for (Views::Text* t : list()->InfoFloater->Lines) out.push_back(ascii(t->String));
    return out;
  }
};

TEST_F(MusicListTest, TheHeadingsStandOverTheThreeColumnsAndTheRowsBelowThem) {
  ASSERT_NE(open_music(three()), nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  const std::vector<std::string> texts = {"Play", "Title", "Artist", "Album"};
  // The last three share 56 to width - 25 pixels in equal parts, their sizes kept.
  const int32_t share = (kit_view_width(l) - 25 - 56) / 3;
  // At a list width of 583 the share is (583 - 25 - 56) / 3 = 167 with the remainder dropped,
  // which puts the headings at 15, 56, 223 and 390. The check has to divide in integers as well,
  // or the last two would be off by a pixel.
  const int32_t lefts[] = {15, 56, 56 + share, 56 + 2 * share};
  for (int32_t i = 0; i < MultiMedia::kMusicHeadings; ++i) {
    SCOPED_TRACE(i);
    Views::Text* h = l->Headings[i];
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ascii(h->String), texts[static_cast<size_t>(i)]);
    EXPECT_EQ(h->Colour, MultiMedia::kHeadingColour);
    EXPECT_EQ(h->bounds.x1, lefts[i]);
    EXPECT_EQ(kit_view_height(h), MultiMedia::kHeadingHeight);
  }
  EXPECT_EQ(kit_view_width(l->Headings[3]), 50);
  Forms::Ctrl* first = kit_list_row(l, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->bounds.y1, MultiMedia::kHeadingHeight) << "the rows begin below the heading row";
  // The headings stand on their dark band across the list, beneath every row (drawn before the first).
  Views::Rectangle* band = l->HeadingGround;
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(kittest::corners(band->bounds),
            (std::array<int32_t, 4>{0, 0, kit_view_width(l), MultiMedia::kHeadingHeight}));
  EXPECT_EQ(band->Colour, MultiMedia::kHeadingGroundColour);
  bool before_rows = false;
  // The walk stops at the first row, so the flag becomes true only when the band comes earlier in
  // the list's chain of children. A band behind that row, or one missing from the chain, leaves it
  // false.
  for (const Core::View* v = l->first; v && v != first; v = v->next) before_rows = before_rows || v == band;
  EXPECT_TRUE(before_rows) << "beneath the rows";
  // Switched last because the texts above are compared in English. No pass runs before the check,
  // so the headings must have changed by the time the call returns.
  kit_set_language(1);
  EXPECT_EQ(ascii(l->Headings[2]->String), "Artiste") << "the headings follow the language";
}

// The table is one continuous walk: each step starts where the one before it ended, so steps
// cannot be reordered or dropped without changing the expected indexes.
TEST_F(MusicListTest, UpAndDownMoveTheCurrentRowWithItsArrowsTheSelectionAndThePositionLine) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(browser()->focus, l);
  struct Step {
    uint16_t key;
    int32_t index;
    uint8_t up, down;
    const char* line;
  };
  // Key 0 sends nothing and checks the list as it opens. The second Down on entry 2 and the second
  // Up on entry 0 show that the ends hold and do not wrap. The second song has an empty title, so
  // its line shows "b/two.mp3" in place of one.
  const Step steps[] = {
      {0, 0, 0, 1, "1 of 3 - One"},
      {kKeyDown, 1, 1, 1, "2 of 3 - b/two.mp3"},
      {kKeyDown, 2, 1, 0, "3 of 3 - Three"},
      {kKeyDown, 2, 1, 0, "3 of 3 - Three"},
      {kKeyUp, 1, 1, 1, "2 of 3 - b/two.mp3"},
      {kKeyUp, 0, 0, 1, "1 of 3 - One"},
      {kKeyUp, 0, 0, 1, "1 of 3 - One"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    if (s.key) {
      // The key must count as handled even where the row cannot move, as with Down on the last
      // entry.
      EXPECT_EQ(key(s.key), 1);
    }
    EXPECT_EQ(l->CurrentIndex, s.index);
    EXPECT_EQ(focused_row(), s.index);
    SkinBin::FileItem* row = l->FocusedRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->UpArrow, s.up);
    EXPECT_EQ(row->DownArrow, s.down);
    EXPECT_EQ(l->SelectedSong, s.index) << "the songs' ids are their places";
    EXPECT_EQ(p->SelectedSong, s.index) << "the player follows the selection";
    EXPECT_EQ(help(), s.line);
  }
  // OK plays the current row.
  key(kKeyDown);
  // The table ends on entry 0, so the single Down before this makes song 1 current, and that is
  // the id the play call must carry.
  key(kKeyEnter);
  EXPECT_EQ(g_music.last(), "play 1 0");
}

TEST_F(MusicListTest, ChannelUpAndDownPageTheRowsAndALoneRowHasNoArrows) {
  ASSERT_NE(open_music(songs(40)), nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(kit_list_rows(l), 12);
  // Index and top row both move by the 12 visible rows but are limited separately. From index 24,
  // top 24, a page down gives index 36 while the top stops at 40 - 12 = 28, so the focused row
  // jumps from 0 to 8. The next page stops at index 39, row 11, and a page up from there takes 12
  // off both: 27 and 16, still row 11.
  const struct {
    uint16_t key;
    int32_t index, top;
  } pages[] = {{kKeyChannelUp, 0, 0},     {kKeyChannelDown, 12, 12}, {kKeyChannelDown, 24, 24},
               {kKeyChannelDown, 36, 28}, {kKeyChannelDown, 39, 28}, {kKeyChannelUp, 27, 16},
               {kKeyUp, 26, 16},          {kKeyChannelUp, 14, 4}};
  for (const auto& s : pages) {
    SCOPED_TRACE(s.index);
    key(s.key);
    EXPECT_EQ(l->CurrentIndex, s.index);
    EXPECT_EQ(l->TopItem, s.top);
    EXPECT_EQ(focused_row(), s.index - s.top);
    EXPECT_EQ(help(), std::to_string(s.index + 1) + " of 40 - Song " + std::to_string(s.index + 1));
  }
  // The table leaves entry 14 current. Mode 2 with -3 aims at 39 - 3 = 36, and the return value is
  // the distance moved, 22, not the new index.
  EXPECT_EQ(l->ScrollTo(-3, 2), 36 - 14) << "mode 2 counts from the last entry";
  EXPECT_EQ(l->CurrentIndex, 36);
  // 99 is cut to the last entry, 39, so the change from 36 is 3. The next call then starts from
  // 39, and going to entry 0 returns -39.
  EXPECT_EQ(l->ScrollTo(99, 0), 3);
  EXPECT_EQ(l->ScrollTo(5, 7), -39) << "another mode: the first entry";
}

// A slot takes a plain function that cannot capture anything, so the count has to live outside the
// test. The test zeroes it before each key.
int g_activity = 0;
void count_activity(XObject*, XObject*) { ++g_activity; }

TEST_F(MusicListTest, EveryKeyButVolumeAndMuteSignalsActivity) {
  ASSERT_NE(open_music(three()), nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  // Set after the view is built, so that it replaces whatever receiver the slot had and the
  // signals reach the counter.
  l->ActivitySlot = kit_slot(l, count_activity);
  // The counts are exact: a key that signalled twice would fail just like one that did not signal.
  // The keys run on the same list, so Info opens the floater and Clear finds it open.
  const struct {
    uint16_t key;
    int activity;
  } keys[] = {{kKeyDown, 1},  {kKeyUp, 1},       {kKeyChannelDown, 1}, {kKeyChannelUp, 1}, {kKeyInfo, 1},
              {kKeyClear, 1}, {kKeyVolumeUp, 0}, {kKeyVolumeDown, 0},  {kKeyMute, 0},      {kKeyDigit2, 1}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    g_activity = 0;
    key(k.key);
    EXPECT_EQ(g_activity, k.activity);
  }
}

// Entry 0 is the first and the last entry at once, so the rules for both ends must apply to the
// same row.
TEST_F(MusicListTest, ALoneSongsRowHasNeitherArrow) {
  ASSERT_NE(open_music({{0, "/mnt/usb1/only.mp3", "Only", "", 10}}), nullptr);
  SkinBin::FileItem* row = list()->FocusedRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->UpArrow, 0);
  EXPECT_EQ(row->DownArrow, 0);
  EXPECT_EQ(help(), "1 of 1 - Only");
}

// 35 lies just below kKeepRowEntries and 36 exactly on it. Five Downs bring both lists to entry 5,
// so an index of 0 afterwards means a reload and 5 means the row was kept. The second list has
// grown to 40 by then, which shows that a kept row still gets the new total in its line.
TEST_F(MusicListTest, ReEnablingKeepsTheRowFromThirtySixEntriesOnAndGoesBackToTheFirstBelow) {
  const struct {
    int32_t entries, found_later;
    int32_t index;
    const char* line;
  } cases[] = {{35, 0, 0, "1 of 35 - Song 1"}, {36, 4, 5, "6 of 40 - Song 6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    ASSERT_NE(open_music(songs(c.entries)), nullptr);
    MultiMedia::MusicList* l = list();
    ASSERT_NE(l, nullptr);
    for (int i = 0; i < 5; ++i) key(kKeyDown);
    ASSERT_EQ(l->CurrentIndex, 5);
    // Disabling drops the fetched entries, which LastIndex -1 shows, yet the current row must
    // survive it, or the longer list could not come back to entry 5.
    l->SetEnabled(0);
    EXPECT_EQ(l->Enabled, 0);
    EXPECT_EQ(l->Songs->LastIndex, -1) << "the entries are fetched again";
    // The scan goes on and finds more; the browser shows the content again.
    for (int32_t k = 0; k < c.found_later; ++k) g_music.songs.push_back(songs(c.entries + c.found_later).back());
    // The medium's own song count has to agree with the songs just added to the model: 36 + 4 =
    // 40, the total that ItemCount and the help line are checked against.
    g_medium.songs += c.found_later;
    // The pass follows ShowContent inside the same block, so that work left pending by it is done
    // before the row and the line are read.
    out_ = guitest::printed([&] {
      browser()->ShowContent();
      kit_pass();
    });
    EXPECT_EQ(l->Enabled, 1);
    EXPECT_EQ(l->CurrentIndex, c.index);
    EXPECT_EQ(focused_row(), c.index);
    EXPECT_EQ(l->ItemCount, c.entries + c.found_later);
    EXPECT_EQ(l->GetCount(), c.entries + c.found_later);
    EXPECT_EQ(help(), c.line);
    // Gives the next case a fresh fixture. gtest itself calls SetUp before the test body and
    // TearDown after it, so this order, TearDown first, keeps the pairs matched through the last
    // round.
    TearDown();
    SetUp();
  }
}

TEST_F(MusicListTest, TheInfoKeyShowsTheSongsTagsFollowsTheRowAndClearOrAFolderRowClosesIt) {
  std::vector<Song> s = three();
  s[0].album = "First";
  s[0].year = 1999;
  s[0].track = 3;
  // 2621440 / 1048576 = 2.5, shown as "2.50 MB" with two decimals.
  s[0].size = 2621440;
  // The rate is divided by 1024, not 1000, for display: 131072 gives "128 kbps", where a division
  // by 1000 would give 131.
  s[0].bitrate = 128 * 1024;
  // Set before the view opens, so the first load already counts the folder after the songs: three
  // songs at entries 0 to 2, "Jazz" at entry 3.
  g_music.folders = {"Jazz"};
  ASSERT_NE(open_music(s), nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(MediaSettingsClass::GetMusicFolderView(MediaSettingsClass::Get()), 1) << "a new set's folder view";
  ASSERT_EQ(l->ItemCount, 4) << "three songs, then the folder";
  EXPECT_EQ(l->GetCount(), 4) << "the list's count: its songs and sub-folders";
  key(kKeyInfo);
  MultiMedia::MusicInfoFloater* f = l->InfoFloater;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parent, l);
  EXPECT_EQ(kit_view_width(f), MultiMedia::kMusicInfoFloaterWidth);
  EXPECT_EQ(kit_view_height(f), MultiMedia::kMusicInfoFloaterHeight);
  // At the second heading, moved left as far as it takes to stand whole on the screen: beside the folder column
  // the heading is too far right for the floater's width.
  const int32_t at_heading = l->Headings[1]->bounds.x1 - 6;
  EXPECT_GT(kit_view_screen(l).x1 + at_heading + MultiMedia::kMusicInfoFloaterWidth, 960);
  EXPECT_EQ(kit_view_screen(f).x2, 960) << "clamped to the screen's right edge";
  EXPECT_EQ(f->bounds.y1, l->FocusedRow()->bounds.y2) << "below a row of the upper half";
  // The file line carries the name without its folder, and the duration is written out as hours,
  // minutes and seconds.
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"File: one.mp3", "Title: One", "Album: First", "Artist: Alpha", "Year: 1999",
                                      "Track: 3", "Duration: 00:00:30", "Bit rate: 128 kbps", "Size: 2.50 MB"}));
  // The nine lines' boxes inside the floater: file, title, album, artist, year, track, duration, bit rate, size.
  const kittest::Corners boxes[MultiMedia::kInfoLines] = {
      {73, 21, 548, 41},   {73, 41, 548, 61},   {73, 61, 548, 81},    {73, 81, 548, 101},   {73, 101, 268, 121},
      {73, 121, 338, 141}, {73, 140, 338, 160}, {376, 120, 586, 140}, {376, 140, 586, 160},
  };
  for (int32_t i = 0; i < MultiMedia::kInfoLines; ++i) {
    ASSERT_NE(f->Lines[i], nullptr);
    EXPECT_EQ(f->Lines[i]->parent, f);
    EXPECT_EQ(kittest::corners(f->Lines[i]->bounds), boxes[i]) << "line " << i;
  }
  // The pointer must stay the same: the floater is moved and refilled, not closed and opened
  // again. The second song has no tags, so its text lines end after the label while unknown
  // numbers show "-".
  key(kKeyDown);
  ASSERT_EQ(l->InfoFloater, f) << "the floater follows the current row";
  EXPECT_EQ(f->bounds.y1, l->FocusedRow()->bounds.y2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"File: two.mp3", "Title: ", "Album: ", "Artist: ", "Year: -", "Track: -",
                                               "Duration: 00:00:20", "Bit rate: -", "Size: -"}));
  key(kKeyInfo);
  EXPECT_EQ(l->InfoFloater, nullptr) << "info again closes it";
  EXPECT_EQ(dump_line("MultiMedia::MusicInfoFloater"), "") << "removed from the list";
  key(kKeyInfo);
  ASSERT_NE(l->InfoFloater, nullptr);
  key(kKeyClear);
  EXPECT_EQ(l->InfoFloater, nullptr);

  // Onto the folder row: the floater closes, info opens none, the line counts folders.
  key(kKeyInfo);
  // The current entry is 1 here. The first Down reaches entry 2, still a song, and the floater
  // stays; the second reaches the folder at entry 3 and closes it.
  key(kKeyDown);
  ASSERT_NE(l->InfoFloater, nullptr);
  key(kKeyDown);
  EXPECT_EQ(l->CurrentIndex, 3);
  EXPECT_EQ(l->InfoFloater, nullptr);
  // The folder's index in the low bits is 0, so its id is the bare bit, 0x8000, and cannot be
  // mistaken for a song's place.
  EXPECT_EQ(l->SelectedSong, MultiMedia::kFolderEntryBit);
  // Folders are counted among themselves: entry 3 less the three songs is the first folder of one.
  EXPECT_EQ(help(), "1 of 1 - Jazz");
  key(kKeyInfo);
  EXPECT_EQ(l->InfoFloater, nullptr) << "a folder row has no info";
}

TEST_F(MusicListTest, TheFloaterGoesTwentySecondsAfterTheLastListKeyAndStandsAboveALowerRow) {
  ASSERT_NE(open_music(songs(10)), nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  // Entry 7 of ten, "Song 8", sits in the lower half of the 12 visible rows, so the floater has to
  // open upwards.
  for (int i = 0; i < 7; ++i) key(kKeyDown);
  key(kKeyInfo);
  MultiMedia::MusicInfoFloater* f = l->InfoFloater;
  ASSERT_NE(f, nullptr);
  EXPECT_NE(dump_line("MultiMedia::MusicInfoFloater"), "");
  // The photo view's time-out floater closes it: its timer, once, 20 s.
  ASSERT_EQ(kit_as<MultiMedia::TimeoutFloater>(f, MultiMedia::TimeoutFloaterClass), f);
  // A period of 0 means the timer fires once and does not repeat.
  ASSERT_NE(f->HideTimer, nullptr);
  EXPECT_EQ(f->HideTimer->period, 0);
  EXPECT_EQ(f->HideTimer->enabled, 1);
  EXPECT_EQ(f->bounds.y2, l->FocusedRow()->bounds.y1) << "above a row of the lower half";
  EXPECT_EQ(lines()[1], "Title: Song 8");
  wait(15000);
  // The two waits add up to 30 s, more than the 20 s limit, so the floater can only still be open
  // if this key restarted the timer. The last wait brings the time since the key to 20.1 s.
  key(kKeyUp);
  EXPECT_EQ(lines()[1], "Title: Song 7");
  wait(15000);
  EXPECT_EQ(l->InfoFloater, f) << "the key restarted its 20 s";
  wait(5100);
  EXPECT_EQ(l->InfoFloater, nullptr);
  EXPECT_EQ(dump_line("MultiMedia::MusicInfoFloater"), "");
}

// The table repeats values on purpose. The list must sit at 377 beside the column or at 240
// without it, however often the same value is announced; a shift applied twice would give 514.
TEST_F(MusicListTest, SwitchingTheFolderViewRescansStopsPlaybackAndMovesTheListBesideTheColumnOnce) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  MultiMedia::MusicList* l = list();
  ASSERT_NE(l, nullptr);
  play(p, 0);
  ASSERT_EQ(MediaSettingsClass::GetMusicFolderView(MediaSettingsClass::Get()), 1) << "a new set's folder view";
  ASSERT_EQ(l->bounds.x1, 240 + 137) << "built beside the folder column";
  const struct {
    int on;
    uint32_t recursive;
    int32_t left;
  } switches[] = {{1, 0, 240 + 137}, {0, 1, 240}, {0, 1, 240}, {1, 0, 240 + 137}, {1, 0, 240 + 137}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.on);
    // Each switch leaves the list disabled, so it is enabled again first. Otherwise the Enabled
    // check below would pass on the result of the round before.
    kit_ctrl_enable(l, 1);
    // Both records are emptied so that the directory and the calls checked below come from this
    // switch alone.
    g_medium.directories.clear();
    steps::clear();
    out_ = guitest::printed([&] {
      // The value is stored before the notification, because the observers read the setting when
      // they run.
      MediaSettingsClass::SetMusicFolderView(MediaSettingsClass::Get(), s.on);
      kit_ref_notify(MediaSettings_MusicFolderViewRef());
      kit_pass();
    });
    EXPECT_EQ(g_medium.directories, (std::vector<std::string>{"music /"}));
    steps::Entry e{};
    ASSERT_TRUE(steps::last("TMW_SetMp3Directory", &e));
    EXPECT_EQ(e.words[1], s.recursive) << "recursive in the flat view";
    ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e));
    EXPECT_EQ(e.words[0], 2u);
    EXPECT_EQ(g_music.last(), "stop");
    EXPECT_EQ(l->Enabled, 0) << "until the scan is done";
    EXPECT_EQ(l->bounds.x1, s.left);
    EXPECT_EQ(l->bounds.x2, 960);
  }
}

// The reset works once for each scan. The finished scan announces the order, the list answers by
// starting song 0 and stopping it, and the flag is cleared with that, so the order change in the
// second half must not touch playback.
TEST_F(MusicListTest, AfterAFinishedScanTheNextOrderLeavesTheFirstSongStoppedInTheStatus) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  // Song 2 plays first, so that the track going back to 0 is visibly the reset's doing.
  play(p, 2);
  event(kScanDone, {0, 0});
  EXPECT_EQ(list()->ResetPlayback, 0) << "the scan's own order notification used it";
  EXPECT_EQ(g_music.track, 0);
  EXPECT_EQ(g_music.state, 2u);
  EXPECT_EQ(g_music.count("play 0 0"), 1u);
  // Without a scan an order change leaves playback alone; in the folder view
  // the folders take the order too.
  play(p, 2);
  steps::clear();
  // The flag is used up by now, so the change to order 5 must reach the player and the folders
  // while song 2 keeps playing.
  MediaSettingsClass::SetMusicOrder(MediaSettingsClass::Get(), 5);
  kit_ref_notify(MediaSettings_MusicOrderRef());
  kit_pass();
  EXPECT_EQ(g_music.track, 2);
  EXPECT_EQ(g_music.state, 0u);
  EXPECT_EQ(g_music.last(), "order 5");
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetDirectoryOrder", &e));
  EXPECT_EQ(e.words[0], 2u);
  EXPECT_EQ(e.words[1], 5u);
}

// ---- On the panel ----------------------------------------------------------------------------------

using MusicListScreen = musictest::MusicTest<widgettest::WidgetTest<kittest::KitShown>>;

TEST_F(MusicListScreen, TheRowsWithThePlayingMarkTheHeadingsThePositionLineAndTheProgressSliderOnThePanel) {
  MultiMedia::MusicPlayer* p = open_music(three());
  ASSERT_NE(p, nullptr);
  auto* l = kit_as<MultiMedia::MusicList>(browser()->Content, MultiMedia::MusicListClass);
  ASSERT_NE(l, nullptr);
  key(kKeyDown);
  key(kKeyEnter);  // OK on the second row plays its song
  ASSERT_EQ(g_music.last(), "play 1 0");
  // Leaves the playing song in row 1 without the focus, so the pixel sampled there shows the
  // playing mark and not the focus frame. Row 0 has neither.
  key(kKeyDown);  // the focus frame moves on to the third row
  // The second song lasts 20 seconds, so 10 elapsed must give a progress value of 50. The wait
  // that follows gives the player time to pick the figure up.
  g_music.elapsed = 10;
  wait(1100);
  ASSERT_EQ(p->Progress->Value, 50);
  const std::vector<uint32_t> shot = shoot("music_list.png");
  // A row's right end, clear of its texts: the playing song's highlight, the first row's shade.
  auto right_end = [&](int32_t i) {
    // Row bounds are relative to the list, so the list's origin is added. The point lies 8 pixels
    // inside the right edge at half the row's height.
    const Forms::Ctrl* r = kit_list_row(l, i);
    return at(shot, l->bounds.x1 + r->bounds.x2 - 8, l->bounds.y1 + (r->bounds.y1 + r->bounds.y2) / 2);
  };
  EXPECT_EQ(right_end(1), 0x2B373Au) << "the playing mark";
  // The mask drops the alpha byte, since the pixels of the shot are compared as plain RGB.
  EXPECT_EQ(right_end(0), SkinBin::kFileShadeColour & 0xFFFFFF) << "a shaded row, not playing";
  // The texts as tesseract reads them.
  auto canvas = [&](const Core::View* v) {
    KitRect r = v->bounds;
    // Bounds are relative to the parent, so every ancestor's origin is added on the way up.
    // Leaving one out would make the text reader look at the wrong part of the picture.
    for (const Core::View* o = v->parent; o; o = o->parent) r = kit_rect_move(r, o->bounds.x1, o->bounds.y1);
    return r;
  };
  auto* first = kit_as<SkinBin::FileItem>(kit_list_row(l, 0), SkinBin::FileItemClass);
  ASSERT_NE(first, nullptr);
  // Only a fragment is searched for, as text recognition may misread characters around it. The
  // exact position line is checked through the reference instead.
  EXPECT_NE(read_line("music_list.png", canvas(first->look->Columns[0])).find("One"), std::string::npos);
  EXPECT_NE(read_line("music_list.png", canvas(l->Headings[2])).find("Artist"), std::string::npos);
  EXPECT_EQ(ascii(kit_ref_get(browser()->HelpTextRef())), "3 of 3 - Three");
  EXPECT_NE(read_line("music_list.png", canvas(browser()->HelpText)).find("of 3"), std::string::npos);
  // The progress: the skin slider's fill over the first half of its bar, its track beyond, each as the skin draws it
  // there.
  const SkinBin::ProgressBar* bar = p->Progress->Bar;
  const KitRect fill = canvas(bar->look->Fill);
  const KitRect track = canvas(bar);
  const int32_t fx = (fill.x1 + fill.x2) / 2, ty = (fill.y1 + fill.y2) / 2;
  // With the progress at half, 7/8 of the bar's width lies well beyond the fill. The check that
  // the fill ends before 3/4 guards this: a longer fill could otherwise cover the point.
  const int32_t tx = track.x1 + kit_view_width(bar) * 7 / 8;
  const uint32_t fill_drawn = widgettest::frame_at(bar->look->Fill, fx, ty);
  const uint32_t track_drawn = widgettest::frame_at(bar->look->Track, tx, ty);
  ASSERT_NE(fill_drawn, 0u);
  ASSERT_NE(track_drawn, 0u);
  // If the skin drew fill and track alike at these points, the two comparisons below could not
  // tell a half-filled bar from an empty one.
  EXPECT_NE(fill_drawn, track_drawn);
  EXPECT_TRUE(widgettest::near(at(shot, fx, ty), fill_drawn)) << std::hex << at(shot, fx, ty) << " " << fill_drawn;
  EXPECT_LT(fill.x2, track.x1 + kit_view_width(bar) * 3 / 4);
  EXPECT_TRUE(widgettest::near(at(shot, tx, ty), track_drawn)) << std::hex << at(shot, tx, ty) << " " << track_drawn;
}

}  // namespace
