// The alignment coefficient sets and the tuning messages: counts and
// packing, the resampler banks behind the strobe, message heads, write and
// read items, and the ADC group guard of register items.
#include <numeric>

#include "tvapp/chiplib/avdc/yprpb/yprpb_testing.h"

namespace {

using namespace yprpbtest;

using YprpbAlign = YprpbBoard;

// The module's own constant is local to its source file; the first test below checks
// AlignCoefCount(0) against this number.
constexpr uint32_t kResamplerValues = 1290;

// A tuning message under construction.
struct Msg {
  std::vector<uint8_t> bytes;
  // The length at offset 0 stays 0 until done() or the test fills it in. The word at offset 2 is a
  // marker that the reply should repeat, and byte 7, above the tag, stays 0.
  explicit Msg(uint32_t op, uint8_t tag = 34) : bytes(8, 0) {
    put16(2, 0xBEEF);
    put16(4, op << 8 | 0x05);
    bytes[6] = tag;
  }
  // Stores little-endian and grows the message when needed. Any gap is filled with zeros, so a
  // test can set a later field of an item and leave the ones before it at 0.
  void put16(size_t at, uint32_t v) {
    if (bytes.size() < at + 2) bytes.resize(at + 2);
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  }
  void add16(uint32_t v) { put16(bytes.size(), v); }
  void add32(uint32_t v) { put32(bytes.size(), v); }
  // The kind goes above a ten-bit identifier: head(2, 96) is 0x0860.
  static uint32_t head(uint32_t kind, uint32_t id) { return kind << 10 | id; }
  // Call this last, because the length is taken from the current size. The pointer is into the
  // vector and does not survive a later add that reallocates it.
  const uint8_t* done() {
    put16(0, static_cast<uint32_t>(bytes.size()));
    return bytes.data();
  }
};

uint32_t get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t get32(const std::vector<uint8_t>& b, size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// Each set is tried with one value too few on the write and one too many on the read, through the
// engine's entry points; the module's own entries are then called directly.
TEST_F(YprpbAlign, SetsRefuseAWrongCountOrTypeAndNullArguments) {
  init();
  // One element more than the largest set, so that the n + 1 count still describes real memory.
  std::vector<uint16_t> v(kResamplerValues + 1, 0);
  for (uint32_t type = 0; type < 7; ++type) {
    const uint32_t n = AlignCoefCount(type);
    EXPECT_EQ(HfwEngine_SetAlignCoef(&context_, type, v.data(), n - 1), HFW_YPRPB_ERR_REFUSED) << type;
    EXPECT_EQ(HfwEngine_GetAlignCoef(&context_, type, v.data(), n + 1), HFW_YPRPB_ERR_REFUSED) << type;
  }
  EXPECT_EQ(AlignCoefCount(0), kResamplerValues);
  EXPECT_EQ(AlignCoefCount(2), 8u);
  EXPECT_EQ(AlignCoefCount(6), 14u);
  EXPECT_EQ(HfwYprpb_SetAlignCoef(&context_, 0, v.data(), 1289), HFW_YPRPB_ERR_REFUSED);
  // Set 7 does not exist; 14 is a valid count for sets 4 to 6, so the refusal comes from the set
  // number.
  EXPECT_EQ(HfwYprpb_SetAlignCoef(&context_, 7, v.data(), 14), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(HfwYprpb_SetAlignCoef(&context_, 6, nullptr, 14), HFW_YPRPB_ERR_NULL);
  EXPECT_EQ(HfwYprpb_GetAlignCoef(nullptr, 6, v.data(), 14), HFW_YPRPB_ERR_NULL);
}

TEST_F(YprpbAlign, FieldSetsPackIntoTheirFieldsAndKeepTheOtherBits) {
  init();
  const uint32_t regs[] = {0x8B5C, 0x8B60, 0x8B64, 0x8B68, 0x8B6C, 0x8B70, 0x8B74, 0x8B78, 0x8B7C, 0x8B80,
                           0x8B84, 0x8B88, 0x8B8C, 0x8B90, 0x8B94, 0x8B98, 0x8B9C, 0x8BA0, 0x8BA4};
  for (uint32_t type = 2; type < 7; ++type) {
    // Starting from all ones, a write that failed to clear its field first would read back as ones
    // instead of the pattern.
    for (uint32_t r : regs) poke(r, 0xFFFFFFFF);
    const uint32_t n = AlignCoefCount(type);
    const uint32_t top = type == 6 ? 0x7F : 0x3FF;
    std::vector<uint16_t> in(n);
    // The pattern gives each value of a set a different number, so swapped or overlapping fields
    // show up. Set 6 has seven-bit fields: its values start 5, 42, 79, 116, and the fifth, 153, is
    // cut to 25.
    for (uint32_t i = 0; i < n; ++i) in[i] = static_cast<uint16_t>((i * 37 + 5) & top);
    ASSERT_EQ(HfwYprpb_SetAlignCoef(&context_, type, in.data(), n), HFW_YPRPB_OK);
    // No field is wider than ten bits, so an entry still at 0xFFFF was never filled in.
    std::vector<uint16_t> out(n, 0xFFFF);
    ASSERT_EQ(HfwYprpb_GetAlignCoef(&context_, type, out.data(), n), HFW_YPRPB_OK);
    EXPECT_EQ(in, out) << type;
  }
  // Spot checks of the packing: set 4's first value is 0x8B84 bits 10-19,
  // set 5's last 0x8B84 bits 20-29, set 6's last 0x8B98 bits 10-16.
  std::vector<uint16_t> v(14, 0);
  // The round trip above uses the same field table in both directions and would not notice a wrong
  // register or bit position. These checks compare with literal positions, starting from cleared
  // registers.
  for (uint32_t r : regs) poke(r, 0);
  v[0] = 0x3FF;
  ASSERT_EQ(HfwYprpb_SetAlignCoef(&context_, 4, v.data(), 14), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8B84), 0x3FFu << 10);
  v[0] = 0;
  v[13] = 0x3FF;
  ASSERT_EQ(HfwYprpb_SetAlignCoef(&context_, 5, v.data(), 14), HFW_YPRPB_OK);
  // Set 5 writes 0x8B84 after set 4 did, and both fields must be present: 0x3FFFFC00.
  EXPECT_EQ(reg(0x8B84), 0x3FFu << 20 | 0x3FFu << 10) << "set 4's field kept";
  v[13] = 0x7F;
  ASSERT_EQ(HfwYprpb_SetAlignCoef(&context_, 6, v.data(), 14), HFW_YPRPB_OK);
  // Set 5 has just written 0 to bits 0 to 9 of this register, so only set 6's last value remains,
  // 0x1FC00.
  EXPECT_EQ(reg(0x8B98), 0x7Fu << 10);
  EXPECT_EQ(reg(0x8BA4), 0u);
}

// START must load the default table into both banks, so the same expectations run for sets 0 and
// 1.
TEST_F(YprpbAlign, DefaultResamplerTableIsWrittenByStartAndReadsBackSignExtended) {
  component(28);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  std::vector<uint16_t> bank(kResamplerValues);
  for (uint32_t type : {0u, 1u}) {
    ASSERT_EQ(HfwEngine_GetAlignCoef(&context_, type, bank.data(), kResamplerValues), HFW_YPRPB_OK);
    // The taps of phase 0, and below them those of phase 128, the last one. Each row adds up to
    // 512.
    const int16_t first[10] = {5, 5, -52, 123, 353, 123, -52, 5, 5, -3};
    const int16_t last[10] = {-1, 12, -27, -10, 282, 282, -10, -27, 12, -1};
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(static_cast<int16_t>(bank[i]), first[i]) << type << " tap " << i;
      EXPECT_EQ(static_cast<int16_t>(bank[128 * 10 + i]), last[i]) << type << " tap " << i;
    }
    for (uint32_t p = 0; p < kResamplerPhases; ++p) {
      int sum = 0;
      for (uint32_t t = 0; t < kResamplerTaps; ++t) {
        const int v = static_cast<int16_t>(bank[p * 10 + t]);
        const int w = static_cast<int>(kTapWidth[t]);
        if (TapSigned(t)) {
          // A signed tap of width w spans -2^(w-1) to 2^(w-1) - 1; six bits hold -32 to 31. A
          // value outside its range could not have come from a correctly extended field.
          EXPECT_TRUE(v >= -(1 << (w - 1)) && v < (1 << (w - 1))) << p << "/" << t;
        } else {
          EXPECT_TRUE(v >= 0 && v < (1 << w)) << p << "/" << t;
        }
        sum += v;
      }
      // Equal sums give every phase the same gain for a constant signal.
      EXPECT_EQ(sum, 512) << "phase " << p;
    }
  }
  // Written with selector 1, read with selector 2: the chip's bank 0 holds
  // the packed words of the default table.
  uint32_t words[3];
  // Looks at the simulated chip's bank directly, without the module's read path, so that matching
  // errors in packing and unpacking cannot hide each other.
  ASSERT_TRUE(chip::yprpb::resampler(0, 0, words));
  EXPECT_EQ(words[0], DefaultResampler()[0][0]);
  // Taps 7 to 9 are 5, 5 and -3 in fields of 8, 7 and 6 bits. In six bits -3 is 0x3D, which makes
  // the word 0x1E8505.
  EXPECT_EQ(words[2] & 0x1FFFFF, (5u & 0xFF) | (5u & 0x7F) << 8 | (0x3Du << 15)) << "taps 7-9 of phase 0";
}

TEST_F(YprpbAlign, ResamplerBankWrittenByTheLoaderReadsBack) {
  init();
  std::vector<uint16_t> in(kResamplerValues);
  for (uint32_t i = 0; i < kResamplerValues; ++i) {
    const uint32_t t = i % 10;
    const int w = static_cast<int>(kTapWidth[t]);
    // Each value cycles through the exact range of its tap, so packing loses nothing. With a
    // signed six-bit tap, i = 9 gives 9 - 32 = -23 and i = 69 gives 5 - 32 = -27.
    const int v = TapSigned(t) ? static_cast<int>(i % (1u << w)) - (1 << (w - 1)) : static_cast<int>(i % (1u << w));
    // Going through int16_t yields the form the read returns, -23 as 0xFFE9, so the two vectors
    // can be compared directly.
    in[i] = static_cast<uint16_t>(static_cast<int16_t>(v));
  }
  // Bits 30 and 31 lie above the 30 tap bits of the first data register.
  poke(0x8B24, 0xC0000000);  // bits beyond the taps are kept
  ASSERT_EQ(HfwYprpb_SetAlignCoef(&context_, 1, in.data(), kResamplerValues), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8B24) & 0xC0000000, 0xC0000000u);
  EXPECT_EQ(reg(0x8B20), 0u) << "the strobe ends at 0";
  std::vector<uint16_t> out(kResamplerValues);
  ASSERT_EQ(HfwYprpb_GetAlignCoef(&context_, 1, out.data(), kResamplerValues), HFW_YPRPB_OK);
  EXPECT_EQ(in, out);
  // Reads the other bank to show that the selectors keep the two apart; if both sets reached one
  // bank, this would return the pattern too.
  ASSERT_EQ(HfwYprpb_GetAlignCoef(&context_, 0, out.data(), kResamplerValues), HFW_YPRPB_OK);
  EXPECT_NE(in, out) << "bank 0 not written";
}

TEST_F(YprpbAlign, MessageHeadsAndOperations) {
  std::vector<uint8_t> reply(kYprpbTuneMaxBytes, 0);
  Msg ok(0);
  // This call has to come before init(), while the module is still closed.
  EXPECT_EQ(HfwYprpb_Tune(&context_, ok.done(), reply.data()), HFW_YPRPB_ERR_NOT_OPEN);
  init();
  EXPECT_EQ(HfwYprpb_Tune(nullptr, ok.done(), reply.data()), HFW_YPRPB_ERR_NULL);
  EXPECT_EQ(HfwYprpb_Tune(&context_, nullptr, reply.data()), HFW_YPRPB_ERR_NULL);
  EXPECT_EQ(HfwYprpb_Tune(&context_, ok.done(), reply.data()), HFW_YPRPB_OK) << "a write without items";
  // The marker word and the length show that the reply has a head of its own even when there are
  // no items.
  EXPECT_EQ(get16(reply, 2), 0xBEEFu);
  EXPECT_EQ(get16(reply, 0), 8u);

  // The length is stored separately because some cases declare one that is wrong for the module.
  // Tags 32 and 37 are refused, while 33 gets as far as the operation check and is answered with
  // the unsupported code.
  struct Case {
    uint32_t op;
    uint8_t tag;
    uint32_t length;
    uint32_t result;
  };
  // clang-format off
  const Case cases[] = {
      {0, 32, 8, HFW_YPRPB_ERR_REFUSED},  {0, 37, 8, HFW_YPRPB_ERR_REFUSED}, {0, 33, 7, HFW_YPRPB_ERR_REFUSED},
      {0, 36, kYprpbTuneMaxBytes + 2, HFW_YPRPB_ERR_REFUSED},            {2, 33, 8, HFW_YPRPB_ERR_UNSUPPORTED},
      {3, 33, 8, HFW_YPRPB_ERR_UNSUPPORTED}, {4, 33, 8, HFW_YPRPB_ERR_REFUSED}, {63, 33, 8, HFW_YPRPB_ERR_REFUSED},
      {1, 33, 8, HFW_YPRPB_ERR_REFUSED},  // a read without its item
  };
  // clang-format on
  for (const Case& c : cases) {
    Msg m(c.op, c.tag);
    // The buffer always holds a full eight-byte head, even for the declared length of 7, and the
    // oversized case really has its 2602 bytes.
    m.bytes.resize(c.length < 8 ? 8 : c.length);
    // Written by hand because done() would replace the declared length with the buffer's size.
    m.put16(0, c.length);
    EXPECT_EQ(HfwYprpb_Tune(&context_, m.bytes.data(), reply.data()), c.result) << c.op << "/" << int(c.tag);
  }
  Msg seven(0);
  // Makes the 16-bit word at offset 6 0x0122: the low byte is the accepted tag 34, so the refusal
  // is due to the high byte.
  seven.bytes[7] = 1;
  seven.put16(0, 8);
  EXPECT_EQ(HfwYprpb_Tune(&context_, seven.bytes.data(), reply.data()), HFW_YPRPB_ERR_REFUSED);
}

TEST_F(YprpbAlign, DecimatorItemReprogramsTheSampleRateOnComponentStandardsOnly) {
  component(27);
  std::vector<uint8_t> reply(kYprpbTuneMaxBytes, 0);
  // Cleared first, so that the bits checked below can only come from the item.
  poke(0x8914, 0);
  Msg m(0);
  // A 16-bit item takes six bytes: head, a spare word and the value. The whole message is 14 bytes
  // long.
  m.add16(Msg::head(0, 3));
  m.add16(0);
  m.add16(1);
  ASSERT_EQ(HfwYprpb_Tune(&context_, m.done(), reply.data()), HFW_YPRPB_OK);
  EXPECT_EQ(state().decimator1, 1u);
  EXPECT_EQ(reg(0x8914) & 0x7E, 0x2Au) << "decimator 1 on, decimator 0 off";
  EXPECT_EQ(reg(0x8B1C) & 0xFFF, 26u) << "the sample-rate programming ran";
  // The reply matches the request byte for byte, control word included.
  EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 14), m.bytes) << "the items are echoed";

  // A read of decimator 1 (kind 1: a 32-bit value).
  Msg r(1);
  r.add16(Msg::head(1, 3));
  r.add16(0);
  ASSERT_EQ(HfwYprpb_Tune(&context_, r.done(), reply.data()), HFW_YPRPB_OK);
  // The 8-byte head and the 4-byte item are echoed, and the 32-bit value follows at offset 12, 16
  // bytes in all.
  EXPECT_EQ(get16(reply, 0), 16u);
  EXPECT_EQ(get32(reply, 12), 1u);

  // On a graphics standard the sample rate is refused.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 4), HFW_YPRPB_OK);
  // The same message that succeeded above, so only the change of standard can explain the refusal.
  EXPECT_EQ(HfwYprpb_Tune(&context_, m.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
}

TEST_F(YprpbAlign, RegisterItemsAndTheAdcGroupGuard) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 10, 15), HFW_YPRPB_OK);  // groups 0, 2, 3
  std::vector<uint8_t> reply(kYprpbTuneMaxBytes, 0);
  poke(0x8B40, 0xFFFFFFFF);
  Msg m(0);
  // A kind 4 item is 16 bytes: head, spare word, register, mask and value. The value is shifted up
  // to the mask's lowest bit, so 0x12 under 0xFF00 is stored as 0x1200.
  m.add16(Msg::head(4, 0));
  m.add16(0);
  m.add32(0x8B40);
  m.add32(0x0000FF00);
  m.add32(0x12);
  // A kind 10 item has a 32-bit word after its head, which makes it 18 bytes.
  m.add16(Msg::head(10, 0));
  m.add32(0);
  m.add32(0x0BA4);  // group 1: no channel there
  m.add32(0xFFFFFFFF);
  m.add32(0);
  // Switched on after the connector was set, so that set-up writes are not counted against the
  // message.
  log_on();
  EXPECT_EQ(HfwYprpb_Tune(&context_, m.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(reg(0x8B40), 0xFFFF12FFu) << "the item before it stays applied";
  // The refusal has to come before the register is touched, not after.
  EXPECT_TRUE(adc_writes().empty());

  // Group 2's registers may be written, and read back as a field.
  Msg w(0);
  w.add16(Msg::head(10, 0));
  w.add32(0);
  w.add32(0x0BB0);
  w.add32(0x000000F0);
  w.add32(0xA);
  ASSERT_EQ(HfwYprpb_Tune(&context_, w.done(), reply.data()), HFW_YPRPB_OK);
  // 0xA under the mask 0xF0 lands in the register as 0xA0.
  EXPECT_EQ(reg(0x0BB0) & 0xF0, 0xA0u);
  Msg r(1);
  r.add16(Msg::head(4, 0));
  r.add16(0);
  r.add32(0x8B40);
  r.add32(0x00FFF000);
  ASSERT_EQ(HfwYprpb_Tune(&context_, r.done(), reply.data()), HFW_YPRPB_OK);
  EXPECT_EQ(get16(reply, 0), 24u);
  // The register still holds 0xFFFF12FF. Masked with 0x00FFF000 that is 0x00FF1000, and shifted
  // down by 12 it is 0xFF1. The value follows the 8-byte head and the 12-byte item.
  EXPECT_EQ(get32(reply, 20), 0xFF1u);

  // An item longer than what is left, or of an unknown kind, ends the message.
  Msg cut(0);
  cut.add16(Msg::head(4, 0));
  cut.add16(0);
  cut.add32(0x8B40);
  // The item stops after its register, 8 bytes where a write needs 16.
  EXPECT_EQ(HfwYprpb_Tune(&context_, cut.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
  Msg odd(0);
  odd.add16(Msg::head(3, 0));
  odd.add16(0);
  EXPECT_EQ(HfwYprpb_Tune(&context_, odd.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
}

TEST_F(YprpbAlign, CoefficientItemsLoadAndReadSets) {
  init();
  std::vector<uint8_t> reply(kYprpbTuneMaxBytes, 0);
  // A read of set 6 (identifier 96) right after init.
  Msg r(1);
  r.add16(Msg::head(2, 96));
  // Item offsets count from the end of the message head: the two dimensions sit at 8 and 10 within
  // the item, and put16 zero-fills the bytes skipped before them.
  r.put16(8 + 8, 1);
  r.put16(8 + 10, 14);
  ASSERT_EQ(HfwYprpb_Tune(&context_, r.done(), reply.data()), HFW_YPRPB_OK);
  // Message head, 12-byte item head and 14 values of two bytes: 48 bytes, with the values starting
  // at offset 20.
  EXPECT_EQ(get16(reply, 0), 8u + 12 + 28);
  EXPECT_EQ(get16(reply, 18), 14u) << "the item head is echoed";
  EXPECT_EQ(get16(reply, 20), 37u);
  for (int i = 1; i < 14; ++i) EXPECT_EQ(get16(reply, 20 + 2 * i), 38u) << i;

  // Set 2 (identifier 1) written with 2 x 4 values.
  Msg w(0);
  w.add16(Msg::head(2, 1));
  w.put16(8 + 8, 2);
  w.put16(8 + 10, 4);
  // The product of the dimensions, 2 x 4, has to equal the set's count of 8.
  for (uint32_t i = 0; i < 8; ++i) w.add16(100 + i);
  ASSERT_EQ(HfwYprpb_Tune(&context_, w.done(), reply.data()), HFW_YPRPB_OK);
  // Three ten-bit values fill bits 0 to 29, the first one lowest. The last register of the set
  // holds just two, hence the 20-bit mask below.
  EXPECT_EQ(reg(0x8B5C) & 0x3FFFFFFF, 102u << 20 | 101u << 10 | 100u);
  EXPECT_EQ(reg(0x8B64) & 0xFFFFF, 107u << 10 | 106u);

  // The wrong count for the set, or an unknown identifier, is refused.
  Msg bad(0);
  bad.add16(Msg::head(2, 1));
  bad.put16(8 + 8, 1);
  bad.put16(8 + 10, 7);
  // All seven values are present, so the message is complete and only the count is wrong for a set
  // of eight.
  for (uint32_t i = 0; i < 7; ++i) bad.add16(i);
  EXPECT_EQ(HfwYprpb_Tune(&context_, bad.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
  Msg unknown(1);
  unknown.add16(Msg::head(2, 2));
  // Extends the item to its full 12 bytes, so that it is not refused for being cut short.
  unknown.put16(8 + 10, 0);
  EXPECT_EQ(HfwYprpb_Tune(&context_, unknown.done(), reply.data()), HFW_YPRPB_ERR_REFUSED);
}

}  // namespace
