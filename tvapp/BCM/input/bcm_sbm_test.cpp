// The standby micro-controller link against the simulator on the far end
// of /dev/ttyS1: frames and their checks, notifications as board events,
// CEC reassembly and sending, requests with their 200 ms wait, and the
// run-in mode.
#include "tvapp/BCM/input/bcm_sbm.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/board/repeats.h"
#include "platform/clock/clock.h"
#include "platform/board/sbm_sim.h"
#include "platform/board/serial_line.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/BCM/input/bcm_input_testing.h"

namespace {

using bcmtest::Call;
using bcmtest::kMs;
using Bytes = std::vector<uint8_t>;
namespace sim = board::sbm;

class SbmLink : public bcmtest::LinkBoard {
 protected:
  // Sends a notification and waits until the receive thread has handled
  // it: a daylight-saving frame follows, and frames are handled in order.
  void notify(uint8_t type, Bytes payload) {
    payload.resize(8);
    ASSERT_EQ(sim::send(type, payload.data()), 0);
    settle();
  }
  void settle() {
    const size_t seen = rec_.count(BCM_EVENT_DST_TIMER);
    ASSERT_EQ(sim::send(0xC3, nullptr), 0);
    ASSERT_TRUE(rec_.wait(BCM_EVENT_DST_TIMER, seen + 1));
  }
  std::vector<sim::LogEntry> log() {
    std::vector<sim::LogEntry> l(sim::log_size());
    l.resize(sim::log(l.data(), l.size()));
    return l;
  }
  static Bytes payload_of(const sim::LogEntry& e) { return Bytes(e.frame + 2, e.frame + 10); }
};

TEST_F(SbmLink, AFrontPanelKeyIsPostedAndBadFramesAreDroppedWithTheirLine) {
  notify(0xC0, {0x01});
  EXPECT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{BCM_KEY_SOURCE_FRONT_PANEL, KOVA_KEY_POWER}}));
  EXPECT_TRUE(tap_->has("@$ BCM:sbm: SBM_MESSAGE_NOTIFYKEY $@\n"));

  // The checksum off by one: dropped with its line; the next frame is taken.
  const uint8_t up[8] = {0x02};
  ASSERT_EQ(sim::send_bad_checksum(0xC0, up), 0);
  notify(0xC0, {0x03});
  EXPECT_TRUE(tap_->has("@$ BCM:sbm_VerifyMsg: checksum failed!MsgType = 192 $@\n"));
  EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{1, KOVA_KEY_VOLUME_DOWN}));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 2u);

  // A bad end marker, and bytes outside a frame one by one.
  uint8_t bad_end[12];
  sim::make_frame(0xC0, up, bad_end);
  bad_end[11] = 0xFE;
  ASSERT_EQ(sim::send_raw(bad_end, sizeof bad_end), 0);
  ASSERT_EQ(sim::send_raw("\x12\x34", 2), 0);
  settle();
  EXPECT_TRUE(tap_->has("@$ BCM:sbm_VerifyMsg: EMI Failed! $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:sbm_UartRecvTask: Discarding 0x12. Out of sequence $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:sbm_UartRecvTask: Discarding 0x34. Out of sequence $@\n"));

  // 0xF0 inside a frame is a byte of the frame, not a new start.
  notify(0xC0, {0x04, 0xF0, 0xF0});
  EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{1, KOVA_KEY_CHANNEL_UP}));

  // No key (0xFF): nothing posted, nothing printed; a byte without a key: its line.
  tap_->mark();
  notify(0xC0, {0xFF});
  EXPECT_FALSE(tap_->has("NOTIFYKEY"));
  notify(0xC0, {'A'});
  EXPECT_TRUE(tap_->has("@$ BCM:sbm: SBM_MSG_NOTIFY_KEY: A is an invalid key $@\n"));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 3u);
}

// Junk on the line costs the console a few lines a second, not a line a
// byte: the first bytes of a second are said, the rest counted into one
// line when the next second begins; a frame after the junk still counts.
TEST_F(SbmLink, AFloodOfJunkBytesPrintsAFewLinesAndACountASecond) {
  BcmSbmFrameReader reader{};
  // A new second, whose first junk byte says what an earlier one held back.
  pc::advance(1000 * kMs);
  bcm_sbm_ReceiveByte(&reader, 0x10);
  tap_->mark();
  for (int i = 0; i < 20000; ++i) bcm_sbm_ReceiveByte(&reader, static_cast<uint8_t>(0x10 + i % 0x40));
  const size_t said = tap_->count("Out of sequence");
  EXPECT_LE(said, board::kRepeatsBurst) << "the second's first lines, then none";
  EXPECT_EQ(tap_->count("more like it"), 0u) << "the count waits for the next second";
  pc::advance(1000 * kMs);
  bcm_sbm_ReceiveByte(&reader, 0x11);
  // Every byte of the flood said or counted, the count in one line.
  const std::string text = tap_->text();
  const std::string tail = " more like it (standby bytes out of sequence)";
  const size_t end = text.rfind(tail), begin = text.rfind("... ", end);
  ASSERT_NE(end, std::string::npos) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  std::string digits = text.substr(begin + 4, end - begin - 4);
  digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
  EXPECT_EQ(said + std::stoul(digits), 20000u) << digits;
  EXPECT_EQ(tap_->count(tail), 1u);
  const Bytes up = {0x04};
  notify(0xC0, up);
  EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{1, KOVA_KEY_CHANNEL_UP}));
}

TEST_F(SbmLink, NotificationsBecomeBoardEventsWithTheirPayloads) {
  notify(0xC2, {0, 1});
  notify(0xC2, {1, 0});
  notify(0xC2, {7, 1});
  const auto scart = rec_.of(BCM_EVENT_SCART_CHANGED);
  ASSERT_EQ(scart.size(), 3u);
  const int32_t expected[3][2] = {{12, 1}, {13, 0}, {-1, 1}};
  for (size_t i = 0; i < 3; ++i) {
    const auto e = bcmtest::record_of<BcmScartEvent>(scart[i]);
    EXPECT_EQ(e.source, expected[i][0]);
    EXPECT_EQ(e.state, expected[i][1]);
    EXPECT_EQ(scart[i].length, 0u);
  }
  EXPECT_TRUE(tap_->has("@$ BCM:sbm:SCART event: scart id = 7, event = 1 $@\n"));

  notify(0xC4, {3});
  const auto timer = rec_.of(BCM_EVENT_WAKEUP_TIMER);
  ASSERT_EQ(timer.size(), 1u);
  EXPECT_EQ(bcmtest::record_of<uint32_t>(timer[0]), 3u);
  EXPECT_EQ(timer[0].length, 0u);
  EXPECT_TRUE(tap_->has("@$ BCM:sbm: timer id = 3 $@\n"));

  const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
  notify(0xC8, eight);
  const auto note = rec_.of(BCM_EVENT_SBM_NOTIFY);
  ASSERT_EQ(note.size(), 1u);
  EXPECT_EQ(note[0].data, eight);
  EXPECT_EQ(note[0].length, 1u);

  const auto dst = rec_.of(BCM_EVENT_DST_TIMER);
  EXPECT_TRUE(dst[0].data.empty());
  EXPECT_EQ(dst[0].length, 0u);

  notify(0xD0, {'h', 'e', 'l', 'l', 'o', '!', '!', '!'});
  EXPECT_TRUE(tap_->has("sbm: SBM_MESSAGE_NOTIFYDEBUG(hello!!!)\n"));
  notify(0xE2, {0x11, 0x22});
  EXPECT_TRUE(tap_->has("\r\n SBM DEBUG: pMsg->Payload[1] = 0x22 : bcm_sbm.cpp, "));
  EXPECT_EQ(tap_->count(" SBM DEBUG: pMsg->Payload["), 8u);
  notify(0x99, {0xAB});
  EXPECT_TRUE(tap_->has("@$ BCM:sbm:  0x99 unknown message! $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:SBM: EMI:F0 MSG:99 DATA:AB 00 00 00 00 00 00 00 CHECKSUM:BC SMI:FF $@\n"));
}

BcmCecMessage cec_of(const bcmtest::Received& e) { return bcmtest::record_of<BcmCecMessage>(e); }

TEST_F(SbmLink, CecFragmentsAreReassembledIntoOneMessage) {
  // <Set OSD Name> "VyrTV!!", 9 bytes: a fragment of 7 and one of 2.
  const Bytes osd = {0x40, 0x47, 'V', 'y', 'r', 'T', 'V', '!', '!'};
  notify(0xC5, {7, osd[0], osd[1], osd[2], osd[3], osd[4], osd[5], osd[6]});
  EXPECT_EQ(rec_.count(BCM_EVENT_HDMI_CEC), 0u) << "a full fragment: more follows";
  notify(0xC5, {2, osd[7], osd[8]});
  auto cec = rec_.of(BCM_EVENT_HDMI_CEC);
  ASSERT_EQ(cec.size(), 1u);
  BcmCecMessage m = cec_of(cec[0]);
  EXPECT_EQ(m.header, 0x40);
  EXPECT_EQ(m.opcode, 0x47u);
  EXPECT_EQ(m.length, 8);
  EXPECT_EQ(Bytes(m.operands, m.operands + 7), Bytes(osd.begin() + 2, osd.end()));
  EXPECT_EQ(m.operands[7], 0);
  EXPECT_EQ(cec[0].length, 0u);

  // An empty fragment on an empty buffer is no message.
  notify(0xC5, {0});
  EXPECT_EQ(rec_.count(BCM_EVENT_HDMI_CEC), 1u);
  // Exactly 7 bytes need the empty fragment after them.
  notify(0xC5, {7, 0x4F, 0x82, 0x10, 0x00, 0x11, 0x22, 0x33});
  EXPECT_EQ(rec_.count(BCM_EVENT_HDMI_CEC), 1u);
  notify(0xC5, {0});
  cec = rec_.of(BCM_EVENT_HDMI_CEC);
  ASSERT_EQ(cec.size(), 2u);
  m = cec_of(cec[1]);
  EXPECT_EQ(m.header, 0x4F);
  EXPECT_EQ(m.opcode, 0x82u);
  EXPECT_EQ(m.length, 6);
  EXPECT_EQ(Bytes(m.operands, m.operands + 6), (Bytes{0x10, 0x00, 0x11, 0x22, 0x33, 0}));

  // A poll is a header alone: posted with length 0, no opcode, no operands.
  notify(0xC5, {1, 0x40});
  cec = rec_.of(BCM_EVENT_HDMI_CEC);
  ASSERT_EQ(cec.size(), 3u);
  m = cec_of(cec[2]);
  EXPECT_EQ(m.header, 0x40);
  EXPECT_EQ(m.opcode, 0u);
  EXPECT_EQ(m.length, 0);
  EXPECT_EQ(Bytes(m.operands, m.operands + 15), Bytes(15, 0));

  // A fragment announcing 8 bytes, or a total of 16, empties the buffer.
  notify(0xC5, {7, 1, 2, 3, 4, 5, 6, 7});
  notify(0xC5, {8, 1, 2, 3, 4, 5, 6, 7});
  notify(0xC5, {1, 0x10});
  m = cec_of(rec_.of(BCM_EVENT_HDMI_CEC).back());
  EXPECT_EQ(m.header, 0x10) << "a fresh message after the refused one";
  EXPECT_EQ(m.length, 0);
  notify(0xC5, {7, 1, 2, 3, 4, 5, 6, 7});
  notify(0xC5, {7, 1, 2, 3, 4, 5, 6, 7});
  notify(0xC5, {2, 0x20, 0x21});  // 16 in all: refused
  notify(0xC5, {2, 0x30, 0x31});
  m = cec_of(rec_.of(BCM_EVENT_HDMI_CEC).back());
  EXPECT_EQ(m.header, 0x30);
  EXPECT_EQ(m.opcode, 0x31u);
  EXPECT_EQ(rec_.count(BCM_EVENT_HDMI_CEC), 5u);
}

TEST_F(SbmLink, ACecMessageGoesOutInFragmentsOfSevenAndTheRest) {
  BcmCecMessage m{};
  m.header = 0x40;
  m.opcode = 0x47;
  const char name[] = "VyrTV!!";
  std::memcpy(m.operands, name, 7);
  m.length = 8;
  EXPECT_EQ(BCM_HdmiCecMsgWrite(&m), 0);
  EXPECT_TRUE(tap_->has("bcm_sbm_WriteHdmiCecMsg: 0x40 0x47 0x56 0x79 0x72 0x54 0x56 0x21 0x21\n"));
  m.length = 6;  // 7 bytes: a full fragment and an empty one
  EXPECT_EQ(bcm_sbm_WriteHdmiCecMsg(&m), 1);
  m.length = 16;
  EXPECT_EQ(bcm_sbm_WriteHdmiCecMsg(&m), 0) << "too long: nothing sent";
  const auto l = log();
  ASSERT_EQ(l.size(), 4u);
  for (const auto& e : l) EXPECT_EQ(e.type(), 0xC5);
  EXPECT_EQ(payload_of(l[0]), (Bytes{7, 0x40, 0x47, 'V', 'y', 'r', 'T', 'V'}));
  EXPECT_EQ(payload_of(l[1]), (Bytes{2, '!', '!', 0, 0, 0, 0, 0}));
  EXPECT_EQ(payload_of(l[2]), (Bytes{7, 0x40, 0x47, 'V', 'y', 'r', 'T', 'V'}));
  EXPECT_EQ(payload_of(l[3]), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SbmLink, ARequestIsOneFrameAndASilentControllerAnswersNothingAfter200Ms) {
  sim::set_run_in(1);
  uint8_t run_in = 0;
  EXPECT_EQ(bcm_sbm_RequestRead(SBM_REQ_GET_RUN_IN, &run_in), 1);
  EXPECT_EQ(run_in, 1);
  auto l = log();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(Bytes(l[0].frame, l[0].frame + 12), (Bytes{0xF0, 0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0xB5, 0xFF}));

  // Silent: each request answers 0 exactly 200 ms after it was sent.
  sim::set_reply(SBM_REQ_GET_VERSION, sim::Reply::kNever);
  for (int i = 0; i < 2; ++i) {
    const uint64_t start = pc::now_ns();
    uint8_t version = 0x77;
    Call<int> request([&] { return bcm_sbm_RequestRead(SBM_REQ_GET_VERSION, &version); });
    ASSERT_TRUE(request.waiting());
    pc::advance(199 * kMs);
    EXPECT_FALSE(request.done());
    pc::advance(1 * kMs);
    EXPECT_EQ(request.result(), 0);
    EXPECT_EQ(request.ended_ns(), start + 200 * kMs);
    EXPECT_EQ(version, 0);
  }
  // A refusal answers 0 at once.
  sim::set_reply(SBM_REQ_SET_FP_LOCK, sim::Reply::kFail);
  EXPECT_EQ(bcm_sbm_Request(SBM_REQ_SET_FP_LOCK, 1), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:sbm: SBM_MESSAGE_FAIL $@\n"));
}

TEST_F(SbmLink, Request8TriesFiveTimes5MsApartWhenNobodyAnswers) {
  sim::set_reply(SBM_REQ_RUNNING, sim::Reply::kNever);
  const uint64_t start = pc::now_ns();
  Call<int> request([] {
    bcm_sbm_Request08(1);
    return 0;
  });
  for (size_t attempt = 1; attempt <= 5; ++attempt) {
    ASSERT_TRUE(boardtest::sbm_log_holds(attempt));
    ASSERT_TRUE(request.waiting());
    pc::advance(200 * kMs);
    ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; })) << "the 5 ms pause";
    pc::advance(5 * kMs);
  }
  request.result();
  EXPECT_EQ(request.ended_ns(), start + 5 * 205 * kMs);
  const auto l = log();
  ASSERT_EQ(l.size(), 5u);
  for (size_t i = 0; i < l.size(); ++i) {
    EXPECT_EQ(l[i].type(), SBM_REQ_RUNNING);
    EXPECT_EQ(l[i].value(), 1);
    EXPECT_EQ(l[i].time_ns, start + i * 205 * kMs);
  }
  // Answered, the five go out back to back.
  sim::set_reply(SBM_REQ_RUNNING, sim::Reply::kAck);
  bcm_sbm_Request08(0);
  EXPECT_EQ(sim::log_size(), 10u);
}

TEST_F(SbmLink, ALateAnswerNeverSatisfiesTheNextRequest) {
  sim::set_reply(SBM_REQ_GET_VERSION, sim::Reply::kLate, 300 * kMs);
  sim::set_reply(SBM_REQ_GET_FP_LOCK, sim::Reply::kNever);
  uint8_t version = 0;
  const size_t seen = sim::log_size();
  Call<int> first([&] { return bcm_sbm_RequestRead(SBM_REQ_GET_VERSION, &version); });
  ASSERT_TRUE(first.waiting());
  // The simulator's reader has taken the request: the late answer is due 300 ms from now.
  ASSERT_TRUE(boardtest::eventually([&] {
    const auto l = log();
    for (size_t i = seen; i < l.size(); ++i) {
      if (l[i].type() == SBM_REQ_GET_VERSION) return true;
    }
    return false;
  })) << "the request";
  pc::advance(200 * kMs);
  EXPECT_EQ(first.result(), 0);
  pc::advance(100 * kMs);  // the answer comes now, when nobody waits for it
  // The simulator's late sender writes it on its own thread: only then is the
  // settling frame sent behind it.
  ASSERT_TRUE(boardtest::eventually([] { return sim::late_sent() == 1; })) << "the late answer";
  settle();

  const uint64_t start = pc::now_ns();
  SbmFrame answer{};
  Call<int> next([&] {
    const SbmFrame f = bcm_sbm_MakeFrame(SBM_REQ_GET_FP_LOCK, nullptr);
    return uart_Send(&f, &answer);
  });
  ASSERT_TRUE(next.waiting());
  pc::advance(200 * kMs);
  EXPECT_EQ(next.result(), 0);
  EXPECT_EQ(next.ended_ns(), start + 200 * kMs);
  EXPECT_EQ(answer.start, 0) << "the late answer was not copied";
}

TEST_F(SbmLink, RequestBuildersPutTheirValuesInPlaceAndReadTheAnswers) {
  // Clock.
  EXPECT_EQ(BCM_SetRtcTime(0x4A000010), 0);
  pc::advance(90000 * kMs);
  uint32_t seconds = 0;
  EXPECT_EQ(BCM_GetRtcTime(&seconds), 0);
  EXPECT_EQ(seconds, 0x4A000010u + 90);
  EXPECT_EQ(bcm_sbm_SetSystemTime(0), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_sbm_SetSystemTime: zero time $@\n"));
  // Timers, daylight saving, channel status, bytes, power and reset.
  EXPECT_EQ(BCM_SetTimer(3, 0x11, 0x22, 0x33, 0x44), 0);
  uint32_t timer[4] = {};
  EXPECT_EQ(BCM_GetTimer(3, timer), 0);
  EXPECT_EQ(std::vector<uint32_t>(timer, timer + 4), (std::vector<uint32_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(BCM_SetDST(0x12345678, 0xABCD), 1);
  EXPECT_EQ(BCM_SetDST(0, 0xABCD), 1);
  EXPECT_EQ(bcm_sbm_NotifyChannelStatus(3, 0x0102, 0x030405), 1);
  EXPECT_EQ(bcm_sbm_NotifyChannelStatus(2, 0, 0), 1);
  EXPECT_EQ(bcm_sbm_NotifyChannelStatus(9, 0, 0), 1) << "any other kind sends nothing";
  const uint8_t bytes[3] = {9, 8, 7};
  EXPECT_EQ(bcm_sbm_SendBytes(bytes, 3), 1);
  EXPECT_EQ(BCM_SetPowerOffReason(6), 0);
  EXPECT_EQ(bcm_sbm_SendPowerOffReason(), 1);
  EXPECT_EQ(BCM_Reboot(), 0);
  EXPECT_EQ(boardtest::sbm_power_change(), sim::kPowerReset);
  EXPECT_EQ(BCM_SbmRequest131(), 0);
  sim::set_reply(SBM_REQ_131, sim::Reply::kFail);
  EXPECT_EQ(BCM_SbmRequest131(), 3);

  // clang-format off
  const std::vector<std::pair<uint8_t, Bytes>> sent = {
      {0x06, {0x4A, 0x00, 0x00, 0x10, 0, 0, 0, 0}}, {0x07, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x1C, {3, 0x22, 0x33, 0x11, 0x44, 0, 0, 0}}, {0x1D, {0, 3, 0, 0, 0, 0, 0, 0}},
      {0x1E, {0x12, 0x34, 0x56, 0x78, 1, 0xAB, 0xCD, 0}}, {0x1E, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x70, {0x70, 0x01, 0x02, 0x03, 0x04, 0x05, 0, 0}}, {0x71, {0x71, 0, 0, 0, 0, 0, 0, 0}},
      {0x84, {9, 8, 7, 0, 0, 0, 0, 0}},             {0x80, {6, 0, 0, 0, 0, 0, 0, 0}},
      {0x81, {1, 0, 0, 0, 0, 0, 0, 0}},             {0x83, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x83, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // clang-format on
  const auto l = log();
  ASSERT_EQ(l.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l[i].type(), sent[i].first);
    EXPECT_EQ(payload_of(l[i]), sent[i].second);
  }

  // Front-panel lock and HDMI status read the answer byte.
  EXPECT_EQ(BCM_SetFrontPanelLock(1), 0);
  uint32_t lock = 7;
  EXPECT_EQ(BCM_GetFrontPanelLock(&lock), 0);
  EXPECT_EQ(lock, 1u);
  const uint8_t hdmi[8] = {0x25, 0x5A};
  sim::set_answer(SBM_REQ_HDMI_STATUS, hdmi);
  uint32_t status = 0;
  EXPECT_EQ(BCM_GetHDMIStatus(2, &status), 0);
  EXPECT_EQ(status, 0x5Au);
  sim::set_reply(SBM_REQ_HDMI_STATUS, sim::Reply::kFail);
  EXPECT_EQ(BCM_GetHDMIStatus(2, &status), 2);
  EXPECT_EQ(status, 0u);
}

TEST_F(SbmLink, ThePowerOnReasonIsReadOrForcedOnWhenNobodyAnswers) {
  sim::set_power_on_reason(SBM_POWERONREASON_TIMEREXPIRED, 2);
  uint8_t reason = 0;
  uint8_t extra = 0;
  EXPECT_EQ(bcm_hostlink_GetPowerOnReason(&reason, &extra), 1);
  EXPECT_EQ(reason, SBM_POWERONREASON_TIMEREXPIRED);
  EXPECT_EQ(extra, 2);
  uint32_t r = 0;
  EXPECT_EQ(BCM_GetPowerOnReason(&r), 0);
  EXPECT_EQ(r, 4u);

  sim::set_reply(SBM_REQ_GET_POWER_ON_REASON, sim::Reply::kNever);
  Call<int> silent([&] { return bcm_hostlink_GetPowerOnReason(&reason, &extra); });
  ASSERT_TRUE(silent.waiting());
  pc::advance(200 * kMs);
  EXPECT_EQ(silent.result(), SBM_POWERONREASON_FORCEON);
  EXPECT_EQ(reason, SBM_POWERONREASON_FORCEON);
  EXPECT_EQ(extra, 0);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_hostlink_GetPowerOnReason: Failed. Using SBM_POWERONREASON_FORCEON $@\n"));
}

TEST_F(SbmLink, ASignalDuringAFrameNeitherEndsTheLinkNorLosesTheHalfFrame) {
  bcmtest::install_interrupting_signal();
  // A whole key frame and the first half of the next, in one write: once the
  // first key is posted and the line is empty, the receive thread holds the
  // half frame and waits for the rest.
  uint8_t bytes[18];
  const uint8_t menu[8] = {0x06};
  const uint8_t mute[8] = {0x0A};
  sim::make_frame(0xC0, menu, bytes);
  uint8_t second[12];
  sim::make_frame(0xC0, mute, second);
  std::memcpy(bytes + 12, second, 6);
  ASSERT_EQ(sim::send_raw(bytes, sizeof bytes), 0);
  ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, 1));
  ASSERT_TRUE(boardtest::eventually(
      [&] { return bcmtest::waiting_bytes(board_end_) == 0 && bcmtest::reader_of(board_end_) != 0; }));
  const pid_t receiver = bcmtest::reader_of(board_end_);
  ASSERT_NE(receiver, 0);
  bcmtest::interrupt(receiver);
  ASSERT_TRUE(bcmtest::wait_reader(board_end_)) << "reading again";
  ASSERT_EQ(sim::send_raw(second + 6, 6), 0);
  ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, 2));
  EXPECT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{1, KOVA_KEY_MENU}, {1, KOVA_KEY_MUTE}}));
  EXPECT_FALSE(tap_->has("read failed"));
  EXPECT_FALSE(tap_->has("Out of sequence"));
}

// The line failing, and its far end away for a while: the receive thread
// goes on for ever. A read that fails (an error, once; the end of the file,
// on a line that hung up) restarts the frame and is tried again after a
// pause on the board clock, so the thread never reads in a loop meanwhile;
// a hung-up line is opened anew. Keys and acknowledges work afterwards.
TEST_F(SbmLink, TheLineFailingOrItsFarEndAwayLeavesKeysAndAnswersWorking) {
  const auto key_and_answer_work = [&](const std::string& board_end, uint32_t key_code, uint8_t key_byte) {
    ASSERT_TRUE(bcmtest::wait_reader(board_end)) << "the receive thread reads the line";
    const size_t keys = rec_.count(BCM_EVENT_KEY);
    notify(0xC0, {key_byte});
    ASSERT_EQ(rec_.count(BCM_EVENT_KEY), keys + 1);
    EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{BCM_KEY_SOURCE_FRONT_PANEL, key_code}));
    uint8_t version = 0;
    EXPECT_EQ(bcm_sbm_RequestRead(SBM_REQ_GET_VERSION, &version), 1) << "acknowledged";
    EXPECT_EQ(version, 1);
  };
  const auto pausing_after_failures = [&](size_t failures) {
    ASSERT_TRUE(tap_->wait_for("@$ BCM:sbm_UartRecvTask: UART read failed! $@\n"));
    ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; })) << "the pause";
    EXPECT_EQ(tap_->count("@$ BCM:bcm_sbm_Receive: read failed $@\n"), failures) << "one read, then the pause";
    EXPECT_FALSE(tap_->has("Stopped"));
  };

  // A read error, once: the line reads without waiting (EAGAIN) for the
  // receive thread's next read, which a signal brings about.
  bcmtest::install_interrupting_signal();
  const pid_t receiver = bcmtest::reader_of(board_end_);
  ASSERT_NE(receiver, 0);
  long call = 0;
  unsigned long fd = 0;
  ASSERT_TRUE(bcmtest::blocked_in(receiver, &call, &fd));
  const int descriptor = static_cast<int>(fd);
  const int flags = fcntl(descriptor, F_GETFL);
  tap_->mark();
  ASSERT_EQ(fcntl(descriptor, F_SETFL, flags | O_NONBLOCK), 0);
  bcmtest::interrupt(receiver);
  pausing_after_failures(1);
  ASSERT_EQ(fcntl(descriptor, F_SETFL, flags), 0);
  pc::advance(kSbmReadRetryUs * 1000ull);
  key_and_answer_work(board_end_, KOVA_KEY_MENU, 0x06);

  // The line hangs up: the end of the file from then on. One read, the
  // pause, and the line opened anew (a new terminal behind /dev/ttyS1).
  tap_->mark();
  ASSERT_EQ(board::serial_hang_up(1), 0);
  pausing_after_failures(1);
  const std::string new_end = board::serial_board_end(1);
  EXPECT_NE(new_end, board_end_);
  pc::advance(kSbmReadRetryUs * 1000ull);
  key_and_answer_work(new_end, KOVA_KEY_MUTE, 0x0A);

  // The far end closed: the thread waits in its read, nothing fails, a
  // request goes unanswered; reopened, keys and answers come again.
  sim::stop();
  tap_->mark();
  ASSERT_TRUE(bcmtest::wait_reader(new_end));
  {
    Call<int> request([] {
      uint8_t version = 0;
      return bcm_sbm_RequestRead(SBM_REQ_GET_VERSION, &version);
    });
    ASSERT_TRUE(request.waiting());
    pc::advance(200 * kMs);
    EXPECT_EQ(request.result(), 0);
  }
  EXPECT_NE(bcmtest::reader_of(new_end), 0) << "asleep in its read";
  EXPECT_FALSE(tap_->has("read failed"));
  ASSERT_EQ(sim::start(), 0);
  key_and_answer_work(new_end, KOVA_KEY_POWER, 0x01);
  EXPECT_FALSE(tap_->has("read failed"));
}

TEST_F(SbmLink, RunInModeSwitchesOnceAndAFrontPanelKeyEndsIt) {
  bcm_sbm_RunInStart();
  EXPECT_TRUE(bcm_runin_IsActive());
  ASSERT_TRUE(boardtest::eventually([] { return steps::count("bcm_runin_task") == 1; })) << "the picture thread";
  bcm_sbm_RunInStart();  // requested already: nothing
  auto l = log();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].type(), SBM_REQ_RUN_IN);
  EXPECT_EQ(l[0].value(), 1);

  // A front-panel key stops the picture (a second for it to end) and is posted.
  const uint8_t menu[8] = {0x06};
  ASSERT_EQ(sim::send(0xC0, menu), 0);
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  EXPECT_FALSE(bcm_runin_IsActive());
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 0u);
  pc::advance(1000 * kMs);
  ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, 1));
  // Stopping again sends the switch but has no picture to stop.
  bcm_sbm_RunInStop();
  l = log();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].type(), SBM_REQ_RUN_IN);
  EXPECT_EQ(l[1].value(), 0);
  EXPECT_EQ(board::clock_sleepers(), 0);
}

}  // namespace

namespace {

// The firmware version: the flash variable, the micro-controller's answer
// as ".Thi.lo", then the set's serial line. A refusal stands for a silent
// link, which would wait on the manual clock.
TEST_F(SbmLink, TheFirmwareVersionJoinsTheFlashVariableAndTheControllersVersion) {
  bcm_sysinfo_HostForget();
  char text[160];
  struct Case {
    const char* version;  // the flash variable, null for none
    bool answers;
    const char* expected;
  } cases[] = {
      {"", false, "Version: \n\nS/N: 3QR.61.22.04"},
      {"X", true, "Version: \n.T00.01\nS/N: 3QR.61.22.04"},
      {"KV-2.40", true, "Version: KV-2.40.T00.01\nS/N: 3QR.61.22.04"},
      {"KV-2.40", false, "Version: KV-2.40\nS/N: 3QR.61.22.04"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(bcm_sysinfo_Set("version", c.version), 0);
    sim::set_reply(SBM_REQ_GET_VERSION, c.answers ? sim::Reply::kAck : sim::Reply::kFail);
    EXPECT_EQ(BCM_GetFirmwareVersion(text), 0);
    EXPECT_STREQ(text, c.expected);
  }
  // The answer byte 0xB7: high nibble 11, low nibble 7.
  const uint8_t answer[8] = {0, 0xB7};
  sim::set_answer(SBM_REQ_GET_VERSION, answer);
  sim::set_reply(SBM_REQ_GET_VERSION, sim::Reply::kAck);
  EXPECT_EQ(BCM_GetFirmwareVersion(text), 0);
  EXPECT_STREQ(text, "Version: KV-2.40.T11.07\nS/N: 3QR.61.22.04");
  uint32_t word = 7;
  EXPECT_EQ(BCM_GetVersionWord(&word), 2) << "no VER0";
  ASSERT_EQ(bcm_sysinfo_Set("VER0", "0x1A2B"), 0);
  EXPECT_EQ(BCM_GetVersionWord(&word), 0);
  EXPECT_EQ(word, 0x1A2Bu);
  char got[16] = {};
  EXPECT_EQ(BCM_GetSysInfo("VER0", got, sizeof got), 0);
  EXPECT_STREQ(got, "0x1A2B");
  bcm_sysinfo_HostForget();
}

TEST(BoardApi, FrameRateConversionIsNotOnThisSet) {
  uint32_t word = 0;
  char text[32];
  HWL_RECT region{};
  const int32_t results[] = {BCM_SetFrcMode(1),
                             BCM_GetFrcMode(&word),
                             BCM_SetFrcStrength(2),
                             BCM_GetFrcStrength(&word),
                             BCM_EnableFrcDemo(1),
                             BCM_GetFrcDemoStatus(&word),
                             BCM_SetFrcOsdRegion(&region),
                             BCM_SetFrcPipPopRegion(&region),
                             BCM_EnableFrcPipPopRegion(1),
                             BCM_GetFrcFirmwareVersion(text),
                             BCM_UpdateGetConfigParams(nullptr)};
  for (int32_t r : results) EXPECT_EQ(r, BCM_ERR_INVALID);
  uint32_t record[3] = {9, 9, 9};
  EXPECT_EQ(BCM_GetAnalogAudioInfo(0, record), 0);
  EXPECT_EQ(record[0] | record[1] | record[2], 0u);
  EXPECT_EQ(BCM_SetAuxMode(5), 0);
  EXPECT_EQ(BCM_GetAuxMode(&word), 0);
  EXPECT_EQ(word, 5u);
}

}  // namespace
