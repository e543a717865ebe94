// The panel window's key table: each desktop key's remote command, as
// docs/REMOTE_KEYS.md lists it, and the set's key code that board control's
// IR map gives that command.
#include "tvapp/host_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/board/ir_fifo.h"
#include "platform/desktop/desktop_window.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/host_console.h"

namespace {

struct DocRow {
  std::string key, remote;
  unsigned command;
  std::string kova;
};

// The rows of the document's table: "| key | remote key | 0xNN | `KOVA_KEY_...` |".
std::vector<DocRow> documented_rows() {
  std::ifstream in(VYR_SOURCE_DIR "/docs/REMOTE_KEYS.md");
  std::vector<DocRow> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    for (size_t bar = line.find('|', at); bar != std::string::npos; at = bar + 1, bar = line.find('|', at)) {
      std::string cell = line.substr(at, bar - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    unsigned command = 0;
    if (cells.size() != 4 || std::sscanf(cells[2].c_str(), "0x%x", &command) != 1) continue;
    const std::string kova = cells[3].size() > 2 ? cells[3].substr(1, cells[3].size() - 2) : "";
    rows.push_back({cells[0], cells[1], command, kova});
  }
  return rows;
}

TEST(HostWindowKeys, TheDocumentsTableIsTheWindowsAndEachCommandGivesItsKey) {
  uint32_t count = 0;
  const HostWindowKey* keys = host_window_keys(&count);
  const std::vector<DocRow> rows = documented_rows();
  ASSERT_EQ(rows.size(), count) << "one row of the document per key of the table";
  std::set<int32_t> seen;
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(keys[i].key_name);
    EXPECT_EQ(rows[i].key, keys[i].key_name);
    EXPECT_EQ(rows[i].remote, keys[i].remote_key);
    EXPECT_EQ(rows[i].command, keys[i].command);
    EXPECT_TRUE(seen.insert(keys[i].key).second) << "a desktop key maps to one command";
    EXPECT_EQ(host_window_command(keys[i].key), keys[i].command);
    // The set's key code of the command, through board control's IR map.
    const uint32_t kova = bcm_ir_keymap[keys[i].command];
    EXPECT_GE(kova, 2u) << "a key the IR thread dispatches";
    EXPECT_EQ(rows[i].kova, bcm_key_Name(kova));
  }
}

TEST(HostWindowKeys, TheRequiredKeysAreTheRemotesAndOthersMapToNothing) {
  struct Case {
    int32_t key;
    int command;
  };
  const Case cases[] = {
      {desktop::kKeyUp, 0x98},
      {desktop::kKeyDown, 0x42},
      {desktop::kKeyLeft, 0xB8},
      {desktop::kKeyRight, 0xF8},
      {desktop::kKeyEnter, 0x78},
      {desktop::kKeyEscape, 0x28},
      {'0', 0xA8},
      {'5', 0xB0},
      {'9', 0x48},
      {'m', 0x58},
      {'M', -1},
      {'q', -1},
      {desktop::kKeyHome, -1},
      {desktop::kKeyF1 + 3, -1},
      {desktop::kKeyNone, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(host_window_command(c.key), c.command) << c.key;
  // The NEC word of MENU, as the receiver takes it.
  EXPECT_EQ(board::ir_code(0x58), 0x00FF58A7u);
}

// The window's remote sends one code a frame, as the remote does: keys the desktop hands over at once (pressed while
// the window composed a frame) go out one frame apart, in the order pressed, since board control's IR thread drops a
// code that comes while it still handles the one before. A key held down sends its repeat code a frame after its
// press went out and a frame after each repeat, until it is released or another key is pressed.
TEST(HostWindowRemote, SendsOneCodeAFrameInTheOrderPressedAndRepeatsTheHeldKeyAfterItsPress) {
  using Clock = HostRemote::Clock;
  using std::chrono::milliseconds;
  const milliseconds frame = HostRemote::kFrame;
  EXPECT_EQ(frame, milliseconds(108)) << "the remote's frame";
  const Clock::time_point t0 = Clock::now();
  HostRemote remote;
  uint32_t code = 0;
  EXPECT_FALSE(remote.Next(t0, &code)) << "nothing pressed";
  EXPECT_EQ(remote.Due(), Clock::time_point::max());
  // The PIN's last digit, DOWN and OK handed over together, each released at once.
  for (const auto& [key, command] :
       {std::pair{int32_t{'0'}, 0xA8}, {desktop::kKeyDown, 0x42}, {desktop::kKeyEnter, 0x78}}) {
    remote.Press(key, static_cast<uint8_t>(command));
    remote.Release(key);
  }
  std::vector<std::pair<int64_t, uint32_t>> sent;  // (ms after t0, code)
  for (int64_t ms = 0; ms <= 1000; ++ms) {
    if (remote.Next(t0 + milliseconds(ms), &code)) sent.emplace_back(ms, code);
  }
  const std::vector<std::pair<int64_t, uint32_t>> paced = {
      {0, board::ir_code(0xA8)}, {108, board::ir_code(0x42)}, {216, board::ir_code(0x78)}};
  EXPECT_EQ(sent, paced) << "one code a frame, in the order pressed, no repeat of a released key";
  EXPECT_TRUE(remote.Idle());
  EXPECT_EQ(remote.Due(), Clock::time_point::max());

  // DOWN pressed 50 ms after the last code and held: its press waits 58 ms more, to the frame's end, and its repeats
  // follow a frame after it; a press of MENU while it is held ends its repeats.
  const Clock::time_point t1 = t0 + milliseconds(266);
  remote.Press(desktop::kKeyDown, 0x42);
  EXPECT_EQ(remote.Due(), t0 + milliseconds(216) + frame);
  sent.clear();
  for (int64_t ms = 0; ms <= 500; ++ms) {
    if (remote.Next(t1 + milliseconds(ms), &code)) sent.emplace_back(ms, code);
  }
  remote.Press('m', 0x58);
  for (int64_t ms = 501; ms <= 800; ++ms) {
    if (remote.Next(t1 + milliseconds(ms), &code)) sent.emplace_back(ms, code);
  }
  const std::vector<std::pair<int64_t, uint32_t>> held = {
      {58, board::ir_code(0x42)}, {166, board::kIrRepeat},     {274, board::kIrRepeat}, {382, board::kIrRepeat},
      {490, board::kIrRepeat},    {598, board::ir_code(0x58)}, {706, board::kIrRepeat}};
  EXPECT_EQ(sent, held);
  // MENU released within the frame after its repeat: no repeat follows.
  remote.Release('m');
  EXPECT_FALSE(remote.Next(t1 + milliseconds(814), &code)) << "a repeat of a released key";
  EXPECT_TRUE(remote.Idle());
  EXPECT_EQ(remote.Due(), Clock::time_point::max());
}

// The document's key words ("| `word` | `KOVA_KEY_...` |") are board control's, every one of its key table, each
// naming its key.
TEST(HostConsoleKeys, TheDocumentsKeyWordsAreTheKeyTablesEveryWord) {
  std::ifstream in(VYR_SOURCE_DIR "/docs/REMOTE_KEYS.md");
  std::vector<std::pair<std::string, std::string>> documented;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| `", 0) != 0) continue;
    const size_t a = 3, b = line.find("` | `", a);
    if (b == std::string::npos || line.size() < b + 7 || line.compare(line.size() - 3, 3, "` |") != 0) continue;
    documented.emplace_back(line.substr(a, b - a), line.substr(b + 5, line.size() - 3 - (b + 5)));
  }
  std::vector<std::pair<std::string, std::string>> table;
  for (const bcm_key_entry& e : bcm_key_table) {
    if (e.length == 0 || std::string(e.name) == "KOVA_KEY_INVALID") continue;
    table.emplace_back(e.word, e.name);
  }
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(documented, table) << "docs/REMOTE_KEYS.md's key words, in the key table's order";
}

// With no display named (neither DISPLAY nor WAYLAND_DISPLAY), the window
// layer answers so at once, for the probe and for the window itself, and
// tries no video driver of SDL's.
TEST(HostWindowDisplay, WithoutADisplayNamedNoWindowOpens) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* v = std::getenv(name)) kept.emplace_back(name, v);
    unsetenv(name);
  }
  EXPECT_EQ(desktop::display_name(), "");
  std::string why;
  EXPECT_EQ(desktop::probe(&why), -1);
  EXPECT_EQ(why, "there is no display (DISPLAY is not set)");
  why.clear();
  EXPECT_EQ(desktop::open("Vyr TV", 1280, 720, &why), -1);
  EXPECT_EQ(why, "there is no display (DISPLAY is not set)");
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
}

// The host program's console lines (the window thread's among them): the prefix and the text as one line.
TEST(HostConsole, WritesTvappAndTheFormattedTextOnTheStandardOutput) {
  testing::internal::CaptureStdout();
  std::printf("[");
  const int n = host_console("%s %d %02X%%\n", "window", 7, 0xA);
  std::printf("]");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[tvapp: window 7 0A%\n]");
  EXPECT_EQ(n, 20);
}

}  // namespace
