// Per-standard programming of the decoder (host command 4): the mode bits,
// the common list of 55 registers and the program's group list.
//
// The 26 standards share nine register programs. The mode bits and the
// common list are the decoder's; so are the registers of each group list
// and their order, the second pass, the single-field writes and 0xAB24 /
// 0xAB28. The other group-list values are this build's
// (docs/PLACEHOLDERS.md, "The analogue decoder's standard programs").
#include <array>

#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

// ---- Programs ------------------------------------------------------------------------------

constexpr int kPrograms = 9;  // index 0-8 for the programs P1-P9

// The program of a standard, or -1 for 0 and numbers above 26.
constexpr int program_of(uint32_t standard) {
  // The result is an index into the tables below, one less than the program's number: standard 16
  // gives 6, which is P7. Standard 6 belongs with 1 to 3, so it is listed here and not in a range.
  switch (standard) {
    case 1:
    case 2:
    case 3:
    case 6: return 0;
    case 4: return 1;
    case 5: return 2;
    case 14: return 4;
    case 15: return 5;
    case 16: return 6;
    case 17: return 7;
    default: break;
  }
  // Standards 1 to 6 and 14 to 17 have returned above, so the two ranges complete 1 to 26 and only
  // 0 and numbers from 27 up reach -1.
  if (standard >= 7 && standard <= 13) return 3;
  if (standard >= 18 && standard <= 26) return 8;
  return -1;
}

// Takes a program index, not a standard: 3, 4, 5 and 8 are P4, P5, P6 and P9, that is standards 7
// to 15 and 18 to 26. It decides the value of 0xAB28 and 0xAB24.
constexpr bool is_625_lines(int program) { return program == 3 || program == 4 || program == 5 || program == 8; }
// P2, P8 and P9 (standards 4 and 17 to 26) take the short list, the other six programs the full
// one. write_full_list's switch relies on this split.
constexpr bool has_full_list(int program) { return program != 1 && program != 7 && program != 8; }

// ---- Mode registers --------------------------------------------------------------------------

constexpr uint32_t kA860Modes = VdecBit(0) | VdecBit(4) | VdecBit(9) | VdecBit(10) | VdecBit(11);
// The two masks come to 0xE11 and 0x21F. They name the bits a program owns in each register; the
// rest is left as it was found.
constexpr uint32_t kA940Modes = VdecBits(0, 4) | VdecBit(9);

// A row may use only bits inside the masks. The values are ORed in unmasked, so a bit outside
// would be set and then not cleared by the next program.
struct Modes {
  uint32_t a860;  // bits of kA860Modes
  uint32_t a940;  // bits of kA940Modes
};
// clang-format off
constexpr Modes kModes[kPrograms] = {
    {0, 0},                                   // P1: 1, 2, 3, 6
    {VdecBit(11), 0},                         // P2: 4
    {VdecBit(0), 0},                          // P3: 5
    {VdecBit(4), 0},                          // P4: 7-13
    {VdecBit(4), 0x12},                       // P5: 14
    {VdecBit(4), 0x14},                       // P6: 15
    {0, 0x18 | VdecBit(9)},                   // P7: 16
    {VdecBit(0) | VdecBit(10), 0},            // P8: 17
    {VdecBit(4) | VdecBit(9), 0},             // P9: 18-26
};
// clang-format on

// ---- Common list ----------------------------------------------------------------------------

struct CommonRow {
  // A register may stand in one row only if its last row is meant to win, since rows are written
  // from top to bottom.
  uint32_t reg;
  std::array<uint32_t, kPrograms> value;  // P1 to P9
};
// Fills a row whose value is the same in the nine programs.
constexpr std::array<uint32_t, kPrograms> all(uint32_t v) { return {v, v, v, v, v, v, v, v, v}; }

// In the order of writing.
// clang-format off
constexpr CommonRow kCommon[] = {
    {0xA868, {0x0220, 0xF94, 0x0220, 0x0220, 0x0220, 0x0220, 0x0220, 0xF94, 0x0220}},
    {0xA86C, {0x410, 0, 0x410, 0, 0, 0, 0, 0, 0}},
    {0xA418, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x2C, 0x20, 0x20}},
    {0xA278, {0x01CC3F3C, 0x01CC3F3D, 0x01CC3F3C, 0x01CC3F3C, 0x01CC3F3C, 0x01CC3F3C, 0x01CC3F3C, 0x01CC3F3C,
              0x01CC3F3C}},
    {0xA38C, {0x1A16, 0x1C1A, 0x1A16, 0x1C1A, 0x1C1A, 0x1C1A, 0x1C1A, 0x1C1A, 0x1C1A}},
    {0xA390, {0x1D16, 0x0516, 0x1D16, 0x1E18, 0x1E18, 0x1E18, 0x1D16, 0x0516, 0x1E18}},
    {0xA398, all(0x8070)},
    {0xA3A0, {0, 0, 0, 0x2, 0x2, 0x2, 0, 0, 0}},
    {0xA410, all(0x1000)},
    {0xA414, {0x20100988, 0x1000, 0x20100988, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000}},
    {0xA3DC, {0x3C, 0x3C, 0x3C, 0x13C, 0x13C, 0x13C, 0x3C, 0x3C, 0x13C}},
    {0xA42C, {0x02020E01, 0x02020E00, 0x02020E01, 0x02020E01, 0x02020E01, 0x02020E01, 0x02020E00, 0x02020E00,
              0x02020E00}},
    {0xA394, {0x8302, 0x8002, 0x8302, 0x8302, 0x8302, 0x8302, 0x8002, 0x8002, 0x8002}},
    {0xA3D8, {0xE0C03020, 0x00C03020, 0xE0C03020, 0xE0C07010, 0xE0C07010, 0xE0C07010, 0x00C03020, 0x00C03020,
              0x00C03020}},
    {0xA3D4, all(0x000B1770)},
    {0xA870, {0, 0, 0, 0x7FD, 0x7FD, 0, 0, 0, 0}},
    {0xAA58, {0x4, 0x504, 0x4, 0x504, 0x504, 0x504, 0x504, 0x504, 0x4}},
    {0xAA5C, {0xC0, 0x1C0, 0xC0, 0x1C0, 0x1C0, 0x1C0, 0x1C0, 0x1C0, 0xC0}},
    {0xA898, {0x3820000D, 0x3F3F000D, 0x3820000D, 0x3F3F000D, 0x3F3F000D, 0x3F3F000D, 0x3F3F000D, 0x3F3F000D,
              0x3F3F000D}},
    {0xA14C, {0x40800E40, 0x40805020, 0x40800E40, 0x40805020, 0x40805020, 0x40805020, 0x40805020, 0x40805020,
              0x40805020}},
    {0xA154, {0x08000600, 0x0E000A00, 0x08000600, 0x08000200, 0x08000200, 0x08000200, 0x0E000A00, 0x0E000A00,
              0x0E000A00}},
    {0xA158, {0x10000A00, 0x1E001000, 0x10000A00, 0x28000800, 0x28000800, 0x28000800, 0x1E001000, 0x1E001000,
              0x1E001000}},
    {0xA15C, {0x30002000, 0x40003000, 0x30002000, 0x30002800, 0x30002800, 0x30002800, 0x40003000, 0x40003000,
              0x40003000}},
    {0xA2C4, {0x22, 0x33, 0x22, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}},
    {0xA404, {0x3E0000, 0x350000, 0x3E0000, 0x350000, 0x350000, 0x350000, 0x350000, 0x350000, 0x350000}},
    {0xA3F4, {0x00C27F44, 0x00C60F42, 0x00C27F44, 0x00C60F42, 0x00C60F42, 0x00C60F42, 0x00C60F42, 0x00C60F42,
              0x00C60F42}},
    {0xA2D8, all(0x84008000)},
    {0xA270, {0xD7970580, 0x57170580, 0xD7970580, 0x57170580, 0x57170580, 0x57170580, 0x57170580, 0x57170580,
              0x57170580}},
    {0xA1DC, {0x70700000, 0x10, 0x70700000, 0, 0, 0, 0x70700000, 0x10, 0}},
    {0xA2BC, {0x085B281E, 0x285B2B1E, 0x085B281E, 0x285B281E, 0x285B281E, 0x285B281E, 0x285B2B1E, 0x285B2B1E,
              0x285B281E}},
    {0xA19C, all(0x80810001)},
    {0xA1A0, {0x6100, 0x6500, 0x6100, 0x6500, 0x6500, 0x6500, 0x6500, 0x6500, 0x6500}},
    {0xA1A4, {0x03008003, 0x03000006, 0x03008003, 0x03000010, 0x03000010, 0x03000010, 0x03000006, 0x03000006,
              0x03000010}},
    {0xA1A8, {0x08020000, 0x08020000, 0x08020000, 0x08000000, 0x08000000, 0x08000000, 0x08020000, 0x08020000,
              0x08000000}},
    {0xA1AC, {0x802, 0x802, 0x802, 0x800, 0x800, 0x800, 0x802, 0x802, 0x800}},
    {0xA88C, {0, 0, 0, 0x3E0000, 0x3E0000, 0x3E0000, 0, 0, 0x3E0000}},
    {0xA8EC, all(0x500)},
    {0xA2C0, {0xA034800C, 0x2030800C, 0xA034800C, 0x2030800C, 0x2030800C, 0x2030800C, 0x2030800C, 0x2030800C,
              0x2030800C}},
    {0xA194, {0x01000120, 0x01000100, 0x01000120, 0x01000100, 0x01000100, 0x01000100, 0x01000100, 0x01000100,
              0x01000100}},
    {0xA454, {0x3, 0x3, 0x3, 0x3, 0x3, 0x203, 0x3, 0x3, 0x3}},
    {0xAAA4, {0x0038222F, 0x0038022F, 0x0038222F, 0x0038222F, 0x0038222F, 0x0038222F, 0x0038222F, 0x0038022F,
              0x0038022F}},
    {0xA630, {0x30000, 0x20000, 0x30000, 0x20000, 0x20000, 0x320000, 0x37FFF, 0x20000, 0x30000}},
    {0xAAB4, {0x00800040, 0x00600010, 0x00800040, 0x00600010, 0x00600010, 0x00800092, 0x00800040, 0x00600010,
              0x00800040}},
    {0xAAB8, {0x010000C0, 0x014000F0, 0x010000C0, 0x014000F0, 0x014000F0, 0x00A6009B, 0x010000C0, 0x014000F0,
              0x010000C0}},
    {0xAB34, {0, 0, 0, 0x1000, 0x1000, 0x1000, 0, 0, 0x1000}},
    {0xAB38, {0xB, 0xB, 0xB, 0x10, 0x10, 0x10, 0xB, 0xB, 0x10}},
    {0xAC7C, {0x590, 0x590, 0x590, 0x590, 0x590, 0x590, 0x590, 0x590, 0x1D90}},
    {0xA908, {0, 0x4, 0, 0, 0, 0, 0, 0, 0}},
    {0xA91C, {0x5, 0x8F000005, 0x5, 0x5, 0x5, 0x5, 0x5, 0x5, 0x5}},
    {0xA708, all(0)},
    {0xA70C, all(0)},
    {0xA710, all(0xF8000000)},
    {0xA714, all(0x3D78)},
    {0xA718, all(0)},
    {0xA71C, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
              0xFFFF0000}},
};
// clang-format on
static_assert(std::size(kCommon) == 55);

// ---- Group lists ------------------------------------------------------------------------------

struct Span {
  // Both ends are included and registers are 4 bytes apart; a span of one register has first equal
  // to last.
  uint32_t first, last;
};

// The registers of the full list after 0xAB28 and 0xAB24, in order.
constexpr Span kFullSpans[] = {
    {0xA460, 0xA4E4}, {0xA4F4, 0xA5C0}, {0xA5CC, 0xA5F8}, {0xA60C, 0xA620},
    {0xA638, 0xA680}, {0xA690, 0xA6C4}, {0xA6CC, 0xA6E4},
};
// The registers of the short list before 0xAB28 and 0xAB24, in order.
constexpr Span kShortSpans[] = {
    {0xA460, 0xA460}, {0xA468, 0xA470}, {0xA47C, 0xA480}, {0xA488, 0xA4C0}, {0xA4CC, 0xA4CC}, {0xA4D4, 0xA4D4},
    {0xA4DC, 0xA4E4}, {0xA4F4, 0xA4F8}, {0xA500, 0xA500}, {0xA520, 0xA524}, {0xA534, 0xA53C}, {0xA544, 0xA59C},
    {0xA5AC, 0xA5AC}, {0xA5C0, 0xA5C0}, {0xA5CC, 0xA5CC}, {0xA5D8, 0xA5F0}, {0xA5F8, 0xA5F8}, {0xA60C, 0xA610},
    {0xA618, 0xA620}, {0xA638, 0xA638}, {0xA6B0, 0xA6B8}, {0xA6C0, 0xA6C0}, {0xA6D8, 0xA6DC},
};
// The registers the full list writes a second time, after the whole list.
constexpr uint32_t kSecondPass[] = {0xA460, 0xA480, 0xA548, 0xA5E4, 0xA5E8, 0xA60C, 0xA620, 0xA670, 0xA674, 0xA6B0};

// Counts at compile time so that the arrays below can be sized from the spans. The +1 takes in the
// last register: 0xA460 to 0xA4E4 is 0x84 / 4 + 1 = 34.
template <size_t N>
constexpr uint32_t span_count(const Span (&spans)[N]) {
  uint32_t n = 0;
  for (const Span& s : spans) n += (s.last - s.first) / 4 + 1;
  return n;
}
constexpr uint32_t kFullCount = span_count(kFullSpans);
constexpr uint32_t kShortCount = span_count(kShortSpans);
// An edit to a span that changes either total stops the build here. The write counts in the tests
// use the same 144 and 80 and must change with them.
static_assert(kFullCount == 144 && kShortCount == 80);

// Expands the spans into a flat list in writing order. Count has to equal span_count of the same
// spans: a larger one would leave zeros at the end, which the write loops would take as register
// 0, and a smaller one would run past the array and fail to compile.
template <uint32_t Count, size_t N>
constexpr std::array<uint32_t, Count> registers_of(const Span (&spans)[N]) {
  std::array<uint32_t, Count> out{};
  uint32_t n = 0;
  for (const Span& s : spans) {
    for (uint32_t r = s.first; r <= s.last; r += 4) out[n++] = r;
  }
  return out;
}
constexpr std::array<uint32_t, kFullCount> kFullList = registers_of<kFullCount>(kFullSpans);
constexpr std::array<uint32_t, kShortCount> kShortList = registers_of<kShortCount>(kShortSpans);

// Group-list values that keep a setting the engine reads back: the comb
// filter's registers start in comb mode 0, as after INIT.
struct Named {
  // These three registers are in both group lists, so each program writes them with the same
  // values INIT leaves.
  uint32_t reg;
  uint32_t value;
};
constexpr Named kNamed[] = {
    {0xA500, 0x7C0081BE},
    {0xA520, 0x000F0000},
    {0xA544, 0x8F781058},
};

// This build's values of the rest: 0xD0000000, the program number (1-9)
// in bits 20-23 and the register's offset; the second pass adds bit 27.
constexpr uint32_t kGroupTag = 0xD0000000;
// Bit 27 is clear in kGroupTag and lies above the program number, so a register's second value
// always differs from its first.
constexpr uint32_t kSecondPassTag = 0x08000000;

// For P1 and 0xA460 this gives 0xD010A460, and the second pass writes 0xD810A460; P9 gives
// 0xD090A460. The named registers are looked up first and carry no program number.
constexpr uint32_t group_value(int program, uint32_t reg) {
  for (const Named& n : kNamed) {
    if (n.reg == reg) return n.value;
  }
  return kGroupTag | static_cast<uint32_t>(program + 1) << 20 | (reg & 0xFFFFu);
}

// 0xAB28 is written before 0xAB24, and both receive the same value.
constexpr uint32_t kLineSystemRegs[] = {0xAB28, 0xAB24};
constexpr uint32_t line_system_value(int program) { return is_625_lines(program) ? 0xE4 : 0xCC; }

// Shared by both group lists, which differ in its place: the full list begins with it and the
// short list ends with it.
void write_line_system(int program) {
  for (uint32_t r : kLineSystemRegs) VdecWrite(r, line_system_value(program));
}

// The order carries the result. The second pass overwrites ten registers of the list, and the
// field writes then change parts of registers the list has just filled, so moving either one
// earlier would lose its values.
void write_full_list(int program) {
  write_line_system(program);
  for (uint32_t r : kFullList) VdecWrite(r, group_value(program, r));
  // ORs the tag into group_value's result. None of the ten is a named register; adding one would
  // put bit 27 into a value that has to stay as it is.
  for (uint32_t r : kSecondPass) VdecWrite(r, group_value(program, r) | kSecondPassTag);
  switch (program) {
    case 0:  // P1 and P3
    case 2:
      // The field writes keep the other bits of the group value. For P1, 0xA59C goes from
      // 0xD010A59C to 0xD010029C, 0xA6C0 becomes 0x0001A6C0 and 0xA6C4 becomes 0xD010000D.
      VdecWriteField(0xA59C, VdecBits(8, 15), 2);
      VdecWriteField(0xA6C0, VdecBits(16, 31), 1);
      VdecWriteField(0xA6C4, VdecBits(0, 15), 13);
      break;
    case 6:  // P7
      VdecWriteField(0xA6C4, VdecBits(0, 15), 0x10);
      break;
    // Only P4 to P6 arrive here because has_full_list sends P2, P8 and P9 to the short list. A new
    // full-list program would land here too unless it gets its own case.
    default:  // P4, P5, P6
      VdecWriteField(0xA6C4, VdecBits(0, 15), 0x18);
      break;
  }
}

// Registers that only the full list covers, such as 0xA464 and 0xA6C4, are not touched and keep
// what an earlier program or INIT left in them. There is no second pass and no field write.
void write_short_list(int program) {
  for (uint32_t r : kShortList) VdecWrite(r, group_value(program, r));
  write_line_system(program);
}

}  // namespace

// Programs state->standard, which the caller has to set first. The steps run from mode bits to
// extra registers, common list, group list and closing steps; later ones rely on the registers
// written before them. The context is not used.
uint32_t HfwVdec_ProgramStandard(HfwVdecContext*, HfwVdecState* state) {
  vdecA108LoopFlag = 0;
  // Recorded before the number is checked, so a refused standard still shows as the active one.
  state->activeStandard = state->standard;
  const int p = program_of(state->standard);
  // Leaves before the first register access, so a refused number changes no register; p is a valid
  // table index from here on.
  if (p < 0) return HFW_VDEC_ERR_NOT_APPLICABLE;

  // Clears the owned bits before setting the program's, so nothing of the previous standard's mode
  // stays. Standard 4 on a register of all ones gives 0xFFFFF1EE | 0x800 = 0xFFFFF9EE.
  VdecWrite(0xA860, (VdecRead(0xA860) & ~kA860Modes) | kModes[p].a860);
  VdecWrite(0xA940, (VdecRead(0xA940) & ~kA940Modes) | kModes[p].a940);
  // P5 serves standard 14 alone, so this test is the same as p == 4. Neither the common list nor
  // the group lists write the extra registers of the two branches, so their values outlast a later
  // change of program.
  if (state->standard == 14) {
    VdecWrite(0xA8B0, 0x01DD8200);
    VdecWrite(0xA8B4, 0x058F858F);
    VdecWrite(0xA8B8, 0x00050007);
  } else if (p == 8) {
    VdecWrite(0xACF0, 0x03008700);
    VdecWrite(0xAC1C, 0x0002A25A);
  }
  // The program index picks the column. The last row sets 0xA71C to all ones, or to 0xFFFF0000 for
  // P9, and that is the starting point for the clearing below.
  for (const CommonRow& row : kCommon) VdecWrite(row.reg, row.value[p]);
  if (has_full_list(p)) {
    write_full_list(p);
  } else {
    write_short_list(p);
  }
  // Has to follow the common list, which would otherwise write 0xA71C over the cleared halves.
  HfwVdec_ClearA71c(state);
  // The group list has just put the comb filter's registers back to mode 0, so the change is
  // flagged.
  state->combUpdated = 1;
  if (state->memBufferEnable) {
    // The order matters: bit 15 is raised with the low byte set, then dropped, and bit 8 is raised
    // last. 0x1FF is the value that remains.
    VdecWrite(0xA938, 0x80FF);
    VdecWrite(0xA938, 0xFF);
    VdecWrite(0xA938, 0x1FF);
  }
  return HFW_VDEC_OK;
}

}  // namespace vdec
