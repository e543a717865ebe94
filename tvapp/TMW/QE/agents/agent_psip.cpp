// The PSIP agent's engine side: the PSIP instances and the paths they
// serve, the PSIP service's engine events 41 to 47, the current event, and
// the cable emergency alerts with their short-lived alert thread.
#include "tvapp/TMW/QE/agents/agent_psip.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Engine events enter at psip_agent_event_handler, which picks the path showing the tuner and
// updates that path's record or passes the data on to the streaming, channel, rating or clock
// code. An emergency alert gets a thread that tunes, scrolls the text and waits, while the handler
// waits only until the alert has started. The handler, psip_agent_stop and that thread share one
// AlertState, tied together by the wake and ack events and by g_thread_lock. Table switches that
// arrive in standby are kept as pending flags and carried out when psip_agent_standby wakes the
// path. psip_agent_init must come first, since it creates the instances and events.
constexpr const char* kFile = "agent_psip";
constexpr uint32_t kItemAlertLanguage = 6;
constexpr uint32_t kItemGuideLanguage = 8;
constexpr uint32_t kItemCardPresent = 21;
constexpr int32_t kTunerType = 1;
// The result of channel_agent_get_favorite_mask that channel_exists takes as a definite "no such
// channel"; other failures don't count as absence.
constexpr int32_t kNotInMap = 26;

// The handle is written by PSIP_Initialize and goes back to 0 on termination; the code comes from
// psip_instances.
struct PsipInstanceEntry {
  uint32_t handle;
  int32_t code;
};

// Shared by the engine side and the alert thread. The plain fields for a new alert are filled in
// after the old thread has been stopped and before the new one is created; the atomics are what
// may change while the thread runs.
struct AlertState {
  uint16_t event_id = 0;
  uint16_t time_remaining = 0;
  uint16_t duration = 0;  // seconds: the end of an alert that gives no time remaining
  uint32_t priority_class = 0;
  uint32_t priority = 0;
  CmChannelKey details{-1, -1};
  // The channel the next alert wants, set before the running thread is stopped so that it can tell
  // whether tuning back is worthwhile.
  CmChannelKey candidate{-1, -1};
  char* text = nullptr;
  VyrCore_TaskId thread = nullptr;
  // Set for two reasons, a stop or a repeat of the same alert; the thread tells them apart by
  // repeat_pending.
  uint32_t wake = 0;
  // Set by the thread once the alert has started, which releases emergency_alert, and again at its
  // end, which releases psip_agent_stop.
  uint32_t ack = 0;
  uint32_t count = 0;
  std::atomic<uint32_t> waits{0};  // waits for the alert's time begun
  // 1 when a new alert message ends this one, 0 when standby does; only with 1 may the stopped
  // thread tune back.
  std::atomic<uint32_t> stop_value{0};
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> repeat_pending{0};
  std::atomic<uint16_t> new_time_remaining{0};
};

// What one viewing path knows. The instance is an index into g_instances, -1 while the path
// doesn't show the tuner; the two pending flags hold work that came in during standby.
struct PathRecord {
  int32_t instance = -1;
  int32_t standby = 1;
  int32_t rescan_pending = 0;
  int32_t retune_pending = 0;
  TMW_SYSTEM_TIME time{};
  uint32_t time_gps_copy = 0;
  AlertState alert;
  uint32_t cc_count = 0;
  std::array<uint8_t, PSIP_CC_SERVICE_BYTES * PSIP_CC_SERVICES> cc{};
};

uint32_t g_handle = 0;
uint32_t g_instance_count = 0;
std::array<PsipInstanceEntry, APP_PATHS> g_instances{};
std::array<PathRecord, APP_PATHS> g_paths;
// Guards each record's thread handle: who ends the alert thread (the thread
// itself, or psip_agent_stop, which joins it).
std::mutex g_thread_lock;

// The handle a path's failing call is reported under (the main path's for none).
uint32_t report_handle(int32_t path) { return qe_app_handle(path < 0 ? APP_MAIN : path); }

bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

// The handle of the path's PSIP instance, 0 when it has none.
uint32_t handle_of(int32_t path) {
  if (!valid_path(path)) return 0;
  const int32_t i = g_paths[path].instance;
  // The index is checked against the live count as well, so a path can't reach an entry that was
  // never initialised.
  return i >= 0 && static_cast<uint32_t>(i) < g_instance_count ? g_instances[i].handle : 0;
}

// The path whose window shows the tuner and the path an event works on.
int32_t tuner_path() {
  // The lowest path wins if several show the tuner.
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (source_agent_get_current_source_type(path) == kTunerType) return path;
  }
  return -1;
}

// Priorities 1 to 3 give class 1, 4 to 7 class 2, 8 to 11 class 3 and 12 to 15 class 4. Only class
// 4 lets an alert change the channel.
constexpr uint32_t priority_class_of(uint32_t priority) {
  return priority == 0 ? 0 : priority <= 3 ? 1 : priority <= 7 ? 2 : priority <= 11 ? 3 : priority <= 15 ? 4 : 0;
}

// Text of a multiple-string record in a language, a heap copy ("" for none).
char* text_of(const void* mss, const char* language) {
  uint32_t length = 0;
  if (mss) Ace_MssGetLength(static_cast<const ACE_MSS*>(mss), language, &length);
  // One byte is allocated even for no text, so null means only that memory ran out. The caller
  // frees the copy with VyrCore_MemFree.
  char* out = static_cast<char*>(VyrCore_MemAlloc(length ? length : 1));
  if (!out) return nullptr;
  out[0] = 0;
  if (length) {
    char taken[4] = {};
    Ace_MssGetString(static_cast<const ACE_MSS*>(mss), language, out, &length, taken);
  }
  return out;
}

// Whether the channel is in the channel map (list 0 of the favourite mask).
// A failure other than "not in the map" keeps the channel.
bool channel_exists(int32_t path, CmChannelKey channel) {
  int32_t member = 0;
  const int32_t r = channel_agent_get_favorite_mask(path, 0, channel.major, channel.minor, &member);
  if (r == kNotInMap) return false;
  return r != 0 || member != 0;
}

// ---- The alert thread ----------------------------------------------------------------------

// Wait ticks (10 ms) for an alert's time: its time remaining, or, when the
// message gives none, its event duration (an alert without either ends at
// once).
int32_t alert_ticks(uint16_t remaining, uint16_t duration) {
  const uint32_t seconds = remaining ? remaining : duration;
  // The largest 16-bit time, 65535 s, makes 6553500 ticks and fits. No time remaining and a
  // duration of 30 give 3000.
  return static_cast<int32_t>(seconds * 100);
}

// The thread's end: it gives its handle up unless psip_agent_stop took it
// (which then joins it). True when the thread must end itself detached.
bool give_up_handle(AlertState& a) {
  // Under this lock exactly one side gets the handle: the thread, which then deletes itself, or
  // psip_agent_stop, which then waits for ack and deletes the thread.
  std::lock_guard<std::mutex> g(g_thread_lock);
  if (a.thread && VyrCore_TaskIsCaller(a.thread)) {
    a.thread = nullptr;
    return true;
  }
  return false;
}

// Ends an alert whose tuning or scrolling failed. Setting ack releases whoever waits, be it the
// start in emergency_alert or a stop. The self-deletion comes last because nothing after it would
// run; without it the thread function returns and psip_agent_stop deletes the task.
void end_failed(AlertState& a) {
  const bool detach = give_up_handle(a);
  a.running = 0;
  VyrCore_EventSet(a.ack);
  if (detach) VyrCore_TaskDelete(nullptr);
}

// Runs one alert from start to end: tune if forced, unlock, scroll, signal ack, wait, then undo
// those steps. It finds its path through tuner_path, since the task argument is unused.
void alert_thread(void*) {
  const int32_t path = tuner_path();
  if (path < 0) {
    // No tuner path: only end the alert of the record that has a thread.
    bool any = false;
    for (PathRecord& p : g_paths) {
      if (!any && p.alert.thread) {
        any = true;
        end_failed(p.alert);
        return;
      }
    }
    // No record holds a handle, so a stop has already taken it. Which record is meant can't be
    // told from here, so the waiters of each are released.
    for (PathRecord& p : g_paths) {
      p.alert.running = 0;
      VyrCore_EventSet(p.alert.ack);
    }
    return;
  }
  AlertState& a = g_paths[path].alert;
  // Stricter than channel_exists: a lookup that fails keeps the channel as a candidate there, but
  // here only a confirmed member of the map is tuned to.
  const bool forced = a.priority_class == 4 && a.details.major != -1 && [&] {
    int32_t member = 0;
    return channel_agent_get_favorite_mask(path, 0, a.details.major, a.details.minor, &member) == 0 && member == 1;
  }();
  const bool has_text = a.text && a.text[0];

  psip_agent_post_emergency_alert(path, 1);
  if (forced) {
    if (const int32_t r = channel_agent_tune(path, a.details.major, a.details.minor, 1, 0); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__,
                      "channel_agent_tune( path, p_module[ path ].eas.emergency_alert.detailsChannel, TRUE, FALSE )");
      end_failed(a);
      return;
    }
  }
  bool lifted = false;
  CmChannelKey current{-2, -2};
  int32_t lock = 0;
  // Asked after the forced tuning, so it is the lock of the channel now showing that counts. The
  // flag lifted makes sure reacquire is called with 1 at the end only if it was called with 0
  // here.
  if (channel_agent_get_current_channel(path, &current) == 0 &&
      channel_agent_get_channel_lock(path, current.major, current.minor, &lock) == 0 && lock) {
    channel_agent_reacquire(path, 0);
    lifted = true;
  }
  if (has_text) {
    if (const int32_t r = pmcm_agent_scroll_text(path, PMCM_SCROLL, a.text); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__,
                      "pmcm_agent_scroll_text( path, PMCM_SCROLL , p_module[ path ].eas.emergency_alert.text )");
      end_failed(a);
      return;
    }
  }
  // The start is complete: emergency_alert returns from its wait, and from now on repeats and
  // stops can arrive.
  VyrCore_EventSet(a.ack);

  bool timed_out = false;
  bool waited = false;
  // An alert that neither tunes nor shows text has nothing to keep up, so it ends without waiting.
  if (forced || has_text) {
    waited = true;
    int32_t ticks = alert_ticks(a.time_remaining, a.duration);
    for (;;) {
      ++a.waits;
      // A result of 1 means the time ran out, so an alert without any time counts as timed out at
      // once, without a wait.
      const int r = ticks > 0 ? VyrCore_EventWait(a.wake, 1, ticks) : 1;
      // Looked at before the wait's result, so a repeat that comes in just as the time runs out
      // still extends the alert. A repeat with 60 s remaining starts a fresh wait of 6000 ticks.
      if (a.repeat_pending.exchange(0)) {
        a.time_remaining = a.new_time_remaining;
        ticks = alert_ticks(a.time_remaining, a.duration);
        continue;
      }
      // With no repeat pending, a wait that was woken means a stop, which leaves timed_out false.
      timed_out = r == 1;
      break;
    }
  }
  if (has_text) {
    // An alert that ran its time ends with PMCM_SCROLL_FINISH, one that was stopped with
    // PMCM_SCROLL_STOP.
    const uint32_t scroll = timed_out ? PMCM_SCROLL_FINISH : PMCM_SCROLL_STOP;
    if (const int32_t r = pmcm_agent_scroll_text(path, scroll, a.text); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__,
                      "pmcm_agent_scroll_text( path, scroll , p_module[ path ].eas.emergency_alert.text )");
      end_failed(a);
      return;
    }
  }
  if (waited && timed_out) {
    // The alert's time is over: end it under the API mutex, unless a stop
    // arrives meanwhile (whose caller holds the mutex and waits for us).
    bool locked = false;
    for (;;) {
      // Only tried, never waited for: blocking here while a stopping caller holds the mutex and
      // waits for ack would hang both.
      if (Ace_TryLockMutex(tmw_api_mutex()) == 0) {
        locked = true;
        break;
      }
      // Pauses 5 ticks, 50 ms, between tries; being woken instead leaves the loop without the
      // mutex and goes on to the stopped ending below.
      const int r = VyrCore_EventWait(a.wake, 1, 5);
      if (r == 0) break;
      if (r != 1) tmw_console("ERROR: Core Event Wait failed\n");
    }
    if (locked) {
      // Done before the channel calls, so that from here psip_agent_stop finds no thread and
      // doesn't wait for an ack that this branch never sets.
      const bool detach = give_up_handle(a);
      if (lifted) channel_agent_reacquire(path, 1);
      if (forced) channel_agent_tune_previous(path, 1);
      psip_agent_post_emergency_alert(path, 0);
      Ace_UnlockMutex(tmw_api_mutex());
      a.running = 0;
      if (detach) VyrCore_TaskDelete(nullptr);
      return;
    }
  }
  if (lifted) channel_agent_reacquire(path, 1);
  bool detach = false;
  // Tunes back only when a new message replaced the alert and wants another channel. If both name
  // 5-1 the picture stays; a termination leaves the candidate at -1, -1, so the earlier channel
  // returns.
  if (forced && a.stop_value == 1 && (a.candidate.major != a.details.major || a.candidate.minor != a.details.minor)) {
    VyrCore_TaskId kept = nullptr;
    {
      std::lock_guard<std::mutex> g(g_thread_lock);
      kept = a.thread;
      // With the handle hidden, a psip_agent_stop reached from within the tuning finds no alert
      // and can't wait on this very thread.
      a.thread = nullptr;
    }
    channel_agent_tune_previous(path, 1);
    std::lock_guard<std::mutex> g(g_thread_lock);
    a.thread = kept;
  }
  // Such an alert ends by itself without anyone stopping it, so it has to release its own handle.
  if (!forced && !has_text) detach = give_up_handle(a);
  psip_agent_post_emergency_alert(path, 0);
  // Cleared before ack, so whoever is released already sees the alert as over.
  a.running = 0;
  VyrCore_EventSet(a.ack);
  if (detach) VyrCore_TaskDelete(nullptr);
}

// Step 2 of an alert: true when the tuner path's channel is listed among
// the message's exceptions (or the check fails).
bool excepted(int32_t path, const SiAlertRecord* eam) {
  if (!eam->exception_count || !eam->exceptions) return false;
  CmChannelKey current{-2, -2};
  if (channel_agent_get_current_channel(path, &current) != 0) return true;
  for (uint32_t i = 0; i < eam->exception_count; ++i) {
    if (eam->exceptions[i].major == current.major && eam->exceptions[i].minor == current.minor) return true;
  }
  return false;
}

// Handles one alert message, in order: drop it for its priority or an exception, treat it as a
// repeat, or stop the running alert and start a new one. It returns only when the new thread has
// reported its start or failure.
void emergency_alert(int32_t path, const SiAlertRecord* eam) {
  if (eam->priority < 1 || eam->priority > 15) return;
  char language[4] = {};
  nvs_agent_get_item(g_handle, kItemAlertLanguage, language);
  // Makes sure the language code ends, even if the stored item fills all four bytes.
  language[3] = 0;
  if (excepted(path, eam)) return;
  AlertState& a = g_paths[path].alert;
  if (a.running && a.event_id == eam->event_id) {
    // The time is stored before the flag and the flag before the wake, since the thread reads them
    // in the opposite order. Nothing else of a repeated message is used.
    a.new_time_remaining = eam->time_remaining;
    a.repeat_pending = 1;
    VyrCore_EventSet(a.wake);
    return;
  }
  const bool termination = eam->event_code && std::strcmp(eam->event_code, "EAT") == 0;
  CmChannelKey candidate{-1, -1};
  // A major number of 0 or -1 means the message names no details channel.
  if (!termination && eam->details_major != 0 && eam->details_major != -1) {
    const CmChannelKey given{eam->details_major, eam->details_minor};
    if (channel_exists(path, given)) candidate = given;
  }
  a.candidate = candidate;
  // Once this returns, the old thread no longer reads the record, so the fields below can be
  // written without a lock. The candidate had to be set before it, as the ending thread compares
  // it.
  psip_agent_stop(path, 1);
  // Counts replaced and terminated alerts too, but not repeats, which returned above.
  ++a.count;
  if (termination) return;

  a.event_id = eam->event_id;
  a.time_remaining = eam->time_remaining;
  a.duration = eam->duration;
  a.priority_class = priority_class_of(eam->priority);
  a.priority = eam->priority;
  a.details = candidate;
  a.candidate = CmChannelKey{-1, -1};
  a.repeat_pending = 0;
  a.stop_value = 0;
  VyrCore_MemFree(a.text);
  a.text = text_of(eam->alert_text, language);
  // The nature of activation stands in only when the alert text came back empty, not when memory
  // ran out.
  if (a.text && !a.text[0]) {
    VyrCore_MemFree(a.text);
    a.text = text_of(eam->nature_of_activation, language);
  }
  // A wake left over from the last alert would end the new one at once, and an old ack would end
  // the wait below too early.
  VyrCore_EventReset(a.wake);
  VyrCore_EventReset(a.ack);
  // Set before the thread exists, so that it can't overwrite the 0 a quickly ending thread stores.
  a.running = 1;
  {
    // Held across the creation, so a thread that ends at once can't look for its handle before it
    // is stored.
    std::lock_guard<std::mutex> g(g_thread_lock);
    a.thread = VyrCore_TaskCreate(alert_thread, nullptr, VYRCORE_PRIO_40);
    if (!a.thread) {
      a.running = 0;
      return;
    }
  }
  // Waits without a limit, which is why the thread's failing ends set ack as well. The thread
  // tries for the API mutex only after this ack.
  VyrCore_EventWait(a.ack, 1, -1);
}

// ---- In-band and out-of-band tables ---------------------------------------------------------

// The tuner's scan after the tables changed their source.
int32_t rescan(int32_t path) {
  // Scans just the known RF band when there is one, otherwise the whole medium.
  uint32_t band = 0;
  if (channel_agent_get_rf_band(path, &band) == 0) return channel_agent_rfband_scan(path, band);
  uint32_t medium = 0;
  channel_agent_get_medium(path, &medium);
  return channel_agent_medium_scan(path, medium, 1, 1, 1);
}

// Acts on two payload words, a flag and a mode. Mode 1 marks the card ready and, with flag 0,
// tunes; mode 0 drops the channel map and scans anew; other modes do nothing.
void switch_sources(int32_t path, const uint32_t* words) {
  PathRecord& p = g_paths[path];
  const uint32_t flag = words[0], mode = words[1];
  if (mode == 1) {
    // State 2 is the ready state, which also cancels the card's out-of-band scan timer.
    pod_agent_set_state(path, 2);
    if (flag != 0) return;
    if (p.standby) {
      p.retune_pending = 1;
      return;
    }
    if (const int32_t r = channel_agent_tune(path, -1, -1, 0, 0); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__, "channel_agent_tune( focus, first, FALSE, FALSE )");
    }
    return;
  }
  if (mode != 0) return;
  if (p.standby) {
    p.rescan_pending = 1;
    return;
  }
  // Captions, streaming and the channel are stopped before the map they depend on is cleared. The
  // first failure ends the sequence, so no later step runs on a half-stopped path.
  channel_agent_blank_path(path, 3, 1, 1);
  int32_t r;
  if ((r = cc_agent_stop(path)) != 0)
    return qe_report_error(r, report_handle(path), kFile, __LINE__, "cc_agent_stop( path )");
  if ((r = streaming_agent_stop(path)) != 0)
    return qe_report_error(r, report_handle(path), kFile, __LINE__, "streaming_agent_stop( path )");
  if ((r = channel_agent_stop(path)) != 0)
    return qe_report_error(r, report_handle(path), kFile, __LINE__, "channel_agent_stop( path )");
  if ((r = channel_agent_map_clear()) != 0)
    return qe_report_error(r, report_handle(path), kFile, __LINE__, "channel_agent_map_clear()");
  if ((r = rescan(path)) != 0)
    return qe_report_error(r, report_handle(path), kFile, __LINE__,
                           "channel_agent_medium_scan( focus, medium, TRUE, TRUE, TRUE )");
  p.rescan_pending = 0;
}

}  // namespace

// ---- Start, end and standby ---------------------------------------------------------------------

int32_t psip_agent_init(uint32_t handle) {
  g_handle = handle;
  const ProfileInputJack* jacks = profile_input_jacks();
  const ProfileInputJack* tuner = nullptr;
  // Only the first tuner jack is used; its reception settings go to each PSIP instance.
  for (uint32_t i = 0; jacks && i < PROFILE_MAX_JACKS && !tuner; ++i) {
    if (jacks[i].kind == PROFILE_JACK_KIND_TUNER) tuner = &jacks[i];
  }
  const uint32_t* counts = profile_agent_get_instance_counts();
  g_instance_count = counts ? counts[PROFILE_PSIP] : 0;
  // g_instances has one entry per path, so a larger count would run past it.
  if (g_instance_count > APP_PATHS) g_instance_count = APP_PATHS;
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    g_instances[i] = {0, psip_instances(i)};
    int32_t r = PSIP_Initialize(&g_instances[i].handle, g_instances[i].code);
    if (r != 0) {
      qe_report_error(r, report_handle(APP_MAIN), kFile, __LINE__,
                      "PSIP_Initialize( &p_handles[ i ].handle, psip_instances[ i ] )");
      return r;
    }
    if (tuner && tuner->sourceSettings) {
      r = PSIP_Configure(g_instances[i].handle, *tuner->sourceSettings, 0);
      if (r != 0) {
        qe_report_error(r, report_handle(APP_MAIN), kFile, __LINE__,
                        "PSIP_Configure( p_handles[ i ].handle, settings, PSIP_PIPE )");
        return r;
      }
    }
    // Instances start in standby to match standby = 1 in the path records; psip_agent_standby(0)
    // wakes both.
    if ((r = PSIP_Standby(g_instances[i].handle, 1)) != 0) {
      qe_report_error(r, report_handle(APP_MAIN), kFile, __LINE__, "PSIP_Standby( p_handles[ i ].handle, TRUE )");
      return r;
    }
  }
  psip_agent_init_ratings();
  for (PathRecord& p : g_paths) {
    p.instance = -1;
    p.standby = 1;
    p.rescan_pending = p.retune_pending = 0;
    p.time = {};
    p.cc_count = 0;
    AlertState& a = p.alert;
    a.event_id = a.time_remaining = a.duration = 0;
    a.priority_class = a.priority = a.count = 0;
    a.details = a.candidate = CmChannelKey{-1, -1};
    // Text and events from an earlier start are released here, so init can run again, provided no
    // alert thread is still alive: its handle is simply dropped below.
    VyrCore_MemFree(a.text);
    a.text = nullptr;
    a.thread = nullptr;
    a.stop_value = 0;
    a.running = a.repeat_pending = 0;
    if (a.wake) VyrCore_EventDelete(a.wake);
    if (a.ack) VyrCore_EventDelete(a.ack);
    a.wake = VyrCore_EventCreate(0, 0);
    a.ack = VyrCore_EventCreate(0, 0);
    if (!a.wake || !a.ack) return QE_ERROR_OS;
  }
  return 0;
}

// An alert must have ended before this call, because its thread waits on the events deleted here.
int32_t psip_agent_terminate() {
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (const int32_t r = PSIP_Terminate(g_instances[i].handle); r != 0) {
      qe_report_error(r, report_handle(APP_MAIN), kFile, __LINE__, "PSIP_Terminate( p_handles[ i ].handle )");
      return r;
    }
    g_instances[i].handle = 0;
  }
  for (PathRecord& p : g_paths) {
    AlertState& a = p.alert;
    if (a.wake) VyrCore_EventDelete(a.wake);
    if (a.ack) VyrCore_EventDelete(a.ack);
    a.wake = a.ack = 0;
    VyrCore_MemFree(a.text);
    a.text = nullptr;
  }
  return 0;
}

// The PSIP instances change first; only if that succeeds do the path records follow. Entering
// standby stops an alert, and waking does the work put off meanwhile.
int32_t psip_agent_standby(int32_t enable) {
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (const int32_t r = PSIP_Standby(g_instances[i].handle, enable); r != 0) {
      qe_report_error(
          r, report_handle(APP_MAIN), kFile, __LINE__,
          enable ? "PSIP_Standby( p_handles[ i ].handle, TRUE )" : "PSIP_Standby( p_handles[ i ].handle, FALSE )");
      return r;
    }
  }
  for (PathRecord& p : g_paths) p.standby = enable ? 1 : 0;
  const int32_t path = tuner_path();
  if (path < 0) return 0;
  PathRecord& p = g_paths[path];
  // Value 0 keeps the ending alert thread from tuning back to the earlier channel.
  if (enable) return psip_agent_stop(path, 0);
  if (p.rescan_pending) {
    if (const int32_t r = rescan(path); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__,
                      "channel_agent_medium_scan( focus, medium, TRUE, TRUE, TRUE )");
      return r;
    }
    // Cleared only after success, so a failed scan stays pending for the next wake.
    p.rescan_pending = 0;
  }
  if (p.retune_pending) {
    if (const int32_t r = channel_agent_tune(path, -1, -1, 0, 0); r != 0) {
      qe_report_error(r, report_handle(path), kFile, __LINE__, "channel_agent_tune( focus, first, FALSE, FALSE )");
      return r;
    }
    p.retune_pending = 0;
  }
  return 0;
}

// ---- Paths and handles ----------------------------------------------------------------------------

int32_t psip_agent_set_input_path(const PathSource& source) {
  const int32_t path = source.path;
  if (!valid_path(path)) return 0;
  // The tuner path is always served by instance 0, and any other source by none.
  g_paths[path].instance = source.type == kTunerType && g_instance_count ? 0 : -1;
  return 0;
}

// Only the instance moves; time, captions, alert and pending flags stay with their path.
void psip_agent_swap_paths() { std::swap(g_paths[0].instance, g_paths[1].instance); }

// Rows below APP_PATHS are paths and follow the path's current instance; rows from APP_PATHS on
// name instances directly, so row APP_PATHS is instance 0.
uint32_t psip_agent_get_handle(int32_t row) {
  if (row < 0) return 0;
  if (row < APP_PATHS) return handle_of(row);
  if (static_cast<uint32_t>(row) < APP_PATHS + g_instance_count) return g_instances[row - APP_PATHS].handle;
  return 0;
}

int32_t psip_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  if (!row) return 14;
  // These kinds are answered with an instance row, the others with a path row, in the numbering
  // psip_agent_get_handle accepts. 4 means the handle was not found.
  if (which == 5 || which == 6 || which == 8 || which == 13) {
    for (uint32_t i = 0; i < g_instance_count; ++i) {
      if (g_instances[i].handle == handle) {
        *row = static_cast<int32_t>(i) + APP_PATHS;
        return 0;
      }
    }
    return 4;
  }
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    // Paths without an instance yield 0, so a handle of 0 must never match.
    if (handle_of(path) == handle && handle) {
      *row = path;
      return 0;
    }
  }
  return 4;
}

int32_t psip_agent_stub() { return 0; }

// ---- The program on air ------------------------------------------------------------------------------

int32_t psip_agent_acquire_pids(SiProgramRecord** pids) {
  if (!pids) return 14;
  *pids = nullptr;
  // The record passes to the caller, who frees it with VyrCore_MemFree, as
  // psip_agent_get_ca_present does.
  return PSIP_GetProgramPIDs(handle_of(tuner_path()), reinterpret_cast<void**>(pids));
}

int32_t psip_agent_pod_inserted() {
  int32_t present = 0;
  nvs_agent_get_item(g_handle, kItemCardPresent, &present);
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (const int32_t r = PSIP_PODPresent(g_instances[i].handle, present); r != 0) {
      qe_report_error(r, report_handle(APP_MAIN), kFile, __LINE__, "PSIP_PODPresent( p_handles[ i ].handle, present )");
      return r;
    }
  }
  return 0;
}

int32_t psip_agent_set_current_channel(int32_t path, uint32_t transaction, int32_t major, int32_t minor) {
  // In standby the request is dropped and still counts as success; a failure of the service is
  // likewise only reported, not returned.
  if (!valid_path(path) || g_paths[path].standby) return 0;
  if (const int32_t r = PSIP_SetCurrentChannel(handle_of(path), static_cast<int32_t>(transaction), major, minor);
      r != 0) {
    qe_report_error(r, report_handle(path), kFile, __LINE__,
                    "PSIP_SetCurrentChannel( APP_GET_HANDLE( path ), transaction, major, minor )");
  }
  return 0;
}

int32_t psip_agent_get_event_info(int32_t path, TMW_EVENT_INFO** info) {
  if (!info) return 14;
  *info = nullptr;
  void* record = nullptr;
  if (const int32_t r = PSIP_GetCurrentEventInformation(handle_of(path), &record); r != 0) {
    qe_report_error(r, report_handle(path), kFile, __LINE__,
                    "PSIP_GetCurrentEventInformation( APP_GET_HANDLE( path ), &detailedEventInfo )");
    return r;
  }
  // Success with a null result: there is no current event.
  if (!record) return 0;
  const auto* e = static_cast<const SiCurrentEvent*>(record);
  auto* out = static_cast<TMW_EVENT_INFO*>(VyrCore_MemAlloc(sizeof(TMW_EVENT_INFO)));
  if (!out) {
    VyrCore_MemFree(record);
    return 6;
  }
  // Fields the event doesn't fill stay zero or null, so a reader can tell a missing title or
  // description.
  std::memset(out, 0, sizeof *out);
  tmw_gps_to_local_tm(e->start_time, &out->StartTime);
  out->Duration = e->duration;
  char language[4] = {};
  nvs_agent_get_item(g_handle, kItemGuideLanguage, language);
  language[3] = 0;
  if (e->title) {
    out->Title = text_of(e->title, language);
    // The length counts the terminator: "News" gives 5.
    out->TitleLength = out->Title ? static_cast<uint16_t>(std::strlen(out->Title) + 1) : 0;
  }
  if (e->text) {
    out->Description = text_of(e->text, language);
    out->DescriptionLength = out->Description ? static_cast<uint16_t>(std::strlen(out->Description) + 1) : 0;
  }
  if (e->rating_count && e->ratings) {
    const SiRating& first = e->ratings[0];
    if (first.region == 1 && first.dimension <= 7) {
      // Region 1 packs from the top: dimension 0 with value 3 gives 0x30000000, and dimension 7
      // lands in the lowest four bits.
      out->Rating1 = (first.value & 0xF) << (4 * (7 - first.dimension));
    } else if (first.region == 2 && first.dimension <= 7) {
      const uint32_t shift = 4 * first.dimension;
      // Region 2 packs from the bottom and fills one other nibble with 0xF: value 3 gives 0xF3 in
      // dimension 0 and 0x3F in dimension 1.
      out->Rating2 = ((first.value & 0xF) << shift) | (0xFu << (shift == 0 ? 4 : 0));
    }
  }
  out->HasCaptions = e->captions_present ? 1 : 0;
  // Freed only now, since the title, text and ratings read above belong to the record.
  VyrCore_MemFree(record);
  *info = out;
  return 0;
}

int32_t psip_agent_get_ca_present(int32_t path, uint32_t* present) {
  if (!present) return 14;
  *present = 0;
  (void)path;
  SiProgramRecord* pids = nullptr;
  // The path argument plays no part; the answer is for the tuner's program, and a failing call
  // reads as "not present".
  if (PSIP_GetProgramPIDs(handle_of(tuner_path()), reinterpret_cast<void**>(&pids)) == 0 && pids) {
    *present = pids->ca_flag ? 1 : 0;
  }
  VyrCore_MemFree(pids);
  return 0;
}

int32_t psip_agent_get_cc_services(int32_t path, uint8_t* table, uint32_t* count) {
  if (!valid_path(path) || !count) return 14;
  *count = g_paths[path].cc_count;
  // A null table asks for the count alone; otherwise it must have room for count entries of
  // PSIP_CC_SERVICE_BYTES.
  if (table) std::memcpy(table, g_paths[path].cc.data(), g_paths[path].cc_count * PSIP_CC_SERVICE_BYTES);
  return 0;
}

int32_t psip_agent_take_rescan_flag(int32_t* flag) {
  if (!flag) return 14;
  const int32_t path = tuner_path();
  *flag = 0;
  if (path < 0) return 0;
  *flag = g_paths[path].rescan_pending;
  // Taking the flag clears it, so a later wake doesn't scan and the caller has to see to it.
  g_paths[path].rescan_pending = 0;
  return 0;
}

int32_t psip_agent_get_system_time(int32_t path, TMW_SYSTEM_TIME* time) {
  if (!valid_path(path) || !time) return 14;
  *time = g_paths[path].time;
  return 0;
}

// ---- Alerts --------------------------------------------------------------------------------------------

int32_t psip_agent_alert_active(int32_t path) {
  if (!valid_path(path)) return 0;
  std::lock_guard<std::mutex> g(g_thread_lock);
  // Goes by the handle, so it reads 0 as soon as a stop has taken it, even while the thread is
  // still finishing.
  return g_paths[path].alert.thread ? 1 : 0;
}

// Ends the one alert that has a thread, whichever path it is on; the path argument is not used.
// Without an alert it returns 0 at once.
int32_t psip_agent_stop(int32_t, uint32_t value) {
  AlertState* a = nullptr;
  VyrCore_TaskId thread = nullptr;
  {
    std::lock_guard<std::mutex> g(g_thread_lock);
    for (PathRecord& p : g_paths) {
      if (p.alert.thread) {
        a = &p.alert;
        break;
      }
    }
    if (!a) return 0;
    thread = a->thread;
    // Taken under the lock, which is released before the wait: the thread needs the same lock to
    // finish, so holding it would hang both.
    a->thread = nullptr;
  }
  a->stop_value = value;
  VyrCore_EventSet(a->wake);
  VyrCore_EventWait(a->ack, 1, -1);
  // Reached only after ack, when the thread has finished its work on the record.
  VyrCore_TaskDelete(thread);
  a->running = 0;
  return 0;
}

void psip_agent_post_emergency_alert(int32_t path, uint32_t value) {
  const uint32_t window = tmw_window_index(path);
  tmw_post_event(window, TMW_EVENT_EMERGENCY_ALERT, sizeof value, &value);
}

uint32_t psip_agent_HostAlertCount(int32_t path) { return valid_path(path) ? g_paths[path].alert.count : 0; }
// Lets a test see that the thread has begun waiting before it moves the clock; a repeat adds
// another wait.
uint32_t psip_agent_HostAlertWaits(int32_t path) { return valid_path(path) ? g_paths[path].alert.waits.load() : 0; }
int32_t psip_agent_HostAlertRunning(int32_t path) { return valid_path(path) ? g_paths[path].alert.running.load() : 0; }
uint32_t psip_agent_HostAlertWakeEvent(int32_t path) { return valid_path(path) ? g_paths[path].alert.wake : 0; }

// ---- Engine events ---------------------------------------------------------------------------------------

int32_t psip_agent_event_handler(int32_t worker_path, uint32_t event, uint32_t length, const void* payload) {
  if (event < PSIP_EVENT_PIDS || event > PSIP_EVENT_CC_SERVICES) return 0;
  const int32_t tuner = tuner_path();
  // The path showing the tuner takes precedence over the worker's own, which serves only when no
  // path shows it.
  const int32_t path = tuner >= 0 ? tuner : worker_path;
  if (!valid_path(path)) return 0;
  switch (event) {
    case PSIP_EVENT_PIDS: {
      if (!payload || length < sizeof(SiProgramRecord)) break;
      const auto* pids = static_cast<const SiProgramRecord*>(payload);
      // Data for an earlier transaction comes too late for the current channel and is dropped.
      if (pids->transaction_id != qe_get_current_transaction_id(path)) break;
      if (streaming_agent_pids(path, pids) == 0) qe_process_acquiring_event(path, 4);
      break;
    }
    case PSIP_EVENT_RATINGS: psip_agent_ratings_updated(path, length, payload); break;
    case PSIP_EVENT_TIME:
      if (!payload || length < sizeof(TMW_SYSTEM_TIME)) break;
      std::memcpy(&g_paths[path].time, payload, sizeof(TMW_SYSTEM_TIME));
      g_paths[path].time_gps_copy = g_paths[path].time.gpsSeconds;
      tmw_set_system_time(&g_paths[path].time);
      break;
    case PSIP_EVENT_ALERT:
      if (payload && length >= sizeof(SiAlertRecord)) emergency_alert(path, static_cast<const SiAlertRecord*>(payload));
      break;
    case PSIP_EVENT_RRT: psip_agent_rrt_updated(path, length, payload); break;
    case PSIP_EVENT_SWITCH:
      if (payload && length >= 8) switch_sources(path, static_cast<const uint32_t*>(payload));
      break;
    case PSIP_EVENT_CC_SERVICES: {
      // The size without the entries array, so a record with few or no entries is accepted, and
      // the subtraction below can't wrap.
      constexpr uint32_t kHeader = sizeof(SiCaptionRecord) - sizeof(SiCaptionRecord::entries);
      if (!payload || length < kHeader) break;
      const auto* c = static_cast<const SiCaptionRecord*>(payload);
      if (c->transaction != qe_get_current_transaction_id(path)) break;
      // At most the table's 32, and no more than the record carries.
      uint32_t n = c->count < PSIP_CC_SERVICES ? c->count : PSIP_CC_SERVICES;
      // A count of 5 in a record with room for two entries is cut to 2, which keeps the copy
      // within the payload.
      if (n > (length - kHeader) / PSIP_CC_SERVICE_BYTES) n = (length - kHeader) / PSIP_CC_SERVICE_BYTES;
      g_paths[path].cc_count = n;
      std::memcpy(g_paths[path].cc.data(), c->entries, n * PSIP_CC_SERVICE_BYTES);
      break;
    }
    default: break;
  }
  return 0;
}
