// The middleware API's programme guide and composition entries (see
// tmw_api_epg.h).
#include "tvapp/TMW/QE/api/tmw_api_epg.h"

#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr const char* kFile = "tmw_api";
// The event database's answer when it holds nothing for a request.
constexpr int32_t kNoEvents = 77;
constexpr uint32_t kEndOfGpsTime = 0xFFFFFFFEu;

// The one list: Count records followed by their texts in one heap block.
struct EpgList {
  // Owns the records and every text they point to. Record copies given to callers keep pointing in
  // here, so their texts last only until the list is replaced or released.
  uint8_t* block = nullptr;
  uint16_t count = 0;
  // Number of the current list. It moves on with each successful build and release, which is how
  // handles from earlier lists are recognised and refused.
  uint32_t handle = 0;
};
// Shared by all callers: building a new list ends the previous one, whoever asked for it. The
// public entries reach it under the API mutex.
EpgList g_list;

// Events vary in length, so each one's size gives the distance in bytes to the next. Nothing marks
// the end of the chain; the walk has to be bounded by the event count.
const EDM_EVENT_INFO* next_event(const EDM_EVENT_INFO* e) {
  return reinterpret_cast<const EDM_EVENT_INFO*>(reinterpret_cast<const uint8_t*>(e) + e->size);
}

// The region-1 and region-2 rating words of an event's rating entries.
void fold_ratings(const EDM_EVENT_INFO& e, TMW_EVENT_INFO* out) {
  // Without ratings both words keep the zero they got when the block was cleared.
  if (!e.ratings) return;
  for (uint32_t i = 0; i < e.rating_count; ++i) {
    const EDM_INFO_RATING_ENTRY& r = e.ratings[i];
    const uint32_t value = r.value & 0xF;
    if (r.region == 1 && r.dimension <= 7) {
      // Each dimension has four bits, with dimension 0 at the top. Value 3 in dimension 2 is
      // shifted by 20 and gives 0x00300000. The bits are ORed in, so several dimensions add up,
      // which needs a word that starts at zero.
      out->Rating1 |= value << (28 - 4 * r.dimension);
    } else if (r.region == 2 && r.dimension <= 1) {
      // The rated dimension gets its value and the other one is filled with F: value 3 gives 0xF3
      // for dimension 0 and 0x3F for dimension 1. This is an assignment, so a later region-2 entry
      // replaces an earlier one.
      out->Rating2 = value << (4 * r.dimension) | 0xFu << (4 * (1 - r.dimension));
    }
  }
}

// Copies a text and ends it with a NUL, whatever the database's text held:
// the GUI reads titles and descriptions as C strings.
char* copy_text(char*& area, const char* text, uint16_t length) {
  char* at = area;
  if (text && length) std::memcpy(at, text, length);
  at[length] = '\0';
  // The caller's position moves past the text and its NUL, so the next text follows directly. An
  // empty or null text still takes one byte, matching the size computed in advance.
  area += length + 1u;
  return at;
}

// Leaves the handle alone; callers that must invalidate it advance it themselves. Calling this on
// an empty list does nothing harmful.
void free_list() {
  if (g_list.block) VyrCore_MemFree(g_list.block);
  g_list.block = nullptr;
  g_list.count = 0;
}

// Replaces the list by the events of the chain.
void fill_list(uint16_t count, const EDM_EVENT_INFO* first) {
  if (!first) count = 0;
  // The first pass only adds up sizes, and its sum has to match what the second pass writes. An
  // event with a 5-letter title and no description needs one record plus 6 and 1 bytes.
  uint32_t total = 0;
  const EDM_EVENT_INFO* e = first;
  for (uint16_t i = 0; i < count && e; ++i, e = next_event(e)) {
    total += sizeof(TMW_EVENT_INFO) + e->title_length + 1u + e->description_length + 1u;
  }
  // The old list goes before the new block is requested, so a failed allocation leaves an empty
  // list and not the old one.
  free_list();
  if (total == 0) return;
  g_list.block = static_cast<uint8_t*>(VyrCore_MemAlloc(total));
  if (!g_list.block) return;
  // Clearing is needed by the rating words, which are built up by ORing, and it leaves a null text
  // with a length as an empty string.
  std::memset(g_list.block, 0, total);
  auto* records = reinterpret_cast<TMW_EVENT_INFO*>(g_list.block);
  // The texts start behind the last record, which keeps the records contiguous and reachable by
  // index.
  char* area = reinterpret_cast<char*>(g_list.block + count * sizeof(TMW_EVENT_INFO));
  e = first;
  for (uint16_t i = 0; i < count; ++i, e = next_event(e)) {
    TMW_EVENT_INFO& r = records[i];
    r.StartTime = e->start;
    r.Duration = e->duration;
    r.TitleLength = e->title_length;
    r.Title = copy_text(area, e->title, e->title_length);
    r.DescriptionLength = e->description_length;
    r.Description = copy_text(area, e->description, e->description_length);
    r.HasCaptions = e->caption_count > 0 ? 1 : 0;
    fold_ratings(*e, &r);
  }
  // Set last, so the count is non-zero only when the block is complete.
  g_list.count = count;
}

int32_t failed(int32_t r, int32_t line, const char* text) { return tmw_call_failed(kFile, r, line, text); }

// Returns 0 for a usable window; otherwise it reports the failure under the caller's line and
// returns the code for the entry to pass on.
int32_t check_window(int32_t window, int32_t line) {
  const int32_t w = tmw_check_window(window);
  if (w != 0) tmw_report_error(w, tmw_module_handle(), kFile, line, "window( PresWin )");
  return w;
}

}  // namespace

// Takes no lock itself; the entries below call it with the API mutex held. On success the list is
// replaced and a new handle given out.
int32_t tmw_build_epg_list(int32_t major, int32_t minor, const struct tm* start_time, uint32_t duration,
                           uint16_t max_count, uint32_t* handle) {
  if (!handle || !start_time) return TMW_INVALID_ARGUMENT;
  TMW_SYSTEM_TIME gps{};
  tmw_time_to_gps(start_time, &gps);
  // All ones means "everything from the start time on". The length is cut so that start plus
  // duration ends at 0xFFFFFFFE and does not wrap: a start of 1000000000 gives 3294967294.
  if (duration == 0xFFFFFFFFu) duration = kEndOfGpsTime - gps.gpsSeconds;
  uint16_t count = 0;
  EDM_EVENT_INFO* chain = nullptr;
  const int32_t r = edm_agent_get_events(APP_MAIN, major, minor, gps.gpsSeconds, duration, max_count, &count, &chain);
  // No events counts as success with an empty list. Any other error leaves the previous list and
  // its handle usable.
  if (r == 0) {
    fill_list(count, chain);
  } else if (r == kNoEvents) {
    free_list();
  }
  // The texts have been copied by now, so the chain can go; it is freed whatever the result was.
  if (chain) VyrCore_MemFree(chain);
  if (r != 0 && r != kNoEvents) return tmw_map_result(static_cast<uint32_t>(r));
  ++g_list.handle;
  *handle = g_list.handle;
  return TMW_OK;
}

int32_t TMW_GetEpgEvents(int32_t major, int32_t minor, struct tm start_time, uint32_t max_count, uint32_t* handle) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return tmw_build_epg_list(major, minor, &start_time, 0xFFFFFFFFu, static_cast<uint16_t>(max_count), handle);
}

int32_t TMW_GetEpgEventsInWindow(int32_t major, int32_t minor, struct tm start_time, uint32_t duration,
                                 uint32_t* handle) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The time window is the limit here, so the event count is left at the largest 16-bit value.
  return tmw_build_epg_list(major, minor, &start_time, duration, 0xFFFF, handle);
}

int32_t TMW_GetEpgEventCount(uint32_t handle, uint16_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!count || handle != g_list.handle) return TMW_INVALID_ARGUMENT;
  *count = g_list.count;
  return TMW_OK;
}

int32_t TMW_GetEpgEvent(uint32_t handle, uint32_t index, TMW_EVENT_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  // A stale handle, an index past the end and an empty list all get the same answer.
  if (!info || handle != g_list.handle || index >= g_list.count || !g_list.block) return TMW_INVALID_ARGUMENT;
  // Only the record is copied. Its title and description still point into the list's block, so the
  // caller must not free them or use them after the list changes.
  std::memcpy(info, g_list.block + index * sizeof(TMW_EVENT_INFO), sizeof *info);
  return TMW_OK;
}

int32_t TMW_ReleaseEpgEvents(uint32_t handle) {
  AceMutexGuard lock(tmw_api_mutex());
  if (handle != g_list.handle) return TMW_INVALID_ARGUMENT;
  free_list();
  // Makes the handle just released invalid, so releasing it a second time is refused.
  ++g_list.handle;
  return TMW_OK;
}

int32_t TMW_SetEpgLanguage(const char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!language) return TMW_INVALID_ARGUMENT;
  char code[4] = {};
  // At most three characters fit beside the NUL: "eng" passes and a fourth letter is refused. The
  // bounded length also keeps the search from running past four bytes.
  if (strnlen(language, sizeof code) >= sizeof code) return TMW_INVALID_ARGUMENT;
  std::memcpy(code, language, std::strlen(language));
  nvs_agent_set_item(tmw_module_handle(), TMW_ITEM_EPG_LANGUAGE, code);
  return TMW_OK;
}

int32_t TMW_GetEpgLanguage(char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!language) return TMW_INVALID_ARGUMENT;
  // No size goes along with the buffer, so the caller has to provide room for the stored code and
  // its NUL.
  nvs_agent_get_item(tmw_module_handle(), TMW_ITEM_EPG_LANGUAGE, language);
  return TMW_OK;
}

int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info) {
  if (!info) return TMW_INVALID_ARGUMENT;
  *info = nullptr;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The -2 pair is a marker: if it is still there after a successful call, no channel was
  // delivered and the entry answers with an error.
  CmChannelKey channel{-2, -2};
  int32_t r = channel_agent_get_current_channel(APP_MAIN, &channel);
  if (r != 0) return r;
  if (channel.major == -2 && channel.minor == -2) return TMW_ERROR;
  int32_t analog = 0;
  r = channel_agent_is_analog(APP_MAIN, channel.major, channel.minor, &analog);
  if (r != 0) return r;
  // Analogue channels take their event from the caption agent, whose rating is converted before it
  // is handed out.
  if (analog) {
    cc_agent_get_current_event_info(APP_MAIN, info);
    if (*info) (*info)->Rating1 = tmw_normalize_xds_rating((*info)->Rating1);
    return TMW_OK;
  }
  psip_agent_get_event_info(APP_MAIN, info);
  // A digital channel without a PSIP event falls back to the caption agent. Success does not
  // promise an event: the pointer can still be null and has to be tested.
  if (!*info) cc_agent_get_current_event_info(APP_MAIN, info);
  return TMW_OK;
}

// ---- Composition ------------------------------------------------------------------------------

int32_t TMW_RegisterSurface(int32_t window, PmcmSurface* surface) {
  AceMutexGuard lock(tmw_api_mutex());
  // The window is checked before it is translated into a path, here and in the three entries that
  // follow.
  if (int32_t w = check_window(window, __LINE__)) return w;
  if (!surface) return TMW_INVALID_ARGUMENT;
  const int32_t r = pmcm_agent_register_surface(tmw_window_to_path(window), surface);
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_register_surface( focus , pSurface )");
  return TMW_OK;
}

int32_t TMW_LockSurface(int32_t window, PmcmSurface* surface, uint32_t lock_flag) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = check_window(window, __LINE__)) return w;
  // Only 0 and 1 are accepted as the flag; anything larger is refused before the composition agent
  // is called.
  if (!surface || lock_flag > 1) return TMW_INVALID_ARGUMENT;
  const int32_t r = pmcm_agent_lock_surface(tmw_window_to_path(window), surface, static_cast<int32_t>(lock_flag));
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_lock_surface( focus , pSurface , Lock )");
  return TMW_OK;
}

int32_t TMW_StartComposition(int32_t window) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = check_window(window, __LINE__)) return w;
  const int32_t r = pmcm_agent_start(tmw_window_to_path(window));
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_start( focus )");
  return TMW_OK;
}

int32_t TMW_StopComposition(int32_t window) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = check_window(window, __LINE__)) return w;
  const int32_t r = pmcm_agent_stop(tmw_window_to_path(window));
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_stop( focus )");
  return TMW_OK;
}

void tmw_epg_HostReset() {
  free_list();
  // Numbering starts over at 0, the state before the first build, in which handle 0 matches an
  // empty list.
  g_list.handle = 0;
}
