// Test support of the transport-stream processor: a host board (manual
// clock, the project's microcode installed) with the chip open in this
// process, the stream interface's answers scripted in the journal of empty
// steps, processes of their own that hold the instance, and a stand-in for
// the firmware time stamp (link-time wrapping).
#pragma once

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/mce_model.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/fs/boardfs.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/transport/tspf/mce_file.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"
#include "platform/testing/child.h"

namespace tspftest {

// What the firmware time stamp answers: the real one, the real one after
// each read moved the manual clock by 1 us (kAdvance) or by 100 us (kLeap:
// a short busy wait ends at its second read), a stamp that never moves, or 0.
enum class Stamp { kReal, kAdvance, kLeap, kStuck, kZero };
void set_stamp(Stamp mode);
uint32_t stamp_reads();

inline constexpr uintptr_t kGcSiHandle = 0x51A0;  // the stream interface's handle (a token)

// The stream interface's answers of a fresh instance: a handle, no stream
// buffer yet (127), alignments of 16 bytes.
inline void script_stream_interface() {
  const auto handle = reinterpret_cast<HWL_HANDLE>(kGcSiHandle);
  steps::output("HwlSi_Open", 0, &handle, sizeof handle);
  const uint32_t none = kTspfNoStreamBuffer, sixteen = 16;
  steps::output("Si_GetStreamBufferIndexFromHandle", 1, &none, 4);
  steps::output("HwlSi_QueryAlignments", 1, &sixteen, 4);
  steps::output("HwlSi_QueryAlignments", 2, &sixteen, 4);
}

// The board's microcode file, read as the demultiplexer reads it.
inline std::vector<uint8_t> board_microcode() {
  std::vector<uint8_t> bytes(64 * 1024);
  const long n = bfs::read_file("/usr/local/microcode/mpeg2.mce", bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

// Gives a section its length field with the syntax indicator (0xB0 on top)
// and its CRC over all bytes before the last four.
inline void seal_section(std::vector<uint8_t>* s) {
  const uint32_t length = static_cast<uint32_t>(s->size());
  (*s)[1] = static_cast<uint8_t>(0xB0 | ((length - 3) >> 8));
  (*s)[2] = static_cast<uint8_t>(length - 3);
  const uint32_t crc = chip::section::crc32(s->data(), length - 4);
  for (int i = 0; i < 4; ++i) (*s)[length - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// The packets of PID `pid` that carry one section: the first with the unit
// start and pointer 0, continuity counted on from *cc, 0xFF after the end.
inline std::vector<uint8_t> packets_of(uint32_t pid, const std::vector<uint8_t>& section, uint8_t* cc) {
  std::vector<uint8_t> out;
  size_t at = 0;
  bool first = true;
  while (at < section.size()) {
    uint8_t p[188];
    std::memset(p, 0xFF, sizeof p);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((first ? 0x40 : 0) | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid);
    p[3] = static_cast<uint8_t>(0x10 | (*cc & 0xF));
    *cc = (*cc + 1) & 0xF;
    size_t o = 4;
    if (first) p[o++] = 0;
    const size_t n = std::min(section.size() - at, size_t{188} - o);
    std::memcpy(p + o, section.data() + at, n);
    at += n;
    first = false;
    out.insert(out.end(), p, p + 188);
  }
  return out;
}

inline uint8_t* store_of(HwlProcessContext* context) { return Tspf_Store(context->frame); }
inline HwlTspfObjectHeader* instance_of(HwlProcessContext* context) {
  return Tspf_Object(store_of(context), kTspfInstance);
}

// Ends a board of this process: every chip context closed, the core and
// the OS layer stopped, the processor's process record forgotten, and the
// machine gone.
inline void end_tspf_board(std::unique_ptr<vyrtest::TestMachine>& m) {
  chiptest::end_chip(m);
  Tspf_Process() = {};
}

// A process of its own that opens the chip and the instance (and loads the
// board's microcode when asked), then waits for its order: close and end,
// or end at once holding everything.
class Holder {
 public:
  Holder(uint32_t name, uint32_t mode, bool load) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = vyrtest::start_child([&]() -> int {
      Os_HostForgetDevice();
      VyrCore_HostForgetCore();
      Hwl_HostForgetContexts();
      Tspf_Process() = {};
      HwlProcessContext* context = nullptr;
      int32_t answer[3] = {-1, 0, -1};
      HWL_HANDLE h = nullptr;
      if (Hwl_Open(0, &context) == 0) {
        script_stream_interface();
        uint32_t exist = 0;
        answer[0] = HwlTspf_Open(&h, context, name, mode, &exist);
        answer[1] = static_cast<int32_t>(exist);
        if (answer[0] == 0 && load) {
          const std::vector<uint8_t> file = board_microcode();
          answer[2] = HwlTspf_LoadMicrocode(h, file.data(), static_cast<uint32_t>(file.size()));
        }
      }
      if (write(up[1], answer, sizeof answer) != static_cast<ssize_t>(sizeof answer)) _exit(120);
      char order = 0;
      if (read(down[0], &order, 1) != 1) _exit(121);
      if (order == 'k') _exit(0);
      int status = 0;
      if (answer[0] == 0 && HwlTspf_Close(h) != 0) status = 122;
      if (context && HwlClose(context) != 0) status = 123;
      _exit(status);
    });
    close(up[1]);
    close(down[0]);
    to_child_ = down[1];
    int32_t answer[3] = {-1, 0, -1};
    if (pid_ > 0 && read(up[0], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) {
      result_ = answer[0];
      exist_ = static_cast<uint32_t>(answer[1]);
      load_result_ = answer[2];
    }
    close(up[0]);
  }
  ~Holder() { end('c'); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  int result() const { return result_; }
  uint32_t exist() const { return exist_; }
  int load_result() const { return load_result_; }
  // Closes the instance and the chip and ends: its exit status.
  int close_all() { return end('c'); }
  // Ends without closing anything; the kernel then releases what it held.
  int die() {
    const int status = end('k');
    hk_reap_dead_processes();
    return status;
  }

 private:
  int end(char order) {
    if (to_child_ >= 0) {
      if (write(to_child_, &order, 1) != 1) {
        // The child is gone already: its status tells.
      }
      close(to_child_);
      to_child_ = -1;
    }
    if (pid_ > 0) {
      status_ = vyrtest::wait_child(pid_);
      pid_ = -1;
    }
    return status_;
  }
  pid_t pid_ = -1;
  int to_child_ = -1;
  int result_ = -1;
  uint32_t exist_ = 0;
  int load_result_ = -1;
  int status_ = -1;
};

// The board with the chip open in this process (context_).
class TspfBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    steps::clear();
    Tspf_Process() = {};
    set_stamp(Stamp::kReal);
    vyrtest::MachineOptions o = manual_clock();
    o.tspf_microcode = VYR_TSPF_MICROCODE;
    ASSERT_NO_FATAL_FAILURE(start_board(o, chiptest::no_sleep, &console_));
    ASSERT_EQ(Hwl_SetDebugLevel(context_, HWL_TSPF, kHwlMaxPrintLevel, 0), 0);
    steps::clear();
    script_stream_interface();
    console_.clear();
  }
  void TearDown() override {
    if (!m_) return;
    end_board();
    Tspf_Process() = {};
  }
  HWL_HANDLE open_instance(uint32_t name = 1, uint32_t mode = HWL_MODE_SHARED) {
    HWL_HANDLE h = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlTspf_Open(&h, context_, name, mode, &exist), 0) << console_.text();
    return h;
  }
  uint8_t* store() const { return store_of(context_); }
  uint32_t word(uint32_t offset) const { return Tspf_Word(store(), offset); }
  // The input path's ends opened shared: the instance (name 1) with the
  // board's microcode, its pipe 1 and stream interface 1; `exist` as the
  // interface's open answered it. Not connected.
  void open_input_path(HWL_HANDLE* instance, HWL_HANDLE* pipe, HWL_HANDLE* tspi, uint32_t* exist) {
    *instance = open_instance();
    const std::vector<uint8_t> file = board_microcode();
    ASSERT_EQ(HwlTspf_LoadMicrocode(*instance, file.data(), static_cast<uint32_t>(file.size())), 0);
    ASSERT_EQ(HwlTspf_OpenPipe(*instance, pipe, 1, HWL_MODE_SHARED, exist), 0);
    ASSERT_EQ(HwlTspi_Open(tspi, context_, 1, HWL_MODE_SHARED, exist), 0);
  }

  ostest::ConsoleCapture console_;
};

// The board with the demultiplexer's set-up in this process: the instance
// with the board's microcode, pipe 0 fed from port B (key 8) and started,
// the processor's interrupts reaching the driver, and a firmware time
// stamp that moves on with each read. Rings made here are stopped, closed
// and freed at tear-down, then the other video memory the test took.
class TspfPipeBoard : public TspfBoard {
 protected:
  void SetUp() override {
    TspfBoard::SetUp();
    if (HasFatalFailure()) return;
    set_stamp(Stamp::kAdvance);
    uint32_t exist = 0;
    ASSERT_NO_FATAL_FAILURE(open_input_path(&instance_, &pipe_, &tspi_, &exist));
    ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), 0);
    ASSERT_EQ(HwlTspf_StartPipe(pipe_), 0) << console_.text();
    chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver
  }
  void TearDown() override {
    if (tspi_) {
      HwlTspi_Disconnect(tspi_, HWL_TSPF, pipe_);
      HwlTspi_Close(tspi_);
    }
    if (pipe_) HwlTspf_ClosePipe(pipe_);
    if (instance_) HwlTspf_Close(instance_);
    for (auto& [si, block] : rings_) {
      HwlSi_Stop(si);
      HwlSi_Close(si);
      VyrCore_VideoMemFree(0, block);
    }
    rings_.clear();
    for (void* block : blocks_) VyrCore_VideoMemFree(0, block);
    blocks_.clear();
    TspfBoard::TearDown();
  }

  // A ring of one linked video-memory buffer, as the demultiplexer makes
  // its DATA and STATUS rings (started once connected).
  HWL_HANDLE ring(uint32_t name, uint32_t bytes) {
    HWL_HANDLE si = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlSi_Open(&si, context_, name, HWL_MODE_SHARED, &exist, HWL_SI_BUFFER_WRITE), 0);
    EXPECT_EQ(HwlSi_SetMemoryType(si, HWL_SI_MEMORY_VIDEO), 0);
    uint32_t channel = 1, offset = 0;
    void* block = VyrCore_VideoMemAlloc(0, &channel, bytes, 1024, &offset, 3);
    EXPECT_NE(block, nullptr);
    HWL_SI_BUFFER_INFO info = {offset, bytes, 1, 1, static_cast<int32_t>(bytes - 1)};
    EXPECT_EQ(HwlSi_AppendBuffer(si, 1, &info), 0);
    EXPECT_EQ(HwlSi_LinkBuffer(si, &info, &info), 0);
    rings_.emplace_back(si, block);
    return si;
  }
  // A PID filter on pipe 0 for `pid`.
  HWL_HANDLE pid_filter(uint32_t pid) {
    HWL_HANDLE f = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlTspf_OpenPIDFilter(pipe_, &f, 0, HWL_MODE_SHARED, &exist), 0);
    EXPECT_EQ(HwlTspf_SetPIDFilter(f, pid, 0), 0);
    return f;
  }

  HWL_HANDLE instance_ = nullptr, pipe_ = nullptr, tspi_ = nullptr;
  std::vector<std::pair<HWL_HANDLE, void*>> rings_;
  std::vector<void*> blocks_;  // other video memory of the test
};

}  // namespace tspftest
