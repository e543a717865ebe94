// Copy-generation management data (CGMS-A) on the primary display's
// analogue HD outputs: the type-A word and the type-B packet, their CRC,
// the insertion line and position per mode, and the state kept for the
// read-back.
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace {

// Goes out as words 5 to 8 of the encode message. The second line is 0 in the progressive modes
// and repeats the first in the 1080i ones.
struct Placement {
  uint32_t line, second_line, start, cell;
};
// a places the type-A word and b the type-B packet, which has its own, lower line number: 33
// against 34 for 480p.
struct ModePlacement {
  Placement a, b;
};

// 0 for a mode without CGMS (not one of the HD modes 40, 41, 46 to 51).
const ModePlacement* placement_of(uint32_t mode) {
  // Static, so the pointers handed out stay valid after the function returns.
  static constexpr ModePlacement k480p = {{34, 0, 858, 143}, {33, 0, 858, 21}};
  static constexpr ModePlacement k720p = {{23, 0, 464, 116}, {22, 0, 464, 15}};
  static constexpr ModePlacement k1080i = {{36, 36, 617, 154}, {34, 34, 617, 19}};
  // Differs from the other 1080i entry in the type-B start alone, 616 in place of 617.
  static constexpr ModePlacement k1080i51 = {{36, 36, 617, 154}, {34, 34, 616, 19}};
  if (mode == 40 || mode == 41) return &k480p;
  if (mode >= 46 && mode <= 48) return &k720p;
  if (mode == 49 || mode == 50) return &k1080i;
  if (mode == 51) return &k1080i51;
  return nullptr;
}

// Reverses the low n bits and drops the rest: rev(3, 4) is 12. Applied twice it gives the n bits
// back, so packing and unpacking use the same calls.
uint32_t rev(uint32_t x, uint32_t n) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < n; ++i) r |= ((x >> i) & 1) << (n - 1 - i);
  return r;
}

// The display-1 and mode checks of every set entry: 0 and the placement,
// 14, 7 or 0x9000002.
int check(DispInstance* instance, const ModePlacement** placement) {
  const DispState* st = instance->state;
  // A mode of another kind than HD is a bad parameter; an HD mode without a placement gets its own
  // error.
  if (DispModeKindOf(DispModeWord(st->mode_index)) != kDispKindHd) return HWL_ERROR_BAD_PARAMETER;
  *placement = placement_of(st->mode_index);
  return *placement ? HWL_OK : HWL_DISP_ERROR_NOT_IN_MODE;
}

// Message layout: five data words, the four placement words, then the kind, 0 for type A and 1 for
// type B. The count of 10 in the message word has to match the array.
int send(DispInstance* instance, const uint32_t* data5, const Placement& p, uint32_t kind) {
  const uint32_t payload[10] = {data5[0], data5[1],      data5[2], data5[3], data5[4],
                                p.line,   p.second_line, p.start,  p.cell,   kind};
  return FwHki_Send(instance->context, DispMessageWord(HWL_DISPLAY_0, DISP_HKI_CGMS_ENCODE, 10, true), payload);
}

void mask_record(HwlDispCgmsB* r) {
  static constexpr uint32_t kMask[9] = {3, 3, 3, 1, 2, 1, 0xF, 0xF, 1};
  for (int i = 0; i < 8; ++i) r->f[i] &= kMask[i];
  // Any nonzero value becomes 1; a mask would turn a 2 into 0.
  r->f[8] = r->f[8] ? 1 : 0;
}

// The four data words of a type-B packet, the CRC in word 4.
void pack_b(const HwlDispCgmsB& r, uint32_t flag, uint32_t* w) {
  // Within each 16-bit group the low byte goes first, and each byte with its top bit first. For
  // g[1] = 0x1234 the reversal is 0x2C48, so word 3 gets 0x2C in bits 8-15 and 0x48 in bits 16-23.
  const uint32_t g1 = rev(r.g[1], 16), g3 = rev(r.g[3], 16);
  // Bits leave from bit 0 up, the order in which the CRC takes them, so f[2], f[4], f[6] and f[7]
  // are reversed to put their top bit first. f[0] and f[1] in word 2 are not reversed.
  w[1] = 1u << 7 | 1u << 11 | 1u << 20 | rev(r.f[2], 2) << 16 | flag << 18 | r.f[5] << 19 | r.f[3] << 21 |
         rev(r.f[4], 2) << 22 | rev(r.f[7], 4) << 24 | rev(r.f[6], 4) << 28;
  w[2] = r.f[8] | 0xEu | r.f[0] << 4 | r.f[1] << 6 | rev(r.g[0] & 0xFF, 8) << 24;
  w[3] = rev(r.g[0] >> 8, 8) | (g1 >> 8) << 8 | (g1 & 0xFF) << 16 | rev(r.g[2] & 0xFF, 8) << 24;
  w[4] = rev(r.g[2] >> 8, 8) | (g3 >> 8) << 8 | (g3 & 0xFF) << 16 | 3u << 24;
  static constexpr uint32_t kBits[5] = {6, 32, 32, 32, 26};
  // The CRC covers 6 + 3 x 32 + 26 = 128 bits and fills the six left at the top of word 4. It
  // reads word 0 as well, so the caller must have set that before packing.
  w[4] |= Disp_CgmsCrc6(w, kBits, 5) << 26;
}

// Undoes pack_b field by field. The fixed bits and the CRC are not looked at, so a packet with a
// wrong CRC is decoded just the same.
void unpack_b(const uint32_t* w, HwlDispCgmsB* r, uint32_t* flag) {
  r->f[2] = rev(w[1] >> 16 & 3, 2);
  *flag = w[1] >> 18 & 1;
  r->f[5] = w[1] >> 19 & 1;
  r->f[3] = w[1] >> 21 & 1;
  r->f[4] = rev(w[1] >> 22 & 3, 2);
  r->f[7] = rev(w[1] >> 24 & 0xF, 4);
  r->f[6] = rev(w[1] >> 28 & 0xF, 4);
  r->f[8] = w[2] & 1;
  r->f[0] = w[2] >> 4 & 3;
  r->f[1] = w[2] >> 6 & 3;
  r->g[0] = static_cast<uint16_t>(rev(w[2] >> 24, 8) | rev(w[3] & 0xFF, 8) << 8);
  // Puts the two bytes back in reversed order and turns all 16 bits round: 0x2C and 0x48 join to
  // 0x2C48, which gives 0x1234.
  r->g[1] = static_cast<uint16_t>(rev((w[3] >> 8 & 0xFF) << 8 | (w[3] >> 16 & 0xFF), 16));
  r->g[2] = static_cast<uint16_t>(rev(w[3] >> 24, 8) | rev(w[4] & 0xFF, 8) << 8);
  r->g[3] = static_cast<uint16_t>(rev((w[4] >> 8 & 0xFF) << 8 | (w[4] >> 16 & 0xFF), 16));
}

// Returns null for a bad handle or another display, with the reason in *result, so callers can
// hand that back at once.
DispInstance* display1(HWL_HANDLE handle, int* result) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  *result = !instance                                   ? HWL_ERROR_INVALID_HANDLE
            : instance->state->display != HWL_DISPLAY_0 ? HWL_ERROR_NOT_ON_DISPLAY
                                                        : HWL_OK;
  return *result == HWL_OK ? instance : nullptr;
}

int set_a(HWL_HANDLE handle, uint32_t word0, uint32_t word1, const uint8_t* values, uint32_t flag) {
  int r = HWL_OK;
  DispInstance* instance = display1(handle, &r);
  if (!instance) return r;
  DispMutexGuard lock(instance);
  const ModePlacement* p = nullptr;
  if ((r = check(instance, &p)) != HWL_OK) return r;
  const uint32_t data[5] = {word0, word1, 0, 0, 0};
  // The read-back state changes after the send has succeeded; on failure it still describes what
  // was sent last. The same holds for both type-B entries.
  if ((r = send(instance, data, p->a, 0)) != HWL_OK) return r;
  DispCgmsState& c = instance->state->cgms;
  c.a_values[0] = values[0];
  c.a_values[1] = values[1];
  c.flag_sent = static_cast<uint8_t>(flag);
  c.kind = 0;
  return HWL_OK;
}

}  // namespace

// A six-bit register preset to all ones, shifted right, taking the low bits[i] bits of each word
// from bit 0 up. After a single 1 bit it is 0x1F, after a single 0 bit 0x2F; with no input it
// stays 0x3F.
uint32_t Disp_CgmsCrc6(const uint32_t* words, const uint32_t* bits, uint32_t count) {
  uint32_t reg = 0x3F;
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t b = 0; b < bits[i]; ++b) {
      const uint32_t bit = (words[i] >> b) & 1;
      const uint32_t feedback = (reg ^ bit) & 1;
      reg = (reg >> 1) ^ (feedback ? 0x30u : 0u);
    }
  }
  return reg & 0x3F;
}

int HwlDisp_SetCgmsA(HWL_HANDLE handle, uint32_t first, uint32_t second) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  // The handle is looked up here just for the flag. A bad one yields 0 and is reported by set_a.
  const uint32_t flag = instance ? instance->state->cgms.flag_next : 0;
  // With first = 1, second = 2 and the flag set: rev(2, 2) is 1, rev(1, 2) is 2 and moves up to 8,
  // the flag adds 16, and data is 0x19.
  const uint32_t data = rev(second & 3, 2) | rev(first & 3, 2) << 2 | flag << 4;
  static constexpr uint32_t kBits[2] = {6, 8};
  // The CRC runs over the six-bit head, 3, and the eight data bits, and is then placed above the
  // data from bit 8.
  const uint32_t crc_in[2] = {3, data};
  const uint8_t values[2] = {static_cast<uint8_t>(first & 3), static_cast<uint8_t>(second & 3)};
  return set_a(handle, 3, data | Disp_CgmsCrc6(crc_in, kBits, 2) << 8, values, flag);
}

int HwlDisp_SetCgmsAWord(HWL_HANDLE handle, uint32_t word) {
  // The word holds the head in bits 0-5, the data in bits 6-13 and the CRC above them. The
  // caller's CRC is sent as given. Data 0x19 decodes back to first = 1 and second = 2.
  const uint32_t data = word >> 6 & 0xFF;
  const uint8_t values[2] = {static_cast<uint8_t>(rev(data >> 2 & 3, 2)), static_cast<uint8_t>(rev(data & 3, 2))};
  return set_a(handle, word & 0x3F, word >> 6, values, data >> 4 & 1);
}

// Answers from the state kept at the last successful set, not from the hardware, and refuses when
// that was a type-B packet. The third output is always 0.
int HwlDisp_GetCgmsA(HWL_HANDLE handle, uint32_t* first, uint32_t* second, uint32_t* word) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!first || !second || !word) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  if (DispModeKindOf(DispModeWord(st->mode_index)) != kDispKindHd || st->cgms.kind != 0) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  *first = st->cgms.a_values[0];
  *second = st->cgms.a_values[1];
  *word = 0;
  return HWL_OK;
}

int HwlDisp_SetCgmsB(HWL_HANDLE handle, HwlDispCgmsB* record) {
  int r = HWL_OK;
  DispInstance* instance = display1(handle, &r);
  if (!instance) return r;
  if (!record) return HWL_ERROR_NULL_POINTER;
  // Masks the caller's own record, so it comes back changed even when the mode check or the send
  // then fails.
  mask_record(record);
  DispMutexGuard lock(instance);
  const ModePlacement* p = nullptr;
  if ((r = check(instance, &p)) != HWL_OK) return r;
  DispCgmsState& c = instance->state->cgms;
  const uint32_t flag = c.flag_next;
  uint32_t w[5] = {19, 0, 0, 0, 0};
  pack_b(*record, flag, w);
  if ((r = send(instance, w, p->b, 1)) != HWL_OK) return r;
  c.b = *record;
  c.flag_sent = static_cast<uint8_t>(flag);
  c.kind = 1;
  return HWL_OK;
}

// The packet must hold five words. They go out unaltered, CRC included, and are decoded afterwards
// so that HwlDisp_GetCgmsB can return them as a record.
int HwlDisp_SetCgmsBPacket(HWL_HANDLE handle, const uint32_t* packet) {
  int r = HWL_OK;
  DispInstance* instance = display1(handle, &r);
  if (!instance) return r;
  if (!packet) return HWL_ERROR_NULL_POINTER;
  DispMutexGuard lock(instance);
  const ModePlacement* p = nullptr;
  if ((r = check(instance, &p)) != HWL_OK) return r;
  if ((r = send(instance, packet, p->b, 1)) != HWL_OK) return r;
  DispCgmsState& c = instance->state->cgms;
  uint32_t flag = 0;
  unpack_b(packet, &c.b, &flag);
  // The flag recorded as sent is the one inside the packet; flag_next plays no part here.
  c.flag_sent = static_cast<uint8_t>(flag);
  c.kind = 1;
  return HWL_OK;
}

int HwlDisp_GetCgmsB(HWL_HANDLE handle, HwlDispCgmsB* record) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  if (DispModeKindOf(DispModeWord(st->mode_index)) != kDispKindHd || st->cgms.kind != 1) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  *record = st->cgms.b;
  return HWL_OK;
}

int HwlDisp_SetCgmsParam(HWL_HANDLE handle, uint32_t parameter, uint32_t value) {
  int r = HWL_OK;
  DispInstance* instance = display1(handle, &r);
  if (!instance) return r;
  DispCgmsState& c = instance->state->cgms;
  if (parameter == 0) {
    // Nothing is sent: the flag takes effect with the next HwlDisp_SetCgmsA or HwlDisp_SetCgmsB.
    c.flag_next = value ? 1 : 0;
    return HWL_OK;
  }
  if (parameter != 3) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t payload[2] = {3, value ? 1u : 0u};
  r = FwHki_Send(instance->context, DispMessageWord(HWL_DISPLAY_0, DISP_HKI_CGMS_SET_PARAM, 2, true), payload);
  // Stored inverted, so a zeroed state reads as enabled, and only after the send was accepted.
  if (r == HWL_OK) c.disabled = value ? 0 : 1;
  return r;
}

int HwlDisp_GetCgmsParam(HWL_HANDLE handle, uint32_t parameter, uint32_t* value) {
  int r = HWL_OK;
  DispInstance* instance = display1(handle, &r);
  if (!instance) return r;
  if (!value) return HWL_ERROR_NULL_POINTER;
  const DispCgmsState& c = instance->state->cgms;
  // The numbers differ from the setter's: what is set as 0 reads back as 1, and what is set as 3
  // reads back as 4. Parameter 2 gives the flag that last went out.
  switch (parameter) {
    case 1: *value = c.flag_next; return HWL_OK;
    case 2: *value = c.flag_sent; return HWL_OK;
    case 4: *value = c.disabled ? 0 : 1; return HWL_OK;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}
