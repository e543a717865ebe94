// The video codec layer on the ATSC test stream's pictures (PID 0x31): each
// decoded picture carries the coding type of its own picture header.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/testing/ts_payload.h"

namespace {

constexpr int kSlot = 3;

TEST(VideoCodec, EachPictureCarriesTheCodingTypeOfItsHeader) {
  const std::vector<uint8_t> es =
      tsdata::video_es(tsdata::ts_payload(std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts", 0x31));
  ASSERT_GT(es.size(), 100000u);
  const std::vector<size_t> cuts = tsdata::picture_units(es);
  codec::video_release(kSlot);
  uint32_t decoded[4] = {};  // by coding type: 1 I, 2 P, 3 B
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    // picture_coding_type: the 3 bits after the 10-bit temporal reference.
    uint32_t coding_type = 0;
    for (size_t i = cuts[k]; i + 6 <= cuts[k + 1]; ++i) {
      if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0x00) {
        coding_type = (es[i + 5] >> 3) & 7u;
        break;
      }
    }
    codec::VideoFrame f;
    const int r = codec::video_decode(kSlot, 1, es.data() + cuts[k], static_cast<uint32_t>(cuts[k + 1] - cuts[k]), &f);
    if (r != 1) continue;
    ASSERT_GE(coding_type, 1u) << "unit " << k;
    ASSERT_LE(coding_type, 3u) << "unit " << k;
    EXPECT_EQ(static_cast<uint32_t>(f.type), coding_type) << "unit " << k;
    ++decoded[coding_type];
  }
  codec::video_release(kSlot);
  // The stream holds I and P pictures only.
  EXPECT_GE(decoded[1], 5u);
  EXPECT_GE(decoded[2], 80u);
  EXPECT_EQ(decoded[3], 0u);
}

}  // namespace
