// The caption decoder on the host machine with the real chip library: the
// shared hardware context, the ordering of user-data records by
// presentation time, the format history, the instance that receives the
// reports, the input queue, the decoder thread's timers and Delays, and
// the threads' life cycle. Line-21 pairs are seen as the line-21 decoder's
// recorded steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

// The display's caption queues as a test scripts them (else the real
// display's): what a send answers, and for how many looks the queues still
// hold unread bytes before the encoder has read them.
namespace {
struct CcQueues {
  std::atomic<bool> scripted{false};
  std::atomic<int> send_result{0};
  // Compared with the running count of looks: with 2 here, looks 0 and 1 answer that 8 bytes are
  // unread and the third look answers 0.
  std::atomic<uint32_t> unread_looks{0};
  std::atomic<uint32_t> sends{0};
  std::atomic<uint32_t> looks{0};
  std::mutex sent_lock;
  std::vector<std::vector<uint8_t>> sent;  // each scripted send's bytes, both fields
};
// One object for the whole test program, so its counts outlive a test. A test that reads a count
// sets it to 0 first, and turns `scripted` off at its end to give the real display back.
CcQueues g_cc;

// Copies the bytes, because the buffer belongs to the sender and may be refilled for the next
// send. A pair is two bytes, so 2 pairs give an entry of 4 bytes. Both fields share one list,
// which therefore also shows the order of the sends across the fields.
void note_sent(const uint8_t* data, uint32_t pairs) {
  if (!g_cc.scripted) return;
  const std::lock_guard<std::mutex> hold(g_cc.sent_lock);
  g_cc.sent.emplace_back(data, data + 2 * pairs);
}
}  // namespace

// Counts the send before it looks at `scripted`, so `sends` also grows from sends that go on to
// the real display. That is why the tests zero it just before they script the queues.
VYR_STANDIN(int, HwlDisp_SendCcField1, (HWL_HANDLE handle, const uint8_t* data, uint32_t pairs)) {
  ++g_cc.sends;
  note_sent(data, pairs);
  return g_cc.scripted ? g_cc.send_result.load() : VYR_REAL(HwlDisp_SendCcField1)(handle, data, pairs);
}
VYR_STANDIN(int, HwlDisp_SendCcField2, (HWL_HANDLE handle, const uint8_t* data, uint32_t pairs)) {
  ++g_cc.sends;
  note_sent(data, pairs);
  return g_cc.scripted ? g_cc.send_result.load() : VYR_REAL(HwlDisp_SendCcField2)(handle, data, pairs);
}
VYR_STANDIN(int, HwlDisp_GetCcUnread, (HWL_HANDLE handle, uint32_t* bytes)) {
  // Unscripted looks are passed on before the counter is touched, so `looks` holds scripted looks
  // alone, unlike `sends`.
  if (!g_cc.scripted) return VYR_REAL(HwlDisp_GetCcUnread)(handle, bytes);
  *bytes = g_cc.looks++ < g_cc.unread_looks ? 8u : 0u;
  return 0;
}

namespace {

using adcctest::a53_payload;
using adcctest::user_data_record;

// The first bytes of the line-21 pairs the decoder handed on, oldest first.
std::vector<uint32_t> parsed() {
  // The journal is copied into a fixed number of entries and then cut to the number returned. The
  // tests clear the journal before a new stretch, so that the steps they look for stay within it.
  std::vector<steps::Entry> all(1024);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<uint32_t> out;
  for (const steps::Entry& e : all) {
    // Word 2 is byte1 in adcc_line21_decode(inst, field, byte1, byte2), counting the instance as
    // word 0. The tests put their tag there, so the result reads as the order in which records or
    // pairs were decoded.
    if (std::string(e.name) == "adcc_line21_decode") out.push_back(e.words[2]);
  }
  return out;
}

using vyrtest::eventually;

// Gives each test a started instance with both threads alive. Tests call the decoder's functions
// directly from their own thread where order matters, and go through the queue and its event where
// the input thread itself is under test.
class Decoder : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
    d_ = inst_->decode;
    ASSERT_NE(d_, nullptr);
    d_->frame_rate = 30;
    // Opening and starting leave steps of their own in the journal; without this the counts that
    // tests expect to be 0 or 1 would include them.
    steps::clear();
  }
  // A record whose one line-21 pair starts with `tag`.
  const std::vector<uint8_t>& tagged(uint8_t tag, uint32_t pts, uint32_t picture = 0) {
    // The returned reference has to survive later calls, which add more records. A deque keeps
    // references to its elements valid when one is added at the end.
    records_.push_back(user_data_record(a53_payload({{0, tag, 0x80}}), pts, {picture, 3, 1, 0}));
    return records_.back();
  }
  const std::vector<uint8_t>& scte20(uint8_t tag, uint32_t pts, uint32_t picture) {
    records_.push_back(user_data_record(adcctest::scte20_payload({{1, tag, 0x80}}), pts, {picture, 3, 0, 0}));
    return records_.back();
  }
  void queue(const std::vector<uint8_t>& r) {
    // Without a copy the node keeps a pointer into `r` and reads it when the picture comes,
    // perhaps many calls later. The record must therefore outlive the wait, which is why the
    // fixture owns the records.
    adcc_queue_record(inst_, r.data(), static_cast<uint32_t>(r.size()), false);
  }
  // Kind 1 is the picture notice and its value the PTS. This is the call adcc_input_drain makes
  // for a queued notice, here without the queue and so finished when it returns.
  void picture(uint32_t pts) { adcc_user_data_notice(inst_, 1, pts); }
  // The decoder thread rests, so that the test runs its passes itself.
  void rest_thread() { adcc_decoder_thread_pause(d_); }
  void pass() { adcctest::decoder_pass(inst_); }
  static void advance(uint32_t ms) { VyrCore_Sleep(ms); }  // the manual clock

  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  AdccDecodeState* d_ = nullptr;
  std::deque<std::vector<uint8_t>> records_;
};

// ---- The hardware context and the instance ------------------------------------------------

TEST_F(Decoder, OpensItsHardwareAndTheCaptionState) {
  AdccHwContext* c = inst_->user_data_source;
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->vdc, nullptr);
  EXPECT_EQ(c->decoder, 0);
  EXPECT_EQ(c->port_a, 0);
  EXPECT_EQ(c->port_b, 1);
  EXPECT_EQ(c->mode, 1u);
  // The buffer constant is 16,512 = 16,384 + 128. Rounding the start up to a multiple of 128 skips
  // at most 127 bytes, so the reported 0x4000 bytes still fit behind it.
  EXPECT_EQ(c->user_data_aligned % 128, 0u);
  EXPECT_EQ(c->slots[0].xds_buffer, c->slots[0].cc_buffer + ADCC_SLICER_HALF);
  EXPECT_EQ(c->slots[1].cc_buffer, c->user_data_phys) << "slot 2 lies in the user-data buffer";
  EXPECT_NE(inst_->stream, nullptr);
  EXPECT_NE(d_->display, nullptr);
  EXPECT_EQ(c->reports_on, 1u);
  HwlVdcUserDataConfig config{};
  ASSERT_EQ(HwlVdc_GetUserDataConfig(c->vdc, &config), 0);
  EXPECT_EQ(config.mask, 4u);
  EXPECT_EQ(config.buffer, c->user_data_aligned);
  EXPECT_EQ(config.size, 0x4000u);
  for (uint32_t e : inst_->window_events) EXPECT_NE(e, 0u);
}

TEST_F(Decoder, TheContextIsSharedOnlyForTheSamePortsAndDecoder) {
  AdccHwContext* c = nullptr;
  EXPECT_EQ(adcc_decode_get_context(0, 1, 0, &c), 0);
  EXPECT_EQ(c, inst_->user_data_source);
  EXPECT_EQ(adcc_decode_get_context(0, 0, 0, &c), 0) << "port B equal to port A";
  EXPECT_NE(adcc_decode_get_context(1, 1, 0, &c), 0);
  // `c` still held the shared context from the two calls above, so a null here shows that a
  // refused call clears the result instead of leaving the old pointer.
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(adcc_decode_get_context(0, 1, 1, &c), 0);
  EXPECT_NE(adcc_decode_get_context(0, 2, 0, &c), 0);
}

// Entries given nothing to work on: 14 for a missing argument, 5 for an instance without its decode state; nothing
// is touched.
TEST_F(Decoder, MissingArgumentsAndAMissingDecodeStateAreRefused) {
  AdccInstance bare{};
  ADCC_INSTANCE_CONFIG config{};
  const uint8_t record[8] = {};
  // The calls run while this table is being filled, in the order written; the loop below merely
  // compares their results. A new row must therefore not rely on a check made in that loop.
  const struct {
    const char* entry;
    int32_t result;
    int32_t want;
  } kCases[] = {
      {"get_context, no result", adcc_decode_get_context(0, 1, 0, nullptr), ADCC_DECODE_ARGUMENT},
      {"open, no instance", adcc_decode_open(nullptr, &config, nullptr), ADCC_DECODE_ARGUMENT},
      {"open, no record", adcc_decode_open(&bare, nullptr, nullptr), ADCC_DECODE_ARGUMENT},
      {"start, no instance", adcc_decode_start(nullptr, nullptr), ADCC_DECODE_ARGUMENT},
      {"start, no state", adcc_decode_start(&bare, nullptr), ADCC_DECODE_NO_STATE},
      {"stop, no instance", adcc_decode_stop(nullptr), ADCC_DECODE_ARGUMENT},
      {"stop, no state", adcc_decode_stop(&bare), ADCC_DECODE_NO_STATE},
      {"render on, no state", adcc_decode_render_on(&bare), ADCC_DECODE_NO_STATE},
      {"render off, no state", adcc_decode_render_off(&bare), ADCC_DECODE_NO_STATE},
      {"apply service, no state", adcc_decode_apply_service(&bare), ADCC_DECODE_NO_STATE},
      {"injection on, no state", adcc_decode_injection_on(&bare), ADCC_DECODE_NO_STATE},
      {"injection off, no state", adcc_decode_injection_off(&bare), ADCC_DECODE_NO_STATE},
      {"inject pair, no state", adcc_decode_inject_pair(&bare, 1, 0x14, 0x2C), ADCC_DECODE_NO_STATE},
      {"inject pair, field 0", adcc_decode_inject_pair(inst_, 0, 0x14, 0x2C), ADCC_DECODE_ARGUMENT},
      {"inject pair, field 3", adcc_decode_inject_pair(inst_, 3, 0x14, 0x2C), ADCC_DECODE_ARGUMENT},
      {"inject user data, no state", adcc_decode_inject_user_data(&bare, record, 0, 0), ADCC_DECODE_NO_STATE},
      {"inject user data, no record", adcc_decode_inject_user_data(inst_, nullptr, 0, 0), ADCC_DECODE_ARGUMENT},
      {"programme info, no state", adcc_decode_get_program_info(&bare), ADCC_DECODE_NO_STATE},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.result, c.want) << c.entry;
  EXPECT_EQ(bare.decode, nullptr);
  EXPECT_EQ(bare.handle, 0u) << "a refused open fills nothing";
}

TEST_F(Decoder, FrameRateCodesMapToRates) {
  // Indexed by the frame rate code, 0 to 8. Code 9 is the first one outside the table.
  const uint32_t rates[] = {30, 24, 24, 25, 30, 30, 50, 60, 60};
  for (uint32_t code = 0; code < 9; ++code) {
    ASSERT_EQ(adcc_decode_set_frame_rate(inst_, code), 0);
    EXPECT_EQ(d_->frame_rate, rates[code]) << code;
  }
  EXPECT_EQ(adcc_decode_set_frame_rate(inst_, 9), ADCC_DECODE_ARGUMENT);
  // The rate of code 8, the last one accepted: a refused code leaves the earlier setting in place.
  EXPECT_EQ(d_->frame_rate, 60u);
}

TEST_F(Decoder, ASecondInstanceTakesOverTheReports) {
  const uint32_t h1 = open(1, 0);
  AdccInstance* second = instance(h1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(start(h1, 0), 0);
  HwlVdcUserDataConfig config{};
  ASSERT_EQ(HwlVdc_GetUserDataConfig(inst_->user_data_source->vdc, &config), 0);
  ASSERT_NE(config.callback, nullptr);
  // A stamp of 0 means that the timer is not running, so after the callback a non-zero stamp tells
  // which instance took the report. Both stamps are looked at, to show that one instance and not
  // both received it.
  d_->user_data_ms = 0;
  uint32_t offset = 0;  // outside the user-data area: the input thread drops it
  config.callback(nullptr, &offset);
  EXPECT_NE(second->decode->user_data_ms, 0u) << "the last instance started receives";
  EXPECT_EQ(d_->user_data_ms, 0u) << "the first no longer does";
  ASSERT_EQ(ADCC_StopDecode(h1), 0);
  second->decode->user_data_ms = 0;
  // The same callback pointer as before, read out once above: which instance receives is settled
  // when the report comes, not by the pointer the test holds.
  config.callback(nullptr, &offset);
  EXPECT_EQ(second->decode->user_data_ms, 0u);
  EXPECT_EQ(d_->user_data_ms, 0u) << "after its stop no instance receives";
}

// ---- Ordering by presentation time -----------------------------------------------------------

TEST_F(Decoder, RecordsAreParsedWhenTheirPictureIsShown) {
  // Sets the present time first. The three records that follow lie after 1000 and so have to wait;
  // they arrive as 4000, 2000, 3000 to show that the PTS decides and not the arrival.
  picture(1000);
  queue(tagged(1, 4000));
  queue(tagged(2, 2000));
  queue(tagged(3, 3000));
  EXPECT_TRUE(parsed().empty());
  picture(2000);
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{2}));
  picture(3000);
  picture(4000);
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{2, 3, 1}));
  queue(tagged(4, 3500));
  EXPECT_EQ(parsed().back(), 4u) << "a record for a picture already shown goes at once";
}

TEST_F(Decoder, AFullPoolForcesTheOldestOut) {
  picture(0);
  // The later a record arrives, the earlier its time: tag 1 gets 8000, tag 6 gets 3000 and tag 7
  // gets 2000. When the pool of 8 nodes runs out, the earliest time is thus the newest of the
  // seven, which tells ordering by time from ordering by arrival.
  for (uint8_t i = 1; i <= 7; ++i) queue(tagged(i, 1000u * (9 - i)));
  EXPECT_TRUE(parsed().empty()) << "seven wait";
  queue(tagged(8, 9000));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{7})) << "the eighth node taken: the earliest goes";
  queue(tagged(9, 10000));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{7, 6})) << "the ninth record forces the next oldest out";
}

TEST_F(Decoder, ARecordFarAheadIsReleasedAtTheNextPicture) {
  picture(0);
  queue(tagged(1, 3000));
  // 600,000 ticks of 90 kHz are about 6.7 s, beyond the 450,000 (5 s) of ADCC_PTS_AHEAD. At
  // picture 3000 this record is still 600,000 ahead and is let go together with the one that is
  // due.
  queue(tagged(2, 3000 + 600000));
  EXPECT_TRUE(parsed().empty());
  picture(3000);
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{1, 2})) << "not held for 6 s";
}

TEST_F(Decoder, ARepeatedRecordIsParsedOnceUnlessTheDigitalServicesAreUsed) {
  ASSERT_EQ(adcc_decode_set_708(inst_, 0), 0);
  picture(5000);
  // 4000 lies before the picture at 5000, so records go out as they are queued and a missing
  // second entry can come from the repeat check alone, not from waiting.
  queue(tagged(1, 4000, 7));
  queue(tagged(1, 4000, 7));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{1})) << "same time and picture: once";
  queue(tagged(2, 4000, 8));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{1, 2})) << "another picture";
  steps::clear();
  ASSERT_EQ(adcc_decode_set_708(inst_, 1), 0);
  queue(tagged(3, 4100, 9));
  queue(tagged(3, 4100, 9));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{3, 3}));
}

TEST_F(Decoder, Scte20IsIgnoredWhileA53WasSeenInTheLastEightPictures) {
  picture(900000);  // every record below is released as it comes
  queue(tagged(0x11, 1000, 1));
  queue(scte20(0x12, 1000, 1));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{0x11})) << "the same picture";
  // Seven more pictures, 2 to 8, fill the history of eight beside picture 1, whose A53 mark still
  // counts. Picture 9 takes the place of picture 1, and from then on SCTE 20 data is used.
  for (uint32_t p = 2; p <= 8; ++p) queue(scte20(static_cast<uint8_t>(0x20 + p), 1000 + p, p));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{0x11})) << "pictures 2 to 8";
  queue(scte20(0x29, 1009, 9));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{0x11, 0x29})) << "picture 1 has left the history";
  steps::clear();
  inst_->allowed_708 = 0;
  queue(scte20(0x2A, 1010, 10));
  EXPECT_TRUE(parsed().empty()) << "the digital services used but not allowed";
}

TEST_F(Decoder, ThePictureEventAndUserDataReportsReachTheInputThread) {
  // The records lie in the user-data area; the callbacks only queue notices.
  AdccHwContext* c = inst_->user_data_source;
  const std::vector<uint8_t>& r = tagged(0x41, 6000);
  // The chip side names the area by its physical address, the test writes through the virtual one.
  // The difference between the aligned and the plain physical start is the distance into the
  // mapping.
  std::memcpy(c->user_data_virt + (c->user_data_aligned - c->user_data_phys), r.data(), r.size());
  HwlVdcUserDataConfig config{};
  ASSERT_EQ(HwlVdc_GetUserDataConfig(c->vdc, &config), 0);
  uint32_t offset = c->user_data_aligned;
  // Puts the present time at 0, so that the record at 6000 waits in the pending list, where the
  // next step looks for it, instead of being parsed at once.
  picture(0);
  config.callback(nullptr, &offset);
  ASSERT_TRUE(eventually([&] {
    // The input thread changes the pending list under the decodeLock, so the look at it takes the
    // lock too. A failed take counts as "not yet" and is tried again.
    if (!adcc_decode_take(d_)) return false;
    const bool queued = d_->pending != nullptr;
    adcc_decode_give(d_);
    return queued;
  }));
  adcc_queue_push_notice(d_, 1, 6000);  // as the picture event does
  // A push does not wake the input thread, which sleeps on this event. Without it the notice would
  // stay in the ring.
  VyrCore_EventSet(d_->input_event);
  ASSERT_TRUE(eventually([] { return !parsed().empty(); }));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{0x41}));
}

TEST_F(Decoder, TheCaptureFileGetsEachQueuedRecord) {
  // The capture file is a path of the set: beneath the board root.
  char folder[] = "/tmp/adcc_capture_XXXXXX";
  // mkdtemp writes the name it chose over the X characters, so `folder` has to be a writable array
  // and holds the real path from here on.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string board_root = bfs::root();  // given back at the end: the other tests' board
  ASSERT_EQ(bfs::set_root(folder), 0);
  const std::string path = std::string(folder) + "/adcc_capture.bin";
  ASSERT_EQ(ADCC_StartCapture(handle_, "/adcc_capture.bin"), 0);
  picture(0);
  const std::vector<uint8_t>& r = tagged(5, 100);
  queue(r);
  ASSERT_EQ(ADCC_StopCapture(handle_), 0);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  std::remove(path.c_str());
  ::rmdir(folder);
  if (!board_root.empty()) bfs::set_root(board_root.c_str());
  // The 12 header bytes and the payload length, without the rounding up to whole words that
  // adcc_record_extent makes. In the file 8 bytes precede them: a four-letter mark and this length
  // as 32 bits.
  const uint32_t length = 12 + adcc_record_length(r.data());
  ASSERT_EQ(n, 8 + length);
  EXPECT_EQ(std::memcmp(buf, "ADCC", 4), 0);
  uint32_t stored = 0;
  std::memcpy(&stored, buf + 4, 4);
  EXPECT_EQ(stored, length);
  EXPECT_EQ(std::memcmp(buf + 8, r.data(), length), 0);
}

// ---- The input queue -------------------------------------------------------------------------

TEST_F(Decoder, AFullQueueDropsNewInputAndCountsIt) {
  // No event is set, so the input thread sleeps on and the ring fills up. It holds 511 of its 512
  // entries, because a full ring must differ from an empty one; 600 - 511 = 89 pushes are refused.
  for (uint32_t i = 0; i < 600; ++i) adcc_queue_push_pair(d_, 1 + (i & 1), static_cast<uint8_t>(i), 0x80);
  EXPECT_EQ(d_->queue_dropped, 600u - (ADCC_QUEUE_PAIRS - 1));
  EXPECT_EQ(d_->pairs[0], 1u) << "the first entry was not overwritten";
  EXPECT_EQ(d_->pairs[1], 0u);
  // Runs on the test's own thread and returns when both rings are empty, so the results can be
  // read without waiting.
  adcc_input_drain(inst_);
  const std::vector<uint32_t> got = parsed();
  ASSERT_EQ(got.size(), ADCC_QUEUE_PAIRS - 1);
  for (uint32_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i & 0xFFu) << "in order";
  for (uint32_t i = 0; i < 70; ++i) adcc_queue_push_notice(d_, 1, i);
  // Both rings share one counter: the 89 refused pairs stay in it, and 70 notices into a ring that
  // holds 63 add 7, which makes 96.
  EXPECT_EQ(d_->queue_dropped, 600u - (ADCC_QUEUE_PAIRS - 1) + 70u - (ADCC_QUEUE_NOTICES - 1));
  adcc_queue_flush(d_);
  EXPECT_EQ(d_->notice_read, d_->notice_write);
}

// ---- Timers and Delays -----------------------------------------------------------------------

TEST_F(Decoder, UserDataLostFor400MsResetsTheDigitalServices) {
  // The thread has to rest before the stamp is set. Otherwise one of its own passes could see the
  // time-out first, and the step counts would depend on timing.
  rest_thread();
  const uint8_t block[] = {'x'};
  // Gives service 1 a buffer, so that the null pointer checked at the end shows that the reset
  // freed it.
  cea708_service_append(inst_, 1, block, 1);
  d_->user_data_ms = adcc_now_ms();
  // A timer fires when more than its limit has passed: at exactly 400 ms nothing happens, at 401
  // ms the data counts as lost.
  advance(400);
  pass();
  EXPECT_EQ(steps::count("adcc_line21_reset"), 0u);
  advance(1);
  pass();
  EXPECT_EQ(steps::count("adcc_line21_reset"), 1u);
  EXPECT_EQ(d_->services[1], nullptr);
  EXPECT_EQ(d_->user_data_ms, 0u);
}

TEST_F(Decoder, TheWatchdogFiresOnceAfter30Seconds) {
  rest_thread();
  d_->watchdog_708_ms = adcc_now_ms();
  advance(30000);
  pass();
  EXPECT_EQ(steps::count("adcc_line21_reset"), 0u);
  advance(1);
  pass();
  EXPECT_EQ(steps::count("adcc_line21_reset"), 1u);
  // Firing set the stamp to 0, which means not running. Another full period therefore brings no
  // second reset until something stamps the timer again.
  advance(30001);
  pass();
  pass();
  EXPECT_EQ(steps::count("adcc_line21_reset"), 1u) << "off until new data or a start";
}

TEST_F(Decoder, Line21DataLostFor1500MsHidesTheCaptions) {
  rest_thread();
  // While the digital services are in use a pass skips the line-21 time-outs, so they are switched
  // off first. The journal is cleared after it to keep the switch's own steps out of the counts.
  ASSERT_EQ(adcc_decode_set_708(inst_, 0), 0);
  steps::clear();
  d_->present_608 = 1;
  // Two flags of the same name: the decoder's own decides whether the loss erases the captions,
  // the instance's decides whether they are also hidden. Both are set here so that both steps are
  // seen.
  inst_->present_608 = 1;
  // A value other than the 12 that the loss restores, so that the restoring can be seen.
  d_->presence_608 = 3;
  d_->valid_608_ms = adcc_now_ms();
  advance(1500);
  pass();
  EXPECT_EQ(steps::count("adccRender_HideAll"), 0u);
  advance(1);
  pass();
  EXPECT_EQ(steps::count("adccRender_HideAll"), 1u);
  EXPECT_EQ(steps::count("adcc_line21_erase_selected"), 1u);
  EXPECT_EQ(inst_->present_608, 0u);
  EXPECT_EQ(d_->present_608, 0u);
  EXPECT_EQ(d_->presence_608, ADCC_PRESENCE_COUNT);
  EXPECT_EQ(d_->valid_608_ms, 0u);
}

TEST_F(Decoder, StaleLine21CaptionsAreErasedAfter16Seconds) {
  rest_thread();
  ASSERT_EQ(adcc_decode_set_708(inst_, 0), 0);
  steps::clear();
  d_->selected_608_ms = adcc_now_ms();
  advance(16001);
  // With the intake off a pass ends after the rating check and before the timers. The stamp stays
  // as it was, so the overdue erase follows in the first pass after the intake is on again.
  inst_->input_enabled = 0;
  pass();
  EXPECT_EQ(steps::count("adcc_line21_erase_selected"), 0u) << "no timer while the intake is off";
  inst_->input_enabled = 1;
  pass();
  EXPECT_EQ(steps::count("adcc_line21_erase_selected"), 1u);
  EXPECT_EQ(d_->selected_608_ms, 0u);
  // The stale check covers the selections 1 to 4 alone. The stamp is set and overdue as before, so
  // the selection is the one thing that holds the erase back.
  inst_->selected_608 = 5;  // T1: never stale
  d_->selected_608_ms = adcc_now_ms();
  advance(16001);
  pass();
  EXPECT_EQ(steps::count("adcc_line21_erase_selected"), 1u);
}

// A Delay counts tenths of a second on the set's clock, the decoder
// thread's passes (every 10 ms) looking at it: a count of 5 holds the
// service for 0.5 s from the moment it became the next command; a
// DelayCancel ends the next one at once.
TEST_F(Decoder, ADelayOfFiveHoldsItsServiceHalfASecondAndADelayCancelEndsIt) {
  rest_thread();
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  const uint8_t define[] = {0x98, 0x38, 0x00, 0x00, 0x01, 0x09, 0x09};
  const uint8_t held[] = {0x8D, 5, 'D', 'L'};
  cea708_service_append(inst_, 1, define, sizeof define);
  cea708_service_append(inst_, 1, held, sizeof held);
  // This first run interprets the window's definition and stops at the Delay, whose count starts
  // here. The window therefore exists below while its text is still held back.
  ASSERT_EQ(cea708_run_services(inst_), 0);
  AdccWindow* w = adccStream_GetService(inst_, 1)->windows[0];
  ASSERT_NE(w, nullptr);
  // 49 passes, at 10 to 490 ms, must leave the row empty. The pass after the loop is at 500 ms,
  // five tenths of a second, and lets the text out.
  for (uint32_t ms = 10; ms < 500; ms += 10) {
    advance(10);
    pass();
    ASSERT_EQ(adcctest::rows_of(w).at(0), "") << ms << " ms";
  }
  advance(10);
  pass();
  EXPECT_EQ(adcctest::rows_of(w).at(0), "DL") << "500 ms";
  EXPECT_NE(d_->watchdog_708_ms, 0u) << "708 data was interpreted";
  const uint8_t again[] = {0x8D, 5, '!'}, cancel[] = {0x8E};
  cea708_service_append(inst_, 1, again, sizeof again);
  ASSERT_EQ(cea708_run_services(inst_), 0);
  // 200 ms of the second Delay's 500 pass, so about 300 ms are left when the cancel comes and the
  // text cannot have been freed by the time running out.
  for (uint32_t ms = 10; ms <= 200; ms += 10) {
    advance(10);
    pass();
  }
  ASSERT_EQ(adcctest::rows_of(w).at(0), "DL") << "held 0.2 s";
  // The cancel lies in the ring behind the Delay and the held "!". It works because the waiting
  // bytes are examined for it ahead of their turn; taken in order, it would be reached after the
  // Delay had run out.
  cea708_service_append(inst_, 1, cancel, sizeof cancel);
  ASSERT_EQ(cea708_run_services(inst_), 0);
  EXPECT_EQ(adcctest::rows_of(w).at(0), "DL!") << "the DelayCancel ends it";
}

TEST_F(Decoder, TheDecoderThreadRunsTheTimersOnItsOwn) {
  d_->user_data_ms = adcc_now_ms();
  advance(500);
  // The thread may have gone to sleep after that advance, until a tick the
  // manual clock has not reached: the clock goes on a tick at a time.
  EXPECT_TRUE(eventually([&] {
    if (steps::count("adcc_line21_reset") >= 1) return true;
    advance(10);
    return false;
  }));
  // Needs no further wait: the pass clears the stamp before it calls the reset whose step was just
  // seen.
  EXPECT_EQ(d_->user_data_ms, 0u);
}

// ---- Life cycle --------------------------------------------------------------------------------

TEST_F(Decoder, StopPausesTheDecoderThreadAndStartResumesIt) {
  // Starting the thread does not mean that it has run yet: it moves from idle to running by
  // itself. The stop is to meet a running thread, so the test waits for that.
  ASSERT_TRUE(eventually([&] { return d_->decoder_state.load() == ADCC_THREAD_RUNNING; }));
  ASSERT_EQ(ADCC_StopDecode(handle_), 0);
  // Can be checked at once, since pausing waits until the thread has left the running state.
  EXPECT_NE(d_->decoder_state.load(), ADCC_THREAD_RUNNING);
  EXPECT_EQ(steps::count("adccRender_StopThread"), 1u) << "the caption state stopped";
  ASSERT_EQ(start(handle_, 0), 0);
  EXPECT_TRUE(eventually([&] { return d_->decoder_state.load() == ADCC_THREAD_RUNNING; }));
}

TEST_F(Decoder, ClosingEndsBothThreadsBeforeTheStateGoes) {
  // Repeatedly: a running instance is closed while its threads wait; the
  // sanitizers would report a thread left on the freed state.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(ADCC_Terminate(handle_), 0);
    handle_ = open(0, 0);
    ASSERT_EQ(start(handle_, 0), 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    adcc_queue_push_notice(inst_->decode, 1, 0);
    // Wakes the input thread just before the next round closes the instance, so that the close may
    // meet it at work and not only asleep.
    VyrCore_EventSet(inst_->decode->input_event);
  }
  // The old pointer belongs to an instance closed in the loop and must not be used any more.
  d_ = inst_->decode;
  EXPECT_NE(d_->decoder_task, nullptr);
  EXPECT_NE(d_->input_task, nullptr);
}

// A byte of line 21 with its odd parity in bit 7.
constexpr uint8_t odd(uint8_t code) {
  // 0x14 has two bits set, an even number, so bit 7 is added and gives 0x94. 0x2C has three and
  // stays 0x2C.
  return static_cast<uint8_t>(code | (__builtin_popcount(code) % 2 == 0 ? 0x80 : 0));
}

// Erase Displayed Memory (the control code 0x14 0x2C of the first data
// channel, 0x1C 0x2C of the second; 0x15 and 0x1D on field 2), each sent
// twice as control codes are: field 1's CC1 and CC2, then field 2's CC3 and CC4.
const std::vector<std::vector<uint8_t>> kEraseBurst = {
    {odd(0x14), odd(0x2C), odd(0x14), odd(0x2C), odd(0x1C), odd(0x2C), odd(0x1C), odd(0x2C)},
    {odd(0x15), odd(0x2C), odd(0x15), odd(0x2C), odd(0x1D), odd(0x2C), odd(0x1D), odd(0x2C)},
};

TEST_F(Decoder, StoppingWithInjectionOnErasesTheLine21OutputUntilItIsRead) {
  // The refused burst still counts two sends, as both fields are tried, but is followed by no look
  // and no pause. The other rows bound the wait from both sides: it ends once the queues are
  // empty, and ends anyway if they never are.
  struct Case {
    const char* what;
    int send_result;
    uint32_t unread_looks;
    uint32_t looks;      // at the queues, one a field
    uint64_t paused_ms;  // at least
  } const cases[] = {
      {"read after two looks", HWL_OK, 2, 3, 34},
      {"never read: 310 ms at most", HWL_OK, 1000, 19, 310},
      {"refused by the display: nothing to wait for", HWL_DISP_ERROR_NOT_IN_MODE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_cc.send_result = c.send_result;
    g_cc.unread_looks = c.unread_looks;
    g_cc.sends = g_cc.looks = 0;
    g_cc.sent.clear();
    // Switched on last, after the answer and the counts are in place, so that no scripted call
    // meets values of the case before.
    g_cc.scripted = true;
    ASSERT_EQ(adcc_decode_injection_on(inst_), 0);
    EXPECT_EQ(inst_->injection_608, 1u);
    const uint64_t before = adcctest::slept_ms();
    ASSERT_EQ(ADCC_StopDecode(handle_), 0);
    EXPECT_GE(adcctest::slept_ms() - before, c.paused_ms) << "the erase burst's pause";
    EXPECT_EQ(g_cc.sends.load(), 2u) << "one burst, to each field";
    EXPECT_EQ(g_cc.sent, kEraseBurst) << "Erase Displayed Memory twice on each channel of each field";
    EXPECT_EQ(g_cc.looks.load(), c.looks);
    // The closing and opening that follow use the real display again and leave nothing in the
    // script's records.
    g_cc.scripted = false;
    // The next case on an instance of its own.
    ASSERT_EQ(ADCC_Terminate(handle_), 0);
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
  }
}

TEST_F(Decoder, TheInjectionsEndAfterAStopErasesAgainOnlyWhenPairsWentOutSince) {
  g_cc.send_result = HWL_OK;
  // The queues are empty at the first look, so a burst costs one look. The two looks expected at
  // the end thus stand for two bursts.
  g_cc.unread_looks = 0;
  g_cc.sends = g_cc.looks = 0;
  g_cc.scripted = true;
  ASSERT_EQ(adcc_decode_injection_on(inst_), 0);
  ASSERT_EQ(ADCC_StopDecode(handle_), 0);
  EXPECT_EQ(g_cc.sends.load(), 2u);
  ASSERT_EQ(adcc_decode_injection_off(inst_), 0);
  EXPECT_EQ(inst_->injection_608, 0u);
  EXPECT_EQ(g_cc.sends.load(), 2u) << "the output shows nothing since the first burst";
  // A pair passed through to the output: the next end erases it.
  ASSERT_EQ(adcc_decode_injection_on(inst_), 0);
  // One pair for one field is one send, 2 + 1 = 3. It ends the state in which the output shows
  // nothing, so the next end sends its burst to both fields: 3 + 2 = 5.
  adcc_pass_through(inst_, 1, 0x94, 0x20);
  EXPECT_EQ(g_cc.sends.load(), 3u);
  ASSERT_EQ(adcc_decode_injection_off(inst_), 0);
  EXPECT_EQ(g_cc.sends.load(), 5u) << "a burst to each field again";
  EXPECT_EQ(g_cc.looks.load(), 2u);
  g_cc.scripted = false;
}

TEST_F(Decoder, PassedThroughPairsWaitForABusyDisplayOnlyWhileFewerThanTwoAreHeld) {
  constexpr int kBusy = 23;  // the display's queue is full
  using Bytes = std::vector<uint8_t>;
  struct Send {
    uint8_t byte1, byte2;
    int answer;
    Bytes sent;  // the whole buffer, first pair first, first byte low
  };
  // The cases run one after another on the same instance, so each has to leave the field's buffer
  // empty. They do so by ending with a send that the display takes; a new case must keep to this.
  struct Case {
    const char* what;
    std::vector<Send> sends;
  } const cases[] = {
      {"taken at once: one pair a send", {{0x94, 0x20, HWL_OK, {0x94, 0x20}}, {0x94, 0x2F, HWL_OK, {0x94, 0x2F}}}},
      {"one held pair goes out with the next",
       {{0x94, 0x20, kBusy, {0x94, 0x20}},
        {0xC1, 0xC2, HWL_OK, {0x94, 0x20, 0xC1, 0xC2}},
        {0x94, 0x2F, HWL_OK, {0x94, 0x2F}}}},
      {"two held pairs are dropped when the display is still busy",
       {{0x94, 0x20, kBusy, {0x94, 0x20}},
        {0xC1, 0xC2, kBusy, {0x94, 0x20, 0xC1, 0xC2}},
        {0x94, 0x2F, HWL_OK, {0x94, 0x2F}}}},
      {"another refusal empties the buffer",
       {{0x94, 0x20, HWL_DISP_ERROR_NOT_IN_MODE, {0x94, 0x20}}, {0xC1, 0xC2, HWL_OK, {0xC1, 0xC2}}}},
  };
  ASSERT_EQ(adcc_decode_injection_on(inst_), 0);
  // Each field has a pass-through buffer of its own, so the same cases are run on both.
  for (uint32_t field = 1; field <= 2; ++field) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (field == 1 ? ", field 1" : ", field 2"));
      g_cc.sent.clear();
      g_cc.scripted = true;
      std::vector<Bytes> expected;
      for (const Send& s : c.sends) {
        g_cc.send_result = s.answer;
        adcc_pass_through(inst_, field, s.byte1, s.byte2);
        expected.push_back(s.sent);
      }
      g_cc.scripted = false;
      // Compares the number of sends as well as their bytes: each pair passed on makes exactly one
      // send, whether or not older pairs go with it.
      EXPECT_EQ(g_cc.sent, expected);
    }
  }
}

TEST_F(Decoder, AnalogueStartsClaimSlicerSlotsAndGoOnWithoutOne) {
  ASSERT_EQ(ADCC_Terminate(handle_), 0);
  handle_ = open(0, ADCC_SOURCE_ANALOG_ONLY);
  inst_ = instance(handle_);
  ASSERT_NE(inst_, nullptr);
  AdccHwContext* c = inst_->user_data_source;
  // Marks both slots as held by an instance number, so that the start finds none free. Without a
  // slot it still answers 0 and records ADCC_NONE.
  c->slots[0].owner = 1;
  c->slots[1].owner = 1;
  EXPECT_EQ(start(handle_, 1), 0) << "both slots busy: nothing enabled";
  EXPECT_EQ(inst_->decode->slot, ADCC_NONE);
  ASSERT_EQ(ADCC_StopDecode(handle_), 0);
  c->slots[0].owner = c->slots[1].owner = ADCC_NONE;
  // Pairs queued by the slicer callbacks reach the line-21 decoder in order.
  steps::clear();
  adcc_queue_push_pair(inst_->decode, 1, 0x94, 0x20);
  adcc_queue_push_pair(inst_->decode, 2, 0x15, 0x2C);
  // One event is enough for both pairs, since a wake-up drains the queue until it is empty. The
  // decoding runs on the input thread, so the test waits for two results and not just for the
  // first.
  VyrCore_EventSet(inst_->decode->input_event);
  ASSERT_TRUE(eventually([] { return parsed().size() == 2; }));
  EXPECT_EQ(parsed(), (std::vector<uint32_t>{0x94, 0x15}));
}

}  // namespace
