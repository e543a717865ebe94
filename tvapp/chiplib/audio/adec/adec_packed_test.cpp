// Packed command messages: headers, status queries, register fields and
// settings, and messages that are malformed or cut short.
#include <vector>

#include "tvapp/chiplib/audio/adec/adec_testing.h"

namespace {

using namespace adectest;

using AdecPacked = AdecHost;

// Builds a request in little-endian order: the length word at byte 0, a word at 4 with the kind
// from bit 8 up and the status in bits 0-3, a word at 6, then the items from byte 8. Kind 1 starts
// as 0x0105, so a test can tell whether the command replaced the stale status.
struct Message {
  std::vector<uint8_t> bytes;
  explicit Message(uint32_t kind) : bytes(8, 0) { put16(4, kind << 8 | 0x5); }  // stale status bits 0x5
  void put16(size_t at, uint32_t v) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  }
  // An item header, then its fields.
  Message& item(uint32_t type, uint32_t id) {
    const size_t at = bytes.size();
    // The type sits above a 10-bit id: item(1, 17) stores 0x0411 and item(10, 0) stores 0x2800.
    put16(at, type << 10 | id);
    put16(at + 2, 0);
    return *this;
  }
  Message& u16(uint32_t v) {
    put16(bytes.size(), v);
    return *this;
  }
  Message& u32(uint32_t v) {
    put32(bytes.size(), v);
    return *this;
  }
  // The length word from the bytes so far (or `length`), and a tail of
  // bytes that lie beyond the message.
  uint8_t* finish(uint32_t length = 0) {
    // The length is written before the tail is added, so the default does not count the tail. Send
    // a Message only once: a second finish() would count the first 32 tail bytes as content.
    put16(0, length ? length : static_cast<uint32_t>(bytes.size()));
    bytes.resize(bytes.size() + 32, 0xEE);
    return bytes.data();
  }
  uint32_t status() const { return bytes[4] & 0xF; }
};

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

class Packed : public AdecPacked {
 protected:
  void SetUp() override {
    AdecPacked::SetUp();
    ASSERT_EQ(command(0), kAdecOk);
  }
  // The command writes its status into the request itself, so the tests ask the Message for it
  // after the call. The reply is zeroed for each call, but out_ keeps growing, so a search in it
  // also covers the text of earlier messages in the same test.
  int send(Message& m, uint32_t length = 0) {
    uint8_t* request = m.finish(length);
    reply_.assign(128, 0);
    int rc = 0;
    out_ += stdout_of([&] { rc = Adec_PackedCommand(&context_, request, reply_.data()); });
    return rc;
  }
  std::vector<uint8_t> reply_;
};

TEST_F(Packed, HeadersAreCheckedBeforeAnyItem) {
  Message empty_set(0);
  EXPECT_EQ(send(empty_set), kAdecOk);
  EXPECT_EQ(empty_set.status(), 0u) << "only the status bits change";
  EXPECT_EQ(le16(empty_set.bytes, 4), 0u);

  Message b67(0);
  b67.put16(6, 1);
  EXPECT_EQ(send(b67), kAdecErrorBadParameter);
  EXPECT_EQ(b67.status(), 1u);
  Message bits12(0);
  // Replaces the whole word, stale bits included, so the status 2 expected below can only come
  // from the command.
  bits12.put16(4, 0x1000);
  EXPECT_EQ(send(bits12), kAdecErrorBadParameter);
  EXPECT_EQ(bits12.status(), 2u);
  Message kind2(2), kind5(5);
  EXPECT_EQ(send(kind2), kAdecErrorPackedKind);
  EXPECT_EQ(send(kind5), kAdecErrorBadParameter);
  EXPECT_EQ(kind5.status(), 2u);
  Message short_one(0);
  EXPECT_EQ(send(short_one, 7), kAdecErrorBadParameter);
  EXPECT_EQ(short_one.status(), 5u) << "a request below 8 bytes is not touched";

  engine()->opened = 0;
  Message closed(0);
  EXPECT_EQ(send(closed), kAdecNotOpened);
  // The engine is still marked closed here, yet a null request must give the bad-state code and
  // not kAdecNotOpened.
  EXPECT_EQ(Adec_PackedCommand(&context_, nullptr, reply_.data()), kAdecErrorBadState);
}

TEST_F(Packed, StatusQueriesAndRegisterFieldsAnswerIntoTheReply) {
  engine()->pilotLevel = 0x1234;
  Message pilot(1);
  pilot.item(1, 17);
  ASSERT_EQ(send(pilot), kAdecOk);
  // 8 bytes of header, 4 of item header and 4 of value make 16, with the value at byte 12.
  EXPECT_EQ(le16(reply_, 0), 16u);
  EXPECT_EQ(le32(reply_, 12), 0x1234u);
  EXPECT_NE(out_.find("0x11 4 0 0 34 12\n"), std::string::npos) << out_;
  Message unknown(1);
  unknown.item(1, 20);
  ASSERT_EQ(send(unknown), kAdecOk);
  EXPECT_EQ(le32(reply_, 12), 0x1111u);

  set_reg(0x8C94, 0xA5B6C7D8);
  Message field(1);
  field.item(10, 0).u16(0x8C94).u32(0xFF00);
  ASSERT_EQ(send(field), kAdecOk);
  // Address (2) and mask (4) take their room before the value: 8 + 4 + 2 + 4 + 4 = 22, value at
  // byte 18. 0xA5B6C7D8 under the mask 0xFF00 is 0xC700, which is answered shifted down as 0xC7.
  EXPECT_EQ(le16(reply_, 0), 22u);
  EXPECT_EQ(le32(reply_, 18), 0xC7u);

  // A field outside the sound block is malformed and nothing is read.
  Message outside(1);
  outside.item(10, 0).u16(0x296C).u32(0xFFFFFFFF);
  EXPECT_EQ(send(outside), kAdecErrorBadParameter);
  EXPECT_EQ(outside.status(), 3u);
  EXPECT_EQ(le16(reply_, 0), 8u);
  Message too_long(1);
  too_long.item(1, 17).u16(0);
  EXPECT_EQ(send(too_long), kAdecErrorBadParameter);
  EXPECT_EQ(too_long.status(), 3u);
  EXPECT_NE(out_.find("32---Size is not correct"), std::string::npos);
}

TEST_F(Packed, SettingsTakeEffectInOrderAndACutItemStopsTheMessage) {
  set_reg(0x8C94, 0xFFFF00FF);
  Message m(0);
  m.item(0, 2).u16(100);  // volume 100
  m.item(10, 0).u16(0x8C94).u32(0xFF00).u32(0x12);
  m.item(0, 2).u16(300);   // refused: above 255
  m.item(0, 9).u16(0x38);  // data width, low 5 bits 0x18
  ASSERT_EQ(send(m), kAdecOk);
  // The refused 300 neither replaces the 100 nor ends the message: the call still returns kAdecOk
  // and the data width after it is applied.
  EXPECT_EQ(engine()->volume, 100u);
  EXPECT_EQ(reg(0x8C94), 0xFFFF12FFu);
  EXPECT_NE(out_.find("SET VOLUME failed\n"), std::string::npos);
  EXPECT_EQ(reply_[4] & 0xF, 2u) << "the refused setting marks the reply";
  // The engine keeps the full 0x38, while the register takes only 0x38 & 0x1F = 0x18.
  EXPECT_EQ(engine()->i2sDataWidth, 0x38u);
  EXPECT_EQ(reg(0x8CC4) & 0x1F, 0x18u);
  EXPECT_EQ(le16(reply_, 0), le16(m.bytes, 0));

  // The last item has 4 of its 6 bytes: the ones before it still count,
  // and the bytes beyond the message are never taken for its value.
  Message cut(0);
  cut.item(0, 2).u16(50);
  cut.item(0, 2);
  // 8 header bytes, 6 for the whole item and 4 for the cut one: 18.
  const uint32_t length = static_cast<uint32_t>(cut.bytes.size());
  EXPECT_EQ(send(cut, length), kAdecErrorBadParameter);
  EXPECT_EQ(cut.status(), 3u);
  EXPECT_EQ(engine()->volume, 50u);

  set_reg(0x8DB8, 0);
  Message outside(0);
  outside.item(10, 0).u16(0x8DB8).u32(0xFFFFFFFF).u32(1);
  EXPECT_EQ(send(outside), kAdecErrorBadParameter);
  EXPECT_EQ(outside.status(), 3u);
  EXPECT_EQ(reg(0x8DB8), 0u) << "no write past the sound block";
}

}  // namespace
