// Frequency plans, the physical-channel table and the modulation map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tvapp/TMW/CM/cm_testing.h"

namespace {

class CmFreq : public cmtest::CmBoard {
 protected:
  int32_t frequency(uint32_t plan, uint32_t channel, uint32_t* f) {
    AceMutexGuard lock(&inst_->map->mutex);
    return cm_channel_frequency(inst_, plan, channel, f);
  }
  int32_t channel(uint32_t plan, uint32_t f, uint16_t* c) {
    AceMutexGuard lock(&inst_->map->mutex);
    return cm_frequency_channel(inst_, plan, f, c);
  }
};

// The centre frequencies (kHz) of a dtv-scan-tables file, in its order.
std::vector<double> scan_table(const std::string& name) {
  std::ifstream in(std::string(VYR_SCAN_TABLES) + "/" + name);
  std::vector<double> out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("FREQUENCY = ");
    if (at != std::string::npos) out.push_back(std::strtod(line.c_str() + at + 12, nullptr) / 1000.0);
  }
  return out;
}

TEST_F(CmFreq, PlanChannelsAndFrequencies) {
  struct Case {
    uint32_t plan, channel;
    int32_t result;
    uint32_t frequency;
  };
  // clang-format off
  const Case cases[] = {
      {0, 2, 0, 57000},   {0, 14, 0, 473000}, {0, 69, 0, 803000}, {0, 70, 38, 0},     {0, 6, 0, 85000},
      {0, 7, 0, 177000},  {1, 95, 0, 93000},  {1, 100, 0, 651000}, {1, 158, 0, 999000}, {1, 159, 38, 0},
      {1, 42, 0, 333025}, {2, 1, 0, 73754},   {2, 158, 0, 997800}, {2, 100, 0, 649782}, {3, 1, 0, 75013},
      {3, 2, 0, 57013},   {3, 158, 0, 999013}, {4, 0, 38, 0},      {7, 2, 15, 0},       {0, 300, 38, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint32_t f = 1;
    EXPECT_EQ(frequency(c.plan, c.channel, &f), c.result) << "plan " << c.plan << " channel " << c.channel;
    if (c.result == 0) {
      EXPECT_EQ(f, c.frequency) << "plan " << c.plan << " channel " << c.channel;
    }
  }
  struct Back {
    uint32_t plan, frequency;
    int32_t result;
    uint16_t channel;
  };
  // clang-format off
  const Back backs[] = {
      {3, 57013, 0, 2},   {1, 57013, 13, 0}, {0, 57000, 0, 2},  {1, 999000, 0, 158}, {2, 73754, 0, 1},
      {0, 57001, 13, 0},  {0, 0, 13, 0},     {4, 57000, 13, 0}, {9, 57000, 15, 0},   {1, 93000, 0, 95},
  };
  // clang-format on
  for (const Back& b : backs) {
    uint16_t c = 0;
    EXPECT_EQ(channel(b.plan, b.frequency, &c), b.result) << "plan " << b.plan << " at " << b.frequency;
    if (b.result == 0) {
      EXPECT_EQ(c, b.channel) << "plan " << b.plan << " at " << b.frequency;
    }
  }
}

TEST_F(CmFreq, PlansAgreeWithDebiansScanTables) {
  // Channels 5 and 6 of the harmonically and incrementally related plans
  // lie 2 MHz above the standard plan's (78 and 84 MHz harmonic carriers,
  // 79.2625 and 85.2625 MHz incremental ones); the two Debian tables give
  // them the standard plan's places instead, 2 MHz lower. Every other
  // channel agrees within 30 kHz.
  struct Table {
    uint32_t plan;
    const char* file;
    uint32_t first_channel, channels;
  };
  const auto difference = [](uint32_t plan, uint32_t c) { return plan >= 2 && (c == 5 || c == 6) ? 2000.0 : 0.0; };
  const Table tables[] = {
      {0, "us-ATSC-center-frequencies-8VSB", 2, 68},
      {1, "us-Cable-Standard-center-frequencies-QAM256", 2, 157},
      {2, "us-Cable-HRC-center-frequencies-QAM256", 1, 125},
      {3, "us-Cable-IRC-center-frequencies-QAM256", 1, 125},
  };
  for (const Table& t : tables) {
    const std::vector<double> theirs = scan_table(t.file);
    ASSERT_EQ(theirs.size(), t.channels) << t.file;
    for (uint32_t i = 0; i < t.channels; ++i) {
      uint32_t ours = 0;
      ASSERT_EQ(frequency(t.plan, t.first_channel + i, &ours), 0) << t.file << " channel " << t.first_channel + i;
      EXPECT_NEAR(ours, theirs[i] + difference(t.plan, t.first_channel + i), 30.0)
          << t.file << " channel " << t.first_channel + i;
      uint16_t back = 0;
      // Every frequency leads back to its channel (the plans share none within one plan).
      ASSERT_EQ(channel(t.plan, ours, &back), 0) << t.file;
      EXPECT_EQ(back, t.first_channel + i) << t.file;
    }
  }
}

// The centre frequency (kHz, 0 for none) of a channel by the rules of the North American plans (EIA-542): the
// nominal vision carrier of the band, the offsets of the standard and incrementally related plans, the harmonic
// carriers at multiples of 6.0003 MHz, and the centre 1.75 MHz above the vision carrier.
double plan_rule(uint32_t plan, uint32_t n) {
  if (plan == 0) {
    if (n < 2 || n > 69) return 0;
    if (n <= 4) return 57000 + 6000.0 * (n - 2);
    if (n <= 6) return 79000 + 6000.0 * (n - 5);
    if (n <= 13) return 177000 + 6000.0 * (n - 7);
    return 473000 + 6000.0 * (n - 14);
  }
  if (n == 0 || n > 158 || (plan == 1 && n == 1)) return 0;
  double vision = 0;  // MHz, nominal
  if (n == 1) vision = 73.25;
  else if (n <= 4) vision = 55.25 + 6.0 * (n - 2);
  else if (n <= 6) vision = (plan == 1 ? 77.25 : 79.25) + 6.0 * (n - 5);
  else if (n <= 13) vision = 175.25 + 6.0 * (n - 7);
  else if (n <= 22) vision = 121.25 + 6.0 * (n - 14);
  else if (n <= 94) vision = 217.25 + 6.0 * (n - 23);
  else if (n <= 99) vision = 91.25 + 6.0 * (n - 95);
  else vision = 649.25 + 6.0 * (n - 100);
  double khz = vision * 1000;
  if (plan == 2) {
    khz = std::round((vision - 1.25) / 6.0) * 6000.3;  // the harmonic number times 6.0003 MHz
  } else if (n == 42 || n == 98 || n == 99) {
    khz += plan == 1 || n != 42 ? 25 : 12.5;
  } else if (plan == 3 || (n >= 14 && n <= 16) || (n >= 25 && n <= 53)) {
    khz += 12.5;
  }
  return khz + 1750;
}

// Every channel of every plan against the rule: the standard, incrementally related and broadcast plans to the
// kHz (halves up), the harmonically related plan within 1 kHz (its segments step by 6 MHz), and each frequency
// leading back to its channel. The harmonically related channels 98 and 99 are kept 20 kHz above the rule.
TEST_F(CmFreq, EveryChannelFollowsThePlanRule) {
  for (uint32_t plan = 0; plan <= 3; ++plan) {
    for (uint32_t n = 0; n <= 158; ++n) {
      SCOPED_TRACE(testing::Message() << "plan " << plan << " channel " << n);
      uint32_t ours = 1;
      if (plan == 0 && n >= 70) {
        EXPECT_EQ(frequency(plan, n, &ours), CM_ERROR_OUTSIDE_PLAN);
        continue;
      }
      ASSERT_EQ(frequency(plan, n, &ours), 0);
      const double rule = plan_rule(plan, n);
      if (rule == 0) {
        EXPECT_EQ(ours, 0u);
        continue;
      }
      if (plan == 2) {
        EXPECT_NEAR(ours, rule + (n == 98 || n == 99 ? 20.0 : 0.0), 1.0);
      } else {
        EXPECT_EQ(ours, static_cast<uint32_t>(std::floor(rule + 0.5)));
      }
      uint16_t back = 0;
      ASSERT_EQ(channel(plan, ours, &back), 0);
      EXPECT_EQ(back, n);
    }
  }
  uint32_t f = 1;
  EXPECT_EQ(frequency(1, 159, &f), CM_ERROR_OUTSIDE_PLAN);
}

TEST_F(CmFreq, CustomFrequenciesAndThePhysicalTable) {
  inst_->map->medium = 6;
  int32_t changed = -1;
  ASSERT_EQ(cm_set_physical_channel(inst_, 300, 123456, 3, 0, &changed), 0);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(cm_set_physical_channel(inst_, 300, 123456, 3, 0, &changed), 0);
  EXPECT_EQ(changed, 0);
  for (uint32_t plan : {0u, 1u, 2u, 3u}) {
    uint16_t c = 0;
    ASSERT_EQ(channel(plan, 123456, &c), 0) << plan;
    EXPECT_EQ(c, 300) << plan;
    uint32_t f = 0;
    ASSERT_EQ(frequency(plan, 300, &f), 0) << plan;
    EXPECT_EQ(f, 123456u);
  }
  uint16_t c = 0;
  ASSERT_EQ(channel(4, 123456, &c), 0);
  EXPECT_EQ(c, 44);
  uint32_t f = 0;
  ASSERT_EQ(frequency(4, 44, &f), 0);
  EXPECT_EQ(f, 123456u);

  // Out of the table: 38, nothing changed; a frequency for a stored entry: 13.
  EXPECT_EQ(cm_set_physical_channel(inst_, 512, 500000, 3, 0, &changed), 38);
  EXPECT_EQ(cm_set_physical_channel(inst_, 20, 500000, 3, 0, &changed), 13);
  EXPECT_EQ(inst_->map->physical[90].modulation, 0);
  // Cable channel 20 is entry 90; 0xFFFE sets only the frequency word.
  ASSERT_EQ(cm_set_physical_channel(inst_, 20, 0, 3, 165000, &changed), 0);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(cm_set_physical_channel(inst_, 20, 0, 0xFFFE, 171000, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(inst_->map->physical[90].modulation, 3);
  EXPECT_EQ(inst_->map->physical[90].frequency, 171000u);
  // Plans 5 and 6 read the recorded frequencies.
  ASSERT_EQ(frequency(6, 20, &f), 0);
  EXPECT_EQ(f, 171000u);
  ASSERT_EQ(channel(6, 171000, &c), 0);
  EXPECT_EQ(c, 20);
  EXPECT_EQ(channel(5, 171000, &c), 13);

  int32_t m = -1;
  ASSERT_EQ(cm_get_modulation(inst_, 20, 1, &m), 0);
  EXPECT_EQ(m, 3);
  inst_->map->modulation_map[3] = 2;
  ASSERT_EQ(cm_get_modulation(inst_, 20, 0, &m), 0);
  EXPECT_EQ(m, 2);
  inst_->map->physical[90].modulation = 11;  // outside the map: counts as 0
  ASSERT_EQ(cm_get_modulation(inst_, 20, 0, &m), 0);
  EXPECT_EQ(m, 0);

  ASSERT_EQ(cm_reset_physical_table(inst_), 0);
  EXPECT_EQ(channel(0, 123456, &c), 13);
  EXPECT_EQ(inst_->map->physical[90].reserved, 255);
  EXPECT_EQ(inst_->map->physical[90].frequency, 0u);

  const uint32_t words[2] = {7, 8};
  EXPECT_EQ(cm_set_spare_words(inst_, 255, 2, words), 0);
  EXPECT_EQ(inst_->map->spare[256], 8u);
  EXPECT_EQ(cm_set_spare_words(inst_, 256, 2, words), 3);
  EXPECT_EQ(cm_set_spare_words(inst_, 0, 0, words), 39);
}

TEST_F(CmFreq, TheCablePlanIsStoredInEntry70AndChoosesARecordsFrequency) {
  int32_t plan = 0;
  ASSERT_EQ(cm_get_cable_plan(inst_, &plan, 0), 0);
  EXPECT_EQ(plan, 255);
  EXPECT_EQ(cm_get_cable_plan(inst_, nullptr, 0), 14);
  CM_VIRTUAL_CHANNEL cable{};
  cable.data.flags = CM_FLAG_CABLE;
  CM_VIRTUAL_CHANNEL antenna{};
  struct Case {
    int32_t set;
    const CM_VIRTUAL_CHANNEL* record;
    uint16_t physical;
    int32_t result;
    uint32_t frequency;
  };
  // clang-format off
  const Case cases[] = {
      {0, &antenna, 2, 0, 57000},  {0, &cable, 2, 0, 57000},   {0, &cable, 1, 0, 73754},
      {3, &cable, 2, 0, 57013},    {2, &cable, 2, 0, 55753},   {1, &cable, 158, 0, 999000},
      {9, &cable, 2, 0, 57000},    {0, &antenna, 70, 38, 0},   {0, &cable, 300, 38, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    ASSERT_EQ(cm_set_cable_plan(inst_, c.set, 0), 0);
    CM_VIRTUAL_CHANNEL r = *c.record;
    r.physical_channel = c.physical;
    uint32_t f = 1;
    EXPECT_EQ(cm_record_frequency(inst_, &r, 0, &f), c.result) << c.set << "/" << c.physical;
    EXPECT_EQ(f, c.frequency) << c.set << "/" << c.physical;
  }
  // Stored: a new instance reads the plan back.
  ASSERT_EQ(cm_set_cable_plan(inst_, 2, 0), 0);
  ASSERT_EQ(open_map(), 0);
  ASSERT_EQ(cm_get_cable_plan(inst_, &plan, 0), 0);
  EXPECT_EQ(plan, 2);
}

}  // namespace
