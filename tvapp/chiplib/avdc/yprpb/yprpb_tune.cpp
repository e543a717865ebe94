// The component/VGA module's tuning messages.
//
// A message (little-endian) is an 8-byte head followed by items:
//   bytes 0-1  total length in bytes, the head included (at least 8)
//   bytes 2-3  a word echoed in the reply
//   bytes 4-5  bits 8-13 the operation (0 write items, 1 read one item)
//   byte 6     33 to 36; byte 7: 0
// An item starts with a 16-bit word: identifier in bits 0-9, kind in bits
// 10-13. After it, by kind:
//   0   2 bytes, a 16-bit value        decimator 2 or 3 (then the sample rate is reprogrammed)
//   1   2 bytes, a 32-bit value        the same
//   2   6 bytes, rows and columns (16-bit each), rows x columns 16-bit values: a coefficient set
//   4   2 bytes, register, mask, value (32-bit each): a register field
//   10  4 bytes, register, mask, value: the same
// A read item omits the value (kinds 0, 1, 4, 10) or the values (kind 2);
// the reply carries the item followed by what was read.
#include <cstring>

#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

namespace yprpb {

namespace {

constexpr uint32_t kHeadBytes = 8;
constexpr uint32_t kMaxCoefValues = 1290;

enum ItemKind : uint32_t { kKindVal16 = 0, kKindVal32 = 1, kKindCoefs = 2, kKindReg = 4, kKindRegWide = 10 };
enum Operation : uint32_t { kOpWrite = 0, kOpRead = 1 };

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// The bytes of an item of each kind for a write (with its values; kind 2
// adds rows x columns values) and for a read.
uint32_t WriteItemBytes(uint32_t kind) {
  switch (kind) {
    case kKindVal16: return 6;
    case kKindVal32: return 8;
    case kKindCoefs: return 12;
    case kKindReg: return 16;
    case kKindRegWide: return 18;
    default: return 0;
  }
}
uint32_t ReadItemBytes(uint32_t kind) {
  switch (kind) {
    case kKindVal16:
    case kKindVal32: return 4;
    case kKindCoefs: return 12;
    case kKindReg: return 12;
    case kKindRegWide: return 14;
    default: return 0;
  }
}
// Where the register, mask and value of a register item start.
uint32_t RegisterOffset(uint32_t kind) { return kind == kKindReg ? 4 : 6; }

int CoefSetOf(uint32_t id) {
  switch (id) {
    case 81: return 0;
    case 82: return 1;
    case 1: return 2;
    case 7: return 3;
    case 5: return 4;
    case 9: return 5;
    case 96: return 6;
    default: return -1;
  }
}

uint32_t LowestBit(uint32_t mask) { return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0; }

// A register item's write: ADC input registers only of a group the
// module's channels use.
uint32_t WriteRegister(const HfwYprpbState* s, uint32_t reg, uint32_t mask, uint32_t value) {
  const int group = AdcRegisterGroup(reg);
  if (group >= 0) {
    bool used = false;
    for (uint32_t c : s->adcInput) used = used || c / 5 == static_cast<uint32_t>(group);
    if (!used) return HFW_YPRPB_ERR_REFUSED;
  }
  Write(reg, (Read(reg) & ~mask) | ((value << LowestBit(mask)) & mask));
  return HFW_YPRPB_OK;
}

uint32_t ReadRegister(uint32_t reg, uint32_t mask) { return (Read(reg) & mask) >> LowestBit(mask); }

uint32_t SetDecimator(HfwVdecContext* context, HfwYprpbState* s, uint32_t id, uint32_t value) {
  if (id == 2) {
    s->decimator0 = static_cast<uint8_t>(value);
  } else if (id == 3) {
    s->decimator1 = static_cast<uint8_t>(value);
  } else {
    return HFW_YPRPB_ERR_REFUSED;
  }
  return HfwYprpb_SetSampleRate(context, s);
}

// Applies one write item of `bytes` bytes (all present).
uint32_t ApplyItem(HfwVdecContext* context, HfwYprpbState* s, const uint8_t* item, uint32_t bytes) {
  const uint32_t id = Get16(item) & 0x3FF;
  const uint32_t kind = (Get16(item) >> 10) & 0xF;
  switch (kind) {
    case kKindVal16: return SetDecimator(context, s, id, Get16(item + 4) & 0xFF);
    case kKindVal32: return SetDecimator(context, s, id, Get32(item + 4) & 0xFF);
    case kKindCoefs: {
      const int set = CoefSetOf(id);
      if (set < 0) return HFW_YPRPB_ERR_REFUSED;
      const uint32_t count = (bytes - 12) / 2;
      uint16_t values[kMaxCoefValues];
      for (uint32_t i = 0; i < count; ++i) values[i] = Get16(item + 12 + 2 * i);
      return HfwYprpb_SetAlignCoef(context, static_cast<uint32_t>(set), values, count);
    }
    case kKindReg:
    case kKindRegWide: {
      const uint8_t* r = item + RegisterOffset(kind);
      return WriteRegister(s, Get32(r), Get32(r + 4), Get32(r + 8));
    }
    default: return HFW_YPRPB_ERR_REFUSED;
  }
}

uint32_t WriteItems(HfwVdecContext* context, HfwYprpbState* s, const uint8_t* in, uint8_t* out, uint32_t length) {
  std::memcpy(out + kHeadBytes, in + kHeadBytes, length - kHeadBytes);
  uint32_t at = kHeadBytes;
  while (at < length) {
    const uint32_t left = length - at;
    if (left < 2) return HFW_YPRPB_ERR_REFUSED;
    const uint8_t* item = in + at;
    const uint32_t kind = (Get16(item) >> 10) & 0xF;
    uint32_t bytes = WriteItemBytes(kind);
    if (bytes == 0 || bytes > left) return HFW_YPRPB_ERR_REFUSED;
    if (kind == kKindCoefs) {
      const uint32_t values = static_cast<uint32_t>(Get16(item + 8)) * Get16(item + 10);
      if (values > kMaxCoefValues) return HFW_YPRPB_ERR_REFUSED;
      bytes += 2 * values;
      if (bytes > left) return HFW_YPRPB_ERR_REFUSED;
    }
    const uint32_t r = ApplyItem(context, s, item, bytes);
    if (r != HFW_YPRPB_OK) return HFW_YPRPB_ERR_REFUSED;
    at += bytes;
  }
  return HFW_YPRPB_OK;
}

uint32_t ReadItem(HfwVdecContext* context, HfwYprpbState* s, const uint8_t* in, uint8_t* out, uint32_t length) {
  const uint8_t* item = in + kHeadBytes;
  if (length < kHeadBytes + 2) return HFW_YPRPB_ERR_REFUSED;
  const uint32_t id = Get16(item) & 0x3FF;
  const uint32_t kind = (Get16(item) >> 10) & 0xF;
  const uint32_t head = ReadItemBytes(kind);
  if (head == 0 || length != kHeadBytes + head) return HFW_YPRPB_ERR_REFUSED;
  uint8_t* reply = out + kHeadBytes;
  std::memcpy(reply, item, head);
  uint32_t bytes = head;
  switch (kind) {
    case kKindVal16:
    case kKindVal32: {
      if (id != 2 && id != 3) return HFW_YPRPB_ERR_REFUSED;
      const uint32_t v = id == 2 ? s->decimator0 : s->decimator1;
      if (kind == kKindVal16) {
        Put16(reply + head, v);
        bytes += 2;
      } else {
        Put32(reply + head, v);
        bytes += 4;
      }
      break;
    }
    case kKindCoefs: {
      const int set = CoefSetOf(id);
      if (set < 0) return HFW_YPRPB_ERR_REFUSED;
      const uint32_t count = AlignCoefCount(static_cast<uint32_t>(set));
      uint16_t values[kMaxCoefValues];
      const uint32_t r = HfwYprpb_GetAlignCoef(context, static_cast<uint32_t>(set), values, count);
      if (r != HFW_YPRPB_OK) return HFW_YPRPB_ERR_REFUSED;
      for (uint32_t i = 0; i < count; ++i) Put16(reply + head + 2 * i, values[i]);
      bytes += 2 * count;
      break;
    }
    default: {  // a register item
      const uint8_t* r = item + RegisterOffset(kind);
      Put32(reply + head, ReadRegister(Get32(r), Get32(r + 4)));
      bytes += 4;
      break;
    }
  }
  Put16(out, kHeadBytes + bytes);
  return HFW_YPRPB_OK;
}

}  // namespace

}  // namespace yprpb

using namespace yprpb;

uint32_t HfwYprpb_Tune(vdec::HfwVdecContext* context, const void* request, void* reply) {
  if (!context || !context->state || !request || !reply) return HFW_YPRPB_ERR_NULL;
  auto* s = static_cast<HfwYprpbState*>(context->state);
  if (!s->opened) return HFW_YPRPB_ERR_NOT_OPEN;
  const auto* in = static_cast<const uint8_t*>(request);
  auto* out = static_cast<uint8_t*>(reply);
  const uint32_t length = Get16(in);
  // The reply buffer holds kYprpbTuneMaxBytes: a longer message is refused.
  if (length < kHeadBytes || length > kYprpbTuneMaxBytes || in[6] < 33 || in[6] > 36 || in[7] != 0) {
    return HFW_YPRPB_ERR_REFUSED;
  }
  std::memcpy(out, in, kHeadBytes);
  switch ((Get16(in + 4) >> 8) & 0x3F) {
    case kOpWrite: return WriteItems(context, s, in, out, length);
    case kOpRead: return ReadItem(context, s, in, out, length);
    case 2:
    case 3: return HFW_YPRPB_ERR_UNSUPPORTED;
    default: return HFW_YPRPB_ERR_REFUSED;
  }
}
