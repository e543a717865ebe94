// Display 1's gamma tables: the fixed slots, the computed table, the
// caller's table, the loader and the message, refusals, and the buffer's
// life across the processes that share it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using disptest::DisplayBoard;

constexpr uint32_t kEntries = 3 * 1024;
using Table = std::vector<uint16_t>;

// The slot-2 test values, generated here on their own: a 32-bit state from
// 0x143AF, times 0x87AAE2BF at each step, its low byte then XORed with its
// high byte; each entry the low 16 bits.
Table test_values() {
  Table t(kEntries);
  uint64_t s = 82863;
  for (uint16_t& e : t) {
    s = (s * 2276123327ull) % 4294967296ull;
    const uint64_t low = (s % 256) ^ (s / 16777216);
    s = s - s % 256 + low;
    e = static_cast<uint16_t>(s % 65536);
  }
  return t;
}

class DispGamma : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    h_ = open_display(1);
    disptest::clear_messages();
    steps::clear();
    // A running 1080-line timing for the loader, on the pixel PLL's clock.
    using namespace dispreg;
    chip::reg_poke(CRTC_TOTAL, 2199u | 1124u << 16);
    chip::reg_poke(CRTC_ACTV_WIN_Y_X_START, 192u | 41u << 16);
    chip::reg_poke(CRTC_ACTV_WIN_Y_X_END, 2111u | 1120u << 16);
    chip::reg_poke(CRTC0_RESYNC_DELAY_CNTL, 100);
    chip::reg_poke(DTO0_VCLK_INC, 0x80000000u);
    chip::reg_poke(DTO0_VCLK_INC_CORR, 0x80000000u);
    chip::display::log(true);
  }
  void TearDown() override {
    chip::display::log(false);
    DisplayBoard::TearDown();
  }
  // The table offsets the loader was given, in order.
  static std::vector<uint32_t> loads() {
    std::vector<chip::display::DisplayWrite> log(chip::display::kDisplayLogEntries);
    log.resize(chip::display::log_read(log.data(), static_cast<uint32_t>(log.size())));
    std::vector<uint32_t> out;
    for (const auto& w : log) {
      if (w.offset == dispreg::kGammaLoadAddress) out.push_back(w.value);
    }
    return out;
  }
  Table get(DispGammaRecord* record = nullptr) {
    Table t(kEntries, 0xFFFF);
    DispGammaRecord r{};
    EXPECT_EQ(HwlDisp_GetGammaLUT(h_, t.data(), &r), 0);
    if (record) *record = r;
    return t;
  }
  HWL_HANDLE h_ = nullptr;
};

TEST_F(DispGamma, TheFixedSlotsHoldTheirTables) {
  Table identity(kEntries), inverted(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    identity[i] = static_cast<uint16_t>(i % 1024);
    inverted[i] = static_cast<uint16_t>(1023 - i % 1024);
  }
  const Table ignored(kEntries, 7);
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 2, ignored.data(), 0, 1.0, 1.0, 1.0), 0);
  EXPECT_EQ(get(), identity) << "type 2 ignores the table argument";
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 3, nullptr, 0, 1.0, 1.0, 1.0), 0);
  EXPECT_EQ(get(), inverted);
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 4, nullptr, 0, 1.0, 1.0, 1.0), 0);
  EXPECT_EQ(get(), test_values());
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 5, nullptr, 0, 1.0, 1.0, 1.0), 0);
  EXPECT_EQ(get(), Table(kEntries, 85));
  // The loader got each slot's video-memory offset.
  const uint32_t base = state(1)->gamma_offset;
  EXPECT_EQ(loads(), (std::vector<uint32_t>{base, base + 6144, base + 2 * 6144, base + 3 * 6144}));
}

TEST_F(DispGamma, TypeOneComputesEachComponentFromItsGamma) {
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 1, nullptr, 0, 1.0, 2.2, 0.5), 0);
  DispGammaRecord r;
  const Table t = get(&r);
  EXPECT_EQ(r.type, 1u);
  EXPECT_EQ(r.gamma[1], 2.2);
  EXPECT_EQ(t[1024 + 512], 747) << "1024 x 0.5 ^ (1 / 2.2)";
  for (uint32_t j = 0; j < 1024; ++j) {
    EXPECT_EQ(t[j], j) << "gamma 1.0 is the identity";
    EXPECT_EQ(t[1024 + j], static_cast<uint16_t>(std::trunc(1024 * std::pow(j / 1024.0, 1 / 2.2)))) << j;
    EXPECT_EQ(t[2048 + j], static_cast<uint16_t>(j * j / 1024)) << "gamma 0.5 squares";
  }
  EXPECT_EQ(loads(), std::vector<uint32_t>{state(1)->gamma_offset + 30720}) << "slot 5";
}

TEST_F(DispGamma, TheCallersTableComesBackUnchanged) {
  Table mine(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) mine[i] = static_cast<uint16_t>((i * 37) & 0x3FF);
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 6, mine.data(), 0, 0.0, 0.0, 0.0), 0);
  EXPECT_EQ(get(), mine);
}

TEST_F(DispGamma, TheLoadMessageCarriesTheBlenderAndTheDualViewFlag) {
  state(1)->dual_view = 1;
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 2, nullptr, 0x5A, 1.0, 1.0, 1.0), 0);
  const auto m = disptest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].opcode(), DISP_HKI_LOAD_GAMMA_LUT);
  ASSERT_EQ(m[0].count, 1u);
  EXPECT_EQ(m[0].payload[0], 0x15Au);
  // A loader that finds no running timing answers 26 and nothing is sent.
  disptest::clear_messages();
  chip::reg_poke(dispreg::DTO0_VCLK_INC, 0);  // the pixel clock's DTO stopped
  chip::reg_poke(dispreg::DTO0_VCLK_INC_CORR, 0);
  EXPECT_EQ(HwlDisp_SetGammaLUT(h_, 2, nullptr, 0, 1.0, 1.0, 1.0), HWL_ERROR_NOT_RUNNING);
  EXPECT_TRUE(disptest::messages().empty());
}

TEST_F(DispGamma, RefusedRequestsStoreNothing) {
  Table mine(kEntries, 3);
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 6, mine.data(), 1, 1.0, 1.0, 1.0), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    uint32_t type;
    const uint16_t* table;
    double b, g, r;
  } refused[] = {
      {1, nullptr, 0.0, 1.0, 1.0}, {1, nullptr, 1.0, -2.2, 1.0}, {1, nullptr, 1.0, 1.0, nan},
      {1, nullptr, inf, 1.0, 1.0}, {6, nullptr, 1.0, 1.0, 1.0},  {0, nullptr, 1.0, 1.0, 1.0},
      {7, nullptr, 1.0, 1.0, 1.0},
  };
  disptest::clear_messages();
  steps::clear();
  for (const Case& c : refused) {
    EXPECT_EQ(HwlDisp_SetGammaLUT(h_, c.type, c.table, 9, c.b, c.g, c.r), HWL_ERROR_BAD_PARAMETER) << c.type;
  }
  DispGammaRecord r;
  EXPECT_EQ(get(&r), mine);
  EXPECT_EQ(r.type, 6u);
  EXPECT_EQ(r.blender, 1u);
  EXPECT_EQ(r.gamma[0], 1.0);
  EXPECT_TRUE(disptest::messages().empty());
  EXPECT_EQ(loads().size(), 1u) << "only the accepted request loaded";
  // Outputs are checked; type 0 stored nowhere.
  EXPECT_EQ(HwlDisp_GetGammaLUT(h_, nullptr, &r), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_GetGammaLUT(h_, mine.data(), nullptr), HWL_ERROR_BAD_PARAMETER);
}

TEST_F(DispGamma, OnlyDisplayOneHasGamma) {
  HWL_HANDLE d2 = open_display(2);
  Table t(kEntries);
  DispGammaRecord r;
  EXPECT_EQ(HwlDisp_SetGammaLUT(d2, 2, nullptr, 0, 1.0, 1.0, 1.0), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(HwlDisp_GetGammaLUT(d2, t.data(), &r), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(state(2)->gamma_offset, 0u);
  EXPECT_EQ(HwlDisp_Close(d2), 0);
  // A get before any set finds no stored type.
  EXPECT_EQ(HwlDisp_GetGammaLUT(h_, t.data(), &r), HWL_ERROR_BAD_PARAMETER);
}

// The buffer outlives the process that allocated it while another process
// still has display 1 open: the first opener is a child that loads a table
// and leaves; this process, which opened after it, keeps the table.
TEST_F(DispGamma, TheBufferStaysWithTheProcessesThatHaveDisplayOneOpen) {
  ASSERT_EQ(HwlDisp_Close(h_), 0);
  h_ = nullptr;
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  int fds[2] = {to_parent[1], to_child[0]};
  auto child_body = [](HwlProcessContext* context, void* arg) -> int {
    auto* f = static_cast<int*>(arg);
    HWL_HANDLE h = nullptr;
    uint32_t already = 9;
    if (HwlDisp_Open(&h, context, 1, HWL_MODE_SHARED, &already) != 0 || already != 0) return 70;
    if (write(f[0], "O", 1) != 1) return 71;
    char c;
    if (read(f[1], &c, 1) != 1) return 72;
    Table mine(kEntries);
    for (uint32_t i = 0; i < kEntries; ++i) mine[i] = static_cast<uint16_t>(1000 - i % 1000);
    if (HwlDisp_SetGammaLUT(h, 6, mine.data(), 0, 1.0, 1.0, 1.0) != 0) return 73;
    return HwlDisp_Close(h) == 0 ? 0 : 74;
  };
  int child_result = -1;
  std::thread child([&] { child_result = disptest::run_in_process(child_body, fds); });
  char c = 0;
  ASSERT_EQ(read(to_parent[0], &c, 1), 1);
  uint32_t already = 0;
  h_ = open_display(1, HWL_MODE_SHARED, &already);
  EXPECT_EQ(already, 1u);
  ASSERT_EQ(write(to_child[1], "G", 1), 1);
  child.join();
  ASSERT_EQ(child_result, 0);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);

  // The child's table is still there, and the block is not handed out again.
  Table expected(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) expected[i] = static_cast<uint16_t>(1000 - i % 1000);
  EXPECT_EQ(get(), expected);
  uint32_t channel = context_->frame->channel, offset = 0;
  void* other = VyrCore_VideoMemAlloc(0, &channel, kDispGammaBufferBytes, 128, &offset, 1);
  ASSERT_NE(other, nullptr);
  const uint32_t gamma = state(1)->gamma_offset;
  EXPECT_TRUE(offset + kDispGammaBufferBytes <= gamma || offset >= gamma + kDispGammaBufferBytes)
      << std::hex << offset << " inside the gamma buffer at " << gamma;
  EXPECT_EQ(VyrCore_VideoMemFree(0, other), 0);
  ASSERT_EQ(HwlDisp_SetGammaLUT(h_, 3, nullptr, 0, 1.0, 1.0, 1.0), 0);
  EXPECT_EQ(get()[0], 1023);
  // The last close frees it.
  EXPECT_EQ(HwlDisp_Close(h_), 0);
  h_ = nullptr;
  EXPECT_EQ(state(1)->gamma_offset, 0u);
  EXPECT_EQ(Disp_ProcessData(context_)->gamma_buffer, nullptr);
}

}  // namespace
