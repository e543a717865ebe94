// The display service behind the chip library's display controller, on the
// chip model's running rasters: the fenced mode change answered at the next
// vertical blank, the panel's CRC and the snapshot notices reaching their
// callbacks, captions on the secondary output's encoder with libzvbi's
// parity, and the copy-generation word with the CRC-6 that crcmod computes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace disptest {
namespace {

constexpr uint32_t kStraps = 0xAC8;  // the board straps: bit 0 the panel output

// Runs a python3 program and answers what it printed.
std::string python(const std::string& program) {
  std::string out;
  const std::string command = std::string(VYR_PYTHON3) + " -c '" + program + "' 2>&1";
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// libzvbi's vbi_par8 (its odd-parity table, read through ctypes): the line-21
// bytes of a text.
std::vector<uint8_t> with_parity(const std::string& text) {
  const std::string hex = python(
      "import ctypes\n"
      "t=(ctypes.c_uint8*256).in_dll(ctypes.CDLL(\"libzvbi.so.0\"),\"_vbi_hamm24_inv_par\")\n"
      "print(\" \".join(\"%02x\" % (c ^ (128 & ~(t[c] << 2))) for c in b\"" +
      text + "\"))");
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3)
    out.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return out;
}

bool odd_parity(uint8_t b) { return __builtin_popcount(b) % 2 == 1; }

class DispChiplib : public DispBoard {
 protected:
  void SetUp() override {
    DispBoard::SetUp();
    // Without the kernel's timestamp timer the DAC calibration's waits end
    // at once.
    ctx_->frame->timer_low_reg = 0;
    ctx_->frame->timer_high_reg = 0;
  }
  HWL_HANDLE open(uint32_t name) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlDisp_Open(&h, ctx_, name, HWL_MODE_SHARED, nullptr), 0);
    return h;
  }
  // The manual clock moves in steps of a millisecond until `done` holds or
  // `bound_ms` have gone; answers the milliseconds moved. The bound is the
  // board's time: a loaded host only makes the steps slower.
  template <class F>
  uint32_t run_until(F done, uint32_t bound_ms) {
    uint32_t ms = 0;
    while (!done() && ms < bound_ms) {
      pc::advance(1000000);
      ++ms;
      // Off the processor between steps, so that the thread the clock woke runs.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return ms;
  }
};

struct Notices {
  std::mutex lock;
  std::vector<std::vector<uint32_t>> crc;
  std::atomic<int> snapshots{0};
};
Notices& notices() {
  static Notices n;
  return n;
}
void on_crc(void*, const uint32_t* payload) {
  std::lock_guard<std::mutex> g(notices().lock);
  notices().crc.push_back(payload ? std::vector<uint32_t>(payload, payload + 3) : std::vector<uint32_t>{});
}
void on_snapshot(void*, const DispSnapshotReport*, uint32_t) { ++notices().snapshots; }

TEST_F(DispChiplib, AFencedModeChangeIsAnsweredAtDisplay0sNextVblank) {
  chip::reg_poke(kStraps, 1);
  HWL_HANDLE h = open(HWL_DISPLAY_0);
  ASSERT_EQ(HwlDisp_SetMode(h, HWL_VIDEO_FMT_HD_720P), 0);
  ASSERT_GT(chip::display_raster::dot_hz(0), 0.0) << "the display runs";
  ASSERT_EQ(g_hkd_disp.vblank[0].enabled, 1u) << "its vertical blank is on";
  const uint32_t total = chip::reg_peek(0x1000);
  const double frame_dots = double((total & 0xFFF) + 1) * double(((total >> 16) & 0x7FF) + 1);
  const uint32_t vblank_scan = ((chip::reg_peek(0x1008) >> 16) & 0x7FF) + 1;
  // With an overlay connected, the change is fenced against it.
  static_cast<DispInstance*>(h)->state->overlay_mask = 1u << 1;
  forget();
  std::atomic<int> result{-1};
  const uint64_t start = pc::now_ns();
  std::thread change([&] { result = HwlDisp_SetMode(h, 133); });
  const uint32_t ms = run_until([&] { return result.load() != -1; }, 6000);
  change.join();
  EXPECT_EQ(result.load(), 0);
  const std::vector<Sent> fence = sent(DISP_HKI_INITIATE_VBLANK_CHANGE);
  ASSERT_EQ(fence.size(), 1u);
  EXPECT_EQ(fence[0].word & 0x80000000u, 0u) << "the empty reply";
  // Before asking, the chip library puts the pixel PLL on its slow
  // reference (divider 88): the raster crawls until the new mode, and so
  // when the answer goes.
  const double slow_hz = fence[0].dot_hz;
  // The answer came with the raster's vertical blank, within two frames at
  // the slow clock (on a loaded machine the request itself may leave a
  // frame late), not after the 5-second time-out.
  ASSERT_GT(slow_hz, 0.0);
  EXPECT_LT(slow_hz, 5e6) << "the reference divider 88 took";
  const double slow_frame_ns = frame_dots / slow_hz * 1e9;
  EXPECT_LE(double(fence[0].at_ns - start), 2 * slow_frame_ns + 2e6) << "the change took " << ms << " ms";
  EXPECT_GE(fence[0].raster.scan, vblank_scan) << "answered at the blank's line";
  EXPECT_LE(fence[0].raster.scan, vblank_scan + 2);
  EXPECT_LT(ms, 5000u);
  EXPECT_EQ(disp_mode_info(0)->ulModeIndex, 133u) << "the new timing reached the service";
  EXPECT_EQ(disp_mode_info(0)->uwHTotal, 2199u);
  // A timing record of 30 words is refused and the record stays; the same
  // words as 31 are taken.
  DispCrtcInfo info;
  ASSERT_EQ(Disp_ReadTiming(static_cast<DispInstance*>(h), &info), 0);
  info.h_total = 2300;
  uint32_t w[31];
  std::memcpy(w, &info, sizeof w);
  ASSERT_EQ(FwHki_Send(ctx_, DispMessageWord(1, DISP_HKI_SEND_CRTC_INFO, 30, true), w), 0);
  run_until([] { return false; }, 20);
  EXPECT_EQ(disp_mode_info(0)->uwHTotal, 2199u);
  ASSERT_EQ(FwHki_Send(ctx_, DispMessageWord(1, DISP_HKI_SEND_CRTC_INFO, 31, true), w), 0);
  run_until([] { return disp_mode_info(0)->uwHTotal == 2300u; }, 20);
  EXPECT_EQ(disp_mode_info(0)->uwHTotal, 2300u);
}

TEST_F(DispChiplib, ThePanelCrcReachesItsCallbackTwoZerosFirstThenEverySecondField) {
  chip::reg_poke(kStraps, 1);
  HWL_HANDLE h = open(HWL_DISPLAY_0);
  ASSERT_EQ(HwlDisp_SetMode(h, 133), 0);
  {
    std::lock_guard<std::mutex> g(notices().lock);
    notices().crc.clear();
  }
  ASSERT_EQ(HwlDisp_SetCrcNotify(h, on_crc, nullptr), 0);
  Timing t;
  t.htotal = 2200;
  t.vtotal = 1125;
  t.dclk = 148500000;
  auto count = [] {
    std::lock_guard<std::mutex> g(notices().lock);
    return notices().crc.size();
  };
  // The first report after enabling; then the panel's CRC unit computes.
  const auto reports = [&] { return std::to_string(count()) + " reports"; };
  fields(0, t, 1.0);
  EXPECT_TRUE(vyrtest::wait_until([&] { return count() >= 1; }, "the first CRC report", reports));
  chip::reg_poke(0x1780, (chip::reg_peek(0x1780) & ~0xFFFFFFu) | 0x00C0B0A0);
  fields(0, t, 6.0);
  EXPECT_TRUE(vyrtest::wait_until([&] { return count() >= 4; }, "four CRC reports", reports));
  std::lock_guard<std::mutex> g(notices().lock);
  ASSERT_GE(notices().crc.size(), 4u);
  EXPECT_EQ(notices().crc[0][0], 0u);
  EXPECT_EQ(notices().crc[0][1], 0u);
  const uint32_t sig = 0xA0 | 0xB0u << 10 | 0xC0u << 20;
  for (size_t i = 1; i < notices().crc.size(); ++i) EXPECT_EQ(notices().crc[i][0], sig) << i;
  EXPECT_EQ(notices().crc.size(), 4u) << "seven fields: zeros, then fields 3, 5 and 7";
}

TEST_F(DispChiplib, SnapshotNoticesComeEveryPeriodFields) {
  chip::reg_poke(kStraps, 1);
  HWL_HANDLE h = open(HWL_DISPLAY_0);
  ASSERT_EQ(HwlDisp_SetMode(h, HWL_VIDEO_FMT_HD_720P), 0);
  notices().snapshots = 0;
  ASSERT_EQ(HwlDisp_SetSnapshotNotify(h, on_snapshot, nullptr, 3), 0);
  Timing t;
  t.htotal = 1650;
  t.vtotal = 750;
  t.dclk = 74250000;
  fields(0, t, 9.0);
  EXPECT_TRUE(vyrtest::wait_until([] { return notices().snapshots.load() >= 3; }, "three snapshot notices",
                                  [] { return std::to_string(notices().snapshots.load()) + " notices"; }));
  EXPECT_EQ(notices().snapshots.load(), 3) << "nine fields, one notice every three";
  EXPECT_EQ(g_hkd_disp.display[0].snapshot.counter, 9u);
}

TEST_F(DispChiplib, CaptionPairsReachTheEncoderOnlyAfterItSentTheLastWithTheirParity) {
  const std::vector<uint8_t> bytes = with_parity("VYR TV");
  ASSERT_EQ(bytes.size(), 6u) << "libzvbi's parity table is needed (libzvbi-dev)";
  for (uint8_t b : bytes) EXPECT_TRUE(odd_parity(b));
  EXPECT_EQ(bytes[0], 0xD6) << "'V' gets bit 7";
  HWL_HANDLE h = open(HWL_DISPLAY_1);
  ASSERT_EQ(HwlDisp_SetMode(h, HWL_VIDEO_FMT_NTSC_M), 0);
  ASSERT_GT(chip::display_raster::dot_hz(1), 0.0) << "the secondary output runs";
  ASSERT_EQ(HwlDisp_SendCcField1(h, bytes.data(), 3), 0);
  Timing t;
  t.interlaced = 1;
  t.dclk = 13500000;
  std::vector<uint32_t> loaded;
  for (int field = 0; field < 10; ++field) {
    const uint32_t sent_before = chip::display_raster::vbi_sent(1, 0, nullptr);
    fields(1, t, 1.0);
    const uint32_t pair = chip::reg_peek(0x1CD0) & 0xFFFF;
    uint32_t last = 0;
    const uint32_t sent = chip::display_raster::vbi_sent(1, 0, &last);
    EXPECT_LE(sent, sent_before + 1) << "one caption line a frame";
    if (pair && (loaded.empty() || loaded.back() != pair)) loaded.push_back(pair);
    // A pair loaded over one not yet sent would be lost to the count: every
    // pair before the newest went out, and what went out last is the pair
    // loaded in its turn.
    EXPECT_GE(sent + 1, loaded.size()) << "a new pair only once the last was sent, field " << field;
    if (sent > sent_before) {
      ASSERT_LE(sent, loaded.size());
      EXPECT_EQ(last, loaded[sent - 1]) << field;
    }
  }
  EXPECT_EQ(loaded, (std::vector<uint32_t>{uint32_t(bytes[0] | bytes[1] << 8), uint32_t(bytes[2] | bytes[3] << 8),
                                           uint32_t(bytes[4] | bytes[5] << 8)}));
  uint32_t last = 0;
  EXPECT_EQ(chip::display_raster::vbi_sent(1, 0, &last), 3u);
  EXPECT_EQ(last, uint32_t(bytes[4] | bytes[5] << 8));
}

TEST_F(DispChiplib, TheCopyGenerationWordCarriesTheCrc6CrcmodComputes) {
  HWL_HANDLE h = open(HWL_DISPLAY_0);
  ASSERT_EQ(HwlDisp_SetMode(h, HWL_VIDEO_FMT_HD_720P), 0);
  ASSERT_EQ(HwlDisp_SetCgmsA(h, 2, 1), 0);
  ASSERT_EQ(HwlDisp_SetCgmsParam(h, 3, 1), 0);
  raise(DISP_VBLANK_BIT[0]);
  const uint32_t word = chip::reg_peek(0x10F0) & 0xFFFFF;
  ASSERT_NE(word, 0u) << "the encoder has the word";
  // crcmod's CRC-6 of IEC 61880 (x^6 + x + 1, preset all ones, bits least
  // significant first) over the 14 bits of header and data. crcmod takes
  // 8-bit generators only: the one of x^2 (x^6 + x + 1) leaves, bits
  // reflected, the 6-bit remainder in the register's low bits. The codeword
  // in 3 bytes, zeros after it: its remainder is 0 just when the 6 check
  // bits are the CRC of the 14 before them.
  char program[512];
  std::snprintf(program, sizeof program,
                "import crcmod\n"
                "f=crcmod.mkCrcFun(0x10C,initCrc=0x3F,rev=True,xorOut=0)\n"
                "w=%u\n"
                "m=w&0x3FFF\n"
                "print([c for c in range(64) if f((m|c<<14).to_bytes(3,\"little\"))==0])",
                word);
  EXPECT_EQ(python(program), "[" + std::to_string(word >> 14) + "]") << std::hex << word;
  EXPECT_EQ(word & 0x3F, 3u) << "the header";
}

}  // namespace
}  // namespace disptest
