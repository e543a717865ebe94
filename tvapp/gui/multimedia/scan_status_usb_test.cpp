// The media scan status dialog and the list-full notice on a real medium
// (multimedia_usb_testing.h): FAT32 sticks plugged through the host board's
// USB, mounted by board control and scanned by the media agent, whose
// progress, completion and list-full events come through the middleware's
// event service and the GUI's bridge. Five photos of the tree's JPEG data:
// the dialog's lines follow the agent's counts, the slide show comes at the
// end (the dialog on the panel's screenshot, centred, its lines read by
// tesseract) and opens the photo browser straight into the viewer's slide
// show; songs only put the music button in the photos' slot; a stick with
// nothing to show leaves only close. A stick of 3001 photos fills the photo
// list: the browser shows the notice centred, and the key that dismisses it
// does nothing else. A stick of 10,000 photos, the GUI taking messages as
// its loop does: a remote key pressed during the scan is served before the
// scan's end, behind no backlog of counts, and the photo browser opened
// after the scan tells that the list is full. A stick pulled during the
// scan: the dialog says so and offers only close, nothing of the stick comes
// after, and the browser then shows the no-medium message.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/multimedia/list_full_message.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/multimedia/scan_status.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

using MultiMedia::FullScreenViewer;

namespace fs = std::filesystem;

namespace {

using mediatest::ascii;
using MultiMedia::MediaScanStatus;

constexpr uint32_t kKey = 1;
constexpr uint32_t kSourceAcquired = 4;
constexpr uint32_t kMediaInserted = 38;
constexpr uint32_t kMediaRemoved = 39;
constexpr uint32_t kScanProgress = 46;
constexpr uint32_t kScanDone = 47;
constexpr uint32_t kPhotoListFull = 49;
constexpr int32_t kPhotoInput = 2;  // of the fixture's inputs {1, 5, 7, 8}

std::array<int32_t, 4> corners(const KitRect& r) { return {r.x1, r.y1, r.x2, r.y2}; }

class ScanStatusOnAStick : public widgettest::WidgetTest<mediatest::BrowserOnAStick> {
 protected:
  static MediaScanStatus* dialog() {
    return kit_as<MediaScanStatus>(kit_modal_top(), MultiMedia::MediaScanStatusClass);
  }
  static bool usable(const SkinBin::Button* b) { return b->visible && b->Enabled; }
  // A stick of the host folder `name` under the scratch folder.
  std::string stick(const std::string& name, unsigned mib = 40) {
    return guidatatest::fat32_stick((scratch() / (name + ".img")).string(), scratch() / name, mib);
  }
  // A folder of `n` copies of the tree's 16 x 16 JPEG.
  fs::path photos(const std::string& name, int n) {
    const fs::path tree = folder(name);
    for (int i = 0; i < n; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "p%05d.jpg", i);
      fs::copy_file(guidatatest::test_data("jpeg/jpg-size-16x16.jpg"), tree / file);
    }
    return tree;
  }
  // The remote's key through the middleware's event service, as the infrared thread posts it.
  static void remote_key(uint32_t kova_code) {
    const uint32_t press[2] = {0, kova_code};
    tmw_event_Post(TMW_EVENT_KEY, press, sizeof press);
  }
  fs::path folder(const std::string& name) {
    const fs::path p = scratch() / name;
    fs::create_directories(p);
    return p;
  }
  void songs(const fs::path& to, int n) {
    const std::string cd = "cd '" + scratch().string() + "' && ";
    ASSERT_EQ(std::system((cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 440 gain -12").c_str()), 0);
    for (int i = 0; i < n; ++i) {
      const std::string mp3 = (to / ("song" + std::to_string(i) + ".mp3")).string();
      ASSERT_EQ(std::system((cd + "lame --quiet -t -b 128 tone.wav '" + mp3 + "'").c_str()), 0);
    }
  }
  // The dialog's events up to the scan's end: each progress count on the scanned line; the last counts.
  std::vector<uint32_t> scan(MediaScanStatus* d) {
    std::vector<uint32_t> w, last;
    uint32_t id = 0;
    while ((id = next_event(&w)) == kScanProgress) {
      EXPECT_EQ(dialog(), d);
      EXPECT_EQ(ascii(d->ScannedLine->String), std::to_string(w[0]) + " files scanned");
      last = w;
    }
    EXPECT_EQ(id, kScanDone);
    return last;
  }
};

TEST_F(ScanStatusOnAStick, FivePhotosOfferTheSlideShowWhichOpensTheBrowserStraightIntoIt) {
  const fs::path tree = folder("photos");
  for (int i = 0; i < 5; ++i) {
    const std::string n = "Landscape_" + std::to_string(i) + ".jpg";
    fs::copy_file(guidatatest::test_data("jpeg/" + n), tree / n);
  }
  const std::string image = stick("photos");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  const std::vector<uint32_t> before = shoot("before.png");

  plug(image);
  ASSERT_EQ(next_event(), kMediaInserted);
  MediaScanStatus* d = dialog();
  ASSERT_NE(d, nullptr) << out_;
  const std::vector<uint32_t> counts = scan(d);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[1], 5u) << "five photos";
  EXPECT_EQ(counts[2], 0u) << "no songs";
  EXPECT_EQ(ascii(d->PhotosLine->String), "5 photos");
  EXPECT_TRUE(usable(d->PhotosButton));
  EXPECT_FALSE(usable(d->MusicButton));
  ASSERT_TRUE(usable(d->SlideshowButton)) << "photos and no music: the slide show";
  EXPECT_EQ(corners(d->SlideshowButton->bounds), corners(MultiMedia::kMusicButtonBounds));
  EXPECT_EQ(ascii(d->Title), "USB device scanned:");

  // On the panel: the dialog centred, everything outside it as before, its lines readable, close focused.
  const std::vector<uint32_t> shot = shoot("scan_status.png");
  const KitRect box = kit_view_screen(d);
  EXPECT_EQ(corners(box), (std::array<int32_t, 4>{250, 90, 710, 450}));
  int changed_inside = 0, changed_outside = 0;
  for (int32_t y = 0; y < 540; ++y) {
    for (int32_t x = 0; x < 960; ++x) {
      if (at(shot, x, y) == at(before, x, y)) continue;
      const bool in = x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2;
      ++(in ? changed_inside : changed_outside);
    }
  }
  EXPECT_GT(changed_inside, 100000) << "the dialog's panel";
  EXPECT_EQ(changed_outside, 0) << "nothing outside the dialog";
  EXPECT_EQ(read_line("scan_status.png", kit_view_screen(d->PhotosLine)).rfind("5 photos", 0), 0u);
  EXPECT_EQ(read_line("scan_status.png", kit_view_screen(d->ScannedLine)).rfind("5 files scanned", 0), 0u);
  const KitRect close = kit_view_screen(d->CloseButton);
  int focused = 0;
  for (int32_t y = close.y1; y < close.y2; ++y) {
    for (int32_t x = close.x1; x < close.x2; ++x) focused += at(shot, x, y) == (kPanelFocusedColour & 0xFFFFFF);
  }
  EXPECT_GT(focused, 1000) << "the focused close button";

  // Up to the slide show, OK: the photo input; its acquisition opens the browser straight into the slide show.
  key(kKeyUp);
  ASSERT_EQ(d->focus, d->SlideshowButton);
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(guidatatest::g_mw.source[0], kPhotoInput);
  EXPECT_EQ(app()->noFocusOnce, 1);
  event(kSourceAcquired, {0, static_cast<uint32_t>(kPhotoInput)});
  MultiMedia::MediaBrowser* b = browser();
  ASSERT_NE(b, nullptr) << out_;
  EXPECT_EQ(b->MediaType, kMediaTypePhotos);
  ASSERT_NE(app()->fullScreenViewer, nullptr) << "the viewer at once";
  EXPECT_FALSE(b->visible);
  EXPECT_TRUE(app()->fullScreenViewer->focused);
  auto* viewer = FullScreenViewer::Of(app()->fullScreenViewer);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->SlideShowOn) << "started as a slide show";
}

TEST_F(ScanStatusOnAStick, SongsOnlyTakeThePhotosSlotAndAStickWithNothingLeavesOnlyClose) {
  songs(folder("songs"), 2);
  const std::string with_songs = stick("songs");
  fs::path empty = folder("nothing");
  std::FILE* f = std::fopen((empty / "notes.txt").string().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("no media here\n", f);
  std::fclose(f);
  const std::string nothing = stick("nothing");
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);

  plug(with_songs);
  ASSERT_EQ(next_event(), kMediaInserted);
  MediaScanStatus* d = dialog();
  ASSERT_NE(d, nullptr) << out_;
  std::vector<uint32_t> counts = scan(d);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[2], 2u);
  EXPECT_EQ(ascii(d->SongsLine->String), "2 songs");
  EXPECT_TRUE(usable(d->MusicButton));
  EXPECT_EQ(corners(d->MusicButton->bounds), corners(MultiMedia::kPhotosButtonBounds)) << "the photos' slot";
  EXPECT_EQ(corners(d->SongsLine->bounds), corners(MultiMedia::kPhotosLineBounds));
  EXPECT_FALSE(usable(d->PhotosButton));
  EXPECT_FALSE(usable(d->SlideshowButton));

  // Pulled: the dialog goes; the stick with nothing to show: close alone.
  pull();
  ASSERT_EQ(next_event(), kMediaRemoved);
  EXPECT_EQ(dialog(), nullptr);
  plug(nothing);
  ASSERT_EQ(next_event(), kMediaInserted);
  d = dialog();
  ASSERT_NE(d, nullptr) << out_;
  counts = scan(d);
  for (const SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) EXPECT_FALSE(usable(b));
  EXPECT_EQ(d->CloseButton->UpArrow, 0);
  EXPECT_EQ(d->focus, d->CloseButton);
  // MENU closes it and reaches the main screen.
  key(kKeyMenu);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_NE(app()->menuSystem, nullptr);
}

TEST_F(ScanStatusOnAStick, AStickOf3001PhotosShowsTheListFullNoticeWhoseKeyDoesNothingElse) {
  const fs::path tree = folder("many");
  for (int i = 0; i < 3001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    fs::copy_file(guidatatest::test_data("jpeg/jpg-size-16x16.jpg"), tree / name);
  }
  const std::string image = stick("many", 48);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  plug(image);
  ASSERT_EQ(next_event(), kMediaInserted);
  int full = 0;
  MultiMedia::ListFullMessage* notice = nullptr;
  std::vector<uint32_t> w;
  uint32_t id = 0;
  Core::View* prior = b->focus;
  Core::View* before = nullptr;  // the browser's focus when the notice came
  while ((id = next_event(&w, false)) == kScanProgress || id == kPhotoListFull) {
    if (id != kPhotoListFull) {
      prior = b->focus;
      continue;
    }
    ++full;
    before = prior;
    notice = kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass);
    ASSERT_NE(notice, nullptr) << "the notice focused in the browser";
  }
  EXPECT_EQ(id, kScanDone);
  EXPECT_EQ(full, 1) << "one list-full event";
  ASSERT_NE(notice, nullptr);
  int32_t photos = 0;
  EXPECT_EQ(TMW_GetNumPhotos(&photos), 0);
  EXPECT_EQ(photos, 3000) << "the list's capacity";
  EXPECT_EQ(corners(kit_view_screen(notice)), (std::array<int32_t, 4>{150, 240, 810, 300})) << "centred";
  EXPECT_EQ(ascii(notice->UpperLine->String), "The photo list is full: not every photo of the device is shown.");
  EXPECT_TRUE(notice->visible);
  EXPECT_EQ(b->focus, notice);

  // The dismissing key (MENU) does nothing else.
  key(kKeyMenu);
  EXPECT_EQ(kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass), nullptr);
  bool left = false;  // the notice is freed once removed: only the browser's children are looked at
  for (Core::View* v = b->first; v; v = v->next) left = left || kit_is(v, &MultiMedia::ListFullMessageClass);
  EXPECT_FALSE(left) << "removed from the browser";
  EXPECT_EQ(app()->menuSystem, nullptr) << "the key went no further";
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(b->focus, before) << "the focus back where it was";
  EXPECT_TRUE(before == b->Content || before == b->Panel) << kit_dump();
}

TEST_F(ScanStatusOnAStick, AKeyDuringATenThousandFileScanIsServedAtOnceAndTheBrowserTellsTheListIsFull) {
  photos("ten_thousand", 10000);
  const std::string image = stick("ten_thousand", 128);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  plug(image);
  ASSERT_EQ(next_loop_message(), kMediaInserted);
  MediaScanStatus* d = dialog();
  ASSERT_NE(d, nullptr) << out_;

  // The first count with photos offers the photos button; then UP on the remote.
  std::vector<uint32_t> w;
  uint32_t id = 0;
  while (!usable(d->PhotosButton)) {
    id = next_loop_message(&w, false);
    ASSERT_TRUE(id == kScanProgress || id == kPhotoListFull) << id;
  }
  ASSERT_EQ(d->focus, d->CloseButton);
  const auto pressed = std::chrono::steady_clock::now();
  remote_key(30);
  int taken = 0;  // messages taken up to the key, the key included
  do {
    id = next_loop_message(&w, false);
    ++taken;
    ASSERT_NE(id, kScanDone) << "the key is served during the scan";
    ASSERT_NE(id, 0u);
  } while (id != kKey);
  const auto served_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count();
  std::printf("the key served %lld ms after the press, %d messages taken\n", static_cast<long long>(served_ms), taken);
  RecordProperty("key_served_ms", static_cast<int>(served_ms));
  EXPECT_EQ(d->focus, d->PhotosButton) << "UP moved to the photos button";
  // Ahead of it at most a merged count, the list-full event and one more merged count; in time, well within a
  // second on a quiet host, ten allowed under load.
  EXPECT_LE(taken, 4);
  EXPECT_LT(served_ms, 10000);

  // On to the scan's end: the scanned line follows each count the loop takes.
  int counts = 0, full = 0;
  while ((id = next_loop_message(&w, false)) == kScanProgress || id == kPhotoListFull) {
    if (id == kPhotoListFull) {
      ++full;
      continue;
    }
    ++counts;
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(ascii(d->ScannedLine->String), std::to_string(w[0]) + " files scanned");
  }
  ASSERT_EQ(id, kScanDone);
  std::printf("%d counts taken of the 2,001 posted\n", counts);
  RecordProperty("counts_taken", counts);
  EXPECT_EQ(ascii(d->ScannedLine->String), "10000 files scanned") << "the newest count last";
  EXPECT_EQ(ascii(d->PhotosLine->String), "3000 photos");
  EXPECT_EQ(full, 1);
  int32_t listed = 0;
  EXPECT_EQ(TMW_GetNumPhotos(&listed), 0);
  EXPECT_EQ(listed, 3000) << "the list's capacity";
  ASSERT_EQ(app()->photoListFull, 1) << "the main screen noted the full list";

  // Photos: the browser, once its input is acquired, tells that the list is full.
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(guidatatest::g_mw.source[0], kPhotoInput);
  event(kSourceAcquired, {0, static_cast<uint32_t>(kPhotoInput)});
  MultiMedia::MediaBrowser* b = browser();
  ASSERT_NE(b, nullptr) << out_;
  auto* notice = kit_as<MultiMedia::ListFullMessage>(b->focus, MultiMedia::ListFullMessageClass);
  ASSERT_NE(notice, nullptr) << kit_dump();
  EXPECT_EQ(ascii(notice->UpperLine->String), "The photo list is full: not every photo of the device is shown.");
  EXPECT_EQ(corners(kit_view_screen(notice)), (std::array<int32_t, 4>{150, 240, 810, 300}));
  EXPECT_EQ(app()->photoListFull, 0) << "told once";
}

TEST_F(ScanStatusOnAStick, AStickPulledDuringTheScanIsToldAndTheBrowserOffersNothingOfIt) {
  photos("pulled", 200);
  const std::string image = stick("pulled", 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  // The walk held after its 100th photo: the stick is pulled while it scans.
  mediatest::walk_gate().arm(100);
  plug(image);
  ASSERT_EQ(next_loop_message(), kMediaInserted);
  MediaScanStatus* d = dialog();
  ASSERT_NE(d, nullptr) << out_;
  std::vector<uint32_t> w;
  while (!usable(d->PhotosButton)) ASSERT_EQ(next_loop_message(&w, false), kScanProgress);
  ASSERT_TRUE(vyrtest::wait_until([] { return mediatest::walk_gate().is_held(); }, "the walk at its 100th photo"));

  // Pulled with photos found: the removal ends the scan; the dialog says so and offers only close.
  pull();
  mediatest::walk_gate().release();
  uint32_t id = 0;
  while ((id = next_loop_message(&w)) == kScanProgress) {
  }
  ASSERT_EQ(id, kMediaRemoved);
  ASSERT_EQ(dialog(), d) << "the dialog stays to tell it";
  EXPECT_EQ(ascii(d->Title), "USB device removed:");
  for (const SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) EXPECT_FALSE(usable(b));
  EXPECT_FALSE(d->PhotosLine->visible);
  EXPECT_EQ(d->focus, d->CloseButton);
  EXPECT_EQ(d->CloseButton->UpArrow, 0);
  EXPECT_NE(ascii(d->ScannedLine->String).find("files scanned"), std::string::npos) << "the count scanned stays";

  // The walk has stopped: nothing of the stick came after its removal.
  ddm_agent_wait_walk_stopped();
  GuiMessage* m = nullptr;
  EXPECT_EQ(gui_take_event(&m, 0), 1) << "no count and no scan end after the removal: " << (m ? m->event : 0);
  gui_message_free(m);

  // Closed; the photo browser then shows the no-medium message and nothing of the stick.
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->MessageText->visible);
  EXPECT_EQ(ascii(b->MessageText->String), "Insert a USB storage device to view photos.");
  EXPECT_FALSE(b->Content->Enabled);
  EXPECT_FALSE(b->Panel->visible);
  EXPECT_FALSE(b->IsMediaPresent());
}

}  // namespace
