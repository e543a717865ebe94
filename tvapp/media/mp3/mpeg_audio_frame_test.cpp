// The frame parser: sync and confirmation by the next frame, frame
// lengths, header validity, lock across bit-rate changes, CRC, end codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace {

using mp3test::decode_bytes;
using mp3test::decode_file;
using mp3test::Decoded;

// `count` frames of `length` bytes with a header word and zero data: zero
// side information and allocations, so they decode as silence.
std::vector<uint8_t> zero_frames(uint32_t header, size_t length, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) {
    size_t at = out.size();
    out.resize(at + length, 0);
    for (int b = 0; b < 4; ++b) out[at + static_cast<size_t>(b)] = static_cast<uint8_t>(header >> (24 - 8 * b));
  }
  return out;
}

std::vector<uint8_t> file(const char* name) { return mp3test::read_file(mp3test::vector_path(name)); }

void expect_same_units(const Decoded& a, const Decoded& b, size_t from, size_t to, const char* what) {
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(mp3test::unit_range(a, c, from, to) == mp3test::unit_range(b, c, from, to))
        << what << ": units " << from << ".." << to << " channel " << c;
}

TEST(MpegAudioFrames, LengthsFollowBitRateSampleRateAndPadding) {
  struct Case {
    const char* what;
    uint32_t header;
    uint32_t length;
  } cases[] = {
      {"MPEG-1 Layer III 44.1 kHz 128 kbit/s", 0xFFFB9000, 417},
      {"the same with padding", 0xFFFB9200, 418},
      {"MPEG-1 Layer III 48 kHz 128 kbit/s", 0xFFFB9400, 384},
      {"the same with padding", 0xFFFB9600, 385},
      {"MPEG-1 Layer I 44.1 kHz 384 kbit/s", 0xFFFFC000, 416},
      {"the same with padding (a 4-byte slot)", 0xFFFFC200, 420},
      {"MPEG-1 Layer II 48 kHz 384 kbit/s", 0xFFFDE400, 1152},
      {"MPEG-2 Layer III 22.05 kHz 64 kbit/s mono", 0xFFF380C0, 208},
      {"MPEG-2.5 Layer III 8 kHz 64 kbit/s mono", 0xFFE388C0, 576},
  };
  for (const Case& c : cases) {
    Decoded d = decode_bytes(zero_frames(c.header, c.length, 3));
    ASSERT_TRUE(d.ok) << c.what;
    // Three frames: the last, which no successor confirms, fills the data
    // to its end and is decoded too.
    EXPECT_EQ(d.frames, 3u) << c.what;
    ASSERT_EQ(d.frame_starts.size(), 3u) << c.what;
    EXPECT_EQ(d.frame_starts[1] - d.frame_starts[0], c.length) << c.what;
    EXPECT_EQ(d.frame_starts[2] - d.frame_starts[1], c.length) << c.what;
    EXPECT_EQ(d.search_bytes, 0u) << c.what;
    EXPECT_EQ(d.end_code, kMpaEndOfFileInFrame) << c.what;
    for (size_t u = 0; u < d.units.size(); ++u) EXPECT_TRUE(mp3test::silent(d, u)) << c.what;
  }
}

TEST(MpegAudioFrames, InvalidHeadersAreNotFrames) {
  struct Case {
    const char* what;
    uint32_t header;
    uint32_t length;
  } cases[] = {
      {"MPEG-2.5 with bit-rate index 9", 0xFFE398C0, 576},
      {"bit-rate index 15", 0xFFFBF000, 417},
      {"sample-rate index 3", 0xFFFB9C00, 417},
      {"reserved layer", 0xFFF99000, 417},
      {"reserved version", 0xFFEB9000, 417},
      {"MPEG-2.5 Layer II (no bit rate table)", 0xFFE588C0, 576},
  };
  for (const Case& c : cases) {
    Decoded d = decode_bytes(zero_frames(c.header, c.length, 4));
    ASSERT_TRUE(d.ok) << c.what;
    EXPECT_EQ(d.frames, 0u) << c.what;
    EXPECT_EQ(d.end_code, kMpaEndOfFileSearching) << c.what;
  }
  // The highest MPEG-2.5 index is taken.
  EXPECT_EQ(decode_bytes(zero_frames(0xFFE388C0, 576, 4)).frames, 4u);
}

TEST(MpegAudioFrames, GarbageAndLoneHeadersBeforeTheStreamAreSkipped) {
  std::vector<uint8_t> clean = file("l3-si.bit");
  // A valid header that no frame follows, a sync pattern with a bad header,
  // and bytes of every value.
  const uint8_t lone[] = {0xFF, 0xFB, 0x90, 0x64, 0x12, 0x34};
  std::vector<uint8_t> dirty(lone, lone + sizeof lone);
  for (int i = 0; i < 700; ++i) dirty.push_back(static_cast<uint8_t>(i * 37 + 11));
  const uint8_t bad[] = {0xFF, 0xFF, 0xFF, 0xE0, 0x00};
  dirty.insert(dirty.end(), bad, bad + sizeof bad);
  size_t prefix = dirty.size();
  dirty.insert(dirty.end(), clean.begin(), clean.end());
  Decoded a = decode_bytes(clean), b = decode_bytes(dirty);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.frames, b.frames);
  ASSERT_EQ(a.units.size(), b.units.size());
  EXPECT_TRUE(a.q31[0] == b.q31[0]);
  EXPECT_EQ(b.frame_starts[0], prefix);
  EXPECT_GE(b.search_bytes, prefix);
}

TEST(MpegAudioFrames, TheSearchCountsEverySkippedByteWhateverItsPlaceInARingWord) {
  // Prefixes of every length across a few ring words, without a 0xFF byte
  // (passed over a word at a time where aligned) and with lone 0xFF bytes
  // between (each checked as a candidate): the first frame starts right
  // after the prefix, every prefix byte is counted once, the audio is the same.
  std::vector<uint8_t> clean = file("l3-si.bit");
  Decoded a = decode_bytes(clean);
  ASSERT_TRUE(a.ok);
  for (size_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 16u, 31u, 64u, 65u}) {
    for (bool lone_ff : {false, true}) {
      std::vector<uint8_t> dirty;
      for (size_t i = 0; i < length; ++i) {
        dirty.push_back(lone_ff && i % 5 == 2 ? 0xFF : static_cast<uint8_t>(1 + (i * 29) % 250));
      }
      dirty.insert(dirty.end(), clean.begin(), clean.end());
      Decoded b = decode_bytes(dirty);
      ASSERT_TRUE(b.ok) << length;
      EXPECT_EQ(b.frame_starts[0], length) << length << (lone_ff ? " with 0xFF bytes" : "");
      EXPECT_EQ(b.search_bytes, length) << length << (lone_ff ? " with 0xFF bytes" : "");
      EXPECT_EQ(a.frames, b.frames) << length;
      EXPECT_TRUE(a.q31[0] == b.q31[0]) << length;
    }
  }
}

TEST(MpegAudioFrames, VariableBitRateKeepsTheLockAndFreeFormatLosesItOnABitRateChange) {
  // Every bit-rate index in turn: no byte is skipped, no frame lost.
  Decoded vbr = decode_file(mp3test::vector_path("l3-he_32khz.bit"));
  EXPECT_EQ(vbr.frames, 150u);
  EXPECT_EQ(vbr.search_bytes, 0u);

  std::vector<uint8_t> bytes = file("l3-he_free.bit");
  Decoded free_format = decode_bytes(bytes);
  ASSERT_EQ(free_format.frames, 68u);
  EXPECT_EQ(free_format.search_bytes, 0u);
  // Frame 20 gets a bit-rate index: frame 19 is no longer confirmed, the
  // search starts again and locks on the free-format frames after it.
  mp3test::set_bits(bytes, free_format.frame_starts[20] * 8 + 16, 4, 9);
  Decoded broken = decode_bytes(bytes);
  EXPECT_GT(broken.search_bytes, 0u);
  EXPECT_EQ(broken.frames, 66u);
  EXPECT_EQ(broken.frame_starts[19], free_format.frame_starts[21]);
  expect_same_units(free_format, broken, 0, 38, "before the change");
}

TEST(MpegAudioFrames, AStreamThatChangesRateKeepsTheLastFrameOfEachPart) {
  // Two streams one after the other, the second at another sample rate (and,
  // for Layer III, another version): every frame of both decodes, the first
  // part's last one included, and the second part is the second stream's
  // decode from its third unit on (before, the filter bank's history, the
  // overlap and the reservoir its first frame reaches back to are the first
  // part's).
  struct Case {
    const char* first;
    const char* second;
  } cases[] = {{"l2-fl10.bit", "l2-fl14.bit"}, {"l3-si.bit", "M2L3_noise.bit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const Decoded a = decode_file(mp3test::vector_path(c.first));
    const Decoded b = decode_file(mp3test::vector_path(c.second));
    std::vector<uint8_t> both = file(c.first);
    const std::vector<uint8_t> tail = file(c.second);
    both.insert(both.end(), tail.begin(), tail.end());
    const Decoded joined = decode_bytes(both);
    ASSERT_TRUE(a.ok && b.ok && joined.ok);
    EXPECT_EQ(joined.frames, a.frames + b.frames);
    ASSERT_EQ(joined.units.size(), a.units.size() + b.units.size());
    expect_same_units(a, joined, 0, a.units.size(), "the first part");
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_TRUE(mp3test::unit_range(b, ch, 2, b.units.size()) ==
                  mp3test::unit_range(joined, ch, a.units.size() + 2, joined.units.size()))
          << "the second part, channel " << ch;
    }
  }
}

TEST(MpegAudioFrames, AProtectedFrameWithABadCrcIsSilentAndTheStreamGoesOn) {
  // One flipped allocation bit in a protected Layer I and Layer II frame:
  // that frame is a silent unit; the next one decodes and, once the filter
  // bank's 15 slots of history are its own (480 samples on), matches the
  // clean decode again.
  for (const char* name : {"l1-fl1.bit", "l2-fl10.bit"}) {
    std::vector<uint8_t> bytes = file(name);
    Decoded clean = decode_bytes(bytes);
    ASSERT_GT(clean.frames, 10u);
    size_t k = 5;
    bytes[clean.frame_starts[k] + 6] ^= 0x80;  // after the header and the CRC word
    Decoded d = decode_bytes(bytes);
    ASSERT_EQ(d.frames, clean.frames) << name;
    expect_same_units(clean, d, 0, k, name);
    EXPECT_TRUE(mp3test::silent(d, k)) << name;
    EXPECT_FALSE(mp3test::silent(d, k + 1)) << name;
    for (int c = 0; c < 2; ++c) {
      std::vector<int32_t> a = mp3test::unit_range(clean, c, k + 1, clean.units.size());
      std::vector<int32_t> b = mp3test::unit_range(d, c, k + 1, d.units.size());
      ASSERT_EQ(a.size(), b.size());
      EXPECT_TRUE(std::equal(a.begin() + 480, a.end(), b.begin() + 480)) << name;
      EXPECT_FALSE(std::equal(a.begin(), a.begin() + 480, b.begin())) << name;
    }
  }
}

TEST(MpegAudioFrames, EndCodesTellWhereTheFileEnded) {
  // Only garbage: the search reaches the end (15).
  std::vector<uint8_t> garbage(3000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 13);
  EXPECT_EQ(decode_bytes(garbage).end_code, kMpaEndOfFileSearching);
  // A locked stream cut inside a frame (16).
  std::vector<uint8_t> bytes = file("l2-fl13.bit");
  bytes.resize(bytes.size() - 100);
  EXPECT_EQ(decode_bytes(bytes).end_code, kMpaEndOfFileInFrame);
  // Not opened: no file, nothing decoded.
  auto ctx = mp3test::new_context();
  EXPECT_EQ(mp3_ReadInput(ctx.get()), 0);
  EXPECT_EQ(mpa_ParseFrame(ctx.get()), 1);
  EXPECT_EQ(mpa_ParseFrame(ctx.get()), 1);
  EXPECT_NE(ctx->end_code, kMpaEndNone);
  EXPECT_EQ(mpa_DecodeUnit(ctx.get()), 0);
}

TEST(MpegAudioFrames, InputWordsAreReadBigEndianIntoTheRing) {
  mp3test::ScratchDir dir;
  std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02};
  mp3test::write_file(dir.file("w"), bytes);
  auto ctx = mp3test::new_context();
  ctx->file = std::fopen(dir.file("w").c_str(), "rb");
  ctx->words_to_read = 4;
  // 10 bytes give three words, fewer than asked for: the last holds the
  // file's last two bytes and two zero bytes, which are not data.
  EXPECT_EQ(mp3_ReadInput(ctx.get()), 3);
  EXPECT_EQ(ctx->input[0], 0x12345678u);
  EXPECT_EQ(ctx->input[1], 0x9ABCDEF0u);
  EXPECT_EQ(ctx->input[2], 0x01020000u);
  EXPECT_EQ(ctx->last_word_bytes, 2);
  EXPECT_TRUE(ctx->input_short);
  EXPECT_EQ(mpa_CopyInput(ctx.get()), 10u);
  EXPECT_EQ(mpa_RingByte(ctx.get(), 8), 0x01u);
  EXPECT_EQ(mpa_RingByte(ctx.get(), 9), 0x02u);
  // Input after the file's last word (the tag reader's next seek) starts
  // on the next word.
  mpa_DropInput(ctx.get());
  EXPECT_EQ(ctx->ring_write, 12u);
  EXPECT_EQ(ctx->search_pos, 12u);
  MpaBitReader r{0, 64, 0};
  EXPECT_EQ(mpa_ReadBits(ctx.get(), &r, 0), 0u);
  EXPECT_EQ(mpa_ReadBits(ctx.get(), &r, 4), 0x1u);
  EXPECT_EQ(mpa_ReadByte(ctx.get(), &r), 0x23u);
  EXPECT_EQ(mpa_ReadBit(ctx.get(), &r), 0u);
  EXPECT_EQ(mpa_ReadWord(ctx.get(), &r), 0x8ACF1357u);  // 32 bits across the word boundary
  EXPECT_EQ(mpa_ReadBits(ctx.get(), &r, 19), 0x9ABCDEF0u & 0x7FFFFu);
  // Nothing is read past the reader's end.
  EXPECT_EQ(mpa_ReadBits(ctx.get(), &r, 8), 0u);
  EXPECT_TRUE(r.overrun);
  std::fclose(ctx->file);
}

}  // namespace
