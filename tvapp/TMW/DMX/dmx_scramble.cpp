// Scrambling detection: two PID filters let a programme's audio and video
// packets through for a period, and the pipe's count of scrambled packets
// is read before and after, on the instance's count thread.
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

namespace {

// One count thread per full instance does the counting, and callers steer it through two events
// and the request fields in DmxScramble. Init takes the filters and buffers, Start stores a
// request under the instance mutex and wakes the thread, and the thread answers once it has acted
// on it. The thread's own wait then measures the period: a timeout ends the count and runs the
// callback, while a new request replaces the count in hand. Start, Stop and Term do nothing until
// Init has set the active flag, which Term clears before it gives the filters and buffers back.
constexpr int32_t kForever = -1;
constexpr uint32_t kCountMask = 0xFFFF;  // the processor keeps a 16-bit count

// The count thread's own copy of a request. A later Start may overwrite the shared fields during
// the period, yet the callback still gets the values that were counted.
struct Snapshot {
  uint16_t videoPid, audioPid;
  uint32_t limit, sequence, context;
  DmxScrambleCallback callback;
  int32_t period;
};

// The index 32 means no filter and gives null, so the result can be asked for before Init and
// after Term.
HWL_HANDLE filter_handle(DmxInstance* inst, uint32_t index) {
  return index < DMX_PID_FILTERS ? inst->graph.pipe.pidFilter[index].pidFilterHandle : nullptr;
}
HWL_HANDLE data_of(uint32_t pair) { return pair < DMX_SI_PAIRS ? gpDMX->globalContext.siPair[pair].hData : nullptr; }

// Under the instance mutex: both filters stopped, then each PID that is
// not 0x1FFF let through again.
void reprogram(DmxInstance* inst, uint32_t video_pid, uint32_t audio_pid) {
  const DmxScramble& sc = inst->graph.scramble;
  HWL_HANDLE audio = filter_handle(inst, sc.audioPidFilter), video = filter_handle(inst, sc.videoPidFilter);
  HWL_HANDLE audio_si = data_of(sc.audioSI), video_si = data_of(sc.videoSI);
  // Each filter stops before the buffer it feeds, and below each buffer starts before its filter,
  // so packets never arrive at a stopped buffer.
  DMX_CHECK(HwlTspf_StopPIDFilter(audio));
  DMX_CHECK(HwlSi_Stop(audio_si));
  DMX_CHECK(HwlTspf_StopPIDFilter(video));
  DMX_CHECK(HwlSi_Stop(video_si));
  if (audio_pid != DMX_PID_NONE) {
    DMX_CHECK(HwlSi_Start(audio_si));
    DMX_CHECK(HwlTspf_SetPIDFilter(audio, audio_pid, 0));
  }
  if (video_pid != DMX_PID_NONE) {
    DMX_CHECK(HwlSi_Start(video_si));
    DMX_CHECK(HwlTspf_SetPIDFilter(video, video_pid, 0));
  }
}

void count_task(void* arg) {
  auto* inst = static_cast<DmxInstance*>(arg);
  DmxGraph& gr = inst->graph;
  DmxScramble& sc = gr.scramble;
  int32_t timeout = kForever;
  Snapshot snap = {};
  uint32_t startCount = 0, endCount = 0;
  for (;;) {
    const int r = VyrCore_EventWait(sc.requestEvent, 1, timeout);
    dmx_console("dmx_ts_count_task: woke up, wait result %d\n", r);
    // Tested before the wait result, so the close ends the thread whichever way it woke.
    if (sc.quit) {
      VyrCore_EventSet(sc.responseEvent);
      return;
    }
    if (r != 0 && r != 1) {
      dmx_console("VyrCore_EventWait failed\n");
      continue;
    }
    if (r == 0) {
      Ace_LockMutex(&gr.mutex);
      // Term has cleared the flag. The endless timeout drops a period still running, so no
      // callback follows, and the thread itself lives on for a later Init.
      if (!sc.active) {
        dmx_console("TS Count task terminated\n");
        timeout = kForever;
        Ace_UnlockMutex(&gr.mutex);
        VyrCore_EventSet(sc.responseEvent);
        continue;
      }
      snap = {sc.videoPid, sc.audioPid, sc.limit, sc.sequence, sc.context, sc.callback, sc.period};
      reprogram(inst, snap.videoPid, snap.audioPid);
      Ace_UnlockMutex(&gr.mutex);
      // Both PIDs at 0x1FFF is how a cancel arrives. The filters are already stopped by now, so
      // the thread only answers and goes back to waiting without a period.
      if (snap.videoPid == DMX_PID_NONE && snap.audioPid == DMX_PID_NONE) {
        timeout = kForever;
        VyrCore_EventSet(sc.responseEvent);
        continue;
      }
      // Read before the answer is sent, so Start returns with the base count taken and the period
      // begins after it.
      DMX_CHECK(HwlTspf_GetPipeEncryptedPacketCount(gr.pipe.handle, &startCount));
      dmx_console("dmx_ts_count_task: start count %lu\n", static_cast<unsigned long>(startCount));
      VyrCore_EventSet(sc.responseEvent);
      timeout = snap.period;
      continue;
    }
    // The period is over.
    timeout = kForever;
    Ace_LockMutex(&gr.mutex);
    // The filters close before the end count is read, so packets after the period don't add to it.
    reprogram(inst, DMX_PID_NONE, DMX_PID_NONE);
    // A Start or Stop may have stored a new request between the timeout and this lock. The old
    // count is then dropped, and the pending request event wakes the next wait.
    if (sc.sequence != snap.sequence) {
      Ace_UnlockMutex(&gr.mutex);
      continue;
    }
    DMX_CHECK(HwlTspf_GetPipeEncryptedPacketCount(gr.pipe.handle, &endCount));
    dmx_console("dmx_ts_count_task: end count %lu\n", static_cast<unsigned long>(endCount));
    // The count wraps at 16 bits: the difference modulo 2^16 is the count.
    const uint32_t counted = (endCount - startCount) & kCountMask;
    Ace_UnlockMutex(&gr.mutex);
    // Called without the mutex but on this thread. The callback must not call Start, Stop or Term
    // on this instance while detection is active: they wait for an answer that only this thread
    // can give.
    if (snap.callback) {
      snap.callback(gr.handle, uint32_t{snap.videoPid} | uint32_t{snap.audioPid} << 16, snap.limit, snap.sequence,
                    snap.context, counted);
    }
  }
}

// Hands the request to the count thread and waits for its answer; the
// caller's lock is let go first.
void request(DmxInstance* inst, AceMutexGuard& lock, const char* waiting, const char* received) {
  DmxScramble& sc = inst->graph.scramble;
  VyrCore_EventSet(sc.requestEvent);
  // The count thread needs this mutex to handle the request, so waiting with it held would
  // deadlock.
  lock.unlock();
  dmx_console("%s\n", waiting);
  VyrCore_EventWait(sc.responseEvent, 1, kForever);
  dmx_console("%s\n", received);
}

void clear_request(DmxScramble& sc) {
  sc.videoPid = sc.audioPid = DMX_PID_NONE;
  sc.period = kForever;
  sc.sequence = 0;
  sc.callback = nullptr;
  sc.context = 0;
}

// Ends the count in hand: the request cleared, the count thread told and
// its answer waited for.
void cancel(DmxInstance* inst, AceMutexGuard& lock) {
  // The caller must hold the lock and gets it back released. A callback already running finishes
  // before the answer comes, as both happen on the count thread.
  clear_request(inst->graph.scramble);
  request(inst, lock, "Waiting for response event", "Received response event");
}

}  // namespace

int dmx_start_count_task(DmxInstance* inst) {
  DmxScramble& sc = inst->graph.scramble;
  sc.requestEvent = VyrCore_EventCreate(0, 0);
  sc.responseEvent = VyrCore_EventCreate(0, 0);
  sc.quit = 0;
  clear_request(sc);
  // 32 marks no filter and no buffer pair; set before the thread exists, since it may read them at
  // once.
  sc.audioPidFilter = sc.videoPidFilter = DMX_PID_FILTERS;
  sc.audioSI = sc.videoSI = DMX_SI_PAIRS;
  sc.thread = VyrCore_TaskCreate(count_task, inst, VYRCORE_PRIO_40);
  return sc.thread ? 0 : DMX_ERROR_CHIP;
}

void dmx_end_count_task(DmxInstance* inst) {
  DmxScramble& sc = inst->graph.scramble;
  if (sc.thread) {
    // Set before the event, so the woken thread sees it. Its answer is the last thing it does
    // before returning.
    sc.quit = 1;
    VyrCore_EventSet(sc.requestEvent);
    VyrCore_EventWait(sc.responseEvent, 1, kForever);
    VyrCore_TaskDelete(sc.thread);
    sc.thread = nullptr;
  }
  if (sc.requestEvent) VyrCore_EventDelete(sc.requestEvent);
  if (sc.responseEvent) VyrCore_EventDelete(sc.responseEvent);
  sc.requestEvent = sc.responseEvent = 0;
}

int DMX_InitTSScramblingDetection(uint32_t handle) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxScramble& sc = inst->graph.scramble;
  // A second Init takes no further filters, and an instance with only a mutex reports success
  // without becoming active.
  if (sc.active || inst->graph.kind != 2) return 0;
  dmx_console("Intializing scrambe detect task");
  sc.active = 1;
  DmxGlobal& g = gpDMX->globalContext;
  // Owner 1 keeps section filters from sharing these entries, so their PIDs can be changed freely.
  dmx_open_pid_filter(inst, 0, 0, 1, &sc.audioPidFilter);
  dmx_open_pid_filter(inst, 0, 0, 1, &sc.videoPidFilter);
  sc.audioSI = dmx_take_si_pair(&g);
  sc.videoSI = dmx_take_si_pair(&g);
  DMX_CHECK(HwlTspf_ConnectEx(filter_handle(inst, sc.audioPidFilter), HWL_SI, data_of(sc.audioSI), 1));
  DMX_CHECK(HwlTspf_ConnectEx(filter_handle(inst, sc.videoPidFilter), HWL_SI, data_of(sc.videoSI), 1));
  return 0;
}

int DMX_StartTSScramblingDetection(uint32_t handle, uint32_t video_pid, uint32_t audio_pid, uint32_t stream_kind,
                                   uint32_t sequence, uint32_t timeout_ms, DmxScrambleCallback callback,
                                   uint32_t context) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  dmx_console("DMX_StartTSScramblingDetection: audio PID 0x%X (%u), video PID 0x%X (%u), sequence %u, timeout %u ms\n",
              audio_pid, audio_pid, video_pid, video_pid, sequence, timeout_ms);
  DmxScramble& sc = inst->graph.scramble;
  if (!sc.active) return 0;
  sc.videoPid = static_cast<uint16_t>(video_pid);
  sc.audioPid = static_cast<uint16_t>(audio_pid);
  // The limit isn't compared with the count here; it is only handed to the callback.
  sc.limit = stream_kind == 3 ? 256 : 512;
  sc.sequence = sequence;
  sc.callback = callback;
  sc.context = context;
  // Milliseconds become 10 ms ticks, rounded down: 1000 gives 100, 1009 also 100.
  sc.period = static_cast<int32_t>(timeout_ms / 10);
  request(inst, lock, "Start: Waiting for response event", "Start: Received response event");
  return 0;
}

int DMX_StopTSScramblingDetection(uint32_t handle) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxScramble& sc = inst->graph.scramble;
  if (!sc.active) return 0;
  cancel(inst, lock);
  return 0;
}

int DMX_TermTSScramblingDetection(uint32_t handle) {
  DmxInstance* inst = nullptr;
  if (const int r = dmx_instance_of(handle, &inst)) return r;
  AceMutexGuard lock(&inst->graph.mutex);
  DmxScramble& sc = inst->graph.scramble;
  if (!sc.active) return 0;
  // Cleared before the cancel, so the count thread takes its inactive branch and leaves the
  // filters to this call.
  sc.active = 0;
  cancel(inst, lock);
  // The cancel let the first lock go, so the teardown takes the mutex anew.
  AceMutexGuard again(&inst->graph.mutex);
  HWL_HANDLE audio = filter_handle(inst, sc.audioPidFilter), video = filter_handle(inst, sc.videoPidFilter);
  DMX_CHECK(HwlTspf_StopPIDFilter(audio));
  DMX_CHECK(HwlTspf_StopPIDFilter(video));
  DMX_CHECK(HwlSi_Stop(data_of(sc.audioSI)));
  DMX_CHECK(HwlSi_Stop(data_of(sc.videoSI)));
  // Disconnected while the handles are still valid: the filter entries close and the buffer pairs
  // go back only afterwards.
  DMX_CHECK(HwlTspf_Disconnect(audio, HWL_SI, data_of(sc.audioSI)));
  DMX_CHECK(HwlTspf_Disconnect(video, HWL_SI, data_of(sc.videoSI)));
  if (sc.audioPidFilter < DMX_PID_FILTERS && audio) dmx_close_pid_filter_entry(inst, sc.audioPidFilter);
  if (sc.videoPidFilter < DMX_PID_FILTERS && video) dmx_close_pid_filter_entry(inst, sc.videoPidFilter);
  dmx_recount_pid_filters(&inst->graph.pipe);
  DmxGlobal& g = gpDMX->globalContext;
  dmx_give_si_pair(&g, sc.audioSI);
  dmx_give_si_pair(&g, sc.videoSI);
  sc.audioPidFilter = sc.videoPidFilter = DMX_PID_FILTERS;
  sc.audioSI = sc.videoSI = DMX_SI_PAIRS;
  return 0;
}
