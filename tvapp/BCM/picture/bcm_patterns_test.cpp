// Factory test patterns in scripted capture buffers (host memory standing
// in for aperture 1), compared as PNG files with pictures that Debian's
// ImageMagick draws from the pattern descriptions; and the run-in cycle.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/picture/bcm_tuning_testing.h"

namespace {

using tuningtest::of;
using tuningtest::script;
using V = std::vector<int32_t>;
using VV = std::vector<V>;

// The full line width keeps the bar arithmetic real, while 96 lines keep the memory and the
// pictures small. A line takes 5464 bytes.
constexpr uint32_t kWidth = 1366, kHeight = 96, kStride = kWidth * 4;
constexpr uint32_t kBufferBytes = kStride * kHeight;
// Space after each buffer that no pattern may touch; it keeps kFiller unless something is drawn
// past the end.
constexpr uint32_t kGuard = 4096;
constexpr uint8_t kFiller = 0xEE;

// Returns standard output and standard error together. ImageMagick's compare prints its metric on
// standard error, and a complaint from convert breaks the comparisons with an empty string.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

class Patterns : public tuningtest::TuningBoard {
 protected:
  // Lays out two buffers, each followed by its guard, and scripts a signal of exactly the buffer's
  // size, so nothing is clipped unless a test changes it.
  void SetUp() override {
    TuningBoard::SetUp();
    if (HasFatalFailure()) return;
    memory_.assign(2 * (kBufferBytes + kGuard), kFiller);
    // Taken after the assign, which may move the vector's storage; memory_ must not be resized
    // from here on.
    script().aperture = memory_.data();
    script().buffer_offsets = {0, kBufferBytes + kGuard};
    script().stride = kStride;
    script().window_height = kHeight;
    script().signal_width = kWidth;
    script().signal_height = kHeight;
  }

  // The pixel (red, green, blue) of buffer b at (x, y); alpha must be 255.
  uint32_t rgb(uint32_t b, uint32_t x, uint32_t y) const {
    const uint8_t* p = memory_.data() + b * (kBufferBytes + kGuard) + y * kStride + x * 4;
    EXPECT_EQ(p[3], 255) << x << "," << y;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  // Buffer b as a PNG file (through a PPM dump).
  std::string dump(uint32_t b, const std::string& name) const {
    const std::string ppm = host("/tmp/" + name + ".ppm"), png = host("/tmp/" + name + ".png");
    std::filesystem::create_directories(std::filesystem::path(ppm).parent_path());
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        // Reading through rgb() also checks the alpha of every pixel, which the PPM format has no
        // place for.
        const uint32_t c = rgb(b, x, y);
        const char px[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
        out.write(px, 3);
      }
    out.close();
    EXPECT_EQ(run("/usr/bin/convert " + ppm + " " + png), "");
    return png;
  }
  // The golden picture: ImageMagick's filled rectangles on black.
  std::string golden(const std::string& draws, const std::string& name) const {
    const std::string png = host("/tmp/" + name + "-golden.png");
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    // With +antialias ImageMagick doesn't smooth edges, so each pixel is one pure colour and can
    // be compared exactly.
    EXPECT_EQ(run("/usr/bin/convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                  " xc:black +antialias " + draws + png),
              "");
    return png;
  }
  // ImageMagick's rectangle includes both corners, as bcm_pg_FillRect does, so the same
  // coordinates cover the same pixels. The trailing space lets the pieces be joined into one
  // command line.
  static std::string rect(int x0, int y0, int x1, int y1, uint32_t r, uint32_t g, uint32_t b) {
    return "-fill 'rgb(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
           ")' -draw 'rectangle " + std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
           std::to_string(y1) + "' ";
  }
  // The AE metric counts the pixels that differ, so "0" means equal pictures; null: throws the
  // difference picture away.
  static std::string differing(const std::string& a, const std::string& b) {
    return run("/usr/bin/compare -metric AE " + a + " " + b + " null:");
  }

  std::vector<uint8_t> memory_;
};

// Repeats the pattern arithmetic and the drawing order, since neighbouring rectangles share an
// edge and the later one wins there. With H = 96 the bands of pattern 2 meet at rows 64 and 72.
TEST_F(Patterns, ColourBarsAndRampEqualTheirGoldenPictures) {
  const int W = kWidth, H = kHeight;
  std::string bars8;
  const uint32_t c8[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (int i = 0; i < 8; ++i) bars8 += rect(i * (W / 8), 0, (i + 1) * (W / 8), H, c8[i][0], c8[i][1], c8[i][2]);

  const int n = W / 7, r1 = 2 * H / 3, r2 = r1 + H / 12, q = 5 * n / 4, t = n / 3;
  const uint32_t top[7][3] = {{206, 206, 206}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
  // clang-format off
  const uint32_t mid[7][3] = {{0, 0, 255}, {20, 20, 20}, {255, 0, 255}, {20, 20, 20},
                              {0, 255, 255}, {20, 20, 20}, {206, 206, 206}};
  // clang-format on
  std::string bars7;
  for (int i = 0; i < 7; ++i) bars7 += rect(i * n, 0, (i + 1) * n, r1, top[i][0], top[i][1], top[i][2]);
  for (int i = 0; i < 7; ++i) bars7 += rect(i * n, r1, (i + 1) * n, r2, mid[i][0], mid[i][1], mid[i][2]);
  bars7 += rect(0, r2, q, H, 8, 62, 90) + rect(q, r2, 2 * q, H, 255, 255, 255) + rect(2 * q, r2, 3 * q, H, 59, 0, 126) +
           rect(3 * q, r2, 5 * n, H, 20, 20, 20) + rect(5 * n, r2, 4 * q + t, H, 0, 0, 0) +
           rect(5 * n + t, r2, 2 * (2 * q + t), H, 20, 20, 20) + rect(5 * n + 2 * t, r2, 6 * n, H, 40, 40, 40) +
           rect(6 * n, r2, 7 * n, H, 20, 20, 20);

  std::string ramp;
  for (int i = 0, x = 0; i < 256; ++i) {
    const int w = W / 256 + (i < W % 256 ? 1 : 0);
    ramp += rect(x, 0, x + w, H, i, i, i);
    x += w;
  }
  struct Case {
    int32_t pattern;
    std::string draws;
  } cases[] = {{1, bars8}, {2, bars7}, {23, ramp}};
  // The patterns follow each other without a release, so a match also shows that nothing of the
  // previous one is left.
  for (const Case& c : cases) {
    ASSERT_EQ(bcm_factory_PatternGenerate(c.pattern), 0);
    const std::string name = "pattern" + std::to_string(c.pattern);
    const std::string want = golden(c.draws, name);
    EXPECT_EQ(differing(dump(0, name), want), "0") << c.pattern;
    EXPECT_EQ(differing(dump(1, name + "b"), want), "0") << "every buffer";
  }
}

TEST_F(Patterns, RampBarsStepSixPixelsFirstThenFive) {
  ASSERT_EQ(bcm_factory_PatternGenerate(23), 0);
  std::vector<int> runs;
  // Goes one step past the line to close the last run; x == kWidth is tested first, so no pixel is
  // read there.
  for (uint32_t x = 0, start = 0; x <= kWidth; ++x)
    if (x == kWidth || rgb(0, x, 10) != rgb(0, start, 10)) {
      runs.push_back(static_cast<int>(x - start));
      start = x;
    }
  ASSERT_EQ(runs.size(), 256u);
  // 1366 = 256 * 5 + 86, so the 86 spare pixels widen the first 86 bars.
  EXPECT_EQ(std::count(runs.begin(), runs.begin() + 86, 6), 86);
  EXPECT_EQ(std::count(runs.begin() + 86, runs.end(), 5), 170);
  EXPECT_EQ(rgb(0, 0, 0), 0u);
  EXPECT_EQ(rgb(0, kWidth - 1, kHeight - 1), 0xFFFFFFu);
}

// The cross starts at 1366 / 2 = 683 and four moves of 50 bring it to 483. Twelve more would give
// -117, so the clamp has to hold it at 0.
TEST_F(Patterns, CrosshairMovesFiftyPixelsAndStopsAtTheEdge) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(bcm_factory_PatternGenerate(31), 0);
  int32_t x = 0, y = 0;
  bcm_pg_GetCrosshair(&x, &y);
  EXPECT_EQ(x, 483);
  EXPECT_EQ(y, 48);
  EXPECT_EQ(rgb(0, 483, 5), 0xFFFFFFu);
  EXPECT_EQ(rgb(0, 484, 5), 0u);
  EXPECT_EQ(rgb(1, 700, 48), 0xFFFFFFu) << "the horizontal line";
  for (int i = 0; i < 12; ++i) bcm_factory_PatternGenerate(31);
  bcm_pg_GetCrosshair(&x, &y);
  EXPECT_EQ(x, 0);
  // One open and one pause for every drawing call after the first.
  EXPECT_EQ(of("HwlVc_Open").size(), 1u);
  EXPECT_EQ(of("HwlVc_Pause"), (VV{{3}}));
  ASSERT_EQ(bcm_factory_PatternGenerate(0), 0);
  EXPECT_EQ(of("HwlVc_Resume"), (VV{{3}}));
  // Pattern 0 empties the list, and the second release below must not resume a capture that is no
  // longer paused.
  EXPECT_EQ(bcm_pg_GetBuffers(nullptr), 0u);
  ASSERT_EQ(bcm_factory_PatternGenerate(0), 0);
  EXPECT_EQ(of("HwlVc_Resume").size(), 1u) << "release without a pattern does nothing";
}

// The width is cut to 5464 / 4 = 1366 by the stride and the height to 96 by the capture window.
// The untouched guard bytes show that the fill stayed inside.
TEST_F(Patterns, ASignalLargerThanTheBufferDrawsInsideIt) {
  script().signal_width = 1920;
  script().signal_height = 1080;
  ASSERT_EQ(bcm_factory_PatternGenerate(16), 0);
  const PatternBuffer* b = nullptr;
  ASSERT_EQ(bcm_pg_GetBuffers(&b), 2u);
  EXPECT_EQ((V{static_cast<int32_t>(b[0].width), static_cast<int32_t>(b[0].height)}), (V{1366, 96}));
  EXPECT_EQ(rgb(0, kWidth - 1, kHeight - 1), 0xFFFFFFu);
  for (uint32_t i = 0; i < kGuard; ++i) ASSERT_EQ(memory_[kBufferBytes + i], kFiller) << "guard byte " << i;
  EXPECT_EQ(memory_.back(), kFiller);
}

TEST_F(Patterns, MovingBoxStopsBeforeTheNextPattern) {
  ASSERT_EQ(bcm_factory_PatternGenerate(5), 0);
  EXPECT_TRUE(bcm_pg_MovingBoxRuns());
  std::string out = bcmtest::lines([] { ASSERT_EQ(bcm_factory_PatternGenerate(16), 0); });
  EXPECT_FALSE(bcm_pg_MovingBoxRuns());
  EXPECT_NE(out.find("Stop Pattern Generate"), std::string::npos);
  // Samples on a 13 by 7 grid are enough: a late frame of the box would fill everything around its
  // 136 pixel square with black.
  for (uint32_t y = 0; y < kHeight; y += 7)
    for (uint32_t x = 0; x < kWidth; x += 13) ASSERT_EQ(rgb(0, x, y), 0xFFFFFFu) << x << "," << y;
  ASSERT_EQ(bcm_factory_PatternGenerate(5), 0);
  ASSERT_EQ(bcm_factory_PatternGenerate(255), 0);
  EXPECT_FALSE(bcm_pg_MovingBoxRuns());
}

TEST_F(Patterns, InitialisationFailuresDrawNothing) {
  script().signal_width = 0;  // the signal cannot be read
  // 3 is the value of BCM_ERR_NOT_NOW, which the generator returns whenever initialising fails.
  std::string out = bcmtest::lines([] { EXPECT_EQ(bcm_factory_PatternGenerate(16), 3); });
  EXPECT_NE(out.find("Init PG bcm_sources_GetInputVideoSignalInfo failed"), std::string::npos);
  EXPECT_EQ(memory_[0], kFiller);
  script().signal_width = kWidth;
  // One more than kBcmPatternMaxBuffers. The signal is readable again, so this failure comes from
  // the count alone.
  script().buffer_offsets.assign(11, 0);
  out = bcmtest::lines([] { EXPECT_EQ(bcm_factory_PatternGenerate(16), 3); });
  EXPECT_NE(out.find("Init PG numbuffs 11 failed"), std::string::npos);
  // The pause is the last chip call of initialising, so neither failed attempt may have reached
  // it.
  EXPECT_TRUE(of("HwlVc_Pause").empty());
}

TEST_F(Patterns, RunInCyclesTheColoursAndRestoresThePicture) {
  bcm_runin_Start();
  // Six calls are the five colours and the first one again, which shows that the cycle repeats.
  ASSERT_TRUE(boardtest::eventually([] { return of("HwlIc_PcSetPicture").size() >= 6; }));
  // The stop runs on its own thread because it waits on the board's clock, which this test has to
  // move by hand.
  std::thread stopper([] { bcm_runin_Stop(); });
  // The clock moves only once the sleeper is registered; moved earlier, the second could pass
  // before the wait begins.
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  pc::advance(1000 * bcmtest::kMs);
  stopper.join();
  // Closing the handle is the last thing the thread does, so once it is recorded the calls checked
  // below are complete.
  ASSERT_TRUE(boardtest::eventually([] { return !of("HwlIc_Close").empty(); }));
  const VV set = of("HwlIc_PcSetPicture");
  EXPECT_EQ(
      (VV(set.begin(), set.begin() + 6)),
      (VV{{16, 255, 0, 0}, {16, 0, 255, 0}, {16, 0, 0, 255}, {16, 255, 255, 255}, {16, 0, 0, 0}, {16, 255, 0, 0}}));
  EXPECT_EQ(set.back(), (V{16, 0, 0, 0}));
  EXPECT_EQ(of("HwlIc_PcMutePicture"), (VV{{1}, {0}}));
  EXPECT_EQ(of("HwlIc_Open"), (VV{{1}}));
}

// Unlike the test of the stop, nothing is awaited after bcm_runin_End: the checks follow at once
// and hold only if the thread has finished by then.
TEST_F(Patterns, TheBoardsEndReturnsWithTheRunInEndedAndThePictureBack) {
  bcm_runin_Start();
  ASSERT_TRUE(boardtest::eventually([] { return of("HwlIc_PcSetPicture").size() >= 6; }));
  bcm_runin_Start();  // running: no second thread
  bcm_runin_End();
  EXPECT_FALSE(bcm_runin_IsActive());
  // Nothing left to wait for: the thread has given the picture back.
  EXPECT_EQ(of("HwlIc_Close").size(), 1u);
  EXPECT_EQ(of("HwlIc_PcSetPicture").back(), (V{16, 0, 0, 0}));
  EXPECT_EQ(of("HwlIc_PcMutePicture"), (VV{{1}, {0}}));
  // A single open proves that the second start above made no second thread.
  EXPECT_EQ(of("HwlIc_Open"), (VV{{1}}));
  const size_t calls = of("HwlIc_PcSetPicture").size();
  bcm_runin_End();  // nothing left to end
  EXPECT_EQ(of("HwlIc_PcSetPicture").size(), calls);
}

}  // namespace
