// Public overlay entries: their kind, handle and pointer checks come first
// and change nothing; then the workers of windows, attributes, mute,
// notices and the output signals.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

// Fixture for the overlay entries. h_ holds the handles by overlay name (1 and 2 graphics, 3 to 5
// video), and record(n) is the overlay's shared record. The tests read the message log, the step
// journal and the console as totals, so these must hold only what the test itself caused.
class OvlApi : public ovltest::OverlaysBoard {
 protected:
  void SetUp() override {
    OverlaysBoard::SetUp();
    // A fatal failure in the base set-up only returns from that function, so this one has to stop
    // by itself instead of going on with a board that is half open.
    if (HasFatalFailure()) return;
    // The three logs are emptied after the base set-up, not before: whatever opening the board
    // logged would otherwise count in checks such as "nothing was sent".
    ovltest::clear_messages();
    steps::clear();
    console_.clear();
  }
  // Overlay `name` connected to display 1 running a 1920 x 1080 timing.
  void connect_to_display(uint32_t name) {
    HWL_HANDLE display = display_with_mode(1);
    ASSERT_EQ(HwlOvl_Connect(h_[name], HWL_DISP, display), 0) << console_.text();
    DispCrtcInfo t{};
    // Totals and active ends are stored as count minus one: 2199 stands for 2200 pixels and 1919
    // for 1920. The rate below agrees with them: 2200 x 1125 x 60 = 148,500,000.
    t.h_total = 2199;
    t.v_total = 1124;
    t.h_active_end = 1919;
    t.v_active_end = 1079;
    // Scale 1 leaves horizontal window positions as they are. The background window test changes
    // it to 2 to see the conversion.
    t.encoder_scale = 1.0f;
    t.mode_index = HWL_VIDEO_FMT_HD_720P;
    t.dto_rate = 148500000;
    // The timing goes in after the connection, so that the windows are checked against these
    // numbers whatever the connection left there. Display 1 is entry 0 of the shared timings,
    // while state() takes the display's number.
    shared()->timing[0] = t;
    state(1)->mode_index = t.mode_index;
    // Drops what connecting sent and printed, so the caller can expect exact message counts.
    ovltest::clear_messages();
    console_.clear();
  }
};

TEST_F(OvlApi, DestinationWindowOfFewerThanFivePixelsIsRefusedAndNotSaved) {
  connect_to_display(HWL_OVL_V0SCALE);
  // Zeroed words in readable memory: the handle is refused for its contents, not because it is
  // null.
  uint32_t bogus[30] = {};
  // HWL_RECT is filled in the order top, left, height, width, so this window is 100 lines high and
  // 4 pixels wide.
  HWL_RECT narrow{10, 20, 100, 4};
  EXPECT_EQ(HwlOvl_SetDstWindow(bogus, &narrow, 0), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], nullptr, 0), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlOvl_SetDstWindow: Null pointer\n"));
  // Kept to show that the refused call leaves the saved window alone. The size check must come
  // before the save, or a later restore could bring back a window that was never accepted.
  const HWL_RECT before = record(3)->saved_dst_crop;
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], &narrow, 0), HWL_OVL_ERROR_TOO_SMALL);
  EXPECT_TRUE(console_.contains("HwlOvl_SetDstWindow: Width is too small\n"));
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_SET_DST_WINDOW).empty());
  EXPECT_EQ(record(3)->saved_dst_crop.width, before.width);

  HWL_RECT five{10, 20, 100, 5};
  ASSERT_EQ(HwlOvl_SetDstWindow(h_[3], &five, 1), 0) << console_.text();
  const auto sent = ovltest::messages_of(OVL_HKI_SET_DST_WINDOW);
  ASSERT_EQ(sent.size(), 1u);
  // The message carries the call's third argument first (1 here, 0 in the refused calls), then the
  // rectangle in its own order.
  const uint32_t expect[5] = {1, 10, 20, 100, 5};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(sent[0].payload[i], expect[i]) << i;
  // One accepted window is written to both saved rectangles, so a change to either save has to
  // keep the two in step.
  for (const HWL_RECT* saved : {&record(3)->saved_src_crop, &record(3)->saved_dst_crop}) {
    EXPECT_EQ(saved->top, 10u);
    EXPECT_EQ(saved->left, 20u);
    EXPECT_EQ(saved->height, 100u);
    EXPECT_EQ(saved->width, 5u);
  }
  // A window the worker refuses (its start past the active area) is not saved either.
  HWL_RECT outside{1, 1921, 3, 50};
  // Width 50 passes the entry's own size check and a height of 3 is not refused there, so this
  // answer comes from the worker. Left 1921 lies past the last active pixel, 1919. The save must
  // therefore follow the worker's success, not the entry's check.
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], &outside, 0), HWL_OVL_ERROR_BAD_START);
  EXPECT_EQ(record(3)->saved_dst_crop.width, 5u) << "a refused window is not saved";
  EXPECT_EQ(HwlOvl_GetDstWindow(h_[3], nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(OvlApi, EnableInStandbyIsRefused) {
  // The standby flag is read from the overlay's shared record at the time of the call. Clearing it
  // is enough to make the same call succeed, with no reopening in between.
  record(4)->standby = 1;
  EXPECT_EQ(HwlOvl_Enable(h_[4], 1), 29);
  EXPECT_TRUE(console_.contains("HwlOvl_Enable: Standby mode\n"));
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_ENABLE).empty());
  record(4)->standby = 0;
  ASSERT_EQ(HwlOvl_Enable(h_[4], 1), 0);
  const auto enable = ovltest::messages_of(OVL_HKI_ENABLE);
  // Exactly one message also shows that the call refused in standby was not queued and sent later.
  ASSERT_EQ(enable.size(), 1u);
  EXPECT_EQ(enable[0].physical(), 1u) << "overlay 4";
  EXPECT_EQ(enable[0].low_bits(), 1u) << "enable";
  uint32_t on = 0;
  ASSERT_EQ(HwlOvl_IsEnabled(h_[4], &on), 0);
  EXPECT_EQ(on, 1u);
}

TEST_F(OvlApi, ZOrderTakesThreeDifferentVideoOverlays) {
  // A graphics handle is refused in the second place and, below, in the third, so each handle's
  // kind is checked and not just the first one's.
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[1], nullptr), HWL_OVL_ERROR_WRONG_KIND);
  EXPECT_TRUE(console_.contains("HwlOvl_SetZOrder: Graphics overlay handle\n"));
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], h_[2]), HWL_OVL_ERROR_WRONG_KIND);
  // The third handle may be null, which asks for an order of two: this call gets as far as the
  // comparison of the two handles and fails there, not on the null.
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[3], nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], h_[4]), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_SetZOrder: Identical OVL hardware resource\n"));
  uint32_t bogus[30] = {};
  // A third handle that is not null must resolve like the others, even when the first two are
  // good.
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], bogus), HWL_ERROR_INVALID_HANDLE);
}

// ---- Checks before work ------------------------------------------------------------------------------

using Call = int (*)(HWL_HANDLE);

// One entry with the console line it must print when refused. The lambdas capture nothing, so they
// convert to plain function pointers. Their other arguments are valid, which leaves the overlay's
// kind as the only reason to refuse.
struct KindCase {
  const char* line;
  Call call;
};

// Shared room for outputs whose values do not matter. The option tables also point at it, and the
// mute test uses the address of one element as a handle.
uint32_t g_words[8];
HWL_RECT g_rect{0, 0, 10, 10};

// Entries that serve one kind of overlay, each with its refusal line.
// clang-format off
const KindCase kGraphicsOnly[] = {
    {"HwlOvl_SetPlanarSurface: Video overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetPlanarSurface(h, 6, 0, 0, 0); }},
    {"HwlOvl_GetPlanarSurface: Video overlay handle\n",
     [](HWL_HANDLE h) { return HwlOvl_GetPlanarSurface(h, 6, &g_words[0], &g_words[1], &g_words[2]); }},
    {"HwlOvl_SetPlanarSurfaceLocation: Video overlay handle\n",
     [](HWL_HANDLE h) { return HwlOvl_SetPlanarSurfaceLocation(h, 6, &g_rect); }},
    {"HwlOvl_GetPlanarSurfaceLocation: Video overlay handle\n",
     [](HWL_HANDLE h) { return HwlOvl_GetPlanarSurfaceLocation(h, 6, &g_rect); }},
    {"HwlOvl_PlanarSurfaceEnable: Video overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_PlanarSurfaceEnable(h, 6, 1); }},
    {"HwlOvl_PlanarSurfaceIsEnabled: Video overlay handle\n",
     [](HWL_HANDLE h) { return HwlOvl_PlanarSurfaceIsEnabled(h, 6, &g_words[0]); }},
    {"HwlOvl_SetYsSignal: Video overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetYsSignal(h, 0, 0, 0, 0); }},
    {"HwlOvl_SetYsSignal: Video overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetYmSignal(h, 0, 0, 0, 0); }},
    {"HwlOvl_GetYsSignal: Video overlay handle\n", [](HWL_HANDLE h) {
       // The level is signed and the flags are a single byte, so these two need locals of their
       // own types instead of the shared words.
       int32_t level = 0;
       uint8_t flags = 0;
       return HwlOvl_GetYsSignal(h, &level, &g_words[0], &flags, &g_words[1]);
     }},
    {"HwlOvl_GetYsSignal: Video overlay handle\n", [](HWL_HANDLE h) {
       int32_t level = 0;
       uint8_t flags = 0;
       // The Ym getter is expected to print the Ys getter's line, just as the Ym setter prints the
       // Ys setter's.
       return HwlOvl_GetYmSignal(h, &level, &g_words[0], &flags, &g_words[1]);
     }},
};
// clang-format on

// clang-format off
const KindCase kVideoOnly[] = {
    {"HwlOvl_SetFractionCrop: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetFractionCrop(h, 10, 1); }},
    {"HwlOvl_GetFractionCrop: Graphics overlay handle\n", [](HWL_HANDLE h) {
       uint8_t p = 0;
       return HwlOvl_GetFractionCrop(h, &p, &g_words[0]);
     }},
    {"HwlOvl_SetDeinterlace: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetDeinterlace(h, 0); }},
    {"HwlOvl_GetDeinterlace: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_GetDeinterlace(h, &g_words[0]); }},
    {"HwlOvl_SetBackgroundColour: Graphics overlay handle\n", [](HWL_HANDLE h) {
       const uint8_t c[3] = {1, 2, 3};
       return HwlOvl_SetBackgroundColour(h, c);
     }},
    {"HwlOvl_GetBackgroundColour: Graphics overlay handle\n", [](HWL_HANDLE h) {
       uint8_t c[3] = {};
       return HwlOvl_GetBackgroundColour(h, c);
     }},
    {"HwlOvl_SetBackgndWindow: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_SetBackgndWindow(h, &g_rect); }},
    {"HwlOvl_GetBackgndWindow: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_GetBackgndWindow(h, &g_rect); }},
    {"HwlOvl_Mute: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_Mute(h, 1); }},
    {"HwlOvl_IsMuted: Graphics overlay handle\n", [](HWL_HANDLE h) { return HwlOvl_IsMuted(h, &g_words[0]); }},
    {"HwlOvl_SetAnamorphicOptionEx: Graphics overlay handle\n", [](HWL_HANDLE h) {
       // Layout 3 needs three values, which the shared words can hold. The option is complete, so
       // only the kind can be refused.
       const OvlAnamorphicOptionEx o{3, g_words};
       return HwlOvl_SetAnamorphicOption_Ex(h, &o);
     }},
    {"HwlOvl_GetAnamorphicOption: Graphics overlay handle\n", [](HWL_HANDLE h) {
       const OvlAnamorphicOptionEx o{3, g_words};
       // The line expected here has no "Ex" in it, unlike the setter's. The tables hold the text
       // as printed, not as derived from the entry's name.
       return HwlOvl_GetAnamorphicOption_Ex(h, &o);
     }},
};
// clang-format on

TEST_F(OvlApi, EntriesOfOneKindRefuseTheOtherAndBadHandles) {
  uint32_t bogus[30] = {};
  const auto check = [&](const KindCase& c, std::initializer_list<uint32_t> others) {
    for (uint32_t n : others) {
      // Cleared for each overlay, or the line printed for the previous one would satisfy the check
      // again.
      console_.clear();
      EXPECT_EQ(c.call(h_[n]), HWL_OVL_ERROR_WRONG_KIND) << c.line << " name " << n;
      EXPECT_TRUE(console_.contains(c.line)) << c.line;
    }
    // The handle must be resolved before the kind is looked at: neither of these two has a kind to
    // read, and the answer has to be the handle error.
    EXPECT_EQ(c.call(bogus), HWL_ERROR_INVALID_HANDLE) << c.line;
    EXPECT_EQ(c.call(nullptr), HWL_ERROR_INVALID_HANDLE) << c.line;
  };
  // The lists are the names of the opposite kind: video overlays 3 to 5 for graphics entries,
  // graphics overlays 1 and 2 for video entries.
  for (const KindCase& c : kGraphicsOnly) check(c, {3, 4, 5});
  for (const KindCase& c : kVideoOnly) check(c, {1, 2});
  EXPECT_TRUE(ovltest::messages().empty()) << "refusals send nothing";
  // Mute also acts outside the overlay engine, where the message log cannot see it, so the journal
  // is asked as well.
  EXPECT_EQ(steps::count("HwlIc_PcMutePicture"), 0u);
}

// An entry called with a null pointer and the line it prints. A null line is a stricter case, not
// a skipped one: the console must then stay empty.
struct NullCase {
  const char* line;  // null: none printed
  Call call;
};

// clang-format off
const NullCase kNullOutputs[] = {
    {"HwlOvl_GetDstWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetDstWindow(h, nullptr); }},
    {"HwlOvl_GetDstWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetPreserveAspectRatio(h, nullptr); }},
    {"HwlOvl_SetCropWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetCropWindow(h, 0, nullptr); }},
    {"HwlOvl_GetCropWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetCropWindow(h, 0, nullptr); }},
    {"HwlOvl_SetOverscanCropParams: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetOverscanCropParams(h, nullptr); }},
    {"HwlOvl_GetOverscanCropParams: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetOverscanCropParams(h, nullptr); }},
    {"HwlOvl_GetSrcOffset: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetSrcOffset(h, nullptr, &g_words[0]); }},
    {"HwlOvl_SetSrcWindowSize: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetSrcWindowSize(h, 64, 64, nullptr); }},
    {"HwlOvl_GetSrcWindowSize: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetSrcWindowSize(h, nullptr, nullptr); }},
    {"HwlOvl_SetSrcFormat: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetSrcFormat(h, 0, nullptr); }},
    {"HwlOvl_GetSrcFormat: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetSrcFormat(h, nullptr); }},
    {nullptr, [](HWL_HANDLE h) { return HwlOvl_GetCLUTOffset(h, 1, nullptr); }},
    {"HwlOvl_GetAlpha: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetAlpha(h, &g_words[0], nullptr, nullptr); }},
    {nullptr, [](HWL_HANDLE h) { return HwlOvl_GetPlanarSurfaceAlpha(h, 6, nullptr, nullptr, nullptr); }},
    {"HwlOvl_GetSharpness: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetSharpness(h, nullptr, &g_words[0]); }},
    {"HwlOvl_GetSharpness: Null pointer\n",
     [](HWL_HANDLE h) { return HwlOvl_GetSharpnessEx(h, &g_words[0], nullptr, nullptr, nullptr); }},
    {"HwlOvl_GetUVSharpness: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetUVSharpness(h, &g_words[0], nullptr); }},
    {"HwlOvl_GetUserOptions: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetUserOptions(h, nullptr); }},
    {"HwlOvl_SetUserParam: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetUserParam(h, nullptr); }},
    {"HwlOvl_GetUserParam: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetUserParam(h, nullptr); }},
    {"HwlOvl_IsEnabled: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_IsEnabled(h, nullptr); }},
    {"HwlOvl_GetSharpness: Null pointer\n",
     [](HWL_HANDLE h) { return Ovl_GetSharpnessSettings(h, &g_words[0], nullptr, &g_words[1]); }},
};
// clang-format on

// Video-only entries check the pointer before the kind.
// clang-format off
const NullCase kVideoNullOutputs[] = {
    {"HwlOvl_GetFractionCrop: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetFractionCrop(h, nullptr, nullptr); }},
    {"HwlOvl_GetDeinterlace: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetDeinterlace(h, nullptr); }},
    {"HwlOvl_SetBackgroundColour: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetBackgroundColour(h, nullptr); }},
    {"HwlOvl_GetBackgroundColour: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetBackgroundColour(h, nullptr); }},
    {"HwlOvl_SetBackgndWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetBackgndWindow(h, nullptr); }},
    {"HwlOvl_GetBackgndWindow: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetBackgndWindow(h, nullptr); }},
    {"HwlOvl_IsMuted: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_IsMuted(h, nullptr); }},
    {"HwlOvl_SetAnamorphicOption: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_SetAnamorphicOption_Ex(h, nullptr); }},
    {"HwlOvl_GetAnamorphicOption: Null pointer\n", [](HWL_HANDLE h) { return HwlOvl_GetAnamorphicOption_Ex(h, nullptr); }},
};
// clang-format on

TEST_F(OvlApi, NullOutputsAnswerOneWithTheirLine) {
  const auto check = [&](const NullCase& c, uint32_t n) {
    console_.clear();
    EXPECT_EQ(c.call(h_[n]), HWL_ERROR_NULL_POINTER) << (c.line ? c.line : "unprinted") << " name " << n;
    // For silent entries the whole console has to be empty, so a newly added line fails here until
    // the table names it.
    EXPECT_TRUE(c.line ? console_.contains(c.line) : console_.text().empty()) << (c.line ? c.line : console_.text());
  };
  // The first table is run on one graphics and one video overlay, because these entries serve both
  // kinds and must answer alike.
  for (const NullCase& c : kNullOutputs) check(c, HWL_OVL_GR0);
  for (const NullCase& c : kNullOutputs) check(c, HWL_OVL_V0SCALE);
  // A graphics overlay is chosen on purpose. If the kind were tested first, the answer would be
  // the wrong-kind error, so the null error proves the order.
  for (const NullCase& c : kVideoNullOutputs) check(c, HWL_OVL_GR1);
  EXPECT_TRUE(ovltest::messages().empty());
  // Kept out of the tables because this entry has its own code for a null record instead of the
  // common null-pointer answer.
  EXPECT_EQ(HwlOvl_HEEProxy(h_[3], nullptr), HWL_OVL_ERROR_NULL_RECORD);
}

// ---- Attributes through the entries -------------------------------------------------------------------------

TEST_F(OvlApi, SharpnessOfBothKinds) {
  // Graphics overlay 1 scaling 100 source lines up to 200: only the
  // two-tap vertical kinds (0, 7, 8, 9) are taken.
  OvlGrPlane* plane = Ovl_GrPlane(shared(), HWL_OVL_GR0);
  // The last destination line is inclusive: 0 to 199 is 200 lines, twice the 100 of the source.
  // This ratio is what limits the vertical kinds, so it has to be set before the first call.
  plane->src_full_height = 100;
  plane->state.DstTop = 0;
  plane->state.DstBottom = 199;
  // The last argument, 5, is the vertical kind and is not among the four allowed. The same call
  // with 8 succeeds below, so the kind alone decides.
  EXPECT_EQ(HwlOvl_SetSharpnessEx(h_[1], 40, 2, 60, 5), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(plane->state.LumaVSharpness & 0xFF, 0x46u) << "a refused kind changes nothing";
  ASSERT_EQ(HwlOvl_SetSharpnessEx(h_[1], 40, 2, 60, 8), 0);
  uint32_t h = 0, hf = 0, v = 0, vf = 0;
  ASSERT_EQ(HwlOvl_GetSharpnessEx(h_[1], &h, &hf, &v, &vf), 0);
  EXPECT_EQ((std::vector<uint32_t>{h, hf, v, vf}), (std::vector<uint32_t>{40, 2, 60, 8}));
  ASSERT_EQ(HwlOvl_SetUVSharpness(h_[1], 30, 70), 0);
  ASSERT_EQ(HwlOvl_GetUVSharpness(h_[1], &h, &v), 0);
  EXPECT_EQ(h, 30u);
  EXPECT_EQ(v, 70u);
  uint32_t chroma = 0;
  // The three answers come from two settings: 40 and 60 from the luma pair, 30 from the chroma
  // pair's horizontal level. The chroma vertical level, 70, is not reported.
  ASSERT_EQ(Ovl_GetSharpnessSettings(h_[1], &h, &chroma, &v), 0);
  EXPECT_EQ((std::vector<uint32_t>{h, chroma, v}), (std::vector<uint32_t>{40, 30, 60}));
  EXPECT_TRUE(ovltest::messages().empty()) << "graphics planes are programmed directly";

  // Video overlays: no fuzz factors, no chroma sharpness.
  EXPECT_EQ(HwlOvl_SetSharpnessEx(h_[3], 40, 1, 60, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_SetUVSharpness(h_[3], 40, 60), HWL_ERROR_NOT_IN_MODE);
  ASSERT_EQ(HwlOvl_SetSharpness(h_[3], 40, 60), 0);
  auto m = ovltest::messages_of(OVL_HKI_SET_SHARPNESS);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ((std::vector<uint32_t>{m[0].payload[0], m[0].payload[1]}), (std::vector<uint32_t>{40, 60}));
  // The scripted words are what the engine answers to the next such query. They differ from the 40
  // and 60 just set, so a getter that returned a remembered value would fail.
  ovltest::script_reply(OVL_HKI_GET_SHARPNESS, {41, 61});
  // Set to a value that cannot be the answer: the getter must write zeros for a video overlay, not
  // leave the fuzz outputs untouched.
  hf = vf = 9;
  ASSERT_EQ(HwlOvl_GetSharpnessEx(h_[3], &h, &hf, &v, &vf), 0);
  EXPECT_EQ((std::vector<uint32_t>{h, hf, v, vf}), (std::vector<uint32_t>{41, 0, 61, 0}));
  // This entry asks with a different command from the getter above. The reply has only two levels,
  // so 50 serves as both the horizontal and the vertical one.
  ovltest::script_reply(OVL_HKI_GET_SAVED_SHARPNESS, {50, 20});
  ASSERT_EQ(Ovl_GetSharpnessSettings(h_[4], &h, &chroma, &v), 0);
  EXPECT_EQ((std::vector<uint32_t>{h, chroma, v}), (std::vector<uint32_t>{50, 20, 50}));

  // The extended entry: levels 1 to 99 in a 16-word message.
  EXPECT_EQ(HwlOvl_SetSharpnessEx1(h_[3], 0, 50, 50), kOvlValueOutOfRange);
  EXPECT_EQ(HwlOvl_SetSharpnessEx1(h_[3], 50, 100, 50), kOvlValueOutOfRange);
  ASSERT_EQ(HwlOvl_SetSharpnessEx1(h_[3], 10, 20, 30), 0);
  m = ovltest::messages_of(OVL_HKI_SET_SHARPNESS_EX1);
  ASSERT_EQ(m.size(), 1u);
  // The message has a fixed length although only three words carry levels. The fourth must be
  // zero, not leftover memory.
  ASSERT_EQ(m[0].count, 16u);
  EXPECT_EQ((std::vector<uint32_t>{m[0].payload[0], m[0].payload[1], m[0].payload[2], m[0].payload[3]}),
            (std::vector<uint32_t>{10, 20, 30, 0}));
}

TEST_F(OvlApi, DeinterlaceReadBackFromTheRegisters) {
  // reg is the value put in the overlay's register, recorded the mode its record holds before the
  // call, and mode the expected answer. The getter combines the first two, so a row needs both.
  struct Case {
    uint32_t reg, recorded, mode;
  };
  // clang-format off
  const Case cases[] = {
      {1u << 15 | 2u << 16 | 1u << 19 | 1u << 20, 0, 4},  // (c, e, d) = (2, 1, 1)
      {1u << 15 | 5u << 16 | 1u << 19 | 3u << 20, 0, 5},
      {1u << 15 | 7u << 16, 9, 9},                        // no known combination: the recorded mode stays
      {2u << 24 | 3u << 4, 9, 0},                         // s = 4: field 3, a mode other than 0 and 8 becomes 0
      {2u << 24 | 3u << 4, 8, 8},
      {0, 9, 1},                                          // field 0: mode 1
  };
  // clang-format on
  for (const Case& c : cases) {
    // The fields in the first row: 2 << 16 gives c = 2, bit 19 gives e = 1 and 1 << 20 gives d =
    // 1, which reads as mode 4. With c = 5 and d = 3 the same path gives 5.
    VyrCore_WriteReg32(0, 0x1A60, c.reg);
    record(4)->deinterlace_mode = c.recorded;
    // 77 is not an expected mode in this table, so an output that was never written shows up.
    uint32_t mode = 77;
    ASSERT_EQ(HwlOvl_GetDeinterlace(h_[4], &mode), 0);
    EXPECT_EQ(mode, c.mode) << std::hex << c.reg;
  }
}

TEST_F(OvlApi, UserOptionsParametersAndMute) {
  // Graphics: bits 25-27 go into the plane; 26 and 27 come back.
  ASSERT_EQ(HwlOvl_SetUserOptions(h_[2], 7u << 25 | 1u << 3), 0);
  const GrPlaneState& plane = Ovl_GrPlane(shared(), HWL_OVL_GR1)->state;
  // Each of the three bits sets its own flag in the plane, so the flags add up to 3.
  EXPECT_EQ(plane.FixedHFilter + plane.NoHInterpolation + plane.NoVInterpolation, 3u);
  uint32_t options = 0;
  ASSERT_EQ(HwlOvl_GetUserOptions(h_[2], &options), 0);
  // Options read from a graphics overlay are not the word that was written: bit 25 is kept in the
  // plane but not reported, and bit 3 does not come back.
  EXPECT_EQ(options, 3u << 26);

  // Parameters: value x 1000 for video; overlay 1's registers for graphics.
  const OvlUserParam param{2.5, {1, 0xABCD}};
  ASSERT_EQ(HwlOvl_SetUserParam(h_[3], &param), 0);
  auto m = ovltest::messages_of(OVL_HKI_SET_USER_PARAM);
  ASSERT_EQ(m.size(), 1u);
  // 2.5 x 1000 = 2500, and the two words follow unchanged. The reply takes the reverse way below:
  // 1234 becomes 1.234.
  EXPECT_EQ((std::vector<uint32_t>{m[0].payload[0], m[0].payload[1], m[0].payload[2]}),
            (std::vector<uint32_t>{2500, 1, 0xABCD}));
  ovltest::script_reply(OVL_HKI_GET_USER_PARAM, {1234, 5, 6});
  OvlUserParam back{};
  ASSERT_EQ(HwlOvl_GetUserParam(h_[3], &back), 0);
  EXPECT_DOUBLE_EQ(back.value, 1.234);
  ASSERT_EQ(HwlOvl_SetUserParam(h_[1], &param), 0);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1100) & (1u << 18), 1u << 18);
  // On the graphics side the second word lands whole in this register. Nothing is sent, and the
  // getter below is refused there.
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x11B0), 0xABCDu);
  EXPECT_EQ(HwlOvl_GetUserParam(h_[1], &back), HWL_ERROR_NOT_SUPPORTED);

  // Mute of overlay 4: option bit 22 set, its picture muted through image
  // correction, its plane blanked on the display; with bit 20 set the plane stays.
  const HWL_HANDLE ic = &g_words[4];
  // Scripts the lookup to hand back this pointer, so that mute finds an image-correction handle
  // for the overlay.
  steps::output("Ic_GetHandleFromIdx", 3, &ic, sizeof ic);
  // The plane's bit is set beforehand, or its being clear after the mute would prove nothing.
  VyrCore_WriteReg32(0, 0x1A6C, 1u << 17);
  // Mute reads the engine's options, changes its own bit and writes the word back. Bit 3 is there
  // to show that the other options survive: 1 << 3 becomes 1 << 22 | 1 << 3.
  ovltest::script_reply(OVL_HKI_GET_USER_OPTIONS, {1u << 3});
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Mute(h_[4], 1), 0);
  m = ovltest::messages_of(OVL_HKI_SET_USER_OPTIONS);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].payload[0], 1u << 22 | 1u << 3);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("HwlIc_PcMutePicture", &e));
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1A6C) & (1u << 17), 0u) << "blanked on display 2";

  // The first mute cleared the bit, so it is set again before checking that this one leaves it
  // alone.
  VyrCore_WriteReg32(0, 0x1A6C, 1u << 17);
  ovltest::script_reply(OVL_HKI_GET_USER_OPTIONS, {1u << 20});
  ASSERT_EQ(HwlOvl_Mute(h_[4], 1), 0);
  // The journal was not cleared in between, so 2 means one call for each of the two mutes.
  EXPECT_EQ(steps::count("HwlIc_PcMutePicture"), 2u);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1A6C) & (1u << 17), 1u << 17) << "bit 20: through image correction only";

  // A failure of image correction is passed on unchanged, with one exception: an invalid handle
  // counts as success, since there is no picture left to mute.
  steps::answer("HwlIc_PcMutePicture", 25);
  EXPECT_EQ(HwlOvl_Mute(h_[4], 0), 25);
  steps::answer("HwlIc_PcMutePicture", HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlOvl_Mute(h_[4], 0), 0) << "an image-correction handle gone is no failure";
  // The muted state is not remembered by the library but read from bit 22 of the engine's options,
  // so it is true here without an earlier call to mute overlay 5.
  ovltest::script_reply(OVL_HKI_GET_USER_OPTIONS, {1u << 22});
  uint32_t muted = 0;
  ASSERT_EQ(HwlOvl_IsMuted(h_[5], &muted), 0);
  EXPECT_EQ(muted, 1u);
}

TEST_F(OvlApi, ScalerCoefficientUpdatePairAndReset) {
  ASSERT_EQ(HwlOvl_SelectScalerCoeff(h_[3], 0, 0), 0);
  ASSERT_EQ(HwlOvl_SelectScalerCoeff(h_[3], 1, 1), 0);
  ASSERT_EQ(HwlOvl_SelectScalerCoeff(h_[3], 0, 5), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SELECT_SCALER_COEFF);
  ASSERT_EQ(m.size(), 3u);
  // The two arguments are packed in one word: the first is bit 0, and any non-zero second one sets
  // bit 1. So (0, 0) gives 0, (1, 1) gives 1 + 2 = 3 and (0, 5) gives 2.
  EXPECT_EQ((std::vector<uint32_t>{m[0].payload[0], m[1].payload[0], m[2].payload[0]}),
            (std::vector<uint32_t>{0, 3, 2}));
  ASSERT_EQ(HwlOvl_ResetScalerCoeff(h_[4]), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_RESET_SCALER_COEFF).size(), 1u);

  // Graphics overlay 1: type 0xA10 is table 0 with 9 phases of 10 taps.
  int16_t table[90];
  // Every coefficient differs from the others, so a shifted or transposed copy is noticed. The
  // last one, index 89, is 89 - 45 = 44.
  for (int i = 0; i < 90; ++i) table[i] = static_cast<int16_t>(i - 45);
  // In 0xA10 the second byte, 0x0A, is the 10 taps. The size is passed in bytes, here 180 for 90
  // coefficients.
  ASSERT_EQ(HwlOvl_SetScalerCoeff(h_[1], 0xA10, sizeof table, table), 0);
  OvlGrPlane* plane = Ovl_GrPlane(shared(), HWL_OVL_GR0);
  const CustomCoeffSet& set = plane->state.CustomCoeffSets[0];
  EXPECT_EQ(set.Valid, 1u);
  // Phase 8, tap 9 is the last coefficient: 10 x 8 + 9 = 89, which holds 44.
  EXPECT_EQ(set.Coeff[10 * 8 + 9], 44);
  // Type 0x80620 (table 1, 32 phases of 6) while scaling up strongly keeps taps 2 and 3 only.
  plane->src_full_height = 100;
  plane->state.DstTop = 0;
  plane->state.DstBottom = 199;
  int16_t six[32 * 6] = {};
  // Only taps 2 and 3 are non-zero, which is what allows the table to be cut to two taps. Tap 3
  // carries the phase number, so each phase can be told apart after the copy.
  for (int i = 0; i < 32; ++i) six[6 * i + 2] = 64, six[6 * i + 3] = static_cast<int16_t>(i);
  ASSERT_EQ(HwlOvl_SetScalerCoeff(h_[1], 0x80620, sizeof six, six), 0);
  const CustomCoeffSet& two = plane->state.CustomCoeffSets[1];
  // The plane keeps ten slots for a phase however many taps the table has, so phase 31 starts at
  // 310. Taps 2 and 3 move to slots 0 and 1 (64 and 31), and the slots after them are zero.
  EXPECT_EQ(two.Coeff[10 * 31 + 0], 64);
  EXPECT_EQ(two.Coeff[10 * 31 + 1], 31);
  EXPECT_EQ(two.Coeff[10 * 31 + 2], 0);
  // One non-zero outer tap, here in phase 5, is enough to refuse the table: dropping it would
  // change the filter.
  six[6 * 5 + 0] = 1;
  EXPECT_EQ(HwlOvl_SetScalerCoeff(h_[1], 0x80620, sizeof six, six), HWL_ERROR_NOT_SUPPORTED);
  ASSERT_EQ(HwlOvl_ResetScalerCoeff(h_[1]), 0);
  // The reset covers every set of the plane, not only the two loaded above. It clears Valid and
  // also leaves a mark of -1 in each.
  for (const CustomCoeffSet& s : plane->state.CustomCoeffSets) {
    EXPECT_EQ(s.Valid, 0u);
    EXPECT_EQ(s.ResetMark, -1);
  }
}

TEST_F(OvlApi, SingleValueMessagesAndTheOverlayMode) {
  ASSERT_EQ(HwlOvl_SetGameMode(h_[3], 1), 0);
  ASSERT_EQ(HwlOvl_SetVertUVFilterCtl(h_[4], 6), 0);
  // The refused mode and the refused graphics call below must send nothing: the log is expected to
  // hold four messages for the four accepted calls.
  EXPECT_EQ(HwlOvl_SetOverlayMode(h_[3], 2), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlOvl_SetOverlayMode(h_[3], 1), 0);
  ASSERT_EQ(HwlOvl_EnableSymmetry(h_[5], 3), 0);
  EXPECT_EQ(HwlOvl_EnableSymmetry(h_[1], 3), HWL_ERROR_NOT_SUPPORTED);
  // The whole log is compared, in order, so an extra message from any of these entries also fails
  // the test.
  const auto m = ovltest::messages();
  ASSERT_EQ(m.size(), 4u);
  const uint32_t ids[4] = {OVL_HKI_SET_GAME_MODE, OVL_HKI_SET_VERTUVFILTER_CTL, OVL_HKI_SET_OVERLAY_MODE,
                           OVL_HKI_ENABLE_SYMMETRY};
  const uint32_t values[4] = {1, 6, 1, 3};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m[i].id(), ids[i]);
    EXPECT_EQ(m[i].payload[0], values[i]);
  }
  ovltest::script_reply(OVL_HKI_GET_OVERLAY_MODE, {1});
  uint32_t mode = 0;
  ASSERT_EQ(HwlOvl_GetOverlayMode(h_[3], &mode), 0);
  EXPECT_EQ(mode, 1u);
  uint32_t delay = 0;
  EXPECT_EQ(HwlOvl_GetVideoDelay(h_[3], &delay), kOvlObsolete);
  EXPECT_TRUE(console_.contains("HwlOvl_GetVideoDelay: Obsolete\n"));
}

TEST_F(OvlApi, EdgeEnhancementProxyExchangesTheFirstTwoWords) {
  ovltest::script_reply(OVL_HKI_HEE_TUNE, {90, 91, 92, 93, 94, 95});
  uint32_t record[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(HwlOvl_HEEProxy(h_[3], record), 0);
  const auto m = ovltest::messages_of(OVL_HKI_HEE_TUNE);
  // The proxy sends one message and takes its reply from the same exchange, so a single call both
  // sets and reads.
  ASSERT_EQ(m.size(), 1u);
  // The caller's words 0 and 1 travel swapped (1, 2 goes out as 2, 1) and the other four keep
  // their places.
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload, m[0].payload + 6)), (std::vector<uint32_t>{2, 1, 3, 4, 5, 6}));
  // From the reply only words 2 to 5 are copied back. The reply's 90 and 91 are dropped, so the
  // caller's first two words stay 1 and 2.
  EXPECT_EQ((std::vector<uint32_t>(record, record + 6)), (std::vector<uint32_t>{1, 2, 92, 93, 94, 95}));
}

// ---- Notices 75 and 86 -----------------------------------------------------------------------------------

struct NoticeCalls {
  // Guards the count and both values, since the callback may run on another thread than the
  // test's.
  std::mutex mutex;
  int calls = 0;
  // Only the latest call's values are kept, so a test has to read them before it causes the next
  // notice.
  uint32_t first = 0, second = 0;
  // The default argument is evaluated where wait is called, so a timeout is reported at the test's
  // line and not here. The lock is held only while the count is looked at, which lets the callback
  // in between two looks.
  bool wait(int n, std::source_location where = std::source_location::current()) {
    return vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> lock(mutex);
          return calls >= n;
        },
        "the notice callbacks", 0, where);
  }
};

// The cookie is the NoticeCalls given at subscription. The values and the count change under one
// lock, so a waiter that sees the new count also sees the values that belong to it.
void on_notice(void* cookie, uint32_t first, uint32_t second, void*) {
  auto* s = static_cast<NoticeCalls*>(cookie);
  std::lock_guard<std::mutex> guard(s->mutex);
  s->first = first;
  s->second = second;
  ++s->calls;
}

TEST_F(OvlApi, NoticesReachTheirSubscribers) {
  // These live on the test's stack and the library holds their addresses, so both callbacks must
  // be taken off again before the test returns.
  NoticeCalls notices, reports;
  ASSERT_EQ(HwlOvl_SetNoticeCallback(h_[3], on_notice, &notices), 0);
  // There is one subscriber to a notice. Even the same callback and cookie are refused while the
  // place is taken; passing null below gives it back.
  EXPECT_EQ(HwlOvl_SetNoticeCallback(h_[3], on_notice, &notices), kOvlErrorAlreadySubscribed);
  ASSERT_EQ(HwlOvl_SetReportCallback(h_[3], on_notice, &reports), 0);

  // The payload word is split into bytes for the callback: the low byte of 0x0201 is the first
  // value, 1, and the next byte the second, 2.
  ASSERT_EQ(ovltest::push_notice(context_, 3, kOvlNotice75, {0x0201}), 0);
  ASSERT_TRUE(notices.wait(1));
  {
    std::lock_guard<std::mutex> guard(notices.mutex);
    EXPECT_EQ(notices.first, 1u);
    EXPECT_EQ(notices.second, 2u);
  }
  ASSERT_EQ(ovltest::push_notice(context_, 3, kOvlNotice86, {}), 0);
  ASSERT_TRUE(reports.wait(1));
  {
    std::lock_guard<std::mutex> guard(reports.mutex);
    // The report callback gets the notice word undecoded, with its number in the eight bits from
    // bit 5, and the same word again as the second value.
    EXPECT_EQ((reports.first >> 5) & 0xFF, kOvlNotice86) << "the notice itself";
    EXPECT_EQ(reports.second, reports.first);
  }
  ASSERT_EQ(HwlOvl_SetNoticeCallback(h_[3], nullptr, nullptr), 0);
  ASSERT_EQ(HwlOvl_SetReportCallback(h_[3], nullptr, nullptr), 0);
  ASSERT_EQ(HwlOvl_SetNoticeCallback(h_[3], on_notice, &notices), 0) << "free again";
  ASSERT_EQ(HwlOvl_SetNoticeCallback(h_[3], nullptr, nullptr), 0);
  // Still 1: notice 86 went to the other subscriber only, and subscribing again did not repeat
  // notice 75.
  EXPECT_EQ(notices.calls, 1);
}

// ---- Ys and Ym signals --------------------------------------------------------------------------------------

TEST_F(OvlApi, OutputSignalsOfGraphicsOverlayOne) {
  context_->frame->device_id = 0x24865;
  // The handle is a video overlay, which would be refused for its kind on a chip that has the
  // signals. The different answer shows that the chip is checked earlier.
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[3], 0, 0, 0, 0), HWL_ERROR_NOT_SUPPORTED) << "chip first, whatever the kind";
  context_->frame->device_id = 0x114865;
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[1], 0, 0, 0, 0), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("OvlSetYsSignal: Must connect first\n"));
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[2], 0, 0, 0, 0), HWL_ERROR_NOT_SUPPORTED) << "overlay 1 only";

  HWL_HANDLE display = display_with_mode(1);
  ASSERT_EQ(HwlOvl_Connect(h_[1], HWL_DISP, display), 0) << console_.text();
  // A mode of another kind than 656 and panel: register 0x10BC.
  shared()->timing[0].mode_index = HWL_VIDEO_FMT_HD_720P;
  // The mode's kind decides which register holds the signals. Should the mode table change, these
  // two checks say so before the register checks below fail for no clear reason.
  ASSERT_NE(DispModeKindOf(DispModeWord(HWL_VIDEO_FMT_HD_720P)), 6u);
  ASSERT_NE(DispModeKindOf(DispModeWord(HWL_VIDEO_FMT_HD_720P)), 7u);
  // The level is stored as level + 6 in five bits, 0 to 31, so -6 to 25 is all that fits and 26 is
  // the first value too large.
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[1], 26, 0, 0, 0), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlOvl_SetYsSignal(h_[1], -6, 2, 0, 0xA5), 0);
  ASSERT_EQ(HwlOvl_SetYmSignal(h_[1], 25, 1, 0, 0x5A), 0);
  // Both signals share this register, Ys in the upper half and Ym in the lower. Read once after
  // both calls, it also shows that setting Ym left the Ys fields as they were.
  const uint32_t v = VyrCore_ReadReg32(0, 0x10BC);
  EXPECT_EQ((v >> 16) & 0x1F, 0u) << "Ys level + 6";
  EXPECT_EQ((v >> 21) & 0xFF, 0xA5u);
  EXPECT_EQ((v >> 29) & 3, 2u);
  EXPECT_EQ(v >> 31, 1u);
  EXPECT_EQ(v & 0x1F, 31u) << "Ym level + 6";
  EXPECT_EQ((v >> 5) & 0xFF, 0x5Au);
  EXPECT_EQ((v >> 15) & 1, 1u);
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x10C8) >> 30 & 1, 1u);
  int32_t level = 0;
  uint32_t mode = 0, value = 0;
  // Starts non-zero so that the zero expected below has to be written by the getter.
  uint8_t flags = 9;
  ASSERT_EQ(HwlOvl_GetYsSignal(h_[1], &level, &mode, &flags, &value), 0);
  EXPECT_EQ(level, -6);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(value, 0xA5u);
  EXPECT_EQ(flags, 0u);
  ASSERT_EQ(HwlOvl_GetYmSignal(h_[1], &level, &mode, &flags, &value), 0);
  EXPECT_EQ(level, 25);
  EXPECT_EQ(value, 0x5Au);
}

// ---- Background, crop and the display's picture controls ---------------------------------------------------

TEST_F(OvlApi, BackgroundColourGoesThroughTheDisplayAndTheWindowByMessage) {
  const uint8_t colour[3] = {0x10, 0x20, 0x30};
  EXPECT_EQ(HwlOvl_SetBackgroundColour(h_[3], colour), HWL_ERROR_INVALID_HANDLE) << "no display open";
  EXPECT_TRUE(console_.contains("OvlSetBackgroundColour: Invalid display handle\n"));
  connect_to_display(HWL_OVL_V0SCALE);
  // Both background bits and a colour are put in first, so their clearing can be seen and the
  // getter has something to read.
  VyrCore_WriteReg32(0, 0x1278, 1u << 30 | 1u << 24 | 0x123456);
  ASSERT_EQ(HwlOvl_SetBackgroundColour(h_[3], colour), 0) << console_.text();
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1278) & (1u << 30 | 1u << 24), 0u) << "the overlay's own background off";
  // The first byte becomes the lowest: 0x10, 0x20, 0x30 is kept as 0x302010. The overlay's name is
  // stored beside it, so the display knows whose colour it shows.
  EXPECT_EQ(state(1)->background_colour, 0x302010u);
  EXPECT_EQ(state(1)->background_overlay, 3u);
  uint8_t back[3] = {};
  ASSERT_EQ(HwlOvl_GetBackgroundColour(h_[3], back), 0);
  // The getter reads the overlay's own register, not the colour just given to the display:
  // 0x123456 is answered lowest byte first, 0x56 to 0x12. This also shows that switching the
  // background off kept its colour bits.
  EXPECT_EQ(back[0], 0x56u);
  EXPECT_EQ(back[2], 0x12u);

  const HWL_RECT r{0, 100, 50, 200};
  ASSERT_EQ(HwlOvl_SetBackgndWindow(h_[3], &r), 0) << console_.text();
  const auto m = ovltest::messages_of(OVL_HKI_SET_BG_WINDOW);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].payload[0], 0u) << "on";
  // The engine takes inclusive ends, not sizes: 50 lines from 0 end at 49, and 200 pixels from 100
  // end at 299.
  EXPECT_EQ((std::vector<uint32_t>(m[0].payload + 1, m[0].payload + 5)), (std::vector<uint32_t>{0, 100, 49, 299}));
  shared()->timing[0].encoder_scale = 2.0f;
  ovltest::script_reply(OVL_HKI_GET_BG_WINDOW, {7, 20, 301, 50, 401});
  HWL_RECT got{};
  ASSERT_EQ(HwlOvl_GetBackgndWindow(h_[3], &got), 0);
  // At scale 2 the horizontal values are halved and a half is rounded up: 301 becomes 151 and 401
  // becomes 201. The vertical values, 20 and 50, are not scaled.
  EXPECT_EQ((std::vector<uint32_t>{got.top, got.left, got.height, got.width}),
            (std::vector<uint32_t>{20, 151, 50, 201}));
  // Only overlay 3 was connected, and without a display there is no scale to convert with, so the
  // call is refused and the output is not checked.
  EXPECT_EQ(HwlOvl_GetBackgndWindow(h_[4], &got), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("OvlGetBackgroundWindow: Must connect first\n"));
}

TEST_F(OvlApi, CropWindowSizeChecksInItsUnits) {
  connect_to_display(HWL_OVL_V0SCALE);
  ovltest::script_reply(OVL_HKI_GET_DST_WINDOW, {0, 0, 0, 480, 720});
  struct Case {
    uint32_t type;
    HWL_RECT r;
    bool refused;
    const char* line;
  };
  // The fixed-point type counts in sixteenths, so its limits are sixteen times larger: width 80 is
  // 5 pixels and is taken, 79 is just under and is refused. In whole pixels a width of 5 passes,
  // and so does a height of 2 but not 1.
  const Case cases[] = {
      {HWL_OVL_CROP_SRC_FIXED_PT, {0, 0, 160, 79}, true, "HwlOvl_SetCropWindow: Width is too small\n"},
      {HWL_OVL_CROP_SRC_FIXED_PT, {0, 0, 160, 80}, false, nullptr},
      {HWL_OVL_CROP_SRC, {0, 0, 1, 100}, true, "HwlOvl_SetCropWindow: Height is too small\n"},
      {HWL_OVL_CROP_SRC, {0, 0, 2, 5}, false, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared for each case, because an accepted window's message would otherwise make the next
    // refusal look as if it had been sent.
    ovltest::clear_messages();
    console_.clear();
    const int r = HwlOvl_SetCropWindow(h_[3], c.type, &c.r);
    // Only the size refusal is judged here. Any other answer is left to the message check that
    // follows.
    EXPECT_EQ(r == HWL_OVL_ERROR_TOO_SMALL, c.refused) << c.r.width << "x" << c.r.height << " answered " << r;
    EXPECT_EQ(ovltest::messages_of(8).empty(), c.refused) << "the crop window reaches the engine unless refused";
    EXPECT_TRUE(!c.line || console_.contains(c.line)) << c.line;
  }
}

TEST_F(OvlApi, PictureControlsReachTheOverlaysDisplay) {
  EXPECT_EQ(HwlOvl_SetBrightnessEx(h_[3], 3, 40), HWL_ERROR_INVALID_HANDLE) << "the display's own answer";
  connect_to_display(HWL_OVL_V0SCALE);
  ASSERT_EQ(HwlOvl_SetBrightnessEx(h_[3], 3, 40), 0);
  ASSERT_EQ(HwlOvl_SetTintEx(h_[3], 3, -20), 0);
  uint32_t brightness = 0;
  int32_t tint = 0;
  // Set through overlay 3 and read through overlay 4, which this test never connected: the values
  // belong to the display, and the overlay only leads to it.
  ASSERT_EQ(HwlOvl_GetBrightnessEx(h_[4], 3, &brightness), 0);
  ASSERT_EQ(HwlOvl_GetTintEx(h_[4], 3, &tint), 0);
  EXPECT_EQ(brightness, 40u);
  EXPECT_EQ(tint, -20);
  float direct = 0;
  // Reads the display's own instance directly, past the overlay entries. It keeps the level as a
  // float, so 40 must arrive unscaled.
  ASSERT_EQ(Disp_GetBrightnessEx(&Disp_ProcessData(context_)->instance[0], 3, &direct), 0);
  EXPECT_EQ(direct, 40.0f);
}

TEST_F(OvlApi, OutputSignalsOnThe656AndPanelOutputs) {
  HWL_HANDLE display = display_with_mode(1);
  ASSERT_EQ(HwlOvl_Connect(h_[1], HWL_DISP, display), 0) << console_.text();
  uint32_t mode656 = 0, panel = 0;
  // Finds the first mode of each of the two kinds instead of naming them. The search starts at 1
  // because 0 is used as "not found yet".
  for (uint32_t m = 1; m < kDispModes && (!mode656 || !panel); ++m) {
    const uint32_t kind = DispModeKindOf(DispModeWord(m));
    if (kind == 6 && !mode656) mode656 = m;
    if (kind == 7 && !panel) panel = m;
  }
  ASSERT_TRUE(mode656 && panel);

  // Changing the mode in the shared timing is enough to switch registers: the entries look it up
  // on each call, so no new connection is needed.
  shared()->timing[0].mode_index = mode656;
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[1], 15, 0, 0, 1), HWL_ERROR_BAD_PARAMETER) << "-4 to 14";
  ASSERT_EQ(HwlOvl_SetYsSignal(h_[1], -4, 0, 0, 0x81), 0);
  // Here the level is stored as a signed number without an offset: -4 in five bits is 32 - 4 = 28,
  // or 0x1C.
  EXPECT_EQ((VyrCore_ReadReg32(0, 0x1734) >> 16) & 0x1F, 0x1Cu) << "-4 in five bits";
  EXPECT_EQ((VyrCore_ReadReg32(0, 0x1734) >> 15) & 1, 1u);
  int32_t level = 0;
  uint32_t mode = 0, value = 0;
  uint8_t flags = 0;
  ASSERT_EQ(HwlOvl_GetYsSignal(h_[1], &level, &mode, &flags, &value), 0);
  EXPECT_EQ(level, -4);
  EXPECT_EQ(value, 0x81u);
  // Bit 2 of this register makes the output answer that it is locked, to the setter and to the
  // getter.
  VyrCore_WriteReg32(0, 0x1730, 1u << 2);
  EXPECT_EQ(HwlOvl_SetYmSignal(h_[1], 3, 0, 0, 0), 0x09000002) << "the 656 output's register is locked";
  // The choice between Ys and Ym is written before the lock is met, so the failed call still
  // leaves Ym selected.
  EXPECT_EQ(VyrCore_ReadReg32(0, 0x1730) & 2u, 2u) << "Ym selected first";
  EXPECT_EQ(HwlOvl_GetYsSignal(h_[1], &level, &mode, &flags, &value), 0x09000002);

  shared()->timing[0].mode_index = panel;
  EXPECT_EQ(HwlOvl_SetYsSignal(h_[1], 8, 0, 0, 0), HWL_ERROR_BAD_PARAMETER) << "-6 to 7";
  // The test has not cleared the lock bit, yet this succeeds: the panel output has a register of
  // its own.
  ASSERT_EQ(HwlOvl_SetYsSignal(h_[1], -6, 0, 0xB, 0x42), 0);
  const uint32_t dvi = VyrCore_ReadReg32(0, 0x176C);
  // Four signed bits: -6 is 16 - 6 = 10, or 0xA. The getter has to extend the sign to give -6
  // back.
  EXPECT_EQ((dvi >> 24) & 0xF, 0xAu);
  EXPECT_EQ((dvi >> 23) & 1, 1u);
  EXPECT_EQ(dvi >> 28, 0xBu);
  ASSERT_EQ(HwlOvl_GetYsSignal(h_[1], &level, &mode, &flags, &value), 0);
  EXPECT_EQ(level, -6);
  // This output keeps the flags, in the top four bits of the register, and returns them as they
  // were given.
  EXPECT_EQ(flags, 0xBu);
  EXPECT_EQ(value, 0x42u);
}

}  // namespace
