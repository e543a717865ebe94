// The overlay planes' register writers with per-register change
// detection, and the loopback register field helpers.
#include "hwaccess/hkd/ovl/ovl_regfields.h"

#include <initializer_list>
#include <type_traits>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

// Turns an OverlayRegFields record into register writes for one overlay plane, touching only what
// changed. WriteOverlayFields_OV0 and _OV1 run the same groups of tables with different offsets
// and widths; write_table drops registers that do not apply, and write_register compares each
// field with LastWritten, merges the new bits and records them. Tables name values by word number
// within the record, which is why its layout has to be standard. Apart from this, the helpers at
// the end build a 128-byte command image and copy it into video memory in a fixed order.
static_assert(std::is_standard_layout_v<OverlayRegFields>);

namespace {

constexpr char kFile[] = "hkd/ovl/wvlbwfld";
constexpr uint32_t kTrace = 0x80002000;

// When a register or field is written.
enum Cond : uint8_t {
  kAlways,
  kNotOld,     // not on 0x4845, 0x4855
  kOnlyOld,    // only on 0x4845, 0x4855
  kSel0,       // register-set selector 0 only
  kExtended,   // 0x4865 revisions 0x11 and 0x12, 0x4872, 0x4884
  kOnly4845,   // only on 0x4845
  kNot4845,    // not on 0x4845
  kSkipClear,  // the record's skip word clear
};

// One bit field: word is the index of its value in the record, counted in 32-bit words from
// bLoopbackInput. {16, 13, 6} puts word 6 into bits 16 to 28.
struct Field {
  uint8_t low, width;
  uint16_t word;
  Cond cond;
};

// The field list refers to a temporary array and does not own it, so a Register is good only
// within the call expression that builds its table.
struct Register {
  uint32_t offset;
  Cond cond;
  std::initializer_list<Field> fields;
};

// Most conditions depend on the chip, but kSel0 and kSkipClear read the record, so their outcome
// can change from one call to the next.
bool holds(Cond c, uint32_t device, const OverlayRegFields& r) {
  const uint16_t id = ovl_device_id(device);
  switch (c) {
    case kAlways: return true;
    case kNotOld: return !ovl_early_chip(device);
    case kOnlyOld: return ovl_early_chip(device);
    case kSel0: return r.bLoopbackInput == 0;
    case kExtended: return ovl_extended_chip(device);
    case kOnly4845: return id == vyr::kDevice4845;
    case kNot4845: return id != vyr::kDevice4845;
    case kSkipClear: return r.Skip == 0;
  }
  return false;
}

// Word 0 is bLoopbackInput and the members after it follow by number. Adding, removing or moving a
// member shifts the word numbers in every table behind it, and the matching LastWritten entries
// too.
uint32_t* value_words(OverlayRegFields& r) { return &r.bLoopbackInput; }
// Width 32 is handled apart because shifting a 32-bit value by 32 is undefined. Width 13 at bit 16
// gives 0x1FFF0000.
uint32_t mask_of(const Field& f) { return (f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1) << f.low; }

// Every register write in these functions goes through here, so the event log shows them in the
// order they were made.
void store(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}

// One register of the table: written when forced or when a field's value
// differs from what was last written.
void write_register(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t offset,
                    std::initializer_list<Field> fields) {
  uint32_t* v = value_words(r);
  const uint32_t device = info->chip_id;
  bool changed = r.Force != 0;
  for (const Field& f : fields) {
    // A field that does not apply is left out of the comparison. Its LastWritten stays old, so a
    // pending change is still noticed once its condition holds.
    if (holds(f.cond, device, r) && v[f.word] != r.LastWritten[f.word]) changed = true;
  }
  if (!changed) return;
  // Reading first keeps the bits that no listed field covers, as well as those of fields that are
  // skipped below.
  uint32_t reg = lld_rd32(info->regbase, offset);
  for (const Field& f : fields) {
    if (!holds(f.cond, device, r)) continue;
    if (r.Force == 0 && v[f.word] == r.LastWritten[f.word]) continue;
    // A value wider than its field is cut: 9 in a 3-bit field is written as 1, while LastWritten
    // keeps the full 9.
    reg = (reg & ~mask_of(f)) | ((v[f.word] << f.low) & mask_of(f));
    // LastWritten is indexed by word alone, not by plane or register. One record therefore has to
    // stay with one plane unless Force is set, and a word listed in two registers would count as
    // unchanged at the second. Nothing here clears Force; that is left to the caller.
    r.LastWritten[f.word] = v[f.word];
  }
  store(info, offset, reg);
}

// Registers are handled in table order, and one whose condition fails is not even read. The shift
// moves plane 0 offsets to another plane: 0x1200 with 0x800 is 0x1A00.
void write_table(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, std::initializer_list<Register> table,
                 uint32_t shift) {
  for (const Register& reg : table) {
    if (holds(reg.cond, info->chip_id, r)) write_register(info, r, reg.offset + shift, reg.fields);
  }
}

// The registers 0x0820 and 0x0824 both planes share, and the first
// group of a plane's own (their offsets for plane 0).
void write_shared(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r) {
  // The shift is 0 for either plane, so both reach the same two registers, each judging change by
  // its own record.
  write_table(info, r, {{0x0820, kAlways, {{27, 1, 1, kAlways}}}, {0x0824, kAlways, {{0, 4, 2, kAlways}}}}, 0);
}

// first_width is 13 for OV0 and 12 for OV1 and limits the low fields of the first two registers. A
// value of 0x1000 needs bit 12, so it survives on OV0 and becomes 0 on OV1.
void write_window(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t shift, uint8_t first_width) {
  write_table(
      info, r,
      {
          {0x1200, kAlways, {{0, first_width, 5, kAlways}, {16, 13, 6, kAlways}}},
          {0x1204, kAlways, {{0, first_width, 7, kAlways}, {16, 13, 8, kAlways}}},
          {0x1250,
           kNotOld,
           {{0, 2, 274, kAlways},
            {4, 2, 273, kAlways},
            {8, 1, 278, kAlways},
            {9, 1, 277, kAlways},
            {10, 1, 276, kAlways},
            {11, 1, 287, kAlways},
            {12, 11, 275, kAlways},
            {24, 1, 303, kAlways},
            {25, 1, 304, kAlways},
            {31, 1, 305, kAlways}}},
          {0x1210, kSel0, {{0, 14, 10, kAlways}, {16, 11, 11, kAlways}}},
          {0x1214, kSel0, {{0, 14, 12, kAlways}, {16, 11, 13, kAlways}}},
          {0x12B0, kNotOld, {{0, 14, 14, kAlways}, {16, 11, 15, kAlways}}},
          {0x12B4, kNotOld, {{0, 14, 16, kAlways}, {16, 11, 17, kAlways}}},
          {0x1220,
           kAlways,
           {{2, 1, 20, kSel0},
            {3, 1, 21, kAlways},
            {4, 1, 22, kAlways},
            {5, 1, 23, kAlways},
            {6, 1, 24, kAlways},
            {7, 1, 25, kAlways},
            {8, 4, 26, kAlways},
            {12, 1, 27, kAlways},
            {15, 1, 28, kAlways},
            {16, 1, 29, kAlways},
            {17, 1, 30, kAlways},
            {20, 1, 288, kNotOld},
            {31, 1, 344, kExtended}}},
          {0x1224, kAlways, {{8, 18, 32, kAlways}}},
          {0x1228, kAlways, {{0, 2, 33, kAlways}, {15, 11, 34, kAlways}}},
          {0x122C, kAlways, {{0, 2, 35, kAlways}, {15, 10, 36, kAlways}}},
          {0x1230, kSel0, {{0, 14, 37, kAlways}, {16, 14, 38, kAlways}}},
          {0x1234,
           kAlways,
           {{0, 3, 39, kAlways}, {4, 1, 40, kAlways}, {8, 3, 41, kAlways}, {12, 1, 42, kAlways}, {16, 1, 43, kAlways}}},
          {0x1238, kSel0, {{15, 5, 44, kAlways}, {28, 4, 45, kAlways}}},
      },
      shift);
}

// In the first four registers the upper field starts at bit 11: a value of 0x123 is stored as
// 0x91800. Bits 6 to 10 are a separate field that the early chips skip, so there they keep what
// the register held.
void write_buffers(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t shift) {
  write_table(info, r,
              {
                  {0x1240, kAlways, {{11, 17, 48, kAlways}, {6, 5, 49, kNotOld}}},
                  {0x1244, kAlways, {{11, 17, 50, kAlways}, {6, 5, 51, kNotOld}}},
                  {0x1248, kAlways, {{11, 17, 52, kAlways}, {6, 5, 53, kNotOld}}},
                  {0x124C, kAlways, {{11, 17, 54, kAlways}, {6, 5, 55, kNotOld}}},
                  {0x1258, kAlways, {{0, 2, 56, kAlways}, {6, 8, 57, kAlways}}},
                  {0x125C,
                   kAlways,
                   {{0, 2, 58, kAlways},
                    {3, 1, 59, kAlways},
                    {4, 1, 60, kAlways},
                    {5, 1, 61, kAlways},
                    {6, 1, 62, kAlways},
                    {8, 2, 63, kAlways},
                    {16, 1, 64, kAlways},
                    {18, 1, 65, kAlways},
                    {19, 1, 66, kAlways},
                    {23, 1, 68, kNot4845}}},
              },
              shift);
}

// 0x1270 is filtered twice: a set Skip leaves out the whole register, and with Skip clear a
// nonzero selector still holds back bits 0 and 1, leaving just bits 2 and 3 to be written.
void write_picks(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t shift) {
  write_table(
      info, r,
      {
          {0x1264,
           kNotOld,
           {{0, 2, 306, kAlways},
            {4, 2, 307, kAlways},
            {8, 1, 308, kAlways},
            {12, 1, 309, kAlways},
            {13, 1, 310, kAlways},
            {16, 1, 311, kAlways}}},
          {0x1270, kSkipClear, {{0, 1, 71, kSel0}, {1, 1, 72, kSel0}, {2, 1, 73, kAlways}, {3, 1, 74, kAlways}}},
      },
      shift);
}

// The five-phase vertical taps: four 7-bit fields a register.
void write_five_phase(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t base) {
  for (uint16_t i = 0; i < 5; ++i) {
    // Words 75 to 94 are used in order: i = 2 takes words 83 to 86 into base + 8. The casts are
    // required because braces do not allow narrowing a computed int to uint16_t.
    const uint16_t w = static_cast<uint16_t>(75 + 4 * i);
    write_register(info, r, base + 4 * i,
                   {{0, 7, w, kAlways},
                    {8, 7, static_cast<uint16_t>(w + 1), kAlways},
                    {16, 7, static_cast<uint16_t>(w + 2), kAlways},
                    {24, 7, static_cast<uint16_t>(w + 3), kAlways}});
  }
}

// OV0's vertical coefficient table, loaded on every call.
void load_vertical_table(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r) {
  constexpr uint32_t kCntl = 0x13B4, kData0 = 0x13B8, kData1 = 0x13BC;
  // Bit 1 stays set during the whole load and is cleared after the last entry. The remaining bits
  // come from this one read and are carried along in cntl.
  uint32_t cntl = lld_rd32(info->regbase, kCntl) | 2u;
  store(info, kCntl, cntl);
  for (uint32_t bank = 0; bank < 2; ++bank) {
    for (uint32_t phase = 0; phase < 17; ++phase) {
      // Bank and phase have to be selected before the two data words are written. Bank 1, phase 5
      // sets 0x10500 within the select bits.
      cntl = (cntl & ~(1u << 16 | 0x1Fu << 8)) | bank << 16 | phase << 8;
      store(info, kCntl, cntl);
      const uint32_t* c = r.val_OV0_VCOEF_TABLE[bank][phase];
      // Four coefficients go into two registers: the outer two keep 10 bits, the inner two 11.
      store(info, kData0, (c[0] & 0x3FF) | (c[1] & 0x7FF) << 16);
      store(info, kData1, (c[2] & 0x7FF) | (c[3] & 0x3FF) << 16);
    }
    HFW_DERING_DEBUG_2105(info, HFW_VE_0, bank, 7);
  }
  cntl &= ~2u;
  store(info, kCntl, cntl);
  // Has to follow the last store of cntl, which still holds the bit 31 read at the start and would
  // undo a new value.
  write_register(info, r, kCntl, {{31, 1, 95, kAlways}});
}

// One list serves two chip layouts: 0x4845 takes word 265 at bits 12 to 14, the others take words
// 266 onwards from bit 16. The conditions exclude each other, so only one set is merged.
void write_deint(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t shift, bool plane0) {
  if (plane0) {
    write_register(info, r, 0x1260 + shift,
                   {{0, 10, 69, kAlways},
                    {15, 1, 31, kAlways},
                    {28, 3, 70, kAlways},
                    {12, 3, 265, kOnly4845},
                    {16, 3, 266, kNot4845},
                    {19, 1, 267, kNot4845},
                    {20, 3, 268, kNot4845},
                    {23, 1, 269, kNot4845}});
  } else {
    // The same list without bit 23, which therefore keeps its register value on this plane.
    write_register(info, r, 0x1260 + shift,
                   {{0, 10, 69, kAlways},
                    {15, 1, 31, kAlways},
                    {28, 3, 70, kAlways},
                    {12, 3, 265, kOnly4845},
                    {16, 3, 266, kNot4845},
                    {19, 1, 267, kNot4845},
                    {20, 3, 268, kNot4845}});
  }
}

// Only 0x12EC is written on every chip; the remaining registers are skipped on the two early ones.
void write_tail(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t shift) {
  write_table(
      info, r,
      {
          {0x12EC, kAlways, {{0, 8, 279, kAlways}}},
          {0x1274,
           kNotOld,
           {{0, 2, 253, kAlways},
            {4, 1, 254, kAlways},
            {8, 1, 255, kAlways},
            {16, 2, 256, kAlways},
            {20, 2, 257, kAlways},
            {24, 2, 258, kAlways},
            {28, 2, 259, kAlways}}},
          {0x127C, kNotOld, {{0, 8, 260, kAlways}, {8, 8, 261, kAlways}, {16, 8, 262, kAlways}, {24, 8, 263, kAlways}}},
          {0x12FC, kNotOld, {{0, 1, 264, kAlways}, {1, 6, 272, kAlways}, {29, 1, 312, kAlways}}},
          {0x1278, kNotOld, {{25, 1, 285, kAlways}}},
      },
      shift);
}

// Takes a full base address rather than a shift, since the second plane's block does not lie 0x800
// above the first. There are no chip conditions inside, so the caller has to make sure that the
// chip has these registers.
void write_anamorphic(tag_HKD_DEVICE_INFO* info, OverlayRegFields& r, uint32_t base) {
  write_register(info, r, base,
                 {{0, 8, 290, kAlways}, {8, 8, 291, kAlways}, {16, 14, 292, kAlways}, {31, 1, 293, kAlways}});
  write_register(info, r, base + 4, {{0, 14, 294, kAlways}, {16, 14, 295, kAlways}});
  write_register(info, r, base + 8, {{0, 14, 296, kAlways}, {16, 14, 297, kAlways}});
  write_register(info, r, base + 12, {{0, 20, 298, kAlways}, {20, 1, 299, kAlways}, {24, 2, 302, kAlways}});
  write_register(info, r, base + 16, {{0, 20, 300, kAlways}, {20, 1, 301, kAlways}});
}

}  // namespace

// Brings plane 0 in line with the record. With Force clear, an unchanged record causes no table
// writes, but on chips other than the early two the vertical table and 0x126C are still written on
// each call.
void WriteOverlayFields_OV0(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields) {
  if (info == nullptr || fields == nullptr) return;
  OverlayRegFields& r = *fields;
  const uint32_t device = info->chip_id;
  const bool old = ovl_early_chip(device);
  write_shared(info, r);
  write_window(info, r, 0, 13);
  // Kept out of write_window because its upper field has 4 bits here and 3 on OV1.
  write_table(info, r, {{0x123C, kSel0, {{15, 5, 46, kAlways}, {28, 4, 47, kAlways}}}}, 0);
  write_buffers(info, r, 0);
  write_deint(info, r, 0, true);
  write_picks(info, r, 0);
  // The early chips take their vertical taps from five registers, the others from the indexed
  // table; only the former go through change detection.
  if (old) {
    write_five_phase(info, r, 0x1280);
  } else {
    load_vertical_table(info, r);
  }
  write_tail(info, r, 0);
  if (!old) {
    write_register(info, r, 0x12F0,
                   {{1, 1, 313, kAlways},
                    {2, 1, 314, kAlways},
                    {7, 1, 319, kAlways},
                    {8, 1, 320, kAlways},
                    {9, 1, 321, kAlways},
                    {10, 1, 322, kAlways},
                    {11, 1, 323, kAlways},
                    {12, 1, 324, kAlways},
                    {13, 1, 325, kAlways},
                    {16, 1, 328, kAlways},
                    {17, 1, 329, kAlways},
                    {19, 1, 331, kAlways},
                    {20, 1, 332, kAlways},
                    {21, 1, 333, kAlways}});
    // Bits 17-20 of 0x126C on every call.
    uint32_t v = lld_rd32(info->regbase, 0x126C) & ~(0xFu << 17);
    // Both enables must be exactly 1; otherwise all four bits stay cleared. With B19 = 1 and B20 =
    // 0 the bits added are 0xE0000.
    if (r.val_OV0_126C_EN_A == 1 && r.val_OV0_126C_EN_B == 1) {
      v |= 3u << 17 | (r.val_OV0_126C_B19 & 1) << 19 | (r.val_OV0_126C_B20 & 1) << 20;
    }
    store(info, 0x126C, v);
    write_anamorphic(info, r, 0x1380);
  }
  if (ovl_extended_chip(device)) {
    write_register(info, r, 0x1254,
                   {{0, 8, 345, kAlways}, {8, 8, 346, kAlways}, {16, 8, 347, kAlways}, {24, 8, 348, kAlways}});
  }
}

// Follows the same sequence as OV0 at 0x800 higher offsets, but uses the five-phase taps on every
// chip, loads no coefficient table and leaves 0x126C alone.
void WriteOverlayFields_OV1(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields) {
  if (info == nullptr || fields == nullptr) return;
  OverlayRegFields& r = *fields;
  constexpr uint32_t kShift = 0x800;
  const uint32_t device = info->chip_id;
  write_shared(info, r);
  write_window(info, r, kShift, 12);
  // The field at bit 28 is one bit narrower than on OV0, so a value of 9 ends up as 1.
  write_table(info, r, {{0x123C, kSel0, {{15, 5, 46, kAlways}, {28, 3, 47, kAlways}}}}, kShift);
  write_buffers(info, r, kShift);
  write_deint(info, r, kShift, false);
  write_picks(info, r, kShift);
  write_five_phase(info, r, 0x1280 + kShift);
  write_tail(info, r, kShift);
  if (!ovl_early_chip(device)) {
    write_register(info, r, 0x12F0 + kShift,
                   {{1, 1, 313, kAlways},
                    {2, 1, 314, kAlways},
                    {4, 1, 316, kAlways},
                    {5, 1, 317, kAlways},
                    {6, 1, 318, kAlways},
                    {7, 1, 319, kAlways},
                    {8, 1, 320, kAlways},
                    {9, 1, 321, kAlways},
                    {10, 1, 322, kAlways},
                    {11, 1, 323, kAlways},
                    {12, 1, 324, kAlways},
                    {13, 1, 325, kAlways},
                    {14, 1, 326, kAlways},
                    {15, 1, 327, kAlways},
                    {16, 1, 328, kAlways},
                    {17, 1, 329, kAlways},
                    {20, 1, 332, kAlways},
                    {21, 1, 333, kAlways}});
  }
  if (ovl_extended_chip(device)) {
    // The base comes to 0x1B78, which is 8 below what kShift would give. Unlike on OV0, this block
    // is limited to the extended chips.
    write_anamorphic(info, r, 0x1380 + 0x7F8);
    write_register(info, r, 0x1254 + kShift,
                   {{0, 7, 345, kAlways}, {8, 7, 346, kAlways}, {16, 7, 347, kAlways}, {24, 7, 348, kAlways}});
  }
}

void WriteOverlayFields(tag_HKD_DEVICE_INFO* info, OverlayRegFields* fields) { WriteOverlayFields_OV0(info, fields); }
void WriteOverlayFields_OV2(tag_HKD_DEVICE_INFO*, OverlayRegFields*) {}
void WriteOverlayFields_OV3(tag_HKD_DEVICE_INFO*, OverlayRegFields*) {}

// Replaces one field of a word in memory. mask is already in place while value is not yet shifted.
// The return value is the new word, or 0 for a null pointer.
uint32_t WC_MODIFYVLBFLD_Function(uint32_t* word, uint32_t reg, const char* reg_name, uint32_t mask, uint32_t shift,
                                  const char* field_name, uint32_t value) {
  if (word == nullptr) return 0;
  const uint32_t old = *word;
  // Shifting by 32 or more is undefined, so only the low five bits count: a shift of 40 acts as 8.
  const uint32_t s = shift & 31;
  // An oversized value is reported but still stored, cut to the mask. Mask 0xFF00, shift 8 and
  // value 0x1AB raise the assert and store 0xAB00.
  if ((value & ~(mask >> s)) != 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "WC_MODIFYVLBFLD value too large for mask");
    hki_printf(kTrace, "WC_MODIFYVLBFLD value too large for mask: %d %d %s %d %d %s %d\n", static_cast<int>(old),
               static_cast<int>(reg), reg_name ? reg_name : "", static_cast<int>(mask), static_cast<int>(shift),
               field_name ? field_name : "", static_cast<int>(value));
  }
  *word = (old & ~mask) | ((value << s) & mask);
  return *word;
}

// Sets a whole word of the 128-byte image; bits outside the mask become 0 instead of being kept.
// offset is in bytes, so 16 selects image[4]. A result of 0 may mean either a refused call or a
// stored zero.
uint32_t WC_SETVLBW_Function(uint32_t* image, uint32_t offset, uint32_t mask, const char*, const uint32_t* value) {
  if (image == nullptr || value == nullptr || offset % 4 != 0 || offset >= 128) return 0;
  image[offset / 4] = *value & mask;
  return image[offset / 4];
}

// image has to hold 32 words. The slot is filled in stages, with words 3 and 31 held back to the
// end.
void LoadVLBWCommand(tag_HKD_DEVICE_INFO* info, uint32_t address, const uint32_t* image) {
  constexpr uint32_t kSlotBytes = 128;
  if (image == nullptr) return;
  uint8_t* slot = ovlhki_video_memory(info, address, kSlotBytes);
  if (slot == nullptr) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "LoadVLBWCommand: the slot lies outside video memory");
    return;
  }
  const MemTarget target{slot, kSlotBytes};
  static const uint32_t kZero[kSlotBytes / 4] = {};
  // Clearing first makes words 3 and 31 read 0 while the rest of the new command is being copied,
  // so values of an earlier command do not stand beside new ones.
  MemWr(&target, kZero, 0, kSlotBytes);
  MemWr(&target, image, 0, 3 * 4);
  // Covers words 4 to 30; the counts and offsets are in bytes, the image pointer moves in words.
  MemWr(&target, image + 4, 4 * 4, 27 * 4);
  // Word 3 goes in only after the other words up to 30, and word 31 last of all. Merging these
  // copies into one would lose that order.
  MemWr(&target, image + 3, 3 * 4, 4);
  MemWr(&target, image + 31, 31 * 4, 4);
}
