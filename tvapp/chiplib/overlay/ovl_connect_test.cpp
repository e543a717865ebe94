// Overlay connections: the routing rules on the displays, what a video
// overlay tells the engine on connecting, image correction's rules, the
// display's capture connection, the fence of a mode change, binding, the
// swap of the two scalers' inputs and the timing an overlay keeps.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;

// Adds two displays with a mode set to the overlay board. The messages, the step journal and the
// console are emptied last, after the displays have their modes, so the counts and message
// positions checked in a test come from that test's own calls and not from the setup.
class OvlConnections : public OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    forget_timestamp_timer();
    d1_ = display_with_mode(1);
    d2_ = display_with_mode(2);
    ovltest::clear_messages();
    disptest::clear_messages();
    steps::clear();
    console_.clear();
  }
  HWL_HANDLE d1_ = nullptr;
  HWL_HANDLE d2_ = nullptr;
};

// Overlay 4 on display 1 and overlay 2 on display 2 share one flag, cross_routing. Whichever
// connects first sets it to 1, the other is then refused, and disconnecting the holder puts it
// back to 0. The console text counts from zero, so its D0 is d1_ and its D1 is d2_.
TEST_F(OvlConnections, TheCrossRoutingOfOverlay4AndGraphicsOverlay2ExcludeEachOther) {
  HWL_HANDLE v1 = open(HWL_OVL_V1SCALE);
  HWL_HANDLE g1 = open(HWL_OVL_GR1);
  ASSERT_EQ(HwlOvl_Connect(v1, HWL_DISP, d1_), 0) << console_.text();
  EXPECT_EQ(shared()->cross_routing, 1u);
  EXPECT_EQ(HwlOvl_Connect(g1, HWL_DISP, d2_), HWL_ERROR_NOT_ALLOWED);
  EXPECT_TRUE(console_.contains("HwlOvl_Connect: OV1->D0 and GR1->D1 invalid\n"));
  // The refusal must leave the overlay's record untouched; otherwise the later connection of g1
  // would be answered as already connected.
  EXPECT_EQ(record(2)->out_connected, 0u);
  ASSERT_EQ(HwlOvl_Disconnect(v1, HWL_DISP, d1_), 0);
  EXPECT_EQ(shared()->cross_routing, 0u);
  ASSERT_EQ(HwlOvl_Connect(g1, HWL_DISP, d2_), 0);
  EXPECT_EQ(shared()->cross_routing, 1u);
  EXPECT_EQ(HwlOvl_Connect(v1, HWL_DISP, d1_), HWL_ERROR_NOT_ALLOWED) << "and the other way round";
  // The flag is 1 here because g1 itself set it, yet the answer is "still connected" and not "not
  // allowed": an overlay's own connection is reported ahead of the routing conflict.
  EXPECT_EQ(HwlOvl_Connect(g1, HWL_DISP, d2_), HWL_ERROR_STILL_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlOvl_Connect: Already connected\n"));
  ASSERT_EQ(HwlOvl_Disconnect(g1, HWL_DISP, d2_), 0);
  EXPECT_EQ(HwlOvl_Disconnect(g1, HWL_DISP, d2_), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlOvl_Disconnect: Not connected\n"));
  HwlOvl_Close(v1);
  HwlOvl_Close(g1);
}

// Names 1 and 3 are accepted on display 1 and refused on display 2, name 5 is accepted on both,
// and name 2 is refused on display 1. The expected result 19 is the refusal that goes with the
// message looked for after the loop.
TEST_F(OvlConnections, RoutingRulesOfEachName) {
  struct Case {
    uint32_t name, display;
    int result;
  } cases[] = {{1, 1, 0}, {1, 2, 19}, {2, 1, 19}, {3, 1, 0}, {3, 2, 19}, {5, 1, 0}, {5, 2, 0}};
  for (const Case& c : cases) {
    HWL_HANDLE h = open(c.name);
    HWL_HANDLE d = c.display == 1 ? d1_ : d2_;
    EXPECT_EQ(HwlOvl_Connect(h, HWL_DISP, d), c.result) << "overlay " << c.name << " on display " << c.display;
    // A refused case has nothing to disconnect. An accepted one must be undone before the close,
    // because the next row may open the same name again.
    if (c.result == 0) {
      EXPECT_EQ(HwlOvl_Disconnect(h, HWL_DISP, d), 0);
    }
    EXPECT_EQ(HwlOvl_Close(h), 0);
  }
  EXPECT_TRUE(console_.contains("HwlOvl_Connect: Invalid OVL instance -> DISP instance\n"));
  HWL_HANDLE h = open(HWL_OVL_GR0);
  // The handle is a valid display in both calls, so it is the component that is refused. A capture
  // instance is an input of an overlay, connected through Ovl_Connect, and not an output.
  EXPECT_EQ(HwlOvl_Connect(h, HWL_VC, d1_), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(HwlOvl_Connect(h, HWL_OVL, d1_), HWL_ERROR_BAD_ARGUMENT) << "only a loopback feeds an overlay";
  EXPECT_TRUE(console_.contains("HwlOvl_Connect: Invalid component\n"));
  HwlOvl_Close(h);
}

// Slots count from zero: display 1 is slot 0, which is the value sent to the engine, the value
// kept in the overlay's record and the index into the shared timing array.
TEST_F(OvlConnections, AVideoOverlayOnADisplayTellsTheEngineItsSlotAndBypass) {
  HWL_HANDLE g0 = open(HWL_OVL_GR0);
  ASSERT_EQ(HwlOvl_Connect(g0, HWL_DISP, d1_), 0);
  EXPECT_TRUE(ovltest::messages().empty()) << "a graphics overlay sends nothing";
  EXPECT_EQ(HwlOvl_Disconnect(g0, HWL_DISP, d1_), 0);
  EXPECT_TRUE(ovltest::messages().empty());

  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Connect(v0, HWL_DISP, d1_), 0) << console_.text();
  // The order matters to these checks: the display slot is sent first, the bypass of image
  // correction second.
  auto m = ovltest::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].id(), OVL_HKI_SET_DISP_INDEX);
  EXPECT_EQ(m[0].low_bits(), 0u);
  EXPECT_EQ(m[1].id(), OVL_HKI_BYPASS_IC);
  EXPECT_EQ(m[1].low_bits(), 1u);
  const OvlSharedRecord* r = record(3);
  EXPECT_EQ(r->out_component, static_cast<uint32_t>(HWL_DISP));
  EXPECT_EQ(r->out_handle, d1_);
  EXPECT_EQ(r->display_slot, 0u);
  // A direct connection also takes image correction index 0, through the bypass. The index goes
  // back to -1 on disconnecting.
  EXPECT_EQ(r->ic_index, 0);
  // The display's mask uses the overlay's name as the bit number, so overlay 3 is bit 3.
  EXPECT_NE(state(1)->overlay_mask & (1u << 3), 0u);
  // The overlay keeps the display's live timing.
  DispCrtcInfo live{};
  ASSERT_EQ(Disp_GetTiming(d1_, &live), 0);
  EXPECT_EQ(shared()->timing[0].h_total, live.h_total);
  EXPECT_EQ(shared()->timing[0].v_active_end, live.v_active_end);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("IcByPass_Open", &e));
  EXPECT_EQ(e.words[2], 0u);

  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Disconnect(v0, HWL_DISP, d1_), 0);
  const auto disable = ovltest::messages_of(OVL_HKI_ENABLE);
  ASSERT_EQ(disable.size(), 1u) << "the overlay is switched off first";
  EXPECT_EQ(disable[0].low_bits(), 0u);
  m.clear();
  // The switch-off was counted above and the bound-status queries are of no interest here.
  // Dropping both leaves the two messages that mirror the pair sent on connecting.
  for (const auto& s : ovltest::messages()) {
    if (s.id() != OVL_HKI_ENABLE && s.id() != OVL_HKI_GET_BOUND_STATUS) m.push_back(s);
  }
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].low_bits(), 16u) << "slot 0 plus the disconnect flag";
  // On connecting this message carried 1. Now it carries the disconnect flag alone, 16, with bit 0
  // clear.
  EXPECT_EQ(m[1].low_bits(), 16u);
  EXPECT_EQ(record(3)->ic_index, -1);
  EXPECT_EQ(state(1)->overlay_mask, 0u);
  EXPECT_TRUE(console_.contains("HwlOvl_Disconnect: Disabling overlay\n"));
  EXPECT_EQ(HwlOvl_Disconnect(v0, HWL_DISP, d2_), HWL_ERROR_NOT_CONNECTED);
  HwlOvl_Close(v0);
  HwlOvl_Close(g0);
}

// An image correction instance is tied to one scaler: the primary instance accepts overlay 3 and
// refuses overlay 4, and a graphics overlay is refused whatever the instance.
TEST_F(OvlConnections, ImageCorrectionTakesOnlyItsOwnScaler) {
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  HWL_HANDLE v1 = open(HWL_OVL_V1SCALE);
  HWL_HANDLE g0 = open(HWL_OVL_GR0);
  uint32_t ic = 0;
  HWL_HANDLE ic_handle = &ic;
  EXPECT_EQ(HwlOvl_Connect(g0, HWL_IC, ic_handle), HWL_ERROR_NOT_ALLOWED);
  EXPECT_TRUE(console_.contains("HwlOvl_Connect:Video Overlay can only connect to IC\n"));
  const uint32_t first = HWL_PRI_IC1;
  // The journal supplies the name that Ic_GetInstanceName hands out, so the address of a plain
  // local variable can serve as the instance handle. The graphics overlay above was refused before
  // any name had been set up.
  steps::output("Ic_GetInstanceName", 1, &first, sizeof first);
  EXPECT_EQ(HwlOvl_Connect(v1, HWL_IC, ic_handle), HWL_ERROR_NOT_ALLOWED);
  EXPECT_TRUE(console_.contains("HwlOvl_Connect: HWL_PRI_IC1 can only connect to primary HWL_OVL_V0SCALE.\n"));
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Connect(v0, HWL_IC, ic_handle), 0);
  const auto m = ovltest::messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].id(), OVL_HKI_IC_DISP_INDEX);
  EXPECT_EQ(m[0].low_bits(), 0u);
  EXPECT_EQ(m[1].id(), OVL_HKI_IC_INDEX);
  // The message carries 1 while the record keeps index 0 for the same instance, so the two values
  // must not be compared directly.
  EXPECT_EQ(m[1].low_bits(), 1u);
  EXPECT_EQ(record(3)->ic_index, 0);
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Disconnect(v0, HWL_IC, ic_handle), 0);
  ASSERT_EQ(ovltest::messages_of(OVL_HKI_IC_INDEX).size(), 1u);
  // Just the disconnect flag is left, as when a display is disconnected.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_IC_INDEX)[0].low_bits(), 16u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ic_SetOvlIndex", &e));
  EXPECT_EQ(e.words[3], 0u) << "no longer feeds the overlay";
  for (HWL_HANDLE h : {v0, v1, g0}) HwlOvl_Close(h);
}

// The stream manager connects the main scaler through its loopback handle: the connection goes into the handle's
// copy of the loopback record and into the shared loopback record, which the window operations read.
TEST_F(OvlConnections, ALoopbackConnectedThroughImageCorrectionTakesItsWindows) {
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  HWL_HANDLE lb = nullptr;
  ASSERT_EQ(HwlOvl_LBOpen(v0, &lb), 0) << console_.text();
  uint32_t ic = 0;
  HWL_HANDLE ic_handle = &ic;
  const uint32_t first = HWL_PRI_IC1;
  steps::output("Ic_GetInstanceName", 1, &first, sizeof first);
  ASSERT_EQ(HwlOvl_Connect(lb, HWL_IC, ic_handle), 0) << console_.text();
  const uint32_t* own = Ovl_LoopbackWords(lb);
  // Word 18 of the handle's copy holds the address of the shared loopback record. It is a 32-bit
  // word, so the cast gives a usable pointer only if that record lies within the low 4 GB of the
  // address space.
  const auto* shared = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(own[18]));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(own[kLbOutConnected], 1u);
  EXPECT_EQ(shared[kLbOutConnected], 1u) << "the shared loopback record is connected too";
  EXPECT_EQ(shared[kLbOutComponent], static_cast<uint32_t>(HWL_IC));
  HWL_RECT window{0, 0, 480, 720};
  EXPECT_EQ(HwlOvl_SetDstWindow(lb, &window, 0), 0) << console_.text();
  EXPECT_FALSE(console_.contains("Must connect first")) << console_.text();
  ASSERT_EQ(HwlOvl_Disconnect(lb, HWL_IC, ic_handle), 0) << console_.text();
  EXPECT_EQ(shared[kLbOutConnected], 0u) << "and disconnected with it";
  // The loopback was opened from v0, so it is closed before v0 is.
  EXPECT_EQ(HwlOvl_LBClose(lb), 0) << console_.text();
  HwlOvl_Close(v0);
}

// The addresses of vc1 and vc2 serve as two distinct capture handles. A refused connect or
// disconnect leaves the connection of vc1 in place, which the later successful disconnect with vc1
// confirms.
TEST_F(OvlConnections, TheDisplayTakesOneCaptureInstanceAtATime) {
  uint32_t vc1 = 0, vc2 = 0;
  ASSERT_EQ(Disp_connect(d2_, HWL_VC, &vc1), 0);
  EXPECT_EQ(Disp_connect(d2_, HWL_VC, &vc2), HWL_ERROR_STILL_CONNECTED);
  EXPECT_EQ(Disp_disconnect(d2_, HWL_VC, &vc2), HWL_ERROR_INVALID_HANDLE);
  // The pass-through state is written straight into the display's state. While it is 1 the capture
  // instance cannot be taken away; at 0 the same call succeeds.
  state(2)->vbi_pass_state = 1;
  EXPECT_EQ(Disp_disconnect(d2_, HWL_VC, &vc1), HWL_ERROR_STILL_STREAMING) << "pass-through runs";
  state(2)->vbi_pass_state = 0;
  ASSERT_EQ(Disp_disconnect(d2_, HWL_VC, &vc1), 0);
  EXPECT_EQ(Disp_connect(d2_, HWL_VC, &vc2), 0);
  // The unknown component is reported as such even though vc2 is connected at this point.
  EXPECT_EQ(Disp_connect(d2_, 7, &vc2), HWL_ERROR_BAD_ARGUMENT);
  // Without a mode nothing connects.
  state(2)->mode_index = 0;
  // vc2 is still connected, so this also shows that a missing mode is reported ahead of an
  // existing connection.
  EXPECT_EQ(Disp_connect(d2_, HWL_VC, &vc1), HWL_DISP_ERROR_NOT_IN_MODE);
}

// The display works out from the instance's name which scaler it stands for: the primary instance
// sets bit 3, the bit that overlay 3 sets when connected directly. That shared bit is why the two
// ways of connecting exclude each other.
TEST_F(OvlConnections, ImageCorrectionMarksItsScalerInTheDisplay) {
  uint32_t ic = 0;
  const uint32_t first = HWL_PRI_IC1;
  steps::output("Ic_GetInstanceName", 1, &first, sizeof first);
  ASSERT_EQ(Disp_connect(d1_, HWL_IC, &ic), 0);
  EXPECT_EQ(state(1)->overlay_mask, 1u << 3);
  EXPECT_EQ(state(1)->ic_mask[0], 1u << 1);
  EXPECT_EQ(state(1)->ic_mask[1], 1u << 1);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ic_SetColCon", &e));
  EXPECT_EQ(e.words[2], HWL_VIDEO_FMT_HD_720P);
  EXPECT_EQ(Disp_connect(d1_, HWL_IC, &ic), HWL_ERROR_STILL_CONNECTED);
  // The second connect has to be refused before the converter is written, so the count stays at
  // one.
  EXPECT_EQ(steps::count("Ic_SetColCon"), 1u) << "its converter unchanged";
  // The scaler it feeds counts as connected: a direct connection answers 16.
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  EXPECT_EQ(HwlOvl_Connect(v0, HWL_DISP, d1_), HWL_ERROR_STILL_CONNECTED);
  ASSERT_EQ(Disp_disconnect(d1_, HWL_IC, &ic), 0);
  EXPECT_EQ(Disp_disconnect(d1_, HWL_IC, &ic), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(state(1)->overlay_mask, 0u);
  // Connecting the overlay first warns that image correction is missing.
  ASSERT_EQ(HwlOvl_Connect(v0, HWL_DISP, d1_), 0);
  EXPECT_TRUE(console_.contains(
      "WARNING Disp_connect: Image Control needs to be connected to have Color Convertor functionnality \n"));
  HwlOvl_Disconnect(v0, HWL_DISP, d1_);
  HwlOvl_Close(v0);
}

// The second instance belongs to overlay 4, hence bit 4 in the mask, and its picture items are
// written with instance index 1.
TEST_F(OvlConnections, BackgroundColourAndBlackLevelReachTheConnectedImageCorrection) {
  uint32_t ic = 0;
  const uint32_t second = HWL_SEC_IC;
  steps::output("Ic_GetInstanceName", 1, &second, sizeof second);
  ASSERT_EQ(Disp_connect(d1_, HWL_IC, &ic), 0);
  EXPECT_EQ(state(1)->overlay_mask, 1u << 4);
  steps::clear();
  // A level of 181 is out of range and must not reach image correction, while -180 is accepted and
  // read back unchanged.
  EXPECT_EQ(Disp_SetBlackLevel(d1_, 181), HWL_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(steps::count("Disp_SetIcPictureItem"), 0u);
  ASSERT_EQ(Disp_SetBlackLevel(d1_, -180), 0);
  int32_t level = 0;
  ASSERT_EQ(Disp_GetBlackLevel(d1_, &level), 0);
  EXPECT_EQ(level, -180);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Disp_SetIcPictureItem", &e));
  EXPECT_EQ(e.words[1], 1u) << "instance index 1";
  EXPECT_EQ(e.words[2], 0x800u);
  // The picture write is made to answer 31. The caller gets that answer back, but the colour and
  // the overlay are still stored in the display's state, so a failing write does not undo them.
  steps::answer("Disp_SetIcPictureItem", 31);
  EXPECT_EQ(Disp_SetBackgroundColour(static_cast<DispInstance*>(d1_), 0x102030, 3, 1), 31) << "the write's result";
  ASSERT_TRUE(steps::last("Disp_SetIcPictureItem", &e));
  EXPECT_EQ(e.words[2], 0x10u);
  EXPECT_EQ(e.words[3], 0x102030u);
  EXPECT_EQ(state(1)->background_colour, 0x102030u);
  EXPECT_EQ(state(1)->background_overlay, 3u);
  EXPECT_EQ(state(1)->background_once, 0u) << "cleared after the rebuild";
  // Counted from the steps::clear() above, so whatever the connection itself applied is not
  // included.
  EXPECT_EQ(steps::count("Disp_ApplyColourConversion"), 2u);
}

// Twelve limits are packed in pairs into six words, the even one in the low half and the odd one
// in the high half. For word 1, limits 0x802 and 0x803 lose bit 11 and become 2 and 3, giving
// 0x30002.
TEST_F(OvlConnections, ColourConverterSetsAndLimits) {
  OvlColConLimits limits{};
  for (uint32_t i = 0; i < 12; ++i) limits.limit[i] = 0x800 + i;  // only 11 bits travel
  uint32_t words[6];
  Ovl_PackColConLimits(&limits, words);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(words[i], (2 * i + 1) << 16 | 2 * i) << i;
  // The highest overlay name used in these tests is 5, so 6 is just past them.
  EXPECT_EQ(Ovl_SetColConLimits(context_, 6, limits), HWL_ERROR_INVALID_NAME);
  EXPECT_TRUE(console_.contains("Ovl_SetColConLimits: Invalid name\n"));
  ASSERT_EQ(Ovl_SetColConCoeffDefault(context_, 3, 2), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("OvlSetColConCoeff", &e));
  // The top bit marks a built-in set and the low bits carry its number, here 2. With coefficients
  // from the caller, the word is passed on as given.
  EXPECT_EQ(e.words[2], 0x80000002u) << "a built-in set";
  // Laid out as three rows of five: an identity matrix with an offset at the end of each row.
  const float m[15] = {1, 0, 0, 0, 16.7f, 0, 1, 0, 0, -5, 0, 0, 1, 0, 235.9f};
  ASSERT_EQ(Ovl_SetColConCoeff(context_, 1, 0xABC, m), 0);
  ASSERT_TRUE(steps::last("OvlSetColConCoeff", &e));
  EXPECT_EQ(e.words[2], 0xABCu) << "the caller's first register word";
  EXPECT_EQ(Ovl_SetColConCoeff(context_, 1, 0, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("Ovl_SetColConCoeff: Null pointer\n"));
}

// With an overlay connected, the mode change first sends a fence message and waits for the
// kernel's answer. None comes here, so the call has to end in a timeout instead of hanging.
TEST_F(OvlConnections, AModeChangeWithAnOverlayConnectedIsFenced) {
  HWL_HANDLE g0 = open(HWL_OVL_GR0);
  ASSERT_EQ(HwlOvl_Connect(g0, HWL_DISP, d1_), 0);
  std::atomic<bool> done{false};
  int result = -1;
  // The call blocks until the clock moves, so it runs in a thread of its own while this one
  // advances the clock. The result needs no atomic: it is written before the thread ends and read
  // after join().
  std::thread t([&] {
    result = HwlDisp_SetMode(d1_, HWL_VIDEO_FMT_HD_1080I);
    done.store(true);
  });
  uint64_t waited_ms = 0;
  while (!done.load()) {
    // Each turn moves the clock by 10 ms, so reaching 5000 ms takes at least 500 turns. The loop
    // may run before the thread starts waiting or a little past its deadline, which is why just a
    // lower bound is checked.
    pc::advance(10 * 1000000ull);
    waited_ms += 10;
  }
  t.join();
  EXPECT_EQ(result, HWL_ERROR_FW_TIMEOUT) << "the kernel never answered the fence";
  EXPECT_GE(waited_ms, 5000u);
  const auto fences = disptest::messages();
  ASSERT_FALSE(fences.empty());
  EXPECT_EQ(fences[0].opcode(), DISP_HKI_INITIATE_VBLANK_CHANGE);
  HwlOvl_Disconnect(g0, HWL_DISP, d1_);
  HwlOvl_Close(g0);
}

// The bind message carries 0 when both scalers have the same source and 1 when the sources differ.
// Binding to a null handle releases the pair.
TEST_F(OvlConnections, BindingSendsWhetherTheTwoScalersHaveDifferentSources) {
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  HWL_HANDLE v1 = open(HWL_OVL_V1SCALE);
  uint32_t decoder = 0;
  ovltest::clear_messages();
  ASSERT_EQ(Ovl_Connect(v0, HWL_VDC, &decoder, 0), 0);
  ASSERT_EQ(Ovl_Connect(v1, HWL_VDC, &decoder, 0), 0);
  const auto set = ovltest::messages_of(OVL_HKI_SET_INDEX);
  ASSERT_EQ(set.size(), 2u);
  // The word holds the scaler in the top byte (0 for v0, 1 for v1), the component from bit 8 up
  // and the source's index in the low bits. Here that is scaler 1, the decoder, index 0.
  EXPECT_EQ(set[1].payload[0], 1u << 24 | HWL_VDC << 8);
  ovltest::clear_messages();
  ASSERT_EQ(HwlOvl_Bind(v0, v1), 0);
  auto bind = ovltest::messages_of(OVL_HKI_SERA_BIND);
  ASSERT_EQ(bind.size(), 1u);
  ASSERT_EQ(bind[0].count, 1u);
  EXPECT_EQ(bind[0].payload[0], 0u) << "one source";
  HWL_HANDLE bound = nullptr;
  EXPECT_EQ(Ovl_IsBinded(v0, &bound), 0);
  EXPECT_EQ(bound, v1);
  EXPECT_EQ(Ovl_IsBinded(v1, &bound), 0);
  EXPECT_EQ(bound, nullptr) << "only name 3 reports its partner";

  ovltest::clear_messages();
  // The partner is found from the binding itself, so one handle is enough. Both records are
  // cleared and the partner, v1, is reset. With nothing bound, the same call is a bad parameter,
  // as checked below.
  ASSERT_EQ(HwlOvl_Bind(v0, nullptr), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_SERA_UNBIND).size(), 1u);
  const auto reset = ovltest::messages_of(OVL_HKI_RESET);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0].physical(), 1u) << "the released overlay";
  EXPECT_EQ(record(3)->bound, nullptr);
  EXPECT_EQ(record(4)->bound, nullptr);
  EXPECT_EQ(HwlOvl_Bind(v0, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_Bind: Invalid overlay instances to bind\n"));

  // Fed by two sources.
  ASSERT_EQ(Ovl_Disconnect(v1, HWL_VDC, &decoder), 0);
  uint32_t capture = 0;
  ASSERT_EQ(Ovl_Connect(v1, HWL_VC, &capture, 1), 0);
  ovltest::clear_messages();
  // The arguments are the other way round this time, and the message goes to scaler 1, the first
  // argument. The source flag is still recorded in the record of overlay 3.
  ASSERT_EQ(HwlOvl_Bind(v1, v0), 0);
  bind = ovltest::messages_of(OVL_HKI_SERA_BIND);
  ASSERT_EQ(bind.size(), 1u);
  EXPECT_EQ(bind[0].payload[0], 1u);
  EXPECT_EQ(bind[0].physical(), 1u);
  EXPECT_EQ(record(3)->bound_source, 1u);
  // Unbinding waits for a stopped loopback.
  chip::reg_poke(0x1300, 2);  // the loopback's run bit
  // The refusal leaves the pair bound. If it did not, the second attempt after the run bit is
  // cleared would answer with a bad parameter.
  EXPECT_EQ(HwlOvl_Bind(v0, nullptr), HWL_ERROR_START_FAILED);
  EXPECT_TRUE(console_.contains("HwlOvl_Bind: LB Must be disabled prior to unbinding\n"));
  chip::reg_poke(0x1300, 0);
  ASSERT_EQ(HwlOvl_Bind(v0, nullptr), 0);
  HWL_HANDLE g0 = open(HWL_OVL_GR0);
  EXPECT_EQ(HwlOvl_Bind(v0, g0), HWL_ERROR_BAD_PARAMETER);
  for (HWL_HANDLE h : {v0, v1, g0}) HwlOvl_Close(h);
}

// A display is no valid input. When disconnecting, a wrong handle and a wrong component get
// different errors, and neither drops the connection, since the matching disconnect afterwards
// succeeds.
TEST_F(OvlConnections, InputChecksAndADisconnectedInputIsAnnounced) {
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  uint32_t a = 0, b = 0;
  EXPECT_EQ(Ovl_Connect(v0, HWL_DISP, &a, 0), HWL_ERROR_BAD_ARGUMENT);
  EXPECT_TRUE(console_.contains("Ovl_Connect: Invalid component\n"));
  ASSERT_EQ(Ovl_Connect(v0, HWL_VC, &a, 2), 0);
  EXPECT_EQ(Ovl_Connect(v0, HWL_VC, &a, 2), HWL_ERROR_STILL_CONNECTED);
  EXPECT_TRUE(console_.contains("Ovl_Connect: Already connected\n"));
  EXPECT_EQ(Ovl_Disconnect(v0, HWL_VC, &b), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(Ovl_Disconnect(v0, HWL_VDC, &a), HWL_ERROR_BAD_ARGUMENT);
  ovltest::clear_messages();
  ASSERT_EQ(Ovl_Disconnect(v0, HWL_VC, &a), 0);
  const auto m = ovltest::messages_of(OVL_HKI_SET_INDEX);
  ASSERT_EQ(m.size(), 1u);
  // Scaler 0 with no component and index 0 gives an all-zero word, which announces that the input
  // is gone.
  EXPECT_EQ(m[0].payload[0], 0u);
  EXPECT_EQ(Ovl_Disconnect(v0, HWL_VC, &a), HWL_ERROR_NOT_CONNECTED);
  HwlOvl_Close(v0);
}

// A swap has two phases. Ovl_Swap with 0 opens it, after which connects and disconnects of the two
// scalers are just recorded; Ovl_Swap with 1 sends the recorded inputs and clears swap_pending.
TEST_F(OvlConnections, ASwapRecordsTheInputsAndCommitsThemInOneMessage) {
  HWL_HANDLE v0 = open(HWL_OVL_V0SCALE);
  HWL_HANDLE v1 = open(HWL_OVL_V1SCALE);
  uint32_t decoder = 0, capture = 0;
  ASSERT_EQ(Ovl_Connect(v0, HWL_VDC, &decoder, 0), 0);
  ASSERT_EQ(Ovl_Connect(v1, HWL_VC, &capture, 1), 0);
  ovltest::clear_messages();
  steps::clear();
  ASSERT_EQ(Ovl_Swap(v0, v1, 0), 0);
  EXPECT_EQ(Ovl_Disconnect(v0, HWL_VDC, &decoder), 0);
  EXPECT_EQ(Ovl_Connect(v0, HWL_VC, &capture, 1), 0) << "connected, and accepted";
  // v1 was never disconnected from the capture. Outside a pending swap a second connect is refused
  // as still connected.
  EXPECT_EQ(Ovl_Connect(v1, HWL_VDC, &decoder, 0), 0);
  EXPECT_TRUE(ovltest::messages().empty()) << "nothing sent while the swap is pending";
  ASSERT_EQ(Ovl_Swap(v0, v1, 1), 0);
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_GET_OVERLAY_MODE).size(), 2u) << "both overlays' modes read";
  const auto m = ovltest::messages_of(OVL_HKI_SET_INDEX);
  // Both inputs travel as two words of one message, so the engine never receives just one half of
  // the swap.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].id(), OVL_HKI_SET_INDEX);
  ASSERT_EQ(m[0].count, 2u);
  // Scaler 0 now takes the capture with index 1, and in the next word scaler 1 takes the decoder
  // with index 0: the reverse of the first two connects.
  EXPECT_EQ(m[0].payload[0], 0u << 24 | HWL_VC << 8 | 1u);
  EXPECT_EQ(m[0].payload[1], 1u << 24 | HWL_VDC << 8);
  EXPECT_EQ(shared()->swap_pending, 0u);
  // The modes were not both 1: both overlays paused around the commit.
  EXPECT_EQ(ovltest::messages_of(OVL_HKI_ENABLE).size(), 4u);
  HWL_HANDLE g0 = open(HWL_OVL_GR0);
  EXPECT_EQ(Ovl_Swap(v0, g0, 0), HWL_OVL_ERROR_WRONG_KIND);
  EXPECT_TRUE(console_.contains("Ovl_Swap: Graphics overlay handle\n"));
  for (HWL_HANDLE h : {v0, v1, g0}) HwlOvl_Close(h);
}

// Pixel doubling halves the horizontal values and the encoder scale in the shared copy; the
// vertical total and the output format stay as they are.
TEST_F(OvlConnections, TheTimingCopyIsHalvedWhileThePixelDoublingRuns) {
  DispCrtcInfo t{};
  t.h_total = 1716;
  t.v_total = 525;
  t.h_active_start = 244;
  t.h_active_end = 1683;
  t.encoder_scale = 2.0f;
  t.output_format = 0x123;
  // No overlay is opened here, so the slot is written by hand. It decides which entry of the
  // shared timing array Ovl_SetMode fills, here entry 1.
  record(4)->display_slot = 1;
  shared()->pixel_doubling = 1;
  ASSERT_EQ(Ovl_SetMode(context_, HWL_OVL_V1SCALE, &t, 0), 0);
  const DispCrtcInfo& c = shared()->timing[1];
  EXPECT_EQ(c.h_total, 858u);
  EXPECT_EQ(c.h_active_start, 122u);
  // The halving is an integer division: 1683 / 2 is 841.5 and is cut to 841.
  EXPECT_EQ(c.h_active_end, 841u);
  EXPECT_EQ(c.encoder_scale, 1.0f);
  EXPECT_EQ(c.v_total, 525u);
  EXPECT_EQ(c.output_format, 0x123u);
  ASSERT_EQ(Ovl_ClearPixelDoubling(context_), 0);
  // The same t is used again and the full 1716 arrives, so the halving is applied to the shared
  // copy and leaves the caller's timing alone.
  ASSERT_EQ(Ovl_SetMode(context_, HWL_OVL_V1SCALE, &t, 0), 0);
  EXPECT_EQ(shared()->timing[1].h_total, 1716u);
  EXPECT_EQ(shared()->timing[1].encoder_scale, 2.0f);
  EXPECT_EQ(Ovl_SetMode(context_, 6, &t, 0), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(Ovl_SetMode(context_, 1, nullptr, 0), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("Ovl_SetMode: Null pointer\n"));
}

}  // namespace
