// Test support of the video capture component: a host board with the chip
// open in this process, the kernel capture service replaced by a scripted
// responder (link-time wrapping of its message parser) that records every
// capture message with its payload from every process of the board, and
// posts of the capture component that a test can make fail (wrapping of
// FwHki_Send).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "platform/testing/wait.h"

namespace vctest {

// One capture message as the kernel capture service received it; a large
// payload arrives as a block in video memory (its word and its bytes).
struct Message {
  uint32_t word;
  uint32_t count;  // payload words recorded (the first 31 of a block)
  uint32_t payload[31];
  uint32_t block_bytes;  // 0 unless the message came as a block
  uint32_t block[64];
  // The word that payload word 1 of a VGA phase outcome names (the kernel
  // side reads it while it parses).
  uint32_t named_word;
  uint32_t id() const { return VcMessageId(word); }
  uint32_t unit() const { return (word >> 20) & 1u; }
  uint32_t length() const { return word & 0x1Fu; }
  bool has_payload() const { return (word & kHkdPayloadFlag) != 0; }
};

// The messages since the last clear, in order, from every process.
std::vector<Message> messages();
// The messages of one id.
std::vector<Message> messages_of(uint32_t id);
void clear_messages();
// Every later message with the id is answered: the reply word (the
// request's reply slot added) and its payload.
void script_reply(uint32_t id, uint32_t reply_word, const std::vector<uint32_t>& payload);
// Posts of the capture component of messages with the id (also those sent
// as a block) answer 13 (the driver's refusal) without reaching the kernel;
// an id of -1 stops that.
void fail_posts_of(int32_t id);

// The capture block's power requests and hardware reservations, as the
// component made them (link-time wrapping of the core's calls, which still
// go through): 'P' power (on: 0 up, 1 down), 'A' reserve, 'F' give back,
// with the resource kind and value; `shared_locked` tells whether the
// component's shared lock was held at the time.
struct CoreCall {
  char kind;
  uint32_t a;  // power: 0 up / 1 down; reservations: the resource kind
  uint32_t b;  // power: the first group's mask; reservations: the value
  bool shared_locked;
};
std::vector<CoreCall> core_calls();
void clear_core_calls();

// Runs body in a forked child with the chip open as a process of its own.
using chiptest::run_in_process;

// A process of its own that opens a capture unit and holds it until the
// object goes (then it closes the unit and the chip and ends).
class HeldOpen {
 public:
  HeldOpen(uint32_t name, uint32_t mode);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  int result() const { return result_; }  // HwlVc_Open's answer (-1: the child failed)
  uint32_t existed() const { return existed_; }
  int exit_status() {
    release();
    return status_;
  }

 private:
  void release();
  pid_t pid_ = -1;
  int to_child_ = -1;
  int result_ = -1;
  uint32_t existed_ = 0;
  int status_ = -1;
};

// The board with the chip open (context_), the message log and the empty
// steps' journal cleared.
class CaptureBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  // Opens and checks the result.
  HWL_HANDLE open(uint32_t name, uint32_t mode = kVcModeShared, uint32_t* existed = nullptr);
  VcSharedData* shared() const { return HwlFramexVcShared(context_->frame); }
  VcUnitShare* unit_share(uint32_t unit) const { return HwlFramexVcUnit(context_->frame, unit); }
  VcProcessData* process_data() const { return Vc_ProcessData(context_); }
  static uint32_t reg(uint32_t offset);
  static void set_reg(uint32_t offset, uint32_t value);

  ostest::ConsoleCapture console_;
};

// A notification of the kernel capture service, as the kernel side sends
// it: message `id` of `unit` with its payload, to every collecting process.
void notify(uint32_t unit, uint32_t id, const std::vector<uint32_t>& payload);
// The tests' one wait for an event (platform/testing/wait.h).
using vyrtest::eventually;

// The count of a kernel mutex (1: free), or -1 when the id names none.
int mutex_count(uint32_t id);
// The kernel mutex of a key, or 0.
uint32_t mutex_of_key(uint32_t key);
// A request of the capture component sleeps on its reply event.
bool reply_waiter_asleep();

}  // namespace vctest
