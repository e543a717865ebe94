// Capture callbacks and the buffer hand-off on a board, with notifications
// pushed as the kernel side sends them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_phase.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

using vctest::messages_of;

class VcCallbacks : public vctest::CaptureBoard {
 protected:
  // Three video buffers on the instance, as the buffer setter leaves them.
  static void give_buffers(HWL_HANDLE h) {
    auto* in = static_cast<VcInstance*>(h);
    in->VideoBufferCount = 3;
    for (uint32_t i = 0; i < 3; ++i) in->Plane1Buffers[i] = 0x100000 + i * 0x10000;
  }
};

struct Calls {
  std::atomic<uint32_t> video{0};
  std::atomic<uint32_t> vbi{0};
  std::atomic<uint32_t> last{0};
  HWL_HANDLE handle = nullptr;
  std::atomic<int> disabled{-1};
};

TEST_F(VcCallbacks, AVideoCallbackThatDisablesItselfIsNotCalledAgain) {
  Calls calls;
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_VBI);
  calls.handle = h;
  const auto on_video = [](void* cookie, uint32_t address, uint32_t*) {
    auto* c = static_cast<Calls*>(cookie);
    c->last = address;
    ++c->video;
    c->disabled = HwlVc_vidCallbackDisable(c->handle);
  };
  const auto on_vbi = [](void* cookie, uint32_t, uint32_t*) { ++static_cast<Calls*>(cookie)->vbi; };
  ASSERT_EQ(HwlVc_vidCallbackEnable(h, on_video, &calls), 0);
  EXPECT_EQ(HwlVc_vidCallbackEnable(h, on_vbi, &calls), HWL_VC_ERROR_ALREADY_REGISTERED);
  ASSERT_EQ(HwlVc_vbiCallbackEnable(h, on_vbi, &calls), 0);
  vctest::notify(0, VC_HKI_VIDEO_BUFFER_READY, {0x120000});
  vctest::notify(0, VC_HKI_VIDEO_BUFFER_READY, {0x130000});
  vctest::notify(0, VC_HKI_VBI_BUFFER_READY, {0x5000});  // delivered after both
  ASSERT_TRUE(vctest::eventually([&] { return calls.vbi == 1; }));
  EXPECT_EQ(calls.video, 1u);
  EXPECT_EQ(calls.last, 0x120000u);
  EXPECT_EQ(calls.disabled, 0);
  EXPECT_EQ(messages_of(VC_HKI_VID_CALLBACK_DISABLE).size(), 1u);
  EXPECT_EQ(HwlVc_vbiCallbackDisable(h), 0);
}

TEST_F(VcCallbacks, HeldBuffersGoBackByTheirIndexAndTheFirstFunctionStays) {
  HWL_HANDLE vbi_only = open(HWL_VC_NAME_1 | HWL_VC_VBI);
  const auto on_held = [](void* handle, uint32_t address, void* cookie) {
    static_cast<Calls*>(cookie)->last = address;
    static_cast<Calls*>(cookie)->handle = handle;
    ++static_cast<Calls*>(cookie)->video;
  };
  const auto other = [](void*, uint32_t, void* cookie) { ++static_cast<Calls*>(cookie)->vbi; };
  Calls first, second;
  EXPECT_EQ(HwlVc_CaptureVideoBuffer(vbi_only, on_held, &first), HWL_VC_ERROR_INVALID_OPEN_MODE);
  EXPECT_TRUE(console_.contains("HwlVc_CaptureVideoBuffer: Invalid open mode\r\n"));
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  EXPECT_EQ(HwlVc_CaptureVideoBuffer(h, on_held, &first), HWL_VC_ERROR_INVALID_SETUP);
  give_buffers(h);
  ASSERT_EQ(HwlVc_CaptureVideoBuffer(h, on_held, &first), 0);
  ASSERT_EQ(HwlVc_CaptureVideoBuffer(h, other, &second), 0);
  EXPECT_EQ(messages_of(VC_HKI_CAPTURE_THEN_HOLD).size(), 2u);
  vctest::notify(0, VC_HKI_BUFFER_HELD, {0x120000});
  ASSERT_TRUE(vctest::eventually([&] { return second.video == 1; }));
  EXPECT_EQ(second.last, 0x120000u);
  EXPECT_EQ(second.handle, h);
  EXPECT_EQ(first.video + second.vbi, 0u) << "the first function with the latest cookie";

  EXPECT_EQ(HwlVc_ReleaseVideoBuffer(h, 0x120004), 10);
  ASSERT_EQ(HwlVc_ReleaseVideoBuffer(h, 0x120000), 0);
  auto m = messages_of(VC_HKI_RELEASE_BUFFER);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].length(), 2u) << "the third buffer";
  EXPECT_FALSE(m[0].has_payload());
  ASSERT_EQ(HwlVc_HoldReleaseVideoBuffer(h, 0, 0x110000), 0);
  m = messages_of(VC_HKI_RELEASE_HELD_BUFFER);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].length(), 1u);
  ASSERT_EQ(HwlVc_HoldReleaseVideoBuffer(h, 1, 0), 0);
  EXPECT_EQ(messages_of(VC_HKI_HOLD_NEXT_BUFFER).size(), 1u);
}

TEST_F(VcCallbacks, TheFormatReportIsSwitchedOffAndOnAtEveryEnable) {
  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VIDEO);
  struct Size {
    std::atomic<uint32_t> count{0};
    std::atomic<uint32_t> w{0}, h{0};
  } size;
  const auto on_format = [](uint32_t w, uint32_t hh, void* cookie) {
    auto* s = static_cast<Size*>(cookie);
    s->w = w;
    s->h = hh;
    ++s->count;
  };
  EXPECT_EQ(HwlVc_EnableFmtChangeReport(h, nullptr, &size), HWL_ERROR_NULL_POINTER);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_EnableFmtChangeReport(h, on_format, &size), 0);
  const auto all = vctest::messages();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id(), VC_HKI_DISABLE_RESOLUTION_REPORT);
  EXPECT_EQ(all[1].id(), VC_HKI_ENABLE_RESOLUTION_REPORT);
  EXPECT_EQ(all[1].unit(), 1u);
  vctest::notify(1, VC_HKI_FORMAT_CHANGE, {480u << 16 | 720u});
  ASSERT_TRUE(vctest::eventually([&] { return size.count == 1; }));
  EXPECT_EQ((std::vector<uint32_t>{size.w, size.h}), (std::vector<uint32_t>{720, 480}));
  EXPECT_EQ(HwlVc_EnableFmtChangeReport(h, on_format, &size), HWL_VC_ERROR_ALREADY_REGISTERED);
  ASSERT_EQ(HwlVc_DisableFmtChangeReport(h), 0);
  ASSERT_EQ(HwlVc_EnableFmtChangeReport(h, on_format, &size), 0);
  EXPECT_EQ(messages_of(VC_HKI_DISABLE_RESOLUTION_REPORT).size(), 3u);
  EXPECT_EQ(HwlVc_GetStatus(h, 0x3B58), reg(0x3B58)) << "the register's value itself";
}

// A flat frame of ffmpeg's colour source as 32-bit pixels, bits 16-23 the sample.
std::string flat_frame(uint32_t w, uint32_t h, const char* colour) {
  char cmd[256];
  std::snprintf(cmd, sizeof cmd,
                "ffmpeg -hide_banner -loglevel error -f lavfi -i color=c=%s:s=%ux%u -frames:v 1 -pix_fmt bgr0 "
                "-f rawvideo - 2>/dev/null",
                colour, w, h);
  std::string out;
  FILE* p = popen(cmd, "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(VcPhaseFrames, FlatFramesOfExactlyTheirSizeAreTooFlatAndReadOnlyInside) {
  constexpr uint32_t kW = 64, kH = 8;
  const std::string a = flat_frame(kW, kH, "0x405060"), b = flat_frame(kW, kH, "0x406080");
  ASSERT_EQ(a.size(), kW * kH * 4u) << "ffmpeg is needed";
  // Both frames in a heap block of exactly their size: a read past them is caught.
  std::vector<uint8_t> memory(2 * a.size());
  std::memcpy(memory.data(), a.data(), a.size());
  std::memcpy(memory.data() + a.size(), b.data(), b.size());
  EXPECT_NEAR(static_cast<uint8_t>(a[2]), 0x40, 2) << "the red sample in bits 16-23, through YUV";
  VcInstance in{};
  in.VgaPhaseFrames = {0, kW * kH * 4, 0, 0, kW, kH, 0, 0};
  VcPhaseStats stats[2] = {};
  uint32_t chosen = 0;
  EXPECT_EQ(Vc_AnalysePhase(&in, memory.data(), static_cast<uint32_t>(memory.size()), stats, &chosen), kVcPhaseTooFlat);
}

TEST_F(VcCallbacks, BothUnitsAnalyseTheirOwnFramesAnnouncedByTheKernelSide) {
  constexpr uint32_t kW = 64, kH = 8, kBytes = kW * kH * 4;
  const std::string a = flat_frame(kW, kH, "0x405060"), b = flat_frame(kW, kH, "0x406080");
  ASSERT_EQ(a.size(), kBytes) << "ffmpeg is needed";
  uint32_t channel = 1, offset = 0;
  auto* block = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, 2 * kBytes, 4096, &offset, 1));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, a.data(), kBytes);
  std::memcpy(block + kBytes, b.data(), kBytes);

  struct Status {
    std::atomic<uint32_t> count{0};
  } seen[2];
  const auto on_vga = [](void* cookie, uint32_t*) { ++static_cast<Status*>(cookie)->count; };
  HWL_HANDLE h[2] = {open(HWL_VC_NAME_0 | HWL_VC_VIDEO), open(HWL_VC_NAME_1 | HWL_VC_VIDEO)};
  for (uint32_t u = 0; u < 2; ++u) {
    ASSERT_EQ(HwlVc_SetVideoRectangle(h[u], HWL_RECT{0, 0, kH, kW}), 0);
    ASSERT_EQ(HwlVc_SetVGAPhaseDetectMode(h[u], HWL_VC_VGA_DET_INTERNAL, 0), 0);
    ASSERT_EQ(HwlVc_vgaCallbackEnable(h[u], on_vga, &seen[u]), 0);
  }
  EXPECT_EQ(HwlVc_vgaCallbackEnable(h[0], on_vga, &seen[0]), HWL_VC_ERROR_ALREADY_REGISTERED);
  vctest::clear_messages();
  // Unit 0 gets two flat frames, unit 1 the first one only, at once.
  vctest::notify(0, VC_HKI_VGA_PHASE_ANALYSE, {offset, offset + kBytes, 3, 0});
  vctest::notify(1, VC_HKI_VGA_PHASE_ANALYSE, {offset, 0, 3, 0});
  ASSERT_TRUE(vctest::eventually([] { return messages_of(VC_HKI_VGA_PHASE_DETECTION).size() == 2; }));
  for (const vctest::Message& m : messages_of(VC_HKI_VGA_PHASE_DETECTION)) {
    EXPECT_EQ(m.payload[0], static_cast<uint32_t>(VC_HKI_VGA_PHASE_FAILURE));
    EXPECT_EQ(m.named_word, m.unit() == 0 ? kVcPhaseTooFlat : kVcPhaseNoFrame) << "unit " << m.unit();
  }
  for (uint32_t u = 0; u < 2; ++u) {
    vctest::notify(u, VC_HKI_VGA_PHASE_DONE, {0});
    ASSERT_TRUE(vctest::eventually([&] { return seen[u].count == 1; }));
    ASSERT_EQ(HwlVc_vgaCallbackDisable(h[u]), 0);
  }
  VyrCore_VideoMemFree(0, block);
}

TEST_F(VcCallbacks, AnAnalysisThreadEndsWithItsHandlesCloseOrTheChipsLastClose) {
  HWL_HANDLE h[2] = {open(HWL_VC_NAME_0 | HWL_VC_VIDEO), open(HWL_VC_NAME_1 | HWL_VC_VIDEO)};
  for (uint32_t u = 0; u < 2; ++u) {
    ASSERT_EQ(HwlVc_SetVGAPhaseDetectMode(h[u], HWL_VC_VGA_DET_INTERNAL, 0), 0);
    ASSERT_EQ(HwlVc_vgaCallbackEnable(h[u], [](void*, uint32_t*) {}, nullptr), 0);
  }
  vctest::clear_messages();
  for (uint32_t u = 0; u < 2; ++u) vctest::notify(u, VC_HKI_VGA_PHASE_ANALYSE, {0, 0, 3, 0});
  ASSERT_TRUE(vctest::eventually([] { return messages_of(VC_HKI_VGA_PHASE_DETECTION).size() == 2; }));
  const VyrCore_TaskEntry task = VyrCore_HostTaskEntry(static_cast<VcInstance*>(h[0])->VgaTask);
  ASSERT_TRUE(task);
  EXPECT_EQ(VyrCore_HostTaskCount(task), 2) << "one thread per unit, each waiting for its next analysis";

  // Unit 0's handle closed before the kernel side said it is done.
  ASSERT_EQ(HwlVc_Close(h[0]), 0);
  EXPECT_EQ(VyrCore_HostTaskCount(task), 1);
  EXPECT_EQ(static_cast<VcInstance*>(h[0])->VgaTaskStopped, 1u);
  // Unit 1's handle left open: the chip's last close ends its thread.
  ASSERT_EQ(HwlClose(context_), 0);
  context_ = nullptr;
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_HostTaskCount(task), 0);
}

TEST_F(VcCallbacks, AReconnectMovesTheVideoToTheNewOverlayOnly) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  auto* in = static_cast<VcInstance*>(h);
  int o1 = 0, o2 = 0;
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &o1), 0);
  EXPECT_EQ(Vc_Reconnect(h, HWL_DISP, &o1, &o2), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_TRUE(console_.contains("Vc_Reconnect: Invalid component\r\n"));
  EXPECT_EQ(in->VideoSink, &o1) << "left as it was";
  steps::answer_once("Ovl_Disconnect", 15);
  EXPECT_EQ(Vc_Reconnect(h, HWL_OVL, &o1, &o2), 15);
  EXPECT_EQ(in->VideoSink, &o1);
  steps::clear();
  ASSERT_EQ(Vc_Reconnect(h, HWL_OVL, &o1, &o2), 0);
  EXPECT_EQ(in->VideoSink, &o2);
  const uint32_t slots =
      static_cast<uint32_t>((in->VideoSinks[0] == &o2) + (in->VideoSinks[1] == &o2) + (in->VideoSinks[2] == &o2));
  EXPECT_EQ(slots, 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ovl_Disconnect", &e));
  EXPECT_EQ(e.words[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&o1)));
  ASSERT_TRUE(steps::last("Ovl_Connect", &e));
  EXPECT_EQ(e.words[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&o2)));
  EXPECT_EQ(e.words[1], static_cast<uint32_t>(HWL_VC));
  ASSERT_EQ(Vc_Reconnect(h, HWL_OVL, &o2, &o2), 0);
  EXPECT_EQ(in->VideoSink, &o2) << "the same handle as old and new keeps it";
}

}  // namespace
