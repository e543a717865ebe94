// Copy-generation signalling on the HD outputs, the display's notices
// (CRC, snapshot, genlock, configuration) pushed by the kernel side, and
// the small kernel-message senders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

std::vector<disptest::Message> of_opcode(uint32_t opcode) {
  std::vector<disptest::Message> out;
  for (const auto& m : disptest::messages()) {
    if (m.opcode() == opcode) out.push_back(m);
  }
  return out;
}

// The CRC-6 of IEC 61880 as a polynomial division: the bits in the order
// they are sent, the first six inverted (the preset of ones), times x^6,
// divided by x^6 + x + 1; the remainder's x^5 coefficient is sent first.
uint32_t crc6_by_division(const std::vector<int>& bits) {
  std::vector<int> p(bits);
  p.resize(bits.size() + 6, 0);
  for (int i = 0; i < 6; ++i) p[i] ^= 1;
  const int g[7] = {1, 0, 0, 0, 0, 1, 1};
  for (size_t i = 0; i + 6 < p.size(); ++i) {
    if (!p[i]) continue;
    for (int j = 0; j < 7; ++j) p[i + j] ^= g[j];
  }
  uint32_t crc = 0;
  for (int i = 0; i < 6; ++i) crc |= static_cast<uint32_t>(p[p.size() - 6 + i]) << i;
  return crc;
}
void append_bits(std::vector<int>& bits, uint32_t word, int n) {
  for (int i = 0; i < n; ++i) bits.push_back((word >> i) & 1);
}

struct Calls {
  std::atomic<int> count{0};
  void* cookie = nullptr;
  uint32_t words[4] = {};
  bool null_payload = false;
  DispSnapshotReport report{};
  uint32_t pixel = 0;
  void* user = nullptr;
  HWL_HANDLE display = nullptr;
};
Calls g_calls;

bool wait_calls(int n, std::source_location where = std::source_location::current()) {
  return vyrtest::wait_until([n] { return g_calls.count.load() >= n; }, "the notice callbacks",
                             [] { return std::to_string(g_calls.count.load()) + " calls"; }, 0, where);
}

void on_crc(void* cookie, const uint32_t* payload) {
  g_calls.cookie = cookie;
  g_calls.null_payload = payload == nullptr;
  if (payload) g_calls.words[0] = payload[0];
  ++g_calls.count;
}
void on_crc_other(void*, const uint32_t*) {}
void on_snapshot(void* cookie, const DispSnapshotReport* report, uint32_t pixel) {
  g_calls.cookie = cookie;
  g_calls.report = *report;
  g_calls.pixel = pixel;
  ++g_calls.count;
}
void on_genlock(HWL_HANDLE display, const uint32_t* payload) {
  g_calls.display = display;
  g_calls.words[0] = payload ? payload[0] : 0;
  ++g_calls.count;
}
void on_config(void* cookie, uint32_t first, const uint32_t* rest, void* user) {
  g_calls.cookie = cookie;
  g_calls.words[0] = first;
  g_calls.words[1] = rest[0];
  g_calls.user = user;
  ++g_calls.count;
}

class DispNotify : public disptest::DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    h1_ = open_display(HWL_DISPLAY_0);
    h2_ = open_display(HWL_DISPLAY_1);
    st1_ = state(1);
    st1_->mode_index = HWL_VIDEO_FMT_HD_480P;
    g_calls.count = 0;
    g_calls.null_payload = false;
    disptest::clear_messages();
  }
  HWL_HANDLE h1_ = nullptr, h2_ = nullptr;
  DispState* st1_ = nullptr;
};

// ---- Copy generation --------------------------------------------------------------------------

TEST_F(DispNotify, TypeAWordCarriesTheValuesTheFlagAndAnIndependentCrc) {
  ASSERT_EQ(HwlDisp_SetCgmsA(h1_, 0, 0), 0);
  auto sent = of_opcode(DISP_HKI_CGMS_ENCODE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].display(), 1u);
  const std::vector<uint32_t> want = {3, 0x2400, 0, 0, 0, 34, 0, 858, 143, 0};
  EXPECT_EQ(std::vector<uint32_t>(sent[0].payload, sent[0].payload + sent[0].count), want);
  std::vector<int> bits;
  append_bits(bits, 3, 6);
  append_bits(bits, 0, 8);
  EXPECT_EQ(crc6_by_division(bits), 0x24u);

  // Every pair of values with the flag set, against the oracle.
  ASSERT_EQ(HwlDisp_SetCgmsParam(h1_, 0, 5), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_CGMS_ENCODE).size(), 1u) << "the flag alone sends nothing";
  for (uint32_t a = 0; a < 4; ++a) {
    for (uint32_t b = 0; b < 4; ++b) {
      disptest::clear_messages();
      ASSERT_EQ(HwlDisp_SetCgmsA(h1_, a, b), 0);
      const uint32_t w1 = of_opcode(DISP_HKI_CGMS_ENCODE)[0].payload[1];
      // Each value's two bits in reverse order, second value first.
      const uint32_t data = ((b & 1) << 1 | (b >> 1)) | ((a & 1) << 1 | (a >> 1)) << 2 | 1u << 4;
      EXPECT_EQ(w1 & 0xFF, data) << a << b;
      std::vector<int> in;
      append_bits(in, 3, 6);
      append_bits(in, data, 8);
      EXPECT_EQ(w1 >> 8, crc6_by_division(in)) << a << b;
    }
  }
  uint32_t first = 9, second = 9, word = 9, v = 0;
  ASSERT_EQ(HwlDisp_GetCgmsA(h1_, &first, &second, &word), 0);
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(second, 3u);
  EXPECT_EQ(word, 0u);
  ASSERT_EQ(HwlDisp_GetCgmsParam(h1_, 2, &v), 0);
  EXPECT_EQ(v, 1u) << "the flag as sent";

  // The raw word is sent as given, CRC included.
  disptest::clear_messages();
  ASSERT_EQ(HwlDisp_SetCgmsAWord(h1_, 0xFFFFF), 0);
  sent = of_opcode(DISP_HKI_CGMS_ENCODE);
  EXPECT_EQ(sent[0].payload[0], 0x3Fu);
  EXPECT_EQ(sent[0].payload[1], 0x3FFFu);
}

TEST_F(DispNotify, ModesAndDisplaysWithoutCopyGeneration) {
  for (uint32_t mode : {38u, 39u}) {
    st1_->mode_index = mode;
    EXPECT_EQ(HwlDisp_SetCgmsA(h1_, 1, 1), HWL_DISP_ERROR_NOT_IN_MODE) << mode;
  }
  st1_->mode_index = HWL_VIDEO_FMT_NTSC_M;
  EXPECT_EQ(HwlDisp_SetCgmsA(h1_, 1, 1), HWL_ERROR_BAD_PARAMETER);
  HwlDispCgmsB b{};
  EXPECT_EQ(HwlDisp_SetCgmsB(h1_, &b), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_SetCgmsA(h2_, 1, 1), HWL_ERROR_NOT_ON_DISPLAY);
  EXPECT_EQ(HwlDisp_SetCgmsParam(h2_, 0, 1), HWL_ERROR_NOT_ON_DISPLAY);
  EXPECT_EQ(HwlDisp_SetCgmsA(nullptr, 1, 1), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(of_opcode(DISP_HKI_CGMS_ENCODE).empty());
  uint32_t a, c, w;
  EXPECT_EQ(HwlDisp_GetCgmsA(h1_, &a, &c, &w), HWL_ERROR_BAD_PARAMETER) << "not an HD mode";
  // A failed send keeps the state.
  st1_->mode_index = 46;
  disptest::refuse_posts(DISP_HKI_CGMS_ENCODE);
  EXPECT_NE(HwlDisp_SetCgmsA(h1_, 2, 2), 0);
  EXPECT_EQ(st1_->cgms.a_values[0], 0u);
}

// Every HD mode: the copy-generation modes' insertion line, second line,
// start and bit cell for type A and type B; the other HD modes have none.
TEST_F(DispNotify, EachHdModeHasItsCopyGenerationLineAndPosition) {
  struct Row {
    uint32_t mode;
    uint32_t a[4], b[4];
  };
  const Row rows[] = {
      {40, {34, 0, 858, 143}, {33, 0, 858, 21}},   {41, {34, 0, 858, 143}, {33, 0, 858, 21}},
      {46, {23, 0, 464, 116}, {22, 0, 464, 15}},   {47, {23, 0, 464, 116}, {22, 0, 464, 15}},
      {48, {23, 0, 464, 116}, {22, 0, 464, 15}},   {49, {36, 36, 617, 154}, {34, 34, 617, 19}},
      {50, {36, 36, 617, 154}, {34, 34, 617, 19}}, {51, {36, 36, 617, 154}, {34, 34, 616, 19}},
  };
  int hd_modes_without = 0;
  for (uint32_t mode = 0; mode < kDispModes; ++mode) {
    if (DispModeKindOf(DispModeWord(mode)) != kDispKindHd) continue;
    SCOPED_TRACE(mode);
    st1_->mode_index = mode;
    const Row* row = nullptr;
    for (const Row& r : rows) {
      if (r.mode == mode) row = &r;
    }
    disptest::clear_messages();
    HwlDispCgmsB b{};
    if (!row) {
      ++hd_modes_without;
      EXPECT_EQ(HwlDisp_SetCgmsA(h1_, 1, 1), HWL_DISP_ERROR_NOT_IN_MODE);
      EXPECT_EQ(HwlDisp_SetCgmsB(h1_, &b), HWL_DISP_ERROR_NOT_IN_MODE);
      EXPECT_TRUE(of_opcode(DISP_HKI_CGMS_ENCODE).empty());
      continue;
    }
    ASSERT_EQ(HwlDisp_SetCgmsA(h1_, 1, 1), 0);
    ASSERT_EQ(HwlDisp_SetCgmsB(h1_, &b), 0);
    const auto sent = of_opcode(DISP_HKI_CGMS_ENCODE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>(sent[0].payload + 5, sent[0].payload + 9),
              std::vector<uint32_t>(row->a, row->a + 4))
        << "type A";
    EXPECT_EQ(std::vector<uint32_t>(sent[1].payload + 5, sent[1].payload + 9),
              std::vector<uint32_t>(row->b, row->b + 4))
        << "type B";
  }
  EXPECT_GT(hd_modes_without, 0) << "HD modes outside the copy-generation modes";
}

TEST_F(DispNotify, TypeBPacketsPackTheFieldsWithTheirCrcAndReadBack) {
  st1_->mode_index = 51;
  HwlDispCgmsB b{};
  const uint32_t f[9] = {0xFF, 2, 1, 3, 3, 1, 0x9, 0x6, 7};
  for (int i = 0; i < 9; ++i) b.f[i] = f[i];
  b.g[0] = 0x1234;
  b.g[1] = 0x8001;
  b.g[2] = 0xF00F;
  b.g[3] = 0x00FF;
  ASSERT_EQ(HwlDisp_SetCgmsB(h1_, &b), 0);
  EXPECT_EQ(b.f[0], 3u) << "masked in place";
  EXPECT_EQ(b.f[4], 2u) << "bit 1 only";
  EXPECT_EQ(b.f[8], 1u);
  const auto sent = of_opcode(DISP_HKI_CGMS_ENCODE);
  ASSERT_EQ(sent.size(), 1u);
  const uint32_t* w = sent[0].payload;
  EXPECT_EQ(w[0], 19u);
  EXPECT_EQ(w[5], 34u);
  EXPECT_EQ(w[6], 34u);
  EXPECT_EQ(w[7], 616u) << "mode 51 starts type B one clock earlier";
  EXPECT_EQ(w[8], 19u);
  EXPECT_EQ(w[9], 1u);
  EXPECT_EQ(w[1], 1u << 7 | 1u << 11 | 1u << 20 | 2u << 16 | 1u << 19 | 1u << 21 | 1u << 22 | 0x6u << 24 | 0x9u << 28);
  EXPECT_EQ(w[2] & 0x00FFFFFFu, 1u | 0xEu | 3u << 4 | 2u << 6);
  EXPECT_EQ(w[2] >> 24, 0x2Cu) << "0x34 reversed";
  EXPECT_EQ(w[3] & 0xFF, 0x48u) << "0x12 reversed";
  EXPECT_EQ((w[3] >> 8) & 0xFFFF, 0x0180u) << "0x8001 reversed, bytes swapped";
  EXPECT_EQ((w[4] >> 24) & 3, 3u);
  std::vector<int> bits;
  append_bits(bits, 19, 6);
  append_bits(bits, w[1], 32);
  append_bits(bits, w[2], 32);
  append_bits(bits, w[3], 32);
  append_bits(bits, w[4], 26);
  EXPECT_EQ(w[4] >> 26, crc6_by_division(bits));
  EXPECT_EQ(st1_->cgms.kind, 1u);

  // The same packet sent raw reads back as the same record.
  uint32_t packet[5] = {w[0], w[1], w[2], w[3], w[4]};
  packet[1] |= 1u << 18;  // with the redistribution flag
  std::memset(&st1_->cgms.b, 0, sizeof st1_->cgms.b);
  ASSERT_EQ(HwlDisp_SetCgmsBPacket(h1_, packet), 0);
  HwlDispCgmsB back{};
  ASSERT_EQ(HwlDisp_GetCgmsB(h1_, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &b, sizeof b), 0);
  uint32_t v = 0;
  ASSERT_EQ(HwlDisp_GetCgmsParam(h1_, 2, &v), 0);
  EXPECT_EQ(v, 1u);
  uint32_t a, c, word;
  EXPECT_EQ(HwlDisp_GetCgmsA(h1_, &a, &c, &word), HWL_ERROR_BAD_PARAMETER) << "the last packet was type B";

  // Type A on the same mode keeps its start of 617.
  disptest::clear_messages();
  ASSERT_EQ(HwlDisp_SetCgmsA(h1_, 1, 2), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_CGMS_ENCODE)[0].payload[7], 617u);
}

TEST_F(DispNotify, InsertionIsSwitchedByParameter3) {
  uint32_t v = 0;
  ASSERT_EQ(HwlDisp_GetCgmsParam(h1_, 4, &v), 0);
  EXPECT_EQ(v, 1u);
  ASSERT_EQ(HwlDisp_SetCgmsParam(h1_, 3, 0), 0);
  const auto p = of_opcode(DISP_HKI_CGMS_SET_PARAM);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].payload[0], 3u);
  EXPECT_EQ(p[0].payload[1], 0u);
  ASSERT_EQ(HwlDisp_GetCgmsParam(h1_, 4, &v), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(HwlDisp_SetCgmsParam(h1_, 1, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_GetCgmsParam(h1_, 3, &v), HWL_ERROR_BAD_PARAMETER);
}

// ---- Notices ----------------------------------------------------------------------------------

TEST_F(DispNotify, OneCrcCallbackAtATimeAndItsNotices) {
  int cookie = 0;
  ASSERT_EQ(HwlDisp_SetCrcNotify(h1_, on_crc, &cookie), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_CONFIG).at(0).payload[0], 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_CRC_PARAM).at(0).payload[0], 1u);
  EXPECT_EQ(HwlDisp_SetCrcNotify(h1_, on_crc_other, nullptr), HWL_DISP_ERROR_BUSY);

  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 1, {0xC0FFEE}), 0);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(g_calls.cookie, &cookie);
  EXPECT_EQ(g_calls.words[0], 0xC0FFEEu);
  // Bit 16 of the notice: no CRC carried.
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 1, {1}, 1u << 16), 0);
  ASSERT_TRUE(wait_calls(2));
  EXPECT_TRUE(g_calls.null_payload);

  ASSERT_EQ(HwlDisp_SetCrcNotify(h1_, nullptr, nullptr), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_CLEAR_CONFIG).size(), 1u);
  disptest::clear_messages();
  ASSERT_EQ(HwlDisp_SetCrcNotify(h1_, nullptr, nullptr), 0);
  EXPECT_TRUE(disptest::messages().empty()) << "nothing to clear";
}

TEST_F(DispNotify, SnapshotNoticesReportTheTimeOfThePositionAndTheRefresh) {
  int cookie = 0;
  EXPECT_EQ(HwlDisp_SetSnapshotNotify(h1_, on_snapshot, &cookie, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(st1_->snapshot_callback, nullptr) << "period 0 stores nothing";
  ASSERT_EQ(HwlDisp_SetSnapshotNotify(h1_, on_snapshot, &cookie, 3), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_CONFIG).at(0).payload[0], 2u);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_SNAPSH_PARAM).at(0).payload[0], 3u);
  EXPECT_EQ(HwlDisp_SetSnapshotNotify(h1_, on_snapshot, &cookie, 3), HWL_DISP_ERROR_BUSY);

  // The DTO stopped: the refresh reads 0, and the report's time is 0.
  chip::reg_poke(dispreg::CRTC_TOTAL, 857u | 524u << 16);
  DispStatus status{};
  ASSERT_EQ(HwlDisp_GetStatus(h1_, &status), 0);
  ASSERT_EQ(status.refresh, 0.0f);
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 2, {7, 100, 200}), 0);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(g_calls.cookie, &cookie);
  EXPECT_EQ(g_calls.report.word0, 7u);
  EXPECT_EQ(g_calls.report.line, 100u);
  EXPECT_EQ(g_calls.report.pixel, 200u);
  EXPECT_EQ(g_calls.pixel, 200u);
  EXPECT_EQ(g_calls.report.time_us, 0u);
  EXPECT_EQ(g_calls.report.refresh, 0.0f);

  // A running DTO.
  chip::reg_poke(dispreg::DTO0_VCLK_DENOMIN, 1);
  chip::reg_poke(dispreg::DTO0_VCLK_INC, 0x80000000u);
  ASSERT_EQ(HwlDisp_GetStatus(h1_, &status), 0);
  ASSERT_GT(status.refresh, 0.0f);
  const double pixel_rate = static_cast<double>(status.refresh) * 858 * 525;
  const uint32_t want = static_cast<uint32_t>(std::trunc(1e9 / pixel_rate) * (200 + 858.0 * 100 + 1) / 1000);
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 2, {7, 100, 200}), 0);
  ASSERT_TRUE(wait_calls(2));
  EXPECT_EQ(g_calls.report.time_us, want);
  EXPECT_NEAR(g_calls.report.refresh, status.refresh, 0.006);
  EXPECT_EQ(std::round(g_calls.report.refresh * 100), g_calls.report.refresh * 100) << "two decimals";
}

TEST_F(DispNotify, GenlockToACaptureSourceAndItsNotices) {
  EXPECT_EQ(HwlDisp_GenlockingEx(h1_, HWL_VC, nullptr, 4, on_genlock), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_GenlockingEx(h1_, HWL_DISP, nullptr, 2, on_genlock), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_TRUE(of_opcode(DISP_HKI_ENABLE_GENLOCK).empty());
  ASSERT_EQ(HwlDisp_GenlockingEx(h1_, HWL_VC, nullptr, HWL_DISP_GENLOCK_CLOCK_PULL, on_genlock), 0);
  const auto g = of_opcode(DISP_HKI_ENABLE_GENLOCK);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(g[0].payload, g[0].payload + g[0].count), (std::vector<uint32_t>{0xFFFF, 2, 1}));
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 10, {0x55}), 0);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(g_calls.display, h1_);
  EXPECT_EQ(g_calls.words[0], 0x55u);

  // Without a callback the third word is 0.
  disptest::clear_messages();
  ASSERT_EQ(HwlDisp_Genlocking(h2_, HWL_VC, nullptr, HWL_DISP_GENLOCK_NONE), 0);
  const auto none = of_opcode(DISP_HKI_ENABLE_GENLOCK);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].display(), 2u);
  EXPECT_EQ(none[0].payload[2], 0u);
}

TEST_F(DispNotify, ConfigurationNoticesReachTheOneRegisteredCallback) {
  int cookie = 0, user = 0;
  ASSERT_EQ(Disp_SetConfigNotify(h2_, &cookie, on_config, &user), 0);
  const auto set = of_opcode(DISP_HKI_SET_CONFIG);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].display(), 1u) << "always display index 0";
  EXPECT_EQ(set[0].payload[0], 4u);
  EXPECT_EQ(Disp_SetConfigNotify(h2_, &cookie, on_config, &user), HWL_DISP_ERROR_BUSY);
  ASSERT_EQ(disptest::push_notice(context_, HWL_DISPLAY_0, 11, {0xAB, 0xCD}), 0);
  ASSERT_TRUE(wait_calls(1));
  EXPECT_EQ(g_calls.cookie, &cookie);
  EXPECT_EQ(g_calls.words[0], 0xABu);
  EXPECT_EQ(g_calls.words[1], 0xCDu);
  EXPECT_EQ(g_calls.user, &user);
  ASSERT_EQ(Disp_SetConfigNotify(h2_, nullptr, nullptr, nullptr), 0);
  disptest::clear_messages();
  ASSERT_EQ(Disp_SetConfigNotify(h2_, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(disptest::messages().empty());
}

// ---- Senders ------------------------------------------------------------------------------------

TEST_F(DispNotify, TheSendersWordsAndPayloads) {
  ASSERT_EQ(HwlDisp_SetStc(h2_, 17, 18), 0);
  auto m = of_opcode(DISP_HKI_SET_STC);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].display(), 2u);
  EXPECT_EQ(m[0].payload[0], 0x00010002u);
  EXPECT_EQ(HwlDisp_SetStc(nullptr, 1, 1), HWL_ERROR_INVALID_HANDLE);

  ASSERT_EQ(Disp_SendSync(h1_, 0x77), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_SET_SYNC).at(0).payload[0], 0x77u);
  ASSERT_EQ(Disp_ActivateFrc(h1_, 9), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_FRC).at(0).payload[0], 1u);

  ASSERT_EQ(Disp_SendEnableHdtv(h1_, 33), 0);
  m = of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 1);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].argument(), 1u);
  EXPECT_EQ(m[0].count, 0u);
  EXPECT_EQ(Disp_SendEnableHdtvEx(h2_, 5), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_TRUE(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 2).empty());
  ASSERT_EQ(Disp_SendEnableHdtvEx(h1_, 5), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 2).at(0).payload[0], 5u);

  // The snapshot request carries the 21 words the kernel reads.
  uint32_t record[34];
  for (uint32_t i = 0; i < 34; ++i) record[i] = 100 + i;
  ASSERT_EQ(Disp_SendSnapshotRequest(h2_, 0xAA, record), 0);
  m = of_opcode(DISP_HKI_FORWARD_MODE_SET);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].display(), 1u);
  ASSERT_EQ(m[0].count, 21u);
  EXPECT_EQ(m[0].payload[0], 0xAAu);
  for (uint32_t i = 1; i < 21; ++i) EXPECT_EQ(m[0].payload[i], 100 + i - 1) << i;
  EXPECT_EQ(Disp_OverlayConnectHook(h1_), 0);
}

}  // namespace
