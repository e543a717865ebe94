// The "_IMG" picture loader: a test picture from ffmpeg loaded in blocks
// into a video overlay's surface equals ffmpeg's own NV12 conversion line
// by line; headers that do not describe a picture that fits are refused
// and nothing is written around the destination.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/chiplib/overlay/ovl_img.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;
using Bytes = std::vector<uint8_t>;

// These tests feed the loader built pictures and check what lands in the surface. The fixture
// opens one video overlay and sets aside a buffer with the surface in the middle and guard bytes
// on both sides, prefilled so that a stray write shows. header() builds the 32-byte file header,
// load() passes a file on as one start call and as many next calls as it takes, and the tests then
// compare surface bytes, return codes and reported sizes. The first test needs ffmpeg on the path,
// which makes both the input picture and the reference.
constexpr uint32_t kW = 720, kH = 480, kPitch = 768;
// 768 bytes of pitch times 720 lines: 480 of luma and 240 of interleaved chroma.
constexpr uint32_t kSurface = 552960;
constexpr uint32_t kGuard = 64;
constexpr uint8_t kFill = 0xA5;
// Four picture lines of 720 bytes, but the header takes 32 bytes of the first block. That block
// ends 688 bytes into the fourth line, so the loader has to carry a partial line from call to
// call.
constexpr uint32_t kBlock = 2880;

// Collects the command's standard output until it closes. The exit status is dropped and a failed
// popen gives an empty result, so callers must check the size of what they get.
Bytes run(const std::string& cmd) {
  Bytes out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

// Writes byte by byte, low byte first, because the header's fields sit at odd offsets. A negative
// value keeps its two's complement: -2 becomes FE FF.
void put16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes header(int format, int bpp, int width, int height, uint32_t u, uint32_t v) {
  Bytes h(kImgHeaderBytes, 0);
  // Five bytes, so the terminating zero is copied too and belongs to the signature; the format
  // field follows at offset 5.
  std::memcpy(h.data(), "_IMG", 5);
  put16(&h[5], format);
  put16(&h[7], bpp);
  put16(&h[9], width);
  put16(&h[11], height);
  put32(&h[13], u);
  put32(&h[17], v);
  return h;
}

class OvlImage : public OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    h_ = open(HWL_OVL_V0SCALE);
    // Refilled for each test, so a byte that differs from kFill was written during that test.
    memory_.assign(kSurface + 2 * kGuard, kFill);
  }
  void TearDown() override {
    // The handle is closed while the base fixture still stands, the reverse of SetUp.
    HwlOvl_Close(h_);
    OverlayBoard::TearDown();
  }
  uint8_t* surface() { return memory_.data() + kGuard; }
  // Hands the file over as the tuning server does: the first block with
  // the header, then the rest, in blocks of 2,880 bytes.
  int load(const Bytes& file) {
    const uint32_t first = file.size() < kBlock ? static_cast<uint32_t>(file.size()) : kBlock;
    int r = HwlOvl_LoadIMGStart(h_, file.data(), first, surface(), kSurface);
    // Stops at the first refusal and returns its code. The 518,432-byte planar file takes 181
    // calls, the last with only 32 bytes.
    for (size_t at = first; r == 0 && at < file.size(); at += kBlock) {
      const size_t n = file.size() - at < kBlock ? file.size() - at : kBlock;
      r = HwlOvl_LoadIMGNext(h_, file.data() + at, static_cast<uint32_t>(n));
    }
    return r;
  }
  bool guards_intact() const {
    for (uint32_t i = 0; i < kGuard; ++i) {
      if (memory_[i] != kFill || memory_[kGuard + kSurface + i] != kFill) return false;
    }
    return true;
  }
  // Looks at the whole buffer, guards included, so it is stricter than guards_intact().
  bool surface_untouched() const {
    for (uint8_t b : memory_) {
      if (b != kFill) return false;
    }
    return true;
  }
  HWL_HANDLE h_ = nullptr;
  Bytes memory_;
};

TEST_F(OvlImage, PlanarPictureLoadsAsInterleavedChromaAtTheSurfacePitch) {
  // A writable array, since mkdtemp replaces the X's in place.
  char dir[] = "/tmp/ovl_img_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string yuv = std::string(dir) + "/frame.yuv";
  const std::string quiet = "ffmpeg -hide_banner -loglevel error -y ";
  run(quiet + "-f lavfi -i testsrc=size=720x480 -frames:v 1 -pix_fmt yuv420p -f rawvideo " + yuv);
  const Bytes planar = run("cat " + yuv);
  // Converted from the same planar file the loader gets, so the two differ only in how chroma is
  // laid out.
  const Bytes nv12 = run(quiet + "-f rawvideo -pix_fmt yuv420p -s 720x480 -i " + yuv + " -pix_fmt nv12 -f rawvideo -");
  run("rm -rf " + std::string(dir));
  ASSERT_EQ(planar.size(), kW * kH * 3 / 2) << "ffmpeg is needed";
  ASSERT_EQ(nv12.size(), planar.size());

  // The offsets count from the end of the header: U starts after 720 * 480 = 345,600 luma bytes, V
  // another 360 * 240 = 86,400 bytes later.
  Bytes file = header(kImgPlanar420, 1, kW, kH, 345600, 432000);
  file.insert(file.end(), planar.begin(), planar.end());
  uint32_t size = 0, alignment = 0, format = 0;
  ASSERT_EQ(HwlOvl_ReadIMGHeader(h_, file.data(), &size, &alignment, &format), 0);
  EXPECT_EQ(size, kSurface);
  EXPECT_EQ(alignment, 2048u);
  EXPECT_EQ(format, 13u);

  ASSERT_EQ(load(file), 0);
  // The reference is packed at 720 bytes a line, the surface advances by 768; the 48 bytes between
  // must keep the fill.
  for (uint32_t line = 0; line < kH * 3 / 2; ++line) {
    ASSERT_EQ(std::memcmp(surface() + line * kPitch, nv12.data() + line * kW, kW), 0) << "line " << line;
    for (uint32_t x = kW; x < kPitch; ++x) ASSERT_EQ(surface()[line * kPitch + x], kFill) << "pad of line " << line;
  }
  EXPECT_TRUE(guards_intact());

  // Drops what was recorded during the load, so the single message counted below comes from the
  // end call.
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_LoadIMGEnd(h_), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SET_INDEX).size(), 1u);
}

TEST_F(OvlImage, HeadersThatDoNotFitAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    Bytes head;
  } cases[] = {
      {"bytes_per_pixel 0", header(kImgPlanar420, 0, kW, kH, 345600, 432000)},
      {"width 0", header(kImgPlanar420, 1, 0, kH, 345600, 432000)},
      {"negative height", header(3, 1, kW, -2, 0, 0)},
      {"u_offset past the data", header(kImgPlanar420, 1, kW, kH, 518400, 432000)},
      {"v_offset past the data", header(kImgPlanar420, 1, kW, kH, 345600, 600000)},
      {"height 30,000", header(3, 1, kW, 30000, 0, 0)},
      {"unknown format 5", header(5, 1, kW, kH, 0, 0)},
  };
  // Differs from kFill, so picture bytes copied despite a refusal would show.
  Bytes data(kBlock * 4, 0x3C);
  for (auto& c : cases) {
    Bytes file = c.head;
    file.insert(file.end(), data.begin(), data.end());
    EXPECT_EQ(load(file), HWL_ERROR_BAD_PARAMETER) << c.what;
    EXPECT_TRUE(surface_untouched()) << c.what;
  }
  EXPECT_TRUE(console_.contains("unknown format_id=5\n"));
  Bytes bad = header(3, 1, kW, kH, 0, 0);
  // Breaks only the signature's terminating zero.
  bad[4] = '!';
  EXPECT_EQ(HwlOvl_LoadIMGStart(h_, bad.data(), kImgHeaderBytes, surface(), kSurface), HWL_ERROR_BAD_PARAMETER);

  // A picture that fits exactly, then more data than it has: the excess is dropped.
  const uint32_t lines = kSurface / kPitch;
  Bytes fits = header(3, 1, kW, static_cast<int>(lines), 0, 0);
  // Three lines more than the 720 that fit, 2,160 bytes in all.
  Bytes pixels(kW * (lines + 3), 0x5A);
  fits.insert(fits.end(), pixels.begin(), pixels.end());
  ASSERT_EQ(load(fits), 0);
  // The last picture byte of the last line, offset 719 * 768 + 719.
  EXPECT_EQ(surface()[(lines - 1) * kPitch + kW - 1], 0x5A);
  EXPECT_TRUE(guards_intact());
}

TEST_F(OvlImage, GraphicsOverlaysTakeNoPlanarFormats) {
  HWL_HANDLE g = open(HWL_OVL_GR0);
  const Bytes h17 = header(kImgPlanar420, 1, kW, kH, 345600, 432000);
  // Starts at 1 so that the 0 expected after the refusal proves the call wrote it.
  uint32_t size = 1, alignment = 0, format = 0;
  EXPECT_EQ(HwlOvl_ReadIMGHeader(g, h17.data(), &size, &alignment, &format), HWL_OVL_ERROR_IMG_FORMAT);
  EXPECT_EQ(size, 0u);
  const Bytes h5 = header(5, 2, 100, 10, 0, 0);
  ASSERT_EQ(HwlOvl_ReadIMGHeader(g, h5.data(), &size, &alignment, &format), 0);
  EXPECT_EQ(format, 0u);
  EXPECT_EQ(alignment, 32u) << "pixel-format code 0";
  // The width of 100 counts as 128 pixels of two bytes, over ten lines: 2,560 bytes.
  EXPECT_EQ(size, 2u * 128 * 10);
  // The video overlay takes format 5 at two bytes per pixel, though the refusal test sees it
  // turned down at one.
  ASSERT_EQ(HwlOvl_ReadIMGHeader(h_, h5.data(), &size, &alignment, &format), 0);
  EXPECT_EQ(format, 6u);
  EXPECT_EQ(alignment, 2048u) << "format 6: 1,024 per byte of a pixel";
  HwlOvl_Close(g);
}

}  // namespace
