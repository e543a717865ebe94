// The line-21 extended data service's programmes and advisories in the
// event database: one event per programme (key 1 the current, 2 the
// future one), its description rows as the event's text, and the
// advisory word turned into rating entries.
#include <cstring>

#include "tvapp/TMW/EDM/edm_internal.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// The most one word can yield: system 2 gives one entry for the level and four for the flags 0x10,
// 0x08, 0x04 and 0x01. The writer does not check bounds, so a new entry there needs a larger
// number here.
constexpr uint32_t kMaxRatings = 5;
// Half an hour in seconds: the default and the shortest duration, matching the slot that xds_start
// rounds to.
constexpr uint32_t kSlot = 1800;
constexpr const char kEnglish[4] = "eng";

// The rating entries of an advisory word (system in bits 16-23, level in
// bits 8-15, content flags in bits 0-7); the number of entries.
uint32_t xds_ratings(uint32_t word, EDM_RATING* out) {
  const uint32_t system = (word >> 16) & 0xFF;
  const uint32_t level = (word >> 8) & 0xFF;
  const uint32_t flags = word & 0xFF;
  uint32_t n = 0;
  auto put = [&](uint32_t region, uint32_t dimension, uint32_t value) { out[n++] = {region, dimension, value}; };
  // An unknown system falls through to no entries, which callers must accept as a normal result.
  switch (word ? system : 0) {
    // Levels 0 to 6 map to 1 to 7, and anything higher to 8.
    case 1: put(1, 7, level <= 6 ? level + 1 : 8); break;
    case 2:
      if (level == 1) {
        put(1, 5, 1);
      } else if (level == 2) {
        put(1, 5, 2);
      } else if (level >= 3 && level <= 6) {
        // Levels 3 to 6 become 2 to 5. Levels 1 and 2 go to dimension 5 instead, and any other
        // level counts as 1 on dimension 0.
        put(1, 0, level - 1);
      } else {
        put(1, 0, 1);
      }
      // This flag stands alone: when it is set the other four are ignored.
      if (flags & 0x02) {
        put(1, 6, 1);
      } else {
        if (flags & 0x10) put(1, 1, 1);
        if (flags & 0x08) put(1, 2, 1);
        if (flags & 0x04) put(1, 3, 1);
        if (flags & 0x01) put(1, 4, 1);
      }
      break;
    // An out-of-range level still makes an entry, with value 0.
    case 3: put(2, 0, level >= 1 && level <= 6 ? level : 0); break;
    case 4: put(2, 1, level >= 1 && level <= 5 ? level : 0); break;
    default: break;
  }
  return n;
}

// Date and time count only when time_valid is 1, and the length only when length_valid is set. An
// empty title is refused in every case.
bool valid(const EDM_XDS_PROGRAM* p, uint32_t title_length) {
  if (p->time_valid == 1 && (p->start_minute >= 60 || p->start_hour >= 24 || p->start_day < 1 || p->start_day > 31 ||
                             p->start_month < 1 || p->start_month > 12)) {
    return false;
  }
  if (p->length_valid && (p->length_minutes >= 60 || p->length_hours >= 64)) return false;
  return title_length > 0;
}

// Start time and whether the programme gave it.
void xds_start(const EDM_XDS_PROGRAM* p, uint32_t* start, uint32_t* given) {
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  struct tm local{};
  tmw_gps_to_local_tm(now.gpsSeconds, &local);
  TMW_SYSTEM_TIME out{};
  // Only a current programme without a valid time gets the slot start in the else branch.
  if (!p->current || p->time_valid) {
    // tm_mon counts from 0, the programme's month from 1.
    const int32_t current_month = local.tm_mon + 1;
    int32_t month = p->start_month;
    if (month == 0) {
      month = 1;
    } else if (month + 1 == current_month) {
      month = current_month;
    }
    TMW_XDS_TIME t{};
    t.minute = static_cast<uint8_t>(p->start_minute);
    t.hour = static_cast<uint8_t>(p->start_hour);
    t.day = static_cast<uint8_t>(p->start_day);
    t.month = static_cast<uint8_t>(month);
    t.unused = 1;
    // tm_year counts from 1900, so this gives years since 1990: 2019 is 119 and becomes 29.
    t.year = static_cast<uint8_t>(local.tm_year - 90);
    t.flags = static_cast<uint8_t>(now.dsStatus);
    tmw_xds_time_to_gps(&t, &out);
    *given = 1;
  } else {
    // Back to the start of the running half hour: 20:17 becomes 20:00 and 20:45 becomes 20:30.
    local.tm_min = local.tm_min < 30 ? 0 : 30;
    local.tm_sec = 0;
    tmw_time_to_gps(&local, &out);
    *given = 0;
  }
  *start = out.gpsSeconds;
}

}  // namespace

// Stores the event first and its description second, as two blocks that the database takes over.
// Bad input is refused before anything is allocated. If the second step fails, the error is
// returned although the event is already stored.
int32_t EDM_UpdateXDSInfo(uint32_t handle, const CmChannelKey* channel, const EDM_XDS_PROGRAM* program) {
  if (!channel || !program) return EDM_ERR_NULL;
  // strnlen, because a title may fill its array without a closing zero.
  const uint32_t title_length = static_cast<uint32_t>(strnlen(program->title, sizeof program->title));
  if (!valid(program, title_length)) return EDM_ERR_XDS_RECORD;

  EDM_RATING ratings[kMaxRatings];
  const uint32_t nr = xds_ratings(program->rating, ratings);
  const uint32_t ncc = program->captions == 1 ? 1 : 0;
  const uint32_t size = 208 + title_length;
  auto* e = static_cast<EDM_EVENT*>(VyrCore_MemAlloc(size));
  if (!e) return EDM_ERR_NO_MEMORY;
  std::memset(e, 0, size);
  e->major = channel->major;
  e->minor = channel->minor;
  // With one fixed key per role, a new current programme replaces the previous one on that
  // channel.
  e->event_key = program->current ? EDM_XDS_KEY_CURRENT : EDM_XDS_KEY_FUTURE;
  // The cursor runs through the same block: caption entry, ratings, then title. The event's
  // pointers aim into it, so all of it is freed as one.
  auto* at = reinterpret_cast<uint8_t*>(e + 1);
  if (ncc) {
    e->flags |= EDM_EVENT_FLAG_CAPTIONS;
    e->cc_count = 1;
    e->cc = reinterpret_cast<EDM_CC_SERVICE*>(at);
    std::memcpy(e->cc->language, kEnglish, sizeof kEnglish);
    e->cc->service_number = 1;
    at += sizeof(EDM_CC_SERVICE);
  }
  e->ratings.major = channel->major;
  e->ratings.minor = channel->minor;
  if (nr) {
    e->flags |= EDM_EVENT_FLAG_RATINGS;
    e->ratings.count = nr;
    e->ratings.entries = reinterpret_cast<EDM_RATING*>(at);
    std::memcpy(at, ratings, nr * sizeof(EDM_RATING));
    at += nr * sizeof(EDM_RATING);
  }
  e->title_present = 1;
  e->title = reinterpret_cast<ACE_MSS*>(at);
  edm_put_text(at, kEnglish, program->title, title_length);
  xds_start(program, &e->start_time, &e->programme_given_start);
  const uint32_t length = program->length_hours * 3600u + program->length_minutes * 60u;
  // A length of 20 minutes, 1200 seconds, is raised to 1800; one hour stays 3600.
  e->duration = program->length_valid && length >= kSlot ? length : kSlot;
  // Copied now, because the event belongs to the store after the call and may already be freed.
  const uint32_t key = e->event_key;
  const int32_t r = EDM_StoreEventInfo(handle, size, e);
  if (r != EDM_OK) return r;

  char description[8 * 36];
  uint32_t n = 0;
  for (const auto& row : program->description) {
    const size_t len = strnlen(row, sizeof row);
    // The first empty row ends the description, even if later rows hold text. Rows are joined
    // without a separator.
    if (len == 0) break;
    std::memcpy(description + n, row, len);
    n += static_cast<uint32_t>(len);
  }
  if (n == 0) return EDM_OK;
  // The text is padded to a multiple of four: 17 characters take 20 bytes.
  const uint32_t text_size = sizeof(EDM_EXTENDED_TEXT) + 36 + ((n + 3) & ~3u);
  auto* t = static_cast<EDM_EXTENDED_TEXT*>(VyrCore_MemAlloc(text_size));
  if (!t) return EDM_ERR_NO_MEMORY;
  std::memset(t, 0, text_size);
  t->major = channel->major;
  t->minor = channel->minor;
  // The event's key ties the text to it; channel_text stays 0, which marks it as an event's text.
  t->event_key = key;
  t->text = reinterpret_cast<ACE_MSS*>(t + 1);
  edm_put_text(t + 1, kEnglish, description, n);
  return EDM_StoreExtendedInfo(handle, text_size, t);
}

int32_t EDM_UpdateXDSRatings(uint32_t handle, const CmChannelKey* channel, uint32_t advisory) {
  if (!channel) return EDM_ERR_NULL;
  EDM_RATING entries[kMaxRatings];
  const uint32_t n = xds_ratings(advisory, entries);
  // Without entries the record is just its header with a count of 0, and it is still handed on, so
  // it can replace an earlier advisory.
  const uint32_t size = sizeof(EDM_RATINGS) + n * sizeof(EDM_RATING);
  auto* r = static_cast<EDM_RATINGS*>(VyrCore_MemAlloc(size));
  if (!r) return EDM_ERR_NO_MEMORY;
  std::memset(r, 0, size);
  r->major = channel->major;
  r->minor = channel->minor;
  r->count = n;
  r->entries = n ? reinterpret_cast<EDM_RATING*>(r + 1) : nullptr;
  if (n) std::memcpy(r->entries, entries, n * sizeof(EDM_RATING));
  return EDM_UpdateCurrentEventRatings(handle, r, size);
}
