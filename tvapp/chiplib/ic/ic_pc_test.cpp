// The picture-control calculator: register words of the conversions that
// the picture controls, levels and colorimetry select.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

// The calculator only tests this pointer for null, so the field values have no influence on any
// expected word below.
const HwlChipInfo kContext = {0, 0x4884, nullptr};

using Words = std::array<uint32_t, 12>;

// The table struct has no comparison operator. Copying its words into a std::array gives tests
// `==` on the whole table and lets gtest print the words on a mismatch.
Words words(const IcColConTable& t) {
  Words w;
  for (size_t i = 0; i < 12; ++i) w[i] = t.word[i];
  return w;
}

// A non-zero fill makes unwritten words visible. The pattern also sets bits 12-15 and 28-31, which
// the coefficient words leave at zero, so packing that merged into the old contents instead of
// replacing them would show up.
IcColConTable garbage() {
  IcColConTable t;
  for (uint32_t& w : t.word) w = 0xA5A5A5A5u;
  return t;
}

// Value initialisation leaves the tint and contrast centre at 0, the optional pointers null and
// the custom levels off. The chromaticities stay 0 as well, which the display path refuses, so
// tests that take that path must fill them in first. The gains have to be 10000 rather than 0,
// because one zero gain switches off the integer gains altogether.
IcPcParams neutral() {
  IcPcParams p = {};
  p.brightness = p.contrast = p.saturation = 5000;
  p.rgbGain[0] = p.rgbGain[1] = p.rgbGain[2] = 10000;
  return p;
}

// Stored in IcChromaticity order: x, y of red, green, blue, then white.
constexpr float kBt709D65[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};

// The block is taken by value because the calculator may clear its `rgbOffset` fields; the
// caller's block can then be reused for the next call. If the calculation fails, the returned
// words are the garbage pattern, so the caller's own comparison normally fails too.
Words compute(uint32_t index, uint32_t destination, uint32_t colorimetry, IcPcParams p) {
  IcColConTable t = garbage();
  EXPECT_EQ(HfwIcpc_GetColConValues(&kContext, index, destination, colorimetry, &p, &t), HFW_ICPC_OK)
      << "index " << index << " destination " << destination << " colorimetry " << colorimetry;
  return words(t);
}

// Signed coefficient C[k][j] and output offset O[k] of packed words.
int32_t coefficient(const Words& w, int k, int j) {
  // Coefficients 0 and 1 share the even word of the row, at bits 0 and 16. Coefficient 2 sits in
  // the low bits of the odd word, below the output offset.
  const uint32_t v = j == 2 ? w[static_cast<size_t>(2 * k + 1)] : w[static_cast<size_t>(2 * k)] >> (16 * j);
  // The mask drops the neighbouring field, then the xor and subtraction extend the 12-bit sign.
  // For example 0xE00 becomes 0x600, and 1536 - 2048 = -512, which is -1.0 with 9 fraction bits.
  return static_cast<int32_t>((v & 0xFFFu) ^ 0x800u) - 0x800;
}
int32_t output_offset(const Words& w, int k) {
  // The same sign extension for 14 bits. One unit is 1/32 of an 8-bit code: 0x3B28 becomes 0x1B28,
  // and 6952 - 8192 = -1240, or -38.75 codes.
  return static_cast<int32_t>(((w[static_cast<size_t>(2 * k + 1)] >> 16) & 0x3FFFu) ^ 0x2000u) - 0x2000;
}

// All controls neutral, studio YCbCr (601) to studio YCbCr (601): the identity.
constexpr Words kNeutralStudio = {0x00000200, 0x02000000, 0x02000000, 0x10000000, 0x00000000, 0x10000200,
                                  0x000007C0, 0x00000600, 0x00000600, 0x000403FB, 0x000403FB, 0x000403FB};

TEST(IcPc, NeutralStudioYcbcrIsTheIdentity) {
  // Reading the words: 0x200 is a gain of 1.0, input offset 0x7C0 is -64 (-16 x 4) and 0x600 is
  // -512 (-128 x 4). Output offsets 0x200 and 0x1000 are 16 x 32 and 128 x 32. Input black is
  // subtracted and the same black is added back, so the colour passes unchanged within the limits
  // 4 to 1019.
  EXPECT_EQ(compute(5, 6, 5, neutral()), kNeutralStudio);
  EXPECT_EQ(compute(5, 6, 0, neutral()), kNeutralStudio);
  EXPECT_EQ(compute(7, 6, 1, neutral()), kNeutralStudio) << "index 7 is studio 601 too";
}

TEST(IcPc, PictureControlsOnStudioYcbcr) {
  struct Case {
    const char* what;
    // Receives a neutral block and changes just the settings under test. In the first case
    // brightness adds (7500 - 5000) / 5000 = 0.5 of the luma range: 0.5 x 219 + 16 = 125.5 codes,
    // and 125.5 x 32 = 4016 = 0xFB0.
    std::function<void(IcPcParams&)> set;
    std::array<uint32_t, 6> matrix_words;  // words 0 to 5; the others stay neutral
  } cases[] = {
      {"brightness 7500: output offset 0 is 125.5",
       [](IcPcParams& p) { p.brightness = 7500; },
       {0x00000200, 0x0FB00000, 0x02000000, 0x10000000, 0x00000000, 0x10000200}},
      {"contrast 7500 about 5000: 1.5 on the diagonal, offset -38.75",
       [](IcPcParams& p) {
         // The gain is 1.5 around a normalised centre of 0.5, so v becomes 1.5 v - 0.25. The luma
         // offset is then 16 - 0.25 x 219 = -38.75 codes.
         p.contrast = 7500;
         p.contrastCentre = 5000;
       },
       {0x00000300, 0x3B280000, 0x03000000, 0x10000000, 0x00000000, 0x10000300}},
      {"and brightness 7500: offset +70.75",
       [](IcPcParams& p) {
         // Brightness is added after the contrast gain and is not multiplied by it: -38.75 + 0.5 x
         // 219 = 70.75 codes, and 70.75 x 32 = 2264 = 0x8D8.
         p.contrast = 7500;
         p.contrastCentre = 5000;
         p.brightness = 7500;
       },
       {0x00000300, 0x08D80000, 0x03000000, 0x10000000, 0x00000000, 0x10000300}},
      {"contrast 7500 about black",
       [](IcPcParams& p) { p.contrast = 7500; },
       {0x00000300, 0x02000000, 0x03000000, 0x10000000, 0x00000000, 0x10000300}},
      {"tint 9000: rows (0, 0, -1) and (0, 1, 0)",
       [](IcPcParams& p) { p.tint = 9000; },
       {0x00000200, 0x02000000, 0x00000000, 0x10000E00, 0x02000000, 0x10000000}},
      {"tint -9000",
       [](IcPcParams& p) { p.tint = -9000; },
       {0x00000200, 0x02000000, 0x00000000, 0x10000200, 0x0E000000, 0x10000000}},
      {"tint 9000, contrast 7500 about 5000: the centre leaves Cb and Cr alone",
       [](IcPcParams& p) {
         // The contrast gain does reach the rotated chroma, as the coefficients -1.5 (0xD00) and
         // 1.5 (0x300) show. The centre shifts luma alone, so both chroma offsets stay at 128
         // codes (0x1000).
         p.tint = 9000;
         p.contrast = 7500;
         p.contrastCentre = 5000;
       },
       {0x00000300, 0x3B280000, 0x00000000, 0x10000D00, 0x03000000, 0x10000000}},
      {"saturation 10000",
       [](IcPcParams& p) { p.saturation = 10000; },
       {0x00000200, 0x02000000, 0x04000000, 0x10000000, 0x00000000, 0x10000400}},
      {"saturation 0",
       [](IcPcParams& p) { p.saturation = 0; },
       {0x00000200, 0x02000000, 0x00000000, 0x10000000, 0x00000000, 0x10000000}},
      {"output offset (0.25, -0.125, 0)",
       [](IcPcParams& p) {
         // The block keeps just the pointer, and the calculator reads it after this lambda has
         // returned, so the array must be static. The offsets count in units of 256 codes: 16 + 64
         // = 80 gives 0xA00, and 128 - 32 = 96 gives 0xC00.
         static const float offset[3] = {0.25f, -0.125f, 0};
         p.outputOffset = offset;
       },
       {0x00000200, 0x0A000000, 0x02000000, 0x0C000000, 0x00000000, 0x10000200}},
      {"source gain diag(2, 1, 0.5)",
       [](IcPcParams& p) {
         // Static for the same lifetime reason. The gain acts on the input after its black has
         // been removed, so the coefficients become 2.0 (0x400) and 0.5 (0x100) while the output
         // offsets do not move.
         static const float gain[9] = {2, 0, 0, 0, 1, 0, 0, 0, 0.5f};
         p.sourceGainMatrix = gain;
       },
       {0x00000400, 0x02000000, 0x02000000, 0x10000000, 0x00000000, 0x10000100}},
  };
  for (const Case& c : cases) {
    // A fresh block for each case keeps settings from accumulating. Words 6 to 11 of the expected
    // table remain neutral, so the comparison also proves that the control leaves input offsets
    // and limits alone.
    IcPcParams p = neutral();
    c.set(p);
    Words expected = kNeutralStudio;
    std::copy(c.matrix_words.begin(), c.matrix_words.end(), expected.begin());
    EXPECT_EQ(compute(5, 6, 5, p), expected) << c.what;
  }

  // A source offset moves the input offset: -16 + 64 = 48 codes.
  IcPcParams p = neutral();
  const float source_offset[3] = {0.25f, 0, -0.5f};
  p.sourceOffset = source_offset;
  const Words w = compute(5, 6, 5, p);
  EXPECT_EQ(w[6], 0x0C0u);
  EXPECT_EQ(w[7], 0x600u);
  // -1024 is the lowest value the 11-bit field can hold: only its sign bit is set.
  EXPECT_EQ(w[8], 0x400u) << "-128 - 128 codes: -1024 x 4 in 11 bits";
}

TEST(IcPc, StudioYcbcr601ToFullRangeRgb) {
  // Through the 601-to-709 conversion and the BT.709 YCbCr-to-GBR matrix:
  // rows (1.1699, -0.3926, -0.8164), (1.1699, 2.0254, 0.0020),
  // (1.1699, -0.0020, 1.6016).
  const Words w = compute(5, 10, 5, neutral());
  // The luma gain 0x257 is 599 / 512, from 256 / 219 = 1.169: the studio range is stretched to
  // full range. Negative entries are 12-bit two's complement, so 0xF37 is -201 / 512 = -0.3926.
  // The output offsets are 0 because full-range black is 0.
  EXPECT_EQ(w, (Words{0x0F370257, 0x00000E5E, 0x040D0257, 0x00000001, 0x0FFF0257, 0x00000334, 0x7C0, 0x600, 0x600,
                      0x000003FF, 0x000003FF, 0x000003FF}));
  EXPECT_EQ(compute(5, 10, 1, neutral()), w) << "destination 10 does not depend on the colorimetry";
}

TEST(IcPc, TheMuteIndexGivesAZeroTable) {
  // With the picture controls and chromaticities moved away from neutral, a zero result shows that
  // the mute index discards them.
  IcPcParams busy = neutral();
  busy.brightness = 9000;
  busy.contrast = 2000;
  busy.contrastCentre = 3000;
  busy.tint = 4500;
  busy.saturation = 8000;
  std::copy(kBt709D65, kBt709D65 + 8, busy.chromaticity);
  busy.adaptation = kIcAdaptBradford;
  // The input offsets keep their YCbCr values, but the coefficients and output offsets are zero,
  // and so are both limits of each component.
  const Words zero = {0, 0, 0, 0, 0, 0, 0x7C0, 0x600, 0x600, 0, 0, 0};
  for (uint32_t destination : {0u, 6u, 10u, 17u, 22u}) {
    // Destination 6 with colorimetry 3, or with colorimetry 4 and no user matrix, is refused for
    // index 5 in the next test. Here the same selections must succeed, as must destination 0 with
    // zero chromaticities, so the mute index needs no colorimetry data.
    for (uint32_t colorimetry : {0u, 3u, 4u, 5u}) {
      EXPECT_EQ(compute(8, destination, colorimetry, neutral()), zero) << destination << " " << colorimetry;
      EXPECT_EQ(compute(8, destination, colorimetry, busy), zero) << destination << " " << colorimetry;
    }
  }
}

TEST(IcPc, ArgumentsAreCheckedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    uint32_t index, destination, colorimetry;
    std::function<void(IcPcParams&)> set;
    int result;
  } cases[] = {
      {"index 9", 9, 6, 5, [](IcPcParams&) {}, HFW_ICPC_BAD_TABLE_INDEX},
      {"destination 24", 5, 24, 5, [](IcPcParams&) {}, HFW_ICPC_BAD_SELECTOR},
      {"colorimetry 6", 5, 6, 6, [](IcPcParams&) {}, HFW_ICPC_BAD_SELECTOR},
      {"brightness 10001", 5, 6, 5, [](IcPcParams& p) { p.brightness = 10001; }, HFW_ICPC_BAD_SETTING},
      {"contrast 10001", 5, 6, 5, [](IcPcParams& p) { p.contrast = 10001; }, HFW_ICPC_BAD_SETTING},
      {"contrast centre 10001", 5, 6, 5, [](IcPcParams& p) { p.contrastCentre = 10001; }, HFW_ICPC_BAD_SETTING},
      {"saturation 10001", 5, 6, 5, [](IcPcParams& p) { p.saturation = 10001; }, HFW_ICPC_BAD_SETTING},
      {"brightness -1 (unsigned)", 5, 6, 5, [](IcPcParams& p) { p.brightness = 0xFFFFFFFFu; }, HFW_ICPC_BAD_SETTING},
      {"tint 18001", 5, 6, 5, [](IcPcParams& p) { p.tint = 18001; }, HFW_ICPC_BAD_SETTING},
      {"tint -18001", 5, 6, 5, [](IcPcParams& p) { p.tint = -18001; }, HFW_ICPC_BAD_SETTING},
      {"green gain 20001", 5, 17, 5, [](IcPcParams& p) { p.rgbGain[1] = 20001; }, HFW_ICPC_BAD_SETTING},
      {"red offset 200001", 5, 17, 5, [](IcPcParams& p) { p.rgbOffset[0] = 200001; }, HFW_ICPC_BAD_SETTING},
      {"blue offset -200001", 5, 6, 5, [](IcPcParams& p) { p.rgbOffset[2] = -200001; }, HFW_ICPC_BAD_SETTING},
      {"colorimetry 3 to studio YCbCr: no display slot", 5, 6, 3, [](IcPcParams&) {}, HFW_ICPC_BAD_SETTING},
      {"colorimetry 3 to destination 19", 1, 19, 3, [](IcPcParams&) {}, HFW_ICPC_BAD_SETTING},
      {"colorimetry 3 to destination 9: its matrix is a constant", 5, 9, 3, [](IcPcParams&) {}, HFW_ICPC_BAD_SETTING},
      {"colorimetry 4 to destination 0: the user matrix is not to be filled", 5, 0, 4, [](IcPcParams&) {},
       HFW_ICPC_BAD_SETTING},
      {"colorimetry 4 without a user matrix", 5, 6, 4, [](IcPcParams& p) { p.userMatrix = nullptr; },
       HFW_ICPC_NULL_POINTER},
      {"equal primaries", 4, 0, 5,
       [](IcPcParams& p) {
         // Identical red and green primaries make two columns of the primaries matrix equal, so it
         // has no inverse.
         p.chromaticity[kIcXG] = p.chromaticity[kIcXR];
         p.chromaticity[kIcYG] = p.chromaticity[kIcYR];
       },
       HFW_ICPC_BAD_SETTING},
      {"xW = yW = 0", 4, 0, 5, [](IcPcParams& p) { p.chromaticity[kIcXW] = p.chromaticity[kIcYW] = 0; },
       HFW_ICPC_BAD_SETTING},
      {"xG = 0", 4, 17, 3, [](IcPcParams& p) { p.chromaticity[kIcXG] = 0; }, HFW_ICPC_BAD_SETTING},
  };
  IcMatrix4 user = {};
  for (const Case& c : cases) {
    IcPcParams p = neutral();
    // Valid chromaticities and a valid user matrix are supplied up front, so that the failure
    // comes from the case's own selection or change.
    std::copy(kBt709D65, kBt709D65 + 8, p.chromaticity);
    p.userMatrix = &user;
    p.userMatrixValid = 1;
    // A non-zero offset makes an early clearing of `rgbOffset` visible in the comparison with
    // `before`.
    p.rgbOffset[0] = 100;
    c.set(p);
    const IcPcParams before = p;
    IcColConTable t = garbage();
    EXPECT_EQ(HfwIcpc_GetColConValues(&kContext, c.index, c.destination, c.colorimetry, &p, &t), c.result) << c.what;
    EXPECT_EQ(words(t), words(garbage())) << c.what << ": the output is untouched";
    EXPECT_EQ(user.m[0][0], 0.0f) << c.what;
    // These cases are exempt from the block comparison. Singular colorimetry is discovered after
    // the arguments have been accepted, and by then destination 0 may already have had its
    // `rgbOffset` fields cleared. The output table must still be untouched.
    const bool chromaticity_failure = c.destination == 0 || (c.destination == 17 && c.colorimetry == 3);
    if (!chromaticity_failure) {
      EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0) << c.what << ": the block is untouched";
    }
  }

  IcPcParams p = neutral();
  IcColConTable t = garbage();
  EXPECT_EQ(HfwIcpc_GetColConValues(nullptr, 5, 6, 5, &p, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetColConValues(&kContext, 5, 6, 5, nullptr, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetColConValues(&kContext, 5, 6, 5, &p, nullptr), HFW_ICPC_NULL_POINTER);
  // Index, destination and colorimetry are all out of range here, so the code returned reveals
  // which check comes first.
  EXPECT_EQ(HfwIcpc_GetColConValues(nullptr, 9, 24, 6, &p, &t), HFW_ICPC_NULL_POINTER) << "null checks first";
  EXPECT_EQ(HfwIcpc_GetColConValues(&kContext, 9, 24, 6, &p, &t), HFW_ICPC_BAD_TABLE_INDEX) << "then the index";
}

TEST(IcPc, TheIntegerRgbOffsetsAreClearedOutsideTheRgbDestinations) {
  for (uint32_t destination = 0; destination <= kIcpcMaxDestination; ++destination) {
    IcPcParams p = neutral();
    // Needed for destination 0, which takes the display path even with colorimetry 1 and would
    // answer 3 on zero chromaticities.
    std::copy(kBt709D65, kBt709D65 + 8, p.chromaticity);
    p.rgbOffset[0] = 1000;
    p.rgbOffset[1] = -2000;
    p.rgbOffset[2] = 3000;
    IcColConTable t;
    ASSERT_EQ(HfwIcpc_GetColConValues(&kContext, 5, destination, 1, &p, &t), HFW_ICPC_OK) << destination;
    // Matches 17, 18 and 20 to 23; the loop's upper bound closes the last range.
    const bool kept = destination == 17 || destination == 18 || destination >= 20;
    EXPECT_EQ(p.rgbOffset[0], kept ? 1000 : 0) << destination;
    EXPECT_EQ(p.rgbOffset[2], kept ? 3000 : 0) << destination;
  }
}

TEST(IcPc, RgbGainsScaleTheirOutputRows) {
  // Destination 18 (full-range RGB, BT.601): red gain 0.5 halves row 2.
  const Words full = compute(5, 18, 1, neutral());
  IcPcParams p = neutral();
  p.rgbGain[0] = 5000;
  const Words half = compute(5, 18, 1, p);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(coefficient(half, 0, j), coefficient(full, 0, j));
    EXPECT_EQ(coefficient(half, 1, j), coefficient(full, 1, j));
    // The two tables are rounded separately. Halving an odd coefficient leaves a remainder, so 599
    // may become 300 and 2 x 300 - 599 = 1.
    EXPECT_LE(std::abs(2 * coefficient(half, 2, j) - coefficient(full, 2, j)), 1) << j;
  }
  EXPECT_NE(half, full);
  // Any zero gain: no gain at all; then the gain matrix takes its place.
  p.rgbGain[1] = 0;
  // The red gain is still 5000 here. Equality with the ungained table shows that the zero green
  // gain disables the red one too, and does not turn green black.
  EXPECT_EQ(compute(5, 18, 1, p), full);
  // The matrix is in (G, B, R) order while `rgbGain` is in (R, G, B) order, so the last diagonal
  // entry is red and matches `rgbGain[0]` = 5000.
  const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f};
  p.rgbGainMatrix = matrix;
  EXPECT_EQ(compute(5, 18, 1, p), half);
  // Other destinations take only the matrix.
  IcPcParams q = neutral();
  q.rgbGain[0] = 5000;
  // The full computation ignores integer gains on destination 10. The fixed variant does apply
  // them there, as its own test below shows.
  EXPECT_EQ(compute(5, 10, 1, q), compute(5, 10, 1, neutral()));
  q.rgbGainMatrix = matrix;
  EXPECT_NE(compute(5, 10, 1, q), compute(5, 10, 1, neutral()));
}

TEST(IcPc, OutputLevelsOfTheDestination) {
  // Custom levels on an RGB destination apply to all three components:
  // full-range RGB with black 16 and range 219 is limited-range RGB.
  IcPcParams p = neutral();
  // The two level fields have no effect until this flag is set.
  p.customLevels = 1;
  p.blackLevel = 16;
  p.whiteLevel = 219;
  EXPECT_EQ(compute(5, 10, 5, p), compute(5, 9, 5, neutral()));
  // On a YCbCr destination to luma only.
  p.blackLevel = 32;
  p.whiteLevel = 200;
  // Only the luma gain and luma offset are replaced. The chroma rows keep range 224 and black 128,
  // and the limits stay those of the destination.
  Words expected = kNeutralStudio;
  expected[0] = 0x1D4;       // 200 / 219 x 512 = 467.6
  expected[1] = 0x04000000;  // 32 x 32
  EXPECT_EQ(compute(5, 6, 5, p), expected);

  // Destinations 20 and 21 halve black and range, 22 and 23 take 35/66 of
  // them; the limits stay those of the table.
  const Words d20 = compute(5, 20, 1, neutral());
  EXPECT_EQ(coefficient(d20, 0, 0), 256);
  EXPECT_EQ(output_offset(d20, 0), 8 * 32);
  const Words d22 = compute(5, 22, 1, neutral());
  EXPECT_EQ(coefficient(d22, 0, 0), 272);  // 512 x 35 / 66 = 271.5
  EXPECT_EQ(output_offset(d22, 0), 272);   // 16 x 35 / 66 x 32 = 271.5
  // Limits are stored in reverse component order, so word 11 belongs to component 0: high 1023,
  // low 0, not scaled by 35/66.
  EXPECT_EQ(d22[11], 0x000003FFu);
}

TEST(IcPc, DefaultLevels) {
  struct Case {
    uint32_t destination, which;
    float level;
  } cases[] = {
      {6, 1, 16.0f},
      {6, 2, 219.0f},
      {0, 2, 256.0f},
      {5, 1, 0.0f},
      {1, 2, std::bit_cast<float>(0x43000001u)},
      {2, 2, 128.0f},
      {20, 1, 8.0f},
      {21, 2, 128.0f},
      {22, 2, 116.13636f},
      {23, 2, static_cast<float>(256.0 * 35 / 66)},
  };
  for (const Case& c : cases) {
    float level = -1;
    ASSERT_EQ(HfwIcpc_GetDefaultLevel(&kContext, c.destination, c.which, &level), HFW_ICPC_OK);
    // This comparison tolerates a few units in the last place, so a level computed in single
    // precision, such as 256 x 35 / 66, need not match bit for bit.
    EXPECT_FLOAT_EQ(level, c.level) << c.destination << " " << c.which;
  }
  float level = -1;
  EXPECT_EQ(HfwIcpc_GetDefaultLevel(&kContext, 24, 1, &level), HFW_ICPC_BAD_SELECTOR);
  EXPECT_EQ(HfwIcpc_GetDefaultLevel(&kContext, 6, 3, &level), HFW_ICPC_BAD_SETTING);
  EXPECT_EQ(HfwIcpc_GetDefaultLevel(&kContext, 6, 0, &level), HFW_ICPC_BAD_SETTING);
  EXPECT_EQ(HfwIcpc_GetDefaultLevel(nullptr, 6, 1, &level), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetDefaultLevel(&kContext, 6, 1, nullptr), HFW_ICPC_NULL_POINTER);
  // The start value survives the refused calls: a failure writes no level.
  EXPECT_EQ(level, -1.0f);
}

TEST(IcPc, ColorimetrySelection) {
  // Colorimetry 5 resolves by index (0: BT.601, 1: BT.709); force709 wins.
  EXPECT_EQ(compute(0, 17, 5, neutral()), compute(0, 17, 1, neutral()));
  EXPECT_EQ(compute(1, 17, 5, neutral()), compute(1, 17, 2, neutral()));
  // Proves that BT.601 and BT.709 really differ for this index and destination; otherwise the
  // equalities around it would hold trivially.
  EXPECT_NE(compute(0, 17, 1, neutral()), compute(0, 17, 2, neutral()));
  IcPcParams p = neutral();
  p.force709 = 1;
  EXPECT_EQ(compute(0, 17, 1, p), compute(0, 17, 2, neutral()));
  // Colorimetry 0 on destination 17 has no colour-space matrix.
  EXPECT_NE(compute(5, 17, 0, neutral()), compute(5, 17, 1, neutral()));

  // Colorimetry 4: the user matrix takes the colour-space place; without a
  // valid matrix the chroma is expanded by 224 / 219 as well.
  IcMatrix4 user = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  p = neutral();
  p.userMatrix = &user;
  p.userMatrixValid = 1;
  EXPECT_EQ(compute(5, 6, 4, p), kNeutralStudio);
  // The pointer still refers to the identity matrix, but the flag decides: the matrix is ignored
  // and the call succeeds. Chroma then gains 224 / 219, and 523.7 rounds to 524 = 0x20C.
  p.userMatrixValid = 0;
  Words expanded = kNeutralStudio;
  expanded[2] = 0x020C0000;  // 1.022831 x 512 = 523.7
  expanded[5] = 0x1000020C;
  EXPECT_EQ(compute(5, 6, 4, p), expanded);
  // The user matrix works on normalised values, so halving its Cb entry gives coefficient 0x100
  // and leaves the Cb offset at 128 codes.
  user.m[1][1] = 0.5f;
  p.userMatrixValid = 1;
  expanded = kNeutralStudio;
  expanded[2] = 0x01000000;
  EXPECT_EQ(compute(5, 6, 4, p), expanded);
}

TEST(IcPc, TheDisplayChromaticityPath) {
  // BT.709 YCbCr to a BT.709 display with a D65 white through XYZ: full
  // range x XYZ-to-display x the video standard's YCbCr-to-XYZ x 1 / input
  // range, in double precision here, with the published XYZ-to-BT.709 rows
  // (G, B, R).
  const double xyz_to_gbr[3][3] = {
      {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}, {3.240970, -1.537383, -0.498611}};
  const double ycbcr709_to_xyz[3][3] = {
      {0.9505, 0.2679551, 0.4819843}, {1, 0.00000839, -0.00007608}, {1.099, 1.759991, -0.02541819}};
  const double range[3] = {219, 224, 224};
  IcPcParams p = neutral();
  std::copy(kBt709D65, kBt709D65 + 8, p.chromaticity);
  const Words display = compute(4, 0, 5, p);
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      double v = 0;
      for (int i = 0; i < 3; ++i) v += xyz_to_gbr[k][i] * ycbcr709_to_xyz[i][j];
      // 256 is the full output range and 512 the fixed-point scale. For green from luma, v =
      // -0.969244 x 0.9505 + 1.875968 + 0.041555 x 1.099 = 1.0004, which gives about 598.7. The
      // tolerance of 1 absorbs rounding and the limited digits of the constants.
      EXPECT_NEAR(coefficient(display, k, j), 256.0 * v / range[j] * 512.0, 1.0) << k << " " << j;
    }
    EXPECT_EQ(output_offset(display, k), 0);
  }
  const Words direct = compute(4, 10, 5, neutral());  // same levels
  // Words 6 to 11 hold input offsets and limits, which do not depend on the route taken through
  // XYZ.
  for (size_t i = 6; i < 12; ++i) EXPECT_EQ(display[i], direct[i]) << i;

  // With a D65 display white either adaptation changes nothing.
  for (uint32_t adaptation : {kIcAdaptXyzScaling, kIcAdaptBradford}) {
    p.adaptation = adaptation;
    const Words adapted = compute(4, 0, 5, p);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(coefficient(adapted, k, j), coefficient(display, k, j), 1);
  }

  // A bluer display white: unadapted, the video white comes out yellowish
  // (less blue drive for luma); adapted to the display white it drives the
  // display's full white again.
  p.chromaticity[kIcXW] = 0.2831f;
  p.chromaticity[kIcYW] = 0.2971f;
  p.adaptation = 0;
  const Words unadapted = compute(4, 0, 5, p);
  // Row 1 is blue and row 2 is red; column 0 is the luma contribution. The margins are in 1/512
  // steps, so 50 is roughly 0.1 of gain.
  EXPECT_LT(coefficient(unadapted, 1, 0), coefficient(display, 1, 0) - 50);
  EXPECT_GT(coefficient(unadapted, 2, 0), coefficient(display, 2, 0) + 20);
  p.adaptation = kIcAdaptBradford;
  const Words bradford = compute(4, 0, 5, p);
  // A neutral colour has zero chroma, so its RGB drive comes from column 0 alone. The chroma
  // columns are not compared, since moving the white also changes how the primaries are mixed.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(coefficient(bradford, k, 0), coefficient(display, k, 0), 2) << k;

  // Colorimetry 3 on an RGB destination with its own colorimetry has the slot.
  EXPECT_NE(compute(4, 17, 3, p), compute(4, 17, 2, p));
}

TEST(IcPc, TheFixedVariantIsTheFullComputationWithItsColorimetry) {
  IcPcParams p = neutral();
  std::copy(kBt709D65, kBt709D65 + 8, p.chromaticity);
  p.adaptation = kIcAdaptBradford;
  // Brightness and tint leave neutral to exercise the shared path, but the gains stay at 10000.
  // The fixed variant applies integer gains on destinations where the full computation ignores
  // them, so other gains would break the equality.
  p.brightness = 6000;
  p.tint = 1000;
  for (uint32_t destination = 0; destination <= kIcpcMaxFixedDestination; ++destination) {
    const bool bt709 = destination == 4 || destination == 7 || destination == 9 || destination == 10;
    for (uint32_t index = 0; index < kIcpcTableCount; ++index) {
      // The call clears `rgbOffset` in the block it is given, so it works on a copy and `p` stays
      // as the common input.
      IcPcParams q = p;
      IcColConTable t = garbage();
      ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, index, destination, &q, &t), HFW_ICPC_OK);
      EXPECT_EQ(words(t), compute(index, destination, bt709 ? 2 : 1, p)) << destination << " " << index;
    }
  }
  // The integer gains scale whole output rows of the RGB destinations only;
  // the offsets are always cleared.
  IcPcParams q = neutral();
  q.rgbGain[0] = 5000;
  q.rgbOffset[0] = 77;
  IcColConTable gained, plain;
  ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 10, &q, &gained), HFW_ICPC_OK);
  EXPECT_EQ(q.rgbOffset[0], 0);
  IcPcParams r = neutral();
  ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 10, &r, &plain), HFW_ICPC_OK);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(coefficient(words(gained), 0, j), coefficient(words(plain), 0, j));
    EXPECT_LE(std::abs(2 * coefficient(words(gained), 2, j) - coefficient(words(plain), 2, j)), 1);
  }
  q.brightness = 7500;
  ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 10, &q, &gained), HFW_ICPC_OK);
  // Brightness 7500 lifts the RGB outputs by about 128 codes, an offset near 4096. With a red gain
  // of 0.5 the red offset must drop to half, so the gain multiplies column 3 along with the
  // coefficients.
  EXPECT_EQ(output_offset(words(gained), 2), output_offset(words(gained), 0) / 2) << "the offset column too";
  ASSERT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 6, &q, &gained), HFW_ICPC_OK);
  r.brightness = 7500;
  // `q` still carries the red gain of 5000 and `r` does not, so equal tables mean the gain was
  // ignored.
  EXPECT_EQ(words(gained), compute(5, 6, 1, r)) << "no gains on YCbCr destinations";

  IcColConTable t = garbage();
  q = neutral();
  // A marker that has to survive the refused calls below: the offsets are cleared only once the
  // arguments are accepted.
  q.rgbOffset[1] = 5;
  // 11 is a valid destination for the full computation but lies just above the fixed variant's
  // range.
  EXPECT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 11, &q, &t), HFW_ICPC_BAD_SELECTOR);
  EXPECT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 9, 6, &q, &t), HFW_ICPC_BAD_TABLE_INDEX);
  q.saturation = 10001;
  EXPECT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 6, &q, &t), HFW_ICPC_BAD_SETTING);
  EXPECT_EQ(HfwIcpc_GetColConValuesFixed(nullptr, 5, 6, &q, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(q.rgbOffset[1], 5);
  // A new block is needed because the saturation set above would be refused before the degenerate
  // white could be reached.
  q = neutral();
  q.chromaticity[kIcXW] = q.chromaticity[kIcYW] = 0;
  EXPECT_EQ(HfwIcpc_GetColConValuesFixed(&kContext, 5, 0, &q, &t), HFW_ICPC_BAD_SETTING);
  // `t` has been passed to each refused call since it was filled, including the late colorimetry
  // failure, and must still hold the pattern.
  EXPECT_EQ(words(t), words(garbage()));
}

}  // namespace
