// Analogue decoder instances on the host board: shared and refused opens,
// the engine's initialisation and comb buffers, the counts every close
// gives back, failed opens, the link to a capture unit, start and stop with
// the ADCs, low power and the component table's row.
#include <gtest/gtest.h>

#include "hwaccess/testing/test_machine.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/avdc/avdc_testing.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace {

using avdctest::AvdcBoard;
using avdctest::Entry;
using avdctest::Kind;

class AvdcInstances : public AvdcBoard {
 protected:
  const uint32_t* a2d_owners() const { return FwAudio_A2dOwners(context_->frame); }
};

TEST_F(AvdcInstances, TwoSharedOpensShareOneHandleUntilTheLastClose) {
  uint32_t exists = 7;
  HWL_HANDLE a = open(HWL_AVDC_M430_VDEC, &exists);
  ASSERT_TRUE(a);
  EXPECT_EQ(exists, 0u);
  HWL_HANDLE b = open(HWL_AVDC_M430_VDEC, &exists);
  EXPECT_EQ(b, a);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(instance(a)->RefCount, 2u);
  EXPECT_EQ(pi(a)->RefCount, 2u);
  EXPECT_EQ(shared()->RefCount, 2u);
  EXPECT_EQ(instance(a)->Status, kAvdcStatusOpened);

  // One engine initialisation; the three comb buffers handed to it.
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_INIT).size(), 1u);
  const auto allocs = avdctest::of(Kind::Alloc);
  ASSERT_EQ(allocs.size(), 3u);
  const auto comb = avdctest::host(vdec::HFW_VDEC_CMD_SET_COMB_BUFFER);
  ASSERT_EQ(comb.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(allocs[i].p[0], 810016u);
    EXPECT_EQ(allocs[i].p[2], 128u);
    EXPECT_NE(allocs[i].p[1], 0u);
    EXPECT_EQ(comb[0].p[i], allocs[i].p[1]) << "buffer " << i + 1;
  }
  EXPECT_EQ(comb[0].result, 0);

  // The first close leaves the shared handle working.
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Close(a), 0);
  uint32_t type = 0;
  EXPECT_EQ(Avdc_GetInstanceName(b, &type), 0);
  EXPECT_EQ(type, kAvdcTypeVdec);
  EXPECT_EQ(instance(a)->RefCount, 1u);
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_CLOSE).empty());
  EXPECT_TRUE(avdctest::of(Kind::Free).empty());

  // The last frees the buffers, closes the engine and switches the mode off.
  EXPECT_EQ(HwlAvdc_Close(b), 0);
  const auto frees = avdctest::of(Kind::Free);
  ASSERT_EQ(frees.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frees[i].block, allocs[i].block);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_CLOSE).size(), 1u);
  const auto mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].p[0], 0u);
  EXPECT_EQ(shared()->RefCount, 0u);
  EXPECT_EQ(process()->MutexHandle, 0u);
  EXPECT_EQ(HwlAvdc_Close(b), HWL_ERROR_INVALID_HANDLE);
}

// Another process shares the chip's records: its open finds the instance
// open, initialises nothing and gives back only its own count.
// The decoder's per-process context is a record of its own: an open writes
// it without touching the records that the HDMI receiver, the 1394 link,
// the overlay and the graphics engine keep after the capture's area of the
// context (the overlay's instance records lie right there).
TEST_F(AvdcInstances, AnOpenLeavesTheOtherComponentsProcessRecordsAlone) {
  uint8_t* begin = context_->component_state + kHwlHdmiProcessOffset;
  uint8_t* end = context_->component_state + kHwlGfxProcessOffset + kHwlGfxProcessBytes;
  for (uint8_t* p = begin; p < end; ++p) *p = static_cast<uint8_t>(0xA5 ^ (p - begin));
  HWL_HANDLE a = open(HWL_AVDC_M430_VDEC);
  ASSERT_TRUE(a);
  uint32_t changed = 0;
  for (uint8_t* p = begin; p < end; ++p) changed += *p != static_cast<uint8_t>(0xA5 ^ (p - begin));
  EXPECT_EQ(changed, 0u) << "bytes of the other components' records written by the decoder's open";
  EXPECT_EQ(process()->RefCount, 1u);
  EXPECT_EQ(HwlAvdc_Close(a), 0);
}

TEST_F(AvdcInstances, AnotherProcessSharesTheOpenInstance) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  const int status = vyrtest::run_in_child(
      [](void*) -> int {
        HwlProcessContext* chip = chiptest::open_chip_as_own_process();
        if (!chip) return 100;
        avdctest::clear();
        HWL_HANDLE h = nullptr;
        uint32_t exists = 0;
        if (HwlAvdc_Open(&h, chip, HWL_AVDC_M430_VDEC, 0, &exists) != 0) return 101;
        if (exists != 1) return 102;
        if (!avdctest::host(vdec::HFW_VDEC_CMD_INIT).empty() || !avdctest::of(Kind::Alloc).empty()) return 103;
        const AvdcInstance& in = Avdc_FrameContext(chip->frame)->instance[0];
        if (in.RefCount != 2 || in.inputSource.connectorType != 1) return 104;
        if (HwlAvdc_Close(h) != 0) return 105;
        if (!avdctest::host(vdec::HFW_VDEC_CMD_CLOSE).empty() || !avdctest::of(Kind::Free).empty()) return 106;
        return HwlClose(chip) == 0 ? 0 : 107;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(instance(v)->RefCount, 1u);
  EXPECT_EQ(shared()->RefCount, 1u);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  EXPECT_EQ(shared()->RefCount, 0u);
}

TEST_F(AvdcInstances, RefusedOpensCountNothing) {
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(0x1234);
  uint32_t exists = 7;
  EXPECT_EQ(HwlAvdc_Open(&h, context_, 4, 0, &exists), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(process()->MutexHandle, 0u) << "no mutex is left behind";
  EXPECT_EQ(HwlAvdc_Open(&h, context_, HWL_AVDC_M430_VDEC, 0, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlAvdc_Open(nullptr, context_, HWL_AVDC_M430_VDEC, 0, &exists), HWL_ERROR_INVALID_HANDLE);

  HWL_HANDLE a = open(HWL_AVDC_M430_VDEC);
  EXPECT_EQ(HwlAvdc_Open(&h, context_, HWL_AVDC_M430_VDEC, HWL_MODE_EXCLUSIVE, &exists), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(instance(a)->RefCount, 1u);
  // An exclusive first open refuses a shared one.
  HWL_HANDLE y = nullptr;
  ASSERT_EQ(HwlAvdc_Open(&y, context_, HWL_AVDC_M430_YPRPB, HWL_MODE_EXCLUSIVE, &exists), 0);
  EXPECT_EQ(HwlAvdc_Open(&h, context_, HWL_AVDC_M430_YPRPB, HWL_MODE_SHARED, &exists), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(instance(y)->RefCount, 1u);
  EXPECT_EQ(shared()->RefCount, 2u);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(a), 0);
}

// An open that fails at the engine's initialisation or at the comb buffers
// gives back everything it took.
struct FailedOpen {
  const char* what;
  uint32_t flags;
  uint32_t failing_command;  // 0xFF: none
  int result;
  uint32_t allocations;
};

class AvdcFailedOpen : public AvdcInstances, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(AvdcFailedOpen, UndoesCountsSignaturePowerAndRegistration) {
  const FailedOpen& c = GetParam();
  if (c.failing_command != 0xFF) avdctest::fail_host(c.failing_command, 1);
  HwlAvdcInitParams init{};
  init.flags = c.flags;
  HWL_HANDLE h = nullptr;
  uint32_t exists = 7;
  EXPECT_EQ(HwlAvdc_Open(&h, context_, HWL_AVDC_M430_VDEC, 0, &exists, &init), c.result) << c.what;
  EXPECT_EQ(h, nullptr);
  AvdcProcessInstance& record = process()->instance[0];
  EXPECT_EQ(record.Signature, 0u);
  EXPECT_EQ(record.RefCount, 0u);
  EXPECT_EQ(record.InstMutexHandle, 0u);
  EXPECT_EQ(shared()->RefCount, 0u);
  EXPECT_EQ(shared()->instance[0].RefCount, 0u);
  EXPECT_EQ(process()->RefCount, 0u);
  EXPECT_EQ(process()->MutexHandle, 0u);
  EXPECT_EQ(process()->FwMutexID, 0u);
  const auto power = avdctest::of(Kind::Power);
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[0].word, 0u);
  EXPECT_EQ(power[1].word, 1u);
  EXPECT_EQ(power[1].p[1], 0x8000000u);
  EXPECT_EQ(avdctest::of(Kind::Alloc).size(), c.allocations);
  EXPECT_EQ(avdctest::of(Kind::Free).size(), c.allocations) << "every block allocated is freed";
  EXPECT_EQ(FwHki_CollectDisable(context_, AvdcCollectWord(0)), HWL_ERROR_BAD_PARAMETER) << "registration removed";

  // The next open starts from scratch.
  avdctest::clear();
  avdctest::clear_failures();
  HWL_HANDLE again = nullptr;
  if (c.failing_command != 0xFF) {
    ASSERT_EQ(HwlAvdc_Open(&again, context_, HWL_AVDC_M430_VDEC, 0, &exists), 0);
    EXPECT_EQ(exists, 0u);
    EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_INIT).size(), 1u);
    EXPECT_EQ(HwlAvdc_Close(again), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AvdcFailedOpen,
                         ::testing::Values(FailedOpen{"comb buffers on memory channel 2", kAvdcInitMemChannel2, 0xFF,
                                                      HWL_ERROR_OUT_OF_RESOURCE, 0},
                                           FailedOpen{"engine initialisation", 0, vdec::HFW_VDEC_CMD_INIT, 26, 0},
                                           FailedOpen{"host command 6", 0, vdec::HFW_VDEC_CMD_SET_COMB_BUFFER,
                                                      HWL_AVDC_ERROR_ENGINE, 3}));

TEST_F(AvdcInstances, HostCommandsGoToTheInstancesEngineModule) {
  uint32_t exists = 0;
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB, &exists);
  const auto open_mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(open_mode.size(), 1u);
  EXPECT_EQ(open_mode[0].word, AvdcKernelWord(1, kAvdcKernelSetMode));
  EXPECT_EQ(open_mode[0].p[0], 2u) << "component mode";
  EXPECT_EQ(open_mode[0].p[1], 1u) << "connector 11's first pin 5 is on ADC 1";
  EXPECT_EQ(instance(y)->vdecMode, 2u);
  EXPECT_TRUE(avdctest::of(Kind::Alloc).empty()) << "no comb buffers for the component/VGA instance";

  avdctest::clear();
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  const auto vdec_mode = avdctest::kernel(kAvdcKernelSetMode);
  ASSERT_EQ(vdec_mode.size(), 1u);
  EXPECT_EQ(vdec_mode[0].word, AvdcKernelWord(0, kAvdcKernelSetMode));
  EXPECT_EQ(vdec_mode[0].p[0], 1u);
  EXPECT_EQ(vdec_mode[0].p[1], 0u);

  avdctest::clear();
  vdec::HfwVdecHostCmd comb = {vdec::HFW_VDEC_CMD_SET_COMB_FILTER, 1, 0, 0, 0};
  EXPECT_EQ(AvdcHfwVdec_HostCommand(y, &comb), HWL_AVDC_ERROR_ENGINE) << "the component/VGA module has no comb filter";
  EXPECT_EQ(AvdcHfwVdec_HostCommand(v, &comb), 0);
  const auto sent = avdctest::of(Kind::Host);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].module, vdec::kHfwEngineModuleYprpb);
  EXPECT_EQ(sent[1].module, vdec::kHfwEngineModuleVdec);
  EXPECT_EQ(AvdcHfwVdec_HostCommand(nullptr, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(AvdcHfwVdec_HostCommand(nullptr, &comb), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
  // The format reports were registered under the first instance's word; the
  // last close removed that registration.
  EXPECT_EQ(FwHki_CollectDisable(context_, AvdcCollectWord(1)), HWL_ERROR_BAD_PARAMETER);
}

TEST_F(AvdcInstances, ConnectionToACaptureUnit) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  HWL_HANDLE vc = reinterpret_cast<HWL_HANDLE>(0x5000);
  EXPECT_EQ(HwlAvdc_Connect(v, HWL_VC, reinterpret_cast<HWL_HANDLE>(-1)), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlAvdc_Connect(v, HWL_VDC, vc), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(HwlAvdc_Disconnect(v, HWL_VC, vc), 15);
  EXPECT_EQ(HwlAvdc_Connect(v, HWL_VC, vc), 0);
  steps::Entry e;
  ASSERT_TRUE(steps::last("Vc_LinkDecoder", &e));
  EXPECT_EQ(e.words[0], reinterpret_cast<uintptr_t>(v));
  EXPECT_EQ(e.words[1], 0x5000u);
  EXPECT_EQ(HwlAvdc_Connect(v, HWL_VC, vc), 19);
  EXPECT_EQ(HwlAvdc_Close(v), 16);
  EXPECT_EQ(instance(v)->RefCount, 1u);
  EXPECT_EQ(HwlAvdc_Disconnect(v, HWL_VC, reinterpret_cast<HWL_HANDLE>(0x6000)), 0);
  ASSERT_TRUE(steps::last("Vc_UnlinkDecoder", &e));
  EXPECT_EQ(e.words[0], 0x5000u) << "the unit that was connected";
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcInstances, StartReservesTheConnectorsAdcsUnlessTheInputIsTheTuner) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);  // pin 0: ADC 0
  ASSERT_EQ(Fw_SetA2DOwner(context_, HWL_FE, 0, 1), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Start(v), 23) << "the front end holds ADC 0";
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_START).empty());
  ASSERT_EQ(Fw_SetA2DOwner(context_, HWL_FE, 0, 0), 0);

  EXPECT_EQ(HwlAvdc_Start(v), 0);
  EXPECT_EQ(a2d_owners()[0], static_cast<uint32_t>(HWL_AVDC));
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_START).size(), 1u);
  EXPECT_EQ(instance(v)->Status, kAvdcStatusRunning);
  EXPECT_EQ(pi(v)->vdecRunning, 1u);
  EXPECT_TRUE(instance(v)->stateInfo & kAvdcStateRunning);
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(a2d_owners()[0], 0u);
  EXPECT_EQ(instance(v)->Status, kAvdcStatusStopped);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Stop(v), 0) << "a handle that does not run stops nothing";
  EXPECT_TRUE(avdctest::of(Kind::Host).empty());

  // The tuner's IF input needs no ADC and keeps its input at start.
  ASSERT_EQ(Avdc_SetIfDemodInput(v), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Start(v), 0);
  for (int adc = 0; adc < 4; ++adc) EXPECT_EQ(a2d_owners()[adc], 0u) << adc;
  EXPECT_TRUE(avdctest::host(vdec::HFW_VDEC_CMD_SET_CONNECTOR).empty());
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_START).size(), 1u);
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcInstances, PinsSharingAnAdcTakeAndGiveItBackOnce) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  const HwlAvdcConnectorSetup vga = {12, {11, 12, 19, -1}, 2, 2};  // ADCs 2, 2, 3
  ASSERT_EQ(HwlAvdc_SetupConnector(y, &vga), 0);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 12), 0);
  ASSERT_EQ(HwlAvdc_Start(y), 0);
  EXPECT_EQ(a2d_owners()[1], 0u);
  EXPECT_EQ(a2d_owners()[2], static_cast<uint32_t>(HWL_AVDC));
  EXPECT_EQ(a2d_owners()[3], static_cast<uint32_t>(HWL_AVDC));
  EXPECT_EQ(HwlAvdc_Stop(y), 0);
  EXPECT_EQ(a2d_owners()[2], 0u);
  EXPECT_EQ(a2d_owners()[3], 0u) << "the last ADC is given back too";
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcInstances, LowPowerParksTheComponentPllAndResumeAppliesAStandard) {
  HWL_HANDLE y = open(HWL_AVDC_M430_YPRPB);
  ASSERT_EQ(HwlAvdc_SetConnector(y, 11), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetLowPowerState(y, 1), 0);
  const auto pll = avdctest::of(Kind::Pll);
  ASSERT_EQ(pll.size(), 1u);
  EXPECT_EQ(pll[0].p[0], 54100000u);
  EXPECT_EQ(pll[0].p[1], 7u);
  EXPECT_EQ(pll[0].p[2], 54100000u);
  EXPECT_EQ(pll[0].p[14], 1u);
  auto power = avdctest::of(Kind::Power);
  ASSERT_EQ(power.size(), 1u);
  EXPECT_EQ(power[0].word, 1u);
  EXPECT_EQ(power[0].p[1], 0x10000000u);
  EXPECT_EQ(HwlAvdc_SetLowPowerState(y, 3), 5);

  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetLowPowerState(y, 2), 0);
  power = avdctest::of(Kind::Power);
  ASSERT_EQ(power.size(), 1u);
  EXPECT_EQ(power[0].word, 0u);
  const auto format = avdctest::kernel(kAvdcKernelInputFormat);
  ASSERT_EQ(format.size(), 1u);
  EXPECT_EQ(format[0].p[0], 514u);
  const auto standard = avdctest::host(vdec::HFW_VDEC_CMD_SET_STANDARD);
  ASSERT_EQ(standard.size(), 1u);
  EXPECT_EQ(standard[0].p[0], 35u);
  EXPECT_EQ(instance(y)->inputSource.videoStandard, 514u);

  // Through the component table's row.
  const HwlComponentInterface* row = Hwl_GetComponentInterface(HWL_AVDC);
  ASSERT_TRUE(row && row->notifier && row->name_query);
  uint32_t type = 0;
  EXPECT_EQ(row->name_query(y, &type), 0);
  EXPECT_EQ(type, kAvdcTypeYprpb);
  avdctest::clear();
  EXPECT_EQ(row->notifier(y, 1), 0);
  EXPECT_EQ(avdctest::of(Kind::Pll).size(), 1u);
  EXPECT_EQ(HwlAvdc_Close(y), 0);
}

TEST_F(AvdcInstances, StartAfterPowerSaveAndResumeRestartsTheEngine) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  ASSERT_EQ(HwlAvdc_SetConnector(v, 1), 0);
  ASSERT_EQ(HwlAvdc_Start(v), 0);
  ASSERT_EQ(Avdc_PMNotifier(v, 1), 0);
  EXPECT_EQ(instance(v)->Status, kAvdcStatusStopped);
  EXPECT_EQ(a2d_owners()[0], 0u);
  auto power = avdctest::of(Kind::Power);
  ASSERT_FALSE(power.empty());
  EXPECT_EQ(power.back().word, 1u);
  EXPECT_EQ(power.back().p[1], 0x8000000u);
  ASSERT_EQ(Avdc_PMNotifier(v, 2), 0);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_Start(v), 0);
  EXPECT_EQ(avdctest::host(vdec::HFW_VDEC_CMD_START).size(), 1u);
  EXPECT_EQ(instance(v)->Status, kAvdcStatusRunning);
  EXPECT_EQ(a2d_owners()[0], static_cast<uint32_t>(HWL_AVDC));
  EXPECT_EQ(HwlAvdc_Stop(v), 0);
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

TEST_F(AvdcInstances, ResumeWithoutAConnectorAnswers5) {
  HWL_HANDLE v = open(HWL_AVDC_M430_VDEC);
  avdctest::clear();
  EXPECT_EQ(HwlAvdc_SetLowPowerState(v, 2), 5);
  EXPECT_TRUE(avdctest::of(Kind::Power).empty());
  EXPECT_EQ(HwlAvdc_Close(v), 0);
}

}  // namespace
