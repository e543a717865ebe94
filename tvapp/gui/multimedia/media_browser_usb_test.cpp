// The media browser on a real medium: a FAT32 image with 25 photos of the
// tree's JPEG data in /a/b/c/d/e and three MP3 files made by sox and lame,
// plugged and pulled through the host board's USB, mounted by board
// control, scanned by the media agent on the middleware's scan start, its
// events bridged to the GUI (multimedia_usb_testing.h). The browser's state
// on each event, and the panel's screenshot through the composition manager
// while the scan runs, once the content shows and after the pull; a stick
// of 19 files, whose last count 19 only animates until the scan's end; a
// stick pulled while its content already shows during the scan: the
// no-medium message, and no count or scan end brings the stick back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"

using MultiMedia::MediaSettingsClass;

namespace fs = std::filesystem;

// The scan start the main screen asks for, recorded on its way to the middleware.
VYR_STANDIN(int32_t, TMW_StartMediaScan, (uint32_t media_types)) {
  steps::step("TMW_StartMediaScan", media_types);
  return VYR_REAL(TMW_StartMediaScan)(media_types);
}

namespace {

using mediatest::ascii;

constexpr uint32_t kRgb = 0xFFFFFF;

class BrowserOnAStick : public widgettest::WidgetTest<mediatest::BrowserOnAStick> {
 protected:
  // The first `count` of 25 photos and three songs of the stick, in a host folder.
  fs::path make_tree(size_t count = 25) {
    const fs::path tree = scratch() / "tree";
    const fs::path photos = tree / "a" / "b" / "c" / "d" / "e";
    fs::create_directories(photos);
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
      names.push_back("Landscape_" + std::to_string(i) + ".jpg");
      names.push_back("Portrait_" + std::to_string(i) + ".jpg");
    }
    for (const char* n : {"blank_800x280.jpg", "grayscale_large.jpg", "grayscale_long.jpg", "grayscale_square.jpg",
                          "jpg-gray.jpg", "jpg-size-15x15.jpg", "grayscale_16x24_sampling2x2.jpg"})
      names.push_back(n);
    names.resize(count);
    for (const std::string& n : names) fs::copy_file(guidatatest::test_data("jpeg/" + n), photos / n);
    const std::string cd = "cd '" + scratch().string() + "' && ";
    EXPECT_EQ(std::system((cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 2 sine 440 gain -12").c_str()), 0);
    for (const char* n : {"one", "two", "three"})
      EXPECT_EQ(std::system((cd + "lame --quiet -t -b 128 tone.wav tree/" + n + ".mp3").c_str()), 0);
    return tree;
  }
  // Pixels of the screenshot inside (or, with `inside` false, outside) a canvas rectangle of colour `rgb`.
  static int count(const std::vector<uint32_t>& shot, const KitRect& r, uint32_t rgb, bool inside = true) {
    int n = 0;
    for (int32_t y = 0; y < 540; ++y) {
      for (int32_t x = 0; x < 960; ++x) {
        const bool in = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
        if (in == inside && at(shot, x, y) == (rgb & kRgb)) ++n;
      }
    }
    return n;
  }
};

TEST_F(BrowserOnAStick, PluggingScansBothTypesWhoseProgressAnimatesUntilATickOfTwentyAndPullingRestoresTheMessage) {
  const fs::path tree = make_tree();
  const std::string image = guidatatest::fat32_stick((scratch() / "photos.img").string(), tree, 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->MessageText->visible) << "no medium yet";

  // Plugged: board control mounts it, the agent makes it the active medium, the browser asks for the scan.
  plug(image);
  ASSERT_EQ(next_event(), 38u) << "the medium inserted";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e)) << out_;
  EXPECT_EQ(e.words[0], 3u) << "photos and music";
  int32_t mode = -1, recursive = -1;
  char folder[256] = {};
  ASSERT_EQ(TMW_GetPhotoDirectory(&mode, folder, &recursive), 0);
  EXPECT_STREQ(folder, "/");
  EXPECT_EQ(recursive, 1);

  // The agent reports every fifth file: 5, 10 and 15 (like 19, not a multiple of 20) only animate the scan text,
  // though photos were found; 20 with photos shows the content; the scan text stays until the scan is done.
  const char* dots[] = {"Scanning", "Scanning.", "Scanning..", "Scanning...", "Scanning...."};
  uint32_t ticks = 0;
  bool content = false;
  std::vector<uint32_t> scanned;
  std::vector<uint32_t> w;
  uint32_t id = 0;
  while ((id = next_event(&w)) == 46u) {
    ++ticks;
    ASSERT_EQ(w.size(), 3u);
    scanned.push_back(w[0]);
    SCOPED_TRACE("scanned " + std::to_string(w[0]) + ", photos " + std::to_string(w[1]));
    EXPECT_TRUE(b->ScanText->visible);
    EXPECT_EQ(ascii(b->ScanText->String), dots[ticks % 5]);
    if (!content && w[0] % 20 == 0 && w[1] > 0) content = true;
    EXPECT_EQ(b->MessageText->visible, !content);
    if (w[0] == 15) {
      EXPECT_GT(w[1], 0u) << "photos found before the tick of 20";
      // Keys are swallowed while the scan text shows, even OK and MENU.
      EXPECT_EQ(key(kKeyEnter), 1);
      EXPECT_EQ(key(kKeyMenu), 1);
      EXPECT_EQ(app()->menuSystem, nullptr) << "MENU never reached the main screen";
      const std::vector<uint32_t> shot = shoot("scanning.png");
      EXPECT_EQ(read_line("scanning.png", kit_view_screen(b->ScanText)).rfind("Scanning", 0), 0u);
      EXPECT_GT(count(shot, kit_view_screen(b->ScanText), kBrowserGreyText), 20) << "the scan text";
      EXPECT_GT(count(shot, kit_view_screen(b->MessageText), kRgb), 100) << "the no-medium message still shows";
      EXPECT_EQ(at(shot, 600, 500), kRightBackgroundColour & kRgb);
      EXPECT_EQ(count(shot, kit_view_screen(b->Panel), kPanelFocusedColour), 0) << "no panel yet";
    }
    if (w[0] == 20) {
      EXPECT_TRUE(content);
      EXPECT_TRUE(b->Panel->visible) << "the panel active";
      EXPECT_TRUE(b->Content->visible);
      EXPECT_TRUE(b->Content->Enabled);
      EXPECT_FALSE(b->RightBackground->visible) << "the photo grid's area";
      const std::vector<uint32_t> shot = shoot("content.png");
      EXPECT_EQ(count(shot, kit_view_screen(b->MessageText), kRgb), 0) << "the message hidden";
      EXPECT_NE(at(shot, 600, 500), kRightBackgroundColour & kRgb);
      EXPECT_EQ(at(shot, 5, 530), kLeftBackgroundColour & kRgb);
      EXPECT_GT(count(shot, kit_view_screen(b->ScanText), kBrowserGreyText), 20) << "the scan text while it runs";
      EXPECT_GT(count(shot, kit_view_screen(b->Panel), kPanelFocusedColour), 100) << "the panel's focused button";
    }
  }
  EXPECT_EQ(id, 47u) << "the scan done";
  EXPECT_EQ(scanned, (std::vector<uint32_t>{5, 10, 15, 20, 25, 28}))
      << "every fifth of the 28 files, then the last count";
  EXPECT_TRUE(content);
  EXPECT_FALSE(b->ScanText->visible);
  EXPECT_FALSE(b->MessageText->visible);
  EXPECT_TRUE(b->Content->Enabled);
  int32_t photos = 0, songs = 0;
  EXPECT_EQ(TMW_GetNumPhotos(&photos), 0);
  EXPECT_EQ(TMW_GetNumMp3s(&songs), 0);
  EXPECT_EQ(photos, 25);
  EXPECT_EQ(songs, 3);
  {
    const std::vector<uint32_t> shot = shoot("done.png");
    EXPECT_EQ(count(shot, kit_view_screen(b->ScanText), kBrowserGreyText), 0) << "the scan text gone";
  }

  // Deep in the photo folders with the column shown, the music folder elsewhere; then the stick pulled.
  MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c("/a/b/c/d/e"));
  MediaSettingsClass::SetMusicFolder(s, kit_string_c("/a"));
  MediaSettingsClass::SetPhotoFolderView(s, 1);
  steps::clear();
  pull();
  ASSERT_EQ(next_event(), 39u) << "the medium removed";
  EXPECT_FALSE(b->IsMediaPresent()) << "the middleware reports no medium";
  EXPECT_TRUE(b->MessageText->visible);
  EXPECT_EQ(ascii(b->MessageText->String), "Insert a USB storage device to view photos.");
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), "/");
  EXPECT_EQ(ascii(MediaSettingsClass::GetMusicFolder(s)), "/");
  EXPECT_EQ(MediaSettingsClass::GetPhotoFolderView(s), 0);
  EXPECT_EQ(MediaSettingsClass::GetMusicFolderView(s), 0);
  auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->CurrentPhoto, -1) << "the grid's removal slot: no current photo";
  EXPECT_EQ(grid->LastCellEntry, -1) << "and no page";
  EXPECT_FALSE(b->Content->Enabled);
  EXPECT_EQ(b->focus, b->Panel);
  const std::vector<uint32_t> shot = shoot("pulled.png");
  const KitRect m = kit_view_screen(b->MessageText);
  EXPECT_GT(count(shot, m, kRgb), 100) << "the message's text";
  EXPECT_EQ(count(shot, m, kRgb, false), 0) << "white only inside the message box";
  EXPECT_EQ(at(shot, 600, 500), kRightBackgroundColour & kRgb);
  EXPECT_EQ(at(shot, 5, 530), kLeftBackgroundColour & kRgb);
  EXPECT_EQ(count(shot, kit_view_screen(b->Panel), kPanelFocusedColour), 0) << "the panel hidden again";
}

TEST_F(BrowserOnAStick, NineteenFilesScannedOnlyAnimateAndTheScanDoneShowsTheContent) {
  // 16 photos and three songs: the agent's ticks 5, 10, 15 and the last count 19, none a multiple of 20.
  const std::string image = guidatatest::fat32_stick((scratch() / "few.img").string(), make_tree(16), 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  plug(image);
  ASSERT_EQ(next_event(), 38u);
  std::vector<uint32_t> w, scanned;
  uint32_t id = 0;
  while ((id = next_event(&w)) == 46u) {
    ASSERT_EQ(w.size(), 3u);
    scanned.push_back(w[0]);
    EXPECT_TRUE(b->ScanText->visible);
    EXPECT_TRUE(b->MessageText->visible) << "scanned " << w[0] << " with " << w[1] << " photos: only the animation";
    EXPECT_FALSE(b->Content->Enabled);
  }
  EXPECT_EQ(scanned, (std::vector<uint32_t>{5, 10, 15, 19}));
  ASSERT_EQ(w.size(), 2u) << "the scan done's two words";
  EXPECT_EQ(id, 47u);
  EXPECT_FALSE(b->ScanText->visible);
  EXPECT_FALSE(b->MessageText->visible) << "scan done always shows the content";
  EXPECT_TRUE(b->Content->Enabled);
  EXPECT_TRUE(b->Panel->visible);
  const std::vector<uint32_t> shot = shoot("done.png");
  EXPECT_EQ(count(shot, kit_view_screen(b->MessageText), kRgb), 0);
  EXPECT_GT(count(shot, kit_view_screen(b->Panel), kPanelFocusedColour), 100);
}

// 13 solid-colour photos at the root, each with an Exif thumbnail of its colour (the imaging engine draws a grid cell
// from a photo's Exif thumbnail and refuses a photo without one, 110), the photo view in layout 0 once the scan is
// done: the twelve cells hold c00 .. c11 row by row, the media agent draws each into the grid surface without an
// error, the surface goes through the stream manager's picture mode onto OV0, and on the panel each cell's centre
// shows its photo's colour through the transparent cell (the JPEG's full-range YCbCr as the screen's studio-range
// conversion shows it, within 8 a channel).
TEST_F(BrowserOnAStick, ThirteenPhotosWithExifThumbnailsShowTheirColoursThroughTheirCells) {
  const fs::path tree = scratch() / "colours";
  fs::create_directories(tree);
  std::vector<std::array<int, 3>> colours;
  for (int i = 0; i < 13; ++i) {
    colours.push_back({(40 + i * 15) & 0xFF, (220 - i * 13) & 0xFF, (60 + i * 11) & 0xFF});
    char name[16], colour[32];
    std::snprintf(name, sizeof name, "c%02d.jpg", i);
    std::snprintf(colour, sizeof colour, "rgb(%d,%d,%d)", colours[i][0], colours[i][1], colours[i][2]);
    // The imaging engine draws a grid cell from the photo's Exif thumbnail: each photo carries one of its colour.
    const std::string thumb = (scratch() / ("t" + std::string(name))).string();
    const std::string photo = (tree / name).string();
    ASSERT_EQ(
        std::system(("convert -size 160x120 'xc:" + std::string(colour) + "' ppm:- | cjpeg -quality 95 -baseline " +
                     "-outfile '" + thumb + "' && convert -size 640x480 'xc:" + colour + "' -quality 95 '" + photo +
                     "' && exiftool -q -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'")
                        .c_str()),
        0);
  }
  const std::string image = guidatatest::fat32_stick((scratch() / "colours.img").string(), tree, 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start("[SetupStep]=<9>\n[PhotoThumbnailSize]=<1>\n"), nullptr) << "large thumbnails";
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  plug(image);
  ASSERT_EQ(next_event(), 38u) << "the medium inserted";
  uint32_t id = 0;
  while ((id = next_event()) == 46u) {
  }
  ASSERT_EQ(id, 47u) << "the scan done shows the content";
  auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(b->Content->Enabled);
  EXPECT_EQ(grid->LayoutMode, 0);

  // The number of the file (cNN.jpg) in each of the 12 cells, row by row.
  auto expected = [&](int32_t photo) -> int {
    DdmPhotoRecord r{};
    if (TMW_GetPhotoInfo(photo, &r) != 0 || !r.path) return -1;
    const std::string path = r.path;
    const size_t at = path.rfind("/c");
    return at == std::string::npos ? -1 : std::atoi(path.c_str() + at + 2);
  };
  std::vector<int> files(12, -1);
  for (int32_t i = 0; i < 12; ++i) {
    files[i] = expected(grid->CellId(i / 4, i % 4));
    ASSERT_GE(files[i], 0) << "cell " << i;
    ASSERT_LT(files[i], 13) << "cell " << i;
  }

  EXPECT_EQ(out_.find("returned error code"), std::string::npos) << "every cell drawn by the media agent:\n" << out_;
  uint32_t v[14] = {};
  ASSERT_EQ(TMW_GetThumbnailGrid(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                 &v[12], &v[13]),
            0);
  EXPECT_EQ(std::vector<uint32_t>(v, v + 14),
            (std::vector<uint32_t>{3, 4, 240, 0, 0, 0, 36, 42, 38, 42, 136, 136, 34, 24}));
  // Display fields put the grid surface the agent handed the stream manager on the panel under the canvas.
  mediatest::video_fields(4);
  const std::vector<uint32_t> shot = shoot("colours.png");
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(files[i], i) << "cell " << i << ": the scan's order";
    const KitRect r = kit_view_screen(grid->Cells[i / 4][i % 4]);
    const auto& c = colours[static_cast<size_t>(files[i])];
    const uint32_t want = mediatest::panel_colour_of_jpeg(static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]));
    const uint32_t got = at(shot, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    EXPECT_TRUE(widgettest::near(got, want, 8))
        << "cell " << i << "'s centre " << std::hex << got << ", its photo's colour " << want;
  }
}

// Twenty photos fill the small thumbnails' 4 x 4 grid and a song plays in
// the music view; music, then photos, ten times over: every redraw finds
// the surfaces it draws into (the GUI's bitmaps are its own, the library's
// shared table keeps its room for the imaging engine) and every cell is
// drawn by the media agent.
TEST_F(BrowserOnAStick, MusicThenAFullPhotoGridTenTimesOverDrawsEveryCellAndFrame) {
  const fs::path tree = scratch() / "full";
  fs::create_directories(tree);
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.jpg", i);
    const std::string colour = "rgb(" + std::to_string(30 + i * 10) + ",90,160)";
    // Each with the Exif thumbnail the imaging engine draws its cell from.
    const std::string thumb = (scratch() / ("t" + std::string(name))).string();
    const std::string photo = (tree / name).string();
    ASSERT_EQ(std::system(("convert -size 160x120 'xc:" + colour + "' ppm:- | cjpeg -quality 90 -baseline -outfile '" +
                           thumb + "' && convert -size 320x240 'xc:" + colour + "' -quality 90 '" + photo +
                           "' && exiftool -q -q -overwrite_original '-ThumbnailImage<=" + thumb + "' '" + photo + "'")
                              .c_str()),
              0);
  }
  ASSERT_EQ(std::system(("sox -R -q -n -r 44100 -c 2 -b 16 '" + (scratch() / "s.wav").string() +
                         "' synth 2 sine 440 gain -12 && lame --quiet -t -b 128 '" + (scratch() / "s.wav").string() +
                         "' '" + (tree / "song.mp3").string() + "'")
                            .c_str()),
            0);
  const std::string image = guidatatest::fat32_stick((scratch() / "full.img").string(), tree, 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start("[SetupStep]=<9>\n[PhotoThumbnailSize]=<0>\n"), nullptr) << "small thumbnails";
  // The slots of the library's shared surface table (64 for all processes) in use.
  auto shared_in_use = [] {
    uint32_t n = 0;
    for (const BclSurfaceDescriptor& d : bcl::shared()->descriptors) n += d.id != kBclNoComposite ? 1u : 0u;
    return n;
  };
  const uint32_t before = shared_in_use();
  ASSERT_NE(open(kMediaTypePhotos), nullptr);
  plug(image);
  ASSERT_EQ(next_event(), 38u) << "the medium inserted";
  uint32_t id = 0;
  while ((id = next_event()) == 46u) {
  }
  ASSERT_EQ(id, 47u) << "the scan done shows the content";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    MultiMedia::MediaBrowser* b = open(kMediaTypeMusic);
    ASSERT_NE(b, nullptr);
    std::string printed = out_;
    printed += guitest::printed([&] { flush(); });
    auto* grid_before = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
    EXPECT_EQ(grid_before, nullptr) << "the music view";
    b = open(kMediaTypePhotos);
    ASSERT_NE(b, nullptr);
    printed += out_;
    printed += guitest::printed([&] { flush(); });
    auto* grid = kit_as<MultiMedia::PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
    ASSERT_NE(grid, nullptr);
    for (int32_t i = 0; i < 16; ++i) EXPECT_GE(grid->CellId(i / 4, i % 4), 0) << "cell " << i;
    EXPECT_EQ(printed.find("Can not allocate memory"), std::string::npos) << printed;
    // The views' bitmaps are the GUI's own: the browser takes no more than a
    // few slots of the shared table (the imaging engine's surfaces).
    EXPECT_LE(shared_in_use(), before + 8) << "shared slots in use, " << before << " before the browser";
    EXPECT_EQ(printed.find("TMW_RenderThumbnail called with"), std::string::npos) << "a cell refused:\n" << printed;
    if (HasFailure()) return;
  }
}

TEST_F(BrowserOnAStick, AStickPulledWhileItsContentShowsDuringTheScanLeavesOnlyTheNoMediumMessage) {
  const fs::path tree = scratch() / "many";
  fs::create_directories(tree);
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d.jpg", i);
    fs::copy_file(guidatatest::test_data("jpeg/jpg-size-16x16.jpg"), tree / name);
  }
  const std::string image = guidatatest::fat32_stick((scratch() / "many.img").string(), tree, 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypePhotos);
  ASSERT_NE(b, nullptr);
  // The walk held after its 100th photo, its counts up to 95 posted: the stick is pulled while it scans.
  mediatest::walk_gate().arm(100);
  plug(image);
  ASSERT_EQ(next_event(), 38u);
  std::vector<uint32_t> w;
  while (!b->Content->Enabled) ASSERT_EQ(next_event(&w, false), 46u) << "the content shows during the scan";
  ASSERT_TRUE(vyrtest::wait_until([] { return mediatest::walk_gate().is_held(); }, "the walk at its 100th photo"));
  GuiMessage* m = nullptr;
  while (gui_take_event(&m, 0) == 0) {
    EXPECT_EQ(m->event, 46u);
    ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
    gui_message_free(m);
  }
  ASSERT_TRUE(b->ScanText->visible);
  ASSERT_TRUE(b->Content->Enabled);

  pull();
  mediatest::walk_gate().release();
  ASSERT_EQ(next_event(&w, false), 39u) << "the removal";
  ddm_agent_wait_walk_stopped();
  EXPECT_EQ(gui_take_event(&m, 0), 1) << "nothing of the stick after its removal: " << (m ? m->event : 0);
  gui_message_free(m);
  auto only_the_message = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(b->MessageText->visible);
    EXPECT_EQ(ascii(b->MessageText->String), "Insert a USB storage device to view photos.");
    EXPECT_FALSE(b->Content->Enabled);
    EXPECT_FALSE(b->Panel->visible) << "no choice of the stick";
    EXPECT_FALSE(b->ScanText->visible);
  };
  only_the_message("after the removal");
  // A count or a scan end that still came (of a walk that ended first) shows nothing of the stick either.
  event(46, {40, 30, 0});
  event(47, {0, 0});
  only_the_message("after a late count and scan end");
  const std::vector<uint32_t> shot = shoot("pulled_during_scan.png");
  EXPECT_EQ(count(shot, kit_view_screen(b->Panel), kPanelFocusedColour), 0) << "the panel hidden";
  EXPECT_GT(count(shot, kit_view_screen(b->MessageText), kRgb), 100) << "the message's text";
}

}  // namespace
