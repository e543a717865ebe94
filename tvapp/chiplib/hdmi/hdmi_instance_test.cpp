// HDMI receiver instances on the host board: the first open of the chip and
// of a process, opens beside an exclusive one, a forked process's open, the
// counts of every close, the refused close while connected, and the
// component table's entries.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/hdmi/hdmi_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

namespace {

using hdmitest::HdmiBoard;
using hdmitest::Message;

// Adds no setup of its own, so that each test makes the first open itself and sees what it sends.
class HdmiInstances : public HdmiBoard {};

TEST_F(HdmiInstances, OpenRefusesBadArgumentsAndSendsNothing) {
  // A value other than null shows whether open clears it, and 7 is no result that open gives for
  // exists.
  HWL_HANDLE h = reinterpret_cast<HWL_HANDLE>(0x1234);
  uint32_t exists = 7;
  EXPECT_EQ(HwlHdmi_Open(nullptr, context_, 0, 0, &exists), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlHdmi_Open(&h, context_, 0, 0, nullptr), HWL_ERROR_NULL_POINTER);
  // This is the first call that gets past the pointer checks, so it is the one that clears h.
  EXPECT_EQ(HwlHdmi_Open(&h, nullptr, 0, 0, &exists), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(h, nullptr) << "the out handle is cleared first";
  EXPECT_EQ(HwlHdmi_Open(&h, context_, 1, 0, &exists), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlHdmi_Open(&h, context_, 0, 2, &exists), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(hdmitest::messages().empty());
  EXPECT_TRUE(hdmitest::power_calls().empty());
  EXPECT_EQ(shared()->open_count, 0u);
  EXPECT_EQ(Hdmi_ProcessData(context_)->open_count, 0u);
}

TEST_F(HdmiInstances, OnlyTheChipsFirstOpenInitsAndPowersTheBlock) {
  uint32_t exists = 7;
  HWL_HANDLE a = open_hdmi(0, &exists);
  ASSERT_TRUE(a);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(a, &Hdmi_ProcessData(context_)->instance) << "the handle is the process's instance record";
  auto m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x00800000u) << "HDMI_HKI_INIT without payload";
  auto power = hdmitest::power_calls();
  ASSERT_EQ(power.size(), 1u);
  EXPECT_EQ(power[0].down, 0u);
  EXPECT_EQ(power[0].mask_a, 0u);
  EXPECT_EQ(power[0].mask_b, 0x8000000u);
  EXPECT_EQ(shared()->powered, 1u);
  EXPECT_EQ(shared()->open_count, 1u);

  // A second open in the process: the same handle, nothing sent.
  hdmitest::clear();
  HWL_HANDLE b = open_hdmi(0, &exists);
  EXPECT_EQ(b, a);
  EXPECT_EQ(exists, 1u);
  EXPECT_EQ(static_cast<HdmiProcessInstance*>(a)->ref_count, 2u);
  EXPECT_TRUE(hdmitest::messages().empty());
  EXPECT_TRUE(hdmitest::power_calls().empty());

  // A forked process's open: the receiver existed, and nothing is sent by
  // its open or its close.
  const int child = hdmitest::run_in_process(
      [](HwlProcessContext* ctx, void*) -> int {
        HWL_HANDLE h = nullptr;
        uint32_t flag = 7;
        // Each failing step returns its own number, which comes back as the result of
        // run_in_process and names the step.
        if (HwlHdmi_Open(&h, ctx, 0, 0, &flag) != 0) return 1;
        if (flag != 1) return 2;
        // Two opens of the parent and this one make 3, as the count lies in the frame both
        // processes share.
        if (Hdmi_FrameContext(ctx->frame)->open_count != 3) return 3;
        return HwlHdmi_Close(h) == 0 ? 0 : 4;
      },
      nullptr);
  EXPECT_EQ(child, 0);
  EXPECT_TRUE(hdmitest::messages().empty());
  EXPECT_TRUE(hdmitest::power_calls().empty());
  // The child's close gave back its one count but was not the last on the chip.
  EXPECT_EQ(shared()->open_count, 2u);
}

TEST_F(HdmiInstances, TwoOpensAndTwoClosesShutTheReceiverDownAndTheNextOpenInitsAgain) {
  HWL_HANDLE h = open_hdmi();
  ASSERT_EQ(open_hdmi(), h);
  hdmitest::clear();
  EXPECT_EQ(HwlHdmi_Close(h), 0);
  EXPECT_TRUE(hdmitest::messages().empty()) << "not the last close";
  EXPECT_EQ(shared()->open_count, 1u) << "every close gives back its open's count";
  EXPECT_EQ(Hdmi_ProcessData(context_)->open_count, 1u);
  // Two fields are given contents so that the clearing by the last close can be seen.
  shared()->statusInfo.mode = 1;
  shared()->validInfo = HWL_HDMI_INFO_STATUS_CHANGE;

  EXPECT_EQ(HwlHdmi_Close(h), 0);
  auto m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x00800020u) << "HDMI_HKI_SHUTDOWN";
  auto power = hdmitest::power_calls();
  ASSERT_EQ(power.size(), 1u);
  EXPECT_EQ(power[0].down, 1u);
  EXPECT_EQ(power[0].mask_b, 0x8000000u);
  const HdmiContext zero{};
  EXPECT_EQ(std::memcmp(shared(), &zero, sizeof zero), 0) << "the shared record is cleared";
  EXPECT_EQ(Hdmi_ProcessData(context_)->system_mutex, 0u);
  // The handle's memory belongs to the process data, so it can be looked at after the close; its
  // type word no longer matches.
  EXPECT_EQ(Hdmi_Instance(h), nullptr) << "the handle is closed";
  EXPECT_EQ(HwlHdmi_Close(h), HWL_ERROR_INVALID_HANDLE);

  hdmitest::clear();
  uint32_t exists = 7;
  // The record is used again at the same address, but for the chip this counts as a first open:
  // exists is 0 and the init message goes out.
  ASSERT_EQ(open_hdmi(0, &exists), h);
  EXPECT_EQ(exists, 0u);
  m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x00800000u);
  EXPECT_EQ(HwlHdmi_Close(h), 0);
}

TEST_F(HdmiInstances, AnExclusiveOpenStandsAlone) {
  HWL_HANDLE h = open_hdmi(0);
  HWL_HANDLE other = reinterpret_cast<HWL_HANDLE>(0x1234);
  uint32_t exists = 7;
  // The receiver is open in shared mode, so asking for it exclusively fails and the count stays at
  // 1.
  EXPECT_EQ(HwlHdmi_Open(&other, context_, 0, 1, &exists), HWL_ERROR_NOT_SHARED);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(shared()->open_count, 1u);
  // The count must fall to 0 here, since the sharing mode is set by the chip's first open alone.
  EXPECT_EQ(HwlHdmi_Close(h), 0);

  // Exclusive first: a shared open beside it is refused too, also from
  // another process.
  h = open_hdmi(1);
  EXPECT_EQ(shared()->sharing_mode, 1u);
  EXPECT_EQ(HwlHdmi_Open(&other, context_, 0, 0, &exists), HWL_ERROR_NOT_SHARED);
  const int child = hdmitest::run_in_process(
      [](HwlProcessContext* ctx, void*) -> int {
        // The child has opened nothing itself; it is refused because of the mode in the shared
        // record.
        HWL_HANDLE x = nullptr;
        uint32_t flag = 0;
        const int r = HwlHdmi_Open(&x, ctx, 0, 0, &flag);
        return r == HWL_ERROR_NOT_SHARED && x == nullptr ? 0 : 1;
      },
      nullptr);
  EXPECT_EQ(child, 0);
  // Neither refused open has counted, so the single close below is the last.
  EXPECT_EQ(static_cast<HdmiProcessInstance*>(h)->ref_count, 1u);
  EXPECT_EQ(HwlHdmi_Close(h), 0);
}

TEST_F(HdmiInstances, CloseWhileConnectedIsRefusedUntilDisconnected) {
  HWL_HANDLE h = open_hdmi();
  HWL_HANDLE vc = reinterpret_cast<HWL_HANDLE>(0x14000020);
  HWL_HANDLE si = reinterpret_cast<HWL_HANDLE>(0x0E000010);
  ASSERT_EQ(HwlHdmi_ConnectOutput(h, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, vc), 0);
  hdmitest::clear();
  // The value is kStillConnected of hdmi_instance.cpp. The refusal comes before any count is
  // changed, so the same handle still works for the disconnect.
  EXPECT_EQ(HwlHdmi_Close(h), 16);
  EXPECT_TRUE(console_.contains("HwlHdmi_Close: Video Still connected\r\n"));
  EXPECT_EQ(static_cast<HdmiProcessInstance*>(h)->ref_count, 1u) << "nothing changed";
  EXPECT_EQ(shared()->open_count, 1u);
  ASSERT_EQ(HwlHdmi_DisconnectOutput(h, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, vc), 0);

  // Audio is connected alone, since with both connected the close would name the video.
  ASSERT_EQ(HwlHdmi_ConnectOutput(h, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), 0);
  EXPECT_EQ(HwlHdmi_Close(h), 16);
  EXPECT_TRUE(console_.contains("HwlHdmi_Close: Audio Still connected\r\n"));
  ASSERT_EQ(HwlHdmi_DisconnectOutput(h, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), 0);
  // Drops the messages recorded so far, so that the one counted below is the close's own.
  hdmitest::clear();
  EXPECT_EQ(HwlHdmi_Close(h), 0);
  ASSERT_EQ(hdmitest::messages().size(), 1u);
  EXPECT_EQ(hdmitest::messages()[0].command(), HDMI_HKI_SHUTDOWN);
}

TEST_F(HdmiInstances, TheComponentTableNamesTheInstanceAndPowersTheBlockDownAndUp) {
  HWL_HANDLE h = open_hdmi();
  const HwlComponentInterface* row = Hwl_GetComponentInterface(HWL_HDMI);
  ASSERT_TRUE(row && row->notifier && row->name_query);
  EXPECT_EQ(row->code, HWL_HDMI);
  uint32_t name = 7;
  EXPECT_EQ(row->name_query(h, &name), 0);
  EXPECT_EQ(name, HWL_HDMI_NAME_0);
  EXPECT_EQ(Hdmi_GetAudioFormat(h, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(Hdmi_GetAudioFormat(nullptr, &name), HWL_ERROR_INVALID_HANDLE);

  // The init message and the power-up of the open are not part of the counts below.
  hdmitest::clear();
  row->notifier(h, 1);  // suspend
  row->notifier(h, 1);  // already down: only the message
  row->notifier(h, 3);  // not a command: nothing
  EXPECT_EQ(shared()->powered, 0u);
  row->notifier(h, 2);  // resume
  EXPECT_EQ(shared()->powered, 1u);
  auto m = hdmitest::messages_of(HDMI_HKI_SET_POWER_MODE);
  // Four calls make three messages: command 3 sends none, and the repeated suspend sends its 0
  // again.
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{0});
  EXPECT_EQ(m[1].words(), std::vector<uint32_t>{0});
  EXPECT_EQ(m[2].words(), std::vector<uint32_t>{2});
  EXPECT_EQ(m[0].word, 0x808001A1u);
  auto power = hdmitest::power_calls();
  // The block is switched twice, once down and once up, because the second suspend finds powered
  // at 0.
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[0].down, 1u);
  EXPECT_EQ(power[1].down, 0u);
  // A null handle prints a line and does nothing more.
  row->notifier(nullptr, 1);
  EXPECT_TRUE(console_.contains("HDMI_PMNotifier: Invalid handle (h=0x00000000)\n"));
  EXPECT_EQ(HwlHdmi_Close(h), 0);
}

}  // namespace
