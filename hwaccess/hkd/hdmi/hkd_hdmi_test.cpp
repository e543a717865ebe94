// The HDMI receiver component's parser and receiver control on the display
// service's board: messages straight to the parser (in kernel context,
// plain and in the long form), the receiver's interrupts raised through the
// chip's receiver model and taken by the frame's display-event dispatch.
// The firmware commands and interrupt events the service issues are
// recorded on their way (stand-ins below); the commands go on to the
// firmware, the events only when a test lets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hfw/hdmi/hfw_hdmi.h"
#include "hwaccess/hfw/hdmi/hfw_hdmi_testing.h"
#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/hdmi/hkd_hdmi.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/hdmi_rx_model.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/hdmi/hdmi_callbacks_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

namespace {

// The codes in the order they were issued. SetUp and init() empty it, and the tests compare the
// whole vector, so a missing, extra or reordered command fails them.
std::vector<uint32_t> g_commands;
std::vector<uint32_t> g_events;
bool g_events_reach_firmware = false;

}  // namespace

VYR_STANDIN(int, HfwHDMI_Control, (tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code)) {
  // The code is recorded before the real call, so it counts as issued whatever the firmware
  // returns.
  g_commands.push_back(code);
  return VYR_REAL(HfwHDMI_Control)(dev, instance, code);
}

VYR_STANDIN(int, HfwHDMI_ISRHandler, (tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t event)) {
  g_events.push_back(event);
  // With the switch false the firmware's handler does not run and the caller gets 0, so a raised
  // interrupt is recorded without the reactions it would set off.
  return g_events_reach_firmware ? VYR_REAL(HfwHDMI_ISRHandler)(dev, instance, event) : 0;
}

namespace {

using disptest::kernel;

// An offset from fb_base, not an address: hdmi_trap adds it to the mapped base to write the record
// and sends the bare offset in the message.
constexpr uint32_t kArea = 0x0C000000;  // video memory for long-form records

// Builds a message word: length from bit 0, opcode from bit 5, instance from bit 19, component 4
// from bit 21, slot from bit 27, and the payload flag when there is a length. Opcode 13 with one
// word gives 0x008001A1 plus the flag. Nothing is masked, so a length above 31 would run into the
// opcode.
uint32_t hdmi_word(uint32_t opcode, uint32_t length, uint32_t hwInst = 0, uint32_t slot = 0) {
  return (length ? HKD_MSG_PAYLOAD : 0u) | slot << 27 | 4u << 21 | hwInst << 19 | opcode << 5 | length;
}

class HdmiBoard : public disptest::DispBoard {
 protected:
  void SetUp() override {
    disptest::DispBoard::SetUp();
    g_commands.clear();
    g_events.clear();
    g_events_reach_firmware = false;
  }
  // The length field comes from the vector as the test wrote it, before hdmi_word_payload pads it,
  // so a wrong length reaches the parser as given.
  uint32_t hdmi(uint32_t opcode, std::vector<uint32_t> payload = {}, uint32_t hwInst = 0, uint32_t slot = 0) {
    return hdmi_word_payload(hdmi_word(opcode, static_cast<uint32_t>(payload.size()), hwInst, slot), payload);
  }
  uint32_t hdmi_word_payload(uint32_t w, std::vector<uint32_t> payload) {
    // The parser gets a buffer of 32 words whatever length the word claims; the field can claim 31
    // at most, so a message with a false length still points at readable memory. The vector is a
    // copy, and the caller's stays as it was.
    payload.resize(32);
    return disptest::kernel_call(
        info(), [&] { return HKI_ParseHdmiCommand(info(), w, (w & HKD_MSG_PAYLOAD) ? payload.data() : nullptr); });
  }
  // The message in the long form: the record in video memory.
  uint32_t hdmi_trap(uint32_t opcode, const std::vector<uint32_t>& payload) {
    uint32_t* rec = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(info()->fb_base) + kArea);
    // The record holds the inner message word, then its length again, then the payload from the
    // third word. The outer message carries one word, the record's offset.
    rec[0] = hdmi_word(opcode, static_cast<uint32_t>(payload.size()));
    rec[1] = static_cast<uint32_t>(payload.size());
    std::memcpy(rec + 2, payload.data(), 4 * payload.size());
    return hdmi_word_payload(HKD_MSG_PAYLOAD | FRAMEHKD_TRAP << 5 | 1, {kArea});
  }
  // Starts instance 0 and drops the commands of the start, so a test counts those it causes
  // itself. A failed ASSERT here leaves this helper but not the test that called it.
  void init() {
    ASSERT_EQ(hdmi(HDMI_HKI_INIT), 0u);
    g_commands.clear();
  }
  static uint32_t hdmi_irq_enabled() {
    // Bit 0x200 of this entry is the receiver's interrupt, the same bit the event test raises. The
    // value is the masked bit, so enabled reads 0x200 and not 1.
    return kernel([] { return get_isr_list_entry(68, 0, g_hkd_isr_lists)->cpu_enabled & 0x200u; });
  }
};

TEST_F(HdmiBoard, InitStartsTheReceiverAndShutdownStopsEverything) {
  ASSERT_EQ(hdmi(HDMI_HKI_INIT), 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 1u);
  EXPECT_EQ(hdmi_irq_enabled(), 0x200u);
  EXPECT_EQ(g_hkd_hdmi.active, 1u);
  // Mode 2 is the automatic mode. Setting it again right after the start therefore issues no
  // command, which the power test relies on.
  EXPECT_EQ(g_hkd_hdmi.powerMode, 2u);
  EXPECT_EQ(g_hkd_hdmi.audioState, 1u);
  EXPECT_EQ(g_hkd_hdmi.videoState, 1u);
  // 255 stands until a gamut packet has come. The first packet then goes to buffer 1 and the
  // second to buffer 0, as the gamut test shows.
  EXPECT_EQ(g_hkd_hdmi.gamutIndex, 255u);
  EXPECT_EQ(g_hkd_hdmi.pDevice, info());
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[0].initialised, 1u);
  // The firmware reports to the service, with the control block as the
  // context; its start's device information sends nothing.
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[0].notify, &HkdHdmi_Notify);
  // The context is a 32-bit word, so the pointer is compared through the same cast that
  // HdmiInfo::notify uses when it calls the service in the firmware's place.
  EXPECT_EQ(g_HFW_HDMI_INSTANCE[0].userData, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_hkd_hdmi)));
  EXPECT_TRUE(sent_by(4).empty());

  ASSERT_EQ(hdmi(HDMI_HKI_SHUTDOWN), 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 0u);
  EXPECT_EQ(hdmi_irq_enabled(), 0u);
  // Comparing the whole block with a zeroed one also covers fields added to it later.
  const HkdHdmiControlBlock zero{};
  EXPECT_EQ(std::memcmp(&g_hkd_hdmi, &zero, sizeof zero), 0);
}

// The chip library's receiver component as the user side drives it: its
// first open starts the receiver, its last close shuts it down.
TEST_F(HdmiBoard, TheChipLibrarysOpenAndCloseStartAndStopTheReceiver) {
  HWL_HANDLE h = nullptr;
  // A value the call would not give, so the 0 expected below shows that the open wrote it. The 9
  // in mode serves the same end.
  uint32_t exists = 7;
  ASSERT_EQ(HwlHdmi_Open(&h, ctx_, HWL_HDMI_NAME_0, 0, &exists), 0);
  EXPECT_EQ(exists, 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 1u);
  EXPECT_EQ(hdmi_irq_enabled(), 0x200u);
  EXPECT_EQ(g_hkd_hdmi.active, 1u);
  g_commands.clear();
  // Full power is the automatic mode the receiver starts in: no command.
  ASSERT_EQ(HwlHdmi_SetPowerMode(h, 1), 0);
  EXPECT_TRUE(g_commands.empty());
  uint32_t mode = 9;
  ASSERT_EQ(HwlHdmi_GetPowerMode(h, &mode), 0);
  EXPECT_EQ(mode, 1u);
  ASSERT_EQ(HwlHdmi_SetPowerMode(h, 0), 0);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{HFW_HDMI_COMMAND_POWER_FORCE_OFF}));
  ASSERT_EQ(HwlHdmi_GetPowerMode(h, &mode), 0);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 0u);
  ASSERT_EQ(HwlHdmi_SetPort(h, 2), 0);
  // Port code 2 selects port 0, and the status report uses the same code for that port. The last
  // element is checked because the power-off command is still in the vector.
  EXPECT_EQ(g_commands.back(), HFW_HDMI_COMMAND_SEL_PORT_0);
  ASSERT_EQ(HwlHdmi_Close(h), 0);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 0u);
  EXPECT_EQ(hdmi_irq_enabled(), 0u);
  EXPECT_EQ(g_hkd_hdmi.active, 0u);
}

TEST_F(HdmiBoard, AnotherInstanceIsRefusedButShutdownStillMasksTheInterrupt) {
  // The refusal shows in the state alone: the parser answers 0, but the block stays inactive and
  // the interrupt masked.
  ASSERT_EQ(hdmi(HDMI_HKI_INIT, {}, 1), 0u);
  EXPECT_EQ(g_hkd_hdmi.active, 0u);
  EXPECT_EQ(hdmi_irq_enabled(), 0u);
  // Instance 0 is started first so that the interrupt is on. Without it the masked bit below could
  // be left over from before and would prove nothing about the shutdown.
  init();
  ASSERT_EQ(hdmi(HDMI_HKI_SHUTDOWN, {}, 1), 0u);
  EXPECT_EQ(hdmi_irq_enabled(), 0u);
  EXPECT_EQ(g_hkd_hdmi.active, 1u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 1u);
}

TEST_F(HdmiBoard, APayloadOfTheWrongLengthIsRefusedWithTen) {
  init();
  struct Case {
    uint32_t opcode;
    uint32_t words;
  };
  // START takes exactly one word, so both 0 and 2 words are refused. The other cases are likewise
  // one length the opcode does not take.
  for (const Case& c : {Case{HDMI_HKI_START, 2}, Case{HDMI_HKI_START, 0}, Case{HDMI_HKI_STOP, 2},
                        Case{HDMI_HKI_INIT, 1}, Case{HDMI_HKI_CONNECT, 2}, Case{HDMI_HKI_CONNECT_DBG, 13},
                        Case{HDMI_HKI_SET_PORT, 0}, Case{HDMI_HKI_SET_POWER_MODE, 2}, Case{HDMI_HKI_GET_POWER_MODE, 1},
                        Case{HDMI_HKI_SET_UNMUTE_MODE, 1}, Case{HDMI_HKI_INFO_RQST, 0}, Case{HDMI_HKI_UNMUTE, 0}}) {
    SCOPED_TRACE(getOpcodeName(c.opcode));
    // The words are filled with 3, a value START acts on when the length is right. The empty
    // command list below thus shows that the length is checked before anything is done.
    EXPECT_EQ(hdmi(c.opcode, std::vector<uint32_t>(c.words, 3)), HDMI_HKI_BAD_LENGTH);
  }
  EXPECT_TRUE(g_commands.empty());
  EXPECT_EQ(g_hkd_hdmi.active, 1u);
  // Opcodes of any length, ignored ones and unknown ones are accepted.
  for (uint32_t op : {9u, 10u, 8u, 12u, 19u, 0x7FFu}) EXPECT_EQ(hdmi(op, {1, 2, 3, 4, 5}), 0u) << op;
  EXPECT_TRUE(g_commands.empty());
  EXPECT_STREQ(getOpcodeName(12), "UNKNOWN!");
  EXPECT_STREQ(getOpcodeName(17), "UNKNOWN!");
  EXPECT_STREQ(getOpcodeName(13), "HDMI_HKI_SET_POWER_MODE");
}

// In the mask, bit 0 is audio and bit 1 is video. START 3 issues 0 and 2, video before audio; STOP
// 1 issues 3, STOP 2 issues 1, and START 0 adds nothing, which gives the list 0, 2, 3, 1.
TEST_F(HdmiBoard, StartAndStopIssueTheVideoAndAudioCommands) {
  init();
  ASSERT_EQ(hdmi(HDMI_HKI_START, {3}), 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_STOP, {1}), 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_STOP, {2}), 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_START, {0}), 0u);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{0, 2, 3, 1}));
}

TEST_F(HdmiBoard, PortCodesMapOntoThePortCommandsPlainOrLong) {
  init();
  // Codes 1 to 5 become commands 9 to 13, the code plus 8.
  for (uint32_t port = 1; port <= 5; ++port) ASSERT_EQ(hdmi(HDMI_HKI_SET_PORT, {port}), 0u);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{9, 10, 11, 12, 13}));
  g_commands.clear();
  // Codes just below and above the range, and the largest word, are accepted with 0 but issue
  // nothing, so a caller cannot tell from the result that no port was chosen.
  for (uint32_t port : {0u, 6u, 0xFFFFFFFFu}) ASSERT_EQ(hdmi(HDMI_HKI_SET_PORT, {port}), 0u);
  EXPECT_TRUE(g_commands.empty());
  ASSERT_EQ(hdmi_trap(HDMI_HKI_SET_PORT, {3}), 0u);
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{11}));
  // The long form checks its length too, and its record must lie in video memory.
  EXPECT_EQ(hdmi_trap(HDMI_HKI_SET_PORT, {3, 4}), HDMI_HKI_BAD_LENGTH);
  // The outer message is built by hand because hdmi_trap would first write its record at the
  // offset, and this one lies outside video memory. The result differs from the one for a bad
  // length.
  EXPECT_EQ(hdmi_word_payload(HKD_MSG_PAYLOAD | FRAMEHKD_TRAP << 5 | 1, {0xFFFFFFF0u}), HDMI_HKI_BAD_ARGUMENT);
}

TEST_F(HdmiBoard, PowerModeCommandsTheFirmwareOnlyOnAChange) {
  init();
  // The start left mode 2 in place, so this is no change and no command goes out.
  ASSERT_EQ(hdmi(HDMI_HKI_SET_POWER_MODE, {2}), 0u);
  EXPECT_TRUE(g_commands.empty());
  ASSERT_EQ(hdmi(HDMI_HKI_SET_POWER_MODE, {0}), 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_SET_POWER_MODE, {0}), 0u);
  // An unknown mode is accepted with 0 and leaves the stored mode at 0, so the later change to 1
  // still counts as one.
  ASSERT_EQ(hdmi(HDMI_HKI_SET_POWER_MODE, {7}), 0u);
  EXPECT_EQ(g_hkd_hdmi.powerMode, 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_SET_POWER_MODE, {1}), 0u);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 1u);
  // Of the modes 2, 0, 0, 7, 1 two are changes: 0 issues 8 and stops the timer, 1 issues 7 and
  // starts it again.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{8, 7}));

  forget();
  ASSERT_EQ(hdmi(HDMI_HKI_GET_POWER_MODE, {}, 0, 3), 0u);
  const std::vector<disptest::Sent> replies = sent_by(4);
  ASSERT_EQ(replies.size(), 1u);
  // The reply is the request's word with slot 3 kept and the length raised from 0 to 1 for the
  // mode it carries.
  EXPECT_EQ(replies[0].word, hdmi_word(HDMI_HKI_GET_POWER_MODE, 1, 0, 3));
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{1}));
}

TEST_F(HdmiBoard, TheUnmuteRequestActsOnlyInManualModeWithAudioHeld) {
  init();
  // The held state is set by hand here; in use it comes from a loss of audio in manual mode, as
  // ManualUnmuteStopsAudioOnceAndHoldsItMuted shows.
  g_hkd_hdmi.audioHeld = 1;
  g_hkd_hdmi.audioState = 3;
  ASSERT_EQ(hdmi(HDMI_HKI_UNMUTE, {1}), 0u);  // automatic mode
  EXPECT_TRUE(g_commands.empty());
  ASSERT_EQ(hdmi(HDMI_HKI_SET_UNMUTE_MODE, {2, 1}), 0u);  // not the audio output
  EXPECT_EQ(g_hkd_hdmi.unmuteMode, 0u);
  // The first word selects the output, 1 being audio, and the second is the mode. Setting the mode
  // also drops a hold that is in force.
  ASSERT_EQ(hdmi(HDMI_HKI_SET_UNMUTE_MODE, {1, 1}), 0u);
  EXPECT_EQ(g_hkd_hdmi.unmuteMode, 1u);
  EXPECT_EQ(g_hkd_hdmi.audioHeld, 0u);
  // The mode change cleared the hold, so it is set again. Otherwise the next message would do
  // nothing for want of a hold, and its wrong output would go untested.
  g_hkd_hdmi.audioHeld = 1;
  ASSERT_EQ(hdmi(HDMI_HKI_UNMUTE, {2}), 0u);  // not the audio output
  EXPECT_TRUE(g_commands.empty());
  ASSERT_EQ(hdmi(HDMI_HKI_UNMUTE, {1}), 0u);
  // Command 2 is the one START issues for audio; with it the hold is dropped and audioState falls
  // from 3 to 0.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{2}));
  EXPECT_EQ(g_hkd_hdmi.audioHeld, 0u);
  EXPECT_EQ(g_hkd_hdmi.audioState, 0u);

  forget();
  ASSERT_EQ(hdmi(HDMI_HKI_GET_UNMUTE_MODE, {1}, 0, 2), 0u);
  ASSERT_EQ(hdmi(HDMI_HKI_GET_UNMUTE_MODE, {2}, 0, 2), 0u);  // no answer
  const std::vector<disptest::Sent> replies = sent_by(4);
  // Both requests return 0, but the one for output 2 sends no reply, so a caller must not take the
  // result as a promise of an answer.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].word, hdmi_word(HDMI_HKI_GET_UNMUTE_MODE, 1, 0, 2));
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{1}));
}

// Status and mask bytes as the receiver model latches them; the frame's
// display-event dispatch reads, acknowledges and hands them over.
TEST_F(HdmiBoard, PendingAndEnabledInterruptBitsBecomeFirmwareEvents) {
  init();
  struct Case {
    std::vector<uint32_t> raised;  // model events (byte (n - 1) / 8, bit (n - 1) % 8)
    uint8_t masks[7];
    std::vector<uint32_t> expected;
  };
  std::vector<uint32_t> all_raised;
  std::vector<uint32_t> first_52;
  for (uint32_t n = 1; n <= 56; ++n) all_raised.push_back(n);
  for (uint32_t n = 1; n <= 52; ++n) first_52.push_back(n);
  // In the second case events 3 and 7 are bits 2 and 6 of the first byte, mask 0x44, and 12 is bit
  // 3 of the second, mask 0x08. Events 53 to 56 are the upper half of the seventh byte: mask 0xF0
  // enables them, yet they give no event.
  const Case cases[] = {
      {all_raised, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, first_52},
      {{3, 7, 12, 53, 54, 55, 56}, {0x44, 0x08, 0, 0, 0, 0, 0xF0}, {3, 7, 12}},
      {{3, 7, 12}, {0x40, 0, 0, 0, 0, 0, 0}, {7}},
      {{49, 52}, {0, 0, 0, 0, 0, 0, 0x09}, {49, 52}},
      {{53, 56}, {0, 0, 0, 0, 0, 0, 0xFF}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    kernel([&] {
      for (uint32_t i = 0; i < 7; ++i) chip::write8(info()->regbase + 0xE041 + i, c.masks[i]);
      return 0;
    });
    for (uint32_t n : c.raised) chip::hdmi_rx::raise_event(n);
    g_events.clear();
    raise(0x200);
    EXPECT_EQ(g_events, c.expected);
    // The frame acknowledged what it read (of the seventh byte its low four bits).
    for (uint32_t n = 1; n <= 6; ++n) EXPECT_EQ(chip::hdmi_rx::pending(n), 0u) << n;
    EXPECT_EQ(chip::hdmi_rx::pending(7) & 0x0Fu, 0u);
    kernel([&] {
      // Clears what the case left latched, above all the upper four bits of the seventh byte,
      // which the frame does not acknowledge. Left alone they would carry over into the next case.
      for (uint32_t i = 0; i < 7; ++i) chip::write8(info()->regbase + 0xE031 + i, 0xFF);
      return 0;
    });
  }
  EXPECT_STREQ(GetHfwEventName(52), "HFW_HDMI_EVENT_B_CHANGE");
  // Event 14 has no name but is passed on with its neighbours in the first case above, so the name
  // lookup does not decide what reaches the firmware.
  EXPECT_STREQ(GetHfwEventName(14), "UNKNOWN");
  EXPECT_STREQ(GetHfwEventName(53), "UNKNOWN");
}

TEST_F(HdmiBoard, TheEventTableNumbersTheFirstFiftyTwoBits) {
  // Bits count from 0 and events from 1, which leaves 0 free to mean no event: bit 51 is event 52,
  // and bits 52 to 55 give 0.
  for (uint32_t b = 0; b < 56; ++b) EXPECT_EQ(HW_INT_TO_FW_INT_BITS[b], b < 52 ? b + 1 : 0u) << b;
}

TEST_F(HdmiBoard, MuteColoursGoToTheReceiverOnlyWhenActive) {
  auto colours = [] {
    return std::vector<uint32_t>{chip::hdmi_rx::read(0x4B), chip::hdmi_rx::read(0x4C), chip::hdmi_rx::read(0x4D)};
  };
  // Of the three calls the first comes before the start and the second names instance 1. Both
  // leave the colour registers at 0, and the third, which meets both conditions, fills them.
  kernel([&] {
    Hdmi_SetMuteColors(info(), 0, 128, 16, 128);
    return 0;
  });
  EXPECT_EQ(colours(), (std::vector<uint32_t>{0, 0, 0}));
  init();
  kernel([&] {
    Hdmi_SetMuteColors(info(), 1, 128, 16, 128);
    return 0;
  });
  EXPECT_EQ(colours(), (std::vector<uint32_t>{0, 0, 0}));
  kernel([&] {
    Hdmi_SetMuteColors(info(), 0, 128, 16, 128);
    return 0;
  });
  EXPECT_EQ(colours(), (std::vector<uint32_t>{128, 16, 128}));
}

TEST_F(HdmiBoard, GamutCallbackRegistrationTakesInstanceZeroOnly) {
  // The plus turns the lambda into a plain function pointer, the form the callback field holds and
  // can be compared with.
  auto cb = +[](tag_HKD_DEVICE_INFO*, uint32_t, uint8_t*) {};
  // These functions return 1 for success and 0 for refusal, the reverse of the parser's results.
  EXPECT_EQ(kernel([&] { return HkdHdmi_RegisterGamutChangeCallback(info(), 1, cb, 7); }), 0u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, nullptr);
  EXPECT_EQ(kernel([&] { return HkdHdmi_RegisterGamutChangeCallback(info(), 0, cb, 7); }), 1u);
  EXPECT_EQ(g_hkd_hdmi.gamutCallback, cb);
  EXPECT_EQ(g_hkd_hdmi.gamutCallbackData, 7u);
}

TEST_F(HdmiBoard, TheCoreResetWritesItsSequence) {
  // The writes made while the board was set up are dropped, since the sequence below is compared
  // from its first entry.
  chip::hdmi_rx::clear_writes();
  EXPECT_EQ(kernel([&] { return VyrAdc_HDMI_Init(info()); }), 1u);
  EXPECT_EQ(chip::reg_read(0x0868) & 0x100u, 0u);
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (uint32_t i = 0; i < chip::hdmi_rx::write_count(); ++i)
    writes.emplace_back(chip::hdmi_rx::write(i).index, chip::hdmi_rx::write(i).value);
  // The value written to register 0x08 is taken from the first write, and bit 0 alone is required
  // of it. In the comparison below that entry therefore checks the register and its place in the
  // order.
  const uint32_t e008 = writes.empty() ? 0 : writes[0].second;
  EXPECT_EQ(e008 & 1u, 1u);
  EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {0x08, e008}, {0x09, 0x11}, {0x05, 4}, {0x05, 0}, {0xB5, 1}, {0x137, 3}}));
}

// A reset bit that never reads back clear ends the wait with a failure
// instead of spinning with interrupts off; the debug-pin set-up then stops.
TEST_F(HdmiBoard, AReceiverStuckInResetIsGivenUpOn) {
  chip::hdmi_rx::hold_reset(true);
  chip::hdmi_rx::clear_writes();
  EXPECT_EQ(kernel([&] { return VyrAdc_HDMI_Init(info()); }), 0u);
  // The reset wait comes before the receiver writes of the sequence, so giving up leaves the
  // receiver's registers untouched.
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  // The message still returns 0 when the reset fails; the missing writes are the sign that the
  // set-up stopped.
  ASSERT_EQ(hdmi(HDMI_HKI_DEBUG_PIN), 0u);
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
  chip::hdmi_rx::hold_reset(false);
  ASSERT_EQ(hdmi(HDMI_HKI_DEBUG_PIN), 0u);
  EXPECT_EQ(chip::hdmi_rx::read(0x127), 0xF9u);
  EXPECT_EQ(chip::hdmi_rx::read(0x129), 0x1Fu);
  // The core reset leaves 3 in this register, so the 0 shows that the debug-pin set-up went on
  // past the reset and wrote its own value.
  EXPECT_EQ(chip::hdmi_rx::read(0x137), 0u);
  EXPECT_EQ(chip::reg_read(0x2768) >> 30, 2u);
  // The mask picks out the bits under test and ignores the rest of the register. Here bits 31, 30,
  // 25 and 4 must be set and bit 24 clear; in the next check bit 20 must be set and bits 7 and 6
  // clear.
  EXPECT_EQ(chip::reg_read(0x276C) & 0xC3000010u, 0xC2000010u);
  EXPECT_EQ(chip::reg_read(0x0ACC) & 0x1000C0u, 0x100000u);
  EXPECT_EQ(chip::reg_read(0x26D4) & 0x200u, 0u);
}

}  // namespace

// ---- Information reports ---------------------------------------------------------------------

namespace {

// Calls the service's notification entry directly, as the firmware would, on a started receiver.
// Start-up messages are forgotten in SetUp, so infos() holds what the test itself caused.
class HdmiInfo : public HdmiBoard {
 protected:
  void SetUp() override {
    HdmiBoard::SetUp();
    init();
    forget();
  }
  // The type that data points to depends on the code: a structure for video, audio, status and
  // gamut, a single word for a loss, raw bytes for packets, and null for the ACP loss.
  void notify(uint32_t code, void* data) {
    kernel([&] {
      HkdHdmi_Notify(info(), 0, code, data, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_hkd_hdmi)));
      return 0;
    });
  }
  static HFW_HDMI_VIDEO_INFO video(uint32_t colorimetry) {
    HFW_HDMI_VIDEO_INFO v{};
    v.hTotal = 2200;
    v.vTotal = 1125;
    v.pixelClock = 60000;
    v.activePixels = 1920;
    v.activeLines = 1080;
    v.syncFlags = 5;
    v.colourSpace = 1;
    v.colorimetry = colorimetry;
    v.colourDepth = 10;
    v.pictureAspect = 2;
    v.activeFormat = 3;
    v.barInfo = 1;
    v.scanInfo = 2;
    v.scaling = 3;
    v.valid = 1;
    return v;
  }
  std::vector<disptest::Sent> infos() { return sent_by(4); }
};

TEST_F(HdmiInfo, VideoInformationIsSentWithItsMappedFields) {
  struct Case {
    uint32_t colorimetry;
    uint32_t mapped;
  };
  // Codes 0, 1 and 2 are renumbered to 2, 0 and 1, while 3 and 4 pass unchanged.
  for (const Case& c : {Case{0, 2}, Case{1, 0}, Case{2, 1}, Case{3, 3}, Case{4, 4}}) {
    SCOPED_TRACE(c.colorimetry);
    forget();
    HFW_HDMI_VIDEO_INFO v = video(c.colorimetry);
    notify(HFW_HDMI_NOTIFY_VIDEO_INFO, &v);
    const auto s = infos();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].word, 0x80000000u | 4u << 21 | HDMI_HKI_INFO << 5 | 18u);
    // Word 0 is the kind of report, 1 for video, and the totals, active sizes and pixel clock pass
    // unchanged. Other fields are recoded: depth 10 becomes 1, colour space 1 becomes 2 and active
    // format 3 becomes 4. The chip library test below reads the same fields by name.
    EXPECT_EQ(s[0].payload,
              (std::vector<uint32_t>{1, 1, 0, 1, c.mapped, 1, 2, 2200, 1125, 1920, 1080, 60000, 2, 4, 1, 2, 3, 0}));
  }
  EXPECT_EQ(g_hkd_hdmi.videoState, 0u);
  EXPECT_EQ(g_hkd_hdmi.videoInfoSeen, 1u);
  // A horizontal total below 10 is no video.
  forget();
  HFW_HDMI_VIDEO_INFO v = video(1);
  // Nothing is sent for such a picture, but the state goes back from 0 to 1, so the service does
  // remember that video is gone.
  v.hTotal = 9;
  notify(HFW_HDMI_NOTIFY_VIDEO_INFO, &v);
  EXPECT_TRUE(infos().empty());
  EXPECT_EQ(g_hkd_hdmi.videoState, 1u);
}

TEST_F(HdmiInfo, LossesAreSentOnlyWhenTheyRaiseTheState) {
  // The start leaves audioState at 1, and a loss is sent when its reason is above the state.
  // Without this line the first loss, with reason 1, would raise nothing and one message would be
  // missing.
  g_hkd_hdmi.audioState = 0;
  uint32_t reason = 1;
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);  // the same: nothing
  reason = 2;
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  const auto s = infos();
  ASSERT_EQ(s.size(), 2u);
  // Kind 0 is audio, and word 9 carries the mute reason. The format words are zero in a loss.
  EXPECT_EQ(s[0].payload, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(s[1].payload[9], 2u);
  EXPECT_TRUE(g_commands.empty());  // automatic unmute: audio not stopped
}

TEST_F(HdmiInfo, ManualUnmuteStopsAudioOnceAndHoldsItMuted) {
  ASSERT_EQ(hdmi(HDMI_HKI_SET_UNMUTE_MODE, {1, 1}), 0u);
  g_hkd_hdmi.audioState = 0;
  uint32_t reason = 1;
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  reason = 2;
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  // The first loss stops audio and takes the hold. The second has a higher reason, but audio is
  // already held, so no second stop goes out.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{HFW_HDMI_COMMAND_AUDIO_STOP}));
  HFW_HDMI_AUDIO_INFO a{};
  a.sampleRate = 48000;
  a.n = 6144;
  a.cts = 74250;
  a.codingType = 1;
  a.valid = 1;
  forget();
  notify(HFW_HDMI_NOTIFY_AUDIO_INFO, &a);
  auto s = infos();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].payload[1], 48000u);
  EXPECT_EQ(s[0].payload[2], 6144u);
  EXPECT_EQ(s[0].payload[3], 74250u);
  // The new format is reported in full, yet the mute word is 3, the held state: in manual mode
  // sound that comes back stays muted until the unmute request.
  EXPECT_EQ(s[0].payload[9], 3u);
  // The unmute restarts audio and reports nothing.
  forget();
  ASSERT_EQ(hdmi(HDMI_HKI_UNMUTE, {1}), 0u);
  EXPECT_EQ(g_hkd_hdmi.audioState, 0u);
  EXPECT_TRUE(infos().empty());
}

TEST_F(HdmiInfo, AnIdenticalStatusSendsNothing) {
  HFW_HDMI_SYSTEM_STATUS st{0x6B, 1};  // sync, clock, port 0 (bit 3), signal, HDMI
  notify(HFW_HDMI_NOTIFY_SYSTEM_STATUS, &st);
  notify(HFW_HDMI_NOTIFY_SYSTEM_STATUS, &st);
  auto s = infos();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].word, 0x80000000u | 4u << 21 | HDMI_HKI_INFO << 5 | 5u);
  // Word 0 is kind 3, a status; word 1 is port code 2 for port 0; the last word is the link state
  // 0x7.
  EXPECT_EQ(s[0].payload, (std::vector<uint32_t>{3, 2, 1, 1, 0x7}));
  EXPECT_NE(g_hkd_hdmi.acquireStartMs, 0u);
}

TEST_F(HdmiInfo, GamutPacketsAlternateBuffersStartingWithOne) {
  // The callback is a plain function pointer and cannot capture, so the list must be static. It is
  // cleared because it would outlive a repeated run of the test.
  static std::vector<uint8_t*> seen;
  seen.clear();
  kernel([&] {
    return HkdHdmi_RegisterGamutChangeCallback(
        info(), 0, +[](tag_HKD_DEVICE_INFO*, uint32_t, uint8_t* p) { seen.push_back(p); }, 0);
  });
  HFW_HDMI_GAMUT_INFO g{};
  for (uint32_t i = 0; i < 31; ++i) g.packet[i] = static_cast<uint8_t>(0x10 + i);
  notify(HFW_HDMI_NOTIFY_GAMUT, &g);
  EXPECT_EQ(g_hkd_hdmi.gamutIndex, 1u);
  // A buffer starts with the count 28, followed by the first 28 of the packet's 31 bytes.
  EXPECT_EQ(g_hkd_hdmi.gamutPacket[1][0], 28u);
  EXPECT_EQ(std::memcmp(&g_hkd_hdmi.gamutPacket[1][1], g.packet, 28), 0);
  notify(HFW_HDMI_NOTIFY_GAMUT, &g);
  EXPECT_EQ(g_hkd_hdmi.gamutIndex, 0u);
  // The callback is given the address of the buffer inside the control block. Since the buffers
  // alternate, the next packet does not overwrite the one just handed over, but the one after it
  // does.
  EXPECT_EQ(seen, (std::vector<uint8_t*>{g_hkd_hdmi.gamutPacket[1], g_hkd_hdmi.gamutPacket[0]}));
  EXPECT_TRUE(infos().empty());
}

TEST_F(HdmiInfo, PacketsAndTheAcpLossAreSent) {
  uint8_t packet[31];
  for (uint32_t i = 0; i < 31; ++i) packet[i] = static_cast<uint8_t>(i + 1);
  for (uint32_t code : {10u, 11u, 12u, 13u}) notify(code, packet);
  notify(HFW_HDMI_NOTIFY_ACP_LOST, nullptr);
  // The equaliser's notice is not one the service reports: logged, nothing sent.
  HFW_HDMI_EQ_INFO eq{};
  notify(HFW_HDMI_NOTIFY_EQ, &eq);
  const auto s = infos();
  ASSERT_EQ(s.size(), 5u);
  // Notifications 10, 11, 12 and 13 become packet kinds 1, 3, 4 and 2, so the kind cannot be
  // computed as an offset from the code.
  const uint32_t kinds[4] = {1, 3, 4, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s[i].word & 0x1F, 10u);
    // Ten words are the report kind 6, the packet kind and eight words for the packet: 31 bytes
    // need 32, and the spare last byte is not compared.
    ASSERT_EQ(s[i].payload.size(), 10u);
    EXPECT_EQ(s[i].payload[0], 6u);
    EXPECT_EQ(s[i].payload[1], kinds[i]);
    EXPECT_EQ(std::memcmp(&s[i].payload[2], packet, 31), 0);
  }
  EXPECT_EQ(s[4].payload, (std::vector<uint32_t>{7}));
}

TEST_F(HdmiInfo, AnInformationRequestIsAnsweredInEighteenWords) {
  // Type 9 stands for a type without a report of its own. It is answered like the others, with its
  // number in word 0 and the request's slot in the message word.
  for (uint32_t type : {0u, 1u, 3u, 4u, 9u}) {
    SCOPED_TRACE(type);
    forget();
    ASSERT_EQ(hdmi(HDMI_HKI_INFO_RQST, {type}, 0, 5), 0u);
    const auto s = infos();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].word, hdmi_word(HDMI_HKI_INFO_RQST, 18, 0, 5));
    ASSERT_EQ(s[0].payload.size(), 18u);
    EXPECT_EQ(s[0].payload[0], type);
  }
  forget();
  ASSERT_EQ(hdmi(HDMI_HKI_INFO_RQST, {0}, 1, 5), 0u);  // another instance: nothing
  EXPECT_TRUE(infos().empty());
}

}  // namespace

// ---- Through the chip library's receiver control ------------------------------------------------------

namespace {

// The receiver control open in this process with a callback for every
// information bit: what the service sends reaches the shared records and
// the callbacks on the process's collecting thread.
class HdmiToChipLibrary : public HdmiInfo {
 protected:
  void SetUp() override {
    HdmiInfo::SetUp();
    // A fatal failure in the base SetUp ends that function alone, so it has to be asked for here
    // before the library is opened on a board that did not start.
    if (HasFatalFailure()) return;
    uint32_t exists = 0;
    ASSERT_EQ(HwlHdmi_Open(&h_, ctx_, HWL_HDMI_NAME_0, 0, &exists), 0);
    ASSERT_EQ(HwlHdmi_InfoNotify(h_, hdmitest::Callbacks::callback, cb_.cookie(), kHdmiInfoEventMask, -1), 0);
    g_commands.clear();
    forget();
  }
  void TearDown() override {
    if (h_) {
      // The callback is withdrawn before the handle is closed and before cb_ is destroyed, because
      // calls arrive on another thread. A failed open leaves h_ null, and there is nothing to
      // undo.
      HwlHdmi_InfoNotify(h_, nullptr, nullptr, kHdmiInfoEventMask, -1);
      HwlHdmi_Close(h_);
    }
    HdmiInfo::TearDown();
  }
  // The record the last call of an event bit pointed at (in the chip's
  // shared frame block).
  template <typename T>
  const T* record_of(uint32_t bit) {
    const T* r = nullptr;
    for (const auto& c : cb_.calls()) {
      // The loop keeps the last match. The record is shared and later reports overwrite it, so it
      // shows the newest contents and not those at the time of the call. The result may be null,
      // and callers check it before use.
      if (c.bit == bit) r = static_cast<const T*>(c.record);
    }
    EXPECT_NE(r, nullptr) << "no call of bit " << bit;
    return r;
  }
  // The n-th call (from 1), once it came.
  hdmitest::Callbacks::Call call(size_t n) {
    EXPECT_TRUE(cb_.wait_for(n)) << "call " << n << " did not come";
    const auto calls = cb_.calls();
    // After a timeout an empty call is returned instead of indexing past the end, so the test
    // reports the failure and can go on.
    return calls.size() >= n ? calls[n - 1] : hdmitest::Callbacks::Call{};
  }
  std::vector<uint32_t> bits() {
    std::vector<uint32_t> out;
    for (const auto& c : cb_.calls()) out.push_back(c.bit);
    return out;
  }

  HWL_HANDLE h_ = nullptr;
  hdmitest::Callbacks cb_;
};

TEST_F(HdmiToChipLibrary, ScriptedNotificationsReachTheCallbacksWithTheirMappedFields) {
  struct Case {
    uint32_t colorimetry;
    uint32_t mapped;
  };
  size_t n = 0;
  for (const Case& c : {Case{0, 2}, Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.colorimetry);
    HFW_HDMI_VIDEO_INFO v = video(c.colorimetry);
    notify(HFW_HDMI_NOTIFY_VIDEO_INFO, &v);
    // Waiting for the call before the next notification matters: the next picture would overwrite
    // the shared record while its fields are being checked.
    const auto got = call(++n);
    EXPECT_EQ(got.component, 0x00040000u);
    EXPECT_EQ(got.bit, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE);
    ASSERT_NE(got.record, nullptr);
    const HdmiVideoInfo& r = *static_cast<const HdmiVideoInfo*>(got.record);
    EXPECT_EQ(r.colorimetry, c.mapped);
    EXPECT_EQ(r.interlace, 1u);
    EXPECT_EQ(r.colorDepth, 1u) << "10 bits";
    EXPECT_EQ(r.stream, 2u) << "YCbCr 4:2:2";
    EXPECT_EQ(r.hCount, 2200u);
    EXPECT_EQ(r.vCount, 1125u);
    EXPECT_EQ(r.hCountActive, 1920u);
    EXPECT_EQ(r.vCountActive, 1080u);
    EXPECT_EQ(r.pixelRate, 60000u);
    EXPECT_EQ(r.aspectRatio, HWL_HDMI_ASPECT_RATIO_16_9);
    EXPECT_EQ(r.activeAspectRatio, 4u);
    EXPECT_EQ(r.barInfo, 1u);
    EXPECT_EQ(r.scanInfo, 2u);
    EXPECT_EQ(r.scaling, 3u);
    EXPECT_EQ(r.muteStatus, 0u);
  }

  // Sound, then its loss twice (the second sends nothing), a status twice
  // (the same: nothing), a packet, and the ACP loss, whose bare event comes
  // last: what arrives in between is all that was sent.
  HFW_HDMI_AUDIO_INFO a{};
  a.sampleRate = 44100;
  a.n = 6272;
  a.cts = 74250;
  a.codingType = 1;
  a.valid = 1;
  notify(HFW_HDMI_NOTIFY_AUDIO_INFO, &a);
  uint32_t reason = 1;
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  notify(HFW_HDMI_NOTIFY_AUDIO_MUTED, &reason);
  HFW_HDMI_SYSTEM_STATUS st{0x6B, 1};
  notify(HFW_HDMI_NOTIFY_SYSTEM_STATUS, &st);
  notify(HFW_HDMI_NOTIFY_SYSTEM_STATUS, &st);
  uint8_t packet[31];
  for (uint32_t i = 0; i < 31; ++i) packet[i] = static_cast<uint8_t>(0x80 + i);
  notify(HFW_HDMI_NOTIFY_AVI, packet);
  notify(HFW_HDMI_NOTIFY_ACP_LOST, nullptr);
  // The count n is 3 after the pictures, and five more calls are due: sound, one loss, one status,
  // the packet and the ACP loss. The eighth is thus the last, and the two repeated notifications
  // add none.
  const auto last = call(n + 5);
  EXPECT_EQ(last.bit, HWL_HDMI_INFO_EVENT);
  EXPECT_EQ(last.record, nullptr);
  EXPECT_EQ(bits(), (std::vector<uint32_t>{2, 2, 2, HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE,
                                           HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE, HWL_HDMI_INFO_STATUS_CHANGE,
                                           HWL_HDMI_INFO_FILTER_RAW_PACKET, HWL_HDMI_INFO_EVENT}));
  const auto* audio = record_of<HdmiAudioInfo>(HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE);
  const auto* status = record_of<HdmiStatusInfo>(HWL_HDMI_INFO_STATUS_CHANGE);
  const auto* raw = record_of<HdmiRawPacket>(HWL_HDMI_INFO_FILTER_RAW_PACKET);
  ASSERT_TRUE(audio && status && raw);
  // The loss report has zero format words, and it replaced the 44100 of the sound report in the
  // same record.
  EXPECT_EQ(audio->fsFreq, 0u) << "the loss came after the sound";
  EXPECT_EQ(audio->muteStatus, 1u);
  EXPECT_EQ(status->activePort, 2u);
  EXPECT_EQ(status->mode, 1u) << "HDMI";
  EXPECT_EQ(status->state, 0x7u);
  EXPECT_EQ(raw->rawKind, 1u);
  EXPECT_EQ(raw->rawLength, 19u);
  EXPECT_EQ(std::memcmp(raw->rawData, packet, 31), 0);
}

// The request goes to the service and its 18-word answer is stored: a
// shorter answer would be refused by the record's form.
TEST_F(HdmiToChipLibrary, AnInformationRequestIsAnsweredInEighteenWords) {
  void* record = nullptr;
  // The library asks by event bit, where 2 is video and 1 is status; the service's own report
  // numbers for them are 1 and 3.
  ASSERT_EQ(HwlHdmi_InfoGet(h_, 2, &record), 0);
  ASSERT_NE(record, nullptr);
  const auto* video_record = static_cast<const HdmiVideoInfo*>(record);
  const auto replies = infos();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].word & 0x1F, 18u);
  EXPECT_EQ(replies[0].payload.size(), 18u);
  // This is the videoState of 1 that the start sets, since no picture has been notified yet.
  EXPECT_EQ(video_record->muteStatus, 1u) << "no video yet";
  EXPECT_EQ(video_record->hCount, 0u);
  forget();
  ASSERT_EQ(HwlHdmi_InfoGet(h_, 1, &record), 0);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(infos().size(), 1u);
  EXPECT_EQ(infos()[0].word & 0x1F, 18u);
  EXPECT_EQ(static_cast<const HdmiStatusInfo*>(record)->mode, 2u) << "no link";
}

// A source on the receiver model, brought up by the firmware's own
// heartbeat as the idle task runs it: its status, picture and AVI
// InfoFrame reach the callbacks with the fields mapped (a BT.709 source).
TEST_F(HdmiToChipLibrary, ASourceOnTheReceiverModelReachesTheCallbacksThroughTheFirmware) {
  chip::hdmi_rx::set_video(hdmitest::k720p);
  hdmitest::send_packet(HFW_HDMI_AVI_BUFFER, hdmitest::avi_infoframe({0, 1, 0, 2, 2, 2, 8, 0, 0, 0, 0, 4, 0, 0, 0}));
  ASSERT_EQ(hdmi(HDMI_HKI_START, {3}), 0u);
  chip::hdmi_rx::set_port(0, {true, true, true, true, true});
  // Heartbeats run until three messages have gone out. The limit of 400 ends the loop if the link
  // does not come up, and the wait below then fails instead of the test hanging.
  for (int i = 0; i < 400 && infos().size() < 3; ++i) {
    kernel([&] {
      HkdHdmi_Timer(info(), 8);
      return 0;
    });
  }
  // The messages have been sent by now, but the callbacks run on the collecting thread and may
  // still be on their way.
  ASSERT_TRUE(cb_.wait_for(3));
  const std::vector<uint32_t> all = bits();
  ASSERT_GE(all.size(), 3u);
  // The order of the first three is fixed: status, picture, packet. Further reports may follow and
  // are not compared.
  const std::vector<uint32_t> first(all.begin(), all.begin() + 3);
  EXPECT_EQ(first, (std::vector<uint32_t>{HWL_HDMI_INFO_STATUS_CHANGE, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE,
                                          HWL_HDMI_INFO_FILTER_RAW_PACKET}));
  const auto* vp = record_of<HdmiVideoInfo>(HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE);
  const auto* status = record_of<HdmiStatusInfo>(HWL_HDMI_INFO_STATUS_CHANGE);
  const auto* raw = record_of<HdmiRawPacket>(HWL_HDMI_INFO_FILTER_RAW_PACKET);
  ASSERT_TRUE(vp && status && raw);
  const HdmiVideoInfo& v = *vp;
  EXPECT_EQ(v.hCount, 1650u);
  EXPECT_EQ(v.vCount, 750u);
  EXPECT_EQ(v.hCountActive, 1280u);
  EXPECT_EQ(v.vCountActive, 720u);
  EXPECT_EQ(v.colorimetry, 1u) << "BT.709";
  EXPECT_EQ(v.aspectRatio, HWL_HDMI_ASPECT_RATIO_16_9);
  EXPECT_EQ(v.stream, 0u) << "RGB";
  EXPECT_EQ(v.muteStatus, 0u);
  EXPECT_EQ(status->activePort, 2u) << "port 0";
  EXPECT_EQ(status->mode, 1u) << "HDMI";
  EXPECT_EQ(raw->rawKind, 1u) << "the AVI InfoFrame";
  // 0x82 is the type byte that opens an AVI InfoFrame, so the packet is stored from its header on.
  EXPECT_EQ(raw->rawData[0], 0x82u);
}

}  // namespace
