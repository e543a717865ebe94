// The XDS decoder: packets of line 21 field 2 assembled per class and type,
// checked by their 7-bit checksum, and turned into engine events of the
// instance's path: 1 content advisory rating, 2 call letters, 4 time of
// day, 5 programme record (current or future).
#include <cstring>
#include <ctime>

#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/TMW/ace/tmw_system_time.h"

namespace {

constexpr uint32_t kEngineQueue = 14;  // the path's engine
constexpr uint32_t kRatingTimeoutMs = 10000;
constexpr uint32_t kHalfHour = 1800;
enum : uint32_t { kEventRating = 1, kEventCallLetters = 2, kEventTimeOfDay = 4, kEventProgram = 5 };
// What changed in a programme record, as handed to update_record(). The order matters: before a
// time of day is known, update_record() tests type >= kName, so kId and kLength must stay below
// the kinds that may post by themselves.
enum : uint32_t { kId = 1, kLength = 2, kName = 3, kRating = 4, kCaptions = 5, kRow = 6 };

struct RatingEvent {
  uint32_t path_id;
  uint32_t rating;
};
struct CallLettersEvent {
  uint32_t path_id;
  char text[36];
};
struct TimeOfDayEvent {
  uint32_t path_id;
  uint8_t fields[6];
  uint8_t zero[2];
};
// The payloads go out as raw bytes with sizeof as the length, so padding or a resized field would
// change what the receiver reads. The two zero bytes bring the time event from 10 to 12.
static_assert(sizeof(RatingEvent) == 8 && sizeof(CallLettersEvent) == 40 && sizeof(TimeOfDayEvent) == 12);

void post(AdccInstance* inst, uint32_t event, const void* payload, uint32_t length) {
  Ace_PostEvent(event, handle_2_instance(inst->handle, kEngineQueue), 1, length, payload, nullptr, 1);
}

uint32_t gps_now() {
  TMW_SYSTEM_TIME t{};
  tmw_get_gps_time(&t);
  return t.gpsSeconds;
}

// The end of the current half hour of local time, in GPS seconds.
uint32_t end_of_half_hour() {
  struct tm local{};
  localTime(&local);
  local.tm_sec = 0;
  local.tm_min = local.tm_min < 30 ? 0 : 30;
  TMW_SYSTEM_TIME t{};
  tmw_time_to_gps(&local, &t);
  return t.gpsSeconds + kHalfHour;
}

// The month doubles as the mark that an identification has arrived: a reset record has month 0,
// and program_id() is what fills it in.
bool has_id(const EDM_XDS_PROGRAM& p) { return p.start_month != 0; }

// Finds the buffer for one packet kind. Types count from 1, so type 0 is refused before type - 1
// could wrap round. Classes above 3 and types beyond the arrays give null, which makes xds_pair()
// ignore their pairs.
XdsAssembler* assembler(XdsState* x, uint32_t klass, uint32_t type) {
  if (type == 0) return nullptr;
  switch (klass) {
    case 0: return type <= XDS_PROGRAM_TYPES ? &x->current[type - 1] : nullptr;
    case 1: return type <= XDS_PROGRAM_TYPES ? &x->future[type - 1] : nullptr;
    case 2: return type <= XDS_OTHER_TYPES ? &x->channel[type - 1] : nullptr;
    case 3: return type <= XDS_OTHER_TYPES ? &x->misc[type - 1] : nullptr;
    default: return nullptr;
  }
}

void empty_assemblers(XdsAssembler* a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) a[i].length = 0;
}

// The data bytes of a packet (between the type and the end code).
uint32_t data_count(const XdsAssembler& a) { return a.length >= 4 ? a.length - 4u : 0; }
const uint8_t* data_of(const XdsAssembler& a) { return a.bytes + 2; }

// Copies up to the first zero byte, which is also what pads text of odd length, and cuts at size -
// 1 so that the result is always terminated.
void text_of(const uint8_t* bytes, uint32_t n, char* out, uint32_t size) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < n && k + 1 < size; ++i) {
    if (bytes[i] == 0) break;
    out[k++] = static_cast<char>(bytes[i]);
  }
  out[k] = 0;
}

// Decides whether a change to a record is worth a programme event, and posts a copy of the record
// if so. Callers store the new value first, so a change that is not posted still goes out with the
// next one that is. A record without a title is never posted.
void update_record(AdccInstance* inst, XdsState* x, uint32_t klass, uint32_t type, uint32_t row = 0) {
  EDM_XDS_PROGRAM& rec = x->record[klass];
  const bool received = x->time_received != 0;
  bool posts;
  if (!received) {
    // Until a time of day has come, only the current programme is announced, and an identification
    // or length alone does not count.
    posts = klass == 0 && type >= kName;
  } else {
    posts = type == kId || type >= kName || (type == kLength && has_id(rec));
    // A future programme also needs the identifications of both records before it is posted.
    if (klass == 1) posts = posts && has_id(x->record[0]) && has_id(x->record[1]);
  }
  if (!posts || rec.title[0] == 0) return;
  EDM_XDS_PROGRAM copy = rec;
  // Description rows go as a block from row 1.
  for (uint32_t gap = 0; gap < 8; ++gap) {
    if (rec.description[gap][0] != 0) continue;
    bool later = false;
    for (uint32_t k = gap + 1; k < 8; ++k) later = later || rec.description[k][0] != 0;
    if (!later) break;
    if (type == kRow && row >= gap) return;
    for (uint32_t k = gap; k < 8; ++k) copy.description[k][0] = 0;
    // Clears every byte from the gap row to the end of the array in the copy only. The record
    // keeps the later rows for when the gap is filled.
    std::memset(copy.description[gap], 0, sizeof copy.description - gap * sizeof copy.description[0]);
    break;
  }
  // The copy was taken before these flags were worked out, so both the record and the copy are
  // set.
  rec.current = copy.current = klass == 0 ? 1 : 0;
  rec.time_valid = copy.time_valid = (has_id(rec) && received) ? 1 : 0;
  post(inst, kEventProgram, &copy, sizeof copy);
  if (klass == 0) {
    // A name without a valid time gets a re-post time, which program_name() checks when the name
    // repeats. A valid time cancels it.
    if (rec.time_valid == 0 && type == kName) x->expiry = end_of_half_hour();
    if (rec.time_valid == 1) x->expiry = 0;
  }
}

void program_id(AdccInstance* inst, XdsState* x, uint32_t klass, const uint8_t* d) {
  for (uint32_t i = 0; i < 4; ++i) {
    // All four bytes must have bit 6 set. A stored identification is therefore never all zero, and
    // the first one after a reset always differs from the cleared memory.
    if (!(d[i] & 0x40)) return;
  }
  if (std::memcmp(x->memory[klass].id, d, 4) == 0) return;
  if (klass == 0) {
    // A new current programme also empties the future record; a new future one leaves the current
    // record alone. The channel and time data stay in both cases.
    xds_reset(inst, x, true, true, false, false);
  } else {
    xds_reset(inst, x, false, true, false, false);
  }
  // Must follow the reset, which clears this memory. Stored earlier, the identification would be
  // lost and each repeat would look like a new programme.
  std::memcpy(x->memory[klass].id, d, 4);
  EDM_XDS_PROGRAM& rec = x->record[klass];
  rec.start_minute = d[0] & 0x3F;
  rec.start_hour = d[1] & 0x1F;
  rec.start_day = d[2] & 0x1F;
  rec.start_month = d[3] & 0x0F;
  update_record(inst, x, klass, kId);
}

void program_length(AdccInstance* inst, XdsState* x, uint32_t klass, const uint8_t* d, uint32_t n) {
  if (n < 2 || !(d[0] & 0x40) || !(d[1] & 0x40)) return;
  // A repeated length stops here, so it neither rewrites the record nor posts again.
  if (std::memcmp(x->memory[klass].length, d, 2) == 0) return;
  std::memcpy(x->memory[klass].length, d, 2);
  EDM_XDS_PROGRAM& rec = x->record[klass];
  rec.length_minutes = d[0] & 0x3F;
  rec.length_hours = d[1] & 0x1F;
  rec.length_valid = 1;
  update_record(inst, x, klass, kLength);
}

void program_name(AdccInstance* inst, XdsState* x, uint32_t klass, const char* name) {
  XdsClassMemory& m = x->memory[klass];
  if (std::strcmp(m.name, name) == 0) {
    // The current name repeated: the re-post of a programme without a time.
    if (klass == 0 && (!x->time_received || !has_id(x->record[0])) && x->expiry != 0 && gps_now() >= x->expiry) {
      EDM_XDS_PROGRAM copy = x->record[0];
      copy.current = 1;
      copy.time_valid = 0;
      post(inst, kEventProgram, &copy, sizeof copy);
      x->expiry = end_of_half_hour();
    }
    return;
  }
  std::strncpy(m.name, name, sizeof m.name - 1);
  m.name[sizeof m.name - 1] = 0;
  if (klass == 0) {
    const bool same = x->rating_posted && x->posted_path == inst->path_id && x->posted_bytes[0] == x->held_advisory[0];
    // Dropping the held mark makes advisory() process the next packet even if its two bytes match
    // the last ones. The mark survives when the rating posted for this path has the same first
    // byte as the held one.
    if (!same) x->rating_held = 0;
    // Caption services are noted once per programme, so the flag has to fall here for the new one
    // to report its own.
    x->record[0].captions = 0;
  }
  std::memcpy(x->record[klass].title, m.name, sizeof x->record[klass].title);
  update_record(inst, x, klass, kName);
}

void advisory(AdccInstance* inst, XdsState* x, uint32_t klass, uint8_t b1, uint8_t b2) {
  if (klass == 0) {
    // Stamped before any check, so repeats and packets refused below also put off the time-out in
    // adcc_xds_check_rating().
    x->advisory_ms = adcc_now_ms();
    if (!(b1 & 0x40)) return;
    if (x->rating_held && x->held_advisory[0] == b1 && x->held_advisory[1] == b2) return;
    x->held_advisory[0] = b1;
    x->held_advisory[1] = b2;
    x->rating_held = 1;
    const uint32_t word = xds_rating_word(b1, b2);
    // The rating event goes out when the word changes, with or without a title. Different bytes
    // can give the same word, and then only the record is updated.
    if (!x->rating_posted || word != x->posted_rating) {
      const RatingEvent e{inst->path_id, word};
      post(inst, kEventRating, &e, sizeof e);
      x->posted_rating = word;
      x->posted_path = inst->path_id;
      x->posted_bytes[0] = b1;
      x->posted_bytes[1] = b2;
      x->rating_posted = 1;
    }
    x->record[0].rating = word;
    update_record(inst, x, 0, kRating);
    return;
  }
  if (!(b1 & 0x40) || !(b2 & 0x40)) return;
  XdsClassMemory& m = x->memory[1];
  if (x->rating_held && m.advisory[0] == b1 && m.advisory[1] == b2) return;
  m.advisory[0] = b1;
  m.advisory[1] = b2;
  x->record[1].rating = xds_rating_word(b1, b2);
  update_record(inst, x, 1, kRating);
}

void caption_services(AdccInstance* inst, XdsState* x, uint32_t klass, const uint8_t* d, uint32_t n) {
  bool any = false;
  for (uint32_t i = 0; i < n; ++i) any = any || (d[i] & 0x40);
  // The flag only goes up here, so later caption packets post nothing until a new current name or
  // a reset clears it.
  if (!any || x->record[klass].captions) return;
  x->record[klass].captions = 1;
  update_record(inst, x, klass, kCaptions);
}

void description(AdccInstance* inst, XdsState* x, uint32_t klass, uint32_t row, const uint8_t* d, uint32_t n) {
  char text[36];
  text_of(d, n, text, sizeof text);
  char* stored = x->record[klass].description[row];
  if (std::strcmp(stored, text) == 0) return;
  std::memcpy(stored, text, sizeof text);
  update_record(inst, x, klass, kRow, row);
}

void call_letters(AdccInstance* inst, XdsState* x, const uint8_t* d, uint32_t n, uint32_t stored_bytes) {
  char text[40];
  text_of(d, n, text, sizeof text);
  // stored_bytes counts the four framing bytes too: six characters store 10 and pass, while seven
  // are padded to eight, store 12 and are refused. A refusal also invalidates the letters held so
  // far, so the next good packet posts even if it repeats them.
  if (stored_bytes >= 11 || std::strlen(text) >= 36) {
    x->call_letters_valid = 0;
    return;
  }
  if (x->call_letters_valid && std::strcmp(text, x->call_letters) == 0) return;
  std::memcpy(x->call_letters, text, sizeof x->call_letters);
  x->call_letters_valid = 1;
  CallLettersEvent e{inst->path_id, {}};
  std::memcpy(e.text, x->call_letters, sizeof e.text);
  post(inst, kEventCallLetters, &e, sizeof e);
}

void time_of_day(AdccInstance* inst, XdsState* x, const uint8_t* d, uint32_t n) {
  if (n < 6) return;
  static constexpr uint8_t kMasks[6] = {0x3F, 0x3F, 0x3F, 0x3F, 0x07, 0x3F};
  uint8_t fields[6];
  for (uint32_t i = 0; i < 6; ++i) fields[i] = d[i] & kMasks[i];
  if (x->time_received && std::memcmp(fields, x->time_of_day, 6) == 0) return;
  // Has to be worked out before the new fields overwrite the old ones. A stored time whose month
  // field is 0 still counts as none.
  const bool first = !x->time_received || x->time_of_day[3] == 0;
  std::memcpy(x->time_of_day, fields, 6);
  TimeOfDayEvent e{inst->path_id, {}, {}};
  std::memcpy(e.fields, fields, 6);
  post(inst, kEventTimeOfDay, &e, sizeof e);
  // Later changes post the time event alone. The first time also validates the records that
  // already have both an identification and a title, and posts them again with time_valid set.
  if (!first) return;
  x->time_received = 1;
  for (uint32_t k = 0; k < 2; ++k) {
    EDM_XDS_PROGRAM& rec = x->record[k];
    if (!has_id(rec) || rec.title[0] == 0) continue;
    rec.current = k == 0 ? 1 : 0;
    rec.time_valid = 1;
    EDM_XDS_PROGRAM copy = rec;
    post(inst, kEventProgram, &copy, sizeof copy);
  }
}

// Hands a packet with a good checksum to the handler for its class and type. Classes 0 and 1 share
// their handlers, with klass choosing the record; unknown types are dropped.
void run_handler(AdccInstance* inst, XdsState* x, uint32_t klass, uint32_t type, const XdsAssembler& a) {
  const uint8_t* d = data_of(a);
  const uint32_t n = data_count(a);
  if (klass <= 1) {
    switch (type) {
      case 1:
        if (n >= 4) program_id(inst, x, klass, d);
        return;
      case 2: program_length(inst, x, klass, d, n); return;
      case 3: {
        char name[33];
        text_of(d, n, name, sizeof name);
        program_name(inst, x, klass, name);
        return;
      }
      case 5:
        if (n >= 2) advisory(inst, x, klass, d[0], d[1]);
        return;
      case 7: caption_services(inst, x, klass, d, n); return;
      case 0x0C: {  // composite 1
        const uint8_t* p = a.bytes;
        const uint32_t end = a.length - 2u;  // the end code's place
        // The composite packets carry fields at fixed places, with zero for an absent one. The
        // handlers refuse bytes without bit 6, so it is added here before the call.
        if (end > 7 && p[7]) advisory(inst, x, klass, static_cast<uint8_t>(p[7] | 0x40), 0x40);
        if (end > 9 && (p[8] || p[9])) {
          const uint8_t len[2] = {static_cast<uint8_t>(p[8] | 0x40), static_cast<uint8_t>(p[9] | 0x40)};
          program_length(inst, x, klass, len, 2);
        }
        if (end > 12) {
          char title[23];
          text_of(p + 12, end - 12 < 22 ? end - 12 : 22, title, sizeof title);
          if (title[0]) program_name(inst, x, klass, title);
        }
        return;
      }
      case 0x0D: {  // composite 2
        const uint8_t* p = a.bytes;
        // Taken before program_id() runs, because a new identification resets the assemblers and
        // sets this packet's length to 0. The bytes themselves stay, so the fields after it can
        // still be read through p.
        const uint32_t end = a.length - 2u;
        if (end >= 6 && (p[2] || p[3] || p[4] || p[5])) {
          const uint8_t id[4] = {static_cast<uint8_t>(p[2] | 0x40), static_cast<uint8_t>(p[3] | 0x40),
                                 static_cast<uint8_t>(p[4] | 0x40), static_cast<uint8_t>(p[5] | 0x40)};
          program_id(inst, x, klass, id);
        }
        if (end >= 10 && (p[8] || p[9])) caption_services(inst, x, klass, p + 8, 2);
        // The 8 stands for the size of a separate packet with these four letters: 4 of data and 4
        // of framing.
        if (end >= 14 && (p[10] || p[11] || p[12] || p[13])) call_letters(inst, x, p + 10, 4, 8);
        return;
      }
      default:
        if (type >= 0x10 && type <= 0x17) description(inst, x, klass, type - 0x10, d, n);
        return;
    }
  }
  if (klass == 2 && type == 2) call_letters(inst, x, d, n, a.length);
  if (klass == 3 && type == 1) time_of_day(inst, x, d, n);
  if (klass == 3 && type == 4 && n >= 1) x->time_zone = d[0] & 0x3F;
}

}  // namespace

// Packs a rating as system << 16 | level << 8 | flags, with 0 for no rating. For example, 0x68 and
// 0x5C give system 2, level 4 and the flags S, L and D: 0x2041C.
uint32_t xds_rating_word(uint32_t b1, uint32_t b2) {
  if (!(b1 & 0x08)) return 1u << 16 | (b1 & 7u) << 8;
  if ((b1 & 0x18) == 0x08) {
    const uint32_t g = b2 & 7u;
    // Levels 0 and 7 keep the system number but drop the flags, so the word is 0x20000 and not 0.
    if (g == 0 || g == 7) return 2u << 16;
    uint32_t flags = 0;
    if (g != 2 && (b2 & 0x20)) flags |= 1u;  // V
    if (g == 2 && (b2 & 0x20)) flags |= 2u;  // FV
    if (b2 & 0x10) flags |= 4u;              // S
    if (b2 & 0x08) flags |= 8u;              // L
    if (b1 & 0x20) flags |= 16u;             // D
    return 2u << 16 | g << 8 | flags;
  }
  if (b2 & 0x08) return 0;
  const uint32_t level = b2 & 7u;
  if ((b1 & 0x38) == 0x18) return level == 7 ? 0 : (3u << 16 | level << 8);
  if ((b1 & 0x38) == 0x38) return level >= 6 ? 0 : (4u << 16 | level << 8);
  return 0;
}

// Takes one byte pair with the parity bits already removed. A start code picks an assembler,
// further pairs fill it, and the end code 0x0F checks the sum and runs the handler. Each kind of
// packet has its own buffer, so one can be interrupted by another and continued later.
void xds_pair(AdccInstance* inst, XdsState* x, uint32_t b1, uint32_t b2) {
  if (x->record[0].path_id != inst->path_id) x->record[0].path_id = x->record[1].path_id = inst->path_id;
  bool start = false;
  if (b1 >= 0x01 && b1 <= 0x0E) {
    // Odd codes start a packet and even ones continue it, two per class: 0x05 and 0x06 both give
    // class 2.
    x->klass = static_cast<uint8_t>((b1 - 1) / 2);
    x->type = static_cast<uint8_t>(b2);
    x->nothing_received = 0;
    if (b2 == 0 || b2 >= 0x80) {
      x->klass = XDS_IDLE;
      return;
    }
    if (!(b1 & 1u)) return;  // continue: only switches packets
    start = true;
  }
  XdsAssembler* a = x->klass == XDS_IDLE ? nullptr : assembler(x, x->klass, x->type);
  if (!a) return;
  // A new start throws away whatever an unfinished packet of the same kind had left.
  if (start) a->length = 0;
  for (uint32_t byte : {b1, b2}) {
    // Bytes beyond the buffer are dropped without a mark. The sum then lacks them, which is what
    // normally gets an overlong packet refused.
    if (a->length < XDS_BYTES) a->bytes[a->length++] = static_cast<uint8_t>(byte);
  }
  if (b1 != 0x0F) return;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < a->length; ++i) sum += a->bytes[i];
  const uint32_t klass = x->klass, type = x->type;
  // The packet is over whether or not the sum is right, so pairs up to the next start or continue
  // code are ignored.
  x->klass = XDS_IDLE;
  // The sum runs over everything from the start code to the checksum and must be a multiple of
  // 128. For KABC in class 2, type 2, the bytes before the checksum add up to 295, so the checksum
  // is 89 and the total 384.
  if ((sum & 0x7F) == 0) run_handler(inst, x, klass, type, *a);
  a->length = 0;
}

void xds_reset(AdccInstance* inst, XdsState* x, bool current, bool future, bool channel, bool misc) {
  const bool full = current && future && channel && misc;
  if (full) {
    // A second full reset with no start or continue code since the last one has nothing to clear,
    // and only ends the open packet.
    if (x->nothing_received) {
      x->klass = XDS_IDLE;
      return;
    }
    // Only a full reset forgets that a time of day was received. The partial ones made by
    // program_id() keep it, so a new programme can have a valid time at once.
    x->time_received = 0;
    x->nothing_received = 1;
  }
  x->klass = XDS_IDLE;
  const uint32_t path = inst ? inst->path_id : 0;
  if (current) {
    empty_assemblers(x->current, XDS_PROGRAM_TYPES);
    x->record[0] = EDM_XDS_PROGRAM{};
    x->record[0].path_id = path;
    x->memory[0] = XdsClassMemory{};
    x->rating_held = 0;
    x->held_advisory[0] = x->held_advisory[1] = 0;
    x->rating_posted = 0;
    x->posted_rating = 0;
    x->posted_path = 0;
    x->posted_bytes[0] = x->posted_bytes[1] = 0;
    x->advisory_ms = 0;
    x->expiry = 0;
  }
  if (future) {
    empty_assemblers(x->future, XDS_PROGRAM_TYPES);
    x->record[1] = EDM_XDS_PROGRAM{};
    x->record[1].path_id = path;
    x->memory[1] = XdsClassMemory{};
  }
  if (channel) {
    empty_assemblers(x->channel, XDS_OTHER_TYPES);
    x->call_letters[0] = 0;
    x->call_letters_valid = 0;
  }
  if (misc) {
    empty_assemblers(x->misc, XDS_OTHER_TYPES);
    std::memset(x->time_of_day, 0, sizeof x->time_of_day);
    x->time_zone = 0;
    x->advisory_ms = 0;
  }
}

void xds_init(AdccInstance* inst, XdsState* x) {
  std::memset(x, 0, sizeof *x);
  x->klass = XDS_IDLE;
  for (uint32_t t = 0; t < XDS_PROGRAM_TYPES; ++t) {
    x->current[t] = XdsAssembler{{}, 0, 1, static_cast<uint8_t>(t + 1), 0};
    x->future[t] = XdsAssembler{{}, 0, 0, static_cast<uint8_t>(t + 1), 1};
  }
  for (uint32_t t = 0; t < XDS_OTHER_TYPES; ++t) {
    x->channel[t] = XdsAssembler{{}, 0, 0, static_cast<uint8_t>(t + 1), 2};
    x->misc[t] = XdsAssembler{{}, 0, 0, static_cast<uint8_t>(t + 1), 3};
  }
  x->nothing_received = 0;  // the first full reset clears
  // Leaves nothing_received at 1, so a further full reset before the first packet returns early.
  xds_reset(inst, x, true, true, true, true);
}

// ---- The decoder's entries -----------------------------------------------------------------

int32_t adcc_xds_install(AdccInstance* inst) {
  Cc608Decoder* st = cc608_state(inst);
  if (!st) return ADCC_DECODE_NO_STATE;
  return cc608_reset(inst, st);
}

int32_t adcc_xds_reset(AdccInstance* inst) {
  Cc608Decoder* st = cc608_state(inst);
  if (!st) return ADCC_DECODE_NO_STATE;
  if (!st->ready) return cc608_reset(inst, st);
  xds_reset(inst, &st->xds, true, true, true, true);
  return ADCC_DECODE_OK;
}

int32_t adcc_xds_check_rating(AdccInstance* inst, uint32_t now_ms) {
  Cc608Decoder* st = cc608_state(inst);
  if (!st) return ADCC_DECODE_NO_STATE;
  XdsState* x = &st->xds;
  // The unsigned difference stays right when the millisecond count wraps. With a stamp of 5000, a
  // call at 14999 does nothing and one at 15000 withdraws the rating; a stamp of 0 means no
  // advisory is being timed.
  if (!x->rating_held || x->advisory_ms == 0 || now_ms - x->advisory_ms < kRatingTimeoutMs) return ADCC_DECODE_OK;
  x->rating_held = 0;
  x->advisory_ms = 0;
  // rating_posted stays set, so it is this 0 that lets the same rating post again when its packets
  // return.
  x->posted_rating = 0;
  x->record[0].rating = 0;
  const RatingEvent e{inst->path_id, 0};
  post(inst, kEventRating, &e, sizeof e);
  return ADCC_DECODE_OK;
}

int32_t adcc_xds_get_program(AdccInstance* inst) {
  Cc608Decoder* st = cc608_state(inst);
  if (!st) return ADCC_DECODE_NO_STATE;
  inst->program = st->xds.record[0];
  return ADCC_DECODE_OK;
}
