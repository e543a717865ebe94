// Test support of the HDMI receiver control: a host board with the chip
// open in this process; the kernel HDMI handler replaced by a scripted
// responder (link-time wrapping of its message parser) that records every
// HDMI message with its payload from every process of the board, answers
// the requests a test scripts and pushes information messages as the
// handler would; the block-power requests recorded on their way to the
// driver; the audio FIFOs' start and stop recorded in the journal of
// empty steps before the real ones run (a scripted answer other than 0 is
// returned instead); and, for the receiver's own tests
// (hdmi_audio_testing.cpp), audio routing, the I2S input and the stream
// interface's source link and stream-buffer index as recorded stand-ins for
// the tests' stand-in handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hdmi_callbacks_testing.h"
#include "tvapp/chiplib/hdmi/hdmi_state.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace hdmitest {

// One HDMI message as the kernel side received it.
struct Message {
  uint32_t word;
  uint32_t count;  // payload words recorded
  uint32_t payload[31];
  uint32_t command() const { return HdmiMessageCommand(word); }
  std::vector<uint32_t> words() const { return std::vector<uint32_t>(payload, payload + count); }
};

// One block-power request: (chip, 0 up / 1 down, first group, second group).
struct PowerCall {
  uint32_t chip;
  uint32_t down;
  uint32_t mask_a;
  uint32_t mask_b;
};

// The messages and power requests since the last clear, in order, from
// every process of the board.
std::vector<Message> messages();
std::vector<Message> messages_of(uint32_t command);
std::vector<PowerCall> power_calls();
void clear();
// Every later request with the command is answered with the payload (the
// reply word is the request's with its length set to the payload's).
void script_reply(uint32_t command, const std::vector<uint32_t>& payload);
void clear_replies();
// An HDMI_HKI_INFO message with the payload, sent by the kernel side to
// every process as the HDMI handler sends it: the send result.
int push_info(HwlProcessContext* context, const std::vector<uint32_t>& payload);

// Runs body in a forked child with the chip open as a process of its own.
using chiptest::run_in_process;

// The board with the chip open (context_), the HDMI log cleared.
class HdmiBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  // Opens the receiver shared and checks the result.
  HWL_HANDLE open_hdmi(uint32_t mode = 0, uint32_t* exists = nullptr);
  HdmiContext* shared() const { return Hdmi_FrameContext(context_->frame); }

  ostest::ConsoleCapture console_;
};

}  // namespace hdmitest
