// Capture start, stop, pause and resume, the capture type and the
// interrupt callbacks, on a host board with the kernel capture service as
// a scripted responder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vctest::messages_of;

constexpr uint32_t kVideoVbi = HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_VBI | HWL_VC_PORT_LBUS;
constexpr uint32_t kStart0 = 0x3B50;
constexpr uint32_t kCc0 = 0x3B58;
constexpr uint32_t kProtect0 = 0x3B74;
constexpr uint32_t kBuffers[4] = {0x100000, 0x200000, 0x300000, 0x400000};

// The tests compare three views of a start: the messages the scripted responder recorded, the
// unit's registers and the instance's own state. The address of overlay_ merely stands for the
// overlay when connecting and disconnecting.
class VcStart : public vctest::CaptureBoard {
 protected:
  // Unit 0 with video and VBI, four buffers and a 1080-line picture below
  // a 20-line VBI window, fed by source 6 in RGB.
  HWL_HANDLE rgb_unit(uint32_t name = kVideoVbi) {
    HWL_HANDLE h = open(name);
    EXPECT_EQ(HwlVc_SetVideoBuffers(h, kBuffers, 4, 3840), 0);
    EXPECT_EQ(HwlVc_SetVbiRectangle(h, HWL_RECT{10, 0, 20, 1920}), 0);
    EXPECT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{40, 0, 1080, 1920}), 0);
    EXPECT_EQ(HwlVc_SetInputColorSpace(h, HWL_VC_CAP_VIDEO_COLOR_RGB), 0);
    EXPECT_EQ(HwlVc_SetCapPortInpSrc(h, 6), 0);
    return h;
  }
  // Reads the unit's register, not CaptureState, so a test can tell when the two disagree.
  static bool running() { return (reg(kStart0) & kVcStartRunning) != 0; }
  static VcInstance* instance(HWL_HANDLE h) { return static_cast<VcInstance*>(h); }
  int overlay_ = 0;
};

TEST_F(VcStart, AnOverlayStartSendsTheWholeBufferSetInOneBlockAndSwitchesCaptureOn) {
  HWL_HANDLE h = rgb_unit();
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay_), 0);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0) << console_.text();

  const auto starts = messages_of(VC_HKI_START);
  ASSERT_EQ(starts.size(), 1u);
  const vctest::Message& m = starts[0];
  // 228 bytes are 57 words, the last of which is word 56, checked below.
  EXPECT_EQ(m.block_bytes, 228u);
  EXPECT_EQ(m.unit(), 0u);
  EXPECT_EQ(m.block[1], 4u);
  EXPECT_EQ(m.block[4], 1920u);
  EXPECT_EQ(m.block[5], 1080u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.block[22 + i], kBuffers[i]);
  EXPECT_EQ(m.block[30], 0u) << "packed buffers have no second plane";
  EXPECT_EQ(m.block[38], 3840u);
  // Video is 1 and VBI is 2; the null-start bit, 8, is absent.
  EXPECT_EQ(m.block[50], 3u);
  // 1080 RGB lines fall in class 7, whose transfer code is 8.
  EXPECT_EQ(m.block[51], 8u) << "high-definition RGB timing";
  EXPECT_EQ(m.block[52], 6u) << "4:4:4 surface";
  EXPECT_EQ(m.block[54], 6u);
  EXPECT_EQ(m.block[55], 1u);
  EXPECT_EQ(m.block[56], 0u);

  // The buffers sit in the slots 0, 2, 1, 3; the protection window is on.
  EXPECT_EQ(reg(0x3B20), kBuffers[0]);
  EXPECT_EQ(reg(0x3B28), kBuffers[1]);
  EXPECT_EQ(reg(0x3B24), kBuffers[2]);
  EXPECT_EQ(reg(0x3B2C), kBuffers[3]);
  EXPECT_NE(reg(kProtect0) & 0x80000000u, 0u);
  EXPECT_TRUE(running());
  EXPECT_EQ(reg(kCc0) & (kVcCcVideoOn | kVcCcVbiOn), kVcCcVideoOn | kVcCcVbiOn);
  EXPECT_EQ(instance(h)->CaptureState, kVcStarted);

  // A second start on the running unit is refused before any lock: it
  // answers while another thread holds the shared lock.
  const uint32_t lock = process_data()->SharedLockHandle;
  // This thread holds the lock, so the second start has to run on another one; a start that tried
  // to take the lock would not answer while it is held here.
  ASSERT_EQ(VyrCore_MutexLock(lock, -1), 0);
  auto second = std::async(std::launch::async, [h] { return HwlVc_Start(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI); });
  const bool answered =
      vyrtest::wait_until([&] { return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          "the second start's answer");
  // Released before the assertion: if the start is waiting, it can now finish. Otherwise the
  // destructor of the std::async future would block for ever when the failed assertion leaves the
  // test.
  VyrCore_MutexUnlock(lock);
  ASSERT_TRUE(answered) << "the start waited for the shared lock";
  // 18 comes from the running check, which is made before the CaptureState check that would answer
  // 9.
  EXPECT_EQ(second.get(), 18);
  EXPECT_TRUE(console_.contains("Error: VC must be stopped to call HwlVc_Start.\r\n"));

  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0);
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &overlay_), 0);
  EXPECT_EQ(HwlVc_Close(h), 0);
}

TEST_F(VcStart, RgbIntoPlanarBuffersIsRefusedAndCaptureStaysOff) {
  HWL_HANDLE h = rgb_unit();
  const HwlVcCaptureMode planar{1, 1, 0, 0, 0};
  ASSERT_EQ(HwlVc_SetCaptureMode(h, &planar), 0);
  EXPECT_NE(reg(kCc0) & kVcCcPlanar, 0u);
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay_), 0);
  vctest::clear_messages();
  // The refusal comes after much of the unit has been programmed but before the message and the
  // switch to on, so the checks below look for no message, no running bit and an unchanged state.
  EXPECT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 7);
  EXPECT_TRUE(console_.contains("no support for RGB in planar mode"));
  EXPECT_TRUE(messages_of(VC_HKI_START).empty());
  EXPECT_FALSE(running());
  EXPECT_EQ(instance(h)->CaptureState, kVcStopped);
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &overlay_), 0);
}

TEST_F(VcStart, AStartTheKernelSideDidNotGetLeavesCaptureOffAndCanBeRepeated) {
  HWL_HANDLE h = rgb_unit();
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay_), 0);
  vctest::fail_posts_of(VC_HKI_START);
  // 13 is the send's own result, which the start passes through unchanged.
  EXPECT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 13);
  EXPECT_FALSE(running());
  EXPECT_EQ(reg(kCc0) & (kVcCcVideoOn | kVcCcVbiOn), 0u);
  EXPECT_EQ(instance(h)->CaptureState, kVcStopped);
  vctest::fail_posts_of(-1);
  EXPECT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0) << "nothing is left half started";
  // The messages were not cleared between the two starts, so a count of one shows that the failed
  // post was not recorded.
  EXPECT_EQ(messages_of(VC_HKI_START).size(), 1u);
  EXPECT_TRUE(running());
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0);
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &overlay_), 0);
}

TEST_F(VcStart, ADisplayOnlyStartSendsNothingAndANullStartSendsItsFlags) {
  // VBI to a display: started, no message.
  HWL_HANDLE display = nullptr;
  ASSERT_EQ(HwlDisp_Open(&display, context_, HWL_DISPLAY_1, HWL_MODE_SHARED, nullptr), 0) << console_.text();
  HWL_HANDLE h = open(kVideoVbi);
  ASSERT_EQ(HwlVc_SetVbiRectangle(h, HWL_RECT{10, 0, 20, 720}), 0);
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{40, 0, 240, 720}), 0);
  ASSERT_EQ(HwlVc_Connect(h, HWL_DISP, display), 0);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VBI), 0) << console_.text();
  // With only a display connected, the start takes the branch that sets the state and builds no
  // message.
  EXPECT_TRUE(messages_of(VC_HKI_START).empty());
  EXPECT_EQ(instance(h)->CaptureState, kVcStarted);
  EXPECT_TRUE(running());
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VBI), 0);
  EXPECT_TRUE(messages_of(VC_HKI_STOP).empty()) << "no overlay, no stop message";
  EXPECT_EQ(instance(h)->CaptureState, kVcStopped);

  // Connected, a null start is refused; disconnected, it sends its flags.
  EXPECT_EQ(HwlVc_NullStart(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0x14000002);
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_DISP, display), 0);
  EXPECT_EQ(HwlVc_NullStart(h, HWL_VC_CAP_VIDEO), 0x14000002) << "a null start needs VBI";
  EXPECT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 0x14000002) << "a normal start needs a connection";
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, kBuffers, 2, 1440), 0);
  // Type 4 is allowed now because nothing is connected any more.
  ASSERT_EQ(HwlVc_SetCaptureType(h, 4), 0);
  ASSERT_EQ(HwlVc_NullStart(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0) << console_.text();
  const auto starts = messages_of(VC_HKI_START);
  ASSERT_EQ(starts.size(), 1u);
  // 11 is video 1, VBI 2 and the null-start bit 8: the message carries the flags unmasked.
  EXPECT_EQ(starts[0].block[50], 11u);
  EXPECT_EQ(starts[0].block[5], 480u) << "two woven fields of 240 lines";
  // The source is not 6, so the word is all ones.
  EXPECT_EQ(starts[0].block[56], 0xFFFFFFFFu);
  EXPECT_EQ(instance(h)->CaptureState, kVcStartedNoDisplay);
  // VBI is included and nothing is connected, so the null-start rules pass and the running unit
  // gives the answer.
  EXPECT_EQ(HwlVc_Start(h, HWL_VC_CAP_VBI | HWL_VC_CAP_NULL_START), 18);
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0);
  EXPECT_FALSE(running());
}

TEST_F(VcStart, StopPauseAndResumeMessageOnlyAnOverlayAndTheTypeFollowsTheConnections) {
  HWL_HANDLE h = rgb_unit();
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay_), 0);
  EXPECT_EQ(HwlVc_SetCaptureType(h, 4), 0x14000003) << "no woven fields while connected";
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 0);
  std::vector<uint32_t> before;
  // The snapshot is taken with capture running and covers 221 registers, from 0x3B00 to 0x3E70
  // inclusive, so a pause or resume that touched one of them would show up in the comparison.
  for (uint32_t r = 0x3B00; r <= 0x3E70; r += 4) before.push_back(reg(r));
  vctest::clear_messages();
  EXPECT_EQ(HwlVc_Pause(h, HWL_VC_CAP_VIDEO), 0);
  EXPECT_EQ(HwlVc_Resume(h, HWL_VC_CAP_VIDEO), 0);
  std::vector<uint32_t> after;
  for (uint32_t r = 0x3B00; r <= 0x3E70; r += 4) after.push_back(reg(r));
  EXPECT_EQ(before, after) << "pause and resume change no register";
  ASSERT_EQ(messages_of(VC_HKI_PAUSE).size(), 1u);
  ASSERT_EQ(messages_of(VC_HKI_RESUME).size(), 1u);
  EXPECT_EQ(messages_of(VC_HKI_PAUSE)[0].payload[0], 1u);
  EXPECT_EQ(instance(h)->CaptureState, kVcStarted);

  // The instance was opened with video and VBI only. The refusal comes before the message is sent,
  // which is why exactly one stop message is counted below.
  EXPECT_EQ(HwlVc_Stop(h, HWL_VC_CAP_ANC), 0x14000002) << "a type the instance does not hold";
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO), 0);
  const auto stops = messages_of(VC_HKI_STOP);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].payload[0], 1u);
  EXPECT_FALSE(running());
  EXPECT_EQ(instance(h)->CaptureState, kVcStopped);
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO), 0) << "a stopped unit stops again";
  EXPECT_EQ(instance(h)->CaptureState, kVcStopped);

  // The capture type goes to the kernel side and reads back.
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &overlay_), 0);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_SetCaptureType(h, 5), 0);
  uint32_t type = 0;
  ASSERT_EQ(HwlVc_GetCaptureType(h, &type), 0);
  EXPECT_EQ(type, 5u);
  ASSERT_EQ(messages_of(VC_HKI_CAP_VID_TYPE).size(), 1u);
  // Type 5 is sent as 2; types 3 and 4 would be sent as 1.
  EXPECT_EQ(messages_of(VC_HKI_CAP_VID_TYPE)[0].payload[0], 2u);
  EXPECT_EQ(HwlVc_SetCaptureType(h, 2), 7);
  EXPECT_EQ(HwlVc_GetCaptureType(h, nullptr), 1);
}

TEST_F(VcStart, WithTheDelayFillTheFirstFourLinesArePatternedAndSkipped) {
  constexpr uint32_t kPitch = 256, kLines = 16;
  uint32_t channel = 1, offset = 0;
  auto* block = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, 8 * kPitch * kLines, 4096, &offset, 1));
  ASSERT_NE(block, nullptr);
  // The start writes the pattern through the aperture base plus the buffer address. This makes
  // sure that such a write lands in the block the test inspects.
  ASSERT_EQ(static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + offset, block);
  std::memset(block, 0, 8 * kPitch * kLines);
  // The first two buffers of 4096 bytes get 0x55 and the rest stays 0, so bytes the fill did not
  // touch can be recognised in either part.
  std::memset(block, 0x55, 2 * kPitch * kLines);
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_PORT_LBUS);
  const uint32_t buffers[2] = {offset, offset + kPitch * kLines};
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, buffers, 2, kPitch), 0);
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{20, 0, kLines, 128}), 0);
  // Set directly on the instance, before the start that reads it.
  instance(h)->HvDelayFill = 1;
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &overlay_), 0);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 0) << console_.text();
  const auto starts = messages_of(VC_HKI_START);
  ASSERT_EQ(starts.size(), 1u);
  // Four lines of 256 bytes move each address by 1024.
  EXPECT_EQ(starts[0].block[22], buffers[0] + 4 * kPitch);
  EXPECT_EQ(starts[0].block[23], buffers[1] + 4 * kPitch);
  EXPECT_EQ(reg(0x3B20), buffers[0] + 4 * kPitch) << "the unit starts four lines on";
  for (uint32_t b = 0; b < 2; ++b) {
    const uint8_t* p = block + b * kPitch * kLines;
    // The last byte checked is number 1023, the fourth of its group of four, so it holds 0x01 when
    // the pattern runs to the end of the fourth line.
    EXPECT_EQ((std::vector<uint32_t>{p[0], p[1], p[2], p[3], p[4 * kPitch - 1]}),
              (std::vector<uint32_t>{0x80, 0x01, 0x80, 0x01, 0x01}));
    EXPECT_EQ(p[4 * kPitch], 0x55) << "only four lines";
  }
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO), 0);

  // Planar: each plane skips four of its own lines.
  constexpr uint32_t kPitch2 = 128, kPlane = 4 * kPitch * kLines;
  // Only the first 8192 bytes are reset. The second plane starts at 16384, still zero from the
  // first memset, so its first byte after the pattern is expected to be 0 and not 0x55.
  std::memset(block, 0x55, 2 * kPitch * kLines);
  ASSERT_EQ(HwlVc_SetPlanarBuffers(h, HWL_VC_VIDEO_BUFFER, offset, offset + kPlane, kPlane, kPlane, kPitch, kPitch2, 2,
                                   kLines),
            0);
  const HwlVcCaptureMode planar{1, 1, 0, 0, 0};
  ASSERT_EQ(HwlVc_SetCaptureMode(h, &planar), 0);
  vctest::clear_messages();
  ASSERT_EQ(HwlVc_Start(h, HWL_VC_CAP_VIDEO), 0) << console_.text();
  const auto planar_starts = messages_of(VC_HKI_START);
  ASSERT_EQ(planar_starts.size(), 1u);
  // The second plane moves by four lines of its own pitch, 512 bytes, while the first moves by
  // 1024.
  EXPECT_EQ(planar_starts[0].block[30], offset + kPlane + 4 * kPitch2);
  EXPECT_EQ(reg(0x3C00), offset + kPlane + 4 * kPitch2);
  EXPECT_EQ(reg(0x3B20), offset + 4 * kPitch);
  const uint8_t* p2 = block + kPlane;
  EXPECT_EQ((std::vector<uint32_t>{p2[0], p2[1], p2[4 * kPitch2 - 1], p2[4 * kPitch2]}),
            (std::vector<uint32_t>{0x80, 0x01, 0x01, 0}));
  ASSERT_EQ(HwlVc_Stop(h, HWL_VC_CAP_VIDEO), 0);
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &overlay_), 0);
  VyrCore_VideoMemFree(0, block);
}

// ---- Interrupt callbacks ---------------------------------------------------------------------

std::mutex g_calls_lock;
// Filled by callbacks that may run on the interrupt-queue thread while the test thread reads, so
// each access goes through g_calls_lock.
std::vector<uint32_t> g_calls;

// The cookie is not a pointer to anything: it carries the slot number that slot_cookie packed into
// it, so the list shows which registrations were called and in what order.
void note_slot(void* cookie) {
  std::lock_guard<std::mutex> hold(g_calls_lock);
  g_calls.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie)));
}
void* slot_cookie(uint32_t slot) { return reinterpret_cast<void*>(static_cast<uintptr_t>(slot)); }
std::vector<uint32_t> calls() {
  std::lock_guard<std::mutex> hold(g_calls_lock);
  return g_calls;
}
void clear_calls() {
  std::lock_guard<std::mutex> hold(g_calls_lock);
  g_calls.clear();
}
// Waits for at least n calls, so a test must still compare the whole list to notice extra ones.
// The default argument reports the caller's location when a wait fails.
bool wait_calls(size_t n, std::source_location where = std::source_location::current()) {
  const auto count = [] {
    std::lock_guard<std::mutex> hold(g_calls_lock);
    return g_calls.size();
  };
  return vyrtest::wait_until([&] { return count() >= n; }, "the interrupt callbacks",
                             [&] { return std::to_string(count()) + " calls"; }, 0, where);
}

TEST_F(VcStart, InterruptKindsNeedTheirBuffersAndRaisedBitsReachTheirSlotsInOrder) {
  clear_calls();
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_VBI | HWL_VC_ANC | HWL_VC_PORT_LBUS);
  ASSERT_EQ(HwlVc_SetVideoBuffers(h, kBuffers, 1, 1440), 0);
  // One video buffer is enough for kind 0x0001 but not for 0x0002, and the request is refused as a
  // whole.
  EXPECT_EQ(HwlVc_RegisterInterrupt(h, 0x0001 | 0x0002, note_slot, slot_cookie(0)), 0x14000003);
  EXPECT_EQ(instance(h)->InterruptCallbacks[0], nullptr) << "a refusal registers none of the kinds";
  EXPECT_EQ(instance(h)->InterruptCallbacks[1], nullptr);
  EXPECT_EQ(HwlVc_RegisterInterrupt(h, 0x0001, nullptr, nullptr), 1);

  ASSERT_EQ(HwlVc_SetVideoBuffers(h, kBuffers, 4, 1440), 0);
  const uint32_t anc[2] = {0x500000, 0x510000};
  ASSERT_EQ(HwlVc_SetANCBuffers(h, anc, 2, 0, 0), 0);
  const uint32_t vbi[1] = {0x600000};
  ASSERT_EQ(HwlVc_SetVbiBuffers(h, vbi, 1), 0);
  const struct {
    uint32_t kind, slot;
  } kinds[] = {{0x0001, 0}, {0x0002, 1}, {0x0010, 4}, {0x0100, 5}, {0x2000, 8}};
  for (const auto& k : kinds) ASSERT_EQ(HwlVc_RegisterInterrupt(h, k.kind, note_slot, slot_cookie(k.slot)), 0);
  // Slot 0 is taken, and registering again does not replace its callback.
  EXPECT_EQ(HwlVc_RegisterInterrupt(h, 0x0001, note_slot, nullptr), 0x14000005);
  EXPECT_EQ(HwlVc_RegisterInterrupt(h, 0x0200, note_slot, nullptr), 0x14000003) << "one VBI buffer";

  // Capture type 3: the chip model's status bits 0, 4, 6, 8 reach slots
  // 0, 4, 5, 8 on the interrupt-queue thread, in this order.
  chip::intc::set_status(kVcIntStatusReg, 0x151);
  // The callbacks run on another thread here, so the list may be read only after the wait.
  ASSERT_TRUE(wait_calls(4)) << console_.text();
  EXPECT_EQ(calls(), (std::vector<uint32_t>{0, 4, 5, 8}));

  // Capture type 1 maps the buffer bits otherwise: bit 1 calls nothing,
  // bit 2 calls slot 1.
  uint32_t ext = 0;
  // Goes straight to the register function because HwlVc_SetCaptureType refuses type 1.
  VcSetCaptureType(0, 0, 1, &ext);
  clear_calls();
  // Calling the dispatcher directly runs the callbacks on this thread, so the results can be
  // checked without waiting.
  Hwl_CallBackFunc0(context_, 0, kVcIntStatusReg, 0x2, 1);
  EXPECT_TRUE(calls().empty());
  Hwl_CallBackFunc0(context_, 0, kVcIntStatusReg, 0x4 | 0x151, 1);
  EXPECT_EQ(calls(), (std::vector<uint32_t>{0, 1, 4, 5, 8}));
  // Unit 1's dispatcher looks 16 bits higher, at unit 1's instance.
  clear_calls();
  // 0x151 has no bit at 16 or above, so unit 1 finds nothing to call.
  Hwl_CallBackFunc1(context_, 0, kVcIntStatusReg, 0x151, 1);
  EXPECT_TRUE(calls().empty());
  // Another block or register is dropped.
  Hwl_CallBackFunc0(context_, 1, kVcIntStatusReg, 0x151, 1);
  Hwl_CallBackFunc0(context_, 0, 0x3B08, 0x151, 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(console_.contains("Hwl_CallBackFunc0: Invalid SubDeviceId\r\n"));
  EXPECT_TRUE(console_.contains("Hwl_CallBackFunc0: Invalid StatusReg\r\n"));

  // Kinds 0x0001 and 0x0010 lose their callbacks together, and the status raised next must call
  // nothing.
  ASSERT_EQ(HwlVc_UnregisterInterrupt(h, 0x0001 | 0x0010), 0);
  Hwl_CallBackFunc0(context_, 0, kVcIntStatusReg, 0x41, 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(HwlVc_Close(h), 0);
}

}  // namespace
