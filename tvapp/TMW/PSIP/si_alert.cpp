// The cable emergency alert, parsed into one self-contained alert record
// per new sequence number; the directed channel change table, whose record
// exists but whose sections are not acted on; and the partial stream's
// discontinuity and selection information tables (see si_tables.h).
#include <cctype>
#include <cstring>

#include "tvapp/TMW/PSIP/si_bits.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/ace/ace_os.h"

namespace {

// Both texts of an alert are first parsed into a temporary zeroed block of this size; only the
// bytes really used go into the final record.
constexpr uint32_t kAlertTextCapacity = 8192;
// The count field has 8 bits, so 255 entries are the most a section can announce and the array on
// the handler's stack holds them all.
constexpr uint32_t kMaxExceptions = 255;

// A 10-bit major and minor number pair with the one-part rule.
SiAlertException channel_of(uint32_t major, uint32_t minor) {
  // A major number whose upper six of ten bits are set (0x3F0 to 0x3FF) carries the top of a
  // one-part number in its low four bits. Major 0x3F1 with minor 5 gives 1 * 1024 + 5 = 1029, and
  // SI_ONE_PART_MINOR marks the missing minor.
  if ((major & 0x3F0) == 0x3F0) {
    return {static_cast<int32_t>((major & 0x0F) * 1024 + minor), SI_ONE_PART_MINOR};
  }
  return {static_cast<int32_t>(major), static_cast<int32_t>(minor)};
}

// A parsed text, or the 12-byte record with no strings for length 0.
struct Text {
  // Owned by this object: the destructor frees it on whichever return leaves the handler, and it
  // is null if the allocation failed.
  uint8_t* block = nullptr;
  // Goes into si_mss_parse as the block's capacity; the value found here afterwards is the length
  // the handler reserves and copies.
  uint32_t size = 0;
  ~Text() {
    if (block) dal_free(block);
  }
  // Takes the text at the reader's position and leaves the reader behind it, except when the
  // allocation fails. The reader must stand on a byte boundary, because si_bits_position gives the
  // current byte and ignores a bit offset within it.
  bool parse(SiEngineInstance* in, SiBitReader* r, uint32_t length) {
    if (dal_alloc(reinterpret_cast<void**>(&block), kAlertTextCapacity) != SI_OK) return false;
    std::memset(block, 0, kAlertTextCapacity);
    if (length == 0) {
      size = sizeof(SiTextRecord);
      reinterpret_cast<SiTextRecord*>(block)->unused = size;
      return true;
    }
    const uint8_t* at = si_bits_position(r);
    // Skipping before parsing lets the overrun check refuse an announced length that leaves the
    // section, before si_mss_parse gets the pointer.
    si_bits_skip(r, length * 8);
    if (si_bits_overrun(r)) return false;
    size = kAlertTextCapacity;
    return si_mss_parse(in, at, length, reinterpret_cast<SiTextRecord*>(block), &size) == SI_OK;
  }
};

// Returns the reader's heap block on every exit of a handler. The null test is needed because
// si_bits_open answers null without memory and si_bits_close reads through its argument.
struct ReaderGuard {
  SiBitReader* r;
  ~ReaderGuard() {
    if (r) si_bits_close(r);
  }
};

}  // namespace

// ---- Cable emergency alert -------------------------------------------------------------------------

void si_eas_init(SiEngineInstance* in) {
  si_record_prepare(&in->tables.eas, 0x1FFB, 0xD8, si_eas_handler);
  si_filter_syntax_set(&in->tables.eas);
  si_version_filter_set(&in->tables.eas, SI_ANY_VERSION);
  in->tables.eas_on = 0;
}

// The given sequence becomes the one the handler refuses as already seen, so SI_ANY_VERSION lets
// the next alert in whatever its number. eas_on is set only if the start succeeded and the record
// really is active.
uint32_t si_eas_start(SiEngineInstance* in, uint8_t sequence) {
  si_version_filter_set(&in->tables.eas, sequence);
  const uint32_t r = si_table_start(in, &in->tables.eas);
  in->tables.eas_on = r == SI_OK && in->tables.eas.active;
  return r;
}

uint32_t si_eas_stop(SiEngineInstance* in) {
  in->tables.eas_on = 0;
  return si_table_stop(in, &in->tables.eas);
}

// Parses the whole section into locals first and takes data_lock only for the short checks; the
// lock is then held from building the record to restarting the filter. A refusal on the way
// therefore leaves no half-built record.
uint32_t si_eas_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  {
    DalLockGuard g(&in->data_lock);
    if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  }
  Ace_DbgDump(1, in->psip, s, length);
  // Must come before the reader is opened: with fewer than 4 bytes, length - 4 would wrap to a
  // huge unsigned number.
  if (length < 16) return SI_SECTION_MALFORMED;
  // The data ends before the CRC_32.
  ReaderGuard guard{si_bits_open(s, length - 4)};
  SiBitReader* r = guard.r;
  if (!r) return SI_SECTION_NOT_WANTED;
  si_bits_skip(r, 8 + 1 + 1 + 2);
  const uint32_t section_length = si_bits_read(r, 12);
  si_bits_skip(r, 16 + 2);
  const uint8_t sequence = static_cast<uint8_t>(si_bits_read(r, 5));
  {
    DalLockGuard g(&in->data_lock);
    // A repeat of the alert last handled ends here, before any text is parsed.
    if (si_version_filter_get(&in->tables.eas) == sequence) return SI_SECTION_NOT_WANTED;
  }
  si_bits_skip(r, 1 + 8 + 8);
  const uint32_t protocol = si_bits_read(r, 8);
  // section_length counts the bytes after its own field, which ends at byte 3, so a field of 40
  // belongs to a section of 43 bytes.
  if (length != section_length + 3 || protocol != 0) return SI_SECTION_MALFORMED;
  const uint16_t event_id = static_cast<uint16_t>(si_bits_read(r, 16));
  // Three characters are read; the fourth stays zero and ends the string when all 4 bytes are
  // copied into the record.
  char originator[4] = {};
  for (int i = 0; i < 3; ++i) originator[i] = static_cast<char>(si_bits_read(r, 8));
  const uint32_t code_length = si_bits_read(r, 8);
  // Points into the section itself, not a copy. The overrun check below must pass before
  // code_length bytes are copied from it.
  const uint8_t* code = si_bits_position(r);
  si_bits_skip(r, code_length * 8);
  if (si_bits_overrun(r)) return SI_SECTION_MALFORMED;
  Text nature;
  if (!nature.parse(in, r, si_bits_read(r, 8))) return SI_SECTION_MALFORMED;
  const uint16_t remaining = static_cast<uint16_t>(si_bits_read(r, 8));
  const uint32_t start = si_bits_read(r, 32);
  const uint32_t duration = si_bits_read(r, 16);
  si_bits_skip(r, 12);
  const uint8_t priority = static_cast<uint8_t>(si_bits_read(r, 4));
  si_bits_skip(r, 16 + 6);
  const uint32_t details_major = si_bits_read(r, 10);
  si_bits_skip(r, 6);
  const uint32_t details_minor = si_bits_read(r, 10);
  si_bits_skip(r, 16);
  Text alert;
  if (!alert.parse(in, r, si_bits_read(r, 16))) return SI_SECTION_MALFORMED;
  // Counted loops end at the section's end.
  const uint32_t locations = si_bits_read(r, 8);
  // Each location takes 3 bytes and none is kept; they are stepped over to reach the exceptions.
  for (uint32_t i = 0; i < locations && !si_bits_overrun(r); ++i) si_bits_skip(r, 24);
  if (si_bits_overrun(r)) return SI_SECTION_MALFORMED;
  SiAlertException exceptions[kMaxExceptions];
  uint32_t kept = 0;
  const uint32_t count = si_bits_read(r, 8);
  for (uint32_t i = 0; i < count; ++i) {
    // An entry is 5 bytes: a flag byte and 32 bits of channel. When a whole entry no longer fits,
    // the loop stops and the alert goes on with the entries already kept, instead of being
    // refused.
    if (si_bits_tell(r) + 40 > (length - 4) * 8) break;
    const uint32_t in_band = si_bits_read(r, 1);
    si_bits_skip(r, 7);
    if (!in_band) {
      // An entry without the in-band flag has the same length but no major and minor pair to keep,
      // so its 32 bits are passed over and it does not count in kept.
      si_bits_skip(r, 32);
      continue;
    }
    si_bits_skip(r, 6);
    const uint32_t major = si_bits_read(r, 10);
    si_bits_skip(r, 6);
    const uint32_t minor = si_bits_read(r, 10);
    if (kept < kMaxExceptions) exceptions[kept++] = channel_of(major, minor);
  }
  // The loop never passes the end, so this catches a section that ended before the count byte
  // itself.
  if (si_bits_overrun(r)) return SI_SECTION_MALFORMED;

  DalLockGuard g(&in->data_lock);
  // One block holds the record and everything it points at: 4 bytes of originator, the event code
  // with a terminating zero, both texts and the exceptions. A part added below must be added here
  // as well.
  const uint32_t size = sizeof(SiAlertRecord) + 4 + code_length + 1 + nature.size + alert.size +
                        kept * sizeof(SiAlertException) + 12;  // and up to 3 bytes of alignment before each part
  void* block = nullptr;
  // Leaving here keeps the old sequence in the filter, so a later sending of the same alert can
  // still be taken.
  if (dal_alloc(&block, size) != SI_OK) return SI_SECTION_NOT_WANTED;
  // The zero fill also supplies the event code's terminator, since only code_length bytes are
  // copied and the position then moves one further.
  std::memset(block, 0, size);
  auto* a = static_cast<SiAlertRecord*>(block);
  auto* at = reinterpret_cast<uint8_t*>(a + 1);
  // Rounds the position up to a multiple of 4: 0x1005 becomes 0x1008, while 0x1008 stays.
  auto align = [&] { at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + 3) & ~uintptr_t{3}); };
  a->event_id = event_id;
  a->originator = reinterpret_cast<char*>(at);
  std::memcpy(at, originator, 4);
  at += 4;
  a->event_code = reinterpret_cast<char*>(at);
  std::memcpy(at, code, code_length);
  at += code_length + 1;
  align();
  a->nature_of_activation = at;
  si_mss_copy(reinterpret_cast<SiTextRecord*>(nature.block), reinterpret_cast<SiTextRecord*>(at), nature.size);
  at += nature.size;
  align();
  a->alert_text = at;
  si_mss_copy(reinterpret_cast<SiTextRecord*>(alert.block), reinterpret_cast<SiTextRecord*>(at), alert.size);
  at += alert.size;
  align();
  a->time_remaining = remaining;
  a->start_time = start;
  a->duration = static_cast<uint16_t>(duration * 60);
  a->priority = priority;
  const SiAlertException details = channel_of(details_major, details_minor);
  a->details_major = details.major;
  a->details_minor = details.minor;
  a->exception_count = static_cast<uint8_t>(kept);
  a->exceptions = reinterpret_cast<SiAlertException*>(at);
  std::memcpy(at, exceptions, kept * sizeof(SiAlertException));
  // The block goes out with the notification; the handler neither frees nor touches it afterwards.
  si_notify(in, SI_NOTIFY_EMERGENCY_ALERT, size, block);
  // Restarting with this sequence is what makes the next repeat count as already seen.
  si_eas_start(in, sequence);
  return SI_SECTION_HANDLED;
}

// ---- Directed channel change ---------------------------------------------------------------------

void si_dcct_init(SiEngineInstance* in) {
  si_record_prepare(&in->tables.dcct, 0x1FFB, 0xD3, si_dcct_handler);
  si_filter_syntax_set(&in->tables.dcct);
  in->tables.dcct.mask[4] = 0x01;
  in->tables.dcct.match[4] = 0x01;
}

uint32_t si_dcct_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.dcct); }

uint32_t si_dcct_handler(SiEngineInstance*, SiFilterBinding*, const uint8_t*, uint32_t, uint32_t, uint32_t) {
  return SI_SECTION_NOT_WANTED;
}

// ---- Discontinuity and selection information -----------------------------------------------------

void si_dit_init(SiEngineInstance* in) {
  si_record_prepare(&in->tables.dit, 0x001E, 0x7E, si_dit_handler);
  si_filter_syntax_set(&in->tables.dit);
}

// Leaves a running filter alone, unlike si_sit_start, which starts again on each call so that a
// new version takes effect.
uint32_t si_dit_start(SiEngineInstance* in) {
  if (in->tables.dit.active) return SI_OK;
  return si_table_start(in, &in->tables.dit);
}

uint32_t si_dit_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.dit); }

// A discontinuity means that tables may change without a new version number, so the tables in use
// are started again with SI_ANY_VERSION.
uint32_t si_dit_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  DalLockGuard g(&in->data_lock);
  // The test for 3 bytes comes first because the length field is read from the section's opening
  // bytes.
  if (length < 3 || length != si_section_length_field(s, 0x3FF) + 3) return SI_SECTION_MALFORMED;
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  si_pat_start(in, SI_ANY_VERSION);
  // The PAT restarts in any case; the PMT monitor and the SIT follow only with this flag set, and
  // only if they were already active.
  if (in->channel_flags & 1) {
    if (in->tables.monitor.active) {
      in->tables.pmt_seen = 0;
      si_pmt_monitor_start(in, in->pmt_pid, SI_ANY_VERSION);
    }
    if (in->tables.sit.active) si_sit_start(in, SI_ANY_VERSION);
  }
  return SI_SECTION_HANDLED;
}

void si_sit_init(SiEngineInstance* in) {
  si_record_prepare(&in->tables.sit, 0x001F, 0x7F, si_sit_handler);
  si_filter_syntax_set(&in->tables.sit);
  si_version_filter_set(&in->tables.sit, SI_ANY_VERSION);
  in->tables.sit_captions_found = 0;
  in->tables.sit_ratings_found = 0;
}

uint32_t si_sit_start(SiEngineInstance* in, uint8_t version) {
  si_version_filter_set(&in->tables.sit, version);
  return si_table_start(in, &in->tables.sit);
}

uint32_t si_sit_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.sit); }

namespace {

// Entries {region, dimension, value} of one parental rating: region 1 is
// the United States, 2 Canada, as the rating model numbers them.
uint32_t parental_entries(const char* country, uint32_t age, SiRating out[2]) {
  if (std::strcmp(country, "USA") == 0) {
    // Age 10 gives {1, 7, 4} and age 16 gives {1, 0, 5}: the dimension changes at 14, the value at
    // 5, 8, 14 and 17.
    const uint32_t dimension = age < 14 ? 7 : 0;
    const uint32_t value = age < 5 ? 1 : age < 8 ? 3 : age < 14 ? 4 : age < 17 ? 5 : 7;
    out[0] = {1, dimension, value};
    return 1;
  }
  if (std::strcmp(country, "CAN") == 0) {
    struct Row {
      uint32_t below;
      uint32_t english, french;
    };
    // The rows must stay in rising order, as the first limit above the age wins. Age 13 is not
    // below 13 but below 14, giving English 4 and French 3; the last row takes every age from 18
    // on.
    constexpr Row rows[] = {{8, 3, 1}, {13, 4, 2}, {14, 4, 3}, {16, 5, 3}, {18, 5, 4}, {~0u, 6, 5}};
    for (const Row& r : rows) {
      if (age < r.below) {
        out[0] = {2, 0, r.english};
        out[1] = {2, 1, r.french};
        return 2;
      }
    }
  }
  return 0;
}

}  // namespace

uint32_t si_sit_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  DalLockGuard g(&in->data_lock);
  // 14 bytes are the 10 up to the first loop plus the 4 of the CRC, so s[8] and s[9] exist and end
  // is not before s + 10.
  if (length < 14 || length != si_section_length_field(s, 0x3FF) + 3) return SI_SECTION_MALFORMED;
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  if (!(in->channel_flags & 1)) return SI_SECTION_NOT_WANTED;
  SiTableState& t = in->tables;
  // The version sits in bits 1 to 5: a byte of 0xC3 gives version 1.
  const uint8_t v = (s[5] >> 1) & 0x1F;
  if (si_version_filter_get(&t.sit) == v) return SI_SECTION_NOT_WANTED;
  const uint8_t* const end = s + length - 4;
  const uint32_t transmission = (uint32_t{s[8]} << 8 | s[9]) & 0x3FF;
  const uint8_t* at = s + 10 + transmission;
  while (at + 4 <= end) {
    const uint16_t service = static_cast<uint16_t>(at[0] << 8 | at[1]);
    const uint32_t loop = (uint32_t{at[2]} << 8 | at[3]) & 0xFFF;
    const uint8_t* d = at + 4;
    // A loop length that points past the section is cut at its end, so the descriptors read stay
    // inside the data.
    const uint8_t* const loop_end = d + loop > end ? end : d + loop;
    // Moved on before the service is compared, so that the continue below steps over a foreign
    // service.
    at = d + loop;
    if (service != in->program_number) continue;
    // Cleared only at the tuned programme's own entry. A section that does not list it leaves the
    // earlier findings, and the updates after the loop use those.
    t.sit_captions_found = 0;
    t.sit_ratings_found = 0;
    while (d + 2 <= loop_end) {
      const uint8_t tag = d[0];
      const uint32_t n = d[1];
      if (d + 2 + n > loop_end) break;
      const uint8_t* body = d + 2;
      d += 2 + n;
      if (tag == 0x86) {
        si_caption_descriptor_read(&t.sit_captions, body, n);
        t.sit_captions_found = 1;
      } else if (tag == 0x55) {
        // A further rating descriptor replaces the entries of the one before it.
        t.sit_ratings.count = 0;
        // Entries are 4 bytes, three of country and one of rating; a shorter remainder is ignored,
        // so 10 bytes give two entries.
        for (uint32_t e = 0; e + 4 <= n; e += 4) {
          char country[4] = {};
          for (int c = 0; c < 3; ++c) country[c] = static_cast<char>(std::toupper(body[e + c]));
          SiRating add[2];
          // The rating byte is the minimum age less 3: a byte of 11 means age 14, which for USA
          // becomes {1, 0, 5}.
          const uint32_t k = parental_entries(country, uint32_t{body[e + 3]} + 3, add);
          if (k) t.sit_ratings_found = 1;
          for (uint32_t i = 0; i < k && t.sit_ratings.count < SI_MAX_RATINGS; ++i) {
            t.sit_ratings.entries[t.sit_ratings.count++] = add[i];
          }
        }
      }
    }
  }
  si_caption_services_update(in, t.sit_captions_found ? &t.sit_captions : nullptr);
  si_ratings_update(in, t.sit_ratings_found ? &t.sit_ratings : nullptr);
  // From here on this version is refused as known, until another arrives or a discontinuity
  // restarts the table with SI_ANY_VERSION.
  si_sit_start(in, v);
  return SI_SECTION_HANDLED;
}
