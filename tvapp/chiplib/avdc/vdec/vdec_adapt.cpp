// The decoder's periodic adaptation: classification of the measured
// signal into an adaptation case, the case's field writes, the control
// loops that follow the decoder's status bits, the override mask that parks
// them (host command 79) and the debug control register's reports.
#include <cstdio>

#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

// Starts at 1 so that a freeze requested before the first normal pass still writes case 1. This
// word and those below live at namespace scope, not in HfwVdecState, so all states adapted in one
// process share them.
uint32_t vdecAdaptApplied = 1;
// 1 after the rising side of the 0xA108 loop has been written, 0 after the falling side. It makes
// that loop write on changes instead of on each pass.
uint32_t vdecA108LoopFlag = 0;
uint32_t vdecDetectStatusLast = 0;
// Length of the current run of passes that ask for 0xA8C0 bit 26 to be set; its neighbour counts
// the opposite run. Both stop at 17, so they can't wrap.
uint16_t vdecA8c0SetCount = 0;
uint16_t vdecA8c0ClearCount = 0;
uint32_t vdecScartSwitchActive = 0;
// Original words of 0xA868, 0xA8EC and 0xA28C, in that order. They mean something only while
// vdecScartSwitchActive is 1.
uint32_t vdecScartSwitchSaved[3] = {};
// Keeps its old contents on passes that measure nothing: a frozen pass, or a standard without an
// adaptation group.
VdecMeasurements vdecLastMeasurements = {};

namespace {

// Both ends are inclusive.
bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }
bool bit(uint32_t value, uint32_t n) { return (value >> n) & 1u; }

// ---- Groups of standards ----------------------------------------------------------------------

enum Group { kGroupNtsc = 0, kGroupPal = 1, kGroup15 = 2, kGroup16 = 3, kGroups = 4 };

// The adaptation group of a standard, or -1 for a standard without adaptation.
int group_of(uint32_t standard) {
  // Standards 4 and 6 are missing from the groups, so they answer -1 just like 0 and 17 and above.
  if (standard == 1 || standard == 2 || standard == 3 || standard == 5) return kGroupNtsc;
  if (in(standard, 7, 14)) return kGroupPal;
  if (standard == 15) return kGroup15;
  if (standard == 16) return kGroup16;
  return -1;
}

// ---- Classification ---------------------------------------------------------------------------

struct Thresholds {
  // Must be in ascending order, because classify tests from the top down.
  uint32_t low, middle, top;
};
// hp is compared with GHP, out with GMOOP and in with GMIP. The levels differ per group, so the
// same reading can fall in another class after a change of standard.
struct GroupThresholds {
  Thresholds hp, out, in;
};
// Rows are in the order of enum Group, which is used directly as the index here and in the other
// per-group tables.
constexpr GroupThresholds kThresholds[kGroups] = {
    {{3200, 8320, 12800}, {80, 256, 512}, {80, 512, 1440}},
    {{3200, 10240, 16384}, {48, 448, 768}, {8, 352, 3584}},
    {{3200, 9600, 16384}, {80, 448, 768}, {8, 416, 3584}},
    {{3200, 9600, 12800}, {80, 256, 512}, {48, 512, 1920}},
};

// The comparisons are strict, so a value equal to a threshold stays in the lower class. With
// {3200, 8320, 12800}, 8320 gives 1 and 8321 gives 2.
uint32_t classify(uint32_t m, const Thresholds& t) {
  if (m > t.top) return 3;
  if (m > t.middle) return 2;
  if (m > t.low) return 1;
  return 0;
}

// The case of every PACK = HP x 16 + OUT x 4 + IN: one row of four groups
// of four digits per HP (OUT 0 to 3, each IN 0 to 3).
struct CaseTable {
  // Each value is 0, 1 or 2 and later indexes adaptTable, so it has to stay below
  // kHfwVdecAdaptCases.
  uint8_t cases[64];
};
// Runs at compile time for the table below. Characters other than 0 to 2 are skipped, which is why
// the blanks are harmless; a text with fewer than 64 digits would leave case 0 in the remaining
// places.
constexpr CaseTable parse_cases(const char* text) {
  CaseTable t{};
  int n = 0;
  for (const char* c = text; *c != '\0' && n < 64; ++c) {
    if (*c >= '0' && *c <= '2') t.cases[n++] = static_cast<uint8_t>(*c - '0');
  }
  return t;
}
// Example for the second row (standards 7-14): HP 1, OUT 1, IN 3 gives PACK 16 + 4 + 3 = 23, the
// last digit of the second block's "0001", so case 1.
constexpr CaseTable kCaseTables[kGroups] = {
    parse_cases("1011 1111 1011 1100  1111 1111 1011 1101  2111 1111 1111 1111  2211 1211 1121 1221"),
    parse_cases("0111 1111 1111 1000  1101 0001 1111 1101  1101 1111 1111 1101  2011 2211 1111 1111"),
    parse_cases("1111 1111 1111 1100  1111 1201 1011 1101  1111 1111 1111 1111  2011 2211 1121 1221"),
    parse_cases("0111 1111 1111 1000  1101 1201 1111 1100  1111 1111 1111 1101  2011 1211 1111 1111"),
};

// ---- Adaptation tables (copied by START) ------------------------------------------------------

using CaseList = HfwVdecAdaptEntry[kHfwVdecAdaptEntries];
// clang-format off
constexpr CaseList kAdaptTables[kGroups][kHfwVdecAdaptCases] = {
    {   // standards 1, 2, 3 and 5
        {{0x468, 0xFF00000, 0x3}, {0x46C, 0xF, 0x2}, {0x480, 0xF000, 0x3}, {0x490, 0xFF0000, 0x35},
         {0x494, 0xFF0000, 0x20}, {0x4D4, 0xFF000000, 0x50}, {0x5CC, 0xFF, 0x58}, {0x598, 0xFF000000, 0xD},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7FFF}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x2002},
         {0x620, 0xFF0000, 0x30}, {0x60C, 0xFF, 0x2A}, {0x60C, 0xFF000000, 0xB}, {0x674, 0xFF00, 0x14},
         {0x674, 0xF0, 0xA}, {0x4D0, 0xFF, 0xB4}, {0x4D0, 0xFF000000, 0x4}},
        {{0x468, 0xFF00000, 0x4}, {0x46C, 0xF, 0x5}, {0x480, 0xF000, 0x2}, {0x490, 0xFF0000, 0x35},
         {0x494, 0xFF0000, 0x20}, {0x4D4, 0xFF000000, 0x50}, {0x5CC, 0xFF, 0x68}, {0x598, 0xFF000000, 0xD},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7FFF}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x60C},
         {0x620, 0xFF0000, 0x20}, {0x60C, 0xFF, 0x2A}, {0x60C, 0xFF000000, 0xB}, {0x674, 0xFF00, 0x14},
         {0x674, 0xF0, 0xA}, {0x4D0, 0xFF, 0xB4}, {0x4D0, 0xFF000000, 0x4}},
        {{0x468, 0xFF00000, 0xA}, {0x46C, 0xF, 0x7}, {0x480, 0xF000, 0x7}, {0x490, 0xFF0000, 0x35},
         {0x494, 0xFF0000, 0x20}, {0x4D4, 0xFF000000, 0x7F}, {0x5CC, 0xFF, 0xA0}, {0x598, 0xFF000000, 0xD},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7FFF}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x210},
         {0x620, 0xFF0000, 0x8}, {0x60C, 0xFF, 0x2A}, {0x60C, 0xFF000000, 0xB}, {0x674, 0xFF00, 0x14},
         {0x674, 0xF0, 0xA}, {0x4D0, 0xFF, 0xB4}, {0x4D0, 0xFF000000, 0x4}},
    },
    {   // standards 7-14
        {{0x468, 0xFF00000, 0x2}, {0x46C, 0xFF00, 0x40}, {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x14},
         {0x5CC, 0xFF, 0x28}, {0x620, 0xFFFF, 0x2002}, {0x620, 0xFF0000, 0x40}, {0x60C, 0xFF, 0x40},
         {0x59C, 0xFF00, 0x2}, {0x59C, 0xFF, 0x50}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3}},
        {{0x468, 0xFF00000, 0x3}, {0x46C, 0xFF00, 0x40}, {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x48},
         {0x5CC, 0xFF, 0x48}, {0x620, 0xFFFF, 0x405}, {0x620, 0xFF0000, 0x20}, {0x60C, 0xFF, 0x40},
         {0x59C, 0xFF00, 0x1}, {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3}},
        {{0x468, 0xFF00000, 0x4}, {0x46C, 0xFF00, 0x60}, {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x50},
         {0x5CC, 0xFF, 0xA0}, {0x620, 0xFFFF, 0x210}, {0x620, 0xFF0000, 0x20}, {0x60C, 0xFF, 0x40},
         {0x59C, 0xFF00, 0x1}, {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3}},
    },
    {   // standard 15
        {{0x468, 0xFF00000, 0x2}, {0x46C, 0xF, 0x4}, {0x480, 0xF000, 0x1}, {0x490, 0xFF0000, 0x35},
         {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x14}, {0x5CC, 0xFF, 0x28}, {0x598, 0xFF000000, 0x4},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x202},
         {0x620, 0xFF0000, 0x20}, {0x59C, 0xFF, 0x50}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3},
         {0x674, 0xFF0000, 0x1}},
        {{0x468, 0xFF00000, 0x3}, {0x46C, 0xF, 0x5}, {0x480, 0xF000, 0x4}, {0x490, 0xFF0000, 0x50},
         {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x38}, {0x5CC, 0xFF, 0x40}, {0x598, 0xFF000000, 0x4},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x205},
         {0x620, 0xFF0000, 0x20}, {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3},
         {0x674, 0xFF0000, 0x1}},
        {{0x468, 0xFF00000, 0x4}, {0x46C, 0xF, 0x4}, {0x480, 0xF000, 0x2}, {0x490, 0xFF0000, 0x35},
         {0x494, 0xFF0000, 0x50}, {0x4D4, 0xFF000000, 0x50}, {0x5CC, 0xFF, 0xA0}, {0x598, 0xFF000000, 0x4},
         {0x5BC, 0xFFFF0000, 0x0}, {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x210},
         {0x620, 0xFF0000, 0x20}, {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x64}, {0x5DC, 0x300000, 0x3},
         {0x674, 0xFF0000, 0x0}},
    },
    {   // standard 16
        {{0x468, 0xFF00000, 0x2}, {0x46C, 0xF, 0x4}, {0x490, 0xFF0000, 0x50}, {0x494, 0xFF0000, 0x50},
         {0x4D4, 0xFF000000, 0x14}, {0x5CC, 0xFF, 0x28}, {0x598, 0xFF000000, 0x4}, {0x5BC, 0xFFFF0000, 0x0},
         {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x202}, {0x620, 0xFF0000, 0x10},
         {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x20}, {0x5DC, 0x300000, 0x3}, {0x674, 0xFF0000, 0x1}},
        {{0x468, 0xFF00000, 0x3}, {0x46C, 0xF, 0x4}, {0x490, 0xFF0000, 0x50}, {0x494, 0xFF0000, 0x50},
         {0x4D4, 0xFF000000, 0x48}, {0x5CC, 0xFF, 0x48}, {0x598, 0xFF000000, 0x4}, {0x5BC, 0xFFFF0000, 0x0},
         {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x205}, {0x620, 0xFF0000, 0x20},
         {0x59C, 0xFF, 0x50}, {0x544, 0xFF, 0x20}, {0x5DC, 0x300000, 0x3}, {0x674, 0xFF0000, 0x0}},
        {{0x468, 0xFF00000, 0x4}, {0x46C, 0xF, 0x7}, {0x490, 0xFF0000, 0x50}, {0x494, 0xFF0000, 0x50},
         {0x4D4, 0xFF000000, 0x60}, {0x5CC, 0xFF, 0xA0}, {0x598, 0xFF000000, 0x4}, {0x5BC, 0xFFFF0000, 0x0},
         {0x618, 0xFFFF, 0x7967}, {0x618, 0xF00000, 0x4}, {0x620, 0xFFFF, 0x210}, {0x620, 0xFF0000, 0x20},
         {0x59C, 0xFF, 0x40}, {0x544, 0xFF, 0x20}, {0x5DC, 0x300000, 0x3}, {0x674, 0xFF0000, 0x0}},
    },
};
// clang-format on

// ---- Fixed cases ------------------------------------------------------------------------------

constexpr int32_t kCaseFFFF = 0xFFFF;
// The fixed cases lie far above the table indices 0 to 2, so adaptState can hold either kind
// without confusion. This one is shared by standards 7-14, 15 and 16, with different writes for
// each.
constexpr int32_t kCaseFFFE = 0xFFFE;
// Has a meaning for standards 7-14 alone; in the other groups HfwVdec_ApplyAdaptCase writes
// nothing for it.
constexpr int32_t kCaseFFAB = 0xFFAB;

// Standards 7-14: one value per fixed case (0xFFFF, 0xFFFE, 0xFFAB).
struct PalFixed {
  // The value index is the k computed in HfwVdec_ApplyAdaptCase: 0 for 0xFFFF, 1 for 0xFFFE, 2 for
  // 0xFFAB. Here reg is the full address, unlike the offsets in the adaptation tables.
  uint32_t reg, mask, value[3];
};
// clang-format off
constexpr PalFixed kPalFixed[] = {
    {0xA468, 0x0FF00000, {3, 2, 3}},        {0xA46C, 0xFF00, {0x40, 0x40, 0x40}},
    {0xA494, 0x00FF0000, {0x50, 0xE0, 0x50}}, {0xA4D4, 0xFF000000, {0x48, 0x14, 0x48}},
    {0xA5CC, 0xFF, {0x48, 0x28, 0x48}},       {0xA620, 0xFFFF, {0x210, 0x202, 0x2008}},
    {0xA620, 0x00FF0000, {0xFF, 0x04, 0x20}}, {0xA60C, 0xFF, {0x40, 0x40, 0x40}},
    {0xA59C, 0xFF00, {1, 1, 1}},              {0xA59C, 0xFF, {0x40, 0x80, 0x40}},
    {0xA544, 0xFF, {0x64, 0x04, 0x64}},       {0xA5DC, 0x00300000, {3, 2, 3}},
};
// clang-format on

// Standards 15 and 16, case 0xFFFE.
struct Fixed1516 {
  uint32_t reg, mask, value15, value16;
  // Marks a row that standard 16 skips, whatever value16 says. It matches the adaptation tables,
  // where the standard 16 lists have no 0x480 entry either.
  bool only15;
};
// clang-format off
constexpr Fixed1516 kFixed1516[] = {
    {0xA468, 0x0FF00000, 2, 2, false},     {0xA46C, 0xF, 4, 4, false},
    {0xA480, 0xF000, 2, 2, true},          {0xA490, 0x00FF0000, 0x35, 0x50, false},
    {0xA494, 0x00FF0000, 0xE0, 0xE0, false}, {0xA4D4, 0xFF000000, 0x14, 0x14, false},
    {0xA5CC, 0xFF, 0x28, 0x28, false},     {0xA598, 0xFF000000, 4, 4, false},
    {0xA5BC, 0xFFFF0000, 0, 0, false},     {0xA618, 0xFFFF, 0x7967, 0x7967, false},
    {0xA618, 0x00F00000, 4, 4, false},     {0xA620, 0xFFFF, 0x202, 0x202, false},
    {0xA620, 0x00FF0000, 0, 4, false},     {0xA59C, 0xFF, 0x80, 0x40, false},
    {0xA544, 0xFF, 4, 4, false},           {0xA5DC, 0x00300000, 2, 2, false},
    {0xA674, 0x00FF0000, 1, 1, false},
};
// clang-format on

constexpr uint32_t kAdaptBase = 0xA000;

// Offset 0 ends a list. Shorter lists rely on this: their unlisted entries are zero-initialised,
// so a list of 12 stops after the twelfth write. Offsets are relative to 0xA000, for example 0x468
// becomes 0xA468.
void apply_entries(const HfwVdecAdaptEntry* entries) {
  for (int i = 0; i < kHfwVdecAdaptEntries && entries[i].offset != 0; ++i) {
    VdecWriteField(kAdaptBase + entries[i].offset, entries[i].mask, entries[i].value);
  }
}

// ---- Debug control ----------------------------------------------------------------------------

constexpr uint32_t kDebugCtrl = 0xA634;
constexpr char kVersion[] = "2009-03-16";

struct RegValue {
  uint32_t reg, value;
};
// Written again on every adaptation pass while debug bit 3 stays set, so changes made to these
// registers by hand don't last during that time.
constexpr RegValue kDebugRouting[] = {
    {0x820, 0x2001}, {0xAC8, 0x88000}, {0x824, 0x7C7C00}, {0xA8F8, 0x1F}, {0xACC, 0x2000040}, {0xAAC0, 0x80000000},
};

// The three writes form a sequence: bit 15 goes up, then down, then bit 8 is set, with the low
// byte at 0xFF throughout. Merging them would lose the bit 15 pulse.
void restart_memory_buffer() {
  VdecWrite(0xA938, 0x80FF);
  VdecWrite(0xA938, 0xFF);
  VdecWrite(0xA938, 0x1FF);
}

// ---- Case selection ---------------------------------------------------------------------------

void select_case(HfwVdecContext* context, HfwVdecState* s, uint32_t debug) {
  const uint32_t standard = s->standard;
  if (bit(debug, 0)) {  // frozen: case 1, once
    // Later frozen passes write no case, so field values altered by hand during a freeze are not
    // overwritten from here. A normal pass sets the flag again, and the next freeze then starts
    // with case 1 once more.
    if (vdecAdaptApplied) {
      s->adaptState = 1;
      (void)HfwVdec_ApplyAdaptCase(context, s);
    }
    vdecAdaptApplied = 0;
    return;
  }
  const int g = group_of(standard);
  // Without a group there are no thresholds to use, so nothing is measured and adaptState keeps
  // its previous value. The flag is still set, as after any pass that isn't frozen.
  if (g < 0) {
    (void)HfwVdec_ApplyAdaptCase(context, s);  // writes nothing for these
    vdecAdaptApplied = 1;
    return;
  }
  VdecMeasurements& m = vdecLastMeasurements;
  m.ghp = VdecReadField(0xA6C8, VdecBits(0, 15));
  m.gmoop = VdecReadField(0xA4F0, VdecBits(16, 31));
  m.gmip = VdecReadField(0xA4EC, VdecBits(0, 15));
  const uint32_t hp = classify(m.ghp, kThresholds[g].hp);
  const uint32_t out = classify(m.gmoop, kThresholds[g].out);
  const uint32_t inc = classify(m.gmip, kThresholds[g].in);
  // Each class is at most 3, so PACK is at most 48 + 12 + 3 = 63 and stays inside the table.
  // Example for standard 1: GHP 9000, GMOOP 50 and GMIP 60 give HP 2, OUT 0, IN 0, PACK 32 and
  // case 2.
  const uint32_t pack = hp * 16 + out * 4 + inc;
  s->adaptState = kCaseTables[g].cases[pack];
  // These two writes come before the bandwidth and colour readings below. Those readings play no
  // part in choosing the case; they are recorded and can be printed.
  VdecWrite(0xA710, 0);
  VdecWrite(0xA69C, 0x86020);
  m.bw = VdecReadField(0xA688, VdecBits(16, 31));
  // Read once and then split, so both colour values come from the same sample.
  const uint32_t colour_word = VdecRead(0xA68C);
  m.ncolor = HfwVdec_GetField(colour_word, VdecBits(0, 15));
  m.color = HfwVdec_GetField(colour_word, VdecBits(16, 31));

  if (g == kGroupPal) {
    // Replaces the table's case when both GMOOP and GMIP are in the top class, that is for PACK 47
    // and 63. The other fixed case below replaces a single cell, PACK 17.
    if (hp >= 2 && inc == 3 && out == 3) {
      s->adaptState = kCaseFFFE;
    } else if (hp == 1 && inc == 1 && out == 0) {
      s->adaptState = kCaseFFAB;
    }
    // Written on every normal pass of this group, whichever case was chosen: 2 when both classes
    // are lowest, otherwise 11.
    VdecWriteField(0xA5E4, VdecBits(16, 23), (inc == 0 && out == 0) ? 2 : 11);
  } else if (g == kGroup15 || g == kGroup16) {
    if (hp >= 2 && inc == 3 && out == 3) s->adaptState = kCaseFFFE;
  } else if ((standard == 2 || standard == 5) && hp == 3 && inc == 3 && out == 3) {
    // Reached at PACK 63 alone. Standards 1 and 3 share the group but keep the table's case there.
    s->adaptState = kCaseFFFF;
  }
  if (bit(debug, 2)) {
    std::printf("HP=%x, OUT=%x IN=%x, PACK=%x CASE=%x GHP=%x GMOOP=%x GMIP=%x BW=%x color=%x Ncolor=%x\n", hp, out, inc,
                pack, static_cast<uint32_t>(s->adaptState), m.ghp, m.gmoop, m.gmip, m.bw, m.color, m.ncolor);
  }
  (void)HfwVdec_ApplyAdaptCase(context, s);
  // Arms the frozen branch again, so that the next freeze writes case 1.
  vdecAdaptApplied = 1;
}

// ---- Loops ------------------------------------------------------------------------------------

struct LoopInputs {
  // All three are worked out anew by HfwVdec_Adapt on each pass, so a change of connector or
  // standard takes effect on the next one.
  bool w;  // single-pin or IF input
  bool p;  // standards 7, 8, 10-15
  bool s;  // standards 18-26
};

// These loops ignore the override mask; debug bit 1 is what turns them off. They run before the
// overridable loops.
void loops_always(HfwVdecState* st, const LoopInputs& k) {
  const uint32_t standard = st->standard;
  // Detector-status watch.
  if (st->autoDetect == 1) {
    // 0xA940 bit 4 selects the source: a two-bit field with values 0 to 3, or else a single bit of
    // 0xA114. A switch of source can therefore count as a change by itself.
    const uint32_t v = bit(VdecRead(0xA940), 4) ? VdecReadField(0xA95C, VdecBits(1, 2)) : (VdecRead(0xA114) >> 1) & 1u;
    if (v != vdecDetectStatusLast) {
      if (st->memBufferEnable) restart_memory_buffer();
      // Remembered even when the memory buffer is off, so enabling the buffer later doesn't
      // trigger a restart for an old change.
      vdecDetectStatusLast = v;
    }
  }
  // The 0xA108 loop.
  if (standard == 1 || standard == 2 || standard == 3 || standard == 5 || standard == 16) {
    const bool set = bit(VdecRead(0xA108), 1);
    // Acts on the change and not on the level, so the fields are left alone between two changes of
    // 0xA108 bit 1.
    if (set && vdecA108LoopFlag == 0) {
      VdecWriteField(0xA500, VdecBit(21), 1);
      VdecWriteField(0xA520, VdecBit(23), 1);
      vdecA108LoopFlag = 1;
    } else if (!set && vdecA108LoopFlag == 1) {
      // The falling side writes whole upper halves, which also undo the rising side: 0x7C00 leaves
      // 0xA500 bit 21 at 0, and 0xF leaves 0xA520 bit 23 at 0.
      VdecWriteField(0xA500, VdecBits(16, 31), 0x7C00);
      VdecWriteField(0xA544, VdecBits(24, 31), 0x8F);
      VdecWriteField(0xA520, VdecBits(16, 31), 0xF);
      vdecA108LoopFlag = 0;
    }
  }
  // 0xA1F0 bit 0.
  const uint32_t a1f0 = VdecRead(0xA1F0);
  // All three conditions are needed to clear bit 0; in every other situation the bit is set.
  // Overridable loop 2 tests the same two status registers.
  if (!k.w && VdecReadField(0xA858, VdecBits(9, 10)) != 0 && !bit(VdecRead(0xA108), 3)) {
    VdecWrite(0xA1F0, a1f0 & 0xFFFEu);
  } else {
    VdecWrite(0xA1F0, a1f0 | 1u);
  }
  // Pulse of 0xA330 bit 5.
  if ((k.p || standard == 16 || standard == 17) && bit(VdecRead(0xA110), 11)) {
    // The pass blocks for the 200 microseconds of the pulse, and the pulse repeats on each pass
    // for as long as 0xA110 bit 11 is set. Standard 9 is left out, because p doesn't include it.
    const uint32_t v = VdecRead(0xA330);
    VdecWrite(0xA330, v | VdecBit(5));
    HfwVdec_WaitUs(200);
    VdecWrite(0xA330, v & ~VdecBit(5));
  }
}

// Two ways to drive 0xA8C0 bit 26. With other connectors it follows the lock test at once and is
// written on a difference; with a single-pin or IF input it follows two status bits, but only
// after a long enough run.
void loop_a8c0(const LoopInputs& k) {
  if (!k.w) {
    const uint32_t want = HfwVdec_TestLock();
    if (bit(VdecRead(0xA8C0), 26) != (want != 0)) VdecWriteField(0xA8C0, VdecBit(26), want);
    return;
  }
  const uint32_t f = VdecRead(0xA0F0);
  const bool b7 = bit(f, 7), b10 = bit(f, 10);
  if (b7 && b10) {
    vdecA8c0ClearCount = 0;
    // Passes 1 to 17 of a run just count; the write happens from the 18th on. When the two bits
    // disagree, neither counter changes, so such a pass pauses a run without breaking it.
    if (vdecA8c0SetCount < 17) {
      ++vdecA8c0SetCount;
    } else {
      VdecWriteField(0xA8C0, VdecBit(26), 1);
    }
  } else if (!b7 && !b10) {
    vdecA8c0SetCount = 0;
    if (vdecA8c0ClearCount < 17) {
      ++vdecA8c0ClearCount;
    } else {
      VdecWriteField(0xA8C0, VdecBit(26), 0);
    }
  }
}

// The index must be written first. The first two reads are deliberately thrown away and the third
// is the result, so they must not be removed as redundant.
uint32_t read_third(uint32_t index) {
  VdecWrite(0xA8AC, index);
  (void)VdecRead(0xA850);
  (void)VdecRead(0xA850);
  return VdecRead(0xA850);
}

void loop_scart_switch(HfwVdecState* st) {
  // Dropping the active flag avoids writing old words over the new programming. If the condition
  // below still holds, the same pass saves the new words and switches again.
  if (st->combUpdated == 1) {  // reprogrammed: the saved words are stale
    st->combUpdated = 0;
    vdecScartSwitchActive = 0;
  }
  const bool both = bit(VdecRead(0xA8EC), 15) && bit(VdecRead(0xAD8C), 8);
  if (both && !vdecScartSwitchActive) {
    // All three words are saved before the first is changed, because the way back restores them
    // whole, including the upper halves that the masks below drop.
    vdecScartSwitchSaved[0] = VdecRead(0xA868);
    vdecScartSwitchSaved[1] = VdecRead(0xA8EC);
    vdecScartSwitchSaved[2] = VdecRead(0xA28C);
    // Puts 0x20 in the low six bits: a saved 0x1234 becomes 0x1220.
    VdecWrite(0xA868, (vdecScartSwitchSaved[0] & 0xFFC0u) | 0x20u);
    // Clears bit 8 and sets bit 14. Bit 15 survives the mask, which matters because it is part of
    // the condition read above; losing it would undo the switch on the next pass.
    VdecWrite(0xA8EC, (vdecScartSwitchSaved[1] & 0xFEFFu) | 0x4000u);
    VdecWrite(0xA28C, vdecScartSwitchSaved[2] & 0xFFFFu);
    vdecScartSwitchActive = 1;
  } else if (!both && vdecScartSwitchActive) {
    VdecWrite(0xA868, vdecScartSwitchSaved[0]);
    VdecWrite(0xA8EC, vdecScartSwitchSaved[1]);
    VdecWrite(0xA28C, vdecScartSwitchSaved[2]);
    vdecScartSwitchActive = 0;
  }
}

void loops_overridable(HfwVdecState* st, const LoopInputs& k) {
  const uint32_t e = st->overrides;
  // Bit 0 of the mask parks every loop here and bit n parks loop n. This is the exact opposite of
  // parks in HfwVdec_ApplyOverrides, and the numbers must stay the same in both. Number 7 has no
  // loop, and 11 has only a parking write.
  auto runs = [e](uint32_t n) { return !bit(e, 0) && !bit(e, n); };
  const uint32_t standard = st->standard;

  if (runs(1)) {
    const bool on = k.s || bit(VdecRead(0xA110), 2) || bit(VdecRead(0xA10C), 10);
    VdecWriteField(0xA2D4, VdecBits(14, 15), on ? 2 : 0);
  }
  if (runs(2)) {
    // The values for low are also the ones HfwVdec_ApplyOverrides parks this loop at. Loop 1 uses
    // other bits of 0xA2D4, hence the field writes.
    const bool low = k.w || (VdecReadField(0xA858, VdecBits(9, 10)) != 0 && !bit(VdecRead(0xA108), 3));
    VdecWriteField(0xA2D4, VdecBits(0, 7), low ? 6 : 3);
    VdecWriteField(0xA278, VdecBits(16, 19), low ? 0xC : 0xE);
    VdecWriteField(0xA278, VdecBits(20, 23), low ? 0xC : 0);
  }
  if (runs(3)) {
    const bool f2 = bit(VdecRead(0xA110), 2), g10 = bit(VdecRead(0xA10C), 10);
    // The low half is kept and the upper half is replaced in each branch below: 0x200 or 0x180,
    // then 0, then 0x100. The last branch equals the parked state of this loop.
    const uint32_t a29c = VdecRead(0xA29C) & 0xFFFFu;
    if (f2 && !g10) {
      VdecWriteField(0xA2A0, VdecBits(0, 15), 0);
      VdecWrite(0xA29C, a29c | (k.p ? 0x02000000u : 0x01800000u));
    } else if (f2 && g10) {
      VdecWriteField(0xA2A0, VdecBits(0, 15), 0);
      VdecWrite(0xA29C, a29c);
    } else {
      VdecWriteField(0xA2A0, VdecBits(0, 15), 0x100);
      VdecWrite(0xA29C, a29c | 0x01000000u);
    }
  }
  if (runs(4)) {
    const uint32_t f = VdecRead(0xA114), g = VdecRead(0xA110), h = VdecRead(0xA0F8), i = VdecRead(0xA858),
                   j = VdecRead(0xA108);
    // 2 survives only if all the conditions in the next test are false. Without a single-pin or IF
    // input the result is thus 2 or 0; with one it is 3 or 0, because k.w always enters the block.
    uint32_t v = 2;
    if (bit(h, 23) || !bit(f, 6) || !bit(f, 12) || bit(j, 3) || k.w) {
      if (bit(j, 3) && !k.s && k.w) {
        v = 3;
      } else if ((bit(g, 2) && !bit(g, 9)) || !bit(h, 19) || bit(i, 10) || k.s || !k.w) {
        v = 0;
      } else {
        v = 3;
      }
    }
    VdecWriteField(0xA2BC, VdecBits(14, 15), v);
  }
  if (runs(5)) {
    const uint32_t f = VdecRead(0xA110);
    // The whole register is written, so any unmet condition sets it to 0, which is also its parked
    // value.
    const bool on =
        !k.w && bit(f, 0) && !bit(f, 2) && !bit(VdecRead(0xA0B4), 31) && (in(standard, 1, 5) || standard == 17);
    VdecWrite(0xA234, on ? 0x02080000u : 0u);
  }
  if (runs(6)) {
    const bool on = !bit(VdecRead(0xA0B4), 31) && !bit(VdecRead(0xA0F8), 8);
    VdecWriteField(0xA2D0, VdecBit(9), on ? 1 : 0);
  }
  // Inverted: the bit is 1 while the status bit is 0. Its parked value is 1 as well.
  if (runs(8)) VdecWriteField(0xA2C0, VdecBit(15), bit(VdecRead(0xA0F8), 29) ? 0 : 1);
  if (runs(9)) loop_a8c0(k);
  if (runs(13)) {
    const uint32_t a = read_third(8);
    const uint32_t b = read_third(9);
    const uint32_t d = a - b;  // unsigned, as the decoder's counters wrap
    // Differences from 512 to 624 change nothing, which keeps the field from flipping around one
    // limit. If b is ahead of a, the result wraps: 10 - 12 gives 0xFFFFFFFE and so selects 0.
    if (d >= 625) {
      VdecWriteField(0xA378, VdecBits(14, 15), 0);
    } else if (d < 512) {
      VdecWriteField(0xA378, VdecBits(14, 15), 2);
    }
  }
  if (runs(12)) VdecWriteField(0xAA64, VdecBit(20), bit(VdecRead(0xA0B4), 31) ? 1 : 0);
  if (runs(10)) loop_scart_switch(st);
}

}  // namespace

// ---- Entries ----------------------------------------------------------------------------------

void HfwVdec_LoadAdaptTable(HfwVdecContext*, HfwVdecState* state) {
  const int g = group_of(state->standard);
  // The old table then stays in the state, but HfwVdec_ApplyAdaptCase makes the same group check
  // and won't use it.
  if (g < 0) return;
  for (int c = 0; c < kHfwVdecAdaptCases; ++c) {
    // Copies the zero entries too, so a shorter list leaves nothing behind from a longer one. The
    // copy must be renewed when the standard moves to another group, since the case is chosen by
    // the current standard but written from this copy.
    for (int i = 0; i < kHfwVdecAdaptEntries; ++i) state->adaptTable[c][i] = kAdaptTables[g][c][i];
  }
}

// Writes the fields for the case in adaptState without choosing it. HFW_VDEC_ERR_NOT_APPLICABLE
// means the standard has no group; a case number unknown to the group writes nothing and still
// answers HFW_VDEC_OK.
uint32_t HfwVdec_ApplyAdaptCase(HfwVdecContext*, HfwVdecState* state) {
  const int g = group_of(state->standard);
  if (g < 0) return HFW_VDEC_ERR_NOT_APPLICABLE;
  const int32_t c = state->adaptState;
  if (c >= 0 && c < kHfwVdecAdaptCases) {
    apply_entries(state->adaptTable[c]);
    return HFW_VDEC_OK;
  }
  if (g == kGroupPal) {
    const int k = c == kCaseFFFF ? 0 : c == kCaseFFFE ? 1 : c == kCaseFFAB ? 2 : -1;
    if (k < 0) return HFW_VDEC_OK;
    for (const PalFixed& f : kPalFixed) VdecWriteField(f.reg, f.mask, f.value[k]);
  } else if ((g == kGroup15 || g == kGroup16) && c == kCaseFFFE) {
    const bool is15 = g == kGroup15;
    for (const Fixed1516& f : kFixed1516) {
      if (f.only15 && !is15) continue;
      VdecWriteField(f.reg, f.mask, is15 ? f.value15 : f.value16);
    }
  } else if (g == kGroupNtsc && c == kCaseFFFF) {
    apply_entries(state->adaptTable[1]);
    // Must follow the case 1 entries, which set the same byte to 0xB4. This fixed case is case 1
    // with that one value changed.
    VdecWriteField(0xA4D0, 0xFF, 0x74);
  }
  return HFW_VDEC_OK;
}

// One adaptation pass. The debug word is read once, and its bits steer the pass: 0 freezes the
// case, 1 skips all loops, 2 prints the classification, 3 writes the debug routing and 31 asks for
// the version. Case selection comes first, so it also happens with the loops turned off.
uint32_t HfwVdec_Adapt(HfwVdecContext* context, HfwVdecState* state) {
  const uint32_t debug = VdecRead(kDebugCtrl);
  select_case(context, state, debug);
  if (bit(debug, 3)) {
    for (const RegValue& r : kDebugRouting) VdecWrite(r.reg, r.value);
  }
  if (bit(debug, 31)) {
    std::printf("VDEC FW VERSION:%s\n", kVersion);
    // Clearing the request bit makes the version print once per request.
    VdecWriteField(kDebugCtrl, VdecBit(31), 0);
  }
  if (bit(debug, 1)) return HFW_VDEC_OK;
  const uint32_t standard = state->standard;
  const LoopInputs k = {HfwVdec_IsSinglePinOrIf(state->connector),
                        standard == 7 || standard == 8 || in(standard, 10, 15), in(standard, 18, 26)};
  loops_always(state, k);
  loops_overridable(state, k);
  return HFW_VDEC_OK;
}

// Writes a fixed value for each parked loop, once per call; HfwVdec_Adapt then leaves those fields
// alone. Nothing is restored here for a loop that is released: its own next pass sets the fields
// again.
uint32_t HfwVdec_ApplyOverrides(HfwVdecContext* context, HfwVdecState* state) {
  const uint32_t e = state->overrides;
  auto parks = [e](uint32_t n) { return bit(e, 0) || bit(e, n); };
  if (parks(1)) VdecWriteField(0xA2D4, VdecBits(14, 15), 0);
  if (parks(2)) {
    VdecWriteField(0xA2D4, VdecBits(0, 7), 6);
    VdecWriteField(0xA278, VdecBits(16, 19), 0xC);
    VdecWriteField(0xA278, VdecBits(20, 23), 0xC);
  }
  if (parks(3)) {
    // Same result as the last branch of loop 3: 0x100 in the low half here and in the upper half
    // of 0xA29C.
    VdecWrite(0xA2A0, (VdecRead(0xA2A0) & 0xFFFF0000u) | 0x100u);
    VdecWrite(0xA29C, (VdecRead(0xA29C) & 0xFFFFu) | 0x01000000u);
  }
  if (parks(4)) VdecWriteField(0xA2BC, VdecBits(14, 15), 0);
  if (parks(5)) VdecWrite(0xA234, 0);
  if (parks(6)) VdecWriteField(0xA2D0, VdecBit(9), 0);
  if (parks(8)) VdecWriteField(0xA2C0, VdecBit(15), 1);
  // Sets the whole register, not just the bit that the loop drives; bit 26 is 0 in this value.
  if (parks(9)) VdecWrite(0xA8C0, 0x38000000);
  if (parks(10)) {
    (void)HfwVdec_ApplyCombFilter(context, state);
    // Clears bit 14 and sets bit 8, the reverse of what loop_scart_switch does when it switches.
    // It comes after the comb filter call, so these values are the ones that remain.
    VdecWrite(0xA8EC, (VdecRead(0xA8EC) & 0xBFFFu) | 0x100u);
    VdecWrite(0xA28C, 0x19E72035);
  }
  if (parks(11)) VdecWrite(0xAC5C, 0x0F1A8080);
  if (parks(12)) VdecWriteField(0xAA64, VdecBit(20), 0);
  if (parks(13)) VdecWriteField(0xA378, VdecBits(14, 15), 0);
  return HFW_VDEC_OK;
}

}  // namespace vdec
