// The VDEC engine's tuning messages: parameters by number (VAL16 items),
// register-field lists relative to the decoder block and adaptation rows
// (UTP items), single register fields (register items) and table blocks.
#include <cstring>

#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

// No valid reading collides with this marker: the widest value a read rule returns has 15 bits, at
// most 0x7FFF, and parameter 35 ends at 65535 / 1716 = 38.
constexpr uint32_t kNoValue = 0xFFFF;  // a read without a rule, or a pattern no rule gives
// UTP entries carry offsets relative to this base, so 0x4D0 reaches register 0xA4D0. Register
// items carry the full 16-bit offset and do not add it.
constexpr uint32_t kAdaptBase = 0xA000;

// Message fields are assembled byte by byte, so an item may start at any address, and the result
// does not depend on the host's byte order. The caller checks that the bytes are there.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
// Keeps the low 16 bits of v and drops the rest; put32 relies on that when it passes its whole
// value for the lower half.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

bool bit(uint32_t value, uint32_t n) { return (value >> n) & 1u; }
// Both ends belong to the range.
bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// ---- VAL16 parameters ------------------------------------------------------------------------

// Parameters that are one register field.
enum class Rule : uint8_t {
  kField,    // field := v; reads the field
  kFlag,     // bit := (v not 0); reads the bit
  kInverse,  // bit := (v is 0); reads 1 when the bit is clear
};
// One row serves both directions: set_val16 turns the value into the field by `rule`, and
// read_val16 undoes it. For kInverse, setting 0 writes a 1 into the bit, and a bit of 1 reads as
// 0.
struct FieldParam {
  uint32_t param, reg, mask;
  Rule rule;
};
// clang-format off
constexpr FieldParam kFieldParams[] = {
    {29, 0xA880, VdecBit(29), Rule::kFlag},      {32, 0xA880, VdecBit(15), Rule::kFlag},
    {33, 0xA880, VdecBit(13), Rule::kFlag},      {38, 0xA1C0, VdecBits(14, 15), Rule::kField},
    {39, 0xA1AC, VdecBits(0, 9), Rule::kField},  {40, 0xA1A8, VdecBits(16, 25), Rule::kField},
    {43, 0xAA64, VdecBit(16), Rule::kField},     {70, 0xAA64, VdecBit(17), Rule::kField},
    {71, 0xAA64, VdecBit(18), Rule::kField},     {44, 0xAAD0, VdecBits(0, 9), Rule::kField},
    {45, 0xAAD4, VdecBits(0, 9), Rule::kField},  {46, 0xAAE0, VdecBits(0, 9), Rule::kField},
    {47, 0xAAD8, VdecBits(0, 9), Rule::kField},  {48, 0xAAE4, VdecBits(0, 8), Rule::kField},
    {49, 0xAADC, VdecBits(0, 8), Rule::kField},  {50, 0xA860, VdecBit(0), Rule::kInverse},
    {52, 0xAA4C, VdecBits(12, 15), Rule::kField}, {60, 0xA500, VdecBit(21), Rule::kFlag},
    {61, 0xA544, VdecBit(24), Rule::kFlag},      {62, 0xA544, VdecBit(25), Rule::kFlag},
    {63, 0xA544, VdecBit(26), Rule::kFlag},      {64, 0xA544, VdecBit(27), Rule::kFlag},
    {65, 0xA544, VdecBit(29), Rule::kFlag},      {66, 0xA544, VdecBit(30), Rule::kFlag},
    {67, 0xA544, VdecBit(31), Rule::kFlag},      {76, 0xA544, VdecBit(28), Rule::kFlag},
    {69, 0xA634, VdecBit(1), Rule::kInverse},    {74, 0xA634, VdecBit(0), Rule::kInverse},
    {78, 0xA8CC, VdecBits(0, 6), Rule::kField},  {79, 0xA500, VdecBit(30), Rule::kInverse},
};
// clang-format on

const FieldParam* field_param(uint32_t param) {
  // Each parameter number occurs once in the table, so the first hit is the only one.
  for (const FieldParam& f : kFieldParams) {
    if (f.param == param) return &f;
  }
  // Null sends the caller on to its own switch, where the parameters that need more than one field
  // or a conversion are handled.
  return nullptr;
}

// Parameter 41: (0xA278 bits 30-31, 0xA270 bit 23, 0xA270 bit 31, 0xA2C0 bit 23) for v 0 to 4.
struct Pattern41 {
  // The member names give register and bit, so a270_23 is bit 23 of 0xA270.
  uint32_t a278, a270_23, a270_31, a2c0_23;
};
// The five rows differ from one another, which lets the read rule find v again by comparing all
// four fields.
constexpr Pattern41 kPatterns41[5] = {{0, 1, 1, 0}, {3, 1, 1, 1}, {3, 0, 1, 0}, {2, 0, 0, 1}, {2, 0, 0, 0}};

// Parameter 51, v 2 to 8: 0xA860 bits 4, 9, 10, 11 and the whole 0xA940; the
// whole 0xA860 the read rule knows each by.
struct Pattern51 {
  // Only these four bits of 0xA860 are set, but the read compares the whole register. For v = 8,
  // bits 4 and 9 on top of 0x4080 give 0x4290. Where a860_read repeats, as 0x4080 does for v = 2
  // and v = 4, a940 (0x20 or 0x338) tells the rows apart.
  uint8_t b4, b9, b10, b11;
  uint32_t a940, a860_read;
};
// clang-format off
constexpr Pattern51 kPatterns51[7] = {
    {0, 0, 0, 0, 0x20, 0x4080},  {1, 0, 0, 0, 0x20, 0x4090}, {0, 0, 0, 0, 0x338, 0x4080},
    {1, 0, 0, 0, 0x34, 0x4090},  {0, 0, 1, 0, 0x20, 0x4480}, {0, 0, 0, 1, 0x20, 0x4880},
    {1, 1, 0, 0, 0x20, 0x4290},
};
// clang-format on

void set_param0(uint32_t v) {
  // These three writes lay down the state for v = 0, and the branches below change single fields
  // of it. They must come first: they clear bits 20, 21 and 24 of 0xA500 and bits 20 to 31 of
  // 0xA520, so nothing of an earlier choice survives. A value above 12 leaves this base state.
  VdecWriteField(0xA500, VdecBits(16, 31), 0x7C00);
  VdecWriteField(0xA544, VdecBits(24, 31), 0x8F);
  VdecWriteField(0xA520, VdecBits(16, 31), 0x000F);
  if (v == 1) {
    VdecWriteField(0xA500, VdecBit(20), 1);
    VdecWriteField(0xA500, VdecBit(24), 0);
  } else if (v == 2) {
    VdecWriteField(0xA500, VdecBit(20), 1);
    VdecWriteField(0xA500, VdecBit(24), 1);
  } else if (in(v, 3, 10)) {
    VdecWriteField(0xA500, VdecBit(21), 1);
    // v = 3 to 10 is stored as 8 to 15, so the top bit of the field is set for each of them. v = 3
    // gives 8 and v = 10 gives 15; the read subtracts 5 again.
    VdecWriteField(0xA520, VdecBits(28, 31), v + 5);
  } else if (v == 11) {
    VdecWriteField(0xA500, VdecBit(21), 1);
    VdecWriteField(0xA520, VdecBit(23), 1);
  } else if (v == 12) {
    VdecWriteField(0xA500, VdecBit(21), 1);
    VdecWriteField(0xA520, VdecBit(25), 1);
  }
}

// Recovers v from the registers, not from a stored copy, so other messages can change the answer.
// Parameter 60 shares bit 21 of 0xA500: setting it to 1 after parameter 0 was set to 0 fits no
// rule here and reads 0xFFFF.
uint32_t read_param0() {
  const uint32_t a500 = VdecRead(0xA500), a520 = VdecRead(0xA520), a544 = VdecRead(0xA544);
  if (HfwVdec_GetField(a500, VdecBits(16, 31)) == 0x7C00 && HfwVdec_GetField(a544, VdecBits(24, 31)) != 0xFF &&
      HfwVdec_GetField(a520, VdecBits(16, 31)) == 0x000F) {
    return 0;
  }
  // Bit 20 is tested before bit 21 and so wins if both are set.
  if (bit(a500, 20) && !bit(a500, 24)) return 1;
  if (bit(a500, 20) && bit(a500, 24)) return 2;
  if (bit(a500, 21)) {
    const uint32_t n = HfwVdec_GetField(a520, VdecBits(28, 31));
    // 11 and 12 leave this field 0, so a value of 8 or more can only stand for 3 to 10.
    if (n >= 8) return n - 5;
    if (bit(a520, 23)) return 11;
    if (bit(a520, 25)) return 12;
  }
  return kNoValue;
}

// Values 0 and 1 set bit 15 of 0xA860 and choose by bit 4 of 0xA940; 2 to 8 come from the pattern
// table. Anything above 8 returns without a write.
void set_param51(uint32_t v) {
  if (v == 0 || v == 1) {
    VdecWriteField(0xA860, VdecBit(15), 1);
    VdecWriteField(0xA940, VdecBit(4), v);
    VdecWriteField(0xA940, VdecBit(5), 0);
    return;
  }
  if (!in(v, 2, 8)) return;
  const Pattern51& p = kPatterns51[v - 2];
  // The four bits are gathered in a local copy, so 0xA860 goes from the old pattern to the new one
  // in a single write, and its other bits keep their values.
  uint32_t a860 = VdecRead(0xA860);
  a860 = HfwVdec_SetField(a860, VdecBit(4), p.b4);
  a860 = HfwVdec_SetField(a860, VdecBit(9), p.b9);
  a860 = HfwVdec_SetField(a860, VdecBit(10), p.b10);
  a860 = HfwVdec_SetField(a860, VdecBit(11), p.b11);
  VdecWrite(0xA860, a860);
  VdecWrite(0xA940, p.a940);
  if (v == 8) VdecWriteField(0xACF0, VdecBit(14), 0);
}

uint32_t read_param51() {
  const uint32_t a860 = VdecRead(0xA860), a940 = VdecRead(0xA940);
  // Bit 15 marks the values 0 and 1. It is clear in every a860_read of the table, so these two
  // tests and the loop below cannot both match.
  if (bit(a860, 15) && !bit(a940, 4) && !bit(a940, 5)) return 0;
  if (bit(a860, 15) && bit(a940, 4)) return 1;
  for (uint32_t i = 0; i < 7; ++i) {
    const Pattern51& p = kPatterns51[i];
    if (a860 != p.a860_read || a940 != p.a940) continue;
    // v = 8 also needs bit 14 of 0xACF0 clear, matching the extra write in set_param51.
    if (i == 6 && bit(VdecRead(0xACF0), 14)) continue;
    return i + 2;
  }
  return kNoValue;
}

// Groups the active standard for parameter 68. The ranges have gaps: 0, 4, 6, 17 and anything
// above 26 answer 5.
uint32_t family_of(uint32_t standard) {
  if (in(standard, 1, 3) || standard == 5) return 0;
  if (in(standard, 7, 14)) return 1;
  if (standard == 16) return 2;
  if (standard == 15) return 3;
  if (in(standard, 18, 26)) return 4;
  return 5;
}

// Carries out one VAL16 item. The field table is asked first, and the switch holds the remaining
// rules. A parameter without a rule is ignored without an error, so the items after it in the
// message are still applied.
void set_val16(uint32_t param, uint32_t v) {
  if (const FieldParam* f = field_param(param)) {
    const uint32_t value = f->rule == Rule::kField ? v : f->rule == Rule::kFlag ? (v != 0) : (v == 0);
    VdecWriteField(f->reg, f->mask, value);
    return;
  }
  switch (param) {
    case 0: set_param0(v); break;
    case 31:
      VdecWriteField(0xA3C0, VdecBit(31), 1);
      VdecWriteField(0xA3C0, VdecBits(16, 30), v);
      break;
    case 34:
      // The two bits encode three values: 0 gives bits 15 and 11 both set, 1 gives bit 15 alone, 2
      // or more clears both. The read therefore tests bit 15 first.
      VdecWriteField(0xA294, VdecBit(15), v <= 1 ? 1 : 0);
      VdecWriteField(0xA294, VdecBit(11), v == 0 ? 1 : 0);
      break;
    // The product is cut to the 16 bits of the field, so values up to 38 (38 x 1716 = 65208) read
    // back unchanged. 39 leaves 1388, which the read divides down to 0.
    case 35: VdecWriteField(0xA250, VdecBits(16, 31), (v * 1716u) & 0xFFFFu); break;
    case 36: VdecWriteField(0xA2BC, VdecBits(14, 15), v == 0 ? 3 : v == 1 ? 2 : 0); break;
    case 37:
      // Both fields take the same low three bits of v; the read looks at the lower one only.
      VdecWriteField(0xA2C4, VdecBits(0, 2), v & 7u);
      VdecWriteField(0xA2C4, VdecBits(4, 6), v & 7u);
      break;
    case 41: {
      // A value above 4 falls back to row 0, where most other parameters with a limited range
      // ignore it.
      const Pattern41& p = kPatterns41[v <= 4 ? v : 0];
      VdecWriteField(0xA278, VdecBits(30, 31), p.a278);
      VdecWriteField(0xA270, VdecBit(23), p.a270_23);
      VdecWriteField(0xA270, VdecBit(31), p.a270_31);
      VdecWriteField(0xA2C0, VdecBit(23), p.a2c0_23);
      // Bit 24 must end up clear, because the read rule answers 0xFFFF while it is set.
      VdecWriteField(0xA2C0, VdecBit(24), 0);
      break;
    }
    case 42:
      VdecWriteField(0xA2D8, VdecBit(31), 1);
      VdecWriteField(0xA2D8, VdecBits(16, 30), v);
      break;
    case 51: set_param51(v); break;
    case 80:
      if (v == 0) {
        // 0 is stored as 8, which sets bit 5, and 1 to 5 are stored as 0 to 4. Values above 5
        // write nothing.
        VdecWriteField(0xA868, VdecBits(2, 5), 8);
      } else if (v <= 5) {
        VdecWriteField(0xA868, VdecBits(2, 5), v - 1);
      }
      break;
    default: break;  // no set rule
  }
}

// Answers the current value of a parameter, mostly from the registers. Parameters 68 and 72 come
// from the engine state and have no set rule. A flag reads 0 or 1, whatever non-zero value was
// set.
uint32_t read_val16(const HfwVdecState* s, uint32_t param) {
  if (const FieldParam* f = field_param(param)) {
    const uint32_t value = VdecReadField(f->reg, f->mask);
    return f->rule == Rule::kInverse ? (value == 0) : value;
  }
  switch (param) {
    case 0: return read_param0();
    case 31: return VdecReadField(0xA3C0, VdecBits(16, 30));
    case 34: {
      const uint32_t r = VdecRead(0xA294);
      if (!bit(r, 15)) return 2;
      return bit(r, 11) ? 0 : 1;
    }
    case 35: return VdecReadField(0xA250, VdecBits(16, 31)) / 1716u;
    case 36: {
      const uint32_t f = VdecReadField(0xA2BC, VdecBits(14, 15));
      // A field of 0 or 1 reads as 2, although the set rule writes only 0 for it.
      return f == 3 ? 0 : f == 2 ? 1 : 2;
    }
    case 37: return VdecReadField(0xA2C4, VdecBits(0, 2));
    case 41: {
      // Tested before the patterns, as no row of the table covers this bit.
      if (bit(VdecRead(0xA2C0), 24)) return kNoValue;
      const Pattern41 now = {VdecReadField(0xA278, VdecBits(30, 31)), VdecReadField(0xA270, VdecBit(23)),
                             VdecReadField(0xA270, VdecBit(31)), VdecReadField(0xA2C0, VdecBit(23))};
      for (uint32_t v = 0; v < 5; ++v) {
        const Pattern41& p = kPatterns41[v];
        if (p.a278 == now.a278 && p.a270_23 == now.a270_23 && p.a270_31 == now.a270_31 && p.a2c0_23 == now.a2c0_23)
          return v;
      }
      return kNoValue;
    }
    case 42: return VdecReadField(0xA2D8, VdecBits(16, 30));
    case 51: return read_param51();
    case 68: return family_of(s->activeStandard);
    case 72: return (s->adaptState >= 0 && s->adaptState <= 2) ? static_cast<uint32_t>(s->adaptState) : 3;
    case 80: {
      const uint32_t r = VdecRead(0xA868);
      // Any field from 8 to 15 has bit 5 set and reads 0. Below that, 0 to 4 read as 1 to 5, and 5
      // to 7 have no value.
      if (bit(r, 5)) return 0;
      const uint32_t f = HfwVdec_GetField(r, VdecBits(2, 5));
      return f <= 4 ? f + 1 : kNoValue;
    }
    default: return kNoValue;  // no read rule
  }
}

// ---- UTP items -------------------------------------------------------------------------------

constexpr uint32_t kUtpHeadBytes = 8;
// Two bytes of offset, four of mask and four of value. The 8-byte head before the entries holds
// the item head, the case index and the entry count.
constexpr uint32_t kUtpEntryBytes = 10;
constexpr uint32_t kAdaptRowsParam = 73;

// Parameters whose UTP entries are register fields of the decoder block.
bool utp_register_list(uint32_t param) {
  // None of these numbers has a VAL16 rule: a VAL16 set of one does nothing and a VAL16 get
  // answers 0xFFFF. Number 73 is absent because its entries go to the adaptation table.
  return in(param, 1, 28) || param == 30 || in(param, 53, 59) || param == 75 || param == 77;
}

// ---- Walks -----------------------------------------------------------------------------------

struct Item {
  // A decoded item head: bits 0 to 9 give the parameter and bits 10 to 13 the kind. The bits above
  // are ignored.
  uint32_t param, kind;
};
Item head_of(const uint8_t* p) {
  const uint32_t h = le32(p);
  return {h & 0x3FFu, (h >> 10) & 0xFu};
}

// Applies the items of a set message; false when an item or an entry does
// not fit, or a register list is empty (the items before it stay applied).
bool apply_items(HfwVdecState* s, const uint8_t* m, uint32_t length) {
  // `length` comes from the message's own head, and the caller has checked that it covers at least
  // that head. A message of exactly that size has no items and succeeds.
  uint32_t pos = kHfwVdecTuneHeadBytes;
  while (pos < length) {
    const uint32_t left = length - pos;
    const uint8_t* p = m + pos;
    // One to three stray bytes after the last item fail the message too, since no item head fits
    // in them.
    if (left < 4) return false;
    const Item it = head_of(p);
    switch (it.kind) {
      case kHfwVdecItemVal16:
        if (left < 6) return false;
        set_val16(it.param, le16(p + 4));
        pos += 6;
        break;
      case kHfwVdecItemRegister:
        if (left < 14) return false;
        VdecWriteField(le16(p + 4), le32(p + 6), le32(p + 10));
        pos += 14;
        break;
      case kHfwVdecItemUtp: {
        if (left < kUtpHeadBytes) return false;
        const uint32_t which = le16(p + 4), count = le16(p + 6);
        if (count == 0) return false;
        const bool registers = utp_register_list(it.param);
        // A case index outside the table makes the list one without a rule, so it is skipped, not
        // refused.
        const bool rows = it.param == kAdaptRowsParam && which < kHfwVdecAdaptCases;
        if (!registers && !rows) {
          // A list no rule takes: skipped whole, so that its entries are
          // never read as items of their own.
          if (left < kUtpHeadBytes + kUtpEntryBytes * count) return false;
          pos += kUtpHeadBytes + kUtpEntryBytes * count;
          break;
        }
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t at = kUtpHeadBytes + kUtpEntryBytes * i;
          // Each entry is checked just before it is used, so when a list is cut short its complete
          // entries have already taken effect. The skipped list above is checked as a whole.
          if (left < at + kUtpEntryBytes) return false;
          const uint32_t offset = le16(p + at), mask = le32(p + at + 2), value = le32(p + at + 6);
          if (registers) {
            // The value is the field's content, not shifted into place: 0x12 under mask 0xFF00
            // adds 0x1200 to the register.
            VdecWriteField(kAdaptBase + offset, mask, value);
          } else if (i < static_cast<uint32_t>(kHfwVdecAdaptEntries)) {  // a case has 24 rows
            // The row keeps the offset relative to the decoder block, and no register is touched
            // here. Entries past the last row are still walked, so the next item is found at the
            // right place.
            s->adaptTable[which][i] = {offset, mask, value};
          }
        }
        pos += kUtpHeadBytes + kUtpEntryBytes * count;
        break;
      }
      case kHfwVdecItemTable: {
        if (left < 10) return false;
        const uint32_t size = 10 + 2 * le16(p + 6) * le16(p + 8);
        if (left < size) return false;
        pos += size;
        break;
      }
      // An unknown kind is taken to be a bare head of four bytes, and the walk goes on right
      // behind it.
      default: pos += 4; break;
    }
  }
  return true;
}

// Reads the one item of a get message into the reply; false when it fails.
bool read_item(const HfwVdecState* s, const uint8_t* m, uint32_t length, uint8_t* reply) {
  // Cannot wrap, because HfwVdec_Tune refuses a length below the head size before it calls this.
  const uint32_t left = length - kHfwVdecTuneHeadBytes;
  const uint8_t* p = m + kHfwVdecTuneHeadBytes;
  uint8_t* out = reply + kHfwVdecTuneHeadBytes;
  uint32_t reply_length = kHfwVdecTuneHeadBytes;
  if (left < 4) return false;  // not even an item's head
  const Item it = head_of(p);
  switch (it.kind) {
    case kHfwVdecItemVal16:
      // The reply is the item head followed by the value: 8 + 4 + 2 = 14 bytes. The request needs
      // only the item head; a value word after it is not read.
      std::memcpy(out, p, 4);
      put16(out + 4, read_val16(s, it.param));
      reply_length = 14;
      break;
    case kHfwVdecItemRegister:
      // A get carries head, offset and mask, 4 + 2 + 4 bytes, and no value. The set form has 14
      // bytes and is refused. The value goes behind the echoed 10 bytes, making 8 + 10 + 4 = 22.
      if (left != 10) return false;
      std::memcpy(out, p, 10);
      put32(out + 10, VdecReadField(le16(p + 4), le32(p + 6)));
      reply_length = 22;
      break;
    case kHfwVdecItemUtp: {
      if (left < kUtpHeadBytes) return false;
      const uint32_t count = le16(p + 6);
      if (count == 0) return false;
      std::memcpy(out, p, kUtpHeadBytes);
      reply_length = 16;
      // For parameter 73 the answer also comes from the registers that the entries name, not from
      // the stored adaptation rows. A list with any other number gets its 8-byte head back and no
      // entries.
      if (utp_register_list(it.param) || it.param == kAdaptRowsParam) {
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t at = kUtpHeadBytes + kUtpEntryBytes * i;
          // The value slot of the last entry may be missing from the request, as the reply fills
          // it in. Two entries thus need 8 + 10 + 6 = 24 bytes after the message head.
          if (left < at + 6) return false;  // its offset and mask lie beyond the request
          const uint32_t offset = le16(p + at), mask = le32(p + at + 2);
          std::memcpy(out + at, p + at, 6);
          put32(out + at + 6, VdecReadField(kAdaptBase + offset, mask));
        }
        reply_length = 16 + kUtpEntryBytes * count;
      }
      break;
    }
    case kHfwVdecItemTable:
      if (left != 10) return false;
      std::memcpy(out, p, 10);
      reply_length = 18;
      break;
    default: break;  // nothing to answer
  }
  // Written last and only on success, so a failed get leaves the reply's length word alone, though
  // part of its body may already be filled. The other words of the reply's head are never written.
  put16(reply, reply_length);
  return true;
}

// The status replaces the low four bits of the control word in the request itself, and the upper
// twelve bits stay. `status` must fit in four bits.
void set_status(uint8_t* m, uint32_t status) { put16(m + 4, (le16(m + 4) & ~0xFu) | status); }

}  // namespace

// Checks the head, then runs a get (operation 1) or a set (operation 0) from bits 8 to 11 of the
// control word. The result is reported twice: as the return value and as a status in the request,
// so the request must be writable. The reply needs room for the echoed items of a set or for the
// values of a get.
uint32_t HfwVdec_Tune(HfwVdecContext* context, HfwVdecTuneMsg* request, HfwVdecTuneMsg* reply) {
  if (!context || !context->state || !request || !reply) return HFW_VDEC_ERR_NULL;
  auto* s = static_cast<HfwVdecState*>(context->state);
  if (s->opened == 0) return HFW_VDEC_ERR_NOT_OPEN;
  auto* m = reinterpret_cast<uint8_t*>(request);
  auto* r = reinterpret_cast<uint8_t*>(reply);
  const uint32_t length = le16(m);
  // A message too short to hold the control word returns before any status is written.
  if (length < kHfwVdecTuneHeadBytes) return HFW_VDEC_ERR_RANGE;
  const uint32_t control = le16(m + 4);
  if (le16(m + 6) != kHfwVdecTuneTag) {
    set_status(m, HFW_VDEC_TUNE_BAD_HEADER);
    return HFW_VDEC_ERR_RANGE;
  }
  if (((control >> 12) & 3u) == 1) {
    set_status(m, HFW_VDEC_TUNE_UNSUPPORTED);
    return HFW_VDEC_ERR_RANGE;
  }
  // Clears an old status before the operation is chosen. Operations 2 and 3 return with this OK
  // status although the call answers an error.
  set_status(m, HFW_VDEC_TUNE_OK);
  const uint32_t op = (control >> 8) & 0xFu;
  if (op == 1) {
    if (!read_item(s, m, length, r)) {
      set_status(m, HFW_VDEC_TUNE_BAD_ITEM);
      return HFW_VDEC_ERR_RANGE;
    }
    return HFW_VDEC_OK;
  }
  if (op == 2 || op == 3) return HFW_VDEC_ERR_UNSUPPORTED;
  if (op >= 4) {
    set_status(m, HFW_VDEC_TUNE_UNSUPPORTED);
    return HFW_VDEC_ERR_RANGE;
  }
  // The items are echoed before they are applied, so the reply body is filled even when an item
  // fails. The reply's head is left as it was.
  std::memcpy(r + kHfwVdecTuneHeadBytes, m + kHfwVdecTuneHeadBytes, length - kHfwVdecTuneHeadBytes);
  if (!apply_items(s, m, length)) {
    set_status(m, HFW_VDEC_TUNE_BAD_ITEM);
    return HFW_VDEC_ERR_RANGE;
  }
  return HFW_VDEC_OK;
}

// A zero word2 is refused like a null pointer, while word1 may be zero. The words are stored only
// after all checks, so a refused call keeps the earlier pair.
uint32_t HfwVdec_TuneNotify(HfwVdecContext* context, uint32_t word1, uint32_t word2) {
  if (!context || !context->state || word2 == 0) return HFW_VDEC_ERR_NULL;
  auto* s = static_cast<HfwVdecState*>(context->state);
  if (s->opened == 0) return HFW_VDEC_ERR_NOT_OPEN;
  s->tuneNotifyWord1 = word1;
  s->tuneNotifyWord2 = word2;
  return HFW_VDEC_OK;
}

}  // namespace vdec
