// The stream manager's callbacks and monitor threads: the display's
// genlock events, which need nothing; the video decoder's frame and error
// reports and the capture's field reports, which count pictures of the
// current start and record the outcome in the path's monitor record; and
// the monitor thread of each board output, which waits on its record's
// event and turns what the callbacks and starts left there into the
// engine's events 6 (picture ready) and 7 (no picture within a quiet
// period), or into the scan preview's answer.
//
// Lock order: the module mutex, then the record's mutex, everywhere.
#include <pthread.h>

#include <cstdio>

#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMCallback";

constexpr int32_t kForever = -1;
constexpr int32_t kStartQuietMs = 500;  // no picture this long after a start: event 7
constexpr int32_t kErrorQuietMs = 200;  // each further decoder error pushes the event out by this
constexpr uint32_t kPicturesForReady = 3;
constexpr uint32_t kFieldsForReady = 4;
constexpr uint32_t kPreviewPictures = 5;
constexpr uint32_t kSoundTries = 2;
constexpr uint32_t kSoundTryMs = 100;
constexpr uint32_t kStreamAc3 = 0x100;
constexpr uint32_t kStreamMpeg = 0x200;
constexpr uint32_t kTicksPerSecond = 100;
constexpr uint32_t kPostUnused = 1;
constexpr uint32_t kPostRetrySleep = 1;

// The sound flag of each monitor thread's scan preview.
uint32_t g_soundFound[AVSM_MONITORS];

AVSM_MONITOR* monitor_of(const AVSM_INSTANCE_CONTEXT* avsm) {
  if (avsm->SourcePath >= AVSM_MONITORS || !g_avsmMonitor[avsm->SourcePath].mutex) return nullptr;
  return &g_avsmMonitor[avsm->SourcePath];
}

// The picture of the current start is there: the record takes the
// instance's channel and PIDs, and its thread is woken to report it.
void picture_ready(const AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_MONITOR* monitor = monitor_of(avsm);
  if (!monitor) return;
  VyrCore_MutexLock(monitor->mutex, kForever);
  monitor->monitorState = AVSM_MONITOR_PICTURE;
  monitor->transactionId = avsm->transactionId;
  monitor->audioPid = avsm->audioPid;
  monitor->videoPid = avsm->videoPid;
  monitor->pcrPid = avsm->pcrPid;
  monitor->channelMajor = avsm->channelMajor;
  monitor->channelMinor = avsm->channelMinor;
  monitor->handle = avsm->handle;
  VyrCore_EventSet(monitor->event);
  VyrCore_MutexUnlock(monitor->mutex);
}

// Events 6 and 7 to the engine queue of the instance's path.
void post(uint32_t event, const AVSM_MONITOR* monitor) {
  const uint32_t payload[8] = {monitor->transactionId,
                               monitor->startCounter,
                               static_cast<uint32_t>(monitor->channelMajor),
                               static_cast<uint32_t>(monitor->channelMinor),
                               monitor->audioPid,
                               monitor->videoPid,
                               monitor->pcrPid,
                               0};
  const uint32_t queue = handle_2_instance(monitor->handle, ACE_MODULE_TMW);
  Ace_PostEvent(event, queue, kPostUnused, sizeof payload, payload, nullptr, kPostRetrySleep);
}

// The scan preview's sound check on instance 0's audio decoder.
uint32_t sound_present() {
  const AVSM_DIGITAL_AUDIO_DECODE* pcm = gpAVSM->instanceContext[0].graph.digital.pcmDecode;
  for (uint32_t i = 0; i < kSoundTries; ++i) {
    VyrCore_Sleep(kSoundTryMs);
    uint32_t type = 0;
    HwlAdcStreamStatus status{};
    const int r = pcm ? HwlAdc_GetStreamStatus(pcm->hAdc, &type, &status) : -1;
    tmw_console("Adc GetStreamStatus %d\n", r);
    if (r == 0 && (type == kStreamMpeg || type == kStreamAc3)) return 1;
  }
  return 0;
}

}  // namespace

void DisplayGenLockCallback(HWL_HANDLE, const uint32_t*) {}

int32_t avsm_monitor_ticks(int32_t milliseconds) {
  if (milliseconds < 0) return kForever;
  return static_cast<int32_t>((static_cast<uint32_t>(milliseconds) * kTicksPerSecond + 999u) / 1000u);
}

void avsm_thread(void* record) {
  auto* monitor = static_cast<AVSM_MONITOR*>(record);
  // Ended only by its stop hook, which asks it to quit and wakes it: it
  // leaves between passes, never inside one with the module's locks held.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  int32_t wait = kForever;
  while (!__atomic_load_n(&monitor->quit, __ATOMIC_SEQ_CST)) {
    const int32_t signalled = VyrCore_EventWait(monitor->event, 1, avsm_monitor_ticks(wait)) == 0 ? 1 : 0;
    if (__atomic_load_n(&monitor->quit, __ATOMIC_SEQ_CST)) break;
    VyrCore_MutexLock(gpAVSM->mutex, kForever);
    VyrCore_MutexLock(monitor->mutex, kForever);
    wait = avsm_monitor_pass(monitor, signalled, wait);
    // A signal given during the pass is handled by it (the quit request is
    // seen at the top of the loop).
    VyrCore_EventWait(monitor->event, 1, 0);
    VyrCore_MutexUnlock(monitor->mutex);
    VyrCore_MutexUnlock(gpAVSM->mutex);
  }
}

void avsm_monitor_stop_hook(void* record) {
  auto* monitor = static_cast<AVSM_MONITOR*>(record);
  if (!monitor->thread) return;
  __atomic_store_n(&monitor->quit, 1u, __ATOMIC_SEQ_CST);
  VyrCore_EventSet(monitor->event);
  // Its cancellation is off: the deletion waits until it has left its loop.
  VyrCore_TaskDelete(monitor->thread);
  monitor->thread = nullptr;
}

int32_t avsm_monitor_pass(AVSM_MONITOR* monitor, int32_t signalled, int32_t wait) {
  AVSM_PLAY_REQUEST* play = &gpAVSM->playRequest;
  uint32_t& sound = g_soundFound[monitor->index < AVSM_MONITORS ? monitor->index : 0];
  switch (monitor->monitorState) {
    case AVSM_MONITOR_WAITING:
      if (!play->active) {
        monitor->monitorState = AVSM_MONITOR_QUIET;
        return kStartQuietMs;
      }
      sound = sound_present();
      monitor->monitorState = AVSM_MONITOR_PREVIEW;
      return sound ? 0 : kStartQuietMs;
    case AVSM_MONITOR_QUIET:
      if (signalled) return kErrorQuietMs;
      post(AVSM_EVENT_NO_PICTURE, monitor);
      monitor->monitorState = AVSM_MONITOR_IDLE;
      return kForever;
    case AVSM_MONITOR_PICTURE:
      post(AVSM_EVENT_PICTURE_READY, monitor);
      monitor->monitorState = AVSM_MONITOR_IDLE;
      return kForever;
    case AVSM_MONITOR_PREVIEW: {
      // Without a scan's request nothing is reported: the thread waits for
      // the next signal instead of spinning on a wait of 0.
      if (!play->active) return kForever;
      const uint32_t picture = play->done == 1 ? 1 : 0;
      if (!picture && !sound) sound = sound_present();
      tmw_console("%s, videoPresent = %s, audioPresent = %s\n", "AVSM_Thread", picture ? "TRUE" : "FALSE",
                  sound ? "TRUE" : "FALSE");
      if (play->callback) play->callback(sound, picture, play->context, play->major, play->minor);
      play->done = 0;
      monitor->monitorState = AVSM_MONITOR_IDLE;
      return wait;
    }
    default: monitor->monitorState = AVSM_MONITOR_IDLE; return kForever;
  }
}

// ---- The decoder's and the capture's reports -----------------------------------------------

int VideoDecoderFrameCompleteCallback(void* instance, void*) {
  auto* avsm = static_cast<AVSM_INSTANCE_CONTEXT*>(instance);
  if (!avsm || !gpAVSM) return 0;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  ++avsm->frameReports;
  if (gpAVSM->playRequest.active) {
    tmw_console("video Frame Completion %d\n", static_cast<int>(avsm->frameReports));
    if (avsm->frameReports < kPreviewPictures) return 0;
    gpAVSM->playRequest.done = 1;
    if (AVSM_MONITOR* monitor = monitor_of(avsm)) {
      VyrCore_MutexLock(monitor->mutex, kForever);
      monitor->monitorState = AVSM_MONITOR_PREVIEW;
      VyrCore_EventSet(monitor->event);
      VyrCore_MutexUnlock(monitor->mutex);
    }
    avsm_disable_frame_reports(avsm);
    avsm_stop_video_delay(avsm->instance);
    return 0;
  }
  if (avsm->frameReports < kPicturesForReady || avsm->streamState != AVSM_STREAM_RUNNING) return 0;
  avsm_disable_frame_reports(avsm);
  avsm_stop_video_delay(avsm->instance);
  picture_ready(avsm);
  avsm->streamState = AVSM_STREAM_RUNNING_AUDIO_ONLY;
  return 0;
}

void VideoCaptureFieldCompleteCallback(void* instance, uint32_t, uint32_t*) {
  auto* avsm = static_cast<AVSM_INSTANCE_CONTEXT*>(instance);
  if (!avsm || !gpAVSM) return;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  ++avsm->fieldReports;
  if (avsm->fieldReports < kFieldsForReady || avsm->streamState != AVSM_STREAM_RUNNING) return;
  avsm_stop_video_delay(avsm->instance);
  picture_ready(avsm);
  avsm->streamState = AVSM_STREAM_RUNNING_AUDIO_ONLY;
  avsm_disable_field_callback(avsm->instance);
}

// Taken under the module mutex (the stops switch these reports off under
// it), and only for a running video part: a report that was on its way
// when the instance stopped neither revives it nor arms a report.
int VideoDecoderErrorCallback(void* instance, void* payload) {
  auto* avsm = static_cast<AVSM_INSTANCE_CONTEXT*>(instance);
  if (!avsm || !gpAVSM || !payload) return 0;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (gpAVSM->playRequest.active || *static_cast<const uint32_t*>(payload) != 0) return 0;
  const AVSM_DIGITAL_VIDEO_DECODE* video = avsm->graph.digital.videoDecode;
  if (avsm->graphType != AVSM_GRAPH_DIGITAL || !video || video->stopped) return 0;
  if (avsm->streamState != AVSM_STREAM_RUNNING && avsm->streamState != AVSM_STREAM_RUNNING_AUDIO_ONLY) return 0;
  if (AVSM_MONITOR* monitor = monitor_of(avsm)) {
    VyrCore_MutexLock(monitor->mutex, kForever);
    // A record already waiting for the quiet period stays there, so that
    // each further report pushes the event out by the shorter wait; any
    // other record starts the acquisition's wait again.
    if (monitor->monitorState != AVSM_MONITOR_QUIET) monitor->monitorState = AVSM_MONITOR_WAITING;
    VyrCore_EventSet(monitor->event);
    VyrCore_MutexUnlock(monitor->mutex);
  }
  avsm->frameReports = 0;
  avsm->streamState = AVSM_STREAM_RUNNING;
  AVSM_TRY_AS(
      "HwlVdc_EnableFrameCompletionReports( avsm->graph.digital.videoDecode->hVdc, "
      "VideoDecoderFrameCompleteCallback, (UINT32)avsm)",
      HwlVdc_EnableFrameCompletionReports(video->hVdc, VideoDecoderFrameCompleteCallback, avsm));
  return 0;
}
