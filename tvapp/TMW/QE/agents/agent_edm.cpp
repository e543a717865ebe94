// The event database agent (see agent_edm.h).
#include "tvapp/TMW/QE/agents/agent_edm.h"

#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_os.h"

namespace {

// Tag passed with __LINE__ to qe_report_error, so a reported failure can be traced to its call
// here.
constexpr const char* kFile = "agent_edm";

constexpr uint32_t kEpgInfoUpdated = 22;
// One instance slot per path at most; this sizes p_handles and is the cap applied by
// instance_count.
constexpr uint32_t kMaxInstances = APP_PATHS;

struct EdmHandle {
  uint32_t handle;
};

// Ties a path to a slot of p_handles. The index is stored rather than the handle, so path_handle
// reads the handle afresh on each lookup.
struct PathRecord {
  int32_t handleIdx;  // the database instance of the path, -1 for none
  int32_t standby;
  int32_t unused;
};

// A handle of 0 marks a slot with no instance. Static storage starts out zeroed, and
// edm_agent_terminate relies on that to skip slots that were never filled.
EdmHandle p_handles[kMaxInstances];
PathRecord g_paths[APP_PATHS] = {{-1, 1, 0}, {-1, 1, 0}};

bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

// The profile's count is capped at the table size, so loops bounded by this function stay inside
// p_handles. It is read anew on each call, so the result follows the profile.
uint32_t instance_count() {
  const uint32_t n = profile_agent_get_instance_counts()[PROFILE_EDM];
  return n < kMaxInstances ? n : kMaxInstances;
}

// The database handle of the guide's queries: the instance of the first
// path that shows a tuner; 0 when none does.
uint32_t query_handle(uint32_t* app) {
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    // The first path with source type 1 settles the answer: if it has no instance the result is 0,
    // and later paths are not tried. The app handle is written just before that return, so it is
    // meaningful whenever a nonzero handle comes back.
    if (source_agent_get_current_source_type(path) != 1) continue;
    *app = qe_app_handle(path);
    const int32_t idx = g_paths[path].handleIdx;
    return idx >= 0 && static_cast<uint32_t>(idx) < instance_count() ? p_handles[idx].handle : 0;
  }
  return 0;
}

uint32_t path_handle(int32_t path) {
  if (!valid_path(path)) return 0;
  const int32_t idx = g_paths[path].handleIdx;
  // The sign test must come before the cast, because -1 would turn into 4294967295. The bound also
  // rejects an index that the profile's count no longer covers.
  return idx >= 0 && static_cast<uint32_t>(idx) < instance_count() ? p_handles[idx].handle : 0;
}

}  // namespace

// Creates each instance and puts it straight into standby, which matches the standby value of 1 in
// the path records. A failure returns at once and leaves the instances already made in p_handles,
// where edm_agent_terminate can find them.
int32_t edm_agent_init(const uint32_t*) {
  for (uint32_t i = 0; i < instance_count(); ++i) {
    int32_t r = EDM_Initialize(static_cast<uint32_t>(edm_instances(i)), &p_handles[i].handle);
    if (r != 0) {
      qe_report_error(r, 0, kFile, __LINE__, "EDM_Initialize(edm_instances[i], ( & p_handles[ i ].handle ) )");
      return r;
    }
    r = EDM_Standby(p_handles[i].handle, 1);
    if (r != 0) {
      qe_report_error(r, p_handles[i].handle, kFile, __LINE__, "EDM_Standby( p_handles[ i ].handle, TRUE )");
      return r;
    }
    Ace_NullHook(1, p_handles[i].handle);
  }
  // No path has an instance after this. Lookups by path give 0 until edm_agent_set_input_path
  // assigns one.
  for (PathRecord& p : g_paths) p = {-1, 1, 0};
  return 0;
}

// Stops at the first failure. The failing handle stays in its slot while those already terminated
// are 0, so a repeated call resumes with the ones that remain.
int32_t edm_agent_terminate() {
  for (uint32_t i = 0; i < kMaxInstances; ++i) {  // every instance made, whatever the profile says now
    if (p_handles[i].handle == 0) continue;
    const int32_t r = EDM_Terminate(p_handles[i].handle);
    if (r != 0) {
      qe_report_error(r, p_handles[i].handle, kFile, __LINE__, "EDM_Terminate( p_handles[ i ].handle )");
      return r;
    }
    p_handles[i].handle = 0;
  }
  return 0;
}

// The requested state is recorded for the paths before any engine call, so the records hold it
// even when a call fails. Instances after the failing one are not switched.
int32_t edm_agent_standby(int32_t enable) {
  for (PathRecord& p : g_paths) p.standby = enable ? 1 : 0;
  for (uint32_t i = 0; i < instance_count(); ++i) {
    const int32_t r = EDM_Standby(p_handles[i].handle, enable);
    if (r != 0) {
      qe_report_error(r, p_handles[i].handle, kFile, __LINE__, "EDM_Standby( p_handles[ i ].handle, enable )");
      return r;
    }
  }
  return 0;
}

int32_t edm_agent_set_input_path(const PathSource& source) {
  const int32_t path = source.path;
  // Any tuner source is given instance 0, so two tuner paths share one database. Other sources
  // detach the path with -1.
  if (valid_path(path)) g_paths[path].handleIdx = source.tuner ? 0 : -1;
  return 0;
}

// Exchanges the instance indexes alone; the handles stay in their slots. With main at 0 and
// PIP/POP at -1, main ends at -1 and PIP/POP at 0, so path_handle then gives 0 for main.
void edm_agent_swap_paths() {
  const int32_t idx = g_paths[APP_MAIN].handleIdx;
  g_paths[APP_MAIN].handleIdx = g_paths[APP_PIPPOP].handleIdx;
  g_paths[APP_PIPPOP].handleIdx = idx;
}

// ---- Queries ---------------------------------------------------------------------------------

int32_t edm_agent_get_events(int32_t, int32_t major, int32_t minor, uint32_t start, uint32_t span, uint32_t max_count,
                             uint16_t* count, EDM_EVENT_INFO** first) {
  // Outputs are cleared before any early return. A result of 0 also covers the case of no usable
  // instance, so callers must look at the count or pointer to learn whether there is data.
  if (count) *count = 0;
  if (first) *first = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const CmChannelKey vc{major, minor};
  const int32_t r = EDM_GetEvents(handle, &vc, start, span, max_count, count, first);
  if (r != 0) {
    qe_report_error(
        r, app, kFile, __LINE__,
        "EDM_GetEvents( p_handles[ handleIdx ].handle , vc , startTime , timeSpan , MaxEvents, numOfEntries , "
        "firstEvent )");
  }
  return r;
}

int32_t edm_agent_get_current_virtual_channel(int32_t, uint16_t* count, EDM_CHANNEL_INFO** channels) {
  if (count) *count = 0;
  if (channels) *channels = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const int32_t r = EDM_GetCurrentVirtualChannel(handle, count, channels);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__,
                    "EDM_GetCurrentVirtualChannel( p_handles[ handleIdx ].handle, count, channels )");
  return r;
}

int32_t edm_agent_get_next_virtual_channel(int32_t, const CmChannelKey* last, uint16_t* count,
                                           EDM_CHANNEL_INFO** channel) {
  if (count) *count = 0;
  if (channel) *channel = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const int32_t r = EDM_GetNextVirtualChannel(handle, last, count, channel);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__,
                    "EDM_GetNextVirtualChannel( p_handles[ handleIdx ].handle, lastVc, count, vc )");
  return r;
}

int32_t edm_agent_get_virtual_channel(int32_t, const CmChannelKey* channel, uint16_t* count,
                                      EDM_CHANNEL_INFO** channels) {
  if (count) *count = 0;
  if (channels) *channels = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const int32_t r = EDM_GetVirtualChannel(handle, channel, count, channels);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__,
                    "EDM_GetVirtualChannel( p_handles[ handleIdx ].handle, vc, count, channels )");
  return r;
}

int32_t edm_agent_get_current_event(int32_t, const CmChannelKey* channel, uint16_t* count, EDM_EVENT_INFO** event) {
  if (count) *count = 0;
  if (event) *event = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const int32_t r = EDM_GetCurrentEvent(handle, channel, count, event);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__, "EDM_GetCurrentEvent( p_handles[ handleIdx ].handle, vc, count, event )");
  return r;
}

int32_t edm_agent_get_current_cc_services(int32_t, int32_t major, int32_t minor, uint16_t* count,
                                          EDM_SERVICE_LIST** services) {
  if (count) *count = 0;
  if (services) *services = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const CmChannelKey vc{major, minor};
  const int32_t r = EDM_GetCurrentCcServices(handle, &vc, count, services);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__,
                    "EDM_GetCurrentCcServices( p_handles[ handleIdx ].handle, &vc, count, services )");
  return r;
}

int32_t edm_agent_get_current_ratings(int32_t, int32_t major, int32_t minor, uint16_t* count,
                                      EDM_SERVICE_LIST** ratings) {
  if (count) *count = 0;
  if (ratings) *ratings = nullptr;
  uint32_t app = 0;
  const uint32_t handle = query_handle(&app);
  if (!handle) return 0;
  const CmChannelKey vc{major, minor};
  const int32_t r = EDM_GetCurrentRatings(handle, &vc, count, ratings);
  if (r != 0)
    qe_report_error(r, app, kFile, __LINE__,
                    "EDM_GetCurrentRatings( p_handles[ handleIdx ].handle, &vc, count, ratings )");
  return r;
}

// Unlike the queries above, this writes to the instance of the given path, so the path must be
// valid, on the tuner and have an instance. Otherwise the update is dropped and 0 is returned.
int32_t edm_agent_update_xds_ratings(int32_t path, int32_t major, int32_t minor, uint32_t advisory) {
  if (!valid_path(path) || !tmw_is_tuner_path(path)) return 0;
  const uint32_t handle = path_handle(path);
  if (!handle) return 0;
  const CmChannelKey channel{major, minor};
  const int32_t r = EDM_UpdateXDSRatings(handle, &channel, advisory);
  if (r != 0)
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__,
                    "EDM_UpdateXDSRatings(p_handles[ handleIdx ].handle, &channel, xdsRatings)");
  return r;
}

// The level is set on instance 0 whichever path is given; the path serves just to pick the app
// handle for the error report.
int32_t edm_agent_set_current_level(int32_t path, uint32_t level) {
  const int32_t r = EDM_SetCurrentLevel(p_handles[0].handle, level);
  if (r != 0)
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__, "EDM_SetCurrentLevel( p_handles[ 0 ].handle, level )");
  return r;
}

int32_t edm_agent_get_current_level(int32_t path, uint32_t* level) {
  const int32_t r = EDM_GetCurrentLevel(p_handles[0].handle, level);
  if (r != 0)
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__, "EDM_GetCurrentLevel( p_handles[ 0 ].handle, level )");
  return r;
}

// Clears instance 0 for any path. As tuner paths share that instance, the data goes for all of
// them.
int32_t edm_agent_clear_database(int32_t path) {
  const int32_t r = EDM_ClearDatabase_SingleInstance(p_handles[0].handle);
  if (r != 0)
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__,
                    "EDM_ClearDatabase_SingleInstance( p_handles[ 0 ].handle)");
  return r;
}

// ---- Engine events --------------------------------------------------------------------------

int32_t edm_agent_update_xds(int32_t path, const void* payload) {
  if (!valid_path(path) || !payload || !tmw_is_tuner_path(path)) return 0;
  uint32_t transaction = 0;
  // The payload begins with the transaction id. It is copied out because an untyped pointer
  // promises no alignment for a direct read.
  std::memcpy(&transaction, payload, sizeof transaction);
  // Data whose id is not the path's current transaction is dropped quietly, before it could be
  // filed under the channel looked up next.
  if (transaction != qe_get_current_transaction_id(path)) return 0;
  CmChannelKey refPt{};
  int32_t r = channel_agent_get_current_channel(path, &refPt);
  if (r != 0) {
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__, "channel_agent_get_current_channel( path, &refPt )");
    return r;
  }
  int32_t analog = 0;
  r = channel_agent_is_analog(path, refPt.major, refPt.minor, &analog);
  if (r != 0) {
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__,
                    "channel_agent_is_analog( path, refPt.major, refPt.minor, &analog )");
    return r;
  }
  // XDS data is stored for analog channels; on any other channel the event is ignored and counts
  // as success.
  if (!analog) return 0;
  const uint32_t handle = path_handle(path);
  if (!handle) return 0;
  r = EDM_UpdateXDSInfo(handle, &refPt, static_cast<const EDM_XDS_PROGRAM*>(payload));
  if (r != 0)
    qe_report_error(r, qe_app_handle(path), kFile, __LINE__,
                    "EDM_UpdateXDSInfo(p_handles[ handleIdx ].handle, &refPt, Event)");
  return r;
}

int32_t edm_agent_event_handler(int32_t path, uint32_t length, const void* payload) {
  // The 8 bytes are the two 32-bit words read below, the major and minor channel numbers.
  if (!valid_path(path) || !payload || length < 8 || !tmw_is_tuner_path(path)) return 0;
  int32_t words[2];
  std::memcpy(words, payload, sizeof words);
  CmChannelKey current{};
  if (channel_agent_get_current_channel(path, &current) != 0) return 0;
  // The event is forwarded whole to the path's window when it concerns the channel now showing
  // there. With 7-1 current, an event for 7-2 is dropped.
  if (words[0] == current.major && words[1] == current.minor) {
    tmw_post_event(static_cast<uint32_t>(tmw_window_index(path)), kEpgInfoUpdated, length, payload);
  }
  return 0;
}

// ---- Handles ------------------------------------------------------------------------------

uint32_t edm_agent_get_handle(int32_t row) {
  if (row < 0) return 0;
  if (row < APP_PATHS) return path_handle(row);
  const uint32_t i = static_cast<uint32_t>(row - APP_PATHS);
  return i < instance_count() ? p_handles[i].handle : 0;
}

// Reverse of edm_agent_get_handle: the three module kinds below yield an instance row, anything
// else a path row.
int32_t edm_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  // Row 0 is also a real path, so the return code, not the row, tells whether the handle was
  // found.
  if (row) *row = 0;
  if (which == ACE_MODULE_CM || which == ACE_MODULE_PSIP || which == ACE_MODULE_EDM) {
    for (uint32_t i = 0; i < instance_count(); ++i) {
      if (p_handles[i].handle == handle) {
        if (row) *row = APP_PATHS + static_cast<int32_t>(i);
        return 0;
      }
    }
    return ACE_ERROR_BAD_HANDLE;
  }
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    // A path without an instance has handle 0, so without the zero test a lookup of 0 would match
    // it. When paths share an instance, the lowest path wins.
    if (path_handle(path) == handle && handle != 0) {
      if (row) *row = path;
      return 0;
    }
  }
  return ACE_ERROR_BAD_HANDLE;
}
