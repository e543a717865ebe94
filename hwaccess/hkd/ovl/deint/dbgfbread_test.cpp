// The frame-buffer tuning read: the overlay parser's FB_TUNE over the unit's
// last shown picture (layout 1, progressive and interlaced), ffmpeg's
// testsrc picture packed in the 10-bit layout 3 against numpy's figures on
// the unpacked samples, the other layouts, and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"

namespace ovlk {
namespace {

// Tests the frame-buffer read from two sides: through the overlay parser and the chip library, and
// by direct calls to DbgFBRead and priv_GetBytes in kernel context. For the parser tests show puts
// a picture in video memory and makes it unit 0's shown one, rectangle sends the two setting
// commands, and tune sends a command and returns the reply. In a reply word 0 is the proxy, word 1
// the command, words 2 to 7 the results, word 8 the status and word 9 the kernel's mark.
constexpr uint32_t kW = 64, kH = 32, kPitch = 64;

// The rectangle lives in the kernel's array and not in this fixture, so a test sets its own before
// it expects a measurement.
class FbTune : public OvlBoard {
 protected:
  // Unit 0's last shown picture: two field descriptors of the unit's own
  // slots whose surface (format 16, 64 x 32) has its planes in video memory,
  // every luma byte `luma`, every chroma byte `chroma` (second field:
  // luma2); the picture structure.
  void show(uint8_t structure, uint8_t luma = 128, uint8_t chroma = 128, uint8_t luma2 = 128, uint32_t format = 16) {
    uint8_t *y1 = nullptr, *c1 = nullptr, *y2 = nullptr, *c2 = nullptr;
    // Both fields get planes of their own even for a progressive picture, which is read from the
    // first pair alone.
    const uint32_t oy1 = video_block(kPitch * kH, &y1), oc1 = video_block(kPitch * kH, &c1);
    const uint32_t oy2 = video_block(kPitch * kH, &y2), oc2 = video_block(kPitch * kH, &c2);
    std::memset(y1, luma, kPitch * kH);
    std::memset(c1, chroma, kPitch * kH);
    std::memset(y2, luma2, kPitch * kH);
    std::memset(c2, chroma, kPitch * kH);
    disptest::kernel([&] {
      OvlhkiOverlayState& s = unit(0);
      for (uint32_t f = 0; f < 2; ++f) {
        OvlFieldDescriptor& d = s.FieldDescriptors[10 + f];
        std::memset(&d.Surface, 0, sizeof d.Surface);
        // Words 5 and 13 take the luma and chroma offsets in video memory. Words 10 and 11 are the
        // two pitches, both 64 here.
        uint32_t* w = d.Surface.words;
        w[1] = kW;
        w[2] = kH;
        w[3] = format;
        w[5] = f ? oy2 : oy1;
        w[10] = kPitch;
        w[11] = kPitch;
        w[13] = f ? oc2 : oc1;
        d.Picture.surface = &d.Surface;
        s.ShownField[f] = &d.Picture;
      }
      s.ShownStructure = structure;
      return 0;
    });
  }
  // FB_TUNE with a request record: the 11 words replied.
  std::vector<uint32_t> tune(std::vector<uint32_t> request, uint32_t proxy = 0) {
    // Up to seven request words follow the proxy. The rest start at zero, so a status or mark in
    // words 8 and 9 can only have come from the kernel.
    std::vector<uint32_t> w(11, 0);
    w[0] = proxy;
    for (size_t i = 0; i < request.size() && i < 7; ++i) w[1 + i] = request[i];
    // Exactly one notice is expected for this request, so those of earlier requests must be gone
    // first.
    forget();
    EXPECT_EQ(parse(0, ovlhki::OVL_HKI_FB_TUNE, w), 0u);
    const std::vector<Notice> n = notices();
    EXPECT_EQ(n.size(), 1u);
    return n.empty() ? std::vector<uint32_t>() : n[0].payload;
  }
  // Setting a rectangle succeeds whatever its figures are; one that is empty or outside the
  // picture is refused when it is measured.
  void rectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    EXPECT_EQ(tune({0x20, w, h})[8], 0u);
    EXPECT_EQ(tune({0x21, x, y})[8], 0u);
  }
};

TEST_F(FbTune, TheAverageOfAFlatGreyRectangleIs128InSixteenSixteen) {
  show(3);
  rectangle(8, 4, 4, 2);
  // The three marks must be overwritten by the averages.
  const std::vector<uint32_t> r = tune({0, 0xAA, 0xBB, 0xCC});
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[2], 0x800000u) << "luma";
  EXPECT_EQ(r[3], 0x800000u);
  EXPECT_EQ(r[4], 0x800000u);
  EXPECT_EQ(r[8], 0u) << "no error";
  EXPECT_EQ(r[9], 1u) << "set by the kernel";
  // Two calls set the rectangle and one measured it.
  EXPECT_EQ(trace_count("OVL_HKI_FB_TUNE called\n"), 3u);
  // One pixel: equal minima and maxima.
  rectangle(0, 0, 1, 1);
  const std::vector<uint32_t> m = tune({1});
  // The minima of luma and both chroma samples come first, then the maxima in the same order.
  EXPECT_EQ(std::vector<uint32_t>(m.begin() + 2, m.begin() + 8), (std::vector<uint32_t>{128, 128, 128, 128, 128, 128}));
}

TEST_F(FbTune, TheChipLibrarysFrameBufferProbeMeasuresThroughTheKernel) {
  HWL_HANDLE h = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(h, nullptr);
  show(3);
  auto probe = [&](std::vector<uint32_t> params, int expect) {
    OvlFbProbe p = {};
    p.command = 0;  // the frame-buffer read's proxy
    for (size_t i = 0; i < params.size(); ++i) p.params[i] = params[i];
    EXPECT_EQ(HwlOvl_FBProxy(h, &p), expect);
    return p;
  };
  // The same 4 by 2 rectangle at 8, 4 as in the parser test. The probe's results start at
  // params[1], where the notice has them from word 2.
  probe({0x20, 4, 2}, 0);
  probe({0x21, 8, 4}, 0);
  const OvlFbProbe average = probe({0}, 0);
  EXPECT_EQ(average.params[1], 0x800000u);
  EXPECT_EQ(average.params[2], 0x800000u);
  EXPECT_EQ(average.params[3], 0x800000u);
  // An empty rectangle: the kernel's status 2, the probe's failure.
  probe({0x20, 4, 0}, 0);
  probe({0}, HWL_ERROR_START_FAILED);
}

TEST_F(FbTune, InterlacedPicturesTakeFrameLinesFromTheirFields) {
  struct Case {
    uint8_t structure;
    uint32_t y;
    uint32_t luma;
  };
  for (const Case& c : {Case{0, 0, 100}, Case{0, 1, 200}, Case{1, 2, 100}, Case{2, 0, 200}, Case{2, 5, 100}}) {
    show(c.structure, 100, 128, 200);
    rectangle(3, c.y, 2, 1);
    const std::vector<uint32_t> r = tune({1});
    EXPECT_EQ(r[2], c.luma) << "structure " << int(c.structure) << " line " << c.y;
    EXPECT_EQ(r[5], c.luma);
  }
  // Two lines of an interlaced picture: one of each field.
  show(0, 100, 128, 200);
  rectangle(0, 0, 4, 2);
  EXPECT_EQ(tune({0})[2], 150u << 16);
}

TEST_F(FbTune, AnEmptyRectangleOrOneOutsideThePictureIsRefusedAndChangesNoWord) {
  show(3);
  struct Case {
    uint32_t x, y, w, h;
  };
  // The picture is 64 by 32: 40 + 32 passes its right edge and 31 + 2 its bottom. The figures of
  // 65535 are the largest the 16-bit masks let through.
  for (const Case& c : {Case{0, 0, 4, 0}, Case{0, 0, 0, 2}, Case{40, 0, 32, 2}, Case{0, 31, 4, 2},
                        Case{0, 0, 65535, 65535}, Case{65535, 65535, 1, 1}}) {
    rectangle(c.x, c.y, c.w, c.h);
    for (uint32_t command : {0u, 1u}) {
      // Six marks fill the words a minimum and maximum reply would use, so a result written before
      // the refusal would show.
      const std::vector<uint32_t> r = tune({command, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
      ASSERT_EQ(r.size(), 11u);
      EXPECT_EQ(std::vector<uint32_t>(r.begin() + 2, r.begin() + 8),
                (std::vector<uint32_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}))
          << c.x << "," << c.y << " " << c.w << "x" << c.h;
      EXPECT_EQ(r[8], 2u);
    }
  }
  // Six rectangles with two commands each make twelve refusals.
  EXPECT_GE(trace_count("Got error 2 from DbgFBRead\n"), 12u);
}

TEST_F(FbTune, WithoutAPictureOrProxyTheRequestComesBackAsSent) {
  // No picture shown yet.
  std::vector<uint32_t> r = tune({0, 5, 6, 7});
  // Words 8 and 9 stay zero: neither an error nor the kernel's mark is set when there is no
  // picture to read.
  EXPECT_EQ(r, (std::vector<uint32_t>{0, 0, 5, 6, 7, 0, 0, 0, 0, 0, 0}));
  show(3);
  r = tune({0x20, 4, 4}, 3);
  EXPECT_EQ(r, (std::vector<uint32_t>{3, 0x20, 4, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(trace_count("Invalid FB Proxy ID!\n"), 1u);
  // Unit 2 keeps no shown picture: unchanged.
  std::vector<uint32_t> w(11, 0);
  w[1] = 0x20;
  forget();
  ASSERT_EQ(parse(2, ovlhki::OVL_HKI_FB_TUNE, w), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, w);
  // Another surface format is reported and still read.
  rectangle(0, 0, 2, 2);
  // The rectangle was set while format 16 was still shown, so the single message counted below
  // belongs to the measurement.
  show(3, 128, 128, 128, 12);
  r = tune({0});
  // Status 1 comes together with a valid average here, unlike status 2, which leaves the result
  // words alone.
  EXPECT_EQ(r[8], 1u);
  EXPECT_EQ(r[2], 0x800000u);
  EXPECT_EQ(trace_count("Invalid surface format!\n"), 1u);
  // Another command: refused.
  EXPECT_EQ(tune({7})[8], 2u);
}

// ---- The read itself -------------------------------------------------------------------------

// ffmpeg's testsrc in 10-bit 4:2:2, packed as layout 3 at pitches of 128
// bytes (96 samples a line), against numpy on the unpacked planes.
TEST_F(FbTune, LayoutThreeOfFfmpegsTestsrcGivesNumpysFigures) {
  const std::vector<uint8_t> raw = ffmpeg_frame("testsrc=size=64x32", "", "yuv422p10le");
  ASSERT_EQ(raw.size(), 8192u);
  std::vector<uint16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), raw.size());
  const uint16_t* Y = s.data();
  // The planes follow each other: 2048 luma samples, then 1024 U and 1024 V, since chroma has half
  // the width and the full height.
  const uint16_t* U = Y + kW * kH;
  const uint16_t* V = U + kW / 2 * kH;
  // A line has room for 96 samples but uses 64, so a mix-up of width and pitch would move the
  // samples.
  constexpr uint32_t P = 128, Q = 128;
  uint8_t *luma = nullptr, *chroma = nullptr;
  const uint32_t ol = video_block(P * kH, &luma), oc = video_block(Q * kH, &chroma);
  // Starts at zero because the samples are put in with OR.
  std::vector<uint32_t> lw(P * kH / 4, 0), cw(Q * kH / 4, 0);
  for (uint32_t n = 0; n < kH; ++n) {
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t sample = n * (3 * P / 4) + x;
      lw[sample / 3] |= static_cast<uint32_t>(Y[n * kW + x]) << (20 - 10 * (sample % 3));
    }
    for (uint32_t pair = 0; pair < kW / 2; ++pair) {
      // Counts chroma in single samples, two to a pair, so that t / 6 finds the eight-byte group
      // and t % 6 / 2 the pair in it.
      const uint32_t t = n * (3 * Q / 4) + 2 * pair;
      uint32_t* g = &cw[2 * (t / 6)];
      const uint32_t u = U[n * kW / 2 + pair], v = V[n * kW / 2 + pair];
      switch (t % 6 / 2) {
        case 0: g[0] |= u << 20 | v << 10; break;
        case 1:
          g[0] |= u;
          g[1] |= v << 20;
          break;
        default: g[1] |= u << 10 | v; break;
      }
    }
  }
  std::memcpy(luma, lw.data(), P * kH);
  std::memcpy(chroma, cw.data(), Q * kH);
  const std::string path = scratch_file("testsrc-64x32.yuv422p10le", raw);
  struct Rect {
    uint32_t x, y, w, h;
  };
  // Two of the rectangles start at an odd x, in the middle of a chroma pair; the other covers the
  // whole picture.
  for (const Rect& rc : {Rect{5, 3, 20, 10}, Rect{0, 0, 64, 32}, Rect{33, 17, 7, 9}}) {
    std::ostringstream program;
    // V is printed before U because the read returns its second chroma sample first. Columns of
    // chroma are doubled so that both pixels of a pair see the same value, and // rounds down as
    // the kernel's integer division does.
    program << "import numpy as n\n"
               "s=n.fromfile(\""
            << path
            << "\", n.uint16).astype(n.int64)\n"
               "Y=s[:2048].reshape(32,64); U=s[2048:3072].reshape(32,32).repeat(2,1); "
               "V=s[3072:].reshape(32,32).repeat(2,1)\n"
               "r=(slice("
            << rc.y << "," << rc.y + rc.h << "), slice(" << rc.x << "," << rc.x + rc.w
            << "))\n"
               "a="
            << rc.w * rc.h
            << "\n"
               "print(*[p[r].sum()*65536//a for p in (Y,V,U)], *[p[r].min() for p in (Y,V,U)], *[p[r].max() for p in "
               "(Y,V,U)])";
    std::istringstream out(python(program.str()));
    std::vector<uint32_t> want;
    for (uint32_t v; out >> v;) want.push_back(v);
    ASSERT_EQ(want.size(), 9u) << program.str();
    disptest::kernel([&] {
      uint32_t req[7] = {0x20, rc.w, rc.h};
      EXPECT_EQ(DbgFBRead(1, req, info()->fb_base, 3, 0, 3, ol, P, Q, oc, 0, 0, 0, 0), 0u);
      req[0] = 0x21;
      req[1] = rc.x;
      req[2] = rc.y;
      EXPECT_EQ(DbgFBRead(1, req, info()->fb_base, 3, 0, 3, ol, P, Q, oc, 0, 0, 0, 0), 0u);
      // The averages will overwrite req[1] to req[3], but the rectangle was stored by the two
      // calls above and serves the next command too.
      req[0] = 0;
      EXPECT_EQ(DbgFBRead(1, req, info()->fb_base, 3, 0, 3, ol, P, Q, oc, 0, 0, 0, 0), 0u);
      EXPECT_EQ(std::vector<uint32_t>(req + 1, req + 4), std::vector<uint32_t>(want.begin(), want.begin() + 3))
          << "averages " << rc.x << "," << rc.y;
      req[0] = 1;
      EXPECT_EQ(DbgFBRead(1, req, info()->fb_base, 3, 0, 3, ol, P, Q, oc, 0, 0, 0, 0), 0u);
      EXPECT_EQ(std::vector<uint32_t>(req + 1, req + 7), std::vector<uint32_t>(want.begin() + 3, want.end()))
          << "minima and maxima";
      return 0;
    });
  }
}

TEST_F(FbTune, TheByteLayoutsFindTheirChromaPairs) {
  uint8_t* mem = nullptr;
  const uint32_t base = video_block(4096, &mem);
  // The second term keeps the pattern from repeating after 256 bytes, so an address wrong by that
  // much still shows.
  for (uint32_t i = 0; i < 4096; ++i) mem[i] = static_cast<uint8_t>(i * 13 + i / 256);
  // The two pitches differ, so using one for the other would read a wrong byte.
  const uint32_t P = 64, Q = 32, chroma = base + 2048;
  struct Case {
    uint32_t layout, x, n;
    uint32_t luma_at, chroma0_at;
  };
  // clang-format off
  const Case cases[] = {
      {0, 5, 0, 5, 4},               // m = 0
      {0, 5, 1, 64 + 5, 2 * 32 + 4},  // m = 2
      {0, 2, 5, 5 * 64 + 2, 6 * 32 + 2},  // m = 2 (2 + 1) = 6
      {1, 7, 3, 3 * 64 + 7, 3 * 32 + 6},
      {2, 7, 3, 3 * 64 + 7, 3 * 32 + 14},
  };
  // clang-format on
  disptest::kernel([&] {
    for (const Case& c : cases) {
      uint32_t y = 0, c1 = 0, c0 = 0;
      priv_GetBytes(0, c.x, c.n, base, chroma, P, Q, 0, 0, c.layout, &y, &c1, &c0, info()->fb_base);
      EXPECT_EQ(y, mem[c.luma_at]) << "layout " << c.layout;
      EXPECT_EQ(c0, mem[2048 + c.chroma0_at]) << "layout " << c.layout;
      EXPECT_EQ(c1, mem[2048 + c.chroma0_at + 1]) << "layout " << c.layout;
    }
    // Presets whose sum of 24 survives only if the outputs are left alone.
    uint32_t y = 7, c1 = 8, c0 = 9;
    priv_GetBytes(0, 0, 0, base, chroma, P, Q, 0, 0, 4, &y, &c1, &c0, info()->fb_base);
    EXPECT_EQ(y + c1 + c0, 24u) << "an unknown layout leaves the outputs";
    uint32_t req[7] = {0x20, 2, 2};
    EXPECT_EQ(DbgFBRead(0, nullptr, info()->fb_base, 3, 0, 1, base, P, Q, chroma, 0, 0, 0, 0), 1u);
    // A size must be stored first: an empty rectangle is refused with the same 2 before the tiled
    // check is reached.
    EXPECT_EQ(DbgFBRead(0, req, info()->fb_base, 3, 0, 1, base, P, Q, chroma, 0, 0, 0, 0), 0u);
    req[0] = 0;
    EXPECT_EQ(DbgFBRead(0, req, info()->fb_base, 3, 1, 1, base, P, Q, chroma, 0, 0, 0, 0), 2u) << "tiled";
    // Overlay 3 is one past the three rectangles the read keeps.
    EXPECT_EQ(DbgFBRead(3, req, info()->fb_base, 3, 0, 1, base, P, Q, chroma, 0, 0, 0, 0), 2u) << "no such unit";
    return 0;
  });
  EXPECT_EQ(trace_count("priv_GetBytes: Unsupported surface format!\n"), 1u);
  EXPECT_EQ(trace_count("DbgFBRead: No tiled surface support!\n"), 1u);
}

}  // namespace
}  // namespace ovlk
