// The TV encoders' register images and their write maps on the chip
// model. Encoder clocks of the composite standards are twelve times the
// colour subcarrier: SMPTE 170M (525 lines) has 227.5 subcarrier cycles a
// line, 2730 clocks; a 625-line PAL line has 283.75 cycles, 3405 clocks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

// Starts from an all-zero DispTiming, so a nonzero field seen afterwards was put there by
// Disp_ComputeTvEncoderImage, apart from the code and output format handed in. A refused code is
// recorded as a failure with its hex value, but the structure is still returned and the calling
// test goes on.
DispTiming image_of(uint32_t code, uint32_t output_format = 0) {
  DispTiming t;
  std::memset(&t, 0, sizeof t);
  t.TimingId = code;
  t.OutputFormat = output_format;
  EXPECT_EQ(Disp_ComputeTvEncoderImage(&t), 1) << std::hex << code;
  return t;
}

// ---- Images -------------------------------------------------------------------------------------

TEST(DispTvEncoder, Ntsc) {
  const DispTiming t = image_of(0x1001);
  // The integer arithmetic is exact: 12 x 2275 / 10 is 2730 clocks, and the field holds the last
  // clock's number counted from 0.
  EXPECT_EQ(t.HTotal, 12 * 2275 / 10 - 1);  // 2729
  EXPECT_EQ(t.VTotal, 524u);
  EXPECT_EQ(t.HActiveStart, 403u);
  EXPECT_EQ(t.HActiveEnd, 2658u);
  EXPECT_EQ(t.VActiveStart, 42u);
  EXPECT_EQ(t.VActiveEnd, 521u);
  EXPECT_EQ(t.HSyncWidth, 202u);
  EXPECT_EQ(t.VSyncWidth, 9u);
  EXPECT_EQ(t.Interlaced, 1);
  EXPECT_EQ(t.DtoPreset, 2);
  // The call overwrites the requested code: 0x1001 goes in and 1 comes back, so the same structure
  // cannot be passed in again to get the same timing.
  EXPECT_EQ(t.TimingId, 1u);
  const uint32_t* w = t.encoder.word;
  EXPECT_EQ(w[287], 1u);
  EXPECT_EQ(w[288], 10u);
  EXPECT_EQ(w[289], 521u);
  EXPECT_EQ(w[290], 1u);
  // Word 292 is 100 plus what the gap from the end of active video to the end of the line has
  // beyond 63 clocks: 2729 - 2658 is 71, so 8 is added.
  EXPECT_EQ(w[292], 100u + 2729 - 2658 - 63);  // 108
  // The 525-line subcarrier: 12 clocks a cycle.
  EXPECT_EQ(w[266], 0x15555555u);
  // Position words linked 23 lines on.
  EXPECT_EQ(w[105], w[99] + 23);
  EXPECT_EQ(w[107], w[78] + 23);
  EXPECT_EQ(w[150], w[91] + 23 + 554);
}

TEST(DispTvEncoder, StandardsAndPresets) {
  // 625 lines: 12 x 283.75 = 3405 clocks.
  const DispTiming pal = image_of(0x2001);
  EXPECT_EQ(pal.HTotal, 3404u);
  EXPECT_EQ(pal.VTotal, 624u);
  EXPECT_EQ(pal.DtoPreset, 1);
  EXPECT_EQ(pal.Interlaced, 1);
  // 525-line progressive component timing: the last line from word 88.
  const DispTiming p = image_of(0x1004);
  // Word 88 of this timing's preset is 524 and the last active line lies three before it, at 521.
  EXPECT_EQ(p.VActiveEnd, 524u - 3);
  EXPECT_EQ(p.Interlaced, 0);
  EXPECT_EQ(p.DtoPreset, 5);
  // The gap of 34 clocks is 29 short of 63. The shortfall is not subtracted, so the word keeps the
  // 100 it has in the preset table.
  EXPECT_EQ(p.encoder.word[292], 100u) << "1572 - 1538 - 63 is negative";
  // The second clock's presets keep their own position words.
  const DispTiming second = image_of(0x1006);
  EXPECT_EQ(second.Interlaced, 0);
  // Equality with the first preset's table values shows that these words came through the
  // computation unchanged. For 0x1001, words 105, 107 and 150 are instead derived from words 99,
  // 78 and 91.
  for (int n : {104, 105, 106, 107, 108, 109, 149, 150}) {
    EXPECT_EQ(second.encoder.word[n], kDispTvPresets[0].word[n]) << n;
  }
  EXPECT_NE(second.encoder.word[105], second.encoder.word[99] + 23) << "not linked";
  EXPECT_EQ(second.encoder.word[10], 0u);
  EXPECT_EQ(second.encoder.word[11], 1u);
  EXPECT_EQ(image_of(0x1005).encoder.word[10], 1u);
  // Two FM subcarriers whatever the preset held.
  const DispTiming fm = image_of(0x4001);
  EXPECT_EQ(fm.encoder.word[265], 0u);
  EXPECT_EQ(fm.encoder.word[266], 0x14732E63u);
  EXPECT_EQ(fm.encoder.word[267], 0x14732E63u);
  EXPECT_EQ(fm.encoder.word[70], 0u);
  EXPECT_EQ(fm.encoder.word[280], 53101u);
  EXPECT_EQ(fm.HTotal, 3404u);
  // The 525-line standard without set-up.
  const DispTiming j = image_of(0x1002);
  EXPECT_EQ(j.encoder.word[116], 277u);
  EXPECT_EQ(j.encoder.word[118], 282u);
  EXPECT_EQ(j.encoder.word[121], j.encoder.word[120]);
  // Component timings: the output multiplexer follows output-format bits 8-9.
  const DispTiming plain = image_of(0x200A);
  EXPECT_EQ(plain.encoder.word[228], 8u);
  EXPECT_EQ(plain.encoder.word[10], 1u);
  EXPECT_EQ(plain.encoder.word[118], 147u);
  // 0x200 puts 2 into output-format bits 8-9, which gives words 228 to 230 the values 5, 4 and 3.
  // With 0 in those bits the timing above has 8 in word 228.
  const DispTiming rgb = image_of(0x200B, 0x200);
  EXPECT_EQ(rgb.encoder.word[228], 5u);
  EXPECT_EQ(rgb.encoder.word[229], 4u);
  EXPECT_EQ(rgb.encoder.word[230], 3u);
  EXPECT_EQ(rgb.encoder.word[12], 1u);
  EXPECT_EQ(rgb.encoder.word[13], 1u);
  EXPECT_EQ(rgb.DtoPreset, 22);
}

// Reads the constant table directly, without computing an image, so a failure here points at the
// table and not at Disp_ComputeTvEncoderImage.
TEST(DispTvEncoder, TellingPresetValues) {
  // clang-format off
  const uint32_t want[][6] = {
      {21, 1714, 3431, 1572, 2729, 2303}, {22, 524, 524, 524, 524, 624}, {49, 124, 254, 116, 202, 169},
      {77, 244, 502, 224, 408, 378},      {78, 1692, 3363, 1544, 2664, 2250}, {87, 42, 42, 42, 42, 44},
  };
  // clang-format on
  for (const auto& row : want) {
    // Element 0 of a row is the word number, so the value for preset p sits at p + 1. The failure
    // text counts presets from one: P3 is kDispTvPresets[2].
    for (int p = 0; p < 5; ++p)
      EXPECT_EQ(kDispTvPresets[p].word[row[0]], row[p + 1]) << "P" << p + 1 << " word " << row[0];
  }
  // The sixth preset, as pairs of word number and value, for the same six words as the rows above.
  const uint32_t p6[][2] = {{21, 3404}, {22, 624}, {49, 250}, {77, 559}, {78, 3325}, {87, 44}};
  for (const auto& w : p6) EXPECT_EQ(kDispTvPresets[5].word[w[0]], w[1]);
  for (const DispTvEncoderImage& p : kDispTvPresets) {
    EXPECT_EQ(p.word[0], 1u);
    EXPECT_EQ(p.word[292], 100u);
  }
  // Pinned by the standards' results.
  EXPECT_EQ(kDispTvPresets[3].word[24], 10u);
  EXPECT_EQ(kDispTvPresets[3].word[25], 523u);
  EXPECT_EQ(kDispTvPresets[3].word[90], 523u);
  EXPECT_EQ(kDispTvPresets[2].word[88], 524u);
  EXPECT_EQ(kDispTvPresets[5].word[266], 0x15555D38u);
  EXPECT_EQ(kDispTvPresets[1].word[266], 0x1533A6AEu);
}

// The structure is filled with 0x5A and not with zeros, so that a stray write of zero would show
// as well as any other.
TEST(DispTvEncoder, UnknownStandardChangesNothing) {
  DispTiming t;
  std::memset(&t, 0x5A, sizeof t);
  t.TimingId = 0x3000;
  DispTiming before;
  // A byte copy takes the padding along, which a structure assignment need not do. The memcmp
  // below compares padding too and could otherwise fail without a field having changed.
  std::memcpy(&before, &t, sizeof t);
  EXPECT_EQ(Disp_ComputeTvEncoderImage(&t), 0);
  EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

// ---- Write maps -----------------------------------------------------------------------------------

// The registers of both encoders, their CRTC back ends included.
std::vector<uint32_t> encoder_registers(uint32_t base) {
  std::vector<uint32_t> regs;
  // 96 consecutive 32-bit registers, both ends included, followed by the three of the CRTC back
  // end. The base moves the whole list to the second encoder.
  for (uint32_t r = 0x1400; r <= 0x157C; r += 4) regs.push_back(base + r);
  for (uint32_t r : {0x1030u, 0x1034u, 0x1038u}) regs.push_back(base + r);
  return regs;
}

class DispTvEncoderMap : public DisplayBoard {
 protected:
  void clear_registers() {
    for (uint32_t base : {0u, kSd1Offset}) {
      for (uint32_t r : encoder_registers(base)) chip::reg_poke(r, 0);
    }
  }
  // Keys are relative to the base, so the maps of the two encoders can be compared with each other
  // directly.
  std::map<uint32_t, uint32_t> registers(uint32_t base) {
    std::map<uint32_t, uint32_t> m;
    for (uint32_t r : encoder_registers(base)) m[r - base] = chip::reg_peek(r);
    return m;
  }
};

// Sets one image word at a time to all ones with every other word zero, programs both encoders and
// counts the registers that end up nonzero. A word must land in exactly one register of each
// encoder that takes it, and in none of the other's.
TEST_F(DispTvEncoderMap, WhichEncoderTakesEachWord) {
  std::set<int> neither = {38, 40, 42, 47, 132, 192, 193, 194, 227, 231, 232, 233, 237, 249, 255, 277, 278, 286};
  for (int n = 134; n <= 147; ++n) neither.insert(n);
  std::set<int> sd1_only = {125, 126, 127, 128, 129, 130, 131, 133, 224, 225, 226, 228, 229, 230, 285};
  const std::set<int> sd0_only = {13, 216, 217, 258};
  DispTvEncoderImage image;
  for (int n = 0; n < static_cast<int>(kDispTvEncoderWords); ++n) {
    std::memset(&image, 0, sizeof image);
    image.word[n] = 0xFFFFFFFFu;
    // Both register sets start from zero for each word, so a nonzero value afterwards is owed to
    // the two calls below and not to the preceding word.
    clear_registers();
    Disp_ProgramTvEncoder0(0, &image);
    Disp_ProgramTvEncoder1(0, &image);
    int sd0 = 0, sd1 = 0;
    // This counts registers, not bits: a one-bit field and a full 32-bit word both add 1, while a
    // word spread over two registers would add 2 and fail.
    for (const auto& [reg, value] : registers(0)) sd0 += value != 0;
    for (const auto& [reg, value] : registers(kSd1Offset)) sd1 += value != 0;
    // Word 13, for example, is expected in SD0 alone, word 285 in SD1 alone, and word 38 in
    // neither.
    const bool want0 = !neither.count(n) && !sd1_only.count(n);
    const bool want1 = !neither.count(n) && !sd0_only.count(n);
    EXPECT_EQ(sd0, want0 ? 1 : 0) << "word " << n << " in SD0";
    EXPECT_EQ(sd1, want1 ? 1 : 0) << "word " << n << " in SD1";
  }
}

TEST_F(DispTvEncoderMap, Sd1TakesTheImageAtSd0PlusTheOffset) {
  const DispTiming t = image_of(0x1001);
  DispTvEncoderImage image = t.encoder;
  // The multiplier is odd, so the products, which wrap at 32 bits, differ for every word: word 0
  // is 0x9E3779B9 and word 1 is 0x3C6EF372. A field filled from the wrong word is then likely to
  // show.
  for (int n = 0; n < static_cast<int>(kDispTvEncoderWords); ++n) image.word[n] = 0x9E3779B9u * (n + 1);
  clear_registers();
  for (uint32_t base : {0u, kSd1Offset}) chip::reg_poke(base + 0x14B4, 0xC00000FFu);  // bits no row names
  // The log is on for the two programming calls alone, so the order checks further down see their
  // writes and not the seeding above.
  chip::display::log(true);
  Disp_ProgramTvEncoder0(0, &image);
  Disp_ProgramTvEncoder1(0, &image);
  chip::display::log(false);
  auto sd0 = registers(0);
  auto sd1 = registers(kSd1Offset);
  // The rows that differ.
  auto field = [&](int word, uint32_t shift, uint32_t width) {
    // Cuts a word down to the field's width and moves it into place. For width 4 the mask is 16 -
    // 1 = 15; for width 32 it is 0 - 1, all ones, because shifting a 32-bit value by 32 is
    // undefined.
    return (image.word[word] & ((width == 32 ? 0 : 1u << width) - 1)) << shift;
  };
  // The shift binds tighter than the &, so this isolates bit 15. SD0 takes it from word 13 and SD1
  // from word 285; the remaining bits must agree.
  EXPECT_EQ(sd0[0x1400] & 1u << 15, field(13, 15, 1));
  EXPECT_EQ(sd1[0x1400] & 1u << 15, field(285, 15, 1));
  EXPECT_EQ(sd0[0x1400] & ~(1u << 15), sd1[0x1400] & ~(1u << 15));
  EXPECT_EQ(sd0[0x14B4], 0xC00000FFu) << "SD0 leaves its filter register alone";
  // 0xC00000FE is the seeded value without bit 0, which word 125 supplies. Bits 1 to 7, 30 and 31
  // must survive, so the register has to be read, modified and written back.
  EXPECT_EQ(sd1[0x14B4], 0xC00000FEu | field(125, 0, 1) | field(126, 8, 4) | field(127, 12, 4) | field(128, 16, 4) |
                             field(129, 20, 4) | field(130, 24, 1) | field(131, 25, 1) | field(133, 28, 2));
  EXPECT_EQ(sd0[0x1538], field(162, 0, 8) | field(163, 8, 8) | field(164, 16, 8));
  // Words 162 and 163 are cut to seven bits in SD1 and eight in SD0.
  EXPECT_EQ(sd1[0x1538], field(162, 0, 7) | field(163, 8, 7) | field(164, 16, 8));
  EXPECT_EQ(sd1[0x156C], field(215, 0, 10) | field(218, 31, 1));
  // The two extra SD0 fields occupy bits 16 to 25 and bit 28, clear of the fields both encoders
  // share, so a plain OR describes the difference.
  EXPECT_EQ(sd0[0x156C], sd1[0x156C] | field(216, 16, 10) | field(217, 28, 1));
  EXPECT_EQ(sd0[0x14C8], 0u);
  EXPECT_EQ(sd1[0x14C8], field(224, 0, 1) | field(225, 1, 1) | field(226, 2, 1) | field(228, 4, 4) | field(229, 8, 4) |
                             field(230, 12, 4));
  EXPECT_EQ(sd0[0x151C], field(234, 0, 1) | field(235, 4, 3) | field(236, 7, 1));
  EXPECT_EQ(sd1[0x151C], field(234, 0, 1) | field(235, 4, 2) | field(236, 7, 1));
  EXPECT_EQ(sd0[0x14E0], (image.word[258] & 0xFFFF) | image.word[259] << 16);
  EXPECT_EQ(sd1[0x14E0], image.word[259] << 16);
  EXPECT_EQ(sd0[0x1528], image.word[151]) << "written whole";
  // The registers with known differences have been checked one by one; without them the two maps
  // must be equal entry for entry.
  for (uint32_t r : {0x1400u, 0x14B4u, 0x1538u, 0x156Cu, 0x14C8u, 0x151Cu, 0x14E0u}) {
    sd0.erase(r);
    sd1.erase(r);
  }
  EXPECT_EQ(sd0, sd1) << "every other register alike, CRTC1's back end included";
  EXPECT_EQ(sd0[0x1038], field(288, 0, 14) | field(289, 16, 11) | field(290, 29, 1) | field(287, 31, 1));

  // Order: 0x1CB4 right after 0x1CB0, SD1_VIDOUT_MUX_CNTL right after
  // 0x1D78, CRTC1's three registers last.
  std::vector<chip::display::DisplayWrite> log(chip::display::kDisplayLogEntries);
  // The vector is first sized to the log's full capacity, then cut to the number of entries read,
  // so that unused entries do not count as writes.
  log.resize(chip::display::log_read(log.data(), static_cast<uint32_t>(log.size())));
  std::vector<uint32_t> sd1_writes;
  for (const auto& w : log) {
    // SD0's registers end at 0x157C and its back end lies lower still, so offsets from 0x1800 up
    // pick out the second encoder and CRTC1.
    if (w.offset >= 0x1800) sd1_writes.push_back(w.offset);
  }
  // Gives the offset written straight after the first write to reg, or 0 when reg was not written
  // or came last. Comparing i + 1 with the size also copes with an empty list.
  auto after = [&](uint32_t reg) {
    for (size_t i = 0; i + 1 < sd1_writes.size(); ++i) {
      if (sd1_writes[i] == reg) return sd1_writes[i + 1];
    }
    return 0u;
  };
  EXPECT_EQ(after(0x1CB0), 0x1CB4u);
  EXPECT_EQ(after(0x1D78), 0x1CC8u);
  // Has to stop the test when it fails: end() - 3 would otherwise point before the start of the
  // vector.
  ASSERT_GE(sd1_writes.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(sd1_writes.end() - 3, sd1_writes.end()),
            (std::vector<uint32_t>{0x1838, 0x1834, 0x1830}));
  EXPECT_EQ(sd1_writes.front(), 0x1C00u);
}

TEST_F(DispTvEncoderMap, StopAndMux) {
  chip::reg_poke(SD0_MAIN_CNTL, 0xFF);
  chip::reg_poke(SD1_MAIN_CNTL, 0xFF);
  Disp_StopTvEncoder0();
  Disp_StopTvEncoder1();
  EXPECT_EQ(chip::reg_peek(SD0_MAIN_CNTL), 0xFEu);
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL), 0xFEu);
  chip::reg_poke(kSd1Filter, 0xFFFFFFFFu);
  chip::reg_poke(SD1_VIDOUT_MUX_CNTL, 0x1234);
  chip::display::log(true);
  Disp_SetTvEncoder1Mux();
  chip::display::log(false);
  // Out of all ones, bit 29 alone goes to 0, leaving 0xDFFFFFFF: the two-bit field at bit 28
  // changes from 3 to 1.
  EXPECT_EQ(chip::reg_peek(kSd1Filter), ~(2u << 28));
  chip::display::DisplayWrite w[4];
  // The buffer has room for four entries although two are expected, so an additional write would
  // be seen. The filter comes first and the multiplexer register second.
  ASSERT_EQ(chip::display::log_read(w, 4), 2u);
  EXPECT_EQ(w[1].offset, SD1_VIDOUT_MUX_CNTL);
  EXPECT_EQ(w[1].value, 0x1234u) << "written back with its own value";
  chip::reg_poke(kSd0Filter, 0xFFFFFFFFu);
  chip::reg_poke(SD0_VIDOUT_MUX_CNTL, 0xFFFFFFFFu);
  Disp_ClearTvEncoder0Mux();
  // Clearing takes both bits of the field at bit 28, where Disp_SetTvEncoder1Mux leaves bit 28
  // set.
  EXPECT_EQ(chip::reg_peek(kSd0Filter), ~(3u << 28));
  EXPECT_EQ(chip::reg_peek(SD0_VIDOUT_MUX_CNTL), 0x3FFFFFFFu);
  chip::reg_poke(SD1_VIDOUT_MUX_CNTL, 0xFFFFFFFFu);
  // The SD1 filter is not seeded again: it comes in with bit 29 already clear and bit 28 set, so
  // this call must clear the remaining bit without disturbing the others.
  Disp_ClearTvEncoder1Mux();
  EXPECT_EQ(chip::reg_peek(kSd1Filter), ~(3u << 28));
  EXPECT_EQ(chip::reg_peek(SD1_VIDOUT_MUX_CNTL), 0x3FFFFFFFu);
}

}  // namespace
