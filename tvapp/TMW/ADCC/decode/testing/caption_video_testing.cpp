// The caption stream and its video path (see caption_video_testing.h).
#include "tvapp/TMW/ADCC/decode/testing/caption_video_testing.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "hwaccess/hkd/testing/display_refresh.h"
#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"

namespace adcctest {

// Waits for the generator to finish, so on true the stream at ts can be read at once; a nonzero
// status from the shell or the script gives false.
bool make_caption_stream(const std::string& ts) {
  const std::string command =
      std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR + "/ts/atsc-av-psip.ts " + ts;
  return std::system(command.c_str()) == 0;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers that
// need data must check the size.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

VideoPath& VideoPath::get() {
  static VideoPath p;
  return p;
}

int VideoPath::open(uint32_t video_pid, bool refresh, uint32_t vline_bit) {
  // A path that is already open stays as it is: new arguments take effect only after close().
  // Below, r carries the first error past the remaining guarded steps, and close() releases
  // whatever was opened.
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
  // This call fills in the size and alignment that the allocation needs; the resulting offset
  // becomes base before the decoder is given the configuration.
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
    // channel and offset are passed by address and reused, so channel is set again here;
    // store.base already holds the first offset.
    channel = 1;
    fifo_ = VyrCore_VideoMemAlloc(0, &channel, kFifoBytes, 128, &offset, 3);
    if (!fifo_) r = -1;
  }
  const HWL_SI_BUFFER_INFO buffer = {offset, kFifoBytes, 1, 1, -1};
  if (!r) r = HwlSi_AppendBuffer(si_, 1, &buffer);
  if (!r) r = HwlSi_Connect(si_, HWL_VDC, vdc_, 0);
  if (!r) r = DMX_ConnectPidFilter(dmx_, filter_, DMX_CONNECT_SI_BASE + 1, si_);
  if (!r) r = DMX_SetPidFilter(dmx_, filter_, video_pid, nullptr);
  if (!r && refresh) r = static_cast<int>(hkdtest::show_decoder(0));
  // With refresh the caller's vline_bit is ignored and 0 is kept for start().
  vline_bit_ = refresh ? 0 : vline_bit;
  // The FIFO starts before the pipe that fills it.
  if (!r) r = HwlSi_Start(si_);
  if (!r) r = DMX_StartPipe(dmx_, filter_);
  return r;
}

int VideoPath::start() {
  int r = hkdtest::start_vblanks(vline_bit_);
  VdcRecords records;
  if (!r) r = Vdc_Check(vdc_, &records);
  if (!r) r = Vdc_Send(records, VDC_START, HWL_VDC_IMMEDIATE);
  return r;
}

void VideoPath::stop() {
  VdcRecords records;
  if (vdc_ && Vdc_Check(vdc_, &records) == 0) {
    std::atomic<bool> done{false};
    // The stop request waits for its reply while this thread moves the clock on, a quarter of a
    // refresh per pass; sent from this thread, it would keep the loop from running. The join keeps
    // records and done alive until the lambda has ended.
    std::thread stopper([&] {
      Vdc_SendReceive(records, VDC_STOP_PLAYBACK, 0, nullptr, 0, 5000);
      done = true;
    });
    while (!done.load()) {
      board::settle();
      pc::advance(hkdtest::kRefreshNs / 4);
    }
    stopper.join();
  }
  hkdtest::stop_vblanks();
}

// Copes with a partly opened path by testing the handles. Users go before what they use: the FIFO
// is stopped and disconnected at both ends, memory is freed after the FIFO and decoder close, and
// the context goes last. Clearing context_ lets open() run again.
void VideoPath::close() {
  hkdtest::stop_vblanks();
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
