// The capture component's receivers: notification trampolines, the
// mode-detection and VGA phase-detection handlers, the analysis thread and
// the analysis itself.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/testing/wait.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_phase.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using vctest::messages_of;

struct Seen {
  uint32_t count = 0;
  uint32_t value = 0;
  uint32_t* payload = nullptr;
  uint32_t a = 0, b = 0, c = 0;
};

void on_data(void* cookie, uint32_t value, uint32_t* payload) {
  auto* s = static_cast<Seen*>(cookie);
  ++s->count;
  s->value = value;
  s->payload = payload;
}

TEST(VcTrampolines, EachCallsItsCallbackOnlyForItsOwnIdWithAPayload) {
  VcInstance in{};
  Seen cc, vid, fmt, hv;
  in.CcCallback = on_data;
  in.CcCookie = &cc;
  in.VidCallback = on_data;
  in.VidCookie = &vid;
  uint32_t payload[3] = {0x00123456, 0x00040002, 0x00000007};
  Vc_CcTrampoline(&in, VcMessageWord(0, VC_HKI_CC_DATA), payload);
  EXPECT_EQ(cc.count, 1u);
  EXPECT_EQ(cc.value, 0x00803456u) << "bits 16-23 marked 0x80";
  EXPECT_EQ(cc.payload, payload);
  Vc_CcTrampoline(&in, VcMessageWord(1, VC_HKI_XDS_DATA), payload);  // another id
  Vc_CcTrampoline(&in, VcMessageWord(0, VC_HKI_CC_DATA), nullptr);
  Vc_CcTrampoline(nullptr, VcMessageWord(0, VC_HKI_CC_DATA), payload);
  EXPECT_EQ(cc.count, 1u);
  Vc_XdsTrampoline(&in, VcMessageWord(0, VC_HKI_XDS_DATA), payload);  // no callback stored
  Vc_VidTrampoline(&in, VcMessageWord(1, VC_HKI_VIDEO_BUFFER_READY), payload);
  EXPECT_EQ(vid.value, 0x00123456u) << "unchanged for the buffer notifications";

  in.FormatChangeCallback = [](uint32_t w, uint32_t h, void* cookie) {
    auto* s = static_cast<Seen*>(cookie);
    ++s->count;
    s->a = w;
    s->b = h;
  };
  in.FormatChangeCookie = &fmt;
  payload[0] = 480u << 16 | 720u;
  Vc_FormatChangeTrampoline(&in, VcMessageWord(0, VC_HKI_FORMAT_CHANGE), payload);
  EXPECT_EQ(fmt.a, 720u);
  EXPECT_EQ(fmt.b, 480u);
  in.HvDelayCallback = [](void*, void* cookie, uint32_t a, uint32_t b, uint32_t c) {
    auto* s = static_cast<Seen*>(cookie);
    ++s->count;
    s->a = a;
    s->b = b;
    s->c = c;
  };
  in.HvDelayCookie = &hv;
  Vc_HvDelayTrampoline(&in, VcMessageWord(0, VC_HKI_HV_DELAY_DATA), payload);
  EXPECT_EQ((std::vector<uint32_t>{hv.a, hv.b, hv.c}), (std::vector<uint32_t>{720, 480, 2}));
}

struct Report {
  uint32_t count = 0;
  uint32_t a = 0, b = 0;
  uint32_t report[12] = {};
};

void on_mode(void* cookie, uint32_t* report, uint32_t a, uint32_t b) {
  auto* r = static_cast<Report*>(cookie);
  ++r->count;
  r->a = a;
  r->b = b;
  std::memcpy(r->report, report, sizeof r->report);
}

TEST(VcModeDetect, ADetectionIsReportedOncePerModeAndALossOnce) {
  VcInstance in{};
  Report seen;
  in.ModeDetectCallback = on_mode;
  in.ModeDetectCookie = &seen;
  in.ModeDetectArmed = 1;
  uint32_t p[9] = {};
  auto* b = reinterpret_cast<uint8_t*>(p);
  const uint16_t halves[8] = {16, 1688, 1066, 1, 2, 3, 4, 99};  // mode, totals, four timings, value at 14
  std::memcpy(b, halves, sizeof halves);
  p[4] = 60;  // refreshRate
  p[5] = 0x55;
  p[6] = 0x66;
  p[7] = 4;  // interlaced
  b[32] = 7;
  b[33] = 8;
  const uint32_t detected = VcMessageWord(0, VC_HKI_MODE_DETECTED);
  Vc_modeDetectCallback(&in, detected, p);
  Vc_modeDetectCallback(&in, detected, p);
  ASSERT_EQ(seen.count, 1u);
  EXPECT_EQ(seen.b, 0u) << "the mode held before";
  EXPECT_EQ(
      (std::vector<uint32_t>(seen.report, seen.report + 12)),
      (std::vector<uint32_t>{0x400, 16, 1066u << 16 | 1688, 2u << 16 | 1, 4u << 16 | 3, 60, 0x55, 99, 0x66, 4, 7, 8}));
  const uint32_t lost = VcMessageWord(0, VC_HKI_MODE_LOST);
  Vc_modeDetectCallback(&in, lost, p);
  Vc_modeDetectCallback(&in, lost, p);
  EXPECT_EQ(seen.count, 2u) << "a loss is reported once";
  EXPECT_EQ(seen.report[0], 0x401u);

  // Linked to a decoder: a new mode is recorded, not reported.
  int decoder = 0;
  in.TypeWord = kVcTypeWord;
  ASSERT_EQ(Vc_LinkDecoder(&decoder, &in), 0);
  EXPECT_EQ(Vc_LinkDecoder(nullptr, &in), 3);
  p[0] = 17;
  Vc_modeDetectCallback(&in, detected, p);
  EXPECT_EQ(seen.count, 2u);
  EXPECT_EQ(in.ModeReport[1], 17u);
  ASSERT_EQ(Vc_UnlinkDecoder(&in), 0);
  EXPECT_EQ(in.LinkedDecoderKind, 0u);

  // No match: the measured timing and its last two words.
  const uint32_t timing[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(p, timing, sizeof timing);
  Vc_modeDetectCallback(&in, VcMessageWord(0, VC_HKI_MODE_UNMATCHED), p);
  EXPECT_EQ(seen.count, 3u);
  EXPECT_EQ(seen.a, 5u);
  EXPECT_EQ(seen.b, 6u);
  EXPECT_EQ((std::vector<uint32_t>(seen.report, seen.report + 7)), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  in.ModeDetectArmed = 0;
  Vc_modeDetectCallback(&in, detected, p);
  EXPECT_EQ(seen.count, 3u);
}

// ---- The analysis ------------------------------------------------------------------------------

// A frame of 32-bit pixels whose samples (bits 16-23) follow f(column).
template <typename F>
std::vector<uint32_t> frame(uint32_t width, uint32_t height, F f) {
  std::vector<uint32_t> v(width * height);
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t k = 0; k < width; ++k) v[j * width + k] = (f(k) & 0xFFu) << 16 | 0xAB;
  }
  return v;
}

// A configuration whose window asks for far more than the frame holds.
void wide_config(VcInstance* in, uint32_t gap) {
  uint8_t* c = in->VgaPhaseConfig;
  const uint16_t words[8] = {0, 1000, 0, 1000, 0, 0, 100, static_cast<uint16_t>(gap)};
  std::memcpy(c, words, sizeof words);
  c[16] = 1;  // factor
  c[17] = 1;  // raw threshold
  std::memset(c + 18, 1, 7);
  in->VgaPhaseConfigSet = 1;
}

TEST(VcPhaseAnalysis, TheWindowStaysInsideTheFrameAndTheSmootherFrameIsChosen) {
  constexpr uint32_t kW = 32, kH = 4, kBytes = kW * kH * 4;
  // Both frames in one block of exactly their size: a read past either
  // frame is caught.
  std::vector<uint32_t> a = frame(kW, kH, [](uint32_t k) { return (k % 2) * 10; });
  std::vector<uint32_t> b = frame(kW, kH, [](uint32_t k) { return (k % 2) * 100; });
  std::vector<uint8_t> memory(8 + 2 * kBytes);
  std::memcpy(memory.data() + 8, a.data(), kBytes);
  std::memcpy(memory.data() + 8 + kBytes, b.data(), kBytes);
  VcInstance in{};
  wide_config(&in, 60000);
  in.VgaPhaseFrames = {8, 8 + kBytes, 0, 0, kW, kH, 0, 0};
  VcPhaseStats stats[2] = {};
  uint32_t chosen = 0;
  ASSERT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen), kVcPhaseChosen);
  EXPECT_EQ(chosen, 8u);
  // Columns 3 to 27 of 4 lines.
  EXPECT_EQ(stats[0].raw_count, 100u);
  EXPECT_EQ(stats[0].raw_total, 1000u);
  EXPECT_EQ(stats[1].raw_average, 100u);
  EXPECT_EQ(stats[1].edge_count, 100u);
  EXPECT_EQ(stats[1].edge_average, 14u) << "edge total / (count x tap sum)";

  // A missing frame A keeps A's numbers from the analysis before.
  in.VgaPhaseFrames.first_offset = 0;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen), kVcPhaseChosen);
  EXPECT_EQ(stats[0].raw_total, 1000u);
  EXPECT_EQ(chosen, 0u);
  // Far apart edge averages that the raw averages bear out: result 1.
  wide_config(&in, 1000);
  std::vector<uint32_t> ramp = frame(kW, kH, [](uint32_t k) { return 8 * k; });
  std::memcpy(memory.data() + 8 + kBytes, ramp.data(), kBytes);
  in.VgaPhaseFrames.first_offset = 8;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen),
            kVcPhaseEdgesDiffer);
  // Raw averages too close for phases 9 apart: result 3.
  std::vector<uint32_t> d = frame(kW, kH, [](uint32_t k) { return (k % 2) * 11; });
  std::memcpy(memory.data() + 8, d.data(), kBytes);
  std::memcpy(memory.data() + 8 + kBytes, a.data(), kBytes);
  wide_config(&in, 60000);
  const uint16_t ratio = 65535;
  std::memcpy(in.VgaPhaseConfig + 12, &ratio, 2);
  in.VgaPhaseFrames.phase = 9;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen),
            kVcPhaseTooClose);
  // Frame B missing, or lying past the memory: 5.
  in.VgaPhaseFrames.second_offset = 0;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen), kVcPhaseNoFrame);
  in.VgaPhaseFrames.second_offset = 8 + kBytes + 4;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen), kVcPhaseNoFrame);

  // Flat frames with the defaults: too few differences.
  VcInstance flat{};
  std::vector<uint32_t> grey = frame(kW, kH, [](uint32_t) { return 128; });
  flat.VgaPhaseFrames = {4, 4, 3, 0, kW, kH, 0, 0};
  std::vector<uint8_t> m2(4 + kBytes);
  std::memcpy(m2.data() + 4, grey.data(), kBytes);
  EXPECT_EQ(Vc_AnalysePhase(&flat, m2.data(), static_cast<uint32_t>(m2.size()), stats, &chosen), kVcPhaseTooFlat);
}

TEST(VcPhaseAnalysis, DefaultWindowsAreTheMiddleOfTheFrame) {
  VcInstance in{};
  const struct {
    uint32_t w, h, c0, c1, l0, l1;
  } cases[] = {{640, 480, 64, 576, 48, 432},
               {1920, 1080, 460, 1460, 165, 915},
               {1000, 750, 100, 900, 75, 675},
               {40, 10, 4, 35, 1, 9}};
  for (const auto& c : cases) {
    const VcPhaseParams p = Vc_PhaseParams(&in, c.w, c.h);
    EXPECT_EQ((std::vector<uint32_t>{p.first_column, p.last_column, p.first_line, p.last_line}),
              (std::vector<uint32_t>{c.c0, c.c1, c.l0, c.l1}))
        << c.w << " x " << c.h;
    EXPECT_EQ(
        (std::vector<uint32_t>{p.min_raw_count, p.min_edge_count, p.min_ratio, p.edge_gap, p.factor, p.raw_threshold}),
        (std::vector<uint32_t>{4000, 200, 100, 1000, 20, 20}));
  }
  EXPECT_TRUE(Vc_PhaseParams(&in, 7, 10).empty) << "no column has three neighbours and four after it";
}

// ---- The handler and the analysis thread on the board --------------------------------------------

class VcVga : public vctest::CaptureBoard {
 protected:
  static void on_vga(void* cookie, uint32_t* status) {
    auto* s = static_cast<Seen*>(cookie);
    ++s->count;
    s->a = status[0];
    s->b = status[1];
    s->c = status[2];
  }
  HWL_HANDLE armed(uint32_t name, Seen* seen) {
    HWL_HANDLE h = open(name);
    auto* in = static_cast<VcInstance*>(h);
    in->VgaCallback = on_vga;
    in->VgaCookie = seen;
    in->VgaPhaseDetectMode = 1;
    return h;
  }
  // Waits for the analysis thread's n-th outcome.
  static bool outcomes(size_t n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until([n] { return messages_of(VC_HKI_VGA_PHASE_DETECTION).size() >= n; },
                               "the analysis thread's outcomes",
                               [] { return std::to_string(messages_of(VC_HKI_VGA_PHASE_DETECTION).size()); }, 0, where);
  }
};

TEST_F(VcVga, StatusNotificationsReachTheCallbackAndAnalysesGoToTheKernelSide) {
  Seen seen;
  HWL_HANDLE h = armed(HWL_VC_NAME_0 | HWL_VC_VIDEO, &seen);
  auto* in = static_cast<VcInstance*>(h);
  uint32_t p[3] = {11, 22, 0x1FF};
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_HELD_BUFFER), p);
  EXPECT_EQ((std::vector<uint32_t>{seen.count, seen.a, seen.b, seen.c}), (std::vector<uint32_t>{1, 0, 11, 22}));
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_DONE), p);  // no task: no wait
  EXPECT_EQ((std::vector<uint32_t>{seen.count, seen.a, seen.b}), (std::vector<uint32_t>{2, 1, 11}));
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_ADJUSTED_ERROR), p);
  EXPECT_EQ(seen.a, 3u);
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_MODE_LOST), p);
  EXPECT_TRUE(console_.contains("Vc_vgaCallback: Unrecognized Opcode from FW_HKI_MESSAGE\n"));
  EXPECT_EQ(seen.count, 3u);

  // Two frames in video memory at the capture rectangle's size: the
  // smoother one's offset goes to the kernel side.
  constexpr uint32_t kW = 32, kH = 4, kBytes = kW * kH * 4;
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{0, 0, kH, kW}), 0);
  wide_config(in, 60000);
  uint32_t channel = 1, offset = 0;
  auto* block = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, 2 * kBytes, 4096, &offset, 1));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + offset, block);
  const std::vector<uint32_t> a = frame(kW, kH, [](uint32_t k) { return (k % 2) * 100; });
  const std::vector<uint32_t> b = frame(kW, kH, [](uint32_t k) { return (k % 2) * 10; });
  std::memcpy(block, a.data(), kBytes);
  std::memcpy(block + kBytes, b.data(), kBytes);
  std::vector<uint8_t> firmware_before(48);
  std::memcpy(firmware_before.data(), context_->chip_info.firmware, 48);
  vctest::clear_messages();
  uint32_t analyse[3] = {offset, offset + kBytes, 9};
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_ANALYSE), analyse);
  ASSERT_TRUE(outcomes(1));
  EXPECT_EQ(seen.count, 3u) << "an analysis request is not reported";
  EXPECT_EQ(in->VgaPhaseFrames.width, kW);
  vctest::Message m = messages_of(VC_HKI_VGA_PHASE_DETECTION)[0];
  EXPECT_EQ(m.payload[0], 0u);
  EXPECT_EQ(m.named_word, offset + kBytes);
  EXPECT_EQ(std::memcmp(firmware_before.data(), context_->chip_info.firmware, 48), 0)
      << "the statistics are the instance's";

  // A further request wakes the thread; without a second frame it fails with 5.
  analyse[1] = 0;
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_ANALYSE), analyse);
  ASSERT_TRUE(outcomes(2));
  m = messages_of(VC_HKI_VGA_PHASE_DETECTION)[1];
  EXPECT_EQ(m.payload[0], 1u);
  EXPECT_EQ(m.named_word, 5u);

  // Done: the thread ends before the callback hears of it.
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_DONE), p);
  EXPECT_EQ(in->VgaTaskStopped, 1u);
  EXPECT_EQ(in->VgaTask, nullptr);
  EXPECT_EQ(seen.a, 1u);
  VyrCore_VideoMemFree(0, block);

  // Mode 0: nothing.
  in->VgaPhaseDetectMode = 0;
  Vc_vgaCallback(in, VcMessageWord(0, VC_HKI_VGA_PHASE_PROGRESS), p);
  EXPECT_EQ(seen.count, 4u);
  EXPECT_TRUE(console_.contains("Vc_vgaCallback: Callback not initialized or VgaDetMode not Enabled\n"));
}

TEST_F(VcVga, AUnitOneAnalysisReadsUnitOnesRectangle) {
  Seen seen;
  HWL_HANDLE zero = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  ASSERT_EQ(HwlVc_SetVideoRectangle(zero, HWL_RECT{0, 0, 480, 720}), 0);
  HWL_HANDLE h = armed(HWL_VC_NAME_1 | HWL_VC_VIDEO, &seen);
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{0, 0, 768, 1024}), 0);
  auto* in = static_cast<VcInstance*>(h);
  vctest::clear_messages();
  uint32_t analyse[3] = {0, 0, 0};
  Vc_vgaCallback(in, VcMessageWord(1, VC_HKI_VGA_PHASE_ANALYSE), analyse);
  ASSERT_TRUE(outcomes(1));
  const vctest::Message m = messages_of(VC_HKI_VGA_PHASE_DETECTION)[0];
  EXPECT_EQ(m.unit(), 1u);
  EXPECT_EQ(m.named_word, 5u);
  EXPECT_EQ(in->VgaPhaseFrames.width, 1024u);
  EXPECT_EQ(in->VgaPhaseFrames.height, 768u);
  uint32_t p[2] = {};
  Vc_vgaCallback(in, VcMessageWord(1, VC_HKI_VGA_PHASE_DONE), p);
  EXPECT_EQ(in->VgaTaskStopped, 1u);
}

}  // namespace
