// VBI insertion on the standard-definition outputs: queues in video memory
// drained one vertical blank at a time into the encoders' data registers
// (which send as the chip model's raster passes their lines) or rendered
// into sample lines, the bytes freed reported to user space, and display
// 0's copy-generation encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/video/display_raster_model.h"

namespace disptest {
namespace {

constexpr uint32_t kRing = 0x0D000000;  // test rings in video memory
constexpr uint32_t kRender = 0x0D100000;

class DispVbi : public DispBoard {
 protected:
  uint8_t* vram(uint32_t offset) { return const_cast<uint8_t*>(vyr_dev.fb_base) + offset; }
  // An entry {parameter, length, data} at a ring position (wrapping).
  void put(uint32_t ring, uint32_t size, uint32_t at, uint32_t parameter, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes(8);
    const uint32_t length = static_cast<uint32_t>(data.size());
    std::memcpy(&bytes[0], &parameter, 4);
    std::memcpy(&bytes[4], &length, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    for (size_t i = 0; i < bytes.size(); ++i) *vram(ring + (at + i) % size) = bytes[i];
  }
  // A 525-line interlaced output at 13.5 MHz whose vertical blank comes
  // after line 500.
  Timing sd() {
    Timing t;
    t.interlaced = 1;
    t.dclk = 13500000;
    t.y_end = 500;
    t.mode = 54;
    return t;
  }
  std::vector<uint32_t> freed(uint32_t display, uint32_t method) {
    std::vector<uint32_t> out;
    for (const Sent& s : sent(DISP_NOTICE_VBI_FREED + method)) {
      if (s.display() == display && !s.payload.empty()) out.push_back(s.payload[0]);
    }
    return out;
  }
  static uint16_t sample(const uint8_t* at, uint32_t i) {
    uint16_t s;
    std::memcpy(&s, at + 2 * i, 2);
    return s;
  }
};

TEST_F(DispVbi, ACaptionPairWaitsForTheSentBitAndTheNextVblankRetries) {
  const Timing t = sd();
  program_raster(0, t);
  ASSERT_EQ(send_timing(0, t), 0u);
  enable_vblank(0);
  ASSERT_EQ(parse(0, DISP_HKI_CONFIG_VBI_ENCODER, {kRing, 4096, 0}), 0u);
  put(kRing, 4096, 0, 0, {0x94, 0x2C, 0x1C, 0x2C});
  ASSERT_EQ(parse(0, DISP_HKI_SET_VBI_ENCODER, {12}), 0u);
  fields(0, t, 1.0);  // a vertical blank: the first pair goes without waiting
  EXPECT_EQ(chip::reg_peek(0x14D0) & 0xFFFF, 0x2C94u);
  EXPECT_EQ(chip::reg_peek(0x14D0) >> 31, 1u);
  // The encoder has not sent it yet: a vertical blank leaves it there.
  chip::display_raster::hold(0);
  raise(DISP_VBLANK_BIT[0]);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x14D0) & 0xFFFF, 0x2C94u);
  EXPECT_EQ(chip::display_raster::vbi_sent(0, 0, nullptr), 0u);
  EXPECT_TRUE(freed(0, 0).empty());
  chip::display_raster::run(0);
  fields(0, t, 2.0);  // line 21 of the first field, then a vertical blank
  uint32_t last = 0;
  EXPECT_EQ(chip::display_raster::vbi_sent(0, 0, &last), 1u);
  EXPECT_EQ(last, 0x2C94u);
  EXPECT_EQ(chip::reg_peek(0x14D0) & 0xFFFF, 0x2C1Cu);
  EXPECT_EQ(freed(0, 0), std::vector<uint32_t>{12}) << "the entry used up: header and data";
  EXPECT_NE(hkdtest::tap_text().find("Encode CC 2c94 DISP0"), std::string::npos);
  fields(0, t, 4.0);
  EXPECT_EQ(chip::display_raster::vbi_sent(0, 0, &last), 2u);
  EXPECT_EQ(last, 0x2C1Cu);
  EXPECT_NE(hkdtest::tap_text().find("Encode CC END DISP0"), std::string::npos) << "the queue ran dry";
}

TEST_F(DispVbi, AnEntryThatWrapsAtTheRingEndIsSentContinuouslyAndFreesHeaderAndDataRoundedUp) {
  const Timing t = sd();
  program_raster(1, t);
  ASSERT_EQ(send_timing(1, t), 0u);
  enable_vblank(1);
  constexpr uint32_t kSize = 64;
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 2, {kRing, kSize, 0}), 0u);  // the line-20 code
  // The queue has gone round to 54: the header at 54-61, the 12 data
  // bytes at 62, 63 and on from the ring's start.
  g_hkd_disp.display[1].vbi[2].read = g_hkd_disp.display[1].vbi[2].write = kRing + 54;
  put(kRing, kSize, 54, 0, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0});
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 2, {20}), 0u);
  EXPECT_EQ(g_hkd_disp.display[1].vbi[2].write, kRing + 10) << "the write offset wraps";
  std::vector<uint32_t> loaded;
  for (int i = 0; i < 12 && loaded.size() < 3; ++i) {
    fields(1, t, 1.0);
    const uint32_t v = chip::reg_peek(0x1CD8) & 0xFFFFF;
    if (loaded.empty() || loaded.back() != v) loaded.push_back(v);
  }
  EXPECT_EQ(loaded, (std::vector<uint32_t>{0x030201, 0x060504, 0x090807}));
  EXPECT_EQ(freed(1, 2), std::vector<uint32_t>{(12u + 11) & ~3u});
  EXPECT_EQ(g_hkd_disp.display[1].vbi[2].read, kRing + (54 + 20) % kSize);
  EXPECT_EQ(chip::reg_peek(0x1CD8) >> 30 & 1u, 1u) << "the line-20 register's on bit";
}

TEST_F(DispVbi, ANabtsEntryForTheOtherFieldClearsTheRenderBufferAndStaysQueued) {
  enable_vblank(0);
  ASSERT_EQ(parse(0, DISP_HKI_CONFIG_VBI_ENCODER + 4, {kRing, 4096, kRender}), 0u);
  std::memset(vram(kRender), 0xEE, 0x3800);
  std::vector<uint8_t> data(34);
  for (uint32_t i = 0; i < 34; ++i) data[i] = static_cast<uint8_t>(i + 1);
  put(kRing, 4096, 0, 1u << 31 | 1u << 12, data);  // the second field, line slot 2
  ASSERT_EQ(parse(0, DISP_HKI_SET_VBI_ENCODER + 4, {44}), 0u);
  chip::display::set_status(0x1028, 0);  // the first field
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(vram(kRender)[100], 0u) << "cleared";
  EXPECT_TRUE(freed(0, 4).empty()) << "still queued";
  chip::reg_poke(0x1000, 857 | 524u << 16);
  chip::reg_poke(0x50, 1);  // interlaced: line 1 is the second field
  chip::display::set_status(0x1028, 1u << 21);
  ASSERT_EQ(kernel([&] { return disphki_get_curr_field(info(), 0); }), 1u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x1334) & 0x0FFFFF80u, kRender);
  // Slot 2: 0x00, 0x55, 0x55, the 34 bytes, 0x00, eight samples a byte.
  const uint8_t* line = vram(kRender + 768 * 3);
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(sample(line, b), 0u);
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(sample(line, 8 + b), b % 2 == 0 ? 0xB2B2u : 0u) << "0x55 from bit 0";
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(sample(line, 24 + b), b == 0 ? 0xB2B2u : 0u) << "data byte 1";
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(sample(line, 8 * (3 + 33) + b), (34 >> b) & 1 ? 0xB2B2u : 0u);
  EXPECT_EQ(sample(vram(kRender + 768 * 2), 8), 0u) << "an unselected slot is blank";
  EXPECT_EQ(freed(0, 4), std::vector<uint32_t>{44});
}

TEST_F(DispVbi, TeletextAndVpsNeedOneVblankToSwitchSd1sInsertionOn) {
  enable_vblank(1);
  chip::reg_poke(0x1800, 857 | 524u << 16);
  chip::reg_poke(0x50, 1u << 8);  // display 1 interlaced: line 1 is its second field
  chip::display::set_status(0x1828, 1u << 21);
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 6, {kRing, 4096, kRender}), 0u);
  std::vector<uint8_t> vps(13);
  for (uint32_t i = 0; i < 13; ++i) vps[i] = static_cast<uint8_t>(0xA0 + i);
  put(kRing, 4096, 0, 0, vps);
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 6, {24}), 0u);
  std::memset(vram(kRender), 0x11, 0x400);
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(chip::reg_peek(0x1B68) & 4u, 4u) << "insertion on";
  EXPECT_EQ(vram(kRender)[0], 0x11) << "nothing rendered yet";
  raise(DISP_VBLANK_BIT[1]);
  const uint8_t* s = vram(kRender);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i], 0) << "the leading zeros";
  // Eight bi-phase ones: three samples of 0xB8, then three of 0.
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s[16 + 6 * c + i], 0xB8);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(s[16 + 6 * c + i], 0);
  }
  // The first data bit (bit 0 of 0xA0 is 0): half-cells 0 then 1.
  const uint8_t* data = s + 16 + 48 + 48;
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[3], 0xB8);
  EXPECT_EQ(freed(1, 6), std::vector<uint32_t>{24});
  // Dry, the insertion stops and the buffer is cleared.
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(chip::reg_peek(0x1B68) & 4u, 0u);
  EXPECT_EQ(s[16], 0);
  // Teletext for either field on line slot 0: insertion first, then the line.
  constexpr uint32_t kText = kRing + 0x10000, kTextRender = kRender + 0x10000;
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 5, {kText, 4096, kTextRender}), 0u);
  put(kText, 4096, 0, 1u << 30 | 1u << 6, std::vector<uint8_t>(43, 0xFF));
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 5, {52}), 0u);
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(chip::reg_peek(0x1B68) & 4u, 4u);
  EXPECT_EQ(sample(vram(kTextRender), 24), 0u) << "not yet";
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(sample(vram(kTextRender), 24), 0xAAAAu) << "the first data bit";
  EXPECT_EQ(sample(vram(kTextRender), 9), 0u) << "0x55 from bit 0: bit 1 is 0";
  EXPECT_EQ(sample(vram(kTextRender), 8), 0xAAAAu);
  EXPECT_EQ(freed(1, 5), std::vector<uint32_t>{52});
}

TEST_F(DispVbi, WithoutTheEnableTheCopyGenerationRegistersAreClearedEveryVblank) {
  enable_vblank(0);
  chip::reg_poke(0x10F0, 0xFFFFFFFF);
  chip::reg_poke(0x10F4, 0xFFFF);
  chip::reg_poke(0x10FC, 0x2CC);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x10F0), 0u);
  EXPECT_EQ(chip::reg_peek(0x10F4), 0u);
  EXPECT_EQ(chip::reg_peek(0x10FC), 0u);
  // Type A: the 6-bit header with 14 data bits from word 1.
  ASSERT_EQ(parse(0, DISP_HKI_CGMS_ENCODE, {0x2A, 0x3456, 0, 0, 0, 20, 283, 0x11, 0x22, 0}), 0u);
  ASSERT_EQ(parse(0, DISP_HKI_CGMS_SET_PARAM, {3, 1}), 0u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x10F0), 3u << 30 | ((0x2Au | 0x3456u << 6) & 0xFFFFF));
  EXPECT_EQ(chip::reg_peek(0x10F4), 20u | 283u << 16);
  EXPECT_EQ(chip::reg_peek(0x10F8), 0x11u | 0x22u << 16);
  EXPECT_EQ(chip::reg_peek(0x10FC), 0x2CCu);
  // Type B: the header and four payload words.
  ASSERT_EQ(parse(0, DISP_HKI_CGMS_ENCODE, {0x15, 1, 2, 3, 4, 41, 0, 0, 0, 1}), 0u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x10F0) >> 28 & 0xF, 0x1u << 3 | 0x1u) << "type B, field 1 only";
  EXPECT_EQ(chip::reg_peek(0x11D0) & 0x3F, 0x15u);
  EXPECT_EQ(chip::reg_peek(0x11E0), 4u);
}

TEST_F(DispVbi, ARingOutsideVideoMemoryIsRefusedAndACorruptEntryIsFlushed) {
  EXPECT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER, {0xFFFFF000u, 4096, 0}), DISP_BAD);
  EXPECT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 5, {kRing, 4096, 0xFFFFFF00u}), DISP_BAD) << "its render buffer";
  EXPECT_EQ(g_hkd_disp.display[1].vbi[0].size, 0u);
  EXPECT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER, {0, 0, 0}), 0u) << "a queue given back";
  enable_vblank(1);
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 1, {kRing, 256, 0}), 0u);
  put(kRing, 256, 0, 0, {});
  const uint32_t huge = 0x7FFFFFFF;
  std::memcpy(vram(kRing + 4), &huge, 4);
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 1, {16}), 0u);
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_NE(hkdtest::tap_text().find("VBI queue 1: entry of 7fffffff bytes in a ring of 100, flushed"),
            std::string::npos);
  EXPECT_EQ(g_hkd_disp.display[1].vbi[1].read, g_hkd_disp.display[1].vbi[1].write);
  EXPECT_EQ(g_hkd_disp.display[1].vbi[1].read, kRing);
  // A flush of teletext's queue switches its insertion off first.
  chip::reg_poke(0x1B68, 4);
  ASSERT_EQ(parse(1, DISP_HKI_FLUSH_VBI_ENCODER + 5), 0u);
  EXPECT_EQ(chip::reg_peek(0x1B68), 0u);
}

TEST_F(DispVbi, ANabtsEntryWithoutLinesIsSkippedAndTheNextIsInsertedOnTheSameVblank) {
  enable_vblank(0);
  ASSERT_EQ(parse(0, DISP_HKI_CONFIG_VBI_ENCODER + 4, {kRing, 4096, kRender}), 0u);
  std::vector<uint8_t> data(34);
  for (uint32_t i = 0; i < 34; ++i) data[i] = static_cast<uint8_t>(i + 1);
  put(kRing, 4096, 0, 1u << 30, data);              // either field, no line selected
  put(kRing, 4096, 44, 1u << 30 | 1u << 12, data);  // either field, line slot 2
  ASSERT_EQ(parse(0, DISP_HKI_SET_VBI_ENCODER + 4, {88}), 0u);
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(chip::reg_peek(0x1334) & 0x0FFFFF80u, kRender);
  const uint8_t* line = vram(kRender + 768 * 3);
  for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(sample(line, 24 + b), b == 0 ? 0xB2B2u : 0u) << "data byte 1";
  EXPECT_EQ(freed(0, 4), std::vector<uint32_t>{88}) << "both entries in one message";
  const tag_DISP_VBI_QUEUE& q = g_hkd_disp.display[0].vbi[4];
  EXPECT_EQ(q.read, q.write);
}

TEST_F(DispVbi, LinelessTeletextAndShortVpsEntriesAreFreedOnTheirFirstVblank) {
  enable_vblank(1);
  chip::reg_poke(0x1800, 857 | 524u << 16);
  chip::reg_poke(0x50, 1u << 8);  // display 1 interlaced: line 1 is its second field
  chip::display::set_status(0x1828, 1u << 21);
  constexpr uint32_t kText = kRing + 0x10000, kTextRender = kRender + 0x10000;
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 5, {kText, 4096, kTextRender}), 0u);
  put(kText, 4096, 0, 1u << 30, std::vector<uint8_t>(43, 0xFF));  // no line slot
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 5, {52}), 0u);
  ASSERT_EQ(parse(1, DISP_HKI_CONFIG_VBI_ENCODER + 6, {kRing, 4096, kRender}), 0u);
  put(kRing, 4096, 0, 0, std::vector<uint8_t>(5, 0x33));  // under 13 bytes
  std::vector<uint8_t> vps(13);
  for (uint32_t i = 0; i < 13; ++i) vps[i] = static_cast<uint8_t>(0xA0 + i);
  put(kRing, 4096, 16, 0, vps);
  ASSERT_EQ(parse(1, DISP_HKI_SET_VBI_ENCODER + 6, {16 + 24}), 0u);
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(freed(1, 5), std::vector<uint32_t>{52});
  EXPECT_EQ(freed(1, 6), std::vector<uint32_t>{16}) << "the short entry; the next switches insertion on";
  EXPECT_EQ(chip::reg_peek(0x1B68) & 4u, 4u);
  raise(DISP_VBLANK_BIT[1]);
  EXPECT_EQ(freed(1, 6), (std::vector<uint32_t>{16, 24}));
  const uint8_t* first_data_bit = vram(kRender) + 16 + 48 + 48;
  EXPECT_EQ(first_data_bit[0], 0) << "bit 0 of 0xA0";
  EXPECT_EQ(first_data_bit[3], 0xB8);
}

}  // namespace
}  // namespace disptest
