// The support of tvapp's tests (tvapp_main_testing.h).
#include "tvapp/tvapp_main_testing.h"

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
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/board/disk_images_testing.h"
#include "platform/board/serial_line.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/nine_part_testing.h"

namespace tvapp_testing {
// The redirection is added to the end of the text, so in a pipeline or a list of commands it
// covers the last command alone.
std::string command_output(const std::string& command) { return command_stdout(command + " 2>&1"); }

// Types `text` and a carriage return on a serial line and returns true once the text has been
// echoed back. It works in two steps: empty lines are sent until one is echoed, which shows that
// somebody answers, and only then is the text sent, once.
bool type_line(const std::string& far_end, const std::string& text) {
  int fd = -1;
  // The open is retried because the path may not exist yet when a test starts typing. O_NOCTTY
  // keeps the terminal from becoming the test process's controlling terminal.
  if (!vyrtest::wait_until([&] { return (fd = ::open(far_end.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0; },
                           "the factory port's far end"))
    return false;
  termios t{};
  tcgetattr(fd, &t);
  // In the terminal's usual mode the line discipline would echo, turn carriage returns into
  // newlines and hold input back until a line ends. Raw mode lets the "\r\n" searched for below
  // arrive as it was sent.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::string got;
  auto read_some = [&] {
    pollfd p{fd, POLLIN, 0};
    // The read happens only when poll reports data, so it can't block; a quiet line costs 20 ms
    // and the wait around it goes on.
    if (poll(&p, 1, 20) == 1) {
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  };
  // Set one second back so that the first pass of the wait sends its empty line at once.
  auto probed = Clock::now() - std::chrono::seconds(1);
  const bool open = vyrtest::wait_until(
      [&] {
        // One empty line a second: one that is lost before the other side listens is made up for
        // by the next, without flooding the line with returns.
        if (Clock::now() - probed >= std::chrono::seconds(1)) {
          if (::write(fd, "\r", 1) != 1) return false;
          probed = Clock::now();
        }
        read_some();
        return got.find("\r\n") != std::string::npos;
      },
      "the factory port's echo of an empty line");
  // A line is sent with "\r" but echoed with "\r\n": for "power" the bytes sent are "power\r" and
  // the search is for "power\r\n".
  const std::string line = text + "\r", want = text + "\r\n";
  // Drops the echoes of the empty lines, so that the text a failed wait reports starts from this
  // line.
  got.clear();
  // The echo may come with what the set prints next, in one read.
  const bool echoed = open && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                      vyrtest::wait_until(
                          [&] {
                            read_some();
                            return got.find(want) != std::string::npos;
                          },
                          ("the echo of \"" + text + "\"").c_str(), [&] { return got; });
  ::close(fd);
  return echoed;
}

// Every kept line gets a newline, so text whose last line had none comes back one character
// longer.
std::string without_traces(const std::string& err) {
  std::istringstream in(err);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start of the line; the same characters further
    // in don't drop it.
    if (line.rfind("{ TMW:", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// Brings a set up, types "power" on its factory port and collects what the run leaves behind. A
// step that failed is noted in the error text rather than returned apart, so a test comparing that
// text sees the cause.
Outcome powered_off_run(const std::string& args, const std::string& scratch, const std::string& root) {
  TvappRun r(args, scratch);
  bool up = r.up();
  bool typed = up && type_line(root + "/host/ttyS2", "power");
  // Braces evaluate their members from left to right, so the exit is waited for before the output
  // and the errors are read. Reading them earlier could miss the last lines.
  Outcome o{r.wait_exit(), r.out(), without_traces(r.err())};
  if (!up) o.err += "[the set did not come up]";
  if (up && !typed) o.err += "[no echo on the factory port]";
  return o;
}

// Decodes a skin's PNG to 8-bit RGBA with libpng's simplified reader. On a failure the result is a
// default SkinImage.
SkinImage skin_image(const std::string& skin) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, (std::string(VYR_GUI_DIR) + "/" + skin + ".png").c_str())) return {};
  // The format must be set between the two libpng calls: it makes libpng convert whatever the file
  // holds, and PNG_IMAGE_SIZE below takes its four bytes a pixel from it.
  image.format = PNG_FORMAT_RGBA;
  SkinImage out;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  // The size is filled in last, once the pixels are known to be good.
  out.w = static_cast<int>(image.width);
  out.h = static_cast<int>(image.height);
  return out;
}

// Decodes the whole file on each call; for many pixels of one skin, keep the result of skin_image.
uint32_t skin_pixel(const std::string& skin, int x, int y) { return skin_image(skin).at(x, y); }

// Gives the skin's colour that belongs at panel point (x, y) when the frame is stretched over box
// `b`; each axis is mapped on its own by guitest::frame_source. The box's right and bottom edges
// lie outside it. Outside the box the result is 0, whose alpha of 0 makes shows_frame refuse the
// point.
uint32_t frame_pixel(const SkinImage& frame, const KitBox& b, int x, int y) {
  if (x < b.x1 || x >= b.x2 || y < b.y1 || y >= b.y2) return 0;
  return frame.at(guitest::frame_source(frame.w, b.x2 - b.x1, x - b.x1),
                  guitest::frame_source(frame.h, b.y2 - b.y1, y - b.y1));
}

namespace {

// Each frame ffmpeg decodes of `ts`, scaled to the picture area as the screen scales it (RGB, its rows
// kPanelPicture's width), handed to `each`; false when ffmpeg could not be started.
bool each_broadcast_frame(const std::string& ts, const std::function<void(const std::vector<unsigned char>&)>& each) {
  const int w = kPanelPicture.x2 - kPanelPicture.x1, h = kPanelPicture.y2 - kPanelPicture.y1;
  const std::string cmd = "ffmpeg -v error -i " + ts + " -vf scale=" + std::to_string(w) + ":" + std::to_string(h) +
                          " -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  // Holds exactly one frame, three bytes a pixel. The loop below ends at the first short read, so
  // a frame cut off at the end of the stream is not handed on.
  std::vector<unsigned char> f(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
  while (std::fread(f.data(), 1, f.size(), p) == f.size()) each(f);
  pclose(p);
  // ffmpeg's exit status is not looked at: when it fails inside the shell, `each` is simply called
  // less often or not at all, and callers must cope with no frames.
  return true;
}

// The squared differences of the shot's panel rows y1 to y2 (its picture's columns, but those `skip` takes) against
// a frame of each_broadcast_frame, and how many samples they sum.
template <typename Skip>
std::pair<double, size_t> squared_error(const MenuShot& shot, const std::vector<unsigned char>& f, int y1, int y2,
                                        int x1, int x2, Skip skip) {
  const size_t w = static_cast<size_t>(kPanelPicture.x2 - kPanelPicture.x1);
  double squares = 0;
  size_t samples = 0;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      if (skip(x, y)) continue;
      // The two buffers have different origins and widths: the shot is indexed by panel
      // coordinates in rows of 1280, the frame by coordinates counted from the picture's corner in
      // rows of `w`. The area asked for must therefore lie within kPanelPicture, and the shot must
      // be a full 1280 by 720 panel.
      const size_t at = (static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u;
      const size_t in =
          (static_cast<size_t>(y - kPanelPicture.y1) * w + static_cast<size_t>(x - kPanelPicture.x1)) * 3u;
      for (size_t c = 0; c < 3; ++c) {
        const double d = static_cast<double>(shot.pixels()[at + c]) - static_cast<double>(f[in + c]);
        squares += d * d;
      }
      // Samples are colour channels, not pixels, so dividing the sum by them gives the mean over
      // channels that the peak of 255 belongs to.
      samples += 3;
    }
  }
  return {squares, samples};
}

double decibels(double mse) { return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0; }

}  // namespace

// Compares the shot with every decoded frame and returns the best ratio, because the frame on the
// screen when the shot was taken is not known beforehand. `frame`, when given, gets the index of
// the best frame and is left alone when none scores above 0 dB.
double broadcast_psnr(const MenuShot& shot, const std::string& ts, const PanelBox& part, int* frame) {
  // The pattern's moving parts on the panel (measured on ffmpeg's frames, with a margin): the counter and the band.
  const auto moving = [](int x, int y) {
    return (y >= 260 && y < 460 && x >= 965 && x < 1060) || (y >= 525 && y < 650);
  };
  // squared_error indexes the shot without a check, so a shot that failed to load or has another
  // size ends here with 0.
  if (shot.pixels().size() != 1280u * 720u * 3u) return 0;
  double best = 0;
  int k = 0;
  each_broadcast_frame(ts, [&](const std::vector<unsigned char>& f) {
    const auto [squares, samples] = squared_error(shot, f, part.y1, part.y2, part.x1, part.x2, moving);
    // A part lying wholly inside the moving areas leaves no samples to divide by.
    if (samples > 0) {
      const double db = decibels(squares / static_cast<double>(samples));
      // The strict comparison keeps the earliest of several equally good frames.
      if (db > best) {
        best = db;
        if (frame) *frame = k;
      }
    }
    // Counted for every frame, scored or not, so that the index stays the frame's place in the
    // stream.
    ++k;
  });
  return best;
}

// Finds the best frame for the upper and for the lower half of the moving band separately. When
// both halves were drawn from one frame the two indexes agree; when they differ, the gap between
// lower_at_upper_db and lower_db tells how much worse the lower half fits the upper half's frame.
BandMatch moving_band_match(const MenuShot& shot, const std::string& ts) {
  BandMatch m;
  if (shot.pixels().size() != 1280u * 720u * 3u) return m;
  // Each frame's mean squared error over the two halves.
  std::vector<double> upper, lower;
  const auto none = [](int, int) { return false; };
  each_broadcast_frame(ts, [&](const std::vector<unsigned char>& f) {
    // Two strips of 63 rows that touch without overlapping: 525 to 587 and 588 to 650.
    for (auto [rows, into] : {std::pair{525, &upper}, std::pair{588, &lower}}) {
      const auto [squares, samples] = squared_error(shot, f, rows, rows + 63, kPanelPicture.x1, kPanelPicture.x2, none);
      into->push_back(squares / static_cast<double>(samples));
    }
  });
  // With no frame decoded, min_element would give the end of an empty list and the indexing below
  // would leave it.
  if (upper.empty()) return m;
  auto best = [](const std::vector<double>& v) {
    return static_cast<int>(std::min_element(v.begin(), v.end()) - v.begin());
  };
  m.upper = best(upper);
  m.lower = best(lower);
  m.lower_at_upper_db = decibels(lower[static_cast<size_t>(m.upper)]);
  m.lower_db = decibels(lower[static_cast<size_t>(m.lower)]);
  return m;
}

// Writes one remote-control code as four raw bytes and returns whether all of them went out in a
// single write.
bool ir_key(const std::string& root, uint8_t command) {
  // With O_NONBLOCK the open doesn't wait: if the path is a FIFO that nobody reads, it fails at
  // once and the key counts as not sent.
  const int fd = ::open((root + "/dev/uirt0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The command is followed by its complement: 0xC2 gives 0x00FFC23D, written lowest byte first as
  // 3D C2 FF 00. The cast back to eight bits is needed because `~` works on an int and would
  // otherwise set all the bits above.
  const uint32_t code = 0x00FF0000u | static_cast<uint32_t>(command) << 8 | static_cast<uint8_t>(~command);
  unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                            static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
  const bool sent = ::write(fd, bytes, sizeof bytes) == 4;
  ::close(fd);
  return sent;
}

// Builds an effect for remote_key that waits for one more `line` than the console shows now. The
// count is taken when this function is called, so call it before the key is sent, or the line may
// already be counted. The result refers to `r`, which must outlive it.
KeyEffect console_line(TvappRun& r, const std::string& line, int seconds) {
  const size_t before = count_of(r.out(), line);
  return [&r, line, before, seconds] { return r.wait_for(line, before + 1, seconds); };
}

// Sends a key and confirms it in two stages: the console must report the scancode once more than
// before, and then `effect` must hold. `send`, when set, replaces ir_key as the way to deliver the
// key, but the same scancode is still expected.
bool remote_key(TvappRun& r, const std::string& root, uint8_t command, const KeyEffect& effect,
                const std::function<bool()>& send) {
  char scancode[40];
  // Must spell the code that ir_key sends: command 0xC2 is expected as "HOSTLINK:
  // Scancode[0x00FFC23D]".
  std::snprintf(scancode, sizeof scancode, "HOSTLINK: Scancode[0x00FF%02X%02X]", command,
                static_cast<uint8_t>(~command));
  // Counted before sending, so an earlier press of the same key can't be taken for this one.
  const size_t before = count_of(r.out(), scancode);
  if (!vyrtest::wait_until([&] { return r.reads(root + "/dev/uirt0"); }, "the IR thread's read of its receiver"))
    return false;
  // Past the read's first 5 ms: a pace, not a wait for an event (the thread's read began before it was seen).
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!(send ? send() : ir_key(root, command))) return false;
  return r.wait_for(scancode, before + 1) && effect();
}

// Takes screenshots until one loads and satisfies `ready`, and leaves that one in `shot`. `taken`
// is the running number of shots written to `png` in this run; pass the same variable to each
// call, since each shot is recognised by how often its console line has appeared.
bool shoot_until(TvappRun& r, const std::string& png, MenuShot& shot, size_t& taken,
                 const std::function<bool(const MenuShot&)>& ready) {
  bool written = true;
  return vyrtest::wait_until(
             [&] {
               r.signal(SIGUSR1);
               written = r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken);
               // A shot that never gets written also ends the wait, to save further attempts;
               // `written` then turns the result into false.
               return !written || (shot.load(png) && ready(shot));
             },
             "a screenshot that shows the step", [&] { return std::to_string(taken) + " shots taken"; }) &&
         written;
}

// Runs `look` while the GUI's time-outs are held. It returns false when the hold, the look or the
// release failed.
bool holding_timeouts(TvappRun& r, const std::function<bool()>& look) {
  if (!timeouts_held(r, true)) return false;
  const bool seen = look();
  // The release comes first in the condition: with `seen` in front, a failed look would skip it
  // and leave the time-outs held.
  return timeouts_held(r, false) && seen;
}

// Scores `shot` and, while the best ratio is under kPictureFloorDb, takes up to ten more shots and
// keeps the best. The result may thus belong to a later shot than the caller's, which is not
// changed; `frame` follows the ratio returned.
double running_picture_psnr(TvappRun& r, const std::string& png, size_t& taken, const MenuShot& shot,
                            const std::string& ts, const PanelBox& part, int* frame) {
  double best = broadcast_psnr(shot, ts, part, frame);
  MenuShot again;
  for (int tries = 0; best < kPictureFloorDb && tries < 10; ++tries) {
    r.signal(SIGUSR1);
    // A shot that isn't written or can't be loaded ends the attempts, and the best ratio so far
    // still counts.
    if (!r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken) || !again.load(png)) break;
    int k = -1;
    const double db = broadcast_psnr(again, ts, part, &k);
    if (db > best) {
      best = db;
      if (frame) *frame = k;
    }
  }
  return best;
}

// Like shoot_until, but the caller's `shown` loads and judges the file itself, and the looks are
// spaced out. `shots` must be carried from call to call in the same way.
bool shown_until(TvappRun& r, const std::string& png, size_t& shots, const std::function<bool()>& shown) {
  bool written = true;
  return vyrtest::wait_until(
             [&] {
               r.signal(SIGUSR1);
               written = r.wait_for("tvapp: screenshot written to " + png + "\n", ++shots);
               // A missing shot ends the wait here too; the final `&& written` makes it a failure.
               if (!written || shown()) return true;
               std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the next look, not a wait for it
               return false;
             },
             "a screenshot that shows the step", [&] { return std::to_string(shots) + " shots taken"; }) &&
         written;
}

// Compares red, green and blue one by one and ignores the top byte. The limit is inclusive: with a
// tolerance of 24, a channel of 0xDC (220) still matches 0xF4 (244), and 219 does not.
bool near(uint32_t c, uint32_t want, int tolerance) {
  for (int s : {16, 8, 0}) {
    if (std::abs(static_cast<int>(c >> s & 0xFF) - static_cast<int>(want >> s & 0xFF)) > tolerance) return false;
  }
  return true;
}

// Only opaque points of the skin can match: where alpha is below 0xFF the screen shows a blend
// with what lies behind, so such points, like those outside the box, give false.
bool shows_frame(const MenuShot& s, const SkinImage& frame, const KitBox& b, int x, int y, int tolerance) {
  const uint32_t px = frame_pixel(frame, b, x, y);
  return px >> 24 == 0xFF && near(s.at(x, y), px & 0xFFFFFF, tolerance);
}

// Recognises the page by the focused button's colour and then by three texts. `read` must not be
// null; it gets the texts as they were read, for the caller's failure message, or an empty string
// when the colour already ruled the page out.
bool factory_first_page_shown(const MenuShot& s, const std::string& scratch, std::string* read) {
  const uint32_t focused = skin_pixel("dialogs/skin/button_frame_focused", 5, 5) & 0xFFFFFF;
  // One pixel is compared before the three text readings, so a wait that calls this repeatedly
  // does little work while the page is absent.
  if (!near(s.at(360, 470), focused, 6)) {
    *read = "";
    return false;
  }
  const std::string serial = s.read(382, 170, 548, 193, true, "eng", scratch);
  const std::string reset = s.read(405, 206, 525, 231, true, "eng", scratch);
  const std::string next = s.read(470, 465, 570, 495, true, "eng", scratch);
  *read = serial + " | " + reset + " | " + next;
  // Each label is searched for within its text, so extra characters around it do no harm.
  return serial.find("S/N") != std::string::npos && reset.find("Reset All") != std::string::npos &&
         next.find("Next") != std::string::npos;
}

// Looks for a light spot in the middle of a 30 by 30 cell whose top left corner is (x0, y0): at
// least six light points whose average position lies within 2 pixels of the centre. For x0 = 425
// the centre is 440, and averages from 438 to 442 pass. The position test keeps out light points
// gathered at one side.
bool shows_pin_mark(const MenuShot& s, int x0, int y0) {
  constexpr int kCell = 30, kLight = 200, kLeastPoints = 6, kOffCentre = 2;
  int n = 0, sx = 0, sy = 0;
  for (int y = y0; y < y0 + kCell; ++y)
    for (int x = x0; x < x0 + kCell; ++x) {
      const uint32_t c = s.at(x, y);
      // A point is light only if all three channels exceed 200, so a strong single colour doesn't
      // count.
      if ((c >> 16 & 0xFF) <= kLight || (c >> 8 & 0xFF) <= kLight || (c & 0xFF) <= kLight) continue;
      ++n, sx += x, sy += y;
    }
  // The count is tested first, which also keeps the divisions below from dividing by zero.
  return n >= kLeastPoints && std::abs(sx / n - (x0 + kCell / 2)) <= kOffCentre &&
         std::abs(sy / n - (y0 + kCell / 2)) <= kOffCentre;
}

// Counts matching points in a square around (x, y). The box's far edges are exclusive, hence the +
// 1: a reach of 2 covers 5 by 5 points.
int near_count(const MenuShot& s, int x, int y, int reach, uint32_t want, int tolerance) {
  return s.count({x - reach, y - reach, x + reach + 1, y + reach + 1},
                 [&](uint32_t c) { return near(c, want, tolerance); });
}

// Reads one pixel through ImageMagick, as 0xRRGGBB. A failure gives 0xFFFFFFFF, which no pixel can
// give because a colour leaves the top byte 0.
uint32_t png_pixel(const std::string& png, int x, int y) {
  const std::string cmd = "/usr/bin/convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                          "}.g)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:";
  const std::string text = command_stdout(cmd);
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(text.c_str(), "%u %u %u", &r, &g, &b) != 3) return 0xFFFFFFFFu;
  return r << 16 | g << 8 | b;
}

// Whether `got` is `colour` dimmed by the factor `k`, within 3 per channel: a channel of 0x80 at k
// = 0.5 should be 64, and 61 to 67 pass.
bool scaled(uint32_t got, uint32_t colour, double k) {
  for (int shift : {0, 8, 16}) {
    const double want = static_cast<double>((colour >> shift) & 0xFF) * k;
    if (std::abs(static_cast<double>((got >> shift) & 0xFF) - want) > 3) return false;
  }
  return true;
}

// Returns -1 when the entry field is not on the screen, otherwise the number of pure black points
// in it. 0 therefore means a field without text, not a missing one.
int channel_entry_text(const MenuShot& s) {
  // The field's ground (0xF4F4F4) covers about 2,300 of the box's 3,000 points around one digit, 2,100 around five.
  constexpr KitBox kBox{60, 484, 180, 509};
  // The limit of 1800 lies below the ground that five digits leave, so a full field is still
  // recognised as one.
  if (s.count(kBox, [](uint32_t c) { return near(c, 0xF4F4F4, 24); }) < 1800) return -1;
  return s.count(kBox, [](uint32_t c) { return c == 0; });
}

// Lists the channels that dvbinfo prints for a stream, each with its number and its program. A
// tool that can't run gives an empty list, as does a stream without channels.
std::vector<TvctChannel> dvbinfo_tvct(const std::string& ts) {
  std::vector<TvctChannel> out;
  FILE* p = popen(("dvbinfo -f " + ts + " -s table 2>/dev/null | grep -a 'number:'").c_str(), "r");
  if (!p) return out;
  char line[256];
  int major = -1;
  while (std::fgets(line, sizeof line, p)) {
    // The three formats are tried on each line, and at most one of them fits. The major number is
    // remembered, the minor number starts an entry and the program number completes the latest
    // one: major 7, minor 1, program 3 give "7.1" with program 3. An entry whose program line
    // never comes keeps -1.
    int n = 0;
    if (std::sscanf(line, " | Major number: %d", &n) == 1) major = n;
    if (std::sscanf(line, " | Minor number: %d", &n) == 1)
      out.push_back({std::to_string(major) + "." + std::to_string(n), -1});
    if (std::sscanf(line, " | Program number: %d", &n) == 1 && !out.empty()) out.back().program = n;
  }
  pclose(p);
  return out;
}

std::vector<std::string> dvbinfo_channels(const std::string& ts) {
  std::vector<std::string> out;
  for (const TvctChannel& c : dvbinfo_tvct(ts)) out.push_back(c.number);
  return out;
}

// The program numbers in the order ffprobe prints them, with repeats kept. `p=0` leaves the
// section's name out, so a line starts with the number itself; lines without a number are passed
// over.
std::vector<int> ffprobe_programs(const std::string& ts) {
  std::vector<int> out;
  FILE* p =
      popen(("ffprobe -v error -show_entries program=program_num -of csv=p=0 " + ts + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char line[64];
  while (std::fgets(line, sizeof line, p)) {
    int n = 0;
    if (std::sscanf(line, "%d", &n) == 1) out.push_back(n);
  }
  pclose(p);
  return out;
}

// Copies a file into the folder named by VYR_SHOTS_DIR, replacing one of the same name, and does
// nothing when the variable is unset or empty. Errors go into `ec` and are dropped, so keeping a
// copy can't fail a test.
void keep_file(const std::string& path, const std::string& name) {
  const char* folder = std::getenv("VYR_SHOTS_DIR");
  if (!folder || !*folder) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(path, std::string(folder) + "/" + name, std::filesystem::copy_options::overwrite_existing,
                             ec);
}

// Needs green above 120 while banner_number_blue needs it below 110, so no colour counts as both
// the message's and the number's.
bool banner_message_blue(uint32_t c) { return (c & 0xFF) > 170 && (c >> 8 & 0xFF) > 120 && (c >> 16 & 0xFF) < 90; }

bool banner_number_blue(uint32_t c) { return (c & 0xFF) > 150 && (c >> 8 & 0xFF) < 110 && (c >> 16 & 0xFF) < 90; }

// Runs the generator script with --list and reads an event from each line, given as start, length
// and title. Lines that don't begin with two numbers are skipped.
std::vector<GuideEvent> generator_events(const std::string& script) {
  std::vector<GuideEvent> out;
  FILE* p = popen((std::string(VYR_PYTHON3) + " " + script + " --list").c_str(), "r");
  if (!p) return out;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    GuideEvent e{};
    int used = 0;
    // `%n` stores how many characters were consumed and isn't counted in the result, hence the
    // comparison with 2. For "600 1800 News" `used` becomes 9, where the title starts.
    if (std::sscanf(line, "%u %u %n", &e.start, &e.length, &used) != 2) continue;
    // The title is the rest of the line, spaces inside it included; the newline and trailing
    // blanks are taken off below.
    e.title = line + used;
    while (!e.title.empty() && (e.title.back() == '\n' || e.title.back() == ' ')) e.title.pop_back();
    out.push_back(e);
  }
  pclose(p);
  return out;
}

// Turns GPS seconds into a 24-hour "HH:MM" at a fixed five hours behind UTC, with no daylight
// saving time. A `gps` of 0 gives "18:59" and 18 gives "19:00", because of the 18 seconds taken
// off.
std::string eastern_clock(uint32_t gps) {
  // The sum is made in 64 bits, since a large `gps` plus the offset would wrap around in 32.
  const int64_t local = int64_t{gps} + 315964800 - 18 - 5 * 3600;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(local % 86400 / 3600),
                static_cast<int>(local % 3600 / 60));
  return text;
}

// Keeps, in their order, the events that end after kGuideStreamTime. One already running stays;
// one that ends exactly then is left out.
std::vector<GuideEvent> guide_events_due(const std::vector<GuideEvent>& made) {
  std::vector<GuideEvent> due;
  for (const GuideEvent& e : made) {
    if (e.start + e.length > kGuideStreamTime) due.push_back(e);
  }
  return due;
}

// Takes in both the rows' 0xEEEEEE text and the focused row's white.
bool guide_light(uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 180 && (c & 0xFF) > 180; }

// Judges by the left edge of the kGuideMicro box: at least half of its column must be pure white,
// so the edge may be partly covered or broken.
bool guide_frame_shown(const MenuShot& s) {
  int white = 0;
  for (int y = kGuideMicro.y1; y < kGuideMicro.y2; ++y) white += s.at(kGuideMicro.x1, y) == 0xFFFFFFu ? 1 : 0;
  return white >= (kGuideMicro.y2 - kGuideMicro.y1) / 2;
}

// Counts the light points in the title area of row `i`, counted from 0. The area starts to the
// right of the time column, so a row showing only its time doesn't count as filled.
int guide_row_text(const MenuShot& s, int i) {
  const int y = kGuideFirstRowY + kGuideRowHeight * i;
  return s.count({kGuideListX + 72, y + 4, kGuideListX + 330, y + 28}, guide_light);
}

// Opens the guide and returns the number of events it reports, closing and reopening it until that
// is `want`. -1 means that a key, a screenshot or the report failed. When no further change is
// announced, or time runs out, the last count is returned, so the caller's comparison shows how
// far it got.
int open_guide_with(TvappRun& r, const std::string& root, const std::string& png, MenuShot& shot, size_t& taken,
                    int want) {
  constexpr uint8_t kIrGuide = 0xC2;
  const std::string opened = "(APP:EPGDialog: ShowChannel ", found = "trace: Guide: events ",
                    changed = "tvapp: middleware event 22 ";
  int events = -1;
  size_t changes = 0;
  vyrtest::WallBound bound("the guide opened with every event");
  while (events != want) {
    if (events >= 0) {
      // The same key closes the guide. The capture calls console_line while the lambda is being
      // built, before the key goes out, so the closing line can't be missed.
      if (!remote_key(r, root, kIrGuide, [&, closed = console_line(r, "(APP:EPGDialog: closed)\n")] {
            return closed() &&
                   shoot_until(r, png, shot, taken, [](const MenuShot& s) { return !guide_frame_shown(s); });
          }))
        return -1;
      // Reopening makes sense only after new data: this waits for a change beyond those counted
      // before the guide was opened, which includes one that came while it was open.
      if (!r.wait_for(changed, changes + 1) || bound.passed()) return events;
    }
    // Counted before the key is sent, so a change that arrives during the opening still leads to
    // another try.
    changes = count_of(r.out(), changed);
    if (!remote_key(r, root, kIrGuide, console_line(r, opened))) return -1;
    std::string out;
    size_t at = std::string::npos;
    if (!vyrtest::wait_until(
            [&] {
              out = r.out();
              // The search starts at the latest opening, or the count from an earlier opening
              // would be read again.
              at = out.find(found, out.rfind(opened));
              return at != std::string::npos;
            },
            "the opened guide's count of events"))
      return -1;
    events = std::atoi(out.c_str() + at + found.size());
  }
  return events;
}

// Checks the first twelve guide rows against `due`, which must hold at least twelve events in the
// guide's order. Its ASSERTs return from this function only, so a caller that goes on must check
// for a fatal failure.
void expect_guide_rows(TvappRun& r, const std::string& png, const std::string& kept, MenuShot& shot, size_t& taken,
                       const std::vector<GuideEvent>& due, const std::string& files) {
  ASSERT_GE(due.size(), 12u);
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    for (int i = 0; i < 12; ++i) {
      // Each row needs some 15 light points before anything is read, so a half-drawn list isn't
      // taken for the finished one.
      if (guide_row_text(s, i) < 15) return false;
    }
    return true;
  })) << r.out();
  // Later screenshots overwrite `png`, so the checks below run on a copy that stays for
  // inspection. A failed copy throws, which ends the test.
  std::filesystem::copy_file(png, kept, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(shot.load(kept));
  // The strip just under the twelfth row must hold no light point at all.
  EXPECT_EQ(shot.count({kGuideListX, kGuideFirstRowY + kGuideRowHeight * 12 + 2, kGuideListX + 330,
                        kGuideFirstRowY + kGuideRowHeight * 12 + 30},
                       guide_light),
            0)
      << "no thirteenth row";
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(due[static_cast<size_t>(i)].title);
    const int y = kGuideFirstRowY + kGuideRowHeight * i;
    // The start time keyed by the rows' text colour (0xEEEEEE, the focused row's white counting whole): the focused
    // row's mark lies behind its text in two colours, which a plain grey reading takes the colon and a 5 from.
    const std::string time = shot.read_keyed(KitBox{kGuideListX + 8, y + 2, kGuideListX + 70, y + 30}, 0xEEEEEE, files);
    const std::string title = shot.read(kGuideListX + 68, y + 2, kGuideListX + 338, y + 30, true, "eng", files);
    EXPECT_NE(time.find(eastern_clock(due[static_cast<size_t>(i)].start)), std::string::npos)
        << "row " << i << ": " << time;
    EXPECT_NE(title.find(due[static_cast<size_t>(i)].title), std::string::npos) << "row " << i << ": " << title;
  }
}

// Walks the menu with the keys of the factory port. Each key is sent only after the console
// confirms the one before it, so no key reaches a menu that is still moving. It takes no count of
// earlier lines, so it suits a run in which these highlights haven't been printed yet.
void open_parental_gate(TvappRun& r, const std::string& port) {
  ASSERT_TRUE(type_line(port, "m"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on6\n")) << r.out();
  // The entries' ids in the order DOWN passes them; they are not in sequence, so the list can't be
  // computed.
  for (int id : {5, 4, 3, 9, 7}) {
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
  }
  ASSERT_TRUE(type_line(port, "r"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected action on7\n")) << r.out();
}

// Opens the gate, types the digits of `typed` one by one and waits for the parental page. Each
// digit but the last must show up as a mask in its own cell before the next is typed.
void open_parental_page(TvappRun& r, const std::string& port, const std::string& png, MenuShot& shot, size_t& taken,
                        const std::string& typed) {
  open_parental_gate(r, port);
  // A failed ASSERT in open_parental_gate returns from that function alone; without this check the
  // digits would be typed into some other page.
  if (::testing::Test::HasFatalFailure()) return;
  // The gate's two entries in the left pane (265, 85): cells of 30 pixels every 40 from x 100 + 20 of the page, the
  // first entry's at y 110 + 20, the second's at 160 + 20; a typed cell shows the mask, a light dot in its middle.
  auto masked = [](const MenuShot& s, int entry, int cell) {
    // For the second entry's third cell this gives x = 265 + 100 + 20 + 80 = 465 and y = 85 + 160
    // + 20 = 265.
    return shows_pin_mark(s, 265 + 100 + 20 + 40 * cell, 85 + (entry == 0 ? 110 : 160) + 20);
  };
  for (size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(type_line(port, typed.substr(i, 1)));
    // Four digits fill an entry: index 5 is the second entry's second cell.
    const int entry = static_cast<int>(i / 4), cell = static_cast<int>(i % 4);
    if (i + 1 == typed.size()) break;  // the last digit completes the last entry: the gate goes
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return masked(s, entry, cell); })) << r.out();
    EXPECT_FALSE(masked(shot, entry, cell + 1)) << "one digit, one cell";
  }
  ASSERT_TRUE(r.wait_for("There are no dynamic ratings.\n")) << "the parental page: " << r.out();
  ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on71\n")) << "\"Change PIN\" focused: " << r.out();
}

// Turns the surround effect off, then moves the bass to 100, 0 and back to 50 and measures two
// tones in the speakers' recording. The low tone must follow the setting and the high tone must
// stay, both relative to the levels measured before the first move.
void bass_follows_the_audio_menu(TvappRun& r, const std::string& port, const std::string& png, const std::string& wav) {
  // A key, then its console line once more than before.
  auto key = [&](const std::string& k, const std::string& line) {
    // The same ids are passed again on the way back up, so only a count taken before the key tells
    // a new line from an old one.
    const size_t before = count_of(r.out(), line);
    return type_line(port, k) && r.wait_for(line, before + 1);
  };
  // MENU (Setup), DOWN (Audio), RIGHT (its first row), DOWN to TruSurround, OK into its page, DOWN to "Off", OK. The
  // GUI's time-outs are held from here to the end: a menu page left alone closes the menu on its own time-out, which
  // a loaded host's keys, and the whole seconds of sound each look below waits for, may outlast.
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  ASSERT_TRUE(key("m", "MenuSystem detected highlight on6\n")) << r.out();
  ASSERT_TRUE(key("d", "MenuSystem detected highlight on5\n")) << r.out();
  ASSERT_TRUE(key("r", "MenuSystem detected highlight on21\n")) << r.out();
  for (int id : {37, 53, 69, 85, 181})
    ASSERT_TRUE(key("d", "MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
  ASSERT_TRUE(key("ok", "MenuSystem detected action on181\n")) << r.out();
  // DOWN focuses "Off", the page's second row (at (578, 184)-(825, 211) of the canvas: the focused row's amber plate
  // leaves the first row), and OK turns the surround off.
  const auto amber = [](uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 140 && (c & 0xFF) < 90; };
  // Both areas hold 200 by 20 = 4,000 points; more than 2,000 amber ones leave room for the text
  // on the plate.
  const KitBox on_row{600, 158, 800, 178}, off_row{600, 188, 800, 208};
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return s.count(on_row, amber) > 2000; }))
      << "the page's first row focused";
  // This move is confirmed by a screenshot instead of a console line.
  ASSERT_TRUE(type_line(port, "d"));
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    // Also asking for an unlit first row makes sure the plate has moved on.
    return s.count(off_row, amber) > 2000 && s.count(on_row, amber) == 0;
  })) << "the second row focused";
  ASSERT_TRUE(key("ok", "@$ BCM:Store KOVA_PROP_AUDIO_TRUSURROUND[p:0]: 0  $@\n")) << r.out();
  // LEFT back to the list, UP to Sound Settings (the page beside it reads the values, the tone no longer held), OK
  // into its page, bass focused.
  ASSERT_TRUE(key("l", "Left key received by MenuSystem")) << r.out();
  for (int id : {85, 69, 53, 37, 21})
    ASSERT_TRUE(key("u", "MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
  ASSERT_TRUE(key("ok", "MenuSystem detected action on21\n")) << r.out();
  ASSERT_TRUE(type_line(port, "ok"));
  // The two tones over whole seconds of the recording, by its own sample count: a busy host writes it in bursts, and
  // its sound path spoils stretches of it (whole seconds of them on a host loaded at three times its cores): a level
  // is read off clean seconds alone. Steady once the last two whole seconds, both begun after `after` seconds were
  // recorded, are clean and agree within 1 %.
  struct Tones {
    Level low, high;
    bool clean = false;
  };
  auto tones = [&](uint32_t second) {
    const SecondTone low = speakers_tone_in_second(wav, 80, second), high = speakers_tone_in_second(wav, 8000, second);
    return Tones{low.level, high.level, low.clean && high.clean};
  };
  // Allows 1 % plus 2, so a level of 1000 may differ by 12 while a very quiet one isn't held to a
  // fraction of a unit. Silence on the left never counts as still.
  auto still = [](const Level& a, const Level& b) {
    return a.left > 0 && std::abs(a.left - b.left) <= 0.01 * a.left + 2 &&
           std::abs(a.right - b.right) <= 0.01 * a.right + 2;
  };
  auto steady = [&](uint32_t after, Tones* t) {
    uint32_t held = 0;
    Tones a;
    return vyrtest::wait_until(
        [&] {
          held = speakers_seconds(wav);
          // With `after` = 10, seconds 0 to 9 were complete and second 10 was under way. Waiting
          // for 13 makes seconds 11 and 12 the pair compared, and both began later.
          if (held < after + 3) return false;
          a = tones(held - 2);
          *t = tones(held - 1);
          return a.clean && t->clean && still(a.low, t->low) && still(a.high, t->high);
        },
        "steady tones on the speakers",
        [&] {
          // Also keeps the unsigned `held - 2` below from wrapping around while little is
          // recorded.
          if (held < after + 3) return std::to_string(held) + " whole seconds recorded";
          char seen[160];
          std::snprintf(seen, sizeof seen, "seconds %u, %u: low %.0f, %.0f, high %.0f, %.0f, clean %d, %d", held - 2,
                        held - 1, a.low.left, t->low.left, a.high.left, t->high.left, a.clean, t->clean);
          return std::string(seen);
        });
  };
  Tones fresh;
  ASSERT_TRUE(vyrtest::wait_until([&] { return speakers_level(wav).left > 20; }, "the sound on the speakers"));
  ASSERT_TRUE(steady(speakers_seconds(wav), &fresh));
  EXPECT_NEAR(fresh.low.left, fresh.high.left, 0.1 * fresh.high.left) << "the fresh set's bass is flat";
  // LEFT or RIGHT until the page says the bass `value`, each key waited for as its line.
  auto shown = [&] {
    const std::string out = r.out();
    const size_t at = out.rfind("Bass: ");
    // Before any bass line is printed the setting is taken to be 50; afterwards the latest line
    // counts.
    return at == std::string::npos ? 50 : std::atoi(out.c_str() + at + 6);
  };
  auto move = [&](int value) {
    // The bound of 110 exceeds the 100 steps between the ends of the range, so a setting that
    // stops moving ends the loop.
    for (int i = 0; i < 110 && shown() != value; ++i) {
      if (!key(shown() > value ? "l" : "r", "Bass: ")) return false;
    }
    return shown() == value;
  };
  const struct {
    int bass;
    // 14.6 dB is an amplitude about 5.4 times as high, and -14.6 dB the same factor down. The last
    // case returns to 50 and so shows that the change can be undone.
    double low_db;  // the low tone's change from the fresh set's, in dB (the high tone's is 0)
  } cases[] = {{100, 14.6}, {0, -14.6}, {50, 0}};
  auto db = [](double now, double was) { return 20 * std::log10(now / was); };
  for (const auto& c : cases) {
    SCOPED_TRACE("bass " + std::to_string(c.bass));
    ASSERT_TRUE(move(c.bass)) << r.out().substr(r.out().size() - 2000);
    // Taken after the last key, so that seconds begun under the old setting can be left out.
    const uint32_t moved = speakers_seconds(wav);
    Tones got;
    // The low tone near its new level first (in the last whole second begun after the key): the new settings come in
    // at the sound's next zero crossing.
    EXPECT_TRUE(vyrtest::wait_until(
        [&] {
          const uint32_t held = speakers_seconds(wav);
          // With `moved` = 20, second 20 may have begun before the key; second 21 is the first one
          // looked at.
          if (held < moved + 2) return false;
          const Tones now = tones(held - 1);
          return now.clean && std::abs(db(now.low.left, fresh.low.left) - c.low_db) < 1;
        },
        "the low tone's new level"));
    // The wait above accepts 1 dB so as to notice the change; without it, two equal seconds at the
    // old level would pass as steady. The closer limits below apply to this settled measurement.
    ASSERT_TRUE(steady(moved, &got));
    for (const auto& [now, was, side] :
         {std::tuple{got.low.left, fresh.low.left, "left"}, {got.low.right, fresh.low.right, "right"}})
      EXPECT_NEAR(db(now, was), c.low_db, 0.5) << "the low tone, " << side;
    for (const auto& [now, was, side] :
         {std::tuple{got.high.left, fresh.high.left, "left"}, {got.high.right, fresh.high.right, "right"}})
      EXPECT_NEAR(db(now, was), 0, 0.4) << "the high tone, " << side;
    ::testing::Test::RecordProperty("low_centi_db_at_bass_" + std::to_string(c.bass),
                                    static_cast<int>(100 * db(got.low.left, fresh.low.left)));
  }
  ASSERT_TRUE(timeouts_held(r, false)) << r.out();
}

void keep_shot(const std::string& png, const std::string& name) { keep_file(png, name + ".png"); }

namespace {

// The rate of a speakers' WAVE file and its last quarter second of frames (16-bit stereo); empty when it holds less.
std::vector<int16_t> last_quarter_second(const std::string& wav, uint32_t* rate) {
  const std::string bytes = slurp(wav);
  *rate = 0;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return {};
  std::memcpy(rate, bytes.data() + 24, 4);
  // The length comes from the file's size and not from the header, so a recording still being
  // written can be read. At a rate of 48000 the quarter second is 12,000 frames of 4 bytes.
  const size_t frames = *rate / 4, held = (bytes.size() - 44) / 4;
  if (frames == 0 || held < frames) return {};
  std::vector<int16_t> pcm(2 * frames);
  // The start is counted in whole frames from the header, so a partly written last frame can't
  // swap left and right.
  std::memcpy(pcm.data(), bytes.data() + 44 + 4 * (held - frames), 4 * frames);
  return pcm;
}

}  // namespace

// The root mean square of each channel over the last quarter second; a default Level when the file
// holds less than that.
Level speakers_level(const std::string& wav) {
  uint32_t rate = 0;
  const std::vector<int16_t> pcm = last_quarter_second(wav, &rate);
  Level l;
  if (pcm.empty()) return l;
  double left = 0, right = 0;
  for (size_t i = 0; i < pcm.size(); i += 2) {
    left += static_cast<double>(pcm[i]) * pcm[i];
    right += static_cast<double>(pcm[i + 1]) * pcm[i + 1];
  }
  const double n = static_cast<double>(pcm.size() / 2);
  l.left = std::sqrt(left / n);
  l.right = std::sqrt(right / n);
  return l;
}

namespace {

// The amplitude of the tone `hz` in each channel of `frames` frames from `pcm` (16-bit stereo at `rate`): a single
// bin of the discrete Fourier transform over them.
Level tone_of(const int16_t* pcm, size_t frames, uint32_t rate, double hz) {
  double re[2] = {0, 0}, im[2] = {0, 0};
  for (size_t k = 0; k < frames; ++k) {
    // Time is counted from the start of the block. The tone's own phase doesn't matter, because
    // the cosine and sine sums are combined by hypot.
    const double phase = 2.0 * M_PI * hz * static_cast<double>(k) / rate;
    for (int c = 0; c < 2; ++c) {
      re[c] += pcm[2 * k + static_cast<size_t>(c)] * std::cos(phase);
      im[c] -= pcm[2 * k + static_cast<size_t>(c)] * std::sin(phase);
    }
  }
  Level l;
  // The factor 2 / frames makes the result the sine's peak: one of amplitude 1000 gives 1000 when
  // the block holds a whole number of its cycles.
  l.left = 2.0 * std::hypot(re[0], im[0]) / static_cast<double>(frames);
  l.right = 2.0 * std::hypot(re[1], im[1]) / static_cast<double>(frames);
  return l;
}

// The rate of a speakers' WAVE file and its frames of whole second `second` (empty when it does not hold them all),
// read from the file's place for them alone.
std::vector<int16_t> whole_second(const std::string& wav, uint32_t second, uint32_t* rate) {
  *rate = 0;
  std::ifstream in(wav, std::ios::binary);
  char head[44];
  if (!in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0) return {};
  std::memcpy(rate, head + 24, 4);
  std::vector<int16_t> pcm(2 * static_cast<size_t>(*rate));
  const std::streamoff bytes = static_cast<std::streamoff>(4 * pcm.size() / 2);
  // A second is 4 bytes times the rate: at 48000, second 2 begins at byte 44 + 384,000.
  in.seekg(44 + bytes * second);
  // A second not yet completely written makes the read fall short and gives an empty result.
  if (*rate == 0 || !in.read(reinterpret_cast<char*>(pcm.data()), bytes)) return {};
  return pcm;
}

}  // namespace

// In a quarter second the frequency should complete whole cycles for an exact figure: 80 Hz makes
// 20 of them.
Level speakers_tone(const std::string& wav, double hz) {
  uint32_t rate = 0;
  const std::vector<int16_t> pcm = last_quarter_second(wav, &rate);
  if (pcm.empty()) return Level{};
  return tone_of(pcm.data(), pcm.size() / 2, rate, hz);
}

// Whole seconds recorded so far, by the file's size and rounded down: two and a half seconds count
// as 2. A missing file, a short one or one without a RIFF header gives 0. The last complete second
// has the index one below the result.
uint32_t speakers_seconds(const std::string& wav) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(wav, ec);
  uint32_t rate = 0;
  std::ifstream in(wav, std::ios::binary);
  char head[44];
  if (ec || size < 44 || !in.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0) return 0;
  std::memcpy(&rate, head + 24, 4);
  return rate == 0 ? 0 : static_cast<uint32_t>((size - 44) / 4 / rate);
}

// Measures the tone in twenty blocks of 50 ms and takes the median, so a few spoilt blocks don't
// shift the level. `clean` tells whether the second can be relied on; a second the file doesn't
// hold comes back as a default SecondTone.
SecondTone speakers_tone_in_second(const std::string& wav, double hz, uint32_t second) {
  uint32_t rate = 0;
  const std::vector<int16_t> pcm = whole_second(wav, second, &rate);
  SecondTone t;
  if (pcm.empty()) return t;
  constexpr size_t kBlocks = 20;
  // In 50 ms, 80 Hz makes 4 cycles and 8000 Hz makes 400, so both fit a block exactly when the
  // rate divides by twenty.
  const size_t frames = rate / kBlocks;
  std::vector<double> left, right;
  for (size_t b = 0; b < kBlocks; ++b) {
    const Level l = tone_of(pcm.data() + 2 * b * frames, frames, rate, hz);
    left.push_back(l.left);
    right.push_back(l.right);
  }
  // The median (the mean of the middle two of the twenty), and the blocks apart from it.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return (v[kBlocks / 2 - 1] + v[kBlocks / 2]) / 2;
  };
  auto apart = [](const std::vector<double>& v, double level) {
    return std::count_if(v.begin(), v.end(), [&](double a) { return std::abs(a - level) > 0.01 * level + 2; });
  };
  t.level.left = median(left);
  t.level.right = median(right);
  // Up to two blocks of the twenty may stray in each channel. At a level of 1000, a block strays
  // when it is more than 12 away.
  t.clean = apart(left, t.level.left) <= 2 && apart(right, t.level.right) <= 2;
  return t;
}

int32_t fresh_volume_level(const std::string& root) {
  const std::string tuning = slurp(root + "/default/DTT_av.dat");
  // The exact size is the guard for the reads below: it makes 17,346 words of 4 bytes, and the
  // highest one read is 13915. Any other size gives -1.
  if (tuning.size() != 69384) return -1;
  auto word = [&](uint32_t n) {
    int32_t v = 0;
    std::memcpy(&v, tuning.data() + 4 * n, 4);
    return v;
  };
  // One word, limited to 0 to 100, picks an entry from the words that start at 13815: a value of
  // 30 leads to word 13845.
  return word(13815 + static_cast<uint32_t>(std::clamp(word(13813), 0, 100)));
}

// Reads the numbered recordings from 1 up to the first number missing, then speakers.wav, which is
// thus always the last entry.
std::vector<Recording> speakers_recordings(const std::string& root) {
  std::vector<std::string> files;
  for (int n = 1; std::filesystem::exists(root + "/host/speakers-" + std::to_string(n) + ".wav"); ++n)
    files.push_back(root + "/host/speakers-" + std::to_string(n) + ".wav");
  files.push_back(root + "/host/speakers.wav");
  std::vector<Recording> out;
  for (const std::string& f : files) {
    const std::string bytes = slurp(f);
    Recording r;
    // A file too short or without the header still gets an entry, an empty one, so that the
    // positions in the list keep matching the files.
    if (bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0) {
      std::memcpy(&r.rate, bytes.data() + 24, 4);
      // Rounds down to whole frames before counting two samples for each: 10 bytes of sound give 2
      // frames, 4 samples.
      r.pcm.resize((bytes.size() - 44) / 4 * 2);
      std::memcpy(r.pcm.data(), bytes.data() + 44, r.pcm.size() * 2);
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tvapp_testing
