// The media scan status dialog and the list-full notice in the application
// root on the kit's board (multimedia_testing.h, the middleware's medium
// entries standing in, its events through the GUI's dispatcher, the manual
// clock): a medium plugged on the main screen opens the dialog, whose lines
// and buttons follow the scan's progress (photos only: the slide show at the
// end, which opens the browser straight into it; songs only in the photos'
// slot; nothing: only close), the keys it keeps and the keys that close it
// and reach the main screen; the notice of a full list centred over the
// browser, dismissed by a key that does nothing else, or gone after 15 s.
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/multimedia/scan_status.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/list_full_message.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

using MultiMedia::FullScreenViewer;

namespace {

using guidatatest::g_mw;
using mediatest::ascii;
using mediatest::g_medium;
using MultiMedia::MediaScanStatus;

constexpr uint32_t kSourceAcquired = 4;
constexpr uint32_t kMediaInserted = 38;
constexpr uint32_t kMediaRemoved = 39;
constexpr uint32_t kScanProgress = 46;
constexpr uint32_t kScanDone = 47;
constexpr uint32_t kPhotoListFull = 49;
constexpr uint32_t kMusicListFull = 50;
// The fixture's inputs {1, 5, 7, 8}: the photo input is the third, the music input the fourth.
constexpr int32_t kPhotoInput = 2;
constexpr int32_t kMusicInput = 3;

std::array<int32_t, 4> corners(const KitRect& r) { return {r.x1, r.y1, r.x2, r.y2}; }

class ScanStatus : public mediatest::BrowserBoard {
 protected:
  // The medium plugged on the main screen: the scan starts and its dialog opens.
  MediaScanStatus* plug() {
    g_medium.present = 1;
    event(kMediaInserted);
    return dialog();
  }
  static MediaScanStatus* dialog() {
    return kit_as<MediaScanStatus>(kit_modal_top(), MultiMedia::MediaScanStatusClass);
  }
  void progress(uint32_t scanned, uint32_t photos, uint32_t songs) { event(kScanProgress, {scanned, photos, songs}); }
  void done() { event(kScanDone, {0, 0}); }
  bool holds_dialog() const {
    for (Core::View* v = app()->first; v; v = v->next) {
      if (kit_is(v, &MultiMedia::MediaScanStatusClass)) return true;
    }
    return false;
  }
  static bool shown(const Core::View* v) { return v->visible != 0; }
  static bool usable(const SkinBin::Button* b) { return b->visible && b->Enabled; }
};

TEST_F(ScanStatus, PhotosOnlyOfferTheSlideShowAtTheEndWhichOpensTheBrowserStraightIntoTheSlideShow) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr) << out_;
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e));
  EXPECT_EQ(e.words[0], 3u) << "photos and music";
  EXPECT_EQ(steps::count("TMW_StartMediaScan"), 1u) << "one scan for one insertion";
  EXPECT_EQ(kit_root()->modalCount, 1u) << "and one dialog";
  EXPECT_EQ(corners(d->bounds), (std::array<int32_t, 4>{250, 90, 710, 450})) << "centred on the canvas";
  EXPECT_EQ(d->parent, app());
  EXPECT_EQ(d->focus, d->CloseButton);
  EXPECT_TRUE(d->CloseButton->focused);
  EXPECT_EQ(d->CloseButton->UpArrow, 0) << "nothing above it yet";
  EXPECT_EQ(ascii(d->Title), "Scanning the USB device:");
  EXPECT_EQ(ascii(d->Message), "Press OK to close and go on watching.");
  for (const SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) EXPECT_FALSE(usable(b));

  progress(5, 5, 0);
  EXPECT_EQ(ascii(d->ScannedLine->String), "5 files scanned");
  EXPECT_TRUE(shown(d->PhotosLine));
  EXPECT_EQ(ascii(d->PhotosLine->String), "5 photos");
  EXPECT_TRUE(usable(d->PhotosButton));
  EXPECT_EQ(d->CloseButton->UpArrow, 1);
  EXPECT_EQ(d->ScanNavigator->UpArrow, 1) << "the close button's navigator shows the way up";
  EXPECT_FALSE(shown(d->SongsLine));
  EXPECT_FALSE(usable(d->MusicButton));
  progress(10, 9, 0);
  EXPECT_EQ(ascii(d->ScannedLine->String), "10 files scanned");
  EXPECT_EQ(ascii(d->PhotosLine->String), "9 photos");
  EXPECT_FALSE(usable(d->SlideshowButton)) << "only at the scan's end";

  done();
  ASSERT_EQ(dialog(), d);
  EXPECT_EQ(ascii(d->Title), "USB device scanned:");
  EXPECT_TRUE(usable(d->SlideshowButton));
  EXPECT_EQ(corners(d->SlideshowButton->bounds), corners(MultiMedia::kMusicButtonBounds)) << "in the music's place";
  EXPECT_FALSE(usable(d->MusicButton));

  // Up from close reaches the slide show, then the photos, past the music button that never came.
  key(kKeyUp);
  EXPECT_EQ(d->focus, d->SlideshowButton);
  EXPECT_EQ(ascii(d->Message), "Press OK to open: Slide Show");
  key(kKeyUp);
  EXPECT_EQ(d->focus, d->PhotosButton);
  EXPECT_EQ(ascii(d->Message), "Press OK to open: Photos");
  key(kKeyDown);
  ASSERT_EQ(d->focus, d->SlideshowButton);
  g_mw.dual = 1;
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(holds_dialog()) << "the main screen removed it";
  EXPECT_EQ(g_mw.source[0], kPhotoInput) << "the photo input in the main window";
  EXPECT_EQ(g_mw.dual, 0u) << "dual window off";
  EXPECT_EQ(app()->noFocusOnce, 1) << "the direct start";

  // The middleware acquires the photo input: the browser opens straight into the slide show.
  g_medium.photos = 9;
  event(kSourceAcquired, {0, static_cast<uint32_t>(kPhotoInput)});
  MultiMedia::MediaBrowser* b = browser();
  ASSERT_NE(b, nullptr) << out_;
  EXPECT_EQ(b->MediaType, kMediaTypePhotos);
  EXPECT_EQ(app()->noFocusOnce, 0) << "the flag read and cleared";
  ASSERT_NE(app()->fullScreenViewer, nullptr) << "the viewer opened at once";
  EXPECT_EQ(b->Viewer, app()->fullScreenViewer);
  EXPECT_FALSE(b->visible) << "the browser hidden under the viewer";
  EXPECT_TRUE(app()->fullScreenViewer->focused);
  auto* viewer = FullScreenViewer::Of(app()->fullScreenViewer);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->SlideShowOn) << "started as a slide show";
}

// The lines and buttons in the dialog as it opens, before the scan has found anything.
TEST_F(ScanStatus, TheLinesAndButtonsStartInTheirPlaces) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr) << out_;
  const struct {
    const Core::View* view;
    std::array<int32_t, 4> at;
    const char* what;
  } cases[] = {
      {d->ScannedLine, {20, 60, 200, 80}, "scanned line"},
      {d->PhotosLine, {20, 110, 200, 130}, "photos line"},
      {d->SongsLine, {20, 160, 200, 180}, "songs line"},
      {d->PhotosButton, {260, 100, 420, 140}, "photos button"},
      {d->MusicButton, {260, 150, 420, 190}, "music button"},
      {d->SlideshowButton, {260, 200, 420, 240}, "slide-show button"},
      {d->CloseButton, {260, 280, 420, 320}, "close button"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.view, nullptr) << c.what;
    EXPECT_EQ(corners(c.view->bounds), c.at) << c.what;
  }
}

TEST_F(ScanStatus, SongsOnlyPutTheMusicButtonInThePhotosSlotAndPhotosFoundLaterPushItBackDown) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr);
  progress(5, 0, 2);
  EXPECT_FALSE(usable(d->PhotosButton));
  EXPECT_TRUE(usable(d->MusicButton));
  EXPECT_TRUE(shown(d->SongsLine));
  EXPECT_EQ(ascii(d->SongsLine->String), "2 songs");
  EXPECT_EQ(corners(d->SongsLine->bounds), corners(MultiMedia::kPhotosLineBounds));
  EXPECT_EQ(corners(d->MusicButton->bounds), corners(MultiMedia::kPhotosButtonBounds));
  EXPECT_EQ(d->MusicButton->UpArrow, 0) << "nothing above it";
  EXPECT_EQ(d->CloseButton->UpArrow, 1);
  key(kKeyUp);
  ASSERT_EQ(d->focus, d->MusicButton);
  EXPECT_EQ(d->ScanNavigator->UpArrow, 0);
  EXPECT_EQ(ascii(d->Message), "Press OK to open: Music");

  // Photos after all: the songs go back below them, and the focus companions follow the focused music button.
  progress(10, 3, 2);
  EXPECT_TRUE(usable(d->PhotosButton));
  EXPECT_EQ(ascii(d->PhotosLine->String), "3 photos");
  EXPECT_EQ(corners(d->SongsLine->bounds), corners(MultiMedia::kSongsLineBounds));
  EXPECT_EQ(corners(d->MusicButton->bounds), corners(MultiMedia::kMusicButtonBounds));
  EXPECT_EQ(d->MusicButton->UpArrow, 1);
  EXPECT_EQ(d->ScanNavigator->UpArrow, 1);
  EXPECT_EQ(corners(d->ScanFocusFrame->Target), corners(MultiMedia::kMusicButtonBounds)) << "the frame moved with it";
  progress(15, 3, 4);
  EXPECT_EQ(corners(d->MusicButton->bounds), corners(MultiMedia::kMusicButtonBounds)) << "moved once";
  EXPECT_EQ(ascii(d->SongsLine->String), "4 songs");
  done();
  EXPECT_FALSE(usable(d->SlideshowButton)) << "songs were found: no slide show";

  // Music chosen: the music input, and its browser opens focused (no direct start).
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(g_mw.source[0], kMusicInput);
  EXPECT_EQ(app()->noFocusOnce, 0);
  event(kSourceAcquired, {0, static_cast<uint32_t>(kMusicInput)});
  ASSERT_NE(browser(), nullptr);
  EXPECT_EQ(browser()->MediaType, kMediaTypeMusic);
  EXPECT_EQ(app()->fullScreenViewer, nullptr);
}

TEST_F(ScanStatus, SongsOnlyToTheEndOfferNoSlideShow) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr);
  progress(5, 0, 3);
  done();
  EXPECT_FALSE(usable(d->SlideshowButton));
  EXPECT_FALSE(usable(d->PhotosButton));
  EXPECT_EQ(corners(d->MusicButton->bounds), corners(MultiMedia::kPhotosButtonBounds));
}

TEST_F(ScanStatus, NothingFoundLeavesOnlyCloseWhichClosesWithoutChangingTheInput) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr);
  progress(5, 0, 0);
  progress(7, 0, 0);
  done();
  EXPECT_EQ(ascii(d->ScannedLine->String), "7 files scanned");
  for (const SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) EXPECT_FALSE(usable(b));
  EXPECT_FALSE(shown(d->PhotosLine));
  EXPECT_FALSE(shown(d->SongsLine));
  EXPECT_EQ(d->CloseButton->UpArrow, 0);
  key(kKeyUp);
  EXPECT_EQ(d->focus, d->CloseButton) << "nowhere to go";
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(holds_dialog());
  EXPECT_EQ(g_mw.source[0], 0) << "the main window keeps its input";
  EXPECT_EQ(browser(), nullptr);
}

TEST_F(ScanStatus, ItKeepsItsKeysHasNoTimeOutAndAnyOtherKeyClosesItAndReachesTheMainScreen) {
  ASSERT_NE(start(), nullptr);
  MediaScanStatus* d = plug();
  ASSERT_NE(d, nullptr);
  progress(5, 2, 0);
  // Left (which dismisses other dialogs), right and the two source shortcuts stay with the dialog.
  for (uint16_t code : {kKeyLeft, kKeyRight, kKeyMusic, kKeyPhoto}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(key(code), 1);
    EXPECT_EQ(dialog(), d);
    EXPECT_EQ(app()->menuSystem, nullptr);
    EXPECT_EQ(g_mw.source[0], 0);
  }
  for (uint64_t t = 0; t < 40000; t += 1000) pass_at(now_ms() + 1000);
  EXPECT_EQ(dialog(), d) << "no time-out";
  // MENU closes it and opens the menu.
  EXPECT_EQ(key(kKeyMenu), 1);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_FALSE(holds_dialog());
  EXPECT_NE(app()->menuSystem, nullptr) << "the key reached the main screen";
}

TEST_F(ScanStatus, APulledMediumIsToldDuringTheScanClosesTheDialogAfterItAndWithTheMenuOpenNoneComes) {
  ASSERT_NE(start(), nullptr);
  // Pulled after the scan's end: the dialog goes. Pulled during the scan: it says so and offers only close; a
  // second removal, a new medium or a key closes it then.
  struct Case {
    bool done;
    uint32_t then;  // 0: a key (MENU), else the event that follows
  };
  const Case cases[] = {{true, 0}, {false, 0}, {false, kMediaRemoved}, {false, kMediaInserted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " " + std::to_string(c.then));
    MediaScanStatus* d = plug();
    ASSERT_NE(d, nullptr);
    progress(20, 4, 3);
    if (c.done) done();
    g_medium.present = 0;
    event(kMediaRemoved);
    if (c.done) {
      EXPECT_EQ(dialog(), nullptr);
      EXPECT_FALSE(holds_dialog());
      continue;
    }
    ASSERT_EQ(dialog(), d) << "the removal told";
    EXPECT_EQ(ascii(d->Title), "USB device removed:");
    EXPECT_EQ(ascii(d->ScannedLine->String), "20 files scanned");
    for (const Core::View* v :
         {static_cast<const Core::View*>(d->PhotosLine), static_cast<const Core::View*>(d->SongsLine)})
      EXPECT_FALSE(shown(v));
    for (const SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) EXPECT_FALSE(usable(b));
    EXPECT_EQ(d->focus, d->CloseButton);
    EXPECT_EQ(d->CloseButton->UpArrow, 0);
    EXPECT_EQ(ascii(d->Message), "Press OK to close and go on watching.");
    // What the stick's walk might still say changes nothing.
    progress(25, 5, 3);
    done();
    EXPECT_EQ(ascii(d->Title), "USB device removed:");
    EXPECT_FALSE(usable(d->PhotosButton));
    EXPECT_FALSE(usable(d->SlideshowButton));
    steps::clear();
    if (c.then == 0) {
      key(kKeyUp);
      EXPECT_EQ(d->focus, d->CloseButton) << "nothing above close";
      key(kKeyClear);  // any other key closes it (45 does nothing more on the main screen)
    } else {
      g_medium.present = c.then == kMediaInserted;
      event(c.then);
    }
    if (c.then == kMediaInserted) {
      EXPECT_EQ(steps::count("TMW_StartMediaScan"), 1u) << "the new medium's scan";
      MediaScanStatus* again = dialog();
      ASSERT_NE(again, nullptr) << "with its own dialog";
      EXPECT_EQ(ascii(again->Title), "Scanning the USB device:");
      key(kKeyClear);
    }
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(holds_dialog());
  }
  key(kKeyMenu);
  ASSERT_NE(app()->menuSystem, nullptr);
  steps::clear();
  g_medium.present = 1;
  event(kMediaInserted);
  EXPECT_EQ(steps::count("TMW_StartMediaScan"), 1u) << "the scan starts";
  EXPECT_FALSE(holds_dialog()) << "but no dialog over the menu";
}

// ---- The list-full notice ---------------------------------------------------------------------------

class ListFull : public mediatest::BrowserBoard {
 protected:
  // The photo browser on a medium of 5 photos whose scan is done (keys reach it again).
  MultiMedia::MediaBrowser* browse() {
    if (!start()) return nullptr;
    g_medium.present = 1;
    g_medium.photos = 5;
    MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
    event(kScanDone, {0, 0});
    return b;
  }
  static std::vector<MultiMedia::ListFullMessage*> notices(Core::Group* b) {
    std::vector<MultiMedia::ListFullMessage*> found;
    for (Core::View* v = b->first; v; v = v->next) {
      if (auto* m = kit_as<MultiMedia::ListFullMessage>(v, MultiMedia::ListFullMessageClass)) found.push_back(m);
    }
    return found;
  }
};

TEST_F(ListFull, ThePhotoListFullNoticeIsCentredAndItsDismissingKeyDoesNothingElse) {
  MultiMedia::MediaBrowser* b = browse();
  ASSERT_NE(b, nullptr);
  auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
  ASSERT_NE(grid, nullptr);
  Core::View* before = b->focus;
  ASSERT_EQ(before, grid);
  const int32_t photo = grid->CurrentPhoto;

  event(kPhotoListFull);
  std::vector<MultiMedia::ListFullMessage*> n = notices(b);
  ASSERT_EQ(n.size(), 1u) << out_;
  MultiMedia::ListFullMessage* m = n[0];
  EXPECT_EQ(corners(m->bounds), (std::array<int32_t, 4>{150, 240, 810, 300}));
  EXPECT_EQ(corners(kit_view_screen(m)), corners(m->bounds)) << "the browser covers the canvas";
  EXPECT_EQ(ascii(m->UpperLine->String), "The photo list is full: not every photo of the device is shown.");
  EXPECT_EQ(ascii(m->LowerLine->String), "Up to 3000 photos and 3000 songs are listed. Press any key.");
  EXPECT_EQ(m->UpperLine->Colour, MultiMedia::kListFullMessageColour);
  EXPECT_EQ(m->LowerLine->Colour, MultiMedia::kListFullExplanationColour);
  EXPECT_EQ(m->Background->Opacity, 240);
  EXPECT_EQ(b->focus, m);
  EXPECT_TRUE(m->LowerLine->focused) << "the focus on the lower line";

  // MENU dismisses it and nothing else: no menu, the grid keeps its photo and takes the focus back.
  EXPECT_EQ(key(kKeyMenu), 1);
  EXPECT_TRUE(notices(b).empty());
  EXPECT_EQ(app()->menuSystem, nullptr);
  EXPECT_EQ(b->focus, before);
  EXPECT_EQ(grid->CurrentPhoto, photo);
  key(kKeyMenu);
  EXPECT_NE(app()->menuSystem, nullptr) << "the next key is the main screen's again";
}

TEST_F(ListFull, WithoutAKeyEachNoticeGoesFifteenSecondsAfterItCame) {
  MultiMedia::MediaBrowser* b = browse();
  ASSERT_NE(b, nullptr);
  Core::View* before = b->focus;
  pass_at(now_ms() + 1);  // the clock on a whole millisecond
  const uint64_t first = now_ms();
  event(kMusicListFull);
  ASSERT_EQ(notices(b).size(), 1u);
  EXPECT_EQ(ascii(notices(b)[0]->UpperLine->String), "The music list is full: not every song of the device is shown.");
  pass_at(first + 5000);
  event(kPhotoListFull);
  ASSERT_EQ(notices(b).size(), 2u) << "a notice of its own";
  MultiMedia::ListFullMessage* second = notices(b)[1];
  pass_at(first + 14990);
  EXPECT_EQ(notices(b).size(), 2u);
  pass_at(first + 15000);
  ASSERT_EQ(notices(b).size(), 1u) << "the first went at 15 s";
  EXPECT_EQ(notices(b)[0], second);
  EXPECT_EQ(b->focus, second) << "the later notice keeps the focus";
  pass_at(first + 19990);
  EXPECT_EQ(notices(b).size(), 1u);
  pass_at(first + 20000);
  EXPECT_TRUE(notices(b).empty()) << "the second 15 s after it came";
  EXPECT_EQ(b->focus, before) << "the focus back where it was before either";
}

}  // namespace
