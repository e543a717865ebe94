// The XDS decoder: packets fed as field-2 pairs through the line-21
// decoder, their checksums, the rating word, and the engine events 1, 2, 4
// and 5 it posts (the engine's queue and the set's clock are stand-ins
// here: the posts are recorded, the clock is a GPS second count).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

struct Posted {
  uint32_t event;
  uint32_t handle;
  std::vector<uint8_t> payload;
};
std::vector<Posted> g_posted;
uint32_t g_gps = 1000000000;  // a GPS second count on the hour

}  // namespace

VYR_STANDIN(
    int, Ace_PostEvent,
    (uint32_t event, uint32_t handle, uint32_t, uint32_t length, const void* payload, ACE_EVENT_COPY_FUNC, uint32_t)) {
  const auto* p = static_cast<const uint8_t*>(payload);
  // Copies the payload, because the decoder posts from local variables that are gone by the time a
  // test looks.
  g_posted.push_back({event, handle, std::vector<uint8_t>(p, p + length)});
  return 0;
}
// Keeps the queue number in the low byte, so a test can see which queue was addressed.
VYR_STANDIN(uint32_t, handle_2_instance, (uint32_t handle, uint32_t which)) { return (handle & 0xFF00u) | which; }
VYR_STANDIN(void, tmw_get_gps_time, (TMW_SYSTEM_TIME* out)) {
  *out = TMW_SYSTEM_TIME{};
  out->gpsSeconds = g_gps;
}
VYR_STANDIN(void, localTime, (struct tm* out)) {
  // The count is read as plain UTC seconds, and tmw_time_to_gps below turns it back with timegm.
  // The round trip is exact, so the half hour worked out by the decoder can be compared directly
  // with g_gps.
  const time_t t = g_gps;
  gmtime_r(&t, out);
}
VYR_STANDIN(void, tmw_time_to_gps, (const struct tm* local, TMW_SYSTEM_TIME* out)) {
  struct tm copy = *local;
  *out = TMW_SYSTEM_TIME{};
  out->gpsSeconds = static_cast<uint32_t>(timegm(&copy));
}

namespace {

uint32_t odd(uint32_t b) {
  b &= 0x7F;
  return cc608_odd_parity(b) ? b : b | 0x80;
}

using Bytes = std::vector<uint8_t>;

// One packet as field-2 pairs: start code, type, data, end code and the
// checksum that makes the 7-bit sum 0, with the bits of `spoil` flipped.
std::vector<std::pair<uint8_t, uint8_t>> packet(uint8_t start, uint8_t type, Bytes data, uint8_t spoil = 0) {
  // Data travels in pairs, so an odd count gets a zero, which adds nothing to the sum and ends
  // text early.
  if (data.size() % 2) data.push_back(0);
  std::vector<std::pair<uint8_t, uint8_t>> pairs{{start, type}};
  uint32_t sum = start + type + 0x0F;
  for (size_t i = 0; i < data.size(); i += 2) {
    pairs.push_back({data[i], data[i + 1]});
    sum += data[i] + data[i + 1];
  }
  // The outer mask matters when the sum is already a multiple of 128: 0x80 then becomes 0.
  uint8_t check = static_cast<uint8_t>((0x80 - (sum & 0x7F)) & 0x7F);
  check ^= spoil;
  pairs.push_back({0x0F, check});
  return pairs;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Xds : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    g_posted.clear();
    // Rounds down to a whole hour, 999997200, so the first re-post time is exactly 1800 seconds
    // ahead.
    g_gps = 1000000000 - (1000000000 % 3600);
    // A digital instance showing its line-21 services (the capture
    // slicers of an analogue one need the capture firmware).
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
    ASSERT_EQ(adcc_decode_set_708(inst_, 0), 0);
    ASSERT_EQ(adcc_decode_render_on(inst_), 0);
    adcc_decoder_thread_pause(inst_->decode);  // the test runs the time-outs itself
    // A path number other than 0 shows that the events really carry the instance's path in their
    // first word.
    inst_->path_id = 7;
    x_ = &inst_->decode->line21.xds;
  }
  void send(const std::vector<std::pair<uint8_t, uint8_t>>& pairs) {
    for (const auto& p : pairs) {
      // The decoder is taken and given back around each pair, as its state is shared with the
      // decoder's thread. A failed ASSERT leaves only this helper, not the test.
      ASSERT_TRUE(adcc_decode_take(inst_->decode));
      adcc_line21_decode(inst_, 2, odd(p.first), odd(p.second));
      adcc_decode_give(inst_->decode);
    }
  }
  std::vector<Posted> events(uint32_t event) const {
    std::vector<Posted> out;
    for (const Posted& p : g_posted) {
      if (p.event == event) out.push_back(p);
    }
    return out;
  }
  // Reads a payload word by its byte offset: 0 is the path in these events, and 4 is the rating
  // word in event 1.
  static uint32_t word(const Posted& p, uint32_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, p.payload.data() + offset, 4);
    return w;
  }
  static EDM_XDS_PROGRAM program(const Posted& p) {
    EDM_XDS_PROGRAM r{};
    EXPECT_EQ(p.payload.size(), sizeof r);
    std::memcpy(&r, p.payload.data(), sizeof r);
    return r;
  }

  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  XdsState* x_ = nullptr;
};

// Calls the conversion directly. The cases include the highest levels each system accepts or
// refuses, where an off-by-one in the limits would show.
TEST(XdsRating, WordsOfTheFourSystems) {
  struct Case {
    uint32_t b1, b2, word;
  };
  // clang-format off
  const Case cases[] = {
      {0x43, 0x40, 0x10300},          // MPAA level 3
      {0x48, 0x43, 0x20300},          // US TV level 3
      {0x48, 0x63, 0x20301},          // with V
      {0x48, 0x62, 0x20202},          // level 2: FV
      {0x68, 0x5C, 0x20400 | 4 | 8 | 16},  // level 4, S, L, D
      {0x48, 0x47, 0x20000},          // level 7: none
      {0x58, 0x42, 0x30200},          // Canadian English
      {0x58, 0x47, 0},                // ... 7
      {0x78, 0x45, 0x40500},          // Canadian French
      {0x78, 0x46, 0},                // ... 6
      {0x58, 0x4A, 0},                // b2 bit 3 set
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(xds_rating_word(c.b1, c.b2), c.word) << std::hex << c.b1 << " " << c.b2;
}

// Each of the checksum's seven bits counts: a packet with any one of them wrong is dropped.
TEST_F(Xds, ABadChecksumRunsNoHandler) {
  for (uint32_t bit = 0; bit < 7; ++bit) {
    SCOPED_TRACE(testing::Message() << "checksum bit " << bit);
    // A flipped bit moves the sum by 1 to 64, which can never reach another multiple of 128.
    send(packet(0x05, 0x02, text_bytes("KABC"), static_cast<uint8_t>(1u << bit)));
    EXPECT_TRUE(events(2).empty());
    EXPECT_EQ(x_->call_letters_valid, 0u);
    EXPECT_EQ(x_->klass, XDS_IDLE) << "the end code ends the packet";
  }
  // The same packet unspoiled must post now, which also shows that the seven refused ones left no
  // bytes behind in the assembler.
  send(packet(0x05, 0x02, text_bytes("KABC")));
  ASSERT_EQ(events(2).size(), 1u);
  EXPECT_EQ(word(events(2)[0], 0), 7u);
  EXPECT_STREQ(reinterpret_cast<const char*>(events(2)[0].payload.data() + 4), "KABC");
  EXPECT_EQ(events(2)[0].handle, 14u) << "the path's engine queue";
}

TEST_F(Xds, EightCharacterCallLettersInvalidateTheStoredOnes) {
  send(packet(0x05, 0x02, text_bytes("KABC")));
  // Eight letters store 12 bytes with the framing, over the limit in call_letters(), whereas the
  // four above store 8.
  send(packet(0x05, 0x02, text_bytes("KABCDEFG")));
  EXPECT_EQ(events(2).size(), 1u);
  EXPECT_EQ(x_->call_letters_valid, 0u);
}

TEST_F(Xds, ARepeatedAdvisoryPostsOnceThenTimesOut) {
  for (int i = 0; i < 3; ++i) {
    send(packet(0x01, 0x05, {0x48, 0x63}));
    // The waits put the first advisory about three seconds before the checks below and the last
    // about one second.
    VyrCore_Sleep(1000);
  }
  ASSERT_EQ(events(1).size(), 1u);
  EXPECT_EQ(word(events(1)[0], 4), 0x20301u) << "system 2, level 3, V";
  ASSERT_TRUE(adcc_decode_take(inst_->decode));
  // This is about 8 seconds after the last advisory but 10 after the first, so it passes only if
  // repeats renew the time stamp.
  adcc_xds_check_rating(inst_, adcc_now_ms() + 7000);
  EXPECT_EQ(events(1).size(), 1u) << "within 10 s of the last one";
  adcc_xds_check_rating(inst_, adcc_now_ms() + 10001);
  // Given back before the ASSERT, which would otherwise leave the test with the decoder still
  // taken.
  adcc_decode_give(inst_->decode);
  ASSERT_EQ(events(1).size(), 2u);
  EXPECT_EQ(word(events(1)[1], 4), 0u);
}

TEST_F(Xds, ANameWithoutTimePostsAndExpiresAtTheHalfHour) {
  send(packet(0x01, 0x03, text_bytes("NEWS")));
  ASSERT_EQ(events(5).size(), 1u);
  EXPECT_STREQ(program(events(5)[0]).title, "NEWS");
  EXPECT_EQ(program(events(5)[0]).current, 1u);
  EXPECT_EQ(program(events(5)[0]).time_valid, 0u);
  EXPECT_EQ(x_->expiry, g_gps + 1800);
  // One second short of the re-post time; the single second added further down reaches it exactly,
  // which checks both sides of the comparison.
  g_gps += 1799;
  send(packet(0x01, 0x03, text_bytes("NEWS")));
  EXPECT_EQ(events(5).size(), 1u) << "not yet";
  g_gps += 1;
  send(packet(0x01, 0x03, text_bytes("NEWS")));
  EXPECT_EQ(events(5).size(), 2u) << "re-posted at :30";
  EXPECT_EQ(x_->expiry, g_gps + 1800);
}

TEST_F(Xds, ANewCurrentIdentificationEmptiesTheFutureRecord) {
  // Start code 0x03 selects the future class. With no time received the name is stored but not
  // posted, so the test looks at the record itself.
  send(packet(0x03, 0x03, text_bytes("LATER")));
  EXPECT_STREQ(x_->record[1].title, "LATER");
  // Bit 6 marks each byte as valid and is masked off again: 0x40 | 30 is stored as minute 30.
  send(packet(0x01, 0x01, {0x40 | 30, 0x40 | 20, 0x40 | 5, 0x40 | 6}));
  EXPECT_EQ(x_->record[1].title[0], 0);
  EXPECT_EQ(x_->record[0].start_minute, 30u);
  EXPECT_EQ(x_->record[0].start_hour, 20u);
  EXPECT_EQ(x_->record[0].start_month, 6u);
}

TEST_F(Xds, TimeOfDayPostsAndValidatesTheRecords) {
  send(packet(0x01, 0x01, {0x40 | 30, 0x40 | 20, 0x40 | 5, 0x40 | 6}));
  send(packet(0x01, 0x03, text_bytes("SHOW")));
  send(packet(0x01, 0x02, {0x40 | 30, 0x40 | 1}));
  // The name has already posted once without a time, so the test counts from here.
  const size_t before = events(5).size();
  send(packet(0x07, 0x01, {0x40 | 15, 0x40 | 20, 0x40 | 5, 0x40 | 6, 0x40 | 3, 0x40 | 26}));
  ASSERT_EQ(events(4).size(), 1u);
  const Posted t = events(4)[0];
  ASSERT_EQ(t.payload.size(), 12u);
  EXPECT_EQ(t.payload[4], 15u);
  EXPECT_EQ(t.payload[5], 20u);
  EXPECT_EQ(t.payload[8], 3u);
  // Exactly one more: the current record has an identification and a title, while the empty future
  // one is passed over.
  ASSERT_EQ(events(5).size(), before + 1);
  const EDM_XDS_PROGRAM p = program(events(5).back());
  EXPECT_EQ(p.time_valid, 1u);
  EXPECT_EQ(p.length_minutes, 30u);
  EXPECT_EQ(p.length_hours, 1u);
  EXPECT_STREQ(p.title, "SHOW");
  send(packet(0x07, 0x01, {0x40 | 15, 0x40 | 20, 0x40 | 5, 0x40 | 6, 0x40 | 3, 0x40 | 26}));
  EXPECT_EQ(events(4).size(), 1u) << "an unchanged time posts nothing";
}

TEST_F(Xds, DescriptionRowsPostAsABlock) {
  send(packet(0x01, 0x03, text_bytes("DOC")));
  send(packet(0x01, 0x10, text_bytes("first")));
  const size_t before = events(5).size();
  // Type 0x12 is row index 2, so index 1 is still empty and the row is kept without a post.
  send(packet(0x01, 0x12, text_bytes("third")));
  EXPECT_EQ(events(5).size(), before) << "row 3 waits for row 2";
  send(packet(0x01, 0x11, text_bytes("second")));
  ASSERT_EQ(events(5).size(), before + 1);
  const EDM_XDS_PROGRAM p = program(events(5).back());
  EXPECT_STREQ(p.description[0], "first");
  EXPECT_STREQ(p.description[1], "second");
  EXPECT_STREQ(p.description[2], "third");
}

TEST_F(Xds, ContinuedPacketsAndOverlongOnes) {
  // A name started, interrupted by call letters, then continued.
  send({{0x01, 0x03}, {'M', 'O'}});
  // A complete packet of another class in between must not disturb the half-built name, which has
  // a buffer of its own.
  send(packet(0x05, 0x02, text_bytes("WXYZ")));
  // Counts the original start pair but not the continue pair 0x02, 0x03, which only switches back
  // to the name and is not stored.
  uint32_t sum = 0x01 + 0x03 + 'M' + 'O' + 'V' + 'I' + 'E' + 0 + 0x0F;
  send({{0x02, 0x03}, {'V', 'I'}, {'E', 0}, {0x0F, static_cast<uint8_t>((0x80 - (sum & 0x7F)) & 0x7F)}});
  EXPECT_STREQ(x_->record[0].title, "MOVIE");
  // More than 36 stored bytes: the first 36 kept, the checksum fails.
  send(packet(0x01, 0x03, text_bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")));
  // The packet is 40 bytes long. The 36 that are kept add up to 2431, which leaves 127 modulo 128,
  // so the name handler does not run and the old title stands.
  EXPECT_STREQ(x_->record[0].title, "MOVIE");
  // An unterminated packet, then a good one of another type.
  send({{0x01, 0x05}, {0x48, 0x43}});
  // The start code of the call letters leaves the advisory without its end code, so its handler
  // never runs and no rating is posted.
  send(packet(0x05, 0x02, text_bytes("KQED")));
  EXPECT_STREQ(x_->call_letters, "KQED");
  EXPECT_TRUE(events(1).empty());
}

TEST_F(Xds, CurrentProgramGoesToTheInstance) {
  send(packet(0x01, 0x03, text_bytes("FILM")));
  ASSERT_EQ(adcc_decode_get_program_info(inst_), 0);
  EXPECT_STREQ(inst_->program.title, "FILM");
  // The path number comes from xds_pair(), which writes it into the records when the first pair
  // arrives after a change.
  EXPECT_EQ(inst_->program.path_id, 7u);
}

}  // namespace
