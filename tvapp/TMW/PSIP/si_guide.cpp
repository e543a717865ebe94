// The programme guide of the channel being viewed: the event information
// tables (EIT-0 .. EIT-127, four at a time on the guide slots) and their
// extended text tables, each event and each text turned into one
// self-contained record for the event database (EDM_EVENT,
// EDM_EXTENDED_TEXT), the channel's own text, and the programme on the
// air with its content advisory, caption services, end-of-event trigger
// and extended text. Every handler and operation runs under the engine
// instance's data lock.
#include <algorithm>
#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_guide.h"
#include "tvapp/TMW/PSIP/si_tables.h"

namespace {

// Walks the MGT's directory with a few slots: si_guide_next_table gives a free slot the lowest
// table still in state 0, and its EIT and ETT filters then run side by side. si_eit_section and
// si_ett_section meet in the slot's pending list, because an event and its text can arrive in
// either order, and whichever handler completes the pair moves the slot on. Apart from that walk,
// the current EIT record looks for the programme on the air, keeps it as one block, and arms a
// trigger that starts the search again when the programme ends. A table's state in the directory
// goes from 0 (waiting) through 1 (on a slot) to 2 (finished). The handlers take the data lock
// before they check the generation or touch shared state.
constexpr uint8_t kEit = 0xCB;
constexpr uint8_t kEtt = 0xCC;
constexpr uint32_t kWindow = 10800;  // three hours
// The largest 32-bit value, so the first std::min with a real start time replaces it.
constexpr uint32_t kNoStart = 0xFFFFFFFFu;

SiGuideState& guide(SiEngineInstance* in) { return in->tables.guide; }

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
// The version is bits 5..1 of byte 5: 0xD7 is 1101 0111, which gives 01011, version 11.
uint8_t version_of(const uint8_t* s) { return (s[5] >> 1) & 0x1F; }
// The length field counts the bytes after byte 2, hence the + 3: a field of 253 belongs to a
// section of 256 bytes. Twelve bytes is the 8-byte header plus the 4-byte CRC. The CRC itself is
// not computed here.
bool whole(const uint8_t* s, uint32_t length) {
  return length >= 12 && si_section_length_field(s, 0xFFF) + 3 == length;
}
// Bit 0 of byte 5 is current_next_indicator; 0 marks a table that is not yet in force.
bool current_section(const uint8_t* s) { return (s[5] & 1) != 0; }

// Table 0xCB/0xCC, section_syntax_indicator and private_indicator set, any version.
void prepare_record(SiTableFilter* r, uint8_t table, SiSectionHandler handler, uint32_t extra) {
  // The PID stays SI_NO_PID until a start function writes the real one.
  si_record_prepare(r, SI_NO_PID, table, handler);
  // Index 0 of the arrays is section byte 1, so 0xC0 tests its two top bits and leaves the length
  // bits alone.
  r->mask[0] = 0xC0;
  r->match[0] = 0xC0;
  si_version_filter_set(r, SI_ANY_VERSION);
  r->extra = extra;
}

// The table_id_extension must be the source id (no test for source 0).
void source_match(SiTableFilter* r, uint16_t source_id) {
  // Indexes 2 and 3 are section bytes 3 and 4. Source 0x0102 gives match bytes 0x01 and 0x02 under
  // full masks; source 0 clears the masks, so the match bytes no longer count.
  r->mask[2] = r->mask[3] = source_id ? 0xFF : 0x00;
  r->match[2] = static_cast<uint8_t>(source_id >> 8);
  r->match[3] = static_cast<uint8_t>(source_id);
}

void version_match(SiTableFilter* r, uint8_t version) {
  if (version == SI_ANY_VERSION) {
    si_version_filter_set(r, SI_ANY_VERSION);
  } else {
    si_version_filter_exact(r, version);
  }
}

bool running(const SiTableFilter& r) { return r.active != nullptr; }

// The EIT index of a table: its entry in the MGT's directory with this PID
// and version (-1 when none).
int32_t index_of(const SiGuideEntry* table, uint16_t pid, uint8_t version) {
  // The lowest index wins if two entries share PID and version. A section's version is 0..31, so
  // an entry that still holds SI_ANY_VERSION (0x20) does not match and the caller gets -1.
  for (uint32_t k = 0; k < SI_GUIDE_TABLES; ++k) {
    if (table[k].pid == pid && table[k].version == version) return static_cast<int32_t>(k);
  }
  return -1;
}

uint32_t event_key(SiEngineInstance* in, int32_t k, uint16_t event_id) {
  // The upper half comes from the window's start and the lower half is the event id: a window
  // starting at 0x4A3B2A30 and event 0x0123 give 0x4A3B0123. An unknown table (k = -1) gets an
  // upper half of 0.
  const uint32_t window = k < 0 ? 0 : si_gps_window_start(in, static_cast<uint32_t>(k));
  return (window & 0xFFFF0000u) | event_id;
}

// The key of an event of EIT-k: that of the table whose three hours hold
// its start, so that an event that crosses a window's end, which the next
// table carries again, has one key in both (the window part of two
// neighbouring tables' keys differs where a window starts on a multiple of
// 65536 s). An event that began before the current window keeps EIT-0's.
uint32_t event_key_of(SiEngineInstance* in, int32_t k, const SiEitEvent& e) {
  // Example for k = 2: an event that starts 12000 s after EIT-0's window start has since = 12000 /
  // 10800 = 1, so it takes EIT-1's key although EIT-2 carries it. One that starts in its own
  // table's window, or later, keeps k.
  int32_t own = k;
  if (k > 0) {
    const uint32_t first = si_gps_window_start(in, 0);
    const uint32_t since = e.start_time >= first ? (e.start_time - first) / kWindow : 0;
    if (since < static_cast<uint32_t>(k)) own = static_cast<int32_t>(since);
  }
  return event_key(in, own, static_cast<uint16_t>(e.event_id));
}

// The slot owns a waiting text record until it is handed over. The handler sets the pointer to
// null at that moment, so what is still found here was not delivered and has to be freed.
void free_pending(SiGuideSlot& slot) {
  for (uint32_t i = 0; i < slot.pending_count; ++i) {
    if (slot.pending[i].record) dal_free(slot.pending[i].record);
  }
  std::memset(slot.pending, 0, sizeof slot.pending);
  std::memset(slot.pending_key, 0, sizeof slot.pending_key);
  slot.pending_count = 0;
}

// Callers use the returned pointer's distance from slot.pending as the index into pending_key, so
// the two arrays must stay in step.
SiEttPending* pending_of(SiGuideSlot& slot, uint32_t event_id) {
  for (uint32_t i = 0; i < slot.pending_count; ++i) {
    if (slot.pending[i].event_id == event_id) return &slot.pending[i];
  }
  return nullptr;
}

// Counts just those events that were seen and still lack their text. A text that waits for an
// unseen event does not hold the slot.
bool texts_outstanding(const SiGuideSlot& slot) {
  for (uint32_t i = 0; i < slot.pending_count; ++i) {
    if (slot.pending[i].event_seen && !slot.pending[i].text_received) return true;
  }
  return false;
}

// ---- Text records ----------------------------------------------------------------------------------

// Parses a multiple string structure into `area`; the bytes used, or 0.
uint32_t parse_text(SiEngineInstance* in, const uint8_t* bytes, uint32_t count, uint8_t* area, uint32_t capacity) {
  // Below the size of the record's header nothing can be written, so the parser is not called.
  if (capacity < sizeof(SiTextRecord)) return 0;
  // In and out: the room on the way in, the bytes written on the way out.
  uint32_t used = capacity;
  if (si_mss_parse(in, bytes, count, reinterpret_cast<SiTextRecord*>(area), &used) != SI_OK) return 0;
  return used;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
uint32_t align4(uint32_t n) { return (n + 3) & ~3u; }

// An EDM_EXTENDED_TEXT: the header and a copy of the text behind it.
void* text_record(SiEngineInstance* in, const SiTextRecord* text, uint32_t text_bytes, uint32_t key, uint32_t channel,
                  uint32_t* size) {
  *size = static_cast<uint32_t>(sizeof(EDM_EXTENDED_TEXT)) + align4(text_bytes);
  // Header and text share one allocation, so a single dal_free releases both.
  void* block = nullptr;
  if (dal_alloc(&block, *size) != SI_OK) return nullptr;
  std::memset(block, 0, *size);
  auto* t = static_cast<EDM_EXTENDED_TEXT*>(block);
  t->major = in->major;
  t->minor = in->minor;
  t->source_id = in->source_id;
  t->event_key = key;
  t->channel_text = channel;
  // The text starts directly behind the header, inside the same block.
  t->text = reinterpret_cast<ACE_MSS*>(t + 1);
  if (si_mss_copy(text, t->text, align4(text_bytes)) != SI_OK) {
    dal_free(block);
    return nullptr;
  }
  return block;
}

// The extended_text_message of an ETT section (bytes 13 .. length - 5)
// parsed into the instance's text buffer; its size, or 0.
uint32_t ett_text(SiEngineInstance* in, const uint8_t* s, uint32_t length) {
  // Thirteen bytes precede the message and four CRC bytes follow it, so a shorter section has no
  // room for either part. In a section of 60 bytes the message is the 43 bytes from byte 13 to
  // byte 55. The result lies in the shared text_buffer and must be copied out before the next text
  // is parsed.
  if (!in->text_buffer || length < 13 + 4) return 0;
  return parse_text(in, s + 13, length - 4 - 13, in->text_buffer, SI_TEXT_BUFFER);
}

}  // namespace

// ---- Parsing one event -------------------------------------------------------------------------------

uint32_t si_eit_event_parse(SiEngineInstance* in, const uint8_t* at, const uint8_t* end, uint8_t* scratch,
                            uint32_t capacity, SiEitEvent* e) {
  // Clearing first means that a missing descriptor reads as zero: no AC-3 data, no captions, no
  // regions, no title.
  std::memset(e, 0, sizeof *e);
  if (capacity < 36) return SI_ERR_BUFFER_TOO_SMALL;
  // The smallest event has 10 fixed bytes with an empty title and the 2-byte descriptor length.
  if (end - at < 12) return SI_ERR_FAILED;
  e->event_id = be16(at) & 0x3FFF;
  e->start_time = be32(at + 2);
  // Bytes 6..8 pack two fields: 0x10 0x0E 0x10 gives etm_location 1 and a length of 0x00E10 = 3600
  // seconds.
  e->etm_location = (at[6] >> 4) & 0x03;
  e->length_in_seconds = (uint32_t{at[6]} & 0x0F) << 16 | uint32_t{at[7]} << 8 | at[8];
  const uint32_t title_length = at[9];
  const uint8_t* p = at + 10;
  // The + 2 covers the descriptor length field behind the title, which is read without a further
  // test.
  if (p + title_length + 2 > end) return SI_ERR_FAILED;
  uint32_t used = 0;
  if (title_length) {
    const uint32_t n = parse_text(in, p, title_length, scratch, capacity);
    if (!n) return SI_ERR_BUFFER_TOO_SMALL;
    // The title stays in the caller's scratch area, so it is valid until that area is used for the
    // next event. The record builders below copy it before that happens.
    e->title = reinterpret_cast<SiTextRecord*>(scratch);
    e->title_bytes = n;
    // Marks the first free byte behind the title; region descriptions are parsed from there so
    // that they leave the title intact.
    used = align4(n);
  }
  p += title_length;
  const uint32_t descriptors = be16(p) & 0x0FFF;
  p += 2;
  if (p + descriptors > end) return SI_ERR_FAILED;
  const uint8_t* const dend = p + descriptors;
  while (p + 2 <= dend) {
    const uint8_t tag = p[0];
    const uint32_t n = p[1];
    const uint8_t* body = p + 2;
    // A descriptor that runs past the loop's end stops the walk, but the event still counts as
    // parsed with what was read so far.
    if (body + n > dend) break;
    // Moved on before the body is decoded, so an advisory descriptor that is given up half way
    // does not disturb the position of the next one.
    p = body + n;
    if (tag == 0x81 && n >= 3) {
      e->ac3_present = 1;
      // Body bytes 0x08 and 0x05 in first and third place read as sample rate code 0, bsid 8,
      // bsmod 0, num_channels 2 and full_svc 1. If the descriptor is repeated, the last one
      // stands.
      e->ac3 = {static_cast<uint8_t>(body[0] >> 5), static_cast<uint8_t>(body[0] & 0x1F),
                static_cast<uint8_t>(body[1] >> 2), static_cast<uint8_t>(body[1] & 0x03),
                static_cast<uint8_t>(body[2] >> 5), static_cast<uint8_t>((body[2] >> 1) & 0x0F),
                static_cast<uint32_t>(body[2] & 1)};
    } else if (tag == 0x86) {
      SiCaptionServices c{};
      si_caption_descriptor_read(&c, body, n);
      // Several caption descriptors add up in one list; services beyond SI_MAX_CAPTION_SERVICES
      // are dropped.
      for (uint32_t i = 0; i < c.count && e->caption_count < SI_MAX_CAPTION_SERVICES; ++i) {
        e->captions[e->caption_count++] = c.entries[i];
      }
      // Set even when the descriptor yields no service, which lets a reader tell an empty list
      // from a missing descriptor.
      e->caption_descriptor = 1;
    } else if (tag == 0x87 && n >= 1) {
      // Like the caption flag, this records that the descriptor was there, whether or not a rating
      // could be read from it.
      e->advisory_descriptor = 1;
      const uint8_t* q = body + 1;
      const uint8_t* const qend = body + n;
      const uint32_t regions = body[0] & 0x3F;
      for (uint32_t r = 0; r < regions && q + 2 <= qend; ++r) {
        const uint32_t region = q[0];
        const uint32_t dimensions = q[1];
        q += 2;
        // Each dimension takes two bytes, and one more holds the description's length: 3
        // dimensions need 7 bytes.
        if (q + 2 * dimensions + 1 > qend) break;
        // A region beyond the limit is not stored, but the code below still steps over its bytes
        // to stay aligned with the next region.
        if (e->region_count < SI_EIT_MAX_REGIONS) {
          SiEitRegion& g = e->regions[e->region_count++];
          g.region = region;
          g.pairs = 0;
          for (uint32_t d = 0; d < dimensions; ++d) {
            // The value is the low four bits of the second byte: 0xF3 gives 3. Pairs beyond
            // SI_EIT_MAX_PAIRS are dropped.
            if (g.pairs < SI_EIT_MAX_PAIRS) g.pair[g.pairs++] = {q[2 * d], static_cast<uint32_t>(q[2 * d + 1] & 0x0F)};
          }
        }
        q += 2 * dimensions;
        const uint32_t description = *q++;
        // The region's pairs are already stored here, so a description that is cut off costs the
        // regions after it, not this one.
        if (q + description > qend) break;
        if (description) {
          // A description that cannot be parsed ends this descriptor.
          const uint32_t left = capacity > used ? capacity - used : 0;
          // The parsed description is not kept: `used` does not advance, so the next one
          // overwrites it.
          if (!parse_text(in, q, description, scratch + used, left)) break;
        }
        q += description;
      }
    }
  }
  // Measured to the declared end of the descriptors, not to where the walk stopped, so the next
  // event is found even after a damaged descriptor.
  e->bytes = static_cast<uint32_t>(dend - at);
  return SI_OK;
}

namespace {

// The EDM_EVENT of a parsed event: the fixed fields, the caption entries
// and rating pairs (both in reverse of their section order, a region's
// pairs in order), then the title.
void* event_record(SiEngineInstance* in, const SiEitEvent& e, uint16_t source_id, uint32_t key, uint32_t* size) {
  // The pairs are counted first because the whole record is one allocation and its size must be
  // known before it is made.
  uint32_t pairs = 0;
  for (uint32_t r = 0; r < e.region_count; ++r) pairs += e.regions[r].pairs;
  *size = static_cast<uint32_t>(sizeof(EDM_EVENT) + e.caption_count * sizeof(EDM_CC_SERVICE) +
                                pairs * sizeof(EDM_RATING) + align4(e.title_bytes));
  void* block = nullptr;
  if (dal_alloc(&block, *size) != SI_OK) return nullptr;
  // Zeroed, so that parts the event lacks read as null pointers and zero counts.
  std::memset(block, 0, *size);
  auto* ev = static_cast<EDM_EVENT*>(block);
  ev->major = in->major;
  ev->minor = in->minor;
  ev->start_time = e.start_time;
  ev->duration = e.length_in_seconds;
  ev->source_id = source_id;
  ev->event_key = key;
  if (e.ac3_present) {
    ev->flags |= EDM_EVENT_FLAG_AC3;
    ev->sample_rate_code = e.ac3.sample_rate_code;
    ev->bsid = e.ac3.bsid;
    ev->bit_rate_code = e.ac3.bit_rate_code;
    ev->surround_mode = e.ac3.surround_mode;
    ev->bsmod = e.ac3.bsmod;
    ev->num_channels = e.ac3.num_channels;
    ev->full_svc = e.ac3.full_svc;
  }
  // `at` moves through the space behind the header in the order captions, ratings, title. Each
  // part must advance it by what the size sum counted for it, or the next part overlaps or runs
  // past the block.
  auto* at = reinterpret_cast<uint8_t*>(ev + 1);
  if (e.caption_count) {
    ev->flags |= EDM_EVENT_FLAG_CAPTIONS;
    ev->cc_count = e.caption_count;
    ev->cc = reinterpret_cast<EDM_CC_SERVICE*>(at);
    for (uint32_t i = 0; i < e.caption_count; ++i) {
      // Entries A, B, C of the section are stored as C, B, A. The raw copy needs both entry types
      // to have the same layout.
      std::memcpy(&ev->cc[i], &e.captions[e.caption_count - 1 - i], sizeof(EDM_CC_SERVICE));
    }
    at += e.caption_count * sizeof(EDM_CC_SERVICE);
  }
  ev->ratings.major = in->major;
  ev->ratings.minor = in->minor;
  if (pairs) {
    ev->flags |= EDM_EVENT_FLAG_RATINGS;
    ev->ratings.count = pairs;
    ev->ratings.entries = reinterpret_cast<EDM_RATING*>(at);
    uint32_t n = 0;
    // Regions run backwards, but pairs within one run forwards: region 1 with pairs a, b and
    // region 2 with pair c give c, a, b. Testing r before the decrement keeps the unsigned counter
    // from wrapping when there are no regions.
    for (uint32_t r = e.region_count; r-- > 0;) {
      const SiEitRegion& g = e.regions[r];
      for (uint32_t j = 0; j < g.pairs; ++j)
        ev->ratings.entries[n++] = {g.region, g.pair[j].dimension, g.pair[j].value};
    }
    at += pairs * sizeof(EDM_RATING);
  }
  if (e.title) {
    ev->title_present = 1;
    ev->title = reinterpret_cast<ACE_MSS*>(at);
    if (si_mss_copy(e.title, ev->title, align4(e.title_bytes)) != SI_OK) {
      // Nothing has been handed out yet, so the half-built record is released here and the caller
      // sees null.
      dal_free(block);
      return nullptr;
    }
  }
  return block;
}

// The event's rating pairs as a content advisory list (at most 16).
void advisory_of(const SiEitEvent& e, SiContentAdvisory* a) {
  // Uses the same order as event_record, so when the limit cuts the list it is the section's first
  // regions that lose entries.
  a->count = 0;
  for (uint32_t r = e.region_count; r-- > 0;) {
    const SiEitRegion& g = e.regions[r];
    for (uint32_t j = 0; j < g.pairs && a->count < SI_MAX_RATINGS; ++j) {
      a->entries[a->count++] = {g.region, g.pair[j].dimension, g.pair[j].value};
    }
  }
}

void captions_of(const SiEitEvent& e, SiCaptionServices* c) {
  // The count needs no limit here because si_eit_event_parse already stopped at
  // SI_MAX_CAPTION_SERVICES.
  c->count = e.caption_count;
  for (uint32_t i = 0; i < e.caption_count; ++i) c->entries[i] = e.captions[e.caption_count - 1 - i];
}

// The current event record: the fixed fields, the rating entries, the
// title and (later) the extended text, in one block.
SiCurrentEvent* current_record(SiEngineInstance* in, const SiEitEvent& e, const SiContentAdvisory& a,
                               const SiTextRecord* text, uint32_t text_bytes, uint32_t* size) {
  // The same rounded size is used for the allocation, the copy and the step to the text, which
  // keeps the three in agreement.
  const uint32_t title_bytes = e.title ? align4(e.title_bytes) : 0;
  *size = static_cast<uint32_t>(sizeof(SiCurrentEvent) + a.count * sizeof(SiRating)) + title_bytes + align4(text_bytes);
  void* block = nullptr;
  if (dal_alloc(&block, *size) != SI_OK) return nullptr;
  std::memset(block, 0, *size);
  auto* c = static_cast<SiCurrentEvent*>(block);
  c->major = in->major;
  c->minor = in->minor;
  c->start_time = e.start_time;
  c->duration = e.length_in_seconds;
  // Without an AC-3 descriptor these fields are zero from the parser's clearing, so ac3_present is
  // what tells a real code of 0 from no data.
  c->ac3_present = e.ac3_present;
  c->sample_rate_code = e.ac3.sample_rate_code;
  c->bsid = e.ac3.bsid;
  c->bit_rate_code = e.ac3.bit_rate_code;
  c->surround_mode = e.ac3.surround_mode;
  c->bsmod = e.ac3.bsmod;
  c->num_channels = e.ac3.num_channels;
  c->full_svc = e.ac3.full_svc;
  c->captions_present = e.caption_count ? 1 : 0;
  c->rating_count = a.count;
  // Ratings, title and text follow the fixed part in this order. si_current_ett_section relies on
  // it when it copies the fixed part and the ratings in one piece.
  auto* at = reinterpret_cast<uint8_t*>(c + 1);
  if (a.count) {
    c->ratings = reinterpret_cast<SiRating*>(at);
    std::memcpy(c->ratings, a.entries, a.count * sizeof(SiRating));
    at += a.count * sizeof(SiRating);
  }
  if (e.title) {
    c->title = at;
    si_mss_copy(e.title, static_cast<SiTextRecord*>(c->title), title_bytes);
    at += title_bytes;
  }
  // si_current_eit_section passes no text; the text joins later, when si_current_ett_section
  // builds a larger block.
  if (text && text_bytes) {
    c->text = at;
    si_mss_copy(text, static_cast<SiTextRecord*>(c->text), align4(text_bytes));
  }
  return c;
}

// A copy of a text record's bytes (its header word holds them).
uint32_t text_size(const void* text) { return text ? *static_cast<const uint32_t*>(text) : 0; }

// Takes back the time-jump callback together with the trigger, so neither can start a search for a
// programme that is being dropped. The index returns to -1 and the flag to 0 as a pair.
void end_trigger_cancel(SiEngineInstance* in) {
  SiGuideState& g = guide(in);
  if (!g.trigger_armed) return;
  si_time_jump_clear(in);
  if (in->current_event_trigger >= 0) si_trigger_cancel(in, in->current_event_trigger);
  in->current_event_trigger = -1;
  g.trigger_armed = 0;
}

// Index and flag are set only when arming succeeded, so an armed flag goes with an index that can
// be cancelled.
void end_trigger_arm(SiEngineInstance* in, uint32_t gps_time) {
  int32_t index = -1;
  if (si_trigger_arm(in, &index, si_current_event_refresh, gps_time) == SI_OK) {
    in->current_event_trigger = index;
    guide(in).trigger_armed = 1;
  }
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------------------------------

void si_eit_slots_init(SiEngineInstance* in) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) {
    SiGuideSlot& s = guide(in).slots[n];
    // The slot number put into `extra` is just a first value; si_eit_slot_start replaces it with
    // the EIT index.
    prepare_record(&s.eit, kEit, si_eit_section, n);
    std::memset(&s.sections, 0, sizeof s.sections);
    s.version = SI_ANY_VERSION;
    // Bit 0 says that the section set was sized from a first section; 0 makes the next section
    // size it.
    s.flags = 0;
  }
}

void si_ett_slots_init(SiEngineInstance* in) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) {
    SiGuideSlot& s = guide(in).slots[n];
    prepare_record(&s.ett, kEtt, si_ett_section, n);
    // Clears the list without freeing its records, so this is for setting up a slot that holds
    // none. Once texts may be waiting, si_ett_slot_stop is the way to empty it.
    s.pending_count = 0;
    std::memset(s.pending, 0, sizeof s.pending);
    std::memset(s.pending_key, 0, sizeof s.pending_key);
  }
}

// The current record's pointer is set to null without a free, so this must run before a programme
// was stored; later, si_current_event_free does the releasing.
void si_current_eit_init(SiEngineInstance* in) {
  SiGuideState& g = guide(in);
  prepare_record(&g.current_eit, kEit, si_current_eit_section, 0);
  g.current_version = SI_ANY_VERSION;
  g.current_flags = 0;
  g.current_eit_pid = SI_NO_PID;
  g.trigger_armed = 0;
  g.next_start = kNoStart;
  g.current = nullptr;
  g.current_size = 0;
  in->current_event_state = 0;
  in->current_event_trigger = -1;
  in->second_eit_state = 0;
}

void si_second_eit_init(SiEngineInstance* in) {
  prepare_record(&guide(in).second_eit, kEit, si_current_eit_section, 0);
}

void si_current_ett_init(SiEngineInstance* in) {
  prepare_record(&guide(in).current_ett, kEtt, si_current_ett_section, 0);
  guide(in).current_ett_pid = SI_NO_PID;
}

void si_single_ett_init(SiEngineInstance* in) { prepare_record(&guide(in).single_ett, kEtt, si_single_ett_section, 0); }

// The section numbers (bytes 6 and 7, both 0) are the handler's test: the
// section filters of the transport path do not deliver on them.
void si_channel_ett_init(SiEngineInstance* in) {
  SiTableFilter& r = guide(in).channel_ett;
  prepare_record(&r, kEtt, si_channel_ett_section, 0);
  // Section bytes 3 and 4, the table_id_extension, must both be 0.
  r.mask[2] = r.mask[3] = 0xFF;
  r.match[2] = r.match[3] = 0;
  // Tests the two top bits of byte 5 and current_next_indicator, and leaves the five version bits
  // between them open.
  r.mask[4] = 0xC1;
  r.match[4] = 0xC1;
  r.not_match[4] = 0;
  guide(in).channel_ett_pid = SI_NO_PID;
}

// ---- Starts and stops --------------------------------------------------------------------------------

uint32_t si_eit_slot_start(SiEngineInstance* in, uint16_t pid, uint16_t source_id, uint8_t version, uint32_t slot,
                           uint32_t k) {
  if (slot >= SI_GUIDE_SLOTS || k >= SI_GUIDE_TABLES) return SI_ERR_BAD_ARGUMENT;
  SiGuideSlot& s = guide(in).slots[slot];
  // A running slot is refused, not replaced; its owner must stop it first.
  if (running(s.eit)) return SI_ERR_NO_SLOT;
  s.eit.pid = pid;
  source_match(&s.eit, source_id);
  version_match(&s.eit, version);
  s.eit.extra = k;
  s.version = version;
  s.flags = 0;
  // Marked as taken, so si_guide_next_table does not give the same table to another slot.
  in->tables.eit[k].state = 1;
  return si_table_start(in, &s.eit);
}

uint32_t si_ett_slot_start(SiEngineInstance* in, uint16_t pid, uint8_t version, uint32_t slot, uint32_t k) {
  if (slot >= SI_GUIDE_SLOTS || k >= SI_GUIDE_TABLES) return SI_ERR_BAD_ARGUMENT;
  SiGuideSlot& s = guide(in).slots[slot];
  if (running(s.ett)) return SI_ERR_NO_SLOT;
  // Unlike the EIT start, no source id is put into the filter. si_ett_section compares the source
  // within the ETM id instead.
  s.ett.pid = pid;
  version_match(&s.ett, version);
  s.ett.extra = k;
  in->tables.ett[k].state = 1;
  return si_table_start(in, &s.ett);
}

uint32_t si_eit_slot_stop(SiEngineInstance* in, uint32_t slot) {
  if (slot >= SI_GUIDE_SLOTS) return SI_ERR_BAD_ARGUMENT;
  return si_table_stop(in, &guide(in).slots[slot].eit);
}

uint32_t si_eit_slots_stop(SiEngineInstance* in) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) si_eit_slot_stop(in, n);
  return SI_OK;
}

uint32_t si_ett_slot_stop(SiEngineInstance* in, uint32_t slot) {
  if (slot >= SI_GUIDE_SLOTS) return SI_ERR_BAD_ARGUMENT;
  SiGuideSlot& s = guide(in).slots[slot];
  // Stopping also throws away the slot's pending list, with the note of which events still lack a
  // text. Whoever needs texts_outstanding must therefore ask before this call.
  si_table_stop(in, &s.ett);
  free_pending(s);
  return SI_OK;
}

uint32_t si_ett_slots_stop(SiEngineInstance* in) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) si_ett_slot_stop(in, n);
  return SI_OK;
}

int32_t si_eit_slot_of(SiEngineInstance* in, const SiFilterBinding* binding) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) {
    // A stopped record's `active` is null, so without the test of `binding` a null argument would
    // match the first stopped slot.
    if (binding && guide(in).slots[n].eit.active == binding) return static_cast<int32_t>(n);
  }
  return -1;
}

int32_t si_ett_slot_of(SiEngineInstance* in, const SiFilterBinding* binding) {
  for (uint32_t n = 0; n < SI_GUIDE_SLOTS; ++n) {
    if (binding && guide(in).slots[n].ett.active == binding) return static_cast<int32_t>(n);
  }
  return -1;
}

uint32_t si_current_eit_start(SiEngineInstance* in, uint16_t pid, uint16_t source_id, uint8_t version) {
  SiGuideState& g = guide(in);
  si_second_eit_stop(in);
  // Already running with this PID and version: left alone, so that the sections collected so far
  // are not lost.
  if (running(g.current_eit) && g.current_eit.pid == pid && g.current_eit_version == version) return SI_OK;
  // A stop and a new start give the filter a new generation, so sections still under way from the
  // old start are refused as stale.
  si_table_stop(in, &g.current_eit);
  g.current_eit.pid = pid;
  source_match(&g.current_eit, source_id);
  version_match(&g.current_eit, version);
  g.current_eit_pid = pid;
  g.current_eit_version = version;
  g.current_version = version;
  // Makes the next section size the section set afresh and reset next_start.
  g.current_flags = 0;
  const uint32_t r = si_table_start(in, &g.current_eit);
  // State 1 lets the handler search for the programme on the air; it skips the events while the
  // state is 2.
  if (r == SI_OK) in->current_event_state = 1;
  return r;
}

// The programme on the air is forgotten with it.
uint32_t si_current_eit_stop(SiEngineInstance* in) {
  // The trigger goes first, as it would otherwise start the search again at the end of a programme
  // that is no longer kept.
  end_trigger_cancel(in);
  si_current_event_free(in);
  return si_table_stop(in, &guide(in).current_eit);
}

uint32_t si_second_eit_stop(SiEngineInstance* in) { return si_table_stop(in, &guide(in).second_eit); }
uint32_t si_single_ett_stop(SiEngineInstance* in) { return si_table_stop(in, &guide(in).single_ett); }
uint32_t si_channel_ett_stop(SiEngineInstance* in) { return si_table_stop(in, &guide(in).channel_ett); }
uint32_t si_current_ett_stop(SiEngineInstance* in) { return si_table_stop(in, &guide(in).current_ett); }

uint32_t si_channel_ett_start(SiEngineInstance* in, uint16_t pid, uint8_t version) {
  SiGuideState& g = guide(in);
  // Set even if the filter already runs. The handler sets 2 once the channel's text was received.
  in->channel_ett_state = 1;
  if (running(g.channel_ett) && g.channel_ett_pid == pid && g.channel_ett_version == version) return SI_OK;
  si_table_stop(in, &g.channel_ett);
  SiTableFilter& r = g.channel_ett;
  r.pid = pid;
  if (version == SI_ANY_VERSION) {
    r.mask[4] = 0xC1;
    r.match[4] = 0xC1;
  } else {
    r.mask[4] = 0xFF;
    // The version sits one bit up from current_next_indicator: version 11 gives 0xC1 + 22 = 0xD7,
    // and the full mask then accepts exactly that byte.
    r.match[4] = static_cast<uint8_t>(0xC1 + 2 * (version & 0x1F));
  }
  r.not_match[4] = 0;
  g.channel_ett_pid = pid;
  g.channel_ett_version = version;
  return si_table_start(in, &r);
}

uint32_t si_current_ett_start(SiEngineInstance* in, uint16_t pid, uint8_t version) {
  SiGuideState& g = guide(in);
  in->current_ett_state = 1;
  if (running(g.current_ett) && g.current_ett_pid == pid && g.current_ett_version == version) return SI_OK;
  si_table_stop(in, &g.current_ett);
  g.current_ett.pid = pid;
  // No source or event is filtered here; si_current_ett_section picks out the programme's text by
  // its full ETM id.
  version_match(&g.current_ett, version);
  g.current_ett_pid = pid;
  g.current_ett_version = version;
  return si_table_start(in, &g.current_ett);
}

// ---- The walk over the EIT indexes -----------------------------------------------------------------

void si_guide_next_table(SiEngineInstance* in, uint32_t slot) {
  SiTableState& t = in->tables;
  for (uint32_t k = 0; k < SI_GUIDE_TABLES; ++k) {
    if (t.eit[k].pid == SI_NO_PID || t.eit[k].state != 0) continue;
    si_eit_slot_start(in, t.eit[k].pid, in->source_id, t.eit[k].version, slot, k);
    // The text table of the same index shares the slot, because the two handlers pair events with
    // texts through that slot's pending list.
    if (t.ett[k].pid != SI_NO_PID) si_ett_slot_start(in, t.ett[k].pid, t.ett[k].version, slot, k);
    return;
  }
}

void si_guide_reset_entries(SiEngineInstance* in) {
  si_guide_clear_directory(in);
  for (SiGuideSlot& s : guide(in).slots) free_pending(s);
  in->mgt_processed = 0;
}

// Keeps the directory's PIDs and versions and resets just the states, so the walk can fetch the
// same tables again. Running filters are not stopped here; si_guide_refresh does that.
void si_guide_clear_entries(SiEngineInstance* in) {
  for (SiGuideEntry& e : in->tables.eit) e.state = 0;
  for (SiGuideEntry& e : in->tables.ett) e.state = 0;
  for (SiGuideSlot& s : guide(in).slots) free_pending(s);
}

void si_guide_eit0_changed(SiEngineInstance* in, uint16_t pid, uint8_t version) {
  // The armed time belongs to the programme found in the previous EIT-0, so it is withdrawn before
  // the new search begins.
  end_trigger_cancel(in);
  si_current_eit_start(in, pid, in->source_id, version);
}

void si_guide_refresh(SiEngineInstance* in) {
  SiTableState& t = in->tables;
  SiGuideState& g = guide(in);
  // Applies once the search for the programme has ended and its text was asked for before; a new
  // PID or version of ETT-0 then restarts the text's filter.
  if (in->current_event_state == 2 && in->current_ett_state != 0 && t.ett[0].pid != SI_NO_PID &&
      (g.current_ett_pid != t.ett[0].pid || g.current_ett_version != t.ett[0].version)) {
    si_current_ett_start(in, t.ett[0].pid, t.ett[0].version);
  }
  si_eit_slots_stop(in);
  si_ett_slots_stop(in);
  // Only entries in state 0 are taken. A table interrupted by the stops above is still in state 1
  // and waits until its state is cleared, as si_guide_clear_entries does.
  for (uint32_t slot = 0; slot < SI_GUIDE_SLOTS; ++slot) si_guide_next_table(in, slot);
}

// Callback of both the end trigger and the time jump. The record stopped itself when the last
// search ended, so starting it with the remembered PID and version opens a new search. The old
// programme's record stays available until the handler replaces it.
void si_current_event_refresh(SiEngineInstance* in) {
  DalLockGuard lock(&in->data_lock);
  SiGuideState& g = guide(in);
  // After a time jump the end trigger may still be pending, with a time that no longer fits.
  if (g.trigger_armed && in->current_event_trigger >= 0) si_trigger_cancel(in, in->current_event_trigger);
  in->current_event_trigger = -1;
  g.trigger_armed = 0;
  if (g.current_eit_pid != SI_NO_PID) si_current_eit_start(in, g.current_eit_pid, in->source_id, g.current_eit_version);
  if (g.current_ett_pid != SI_NO_PID) si_current_ett_start(in, g.current_ett_pid, g.current_ett_version);
}

// ---- The current event's records ------------------------------------------------------------------------

void si_current_event_free(SiEngineInstance* in) {
  SiGuideState& g = guide(in);
  if (g.current) dal_free(g.current);
  g.current = nullptr;
  g.current_size = 0;
  // Advisory and captions describe the same programme as the record, so they are withdrawn with
  // it.
  g.advisory_present = g.captions_present = 0;
  g.current_advisory.count = 0;
  g.current_captions.count = 0;
}

// Null means that the programme carries no advisory descriptor; a list with count 0 means that the
// descriptor was there without ratings. The pointer leads into the shared state, so it is to be
// read under the data lock.
const SiContentAdvisory* si_current_event_advisory(SiEngineInstance* in) {
  const SiGuideState& g = guide(in);
  return g.advisory_present ? &g.current_advisory : nullptr;
}

// Follows the advisory's convention: null without a descriptor, a possibly empty list with one.
const SiCaptionServices* si_current_event_captions(SiEngineInstance* in) {
  const SiGuideState& g = guide(in);
  return g.captions_present ? &g.current_captions : nullptr;
}

uint32_t si_current_event_copy(SiEngineInstance* in, void** record, uint32_t* size) {
  *record = nullptr;
  *size = 0;
  const SiGuideState& g = guide(in);
  // No programme is not an error: the caller gets SI_OK with a null record and size 0.
  if (!g.current) return SI_OK;
  void* block = nullptr;
  if (dal_alloc(&block, g.current_size) != SI_OK) return SI_ERR_NO_MEMORY;
  // The bytes are copied as they are, so at this point the copy's pointers still lead into the
  // original block.
  std::memcpy(block, g.current, g.current_size);
  // Every pointer of the copy into the copy.
  const auto shift = [&](void* p) -> void* {
    // Keeps the offset and changes the base: with the original at 0x1000 and the copy at 0x5000, a
    // title at 0x1060 moves to 0x5060.
    return p ? static_cast<uint8_t*>(block) + (static_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(g.current))
             : nullptr;
  };
  auto* c = static_cast<SiCurrentEvent*>(block);
  c->ratings = static_cast<SiRating*>(shift(c->ratings));
  c->title = shift(c->title);
  c->text = shift(c->text);
  // The texts are copied again: their own pointers into the copy.
  if (c->title) {
    si_mss_copy(static_cast<const SiTextRecord*>(g.current->title), static_cast<SiTextRecord*>(c->title),
                align4(text_size(g.current->title)));
  }
  if (c->text) {
    si_mss_copy(static_cast<const SiTextRecord*>(g.current->text), static_cast<SiTextRecord*>(c->text),
                align4(text_size(g.current->text)));
  }
  *record = block;
  *size = g.current_size;
  return SI_OK;
}

// ---- Section handlers ----------------------------------------------------------------------------------

uint32_t si_eit_section(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  // The lock comes before the generation check, since a stop on another thread could otherwise
  // fall between the check and the use of the slot.
  DalLockGuard lock(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  const int32_t n = si_eit_slot_of(in, b);
  if (n < 0) return SI_SECTION_NOT_WANTED;
  // Ten bytes up to and including the event count, plus the CRC, make 14.
  if (!whole(s, length) || length < 14) return SI_SECTION_MALFORMED;
  SiGuideSlot& slot = guide(in).slots[n];
  const uint16_t source = be16(s + 3);
  const uint8_t v = version_of(s);
  if (source != in->source_id) return SI_SECTION_NOT_WANTED;
  if (slot.version != SI_ANY_VERSION && v != slot.version) return SI_SECTION_NOT_WANTED;
  // Byte 8 is protocol_version; the layout read below is that of version 0.
  if (s[8] != 0) return SI_SECTION_NOT_WANTED;
  if (!(slot.flags & 1)) {
    // The first accepted section's last_section_number fixes how many sections make the table
    // complete.
    si_section_set_init(&slot.sections, s[7]);
    slot.flags |= 1;
  }
  // Tables are repeated on air, so a section number that is already marked is dropped before any
  // event is announced twice.
  if (si_section_set_test(&slot.sections, s[6])) return SI_SECTION_NOT_WANTED;
  if (!in->table_buffer) return SI_SECTION_NOT_WANTED;

  SiTableState& t = in->tables;
  // Looked up by PID and version for the keys alone. The slot's own index, in `extra`, is what
  // moves the walk on.
  const int32_t k = index_of(t.eit, slot.eit.pid, v);
  const uint32_t events = s[9];
  const uint8_t* at = s + 10;
  const uint8_t* const end = s + length - 4;
  bool hand_over = false;
  for (uint32_t i = 0; i < events; ++i) {
    SiEitEvent e;
    // This return skips the mark at the end, so the section is taken again when it repeats. Events
    // before the bad one have been announced by then and go out again with the repeat.
    if (si_eit_event_parse(in, at, end, in->table_buffer, SI_TABLE_BUFFER, &e) != SI_OK) return SI_SECTION_MALFORMED;
    at += e.bytes;
    // The end is exclusive: start 1000 and length 1800 cover 1000 to 2799. Subtracting after the
    // first test avoids a sum that could overflow.
    const bool on_air = in->system_time >= e.start_time && in->system_time - e.start_time < e.length_in_seconds;
    const uint32_t key = event_key_of(in, k, e);
    // Either the text arrived before its event, or the event was already listed; the key is noted
    // in both cases.
    if (SiEttPending* p = pending_of(slot, e.event_id)) {
      p->event_seen = 1;
      slot.pending_key[p - slot.pending] = key;
      if (p->text_received && p->record) hand_over = true;
    } else if ((e.etm_location == 1 || e.etm_location == 2) && slot.pending_count < SI_PENDING_TEXTS) {
      // etm_location 1 or 2 announces a text, so the slot will wait for it. When the list is full
      // the event is not listed, and its text cannot hold up the slot.
      slot.pending_key[slot.pending_count] = key;
      slot.pending[slot.pending_count++] = {e.event_id, nullptr, 0, 0, 1};
    }
    uint32_t size = 0;
    void* record = event_record(in, e, source, key, &size);
    if (!record) return SI_SECTION_MALFORMED;
    // The event goes out before the ratings and captions below, which are meant to attach to it.
    si_notify(in, SI_NOTIFY_EVENT, size, record);
    if (on_air) {
      // Announced again, so that the database attaches them to this event.
      if (t.advisory_posted) {
        t.advisory_posted = 0;
        si_ratings_update(in, t.advisory_stored_valid ? &t.advisory_stored : nullptr);
      }
      if (t.captions_posted) {
        t.captions_posted = 0;
        si_caption_services_update(in, t.captions_stored_valid ? &t.captions_stored : nullptr);
      }
    }
  }
  if (hand_over) {
    for (uint32_t i = 0; i < slot.pending_count; ++i) {
      SiEttPending& p = slot.pending[i];
      if (p.text_received && p.event_seen && p.record) {
        // The text came first: it takes its event's key.
        static_cast<EDM_EXTENDED_TEXT*>(p.record)->event_key = slot.pending_key[i];
        si_notify(in, SI_NOTIFY_EXTENDED_TEXT, p.size, p.record);
        // The record left with the notification; clearing the pointer keeps free_pending from
        // freeing it.
        p.record = nullptr;
        p.size = 0;
      }
    }
  }
  // Marked only after the events were announced, so a section that failed half way does not count
  // towards completeness.
  si_section_set_mark(&slot.sections, s[6]);
  if (si_section_set_complete(&slot.sections)) {
    // Read before the slot moves on, since starting the next table overwrites `extra`.
    const uint32_t index = slot.eit.extra;
    slot.flags = 0;
    t.eit[index].state = 2;
    si_eit_slot_stop(in, static_cast<uint32_t>(n));
    if (t.ett[index].pid != SI_NO_PID) {
      // The EIT filter is stopped, but the slot still belongs to this index; si_ett_section moves
      // it on when the last listed text arrives.
      if (texts_outstanding(slot)) return SI_SECTION_HANDLED;  // the ETT slot finishes the pair
      t.ett[index].state = 2;
      // Must come before si_guide_next_table, because si_ett_slot_start refuses a slot whose text
      // filter is running.
      si_ett_slot_stop(in, static_cast<uint32_t>(n));
    }
    si_guide_next_table(in, static_cast<uint32_t>(n));
  }
  return SI_SECTION_HANDLED;
}

uint32_t si_ett_section(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  // These tests need nothing but the section's own bytes, so they run before the lock is taken.
  if (length < 9 || s[8] != 0) return SI_SECTION_NOT_WANTED;
  DalLockGuard lock(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  const int32_t n = si_ett_slot_of(in, b);
  if (n < 0) return SI_SECTION_NOT_WANTED;
  if (!whole(s, length) || length < 17) return SI_SECTION_MALFORMED;
  SiGuideSlot& slot = guide(in).slots[n];
  const uint8_t v = version_of(s);
  const uint8_t wanted = si_version_filter_get(&slot.ett);
  if (wanted != SI_ANY_VERSION && v != wanted) return SI_SECTION_NOT_WANTED;
  // The ETM id holds the source in its upper half and the event id above two low bits: 0x0003048E
  // is source 3, event 0x048E >> 2 = 0x123.
  const uint32_t etm = be32(s + 9);
  // A lower half of 0 marks the channel's own text, which si_channel_ett_section takes.
  if ((etm & 0xFFFF) == 0 || (etm >> 16) != in->source_id) return SI_SECTION_NOT_WANTED;
  const uint32_t event_id = (etm & 0xFFFF) >> 2;
  SiTableState& t = in->tables;
  const int32_t k = index_of(t.ett, slot.ett.pid, v);

  SiEttPending* p = pending_of(slot, event_id);
  // This text was already received, either handed over or waiting for its event.
  if (p && p->text_received) return SI_SECTION_NOT_WANTED;
  if (!p) {
    if (slot.pending_count >= SI_PENDING_TEXTS) return SI_SECTION_NOT_WANTED;
    slot.pending_key[slot.pending_count] = 0;
    p = &slot.pending[slot.pending_count++];
    *p = {event_id, nullptr, 0, 0, 0};
  }
  const uint32_t bytes = ett_text(in, s, length);
  // The pending entry stays with text_received at 0, so the next repeat of the section finds it
  // and tries again.
  if (!bytes) return SI_SECTION_MALFORMED;
  // The key of its event once seen; until then the table's (the event's
  // hand-over gives it the event's).
  const uint32_t key =
      p->event_seen ? slot.pending_key[p - slot.pending] : event_key(in, k, static_cast<uint16_t>(event_id));
  uint32_t size = 0;
  void* record = text_record(in, reinterpret_cast<const SiTextRecord*>(in->text_buffer), bytes, key, 0, &size);
  if (!record) return SI_SECTION_MALFORMED;
  p->text_received = 1;
  if (p->event_seen) {
    si_notify(in, SI_NOTIFY_EXTENDED_TEXT, size, record);
    // Saved first: the calls below put the next table on this slot and change `extra`, while the
    // state to be set belongs to the finished one.
    const uint32_t index = slot.ett.extra;
    // The slot moves on only when the EIT is complete as well. Until then further events may still
    // announce texts, and si_eit_section does the final check.
    if (index < SI_GUIDE_TABLES && t.eit[index].state == 2 && !texts_outstanding(slot)) {
      si_ett_slot_stop(in, static_cast<uint32_t>(n));
      si_guide_next_table(in, static_cast<uint32_t>(n));
      t.ett[index].state = 2;
    }
  } else {
    p->record = record;  // kept for its event
    p->size = size;
  }
  return SI_SECTION_HANDLED;
}

uint32_t si_channel_ett_section(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                                uint32_t generation, uint32_t) {
  if (length < 9 || s[8] != 0) return SI_SECTION_NOT_WANTED;
  DalLockGuard lock(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  if (!whole(s, length) || length < 17 || !current_section(s)) return SI_SECTION_MALFORMED;
  if (s[6] != 0 || s[7] != 0) return SI_SECTION_NOT_WANTED;  // one section
  SiGuideState& g = guide(in);
  if (g.channel_ett_version != SI_ANY_VERSION && version_of(s) != g.channel_ett_version) {
    return SI_SECTION_NOT_WANTED;
  }
  const uint32_t etm = be32(s + 9);
  // The channel's text has the source in the upper half and 0 below: source 3 gives 0x00030000.
  if ((etm & 0xFFFF) != 0 || (etm >> 16) != in->source_id) return SI_SECTION_NOT_WANTED;
  const uint32_t bytes = ett_text(in, s, length);
  if (!bytes) return SI_SECTION_MALFORMED;  // the filter keeps running
  uint32_t size = 0;
  // Key 0 with the channel flag 1 marks the text as the channel's, not an event's.
  if (void* record = text_record(in, reinterpret_cast<const SiTextRecord*>(in->text_buffer), bytes, 0, 1, &size)) {
    si_notify(in, SI_NOTIFY_EXTENDED_TEXT, size, record);
  }
  si_channel_ett_stop(in);
  in->channel_ett_state = 2;
  return SI_SECTION_HANDLED;
}

uint32_t si_current_eit_section(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                                uint32_t generation, uint32_t) {
  DalLockGuard lock(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  SiGuideState& g = guide(in);
  // second_eit shares this handler, but only a section from the current EIT record is used.
  if (b != g.current_eit.active) return SI_SECTION_NOT_WANTED;
  // Until a system time table was received, there is no time by which to decide what is on the
  // air.
  if (!(in->channel_flags & 1) || !in->stt_received) return SI_SECTION_NOT_WANTED;
  if (!whole(s, length) || length < 14 || !current_section(s)) return SI_SECTION_MALFORMED;
  const uint8_t v = version_of(s);
  if (be16(s + 3) != in->source_id || s[8] != 0) return SI_SECTION_NOT_WANTED;
  if (g.current_version != SI_ANY_VERSION && v != g.current_version) return SI_SECTION_NOT_WANTED;
  if (!(g.current_flags & 1)) {
    si_section_set_init(&g.current_sections, s[7]);
    g.current_flags |= 1;
    // Collected anew with each pass over the table, so a start time from an earlier pass cannot
    // arm the trigger.
    g.next_start = kNoStart;
  }
  if (si_section_set_test(&g.current_sections, s[6])) return SI_SECTION_NOT_WANTED;
  if (!in->table_buffer) return SI_SECTION_NOT_WANTED;
  SiTableState& t = in->tables;
  const uint32_t now = in->system_time;
  bool found = false;
  if (in->current_event_state != 2) {
    const uint32_t events = s[9];
    const uint8_t* at = s + 10;
    const uint8_t* const end = s + length - 4;
    for (uint32_t i = 0; i < events; ++i) {
      SiEitEvent e;
      // The events after a bad one cannot be located, so the search of this section ends. The
      // section is still marked below, unlike in si_eit_section.
      if (si_eit_event_parse(in, at, end, in->table_buffer, SI_TABLE_BUFFER, &e) != SI_OK) break;
      at += e.bytes;
      // Remembers the nearest start still to come, for the case that the table has nothing on the
      // air now.
      if (e.start_time > now) g.next_start = std::min(g.next_start, e.start_time);
      if (!(e.start_time <= now && now - e.start_time < e.length_in_seconds)) continue;
      found = true;
      advisory_of(e, &g.current_advisory);
      g.advisory_present = e.advisory_descriptor;
      captions_of(e, &g.current_captions);
      g.captions_present = e.caption_descriptor;
      const bool pmt_held = t.pmt_seen != 0;
      // With this selection the event's ratings come first, then the PMT's, then none.
      if (in->vct_selection == 1) {
        if (g.current_advisory.count) {
          si_ratings_update(in, &g.current_advisory);
        } else if (pmt_held && t.advisory.count) {
          si_ratings_update(in, &t.advisory);
        } else {
          si_ratings_update(in, nullptr);
        }
      } else if (pmt_held && !t.advisory.count) {
        si_ratings_update(in, &g.current_advisory);
      }
      // For captions too, the PMT's list has precedence, and the event's fills in when that list
      // is empty.
      if (pmt_held && !t.captions.count) {
        si_caption_services_update(in, e.caption_count ? &g.current_captions : nullptr);
      }
      // Builds the id that the programme's text must carry: source 3 and event 0x123 give
      // 0x00030000 | 0x048C | 2 = 0x0003048E.
      g.current_etm_id = uint32_t{in->source_id} << 16 | e.event_id << 2 | 2;
      g.current_etm_location = static_cast<uint8_t>(e.etm_location);
      in->current_event_state = 2;
      uint32_t size = 0;
      SiCurrentEvent* record = current_record(in, e, g.current_advisory, nullptr, 0, &size);
      if (g.current) dal_free(g.current);
      g.current = record;
      // If no record could be allocated, size and pointer are both empty, and
      // si_current_event_copy reports that there is no programme.
      g.current_size = record ? size : 0;
      // Sent without data; si_current_event_copy supplies the record itself.
      si_notify(in, SI_NOTIFY_CURRENT_EVENT, 0, nullptr);
      si_time_jump_set(in, si_current_event_refresh);
      const uint32_t event_end = e.start_time + e.length_in_seconds;
      // Rounds down to a multiple of three hours: 1000000 becomes 92 * 10800 = 993600.
      const uint32_t window = now / kWindow * kWindow;
      // The end must lie within the span the guide tables cover, 128 * 10800 s or 16 days. The
      // first test keeps the subtraction from wrapping below zero.
      if (event_end >= window && event_end - window < SI_GUIDE_TABLES * kWindow) end_trigger_arm(in, event_end);
      if (t.ett[0].pid != SI_NO_PID) si_current_ett_start(in, t.ett[0].pid, t.ett[0].version);
      break;
    }
  }
  si_section_set_mark(&g.current_sections, s[6]);
  if (found) {
    // One event is enough, so the filter rests until the end trigger or a time jump starts it
    // again.
    si_table_stop(in, &g.current_eit);
  } else if (si_section_set_complete(&g.current_sections) && in->current_event_state != 2) {
    // Nothing on the air in EIT-0.
    g.current_advisory.count = 0;
    g.current_captions.count = 0;
    g.advisory_present = g.captions_present = 0;
    if (t.pmt_seen) {
      si_ratings_update(in, t.advisory.count ? &t.advisory : nullptr);
      si_caption_services_update(in, t.captions.count ? &t.captions : nullptr);
    }
    if (g.current) dal_free(g.current);
    g.current = nullptr;
    g.current_size = 0;
    // State 2 means the search is over, not that there is a programme; the null record tells the
    // difference.
    in->current_event_state = 2;
    // In a gap there is no end to wait for, so the trigger is set for the next start: with a gap
    // from 1000 to 1600, it fires at 1600.
    if (g.next_start != kNoStart) end_trigger_arm(in, g.next_start);
    si_table_stop(in, &g.current_eit);
  }
  return SI_SECTION_HANDLED;
}

uint32_t si_current_ett_section(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                                uint32_t generation, uint32_t) {
  DalLockGuard lock(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  SiGuideState& g = guide(in);
  // The text has nothing to join until the search is over and a record exists.
  if (in->current_event_state != 2 || !g.current) return SI_SECTION_NOT_WANTED;
  if (g.current_etm_location != 1 && g.current_etm_location != 2) return SI_SECTION_NOT_WANTED;
  if (!whole(s, length) || length < 17 || !current_section(s)) return SI_SECTION_MALFORMED;
  if (be32(s + 9) != g.current_etm_id) return SI_SECTION_NOT_WANTED;
  const uint32_t bytes = ett_text(in, s, length);
  if (!bytes) return SI_SECTION_MALFORMED;
  // The record again, with the text behind its title.
  SiCurrentEvent* old = g.current;
  const uint32_t title_bytes = old->title ? align4(text_size(old->title)) : 0;
  // The fixed part and the ratings lie next to each other, so they are copied in one piece.
  const uint32_t head = static_cast<uint32_t>(sizeof(SiCurrentEvent) + old->rating_count * sizeof(SiRating));
  const uint32_t size = head + title_bytes + align4(bytes);
  void* block = nullptr;
  // The old record stays untouched and the filter keeps running, so a repeat of the section can
  // try again.
  if (dal_alloc(&block, size) != SI_OK) return SI_SECTION_MALFORMED;
  std::memset(block, 0, size);
  auto* c = static_cast<SiCurrentEvent*>(block);
  std::memcpy(c, old, head);
  auto* at = reinterpret_cast<uint8_t*>(block) + sizeof(SiCurrentEvent);
  // The copied pointers still lead into the old block, which is freed below, so ratings and title
  // are aimed at their new places.
  c->ratings = old->rating_count ? reinterpret_cast<SiRating*>(at) : nullptr;
  at = static_cast<uint8_t*>(block) + head;
  c->title = nullptr;
  if (old->title) {
    c->title = at;
    si_mss_copy(static_cast<const SiTextRecord*>(old->title), static_cast<SiTextRecord*>(c->title), title_bytes);
    at += title_bytes;
  }
  c->text = at;
  si_mss_copy(reinterpret_cast<const SiTextRecord*>(in->text_buffer), static_cast<SiTextRecord*>(c->text),
              align4(bytes));
  // Freed only now, because the title was copied out of it.
  dal_free(old);
  g.current = c;
  g.current_size = size;
  si_current_ett_stop(in);
  in->current_ett_state = 2;
  // A second notice for the same programme, so that its text can be fetched too.
  si_notify(in, SI_NOTIFY_CURRENT_EVENT, 0, nullptr);
  return SI_SECTION_HANDLED;
}

// No path of the set starts the single-ETT filter: its sections are refused.
uint32_t si_single_ett_section(SiEngineInstance*, SiFilterBinding*, const uint8_t*, uint32_t, uint32_t, uint32_t) {
  return SI_SECTION_NOT_WANTED;
}
