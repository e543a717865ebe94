// Mode detection and the VGA input controls on a board.
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <linux/v4l2-dv-timings.h>
// The kernel's timing macros are C initialisers that mix designated and
// positional fields, which clang names a C99 extension in C++.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wc99-designator"
#endif

#include <atomic>
#include <cstring>
#include <vector>

#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using vctest::messages_of;

// Drives the mode and VGA calls against a capture board fixture and checks both ends: the messages
// and register values that come out, and the state the getters give back. Notifications are
// injected with vctest::notify and reach the registered callback asynchronously, so the first test
// waits for the last one before counting. Other tests make a post fail, or seed registers and
// outputs with values the call must change, so that a call that did nothing would be noticed.
class VcMode : public vctest::CaptureBoard {};

// The fields are atomic because the callback writes them while the test thread is polling.
struct Reports {
  std::atomic<uint32_t> count{0};
  std::atomic<uint32_t> status{0};
  std::atomic<uint32_t> mode{0};
};

// The cookie is the Reports object given at registration, so it must outlive the registration.
// Word 0 of the report is the status and word 1 the mode.
void on_mode(void* cookie, uint32_t* report, uint32_t, uint32_t) {
  auto* r = static_cast<Reports*>(cookie);
  r->status = report[0];
  r->mode = report[1];
  ++r->count;
}

// The mode-detected payload of a mode number: mode, hTotal, vTotal.
std::vector<uint32_t> detected(uint32_t mode) { return {1688u << 16 | mode, 1066, 0, 0, 60, 0, 0, 0, 0}; }

TEST_F(VcMode, ARepeatedDetectionCallsOnceAndALossOnce) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  Reports seen;
  // Handle and function are both null here; the null-pointer result shows that the function is
  // checked first.
  EXPECT_EQ(HwlVc_ModeDetectCallbackEnable(nullptr, nullptr, &seen), HWL_ERROR_NULL_POINTER);
  ASSERT_EQ(HwlVc_ModeDetectCallbackEnable(h, on_mode, &seen), 0);
  EXPECT_EQ(HwlVc_ModeDetectCallbackEnable(h, on_mode, &seen), HWL_VC_ERROR_ALREADY_REGISTERED);
  // The refused second registration returned before sending, so one message is all there is.
  EXPECT_EQ(messages_of(VC_HKI_MODE_DETECT_CALLBACK_ENABLE).size(), 1u);
  vctest::notify(0, VC_HKI_MODE_DETECTED, detected(27));
  vctest::notify(0, VC_HKI_MODE_DETECTED, detected(27));
  vctest::notify(0, VC_HKI_MODE_LOST, {0});
  vctest::notify(0, VC_HKI_MODE_LOST, {0});
  vctest::notify(0, VC_HKI_MODE_DETECTED, detected(15));  // delivered after the others
  ASSERT_TRUE(vctest::eventually([&] { return seen.mode == 15; }));
  EXPECT_EQ(seen.count, 3u) << "27 once, its loss once, then 15";
  EXPECT_EQ(seen.status, 0x400u);

  // Switching on again replays the last report on the caller's thread.
  ASSERT_EQ(HwlVc_ModeDetectionOff(h), 0);
  // Starting from 1 makes the 0 below proof that the getter wrote it.
  uint32_t armed = 1;
  ASSERT_EQ(HwlVc_IsModeDetectionEnabled(h, &armed), 0);
  EXPECT_EQ(armed, 0u);
  ASSERT_EQ(HwlVc_ModeDetectionOn(h), 0);
  // No waiting is needed: the replay happens inside HwlVc_ModeDetectionOn, taking the count from 3
  // to 4 before it returns.
  EXPECT_EQ(seen.count, 4u);
  EXPECT_EQ(messages_of(VC_HKI_MODE_DETECT_ENABLE).back().payload[0], 1u);
  EXPECT_EQ(messages_of(VC_HKI_VGA_PHASE_DETECT_RESTART).size(), 1u);
  uint32_t report[12] = {};
  ASSERT_EQ(HwlVc_GetModeReport(h, report), 0);
  // The report is still that of mode 15, since switching detection off and on does not clear it.
  EXPECT_EQ(report[1], 15u);
  ASSERT_EQ(HwlVc_ModeDetectCallbackDisable(h), 0);
  EXPECT_EQ(static_cast<VcInstance*>(h)->ModeDetectCallback, nullptr);
}

TEST_F(VcMode, AReloadAnnouncesTheNewTableBeforeTheOldOneGoes) {
  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VIDEO);
  // The size assertion below pins the entry size too: 1144 bytes over 26 entries is 44 bytes each.
  std::vector<uint8_t> table(26 * kVcVgaLutEntryBytes);
  // The cast wraps modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ, which lets
  // the comparison catch a shifted copy.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(table.size(), 1144u);
  ASSERT_EQ(HwlVc_ModeDetectLoadVgaLUT(h, table.data(), 1144, 0), 0);
  const uint32_t first = unit_share(1)->VgaLutBlock;
  ASSERT_NE(first, 0u);
  auto m = messages_of(VC_HKI_MODE_DETECT_LOAD_VGA_LUT);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].unit(), 1u);
  // The message names the table by the same offset that the unit's share keeps, followed by its
  // length in bytes.
  EXPECT_EQ((std::vector<uint32_t>{m[0].payload[0], m[0].payload[1]}), (std::vector<uint32_t>{first, 1144}));
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
  EXPECT_EQ(std::memcmp(base + first, table.data(), 1144), 0);

  // The kernel side does not take the new table: the old one stays, whole.
  std::vector<uint8_t> other(1144, 0x5A);
  // Posts of this message fail until the call with -1 below, which lets the next load through
  // again.
  vctest::fail_posts_of(VC_HKI_MODE_DETECT_LOAD_VGA_LUT);
  EXPECT_EQ(HwlVc_ModeDetectLoadVgaLUT(h, other.data(), 1144, 0), HWL_ERROR_CORE_DRIVER);
  vctest::fail_posts_of(-1);
  // Offset and contents are both checked: the share must still name the first block, and its bytes
  // must not have been overwritten by the refused table.
  EXPECT_EQ(unit_share(1)->VgaLutBlock, first);
  EXPECT_EQ(std::memcmp(base + first, table.data(), 1144), 0);

  ASSERT_EQ(HwlVc_ModeDetectLoadVgaLUT(h, other.data(), 1144, 0), 0);
  const uint32_t second = unit_share(1)->VgaLutBlock;
  // The offsets must differ because the first block is still allocated while the second one is
  // being filled.
  EXPECT_NE(second, first);
  m = messages_of(VC_HKI_MODE_DETECT_LOAD_VGA_LUT);
  ASSERT_EQ(m.size(), 2u) << "the refused post never reached the kernel side";
  EXPECT_EQ(m[1].payload[0], second);
  // A second free of the same block has to fail, which shows that the reload had already released
  // it.
  EXPECT_NE(VyrCore_VideoMemFree(0, base + first), 0) << "the old block was freed";
  EXPECT_EQ(HwlVc_ModeDetectLoadVgaLUT(h, nullptr, 1144, 0), HWL_ERROR_NULL_POINTER);
}

TEST_F(VcMode, SyncPolaritiesOfAModeAreThoseOfItsDisplayMonitorTiming) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  // The expected values come from the kernel's own timing definitions, not from a copy of the
  // driver's table. The seven modes cover all four polarity combinations.
  struct Case {
    uint32_t mode;
    v4l2_dv_timings dmt;
  };
  // clang-format off
  const Case cases[] = {{1, V4L2_DV_BT_DMT_640X350P85},     {2, V4L2_DV_BT_DMT_640X400P85},
                        {4, V4L2_DV_BT_DMT_640X480P60},     {10, V4L2_DV_BT_DMT_800X600P60},
                        {15, V4L2_DV_BT_DMT_1024X768P60},   {27, V4L2_DV_BT_DMT_1280X1024P60},
                        {32, V4L2_DV_BT_DMT_1600X1200P60}};
  // clang-format on
  for (const Case& c : cases) {
    // All three bits of the field are set beforehand, so reading 0x2 afterwards shows that this
    // pass wrote it.
    set_reg(0x3CE0, 0xE);
    ASSERT_EQ(HwlVc_SetSyncPolarityForMode(h, c.mode), 0);
    // 9 is neither polarity, so an output the getter failed to write would not pass.
    uint32_t hp = 9, vp = 9;
    ASSERT_EQ(HwlVc_GetCaptureHVSyncPolarity(h, &hp, &vp), 0);
    // The two sides count the opposite way: the kernel sets a bit for a positive sync, the driver
    // reports 1 for a negative one. Mode 4, 640x480 at 60 Hz, has neither bit set and so expects
    // 1, 1.
    EXPECT_EQ(hp, (c.dmt.bt.polarities & V4L2_DV_HSYNC_POS_POL) ? 0u : 1u) << c.mode;
    EXPECT_EQ(vp, (c.dmt.bt.polarities & V4L2_DV_VSYNC_POS_POL) ? 0u : 1u) << c.mode;
    EXPECT_EQ(reg(0x3CE0) & 0xE, 0x2u);
  }
  // A mode without a row leaves the polarities and still sets the field.
  const uint32_t ic = reg(0x3B44);
  set_reg(0x3CE0, 0xC);
  // Mode 34 lies between the entries 33 and 36 to 41 and belongs to none, so register 0x3B44 must
  // read the same as before.
  ASSERT_EQ(HwlVc_SetSyncPolarityForMode(h, 34), 0);
  EXPECT_EQ(reg(0x3B44), ic);
  EXPECT_EQ(reg(0x3CE0) & 0xE, 0x2u);
  set_reg(0x3C10, 0x18);  // polarity bits without their valid bits
  // Without valid bits the getter reports 255 for each polarity; starting from 0 shows that it
  // wrote both.
  uint32_t hp = 0, vp = 0;
  ASSERT_EQ(HwlVc_GetInputVideoSrcHVSyncPolarity(h, &hp, &vp), 0);
  EXPECT_EQ((std::vector<uint32_t>{hp, vp}), (std::vector<uint32_t>{255, 255}));
}

TEST_F(VcMode, PhaseDetectionModesAndTheirCommands) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  ASSERT_EQ(HwlVc_SetVGAPhaseDetectMode(h, HWL_VC_VGA_DET_INTERNAL, 32), 0);
  EXPECT_EQ(messages_of(VC_HKI_VGA_PHASE_DETECT_SETMODE).back().payload[0], 1u);
  // 77 is a marker: in mode 1 the getter must leave it alone, while the 32 passed above is dropped
  // on the way in.
  uint32_t mode = 0, value = 77;
  ASSERT_EQ(HwlVc_GetVGAPhaseDetectMode(h, &mode, &value), 0);
  EXPECT_EQ((std::vector<uint32_t>{mode, value}), (std::vector<uint32_t>{1, 77})) << "value 0 stored, not reported";
  // The mode is 1, and control is accepted in mode 2 only. The empty message list shows the
  // refusal came before any send.
  EXPECT_EQ(HwlVc_VGAPhaseDetectControl(h, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(messages_of(VC_HKI_VGA_PHASE_DETECTION).empty());
  EXPECT_EQ(HwlVc_SetPhaseAdjust(h, 17, 0), 25);
  ASSERT_EQ(HwlVc_SetPhaseAdjust(h, 17, 1), 0);
  const auto m = messages_of(VC_HKI_VGA_PHASE_DETECTION);
  // One message for two calls: the one with apply 0 returned 25 and sent nothing.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].count, 8u);
  EXPECT_EQ(m[0].payload[0], static_cast<uint32_t>(VC_HKI_VGA_PHASE_SET));
  EXPECT_EQ(m[0].named_word, 17u) << "the phase travels as the word payload word 1 names";
  ASSERT_EQ(HwlVc_SetActiveWindow(h, HWL_RECT{10, 20, 480, 640}), 0);
  HWL_RECT w{};
  ASSERT_EQ(HwlVc_GetVgaActiveWindow(h, &w), 0);
  EXPECT_EQ((std::vector<uint32_t>{w.top, w.left, w.height, w.width}), (std::vector<uint32_t>{10, 20, 480, 640}));
  // Payload word 0 packs the first two fields, top in the low half and left in the high half: 20 *
  // 65536 + 10 = 1310730.
  EXPECT_EQ(messages_of(VC_HKI_SET_ACTIVE_WIN).back().payload[0], 20u << 16 | 10u);
}

}  // namespace
