// Capture instances on the host board: opens and closes across processes
// with their sharing modes, the first programming and last tear-down of a
// unit, connections to overlays and displays, the power handler, and the
// kernel's clean-up of a unit a dead process held.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

using namespace vctest;

constexpr uint32_t kUnit0Both = HWL_VC_NAME_0 | HWL_VC_VIDEO | HWL_VC_VBI;  // 0x13

class VcInstances : public CaptureBoard {
 protected:
  uint32_t shared_lock() const { return mutex_of_key(kVcSharedLockKey); }
  // Both of the component's locks can be taken (or are gone).
  void expect_locks_free() {
    const uint32_t s = shared_lock();
    if (s) {
      EXPECT_EQ(mutex_count(s), 1) << "the shared lock is free";
    }
    const uint32_t p = process_data()->ProcessLock;
    if (p) {
      EXPECT_EQ(mutex_count(p), 1) << "the process lock is free";
    }
  }
};

TEST_F(VcInstances, TwoOpensOfAUnitOnBothBusesShareOneHandleAndInitialiseTheUnitOnce) {
  uint32_t existed = 7;
  HWL_HANDLE low = open(HWL_VC_PORT_LBUS | kUnit0Both, kVcModeShared, &existed);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(existed, 0u);
  HWL_HANDLE high = open(HWL_VC_PORT_HBUS | kUnit0Both, kVcModeShared, &existed);
  EXPECT_EQ(high, low);
  EXPECT_EQ(existed, 1u);

  // The first programming, for the low bus.
  EXPECT_EQ(reg(0x3B58), 0x810010u);
  EXPECT_EQ(reg(0x3B4C), 0u);
  EXPECT_EQ(shared()->BusSelect, 1u) << "the bus of the first open";
  EXPECT_EQ(shared()->PortOwner, 1u);
  const VcUnitShare* us = unit_share(0);
  EXPECT_EQ(us->OpenCount, 2u);
  EXPECT_EQ(us->VideoOpenCount, 2u);
  EXPECT_EQ(us->VbiOpenCount, 2u);
  EXPECT_EQ(us->AncOpenCount, 0u);
  EXPECT_EQ(us->BusMode, 0u);
  EXPECT_EQ(us->Closed, 0u);
  const auto* in = static_cast<VcInstance*>(low);
  EXPECT_EQ(in->TypeWord, 0x14000000u);
  EXPECT_EQ(in->VideoOpens, 2u);
  EXPECT_EQ(in->NameWord, HWL_VC_PORT_HBUS | kUnit0Both) << "the latest open's name";
  EXPECT_EQ(in->Convert10To8, 1u);
  EXPECT_EQ(in->PortMode, 1u);
  EXPECT_EQ(in->CapPortSource, 2u) << "what the unit's input control reads back";
  uint32_t unit = 9;
  EXPECT_EQ(HwlVc_GetInstanceName(low, &unit), 0);
  EXPECT_EQ(unit, 0u);
  EXPECT_EQ(HwlVc_GetInstanceName(low, nullptr), 1);
  EXPECT_TRUE(console_.contains("HwlVc_GetInstanceName: Null pointer\n"));

  // The kernel side was told once that the unit is open.
  const std::vector<Message> resets = messages_of(VC_HKI_RESET_SOURCE);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].word, 0x2800920u);
  EXPECT_EQ(messages().size(), 1u);

  // Power up once, and one reservation per open: kind 20, the name shifted left 16.
  std::vector<CoreCall> calls = core_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, 'P');
  EXPECT_EQ(calls[0].a, 0u);
  EXPECT_EQ(calls[0].b, kVcPowerBlock);
  EXPECT_EQ(calls[1].kind, 'A');
  EXPECT_EQ(calls[1].a, static_cast<uint32_t>(HWL_VC));
  EXPECT_EQ(calls[1].b, 0x1130000u);
  EXPECT_EQ(calls[2].b, 0x2130000u);

  // A process of its own sees the unit open, and its new handle starts
  // from the defaults the first opener's record got.
  set_reg(0x3C60, 1);  // the unit's scaler is on by now
  const int child = run_in_process(
      [](HwlProcessContext* ctx, void*) {
        HWL_HANDLE h = nullptr;
        uint32_t e = 9;
        if (HwlVc_Open(&h, ctx, HWL_VC_PORT_LBUS | kUnit0Both, kVcModeShared, &e) != 0) return 50;
        const auto* v = static_cast<const VcInstance*>(h);
        if (v->Convert10To8 != 1 || v->PortMode != 1 || v->VgaTaskStopped != 1 || v->VgaPhaseDetectValue != 32 ||
            v->ScalerEn != 1 || v->CapPortSource != 2) {
          return 52;
        }
        const int r = static_cast<int>(e);
        return HwlVc_Close(h) == 0 ? r : 51;
      },
      nullptr);
  EXPECT_EQ(child, 1) << "existed 1 in the child";
  set_reg(0x3C60, 0);
  EXPECT_EQ(us->OpenCount, 2u);
  EXPECT_EQ(messages_of(VC_HKI_RESET_SOURCE).size(), 1u);

  // Two closes give the unit back; the second tears it down.
  clear_core_calls();
  EXPECT_EQ(HwlVc_Close(low), 0);
  EXPECT_EQ(in->TypeWord, 0x14000000u) << "one open is left";
  EXPECT_EQ(us->OpenCount, 1u);
  EXPECT_EQ(HwlVc_Close(low), 0);
  EXPECT_EQ(in->TypeWord, 0u);
  EXPECT_EQ(us->OpenCount, 0u);
  EXPECT_EQ(us->VideoOpenCount, 0u);
  EXPECT_EQ(us->Closed, 1u);
  EXPECT_EQ(HwlVc_GetInstanceName(low, &unit), 3) << "the handle is dead";
  EXPECT_EQ(HwlVc_Close(low), 3);
  calls = core_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, 'F');
  EXPECT_EQ(calls[0].b, 0x2130000u) << "a close gives back the latest open's reservation";
  EXPECT_EQ(calls[1].kind, 'F');
  EXPECT_EQ(calls[1].b, 0x1130000u) << "the next close the one still held";
  EXPECT_EQ(calls[2].kind, 'P');
  EXPECT_EQ(calls[2].a, 1u) << "powered down at the last close";
  EXPECT_TRUE(calls[2].shared_locked) << "the tear-down runs under the shared lock";
  EXPECT_EQ(mutex_of_key(kVcSharedLockKey), 0u) << "the named lock goes with the last unit";
  EXPECT_EQ(process_data()->ProcessLock, 0u);
}

TEST_F(VcInstances, SharingModesRefuseLaterOpenersOfTheType) {
  // Exclusive first: every later open of the type is refused, even exclusive.
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO, kVcModeExclusive);
  ASSERT_NE(h, nullptr);
  HWL_HANDLE other = nullptr;
  uint32_t e = 0;
  for (uint32_t mode : {kVcModeShared, kVcModeExclusive, 5u}) {
    console_.clear();
    EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_0 | HWL_VC_VIDEO, mode, &e), 24) << mode;
    EXPECT_TRUE(console_.contains("HwlVc_Open: Not shared\r\n"));
  }
  // Another type of the unit is free.
  EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_0 | HWL_VC_VBI, kVcModeShared, &e), 0);
  EXPECT_EQ(unit_share(0)->VideoOpenCount, 1u) << "refusals count nothing";
  EXPECT_EQ(unit_share(0)->OpenCount, 2u);
  expect_locks_free();
  ASSERT_EQ(HwlVc_Close(h), 0);  // gives back video and VBI
  EXPECT_EQ(unit_share(0)->VideoShareMode, 0u);

  // Shared, then exclusive: the exclusive opener shuts later ones out.
  // The unit was closed down completely, so it is initialised again.
  h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO, kVcModeShared, &e);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_0 | HWL_VC_VIDEO, kVcModeExclusive, &e), 0);
  EXPECT_EQ(e, 1u);
  EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_0 | HWL_VC_VIDEO, kVcModeShared, &e), 24);
  // A private tag must be repeated.
  HWL_HANDLE one = open(HWL_VC_NAME_1 | HWL_VC_ANC, 7);
  EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_1 | HWL_VC_ANC, 7, &e), 0);
  EXPECT_EQ(HwlVc_Open(&other, context_, HWL_VC_NAME_1 | HWL_VC_ANC, kVcModeShared, &e), 24);
  EXPECT_NE(one, h) << "each unit has its own record";
  expect_locks_free();
}

// Opens of different types through one record give it both types, and one
// close gives both back: the record's other opens go with the handle, so
// the unit is not left counted open with nobody able to close it.
TEST_F(VcInstances, ACloseThatLeavesTheRecordWithoutATypeGivesBackItsOtherOpensToo) {
  HWL_HANDLE video = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  HWL_HANDLE vbi = open(HWL_VC_NAME_0 | HWL_VC_VBI);
  ASSERT_EQ(video, vbi);
  EXPECT_EQ(unit_share(0)->OpenCount, 2u);
  clear_core_calls();
  ASSERT_EQ(HwlVc_Close(video), 0);
  EXPECT_EQ(static_cast<VcInstance*>(video)->TypeWord, 0u);
  const VcUnitShare* us = unit_share(0);
  EXPECT_EQ(us->OpenCount, 0u);
  EXPECT_EQ(us->VideoOpenCount, 0u);
  EXPECT_EQ(us->VbiOpenCount, 0u);
  EXPECT_EQ(us->Closed, 1u);
  const std::vector<CoreCall> calls = core_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, 'F');
  EXPECT_EQ(calls[0].b, 0x120000u);
  EXPECT_EQ(calls[1].kind, 'F');
  EXPECT_EQ(calls[1].b, 0x110000u) << "both reservations are given back";
  EXPECT_EQ(calls[2].kind, 'P');
  EXPECT_EQ(calls[2].a, 1u);
  uint32_t e = 9;
  HWL_HANDLE again = open(HWL_VC_NAME_0 | HWL_VC_VIDEO, kVcModeShared, &e);
  EXPECT_EQ(again, video);
  EXPECT_EQ(e, 0u) << "the unit is initialised again";
}

TEST_F(VcInstances, NamesWithoutAUnitAndTypesThatAreNotThereAreRefusedWithTheLocksFree) {
  HWL_HANDLE h = nullptr;
  uint32_t e = 0;
  console_.clear();
  EXPECT_EQ(HwlVc_Open(&h, context_, 0x41, kVcModeShared, &e), 0x14000001);
  EXPECT_FALSE(console_.contains("Port Unavailable")) << "no unit was opened yet";
  EXPECT_EQ(HwlVc_Open(&h, context_, 0x31, kVcModeShared, &e), 0x14000001);
  EXPECT_EQ(HwlVc_Open(&h, context_, 0x01, kVcModeShared, &e), 0x14000001);
  EXPECT_EQ(h, nullptr);
  expect_locks_free();
  // No type bits: the types the unit's capture control has on; none there: 8.
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_1, kVcModeShared, &e), 8);
  EXPECT_TRUE(console_.contains("HwlVc_Open: Invalid name\r\n"));
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_1 | 0x8, kVcModeShared, &e), 8) << "bit 3 names no type";
  EXPECT_EQ(unit_share(1)->OpenCount, 0u);
  expect_locks_free();
  EXPECT_EQ(mutex_of_key(kVcSharedLockKey), 0u) << "nothing open: the refusals left no lock behind";
  EXPECT_TRUE(messages().empty());

  // Once a unit is open, 0x40 says the port is taken.
  HWL_HANDLE u0 = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  console_.clear();
  EXPECT_EQ(HwlVc_Open(&h, context_, 0x40 | HWL_VC_VIDEO, kVcModeShared, &e), 0x14000001);
  EXPECT_TRUE(console_.contains("HwlVc_Open: Port Unavailable\r\n"));
  expect_locks_free();
  // The types the capture control has on stand for an empty type set.
  set_reg(0x3B58, reg(0x3B58) | 1u << 13);
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_0, kVcModeShared, &e), 0);
  EXPECT_EQ(h, u0);
  EXPECT_EQ(unit_share(0)->VbiOpenCount, 1u);
  EXPECT_EQ(unit_share(0)->VideoOpenCount, 1u);
  // Bad arguments.
  EXPECT_EQ(HwlVc_Open(&h, nullptr, HWL_VC_NAME_0 | 1, 0, &e), 3);
  EXPECT_TRUE(console_.contains("HwlVc_Open: Null context\r\n"));
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_0 | 1, 0, nullptr), 1);
}

TEST_F(VcInstances, AnOpenWhoseResetMessageFailsIsTakenBackWhole) {
  fail_posts_of(VC_HKI_RESET_SOURCE);
  HWL_HANDLE h = nullptr;
  uint32_t e = 5;
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_0 | kUnit0Both, kVcModeExclusive, &e), 27);
  EXPECT_EQ(h, nullptr);
  const VcUnitShare* us = unit_share(0);
  EXPECT_EQ(us->OpenCount, 0u);
  EXPECT_EQ(us->VideoOpenCount, 0u);
  EXPECT_EQ(us->VbiOpen, 0u);
  EXPECT_EQ(us->VideoShareMode, 0u) << "the exclusive mode is not left behind";
  EXPECT_EQ(us->Closed, 1u);
  EXPECT_EQ(process_data()->Instance[0].TypeWord, 0u);
  expect_locks_free();
  const std::vector<CoreCall> calls = core_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, 'P');
  EXPECT_EQ(calls[1].a, 1u) << "powered down again";
  // The next open initialises the unit and tells the kernel side.
  fail_posts_of(-1);
  EXPECT_EQ(HwlVc_Open(&h, context_, HWL_VC_NAME_0 | kUnit0Both, kVcModeShared, &e), 0);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(messages_of(VC_HKI_RESET_SOURCE).size(), 1u);
}

TEST_F(VcInstances, CloseRefusesWhileConnectedAndOverlaySlotsRunOutAtThree) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | kUnit0Both);
  auto* in = static_cast<VcInstance*>(h);
  int o1, o2, o3, o4;
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &o1), 0);
  steps::Entry entry{};
  ASSERT_TRUE(steps::last("Ovl_Connect", &entry));
  EXPECT_EQ(entry.words[1], static_cast<uint32_t>(HWL_VC));
  EXPECT_EQ(entry.words[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)));
  EXPECT_EQ(entry.words[3], 0u) << "the unit";
  EXPECT_EQ(in->VideoSinkType, static_cast<uint32_t>(HWL_OVL));

  console_.clear();
  EXPECT_EQ(HwlVc_Close(h), 16);
  EXPECT_TRUE(console_.contains("HwlVc_Close: Still connected\r\n"));
  EXPECT_EQ(unit_share(0)->OpenCount, 1u);
  expect_locks_free();
  uint32_t unit = 9;
  EXPECT_EQ(HwlVc_GetInstanceName(h, &unit), 0) << "the handle still works";

  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &o2), 0);
  ASSERT_EQ(HwlVc_Connect(h, HWL_OVL, &o3), 0);
  EXPECT_EQ(HwlVc_Connect(h, HWL_OVL, &o4), 27) << "three overlay slots";
  EXPECT_EQ(mutex_count(process_data()->ProcessLock), 1) << "the process lock is free after the refusal";
  EXPECT_EQ(in->VideoSink, static_cast<HWL_HANDLE>(&o3));

  // An overlay that refuses leaves the slots as they were.
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &o2), 0);
  steps::answer_once("Ovl_Connect", 16);
  EXPECT_EQ(HwlVc_Connect(h, HWL_OVL, &o4), 16);
  EXPECT_EQ(in->VideoSinkTypes[1], 0u);
  EXPECT_EQ(in->VideoSinks[1], nullptr);
  EXPECT_EQ(in->VideoSink, static_cast<HWL_HANDLE>(&o3));
  // And one that refuses the disconnection keeps its slot.
  steps::answer_once("Ovl_Disconnect", 15);
  EXPECT_EQ(HwlVc_Disconnect(h, HWL_OVL, &o1), 15);
  EXPECT_EQ(in->VideoSinks[0], static_cast<HWL_HANDLE>(&o1));
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &o1), 0);
  EXPECT_EQ(in->VideoSinkType, static_cast<uint32_t>(HWL_OVL)) << "one overlay is left";
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_OVL, &o3), 0);
  EXPECT_EQ(in->VideoSinkType, 0u);
  EXPECT_EQ(in->VideoSink, nullptr);
  EXPECT_EQ(HwlVc_Close(h), 0);
  EXPECT_EQ(in->TypeWord, 0u);
}

TEST_F(VcInstances, ConnectChecksItsArgumentsTheOpenModeAndARunningUnit) {
  HWL_HANDLE video = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  HWL_HANDLE vbi = open(HWL_VC_NAME_1 | HWL_VC_VBI);
  int sink;
  console_.clear();
  EXPECT_EQ(HwlVc_Connect(nullptr, HWL_OVL, &sink), 3);
  EXPECT_EQ(HwlVc_Connect(video, HWL_OVL, nullptr), 3);
  EXPECT_TRUE(console_.contains("HwlVc_Connect: Invalid handle\r\n"));
  EXPECT_EQ(HwlVc_Connect(video, HWL_VC, &sink), 2);
  EXPECT_TRUE(console_.contains("HwlVc_Connect: Invalid component\r\n"));
  EXPECT_EQ(HwlVc_Connect(video, HWL_DISP, &sink), 2) << "a display needs VBI";
  EXPECT_TRUE(console_.contains("HwlVc_Connect: Invalid open mode\r\n"));
  EXPECT_EQ(HwlVc_Connect(vbi, HWL_OVL, &sink), 2) << "an overlay needs video";
  EXPECT_EQ(HwlVc_Disconnect(vbi, HWL_OVL, &sink), 2);
  EXPECT_EQ(HwlVc_Disconnect(video, HWL_DISP, &sink), 2);
  EXPECT_TRUE(console_.contains("HwlVc_Disconnect: Invalid open mode\r\n"));
  // Weaving the two fields of a frame into one buffer (capture type 4).
  uint32_t ext = 0;
  VcSetCaptureType(0, 0, 4, &ext);
  EXPECT_EQ(HwlVc_Connect(video, HWL_OVL, &sink), 0x14000003);
  VcSetCaptureType(0, 0, 1, &ext);
  // A unit that captures connects nothing and says so.
  set_reg(0x3B50, 0x10);
  console_.clear();
  steps::clear();
  EXPECT_EQ(HwlVc_Connect(video, HWL_OVL, &sink), 0);
  EXPECT_TRUE(console_.contains("Error: VC must be stopped to call HwlVc_Connect.\r\n"));
  EXPECT_EQ(static_cast<VcInstance*>(video)->VideoSinkType, 0u);
  EXPECT_EQ(steps::count("Ovl_Connect"), 0u);
  EXPECT_EQ(HwlVc_Disconnect(video, HWL_OVL, &sink), 0);
  EXPECT_TRUE(console_.contains("Error: VC must be stopped to call HwlVc_Disconnect.\r\n"));
  EXPECT_EQ(steps::count("Ovl_Disconnect"), 0u);
  set_reg(0x3B50, 0);
}

TEST_F(VcInstances, ADisplayConnectionTellsTheKernelSideTheDisplayIndex) {
  HWL_HANDLE display = nullptr;
  ASSERT_EQ(HwlDisp_Open(&display, context_, HWL_DISPLAY_1, HWL_MODE_SHARED, nullptr), 0) << console_.text();
  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VBI);
  clear_messages();
  ASSERT_EQ(HwlVc_Connect(h, HWL_DISP, display), 0);
  steps::Entry entry{};
  ASSERT_TRUE(steps::last("Disp_connect", &entry));
  EXPECT_EQ(entry.words[1], static_cast<uint32_t>(HWL_VC));
  EXPECT_EQ(entry.words[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)));
  auto* in = static_cast<VcInstance*>(h);
  EXPECT_EQ(in->VbiSinkType, static_cast<uint32_t>(HWL_DISP));
  EXPECT_EQ(in->VbiSink, display);
  std::vector<Message> m = messages_of(VC_HKI_SET_DISP_INDEX);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].unit(), 1u);
  EXPECT_TRUE(m[0].has_payload());
  ASSERT_EQ(m[0].count, 1u);
  EXPECT_EQ(m[0].payload[0], 1u) << "display 2 is index 1";
  EXPECT_EQ(HwlVc_Close(h), 16);

  // A display that refuses the disconnection keeps its slot; then it goes.
  steps::answer_once("Disp_disconnect", 0x9000002);
  EXPECT_EQ(HwlVc_Disconnect(h, HWL_DISP, display), 0x9000002);
  EXPECT_EQ(in->VbiSinkType, static_cast<uint32_t>(HWL_DISP));
  EXPECT_EQ(in->VbiSinks[0], display);
  clear_messages();
  ASSERT_EQ(HwlVc_Disconnect(h, HWL_DISP, display), 0);
  EXPECT_EQ(in->VbiSinkType, 0u);
  m = messages_of(VC_HKI_SET_DISP_INDEX);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[0], 0x11u) << "index 1 with the disconnect bit";
  EXPECT_EQ(HwlVc_Close(h), 0);

  // A display that refuses the connection leaves no slot taken.
  h = open(HWL_VC_NAME_0 | HWL_VC_VBI);
  steps::answer_once("Disp_connect", 16);
  console_.clear();
  EXPECT_EQ(HwlVc_Connect(h, HWL_DISP, display), 16);
  EXPECT_TRUE(console_.contains("HwlVc_Connect: Connect error\r\n"));
  EXPECT_EQ(static_cast<VcInstance*>(h)->VbiSinkTypes[0], 0u);
  // A display instance that is not open: its index cannot be had.
  DispInstance closed{};
  EXPECT_EQ(HwlVc_Connect(h, HWL_DISP, &closed), 3);
  EXPECT_TRUE(console_.contains("HwlVc_Connect: Get instance name error\r\n"));
  EXPECT_EQ(HwlDisp_Close(display), 0);
}

TEST_F(VcInstances, TheLastCloserOfATypeStopsItsCaptureAndTheLastCloseSwitchesTheUnitOff) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | kUnit0Both);
  HeldOpen other(HWL_VC_NAME_0 | HWL_VC_VBI, kVcModeShared);  // another process holds VBI
  ASSERT_EQ(other.result(), 0);
  EXPECT_EQ(other.existed(), 1u);
  EXPECT_EQ(unit_share(0)->VbiOpenCount, 2u);
  EXPECT_EQ(unit_share(0)->OpenCount, 2u);
  // Video and VBI are capturing.
  set_reg(0x3B58, reg(0x3B58) | 1u | 1u << 13);
  set_reg(0x3B50, 0x10);
  // The close stops video, the type it was the last to hold; VBI has
  // another opener.
  ASSERT_EQ(HwlVc_Close(h), 0);
  EXPECT_EQ(reg(0x3B58) & 1u, 0u);
  EXPECT_NE(reg(0x3B58) & 1u << 13, 0u) << "VBI has another opener";
  EXPECT_EQ(reg(0x3B50) & 0x10u, 0x10u) << "VBI still runs";
  EXPECT_EQ(unit_share(0)->VideoOpen, 0u);
  EXPECT_EQ(unit_share(0)->VbiOpen, 1u);
  EXPECT_EQ(unit_share(0)->OpenCount, 1u);
  EXPECT_EQ(unit_share(0)->Closed, 0u);
  // The other process's close is the last: the unit goes off.
  EXPECT_EQ(other.exit_status(), 0);
  EXPECT_EQ(unit_share(0)->OpenCount, 0u);
  EXPECT_EQ(unit_share(0)->Closed, 1u);
  EXPECT_EQ(reg(0x3B58) & (1u | 1u << 13), 0u);
  EXPECT_EQ(reg(0x3B50) & 0x10u, 0u);
}

// Threads of one process open and close units at once: every count comes
// back to 0 and no thread finds a lock handle deleted under it.
TEST_F(VcInstances, ThreadsOpeningAndClosingAtOnceLoseNoCountAndNoLock) {
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  auto worker = [&](uint32_t name) {
    for (int i = 0; i < kRounds; ++i) {
      HWL_HANDLE h = nullptr;
      uint32_t e = 0;
      if (HwlVc_Open(&h, context_, name, kVcModeShared, &e) != 0 || HwlVc_Close(h) != 0) ++failures;
    }
  };
  std::thread a(worker, HWL_VC_NAME_0 | HWL_VC_VIDEO);
  std::thread b(worker, HWL_VC_NAME_1 | HWL_VC_VBI);
  std::thread c(worker, HWL_VC_NAME_0 | HWL_VC_VIDEO);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(unit_share(0)->OpenCount, 0u);
  EXPECT_EQ(unit_share(0)->VideoOpenCount, 0u);
  EXPECT_EQ(unit_share(1)->OpenCount, 0u);
  EXPECT_EQ(process_data()->LockUsers, 0u);
  EXPECT_EQ(process_data()->ProcessLock, 0u);
  EXPECT_EQ(mutex_of_key(kVcSharedLockKey), 0u);
}

TEST_F(VcInstances, ThePowerHandlerSwitchesTheBlockOnceEachWay) {
  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VIDEO);
  const HwlComponentInterface* row = Hwl_GetComponentInterface(HWL_VC);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->notifier, Vc_PMNotifier);
  uint32_t unit = 0;
  EXPECT_EQ(row->name_query(h, &unit), 0);
  EXPECT_EQ(unit, 1u);
  clear_core_calls();
  EXPECT_EQ(row->notifier(h, 1), 0);
  EXPECT_EQ(shared()->Unit[1].Powered, 1u);
  EXPECT_EQ(row->notifier(h, 1), 1) << "already on: the flag";
  EXPECT_EQ(row->notifier(h, 2), 0);
  EXPECT_EQ(row->notifier(h, 2), 0) << "already off";
  EXPECT_EQ(row->notifier(h, 3), 2);
  EXPECT_EQ(row->notifier(nullptr, 1), 3);
  const std::vector<CoreCall> calls = core_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].a, 0u);
  EXPECT_EQ(calls[1].a, 1u);
  EXPECT_EQ(calls[1].b, kVcPowerBlock);
}

// A process that dies holding unit 0 leaves its reservation to the kernel's
// clean-up, which lowers the unit record's counters in the frame block and
// stops the unit.
TEST_F(VcInstances, AProcessKilledHoldingUnit0HasItsCountsLoweredAndTheUnitStopped) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VBI);
  const int child = run_in_process(
      [](HwlProcessContext* ctx, void*) {
        HWL_HANDLE v = nullptr;
        uint32_t e = 0;
        if (HwlVc_Open(&v, ctx, HWL_VC_NAME_0 | kUnit0Both, kVcModeShared, &e) != 0) return 1;
        VcSwitchTypesOn(0, 0, HWL_VC_VIDEO);
        kill(getpid(), SIGKILL);
        return 2;
      },
      nullptr);
  EXPECT_EQ(child, -1) << "killed";
  hk_reap_dead_processes();
  const VcUnitShare* us = unit_share(0);
  EXPECT_EQ(us->OpenCount, 1u);
  EXPECT_EQ(us->VideoOpenCount, 0u);
  EXPECT_EQ(us->VbiOpenCount, 1u);
  EXPECT_EQ(reg(0x3B50), 0u);
  EXPECT_EQ(reg(0x3B58), 0u);
  EXPECT_EQ(HwlVc_Close(h), 0);
}

}  // namespace
