// The video-decoder host driven from user space: component messages go
// through the chip library's firmware messaging and the device node into
// the firmware, replies come back to the waiting sender, and the display
// refreshes are vertical-blank interrupts raised in the chip model, whose
// decoder blocks answer the reset and play control. The manual clock runs.
//
// What the firmware sends is recorded on its way into the client queues,
// and each parsed message is announced to the test (link-time wrapping of
// both, which then go on as before); print lines are read from a trace
// buffer.
#include "hwaccess/hkd/vdc/vdc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <source_location>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Both vectors are filled on whichever thread runs the wrapped function and are read by the test
// thread, so access to them goes through the lock. The stop test needs this: its request is sent
// from a second thread while the test polls.
struct Recorder {
  std::mutex lock;
  std::vector<uint32_t> parsed;                                  // every VDC message word the parser took
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> sent;  // what the firmware sent
};
// The function-local static is built at first use, so a wrapper can record even if it is called
// before this file's globals are set up. It lives as long as the process and is shared by the
// tests, which is why SetUp() empties it.
Recorder& rec() {
  static Recorder r;
  return r;
}

}  // namespace

VYR_STANDIN(void, lld_msg_push_from_hkd, (tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload)) {
  {
    // The inner block drops the lock before the real function runs. The mutex is not recursive, so
    // holding it across the call would deadlock if that call came back into either wrapper.
    std::lock_guard<std::mutex> g(rec().lock);
    std::vector<uint32_t> p;
    // The low five bits are a payload length if bit 31 is set; otherwise they may carry a small
    // argument, as vdc() builds it. Such a word is recorded with an empty payload. The words are
    // copied because the record is read after this call has returned.
    if ((word & 0x80000000u) && payload) p.assign(payload, payload + (word & 0x1F));
    rec().sent.emplace_back(word, p);
  }
  VYR_REAL(lld_msg_push_from_hkd)(info, word, payload);
}

VYR_STANDIN(uint32_t, HKI_ParseVDCCommand, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  // The real parser runs first and the word is recorded afterwards. A test that has seen its word
  // through parsed() can therefore rely on the parser's state changes being done; recording before
  // the call would let it look too early.
  uint32_t r = VYR_REAL(HKI_ParseVDCCommand)(info, word, payload);
  {
    std::lock_guard<std::mutex> g(rec().lock);
    rec().parsed.push_back(word);
  }
  return r;
}

namespace {

// This is 96 MiB, which leaves 32 MiB below that limit for the stores the tests set up from here.
constexpr uint32_t kFrameStore = 0x06000000;  // the decoder reaches the first 128 MiB
constexpr uint32_t kPhys = 0;
constexpr uint32_t kVirt = 1;

// A VDC message word: the decoder bits sit above the generic command field.
uint32_t vdc(uint32_t command, uint32_t length = 0, uint32_t virt = kVirt, uint32_t phys = kPhys, uint32_t arg = 0) {
  // The command field starts at bit 5 of the finished word, so the virtual decoder lands at bit 18
  // and the physical one at bit 20. The argument shares the low five bits with the length and is
  // therefore dropped when there is a payload; it must stay below 32 or it would run into the
  // command.
  return HkdMessageWord(length != 0, HWL_VDC, (phys << 15) | (virt << 13) | command, length) | (length ? 0 : arg);
}

// Kernel state is read and changed with the CPU held, as kernel code would.
template <class F>
auto kernel(F f) {
  // Locals are destroyed in reverse order, so the interrupt guard ends before the CPU is given up.
  // The result of f() is returned by value; a pointer into kernel state can be compared
  // afterwards, but what it points to should be read inside f.
  HkCpu cpu;
  IntsOff off;
  return f();
}

// Fixture for a started board with display 0 refreshing the overlay engine. Nothing moves by
// itself: a test sends a message, calls refresh() to let play control act on it, then inspects the
// context through kernel(), the recorded messages or the print lines.
class VdcHost : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_board(manual_clock()));
    kernel([] {
      hkdtest::tap_start();
      // The display service switches display 0's vertical blank on; the
      // overlay engine refreshes at each.
      return hkdtest::vblank_with_refresh(&vyr_dev.info);
    });
    steps::clear();
    // Emptied last, because starting the board already sends messages of its own, such as the one
    // that passes the emergency buffer. Left in, they and the words of earlier tests would be
    // taken for this test's traffic.
    std::lock_guard<std::mutex> g(rec().lock);
    rec().sent.clear();
    rec().parsed.clear();
  }
  void TearDown() override { end_board(); }

  // The word's length field is the sole count passed on, so it must equal payload.size():
  // vdc(command, 7) goes with seven words. A result of 0 says that the message was delivered, not
  // that the decoder host accepted it; refused and unknown commands also give 0 in the tests
  // below.
  int send(uint32_t word, std::vector<uint32_t> payload = {}) {
    return FwHki_Send(context_, word, payload.empty() ? nullptr : payload.data());
  }
  // One refresh of display 0: its vertical-blank interrupt.
  void refresh() { chip::intc::set_status(GEN_INT_STATUS, 1); }
  // The pointer leads into live kernel state, so the tests dereference it inside kernel(), where
  // no refresh can change the context halfway through.
  VdcCntxt* context(uint32_t virt = kVirt) { return vdc_context(kPhys, virt); }
  uint8_t run_state() {
    return kernel([this] { return context()->run_state; });
  }
  // Messages of the decoder host sent since the last call, with a command.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> sent_by_vdc(uint32_t command) {
    std::lock_guard<std::mutex> g(rec().lock);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> out;
    // Matches are copied and stay in the record, so a second call returns them again. The starting
    // point is the last forget_sent() or SetUp(), which is how a test can check that a count has
    // stayed the same.
    for (auto& m : rec().sent) {
      if (HkdMsgComponent(m.first) == HWL_VDC && vdc_msg_command(m.first) == command) out.push_back(m);
    }
    return out;
  }
  // The parsed words are kept. parsed() can therefore be satisfied at once by an equal word sent
  // earlier in the same test.
  void forget_sent() {
    std::lock_guard<std::mutex> g(rec().lock);
    rec().sent.clear();
  }
  // Waits until the parser has taken a message word.
  bool parsed(uint32_t word, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> g(rec().lock);
          for (uint32_t w : rec().parsed) {
            // Bits 27 to 30 hold the reply slot, which the sending side fills in after the test
            // has built its word. They are masked out on both sides, as the test cannot know the
            // slot in advance.
            if ((w & ~0x78000000u) == (word & ~0x78000000u)) return true;
          }
          return false;
        },
        "the parser's take of the message", 0, where);
  }
  // Opens and starts the context with frame stores and interrupts, then
  // runs the refreshes that bring it to the running state.
  void start_running() {
    ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
    ASSERT_EQ(send(vdc(VDC_INITIALIZE, 1), {0x0102}), 0);
    ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {3, 768, 576, 720, 480, kFrameStore, 3}), 0);
    ASSERT_EQ(send(vdc(VDC_START)), 0);
    // One refresh each for starting to restart, restart back to starting with the decoder reset,
    // and starting to running. With fewer, the tests that count errors or idle refreshes would
    // begin in the wrong state.
    for (int i = 0; i < 3; ++i) refresh();
    ASSERT_EQ(run_state(), VDC_RUN_RUNNING);
  }
};

TEST_F(VdcHost, ASessionByMessagesFromOpenToTheRunningDecoder) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  EXPECT_EQ(kernel([this] { return context()->control_shadow; }), 0x48000u);
  // The save value is the high byte and the restore value the low byte, so 0x0102 gives 1 and 2.
  // Two different values show up a swap.
  ASSERT_EQ(send(vdc(VDC_INITIALIZE, 1), {0x0102}), 0);
  EXPECT_EQ(kernel([] { return g_vdc.save[kPhys]; }), 1);
  EXPECT_EQ(kernel([] { return g_vdc.restore[kPhys]; }), 2);
  EXPECT_EQ(chip::reg_peek(0x2048) & 0x900000u, 0x900000u) << "the decoder's interrupts are enabled";
  EXPECT_NE(hkdtest::tap_text().find("OpCode INITIALIZE PhysDec 0  Save 1 Restore 2"), std::string::npos);

  ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {3, 768, 576, 720, 480, kFrameStore, 3}), 0);
  EXPECT_EQ(kernel([this] { return context()->luma_base; }), kFrameStore);
  EXPECT_EQ(kernel([this] { return context()->chroma_base; }), kFrameStore + 2) << "offset + 2 x 3 / 3";
  EXPECT_EQ(kernel([this] { return context()->max_frame_size; }), 768u * 576u);
  EXPECT_EQ(kernel([this] { return context()->lossy_limit; }), 720u * 480u);
  EXPECT_NE(hkdtest::tap_text().find("Use 3 buffers. Frame store size 3, offset 0x06000000"), std::string::npos);

  ASSERT_EQ(send(vdc(VDC_START)), 0);
  // The list link is embedded in the context, so a context can stand in the list once at most. The
  // repeated START must leave the list alone: count 1 and a null next pointer prove that it was
  // not appended again.
  ASSERT_EQ(send(vdc(VDC_START)), 0);
  EXPECT_EQ(kernel([] { return g_vdc.active_count[kPhys]; }), 1) << "one entry on the active list";
  EXPECT_EQ(kernel([] { return g_vdc.active[kPhys].head; }), &context()->link);
  EXPECT_EQ(kernel([] { return g_vdc.active[kPhys].head->next; }), nullptr);
  EXPECT_NE(hkdtest::tap_text().find("OpCode START PhysDec 0  VirtDec 1"), std::string::npos);

  // Refreshes walk the run states 1, 4, 1, 3; the engine's first use goes
  // through a reset, which the model passes at its first test decode.
  const chip::mpeg::MpegModelStats before = chip::mpeg::stats(kPhys);
  EXPECT_EQ(run_state(), VDC_RUN_STARTING);
  refresh();
  EXPECT_EQ(run_state(), VDC_RUN_RESTART);
  refresh();
  EXPECT_EQ(run_state(), VDC_RUN_STARTING);
  EXPECT_EQ(chip::mpeg::stats(kPhys).resets, before.resets + 1);
  EXPECT_EQ(chip::mpeg::stats(kPhys).test_decodes, before.test_decodes + 1);
  EXPECT_EQ(hkdtest::tap_count("test decode"), 0u) << hkdtest::tap_text();
  uint32_t word;
  std::memcpy(&word, const_cast<const uint8_t*>(vyr_dev.fb_base) + kFrameStore, 4);
  EXPECT_EQ(word, vyrvdc::kTestPictureTop) << "the test picture in frame store 0";
  refresh();
  EXPECT_EQ(run_state(), VDC_RUN_RUNNING);
  EXPECT_NE(hkdtest::tap_text().find("Restart: Look for a sequence header"), std::string::npos);
  EXPECT_EQ(kernel([this] { return context()->refresh_cycle; }), 0u) << "restarted for the stream";

  // QUERY_DYNAMIC answers in the requester's slot with its command and decoder.
  struct Query {
    uint32_t kind, words;
  };
  for (Query q : {Query{0, 5}, Query{3, 6}}) {
    SCOPED_TRACE(q.kind);
    forget_sent();
    // This word goes in without a slot and comes back as the word of the actual reply, which is
    // why its slot can be compared with the request's below.
    uint32_t reply_word = vdc(VDC_QUERY_DYNAMIC, q.words);
    uint32_t reply[6] = {};
    ASSERT_EQ(
        FwHki_SendReceive(context_, vdc(VDC_QUERY_DYNAMIC, 0, kVirt, kPhys, q.kind), nullptr, &reply_word, reply, -1),
        0);
    EXPECT_EQ(HkdMsgLength(reply_word), q.words);
    EXPECT_EQ(vdc_msg_command(reply_word), VDC_QUERY_DYNAMIC);
    EXPECT_EQ(vdc_msg_virtual(reply_word), kVirt);
    EXPECT_EQ(vdc_msg_physical(reply_word), kPhys);
    uint32_t request = 0;
    {
      std::lock_guard<std::mutex> g(rec().lock);
      // This is the request as the parser received it, including the slot that was assigned on the
      // way; the word built by vdc() still has 0 there.
      request = rec().parsed.back();
    }
    EXPECT_NE(HkdMsgSlot(request), 0u);
    EXPECT_EQ(HkdMsgSlot(reply_word), HkdMsgSlot(request));
    auto sent = sent_by_vdc(VDC_QUERY_DYNAMIC);
    ASSERT_EQ(sent.size(), 1u);
    // The reply is the request with bit 31 set and the low five bits changed from the query kind
    // to the reply length. For kind 3 they go from 3 to 6, while slot, component, decoder bits and
    // command stay the same.
    EXPECT_EQ(sent[0].first, (request & ~0x1Fu) | 0x80000000u | q.words);
    if (q.kind == 0) {
      // Five reply words make ten halves. On this little-endian layout halves[7] is the upper half
      // of reply[3] and halves[8] the lower half of reply[4], so the two sizes straddle a word
      // boundary.
      uint16_t halves[10];
      std::memcpy(halves, reply, sizeof halves);
      EXPECT_EQ(reinterpret_cast<uint8_t*>(reply)[10], 255) << "no decode target";
      EXPECT_EQ(halves[7], 768);
      EXPECT_EQ(halves[8], 576);
    } else {
      EXPECT_EQ(reply[5], 1u) << "sync mode 0";
    }
  }

  // MUTE_P_FRAMES.
  for (auto [n, stored] : {std::pair<uint32_t, uint8_t>{254, 255}, {1, 2}, {255, 255}, {0, 0}}) {
    // A count is stored one higher, so 1 becomes 2 and 254 becomes 255. The values 0 and 255 are
    // stored unchanged; adding one to 255 would wrap the byte to 0.
    ASSERT_EQ(send(vdc(VDC_MUTE_P_FRAMES, 1), {n}), 0);
    EXPECT_EQ(kernel([this] { return context()->p_mute_count; }), stored) << n;
  }

  // A command the table does not list: a log line and nothing else.
  forget_sent();
  ASSERT_EQ(send(vdc(55)), 0);
  EXPECT_NE(hkdtest::tap_text().find("OpCode 55 Not Recognized  PhysDec 0  VirtDec 1"), std::string::npos);
  {
    std::lock_guard<std::mutex> g(rec().lock);
    for (auto& m : rec().sent)
      EXPECT_NE(HkdMsgComponent(m.first), static_cast<uint32_t>(HWL_VDC)) << std::hex << m.first;
  }
}

TEST_F(VdcHost, StopPlaybackIsAnsweredOnlyWhenPlayControlHasReleasedTheDecoder) {
  start_running();
  forget_sent();
  int result = -1;
  uint32_t reply_word = vdc(VDC_STOP_PLAYBACK);
  // The request blocks until the refresh further down, so it needs its own thread. That thread
  // writes result and reply_word by reference, and they may be read after the join and not before.
  std::thread requester(
      [&] { result = FwHki_SendReceive(context_, vdc(VDC_STOP_PLAYBACK), nullptr, &reply_word, nullptr, -1); });
  // This wait orders the two threads. Once the word is recorded, the parser has already set the
  // stopped state, so the checks that follow cannot run ahead of it.
  ASSERT_TRUE(parsed(vdc(VDC_STOP_PLAYBACK)));
  EXPECT_TRUE(sent_by_vdc(VDC_STOP_PLAYBACK).empty()) << "no answer before play control ran";
  EXPECT_EQ(run_state(), VDC_RUN_STOPPED);
  EXPECT_EQ(kernel([this] { return context()->active; }), 1u);
  refresh();
  requester.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(vdc_msg_command(reply_word), VDC_STOP_PLAYBACK);
  EXPECT_EQ(vdc_msg_virtual(reply_word), kVirt);
  auto sent = sent_by_vdc(VDC_STOP_PLAYBACK);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(HkdMsgSlot(sent[0].first), HkdMsgSlot(reply_word));
  EXPECT_NE(HkdMsgSlot(reply_word), 0u);
  EXPECT_EQ(kernel([this] { return context()->active; }), 0u) << "play control left the context";
  // The slot is cleared with the answer, so a later refresh has nobody left to answer. The count
  // of 1 at the end of the test confirms this.
  EXPECT_EQ(kernel([this] { return context()->stop_reply_slot; }), 0u);
  // The stopped context takes no more part in play control.
  refresh();
  EXPECT_NE(hkdtest::tap_text().find("Decoder 1 has not been activated"), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("Nothing released"), std::string::npos);
  EXPECT_EQ(sent_by_vdc(VDC_STOP_PLAYBACK).size(), 1u);
}

TEST_F(VdcHost, AResetWhoseTestDecodeNeverPassesAnswersOneAfterFourAttempts) {
  chip::mpeg::set_test_picture(kPhys, false);
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {3, 768, 576, 720, 480, kFrameStore, 0x100000}), 0);
  ASSERT_EQ(send(vdc(VDC_START)), 0);
  refresh();
  // Taken after the first refresh, which just moves the context to the restart state, so the
  // differences cover the one refresh that resets.
  const chip::mpeg::MpegModelStats before = chip::mpeg::stats(kPhys);
  refresh();  // run state 4: the reset
  EXPECT_EQ(chip::mpeg::stats(kPhys).test_decodes - before.test_decodes, 4u);
  EXPECT_EQ(chip::mpeg::stats(kPhys).resets - before.resets, 4u);
  EXPECT_NE(hkdtest::tap_text().find("ResetDecoder: decoder 0 test decode 4 failed"), std::string::npos);
  EXPECT_EQ(hkdtest::tap_count("test decode 5"), 0u);
  EXPECT_EQ(run_state(), VDC_RUN_STARTING) << "play control goes on";
  EXPECT_EQ(kernel([this] { return ResetDecoder(&vyr_dev.info, context()); }), 1u);
  // The same context is used again without a new OPEN: after four failed attempts the next reset
  // succeeds as soon as the test decode passes.
  chip::mpeg::set_test_picture(kPhys, true);
  EXPECT_EQ(kernel([this] { return ResetDecoder(&vyr_dev.info, context()); }), 0u);
}

TEST_F(VdcHost, AnEngineThatNeverSettlesTimesOutAndNeverHangs) {
  chip::mpeg::set_settle_reads(kPhys, chip::mpeg::kMpegNever);
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {3, 768, 576, 720, 480, kFrameStore, 0x100000}), 0);
  ASSERT_EQ(send(vdc(VDC_START)), 0);
  refresh();
  const chip::mpeg::MpegModelStats before = chip::mpeg::stats(kPhys);
  refresh();
  const uint32_t polls = chip::mpeg::stats(kPhys).busy_reads - before.busy_reads;
  EXPECT_EQ(polls, VDC_SETTLE_MAX_READS) << "a bounded wait";
  EXPECT_EQ(chip::mpeg::stats(kPhys).resets, before.resets) << "no attempt without a settled engine";
  EXPECT_NE(hkdtest::tap_text().find("ResetDecoder: decoder 0 did not settle"), std::string::npos);
  refresh();
  // Play control does not wait for a successful reset. The context reaches the running state
  // although the engine never settled, and the direct call below still reports the failure with 1.
  EXPECT_EQ(run_state(), VDC_RUN_RUNNING);
  EXPECT_EQ(kernel([this] { return ResetDecoder(&vyr_dev.info, context()); }), 1u);
}

TEST_F(VdcHost, NinetyOneAccumulatedErrorsRestartARunningDecoder) {
  start_running();
  ASSERT_EQ(send(vdc(VDC_ERROR_REPORTS_ON)), 0);
  forget_sent();
  chip::mpeg::add_progress(kPhys, 10, 90);
  refresh();
  EXPECT_EQ(run_state(), VDC_RUN_RUNNING) << "90 errors";
  EXPECT_TRUE(sent_by_vdc(VDC_DECODE_ERROR_REPORT).empty());
  // Errors add up across refreshes: the 90 from before stay in the sum, so a single further one
  // makes 91 and crosses the limit.
  chip::mpeg::add_progress(kPhys, 10, 1);
  const uint32_t resets = chip::mpeg::stats(kPhys).resets;
  refresh();
  // The refresh that finds the limit crossed also performs the reset, so the context is back at
  // starting within that one refresh and needs just one more to run.
  EXPECT_EQ(run_state(), VDC_RUN_STARTING) << "restarted: reset, and starting again";
  EXPECT_EQ(chip::mpeg::stats(kPhys).resets, resets + 1);
  auto reports = sent_by_vdc(VDC_DECODE_ERROR_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, std::vector<uint32_t>{0xFFFFFFFEu});
  EXPECT_EQ(HkdMsgSlot(reports[0].first), 0u) << "unsolicited";
  EXPECT_NE(hkdtest::tap_text().find("Error Handler Restarting Decoder"), std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("AccumErrorCount 91, error status 00000000"), std::string::npos);
  EXPECT_EQ(kernel([this] { return context()->accumulated_errors; }), 0u);
  refresh();
  EXPECT_EQ(run_state(), VDC_RUN_RUNNING);
}

TEST_F(VdcHost, TheLongDelayReportComesAtTheHundredTwentiethRefreshWithoutInput) {
  start_running();
  ASSERT_EQ(send(vdc(VDC_ERROR_REPORTS_ON)), 0);
  forget_sent();
  // No progress is added, so each refresh raises the stall counter by one, from 0 to 119. The next
  // one sends the report and puts the counter back to 0.
  for (int i = 1; i <= 119; ++i) refresh();
  EXPECT_TRUE(sent_by_vdc(VDC_DECODE_ERROR_REPORT).empty()) << "not at the 119th";
  EXPECT_EQ(kernel([this] { return context()->stall_no_input; }), 119u);
  EXPECT_EQ(hkdtest::tap_count("Long delay between pictures"), 0u);
  refresh();
  auto reports = sent_by_vdc(VDC_DECODE_ERROR_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].second, std::vector<uint32_t>{0u}) << "no input pending: a new sequence header is searched";
  EXPECT_EQ(hkdtest::tap_count("Long delay between pictures"), 1u);
  EXPECT_NE(hkdtest::tap_text().find("Starting search for new sequence header"), std::string::npos);
  EXPECT_EQ(kernel([this] { return context()->stall_no_input; }), 0u);
  EXPECT_EQ(run_state(), VDC_RUN_RUNNING);
  // Input keeps the counter at 0.
  for (int i = 0; i < 130; ++i) {
    // A single unit of progress per refresh is enough. The loop runs 130 times, past the 120 that
    // would bring a report without input.
    chip::mpeg::add_progress(kPhys, 1, 0);
    refresh();
    ASSERT_EQ(kernel([this] { return context()->stall_no_input; }), 0u);
  }
}

TEST_F(VdcHost, TheBitRateIsReportedOncePerInterval) {
  start_running();
  ASSERT_EQ(send(vdc(VDC_BITRATE_REPORTS_ON, 1), {100}), 0);
  forget_sent();
  chip::mpeg::add_progress(kPhys, 1000, 0);
  refresh();  // the measurement starts with 8000 bytes
  pc::advance(50'000'000);
  chip::mpeg::add_progress(kPhys, 1000, 0);
  refresh();
  EXPECT_TRUE(sent_by_vdc(VDC_BITRATE_REPORT).empty()) << "50 ms into a 100 ms interval";
  pc::advance(60'000'000);
  chip::mpeg::add_progress(kPhys, 1000, 0);
  refresh();
  auto reports = sent_by_vdc(VDC_BITRATE_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  // The first 8000 bytes are the baseline and do not count; the two later portions give 16000. The
  // divisor is the time that really passed, 50 + 60 = 110 ms, not the 100 ms interval: 16000 x 8
  // bits x 1000 / 110 = 1163636 bits per second.
  EXPECT_EQ(reports[0].second, std::vector<uint32_t>{16000u * 8000u / 110u}) << "16000 bytes in 110 ms";
}

TEST_F(VdcHost, RepliesOfTheFrameLockAndTheSpeedCommands) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  struct Lock {
    uint32_t arg;
    std::vector<uint32_t> reply;
  };
  // Without a reserved fourth buffer an immediate lock is impossible; a
  // deferred one is taken and answered later; a second deferred one at once.
  for (const Lock& l : {Lock{1, {2}}, Lock{0, {}}, Lock{0, {0, 255}}}) {
    // The rows build on each other: the deferred lock taken by the second is still pending when
    // the third arrives, so their order matters.
    forget_sent();
    // Slot 3 is written in by hand, because a plain send does not wait for an answer. The slot
    // must reappear in the reply, or be kept in the context while the lock is pending.
    ASSERT_EQ(send(vdc(VDC_LOCK_FRAME, 0, kVirt, kPhys, l.arg) | 3u << 27), 0);
    auto sent = sent_by_vdc(VDC_LOCK_FRAME_REPLY);
    if (l.reply.empty()) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(kernel([this] { return context()->lock_state; }), 1);
      EXPECT_EQ(kernel([this] { return context()->lock_reply_slot; }), 3u);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 0x82A00780u | kVirt << 18 | 3u << 27 | static_cast<uint32_t>(l.reply.size()));
    EXPECT_EQ(sent[0].second, l.reply);
  }
  // The factor is the argument plus one, so 3 gives 4. The slow command further down has argument
  // 0, hence factor 1, and is treated as normal speed.
  ASSERT_EQ(send(vdc(VDC_SET_SPEED_FAST, 0, kVirt, kPhys, 3)), 0);
  EXPECT_EQ(kernel([this] { return context()->speed_factor; }), 4);
  EXPECT_EQ(kernel([this] { return context()->play_type; }), VDC_PLAY_FAST);
  EXPECT_NE(hkdtest::tap_text().find("OpCode SET_SPEED_FAST(4)  PhysDec 0  VirtDec 1"), std::string::npos);
  ASSERT_EQ(send(vdc(VDC_SET_SYNCH, 0, kVirt, kPhys, 1)), 0);
  ASSERT_EQ(send(vdc(VDC_SET_SPEED_SLOW)), 0);
  EXPECT_EQ(kernel([this] { return context()->play_type; }), VDC_PLAY_NORMAL);
  EXPECT_EQ(kernel([this] { return context()->speed_factor; }), 1);
  EXPECT_EQ(kernel([this] { return context()->sync_mode; }), 1) << "the normal speed keeps the sync mode";
  EXPECT_NE(hkdtest::tap_text().find("OpCode SET_SPEED_NORMAL  PhysDec 0  VirtDec 1"), std::string::npos);
}

TEST_F(VdcHost, OffsetsAndNumbersOutsideWhatTheyAddressAreRefused) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  const uint32_t end = vyr_dev.fb_length;
  struct Params {
    uint32_t buffers, offset, size;
    bool taken;
  };
  // The first two rows sit on the edge: end - 3 + 3 is exactly the end and is taken, end - 2 + 3
  // is one byte beyond. In the third, 0x1000 + 0xFFFFF000 wraps to 0 in 32 bits, so a plain
  // comparison of the sum would let it through. The last two put the buffer limit at 8.
  for (const Params& p :
       {Params{3, end - 3, 3, true}, Params{3, end - 2, 3, false}, Params{3, 0x1000, 0xFFFFF000u, false},
        Params{9, kFrameStore, 3, false}, Params{8, kFrameStore, 3, true}}) {
    SCOPED_TRACE(p.offset);
    // Cleared for each row, so that values left by an accepted row cannot pass for the result of
    // the next one.
    kernel([this] {
      context()->frame_store_set = 0;
      context()->luma_base = 0;
      return 0;
    });
    ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {p.buffers, 720, 480, 720, 480, p.offset, p.size}), 0);
    EXPECT_EQ(kernel([this] { return context()->frame_store_set; }), p.taken ? 1u : 0u);
    EXPECT_EQ(kernel([this] { return context()->luma_base; }), p.taken ? p.offset : 0u);
  }
  EXPECT_NE(hkdtest::tap_text().find("SET_PICTURE_BUFFER_PARAMS: 9 buffers of 3 bytes at 0x06000000 refused"),
            std::string::npos);
  ASSERT_EQ(send(vdc(VDC_CONNECT_SI, 1), {127}), 0);
  EXPECT_EQ(kernel([this] { return context()->si_connection; }), 127);
  ASSERT_EQ(send(vdc(VDC_CONNECT_SI, 1), {128}), 0);
  EXPECT_EQ(kernel([this] { return context()->si_connection; }), 127) << "the stream controller has 128";
  const uint32_t emergency = kernel([] { return g_vdc.emergency_buffer; });
  EXPECT_NE(emergency, 0u) << "the chip library's start passed its buffer";
  // Only 64 bytes of the frame buffer lie above this offset. The message is refused, and the
  // buffer set at the start must remain in place.
  ASSERT_EQ(send(vdc(VDC_SET_EMERGENCY_BUFFER, 1), {end - 64}), 0);
  EXPECT_EQ(kernel([] { return g_vdc.emergency_buffer; }), emergency);
  // A command that reads payload words and comes without them changes nothing.
  ASSERT_EQ(send(vdc(VDC_MUTE_P_FRAMES, 0, kVirt, kPhys, 5)), 0);
  EXPECT_EQ(kernel([this] { return context()->p_mute_count; }), 0);
}

TEST_F(VdcHost, TheRestartsFreeListLeavesTheReservedFourthBufferOut) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  ASSERT_EQ(send(vdc(VDC_RESERVE_FOURTH_BUFFER, 0, kVirt, kPhys, 1)), 0);
  ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {4, 720, 480, 720, 480, kFrameStore, 0x100000}), 0);
  // The low byte is the selection mode, here 4. The 0x405 sent later asks for mode 5, which is not
  // known, so it logs a line and the 4 remains.
  ASSERT_EQ(send(vdc(VDC_SELECT_FRAMES, 1), {0x404}), 0);  // parse only: a restart
  std::vector<uint32_t> listed = kernel([this] {
    std::vector<uint32_t> out;
    // The elements are cast straight to their buffers, which relies on the list link being the
    // first member of VdcFrameBuffer. Four buffers were configured, yet index 3 must not turn up.
    for (HKI_LIST_ELEMENT* e = context()->free_buffers.head; e; e = e->next)
      out.push_back(reinterpret_cast<VdcFrameBuffer*>(e)->desc.buffer_index);
    return out;
  });
  EXPECT_EQ(listed, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(kernel([this] { return context()->four_buffer_mode; }), 0u);
  EXPECT_EQ(kernel([this] { return context()->frame_selection_mode; }), 4);
  EXPECT_NE(hkdtest::tap_text().find("OpCode SELECT_FRAMES(PARSE_ONLY)  PhysDec 0  VirtDec 1"), std::string::npos);
  ASSERT_EQ(send(vdc(VDC_SELECT_FRAMES, 1), {0x405}), 0);
  EXPECT_NE(hkdtest::tap_text().find("OpCode SELECT_FRAMES(WHAAT?\?)"), std::string::npos);
  EXPECT_EQ(kernel([this] { return context()->frame_selection_mode; }), 4) << "unchanged";
}

TEST_F(VdcHost, OpenOfAListedContextKeepsTheActiveListWhole) {
  for (uint32_t v = 0; v < 3; ++v) {
    ASSERT_EQ(send(vdc(VDC_OPEN, 0, v)), 0);
    ASSERT_EQ(send(vdc(VDC_START, 0, v)), 0);
  }
  // OPEN makes the context inactive but leaves it linked, and the START that follows finds it
  // listed. It keeps its place in the middle; a second insertion would change the order or cut off
  // context 2.
  ASSERT_EQ(send(vdc(VDC_OPEN, 0, 1)), 0);
  ASSERT_EQ(send(vdc(VDC_START, 0, 1)), 0);
  std::vector<uint32_t> order = kernel([] {
    std::vector<uint32_t> out;
    // The bound of 8 ends the loop if the list has become circular, so a damaged list fails the
    // comparison instead of hanging the test with the CPU held.
    for (HKI_LIST_ELEMENT* e = g_vdc.active[kPhys].head; e && out.size() < 8; e = e->next)
      out.push_back(reinterpret_cast<VdcCntxt*>(e)->virtual_decoder);
    return out;
  });
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(kernel([] { return g_vdc.active_count[kPhys]; }), 3);
  // With every listed context inactive, a walk releases nothing.
  for (uint32_t v = 0; v < 3; ++v) ASSERT_EQ(send(vdc(VDC_OPEN, 0, v)), 0);
  kernel([] {
    // A released state is planted here to show that the walk resets it to idle for an inactive
    // context, and that it does not count towards the answer.
    vdc_context(kPhys, 2)->decode_cycle_state = VDC_CYCLE_RELEASED;
    return 0;
  });
  EXPECT_EQ(kernel([] { return VDCHKI_WalkList(&vyr_dev.info, 0, 1, nullptr, 0); }), 0u);
  EXPECT_EQ(kernel([] { return vdc_context(kPhys, 2)->decode_cycle_state; }), VDC_CYCLE_IDLE);
  EXPECT_EQ(hkdtest::tap_count("has not been activated"), 3u);
}

// The body is empty because just the address matters: the test checks that the walk stored this
// pointer in the context.
void overlay_step(tag_HKD_DEVICE_INFO*, uint32_t) {}

TEST_F(VdcHost, WalkKeepsTheCallbackAndValueOfTheFirstActiveContext) {
  // Context 0 is listed ahead of the started context 1 but is not active.
  for (uint32_t v = 0; v < 2; ++v) {
    ASSERT_EQ(send(vdc(VDC_OPEN, 0, v)), 0);
    ASSERT_EQ(send(vdc(VDC_START, 0, v)), 0);
  }
  ASSERT_EQ(send(vdc(VDC_OPEN, 0, 0)), 0);
  struct Seen {
    uint32_t answer, state, cycles_before, cycles_after, value;
    VdcWalkCallback callback, skipped_callback;
  };
  // Walk and readings share one kernel() call, so no refresh can come between them and raise the
  // cycle count a second time.
  const Seen seen = kernel([] {
    Seen s{};
    VdcCntxt* c = vdc_context(kPhys, 1);
    s.cycles_before = c->refresh_cycle;
    s.answer = VDCHKI_WalkList(&vyr_dev.info, 0, 1, overlay_step, 2);
    s.state = c->decode_cycle_state;
    s.cycles_after = c->refresh_cycle;
    s.value = c->walk_value;
    s.callback = c->walk_callback;
    s.skipped_callback = vdc_context(kPhys, 0)->walk_callback;
    return s;
  });
  EXPECT_EQ(seen.callback, &overlay_step);
  EXPECT_EQ(seen.value, 2u);
  EXPECT_EQ(seen.skipped_callback, nullptr) << "the inactive context keeps none";
  EXPECT_EQ(seen.cycles_after, seen.cycles_before + 1);
  EXPECT_EQ(seen.answer, seen.state == VDC_CYCLE_RELEASED ? 1u : 0u);
  EXPECT_EQ(hkdtest::tap_count("has not been activated"), 1u);
  EXPECT_NE(hkdtest::tap_text().find("RefreshCycle " + std::to_string(seen.cycles_after) + ", NextActiveCycle"),
            std::string::npos);
}

}  // namespace
