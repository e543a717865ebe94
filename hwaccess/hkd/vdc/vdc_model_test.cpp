// The decoder model plays real streams for the decoder host: it parses the
// PES bytes it reads from its FIFO, raises its headers and decodes every
// picture the host orders into the frame buffer the host names. The tests'
// stream reader and ffprobe check what it reported; ffmpeg's decode checks
// the pictures in the frame store.
#include <gtest/gtest.h>

#include <string>

#include "hwaccess/hkd/vdc/testing/vdc_harness.h"
#include "platform/chip/models/mpeg_model.h"

namespace vdctest {
namespace {

const std::string kAtsc = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";

class ModelPlays : public Harness {};

TEST_F(ModelPlays, TheAtscStreamSmoke) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, 0x31, &stream));
  start(3, true, true);
  feed(stream.pes);
  EXPECT_TRUE(refresh_until(89, 90, 2000)) << shown().size() << " shown, " << chip::mpeg_model_picture_count(kPhys)
                                           << " headers";
  if (getenv("VDC_TAP")) printf("%s\n", hkdtest::tap_text().c_str());
  const chip::MpegModelStats st = chip::mpeg_model_stats(kPhys);
  EXPECT_EQ(st.pictures, 90u);
  EXPECT_EQ(st.stored, 89u);
  for (uint32_t i = 0; i < chip::mpeg_model_picture_count(kPhys); ++i) {
    chip::MpegPictureReport r{};
    ASSERT_TRUE(chip::mpeg_model_picture(kPhys, i, &r));
    SCOPED_TRACE(i);
    printf("%u: status %x word %x pts %llu raw %u order %x errors %x stored %d\n", i, r.status, r.regs.picture,
           (unsigned long long)r.pts, r.raw_position, r.order, r.errors, r.stored);
    EXPECT_EQ(r.regs.picture, stream.pictures[i].regs.picture);
    EXPECT_EQ(r.regs.sequence, stream.pictures[i].regs.sequence);
    EXPECT_EQ(r.status, stream.pictures[i].status);
    EXPECT_EQ(r.pts, stream.pictures[i].pts);
  }
}

}  // namespace
}  // namespace vdctest
