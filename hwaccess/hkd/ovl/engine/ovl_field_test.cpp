// The overlay engine field by field on the display service's board (manual
// clock, CPU held for kernel state): field polarities and the source delay
// line's descriptors, the state machine with its clock and configuration
// rows, the vertical-line interrupt, the heartbeat over vertical blanks,
// vertical lines and late pictures, the per-field handler's polarities and
// display check, and display clock tracking's bands, steps and limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/picture_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "platform/testing/standin.h"

// Display 1's snapshot lines a test scripts (each snapshot of display 1
// takes the next; the real snapshot runs first); none scripted, the raster's.
std::vector<uint32_t> g_scripted_lines;  // NOLINT: the stand-in's script
// Wraps the snapshot so that the rest of ss keeps what the real call filled in and just the raster
// line is replaced. The script is consumed from the front, one entry a snapshot, so the number of
// entries left tells a test how many snapshots the code under test took. An empty script leaves
// the real line in place.
VYR_STANDIN(void, ovl_snapshot, (tag_HKD_DEVICE_INFO* info, SS_Struct* ss)) {
  VYR_REAL(ovl_snapshot)(info, ss);
  if (ss && ss->WhichDisplay == 1 && !g_scripted_lines.empty()) {
    ss->line = g_scripted_lines.front();
    g_scripted_lines.erase(g_scripted_lines.begin());
  }
}

namespace ovlk {
namespace {

constexpr uint32_t kNew = vyr::kDeviceWordM433Rev3;

// Base fixture of the delay-line tests. The engine's state lives in globals (g_ovl_fd,
// g_ovl_state, unit(o) and the delay lines), so a test sets the words it needs there, runs one
// engine step inside disptest::kernel and reads the same globals back. The kernel helper hands on
// the lambda's result, which is why steps without a result return 0.
class FieldBoard : public OvlBoard {
 protected:
  // The base set-up comes first, and this one then overrides parts of it: the chip word and
  // display 0's timing are in place before the engine's records are initialised, so whatever that
  // initialisation reads from them sees the values of these tests.
  void SetUp() override {
    OvlBoard::SetUp();
    info()->chip_id = kNew;
    display_timing(0, 192, 2111, 41, 1120);
    disptest::kernel([&] {
      ovl_engine_records_init(info());
      for (uint32_t o = 0; o < OVL_UNITS; ++o) {
        // State 0 is off and DelayLineMode 1 selects the delay-line path. LegacyPath sets the mode
        // back to 0 after this has run.
        unit(o).StateMachineState = 0;
        unit(o).StateMachineTimer = 0;
        unit(o).TotalNumOfPasses = 0;
        unit(o).DelayLineMode = 1;
        // The handle of an overlay's source delay line is the overlay's own number; the display
        // delay lines used further down have the handles 3 and up, overlay plus 3. Mixing the two
        // would put display records among the field descriptors.
        dl_init(o, unit(o).FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor));
      }
      return 0;
    });
  }
  // Overlay o shows instance 0 of a source kind, its display list enabled.
  void route(uint32_t o, uint32_t kind) {
    disptest::kernel([&] {
      EXPECT_EQ(HKI_RouteDispList(info(), o, kind, 0), 0u);
      EXPECT_EQ(HKI_EnableOverlay(info(), o, 1), 0u);
      // Written after the two calls, so display 0 stands whatever they left there. A test that
      // wants another display, or none (0xFFFF), has to write this word after route, since an
      // earlier value is overwritten here.
      ovl_overlay_display[o] = 0;
      return 0;
    });
  }
  // A picture of the given sequence (format 13 unless told otherwise).
  tag_PICT_DESC* picture(uint32_t code, uint32_t length, uint32_t format = 13, uint32_t repeat = 1,
                         uint32_t buffers = 4) {
    // Picture and surface are added as a pair, so right after this call pictures_.back() and
    // surfaces_.back() belong together; the later helpers and tests that adjust a surface through
    // back() depend on that.
    pictures_.emplace_back();
    surfaces_.emplace_back();
    tag_PICT_DESC& p = pictures_.back();
    VideoSurface& s = surfaces_.back();
    s = {};
    s.Format = format;
    s.Width = 720;
    s.Height = 480;
    // The buffer count goes into word 23 of the surface by index, not by a field name, so it
    // follows the layout of VideoSurface: a field added before that word would move it without a
    // build error. It has to come after the clearing above.
    reinterpret_cast<uint32_t*>(&s)[23] = buffers;
    p = {};
    p.coded_width = p.display_width = 720;
    p.coded_height = p.display_height = 480;
    p.nFieldSequence = static_cast<uint8_t>(code);
    p.nFieldSequenceLength = static_cast<uint8_t>(length);
    p.field_repeat = static_cast<uint8_t>(repeat);
    // The picture points into surfaces_ and the caller gets a pointer into pictures_. Both stay
    // good just as long as neither vector grows past its capacity, which is what reserve provides
    // for.
    p.surface = &s;
    return &p;
  }
  // Returns the display list's status, 0 for a picture taken. The list is given the address and
  // not a copy of the test's own making, so the picture has to outlive its time on the list.
  uint32_t queue(uint32_t kind, tag_PICT_DESC* p) {
    return disptest::kernel([&] { return HKI_AddToDispList(info(), kind, 0, p); });
  }
  // One field of the source side: the descriptor is made first and the line moved on after it. The
  // newest field is therefore found in slot 1 and not in slot 0 when a test looks at the line, and
  // after three calls the first field has reached slot 3.
  void next_fd(uint32_t o = 0) {
    disptest::kernel([&] {
      ovlhki_get_next_fd(info(), ovl_vlb_info(o));
      dl_shift(o);
      return 0;
    });
  }
  // A reference to the global record, which the next call of next_fd fills anew. A value needed
  // for a later comparison must be copied out beforehand, as the repeat test does with the tag.
  OvlFieldDescriptor& input(uint32_t o = 0) { return g_ovl_fd[o].Input; }
  // The polarity of the field now at the input, read from the picture's code at the descriptor's
  // own field index. For code 6, length 2 and index 1 the shift is 2 x (2 - 1) - 2 = 0, and 6 & 3
  // gives 2, a bottom field.
  uint32_t input_polarity(uint32_t o = 0) {
    const OvlFieldDescriptor& in = input(o);
    return ovl_field_polarity(in.Picture.nFieldSequence, in.Picture.nFieldSequenceLength, in.FieldIndex);
  }
  // Asks the state machine for a state; the request may be taken, turned into an intermediate
  // state or left, so callers look at state() and timer() afterwards. An extra of 1 makes leaving
  // the direct state last one clock longer.
  void switch_to(uint32_t request, uint32_t extra = 0, uint32_t o = 0) {
    disptest::kernel([&] {
      ovlhki_state_switch_async(info(), &unit(o), request, extra);
      return 0;
    });
  }
  // One call stands for one field of the state machine's time, so the tests count fields by
  // counting calls.
  void clock(uint32_t o = 0) {
    disptest::kernel([&] {
      ovlhki_state_clock(&unit(o));
      return 0;
    });
  }
  // Puts a configuration row in force directly, without ovlhki_update_config, which switches rows
  // just in the idle state. The entry and exit delays are set to 1 here, and the timers the state
  // tests expect are worked out from that 1 and the row's settle count.
  void apply_row(uint32_t row, uint32_t o = 0) {
    g_ovl_state[o].ConfigRow = row;
    g_ovl_state[o].Config = kOvlConfigTable[row];
    g_ovl_state[o].LoopbackEntryDelay = g_ovl_state[o].LoopbackExitDelay = 1;
  }
  uint32_t state(uint32_t o = 0) { return unit(o).StateMachineState; }
  uint32_t timer(uint32_t o = 0) { return unit(o).StateMachineTimer; }

  // Storage behind the pointers that the display list, the descriptors and the legacy path hold
  // during a test; it lives as long as the fixture.
  std::vector<tag_PICT_DESC> pictures_ = std::vector<tag_PICT_DESC>();
  std::vector<VideoSurface> surfaces_ = std::vector<VideoSurface>();
  // Has to run before the first picture of a test. Up to 64 pictures no element moves; a vector
  // that grew in between would reallocate and leave queued pictures, and the surface pointers
  // inside them, pointing at freed memory.
  void reserve() {
    pictures_.reserve(64);
    surfaces_.reserve(64);
  }
};

// ---- Field polarities and the field descriptors -----------------------------------

TEST(FieldPolarity, TheSequenceCodeGivesEachFieldTwoBitsFirstFieldHighest) {
  struct Case {
    uint32_t code, length;
    std::vector<uint32_t> polarities;
  };
  // Each code is read as pairs of bits, the first field in the highest pair in use. 0x19 is 01 10
  // 01, so length 3 gives the shifts 4, 2 and 0 and the polarities 1, 2, 1; 9 is 10 01, a bottom
  // field and then a top one.
  const Case cases[] = {
      {6, 2, {1, 2}}, {0x19, 3, {1, 2, 1}}, {9, 2, {2, 1}},     {1, 1, {1}},
      {3, 1, {3}},    {15, 2, {3, 3}},      {63, 3, {3, 3, 3}},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < c.length; ++i)
      EXPECT_EQ(ovl_field_polarity(c.code, c.length, i), c.polarities[i]) << c.code;
    // The index equal to the length is the first one outside the sequence. Without the bound the
    // shift would become 2 x 0 - 2, which wraps to a huge unsigned number and is undefined as a
    // shift.
    EXPECT_EQ(ovl_field_polarity(c.code, c.length, c.length), 0u) << "past the sequence";
  }
}

TEST(FieldPolarity, AProgressiveFrameIsWidenedByItsRepeatCount) {
  struct Case {
    uint8_t repeat, length, code;
  };
  // The widened codes repeat the progressive pair: 15 is 11 11 and 63 is 11 11 11, so each field
  // of the longer sequence still reads as polarity 3. Repeat counts 1 and 4 stand for the values
  // on either side of the two that widen.
  for (const Case& c : {Case{1, 1, 3}, Case{2, 2, 15}, Case{3, 3, 63}, Case{4, 1, 3}}) {
    tag_PICT_DESC p = {};
    p.nFieldSequence = 3;
    p.nFieldSequenceLength = 1;
    p.field_repeat = c.repeat;
    ovl_widen_progressive(&p);
    EXPECT_EQ(p.nFieldSequenceLength, c.length) << int(c.repeat);
    EXPECT_EQ(p.nFieldSequence, c.code) << int(c.repeat);
  }
  // The counterexample: a top and bottom pair with a repeat count of 3. If the count alone
  // decided, the code would become 63 and the two fields would be lost as such.
  tag_PICT_DESC field = {};
  field.nFieldSequence = 6;
  field.nFieldSequenceLength = 2;
  field.field_repeat = 3;
  ovl_widen_progressive(&field);
  EXPECT_EQ(field.nFieldSequence, 6) << "only a progressive frame";
}

TEST_F(FieldBoard, APictureIsShownFieldByFieldThenRepeatedWithItsLastFieldSwapped) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_fd[0].InputPolarity = 3;  // a progressive display takes every field
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(0x19, 3)), 0u);
  std::vector<uint32_t> seen;
  for (int f = 0; f < 3; ++f) {
    // The picture is queued once, and the three calls walk its field index from 0 to 2; the list
    // is empty after the first call, yet no repeat is reported until the sequence has been used
    // up.
    next_fd();
    ASSERT_TRUE(ovlhki_fd_valid(&input()));
    seen.push_back(input_polarity());
    EXPECT_EQ(input().Repeat, 0u);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_NE(g_dl_lines[0].slot[1], nullptr) << "each field went into the source delay line";
  EXPECT_NE(g_dl_lines[0].slot[3], nullptr);
  const uint32_t tag = input().Tag;
  // No new picture: the last field again, as a repeat.
  next_fd();
  EXPECT_EQ(input().Repeat, 1u);
  EXPECT_EQ(input().Waiting, 1u);
  EXPECT_EQ(g_ovl_fd[0].LastEvent, static_cast<uint32_t>(OVL_FD_REPEAT));
  EXPECT_EQ(input().Tag, tag + 1) << "the repeat is a field of its own";
  EXPECT_EQ(trace_count("ovlhki_get_next_fd0: Repeat last picture.\n"), 1u);
  // A one-field picture repeated swaps its parity.
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(1, 1)), 0u);
  // Takes the new picture, since the three-field one is used up. The call after it finds the list
  // empty again and repeats the single field with the other parity, so that top and bottom still
  // alternate on the display.
  next_fd();
  EXPECT_EQ(input().Picture.nFieldSequence, 1);
  next_fd();
  EXPECT_EQ(input().Picture.nFieldSequence, 2) << "code 1 repeated becomes 2";
}

TEST_F(FieldBoard, ALengthOfFiveIsTakenAsOneAndReportedOnce) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_fd[0].InputPolarity = 3;
  // The assertion's text is expected once over both rounds, while the trace line with the code and
  // length comes for each picture; the two counts tell a one-time report from a per-picture one.
  const std::string text =
      "PictureDescriptor->nFieldSequenceLength was out of legal range. (This assertion will report once and then be "
      "disabled.)";
  // Length 5 is above the 4 that the polarity formula accepts, where each field would read as
  // polarity 0. Taken as length 1, code 1 is a single top field and the picture can still be used.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(1, 5)), 0u);
    next_fd();
    EXPECT_EQ(input().Picture.nFieldSequenceLength, 1);
    EXPECT_EQ(trace_count("InputFD Seq(1) Len(5)\n"), static_cast<size_t>(k + 1));
  }
  EXPECT_EQ(trace_count(text), 1u);
}

TEST_F(FieldBoard, ADecoderPictureInAnotherFormatThan13IsRefusedWithTheDecoderWarning) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_fd[0].InputPolarity = 3;
  // Format 11 is refused for a decoder although its sequence, one progressive field, suits the
  // display; the format alone leaves the input descriptor without a valid picture.
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1, 11)), 0u);
  next_fd();
  EXPECT_EQ(trace_count("Warning: PictureDesc surface format does not match the source (VDC).\n"), 1u);
  EXPECT_FALSE(ovlhki_fd_valid(&input()));
  // A capture picture in the decoder's format is refused the other way.
  route(1, DLM_SOURCE_CAPTURE);
  // The field record is kept per overlay, so overlay 1 needs its own polarity of 3; otherwise a
  // polarity mismatch could hide the format check that is meant here.
  g_ovl_fd[1].InputPolarity = 3;
  ASSERT_EQ(queue(DLM_SOURCE_CAPTURE, picture(3, 1, 13)), 0u);
  next_fd(1);
  EXPECT_EQ(trace_count("Warning: PictureDesc surface format does not match the source (VC).\n"), 1u);
  EXPECT_EQ(g_ovl_fd[1].LastEvent, static_cast<uint32_t>(OVL_FD_FORMAT));
}

TEST_F(FieldBoard, APictureWhoseFirstFieldMissesTheDisplaysPolarityWaitsAndIsReusedNextField) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  // The display wants a bottom field, while code 6 with length 2 starts with polarity (6 >> 2) & 3
  // = 1, a top field. The trace line shows the two values side by side.
  g_ovl_fd[0].InputPolarity = 2;
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(6, 2)), 0u);  // top first
  next_fd();
  EXPECT_EQ(input().Waiting, 1u);
  EXPECT_EQ(g_ovl_fd[0].LastEvent, static_cast<uint32_t>(OVL_FD_MISMATCH));
  EXPECT_EQ(trace_count("ovlhki_get_next_fd0: Field mismatch : Input(1) Disp(2)\n"), 1u);
  EXPECT_EQ(g_dl_lines[0].slot[0], nullptr) << "a first picture that waits adds nothing";
  // InputPolarity is still 2, because the handler that sets it for each field does not run in this
  // test. The picture held back before is taken up without a new one being queued, its waiting
  // mark goes and it counts as a repeat.
  next_fd();
  EXPECT_EQ(trace_count("ovlhki_get_next_fd0: Re-use waiting picture\n"), 1u);
  EXPECT_EQ(input().Waiting, 0u);
  EXPECT_EQ(input().Repeat, 1u);
  EXPECT_NE(g_dl_lines[0].slot[1], nullptr) << "the reused picture is in the delay line";
}

TEST_F(FieldBoard, DeinterlaceBypassOfParitySelectorZeroDropsTopFields) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_fd[0].InputPolarity = 3;
  // With the deinterlace bypass on, just one parity passes: BypassParity 0 drops the top field
  // (code 1) and lets the bottom field (code 2) through. A dropped field counts as a field without
  // a picture, not as a mismatch.
  ovl_vlb_info(0)->DeintBypass = 1;
  g_ovl_fd[0].BypassParity = 0;
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(1, 1)), 0u);
  next_fd();
  EXPECT_FALSE(ovlhki_fd_valid(&input())) << "the top field is dropped";
  EXPECT_EQ(g_ovl_fd[0].LastEvent, static_cast<uint32_t>(OVL_FD_NO_PICTURE));
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(2, 1)), 0u);
  next_fd();
  EXPECT_TRUE(ovlhki_fd_valid(&input()));
  EXPECT_EQ(input().Picture.nFieldSequence, 2);
}

// ---- The legacy path ---------------------------------------------------------------

class LegacyPath : public FieldBoard {
 protected:
  // Runs after the base fixture because that one sets the delay-line mode. Equal read and write
  // indexes mean an empty ring, so a test sees a picture accepted by the write index moving and
  // shown by the read index catching up.
  void SetUp() override {
    FieldBoard::SetUp();
    for (uint32_t o = 0; o < OVL_UNITS; ++o) {
      unit(o).DelayLineMode = 0;  // a ring of four display buffers
      unit(o).NumOfDisplayBuffers = 4;
      unit(o).DisplayBufRead = unit(o).DisplayBufWrite = 0;
    }
  }
  // Hands one picture straight to the legacy path, past the display list. The result is 0 for a
  // picture taken and 8 for one refused or held; Retry tells a held picture from a refused one.
  uint32_t process(tag_PICT_DESC* p, uint32_t o = 0) {
    return disptest::kernel([&] { return ovlhki_process_PictDesc(info(), info()->dev_state, p, o, 1); });
  }
};

TEST_F(LegacyPath, ADecoderPictureInAnotherFormatIsRefusedAndTheOverlayKeepsItsPicture) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  EXPECT_EQ(process(picture(3, 1, 11)), 8u);
  EXPECT_EQ(trace_count("Warning: PictureDesc surface format does not match the source (VDC).\n"), 1u);
  EXPECT_EQ(unit(0).DisplayBufWrite, 0u) << "nothing reached the ring";
  // The same overlay takes the next picture in format 13, so the refusal before it left nothing
  // behind that blocks the path.
  EXPECT_EQ(process(picture(3, 1, 13)), 0u);
  EXPECT_NE(unit(0).DisplayBufWrite, 0u) << "a picture in format 13 is a display buffer";
}

TEST_F(LegacyPath, AVerticalBlankDelayOfTwoHoldsTheNextTwoDecoderPictures) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_legacy[0].VblankDelay = 2;
  for (int k = 0; k < 2; ++k) {
    // Cleared in each round, so that the 1 read below comes from this call and not from the one
    // before. Each held picture uses up one of the two counts, which leaves 0 for the third.
    g_ovl_handlers.Retry[0] = 0;
    EXPECT_EQ(process(picture(3, 1)), 8u) << k;
    EXPECT_EQ(g_ovl_handlers.Retry[0], 1u) << k;
  }
  EXPECT_EQ(trace_count("ovlhki_process_PictDesc uVblankDelay\n"), 2u);
  EXPECT_EQ(g_ovl_legacy[0].VblankDelay, 0u);
  EXPECT_EQ(process(picture(3, 1)), 0u) << "the third is shown";
  // A flush word lets a picture past the delay.
  g_ovl_legacy[0].VblankDelay = 1;
  tag_PICT_DESC* flushed = picture(3, 1);
  flushed->flush = 1;
  EXPECT_EQ(process(flushed), 0u);
  // The flushed picture is taken without using up the delay: the count of 1 is still there for the
  // next picture without a flush word.
  EXPECT_EQ(g_ovl_legacy[0].VblankDelay, 1u);
}

TEST_F(LegacyPath, AnOverlayWithoutDisplayRefusesEveryPicture) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  // After route, which sets display 0. Without a display there is no field to show the picture on,
  // and the call answers 8 before the format or the ring matter.
  ovl_overlay_display[0] = 0xFFFF;
  EXPECT_EQ(process(picture(3, 1)), 8u);
}

TEST_F(LegacyPath, TheVerticalLineFollowsTheLastLineADirectDecoderOverlayReads) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  chip::reg_write(0x1008, 483u << 16);  // the vertical blank starts at line 483
  struct Case {
    uint32_t window_end, line;
  };
  // The expected line is the window's last line plus one with bit 0 cleared: 479 gives 480 and 477
  // gives 478, while 482 gives 483 and so 482, which also stays ahead of the blank starting at
  // 483.
  for (const Case& c : {Case{479, 480}, Case{482, 482}, Case{477, 478}}) {
    chip::reg_write(0x1214, c.window_end << 16);
    disptest::kernel([&] {
      ovlhki_vblank_handler(info(), 0, 0);
      return 0;
    });
    // The line number sits in bits 16 to 26 of the register; the mask takes just those, so the low
    // half cannot disturb the comparison.
    EXPECT_EQ((chip::reg_peek(0x1024) >> 16) & 0x7FF, c.line) << c.window_end;
  }
  EXPECT_EQ(trace_count("ovlhki_vblank_handler 0 0\n"), 3u);
}

TEST_F(LegacyPath, AnotherDirectDecoderOverlayOnTheDisplayWithALaterLastLineMovesTheVerticalLine) {
  reserve();
  chip::reg_write(0x1008, 483u << 16);
  // The window end registers of OV0, OV1 and OV2.
  const uint32_t kWindowEnd[OVL_UNITS] = {0x1214, 0x1A14, 0x1614};
  struct Case {
    uint32_t other;
    uint32_t ends[OVL_UNITS];
    uint32_t line;
  };
  // The largest window end of the overlays on the display decides, plus one and made even: 400 and
  // 461 give 462. In the third case OV0 itself has the later end, 471, so the result does not
  // depend on which overlay the handler was called for.
  for (const Case& c : {Case{1, {400, 461, 0}, 462}, Case{2, {400, 0, 471}, 472}, Case{2, {471, 0, 400}, 472},
                        Case{1, {301, 299, 0}, 302}}) {
    // Takes the overlays of the previous case off the display first. An overlay left routed from
    // there would still count with its window end and could raise the line.
    for (uint32_t o = 0; o < OVL_UNITS; ++o) ovl_overlay_display[o] = 0xFFFF;
    route(0, DLM_SOURCE_VDC);
    route(c.other, DLM_SOURCE_VDC);
    // The ends are written after route, so that nothing the routing programs into the window
    // registers can replace the numbers of the case.
    for (uint32_t o = 0; o < OVL_UNITS; ++o) chip::reg_write(kWindowEnd[o], c.ends[o] << 16);
    disptest::kernel([&] {
      ovlhki_vblank_handler(info(), 0, 0);
      return 0;
    });
    EXPECT_EQ((chip::reg_peek(0x1024) >> 16) & 0x7FF, c.line) << "with OV" << c.other;
  }
}

TEST_F(LegacyPath, TheVerticalBlankHandlerShowsTheNextPictureOfTheList) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1)), 0u);
  // One call covers the whole way of a picture: off the display list, into the ring and out to the
  // screen, so both indexes go from 0 to 1 together.
  disptest::kernel([&] {
    ovlhki_vblank_handler(info(), 0, 0);
    return 0;
  });
  EXPECT_EQ(unit(0).DisplayBufWrite, 1u) << "the picture became a display buffer";
  EXPECT_EQ(unit(0).DisplayBufRead, 1u) << "and was shown at once";
  // Compared as an address: the legacy path keeps a pointer to the queued picture itself, so the
  // picture must stay in place for as long as it is the current one.
  EXPECT_EQ(g_ovl_legacy[0].Current, &pictures_.back()) << "OV0's current descriptor";
  EXPECT_EQ(trace_count(" WakeUp Decoder\n"), 1u);
}

TEST_F(LegacyPath, AHeldPictureIsShownAtTheNextVerticalBlank) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  g_ovl_legacy[0].VblankDelay = 1;
  ASSERT_EQ(process(picture(3, 1)), 8u);
  ASSERT_EQ(g_ovl_handlers.Retry[0], 1u);
  EXPECT_EQ(unit(0).DisplayBufWrite, 0u) << "held";
  disptest::kernel([&] {
    ovlhki_vblank_handler(info(), 0, 0);
    return 0;
  });
  // The display list is empty in this test, so the buffer that now appears can just be the held
  // picture. Its delay count of 1 was used up by the first attempt, which is why this one goes
  // through.
  EXPECT_EQ(g_ovl_handlers.Retry[0], 0u);
  EXPECT_EQ(unit(0).DisplayBufWrite, 1u) << "the held picture became a display buffer";
  EXPECT_EQ(unit(0).DisplayBufRead, 1u) << "and was shown at once";
}

TEST_F(LegacyPath, AOneShotVbiRecordIsRestoredOnTheNextField) {
  route(0, DLM_SOURCE_CAPTURE);
  words(0).Enabled = 0;  // the capture's own VBI pass-through
  // A one-shot record: the offset goes into the register now, and the restore value is kept aside
  // and armed for the next vertical blank. The count in pending falls by one with each call, here
  // from 1 to 0.
  tag_VBI_RECORD r = {};
  r.mode = 2;
  r.tag = 7;
  r.offset = 0x1111;
  r.restore_value = 0x2222;
  r.pending = 1;
  disptest::kernel([&] { return SetVbiOffset(info(), &r, 0, 0); });
  EXPECT_EQ(chip::reg_peek(0x1334), 0x1111u);
  EXPECT_EQ(r.pending, 0) << "the hold count";
  EXPECT_EQ(g_ovl_handlers.VbiRestore[0].Armed, 1u);
  // The armed value is written once and the arming cleared with it, so a further vertical blank
  // has nothing left to restore.
  disptest::kernel([&] {
    vbi_vblank_handler(info(), 0, 0);
    return 0;
  });
  EXPECT_EQ(chip::reg_peek(0x1334), 0x2222u) << "restored the next field";
  EXPECT_EQ(g_ovl_handlers.VbiRestore[0].Armed, 0u);
  // Another mode disarms; another display only counts down.
  r.mode = 1;
  r.pending = 2;
  // Two calls, one for display 0 and one for display 5, each taking one off pending: 2 becomes 0.
  // The order in which C++ evaluates the two sides of the sum is not fixed, and the checks below
  // hold for either order. The sum is merely a result for the kernel helper.
  disptest::kernel([&] { return SetVbiOffset(info(), &r, 0, 0) + SetVbiOffset(info(), &r, 0, 5); });
  EXPECT_EQ(g_ovl_handlers.VbiRestore[0].Armed, 0u);
  EXPECT_EQ(r.pending, 0);
}

// A captured picture on display 1 with its colour-field (subcarrier-phase)
// control on: the handler waits for the raster at or above line 521, then
// hands the picture's phase to the phase control.
class SubcarrierPhase : public LegacyPath {
 protected:
  // The phase control belongs to display 1, so that display gets a timing of its own here. The
  // overlay is moved to it after route has put it on display 0, and measured starts at 0 so that a
  // phase taken later stands out.
  void SetUp() override {
    LegacyPath::SetUp();
    display_timing(1, 192, 2111, 41, 1120);
    route(0, DLM_SOURCE_CAPTURE);
    ovl_overlay_display[0] = 1;
    g_hkd_disp.display[1].colour_field_enabled = 1;
    g_hkd_disp.display[1].sch.enabled = 1;
    g_hkd_disp.display[1].sch.measured = 0;
  }
  // The script and the display words are globals that outlive the test. They are put back before
  // the base class tears down, so that nothing it or the next test does meets scripted lines or a
  // display with phase control on.
  void TearDown() override {
    g_scripted_lines.clear();
    g_hkd_disp.display[1].colour_field_enabled = 0;
    g_hkd_disp.display[1].sch.enabled = 0;
    LegacyPath::TearDown();
  }
  // A capture's picture must not be in format 13, hence format 11. subphase_valid marks the phase
  // as not yet used; the handler clears it when it takes the measurement, which is how the tests
  // tell that it did.
  tag_PICT_DESC* measured(uint32_t phase) {
    tag_PICT_DESC* p = picture(1, 1, 11);
    p->subphase_valid = 1;
    p->subphase = phase;
    return p;
  }
  void vblank() {
    disptest::kernel([&] {
      ovlhki_vblank_handler(info(), 0, 0);
      return 0;
    });
  }
};

TEST_F(SubcarrierPhase, TheHandlerWaitsForLine521ThenMeasuresThePicturesPhase) {
  reserve();
  tag_PICT_DESC* p = measured(0x155);
  ASSERT_EQ(queue(DLM_SOURCE_CAPTURE, p), 0u);
  // The handler's own snapshot (the shown polarity), then the wait's: 600,
  // 560 and 522 lie below line 521, which ends the wait.
  g_scripted_lines = {700, 600, 560, 522, 521, 400};
  vblank();
  // The 400 left over pins the comparison: 521 itself ends the wait. If just lines above 521 on
  // the screen did, the wait would have used up the 400 as well.
  EXPECT_EQ(g_scripted_lines, (std::vector<uint32_t>{400})) << "no snapshot after line 521";
  EXPECT_EQ(p->subphase_valid, 0u) << "the measurement taken";
  EXPECT_EQ(g_hkd_disp.display[1].sch.measured, 0x155u);
  EXPECT_EQ(trace_count("Unable to wait for the subcarrier-phase line.\n"), 0u);
}

TEST_F(SubcarrierPhase, ARasterThatNeverComesUpEndsTheWaitAfterItsPollsAndStillMeasures) {
  reserve();
  tag_PICT_DESC* p = measured(0x2AA);
  ASSERT_EQ(queue(DLM_SOURCE_CAPTURE, p), 0u);
  // More entries than the wait can use up; if the script ran out, the real raster line would come
  // in and could end the wait early. One snapshot and 4096 polls leave 5000 - 4097 = 903 entries.
  g_scripted_lines.assign(5000, 600);
  vblank();
  EXPECT_EQ(g_scripted_lines.size(), 5000u - 1 - 4096) << "the handler's snapshot and 4096 polls";
  EXPECT_EQ(trace_count("Unable to wait for the subcarrier-phase line.\n"), 1u);
  // Running out of polls costs the message but not the measurement: the picture's phase is handed
  // on all the same.
  EXPECT_EQ(g_hkd_disp.display[1].sch.measured, 0x2AAu);
}

TEST_F(SubcarrierPhase, NoPhaseIsMeasuredWithoutColourFieldControlOrOnDisplay0OrForADecoder) {
  reserve();
  struct Case {
    uint32_t display, kind, colour_field;
  };
  // Each row breaks one condition and keeps the other two: colour-field control off, display 0, or
  // a decoder as the source. A phase taken in any of them would show in measured, which stays 0
  // from the set-up through all three rounds.
  for (const Case& c : {Case{1, DLM_SOURCE_CAPTURE, 0}, Case{0, DLM_SOURCE_CAPTURE, 1}, Case{1, DLM_SOURCE_VDC, 1}}) {
    route(0, c.kind);
    ovl_overlay_display[0] = c.display;
    g_hkd_disp.display[1].colour_field_enabled = c.colour_field;
    // The picture still has to suit its source, so the decoder gets format 13; otherwise it would
    // be refused for its format and the case would prove nothing about the phase. The two lines
    // below mark the phase as valid for either kind.
    tag_PICT_DESC* p = c.kind == DLM_SOURCE_VDC ? picture(1, 1, 13) : measured(0x77);
    p->subphase_valid = 1;
    p->subphase = 0x77;
    ASSERT_EQ(queue(c.kind, p), 0u);
    vblank();
    EXPECT_EQ(p->subphase_valid, 1u) << c.display << " " << c.kind << " " << c.colour_field;
    EXPECT_EQ(g_hkd_disp.display[1].sch.measured, 0u);
  }
}

// OV0 and OV1 bound as partners on the delay lines, both showing decoder 0:
// each field processed through OV0's step reaches both overlays' lists.
class PartnerField : public FieldBoard {
 protected:
  void SetUp() override {
    FieldBoard::SetUp();
    reserve();
    // The pairing is written from both sides, 1 - o giving 1 for overlay 0 and 0 for overlay 1,
    // because each overlay's own record names its partner.
    for (uint32_t o = 0; o < 2; ++o) {
      route(o, DLM_SOURCE_VDC);
      unit(o).PartnerActive = 1;
      unit(o).PartnerOverlay = 1 - o;
      // Idle, so that the first field processed can move the overlay straight into the state it
      // plans; the tests see that as the step to direct, or as no step when nothing was planned.
      unit(o).StateMachineState = OVL_STATE_IDLE;
      unit(o).DelayLineHandle = o + 3;
      unit(o).VLBTableWrite = unit(o).VLBTableRead = 0;
      disptest::kernel([&] { return dl_init(o + 3, g_ovlhki.DisplayBuffers[o], 8, sizeof(DisplayOutput)); });
    }
    // OV1 shows a 960 x 540 window at (100, 50) of display 0.
    words(1).Window.DstWidth = 960;
    words(1).Window.DstHeight = 540;
    words(1).Window.DstX = 100;
    words(1).Window.DstY = 50;
  }
  // A field of a progressive picture in overlay o's source delay line, at
  // look-ahead 0.
  OvlFieldDescriptor* field(uint32_t o, uint16_t width, uint16_t height, uint32_t tag) {
    tag_PICT_DESC* p = picture(3, 1);
    p->coded_width = p->display_width = width;
    p->coded_height = p->display_height = height;
    // back() is the surface of the picture made just above. Surface and picture must agree in
    // size, since the tests expect the source rectangle from one and the scaled window from the
    // other.
    surfaces_.back().Width = width;
    surfaces_.back().Height = height;
    // With a look-ahead of 0 the process step reads the field put in here at once, instead of one
    // queued some fields earlier.
    g_ovl_state[o].SourceLookAhead = 0;
    return disptest::kernel([&] {
      // Moves the line on first, so that the new field gets a fresh newest slot and the field
      // before it stays where records and the legacy path may still point to it.
      dl_shift(o);
      auto* fd = static_cast<OvlFieldDescriptor*>(dl_get_free(o));
      // Null when the line has no free descriptor; the tests check for it before they process the
      // field.
      if (!fd) return static_cast<OvlFieldDescriptor*>(nullptr);
      std::memset(static_cast<void*>(fd), 0, sizeof *fd);
      fd->Valid = 1;
      fd->Tag = tag;
      fd->Picture = *p;
      std::memcpy(&fd->Surface, p->surface, sizeof fd->Surface);
      // The picture copied in above still points to the test's surface. It is turned to the
      // descriptor's own copy, which has to come last or the assignment would undo it; the records
      // are then expected to point to that copy.
      fd->Picture.surface = &fd->Surface;
      return fd;
    });
  }
  // Returns the overlay's buffer-reset word, 1 in the tests that get through, and 0 when the field
  // was not processed. Called for overlay 0, it prepares the partner too.
  uint32_t process(uint32_t o = 0) {
    return disptest::kernel([&] { return ovlhki_process_fd(info(), info()->dev_state, o); });
  }
  // The newest display record of overlay o's display delay line.
  const DisplayOutput* record(uint32_t o) { return static_cast<const DisplayOutput*>(g_dl_lines[o + 3].slot[0]); }
};

TEST_F(PartnerField, AnOverlayWithoutDisplayPreparesThePictureAtItsSizeAndThePartnerShowsItInItsWindow) {
  ovl_overlay_display[0] = 0xFFFF;
  OvlFieldDescriptor* d = field(0, 720, 480, 41);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(process(0), 1u) << "the field is processed, not stopped for want of a display";
  EXPECT_EQ(g_ovl_fd[0].NoDisplay, 1u);
  // OV0: the whole picture at the origin, at its own size.
  const PanScanResult& r0 = ovl_vlb_info(0)->PanScanResult;
  // The source edges are half open, right minus left being the full 720, while the destination
  // edges name the last pixel and line, 719 and 479. Treating both alike would be off by one.
  EXPECT_EQ(r0.SrcRight[0] - r0.SrcLeft[0], 720);
  EXPECT_EQ(r0.SrcBottom[0] - r0.SrcTop[0], 480);
  EXPECT_EQ(r0.DestLeft[0], 0);
  EXPECT_EQ(r0.DestTop[0], 0);
  EXPECT_EQ(r0.DestRight[0], 719);
  EXPECT_EQ(r0.DestBottom[0], 479);
  const DisplayOutput* own = record(0);
  ASSERT_NE(own, nullptr) << "OV0's display record";
  EXPECT_EQ(own->PHYSICAL_DestRight, 719u);
  EXPECT_EQ(own->PictureTag, 41u);
  // OV1: the same picture in its window of display 0.
  const DisplayOutput* shown = record(1);
  ASSERT_NE(shown, nullptr) << "the partner's display record";
  EXPECT_EQ(shown->PictureTag, 41u) << "the partner shows this overlay's field";
  // The partner's record points into the descriptor in overlay 0's source line and holds no copy,
  // so that descriptor must not be reused while the partner still shows the field.
  EXPECT_EQ(shown->DisplaySurface, &d->Surface);
  EXPECT_GE(shown->PHYSICAL_DestLeft, 100u);
  EXPECT_LE(shown->PHYSICAL_DestRight, 100u + 960 - 1);
  EXPECT_GE(shown->PHYSICAL_DestTop, 50u);
  EXPECT_LE(shown->PHYSICAL_DestBottom, 50u + 540 - 1);
  // Just the height is pinned, 540 lines from 50 to 589. The width is merely held within columns
  // 100 to 1059, since a 720 x 480 picture and a 960 x 540 window differ in shape.
  EXPECT_EQ(shown->PHYSICAL_DestBottom - shown->PHYSICAL_DestTop + 1, 540u) << "the window's height filled";
  EXPECT_EQ(unit(0).StateMachineState, static_cast<uint32_t>(OVL_STATE_DIRECT));
  EXPECT_EQ(g_ovl_fd[1].BufferReset, 1u) << "the partner's buffer-reset word too";
  EXPECT_EQ(g_ovl_legacy[0].Current, &d->Picture) << "OV0's current picture";
  // The next field (the display lines move on as the handler moves them):
  // the former current picture becomes the previous one.
  disptest::kernel([&] {
    dl_shift(3);
    dl_shift(4);
    return 0;
  });
  OvlFieldDescriptor* next = field(0, 720, 480, 42);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(process(0), 1u);
  EXPECT_EQ(g_ovl_legacy[0].Current, &next->Picture);
  EXPECT_EQ(g_ovl_legacy[0].Previous, &d->Picture);
  EXPECT_EQ(record(1)->PictureTag, 42u);
}

TEST_F(PartnerField, APartnerWithAPictureOfItsOwnShowsItsOwnDelayedField) {
  ovl_overlay_display[0] = 0;
  // With this word at 1 the partner takes the field from its own source line instead of the one
  // overlay 0 works on, and its picture goes through the loopback.
  ovl_vlb_info(1)->PartnerSharesPicture = 1;
  OvlFieldDescriptor* mine = field(0, 720, 480, 7);
  // The second picture differs in size and tag, 352 x 240 and 9 against 720 x 480 and 7, so a
  // record built from the wrong line shows up in the surface, the tag and the source width.
  OvlFieldDescriptor* theirs = field(1, 352, 240, 9);
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(process(0), 1u);
  ASSERT_NE(record(0), nullptr);
  EXPECT_EQ(record(0)->DisplaySurface, &mine->Surface);
  ASSERT_NE(record(1), nullptr);
  EXPECT_EQ(record(1)->DisplaySurface, &theirs->Surface) << "its own picture";
  EXPECT_EQ(record(1)->PictureTag, 9u);
  EXPECT_EQ(record(1)->SrcWidth, 352u);
  EXPECT_EQ(g_ovl_fd[1].PictureLoopback, 1u) << "forced on for a picture of its own";
}

TEST_F(PartnerField, WithoutADisplayForEitherTheFieldStops) {
  // One overlay without a display is still served through its partner; with both at 0xFFFF the
  // step ends before it plans anything, so no record is written and the state stays idle.
  ovl_overlay_display[0] = ovl_overlay_display[1] = 0xFFFF;
  ASSERT_NE(field(0, 720, 480, 3), nullptr);
  EXPECT_EQ(process(0), 0u);
  EXPECT_EQ(record(0), nullptr);
  EXPECT_EQ(record(1), nullptr);
  EXPECT_EQ(unit(0).StateMachineState, static_cast<uint32_t>(OVL_STATE_IDLE)) << "nothing planned";
}

// The decoder path's loopback step of a legacy overlay: the loopback's time
// measured against the field, the display list's backlog noted, and the
// operation list handed to the register-only dispatch.
class DecoderLoopbackStep : public LegacyPath {
 protected:
  void SetUp() override {
    LegacyPath::SetUp();
    route(0, DLM_SOURCE_VDC);
    // 450450 / 27000000 s is 16.683 ms. The loopback step derives its tick scale from this
    // interval, so the durations expected below hold for this value alone.
    g_ovl_handlers.VblankInterval[0] = 450450;  // a field of 16.683 ms at 27 MHz
    shown_ = {};
    shown_.nFieldSequenceLength = 1;
    // The record points to a member of the fixture, which is how a test changes the length of the
    // shown picture. TearDown has to clear the pointer, or the global record would keep the
    // address of a destroyed object.
    g_ovl_fd[0].PanScan.picture = &shown_;
  }
  void TearDown() override {
    g_ovl_fd[0].PanScan.picture = nullptr;
    LegacyPath::TearDown();
  }
  // The loopback's list was made this many 27 MHz ticks ago.
  void started(uint32_t ticks_ago) {
    // The start time is kept as the complement of the counter's reading, so taking ticks off it
    // puts the start into the past. The subtraction is unsigned and may wrap without harm to a
    // difference taken in 32 bits.
    g_ovl_legacy[0].LoopbackStartTime = ~chip::reg_read(OVL_COUNTER_27M) - ticks_ago;
    g_ovl_legacy[0].LoopbackStartValid = 1;
  }
  void step(uint32_t o = 0) {
    disptest::kernel([&] {
      ovlhki_vdc_lb(info(), o);
      return 0;
    });
  }
  tag_PICT_DESC shown_ = {};
};

TEST_F(DecoderLoopbackStep, TheLoopbacksTimeIsMeasuredOnTheFieldScaleAndKeptOnlyBelowTheShownFields) {
  // The interval 450450 gives 2702 ticks per 1/100 ms; 10 ms of ticks
  // (270270) read as 10002 us, 15 ms (405405) as 15003 us, which a one-field
  // picture (limit 14166) does not keep and a two-field one (28332) does.
  struct Case {
    uint32_t ticks, length, duration;
  };
  // 270270 x 100 / 2702 is 10002 and 405405 x 100 / 2702 is 15003, both rounded down. The limit
  // grows with the number of fields shown, 14166 for one and 28332 for two, so 15003 is dropped in
  // the second case and kept in the third.
  for (const Case& c : {Case{270270, 1, 10002}, Case{405405, 1, 0}, Case{405405, 2, 15003}, Case{0, 1, 0}}) {
    shown_.nFieldSequenceLength = static_cast<uint8_t>(c.length);
    // A value no case expects, so that a 0 afterwards means the step wrote it and did not just
    // leave the old duration standing.
    g_ovl_legacy[0].LoopbackDuration = 12345;
    // Set anew for each case, because the step clears the valid mark. The test does not move the
    // clock between here and the step, so the time measured is the number of ticks given.
    started(c.ticks);
    step();
    EXPECT_EQ(g_ovl_legacy[0].LoopbackDuration, c.duration) << c.ticks << " " << c.length;
    EXPECT_EQ(g_ovl_legacy[0].LoopbackStartValid, 0u);
    EXPECT_EQ(g_ovl_legacy[0].LoopbackBusy, 1u) << "the loopback is busy";
    EXPECT_EQ(g_ovl_legacy[0].PicturesWaiting, 0u);
  }
  EXPECT_EQ(trace_count("ovlhki_vdc_lb\n"), 4u);
}

TEST_F(DecoderLoopbackStep, PicturesWaitingOnTheListCancelTheMeasurement) {
  reserve();
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1)), 0u);
  // 270270 ticks would measure as 10002 and lie below the limit, so the backlog is the one reason
  // for the duration to become 0 here.
  started(270270);
  g_ovl_legacy[0].LoopbackDuration = 500;
  step();
  EXPECT_EQ(g_ovl_legacy[0].PicturesWaiting, 1u);
  EXPECT_EQ(g_ovl_legacy[0].LoopbackDuration, 0u);
  EXPECT_EQ(g_ovl_legacy[0].LoopbackStartValid, 0u) << "no measurement for a list with a backlog";
}

TEST_F(DecoderLoopbackStep, AZeroVerticalBlankIntervalIsReportedAndStopsTheStep) {
  g_ovl_handlers.VblankInterval[0] = 100;  // below one tick per 1/100 ms
  VLB_Info* vlb = ovl_vlb_info(0);
  vlb->DispatchPosition = 0;
  // Two operations wait in the table, from position 0 to 2. That gives the step something to hand
  // on and dispatch, so that unchanged positions prove it stopped early.
  unit(0).VLBTableWrite = 2;
  unit(0).VLBTableRead = 0;
  started(1000);
  step();
  EXPECT_EQ(trace_count("ovlhki_vdc_lb: TicsInMsec = 0, div. by zero!!"), 1u);
  EXPECT_EQ(vlb->DispatchPosition, 0u) << "nothing handed on";
  EXPECT_EQ(unit(0).VLBTableRead, 0u) << "nothing dispatched";
}

TEST_F(DecoderLoopbackStep, TheListGoesToTheRegisterDispatchWhichProgramsTheNextPassIntoItsWriter) {
  OvlhkiOverlayState& s = unit(0);
  VLB_Info* vlb = ovl_vlb_info(0);
  ASSERT_NE(s.VLB_Table, nullptr);
  s.StillDispatching = 0;
  // With the command list off, the operations go to the hardware through plain register writes,
  // which the test can read back.
  s.CmdListEnabled = 0;
  // Positions count modulo 256, so 254 up to but not including 1 covers 254, 255 and 0: (1 - 254)
  // & 0xFF is 3.
  s.VLBTableRead = 254;
  s.VLBTableWrite = 1;  // three operations, the ring wrapping
  vlb->DispatchPosition = 254;
  vlb->LastStartedOp = kNoStartedOp;
  const uint32_t offsets[3] = {0x100000, 0x180000, 0x200000};
  for (uint32_t k = 0; k < 3; ++k) {
    // The position wraps at 256 first and is then reduced to a slot of the table. The same
    // reduction is used for the table and for OpWords, so both describe the same operation.
    const uint32_t at = (254 + k) & 0xFF;
    s.VLB_Table[at % VLB_RING_SLOTS] = {};
    s.VLB_Table[at % VLB_RING_SLOTS].rv_VLBW_BUF_OFFSET = offsets[k];
    vlb->OpWords[at % VLB_RING_SLOTS] = {};
  }
  vlb->OpWords[255 % VLB_RING_SLOTS].Started = 1;  // already in its writer
  vlb->DispatchRequest = 1;
  step();
  EXPECT_EQ(vlb->DispatchPosition, 1u) << "handed on up to the write position";
  // Handing on walks the three positions and notes the last one already marked as started, which
  // is 255 here; it started out as kNoStartedOp.
  EXPECT_EQ(vlb->LastStartedOp, 255u);
  EXPECT_EQ(vlb->DispatchRequest, 0u);
  EXPECT_EQ(s.VLBTableRead, 255u) << "the register dispatch took one pass";
  EXPECT_EQ(vlb->OpWords[254 % VLB_RING_SLOTS].Started, 1u) << "and marked it started";
  // The register holds the buffer offset from bit 7 up, so both sides are compared in units of 128
  // bytes: 0x100000 >> 7 is 0x2000. The three offsets differ, so this also shows that the pass at
  // the read position was the one programmed.
  EXPECT_EQ((chip::reg_peek(0x131C) >> 7) & 0x1FFFFF, offsets[0] >> 7) << "VLB0W writes the first pass's buffer";
  // A dispatch under way: the list is not handed on.
  s.StillDispatching = 1;
  vlb->DispatchPosition = 254;
  // The position was put back to 254 by hand, and write position 1 would again give the step work
  // to do; with a dispatch under way neither the position nor the read index moves.
  step();
  EXPECT_EQ(vlb->DispatchPosition, 254u);
  EXPECT_EQ(s.VLBTableRead, 255u);
}

TEST_F(DecoderLoopbackStep, AVerticalBlankWhoseDecoderWalkFindsNothingTakesTheFieldsLoopbackOutputBack) {
  OvlhkiOverlayState& s = unit(0);
  VLB_Info* vlb = ovl_vlb_info(0);
  s.TotalNumOfPasses = 1;
  s.VLBTableRead = 10;
  s.VLBTableWrite = 12;  // two passes wait
  // Keeps the dispatch from taking the two waiting passes, so that the positions seen afterwards
  // are the work of the roll-back alone.
  s.StillDispatching = 1;
  s.DisplayBufRead = 1;
  s.DisplayBufWrite = 3;
  s.CurrentReadBuffer = 2;
  // The write index as it was before this field's list was made. With no picture queued the
  // handler returns the ring from 3 to this 2, so the buffer the cancelled loopback would have
  // filled is never shown.
  vlb->LatestRingWrite = 2;  // the ring before this field's list
  vlb->DispatchPosition = 12;
  g_ovl_legacy[0].LoopbackBusy = 0;
  disptest::kernel([&] {
    ovlhki_vblank_handler(info(), 0, 0);
    return 0;
  });
  EXPECT_EQ(trace_count(" WakeUp Decoder\n"), 1u);
  EXPECT_EQ(vlb->DispatchRequest, 1u) << "the walk was given the loopback step";
  EXPECT_EQ(s.CurrentReadBuffer, -1);
  EXPECT_EQ(s.DisplayBufWrite, 2u) << "the ring's write index restored";
  // From 12 back to 10, the table's read position: the passes of the withdrawn list count as not
  // handed on.
  EXPECT_EQ(vlb->DispatchPosition, 10u) << "the dispatch position back at the list's read position";
}

TEST_F(DecoderLoopbackStep, ADelayLineOverlayOrOneWithoutDisplayIsLeftAlone) {
  // Each round breaks one condition, first the legacy mode and then the display. The start mark
  // staying valid shows that the step returned before the measurement, not just before the busy
  // mark.
  for (const bool delay_line : {true, false}) {
    unit(0).DelayLineMode = delay_line ? 1 : 0;
    ovl_overlay_display[0] = delay_line ? 0 : 0xFFFF;
    g_ovl_legacy[0].LoopbackBusy = 0;
    started(270270);
    step();
    EXPECT_EQ(g_ovl_legacy[0].LoopbackBusy, 0u) << delay_line;
    EXPECT_EQ(g_ovl_legacy[0].LoopbackStartValid, 1u) << delay_line;
  }
}

TEST_F(FieldBoard, EnablingADelayLineOverlayIdlesItAndHangsTheHeartbeatOnItsDisplay) {
  route(0, DLM_SOURCE_CAPTURE);
  enable_vblank(0);
  // The last argument switches on with 1 and off with 0. Enabling records which display the
  // callbacks hang on, so that disabling can take them off the same one; 0xFFFF there means none.
  disptest::kernel([&] {
    ovlhki_enable_overlay(info(), 0, 1, 0, 1);
    return 0;
  });
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_IDLE));
  EXPECT_EQ(words(0).Enabled, 1u);
  EXPECT_EQ(g_ovl_state[0].CallbackDisplay, 0u);
  EXPECT_EQ(g_ovl_state[0].VblankCallback, &ovlhki_hb_event_vblank);
  EXPECT_EQ(g_dl_lines[3].num_elements, 8u) << "the display delay line";
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(trace_count("ovlhki_hb_clock(1, 0)\n"), 1u) << "the vertical blank reaches the heartbeat";
  EXPECT_EQ(trace_count("ovlhki_ovl_handler 0\n"), 1u) << "a capture overlay is clocked at once";
  disptest::kernel([&] {
    ovlhki_enable_overlay(info(), 0, 1, 0, 0);
    return 0;
  });
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(g_ovl_state[0].CallbackDisplay, 0xFFFFu);
  // The count stays at 1 after a second vertical blank: the callback is really gone from the
  // display's list, not merely ignored by an overlay that is off.
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(trace_count("ovlhki_hb_clock(1, 0)\n"), 1u) << "off the list";
}

// ---- The state machine, its clock and the configuration ---------------------------

TEST_F(FieldBoard, FromDirectARequestForLoopbackWalksThroughLeavingAndSettlingToIdle) {
  apply_row(3);  // settle 3
  unit(0).StateMachineState = OVL_STATE_DIRECT;
  // A direct overlay does not go to loopback at once. It leaves direct for one clock, then settles
  // for 3 - 1 = 2 clocks and ends in idle; the loopback has to be asked for again from there.
  switch_to(OVL_STATE_LOOPBACK);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LEAVING_DIRECT));
  EXPECT_EQ(timer(), 1u);
  switch_to(OVL_STATE_DIRECT);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LEAVING_DIRECT)) << "requests wait while leaving";
  clock();
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_SETTLING));
  EXPECT_EQ(timer(), 2u) << "settle fields - 1";
  clock();
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_SETTLING));
  clock();
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_IDLE)) << "idle two fields after entering 2";
  // With the extra field the leaving takes two clocks.
  unit(0).StateMachineState = OVL_STATE_DIRECT;
  switch_to(OVL_STATE_IDLE, 1);
  EXPECT_EQ(timer(), 2u);
}

TEST_F(FieldBoard, ARequestWhileSettlingTakesEffectAtOnce) {
  apply_row(3);
  unit(0).StateMachineState = OVL_STATE_DIRECT;
  switch_to(OVL_STATE_LOOPBACK);
  clock();
  ASSERT_EQ(state(), static_cast<uint32_t>(OVL_STATE_SETTLING));
  // The same request that merely started the leaving above is now taken directly, and the rest of
  // the settle time is dropped with the timer set to 0.
  switch_to(OVL_STATE_LOOPBACK);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LOOPBACK));
  EXPECT_EQ(timer(), 0u);
}

TEST_F(FieldBoard, FromLoopbackARequestForDirectPacksTheStopOperationAndIsThenIgnored) {
  apply_row(3);
  unit(0).StateMachineState = OVL_STATE_LOOPBACK;
  switch_to(OVL_STATE_DIRECT);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LEAVING_LOOPBACK));
  EXPECT_EQ(timer(), 1u) << "the exit delay";
  EXPECT_EQ(trace_count("LoopbackRegListPackOp 3\n"), 1u) << "the stop operation";
  // Asked again while leaving, the machine neither restarts the timer nor packs a second stop
  // operation. A caller may therefore repeat its request every field.
  switch_to(OVL_STATE_DIRECT);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LEAVING_LOOPBACK));
  EXPECT_EQ(trace_count("LoopbackRegListPackOp 3\n"), 1u);
  clock();
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_SETTLING));
  // The exit delay counts towards the settle time: 3 settle fields less the 1 already spent
  // leaving give 2.
  EXPECT_EQ(timer(), 2u) << "settle fields - exit delay";
}

TEST_F(FieldBoard, FromNoMemoryLoopbackIsTakenOnlyOnceTheTimerRanOut) {
  apply_row(3);
  unit(0).StateMachineState = OVL_STATE_LOOPBACK;
  switch_to(OVL_STATE_NO_MEMORY);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_NO_MEMORY));
  EXPECT_EQ(timer(), 1u);
  switch_to(OVL_STATE_LOOPBACK);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_NO_MEMORY)) << "the timer still runs";
  // The clock runs the timer from 1 to 0 but leaves the state alone; it takes a new request after
  // that to get back to loopback.
  clock();
  EXPECT_EQ(timer(), 0u);
  switch_to(OVL_STATE_LOOPBACK);
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LOOPBACK));
}

TEST_F(FieldBoard, TheTransitionTableLeavesEveryRequestItDoesNotList) {
  // A row reads: from this state, on this request, the machine stands in that state. Equal first
  // and last numbers mean a request that is left, as in {1, 4, 1}; {5, 1, 6} is one that leads to
  // an intermediate state instead of the one asked for.
  struct Case {
    uint32_t from, request, to;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, 1}, {0, 3, 0}, {0, 5, 0}, {1, 3, 3}, {1, 5, 5}, {1, 8, 8}, {1, 7, 1}, {1, 4, 1}, {2, 1, 1}, {2, 6, 2},
      {3, 1, 4}, {3, 4, 4}, {3, 5, 4}, {3, 7, 3}, {3, 8, 3}, {4, 1, 4}, {4, 3, 4}, {6, 1, 6}, {6, 5, 6},
      {5, 7, 7}, {5, 8, 8}, {5, 1, 6}, {5, 6, 6}, {5, 2, 5}, {7, 1, 6}, {7, 3, 6}, {7, 5, 7}, {7, 8, 7}, {8, 7, 7},
      {9, 1, 9},
  };
  // clang-format on
  apply_row(3);
  for (const Case& c : cases) {
    unit(0).StateMachineState = c.from;
    // With the timer at 0 no row is held back by a delay still running from the row before, so
    // each result depends on state and request alone.
    unit(0).StateMachineTimer = 0;
    switch_to(c.request);
    EXPECT_EQ(state(), c.to) << c.from << " <- " << c.request;
  }
}

TEST_F(FieldBoard, RequestZeroSwitchesTheOverlayOffFromAnyState) {
  // Starts from settled and leaving states alike: switching off waits for no timer and no
  // intermediate state, and each switch writes its trace line once.
  for (uint32_t from : {1u, 3u, 5u, 6u, 8u}) {
    unit(0).StateMachineState = from;
    switch_to(OVL_STATE_OFF);
    EXPECT_EQ(state(), 0u) << from;
  }
  EXPECT_EQ(trace_count("ovlhki_state_switch OFF 0\n"), 5u);
}

TEST_F(FieldBoard, TheConfigurationRowFollowsSourceBuffersStageAndRate) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  route(1, DLM_SOURCE_CAPTURE);
  struct Case {
    uint32_t overlay, buffers, passes, stage, rate, bypass, row;
    bool warning;
  };
  // stage: 0 none, 1 Adv, 2 NRHD, 3 HDMFD
  // clang-format off
  const Case cases[] = {
      {0, 6, 0, 0, 30, 0, 1, false},  // decoder, deep buffer
      {0, 4, 0, 0, 30, 0, 2, false},  // no pass
      {0, 4, 1, 0, 30, 0, 3, false},
      {0, 4, 1, 1, 30, 0, 4, false},
      {0, 4, 1, 3, 30, 0, 4, false},
      {0, 4, 1, 2, 30, 0, 5, false},
      {0, 4, 0, 0, 60, 0, 6, false},  // above 30 a second
      {0, 4, 1, 2, 60, 0, 9, false},
      {0, 3, 1, 1, 30, 0, 2, true},   // three buffers: no loopback
      {0, 3, 1, 1, 60, 0, 6, true},
      {1, 7, 0, 0, 60, 0, 10, false}, // capture, deep buffer
      {1, 7, 0, 0, 60, 1, 11, false}, // the bypass word: by stage
      {1, 4, 1, 2, 60, 0, 14, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    VLB_Info* vlb = ovl_vlb_info(c.overlay);
    OvlhkiOverlayState& s = unit(c.overlay);
    // State, passes, stage, buffers and rate are all written anew for each case, since choosing a
    // row can itself change the pass count, as the three-buffer cases show.
    s.StateMachineState = OVL_STATE_IDLE;
    s.TotalNumOfPasses = static_cast<uint8_t>(c.passes);
    vlb->LoopbackCntrl = {};
    vlb->LoopbackCntrl.ChosenForAdv = c.stage == 1;
    vlb->LoopbackCntrl.ChosenForNRHD = c.stage == 2;
    vlb->LoopbackCntrl.ChosenForHDMFD = c.stage == 3;
    g_ovl_state[c.overlay].LastSourceBuffers = c.buffers;
    g_ovl_state[c.overlay].LastRate = c.rate;
    ovl_danger_zone_bypass = c.bypass;
    OvlFieldDescriptor& in = g_ovl_fd[c.overlay].Input;
    in = {};
    in.Valid = 1;
    // The choice needs a valid input field with a picture; without one it gives row 0, which the
    // end of the test checks.
    in.Picture = *picture(3, 1);
    // The trace keeps the warnings of earlier cases, so the count is taken before and after and
    // the difference belongs to this case.
    const size_t before = trace_count("Loopback does not support sources with less than 4 buffers.");
    const uint32_t row = disptest::kernel([&] { return ovl_config_row_for(info(), vlb); });
    EXPECT_EQ(row, c.row) << c.overlay << " " << c.buffers << " " << c.passes << " " << c.stage << " " << c.rate;
    EXPECT_EQ(trace_count("Loopback does not support sources with less than 4 buffers.") - before, c.warning ? 1u : 0u);
    if (c.warning) {
      // Choosing the row also cancels the loopback: the pass count goes from 1 to 0. With no pass
      // left, the case with three buffers at 30 a second lands in row 2, the same row as a source
      // without passes.
      EXPECT_EQ(s.TotalNumOfPasses, 0u);
    }
  }
  // A firmware-wide word, put back so that later tests see captures counted as deep-buffered
  // again.
  ovl_danger_zone_bypass = 0;
  // Row 0 without a valid input field.
  g_ovl_fd[0].Input.Valid = 0;
  EXPECT_EQ(disptest::kernel([&] { return ovl_config_row_for(info(), ovl_vlb_info(0)); }), 0u);
}

TEST_F(FieldBoard, ARowIsAppliedOnlyWhenIdleAndSetsTheLookAheads) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  OvlFieldDescriptor& in = g_ovl_fd[0].Input;
  in = {};
  in.Valid = 1;
  in.Picture = *picture(3, 1);
  // Six buffers make the decoder deep-buffered and call for row 1, while row 2 is in force; that
  // difference is what makes the update act.
  g_ovl_state[0].LastSourceBuffers = 6;
  apply_row(2);
  unit(0).StateMachineState = OVL_STATE_DIRECT;
  disptest::kernel([&] {
    ovlhki_update_config(info(), ovl_vlb_info(0));
    return 0;
  });
  EXPECT_EQ(g_ovl_state[0].ConfigRow, 2u) << "not idle: the row waits";
  EXPECT_EQ(state(), static_cast<uint32_t>(OVL_STATE_LEAVING_DIRECT)) << "idle requested";
  // Set by hand instead of clocking through leaving and settling. The first update asked for idle
  // and kept the old row, so a caller has to keep calling until the overlay is idle.
  unit(0).StateMachineState = OVL_STATE_IDLE;
  disptest::kernel([&] {
    ovlhki_update_config(info(), ovl_vlb_info(0));
    return 0;
  });
  EXPECT_EQ(g_ovl_state[0].ConfigRow, 1u);
  EXPECT_EQ(g_ovl_state[0].SourceLookAhead, 1u);
  EXPECT_EQ(g_ovl_state[0].DisplayLookAhead, 2u) << "2 + 1 - 1";
  EXPECT_EQ(g_ovl_state[0].LoopbackDelay, 2u);
  EXPECT_EQ(trace_count("ovlhki_update_config: switch 2 to 1\n"), 1u);
}

TEST_F(FieldBoard, TheVideoDelayCountsQueuedPicturesThePipelineAndTheInputField) {
  reserve();
  route(0, DLM_SOURCE_VDC);
  ovl_overlay_display[0] = 0;
  // Read from the display's mode and not assumed, so the expected delays follow the timing of the
  // fixture.
  const uint32_t period = disp_mode_info(0)->ulFieldPeriodUs;
  ASSERT_NE(period, 0u);
  const auto delay = [&] { return disptest::kernel([&] { return ovlhki_get_video_delay(info(), 0); }); };
  unit(0).StateMachineState = OVL_STATE_IDLE;
  EXPECT_EQ(delay(), OVL_DELAY_UNKNOWN) << "idle";
  unit(0).StateMachineState = OVL_STATE_LOOPBACK;
  apply_row(3);  // pipeline 2
  // Milliseconds from a period in microseconds. The multiplication comes before the division, so
  // rounding happens once: two periods of 16683 would give 33, while dividing first would give 32.
  EXPECT_EQ(delay(), static_cast<int32_t>(2 * period / 1000));
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1)), 0u);
  OvlFieldDescriptor& in = g_ovl_fd[0].Input;
  in.Valid = 1;
  in.Picture = *picture(3, 1);
  EXPECT_EQ(delay(), static_cast<int32_t>(4 * period / 1000)) << "one queued, two in the pipeline, the input field";
  unit(0).DelayLineMode = 0;
  // Unknown in spite of the loopback state and the queued picture: the count describes the delay
  // lines, which the legacy mode does not use.
  EXPECT_EQ(delay(), OVL_DELAY_UNKNOWN) << "outside delay-line mode";
}

TEST_F(FieldBoard, TheVerticalLineInterruptFallsAQuarterFrameAfterTheActiveEnd) {
  disptest::Timing t;
  t.htotal = 2200;
  t.vtotal = 1125;
  t.y_start = 41;
  t.y_end = 1079;
  t.dclk = 148500000;
  ASSERT_EQ(DispBoard::parse(0, DISP_HKI_SEND_CRTC_INFO, disptest::crtc_words(t)), 0u);
  // A pattern in the low half of the register, so that a write of the whole word instead of the
  // line bits would show.
  chip::reg_write(0x1024, 0x1234);
  disptest::kernel([&] {
    ovlhki_setup_vline(info(), 0, ovl_vlb_info(0));
    return 0;
  });
  // (1079 + 220 x 1125 / 1024 + 2) mod 1125 = 197, even: 196.
  EXPECT_EQ((chip::reg_peek(0x1024) >> 16) & 0x7FF, 196u);
  EXPECT_EQ(chip::reg_peek(0x1024) & 0xFFFF, 0x1234u) << "the other bits stay";
  // A 480-line field leads by 70 / 1024 of the frame.
  g_ovl_fd[0].Input.Picture.display_height = 480;
  g_ovl_fd[0].Input.Picture.nFieldSequence = 1;
  g_ovl_fd[0].Input.Picture.nFieldSequenceLength = 1;
  disptest::kernel([&] {
    ovlhki_setup_vline(info(), 0, ovl_vlb_info(0));
    // Display 3 does not exist for this set-up: the call reports it, and the line set by the call
    // before is the one read below.
    ovlhki_setup_vline(info(), 3, ovl_vlb_info(0));
    return 0;
  });
  // 70 x 1125 / 1024 is 76, and 1079 + 76 + 2 = 1157 wraps to 32, which is already even. The
  // remainder is taken before the mask, since % binds tighter than &.
  EXPECT_EQ((chip::reg_peek(0x1024) >> 16) & 0x7FF, (1079u + 76 + 2) % 1125 & ~1u);
  EXPECT_EQ(trace_count("ovlhki_setup_vline: Unsupported display."), 1u);
}

// ---- The per-field handler ---------------------------------------------------------

TEST(FieldHandler, PolaritiesSwapOnOddSettleLookAheadAndDisplayLookAhead) {
  // One polarity is carried through the three counts, each applied to the result of the one
  // before: 3 is odd and turns 1 into 2, 1 is odd and turns it back, and 2 is even and leaves it.
  const uint32_t p = 1;
  const uint32_t input = ovl_swap_polarity(p, 3);
  const uint32_t loopback = ovl_swap_polarity(input, 1);
  const uint32_t reader = ovl_swap_polarity(loopback, 2);
  EXPECT_EQ(input, 2u);
  EXPECT_EQ(loopback, 1u);
  EXPECT_EQ(reader, 1u);
  // Top and bottom are exchanged by flipping both bits, which would turn 3 into 0 and 0 into 3.
  // These two values must be left alone, or a progressive field would look like no field.
  EXPECT_EQ(ovl_swap_polarity(3, 1), 3u) << "a progressive field stays";
  EXPECT_EQ(ovl_swap_polarity(0, 1), 0u);
}

TEST_F(FieldBoard, TheHandlerSetsThePolaritiesOfTheFieldFromTheRowsCounts) {
  // Display 0 interlaced, scanning its top field.
  disptest::Timing t;
  t.htotal = 2200;
  t.vtotal = 1125;
  t.interlaced = 1;
  t.y_start = 20;
  t.y_end = 559;
  ASSERT_EQ(DispBoard::parse(0, DISP_HKI_SEND_CRTC_INFO, disptest::crtc_words(t)), 0u);
  chip::reg_write(0x50, 1);
  chip::reg_write(0x1004, 20u << 16);
  chip::reg_write(0x1008, 559u << 16);
  ovl_overlay_display[0] = 0;
  unit(0).StateMachineState = OVL_STATE_IDLE;
  // Settle 3 and source look-ahead 1 are odd and display look-ahead 2 is even, so the input
  // differs from the displayed field while loopback and reader agree with it. Row 0 fits an
  // overlay without a valid input field.
  g_ovl_state[0].Config.SettleFields = 3;
  g_ovl_state[0].SourceLookAhead = 1;
  g_ovl_state[0].DisplayLookAhead = 2;
  g_ovl_state[0].ConfigRow = 0;
  // The display service is asked which field is being scanned, so the test holds for either
  // answer; p ^ 3 is then the opposite parity.
  const uint32_t p = disptest::kernel([&] { return hki_get_display_field_polarity(info(), 0); });
  ASSERT_TRUE(p == 1 || p == 2);
  disptest::kernel([&] {
    ovlhki_ovl_handler(info(), 0);
    return 0;
  });
  EXPECT_EQ(g_ovl_fd[0].DisplayPolarity, p);
  EXPECT_EQ(g_ovl_fd[0].InputPolarity, p ^ 3u);
  EXPECT_EQ(g_ovl_fd[0].LoopbackPolarity, p);
  EXPECT_EQ(g_ovl_fd[0].ReaderPolarity, p);
  EXPECT_EQ(trace_count("ovlhki_ovl_handler 0\n"), 1u);
}

TEST_F(FieldBoard, AnInvalidDisplayStopsTheHandlerAfterItsStartAndEnd) {
  ovl_overlay_display[0] = 2;
  unit(0).StateMachineState = OVL_STATE_IDLE;
  // Any value but 0 would do: a clocked state machine would count it down, so an unchanged 3 shows
  // that the handler stopped before that step.
  unit(0).StateMachineTimer = 3;
  disptest::kernel([&] {
    ovlhki_ovl_handler(info(), 0);
    return 0;
  });
  EXPECT_EQ(trace_count("ovlhki_ovl_handler: invalid display 2\n"), 1u);
  EXPECT_EQ(timer(), 3u) << "the state's clock did not run";
}

// The stream manager binds the two video scalers before it enables them (bind mode 0: one picture). The bind marks
// the engine's partners; the enable makes OV1 the master with OV0's display for its callbacks, clocked by the
// heartbeat of OV0's source, which the display list then clocks for a picture that comes late; OV1 takes OV0's
// pictures from its source's display list. Disabling the pair takes the heartbeat clocking back.
TEST_F(FieldBoard, APairBoundBeforeItsEnableShowsOv0sSourceThroughTheMasterOnOv0sDisplay) {
  route(0, DLM_SOURCE_VDC);
  // OV1 has no display of its own at the start, so the callback display 0 found later must have
  // come from its partner.
  ovl_overlay_display[1] = 0xFFFF;
  enable_vblank(0);
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {0}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).PartnerActive, 1u);
    EXPECT_EQ(unit(0).PartnerOverlay, 1u);
    EXPECT_EQ(unit(1).PartnerActive, 1u);
    EXPECT_EQ(unit(1).PartnerOverlay, 0u);
    EXPECT_EQ(unit(1).PhysicalOverlay, 0u) << "bind mode 0: OV1 reads OV0's source";
    return 0;
  });
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  EXPECT_EQ(words(0).Enabled, 1u);
  EXPECT_EQ(words(1).Enabled, 1u);
  EXPECT_EQ(g_ovl_state[1].CallbackDisplay, 0u) << "the master without a display takes its partner's";
  EXPECT_EQ(g_ovl_state[1].VblankCallback, &ovlhki_hb_event_vblank);
  EXPECT_EQ(g_ovl_state[0].VblankCallback, nullptr) << "the slave has no callbacks";
  EXPECT_EQ(ovl_engine_state[0].hb_clock_mode, 1u) << "source 0 is clocked by a heartbeat";
  EXPECT_EQ(ovl_engine_state[0].hb_clock_channel, 1u) << "the master's record";
  // A picture of the decoder reaches the master through its source's display list.
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1)), 0u);
  // Runs the input step of overlay 1, although the picture was queued for the decoder that was
  // routed to overlay 0. It arrives because the bind made overlay 0 the one whose source overlay 1
  // reads.
  next_fd(1);
  EXPECT_EQ(input(1).Valid, 1u) << "OV1 took the picture OV0's source queued";
  EXPECT_EQ(input(1).Picture.coded_width, 720u);
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 0), 0u);
  EXPECT_EQ(words(1).Enabled, 0u);
  EXPECT_EQ(ovl_engine_state[0].hb_clock_mode, 0u) << "the master's disable";
}

TEST_F(FieldBoard, APendingBindMakesOv1TheMasterAndAnswersTheRequester) {
  route(0, DLM_SOURCE_CAPTURE);
  enable_vblank(0);
  // OV0 runs alone first and owns the callbacks, the heartbeat record and the state block. The
  // bind has to move all of them, and the checks below look for each on OV1 and for the callback
  // gone from OV0.
  disptest::kernel([&] {
    ovlhki_enable_overlay(info(), 0, 1, 0, 1);
    return 0;
  });
  ASSERT_EQ(g_ovl_state[0].VblankCallback, &ovlhki_hb_event_vblank);
  const uint32_t request = word(0, ovlhki::OVL_HKI_SERA_BIND, 0, false, 3);
  g_ovlhki.BindState = 7;  // bound, the change pending
  g_ovlhki.PendingBindMessage = request;
  forget();
  // The pending bind is carried out in the vertical blank and not when the request comes in, so
  // the overlays change over between two fields. The answer goes to the slot kept in the request,
  // 3.
  raise(DISP_VBLANK_BIT[0]);
  EXPECT_EQ(g_ovlhki.BindState, 1u) << "the pending bit is cleared";
  EXPECT_EQ(g_ovlhki.Bound, 1u);
  EXPECT_EQ(unit(0).PartnerActive, 1u);
  EXPECT_EQ(unit(0).PartnerOverlay, 1u);
  EXPECT_EQ(unit(1).PartnerActive, 1u);
  EXPECT_EQ(unit(1).PartnerOverlay, 0u);
  EXPECT_EQ(g_ovl_state[1].VblankCallback, &ovlhki_hb_event_vblank) << "the callbacks moved to OV1";
  EXPECT_EQ(g_ovl_state[0].VblankCallback, nullptr);
  EXPECT_EQ(g_ovl_heartbeat[1].Overlay, 1u) << "the heartbeat record moved";
  EXPECT_EQ(unit(1).StateMachineState, static_cast<uint32_t>(OVL_STATE_IDLE)) << "the state block moved";
  const std::vector<Notice> n = notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].slot(), 3u);
  EXPECT_EQ(n[0].opcode(), static_cast<uint32_t>(ovlhki::OVL_HKI_SERA_BIND));
  EXPECT_EQ(n[0].payload, std::vector<uint32_t>{1});
  // The next field clocks OV1.
  raise(DISP_VBLANK_BIT[0]);
  // The second number is the overlay being clocked: it is now 1, although the interrupt is still
  // that of display 0.
  EXPECT_EQ(trace_count("ovlhki_hb_clock(1, 1)\n"), 1u);
}

// Decoder pictures queued on the display list reach the panel field by field
// through the delay-line path: the vertical blank runs the heartbeat, the
// handler takes the picture into the source delay line, processes it into a
// display record and the reader programs the overlay from it. Each panel is
// held against ffmpeg's bilinear scaling of its own frame, and is nearer to
// it than to the other pictures' frames.
TEST_F(FieldBoard, DecoderPicturesOnTheDisplayListReachThePanelFieldByFieldInOrder) {
  constexpr uint32_t kPitch = 768;
  constexpr int kPictures = 3;
  std::vector<std::vector<uint8_t>> want;
  for (int k = 0; k < kPictures; ++k) {
    // Frames 0, 5 and 10 of the test pattern, far enough apart to differ visibly; the reference
    // and the picture queued later are cut with the same expression.
    const std::string pick = "trim=start_frame=" + std::to_string(5 * k) + ",setpts=PTS-STARTPTS";
    want.push_back(
        ffmpeg_frame("testsrc=size=720x480:rate=25", pick + ",format=nv12,scale=1920:1080:flags=bilinear", "rgb24"));
    ASSERT_EQ(want.back().size(), 1920u * 1080 * 3);
  }
  reserve();
  route(0, DLM_SOURCE_VDC);
  chip::reg_write(0x1004, 41u << 16 | 192);
  chip::reg_write(0x1008, 1120u << 16 | 2111);
  chip::reg_write(0x1034, 100);  // no resync delay
  enable_vblank(0);
  disptest::kernel([&] {
    ovlhki_enable_overlay(info(), 0, 1, 0, 1);
    return 0;
  });
  for (int k = 0; k < kPictures; ++k) {
    const std::string pick = "trim=start_frame=" + std::to_string(5 * k) + ",setpts=PTS-STARTPTS";
    const std::vector<uint8_t> nv12 = ffmpeg_frame("testsrc=size=720x480:rate=25", pick, "nv12");
    ASSERT_EQ(nv12.size(), 720u * 480 * 3 / 2);
    uint8_t* at = nullptr;
    // Room for 480 lines of luma and 240 of interleaved chroma, 720 lines in all, at the surface's
    // pitch.
    const uint32_t base = video_block(kPitch * 720, &at);
    // Copied line by line because the pitch of 768 is wider than the 720 bytes of a line; one copy
    // of the whole plane would shear the picture.
    for (uint32_t y = 0; y < 480; ++y) std::memcpy(at + y * kPitch, &nv12[y * 720], 720);
    for (uint32_t y = 0; y < 240; ++y) std::memcpy(at + (480 + y) * kPitch, &nv12[720 * 480 + y * 720], 720);
    tag_PICT_DESC* p = picture(3, 1);
    VideoSurface& sf = surfaces_.back();
    // The surface is filled in before the picture is queued, as the vertical blank that follows
    // already shows it.
    sf.LumaBase = base;
    sf.ChromaBase = base + 480 * kPitch;
    sf.LumaPitch = sf.ChromaPitch = kPitch;
    sf.LumaHeight = 480;
    sf.ChromaHeight = 240;
    ASSERT_EQ(queue(DLM_SOURCE_VDC, p), 0u) << k;
    raise(DISP_VBLANK_BIT[0]);
    std::vector<uint32_t> frame(1920 * 1080);
    ASSERT_EQ(chip::screen::compose(1920, 1080, frame.data()), 0);
    const double db = panel_psnr(frame, want[k]);
    std::printf("picture %d on the panel against ffmpeg's frame: %.2f dB\n", k, db);
    // The direct record bounds the source by the surface's size, so the
    // panel's edges show the picture's last column and line.
    EXPECT_GE(db, 30.0) << k;
    // A fixed threshold alone could let a picture that was one field late pass, the frames sharing
    // much of their content. Being nearest to its own frame proves the order as well.
    for (int j = 0; j < kPictures; ++j) {
      if (j != k) {
        EXPECT_LT(panel_psnr(frame, want[j]), db) << "picture " << k << " is not frame " << j;
      }
    }
  }
  // Each picture is one progressive field with one vertical blank, so three pictures make three
  // runs; more would mean a field was clocked twice.
  EXPECT_EQ(trace_count("ovlhki_ovl_handler 0\n"), static_cast<size_t>(kPictures)) << "one run a field";
}

// A photo as the stream manager hands one to an overlay: the imaging
// engine's packed 4:2:2 picture (Y0 Cb Y1 Cr) in video memory given to OV0
// as its own surface through the chip library's overlay entries (format,
// size, offset, destination window), OV0 showing its own source. The surface
// reaches the overlay's display list and the engine takes it field by field
// onto the panel in its window, held against ffmpeg's bilinear scaling of
// the same picture into the window.
TEST_F(FieldBoard, APhotoGivenToTheOverlayAsItsSurfaceReachesThePanelInItsWindow) {
  constexpr uint32_t kWidth = 720, kHeight = 480, kFormat = 11;
  const std::vector<uint8_t> want = ffmpeg_frame(
      "testsrc=size=720x480:rate=25", "format=yuyv422,scale=960:540:flags=bilinear,pad=1920:1080:480:270", "rgb24");
  ASSERT_EQ(want.size(), 1920u * 1080 * 3);
  const std::vector<uint8_t> packed = ffmpeg_frame("testsrc=size=720x480:rate=25", "", "yuyv422");
  ASSERT_EQ(packed.size(), kWidth * kHeight * 2);
  // The chip library's overlay opens (resetting the unit), then shows its
  // own source on display 0.
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(v0, nullptr);
  fence(v0, HWL_OVL_V0SCALE);
  // Routed after the open, which resets the unit and would undo an earlier routing. The source is
  // the overlay's own list, where the chip library's calls put the surface.
  route(0, DLM_SOURCE_OVERLAY);
  chip::reg_write(0x1004, 41u << 16 | 192);
  chip::reg_write(0x1008, 1120u << 16 | 2111);
  chip::reg_write(0x1034, 100);  // no resync delay
  enable_vblank(0);
  disptest::kernel([&] {
    ovlhki_enable_overlay(info(), 0, 1, 0, 1);
    return 0;
  });
  uint32_t alignment = 0, pitch = 0;
  ASSERT_EQ(HwlOvl_SetSrcFormat(v0, kFormat, &alignment), 0);
  ASSERT_EQ(HwlOvl_SetSrcWindowSize(v0, kWidth, kHeight, &pitch), 0);
  ASSERT_GE(pitch, kWidth) << "in pixels";
  // The library gives the pitch in pixels, and a packed 4:2:2 pixel takes two bytes; the copy
  // below needs bytes.
  const uint32_t bytes = pitch * 2;  // two bytes a pixel
  uint8_t* at = nullptr;
  const uint32_t base = video_block(bytes * kHeight + 4096, &at);
  // Rounds the start up to the next multiple of 4096, for which the block was made 4096 bytes
  // larger: a base of 0x1100 would give 0x2000. The write pointer moves by the same distance, so
  // it still matches the offset.
  const uint32_t offset = (base + 4095u) & ~4095u;
  at += offset - base;
  for (uint32_t y = 0; y < kHeight; ++y) std::memcpy(at + y * bytes, &packed[y * kWidth * 2], kWidth * 2);
  ASSERT_EQ(HwlOvl_SetSrcOffset(v0, offset, 1), 0);
  fence(v0, HWL_OVL_V0SCALE);
  // The destination window as the overlay's request carries it (flag, top,
  // left, height, width at raster positions): the centre quarter of the panel.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DST_WINDOW, {0, 270 + 41, 480 + 192, 540, 960}), 0u);
  std::vector<uint32_t> frame(1920 * 1080);
  // Several fields are raised for the one surface, so the window and the surface have both come
  // through the delay lines by the time the panel is composed.
  for (int field = 0; field < 4; ++field) raise(DISP_VBLANK_BIT[0]);
  ASSERT_EQ(chip::screen::compose(1920, 1080, frame.data()), 0);
  const double db = panel_psnr(frame, want);
  std::printf("the photo in its window on the panel against ffmpeg's scaling: %.2f dB\n", db);
  EXPECT_GE(db, 30.0);
  EXPECT_EQ(frame[100 * 1920 + 100], 0u) << "outside the window the panel is dark";
}

// ---- The heartbeat -----------------------------------------------------------------

class Heartbeat : public FieldBoard {
 protected:
  // The handler's runs so far.
  size_t runs() const { return trace_count("ovlhki_ovl_handler 0\n"); }
  // Sends one event for overlay 0 in kernel context. It holds the CPU while it runs, so an event
  // expected to wait on the counter must go through a thread of its own.
  void event(uint32_t e) {
    disptest::kernel([&] { return ovlhki_hb_clock(info(), e, 0); });
  }
  // The handler writes its trace line before it checks the display, so a run stopped by the
  // invalid display 2 is still counted by runs(). The record is reset last, which leaves overlay 0
  // with no field clocked yet.
  void start(uint32_t kind) {
    route(0, kind);
    ovl_overlay_display[0] = 2;  // the handler stops at once: only its runs count
    disptest::kernel([&] {
      ovlhki_hb_reset(info(), 0, 0, 0, 0, 0);
      return 0;
    });
  }
};

TEST_F(Heartbeat, ACaptureOverlayIsClockedAtTheVerticalBlankEvenWhenItsListIsEmpty) {
  start(DLM_SOURCE_CAPTURE);
  event(OVL_HB_VBLANK);
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(g_ovl_heartbeat[0].Status & OVL_HB_EMPTY, OVL_HB_EMPTY);
  // Counted beforehand, so that the check below sees the one message of the vertical line and not
  // those of earlier events.
  const size_t clocked = trace_count("ovlhki_hb_clock: already clocked");
  event(OVL_HB_VLINE);
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(trace_count("ovlhki_hb_clock: already clocked"), clocked + 1);
}

TEST_F(Heartbeat, ADecoderWithNothingQueuedWaitsForALatePictureOrTheVerticalLine) {
  start(DLM_SOURCE_VDC);
  event(OVL_HB_VBLANK);
  EXPECT_EQ(runs(), 0u);
  EXPECT_EQ(trace_count("ovlhki_hb_clock: waiting for vline / ph.\n"), 1u);
  event(OVL_HB_LATE_PICTURE);
  EXPECT_EQ(runs(), 1u) << "the late picture runs it at once";
  const size_t clocked = trace_count("ovlhki_hb_clock: already clocked");
  event(OVL_HB_VLINE);
  EXPECT_EQ(runs(), 1u);
  EXPECT_EQ(trace_count("ovlhki_hb_clock: already clocked"), clocked + 1);
  // The next field without a late picture: the vertical line runs it.
  event(OVL_HB_VBLANK);
  // The vertical line is the last chance of a field: with nothing queued and no late picture it
  // runs the handler anyway, so each field gets its run.
  event(OVL_HB_VLINE);
  EXPECT_EQ(runs(), 2u);
  // A queued picture: the vertical blank itself.
  reserve();
  ASSERT_EQ(queue(DLM_SOURCE_VDC, picture(3, 1)), 0u);
  event(OVL_HB_VBLANK);
  EXPECT_EQ(runs(), 3u);
  EXPECT_EQ(ovlhki_hb_clock(info(), 4, 0), 1u) << "no event above 3";
}

TEST_F(Heartbeat, ASecondLatePictureInAFieldWaitsOnTheCounterAndDoesNotRunTheHandlerAgain) {
  start(DLM_SOURCE_VDC);
  event(OVL_HB_VBLANK);
  event(OVL_HB_LATE_PICTURE);
  ASSERT_EQ(runs(), 1u);
  // Atomic because the waiting thread sets it while the test polls it. The thread refers to it on
  // the test's stack, so the join has to come before the end of the test.
  std::atomic<bool> done{false};
  // The waiting event holds no CPU, so that the test can move the clock.
  std::thread late([&] {
    ovlhki_hb_clock(info(), OVL_HB_LATE_PICTURE, 0);
    done = true;
  });
  // The wait ends once the 27 MHz counter has moved 2.5 ms.
  advance_until([&] { return done.load(); });
  late.join();
  EXPECT_TRUE(done.load());
  EXPECT_EQ(runs(), 1u);
}

TEST_F(Heartbeat, ASecondLatePictureWhileTheBoardClockIsHeldEndsItsWaitOnTheStandingCounter) {
  // The decoder's play control queues pictures from a vertical-blank
  // interrupt that the board clock itself delivers: the clock stands until
  // the interrupt returns, and so does the 27 MHz counter.
  start(DLM_SOURCE_VDC);
  event(OVL_HB_VBLANK);
  event(OVL_HB_LATE_PICTURE);
  ASSERT_EQ(runs(), 1u);
  // The time is noted so that the check after the wait can show that the clock stood still all
  // along; the wait must then have ended by noticing a counter that does not move.
  const uint64_t held = pc::now_ns();
  std::atomic<bool> done{false};
  std::thread late([&] {
    ovlhki_hb_clock(info(), OVL_HB_LATE_PICTURE, 0);
    done = true;
  });
  EXPECT_TRUE(vyrtest::wait_until([&] { return done.load(); }, "the late picture's wait to end"))
      << "the wait ends without the clock moving";
  EXPECT_EQ(pc::now_ns(), held);
  advance_until([&] { return done.load(); });  // a wait that did not end: let it go
  late.join();
  EXPECT_EQ(runs(), 1u);
}

TEST_F(Heartbeat, OverSixtyFieldsInAnyOrderOfEventsTheHandlerRunsOncePerField) {
  start(DLM_SOURCE_VDC);
  // The fixed seed gives the same random numbers on each run, so a failing order of events can be
  // met again.
  std::mt19937 rng(158);
  for (int field = 0; field < 60; ++field) {
    // The vertical blank, then the vertical line and none, one or two late
    // pictures in any order. A late picture after the handler ran waits on
    // the 27 MHz counter: that one runs on a thread of its own, holding no
    // CPU, while the test moves the clock; the others run in kernel context.
    std::vector<uint32_t> events = {OVL_HB_VLINE};
    const int late = static_cast<int>(rng() % 3);
    for (int i = 0; i < late; ++i) events.push_back(OVL_HB_LATE_PICTURE);
    std::shuffle(events.begin(), events.end(), rng);
    // Put in front after the shuffle, because the vertical blank opens the field and clears the
    // mark of the one before; the rest may come in any order behind it.
    events.insert(events.begin(), OVL_HB_VBLANK);
    for (uint32_t e : events) {
      // Clocked tells beforehand whether this late picture would wait. One that comes before the
      // handler has run takes the other branch and runs it.
      if (e == OVL_HB_LATE_PICTURE && g_ovl_heartbeat[0].Clocked) {
        std::atomic<bool> done{false};
        std::thread t([&] {
          ovlhki_hb_clock(info(), e, 0);
          done = true;
        });
        advance_until([&] { return done.load(); });
        t.join();
        ASSERT_TRUE(done.load());
      } else {
        event(e);
      }
    }
    EXPECT_EQ(runs(), static_cast<size_t>(field + 1)) << field;
  }
}

TEST_F(Heartbeat, TheRecordFollowsAReplaceAndTheSourceChanges) {
  disptest::kernel([&] {
    // Source 2 and the dual-source mark are values other than 0, so that the move to record 1 and
    // the clearing of record 0 can both be seen.
    ovlhki_hb_reset(info(), 0, 0, 2, 1, 1);
    ovlhki_hb_replace(info(), 1, 0);
    return 0;
  });
  EXPECT_EQ(g_ovl_heartbeat[1].Overlay, 1u);
  EXPECT_EQ(g_ovl_heartbeat[1].Source, 2u);
  EXPECT_EQ(g_ovl_heartbeat[1].DualSource, 1u);
  EXPECT_EQ(g_ovl_heartbeat[0].Source, 0u) << "the old record is cleared";
  disptest::kernel([&] {
    ovlhki_hb_set(info(), 1, 0, 1, 2);
    ovlhki_hb_dualsource(info(), 1, 0, 0);
    return 0;
  });
  EXPECT_EQ(g_ovl_heartbeat[1].Source, 0u);
  EXPECT_EQ(g_ovl_heartbeat[1].DualSource, 0u);
}

// ---- Display clock tracking --------------------------------------------------------

TEST(DisplayClock, A525LineDisplayHasABandOfTenLinesAndADeadBandOf114) {
  const OvlClockBands b = ovl_clock_bands(525);
  EXPECT_EQ(b.band, 10);
  // Half the lines rounded down, 525 / 2 = 262: the mid-frame line that the phase tracking aims at
  // first.
  EXPECT_EQ(b.half, 262);
  EXPECT_EQ(b.dead, 114);
}

TEST(DisplayClock, AnErrorOf150WantsSlopeMinus11AndStepsByTheSlopesPlace) {
  EXPECT_EQ(ovl_clock_wanted_slope(150, 114), -11);
  struct Case {
    int32_t j, step;
  };
  // The step follows the distance of the slope from the wanted -11: at -11 none, at 0 one down, at
  // 5, which is 16 away, two down, and at -13, which is below it, one up.
  for (const Case& c : {Case{-11, 0}, Case{0, -1}, Case{5, -2}, Case{-13, 1}})
    EXPECT_EQ(ovl_clock_step(150, c.j, 114), c.step) << c.j;
  // The other rows of the table.
  struct Row {
    // 343 is just above 3 x 114 = 342 and gets the full step of 2 against its sign. With no error
    // the slope alone decides: up to 10 nothing, from 11 to 30 one step, from 31 two, each against
    // the slope.
    int32_t e, j, step;
  };
  // clang-format off
  for (const Row& r : {Row{343, 0, -2}, Row{-343, 0, 2}, Row{-150, -1, 2}, Row{-150, 13, -1}, Row{-150, 11, 0}, Row{-150, 5, 1},
                       Row{0, 31, -2}, Row{0, 30, -1}, Row{0, 11, -1}, Row{0, 10, 0}, Row{0, -10, 0},
                       Row{0, -11, 1}, Row{0, -30, 1}, Row{0, -31, 2}})
    EXPECT_EQ(ovl_clock_step(r.e, r.j, 114), r.step) << r.e << " " << r.j;
  // clang-format on
}

TEST(DisplayClock, TheClockIsNeverPulledBeyondTheLimit) {
  EXPECT_EQ(ovl_clock_limit_step(1, 120, 120), 0) << "positive steps refused at +120";
  EXPECT_EQ(ovl_clock_limit_step(-2, 120, 120), -2);
  // At 119 of 120 there is room for 1, so a step of 2 becomes 1. Steps that lead back from the
  // limit pass in full, as the line above shows with -2 at 120.
  EXPECT_EQ(ovl_clock_limit_step(2, 119, 120), 1) << "reduced to what is left";
  EXPECT_EQ(ovl_clock_limit_step(-2, -119, 120), -1);
  EXPECT_EQ(ovl_clock_limit_step(-1, -120, 120), 0);
  EXPECT_EQ(ovl_clock_limit_step(5, 0, 120), 2) << "clamped to 2";
  // 3240 / 27000000 is 120 millionths; the second line checks that a clock below nominal gives a
  // negative number.
  EXPECT_EQ(ovl_clock_ppm(27000000 + 3240, 27000000), 120);
  EXPECT_EQ(ovl_clock_ppm(1000000 - 50, 1000000), -50);
}

TEST_F(FieldBoard, SetDisplayClockRefusesNoDisplayAndForgetsItsPhaseWhenNotPulling) {
  EXPECT_EQ(disptest::kernel([&] { return SetDisplayClock(info(), disp_mode_info(0), 0xFFFF, 0, 0); }), 8u);
  // Set by hand, so that the 0 afterwards shows the call forgot the phase: no pulling is allowed
  // for this display, and an old target must not be used when pulling starts again.
  g_ovl_clock_pull[0].Initialised = 1;
  EXPECT_EQ(disptest::kernel([&] { return SetDisplayClock(info(), disp_mode_info(0), 0, 0, 0); }), 0u);
  EXPECT_EQ(g_ovl_clock_pull[0].Initialised, 0u);
  EXPECT_EQ(trace_count("SetDisplayClock(00000000): DISP0 CAP0 RPHASE"), 1u);
}

TEST_F(FieldBoard, ACaptureSourcesPhaseEventsSetTheTargetThenLockAndStepTheClock) {
  disptest::Timing t;
  t.htotal = 858;
  t.vtotal = 525;
  t.y_start = 20;
  t.y_end = 499;
  ASSERT_EQ(DispBoard::parse(0, DISP_HKI_SEND_CRTC_INFO, disptest::crtc_words(t)), 0u);
  route(0, DLM_SOURCE_CAPTURE);
  g_ovl_clock_pull[0].Flags = OVL_PULL_ALLOWED;
  g_ovl_clock_pull[0].PullingOverlay = 0;
  // The capture's vertical sync latched at a display line (the kept snapshot).
  auto field = [&](uint32_t frame, uint32_t line) {
    disptest::kernel([&] {
      // Stands for a latched vertical sync. Each call of the helper uses a new frame number, while
      // the last call of the test leaves the snapshot as it was and so counts as a field without
      // an event.
      ovl_kept_snapshot[0] = {frame, line, 0, 1};
      return SetDisplayClock(info(), disp_mode_info(0), 0, 0, 0);
    });
  };
  field(1, 100);
  EXPECT_EQ(g_ovl_clock_pull[0].Initialised, 1u);
  EXPECT_EQ(g_ovl_clock_pull[0].TargetPhase, 262u) << "mid-frame first";
  EXPECT_EQ(g_ovl_clock_pull[0].Locked, 0u);
  // The same line twice: the phase holds still, so the display locks and the target moves from 262
  // to the phase it has, 100, rather than pulling the clock over 162 lines.
  field(2, 100);
  EXPECT_EQ(g_ovl_clock_pull[0].Locked, 1u) << "a single display locks at its phase";
  EXPECT_EQ(g_ovl_clock_pull[0].TargetPhase, 100u);
  // Three bands late: error 10000 x 30 / 525 = 571, above 3m: step -2.
  field(3, 130);
  EXPECT_EQ(trace_count("pppp 3:130:0:0:525:100\t0\n"), 1u);
  // The newest error stands at the end of the history. A distance of 30 lines is also more than
  // two bands of 10, which is why the lock is given up below.
  EXPECT_EQ(g_ovl_clock_pull[0].History[OVL_PHASE_HISTORY - 1], 571);
  EXPECT_EQ(g_ovl_clock_pull[0].Locked, 0u) << "more than two bands away";
  EXPECT_EQ(trace_count("DISP0_EVENT_PHASE DISP"), 3u);
  // A field without an event counts on.
  disptest::kernel([&] { return SetDisplayClock(info(), disp_mode_info(0), 0, 0, 0); });
  EXPECT_EQ(g_ovl_clock_pull[0].FieldCounter, 1u);
}

}  // namespace
}  // namespace ovlk
