// Test support of the transport path with the real stream interface: a
// host board on the manual clock with the project's microcode, the
// transport-stream processor open with pipe 0 fed from port B (key 8) and
// started, stream-interface FIFOs in video memory read back through the
// stream controller's read client, and packets made to order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/fs/boardfs.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/golden_files.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace tsppath {

inline std::string data_path(const char* name) { return std::string(VYR_DATA_DIR) + "/ts/" + name; }

// A 188-byte packet: header flags, an optional PCR, payload bytes of `fill`.
struct PacketSpec {
  uint32_t pid;
  bool unit_start = false;
  bool tei = false;
  uint32_t scrambling = 0;
  int64_t pcr = -1;  // 27 MHz; -1 none
  uint8_t fill = 0xA5;
  uint32_t cc = 0;
};
inline std::vector<uint8_t> packet(const PacketSpec& s) {
  std::vector<uint8_t> p(188, s.fill);
  p[0] = 0x47;
  p[1] = static_cast<uint8_t>((s.tei ? 0x80 : 0) | (s.unit_start ? 0x40 : 0) | ((s.pid >> 8) & 0x1F));
  p[2] = static_cast<uint8_t>(s.pid);
  const bool af = s.pcr >= 0;
  p[3] = static_cast<uint8_t>(s.scrambling << 6 | (af ? 0x30 : 0x10) | (s.cc & 0xF));
  if (af) {
    const uint64_t base = static_cast<uint64_t>(s.pcr) / 300, ext = static_cast<uint64_t>(s.pcr) % 300;
    p[4] = 7;
    p[5] = 0x10;
    p[6] = static_cast<uint8_t>(base >> 25);
    p[7] = static_cast<uint8_t>(base >> 17);
    p[8] = static_cast<uint8_t>(base >> 9);
    p[9] = static_cast<uint8_t>(base >> 1);
    p[10] = static_cast<uint8_t>((base & 1) << 7 | 0x7E | (ext >> 8));
    p[11] = static_cast<uint8_t>(ext);
  }
  return p;
}

inline uint64_t g_stamp = 0;

class PathBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    steps::clear();
    Tspf_Process() = {};
    vyrtest::MachineOptions o = manual_clock();
    o.tspf_microcode = VYR_TSPF_MICROCODE;
    ASSERT_NO_FATAL_FAILURE(start_board(o, chiptest::no_sleep, &console_));
    uint32_t exist = 0;
    ASSERT_EQ(HwlTspf_Open(&instance_, context_, 1, HWL_MODE_SHARED, &exist), 0) << console_.text();
    std::vector<uint8_t> file(64 * 1024);
    const long n = bfs::read_file("/usr/local/microcode/mpeg2.mce", file.data(), file.size());
    ASSERT_GT(n, 0);
    ASSERT_EQ(HwlTspf_LoadMicrocode(instance_, file.data(), static_cast<uint32_t>(n)), 0);
    ASSERT_EQ(HwlTspf_OpenPipe(instance_, &pipe_, 1, HWL_MODE_SHARED, &exist), 0);
    ASSERT_EQ(HwlTspi_Open(&tspi_, context_, 1, HWL_MODE_SHARED, &exist), 0);
    ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), 0);
    ASSERT_EQ(HwlTspf_StartPipe(pipe_), 0) << console_.text();
    console_.clear();
  }
  void TearDown() override {
    if (!m_) return;
    chip::tsp_packet::stop();
    for (auto [si, sink] : fifos_) {
      HwlSi_Stop(si);
      HwlSi_Disconnect(si, HWL_AP, sink);
      Si_SourceDisconnect(si);
      EXPECT_EQ(HwlSi_Close(si), 0) << console_.text();
    }
    if (tspi_) {
      HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_);
      EXPECT_EQ(HwlTspi_Close(tspi_), 0);
    }
    if (instance_) {
      HwlTspf_StopPipe(pipe_);
      EXPECT_EQ(HwlTspf_ClosePipe(pipe_), 0);
      EXPECT_EQ(HwlTspf_Close(instance_), 0);
    }
    end_board();
    Tspf_Process() = {};
  }

  uint8_t* store() const { return Tspf_Store(context_->frame); }
  HWL_HANDLE open_filter(uint32_t name = 0) {
    HWL_HANDLE f = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlTspf_OpenPIDFilter(pipe_, &f, name, HWL_MODE_SHARED, &exist), 0);
    return f;
  }
  static TspfPidFilter* filter(HWL_HANDLE h) { return Tspf_Pid(static_cast<TspfRecord*>(h)->object); }
  // A FIFO of one video-memory buffer, read by an audio processor's parser
  // (a stand-in handle; the test binary stands in for its link bookkeeping).
  HWL_HANDLE fifo(uint32_t name, uint32_t bytes, uint32_t point) {
    HWL_HANDLE si = nullptr;
    uint32_t exists = 0;
    EXPECT_EQ(HwlSi_Open(&si, context_, name, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_FIFO), 0);
    EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
    uint32_t channel = 1, offset = 0;
    EXPECT_NE(VyrCore_VideoMemAlloc(0, &channel, bytes, 128, &offset, 3), nullptr);
    const HWL_SI_BUFFER_INFO b = {offset, bytes, 1, 1, -1};
    EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &b), 0);
    sinks_.push_back(std::make_unique<std::array<uint32_t, 8>>(std::array<uint32_t, 8>{0, 0, 0, 0, HWL_AP << 24}));
    EXPECT_EQ(HwlSi_Connect(si, HWL_AP, sinks_.back()->data(), point), 0);
    fifos_.push_back({si, sinks_.back()->data()});
    return si;
  }
  // The bytes between the FIFO's write and read pointers (its buffer is
  // one piece that does not wrap in these tests).
  static uint32_t depth(HWL_HANDLE si) {
    uint32_t write = 0, read = 0;
    EXPECT_EQ(HwlSi_GetStreamElementIndex(si, &write, &read), 0);
    uint32_t w[8] = {}, r[8] = {};
    chip::strmif::live(write, w);
    chip::strmif::live(read, r);
    return w[0] - r[0];
  }
  // What the FIFO holds, read out through its read element.
  static std::vector<uint8_t> drain(HWL_HANDLE si) {
    uint32_t write = 0, read = 0;
    EXPECT_EQ(HwlSi_GetStreamElementIndex(si, &write, &read), 0);
    std::vector<uint8_t> out(depth(si));
    uint32_t raise4[4] = {};
    if (!out.empty()) {
      EXPECT_EQ(chip::strmif::read_client(read, out.data(), static_cast<uint32_t>(out.size()), raise4), out.size());
    }
    return out;
  }
  static void push(const std::vector<uint8_t>& p) {
    ASSERT_EQ(chip::tsp_packet::push(chip::tsp_packet::kPortB, p.data(), static_cast<uint32_t>(p.size())),
              p.size() / 188);
  }

  ostest::ConsoleCapture console_;
  HWL_HANDLE instance_ = nullptr, pipe_ = nullptr, tspi_ = nullptr;
  std::vector<std::unique_ptr<std::array<uint32_t, 8>>> sinks_;
  std::vector<std::pair<HWL_HANDLE, uint32_t*>> fifos_;
};

}  // namespace tsppath
