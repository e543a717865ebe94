// The host panel's PNG: the screen's frame as ImageMagick reads it back,
// and the refusals that leave no file behind.
#include "platform/board/host_panel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/board/board_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/screen_model.h"

namespace {

// ImageMagick's reading of a picture as 8-bit RGB bytes, and its size.
bool read_back(const std::string& path, std::string* rgb, std::string* size) {
  auto run = [](const std::string& command, std::string* out) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char buffer[65536];
    size_t n;
    out->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out->append(buffer, n);
    return pclose(p) == 0;
  };
  return run("/usr/bin/convert " + path + " -depth 8 rgb:-", rgb) &&
         run("/usr/bin/identify -format '%wx%h %[channels]' " + path, size);
}

using HostPanel = boardtest::Board;

TEST_F(HostPanel, ThePictureHoldsTheScreensFrame) {
  constexpr uint32_t kPixels = 0x03000000;
  chip::screen::set_background(0x102030);
  chip::reg_poke(0x1004, 0 << 16 | 200);
  chip::reg_poke(0x1008, 6u << 16 | 208);
  chip::reg_poke(0x1034, 100);
  chip::reg_poke(0x1100, 1);
  chip::reg_poke(0x1104, 7u << 16 | 5);
  chip::reg_poke(0x100C, 1u << 16 | 201);
  chip::reg_poke(0x1010, 6u << 16 | 208);
  chip::reg_poke(0x1118, kPixels);
  chip::reg_poke(0x111C, 1u << 7);
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 7; ++x) {
      const uint32_t v = 0xFF000000u | (x * 36) << 16 | (y * 60) << 8 | (x * y * 9);
      std::memcpy(chip::kernel_view(kPixels + y * 128 + x * 4, 4), &v, 4);
    }
  }
  const std::string path = root_ + "/shot.png";
  ASSERT_EQ(board::panel_write_png(path.c_str(), 9, 7), 0) << std::strerror(errno);
  std::string rgb, size;
  ASSERT_TRUE(read_back(path, &rgb, &size));
  EXPECT_EQ(size, "9x7 srgb");
  std::vector<uint32_t> frame(9 * 7);
  ASSERT_EQ(chip::screen::compose(9, 7, frame.data()), 0);
  ASSERT_EQ(rgb.size(), frame.size() * 3);
  for (size_t i = 0; i < frame.size(); ++i) {
    const uint32_t got = static_cast<uint8_t>(rgb[3 * i]) << 16 | static_cast<uint8_t>(rgb[3 * i + 1]) << 8 |
                         static_cast<uint8_t>(rgb[3 * i + 2]);
    ASSERT_EQ(got, frame[i]) << "pixel " << i % 9 << "," << i / 9;
  }
  EXPECT_EQ(frame[0], 0x102030u) << "the background at (0, 0)";
  EXPECT_EQ(frame[9 * 2 + 3], static_cast<uint32_t>(2 * 36 << 16 | 1 * 60 << 8 | 2 * 1 * 9)) << "source (2, 1)";
  struct stat st;
  EXPECT_NE(stat((path + ".part").c_str(), &st), 0) << "no temporary file is left";
}

// The panel's power lines (GPIO group 14's direction and output, the LVDS
// power, the backlight PWM) against what a screenshot shows: the frame while
// nothing drives them (the reset state) and while all three are on, black
// while any one is off, the frame again when board control switches them on.
TEST_F(HostPanel, ThePictureIsBlackWhileThePanelsPowerOrBacklightIsOff) {
  chip::screen::set_background(0x102030);
  const std::string path = root_ + "/lines.png";
  std::vector<uint32_t> frame(9 * 7);
  auto shows = [&](const char* what) {
    SCOPED_TRACE(what);
    std::string rgb, size;
    EXPECT_EQ(board::panel_write_png(path.c_str(), 9, 7), 0) << std::strerror(errno);
    EXPECT_TRUE(read_back(path, &rgb, &size));
    EXPECT_EQ(board::panel_compose(9, 7, frame.data()), 0);
    return rgb.size() == 9 * 7 * 3
               ? (static_cast<uint8_t>(rgb[0]) << 16 | static_cast<uint8_t>(rgb[1]) << 8 | static_cast<uint8_t>(rgb[2]))
               : 0xFFFFFFFFu;
  };
  auto set = [](uint32_t reg, uint32_t bits, bool on) {
    chip::reg_poke(reg, on ? chip::reg_peek(reg) | bits : chip::reg_peek(reg) & ~bits);
  };
  auto lines = [&](bool lcd, bool lvds, bool backlight) {
    set(0xCA4, 0x04, true);  // board control's output
    set(0xCA8, 0x04, lcd);
    set(0x17A4, 1u << 28, lvds);
    set(0x179C, 0x30855, backlight);
  };
  EXPECT_TRUE(board::panel_lit()) << "nothing drives the panel at reset";
  EXPECT_EQ(shows("reset"), 0x102030u);
  EXPECT_EQ(frame[0], 0x102030u);
  struct Case {
    const char* name;
    bool lcd, lvds, backlight, lit;
  };
  // clang-format off
  constexpr Case kCases[] = {
      {"all off (board control's start)", false, false, false, false},
      {"all on",                          true,  true,  true,  true},
      {"backlight off",                   true,  true,  false, false},
      {"LVDS off",                        true,  false, true,  false},
      {"LCD power off",                   false, true,  true,  false},
      {"on again (the wake)",             true,  true,  true,  true},
  };
  // clang-format on
  for (const Case& c : kCases) {
    lines(c.lcd, c.lvds, c.backlight);
    EXPECT_EQ(board::panel_lit(), c.lit) << c.name;
    EXPECT_EQ(shows(c.name), c.lit ? 0x102030u : 0u) << c.name;
    EXPECT_EQ(std::count(frame.begin(), frame.end(), c.lit ? 0x102030u : 0u), 9 * 7) << c.name;
  }
  // Only the backlight's enable bits count: the duty byte and a strobe's bits alone leave it off.
  lines(true, true, false);
  chip::reg_poke(0x179C, 0x000300FF);
  EXPECT_FALSE(board::panel_lit());
}

TEST_F(HostPanel, ARefusedPictureLeavesNoFile) {
  const std::string missing = root_ + "/no/such/folder/shot.png";
  EXPECT_EQ(board::panel_write_png(missing.c_str(), 9, 7), -1);
  EXPECT_EQ(errno, ENOENT);
  const std::string path = root_ + "/shot.png";
  EXPECT_EQ(board::panel_write_png(path.c_str(), 0, 7), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(board::panel_write_png(path.c_str(), 5000, 7), -1);
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_NE(stat((path + ".part").c_str(), &st), 0);
}

TEST_F(HostPanel, AFailedWriteReportsItsOwnError) {
  // The picture's temporary file is a full device: the write's own error
  // (no space left) comes back, not a general input/output error.
  const std::string path = root_ + "/full.png";
  ASSERT_EQ(symlink("/dev/full", (path + ".part").c_str()), 0) << std::strerror(errno);
  EXPECT_EQ(board::panel_write_png(path.c_str(), 9, 7), -1);
  EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

}  // namespace
