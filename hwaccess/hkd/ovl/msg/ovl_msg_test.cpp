// The overlay component's parser: the opcode table as a whole, on a video
// unit and on a graphics plane; the routing, display-index, enable and
// binding requests, through the chip library's overlay component where it
// sends them; the units' start and reset; the refusals of messages that
// address no unit or carry too few words.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "hwaccess/hfw/ic/hfw_icdc.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/engine/ovl_program.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "hwaccess/hkd/ovl/testing/wfrc_testing.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

// The units' display programming is recorded on its way (the reset a unit's
// start asks for).
VYR_STANDIN(uint32_t, ProgramOverlayToDisplay,
            (tag_HKD_DEVICE_INFO* info, uint32_t flags, DisplayOutput* output, ModeInfo* mode)) {
  steps::step("ProgramOverlayToDisplay", info, flags, output, mode);
  return VYR_REAL(ProgramOverlayToDisplay)(info, flags, output, mode);
}

namespace ovlk {
namespace {

constexpr int kNone = -1;  // no reply
constexpr int kEmpty = 0;  // the request word without words

struct Row {
  uint32_t payload;  // payload words sent (zeros); 0 sends the immediate 0
  int reply;         // kNone, kEmpty or the reply's word count
};

// Opcodes 0 to 87 on video unit 0, in order, from a unit just started:
// the payload of each request's form and what the kernel answers.
// clang-format off
constexpr Row kVideoRows[ovlhki::OVL_HKI_OPCODES] = {
    {0, kNone}, {1, kNone}, {0, kNone}, {0, kNone}, {29, kNone}, {0, 1}, {5, kNone}, {0, 5},
    {5, kNone}, {0, 5}, {2, kNone}, {0, 2}, {0, kNone}, {1, kNone}, {3, kNone}, {5, kNone},
    {0, 5}, {4, kNone}, {1, kNone}, {0, 1}, {1, kNone}, {0, 1}, {7, kNone}, {0, 7},
    {30, 1}, {0, 30}, {30, kNone}, {0, 30}, {0, kEmpty}, {1, kNone}, {3, 1}, {2, kNone},
    {1, kNone}, {1, 1}, {1, 1}, {0, 1}, {3, kNone}, {3, kNone}, {1, kNone}, {0, 5},
    {1, kNone}, {1, kNone}, {0, 1}, {2, kNone}, {1, 1}, {1, kNone}, {1, 1}, {1, 1},
    {1, 1}, {1, 1}, {0, kNone}, {0, kNone}, {2, kNone}, {1, 2}, {1, kNone}, {0, 1},
    {4, kNone}, {0, 4}, {6, 6}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, kNone},
    {0, 4}, {2, kNone}, {0, kNone}, {0, kNone}, {0, kNone}, {2, kNone}, {1, 2}, {2, kNone},
    {2, kNone}, {11, 11}, {2, kNone}, {2, kNone}, {3, 5}, {3, 5}, {2, 2}, {4, kNone},
    {0, 4}, {0, 3}, {3, 1}, {3, 1}, {3, 1}, {1, kNone}, {4, kNone}, {3, 1},
};
// clang-format on

// The ids the parser does not serve on a video unit.
bool undefined_on_video(uint32_t op) {
  return op >= 88 || op == 12 || op == 37 || op == 71 || op == 72 || op == 75 || op == 86;
}

// The whole overlay part of the device block, byte for byte.
std::vector<uint8_t> snapshot() {
  return disptest::kernel([] {
    const auto* at = reinterpret_cast<const uint8_t*>(&g_ovlhki);
    return std::vector<uint8_t>(at, at + sizeof g_ovlhki);
  });
}

class OvlParser : public OvlBoard {
 protected:
  uint32_t send_row(uint32_t physical, uint32_t op, uint32_t payload_words, std::vector<uint32_t> payload = {}) {
    payload.resize(payload_words, 0);
    return parse_word(word(physical, op, payload_words, payload_words != 0), payload);
  }
};

TEST_F(OvlParser, EveryOpcodeToAVideoUnitGivesItsReplyOrNoneAndItsResult) {
  constexpr uint32_t kOutside = 0xFFFFFF00u;  // a scaler record no video memory holds
  for (uint32_t op = 0; op < 256; ++op) {
    forget();
    const size_t undefined_before = trace_count("OVL HKI: Message undefined\n");
    const Row row = op < ovlhki::OVL_HKI_OPCODES ? kVideoRows[op] : Row{0, kNone};
    std::vector<uint32_t> payload;
    if (op == ovlhki::OVL_HKI_SET_SCALER_COEFF) payload = {0, kOutside, 0};
    // The filter-set and polling copies write into a block of their own.
    if (op == ovlhki::OVL_HKI_GET_FILTER_SETS || op == ovlhki::OVL_HKI_GET_VSNR_POLLINGVALUES ||
        op == ovlhki::OVL_HKI_GET_ASE_POLLINGVALUES) {
      payload = {video_block(OVL_ASE_FILTER_SET_BYTES, nullptr), 0, 0};
    }
    EXPECT_EQ(send_row(0, op, row.payload, payload), 0u) << "opcode " << op;
    const std::vector<Notice> sent = notices();
    if (row.reply == kNone) {
      EXPECT_TRUE(sent.empty()) << "opcode " << op << " answers nothing";
    } else {
      ASSERT_EQ(sent.size(), 1u) << "opcode " << op;
      const uint32_t request = word(0, op, row.payload, row.payload != 0);
      if (row.reply == kEmpty) {
        EXPECT_EQ(sent[0].word, request & ~0x8000001Fu) << "opcode " << op << ": the request's word, no words";
      } else {
        EXPECT_EQ(sent[0].word, (request & ~0x1Fu) | 0x80000000u | static_cast<uint32_t>(row.reply)) << "opcode " << op;
        EXPECT_EQ(sent[0].payload.size(), static_cast<size_t>(row.reply)) << "opcode " << op;
      }
    }
    const size_t lines = trace_count("OVL HKI: Message undefined\n") - undefined_before;
    EXPECT_EQ(lines, undefined_on_video(op) ? 1u : 0u) << "opcode " << op;
  }
  // The replies that carry a decision: enable carried out, the scaler record refused, binding done.
  forget();
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 0), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>{1});
  forget();
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_SCALER_COEFF, {1, kOutside, 0}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>{0});
}

TEST_F(OvlParser, AGraphicsPlaneServesOnlyItsFilterRequests) {
  for (uint32_t plane : {4u, 5u}) {
    for (uint32_t op = 0; op < 256; ++op) {
      forget();
      const size_t undefined_before = trace_count("OVL HKI: Message undefined\n");
      const bool filter = op == ovlhki::OVL_HKI_SET_GR0_FILTER_DATA || op == ovlhki::OVL_HKI_SET_GR1_FILTER_DATA;
      // The filter data lies outside video memory: refused with status 0.
      EXPECT_EQ(send_row(plane, op, filter ? 2 : 1, {0, 0xFFFFF000u}), 0u) << "opcode " << op;
      const std::vector<Notice> sent = notices();
      if (filter) {
        ASSERT_EQ(sent.size(), 1u) << "opcode " << op;
        EXPECT_EQ(sent[0].payload, std::vector<uint32_t>{0});
        EXPECT_EQ(trace_count("OVL HKI: Message undefined\n"), undefined_before);
      } else {
        EXPECT_TRUE(sent.empty()) << "plane " << plane << " opcode " << op;
        EXPECT_EQ(trace_count("OVL HKI: Message undefined\n") - undefined_before, 1u) << "opcode " << op;
      }
    }
  }
}

// ---- The units' start and reset ------------------------------------------------------------

TEST_F(OvlParser, AUnitStartsWithItsDefaults) {
  disptest::kernel([&] {
    for (uint32_t u = 0; u < OVL_UNITS; ++u) {
      const OvlhkiOverlayState& s = unit(u);
      EXPECT_EQ(ovl_overlay_display[u], 0xFFFF);
      EXPECT_EQ(words(u).UserOptions, 0x20000000u);
      EXPECT_EQ(std::vector<uint32_t>(words(u).Window.OverscanCrop, words(u).Window.OverscanCrop + 4),
                (std::vector<uint32_t>{4, 2, 8, 8}));
      EXPECT_EQ(s.PhysicalOverlay, u);
      EXPECT_EQ(s.DeintMode, 6u);
      EXPECT_EQ(s.UserParameter, 4000u);
      EXPECT_EQ(std::vector<uint32_t>(s.DeintModeWords, s.DeintModeWords + 3), (std::vector<uint32_t>{3, 1, 3}));
      EXPECT_EQ(s.LoopbackFieldCount, 4);
      EXPECT_EQ(s.SecondCountByte, 4);
      EXPECT_EQ(std::vector<uint32_t>(s.AnamorphicOptions, s.AnamorphicOptions + 7),
                (std::vector<uint32_t>{20, 30, 100, 0, 100, 0, 100}));
      EXPECT_EQ(s.HorzFuzzFactor, 100u);
      EXPECT_EQ(s.VertFuzzFactor, 100u);
      EXPECT_EQ(s.VideoDelayReported, -1);
      EXPECT_EQ(s.DcPictureValue[0], 100u);
      EXPECT_EQ(s.DcPictureValue[1], 10u);
      for (uint32_t c : s.CustomCoef) EXPECT_EQ(c, 2u);
      for (const OvlFieldDescriptor& f : s.FieldDescriptors) EXPECT_EQ(f.Valid, -1);
      EXPECT_EQ(s.VLB_Table, g_ovlhki.VlbTable[u]);
      EXPECT_EQ(s.LBRegTable, g_ovlhki.LbRegTable[u]);
      EXPECT_EQ(s.DisplayLink, g_ovlhki.DisplayLink[u]);
      EXPECT_EQ(s.ThirdUserOptionsEnable, 1u) << "the board's chip is not 0x14845";
    }
    EXPECT_EQ(g_ovlhki.DcPictureValue, 100u);
    EXPECT_EQ(g_ovlhki.CursorIntegrity, OVL_CURSOR_INTEGRITY);
    return 0;
  });
  // On chip 0x14845 the third user-options enable is off.
  const uint32_t chip = disptest::kernel([&] {
    const uint32_t c = info()->chip_id;
    info()->chip_id = 0x14845;
    return c;
  });
  EXPECT_EQ(parse_value(2, ovlhki::OVL_HKI_RESET, 0), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(2).ThirdUserOptionsEnable, 0u);
    info()->chip_id = chip;
    return 0;
  });
}

TEST_F(OvlParser, ResettingUnit1LeavesUnits0And2Alone) {
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  HWL_HANDLE v1 = open_overlay(HWL_OVL_V1SCALE);
  HWL_HANDLE v2 = open_overlay(HWL_OVL_V2SCALE);
  ASSERT_TRUE(v0 && v1 && v2);
  // Each unit takes its own fuzz factors and user parameter.
  const uint32_t param[3] = {1001, 0, 0};
  for (uint32_t name : {HWL_OVL_V0SCALE, HWL_OVL_V1SCALE, HWL_OVL_V2SCALE}) {
    HWL_HANDLE h = name == HWL_OVL_V0SCALE ? v0 : name == HWL_OVL_V1SCALE ? v1 : v2;
    const uint32_t fuzz[2] = {60 + name, 70 + name};
    ASSERT_EQ(OvlHki_Send(h, name, OVL_HKI_SET_SHARPNESS, 2, fuzz), 0);
    const uint32_t p[3] = {param[0] + name, 0, 0};
    ASSERT_EQ(OvlHki_Send(h, name, OVL_HKI_SET_USER_PARAM, 3, p), 0);
  }
  ASSERT_EQ(OvlHki_Send(v1, HWL_OVL_V1SCALE, OVL_HKI_RESET, 0, nullptr), 0);
  fence(v1, HWL_OVL_V1SCALE);
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).HorzFuzzFactor, 63u);
    EXPECT_EQ(unit(0).VertFuzzFactor, 73u);
    EXPECT_EQ(unit(0).UserParameter, 1004u);
    EXPECT_EQ(unit(2).HorzFuzzFactor, 65u);
    EXPECT_EQ(unit(2).UserParameter, 1006u);
    EXPECT_EQ(unit(1).HorzFuzzFactor, 100u) << "unit 1 is back at its defaults";
    EXPECT_EQ(unit(1).UserParameter, 4000u);
    return 0;
  });
  // The chip library reads the other units' values back unchanged.
  uint32_t reply[2] = {};
  ASSERT_EQ(OvlHki_SendReceive(v2, HWL_OVL_V2SCALE, OVL_HKI_GET_SHARPNESS, 0, nullptr, 2, reply), 0);
  EXPECT_EQ(reply[0], 65u);
  EXPECT_EQ(reply[1], 75u);
  EXPECT_EQ(HwlOvl_Close(v2), 0);
  EXPECT_EQ(HwlOvl_Close(v1), 0);
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

TEST_F(OvlParser, UnitsOutsideTheThreeVideoUnitsAreRefusedAndTouchNothing) {
  const std::vector<uint8_t> before = snapshot();
  forget();
  // Physical 3, and virtual units that reach past unit 2.
  EXPECT_EQ(parse_word(word(3, ovlhki::OVL_HKI_SET_SHARPNESS, 2, true), {5, 6}), OVL_BAD);
  EXPECT_EQ(parse_word(word(1, ovlhki::OVL_HKI_SET_SHARPNESS, 2, true, kSlot, 2), {5, 6}), OVL_BAD);
  EXPECT_EQ(parse_word(word(0, ovlhki::OVL_HKI_RESET, 0, false, kSlot, 9)), OVL_BAD);
  // A route naming such a unit is refused, the others are taken.
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {3u << 24 | 20u << 8}), OVL_BAD);
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(snapshot() == before) << "no unit changed";
}

TEST_F(OvlParser, ARequestShortOfTheWordsItReadsIsRefused) {
  struct Case {
    uint32_t op, words;
  };
  // clang-format off
  const Case cases[] = {{ovlhki::OVL_HKI_SET_DST_WINDOW, 4}, {ovlhki::OVL_HKI_SEND_SURFACE, 28},
                        {ovlhki::OVL_HKI_SET_ANAMORPHIC_OPTION, 6}, {ovlhki::OVL_HKI_SET_VIDEO_DELAY, 2},
                        {ovlhki::OVL_HKI_SET_SHARPNESS, 1}, {ovlhki::OVL_HKI_SERA_BIND, 0}};
  // clang-format on
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = snapshot();
    forget();
    EXPECT_EQ(parse_word(word(0, c.op, c.words, c.words != 0), std::vector<uint32_t>(c.words, 7)), OVL_BAD)
        << "opcode " << c.op;
    EXPECT_TRUE(notices().empty());
    EXPECT_TRUE(snapshot() == before) << "opcode " << c.op;
  }
}

// ---- Routing --------------------------------------------------------------------------------

TEST_F(OvlParser, AThreeRouteSetIndexAppliesEachRouteAndAnswersTheLastRoutesResult) {
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(v0, nullptr);
  // Unit 0's dynamic contrast runs on image-correction unit 1 with an analysis kept.
  ASSERT_EQ(disptest::kernel([&] {
              g_ovlhki.words[0].IcIndex = 1;
              g_hki_ic.unit[0].analysis_valid = 1;
              return HfwIcdc_Enable(info(), 0, 1);
            }),
            0);
  const auto route = [](uint32_t physical, uint32_t component, uint32_t instance) {
    return physical << 24 | component << 8 | instance;
  };
  // A bad route in the middle: the last one decides, and the good ones are taken.
  const uint32_t middle_bad[3] = {route(0, DLM_SOURCE_CAPTURE, 1), route(3, DLM_SOURCE_VDC, 0),
                                  route(2, DLM_SOURCE_VDC, 2)};
  EXPECT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, OVL_HKI_SET_INDEX, 3, middle_bad), 0);
  fence(v0, HWL_OVL_V0SCALE);
  uint32_t component = 0, instance = 0;
  disptest::kernel([&] { return HKI_GetSource(info(), 0, nullptr, &component, &instance); });
  EXPECT_EQ(component, DLM_SOURCE_CAPTURE);
  EXPECT_EQ(instance, 1u);
  disptest::kernel([&] { return HKI_GetSource(info(), 2, nullptr, &component, &instance); });
  EXPECT_EQ(component, DLM_SOURCE_VDC);
  EXPECT_EQ(instance, 2u);
  // A bad last route makes the message fail (the chip library posts it
  // without waiting; the parser's result is the dispatcher's).
  const uint32_t last_bad[3] = {route(1, DLM_SOURCE_VDC, 0), route(0, DLM_SOURCE_VDC, 1), route(3, 20, 0)};
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {last_bad[0], last_bad[1], last_bad[2]}), OVL_BAD);
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {last_bad[2], last_bad[1], last_bad[0]}), 0u)
      << "a good last route answers 0 after a bad first one";
  disptest::kernel([&] { return HKI_GetSource(info(), 1, nullptr, &component, &instance); });
  EXPECT_EQ(component, DLM_SOURCE_VDC);
  EXPECT_EQ(instance, 0u);
  // Each route is logged, and routing unit 0 tells the dynamic contrast of the source reset.
  EXPECT_GE(trace_count("  Phys=0\n  Virt=0\n  Comp=20\n  Index=1\n"), 1u);
  EXPECT_GE(trace_count("Call to HfwIcdc_ResetAnalysisState suceeded."), 2u);
  EXPECT_EQ(disptest::kernel([&] { return g_hki_ic.unit[0].analysis_valid; }), 0u);
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

TEST_F(OvlParser, ARouteClearsTheSecondCropWindow) {
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_SET_CROP_WINDOW, {2, 10, 20, 30, 40}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(1).Window.CropBValid, 1);
    EXPECT_EQ(words(1).Window.CropBMode, 1) << "kind 2 is the sub-pixel crop";
    return 0;
  });
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_SET_INDEX, {1u << 24 | DLM_SOURCE_VDC << 8}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(1).Window.CropBValid, 0);
    EXPECT_EQ(words(1).Window.CropBWidth, 0);
    return 0;
  });
}

// A bound pair routed with bind mode 1: both units keep their own lists,
// unit 0's list processing starts, and the partner takes over unit 0's
// source delay line rebased onto its own field descriptors; the pair's
// clock drives both. Back to mode 0, unit 0 takes the partner's list.
TEST_F(OvlParser, RoutingABoundPairHandsTheSourceLineToThePartner) {
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {0}), 0u);
  disptest::kernel([&] {
    OvlhkiOverlayState& u0 = unit(0);
    EXPECT_EQ(dl_init(0, u0.FieldDescriptors, OVL_SOURCE_LINE_ELEMENTS, sizeof(OvlFieldDescriptor)), 0u);
    dl_get_free(0);
    dl_shift(0);
    dl_get_free(0);  // slot 0 descriptor 1, slot 1 descriptor 0
    u0.FieldDescriptors[1].Valid = 7;
    u0.PassContext[5] = 0x5A;
    return 0;
  });
  steps::clear();
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {1u << 31 | 0u << 24 | DLM_SOURCE_VDC << 8 | 1}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).BindMode, 1u);
    EXPECT_EQ(unit(1).BindMode, 1u) << "the partner's too";
    EXPECT_EQ(unit(0).PreviousBindMode, 0u);
    EXPECT_EQ(unit(0).PhysicalOverlay, 0u);
    EXPECT_EQ(unit(1).PhysicalOverlay, 1u);
    OvlhkiOverlayState& u1 = unit(1);
    EXPECT_EQ(g_dl_lines[1].num_slots, OVL_SOURCE_LINE_ELEMENTS);
    EXPECT_EQ(g_dl_lines[1].slot[0], &u1.FieldDescriptors[1]) << "rebased onto unit 1's descriptors";
    EXPECT_EQ(g_dl_lines[1].slot[1], &u1.FieldDescriptors[0]);
    EXPECT_EQ(g_dl_lines[1].element[4], &u1.FieldDescriptors[4]);
    EXPECT_EQ(u1.FieldDescriptors[1].Valid, 7);
    for (uint32_t i = 0; i < OVL_SOURCE_LINE_ELEMENTS; ++i) {
      EXPECT_EQ(u1.FieldDescriptors[i].Picture.surface, &u1.FieldDescriptors[i].Surface) << "its own surface";
    }
    EXPECT_EQ(u1.PassContext[5], 0x5A);
    return 0;
  });
  EXPECT_EQ(steps::count("ovlhki_hb_set"), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("ovlhki_hb_set", &e));
  // The clock master is unit 1: the first unit is its overlay, dual, the second unit 0.
  EXPECT_EQ(std::vector<uint32_t>(e.words + 1, e.words + 5), (std::vector<uint32_t>{1, 1, 1, 0}));
  uint32_t component = 0, instance = 0;
  disptest::kernel([&] { return HKI_GetSource(info(), 0, nullptr, &component, &instance); });
  EXPECT_EQ(component, DLM_SOURCE_VDC);
  EXPECT_EQ(instance, 1u);
  // Mode 0 after mode 1: unit 0 reads its partner's list.
  disptest::kernel([&] {
    unit(1).PhysicalOverlay = 0;
    return 0;
  });
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_INDEX, {0u << 24 | DLM_SOURCE_VDC << 8 | 1}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(unit(0).PreviousBindMode, 1u);
    EXPECT_EQ(unit(0).BindMode, 0u);
    EXPECT_EQ(unit(0).PhysicalOverlay, 0u) << "the partner's";
    return 0;
  });
  ASSERT_TRUE(steps::last("ovlhki_hb_set", &e));
  EXPECT_EQ(std::vector<uint32_t>(e.words + 1, e.words + 5), (std::vector<uint32_t>{1, 0, 0, 0}));
}

// ---- Display and image-correction indices --------------------------------------------------

void counting_callback(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}

TEST_F(OvlParser, SetDispIndexTakesTheDisplaysSizeAnd16RemovesTheVblankCallback) {
  display_timing(0, 192, 2111, 41, 1120);
  enable_vblank(0);
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  ASSERT_NE(v0, nullptr);
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, OVL_HKI_SET_DISP_INDEX, 0, nullptr), 0);
  fence(v0, HWL_OVL_V0SCALE);
  disptest::kernel([&] {
    EXPECT_EQ(ovl_overlay_display[0], 0);
    EXPECT_EQ(words(0).Window.DisplayWidth, 1920);
    EXPECT_EQ(words(0).Window.DisplayHeight, 1080);
    // No destination yet: the anamorphic regions follow the display's width
    // (with the options the chip library sent at its open).
    const uint32_t a0 = unit(0).AnamorphicOptions[0], a1 = unit(0).AnamorphicOptions[1];
    EXPECT_EQ(
        std::vector<uint32_t>(unit(0).AnamorphicWidth, unit(0).AnamorphicWidth + 4),
        (std::vector<uint32_t>{1920 * a0 / 100, 1920 * a1 / 100, 1920 * (100 - a1) / 100, 1920 * (100 - a0) / 100}));
    // The engine's enable has hung the unit on display 0's vertical blank.
    EXPECT_EQ(hki_add_vblank_callback(info(), counting_callback, 0, 0), 0u);
    unit(0).VblankCallback = counting_callback;
    unit(0).VblankList = 0;
    return 0;
  });
  const uint32_t hooked = disptest::kernel([] { return g_hkd_disp.vblank[0].count; });
  ASSERT_EQ(OvlHki_Send(v0, HWL_OVL_V0SCALE, OVL_HKI_SET_DISP_INDEX, 16, nullptr), 0);
  fence(v0, HWL_OVL_V0SCALE);
  disptest::kernel([&] {
    EXPECT_EQ(ovl_overlay_display[0], 0xFFFF);
    EXPECT_EQ(g_hkd_disp.vblank[0].count, hooked - 1);
    for (uint32_t i = 0; i < g_hkd_disp.vblank[0].count; ++i) {
      EXPECT_NE(g_hkd_disp.vblank[0].entries[i].callback, counting_callback) << "the unit's callback is gone";
    }
    return 0;
  });
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

// Displays 2 to 15 do not exist: their index is refused with 11 and changes
// nothing (the display-size refresh would read a display record past the two).
TEST_F(OvlParser, ADisplayIndexOf2To15IsRefusedAndChangesNothing) {
  display_timing(1, 0, 1279, 0, 719);
  ASSERT_EQ(parse_value(1, ovlhki::OVL_HKI_SET_DISP_INDEX, 1), 0u);
  for (uint32_t d = 2; d < 16; ++d) {
    const std::vector<uint8_t> before = snapshot();
    forget();
    EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_SET_DISP_INDEX, d), OVL_BAD) << "display " << d;
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(disptest::kernel([] { return ovl_overlay_display[1]; }), 1);
    EXPECT_TRUE(snapshot() == before) << "display " << d;
  }
  disptest::kernel([&] {
    EXPECT_EQ(words(1).Window.DisplayWidth, 1280);
    EXPECT_EQ(words(1).Window.DisplayHeight, 720);
    return 0;
  });
}

TEST_F(OvlParser, AnImageCorrectionIndexRefreshesFromTheUnitsDisplayAndIsRefusedWithoutOne) {
  display_timing(0, 0, 719, 0, 479);
  // A display index the unit was given unchecked names no display record.
  ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_DISP_INDEX_ONLY, 5), 0u);
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_IC_INDEX, 1), OVL_BAD);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).IcIndex, 0u) << "unchanged";
    EXPECT_EQ(words(0).Window.DisplayWidth, 0);
    return 0;
  });
  ASSERT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_DISP_INDEX_ONLY, 0), 0u);
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_IC_INDEX, 1), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).IcIndex, 1u);
    EXPECT_EQ(words(0).Window.DisplayWidth, 720);
    EXPECT_EQ(words(0).Window.DisplayHeight, 480);
    return 0;
  });
  // 16 and above: no unit and no display; bypass takes its index or none.
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_SET_IC_INDEX, 17), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).IcIndex, 0xFFFFu);
    EXPECT_EQ(ovl_overlay_display[0], 0xFFFF);
    return 0;
  });
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_BYPASS_IC, 2), 0u);
  EXPECT_EQ(disptest::kernel([&] { return words(0).IcIndex; }), 2u);
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_BYPASS_IC, 16), 0u);
  EXPECT_EQ(disptest::kernel([&] { return words(0).IcIndex; }), 0xFFFFu);
}

// ---- Enable and binding ------------------------------------------------------------------

TEST_F(OvlParser, EnableCallsTheEngineOnceAndRepeatingTheStateOnlyAnswers) {
  steps::clear();
  forget();
  EXPECT_EQ(parse_value(2, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  EXPECT_EQ(steps::count("ovlhki_enable_overlay"), 1u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("ovlhki_enable_overlay", &e));
  EXPECT_EQ(e.words[1], 2u);  // unit
  EXPECT_EQ(e.words[2], 0u);  // its overlay mode
  EXPECT_EQ(e.words[3], 0u);  // not a bound part
  EXPECT_EQ(e.words[4], 1u);  // enable
  EXPECT_GE(trace_count("ov2 enable (mode 0, mask 0) \n"), 1u);
  EXPECT_EQ(parse_value(2, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  EXPECT_EQ(steps::count("ovlhki_enable_overlay"), 1u) << "the same state again calls nothing";
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_EQ(notices()[1].payload, std::vector<uint32_t>{1});
  // An enabled unit keeps its overlay mode.
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_SET_OVERLAY_MODE, {3}), OVL_ENABLED_MODE_CHANGE);
  EXPECT_EQ(disptest::kernel([&] { return words(2).OverlayMode; }), 0u);
}

// With the frame-rate conversion on virtual timer 1, enabling hangs the
// conversion on the timer and starts it, also when the unit's state
// already matches; disabling stops it and takes the callback off.
TEST_F(OvlParser, EnableRunsTheFrameRateConversionTimerStepEvenWhenTheStateMatches) {
  disptest::kernel([] {
    ovltest::set_wfrc_mode(1);
    return 0;
  });
  const auto timer = [] {
    return disptest::kernel([] {
      const HkiVTimer& t = g_hkd_device_state.vtimer[1];
      return std::pair<uint32_t, uint32_t>{t.running, t.callback_count};
    });
  };
  steps::clear();
  forget();
  EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  EXPECT_EQ(timer().second, 1u);
  EXPECT_EQ(timer().first, 1u);
  EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_ENABLE, 0), 0u);
  EXPECT_EQ(timer(), (std::pair<uint32_t, uint32_t>{0, 0}));
  // Disabling a disabled unit: only the timer step, reply 1.
  EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_ENABLE, 0), 0u);
  EXPECT_EQ(steps::count("ovlhki_enable_overlay"), 2u);
  const std::vector<Notice> n = notices();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[2].payload, std::vector<uint32_t>{1});
  disptest::kernel([] {
    ovltest::set_wfrc_mode(0);
    return 0;
  });
}

TEST_F(OvlParser, SeraBindWithUnit1EnabledAnswers11AndNoReply) {
  HWL_HANDLE v0 = open_overlay(HWL_OVL_V0SCALE);
  HWL_HANDLE v1 = open_overlay(HWL_OVL_V1SCALE);
  ASSERT_TRUE(v0 && v1);
  ASSERT_EQ(HwlOvl_Enable(v1, 1), 0);
  ASSERT_EQ(disptest::kernel([&] { return words(1).Enabled; }), 1u);
  forget();
  // The kernel refuses the message without a reply: the chip library's
  // wait for it times out.
  std::atomic<int> bound{1};
  std::atomic<bool> done{false};
  std::thread bind([&] {
    bound = HwlOvl_Bind(v0, v1);
    done = true;
  });
  advance_until([&] { return done.load(); });
  bind.join();
  EXPECT_NE(bound.load(), 0) << "the kernel refused the message";
  for (const Notice& n : notices()) EXPECT_NE(n.opcode(), ovlhki::OVL_HKI_SERA_BIND) << "no reply";
  EXPECT_EQ(trace_count("Cannot change overlay binding while the overlays are enabled."), 1u);
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), OVL_BAD);
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.Bound, 0u);
    EXPECT_EQ(words(0).Bound, 0u);
    return 0;
  });
  ASSERT_EQ(HwlOvl_Enable(v1, 0), 0);
  EXPECT_EQ(HwlOvl_Close(v1), 0);
  EXPECT_EQ(HwlOvl_Close(v0), 0);
}

TEST_F(OvlParser, BindingPairsUnits0And1AndUnbindingFreesThem) {
  steps::clear();
  forget();
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {1}), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>{1});
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.Bound, 1u);
    EXPECT_EQ(g_ovlhki.BindState & 1, 1);
    EXPECT_EQ(words(0).Partner, 1u);
    EXPECT_EQ(words(1).Partner, 0u);
    EXPECT_EQ(words(0).ClockMaster, 1u);
    EXPECT_EQ(unit(1).PhysicalOverlay, 1u) << "a non-zero bind mode keeps both lists";
    EXPECT_EQ(unit(0).BindMode, 1u);
    return 0;
  });
  steps::Entry e{};
  ASSERT_TRUE(steps::last("ovlhki_hb_dualsource", &e));
  EXPECT_EQ(e.words[1], 1u) << "unit 0's clock source is not its clock master: record 1";
  EXPECT_EQ(e.words[2], 1u) << "dual";
  // The bound state is reported.
  forget();
  EXPECT_EQ(parse(1, ovlhki::OVL_HKI_GET_BOUND_STATUS), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, (std::vector<uint32_t>{1, 1, 0}));
  // Resetting unit 1 while bound leaves its display programming alone, and
  // the bind state with it; unit 2's reset programs unit 2.
  steps::clear();
  EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_RESET, 0), 0u);
  EXPECT_EQ(steps::count("ProgramOverlayToDisplay"), 0u);
  EXPECT_EQ(disptest::kernel([] { return g_ovlhki.BindState; }), 1);
  EXPECT_EQ(parse_value(2, ovlhki::OVL_HKI_RESET, 0), 0u);
  ASSERT_TRUE(steps::last("ProgramOverlayToDisplay", &e));
  EXPECT_EQ(e.words[1], 0x82u);
  // Unbinding with neither unit enabled.
  forget();
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SERA_UNBIND), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>{1});
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.Bound, 0u);
    EXPECT_EQ(g_ovlhki.BindState, 0);
    EXPECT_EQ(words(0).Bound, 0u);
    EXPECT_EQ(words(1).Bound, 0u);
    return 0;
  });
}

TEST_F(OvlParser, AnUnbindWithBothUnitsEnabledIsDeferredToTheStateMachine) {
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SERA_BIND, {0}), 0u);
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 1), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(words(0).Enabled, 1u);
    EXPECT_EQ(words(1).Enabled, 1u) << "a bound pair is enabled together";
    return 0;
  });
  forget();
  const uint32_t w = word(0, ovlhki::OVL_HKI_SERA_UNBIND);
  EXPECT_EQ(parse_word(w), 0u);
  EXPECT_TRUE(notices().empty()) << "the state machine answers later";
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.BindState, 6);
    EXPECT_EQ(g_ovlhki.PendingBindMessage, w);
    return 0;
  });
  // Disabling a pair in bound mode 0 from a bind mode that was 0: the engine
  // is asked for both units, the clock master first.
  steps::clear();
  EXPECT_EQ(parse_value(0, ovlhki::OVL_HKI_ENABLE, 0), 0u);
  steps::Entry all[8];
  const size_t n = steps::entries(all, 8);
  std::vector<uint32_t> order;
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(all[i].name, "ovlhki_enable_overlay") == 0) order.push_back(all[i].words[1]);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 0}));
}

// ---- Small settings -------------------------------------------------------------------------

TEST_F(OvlParser, DeviceWordsAndTheUserParameterAreKeptAndAnswered) {
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_GAME_MODE, {5}), 0u);
  EXPECT_EQ(parse(0, ovlhki::OVL_HKI_SET_VERTUVFILTER_CTL, {9}), 0u);
  EXPECT_EQ(trace_count("OVL_HKI_SET_VERTUVFILTER_CTL\n"), 1u);
  for (uint32_t v : {1u, 3u, 0u, 7u}) EXPECT_EQ(parse(0, ovlhki::OVL_HKI_ENABLE_SYMMETRY, {v}), 0u);
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_SET_USER_PARAM, {1234}), 0u);
  disptest::kernel([&] {
    EXPECT_EQ(g_ovlhki.GameMode, 5u);
    EXPECT_EQ(g_ovlhki.VertUVFilterCtl, 9u);
    EXPECT_EQ(g_ovlhki.Symmetry[0], 0u) << "set by 1, cleared by 0";
    EXPECT_EQ(g_ovlhki.Symmetry[1], 1u) << "set by 3; 7 changes nothing";
    return 0;
  });
  forget();
  EXPECT_EQ(parse(2, ovlhki::OVL_HKI_GET_USER_PARAM), 0u);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].payload, std::vector<uint32_t>{1234});
  EXPECT_EQ(trace_count("OVL_HKI_GET_USER_OPTIONS for Virtual 0 on Physical 2\n"), 1u);
}

}  // namespace
}  // namespace ovlk
