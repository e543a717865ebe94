// The guide's test support (guide_testing.h).
#include "tvapp/gui/guide/guide_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/gui/guide/guide_data.h"
#include "tvapp/gui/kit/kit_string.h"

namespace guidetest {

Database g_db;

// Gives a time on one fixed day, so tests differ in hour and minute only. The week day and year
// day are filled in by hand, not computed, and must change together with the date.
struct tm at(int32_t hour, int32_t minute) {
  struct tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 19;
  t.tm_wday = 6;
  t.tm_yday = 352;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

void reset() {
  g_db = Database{};
  // The default values come first, since assigning a new Database also wipes the clock set next.
  g_db.now = at(20, 30);
}

void reset_list() { tmw_epg_HostReset(); }

void back_to_back(const std::vector<int32_t>& minutes, const std::string& prefix) {
  g_db.events.clear();
  // Minutes after 20:00, so the first event starts at 20:30, the clock that reset() sets. With the
  // minutes {30, 60} and the prefix P the events are P30 at 20:30 for 1800 seconds and P60 at
  // 21:00 for 3600.
  int32_t start = 30;
  for (int32_t m : minutes) {
    g_db.events.push_back(
        {20 + start / 60, start % 60, static_cast<uint32_t>(m) * 60, prefix + std::to_string(start), ""});
    start += m;
  }
}

bool hold_events(Guide::DataSource* source, int32_t major, int32_t minor, uint16_t n) {
  // The old list is gone even when the query below fails and false is returned. The new one is
  // stored past DataSource_Load, so Count is the number of events with no placeholder added.
  DataSource_Release(source);
  uint32_t handle = 0;
  uint16_t count = 0;
  if (TMW_GetEpgEvents(major, minor, at(20, 30), n, &handle) != 0 || TMW_GetEpgEventCount(handle, &count) != 0)
    return false;
  source->Handle = handle;
  source->Count = count;
  source->Position = 0;
  return true;
}

std::string text(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

namespace {

// The region-1 entries whose folding gives the word, and the region-2 entry of the Canadian word.
std::vector<EDM_INFO_RATING_ENTRY> ratings_of(const Event& e) {
  std::vector<EDM_INFO_RATING_ENTRY> out;
  for (uint32_t d = 0; d < 8; ++d) {
    // Takes the word apart from the top hex digit down: 0x30001000 gives dimension 0 with value 3
    // and dimension 4 with value 1. A zero digit gives no entry.
    const uint32_t v = (e.us >> (28 - 4 * d)) & 0xF;
    if (v) out.push_back({1, d, v, {}});
  }
  // 0xF2 becomes dimension 0 with level 2, and 0x5F dimension 1 with level 5. The second test
  // leaves out words the first has taken, so at most one entry is added; a word with no 0xF digit
  // adds none.
  if ((e.canadian & 0xF0) == 0xF0) out.push_back({2, 0, e.canadian & 0xF, {}});
  if ((e.canadian & 0x0F) == 0x0F && (e.canadian & 0xF0) != 0xF0) out.push_back({2, 1, e.canadian >> 4, {}});
  return out;
}

// The database's answer: one heap block of records, each followed by its ratings and texts.
EDM_EVENT_INFO* chain(const std::vector<Event>& events) {
  // A first pass measures the records and a second fills them, so that everything fits one
  // allocation and one free releases it all.
  uint32_t total = 0;
  std::vector<uint32_t> sizes;
  for (const Event& e : events) {
    // The 2 at the end makes room for the terminators of the title and the description.
    uint32_t size = sizeof(EDM_EVENT_INFO) +
                    static_cast<uint32_t>(ratings_of(e).size() * sizeof(EDM_INFO_RATING_ENTRY)) +
                    static_cast<uint32_t>(e.title.size() + e.description.size()) + 2;
    // Rounded up to a multiple of four, 101 to 104 for example, so that every record starts at
    // such an offset in the block.
    size = (size + 3) & ~3u;
    sizes.push_back(size);
    total += size;
  }
  if (total == 0) return nullptr;
  auto* block = static_cast<uint8_t*>(VyrCore_MemAlloc(total));
  if (!block) return nullptr;
  // Fields not set below, and the padding behind the texts, read as 0.
  std::memset(block, 0, total);
  uint8_t* p = block;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    auto* r = reinterpret_cast<EDM_EVENT_INFO*>(p);
    uint8_t* q = p + sizeof(EDM_EVENT_INFO);
    r->start = at(e.hour, e.minute);
    r->duration = e.duration;
    r->caption_count = e.captions;
    const std::vector<EDM_INFO_RATING_ENTRY> rs = ratings_of(e);
    r->rating_count = static_cast<uint16_t>(rs.size());
    // Set even when there are no ratings; it then points at the title, so rating_count has to be
    // looked at first.
    r->ratings = reinterpret_cast<EDM_INFO_RATING_ENTRY*>(q);
    for (const EDM_INFO_RATING_ENTRY& x : rs) {
      std::memcpy(q, &x, sizeof x);
      q += sizeof x;
    }
    r->title = reinterpret_cast<char*>(q);
    // The length counts the terminator and is kept in eight bits, so a test title may have at most
    // 254 characters.
    r->title_length = static_cast<uint8_t>(e.title.size() + 1);
    std::memcpy(q, e.title.c_str(), e.title.size() + 1);
    q += e.title.size() + 1;
    r->description = reinterpret_cast<char*>(q);
    r->description_length = static_cast<uint16_t>(e.description.size() + 1);
    std::memcpy(q, e.description.c_str(), e.description.size() + 1);
    // The distance to the next record, kept in 16 bits; the same value moves p on.
    r->size = static_cast<uint16_t>(sizes[i]);
    p += sizes[i];
  }
  return reinterpret_cast<EDM_EVENT_INFO*>(block);
}

// Counts minutes from the day of the month, so 20:30 on the 19th is (19 * 24 + 20) * 60 + 30 =
// 28590. Differences hold only within one month.
int64_t minutes_of(const struct tm& t) { return (t.tm_mday * 24 + t.tm_hour) * 60 + t.tm_min; }

}  // namespace

}  // namespace guidetest

using guidetest::g_db;

VYR_STANDIN(int32_t, tmw_is_ready, ()) { return 1; }

// The events still running at or starting after the query's start, at most its maximum count.
VYR_STANDIN(int32_t, edm_agent_get_events,
            (int32_t, int32_t major, int32_t minor, uint32_t, uint32_t, uint32_t max_count, uint16_t* count,
             EDM_EVENT_INFO** first)) {
  // Counted and recorded before a refusal, so a test can see the query that was refused.
  ++g_db.queries;
  g_db.last_max = static_cast<uint16_t>(max_count);
  g_db.last_major = major;
  g_db.last_minor = minor;
  if (count) *count = 0;
  if (first) *first = nullptr;
  if (g_db.query_answer != 0) return g_db.query_answer;
  std::vector<guidetest::Event> found;
  const int64_t now = guidetest::minutes_of(g_db.now);
  for (const guidetest::Event& e : g_db.events) {
    const int64_t start = guidetest::minutes_of(guidetest::at(e.hour, e.minute));
    // Judged by g_db.now; the start arguments are not read. An event that ends exactly now is
    // dropped: 20:00 for 1800 seconds is over at 20:30.
    if (start + e.duration / 60 <= now) continue;
    // A maximum of 0 counts as 1. Events are taken in the order the test listed them, so they have
    // to be listed by start time.
    if (found.size() >= (max_count ? max_count : 1)) break;
    found.push_back(e);
  }
  // Nothing found is an answer other than 0, with the count at 0 and the first record null.
  if (found.empty()) return 77;
  *count = static_cast<uint16_t>(found.size());
  *first = guidetest::chain(found);
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetLocalTime, (struct tm* local)) {
  if (!local) return 2;
  *local = g_db.now;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetVideoProperties, (int32_t window, TMW_VIDEO_PROPERTIES* properties)) {
  // Journalled before the answer is chosen, so refused calls show up in the journal too.
  steps::step("TMW_GetVideoProperties", static_cast<uint32_t>(window));
  if (g_db.video_answer != 0 || !properties) return g_db.video_answer ? g_db.video_answer : 2;
  *properties = TMW_VIDEO_PROPERTIES{};
  properties->width = g_db.width;
  properties->height = g_db.height;
  properties->scan = g_db.scan;
  properties->frameRate = g_db.frame_rate;
  properties->pcSignal = static_cast<uint8_t>(g_db.pc_signal);
  properties->videoPresent = 1;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetSignalQuality, (int32_t window, uint32_t* quality)) {
  steps::step("TMW_GetSignalQuality", static_cast<uint32_t>(window));
  if (g_db.quality_answer != 0 || !quality) return g_db.quality_answer ? g_db.quality_answer : 2;
  *quality = g_db.quality;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetCurrentAudioServiceInfo, (int32_t window, TMW_CURRENT_AUDIO_SERVICE_INFO* info)) {
  steps::step("TMW_GetCurrentAudioServiceInfo", static_cast<uint32_t>(window));
  if (g_db.audio_answer != 0 || !info) return g_db.audio_answer ? g_db.audio_answer : 2;
  *info = TMW_CURRENT_AUDIO_SERVICE_INFO{};
  info->ChannelInfo = g_db.channel_info;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetAudioDecodeMode, (int32_t window, uint32_t* mode)) {
  steps::step("TMW_GetAudioDecodeMode", static_cast<uint32_t>(window));
  if (g_db.decode_answer != 0 || !mode) return g_db.decode_answer ? g_db.decode_answer : 2;
  *mode = g_db.decode_mode;
  return 0;
}

// One heap block: the header and its entries right behind it.
VYR_STANDIN(int32_t, TMW_GetCurrentRating, (int32_t window, TMW_RATING_INFO** rating)) {
  steps::step("TMW_GetCurrentRating", static_cast<uint32_t>(window));
  if (!rating) return 2;
  *rating = nullptr;
  if (g_db.rating_answer != 0) return g_db.rating_answer;
  const uint32_t n = static_cast<uint32_t>(g_db.rating.size());
  auto* block = static_cast<uint8_t*>(VyrCore_MemAlloc(sizeof(TMW_RATING_INFO) + n * sizeof(TMW_RATING_ENTRY)));
  if (!block) return 2;
  std::memset(block, 0, sizeof(TMW_RATING_INFO) + n * sizeof(TMW_RATING_ENTRY));
  auto* info = reinterpret_cast<TMW_RATING_INFO*>(block);
  info->count = n;
  // A rating without entries is still a success, with a count of 0 and no entry pointer.
  info->entries = n ? reinterpret_cast<TMW_RATING_ENTRY*>(block + sizeof(TMW_RATING_INFO)) : nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    // Copies at most the field's size less one; the zeroed block supplies the terminator when a
    // text is cut.
    std::strncpy(info->entries[i].dimensionName, g_db.rating[i].first.c_str(),
                 sizeof info->entries[i].dimensionName - 1);
    std::strncpy(info->entries[i].levelText, g_db.rating[i].second.c_str(), sizeof info->entries[i].levelText - 1);
  }
  *rating = info;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetCurrentChannelInfo, (int32_t window, TMW_CURRENT_CHANNEL_INFO* info)) {
  steps::step("TMW_GetCurrentChannelInfo", static_cast<uint32_t>(window));
  if (g_db.channel_info_answer != 0 || !info) return g_db.channel_info_answer ? g_db.channel_info_answer : 2;
  *info = TMW_CURRENT_CHANNEL_INFO{};
  info->rating1 = g_db.on_air_us;
  info->rating2 = g_db.on_air_canadian;
  info->hasCaptions = g_db.on_air_captions;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetPathProperty, (int32_t window, uint32_t property, int32_t value)) {
  steps::step("TMW_SetPathProperty", static_cast<uint32_t>(window), property, static_cast<uint32_t>(value));
  // Only property 63 of window 0 is remembered; other writes succeed, are dropped, and read back
  // as 0.
  if (window == 0 && property == 63) g_db.path63 = value;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetPathProperty, (int32_t window, uint32_t property, int32_t* value)) {
  if (!value) return 2;
  *value = window == 0 && property == 63 ? g_db.path63 : 0;
  return 0;
}
