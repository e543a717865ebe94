// The media browser in the application root: the no-medium state on the
// set's screenshot through the composition manager, and on the kit's board
// a medium plugged and pulled, scan progress and completion as the GUI's
// dispatcher delivers them, the music view beside its folder column, the
// browser's keys, the four settings reset around a medium, and the list-full
// notice of a scan that filled a list while no browser was open.
#include "tvapp/gui/multimedia/media_browser.h"

#include <gtest/gtest.h>

#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/folder_view.h"
#include "tvapp/gui/multimedia/list_full_message.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_panel.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"

using MultiMedia::FullScreenViewer;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaSettingsClass;

namespace {

using mediatest::ascii;
using mediatest::g_medium;

// Serves both as the mask that drops the top byte of a pixel before a comparison and as the value
// of white, so a pixel that equals it after masking is white.
constexpr uint32_t kRgb = 0xFFFFFF;
constexpr uint32_t kMediaInserted = 38;
constexpr uint32_t kMediaRemoved = 39;
constexpr uint32_t kScanProgress = 46;
constexpr uint32_t kScanDone = 47;

class BrowserOnScreen : public mediatest::BrowserScreen {};

TEST_F(BrowserOnScreen, WithoutAMediumThePhotoBrowserShowsItsMessageCentredInTheRightBackground) {
  ASSERT_NE(start(), nullptr);
  ASSERT_NE(app(), nullptr) << out_;
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(kit_tree_check(), "");
  flush();
  kit_view_invalidate(app_);  // the first frames clear the ticker's band after the surfaces
  flush();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(graphicstest::screenshot(file("browser.png")), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("browser.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  // Maps a canvas point to the screenshot, which has two pixels per canvas unit each way (1920 x
  // 1080 for 960 x 540). screen(600, 500) reads pixel x 1200 of row 1000.
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x] & kRgb; };
  EXPECT_EQ(screen(5, 530), kLeftBackgroundColour & kRgb);
  EXPECT_EQ(screen(600, 500), kRightBackgroundColour & kRgb);

  // The message box centred in the right background; white only inside it.
  const KitRect m = kit_view_screen(b->MessageText);
  const KitRect bg = kit_view_screen(b->RightBackground);
  // Both sides must round the same way: a background 720 wide with a box 401 wide leaves 319, and
  // the expected offset is 159, not 160.
  EXPECT_EQ(m.x1 - bg.x1, (bg.x2 - bg.x1 - (m.x2 - m.x1)) / 2) << "integer halves of the differences";
  EXPECT_EQ(m.y1 - bg.y1, (bg.y2 - bg.y1 - (m.y2 - m.y1)) / 2);
  int white_inside = 0;
  int white_outside = 0;
  // The scan walks screenshot pixels, not canvas points, so a stray white pixel that falls between
  // the points screen() samples is still counted.
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if ((shot[y * w + x] & kRgb) != kRgb) continue;
      const int32_t gx = static_cast<int32_t>(x / 2);
      const int32_t gy = static_cast<int32_t>(y / 2);
      // The rectangle is half open: x1 and y1 belong to the box, x2 and y2 do not. Counting the
      // far edges as inside would hide text that spills over by one unit.
      if (gx >= m.x1 && gx < m.x2 && gy >= m.y1 && gy < m.y2) {
        ++white_inside;
      } else {
        ++white_outside;
      }
    }
  }
  // This lower bound gives the zero below its meaning, because a blank screenshot would also have
  // no white outside the box.
  EXPECT_GT(white_inside, 100) << "the message's text";
  EXPECT_EQ(white_outside, 0);

  // The tree: the no-medium text, the focus on the panel (hidden while there is nothing to show).
  const std::string line = dump_line("Insert a USB storage device to view photos.");
  EXPECT_NE(line.find("MultilineText"), std::string::npos) << kit_dump();
  EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
  EXPECT_EQ(b->focus, b->Panel);
  EXPECT_NE(dump_line("MultiMedia::MediaBrowser").find("focus"), std::string::npos);
}

class Browser : public mediatest::BrowserBoard {
 protected:
  static std::vector<uint32_t> last_words(const char* name) {
    steps::Entry e{};
    if (!steps::last(name, &e)) return {};
    return std::vector<uint32_t>(e.words, e.words + e.count);
  }
  // The words go out in the order scanned, photos, songs, so progress(20, 0, 3) reports 20 files
  // with three songs and no photo.
  void progress(uint32_t scanned, uint32_t photos, uint32_t songs) { event(kScanProgress, {scanned, photos, songs}); }
};

TEST_F(Browser, APluggedMediumStartsTheScanWhoseProgressAnimatesUntilATickOfTwentyFindsPhotos) {
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->MessageText->visible);

  // The medium is changed before the event is sent, so that whatever the browser asks while it
  // handles the event already sees the new state. The tests that pull the medium keep the same
  // order.
  g_medium.present = 1;
  event(kMediaInserted);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e)) << out_;
  EXPECT_EQ(e.words[0], 3u) << "photos and music";
  EXPECT_EQ(g_medium.directories, (std::vector<std::string>{"photo /", "music /"}));

  // The text cycles through five states. The first count after the insertion gives one dot, and
  // the fifth wraps round to the bare word, so the loop covers the cycle exactly once.
  const char* dots[] = {"Scanning.", "Scanning..", "Scanning...", "Scanning....", "Scanning"};
  for (const char* text : dots) {
    // Five photos are already reported here, which shows that found photos alone do not switch the
    // view: the scanned count must also reach the tick.
    progress(19, 5, 0);
    EXPECT_TRUE(b->ScanText->visible);
    EXPECT_EQ(ascii(b->ScanText->String), text);
    EXPECT_TRUE(b->MessageText->visible) << "19 scanned: only the animation";
  }
  // While the scan text shows, keys are swallowed, even OK and MENU.
  EXPECT_EQ(key(kKeyEnter), 1);
  EXPECT_EQ(key(kKeyMenu), 1);
  EXPECT_EQ(app()->menuSystem, nullptr) << "MENU never reached the main screen";
  // The opposite half of the condition: the tick is reached, but the three songs do not count for
  // a browser in photo mode.
  progress(20, 0, 3);
  EXPECT_TRUE(b->MessageText->visible) << "20 scanned but no photo found yet";
  g_medium.photos = 5;  // the middleware's list holds what the scan found: the grid loads it
  progress(20, 5, 0);
  EXPECT_FALSE(b->MessageText->visible);
  EXPECT_TRUE(b->Panel->visible) << "the panel active";
  EXPECT_TRUE(b->Content->visible);
  EXPECT_TRUE(b->Content->Enabled);

  // The content is already up from the tick at 20, so the end of the scan only has to take the
  // scan text away.
  event(kScanDone, {0, 0});
  EXPECT_FALSE(b->ScanText->visible);
  EXPECT_FALSE(b->MessageText->visible);
  // The same key was swallowed during the scan, so the menu that opens now shows that the visible
  // scan text was what blocked it.
  key(kKeyMenu);
  EXPECT_NE(app()->menuSystem, nullptr) << "scan over: MENU reaches the main screen again";
}

TEST_F(Browser, ScanDoneAlwaysShowsTheContentAndPullingTheMediumRestoresTheMessageAndTheRootFolders) {
  ASSERT_NE(start(), nullptr);
  // With the medium present before the browser opens, no insertion event is needed. The other
  // tests that start with a medium do the same.
  g_medium.present = 1;
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  // Seven files and no photo: the count brings up the scan text without meeting the condition for
  // the content, so what shows after the next event is the work of the scan's end alone.
  progress(7, 0, 0);
  event(kScanDone, {0, 0});
  EXPECT_FALSE(b->ScanText->visible);
  EXPECT_FALSE(b->MessageText->visible) << "scan done: the content state, found or not";

  MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
  // Three of the four settings are moved off their defaults so that the reset can be seen. The
  // fourth, the music folder view, is covered by the music list test.
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c("/a/b"));
  MediaSettingsClass::SetMusicFolder(s, kit_string_c("/m"));
  MediaSettingsClass::SetPhotoFolderView(s, 1);
  steps::clear();
  g_medium.present = 0;
  event(kMediaRemoved);
  EXPECT_TRUE(b->MessageText->visible);
  EXPECT_EQ(ascii(b->MessageText->String), "Insert a USB storage device to view photos.");
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), "/");
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(s)), "/");
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(s), 0);
  auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->CurrentPhoto, -1) << "the removal slot: no current photo";
  EXPECT_EQ(grid->LastCellEntry, -1) << "and no page";
  EXPECT_FALSE(b->Content->Enabled);
}

// Follows the flag through its whole life for both lists: set by the event while no browser
// exists, cleared when the matching browser opens and shows the notice, and not raised again by a
// second opening.
TEST_F(Browser, AListFilledWhileNoBrowserWasOpenIsToldOnceWhenItsBrowserOpens) {
  ASSERT_NE(start(), nullptr);
  g_medium.present = 1;
  g_medium.photos = 3000;
  g_medium.songs = 3000;
  struct Case {
    int32_t type;
    uint32_t event;  // the list-full event the main screen took
    const char* text;
  };
  const Case cases[] = {
      {kMediaTypePhotos, 49, "The photo list is full: not every photo of the device is shown."},
      {kMediaTypeMusic, 50, "The music list is full: not every song of the device is shown."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    event(c.event);
    // A reference and not a copy, because the check after the opening must read the main screen's
    // own field again to see it cleared.
    uint8_t& flag = c.type == kMediaTypePhotos ? app()->photoListFull : app()->mp3ListFull;
    ASSERT_EQ(flag, 1) << "noted by the main screen";
    MultiMedia::MediaBrowser* b = open(c.type);
    ASSERT_NE(b, nullptr);
    // The notice is found through the browser's focus. kit_as gives null for a control of another
    // class, which is also how the later checks tell that the notice is gone.
    auto* notice = kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass);
    ASSERT_NE(notice, nullptr) << kit_dump();
    EXPECT_EQ(ascii(notice->UpperLine->String), c.text);
    EXPECT_EQ(flag, 0) << "told once";
    key(kKeyMenu);  // the notice's key
    EXPECT_EQ(kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass), nullptr);
    app()->CloseMediaViews();
    b = open(c.type);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass), nullptr)
        << "not told again";
    // Leaves no browser open, so the next case's event, and the one after the loop, again reach
    // the main screen alone.
    app()->CloseMediaViews();
  }
  // A new scan forgets a full list of the one before.
  event(49);
  // The event just before has set the flag again, so the zero checked next comes from the scan
  // start and not from the loop above.
  app()->StartMediaScan(0);
  EXPECT_EQ(app()->photoListFull, 0);
}

TEST_F(Browser, TheMusicListMovesRightOnceBesideTheFolderColumnAndBackOnRemoval) {
  // The stored setting is already true, so opening the browser must build the column without any
  // key being pressed.
  ASSERT_NE(start("[SetupStep]=<9>\n[MusicFolderView]=<true>\n"), nullptr);
  g_medium.present = 1;
  g_medium.songs = 3;
  MultiMedia::MediaBrowser* b = open(kMediaTypeMusic);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Column, nullptr);
  EXPECT_EQ(kit_view_screen(b->Column).x1, 240);
  EXPECT_EQ(kit_view_screen(b->Column).y1, 150);
  EXPECT_EQ(b->Column->Rows, 3);
  // The column reports three rows, yet slot 2 of its list is null, so code that walks the list's
  // rows must check each pointer and not rely on that count.
  EXPECT_EQ(b->Column->List->Rows[2], nullptr) << "the music column has no third list row";
  // Only the left edge moves, from 240 to 377. The right edge stays at the canvas edge, 960, which
  // leaves the list 583 wide.
  EXPECT_EQ(b->Content->bounds.x1, 240 + 137);
  EXPECT_EQ(b->Content->bounds.x2, 960);
  // Shifting on each call would put the left edge at 377 + 137 = 514 here, so the move has to
  // depend on whether the column is already there.
  b->ShowFolderColumn();  // a refresh: the column stays, the list does not move again
  kit_pass();
  EXPECT_EQ(b->Content->bounds.x1, 377);
  EXPECT_EQ(b->RightBackground->bounds.y1, 150);
  EXPECT_TRUE(b->PlayerBack->visible);

  // Key 7 while the list has the focus does nothing; 74 is swallowed in music mode, 88 goes on.
  kit_focus(b->Content);
  ASSERT_EQ(b->focus, b->Content);
  // The result 1 says that the key was consumed, although the focus does not move.
  EXPECT_EQ(key(kKeyRight), 1);
  EXPECT_EQ(b->focus, b->Content);
  // The calls are compared with a count taken here, since starting up and opening the browser may
  // already have made some.
  const int sets = guidatatest::calls("TMW_SetSource");
  key(kKeyMusic);
  EXPECT_EQ(guidatatest::calls("TMW_SetSource"), sets) << "the music key in music mode";
  key(kKeyPhoto);
  EXPECT_EQ(guidatatest::calls("TMW_SetSource"), sets + 1) << "the photo key went on to the main screen";

  g_medium.present = 0;
  event(kMediaRemoved);
  // The removal undoes the shift and clears Column, so a pointer taken from it earlier must not be
  // used after this.
  EXPECT_EQ(b->Content->bounds.x1, 240);
  EXPECT_EQ(b->Column, nullptr);
  EXPECT_EQ(MediaSettingsClass::GetMusicFolderView(MediaSettingsClass::Get()), 0);
  EXPECT_EQ(ascii(b->MessageText->String), "Insert a USB storage device to play music.");
}

// Three links tie the views together: the main screen's fullScreenViewer, the browser's Viewer and
// the viewer's Browser. The test checks them once the viewer is open, and after the removal that
// the first two are null.
TEST_F(Browser, PlayOpensTheViewerAndARemovalWhileItIsOpenClosesItFirst) {
  ASSERT_NE(start(), nullptr);
  g_medium.present = 1;
  g_medium.photos = 25;
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  // Ends the scan state before the play key is sent, because keys are swallowed while the scan
  // text shows.
  event(kScanDone, {0, 0});
  ASSERT_TRUE(b->Panel->visible);
  steps::clear();
  key(kKeyPlay);
  ASSERT_NE(app()->fullScreenViewer, nullptr);
  EXPECT_EQ(b->Viewer, app()->fullScreenViewer);
  EXPECT_FALSE(b->visible) << "the browser hides under the viewer";
  auto* viewer = FullScreenViewer::Of(app()->fullScreenViewer);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->SlideShowOn) << "play starts the slide show";
  EXPECT_EQ(viewer->PhotoCount, 25);
  EXPECT_EQ(viewer->Browser, b);
  EXPECT_EQ(kit_focused(app_), app()->fullScreenViewer);
  EXPECT_EQ(app()->mediaBrowser, b) << "still the main screen's browser";

  // The viewer hands the removal on to the browser (the viewer's part): the browser closes it first.
  g_medium.present = 0;
  // The event is built by hand and given straight to the browser, so the test covers the browser's
  // side without depending on the viewer to forward it.
  auto* removed = static_cast<Events::MediaRemovedEvent*>(kit_new(&Events::MediaRemovedEventClass, nullptr));
  out_ = guitest::printed([&] {
    kit_handle(b, removed);
    kit_pass();
  });
  EXPECT_EQ(app()->fullScreenViewer, nullptr);
  EXPECT_EQ(b->Viewer, nullptr);
  EXPECT_TRUE(b->visible);
  EXPECT_TRUE(b->MessageText->visible) << "the empty message";
  EXPECT_EQ(b->focus, b->Panel);
}

TEST_F(Browser, ThePhotoKeyIsSwallowedInPhotoModeAndTheMusicKeyGoesOn) {
  ASSERT_NE(start(), nullptr);
  g_medium.present = 1;
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  const int sets = guidatatest::calls("TMW_SetSource");
  key(kKeyPhoto);
  EXPECT_EQ(guidatatest::calls("TMW_SetSource"), sets);
  key(kKeyMusic);
  EXPECT_EQ(guidatatest::calls("TMW_SetSource"), sets + 1);
}

TEST_F(Browser, TheSameTypeDoesNothingAndAnotherRebuildsThePanels) {
  ASSERT_NE(start(), nullptr);
  g_medium.present = 1;
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  // Kept to compare identities. After the switch to music the old panel has left the browser, so
  // this pointer is then only compared and not followed.
  MultiMedia::MediaBrowserPanel* photo_panel = b->Panel;
  Forms::Ctrl* grid = b->Content;
  MediaBrowser::SetMediaType(b, kMediaTypePhotos);
  EXPECT_EQ(b->Panel, photo_panel);
  EXPECT_EQ(b->Content, grid);
  EXPECT_TRUE(kit_is(photo_panel, &MultiMedia::PhotoPanelClass));
  out_ = guitest::printed([&] { MediaBrowser::SetMediaType(b, kMediaTypeMusic); });
  kit_pass();
  EXPECT_NE(b->Panel, photo_panel);
  EXPECT_TRUE(kit_is(b->Panel, &MultiMedia::MusicPanelClass));
  EXPECT_TRUE(kit_is(b->Content, &MultiMedia::MusicListClass));
  EXPECT_TRUE(kit_is(b->Player, &MultiMedia::MusicPlayerClass));
  EXPECT_EQ(b->Panel->IsPhoto, 0);
  // A new b->Panel alone would not prove that the old controls are gone, so the tree dump is
  // searched for their class names too.
  EXPECT_EQ(dump_line("MultiMedia::PhotoPanel"), "") << "the photo panel and grid left the browser";
  EXPECT_EQ(dump_line("MultiMedia::PhotoGrid"), "");
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(Browser, WithoutAMediumTheBrowserResetsTheStoredFoldersAndInfoAsksTheMainScreen) {
  // Both photo settings start off their defaults while no medium is present, so the opening itself
  // has to reset them, with no removal event to trigger it.
  ASSERT_NE(start("[SetupStep]=<9>\n[PhotoFolder]=</x>\n[PhotoFolderView]=<true>\n"), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(MediaSettingsClass::Get())), "/");
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(MediaSettingsClass::Get()), 0);
  // The stored view asked for a column. Its absence shows that the reset takes effect for this
  // opening and not just for the next one.
  EXPECT_EQ(b->Column, nullptr);
  // Makes sure that the notice found after the key was raised by the key and not by the opening.
  EXPECT_EQ(app()->notice, nullptr);
  key(kKeyInfo);
  EXPECT_NE(app()->notice, nullptr) << "the main screen's message";
}

}  // namespace
