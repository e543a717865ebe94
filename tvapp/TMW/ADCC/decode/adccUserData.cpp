// Caption user data of a picture: ATSC A/53 cc_data (GA94 type 3), the
// same identifier's type 4 pairs and SCTE 20 caption data. Line-21 pairs
// go to the line-21 decoder and the pass-through; DTVCC bytes are
// assembled into packets and service blocks, and the blocks of the
// selected digital service go to its service buffer. Every read is bounded
// by the record's payload: a record that ends early stops where it ends.
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/state/adccState.h"

namespace {

// The identifier's last three bytes; the first, 0x47, is already consumed as the byte
// adcc_parse_user_data branches on.
constexpr uint32_t kGa94 = 0x413934;

// Reads the payload most significant bit first through its byte order,
// never past the payload's end (what lies beyond reads as 0 and is noted).
struct BitReader {
  // Length of the payload in bits, not bytes; pos never passes it.
  const uint8_t* record;
  uint32_t bits;
  uint32_t pos = 0;
  bool overrun = false;

  uint32_t read(uint32_t n) {
    // A read that does not fit consumes the rest, so later reads fail too and overrun stays set.
    // The 0 returned can look like data, hence the callers' overrun checks.
    if (n > bits - pos || pos > bits) {
      overrun = true;
      pos = bits;
      return 0;
    }
    uint32_t v = 0;
    while (n > 0) {
      const uint32_t bit = pos & 7u;
      // Takes at most what is left of the current byte: 8 bits from pos 3 are the low 5 bits of
      // one byte, then the top 3 of the next.
      const uint32_t take = n < 8 - bit ? n : 8 - bit;
      const uint32_t byte = adcc_payload_byte(record, pos >> 3) & (0xFFu >> bit);
      v = v << take | byte >> (8 - bit - take);
      pos += take;
      n -= take;
    }
    return v;
  }
  // Tests a whole entry before its first field is read, so a cut-off entry never hands on half a
  // pair.
  bool has(uint32_t n) const { return pos <= bits && n <= bits - pos; }
};

// Per-picture bounds: largest is the highest cc_count accepted, line21 and dtvcc cap the valid
// entries of each kind that are handed on.
struct Limits {
  uint32_t largest;
  uint32_t line21;
  uint32_t dtvcc;
};

Limits limits_of(uint32_t frame_rate, uint32_t picture_word) {
  const bool frame = ((picture_word >> 15) & 3u) == 3u;
  const bool rff = (picture_word >> 18) & 1u;
  const bool tff = (picture_word >> 19) & 1u;
  switch (frame_rate) {
    case 60:
      if (!rff) return {10, 1, 9};
      return tff ? Limits{30, 3, 27} : Limits{20, 2, 18};
    case 30:
      if (!frame) return {10, 1, 9};
      return rff ? Limits{30, 3, 27} : Limits{20, 2, 18};
    case 24: return {25, 3, 23};
    case 25: return {24, 3, 23};
    case 50: return {12, 2, 10};
    // With an unlisted rate any non-zero cc_count exceeds largest, so cc_data drops the whole
    // message.
    default: return {0, 0, 0};
  }
}

uint8_t reversed(uint32_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r << 1 | ((b >> i) & 1u));
  return r;
}

// Field is 1 or 2. The pass flag is false for type 4 pairs, which reach the decoder but not the
// pass-through.
void line21(AdccInstance* inst, uint32_t field, uint8_t b1, uint8_t b2, bool pass) {
  adcc_line21_decode(inst, field, b1, b2);
  if (pass) adcc_pass_through(inst, field, b1, b2);
}

int32_t cc_data(AdccInstance* inst, AdccDecodeState* d, BitReader& r, uint32_t picture_word) {
  r.read(1);  // process_em_data_flag
  const uint32_t process = r.read(1);
  r.read(1);  // additional_data_flag
  const uint32_t count = r.read(5);
  r.read(8);  // em_data
  if (r.overrun) return ADCC_DECODE_ARGUMENT;
  if (!process) return 0;
  const Limits lim = limits_of(d->frame_rate, picture_word);
  if (count > lim.largest) return 0;
  uint32_t taken21 = 0, taken708 = 0;
  int32_t status = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!r.has(24)) {
      status = ADCC_DECODE_ARGUMENT;  // cc_count beyond the payload
      break;
    }
    // Wrong marker bits end the list without an error; entries already handled stay in effect.
    if (r.read(5) != 0x1F) break;
    const uint32_t valid = r.read(1);
    const uint32_t type = r.read(2);
    const auto b1 = static_cast<uint8_t>(r.read(8));
    const auto b2 = static_cast<uint8_t>(r.read(8));
    // Set before the valid test, so line-21 entries marked invalid also refresh the time.
    if (type <= 1) d->carried_608_ms = adcc_now_ms();
    if (!valid) continue;
    if (type <= 1) {
      // Pairs over the cap are skipped, not fatal: the loop goes on, since DTVCC entries may
      // follow.
      if (taken21 < lim.line21) {
        ++taken21;
        line21(inst, type + 1, b1, b2, true);
      }
    } else if (inst->caption_enabled && taken708 < lim.dtvcc) {
      ++taken708;
      if (type == 2) {
        adcc_dtvcc_byte(inst, d, b1);
      } else {
        // In a type 3 entry the first byte is the packet header, and the second is already packet
        // data.
        adcc_dtvcc_start(inst, d, b1);
      }
      adcc_dtvcc_byte(inst, d, b2);
    }
  }
  // Runs once after the loop, also when the list broke off early, so that blocks completed before
  // the break are still processed.
  if (d->dtvcc.delivered) cea708_run_services(inst);
  return status;
}

int32_t type4(AdccInstance* inst, BitReader& r) {
  if (r.read(3) != 7) return r.overrun ? ADCC_DECODE_ARGUMENT : 0;
  const uint32_t count = r.read(5);
  for (uint32_t i = 0; i < count; ++i) {
    if (!r.has(24)) return ADCC_DECODE_ARGUMENT;
    const uint32_t valid = r.read(1);
    r.read(5);
    const uint32_t type = r.read(2);
    const auto b1 = static_cast<uint8_t>(r.read(8));
    const auto b2 = static_cast<uint8_t>(r.read(8));
    // Here the type is itself the field number, unlike cc_data, where types 0 and 1 become fields
    // 1 and 2.
    if (valid && (type == 1 || type == 2)) line21(inst, type, b1, b2, false);
  }
  return r.overrun ? ADCC_DECODE_ARGUMENT : 0;
}

int32_t scte20(AdccInstance* inst, BitReader& r, uint32_t picture_word) {
  r.read(7);
  const uint32_t vbi = r.read(1);
  if (r.overrun) return ADCC_DECODE_ARGUMENT;
  if (!vbi) return 0;
  const uint32_t count = r.read(5);
  const uint32_t tff = (picture_word >> 19) & 1u;
  for (uint32_t i = 0; i < count; ++i) {
    // One entry is 2 + 2 + 5 + 8 + 8 + 1 = 26 bits.
    if (!r.has(26)) return ADCC_DECODE_ARGUMENT;
    r.read(2);  // cc_priority
    const uint32_t field_number = r.read(2);
    r.read(5);  // line_offset
    const uint8_t b1 = reversed(r.read(8));
    const uint8_t b2 = reversed(r.read(8));
    r.read(1);  // marker
    // Field numbers follow display order, so the top-field-first flag decides the line-21 field:
    // number 1 gives field 1 when the flag is set and field 2 when it is clear.
    line21(inst, ((field_number + tff) % 2) + 1, b1, b2, true);
  }
  return r.overrun ? ADCC_DECODE_ARGUMENT : 0;
}

}  // namespace

// Returns ADCC_DECODE_ARGUMENT for data that ends too soon, but 0 for user data of an unknown
// kind, which is simply ignored.
int32_t adcc_parse_user_data(AdccInstance* inst, AdccDecodeState* d, const uint8_t* record, uint32_t size) {
  if (!inst || !d || !record || size < ADCC_RECORD_HEADER) return ADCC_DECODE_ARGUMENT;
  if (adcc_record_extent(record) > size) return ADCC_DECODE_ARGUMENT;  // the record ends before its payload
  BitReader r{record, adcc_record_length(record) * 8};
  const uint32_t picture_word = adcc_record_word(record, 1);
  const uint32_t first = r.read(8);
  if (r.overrun) return ADCC_DECODE_ARGUMENT;
  if (first == 0x47) {
    if (r.read(24) != kGa94) return r.overrun ? ADCC_DECODE_ARGUMENT : 0;
    const uint32_t type = r.read(8);
    if (r.overrun) return ADCC_DECODE_ARGUMENT;
    if (type == 3) return cc_data(inst, d, r, picture_word);
    if (type == 4) return type4(inst, r);
    return 0;
  }
  if (first == 0x03) return scte20(inst, r, picture_word);
  return 0;
}

void adcc_dtvcc_start(AdccInstance* inst, AdccDecodeState* d, uint8_t header) {
  AdccDtvccAssembler& a = d->dtvcc;
  const uint32_t sequence = header >> 6;
  // Sequence numbers wrap modulo 4, so 0 after 3 is in order, while a repeat or a gap resets the
  // caption state. The first packet has no predecessor to compare with.
  if (a.sequence != ADCC_NO_SEQUENCE && sequence != ((a.sequence + 1) & 3u) && adcc_uses_708(inst)) {
    cea708_free_services(d);
    adccState_ResetService(inst);
    adcc_line21_reset(inst);
  }
  a.sequence = sequence;
  const uint32_t size = header & 0x3Fu;
  // Counts the bytes after the header: size code 5 means 10 bytes in all, so 9 remain. Code 0
  // stands for 64 pairs, hence 127.
  a.packet_left = size ? size * 2 - 1 : 127;
  // Any block the previous packet left unfinished is abandoned here.
  a.state = 0;
}

// State 0 expects a block header, 1 an extended service number, 2 block data, and 4 ignores bytes
// until the next packet starts. Header 0x23, for example, announces 3 bytes for service 1.
void adcc_dtvcc_byte(AdccInstance* inst, AdccDecodeState* d, uint8_t byte) {
  AdccDtvccAssembler& a = d->dtvcc;
  switch (a.state) {
    case 0:
      a.length = 0;
      a.block_left = byte & 0x1Fu;
      a.service = byte >> 5;
      // Latched for the whole block, so switching rendering on midway does not deliver a block
      // without its beginning.
      a.render_on = inst->render_on;
      // A null block header ends the packet's service data; an empty block
      // of another service is followed by the next header.
      if (a.service == 7) a.state = 1;
      else if (a.block_left == 0) a.state = a.service == 0 ? 4 : 0;
      else a.state = 2;
      break;
    case 1:
      a.service = byte & 0x3Fu;
      a.state = a.block_left == 0 ? 0 : 2;
      break;
    case 2: {
      // Blocks of other services are still counted down byte by byte, which keeps the next header
      // in step.
      const bool take = adcc_uses_708(inst) && a.render_on && a.service == inst->selected_708;
      if (take && a.length < sizeof a.buffer) a.buffer[a.length++] = byte;
      if (a.block_left > 0) --a.block_left;
      if (a.block_left == 0) {
        if (take) {
          cea708_service_append(inst, a.service, a.buffer, a.length);
          a.delivered = 1;
        }
        a.state = 0;
      }
      break;
    }
    default: break;  // the rest of a finished packet is ignored
  }
  // Checked after the byte is handled, so a block that ends on the packet's last byte is delivered
  // first; one still incomplete is dropped.
  if (a.packet_left > 0 && --a.packet_left == 0) a.state = 4;
}

// Overwrites the node's own link, so the node must not be in a list already; after must not be
// null.
void adcc_list_insert_after(AdccUserDataNode* after, AdccUserDataNode* node) {
  node->next = after->next;
  after->next = node;
}

// Walks the links rather than the nodes, so removing the head needs no special case. A node not in
// the list changes nothing, and the node is not freed.
void adcc_list_unlink(AdccUserDataNode** head, AdccUserDataNode* node) {
  for (AdccUserDataNode** p = head; *p; p = &(*p)->next) {
    if (*p == node) {
      *p = node->next;
      node->next = nullptr;
      return;
    }
  }
}
