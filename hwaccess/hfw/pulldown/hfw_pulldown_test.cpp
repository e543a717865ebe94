// The pulldown analyser on a host machine: each field's counters come from
// the chip model's pulldown block, the analyser reads them through the
// register aperture and logs what it read and the pairing it chose.
#include "hwaccess/hfw/pulldown/hfw_pulldown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/pulldown_model.h"
#include "platform/kernel/hostkernel.h"

namespace {

using Bins = std::array<int32_t, 4>;

// Register index of each set's first counter (counter k at 0x6300 + 4k).
uint32_t first_counter(uint32_t set) { return (HFW_PD_SET_REG[set] - chip::pulldown::kPulldownCounterFirst) / 4; }

// Gives each test its own machine, a zeroed analyser state and default tuning words. Tests feed
// synthetic fields through field(), which runs the whole analyser, and then read the state record
// directly.
class Pulldown : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<vyrtest::TestMachine>();
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    hkdtest::event_tap_start();
    // A non-zero filling shows which words the initialisation leaves alone. The reset request is
    // one of them, so it is cleared below; left at this pattern it would block 2:2 detection.
    std::memset(&params_, 0xA5, sizeof params_);
    ASSERT_EQ(InitPulldownParams(dev(), HFW_VE_1, &state_, &params_), HFW_PD_OK);
    params_.word[HFW_PD_RESET_REQUEST] = 0;
    ASSERT_EQ(InitPulldownRegs(dev(), HFW_VE_1), HFW_PD_OK);
  }
  void TearDown() override {
    // Released in the opposite order of SetUp, the cpu before the machine.
    cpu_.reset();
    machine_.reset();
  }
  tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }

  // One field: sets A, B and C, the others zero; then the analyser.
  void field(Bins a, Bins b, Bins c, uint32_t still_motion = 0) {
    chip::pulldown::PulldownField f = {};
    for (uint32_t k = 0; k < 4; ++k) {
      // Counters are placed by register index: set A at 0x6360 starts at (0x6360 - 0x6300) / 4 =
      // 24, set B at 12 and set C at 0.
      f.counter[first_counter(PD_SET_A) + k] = static_cast<uint32_t>(a[k]);
      f.counter[first_counter(PD_SET_B) + k] = static_cast<uint32_t>(b[k]);
      f.counter[first_counter(PD_SET_C) + k] = static_cast<uint32_t>(c[k]);
    }
    f.still_motion = still_motion;
    chip::pulldown::set_field(f);
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on and is marked
    // as failed.
    ASSERT_EQ(PulldownGlobalDataAnalyzer(dev(), HFW_VE_1, &state_, &params_), HFW_PD_OK);
  }
  // A field with motion everywhere, and a repeated field.
  void motion() { field({5000, 5000, 5000, 5000}, {3000, 1000, 500, 200}, {3000, 1000, 500, 200}); }
  // SA is 10 against 20000 for a moving field, so it is far below a quarter of the recent maximum
  // and both the lock and the repeat test accept it.
  void repeat() { field({10, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}); }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
  M450CDStruct state_ = {};
  M450CDParamsStruct params_ = {};
};

TEST_F(Pulldown, EveryOperationServesEngineOneOnly) {
  HFW_PD_WINDOW w = {0, 474, 714, 0};
  // The pointers passed here are valid, so the engine number alone causes the refusal. The null
  // cases follow with engine 1, where the pointer check is reached.
  for (uint32_t engine : {0u, 2u, 3u}) {
    SCOPED_TRACE(engine);
    EXPECT_EQ(InitPulldownParams(dev(), engine, &state_, &params_), HFW_PD_BAD_ENGINE);
    EXPECT_EQ(InitPulldownRegs(dev(), engine), HFW_PD_BAD_ENGINE);
    EXPECT_EQ(SetPulldownWindow(dev(), engine, &w), HFW_PD_BAD_ENGINE);
    EXPECT_EQ(PulldownGlobalDataAnalyzer(dev(), engine, &state_, &params_), HFW_PD_BAD_ENGINE);
    EXPECT_EQ(PulldownStaticDetect(dev(), engine, &state_), HFW_PD_BAD_ENGINE);
  }
  EXPECT_EQ(InitPulldownParams(dev(), HFW_VE_1, nullptr, &params_), HFW_PD_NULL);
  EXPECT_EQ(InitPulldownParams(dev(), HFW_VE_1, &state_, nullptr), HFW_PD_NULL);
  EXPECT_EQ(SetPulldownWindow(dev(), HFW_VE_1, nullptr), HFW_PD_NULL);
  EXPECT_EQ(PulldownGlobalDataAnalyzer(dev(), HFW_VE_1, nullptr, &params_), HFW_PD_NULL);
  EXPECT_EQ(PulldownGlobalDataAnalyzer(dev(), HFW_VE_1, &state_, nullptr), HFW_PD_NULL);
  EXPECT_EQ(PulldownStaticDetect(dev(), HFW_VE_1, nullptr), HFW_PD_NULL);
}

TEST_F(Pulldown, InitialisationWritesTheDefaultsAndLeavesTheCallersWords) {
  M450CDParamsStruct p;
  std::memset(&p, 0x5A, sizeof p);
  M450CDStruct st;
  // Filled with a pattern first, so that the comparison with zeros proves the clearing.
  std::memset(&st, 0x77, sizeof st);
  ASSERT_EQ(InitPulldownParams(dev(), HFW_VE_1, &st, &p), HFW_PD_OK);
  const std::vector<uint8_t> zero(sizeof st, 0);
  EXPECT_EQ(std::memcmp(&st, zero.data(), sizeof st), 0) << "the state starts zeroed";
  const struct {
    uint32_t word;
    int32_t value;
  } defaults[] = {{0, 280},    {3, 20},    {4, 2000},  {11, 25}, {12, 2000},    {17, 50},    {18, 256},
                  {19, 20},    {22, 5000}, {25, 100},  {29, 6},  {32, 2097152}, {33, 512},   {35, 3},
                  {42, 45000}, {48, 0},    {51, 1023}, {55, 70}, {59, 2097151}, {63, 19600}, {67, 1}};
  for (const auto& d : defaults) EXPECT_EQ(p.word[d.word], d.value) << "word " << d.word;
  // These are the words marked to be kept; each still holds the four filling bytes.
  for (uint32_t w : {52u, 56u, 60u, 64u, 68u, 69u}) EXPECT_EQ(p.word[w], 0x5A5A5A5A) << "word " << w << " kept";
}

TEST_F(Pulldown, TheRegisterTableAndTheWindow) {
  // Preset to ones so that bits outside a written field show up as untouched. 0x6424 starts at 0
  // instead because its row writes the whole word.
  chip::reg_poke(0x6390, 0xFFFFFFFF);
  chip::reg_poke(0x6444, 0xFFFFFFFF);
  chip::reg_poke(0x6448, 0xFFFFFFFF);
  chip::reg_poke(0x6468, 0xFFFFFFFF);
  chip::reg_poke(0x6424, 0);
  // Starts the tap again so that the writes examined below come from this call and not from SetUp.
  hkdtest::event_tap_start();
  ASSERT_EQ(InitPulldownRegs(dev(), HFW_VE_1), HFW_PD_OK);
  EXPECT_EQ(chip::reg_peek(0x6390), 0xFFE00000u | 6400u) << "bits 0-20 only";
  EXPECT_EQ(chip::reg_peek(0x63B4), 1023u);
  EXPECT_EQ(chip::reg_peek(0x63EC), 768000u);
  EXPECT_EQ(chip::reg_peek(0x6424), 0x3F5F7EBFu);
  // Two rows share this register; bits 18-29 belong to neither and keep their ones.
  EXPECT_EQ(chip::reg_peek(0x6444), 0x3FFC0000u | 0x9000u) << "bits 0-17, then bits 30-31 cleared";
  EXPECT_EQ(chip::reg_peek(0x6448), 0xFFFF0000u | 0xA020u);
  EXPECT_EQ(chip::reg_peek(0x6468), 0xFFFFFFEFu);
  EXPECT_EQ(chip::reg_peek(HFW_PD_STILL_CONFIG), 0x13250u);
  EXPECT_EQ(chip::reg_peek(0x6470), 0x1FFFFFu);
  // The interleaved rows are written in the table's order, each logged.
  const auto writes = hkdtest::event_tap_register_writes(0x63E0, 0x63FC);
  std::vector<uint32_t> order;
  for (const auto& e : writes) order.push_back(e.id);
  EXPECT_EQ(order, (std::vector<uint32_t>{0x63E0, 0x63F0, 0x63E4, 0x63F4, 0x63E8, 0x63F8, 0x63EC, 0x63FC}));

  // Sets just the bits around the edge fields, two above each 14-bit field and four above each
  // 12-bit one, to show that the window write preserves them.
  chip::reg_poke(HFW_PD_WINDOW_H, 0xC000C000);
  chip::reg_poke(HFW_PD_WINDOW_V, 0xF000F000);
  const HFW_PD_WINDOW w = {10, 474, 714, 3};
  ASSERT_EQ(SetPulldownWindow(dev(), HFW_VE_1, &w), HFW_PD_OK);
  EXPECT_EQ(chip::reg_peek(HFW_PD_WINDOW_H), 0xC000C000u | (714u << 16) | 3u);
  EXPECT_EQ(chip::reg_peek(HFW_PD_WINDOW_V), 0xF000F000u | (474u << 16) | 10u);
}

TEST_F(Pulldown, AFieldsCountersAreReadAndLogged) {
  chip::pulldown::PulldownField f = {};
  // Every counter gets a different value, so a swapped set or bin cannot go unnoticed.
  for (uint32_t k = 0; k < chip::pulldown::kPulldownCounters; ++k) f.counter[k] = 100 + k;
  f.global_sum = 0xFFFFFFFF;
  chip::pulldown::set_field(f);
  chip::reg_write(0x6300, 7);  // software cannot change a counter
  hkdtest::event_tap_start();
  priv_PulldownGlobalDataAnalyzer_SaveFieldCounters(dev(), HFW_VE_1, &state_);
  for (uint32_t set = 0; set < PD_SETS; ++set) {
    for (uint32_t bin = 0; bin < 4; ++bin) {
      EXPECT_EQ(state_.counters[set][bin], static_cast<int32_t>(100 + first_counter(set) + bin)) << set;
    }
  }
  EXPECT_EQ(state_.global_sum, 0x1FFFFFF) << "25 bits";
  std::vector<hkdtest::Event> expected;
  // 0x4000 is the id offset of engine 1. Only six of the nine sets are expected in the log, in the
  // order C, B, A and then I, H, G.
  uint32_t id = 0x2C27 + 0x4000;
  for (uint32_t set : {PD_SET_C, PD_SET_B, PD_SET_A}) {
    for (uint32_t bin = 0; bin < 4; ++bin) expected.push_back({id++, 100 + first_counter(set) + bin});
  }
  id = 0x2C34 + 0x4000;
  for (uint32_t set : {PD_SET_I, PD_SET_H, PD_SET_G}) {
    for (uint32_t bin = 0; bin < 4; ++bin) expected.push_back({id++, 100 + first_counter(set) + bin});
  }
  const auto events = hkdtest::event_tap_read();
  // Stops the test on a different length, since the loop below indexes both lists with the same i.
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].id, expected[i].id) << i;
    EXPECT_EQ(events[i].value, expected[i].value) << i;
  }
}

TEST_F(Pulldown, SensitivityScaling) {
  const struct {
    int32_t b, c, d;
  } bases[] = {{280, 0, 2}, {2000, 0, 3}, {1700, 2, 2}, {20, -1, 16}, {256, 1, 0}, {50, 0, 64}, {7, 0, 4}};
  for (const auto& x : bases) {
    SCOPED_TRACE(testing::Message() << x.b << " " << x.c << " " << x.d);
    EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(512, x.b, x.c, x.d), x.b) << "512 keeps the base";
    EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(0, x.b, x.c, x.d), 0) << "0 zeroes it";
  }
  // Above 512 the base grows by d x (s - 512) / 1024; between 256 and 512
  // it moves from b >> c / 2 toward b; at 256 and below it is s x e / 512.
  EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(1024, 1000, 0, 2), 2000);
  // Here e equals b, so the start is 500 and half of the remaining 500 is added, giving 750.
  EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(384, 1000, 0, 2), 500 + ((128 * 500) >> 8));
  EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(256, 1000, 1, 2), (256 * 500) >> 9);
  EXPECT_EQ(priv_PulldownGlobalDataAnalyzer_Scale(256, 20, -1, 16), (256 * 40) >> 9);
  // Every threshold of the analysis scales: at sensitivity 0 nothing is
  // below them, so even a field without any difference never counts.
  params_.word[HFW_PD_SENSITIVITY] = 0;
  for (int i = 0; i < 10; ++i) field({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(state_.no_real_motion, 0);
  EXPECT_EQ(state_.very_low_motion, 0);
  // After an analysis the histories have moved on, so index 1 holds the result of the field just
  // processed.
  EXPECT_EQ(state_.nxt_match[1], 0);
}

TEST_F(Pulldown, LockCountsOneFourZerosOneEnterThreeTwo) {
  // Three moving fields leave the unlocked count at 3, not 4, so the first repeat locks without
  // entering 3:2. The four that follow bring it to 4, and the sixth recorded field enters.
  for (int i = 0; i < 3; ++i) motion();
  std::vector<int32_t> locks, film;
  repeat();
  locks.push_back(state_.lk_match);
  film.push_back(state_.mode_is_32);
  for (int i = 0; i < 4; ++i) {
    motion();
    locks.push_back(state_.lk_match);
    film.push_back(state_.mode_is_32);
  }
  repeat();
  locks.push_back(state_.lk_match);
  film.push_back(state_.mode_is_32);
  EXPECT_EQ(locks, (std::vector<int32_t>{1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(film, (std::vector<int32_t>{0, 0, 0, 0, 0, 3})) << "3:2 on the sixth field";
  EXPECT_EQ(state_.lk_mismatch, 0);
  // Already 0 instead of 4, because the analysis copies the current count at its end.
  EXPECT_EQ(state_.prev_lk_mismatch, 0);
  EXPECT_EQ(state_.mode, 1) << "the repeated field pairs with the one before";
  // The pairing is logged for every field.
  const auto events = hkdtest::event_tap_read();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().id, HFW_PD_EVENT_OUTPUT);
  EXPECT_EQ(events.back().value, static_cast<uint32_t>(state_.output_mode));
}

TEST_F(Pulldown, AnimationNeedsTwoOtherFieldsBetweenItsRepeatRuns) {
  // Repeat runs of `before` and `after` fields with `between` moving fields
  // in between, after three moving fields: the pairs 2-4, 4-2, 6-5, 5-6 and
  // 3-3 around an other run of exactly 2 are animation.
  const struct {
    int before, between, after;
    int32_t animation;
  } cases[] = {{3, 2, 3, 3}, {2, 2, 4, 3}, {4, 2, 2, 3}, {6, 2, 5, 3}, {5, 2, 6, 3},
               {3, 3, 3, 0}, {3, 1, 3, 0}, {3, 2, 2, 0}, {2, 2, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.between << " " << c.after);
    // Clears the state, so no run lengths or modes carry over from the case before.
    ASSERT_EQ(InitPulldownParams(dev(), HFW_VE_1, &state_, &params_), HFW_PD_OK);
    params_.word[HFW_PD_RESET_REQUEST] = 0;
    for (int i = 0; i < 3; ++i) motion();
    for (int i = 0; i < c.before; ++i) repeat();
    for (int i = 0; i < c.between; ++i) motion();
    for (int i = 0; i < c.after; ++i) repeat();
    // The three run lengths are checked on their own first, so a wrong run can be told apart from
    // a wrong decision.
    EXPECT_EQ(state_.other_before_run, c.between);
    EXPECT_EQ(state_.last_repeat_run, c.before);
    EXPECT_EQ(state_.repeat_run, c.after);
    EXPECT_EQ(state_.mode_is_animation, c.animation);
    if (c.animation != 0) {
      EXPECT_EQ(state_.mode_is_32, 0) << "animation clears 3:2";
      EXPECT_EQ(state_.mode_is_22, 0);
    }
  }
}

TEST_F(Pulldown, CountersStopAt255) {
  // 300 fields go well past the limit of 255, for the mismatch side here and for the match side
  // below.
  for (int i = 0; i < 300; ++i) motion();
  EXPECT_EQ(state_.lk_mismatch, 255);
  EXPECT_EQ(state_.nxt_mismatch[1], 255);
  EXPECT_EQ(state_.other_run, 255);
  for (int i = 0; i < 300; ++i) field({0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(state_.no_real_motion, 255);
  EXPECT_EQ(state_.very_low_motion, 255);
  EXPECT_EQ(state_.nxt_match[1], 255);
  EXPECT_EQ(state_.mode_is_32, 0) << "no real motion cancels film";
  EXPECT_EQ(state_.mode_is_22, 0);
}

TEST_F(Pulldown, TheTwoTwoAlternationCountStopsAt16) {
  // Ten-field period: six fields of small differences, the first with
  // WC < WB and the last with WB < WC, then four fields of large ones.
  int32_t highest = 0;
  // Hits begin with the first field of the second period and come twice per period, so twelve
  // periods give 22 hits and the count has reached 16 by the ninth.
  for (int period = 0; period < 12; ++period) {
    field({0, 0, 0, 0}, {20, 0, 0, 0}, {10, 0, 0, 0});
    for (int i = 0; i < 4; ++i) field({0, 0, 0, 0}, {10, 0, 0, 0}, {10, 0, 0, 0});
    field({0, 0, 0, 0}, {10, 0, 0, 0}, {20, 0, 0, 0});
    // The count is sampled twice per period, so an overshoot that drops back before the end would
    // still be seen.
    highest = std::max(highest, state_.alt22_count);
    for (int i = 0; i < 4; ++i) field({0, 0, 0, 0}, {1000, 0, 0, 0}, {1000, 0, 0, 0});
    highest = std::max(highest, state_.alt22_count);
  }
  EXPECT_EQ(highest, 16);
  EXPECT_EQ(state_.alt22_count, 16);
  EXPECT_GT(state_.alt22_timer, 0);
}

TEST_F(Pulldown, AStillPictureThenMotionPairsBothFieldsOnce) {
  // Still detector: motion threshold bin 3 of set C, no hold, activity bin 0
  // of set A, still after two counted fields.
  chip::reg_write(HFW_PD_STILL_CONFIG, 0x20000);
  std::vector<int32_t> out, mode;
  for (int i = 0; i < 4; ++i) {
    // Bin 3 of set C is 0, so the motion word 1000 is not below the threshold and no hold is
    // loaded. Activity 5 is under 11: two fields are counted and the third and fourth are flagged
    // still.
    field({5, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1000);
    out.push_back(state_.output_mode);
    mode.push_back(state_.mode);
  }
  for (int i = 0; i < 3; ++i) {
    // Activity 500 ends the still state on the first of these fields; on the second the previous
    // flag is already 0.
    field({500, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1000);
    out.push_back(state_.output_mode);
    mode.push_back(state_.mode);
  }
  // The analysis finds no pairing in any field, so the single 3 in the output comes from the still
  // detector.
  EXPECT_EQ(mode, (std::vector<int32_t>(7, 0)));
  EXPECT_EQ(out, (std::vector<int32_t>{0, 0, 0, 0, 3, 0, 0})) << "pairing 3 once when motion resumes";
  // A motion word below the threshold loads the hold, which keeps the
  // detector from counting still fields.
  chip::reg_write(HFW_PD_STILL_CONFIG, 0x20030);  // hold 3
  // The threshold is now 100 and the motion word 50, so every field reloads the hold to 3 and it
  // never runs out.
  for (int i = 0; i < 5; ++i) field({5, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 100}, 50);
  EXPECT_EQ(state_.still_flag[0], 0);
  EXPECT_EQ(state_.still_count, 0);
}

}  // namespace
