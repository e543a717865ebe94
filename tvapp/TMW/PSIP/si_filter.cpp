// Table filter records, their glue to the demultiplexer, section-number
// sets, and the start and stop of an acquisition's tables (see si_filter.h
// and si_engine.h).
#include "tvapp/TMW/PSIP/si_filter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "tvapp/TMW/PSIP/si_dmx.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_tables.h"

namespace {

// Turns table records into section filters on the demultiplexer, leads arriving sections back to
// their handlers, and starts and stops the tables of an acquisition. si_table_start opens a filter
// through si_filter_open, which passes the binding's address along as a cookie; si_filter_dispatch
// gets the binding back from that cookie and calls its handler. A binding's allocated flag tells
// whether its filter is open, and a record's active pointer whether there is something to stop.
// base_tables_started makes si_base_tables_start act once, until si_tables_stop_all clears it.
std::atomic<SiFateObserver> g_fate_observer{nullptr};

void fate(const SiFilterBinding* binding, const DmxSectionMessage* m, uint32_t what) {
  // The pointer is loaded once into a local, so an observer removed meanwhile cannot turn null
  // between the test and the call. An empty section is reported with 0 in place of its first byte.
  if (SiFateObserver o = g_fate_observer.load()) {
    o(binding, m->length && m->data ? m->data[0] : 0, m->length, what);
  }
}

constexpr uint32_t kVersionByte = 4;  // section byte 5

}  // namespace

// ---- Version-filter convention ---------------------------------------------------------------------

void si_version_filter_set(SiTableFilter* r, uint8_t version) {
  if (version == SI_ANY_VERSION) {
    // Bit 0 of this byte is the current/next indicator and bits 1 to 5 are the version. With the
    // mask at 0x01 the version bits are left out of the comparison.
    r->mask[kVersionByte] = 0x01;
    r->match[kVersionByte] = 0x01;
    r->not_match[kVersionByte] = 0x00;
  } else {
    r->mask[kVersionByte] = 0x3F;
    r->match[kVersionByte] = static_cast<uint8_t>(((version & 0x1F) << 1) | 1);
    // Marks the five version bits. This byte is the one difference from si_version_filter_exact,
    // which writes the same mask and match but 0 here.
    r->not_match[kVersionByte] = 0x3E;
  }
}

void si_version_filter_exact(SiTableFilter* r, uint8_t version) {
  r->mask[kVersionByte] = 0x3F;
  r->match[kVersionByte] = static_cast<uint8_t>(((version & 0x1F) << 1) | 1);
  r->not_match[kVersionByte] = 0x00;
}

uint8_t si_version_filter_get(const SiTableFilter* r) {
  // A version is stored only if the mask covers all five of its bits. A match of 15 gives 15 >> 1
  // = 7. The result does not tell which of the two setters wrote it.
  if ((r->mask[kVersionByte] & 0x3E) == 0x3E) return (r->match[kVersionByte] >> 1) & 0x1F;
  return SI_ANY_VERSION;
}

void si_filter_syntax_set(SiTableFilter* r) {
  r->mask[0] = 0x80;
  r->match[0] = 0x80;
}

// Clears the whole record, with its binding and its active pointer. Call it before the version and
// syntax setters, whose bytes it would wipe, and not on a record whose filter is open, since the
// handle needed to close it would be lost.
void si_record_prepare(SiTableFilter* r, uint16_t pid, uint8_t table, SiSectionHandler handler) {
  std::memset(r, 0, sizeof *r);
  r->pid = pid;
  r->table_id = table;
  r->handler = handler;
}

// ---- Glue -----------------------------------------------------------------------------------------

uint32_t si_filter_open(SiEngineInstance* in, uint16_t pid, uint8_t table_id, const uint8_t* mask, uint8_t* match,
                        uint8_t* not_match, SiSectionHandler handler, SiFilterBinding* b) {
  // An open filter gets new match bytes and keeps running. The pid, table_id and handler passed in
  // are ignored then, so a change of those needs a close first.
  if (b->allocated) {
    DMX_SetSectionFilter(in->dmx, b->filter, mask, match, not_match);
    return SI_OK;
  }
  // The binding is filled in before the filter starts, because si_filter_dispatch reads it from
  // the first section on. Its address is the cookie, held in 32 bits, so the binding must stay in
  // place while the filter is open.
  b->handler = handler;
  b->instance = in;
  b->filter = nullptr;
  DMX_AllocateSectionFilter(in->dmx, in->pipe, pid, table_id, &b->filter);
  DMX_SetSectionFilterCallback(in->dmx, b->filter, si_filter_dispatch,
                               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
  DMX_SetSectionFilter(in->dmx, b->filter, mask, match, not_match);
  DMX_StartSectionFilter(in->dmx, b->filter);
  b->allocated = 1;
  return SI_OK;
}

uint32_t si_filter_is_current(SiEngineInstance* in, SiFilterBinding* b, uint32_t generation, uint32_t* flag) {
  *flag = 0;
  uint32_t current = 0;
  // A closed binding ends the test at once, so its old filter handle is not used. The return value
  // is SI_OK in either case; the answer is in the flag.
  if (b->allocated && DMX_IsSectionFilterCurrent(in->dmx, b->filter, generation, &current) == 0 && current == 1) {
    *flag = 1;
  }
  return SI_OK;
}

uint32_t si_filter_close(SiEngineInstance* in, SiFilterBinding* b) {
  // Stopped before it is freed. There is no check for an open filter here; si_table_stop makes
  // that check through the record's active pointer.
  DMX_StopSectionFilter(in->dmx, b->filter);
  DMX_FreeSectionFilter(in->dmx, b->filter);
  b->allocated = 0;
  return SI_OK;
}

void si_filter_dispatch(uint32_t, DmxTidFilter*, DmxSectionMessage* m) {
  auto* b = reinterpret_cast<SiFilterBinding*>(static_cast<uintptr_t>(m->cookie));
  if (!b) return;
  // A section can still be delivered after its filter was closed. It is reported and dropped, and
  // the handler is not called.
  if (!b->allocated) {
    fate(b, m, SI_SECTION_CLOSED);
    return;
  }
  if (!b->handler) {
    fate(b, m, SI_SECTION_NO_HANDLER);
    return;
  }
  // What the handler returns is the fate passed to the observer, so handlers must return one of
  // the fate codes.
  fate(b, m, b->handler(b->instance, b, m->data, m->length, m->generation, m->kind));
}

// A null observer turns the reports off.
void si_filter_HostSetFateObserver(SiFateObserver observer) { g_fate_observer.store(observer); }

uint32_t si_scramble_init(SiEngineInstance* in) {
  DMX_InitTSScramblingDetection(in->dmx);
  return SI_OK;
}
uint32_t si_scramble_term(SiEngineInstance* in) {
  DMX_TermTSScramblingDetection(in->dmx);
  return SI_OK;
}
uint32_t si_scramble_stop(SiEngineInstance* in) {
  DMX_StopTSScramblingDetection(in->dmx);
  return SI_OK;
}
uint32_t si_scramble_start(SiEngineInstance* in, const SiScrambleRequest* q) {
  // The cookie here is the instance, not a binding as it is for section filters.
  DMX_StartTSScramblingDetection(in->dmx, q->video_pid, q->audio_pid, q->stream_kind, q->sequence, q->timeout_ms,
                                 reinterpret_cast<DmxScrambleCallback>(q->callback),
                                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(in)));
  return SI_OK;
}

// ---- Records ---------------------------------------------------------------------------------------

uint32_t si_table_start(SiEngineInstance* in, SiTableFilter* r) {
  // A table without a PID counts as started, though no filter is opened. The null active pointer
  // makes the later stop do nothing.
  if (r->pid == SI_NO_PID) {
    r->active = nullptr;
    return SI_OK;
  }
  const uint32_t result =
      si_filter_open(in, r->pid, r->table_id, r->mask, r->match, r->not_match, r->handler, &r->binding);
  r->active = &r->binding;
  return result;
}

uint32_t si_table_stop(SiEngineInstance* in, SiTableFilter* r) {
  if (!r->active) return SI_OK;
  const uint32_t result = si_filter_close(in, &r->binding);
  r->active = nullptr;
  return result;
}

uint32_t si_section_is_current(SiEngineInstance* in, SiFilterBinding* b, uint32_t generation, uint32_t* flag) {
  *flag = 0;
  if (!b) return SI_OK;
  return si_filter_is_current(in, b, generation, flag);
}

// Also true for a null or closed binding, since the flag then stays 0.
bool si_section_stale(SiEngineInstance* in, SiFilterBinding* b, uint32_t generation) {
  uint32_t current = 0;
  si_section_is_current(in, b, generation, &current);
  return current == 0;
}

// ---- Section-number sets ---------------------------------------------------------------------------

void si_section_set_init(SiSectionSet* set, uint32_t last) {
  // All bits are set first and those from 0 to last then cleared, so a set is complete when every
  // word is all ones. With last 33, word 0 becomes 0 and word 1 loses bits 0 and 1.
  std::fill(std::begin(set->words), std::end(set->words), 0xFFFFFFFFu);
  for (uint32_t n = 0; n <= (last & 0xFF); ++n) set->words[n / 32] &= ~(1u << (n % 32));
}

void si_section_set_mark(SiSectionSet* set, uint32_t n) {
  n &= 0xFF;
  // Number 40 is bit 8 of word 1. Marking a number twice, or one beyond the last, changes nothing.
  set->words[n / 32] |= 1u << (n % 32);
}

uint32_t si_section_set_test(const SiSectionSet* set, uint32_t n) {
  n &= 0xFF;
  return (set->words[n / 32] >> (n % 32)) & 1u;
}

uint32_t si_section_set_complete(const SiSectionSet* set) {
  for (uint32_t w : set->words) {
    if (w != 0xFFFFFFFFu) return 0;
  }
  return 1;
}

// ---- Acquisition start and stop --------------------------------------------------------------------

namespace {

// psi tells whether the mode starts tables. in_scan tells whether a scan takes the normal path;
// where it is false, a scan announces the placeholder instead.
struct ModeRow {
  bool psi;
  bool in_scan;
};

ModeRow mode_row(int32_t mode) {
  switch (mode) {
    case 2:
    case 3: return {true, true};
    case 4:
    case 5:
    case 8: return {true, false};
    case 6:
    case 7: return {false, false};
    default:  // 0, 1, 9 and above
      // With these values neither a scan nor a viewing start opens a table, and no placeholder is
      // sent.
      return {false, true};
  }
}

// The one channel a scan announces where the mode takes no tables.
void announce_placeholder(SiEngineInstance* in, bool psi) {
  constexpr uint32_t kSize = sizeof(SiChannelSet) + sizeof(SiChannelNumber) + sizeof(SiChannelRecord);
  static_assert(kSize == 96);
  void* block = nullptr;
  if (dal_alloc(&block, kSize) != SI_OK) return;
  std::memset(block, 0, kSize);
  auto* set = static_cast<SiChannelSet*>(block);
  // The set, its number and its record lie one after another in a single block, so the receiver
  // frees all three with one call.
  auto* number = reinterpret_cast<SiChannelNumber*>(set + 1);
  auto* record = reinterpret_cast<SiChannelRecord*>(number + 1);
  set->sequence = uint32_t{in->counter} * 32;
  set->complete = 1;
  set->count = 1;
  set->numbers = number;
  set->records = record;
  if (psi) {
    record->presence = 0x104;
    record->service_type = 2;
    record->program_number = 0;
    *number = {in->engine_mode == 8 ? -4 : -2, -5};
  } else {
    record->presence = 0x100;
    record->service_type = 1;
    *number = {-3, -5};
  }
  si_notify(in, SI_NOTIFY_CHANNELS, kSize, block);
}

}  // namespace

uint32_t si_base_tables_start(SiEngineInstance* in, uint32_t tune, uint32_t vct_selection, uint32_t psip_tables) {
  const ModeRow row = mode_row(in->engine_mode);
  if (in->base_tables_started) return SI_OK;
  if (tune == 0 && !row.in_scan) {
    announce_placeholder(in, row.psi);
    in->base_tables_started = 1;
    return SI_OK;
  }
  if (!row.psi) {
    in->base_tables_started = 1;
    return SI_OK;
  }
  uint32_t r = SI_OK;
  if (tune == 1) {
    // Mode 4 takes the DIT and drops the PSIP tables, whatever the caller asked for. vct_selection
    // has no effect then.
    if (in->engine_mode == 4) {
      if ((r = si_dit_start(in)) != SI_OK) return r;
      psip_tables = 0;
    } else if (psip_tables) {
      if ((r = si_eas_start(in, SI_ANY_VERSION)) != SI_OK) return r;
    }
  }
  if ((r = si_stt_start(in)) != SI_OK) return r;
  if ((r = si_pat_start(in, SI_ANY_VERSION)) != SI_OK) return r;
  if (psip_tables) {
    if ((r = si_mgt_start(in, SI_ANY_VERSION)) != SI_OK) return r;
    if (vct_selection == 1) {
      if ((r = si_tvct_start(in, SI_ANY_VERSION)) != SI_OK) return r;
      // Set after the start has succeeded, so a failing VCT leaves the former kind in place.
      in->vct_kind = 0;
    } else {
      if ((r = si_cvct_start(in, SI_ANY_VERSION)) != SI_OK) return r;
      in->vct_kind = 2;
    }
  }
  // Reached only if no start failed. After an early return the tables already started keep running
  // until si_tables_stop_all.
  in->base_tables_started = 1;
  return SI_OK;
}

uint32_t si_tables_stop_all(SiEngineInstance* in) {
  // The results of the stops are not looked at, so one that fails does not keep the rest from
  // being stopped. The call may be repeated, and its order is checked by a test.
  si_mgt_stop(in);
  si_tvct_stop(in);
  si_cvct_stop(in);
  si_pat_stop(in);
  si_pmt_monitor_stop(in);
  si_pmt_slots_stop_all(in);
  si_stt_stop(in);
  si_dcct_stop(in);
  si_eas_stop(in);
  si_rrt_stop_all(in);
  si_sit_stop(in);
  si_dit_stop(in);
  si_eit_slots_stop(in);
  si_ett_slots_stop(in);
  si_channel_ett_stop(in);
  in->channel_ett_state = 0;
  si_current_eit_stop(in);
  in->current_event_state = 0;
  si_current_ett_stop(in);
  in->current_ett_state = 0;
  si_second_eit_stop(in);
  in->second_eit_state = 0;
  si_single_ett_stop(in);
  in->base_tables_started = 0;
  in->single_ett_state = 0;
  return SI_OK;
}

uint32_t si_psip_seen_set(SiEngineInstance* in) {
  in->psip_seen = 1;
  // Returns 1, not SI_OK.
  return 1;
}

uint32_t si_pat_entries_sort(SiEngineInstance* in) {
  if (!in->pat) return SI_OK;
  // The selected index is followed in a scan only, and only if it lies within the table.
  const bool keep = !in->viewing && in->scan_selected && in->scan_selected_index < in->pat_count;
  const uint16_t program = keep ? in->pat[in->scan_selected_index].program_number : 0;
  std::sort(in->pat, in->pat + in->pat_count, [](const SiPatEntry& a, const SiPatEntry& b) {
    const bool ua = a.flags & 1, ub = b.flags & 1;
    // Used entries come first, by rising program number. Two unused ones compare as equal, which
    // keeps the ordering valid for std::sort.
    if (ua != ub) return ua;
    return ua && a.program_number < b.program_number;
  });
  if (keep) {
    for (uint32_t i = 0; i < in->pat_count; ++i) {
      // If two used entries share the number, the lower index is taken. An unused entry is never
      // chosen, even if its number matches.
      if ((in->pat[i].flags & 1) && in->pat[i].program_number == program) {
        in->scan_selected_index = i;
        break;
      }
    }
  }
  return SI_OK;
}
