// Caption user data: A/53 cc_data with its limits by frame rate and
// picture, the type-4 pairs, SCTE 20 with its reversed bits, the DTVCC
// packet assembler and its sequence check, and records that end early or
// are damaged. Line-21 pairs are seen as the line-21 decoder's recorded
// steps; DTVCC bytes through the assembler and the service rings.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"

namespace {

using adcctest::a53_payload;
using adcctest::CcEntry;
using adcctest::Picture;
using adcctest::user_data_record;

// The fixture opens handle 0 and starts decode on it; each test then drives the parser directly on
// the instance's decode state, so no stream input is involved.
class UserData : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
    d_ = inst_->decode;
    // 30 is the default rate that tests rely on when they set none. The journal is cleared last,
    // so that steps recorded while opening and starting are not counted by pairs().
    d_->frame_rate = 30;
    steps::clear();
  }
  int32_t parse(const std::vector<uint8_t>& record) {
    return adcc_parse_user_data(inst_, d_, record.data(), static_cast<uint32_t>(record.size()));
  }
  // A cc_count given here is written into the payload instead of the real number of entries, which
  // lets a test announce more entries than it sends.
  int32_t parse_a53(const std::vector<CcEntry>& entries, const Picture& pic = {}, int cc_count = -1) {
    return parse(user_data_record(a53_payload(entries, cc_count), 0, pic));
  }
  static uint64_t pairs() { return steps::count("adcc_line21_decode"); }
  // DTVCC pairs taken: the bytes the open packet has lost (size code 0: 127 left).
  uint32_t dtvcc_bytes() const { return 127 - d_->dtvcc.packet_left; }

  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  AdccDecodeState* d_ = nullptr;
};

// The calls of one step in the journal, oldest first.
std::vector<steps::Entry> calls_of(const char* name) {
  // The journal is copied into room for 512 entries and cut to the number returned. Names are
  // compared as text, since the entry's name need not be the same pointer.
  std::vector<steps::Entry> all(512), out;
  all.resize(steps::entries(all.data(), all.size()));
  for (const steps::Entry& e : all) {
    if (std::string(e.name) == name) out.push_back(e);
  }
  return out;
}

// Builds line-21 entries first and DTVCC entries after them. (2, 9) gives 11 entries: two of
// cc_type 0, one of cc_type 3 that opens the packet, and eight of cc_type 2. 0x80 is a zero byte
// with its odd parity bit.
std::vector<CcEntry> line21_and_dtvcc(uint32_t line21, uint32_t dtvcc) {
  std::vector<CcEntry> e;
  for (uint32_t i = 0; i < line21; ++i) e.push_back({0, 0x80, 0x80});
  if (dtvcc) e.push_back({3, 0x00, 0x00});  // a packet of 128 bytes, whose first block header is null
  for (uint32_t i = 1; i < dtvcc; ++i) e.push_back({2, 0x00, 0x00});
  return e;
}

// Two limits are tested together: a cc_count above the limit drops the whole record, while surplus
// line-21 pairs within a good count are dropped one by one. At 30 fps a frame picture with 3 + 17
// = 20 entries passes the first and loses one pair to the second.
TEST_F(UserData, LimitsFollowTheFrameRateAndThePicture) {
  struct Case {
    const char* what;
    uint32_t rate;
    Picture pic;
    uint32_t line21, dtvcc;  // entries given
    uint64_t pairs_taken;
    uint32_t dtvcc_taken;
  };
  // The second member is the picture structure (1 a field, 3 a frame), the third
  // repeat-first-field and the fourth top-field-first.
  const Picture field{0, 1, 0, 0}, frame{0, 3, 0, 0}, frame_rff{0, 3, 1, 0}, rff_tff{0, 3, 1, 1};
  const Case cases[] = {
      {"30 fps field picture, cc_count 11: dropped whole", 30, field, 2, 9, 0, 0},
      {"30 fps field picture, cc_count 10: one pair of two", 30, field, 2, 8, 1, 8},
      {"30 fps field picture, cc_count 10 of DTVCC only", 30, field, 0, 10, 0, 9},
      {"30 fps frame picture: two pairs, 18 DTVCC", 30, frame, 3, 17, 2, 17},
      {"30 fps frame picture with repeat-first-field: 30", 30, frame_rff, 4, 26, 3, 26},
      {"60 fps without repeat-first-field: 10", 60, frame, 2, 8, 1, 8},
      {"60 fps with repeat-first-field only: 20", 60, frame_rff, 3, 17, 2, 17},
      {"60 fps with both flags: 30", 60, rff_tff, 4, 26, 3, 26},
      {"24 fps takes a cc_count of 25", 24, frame, 3, 22, 3, 22},
      {"24 fps drops 26", 24, frame, 3, 23, 0, 0},
      {"25 fps takes 24", 25, frame, 3, 21, 3, 21},
      {"25 fps drops 25", 25, frame, 3, 22, 0, 0},
      {"50 fps takes 12", 50, frame, 3, 9, 2, 9},
      {"an unset frame rate drops every entry", 0, frame, 1, 0, 0, 0},
  };
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps::clear();
    d_->frame_rate = c.rate;
    // The assembler keeps its state between records, so it is put back to an untouched packet for
    // each case. Otherwise a case that drops everything would still show the bytes of the case
    // before it.
    d_->dtvcc.packet_left = 127;
    d_->dtvcc.state = 4;
    parse_a53(line21_and_dtvcc(c.line21, c.dtvcc), c.pic);
    EXPECT_EQ(pairs(), c.pairs_taken);
    // The cc_type 3 entry starts a packet (its second byte counts), each
    // cc_type 2 entry two bytes.
    const uint32_t bytes = c.dtvcc_taken ? 1 + 2 * (c.dtvcc_taken - 1) : 0;
    // For 9 DTVCC entries taken this is 1 + 2 * 8 = 17 bytes, which leaves packet_left at 110.
    EXPECT_EQ(dtvcc_bytes(), bytes);
  }
}

// The bad marker ends the loop instead of skipping one entry: the fourth entry is well formed and
// still must not arrive.
TEST_F(UserData, AMarkerOtherThanAllOnesEndsTheEntries) {
  std::vector<CcEntry> e = {{0, 0x94, 0x20}, {1, 0x15, 0x2C}, {0, 0xC1, 0xC2}};
  e[2].marker = 0x1E;
  e.push_back({0, 0x94, 0x2F});
  d_->frame_rate = 30;
  // A frame with repeat-first-field at 30 fps has room for three line-21 pairs, so the limit
  // cannot be what holds back the third one.
  parse_a53(e, {0, 3, 1, 0});
  EXPECT_EQ(pairs(), 2u) << "the two entries before it";
  const std::vector<uint32_t> w = last_words("adcc_line21_decode");
  ASSERT_EQ(w.size(), 4u);
  // Word 0 is left out of the comparison. Word 1 is the field counted from 1, and words 2 and 3
  // are the two bytes. Both bytes have odd parity with bit 7 clear, so their value is the same
  // with or without the parity bit.
  EXPECT_EQ(std::vector<uint32_t>(w.begin() + 1, w.end()), (std::vector<uint32_t>{2, 0x15, 0x2C}));
}

TEST_F(UserData, InvalidEntriesAreSkippedAndFieldsFollowTheType) {
  std::vector<CcEntry> e = {{0, 0x94, 0x20}, {1, 0x15, 0x2C}};
  // Unlike a bad marker, a cleared valid bit costs just this entry, and the one after it is still
  // decoded.
  e[0].valid = 0;
  parse_a53(e);
  EXPECT_EQ(pairs(), 1u);
  const std::vector<uint32_t> w = last_words("adcc_line21_decode");
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1], 2u) << "cc_type 1 is field 2";
}

TEST_F(UserData, Type4PairsGoToTheLine21DecoderWithoutLimits) {
  // GA94 type 4: 3 bits of ones, a count, entries valid/5 ignored/type/bytes.
  std::vector<uint8_t> p = {0x47, 0x41, 0x39, 0x34, 0x04, 0xE0 | 3};
  // 0x81 and 0x82 have the valid bit 7 set with types 1 and 2 in the low bits. 0x03 has bit 7
  // clear, so its pair is dropped whatever its type says.
  const uint8_t entries[3][3] = {{0x81, 0x94, 0x20}, {0x82, 0x15, 0x2C}, {0x03, 0x11, 0x22}};
  for (const auto& en : entries) p.insert(p.end(), en, en + 3);
  d_->frame_rate = 0;  // no limit applies
  EXPECT_EQ(parse(user_data_record(p, 0)), 0);
  EXPECT_EQ(pairs(), 2u) << "the third is not valid";
}

// The rate is set to 0 because A/53 entries would all be dropped at that rate, which shows that
// SCTE 20 pairs are not held to those limits.
TEST_F(UserData, Scte20BytesAreReversedAndFieldsFollowTopFieldFirst) {
  d_->frame_rate = 0;
  const auto payload = adcctest::scte20_payload({{1, 0x01, 0x80}, {2, 0x94, 0x2C}});
  EXPECT_EQ(parse(user_data_record(payload, 0, {0, 3, 0, 0})), 0);
  ASSERT_EQ(pairs(), 2u);
  const std::vector<steps::Entry> all = calls_of("adcc_line21_decode");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].words[1], 2u) << "field_number 1 without top-field-first: field 2";
  EXPECT_EQ(all[0].words[2], 0x01u) << "sent as 0x80, the value 0x01";
  EXPECT_EQ(all[0].words[3], 0x80u);
  // The second entry has field_number 2, which without top-field-first is field 1.
  EXPECT_EQ(all[1].words[1], 1u);
  steps::clear();
  parse(user_data_record(payload, 0, {0, 3, 0, 1}));
  ASSERT_EQ(calls_of("adcc_line21_decode").size(), 2u);
  EXPECT_EQ(calls_of("adcc_line21_decode")[0].words[1], 1u) << "with top-field-first the fields swap";
}

TEST_F(UserData, SequenceBreaksResetTheDigitalPath) {
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  // With no sequence known, the first packet may carry any number. Without this line the packet
  // numbered 2 could be judged against an earlier one.
  d_->dtvcc.sequence = ADCC_NO_SEQUENCE;
  steps::clear();
  auto packet = [&](uint32_t sequence) {
    parse_a53(adcctest::dtvcc_entries(sequence, adcctest::service_block(1, {'A'})));
  };
  // The sequence number has two bits, so 3 is followed by 0. The run wraps twice and ends at 0,
  // which makes 1 the next number expected.
  for (uint32_t s : {2u, 3u, 0u, 1u, 2u, 3u, 0u}) packet(s);
  EXPECT_EQ(steps::count("adcc_line21_reset"), 0u) << "the first packet and continuous numbers";
  ASSERT_NE(d_->services[1], nullptr);
  packet(2);
  EXPECT_EQ(steps::count("adcc_line21_reset"), 1u) << "0 then 2";
  ASSERT_NE(d_->services[1], nullptr) << "the new packet's block starts a new buffer";
  // One byte means that just the 'A' of the packet after the break is held; the seven sent before
  // it went with the old buffer.
  EXPECT_EQ(d_->services[1]->write, 1u);
  // Without the digital services no break resets anything.
  inst_->in_use_708 = 0;
  // The last number was 2, so 0 is a break as well, yet the reset count stays at 1.
  packet(0);
  EXPECT_EQ(steps::count("adcc_line21_reset"), 1u);
}

// The header has the sequence in its top two bits and the size code in the low six. Code 3 means 2
// * 3 = 6 bytes with the header, so 5 are left; code 0 is the exception and means 128.
TEST_F(UserData, PacketSizeCodeZeroIsA128BytePacket) {
  adcc_dtvcc_start(inst_, d_, 0x40);  // sequence 1, size code 0
  EXPECT_EQ(d_->dtvcc.packet_left, 127u);
  adcc_dtvcc_start(inst_, d_, 0x83);  // sequence 2, size code 3: 6 bytes
  EXPECT_EQ(d_->dtvcc.packet_left, 5u);
  for (int i = 0; i < 5; ++i) adcc_dtvcc_byte(inst_, d_, 0x21);
  EXPECT_EQ(d_->dtvcc.state, 4u) << "the rest of the packet is ignored";
}

// Each block takes 1 + 31 = 32 bytes, so three use 96 of the 127. The fourth gets its header and
// 30 of its 31 data bytes, and an incomplete block is not delivered: 3 * 31 = 93.
TEST_F(UserData, NothingOfAPacketPastIts128BytesIsTaken) {
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  adcc_dtvcc_start(inst_, d_, 0x00);  // size code 0: 127 bytes after the header
  for (int block = 0; block < 4; ++block) {
    adcc_dtvcc_byte(inst_, d_, 0x20 | 31);  // service 1, 31 bytes
    for (int i = 0; i < 31; ++i) adcc_dtvcc_byte(inst_, d_, 'a');
  }
  EXPECT_EQ(d_->dtvcc.state, 4u) << "the fourth block is cut by the packet's end";
  for (int i = 0; i < 300; ++i) adcc_dtvcc_byte(inst_, d_, 'b');  // more than any packet holds
  EXPECT_EQ(d_->dtvcc.state, 4u);
  ASSERT_NE(d_->services[1], nullptr);
  EXPECT_EQ(d_->services[1]->write, 93u) << "three whole blocks; none of the bytes beyond";
  EXPECT_LE(d_->dtvcc.length, sizeof d_->dtvcc.buffer);
}

TEST_F(UserData, BlocksOfOtherServicesOrWithoutRenderingAreDropped) {
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  std::vector<uint8_t> data = adcctest::service_block(2, {'X', 'Y'});
  const std::vector<uint8_t> one = adcctest::service_block(1, {'Z'});
  // The block for service 1 comes second in the same packet, so the dropped block must be stepped
  // over by its own size for 'Z' to be found.
  data.insert(data.end(), one.begin(), one.end());
  parse_a53(adcctest::dtvcc_entries(0, data));
  EXPECT_EQ(d_->services[2], nullptr) << "service 2 is not selected";
  ASSERT_NE(d_->services[1], nullptr);
  EXPECT_EQ(d_->services[1]->ring[0], 'Z');
  ASSERT_EQ(adcc_decode_render_off(inst_), 0);
  // Sequence 1 follows 0, so no sequence break plays a part in the empty service slot checked
  // next.
  parse_a53(adcctest::dtvcc_entries(1, one));
  EXPECT_EQ(d_->services[1], nullptr) << "render off frees the buffers, and takes nothing";
}

// The announced count of 20 is within the limit for this picture, so the entries are read until
// the data runs out. An error status therefore does not mean that nothing was decoded.
TEST_F(UserData, RecordsThatEndEarlyGiveAStatusAndReadNothingBeyond) {
  // cc_count 20 announced, 2 entries present: the reader stops at the payload's end.
  std::vector<uint8_t> payload = a53_payload({{0, 0x94, 0x20}, {0, 0x94, 0x2C}}, 20);
  payload.pop_back();  // no trailing marker byte
  d_->frame_rate = 30;
  const std::vector<uint8_t> record = user_data_record(payload, 0, {0, 3, 1, 0});
  EXPECT_EQ(parse(record), ADCC_DECODE_ARGUMENT);
  EXPECT_EQ(pairs(), 2u) << "the whole entries before the end are used";

  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    uint32_t size;
  };
  std::vector<uint8_t> cut = user_data_record(a53_payload({{0, 1, 2}}), 0);
  const Case cases[] = {
      {"shorter than its header", cut, 8},
      {"shorter than its payload", cut, static_cast<uint32_t>(cut.size() - 4)},
      {"GA94 without its type", user_data_record({0x47, 0x41, 0x39, 0x34}, 0), 16},
      {"A/53 cut after the flags", user_data_record({0x47, 0x41, 0x39, 0x34, 0x03, 0xC2}, 0), 20},
      {"SCTE 20 cut in its entry", user_data_record({0x03, 0x01, 0x08, 0x55}, 0), 16},
      {"an empty payload", user_data_record({}, 0), 12},
  };
  // The size is passed apart from the record, so a case can offer fewer bytes than the record's
  // header announces. None of these cases holds a whole entry, hence no pair.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps::clear();
    EXPECT_EQ(adcc_parse_user_data(inst_, d_, c.record.data(), c.size), ADCC_DECODE_ARGUMENT);
    EXPECT_EQ(pairs(), 0u);
  }
}

TEST_F(UserData, DamagedRecordsNeverReadOutsideThemselves) {
  // Bit flips of a good record and random records, each parsed in a buffer
  // of its exact size (the sanitizers report any read beyond).
  ASSERT_EQ(adcc_decode_render_on(inst_), 0);
  std::vector<uint8_t> data = adcctest::service_block(1, {0x98, 0x38, 0x00, 0x00, 0x21, 0x1F, 0x11, 'H', 'i', 0x89, 1});
  std::vector<CcEntry> entries = adcctest::dtvcc_entries(0, data);
  entries.insert(entries.begin(), CcEntry{0, 0x94, 0x20});
  const std::vector<uint8_t> good = user_data_record(a53_payload(entries), 0, {0, 3, 1, 1});
  // The fixed seed gives the same records on each run, so a failure can be repeated. The decode
  // state is not reset between records, so each one also meets whatever the damaged ones before it
  // left in the assembler.
  std::mt19937 rng(113);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> r = good;
    if (i % 2) {
      // Odd rounds flip up to three bits anywhere, the header included. Even rounds keep the 12
      // header bytes and fill the payload at random.
      for (int k = 0; k < 3; ++k) r[rng() % r.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
    } else {
      for (size_t k = 12; k < r.size(); ++k) r[k] = static_cast<uint8_t>(rng());
      // Payload bytes lie reversed within each 32-bit word, so the first one is at 12 ^ 3 = 15.
      // Setting it to 0x47 or 0x03 leads the random data into the GA94 or the SCTE 20 branch
      // instead of being turned away at once.
      r[(12 ^ 3)] = (i % 4) ? 0x47 : 0x03;
    }
    d_->frame_rate = (i % 3) ? 30 : 60;
    // A flipped header can announce more than the buffer holds. Such a record is offered as its 12
    // header bytes alone.
    const uint32_t size = adcc_record_extent(r.data()) <= r.size() ? static_cast<uint32_t>(r.size()) : 12;
    std::vector<uint8_t> exact(r.begin(), r.begin() + size);
    const int32_t s = adcc_parse_user_data(inst_, d_, exact.data(), size);
    EXPECT_TRUE(s == 0 || s == ADCC_DECODE_ARGUMENT);
  }
}

}  // namespace
