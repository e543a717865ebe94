// Lip-sync on the real stream interfaces and audio processors of a host
// machine: the overlay's video-delay reports as the lag of the analogue
// sound's FIFO (read back from the stream interface), the restarts around
// a shrinking lag, the compressed HDMI sound's FIFO, the board's audio
// delay, the cap, the reports that are ignored, and a digital instance's
// presentation-time offset on its decoder and S/PDIF processor (read back
// from them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

constexpr uint32_t kAnalog = 1;

class AvsmLipSync : public avsmtest::Board {};

// Board control answers the path's cached lock state.
void locked(uint32_t on) {
  avsmtest::stand_in("BCM_GetCachedLockStatus");
  steps::output("BCM_GetCachedLockStatus", 1, &on, sizeof on);
}

// The overlay's report of a window's video delay, as its notification
// thread delivers it.
void report(uint32_t window, uint32_t word0, uint32_t delay_ms) {
  const uint32_t delay[2] = {word0, delay_ms};
  avsmtest::Watch watch;
  VideoDelayCallback(reinterpret_cast<void*>(static_cast<uintptr_t>(window)), delay, 37, 3);
}

// The lag a stream interface keeps for its FIFO (it reaches the hardware
// when the interface streams).
uint32_t lag_of(HWL_HANDLE si) { return static_cast<const SiInstance*>(si)->config.fifo_lag; }

// The analogue instance playing in the main window with its sound
// connected: 48 kHz, 16-bit PCM from a composite input.
AVSM_INSTANCE_CONTEXT& analogue_playing(bool spdif) {
  avsmtest::initialise(0);
  avsmtest::initialise(1);
  avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
  avsmtest::connect_sound(kAnalog, spdif);
  AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
  ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPOSITE;
  ctx.AudioSignalInfo.SamplingFrequency = 48000;
  ctx.AudioSignalInfo.AudioWord5 = 0;  // 16 bits
  return ctx;
}

TEST(AvsmFifoLag, TheLagIsTheSoundOfTheDelayInBytesCappedAt64512) {
  AVSM_MODULE module{};
  AVSM_MODULE* saved = gpAVSM;
  gpAVSM = &module;
  const float noDelay = 0.001f;  // the board's value: no whole millisecond
  std::memcpy(&module.OutputConfig.Audio[AVSM_AUDIO_DELAY_WORD], &noDelay, sizeof noDelay);
  struct Case {
    uint32_t rate, word_length, delay, lag;
  };
  // clang-format off
  const Case cases[] = {
      {48000, 0, 40, 7680},     {48000, 1, 40, 7680},   {48000, 2, 40, 7680},    {48000, 3, 200, 57600},
      {96000, 3, 200, 64512},   {44100, 0, 33, 5821},   {48000, 7, 10, 1920},    {48000, 0, 0, 0},
      {32000, 3, 335, 64320},   {32000, 3, 336, 64512},
  };
  // clang-format on
  AVSM_INSTANCE_CONTEXT& ctx = module.instanceContext[1];
  for (const Case& c : cases) {
    ctx.AudioSignalInfo.SamplingFrequency = c.rate;
    ctx.AudioSignalInfo.AudioWord5 = c.word_length;
    EXPECT_EQ(avsm_fifo_lag_bytes(&ctx, c.delay), c.lag)
        << c.rate << " Hz, code " << c.word_length << ", " << c.delay << " ms";
  }
  // The board's audio delay, in thousandths of a millisecond, adds whole milliseconds.
  const float twenty = 20999.0f;
  std::memcpy(&module.OutputConfig.Audio[AVSM_AUDIO_DELAY_WORD], &twenty, sizeof twenty);
  ctx.AudioSignalInfo.SamplingFrequency = 48000;
  ctx.AudioSignalInfo.AudioWord5 = 0;
  EXPECT_EQ(avsm_fifo_lag_bytes(&ctx, 40), 48000u * 60 * 4 / 1000);
  gpAVSM = saved;
}

TEST_F(AvsmLipSync, AnAnalogueInstancesSoundLagsItsPictureThroughItsFifo) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = analogue_playing(false);
    locked(1);
    const AVSM_ANALOG_AUDIO_DECODE* pcm = ctx.graph.analog.pcmDecode;
    {
      report(0, 7, 40);
    }
    EXPECT_EQ(lag_of(pcm->hSi), 7680u) << "48 kHz, 16-bit, 40 ms";
    EXPECT_EQ(ctx.OvlDelay.word, 7u);
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 40u);
    EXPECT_EQ(ctx.OvlDelay.fifoLag, 7680u);
    // A stopped chain only takes the lag.
    EXPECT_EQ(avsmtest::names({"HwlSi_Stop", "HwlSi_Start", "HwlApr_Stop", "HwlApr_Start", "HwlSi_SetFifoLag"}),
              (std::vector<std::string>{"HwlSi_SetFifoLag"}));
    expect_in_order(calls(), {{"BCM_GetCachedLockStatus", {0}}, {"HwlSi_SetFifoLag", {word(pcm->hSi), 7680}}});

    // 200 ms is taken; 201 ms, and any report while the signal is not locked, change nothing.
    ctx.AudioSignalInfo.SamplingFrequency = 96000;
    ctx.AudioSignalInfo.AudioWord5 = 3;
    report(0, 8, 200);
    EXPECT_EQ(lag_of(pcm->hSi), 64512u) << "96 kHz, 24-bit, 200 ms, capped";
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 200u);
    steps::clear();
    locked(1);
    {
      report(0, 9, 201);
      locked(0);
      report(0, 9, 100);
    }
    EXPECT_EQ(count("HwlSi_SetFifoLag"), 0u);
    EXPECT_EQ(lag_of(pcm->hSi), 64512u);
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 200u);
    EXPECT_EQ(ctx.OvlDelay.word, 8u);
    // A window nobody is connected to has no delay to follow.
    locked(1);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].connected = 0;
    report(0, 10, 50);
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 200u);
    report(7, 10, 50);
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 200u) << "no such window";
  });
}

TEST_F(AvsmLipSync, ARunningPcmChainIsRestartedAroundTheNewLag) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = analogue_playing(false);
    locked(1);
    AVSM_ANALOG_AUDIO_DECODE* pcm = ctx.graph.analog.pcmDecode;
    pcm->stopped = 0;
    for (const uint32_t delay : {60u, 30u}) {  // growing and shrinking alike
      steps::clear();
      locked(1);
      {
        avsmtest::Watch watch;
        report(0, 1, delay);
      }
      expect_in_order(calls(), {{"HwlSi_Stop", {word(pcm->hSi)}},
                                {"HwlApr_Stop", {word(pcm->hApr)}},
                                {"HwlSi_Stop", {word(pcm->hSiOut)}},
                                {"HwlSi_SetFifoLag", {word(pcm->hSi), 48 * delay * 4}},
                                {"HwlSi_Start", {word(pcm->hSiOut)}},
                                {"HwlApr_Start", {word(pcm->hApr)}},
                                {"HwlSi_Start", {word(pcm->hSi)}}});
      EXPECT_EQ(lag_of(pcm->hSi), 48 * delay * 4);
    }
  });
}

TEST_F(AvsmLipSync, TheSpdifChainIsRestartedOnlyForAShrinkingLag) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = analogue_playing(true);
    AVSM_SPDIF_DECODE* spdif = ctx.graph.analog.spdifDecode;
    spdif->stopped = 0;
    const HWL_HANDLE fifo = gpAVSM->spdifDecode.hSi;
    struct Case {
      uint32_t delay;
      bool restart;
    };
    for (const Case c : {Case{50, false}, Case{80, false}, Case{20, true}, Case{20, false}}) {
      steps::clear();
      locked(1);
      {
        avsmtest::Watch watch;
        report(0, 1, c.delay);
      }
      EXPECT_EQ(count("HwlSi_Stop") == 1, c.restart) << c.delay << " ms";
      if (c.restart) {
        expect_in_order(calls(), {{"HwlSi_Stop", {word(spdif->hSi)}},
                                  {"HwlSi_SetFifoLag", {word(fifo), 48 * c.delay * 4}},
                                  {"HwlSi_Start", {word(spdif->hSi)}}});
      }
      EXPECT_EQ(calls({"HwlSi_SetFifoLag"}).back().words, (std::vector<uint32_t>{word(fifo), 48 * c.delay * 4}));
      EXPECT_EQ(ctx.OvlDelay.Delay_ms, c.delay);
    }
  });
}

TEST_F(AvsmLipSync, CompressedHdmiSoundLagsInTheSpdifFifoRestartingItsPreProcessingToShrink) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = analogue_playing(false);
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_HDMI;
    ctx.AudioSignalInfo.HdmiAudioFlag = 1;
    AVSM_ANALOG_AUDIO_DECODE* pcm = ctx.graph.analog.pcmDecode;
    pcm->stopped = 0;
    const HWL_HANDLE fifo = gpAVSM->spdifDecode.hSi;
    locked(1);
    {
      report(0, 1, 100);
    }
    EXPECT_EQ(avsmtest::names({"HwlSi_Stop", "HwlApr_Stop", "HwlSi_SetFifoLag"}),
              (std::vector<std::string>{"HwlSi_SetFifoLag"}))
        << "a growing lag goes in at once";
    EXPECT_EQ(lag_of(fifo), 19200u);
    steps::clear();
    locked(1);
    {
      report(0, 1, 50);
    }
    expect_in_order(calls(), {{"HwlSi_Stop", {word(fifo)}},
                              {"HwlApr_Stop", {word(pcm->hAprPreProc)}},
                              {"HwlSi_Stop", {word(pcm->hSiOut)}},
                              {"HwlSi_SetFifoLag", {word(fifo), 9600}},
                              {"HwlSi_Start", {word(pcm->hSiOut)}},
                              {"HwlApr_Start", {word(pcm->hAprPreProc)}},
                              {"HwlSi_Start", {word(fifo)}}});
    EXPECT_EQ(lag_of(fifo), 9600u);
    EXPECT_EQ(ctx.OvlDelay.fifoLag, 9600u);
    EXPECT_EQ(count("HwlSi_SetFifoLag"), 1u) << "the PCM FIFO is not the compressed sound's";
  });
}

TEST_F(AvsmLipSync, ADigitalInstanceDelaysItsSoundByItsPresentationTimes) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::show_in_window(0, AVSM_VIDEOOUTPUT_PIP);
    avsmtest::connect_sound(0, true);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[0];
    const AVSM_DIGITAL_AUDIO_DECODE* pcm = ctx.graph.digital.pcmDecode;
    const AVSM_SPDIF_DECODE* spdif = ctx.graph.digital.spdifDecode;
    ctx.spdifMode = 2;
    locked(1);
    {
      report(1, 4, 40);
    }
    uint32_t adc = 0;
    int32_t ap = 0;
    ASSERT_EQ(HwlAdc_GetPtsOffset(pcm->hAdc, &adc), 0);
    ASSERT_EQ(HwlAp_GetPtsOffset(spdif->hAp, &ap), 0);
    EXPECT_EQ(static_cast<int32_t>(adc), -3600) << "40 ms of 90 kHz ticks, later";
    EXPECT_EQ(ap, -3600) << "the S/PDIF processor in compressed pass-through too";
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 40u);
    EXPECT_EQ(ctx.OvlDelay.word, 4u);
    // PCM S/PDIF: the decoder only.
    ctx.spdifMode = 0;
    steps::clear();
    locked(1);
    {
      report(1, 5, 20);
    }
    EXPECT_EQ(avsmtest::names({"HwlAdc_SetPtsOffset", "HwlAp_SetPtsOffset"}),
              (std::vector<std::string>{"HwlAdc_SetPtsOffset"}));
    ASSERT_EQ(HwlAp_GetPtsOffset(spdif->hAp, &ap), 0);
    EXPECT_EQ(ap, -3600);
    // Without its sound connected the delay is still kept.
    ctx.graph.digital.pcmDecode = nullptr;
    steps::clear();
    locked(1);
    {
      report(1, 6, 30);
    }
    EXPECT_EQ(count("HwlAdc_SetPtsOffset"), 0u);
    EXPECT_EQ(ctx.OvlDelay.Delay_ms, 30u);
    EXPECT_EQ(ctx.OvlDelay.word, 6u);
  });
}

TEST_F(AvsmLipSync, FailingCallsAreTracedWithTheirTextsAndTheAdjustmentGoesOn) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = analogue_playing(false);
    ctx.graph.analog.pcmDecode->stopped = 0;
    locked(1);
    avsmtest::fail("HwlApr_Stop", 0x0C000003);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([] { report(0, 1, 40); });
    }
    // (The unconnected chain of the host also refuses its starts, each traced.)
    const std::vector<std::string> lines = avsmtest::failure_lines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines[0].find("KOVA/TMW/AVSM/AVSMCallback:line "), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" HwlApr_Stop(analog->pcmDecode->hApr) FAILED : code=0xC000003 "), std::string::npos)
        << lines[0];
    for (const std::string& line : lines) EXPECT_EQ(line.find("KOVA/TMW/AVSM/AVSMCallback:line "), 0u) << line;
    EXPECT_EQ(count("HwlSi_Start"), 2u) << "the chain started again";
    EXPECT_EQ(lag_of(ctx.graph.analog.pcmDecode->hSi), 7680u);

    avsmtest::fail("HwlI2SO_ResetIRQCounter", 3);
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([] { avsm_reset_i2so_irq_counter(gpAVSM->audioOutput[AUDIOOUTPUT_TV].graph.hI2so); });
    }
    EXPECT_NE(out.find("HwlI2SO_ResetIRQCounter( Instance ) FAILED : code=0x3 "), std::string::npos) << out;
  });
}

}  // namespace
