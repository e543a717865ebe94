// The full-screen viewer on a real medium (multimedia_usb_testing.h): a FAT32
// stick of photos copied from the tree's JPEG data, scanned by the media
// agent, each photo decoded by the imaging engine and put on OV0 through the
// stream manager's photo entry. Photos shown by the next key, each on the
// panel under the transparent GUI against `djpeg -dct int` scaled by
// ImageMagick to the size shown; the slide show at the short speed with one
// photo left out through the viewer's edit dialog (its membership value read
// back from the agent), every render arming 5000 ms of the manual clock, each
// step's photo on the panel, and the show's end back in the browser on its
// last photo; a shuffled show with repeat shuffling again after every photo
// was shown; a show with music on the photo input playing the medium's
// songs through the browser's companion player and the real MP3 player; a
// cut JPEG showing the error box until the next photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_render_context.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_testing.h"

using MultiMedia::FullScreenViewer;
using MultiMedia::ModifyPhotoInFullScreen;
using MultiMedia::PhotoGrid;

namespace fs = std::filesystem;

namespace {

// The slide-show settings: the short speed in the list's order without repeat, and shuffled with repeat.
const std::string kShortInOrder = "[SlideshowSpeed]=<short>\n[SlideshowShuffle]=<false>\n[SlideshowRepeat]=<false>\n";
const std::string kShortShuffledRepeated =
    "[SlideshowSpeed]=<short>\n[SlideshowShuffle]=<true>\n[SlideshowRepeat]=<true>\n";

constexpr uint32_t kInserted = 38, kScanProgress = 46, kScanDone = 47, kRendered = 42, kRenderedOk = 43;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
};

// A binary PPM (P6, maxval 255).
Picture read_ppm(const std::string& path) {
  Picture p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) p.rgb.push_back(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
  return p;
}

class ViewerOnAStick : public widgettest::WidgetTest<mediatest::BrowserOnAStick> {
 protected:
  // The media agent's render worker, which the source agent starts with the middleware (a full-screen photo's
  // decode and hand-over run on it).
  void SetUp() override {
    widgettest::WidgetTest<mediatest::BrowserOnAStick>::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(ddm_agent_render_init(0), 0);
    worker_ = true;
  }
  void TearDown() override {
    if (music_) {
      mp3test::call_on_stepped_clock([] { mp3_Stop(); });
      mp3test::call_on_stepped_clock([] { mp3_Close(); });
    }
    if (worker_) ddm_agent_render_HostEnd();
    widgettest::WidgetTest<mediatest::BrowserOnAStick>::TearDown();
  }
  // The photos `names` of the tree's JPEG data as p1.jpg, p2.jpg, ... on a stick, plugged and scanned; with `cut`,
  // the first 3000 bytes of that JPEG as p2.jpg and the others after it.
  MultiMedia::PhotoGrid* scanned(const std::vector<std::string>& names, const std::string& cut = "",
                                 const std::string& show = kShortInOrder) {
    const fs::path tree = scratch() / "tree";
    fs::create_directories(tree);
    for (size_t i = 0; i < names.size(); ++i) {
      const size_t number = cut.empty() || i == 0 ? i + 1 : i + 2;  // a cut photo is p2.jpg
      const fs::path to = tree / ("p" + std::to_string(number) + ".jpg");
      fs::copy_file(guidatatest::test_data("jpeg/" + names[i]), to);
      files_.push_back(to.string());
    }
    if (!cut.empty()) {
      // The JPEG cut short after its first 3000 bytes.
      const std::string to = (tree / "p2.jpg").string();
      EXPECT_EQ(std::system(("head -c 3000 '" + guidatatest::test_data("jpeg/" + cut) + "' > '" + to + "'").c_str()),
                0);
    }
    const std::string image = guidatatest::fat32_stick((scratch() / "photos.img").string(), tree, 40);
    if (HasFailure()) return nullptr;
    if (!start("[SetupStep]=<9>\n" + show)) return nullptr;
    MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
    if (!b) return nullptr;
    plug(image);
    EXPECT_EQ(next_event(), kInserted);
    uint32_t id = 0;
    while ((id = next_event()) == kScanProgress) {
    }
    EXPECT_EQ(id, kScanDone);
    // The main path shows the media input, as the source agent's switch to the photo source makes it: the media
    // agent draws a full-screen photo only there (the stick fixture's source agent answers what the test scripts).
    steps::answer("source_agent_get_path_source_info", TMW_SOURCE_TYPE_MEDIA);
    return kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
  }
  MultiMedia::FullScreenViewer* viewer() const {
    return app() ? FullScreenViewer::Of(app()->fullScreenViewer) : nullptr;
  }
  // The file name of photo `id` on the medium ("p3.jpg"), "" when unknown.
  static std::string name_of(int32_t id) {
    DdmPhotoRecord r{};
    if (TMW_GetPhotoInfo(id, &r) != 0 || !r.path) return "";
    return fs::path(r.path).filename().string();
  }
  // The next photo-rendered event (other events handled on the way): its photo, -1 when none came.
  int32_t next_render(uint32_t* status = nullptr) {
    for (int i = 0; i < 20; ++i) {
      std::vector<uint32_t> w;
      const uint32_t id = next_event(&w);
      if (id == 0) return -1;
      if ((id == kRenderedOk || id == kRendered) && w.size() >= 2) {
        if (status) *status = id == kRenderedOk ? 0 : (w.size() > 2 ? w[2] : 0);
        return static_cast<int32_t>(w[1]);
      }
    }
    return -1;
  }
  // The PSNR of the panel's shown photo against the reference decode of `file` (djpeg -dct int) scaled by
  // ImageMagick to the size shown; the shown rectangle is where the panel is not black, and the reference's
  // samples pass the screen's conversion of a JPEG's full-range YCbCr (panel_colour_of_jpeg).
  double psnr_of_shown(const std::vector<uint32_t>& shot, const std::string& file, const std::string& tag) {
    int x1 = 1920, y1 = 1080, x2 = -1, y2 = -1;
    for (int y = 0; y < 1080; ++y) {
      for (int x = 0; x < 1920; ++x) {
        const uint32_t c = shot[static_cast<size_t>(y) * 1920 + x] & 0xFFFFFF;
        const int level = static_cast<int>((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF));
        if (level > 3 * 24) {
          x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
      }
    }
    if (x2 < x1 || y2 < y1) return 0;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    const std::string ref = file + "." + tag + ".ppm";
    const std::string cmd = "djpeg -dct int -ppm '" + file + "' | convert - -resize " + std::to_string(w) + "x" +
                            std::to_string(h) + "! -depth 8 ppm:'" + ref + "'";
    if (std::system(cmd.c_str()) != 0) return 0;
    const Picture p = read_ppm(ref);
    if (p.width != w || p.height != h) return 0;
    double sum = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t want = mediatest::panel_colour_of_jpeg(p.rgb[static_cast<size_t>(y) * w + x]);
        const uint32_t got = shot[static_cast<size_t>(y1 + y) * 1920 + x1 + x] & 0xFFFFFF;
        for (int s = 0; s < 24; s += 8) {
          const double d = static_cast<double>((want >> s) & 0xFF) - static_cast<double>((got >> s) & 0xFF);
          sum += d * d;
        }
      }
    }
    const double mse = sum / (3.0 * w * h);
    shown_ = {x1, y1, x2 + 1, y2 + 1};
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
  }

  // The photo list's ids in its order.
  static std::vector<int32_t> listed() {
    std::vector<int32_t> ids;
    for (int32_t id = -1; TMW_GetNextPhoto(id, &id, 0, 0, 0, 0) == 0 && id >= 0;) ids.push_back(id);
    return ids;
  }
  // The panel's screenshot `tag` showing photo `id`: at least 30 dB against its reference decode.
  void expect_on_panel(int32_t id, const std::string& tag) {
    mediatest::video_fields(4);
    const std::vector<uint32_t> shot = shoot(tag + ".png");
    const std::string name = name_of(id);
    const double db = psnr_of_shown(shot, (scratch() / "tree" / name).string(), tag);
    std::printf("%s %s: %.1f dB in (%d,%d)-(%d,%d)\n", tag.c_str(), name.c_str(), db, static_cast<int>(shown_.x1),
                static_cast<int>(shown_.y1), static_cast<int>(shown_.x2), static_cast<int>(shown_.y2));
    EXPECT_GE(db, 30.0) << tag << ": " << name << " on the panel in (" << shown_.x1 << "," << shown_.y1 << ")-("
                        << shown_.x2 << "," << shown_.y2 << ")";
  }
  // The manual clock moved on to `ns` in steps of 100 ms, a pass after each (what they print in out_).
  void run_clock_to(uint64_t ns) {
    out_ = guitest::printed([&] {
      while (pc::now_ns() + 100 * kittest::kMs < ns) {
        pc::advance(100 * kittest::kMs);
        kit_pass();
      }
      if (pc::now_ns() < ns) pc::advance(ns - pc::now_ns());
      kit_pass();
    });
  }
  // The next photo-rendered event of the slide show, handled: the photo, with the slide timer armed 5000 ms from
  // the event's handling (not a millisecond less or more).
  int32_t next_slide(MultiMedia::FullScreenViewer* v, const std::string& step) {
    const uint64_t from = pc::now_ns();
    uint32_t status = 99;
    const int32_t id = next_render(&status);
    const uint64_t to = pc::now_ns();
    EXPECT_EQ(status, 0u) << step;
    EXPECT_TRUE(v->SlideShowOn) << step;
    EXPECT_TRUE(v->SlideTimer->enabled) << step << ": the render of " << id << " arms the slide timer";
    EXPECT_EQ(v->SlideTimer->begin, 5000) << step;
    EXPECT_GE(v->SlideTimer->due_ns, from + 5000 * kittest::kMs) << step;
    EXPECT_LE(v->SlideTimer->due_ns, to + 5000 * kittest::kMs) << step;
    return id;
  }

  std::vector<std::string> files_;  // the photos' host copies, p1.jpg first
  KitRect shown_{};                 // the panel rectangle of the last photo measured
  bool worker_ = false;
  bool music_ = false;  // the MP3 player was started
};

TEST_F(ViewerOnAStick, EachPhotoTheViewerRendersShowsItsPixelsOnThePanelUnderTheTransparentGui) {
  MultiMedia::PhotoGrid* grid =
      scanned({"Landscape_0.jpg", "Portrait_0.jpg", "testorig.jpg", "testimgint.jpg", "restarts.jpg"});
  ASSERT_NE(grid, nullptr) << out_;
  std::vector<int32_t> ids;
  for (int32_t id = -1; TMW_GetNextPhoto(id, &id, 0, 0, 0, 0) == 0 && id >= 0;) ids.push_back(id);
  ASSERT_EQ(ids.size(), 5u);
  out_ = guitest::printed([&] {
    PhotoGrid::SetCurrentPhoto(grid, ids[0]);
    kit_pass();
  });
  out_ = guitest::printed([&] {
    browser()->OpenViewer(0);
    kit_pass();
  });
  MultiMedia::FullScreenViewer* v = viewer();
  ASSERT_NE(v, nullptr);
  for (size_t i = 0; i < ids.size(); ++i) {
    uint32_t status = 99;
    ASSERT_EQ(next_render(&status), ids[i]) << "step " << i;
    ASSERT_EQ(status, 0u);
    EXPECT_EQ(v->CurrentPhoto, ids[i]);
    mediatest::video_fields(4);
    const std::vector<uint32_t> shot = shoot("photo" + std::to_string(i) + ".png");
    const std::string name = name_of(ids[i]);
    const double db = psnr_of_shown(shot, (scratch() / "tree" / name).string(), std::to_string(i));
    std::printf("%s: %.1f dB in (%d,%d)-(%d,%d)\n", name.c_str(), db, static_cast<int>(shown_.x1),
                static_cast<int>(shown_.y1), static_cast<int>(shown_.x2), static_cast<int>(shown_.y2));
    EXPECT_GE(db, 30.0) << "step " << i << ": " << name << " on the panel in (" << shown_.x1 << "," << shown_.y1
                        << ")-(" << shown_.x2 << "," << shown_.y2 << ")";
    key(kKeyNext);
  }
  uint32_t status = 99;
  EXPECT_EQ(next_render(&status), ids[0]) << "next on the last wraps to the first";
}

TEST_F(ViewerOnAStick, ASlideShowShowsEachPhotoForFiveSecondsSkipsTheLeftOutOneAndEndsInTheBrowserOnTheLast) {
  MultiMedia::PhotoGrid* grid =
      scanned({"Landscape_0.jpg", "Portrait_0.jpg", "testorig.jpg", "testimgint.jpg", "restarts.jpg"});
  ASSERT_NE(grid, nullptr) << out_;
  const std::vector<int32_t> ids = listed();
  ASSERT_EQ(ids.size(), 5u);

  // The third photo left out through the viewer's edit dialog: the agent keeps the value the dialog sent.
  out_ = guitest::printed([&] {
    PhotoGrid::SetCurrentPhoto(grid, ids[2]);
    kit_pass();
    browser()->OpenViewer(0);
    kit_pass();
  });
  MultiMedia::FullScreenViewer* v = viewer();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(next_render(), ids[2]);
  EXPECT_FALSE(v->LeftOut) << "a scanned photo is in the slide show";
  key(kKeyEnter);
  ASSERT_NE(v->EditDialog, nullptr) << "OK opens the edit dialog";
  out_ = guitest::printed([&] { ModifyPhotoInFullScreen::OnToggleLeftOut(v->EditDialog, nullptr); });
  EXPECT_NE(out_.find("Calling TMW_SetSlideShowMembership with  photoid=" + std::to_string(ids[2]) + ", 0"),
            std::string::npos)
      << out_;
  int32_t member = -1;
  ASSERT_EQ(TMW_GetSlideShowMembership(ids[2], &member), 0);
  EXPECT_EQ(member, 1) << "1 leaves the photo out of slide shows";
  EXPECT_TRUE(v->LeftOut);
  EXPECT_TRUE(v->LeftOutIndicator->visible);
  key(kKeyLeft);
  EXPECT_EQ(v->EditDialog, nullptr) << "left closes the dialog";
  key(kKeyClear);
  ASSERT_EQ(viewer(), nullptr) << "clear leaves the viewer";
  ASSERT_EQ(TMW_GetSlideShowMembership(ids[2], &member), 0);
  EXPECT_EQ(member, 1) << "the value stays";

  // The show from the first photo: each render arms 5000 ms, the left-out photo is skipped.
  out_ = guitest::printed([&] {
    PhotoGrid::SetCurrentPhoto(grid, ids[0]);
    kit_pass();
    browser()->OpenViewer(1);
    kit_pass();
  });
  v = viewer();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->SlideShowOn);
  const std::vector<int32_t> expected = {ids[0], ids[1], ids[3], ids[4]};
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string step = "slide" + std::to_string(i);
    ASSERT_EQ(next_slide(v, step), expected[i]) << step;
    EXPECT_EQ(v->CurrentPhoto, expected[i]) << step;
    EXPECT_FALSE(v->LeftOut) << step;
    expect_on_panel(expected[i], step);
    const uint64_t due = v->SlideTimer->due_ns;
    run_clock_to(due - 100 * kittest::kMs);
    EXPECT_EQ(v->RenderingPhoto, expected[i]) << step << ": nothing asked for 100 ms before the interval ends";
    EXPECT_TRUE(v->SlideTimer->enabled) << step;
    if (i + 1 == expected.size()) break;
    run_clock_to(due + 100 * kittest::kMs);
    EXPECT_EQ(v->RenderingPhoto, expected[i + 1]) << step << ": the next photo asked for when the interval ended";
  }

  // After the last photo's interval the show is over: the viewer exits to the browser on that photo.
  run_clock_to(v->SlideTimer->due_ns + 100 * kittest::kMs);
  EXPECT_EQ(viewer(), nullptr) << "without repeat the viewer exits at the end of the list";
  ASSERT_NE(browser(), nullptr);
  EXPECT_TRUE(browser()->visible);
  EXPECT_EQ(browser()->Viewer, nullptr);
  EXPECT_EQ(browser()->Position, ids[4]);
  EXPECT_EQ(grid->CurrentPhoto, ids[4]) << "the grid is back on the last photo shown";
  out_ = guitest::printed([&] { flush(); });
  const std::vector<uint32_t> shot = shoot("browser.png");
  EXPECT_EQ(at(shot, 5, 530), kLeftBackgroundColour & 0xFFFFFF) << "the browser drawn over the photo again";
  ASSERT_EQ(TMW_GetSlideShowMembership(ids[2], &member), 0);
  EXPECT_EQ(member, 1);
}

TEST_F(ViewerOnAStick, AShuffledShowWithRepeatShufflesAgainAfterEveryPhotoWasShown) {
  MultiMedia::PhotoGrid* grid =
      scanned({"Landscape_0.jpg", "Portrait_0.jpg", "testorig.jpg", "testimgint.jpg", "restarts.jpg"}, "",
              kShortShuffledRepeated);
  ASSERT_NE(grid, nullptr) << out_;
  const std::vector<int32_t> ids = listed();
  ASSERT_EQ(ids.size(), 5u);
  out_ = guitest::printed([&] {
    PhotoGrid::SetCurrentPhoto(grid, ids[0]);
    kit_pass();
    browser()->OpenViewer(1);
    kit_pass();
  });
  MultiMedia::FullScreenViewer* v = viewer();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->SlideShowOn);
  EXPECT_EQ(v->PhotoCount, 5);
  std::vector<int32_t> shown;
  for (int step = 0; step < 5; ++step) {
    const std::string tag = "shuffled" + std::to_string(step);
    const int32_t id = next_slide(v, tag);
    shown.push_back(id);
    EXPECT_EQ(v->CurrentPhoto, id) << tag;
    expect_on_panel(id, tag);
    run_clock_to(v->SlideTimer->due_ns + 100 * kittest::kMs);
    ASSERT_NE(viewer(), nullptr) << tag << ": with repeat the show goes on";
  }
  std::vector<int32_t> in_order = ids;
  std::sort(in_order.begin(), in_order.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, in_order) << "each photo once in the shuffled order";
  // After five photos the list was shuffled again and the show starts over from its first photo.
  const int32_t again = next_slide(v, "again");
  EXPECT_EQ(v->ShownCount, 1) << "the count starts again with the new order";
  expect_on_panel(again, "again");
  int32_t first = -1;
  ASSERT_EQ(TMW_GetNextPhoto(-1, &first, 0, 0, 1, 0), 0);
  EXPECT_EQ(again, first) << "the first photo of the new order";
  EXPECT_NE(viewer(), nullptr);
}

TEST_F(ViewerOnAStick, ASlideShowWithMusicOnThePhotoInputPlaysTheMediumsSongsThroughTheCompanionPlayer) {
  // Two songs made by sox and lame beside the photos.
  const fs::path tree = scratch() / "tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + scratch().string() + "' && ";
  ASSERT_EQ(std::system((cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 4 sine 440 gain -12 && "
                              "lame --quiet -t -b 128 tone.wav tree/a.mp3 && cp tree/a.mp3 tree/b.mp3")
                            .c_str()),
            0);
  MultiMedia::PhotoGrid* grid =
      scanned({"testorig.jpg", "restarts.jpg"}, "", kShortInOrder + "[PhotosWithMusic]=<true>\n");
  ASSERT_NE(grid, nullptr) << out_;
  const std::vector<int32_t> ids = listed();
  ASSERT_EQ(ids.size(), 2u);
  int32_t songs = 0;
  ASSERT_EQ(TMW_GetNumMp3s(&songs), 0);
  ASSERT_EQ(songs, 2);
  // The main window on the photo source, as choosing it in the source list leaves it.
  const auto& types = guidatatest::g_mw.source_types;
  const auto photos = std::find(types.begin(), types.end(), MultiMedia::kPhotoSourceType);
  ASSERT_NE(photos, types.end());
  guidatatest::g_mw.source[0] = static_cast<int32_t>(photos - types.begin());

  // The show with music: the browser's companion player starts the list from its first song (the player's entries
  // wait on the board clock).
  MediaMp3Status s{};
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_NE(s.state, 0u) << "nothing plays before the show";
  music_ = true;
  mp3test::call_on_stepped_clock([&] {
    out_ = guitest::printed([&] {
      PhotoGrid::SetCurrentPhoto(grid, ids[0]);
      kit_pass();
      browser()->OpenViewer(1);
      kit_pass();
    });
  });
  MultiMedia::FullScreenViewer* v = viewer();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->SlideShowOn);
  auto* player = kit_as<MultiMedia::MusicPlayer>(browser()->Player, MultiMedia::MusicPlayerClass);
  ASSERT_NE(player, nullptr) << "the slide show's companion player";
  EXPECT_EQ(player->PlaysForViewer, 1);
  EXPECT_GE(player->CurrentSong, 0) << out_;
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_EQ(s.state, 0u) << "playing";
  EXPECT_EQ(s.track_id, player->CurrentSong);
  // The photos go on under it.
  EXPECT_EQ(next_slide(v, "with music"), ids[0]);
  expect_on_panel(ids[0], "music");
}

TEST_F(ViewerOnAStick, ACutJpegShowsTheErrorBoxUntilTheNextPhotoIsShown) {
  MultiMedia::PhotoGrid* grid = scanned({"testorig.jpg", "restarts.jpg"}, "Landscape_0.jpg");
  ASSERT_NE(grid, nullptr) << out_;
  std::vector<int32_t> ids;
  for (int32_t id = -1; TMW_GetNextPhoto(id, &id, 0, 0, 0, 0) == 0 && id >= 0;) ids.push_back(id);
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_EQ(name_of(ids[1]), "p2.jpg") << "the cut photo second";
  out_ = guitest::printed([&] {
    PhotoGrid::SetCurrentPhoto(grid, ids[0]);
    kit_pass();
  });
  out_ = guitest::printed([&] {
    browser()->OpenViewer(0);
    kit_pass();
  });
  MultiMedia::FullScreenViewer* v = viewer();
  ASSERT_NE(v, nullptr);
  uint32_t status = 99;
  ASSERT_EQ(next_render(&status), ids[0]);
  key(kKeyNext);
  ASSERT_EQ(next_render(&status), ids[1]);
  EXPECT_NE(status, 0u) << "the cut photo does not decode";
  ASSERT_NE(v->ErrorBox, nullptr) << out_;
  EXPECT_NE(mediatest::ascii(v->ErrorBox->PathLine->String).find("p2.jpg"), std::string::npos);
  EXPECT_EQ(v->CurrentPhoto, ids[0]) << "outside a show the photo on screen stays";
  key(kKeyNext);
  ASSERT_EQ(next_render(&status), ids[2]);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(v->ErrorBox, nullptr) << "the next photo shown removes the box";
}

}  // namespace
