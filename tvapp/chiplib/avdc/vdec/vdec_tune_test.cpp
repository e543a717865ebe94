// The engine's tuning messages: header checks, VAL16 parameters set and
// read, register items, UTP register lists and adaptation rows.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// Bits 8 to 11 select the operation: 0 here is a set, and 1 in kGet is a get. The low four bits
// start at 0 and receive the status.
constexpr uint16_t kSet = 0x4000;  // the tuning server's control word for a set
constexpr uint16_t kGet = 0x4100;

struct UtpEntry {
  uint16_t offset;
  uint32_t mask, value;
};

// A tuning message, built item by item; the length word follows.
class Msg {
 public:
  // Lays down the 8-byte head: length, a zero word, control and tag. The length stays 0 until an
  // item is added, so a message without items is refused as too short.
  explicit Msg(uint16_t control, uint16_t tag = kHfwVdecTuneTag) {
    put16(0);
    put16(0);
    put16(control);
    put16(tag);
  }
  // The kind bits of the head stay 0, which is the VAL16 kind.
  Msg& val16(uint32_t param, uint16_t value) {
    put32(param);
    put16(value);
    return done();
  }
  Msg& head(uint32_t param, uint32_t kind) {
    put32(param | kind << 10);
    return done();
  }
  // The value is given unshifted, as the engine places it under the mask. A get needs the shorter
  // form without a value, which tests build from head() and raw16().
  Msg& reg_item(uint16_t offset, uint32_t mask, uint32_t value) {
    put32(kHfwVdecItemRegister << 10);
    put16(offset);
    put32(mask);
    put32(value);
    return done();
  }
  // A count of 0 or more overrides the number of entries, so a test can make the two disagree.
  Msg& utp(uint32_t param, uint16_t which, std::vector<UtpEntry> entries, int count = -1) {
    put32(param | kHfwVdecItemUtp << 10);
    put16(which);
    put16(static_cast<uint16_t>(count < 0 ? entries.size() : static_cast<size_t>(count)));
    for (const UtpEntry& e : entries) {
      put16(e.offset);
      put32(e.mask);
      put32(e.value);
    }
    return done();
  }
  // Adds a bare word to an item under construction. The length follows each word, so an item left
  // incomplete gives a message that really ends there.
  Msg& raw16(uint16_t v) {
    put16(v);
    return done();
  }
  // The pointer is good only until the next item is added, because the vector may move its bytes.
  // The tests finish a message before passing it on.
  HfwVdecTuneMsg* get() { return reinterpret_cast<HfwVdecTuneMsg*>(bytes_.data()); }
  // Read after the call, this shows the status that the engine wrote into the request.
  uint16_t control() const { return static_cast<uint16_t>(bytes_[4] | bytes_[5] << 8); }
  size_t size() const { return bytes_.size(); }
  // Called directly, it makes the head claim another length than the bytes have. Adding an item
  // afterwards would restore the real one.
  void set_length(uint16_t n) {
    bytes_[0] = static_cast<uint8_t>(n);
    bytes_[1] = static_cast<uint8_t>(n >> 8);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  Msg& done() {
    set_length(static_cast<uint16_t>(bytes_.size()));
    return *this;
  }
  void put16(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void put32(uint32_t v) {
    put16(v & 0xFFFFu);
    put16(v >> 16);
  }
  std::vector<uint8_t> bytes_;
};

class VdecTune : public VdecBoard {
 protected:
  // The engine is brought up and running before each test, because tuning is refused while
  // `opened` is 0. The 0xEE fill makes reply bytes that the engine did not write recognizable.
  void SetUp() override {
    VdecBoard::SetUp();
    run_composite();
    reply_.fill(0xEE);
  }
  uint32_t tune(Msg& m) { return HfwVdec_Tune(&context_, m.get(), reinterpret_cast<HfwVdecTuneMsg*>(reply_.data())); }
  uint32_t reply16(size_t at) const { return reply_[at] | reply_[at + 1] << 8; }
  uint32_t reply32(size_t at) const { return reply16(at) | reply16(at + 2) << 16; }
  // Sets a VAL16 parameter and reads it back.
  uint32_t set_and_read(uint32_t param, uint16_t value) {
    // The set and the get are separate messages, so the value returned has gone through the
    // engine's registers or state and is not the echo of the set.
    Msg set(kSet);
    set.val16(param, value);
    EXPECT_EQ(tune(set), HFW_VDEC_OK) << param;
    return read(param);
  }
  // Sends a VAL16 get and takes the value from byte 12, behind the 8-byte message head and the
  // 4-byte item head. The parameter number is printed on failure, as this runs inside loops.
  uint32_t read(uint32_t param) {
    Msg get(kGet);
    get.val16(param, 0);
    EXPECT_EQ(tune(get), HFW_VDEC_OK) << param;
    EXPECT_EQ(reply16(0), 14u);
    return reply16(12);
  }
  // Room for the longest message here: 26 list entries make 8 + 8 + 260 = 276 bytes. It is filled
  // once per test, so later calls see what earlier ones left.
  std::array<uint8_t, 512> reply_{};
};

TEST_F(VdecTune, TheServersVal16SetWritesTheFieldAndEchoesTheItem) {
  Msg m(kSet);
  m.val16(45, 0x1FF);
  ASSERT_EQ(m.size(), 14u);
  // The ten bits of the field start clear and all others set. The expected 0xFFFFFDFF thus shows
  // both the new field and untouched neighbours.
  poke(0xAAD4, 0xFFFFFC00u);
  EXPECT_EQ(tune(m), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAAD4), 0xFFFFFDFFu);
  EXPECT_TRUE(std::equal(m.bytes().begin() + 8, m.bytes().end(), reply_.begin() + 8));
  EXPECT_EQ(reply_[0], 0xEE) << "the reply's head is not written";
  EXPECT_EQ(m.control(), kSet);

  EXPECT_EQ(set_and_read(80, 0), 0u);
  // The register holds 8 where the parameter reads 0, so the read must convert and not just pass
  // the field on.
  EXPECT_EQ(field(reg(0xA868), 2, 5), 8u);
  EXPECT_EQ(reply32(8), 80u) << "the head repeated";
  // Number 5 is a register list and has a rule only as a UTP item.
  EXPECT_EQ(read(5), 0xFFFFu) << "no read rule";
}

TEST_F(VdecTune, ParametersReadBackWhatWasSet) {
  struct Row {
    uint32_t param;
    uint16_t value;
  };
  // clang-format off
  const Row rows[] = {
      {0, 0},   {0, 1},    {0, 2},     {0, 3},  {0, 10},  {0, 11},  {0, 12},   {29, 1},  {32, 0},  {33, 1},
      {31, 0x1234}, {34, 0}, {34, 1}, {34, 2}, {35, 3}, {35, 20}, {35, 38}, {36, 0},  {36, 1},   {36, 2},  {37, 5},  {38, 2},
      {39, 0x3FF}, {40, 0x155}, {41, 0}, {41, 1}, {41, 2}, {41, 3}, {41, 4},  {42, 0x7FFF}, {43, 1}, {44, 0x200},
      {46, 7},  {47, 9},   {48, 0x1FF}, {49, 3}, {50, 0},  {50, 1},  {51, 0},   {51, 1},  {52, 0xA}, {60, 1},
      {61, 1},  {67, 1},   {76, 1},    {69, 1}, {69, 0},  {74, 0},  {78, 0x7F}, {79, 1}, {79, 0},  {80, 1},
      {80, 5},  {70, 1},   {71, 1},
  };
  // clang-format on
  for (const Row& r : rows) EXPECT_EQ(set_and_read(r.param, r.value), r.value) << "parameter " << r.param;

  // Parameter 35 keeps the low 16 bits of v x 1716: 39 x 1716 = 66924 leaves 1388.
  set_and_read(35, 39);
  EXPECT_EQ(field(reg(0xA250), 16, 31), 1388u);

  // Read-only parameters.
  state().activeStandard = 15;
  // Standard 15 is a family of its own, and 20 lies in the range 18 to 26.
  EXPECT_EQ(read(68), 3u);
  state().activeStandard = 20;
  EXPECT_EQ(read(68), 4u);
  state().adaptState = 0xFFAB;
  // A state outside 0 to 2 reads as 3.
  EXPECT_EQ(read(72), 3u);
  state().adaptState = 2;
  EXPECT_EQ(read(72), 2u);
  // Parameter 51 set to 9 changes nothing; 80 above 5 neither.
  ASSERT_EQ(set_and_read(51, 1), 1u);
  // Taken while parameter 51 reads 1, so both the registers and the value read back can show that
  // 9 was ignored.
  const uint32_t a860 = reg(0xA860), a940 = reg(0xA940);
  EXPECT_EQ(set_and_read(51, 9), 1u);
  EXPECT_EQ(reg(0xA860), a860);
  EXPECT_EQ(reg(0xA940), a940);
  // 5 is what the last row for parameter 80 in the table above left in the register.
  EXPECT_EQ(set_and_read(80, 6), 5u);
}

TEST_F(VdecTune, RegisterItemsSetAndReadAnyField) {
  Msg set(kSet);
  // The VAL16 item behind the register item shows that the walk moved on by exactly 14 bytes.
  set.reg_item(0xA3C0, 0xF0, 5).val16(45, 3);
  poke(0xA3C0, 0);
  ASSERT_EQ(tune(set), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA3C0), 0x50u);
  EXPECT_EQ(field(reg(0xAAD4), 0, 9), 3u) << "the item after it";

  Msg get(kGet);
  // Item head, offset and the mask as two words, low half first: 10 bytes after the 8-byte message
  // head give the 18 checked below.
  get.head(0, kHfwVdecItemRegister).raw16(0xA3C0).raw16(0xF0).raw16(0);
  ASSERT_EQ(get.size(), 18u);
  ASSERT_EQ(tune(get), HFW_VDEC_OK);
  EXPECT_EQ(reply16(0), 22u);
  // The value follows the 10 echoed item bytes, at 8 + 10 = 18.
  EXPECT_EQ(reply32(18), 5u);
  Msg bad(kGet);
  bad.reg_item(0xA3C0, 0xF0, 0);  // the set form: not a get item
  EXPECT_EQ(tune(bad), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(bad.control() & 0xFu, HFW_VDEC_TUNE_BAD_ITEM);
}

TEST_F(VdecTune, UtpListsWriteDecoderFieldsOrAdaptationRows) {
  // One register starts at zero and the other with all bits set, so one entry shows bits being set
  // and the other shows bits being cleared.
  poke(0xA4D0, 0);
  poke(0xA5CC, 0xFFFFFFFFu);
  Msg m(kSet);
  m.utp(12, 0, {{0x4D0, 0xFF00, 0x12}, {0x5CC, 0xF, 0}});
  ASSERT_EQ(tune(m), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA4D0), 0x1200u);
  EXPECT_EQ(reg(0xA5CC), 0xFFFFFFF0u);
  Msg empty(kSet);
  // The count says 0 although an entry follows. The list must fail before that entry is looked at,
  // and 0xA4D0 keeps 0x1200.
  empty.utp(12, 0, {{0x4D0, 0xFF00, 0x34}}, 0);
  EXPECT_EQ(tune(empty), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(empty.control() & 0xFu, HFW_VDEC_TUNE_BAD_ITEM);
  EXPECT_EQ(reg(0xA4D0), 0x1200u);

  // Parameter 73 fills rows of an adaptation case and no register.
  const HfwVdecAdaptEntry row3 = state().adaptTable[1][3];
  Msg rows(kSet);
  rows.utp(73, 1, {{0x4D0, 0xFF, 1}, {0x5CC, 0xFF, 2}, {0x600, 0xF, 3}});
  log_on();
  ASSERT_EQ(tune(rows), HFW_VDEC_OK);
  // Storing rows must not reach the decoder, although the same offsets wrote registers under
  // parameter 12.
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().adaptTable[1][0].offset, 0x4D0u);
  EXPECT_EQ(state().adaptTable[1][1].value, 2u);
  EXPECT_EQ(state().adaptTable[1][2].mask, 0xFu);
  // Three entries fill rows 0 to 2, and the rows behind them keep what they had.
  EXPECT_EQ(state().adaptTable[1][3].offset, row3.offset);
  EXPECT_EQ(state().adaptTable[1][3].value, row3.value);

  // A UTP get answers each entry's current field.
  Msg get(kGet);
  get.utp(12, 0, {{0x4D0, 0xFF00, 0}, {0x5CC, 0xF0, 0}});
  ASSERT_EQ(tune(get), HFW_VDEC_OK);
  // Message head and list head take 16 bytes and two entries 20. The entries start at 16 and 26,
  // each with its value 6 bytes in.
  EXPECT_EQ(reply16(0), 36u);
  EXPECT_EQ(reply32(16 + 6), 0x12u);
  // The register was left at 0xFFFFFFF0 above, so bits 4 to 7 read 0xF.
  EXPECT_EQ(reply32(26 + 6), 0xFu);
}

TEST_F(VdecTune, UtpListsWithoutARuleAreSkippedWhole) {
  // The entries of parameter 5 look like register items writing 0xA3C0;
  // they are list entries and must never be taken as items.
  auto looks_like_register_item = [](Msg& m) {
    // The ten words are exactly two entries of 10 bytes. Read as items, they would be a 14-byte
    // register item followed by zeros, and that write would appear in the access log.
    const uint32_t reg_head = kHfwVdecItemRegister << 10;
    m.raw16(reg_head & 0xFFFFu).raw16(0).raw16(0xA3C0).raw16(0xFFFF).raw16(0xFFFF);  // head, register, mask
    m.raw16(0x3F).raw16(0).raw16(0).raw16(0).raw16(0);                               // value, then zeros
  };
  Msg m(kSet);
  // Case index 0 and a count of 2, matching the 20 bytes that follow.
  m.head(5, kHfwVdecItemUtp).raw16(0).raw16(2);
  looks_like_register_item(m);
  m.val16(45, 0x77);
  poke(0xA3C0, 0);
  log_on();
  ASSERT_EQ(tune(m), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_any({0xA3C0}));
  EXPECT_EQ(field(reg(0xAAD4), 0, 9), 0x77u) << "the next item is read after the list";

  // So is parameter 73 with a case index of 3 or more.
  Msg rows(kSet);
  // The adaptation table has cases 0 to 2, so 3 is the first index without a place.
  rows.head(73, kHfwVdecItemUtp).raw16(3).raw16(2);
  looks_like_register_item(rows);
  // A copy of the whole table, 3 cases of 24 rows, so that a write into any case would show.
  const std::vector<HfwVdecAdaptEntry> before(&state().adaptTable[0][0], &state().adaptTable[0][0] + 72);
  log_on();
  ASSERT_EQ(tune(rows), HFW_VDEC_OK);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(std::memcmp(before.data(), state().adaptTable, sizeof state().adaptTable), 0);

  // A list longer than the message is an item that does not fit.
  Msg cut(kSet);
  // Three entries need 8 + 30 bytes, but only 28 are there.
  cut.head(5, kHfwVdecItemUtp).raw16(0).raw16(3);
  looks_like_register_item(cut);
  EXPECT_EQ(tune(cut), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(cut.control() & 0xFu, HFW_VDEC_TUNE_BAD_ITEM);
}

TEST_F(VdecTune, EntriesPastTheTwentyFourthRowAreIgnored) {
  std::vector<UtpEntry> entries;
  // Two entries more than a case has rows; value and offset both follow from the index, so a
  // misplaced row is easy to spot.
  for (uint16_t i = 0; i < 26; ++i) entries.push_back({static_cast<uint16_t>(0x400 + 4 * i), 0xFF, i});
  // Case 1 lies directly behind case 0 in memory, so a 25th row of case 0 would land on this
  // entry.
  const HfwVdecAdaptEntry next_case = state().adaptTable[1][0];
  Msg m(kSet);
  m.utp(73, 0, entries);
  ASSERT_EQ(tune(m), HFW_VDEC_OK);
  EXPECT_EQ(state().adaptTable[0][23].offset, 0x400u + 4 * 23);
  EXPECT_EQ(state().adaptTable[0][23].value, 23u);
  EXPECT_EQ(state().adaptTable[1][0].offset, next_case.offset) << "the next case untouched";
  EXPECT_EQ(state().adaptTable[1][0].value, next_case.value);
}

TEST_F(VdecTune, HeaderFaultsSetTheStatus) {
  struct Row {
    uint16_t control, tag;
    uint32_t result, status;
  };
  // The return value and the status are checked separately since they need not agree: operations 2
  // and 3 return an error with an OK status.
  const Row rows[] = {
      {kSet, 0x0021, HFW_VDEC_ERR_RANGE, HFW_VDEC_TUNE_BAD_HEADER},
      {0x4200, kHfwVdecTuneTag, HFW_VDEC_ERR_UNSUPPORTED, HFW_VDEC_TUNE_OK},
      {0x4300, kHfwVdecTuneTag, HFW_VDEC_ERR_UNSUPPORTED, HFW_VDEC_TUNE_OK},
      {0x4400, kHfwVdecTuneTag, HFW_VDEC_ERR_RANGE, HFW_VDEC_TUNE_UNSUPPORTED},
      {0x5000, kHfwVdecTuneTag, HFW_VDEC_ERR_RANGE, HFW_VDEC_TUNE_UNSUPPORTED},
      {0x400F, kHfwVdecTuneTag, HFW_VDEC_OK, HFW_VDEC_TUNE_OK},  // old status bits cleared
  };
  for (const Row& r : rows) {
    Msg m(r.control, r.tag);
    // Gives the message a valid length and a good item, so that only the head decides the result.
    m.val16(45, 1);
    EXPECT_EQ(tune(m), r.result) << std::hex << r.control;
    EXPECT_EQ(m.control() & 0xFu, r.status) << std::hex << r.control;
  }
  // A message shorter than its head: 6, status untouched.
  Msg shorter(0x4003);
  // 6 is below the 8 bytes of the head. The status of 3 put into the control word must survive.
  shorter.set_length(6);
  EXPECT_EQ(tune(shorter), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(shorter.control(), 0x4003u);
  // A truncated item after an applied one: the first stays applied.
  Msg cut(kSet);
  // The second item has only its four head bytes, and a VAL16 item needs six.
  cut.val16(45, 0x55).raw16(0).raw16(0);  // a VAL16 head without its value
  EXPECT_EQ(tune(cut), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(cut.control() & 0xFu, HFW_VDEC_TUNE_BAD_ITEM);
  EXPECT_EQ(field(reg(0xAAD4), 0, 9), 0x55u);

  Msg ok(kSet);
  ok.val16(45, 1);
  // The request and the reply are each checked for null, before the open check.
  EXPECT_EQ(HfwVdec_Tune(&context_, nullptr, ok.get()), HFW_VDEC_ERR_NULL);
  EXPECT_EQ(HfwVdec_Tune(&context_, ok.get(), nullptr), HFW_VDEC_ERR_NULL);
  state().opened = 0;
  EXPECT_EQ(tune(ok), HFW_VDEC_ERR_NOT_OPEN);
}

TEST_F(VdecTune, NotifyKeepsTwoWords) {
  // A zero second word counts as null, even with a good context.
  EXPECT_EQ(HfwVdec_TuneNotify(&context_, 7, 0), HFW_VDEC_ERR_NULL);
  EXPECT_EQ(HfwVdec_TuneNotify(nullptr, 7, 8), HFW_VDEC_ERR_NULL);
  EXPECT_EQ(HfwVdec_TuneNotify(&context_, 7, 8), HFW_VDEC_OK);
  EXPECT_EQ(state().tuneNotifyWord1, 7u);
  EXPECT_EQ(state().tuneNotifyWord2, 8u);
  state().opened = 0;
  EXPECT_EQ(HfwVdec_TuneNotify(&context_, 1, 2), HFW_VDEC_ERR_NOT_OPEN);
  // The refused call must not replace the words stored before it.
  EXPECT_EQ(state().tuneNotifyWord1, 7u);
}

}  // namespace
