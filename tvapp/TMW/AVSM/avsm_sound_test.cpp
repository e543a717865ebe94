// The sound controls on the real mixer, S/PDIF transmitter and TV-sound
// decoder of a host machine, with board control's destination mutes and
// path properties seen through the recorded calls: the mute matrix by
// select bit and graph, the S/PDIF unmute's wait in pass-through on the
// manual clock, the volume and its getters, bass and treble refused under an
// equaliser preset, the enhancements' order, the BTSC switch behind the
// decoder's mute and the detections read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

constexpr uint32_t kDigital = 0, kAnalog = 1;
// The instance number sits above the low byte: 0x007 is instance 0 and 0x107 is instance 1. The
// handles the tests expect to be refused change one part of this: 0x005, 0x006, 0x008 and 0x106
// have another low byte, and 0x407 keeps the 7 but names instance 4, past the last one.
constexpr uint32_t kDigitalHandle = 0x007, kAnalogHandle = 0x107;
constexpr uint32_t kPath = 1;  // the instance's own path, apart from path 0 of the speakers

class AvsmSound : public avsmtest::Board {};

AVSM_INSTANCE_CONTEXT& ctx(uint32_t instance) { return gpAVSM->instanceContext[instance]; }

bool spdif_muted() {
  // The 9 is neither answer, so a read that writes nothing can't come out as muted. A failed read
  // is recorded by the expectation, but the function still returns a value.
  uint32_t muted = 9;
  EXPECT_EQ(HwlSPDIF_IsMuted(gpAVSM->spdifOutput.graph.hSpdif, &muted), 0);
  return muted == 1;
}

// Every sleep of the chip library moves the manual clock on by its time.
void clock_sleeper(uint32_t microseconds) { pc::advance(uint64_t{microseconds} * 1000); }

TEST_F(AvsmSound, MutingEverythingOnADigitalInstanceWithoutLineOutSkipsTheLineOutAndItsDestination) {
  in_child([] {
    avsmtest::initialise(kDigital);
    // The first flag leaves out the line-out playback. That absence is what the single mixer call
    // and the untouched line-out record further down rest on.
    avsmtest::connect_playback(kDigital, false, true);
    ctx(kDigital).SourcePath = kPath;
    HWL_HANDLE mixer = ctx(kDigital).graph.digital.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer;
    {
      // The watch lives only for this block, so the recorded calls are those of the one mute and
      // not of the set-up before it.
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_MuteAudio(kDigitalHandle, AVSM_AUDIO_ALL, 1), 0);
    }
    // The speakers are muted on path 0 although the instance is on path 1, while
    // AVSM_AUDIO_DESTINATION_40 follows the instance's SourcePath. With both paths equal a mix-up
    // of the two wouldn't show. The lock and unlock at the ends put the four mutes inside one hold
    // of the module mutex.
    expect_in_order(calls(), {{"VyrCore_MutexLock", {gpAVSM->mutex}},
                              {"BCM_MuteDestination", {0, BCM_DEST_AUDIO_I2S_0}},
                              {"HwlAm_VolumeMute", {word(mixer), DEFAULT_AM_CHANNEL, 1}},
                              {"HwlSPDIF_Mute", {word(gpAVSM->spdifOutput.graph.hSpdif), 1}},
                              {"BCM_MuteDestination", {kPath, AVSM_AUDIO_DESTINATION_40}},
                              {"VyrCore_MutexUnlock", {gpAVSM->mutex}}});
    // Exactly two destinations are muted, so there is no third call for BCM_DEST_AUDIO_I2S_1, the
    // line-out's destination.
    EXPECT_EQ(count("BCM_MuteDestination"), 2u);
    EXPECT_EQ(count("HwlAm_VolumeMute"), 1u) << "no line-out mixer channel";
    EXPECT_TRUE(spdif_muted()) << "the transmitter itself";
    uint32_t muted = 0;
    EXPECT_EQ(BCM_IsMuted(0, BCM_DEST_AUDIO_I2S_0, &muted), 0);
    EXPECT_EQ(muted, 1u) << "board control's speakers";
    EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_TV].muted, 1u);
    EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_TV].destination40Muted, 1u);
    // AVSM_AUDIO_ALL asks for the line-out too, but its stored flag changes only together with a
    // playback that is really there.
    EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].muted, 0u);
    uint32_t word_out = 7;
    EXPECT_EQ(AVSM_GetMute(kDigitalHandle, &word_out), 0);
    EXPECT_EQ(word_out, 1u);
  });
}

TEST_F(AvsmSound, EachSelectBitReachesItsOwnOutputOnEitherGraph) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    for (const uint32_t instance : {kDigital, kAnalog}) {
      avsmtest::connect_playback(instance, true, true);
      ctx(instance).SourcePath = kPath;
    }
    struct Case {
      uint32_t handle, select;
      int32_t mute;
      std::vector<std::string> names;
    };
    // The cases run one after another on the same module state. Select 0 on a good handle succeeds
    // and touches nothing, while the last two handles are refused before an output is reached. The
    // names are the expected board control and chip library calls, in their order.
    const Case cases[] = {
        {kAnalogHandle, AVSM_AUDIO_MAIN, 5, {"BCM_MuteDestination", "HwlAm_VolumeMute"}},
        {kAnalogHandle, AVSM_AUDIO_SPDIF, 1, {"HwlSPDIF_Mute"}},
        {kAnalogHandle, AVSM_AUDIO_SECONDARY, 1, {"BCM_MuteDestination", "HwlAm_VolumeMute"}},
        {kAnalogHandle, AVSM_AUDIO_SUBWOOFER, 0, {"BCM_UnmuteDestination"}},
        {kDigitalHandle, AVSM_AUDIO_SECONDARY, 0, {"BCM_UnmuteDestination", "HwlAm_VolumeMute"}},
        {kDigitalHandle, 0, 1, {}},
        {0x005, AVSM_AUDIO_ALL, 1, {}},
        {0x407, AVSM_AUDIO_ALL, 1, {}},
    };
    for (const Case& c : cases) {
      steps::clear();
      int32_t result = 0;
      {
        avsmtest::Watch watch;
        result = AVSM_MuteAudio(c.handle, c.select, c.mute);
      }
      // The expected result follows from the handle alone: 0x005 and 0x407 answer 4, and select 0
      // still answers 0 because asking for no output isn't an error.
      EXPECT_EQ(result, avsm_is_module_handle(c.handle) && avsm_instance_of(c.handle) < 4 ? 0 : 4);
      std::vector<std::string> got;
      for (const Call& call : calls()) {
        // rfind with position 0 is a test for a prefix. It drops the mutex calls, so the lists in
        // the table hold only what reaches an output.
        if (call.name.rfind("Hwl", 0) == 0 || call.name.rfind("BCM_", 0) == 0) got.push_back(call.name);
      }
      EXPECT_EQ(got, c.names) << "handle " << c.handle << " select " << c.select;
      // The line-out has its own mixer channel, HWL_AM_STREAM_CHANNEL, where the speakers use
      // DEFAULT_AM_CHANNEL. Its board control destination is on path 0, like that of the speakers.
      // Both graphs go through this check: the analogue instance mutes and the digital one unmutes
      // the same shared record.
      if (c.select == AVSM_AUDIO_SECONDARY) {
        const Call mix = calls({"HwlAm_VolumeMute"}).at(0);
        EXPECT_EQ(mix.words[1], HWL_AM_STREAM_CHANNEL);
        EXPECT_EQ(mix.words[2], c.mute ? 1u : 0u);
        EXPECT_EQ(calls({c.mute ? "BCM_MuteDestination" : "BCM_UnmuteDestination"}).at(0).words,
                  (std::vector<uint32_t>{0, BCM_DEST_AUDIO_I2S_1}));
        EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT].muted, c.mute ? 1u : 0u);
      }
      // Unlike the line-out's destination, the subwoofer's is addressed on the instance's own
      // path, so path 1 is expected here and not 0.
      if (c.select == AVSM_AUDIO_SUBWOOFER) {
        EXPECT_EQ(calls({"BCM_UnmuteDestination"}).at(0).words, (std::vector<uint32_t>{kPath, 0x40}));
      }
    }
    // This still shows the first case, whose mute was 5. No later case selects the speakers with
    // an accepted handle, so a new row that does so would change the value expected here.
    EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_TV].muted, 1u) << "a non-zero mute counts as 1";
  });
}

TEST_F(AvsmSound, AnSpdifUnmuteInPassThroughWaits1100MsAndInPcmNone) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::connect_playback(kDigital, false, true);
    // Without this sleeper the manual clock would not show the wait. For the wait of 1100 ms the
    // sleeper must be given 1,100,000 microseconds in total, which it turns into 1,100,000,000 ns;
    // the division by 1,000,000 below gives 1100 again.
    VyrCore_HostSetSleeper(clock_sleeper);
    struct Case {
      uint32_t spdif_mode;
      int32_t mute;
      uint64_t waited_ms;
    };
    // Only mode 2 together with an unmute waits. The other rows change one condition at a time:
    // the mode is 1 or 0, or the call is a mute in mode 2.
    for (const Case c : {Case{2, 0, 1100}, Case{1, 0, 0}, Case{2, 1, 0}, Case{0, 0, 0}}) {
      ctx(kDigital).spdifMode = c.spdif_mode;
      steps::clear();
      const uint64_t before = pc::now_ns();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_MuteAudio(kDigitalHandle, AVSM_AUDIO_SPDIF, c.mute), 0);
      }
      EXPECT_EQ((pc::now_ns() - before) / 1000000, c.waited_ms) << "mode " << c.spdif_mode << " mute " << c.mute;
      // The sleep comes before the transmitter's unmute and inside the mutex, so the output is
      // opened only once the wait is over, and another caller of the module mutex is held up for
      // that time.
      if (c.waited_ms) {
        expect_in_order(calls(), {{"VyrCore_MutexLock", {gpAVSM->mutex}},
                                  {"VyrCore_Sleep", {1100}},
                                  {"HwlSPDIF_Mute", {kAny, 0}},
                                  {"VyrCore_MutexUnlock", {gpAVSM->mutex}}});
      } else {
        EXPECT_EQ(count("VyrCore_Sleep"), 0u);
      }
      // The state is read from the transmitter after each row. The third row mutes it and the
      // fourth opens it again, so both answers occur.
      EXPECT_EQ(spdif_muted(), c.mute != 0);
    }
    VyrCore_HostSetSleeper(nullptr);
  });
}

TEST_F(AvsmSound, TheVolumeIsKeptAndWrittenForTheSpeakersOnly) {
  in_child([] {
    avsmtest::initialise(kDigital);
    ctx(kDigital).SourcePath = kPath;
    avsmtest::stand_in("BCM_SetPathProperty");
    {
      avsmtest::Watch watch;
      // The line-out's volume is accepted with 0 but causes no write. The single write below
      // carries 40 and not 33, which shows that it came from the speakers' call.
      EXPECT_EQ(AVSM_SetVolume(kDigitalHandle, AVSM_AUDIO_SECONDARY, 33), 0);
      EXPECT_EQ(AVSM_SetVolume(kDigitalHandle, AVSM_AUDIO_MAIN, 40), 0);
    }
    const std::vector<Call> writes = calls({"BCM_SetPathProperty"});
    // An assertion and not an expectation, because the next line indexes the first element.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].words, (std::vector<uint32_t>{kPath, KOVA_PROP_AUDIO_VOLUME, 40}));
    // Written with the module mutex held.
    expect_in_order(calls(), {{"VyrCore_MutexLock"}, {"BCM_SetPathProperty"}, {"VyrCore_MutexUnlock"}});
    int32_t volume = 0;
    EXPECT_EQ(AVSM_GetVolume(kDigitalHandle, &volume), 0);
    EXPECT_EQ(volume, 40);
    EXPECT_EQ(AVSM_GetVolume(0x006, &volume), 4);
  });
}

TEST_F(AvsmSound, BassAndTrebleAreRefusedWhileAnEqualiserPresetIsSet) {
  in_child([] {
    avsmtest::initialise(kDigital);
    ctx(kDigital).SourcePath = kPath;
    avsmtest::stand_in("BCM_GetPathProperty");
    avsmtest::stand_in("BCM_SetPathProperty");
    // The refused round comes first. The same two calls then succeed with preset 0, so a refusal
    // leaves nothing behind that would block later settings.
    for (const int32_t preset : {1, 0}) {
      steps::clear();
      // Argument 2, counted from 0, is where the property read hands back its value. The preset is
      // put there for both setters to find.
      steps::output("BCM_GetPathProperty", 2, &preset, sizeof preset);
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetBass(kDigitalHandle, 12), preset ? 1 : 0);
        EXPECT_EQ(AVSM_SetTreble(kDigitalHandle, -3), preset ? 1 : 0);
      }
      EXPECT_EQ(calls({"BCM_GetPathProperty"}).at(0).words.at(1), KOVA_PROP_AUDIO_EQUALIZER_PRESET);
      const std::vector<Call> writes = calls({"BCM_SetPathProperty"});
      if (preset) {
        EXPECT_TRUE(writes.empty()) << "nothing written";
      } else {
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].words, (std::vector<uint32_t>{kPath, KOVA_PROP_AUDIO_BASS, 12}));
        // The property value travels as an unsigned word, so a treble of -3 is recorded as
        // 0xFFFFFFFD.
        EXPECT_EQ(writes[1].words, (std::vector<uint32_t>{kPath, KOVA_PROP_AUDIO_TREBLE, static_cast<uint32_t>(-3)}));
      }
    }
  });
}

TEST_F(AvsmSound, TheOtherSoundPropertiesAreWrittenAfterTheMutexIsReleasedTheEnhancementSwitchedOffFirst) {
  in_child([] {
    avsmtest::initialise(kDigital);
    ctx(kDigital).SourcePath = kPath;
    avsmtest::stand_in("BCM_SetPathProperty");
    using Words = std::vector<std::vector<uint32_t>>;
    struct Case {
      std::function<int32_t()> call;
      Words writes;
    };
    // Kind 1 writes 0 to property 7 and then 1 to property 8; kind 2 does the reverse. Switching
    // off first means the two are not on together during a change. A kind outside these two, such
    // as 7, clears both. The levelling is reduced to a switch, so 9 is written as 1, while balance
    // and preset go through unchanged.
    const Case cases[] = {
        {[] { return AVSM_SetAdvancedAudio(kDigitalHandle, 1); }, {{kPath, 7, 0}, {kPath, 8, 1}}},
        {[] { return AVSM_SetAdvancedAudio(kDigitalHandle, 2); }, {{kPath, 8, 0}, {kPath, 7, 1}}},
        {[] { return AVSM_SetAdvancedAudio(kDigitalHandle, 7); }, {{kPath, 7, 0}, {kPath, 8, 0}}},
        {[] { return AVSM_SetBalance(kDigitalHandle, -10); }, {{kPath, 5, static_cast<uint32_t>(-10)}}},
        {[] { return AVSM_SetEqualizerPreset(kDigitalHandle, 3); }, {{kPath, 6, 3}}},
        {[] { return AVSM_SetVolumeLevelling(kDigitalHandle, 9); }, {{kPath, 9, 1}}},
        {[] { return AVSM_SetVolumeLevelling(kDigitalHandle, 0); }, {{kPath, 9, 0}}},
        {[] { return AVSM_SetAdvancedAudio(0x106, 1); }, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
      steps::clear();
      int32_t result = 0;
      {
        avsmtest::Watch watch;
        result = cases[i].call();
      }
      // Only the last row has a refused handle, so a new row belongs before it.
      EXPECT_EQ(result, i + 1 == std::size(cases) ? 4 : 0) << "case " << i;
      Words writes;
      for (const Call& c : calls({"BCM_SetPathProperty"})) writes.push_back(c.words);
      EXPECT_EQ(writes, cases[i].writes) << "case " << i;
      if (!cases[i].writes.empty()) {
        // These writes follow the unlock, while the volume is written before it. Moving either one
        // changes what the module mutex protects during the property write.
        expect_in_order(calls(), {{"VyrCore_MutexUnlock", {gpAVSM->mutex}}, {"BCM_SetPathProperty"}});
      }
    }
  });
}

TEST_F(AvsmSound, TheSpdifEnableIsOnlyKept) {
  in_child([] {
    avsmtest::initialise(kDigital);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_EnableSPDIF(kDigitalHandle, 1), 0);
    }
    EXPECT_EQ(ctx(kDigital).spdifEnabled, 1u);
    // The flag is stored in the instance and nothing is asked of the chip library, so the
    // transmitter doesn't change at this point.
    EXPECT_TRUE(avsmtest::calls_of("Hwl").empty());
    EXPECT_EQ(AVSM_EnableSPDIF(0x008, 0), 4);
  });
}

TEST_F(AvsmSound, ABtscChangeSwitchesTheDecoderBehindItsMuteButTheFirstSettingDoesNot) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    // The sound has to be connected first: it gives the instance the pcmDecode from which the
    // decoder handle is taken on the next line.
    avsmtest::connect_sound(kAnalog, false);
    HWL_HANDLE aadc = ctx(kAnalog).graph.analog.pcmDecode->hAadc;
    struct Case {
      uint32_t mode;
      bool muted_switch;
      uint32_t aadc_mode;
    };
    // Each row is compared with the mode the row before it left. Setting 2 is the first and needs
    // no mute, 2 to 4 is a change, and 4 to 4 writes the mode again without muting. From 1 to 9
    // counts as a change although both give decoder mode 0, because the requested mode is compared
    // and not the decoder's.
    for (const Case c : {Case{2, false, 3}, Case{4, true, 1}, Case{4, false, 1}, Case{1, true, 0}, Case{9, true, 0}}) {
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetBtscMode(kAnalogHandle, c.mode), 0);
      }
      std::vector<std::vector<uint32_t>> got;
      for (const Call& call : avsmtest::calls_of("HwlAadc_")) got.push_back(call.words);
      const std::vector<uint32_t> set{word(aadc), c.aadc_mode};
      if (c.muted_switch) {
        EXPECT_EQ(got, (std::vector<std::vector<uint32_t>>{
                           {word(aadc), 1, HWL_AADC_MUTE_ON}, set, {word(aadc), 0, HWL_AADC_MUTE_OFF}}))
            << "mode " << c.mode;
      } else {
        EXPECT_EQ(got, (std::vector<std::vector<uint32_t>>{set})) << "mode " << c.mode;
      }
      // The requested mode is kept as it came, even 9, which the decoder sees as 0.
      EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_TV].btscMode, c.mode);
    }
    // A digital instance is left alone.
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetBtscMode(kDigitalHandle, 2), 0);
    }
    EXPECT_TRUE(avsmtest::calls_of("HwlAadc_").empty());
    EXPECT_EQ(gpAVSM->audioOutput[AUDIOOUTPUT_TV].btscMode, 9u);
  });
}

TEST_F(AvsmSound, TheBtscDetectionsGiveMonoStereoAndTheSecondProgrammeAndADigitalInstanceAnswers15) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::connect_sound(kAnalog, false);
    uint32_t status = 0;
    EXPECT_EQ(AVSM_GetBtscMode(kDigitalHandle, &status), 15);
    EXPECT_EQ(status, 1u) << "the flag word stays mono";
    // Cleared so that the 1 expected below must come from the refused call itself.
    status = 0;
    EXPECT_EQ(AVSM_GetBtscMode(0x106, &status), 4);
    EXPECT_EQ(status, 1u) << "set before the handle is looked at";
    // Every detection present: stereo and the second programme.
    avsmtest::stand_in("HwlAadc_GetConfig");
    // One value answers all four reads. With 1 the result is 6, the flags 2 and 4 together without
    // the mono flag 1; with 0 only mono is left.
    for (const uint32_t detected : {1u, 0u}) {
      steps::clear();
      steps::output("HwlAadc_GetConfig", 2, &detected, sizeof detected);
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_GetBtscMode(kAnalogHandle, &status), 0);
      }
      EXPECT_EQ(status, detected ? 6u : 1u);
      std::vector<uint32_t> options;
      for (const Call& c : calls({"HwlAadc_GetConfig"})) options.push_back(c.words.at(1));
      EXPECT_EQ(options, (std::vector<uint32_t>{8, 9, 10, 11}));
      // The detections are read after the mutex is released, so the module stays usable for others
      // during the four reads.
      expect_in_order(calls(), {{"VyrCore_MutexUnlock", {gpAVSM->mutex}}, {"HwlAadc_GetConfig"}});
    }
    // Failed reads count as not detected, each with its failure line.
    avsmtest::reset();
    avsmtest::fail("HwlAadc_GetConfig", 0x7, -1);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([&] { EXPECT_EQ(AVSM_GetBtscMode(kAnalogHandle, &status), 0); });
    }
    EXPECT_EQ(status, 1u);
    const std::vector<std::string> lines = avsmtest::failure_lines(out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(
        lines[0].find("HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_SC1, &aadcConfigOption[3]) FAILED : code=0x7"),
        std::string::npos)
        << lines[0];
    // The reads fill the array from its end: the first, SC1, goes to element 3 and the last, SAP,
    // to element 0.
    EXPECT_NE(lines[3].find("HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_SAP, &aadcConfigOption[0])"),
              std::string::npos);
  });
}

}  // namespace
