// Test support of the overlay component: the display's board (the chip
// open in this process, the kernel display service scripted, see
// display/display_testing.h) with the kernel overlay engine replaced by a
// scripted engine (link-time wrapping of its message parser) that records
// every overlay message, with its payload, from every process of the board
// and answers the send-and-wait ones.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace ovltest {

// One overlay message as the engine received it.
struct Message {
  uint32_t word;
  uint32_t count;  // payload words recorded
  uint32_t payload[31];
  uint32_t id() const { return (word >> 5) & 0xFF; }
  uint32_t virtual_index() const { return (word >> 13) & 0xF; }
  uint32_t physical() const { return (word >> 17) & 7; }
  bool loopback() const { return (word >> 20) & 1; }
  bool has_payload() const { return (word >> 31) != 0; }
  uint32_t low_bits() const { return word & 0x1F; }
};

// The messages since the last clear, oldest first, and those of one id.
std::vector<Message> messages();
std::vector<Message> messages_of(uint32_t id);
void clear_messages();
// The engine answers every later send-and-wait message of the id with
// these reply words (unscripted ids answer zeros); `silent` leaves it
// unanswered.
void script_reply(uint32_t id, const std::vector<uint32_t>& words);
void silence(uint32_t id);
// The chip's enable bits of the video overlays follow OVL_HKI_ENABLE and
// their loopbacks' run bits the enable byte of the loopback options;
// keep_loopbacks_running(true) leaves the run bits set instead.
void keep_loopbacks_running(bool on);
// The kernel's hardware reservations (alloc, free) answer `result` (0:
// they reach the kernel).
void refuse_reservations(int alloc_result, int free_result);
// The messages of the physical video overlay `physical` (0-2) go on to the
// kernel's own overlay engine (still recorded), for a test that shows that
// overlay on the panel through it; `on` false scripts them again.
void pass_to_engine(uint32_t physical, bool on);

// The engine sends notice `id` of overlay `name` with the payload, as it
// does of its own accord (it reaches the collecting thread).
int push_notice(HwlProcessContext* context, uint32_t name, uint32_t id, const std::vector<uint32_t>& payload);

// Video memory the process took and has not given back, and the words of
// the last block taken as the engine saw them when it received message `id`
// (set with capture_transfer).
int outstanding_video_blocks();
void capture_transfer(uint32_t id, uint32_t bytes);
std::vector<uint32_t> captured_transfer();

// Runs body on a thread while the kernel frame sees vertical blanks of
// both displays, as on a running display (the frame answers a plane's
// synchronised register lists at a blank) until it ends: true once it has.
// A body still running after the tests' wait bound is stuck for good (its
// thread can be neither joined nor left): the binary ends there, saying
// what it waited for.
bool with_vblanks(const std::function<void()>& body);

// A display board whose overlay messages go to the scripted engine.
class OverlayBoard : public disptest::DisplayBoard {
 protected:
  void SetUp() override;
  HWL_HANDLE open(uint32_t name, uint32_t mode = HWL_MODE_SHARED, uint32_t* already_open = nullptr);
  OvlSharedBlock* shared() const { return Ovl_FrameShared(context_->frame); }
  OvlSharedRecord* record(uint32_t name) const { return Ovl_Record(shared(), name); }
  OvlProcessData* process() const { return Ovl_ProcessData(context_); }
  // A display opened with a mode in its state, so that connections are taken.
  HWL_HANDLE display_with_mode(uint32_t display);
};

// The overlay board with the five overlays open (h_[1] to h_[5]). A test
// may pose as another chip: the chip record's device word is given back
// at restore_device() or at tear-down, which then closes the overlays.
class OverlaysBoard : public OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    if (HasFatalFailure()) return;
    for (uint32_t n = 1; n <= 5; ++n) h_[n] = open(n);
  }
  void TearDown() override {
    restore_device();
    for (uint32_t n = 1; n <= 5; ++n) HwlOvl_Close(h_[n]);
    OverlayBoard::TearDown();
  }
  // The chip record's device word reads `word` (the board's own word kept).
  void pose_as(uint32_t word) {
    if (!posed_) device_word_ = context_->frame->device_id;
    posed_ = true;
    context_->frame->device_id = word;
  }
  void restore_device() {
    if (posed_) context_->frame->device_id = device_word_;
    posed_ = false;
  }

  HWL_HANDLE h_[6] = {};

 private:
  bool posed_ = false;
  uint32_t device_word_ = 0;
};

}  // namespace ovltest
