// The gallery: tvapp driven from outside through its screens (key words on
// the factory port, remote codes into the IR receiver's FIFO), a screenshot
// of each page, dialog and pop-up kept in the build's tvapp-gallery folder,
// each read by tesseract against the texts the screen shows (the GUI's own
// list, which a test build writes beside its layout report). Every screen
// must come and none may show a look's own placeholder text; over each
// test's screens the GUI kit's layout check (layout-report.txt, its
// "layout: " lines) finds no text cut, too wide, too tall or, over the
// wizard's and the walk's, covered by another view (the covered ones also
// kept as covered.txt), and every text a screen shows is read whole, a
// line of the reading holding its words and no others: in the reading of
// the whole screenshot, or else in a reading of the text's own place,
// enlarged, as one line (what was not read is kept as NN-step.unread,
// summed in unread.txt), and so is every text the screens fed by the
// broadcast or a stick must show. Every text but a disabled control's
// stands at 3:1 or more against what lies behind it on the screenshot, or
// is in a pair of colours the looks keep (the widgets' guide lists them;
// the faint ones kept in contrast.txt), and the signal meters of the scan's
// found channels and of the surf guide's information show the broadcast's
// strong signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/board/disk_images_testing.h"
#include "platform/testing/blocked_read.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/text_contrast_testing.h"
#include "tvapp/tvapp_main_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

using tvapp_testing::command_stdout;
using tvapp_testing::count_of;
using tvapp_testing::KitBox;
using tvapp_testing::slurp;
using tvapp_testing::timeouts_held;

// One run of tvapp on a board root: its output in files, the layout report
// in `report`, at most `limit_seconds`.
class GalleryRun {
 public:
  GalleryRun(const std::string& args, const std::string& scratch, const std::string& report, unsigned limit_seconds)
      : out_(scratch + "/out") {
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open((scratch + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      alarm(limit_seconds);
      ::signal(SIGINT, SIG_DFL);
      if (!report.empty()) setenv("VYR_LAYOUT_REPORT", report.c_str(), 1);
      const std::string cmd = "exec " TVAPP_BINARY " " + args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out);
    ::close(err);
  }
  ~GalleryRun() {
    if (pid_ > 0 && !ended()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string out() const { return slurp(out_); }
  // Waits until the output holds `text` `times` times, or the run ends
  // (within the wait bound, or `bound_ms` for a wait as long as a scan).
  bool wait_for(const std::string& text, size_t times = 1, long long bound_ms = 0) {
    vyrtest::wait_until([&] { return count_of(out(), text) >= times || ended(); }, text.c_str(), bound_ms);
    return count_of(out(), text) >= times;
  }
  // Whether a thread of the run's processes waits in read() on the host file `path` right now.
  bool reads(const std::string& path) const { return vyrtest::blocked_in_read(pid_, path); }
  void signal(int s) const { kill(pid_, s); }
  int wait_exit() {
    vyrtest::wait_until([&] { return ended(); }, "the run's end");
    if (!ended()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
    }
    return status_;
  }

 private:
  bool ended() {
    if (status_ != kRunning) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }
  static constexpr int kRunning = -2;
  std::string out_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

// Types a line on the far end of the factory port until the set has echoed
// it whole (as a person does with picocom): true when it did.
// The port drops what comes before it is open, so a line not echoed is
// typed again, each try given twice as long as the last from 2 s (a slow
// echo is not typed again: the line may already have been taken).
bool type_line(const std::string& far_end, const std::string& text) {
  int fd = -1;
  if (!vyrtest::wait_until([&] { return (fd = ::open(far_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) >= 0; },
                           "the factory port's far end")) {
    return false;
  }
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const std::string want = text + "\r\n", line = text + "\r";
  std::string got;
  bool failed = false;
  auto wait = std::chrono::milliseconds(2000);
  auto next = Clock::now();
  const bool echoed = vyrtest::wait_until(
      [&] {
        char buf[64];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        if (got.find(want) != std::string::npos) return true;
        if (Clock::now() < next) return false;
        if (!got.empty() && ::write(fd, "\r", 1) != 1) failed = true;  // ends a line taken in part
        got.clear();
        failed = failed || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size());
        next = Clock::now() + wait;
        wait *= 2;
        return failed;
      },
      "the factory port's echo");
  ::close(fd);
  return echoed && !failed;
}

// One remote code into the board's IR receiver (its FIFO), then board
// control's scancode line. The IR thread drops a code that was already
// waiting when its read began, or that came within 5 ms of it: the code goes
// once the thread has waited in its read past that, and once only (a code
// sent again would be a second press).
bool remote_key(GalleryRun& r, const std::string& root, uint8_t command) {
  char scancode[40];
  std::snprintf(scancode, sizeof scancode, "HOSTLINK: Scancode[0x00FF%02X%02X]", command,
                static_cast<uint8_t>(~command));
  const size_t before = count_of(r.out(), scancode);
  const std::string receiver = root + "/dev/uirt0";
  if (!vyrtest::wait_until([&] { return r.reads(receiver); }, "the IR thread's read of its receiver")) return false;
  // Past the read's first 5 ms: a pace, not a wait for an event (the thread's read began before it was seen).
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const int fd = ::open(receiver.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const uint32_t code = 0x00FF0000u | static_cast<uint32_t>(command) << 8 | static_cast<uint8_t>(~command);
  const unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                  static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
  const bool sent = ::write(fd, bytes, sizeof bytes) == 4;
  ::close(fd);
  return sent && r.wait_for(scancode, before + 1);
}

// The text with the accented Latin-1 letters (UTF-8) as their plain ones:
// tesseract's English reading has no accents ("Español" reads "Espanol").
std::string unaccented(const std::string& text) {
  static const char kPlain[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3 && i + 1 < text.size()) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d >= 0x80 && d <= 0xBF) {
        out += kPlain[d - 0x80];
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

// A text as tesseract's words: its runs of letters and digits, unaccented
// and in lower case, a run of digits a word of its own (the marks between
// them, which tesseract reads or spaces at will, "lists.This" as "lists.
// This", the space between a number and a word, "1 of 3" as "1of3", and a
// letter's case, which its shape alone often does not tell: "s", "o", "w",
// "c", are no part of reading a text whole).
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : unaccented(text) + " ") {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80) {
      const bool digit = std::isdigit(u) != 0;
      if (!word.empty() && digit != (std::isdigit(static_cast<unsigned char>(word.back())) != 0)) {
        words.push_back(word);
        word.clear();
      }
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Whether tesseract read `text` whole: one line of its reading holds the
// text's words and nothing else (a multi-line view's text: a run of lines
// one after the other does, its wrapped lines). A text read only as a part
// of a line, or with a word of it missing, cut or run into a neighbour's,
// is not read whole.
bool read_whole(const std::vector<std::vector<std::string>>& lines, const std::string& text, bool multiline) {
  const std::vector<std::string> want = words_of(text);
  if (want.empty()) return true;
  for (size_t first = 0; first < lines.size(); ++first) {
    std::vector<std::string> run;
    for (size_t last = first; last < lines.size() && run.size() < want.size(); ++last) {
      run.insert(run.end(), lines[last].begin(), lines[last].end());
      if (run == want) return true;
      if (!multiline) break;
    }
  }
  return false;
}

// What the gallery keeps of one test, in its own folder of tvapp-gallery
// (the tests run side by side): each screenshot as NN-step.png, what
// tesseract read of it as NN-step.txt, the texts the screen showed as
// NN-step.shown, numbered from 01 in the test's order.
class Gallery {
 public:
  void open(const std::string& name) {
    folder_ = std::filesystem::absolute("tvapp-gallery/" + name).string();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
  }
  const std::string& folder() const { return folder_; }
  std::string next(const std::string& step) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d-", ++steps_);
    return folder_ + "/" + name + step;
  }

 private:
  std::string folder_;
  int steps_ = 0;
};

// What tesseract reads of the whole screenshot, line by line as words: the
// shot in grey, enlarged twice and cut into black and white twice, light
// text made black (negated, cut at 60 %: white, the looks' greys and the
// cyan titles against the dark panels) and dark text as it is (cut at 50 %:
// the focused rows' and buttons' dark captions on their light fills), each
// read as sparse text.
std::vector<std::vector<std::string>> read_screen(const std::string& png, const std::string& scratch,
                                                  std::string* said) {
  std::vector<std::vector<std::string>> lines;
  said->clear();
  for (const char* pass : {"-negate -threshold 60% ", "-threshold 50% "}) {
    const std::string grey = scratch + "/grey.png";
    if (std::system(("/usr/bin/convert " + png + " -colorspace Gray -resize 200% " + pass + grey).c_str()) != 0)
      continue;
    const std::string text = command_stdout("OMP_THREAD_LIMIT=1 tesseract " + grey + " - --psm 11 2>/dev/null");
    *said += text;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> w = words_of(line);
      if (!w.empty()) lines.push_back(w);
    }
  }
  return lines;
}

// The texts a screen must show and a reader read whole, beyond those the
// GUI's list names: the labels, values and captions its page gives and the
// broadcast's and the stick's data on it. A text the GUI draws in pieces
// (a channel number "10.1" in three views) is read on the whole screen or
// at the place its pieces take together; a lone digit (the scan's count)
// at its own place.
struct Expected {
  const char* shot;
  std::vector<const char*> texts;
};
const std::vector<Expected>& expected_texts() {
  static const std::vector<Expected> table = {
      {"scan-dialog-scanning", {"Channel Scan", "Scanning", "Channels found", "Digital", "Signal", "Stop"}},
      {"scan-dialog-done",
       {"Channel Scan", "Scan finished", "Channels found", "Digital", "4", "Signal", "Continue", "Press OK to close.",
        "10.1", "KULX", "10.2", "TelXito", "10.3", "LightTV", "10.4", "Quest"}},
      {"wizard-setup-complete", {"Setup Complete", "The set is ready. Enjoy watching.", "OK"}},
      // The main page's seven categories beside each category's pages.
      {"setup", {"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "MultiMedia"}},
      {"audio", {"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "MultiMedia"}},
      {"picture", {"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "MultiMedia"}},
      {"channel", {"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "MultiMedia"}},
      {"caption", {"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "MultiMedia"}},
      {"surf-guide", {"10.1", "KULX", "5:45", "Garden Hour", "Sun Mar 17"}},
      {"surf-guide-information",
       {"10.1", "KULX", "Garden Hour", "Signal", "Stereo",
        "Gardeners answer questions from viewers about spring planting. [Digital]"}},
      {"guide",
       {"10.1",
        "KULX",
        "480p",
        "Stereo",
        "05:45",
        "Garden Hour",
        "Kitchen Basics",
        "Travel Notes",
        "Ocean Life",
        "City Council",
        "Noon Headlines",
        "Classic Movie",
        "Science Desk",
        "Football Today",
        "Jazz Evening",
        "Mountain Trails",
        "World Market",
        "Sunday, March 17, 2019",
        "05:45 - 06:00",
        "Digital",
        "Gardeners answer questions from viewers about spring planting."}},
      {"media-scan-dialog",
       {"USB device scanned", "4 files scanned", "3 photos", "1 songs", "Photos", "Music", "Close",
        "Press OK to close and go on watching."}},
      {"media-photos",
       {"Order", "Name A-Z", "View", "Folders", "Slide show", "Settings", "All", "1 of 3", "/a_plain.jpg"}},
      {"media-photo-information", {"1 of 3", "File: /a_plain.jpg", "Dimensions: 227 x 149", "Size: 13 KB"}},
      {"media-music", {"1 of 1", "song", "Play", "Title", "Artist", "Album", "No song playing"}},
      {"media-music-playing", {"song", "Play", "Title", "Artist", "Album"}},
      {"media-photo-options", {"Photo", "View", "Done"}},
      {"media-photo-options-done", {"Photo", "View", "Done", "Close this window."}},
      {"media-photo-options-information",
       {"Photo", "View", "Done", "1 of 3", "File: /a_plain.jpg", "Dimensions: 227 x 149", "Size: 13 KB"}},
      {"wizard-time-zone-back", {"Time Zone", "Back", "Alaska", "Hawaii"}},
  };
  return table;
}

// The blank-separated parts of a text ("1 of 3 - /a.jpg": "1", "of", "3",
// "-", "/a.jpg").
std::vector<std::string> parts_of(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string p; in >> p;) parts.push_back(p);
  return parts;
}

// Whether `want` is `text` or a run of its parts, each part whole ("4" is
// no part of "10.4", "Digital" none of "[Digital]").
bool holds_parts(const std::string& text, const std::string& want) {
  const std::vector<std::string> all = parts_of(text), run = parts_of(want);
  if (run.empty()) return false;
  return std::search(all.begin(), all.end(), run.begin(), run.end()) != all.end();
}

// One text of the GUI's list of shown texts: where its letters lie on the
// GUI's canvas, whether its view is multi-line, and the text.
struct ShownText {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, multiline = 0, inactive = 0;
  std::string text;
};

// The GUI's list ("x1 y1 x2 y2 multiline inactive<tab>text" a line).
std::vector<ShownText> shown_texts(const std::string& shown) {
  std::vector<ShownText> texts;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    ShownText t;
    std::istringstream place(line.substr(0, tab));
    if (!(place >> t.x1 >> t.y1 >> t.x2 >> t.y2 >> t.multiline)) continue;
    place >> t.inactive;
    t.text = line.substr(tab + 1);
    texts.push_back(t);
  }
  return texts;
}

// The text `want` as the GUI shows it: one of its texts, or the run of
// texts one after the other in its list that make it up (a channel number
// "10.1" drawn as "10", "." and "1"), with the place they take together;
// an empty text when none does.
ShownText pieces_of(const std::vector<ShownText>& shown, const std::string& want) {
  for (size_t i = 0; i < shown.size(); ++i) {
    ShownText whole = shown[i];
    for (size_t j = i + 1; j < shown.size() && whole.text.size() < want.size(); ++j) {
      whole.text += shown[j].text;
      whole.x1 = std::min(whole.x1, shown[j].x1), whole.y1 = std::min(whole.y1, shown[j].y1);
      whole.x2 = std::max(whole.x2, shown[j].x2), whole.y2 = std::max(whole.y2, shown[j].y2);
    }
    if (whole.text == want) return whole;
  }
  return {};
}

// The letters and digits of a text.
int alnum_count(const std::string& text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; }));
}

// The texts the screen shows that a reader must read: those with two
// letters or digits at least (a lone digit or mark is no label), each
// text once with every place it is shown at.
std::vector<std::vector<ShownText>> readable(const std::string& shown) {
  std::vector<std::vector<ShownText>> texts;
  for (const ShownText& t : shown_texts(shown)) {
    if (alnum_count(t.text) < 2) continue;
    const auto same = std::find_if(texts.begin(), texts.end(), [&](const auto& e) { return e[0].text == t.text; });
    if (same == texts.end()) {
      texts.push_back({t});
    } else {
      same->push_back(t);
    }
  }
  return texts;
}

// The looks' own texts, which a screen shows only when nothing set its
// text: none may reach a screen.
std::vector<std::string> placeholders(const std::string& shown) {
  static const char* const kDefaults[] = {"Help Text. (Will grow upwards automatically if multilined)", "CaptionText",
                                          "Text"};
  std::vector<std::string> found;
  for (const ShownText& t : shown_texts(shown)) {
    for (const char* d : kDefaults) {
      if (t.text == d) found.push_back("\"" + t.text + "\"");
    }
  }
  return found;
}

// The width of a PNG picture (its header's), 0 when it is none.
int png_width(const std::string& png) {
  const std::string head = slurp(png).substr(0, 24);
  if (head.size() < 24 || head.compare(1, 3, "PNG") != 0) return 0;
  int w = 0;
  for (int i = 16; i < 20; ++i) w = w << 8 | static_cast<unsigned char>(head[static_cast<size_t>(i)]);
  return w;
}

constexpr int kGuiWidth = 960, kGuiHeight = 540;

// The signal meters a screen fed by the broadcast shows, each in a box of
// the GUI's canvas round its strip (its seven rising bars): the scan's
// found channels, one row each, and the surf guide's information. With the
// tree's clean broadcast on the air each shows the strong strip's green in
// four bars or more (a weak signal lights at most three, in red).
struct Meter {
  const char* shot;
  const char* what;
  KitBox box;
};
const std::vector<Meter>& signal_meters() {
  static const std::vector<Meter> table = {
      {"scan-dialog-done", "10.1's row", {600, 146, 720, 173}},
      {"scan-dialog-done", "10.2's row", {600, 182, 720, 209}},
      {"scan-dialog-done", "10.3's row", {600, 218, 720, 245}},
      {"scan-dialog-done", "10.4's row", {600, 254, 720, 281}},
      {"surf-guide-information", "the information's meter", {200, 350, 300, 378}},
  };
  return table;
}

// A meter's bars as the screenshot shows them: the runs of columns of the
// box (the panel's own pixels) holding a lit green point, and the points
// of a weak meter's red.
struct MeterReading {
  int green_bars = 0, red_points = 0;
  bool read = false;
};
MeterReading read_meter(const std::string& png, const KitBox& b) {
  MeterReading m;
  const int width = png_width(png);
  if (width <= 0) return m;
  const double scale = static_cast<double>(width) / kGuiWidth;
  const int x = static_cast<int>(b.x1 * scale), y = static_cast<int>(b.y1 * scale);
  const int w = static_cast<int>((b.x2 - b.x1) * scale), h = static_cast<int>((b.y2 - b.y1) * scale);
  const std::string ppm =
      command_stdout("/usr/bin/convert " + png + " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                     std::to_string(x) + "+" + std::to_string(y) + " +repage -depth 8 ppm:- 2>/dev/null");
  const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  if (ppm.size() != head.size() + static_cast<size_t>(w * h * 3) || ppm.compare(0, head.size(), head) != 0) return m;
  const unsigned char* px = reinterpret_cast<const unsigned char*>(ppm.data() + head.size());
  bool in_bar = false;
  for (int c = 0; c < w; ++c) {
    bool lit = false;
    for (int r = 0; r < h; ++r) {
      const unsigned char* p = px + (static_cast<size_t>(r) * w + c) * 3;
      lit = lit || (p[1] > 150 && p[0] < 120 && p[2] < 120);
      m.red_points += p[0] > 150 && p[1] < 100 && p[2] < 100 ? 1 : 0;
    }
    if (lit && !in_bar) ++m.green_bars;
    in_bar = lit;
  }
  m.read = true;
  return m;
}

// A screenshot's pixels as 0xRRGGBB, row by row (ImageMagick's reading of
// the PNG; none when it cannot be read).
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
};
Picture picture_of(const std::string& png) {
  Picture p;
  const int w = png_width(png);
  const std::string ppm = command_stdout("/usr/bin/convert " + png + " -depth 8 ppm:- 2>/dev/null");
  size_t at = 0;
  int fields[3] = {0, 0, 0};
  if (ppm.compare(0, 2, "P6") != 0) return p;
  at = 2;
  for (int& f : fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    for (; at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at])); ++at) f = f * 10 + (ppm[at] - '0');
  }
  ++at;  // the one blank after the maximum
  if (fields[0] != w || fields[1] <= 0 || fields[2] != 255 ||
      ppm.size() != at + static_cast<size_t>(fields[0]) * static_cast<size_t>(fields[1]) * 3)
    return p;
  p.w = fields[0], p.h = fields[1];
  p.px.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h));
  for (size_t i = 0; i < p.px.size(); ++i) {
    const auto* c = reinterpret_cast<const unsigned char*>(ppm.data() + at + 3 * i);
    p.px[i] = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  return p;
}

// A text's contrast as the screenshot shows it, over the part of the
// picture its letters take (its box, the canvas scaled to the picture), as
// every screen test measures it (guitest::text_contrast: each column's own
// ground, the ink at a percentile of the points the letters add). `ground`
// is the part's most common colour, `ink` the point taken.
double shown_contrast(const Picture& p, const ShownText& t, uint32_t* ground, uint32_t* ink) {
  const double scale = static_cast<double>(p.w) / kGuiWidth;
  return guitest::text_contrast(p.px, p.w, static_cast<int32_t>(t.x1 * scale), static_cast<int32_t>(t.y1 * scale),
                                static_cast<int32_t>(std::ceil(t.x2 * scale)),
                                static_cast<int32_t>(std::ceil(t.y2 * scale)), ground, ink);
}

// The least contrast a text the screen shows may have against what lies
// behind it. A disabled control's caption (grey, out of the focus's way) is
// no text a viewer has to read.
constexpr double kLeastContrast = 3.0;

// Each channel of `c` within `tolerance` of `want`'s.
bool near(uint32_t c, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// The pairs of text and ground colours below that least contrast that the set keeps as its looks give them, each
// listed with its screens in the widgets' guide (tvapp/gui/widgets/README.md, "Colours kept below 3:1").
struct KeptPair {
  uint32_t ink, ground;
};
constexpr KeptPair kKeptPairs[] = {
    {0xFFFFFF, 0x00C2FF},  // the setup steps' focused Back button: white on the focus cyan
};
bool kept_pair(uint32_t ink, uint32_t ground) {
  return std::any_of(std::begin(kKeptPairs), std::end(kKeptPairs),
                     [&](const KeptPair& k) { return near(ink, k.ink, 8) && near(ground, k.ground, 8); });
}

// How many points of the canvas box `b` the picture shows in a colour `pick` accepts (the canvas scaled to the
// picture, one point a canvas point).
template <typename Pick>
int count_in(const Picture& p, const KitBox& b, Pick pick) {
  if (p.px.empty()) return 0;
  const double scale = static_cast<double>(p.w) / kGuiWidth;
  int n = 0;
  for (int y = b.y1; y < b.y2; ++y)
    for (int x = b.x1; x < b.x2; ++x) {
      const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
      if (px < p.w && py < p.h) n += pick(p.at(px, py)) ? 1 : 0;
    }
  return n;
}
int area(const KitBox& b) { return (b.x2 - b.x1) * (b.y2 - b.y1); }

// Whether the PIN cell of 30 x 30 canvas points at (x, y) shows a typed digit's mark: a light dot (every channel
// above 200 on the cell's dark grey, far above 3:1) of some size, its middle within 2 points of the cell's.
bool pin_mark(const Picture& p, int x0, int y0) {
  if (p.px.empty()) return false;
  const double scale = static_cast<double>(p.w) / kGuiWidth;
  int n = 0, sx = 0, sy = 0;
  for (int y = y0; y < y0 + 30; ++y)
    for (int x = x0; x < x0 + 30; ++x) {
      const uint32_t c = p.at(static_cast<int>(x * scale), static_cast<int>(y * scale));
      if ((c >> 16 & 0xFF) <= 200 || (c >> 8 & 0xFF) <= 200 || (c & 0xFF) <= 200) continue;
      ++n, sx += x, sy += y;
    }
  return n >= 6 && std::abs(sx / n - (x0 + 15)) <= 2 && std::abs(sy / n - (y0 + 15)) <= 2;
}

// Whether tesseract reads a text whole at its own place on the screenshot
// (the GUI's canvas scaled to the picture): that part with a few pixels
// around it, in grey, enlarged four (then six) times, cut into black and
// white at the levels that part the looks' text colours from their fills
// (light text made black, then dark text as it is), read as one line (a
// block for a multi-line view) until one reading holds the text.
bool read_in_place(const std::string& png, const std::string& scratch, const ShownText& t, std::string* said) {
  const int width = png_width(png);
  if (width <= 0) return false;
  const double scale = static_cast<double>(width) / kGuiWidth;
  const int margin = 4;
  const int x1 = std::max(0, t.x1 - margin), y1 = std::max(0, t.y1 - margin);
  const int x2 = std::min(kGuiWidth, t.x2 + margin), y2 = std::min(kGuiHeight, t.y2 + margin);
  if (x2 <= x1 || y2 <= y1) return false;
  char crop[96];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>((x2 - x1) * scale),
                static_cast<int>((y2 - y1) * scale), static_cast<int>(x1 * scale), static_cast<int>(y1 * scale));
  const std::string part = scratch + "/part.png";
  const char* psm = t.multiline ? " --psm 6" : " --psm 7";
  // (88 %: the channel numbers' blue on the banners' dark fills; the blue
  // channel alone: that blue on the graphite panels, which grey barely
  // parts from it; a threshold local to each point: a translucent panel's
  // ground that the picture behind lights unevenly, a label half over a dark
  // bar of the picture and half over a light one.) A text none of them reads
  // is read again six times enlarged (tesseract reads the condensed face's
  // "Z" as "2" at some scales).
  struct Pass {
    const char* colour;
    const char* cut;
  };
  constexpr const char* kGrey = "-colorspace Gray ";
  constexpr Pass kPasses[] = {
      {kGrey, "-negate -threshold 60% "}, {kGrey, "-threshold 50% "},
      {kGrey, "-negate -threshold 80% "}, {kGrey, "-negate -threshold 40% "},
      {kGrey, "-threshold 30% "},         {kGrey, "-threshold 70% "},
      {kGrey, "-negate -threshold 88% "}, {"-channel B -separate +channel ", "-negate -threshold 60% "},
      {kGrey, "-negate -lat 10x10-2% "},  {kGrey, "-negate -lat 15x15-3% "}};
  for (const char* enlarged : {"400% ", "600% "}) {
    for (const Pass& pass : kPasses) {
      const std::string cmd = "/usr/bin/convert " + png + " -crop " + crop + " +repage " + pass.colour + "-resize " +
                              enlarged + pass.cut + "-bordercolor white -border 24 " + part;
      if (std::system(cmd.c_str()) != 0) continue;
      const std::string text = command_stdout("OMP_THREAD_LIMIT=1 tesseract " + part + " -" + psm + " 2>/dev/null");
      *said += t.text + " at its place: " + text;
      // The part holds this text alone: its lines read as one, the text's words and no other.
      if (words_of(text) == words_of(t.text)) return true;
    }
  }
  return false;
}

// A step of the walk: a key (a factory port key word, or a remote code when
// `code` is set), the console line that says the set took it, a text the
// new screen shows once it is drawn (without a picture, the step's sign
// waited for), and the picture's name ("": none). `held`: the GUI's
// time-outs are held from the console line until the shot is taken, for a
// screen that animates (the scan's running label steps every 700 ms, more
// often than a loaded host takes a shot, so its list of texts never stands
// still over two shots otherwise).
struct Step {
  const char* word;
  int code;
  const char* line;
  const char* marker;
  const char* shot;
  bool held = false;
};

// Each test's gallery folder is the start of its name up to "Screens"
// ("WizardScreens..." keeps tvapp-gallery/Wizard), its layout report
// layout-report.txt there.
class TvappGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-gallery-XXXXXX";
    dir_ = mkdtemp(tmpl);
    root_ = dir_ + "/board";
    files_ = dir_ + "/run";
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::create_directories(files_, ec)) << files_ << ": " << ec.message();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    gallery_.open(name.substr(0, name.find("Screens")));
    report_ = gallery_.folder() + "/layout-report.txt";
    RecordProperty("gallery", gallery_.folder());
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Copies a file over `to`: false (and a failure naming it) when it cannot, a full disk say.
  static bool keep(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << from << " -> " << to << ": " << ec.message();
    return !ec;
  }

  // The shot of a screen after a step: whether it came (the GUI's list of
  // its shown texts held the step's marker), the looks' placeholders on
  // it, and its picture with the texts it showed (none when it never came),
  // read later.
  struct Screen {
    std::string shot, kept;
    bool came = false;
    std::vector<std::string> placeholders;
    std::vector<std::string> pictures, texts;
  };

  // Whether the shot's own pixels show the screen the GUI's list names
  // (`marker` its step's sign among them): at the place of every text of
  // the list that the reading's contrast check judges (a letter or digit,
  // not a disabled control's) its ink stands out of its ground, by 1.5:1 at
  // least (however faint, for the contrast check to judge); and a place of
  // the marker is new since `before`, the screen as the last shot before
  // the step's key found it (none before the first): a tenth of its points
  // at least stand 1.5:1 apart from what `before` has there (a new text
  // changes a third of them, a lone new word a fifth). A panel that has not
  // shown the redraw yet, black or the screen before (whose texts may lie
  // where the new one's do), fails.
  static bool pixels_show(const Picture& shot, const std::string& texts, const std::string& marker,
                          const Picture& before) {
    if (shot.px.empty()) return false;
    const std::vector<ShownText> shown = shown_texts(texts);
    const bool inked = std::all_of(shown.begin(), shown.end(), [&](const ShownText& t) {
      uint32_t ground = 0, ink = 0;
      return t.inactive || alnum_count(t.text) == 0 || shown_contrast(shot, t, &ground, &ink) >= kShownContrast;
    });
    if (!inked || before.px.empty() || before.w != shot.w || before.h != shot.h) return inked;
    return std::any_of(shown.begin(), shown.end(), [&](const ShownText& t) {
      if (t.text.find(marker) == std::string::npos) return false;
      const double scale = static_cast<double>(shot.w) / kGuiWidth;
      const int x1 = std::max(0, static_cast<int>(t.x1 * scale)), y1 = std::max(0, static_cast<int>(t.y1 * scale));
      const int x2 = std::min(shot.w, static_cast<int>(std::ceil(t.x2 * scale)));
      const int y2 = std::min(shot.h, static_cast<int>(std::ceil(t.y2 * scale)));
      int points = 0, changed = 0;
      for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
          ++points;
          changed += guitest::contrast(shot.at(x, y), before.at(x, y)) >= kShownContrast ? 1 : 0;
        }
      }
      return points > 0 && changed * 10 >= points;
    });
  }
  static constexpr double kShownContrast = 1.5;

  // The screen after a step: screenshots until the GUI's list of shown
  // texts holds the marker, the same list since before the shot ahead of
  // it was asked for (the list is written as the GUI redraws), and the
  // shot's pixels show that screen (pixels_show: the panel shows the redraw
  // a frame or more later, a loaded host's much later), within the wait
  // bound; that shot is the screen's, kept with the texts it showed.
  // Nothing is read here: a page left without a key closes after its 15 s,
  // which tesseract on a busy host would outlast. With `ready`, the shot
  // must also show what it asks of the picture (a step whose change shows in
  // pixels alone, a focus moved), and the picture kept is the one it
  // accepted.
  Screen shoot(GalleryRun& r, const Step& s, const std::function<bool(const Picture&)>& ready = nullptr) {
    const std::string png = files_ + "/panel.png", shown = report_ + ".shown";
    const std::string written = "tvapp: screenshot written to " + png + "\n";
    Screen screen;
    screen.shot = s.shot;
    screen.kept = gallery_.next(s.shot);
    bool taken = true;
    std::string texts, stood;
    vyrtest::wait_until(
        [&] {
          const size_t before = count_of(r.out(), written);
          const std::string asked = slurp(shown);
          r.signal(SIGUSR1);
          taken = r.wait_for(written, before + 1);
          texts = slurp(shown);
          const bool holds = taken && texts == asked && texts.find(s.marker) != std::string::npos;
          const Picture shot = picture_of(png);
          screen.came =
              holds && texts == stood && pixels_show(shot, texts, s.marker, before_) && (!ready || ready(shot));
          // A shot taken while the list lacked the marker shows an older screen still: the one the new must differ
          // from.
          if (taken && texts == asked && texts.find(s.marker) == std::string::npos && !shot.px.empty()) before_ = shot;
          stood = holds ? texts : "";
          return !taken || screen.came;
        },
        "a shot of the step's screen");
    if (!screen.came) return screen;
    screen.placeholders = placeholders(texts);
    const std::string picture = screen.kept + ".shot.png";
    if (!keep(png, picture)) return screen;
    screen.pictures.push_back(picture);
    screen.texts.push_back(texts);
    return screen;
  }

  // Screenshots until the GUI's list of shown texts holds `marker` (a
  // step's sign that shows on no picture of its own), within the wait bound.
  bool shows(GalleryRun& r, const std::string& marker) {
    const std::string written = "tvapp: screenshot written to " + files_ + "/panel.png\n";
    bool taken = true;
    return vyrtest::wait_until(
               [&] {
                 const size_t before = count_of(r.out(), written);
                 r.signal(SIGUSR1);
                 taken = r.wait_for(written, before + 1);
                 return !taken || slurp(report_ + ".shown").find(marker) != std::string::npos;
               },
               marker.c_str()) &&
           taken;
  }

  // Reads a screen's shot through tesseract and keeps it as NN-step.png
  // with what was read (.txt), the texts it showed (.shown) and those not
  // read whole (.unread, counted in unread.txt); every text it showed must
  // be read whole.
  void read(const Screen& screen) {
    if (screen.pictures.empty()) {
      ADD_FAILURE() << screen.shot << ": no shot of the screen to read";
      return;
    }
    const std::string& picture = screen.pictures[0];
    std::string said, unread;
    const auto lines = read_screen(picture, files_, &said);
    size_t missed = 0;
    for (const std::vector<ShownText>& places : readable(screen.texts[0])) {
      if (read_whole(lines, places[0].text, places[0].multiline != 0)) continue;
      const bool each = std::all_of(places.begin(), places.end(),
                                    [&](const ShownText& t) { return read_in_place(picture, files_, t, &said); });
      if (!each) {
        ++missed;
        unread += places[0].text + "\n";
      }
    }
    const std::vector<ShownText> shown = shown_texts(screen.texts[0]);
    for (const Expected& e : expected_texts()) {
      if (screen.shot != e.shot) continue;
      for (const std::string want : e.texts) {
        // A text the list names, whole or as a run of its blank-separated parts (the date of the clock's "Sun
        // Mar 17 5:48 AM", the photo's "1 of 3" in its information line), which is read whole above; or read
        // whole on the screen; or read at the place its pieces take.
        const bool named = std::any_of(shown.begin(), shown.end(), [&](const ShownText& t) {
          return alnum_count(t.text) >= 2 && holds_parts(t.text, want);
        });
        if (named || read_whole(lines, want, false)) continue;
        const ShownText whole = pieces_of(shown, want);
        if (!whole.text.empty() && read_in_place(picture, files_, whole, &said)) continue;
        ++missed;
        unread += want + (whole.text.empty() ? " (expected, not among the texts shown)\n" : " (expected)\n");
      }
    }
    for (const Meter& meter : signal_meters()) {
      if (screen.shot != meter.shot) continue;
      const MeterReading m = read_meter(picture, meter.box);
      EXPECT_TRUE(m.read) << screen.shot << ": " << meter.what << " not read off " << screen.kept << ".png";
      EXPECT_GE(m.green_bars, 4) << screen.shot << ": " << meter.what << ", the strong meter's lit bars ("
                                 << screen.kept << ".png)";
      EXPECT_LE(m.green_bars, 7) << screen.shot << ": " << meter.what << ", more bars than a meter has";
      EXPECT_EQ(m.red_points, 0) << screen.shot << ": " << meter.what << ", a weak meter's red";
    }
    // Every text (a letter or digit at least) against what lies behind it, off the screenshot.
    const Picture pixels = picture_of(picture);
    EXPECT_FALSE(pixels.px.empty()) << screen.kept << ".png: its pixels not read";
    std::string faint;
    for (const ShownText& t : shown) {
      if (t.inactive || alnum_count(t.text) == 0 || pixels.px.empty()) continue;
      uint32_t ground = 0, ink = 0;
      const double k = shown_contrast(pixels, t, &ground, &ink);
      if (k >= kLeastContrast || kept_pair(ink, ground)) continue;
      char line[96];
      std::snprintf(line, sizeof line, "%.2f:1 (%06X on %06X): ", k, ink, ground);
      faint += line + t.text + "\n";
    }
    std::ofstream(gallery_.folder() + "/contrast.txt", std::ios::app) << screen.shot << ":\n" << faint;
    EXPECT_EQ(faint, "") << screen.shot << ": texts below " << kLeastContrast << ":1 against their ground ("
                         << screen.kept << ".png)";
    keep(picture, screen.kept + ".png");
    std::ofstream(screen.kept + ".txt") << said;
    std::ofstream(screen.kept + ".shown") << screen.texts[0];
    std::ofstream(screen.kept + ".unread") << unread;
    std::error_code ec;
    std::filesystem::remove(picture, ec);
    EXPECT_EQ(missed, 0u) << screen.shot << ": texts not read whole (" << screen.kept << ".png):\n" << unread;
    std::ofstream(gallery_.folder() + "/unread.txt", std::ios::app)
        << screen.shot << ": " << missed << " of its texts not read whole\n";
  }

  // Runs the steps: each key, its console line, then the shots when named.
  // Every screen must come and show no look's placeholder; the shots are
  // read once the walk is over.
  void walk(GalleryRun& r, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.shot[0] ? s.shot : s.word);
      // The screen before the step: the last shot taken (none before the first).
      before_ = picture_of(files_ + "/panel.png");
      if (s.code >= 0 || s.word[0]) {
        ASSERT_NO_FATAL_FAILURE(press(r, s));
      }
      if (!s.shot[0]) {
        if (s.marker[0]) {
          EXPECT_TRUE(shows(r, s.marker)) << "the screen never showed \"" << s.marker << "\"";
        }
        continue;
      }
      if (s.held) {
        ASSERT_TRUE(timeouts_held(r, true)) << r.out();
      }
      const Screen screen = shoot(r, s);
      if (s.held) {
        ASSERT_TRUE(timeouts_held(r, false)) << r.out();
      }
      EXPECT_TRUE(screen.came) << s.shot << ": the screen never showed \"" << s.marker << "\"";
      std::string list;
      for (const std::string& t : screen.placeholders) list += "\n  \"" + t + "\"";
      EXPECT_TRUE(screen.placeholders.empty()) << s.shot << ": the look's own text on the screen:" << list;
      screens_.push_back(screen);
    }
  }

  // One step whose screen is shot once its picture shows what `ready` asks (as walk() takes a step), kept for
  // reading; its picture for the caller's own checks.
  Picture walk_until(GalleryRun& r, const Step& s, const std::function<bool(const Picture&)>& ready) {
    SCOPED_TRACE(s.shot);
    press(r, s);
    if (HasFatalFailure()) return {};
    const Screen screen = shoot(r, s, ready);
    EXPECT_TRUE(screen.came) << s.shot << ": the screen never showed \"" << s.marker << "\" with its picture";
    EXPECT_TRUE(screen.placeholders.empty()) << s.shot << ": the look's own text on the screen";
    screens_.push_back(screen);
    return screen.pictures.empty() ? Picture{} : picture_of(screen.pictures[0]);
  }

  // Reads every screen shot so far.
  void read_all() {
    for (const Screen& screen : screens_) read(screen);
    screens_.clear();
  }

  // The layout report's texts cut, too wide or too tall (its "layout: "
  // lines), or apart from them those covered by another view ("layout:
  // covered: "), which the gallery also keeps as its record (covered.txt).
  std::string layout_issues(bool covered) const {
    std::istringstream in(slurp(report_));
    std::string issues;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("layout: ", 0) == 0 && (line.rfind("layout: covered: ", 0) == 0) == covered) issues += line + "\n";
    }
    return issues;
  }

  // The last run's console kept as console.txt, and the GUI kit's layout
  // check over the test's runs: no text cut, too wide or too tall, and
  // with `covered` none covered by another view either (kept as
  // covered.txt).
  void check_layout(bool covered) {
    keep(files_ + "/out", gallery_.folder() + "/console.txt");
    EXPECT_EQ(layout_issues(false), "") << "the GUI kit's layout check over the test's screens";
    if (!covered) return;
    const std::string texts = layout_issues(true);
    std::ofstream(gallery_.folder() + "/covered.txt") << texts;
    EXPECT_EQ(texts, "") << "texts covered by another view over the test's screens (covered.txt)";
  }

  // The arguments of a run on the test's board that takes its screenshots
  // in the scratch folder, with `more` (the antenna's stream, a stick).
  std::string set_args(const std::string& more) const {
    return "--board-root " + root_ + more + " --screenshot " + files_ + "/panel.png";
  }

  // The test's board as a finished setup: made by a run powered off at
  // once from the factory port, the wizard's last step and English then
  // written into its NVRAM file.
  void finish_setup() {
    const std::string off = dir_ + "/off";
    std::error_code ec;
    std::filesystem::create_directories(off, ec);
    {
      GalleryRun made("--board-root " + root_, off, "", 120);
      ASSERT_TRUE(made.wait_for("picocom -b 115200 ")) << made.out();
      ASSERT_TRUE(type_line(root_ + "/host/ttyS2", "power"));
      ASSERT_EQ(made.wait_exit(), 0) << made.out();
    }
    std::ofstream(root_ + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }

  // The step's key and its console line.
  // A step without a console line has the port's echo as its sign.
  void press(GalleryRun& r, const Step& s) {
    const size_t before = s.line[0] ? count_of(r.out(), s.line) : 0;
    const bool sent =
        s.code >= 0 ? remote_key(r, root_, static_cast<uint8_t>(s.code)) : type_line(root_ + "/host/ttyS2", s.word);
    ASSERT_TRUE(sent) << s.word;
    if (!s.line[0]) return;
    const std::string out = r.out();
    ASSERT_TRUE(r.wait_for(s.line, before + 1)) << s.line << "\n"
                                                << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  }

  std::string dir_, root_, files_, report_;
  Gallery gallery_;
  std::vector<Screen> screens_;
  Picture before_;  // the screen before the step being walked
};

// A USB stick for the media browser: three photos (one turned by its Exif
// orientation), each with an Exif thumbnail for the grid, and a song.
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

std::string highlight(int id) { return "MenuSystem detected highlight on" + std::to_string(id) + "\n"; }

// The remote's command bytes the walks press (docs/REMOTE_KEYS.md).
constexpr int kEnter = 0x78, kUp = 0x98, kDown = 0x42, kLeft = 0xB8, kRight = 0xF8, kDigit2 = 0x90, kGuide = 0xC2,
              kInfo = 0x00, kPhoto = 0x20, kMusic = 0xA0;

// The focus colours on a shot: the looks' amber (the focus frame's ring and the navigator's arrows, their smoothed
// edges too) and the focused buttons' cyan.
bool amber(uint32_t c) {
  const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > 200 && g > 150 && g < 215 && b < 60;
}
bool cyan(uint32_t c) { return near(c, 0x00C2FF, 12); }
// The whole scan of the antenna's band (channels 2 to 69, some 3.5 minutes).
constexpr long long kScanMs = 420000;

// The antenna: the stream with the guide's event tables.
std::string antenna() { return " --antenna " + std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip-eit.ts"; }

// The first-time setup's steps on a new board, from the remote: the
// wizard's language, time zone (LEFT to its Back button, RIGHT back),
// daylight saving and input pages (UP to the antenna), the scan dialog while it scans the antenna's stream and
// once the scan is over, and the completion page.
TEST_F(TvappGallery, WizardScreensAreShotAndReadAndShowNoLooksPlaceholder) {
  GalleryRun r(set_args(antenna()), files_, report_, 700);
  ASSERT_TRUE(r.wait_for("picocom -b 115200 ")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:SetupWizard: resumes at step 1)\n")) << r.out();
  walk(r, {{"", -1, "", "Choose the language", "wizard-language"},
           {"", kEnter, "(APP:SetupWizard: step 2)\n", "Time Zone", "wizard-time-zone"}});
  // LEFT to the time-zone page's Back button (on the canvas at (240, 345)-(370, 385), the page at (220, 105)): its
  // focused cyan face the one focus mark, nothing amber left on the zone list at (480, 125)-(730, 425), neither
  // its first row's frame nor its arrows. RIGHT goes back to the list.
  const KitBox back_face{246, 351, 364, 379}, zone_list{470, 120, 740, 430};
  const Picture back = walk_until(r, {"", kLeft, "", "Time Zone", "wizard-time-zone-back"},
                                  [&](const Picture& p) { return count_in(p, back_face, cyan) > area(back_face) / 3; });
  EXPECT_EQ(count_in(back, zone_list, amber), 0) << "a second focus mark on the zone list";
  walk(r, {{"", kRight, "", "", ""}});
  const std::vector<Step> wizard = {
      {"", kEnter, "(APP:SetupWizard: step 3)\n", "Daylight", "wizard-daylight-saving"},
      {"", kEnter, "(APP:SetupWizard: step 4)\n", "Antenna", "wizard-input"},
      {"", kUp, "(APP:SetupWizard: input 0 focused)\n", "", ""},
      {"", kEnter, "(APP:SetupWizard: step 5)\n", "Channel Scan", "scan-dialog-scanning", true},
  };
  walk(r, wizard);
  ASSERT_TRUE(r.wait_for("Total scan time: ", 1, kScanMs)) << r.out();
  walk(r, {{"", -1, "", "Scan finished", "scan-dialog-done"},
           {"", kEnter, "(APP:SetupWizard: step 8)\n", "Setup Complete", "wizard-setup-complete"}});
  check_layout(true);
  r.signal(SIGTERM);
  r.wait_exit();
  read_all();
}

// A finished setup on an empty channel map: the menus, the parental pages,
// a channel scanned from the remote, its surf guide and guide, and the
// factory pages.
TEST_F(TvappGallery, WalkScreensAreShotAndReadAndShowNoLooksPlaceholder) {
  ASSERT_NO_FATAL_FAILURE(finish_setup());
  GalleryRun r(set_args(antenna()), files_, report_, 900);
  ASSERT_TRUE(r.wait_for("picocom -b 115200 ")) << r.out();
  // The empty map's no-channel banner, until it goes after its few seconds.
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  walk(r, {{"", -1, "", "No Channel", "banner"}});
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const int k = -1;
  // The menu's categories and the pages beside their rows.
  std::deque<std::string> lines;  // the steps' console lines (a deque: a line added keeps the others in place)
  std::vector<Step> steps;
  struct Row {
    int id;
    const char* marker;
    const char* shot;
  };
  struct Category {
    int id;
    const char* marker;
    const char* shot;
    std::vector<Row> rows;
  };
  const std::vector<Category> categories = {
      {6,
       "Menu Language Setting",
       "setup",
       {{102, "Menu Language Setting", ""},
        {278, "Customize Input Labels", "setup-input-labels"},
        {70, "Background Color", "setup-screen-saver"},
        {86, "Start Time", "setup-timers"},
        {118, "Daylight Saving", "setup-date-time"},
        {182, "Reset To Factory Defaults", "setup-reset-all"},
        {150, "Tuner Information", "setup-system-information"}}},
      {5,
       "Bass",
       "audio",
       {{21, "Bass", ""},
        {37, "Auto Volume", "audio-auto-volume"},
        {53, "SPDIF Output", "audio-optical-out"},
        {69, "SAP", "audio-analog-audio"},
        {85, "Digital Preference", "audio-digital-audio"},
        {181, "TruSurround", "audio-trusurround"},
        {197, "TruVolume", "audio-truvolume"},
        {165, "Reset Audio Settings", "audio-reset"}}},
      {4,
       "Brightness",
       "picture",
       {{20, "Brightness", ""},
        {36, "Dot by Dot", "picture-aspect"},
        {52, "Dynamic Contrast", "picture-dynamic-contrast"},
        {68, "Flesh Tone", "picture-flesh-tone"},
        {100, "Game Mode", "picture-game-mode"},
        {132, "Reset Picture Settings", "picture-reset"}}},
      {3,
       "RF Input",
       "channel",
       {{51, "RF Input", ""},
        {67, "Additive Scan", "channel-additive-scan"},
        {83, "Auto Channel Scan", "channel-auto-scan"},
        {99, "Enter the RF Channel Number", "channel-manual-scan"},
        {19, "Master Channel List", "channel-master-list"},
        {131, "Channel Name Edit", "channel-names"},
        {147, "FAV 1", "channel-favourites"}}},
      {9,
       "Closed Caption Setting",
       "caption",
       {{0x0126, "Closed Caption Setting", ""},
        {0x0226, "Basic Closed Caption", "caption-basic"},
        {0x0326, "Advanced Closed Caption", "caption-advanced"},
        {0x0426, "CC Advanced Appearance", "caption-style"}}},
  };
  for (const Category& c : categories) {
    lines.push_back(highlight(c.id));
    for (const Row& row : c.rows) lines.push_back(highlight(row.id));
  }
  size_t at = 0;
  for (size_t i = 0; i < categories.size(); ++i) {
    const Category& c = categories[i];
    steps.push_back({i == 0 ? "m" : "d", k, lines[at++].c_str(), c.marker, c.shot});
    for (size_t j = 0; j < c.rows.size(); ++j) {
      const Row& row = c.rows[j];
      steps.push_back({j == 0 ? "r" : "d", k, lines[at++].c_str(), row.marker, row.shot});
    }
    steps.push_back({"l", k, "Left key received by MenuSystem", "", ""});
  }
  // The parental branch: DOWN to "Parental", RIGHT into its PIN gate, a
  // first PIN typed twice (a digit's sign is its echo on the port), the
  // parental page and its US movie page; MENU closes the menu.
  steps.push_back({"d", k, "MenuSystem detected highlight on7\n", "", ""});
  steps.push_back({"r", k, "MenuSystem detected action on7\n", "Confirm", "parental-pin-gate"});
  walk(r, steps);
  steps.clear();
  // The first digit: the gate's first cell (on the canvas at (385, 215), the page in the left pane) shows the mark,
  // a light dot in its middle.
  const Picture one = walk_until(r, {"1", k, "", "Confirm", "parental-pin-one-digit"},
                                 [](const Picture& p) { return pin_mark(p, 385, 215); });
  EXPECT_TRUE(pin_mark(one, 385, 215)) << "the typed digit's mark";
  EXPECT_FALSE(pin_mark(one, 425, 215)) << "one digit, one mark";
  const char* const kPin[] = {"2", "3", "4", "1", "2", "3"};
  for (const char* digit : kPin) steps.push_back({digit, k, "", "", ""});
  steps.push_back({"4", k, "MenuSystem detected highlight on71\n", "Change PIN", "parental"});
  for (int id : {0x27, 0x117, 0x2217}) {
    lines.push_back(highlight(id));
    steps.push_back(
        {"d", k, lines.back().c_str(), id == 0x2217 ? "USA - Movie" : "", id == 0x2217 ? "parental-us-movie" : ""});
  }
  steps.push_back({"m", k, "Menu key received by MenuSystem", "", ""});
  walk(r, steps);
  // The antenna's channel 2 scanned from the remote ("2", OK): 10.1 plays,
  // its guide filled from the stream's event tables. DOWN opens the surf
  // guide, GUIDE its information, GUIDE again closes it; GUIDE opens the
  // programme guide, GUIDE closes it.
  walk(r, {{"", kDigit2, "(APP:ActiveApp: key 12)\n", "", ""},
           {"", kEnter, "(APP:ActiveApp: channel 10.1 acquired)\n", "", ""}});
  ASSERT_TRUE(r.wait_for("tvapp: middleware event 22 (56 bytes)\n")) << "10.1's guide: " << r.out();
  walk(r, {{"", kDown, "(APP:SurfGuide: ShowChannel 10.1)\n", "Garden Hour", "surf-guide"},
           {"", kGuide, "(APP:SurfGuide: information shown)\n", "Gardeners answer", "surf-guide-information"},
           {"", kGuide, "(APP:SurfGuide: closed)\n", "", ""}});
  // The guide once the channel banner has gone (the guide would lie over it).
  const std::string show = "(APP:ChannelBanner: Show type ", closed = "(APP:ProgramManager: banner closed)\n";
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        const std::string out = r.out();
        const size_t shown = out.rfind(show), gone = out.rfind(closed);
        return shown == std::string::npos || (gone != std::string::npos && gone > shown);
      },
      "the channel banner's close"))
      << r.out();
  walk(r, {{"", kGuide, "(APP:EPGDialog: ShowChannel 10.1)\n", "Garden Hour", "guide"},
           {"", kGuide, "(APP:EPGDialog: closed)\n", "", ""}});
  steps.clear();
  // The factory menu's three pages: CONNECT opens it on its first, each
  // Next (RIGHT from Exit, then OK) turns a page.
  steps.push_back({"cn", k, "(APP:ActiveApp: key 81)\n", "S/N", "factory-version"});
  steps.push_back({"r", k, "", "", ""});
  steps.push_back({"ok", k, "trace: FactoryDialog: page 2\n", "Auto Calibrate", "factory-adc-correction"});
  steps.push_back({"r", k, "", "", ""});
  steps.push_back({"ok", k, "trace: FactoryDialog: page 3\n", "Map ID", "factory-channel-map"});
  walk(r, steps);
  check_layout(true);
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
  read_all();
}

// The media browser on a stick plugged at start into a finished setup:
// the stick's scan dialog once it has counted the files, UP twice to its
// Photos button (its message names the focused button) and OK the photo
// grid, INFO the focused photo's information, MUSIC the music list, INFO
// the song's information, OK the song playing in the player's strip;
// PHOTO the grid again and OK the photo's options, RIGHT to their Done button and INFO the photo's information
// beside them.
TEST_F(TvappGallery, MediaBrowserScreensAreShotAndReadAndShowNoLooksPlaceholder) {
  std::string image, log;
  ASSERT_TRUE(usb_stick(dir_ + "/stick", &image, &log)) << log;
  ASSERT_NO_FATAL_FAILURE(finish_setup());
  GalleryRun m(set_args(" --usb " + image), files_, report_, 600);
  ASSERT_TRUE(m.wait_for("picocom -b 115200 ")) << m.out();
  ASSERT_TRUE(m.wait_for("trace: media scan status: scan done\n")) << m.out();
  walk(m, {{"", -1, "", "USB device scanned", "media-scan-dialog"},
           {"", kUp, "", "Press OK to open: Music", ""},
           {"", kUp, "", "Press OK to open: Photos", ""},
           {"", kEnter, "(APP:ActiveApp: media browser in mode 1)\n", "a_plain.jpg", "media-photos"},
           {"", kInfo, "", "Dimensions", "media-photo-information"},
           {"", kMusic, "(APP:ActiveApp: media browser in mode 2)\n", "No song playing", "media-music"},
           {"", kInfo, "", "Bit rate", "media-music-information"},
           {"", kEnter, "trace: music play the chosen song ", "-00:00:0", "media-music-playing"},
           {"", kPhoto, "(APP:ActiveApp: media browser in mode 1)\n", "a_plain.jpg", ""},
           {"", kEnter, "", "Done", "media-photo-options"}});
  // RIGHT to Done (the dialog centred in the grid, its Done button on the canvas at (615, 367)-(708, 397)): its
  // face in the focused cyan inside its own frame, its hint on the message line. INFO then opens the photo's
  // information beside the dialog, every letter of it read.
  const KitBox done_face{620, 371, 703, 393}, done_rim{615, 367, 708, 369};
  const Picture done = walk_until(m, {"", kRight, "", "Close this window.", "media-photo-options-done"},
                                  [&](const Picture& p) { return count_in(p, done_face, cyan) > area(done_face) / 2; });
  EXPECT_EQ(count_in(done, done_rim, cyan), 0) << "the Done button's frame round its face";
  EXPECT_GT(count_in(done, done_rim, [](uint32_t c) { return (c >> 8 & 0xFF) > 0x90; }), area(done_rim) / 2)
      << "the frame's light rim";
  walk(m, {{"", kInfo, "", "Dimensions", "media-photo-options-information"}});
  check_layout(false);
  m.signal(SIGTERM);
  EXPECT_EQ(m.wait_exit(), 255);
  read_all();
}

}  // namespace
