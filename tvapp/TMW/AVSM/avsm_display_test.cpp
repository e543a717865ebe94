// The primary display's format at run time on the real display, overlay
// and chip library of a host machine: the formats the mode switch takes
// (read back from the display) and those it refuses, the PLL, the output
// switch's aspect ratio and output format on connected and unconnected
// windows of digital and analogue instances, its refusals, the format
// names and the panel format chosen from the board's output configuration.
// The output sizes of the formats are checked with the initial settings
// (avsm_settings_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// Checks how a display or output request becomes calls on the primary display's chain, and what is
// stored when no call is due. Tests initialise an instance, unwire the primary chain where a bare
// mode change would otherwise wait, and then examine the journal and the window's graph
// configuration. The mode switch goes straight to the display. The output switch stores its value
// in the window's configuration and reaches the hardware only for a connected window, where a
// digital graph is stopped, rewired and started again. The panel choice reads the board's output
// configuration and leaves its result in the primary window's videoResolution.
constexpr uint32_t kDigital = 0;
constexpr uint32_t kAnalog = 1;

// Several names can share a number, and the lookup answers with the first. An unlisted number gets
// a fixed text and not a null pointer, so the result can be printed directly. No board is needed.
// 131 has no name, although the mode switch below accepts it.
TEST(AvsmFormatNames, AFormatIsNamedByItsFirstEntryAndAnUnknownOneWhoKnows) {
  struct Case {
    uint32_t format;
    const char* name;
  };
  // clang-format off
  const Case cases[] = {{95, "HWL_VIDEO_FMT_DVI_1366x768P_60HZ"}, {32, "HWL_VIDEO_FMT_656"},
                        {0, "HWL_VIDEO_FMT_UNKNOWN"},           {54, "HWL_VIDEO_FMT_NTSC_M"},
                        {57, "HWL_VIDEO_FMT_NTSC_443"},         {23, "HWL_VIDEO_FMT_DVI_1920x1080I"},
                        {3, "who knows"},                       {131, "who knows"}};
  // clang-format on
  for (const Case& c : cases) EXPECT_STREQ(avsm_video_format_name(c.format), c.name) << c.format;
}

class AvsmDisplayFormat : public avsmtest::Board {};

// A mode change of a display that shows an overlay waits for the kernel's
// next vertical blank, which this board does not raise: the primary chain
// is unwired first where a test changes the mode.
void unwire_primary() { avsm_disconnect_video_display(&gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph); }

// The chip library's calls the module made (its mutex and the display's own steps aside).
std::vector<std::string> hwl_names() {
  std::vector<std::string> out;
  // Keeps every call with the Hwl prefix in order, so comparing the whole list also catches an
  // extra or repeated call.
  for (const Call& c : avsmtest::calls_of("Hwl")) out.push_back(c.name);
  return out;
}

TEST_F(AvsmDisplayFormat, TheModeSwitchSetsThe480720And1080FormatsAndRefusesOthers) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    unwire_primary();
    HWL_HANDLE display = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay;
    // The format is checked before anything else happens, so a refusal leaves the journal entirely
    // empty. 95 has a name and is chosen for some panels below, yet it is refused here; 132 lies
    // just above the accepted 131.
    for (const uint32_t format : {10u, 22u, 95u, 0u, 132u}) {
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_DynSetDisplayMode(handle, AVSM_VIDEOOUTPUT_PRIMARY, format), AVSM_ERROR_GRAPH_KIND) << format;
      }
      EXPECT_TRUE(calls().empty()) << format << ": nothing is called";
    }
    for (const uint32_t format : {131u, 46u, 54u}) {
      steps::clear();
      {
        avsmtest::Watch watch;
        // Even with a meaningless handle and window 99 the mode goes to the primary display.
        // Callers therefore cannot use these two arguments to select another display.
        EXPECT_EQ(AVSM_DynSetDisplayMode(0x12345678, 99, format), 0) << "handle and word are not examined";
      }
      EXPECT_EQ(hwl_names(), (std::vector<std::string>{"HwlDisp_SetMode"}));
      expect_in_order(calls(), {{"HwlDisp_SetMode", {word(display), format}}});
      uint32_t mode = 0;
      // The mode is read from the display itself, so the test covers the effect as well as the
      // call.
      ASSERT_EQ(HwlDisp_GetMode(display, &mode), 0);
      EXPECT_EQ(mode, format) << "read back from the display";
    }
    // A failing set is reported and still answers 0.
    avsmtest::fail("HwlDisp_SetMode", 0x55);
    std::string text;
    {
      avsmtest::Watch watch;
      // 49 has to be an accepted format, since a refused one would return before the call that is
      // made to fail. The answer stays 0, so the printed trace is the only sign of the failure.
      text = avsmtest::printed([&] { EXPECT_EQ(AVSM_DynSetDisplayMode(handle, 0, 49), 0); });
    }
    EXPECT_NE(text.find("HwlDisp_SetMode (hDisp, resolution) FAILED : code=0x55 "), std::string::npos) << text;
  });
}

TEST_F(AvsmDisplayFormat, ThePllOfTheWindowsDisplayTakesTheFormat) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    unwire_primary();
    HWL_HANDLE display = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay;
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetPLL(handle, AVSM_VIDEOOUTPUT_PRIMARY, 54), 0);
    }
    // The format number is passed on unchanged, to the display in the primary window's graph.
    expect_in_order(calls(), {{"HwlDisp_SetPLL", {word(display), 54}}});
  });
}

TEST_F(AvsmDisplayFormat, TheOutputSwitchRefusesABadHandleANonZeroWordAndAnUnknownKind) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    const uint32_t values[2] = {3, 8};
    // The first handle has a low byte of 5, the second names instance 4. Both are refused before
    // the remaining arguments matter, as those are valid here.
    EXPECT_EQ(AVSM_SwitchSetPlatform(0x105, 0, AVSM_VIDEOOUTPUT_FORMAT, values), AVSM_ERROR_BAD_HANDLE);
    EXPECT_EQ(AVSM_SwitchSetPlatform(0x407, 0, AVSM_VIDEOOUTPUT_FORMAT, values), AVSM_ERROR_BAD_HANDLE);
    EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 1, AVSM_VIDEOOUTPUT_FORMAT, values), AVSM_ERROR_UNKNOWN_CODE);
    // The third word combines a kind in its upper digit with a window in the lower one. 0x30 and
    // 0x00 carry no known kind, while 0x23 has a window number that does not exist.
    EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, 0x30, values), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, 0x00, values), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, 0x23, values), AVSM_ERROR_UNKNOWN_CODE) << "no window 3";
  });
}

TEST_F(AvsmDisplayFormat, AnUnconnectedWindowOnlyStoresItsAspectRatioOrFormat) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    AVSM_VIDEO_OUTPUT& pip = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP];
    // Cleared by hand so that the switch takes the path that only stores the value.
    pip.connected = 0;
    // The first value is the aspect ratio and the second the output format. They differ, so
    // reading the wrong element would show up in the stored configuration.
    const uint32_t values[2] = {2, 4096};
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, AVSM_VIDEOOUTPUT_ASPECT_RATIO | AVSM_VIDEOOUTPUT_PIP, values), 0);
      EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, AVSM_VIDEOOUTPUT_FORMAT | AVSM_VIDEOOUTPUT_PIP, values), 0);
    }
    EXPECT_TRUE(hwl_names().empty());
    EXPECT_EQ(pip.graph.config.aspectRatio, 2u);
    EXPECT_EQ(pip.graph.config.outputFormat, 4096u);
  });
}

TEST_F(AvsmDisplayFormat, AConnectedWindowsAspectRatioIsSetWithItsOverlayMuted) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    const AVSM_VIDEO_OUTPUT_GRAPH& g = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    const uint32_t values[2] = {3, 0};
    // Taken before the call, because an aspect change must leave the stream state as it was,
    // unlike an output format change.
    const uint32_t state = gpAVSM->instanceContext[kDigital].streamState;
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, AVSM_VIDEOOUTPUT_ASPECT_RATIO, values), 0);
    }
    // The full list rules out any other Hwl call, such as a decoder stop. The ordered check after
    // it adds the handles and shows that the overlay is muted before the change and released after
    // it.
    EXPECT_EQ(hwl_names(), (std::vector<std::string>{"HwlOvl_Mute", "HwlDisp_SetAspectRatio", "HwlOvl_Mute"}));
    expect_in_order(calls(), {{"HwlOvl_Mute", {word(g.hVideooverlay), 1}},
                              {"HwlDisp_SetAspectRatio", {word(g.hVideodisplay), 3}},
                              {"HwlOvl_Mute", {word(g.hVideooverlay), 0}}});
    EXPECT_EQ(g.config.aspectRatio, 3u);
    EXPECT_EQ(gpAVSM->instanceContext[kDigital].streamState, state) << "the stream runs on";
  });
}

TEST_F(AvsmDisplayFormat, AnOutputFormatTakesTheDigitalGraphThroughStopRewireAndStart) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    // Sound is connected so that the audio decoder's stop and start also appear in the expected
    // sequence.
    avsmtest::connect_sound(kDigital, false);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    const AvsmSelectedPids pids{0x34, 0x31, 0x31};
    // The stream identifiers are set before the start, and the assertion after it makes sure the
    // graph really runs. From a stopped graph the sequence of stops and starts would not be
    // exercised.
    avsm_set_pids(&ctx, &pids);
    avsm_start_digital(&ctx);
    ASSERT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
    const AVSM_VIDEO_OUTPUT_GRAPH& g = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    const HWL_HANDLE vdc = ctx.graph.digital.videoDecode->hVdc;
    const uint32_t values[2] = {0, 16};
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SwitchSetPlatform(handle, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, values), 0);
    }
    // With a line buffer present, that buffer is the part joined to the image correction; without
    // one the overlay is joined directly. Muting still addresses the overlay in both cases.
    const HWL_HANDLE chain = g.hLb ? g.hLb : g.hVideooverlay;
    // The order is the point of this check. The picture is muted and both decoders stop before the
    // chain is taken apart. The output configuration is read and the display enabled while it is
    // apart. Everything is then joined again and started, and the mute is lifted last, so the
    // rebuilding stays hidden from the viewer.
    expect_in_order(calls(), {{"HwlOvl_Mute", {word(g.hVideooverlay), 1}},
                              {"HwlVdc_Stop", {word(vdc)}},
                              {"HwlAdc_Stop"},
                              {"HwlOvl_Disconnect", {word(chain), kAny, word(g.hIC)}},
                              {"HwlIc_Disconnect", {word(g.hIC), kAny, word(g.hVideodisplay)}},
                              {"BCM_GetOutputConfig", {BCM_DEST_MAIN_VIDEO}},
                              {"HwlDisp_SetEnable", {word(g.hVideodisplay), 1}},
                              {"HwlOvl_Connect", {word(chain), kAny, word(g.hIC)}},
                              {"HwlIc_Connect", {word(g.hIC), kAny, word(g.hVideodisplay)}},
                              {"HwlVdc_Start", {word(vdc)}},
                              {"HwlAdc_Start"},
                              {"HwlOvl_Mute", {word(g.hVideooverlay), 0}}});
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING) << "started again with its video";
    EXPECT_EQ(ctx.graph.digital.videoDecode->stopped, 0u);
    // The flag must be set again by the rewiring, since the disconnect earlier in the sequence
    // took the display out of the chain.
    EXPECT_EQ(g.displayConnected, 1u);
  });
}

TEST_F(AvsmDisplayFormat, AnAnalogueWindowsOutputFormatOnlyRerunsTheDisplaySetUp) {
  in_child([] {
    avsmtest::initialise(kDigital);
    const uint32_t handle = avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    unwire_primary();
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    // Set directly, without starting the capture, so the state change checked at the end can only
    // come from the switch.
    ctx.streamState = AVSM_STREAM_RUNNING;
    const uint32_t values[2] = {0, 16};
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SwitchSetPlatform(handle, 0, AVSM_VIDEOOUTPUT_FORMAT, values), 0);
    }
    // None of the digital sequence may happen here: no mute, no rewiring, and no stop or start of
    // the capture.
    for (const char* n : {"HwlOvl_Mute", "HwlOvl_Disconnect", "HwlOvl_Connect", "HwlVc_Stop", "HwlVc_Start"}) {
      EXPECT_EQ(count(n), 0u) << n;
    }
    EXPECT_EQ(count("BCM_GetOutputConfig"), 1u) << "the display set-up ran again";
    // The set-up may set the mode through either of two calls, so their counts are added and at
    // least one is required.
    EXPECT_GE(count("HwlDisp_SetMode") + count("HwlDisp_SetModeEx1"), 1u);
    // The digital switch ends in AVSM_STREAM_RUNNING, while the analogue one leaves the audio-only
    // state, even though the capture was neither stopped nor started.
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING_AUDIO_ONLY);
  });
}

TEST_F(AvsmDisplayFormat, ThePanelFormatFollowsTheOutputKindAndPanelCode) {
  in_child([] {
    avsmtest::initialise(kDigital);
    struct Case {
      uint32_t kind, panel, format;
    };
    // The panel code alone does not settle the format. Code 4 gives 37 for kind 8 but 49 for kind
    // 2, and code 22 gives 19 for kind 7 but 6 for kind 1. Different codes can also meet in one
    // format, as 16 and 20 do in 95.
    const Case cases[] = {{8, 4, 37},  {6, 5, 23},  {2, 4, 49},  {8, 7, 35},  {9, 6, 20},  {3, 6, 46},
                          {8, 11, 32}, {7, 12, 15}, {4, 12, 40}, {8, 13, 29}, {6, 14, 14}, {1, 13, 54},
                          {2, 14, 38}, {8, 16, 95}, {9, 20, 95}, {5, 19, 49}, {8, 21, 19}, {7, 22, 19},
                          {1, 22, 6},  {8, 3, 23},  {6, 30, 23}, {1, 30, 49}};
    for (const Case& c : cases) {
      avsmtest::reset();
      steps::clear();
      BcmOutputConfig config{};
      config.OutputKind = c.kind;
      config.TimingNumber = c.panel;
      avsmtest::stand_in("BCM_GetOutputConfig");
      // Hands the prepared record back through the argument at index 1. It is set up again for
      // each row, as the record differs every time.
      steps::output("BCM_GetOutputConfig", 1, &config, sizeof config);
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_select_panel_format(), 0);
      }
      expect_in_order(calls(), {{"BCM_GetOutputConfig", {1}}});
      // The return value is 0 for every row, so the choice itself has to be read from the primary
      // window's configuration.
      EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.config.videoResolution, c.format)
          << "kind " << c.kind << ", panel " << c.panel;
    }
  });
}

}  // namespace
