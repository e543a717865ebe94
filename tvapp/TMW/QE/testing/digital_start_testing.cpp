// The stream manager's digital start as far as the first picture (see
// digital_start_testing.h).
#include "tvapp/TMW/QE/testing/digital_start_testing.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/chip/chip.h"
#include "platform/chip/models/mpeg_model.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/AVSM/picture_path_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"

namespace {

constexpr uint32_t kFifoName = 90;  // the video FIFO's stream-interface name
constexpr uint32_t kFifoBytes = 1u << 20;
constexpr uint32_t kVdcName = 0;
constexpr int32_t kStopTimeoutMs = 5000;  // decoder instance 0: physical 0, virtual 0

struct Path {
  std::mutex lock;
  HwlProcessContext* context = nullptr;
  bool started = false;
  uint32_t dmx = 0;
  HWL_HANDLE pid_filter = nullptr, si = nullptr, vdc = nullptr;
  void* fifo_block = nullptr;
  void* store_block = nullptr;
  std::vector<dstest::Post> posts;
};
Path& path() {
  static Path p;
  return p;
}
std::atomic<bool> g_armed{false};
std::atomic<uint32_t> g_transaction{0};
std::atomic<uint32_t> g_stored_at_call{0};  // the model's stored pictures at the SetChannel
// The decoder host's frame report: the first one after a SetChannel once
// the model stored a picture decoded after the call posts the picture.
int on_frame(void*, void*) {
  const uint32_t decoded = chip::mpeg::stats(0).stored;
  if (decoded <= g_stored_at_call.load() || !g_armed.exchange(false)) return 0;
  AvsmPictureEvent ready{g_transaction.load(), 0, {}};
  // Recorded before it is posted: the engine may acquire the channel, and
  // the test look at the posts, before the post call returns here.
  size_t at = 0;
  {
    std::lock_guard<std::mutex> g(path().lock);
    at = path().posts.size();
    path().posts.push_back({ready.transaction_id, decoded, 0});
  }
  const int32_t r = AVSM_HostPostEvent(qe_app_handle(0), AVSM_EVENT_PICTURE_READY, &ready, sizeof ready);
  if (r != 0) {
    std::lock_guard<std::mutex> g(path().lock);
    if (at < path().posts.size()) path().posts[at].result = r;
  }
  return 0;
}

// The video path, once: PID filter to FIFO to decoder 0, frame reports on,
// the decoder started, the vertical blank on.
int start_path(uint32_t video_pid) {
  Path& p = path();
  int r = DMX_Open(0, &p.dmx, 1, 2, 1);
  if (!r) r = DMX_OpenDescrambler(p.dmx, 0, 0, 1, &p.pid_filter, nullptr);
  int exists = 0;
  if (!r) r = HwlVdc_Open(&p.vdc, p.context, kVdcName, HWL_MODE_SHARED, &exists);
  HwlVdcPictureBuffers store = {3, 720, 480, 720, 480, 0, 0};
  uint32_t alignment = 0, channel = 1, offset = 0;
  if (!r) r = HwlVdc_GetFrameStoreSize(p.vdc, &store, &store.size, &alignment);
  if (!r) {
    p.store_block = VyrCore_VideoMemAlloc(0, &channel, store.size, alignment, &offset, 3);
    store.base = offset;
    if (!p.store_block) r = -1;
  }
  if (!r) r = HwlVdc_SetPictureBuffersConfig(p.vdc, &store);
  uint32_t si_exists = 0;
  if (!r) r = HwlSi_Open(&p.si, p.context, kFifoName, HWL_MODE_SHARED, &si_exists, HWL_SI_BUFFER_FIFO);
  if (!r) r = HwlSi_SetMemoryType(p.si, HWL_SI_MEMORY_VIDEO);
  if (!r) {
    channel = 1;
    p.fifo_block = VyrCore_VideoMemAlloc(0, &channel, kFifoBytes, 128, &offset, 3);
    if (!p.fifo_block) r = -1;
  }
  const HWL_SI_BUFFER_INFO buffer = {offset, kFifoBytes, 1, 1, -1};
  if (!r) r = HwlSi_AppendBuffer(p.si, 1, &buffer);
  if (!r) r = HwlSi_Connect(p.si, HWL_VDC, p.vdc, 0);
  if (!r) r = DMX_ConnectPidFilter(p.dmx, p.pid_filter, DMX_CONNECT_SI_BASE + 1, p.si);
  if (!r) r = DMX_SetPidFilter(p.dmx, p.pid_filter, video_pid, nullptr);
  if (!r) r = HwlVdc_SynchronizeVideo(p.vdc, 0);
  if (!r) r = HwlVdc_EnableFrameCompletionReports(p.vdc, on_frame, nullptr);
  // Overlay 0 on display 0 shows decoder 0, with the display's vertical
  // blank running the decoder host's play control.
  if (!r) r = static_cast<int>(picturetest::show_decoder(kVdcName));
  // The chip library's start wants a connected overlay, which needs the
  // kernel's overlay engine: the start message goes to the decoder host
  // directly.
  VdcRecords records;
  if (!r) r = Vdc_Check(p.vdc, &records);
  if (!r) r = Vdc_Send(records, VDC_START, HWL_VDC_IMMEDIATE);
  if (!r) r = HwlSi_Start(p.si);
  if (!r) r = DMX_StartPipe(p.dmx, p.pid_filter);
  return r;
}

// A later SetChannel: the decoder stops, the filter takes the channel's
// PID and the decoder starts again from the next sequence header.
int restart_path(uint32_t video_pid) {
  Path& p = path();
  VdcRecords records;
  int r = Vdc_Check(p.vdc, &records);
  if (!r) r = Vdc_SendReceive(records, VDC_STOP_PLAYBACK, 0, nullptr, 0, kStopTimeoutMs);
  if (!r) r = DMX_SetPidFilter(p.dmx, p.pid_filter, video_pid, nullptr);
  if (!r) r = Vdc_Send(records, VDC_START, HWL_VDC_IMMEDIATE);
  return r;
}

// The digital start, after the stand-in has recorded AVSM_SetChannel.
void on_set_channel(uint32_t, uint32_t transaction, const AvsmChannel*, const AvsmSelectedPids* pids, uint32_t,
                    int32_t) {
  Path& p = path();
  if (!pids || !p.context) return;
  g_armed = false;
  std::lock_guard<std::mutex> g(p.lock);
  int r = 0;
  if (!p.started) {
    p.started = true;
    r = start_path(pids->video_pid);
  } else {
    r = restart_path(pids->video_pid);
  }
  if (r != 0) std::fprintf(stderr, "the digital start's stand-in could not start (%d)\n", r);
  g_stored_at_call = chip::mpeg::stats(0).stored;
  g_transaction = transaction;
  g_armed = true;
}

}  // namespace

namespace dstest {

void install(HwlProcessContext* context) {
  Path& p = path();
  std::lock_guard<std::mutex> g(p.lock);
  p.context = context;
  p.posts.clear();
  g_armed = false;
  AVSM_HostSetChannelHook(on_set_channel);
}

void remove() {
  AVSM_HostSetChannelHook(nullptr);
  Path& p = path();
  g_armed = false;
  std::lock_guard<std::mutex> g(p.lock);
  if (p.started) {
    if (p.vdc) {
      HwlVdc_DisableFrameCompletionReports(p.vdc);
      VdcRecords records;
      if (Vdc_Check(p.vdc, &records) == 0) Vdc_SendReceive(records, VDC_STOP_PLAYBACK, 0, nullptr, 0, kStopTimeoutMs);
    }
    if (p.si) {
      HwlSi_Stop(p.si);
      if (p.dmx) DMX_DisconnectPidFilter(p.dmx, p.pid_filter, HWL_SI, p.si);
      HwlSi_Disconnect(p.si, HWL_VDC, p.vdc);
      HwlSi_Close(p.si);
    }
    if (p.vdc) HwlVdc_Close(p.vdc);
    if (p.dmx) {
      DMX_ClosePidFilters(p.dmx, p.pid_filter);
      DMX_Close(p.dmx);
    }
    if (p.fifo_block) VyrCore_VideoMemFree(0, p.fifo_block);
    if (p.store_block) VyrCore_VideoMemFree(0, p.store_block);
  }
  picturetest::stop_vblanks();  // after the stop, which the host answers at a refresh
  p.context = nullptr;
  p.started = false;
  p.dmx = 0;
  p.pid_filter = p.si = p.vdc = nullptr;
  p.fifo_block = p.store_block = nullptr;
  p.posts.clear();
}

std::vector<Post> posts() {
  std::lock_guard<std::mutex> g(path().lock);
  return path().posts;
}

}  // namespace dstest
