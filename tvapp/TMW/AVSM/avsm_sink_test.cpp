// The sound sinks on the real chip library of a host machine: the TV
// sound of each kind of input as one table (how the audio container is
// bound, the copies made, a second connection refused), the line output's
// PCM resolution, the S/PDIF branch, the recorded TV sound deciding a
// disconnection after an input change, and the scan's two releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace {

using avsmtest::count;

// Instance numbers, used both to initialise an instance and as its index in `instanceContext`. The
// first runs the digital graph and the second the analogue one.
constexpr uint32_t kDigital = 0, kAnalog = 1;

class AvsmSink : public avsmtest::Board {};

// The graph type decides which branch of `graph` holds the playback slots, so tests go through
// here and don't name a branch themselves. The result points at the live slots: after a connection
// or disconnection the same call shows the new state.
AVSM_AUDIO_OUTPUT_GRAPH** playback(AVSM_INSTANCE_CONTEXT& ctx) {
  return ctx.graphType == AVSM_GRAPH_DIGITAL ? ctx.graph.digital.pcmPlayback : ctx.graph.analog.pcmPlayback;
}

// The two branches keep different decode types, so the copy is returned as an untyped pointer.
// That is enough for the tests, which compare it with null or with an earlier value.
const void* pcm_copy(const AVSM_INSTANCE_CONTEXT& ctx) {
  return ctx.graphType == AVSM_GRAPH_DIGITAL ? static_cast<const void*>(ctx.graph.digital.pcmDecode)
                                             : static_cast<const void*>(ctx.graph.analog.pcmDecode);
}

TEST_F(AvsmSink, TheTvSoundOfEachInputBindsItsContainerAndASecondConnectionChangesNothing) {
  in_child([] {
    struct Row {
      const char* what;
      uint32_t instance;
      uint32_t input;
      uint32_t hdmi_compressed, analog_audio, port_id;
      const char* bind;       // the container's binding
      uint32_t bind_flags;    // its input word
      int64_t pin;            // the I2S pin selected, kAny when none
      uint32_t line_out_res;  // the line output's PCM resolution
    };
    // Both composite rows bind with 0x800 and differ in the pin alone: port B selects I2S pin 0,
    // and the port word 0 selects pin 1. The unpacked 16-bit resolution goes with the digital and
    // the compressed HDMI rows; the other four use plain 16-bit. HDMI binds with the same flag
    // whether or not its sound is compressed.
    const Row rows[] = {
        {"digital", kDigital, BCM_INPUT_KIND_TUNER, 0, 1, 0, "Hwl_AudioContainerBind", 0x80000, avsmtest::kAny,
         HWL_DATA_RES_16_UNPACKED},
        {"analogue tuner", kAnalog, BCM_INPUT_KIND_TUNER, 0, 1, 0, "Hwl_AudioContainerBindEx1", 1u << HWL_AADC,
         avsmtest::kAny, HWL_DATA_RES_16},
        {"HDMI PCM", kAnalog, BCM_INPUT_KIND_HDMI, 0, 0, 0, "Hwl_AudioContainerBindEx1", 1u << HWL_HDMI, avsmtest::kAny,
         HWL_DATA_RES_16},
        {"composite on port B", kAnalog, BCM_INPUT_KIND_COMPOSITE, 0, 1, BCM_I2S_PORT_B, "Hwl_AudioContainerBindEx",
         0x800, 0, HWL_DATA_RES_16},
        {"composite on port D", kAnalog, BCM_INPUT_KIND_COMPOSITE, 0, 1, 0, "Hwl_AudioContainerBindEx", 0x800, 1,
         HWL_DATA_RES_16},
        {"compressed HDMI", kAnalog, BCM_INPUT_KIND_HDMI, 1, 0, 0, "Hwl_AudioContainerBindEx1", 1u << HWL_HDMI,
         avsmtest::kAny, HWL_DATA_RES_16_UNPACKED},
    };
    // All rows run in one child process, and each ends by disconnecting both outputs. A row that
    // left its sound connected would make the next connection answer as already done.
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const uint32_t h = avsmtest::initialise(static_cast<int32_t>(row.instance));
      AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[row.instance];
      // These fields are written by hand in place of signal detection. They have to be set before
      // the connection, because the connection picks its chain from them.
      ctx.InputConfig.InputKind = row.input;
      ctx.AudioSignalInfo.HdmiAudioFlag = row.hdmi_compressed;
      ctx.AudioSignalInfo.AnalogAudio = row.analog_audio;
      ctx.AudioSignalInfo.PortId = row.port_id;
      ctx.AudioSignalInfo.SamplingFrequency = 48000;
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
      }
      // Exactly one binding must be logged before entry 0 is read. The log outlives the watch that
      // filled it, which is why it can be examined after the block has closed.
      ASSERT_EQ(count(row.bind), 1u);
      EXPECT_EQ(avsmtest::calls({row.bind})[0].words[1], row.bind_flags);
      // Digital and analogue instances alike bind the container of the first audio decode, so they
      // compete for the same one.
      EXPECT_EQ(avsmtest::calls({row.bind})[0].words[0], avsmtest::word(gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1]));
      if (row.pin != avsmtest::kAny) {
        ASSERT_EQ(count("HwlI2SI_SetPin"), 1u);
        EXPECT_EQ(avsmtest::calls({"HwlI2SI_SetPin"})[0].words[1], static_cast<uint32_t>(row.pin));
      } else {
        EXPECT_EQ(count("HwlI2SI_SetPin"), 0u);
      }
      if (row.instance == kDigital) {
        EXPECT_EQ(count("HwlStc_AudioAttachVideo"), 1u);
        EXPECT_EQ(count("Hwl_AudioContainerSetFs"), 1u);
        // The digital sound ignores the 48000 passed in and gives the container all ones. The
        // analogue side hands the rate on through the extended call.
        EXPECT_EQ(avsmtest::calls({"Hwl_AudioContainerSetFs"})[0].words[1], 0xFFFFFFFFu) << "follows the stream";
      } else {
        ASSERT_EQ(count("Hwl_AudioContainerSetFsEx"), 1u);
        EXPECT_EQ(avsmtest::calls({"Hwl_AudioContainerSetFsEx"})[0].words[1], 48000u);
      }
      // The flag is 0 or 1 and so doubles as the expected number of calls: the decoder's input
      // format is set once for compressed HDMI and not at all for the other rows.
      EXPECT_EQ(count("HwlAdc_SetInputFormat"), row.hdmi_compressed) << "the compressed chain";
      ASSERT_NE(pcm_copy(ctx), nullptr);
      ASSERT_NE(playback(ctx)[AUDIOOUTPUT_TV], nullptr);
      EXPECT_EQ(gpAVSM->tvAudioInputType, row.input) << "the recorded TV sound";
      EXPECT_EQ(gpAVSM->tvAudioSignalInfo.HdmiAudioFlag, row.hdmi_compressed);
      // The TV mixer takes the decode branch's audio processor.
      ASSERT_EQ(count("HwlAp_Connect"), 1u);
      EXPECT_EQ(avsmtest::calls({"HwlAp_Connect"})[0].words[1], static_cast<uint32_t>(HWL_AM));
      EXPECT_EQ(avsmtest::calls({"HwlAp_Connect"})[0].words[2],
                avsmtest::word(gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph.hAudioMixer));

      // A second connection answers 74 and calls nothing.
      const void* first = pcm_copy(ctx);
      AVSM_AUDIO_OUTPUT_GRAPH* first_tv = playback(ctx)[AUDIOOUTPUT_TV];
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), AVSM_ERROR_ALREADY_DONE);
      }
      EXPECT_TRUE(avsmtest::calls_of("Hwl").empty()) << "no chip call";
      EXPECT_EQ(pcm_copy(ctx), first);
      EXPECT_EQ(playback(ctx)[AUDIOOUTPUT_TV], first_tv);

      // The line output: its own copy, the PCM resolution of the sound, the secondary input.
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 48000), 0);
      }
      AVSM_AUDIO_OUTPUT_GRAPH* line = playback(ctx)[AUDIOOUTPUT_LINEOUT];
      ASSERT_NE(line, nullptr);
      // The line output shares the sound already decoded for the TV: its audio processor is
      // attached to the stream interface as the secondary one, then to its own mixer. The
      // resolution is set before either connection.
      avsmtest::expect_in_order(
          avsmtest::calls(),
          {{"HwlAp_SetPcmRes", {avsmtest::word(line->hAp), row.line_out_res}},
           {"HwlSi_Connect", {avsmtest::kAny, HWL_AP, avsmtest::word(line->hAp), HWL_AP_SECONDARY}},
           {"HwlAp_Connect", {avsmtest::word(line->hAp), HWL_AM, avsmtest::word(line->hAudioMixer)}}});
      steps::clear();
      {
        avsmtest::Watch watch;
        // The line output goes first, in reverse order of connection, because it is fed from the
        // TV's sound copy. The first processor to leave a mixer below is therefore the line
        // output's and the last one the TV's.
        EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0), 0);
        EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0), 0);
      }
      avsmtest::expect_in_order(avsmtest::calls(), {{"HwlAp_Disconnect", {avsmtest::kAny, HWL_AM}},
                                                    {"HwlSi_Disconnect", {avsmtest::kAny, HWL_AP}},
                                                    {"HwlAp_Disconnect", {avsmtest::kAny, HWL_AM}}});
      EXPECT_EQ(pcm_copy(ctx), nullptr);
      EXPECT_EQ(playback(ctx)[AUDIOOUTPUT_TV], nullptr);
      EXPECT_EQ(playback(ctx)[AUDIOOUTPUT_LINEOUT], nullptr);
      if (row.instance != kDigital) {
        ASSERT_GE(count("Hwl_AudioContainerBindEx"), 1u);
        // An analogue container is released by binding it again with no input, so the last flags
        // are 0. The log was cleared before the disconnection, so the composite rows' original
        // binding, made with the same function, is not counted here.
        EXPECT_EQ(avsmtest::calls({"Hwl_AudioContainerBindEx"}).back().words[1], 0u) << "unbound";
      }
    }
  });
}

TEST_F(AvsmSink, CodesHandlesAndALineOutputWithoutSound) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    // An unknown code is refused even with a valid handle. Neither 0x22 nor 2 is a sink code,
    // while 0x10 is a handle that was not given out.
    EXPECT_EQ(AVSM_AudioSink(h, 0x22, 1, 48000), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(AVSM_AudioSink(h, 2, 1, 48000), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(AVSM_AudioSink(0x10, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), AVSM_ERROR_BAD_HANDLE);
    steps::clear();
    {
      avsmtest::Watch watch;
      // Both calls answer 0 although there is nothing to connect to or release. A caller can't
      // tell from the result whether the line output was wired and has to look at the playback
      // slot.
      EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 48000), 0);
      EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0), 0);
    }
    EXPECT_TRUE(avsmtest::calls_of("Hwl").empty()) << "without the TV sound nothing is wired";
    EXPECT_EQ(ctx.graph.digital.pcmPlayback[AUDIOOUTPUT_LINEOUT], nullptr);
    // Without the record flag the recorded TV sound stays.
    gpAVSM->tvAudioInputType = BCM_INPUT_KIND_HDMI;
    // The third argument is the record flag. The value planted just above would be replaced by
    // this instance's own input kind if the flag were 1; with 0 the sound is connected and the
    // record left alone.
    EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 0, 48000), 0);
    EXPECT_EQ(gpAVSM->tvAudioInputType, BCM_INPUT_KIND_HDMI);
  });
}

TEST_F(AvsmSink, TheDigitalSpdifBranchIsMadeOnceAndUnwoundWithTheTvSound) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    // The branch is built as part of the TV connection, so this has to be set beforehand. It has
    // no sink code of its own in this test.
    ctx.spdifEnabled = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
    }
    ASSERT_NE(ctx.graph.digital.spdifDecode, nullptr);
    ASSERT_NE(ctx.graph.digital.spdifPlayback, nullptr);
    EXPECT_EQ(ctx.graph.digital.spdifDecode->stopped, 1u);
    EXPECT_EQ(ctx.graph.digital.spdifPlayback->stopped, 1u);
    EXPECT_EQ(ctx.graph.digital.spdifDecode->apSettings.inputStreamType, 0x400100u);
    EXPECT_EQ(ctx.graph.digital.spdifDecode->apSettings.outputStreamType, 0x800000u);
    EXPECT_EQ(ctx.graph.digital.spdifDecode->apSettings.syncEnabled, 1u) << "synchronisation on";
    const AVSM_DIGITAL_AUDIO_DECODE& decode = gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
    // Start-up leaves the S/PDIF interface without a data transform, and the connection sets it
    // here. The branch has its own audio processor but runs from the clock of the PCM decode,
    // which keeps the two outputs of the same sound on one time base.
    avsmtest::expect_in_order(
        avsmtest::calls(),
        {{"HwlSi_SetDataTransform", {avsmtest::word(gpAVSM->spdifDecode.hSi), 1}},
         {"HwlAp_SetStreamType", {avsmtest::word(gpAVSM->spdifDecode.hAp), 0x400100, 0x800000}},
         {"HwlAp_SetSyncControl", {avsmtest::word(gpAVSM->spdifDecode.hAp), 1}},
         {"HwlStc_Connect", {avsmtest::word(decode.hSTC), HWL_AP, avsmtest::word(gpAVSM->spdifDecode.hAp)}}});
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0), 0);
    }
    // The S/PDIF processor is taken off the shared clock before the PCM processor leaves its
    // mixer. One disconnection of the TV sound frees the copies of both branches.
    avsmtest::expect_in_order(
        avsmtest::calls(),
        {{"HwlStc_Disconnect", {avsmtest::word(decode.hSTC), HWL_AP, avsmtest::word(gpAVSM->spdifDecode.hAp)}},
         {"HwlAp_Disconnect", {avsmtest::word(decode.hAp), HWL_AM}}});
    EXPECT_EQ(ctx.graph.digital.spdifDecode, nullptr);
    EXPECT_EQ(ctx.graph.digital.spdifPlayback, nullptr);
    EXPECT_EQ(ctx.graph.digital.pcmDecode, nullptr);
  });
}

TEST_F(AvsmSink, TheRecordedTvSoundDecidesTheDisconnectionAfterAnInputChange) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kAnalog);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_HDMI;
    ctx.AudioSignalInfo.HdmiAudioFlag = 1;
    ctx.AudioSignalInfo.AnalogAudio = 0;
    // The record flag of 1 stores the input kind and the signal information with the connection.
    // The disconnection below depends on that record.
    EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
    // The path switches to the tuner before the sound is disconnected.
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_TUNER;
    // From here on the instance describes an uncompressed tuner signal, so nothing in its own
    // fields points to the HDMI chain that is still wired.
    ctx.AudioSignalInfo = AudioSignalInfo{};
    ctx.AudioSignalInfo.AnalogAudio = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_AudioSink(h, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0), 0);
    }
    // Following the instance's present input would disconnect the AADC and leave the decoder and
    // HDMI output attached. The recorded kind and compression flag lead to the chain that was
    // really built.
    EXPECT_EQ(count("HwlAdc_Disconnect"), 1u) << "the compressed HDMI chain is unwound";
    EXPECT_EQ(count("HwlHdmi_DisconnectOutput"), 1u);
    EXPECT_EQ(count("HwlAadc_Disconnect"), 0u) << "not the tuner's";
    EXPECT_EQ(ctx.graph.analog.pcmDecode, nullptr);
  });
}

TEST_F(AvsmSink, TheScanReleasesItsInstancesSinks) {
  in_child([] {
    // Instance 1 shown with its TV and line sound, as the scan borrowed it.
    const uint32_t analog = avsmtest::initialise(kAnalog);
    AVSM_INSTANCE_CONTEXT& a = gpAVSM->instanceContext[kAnalog];
    a.InputConfig.InputKind = BCM_INPUT_KIND_TUNER;
    a.AudioSignalInfo.AnalogAudio = 1;
    a.AudioSignalInfo.SamplingFrequency = 48000;
    EXPECT_EQ(AVSM_VideoSink(analog, AVSM_VIDEOSINK_CONNECT_PRIMARY, 0), 0);
    EXPECT_EQ(AVSM_AudioSink(analog, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
    EXPECT_EQ(AVSM_AudioSink(analog, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 48000), 0);
    steps::clear();
    {
      avsmtest::Watch watch;
      // The call takes no handle and finds the scan's instance itself. It releases the picture and
      // both sounds in one go, as the cleared pointers below show.
      EXPECT_EQ(AVSM_ReleaseScanInstance(), 0);
    }
    // The line output first, while the sound copy it unwires from is there.
    AVSM_AUDIO_OUTPUT_GRAPH& line = gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    avsmtest::expect_in_order(avsmtest::calls(),
                              {{"HwlAp_Disconnect", {avsmtest::word(line.hAp), HWL_AM}},
                               {"HwlSi_Disconnect", {avsmtest::kAny, HWL_AP, avsmtest::word(line.hAp)}},
                               {"HwlAadc_Disconnect"},
                               {"HwlAp_Disconnect", {avsmtest::kAny, HWL_AM}}});
    EXPECT_EQ(a.graph.analog.videoDecode, nullptr);
    EXPECT_EQ(a.graph.analog.pcmDecode, nullptr);
    EXPECT_EQ(a.graph.analog.pcmPlayback[AUDIOOUTPUT_TV], nullptr);
    EXPECT_EQ(a.graph.analog.pcmPlayback[AUDIOOUTPUT_LINEOUT], nullptr);
    // -1 marks the output as free; 0 would not do, because it is the number of the digital
    // instance.
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].connectedInstance, -1);
  });
}

TEST_F(AvsmSink, StopAndDisconnectLeavesTheMainInstanceWithoutPictureOrSoundCopies) {
  in_child([] {
    // The main digital instance, shown with its TV sound, before a modulation is probed.
    const uint32_t digital = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& d = gpAVSM->instanceContext[kDigital];
    EXPECT_EQ(AVSM_VideoSink(digital, AVSM_VIDEOSINK_CONNECT_PRIMARY, 0), 0);
    EXPECT_EQ(AVSM_AudioSink(digital, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
    // The request is raised by hand so that the 0 checked at the end can only come from the call
    // clearing it.
    gpAVSM->playRequest.active = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_StopAndDisconnect(), 0);
    }
    // The display is taken off the clock before the sound leaves its mixer, so the picture goes
    // first.
    avsmtest::expect_in_order(avsmtest::calls(), {{"HwlStc_Disconnect", {avsmtest::kAny, HWL_DISP}},
                                                  {"HwlAp_Disconnect", {avsmtest::kAny, HWL_AM}}});
    EXPECT_EQ(d.graph.digital.videoDecode, nullptr);
    EXPECT_EQ(d.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], nullptr);
    EXPECT_EQ(d.graph.digital.pcmDecode, nullptr);
    EXPECT_EQ(d.graph.digital.pcmPlayback[AUDIOOUTPUT_TV], nullptr);
    EXPECT_EQ(gpAVSM->playRequest.active, 0u);
  });
}

TEST_F(AvsmSink, TerminateUnwiresTheLineOutputBeforeTheTvSoundItNeeds) {
  in_child([] {
    const uint32_t digital = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& d = gpAVSM->instanceContext[kDigital];
    EXPECT_EQ(AVSM_AudioSink(digital, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), 0);
    EXPECT_EQ(AVSM_AudioSink(digital, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 48000), 0);
    // Connecting a line output answers 0 even when nothing gets wired, so the slot is checked as
    // well. Without this the order below could not be tested.
    ASSERT_NE(d.graph.digital.pcmPlayback[AUDIOOUTPUT_LINEOUT], nullptr);
    AVSM_AUDIO_OUTPUT_GRAPH& line = gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].graph;
    steps::clear();
    {
      avsmtest::Watch watch;
      // No sink is disconnected beforehand: ending the instance has to undo both connections by
      // itself and in the right order.
      EXPECT_EQ(AVSM_Terminate(digital), 0);
    }
    // The line output's audio processor leaves its mixer while the sound copy is there, then the TV sound goes.
    avsmtest::expect_in_order(avsmtest::calls(),
                              {{"HwlAp_Disconnect", {avsmtest::word(line.hAp), HWL_AM}},
                               {"HwlSi_Disconnect", {avsmtest::kAny, HWL_AP, avsmtest::word(line.hAp)}},
                               {"HwlAp_Disconnect", {avsmtest::kAny, HWL_AM}}});
    EXPECT_EQ(d.graph.digital.pcmPlayback[AUDIOOUTPUT_LINEOUT], nullptr) << "the line output's copy freed";
    EXPECT_EQ(d.graph.digital.pcmDecode, nullptr);
  });
}

}  // namespace
