// Overlay window geometry, source surfaces and the graphics planes'
// register writers on the display's board: chip registers through the
// chip model, video-overlay messages through the scripted engine, the
// register lists through the kernel frame, which answers them when the
// test raises the display's vertical blank.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_device.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;

// The width has to stay below 32, because shifting 1u by 32 is undefined. mask(5, 23) gives
// 0x0FFFFFE0, that is bits 5 to 27.
constexpr uint32_t mask(uint32_t lo, uint32_t width) { return ((1u << width) - 1) << lo; }
uint32_t field(uint32_t reg, uint32_t lo, uint32_t width) { return (chip::reg_peek(reg) & mask(lo, width)) >> lo; }

// A progressive 1920 x 1080 timing at scale 1.0 with its active area from 0.
DispCrtcInfo full_hd_timing(uint32_t mode) {
  // Value-initialisation zeroes every member not set below. Totals and active ends are last
  // indices: 0 to 1919 is 1920 pixels. 2199 and 1124 stand for 2200 x 1125 clocks a frame, which
  // at 60 frames a second gives the 148,500,000 in dto_rate.
  DispCrtcInfo t{};
  t.h_total = 2199;
  t.v_total = 1124;
  t.h_active_start = 0;
  t.v_active_start = 0;
  t.h_active_end = 1919;
  t.v_active_end = 1079;
  t.encoder_scale = 1.0f;
  t.mode_index = mode;
  t.dto_rate = 148500000;
  return t;
}

// Fixture for the tests that need an overlay on a running display, or the plane state behind it.
// Numbering differs between the helpers: state(), record() and plane() take 1 for the first entry,
// while the shared timing array takes 0 for the same display.
class OvlGeometry : public OverlayBoard {
 protected:
  // An overlay connected to display 1, whose timing is `t`.
  HWL_HANDLE connected(uint32_t name, const DispCrtcInfo& t) {
    // GoogleTest builds a new fixture object for each test, so the display is made on the first
    // call in a test and reused by a second connected() in that test.
    if (!display_) display_ = display_with_mode(1);
    HWL_HANDLE h = open(name);
    // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
    // function that returns a handle.
    EXPECT_EQ(HwlOvl_Connect(h, HWL_DISP, display_), 0) << console_.text();
    // Timing and mode index go in after the connect, so that the test's values stand whatever the
    // connect stored there.
    shared()->timing[0] = t;
    state(1)->mode_index = t.mode_index;
    // Messages sent while opening and connecting are dropped, because tests count the messages of
    // the call under test exactly.
    ovltest::clear_messages();
    return h;
  }
  OvlGrPlane* plane(uint32_t name) { return Ovl_GrPlane(shared(), name); }

  HWL_HANDLE display_ = nullptr;
};

// The far corners are inclusive, and only the horizontal one carries an extra half pixel: left 100
// and width 200 give 100 + 200 - 1 + 0.5 = 299.5, while top 0 and height 50 give 49. Clipping
// comes after that, so a one-pixel window at 1919 ends at 1919 and not at 1919.5.
TEST(OvlConvert, CornersStartsAndClipping) {
  const DispCrtcInfo t = full_hd_timing(HWL_VIDEO_FMT_HD_720P);
  struct Case {
    HWL_RECT r;
    int result;
    float x0, x1, y0, y1;
  };
  // HWL_RECT lists top, left, height, width, so {0, 100, 50, 200} starts at x = 100. The corner
  // values in the two refused rows are never compared.
  const Case cases[] = {
      {{0, 100, 50, 200}, 0, 100.0f, 299.5f, 0.0f, 49.0f},
      {{1079, 1919, 1, 1}, 0, 1919.0f, 1919.0f, 1079.0f, 1079.0f},  // the start on the active end
      {{0, 1920, 1, 1}, HWL_OVL_ERROR_BAD_START, 1920.0f, 0, 0, 0},
      {{1080, 0, 1, 1}, HWL_OVL_ERROR_BAD_START, 0, 0, 1080.0f, 0},
      {{1000, 1800, 200, 300}, 0, 1800.0f, 1919.0f, 1000.0f, 1079.0f},  // both ends clipped
  };
  for (const Case& c : cases) {
    // No expected corner is negative, so an output that the conversion fails to write shows up as
    // -1.
    float x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    EXPECT_EQ(ConvertLogToPhys(&x0, &x1, &y0, &y1, &t, &c.r), c.result) << c.r.left << "," << c.r.top;
    if (c.result != 0) continue;
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y0, c.y0);
    EXPECT_EQ(y1, c.y1);
  }
}

// Follows one window through the plane's software state, its register copy, the chip registers and
// back through the getter, then checks that refusals leave the accepted window standing.
TEST_F(OvlGeometry, AGraphicsWindowReachesThePlaneRegisters) {
  HWL_HANDLE h = connected(HWL_OVL_GR0, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  const HWL_RECT r{0, 100, 50, 200};
  ASSERT_EQ(OvlSetDstWindow(h, shared(), record(1), &r, 0), 0) << console_.text();
  // The software state keeps inclusive ends: 299.5 is truncated to 299. The register copy and the
  // registers hold one more, 300 for the right edge and 50 for the bottom.
  EXPECT_EQ(plane(1)->dst_left, 100u);
  EXPECT_EQ(plane(1)->dst_right, 299u);
  EXPECT_EQ(plane(1)->state.DstRight, 300u) << "the register copy";
  EXPECT_EQ(plane(1)->dst_bottom, 49u);
  EXPECT_EQ(field(0x100C, 0, 14), 100u);
  EXPECT_EQ(field(0x1010, 0, 14), 300u);
  EXPECT_EQ(field(0x1010, 16, 11), 50u);
  HWL_RECT back{};
  // A start value other than 0 proves that the getter wrote the 0 expected below.
  uint32_t aspect = 9;
  ASSERT_EQ(OvlGetDstWindow(h, shared(), record(1), &back, &aspect), 0);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0)
      << back.top << " " << back.left << " " << back.height << " " << back.width;
  EXPECT_EQ(aspect, 0u);

  // The start at 100 is valid here, so the refusal can come only from the width of 0.
  const HWL_RECT empty{0, 100, 50, 0};
  EXPECT_EQ(OvlSetDstWindow(h, shared(), record(1), &empty, 0), HWL_OVL_ERROR_TOO_SMALL);
  // The active area ends at 1919, so a start at 1921 is refused outright, unlike a window that
  // starts inside and runs over the end, which is clipped.
  const HWL_RECT outside{0, 1921, 10, 10};
  EXPECT_EQ(OvlSetDstWindow(h, shared(), record(1), &outside, 0), HWL_OVL_ERROR_BAD_START);
  EXPECT_EQ(plane(1)->dst_left, 100u) << "a refused window changes nothing";
  EXPECT_TRUE(ovltest::messages().empty()) << "graphics windows send no overlay message";

  // GR1 is opened but never connected. The rectangle is the one accepted above, so the missing
  // connection alone causes the refusal.
  HWL_HANDLE other = open(HWL_OVL_GR1);
  EXPECT_EQ(OvlSetDstWindow(other, shared(), record(2), &r, 0), HWL_ERROR_NOT_CONNECTED);
  // Mode index 0 means that the display has no mode. This check stands last because it takes the
  // mode away from the display the other checks rely on.
  state(1)->mode_index = 0;
  EXPECT_EQ(OvlSetDstWindow(h, shared(), record(1), &r, 0), HWL_ERROR_NO_MODE);
}

// A video window changes no plane state: the setter sends its rectangle to the engine, and the
// getter asks the engine for it and converts the answer by the output's scale.
TEST_F(OvlGeometry, AVideoWindowGoesByMessageAndReadsBackRounded) {
  HWL_HANDLE h = connected(HWL_OVL_V0SCALE, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  // Any nonzero position serves, so that the reset to 0 can be seen.
  record(3)->hv_position[0] = 5;
  const HWL_RECT r{20, 100, 50, 200};
  ASSERT_EQ(OvlSetDstWindow(h, shared(), record(3), &r, 1), 0) << console_.text();
  const auto m = ovltest::messages();
  // The order counts as well as the number: the residual is cleared first, then the window is
  // sent.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].id(), OVL_HKI_SET_HV_RESIDUAL);
  EXPECT_EQ(m[0].payload[0] | m[0].payload[1], 0u);
  EXPECT_EQ(record(3)->hv_position[0], 0) << "the H/V position is reset";
  EXPECT_EQ(m[1].id(), OVL_HKI_SET_DST_WINDOW);
  // The aspect argument comes first, followed by top, left, height and width as in HWL_RECT.
  const uint32_t expect[5] = {1, 20, 100, 50, 200};
  EXPECT_EQ(std::memcmp(m[1].payload, expect, sizeof expect), 0);

  // On a doubled output the engine's physical values halve, rounded.
  shared()->timing[0].encoder_scale = 2.0f;
  // The reply uses the same word order as the set message. Left 301 / 2 = 150.5 becomes 151 and
  // width 401 / 2 = 200.5 becomes 201, where truncation would give 150 and 200. Top and height
  // come back as they are, since the scale acts horizontally only.
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {1, 20, 301, 50, 401});
  HWL_RECT back{};
  uint32_t aspect = 0;
  ASSERT_EQ(OvlGetDstWindow(h, shared(), record(3), &back, &aspect), 0);
  EXPECT_EQ(back.left, 151u);
  EXPECT_EQ(back.width, 201u);
  EXPECT_EQ(back.top, 20u);
  EXPECT_EQ(back.height, 50u);
  EXPECT_EQ(aspect, 1u);
}

// Covers the three outcomes for a 720-pixel source on a DVI mode: a window too narrow even when
// doubled, one wide enough without doubling, and one in between that turns doubling on.
TEST_F(OvlGeometry, APanelOutputDoublesNarrowGraphicsWindows) {
  uint32_t dvi = 0;
  // Takes the first suitable DVI mode from the mode table, so the test does not depend on a fixed
  // index. Index 0 doubles as "none found", which is why the search starts at 1 and the assertion
  // below rejects 0.
  for (uint32_t m = 1; m < kDispModes && !dvi; ++m) {
    if (DispModeKindOf(DispModeWord(m)) == kDispKindDvi && m != 14 && m != 24 && m < 108) dvi = m;
  }
  ASSERT_NE(dvi, 0u);
  HWL_HANDLE h = connected(HWL_OVL_GR0, full_hd_timing(dvi));
  // This is the width the window is measured against. It has to be set by hand, because no source
  // size is programmed in this test.
  plane(1)->src_full_width = 720;
  state(1)->pixel_doubling = 0;
  // 359 is one short of half of 720: doubled, it covers only 718 pixels.
  const HWL_RECT narrow{0, 0, 100, 359};
  EXPECT_EQ(OvlSetDstWindow(h, shared(), record(1), &narrow, 0), HWL_OVL_ERROR_TOO_SMALL);
  const HWL_RECT wide{0, 0, 100, 720};
  ASSERT_EQ(OvlSetDstWindow(h, shared(), record(1), &wide, 0), 0);
  EXPECT_EQ(shared()->pixel_doubling, 0u) << "a window as wide as its source never doubles";
  EXPECT_EQ(plane(1)->dst_right, 719u);
  // 500 is narrower than the 720-pixel source, but doubled it gives 1000, which is enough.
  const HWL_RECT half{0, 10, 100, 500};
  ASSERT_EQ(OvlSetDstWindow(h, shared(), record(1), &half, 0), 0) << console_.text();
  EXPECT_EQ(shared()->pixel_doubling, 1u);
  EXPECT_EQ(plane(1)->dst_left, 21u) << "2 x 10 + (2 x 0 + 1): the window in doubled pixels";
  EXPECT_EQ(plane(1)->dst_right, 1019u) << "21 + 2 x 500 - 2 + 0.5, truncated";
}

// ---- Register writers ------------------------------------------------------------------------------

class OvlWriters : public OvlGeometry {
 protected:
  // Builds a register block with recognisable values. Word 25 is the surface address in units of
  // 128 bytes, and 0x1ABCDE fits its 21-bit register field. Words 38 to 43 feed the registers
  // 0x1900, 0x1918 and 0x191C, which are written in full for a 1920 x 1080 source only.
  GrScalerRegFields fields(uint32_t plane_id, uint32_t width, uint32_t height) {
    GrScalerRegFields f{};
    // The plane id in the block, not the handle, selects the writer: the tests pass blocks for
    // planes 1, 2 and 0 through the same GR0 handle.
    f.word[kGrWPlaneId] = plane_id;
    f.word[kGrWSrcWidth] = width;
    f.word[kGrWSrcHeight] = height;
    f.word[14] = 1;
    f.word[36] = 1;
    f.word[37] = 1;
    f.word[38] = 5;
    f.word[39] = 0x7E0;
    f.word[40] = 0x123;
    f.word[42] = 0x7E0;
    f.word[43] = 0x456;
    f.word[25] = 0x1ABCDE;
    return f;
  }
  // Runs `body` while the display's vertical blank comes again and again,
  // as on a running display: answers whether the body ended.
  template <typename F>
  bool with_vblanks(F body) {
    // The namespace has to be spelled out. Inside the class the bare name finds this member, which
    // would then call itself without end.
    return ovltest::with_vblanks(body);
  }
};

TEST_F(OvlWriters, TheFullHdGroupIsWrittenOnlyForAFullHdSource) {
  HWL_HANDLE h = open(HWL_OVL_GR0);
  // These registers are compared as a whole or expected to stay 0, so they start from 0. 0x1118
  // and 0x1104 are read by field and need no reset.
  for (uint32_t reg : {0x1100u, 0x1900u, 0x1918u, 0x191Cu}) chip::reg_poke(reg, 0);
  GrScalerRegFields f = fields(1, 1280, 720);
  // The last argument 0 asks for an immediate write, so no vertical blank has to be raised here.
  // The flip test passes 1.
  WriteGraphicsRegFields(h, &f, 0);
  EXPECT_EQ(chip::reg_peek(0x1900), 1u) << "only bit 0 of the group";
  EXPECT_EQ(chip::reg_peek(0x1918) | chip::reg_peek(0x191C), 0u);
  EXPECT_EQ(field(0x1100, 4, 1), 0u);
  EXPECT_EQ(field(0x1118, 7, 21), 0x1ABCDEu);
  EXPECT_EQ(field(0x1104, 16, 12), 1280u);

  f = fields(1, 1920, 1080);
  WriteGraphicsRegFields(h, &f, 0);
  // 0x1 + 0x100 + 0x50 = 0x151: two single-bit flags and word 38 in the bits from 4 up.
  EXPECT_EQ(chip::reg_peek(0x1900), 1u | 1u << 8 | 5u << 4);
  // Words 39 and 40 share one register, giving 0x012307E0. Words 42 and 43 share the next in the
  // same way.
  EXPECT_EQ(chip::reg_peek(0x1918), 0x7E0u | 0x123u << 16);
  EXPECT_EQ(chip::reg_peek(0x191C), 0x7E0u | 0x456u << 16);
  EXPECT_EQ(field(0x1100, 4, 1), 1u);

  // Plane 2's writer keeps 0x6920's middle bits; plane 0 writes nothing.
  chip::reg_poke(0x6920, 0xFFFFFFFFu);
  GrScalerRegFields g = fields(2, 100, 100);
  g.word[22] = 0x3;
  g.word[23] = 0x9;
  WriteGraphicsRegFields(h, &g, 0);
  // Starting from all ones shows both effects at once. Bits 5 to 27 survive, bits 0 to 4 become 3
  // and bits 28 to 31 become 9, so the register reads 0x9FFFFFE3.
  EXPECT_EQ(chip::reg_peek(0x6920), (0xFFFFFFFFu & mask(5, 23)) | 0x3u | 0x9u << 28);
  EXPECT_EQ(field(0x6914, 7, 21), 0x1ABCDEu);
}

// The flag 1 makes the writer wait for the vertical blank. Planes 1 and 2, a block of neither
// plane and a display without blanks are tried in turn.
TEST_F(OvlWriters, ASourceAddressFlipLandsAtTheVerticalBlank) {
  HWL_HANDLE h = open(HWL_OVL_GR0);
  // The address field begins at bit 7. Filling the seven bits below it shows whether a flip leaves
  // them alone.
  chip::reg_poke(0x1118, 0x7F);
  chip::reg_poke(0x6914, 0x7F);
  GrScalerRegFields f = fields(1, 1280, 720);
  // The writer blocks until the kernel frame answers, which it does at a vertical blank, so blanks
  // must keep coming while the call runs.
  ASSERT_TRUE(with_vblanks([&] { WriteGraphicsRegFields(h, &f, 1); }));
  EXPECT_EQ(chip::reg_peek(0x1118), 0x7Fu | 0x1ABCDEu << 7) << "plane 1's address is written directly";
  EXPECT_EQ(console_.text().find("fails"), std::string::npos) << console_.text();

  // Plane 2 writes only its direct registers; its address goes by the list.
  GrScalerRegFields g = fields(2, 100, 100);
  g.word[25] = 0x2345;
  // The immediate write puts 0x2345 in place first. The register is then reset and a different
  // address is flipped, so 0x5432 can have come only from the second call.
  WriteGraphicsRegFields(h, &g, 0);
  chip::reg_poke(0x6914, 0x7F);
  g.word[25] = 0x5432;
  ASSERT_TRUE(with_vblanks([&] { WriteGraphicsRegFields(h, &g, 1); }));
  EXPECT_EQ(chip::reg_peek(0x6914), 0x7Fu | 0x5432u << 7);
  EXPECT_EQ(console_.text().find("fails"), std::string::npos) << console_.text();

  // A block of neither plane flips nothing, not even chip register 0.
  chip::reg_poke(0, 0x5A5A);
  GrScalerRegFields none = fields(0, 100, 100);
  ASSERT_TRUE(with_vblanks([&] { WriteGraphicsRegFields(h, &none, 1); }));
  EXPECT_EQ(chip::reg_peek(0), 0x5A5Au);
  // Plane 2's address from the flip before is still there, so the block of plane 0 did not reach
  // this register either.
  EXPECT_EQ(field(0x6914, 7, 21), 0x5432u);

  // Without a vertical blank the frame never answers: the flip gives up
  // after 1,000 ms of board time.
  std::atomic<bool> done{false};
  // The call blocks until its timeout, so it runs on a thread of its own while this one moves the
  // board's clock. The flag is atomic because both threads use it.
  std::thread t([&] {
    WriteGraphicsRegFields(h, &f, 1);
    done = true;
  });
  uint64_t waited_ms = 0;
  while (!done) {
    // The argument is in nanoseconds: 10 x 1,000,000 is 10 ms, so at least 100 rounds are needed
    // to reach the limit.
    pc::advance(10 * 1000000ull);
    waited_ms += 10;
  }
  // The join comes before the console is read, so the thread's output is complete, and before the
  // locals it holds by reference go away.
  t.join();
  // Only a lower bound can be checked, since this loop may advance the clock several more times
  // before it sees the flag.
  EXPECT_GE(waited_ms, 1000u);
  EXPECT_TRUE(console_.contains("WriteGraphicsRegFields: FwHki_SendReceive(0x80086584) fails with error 0x22\n"))
      << console_.text();
}

TEST_F(OvlWriters, ClutLoadsDisablesAndBlendGoThroughTheKernel) {
  HWL_HANDLE h = open(HWL_OVL_GR0);
  GrScalerRegFields f = fields(1, 640, 480);
  // Word 0 is the load's target, word 5 its 256 entries and word 6 the address in units of 128
  // bytes, here 0x80.
  OvlClutLoad load{};
  load.word[0] = 1;
  load.word[4] = 1;
  load.word[5] = 256;
  load.word[6] = 0x4000 >> 7;
  chip::reg_poke(0x1940, 0);
  chip::reg_poke(0x1900, 0);
  WriteCLUTLoadRegFields(h, &f, &load, 0);
  EXPECT_EQ(field(0x1944, 7, 21), 0x4000u >> 7);
  // 256 shifted up by 20 is 0x10000000, and with the enable in bit 0 the register reads
  // 0x10000001.
  EXPECT_EQ(chip::reg_peek(0x1940), 1u | 256u << 20) << "the enable, applied by the kernel frame";
  EXPECT_EQ(field(0x1900, 4, 3), 5u) << "target 1 also programs the CLUT surface";
  // 0x7E0 & 0x3F is 0x20: the field is six bits wide, so the higher bits of the word are lost.
  EXPECT_EQ(field(0x1918, 5, 6), 0x7E0u & 0x3F) << "the word's low six bits";

  // The writer reports an unsupported target on the console. OvlSetCLUTOffset, one level up,
  // answers index 3 with an error code.
  load.word[0] = 3;
  WriteCLUTLoadRegFields(h, &f, &load, 0);
  EXPECT_NE(console_.text().find("WriteCLUTLoadRegFields: No Hardware Support\n"), std::string::npos);

  // A disable with no CLUT flag set sends nothing; with one it clears the enable.
  OvlGrPlane* p = plane(1);
  // DisableCLUT is given the plane instead of a block, so the block has to be in the plane's state
  // before the call.
  p->state.RegFields = f;
  DisableCLUT(h, p, 6, 0);
  EXPECT_EQ(chip::reg_peek(0x1940) & 1u, 1u);
  p->clut_enabled = 1;
  DisableCLUT(h, p, 6, 0);
  // Only the enable bit goes. The entry count of 256 stays in the register.
  EXPECT_EQ(chip::reg_peek(0x1940), 256u << 20);
  EXPECT_EQ(p->clut_enabled, 0u);

  chip::reg_poke(0x1948, 0);
  WriteBlendRegFields(h, &f, 7, 1, 0);
  // The register was cleared just before, so surface 7 with the value 1 sets bit 3 and nothing
  // else.
  EXPECT_EQ(chip::reg_peek(0x1948), 1u << 3);
}

// ---- Source surfaces -----------------------------------------------------------------------------------

TEST_F(OvlGeometry, GraphicsPitchesRoundTo128Bytes) {
  // For each row the format is set first, because the pitch depends on its bytes per pixel. Both
  // handles are opened once and reused by the rows.
  HWL_HANDLE h1 = open(HWL_OVL_GR0);
  HWL_HANDLE h2 = open(HWL_OVL_GR1);
  struct Case {
    uint32_t name, format, width, bytes, pixels;
  };
  // The pitch is the line in bytes rounded up to a multiple of 128. 720 pixels of 4 bytes are
  // 2880, rounded to 2944, or 736 pixels. 100 pixels of 2 bytes are 200, rounded to 256, or 128
  // pixels.
  const Case cases[] = {
      {1, 2, 100, 256, 128},
      {1, 0, 720, 2944, 736},
      {1, 7, 100, 128, 128},
      {2, 0, 720, 2944, 736},  // overlay 2 sizes by the format it was given
  };
  for (const Case& c : cases) {
    HWL_HANDLE h = c.name == 1 ? h1 : h2;
    uint32_t align = 0, pitch = 0;
    ASSERT_EQ(OvlSetSrcFormat(0, h, shared(), c.name, c.format, &align), 0);
    // The alignment is 128 bytes expressed in pixels: 32 at 4 bytes a pixel, 64 at 2 and 128 at 1.
    EXPECT_EQ(align, c.format <= 1 ? 32u : c.format <= 3 ? 64u : 128u);
    ASSERT_EQ(OvlSetSrcWindowSize(0, h, shared(), c.name, static_cast<uint16_t>(c.width), 10, &pitch), 0);
    EXPECT_EQ(plane(c.name)->state.Pitch, c.bytes) << c.name << "/" << c.format;
    EXPECT_EQ(pitch, c.pixels);
    uint32_t address = 0, back = 0;
    // 0x80000 is a multiple of 128, so it comes back unchanged from a field that leaves out the
    // low seven bits.
    ASSERT_EQ(OvlSetSrcOffset(h, shared(), c.name, 0x80000, 0), 0);
    ASSERT_EQ(OvlGetSrcOffset(0, shared(), c.name, &address, &back), 0);
    EXPECT_EQ(address, 0x80000u);
    EXPECT_EQ(back, c.pixels);
    uint32_t format = 0;
    ASSERT_EQ(OvlGetSrcFormat(0, c.name, &format), 0);
    EXPECT_EQ(format, c.name == 2 ? 7u : c.format) << "overlay 2 always reads back as indexed";
  }
  uint32_t pitch = 0, align = 0;
  // One pixel over the 1920 limit gives the same error code as a height of 0 does below.
  EXPECT_EQ(OvlSetSrcWindowSize(0, h1, shared(), 1, 1921, 10, &pitch), HWL_OVL_ERROR_TOO_SMALL);
  EXPECT_EQ(OvlSetSrcWindowSize(0, h1, shared(), 1, 100, 0, &pitch), HWL_OVL_ERROR_TOO_SMALL);
  EXPECT_EQ(OvlSetSrcFormat(0, h1, shared(), 1, 5, &align), HWL_OVL_ERROR_BAD_FORMAT);
}

// Format and size are only remembered for a video overlay. Setting the address sends everything in
// a single surface message, so it has to be the last of the three calls.
TEST_F(OvlGeometry, AVideoSourceTravelsInTheNextSurfaceMessage) {
  HWL_HANDLE h = open(HWL_OVL_V0SCALE);
  ovltest::clear_messages();
  uint32_t align = 0, pitch = 0;
  EXPECT_EQ(OvlSetSrcFormat(0, h, shared(), 3, 5, &align), HWL_OVL_ERROR_BAD_FORMAT);
  ASSERT_EQ(OvlSetSrcFormat(0, h, shared(), 3, 12, &align), 0);
  EXPECT_EQ(align, 2048u);
  ASSERT_EQ(OvlSetSrcWindowSize(0, h, shared(), 3, 720, 480, &pitch), 0);
  EXPECT_EQ(pitch, 768u);
  EXPECT_TRUE(ovltest::messages().empty()) << "format and size wait for the address";
  ASSERT_EQ(OvlSetSrcOffset(h, shared(), 3, 0x100000, 1), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SEND_SURFACE);
  ASSERT_EQ(m.size(), 1u);
  // The count is asserted before the payload is read, because the checks below reach up to word
  // 23.
  ASSERT_EQ(m[0].count, 29u);
  // The brightness plane takes 768 x 480 = 368,640 bytes. The second plane follows directly at
  // 0x15A000 with the same pitch and 240 lines, half as many bytes. Together that makes 552,960,
  // the value of word 18.
  const uint32_t luma = 768 * 480;
  const uint32_t* w = m[0].payload;
  EXPECT_EQ(w[0], 480u);
  EXPECT_EQ(w[1], 720u);
  EXPECT_EQ(w[2], 480u);
  EXPECT_EQ(w[3], 12u);
  EXPECT_EQ(w[5], 0x100000u);
  EXPECT_EQ(w[10], 768u * 2);
  EXPECT_EQ(w[13], 0x100000u + luma);
  EXPECT_EQ(w[15], 768u);
  EXPECT_EQ(w[16], 240u);
  EXPECT_EQ(w[18], luma + luma / 2);
  EXPECT_EQ(w[20], luma / 2);
  EXPECT_EQ(w[23], 1u);
}

TEST_F(OvlGeometry, ClutLoadsNeedTheIndexedFormat) {
  HWL_HANDLE h = connected(HWL_OVL_GR0, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  uint32_t align = 0;
  chip::reg_poke(0x1940, 0);
  ASSERT_EQ(OvlSetSrcFormat(0, h, shared(), 1, 0, &align), 0);
  EXPECT_EQ(OvlSetCLUTOffset(h, shared(), 1, 1, 0x8000, 0), HWL_OVL_ERROR_BAD_FORMAT);
  EXPECT_EQ(plane(1)->clut_load[0].word[0], 0u) << "nothing loaded";
  EXPECT_EQ(chip::reg_peek(0x1940), 0u);
  // The format is still the wrong one at this point, so the "not supported" answer shows that the
  // index is checked before the format.
  EXPECT_EQ(OvlSetCLUTOffset(h, shared(), 1, 3, 0x8000, 0), HWL_ERROR_NOT_SUPPORTED);

  // With the indexed format in place, the load refused above is accepted with the same arguments.
  ASSERT_EQ(OvlSetSrcFormat(0, h, shared(), 1, 7, &align), 0);
  ASSERT_EQ(OvlSetCLUTOffset(h, shared(), 1, 1, 0x8000, 0), 0) << console_.text();
  EXPECT_EQ(field(0x1944, 7, 21), 0x8000u >> 7);
  EXPECT_EQ(field(0x1940, 0, 1), 1u);
  uint32_t address = 0;
  ASSERT_EQ(OvlGetCLUTOffset(shared(), 1, 1, &address), 0);
  EXPECT_EQ(address, 0x8000u);
  // The budget: 2199 pixels x 44 blank lines of XCLK per pixel-clock tick, 90 % of an eighth, at most 2047.
  uint32_t budget = 0;
  ASSERT_EQ(OvlClutLoadBudget(shared(), 0, 1, &budget), 0);
  // The load stored its budget when it was set up, and asking again with unchanged timing gives
  // the same number.
  EXPECT_EQ(plane(1)->clut_load[0].word[2], budget);
  // Without a pixel clock there is no rate to work the budget out from. The call fails and also
  // overwrites the earlier result with 0.
  shared()->timing[0].dto_rate = 0;
  EXPECT_EQ(OvlClutLoadBudget(shared(), 0, 1, &budget), HWL_ERROR_NOT_RUNNING);
  EXPECT_EQ(budget, 0u);
}

TEST_F(OvlGeometry, PlanarSurfacesAndAlpha) {
  HWL_HANDLE h = open(HWL_OVL_GR0);
  uint32_t pitch = 0;
  ASSERT_EQ(OvlSetSrcWindowSize(0, h, shared(), 1, 640, 480, &pitch), 0);
  // The location registers count horizontally in units of 32 pixels, so left 64 reads back as 2
  // and width 128 as 4. Top and height are kept in lines.
  const HWL_RECT r{16, 64, 100, 128};
  ASSERT_EQ(OvlSetPlanarSurfaceLocation(0, shared(), 1, 6, &r), 0);
  HWL_RECT back{};
  ASSERT_EQ(OvlGetPlanarSurfaceLocation(0, 1, 6, &back), 0);
  EXPECT_EQ(back.left, 2u);
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.top, 16u);
  EXPECT_EQ(back.height, 100u);
  // The 16-bit field holds -100 as 0xFF9C, so the setter has to treat left as signed. The surface
  // would lie wholly off the screen, so its start moves to 1 - 50 = -49. In units of 32 and cut to
  // five bits that is 0x1E.
  const HWL_RECT off{0, static_cast<uint16_t>(-100), 10, 50};
  ASSERT_EQ(OvlSetPlanarSurfaceLocation(0, shared(), 1, 7, &off), 0);
  EXPECT_EQ(field(0x1968, 5, 5), (static_cast<uint32_t>(-49) >> 5) & 0x1F) << "1 - width, masked";
  EXPECT_EQ(OvlSetPlanarSurfaceLocation(0, shared(), 2, 6, &r), HWL_ERROR_NOT_SUPPORTED);

  ASSERT_EQ(OvlSetPlanarSurface(0, h, shared(), 1, 7, 2, 0x12380, 0x500), 0);
  uint32_t format = 0, address = 0, p = 0;
  ASSERT_EQ(OvlGetPlanarSurface(0, 1, 7, &format, &address, &p), 0);
  EXPECT_EQ(format, 2u);
  // Address and pitch come back in units of 128 bytes, not in bytes as they were passed: 0x247 and
  // 0xA.
  EXPECT_EQ(address, 0x12380u >> 7);
  EXPECT_EQ(p, 0x500u >> 7);
  EXPECT_EQ(OvlSetPlanarSurface(0, h, shared(), 1, 7, 4, 0, 0), HWL_OVL_ERROR_BAD_FORMAT);

  ASSERT_EQ(OvlSetGraphicsAlpha(h, shared(), record(1), 1, 1, 0x80), 0);
  uint32_t state = 0, enable = 0, alpha = 0;
  ASSERT_EQ(OvlGetGraphicsAlpha(0, 1, &state, &enable, &alpha), 0);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(alpha, 0x80u);
  // The alpha of 0x80 is passed again, but with state and enable off it is not kept, so all three
  // read back as 0.
  ASSERT_EQ(OvlSetGraphicsAlpha(h, shared(), record(1), 0, 0, 0x80), 0);
  ASSERT_EQ(OvlGetGraphicsAlpha(0, 1, &state, &enable, &alpha), 0);
  EXPECT_EQ(state | enable | alpha, 0u);
  EXPECT_EQ(OvlSetGraphicsAlpha(h, shared(), record(3), 1, 1, 1), HWL_ERROR_NOT_SUPPORTED);
}

// ---- Crops and positions ------------------------------------------------------------------------------

TEST_F(OvlGeometry, AGraphicsCropFetchesPartOfTheSource) {
  // A crop needs the format, size, address and destination window set beforehand, since the new
  // fetch start is worked out from the source's address, pixel size and pitch.
  HWL_HANDLE h = connected(HWL_OVL_GR0, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  uint32_t align = 0, pitch = 0;
  ASSERT_EQ(OvlSetSrcFormat(0, h, shared(), 1, 0, &align), 0);
  ASSERT_EQ(OvlSetSrcWindowSize(0, h, shared(), 1, 720, 480, &pitch), 0);
  ASSERT_EQ(OvlSetSrcOffset(h, shared(), 1, 0x100000, 0), 0);
  const HWL_RECT window{0, 0, 480, 720};
  ASSERT_EQ(OvlSetDstWindow(h, shared(), record(1), &window, 0), 0);
  const HWL_RECT quarter{240, 360, 240, 360};
  ASSERT_EQ(OvlSetCropWindow(h, shared(), record(1), HWL_OVL_CROP_SRC, &quarter), 0) << console_.text();
  // 360 pixels of 4 bytes are 1440 and 240 lines of 2944 are 706,560. This crop reaches the line's
  // end at 360 + 360 = 720, and its start is not rounded, although 1440 is no multiple of 128.
  EXPECT_EQ(plane(1)->state.FetchStart, 0x100000u + 4 * 360 + 2944 * 240);
  EXPECT_EQ(plane(1)->state.SrcWidth, 360u);
  EXPECT_EQ(plane(1)->state.SrcHeight, 240u);
  // A crop ending inside the line starts on a 128-byte boundary.
  const HWL_RECT middle{0, 10, 100, 100};
  ASSERT_EQ(OvlSetCropWindow(h, shared(), record(1), HWL_OVL_CROP_SRC, &middle), 0);
  // 10 pixels are 40 bytes, which are rounded up and not down, giving 0x100080.
  EXPECT_EQ(plane(1)->state.FetchStart, (0x100000u + 40 + 127) & ~127u);
  HWL_RECT back{};
  EXPECT_EQ(OvlGetCropWindow(h, shared(), record(1), HWL_OVL_CROP_SRC, &back), HWL_ERROR_NOT_IN_MODE);
}

TEST_F(OvlGeometry, AVideoCropIsClippedToItsWindow) {
  HWL_HANDLE h = connected(HWL_OVL_V0SCALE, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  // The crop is checked against the window the engine reports, here top 0, left 100, height 480
  // and width 600, so the reply must be scripted before the call.
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {0, 0, 100, 480, 600});
  const HWL_RECT r{10, 50, 100, 200};
  ASSERT_EQ(OvlSetCropWindow(h, shared(), record(3), HWL_OVL_CROP_SRC, &r), 0) << console_.text();
  const auto m = ovltest::messages_of(8);
  ASSERT_EQ(m.size(), 1u);
  // The crop runs from 50 to 250. Its start moves to the window's 100 and its end stays, so the
  // width shrinks from 200 to 150.
  const uint32_t clipped[5] = {0, 10, 100, 100, 150};
  EXPECT_EQ(std::memcmp(m[0].payload, clipped, sizeof clipped), 0) << "the start clipped, the right edge kept";
  EXPECT_EQ(record(3)->saved_src_crop.left, 50u) << "the saved crop is the caller's";
  // The window ends at 100 + 600 = 700, so a start at 800 leaves nothing to show, and no further
  // crop message is sent.
  const HWL_RECT outside{0, 800, 10, 10};
  EXPECT_EQ(OvlSetCropWindow(h, shared(), record(3), HWL_OVL_CROP_SRC, &outside), HWL_OVL_ERROR_BAD_START);
  EXPECT_EQ(record(3)->saved_src_crop.left, 800u) << "saved before the check";
  EXPECT_EQ(ovltest::messages_of(8).size(), 1u);
}

// Both calls work out a new source crop from the saved one and the window the engine reports. The
// steps share one record, so each resets the saved crops, replies or messages it depends on.
TEST_F(OvlGeometry, PanAndPositionMoveTheSourceCrop) {
  HWL_HANDLE h = connected(HWL_OVL_V0SCALE, full_hd_timing(HWL_VIDEO_FMT_HD_720P));
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {0, 0, 100, 480, 600});
  ovltest::script_reply(9, {0, 0, 100, 480, 600});

  // An uncropped window at (0, 0): the same crop again, in 1/16 pixel, and no residual.
  record(3)->saved_src_crop = HWL_RECT{};
  ASSERT_EQ(SetHVPosition(h, shared(), record(3), 0, 0), 0) << console_.text();
  auto crops = ovltest::messages_of(8);
  ASSERT_EQ(crops.size(), 1u);
  // Fixed-point crops are in sixteenths, so the window's left of 100 is sent as 1600.
  const uint32_t same[5] = {HWL_OVL_CROP_SRC_FIXED_PT, 0, 1600, 480 * 16, 600 * 16};
  EXPECT_EQ(std::memcmp(crops[0].payload, same, sizeof same), 0);
  auto residual = ovltest::messages_of(OVL_HKI_SET_HV_RESIDUAL);
  ASSERT_EQ(residual.size(), 1u);
  EXPECT_EQ(residual[0].payload[0] | residual[0].payload[1], 0u);
  EXPECT_EQ(record(3)->saved_src_crop.width, 0u) << "the saved crop is put back";

  // Anamorphic scaling: nothing happens.
  ovltest::clear_messages();
  // Bit 17 of the options marks anamorphic scaling. The reply is set back to 0 afterwards, or the
  // later positions would be ignored too.
  ovltest::script_reply(OVL_HKI_GET_USER_OPTIONS, {1u << 17});
  EXPECT_EQ(SetHVPosition(h, shared(), record(3), 5, 5), 0);
  const auto asked = ovltest::messages();
  ASSERT_EQ(asked.size(), 1u) << "only the options are read";
  EXPECT_EQ(asked[0].id(), OVL_HKI_GET_USER_OPTIONS);
  ovltest::script_reply(OVL_HKI_GET_USER_OPTIONS, {0});

  // A window that reads back 0 wide has no ratio: refused, not divided by.
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {0, 0, 100, 480, 0});
  ovltest::script_reply(9, {0, 0, 100, 480, 0});
  EXPECT_EQ(SetHVPosition(h, shared(), record(3), 1, 1), HWL_OVL_ERROR_TOO_SMALL);
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_SET_HV_RESIDUAL).empty());

  // Pan: h = 0 keeps the crop's left, v = 0 moves its top to 0.
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {0, 0, 100, 480, 600});
  record(3)->saved_src_crop = HWL_RECT{20, 130, 100, 200};
  record(3)->saved_dst_crop = HWL_RECT{0, 100, 480, 600};
  ASSERT_EQ(OvlSetPanOffset(h, shared(), record(3), 0, 0), 0) << console_.text();
  EXPECT_EQ(record(3)->saved_src_crop.left, 130u);
  EXPECT_EQ(record(3)->saved_src_crop.top, 0u);
  const auto pan = ovltest::messages_of(65);
  ASSERT_EQ(pan.size(), 1u);
  EXPECT_EQ(pan[0].payload[0] | pan[0].payload[1], 0u);
  // Both start at 1, so the zeros checked below must have been written by the getter.
  int32_t ph = 1, pv = 1;
  ASSERT_EQ(OvlGetPanOffset(h, shared(), record(3), &ph, &pv), 0);
  EXPECT_EQ(ph | pv, 0);
  EXPECT_EQ(OvlSetPanOffset(h, shared(), record(1), 0, 0), HWL_ERROR_NOT_SUPPORTED);
}

TEST_F(OvlGeometry, FractionAndOverscanCropGoByMessage) {
  HWL_HANDLE h = open(HWL_OVL_V0SCALE);
  ovltest::clear_messages();
  ASSERT_EQ(OvlSetFractionCrop(h, record(3), 0x132, 1), 0);
  auto m = ovltest::messages_of(38);
  ASSERT_EQ(m.size(), 1u);
  // The low byte of 0x132 is sent as the percentage and the enable goes into bit 15, so bit 8 of
  // the argument is lost. The getter splits 0x8021 the same way, into 0x21 and 1.
  EXPECT_EQ(m[0].payload[0], 0x8032u);
  ovltest::script_reply(39, {0x8021});
  uint8_t percentage = 0;
  uint32_t enable = 0;
  ASSERT_EQ(OvlGetFractionCrop(h, record(3), &percentage, &enable), 0);
  EXPECT_EQ(percentage, 0x21u);
  EXPECT_EQ(enable, 1u);
  const uint32_t params[4] = {1, 2, 3, 4};
  ASSERT_EQ(OvlSetOverscanCropParams(h, record(3), params), 0);
  m = ovltest::messages_of(79);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(std::memcmp(m[0].payload, params, sizeof params), 0);
  HWL_HANDLE g = open(HWL_OVL_GR0);
  EXPECT_EQ(OvlSetOverscanCropParams(g, record(1), params), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(OvlSetFractionCrop(g, record(1), 1, 1), HWL_ERROR_NOT_SUPPORTED);
}

TEST_F(OvlWriters, PlanarSurfaceSwitchesAlphaAndBlockPower) {
  HWL_HANDLE h = open(HWL_OVL_GR0);
  chip::reg_poke(0x1948, 0);
  // Register and flag are set by hand to look like a running CLUT load of surface 7, which the
  // enable below has to end.
  chip::reg_poke(0x1990, 1);
  plane(1)->clut7_enabled = 1;
  ASSERT_EQ(OvlPlanarSurfaceEnable(h, 0, shared(), 1, 7, 1), 0);
  EXPECT_EQ(field(0x1948, 0, 1), 1u);
  EXPECT_EQ(field(0x1968, 31, 1), 1u);
  EXPECT_EQ(field(0x1100, 4, 1), 1u);
  EXPECT_EQ(plane(1)->state.CLUTEnable, 1u);
  EXPECT_EQ(chip::reg_peek(0x1990), 0u) << "switching a surface on stops its CLUT load";
  EXPECT_EQ(plane(1)->clut7_enabled, 0u);
  uint32_t on = 0;
  ASSERT_EQ(OvlPlanarSurfaceIsEnabled(0, 1, 7, &on), 0);
  EXPECT_EQ(on, 1u);
  EXPECT_EQ(OvlPlanarSurfaceEnable(h, 0, shared(), 2, 7, 1), HWL_ERROR_NOT_SUPPORTED);

  // The blend bit is set by the kernel's list at a vertical blank, so this call needs blanks to
  // return, while the enable above does not.
  ASSERT_TRUE(with_vblanks([&] { OvlSetPlanarSurfaceAlpha(h, 0, shared(), 1, 7, 1, 1, 0x40); }));
  uint32_t state = 0, enable = 0, alpha = 0;
  ASSERT_EQ(OvlGetPlanarSurfaceAlpha(0, 1, 7, &state, &enable, &alpha), 0);
  EXPECT_EQ(state, 1u) << "the blend bit, set by the kernel's list";
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(alpha, 0x40u);

  struct Power {
    uint32_t name, a, b;
  };
  // Each overlay has its own pair of block masks. The journal's last entry is read after every
  // call, so each round checks the call it has just made.
  for (const Power& p : {Power{1, 0x4, 0x4000}, Power{2, 0, 0x9000}, Power{3, 0x10008, 0}, Power{4, 0x20010, 0}}) {
    ASSERT_EQ(OvlSetBlockPower(p.name, 0, 1), 0);
    steps::Entry e{};
    ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &e));
    EXPECT_EQ(e.words[1], 1u);
    EXPECT_EQ(e.words[2], p.a) << p.name;
    EXPECT_EQ(e.words[3], p.b) << p.name;
  }
  EXPECT_EQ(OvlSetBlockPower(5, 0, 0), HWL_ERROR_NOT_SUPPORTED);
}

}  // namespace
