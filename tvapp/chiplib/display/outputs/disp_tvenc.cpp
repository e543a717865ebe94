// The standard-definition TV encoders: the six preset register images,
// the image of a TV standard with its timing in encoder clocks, and the
// write maps of SD0 and SD1.
//
// Encoder clocks: twelve times the colour subcarrier for the composite
// standards (2730 clocks a 525-line line: SMPTE 170M's 227.5 subcarrier
// cycles; 3405 a 625-line line: 283.75 cycles), 1715, 3432, 1573 and 2304
// clocks a line for the component timings of presets P1, P2, P3 and P5.
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"

using namespace dispreg;
using namespace dispio;

namespace {

// ---- The preset images ---------------------------------------------------------------------------
//
// A preset is built from the timing of its standard; the words below are
// those the timing, the sync and burst generators, the colour subcarrier
// and the output stage need. Every other word is 0 (its feature off).

struct PresetSpec {
  uint32_t clocks, lines;  // per line, per frame
  // Decides words 10, 11 and 26 and whether the second field's sync, words 60 and 61, is filled
  // in.
  bool interlaced;
  uint32_t sync_end;                  // word 49 (the sync starts at clock 0)
  uint32_t vsync;                     // word 59: twice the vertical sync lines, less one
  uint32_t active_start, active_end;  // words 77, 78
  uint32_t first_line, last_line;     // words 87, 88 (field 1, or the frame)
  uint32_t first_line2, last_line2;   // words 89, 90 (field 2)
  uint32_t vblank_end;                // word 51 (the blank starts on line 6)
  uint32_t burst_start, burst_width;  // words 66, 67; 0: no burst
  uint32_t burst_lines[4];            // words 68, 69, 73, 74
  bool pal;                           // word 70: the burst phase alternates
  uint32_t subcarrier[3];             // words 265-267: denominator, increment, correction
  bool phase;                         // words 280, 281: the subcarrier's phase words
  bool component;                     // the component path's gains
  uint32_t link_vertical;             // the vertical offset of the preset's own position words
  uint32_t luma_gain, chroma_gain;    // words 116-117, 118-119 of a composite preset
};

// Turns a spec into a full register image. The order of the assignments matters: words 104 to 109
// copy words 77 to 80, 98 and 99, which have to be filled first. Words without an assignment stay
// 0 from the initialiser, and word 91, read near the end, is one of them.
constexpr DispTvEncoderImage build(const PresetSpec& p) {
  DispTvEncoderImage image{};
  uint32_t* w = image.word;
  w[0] = 1;  // encoder on
  w[1] = 1;
  // Words 10 and 11 are complements: one of them is 1 in each image. Disp_ComputeTvEncoderImage
  // keeps to this when it rewrites them.
  w[10] = p.interlaced ? 1 : 0;
  w[11] = p.interlaced ? 0 : 1;
  // Totals are stored as the last index, not the count: 2730 clocks become 2729 and 525 lines
  // become 524.
  w[21] = p.clocks - 1;
  w[22] = p.lines - 1;
  w[24] = 10;                          // the back end starts 10 clocks into the line
  w[25] = p.lines == 525 ? 523 : 622;  // and on this line (words 287-290)
  w[26] = p.interlaced ? 1 : 0;
  w[49] = p.sync_end;
  w[50] = 6;
  w[51] = p.vblank_end;
  w[54] = p.active_start;
  w[55] = p.active_end;
  w[59] = p.vsync;
  if (p.interlaced) {
    // The integer half of an odd line count: 262 for 525 lines, 312 for 625. Progressive images
    // leave this word and the next at 0.
    w[60] = p.lines / 2;  // the second field's sync
    w[61] = p.vsync;
  }
  w[66] = p.burst_start;
  w[67] = p.burst_width;
  w[68] = p.burst_lines[0];
  w[69] = p.burst_lines[1];
  w[70] = p.pal ? 1 : 0;
  w[73] = p.burst_lines[2];
  w[74] = p.burst_lines[3];
  // One active window feeds three register pairs, 77/78, 79/80 and 98/99, so a change to the spec
  // moves them together.
  w[77] = w[79] = w[98] = p.active_start;
  w[78] = w[80] = w[99] = p.active_end;
  // The line window is stored twice as well, for each field. Progressive specs give 0 for both
  // lines of the second field.
  w[81] = w[87] = p.first_line;
  w[82] = w[88] = p.last_line;
  w[83] = w[89] = p.first_line2;
  w[84] = w[90] = p.last_line2;
  w[104] = w[98];
  // The offset goes on the end words, while the start words are plain copies. P4 gets 408 in word
  // 104 and 2664 + 23 = 2687 in word 105.
  w[105] = w[99] + p.link_vertical;
  w[106] = w[77];
  w[107] = w[78] + p.link_vertical;
  w[108] = w[79];
  w[109] = w[80] + p.link_vertical;
  w[149] = w[91];
  // With word 91 at 0 this is 577 for an offset of 23 and 554 for the second-clock images, whose
  // offset is 0.
  w[150] = w[91] + p.link_vertical + 554;
  if (p.component) {
    // The component gains are fixed, so the gain fields of a component spec are not read and stand
    // at 0 in the table.
    w[116] = w[117] = 256;
    w[118] = 147;
    w[119] = 104;
    w[120] = w[121] = w[122] = 273;
    w[123] = 53;
  } else {
    w[116] = w[117] = p.luma_gain;
    w[118] = w[119] = p.chroma_gain;
    w[120] = w[121] = w[122] = 256;
  }
  w[127] = 4;  // the filter level's coefficients at level 0
  // Words 224 to 226 and 228 to 230 reach the hardware through a row that exists for SD1 alone;
  // programming SD0 skips them.
  w[224] = w[225] = w[226] = 1;
  w[228] = 8;
  w[229] = 7;
  w[230] = 6;
  // The three subcarrier words are loaded twice, into 265-267 and 268-270, which go to two
  // separate sets of registers.
  for (int i = 0; i < 3; ++i) w[265 + i] = w[268 + i] = p.subcarrier[i];
  if (p.phase) {
    w[280] = 0xA1E5;
    w[281] = 0x8C99;
  }
  // The lowest value this word can take; Disp_ComputeTvEncoderImage adds to it when the blanking
  // is long enough.
  w[292] = 100;
  return image;
}

// clang-format off
constexpr PresetSpec kPresetSpecs[6] = {
    // P1: 525-line progressive component timing, the second clock.
    {1715, 525, false, 124, 11, 244, 1692, 42, 524, 0, 0, 13, 0, 0, {}, false, {}, false, true, 0, 0, 0},
    // P2: 525-line interlaced, the second clock.
    {3432, 525, true, 254, 17, 502, 3363, 42, 262, 305, 523, 13, 0, 0, {}, false, {0, 0x1533A6AE, 0}, true,
     false, 0, 256, 256},
    // P3: 525-line progressive component timing.
    {1573, 525, false, 116, 11, 224, 1544, 42, 524, 0, 0, 13, 0, 0, {}, false, {}, false, true, 23, 0, 0},
    // P4: the 525-line composite standards (and the interlaced component timing).
    {2730, 525, true, 202, 17, 408, 2664, 42, 262, 305, 523, 13, 228, 108, {9, 262, 272, 524}, false,
     {2, 0x15555555, 0x15555556}, true, false, 23, 256, 264},
    // P5: 625-line progressive component timing.
    {2304, 625, false, 169, 9, 378, 2250, 44, 622, 0, 0, 11, 0, 0, {}, false, {}, false, true, 23, 0, 0},
    // P6: the 625-line composite standards.
    {3405, 625, true, 250, 14, 559, 3325, 44, 310, 357, 621, 11, 298, 120, {6, 309, 318, 622}, true,
     {0x2078FC, 0x15555D38, 0x1545FCE0}, true, false, 23, 256, 256},
};
// clang-format on

// The standards: code range, DTO preset, preset image (0 is P1).
struct Standard {
  // Both ends are inclusive. The ranges in the table do not overlap, so a code matches one row at
  // most.
  uint32_t first, last;
  uint8_t dto_preset;
  // Counts from 0 while the names P1 to P6 count from 1: the value 3 picks P4.
  uint8_t preset;
};
// clang-format off
constexpr Standard kStandards[] = {
    {0x1001, 0x1003, 2, 3}, {0x1004, 0x1004, 5, 2}, {0x1005, 0x1005, 24, 1}, {0x1006, 0x1006, 25, 0},
    {0x2001, 0x200A, 1, 5}, {0x200B, 0x200B, 22, 4}, {0x4001, 0x4008, 1, 5},
};
// clang-format on

bool progressive(uint32_t code) {
  return code == kDispTv525Progressive || code == kDispTv625Progressive || code == kDispTv525ProgressiveSecondClock;
}
// The two second-clock codes are absent on purpose of the branches that use this test: they keep
// their preset's gains and have an output multiplexer branch of their own.
bool component_timing(uint32_t code) {
  return code == kDispTv525Component || code == kDispTv525Progressive || code == kDispTv625Component ||
         code == kDispTv625Progressive;
}

}  // namespace

// The order is part of the contract with kStandards, whose preset numbers index this array.
const DispTvEncoderImage kDispTvPresets[6] = {
    build(kPresetSpecs[0]), build(kPresetSpecs[1]), build(kPresetSpecs[2]),
    build(kPresetSpecs[3]), build(kPresetSpecs[4]), build(kPresetSpecs[5]),
};

// Looks the code in TimingId up in kStandards, copies the preset image into the timing, adapts it
// to the standard and the output format, and then derives the timing's own fields from the
// finished words. Returns 0 with the timing untouched for an unknown code, otherwise 1. TimingId
// is replaced at the end, so a second call on the same timing finds no standard and returns 0.
int Disp_ComputeTvEncoderImage(DispTiming* t) {
  const uint32_t code = t->TimingId;
  const Standard* s = nullptr;
  for (const Standard& candidate : kStandards) {
    if (code >= candidate.first && code <= candidate.last) s = &candidate;
  }
  if (!s) return 0;
  t->DtoPreset = s->dto_preset;
  // A copy, so the edits made through w below change this timing's image and leave the shared
  // preset as it is.
  t->encoder = kDispTvPresets[s->preset];
  uint32_t* w = t->encoder.word;

  if (code >= 0x4001 && code <= 0x4008) {
    // Two FM colour subcarriers.
    constexpr struct {
      uint16_t word;
      uint32_t value;
    } kFm[] = {{16, 12},   {17, 1},   {66, 268},    {67, 30},          {68, 22},          {69, 309},
               {70, 0},    {73, 335}, {74, 622},    {118, 256},        {119, 256},        {126, 6},
               {195, 434}, {196, 78}, {265, 0},     {266, 0x14732E63}, {267, 0x14732E63}, {273, 1},
               {274, 1},   {275, 1},  {280, 53101}, {281, 46116}};
    // Laid over P6, the image kStandards gives these codes. Words 265 to 267 are replaced while
    // 268 to 270 keep the subcarrier of P6, so the two sets differ from here on. Word 70 goes to
    // 0, which ends the alternating burst phase.
    for (const auto& f : kFm) w[f.word] = f.value;
  }
  if (code == kDispTv525J) {
    // Word 117, the other half of the pair, keeps the preset's gain.
    w[116] = 277;
    w[118] = 282;
    w[119] = 282;
    w[121] = w[120];
  } else if (component_timing(code)) {
    // The same gains that build() gives a component preset. They are repeated because the
    // interlaced component timings start from composite images, whose values differ. Words 116 and
    // 117 need no change, being 256 in all six presets.
    w[118] = 147;
    w[119] = 104;
    w[120] = w[121] = w[122] = 273;
    w[123] = 53;
  }
  // The second-clock images P1 and P2 are built with an offset of 0 and must keep it, so they are
  // left out here.
  if (code != kDispTv525SecondClock && code != kDispTv525ProgressiveSecondClock) {
    // The position words follow their sources, 23 lines on.
    constexpr uint32_t v = 23;
    w[104] = w[98];
    w[105] = w[99] + v;
    w[106] = w[77];
    w[107] = w[78] + v;
    w[108] = w[79];
    w[109] = w[80] + v;
    w[149] = w[91];
    w[150] = w[91] + v + 554;
  }
  // The output multiplexer.
  if (code == kDispTv525SecondClock || code == kDispTv525ProgressiveSecondClock) {
    // Sets the same values the images P1 and P2 already hold, interlaced and progressive
    // respectively.
    w[10] = code == kDispTv525SecondClock ? 1 : 0;
    w[11] = code == kDispTv525SecondClock ? 0 : 1;
    w[228] = 8;
    w[229] = 7;
    w[230] = 6;
  } else if (component_timing(code)) {
    // Either of bits 8 and 9 is enough to route the component signals to 5, 4 and 3 and to turn on
    // words 12 and 13. Words 10 and 11 then stay as the preset has them.
    if (t->OutputFormat & 0x300) {
      w[228] = 5;
      w[229] = 4;
      w[230] = 3;
      w[12] = w[13] = 1;
    } else {
      const bool interlaced = code == kDispTv525Component || code == kDispTv625Component;
      w[10] = interlaced ? 1 : 0;
      w[11] = interlaced ? 0 : 1;
      w[228] = 8;
      w[229] = 7;
      w[230] = 6;
    }
  }
  // The back end's start.
  w[287] = 1;
  w[288] = w[24];
  // For 525 lines: 524 / 2 = 262 is below 523, giving (523 - 262) * 2 - 1 = 521; for 625 lines the
  // result is 619. The six presets all take this first arm. The second covers a half total at or
  // above word 25, where the unsigned subtraction would give 0 or wrap.
  w[289] = w[22] / 2 < w[25] ? (w[25] - w[22] / 2) * 2 - 1 : w[25] * 2;
  // The register has a single bit for this, the interlace flag from word 26.
  w[290] = w[26] & 1;

  const bool prog = progressive(code);
  t->Interlaced = prog ? 0 : 1;
  t->HTotal = w[21];
  t->VTotal = w[22];
  // Start and end are moved by different amounts: P4's 408 and 2664 become 403 and 2658. OutHStart
  // and OutHEnd below keep the values without these shifts.
  t->HActiveStart = w[77] - 5;
  t->VActiveStart = w[87];
  t->HActiveEnd = w[78] - 6;
  // The progressive case counts back from the frame's last line, the interlaced one from the last
  // line of field 2. Both agree for a line count: 524 - 3 and 523 - 2 are 521, and 622 - 3 and 621
  // - 2 are 619.
  t->VActiveEnd = prog ? w[88] - 3 : w[90] - 2;
  t->OutHStart = w[54];
  t->OutHEnd = w[55];
  // Word 48 is 0 in the presets, as the sync starts at clock 0, so the width equals word 49.
  t->HSyncWidth = w[49] - w[48];
  // Undoes the "twice, less one" form of word 59: 17 gives 9 lines and 11 gives 6. An even value
  // rounds down, so 14 gives 7.
  t->VSyncWidth = (w[59] + 1) / 2;
  t->VBlank1Start = w[50];
  t->VBlank1End = w[51];
  // Computed in signed 64 bits because the result can be negative. P4 gives 2729 - 2658 - 63 = 8
  // and so 108 in word 292; P1 gives 1714 - 1686 - 63 = -35, which counts as 0 and leaves 100.
  const int64_t blank = static_cast<int64_t>(w[21]) - t->HActiveEnd - 63;
  w[292] = static_cast<uint32_t>(100 + (blank > 0 ? blank : 0));
  t->TimingId = 1;  // family 0, format 0, field flag set
  return 1;
}

// ---- The write maps --------------------------------------------------------------------------------

namespace {

struct Field {
  // Position of the field in the register; word is the index of its value in the image.
  uint8_t shift, width;
  uint16_t word;
};
// Where the encoders differ, a register has one row for each or a row for one of them. Bit 15 of
// 0x1400, for example, takes word 13 on SD0 and word 285 on SD1.
enum Variant : uint8_t { kBoth, kSd0Only, kSd1Only };
struct Row {
  uint16_t reg;  // the SD0 address (SD1: + 0x800)
  Variant variant;
  // Asks program() to read the register once and drop the result before writing it.
  bool dummy_read;
  // The rows for 0x1400 fill all 21 places, so there the end of the array stops the loop, not a
  // zero width. A longer row needs a larger array.
  Field f[21];  // up to the first of width 0
};

// clang-format off
constexpr Row kRows[] = {
    {0x1400, kSd0Only, false, {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 4}, {6, 1, 5}, {7, 1, 6},
                               {8, 1, 7}, {9, 2, 8}, {11, 1, 9}, {12, 1, 10}, {13, 1, 11}, {14, 1, 12}, {15, 1, 13},
                               {16, 1, 14}, {17, 3, 15}, {20, 6, 16}, {27, 1, 17}, {28, 2, 18}, {30, 1, 19}, {31, 1, 20}}},
    {0x1400, kSd1Only, false, {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 4}, {6, 1, 5}, {7, 1, 6},
                               {8, 1, 7}, {9, 2, 8}, {11, 1, 9}, {12, 1, 10}, {13, 1, 11}, {14, 1, 12}, {15, 1, 285},
                               {16, 1, 14}, {17, 3, 15}, {20, 6, 16}, {27, 1, 17}, {28, 2, 18}, {30, 1, 19}, {31, 1, 20}}},
    {0x1404, kBoth, false, {{0, 12, 21}}},
    {0x1408, kBoth, false, {{0, 10, 22}, {16, 4, 23}}},
    {0x1414, kBoth, false, {{0, 12, 24}}},
    {0x1418, kBoth, false, {{0, 10, 25}, {16, 4, 26}}},
    {0x141C, kBoth, false, {{0, 1, 27}, {1, 1, 28}, {2, 1, 29}, {3, 1, 30}, {4, 1, 31}, {5, 1, 32}, {6, 1, 33},
                            {7, 1, 34}, {8, 1, 35}, {9, 1, 36}, {10, 1, 37}, {12, 1, 39}, {14, 1, 41}, {16, 1, 43},
                            {17, 1, 44}, {18, 1, 45}, {19, 1, 46}}},
    {0x1420, kBoth, false, {{0, 12, 48}, {16, 12, 49}}},
    {0x1424, kBoth, false, {{0, 12, 50}, {16, 12, 51}}},
    {0x1428, kBoth, false, {{0, 12, 52}, {16, 12, 53}}},
    {0x142C, kBoth, false, {{0, 12, 54}, {16, 12, 55}}},
    {0x1430, kBoth, false, {{0, 12, 56}, {16, 12, 57}}},
    {0x1434, kBoth, false, {{0, 11, 58}, {15, 5, 59}}},
    {0x1438, kBoth, false, {{0, 11, 60}, {15, 5, 61}}},
    {0x143C, kBoth, false, {{0, 11, 62}, {15, 4, 63}}},
    {0x1440, kBoth, false, {{0, 11, 64}, {15, 4, 65}}},
    {0x1444, kBoth, false, {{0, 12, 66}, {16, 8, 67}}},
    {0x1448, kBoth, false, {{0, 10, 68}, {16, 10, 69}, {28, 1, 70}, {29, 1, 71}, {30, 1, 72}}},
    {0x144C, kBoth, false, {{0, 10, 73}, {16, 10, 74}, {28, 1, 75}, {29, 1, 76}}},
    {0x1450, kBoth, false, {{0, 12, 77}, {16, 12, 78}}},
    {0x1454, kBoth, false, {{0, 12, 79}, {16, 12, 80}}},
    {0x1458, kBoth, false, {{0, 11, 81}, {15, 11, 82}}},
    {0x145C, kBoth, false, {{0, 11, 83}, {15, 11, 84}}},
    {0x1460, kBoth, false, {{0, 12, 85}, {16, 12, 86}}},
    {0x1464, kBoth, false, {{0, 11, 87}, {16, 10, 88}}},
    {0x1468, kBoth, false, {{0, 11, 89}, {16, 10, 90}}},
    {0x146C, kBoth, false, {{0, 12, 91}, {16, 12, 92}}},
    {0x1470, kBoth, false, {{0, 10, 93}, {16, 10, 94}}},
    {0x1474, kBoth, false, {{0, 10, 95}, {16, 10, 96}}},
    {0x1478, kBoth, false, {{0, 12, 97}}},
    {0x147C, kBoth, false, {{0, 12, 98}, {16, 12, 99}}},
    {0x1480, kBoth, false, {{0, 10, 100}, {16, 10, 101}}},
    {0x1484, kBoth, false, {{0, 10, 102}, {16, 10, 103}}},
    {0x1488, kBoth, false, {{0, 12, 104}, {16, 12, 105}}},
    {0x148C, kBoth, false, {{0, 12, 106}, {16, 12, 107}}},
    {0x1490, kBoth, false, {{0, 12, 108}, {16, 12, 109}}},
    {0x1498, kBoth, false, {{0, 11, 110}, {16, 1, 111}}},
    {0x149C, kBoth, false, {{0, 10, 112}, {12, 1, 113}, {16, 10, 114}, {28, 1, 115}}},
    {0x14A0, kBoth, false, {{0, 9, 116}, {16, 9, 117}}},
    {0x14A4, kBoth, false, {{0, 9, 118}, {16, 9, 119}}},
    {0x14A8, kBoth, false, {{0, 9, 120}, {16, 9, 121}}},
    {0x14AC, kBoth, false, {{0, 9, 122}}},
    {0x14B0, kBoth, false, {{0, 9, 123}, {16, 9, 124}}},
    {0x14B4, kSd1Only, false, {{0, 1, 125}, {8, 4, 126}, {12, 4, 127}, {16, 4, 128}, {20, 4, 129}, {24, 1, 130},
                               {25, 1, 131}, {28, 2, 133}}},
    {0x14CC, kBoth, false, {{0, 10, 148}}},
    {0x1494, kBoth, false, {{0, 12, 149}, {16, 12, 150}}},
    {0x1528, kBoth, true, {{0, 32, 151}}},
    {0x152C, kBoth, false, {{0, 6, 152}, {8, 1, 153}, {9, 2, 154}}},
    {0x1530, kBoth, false, {{0, 6, 155}, {8, 6, 156}, {16, 9, 157}}},
    {0x1534, kBoth, false, {{0, 6, 158}, {8, 6, 159}, {16, 4, 160}, {24, 3, 161}}},
    {0x1538, kSd0Only, false, {{0, 8, 162}, {8, 8, 163}, {16, 8, 164}}},
    {0x1538, kSd1Only, false, {{0, 7, 162}, {8, 7, 163}, {16, 8, 164}}},
    {0x153C, kBoth, false, {{0, 9, 165}, {16, 9, 166}}},
    {0x1540, kBoth, false, {{0, 8, 167}, {8, 8, 168}}},
    {0x1544, kBoth, false, {{0, 15, 169}, {16, 15, 170}}},
    {0x1548, kBoth, false, {{0, 10, 171}, {12, 10, 172}, {24, 4, 173}}},
    {0x154C, kBoth, false, {{0, 8, 174}, {8, 8, 175}}},
    {0x1550, kBoth, false, {{0, 8, 176}, {8, 8, 177}, {16, 1, 178}, {17, 1, 179}}},
    {0x1554, kBoth, false, {{0, 6, 180}, {8, 5, 181}, {16, 5, 182}, {23, 1, 183}}},
    {0x1558, kBoth, false, {{0, 7, 184}, {8, 7, 185}, {16, 8, 186}}},
    {0x155C, kBoth, false, {{0, 3, 187}, {8, 10, 188}, {20, 1, 189}}},
    {0x1560, kBoth, false, {{0, 11, 190}, {15, 11, 191}}},
    {0x14F0, kBoth, false, {{0, 9, 195}, {16, 9, 196}, {29, 1, 198}, {30, 1, 199}, {31, 1, 197}}},
    {0x1564, kBoth, false, {{0, 1, 200}, {1, 1, 201}, {2, 1, 202}, {3, 1, 203}, {4, 4, 204}, {8, 3, 205},
                            {12, 10, 206}, {24, 1, 207}, {25, 1, 208}, {28, 4, 209}}},
    {0x1568, kBoth, false, {{0, 5, 210}, {8, 1, 211}, {9, 1, 212}, {16, 8, 213}, {24, 1, 214}}},
    {0x156C, kSd0Only, false, {{0, 10, 215}, {16, 10, 216}, {28, 1, 217}, {31, 1, 218}}},
    {0x156C, kSd1Only, false, {{0, 10, 215}, {31, 1, 218}}},
    {0x1570, kBoth, false, {{0, 9, 219}, {16, 8, 220}}},
    {0x1574, kBoth, false, {{0, 9, 221}, {16, 9, 222}}},
    {0x1578, kBoth, false, {{0, 10, 223}}},
    {0x14C8, kSd1Only, false, {{0, 1, 224}, {1, 1, 225}, {2, 1, 226}, {4, 4, 228}, {8, 4, 229}, {12, 4, 230}}},
    {0x151C, kSd0Only, false, {{0, 1, 234}, {4, 3, 235}, {7, 1, 236}}},
    {0x151C, kSd1Only, false, {{0, 1, 234}, {4, 2, 235}, {7, 1, 236}}},
    {0x14D0, kBoth, false, {{0, 16, 238}, {24, 1, 239}, {26, 2, 240}, {31, 1, 241}}},
    {0x14D4, kBoth, false, {{0, 16, 242}, {24, 1, 243}, {26, 2, 244}, {31, 1, 245}}},
    {0x14D8, kBoth, false, {{0, 20, 246}, {20, 1, 247}, {24, 1, 248}, {26, 2, 250}, {30, 1, 251}, {31, 1, 252}}},
    {0x14DC, kBoth, false, {{0, 14, 253}, {24, 1, 254}, {26, 2, 256}, {31, 1, 257}}},
    {0x14E0, kSd0Only, true, {{0, 16, 258}, {16, 16, 259}}},
    {0x14E0, kSd1Only, true, {{16, 16, 259}}},
    {0x14E4, kBoth, false, {{0, 16, 260}}},
    {0x14E8, kBoth, false, {{0, 9, 261}}},
    {0x14EC, kBoth, false, {{0, 7, 262}, {8, 7, 263}, {16, 7, 264}}},
    {0x14F4, kBoth, false, {{0, 25, 265}}},
    {0x14F8, kBoth, false, {{0, 29, 266}}},
    {0x14FC, kBoth, false, {{0, 29, 267}}},
    {0x1500, kBoth, false, {{0, 25, 268}}},
    {0x1504, kBoth, false, {{0, 29, 269}}},
    {0x1508, kBoth, false, {{0, 29, 270}}},
    {0x150C, kBoth, false, {{0, 12, 271}, {16, 6, 272}, {24, 1, 273}, {25, 1, 274}, {26, 1, 275}, {27, 1, 276},
                            {31, 1, 279}}},
    {0x1510, kBoth, true, {{0, 16, 280}, {16, 16, 281}}},
    {0x1514, kBoth, false, {{0, 28, 282}}},
    {0x1518, kBoth, false, {{0, 28, 283}}},
    // The CRTC's back end (CRTC1's for SD1).
    {0x1038, kBoth, false, {{0, 14, 288}, {16, 11, 289}, {29, 1, 290}, {31, 1, 287}}},
    {0x1034, kBoth, false, {{0, 14, 292}, {24, 2, 291}}},
    {0x1030, kBoth, false, {{30, 2, 284}}},
};
// clang-format on

void program(const DispTvEncoderImage* image, Variant encoder, uint32_t offset) {
  constexpr uint32_t chip = 0;
  // Rows are written in table order, from the encoder's main register to the CRTC's back end.
  for (const Row& row : kRows) {
    if (row.variant != kBoth && row.variant != encoder) continue;
    // The offset applies to the back-end rows too, which is how 0x1038 reaches CRTC1's copy for
    // SD1.
    const uint32_t reg = row.reg + offset;
    if (row.dummy_read) rd(chip, reg);
    // A field of 32 bits covers the whole register, so there is nothing to preserve and the word
    // is written directly.
    if (row.f[0].width == 32) {
      wr(chip, reg, image->word[row.f[0].word]);
      continue;
    }
    // All fields of a row are gathered first, so the register changes in a single write and the
    // bits no field names keep their present value.
    uint32_t clear = 0, set = 0;
    for (const Field& f : row.f) {
      if (f.width == 0) break;
      clear |= mask(f.shift, f.width);
      set |= put(image->word[f.word], f.shift, f.width);
    }
    rmw(chip, reg, clear, set);
  }
}

}  // namespace

// The first argument is ignored, as program() works on chip 0. Either encoder can take the same
// image: the variant selects the rows, the offset the register block.
void Disp_ProgramTvEncoder0(uint32_t, const DispTvEncoderImage* image) { program(image, kSd0Only, 0); }
void Disp_ProgramTvEncoder1(uint32_t, const DispTvEncoderImage* image) { program(image, kSd1Only, kSd1Offset); }

// Clears bit 0 alone, so the rest of the encoder's setup stays in the registers.
void Disp_StopTvEncoder0() { clear_bits(0, SD0_MAIN_CNTL, 1); }
void Disp_StopTvEncoder1() { clear_bits(0, SD1_MAIN_CNTL, 1); }

void Disp_SetTvEncoder1Mux() {
  // Puts 1 in the two-bit field at bit 28, the field that Disp_ClearTvEncoder1Mux returns to 0.
  write_field(0, kSd1Filter, 28, 2, 1);
  wr(0, SD1_VIDOUT_MUX_CNTL, rd(0, SD1_VIDOUT_MUX_CNTL));
}

void Disp_ClearTvEncoder0Mux() {
  // Bits 28-29 of the filter register and bits 30-31 of the multiplexer register go to 0; the
  // other bits of both are kept.
  clear_bits(0, kSd0Filter, mask(28, 2));
  clear_bits(0, SD0_VIDOUT_MUX_CNTL, mask(30, 2));
}

void Disp_ClearTvEncoder1Mux() {
  clear_bits(0, kSd1Filter, mask(28, 2));
  clear_bits(0, SD1_VIDOUT_MUX_CNTL, mask(30, 2));
}
