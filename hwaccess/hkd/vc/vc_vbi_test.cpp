// VBI slicing into the user rings: lines libzvbi renders (libzvbi-dev's
// vbi_raw_vbi_image, through the slicer tests' line maker) placed in the
// capture's VBI buffers, sliced on the VBI interrupt or per field, and the
// VBI service opcodes.
#include "hwaccess/hfw/vbi/hfw_vbi.h"
#include "hwaccess/hfw/vbi/vbi_lines_testing.h"
#include "hwaccess/hkd/vc/testing/vc_fixture.h"
#include "platform/chip/chip.h"

namespace {

using namespace hkivc;
using vbitest::Line;
using vbitest::Service;
using vctest::kernel;

// Runs rendered VBI lines through the slicing passes and checks the rings, counters and notices
// that result. The fixture blanks two capture buffers and places lines in both; a test then raises
// a capture interrupt with capture_irq or calls field, which runs ProcessVbiData directly on the
// first buffer. Settings go in as opcodes through vc, and notes returns the messages sent since
// forget, so forget comes right before the step under test. The odd helper gives a 7-bit caption
// character its parity bit.
uint8_t odd(uint8_t b) { return GetParity(b & 0x7F) ? (b & 0x7F) : (b | 0x80); }

constexpr uint32_t kLineLength = vbitest::kSamplesPerLine;
constexpr uint32_t kLines = 21;
constexpr uint32_t kVbi0 = vctest::kArea;
// The buffers lie 0x10000 bytes apart; 21 lines of 1800 samples take 37800 bytes, so they neither
// overlap nor reach the ring.
constexpr uint32_t kVbi1 = vctest::kArea + 0x10000;
constexpr uint32_t kRing = vctest::kArea + 0x40000;

class VcVbi : public vctest::VcBoard {
 protected:
  // VC0 capturing VBI (window lines 0-20, 1800 samples a line) into two
  // buffers of blank lines.
  void start_vbi(uint32_t channel = 0) {
    // First line in the low half, last line in the high half: 0 and 20 make 21 lines.
    chip::reg_poke(vcreg::VBI_WINDOW[channel], 0 | (kLines - 1) << 16);
    chip::reg_poke(vcreg::VBI_LINE_LENGTH[channel], kLineLength << 16);
    // Everything placed earlier is wiped here, so start_vbi has to come before caption, teletext
    // or put_line.
    for (uint32_t b : {kVbi0, kVbi1}) std::memset(vmem(b), vbitest::kBlank, kLines * kLineLength);
    vctest::Start s;
    s.mask = 2;
    s.vbi_buffers = 2;
    s.vbi[0] = kVbi0;
    s.vbi[1] = kVbi1;
    ASSERT_EQ(start(channel, s), 0u);
  }
  void put_line(uint32_t buffer, uint32_t index, const Line& l) {
    // A rendered line shorter than the capture line is padded with blank samples, and a longer one
    // is cut, so neighbouring lines stay untouched.
    std::vector<uint8_t> x(kLineLength, vbitest::kBlank);
    std::memcpy(x.data(), l.samples.data(), std::min<size_t>(l.samples.size(), kLineLength));
    std::memcpy(vmem(buffer) + index * kLineLength, x.data(), kLineLength);
  }
  void caption(uint32_t index, uint8_t a, uint8_t b) {
    const uint8_t data[2] = {a, b};
    Line l;
    // A failed ASSERT leaves only this helper; the test body carries on and is still reported as
    // failed.
    ASSERT_TRUE(vbitest::render(Service::kCaption525, data, 273 - 20, &l));
    // Put in both buffers, so the result does not depend on which one the interrupt handler picks.
    for (uint32_t buffer : {kVbi0, kVbi1}) put_line(buffer, index, l);
  }
  void teletext(uint32_t index, const uint8_t* data) {
    Line l;
    ASSERT_TRUE(vbitest::render(Service::kTeletextB, data, 274 - 20, &l));
    for (uint32_t buffer : {kVbi0, kVbi1}) put_line(buffer, index, l);
  }
  uint32_t* ring(uint32_t offset = kRing) { return reinterpret_cast<uint32_t*>(vmem(offset)); }
  void field(uint32_t channel, uint32_t f) {
    kernel([&] {
      ProcessVbiData(info(), channel, 0, f, vmem(kVbi0));
      return 0;
    });
  }
};

TEST_F(VcVbi, ALine21CaptionReachesTheCaptionRingAndItsNoticeWithTheSameBytes) {
  start_vbi();
  const uint8_t a = odd(0x14), b = odd(0x2C);
  caption(11, a, b);  // line 21 lies 11 lines into a window from line 10
  std::memset(ring(), 0, 64);
  ASSERT_EQ(vc(0, VC_HKI_CC_SLICER_ENABLE, {1, kRing, 64}), 0u);
  // Enabled twice and disabled once, the counter stays at 1 and notices keep coming; a plain flag
  // would be off by now.
  ASSERT_EQ(vc(0, VC_HKI_CC_CALLBACK_ENABLE), 0u);
  ASSERT_EQ(vc(0, VC_HKI_CC_CALLBACK_ENABLE), 0u);
  forget();
  ASSERT_EQ(vc(0, VC_HKI_CC_CALLBACK_DISABLE), 0u);
  EXPECT_EQ(notes(VC_HKI_CC_CALLBACK_DISABLE).size(), 1u) << "the disable is acknowledged";
  EXPECT_EQ(ch(0).svc.cc_callbacks, 1);
  forget();
  capture_irq(0x10);  // the even field's VBI buffer is full
  // Low byte first, then the line index in bits 16-23. The top byte, the picture counter, is still
  // 0.
  const uint32_t expected = a | b << 8 | 11u << 16;
  EXPECT_EQ(ring()[0], 1u);
  EXPECT_EQ(ring()[4], expected);
  const auto cc = notes(VC_HKI_CC_DATA);
  ASSERT_EQ(cc.size(), 1u);
  EXPECT_EQ(cc[0].word, 0x828003E1u);
  EXPECT_EQ(cc[0].payload, std::vector<uint32_t>{expected});
  // The odd field is XDS, which is off.
  capture_irq(0x20);
  EXPECT_EQ(notes(VC_HKI_CC_DATA).size(), 1u);
  EXPECT_TRUE(notes(VC_HKI_XDS_DATA).empty());
  // Two lines above the expected one, with its line index.
  caption(11, vbitest::kBlank, vbitest::kBlank);
  std::vector<uint8_t> blank(kLineLength, vbitest::kBlank);
  for (uint32_t buffer : {kVbi0, kVbi1}) std::memcpy(vmem(buffer) + 11 * kLineLength, blank.data(), kLineLength);
  // Index 9 is the last of the three places searched, after 11 and 10.
  caption(9, a, b);
  forget();
  field(0, 0);
  ASSERT_EQ(notes(VC_HKI_CC_DATA).size(), 1u);
  EXPECT_EQ((notes(VC_HKI_CC_DATA)[0].payload[0] >> 16) & 0xFF, 9u);
  EXPECT_EQ(ring()[0], 2u);
  // No caption at all: the buffer manager is asked to look in the picture.
  for (uint32_t buffer : {kVbi0, kVbi1}) std::memcpy(vmem(buffer) + 9 * kLineLength, blank.data(), kLineLength);
  forget();
  field(0, 0);
  EXPECT_TRUE(notes(VC_HKI_CC_DATA).empty());
  EXPECT_EQ(ch(0).svc.cc.in_picture, 1u);
}

TEST_F(VcVbi, ACaptionRingOfLessThanFiveWordsIsRefused) {
  start_vbi();
  // 19 is the largest size still refused. The opcode itself returns 0 even then, so the refusal
  // shows only in the ring's unchanged fields.
  for (uint32_t bytes : {0u, 4u, 16u, 19u}) {
    EXPECT_EQ(vc(0, VC_HKI_CC_SLICER_ENABLE, {1, kRing, bytes}), 0u);
    EXPECT_EQ(ch(0).svc.cc.enable, 0u) << bytes;
    EXPECT_EQ(ch(0).svc.cc.size, 0u) << bytes;
    EXPECT_EQ(vc(0, VC_HKI_XDS_SLICER_ENABLE, {1, kRing, bytes}), 0u);
    EXPECT_EQ(ch(0).svc.xds.enable, 0u) << bytes;
  }
  ASSERT_EQ(vc(0, VC_HKI_CC_SLICER_ENABLE, {1, kRing, 20}), 0u);
  // 20 bytes are 5 words: the four of the header and one entry.
  EXPECT_EQ(ch(0).svc.cc.size, 5u);
  // One entry: the write index stays 0 and every caption lands there.
  const uint8_t a = odd(0x20), b = odd(0x41);
  caption(11, a, b);
  // Filled with a non-zero pattern, so a 0 in the first word proves that the write index was
  // really stored.
  std::memset(ring(), 0xEE, 20);
  field(0, 0);
  field(0, 0);
  EXPECT_EQ(ring()[0], 0u);
  EXPECT_EQ(ring()[4] & 0xFFFF, static_cast<uint32_t>(a | b << 8));
}

TEST_F(VcVbi, AFullTeletextRingCountsOneOverflowSetsItsBitAndStopsTheField) {
  start_vbi();
  uint8_t packet[42];
  for (int i = 0; i < 42; ++i) packet[i] = static_cast<uint8_t>(0x15 + 3 * i);
  // Three teletext lines meet a ring of three entries, which can hold only two unread ones.
  for (uint32_t l : {5u, 6u, 7u}) teletext(l, packet);
  std::memset(ring(), 0, 16 + 3 * 48);
  ASSERT_EQ(vc(0, VC_HKI_TTX_SLICER_ENABLE, {1, kRing, 3}), 0u);
  // Subcode 3 replaces the whole mask of the first field in one go.
  ASSERT_EQ(vc(0, VC_HKI_TTX_SET_PARAM, {3, 1u << 5 | 1u << 6 | 1u << 7}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_TTX_CALLBACK_ENABLE), 0u);
  forget();
  field(0, 0);
  EXPECT_EQ(ring()[0], 2u);
  EXPECT_EQ(ring()[2] & 1, 1u);
  EXPECT_EQ(ch(0).svc.ttx.overflows, 1u);
  const uint8_t* entry = reinterpret_cast<uint8_t*>(ring()) + 16;
  EXPECT_EQ(entry[0], 0);
  EXPECT_EQ(entry[2], 5);
  EXPECT_EQ(std::memcmp(entry + 3, packet, 42), 0);
  EXPECT_EQ(entry[48 + 2], 6);
  const auto n = notes(VC_HKI_TTX_DATA);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].payload, std::vector<uint32_t>{2});
  // A field with nothing written sends no notice.
  forget();
  // The reader's index has not moved, so this field already fails at its first line: nothing is
  // written and the overflow count rises to 2.
  field(0, 0);
  EXPECT_TRUE(notes(VC_HKI_TTX_DATA).empty());
  EXPECT_EQ(ch(0).svc.ttx.overflows, 2u);
}

TEST_F(VcVbi, EachSlicedWssLineSendsItsValueEvenWhenTheRingIsFull) {
  start_vbi();
  const uint8_t data[2] = {0x08, 0x26};  // 14 bits, the first in bit 0
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kWss625, data, 295 - 20, &l));
  for (uint32_t index : {3u, 4u}) {
    for (uint32_t buffer : {kVbi0, kVbi1}) put_line(buffer, index, l);
  }
  std::memset(ring(), 0, 16 + 2 * 5);
  ASSERT_EQ(vc(0, VC_HKI_WSS_SLICER_ENABLE, {1, kRing, 2}), 0u);  // room for one entry
  ASSERT_EQ(vc(0, VC_HKI_WSS_SET_PARAM, {0, 3}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_WSS_SET_PARAM, {0, 4}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_WSS_CALLBACK_ENABLE), 0u);
  forget();
  field(0, 0);
  const uint32_t value = data[0] | data[1] << 8;
  const auto n = notes(VC_HKI_WSS_DATA);
  ASSERT_EQ(n.size(), 2u);
  for (const auto& m : n) EXPECT_EQ(m.payload, std::vector<uint32_t>{value});
  const uint8_t* entry = reinterpret_cast<uint8_t*>(ring()) + 16;
  EXPECT_EQ(entry[2], 3);
  EXPECT_EQ(entry[3] | entry[4] << 8, static_cast<int>(value));
  EXPECT_EQ(ring()[0], 1u);
  EXPECT_EQ(ch(0).svc.wss.overflows, 1u);
  EXPECT_EQ(ring()[2] & 1, 1u);
  // The second field carries no WSS.
  forget();
  // Teletext is off and VPS and WSS are skipped for a field other than 0, so the same lines now
  // yield nothing.
  field(0, 1);
  EXPECT_TRUE(notes(VC_HKI_WSS_DATA).empty());
}

TEST_F(VcVbi, TeletextEnabledWith12UnreadSendsTheirCount) {
  start_vbi();
  std::memset(ring(), 0, 16);
  ASSERT_EQ(vc(0, VC_HKI_TTX_SLICER_ENABLE, {1, kRing, 20}), 0u);
  // The write index is taken from the channel and the read index from the ring's header, so each
  // is set in its own place: 15 - 3 = 12 unread.
  ch(0).svc.ttx.write = 15;
  ring()[1] = 3;
  forget();
  ASSERT_EQ(vc(0, VC_HKI_TTX_CALLBACK_ENABLE), 0u);
  const auto n = notes(VC_HKI_TTX_DATA);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].word, 0x828006C1u);
  EXPECT_EQ(n[0].payload, std::vector<uint32_t>{12});
  // Wrapped: write below read.
  ch(0).svc.ttx.write = 2;
  // The unread entries now run over the end of the ring: 20 - (10 - 2) = 12 again.
  ring()[1] = 10;
  forget();
  ASSERT_EQ(vc(0, VC_HKI_TTX_CALLBACK_ENABLE), 0u);
  EXPECT_EQ(notes(VC_HKI_TTX_DATA)[0].payload, std::vector<uint32_t>{12});
  // A ring outside video memory holds nothing.
  ASSERT_EQ(vc(0, VC_HKI_TTX_SLICER_ENABLE, {1, 0xFFFFFF00u, 20}), 0u);
  forget();
  ASSERT_EQ(vc(0, VC_HKI_TTX_CALLBACK_ENABLE), 0u);
  EXPECT_TRUE(notes(VC_HKI_TTX_DATA).empty());
  // Each enable is counted, also the one whose ring could not be reached.
  EXPECT_EQ(ch(0).svc.ttx_callbacks, 3);
}

TEST_F(VcVbi, TheTeletextParametersAndTheirReadBack) {
  ASSERT_EQ(vc(0, VC_HKI_TTX_SET_PARAM, {0, 7}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_TTX_SET_PARAM, {4, 9}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_TTX_SET_PARAM, {0, 8}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_TTX_SET_PARAM, {1, 7}), 0u);
  ch(0).svc.ttx.status = 0x55;
  forget();
  // Subcode 7 has no value of its own; the reply repeats it with a 0.
  for (uint32_t sub : {3u, 6u, 2u, 7u}) ASSERT_EQ(vc(0, VC_HKI_TTX_GET_PARAM, {sub}), 0u);
  const auto r = notes(VC_HKI_TTX_GET_PARAM);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].payload, (std::vector<uint32_t>{3, 1u << 8}));
  EXPECT_EQ(r[1].payload, (std::vector<uint32_t>{6, 1u << 9}));
  EXPECT_EQ(r[2].payload, (std::vector<uint32_t>{2, 0x55}));
  EXPECT_EQ(r[3].payload, (std::vector<uint32_t>{7, 0}));
}

TEST_F(VcVbi, ASixthGemStarLineOfAFieldIsIgnored) {
  // Six lines, 10 to 15, are offered to five entries. The last finds none free, which is why every
  // stored line is below 15.
  for (uint32_t l = 10; l < 16; ++l) ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {l, 1, 0, 0}), 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[0], 5u);
  for (const auto& e : ch(0).vbi.gem) EXPECT_LT(e[0].line, 15u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {21, 1, 1, 1}), 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[1], 1u);
  // Removing a line frees its entry; a line not there changes nothing.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {12, 0, 0, 0}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {30, 0, 0, 0}), 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[0], 4u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {15, 1, 0, 0}), 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[0], 5u);
  // All zero clears both fields.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {0, 0, 0, 0}), 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[0], 0u);
  EXPECT_EQ(ch(0).vbi.gem_count[1], 0u);
}

TEST_F(VcVbi, GemStarBuffersBeyondEightOrPastThePayloadAreRefused) {
  // Nine is one more than the limit, although all nine addresses are in the payload.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0u);
  EXPECT_EQ(ch(0).svc.gem.count, 0u);
  // Four buffers would need six words and only four are given; capture_line must stay unset as
  // well.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {4, 1, kRing, kRing + 64}), 0u);
  EXPECT_EQ(ch(0).svc.gem.count, 0u);
  EXPECT_EQ(ch(0).svc.gem.capture_line, 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {2, 0, kRing, kRing + 64}), 0u);
  EXPECT_EQ(ch(0).svc.gem.count, 2u);
  EXPECT_EQ(ch(0).svc.gem.address[1], kRing + 64);
  // A count of 0 changes just the enable and leaves the two buffers in place.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {0, 1}), 0u);
  EXPECT_EQ(ch(0).svc.gem.enable, 1u);
}

TEST_F(VcVbi, GemStarOnLine21ReusesTheFieldsCaptionAndBusyBuffersAreRefilled) {
  start_vbi();
  const uint8_t a = odd(0x15), b = odd(0x2A);
  caption(11, a, b);
  std::memset(ring(), 0, 64);
  ASSERT_EQ(vc(0, VC_HKI_CC_SLICER_ENABLE, {1, kRing, 64}), 0u);
  constexpr uint32_t kGem0 = kRing + 0x1000, kGem1 = kRing + 0x2000;
  // The buffers come first with their count, and the next call, with count 0, enables the service.
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {2, 0, kGem0, kGem1}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_BUFFERS, {0, 1}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_SET_GEM_LINE, {21, 1, 0, 1}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_GEM_CALLBACK_ENABLE), 0u);
  forget();
  field(0, 0);
  const uint32_t* g = reinterpret_cast<uint32_t*>(vmem(kGem0));
  // The low byte of the fourth word counts the results, the first result is in word 4 and its line
  // number in the top byte of word 1.
  EXPECT_EQ(g[3] & 0xFF, 1u);
  EXPECT_EQ(g[4], static_cast<uint32_t>(a | b << 8));
  EXPECT_EQ(g[1] >> 24, 21u);
  EXPECT_EQ((g[0] >> 8) & 0xFF, 1u) << "the next buffer is current";
  const auto n = notes(VC_HKI_GEM_DATA);
  ASSERT_EQ(n.size(), 1u);
  // The notice names the buffer that was filled, not the one that has become current.
  EXPECT_EQ(n[0].payload, std::vector<uint32_t>{kGem0});
  // With both buffers busy the current one is refilled and counts its reuse,
  // except in state 4 and 8.
  ch(0).svc.gem.state[0] = 8;
  // Buffer 1 is current since the first field. With buffer 0 not free either, the search finds
  // nothing, and buffer 1 is filled again.
  ch(0).svc.gem.state[1] = 2;
  field(0, 0);
  EXPECT_EQ(ch(0).svc.gem.current, 1u);
  EXPECT_EQ(ch(0).svc.gem.reuse[1], 1u);
  ch(0).svc.gem.state[1] = 4;
  field(0, 0);
  EXPECT_EQ(ch(0).svc.gem.reuse[1], 1u);
  ch(0).svc.gem.state[1] = 8;
  field(0, 0);
  EXPECT_EQ(ch(0).svc.gem.reuse[1], 1u);
  EXPECT_EQ(ch(0).svc.gem.current, 1u);
}

TEST_F(VcVbi, TheVbiFieldRecordsPairOnlyWhenBothFieldsShareABuffer) {
  chip::reg_poke(vcreg::CONTROL_B[0], 2u << 4);
  start_vbi();
  capture_irq(0x10);
  capture_irq(0x20);
  const VcVbiField& r = ch(0).vbi.field[1];
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.fields, (1 << 2) | 2);
  EXPECT_EQ(ch(0).vbi.sequence, 1);
  chip::reg_poke(vcreg::CONTROL_B[0], 1u << 4);
  start_vbi();
  capture_irq(0x10);
  capture_irq(0x20);
  EXPECT_EQ(ch(0).vbi.sequence, 2);
  EXPECT_EQ(ch(0).vbi.field[1].kind, 1);
  // With this setting the two interrupts leave two records of kind 1, where the first run left a
  // single one of kind 2.
  EXPECT_EQ(ch(0).vbi.field[2].kind, 1);
  EXPECT_EQ(ch(0).vbi.field[2].fields, 2);
  // The field parity marks the last byte of the buffer's first line.
  EXPECT_EQ(vmem(ch(0).vbi.field[2].first)[kLineLength - 1] & 1, 1);
}

TEST_F(VcVbi, XdsExpectedInThePictureIsSlicedFromItsFirstLineOnATopField) {
  chip::reg_poke(vcreg::CONTROL_B[0], 1u << 4);  // one field a buffer
  chip::reg_poke(vcreg::VBI_WINDOW[0], 0 | (kLines - 1) << 16);
  chip::reg_poke(vcreg::VBI_LINE_LENGTH[0], kLineLength << 16);
  chip::reg_poke(vcreg::WINDOW_VSTART[0], 22);
  vctest::Start s;
  s.mask = 3;
  s.vbi_buffers = 1;
  s.vbi[0] = kVbi0;
  // The picture search hands the pitch to the slicer as the sample count, so it has to equal the
  // length of a rendered line.
  s.pitch1 = kLineLength;
  ASSERT_EQ(start(0, s), 0u);
  constexpr uint32_t kPicture = vctest::kArea + 0x100000;
  chip::reg_poke(vcreg::PLANE1_SLOT[0], kPicture);
  const uint8_t data[2] = {odd(0x01), odd(0x03)};
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kCaption525, data, 273 - 20, &l));
  // Two lines are blanked because the picture search looks at the first two.
  std::memset(vmem(kPicture), vbitest::kBlank, 2 * kLineLength);
  std::memcpy(vmem(kPicture), l.samples.data(), std::min<size_t>(l.samples.size(), kLineLength));
  std::memset(ring(), 0, 64);
  ASSERT_EQ(vc(0, VC_HKI_XDS_SLICER_ENABLE, {1, kRing, 64}), 0u);
  ASSERT_EQ(vc(0, VC_HKI_XDS_CALLBACK_ENABLE), 0u);
  ch(0).drop = 0;
  // Set by hand here; normally a VBI field in which no caption was found at the expected lines
  // sets it.
  ch(0).svc.xds.in_picture = 1;
  forget();
  capture_irq(0x1);
  const auto n = notes(VC_HKI_XDS_DATA);
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].word, 0x82800441u);
  // The line number 22 is the picture window's start, as the VBI window begins at 0, and the
  // picture counter in the top byte has reached 1.
  EXPECT_EQ(n[0].payload[0], (data[0] | data[1] << 8 | 22u << 16 | 1u << 24));
  EXPECT_EQ(ring()[4], n[0].payload[0]);
  // The request holds for one search only and is withdrawn afterwards.
  EXPECT_EQ(ch(0).svc.xds.in_picture, 0u);
}

}  // namespace
