// The sound entries: the mute word and its two roads (the music player and
// the speakers' outputs for the media sources, the streaming agent for the
// others), the preset lock of treble and bass, the S/PDIF format, the
// speakers, and the readiness and null guards.
#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/settings_api_board_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"

namespace {

using qetest::last_words;
using Words = std::vector<uint32_t>;

class SoundApi : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    settingstest::reset();
  }
};

TEST_F(SoundApi, AnyNonZeroMuteMutesAndAValueAboveOneAnswersTwo) {
  started_awake();
  const struct {
    int32_t source_type;
    uint32_t mute;
    int32_t result;
  } cases[] = {
      {1, 2, TMW_INVALID_ARGUMENT}, {1, 1, TMW_OK}, {1, 0, TMW_OK}, {7, 2, TMW_INVALID_ARGUMENT}, {8, 0, TMW_OK}};
  for (const auto& c : cases) {
    steps::clear();
    settingstest::set_source_type(0, c.source_type);
    EXPECT_EQ(TMW_SetMute(c.mute), c.result) << c.source_type << " " << c.mute;
    const uint32_t on = c.mute ? 1 : 0;
    if (c.source_type == 1) {
      EXPECT_EQ(last_words("streaming_agent_mute_audio"), (Words{0, 3, 1, on}));
      EXPECT_EQ(steps::count("mp3_SetMute"), 0u);
    } else {
      EXPECT_EQ(last_words("mp3_SetMute"), (Words{on}));
      EXPECT_EQ(last_words(on ? "BCM_MuteDestination" : "BCM_UnmuteDestination"), (Words{0, 24}));
      EXPECT_EQ(last_words("streaming_agent_set_mute_state"), (Words{on}));
      EXPECT_EQ(steps::count("streaming_agent_mute_audio"), 0u);
    }
    uint32_t got = 99;
    EXPECT_EQ(TMW_GetMute(&got), TMW_OK);
    EXPECT_EQ(got, c.mute) << "the word keeps the value given";
  }
}

TEST_F(SoundApi, AFailedMuteKeepsTheWordAndTheCaptionsFollowOnlyInMuteMode) {
  started_awake();
  settingstest::set_source_type(0, 1);
  apitest::set_word(24, 2);  // captions while muted
  ASSERT_EQ(TMW_SetMute(1), TMW_OK);
  EXPECT_EQ(last_words("cc_agent_update_render_state"), (Words{0, 2}));
  steps::answer_once("streaming_agent_mute_audio", 42);
  EXPECT_EQ(TMW_SetMute(0), 6) << "the agent's code, mapped";
  uint32_t got = 0;
  TMW_GetMute(&got);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(steps::count("cc_agent_update_render_state"), 1u);
  apitest::set_word(24, 1);
  ASSERT_EQ(TMW_SetMute(0), TMW_OK);
  EXPECT_EQ(steps::count("cc_agent_update_render_state"), 1u);
}

TEST_F(SoundApi, TrebleAndBassAreLockedByASoundPresetWhileVolumeAndBalanceAct) {
  started_awake();
  settingstest::set_source_type(0, 1);
  steps::answer("streaming_agent_get_sound_preset", 3);
  EXPECT_EQ(TMW_SetTreble(5), TMW_SOUND_PRESET_LOCKED);
  EXPECT_EQ(TMW_SetBass(-5), TMW_SOUND_PRESET_LOCKED);
  EXPECT_EQ(steps::count("streaming_agent_set_treble") + steps::count("streaming_agent_set_bass"), 0u);
  EXPECT_EQ(TMW_SetVolume(30), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_volume"), (Words{30, 1}));
  EXPECT_EQ(TMW_SetBalance(-4), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_balance"), (Words{static_cast<uint32_t>(-4)}));
  steps::answer("streaming_agent_get_sound_preset", 0);
  EXPECT_EQ(TMW_SetTreble(5), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_treble"), (Words{5}));
}

TEST_F(SoundApi, OnAMediaSourceTheSettersWriteTheFocusPathsPropertiesThatTheGettersRead) {
  started_awake();
  settingstest::set_source_type(0, 7);
  steps::answer("streaming_agent_get_audio_focus", 1);
  ASSERT_EQ(TMW_SetBalance(-7), TMW_OK);
  ASSERT_EQ(TMW_SetTreble(3), TMW_OK);
  ASSERT_EQ(TMW_SetBass(-2), TMW_OK);
  ASSERT_EQ(TMW_SetAutoVolumeLevel(1), TMW_OK);
  EXPECT_EQ(steps::count("streaming_agent_set_balance") + steps::count("streaming_agent_set_treble") +
                steps::count("streaming_agent_set_bass") + steps::count("streaming_agent_set_volume_levelling"),
            0u);
  int32_t balance = 0, treble = 0, bass = 0;
  uint32_t level = 0;
  EXPECT_EQ(TMW_GetBalance(&balance), TMW_OK);
  EXPECT_EQ(TMW_GetTreble(&treble), TMW_OK);
  EXPECT_EQ(TMW_GetBass(&bass), TMW_OK);
  EXPECT_EQ(TMW_GetAutoVolumeLevel(&level), TMW_OK);
  EXPECT_EQ(balance, -7);
  EXPECT_EQ(treble, 3);
  EXPECT_EQ(bass, -2);
  EXPECT_EQ(level, 1u);
  int32_t stored = 0;
  EXPECT_TRUE(settingstest::stored_property(1, KOVA_PROP_AUDIO_BALANCE, &stored)) << "the focus path's board path";
  // The volume goes through the streaming agent even for media.
  ASSERT_EQ(TMW_SetVolume(12), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_volume"), (Words{12, 1}));
  // A board failure is mapped.
  steps::answer_once("BCM_SetPathProperty", 2);
  EXPECT_EQ(TMW_SetBalance(1), TMW_NOT_AVAILABLE);
}

TEST_F(SoundApi, SpdifFormatIsCheckedFirstAndTheSecondMediaSourceOnlyStoresIt) {
  EXPECT_EQ(TMW_SetSpdifMode(2), TMW_INVALID_ARGUMENT) << "before the readiness test";
  EXPECT_EQ(TMW_SetSpdifMode(1), TMW_NOT_READY);
  started_awake();
  settingstest::set_source_type(0, 1);
  steps::answer("streaming_agent_get_audio_focus", 1);
  ASSERT_EQ(TMW_SetSpdifMode(1), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_spdif_mode"), (Words{1, 1}));
  EXPECT_EQ(apitest::word(4), 1);
  settingstest::set_source_type(0, 8);
  steps::clear();
  ASSERT_EQ(TMW_SetSpdifMode(0), TMW_OK);
  EXPECT_EQ(steps::count("streaming_agent_set_spdif_mode"), 0u);
  EXPECT_EQ(apitest::word(4), 0);
  uint32_t format = 9;
  EXPECT_EQ(TMW_GetSpdifMode(&format), TMW_OK);
  EXPECT_EQ(format, 0u);
}

TEST_F(SoundApi, SpeakersGoByTheFocusPathNumberAndAnswerZeroWhateverTheBoardSays) {
  EXPECT_EQ(TMW_SetSpeakerState(1), TMW_NOT_READY) << "before TMW_Init";
  started_awake();
  EXPECT_EQ(TMW_SetSpeakerState(2), TMW_INVALID_ARGUMENT);
  steps::answer("streaming_agent_get_audio_focus", 1);
  steps::answer_once("BCM_SetPathProperty", 3);
  EXPECT_EQ(TMW_SetSpeakerState(1), TMW_OK);
  EXPECT_EQ(last_words("BCM_SetPathProperty"), (Words{1, KOVA_PROP_SPEAKER_STATE, 1}));
  ASSERT_EQ(TMW_SetSpeakerState(0), TMW_OK);
  uint32_t state = 7;
  EXPECT_EQ(TMW_GetSpeakerState(&state), TMW_OK);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(TMW_GetSpeakerState(nullptr), TMW_INVALID_ARGUMENT);
}

TEST_F(SoundApi, GettersInStandbyAnswerFourAndLeaveTheOutValue) {
  started_in_standby();
  int32_t volume = 55;
  EXPECT_EQ(TMW_GetVolume(&volume), TMW_NOT_READY);
  EXPECT_EQ(volume, 55);
  EXPECT_EQ(steps::count("BCM_GetPathProperty"), 0u);
  EXPECT_EQ(TMW_SetVolume(3), TMW_NOT_READY);
  EXPECT_EQ(TMW_GetVolume(nullptr), TMW_NOT_READY) << "ready first";
  EXPECT_EQ(TMW_GetAutoVolumeLevel(nullptr), TMW_INVALID_ARGUMENT) << "null first";
  standby_agent_standby();
  settingstest::set_property(0, KOVA_PROP_AUDIO_VOLUME, 40);
  EXPECT_EQ(TMW_GetVolume(&volume), TMW_OK);
  EXPECT_EQ(volume, 40);
}

}  // namespace
