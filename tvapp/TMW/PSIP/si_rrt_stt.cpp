// The rating region tables (the Canadian one and one downloadable table of
// region 5 or above) parsed into one self-contained record, and the system
// time table with its time-jump callback and time triggers (see
// si_tables.h).
#include <cstring>

#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/ace/ace_crc.h"

namespace {

uint32_t rrt_start(SiEngineInstance* in, SiRrtState* r, uint8_t region, uint8_t version) {
  r->region = region;
  r->version = version;
  r->state = SI_RRT_ACQUIRING;
  r->filter.mask[3] = 0xFF;
  r->filter.match[3] = region;
  if (version == SI_ANY_VERSION) {
    r->filter.mask[4] = 0x01;
    r->filter.match[4] = 0x01;
  } else {
    si_version_filter_exact(&r->filter, version);
  }
  r->filter.not_match[4] = 0;
  return si_table_start(in, &r->filter);
}

// Lays the table out in `area` of `capacity` bytes with pointers into
// `area`; false for a text that cannot be parsed, a count that passes the
// table's end, or a table that does not fit.
struct Layout {
  SiEngineInstance* in;
  uint8_t* area;
  uint32_t capacity;
  uint32_t used;

  void* reserve(uint32_t bytes) {
    used = (used + 3) & ~3u;
    if (used + bytes > capacity) return nullptr;
    void* at = area + used;
    std::memset(at, 0, bytes);
    used += bytes;
    return at;
  }
  void* text(const uint8_t* bytes, uint32_t count) {
    uint32_t parsed = SI_TEXT_BUFFER < 4096 ? SI_TEXT_BUFFER : 4096;
    auto* scratch = reinterpret_cast<SiTextRecord*>(in->text_buffer);
    if (si_mss_parse(in, bytes, count, scratch, &parsed) != SI_OK) return nullptr;
    used = (used + 3) & ~3u;
    if (used >= capacity) return nullptr;
    auto* out = reinterpret_cast<SiTextRecord*>(area + used);
    if (si_mss_copy(scratch, out, capacity - used) != SI_OK) return nullptr;
    used += out->unused;
    return out;
  }
};

bool lay_out_rrt(Layout* l, const uint8_t* s, uint32_t length, uint8_t region, uint8_t version) {
  const uint8_t* at = s + 9;
  const uint8_t* const end = s + length - 4;
  auto* h = static_cast<SiRrtHeader*>(l->reserve(sizeof(SiRrtHeader)));
  if (!h || at + 1 > end) return false;
  h->region = region;
  h->version = version;
  const uint32_t name_length = *at++;
  if (at + name_length > end || !(h->name = l->text(at, name_length))) return false;
  at += name_length;
  if (at + 1 > end) return false;
  h->dimensions = *at++;
  auto* dims = static_cast<SiRrtDimension*>(l->reserve(h->dimensions * sizeof(SiRrtDimension)));
  if (!dims && h->dimensions) return false;
  h->dimension = dims;
  for (uint32_t d = 0; d < h->dimensions; ++d) {
    if (at + 1 > end) return false;
    const uint32_t n = *at++;
    if (at + n + 1 > end || !(dims[d].name = l->text(at, n))) return false;
    at += n;
    dims[d].graduated_scale = (*at >> 4) & 1;
    dims[d].values = *at & 0x0F;
    ++at;
    auto* values = static_cast<SiRrtValue*>(l->reserve(dims[d].values * sizeof(SiRrtValue)));
    if (!values && dims[d].values) return false;
    dims[d].value = values;
    for (uint32_t v = 0; v < dims[d].values; ++v) {
      if (at + 1 > end) return false;
      const uint32_t abbrev = *at++;
      if (at + abbrev + 1 > end || !(values[v].abbreviated = l->text(at, abbrev))) return false;
      at += abbrev;
      const uint32_t full = *at++;
      if (at + full > end) return false;
      if (full && !(values[v].full = l->text(at, full))) return false;
      at += full;
    }
  }
  return true;
}

}  // namespace

// ---- Rating region tables -------------------------------------------------------------------------------

void si_rrt_init(SiEngineInstance* in) {
  for (SiRrtState& r : in->tables.rrt) {
    std::memset(&r, 0, sizeof r);
    si_record_prepare(&r.filter, 0x1FFB, 0xCA, si_rrt_handler);
  }
  si_rrt_reset(in);
}

void si_rrt_reset(SiEngineInstance* in) {
  SiRrtState* r = in->tables.rrt;
  r[0].region = 5;
  r[1].region = 2;
  r[0].version = r[1].version = SI_ANY_VERSION;
  r[0].state = r[1].state = SI_RRT_IDLE;
  r[0].seen = 0;
  r[0].crc = 0;
}

void si_rrt_reset_states(SiEngineInstance* in) { si_rrt_reset(in); }

uint32_t si_rrt1_start(SiEngineInstance* in, uint8_t region, uint8_t version) {
  return rrt_start(in, &in->tables.rrt[0], region, version);
}
uint32_t si_rrt2_start(SiEngineInstance* in, uint8_t version) { return rrt_start(in, &in->tables.rrt[1], 2, version); }
uint32_t si_rrt_start_first(SiEngineInstance* in) { return si_rrt1_start(in, 5, SI_ANY_VERSION); }
uint32_t si_rrt1_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.rrt[0].filter); }
uint32_t si_rrt2_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.rrt[1].filter); }

uint32_t si_rrt_stop_all(SiEngineInstance* in) {
  si_rrt1_stop(in);
  si_rrt2_stop(in);
  for (SiRrtState& r : in->tables.rrt) {
    r.state = SI_RRT_IDLE;
    r.version = SI_ANY_VERSION;
  }
  return SI_OK;
}

uint32_t si_rrt_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  DalLockGuard g(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  si_psip_seen_set(in);
  if (!in->table_buffer || !in->text_buffer) return SI_SECTION_NOT_WANTED;
  std::memset(in->table_buffer, 0, SI_RRT_WORK_AREA);
  // The length field is read only from a section that holds it.
  if (length < 14) return SI_SECTION_MALFORMED;
  const uint32_t section_length = si_section_length_field(s, 0xFFF);
  if (length != section_length + 3) return SI_SECTION_MALFORMED;
  const uint8_t region = s[4];
  const uint8_t v = (s[5] >> 1) & 0x1F;
  SiRrtState* r = nullptr;
  if (region == 2) {
    r = &in->tables.rrt[1];
  } else if (region >= 5 && in->tables.rrt[0].region == region) {
    r = &in->tables.rrt[0];
  }
  if (!r || r->state != SI_RRT_ACQUIRING || (r->version != SI_ANY_VERSION && r->version != v)) {
    return SI_SECTION_NOT_WANTED;
  }
  const uint16_t crc = Ace_Crc16(s + 9, section_length - 10);
  if (r->seen && r->region == region && r->version == v && r->crc == crc) return SI_SECTION_NOT_WANTED;
  r->crc = crc;
  r->seen = 1;
  // The stored version is the one just read, so that a repetition of the
  // same body is known.
  r->version = v;

  Layout work{in, in->table_buffer, SI_RRT_WORK_AREA, 0};
  if (!lay_out_rrt(&work, s, length, region, v)) return SI_SECTION_MALFORMED;
  void* block = nullptr;
  if (dal_alloc(&block, work.used) != SI_OK) return SI_SECTION_NOT_WANTED;
  Layout record{in, static_cast<uint8_t*>(block), work.used, 0};
  if (!lay_out_rrt(&record, s, length, region, v)) {
    dal_free(block);
    return SI_SECTION_MALFORMED;
  }
  si_notify(in, SI_NOTIFY_RRT, work.used, block);
  r->state = SI_RRT_ACQUIRED;
  si_table_stop(in, &r->filter);
  return SI_SECTION_HANDLED;
}

// ---- System time table ---------------------------------------------------------------------------

void si_stt_init(SiEngineInstance* in) {
  SiTableFilter& f = in->tables.stt;
  si_record_prepare(&f, 0x1FFB, 0xCD, si_stt_handler);
  f.mask[4] = 0x3F;
  f.match[4] = 0x01;
  in->stt_received = 0;
  std::memset(in->triggers, 0, sizeof in->triggers);
  for (SiTimer& t : in->timers) t.state = SI_TIMER_FREE;
  in->time_jump = nullptr;
}

uint32_t si_stt_start(SiEngineInstance* in) {
  if (in->tables.stt.active) return SI_OK;
  return si_table_start(in, &in->tables.stt);
}

uint32_t si_stt_stop(SiEngineInstance* in) { return si_table_stop(in, &in->tables.stt); }

uint32_t si_stt_handler(SiEngineInstance* in, SiFilterBinding* b, const uint8_t* s, uint32_t length,
                        uint32_t generation, uint32_t) {
  if (length < 20 || s[8] != 0 || length != si_section_length_field(s, 0x3FF) + 3) {
    return SI_SECTION_MALFORMED;
  }
  DalLockGuard g(&in->data_lock);
  if (si_section_stale(in, b, generation)) return SI_SECTION_STALE;
  si_psip_seen_set(in);
  const uint32_t time = uint32_t{s[9]} << 24 | uint32_t{s[10]} << 16 | uint32_t{s[11]} << 8 | s[12];
  void* block = nullptr;
  if (dal_alloc(&block, sizeof(SiSystemTime)) == SI_OK) {
    auto* t = static_cast<SiSystemTime*>(block);
    std::memset(t, 0, sizeof *t);
    t->gps_seconds = time;
    t->gps_utc_offset = s[13];
    t->daylight_saving = s[14] >> 7;
    t->ds_day = s[14] & 0x1F;
    t->ds_hour = s[15];
    si_notify(in, SI_NOTIFY_TIME, sizeof *t, block);
  }
  const uint32_t previous = in->system_time;
  in->gps_utc_offset = s[13];
  in->daylight_saving = static_cast<uint16_t>(s[14] << 8 | s[15]);
  in->system_time = time;
  if (in->stt_received && uint64_t{time} + 15 < previous && in->time_jump) in->time_jump(in);
  in->stt_received = 1;
  for (SiTrigger& t : in->triggers) {
    if (t.armed && t.gps_time <= time) {
      t.armed = 0;
      if (t.callback) t.callback(in);
    }
  }
  return SI_SECTION_HANDLED;
}
