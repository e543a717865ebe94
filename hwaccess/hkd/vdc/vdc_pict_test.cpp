// Picture handling and user data: pictures scripted one by one in the
// decoder model (headers, errors, CRC, the user-data FIFO) through its
// interrupts, what the host reports and where it puts the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/vdc/testing/vdc_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace vdctest {
namespace {

using namespace vyrvdc;

constexpr uint32_t kUserArea = 0x04000000;
constexpr uint32_t kExtensionArea = 0x04100000;

// A frame picture of a 29.97 Hz Main-profile stream; `sequence` adds a
// sequence header to it.
Picture frame(uint8_t type, uint16_t temporal_reference, uint32_t width = 720, uint32_t height = 480,
              bool sequence = false) {
  Picture p = {};
  p.type = type;
  p.temporal_reference = temporal_reference;
  p.regs.sequence = 2u | 4u << 4 | 0x48u << 16 | 1u << 24 | 1u << 26;
  p.regs.coded_size = width | height << 16;
  p.regs.picture = uint32_t{type} << 2 | 3u << 7 | 1u << 13 | uint32_t{temporal_reference} << 16;
  p.status = kIntPictureHeader | (sequence ? kIntSequenceHeader : 0u);
  return p;
}

uint32_t word_at(uint32_t address) {
  uint32_t w;
  std::memcpy(&w, const_cast<const uint8_t*>(vyr_dev.fb_base) + address, 4);
  return w;
}

class Pictures : public Harness {
 protected:
  // One picture: its header, then its decode once the engine may go.
  // The parser stands 12 bytes past a picture start code, so a PTS it
  // latched belongs to this picture.
  void picture(const Picture& p, uint64_t pts = 0, bool with_pts = false, uint32_t crc = 0) {
    ASSERT_TRUE(wait_released());
    Stream data;
    data.pes = {0, 0, 1, 0, 0, 0x0F, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0};
    load(data);
    parsed_up_to(12);
    header(p, pts, with_pts);
    ASSERT_TRUE(wait_released());
    decoded(crc);
  }
  // As start(), for a context that reserved its fourth buffer first.
  void start_reserved() {
    ASSERT_EQ(send(vdc(VDC_INITIALIZE, 1), {0x0102}), 0);
    ASSERT_EQ(send(vdc(VDC_SET_PICTURE_BUFFER_PARAMS, 7), {4, 1920, 1088, 1920, 1088, kFrameStore, 0x01000000}), 0);
    ASSERT_EQ(send(vdc(VDC_SELECT_FRAMES, 1), {0x400}), 0);
    ASSERT_EQ(send(vdc(VDC_CONNECT_SI, 1), {kConnection}), 0);
    kernel([this] {
      ovl_overlay_display[0] = 0;
      HKI_RouteDispList(info(), 0, DLM_SOURCE_VDC, kIndex);
      HKI_EnableOverlay(info(), 0, 1);
      return 0;
    });
    ASSERT_EQ(send(vdc(VDC_START)), 0);
    for (int i = 0; i < 3; ++i) refresh();
    ASSERT_EQ(kernel([this] { return context()->run_state; }), VDC_RUN_RUNNING);
  }
  uint32_t picture_word(uint8_t type, uint32_t width, uint32_t height, uint32_t buffer) {
    return uint32_t{type} << 30 | 0x30000000u | height << 16 | width << 4 | buffer;
  }
};

TEST_F(Pictures, Resolutions1920x1080PassAndThoseOutOfRangeRestartTheDecoder) {
  struct Case {
    uint32_t width, height;
    bool taken;
  };
  for (Case k : {Case{1920, 1080, true}, Case{1921, 1080, false}, Case{1920, 1089, false}, Case{480, 100, false},
                 Case{64, 64, true}}) {
    SCOPED_TRACE(k.width * 10000 + k.height);
    start(3, false);
    kernel([] {
      hkdtest::tap_start();
      return 0;
    });
    header(frame(1, 0, k.width, k.height, true), 0, false);
    EXPECT_EQ(hkdtest::tap_count("Resolution out of range"), k.taken ? 0u : 1u);
    EXPECT_EQ(kernel([this] { return context()->coded_width; }), k.taken ? k.width : 0u);
    EXPECT_EQ(kernel([this] { return context()->first_seqhdr_pending; }), k.taken ? 0u : 1u);
    refresh();
    EXPECT_EQ(kernel([this] { return context()->run_state; }), k.taken ? VDC_RUN_RUNNING : VDC_RUN_STARTING)
        << "reset, and starting again";
    EXPECT_EQ(hkdtest::tap_count("Error Handler Restarting Decoder"), k.taken ? 0u : 1u);
  }
}

TEST_F(Pictures, CrcAndFrameReportsCarryThePictureWord) {
  start(3, false);
  ASSERT_EQ(send(vdc(VDC_ENABLE_CRC)), 0);
  ASSERT_EQ(send(vdc(VDC_FRAME_REPORTS_ON)), 0);
  forget();
  picture(frame(1, 0, 720, 480, true), 0, false, 0xC0FFEE);
  const uint32_t word = picture_word(1, 720, 480, 0);
  const std::vector<Sent> crc = sent(VDC_PICTURE_CRC_REPORT);
  ASSERT_EQ(crc.size(), 1u);
  EXPECT_EQ(crc[0].payload, (std::vector<uint32_t>{0xC0FFEE, word}));
  EXPECT_EQ(HkdMsgSlot(crc[0].word), 0u);
  const std::vector<Sent> frames = sent(VDC_FRAME_REPORT);
  ASSERT_EQ(frames.size(), 1u);
  const uint32_t stc = kernel([this] {
    uint32_t s = 0;
    ReadSTC(info(), context(), &s, nullptr);
    return s;
  });
  EXPECT_EQ(frames[0].payload, (std::vector<uint32_t>{stc, word}));
  EXPECT_EQ(vdc_msg_virtual(frames[0].word), kVirt);
  picture(frame(2, 1), 0, false, 0xBEEF);
  ASSERT_EQ(sent(VDC_PICTURE_CRC_REPORT).size(), 2u);
  EXPECT_EQ(sent(VDC_PICTURE_CRC_REPORT)[1].payload, (std::vector<uint32_t>{0xBEEF, picture_word(2, 720, 480, 1)}));
}

TEST_F(Pictures, ADeferredFrameLockIsAnsweredByTheHandlerAndThenSkipsBPictures) {
  start(3, false);
  ASSERT_EQ(send(vdc(VDC_LOCK_FRAME, 0, 0, 3)), 0);
  EXPECT_TRUE(sent(VDC_LOCK_FRAME_REPLY).empty());
  picture(frame(1, 2, 720, 480, true), 0, false, 0x1234);
  const std::vector<Sent> replies = sent(VDC_LOCK_FRAME_REPLY);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(HkdMsgSlot(replies[0].word), 3u) << "to the requester";
  EXPECT_EQ(replies[0].payload, (std::vector<uint32_t>{0x1234, picture_word(1, 720, 480, 0)}));
  EXPECT_EQ(kernel([this] { return context()->lock_state; }), 4);
  EXPECT_EQ(kernel([this] { return context()->locked == &context()->buffers[0]; }), true);
  picture(frame(2, 5));
  picture(frame(3, 3));
  EXPECT_EQ(hkdtest::tap_count("Skip B frame for 3 buffer capturing"), 1u);
}

TEST_F(Pictures, AMutedPictureOnAnOverlayAlreadyMutedIsNeverQueued) {
  start(3, false);
  for (bool overlay_muted : {true, false}) {
    SCOPED_TRACE(overlay_muted);
    forget();
    chip::reg_poke(0x1220, overlay_muted ? 1u << 12 : 0u);
    kernel([this] {
      VdcCntxt* c = context();
      c->waiting = &c->buffers[1];
      tag_PICT_DESC& d = c->waiting->desc;
      d.nFieldSequence = 15;
      d.nTimesShown = d.nFieldSequenceLength = 2;
      d.coded_width = 720;
      d.coded_height = 480;
      d.display_width = 0;  // no size to show
      d.display_height = 480;
      d.muted = 0;
      c->next_active_cycle = c->refresh_cycle;
      SubmitPicture(info(), c);
      return 0;
    });
    const std::vector<Shown> got = shown();
    EXPECT_EQ(kernel([this] { return context()->waiting; }), nullptr);
    if (overlay_muted) {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(kernel([this] { return context()->postpone_mark; }), 0u);
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].muted, 1u);
      EXPECT_EQ(got[0].display_width, 100);
      EXPECT_EQ(got[0].coded_height, 100);
    }
  }
  EXPECT_EQ(hkdtest::tap_count("VDC 1 Muted nTimesShown 2"), 2u);
}

TEST_F(Pictures, FieldCodesBecomePatternsAndTimesOnScreen) {
  start(3, false);
  struct Case {
    uint8_t rate, progressive_sequence, progressive_frame, structure, tff, rff, before;
    uint8_t pattern, times, fields;
  };
  const Case cases[] = {
      {4, 1, 1, 3, 0, 1, 0, 15, 4, 2},  // a repeated progressive frame at 29.97 Hz
      {7, 1, 1, 3, 0, 1, 0, 15, 2, 2},  // the same at 59.94 Hz
      {4, 1, 1, 3, 1, 1, 0, 63, 6, 3},  // three times
      {4, 0, 0, 3, 1, 0, 0, 6, 2, 2},   // top field first
      {4, 0, 0, 3, 0, 1, 0, 38, 3, 3},  // bottom, top, bottom
      {4, 0, 0, 1, 0, 0, 0, 1, 1, 1},   // a first field
      {4, 0, 0, 2, 0, 0, 1, 6, 2, 2},   // its second field: the pair
      {4, 1, 1, 3, 0, 0, 0, 3, 2, 1},   // one frame on two refreshes
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pattern);
    tag_PICT_DESC d = {};
    d.nFieldSequence = k.before;
    d.nTimesShown = d.nFieldSequenceLength = k.before ? 1 : 0;
    kernel([&] {
      VdcCntxt* c = context();
      c->frame_rate_code = k.rate;
      c->progressive_sequence = k.progressive_sequence;
      c->progressive_frame = k.progressive_frame;
      c->structure = k.structure;
      c->top_field_first = k.tff;
      c->repeat_first_field = k.rff;
      SetPictureInfo(info(), c, &d);
      return 0;
    });
    EXPECT_EQ(d.nFieldSequence, k.pattern);
    EXPECT_EQ(d.nTimesShown, k.times);
    EXPECT_EQ(d.nFieldSequenceLength, k.fields);
  }
}

TEST_F(Pictures, ASecondFieldCompletesItsPairAndOneOfAnotherPictureStartsANewOne) {
  start(3, false);
  Picture top = frame(1, 0, 720, 480, true);
  top.regs.picture = (top.regs.picture & ~(3u << 7)) | 1u << 7;
  Picture bottom = frame(1, 0);
  bottom.regs.picture = (bottom.regs.picture & ~(3u << 7)) | 2u << 7;
  header(top, 0, false);
  EXPECT_EQ(kernel([this] { return context()->field_pair_state; }), 1);
  ASSERT_TRUE(wait_released());
  header(bottom, 0, false);
  EXPECT_EQ(kernel([this] { return context()->field_pair_state; }), 3) << "the pair is complete";
  EXPECT_EQ(kernel([this] { return context()->decode_target->desc.nFieldSequence; }), 6);
  EXPECT_EQ(kernel([this] { return context()->decoded_pictures; }), 1u) << "one picture of two fields";
  ASSERT_TRUE(wait_released());
  Picture other = frame(2, 3);
  other.regs.picture = (other.regs.picture & ~(3u << 7)) | 1u << 7;
  header(other, 0, false);
  ASSERT_TRUE(wait_released());
  Picture stray = frame(2, 4);  // a bottom field of another temporal reference
  stray.regs.picture = (stray.regs.picture & ~(3u << 7)) | 2u << 7;
  header(stray, 0, false);
  EXPECT_EQ(kernel([this] { return context()->decoded_pictures; }), 3u) << "a new picture";
  EXPECT_EQ(kernel([this] { return context()->field_pair_state; }), 2);
}

TEST_F(Pictures, TheReservedFourthBufferTakesOnlyALockedPicture) {
  ASSERT_EQ(send(vdc(VDC_OPEN)), 0);
  ASSERT_EQ(send(vdc(VDC_RESERVE_FOURTH_BUFFER, 0, 1)), 0);
  start_reserved();
  for (int i = 0; i < 4; ++i) picture(frame(i == 0 ? 1 : 2, static_cast<uint16_t>(i), 720, 480, i == 0));
  for (const Shown& s : shown()) EXPECT_NE(s.buffer, 3) << s.decoded;
  ASSERT_EQ(send(vdc(VDC_LOCK_FRAME, 0, 1, 2)), 0);  // at once, into the reserved buffer
  ASSERT_EQ(sent(VDC_LOCK_FRAME_REPLY).at(0).payload, std::vector<uint32_t>{0});
  picture(frame(2, 4), 0, false, 0x77);
  EXPECT_EQ(kernel([this] { return context()->decode_target == &context()->buffers[3]; }), true);
  const std::vector<Sent> replies = sent(VDC_LOCK_FRAME_REPLY);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(HkdMsgSlot(replies[1].word), 0u) << "announced without a reply slot";
  EXPECT_EQ(replies[1].payload, (std::vector<uint32_t>{0x77, picture_word(2, 720, 480, 3)}));
  EXPECT_EQ(kernel([this] { return context()->lock_state; }), 3);
}

// The error handler of a decoded picture, one step from a recovery state: the error word it reads (+0x54) is
// logged and acknowledged with its complement; bits 20-23 report a fatal error once (state 1, where nothing more
// happens); bits 24-25 wait for a restart mark (picture status bit 26), bits 3-4 for a picture start (bit 6),
// either then decoding (state 4) from retry 0. Policy option bit 6 lets bits 15-18 count as bits 3, 4, 5 and 0.
// From state 4 on, errors the decoder conceals count against the policy's retry limit, past it the decoder skips
// to the next I picture, and a sequence end (status bit 3) restarts it.
TEST_F(Pictures, TheErrorHandlerStepsThroughTheRecoveryStates) {
  struct Case {
    uint32_t state, retries, policy, errors, status;
    uint32_t state_after, actions, fatal_reports;
  };
  constexpr uint32_t kOption6 = 1u << 6, kLimit2 = 2u << 16;
  // clang-format off
  const Case cases[] = {
      // state, retries, policy,            errors,     status     -> state, actions, reports
      {4, 0, 0,                  0,          0,            4, 1,    0},  // a clean picture decodes
      {1, 0, 0,                  1u << 21,   1u << 26,     1, 0,    0},  // fatal already: nothing more
      {4, 0, 0,                  1u << 20,   0,            1, 0x10, 1},
      {3, 0, 0,                  1u << 23,   0,            1, 0x10, 1},
      {4, 0, 0,                  1u << 20 | 1u << 24, 0,   1, 0x10, 1},
      {4, 0, 0,                  1u << 24,   0,            2, 0x10, 0},  // waits for a restart mark
      {4, 3, 0,                  1u << 25,   1u << 26,     4, 1,    0},
      {2, 0, 0,                  0,          1u << 6,      2, 0x10, 0},
      {2, 3, 0,                  0,          1u << 26,     4, 1,    0},
      {4, 0, 0,                  1u << 3,    0,            3, 2,    0},  // waits for a picture start
      {4, 3, 0,                  1u << 4,    1u << 6,      4, 1,    0},
      {3, 0, 0,                  0,          1u << 26,     3, 2,    0},
      {3, 3, 0,                  0,          1u << 6,      4, 1,    0},
      {4, 0, 0,                  1u << 15,   0,            4, 1,    0},  // bits 15-18 alone: nothing
      {4, 0, kOption6,           1u << 15,   0,            3, 2,    0},  // ... as bit 3
      {4, 0, kOption6,           1u << 16,   0,            3, 2,    0},  // ... as bit 4
      {4, 0, kOption6 | kLimit2, 1u << 17,   0,            5, 5,    0},  // ... as bit 5, concealed
      {4, 0, kOption6,           1u << 18,   0,            4, 1,    0},  // ... as bit 0
      {4, 0, kLimit2,            1u << 2,    0,            5, 5,    0},  // concealed, retry 1 of 2
      {5, 1, kLimit2,            1u << 14,   0,            5, 5,    0},  // retry 2 of 2
      {5, 2, kLimit2,            1u << 8,    0,            6, 2,    0},  // past the limit: skip to an I picture
      {6, 3, kLimit2,            1u << 1,    1u << 3,      4, 10,   0},  // a sequence end restarts
      {6, 3, kLimit2,            0,          0,            4, 1,    0},
  };
  // clang-format on
  start(3, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", errors 0x" << std::hex << c.errors << ", status 0x"
                                    << c.status << ", policy 0x" << c.policy);
    ASSERT_EQ(send(vdc(VDC_SET_ERROR_POLICY, 1), {c.policy}), 0);
    forget();
    chip::mpeg::set_errors(kPhys, c.errors);
    const uint32_t actions = kernel([&] {
      hkdtest::tap_start();
      context()->recovery_state = c.state;
      context()->retry_count = c.retries;
      return VdcErrorHandler(info(), context(), c.status, 0) & 0xFFFFu;
    });
    EXPECT_EQ(actions, c.actions);
    EXPECT_EQ(kernel([this] { return context()->recovery_state; }), c.state_after);
    const std::vector<Sent> fatal = sent(VDC_FATAL_ERROR_REPORT);
    ASSERT_EQ(fatal.size(), c.fatal_reports);
    if (!fatal.empty()) {
      EXPECT_TRUE(fatal[0].payload.empty());
    }
    char line[64];
    std::snprintf(line, sizeof line, "*** VDC Error = %x ***", c.errors);
    EXPECT_EQ(kernel([&] { return hkdtest::tap_count(line); }), c.errors ? 1u : 0u);
    EXPECT_EQ(kernel([this] { return lld_rd32(info()->regbase, context()->reg_block + 0x54); }),
              c.errors ? ~c.errors : 0u)
        << "acknowledged with its complement";
    if (c.state_after == 4 && c.state != 4 && c.state != 5 && c.state != 6) {
      EXPECT_EQ(kernel([this] { return context()->retry_count; }), 0u) << "decoding starts from retry 0";
    }
  }
  // A reset of the decoder waits for a restart mark.
  kernel([this] {
    context()->recovery_state = 4;
    ResetVideoDecoder(info(), context());
    return 0;
  });
  EXPECT_EQ(kernel([this] { return context()->recovery_state; }), 2u);
}

class UserData : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    start(3, false);
    ASSERT_EQ(send(vdc(VDC_SET_USER_DATA_PARAMS, 3), {0x1F, kUserArea, 4096}), 0);
    ASSERT_EQ(send(vdc(VDC_SET_EXTENSION_DATA_PARAMS, 3), {0x04030201, kExtensionArea, 4096}), 0);
    forget();
  }
  void push(uint32_t kind, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(chip::mpeg::push_user_data(kPhys, kind, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
};

TEST_F(UserData, PacketsGoBehindTheirHeadersIntoTheirRings) {
  std::vector<uint8_t> a(10), b(10), e(6);
  for (int i = 0; i < 10; ++i) a[i] = static_cast<uint8_t>(0x10 + i), b[i] = static_cast<uint8_t>(0x20 + i);
  for (int i = 0; i < 6; ++i) e[i] = static_cast<uint8_t>(0x30 + i);
  push(6, a);
  push(6, b);                             // begins 2 bytes into the first packet's last word
  push(4, e);                             // extension data
  const uint64_t pts = 0x1'0000'0005ull;  // 33 bits
  picture(frame(1, 7, 720, 480, true), pts, true);
  const std::vector<Sent> reports = sent(VDC_USER_DATA_REPORT);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].payload, std::vector<uint32_t>{kUserArea});
  EXPECT_EQ(reports[1].payload, std::vector<uint32_t>{kUserArea + 24}) << "a 24-byte record before it";
  EXPECT_EQ(vdc_msg_virtual(reports[0].word), kVirt);
  const uint32_t picture_word = 7u | 1u << 10 | 1u << 13 | 1u << 14 | 3u << 15 | 1u << 17;
  // The first record: no lead-in, padded to 12 bytes.
  EXPECT_EQ(word_at(kUserArea), 10u | 6u << 19);
  EXPECT_EQ(word_at(kUserArea + 4), picture_word);
  EXPECT_EQ(word_at(kUserArea + 8), 5u) << "PTS bits 0-31";
  EXPECT_EQ(word_at(kUserArea + 12), 0x10111213u) << "the FIFO's words as read";
  EXPECT_EQ(word_at(kUserArea + 20), 0x18192021u) << "the last word holds the next packet's first bytes";
  // The second: 2 bytes of lead-in, 12 bytes of data, 24 bytes in all.
  EXPECT_EQ(word_at(kUserArea + 24), 10u | 6u << 19 | 2u << 23);
  EXPECT_EQ(word_at(kUserArea + 28), picture_word);
  EXPECT_EQ(word_at(kUserArea + 36), 0x18192021u);
  EXPECT_EQ(word_at(kUserArea + 44), 0x26272829u);
  // A reader of the record finds payload byte i at (start + i) XOR 3.
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(vyr_dev.fb_base[(kUserArea + 24 + 12 + 2 + i) ^ 3u], b[i]) << "byte " << i << " of the second packet";
  }
  // Kind 4 goes to the extension ring as command 56.
  const std::vector<Sent> extension = sent(VDC_EXTENSION_DATA_REPORT);
  ASSERT_EQ(extension.size(), 1u);
  EXPECT_EQ(extension[0].payload, std::vector<uint32_t>{kExtensionArea});
  EXPECT_EQ(word_at(kExtensionArea), 6u | 4u << 19);
  EXPECT_EQ(word_at(kExtensionArea + 12), 0x30313233u);
  EXPECT_EQ(chip::mpeg::user_packets(kPhys), 0u);
  EXPECT_EQ(chip::mpeg::user_bytes(kPhys), 0u) << "the FIFO is flushed";

  // A picture without PTS: word 2 is 0, and bit 13 of word 1 clear.
  forget();
  push(7, a);
  picture(frame(2, 8), pts, false);
  const std::vector<Sent> more = sent(VDC_USER_DATA_REPORT);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].payload, std::vector<uint32_t>{kUserArea + 48});
  EXPECT_EQ(word_at(kUserArea + 52), 8u | 2u << 10 | 3u << 15 | 1u << 17);
  EXPECT_EQ(word_at(kUserArea + 56), 0u);
}

// A packet larger than its area (the user-data fuzz target's input) is
// dropped with the packets after it, whose packet words the collector has
// read: the FIFO is flushed, and the next picture's record holds the next
// picture's packet, not the bytes left over.
TEST_F(UserData, APacketLargerThanItsAreaGoesWithTheRestAndTheNextPictureGetsItsOwn) {
  ASSERT_EQ(send(vdc(VDC_SET_USER_DATA_PARAMS, 3), {0x1F, kUserArea, 32}), 0);
  forget();
  std::vector<uint8_t> big(40), small(10), next(10);
  for (int i = 0; i < 40; ++i) big[i] = static_cast<uint8_t>(0x40 + i);
  for (int i = 0; i < 10; ++i) small[i] = static_cast<uint8_t>(0x90 + i), next[i] = static_cast<uint8_t>(0x10 + i);
  push(6, big);
  push(6, small);
  picture(frame(1, 7, 720, 480, true));
  EXPECT_TRUE(sent(VDC_USER_DATA_REPORT).empty());
  EXPECT_EQ(chip::mpeg::user_packets(kPhys), 0u);
  EXPECT_EQ(chip::mpeg::user_bytes(kPhys), 0u) << "the dropped packets' data goes too";
  push(6, next);
  picture(frame(2, 8));
  const std::vector<Sent> reports = sent(VDC_USER_DATA_REPORT);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].payload, std::vector<uint32_t>{kUserArea});
  EXPECT_EQ(word_at(kUserArea), 10u | 6u << 19) << "no lead-in";
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(vyr_dev.fb_base[(kUserArea + 12 + i) ^ 3u], next[i]) << "byte " << i;
}

TEST_F(UserData, WithoutADecodeTargetTheFifoIsFlushedAndNothingReported) {
  push(6, std::vector<uint8_t>(10, 0xAA));
  picture(frame(3, 0, 720, 480, true));  // a B picture first: no references, skipped
  EXPECT_EQ(hkdtest::tap_count("Skip B frame (ref frame missing)"), 1u);
  EXPECT_TRUE(sent(VDC_USER_DATA_REPORT).empty());
  EXPECT_EQ(chip::mpeg::user_packets(kPhys), 0u);
  EXPECT_EQ(chip::mpeg::user_bytes(kPhys), 0u);
  EXPECT_EQ(word_at(kUserArea), 0u);
}

TEST_F(UserData, AnAreaOutsideVideoMemoryIsRefusedAndNothingIsWritten) {
  const uint32_t end = vyr_dev.fb_length;
  struct Area {
    uint32_t command, offset, size;
  };
  for (Area a : {Area{VDC_SET_USER_DATA_PARAMS, end - 8, 64}, Area{VDC_SET_USER_DATA_PARAMS, 0xFFFFFF00u, 0x200},
                 Area{VDC_SET_EXTENSION_DATA_PARAMS, end, 4}}) {
    SCOPED_TRACE(a.offset);
    ASSERT_EQ(send(vdc(a.command, 3), {0x1F, a.offset, a.size}), 0);
  }
  EXPECT_EQ(hkdtest::tap_count("SET_USER_DATA_PARAMS: 64 bytes at"), 1u);
  EXPECT_EQ(hkdtest::tap_count("refused"), 3u);
  EXPECT_EQ(kernel([this] { return context()->user_data_offset; }), kUserArea) << "the area set before stays";
  EXPECT_EQ(kernel([this] { return context()->extension_data_offset; }), kExtensionArea);
  // An area that was never set takes nothing: the records are not written.
  start(3, false);
  ASSERT_EQ(send(vdc(VDC_SET_USER_DATA_PARAMS, 3), {0x1F, end - 8, 64}), 0);
  forget();
  push(6, std::vector<uint8_t>(10, 0x55));
  picture(frame(1, 0, 720, 480, true));
  EXPECT_TRUE(sent(VDC_USER_DATA_REPORT).empty());
  EXPECT_EQ(word_at(end - 8), 0u);
}

}  // namespace
}  // namespace vdctest
