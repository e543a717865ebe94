// The graphs' initial settings: the display settings the board's output
// configuration gives (tables), the primary display programmed twice for
// an output of kind 1, the panel's own timing with its refresh rate, the
// S/PDIF channel status as the audio block's channel-status words carry it
// (IEC 60958), the I2S outputs and mixers, the audio processors' and
// decoder's settings, and the decode graphs' start-up settings and FIFOs,
// on the real components of a host machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// Everything not named here stays zero, so the panel timing words and the internal DAC flag are
// off until a test writes them. The aspect defaults to 3, the value that aspect words other than 2
// also end up as.
BcmOutputConfig output(uint32_t kind, uint32_t code, uint32_t aspect = 3) {
  BcmOutputConfig c{};
  c.OutputKind = kind;
  c.TimingNumber = code;
  c.AspectRatio = aspect;
  c.VideoValid = 1;
  return c;
}

// ---- Display settings from the output configuration (tables) ---------------------------------------

TEST(AvsmDisplaySettings, TheOutputFormatAndAspectFollowTheOutputKind) {
  struct Case {
    uint32_t kind, format;
  };
  // Several kinds share a format: 1 and 8 both give 16, while 2, 3 and 11 all give 8. The timing
  // code is held at 1 throughout, so the kind is the one thing that varies between rows.
  for (const Case c : {Case{1, 16}, Case{8, 16}, Case{2, 8}, Case{6, 258}, Case{7, 8192}, Case{9, 4096},
                       Case{10, 16384}, Case{3, 8}, Case{11, 8}}) {
    const BcmOutputConfig o = output(c.kind, 1);
    EXPECT_EQ(avsm_output_format(&o), c.format) << "kind " << c.kind;
  }
  // Aspect 2 is the one value answered with 2. The words 0 and 4 fall back to 3, so a zeroed
  // configuration still yields a usable aspect ratio.
  for (const uint32_t aspect : {2u, 3u, 0u, 4u}) {
    const BcmOutputConfig o = output(9, 1, aspect);
    EXPECT_EQ(avsm_output_aspect_ratio(&o), aspect == 2 ? 2u : 3u);
  }
}

TEST(AvsmDisplaySettings, TheDisplayModeFollowsTheFormatCode) {
  struct Case {
    uint32_t code, dvi, other;
  };
  // Each row gives a timing code and the mode expected in two groups of output kinds: `dvi` for
  // kinds 6 to 10, `other` for kinds 2, 3 and 5. Code 6, for instance, becomes mode 20 on kind 9
  // but 46 on kind 2. Codes 25 to 28 become 22 in both groups, and codes 3, 24 and 0 end in the
  // pair 23 and 49.
  const Case table[] = {{1, 133, 128}, {2, 131, 128}, {6, 20, 46},   {7, 20, 46},   {11, 15, 40},  {12, 15, 40},
                        {13, 14, 38},  {14, 14, 38},  {15, 124, 49}, {16, 101, 49}, {17, 101, 49}, {19, 101, 49},
                        {20, 101, 49}, {21, 19, 46},  {22, 19, 46},  {23, 136, 49}, {25, 22, 22},  {26, 22, 22},
                        {27, 22, 22},  {28, 22, 22},  {3, 23, 49},   {24, 23, 49},  {0, 23, 49}};
  for (const Case& c : table) {
    for (const uint32_t kind : {6u, 7u, 8u, 9u, 10u}) {
      const BcmOutputConfig o = output(kind, c.code);
      EXPECT_EQ(avsm_output_display_mode(&o), c.dvi) << "code " << c.code << " kind " << kind;
    }
    for (const uint32_t kind : {2u, 3u, 5u}) {
      const BcmOutputConfig o = output(kind, c.code);
      EXPECT_EQ(avsm_output_display_mode(&o), c.other) << "code " << c.code << " kind " << kind;
    }
  }
  // Kind 1 belongs to neither group: codes 13 and 14 give 54 here, where the table has 14 and 38.
  for (const uint32_t code : {13u, 14u}) {
    const BcmOutputConfig o = output(1, code);
    EXPECT_EQ(avsm_output_display_mode(&o), 54u) << "an output of kind 1";
  }
}

TEST(AvsmDisplaySettings, TheWindowTakesTheSizeOfItsDisplayFormat) {
  struct Case {
    uint32_t mode, code;
    uint16_t height, width;
    uint32_t size_class;
  };
  // In most rows the mode alone fixes the size, and the code is left at 0. Mode 22 stands for the
  // panel formats and needs the code as well: 26 gives 1680 by 1050, 25 gives 1366 by 768 and 27
  // gives 1920 by 1080. The size class can't be worked out from the size alone, since modes 95 and
  // 101 are both 1366 by 768 but have classes 7 and 8.
  const Case table[] = {{1, 0, 480, 640, 6},     {54, 0, 480, 720, 1},     {4, 0, 576, 720, 5},
                        {5, 0, 600, 800, 4},     {19, 0, 768, 1024, 3},    {46, 0, 720, 1280, 2},
                        {133, 0, 1080, 1920, 0}, {95, 0, 768, 1366, 7},    {101, 0, 768, 1366, 8},
                        {136, 0, 900, 1440, 9},  {22, 26, 1050, 1680, 10}, {22, 25, 768, 1366, 8},
                        {22, 27, 1080, 1920, 0}};
  for (const Case& c : table) {
    AVSM_VIDEO_OUTPUT_GRAPH g{};
    g.config.videoResolution = c.mode;
    // The rectangle's order is top, left, height, width. Height and width start at 1, which no row
    // expects, so a size that was never written shows up as a failure.
    g.config.videoSizePosition = HWL_RECT{7, 9, 1, 1};
    const BcmOutputConfig o = output(9, c.code);
    avsm_display_format_size(&g, &o);
    EXPECT_EQ(g.config.videoSizePosition.height, c.height) << "mode " << c.mode;
    EXPECT_EQ(g.config.videoSizePosition.width, c.width) << "mode " << c.mode;
    EXPECT_EQ(g.outputSizeClass, c.size_class) << "mode " << c.mode;
    EXPECT_EQ(g.config.videoSizePosition.top, 7u) << "top and left are left alone";
    EXPECT_EQ(g.config.videoSizePosition.left, 9u);
  }
  // Mode and code are packed into one number, the mode above the low eight bits: `22u << 8 | 24u`
  // is 5656, which unpacks to mode 22 and code 24. That pair has no size, although mode 22 has one
  // for codes 25 to 27. Modes 3 and 200 have none at all.
  for (const uint32_t mode_and_code : {22u << 8 | 24u, 3u << 8, 200u << 8}) {
    AVSM_VIDEO_OUTPUT_GRAPH g{};
    g.config.videoResolution = mode_and_code >> 8;
    g.config.videoSizePosition = HWL_RECT{0, 0, 11, 12};
    // 99 is outside the classes 0 to 10 of the table above, and 11 and 12 match no format, so all
    // three values must survive the call untouched.
    g.outputSizeClass = 99;
    const BcmOutputConfig o = output(9, mode_and_code & 0xFF);
    avsm_display_format_size(&g, &o);
    EXPECT_EQ(g.config.videoSizePosition.height, 11u) << "unchanged for mode " << (mode_and_code >> 8);
    EXPECT_EQ(g.config.videoSizePosition.width, 12u);
    EXPECT_EQ(g.outputSizeClass, 99u);
  }
}

TEST(AvsmDisplaySettings, AScanWord13HalvesThePanelsRefreshRate) {
  uint32_t timing[15] = {};
  // The timing words hold the totals less one. The line is therefore 2200 pixels and the frame
  // 1125 lines, which makes 2,475,000 pixels a frame, and 148,500,000 divided by that is exactly
  // 60.
  timing[AVSM_TIMING_HTOTAL] = 2199;
  timing[AVSM_TIMING_VTOTAL] = 1124;
  timing[AVSM_TIMING_PIXEL_CLOCK] = 148500000;
  EXPECT_DOUBLE_EQ(avsm_panel_refresh_rate(timing), 60.0);
  timing[AVSM_TIMING_SCAN] = 13;
  EXPECT_DOUBLE_EQ(avsm_panel_refresh_rate(timing), 30.0);
  // A second non-zero scan word brings the rate back to 60, which ties the halving to the value 13
  // and not to the word merely being set.
  timing[AVSM_TIMING_SCAN] = 2;
  EXPECT_DOUBLE_EQ(avsm_panel_refresh_rate(timing), 60.0);
}

// ---- On the real components ------------------------------------------------------------------------

class AvsmSettings : public avsmtest::Board {};

uint32_t init(int32_t instance) {
  // The engine reserves the memory before its first instance.
  if (!g_avsmMemoryInfo.initialised) {
    // gtest's fatal assertions need a function returning void, so this helper, which returns the
    // handle, uses the non-fatal form. A failed start is reported, but the caller carries on with
    // whatever handle it got.
    EXPECT_EQ(AVSM_InitMemory(1), 0);
  }
  uint32_t h = 0;
  const AvsmDigitalResource d{8};
  // Instance 3 is started with 32 as its first analogue resource word and the others with 16. Both
  // resource records are passed for every instance, whichever kind of graph it uses.
  const AvsmAnalogResource a{instance == 3 ? 32 : 16, 512};
  EXPECT_EQ(AVSM_Initialize(instance, &d, &a, &h), 0);
  return h;
}

// Board control answers this output configuration to the module.
void board_output(const BcmOutputConfig& c) {
  // The configuration is read during initialisation or during the later set-up of the primary
  // output, so a test has to call this before either of them. A call made afterwards would leave
  // the graphs built from the earlier answer.
  avsmtest::stand_in("BCM_GetOutputConfig");
  steps::output("BCM_GetOutputConfig", 1, &c, sizeof c);
}

TEST_F(AvsmSettings, AnOutputOfKind1ProgramsThePrimaryDisplayTwice) {
  in_child([] {
    avsmtest::Watch watch;
    board_output(output(1, 13));
    init(0);
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    const int64_t d = word(primary.hVideodisplay);
    // The first pass runs with values that kind 1 and code 13 would not give: mode 46 and format 8
    // are what the tables yield for kind 2 with a code such as 6. The second pass then applies 54
    // and 16, the real result for this board. The overlay mode is set between the two, so the
    // passes are complete sequences and not two writes in a row.
    expect_in_order(calls(), {{"HwlDisp_SetMode", {d, 46}},
                              {"HwlDisp_SetBackgroundColour", {d}},
                              {"HwlDisp_SetEnable", {d, 0}},
                              {"HwlDisp_SetOutput", {d, 8}},
                              {"HwlDisp_SetAspectRatio", {d, 3}},
                              {"HwlOvl_SetOverlayMode", {kAny, 1}},
                              {"HwlDisp_SetMode", {d, 54}},
                              {"HwlDisp_SetOutput", {d, 16}}});
    // Other displays, such as the VCR's, set their modes through the same function, so the calls
    // are filtered by the primary display's handle before they are counted.
    size_t primary_modes = 0;
    for (const Call& c : calls({"HwlDisp_SetMode"})) primary_modes += c.words[0] == static_cast<uint32_t>(d);
    EXPECT_EQ(primary_modes, 2u);
    // Reading the mode back from the component shows what the display really holds. The log alone
    // would only show what was asked of it.
    uint32_t mode = 0;
    EXPECT_EQ(HwlDisp_GetMode(primary.hVideodisplay, &mode), 0);
    EXPECT_EQ(mode, 54u) << "the display runs the second settings";
    EXPECT_EQ(primary.config.videoResolution, 54u);
    EXPECT_EQ(primary.config.outputFormat, 16u);
    EXPECT_EQ(primary.config.videoSizePosition.height, 480u);
    EXPECT_EQ(primary.config.videoSizePosition.width, 720u);
    EXPECT_EQ(primary.config.enable, 1u);
    EXPECT_EQ(gpAVSM->OutputConfig.OutputKind, 1u) << "kind 1 again after the first pass";
    EXPECT_EQ(gpAVSM->OutputConfig.TimingNumber, 13u);
    // The primary overlay's user options: bits 0x00020000, 0x01000000 and
    // 0x20000000 cleared, 0x00100000 set, as the overlay now holds them.
    EXPECT_EQ(primary.config.userOptions & 0x21020000u, 0u);
    EXPECT_EQ(primary.config.userOptions & 0x00100000u, 0x00100000u);
    // The options are read from the overlay first and then written back changed, so bits outside
    // the four named above keep the overlay's own values. The value written must equal the one
    // kept in `config`, otherwise the module's record and the hardware would drift apart. The
    // picture is still muted at the end of this sequence.
    expect_in_order(calls(), {{"HwlOvl_GetUserOptions", {word(primary.hVideooverlay)}},
                              {"HwlOvl_SetUserOptions", {word(primary.hVideooverlay), primary.config.userOptions}},
                              {"HwlIc_PcMutePicture", {word(primary.hIC), 1}}});
    // The VCR output.
    const AVSM_VIDEO_OUTPUT_GRAPH& vcr = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph;
    // The VCR display reaches the same mode and size as the primary one, but has a scaling mode of
    // its own, 5.
    EXPECT_EQ(HwlDisp_GetMode(vcr.hVideodisplay, &mode), 0);
    EXPECT_EQ(mode, 54u);
    EXPECT_EQ(vcr.config.scalingMode, 5u);
    EXPECT_EQ(vcr.config.videoSizePosition.height, 480u);
    EXPECT_EQ(vcr.config.videoSizePosition.width, 720u);
  });
}

TEST_F(AvsmSettings, APanelFormatTakesThePanelsOwnTimingAndPrintsItsRefreshRate) {
  in_child([] {
    avsmtest::Watch watch;
    BcmOutputConfig c = output(9, 26);
    // The raster travels inside the configuration's `Panel` words, starting at
    // AVSM_PANEL_TIMING_WORD. These are the numbers of the refresh rate test: 60 from the totals
    // and the pixel clock, halved to the printed 30.00 by scan word 13.
    c.Panel[AVSM_PANEL_TIMING_WORD + AVSM_TIMING_HTOTAL] = 2199;
    c.Panel[AVSM_PANEL_TIMING_WORD + AVSM_TIMING_VTOTAL] = 1124;
    c.Panel[AVSM_PANEL_TIMING_WORD + AVSM_TIMING_PIXEL_CLOCK] = 148500000;
    c.Panel[AVSM_PANEL_TIMING_WORD + AVSM_TIMING_SCAN] = 13;
    board_output(c);
    const std::string out = avsmtest::printed([] { init(0); });
    EXPECT_NE(out.find("\n Display Refresh Rate = 30.00 \n"), std::string::npos) << out;
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    // Code 26 maps to mode 22, which is programmed through the extended call because that one also
    // takes a timing. The pointer to the timing is not compared; the printed rate is what shows
    // that the panel's own words were used.
    expect_in_order(calls(), {{"HwlDisp_SetModeEx1", {word(primary.hVideodisplay), 22, kAny, 0}},
                              {"HwlDisp_SetBackgroundColour", {word(primary.hVideodisplay)}}});
    EXPECT_EQ(count("HwlDisp_SetPanelTable"), 0u) << "a custom timing needs no panel table";
    // The window size comes from the format code and not from the timing: code 26 gives 1680 by
    // 1050 even though the raster above counts 2200 by 1125.
    EXPECT_EQ(primary.config.videoSizePosition.height, 1050u);
    EXPECT_EQ(primary.config.videoSizePosition.width, 1680u);
    EXPECT_EQ(primary.outputSizeClass, 10u);
  });
}

// The S/PDIF channel status for the main path's source, as the audio
// block's channel-status word carries it (bytes 0 to 3 of the IEC 60958
// block): byte 0 bit 1 non-PCM, bit 2 copying permitted, byte 1 the
// category, byte 3 the sampling frequency (2 = 48 kHz).
TEST_F(AvsmSettings, TheSpdifChannelStatusFollowsTheSource) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    AVSM_SPDIF_OUTPUT_GRAPH* spdif = &gpAVSM->spdifOutput.graph;
    struct Case {
      const char* what;
      int32_t source;  // 9: no valid source
      uint32_t input_type;
      bool dvi;
      uint32_t mode, graph;
      uint8_t byte0, category, byte3;
    };
    // The first and third rows differ only in the graph word, and that alone moves the category
    // from 100 to 1. DVI adds the copy bit on an HDMI input, so byte 0 goes from 0x00 to 0x04 for
    // PCM and from 0x02 to 0x06 for compressed sound. Compressed sound from HDMI, or with no valid
    // source, leaves the sampling frequency byte at 0, but compressed digital broadcast keeps 2.
    const Case cases[] = {
        {"digital broadcast", 0, 2, false, 0, 2, 0x04, 100, 2},
        {"digital broadcast, compressed", 0, 2, false, 2, 2, 0x06, 100, 2},
        {"analogue broadcast", 0, 2, false, 0, 1, 0x04, 1, 2},
        {"DVI over HDMI, compressed", 4, 6, true, 2, 1, 0x06, 0xE4, 0},
        {"HDMI, compressed", 4, 6, false, 2, 1, 0x02, 1, 0},
        {"HDMI, PCM", 4, 6, false, 0, 1, 0x00, 0xE4, 2},
        {"DVI over HDMI, PCM", 4, 6, true, 0, 1, 0x04, 0xE4, 2},
        {"composite", 2, 3, false, 0, 1, 0x04, 1, 2},
        {"no valid source", 9, 2, false, 0, 2, 0x00, 0, 2},
        {"no valid source, compressed", 9, 2, false, 2, 2, 0x02, 0, 0},
    };
    avsmtest::stand_in("BCM_GetSource");
    avsmtest::stand_in("BCM_GetInputConfig");
    avsmtest::stand_in("BCM_IsHdmiDvi");
    // All rows use the same output graph one after another, so each call has to overwrite the
    // complete status. A byte left over from the row before would fail the next one.
    for (const Case& c : cases) {
      steps::output("BCM_GetSource", 1, &c.source, sizeof c.source);
      InputConfig input{};
      input.InputKind = c.input_type;
      steps::output("BCM_GetInputConfig", 2, &input, sizeof input);
      steps::answer("BCM_IsHdmiDvi", c.dvi ? 1 : 0);
      EXPECT_EQ(avsm_set_spdif_channel_status(spdif, c.mode, c.graph), 0);
      // The register carries byte 0 in its lowest eight bits. Compressed digital broadcast should
      // read 0x02006406: 0x06 in byte 0, 0x64 (100) as the category, 0 in byte 2 and 2 in byte 3.
      const uint32_t status = chip::reg_peek(kSpdifStatusReg);
      EXPECT_EQ(status & 0xFF, c.byte0) << c.what;
      EXPECT_EQ(status & 0x01, 0u) << c.what << ": consumer use";
      EXPECT_EQ((status >> 8) & 0xFF, c.category) << c.what;
      EXPECT_EQ((status >> 16) & 0xFF, 0u) << c.what;
      EXPECT_EQ(status >> 24, c.byte3) << c.what;
      // The fifth channel status byte does not fit in the 32-bit status word; it sits in bits 8 to
      // 15 of the control register and stays 0 for every source.
      EXPECT_EQ((chip::reg_peek(kSpdifControlReg) >> 8) & 0xFF, 0u) << c.what << ": byte 4";
      HwlSPDIFDeviceMode mode{};
      EXPECT_EQ(HwlSPDIF_GetMode(spdif->hSpdif, &mode), 0);
      EXPECT_EQ(mode.dataType, c.mode == 2 ? 1u : 0u) << c.what;
      EXPECT_EQ(spdif->stopped, 1u);
    }
    const std::vector<Call> status = calls({"HwlSPDIF_SetChannelStatus"});
    // `back()` on an empty vector is undefined, so the test stops here if no status was ever set.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().words[1], 2u) << "the status word";
    // Four of the ten rows have input type 6, and the other six must not ask the question at all.
    EXPECT_EQ(count("BCM_IsHdmiDvi"), 4u) << "asked for HDMI inputs only";
  });
}

TEST_F(AvsmSettings, TheAudioOutputsGetTheirModesAndVolumeScales) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    const AVSM_AUDIO_OUTPUT_GRAPH& tv = gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH& line = gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    const int64_t tvm = word(tv.hAudioMixer), lm = word(line.hAudioMixer);
    // The TV mixer's volume scale is set twice, with 15 and then with 48, and the later one
    // stands: the volume that follows uses 48 as well. The line output has its own scale of 12. A
    // volume has to come after its scale, because both calls carry the same step count. The S/PDIF
    // output is muted before its channel status is written.
    expect_in_order(calls(), {{"HwlAm_SetVolumeConfig", {tvm, 1000, 5, 998, 15}},
                              {"HwlI2SO_SetMode", {word(tv.hI2so)}},
                              {"HwlI2SO_SetConfig", {word(tv.hI2so)}},
                              {"HwlI2SO_SetI2SOutputMode", {word(tv.hI2so), 1}},
                              {"HwlAm_SetVolumeConfig", {tvm, 1000, 5, 998, 48}},
                              {"HwlAm_SetVolume", {tvm, 48, 1000}},
                              {"HwlI2SO_SetMode", {word(tv.hI2soTert)}},
                              {"HwlI2SO_SetConfig", {word(tv.hI2soTert)}},
                              {"HwlI2SO_SetI2SOutputMode", {word(tv.hI2soTert), 1}},
                              {"HwlAp_SetStreamType", {word(line.hAp), 1024, 1024}},
                              {"HwlAp_SetSyncControl", {word(line.hAp), 0}},
                              {"HwlAm_SetVolumeConfig", {lm, 1000, 5, 998, 12}},
                              {"HwlAm_SetVolume", {lm, 12, 1000}},
                              {"HwlI2SO_SetMode", {word(line.hI2so)}},
                              {"HwlI2SO_SetConfig", {word(line.hI2so)}},
                              {"HwlI2SO_SetI2SOutputMode", {word(line.hI2so), 1}},
                              {"HwlSPDIF_Mute", {word(gpAVSM->spdifOutput.graph.hSpdif), 1}},
                              {"HwlSPDIF_SetChannelStatus", {word(gpAVSM->spdifOutput.graph.hSpdif), 2}}});
    HwlI2SODeviceMode mode{};
    EXPECT_EQ(HwlI2SO_GetMode(tv.hI2so, &mode), 0);
    EXPECT_EQ(mode.streamType, 1024u);
    EXPECT_EQ(mode.modeParam, 1u);
    HwlI2SODeviceConfig config{};
    EXPECT_EQ(HwlI2SO_GetConfig(line.hI2so, &config), 0);
    EXPECT_EQ(config.pins, 1u) << "the line output's pins";
    // Initialisation only prepares the outputs. Both are still marked stopped, so playback needs a
    // separate start.
    EXPECT_EQ(tv.stopped, 1u);
    EXPECT_EQ(line.stopped, 1u);
  });
}

TEST_F(AvsmSettings, TheBoardsInternalDacFlagRoutesTheTvAndLineOutputs) {
  in_child([] {
    avsmtest::Watch watch;
    BcmOutputConfig c = output(9, 1);
    // With this word at 0, as in the test before, all three I2S outputs get output mode 1.
    c.Audio[AVSM_AUDIO_INTERNAL_DAC_WORD] = 1;
    board_output(c);
    init(0);
    const AVSM_AUDIO_OUTPUT_GRAPH& tv = gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph;
    const AVSM_AUDIO_OUTPUT_GRAPH& line = gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    // The flag changes the main TV and line outputs to mode 0. The TV's tertiary output keeps 1,
    // so it does not follow the flag.
    expect_in_order(calls(), {{"HwlI2SO_SetI2SOutputMode", {word(tv.hI2so), 0}},
                              {"HwlI2SO_SetI2SOutputMode", {word(tv.hI2soTert), 1}},
                              {"HwlI2SO_SetI2SOutputMode", {word(line.hI2so), 0}}});
  });
}

TEST_F(AvsmSettings, TheAudioProcessorAndDecoderSettings) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    AVSM_DIGITAL_AUDIO_DECODE* pcm = &gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
    const int64_t ap = word(pcm->hAp), adc = word(pcm->hAdc);
    // The log is emptied so that the exact comparison of names below sees the calls of this one
    // function and none from initialisation.
    steps::clear();
    AVSM_AP_SETTINGS pcm_out{1024, 1024, 0};
    avsm_config_audio_processor(pcm->hAp, &pcm_out);
    EXPECT_EQ(avsmtest::names(), (std::vector<std::string>{"HwlAp_SetStreamType", "HwlAp_SetSyncControl"}))
        << "a PCM output leaves the sample layout alone";
    steps::clear();
    // The output stream type is 2048 instead of 1024, and that difference brings in the third
    // call, which sets the PCM resolution. The last field goes to the synchronisation control
    // unchanged.
    AVSM_AP_SETTINGS other{1024, 2048, 1};
    avsm_config_audio_processor(pcm->hAp, &other);
    expect_in_order(
        calls(),
        {{"HwlAp_SetStreamType", {ap, 1024, 2048}}, {"HwlAp_SetSyncControl", {ap, 1}}, {"HwlAp_SetPcmRes", {ap, 0}}});

    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[0];
    for (const uint32_t type : {0u, 4u, 7u}) {
      // The working copy normally appears when a sound sink is connected. No sink is connected
      // here, so the pointer is set by hand; with it null, the silence for these types would prove
      // nothing about the type.
      ctx.graph.digital.pcmDecode = pcm;
      steps::clear();
      avsm_set_audio_decoder_format(&ctx, type);
      EXPECT_TRUE(calls().empty()) << "audio type " << type;
    }
    steps::clear();
    // Type 3 takes the full sequence with input format 0x400100. Types 1 and 2 below use 0x400200
    // and skip the AC-3 compression mode.
    avsm_set_audio_decoder_format(&ctx, 3);
    EXPECT_EQ(avsmtest::names(),
              (std::vector<std::string>{"HwlAdc_SetAc3CompMode", "HwlAdc_SetInputFormat", "HwlAdc_SetAudioMode",
                                        "HwlAdc_SetSpdifMode", "HwlAdc_SetSyncThreshold"}));
    expect_in_order(calls(), {{"HwlAdc_SetAc3CompMode", {adc, 2}},
                              {"HwlAdc_SetInputFormat", {adc, 0x400100}},
                              {"HwlAdc_SetAudioMode", {adc, 0}},
                              {"HwlAdc_SetSpdifMode", {adc, 0}},
                              {"HwlAdc_SetSyncThreshold", {adc, 4500}}});
    for (const uint32_t type : {1u, 2u}) {
      steps::clear();
      avsm_set_audio_decoder_format(&ctx, type);
      EXPECT_EQ(count("HwlAdc_SetAc3CompMode"), 0u);
      expect_in_order(calls(), {{"HwlAdc_SetInputFormat", {adc, 0x400200}}});
    }
    ctx.graph.digital.pcmDecode = nullptr;
    steps::clear();
    avsm_set_audio_decoder_format(&ctx, 3);
    EXPECT_TRUE(calls().empty()) << "no working copy, nothing to set";
  });
}

TEST_F(AvsmSettings, TheDigitalDecodeGetsItsStreamTypeClockAndFifos) {
  in_child([] {
    avsmtest::Watch watch;
    // Reserving the memory ahead of time keeps its calls out of the log, which is cleared next.
    // The helper then finds the memory initialised and does not reserve it again.
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    steps::clear();
    init(0);
    const AVSM_DIGITAL_VIDEO_DECODE& v = gpAVSM->digitalVideoDecode[0];
    const AVSM_DIGITAL_AUDIO_DECODE& a = gpAVSM->digitalAudioDecode[0];
    const AVSM_SPDIF_DECODE& s = gpAVSM->spdifDecode;
    // For the ADC input the memory type is set and the buffer appended before the chain is linked.
    // The two clocks have different sources, 6 for the video decode and 4 for the audio decode.
    expect_in_order(calls(), {{"HwlVdc_SetStreamType", {word(v.hVdc), 0x400001}},
                              {"HwlVdc_SynchronizeVideo", {word(v.hVdc), 1}},
                              {"HwlStc_SetPrimary", {word(v.hSTC)}},
                              {"HwlStc_SetClkSource", {word(v.hSTC), 6}},
                              {"HwlStc_SetRecoveryMode", {word(v.hSTC), 4}},
                              {"HwlStc_ExtractPcr", {word(v.hSTC), 1}},
                              {"HwlSi_SetMemoryType", {word(a.hSi), 34}},
                              {"HwlSi_AppendBuffer", {word(a.hSi), 1}},
                              {"HwlSi_SetDataTransform", {word(a.hSi), 1}},
                              {"HwlSi_SetFifoLag", {word(a.hSi), 0}},
                              {"HwlSi_LinkBuffer", {word(a.hSi)}},
                              {"HwlStc_SetClkSource", {word(a.hSTC), 4}},
                              {"HwlSi_SetDataTransform", {word(a.hSi_Apr), 0}},
                              {"HwlSi_SetFifoLag", {word(a.hSi_Apr), 0}},
                              {"HwlSi_SetDataTransform", {word(a.hSiOut), 0}},
                              {"HwlSi_LinkBuffer", {word(a.hSiOut)}},
                              {"HwlAp_SetStreamType", {word(a.hAp), 1024, 1024}},
                              {"HwlSi_SetFifoLag", {word(s.hSi), 0}},
                              {"HwlSi_LinkBuffer", {word(s.hSi)}}});
    // `expect_in_order` passes over calls that are not in its list, so it can't show that
    // something was left out. The two settings that must not happen are therefore searched for by
    // handle.
    for (const Call& c : calls({"HwlSi_SetFifoLag"})) EXPECT_NE(c.words[0], word(a.hSiOut)) << "no lag on APR output 1";
    for (const Call& c : calls({"HwlSi_SetDataTransform"})) EXPECT_NE(c.words[0], word(s.hSi)) << "no S/PDIF transform";
    // The ADC input FIFO is the stream interface's one ring buffer.
    uint32_t n = 1;
    HWL_SI_BUFFER_INFO b[4] = {};
    // The chain is read back from the stream interface and compared with the reserved region, so a
    // FIFO placed over some other region would be noticed even though the calls came in the right
    // order.
    EXPECT_EQ(HwlSi_GetBufferChain(a.hSi, &n, b), 0);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(b[0].address, g_avsmMemoryInfo.adcInput.offset);
    EXPECT_EQ(b[0].length, g_avsmMemoryInfo.adcInput.size);
    EXPECT_EQ(v.streamType, 0x400001u);
    EXPECT_EQ(v.pictureBuffers.count, 6u);
    EXPECT_EQ(v.pictureBuffers.max_width, 1920u);
    // MPEG pictures are stored in whole macroblocks of 16 lines. 1080 lines are 67.5 of them,
    // which rounds up to 68, or 1088 lines; 1920 already divides evenly.
    EXPECT_EQ(v.pictureBuffers.max_height, 1088u);
    EXPECT_EQ(v.errorConcealVal, 0x160004F2u);
    EXPECT_EQ(v.restoreConceal, 0u);
    EXPECT_EQ(v.stopped, 1u);
    EXPECT_EQ(a.stopped, 1u);
    EXPECT_EQ(s.stopped, 1u);
  });
}

TEST_F(AvsmSettings, TheSecondInstancesTouchOnlyTheirOwnDecodes) {
  in_child([] {
    avsmtest::Watch watch;
    // Instances 0 and 1 are brought up first and their calls cleared away, leaving only what
    // instance 2 does on top of a running module.
    init(0);
    init(1);
    steps::clear();
    init(2);
    std::vector<std::string> settings;
    for (const Call& c : calls()) {
      // `rfind` with position 0 can match only at the start of the name, so this is a prefix test
      // that picks the video decoder and clock calls.
      if (c.name.rfind("HwlVdc_", 0) == 0 || c.name.rfind("HwlStc_", 0) == 0) {
        settings.push_back(c.name);
        EXPECT_EQ(c.words[0], 0u) << c.name << ": the second video decode, never opened";
      }
    }
    // The comparison is exact: the second video decode gets the same six settings in the same
    // order as the first, and no additional clock call for an audio decode.
    EXPECT_EQ(settings,
              (std::vector<std::string>{"HwlVdc_SetStreamType", "HwlVdc_SynchronizeVideo", "HwlStc_SetPrimary",
                                        "HwlStc_SetClkSource", "HwlStc_SetRecoveryMode", "HwlStc_ExtractPcr"}));
    EXPECT_EQ(count("HwlSi_AppendBuffer"), 0u);
    EXPECT_EQ(gpAVSM->digitalVideoDecode[AVSM_VIDEO_DECODE_2].stopped, 1u);

    steps::clear();
    init(3);
    const AVSM_ANALOG_VIDEO_DECODE& v2 = gpAVSM->analogVideoDecode[AVSM_VIDEO_DECODE_2];
    // The last word of the table load tells the two analogue decodes apart: 1 here, 0 for the
    // first decode in the next test. No analogue sound is set up along with it.
    expect_in_order(calls(),
                    {{"BCM_GetVgaModeTable"}, {"HwlVc_ModeDetectLoadVgaLUT", {word(v2.hVcHigh), kAny, kAny, 1}}});
    EXPECT_EQ(count("HwlAadc_SetMode"), 0u);
    EXPECT_EQ(count("HwlVc_ModeDetectLoadVgaLUT"), 1u);
    EXPECT_EQ(v2.stopped, 1u);
  });
}

TEST_F(AvsmSettings, TheAnalogueSoundStartsOnBtscStereo) {
  in_child([] {
    avsmtest::Watch watch;
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    init(0);
    steps::clear();
    init(1);
    const AVSM_ANALOG_AUDIO_DECODE& a = gpAVSM->analogAudioDecode[0];
    const AVSM_ANALOG_VIDEO_DECODE& v = gpAVSM->analogVideoDecode[0];
    const void* table = nullptr;
    uint32_t length = 0;
    // The test fetches the table itself to know which pointer and length to expect. This call
    // comes after initialisation, so it can't stand in for the one expected ahead of the sound
    // settings.
    BCM_GetVgaModeTable(&table, &length);
    const int64_t aadc = word(a.hAadc);
    // The ring for the AC-3 pre-processing is linked before its data transform is set, the reverse
    // of the ADC input FIFO in the digital decode. The table length is compared in its low 16
    // bits.
    expect_in_order(calls(), {{"BCM_GetVgaModeTable"},
                              {"HwlAadc_SetInput", {aadc, 6}},
                              {"HwlAadc_SetStandard", {aadc, 1}},
                              {"HwlAadc_SetSamplingRate", {aadc, 3, 4}},
                              {"HwlAadc_SetConfig", {aadc, 5, 1}},
                              {"HwlAadc_SetVolumeRamping", {aadc, 40}},
                              {"HwlAadc_SetMode", {aadc, 3}},
                              {"HwlI2SI_SetMode", {word(a.hI2si)}},
                              {"HwlI2SI_SetPin", {word(a.hI2si), 0}},
                              {"HwlHdmi_SetUnmuteMode", {word(a.hHmdi), 1, 1}},
                              {"HwlSi_SetMemoryType", {word(a.hSiOutAc3PreProc), 34}},
                              {"HwlSi_AppendBuffer", {word(a.hSiOutAc3PreProc), 1}},
                              {"HwlSi_LinkBuffer", {word(a.hSiOutAc3PreProc)}},
                              {"HwlSi_SetDataTransform", {word(a.hSiOutAc3PreProc), 1}},
                              {"HwlVc_ModeDetectLoadVgaLUT", {word(v.hVcHigh), word(table), length & 0xFFFF, 0}}});
    EXPECT_EQ(count("HwlSi_AppendBuffer"), 16u) << "a ring of 16 blocks";
    uint32_t n = 16;
    HWL_SI_BUFFER_INFO b[16] = {};
    EXPECT_EQ(HwlSi_GetBufferChain(a.hSiOutAc3PreProc, &n, b), 0);
    ASSERT_EQ(n, 16u);
    // Each block has its own reserved offset and is checked separately, so the ring need not be
    // contiguous. Together the blocks hold 16 times 512, or 8192.
    for (uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(b[i].address, g_avsmMemoryInfo.aprOutput2.offset[i]) << "block " << i;
      EXPECT_EQ(b[i].length, 512u);
    }
    EXPECT_EQ(a.i2siMode.modeA, 1u);
    EXPECT_EQ(a.stopped, 1u);
    EXPECT_EQ(v.stopped, 1u);
  });
}

TEST_F(AvsmSettings, ThePrimaryOutputIsSetUpAgainFromAFreshConfiguration) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    // As the output switch does it: the display chain unwired around it.
    avsm_disconnect_video_display(primary);
    steps::clear();
    board_output(output(9, 6));
    EXPECT_EQ(avsm_reinit_primary_output(primary), 0);
    const int64_t d = word(primary->hVideodisplay);
    // By the tables above, kind 9 gives format 4096 and code 6 gives mode 20. The display is
    // switched off before its output format changes and comes back on as the last step. The two
    // passes belong to kind 1, so a single mode call is expected here.
    expect_in_order(calls(), {{"BCM_GetOutputConfig", {1}},
                              {"HwlDisp_SetMode", {d, 20}},
                              {"HwlDisp_SetEnable", {d, 0}},
                              {"HwlDisp_SetOutput", {d, 4096}},
                              {"HwlDisp_SetEnable", {d, 1}}});
    EXPECT_EQ(count("HwlDisp_SetMode"), 1u) << "no double pass";
    EXPECT_EQ(gpAVSM->OutputConfig.TimingNumber, 6u);
    EXPECT_EQ(primary->config.videoSizePosition.width, 1280u);
    // The enable state is read from the display itself, since the sequence contains both an off
    // and an on and the final state is what counts.
    uint32_t on = 0;
    EXPECT_EQ(HwlDisp_GetEnable(primary->hVideodisplay, &on), 0);
    EXPECT_EQ(on, 1u);
  });
}

}  // namespace
