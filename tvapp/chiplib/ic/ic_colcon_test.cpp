// The colour-conversion register table: packing, evaluation of a colour
// through a table, the mute table.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

// The block pointer may be null here: the table functions check that a context is given but do not
// look inside it.
const HwlChipInfo kContext = {0, 0x4884, nullptr};

using Words = std::array<uint32_t, 12>;
// Copies the words into a std::array, which can be compared and printed as a whole; the plain
// array in the table cannot.
Words words(const IcColConTable& t) {
  Words w;
  for (int i = 0; i < 12; ++i) w[static_cast<size_t>(i)] = t.word[i];
  return w;
}

// Each output depends only on its own input, times d, plus the offset in the fourth column.
// Packing reads just the first three rows.
IcMatrix4 diagonal(float d, const float offset[3]) {
  IcMatrix4 m = {};
  for (int k = 0; k < 3; ++k) {
    m.m[k][k] = d;
    m.m[k][3] = offset[k];
  }
  m.m[3][3] = 1;
  return m;
}

// The identity in studio YCbCr: offsets (16, 128, 128), input offsets
// (-16, -128, -128), limits 1..254.75.
IcColConTable studio_identity() {
  // Values are in 8-bit codes and the packer turns them into 10-bit ones. The input offset takes
  // away what the output offset adds back, so a colour passes through unchanged.
  const float offset[3] = {16, 128, 128};
  const IcMatrix4 m = diagonal(1.0f, offset);
  const float input[3] = {-16, -128, -128};
  const float limits[3][2] = {{1, 254.75f}, {1, 254.75f}, {1, 254.75f}};
  IcColConTable t;
  HfwIcpc_PackColCon(&m, input, limits, &t);
  return t;
}

// A coefficient of 1.0 is 512, or 0x200. Output offsets are in 1/8 of a 10-bit code: 16 x 32 =
// 0x200 and 128 x 32 = 0x1000, in the upper halves of the odd words. The input offset -16 x 4 =
// -64 is 0x7C0 in 11 bits, and the limits 1 and 254.75 become 4 and 1019 (0x3FB).
constexpr Words kStudioIdentityWords = {0x00000200, 0x02000000, 0x02000000, 0x10000000, 0x00000000, 0x10000200,
                                        0x000007C0, 0x00000600, 0x00000600, 0x000403FB, 0x000403FB, 0x000403FB};

TEST(IcColCon, IdentityPacksToItsRegisterWords) { EXPECT_EQ(words(studio_identity()), kStudioIdentityWords); }

TEST(IcColCon, CoefficientsOffsetsAndLimitsSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float coefficient;
    uint32_t field;
  } cases[] = {
      {4.0f, 0x7FF},  {4.5f, 0x7FF},  {inf, 0x7FF},         {3.998f, 0x7FF},  // 2046.976 rounds to 2047
      {-4.0f, 0x800}, {-9.0f, 0x800}, {-inf, 0x800},        {-3.999f, 0x801},
      {0.5f, 0x100},  {-0.5f, 0xF00}, {1.0f / 1024, 0x001}, {-1.0f / 1024, 0x000},  // floor(x + 0.5)
  };
  for (const Case& c : cases) {
    const float offset[3] = {};
    IcMatrix4 m = diagonal(0, offset);
    // The second coefficient of row 0 sits in the upper half of word 0. Comparing the whole word
    // also shows that a saturated or negative value does not spill into the first coefficient.
    m.m[0][1] = c.coefficient;
    const float input[3] = {};
    const float limits[3][2] = {};
    IcColConTable t;
    HfwIcpc_PackColCon(&m, input, limits, &t);
    EXPECT_EQ(t.word[0], c.field << 16) << c.coefficient;
  }

  // Output offsets: 14 bits in 1/32 of an 8-bit code, -256..255.97.
  const float offsets[3] = {300, -300, -38.75f};
  const IcMatrix4 m = diagonal(0, offsets);
  const float input[3] = {-256, 255.75f, 0.3f};  // truncated toward zero, 11 bits, no saturation
  const float limits[3][2] = {{-256, 256}, {-1000, 1000}, {-0.2f, 0.3f}};
  IcColConTable t;
  HfwIcpc_PackColCon(&m, input, limits, &t);
  EXPECT_EQ(t.word[1], 0x1FFFu << 16);
  EXPECT_EQ(t.word[3], 0x2000u << 16);
  EXPECT_EQ(t.word[5], 0x3B28u << 16) << "-38.75 x 32 = -1240";
  EXPECT_EQ(t.word[6], 0x400u);
  EXPECT_EQ(t.word[7], 0x3FFu);
  EXPECT_EQ(t.word[8], 1u);
  // Limit words run backwards: component 0 is in word 11 and component 2 in word 9.
  EXPECT_EQ(t.word[11], 0xFC0003FFu) << "upper 256 packs as 1023, lower -256 as -1024";
  EXPECT_EQ(t.word[10], 0xFC0003FFu);
  EXPECT_EQ(t.word[9], 0x00000001u) << "-0.2 x 4 and 0.3 x 4 truncate to 0 and 1";
}

// For luma 64 the sum is (64 - 64) x 512 + 512 x 64 = 32768; adding 256 and dividing by 512 gives
// 64. An input of 0 comes to 0 and is raised to the lower limit, 4.
TEST(IcColCon, ConvertingThroughTheIdentityKeepsTheColourWithinTheLimits) {
  const IcColConTable t = studio_identity();
  struct Case {
    std::array<int16_t, 3> in, out;
  } cases[] = {
      {{64, 512, 512}, {64, 512, 512}}, {{940, 960, 64}, {940, 960, 64}},
      {{0, 512, 512}, {4, 512, 512}},  // below the lower limit: the lower limit
      {{-300, 2, 3}, {4, 4, 4}},        {{1023, 1020, 2000}, {1019, 1019, 1019}},  // above the upper limit
  };
  for (const Case& c : cases) {
    std::array<int16_t, 3> out = {};
    ASSERT_EQ(HfwIcpc_ConvertColour(&kContext, c.in.data(), out.data(), &t), HFW_ICPC_OK);
    EXPECT_EQ(out, c.out) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

TEST(IcColCon, ConversionRoundsHalfUpAndTruncatesNegativeSums) {
  // C[0][0] = 0.5 with no offsets: 3 x 256 + 256 = 1024 -> 2; -3 x 256 + 256 =
  // -512 -> -1; -1 x 256 + 256 = 0 -> 0; the limits are wide open.
  const float offset[3] = {};
  IcMatrix4 m = diagonal(0.5f, offset);
  const float input[3] = {};
  const float limits[3][2] = {{-256, 256}, {-256, 256}, {-256, 256}};
  IcColConTable t;
  HfwIcpc_PackColCon(&m, input, limits, &t);
  // In the second row, 5 gives (1280 + 256) / 512 = 3, -5 gives (-1280 + 256) / 512 = -2 and 1
  // gives 512 / 512 = 1.
  const int16_t in[][3] = {{3, -3, -1}, {5, -5, 1}};
  const int16_t expected[][3] = {{2, -1, 0}, {3, -2, 1}};
  for (int i = 0; i < 2; ++i) {
    int16_t out[3];
    ASSERT_EQ(HfwIcpc_ConvertColour(&kContext, in[i], out, &t), HFW_ICPC_OK);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], expected[i][k]) << i << " " << k;
  }
}

TEST(IcColCon, MuteTableTurnsEveryInputIntoItsColourWithinTheCopiedLimits) {
  const IcColConTable reference = studio_identity();
  const int16_t colour[3] = {100, 200, 300};
  IcColConTable mute;
  ASSERT_EQ(HfwIcpc_GetMuteColCon(&kContext, colour, &reference, &mute), HFW_ICPC_OK);
  // The colour is in 10-bit codes and the offset field in eighths of one from bit 16, hence the
  // shift by 16 + 3 = 19. Converting 100 gives (800 x 64 + 256) / 512, which truncates to 100.
  EXPECT_EQ(words(mute),
            (Words{0, 100u << 19, 0, 200u << 19, 0, 300u << 19, 0, 0, 0, 0x000403FB, 0x000403FB, 0x000403FB}));
  // The extremes of int16_t are included because any coefficient or input offset left in the table
  // would show most clearly there.
  const int16_t inputs[][3] = {{0, 0, 0}, {64, 512, 512}, {1023, 1023, 1023}, {-1024, 500, 7}, {32767, -32768, 1}};
  for (const auto& in : inputs) {
    int16_t out[3];
    ASSERT_EQ(HfwIcpc_ConvertColour(&kContext, in, out, &mute), HFW_ICPC_OK);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 300);
  }

  // The limits come from the reference: the colour is clamped to them.
  IcColConTable narrow = reference;
  // Only the low 11 bits of each half are read, sign-extended: 0xFFC0 gives 0x7C0, which is -64.
  // The three limits force 100 down to 90, 200 up to 250 and 300 down to 256.
  narrow.word[11] = 0xFFC0u << 16 | 90u;  // component 0: -64..90
  narrow.word[10] = 250u << 16 | 1019u;   // component 1: 250..1019
  narrow.word[9] = 64u << 16 | 256u;      // component 2: 64..256
  ASSERT_EQ(HfwIcpc_GetMuteColCon(&kContext, colour, &narrow, &mute), HFW_ICPC_OK);
  int16_t out[3];
  ASSERT_EQ(HfwIcpc_ConvertColour(&kContext, inputs[1], out, &mute), HFW_ICPC_OK);
  EXPECT_EQ(out[0], 90);
  EXPECT_EQ(out[1], 250);
  EXPECT_EQ(out[2], 256);
}

TEST(IcColCon, NullPointersAnswerFour) {
  const IcColConTable t = studio_identity();
  const int16_t in[3] = {1, 2, 3};
  // The sevens, like the filled mute table below, are markers: the pointers are checked before any
  // output is written, so a refused call leaves both as they were.
  int16_t out[3] = {7, 7, 7};
  IcColConTable mute = t;
  EXPECT_EQ(HfwIcpc_ConvertColour(nullptr, in, out, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_ConvertColour(&kContext, nullptr, out, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_ConvertColour(&kContext, in, nullptr, &t), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_ConvertColour(&kContext, in, out, nullptr), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(HfwIcpc_GetMuteColCon(nullptr, in, &t, &mute), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetMuteColCon(&kContext, nullptr, &t, &mute), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetMuteColCon(&kContext, in, nullptr, &mute), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(HfwIcpc_GetMuteColCon(&kContext, in, &t, nullptr), HFW_ICPC_NULL_POINTER);
  EXPECT_EQ(words(mute), kStudioIdentityWords);
}

}  // namespace
