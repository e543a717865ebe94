// The reset-default register list of the decoder block, written by INIT
// after the ADC reset pulses.
//
// The list's registers and order are fixed: 0xA860-0xA8D8 interleaved with
// 0xA144-0xA3FC, then 0xA400-0xA6F8 and 0xA700-0xAB8C, then 0xA010-0xA068,
// 0xAC1C-0xACF4 and 0xAD04-0xADB0, with the six read-modify-write steps
// before the last group. The telling values (the neutral or reset setting
// of fields that the engine's commands change later) are the decoder's;
// the other values are this build's (docs/PLACEHOLDERS.md, "The analogue
// decoder's reset defaults"): the neutral setting of the fields the engine
// names, and a recognisable placeholder, 0xDEC00000 plus the register's
// offset, for every register the engine never touches.
#include <algorithm>
#include <array>

#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

struct Value {
  uint32_t reg;
  uint32_t value;
};

// Values of the list by register, ascending.
// clang-format off
constexpr Value kValues[] = {
    {0xA02C, 0x00020002},  // decoder held (bits 1 and 17), as STOP leaves it
    {0xA1C8, 0x00000000},  // composite: no single-pin or IF mode bits
    {0xA288, 0x00000294},  // VBI slicer set-up, as the VBI programming writes it
    {0xA2BC, 0x80000000},  // horizontal-sync line setting off
    {0xA2EC, 0x00000000},
    {0xA2F4, 0x00000000},
    {0xA2FC, 0x00000020},  // the line count that goes with the setting off
    {0xA38C, 0x00001C1A},
    {0xA390, 0x00000516},
    {0xA394, 0x00008302},  // luma coring on
    {0xA398, 0x00008070},  // post filter on
    {0xA40C, 0x00000011},
    {0xA41C, 0x00000000},  // IF-filter coefficients
    {0xA420, 0x00000000},
    {0xA424, 0x00001000},
    {0xA430, 0x00000000},  // SMPTE filter coefficients
    {0xA434, 0x00000000},
    {0xA438, 0x00220000},
    {0xA43C, 0xFFB9FFD6},
    {0xA440, 0xFF6E00F0},
    {0xA444, 0x037AFE6E},
    {0xA448, 0xF88BFEF2},
    {0xA44C, 0x296211DF},
    {0xA458, 0x00000000},  // SMPTE filter off
    {0xA500, 0x7C0081BE},  // comb mode 0
    {0xA520, 0x000F0000},
    {0xA544, 0x8F781058},
    {0xA634, 0x00000000},  // adaptation debug control: nothing
    {0xA71C, 0x00000000},
    {0xA860, 0x00004080},  // auto-detection off
    {0xA868, 0x00000000},  // post-filter mode 0
    {0xA8A8, 0x00000000},
    {0xA8E4, 0x0000011F},  // VBI line table, as START sets it
    {0xA8EC, 0x00000000},  // no four-input SCART route
    {0xA938, 0x00000000},  // memory buffer off
    {0xA940, 0x00000020},
    {0xA96C, 0x00000000},
    {0xAA24, 0x0000001C},
    {0xAA40, 0x00000000},  // Y/C delay 0
    {0xAA44, 0xDD00DD00},
    {0xAA90, 0x00000000},  // tint neutral
    {0xAAD0, 0x02000200},  // contrast, gains and offsets neutral
    {0xAAD4, 0x00000000},
    {0xAAD8, 0x02000200},
    {0xAADC, 0x00000000},
    {0xAAE0, 0x02000200},
    {0xAAE4, 0x00000000},
    {0xAB20, 0x00000000},
    {0xAB34, 0x00000000},
    {0xAB38, 0x00000000},
    {0xAB50, 0x00000000},
    {0xAB60, 0x00000000},  // comb buffers
    {0xAB64, 0x00000000},
    {0xAB68, 0x00000000},  // memory buffer address
    {0xAB70, 0x00000000},
    {0xACF0, 0x03008740},
    {0xAD14, 0xAD808000},  // input measurement idle, as a scan's end leaves it
    {0xAD90, 0x02003FFF},  // fast blanking
    {0xAD94, 0x00000400},
    {0xADA8, 0x00533000},
    {0xADB0, 0x107000F0},
};
// clang-format on

// Registers of the ranges that the list never writes: status and
// measurement registers, the VBI line table's index and data, and the
// registers of the read-modify-write steps.
// clang-format off
constexpr uint32_t kNotWritten[] = {
    0xA010, 0xA018, 0xA040, 0xA044, 0xA05C,          // the read-modify-write steps
    0xA4EC, 0xA4F0, 0xA688, 0xA68C, 0xA6C8,          // the adaptation's measurements
    0xA8DC, 0xA8E0, 0xA8F8, 0xA904, 0xA95C,          // line table, its status, routing, detector flags
    0xAC44, 0xAD8C,                                  // detector and fast-blanking status
};
// clang-format on

constexpr uint32_t kPlaceholderTag = 0xDEC00000;

constexpr bool named(uint32_t reg) {
  for (const Value& v : kValues) {
    if (v.reg == reg) return true;
  }
  return false;
}
constexpr bool written(uint32_t reg) {
  for (uint32_t r : kNotWritten) {
    if (r == reg) return false;
  }
  return true;
}
constexpr uint32_t value_of(uint32_t reg) {
  for (const Value& v : kValues) {
    if (v.reg == reg) return v.value;
  }
  return kPlaceholderTag | (reg & 0xFFFFu);
}

// A range of the list: every `step` bytes, and every named register between.
struct Range {
  uint32_t first, last, step;
};
constexpr bool in_range(const Range& r, uint32_t reg) {
  return reg >= r.first && reg <= r.last && written(reg) && ((reg - r.first) % r.step == 0 || named(reg));
}

constexpr Range kVbiRange = {0xA860, 0xA8D8, 4};
constexpr Range kFrontRange = {0xA144, 0xA3FC, 4};
// clang-format off
constexpr Range kTailRanges[] = {
    {0xA400, 0xA6F8, 8}, {0xA700, 0xAB8C, 16}, {0xA010, 0xA068, 4}, {0xAC1C, 0xACF4, 4},
};
// clang-format on
constexpr Range kLastRange = {0xAD04, 0xADB0, 4};

constexpr VdecResetEntry kReadModifyWrites[] = {
    {0xA904, 0xE400100F, 0x00F0EF70},
    {0xA010, 0x000306AA, 0xFFFCF800},
    {0xA018, 0x00020000, ~0x00020000u},  // bit 17 := 1
    {0xA05C, 0x00020000, ~0x00070000u},  // bits 16-18 := 2
    {0xA040, 0x01000100, 0},
    {0xA044, 0x01000100, 0},
};

// Appends the registers of a range (those of the VBI group, which opens the
// list, excepted); `out` may be null (counting only).
constexpr uint32_t add_range(const Range& r, VdecResetEntry* out, uint32_t n) {
  for (uint32_t reg = r.first; reg <= r.last; reg += 4) {
    if (!in_range(r, reg) || (reg >= kVbiRange.first && reg <= kVbiRange.last)) continue;
    if (out) out[n] = {reg, value_of(reg), 0};
    ++n;
  }
  return n;
}

constexpr uint32_t build(VdecResetEntry* out) {
  uint32_t n = 0;
  // The VBI group interleaved with the front end's group, one of each in
  // turn while both last.
  uint32_t a = kVbiRange.first, b = kFrontRange.first;
  while (a <= kVbiRange.last || b <= kFrontRange.last) {
    for (; a <= kVbiRange.last; a += 4) {
      if (in_range(kVbiRange, a)) {
        if (out) out[n] = {a, value_of(a), 0};
        ++n;
        a += 4;
        break;
      }
    }
    for (; b <= kFrontRange.last; b += 4) {
      if (in_range(kFrontRange, b)) {
        if (out) out[n] = {b, value_of(b), 0};
        ++n;
        b += 4;
        break;
      }
    }
  }
  for (const Range& r : kTailRanges) n = add_range(r, out, n);
  for (const VdecResetEntry& e : kReadModifyWrites) {
    if (out) out[n] = e;
    ++n;
  }
  return add_range(kLastRange, out, n);
}

constexpr uint32_t kListLength = build(nullptr);

constexpr std::array<VdecResetEntry, kListLength> make_list() {
  std::array<VdecResetEntry, kListLength> list{};
  build(list.data());
  return list;
}

constexpr std::array<VdecResetEntry, kListLength> kResetList = make_list();

// Every named value lies in a range of the list and is written exactly once.
constexpr bool every_value_written_once() {
  for (const Value& v : kValues) {
    uint32_t times = 0;
    for (const VdecResetEntry& e : kResetList) times += e.reg == v.reg ? 1 : 0;
    if (times != 1) return false;
  }
  return true;
}
static_assert(every_value_written_once());
static_assert(std::is_sorted(std::begin(kValues), std::end(kValues),
                             [](const Value& x, const Value& y) { return x.reg < y.reg; }));
static_assert(kListLength > 450 && kListLength < 560, "about five hundred values");

}  // namespace

const VdecResetEntry* VdecResetList(uint32_t* count) {
  *count = kListLength;
  return kResetList.data();
}

}  // namespace vdec
