// The caption renderer's fixed tables: the six caption areas, the font
// files of the nine fonts, each area's size table (font size and glyph
// width per edge type, font and pen size) and its metrics (fill height,
// baseline and cell width per font and pen size; the row heights), and
// the caption character set's code points.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ADCC/adcc_render.h"

namespace adccrender {

struct Area {
  uint16_t x, y, width, height;
};
// A, B narrow, B wide, C, D, sample.
// clang-format off
inline constexpr Area kAreas[ADCC_AREAS] = {
    {53, 40, 530, 399}, {114, 90, 408, 300}, {50, 90, 535, 300}, {181, 44, 602, 450}, {79, 64, 803, 450},
    {175, 45, 612, 450},
};
// clang-format on
// The sample area's fixed units (612 / 159 and 6 pixels).
inline constexpr uint32_t kSampleColumnUnit = 252251;
inline constexpr uint32_t kSampleRowUnit = 0x60000;

// Font files, relative to the program's directory, by font index.
// clang-format off
inline constexpr const char* kFontFiles[ADCC_FONTS] = {
    "fonts/cctv_sfm.ttf", "fonts/cctv_sfm.ttf", "fonts/cctv_sfp.ttf", "fonts/cctv_ssm.ttf", "fonts/cctv_ssp.ttf",
    "fonts/ashlsalt.ttf", "fonts/florsalt.ttf", "fonts/plate.ttf",   "fonts/cctv_sfm.ttf",
};
// clang-format on

// Metrics of one font per pen size: fill height, baseline, cell width.
struct Metrics {
  uint8_t fill[ADCC_PEN_SIZES];
  uint8_t baseline[ADCC_PEN_SIZES];
  uint8_t cell[ADCC_PEN_SIZES];
};
// An area's metric source: styles 1-7, the analogue font (one value for
// every pen size) with its row height, and the digital row heights.
struct MetricSource {
  Metrics styles[7];
  uint8_t analogue_fill, analogue_baseline, analogue_cell, line21_row;
  uint8_t digital_rows[ADCC_PEN_SIZES];
};

// Styles 2, 5 and 6 take the metrics of style 1 and styles 4 and 7 those
// of style 3 where no table of their own is kept.
constexpr MetricSource source(Metrics serif, Metrics sans, uint8_t af, uint8_t ab, uint8_t ac, uint8_t row, uint8_t d0,
                              uint8_t d1, uint8_t d2) {
  return {{serif, serif, sans, sans, serif, serif, sans}, af, ab, ac, row, {d0, d1, d2}};
}
inline constexpr MetricSource kMetrics[ADCC_AREAS] = {
    source({{12, 16, 21}, {12, 16, 21}, {12, 16, 16}}, {{11, 16, 21}, {11, 16, 21}, {13, 16, 16}}, 21, 21, 15, 26, 20,
           24, 28),
    source({{9, 11, 17}, {9, 11, 16}, {9, 12, 12}}, {{9, 11, 16}, {9, 11, 16}, {9, 12, 12}}, 17, 16, 12, 20, 13, 18,
           22),
    source({{9, 11, 16}, {9, 11, 16}, {13, 16, 16}}, {{9, 12, 16}, {9, 12, 16}, {12, 16, 16}}, 17, 16, 15, 20, 13, 18,
           22),
    source({{20, 23, 24}, {16, 19, 20}, {15, 17, 17}}, {{19, 22, 24}, {15, 18, 20}, {18, 18, 18}}, 25, 21, 16, 29, 27,
           30, 30),
    source({{18, 20, 23}, {14, 16, 19}, {21, 22, 23}}, {{19, 22, 24}, {15, 18, 20}, {23, 24, 24}}, 22, 18, 22, 26, 27,
           28, 30),
    source({{19, 22, 24}, {15, 18, 20}, {17, 17, 17}}, {{19, 22, 24}, {15, 18, 20}, {18, 18, 18}}, 24, 20, 16, 28, 27,
           28, 30),
};

// Size tables: one set per area, shared by the six edge types. Styles 0,
// 1, 2, 5 and 6 take the serif row, 3 and 4 the sans row, 7 and the
// analogue font their own.
constexpr void fill_sizes(AdccFontSize (&t)[ADCC_EDGE_TYPES][ADCC_FONTS], AdccFontSize serif, AdccFontSize sans,
                          AdccFontSize caps, AdccFontSize analogue) {
  for (auto& edge : t) {
    for (uint32_t f = 0; f < ADCC_FONTS; ++f) {
      edge[f] = f == 3 || f == 4 ? sans : f == 7 ? caps : f == ADCC_ANALOGUE_FONT ? analogue : serif;
    }
  }
}
struct SizeTables {
  AdccFontSize t[ADCC_AREAS][ADCC_EDGE_TYPES][ADCC_FONTS];
};
constexpr SizeTables make_sizes() {
  SizeTables s{};
  // A, B narrow, B wide, C, D, sample.
  fill_sizes(s.t[0], {{12, 16, 21}, {19, 25, 25}}, {{12, 16, 21}, {30, 38, 40}}, {{14, 17, 21}, {17, 19, 21}},
             {{17, 17, 17}, {24, 24, 24}});
  fill_sizes(s.t[1], {{9, 11, 16}, {15, 19, 23}}, {{9, 11, 16}, {24, 28, 34}}, {{10, 12, 16}, {13, 15, 19}},
             {{13, 13, 13}, {19, 19, 19}});
  fill_sizes(s.t[2], {{9, 11, 16}, {15, 19, 23}}, {{9, 11, 16}, {24, 28, 34}}, {{10, 12, 16}, {13, 15, 19}},
             {{16, 16, 16}, {24, 24, 24}});
  fill_sizes(s.t[3], {{14, 17, 20}, {24, 27, 28}}, {{14, 17, 20}, {36, 38, 40}}, {{16, 18, 20}, {19, 20, 21}},
             {{17, 17, 17}, {26, 26, 26}});
  fill_sizes(s.t[4], {{12, 15, 18}, {26, 29, 30}}, {{13, 16, 18}, {38, 40, 41}}, {{16, 18, 20}, {19, 20, 21}},
             {{17, 17, 17}, {30, 30, 30}});
  fill_sizes(s.t[5], {{14, 17, 20}, {24, 27, 28}}, {{14, 17, 20}, {36, 38, 40}}, {{16, 18, 20}, {19, 20, 21}},
             {{17, 17, 17}, {26, 26, 26}});
  return s;
}
inline constexpr SizeTables kSizes = make_sizes();
static_assert(kSizes.t[ADCC_AREA_D][0][1].size[1] == 15 && kSizes.t[ADCC_AREA_D][0][3].glyph_width[2] == 41);

// The code point drawn for a caption character code (0: no glyph, an
// empty cell); a code of the four ranges without a character gets the
// font's missing glyph (U+FFFD).
constexpr uint32_t code_point(uint32_t code) {
  if (code == 0) return 0;
  if (code == 0x7F) return 0x266A;  // the music note
  if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) return code;
  switch (code) {
    case 0x120: return 0;       // transparent space: an empty cell
    case 0x121: return 0xA0;    // non-breaking transparent space
    case 0x125: return 0x2026;  // ellipsis
    case 0x12A: return 0x160;
    case 0x12C: return 0x152;
    case 0x130: return 0x2588;  // full block
    case 0x131: return 0x2018;
    case 0x132: return 0x2019;
    case 0x133: return 0x201C;
    case 0x134: return 0x201D;
    case 0x135: return 0x2022;
    case 0x139: return 0x2122;
    case 0x13A: return 0x161;
    case 0x13C: return 0x153;
    case 0x13D: return 0x2120;
    case 0x13F: return 0x178;
    case 0x176: return 0x215B;
    case 0x177: return 0x215C;
    case 0x178: return 0x215D;
    case 0x179: return 0x215E;
    case 0x17A: return 0x2502;
    case 0x17B: return 0x2510;
    case 0x17C: return 0x2514;
    case 0x17D: return 0x2500;
    case 0x17E: return 0x2518;
    case 0x17F: return 0x250C;
    case 0x1A0: return 0x33C4;  // the caption icon: the square "cc"
    default: break;
  }
  const bool in_range = (code >= 0x120 && code <= 0x17F) || (code >= 0x1A0 && code <= 0x1FF);
  return in_range ? 0xFFFD : 0;
}

}  // namespace adccrender
