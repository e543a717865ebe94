// The PVR unit, the substitution units' notification, PID-filter capture,
// the engine dumps and the shared element counts, on the host board with
// the real stream interface and TS input, the kernel firmware's indexer and
// the chip model's engine, indexer latches and debug port.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/models/intc_model.h"
#include "platform/chip/models/mce_model.h"
#include "platform/chip/models/strmif_model.h"
#include "platform/chip/models/tps_model.h"
#include "platform/chip/models/tsp_packet_model.h"
#include "tvapp/chiplib/core/vyrcore_mem.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"

namespace tspftest {
namespace {

constexpr uint32_t kPvrRegister = 0x7100, kPvrControl = 0x7A5C, kTsOutput = 0x7A38;
constexpr uint32_t kRouteBits = 3u << 26 | 1u << 18, kTsOutBit = 1u << 6;

// What a callback saw, for a test thread to wait on.
struct Seen {
  std::mutex mx;
  std::condition_variable cv;
  std::vector<std::vector<uint32_t>> calls;
  void add(std::vector<uint32_t> v) {
    std::lock_guard<std::mutex> g(mx);
    calls.push_back(std::move(v));
    cv.notify_all();
  }
  bool wait_for(size_t n) {
    std::unique_lock<std::mutex> g(mx);
    return cv.wait_for(g, std::chrono::seconds(10), [&] { return calls.size() >= n; });
  }
  size_t size() {
    std::lock_guard<std::mutex> g(mx);
    return calls.size();
  }
};
Seen g_seen;


class PvrPath : public TspfBoard {
 protected:
  void SetUp() override {
    TspfBoard::SetUp();
    if (HasFatalFailure()) return;
    set_stamp(Stamp::kAdvance);
    {
      std::lock_guard<std::mutex> g(g_seen.mx);
      g_seen.calls.clear();
    }
    instance_ = open_instance();
    const std::vector<uint8_t> file = board_microcode();
    ASSERT_EQ(HwlTspf_LoadMicrocode(instance_, file.data(), static_cast<uint32_t>(file.size())), 0);
    uint32_t exist = 0;
    ASSERT_EQ(HwlTspf_OpenPipe(instance_, &pipe_, 1, HWL_MODE_SHARED, &exist), 0);
    ASSERT_EQ(HwlTspi_Open(&tspi_, context_, 1, HWL_MODE_SHARED, &exist), 0);
    ASSERT_EQ(HwlTspi_Connect(tspi_, HWL_TSPF, pipe_, 8, 0), 0);
    ASSERT_EQ(HwlTspf_StartPipe(pipe_), 0) << console_.text();
    chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver
    t_ = Tspf_Table(context_);
  }
  void TearDown() override {
    if (pvr_) {
      ASSERT_TRUE(tspfLock());
      tspfReleaseObject(pvr_, HwlTspfTag("_PVR"), &t_->pvr[0].r);
      if (t_->pvr[0].feed) tspfReleaseObject(t_->pvr[0].feed->r.object, HwlTspfTag("_PID"), &t_->pvr[0].feed->r);
      tspfUnlock();
    }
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
    TspfBoard::TearDown();
  }

  // A ring of one linked video-memory buffer (started once connected).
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
  static uint32_t element_of(HWL_HANDLE si) {
    uint32_t e = 0;
    EXPECT_EQ(Si_GetStreamBufferIndexFromHandle(si, &e), 0);
    return e;
  }
  HWL_HANDLE pid_filter(uint32_t pid) {
    HWL_HANDLE f = nullptr;
    uint32_t exist = 0;
    EXPECT_EQ(HwlTspf_OpenPIDFilter(pipe_, &f, 0, HWL_MODE_SHARED, &exist), 0);
    EXPECT_EQ(HwlTspf_SetPIDFilter(f, pid, 0), 0);
    return f;
  }
  static TspfPidFilter* filter(HWL_HANDLE h) { return Tspf_Pid(static_cast<TspfRecord*>(h)->object); }
  static uint32_t word0(HWL_HANDLE h) { return tspfReadPidContext(0, Tspf_PidAbsoluteSlot(filter(h)), 0); }
  static uint32_t feed_word0() { return tspfReadPidContext(0, 31, 0); }

  // PVR unit 0, made in use as an opener would, recording into a ring.
  HWL_HANDLE pvr_recording(HWL_HANDLE* si_out = nullptr) {
    uint32_t exist = 0;
    EXPECT_TRUE(tspfLock());
    EXPECT_TRUE(tspfAllocObject(t_->pvr[0].r.object, 1, kTspfPvrStride, 0, HWL_MODE_SHARED, &exist, &pvr_,
                                &t_->pvr[0].r));
    tspfUnlock();
    HWL_HANDLE si = ring(50, 8192);
    EXPECT_EQ(HwlTspf_ConnectEx(&t_->pvr[0], HWL_SI, si, 0), 0);
    EXPECT_EQ(HwlSi_Start(si), 0);
    if (si_out) *si_out = si;
    return &t_->pvr[0];
  }

  HWL_HANDLE instance_ = nullptr, pipe_ = nullptr, tspi_ = nullptr;
  TspfHandleTable* t_ = nullptr;
  HwlTspfObjectHeader* pvr_ = nullptr;
  std::vector<std::pair<HWL_HANDLE, void*>> rings_;
  std::vector<void*> blocks_;
};

// ---- Dumps ----

TEST_F(PvrPath, TheEngineStateDumpReadsTheDebugPort) {
  const uint32_t debug[][2] = {{68, 0x3456},     {65, 0xA100},     {64, 0x44332211}, {9, 0xC2C1B2B1},
                               {21, 0xD4D30000}, {17, 0xE3E20000}, {3, 0x5A0B0C0D},  {2, 0x00F1F200}};
  for (const auto& d : debug) mcemodel::set_debug_register(d[0], d[1]);
  for (uint32_t a = 0; a < 4; ++a) Tspf_MceWriteData(0, a, static_cast<uint8_t>(0x47 + a));
  chip::reg_poke(0x7078, 0x0A000000);
  chip::reg_poke(0x7A48, 3u << 18 | 2u << 9 | 0x1B);
  chip::reg_poke(0x82C, 0x15u << 2);
  console_.clear();
  ASSERT_EQ(tspfDumpMCEState(0), 0);
  const std::string want =
      "\n    MCE debug with M430 Chip:\n"
      "\n    TPS_FRAMER1_FIFO_CNTL 0x0a000000"
      "\n    FIFO_DATA=0000001B"
      "\n    FIFO_RPTR=00000002"
      "\n    FIFO_WPTR=00000003"
      "\n    Current TPS Packet: 47 48 49 4a"
      "\n    Current IP: 0x0000a156 (342)"
      "\n    ACCL:22,   ACCH:11,   Base:44, Index :33"
      "\n    C2 MSB:c2, C2 LSB:c1, C1 MSB:b2, C1 LSB:b1"
      "\n    C4 MSB:d4, C4 LSB:d3, C3 MSB:e3, C3 LSB:e2"
      "\n    INPUT:0c, TBB SL:f1, TBB IN:0d, CA CNT:f2"
      "\n    PID No:5a"
      "\n    SI WR_TAG   =15\n";
  EXPECT_NE(console_.text().find(want), std::string::npos) << console_.text();
  EXPECT_EQ(chip::reg_peek(0x7A44) >> 29 & 3, 3u);
  EXPECT_EQ(chip::reg_peek(0x880) >> 12 & 1, 0u);
}

TEST_F(PvrPath, TheFramerFifoDumpPrintsItsBytesSixteenALine) {
  for (uint32_t i = 0; i < 388; ++i) mcemodel::set_framer_fifo_byte(i, static_cast<uint8_t>(i * 7));
  chip::reg_poke(0x7078, 0x00010000);
  chip::reg_poke(0x7B10, 0xABCD0000);
  console_.clear();
  ASSERT_EQ(HwlTspf_DumpFramerFIFO(3), 0) << "any chip reads chip 0";
  std::string want = "Framer FIFO Contents for Pipe 0:\n";
  char cell[16];
  for (uint32_t i = 0; i < 388; ++i) {
    if (i % 16 == 0) {
      std::snprintf(cell, sizeof cell, "%s        %03u: ", i ? "\n" : "", i);
      want += cell;
    }
    std::snprintf(cell, sizeof cell, "%02X ", (i * 7) & 0xFF);
    want += cell;
  }
  want += "\n";
  EXPECT_NE(console_.text().find(want), std::string::npos) << console_.text();
  EXPECT_EQ(chip::reg_peek(0x7078), 0x00010000u) << "bit 31 cleared again";
  EXPECT_EQ(chip::reg_peek(0x7B10) & 0xFFFF0000u, 0xABCD0000u) << "other bits kept";
}

// ---- Element counts shared by the filter kinds ----

TEST_F(PvrPath, APidFilterJoiningASectionFiltersElementKeepsItsCount) {
  HWL_HANDLE parent = pid_filter(0x1FFB);
  HWL_HANDLE psi = nullptr;
  uint32_t exist = 0;
  ASSERT_EQ(HwlTspf_OpenSectionFilter(parent, &psi, 0, HWL_MODE_SHARED, &exist), 0);
  HWL_HANDLE shared = ring(56, 8192);
  ASSERT_EQ(HwlTspf_ConnectEx(psi, HWL_SI, shared, 1), 0);
  const uint32_t element = element_of(shared);
  ASSERT_EQ(Tspf_ElementUseCount(store(), element), 1u);

  HWL_HANDLE other = pid_filter(0x100);
  ASSERT_EQ(HwlTspf_ConnectEx(other, HWL_SI, shared, 1), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 2u) << "both writers counted";
  // The PID filter's disconnect leaves the element to the section filter.
  ASSERT_EQ(HwlTspf_StopPIDFilter(other), 0);
  ASSERT_EQ(HwlTspf_Disconnect(other, HWL_SI, shared), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 1u);
  uint32_t still = 127;
  EXPECT_EQ(Si_GetStreamBufferIndexFromHandle(shared, &still), 0);
  EXPECT_EQ(still, element) << "the stream interface still has its source";
  ASSERT_EQ(HwlTspf_Disconnect(psi, HWL_SI, shared), 0);
  EXPECT_EQ(Tspf_ElementUseCount(store(), element), 0u);
  ASSERT_EQ(HwlTspf_CloseSectionFilter(psi), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(other), 0);
  ASSERT_EQ(HwlTspf_ClosePIDFilter(parent), 0);
}

}  // namespace
}  // namespace tspftest
