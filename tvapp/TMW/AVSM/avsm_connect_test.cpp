// The links of the stream manager's graphs made and unmade on the real
// components: their order, ports and PID-filter connection types, the
// choices by S/PDIF mode and by input, what the analogue sound's
// disconnection reads (the recorded TV-audio input), and links that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/ic/hwl_ic.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::Expect;
using avsmtest::expect_in_order;
using avsmtest::word;

// Starts one instance with the same small resources in each test. The checks are EXPECT, so a
// failed start is reported and the body still runs on. The guard on the memory lets a test call
// this for instance 0 and again for instance 1. The handle written to h is dropped, because the
// tests reach the instances through gpAVSM.
void init(int32_t instance) {
  // The engine reserves the memory before its first instance.
  if (!g_avsmMemoryInfo.initialised) {
    EXPECT_EQ(AVSM_InitMemory(1), 0);
  }
  uint32_t h = 0;
  const AvsmDigitalResource d{8};
  const AvsmAnalogResource a{16, 512};
  EXPECT_EQ(AVSM_Initialize(instance, &d, &a, &h), 0);
}

// The calls a link operation made, by name.
std::vector<std::string> made(const std::function<int32_t()>& op) {
  // Clearing first means that calls(), count() and names() speak of this one operation until the
  // next made(). Many callers ignore the returned names and read calls() straight afterwards.
  steps::clear();
  // The answer is 0 even when a link inside the operation fails, so this check does not show that
  // the links were made. Tests that care about that read the printed failure lines as well.
  EXPECT_EQ(op(), 0) << "link operations answer 0";
  return avsmtest::names();
}

// Adds nothing to the shared board fixture; it gives these tests a suite name of their own.
class AvsmConnect : public avsmtest::Board {};

// Covers the refusals first, by instance number and then by graph type, and after them the full
// set of links. The links are taken off before they are put on, so the connection at the end
// starts from unmade links and the real components can accept it.
TEST_F(AvsmConnect, TheDigitalVideoDecodeLinksItsFiltersStreamInterfaceAndClock) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    init(1);
    AVSM_MODULE& m = *gpAVSM;
    const AVSM_DIGITAL_VIDEO_DECODE& v = m.digitalVideoDecode[0];
    // The default decode is instance 0's alone, and only on its digital graph.
    EXPECT_TRUE(made([&] { return avsm_connect_default_video_decode(&m, 2); }).empty());
    EXPECT_TRUE(made([&] { return avsm_connect_default_video_decode(&m, 1); }).empty());
    EXPECT_TRUE(made([&] { return avsm_disconnect_default_video_decode(&m, 2); }).empty());
    // The graph type is switched by hand in the module's own context, without rebuilding the
    // graph. It must be put back to digital before the checks below, or the connection there would
    // make no calls either.
    m.instanceContext[0].graphType = AVSM_GRAPH_ANALOG;
    EXPECT_TRUE(made([&] { return avsm_connect_default_video_decode(&m, 0); }).empty());
    m.instanceContext[0].graphType = AVSM_GRAPH_DIGITAL;

    // The data link to the decoder comes off before the PID filter that feeds it, first for the
    // video and then for the clock.
    made([&] { return avsm_disconnect_default_video_decode(&m, 0); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(v.hSi), HWL_VDC, word(v.hVdc)}},
                              {"DMX_DisconnectPidFilter", {m.dmxHandle, word(v.videoPidFilter), 14, word(v.hSi)}},
                              {"HwlStc_Disconnect", {word(v.hSTC), HWL_VDC, word(v.hVdc)}},
                              {"DMX_DisconnectPidFilter", {m.dmxHandle, word(v.pcrPidFilter), 17, word(v.hSTC)}}});
    // expect_in_order accepts calls beyond those it lists, so the size is what shows that nothing
    // else was touched.
    EXPECT_EQ(calls().size(), 4u);
    const std::string out = avsmtest::printed([&] { made([&] { return avsm_connect_default_video_decode(&m, 0); }); });
    EXPECT_EQ(calls().size(), 4u);
    // The connection runs in the same order as the disconnection, not in reverse. The filter types
    // are also the same both ways, 14 for video and 17 for the clock, unlike the digital sound,
    // which connects with 33 and disconnects with 14.
    expect_in_order(calls(), {{"HwlSi_Connect", {word(v.hSi), HWL_VDC, word(v.hVdc), 0}},
                              {"DMX_ConnectPidFilter", {m.dmxHandle, word(v.videoPidFilter), 14, word(v.hSi)}},
                              {"HwlStc_Connect", {word(v.hSTC), HWL_VDC, word(v.hVdc)}},
                              {"DMX_ConnectPidFilter", {m.dmxHandle, word(v.pcrPidFilter), 17, word(v.hSTC)}}});
    // A refused link would still give 0 and still be counted as a call, so the printed text is
    // where a refusal would show.
    EXPECT_TRUE(avsmtest::failure_lines(out).empty()) << "the real components take the links again: " << out;
  });
}

// Checks the display chain from two sides: the displayConnected flag kept in the graph, and what
// the image correction component itself reports. The graph's hLb decides the first link: the line
// buffer when there is one, otherwise the overlay.
TEST_F(AvsmConnect, TheDisplayChainLinksTheLineBufferOrTheOverlay) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    // A reference, so that the flag changed by the operations below is the module's own and not
    // that of a copy.
    AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    // Initialisation wired the primary chain through its line buffer.
    uint32_t connected = 0, display = 0;
    // These start as zero and null, so an answer that was never filled in fails the checks that
    // follow.
    HWL_HANDLE display_handle = nullptr;
    EXPECT_EQ(Ic_GetDispConnectInfo(primary.hIC, &connected, &display, &display_handle), 0);
    EXPECT_EQ(connected, 1u);
    EXPECT_EQ(display_handle, primary.hVideodisplay);
    EXPECT_EQ(primary.displayConnected, 1u);

    // The link into the image correction comes off first and the one out to the display second.
    // Connecting keeps this order too.
    EXPECT_EQ(made([&] { return avsm_disconnect_video_display(&primary); }),
              (std::vector<std::string>{"HwlOvl_Disconnect", "HwlIc_Disconnect"}));
    expect_in_order(calls(), {{"HwlOvl_Disconnect", {word(primary.hLb), HWL_IC, word(primary.hIC)}},
                              {"HwlIc_Disconnect", {word(primary.hIC), HWL_DISP, word(primary.hVideodisplay)}}});
    EXPECT_EQ(primary.displayConnected, 0u);
    // The flag alone would not prove that the hardware link is gone, so the component is asked
    // again.
    EXPECT_EQ(Ic_GetDispConnectInfo(primary.hIC, &connected, &display, &display_handle), 0);
    EXPECT_EQ(connected, 0u);
    made([&] { return avsm_connect_video_display(&primary); });
    expect_in_order(calls(), {{"HwlOvl_Connect", {word(primary.hLb), HWL_IC, word(primary.hIC)}},
                              {"HwlIc_Connect", {word(primary.hIC), HWL_DISP, word(primary.hVideodisplay)}}});
    EXPECT_EQ(Ic_GetDispConnectInfo(primary.hIC, &connected, &display, &display_handle), 0);
    EXPECT_EQ(connected, 1u);

    // Without a line buffer the overlay itself feeds the image correction.
    AVSM_VIDEO_OUTPUT_GRAPH pip = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    // The graph is a copy, so the flag written below stays out of the module, while its handles
    // still name the real components. A line buffer here would send the operation down the other
    // branch, hence the ASSERT.
    ASSERT_EQ(pip.hLb, nullptr);
    made([&] { return avsm_connect_video_display(&pip); });
    expect_in_order(calls(), {{"HwlOvl_Connect", {word(pip.hVideooverlay), HWL_IC, word(pip.hIC)}},
                              {"HwlIc_Connect", {word(pip.hIC), HWL_DISP, word(pip.hVideodisplay)}}});

    // Both links failing: the chain still counts as wired, two lines, 0.
    AVSM_VIDEO_OUTPUT_GRAPH broken = pip;
    // The copy may already hold 1 from the connection just made. Clearing it means the 1 expected
    // below must have been written by the failing call.
    broken.displayConnected = 0;
    // Each link gets a code of its own, so the two printed lines can be told apart and matched to
    // their calls.
    avsmtest::fail("HwlOvl_Connect", 0x0D000001);
    avsmtest::fail("HwlIc_Connect", 0x0A000002);
    // Two lines are expected because a failed first link does not stop the second from being
    // tried.
    const std::string out = avsmtest::printed([&] { made([&] { return avsm_connect_video_display(&broken); }); });
    EXPECT_EQ(broken.displayConnected, 1u);
    const std::vector<std::string> lines = avsmtest::failure_lines(out);
    // An ASSERT, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u) << out;
    // Only the text up to the line number is matched, so moving the operation within its source
    // does not break the test.
    EXPECT_NE(lines[0].find("KOVA/TMW/AVSM/AVSMConnect:line "), std::string::npos);
    // The message carries the call as written in the source, so renaming an argument there changes
    // this text. The code is printed in hex without its leading zero: 0x0D000001 becomes
    // 0xD000001.
    EXPECT_NE(lines[0].find(
                  "HwlOvl_Connect(videoDisplay->hVideooverlay, HWL_IC, videoDisplay->hIC) FAILED : code=0xD000001 "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(
                  "HwlIc_Connect(videoDisplay->hIC, HWL_DISP, videoDisplay->hVideodisplay) FAILED : code=0xA000002 "),
              std::string::npos)
        << lines[1];
  });
}

// Follows the digital sound from its PID filter to the audio processor, then the S/PDIF input and
// the mixer outputs. The second argument of avsm_connect_pcm_decode picks the extent: 0 makes the
// whole chain of seven links, 1 the three on the input side, and 2 none.
TEST_F(AvsmConnect, TheDigitalSoundsChains) {
  in_child([] {
    avsmtest::Watch watch;
    ASSERT_EQ(AVSM_InitMemory(1), 0);
    init(0);
    AVSM_MODULE& m = *gpAVSM;
    AVSM_DIGITAL_AUDIO_DECODE* p = &m.digitalAudioDecode[0];
    const uint32_t dmx = m.dmxHandle;
    EXPECT_EQ(made([&] { return avsm_connect_pcm_decode(p, 0, dmx); }),
              (std::vector<std::string>{"HwlSi_Connect", "DMX_ConnectPidFilter", "HwlStc_Connect", "HwlAdc_Connect",
                                        "HwlSi_Connect", "HwlApr_Connect", "HwlSi_Connect"}));
    // The sound passes hSi, hAdc, hSi_Apr, hApr, hSiOut and hAp in turn, each link's target being
    // the next one's source. The last word of a HwlSi_Connect is the input port: 1 on the decoder,
    // 0 on the post-processor and 2 on the audio processor.
    expect_in_order(calls(), {{"HwlSi_Connect", {word(p->hSi), HWL_ADC, word(p->hAdc), 1}},
                              {"DMX_ConnectPidFilter", {dmx, word(p->audioPidFilter), 33, word(p->hSi)}},
                              {"HwlStc_Connect", {word(p->hSTC), HWL_ADC, word(p->hAdc)}},
                              {"HwlAdc_Connect", {word(p->hAdc), HWL_SI, word(p->hSi_Apr)}},
                              {"HwlSi_Connect", {word(p->hSi_Apr), HWL_APR, word(p->hApr), 0}},
                              {"HwlApr_Connect", {word(p->hApr), HWL_SI, word(p->hSiOut)}},
                              {"HwlSi_Connect", {word(p->hSiOut), HWL_AP, word(p->hAp), 2}}});
    // The chain comes apart from the audio processor back to hSi, but the three input-side links
    // keep the order in which they were made. The PID filter is released with type 14 although it
    // was connected with 33.
    std::string out = avsmtest::printed([&] { made([&] { return avsm_disconnect_pcm_decode(p, dmx); }); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(p->hSiOut), HWL_AP, word(p->hAp)}},
                              {"HwlApr_Disconnect", {word(p->hApr), HWL_SI, word(p->hSiOut)}},
                              {"HwlSi_Disconnect", {word(p->hSi_Apr), HWL_APR, word(p->hApr)}},
                              {"HwlAdc_Disconnect", {word(p->hAdc), HWL_SI, word(p->hSi_Apr)}},
                              {"HwlSi_Disconnect", {word(p->hSi), HWL_ADC, word(p->hAdc)}},
                              {"DMX_DisconnectPidFilter", {dmx, word(p->audioPidFilter), 14, word(p->hSi)}},
                              {"HwlStc_Disconnect", {word(p->hSTC), HWL_ADC, word(p->hAdc)}}});
    EXPECT_TRUE(avsmtest::failure_lines(out).empty()) << "every link of the primary chain was made: " << out;

    // The secondary decoder: the input side alone, into port 2, type 14.
    EXPECT_EQ(made([&] { return avsm_connect_pcm_decode(p, 1, dmx); }),
              (std::vector<std::string>{"HwlSi_Connect", "DMX_ConnectPidFilter", "HwlStc_Connect"}));
    expect_in_order(calls(), {{"HwlSi_Connect", {word(p->hSi), HWL_ADC, word(p->hAdc), 2}},
                              {"DMX_ConnectPidFilter", {dmx, word(p->audioPidFilter), 14, word(p->hSi)}}});
    // An index beyond the two decoders is no error: the operation makes no call and still answers
    // 0.
    EXPECT_TRUE(made([&] { return avsm_connect_pcm_decode(p, 2, dmx); }).empty());
    // Its disconnection is the whole primary chain's. Of the four links never
    // made, the post-processor and the decoder refuse theirs and are traced
    // (the stream interfaces take the disconnection of a link they do not
    // hold); the links that were made come off without a line.
    out = avsmtest::printed([&] { made([&] { return avsm_disconnect_pcm_decode(p, dmx); }); });
    // The sum is three stream interface links (hSiOut, hSi_Apr and hSi) plus one each for the
    // post-processor, decoder, clock and PID filter: 3 + 1 + 1 + 1 + 1 = 7. The disconnection is
    // not told which decoder was connected, so it tries them all.
    EXPECT_EQ(count("HwlSi_Disconnect") + count("HwlApr_Disconnect") + count("HwlAdc_Disconnect") +
                  count("HwlStc_Disconnect") + count("DMX_DisconnectPidFilter"),
              7u);
    const std::vector<std::string> lines = avsmtest::failure_lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    // The post-processor's line is first because the disconnection works back from the output end
    // and reaches it before the decoder.
    EXPECT_NE(lines[0].find("HwlApr_Disconnect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut) FAILED"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("HwlAdc_Disconnect(pcmDecode->hAdc, HWL_SI, pcmDecode->hSi_Apr) FAILED"), std::string::npos)
        << lines[1];

    // The S/PDIF pass-through input: type 32 in, type 14 out.
    AVSM_SPDIF_DECODE* s = &m.spdifDecode;
    // The pass-through has its own stream interface but is handed the PCM decoder's audio PID
    // filter, so both paths draw on the same filter.
    made([&] { return avsm_connect_spdif_decode(s, &p->audioPidFilter, dmx); });
    expect_in_order(calls(), {{"HwlSi_Connect", {word(s->hSi), HWL_AP, word(s->hAp), 1}},
                              {"DMX_ConnectPidFilter", {dmx, word(p->audioPidFilter), 32, word(s->hSi)}}});
    made([&] { return avsm_disconnect_spdif_decode(s, &p->audioPidFilter, dmx); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(s->hSi), HWL_AP, word(s->hAp)}},
                              {"DMX_DisconnectPidFilter", {dmx, word(p->audioPidFilter), 14, word(s->hSi)}}});

    // The mixers onto their I2S outputs.
    AVSM_AUDIO_OUTPUT_GRAPH* tv = &m.audioOutput[AUDIOOUTPUT_TV].graph;
    // Taken off first, so that the connection after it starts from an unmade link.
    made([&] { return avsm_disconnect_audio_playback(tv); });
    expect_in_order(calls(), {{"HwlAm_Disconnect", {word(tv->hAudioMixer), HWL_I2SO, word(tv->hI2so)}}});
    made([&] { return avsm_connect_audio_playback(tv); });
    expect_in_order(calls(), {{"HwlAm_Connect", {word(tv->hAudioMixer), HWL_I2SO, word(tv->hI2so)}}});
  });
}

// Which component feeds the S/PDIF transmitter, by operation and mode.
TEST_F(AvsmConnect, TheSpdifLinkFollowsTheModeAndTheGraph) {
  // The same mode leads to different sources. Mode 2 takes the audio processor on the digital and
  // HDMI paths and nothing on the analogue one; mode 0 takes the decoder on the digital and HDMI
  // paths and the audio processor on the analogue one.
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    init(1);
    AVSM_MODULE& m = *gpAVSM;
    // Only the three parts these operations are tested with are filled in, pointing into the
    // module; the braces leave the other members zero. The analogue and HDMI operations share the
    // second graph, so their difference comes from the function called and not from the data.
    AVSM_DIGITAL_GRAPH digital{};
    digital.pcmDecode = &m.digitalAudioDecode[0];
    digital.spdifDecode = &m.spdifDecode;
    digital.spdifPlayback = &m.spdifOutput.graph;
    AVSM_ANALOG_GRAPH analog{};
    analog.pcmDecode = &m.analogAudioDecode[0];
    analog.spdifDecode = &m.spdifDecode;
    analog.spdifPlayback = &m.spdifOutput.graph;
    const uint32_t ap = word(m.spdifDecode.hAp), spdif = word(m.spdifOutput.graph.hSpdif);
    // One row is one operation in one mode, with the single call it should make and the handle
    // that call should start from.
    struct Case {
      const char* what;
      std::function<int32_t(uint32_t)> op;
      uint32_t mode;
      std::string callee;  // "" for no call
      uint32_t from;
    };
    // The lambdas hold the two graphs by reference, so the graphs must outlive this table, as they
    // do within this body.
    const std::vector<Case> cases = {
        {"digital, compressed", [&](uint32_t mode) { return avsm_connect_digital_spdif(&digital, mode); }, 2,
         "HwlAp_Connect", ap},
        {"digital, PCM", [&](uint32_t mode) { return avsm_connect_digital_spdif(&digital, mode); }, 0, "HwlAdc_Connect",
         word(m.digitalAudioDecode[0].hAdc)},
        {"digital off, compressed", [&](uint32_t mode) { return avsm_disconnect_digital_spdif(&digital, mode); }, 2,
         "HwlAp_Disconnect", ap},
        {"digital off, PCM", [&](uint32_t mode) { return avsm_disconnect_digital_spdif(&digital, mode); }, 0,
         "HwlAdc_Disconnect", word(m.digitalAudioDecode[0].hAdc)},
        {"analogue, PCM", [&](uint32_t mode) { return avsm_connect_analog_spdif(&analog, mode); }, 0, "HwlAp_Connect",
         ap},
        {"analogue, compressed", [&](uint32_t mode) { return avsm_connect_analog_spdif(&analog, mode); }, 2, "", 0},
        {"analogue off, compressed", [&](uint32_t mode) { return avsm_disconnect_analog_spdif(&analog, mode); }, 2, "",
         0},
        {"analogue off, PCM", [&](uint32_t mode) { return avsm_disconnect_analog_spdif(&analog, mode); }, 0,
         "HwlAp_Disconnect", ap},
        {"HDMI, compressed", [&](uint32_t mode) { return avsm_connect_hdmi_spdif(&analog, mode); }, 2, "HwlAp_Connect",
         ap},
        {"HDMI, PCM", [&](uint32_t mode) { return avsm_connect_hdmi_spdif(&analog, mode); }, 0, "HwlAdc_Connect",
         word(m.analogAudioDecode[0].hAdc)},
        {"HDMI off, PCM", [&](uint32_t mode) { return avsm_disconnect_hdmi_spdif(&analog, mode); }, 0,
         "HwlAdc_Disconnect", word(m.analogAudioDecode[0].hAdc)},
    };
    for (const Case& c : cases) {
      // made() clears the record for each row, so calls()[0] below belongs to this row alone.
      const std::vector<std::string> n = made([&] { return c.op(c.mode); });
      if (c.callee.empty()) {
        EXPECT_TRUE(n.empty()) << c.what;
        // With no call recorded there is no calls()[0] to look at.
        continue;
      }
      // Comparing the whole list also rules out a second call, and the ASSERT protects the
      // indexing that follows.
      ASSERT_EQ(n, std::vector<std::string>{c.callee}) << c.what;
      EXPECT_EQ(calls()[0].words[0], c.from) << c.what;
      EXPECT_EQ(calls()[0].words[1], static_cast<uint32_t>(HWL_SPDIF)) << c.what;
      EXPECT_EQ(calls()[0].words[2], spdif) << c.what;
    }
  });
}

// The connection chooses its source from the instance context, the disconnection from an
// AVSM_TV_AUDIO_RECORD. The two are set apart here on purpose, to show that a change of input in
// between does not lead to the wrong links being taken off.
TEST_F(AvsmConnect, TheAnalogueSoundComesByItsInputAndGoesByTheRecordedOne) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    init(1);
    AVSM_MODULE& m = *gpAVSM;
    AVSM_ANALOG_AUDIO_DECODE* p = &m.analogAudioDecode[0];
    // A context of the test's own, so changing the input here leaves the module's instances as
    // they were.
    AVSM_INSTANCE_CONTEXT ctx{};
    // Sets both values the choice depends on. The second matters for HDMI: 0 takes the sound from
    // the receiver's output, 1 takes it through the I2S input.
    auto input = [&](uint32_t type, uint32_t over_i2s) {
      ctx.InputConfig.InputKind = type;
      ctx.AudioSignalInfo.AnalogAudio = over_i2s;
    };
    // The part of the chain after hSi, the same for the tuner and for HDMI; only what feeds hSi
    // differs.
    const std::vector<Expect> tail = {{"HwlSi_Connect", {word(p->hSi), HWL_APR, word(p->hApr), 0}},
                                      {"HwlApr_Connect", {word(p->hApr), HWL_SI, word(p->hSiOut)}},
                                      {"HwlSi_Connect", {word(p->hSiOut), HWL_AP, word(p->hAp), 2}}};
    // The tuner: the TV-sound decoder into the I2S input, then the chain.
    input(BCM_INPUT_KIND_TUNER, 0);
    // Cleared so that the check further down proves the connection itself recorded the I2S input.
    p->hI2siConnected = nullptr;
    made([&] { return avsm_connect_analog_pcm_decode(p, &ctx); });
    std::vector<Expect> want = {{"HwlAadc_Connect", {word(p->hAadc), HWL_I2SI, word(p->hI2si)}},
                                {"HwlI2SI_Connect", {word(p->hI2si), HWL_SI, word(p->hSi)}}};
    want.insert(want.end(), tail.begin(), tail.end());
    expect_in_order(calls(), want);
    // Two links for the tuner's source and three for the tail.
    EXPECT_EQ(calls().size(), 5u);
    EXPECT_EQ(p->hI2siConnected, p->hI2si);
    AudioSignalInfo recorded{};
    AVSM_TV_AUDIO_RECORD tuner{BCM_INPUT_KIND_TUNER, &recorded};
    made([&] { return avsm_disconnect_analog_pcm_decode(p, &tuner); });
    // Exactly the reverse of the connection. The I2S links are taken off through hI2siConnected,
    // the handle the connection stored, and not through hI2si.
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(p->hSiOut), HWL_AP, word(p->hAp)}},
                              {"HwlApr_Disconnect", {word(p->hApr), HWL_SI, word(p->hSiOut)}},
                              {"HwlSi_Disconnect", {word(p->hSi), HWL_APR, word(p->hApr)}},
                              {"HwlI2SI_Disconnect", {word(p->hI2siConnected), HWL_SI, word(p->hSi)}},
                              {"HwlAadc_Disconnect", {word(p->hAadc), HWL_I2SI, word(p->hI2siConnected)}}});

    // HDMI sound from the receiver: no TV-sound decoder, no I2S input.
    input(BCM_INPUT_KIND_HDMI, 0);
    made([&] { return avsm_connect_analog_pcm_decode(p, &ctx); });
    want = {{"HwlHdmi_ConnectOutput", {word(p->hHmdi), 1, HWL_SI, word(p->hSi)}}};
    want.insert(want.end(), tail.begin(), tail.end());
    expect_in_order(calls(), want);
    // Needed besides the ordered list, which would let extra calls pass.
    EXPECT_EQ(count("HwlAadc_Connect") + count("HwlI2SI_Connect"), 0u);
    // The instance's input changes to the tuner meanwhile: the disconnection
    // goes by the sound that was connected.
    input(BCM_INPUT_KIND_TUNER, 0);
    // The context now says tuner while the record says HDMI, so the calls below reveal which of
    // the two was followed.
    AVSM_TV_AUDIO_RECORD hdmi{BCM_INPUT_KIND_HDMI, &recorded};
    made([&] { return avsm_disconnect_analog_pcm_decode(p, &hdmi); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(p->hSi), HWL_APR, word(p->hApr)}},
                              {"HwlHdmi_DisconnectOutput", {word(p->hHmdi), 1, HWL_SI, word(p->hSi)}}});
    // These are the calls that would appear if the disconnection went by the current input.
    EXPECT_EQ(count("HwlAadc_Disconnect") + count("HwlI2SI_Disconnect"), 0u);

    // HDMI sound over I2S, and a line input: the I2S input, no decoder.
    for (const uint32_t type : {BCM_INPUT_KIND_HDMI, BCM_INPUT_KIND_COMPOSITE}) {
      // HDMI is given 1 and the composite input 0, and both must end on the same I2S path.
      input(type, type == BCM_INPUT_KIND_HDMI ? 1 : 0);
      made([&] { return avsm_connect_analog_pcm_decode(p, &ctx); });
      expect_in_order(calls(), {{"HwlI2SI_Connect", {word(p->hI2si), HWL_SI, word(p->hSi)}}});
      EXPECT_EQ(count("HwlAadc_Connect") + count("HwlHdmi_ConnectOutput"), 0u) << type;
      // The record points at the context's own signal data, so for HDMI the disconnection also
      // sees the 1 that marks sound over I2S. It clears the links before the next turn of the
      // loop.
      AVSM_TV_AUDIO_RECORD r{type, &ctx.AudioSignalInfo};
      made([&] { return avsm_disconnect_analog_pcm_decode(p, &r); });
    }

    // The I2S input stays the one to disconnect even when its link failed.
    input(BCM_INPUT_KIND_COMPOSITE, 0);
    p->hI2siConnected = nullptr;
    // Only this link is made to fail; the check below shows that the handle is stored whatever the
    // link answered, so a later disconnection has an input to name.
    avsmtest::fail("HwlI2SI_Connect", 0x0B000001);
    avsmtest::printed([&] { made([&] { return avsm_connect_analog_pcm_decode(p, &ctx); }); });
    EXPECT_EQ(p->hI2siConnected, p->hI2si);
  });
}

// Covers three uses of the S/PDIF stream interface s->hSi: fed by the analogue or HDMI input, as
// the entry to the compressed HDMI chain, and alone with the audio processor.
TEST_F(AvsmConnect, TheAnalogueAndHdmiSpdifAndCompressedSoundChains) {
  in_child([] {
    avsmtest::Watch watch;
    init(0);
    init(1);
    AVSM_MODULE& m = *gpAVSM;
    AVSM_ANALOG_AUDIO_DECODE* p = &m.analogAudioDecode[0];
    AVSM_SPDIF_DECODE* s = &m.spdifDecode;
    // Set by hand because no PCM connection runs in this test to store it, and the S/PDIF
    // operations below use this handle rather than hI2si.
    p->hI2siConnected = p->hI2si;
    AVSM_INSTANCE_CONTEXT ctx{};
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPONENT;
    made([&] { return avsm_connect_analog_spdif_decode(s, p, &ctx); });
    expect_in_order(calls(), {{"HwlI2SI_Connect", {word(p->hI2siConnected), HWL_SI, word(s->hSi)}},
                              {"HwlSi_Connect", {word(s->hSi), HWL_AP, word(s->hAp), 1}}});
    AVSM_TV_AUDIO_RECORD component{BCM_INPUT_KIND_COMPONENT, &ctx.AudioSignalInfo};
    made([&] { return avsm_disconnect_analog_spdif_decode(s, p, &component); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(s->hSi), HWL_AP, word(s->hAp)}},
                              {"HwlI2SI_Disconnect", {word(p->hI2siConnected), HWL_SI, word(s->hSi)}}});
    // The zeroed context leaves the I2S choice at 0, so HDMI goes through the receiver's output
    // here.
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_HDMI;
    made([&] { return avsm_connect_analog_spdif_decode(s, p, &ctx); });
    expect_in_order(calls(), {{"HwlHdmi_ConnectOutput", {word(p->hHmdi), 1, HWL_SI, word(s->hSi)}},
                              {"HwlSi_Connect", {word(s->hSi), HWL_AP, word(s->hAp), 1}}});
    AVSM_TV_AUDIO_RECORD hdmi{BCM_INPUT_KIND_HDMI, &ctx.AudioSignalInfo};
    made([&] { return avsm_disconnect_analog_spdif_decode(s, p, &hdmi); });
    expect_in_order(calls(), {{"HwlSi_Disconnect", {word(s->hSi), HWL_AP, word(s->hAp)}},
                              {"HwlHdmi_DisconnectOutput", {word(p->hHmdi), 1, HWL_SI, word(s->hSi)}}});

    // Compressed HDMI sound: the settings, then eight links; off in reverse.
    made([&] { return avsm_connect_hdmi_ac3_decode(p, s); });
    // The sound crosses the post-processing stage twice, first through hAprPreProc ahead of the
    // decoder and then through hApr behind it. The list is kept apart from the settings because
    // the disconnection is checked against it in reverse.
    const std::vector<Expect> links = {{"HwlHdmi_ConnectOutput", {word(p->hHmdi), 1, HWL_SI, word(s->hSi)}},
                                       {"HwlSi_Connect", {word(s->hSi), HWL_APR, word(p->hAprPreProc), 0}},
                                       {"HwlApr_Connect", {word(p->hAprPreProc), HWL_SI, word(p->hSiOutAc3PreProc)}},
                                       {"HwlSi_Connect", {word(p->hSiOutAc3PreProc), HWL_ADC, word(p->hAdc), 1}},
                                       {"HwlAdc_Connect", {word(p->hAdc), HWL_SI, word(p->hSi)}},
                                       {"HwlSi_Connect", {word(p->hSi), HWL_APR, word(p->hApr), 0}},
                                       {"HwlApr_Connect", {word(p->hApr), HWL_SI, word(p->hSiOut)}},
                                       {"HwlSi_Connect", {word(p->hSiOut), HWL_AP, word(p->hAp), 2}}};
    // The settings are expected before the first link, so each component is configured before
    // sound can reach it through the chain.
    std::vector<Expect> want = {{"HwlSi_SetDataTransform", {word(s->hSi), 0}},
                                {"HwlAdc_SetInputFormat", {word(p->hAdc), 0x800100}},
                                {"HwlAdc_SetAc3CompMode", {word(p->hAdc), 2}},
                                {"HwlAdc_SetSyncControl", {word(p->hAdc), 0}},
                                {"HwlAp_SetPcmRes", {word(p->hAp), 3}}};
    want.insert(want.end(), links.begin(), links.end());
    expect_in_order(calls(), want);
    // Five settings and eight links, with nothing in between.
    EXPECT_EQ(calls().size(), 13u);
    // The disconnection makes its eight calls with a null last argument, and it undoes the links
    // only, not the settings.
    made([&] { return avsm_disconnect_hdmi_ac3_decode(p, s, nullptr); });
    ASSERT_EQ(calls().size(), 8u);
    const std::vector<std::string> reverse = {"HwlSi_Disconnect",  "HwlApr_Disconnect",       "HwlSi_Disconnect",
                                              "HwlAdc_Disconnect", "HwlSi_Disconnect",        "HwlApr_Disconnect",
                                              "HwlSi_Disconnect",  "HwlHdmi_DisconnectOutput"};
    EXPECT_EQ(avsmtest::names(), reverse);
    // Call i must start from the same component as link 7 - i: call 0 from hSiOut, the source of
    // the last link, and call 7 from hHmdi, the source of the first. This tells apart the repeated
    // names that the list above cannot.
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(calls()[i].words[0], static_cast<uint32_t>(links[7 - i].words[0])) << "link " << 7 - i;
    }

    // The compressed HDMI sound's S/PDIF input: PCM settings, then the link.
    made([&] { return avsm_connect_hdmi_spdif_decode(s); });
    expect_in_order(calls(), {{"HwlAp_SetStreamType", {word(s->hAp), 1024, 1024}},
                              {"HwlAp_SetSyncControl", {word(s->hAp), 0}},
                              {"HwlSi_Connect", {word(s->hSi), HWL_AP, word(s->hAp), 1}}});
    // The stream type is also kept in the decode's own settings, not just sent to the component.
    EXPECT_EQ(s->apSettings.inputStreamType, 1024u);
    // Only the link is undone. The HDMI output that feeds the interface is left alone, as this
    // pair of operations never connected it.
    EXPECT_EQ(made([&] { return avsm_disconnect_hdmi_spdif_decode(s); }),
              (std::vector<std::string>{"HwlSi_Disconnect"}));
  });
}

}  // namespace
