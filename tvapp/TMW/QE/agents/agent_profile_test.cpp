// The source profile from board control's sources: roles, instance counts,
// jack records with their capability flags and reception settings, and the
// tuner jacks' round-robin PSIP instances.
#include "tvapp/TMW/QE/agents/agent_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "tvapp/TMW/QE/testing/qe_testing.h"

namespace {

using qetest::plain_input;
using qetest::tuner_input;

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { steps::clear(); }
  void TearDown() override {
    qe_board_reset_sources();
    steps::clear();
  }
  static std::vector<uint32_t> counts() {
    const uint32_t* c = profile_agent_get_instance_counts();
    return std::vector<uint32_t>(c, c + PROFILE_COUNTS);
  }
};

TEST_F(Profile, ATunerACompositeAndAMediaInputOnTwoOutputs) {
  qetest::set_board({tuner_input(), plain_input(BCM_INPUT_KIND_COMPOSITE), plain_input(BCM_INPUT_KIND_USB)});
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  EXPECT_EQ(profile_agent_get_num_paths(), 2u);
  EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 2, 1, 1, 2, 1, 1}));
  EXPECT_EQ(profile_agent_get_tuner_source(), 0);
  EXPECT_EQ(profile_agent_get_media_source(), 2);
  EXPECT_EQ(profile_agent_get_aux_source(), 3) << "one past the board's sources";
  EXPECT_EQ(profile_agent_get_num_sources(), 4);
  EXPECT_EQ(profile_agent_get_null_source(), 14);
  EXPECT_EQ(profile_agent_map_source(3), 2) << "the auxiliary source is the media input again";
  EXPECT_EQ(profile_agent_map_source(1), 1);

  const ProfileInputJack* jacks = profile_input_jacks();
  // The tuner: 0xF0 | (port kind 1 + 1), bit 8 for port word 2 = 2, bits 9
  // to 17 for the non-zero words 3 to 11 (1, 1, 0, 0, 1, 1, 1, 1, 0).
  EXPECT_EQ(jacks[0].flags, 0xF2u | 0x100u | 0x200u | 0x400u | 0x2000u | 0x4000u | 0x8000u | 0x10000u);
  EXPECT_EQ(jacks[0].kind, PROFILE_JACK_KIND_TUNER);
  EXPECT_EQ(jacks[0].jack, 1u);
  ASSERT_NE(jacks[0].sourceSettings, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(jacks[0].sourceSettings->words, jacks[0].sourceSettings->words + 11),
            (std::vector<uint32_t>{1, 1, 0, 0, 1, 1, 1, 1, 0, 8, 2}));
  EXPECT_GE(jacks[0].tunerIndex, 0);
  // The composite input: 0xC1, no settings, no PSIP instance.
  EXPECT_EQ(jacks[1].flags, 0xC1u);
  EXPECT_EQ(jacks[1].kind, PROFILE_JACK_KIND_OTHER);
  EXPECT_EQ(jacks[1].sourceSettings, nullptr);
  EXPECT_EQ(jacks[1].jack, 2u);
  EXPECT_EQ(jacks[1].tunerIndex, -1);
  // The media input has no flags; the rest of the table stays zeros.
  EXPECT_EQ(jacks[2].flags, 0u);
  EXPECT_EQ(jacks[2].kind, PROFILE_JACK_KIND_OTHER);
  EXPECT_EQ(jacks[3].jack, 0u);
  EXPECT_EQ(jacks[PROFILE_MAX_JACKS - 1].kind, 0u);
}

TEST_F(Profile, WithoutAMediaInputNoSourceIdMatchesTheMediaRoles) {
  qetest::set_board(
      {plain_input(BCM_INPUT_KIND_HDMI), tuner_input(BCM_INPUT_KIND_TUNER_1), plain_input(BCM_INPUT_KIND_VGA)}, 1);
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  EXPECT_EQ(profile_agent_get_tuner_source(), 1);
  EXPECT_EQ(profile_agent_get_media_source(), 3);
  EXPECT_EQ(profile_agent_get_aux_source(), 3);
  EXPECT_EQ(profile_agent_get_num_sources(), 3);
  EXPECT_EQ(profile_agent_map_source(3), 3);
  // A type-1 tuner is no "other" input; one output caps the counts.
  EXPECT_EQ(counts(), (std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1}));
  const ProfileInputJack* jacks = profile_input_jacks();
  EXPECT_EQ(jacks[1].flags & 0xFFu, 0x30u | 2u);
  EXPECT_EQ(jacks[1].sourceSettings->words[9], 8u) << "bit 8 and port kind 1";
  EXPECT_EQ(jacks[1].tunerIndex, 0) << "one PSIP instance";
}

TEST_F(Profile, InputTypesZeroAndEightGiveAPlainJack) {
  InputConfig odd = tuner_input(0);
  qetest::set_board({odd, plain_input(BCM_INPUT_KIND_SCART), plain_input(BCM_INPUT_KIND_COMPONENT)});
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  const ProfileInputJack* jacks = profile_input_jacks();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(jacks[i].flags, 0u) << i;
    EXPECT_EQ(jacks[i].kind, PROFILE_JACK_KIND_OTHER) << i;
    EXPECT_EQ(jacks[i].sourceSettings, nullptr) << i;
    EXPECT_EQ(jacks[i].tunerIndex, -1) << i;
  }
  EXPECT_EQ(jacks[2].flags, 0xC1u);
  EXPECT_EQ(counts()[PROFILE_AVSM_ANALOG], 2u) << "others, at most the paths";
  EXPECT_EQ(counts()[PROFILE_PSIP], 0u);
}

TEST_F(Profile, ReceptionSettingsWithoutBit8AndATunerOfAnotherPortKind) {
  InputConfig t = tuner_input();
  t.InputPortConfig[0] = 3;  // port kind 3
  t.InputPortConfig[1] = 0;  // no bit 8
  qetest::set_board({t});
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  const ProfileInputJack& jack = profile_input_jacks()[0];
  EXPECT_EQ(jack.flags & 0x1FFu, 0xF4u);
  EXPECT_EQ(jack.sourceSettings->words[9], 2u);
  EXPECT_EQ(jack.sourceSettings->words[10], 2u) << "bit 4 is set for every tuner";
}

// The round-robin counter lives for the process, as a new process starts
// it: at 0.
TEST_F(Profile, ThreeTunerJacksShareTheTwoPsipInstancesInTurn) {
  qetest::set_board({tuner_input(), tuner_input(BCM_INPUT_KIND_TUNER_1), tuner_input()});
  profile_agent_HostForget();
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  EXPECT_EQ(profile_agent_get_instance_counts()[PROFILE_PSIP], 2u);
  const ProfileInputJack* j = profile_input_jacks();
  EXPECT_EQ((std::vector<int32_t>{j[0].tunerIndex, j[1].tunerIndex, j[2].tunerIndex}), (std::vector<int32_t>{0, 1, 0}));
  // A second profile continues the count.
  ASSERT_EQ(profile_agent_init(0x000E), 0);
  EXPECT_EQ((std::vector<int32_t>{j[0].tunerIndex, j[1].tunerIndex, j[2].tunerIndex}), (std::vector<int32_t>{1, 0, 1}));
}

}  // namespace
