// The CableCARD agent: the CableCARD manager's engine events 21 to 39 as the
// application's PODM events, the out-of-band scan timer after a card is
// inserted, homing and forced tunes, the standby report and the current
// programme, and the manager's host-information queries.
#include "tvapp/TMW/QE/agents/agent_pod.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/agents/podm.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// Carries traffic between the CableCARD manager and the application: manager events enter through
// the event handler, change one shared path record and leave as PODM messages to the main window,
// while requests go to the first manager instance. Homing moves through that record: a request
// sets 1, pod_agent_homing_response stops the path and sets 2, and forced tunes are obeyed only in
// 2. A separate thread times the out-of-band scan, and pod_agent_set_state stops it by a
// hand-shake over two events. pod_agent_init comes first, as it creates the mutex and events for
// this.
constexpr const char* kFile = "agent_pod";
constexpr uint32_t kItemCardPresent = 21;
constexpr int32_t kNoCard = -65459;
constexpr uint32_t kApplications = 16;
// A tick is therefore 10 ms, which makes the waits of 20 and 1 ticks in the timer thread 200 ms
// and 10 ms.
constexpr int32_t kScanTicks = 20000;  // 200 s
constexpr int32_t kTunerType = 1;

// Both texts are heap copies owned by the table; clear_applications frees them.
struct Application {
  uint32_t id;
  char* text1;
  char* text2;
};

// There is one record for all paths, so the functions that take a path and work on this record
// give the same result for each path. The texts are owned copies, replaced on the next insertion
// and freed on removal.
struct PodPathRecord {
  uint32_t instance = 0;
  int32_t standby = 1;
  uint32_t one = 1;
  uint32_t homing = 0;      // 0 none, 1 requested, 2 under way
  uint32_t card_state = 0;  // 0 none, 1 waiting for out-of-band data, 2 ready, 3 timed out
  // pod_agent_set_state holds this while it stops the timer thread and changes the card state; the
  // thread takes it to report its timeout.
  uint32_t mutex = 0;
  VyrCore_TaskId thread = nullptr;
  // The pair is used twice. At the start event_a says the thread runs and event_b releases it;
  // later event_a asks the thread to stop and event_b confirms that it has.
  uint32_t event_a = 0;
  uint32_t event_b = 0;
  uint32_t scramble = 0;
  char* text1 = nullptr;
  char* text2 = nullptr;
  int32_t status = kNoCard;
  uint32_t ready = 0;
  std::array<Application, kApplications> apps{};
  uint32_t app_count = 0;
};

uint32_t g_handle = 0;
uint32_t g_instance_count = 0;
std::array<uint32_t, APP_PATHS> g_instances{};
PodPathRecord g_path;

// Requests to the manager go to the first instance, or carry handle 0 when the profile has none.
uint32_t manager_handle() { return g_instance_count ? g_instances[0] : 0; }

void post(uint32_t event, uint32_t length, const void* payload) {
  pod_agent_post_event(APP_MAIN, event, length, payload);
}

// A record followed by its text (or texts), posted as one payload.
void post_with_texts(uint32_t event, const void* head, uint32_t head_size, const char* a, const char* b = nullptr) {
  // A null text takes no bytes, an empty one takes its terminator. With a 12-byte head, "AB" and
  // "C" the block is 12 + 3 + 2 = 17 bytes, the texts at offsets 12 and 15.
  const uint32_t la = a ? static_cast<uint32_t>(std::strlen(a)) + 1 : 0;
  const uint32_t lb = b ? static_cast<uint32_t>(std::strlen(b)) + 1 : 0;
  const uint32_t size = head_size + la + lb;
  auto* block = static_cast<uint8_t*>(VyrCore_MemAlloc(size));
  if (!block) return;
  std::memcpy(block, head, head_size);
  if (la) std::memcpy(block + head_size, a, la);
  if (lb) std::memcpy(block + head_size + la, b, lb);
  post(event, size, block);
  // The block lives only for the duration of the post, so nothing may rely on its address
  // afterwards.
  VyrCore_MemFree(block);
}

void free_texts() {
  VyrCore_MemFree(g_path.text1);
  VyrCore_MemFree(g_path.text2);
  g_path.text1 = g_path.text2 = nullptr;
}

void clear_applications() {
  for (uint32_t i = 0; i < g_path.app_count; ++i) {
    VyrCore_MemFree(g_path.apps[i].text1);
    VyrCore_MemFree(g_path.apps[i].text2);
    g_path.apps[i] = {};
  }
  g_path.app_count = 0;
}

void set_item_present(int32_t present) { nvs_agent_set_item(g_handle, kItemCardPresent, &present); }

// Set once the timer thread is past its start hand-shake: its next wait is
// the timed one (the tests move the clock only then).
std::atomic<bool> g_timer_armed{false};

// The out-of-band scan timer.
void pod_agent_thread(void*) {
  PodPathRecord& p = g_path;
  g_timer_armed = false;
  // Tells inserted() that the thread is running, then waits to be released. Both events are
  // cleared after that because they serve again for the stop request.
  VyrCore_EventSet(p.event_a);
  VyrCore_EventWait(p.event_b, 1, -1);
  VyrCore_EventReset(p.event_a);
  VyrCore_EventReset(p.event_b);
  g_timer_armed = true;
  // A result of 0 means event_a was set, a request to stop before the time was up; the answer on
  // event_b lets pod_agent_set_state go on. Any other result is the timeout.
  if (VyrCore_EventWait(p.event_a, 1, kScanTicks) == 0) {
    VyrCore_EventSet(p.event_b);
    return;
  }
  p.card_state = 3;
  // Waiting here without limit could deadlock: pod_agent_set_state keeps the mutex while it waits
  // for event_b. The thread therefore tries for 20 ticks at a time and looks for a stop request in
  // between.
  while (VyrCore_MutexLock(p.mutex, 20) != 0) {
    if (VyrCore_EventWait(p.event_a, 1, 1) == 0) {
      VyrCore_EventSet(p.event_b);
      return;
    }
  }
  post(TMW_EVENT_PODM_OOB_SCAN_TIMEOUT, 0, nullptr);
  // Cleared while the mutex is held, so a later pod_agent_set_state finds no thread and does not
  // wait for an answer that nobody would give.
  p.thread = nullptr;
  VyrCore_MutexUnlock(p.mutex);
  VyrCore_TaskDelete(nullptr);
}

void end_homing_if_under_way() {
  // Only homing under way (2) has stopped the path and needs the wake or retune; a mere request
  // (1) is left as it is.
  if (g_path.homing == 2) {
    g_path.homing = 0;
    standby_agent_wake_or_retune(APP_MAIN);
  }
}

void inserted(const PodmCardRecord* card) {
  // Ends a timer left from an earlier insertion before the events are reset and a new thread is
  // created below.
  pod_agent_set_state(APP_MAIN, 0);
  end_homing_if_under_way();
  // A null record, which the event handler passes for a payload that is too short, is reported
  // with status -1; otherwise the card's own status goes out.
  if (!card || card->status != 0) {
    struct {
      int32_t status;
      const char* text;
    } head{card ? card->status : -1, nullptr};
    static const char kError[] = "CableCARD Initialization Error";
    head.text = kError;
    post_with_texts(TMW_EVENT_PODM_CRITICAL_ERROR, &head, sizeof head, kError);
  } else {
    uint32_t state = 0;
    // Read before the scan is aborted; the comparison with 1 further down decides whether the
    // application is told that the channel scan is completed.
    const int32_t path_state = channel_agent_get_path_state(APP_MAIN, &state);
    channel_agent_scan_abort(APP_MAIN);
    g_path.card_state = 1;
    VyrCore_EventReset(g_path.event_a);
    VyrCore_EventReset(g_path.event_b);
    g_path.thread = VyrCore_TaskCreate(pod_agent_thread, nullptr, VYRCORE_PRIO_40);
    if (g_path.thread) {
      // Waits until the thread has started before releasing it. Without a thread this is skipped,
      // since nobody would set event_a and the wait has no limit.
      VyrCore_EventWait(g_path.event_a, 1, -1);
      VyrCore_EventSet(g_path.event_b);
    }
    set_item_present(1);
    if (const int32_t r = psip_agent_pod_inserted(); r != 0) {
      qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__, "psip_agent_pod_inserted()");
    } else {
      if (path_state == 1) post(TMW_EVENT_FULL_CHANNEL_SCAN_COMPLETED, 0, nullptr);
      free_texts();
      // The card's texts are copied because pod_agent_get_card_info hands them out long after this
      // event's payload has been handled.
      g_path.text1 = qe_copy_text(card->text1);
      g_path.text2 = qe_copy_text(card->text2);
      g_path.status = card->status;
      g_path.ready = 0;
      struct {
        const char* text1;
        const char* text2;
        int32_t status;
      } head{g_path.text1, g_path.text2, card->status};
      // Null texts are sent as empty strings, so two terminated strings follow the head in each
      // case and the second can be found behind the first.
      post_with_texts(TMW_EVENT_PODM_INSERTED, &head, sizeof head, card->text1 ? card->text1 : "",
                      card->text2 ? card->text2 : "");
    }
  }
  // Reached on the error branches too: the manager gets its acknowledgement whether or not the
  // card could be used.
  PODM_InsertAcknowledge(manager_handle());
}

void removed() {
  // Kept before pod_agent_set_state(…, 0) clears it; the decision to blank the path at the end
  // depends on it.
  const uint32_t was_ready = g_path.ready;
  pod_agent_set_state(APP_MAIN, 0);
  end_homing_if_under_way();
  set_item_present(0);
  free_texts();
  g_path.status = kNoCard;
  g_path.ready = 0;
  post(TMW_EVENT_PODM_REMOVED, 0, nullptr);
  psip_agent_pod_inserted();
  if (source_agent_get_current_source_type(APP_MAIN) == kTunerType && was_ready)
    channel_agent_blank_path(APP_MAIN, 3, 1, 1);
}

constexpr uint32_t mapped_scramble(uint32_t code) {
  // Code 1 gives 0, 2 gives 1, 3 gives 2, 113 gives 3 and 115 gives 4. All others give 5, among
  // them the 0 stored when a new programme is set.
  return code == 1 ? 0 : code == 2 ? 1 : code == 3 ? 2 : code == 113 ? 3 : code == 115 ? 4 : 5;
}

void force_tune(int32_t path, uint32_t event, const PodmForceTuneRecord* r) {
  // A forced tune counts only after pod_agent_homing_response has set homing to 2. Outside that
  // state, or without a full record, it is dropped without an acknowledgement.
  if (!r || g_path.homing != 2) return;
  channel_agent_standby(0);
  // Event 36 tunes by frequency and modulation, 37 by source id. The acknowledgement turns the
  // agents' convention round: result 0 is sent as 1, any failure as 0.
  const int32_t tuned = event == 36 ? channel_agent_tune_frequency(path, r->frequency, r->modulation)
                                    : channel_agent_tune_vc(path, r->source_id);
  PODM_ForceTuneAcknowledge(manager_handle(), tuned == 0 ? 1 : 0);
}

}  // namespace

// ---- Start and end -------------------------------------------------------------------------------

int32_t pod_agent_init(uint32_t handle) {
  g_handle = handle;
  const uint32_t* counts = profile_agent_get_instance_counts();
  g_instance_count = counts ? counts[PROFILE_PODM] : 0;
  // g_instances has APP_PATHS entries, so a larger count from the profile is cut to that before
  // the loop fills it.
  if (g_instance_count > APP_PATHS) g_instance_count = APP_PATHS;
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (const int32_t r = PODM_Initialize(&g_instances[i], podm_instances(i)); r != 0) {
      qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                      "PODM_Initialize( & p_handles[ i ].handle , podm_instances[ i ] )");
      return r;
    }
    if (const int32_t r = PODM_ReportStandbyStatus(g_instances[i], 1); r != 0) {
      qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                      "PODM_ReportStandbyStatus( p_handles[ i ].handle , TRUE )");
      return r;
    }
  }
  free_texts();
  clear_applications();
  PodPathRecord& p = g_path;
  p.instance = 0;
  p.standby = 1;
  p.one = 1;
  p.homing = 0;
  p.card_state = 0;
  p.thread = nullptr;
  p.scramble = 0;
  p.status = kNoCard;
  p.ready = 0;
  p.mutex = VyrCore_MutexCreate(0);
  p.event_a = VyrCore_EventCreate(0, 0);
  p.event_b = VyrCore_EventCreate(0, 0);
  if (!p.mutex || !p.event_a || !p.event_b) return QE_ERROR_OS;
  return 0;
}

int32_t pod_agent_terminate() {
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (const int32_t r = PODM_Terminate(g_instances[i]); r != 0) {
      qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__, "PODM_Terminate( p_handles[ i ].handle )");
      return r;
    }
    g_instances[i] = 0;
    // Stops a running scan timer while the mutex and both events still exist; they are deleted
    // further down.
    pod_agent_set_state(static_cast<int32_t>(i), 2);
  }
  PodPathRecord& p = g_path;
  if (p.mutex) VyrCore_MutexDelete(p.mutex);
  if (p.event_a) VyrCore_EventDelete(p.event_a);
  if (p.event_b) VyrCore_EventDelete(p.event_b);
  // With the mutex at 0, a later pod_agent_set_state returns at once instead of locking a deleted
  // one.
  p.mutex = p.event_a = p.event_b = 0;
  free_texts();
  clear_applications();
  p.status = kNoCard;
  return 0;
}

int32_t pod_agent_standby(int32_t enable) {
  // Stored before the report, so the new value stays even when the manager refuses it.
  g_path.standby = enable ? 1 : 0;
  if (const int32_t r = PODM_ReportStandbyStatus(manager_handle(), enable ? 1 : 0); r != 0) {
    qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                    enable ? "PODM_ReportStandbyStatus( APP_GET_HANDLE ( focus ) , TRUE )"
                           : "PODM_ReportStandbyStatus( APP_GET_HANDLE ( focus ) , FALSE )");
    return r;
  }
  return 0;
}

int32_t pod_agent_set_current_program(CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size, const uint16_t* pids,
                                      uint32_t count) {
  // The old programme's scramble code must not describe the new one. Until the next event 23 the
  // code maps to 5, and the host query answers descrambling 0.
  g_path.scramble = 0;
  if (const int32_t r = PODM_SetCurrentProgram(manager_handle(), channel, pmt, pmt_size, pids, count); r != 0) {
    qe_report_error(
        r, qe_app_handle(APP_MAIN), kFile, __LINE__,
        "PODM_SetCurrentProgram( APP_GET_HANDLE ( focus ) , current, pmt , pmt_size , pid_list , pid_count )");
    return r;
  }
  return 0;
}

int32_t pod_agent_is_present() {
  int32_t present = 0;
  // The answer comes from the setting that inserted() and removed() write, not from card_state; it
  // is 0 when the lookup leaves the variable alone.
  nvs_agent_get_item(g_handle, kItemCardPresent, &present);
  return present;
}

int32_t pod_agent_get_state(int32_t, uint32_t* homing) {
  if (homing) *homing = g_path.homing;
  return 0;
}

void pod_agent_set_state(int32_t, uint32_t state) {
  PodPathRecord& p = g_path;
  // Before pod_agent_init and after pod_agent_terminate there is no mutex, and the call changes
  // nothing.
  if (!p.mutex) return;
  VyrCore_MutexLock(p.mutex, -1);
  // The thread is deleted only after it has answered on event_b, so it is not cut off while
  // posting or holding the mutex. Because this wait has no limit, p.thread has to be null once the
  // thread has ended by itself.
  if (VyrCore_TaskId thread = p.thread) {
    VyrCore_EventSet(p.event_a);
    VyrCore_EventWait(p.event_b, 1, -1);
    VyrCore_TaskDelete(thread);
    p.thread = nullptr;
  }
  p.card_state = state;
  // ready follows the card state: 1 in state 2 alone, 0 in the others.
  if (state == 2) {
    p.ready = 1;
    post(TMW_EVENT_PODM_READY, 0, nullptr);
  } else {
    p.ready = 0;
  }
  VyrCore_MutexUnlock(p.mutex);
}

void pod_agent_post_event(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  tmw_post_event(tmw_window_index(path), event, length, payload);
}

int32_t pod_agent_homing_response(int32_t path) {
  // Without a card there is nothing to answer; 0 is returned and the path keeps playing.
  if (!pod_agent_is_present()) return 0;
  pod_agent_set_state(path, 2);
  channel_agent_blank_path(path, 3, 1, 1);
  cc_agent_set_render_state(path, 0);
  int32_t r;
  if ((r = cc_agent_stop(path)) != 0)
    return qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__, "cc_agent_stop(path)"), r;
  if ((r = streaming_agent_stop(path)) != 0)
    return qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__, "streaming_agent_stop(path)"), r;
  if ((r = channel_agent_stop(path)) != 0)
    return qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__, "channel_agent_stop(path)"), r;
  // Set only after captions, streaming and channel have all stopped; a failure above returns with
  // homing as it was. It precedes the response because forced tunes and event 38 are ignored
  // unless homing is 2.
  g_path.homing = 2;
  if ((r = PODM_HomingResponse(manager_handle(), 1)) != 0) {
    return qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                           "PODM_HomingResponse( APP_GET_HANDLE ( path ), TRUE )"),
           r;
  }
  return 0;
}

int32_t pod_agent_dialog_closed(int32_t, uint32_t dialog) {
  if (const int32_t r = PODM_ReportDialogClose(manager_handle(), dialog); r != 0) {
    qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                    "PODM_ReportDialogClose( APP_GET_HANDLE ( path ) , dialogNumber )");
    return r;
  }
  return 0;
}

int32_t pod_agent_url_request(int32_t, uint32_t transaction, const char* url) {
  if (const int32_t r = PODM_URLRequest(manager_handle(), transaction, url); r != 0) {
    qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                    "PODM_URLRequest( APP_GET_HANDLE( path ), transactionId, url )");
    return r;
  }
  return 0;
}

int32_t pod_agent_get_card_info(PodCardInfo* info) {
  if (!info) return 14;
  info->text1 = g_path.text1;
  info->text2 = g_path.text2;
  info->status = g_path.status;
  info->ready = g_path.ready;
  return 0;
}

int32_t pod_agent_get_applications(void** block, uint32_t* size) {
  if (!block || !size) return 14;
  *block = nullptr;
  *size = 0;
  // First pass, for the size: the count, the entries and each text with its terminator. One
  // application with "AB" and "C" needs 4 + 12 + 3 + 2 = 21 bytes; an empty table still gives a
  // block of 4.
  uint32_t bytes = 4 + g_path.app_count * sizeof(PodApplicationEntry);
  for (uint32_t i = 0; i < g_path.app_count; ++i) {
    bytes += static_cast<uint32_t>(std::strlen(g_path.apps[i].text1 ? g_path.apps[i].text1 : "") + 1);
    bytes += static_cast<uint32_t>(std::strlen(g_path.apps[i].text2 ? g_path.apps[i].text2 : "") + 1);
  }
  auto* out = static_cast<uint8_t*>(VyrCore_MemAlloc(bytes));
  if (!out) return 6;
  std::memcpy(out, &g_path.app_count, 4);
  auto* entries = reinterpret_cast<PodApplicationEntry*>(out + 4);
  // The texts start right behind the last entry, at offset 16 in a block with one application. The
  // entries point into this same block, so it must stay in place while they are used and is freed
  // as a whole.
  char* text = reinterpret_cast<char*>(entries + g_path.app_count);
  for (uint32_t i = 0; i < g_path.app_count; ++i) {
    const char* t[2] = {g_path.apps[i].text1 ? g_path.apps[i].text1 : "",
                        g_path.apps[i].text2 ? g_path.apps[i].text2 : ""};
    entries[i].id = g_path.apps[i].id;
    for (int k = 0; k < 2; ++k) {
      const size_t n = std::strlen(t[k]) + 1;
      std::memcpy(text, t[k], n);
      (k == 0 ? entries[i].text1 : entries[i].text2) = text;
      text += n;
    }
  }
  *block = out;
  *size = bytes;
  return 0;
}

int32_t pod_agent_get_system_params(uint32_t count, const uint32_t* params) {
  // The count is printed whenever it is not 0, even if params is null; the loop then runs over
  // nothing.
  if (count) tmw_console("Requested number of params = %d, supporting 0\n", static_cast<int>(count));
  for (uint32_t i = 0; params && i < count; ++i) {
    if (params[i] != 8) tmw_console("Unsupported System parameter = %d\n", static_cast<int>(params[i]));
  }
  return 1;
}

int32_t pod_agent_get_host_info(uint32_t kind, void* answer) {
  switch (kind) {
    case 0: {
      uint32_t bytes = 0;
      Ace_GetMemInfo(1, &bytes);
      // Bytes to KB by a shift of 10: 1048576 becomes 1024.
      if (answer) *static_cast<uint32_t*>(answer) = bytes >> 10;
      return 2;
    }
    case 1:
      if (answer) {
        auto* a = static_cast<PodHostApplication*>(answer);
        a->name = "Vyr_KOVA_UDCT_Reference_App";
        a->version = "Final-1";
        a->model = "Vyr-KOVA-UDCT";
      }
      return 0;
    case 2:
      if (answer) {
        auto* f = static_cast<PodHostFirmware*>(answer);
        f->text = "M16.3";
        f->year = 2004;
        f->month = 3;
        f->day = 1;
        f->number = 51;
      }
      return 0;
    case 3:
      if (answer) *static_cast<uint8_t*>(answer) = 0;
      return 2;
    case 5: return PODM_GetFDCStatus(manager_handle(), answer);
    case 6: {
      if (!answer) return 0;
      auto* c = static_cast<PodHostChannel*>(answer);
      std::memset(c, 0, sizeof *c);
      // The numbers -2 and -2 go into the answer if the lookup leaves the key unchanged.
      CmChannelKey current{-2, -2};
      channel_agent_get_current_channel(APP_MAIN, &current);
      c->major = current.major;
      c->minor = current.minor;
      int32_t analog = 0;
      channel_agent_is_analog(APP_MAIN, current.major, current.minor, &analog);
      c->analog = analog ? 1 : 0;
      int32_t blocked = 0;
      // An analogue channel is judged by the caption agent's rating, where allowed 1 means blocked
      // 0. A digital one is judged by the PSIP agent, which gives the blocked flag directly.
      if (analog) {
        int32_t allowed = 1;
        cc_agent_acquire_rating(APP_MAIN, &allowed);
        blocked = allowed ? 0 : 1;
      } else {
        psip_agent_is_blocked(APP_MAIN, &blocked);
      }
      c->blocked = blocked ? 1 : 0;
      // Only a last scramble code of 1 maps to 0, so only that one is answered as descrambling.
      c->descrambling = mapped_scramble(g_path.scramble) == 0 ? 1 : 0;
      return 0;
    }
    case 7:
    case 8:
      if (answer) *static_cast<uint32_t*>(answer) = 0;
      return 2;
    default: return 0;
  }
}

// ---- Engine events -------------------------------------------------------------------------------------

int32_t pod_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  // Null when the payload is missing or shorter than the record. The message events below test
  // this pointer and do nothing without it.
  const auto* message = length >= sizeof(PodmMessageRecord) ? static_cast<const PodmMessageRecord*>(payload) : nullptr;
  switch (event) {
    case 21: inserted(length >= sizeof(PodmCardRecord) ? static_cast<const PodmCardRecord*>(payload) : nullptr); break;
    case 22: removed(); break;
    case 23: {
      if (!payload || length < sizeof(PodmScrambleRecord)) break;
      const auto* s = static_cast<const PodmScrambleRecord*>(payload);
      // The raw code is kept for the host query, while the application is sent the mapped value:
      // code 113 goes out as 3.
      g_path.scramble = s->code;
      const uint32_t words[3] = {s->word0, s->word1, mapped_scramble(s->code)};
      post(TMW_EVENT_PODM_SCRAMBLE_STATUS, sizeof words, words);
      break;
    }
    case 26: {
      // The table holds 16 applications; a further one is ignored until event 27 empties it.
      if (!payload || length < sizeof(PodmApplicationRecord) || g_path.app_count >= kApplications) break;
      const auto* a = static_cast<const PodmApplicationRecord*>(payload);
      g_path.apps[g_path.app_count++] = {a->id, qe_copy_text(a->text1), qe_copy_text(a->text2)};
      break;
    }
    case 27: clear_applications(); break;
    case 28:
      if (message) {
        struct {
          uint32_t byte0, word1, word2;
          const char* text;
        } head{message->byte0, message->word1, message->word2, message->text};
        post_with_texts(TMW_EVENT_PODM_MMI_URL_RECEIVED, &head, sizeof head, message->text ? message->text : "");
      }
      break;
    case 29:
    case 30:
      if (message) {
        const uint32_t words[2] = {message->byte0, message->word1};
        post(event == 29 ? TMW_EVENT_PODM_MMI_URL_ERROR : TMW_EVENT_PODM_MMI_PREPARE_DIALOG, sizeof words, words);
      }
      break;
    case 31:
      if (message) {
        struct {
          uint32_t byte0;
          const char* text;
        } head{message->byte0, message->text};
        post_with_texts(TMW_EVENT_PODM_MMI_FORCE_NAVIGATE, &head, sizeof head, message->text ? message->text : "");
      }
      break;
    case 32:
      if (message) {
        const uint32_t byte0 = message->byte0;
        post(TMW_EVENT_PODM_MMI_FORCE_CLOSE, sizeof byte0, &byte0);
      }
      break;
    case 35:
      if (message) {
        struct {
          uint32_t kind, word;
          // The kind is 1 when word1 is 2, and 0 for any other value.
          const char* text;
        } head{message->word1 == 2 ? 1u : 0u, message->word2, message->text};
        post_with_texts(TMW_EVENT_PODM_HOMING_REQUESTED, &head, sizeof head, message->text ? message->text : "");
        g_path.homing = 1;
      }
      break;
    case 36:
    case 37:
      force_tune(path, event,
                 length >= sizeof(PodmForceTuneRecord) ? static_cast<const PodmForceTuneRecord*>(payload) : nullptr);
      break;
    case 38:
      // Completion counts only while homing is under way; a late or repeated event 38 finds
      // another state and does nothing.
      if (g_path.homing == 2) {
        standby_agent_wake_or_retune(APP_MAIN);
        g_path.homing = 0;
        if (payload && length >= 4) {
          // The flag is inverted on its way out: a payload word of 1 is posted as 0, any other
          // word as 1. Without a full word nothing is posted, but the retune below still takes
          // place.
          const uint32_t done = *static_cast<const uint32_t*>(payload) != 1 ? 1 : 0;
          post(TMW_EVENT_PODM_HOMING_COMPLETED, sizeof done, &done);
        }
        // Forced tunes may have left the tuner elsewhere, so the current channel is tuned again,
        // but only if the tuner is the present source. A failure is reported, and the handler
        // still returns 0.
        if (source_agent_get_current_source_type(APP_MAIN) == kTunerType) {
          CmChannelKey current{-2, -2};
          channel_agent_get_current_channel(APP_MAIN, &current);
          if (const int32_t r = channel_agent_tune(APP_MAIN, current.major, current.minor, 0, 1); r != 0) {
            qe_report_error(r, qe_app_handle(APP_MAIN), kFile, __LINE__,
                            "channel_agent_tune( focus , current, FALSE, TRUE )");
          }
        }
      }
      break;
    case 39:
      if (message) {
        struct {
          uint32_t code;
          const char* text;
        } head{message->word1, message->text};
        post_with_texts(TMW_EVENT_PODM_CRITICAL_ERROR, &head, sizeof head, message->text ? message->text : "");
      }
      break;
    default: break;
  }
  return 0;
}

// ---- Handles ---------------------------------------------------------------------------------------------

uint32_t pod_agent_get_handle(int32_t row) {
  if (row < 0) return 0;
  // Row 0 gives the first instance. A higher path has a handle only with more than one instance,
  // and falls back to the first when its own is missing. With no instance all rows give 0.
  if (row < APP_PATHS)
    return row == 0 || g_instance_count > 1
               ? (g_instance_count ? g_instances[row < static_cast<int32_t>(g_instance_count) ? row : 0] : 0)
               : 0;
  // The rows after the paths list the instances: with APP_PATHS 2 and one instance, row 2 gives
  // its handle and row 3 gives 0.
  if (static_cast<uint32_t>(row) < APP_PATHS + g_instance_count) return g_instances[row - APP_PATHS];
  return 0;
}

int32_t pod_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  if (!row) return 14;
  for (uint32_t i = 0; i < g_instance_count; ++i) {
    if (g_instances[i] != handle) continue;
    *row = which == 5 || which == 8 || which == 13 ? static_cast<int32_t>(i) + APP_PATHS : static_cast<int32_t>(i);
    return 0;
  }
  return 4;
}

// ---- Host ----------------------------------------------------------------------------------------------------

uint32_t pod_agent_HostCardState() { return g_path.card_state; }
// The thread id is cleared both on a stop and on a timeout, so this turns 0 either way.
int32_t pod_agent_HostTimerRunning() { return g_path.thread ? 1 : 0; }
// Stays 1 after the timer has ended; the next timer thread sets it to 0 as it starts.
int32_t pod_agent_HostTimerArmed() { return g_timer_armed ? 1 : 0; }
uint32_t pod_agent_HostApplicationCount() { return g_path.app_count; }
