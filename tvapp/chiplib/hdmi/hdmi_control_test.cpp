// HDMI receiver control on the host board: enables before and after start,
// start and stop, connections to stream interfaces and the video capture
// with the audio path's and the stream interface's empty steps, the debug
// connection, the port, and the exchanges that wait for the kernel side's
// reply on the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "hwaccess/lld/door/lld_kobj.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/hdmi/hdmi_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

namespace {

using hdmitest::HdmiBoard;
using hdmitest::Message;

// Keeps the low 32 bits of a pointer, because the step journal records arguments as 32-bit words.
// For a handle made by fake() the round trip is exact: fake(0x0E000100) comes back as 0x0E000100.
// A real pointer such as context_ is compared by its low half only on a 64-bit host.
uint32_t word_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
HWL_HANDLE fake(uint32_t value) { return reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(value)); }

// Callers asleep on the reply events of a component's requests.
uint32_t reply_waiters(uint32_t component) {
  HkCpu cpu;
  uint32_t n = 0;
  for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
    const lld_event_entry& e = lld_event_table()[i];
    // Entries in state -1 are skipped. The mask drops the key's low byte, so sleepers count
    // whatever that byte holds, as long as the rest of the key belongs to the component.
    if (e.state != -1 && (e.key & 0xFFFFFF00u) == HkdReplyEventKey(component << 8)) n += e.wq.sleepers;
  }
  return n;
}

using vyrtest::eventually;

// Opening the handle may itself send messages and record steps, so both logs are emptied after it.
// Each test can then count from zero and sees just its own traffic.
class HdmiControl : public HdmiBoard {
 protected:
  void SetUp() override {
    HdmiBoard::SetUp();
    h_ = open_hdmi();
    hdmitest::clear();
    steps::clear();
  }
  HWL_HANDLE h_ = nullptr;
};

TEST_F(HdmiControl, EnablesWhileStoppedSendNothingAndStartStartsThem) {
  // Mask 3 joins audio (1) and video (2). While stopped, the call only records the two flags,
  // which HwlHdmi_Start later sends as one mask in a single message.
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, 3, 1), 0);
  EXPECT_TRUE(hdmitest::messages().empty());
  uint32_t on = 0;
  EXPECT_EQ(HwlHdmi_IsOutputEnabled(h_, HWL_HDMI_OUTPUT_AUDIO, &on), 0);
  EXPECT_EQ(on, 1u);
  // The query takes one output at a time, so the mask 3 that EnableOutput accepts is refused here.
  EXPECT_EQ(HwlHdmi_IsOutputEnabled(h_, 3, &on), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_IsOutputEnabled(h_, HWL_HDMI_OUTPUT_VIDEO, nullptr), HWL_ERROR_NULL_POINTER);

  EXPECT_EQ(HwlHdmi_Start(h_), 0);
  auto m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x80800041u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{3});
  EXPECT_EQ(HwlHdmi_Start(h_), 0);
  EXPECT_EQ(hdmitest::messages().size(), 1u) << "started already";

  EXPECT_EQ(HwlHdmi_Stop(h_), 0);
  m = hdmitest::messages_of(HDMI_HKI_STOP);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{3});
  // The enables are kept: the next start restarts both.
  EXPECT_EQ(HwlHdmi_Start(h_), 0);
  // The log was not cleared since the first start, so the count is two: that one and this restart.
  // The repeated start in between added none.
  EXPECT_EQ(hdmitest::messages_of(HDMI_HKI_START).size(), 2u);

  // While started, a change of enable starts or stops that output at once.
  hdmitest::clear();
  // The second disable finds the output already off and sends nothing, so these three calls leave
  // two messages, a stop and a start, each with video's mask 2 alone.
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_VIDEO, 0), 0);
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_VIDEO, 0), 0);
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_VIDEO, 1), 0);
  m = hdmitest::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].command(), HDMI_HKI_STOP);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{2});
  EXPECT_EQ(m[1].command(), HDMI_HKI_START);
  EXPECT_EQ(m[1].words(), std::vector<uint32_t>{2});
  // Masks run from 1 to 3. 7 contains both valid bits but is refused whole because of the extra
  // bit 4; nothing of it is applied.
  for (uint32_t mask : {0u, 4u, 7u}) EXPECT_EQ(HwlHdmi_EnableOutput(h_, mask, 1), HWL_ERROR_BAD_PARAMETER) << mask;
  EXPECT_EQ(HwlHdmi_EnableOutput(nullptr, 1, 1), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(HdmiControl, AudioStartsOnlyWithSomethingToFeed) {
  // Only video is enabled before the start. The refusal below belongs to enabling audio while
  // started: the first test enables both outputs while stopped, with no connection, and gets 0.
  ASSERT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_VIDEO, 1), 0);
  ASSERT_EQ(HwlHdmi_Start(h_), 0);
  hdmitest::clear();
  // Started, no audio connection, no debug connection.
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_AUDIO, 1), 15);
  // Preset to 7, a value the query does not return, so the 0 read below must have been written by
  // the call.
  uint32_t on = 7;
  ASSERT_EQ(HwlHdmi_IsOutputEnabled(h_, HWL_HDMI_OUTPUT_AUDIO, &on), 0);
  EXPECT_EQ(on, 0u) << "the flag is unchanged";
  EXPECT_TRUE(hdmitest::messages().empty());

  // With a stream interface in slot 0 its FIFO starts first; a FIFO that
  // does not start refuses the enable.
  HWL_HANDLE si = fake(0x0E000100);
  ASSERT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), 0);
  hdmitest::clear();
  // The prepared answer serves one call only. The first enable gets the FIFO's 7 back unchanged
  // and sends no start message; the second enable meets a FIFO that starts.
  steps::answer_once("FwAfo_Fifo_StartStream", 7);
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_AUDIO, 1), 7);
  EXPECT_TRUE(hdmitest::messages().empty());
  // This also shows that the failed attempt left the audio flag off: enabling an output that is
  // already on would send no message, and one is expected below.
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_AUDIO, 1), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("FwAfo_Fifo_StartStream", &e));
  EXPECT_EQ(e.words[0], word_of(context_));
  EXPECT_EQ(e.words[1], 0u);
  EXPECT_EQ(e.words[2], 0u);
  EXPECT_EQ(e.words[3], 5u) << "slot 0 feeds audio FIFO 5";
  auto m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x80800041u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{1});

  // Disabling stops the FIFO, drained.
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_AUDIO, 0), 0);
  ASSERT_TRUE(steps::last("FwAfo_Fifo_StopStream", &e));
  EXPECT_EQ(e.words[1], 5u);
  EXPECT_EQ(e.words[2], 1u);
  // Slot 0 has to be empty again before the debug part, or the enable at the end could succeed
  // through the stream interface instead of the debug connection.
  ASSERT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), 0);

  // A debug connection lets audio start without a stream interface.
  HdmiDbgConnect dbg{};
  dbg.mode = 0;
  dbg.enable = 1;
  ASSERT_EQ(HwlHdmi_DbgConnect(h_, &dbg, fake(0x10000001), fake(0x0B000001)), 0);
  EXPECT_EQ(HwlHdmi_EnableOutput(h_, HWL_HDMI_OUTPUT_AUDIO, 1), 0);
}

// Each connect runs the stream interface step, then the router step, then the message to the
// kernel side, and records the handle in the lowest free slot. Disconnecting looks the handle up
// and frees its slot.
TEST_F(HdmiControl, AudioConnectionsTakeTwoSlotsThroughTheStreamInterfaceAndTheRouter) {
  HWL_HANDLE si[3] = {fake(0x0E000100), fake(0x0E000200), fake(0x0E000300)};
  // The buffer index 9 differs from both slot numbers, so passing it where Ar_AttachEx expects the
  // slot would show in the six words compared below.
  const uint32_t index = 9;
  steps::output("Si_GetStreamBufferIndexFromHandle", 1, &index, sizeof index);
  for (uint32_t slot = 0; slot < 2; ++slot) {
    ASSERT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si[slot]), 0);
    steps::Entry e{};
    ASSERT_TRUE(steps::last("Si_SourceConnect", &e));
    EXPECT_EQ(e.words[0], word_of(si[slot]));
    EXPECT_EQ(e.words[1], static_cast<uint32_t>(HWL_HDMI));
    EXPECT_EQ(e.words[2], slot);
    ASSERT_TRUE(steps::last("Ar_AttachEx", &e));
    EXPECT_EQ(e.count, 6u);
    const uint32_t expect[6] = {word_of(context_), HWL_HDMI, word_of(h_), HWL_SI, word_of(si[slot]), slot};
    EXPECT_EQ(std::memcmp(e.words, expect, sizeof expect), 0) << "slot " << slot;
    EXPECT_EQ(shared()->audio_connection[slot], si[slot]);
  }
  auto m = hdmitest::messages_of(HDMI_HKI_CONNECT);
  ASSERT_EQ(m.size(), 2u);
  // The payload is the output, the module on the other end and the slot: 1 for audio, 14 for
  // HWL_SI, then slot 0 or 1.
  EXPECT_EQ(m[0].words(), (std::vector<uint32_t>{1, 14, 0}));
  EXPECT_EQ(m[1].words(), (std::vector<uint32_t>{1, 14, 1}));

  // Both slots are taken, so a third stream interface gets 19 and the two existing connections
  // stay.
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si[2]), 19);
  EXPECT_TRUE(console_.contains("HwlHdmi_ConnectOutput: No audio connections available\n"));

  // Refused arguments, nothing changed.
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, 3, HWL_SI, si[2]), HWL_ERROR_BAD_PARAMETER);
  // Audio pairs only with HWL_SI and video only with HWL_VC. A swapped pair is a bad argument,
  // while an output mask of 3 is a bad parameter.
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_VC, si[2]), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_SI, si[2]), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlHdmi_ConnectOutput(nullptr, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, si[2]), HWL_ERROR_INVALID_HANDLE);

  // Disconnecting: the slot's handle only.
  hdmitest::clear();
  steps::clear();
  // si[2] was refused above and holds no slot, so it cannot be disconnected. The single message
  // counted below shows that neither refused call sent anything.
  EXPECT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si[2]), 15);
  EXPECT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, nullptr), 15);
  EXPECT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si[1]), 0);
  m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].command(), HDMI_HKI_DISCONNECT);
  EXPECT_EQ(m[0].words(), (std::vector<uint32_t>{1, 14, 1}));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ar_DetachEx", &e));
  // The detach words follow the layout of the attach: handle in word 4, slot in word 5. The
  // journal was cleared before, so this entry comes from the disconnect.
  EXPECT_EQ(e.words[4], word_of(si[1]));
  EXPECT_EQ(e.words[5], 1u);
  ASSERT_TRUE(steps::last("Si_SourceDisconnect", &e));
  EXPECT_EQ(e.words[0], word_of(si[1]));
  EXPECT_EQ(shared()->audio_connection[1], nullptr);
  // The freed slot is taken again.
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si[2]), 0);
  EXPECT_EQ(shared()->audio_connection[1], si[2]);
}

// Covers a failure at each step of an audio connect. The order is buffer index, stream interface,
// router; a failed step must undo what came before it, leave the slot empty and send no message.
TEST_F(HdmiControl, AFailedRouteLeavesNoStreamInterfaceConnected) {
  HWL_HANDLE si = fake(0x0E000100);
  steps::answer_once("Ar_AttachEx", 8);
  // The router's own code 8 does not reach the caller, who gets the general driver error. The
  // FIFO's code, in contrast, is passed through when audio is enabled.
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), HWL_ERROR_CORE_DRIVER);
  EXPECT_TRUE(console_.contains("HwlHdmi_ConnectOutput: Could not connect FwAr \n"));
  EXPECT_EQ(steps::count("Si_SourceConnect"), 1u);
  ASSERT_EQ(steps::count("Si_SourceDisconnect"), 1u) << "the stream interface connected first is disconnected";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Si_SourceDisconnect", &e));
  EXPECT_EQ(e.words[0], word_of(si));
  EXPECT_EQ(shared()->audio_connection[0], nullptr);
  EXPECT_TRUE(hdmitest::messages().empty());

  // A refused stream-interface connect goes no further; a buffer index that
  // cannot be read goes nowhere at all.
  steps::clear();
  steps::answer_once("Si_SourceConnect", 8);
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), HWL_ERROR_CORE_DRIVER);
  // The journal was cleared, so zero means this attempt stopped at the refused step. Nothing had
  // been connected, hence there is no disconnect either.
  EXPECT_EQ(steps::count("Ar_AttachEx"), 0u);
  EXPECT_EQ(steps::count("Si_SourceDisconnect"), 0u);
  steps::answer_once("Si_GetStreamBufferIndexFromHandle", 3);
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, si), HWL_ERROR_INVALID_HANDLE);
  // Still one, from the attempt before: with the index unreadable, the stream interface is not
  // asked at all.
  EXPECT_EQ(steps::count("Si_SourceConnect"), 1u);
  EXPECT_EQ(shared()->audio_connection[0], nullptr);
}

// Video has a single connection: a second capture gets 16 while it is held, and disconnecting
// needs the very handle that was connected, otherwise 15.
TEST_F(HdmiControl, TheVideoOutputHasOneCaptureConnection) {
  HWL_HANDLE vc = fake(0x14000001);
  ASSERT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, vc), 0);
  EXPECT_EQ(HwlHdmi_ConnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, fake(0x14000002)), 16);
  EXPECT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, fake(0x14000002)), 15);
  EXPECT_EQ(HwlHdmi_DisconnectOutput(h_, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, vc), 0);
  auto m = hdmitest::messages();
  // Four calls, two messages: the refused connect and the refused disconnect send nothing.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].word, 0x80800083u);
  // Same layout as for audio: output 2, module 20 for HWL_VC, and slot 0, the only one video has.
  EXPECT_EQ(m[0].words(), (std::vector<uint32_t>{2, 20, 0}));
  EXPECT_EQ(m[1].words(), (std::vector<uint32_t>{2, 20, 0}));
  EXPECT_EQ(m[1].command(), HDMI_HKI_DISCONNECT);
  // The capture connection involves neither the stream interface nor the router; it is made by the
  // message alone.
  EXPECT_EQ(steps::count("Si_SourceConnect") + steps::count("Ar_AttachEx"), 0u);
}

TEST_F(HdmiControl, TheDebugConnectionRoutesThroughSpdifOrAnI2sInput) {
  HWL_HANDLE spdif = fake(0x10000001), i2s = fake(0x0B000001);
  HdmiDbgConnect dbg{};
  // Mode 5 is out of range. The refusal comes before any message, as does the one for a null
  // request.
  dbg.mode = 5;
  EXPECT_EQ(HwlHdmi_DbgConnect(h_, &dbg, spdif, i2s), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_DbgConnect(h_, nullptr, spdif, i2s), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(hdmitest::messages().empty());

  dbg.mode = 3;
  dbg.enable = 1;
  dbg.word = 0x11223344;
  dbg.byte0 = 0x55;
  dbg.byte1 = 0x66;
  // The unused bytes are filled so that a plain copy of the caller's structure into the message
  // would be caught below, where they must arrive as 0.
  dbg.unused[0] = dbg.unused[1] = 0xEE;
  for (uint32_t i = 0; i < 10; ++i) dbg.words[i] = 0xA0 + i;
  ASSERT_EQ(HwlHdmi_DbgConnect(h_, &dbg, spdif, i2s), 0);
  // The shared record keeps which route is in use, not the caller's mode: mode 3 gives 2 for the
  // I2S input, mode 0 gives 1 for SPDIF, and disabling gives 0.
  EXPECT_EQ(shared()->debug_mode, 2u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ar_Attach", &e));
  EXPECT_EQ(e.words[3], static_cast<uint32_t>(HWL_I2SI));
  EXPECT_EQ(e.words[4], word_of(i2s));
  ASSERT_TRUE(steps::last("I2SO_SetConnected", &e));
  EXPECT_EQ(e.words[0], word_of(i2s));
  EXPECT_EQ(e.words[1], 1u);
  auto m = hdmitest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word, 0x808000CEu) << "HDMI_HKI_CONNECT_DBG with 14 words";
  // The payload has the structure's layout: mode, enable and word, one word for the four bytes,
  // and ten words, 3 + 1 + 10 = 14.
  HdmiDbgConnect sent{};
  std::memcpy(&sent, m[0].payload, sizeof sent);
  EXPECT_EQ(sent.mode, 3u);
  EXPECT_EQ(sent.word, 0x11223344u);
  EXPECT_EQ(sent.byte0, 0x55);
  EXPECT_EQ(sent.byte1, 0x66);
  EXPECT_EQ(sent.unused[0], 0) << "not passed on";
  EXPECT_EQ(sent.words[9], 0xA9u);

  dbg.mode = 0;
  ASSERT_EQ(HwlHdmi_DbgConnect(h_, &dbg, spdif, i2s), 0);
  ASSERT_TRUE(steps::last("Ar_Attach", &e));
  EXPECT_EQ(e.words[3], static_cast<uint32_t>(HWL_SPDIF));
  EXPECT_EQ(e.words[4], word_of(spdif));
  EXPECT_EQ(shared()->debug_mode, 1u);
  dbg.enable = 0;
  ASSERT_EQ(HwlHdmi_DbgConnect(h_, &dbg, spdif, i2s), 0);
  EXPECT_EQ(shared()->debug_mode, 0u);
  EXPECT_EQ(steps::count("Ar_Attach"), 2u) << "nothing attached when disabling";
}

// The table takes both ends of the valid range and the values just outside it. Ports 0 and 6
// return 7 and must send nothing; ports 1 and 5 send the port as the only word.
TEST_F(HdmiControl, PortsOneToFive) {
  struct Case {
    uint32_t port;
    int result;
  } cases[] = {{0, 7}, {1, 0}, {5, 0}, {6, 7}};
  for (const Case& c : cases) {
    hdmitest::clear();
    EXPECT_EQ(HwlHdmi_SetPort(h_, c.port), c.result) << c.port;
    auto m = hdmitest::messages();
    if (c.result != 0) {
      EXPECT_TRUE(m.empty()) << c.port;
      continue;
    }
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].word, 0x808000E1u);
    EXPECT_EQ(m[0].words(), std::vector<uint32_t>{c.port});
  }
}

TEST_F(HdmiControl, UnmuteAndPowerModes) {
  // The unmute mode: audio only, modes 0 and 1, never while started.
  EXPECT_EQ(HwlHdmi_SetUnmuteMode(h_, 2, 1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_SetUnmuteMode(h_, 1, 2), HWL_ERROR_BAD_PARAMETER);
  // Must come before the start, since a started receiver answers 16 to any change of the unmute
  // mode, even to a valid one.
  EXPECT_EQ(HwlHdmi_SetUnmuteMode(h_, 1, 1), 0);
  ASSERT_EQ(HwlHdmi_Start(h_), 0);
  EXPECT_EQ(HwlHdmi_SetUnmuteMode(h_, 1, 0), 16);
  EXPECT_EQ(HwlHdmi_Unmute(h_, 1), 0);
  auto m = hdmitest::messages();
  // The refused calls left nothing behind either: only the accepted mode change and the unmute are
  // in the log.
  ASSERT_EQ(m.size(), 2u) << "start sent nothing: no output enabled";
  EXPECT_EQ(m[0].command(), HDMI_HKI_SET_UNMUTE_MODE);
  EXPECT_EQ(m[0].words(), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(m[1].command(), HDMI_HKI_UNMUTE);
  EXPECT_EQ(m[1].words(), std::vector<uint32_t>{1});

  // The power mode: a powered block at mode 1 only gets the message.
  hdmitest::clear();
  // Callers know modes 0 and 1 only. The 2 refused here is nevertheless what the message carries
  // for mode 1, as the payloads below show.
  EXPECT_EQ(HwlHdmi_SetPowerMode(h_, 2), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_SetPowerMode(h_, 1), 0);
  EXPECT_TRUE(hdmitest::power_calls().empty());
  EXPECT_EQ(HwlHdmi_SetPowerMode(h_, 0), 0);
  EXPECT_EQ(shared()->powered, 0u);
  // Mode 0 sends its message and also powers the block down, which clears the shared powered flag.
  ASSERT_EQ(hdmitest::power_calls().size(), 1u);
  EXPECT_EQ(hdmitest::power_calls()[0].down, 1u);
  m = hdmitest::messages_of(HDMI_HKI_SET_POWER_MODE);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{2});
  EXPECT_EQ(m[1].words(), std::vector<uint32_t>{0});
}

TEST_F(HdmiControl, RepliesOfTheKernelSide) {
  // Replies are scripted beforehand because the getters below wait for an answer inside the call.
  hdmitest::script_reply(HDMI_HKI_GET_VERSION, {0x10, 0x20, 0x30});
  hdmitest::script_reply(HDMI_HKI_GET_UNMUTE_MODE, {1});
  uint32_t v[3] = {};
  ASSERT_EQ(HwlHdmi_GetVersion(h_, &v[0], &v[1], &v[2]), 0);
  EXPECT_EQ(v[0], 0x10u);
  EXPECT_EQ(v[1], 0x20u);
  EXPECT_EQ(v[2], 0x30u);
  EXPECT_EQ(HwlHdmi_GetVersion(h_, &v[0], nullptr, &v[2]), HWL_ERROR_NULL_POINTER);
  uint32_t mode = 7;
  ASSERT_EQ(HwlHdmi_GetUnmuteMode(h_, 1, &mode), 0);
  EXPECT_EQ(mode, 1u);
  auto m = hdmitest::messages_of(HDMI_HKI_GET_UNMUTE_MODE);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].words(), std::vector<uint32_t>{1});
  // Bits 27 to 30 of the header are left out of the comparison. Bit 31, set in the headers checked
  // above for messages with words, is clear here, as the request carries none.
  EXPECT_EQ(hdmitest::messages_of(HDMI_HKI_GET_VERSION)[0].word & ~0x78000000u, 0x00800120u);
}

// Reply 0 is mode 0 and reply 2 is mode 1. Any other reply gives 13 and leaves the caller's
// variable at 77; that includes reply 1, although 1 is a valid mode for callers.
TEST_F(HdmiControl, PowerModeRepliesMapOntoTheCallersModes) {
  struct Case {
    uint32_t reply;
    int result;
    uint32_t mode;
  } cases[] = {{0, 0, 0}, {2, 0, 1}, {5, 13, 77}, {1, 13, 77}};
  for (const Case& c : cases) {
    // Removes the reply of the previous row, so that each request is answered by its own.
    hdmitest::clear_replies();
    hdmitest::script_reply(HDMI_HKI_GET_POWER_MODE, {c.reply});
    uint32_t mode = 77;
    EXPECT_EQ(HwlHdmi_GetPowerMode(h_, &mode), c.result) << c.reply;
    EXPECT_EQ(mode, c.mode) << c.reply;
  }
}

TEST_F(HdmiControl, AnUnansweredVersionRequestGivesUpAfterOneSecond) {
  // -1 marks a call that has not returned yet; the error expected at the end is a different value.
  std::atomic<int> result{-1};
  uint32_t v[3] = {0xA, 0xB, 0xC};
  // The call blocks until a reply or the time limit, so it runs on its own thread while this one
  // moves the clock.
  std::thread waiter([&] { result = HwlHdmi_GetVersion(h_, &v[0], &v[1], &v[2]); });
  // The clock moves once the request sleeps on its reply event.
  const bool asleep = eventually([] { return reply_waiters(HWL_HDMI) == 1; });
  if (asleep) {
    // Nanoseconds: 990 ms first, then 10 ms more, reaching exactly 1000 ms. The limit is thus held
    // between the two steps.
    pc::advance(990'000'000);
    EXPECT_EQ(result.load(), -1) << "still waiting at 990 ms";
    pc::advance(10'000'000);
  }
  const bool ended = eventually([&] { return result.load() != -1; });
  if (!ended) pc::advance(60'000'000'000);  // lets the waiter go before the test fails
  // The join comes before the assertions: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  waiter.join();
  ASSERT_TRUE(asleep) << "the request waits for its reply";
  ASSERT_TRUE(ended) << "the request gives up at 1000 ms";
  EXPECT_EQ(result.load(), HWL_ERROR_CORE_DRIVER);
  // The three outputs keep their earlier values when no reply came.
  EXPECT_EQ(v[0], 0xAu);
  EXPECT_EQ(v[1], 0xBu);
  EXPECT_EQ(v[2], 0xCu);
  // One request only: it is not sent again while waiting.
  ASSERT_EQ(hdmitest::messages().size(), 1u);
  EXPECT_EQ(hdmitest::messages()[0].command(), HDMI_HKI_GET_VERSION);
}

}  // namespace
