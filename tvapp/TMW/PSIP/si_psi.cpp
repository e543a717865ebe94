// The program association and program map tables: the PAT's collection
// into the instance's entry table, the current program's monitor and the
// scan's eight PMT slots, the PMT's program record with its audio entries,
// content advisory and caption services, their announcements and the
// engine's queries of them (see si_tables.h).
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/ace/ace_crc.h"
#include "tvapp/TMW/ace/tmw_console.h"

namespace {

// Table ids and PIDs.
constexpr uint16_t kPatPid = 0x0000;
constexpr uint8_t kPatTableId = 0x00;
constexpr uint8_t kPmtTableId = 0x02;

// The long section form: table id, section_length in the low 10 bits of
// bytes 1-2, then the table id extension (bytes 3-4), version (bits 1-5 of
// byte 5), section number and last section number; a CRC_32 ends it.
constexpr uint32_t kSectionLengthMask = 0x3FF;
constexpr uint32_t kSectionHeader = 3;  // the bytes before section_length's count starts
constexpr uint32_t kExtensionAt = 3;
constexpr uint32_t kVersionAt = 5;
constexpr uint32_t kVersionShift = 1;
constexpr uint32_t kVersionMask = 0x1F;
constexpr uint32_t kSectionNumberAt = 6;
constexpr uint32_t kLastSectionAt = 7;
constexpr uint32_t kCrcBytes = 4;
constexpr uint32_t kPidHighMask = 0x1F;  // the PID's top five bits, below three reserved ones
constexpr uint32_t kInfoLengthMask = 0x3FF;

// PAT: its program loop from byte 8, 4 bytes an entry {program_number, PID}.
constexpr uint32_t kPatMinLength = 12;
constexpr uint32_t kPatLoopAt = 8;
constexpr uint32_t kPatFixedBytes = 9;  // section_length's count beside the loop: 5 header bytes and the CRC
constexpr uint32_t kPatEntryBytes = 4;

// PMT: PCR_PID at bytes 8-9, program_info_length at 10-11, its descriptors
// from 12, then the elementary streams {type, PID, ES_info_length, descriptors}.
constexpr uint32_t kPmtMinLength = 16;
constexpr uint32_t kPcrPidAt = 8;
constexpr uint32_t kProgramInfoLengthAt = 10;
constexpr uint32_t kProgramInfoAt = 12;
constexpr uint32_t kStreamHeaderBytes = 5;

// Stream types.
constexpr uint8_t kStreamMpeg2Video = 0x02;
constexpr uint8_t kStreamMpeg1Audio = 0x03;
constexpr uint8_t kStreamMpeg2Audio = 0x04;
constexpr uint8_t kStreamVideo80 = 0x80;  // the other video type a program may carry
constexpr uint8_t kStreamAc3Audio = 0x81;

// Descriptor tags.
constexpr uint8_t kTagCa = 0x09;
constexpr uint8_t kTagLanguage = 0x0A;  // ISO 639 language
constexpr uint8_t kTagAc3Audio = 0x81;
constexpr uint8_t kTagCaptionService = 0x86;
constexpr uint8_t kTagContentAdvisory = 0x87;
constexpr uint8_t kTagCa88 = 0x88;  // a second conditional-access tag
constexpr uint8_t kTagComponentName = 0xA3;
constexpr uint32_t kDescriptorHeader = 2;  // {tag, length}
constexpr uint32_t kLanguageBytes = 3;

// The PAT entries' flags and their PMT's state.
constexpr uint16_t kEntryUsed = 1u << 0;
constexpr uint16_t kEntryCa = 1u << 4;  // a CA descriptor in its PMT
constexpr uint32_t kPmtUnrequested = 0;
constexpr uint32_t kPmtRequested = 1;
constexpr uint32_t kPmtReceived = 2;
constexpr uint16_t kAudioKindNone = 3;  // an entry's audio kind before its PMT
constexpr uint32_t kVideoKindDefault = 2;
constexpr uint32_t kChannelSet = 1u << 0;  // channel_flags: a channel is selected
constexpr uint32_t kVctSelectionOne = 1;
constexpr int32_t kEventEndArmed = 2;  // current_event_state: the programme's end trigger is armed

// A record on any version of a table with the section syntax.
void prepare(SiTableFilter* r, uint16_t pid, uint8_t table, SiSectionHandler handler) {
  si_record_prepare(r, pid, table, handler);
  si_filter_syntax_set(r);
  si_version_filter_set(r, SI_ANY_VERSION);
}

// The filter's bytes 2 and 3 (the table id extension after the section
// length) match the program number.
void program_match(SiTableFilter* r, uint16_t program) {
  // Filter byte 0 is the table id and the two length bytes are skipped, so section bytes 3 and 4
  // become filter bytes 2 and 3. Program 0x0103 sets the match to 0x01, 0x03. This keeps out the
  // maps of other programs that share the PID.
  constexpr int kExtensionHigh = 2;
  constexpr int kExtensionLow = 3;
  r->mask[kExtensionHigh] = 0xFF;
  r->mask[kExtensionLow] = 0xFF;
  r->match[kExtensionHigh] = static_cast<uint8_t>(program >> 8);
  r->match[kExtensionLow] = static_cast<uint8_t>(program);
}

// A slot counts as taken while it has a binding; si_pmt_slot_of finds a slot by the same pointer.
bool slot_running(const SiTableFilter& r) { return r.active != nullptr; }

// The pointer leads into the instance's table, which si_pat_handler may replace when it grows. Use
// it only under the data lock and do not keep it.
SiPatEntry* pat_entry_of(SiEngineInstance* in, uint16_t program) {
  for (uint32_t i = 0; i < in->pat_count; ++i) {
    if ((in->pat[i].flags & kEntryUsed) && in->pat[i].program_number == program) return &in->pat[i];
  }
  return nullptr;
}

// True for an empty table as well, so the callers also check that the PAT is complete or has
// entries. A requested entry still counts as outstanding.
bool every_pmt_received(const SiEngineInstance* in) {
  for (uint32_t i = 0; i < in->pat_count; ++i) {
    if ((in->pat[i].flags & kEntryUsed) && in->pat[i].pmt_state != kPmtReceived) return false;
  }
  return true;
}

// Applies the same test as si_pmt_slot_next, so true means that call will find an entry. Entries
// already requested are left out because a slot is waiting for them.
bool unrequested_left(const SiEngineInstance* in) {
  for (uint32_t i = 0; i < in->pat_count; ++i) {
    const SiPatEntry& e = in->pat[i];
    if ((e.flags & kEntryUsed) && e.pmt_pid != SI_NO_PID && e.pmt_state == kPmtUnrequested) return true;
  }
  return false;
}

// Cancelling before arming keeps a single refresh pending, counted from the latest call; -1 stands
// for no timer.
void refresh_timer_restart(SiEngineInstance* in) {
  if (in->pmt_timer >= 0) si_timer_cancel(in, in->pmt_timer);
  in->pmt_timer = -1;
  si_timer_arm(in, &in->pmt_timer, si_pmt_monitor_refresh, SI_PMT_REFRESH_MS);
}

void monitor_exclude(SiEngineInstance* in, uint8_t version) {
  SiTableFilter& m = in->tables.monitor;
  // A monitor that is not running must not be started by this call.
  if (!m.active) return;
  si_version_filter_set(&m, version);
  si_table_start(in, &m);
}

// ---- Descriptor walks, bounded by the section --------------------------------------------------

// Each descriptor {tag, length, body} in [at, end); one that reaches past
// the end stops the walk.
template <typename F>
void walk_descriptors(const uint8_t* at, const uint8_t* end, F each) {
  // The callback sees only whole descriptors. With 6 bytes left, tag 0x0A and length 4 just fit
  // and the walk ends; length 5 would stop it without a call, since the place of the next
  // descriptor can no longer be known.
  while (at + kDescriptorHeader <= end) {
    const uint8_t tag = at[0];
    const uint32_t length = at[1];
    if (at + kDescriptorHeader + length > end) return;
    each(tag, at + kDescriptorHeader, length);
    at += kDescriptorHeader + length;
  }
}

// The content advisory descriptor: a region count (6 bits), then per region
// {rating_region, rated_dimensions, {dimension, value (4 bits)} x dimensions,
// rating description length, text}.
void read_content_advisory(SiContentAdvisory* a, const uint8_t* d, uint32_t length) {
  // Adds to the entries already present instead of clearing them, so several descriptors of one
  // section accumulate; the caller sets the count to 0 beforehand. A truncated descriptor keeps
  // the ratings read up to that point.
  constexpr uint32_t kRegionCountMask = 0x3F;
  constexpr uint32_t kRegionHeader = 2;
  constexpr uint32_t kDimensionBytes = 2;
  constexpr uint32_t kValueMask = 0x0F;
  const uint8_t* end = d + length;
  if (d >= end) return;
  const uint32_t regions = *d++ & kRegionCountMask;
  for (uint32_t r = 0; r < regions; ++r) {
    if (d + kRegionHeader > end) return;
    const uint32_t region = d[0];
    const uint32_t dimensions = d[1];
    d += kRegionHeader;
    for (uint32_t j = 0; j < dimensions; ++j) {
      if (d + kDimensionBytes > end) return;
      // Ratings beyond the array's size are dropped, but their bytes are still stepped over so
      // that the following regions are read from the right place.
      if (a->count < SI_MAX_RATINGS) a->entries[a->count++] = {region, d[0], d[1] & kValueMask};
      d += kDimensionBytes;
    }
    if (d + 1 > end) return;
    const uint32_t text = d[0];
    // The text length may carry the pointer past the end; the check at the top of the next region
    // then ends the reading.
    d += 1 + text;
  }
}

}  // namespace

// The caption service descriptor: a service count (5 bits), then 6 bytes a
// service: language (3), {digital_cc (bit 7), caption_service_number (bits
// 0-5) or line21_field (bit 0)}, {easy_reader (bit 7), wide_aspect_ratio
// (bit 6)} and a reserved byte.
void si_caption_descriptor_read(SiCaptionServices* c, const uint8_t* d, uint32_t length) {
  constexpr uint32_t kServiceCountMask = 0x1F;
  constexpr uint32_t kServiceBytes = 6;
  constexpr uint32_t kKindAt = 3;
  constexpr uint32_t kFlagsAt = 4;
  constexpr uint32_t kServiceNumberMask = 0x3F;
  const uint8_t* end = d + length;
  // The count starts again with each descriptor, so a later one replaces an earlier one, unlike
  // the ratings, which accumulate.
  c->count = 0;
  if (d >= end) return;
  const uint32_t services = *d++ & kServiceCountMask;
  // The loop ends at the announced count or at the last whole 6-byte service, whichever comes
  // first.
  for (uint32_t i = 0; i < services && d + kServiceBytes <= end; ++i, d += kServiceBytes) {
    SiCaptionService& s = c->entries[c->count++];
    // Clearing the whole entry matters beyond the unused fields: captions_unchanged compares
    // entries byte by byte, so leftovers would look like a change.
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.language, d, kLanguageBytes);
    s.digital = d[kKindAt] >> 7;
    if (s.digital) {
      s.service_number = d[kKindAt] & kServiceNumberMask;
    } else {
      s.line21_field = d[kKindAt] & 0x01;
    }
    s.easy_reader = d[kFlagsAt] >> 7;
    s.wide_aspect = (d[kFlagsAt] >> 6) & 1;
  }
}

namespace {

bool is_ca(uint8_t tag) { return tag == kTagCa || tag == kTagCa88; }
bool is_video(uint8_t type) { return type == kStreamMpeg2Video || type == kStreamVideo80; }
bool is_audio(uint8_t type) {
  return type == kStreamMpeg1Audio || type == kStreamMpeg2Audio || type == kStreamAc3Audio;
}

// ---- Announcements --------------------------------------------------------------------------------

bool advisory_unchanged(const SiContentAdvisory& stored, const SiContentAdvisory& now) {
  // Compares without regard to order: with equal counts, each new rating is looked up among the
  // stored ones, so a mere reordering is not announced again.
  if (stored.count != now.count) return false;
  for (uint32_t i = 0; i < now.count; ++i) {
    bool found = false;
    for (uint32_t j = 0; j < stored.count && !found; ++j) {
      found = std::memcmp(&now.entries[i], &stored.entries[j], sizeof(SiRating)) == 0;
    }
    if (!found) return false;
  }
  return true;
}

bool captions_unchanged(const SiCaptionServices& stored, const SiCaptionServices& now) {
  // Works like advisory_unchanged, on whole caption entries.
  if (stored.count != now.count) return false;
  for (uint32_t i = 0; i < now.count; ++i) {
    bool found = false;
    for (uint32_t j = 0; j < stored.count && !found; ++j) {
      found = std::memcmp(&now.entries[i], &stored.entries[j], sizeof(SiCaptionService)) == 0;
    }
    if (!found) return false;
  }
  return true;
}

// Header and ratings share one block, with the entry pointer aimed just behind the header, so a
// single free releases both. A null advisory gives a valid record with no entries. The size is set
// even when the allocation fails.
void* ratings_record(SiEngineInstance* in, const SiContentAdvisory* a, uint32_t* size) {
  const uint32_t count = a ? a->count : 0;
  *size = sizeof(SiRatingsHeader) + sizeof(SiRating) * count;
  void* block = nullptr;
  if (dal_alloc(&block, *size) != SI_OK) return nullptr;
  auto* h = static_cast<SiRatingsHeader*>(block);
  h->transaction = in->transaction;
  h->major = in->major;
  h->minor = in->minor;
  h->count = count;
  h->entries = reinterpret_cast<SiRating*>(h + 1);
  if (count) std::memcpy(h->entries, a->entries, sizeof(SiRating) * count);
  return block;
}

// The record has a fixed size whatever the number of services. It is cleared first, so a null
// argument yields a count of 0 and empty entries.
void* captions_record(SiEngineInstance* in, const SiCaptionServices* c) {
  void* block = nullptr;
  if (dal_alloc(&block, sizeof(SiCaptionRecord)) != SI_OK) return nullptr;
  auto* r = static_cast<SiCaptionRecord*>(block);
  std::memset(r, 0, sizeof *r);
  r->transaction = in->transaction;
  r->major = in->major;
  r->minor = in->minor;
  if (c) {
    r->count = c->count;
    std::memcpy(r->entries, c->entries, sizeof(SiCaptionService) * c->count);
  }
  return block;
}

// The list stores each record's address as a 32-bit word. The record found stays the list's
// property, and the index, which may be left out with null, serves to remove it.
SiProgramRecord* program_of_list(SiEngineInstance* in, uint16_t program, uint32_t* index) {
  uint32_t count = 0;
  dal_list_count(&in->pmt_list, &count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (dal_list_get_at(&in->pmt_list, i, &word) != SI_OK) break;
    auto* p = reinterpret_cast<SiProgramRecord*>(static_cast<uintptr_t>(word));
    if (p && p->program_number == program) {
      if (index) *index = i;
      return p;
    }
  }
  return nullptr;
}

}  // namespace

// ---- PAT ------------------------------------------------------------------------------------------

void si_pat_init(SiEngineInstance* in) {
  prepare(&in->tables.pat, kPatPid, kPatTableId, si_pat_handler);
  // With no collection running, the first section accepted starts one whatever its version.
  in->tables.pat_version = SI_ANY_VERSION;
  in->tables.pat_collecting = 0;
  in->all_pmts_checked = 0;
}

uint32_t si_pat_start(SiEngineInstance* in, uint8_t version) {
  si_version_filter_set(&in->tables.pat, version);
  return si_table_start(in, &in->tables.pat);
}

uint32_t si_pat_stop(SiEngineInstance* in) {
  // Once this flag is clear, the next section accepted starts the table afresh, even with the
  // version collected before.
  in->tables.pat_collecting = 0;
  return si_table_stop(in, &in->tables.pat);
}

// Collects the PAT section by section into the entry table. The first section of a new version
// empties the table, each section appends its programs, and the section set tells when all have
// arrived. While viewing, it keeps the monitor on the current program's PMT; while scanning, it
// sets the PMT slots to work, and si_pmt_handler keeps them going.
uint32_t si_pat_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  DalLockGuard g(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  SiTableState& t = in->tables;
  // The delivered length must equal the section's own count plus its 3 leading bytes exactly. All
  // later offsets rest on this test.
  if (length < kPatMinLength || length != si_section_length_field(s, kSectionLengthMask) + kSectionHeader || !in->pat) {
    return SI_SECTION_MALFORMED;
  }
  const uint32_t section_length = si_section_length_field(s, kSectionLengthMask);
  // A section_length of 17 leaves 17 - 9 = 8 loop bytes, so two entries. Bytes that do not fill an
  // entry are ignored.
  const uint32_t n = section_length >= kPatFixedBytes ? (section_length - kPatFixedBytes) / kPatEntryBytes : 0;
  // A byte of 0xC7 gives version 3: the lowest bit is shifted out and the two reserved top bits
  // are masked off.
  const uint8_t v = (s[kVersionAt] >> kVersionShift) & kVersionMask;
  // While viewing, the filter holds the version of a completed table, so a late repetition ends
  // here before it can clear the entries.
  if (si_version_filter_get(&t.pat) == v) return SI_SECTION_NOT_WANTED;
  // A version number marks a change only: any version other than the
  // collected one starts a new collection, a lower one included.
  const uint8_t section = s[kSectionNumberAt];
  const uint8_t last = s[kLastSectionAt];
  // A lone entry for program 0 only (the network PID) is no programme list.
  if (section == 0 && last == 0 && n == 1 && s[kPatLoopAt] == 0 && s[kPatLoopAt + 1] == 0) {
    return SI_SECTION_NOT_WANTED;
  }

  bool started = false;
  if (v == t.pat_version && t.pat_collecting) {
    // A section already marked is a repetition; taking it again would append its programs twice.
    if (si_section_set_test(&t.pat_sections, section)) return SI_SECTION_NOT_WANTED;
  } else {
    // The last section number fixes how many sections this collection waits for.
    si_section_set_init(&t.pat_sections, last);
    t.pat_version = v;
    t.pat_collecting = 1;
    for (uint32_t i = 0; i < in->pat_count; ++i) {
      in->pat[i].flags = 0;
      in->pat[i].pmt_state = kPmtUnrequested;
    }
    in->pat_count = 0;
    if (in->viewing) si_pmt_slots_stop_all(in);
    in->pat_complete = 0;
    in->all_pmts_checked = 0;
    // The filter is opened again so that the remaining sections can arrive; it is narrowed to this
    // version only when the set is complete.
    si_pat_start(in, SI_ANY_VERSION);
    started = true;
  }

  // Room for all n entries is made before the loop, including any for program 0 that will be
  // skipped, so the appends below need no check. With 3 entries stored and 5 arriving, a full
  // table grows to 9. Growth moves the table, so earlier entry pointers become invalid.
  if (in->pat_capacity - in->pat_count < n) {
    const uint32_t capacity = in->pat_count + n + 1;
    void* grown = nullptr;
    // A table that cannot grow is kept as it is and the section refused:
    // its bit stays clear, so a repetition is taken again.
    if (dal_alloc(&grown, capacity * sizeof(SiPatEntry)) != SI_OK) return SI_SECTION_NOT_WANTED;
    std::memset(grown, 0, capacity * sizeof(SiPatEntry));
    std::memcpy(grown, in->pat, in->pat_count * sizeof(SiPatEntry));
    dal_free(in->pat);
    in->pat = static_cast<SiPatEntry*>(grown);
    in->pat_capacity = capacity;
  }

  bool current_found = false;
  uint16_t current_pid = SI_NO_PID;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = s + kPatLoopAt + kPatEntryBytes * i;
    const uint16_t program = static_cast<uint16_t>(e[0] << 8 | e[1]);
    // The bytes 00 03 E0 31 give program 3 on PID 0x31; the mask removes the three reserved bits
    // from 0xE0.
    const uint16_t pid = static_cast<uint16_t>((e[2] & kPidHighMask) << 8 | e[3]);
    tmw_console("\n* pmt_pid = %ld", static_cast<long>(pid));
    tmw_console("\n* program_number = %d.\n", program);
    // Program 0 carries the network PID, not a program map, so it never gets an entry.
    if (program == 0) continue;
    SiPatEntry& entry = in->pat[in->pat_count++];
    entry = {};
    entry.flags = kEntryUsed;
    entry.program_number = program;
    entry.pmt_pid = pid;
    entry.pmt_version = SI_ANY_VERSION;
    entry.video_pid = SI_NO_PID;
    entry.audio_pid = SI_NO_PID;
    entry.audio_kind = kAudioKindNone;
    // The PID is kept in the instance as well, because the refresh timer restarts the monitor from
    // there.
    if ((in->channel_flags & kChannelSet) && program == in->program_number) {
      in->pmt_pid = pid;
      current_found = true;
      current_pid = pid;
    }
  }

  if (in->viewing) {
    // A monitor already running on this PID is left alone, so its version filter is not opened
    // again.
    if (current_found && !(t.monitor.active && t.monitor.pid == current_pid)) {
      si_pmt_monitor_start(in, current_pid, SI_ANY_VERSION);
    }
  } else if (started) {
    // Runs only for the section that opened the collection. Programs from later sections are
    // picked up by si_pmt_handler as slots become free.
    in->all_pmts_checked = in->all_pmts_checked_scan = 0;
    si_scramble_stop(in);
    tmw_console("PAT: TS programs checked = %d\n", 0);
    in->scan_selected = 0;
    // Three entries start at most slots 0 to 2. A slot that finds no entry to request stays idle.
    for (uint32_t slot = 0; slot < SI_PMT_SLOTS && slot < n; ++slot) si_pmt_slot_next(in, slot);
  }

  // Marked only now that the entries are stored, so an early return above leaves the section
  // wanted.
  si_section_set_mark(&t.pat_sections, section);
  const bool complete = si_section_set_complete(&t.pat_sections) != 0;
  if (complete && in->pat_count > 0) {
    t.pat_collecting = 0;
    if (in->viewing) {
      // From here on a section of this version is turned away by the test near the top.
      si_pat_start(in, v);
      in->pat_complete = 1;
      in->all_pmts_checked = 1;
      si_pat_entries_sort(in);
      // With PSIP present, the matching of PAT and VCT is put on a timer, restarted if already
      // pending, once the VCT is complete or its wait is over. Without PSIP it runs at once after
      // the timeout. In the remaining cases nothing is started here.
      if (in->psip_seen && (in->timeout_reached || in->vct_complete)) {
        if (in->resolve_timer >= 0) si_timer_cancel(in, in->resolve_timer);
        in->resolve_timer = -1;
        si_timer_arm(in, &in->resolve_timer, si_resolve_pat_vct, SI_PAT_VCT_TIMEOUT_MS);
      } else if (!in->psip_seen && in->timeout_reached) {
        si_resolve_pat_vct(in);
      }
      si_vct_check_current(in);
    } else {
      si_pat_stop(in);
      in->pat_complete = 1;
      // The last PMT may arrive before the last PAT section. In that order this line ends the
      // scan's check; in the other, si_pmt_handler does.
      if (every_pmt_received(in)) in->all_pmts_checked = in->all_pmts_checked_scan = 1;
    }
  }
  if (complete && in->psip_seen && in->vct_names_other_streams) si_vct_restart_any(in);
  return SI_SECTION_HANDLED;
}

// ---- PMT filters ---------------------------------------------------------------------------------------

void si_pmt_monitor_init(SiEngineInstance* in) {
  // The monitor has no PID until si_pmt_monitor_start gives it one. With the seen flag clear, the
  // first PMT cannot pass for a repetition.
  prepare(&in->tables.monitor, SI_NO_PID, kPmtTableId, si_pmt_handler);
  in->tables.pmt_seen = 0;
}

// Points the one monitor filter at a PID and at the instance's current program number, which must
// therefore be set before the call.
uint32_t si_pmt_monitor_start(SiEngineInstance* in, uint16_t pid, uint8_t version) {
  SiTableFilter& m = in->tables.monitor;
  // A running filter is stopped while the record still holds its old PID; only then is the new PID
  // written.
  if (m.active && m.pid != pid) si_table_stop(in, &m);
  m.pid = pid;
  program_match(&m, in->program_number);
  si_version_filter_set(&m, version);
  return si_table_start(in, &m);
}

uint32_t si_pmt_monitor_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.monitor); }

// Timer callback, so it takes the data lock itself. Opening the filter to any version lets the
// current PMT through once more; si_pmt_handler recognises an unchanged one, narrows the filter
// and arms the timer again.
void si_pmt_monitor_refresh(SiEngineInstance* in) {
  DalLockGuard g(&in->data_lock);
  // The timer has fired, so its handle is dropped before anything could try to cancel it.
  in->pmt_timer = -1;
  if (in->pmt_pid != SI_NO_PID) si_pmt_monitor_start(in, in->pmt_pid, SI_ANY_VERSION);
}

void si_pmt_slots_init(SiEngineInstance* in) {
  for (SiTableFilter& r : in->tables.slots) prepare(&r, SI_NO_PID, kPmtTableId, si_pmt_handler);
}

// Puts a free slot on one program's PMT. A busy slot is refused and left untouched, so it has to
// be stopped before it is used again.
uint32_t si_pmt_slot_start(SiEngineInstance* in, uint16_t pid, uint16_t program, uint8_t version, uint32_t slot,
                           uint32_t index) {
  if (slot >= SI_PMT_SLOTS) return SI_ERR_BAD_ARGUMENT;
  SiTableFilter& r = in->tables.slots[slot];
  if (slot_running(r)) return SI_ERR_NO_SLOT;
  r.pid = pid;
  program_match(&r, program);
  // A known version is asked for exactly, unlike the monitor's filter; an entry fresh from the PAT
  // has none and takes any.
  if (version == SI_ANY_VERSION) {
    si_version_filter_set(&r, SI_ANY_VERSION);
  } else {
    si_version_filter_exact(&r, version);
  }
  r.extra = index;
  // Marking the entry keeps the other slots from requesting the same program.
  if (index < in->pat_count) in->pat[index].pmt_state = kPmtRequested;
  return si_table_start(in, &r);
}

// Takes the first entry nobody has requested. Starting it changes its state, so successive calls
// move through the table; when none is left, the slot stays idle.
uint32_t si_pmt_slot_next(SiEngineInstance* in, uint32_t slot) {
  for (uint32_t i = 0; i < in->pat_count; ++i) {
    const SiPatEntry& e = in->pat[i];
    if ((e.flags & kEntryUsed) && e.pmt_pid != SI_NO_PID && e.pmt_state == kPmtUnrequested) {
      return si_pmt_slot_start(in, e.pmt_pid, e.program_number, e.pmt_version, slot, i);
    }
  }
  return SI_ERR_NOT_FOUND;
}

uint32_t si_pmt_slot_stop(SiEngineInstance* in, uint32_t slot) {
  if (slot >= SI_PMT_SLOTS) return SI_ERR_BAD_ARGUMENT;
  return si_table_stop(in, &in->tables.slots[slot]);
}

uint32_t si_pmt_slots_stop_all(SiEngineInstance* in) {
  for (uint32_t slot = 0; slot < SI_PMT_SLOTS; ++slot) si_pmt_slot_stop(in, slot);
  return SI_OK;
}

int32_t si_pmt_slot_of(SiEngineInstance* in, const SiFilterBinding* binding) {
  for (uint32_t slot = 0; slot < SI_PMT_SLOTS; ++slot) {
    // An idle slot has a null binding, so without the first test a null argument would match it.
    if (binding && in->tables.slots[slot].active == binding) return static_cast<int32_t>(slot);
  }
  return -1;
}

// ---- PMT ----------------------------------------------------------------------------------------

uint32_t si_pmt_parse_es_descriptors(SiEngineInstance* in, SiAudioEntry* audio, const uint8_t* d, uint32_t length,
                                     uint32_t* ca, uint32_t* ac3_language_taken) {
  // The language of the AC-3 descriptor takes precedence over the ISO 639 one in either order:
  // coming second it overwrites, coming first it sets the caller's flag, which bars the other.
  walk_descriptors(d, d + length, [&](uint8_t tag, const uint8_t* body, uint32_t n) {
    if (is_ca(tag)) {
      *ca = 1;
    } else if (tag == kTagLanguage) {
      if (n >= kLanguageBytes && !*ac3_language_taken) {
        std::memcpy(audio->language, body, kLanguageBytes);
        audio->language[kLanguageBytes] = 0;
      }
    } else if (tag == kTagAc3Audio) {
      // The AC-3 audio descriptor: 3 fixed bytes, then langcod, langcod2
      // (with num_channels 0), mainid or asvcflags, the text and the languages.
      constexpr uint32_t kAc3FixedBytes = 3;
      // Shorter bodies are ignored as a whole. Past this point the descriptor may end at any
      // optional part, and the fixed fields stay filled.
      if (n < kAc3FixedBytes) return;
      audio->flags |= SI_AUDIO_FLAG_AC3_DESCRIPTOR;
      // The bytes 08 38 05 give sample rate code 0, bsid 8, bit rate code 14, surround mode 0,
      // bsmod 0, 2 for num_channels and full_svc 1.
      audio->sample_rate_code = body[0] >> 5;
      audio->bsid = body[0] & 0x1F;
      audio->bit_rate_code = body[1] >> 2;
      audio->surround_mode = body[1] & 0x03;
      audio->bsmod = body[2] >> 5;
      audio->num_channels = (body[2] >> 1) & 0x0F;
      audio->full_svc = body[2] & 1;
      // With a nonzero num_channels the text length is in body[5], otherwise in body[6]. In the
      // first case, with no text, the language flag is in body[6] and the letters in body[7] to
      // body[9], so the descriptor needs 10 bytes.
      uint32_t at = kAc3FixedBytes;
      at += 1;                                // langcod
      if (audio->num_channels == 0) at += 1;  // langcod2
      at += 1;                                // mainid / asvcflags
      if (at >= n) return;
      const uint32_t textlen = body[at] >> 1;
      at += 1 + textlen;
      if (at >= n) return;
      const bool language_flag = (body[at] & 0x80) != 0;
      at += 1;
      if (language_flag && at + kLanguageBytes <= n) {
        std::memcpy(audio->language, body + at, kLanguageBytes);
        audio->language[kLanguageBytes] = 0;
        *ac3_language_taken = 1;
      }
    } else if (tag == kTagComponentName) {
      // The parsed name has to fit the entry's own 512 bytes. If it does not, or cannot be parsed,
      // the name pointer and flag stay clear, and these tell whether the text may be read.
      uint32_t capacity = SI_AUDIO_NAME_BYTES;
      if (si_mss_parse(in, body, n, reinterpret_cast<SiTextRecord*>(audio->name_text), &capacity) == SI_OK) {
        audio->name = audio->name_text;
        audio->flags |= SI_AUDIO_FLAG_NAME;
      }
    }
  });
  return SI_OK;
}

// For records built by si_pmt_handler, whose audio array is a block of its own. A copy from
// si_program_info_copy holds its audio inside the main block and must not be passed here.
void si_program_record_free(void* record) {
  auto* p = static_cast<SiProgramRecord*>(record);
  if (!p) return;
  if (p->audio) dal_free(p->audio);
  if (p->pmt) dal_free(p->pmt);
  dal_free(p);
}

// Serves both the monitor and the scan's slots. It parses a PMT into a program record; a scan then
// moves the essentials into the PAT entry and frees the record, while viewing announces ratings
// and captions and puts a changed record into the list in place of the old one.
uint32_t si_pmt_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  DalLockGuard g(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  SiTableState& t = in->tables;
  const int32_t slot = si_pmt_slot_of(in, b);
  // A scan accepts only what a slot delivered; the slot number is needed at the end to pass the
  // slot on to the next program.
  if (!in->viewing && slot < 0) return SI_SECTION_NOT_WANTED;
  if (length < kPmtMinLength || length != si_section_length_field(s, kSectionLengthMask) + kSectionHeader) {
    return SI_SECTION_MALFORMED;
  }
  const uint16_t program = static_cast<uint16_t>(s[kExtensionAt] << 8 | s[kExtensionAt + 1]);
  const uint8_t v = (s[kVersionAt] >> kVersionShift) & kVersionMask;
  // Parsing stops before the CRC, so its bytes are never taken for a stream or descriptor.
  const uint8_t* const end = s + length - kCrcBytes;

  SiPatEntry* entry = in->pat ? pat_entry_of(in, program) : nullptr;
  if (in->viewing) {
    const uint16_t crc = Ace_Crc16(s, length);
    // Version and checksum must both match, so a changed map sent under the old version number is
    // still handled. A true repetition only matters after a refresh opened the filter: it is
    // narrowed again and the timer restarted.
    if (t.pmt_seen && v == t.pmt_version && crc == t.pmt_crc) {
      if (si_version_filter_get(&t.monitor) == SI_ANY_VERSION) {
        monitor_exclude(in, v);
        refresh_timer_restart(in);
      }
      return SI_SECTION_NOT_WANTED;
    }
    t.pmt_seen = 1;
    t.pmt_version = v;
    t.pmt_crc = crc;
  } else if (entry) {
    entry->pmt_state = kPmtReceived;
    entry->pmt_version = v;
  }

  void* block = nullptr;
  if (dal_alloc(&block, sizeof(SiProgramRecord)) != SI_OK) return SI_SECTION_NOT_WANTED;
  auto* p = static_cast<SiProgramRecord*>(block);
  std::memset(p, 0, sizeof *p);
  p->transaction_id = in->transaction;
  p->program_number = in->viewing ? in->program_number : program;
  p->video_pid = SI_NO_PID;
  p->pcr_pid = static_cast<uint32_t>((s[kPcrPidAt] & kPidHighMask) << 8 | s[kPcrPidAt + 1]);
  p->video_kind = kVideoKindDefault;
  bool advisory_seen = false;
  bool captions_seen = false;
  uint32_t ac3_language_taken = 0;
  // read_content_advisory appends, so the count left by the previous section has to be cleared.
  t.advisory.count = 0;
  t.captions.count = 0;

  const uint32_t program_info =
      (uint32_t{s[kProgramInfoLengthAt]} << 8 | s[kProgramInfoLengthAt + 1]) & kInfoLengthMask;
  const uint8_t* es = s + kProgramInfoAt + program_info;
  // A length that reaches too far is cut back to the end, which leaves no streams to read.
  if (es > end) es = end;
  walk_descriptors(s + kProgramInfoAt, es, [&](uint8_t tag, const uint8_t* body, uint32_t n) {
    if (tag == kTagContentAdvisory) {
      advisory_seen = true;
      read_content_advisory(&t.advisory, body, n);
    } else if (is_ca(tag)) {
      p->ca_flag = 1;
    }
  });

  if (in->viewing) {
    const SiContentAdvisory* event = si_current_event_advisory(in);
    // Under this selection an existing event advisory has priority and the ratings stay untouched.
    // Otherwise the PMT's own advisory counts. Without one, the event's is used for other
    // selections, and here, where there is none, null announces that no ratings apply.
    if (!(in->vct_selection == kVctSelectionOne && event)) {
      if (advisory_seen) {
        si_ratings_update(in, &t.advisory);
      } else {
        si_ratings_update(in, in->vct_selection != kVctSelectionOne ? event : nullptr);
      }
    }
  }

  // The elementary streams: each entry must lie inside the section.
  auto each_stream = [&](auto f) {
    // Shared by the counting and the filling pass. A stream whose descriptors overrun the section
    // ends both at the same place, so the second pass cannot write more audio entries than the
    // first one counted.
    for (const uint8_t* at = es; at + kStreamHeaderBytes <= end;) {
      const uint32_t info = (uint32_t{at[3]} << 8 | at[4]) & kInfoLengthMask;
      if (at + kStreamHeaderBytes + info > end) return;
      f(at[0], static_cast<uint16_t>((at[1] & kPidHighMask) << 8 | at[2]), at + kStreamHeaderBytes, info);
      at += kStreamHeaderBytes + info;
    }
  };
  uint32_t audio_count = 0;
  each_stream([&](uint8_t type, uint16_t, const uint8_t*, uint32_t) {
    if (is_audio(type)) ++audio_count;
  });
  if (audio_count) {
    void* audio = nullptr;
    // The array is allocated once at its final size. A program without audio keeps a null pointer
    // and a count of 0.
    if (dal_alloc(&audio, audio_count * sizeof(SiAudioEntry)) != SI_OK) {
      dal_free(p);
      return SI_SECTION_NOT_WANTED;
    }
    std::memset(audio, 0, audio_count * sizeof(SiAudioEntry));
    p->audio = static_cast<SiAudioEntry*>(audio);
  }

  bool has_streams = false;
  bool video_taken = false;
  each_stream([&](uint8_t type, uint16_t pid, const uint8_t* d, uint32_t info) {
    if (is_video(type)) {
      has_streams = true;
      // The first video stream supplies the PID and the captions; the descriptors of further ones
      // are not read.
      if (video_taken) return;
      video_taken = true;
      p->video_pid = pid;
      walk_descriptors(d, d + info, [&](uint8_t tag, const uint8_t* body, uint32_t n) {
        if (tag == kTagCaptionService) {
          captions_seen = true;
          si_caption_descriptor_read(&t.captions, body, n);
        } else if (is_ca(tag)) {
          p->ca_flag = 1;
        }
      });
    } else if (is_audio(type)) {
      has_streams = true;
      // The count doubles as the write index, so entries keep the order of the program map.
      SiAudioEntry& a = p->audio[p->audio_count++];
      a.pid = pid;
      a.kind = type == kStreamMpeg1Audio ? SI_AUDIO_MPEG1 : type == kStreamMpeg2Audio ? SI_AUDIO_MPEG2 : SI_AUDIO_AC3;
      si_pmt_parse_es_descriptors(in, &a, d, info, &p->ca_flag, &ac3_language_taken);
    }
  });

  if (!in->viewing) {
    if (entry) {
      entry->has_streams = has_streams ? 1 : 0;
      // An entry of a program without audio or video keeps the PIDs it was given by the PAT
      // handler.
      if (has_streams) {
        entry->video_pid = static_cast<uint16_t>(p->video_pid);
        entry->pcr_pid = static_cast<uint16_t>(p->pcr_pid);
        if (p->audio_count) {
          // The first audio stream of the map stands for the program in the scan's table.
          entry->audio_kind = static_cast<uint16_t>(p->audio[0].kind);
          entry->audio_pid = static_cast<uint16_t>(p->audio[0].pid);
        }
      }
      if (p->ca_flag) {
        tmw_console("* indicating that ca descriptor is present for program %d\n", program);
        entry->flags |= kEntryCa;
      }
    }
    si_program_record_free(p);
    // Until the PAT is complete, more programs may still be added, so having every PMT known so
    // far is not enough.
    if (in->pat_complete && every_pmt_received(in)) in->all_pmts_checked = in->all_pmts_checked_scan = 1;
    // The slot is stopped first because si_pmt_slot_start refuses one that is still running.
    si_pmt_slot_stop(in, static_cast<uint32_t>(slot));
    if (unrequested_left(in)) si_pmt_slot_next(in, static_cast<uint32_t>(slot));
    return SI_SECTION_HANDLED;
  }

  if (captions_seen) {
    si_caption_services_update(in, &t.captions);
  } else {
    // Without a caption descriptor in the PMT, the current event's services are used, but only
    // while its end trigger is armed; otherwise null reports that there are none.
    si_caption_services_update(in, in->current_event_state == kEventEndArmed ? si_current_event_captions(in) : nullptr);
  }
  p->pmt_pid = in->pmt_pid;
  p->pmt_size = length;
  void* raw = nullptr;
  // The raw copy is optional: if it cannot be allocated, the record goes on with a null pointer.
  if (dal_alloc(&raw, length) == SI_OK) {
    std::memcpy(raw, s, length);
    p->pmt = static_cast<uint8_t*>(raw);
  }

  uint32_t index = 0;
  SiProgramRecord* old = program_of_list(in, static_cast<uint16_t>(p->program_number), &index);
  const bool unchanged = old && old->video_pid == p->video_pid && old->pcr_pid == p->pcr_pid &&
                         old->audio_count == p->audio_count &&
                         (p->audio_count ? std::memcmp(old->audio, p->audio, p->audio_count * sizeof(SiAudioEntry)) == 0
                                         : old->ca_flag == p->ca_flag);
  // An unchanged program keeps its listed record and is not announced. The ratings and captions
  // above have been dealt with regardless.
  if (unchanged) {
    si_program_record_free(p);
  } else {
    if (old) {
      uint32_t word = 0;
      // Taken off the list before it is freed, so the list never holds the address of a released
      // record.
      dal_list_remove_at(&in->pmt_list, index, &word);
      si_program_record_free(old);
    }
    // From here the list owns the record.
    dal_list_append(&in->pmt_list, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
    uint32_t size = 0;
    // The notification carries a copy, so the listed record remains the engine's own. If no copy
    // can be made, the list is up to date but nothing is announced.
    if (void* copy = si_program_info_copy(in, p, in->transaction, &size)) {
      si_notify(in, SI_NOTIFY_PROGRAM_INFO, size, copy);
    }
  }
  monitor_exclude(in, v);
  refresh_timer_restart(in);
  return SI_SECTION_HANDLED;
}

// ---- Announcements and answers --------------------------------------------------------------------------

void si_ratings_update(SiEngineInstance* in, const SiContentAdvisory* advisory) {
  // Announces changes only, except that the first call after a reset always announces, even when
  // there is nothing to report. Going from ratings to none posts a record with no entries.
  SiTableState& t = in->tables;
  if (t.advisory_posted) {
    if (!t.advisory_stored_valid && !advisory) return;
    if (t.advisory_stored_valid && advisory && advisory_unchanged(t.advisory_stored, *advisory)) return;
  }
  uint32_t size = 0;
  if (void* record = ratings_record(in, advisory, &size)) si_notify(in, SI_NOTIFY_RATINGS, size, record);
  if (advisory) {
    // A caller may pass the stored advisory itself, in which case there is nothing to copy.
    if (advisory != &t.advisory_stored) t.advisory_stored = *advisory;
    t.advisory_stored_valid = 1;
  } else {
    // The old ratings stay in memory, but this flag keeps comparisons and queries from using them.
    t.advisory_stored_valid = 0;
  }
  t.advisory_posted = 1;
}

void si_caption_services_update(SiEngineInstance* in, const SiCaptionServices* captions) {
  // Follows the rules of si_ratings_update, with a record of fixed size.
  SiTableState& t = in->tables;
  if (t.captions_posted) {
    if (!t.captions_stored_valid && !captions) return;
    if (t.captions_stored_valid && captions && captions_unchanged(t.captions_stored, *captions)) return;
  }
  if (void* record = captions_record(in, captions)) {
    si_notify(in, SI_NOTIFY_CAPTION_SERVICES, sizeof(SiCaptionRecord), record);
  }
  if (captions) {
    if (captions != &t.captions_stored) t.captions_stored = *captions;
    t.captions_stored_valid = 1;
  } else {
    t.captions_stored_valid = 0;
  }
  t.captions_posted = 1;
}

void si_announcements_reset(SiEngineInstance* in) {
  // Only the posted marks are cleared. The stored values still answer queries, and the next update
  // is announced even if it equals them.
  in->tables.advisory_posted = 0;
  in->tables.captions_posted = 0;
}

void* si_program_info_copy(SiEngineInstance*, const void* program, uint32_t transaction, uint32_t* size) {
  const auto* p = static_cast<const SiProgramRecord*>(program);
  *size = 0;
  if (!p) return nullptr;
  // Two audio streams take 44 + 2 * 544 = 1132 bytes in one block; the raw section gets a second
  // one.
  const uint32_t bytes = sizeof(SiProgramRecord) + p->audio_count * sizeof(SiAudioEntry);
  void* block = nullptr;
  if (dal_alloc(&block, bytes) != SI_OK) return nullptr;
  auto* c = static_cast<SiProgramRecord*>(block);
  *c = *p;
  c->transaction_id = transaction;
  // The plain copy brought over the source's pointers. The audio pointer is moved behind the new
  // record, and the raw section's is cleared until its own copy exists, so the copy never shares a
  // block with the source.
  c->audio = p->audio_count ? reinterpret_cast<SiAudioEntry*>(c + 1) : nullptr;
  for (uint32_t i = 0; i < p->audio_count; ++i) {
    c->audio[i] = p->audio[i];
    if (p->audio[i].name) c->audio[i].name = c->audio[i].name_text;
  }
  c->pmt = nullptr;
  if (p->pmt && p->pmt_size) {
    void* raw = nullptr;
    if (dal_alloc(&raw, p->pmt_size) == SI_OK) {
      std::memcpy(raw, p->pmt, p->pmt_size);
      c->pmt = static_cast<uint8_t*>(raw);
    }
  }
  *size = bytes + p->pmt_size;
  return block;
}

// Answers from the listed record of the current program. The caller receives a copy with the
// current transaction; a program not yet known and a failed copy return the same error.
uint32_t si_get_program_info(SiEngineInstance* in, void** record, uint32_t* size) {
  *record = nullptr;
  *size = 0;
  const SiProgramRecord* p = program_of_list(in, in->program_number, nullptr);
  if (!p) return SI_ERR_OS;
  uint32_t bytes = 0;
  auto* c = static_cast<SiProgramRecord*>(si_program_info_copy(in, p, in->transaction, &bytes));
  if (!c) return SI_ERR_OS;
  // The answer does not give the PMT's PID, and the size set below counts only the main block,
  // although the raw section may be attached.
  c->pmt_pid = SI_NO_PID;
  *record = c;
  *size = sizeof(SiProgramRecord) + c->audio_count * sizeof(SiAudioEntry);
  return SI_OK;
}

uint32_t si_get_ratings(SiEngineInstance* in, void** record, uint32_t* size) {
  *record = ratings_record(in, in->tables.advisory_stored_valid ? &in->tables.advisory_stored : nullptr, size);
  // ratings_record sets the size before it allocates, so a failure has to clear it. Having no
  // stored ratings is no error: the caller gets a record with no entries.
  if (!*record) *size = 0;
  return *record ? SI_OK : SI_ERR_NO_MEMORY;
}

// Without stored services the answer is a record with a count of 0; only a failed allocation is an
// error.
uint32_t si_get_caption_services(SiEngineInstance* in, void** record, uint32_t* size) {
  *record = captions_record(in, in->tables.captions_stored_valid ? &in->tables.captions_stored : nullptr);
  *size = *record ? sizeof(SiCaptionRecord) : 0;
  return *record ? SI_OK : SI_ERR_NO_MEMORY;
}
