// The master guide table and the virtual channel tables: the MGT's
// directory of guide tables and its starts of the rating tables and the
// VCT of the acquisition's kind; the TVCT's and CVCT's channel sets, the
// current channel's check against them, and the resolution of the VCT
// against the PAT (see si_tables.h).
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/ace/tmw_console.h"

// Turns master guide and virtual channel sections into tuner state and posted channel sets. An
// accepted MGT refreshes the guide directory, starts the rating and channel text tables it lists
// and may switch between the terrestrial and cable VCT. VCT sections are then collected by
// version, posted as channel sets and also kept in vct_list, from which the current channel is
// looked up. The resolution step matches that list with the PAT, marks the programs it claims and
// posts the rest as extra channels. The handlers and the resolution work under data_lock, and a
// VCT section is ignored until an MGT has arrived.
uint32_t g_si_vct_dump = 0;

namespace {

// A record on any version of a table with the section syntax.
void prepare(SiTableFilter* r, uint16_t pid, uint8_t table, SiSectionHandler handler) {
  si_record_prepare(r, pid, table, handler);
  si_filter_syntax_set(r);
  si_version_filter_set(r, SI_ANY_VERSION);
}

bool rrt_active(const SiRrtState& r) { return r.state != SI_RRT_IDLE; }

// The VCT section entries kept for the resolution.
struct VctChannel {
  // A compact copy of one channel, kept after the posted channel set has left this code. The
  // resolution rewrites not_viewable on each run.
  int32_t major;
  int32_t minor;
  uint16_t program_number;
  uint16_t not_viewable;
};
static_assert(sizeof(VctChannel) == 12);
// One allocation holds this header and its channels, so freeing the entry frees both. The size of
// 16 depends on 4-byte pointers, which also lets vct_list store an entry's address as a 32-bit
// word.
struct VctEntry {
  uint32_t mgt_kind;
  uint32_t sequence;
  uint32_t count;
  VctChannel* channels;
};
static_assert(sizeof(VctEntry) == 16);

// Returns null when the list has no such index, so callers test the result before using it.
VctEntry* vct_at(SiEngineInstance* in, uint32_t i) {
  uint32_t word = 0;
  if (dal_list_get_at(&in->vct_list, i, &word) != SI_OK) return nullptr;
  return reinterpret_cast<VctEntry*>(static_cast<uintptr_t>(word));
}

uint32_t vct_count(SiEngineInstance* in) {
  uint32_t n = 0;
  dal_list_count(&in->vct_list, &n);
  return n;
}

// Program 0 is refused because the PAT uses it for the network PID, not for a channel. Rows
// without flag bit 0 are passed over as well.
SiPatEntry* pat_entry_of(SiEngineInstance* in, uint16_t program) {
  if (!in->pat || program == 0) return nullptr;
  for (uint32_t i = 0; i < in->pat_count; ++i) {
    if ((in->pat[i].flags & 1) && in->pat[i].program_number == program) return &in->pat[i];
  }
  return nullptr;
}

const SiProgramInfo* program_of_list(SiEngineInstance* in, uint16_t program) {
  uint32_t count = 0;
  dal_list_count(&in->pmt_list, &count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (dal_list_get_at(&in->pmt_list, i, &word) != SI_OK) break;
    const auto* p = reinterpret_cast<const SiProgramInfo*>(static_cast<uintptr_t>(word));
    if (p && p->program_number == program) return p;
  }
  return nullptr;
}

// Makes one zeroed block laid out as header, numbers, then records, so a single free releases it
// all. The size goes back to the caller because si_notify needs it. Zero slots is valid and gives
// a bare header.
void* channel_set(uint32_t slots, uint32_t* size) {
  *size = sizeof(SiChannelSet) + slots * (sizeof(SiChannelNumber) + sizeof(SiChannelRecord));
  void* block = nullptr;
  if (dal_alloc(&block, *size) != SI_OK) return nullptr;
  std::memset(block, 0, *size);
  auto* set = static_cast<SiChannelSet*>(block);
  set->numbers = reinterpret_cast<SiChannelNumber*>(set + 1);
  set->records = reinterpret_cast<SiChannelRecord*>(set->numbers + slots);
  return block;
}

// Program PID rows: {RF channel, program} and {audio, video, PCR, kind}.
struct PidSet {
  uint32_t audio_pid;
  uint32_t video_pid;
  uint32_t pcr_pid;
  uint32_t audio_kind;
};
struct PidRows {
  uint32_t count;
  SiChannelNumber* numbers;
  PidSet* pids;
};
static_assert(sizeof(PidRows) == 12 && sizeof(PidSet) == 16);

// Prefers the PIDs held in the PAT row once its pmt_state is 2, then falls back to the program
// list. A program found in neither still gets a row, with SI_NO_PID in all three PID fields.
PidSet pid_set_of(SiEngineInstance* in, const SiPatEntry& e) {
  if (e.pmt_state == 2) return {e.audio_pid, e.video_pid, e.pcr_pid, e.audio_kind};
  if (const SiProgramInfo* p = program_of_list(in, e.program_number)) {
    const auto* audio = static_cast<const uint32_t*>(p->audio);  // flags, PID, language, kind
    return {p->audio_count ? audio[1] : SI_NO_PID, p->video_pid, p->pcr_pid, p->audio_count ? audio[3] : 0};
  }
  return {SI_NO_PID, SI_NO_PID, SI_NO_PID, 0};
}

// Posts one block with two parallel arrays: numbers[i] names the program whose PIDs are in
// pids[i]. The rows are pointers into the PAT, so call this before anything reorders it. Without
// rows nothing is posted.
void announce_pids(SiEngineInstance* in, const std::vector<const SiPatEntry*>& rows) {
  if (rows.empty()) return;
  const uint32_t n = static_cast<uint32_t>(rows.size());
  const uint32_t size = sizeof(PidRows) + n * (sizeof(SiChannelNumber) + sizeof(PidSet));
  void* block = nullptr;
  if (dal_alloc(&block, size) != SI_OK) return;
  auto* r = static_cast<PidRows*>(block);
  r->count = n;
  r->numbers = reinterpret_cast<SiChannelNumber*>(r + 1);
  r->pids = reinterpret_cast<PidSet*>(r->numbers + n);
  for (uint32_t i = 0; i < n; ++i) {
    r->numbers[i] = {in->physical_channel, rows[i]->program_number};
    r->pids[i] = pid_set_of(in, *rows[i]);
  }
  si_notify(in, SI_NOTIFY_PROGRAM_PIDS, size, block);
}

}  // namespace

// ---- MGT ------------------------------------------------------------------------------------------

void si_mgt_init(SiEngineInstance* in) {
  prepare(&in->tables.mgt, 0x1FFB, 0xC7, si_mgt_handler);
  si_guide_clear_directory(in);
  in->tables.channel_ett_pid = SI_NO_PID;
  in->mgt_processed = 0;
}

// A slot whose PID is SI_NO_PID counts as empty; the MGT handler tests for that before it compares
// or starts anything.
void si_guide_clear_directory(SiEngineInstance* in) {
  for (SiGuideEntry& e : in->tables.eit) e = {SI_NO_PID, 0, 0, 0};
  for (SiGuideEntry& e : in->tables.ett) e = {SI_NO_PID, 0, 0, 0};
}

// The filter remembers the version given here, and the handler turns away a section carrying that
// same version. Passing SI_ANY_VERSION lets the next MGT through.
uint32_t si_mgt_start(SiEngineInstance* in, uint8_t version) {
  si_version_filter_set(&in->tables.mgt, version);
  return si_table_start(in, &in->tables.mgt);
}

uint32_t si_mgt_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.mgt); }

uint32_t si_mgt_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t kind) {
  // The length test comes first so that s[8], the protocol version, can be read. Only protocol 0
  // is handled.
  if (length < 9 || s[8] != 0) return SI_SECTION_NOT_WANTED;
  DalLockGuard g(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  SiTableState& t = in->tables;
  // Set before the length and version checks, so even an MGT that is turned down below opens the
  // way for VCT sections.
  in->mgt_arrived = 1;
  si_psip_seen_set(in);
  // The section length field does not count the first three bytes, hence the 3. The minimum of 17
  // covers 11 bytes up to the first entry, the 2-byte descriptor length after the entries and the
  // 4-byte CRC.
  if (length < 17 || length != si_section_length_field(s, 0xFFF) + 3) return SI_SECTION_MALFORMED;
  const uint8_t v = (s[5] >> 1) & 0x1F;
  if (si_version_filter_get(&t.mgt) == v) return SI_SECTION_NOT_WANTED;

  in->mgt_kind = static_cast<int32_t>(kind);
  // The new directory is built beside the old one, because the comparisons further down need both.
  SiGuideEntry eit[SI_GUIDE_TABLES];
  SiGuideEntry ett[SI_GUIDE_TABLES];
  for (uint32_t i = 0; i < SI_GUIDE_TABLES; ++i) eit[i] = ett[i] = {SI_NO_PID, 0, 0, 0};
  bool tvct_listed = false;
  bool cvct_listed = false;

  // The CRC is left out, so the walk cannot read it as an entry.
  const uint8_t* const end = s + length - 4;
  const uint32_t tables = uint32_t{s[9]} << 8 | s[10];
  const uint8_t* at = s + 11;
  for (uint32_t i = 0; i < tables; ++i) {
    // Each entry is 11 bytes and its descriptors; one that would pass the
    // section's end ends the walk.
    if (at + 11 > end) break;
    const uint32_t descriptors = (uint32_t{at[9]} << 8 | at[10]) & 0xFFF;
    if (at + 11 + descriptors > end) break;
    const uint16_t type = static_cast<uint16_t>(at[0] << 8 | at[1]);
    const uint16_t pid = static_cast<uint16_t>((at[2] & 0x1F) << 8 | at[3]);
    const uint8_t w = at[4] & 0x1F;
    at += 11 + descriptors;
    if (type == 0x0000) {
      tvct_listed = true;
    } else if (type == 0x0002) {
      cvct_listed = true;
    } else if (type == 0x0004) {
      t.channel_ett_pid = pid;
      // A repeated listing with the same version leaves a channel text table alone once its state
      // is nonzero.
      if (!(in->channel_ett_state != 0 && t.channel_ett_version == w)) {
        t.channel_ett_version = w;
        si_channel_ett_start(in, pid, w);
      }
    } else if (type >= 0x0100 && type <= 0x017F) {
      // The low byte of the type is the slot: type 0x0103 fills eit[3], and 0x0203 fills the
      // matching ett[3].
      eit[type & 0xFF] = {pid, w, 0, 0};
    } else if (type >= 0x0200 && type <= 0x027F) {
      ett[type & 0xFF] = {pid, w, 0, 0};
    } else if (type >= 0x0301 && type <= 0x03FF) {
      const uint8_t region = type & 0xFF;
      SiRrtState& first = t.rrt[0];
      SiRrtState& canada = t.rrt[1];
      // Region 5 takes the first rating slot even when another region holds it. Regions 6 and up
      // take it only when it is idle, or when they already hold it and the version changed. Region
      // 2 has its own slot, and regions 1, 3 and 4 are ignored.
      if (region == 5) {
        if (!(rrt_active(first) && first.version == w)) si_rrt1_start(in, 5, w);
      } else if (region == 2) {
        if (!(rrt_active(canada) && canada.version == w)) si_rrt2_start(in, w);
      } else if (region >= 6) {
        if (!rrt_active(first)) {
          si_rrt1_start(in, region, w);
        } else if (first.region == region && first.version != w) {
          si_rrt1_start(in, region, w);
        }
      }
    }
  }

  // Restarts the filter with the version just read, so repeats of this MGT stop at the version
  // check above.
  si_mgt_start(in, v);

  const bool current = (in->channel_flags & 1) && in->channel_confirmed == 1;
  // Must run before eit0_pid and eit0_version are updated below, since the change is found by
  // comparing with the old values.
  if (eit[0].pid != SI_NO_PID && current) {
    if (in->current_event_state == 0) {
      si_current_eit_start(in, eit[0].pid, in->source_id, eit[0].version);
    } else if (eit[0].pid != in->eit0_pid || eit[0].version != in->eit0_version) {
      si_guide_eit0_changed(in, eit[0].pid, eit[0].version);
    }
  }
  if (eit[0].pid != SI_NO_PID) {
    in->eit0_pid = eit[0].pid;
    in->eit0_version = eit[0].version;
  }

  // Carries state 2 over for tables whose PID and version are unchanged, so they keep their
  // finished state. All other slots begin again at state 0.
  for (uint32_t i = 0; i < SI_GUIDE_TABLES; ++i) {
    if (t.eit[i].pid != SI_NO_PID && t.eit[i].state == 2 && t.eit[i].pid == eit[i].pid &&
        t.eit[i].version == eit[i].version) {
      eit[i].state = 2;
    }
    // A kept event table keeps its texts; a changed one has its texts
    // fetched again with it.
    if (t.ett[i].pid != SI_NO_PID && t.ett[i].state == 2 && t.ett[i].pid == ett[i].pid &&
        t.ett[i].version == ett[i].version && eit[i].state == 2) {
      ett[i].state = 2;
    }
  }
  std::memcpy(t.eit, eit, sizeof eit);
  std::memcpy(t.ett, ett, sizeof ett);
  // Runs after the copy so that the new directory is in place for the refresh.
  if (current) si_guide_refresh(in);
  in->mgt_processed = 1;

  // Only selection 2 lets the MGT choose the VCT. Cable wins when both kinds are listed, and the
  // other filter is stopped first. If neither is listed, the present kind stays.
  if (in->vct_selection == 2) {
    if (cvct_listed) {
      if (t.tvct_on) si_tvct_stop(in);
      if (!t.cvct_on) si_cvct_start(in, SI_ANY_VERSION);
      in->vct_kind = 2;
    } else if (tvct_listed) {
      if (t.cvct_on) si_cvct_stop(in);
      if (!t.tvct_on) si_tvct_start(in, SI_ANY_VERSION);
      in->vct_kind = 0;
    }
  }
  return SI_SECTION_HANDLED;
}

// ---- VCT filters -----------------------------------------------------------------------------------

void si_tvct_init(SiEngineInstance* in) {
  // Also resets the version and collecting state that both VCT kinds share; si_cvct_init leaves
  // these alone.
  prepare(&in->tables.tvct, 0x1FFB, 0xC8, si_vct_handler);
  in->tables.tvct_on = 0;
  in->tables.vct_version = SI_ANY_VERSION;
  in->tables.vct_collecting = 0;
}
void si_cvct_init(SiEngineInstance* in) {
  prepare(&in->tables.cvct, 0x1FFB, 0xC9, si_vct_handler);
  in->tables.cvct_on = 0;
}

uint32_t si_tvct_start(SiEngineInstance* in, uint8_t version) {
  si_version_filter_set(&in->tables.tvct, version);
  const uint32_t r = si_table_start(in, &in->tables.tvct);
  // The flag is set only if the start succeeded and the filter is really active, so a later MGT
  // can try again after a failed start.
  in->tables.tvct_on = r == SI_OK && in->tables.tvct.active;
  return r;
}
uint32_t si_cvct_start(SiEngineInstance* in, uint8_t version) {
  si_version_filter_set(&in->tables.cvct, version);
  const uint32_t r = si_table_start(in, &in->tables.cvct);
  in->tables.cvct_on = r == SI_OK && in->tables.cvct.active;
  return r;
}
uint32_t si_tvct_stop(SiEngineInstance* in) {
  in->tables.tvct_on = 0;
  return si_table_stop(in, &in->tables.tvct);
}
uint32_t si_cvct_stop(SiEngineInstance* in) {
  in->tables.cvct_on = 0;
  return si_table_stop(in, &in->tables.cvct);
}

// Reopens the filter of the current kind to any version, but only if it is already on; a stopped
// VCT is not started here.
void si_vct_restart_any(SiEngineInstance* in) {
  if (in->vct_kind == 2) {
    if (in->tables.cvct_on) si_cvct_start(in, SI_ANY_VERSION);
  } else if (in->tables.tvct_on) {
    si_tvct_start(in, SI_ANY_VERSION);
  }
}

// Forgets the collected versions of both the VCT and the PAT, so the next section begins a fresh
// set even if its version is the same as before. Running filters are not touched.
void si_vct_reset(SiEngineInstance* in) {
  in->tables.vct_version = SI_ANY_VERSION;
  in->tables.vct_collecting = 0;
  in->tables.pat_version = SI_ANY_VERSION;
  in->tables.pat_collecting = 0;
  in->tables.pmt_seen = 0;
}

// ---- VCT handler --------------------------------------------------------------------------------------

uint32_t si_vct_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  // Comes before the checks, so sections that are then refused are dumped too.
  if (g_si_vct_dump) {
    tmw_console("VCT:Received VCT section: ");
    dal_dump_indent_t indent{};
    dal_dump_hex(&indent, s, length);
  }
  if (length < 9 || s[8] != 0) return SI_SECTION_NOT_WANTED;
  DalLockGuard g(&in->data_lock);
  if (!in->mgt_arrived) return SI_SECTION_NOT_WANTED;
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  si_psip_seen_set(in);
  SiTableState& t = in->tables;
  const bool cable = s[0] == 0xC9;
  // vct_kind is 2 for cable and 0 for terrestrial. A late section of the kind not in use is
  // dropped here, before it can disturb the shared collecting state.
  if ((cable ? 2 : 0) != in->vct_kind) return SI_SECTION_NOT_WANTED;
  if (length < 14 || length != si_section_length_field(s, 0x3FF) + 3) return SI_SECTION_MALFORMED;
  SiTableFilter& filter = cable ? t.cvct : t.tvct;
  const uint16_t tsid = static_cast<uint16_t>(s[3] << 8 | s[4]);
  const uint8_t v = (s[5] >> 1) & 0x1F;
  // The filter holds a definite version only after a set was completed, so this drops repeats of a
  // finished VCT.
  if (si_version_filter_get(&filter) == v) return SI_SECTION_NOT_WANTED;
  const uint8_t section = s[6];
  // A new version, or the first section after a completed set, starts a new set sized by the last
  // section number in s[7]. The filter is opened to any version while the sections come in.
  if (v != t.vct_version || !t.vct_collecting) {
    si_section_set_init(&t.vct_sections, s[7]);
    t.vct_version = v;
    t.vct_collecting = 1;
    cable ? si_cvct_start(in, SI_ANY_VERSION) : si_tvct_start(in, SI_ANY_VERSION);
  }
  if (si_section_set_test(&t.vct_sections, section)) return SI_SECTION_NOT_WANTED;
  const uint32_t slots = s[9];
  uint32_t size = 0;
  // Space is reserved for the announced channel count, though fewer may be kept. On failure the
  // section is not yet marked, so a repeat of it can still be taken.
  void* block = channel_set(slots, &size);
  if (!block) return SI_SECTION_NOT_WANTED;
  auto* set = static_cast<SiChannelSet*>(block);

  const uint8_t* const end = s + length - 4;
  const uint8_t* at = s + 10;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < slots; ++i) {
    if (at + 32 > end) break;
    const uint32_t descriptors = (uint32_t{at[30]} << 8 | at[31]) & 0x3FF;
    if (at + 32 + descriptors > end) break;
    // The two 10-bit numbers straddle byte 15. With bytes 14 to 16 equal to F0 1C 01, major is
    // 0x1C >> 2 = 7 and minor is 1, giving channel 7.1.
    int32_t major = ((at[14] & 0x0F) << 6) | (at[15] >> 2);
    int32_t minor = ((at[15] & 0x03) << 8) | at[16];
    // On cable, a major number whose top six bits are all set marks a one-part number. Major 0x3F1
    // with minor 5 becomes 1 * 1024 + 5 = 1029.
    if (cable && (major & 0x3F0) == 0x3F0) {
      major = (major & 0x0F) * 1024 + minor;
      minor = SI_ONE_PART_MINOR;
    }
    const uint16_t channel_tsid = static_cast<uint16_t>(at[22] << 8 | at[23]);
    const uint16_t program = static_cast<uint16_t>(at[24] << 8 | at[25]);
    uint32_t type = at[27] & 0x3F;
    // Types outside 1 to 5 are folded into 5, which is skipped below, so only types 2, 3 and 4 can
    // be kept.
    if (type < 1 || type > 5) type = 5;
    SiChannelRecord r{};
    r.presence = 0x1E7;
    std::memcpy(r.short_name, at, 14);
    r.program_number = program;
    r.hidden = (at[26] >> 4) & 1;
    r.hide_guide = (at[26] >> 1) & 1;
    r.service_type = type;
    r.source_id = static_cast<uint16_t>(at[28] << 8 | at[29]);
    // The step to the next entry comes before the skips below, so a skipped channel does not stall
    // the walk.
    at += 32 + descriptors;
    if (type == 1 || type == 5) continue;
    bool keep = false;
    // A channel of this transport stream needs a nonzero major number. One naming another stream
    // is kept only if the PAT is complete and carries its program number.
    if (channel_tsid == tsid) {
      keep = major != 0;
    } else {
      in->vct_names_other_streams = 1;
      if (in->pat_complete && pat_entry_of(in, program)) {
        keep = true;
        r.matched_by_program = 1;
      }
    }
    if (!keep) continue;
    r.presence |= 1u << 11;
    // Kept channels are packed from index 0, so count covers them without gaps even when entries
    // were skipped.
    set->records[kept] = r;
    set->numbers[kept] = {major, minor};
    ++kept;
  }

  si_section_set_mark(&t.vct_sections, section);
  const bool completed = si_section_set_complete(&t.vct_sections) != 0;
  if (completed) {
    t.vct_collecting = 0;
    // Narrows the filter to the finished version, which makes the version check above refuse its
    // repeats.
    cable ? si_cvct_start(in, v) : si_tvct_start(in, v);
    ++in->status[0];
    in->vct_complete = 1;
  }
  // All sections of one version share this number, and the 5-bit version fits below the counter's
  // steps of 32. A terrestrial table with counter 3 and version 5 gives 0x4000 + 96 + 5 = 0x4065.
  set->sequence = (cable ? 0x2000u : 0x4000u) + uint32_t{in->counter} * 32 + v;
  set->count = kept;

  if (in->mgt_kind == 1) {
    void* entry_block = nullptr;
    if (dal_alloc(&entry_block, sizeof(VctEntry) + kept * sizeof(VctChannel)) != SI_OK) {
      dal_free(block);
      return SI_SECTION_NOT_WANTED;
    }
    auto* e = static_cast<VctEntry*>(entry_block);
    e->mgt_kind = 1;
    e->sequence = set->sequence;
    e->count = kept;
    e->channels = reinterpret_cast<VctChannel*>(e + 1);
    for (uint32_t i = 0; i < kept; ++i) {
      e->channels[i] = {set->numbers[i].major, set->numbers[i].minor, set->records[i].program_number, 0};
    }
    tmw_console("VCT sequence number = %04X\n", e->sequence);
    dal_list_append(&in->vct_list, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e)));
    // Once the set is complete, entries from older versions are freed. Walking from the end keeps
    // the indexes still to be visited valid after a removal.
    if (completed) {
      for (uint32_t i = vct_count(in); i-- > 0;) {
        VctEntry* old = vct_at(in, i);
        if (old && old->sequence != set->sequence) {
          uint32_t word = 0;
          dal_list_remove_at(&in->vct_list, i, &word);
          dal_free(old);
        }
      }
    }
    // The complete flag in this set is still zero, even for the last section; the resolution posts
    // the sets that may carry it. The block is not touched after this call.
    si_notify(in, SI_NOTIFY_CHANNELS, size, block);
    in->vct_posted = 1;
  } else {
    dal_free(block);
  }

  // A section that leaves its set unfinished clears the flag, so the resolution does not treat a
  // half-received new version as complete.
  in->vct_complete = completed ? 1 : 0;
  if (completed) {
    if (in->viewing) {
      si_resolve_pat_vct(in);
    } else {
      si_tvct_stop(in);
      si_cvct_stop(in);
    }
  }
  // Comes last so that the lookup sees the entries just added and removed.
  si_vct_check_current(in);
  return SI_SECTION_HANDLED;
}

// ---- The current channel against the VCT ----------------------------------------------------------------

uint32_t si_vct_find(SiEngineInstance* in, uint16_t* program) {
  for (uint32_t i = 0, n = vct_count(in); i < n; ++i) {
    const VctEntry* e = vct_at(in, i);
    for (uint32_t c = 0; e && c < e->count; ++c) {
      if (e->channels[c].major == in->major && e->channels[c].minor == in->minor) {
        *program = e->channels[c].program_number;
        return 1;
      }
    }
  }
  if (in->physical_channel == in->major && in->pat) {
    for (uint32_t i = 0; i < in->pat_count; ++i) {
      const SiPatEntry& p = in->pat[i];
      if ((p.flags & 1) && !(p.flags & 2) && p.program_number == static_cast<uint32_t>(in->minor)) {
        *program = p.program_number;
        return 1;
      }
    }
  }
  return 0;
}

uint32_t si_vct_find_current(SiEngineInstance* in) {
  uint16_t program = 0;
  return si_vct_find(in, &program);
}

uint32_t si_vct_check_current(SiEngineInstance* in) {
  if (!(in->channel_flags & 1)) return 0;
  uint16_t program = 0;
  if (si_vct_find(in, &program)) {
    // The channel is set again only on first confirmation or when its program number changed, so
    // repeated checks do not restart it.
    if (in->channel_confirmed == 0 || program != in->program_number) {
      in->channel_confirmed = 1;
      const SiChannelParams p{in->transaction, in->major, in->minor,     in->major_given,
                              in->minor_given, program,   in->source_id, in->scrambled};
      si_set_current_channel(in, &p);
    }
    return 1;
  }
  si_current_channel_lost(in);
  return 0;
}

// ---- PAT/VCT resolution -----------------------------------------------------------------------------------

void si_resolve_pat_vct(SiEngineInstance* in) {
  // The VCT handler calls this while holding its own guard on data_lock, so the lock must allow
  // the same thread to take it twice.
  DalLockGuard g(&in->data_lock);
  if (in->resolve_timer >= 0) si_timer_cancel(in, in->resolve_timer);
  in->resolve_timer = -1;
  const uint8_t pat_version = in->tables.pat_version == SI_ANY_VERSION ? 0 : in->tables.pat_version;
  // This number stands when no complete VCT is held; otherwise the loop below replaces it with
  // that of the last VCT entry.
  uint32_t sequence = 0x6000u + uint32_t{in->counter} * 32 + pat_version;
  tmw_console("Resolving PAT and VCT\n");
  in->resolution_done = 1;

  std::vector<const SiPatEntry*> viewable;
  std::vector<std::pair<SiChannelNumber, uint16_t>> hidden;
  for (uint32_t i = 0, n = vct_count(in); i < n; ++i) {
    VctEntry* e = vct_at(in, i);
    if (!e) continue;
    if (in->vct_complete) sequence = e->sequence;
    for (uint32_t c = 0; c < e->count; ++c) {
      VctChannel& ch = e->channels[c];
      ch.not_viewable = 0;
      SiPatEntry* p = pat_entry_of(in, ch.program_number);
      if (!p) continue;
      // Marks the program as claimed by a VCT channel, hidden or not. The search for extra
      // channels below and the PAT fallback in si_vct_find both rely on this bit.
      p->flags |= 2;
      if (!in->viewing) {
        // With pmt_state 2 the row itself decides: flag bit 3 or a lack of streams makes the
        // channel not viewable. Otherwise it is viewable only if the program list knows the
        // program.
        if (p->pmt_state == 2) {
          ch.not_viewable = (p->flags >> 3) & 1;
          tmw_console("Marking channel %d.%d as %s using TS\n", ch.major, ch.minor,
                      ch.not_viewable ? "scrambled" : "unscrambled");
          if (!p->has_streams) ch.not_viewable = 1;
        } else {
          ch.not_viewable = program_of_list(in, ch.program_number) ? 0 : 1;
        }
      }
      if (ch.not_viewable) {
        hidden.push_back({{ch.major, ch.minor}, ch.program_number});
      } else {
        viewable.push_back(p);
      }
    }
  }
  // Without PSIP there is no VCT to wait for, so the result counts as complete. With PSIP, both
  // the PAT and the VCT must be complete.
  uint32_t complete = !in->psip_seen ? 1 : (in->pat_complete ? (in->vct_complete ? 1 : 0) : 0);

  // Has to come before the sort, because viewable holds pointers to PAT rows that sorting may
  // move.
  if (!in->viewing) announce_pids(in, viewable);
  if (!in->viewing && !hidden.empty()) {
    const uint32_t n = static_cast<uint32_t>(hidden.size());
    // Five header words take 20 bytes, and each channel adds 8 for its number and 2 for its
    // program: three channels need 50 bytes.
    const uint32_t size = 20 + n * 10;
    void* block = nullptr;
    if (dal_alloc(&block, size) == SI_OK) {
      std::memset(block, 0, size);
      auto* w = static_cast<uint32_t*>(block);
      auto* numbers = reinterpret_cast<SiChannelNumber*>(w + 5);
      auto* programs = reinterpret_cast<uint16_t*>(numbers + n);
      w[0] = n;
      w[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(numbers));
      w[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(programs));
      w[3] = in->physical_channel;
      w[4] = 1;
      for (uint32_t i = 0; i < n; ++i) {
        numbers[i] = hidden[i].first;
        programs[i] = hidden[i].second;
      }
      si_notify(in, SI_NOTIFY_SCRAMBLED_CHANNELS, size, block);
    }
  }
  si_pat_entries_sort(in);

  // Collected only after the sort, so these pointers stay right and the extras follow the sorted
  // order.
  std::vector<const SiPatEntry*> extra;
  for (uint32_t i = 0; in->pat && i < in->pat_count; ++i) {
    if ((in->pat[i].flags & 1) && !(in->pat[i].flags & 2)) extra.push_back(&in->pat[i]);
  }
  if (!extra.empty() && in->physical_channel != 0) {
    uint32_t size = 0;
    if (void* block = channel_set(static_cast<uint32_t>(extra.size()), &size)) {
      auto* set = static_cast<SiChannelSet*>(block);
      set->sequence = sequence;
      set->complete = complete;
      set->count = static_cast<uint32_t>(extra.size());
      for (uint32_t i = 0; i < set->count; ++i) {
        const SiPatEntry& p = *extra[i];
        // A program without a VCT channel is numbered by RF channel and program, so program 3 on
        // RF channel 23 becomes 23.3. This is the form that the PAT fallback in si_vct_find looks
        // up.
        set->numbers[i] = {in->physical_channel, p.program_number};
        SiChannelRecord& r = set->records[i];
        r.presence = 0x1124;
        r.program_number = p.program_number;
        r.service_type = 2;
        r.numbered_from_pat = 1;
        // Outside viewing, an extra counts as viewable only with pmt_state 2, streams present and
        // flag bit 3 clear.
        r.not_viewable = in->viewing ? 0 : !(p.pmt_state == 2 && p.has_streams && !(p.flags & 8));
      }
      si_notify(in, SI_NOTIFY_CHANNELS, size, block);
    }
    // The extra set already carried the flag, so it is cleared to keep the block below from
    // posting it again.
    complete = 0;
    if (!in->viewing) {
      tmw_console("num extra channels %d\n", static_cast<int>(extra.size()));
      announce_pids(in, extra);
    }
  }
  // With no extras posted, an empty set serves only to carry the sequence number and the complete
  // flag.
  if (complete) {
    uint32_t size = 0;
    if (void* block = channel_set(0, &size)) {
      auto* set = static_cast<SiChannelSet*>(block);
      set->sequence = sequence;
      set->complete = 1;
      si_notify(in, SI_NOTIFY_CHANNELS, size, block);
    }
  }
  if (in->viewing) si_pmt_slots_stop_all(in);
}
