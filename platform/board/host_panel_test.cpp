// The host panel's PNG: the screen's frame as ImageMagick reads it back,
// and the refusals that leave no file behind.
#include "platform/board/host_panel.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/board/board_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/screen_model.h"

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

}  // namespace
