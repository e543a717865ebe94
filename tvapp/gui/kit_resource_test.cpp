// The kit's compressed form: packings of runs and literals unpacked back,
// bitmap rows with their gaps, corrupted and cut data refused without a
// write, and the resource tool's string tables.
#include "tvapp/gui/kit_resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui_test_resources.h"

namespace {

// Checks the packed form by round trips and by damage: word patterns are packed, unpacked into
// buffers already filled with a marker value, and then both the data and the untouched marker
// words are compared. The marker is what reveals a stray write, so it has to be in place before
// the call under test. The last two tests go through the string-table routines, one with a stored
// test table and one with a header built by hand. A block that was unpacked there is freed only
// after its strings are read.
std::vector<uint32_t> words(uint32_t n, uint32_t (*f)(uint32_t)) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

// The inputs meet the limits of the control byte. The 258 words are a run of 129 fives (the
// longest run), a single 6 and 128 more fives. The 300 words are multiples of an odd constant, so
// no two are equal and they need at least three literal groups (128 + 128 + 44).
TEST(KitResource, PackingsOfRunsAndLiteralsUnpackToTheirBytes) {
  // clang-format off
  const std::vector<std::vector<uint32_t>> inputs = {
      {7},
      words(1000, [](uint32_t) { return 0xFF00FF00u; }),                  // runs of the longest length
      words(300, [](uint32_t i) { return i * 2654435761u; }),            // literals only
      words(333, [](uint32_t i) { return (i / 3) % 2 ? 1u : i; }),       // both, short runs
      words(258, [](uint32_t i) { return i < 129 ? 5u : i < 130 ? 6u : 5u; }),
  };
  // clang-format on
  for (const std::vector<uint32_t>& in : inputs) {
    const uint32_t bytes = static_cast<uint32_t>(in.size() * 4);
    const std::vector<uint8_t> packed = KitResource_Pack(in.data(), bytes, 4);
    EXPECT_EQ(KitResource_UnpackedSize(packed.data()), bytes);
    // One word more than the data; the capacity passed below leaves it out, so it must keep its
    // marker.
    std::vector<uint32_t> out(in.size() + 1, 0xDEADBEEF);
    ASSERT_EQ(KitResource_Unpack(packed.data(), reinterpret_cast<uint8_t*>(out.data()), bytes), 0);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end() - 1), in);
    EXPECT_EQ(out.back(), 0xDEADBEEF) << "nothing past the end";
  }
  const std::vector<uint32_t> flat = words(1000, [](uint32_t) { return 3u; });
  // 1000 equal words fit eight runs (7 x 129 + 97) of five bytes each, so 16 + 40 = 56 bytes are
  // enough.
  EXPECT_LT(KitResource_Pack(flat.data(), 4000, 4).size(), 100u) << "runs pack";
}

TEST(KitResource, BitmapRowsSkipTheGapAfterEachRow) {
  const std::vector<uint32_t> pixels = words(12, [](uint32_t i) { return 0xFF000000u | i; });
  const std::vector<uint8_t> packed = KitResource_Pack(pixels.data(), 48, 4);
  // Three rows of six words: 16 data bytes and 8 gap bytes make the 24-byte stride.
  std::vector<uint32_t> surface(3 * 6, 0x11111111);
  ASSERT_EQ(KitResource_UnpackBitmap(packed.data(), reinterpret_cast<uint8_t*>(surface.data()), 16, 8, 3), 0);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(surface[y * 6 + x], x < 4 ? pixels[y * 4 + x] : 0x11111111u) << x << "," << y;
    }
  }
  // Another geometry than the data's size is refused.
  EXPECT_EQ(KitResource_UnpackBitmap(packed.data(), reinterpret_cast<uint8_t*>(surface.data()), 16, 8, 2), 19);
  // 12 x 3 = 36 bytes asked for against 48 packed; the call above asked for 32.
  EXPECT_EQ(KitResource_UnpackBitmap(packed.data(), reinterpret_cast<uint8_t*>(surface.data()), 12, 8, 3), 19);
}

TEST(KitResource, CorruptedDataIsRefusedWithoutAWrite) {
  const std::vector<uint32_t> pixels = words(64, [](uint32_t i) { return i / 5; });
  const std::vector<uint8_t> good = KitResource_Pack(pixels.data(), 256, 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  // Each case is a fresh copy of the good packing with a single byte changed, so a refusal can be
  // tied to that byte.
  auto edit = [&](const char* what, size_t at, uint8_t value) {
    std::vector<uint8_t> d = good;
    d[at] = value;
    cases.push_back({what, d});
  };
  edit("magic", 0, 'X');
  edit("unit size", 4, 3);
  edit("a reserved byte", 6, 1);
  edit("an unpacked length one unit longer", 8, static_cast<uint8_t>(good[8] + 4));
  // 256 is stored as 00 01 00 00, so the low byte wraps from 0 to 0xFC and the claimed length
  // becomes 508, not 252.
  edit("another unpacked length", 8, static_cast<uint8_t>(good[8] - 4));
  edit("payload length cut", 12, static_cast<uint8_t>(good[12] - 1));
  edit("a literal running past the payload", kKitPackHeader, 0x7F);
  // 0xFF stands for 0x7F + 2 = 129 repeats, 516 bytes against the 256 of the header.
  edit("a run past the length", kKitPackHeader, 0xFF);
  for (const Case& c : cases) {
    std::vector<uint32_t> out(64, 0xABABABAB);
    EXPECT_EQ(KitResource_UnpackBitmap(c.data.data(), reinterpret_cast<uint8_t*>(out.data()), 16, 0, 16), 19) << c.what;
    // The whole target must still hold the marker, so the data has to be checked through before
    // the first pixel is stored.
    for (const uint32_t w : out) ASSERT_EQ(w, 0xABABABABu) << c.what;
  }
  EXPECT_EQ(KitResource_UnpackBitmap(nullptr, nullptr, 16, 0, 16), 19);
  EXPECT_EQ(KitResource_UnpackedSize(nullptr), 0u);
}

TEST(KitResource, TheToolsStringTableUnpacksToItsTexts) {
  uint16_t* block = KitStrings_Unpack(&kTestStrings);
  ASSERT_NE(block, nullptr);
  auto at = [&](uint32_t i) {
    std::u16string s;
    // A null from KitStrings_At ends the loop at once and gives an empty text, so a missing string
    // fails the comparison instead of being read.
    for (const uint16_t* p = KitStrings_At(&kTestStrings, block, i); p && *p; ++p) s += static_cast<char16_t>(*p);
    return s;
  };
  EXPECT_EQ(at(kTestStrings_HELLO), u"Hello");
  EXPECT_EQ(at(kTestStrings_CHANNEL), u"Channel 12-1");
  EXPECT_EQ(at(kTestStrings_TWO_LINES), u"first\nsecond");
  EXPECT_EQ(at(kTestStrings_ACCENTED), u"Gr\u00fc\u00dfe");
  EXPECT_EQ(kTestStrings.count, 4u);
  EXPECT_EQ(KitStrings_At(&kTestStrings, block, 4), nullptr);
  KitStrings_Free(block);
}

// A string table whose header claims far more than its payload gives (a
// fuzz find: the block of the claimed length was taken before the payload
// was read, 4 GiB asked of the allocator) is refused without the block.
TEST(KitResource, AStringTableLongerThanItsPayloadIsRefusedBeforeItsBlockIsTaken) {
  const uint32_t offsets[] = {0};
  for (const uint32_t claimed : {0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFEu, 8u}) {
    // A run of four zero units: 8 bytes.
    std::vector<uint8_t> data = {'V', 'K', 'Z', '1', 2, 0, 0, 0};
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(claimed >> (8 * i)));
    // Payload length 3, then control 0x82: 0x82 - 0x80 + 2 = 4 units of two bytes, which matches
    // only the claim of 8.
    data.insert(data.end(), {3, 0, 0, 0, 0x82, 0, 0});
    const KitStringTable table{1, offsets, data.data()};
    uint16_t* block = KitStrings_Unpack(&table);
    if (claimed == 8) {
      ASSERT_NE(block, nullptr) << "the length the payload gives";
      EXPECT_EQ(block[0], 0);
      KitStrings_Free(block);
    } else {
      EXPECT_EQ(block, nullptr) << claimed;
    }
  }
}

}  // namespace
