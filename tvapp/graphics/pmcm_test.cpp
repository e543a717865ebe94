// The composition manager's caption environment (the hand-over of the
// caption renderer's list per instance) and the visibility kept per
// render-surface slot, with the refusal of a slot key or an instance that
// names nothing.
#include <gtest/gtest.h>

#include <array>

#include "tvapp/graphics/pmcm.h"

namespace {

constexpr uint32_t kInstance0 = 0x000C;
constexpr uint32_t kInstance1 = 0x010C;

TEST(PmcmCaptionEnvironment, NewNodesJoinAndTheOldOnesLeave) {
  std::array<PmcmEnvNode, 4> nodes{};
  nodes[0].next = &nodes[1];
  nodes[2].next = &nodes[3];
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &nodes[0]), 0);
  EXPECT_EQ(nodes[0].inEnvironment, 1u);
  EXPECT_EQ(nodes[1].inEnvironment, 1u);
  EXPECT_EQ(nodes[2].inEnvironment, 0u);

  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &nodes[2]), 0);
  EXPECT_EQ(nodes[0].inEnvironment, 0u);
  EXPECT_EQ(nodes[1].inEnvironment, 0u);
  EXPECT_EQ(nodes[2].inEnvironment, 1u);
  EXPECT_EQ(nodes[3].inEnvironment, 1u);
  PmcmEnvNode* got = nullptr;
  ASSERT_EQ(PMCM_GetCompEnv(kInstance0, &got), 0);
  EXPECT_EQ(got, &nodes[2]);
  EXPECT_EQ(nodes[2].next, &nodes[3]) << "the links stay the renderer's";

  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, nullptr), 0) << "an empty list";
  EXPECT_EQ(nodes[2].inEnvironment, 0u);
  EXPECT_EQ(nodes[3].inEnvironment, 0u);
  ASSERT_EQ(PMCM_GetCompEnv(kInstance0, &got), 0);
  EXPECT_EQ(got, nullptr);
}

TEST(PmcmCaptionEnvironment, EachInstanceKeepsItsOwnListAndAMissingOneIsRefused) {
  PmcmEnvNode a{}, b{};
  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, &a), 0);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance1 | 0xFF, &b), 0) << "the low byte is not checked";
  EXPECT_EQ(a.inEnvironment, 1u) << "instance 1's hand-over leaves instance 0's list";
  PmcmEnvNode* got = nullptr;
  ASSERT_EQ(PMCM_GetCompEnv(kInstance1, &got), 0);
  EXPECT_EQ(got, &b);

  PmcmEnvNode c{};
  EXPECT_EQ(PMCM_SetCompEnv(0x030C, &c), PMCM_REFUSED) << "instances 0 to 2 exist";
  EXPECT_EQ(PMCM_SetCompEnv(0xFF0C, &c), PMCM_REFUSED);
  EXPECT_EQ(c.inEnvironment, 0u);
  got = &c;
  EXPECT_EQ(PMCM_GetCompEnv(0x030C, &got), PMCM_REFUSED);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(PMCM_GetCompEnv(kInstance0, nullptr), PMCM_REFUSED);

  ASSERT_EQ(PMCM_SetCompEnv(kInstance0, nullptr), 0);
  ASSERT_EQ(PMCM_SetCompEnv(kInstance1, nullptr), 0);
  EXPECT_EQ(a.inEnvironment, 0u);
  EXPECT_EQ(b.inEnvironment, 0u);
}

TEST(PmcmVisibility, EachSlotKeepsItsFlagByTheKeysLowHalf) {
  for (uint32_t slot = 0; slot < 4; ++slot) {
    ASSERT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, 0xB00B0000 + slot, slot & 1), 0);
  }
  for (uint32_t slot = 0; slot < 4; ++slot) {
    uint32_t visible = 7;
    ASSERT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, 0xB00B0000 + slot, &visible), 0);
    EXPECT_EQ(visible, slot & 1) << "slot " << slot;
  }
  uint32_t visible = 7;
  ASSERT_EQ(PMCM_GetSurfaceVisibleState(kInstance1, 3, &visible), 0) << "only the low 16 bits name the slot";
  EXPECT_EQ(visible, 1u);
}

TEST(PmcmVisibility, AKeyNamingNoSlotIsRefusedAndTouchesNothing) {
  ASSERT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, 0xB00B0000, 1), 0);
  for (const uint32_t key : {0x0000FFFFu, 0xFFFFFFFFu, 0xB00B0004u}) {
    EXPECT_EQ(PMCM_SetSurfaceVisibleState(kInstance0, key, 0), PMCM_REFUSED) << std::hex << key;
    uint32_t visible = 7;
    EXPECT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, key, &visible), PMCM_REFUSED) << std::hex << key;
    EXPECT_EQ(visible, 0u) << "the out-value is cleared";
  }
  uint32_t visible = 0;
  ASSERT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, 0xB00B0000, &visible), 0);
  EXPECT_EQ(visible, 1u) << "no refused call wrote into the table";
  EXPECT_EQ(PMCM_GetSurfaceVisibleState(kInstance0, 0xB00B0000, nullptr), PMCM_REFUSED);
}

}  // namespace
