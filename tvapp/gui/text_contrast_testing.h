// A text's contrast as a picture shows it, for tests, with no dependency of
// its own: the GUI's screen tests (on the panel's screenshot) and the
// running set's gallery (on its screenshots) hold every text to one
// measure by it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace guitest {

// A colour's relative luminance (0xRRGGBB, sRGB channels made linear) and the contrast ratio of two colours,
// (lighter + 0.05) / (darker + 0.05), from 1 to 21, as legibility rules measure a text against its ground.
inline double luminance(uint32_t c) {
  double l = 0;
  const double weights[3] = {0.0722, 0.7152, 0.2126};  // blue, green, red
  for (int i = 0; i < 3; ++i) {
    const double v = static_cast<double>((c >> (8 * i)) & 0xFF) / 255.0;
    l += weights[i] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}
inline double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the points a text (or a mark) adds over its ground whose contrast the ink's reaches: a stroke's
// core, which the letters' own points reach, not the single farthest point, which may be an icon's, a bevel's or
// a picture's lying beside the letters. A point is added when it stands off its ground by more than kStandsOff.
constexpr double kInkPercentile = 0.9;
constexpr double kStandsOff = 1.1;

// Of the points added over their ground, each with its contrast against the ground there and its colour: the
// contrast that kInkPercentile of them reach no further than, that point's colour in `ink`. 1, `ink` untouched,
// when there are none.
inline double ink_contrast(std::vector<std::pair<double, uint32_t>> added, uint32_t* ink) {
  if (added.empty()) return 1;
  std::sort(added.begin(), added.end());
  const size_t pick =
      std::min(added.size() - 1, static_cast<size_t>(kInkPercentile * static_cast<double>(added.size())));
  if (ink) *ink = added[pick].second;
  return added[pick].first;
}

// A text's contrast over the part of a picture (`pixels`, 0xRRGGBB or 0xAARRGGBB, `width` a row, row by row) its
// letters take, the picture's points x1 <= x < x2, y1 <= y < y2 (cut to the picture). The ground of each column
// of that part is the most common colour there (the letters cover the lesser part of a column; grounds that change
// across the text, a picture's bars behind a translucent panel, each count under their own letters). The ink is
// taken from the points the text adds over its ground (ink_contrast), leaving out the straight lines a glyph never
// draws: a run of one colour longer than the part is high, or from its top to its bottom (a focus ring's or a
// bevel's edges). 0 when the part is empty; 1 when nothing stands off the ground. `ground` is the part's most
// common colour (on a graded ground, which has no one colour, it may be the ink's), `ink` the point taken (of it
// and its column's ground, the one farther from `ground`; `ground` when none is).
inline double text_contrast(const std::vector<uint32_t>& pixels, int32_t width, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, uint32_t* ground = nullptr, uint32_t* ink = nullptr) {
  const int32_t height = width > 0 ? static_cast<int32_t>(pixels.size() / static_cast<size_t>(width)) : 0;
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, width), y2 = std::min(y2, height);
  if (x2 <= x1 || y2 <= y1) return 0;
  const int32_t w = x2 - x1, h = y2 - y1;
  auto at = [&](int32_t x, int32_t y) {
    return pixels[static_cast<size_t>(y1 + y) * static_cast<size_t>(width) + static_cast<size_t>(x1 + x)] & 0xFFFFFF;
  };
  auto most_common = [](std::vector<uint32_t> colours) {
    std::sort(colours.begin(), colours.end());
    uint32_t mode = colours[0];
    size_t best = 0;
    for (size_t i = 0; i < colours.size();) {
      size_t j = i;
      while (j < colours.size() && colours[j] == colours[i]) ++j;
      if (j - i > best) best = j - i, mode = colours[i];
      i = j;
    }
    return mode;
  };
  // The length of the run of one colour each point lies in, along its row and along its column.
  std::vector<int32_t> across(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::vector<int32_t> down(across.size());
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0, end; x < w; x = end) {
      for (end = x; end < w && at(end, y) == at(x, y);) ++end;
      for (int32_t k = x; k < end; ++k) across[static_cast<size_t>(y * w + k)] = end - x;
    }
  }
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0, end; y < h; y = end) {
      for (end = y; end < h && at(x, end) == at(x, y);) ++end;
      for (int32_t k = y; k < end; ++k) down[static_cast<size_t>(k * w + x)] = end - y;
    }
  }
  std::vector<uint32_t> all(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) all[static_cast<size_t>(y * w + x)] = at(x, y);
  const uint32_t mode = most_common(all);
  // Each added point with its contrast, and as its colour the one of the pair (the point, its column's ground)
  // farther from the part's ground: the ink, also in a column a stem fills the most of.
  std::vector<std::pair<double, uint32_t>> added;
  for (int32_t x = 0; x < w; ++x) {
    std::vector<uint32_t> column;
    for (int32_t y = 0; y < h; ++y) column.push_back(at(x, y));
    const uint32_t behind = most_common(column);
    for (int32_t y = 0; y < h; ++y) {
      const size_t i = static_cast<size_t>(y * w + x);
      const uint32_t c = column[static_cast<size_t>(y)];
      if (across[i] > h || down[i] >= h - 1) continue;
      const double k = contrast(c, behind);
      if (k > kStandsOff) added.emplace_back(k, contrast(c, mode) >= contrast(behind, mode) ? c : behind);
    }
  }
  if (ground) *ground = mode;
  if (ink) *ink = mode;
  return ink_contrast(std::move(added), ink);
}

}  // namespace guitest
