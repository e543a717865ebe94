// The support of tvapp's tests (the tvapp_tests binary): the running set
// (TvappRun), the factory port's far end, the fixture, the panel's
// screenshots and the skin, the remote, the broadcast streams' readings
// and the guide, shared by the test files. The gallery (tvapp_gallery_tests)
// takes what the header defines itself: a command's output, a file's bytes,
// the count of a text, the time-outs' hold.
#pragma once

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
#include "platform/testing/blocked_read.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/nine_part_testing.h"

namespace tvapp_testing {

// What a shell command prints on its standard output (all of it; nothing when it cannot be run).
inline std::string command_stdout(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  return text;
}
// What a shell command prints on its standard output and error.
std::string command_output(const std::string& command);

// A reading without the blanks tesseract puts round its line (the line's end, the page's form feed): the text a
// test compares whole.
inline std::string trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t\r\n\f");
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(" \t\r\n\f") - from + 1);
}

// A file's bytes (none when it cannot be read).
inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// How many times `what` stands in `text`, not overlapping.
inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

using Clock = std::chrono::steady_clock;

// One run of tvapp: its standard output and error in files, the standard
// input empty. A run that hangs ends itself after a quarter of an hour (the
// SIGALRM), so that its test ends within its ctest bound however loaded the host.
// The run is a process group of its own (the set's process the GUI program
// forks among it), killed whole when the test leaves it running; its first
// process dies with the test binary (ctest's kill at its time-out), and the
// set's process then ends itself as it does whenever the first one goes.
class TvappRun {
 public:
  static constexpr unsigned kLimitSeconds = 900;
  TvappRun(const std::string& args, const std::string& scratch) : out_(scratch + "/out"), err_(scratch + "/err") {
    // The files are emptied before the run starts: a scratch folder serves
    // several runs, and what an earlier run wrote must not be read as this one's.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t test = ::getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      // Dies with the thread that made it (every run is made on the test's main thread), or at once when that
      // went before this line.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != test) _exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      alarm(kLimitSeconds);
      // As started from a terminal: a job in the background ignores SIGINT.
      ::signal(SIGINT, SIG_DFL);
      const std::string cmd = "exec " TVAPP_BINARY " " + args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // the group is there before the first kill, whichever side ran first
    ::close(out);
    ::close(err);
  }
  ~TvappRun() {
    if (pid_ > 0 && status_ == kRunning) kill_all();
    if (out_fd_ >= 0) ::close(out_fd_);
  }
  TvappRun(const TvappRun&) = delete;
  TvappRun& operator=(const TvappRun&) = delete;
  // What the run has printed on its standard output so far (read on from where the last look ended).
  std::string out() const { return printed(); }
  std::string err() const { return slurp(err_); }

  // Waits until the output holds the text `times` times, or the run ends: whether it does. The wait has the one
  // bound of the tests' waits; a longer one in seconds is kept for work long by nature (a whole scan).
  bool wait_for(const std::string& text, size_t times = 1, int seconds = 0) {
    size_t seen = 0, from = 0;
    bool ended_first = false;
    const std::string what = "\"" + text.substr(0, text.find('\n')) + "\" " + std::to_string(times) + " times";
    const bool came = vyrtest::wait_until(
        [&] {
          // Counted on from the last look: a text printed across two looks is found whole.
          const std::string& all = printed();
          for (size_t at = all.find(text, from); at != std::string::npos; at = all.find(text, at + text.size())) {
            ++seen;
            from = at + text.size();
          }
          if (all.size() >= text.size() && all.size() - text.size() + 1 > from) from = all.size() - text.size() + 1;
          if (seen >= times) return true;
          ended_first = ended();
          return ended_first;
        },
        what.c_str(), [&] { return std::to_string(seen) + " times, " + (ended_first ? "the run ended" : "running"); },
        seconds * 1000LL);
    if (ended_first && seen < times) {
      // A run that ends before what a test waits for says why on its standard error, kept only in the scratch folder.
      const std::string errors = err();
      std::fprintf(stderr, "tvapp: the run ended (status %d) before %s; the end of its standard error:\n%s\n", status_,
                   what.c_str(), errors.substr(errors.size() > 4000 ? errors.size() - 4000 : 0).c_str());
    }
    return came && seen >= times;
  }
  // The set is up (after its wake-up) as often as it started.
  bool up(size_t starts = 1) { return wait_for("picocom -b 115200 ", starts); }

  // The exit status (-1 for a run that did not end by itself within the tests' wait bound).
  int wait_exit(int seconds = 0) {
    if (!vyrtest::wait_until([&] { return ended(); }, "the run's end", seconds * 1000LL)) {
      kill_all();
      status_ = -1;
    }
    return status_;
  }
  // Whether a thread of the run's processes waits in read() on a descriptor of the host file `path` right now.
  bool reads(const std::string& path) const { return vyrtest::blocked_in_read(pid_, path); }
  void signal(int s) const { kill(pid_, s); }
  // The processes the run's first process has forked (from /proc).
  std::vector<int> children() const {
    std::vector<int> out;
    std::istringstream in(slurp("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children"));
    for (int pid = 0; in >> pid;) out.push_back(pid);
    return out;
  }

 private:
  static constexpr int kRunning = -2;
  // Kills the run's process group, the set's process with it, and reaps the first process (not reaped before, so
  // the group's number is still the run's).
  void kill_all() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool ended() {
    if (status_ != kRunning) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }
  // The standard output read so far, read on from its end at each look.
  const std::string& printed() const {
    if (out_fd_ < 0) out_fd_ = ::open(out_.c_str(), O_RDONLY | O_CLOEXEC);
    if (out_fd_ >= 0) {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(out_fd_, buffer, sizeof buffer)) > 0) printed_.append(buffer, static_cast<size_t>(n));
    }
    return printed_;
  }
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = kRunning;
  mutable int out_fd_ = -1;
  mutable std::string printed_;
};

// Types a line on the far end of the factory port, as a person does with picocom, and waits until the set has echoed
// it whole: true when it did. The port drops what comes before it opens (its thread opens it a second after the set
// starts, flushing what waits): empty lines, which the set takes for nothing, go first, one a second, until one is
// echoed. The line itself goes once: a second "power" would be a second key press.
bool type_line(const std::string& far_end, const std::string& text);

class Tvapp : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-tvapp-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A scratch folder of its own for one run's files.
  std::string scratch(const std::string& name) const {
    const std::string d = dir_ + "/" + name;
    std::filesystem::create_directories(d);
    return d;
  }
  std::string dir_;
};

struct Outcome {
  int status;
  std::string out, err;
};

// Standard error without the middleware's event traces ("{ TMW:" lines).
std::string without_traces(const std::string& err);

// A run that starts the set and powers it off from the factory port.
Outcome powered_off_run(const std::string& args, const std::string& scratch, const std::string& root);

// The panel's pixel at (x, y) of the PNG, as ImageMagick reads it: 0xRRGGBB.
uint32_t png_pixel(const std::string& png, int x, int y);

struct KitBox {
  int x1, y1, x2, y2;  // a rectangle of the GUI's canvas
};

class MenuShot {
 public:
  // The panel's picture (1280 x 720 for the GUI's 960 x 540: 4/3).
  bool load(const std::string& png) {
    file_ = png;
    pixels_.clear();
    // Decoded here (libpng), not by a converter's process: a shot is looked at while the set's own timers run.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != 1280u || image.height != 720u) {
      png_image_free(&image);
      return false;
    }
    pixels_.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) {
      pixels_.clear();
      return false;
    }
    return pixels_.size() == 1280u * 720u * 3u;
  }
  // The same shot kept in the file `png` (a copy), read there from now on: the screenshot path is written again by the
  // next shot, and a test reads a kept shot after the steps that the set's own time-outs would not wait for.
  MenuShot kept_as(const std::string& png) const {
    MenuShot copy = *this;
    std::error_code ec;
    std::filesystem::copy_file(file_, png, std::filesystem::copy_options::overwrite_existing, ec);
    copy.file_ = png;
    return copy;
  }
  // The colour (0xRRGGBB) where the GUI's canvas point (x, y) lands.
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y * 4 / 3) * 1280 + static_cast<size_t>(x * 4 / 3)) * 3;
    return static_cast<uint32_t>(pixels_[i]) << 16 | static_cast<uint32_t>(pixels_[i + 1]) << 8 | pixels_[i + 2];
  }
  // How many canvas points of the box `b` have a colour `pick` accepts.
  template <typename Pick>
  int count(const KitBox& b, Pick pick) const {
    int n = 0;
    for (int y = b.y1; y < b.y2; ++y)
      for (int x = b.x1; x < b.x2; ++x) n += pick(at(x, y)) ? 1 : 0;
    return n;
  }
  // The leftmost canvas column of (x1..x2) x (y1..y2) holding a light pixel (text), or -1.
  int first_light_column(int x1, int y1, int x2, int y2) const {
    for (int x = x1; x < x2; ++x) {
      for (int y = y1; y < y2; ++y) {
        const uint32_t c = at(x, y);
        if ((c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200) return x;
      }
    }
    return -1;
  }
  // What tesseract reads of the canvas rectangle (one line), light text on dark made dark on light.
  // `keep` adds ImageMagick options after the grey conversion (a threshold keeps text over a picture alone).
  std::string read(int x1, int y1, int x2, int y2, bool light_text, const char* language, const std::string& scratch,
                   const std::string& keep = "") const {
    const std::string crop = std::to_string((x2 - x1) * 4 / 3) + "x" + std::to_string((y2 - y1) * 4 / 3) + "+" +
                             std::to_string(x1 * 4 / 3) + "+" + std::to_string(y1 * 4 / 3);
    const std::string out = scratch + "/read.png";
    if (std::system(("/usr/bin/convert " + file_ + " -crop " + crop + " -colorspace Gray " +
                     (light_text ? "-negate " : "") + keep + "-resize 200% " + out)
                        .c_str()) != 0)
      return "";
    return command_stdout("tesseract " + out + " - -l " + language + " --psm 7 2>/dev/null");
  }

  // What tesseract reads of one line of text drawn in `colour` (0xRRGGBB) over a translucent panel over the moving
  // picture, in the canvas rectangle: the text keyed by its colour against what lies beneath it. The background is
  // the shot's own with the strokes taken out (a morphological opening, a disk wider than a stroke); each point's
  // share of the text colour over that background, its three channels together, makes the point black (all text)
  // to white (none). The clean black-on-white line is enlarged, smoothed (the panel's 4:3 scaling leaves steps in a
  // small face's strokes that tesseract takes for letters: "Mar 1?" for "Mar 17", "09:45" for "05:45"), given a white
  // margin and read as one line; `options` are tesseract's. With a `floor` a point whose share is below it counts as
  // none of the text: the moving picture's bright edges seen through the panel stay faint there, the text's own
  // strokes whole.
  std::string read_keyed(const KitBox& b, uint32_t colour, const std::string& scratch, const std::string& options = "",
                         double floor = 0) const {
    const std::string crop = std::to_string((b.x2 - b.x1) * 4 / 3) + "x" + std::to_string((b.y2 - b.y1) * 4 / 3) + "+" +
                             std::to_string(b.x1 * 4 / 3) + "+" + std::to_string(b.y1 * 4 / 3);
    char text_colour[96];
    std::snprintf(text_colour, sizeof text_colour, "tr=%.4f; tg=%.4f; tb=%.4f; ", (colour >> 16 & 0xFF) / 255.0,
                  (colour >> 8 & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    // u: the shot, v: its background; `share` the text's part of each point, 0 to 1.
    const std::string key = std::string(text_colour) +
                            "over=(u.r-v.r)+(u.g-v.g)+(u.b-v.b); span=(tr-v.r)+(tg-v.g)+(tb-v.b); "
                            "share=max(0, min(1, over / max(span, 0.05))); 1 - (share < " +
                            std::to_string(floor) + " ? 0 : share)";
    const std::string out = scratch + "/keyed.png";
    if (std::system(("/usr/bin/convert " + file_ + " -crop " + crop +
                     " +repage \\( +clone -morphology Open Disk:3 \\) " + "-fx '" + key +
                     "' -colorspace Gray -resize 300% -blur 0x2 -bordercolor white -border 20 " + out)
                        .c_str()) != 0)
      return "";
    return command_stdout("tesseract " + out + " - -l eng --psm 7 " + options + " 2>/dev/null");
  }

  // The panel's pixels, 8-bit RGB row by row (1280 x 720).
  const std::vector<unsigned char>& pixels() const { return pixels_; }

 private:
  std::string file_;
  std::vector<unsigned char> pixels_;
};

// A bitmap of the GUI's skin as the tree holds it (`skin` a path under tvapp/gui without ".png", e.g.
// "dialogs/skin/button_frame"): its size and its pixels, 8-bit RGBA row by row; empty when it cannot be read. The set
// packs the same pixels into its resources: a probe compares the panel with what the skin draws there, whatever that
// is.
struct SkinImage {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // The pixel (x, y), 0xAARRGGBB; 0 outside.
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const unsigned char* p =
        rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[2];
  }
};

SkinImage skin_image(const std::string& skin);

// The pixel (x, y) of a bitmap of the GUI's skin (see SkinImage), 0xAARRGGBB; 0 outside it or when it cannot be read.
uint32_t skin_pixel(const std::string& skin, int x, int y);

// What a skin bitmap laid as a nine-part frame over the canvas box `b` shows at canvas point (x, y), 0xAARRGGBB: the
// skin's own pixel at that place; 0 outside the box.
uint32_t frame_pixel(const SkinImage& frame, const KitBox& b, int x, int y);

// A rectangle of the panel's 1280 x 720 pixels (right and bottom exclusive).
struct PanelBox {
  int x1, y1, x2, y2;
};

// The floor of a screenshot's picture against ffmpeg's decode (dB), on the test pattern's static bars: its moving
// band and counter are left out (the band is looked at on its own, `moving_band_match`). The set shows 30.1 dB there
// (the screen scales linearly and converts its colours). Moved one column, ffmpeg's own frame reads 25.8 dB against
// itself on the bars, so a picture one column off gives about 24 dB.
inline constexpr double kPictureFloorDb = 28.0;

// The broadcast's 720 x 480 picture (3:2) on the 1280 x 720 panel: the full height, 1080 columns centred.
inline constexpr PanelBox kPanelPicture{100, 0, 1180, 720};

// The PSNR (dB) of the shot's part `part` of the picture area, less the test pattern's moving band and counter,
// against the frame of `ts` that ffmpeg decodes closest to it (every frame scaled to the picture area as the screen
// scales it), and that frame's number in `frame`; 0 when the part holds nothing else.
double broadcast_psnr(const MenuShot& shot, const std::string& ts, const PanelBox& part, int* frame = nullptr);

// The test pattern's moving band on the shot (panel lines 525 to 650, moving every frame) against ffmpeg's frames of
// `ts`: the frame its upper half (525 to 587) matches best and the one its lower half (588 to 650) matches best, and
// how well the lower half matches either (dB). A shot of one whole picture has its lower half match the upper half's
// frame about as well as its own best (neighbouring frames differ little in the band); a shot holding two pictures
// some frames apart, torn at a line, matches it several dB worse.
struct BandMatch {
  int upper = -1, lower = -1;
  double lower_at_upper_db = 0, lower_db = 0;
};
BandMatch moving_band_match(const MenuShot& shot, const std::string& ts);

// One 4-byte scancode into the board's IR receiver (its FIFO).
bool ir_key(const std::string& root, uint8_t command);

// What the step after a key relies on: a bounded wait for the key's mark on the console or on the panel (a screenshot
// condition through `shoot_until`).
using KeyEffect = std::function<bool()>;

// The console's `line` once more than it was when the effect was made (before its key is sent): within the tests'
// wait bound, or the longer one of `seconds`.
KeyEffect console_line(TvappRun& r, const std::string& line, int seconds = 0);

// A remote key, then its effect: the code into the IR receiver (its FIFO, or `send`: the window's keyboard), then
// `effect` waited for. The IR thread drops a code that was already waiting when its read began, or that came within
// 5 ms of it: the code goes once the thread has waited in its read past that, and once only (a key sent again would
// be a second press). The GUI loop keeps only the newest of the keys still pending, so nothing goes on before the key
// has done what the next step relies on.
bool remote_key(TvappRun& r, const std::string& root, uint8_t command, const KeyEffect& effect,
                const std::function<bool()>& send = {});

inline constexpr uint8_t kIrMenu = 0x58, kIrDown = 0x42;

// Screenshots until `ready` holds of one (the GUI's redraw reaches the panel a frame or two after the key's pass).
// Shots are taken one after another, within the tests' wait bound: a loaded host takes longer to draw, not more
// shots to show it.
bool shoot_until(TvappRun& r, const std::string& png, MenuShot& shot, size_t& taken,
                 const std::function<bool(const MenuShot&)>& ready);

// The GUI's time-outs held (or running on again): SIGUSR2, waited for until the set's line says so. Of any run of
// the set that prints to `out()`, takes a `signal` and waits for a line (`wait_for`): a TvappRun, the gallery's run.
template <typename Run>
bool timeouts_held(Run& r, bool held) {
  const std::string line = held ? "tvapp: GUI time-outs held\n" : "tvapp: GUI time-outs running\n";
  const size_t before = count_of(r.out(), line);
  r.signal(SIGUSR2);
  return r.wait_for(line, before + 1);
}

// The set's GUI time-outs held still while `look` runs (SIGUSR2, its line waited for, and again after): a look at the
// panel that takes a loaded host seconds then races no pop-up's, menu's or dialog's own time-out. What `look`
// answered, false as well when the hold or its end was not confirmed.
bool holding_timeouts(TvappRun& r, const std::function<bool()>& look);

// The running set's picture against ffmpeg's decode (`broadcast_psnr` of `part`), from `shot` and, while that stays
// below the floor, from up to ten more screenshots: a shot taken while the screen composes a picture's update (the
// test pattern's moving band and counter) matches no single frame, more often on a loaded machine. The best figure.
double running_picture_psnr(TvappRun& r, const std::string& png, size_t& taken, const MenuShot& shot,
                            const std::string& ts, const PanelBox& part, int* frame);

// Screenshots of the running set (SIGUSR1, each waited for) until `shown`
// holds of the last one, a tenth of a second apart, within the tests' wait bound: whether it did.
bool shown_until(TvappRun& r, const std::string& png, size_t& shots, const std::function<bool()>& shown);

bool near(uint32_t c, uint32_t want, int tolerance = 3);

// Whether the shot shows at canvas point (x, y) the opaque pixel that the skin bitmap `frame`, laid as a frame over the
// canvas box `b`, has there, within `tolerance` a channel (the panel scales the canvas by 4/3).
bool shows_frame(const MenuShot& s, const SkinImage& frame, const KitBox& b, int x, int y, int tolerance = 12);

// Whether the shot shows the factory menu's first page whole: its exit button at (355, 465)-(465, 495) focused (the
// skin's pixel (5, 5) of the dialogs' focused button frame) and, read by tesseract, the serial number's label "S/N",
// the reset row "Reset All" and the next button "Next" (the page's frame and focus can reach the panel before its
// labels, and the labels one after the other). What was read goes to `read`, the three with " | " between them.
bool factory_first_page_shown(const MenuShot& s, const std::string& scratch, std::string* read);

// The looks' focus colour, in which the skin draws the focus frame's ring and the navigator's arrows, and the
// darker rim it draws round a focused row's plate (scripts/draw_skin.py).
inline constexpr uint32_t kFocusAmber = 0xFFC200, kRowFocusRim = 0x8C6B00;

// How many canvas points within `reach` of (x, y), on every side, show a colour near `want`: the skin's thin rings
// and small glyphs are found round a point, whatever the screen's scaling makes of their edges.
int near_count(const MenuShot& s, int x, int y, int reach, uint32_t want, int tolerance = 16);

// Whether the PIN cell of 30 x 30 canvas points at (x, y) shows a typed digit's mark: a light dot (every channel above
// 200 on the cell's dark grey, far above 3:1) of some size, in the middle of the cell.
bool shows_pin_mark(const MenuShot& s, int x, int y);

// Each channel within 3 of `colour`'s scaled by `k`: a translucent colour
// over the dark picture.
bool scaled(uint32_t got, uint32_t colour, double k);

// The channel entry's typed text at (60, 484)-(180, 509) of the canvas (above its cursor mark): its black points,
// or -1 while the field's light ground is not drawn whole there (a shot taken while the entry is being drawn shows
// the black picture through it, which would count as text).
int channel_entry_text(const MenuShot& s);

// The virtual channels of the test stream's TVCT as dvbinfo reads them: "major.minor", and the programme each names.
struct TvctChannel {
  std::string number;
  int program;
};

std::vector<TvctChannel> dvbinfo_tvct(const std::string& ts);
std::vector<std::string> dvbinfo_channels(const std::string& ts);
// The programmes the stream's PAT and PMTs carry, as ffprobe reads them.
std::vector<int> ffprobe_programs(const std::string& ts);

// A run's file, copied as NAME into the folder VYR_SHOTS_DIR names when it is set, for a person to look through.
void keep_file(const std::string& path, const std::string& name);

// The channel banner's colours as the panel shows them: the message's 0x00C2FF composed at the banner's opacity over
// its panel (blue and green high, red low); the number's 0x193EF4 (blue high, red and green low).
bool banner_message_blue(uint32_t c);
bool banner_number_blue(uint32_t c);

// The events of the guide stream, as its generator lists them ("start_gps length title" a line).
struct GuideEvent {
  uint32_t start, length;
  std::string title;
};

std::vector<GuideEvent> generator_events(const std::string& script);

// "hh:mm" of a GPS second in the set's default time zone (Eastern, UTC-5; the stream's STT says daylight saving is
// off).
std::string eastern_clock(uint32_t gps);

// The guide's list on the panel: at (70, 80) of the GUI's canvas, twelve 32-pixel rows from y 98, each row's start
// time from x 8 of the list and its title from x 68.
inline constexpr int kGuideListX = 70, kGuideFirstRowY = 80 + 18, kGuideRowHeight = 32;

// The guide stream's time (its STT's GPS second): the guide lists every event not over by then.
inline constexpr uint32_t kGuideStreamTime = 1236854919;

// The events of the guide stream's generator not over at the stream's time, in start order: the guide's.
std::vector<GuideEvent> guide_events_due(const std::vector<GuideEvent>& made);

bool guide_light(uint32_t c);

// The guide's picture window (540, 80)-(860, 260) of the canvas, and whether a shot shows its white frame: most of
// the frame's left column white (the picture that takes the panel back after the guide has no such line there).
inline constexpr KitBox kGuideMicro{540, 80, 860, 260};

bool guide_frame_shown(const MenuShot& s);

// The light points of the guide's row i (its title's place).
int guide_row_text(const MenuShot& s, int i);

// GUIDE (0xC2, each taken by the receiver) until the guide opens with `want` events: the events the last opening found,
// -1 when a key or a screenshot failed. The opening's count is the "trace: Guide: events" line after its
// "(APP:EPGDialog: ShowChannel" line: the surf guide's own reads of the next two events print the same line. An
// opening that found fewer than every event is closed (GUIDE again, until the guide's close is traced and the
// screenshot shows its frame no more: the picture beneath may hold light points where the list was) and opened again
// once the middleware has reported a change of the guide (event 22) since it opened, within the tests' wait bound.
int open_guide_with(TvappRun& r, const std::string& root, const std::string& png, MenuShot& shot, size_t& taken,
                    int want);

// The guide's twelve rows as the screenshot shows them: light text in each, each row's start time (the set's zone)
// and title as tesseract reads them the due events', in start order; the thirteenth's place empty.
// The screenshot is kept as `kept` and read from there.
void expect_guide_rows(TvappRun& r, const std::string& png, const std::string& kept, MenuShot& shot, size_t& taken,
                       const std::vector<GuideEvent>& due, const std::string& files);

// The parental branch from the main screen through its PIN gate, its keys the factory port's key words (each
// reaches board control whole): MENU, DOWN to "Parental" (menu id 7) and RIGHT into the gate; then `typed`, a first
// PIN twice (a store without a PIN) or the stored PIN once, each digit once the one before shows as its cell's mask
// (each cell checked after its own digit). It ends on the parental page with "Change PIN" focused. The menu has not
// been open before in the run.
void open_parental_page(TvappRun& r, const std::string& port, const std::string& png, MenuShot& shot, size_t& taken,
                        const std::string& typed);
// Its first part: MENU, DOWN to "Parental" and RIGHT, the gate open for its first digit.
void open_parental_gate(TvappRun& r, const std::string& port);

// The owner's bass from the audio menu on a sound of two tones, a low one of 80 Hz and a high one of 8 kHz, each at a
// tenth of full scale, that the speakers (the recording `wav`) play from the main screen on. A fresh set plays
// TruSurround, which holds bass and treble: the Audio list's TruSurround page turns it off first (keys typed on the
// factory `port`, each waited for as its console line or, where it prints none, its look on the panel `png`), then
// the Sound Settings page opens with its bass focused. Bass 100 (+15 dB on the bass curve of the board's default
// tuning file), bass 0 (-15 dB) and bass 50 again: the low tone follows by the 400 Hz shelf's gain against its level
// at the fresh 50 (+14.6 and -14.6 dB, each channel within 0.5 dB), the high tone stays within 0.4 dB. Each bass's
// low tone is recorded as the test's property low_centi_db_at_bass_N.
void bass_follows_the_audio_menu(TvappRun& r, const std::string& port, const std::string& png, const std::string& wav);

// A step's screenshot, copied as NAME.png into the folder VYR_SHOTS_DIR names when it is set, so that a run leaves
// the pictures of its steps for a person to look through.
void keep_shot(const std::string& png, const std::string& name);

inline constexpr uint8_t kIrUp = 0x98, kIrRight = 0xF8, kIrEnter = 0x78, kIrPlay = 0x8A, kIrStop = 0xCA,
                         kIrMusic = 0xA0;

// What the speakers sound like now, each channel on its own, over the last quarter second of host/speakers.wav (at
// the file's rate): -1 when the file holds less.
struct Level {
  double left = -1, right = -1;
};

// The RMS of each channel.
Level speakers_level(const std::string& wav);

// The amplitude of the one frequency `hz` in each channel (a single bin of the discrete Fourier transform over the
// quarter second; a tone of a whole number of cycles in it stands alone, whatever else sounds beside it).
Level speakers_tone(const std::string& wav, double hz);

// The mixer level (of its full scale 1,150) a fresh set plays at: its default volume's level on the volume curve of
// the board's default tuning file (/default/DTT_av.dat under the board root: words 13,813 and 13,815 + volume); -1
// when the file cannot be read.
int32_t fresh_volume_level(const std::string& root);

// The recording by its own sample count: its whole second k is its frames k x rate to (k + 1) x rate, whenever the
// host wrote them (a busy host writes the file in bursts). The whole seconds it holds (0 when it is none).
uint32_t speakers_seconds(const std::string& wav);

// The tone `hz` over whole second `second` of the recording: its amplitude in each channel, the median of the
// second's twenty 50 ms blocks' amplitudes (a bin as above, over each block; 80 Hz and 8 kHz are 4 and 400 cycles in
// one), -1 when the file does not hold the second; and whether the second is clean: in each channel two of its blocks
// at most stand apart from that amplitude (by more than 1 % and 2). A block the sound spoilt (a click, a jump of the
// tone's phase, a stretch of older sound: a busy host's sound path makes them) stands apart; a tone stream that loops
// jumps once at each loop.
struct SecondTone {
  Level level;
  bool clean = false;
};
SecondTone speakers_tone_in_second(const std::string& wav, double hz, uint32_t second);

// One recording of the speakers: host/speakers.wav, or one of the files kept at a change of the output's rate.
struct Recording {
  uint32_t rate = 0;
  std::vector<int16_t> pcm;  // stereo, interleaved
};

// Every recording of the speakers since the board's power-on, in order: host/speakers-1.wav, -2, ... and the
// current host/speakers.wav last.
std::vector<Recording> speakers_recordings(const std::string& root);

}  // namespace tvapp_testing
