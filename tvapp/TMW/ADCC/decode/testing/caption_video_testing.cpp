// The caption stream and its video path (see caption_video_testing.h).
#include "tvapp/TMW/ADCC/decode/testing/caption_video_testing.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"

namespace adcctest {
namespace {

// Display 0's vertical blank (and the vertical line after it) on the board
// clock while the decoder plays.
std::atomic<bool> g_vblanks{false};
std::atomic<uint64_t> g_next_vblank{0};
std::atomic<uint32_t> g_vline_bit{0};
std::atomic<bool> g_listening{false};
constexpr uint64_t kRefreshNs = 16683333;  // 59.94 Hz
uint64_t vblank_next(void*) {
  if (!g_vblanks.load()) return UINT64_MAX;
  const uint64_t now = pc::now_ns(), next = g_next_vblank.load();
  return next < now ? now : next;
}
void vblank_on_time(void*, uint64_t now) {
  while (g_vblanks.load() && now >= g_next_vblank.load()) {
    g_next_vblank += kRefreshNs;
    chip::intc::set_status(chip::intc::kGenIntStatus, 1);
    if (const uint32_t vline = g_vline_bit.load()) chip::intc::set_status(chip::intc::kGenIntStatus, vline);
  }
}

}  // namespace

bool make_caption_stream(const std::string& ts) {
  const std::string command =
      std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR + "/ts/atsc-av-psip.ts " + ts;
  return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

VideoPath& VideoPath::get() {
  static VideoPath p;
  return p;
}

int VideoPath::open(uint32_t video_pid, bool refresh, uint32_t vline_bit) {
  if (context_) return 0;
  int r = Hwl_Open(0, &context_);
  if (!r) r = DMX_Open(0, &dmx_, 1, 2, 1);
  chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
  const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  if (!r) r = DMX_SetInputSettings(dmx_, settings);
  if (!r) r = DMX_OpenDescrambler(dmx_, 0, 0, HWL_STREAM_PES, &filter_, nullptr);
  int exists = 0;
  if (!r) r = HwlVdc_Open(&vdc_, context_, HWL_VDC_OBSERVER_0, HWL_MODE_SHARED, &exists);
  HwlVdcPictureBuffers store = {3, 720, 480, 720, 480, 0, 0};
  uint32_t alignment = 0, channel = 1, offset = 0;
  if (!r) r = HwlVdc_GetFrameStoreSize(vdc_, &store, &store.size, &alignment);
  if (!r) {
    store_ = VyrCore_VideoMemAlloc(0, &channel, store.size, alignment, &offset, 3);
    store.base = offset;
    if (!store_) r = -1;
  }
  if (!r) r = HwlVdc_SetPictureBuffersConfig(vdc_, &store);
  uint32_t si_exists = 0;
  if (!r) r = HwlSi_Open(&si_, context_, kFifoName, HWL_MODE_SHARED, &si_exists, HWL_SI_BUFFER_FIFO);
  if (!r) r = HwlSi_SetMemoryType(si_, HWL_SI_MEMORY_VIDEO);
  if (!r) {
    channel = 1;
    fifo_ = VyrCore_VideoMemAlloc(0, &channel, kFifoBytes, 128, &offset, 3);
    if (!fifo_) r = -1;
  }
  const HWL_SI_BUFFER_INFO buffer = {offset, kFifoBytes, 1, 1, -1};
  if (!r) r = HwlSi_AppendBuffer(si_, 1, &buffer);
  if (!r) r = HwlSi_Connect(si_, HWL_VDC, vdc_, 0);
  if (!r) r = DMX_ConnectPidFilter(dmx_, filter_, DMX_CONNECT_SI_BASE + 1, si_);
  if (!r) r = DMX_SetPidFilter(dmx_, filter_, video_pid, nullptr);
  if (!r && refresh) {
    HkCpu cpu;
    IntsOff off;
    r = static_cast<int>(hkdtest::vblank_with_refresh(&vyr_dev.info, 0));
    ovl_overlay_display[0] = 0;
    HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, 0);
    HKI_EnableOverlay(&vyr_dev.info, 0, 1);
  }
  g_vline_bit = refresh ? 0 : vline_bit;
  if (!r && !g_listening.exchange(true)) r = pc::add_listener({vblank_next, vblank_on_time, nullptr});
  if (!r) r = HwlSi_Start(si_);
  if (!r) r = DMX_StartPipe(dmx_, filter_);
  return r;
}

int VideoPath::start() {
  g_next_vblank = pc::now_ns() + kRefreshNs;
  g_vblanks = true;
  VdcRecords records;
  int r = Vdc_Check(vdc_, &records);
  if (!r) r = Vdc_Send(records, VDC_START, HWL_VDC_IMMEDIATE);
  return r;
}

void VideoPath::stop() {
  VdcRecords records;
  if (vdc_ && Vdc_Check(vdc_, &records) == 0) {
    std::atomic<bool> done{false};
    std::thread stopper([&] {
      Vdc_SendReceive(records, VDC_STOP_PLAYBACK, 0, nullptr, 0, 5000);
      done = true;
    });
    while (!done.load()) {
      board::settle();
      pc::advance(kRefreshNs / 4);
    }
    stopper.join();
  }
  g_vblanks = false;
}

void VideoPath::close() {
  g_vblanks = false;
  if (!context_) return;
  if (si_) {
    HwlSi_Stop(si_);
    if (dmx_) DMX_DisconnectPidFilter(dmx_, filter_, HWL_SI, si_);
    HwlSi_Disconnect(si_, HWL_VDC, vdc_);
    HwlSi_Close(si_);
  }
  if (vdc_) HwlVdc_Close(vdc_);
  if (dmx_) {
    if (filter_) DMX_ClosePidFilters(dmx_, filter_);
    DMX_Close(dmx_);
  }
  if (fifo_) VyrCore_VideoMemFree(0, fifo_);
  if (store_) VyrCore_VideoMemFree(0, store_);
  HwlClose(context_);
  context_ = nullptr;
  dmx_ = 0;
  filter_ = si_ = vdc_ = nullptr;
  fifo_ = store_ = nullptr;
}

}  // namespace adcctest
