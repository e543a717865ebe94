// The engine's packed command messages: a request of typed items (16-bit
// settings, status queries, arrays, flags, register fields) answered into a
// reply message. Multi-byte fields are little-endian and unaligned; the
// parse never reads past the request's length, and register fields reach
// the sound block only.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/adec/adec_regs.h"

namespace {

// The length in bytes 0 and 1 counts this header too; bytes 4 and 5 hold the control word and
// bytes 6 and 7 must be zero.
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kItemHeaderBytes = 4;

// Written into the low four bits of a message's control word.
enum Status : uint32_t { kBytes67NotZero = 1, kInvalid = 2, kMalformed = 3 };

// Reads byte by byte, so neither alignment nor the host's byte order matters.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// Keeps bits 4 to 15 of the control word, which carry the request's kind among others.
void set_status(uint8_t* message, uint32_t status) { put16(message + 4, (le16(message + 4) & 0xFFF0) | status); }

// The count of trailing zeros is undefined for 0, so an empty mask gives a shift of 0.
uint32_t lowest_bit(uint32_t mask) { return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0; }

// A register field's offset must name a word of the sound block.
bool in_sound_block(uint32_t offset) { return offset >= kAdecFirstReg && offset <= kAdecLastReg && offset % 4 == 0; }

uint32_t status_value(const AdecEngine* e, uint32_t id) {
  switch (id) {
    case 15: return e->sc1Level;
    case 16: return e->sc2Level;
    case 17: return e->pilotLevel;
    case 18: return e->sapLevel;
    case 33: return e->sc1Flag;
    case 34: return e->sc2Flag;
    case 35: return e->pilotFlag;
    case 36: return e->sapFlag;
    // An unknown id still gets a good reply, with this value in place of a reading.
    default: return 0x1111;
  }
}

// A get request of one item; the reply's length grows past its header.
int get(const AdecEngine* e, uint8_t* request, uint8_t* reply, uint32_t body_len) {
  const uint8_t* body = request + kHeaderBytes;
  uint8_t* out = reply + kHeaderBytes;
  uint32_t reply_len = kHeaderBytes;
  // The reason goes into the request's status, not the reply's; the reply gets the length reached
  // so far.
  auto malformed = [&] {
    set_status(request, kMalformed);
    put16(reply, reply_len);
    return kAdecErrorBadParameter;
  };
  if (body_len < 2) return malformed();
  const uint32_t word = le16(body);
  // The id is bits 0 to 9 and the type bits 10 to 13: 0x040F is type 1, id 15, which reads
  // sc1Level.
  const uint32_t id = word & 0x3FF, type = (word >> 10) & 0xF;
  switch (type) {
    case 1: {
      if (body_len != 4) {
        std::printf("32---Size is not correct\n");
        return malformed();
      }
      const uint32_t value = status_value(e, id);
      std::memcpy(out, body, 4);
      put32(out + 4, value);
      // Header 8, echoed item 4 and value 4 make 16.
      reply_len = 16;
      std::printf("0x%X %X %X %X %X %X\n", body[0], body[1], body[2], body[3], value & 0xFF, (value >> 8) & 0xFF);
      break;
    }
    case 10: {
      if (body_len != 10) return malformed();
      const uint32_t offset = le16(body + 4), mask = le32(body + 6);
      // Checked before the read, so an offset outside the block or not a multiple of 4 never
      // reaches AdecRead.
      if (!in_sound_block(offset)) return malformed();
      std::memcpy(out, body, 10);
      // The field is moved down to bit 0: a register of 0x1234 under mask 0xFF00 answers 0x12.
      put32(out + 10, (AdecRead(offset) & mask) >> lowest_bit(mask));
      reply_len = 22;
      break;
    }
    case 2:
      if (body_len != 10) return malformed();
      std::memcpy(out, body, 10);
      reply_len = 18;
      break;
    case 4:
      if (body_len < 8) return malformed();
      std::memcpy(out, body, 8);
      reply_len = 16;
      // The length is already 16 here, so a zero count is refused with the echoed item still in
      // the reply.
      if (le16(body + 6) == 0) return malformed();
      break;
    case 0:
      std::printf("16 ---Size is %d\n", static_cast<int>(body_len));
      if (body_len != 6) {
        std::printf("Size is not correct\n");
        return malformed();
      }
      break;
    default: break;
  }
  put16(reply, reply_len);
  return kAdecOk;
}

// One 16-bit setting: false when the engine refused it.
bool apply_setting(const AdecEngineContext* context, uint32_t id, uint32_t v) {
  struct Row {
    uint32_t id, command;
    const char* refused;
  };
  // clang-format off
  static constexpr Row kRows[] = {
      {0, 3, "SET INPUT_SOURCE failed"}, {1, 9, nullptr},          {2, 13, "SET VOLUME failed"},
      {3, 18, "SET MUTE failed"},        {4, 26, "SET SIF_GAIN failed"}, {7, 34, "SET ACQUIRE failed"},
      {8, 5, "SET STANDARD failed"},     {37, 7, "SET OUTPUTMODE failed"}, {38, 7, "SET OUTPUTMODE  failed"},
  };
  // clang-format on
  AdecEngine* e = context->engine;
  // The two I2S widths bypass the host command. The engine keeps the whole value, while the
  // register takes only its 5 or 6 bits.
  if (id == 9) {
    e->i2sDataWidth = v;
    AdecSetField(kAdecI2sFormat, 0, 5, v & 0x1F);
    return true;
  }
  if (id == 10) {
    e->i2sSlotWidth = v;
    AdecSetField(kAdecI2sFormat, 8, 6, v & 0x3F);
    return true;
  }
  for (const Row& r : kRows) {
    if (r.id != id) continue;
    // Id 7 passes 0 whatever value the item carries; the other ids pass theirs on.
    AadcHostCommand c = {r.command, {id == 7 ? 0 : v, 0, 0, 0}};
    if (Adec_HostCommand(context, &c) == kAdecOk) return true;
    if (r.refused) std::printf("%s\n", r.refused);
    return false;
  }
  // An id without a row is accepted and changes nothing.
  return true;
}

// A set request: its items in order until the body is used up.
int set(const AdecEngineContext* context, uint8_t* request, uint8_t* reply, uint32_t length) {
  // The caller must have checked that the length is at least 8, or the subtraction would wrap. The
  // reply buffer must hold as many bytes as the request.
  std::memcpy(reply + kHeaderBytes, request + kHeaderBytes, length - kHeaderBytes);
  put16(reply, length);
  // Kept across items: after one refused setting the rest are still applied, and the reply goes on
  // saying kInvalid.
  uint32_t failure = 0;
  for (uint32_t at = kHeaderBytes; at < length;) {
    const uint8_t* item = request + at;
    const uint32_t left = length - at;
    // Items before the malformed one have already taken effect and are not undone.
    auto malformed = [&] {
      set_status(request, kMalformed);
      return kAdecErrorBadParameter;
    };
    // The type word can be read only if the item's header is there.
    if (left < kItemHeaderBytes) return malformed();
    const uint32_t word = le16(item);
    const uint32_t id = word & 0x3FF, type = (word >> 10) & 0xF;
    uint32_t size = 0;
    switch (type) {
      case 0: size = 6; break;
      case 2: size = left >= 10 ? 10 + 2 * le16(item + 6) * le16(item + 8) : 10; break;
      case 4: size = 8; break;
      case 10: size = 14; break;
      default: return malformed();  // no length of its own: the rest cannot be parsed
    }
    // Must come before the fields past the header are read, since a short last item would
    // otherwise be read beyond the request.
    if (size > left) return malformed();
    if (type == 0) {
      if (!apply_setting(context, id, le16(item + 4))) failure = kInvalid;
      put16(reply + 4, (le16(reply + 4) & 0xFF00) | failure);
    } else if (type == 10) {
      const uint32_t offset = le16(item + 4), mask = le32(item + 6), value = le32(item + 10);
      if (!in_sound_block(offset)) return malformed();
      const uint32_t old = AdecRead(offset);
      // Bits outside the mask keep their old value: old 0xAB, mask 0xF0 and value 5 give 0x5B.
      AdecWrite(offset, (old & ~mask) | ((value << lowest_bit(mask)) & mask));
    } else if (type == 4 && le16(item + 6) == 0) {
      return malformed();
    }
    at += size;
  }
  return kAdecOk;
}

}  // namespace

// Checks the header, then hands the body to get or set. Failures of the header are noted in the
// request itself, so its buffer must be writable.
int Adec_PackedCommand(const AdecEngineContext* context, void* request_message, void* reply_message) {
  if (!context || !context->engine || !request_message || !reply_message) return kAdecErrorBadState;
  if (!context->engine->opened) return kAdecNotOpened;
  auto* request = static_cast<uint8_t*>(request_message);
  auto* reply = static_cast<uint8_t*>(reply_message);
  const uint32_t length = le16(request);
  if (length < kHeaderBytes) return kAdecErrorBadParameter;
  const uint32_t control = le16(request + 4);
  if (le16(request + 6) != 0) {
    set_status(request, kBytes67NotZero);
    return kAdecErrorBadParameter;
  }
  if (((control >> 12) & 3) == 1) {
    set_status(request, kInvalid);
    return kAdecErrorBadParameter;
  }
  // Cleared before the header is copied below, so the reply does not start with an old status.
  set_status(request, 0);
  const uint32_t kind = (control >> 8) & 0xF;
  // These two kinds are refused by return code alone; the status stays 0 and the reply is not
  // written.
  if (kind == 2 || kind == 3) return kAdecErrorPackedKind;
  if (kind > 3) {
    set_status(request, kInvalid);
    return kAdecErrorBadParameter;
  }
  // The reply starts as the request's header, its length 8.
  std::memcpy(reply, request, kHeaderBytes);
  put16(reply, kHeaderBytes);
  // Kind 1 is a get and kind 0 a set. The get receives the body's length, the set the whole
  // length, because its offsets count from the header.
  return kind == 1 ? get(context->engine, request, reply, length - kHeaderBytes) : set(context, request, reply, length);
}
