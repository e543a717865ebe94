// The coefficient-set search and the polyphase resampler.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "hwaccess/hkd/ovl/filter/filter.h"

namespace {

VideoCoefSet keyed(int32_t key) {
  VideoCoefSet s{};
  s.kind = 14;
  s.key = key;
  return s;
}

TEST(VideoCoefPick, TheNearestRatioWinsTheFirstOfEquals) {
  // The ratios of the default ten-tap table, a skipped 0 and the end.
  const std::array<VideoCoefSet, 7> table = {keyed(4096),  keyed(0),     keyed(6144),     keyed(8192),
                                             keyed(11264), keyed(16384), keyed(VCOEF_END)};
  const struct {
    uint32_t ratio;
    int32_t count;
    int index;  // -1: none
  } cases[] = {
      {7000, -1, 2},   // |7000 - 6144| = 856 < |7000 - 8192| = 1192
      {8192, -1, 3},   // 2:1 at fuzz 100: 409600 / 50
      {7168, -1, 2},   // halfway: the first of equals
      {0, -1, 0},      // 0 keys are skipped, not matched
      {20000, -1, 5},  // beyond the last
      {20000, 3, 2},   // only the first three sets are searched
      {20000, 0, -1},  // a count of 0 searches none
  };
  for (const auto& c : cases) {
    const VideoCoefSet* s = PickVideoCoefSet({c.ratio, c.count, table.data()});
    EXPECT_EQ(s, c.index < 0 ? nullptr : &table[c.index]) << "ratio " << c.ratio << " count " << c.count;
  }
  EXPECT_EQ(PickVideoCoefSet({4096, -1, nullptr}), nullptr);
  const VideoCoefSet end = keyed(VCOEF_END);
  EXPECT_EQ(PickVideoCoefSet({4096, -1, &end}), nullptr);
}

TEST(FilterChangeSize, FivePhasesOfFourTapsBecomeSeventeenOfTenCentred) {
  std::array<int16_t, 20> from{};
  for (int i = 0; i < 20; ++i) from[i] = static_cast<int16_t>(100 + i);
  std::array<int16_t, 170> to;
  to.fill(77);
  const HfwVE_Filter source = {5, 4, 1, 20, from.data()};
  HfwVE_Filter target = {17, 10, 1, 170, to.data()};
  ASSERT_EQ(HfwVE_FilterChangeSize(&source, &target), 1u);
  for (uint32_t i = 0; i < 17; ++i) {
    const uint32_t row = 4 * i / 16;  // (5 - 1) x i / (17 - 1)
    for (uint32_t t = 0; t < 10; ++t) {
      const int16_t want = t >= 3 && t < 7 ? from[row * 4 + t - 3] : 0;
      EXPECT_EQ(to[i * 10 + t], want) << "phase " << i << " tap " << t;
    }
  }
  // A finer scale multiplies; one phase takes the first.
  std::array<int16_t, 4> one{};
  HfwVE_Filter single = {1, 4, 16, 4, one.data()};
  ASSERT_EQ(HfwVE_FilterChangeSize(&source, &single), 1u);
  EXPECT_EQ(std::vector<int16_t>(one.begin(), one.end()), (std::vector<int16_t>{1600, 1616, 1632, 1648}));
  // Nine phases to seventeen: phase i repeats phase i / 2.
  std::array<int16_t, 90> nine{};
  for (int i = 0; i < 90; ++i) nine[i] = static_cast<int16_t>(i);
  std::array<int16_t, 170> seventeen{};
  const HfwVE_Filter nine_desc = {9, 10, 1, 90, nine.data()};
  HfwVE_Filter seventeen_desc = {17, 10, 1, 170, seventeen.data()};
  ASSERT_EQ(HfwVE_FilterChangeSize(&nine_desc, &seventeen_desc), 1u);
  for (uint32_t i = 0; i < 17; ++i) EXPECT_EQ(seventeen[i * 10 + 4], nine[(i / 2) * 10 + 4]) << "phase " << i;
}

TEST(FilterChangeSize, ErrorsComeInTheOrder2346And5AndTouchNothing) {
  std::array<int16_t, 20> from{};
  from.fill(5);
  std::array<int16_t, 170> to;
  const HfwVE_Filter good = {5, 4, 1, 20, from.data()};
  const HfwVE_Filter empty = {0, 4, 1, 0, from.data()};
  const HfwVE_Filter scale0 = {5, 4, 0, 20, from.data()};
  const HfwVE_Filter odd = {5, 3, 1, 15, from.data()};
  const HfwVE_Filter coarse = {5, 4, 16, 20, from.data()};
  const struct {
    const HfwVE_Filter* source;
    HfwVE_Filter target;
    uint32_t result;
  } cases[] = {
      // clang-format off
      {nullptr, {17, 10, 1, 170, to.data()}, 2},
      {&empty,  {17, 10, 1, 170, to.data()}, 3},
      {&scale0, {17, 10, 1, 170, to.data()}, 3},
      {&good,   {0, 10, 1, 170, to.data()},  4},  // no phases
      {&good,   {17, 2, 1, 170, to.data()},  4},  // fewer taps
      {&coarse, {17, 10, 1, 170, to.data()}, 4},  // a coarser scale
      {&good,   {17, 10, 16, 170, nullptr},  4},  // no coefficients
      {&odd,    {17, 10, 1, 170, to.data()}, 6},  // the tap parity differs
      {&odd,    {17, 10, 1, 10, to.data()},  6},  // parity before capacity
      {&good,   {17, 10, 1, 169, to.data()}, 5},  // one coefficient short
      // clang-format on
  };
  for (const auto& c : cases) {
    to.fill(77);
    HfwVE_Filter target = c.target;
    EXPECT_EQ(HfwVE_FilterChangeSize(c.source, &target), c.result);
    for (int16_t v : to) ASSERT_EQ(v, 77) << "result " << c.result;
  }
  EXPECT_EQ(HfwVE_FilterChangeSize(&good, nullptr), 2u);
  // A scale of 3 over 2 is not a whole multiple.
  const HfwVE_Filter two = {5, 4, 2, 20, from.data()};
  HfwVE_Filter three = {17, 10, 3, 170, to.data()};
  EXPECT_EQ(HfwVE_FilterChangeSize(&two, &three), 4u);
}

}  // namespace
