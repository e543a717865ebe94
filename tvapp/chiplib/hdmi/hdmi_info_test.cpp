// HDMI information records on the host board: the rules each field is
// stored by, messages shorter than their form, the kernel side's
// unsolicited information messages reaching the registered callbacks on the
// collecting thread, collection switched on and off with the callbacks,
// and fresh records fetched by request.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/hdmi/hdmi_testing.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"

namespace {

using hdmitest::Callbacks;
using hdmitest::HdmiBoard;

using Words = std::vector<uint32_t>;

// An 18-word video message of type 1 or 4.
Words video(uint32_t type, uint32_t colorimetry, uint32_t depth, uint32_t stream, uint32_t aspect,
            uint32_t active_aspect, uint32_t bar) {
  // Word 0 is the type; words 4 to 6 and 12 to 14 take the arguments, and the rest is fixed.
  return {type, 1,    0,      1,      colorimetry,   depth, stream, 2200, 1125,
          1920, 1080, 148500, aspect, active_aspect, bar,   2,      3,    1};
}

// An 11-word audio message.
Words audio(uint32_t coding, uint32_t mute, uint32_t mode) {
  // Words 4, 6 and 7 carry several byte fields each. Their nonzero bytes all differ, so a field
  // read from the wrong byte shows up as a wrong value.
  Words w = {0, 48000, 27000, 6144, 0, coding, 0, 0, 1, mute, mode};
  w[4] = 0x04030201;  // category, source, channel, accuracy
  w[6] = 0x14131211;  // length, emphasis, channel count, sample size
  w[7] = 0x00001615;  // allocation, level shift
  return w;
}

// A 10-word raw packet of a kind, its bytes 0x40 + i.
Words raw(uint32_t kind) {
  Words w(10, 0);
  w[0] = 6;
  w[1] = kind;
  uint8_t bytes[32];
  for (uint32_t i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
  std::memcpy(&w[2], bytes, 32);
  return w;
}

// Opens one handle per test and feeds it in two ways: update() hands a message straight to
// Hdmi_UpdateInfo, while push_info() goes through the collect table, so its effect comes on the
// collecting thread and has to be waited for.
class HdmiInfo : public HdmiBoard {
 protected:
  void SetUp() override {
    HdmiBoard::SetUp();
    h_ = open_hdmi();
    // The open above sends HDMI_HKI_INIT. Dropping what was recorded lets a test count its own
    // messages from zero, as the fetch test does.
    hdmitest::clear();
  }
  // The length is counted in words, not bytes. The result can be checked as soon as the call
  // returns.
  int update(const Words& w) { return Hdmi_UpdateInfo(h_, w.data(), static_cast<uint32_t>(w.size())); }
  // Registers the recorder for every event bit.
  void listen() { ASSERT_EQ(HwlHdmi_InfoNotify(h_, Callbacks::callback, cb_.cookie(), kHdmiInfoEventMask, -1), 0); }
  // The collect-table entry of the receiver's unsolicited messages.
  const HwlCollectEntry* collect_entry() const {
    // An entry counts when it has a queue as well as the receiver's word. A null result is how the
    // tests see that collection is off.
    for (const HwlCollectEntry& e : context_->frame->collect) {
      if (e.queue && e.word == 0x00800000u) return &e;
    }
    return nullptr;
  }
  HWL_HANDLE h_ = nullptr;
  Callbacks cb_;
};

TEST_F(HdmiInfo, StatusFieldsAreStoredByTheirRules) {
  listen();
  // Port 1 is stored as 0, mode 7 as 2, and of state 0x3F the low four bits remain, 0xF.
  ASSERT_EQ(hdmitest::push_info(context_, {3, 1, 1, 7, 0x3F}), 0);
  // The record is written on another thread, so it is read after the callback has reported the
  // event.
  ASSERT_TRUE(cb_.wait_for(1));
  const HdmiStatusInfo& s = shared()->statusInfo;
  EXPECT_EQ(s.activePort, 0u) << "port 1 is no port value";
  EXPECT_EQ(s.activePowerState, 1u);
  EXPECT_EQ(s.mode, 2u);
  EXPECT_EQ(s.state, 0xFu);
  auto calls = cb_.calls();
  EXPECT_EQ(calls[0].cookie, cb_.cookie());
  EXPECT_EQ(calls[0].component, 0x00040000u);
  EXPECT_EQ(calls[0].bit, HWL_HDMI_INFO_STATUS_CHANGE);
  EXPECT_EQ(calls[0].record, &shared()->statusInfo);
  EXPECT_EQ(shared()->validInfo, HWL_HDMI_INFO_STATUS_CHANGE);

  ASSERT_EQ(hdmitest::push_info(context_, {3, 4, 2, 0, 0x15}), 0);
  ASSERT_TRUE(cb_.wait_for(2));
  EXPECT_EQ(s.activePort, 4u);
  EXPECT_EQ(s.activePowerState, 1u) << "a power state of 2 keeps the old";
  EXPECT_EQ(s.mode, 0u);
  EXPECT_EQ(s.state, 0x5u);
}

TEST_F(HdmiInfo, VideoAndAudioFieldsAreStoredByTheirRules) {
  // Aspect 9 is stored as 3 and active aspect 9 as 5. The other arguments are in range and become
  // the old values that the next message is checked against.
  ASSERT_EQ(update(video(1, 1, 2, 2, 9, 9, 3)), 0);
  HdmiVideoInfo& v = shared()->videoInfo;
  EXPECT_EQ(v.aspectRatio, 3u);
  EXPECT_EQ(v.activeAspectRatio, 5u);
  EXPECT_EQ(v.colorDepth, 2u);
  EXPECT_EQ(v.hCount, 2200u);
  EXPECT_EQ(v.vCountActive, 1080u);
  EXPECT_EQ(v.pixelRate, 148500u);
  EXPECT_EQ(v.muteStatus, 1u);
  EXPECT_EQ(shared()->validInfo, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE);
  EXPECT_TRUE(console_.contains("Hdmi_UpdateInfo called with Video (2200x1125: active: 1920x1080)\n"));

  // Out of range: kept fields keep, the others take their catch-all value.
  ASSERT_EQ(update(video(4, 6, 4, 3, 2, 4, 4)), 0);
  // Colorimetry 6, depth 4, stream 3 and bar 4 each leave what the first message stored; aspect 2
  // and active aspect 4 are in range and replace the 3 and the 5.
  EXPECT_EQ(v.colorimetry, 1u);
  EXPECT_EQ(v.colorDepth, 2u) << "a depth of 4 keeps the old";
  EXPECT_EQ(v.stream, 2u);
  EXPECT_EQ(v.barInfo, 3u);
  EXPECT_EQ(v.aspectRatio, 2u);
  EXPECT_EQ(v.activeAspectRatio, 4u);
  // Types 1 and 4 fill the same video record but set different bits, and the first bit stays when
  // the second message arrives.
  EXPECT_EQ(shared()->validInfo, HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE | HWL_HDMI_INFO_FILTER_VIDEO_TIMING);

  ASSERT_EQ(update(audio(3, 2, 1)), 0);
  HdmiAudioInfo& a = shared()->audioInfo;
  EXPECT_EQ(a.fsFreq, 48000u);
  EXPECT_EQ(a.nRecover, 6144u);
  EXPECT_EQ(a.catagoryCode, 1);
  EXPECT_EQ(a.accuracy, 4);
  EXPECT_EQ(a.audioLen, 0x11);
  EXPECT_EQ(a.samplingSize, 0x14);
  EXPECT_EQ(a.channelAllocation, 0x15);
  EXPECT_EQ(a.leftShiftValue, 0x16);
  EXPECT_EQ(a.codingType, 3u);
  EXPECT_EQ(a.downmixInhibit, 1u);
  // Coding 15 falls to 0 rather than keeping the 3. Mute 4 and mode 5 read back as 2 and 1, the
  // values the message before carried.
  ASSERT_EQ(update(audio(15, 4, 5)), 0);
  EXPECT_EQ(a.codingType, 0u) << "a coding type of 15 is stored as 0";
  EXPECT_EQ(a.muteStatus, 2u);
  EXPECT_EQ(a.audioMode, 1u);

  // Auxiliary data, copied as it comes.
  Words aux(10, 0);
  aux[0] = 5;
  aux[1] = 0xAB;
  aux[2] = 0x12345678;
  uint8_t* b = reinterpret_cast<uint8_t*>(aux.data());
  b[16] = 0xCD;
  // Ten 16-bit values fill bytes 18 to 37 of the 40. The first four land in auxValues4 and the
  // other six in auxValues6, so value 4, 0x1004, is auxValues6[0].
  for (int i = 0; i < 10; ++i) {
    const uint16_t value = static_cast<uint16_t>(0x1000 + i);
    std::memcpy(b + 18 + 2 * i, &value, 2);
  }
  ASSERT_EQ(update(aux), 0);
  const HdmiAuxInfo& x = shared()->auxInfo;
  EXPECT_EQ(x.auxByte0, 0xAB);
  EXPECT_EQ(x.auxWord, 0x12345678u);
  EXPECT_EQ(x.auxByte1, 0xCD);
  EXPECT_EQ(x.auxValues4[3], 0x1003);
  EXPECT_EQ(x.auxValues6[0], 0x1004);
  EXPECT_EQ(x.auxValues6[5], 0x1009);
  EXPECT_TRUE(shared()->validInfo & HWL_HDMI_INFO_FILTER_AUX_INFO);
}

TEST_F(HdmiInfo, AMessageShorterThanItsFormStoresNothing) {
  ASSERT_EQ(update(video(1, 1, 2, 2, 1, 1, 0)), 0);
  ASSERT_EQ(update(audio(3, 0, 0)), 0);
  ASSERT_EQ(update({3, 2, 1, 1, 7}), 0);
  HdmiContext before;
  // The whole shared record is copied, so the comparisons also cover validInfo and the records of
  // the other types.
  std::memcpy(&before, shared(), sizeof before);
  struct Case {
    uint32_t type;
    uint32_t form;
  } cases[] = {{0, 11}, {1, 18}, {3, 5}, {4, 18}, {5, 10}, {6, 10}};
  for (const Case& c : cases) {
    // Each message is one word short of its form, for example 17 words for type 1, which tests the
    // limit itself.
    Words w(c.form - 1, 0x3);
    w[0] = c.type;
    // Kind 1 is a known raw kind, so the refusal comes from the length and not from the kind.
    if (c.type == 6) w[1] = 1;
    EXPECT_EQ(update(w), HWL_ERROR_CORE_DRIVER) << "type " << c.type;
    EXPECT_EQ(std::memcmp(shared(), &before, sizeof before), 0) << "type " << c.type;
  }
  EXPECT_EQ(Hdmi_UpdateInfo(h_, nullptr, 5), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(update({}), HWL_ERROR_CORE_DRIVER);
  EXPECT_EQ(update({2, 0, 0, 0, 0, 0}), HWL_ERROR_CORE_DRIVER) << "type 2 is not known";
  EXPECT_TRUE(console_.contains("Hdmi_UpdateInfo called with unknown message type (2)\n"));
  // Types 7 and 16 are complete with one word: they succeed and leave the shared record as it was.
  EXPECT_EQ(update({7}), 0);
  EXPECT_EQ(update({16}), 0);
  EXPECT_EQ(std::memcmp(shared(), &before, sizeof before), 0);
  const uint32_t bare_event = 7;
  EXPECT_EQ(Hdmi_UpdateInfo(nullptr, &bare_event, 1), HWL_ERROR_CORE_DRIVER);

  // The same from the kernel side: a two-word video message.
  listen();
  ASSERT_EQ(hdmitest::push_info(context_, {1, 5}), 0);
  // The event is raised although the message stored nothing, and waiting for it makes sure the
  // message has been handled before the record is compared.
  ASSERT_TRUE(cb_.wait_for(1));
  EXPECT_EQ(std::memcmp(shared(), &before, sizeof before), 0);
}

TEST_F(HdmiInfo, RawPacketsAndBareEventsReachTheCallback) {
  listen();
  // Kind 5 is unknown: the kind itself is stored, but length, data and the valid bit stay as they
  // were.
  ASSERT_EQ(hdmitest::push_info(context_, raw(5)), 0);
  ASSERT_TRUE(cb_.wait_for(1));
  const HdmiRawPacket& p = shared()->rawPacket;
  EXPECT_EQ(p.rawKind, 5u) << "the kind is stored first";
  EXPECT_EQ(p.rawLength, 0);
  EXPECT_EQ(p.rawData[0], 0);
  EXPECT_EQ(shared()->validInfo & HWL_HDMI_INFO_FILTER_RAW_PACKET, 0u);
  EXPECT_TRUE(console_.contains("Hdmi_UpdateInfo called with unknown raw data type (5)\n"));
  auto calls = cb_.calls();
  EXPECT_EQ(calls[0].bit, HWL_HDMI_INFO_FILTER_RAW_PACKET) << "raised all the same";
  EXPECT_EQ(calls[0].record, &shared()->rawPacket);

  ASSERT_EQ(hdmitest::push_info(context_, raw(1)), 0);
  ASSERT_TRUE(cb_.wait_for(2));
  EXPECT_EQ(p.rawKind, 1u);
  // The message has no 19 in it, so the length is not copied from its words, and byte 30 is stored
  // although it lies beyond that length.
  EXPECT_EQ(p.rawLength, 19);
  EXPECT_EQ(p.rawData[0], 0x40);
  EXPECT_EQ(p.rawData[30], 0x40 + 30);
  EXPECT_TRUE(shared()->validInfo & HWL_HDMI_INFO_FILTER_RAW_PACKET);

  ASSERT_EQ(hdmitest::push_info(context_, {7}), 0);
  ASSERT_TRUE(cb_.wait_for(3));
  calls = cb_.calls();
  EXPECT_EQ(calls[2].bit, HWL_HDMI_INFO_EVENT);
  EXPECT_EQ(calls[2].record, nullptr);

  // Types without an event raise nothing: the next event is the fourth call.
  ASSERT_EQ(hdmitest::push_info(context_, {2, 0, 0, 0, 0}), 0);
  // The absence of a call cannot be waited for, so a status message is pushed last: an event
  // raised by type 2 or 9 would have come in before it as the fourth call.
  ASSERT_EQ(hdmitest::push_info(context_, {9}), 0);
  ASSERT_EQ(hdmitest::push_info(context_, {3, 2, 1, 1, 1}), 0);
  ASSERT_TRUE(cb_.wait_for(4));
  calls = cb_.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].bit, HWL_HDMI_INFO_STATUS_CHANGE);
  EXPECT_TRUE(console_.contains("Hdmi_HkdCallback called with HDMI_HKI_INFO with unknown type (9)\n"));
}

TEST_F(HdmiInfo, CollectionIsOnWithTheFirstCallbackAndOffWithTheLast) {
  EXPECT_EQ(HwlHdmi_InfoNotify(h_, Callbacks::callback, cb_.cookie(), 1, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_InfoNotify(h_, Callbacks::callback, cb_.cookie(), 0x200, -1), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_InfoNotify(nullptr, Callbacks::callback, cb_.cookie(), 1, -1), HWL_ERROR_INVALID_HANDLE);
  const uint32_t enables = context_->collect_enable_count;
  EXPECT_EQ(collect_entry(), nullptr);

  ASSERT_EQ(HwlHdmi_InfoNotify(h_, Callbacks::callback, cb_.cookie(), HWL_HDMI_INFO_STATUS_CHANGE, -1), 0);
  const HwlCollectEntry* e = collect_entry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->mask, 0x07F80000u);
  EXPECT_EQ(e->user_data, h_);
  EXPECT_EQ(context_->collect_enable_count, enables + 1);
  ASSERT_EQ(HwlHdmi_InfoNotify(h_, Callbacks::callback, cb_.cookie(), 0x6, -1), 0);
  EXPECT_EQ(context_->collect_enable_count, enables + 1) << "switched on once";
  // A null callback clears the bits named. Bit 0x200, refused above with a callback, is accepted
  // here.
  ASSERT_EQ(HwlHdmi_InfoNotify(h_, nullptr, nullptr, HWL_HDMI_INFO_STATUS_CHANGE | 0x200, -1), 0);
  EXPECT_NE(collect_entry(), nullptr) << "bits 0x6 still have their callback";

  // Only the bits registered are called.
  ASSERT_EQ(hdmitest::push_info(context_, {3, 2, 1, 1, 1}), 0);
  ASSERT_EQ(hdmitest::push_info(context_, audio(1, 0, 0)), 0);
  ASSERT_TRUE(cb_.wait_for(1));
  EXPECT_EQ(cb_.calls()[0].bit, HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE);

  ASSERT_EQ(HwlHdmi_InfoNotify(h_, nullptr, nullptr, 0x6, -1), 0);
  EXPECT_EQ(collect_entry(), nullptr);
  // The count falls back when collection ends, so it tells how many are on and not how many were
  // ever switched on.
  EXPECT_EQ(context_->collect_enable_count, enables);
  EXPECT_EQ(HwlHdmi_Close(h_), 0);
}

TEST_F(HdmiInfo, TheLastCloseOfTheProcessSwitchesCollectionOff) {
  listen();
  ASSERT_NE(collect_entry(), nullptr);
  // A second open in the process returns the same handle and raises its ref_count to 2, so two
  // closes are needed.
  ASSERT_EQ(open_hdmi(), h_);
  EXPECT_EQ(HwlHdmi_Close(h_), 0);
  EXPECT_NE(collect_entry(), nullptr) << "the handle is still referenced";
  EXPECT_EQ(HwlHdmi_Close(h_), 0);
  EXPECT_EQ(collect_entry(), nullptr);
  EXPECT_TRUE(console_.contains("WARNING - Application did not clear all events before closing!"));
  // The handle points into the process's own data, which outlives the close, so the record can
  // still be read here.
  EXPECT_EQ(static_cast<HdmiProcessInstance*>(h_)->notify.mutex_b, 0u) << "the notification record is closed";
  // A message of the kernel side now reaches no one.
  ASSERT_EQ(hdmitest::push_info(context_, {7}), 0);
  // Had the type 7 message been kept for later, the new callback would get it first; a single call
  // with the status bit rules that out.
  h_ = open_hdmi();
  listen();
  ASSERT_EQ(hdmitest::push_info(context_, {3, 2, 1, 1, 1}), 0);
  ASSERT_TRUE(cb_.wait_for(1));
  ASSERT_EQ(cb_.calls().size(), 1u);
  EXPECT_EQ(cb_.calls()[0].bit, HWL_HDMI_INFO_STATUS_CHANGE);
}

TEST_F(HdmiInfo, FetchingAsksTheKernelSideAndRaisesNoEvent) {
  void* record = nullptr;
  for (uint32_t kind : {0u, 16u, 256u}) EXPECT_EQ(HwlHdmi_InfoGet(h_, kind, &record), HWL_ERROR_BAD_PARAMETER) << kind;
  EXPECT_EQ(HwlHdmi_InfoGet(h_, 2, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlHdmi_InfoGet(nullptr, 2, &record), HWL_ERROR_INVALID_HANDLE);
  ASSERT_EQ(HwlHdmi_InfoGet(h_, 128, &record), 0);
  EXPECT_EQ(record, &shared()->rawPacket);
  EXPECT_TRUE(hdmitest::messages().empty()) << "the raw packet is the stored one";

  listen();
  // The callbacks are registered before this reply is fetched, so that an event raised by the
  // request would be recorded.
  Words reply = video(1, 0, 1, 0, 2, 3, 0);
  hdmitest::script_reply(HDMI_HKI_INFO_RQST, reply);
  ASSERT_EQ(HwlHdmi_InfoGet(h_, 2, &record), 0);
  EXPECT_EQ(record, &shared()->videoInfo);
  EXPECT_EQ(shared()->videoInfo.colorDepth, 1u);
  EXPECT_EQ(shared()->videoInfo.aspectRatio, 2u);
  auto m = hdmitest::messages_of(HDMI_HKI_INFO_RQST);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].words(), Words{1}) << "kind 2 asks for info type 1";
  EXPECT_EQ(m[0].word & ~0x78000000u, 0x80800161u);

  // A reply shorter than its type's form stores nothing.
  hdmitest::clear_replies();
  // A status message needs five words, so this one is refused and its port 3 does not reach the
  // record, which still reads 0.
  hdmitest::script_reply(HDMI_HKI_INFO_RQST, {3, 3});
  EXPECT_EQ(HwlHdmi_InfoGet(h_, 1, &record), HWL_ERROR_CORE_DRIVER) << "a two-word status reply";
  EXPECT_EQ(shared()->statusInfo.activePort, 0u);

  // No event came from the requests: the first call is the pushed one.
  ASSERT_EQ(hdmitest::push_info(context_, {7}), 0);
  ASSERT_TRUE(cb_.wait_for(1));
  ASSERT_EQ(cb_.calls().size(), 1u);
  EXPECT_EQ(cb_.calls()[0].bit, HWL_HDMI_INFO_EVENT);

  EXPECT_EQ(HwlHdmi_InfoFilter(h_, 0x100), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlHdmi_InfoFilter(h_, 0x80), 0);
  EXPECT_TRUE(console_.contains("WARNING - FwNotify_OnComponentInfoFilter not implemented\n"));
}

}  // namespace
