// Pixel formats and configurations: the 38 configurations, the searches of
// the kind tables and of the mixed table, the configurations the mixed
// search builds, and the pitch, size and alignment each format gives.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::size_attributes;

using List = std::vector<uint32_t>;

bool in_table(const BclConfig* c) {
  uint32_t n = 0;
  const BclConfig* t = bclGetConfigs(&n);
  return c >= t && c < t + n;
}

// The index of a configuration in the table, -1 for a built one.
int index_of(const BclConfig* c) {
  uint32_t n = 0;
  const BclConfig* t = bclGetConfigs(&n);
  return in_table(c) ? static_cast<int>(c - t) : -1;
}

using BclFormatTest = GraphicsBoard;

TEST_F(BclFormatTest, TheTableHoldsTheMixedThenTheKindConfigurations) {
  uint32_t n = 0;
  const BclConfig* t = bclGetConfigs(&n);
  ASSERT_EQ(n, 38u);
  // Mixed 0-9: one or two colour buffers and one 16-bit 0x502 buffer.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(t[i].colourCount, i % 2 + 1) << i;
    EXPECT_EQ(t[i].depthCount, 1) << i;
    EXPECT_EQ(t[i].depthFormat, 0x803u) << i;
    EXPECT_EQ(t[i].depthBits, 16u) << i;
    EXPECT_EQ(t[i].totalCount, i % 2 + 2) << i;
  }
  EXPECT_EQ(t[12].colourFormat, 0x604u);
  EXPECT_EQ(t[12].colourCount, -3) << "up to three";
  EXPECT_EQ(t[12].colourBits, 32u);
  EXPECT_EQ(t[17].colourFormat, 0x607u);
  EXPECT_EQ(t[20].format506, 0x60Bu);
  EXPECT_EQ(t[20].count506, -8);
  const uint32_t colours[9] = {0x601, 0x602, 0x604, 0x60A, 0x603, 0x60C, 0x60B, 0x60D, 0x607};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(t[21 + i].colourFormat, colours[i]) << i;
    EXPECT_EQ(t[21 + i].colourCount, 1) << i;
    EXPECT_EQ(t[21 + i].totalCount, 1) << i;
  }
  EXPECT_EQ(t[30].depthFormat, 0x803u);
  // The kind-0x506 table: 0x608 with 2 or 1 buffers, 0x609 with 2 or 1.
  const uint32_t formats506[4] = {0x608, 0x608, 0x609, 0x609};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[31 + i].format506, formats506[i]) << i;
    EXPECT_EQ(t[31 + i].count506, 2 - i % 2) << i;
    EXPECT_EQ(t[31 + i].totalCount, 2 - i % 2) << i;
  }
  EXPECT_EQ(t[37].format503, 0x60Au);
  uint32_t v = 1;
  EXPECT_EQ(bclGetConfigAttribute(&t[0], kBclDepthBits, &v), 0);
  EXPECT_EQ(v, 16u);
  EXPECT_EQ(bclGetConfigAttribute(&t[0], kBclConfigWord, &v), 0);
  EXPECT_EQ(v, 0u);
  for (uint32_t code : {0x802u, 0x901u, 0xA01u, 0xA04u}) {
    v = 1;
    EXPECT_EQ(bclGetConfigAttribute(&t[0], code, &v), 0);
    EXPECT_EQ(v, 0u) << std::hex << code;
  }
  EXPECT_EQ(bclGetConfigAttribute(&t[0], 0x600, &v), 3073);
}

TEST_F(BclFormatTest, TheSearchesFindTheirConfigurationsInTableOrder) {
  library();
  const uint32_t E = kBclEnd;
  struct Case {
    const char* what;
    List list;
    std::vector<int> found;  // table indices, -1 for a built configuration
  };
  const Case cases[] = {
      {"up to three 0x604 buffers", {0x304, 1, 0x500, 0x501, 0x600, 0x604, 0x701, 2, E}, {-1}},
      {"the single 0x604 colour configuration", {0x304, 0, 0x500, 0x501, 0x600, 0x604, 0x701, 1, E}, {23}},
      {"a kind list without 0x304", {0x500, 0x501, 0x600, 0x602, E}, {22}},
      {"two colour buffers and a 0x502 one", {0x304, 1, 0x500, 0x501, 0x600, 0x604, 0x701, 2, 0x500, 0x502, E}, {5}},
      {"eight 0x60B buffers", {0x304, 1, 0x500, 0x501, 0x600, 0x60B, 0x701, 8, E}, {-1}},
      {"five palette buffers are too many", {0x304, 1, 0x500, 0x501, 0x600, 0x607, 0x701, 5, E}, {}},
      {"any colour format, one buffer", {0x304, 0, 0x500, 0x501, E}, {21, 22, 23, 24, 25, 26, 27, 28, 29}},
      {"two 0x608 buffers of kind 0x506", {0x304, 0, 0x500, 0x506, 0x600, 0x608, 0x701, 2, E}, {31}},
      {"one 0x609 buffer of kind 0x506", {0x304, 0, 0x500, 0x506, 0x600, 0x609, E}, {34}},
      {"two 0x609 buffers of kind 0x506", {0x304, 0, 0x500, 0x506, 0x600, 0x609, 0x701, 2, E}, {33}},
      {"any format of kind 0x506, two buffers", {0x304, 0, 0x500, 0x506, 0x701, 2, E}, {31, 33}},
      {"any format of kind 0x506, one buffer", {0x304, 0, 0x500, 0x506, E}, {32, 34}},
      {"the 0x502 kind", {0x304, 0, 0x500, 0x502, E}, {30}},
      {"the 0x502 kind at 8 bits", {0x304, 0, 0x500, 0x502, 0x801, 8, E}, {}},
      {"the 0x503 kind", {0x304, 0, 0x500, 0x503, 0x600, 0x604, E}, {36}},
      {"a further configuration word", {0x304, 0, 0x500, 0x501, 0x600, 0x604, 0x702, 1, E}, {}},
      {"words 0x901 and 0xA01 are taken", {0x304, 0, 0x500, 0x501, 0x600, 0x604, 0x901, 3, 0xA01, 4, E}, {23}},
      {"no kind", {0x304, 0, 0x600, 0x604, E}, {}},
      {"empty", {E}, {}},
  };
  for (const Case& k : cases) {
    uint32_t n = 99;
    BclConfig** found = bclChooseFormat(k.list.data(), &n);
    ASSERT_EQ(n, k.found.size()) << k.what;
    if (k.found.empty()) {
      EXPECT_EQ(found, nullptr) << k.what;
      continue;
    }
    ASSERT_NE(found, nullptr) << k.what;
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(index_of(found[i]), k.found[i]) << k.what << " #" << i;
    EXPECT_EQ(found[n], nullptr) << "null-ended";
    EXPECT_EQ(bclDestroyFormat(found), 0);
  }
  EXPECT_EQ(bclGetGlobal()->formats, nullptr) << "every built configuration went with its array";
  uint32_t n = 5;
  EXPECT_EQ(bclChooseFormat(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(bclDestroyFormat(nullptr), 3086);
}

TEST_F(BclFormatTest, TheMixedSearchBuildsACopyWithTheRequestedCount) {
  library();
  const List list{0x304, 1, 0x500, 0x501, 0x600, 0x604, 0x701, 2, kBclEnd};
  uint32_t n = 0;
  BclConfig** found = bclChooseFormat(list.data(), &n);
  ASSERT_EQ(n, 1u);
  const BclConfig& c = *found[0];
  EXPECT_FALSE(in_table(&c));
  EXPECT_EQ(c.colourFormat, 0x604u);
  EXPECT_EQ(c.colourCount, 2);
  EXPECT_EQ(c.totalCount, 2);
  EXPECT_EQ(c.depthCount, 0);
  ASSERT_NE(bclGetGlobal()->formats, nullptr);
  EXPECT_EQ(&bclGetGlobal()->formats->config, &c) << "kept in the global's list";
  uint32_t t = 0;
  EXPECT_EQ(bclGetConfigs(&t)[12].colourCount, -3) << "the table itself is unchanged";
  EXPECT_EQ(bclDestroyFormat(found), 0);
  EXPECT_EQ(bclGetGlobal()->formats, nullptr);
}

TEST_F(BclFormatTest, EachFormatGivesItsPitchSizeAndAlignment) {
  library();
  struct Case {
    uint32_t format;
    uint32_t width;
    uint32_t pitch;
    uint32_t bits;
    uint32_t alignment;
  };
  // clang-format off
  const Case cases[] = {
      {0x604, 1, 16, 32, 64},    {0x60C, 1, 256, 1, 64},  {0x604, 17, 32, 32, 64},   {0x601, 1, 32, 16, 64},
      {0x602, 33, 64, 16, 64},   {0x603, 32, 32, 16, 64}, {0x60A, 1, 32, 16, 64},    {0x607, 1, 128, 8, 64},
      {0x60B, 129, 256, 8, 64},  {0x60D, 1, 32, 8, 64},   {0x608, 1, 128, 16, 4096}, {0x609, 1, 128, 16, 4096},
  };
  // clang-format on
  for (const Case& k : cases) {
    // The kind 0x506 formats come from their own table.
    const bool k506 = k.format == 0x608 || k.format == 0x609;
    const List format =
        k506 ? List{0x304, 0, 0x500, 0x506, 0x600, k.format, 0x701, 1, kBclEnd} : graphicstest::colour_format(k.format);
    const uint32_t s = new_bcl_surface(nullptr, format, size_attributes(k.width, 3, 0));
    ASSERT_NE(s, 0u) << std::hex << k.format;
    uint32_t pitch = 0, offset = 0, f = 0;
    EXPECT_EQ(bclGetSurfaceAttribute(s, kBclPitch, &pitch), 0);
    EXPECT_EQ(pitch, k.pitch) << std::hex << k.format;
    EXPECT_EQ(bclGetSurfaceAttribute(s, kBclFormat, &f), 0);
    EXPECT_EQ(f, k.format);
    EXPECT_EQ(bclGetSurfaceAttribute(s, kBclVideoOffset, &offset), 0);
    EXPECT_EQ(offset % k.alignment, 0u) << std::hex << k.format;
    uint32_t bits = 0, round = 0, engine = 0;
    int32_t overlay = 0;
    ASSERT_TRUE(bclFormatInfo(k.format, &bits, &engine, &overlay, &round));
    EXPECT_EQ(bits, k.bits);
    const BclSurfaceObject* o = nullptr;
    for (const BclSurfaceObject* x = bclGetGlobal()->pseudoSurfaces; x; x = x->next) {
      if (x->handle == s) o = x;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->descriptor->size, k.bits * 3 * k.pitch / 8) << std::hex << k.format;
    EXPECT_EQ(o->descriptor->engineFormat, engine);
    EXPECT_EQ(o->descriptor->engine.format, engine);
    EXPECT_EQ(o->descriptor->engineOffset, offset >> 3 | (k.pitch / 8) << 22);
    EXPECT_EQ(bclDestroySurface(s), 0);
  }
  EXPECT_FALSE(bclFormatInfo(0x600, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(bclFormatInfo(0x610, nullptr, nullptr, nullptr, nullptr));
  uint32_t bits = 0, engine = 0;
  int32_t overlay = 0;
  ASSERT_TRUE(bclFormatInfo(0x803, &bits, &engine, &overlay, nullptr));
  EXPECT_EQ(bits, 16u);
  EXPECT_EQ(engine, 4u);
  EXPECT_EQ(overlay, -1);
}

}  // namespace
