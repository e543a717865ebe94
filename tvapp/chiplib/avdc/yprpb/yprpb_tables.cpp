// The component/VGA module's tables: the component standards with their
// line constants, the register tables per standard, the graphics timings,
// the init's reset pairs and the resampler's default coefficients.
//
// The register tables' values for the samples per line, the vertical
// totals, the resampler ratio, the horizontal position and the switches
// (0x8980, 0x8A50, 0x8A60, 0x8B10, 0x8B14, 0x8914) are the decoder's. The
// other values are this build's (docs/PLACEHOLDERS.md, "The component/VGA
// decoder's register tables"): the line-timing fields that the sample-rate
// programming computes, computed by it for the table's samples per line;
// the reset and neutral settings of init and the picture defaults; and a
// recognisable placeholder, 0xC0C00000 plus the register's offset, for
// registers the module never computes.
#include <algorithm>
#include <array>
#include <cstring>

#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

namespace yprpb {

namespace {

// The rates and the ratio below are float literals widened to double, so they keep the float's
// rounding and do not compare equal to the double literal 59.94.
constexpr double kRate5994 = static_cast<double>(59.94f);
constexpr double kRate2997 = static_cast<double>(29.97f);
constexpr double kRate23976 = 23.976022856742713;  // 0x4037F9DCA249DBC3
constexpr double kC14 = static_cast<double>(1.4f);

// Rows must run in ascending order without gaps, since lookups index by number minus
// kYprpbFirstComponent and never compare the number column. The second column counts the lines of
// one vertical period, hence the halves: 262.5 for 27 stands for 525 lines over two periods.
constexpr ComponentStandard kStandards[] = {
    {27, 262.5, 60, 720, 858, 16, 62, 60, 40, 0, 10, 17, kC14},
    {28, 525, 60, 720, 858, 16, 62, 60, 40, 0, 13, 20, kC14},
    {29, 312.5, 50, 720, 864, 12, 63, 69, 40, 0, 10, 17, kC14},
    {30, 625, 50, 720, 864, 12, 64, 68, 40, 0, 10, 17, kC14},
    {31, 750, 60, 1280, 1650, 70, 80, 220, 40, 1, 5, 11, kC14},
    {32, 562.5, 60, 1920, 2200, 44, 88, 148, 40, 1, 7, 13, kC14},
    {33, 1125, 30, 1920, 2200, 44, 88, 148, 40, 1, 7, 13, kC14},
    {34, 262, 60, 720, 858, 16, 62, 57, 40, 0, 10, 17, kC14},
    {35, 262.5, kRate5994, 720, 858, 16, 62, 60, 40, 0, 10, 17, kC14},
    {36, 525, kRate5994, 720, 858, 16, 62, 60, 40, 0, 13, 20, kC14},
    {37, 750, kRate5994, 1280, 1650, 70, 80, 220, 40, 1, 5, 11, kC14},
    {38, 750, 50, 1280, 1980, 400, 80, 220, 40, 1, 5, 11, kC14},
    {39, 562.5, kRate5994, 1920, 2200, 44, 88, 148, 40, 1, 7, 13, kC14},
    {40, 562.5, 50, 1920, 2640, 484, 88, 148, 40, 1, 7, 13, kC14},
    {41, 1125, kRate2997, 1920, 2200, 44, 88, 148, 40, 1, 7, 13, kC14},
    {42, 1125, 60, 1920, 2200, 44, 88, 148, 50, 1, 7, 13, kC14},
    {43, 1125, kRate5994, 1920, 2200, 44, 88, 148, 50, 1, 7, 13, kC14},
    {44, 1125, 50, 1920, 2640, 484, 88, 148, 50, 1, 7, 13, static_cast<double>(1.25f)},
    {45, 1125, 24, 1920, 2750, 594, 88, 148, 40, 1, 7, 13, kC14},
    {46, 1125, kRate23976, 1920, 2750, 594, 88, 148, 40, 1, 7, 13, kC14},
    {47, 750, 24, 1280, 4125, 2545, 80, 220, 40, 1, 5, 11, kC14},
    {48, 750, kRate23976, 1280, 4125, 2545, 80, 220, 40, 1, 5, 11, kC14},
};
constexpr uint32_t kStandardCount = sizeof kStandards / sizeof kStandards[0];
// Catches a missing or an extra row, but not two rows in the wrong order.
static_assert(kStandardCount == kYprpbLastComponent - kYprpbFirstComponent + 1);

// The decoder's values: 0x8980, 0x8A50, 0x8A60, 0x8B10, 0x8B14, 0x8914.
struct Given {
  uint32_t r8980, r8a50, r8a60, r8b10, r8b14, r8914;
};
// Parallel to kStandards: row i here belongs to row i there, and InitialValue reads both with the
// same index.
constexpr Given kGiven[kStandardCount] = {
    {0x6B5, 0x217, 0x320D1000, 0x2006F9, 0x2EE047, 0x38001},  // 27
    {0x6B5, 0x424, 0x141A1000, 0x2006F9, 0x2EE05C, 0x3AA2B},  // 28
    {0x6C3, 0x27B, 0x12711000, 0x200F2C, 0x2EE066, 0x38001},  // 29
    {0x6C3, 0x4EC, 0x14E21000, 0x200F2C, 0x2EE066, 0x3802B},  // 30
    {0x964, 0x5E6, 0x15DC1000, 0x1750DA, 0x58011B, 0x3FE7F},  // 31
    {0xC85, 0x46F, 0x34651000, 0x1750DA, 0x7D00DA, 0x3FE7F},  // 32
    {0xC86, 0x8D4, 0x18CA1000, 0x1750DA, 0x7D00DB, 0x3FE7F},  // 33
    {0x6B9, 0x216, 0x120C1000, 0x200F2C, 0x2EE05C, 0x38001},  // 34
    {0x6B6, 0x217, 0x320D1000, 0x200F2C, 0x2EE047, 0x38001},  // 35
    {0x6B7, 0x424, 0x141A1000, 0x200F2C, 0x2EE05C, 0x3AA2B},  // 36
    {0x966, 0x5E6, 0x15DC1000, 0x1756D2, 0x58011B, 0x3FE7F},  // 37
    {0xB44, 0x5E6, 0x15DC1000, 0x1750DA, 0x58011B, 0x3FE7F},  // 38
    {0xC89, 0x46F, 0x34651000, 0x1756D2, 0x7D00DA, 0x3FE7F},  // 39
    {0xF06, 0x46F, 0x34651000, 0x1750DA, 0x7D00DB, 0x3FE7F},  // 40
    {0xC89, 0x8D4, 0x18CA1000, 0x1756D2, 0x7D00DB, 0x3FE7F},  // 41
    {0x963, 0x8D4, 0x18CA1000, 0x117CA3, 0x7D00DB, 0x3FE7F},  // 42
    {0x967, 0x8D4, 0x18CA1000, 0x11811D, 0x7D00DB, 0x3FE7F},  // 43
    {0xB44, 0x8D4, 0x18CA1000, 0x117CA3, 0x7D00DB, 0x3FE7F},  // 44
    {0xFA7, 0x8D4, 0x18CA1000, 0x1750DA, 0x7D00DB, 0x3FE7F},  // 45
    {0xFAB, 0x8D4, 0x18CA1000, 0x1756D2, 0x7D00DB, 0x3FE7F},  // 46
    {0xFFF, 0x5E6, 0x15DC1000, 0x1750DA, 0x58011B, 0x3FE7F},  // 47
    {0xFFF, 0x5E6, 0x15DC1000, 0x1756D2, 0x58011B, 0x3FE7F},  // 48
};

// The fixed register order of a component table.
constexpr uint32_t kComponentRegs[kComponentTablePairs] = {
    0x8980, 0x8984, 0x8988, 0x898C, 0x89C4, 0x89C0, 0x8AC8, 0x89AC, 0x89B0, 0x89CC, 0x8950, 0x89D0, 0x8A44, 0x8A4C,
    0x8A40, 0x8A48, 0x8A50, 0x8A60, 0x8A64, 0x8ACC, 0x8AD4, 0x8AD8, 0x8938, 0x893C, 0x8940, 0x8944, 0x8954, 0x8958,
    0x8994, 0x8998, 0x8990, 0x8918, 0x891C, 0x8920, 0x8924, 0x8928, 0x892C, 0x8930, 0x8934, 0x8948, 0x894C, 0x8A08,
    0x8A0C, 0x8A18, 0x8A1C, 0x8A8C, 0x8A90, 0x8A10, 0x8A14, 0x8B10, 0x8B18, 0x8B1C, 0x8B14, 0x8ADC, 0x8AE0, 0x8914,
};

// The picture registers here match what the picture controls compute for settings of 128 outside
// the component standards: zero in both 12-bit halves of 0x8A08, 1755 (0x6DB) twice in 0x8A0C and
// 439 (0x1B7) twice in 0x8A8C and 0x8A90.
constexpr RegPair kGraphicsInitial[kGraphicsTablePairs] = {
    {0x8918, 0x08003000}, {0x891C, 0x2AAF8000}, {0x8920, 0x08003000}, {0x8924, 0x2AAF8000}, {0x8928, 0x08003000},
    {0x892C, 0x2AAF8000}, {0x8930, 0x00000AAA}, {0x8934, 0x00008020}, {0x8948, 0x00200020}, {0x894C, 0x00200020},
    {0x8A08, 0x00001000}, {0x8A0C, 0x06DB06DB}, {0x8A18, 0x00001000}, {0x8A1C, 0x00001000}, {0x8A8C, 0x01B701B7},
    {0x8A90, 0x01B701B7}, {0x8A10, 0x000103FF}, {0x8A14, 0x00800115}, {0x8944, 0x01FF05A6}, {0x8954, 0x0007FDA6},
    {0x8958, 0x0007FDA6}, {0x8ADC, 0x00000000}, {0x8AE0, 0x0000000C}, {0x8950, 0x00000FFF}, {0x8914, 0x0003FE7F},
};

constexpr RegPair kResetPairs[] = {
    {0x8918, 0x08003000}, {0x891C, 0xAAAF8000}, {0x8920, 0x08003000}, {0x8928, 0x08003000}, {0x892C, 0xAAAF8000},
    {0x8930, 0x00000AAA}, {0x8934, 0x00080200}, {0x8938, 0xFF10018F}, {0x8940, 0x00000FFF}, {0x8984, 0x00040000},
    {0x8990, 0x0000001F}, {0x8A08, 0x41004080}, {0x8A10, 0x000103FF}, {0x8A14, 0x00800115}, {0x8A18, 0x54000400},
    {0x8A1C, 0x54000400}, {0x8AD8, 0x00000001}, {0x8AE4, 0x1F40A4A4}, {0x8AE8, 0x2A00800A}, {0x8B18, 0x00000016},
};

// clang-format off
constexpr GraphicsTiming kTimings[] = {
    {1, 832, 445, 160, 800, 85, 2, 64},        {2, 832, 445, 160, 800, 85, 1, 64},
    {3, 936, 446, 180, 900, 85, 1, 72},        {4, 800, 525, 144, 784, 60, 0, 96},
    {5, 832, 520, 168, 808, 72, 0, 40},        {6, 840, 500, 184, 824, 75, 0, 64},
    {7, 832, 509, 136, 776, 85, 0, 56},        {8, 1088, 517, 224, 1072, 60, 3, 112},
    {9, 1024, 625, 200, 1000, 56, 3, 72},      {10, 1056, 628, 216, 1016, 60, 3, 128},
    {11, 1040, 666, 184, 984, 72, 3, 120},     {12, 1056, 625, 240, 1040, 75, 3, 80},
    {13, 1048, 631, 216, 1016, 85, 3, 64},     {14, 1264, 817, 232, 1256, 43, 7, 176},
    {15, 1344, 806, 296, 1320, 60, 0, 136},    {16, 1328, 806, 280, 1304, 70, 0, 136},
    {17, 1312, 800, 272, 1296, 75, 3, 96},     {18, 1376, 808, 304, 1328, 85, 3, 96},
    {20, 1600, 900, 384, 1536, 75, 3, 128},    {21, 1440, 790, 112, 1392, 60, 2, 32},
    {259, 1528, 790, 114, 1480, 60, 0, 32},    {22, 1664, 798, 320, 1600, 60, 1, 128},
    {23, 1696, 805, 336, 1616, 75, 1, 128},    {24, 1712, 809, 352, 1632, 85, 1, 136},
    {25, 1800, 1000, 424, 1704, 60, 3, 112},   {26, 1728, 1011, 384, 1664, 85, 3, 160},
    {27, 1688, 1066, 360, 1640, 60, 3, 112},   {28, 1688, 1066, 392, 1672, 75, 3, 144},
    {29, 1728, 1072, 384, 1664, 85, 3, 160},   {30, 1792, 795, 368, 1728, 60, 3, 112},
    {34, 1600, 926, 112, 1552, 60, 2, 32},     {35, 1904, 934, 384, 1824, 60, 1, 152},
    {36, 1560, 1080, 112, 1512, 60, 3, 32},    {37, 1864, 1089, 376, 1776, 60, 3, 144},
    {31, 1896, 1099, 392, 1792, 75, 3, 144},   {32, 2160, 1250, 496, 2096, 60, 3, 192},
    {33, 2080, 1235, 112, 2032, 60, 1, 32},    {256, 800, 449, 114, 754, 60, 1, 96},
    {257, 800, 449, 136, 776, 70, 2, 96},      {258, 900, 449, 159, 879, 70, 1, 96},
    {260, 1782, 817, 352, 1718, 60, 0, 144},   {576, 776, 421, 104, 744, 60, 0, 72},
    {578, 800, 505, 128, 768, 67, 0, 96},      {577, 900, 449, 162, 882, 70, 0, 108},
    {579, 1096, 656, 232, 1064, 75, 0, 200},   {580, 1936, 942, 400, 1842, 75, 0, 152},
    {581, 1952, 948, 408, 1848, 60, 0, 152},   {582, 1936, 1087, 400, 1840, 60, 0, 152},
    {583, 1952, 1096, 416, 1856, 75, 0, 160},  {584, 2256, 1087, 472, 2152, 60, 0, 184},
    {520, 1980, 750, 260, 1540, 50, 3, 40},    {522, 1650, 750, 260, 1540, 60, 3, 40},
    {531, 2640, 1125, 192, 2112, 50, 3, 44},   {533, 2200, 1125, 192, 2112, 60, 3, 44},
};
// clang-format on
static_assert(sizeof kTimings / sizeof kTimings[0] == 54);

constexpr uint32_t Placeholder(uint32_t reg) { return 0xC0C00000u + reg; }

// The initial value of one register of a component table.
uint32_t InitialValue(uint32_t index, uint32_t reg) {
  const ComponentStandard& s = kStandards[index];
  const Given& g = kGiven[index];
  // The low 12 bits of 0x8980 hold the samples per line minus one: 0x6B5 for standard 27 means
  // 1718. Every field taken from v below follows from this count, so a changed r8980 changes those
  // registers too.
  const SampleFields v = ComputeSampleFields(s, (g.r8980 & 0xFFF) + 1);
  // 0x8A50 holds the lines of two vertical periods plus 10. For standard 27, 0x217 is 535, which
  // leaves 525, twice 262.5; the positions below then come out as 519, 523 and 527.
  const uint32_t lines = g.r8a50 - 10;
  switch (reg) {
    case 0x8980: return g.r8980;
    case 0x8984: return 0x00040000;
    case 0x8988: return v.aa << 8 | v.at;
    // The masks keep each value within its 12 bits, so a difference that goes below zero cannot
    // spill into the neighbouring field.
    case 0x898C: return ((v.F / 2 - 3) & 0xFFF) << 16 | (v.cI & 0xFFF);
    case 0x89C4: return (v.S - v.cZ) & 0xFFF;
    case 0x89C0: return v.dn & 0xFF;
    case 0x8AC8: return (v.eb & 0xFFF) << 16 | (v.dK & 0xFFF);
    // Half of aa, rounded up, is capped at 63 to stay within six bits: an aa of 130 would give 65
    // and is stored as 63. The quarter of at is rounded up too, but masked instead of capped.
    case 0x89AC: return 0x18u << 16 | std::min((v.aa + 1) / 2, 63u) << 8 | ((v.at + 3) / 4 & 0x3F);
    case 0x89B0: return (2 * s.m) << 16 | (s.t - 1);
    // Vertical positions counted back from the lines of two vertical periods.
    case 0x89CC: return 0x000E0000 | (lines - 6);
    case 0x8950: return 0x00010000 | (lines - 2);
    case 0x89D0: return 0x000E0000 | (lines + 2);
    // The upper part is a hundredth of F rounded to nearest, with an exact half going down, plus
    // 20: an F of 150 adds 1 and 151 adds 2.
    case 0x8A40: return ((v.F + 49) / 100 + 20) << 16 | ((v.F + 1) / 4);
    case 0x8A50: return g.r8a50;
    case 0x8A60: return g.r8a60;
    case 0x8A64:
      if (s.number == 27 || s.number == 28 || s.number == 35 || s.number == 36) return 0x5355;
      if (s.number == 38) return 0x5435;
      return Placeholder(reg);
    case 0x8AD8: return 0x00000001;
    case 0x8938: return 0xFF10018F;
    case 0x8940: return 0x00000FFF;
    case 0x8944: return 0x01FF05A6;
    case 0x8954:
    case 0x8958: return 0x0007FDA6;
    case 0x8998:
      if (s.number == 27 || s.number == 35) return 0x50054753;
      if (s.number == 32 || s.number == 39 || s.number == 40) return 0xD0043854;
      return Placeholder(reg);
    case 0x8990: return 0x0000001F;
    case 0x8918:
    case 0x8920:
    case 0x8928: return 0x08003000;
    case 0x891C:
    case 0x8924:
    case 0x892C: return 0xAAAF8000;
    case 0x8930: return 0x00000AAA;
    case 0x8934: return 0x00080200;
    case 0x8948:
    case 0x894C: return 0x00200020;
    case 0x8A08: return 0x41004080;  // brightness 128 of a component standard
    // 0x5C4 is 1476, the result of ApplyContrast for 128 (128 * 28032 / 2430). If that formula
    // changes, this constant has to follow.
    case 0x8A0C: return 0x05C405C4;  // contrast 128 of a component standard
    case 0x8A18:
    case 0x8A1C: return 0x54000400;
    case 0x8A8C:
    case 0x8A90: return 0x011F011F;  // the component chroma gains 287
    case 0x8A10: return 0x000103FF;
    case 0x8A14: return 0x00800115;
    case 0x8B10: return g.r8b10;
    case 0x8B18: return 0x00000016;
    case 0x8B1C: return 0x0000001A;
    case 0x8B14: return g.r8b14;
    case 0x8ADC:
    case 0x8AE0: return 0;
    case 0x8914: return g.r8914;
    default: return Placeholder(reg);
  }
}

// One copy of all the register tables, kept as a plain value so that RestoreTables can replace
// everything with a single assignment.
struct Tables {
  RegPair component[kStandardCount][kComponentTablePairs];
  RegPair graphics[kGraphicsTablePairs];
};

// Builds a complete set from the constants alone, so each call gives the same result whatever has
// been written to the live tables.
Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < kStandardCount; ++i) {
    for (uint32_t r = 0; r < kComponentTablePairs; ++r)
      t.component[i][r] = {kComponentRegs[r], InitialValue(i, kComponentRegs[r])};
  }
  // The size is that of the destination; both arrays are declared with kGraphicsTablePairs
  // entries, so they match.
  std::memcpy(t.graphics, kGraphicsInitial, sizeof t.graphics);
  return t;
}

// The process's writable tables.
Tables& LiveTables() {
  // Built on the first call and kept until the process ends, so pointers into it stay valid.
  // Nothing here locks later reads and writes; callers that share the tables between threads must
  // do so themselves.
  static Tables tables = MakeTables();
  return tables;
}

// ---- The default resampler table ----
// Phase 0 is centred on tap 4, phase 128 half way between taps 4 and 5;
// the phases between fade from the one to the other, each brought back to
// a sum of 512 on its centre tap.
constexpr std::array<int, kResamplerTaps> kPhase0 = {5, 5, -52, 123, 353, 123, -52, 5, 5, -3};
// Both sets of taps sum to 512, the total that MakeDefaultResampler restores for each phase
// between them.
constexpr std::array<int, kResamplerTaps> kPhase128 = {-1, 12, -27, -10, 282, 282, -10, -27, 12, -1};

// Rounds to nearest with halves away from zero, the same for both signs: 192/128 gives 2 and
// -192/128 gives -2. Plain integer division would cut both to 1 and -1.
constexpr int DivRound(int num, int den) { return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den); }

// Keeps the low bits of the two's complement value, so -3 in seven bits becomes 0x7D. Without the
// mask, the sign bits of a negative tap would overwrite the taps packed above it. The width must
// stay below 32.
constexpr uint32_t Pack(int v, uint32_t width) { return static_cast<uint32_t>(v) & ((1u << width) - 1u); }

using PackedTable = ResamplerTable;
// Bit position of each tap within its word, with the word given by kTapWord. The widths in
// kTapWidth have to fit the gaps: tap 1 starts at bit 6 and tap 2 at bit 13, which leaves seven
// bits for tap 1.
constexpr std::array<uint32_t, kResamplerTaps> kTapShift = {0, 6, 13, 21, 0, 10, 19, 0, 8, 15};
constexpr std::array<uint32_t, kResamplerTaps> kTapWord = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};

constexpr PackedTable MakeDefaultResampler() {
  // The words must start at zero because the taps are ORed into them.
  PackedTable out{};
  for (uint32_t p = 0; p < kResamplerPhases; ++p) {
    std::array<int, kResamplerTaps> taps{};
    int sum = 0;
    for (uint32_t i = 0; i < kResamplerTaps; ++i) {
      // Linear blend of the two end phases. At phase 64, tap 4 is (353 * 128 - 71 * 64) / 128 =
      // 317.5, rounded to 318. The cast keeps the arithmetic signed; with an unsigned p a negative
      // difference would turn into a huge positive number.
      taps[i] = DivRound(kPhase0[i] * 128 + (kPhase128[i] - kPhase0[i]) * static_cast<int>(p), 128);
      sum += taps[i];
    }
    // Rounding each tap on its own can move the sum away from 512, which would change the overall
    // gain. At phase 64 the taps add up to 514, so tap 4 drops from 318 to 316.
    taps[4] += 512 - sum;
    for (uint32_t i = 0; i < kResamplerTaps; ++i) out[p][kTapWord[i]] |= Pack(taps[i], kTapWidth[i]) << kTapShift[i];
  }
  return out;
}
// Evaluated at compile time and constant, so unlike the register tables it needs no restoring.
constexpr PackedTable kDefaultResampler = MakeDefaultResampler();

}  // namespace

// Returns null for anything outside the component range, including the graphics standard. Standard
// 0 is not mapped to 32 here as it is in StandardTable.
const ComponentStandard* FindComponentStandard(uint32_t standard) {
  if (!IsComponent(standard)) return nullptr;
  return &kStandards[standard - kYprpbFirstComponent];
}

// Hands out a pointer into the live tables, not a copy: what a caller writes through it is seen by
// each later lookup until RestoreTables runs. The count is always written, so it must not be null.
RegPair* StandardTable(uint32_t standard, uint32_t* count) {
  Tables& t = LiveTables();
  // Standard 0 borrows the table of 32, so an edit made under either number shows under both. The
  // mapping has to come before the range check, which would otherwise turn 0 away.
  if (standard == 0) standard = 32;
  if (standard == kYprpbGraphics) {
    *count = kGraphicsTablePairs;
    return t.graphics;
  }
  if (!IsComponent(standard)) {
    *count = 0;
    return nullptr;
  }
  *count = kComponentTablePairs;
  return t.component[standard - kYprpbFirstComponent];
}

// Tests the number as given, without the step from 0 to 32, so a standard that merely borrows a
// table does not count.
bool HasOwnTable(uint32_t standard) { return IsComponent(standard) || standard == kYprpbGraphics; }

// Returns the first match, or 0 when the register or the table is absent. That 0 looks the same as
// a stored 0, such as the one for 0x8AE0 in a component table. Without a table the count is 0, so
// the null pointer is never read.
uint32_t TableValue(uint32_t standard, uint32_t reg) {
  uint32_t count = 0;
  const RegPair* table = StandardTable(standard, &count);
  for (uint32_t i = 0; i < count; ++i) {
    if (table[i].reg == reg) return table[i].value;
  }
  return 0;
}

// Overwrites the tables in place: pointers from StandardTable remain valid, but every edit made
// through them is lost.
void RestoreTables() { LiveTables() = MakeTables(); }

const GraphicsTiming* FindGraphicsTiming(uint32_t number) {
  // Needs a search, because the numbers are neither contiguous nor sorted: 19 is absent, 259
  // follows 21, and 31 comes after 37.
  for (const GraphicsTiming& t : kTimings) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

const GraphicsTiming* GraphicsTimings(uint32_t* count) {
  *count = sizeof kTimings / sizeof kTimings[0];
  return kTimings;
}

const RegPair* ResetPairs(uint32_t* count) {
  *count = sizeof kResetPairs / sizeof kResetPairs[0];
  return kResetPairs;
}

// Packs ten taps into three words with the same layout as MakeDefaultResampler. A tap too large
// for its width loses its upper bits without any error, so callers must keep the taps in range.
void PackPhase(const int16_t taps[kResamplerTaps], uint32_t words[3]) {
  words[0] = words[1] = words[2] = 0;
  for (uint32_t i = 0; i < kResamplerTaps; ++i) words[kTapWord[i]] |= Pack(taps[i], kTapWidth[i]) << kTapShift[i];
}

void UnpackPhase(const uint32_t words[3], int16_t taps[kResamplerTaps]) {
  for (uint32_t i = 0; i < kResamplerTaps; ++i) {
    const uint32_t width = kTapWidth[i];
    uint32_t v = (words[kTapWord[i]] >> kTapShift[i]) & ((1u << width) - 1u);
    // Only signed taps are sign-extended: 0x7D in seven bits has bit 6 set and becomes -3. An
    // unsigned tap with its top bit set stays the positive value it is.
    if (TapSigned(i) && (v & (1u << (width - 1)))) v |= ~((1u << width) - 1u);
    taps[i] = static_cast<int16_t>(static_cast<int32_t>(v));
  }
}

const ResamplerTable& DefaultResampler() { return kDefaultResampler; }

}  // namespace yprpb
