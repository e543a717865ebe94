// tvapp's USB stick: scanned, browsed, its photo shown and its song played,
// and the factory menu opened while it plays.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/board/disk_images_testing.h"
#include "platform/board/serial_line.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/nine_part_testing.h"

#include "tvapp/tvapp_main_testing.h"

using namespace tvapp_testing;

namespace {

// ---- The viewer's evening on the USB and factory side (tests of this block run the set from outside only) ----

// The focus frame's ring round (x, y), a point one or two pixels inside its corner.
bool focus_ring_at(const MenuShot& s, int x, int y) { return near_count(s, x, y, 3, kFocusAmber) >= 4; }

// A 40 MiB FAT32 stick of three photos and a song, made in `dir`: copies of the tree's JPEG data, each given an Exif
// thumbnail of itself (the imaging engine draws a grid cell from the photo's Exif thumbnail), b_turned.jpg marked by
// exiftool with orientation 6 (turned a quarter clockwise to stand upright), and eight seconds of a sox sweep encoded
// by lame as song.mp3. The failing step's output in `log`.
bool usb_stick(const std::string& dir, std::string* image, std::string* log) {
  std::filesystem::create_directories(dir + "/tree");
  const std::string jpeg = std::string(VYR_DATA_DIR) + "/jpeg/", cd = "cd '" + dir + "' && ";
  const std::vector<std::string> steps = {
      "cp '" + jpeg + "testorig.jpg' tree/a_plain.jpg",
      "exiftool -q -q -n -Orientation=6 -o tree/b_turned.jpg '" + jpeg + "Landscape_0.jpg'",
      "cp '" + jpeg + "restarts.jpg' tree/c_plain.jpg",
      "for f in tree/*.jpg; do convert \"$f\" -thumbnail 160x120 ppm:- | cjpeg -quality 95 -baseline -outfile thumb.jpg"
      " && exiftool -q -q -overwrite_original '-ThumbnailImage<=thumb.jpg' \"$f\" || exit 1; done",
      "sox -R -q -n -r 44100 -c 2 -b 16 sweep.wav synth 8 sine 300-3000 gain -12",
      "lame --quiet -t -b 128 sweep.wav tree/song.mp3"};
  for (const std::string& step : steps) {
    if (!disktest::run(cd + step, log)) return false;
  }
  *image = dir + "/stick.img";
  return disktest::fat32_stick(*image, dir + "/tree", 40, log);
}

// mpg123's decode of an MP3 file: 16-bit stereo, interleaved.
std::vector<int16_t> mpg123_decode(const std::string& file) {
  std::vector<int16_t> pcm;
  if (FILE* p = popen(("mpg123 -q -s '" + file + "' 2>/dev/null").c_str(), "r")) {
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof buffer[0], 4096, p)) > 0) pcm.insert(pcm.end(), buffer, buffer + n);
    pclose(p);
  }
  return pcm;
}

// What a WAVE file of the speakers holds of a song's decode: where the song starts in it, and over the first three
// seconds of the song's sound the least-squares gain from the decode to what was heard and the largest difference of
// a heard sample from the scaled decode's (enough: the file holds those three seconds).
struct SongHeard {
  uint32_t rate = 0;
  long offset = 0;
  double gain = 0;
  int max_difference = 0;
  size_t frames = 0;
  bool enough = false;
};

SongHeard song_heard(const std::string& wav, const std::vector<int16_t>& decoded) {
  SongHeard h;
  const std::string bytes = slurp(wav);
  if (bytes.size() <= 44 || bytes.compare(0, 4, "RIFF") != 0) return h;
  std::memcpy(&h.rate, bytes.data() + 24, 4);
  std::vector<int16_t> heard((bytes.size() - 44) / 4 * 2);
  std::memcpy(heard.data(), bytes.data() + 44, heard.size() * 2);
  const long n_heard = static_cast<long>(heard.size() / 2), n_song = static_cast<long>(decoded.size() / 2);
  auto first_loud = [](const std::vector<int16_t>& pcm, int level) {
    for (size_t i = 0; i < pcm.size(); ++i) {
      if (std::abs(pcm[i]) > level) return static_cast<long>(i / 2);
    }
    return -1L;
  };
  const long song_at = first_loud(decoded, 1000), heard_at = first_loud(heard, 20);
  constexpr long kWindow = 8192, kSearch = 3000;
  if (song_at < 0 || heard_at < 0 || song_at + 1000 + kWindow > n_song) return h;
  if (n_heard - heard_at < 3 * 44100 + kSearch) return h;  // not three seconds of sound yet
  // The offset whose least-squares fit leaves the least error over a window of the song's left channel.
  auto fit = [&](long offset, long from, long to, double* error) {
    double num = 0, den = 0;
    for (long k = from; k < to; ++k) {
      num += static_cast<double>(heard[2 * (k + offset)]) * decoded[2 * k];
      den += static_cast<double>(decoded[2 * k]) * decoded[2 * k];
    }
    const double g = den > 0 ? num / den : 0;
    if (error) {
      *error = 0;
      for (long k = from; k < to; ++k) {
        const double d = heard[2 * (k + offset)] - g * decoded[2 * k];
        *error += d * d;
      }
    }
    return g;
  };
  double best = -1;
  const long from = song_at + 1000;
  for (long offset = heard_at - song_at - kSearch; offset <= heard_at - song_at + kSearch; ++offset) {
    if (from + offset < 0 || from + kWindow + offset > n_heard) continue;
    double error = 0;
    fit(offset, from, from + kWindow, &error);
    if (best < 0 || error < best) best = error, h.offset = offset;
  }
  if (best < 0) return h;
  // The first three seconds of the song's sound (a real-time output starved later on would play silence).
  const long begin = song_at, end = song_at + 3 * 44100;
  h.enough = end <= n_song && begin + h.offset >= 0 && end + h.offset <= n_heard;
  if (!h.enough) return h;
  h.frames = static_cast<size_t>(end - begin);
  double num = 0, den = 0;
  for (long k = 2 * begin; k < 2 * end; ++k) {
    num += static_cast<double>(heard[k + 2 * h.offset]) * decoded[k];
    den += static_cast<double>(decoded[k]) * decoded[k];
  }
  h.gain = den > 0 ? num / den : 0;
  for (long k = 2 * begin; k < 2 * end; ++k) {
    const int d = std::abs(heard[k + 2 * h.offset] - static_cast<int>(std::lround(h.gain * decoded[k])));
    h.max_difference = std::max(h.max_difference, d);
  }
  return h;
}

// The panel's colour (0xRRGGBB) of a JPEG sample of full-range YCbCr (JFIF) of the colour `rgb` its decoder gives, as
// the screen's studio-range conversion of the video plane shows it (as the browser's real-medium tests reckon it).
uint32_t panel_colour_of_jpeg(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double u = -0.168736 * r - 0.331264 * g + 0.5 * b, v = 0.5 * r - 0.418688 * g - 0.081312 * b;
  const double l = 1.164383 * (y - 16);
  auto clamp8 = [](double c) { return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : static_cast<int>(c + 0.5)); };
  return clamp8(l + 1.596027 * v) << 16 | clamp8(l - 0.391762 * u - 0.812968 * v) << 8 | clamp8(l + 2.017232 * u);
}

// The smallest panel rectangle holding every lit pixel (channels summing above 3 x 24) of `within`: where a picture
// shows on the dark video plane; empty (x2 <= x1) when nothing is lit.
PanelBox lit_box(const MenuShot& shot, const PanelBox& within) {
  PanelBox b{within.x2, within.y2, within.x1, within.y1};
  for (int y = within.y1; y < within.y2; ++y) {
    for (int x = within.x1; x < within.x2; ++x) {
      const unsigned char* c = &shot.pixels()[(static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u];
      if (c[0] + c[1] + c[2] > 3 * 24) {
        b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y), b.x2 = std::max(b.x2, x + 1), b.y2 = std::max(b.y2, y + 1);
      }
    }
  }
  return b;
}

// The PSNR (dB) of the shot's rectangle `shown` against the picture the shell command `reference` writes (any format
// ImageMagick reads) scaled by ImageMagick to the rectangle, each sample through the screen's conversion of a JPEG's
// full-range YCbCr, the rectangle's outermost `inset` pixels left out (the screen's linear scaling blends a small
// picture's edge with the black round it); 0 when the rectangle is empty or the reference cannot be made.
double jpeg_psnr(const MenuShot& shot, const PanelBox& shown, const std::string& reference, int inset = 0) {
  const int w = shown.x2 - shown.x1, h = shown.y2 - shown.y1;
  if (w <= 2 * inset || h <= 2 * inset || shot.pixels().size() != 1280u * 720u * 3u) return 0;
  FILE* p = popen(("(" + reference + ") | convert - -resize " + std::to_string(w) + "x" + std::to_string(h) +
                   "! -depth 8 rgb:- 2>/dev/null")
                      .c_str(),
                  "r");
  if (!p) return 0;
  std::vector<unsigned char> ref(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
  const size_t got = std::fread(ref.data(), 1, ref.size(), p);
  pclose(p);
  if (got != ref.size()) return 0;
  double squares = 0;
  for (int y = inset; y < h - inset; ++y) {
    for (int x = inset; x < w - inset; ++x) {
      const unsigned char* r = &ref[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3u];
      const uint32_t want = panel_colour_of_jpeg(static_cast<uint32_t>(r[0] << 16 | r[1] << 8 | r[2]));
      const unsigned char* s =
          &shot.pixels()[(static_cast<size_t>(shown.y1 + y) * 1280u + static_cast<size_t>(shown.x1 + x)) * 3u];
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(want >> (16 - 8 * c) & 0xFF) - static_cast<double>(s[c]);
        squares += d * d;
      }
    }
  }
  const double mse = squares / (3.0 * (w - 2 * inset) * (h - 2 * inset));
  return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// The floor of a grid cell's picture against djpeg's decode of its Exif thumbnail scaled to the lit rectangle (dB).
// Measured on the set: 33.1 (a_plain), 23.5 (b_turned), 40.6 (c_plain, a smooth gradient); the turned thumbnail loses
// most by its decode at 5/8 keeping whole pixel pairs, 66 of its 67 columns (against djpeg -scale 5/8 turned with its
// first column dropped its luma reaches 30.0 dB), the rest by the two scalings (the decode's and the screen's linear
// one). Wrong pictures fall far below: b_turned's cell against its thumbnail not turned 7.2, turned the other way 6.9,
// against a_plain's thumbnail 7.1, two columns off 15.5.
constexpr double kThumbnailFloorDb = 20.0;

// The stick plugged at start into a set whose setup is done, driven by the remote alone. Board control mounts it and
// the scan's dialog opens, "Close" focused; it counts the stick's files, photos and songs and shows its "Photos" and
// "Music" buttons (the panel shows a change a composed frame after the dialog's trace, so the counts are waited for).
// UP, UP and OK choose "Photos", which opens the browser on the photos: its grid shows the three photos' cells, the
// first focused, each cell's Exif thumbnail drawn by the media agent without an error, and
// the help line names the focused photo. RIGHT focuses the turned photo and PLAY shows it full screen (the viewer's
// render done) in a slide show that repeats, so it runs until STOP goes back to the grid; MUSIC shows the song in the
// music list and OK plays it on the speakers. The photos' pixels are on the panel: each cell's thumbnail (the turned
// photo's turned too) and the full-screen photo upright as its Exif orientation says, each against djpeg's decode.
TEST_F(Tvapp, AUsbStickIsScannedBrowsedShownFullScreenAndItsSongPlayed) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(usb_stick(dir_ + "/stick", &image, &log)) << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n[SlideshowShuffle]=<false>\n[SlideshowRepeat]=<true>\n";
  }
  const std::string png = files + "/usb.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  EXPECT_NE(r.out().find("tvapp: USB disk " + image + " plugged as SCSI host 0: /dev/sda\n"), std::string::npos);
  ASSERT_TRUE(r.wait_for("@$ BCM:MSD: /dev/sda1 is mounted sucessfully with file system type vfat on /mnt/sda1"))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: medium inserted)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  // The scan's dialog centred, its "Close" button focused at (505, 365)-(675, 415).
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << std::hex << shot.at(507, 368) << "\n"
      << r.out();
  keep_shot(png, "usb-1-scan-dialog");
  // The scan's counts at (270, 150)-(450, 270), one line each, and its "Photos" button at (510, 190)-(670, 230).
  std::string counts;
  const bool counted = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    counts = s.read(270, 197, 450, 223, true, "eng", files);
    return counts.find("3 photos") != std::string::npos;
  });
  keep_shot(png, "usb-2-scanned");
  ASSERT_TRUE(counted) << counts << "\n" << r.out();
  counts = shot.read(270, 147, 450, 173, true, "eng", files);
  EXPECT_NE(counts.find("4 files scanned"), std::string::npos) << counts;
  counts = shot.read(270, 247, 450, 273, true, "eng", files);
  EXPECT_NE(counts.find("1 songs"), std::string::npos) << counts;
  // The caption inside the button's rim (tesseract takes the rim beside the "P" for a letter).
  const std::string photos_button = shot.read(514, 193, 666, 227, true, "eng", files);
  EXPECT_NE(photos_button.find("Photos"), std::string::npos) << photos_button;
  // UP focuses "Music" at (510, 240)-(670, 280), UP again "Photos"; OK makes the photos the main window's source,
  // which opens the browser.
  ASSERT_TRUE(remote_key(
      r, root, kIrUp,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 238); }); }))
      << std::hex << shot.at(507, 238) << "\n"
      << r.out();
  ASSERT_TRUE(remote_key(
      r, root, kIrUp,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 188); }); }))
      << std::hex << shot.at(507, 188) << "\n"
      << r.out();
  keep_shot(png, "usb-2b-photos-focused");
  const size_t chosen = r.out().size();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: media scan status: source type 7 chosen\n")))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: media browser in mode 1)\n")) << r.out();
  // The grid's first cell focused at (405, 31)-(521, 147); the help line "1 of 3 - DATE -" over "/a_plain.jpg".
  // The shot once the focus ring is drawn and both help lines read.
  std::string grid_help, grid_name;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            if (!focus_ring_at(s, 409, 35)) return false;
                            grid_help = s.read(20, 383, 215, 405, true, "eng", files);
                            grid_name = s.read(20, 403, 200, 426, true, "eng", files);
                            return grid_help.find("1 of 3") != std::string::npos &&
                                   grid_name.find("a_plain.jpg") != std::string::npos;
                          }))
      << std::hex << shot.at(409, 35) << std::dec << "\n"
      << grid_help << "\n"
      << grid_name << "\n"
      << r.out();
  keep_shot(png, "usb-3-browser");
  std::string browsed = r.out().substr(chosen);
  EXPECT_EQ(browsed.find("returned error code"), std::string::npos) << "every cell's thumbnail drawn: " << browsed;
  // A cell whose thumbnail the media agent drew is open onto the video plane: no cell shows the no-thumbnail
  // picture (80 x 80, centred in the cell; a photo without an Exif thumbnail gets it): not its plate, its mountain
  // and its sun, each at its place.
  const int probes[][2] = {{8, 40}, {40, 55}, {56, 22}};
  for (int cell = 0; cell < 3; ++cell) {
    int alike = 0;
    for (const auto& [x, y] : probes) {
      const uint32_t skin = skin_pixel("multimedia/skin/no_thumbnail_small", x, y);
      ASSERT_EQ(skin >> 24, 0xFFu) << "an opaque pixel of the picture at " << x << ", " << y;
      alike += near(shot.at(423 + 136 * cell + x, 49 + y), skin & 0xFFFFFF, 6) ? 1 : 0;
    }
    EXPECT_LT(alike, 3) << "cell " << cell << " shows the no-thumbnail picture";
  }
  // Each cell not focused shows its photo's Exif thumbnail (turned as the photo's orientation says), centred in the
  // cell and scaled to fit it: the lit rectangle of the cell's frame (canvas (405 + 136 k, 31)-(521 + 136 k, 147))
  // against djpeg's decode of the thumbnail scaled to that rectangle. The focused cell's frame covers the picture's
  // sides, so cell 0 is measured once RIGHT has moved the focus on.
  const std::string tree = dir_ + "/stick/tree/";
  const std::array<std::string, 3> names = {"a_plain.jpg", "b_turned.jpg", "c_plain.jpg"};
  auto thumbnail_psnr = [&](const MenuShot& s, int cell, PanelBox* shown) {
    *shown = lit_box(s, {(405 + 136 * cell) * 4 / 3, 31 * 4 / 3, (522 + 136 * cell) * 4 / 3, 148 * 4 / 3});
    return jpeg_psnr(s, *shown,
                     "exiftool -b -ThumbnailImage '" + tree + names[cell] + "' | djpeg -dct int -ppm" +
                         (cell == 1 ? " | convert - -rotate 90 ppm:-" : ""),
                     1);
  };
  // The thumbnails' shapes (width over height, turned): testorig's 227 x 149 and restarts' 33 x 33 made 160 x 105 and
  // 120 x 120 by ImageMagick, Landscape_0's 1800 x 1200 made 160 x 107 and turned to stand.
  const std::array<double, 3> shapes = {160.0 / 105, 107.0 / 160, 1.0};
  auto expect_thumbnail = [&](const MenuShot& s, int cell) {
    PanelBox b{};
    const double db = thumbnail_psnr(s, cell, &b);
    const double shape = static_cast<double>(b.x2 - b.x1) / std::max(1, b.y2 - b.y1);
    EXPECT_NEAR(shape, shapes[cell], 0.03 * shapes[cell])
        << names[cell] << " shown " << b.x2 - b.x1 << " x " << b.y2 - b.y1;
    std::printf("cell %d %s: %.2f dB in (%d,%d)-(%d,%d)\n", cell, names[cell].c_str(), db, b.x1, b.y1, b.x2, b.y2);
    EXPECT_GE(db, kThumbnailFloorDb) << names[cell] << " in (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2
                                     << ")";
    RecordProperty("thumbnail_" + std::to_string(cell) + "_centi_db", static_cast<int>(db * 100));
  };
  expect_thumbnail(shot, 1);
  expect_thumbnail(shot, 2);

  // RIGHT: the turned photo; PLAY shows it full screen.
  ASSERT_TRUE(remote_key(
      r, root, kIrRight,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 545, 35); }); }))
      << std::hex << shot.at(545, 35) << "\n"
      << r.out();
  EXPECT_NE(shot.read(20, 403, 200, 426, true, "eng", files).find("b_turned.jpg"), std::string::npos);
  expect_thumbnail(shot, 0);
  const size_t played = r.out().size();
  const std::string rendered = "trace: full-screen viewer: photo rendered ",
                    render_call = "Calling TMW_RenderPhoto for photo ";
  ASSERT_TRUE(remote_key(r, root, kIrPlay, console_line(r, rendered))) << r.out();
  const std::string viewed = r.out().substr(played);
  EXPECT_NE(viewed.find(render_call), std::string::npos) << viewed;
  EXPECT_NE(viewed.find("tvapp: middleware event 43 (8 bytes)\n"), std::string::npos) << "rendered without error";
  // The slide show moves on 2 s after a photo is rendered, and repeats: a shot shows the photo PLAY rendered when it
  // was asked for after that photo's render (the trace) and written before the show's next render began (the shots
  // and the renders print on one console). The viewer's GUI is transparent: the browser's panels are gone from the
  // panel. The shot is measured once STOP has closed the viewer.
  const size_t id_at = viewed.find(rendered) + rendered.size();
  const std::string photo_line = rendered + viewed.substr(id_at, viewed.find('\n', id_at) - id_at) + "\n";
  const std::string written = "tvapp: screenshot written to " + png + "\n";
  size_t shown_at = std::string::npos;
  const bool full_screen = vyrtest::wait_until(
      [&] {
        const std::string before = r.out();
        const size_t done = before.rfind(photo_line);
        if (done == std::string::npos || done < played || before.find(render_call, done) != std::string::npos)
          return false;  // the show is on another photo: it comes back to this one
        r.signal(SIGUSR1);
        if (!r.wait_for(written, ++taken) || !shot.load(png)) return false;
        const std::string after = r.out();
        const size_t next = after.find(render_call, done), at = after.rfind(written);
        shown_at = at;
        return at > done && (next == std::string::npos || next > at) && !near(shot.at(15, 450), 0x3D3D3D, 2);
      },
      "a full-screen shot of the photo PLAY rendered", [&] { return std::to_string(taken) + " shots taken"; });
  ASSERT_TRUE(full_screen) << r.out();
  keep_shot(png, "usb-4-full-screen");
  ASSERT_TRUE(remote_key(r, root, kIrStop, console_line(r, "trace: media viewer closed\n"))) << r.out();
  EXPECT_EQ(count_of(r.out().substr(shown_at), "trace: full-screen viewer: the slide show is over"), 0u)
      << "STOP closed the viewer, not the show's end";
  {
    // The photo upright as its orientation 6 says (the stored 1800 x 1200 picture turned a quarter clockwise), fitted
    // to the panel and centred: 480 x 720 at (400, 0). Against djpeg's decode turned by ImageMagick and scaled to it.
    const PanelBox upright{400, 0, 880, 720};
    const double db =
        jpeg_psnr(shot, upright, "djpeg -dct int -ppm '" + tree + "b_turned.jpg' | convert - -rotate 90 ppm:-");
    // The whole panel: only the photo is lit, the panel beside it dark (the bound master overlay OV1, which has no
    // display, shows nothing however its scaler runs).
    const PanelBox lit = lit_box(shot, {0, 0, 1280, 720});
    std::printf("full screen: %.2f dB; lit (%d,%d)-(%d,%d)\n", db, lit.x1, lit.y1, lit.x2, lit.y2);
    EXPECT_GE(db, 30.0);
    EXPECT_LE(std::abs(lit.x1 - upright.x1) + std::abs(lit.x2 - upright.x2), 2) << lit.x1 << ".." << lit.x2;
    EXPECT_EQ(lit.y2 - lit.y1, 720);
    RecordProperty("full_screen_centi_db", static_cast<int>(db * 100));
  }

  // MUSIC: the music list, its one song focused; OK plays it and the player's strip names it.
  ASSERT_TRUE(remote_key(r, root, kIrMusic, console_line(r, "(APP:ActiveApp: media browser in mode 2)\n"))) << r.out();
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find("1 of 1") != std::string::npos;
  })) << help;
  EXPECT_NE(help.find("song"), std::string::npos) << help;
  keep_shot(png, "usb-5-music-list");
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: music play the chosen song "))) << r.out();
  std::string title;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    title = s.read(245, 35, 400, 62, true, "eng", files);
    return title.find("song") != std::string::npos;
  })) << title;
  keep_shot(png, "usb-6-playing");
  // What the speakers played (host/speakers.wav, 44.1 kHz from the song's rate on) is mpg123's decode of the song
  // times the path's gain, mixer 1's stream pair as the volume sets it: the first three seconds of its sound, every
  // sample within 2 of the scaled decode (1 for the decoders' rounding, 1 for the mixer's).
  const std::string speakers = root + "/host/speakers.wav";
  const std::vector<int16_t> decoded = mpg123_decode(dir_ + "/stick/tree/song.mp3");
  ASSERT_GT(decoded.size(), 2u * 44100 * 7) << "eight seconds";
  SongHeard heard;
  vyrtest::wait_until(
      [&] {
        if ((heard = song_heard(speakers, decoded)).enough) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the next look, not a wait for it
        return false;
      },
      "three seconds of the song on the speakers");
  ASSERT_TRUE(heard.enough) << heard.frames << " frames of the song after " << heard.offset << " in " << speakers;
  EXPECT_EQ(heard.rate, 44100u);
  EXPECT_GT(heard.gain, 0.0);
  EXPECT_LE(heard.gain, 1.0);
  {
    // The gain is the owner's volume: a fresh set's volume 30 on the volume curve of the board's default tuning file
    // (/default/DTT_av.dat, the curve's words from 13,815), over the mixer's full scale 1,150.
    const int32_t level = fresh_volume_level(root);
    ASSERT_GT(level, 0);
    EXPECT_NEAR(heard.gain, level / 1150.0, 0.002) << "volume 30's level " << level;
  }
  EXPECT_LE(heard.max_difference, 2) << "gain " << heard.gain << " over " << heard.frames << " frames";
  RecordProperty("speakers_gain_millionths", static_cast<int>(heard.gain * 1e6));
  RecordProperty("speakers_max_difference", heard.max_difference);
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The power-off while the music player plays a song: the GUI thread stops before anything of the program is
// destroyed, and the run ends 0 through board control's destructor with nothing read after its end (under the
// sanitizers, a read of a destroyed object ends the run with 1).
TEST_F(Tvapp, AUsbStickSongPlayingWhenThePowerGoesOffEndsTheRunCleanly) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(usb_stick(dir_ + "/stick", &image, &log)) << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/music.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  // The scan's dialog, "Close" focused; UP focuses "Music" and OK opens the music list, whose one song OK plays.
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrUp, [&] {
    return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 238); });
  })) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: media browser in mode 2)\n"))) << r.out();
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find("1 of 1") != std::string::npos;
  })) << help;
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: music play the chosen song "))) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.err();
  EXPECT_NE(r.out().find("@$ BCM:#### Destructor #### $@\n"), std::string::npos) << r.out();
  EXPECT_EQ(r.err().find("Sanitizer"), std::string::npos) << r.err();
}

// ---- The owner's sound while the stick's songs play ----

// A 40 MiB FAT32 stick of songs made in `dir` by the shell `steps` run there (each leaves its song in tree/), beside
// a copy of the tree's testorig.jpg (the scan's dialog then offers its "Photos" and "Music" buttons); the failing
// step's output in `log`.
bool song_stick(const std::string& dir, const std::vector<std::string>& steps, std::string* image, std::string* log) {
  std::filesystem::create_directories(dir + "/tree");
  std::filesystem::copy_file(std::string(VYR_DATA_DIR) + "/jpeg/testorig.jpg", dir + "/tree/photo.jpg");
  for (const std::string& step : steps) {
    if (!disktest::run("cd '" + dir + "' && " + step, log)) return false;
  }
  *image = dir + "/stick.img";
  return disktest::fat32_stick(*image, dir + "/tree", 40, log);
}

// From the scan's dialog of a stick plugged at start ("Close" focused), UP focuses "Music" and OK opens the music
// list, whose help line then counts the stick's `songs`; OK plays the first.
void play_first_song(TvappRun& r, const std::string& root, const std::string& png, const std::string& files,
                     int songs) {
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrUp, [&] {
    return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 238); });
  })) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: media browser in mode 2)\n"))) << r.out();
  const std::string count = "1 of " + std::to_string(songs);
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find(count) != std::string::npos;
  })) << help;
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: music play the chosen song "))) << r.out();
}

// The owner's volume and balance on a song from the stick (a 1 kHz tone, four minutes long): each VOL- (typed on the
// factory port) lowers the speakers' level step by step as the volume curve of the board's default tuning file says
// (the level over the one at the fresh set's 30, both channels within 0.6 %), MUTE silences both channels and MUTE
// again brings the last level back; the audio menu's balance at -50 silences the right channel and at 50 the left,
// the other at the level before.
TEST_F(Tvapp, ASongFromTheStickFollowsTheVolumeKeysMuteAndTheBalance) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(song_stick(dir_ + "/stick",
                         {"sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 240 sine 1000 gain -12",
                          "lame --quiet -t -b 128 tone.wav tree/tone.mp3"},
                         &image, &log))
      << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/music.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  play_first_song(r, root, png, files, 1);
  if (HasFatalFailure()) return;
  const std::string tuning = slurp(root + "/default/DTT_av.dat");
  ASSERT_EQ(tuning.size(), 69384u);
  auto curve = [&](int volume) {
    int32_t v = 0;
    std::memcpy(&v, tuning.data() + 4 * (13815 + volume), 4);
    return static_cast<double>(v);
  };
  const std::string port = root + "/host/ttyS2", wav = root + "/host/speakers.wav";
  // The level once it holds still (two looks 0.3 s apart within 0.5 %).
  auto steady = [&](Level* l) {
    return vyrtest::wait_until(
        [&] {
          const Level a = speakers_level(wav);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next look, not a wait for it
          *l = speakers_level(wav);
          return a.left >= 0 && std::abs(l->left - a.left) <= 0.005 * a.left + 2 &&
                 std::abs(l->right - a.right) <= 0.005 * a.right + 2;
        },
        "a steady level on the speakers");
  };
  Level base;
  ASSERT_TRUE(vyrtest::wait_until([&] { return speakers_level(wav).left > 20; }, "the song on the speakers"));
  ASSERT_TRUE(steady(&base));
  EXPECT_NEAR(base.left, base.right, 0.005 * base.left + 2) << "a fresh set is balanced";
  // A key, then its console line once more than before.
  auto key = [&](const std::string& k, const std::string& line) {
    const size_t before = count_of(r.out(), line);
    return type_line(port, k) && r.wait_for(line, before + 1);
  };
  auto near_level = [](const Level& l, double want_left, double want_right) {
    return std::abs(l.left - want_left) <= 0.006 * want_left + 2 &&
           std::abs(l.right - want_right) <= 0.006 * want_right + 2;
  };
  // What the owner does, and what follows: the level on the volume curve (-1 silence) times each side's share.
  struct Step {
    const char* keys;  // a key word of the factory port; "balance" walks the audio menu's balance to `balance`
    int balance, volume;
    double left, right;
  };
  const Step steps[] = {{"vd", 0, 29, 1, 1},   {"vd", 0, 28, 1, 1},        {"vd", 0, 27, 1, 1},
                        {"vd", 0, 26, 1, 1},   {"vd", 0, 25, 1, 1},        {"mute", 0, -1, 1, 1},
                        {"mute", 0, 25, 1, 1}, {"balance", -50, 25, 1, 0}, {"balance", 50, 25, 0, 1}};
  // The balance's row on the audio page: MENU (Setup), DOWN (Audio), RIGHT (its first row), OK into the page, OK to
  // edit the balance (a fresh set's TruSurround holds bass and treble: the page focuses its balance); LEFT or RIGHT
  // until the page says the value, each key waited for as its line.
  bool page_open = false;
  auto balance_to = [&](int value) {
    if (!page_open) {
      if (!key("m", "MenuSystem detected highlight on6\n") || !key("d", "MenuSystem detected highlight on5\n") ||
          !key("r", "MenuSystem detected highlight on21\n") || !key("ok", "MenuSystem detected action on21\n") ||
          !type_line(port, "ok"))
        return false;
      page_open = true;
    }
    const std::string want = "Balance: " + std::to_string(value) + "\n";
    auto shown = [&] {
      const std::string out = r.out();
      const size_t at = out.rfind("Balance: ");
      return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) + 1 - at);
    };
    for (int i = 0; i < 110 && shown() != want; ++i) {
      if (!key(value < 0 ? "l" : "r", "Balance: ")) return false;
    }
    return shown() == want;
  };
  std::vector<double> heard = {base.left};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.keys) + " " + std::to_string(s.balance));
    const double k = s.volume < 0 ? 0 : curve(s.volume) / curve(30);
    if (std::string(s.keys) == "balance") {
      ASSERT_TRUE(balance_to(s.balance)) << r.out().substr(r.out().size() - 2000);
    } else {
      ASSERT_TRUE(key(s.keys, "(APP:ActiveApp: volume key)\n")) << r.out();
    }
    Level now;
    EXPECT_TRUE(vyrtest::wait_until(
        [&] {
          now = speakers_level(wav);
          return near_level(now, k * s.left * base.left, k * s.right * base.right);
        },
        "the level after the key", [&] { return std::to_string(now.left) + " / " + std::to_string(now.right); }))
        << now.left << ", " << now.right << " for " << k * s.left * base.left << ", " << k * s.right * base.right;
    heard.push_back(now.left);
  }
  for (size_t i = 1; i <= 5; ++i) EXPECT_LT(heard[i], heard[i - 1]) << "VOL- " << i;
  EXPECT_EQ(heard[6], 0.0) << "MUTE";
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The loud part of a recording (its first to its last frame with a sample of `level` or more): where it begins, and
// how many frames long it is; 0 long when nothing is loud.
std::pair<size_t, size_t> loud_part(const std::vector<int16_t>& pcm, double level) {
  size_t first = 0, last = 0;
  bool any = false;
  for (size_t i = 0; i < pcm.size(); ++i) {
    if (std::abs(pcm[i]) < level) continue;
    if (!any) first = i / 2;
    last = i / 2;
    any = true;
  }
  return any ? std::pair{first, last + 1 - first} : std::pair<size_t, size_t>{0, 0};
}

// The amplitude of the tone `hz` in the left channel over `frames` frames of a recording from `from`, at `rate`.
double tone_in(const std::vector<int16_t>& pcm, size_t from, size_t frames, uint32_t rate, double hz) {
  double re = 0, im = 0;
  for (size_t k = 0; k < frames && 2 * (from + k) < pcm.size(); ++k) {
    const double phase = 2.0 * M_PI * hz * static_cast<double>(k) / rate;
    re += pcm[2 * (from + k)] * std::cos(phase);
    im -= pcm[2 * (from + k)] * std::sin(phase);
  }
  return frames ? 2.0 * std::hypot(re, im) / static_cast<double>(frames) : 0;
}

// After TV, a list of a 32, a 22.05 and a 48 kHz song (tones of 500, 700 and 900 Hz, five seconds each) played in
// both orders with quick keys: the set tunes 10.1 of the antenna's stream (its sound at 48 kHz on the speakers), the
// scan's dialog closed; MUSIC opens the stick's music list and OK plays its first song; NEXT is typed as soon as each
// song sounds, twice, then PREV twice the same way, and the first song then plays on to the list's end. Every
// segment of the speakers' recording (a change of the output's rate starts the next) is at the rate its song needs
// (the 22.05 kHz song at twice its rate) and holds its song's tone alone, at its pitch; the last three songs, played
// to their end, are each as long as mpg123's decode of it, the songs cut short by a key no longer.
TEST_F(Tvapp, AListOfThreeRatesAfterTvPlaysEverySongAtItsRateInBothOrdersWithQuickKeys) {
  const std::string root = dir_ + "/board", files = scratch("run"), stick = dir_ + "/stick";
  struct Song {
    const char* name;
    uint32_t rate, heard_at;  // its own rate, and the output's
    double hz;
  };
  const Song songs[] = {
      {"a_32k.mp3", 32000, 32000, 500}, {"b_22k.mp3", 22050, 44100, 700}, {"c_48k.mp3", 48000, 48000, 900}};
  std::vector<std::string> steps;
  for (const Song& s : songs) {
    steps.push_back("sox -R -q -n -r " + std::to_string(s.rate) + " -c 2 -b 16 song.wav synth 5 sine " +
                    std::to_string(static_cast<int>(s.hz)) + " gain -12 && lame --quiet -t -b 128 song.wav tree/" +
                    s.name);
  }
  std::string image, log;
  ASSERT_TRUE(song_stick(stick, steps, &image, &log)) << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n[MusicShuffle]=<false>\n[MusicRepeat]=<0>\n";
  }
  // The fresh set's volume: its gain on the stream's 1 kHz tone (amplitude 2,900) and the songs' (sox's gain -12:
  // 8,231), each looked for at half that at least; a recording's loud part from a twentieth of a song's tone on.
  const double gain = fresh_volume_level(root) / 1150.0;
  ASSERT_GT(gain, 0);
  const double tv_tone = 2900 * gain, song_tone = 8231 * gain;
  const std::string png = files + "/music.png", stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  TvappRun r("--board-root " + root + " --antenna " + stream + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << r.out();
  const std::string port = root + "/host/ttyS2", wav = root + "/host/speakers.wav";
  auto key = [&](const std::string& k, const std::string& line) {
    const size_t before = count_of(r.out(), line);
    return type_line(port, k) && r.wait_for(line, before + 1);
  };
  // The speakers' current recording at `rate` with the tone `hz` sounding in its last quarter second at `level`.
  auto sounds = [&](uint32_t rate, double hz, double level) {
    const std::string bytes = slurp(wav);
    uint32_t now = 0;
    if (bytes.size() > 28) std::memcpy(&now, bytes.data() + 24, 4);
    return now == rate && speakers_tone(wav, hz).left > level;
  };
  // OK closes the dialog ("Close" focused); 2 and OK tune 10.1, whose 1 kHz tone then sounds at 48 kHz.
  ASSERT_TRUE(type_line(port, "ok")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  ASSERT_TRUE(type_line(port, "2")) << r.out();
  ASSERT_TRUE(type_line(port, "ok")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
  ASSERT_TRUE(vyrtest::wait_until([&] { return sounds(48000, 1000, tv_tone / 2); }, "10.1's sound on the speakers"))
      << r.out();
  const size_t tv_recordings = speakers_recordings(root).size();
  // MUSIC: the music list of three songs; OK plays the first.
  ASSERT_TRUE(key("music", "(APP:ActiveApp: media browser in mode 2)\n")) << r.out();
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find("1 of 3") != std::string::npos;
  })) << help;
  ASSERT_TRUE(key("ok", "trace: music play the chosen song ")) << r.out();
  // The order played: a, NEXT b, NEXT c, PREV b, PREV a, each key once its song sounds; then a, b and c to the end.
  const int order[] = {0, 1, 2, 1, 0, 1, 2};
  const char* keys[] = {"next", "next", "prev", "prev"};
  for (int i = 0; i < 5; ++i) {
    const Song& song = songs[order[i]];
    ASSERT_TRUE(
        vyrtest::wait_until([&] { return sounds(song.heard_at, song.hz, song_tone / 2); }, "the song on the speakers"))
        << song.name << " (" << i << "): " << r.out().substr(r.out().size() - 3000);
    if (i < 4) {
      ASSERT_TRUE(type_line(port, keys[i])) << r.out();
    }
  }
  ASSERT_TRUE(r.wait_for("trace: music song done: ", 3)) << r.out();
  ASSERT_TRUE(vyrtest::wait_until([&] { return speakers_level(wav).left == 0; }, "the list's end")) << r.out();
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  // The recordings since TV's: one a song, each at its output's rate, its song's tone alone at its pitch.
  const std::vector<Recording> heard = speakers_recordings(root);
  for (int n = 1; std::filesystem::exists(root + "/host/speakers-" + std::to_string(n) + ".wav"); ++n)
    keep_file(root + "/host/speakers-" + std::to_string(n) + ".wav",
              "song-list-speakers-" + std::to_string(n) + ".wav");
  std::string rates;  // each recording's rate and length in frames
  for (const Recording& h : heard) rates += " " + std::to_string(h.rate) + "/" + std::to_string(h.pcm.size() / 2);
  ASSERT_GE(heard.size(), tv_recordings + std::size(order)) << "a recording for each song played:" << rates;
  // What follows the list's end (the output made ready again at the first song's rate) is silence.
  for (size_t i = tv_recordings + std::size(order); i < heard.size(); ++i)
    EXPECT_EQ(loud_part(heard[i].pcm, song_tone / 20).second, 0u) << "recording " << i << " of" << rates;
  EXPECT_EQ(heard[tv_recordings - 1].rate, 48000u) << "TV's";
  for (size_t i = 0; i < std::size(order); ++i) {
    const Song& song = songs[order[i]];
    const Recording& h = heard[tv_recordings + i];
    SCOPED_TRACE(std::string(song.name) + " (" + std::to_string(i) + ")");
    EXPECT_EQ(h.rate, song.heard_at);
    const auto [from, frames] = loud_part(h.pcm, song_tone / 20);
    ASSERT_GE(frames, h.rate / 10) << "a tenth of a second of sound at least";
    // Over up to half a second in its middle, whole hundredths of a second (whole cycles of every tone): the song's
    // tone, and none of the others' (nor TV's 1 kHz).
    const size_t window = std::min<size_t>(h.rate / 2, (frames - h.rate / 50) / (h.rate / 100) * (h.rate / 100));
    const size_t mid = from + (frames - window) / 2;
    const double own = tone_in(h.pcm, mid, window, h.rate, song.hz);
    EXPECT_GT(own, song_tone / 2) << "its tone";
    for (double other : {500.0, 700.0, 900.0, 1000.0}) {
      if (other != song.hz) {
        EXPECT_LT(tone_in(h.pcm, mid, window, h.rate, other), own / 50) << other << " Hz";
      }
    }
    // Its length: the decode's loud part for a song played to its end, no more for one cut short.
    std::vector<int16_t> decoded = mpg123_decode(stick + "/tree/" + song.name);
    ASSERT_FALSE(decoded.empty());
    const double seconds = static_cast<double>(frames) / h.rate;
    const double whole = static_cast<double>(loud_part(decoded, 8231 / 20.0).second) / song.rate;
    RecordProperty("song_" + std::to_string(i) + "_ms", static_cast<int>(1000 * seconds));
    if (i >= 4) {
      EXPECT_NEAR(seconds, whole, 0.02) << "played to its end";
    } else {
      EXPECT_LT(seconds, whole) << "cut short by its key";
    }
  }
}

// The owner's bass from the audio menu on a song from the stick, as on a broadcast's sound: the song (four minutes)
// is a low tone of 80 Hz and a high one of 8 kHz, each at a tenth of full scale; bass 100, 0 and 50 again move the
// speakers' low tone by the shelf's +14.6 and -14.6 dB and back, the high tone staying.
TEST_F(Tvapp, ASongFromTheStickFollowsTheBassOfTheAudioMenu) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(
      song_stick(dir_ + "/stick",
                 {"sox -R -q -n -r 44100 -c 2 -b 16 tones.wav synth 240 sine 80 sine 8000 remix 1,2 1,2 gain -14",
                  "lame --quiet -t -b 128 tones.wav tree/tones.mp3"},
                 &image, &log))
      << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/music.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  play_first_song(r, root, png, files, 1);
  if (HasFatalFailure()) return;
  const std::string port = root + "/host/ttyS2";
  bass_follows_the_audio_menu(r, port, png, root + "/host/speakers.wav");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// ---- A camera's card pulled and plugged while the set runs ----

// A camera's card: 10,000 photos (copies of the tree's small restarts.jpg) in DCIM/100PHOTO of a FAT32 stick made in
// `dir` by one mcopy; the failing step's output in `log`.
constexpr int kCardPhotos = 10000;
bool camera_card(const std::string& dir, std::string* image, std::string* log) {
  *image = dir + "/card.img";
  return disktest::many_files_stick(*image, dir + "/tree", kCardPhotos,
                                    slurp(std::string(VYR_DATA_DIR) + "/jpeg/restarts.jpg"), log);
}

// A line into the board's USB control (host/usb): "pull 0" or "plug 0", then the set's line saying it was done.
bool usb_line(TvappRun& r, const std::string& root, const std::string& line, const std::string& said) {
  const size_t before = count_of(r.out(), said);
  {
    std::ofstream(root + "/host/usb") << line << "\n";
  }
  return r.wait_for(said, before + 1);
}

// The set up with the card plugged at start, its photos in the browser: the card mounted and scanned, the scan's
// dialog with "Close" focused; UP, UP ("Photos") and OK open the browser on the photos (each key's effect waited
// for on the panel, the GUI keeping only the newest of the keys pending).
void browse_card(TvappRun& r, const std::string& root, const std::string& png) {
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("@$ BCM:MSD: /dev/sda1 is mounted sucessfully with file system type vfat on /mnt/sda1"))
      << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << r.out();
  for (const int y : {238, 188}) {
    ASSERT_TRUE(remote_key(r, root, kIrUp, [&] {
      return shoot_until(r, png, shot, taken, [y](const MenuShot& s) { return focus_ring_at(s, 507, y); });
    })) << r.out();
  }
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: media scan status: source type 7 chosen\n")))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: media browser in mode 1)\n")) << r.out();
}

// With the card's 10,000 photos in the browser the card is pulled and PHOTO typed; 2.5 s after it `power` on the
// factory port, taken at its first press, ends the run with 0 within 5 s. So it does with the card plugged back in
// (1.5 s after PHOTO) and its mount still copying the card's files when `power` comes (about 2.5 s after PHOTO): the
// power-off ends the copy under way and waits for no removal of the files.
TEST_F(Tvapp, ABigStickPulledInTheBrowserLetsPowerEndTheRunWithinFiveSeconds) {
  std::string image, log;
  ASSERT_TRUE(camera_card(dir_ + "/card", &image, &log)) << log;
  for (const bool plugged_back : {false, true}) {
    SCOPED_TRACE(plugged_back ? "plugged back in, mounting" : "pulled");
    const std::string root = dir_ + "/board-" + std::to_string(plugged_back), files = scratch("run");
    ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
    {
      std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
          << "[SetupStep]=<9>\n[Language]=<1>\n";
    }
    TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + files + "/card.png", files);
    const std::string port = root + "/host/ttyS2";
    browse_card(r, root, files + "/card.png");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(usb_line(r, root, "pull 0", "tvapp: USB disk " + image + " pulled from SCSI host 0\n")) << r.out();
    ASSERT_TRUE(type_line(port, "photo"));
    const Clock::time_point photo = Clock::now();
    if (plugged_back) {
      // The typing's pace: the card goes back in 1.5 s after PHOTO; `power` comes as soon as the next look of the
      // monitor (once a second) has begun the copy of its files, which takes a second or two.
      std::this_thread::sleep_until(photo + std::chrono::milliseconds(1500));
      ASSERT_TRUE(usb_line(r, root, "plug 0", "tvapp: USB disk " + image + " plugged as SCSI host 0: /dev/sda\n"));
      ASSERT_TRUE(vyrtest::wait_until([&] { return std::filesystem::exists(root + "/host/stage"); },
                                      "the card's copy under way"))
          << r.out();
    } else {
      std::this_thread::sleep_until(photo + std::chrono::milliseconds(2500));  // the typing's pace
    }
    const std::string mounted = "is mounted sucessfully with file system type vfat on /mnt/sda1";
    const size_t powers = count_of(r.out(), "tvapp: event 1 {0, POWER}\n");
    const size_t mounts_before = count_of(r.out(), mounted);
    ASSERT_TRUE(type_line(port, "power"));
    const Clock::time_point typed = Clock::now();
    ASSERT_TRUE(r.wait_for("tvapp: event 1 {0, POWER}\n", powers + 1)) << r.out();
    const auto taken_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
    const auto ended_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - typed).count();
    const std::string out = r.out();
    std::printf("%s: power taken after %lld ms, the run ended %lld ms after it\n", plugged_back ? "mounting" : "pulled",
                static_cast<long long>(taken_ms), static_cast<long long>(ended_ms));
    RecordProperty(std::string(plugged_back ? "mounting" : "pulled") + "_power_to_exit_ms", static_cast<int>(ended_ms));
    EXPECT_LE(ended_ms, 5000) << "the run's end after power";
    EXPECT_EQ(out.find("Unable to get mutex"), std::string::npos) << "a key was dropped";
    if (plugged_back) {
      EXPECT_EQ(mounts_before, 1u) << "the copy was over before power: no mount under way";
    }
  }
}

// With the card's 10,000 photos in the browser, a steady stream of remote keys (RIGHT and LEFT in turn, one each
// 100 ms, each once the IR thread reads its receiver again) goes on while the card is pulled, plugged back in, mounted
// and scanned again: every key is taken (its board event) within 1 s of its time in the stream. The pulled card's
// notice comes within two seconds of the pull: the monitor looks once a second, and a host loaded at three times
// its processors takes up to about 0.6 s more to hand the removal to the browser.
TEST_F(Tvapp, EveryKeyOfASteadyStreamIsTakenWithinASecondWhileABigStickIsPulledAndPlugged) {
  std::string image, log;
  ASSERT_TRUE(camera_card(dir_ + "/card", &image, &log)) << log;
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + files + "/card.png", files);
  const std::string port = root + "/host/ttyS2";
  browse_card(r, root, files + "/card.png");
  if (HasFatalFailure()) return;
  const std::string taken = "tvapp: event 1 {0, ";
  const size_t before = count_of(r.out(), taken);
  // The stream and the card's steps on one thread, each step when its time comes between two keys: the card pulled
  // after a second of keys, plugged back in two seconds after its notice, the stream on until a second after the
  // card's scan.
  const std::string pulled_line = "tvapp: USB disk " + image + " pulled from SCSI host 0\n",
                    notice_line = "trace: media browser: medium removed\n",  // the browser's, after the board's
      mounted_line = "tvapp: event 12 {1, 2, 3, \"/mnt/sda1\"}\n", scanned_line = "trace: media browser: scan done\n";
  const size_t scans = count_of(r.out(), scanned_line);
  auto ms_since = [](Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
  };
  const Clock::time_point start = Clock::now();
  Clock::time_point pulled{}, noticed{}, scanned{};
  long long notice_ms = -1;
  bool plugged = false;
  std::vector<long long> late_ms;  // each key's board event after its time in the stream
  bool sent_all = true;
  for (int k = 0; sent_all && (scanned == Clock::time_point{} || ms_since(scanned) < 1000); ++k) {
    const Clock::time_point due = start + std::chrono::milliseconds(100 * k);
    std::this_thread::sleep_until(due);  // the stream's pace
    // The IR thread drops a code that waited when its read began or came within 5 ms of it: each code goes once the
    // thread has read past that (a pace), so that only a thread kept from its read makes a key late.
    sent_all = vyrtest::wait_until([&] { return r.reads(root + "/dev/uirt0"); }, "the IR thread's read") &&
               (std::this_thread::sleep_for(std::chrono::milliseconds(10)), ir_key(root, k % 2 ? 0xB8 : 0xF8)) &&
               r.wait_for(taken, before + static_cast<size_t>(k) + 1);
    if (sent_all) late_ms.push_back(ms_since(due));
    const std::string out = r.out();
    // The pull and its notice are each looked for at every step, so that both seen at one step count as one.
    if (pulled == Clock::time_point{} && out.find(pulled_line) != std::string::npos) pulled = Clock::now();
    if (pulled != Clock::time_point{} && noticed == Clock::time_point{} && out.find(notice_line) != std::string::npos) {
      noticed = Clock::now();
      notice_ms = std::chrono::duration_cast<std::chrono::milliseconds>(noticed - pulled).count();
    }
    if (k == 10) {
      std::ofstream(root + "/host/usb") << "pull 0\n";
    } else if (noticed != Clock::time_point{} && ms_since(noticed) >= 2000 && !plugged) {
      std::ofstream(root + "/host/usb") << "plug 0\n";
      plugged = true;
    } else if (scanned == Clock::time_point{} && out.find(mounted_line) != std::string::npos &&
               count_of(out, scanned_line) > scans) {
      scanned = Clock::now();
    }
    ASSERT_LT(ms_since(start), 300000) << "the stream's steps did not come: " << out.substr(out.size() - 3000);
  }
  EXPECT_TRUE(sent_all) << r.out().substr(r.out().size() > 4000 ? r.out().size() - 4000 : 0);
  ASSERT_FALSE(late_ms.empty());
  const long long latest = *std::max_element(late_ms.begin(), late_ms.end());
  std::printf("%zu keys, the latest taken %lld ms after its time; the pulled card's notice %lld ms after the pull\n",
              late_ms.size(), latest, notice_ms);
  RecordProperty("keys", static_cast<int>(late_ms.size()));
  RecordProperty("latest_key_ms", static_cast<int>(latest));
  RecordProperty("pulled_notice_ms", static_cast<int>(notice_ms));
  EXPECT_LE(latest, 1000) << "a key taken more than a second after its time";
  EXPECT_GE(notice_ms, 0);
  EXPECT_LE(notice_ms, 2000) << "the pulled card's notice";
  const std::string out = r.out();
  EXPECT_EQ(out.find("Unable to get mutex"), std::string::npos) << "a key was dropped";
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

}  // namespace
