// The channel map's records in memory: order, lookups, walks and reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using cmtest::Channel;

constexpr uint32_t kCable = CM_FLAG_CABLE;
constexpr uint32_t kTv = CM_SERVICE_DIGITAL_TV;
constexpr uint32_t kAnalog = CM_SERVICE_ANALOG;

class CmMap : public cmtest::CmBoard {
 protected:
  // Antenna 4 (analogue), 5-1, 5-2, 7-1; cable 5-1 and 9-1.
  void fill() {
    for (const Channel& c :
         {Channel{7, 1, 30, kTv}, Channel{5, 2, 20, kTv}, Channel{4, -2, 4, kAnalog}, Channel{5, 1, 20, kTv},
          Channel{9, 1, 40, kTv, 0, kCable}, Channel{5, 1, 21, kTv, 0, kCable}}) {
      ASSERT_NE(add(c), nullptr);
    }
    inst_->map->medium = 5;
  }
  CmChannelKey next(uint32_t list, int32_t major, int32_t minor, uint32_t mask, uint32_t values, uint32_t wrap,
                    int32_t* result) {
    CmChannelKey k{};
    *result = CM_GetNextVirtualChannelByProperty(cm_, list, major, minor, &k, mask, values, wrap);
    return k;
  }
  CmChannelKey prev(uint32_t list, int32_t major, int32_t minor, uint32_t mask, uint32_t values, uint32_t wrap,
                    int32_t* result) {
    CmChannelKey k{};
    *result = CM_GetPreviousVirtualChannelByProperty(cm_, list, major, minor, &k, mask, values, wrap);
    return k;
  }
};

TEST_F(CmMap, RecordsStaySortedPerHalfWithTheProgramIndexAndListsFollowingInsertions) {
  std::vector<Channel> channels;
  for (int32_t major = 2; major < 40; ++major) {
    for (int32_t minor = 1; minor <= 3; ++minor) {
      channels.push_back({major, minor, static_cast<uint16_t>(80 - major), kTv, 0, (major % 3 == 0) ? kCable : 0u});
    }
  }
  std::mt19937 rng(77);
  std::shuffle(channels.begin(), channels.end(), rng);
  // A favourite taken early must still name its channel after later inserts.
  ASSERT_NE(add(channels[0]), nullptr);
  {
    AceMutexGuard lock(&inst_->map->mutex);
    ASSERT_EQ(cm_list_add(inst_, &inst_->map->records[0], 3), 0);
  }
  for (size_t i = 1; i < channels.size(); ++i) ASSERT_NE(add(channels[i]), nullptr);
  // The duplicate check refuses a key already in its half.
  EXPECT_EQ(add(channels[5]), nullptr);

  const CM_MAP* map = inst_->map;
  ASSERT_EQ(map->last_index + 1, static_cast<int32_t>(channels.size()));
  EXPECT_EQ(map->normal_count, static_cast<int32_t>(channels.size()));
  EXPECT_EQ(map->normal_quota, cmtest::kCapacity - static_cast<int32_t>(channels.size()));
  for (int32_t i = 0; i <= map->last_index; ++i) {
    const CM_VIRTUAL_CHANNEL& r = map->records[i];
    EXPECT_EQ(cm_is_cable_channel(&r), i >= map->antenna_count ? 1 : 0) << i;
    if (i > 0 && i != map->antenna_count) {
      EXPECT_EQ(cm_compare_numbers(r.major, r.minor, map->records[i - 1].major, map->records[i - 1].minor), 1) << i;
    }
    if (i > 0) {
      const CM_VIRTUAL_CHANNEL& a = map->records[map->program_index[i - 1]];
      const CM_VIRTUAL_CHANNEL& b = map->records[map->program_index[i]];
      const auto order = [](const CM_VIRTUAL_CHANNEL& x) {
        return std::make_tuple(cm_is_cable_channel(&x), x.physical_channel, x.data.program_number);
      };
      EXPECT_LE(order(a), order(b)) << i;
    }
  }
  const CM_VIRTUAL_CHANNEL& favourite = map->records[map->favorites[3].entries[0]];
  EXPECT_EQ(favourite.major, channels[0].major);
  EXPECT_EQ(favourite.minor, channels[0].minor);
  EXPECT_EQ(favourite.favorite_mask, 1u << 3);
}

TEST_F(CmMap, LookupsByNumberSeeOnlyTheCurrentHalf) {
  fill();
  struct Case {
    int32_t medium, major, minor;
    int32_t result;
    CmChannelKey found;
    bool cable;
  };
  // clang-format off
  const Case cases[] = {
      {5, 5, -1, 0, {5, 1}, false},   {5, 6, -1, 26, {}, false},     {5, 4, -1, 0, {4, -2}, false},
      {5, 5, 2, 0, {5, 2}, false},    {5, -1, -1, 0, {4, -2}, false}, {5, 7, -1, 0, {7, 1}, false},
      {5, 8, -1, 26, {}, false},      {5, -1, 0, 26, {}, false},     {5, -3, 1, 26, {}, false},
      {5, 5, -3, 26, {}, false},
      // The antenna half ends at 7-1; the cable 9-1 behind it is not a 9.
      {5, 9, -1, 26, {}, false},      {5, 9, 1, 26, {}, false},
      {6, 5, 1, 0, {5, 1}, true},     {6, 5, -1, 0, {5, 1}, true},   {6, 7, 1, 26, {}, false},
      {6, -1, -1, 0, {5, 1}, true},   {255, 5, 1, 0, {5, 1}, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    inst_->map->medium = c.medium;
    uint16_t mask = 0xEEEE;
    CM_CHANNEL_DATA data;
    std::memset(&data, 0xA5, sizeof data);
    const int32_t r = CM_GetVirtualChannelInfo(cm_, c.major, c.minor, &mask, &data, nullptr);
    EXPECT_EQ(r, c.result) << c.medium << ": " << c.major << "," << c.minor;
    if (r != 0) {
      EXPECT_EQ(mask, 0);
      EXPECT_EQ(data.flags, 0u);
      continue;
    }
    const CM_VIRTUAL_CHANNEL* found = cmtest::CmBoard::find(c.major, c.minor);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((CmChannelKey{found->major, found->minor}), c.found);
    EXPECT_EQ((data.flags & CM_FLAG_CABLE) != 0, c.cable) << c.major << "," << c.minor;
  }
}

TEST_F(CmMap, LookupByProgramUsesTheProgramIndexOfTheHalf) {
  struct Entry {
    int32_t major, minor;
    uint16_t physical, program;
    uint32_t flags;
  };
  for (const Entry& e :
       {Entry{7, 1, 30, 3, 0}, Entry{5, 2, 20, 2, 0}, Entry{5, 1, 20, 1, 0}, Entry{8, 1, 20, 1, kCable}}) {
    AceMutexGuard lock(&inst_->map->mutex);
    CM_CHANNEL_DATA d{};
    d.flags = e.flags | CM_FLAG_PROGRAM_NUMBER;
    d.program_number = e.program;
    ASSERT_NE(cm_insert_channel(inst_, e.major, e.minor, e.physical, 0, &d, 0), nullptr);
  }
  struct Case {
    int32_t medium;
    uint32_t physical, program;
    int32_t result, major, minor;
  };
  // clang-format off
  const Case cases[] = {{5, 20, 2, 0, 5, 2}, {5, 20, 1, 0, 5, 1}, {5, 30, 3, 0, 7, 1}, {5, 30, 1, 26, 0, 0},
                        {5, 20, 2, 0, 5, 2},  // again, from the cache
                        {6, 20, 1, 0, 8, 1},  {6, 20, 2, 26, 0, 0}};
  // clang-format on
  for (const Case& c : cases) {
    inst_->map->medium = c.medium;
    AceMutexGuard lock(&inst_->map->mutex);
    CM_VIRTUAL_CHANNEL* r = nullptr;
    ASSERT_EQ(cm_find_by_program(inst_, c.physical, c.program, &r), c.result) << c.physical << "/" << c.program;
    if (c.result == 0) {
      EXPECT_EQ((CmChannelKey{r->major, r->minor}), (CmChannelKey{c.major, c.minor}));
    }
  }
}

TEST_F(CmMap, WalksByPropertyStopWrapAndKeepToOneMajor) {
  fill();
  // 4 is analogue: the walks below ask for digital channels (mask 0x10, values 0) as well.
  struct Case {
    bool forward;
    uint32_t list;
    CmChannelKey from;
    uint32_t mask, values, wrap;
    int32_t result;
    CmChannelKey found;
  };
  const CmChannelKey none{-2, -2};
  // clang-format off
  const Case cases[] = {
      {true, 0, {7, 1}, 0x15, 0, 0, 8, none},        // from the last, no wrap
      {true, 0, {7, 1}, 0x15, 0, 1, 0, {5, 1}},      // with wrap: the first qualifying
      {true, 0, {-1, -1}, 5, 0, 0, 0, {4, -2}},      // the first record itself
      {true, 0, {-1, -1}, 0x15, 0, 0, 0, {5, 1}},
      {true, 0, {5, 1}, 5, 0, 0, 0, {5, 2}},
      {true, 0, {5, -1}, 0x15, 0, 0, 0, {5, 1}},
      {true, 0, {6, 1}, 0x15, 0, 0, 0, {7, 1}},      // a key between channels
      {true, 0, {-1, -1}, 1, 1, 1, 8, none},         // nobody is inactive: every channel tested once
      {false, 0, {5, 2}, 5, 0, 0, 0, {5, 1}},
      {false, 0, {4, -2}, 5, 0, 0, 8, none},         // before the first, no wrap
      {false, 0, {4, -2}, 5, 0, 1, 0, {7, 1}},
      {false, 0, {-1, -1}, 5, 0, 0, 0, {4, -2}},
      {true, 0, {5, -1}, 0x10, 0x10, 0, 8, none},    // analogue 4 lies before major 5: never reached
      {true, 16, {5, 1}, 0, 0, 1, 8, none},          // no such list
  };
  // clang-format on
  for (const Case& c : cases) {
    int32_t result = -1;
    const CmChannelKey got = c.forward ? next(c.list, c.from.major, c.from.minor, c.mask, c.values, c.wrap, &result)
                                       : prev(c.list, c.from.major, c.from.minor, c.mask, c.values, c.wrap, &result);
    EXPECT_EQ(result, c.result) << (c.forward ? "next " : "prev ") << c.from << " mask " << c.mask;
    EXPECT_EQ(got, c.found) << (c.forward ? "next " : "prev ") << c.from << " mask " << c.mask;
  }
  EXPECT_EQ(CM_GetNextVirtualChannelByProperty(cm_, 0, 5, 1, nullptr, 0, 0, 0), 8);
  EXPECT_EQ(CM_GetNextVirtualChannelByProperty(0x0105 & 0xFF00, 0, 5, 1, nullptr, 0, 0, 0), 4);

  // (7, -1) with 7-1 inactive: the walk ends at the next major, even with wrap.
  find(7, 1)->active = 0;
  int32_t result = -1;
  EXPECT_EQ(next(0, 7, -1, 1, 0, 1, &result), none);
  EXPECT_EQ(result, 8);
  EXPECT_EQ(next(0, 5, -1, 1, 0, 0, &result), (CmChannelKey{5, 1}));
  find(5, 1)->active = 0;
  EXPECT_EQ(next(0, 5, -1, 1, 0, 0, &result), (CmChannelKey{5, 2}));
}

TEST_F(CmMap, FavouriteWalksIgnoreTheActiveFlag) {
  fill();
  {
    AceMutexGuard lock(&inst_->map->mutex);
    for (CmChannelKey k : {CmChannelKey{5, 1}, CmChannelKey{7, 1}})
      ASSERT_EQ(cm_list_add(inst_, find(k.major, k.minor), 3), 0);
  }
  find(7, 1)->active = 0;
  find(5, 1)->active = 0;
  struct Case {
    bool forward;
    CmChannelKey from;
    uint32_t wrap;
    int32_t result;
    CmChannelKey found;
  };
  const CmChannelKey none{-2, -2};
  // clang-format off
  const Case cases[] = {
      {true, {5, 1}, 0, 0, {7, 1}},  {true, {-1, -1}, 0, 0, {5, 1}}, {true, {7, 1}, 0, 8, none},
      {true, {7, 1}, 1, 0, {5, 1}},  {true, {5, 2}, 0, 0, {7, 1}},   {false, {7, 1}, 0, 0, {5, 1}},
      {false, {5, 1}, 0, 8, none},   {false, {5, 1}, 1, 0, {7, 1}},  {true, {7, -1}, 0, 0, {7, 1}},
      {true, {6, -1}, 1, 8, none},
  };
  // clang-format on
  for (const Case& c : cases) {
    int32_t result = -1;
    // Mask bit 0 (active) set: ignored in favourite lists.
    const CmChannelKey got = c.forward ? next(3, c.from.major, c.from.minor, 5, 0, c.wrap, &result)
                                       : prev(3, c.from.major, c.from.minor, 5, 0, c.wrap, &result);
    EXPECT_EQ(result, c.result) << (c.forward ? "next " : "prev ") << c.from;
    EXPECT_EQ(got, c.found) << (c.forward ? "next " : "prev ") << c.from;
  }
  int32_t result = -1;
  EXPECT_EQ(next(4, -1, -1, 0, 0, 1, &result), none);  // an empty list
  EXPECT_EQ(result, 8);
}

TEST_F(CmMap, ChannelInfoGivesPhysicalDataAndZeroesEverythingWhenNotFound) {
  fill();
  uint16_t mask = 0xEEEE;
  CM_CHANNEL_DATA data;
  CmPhysicalData physical;
  std::memset(&data, 0xA5, sizeof data);
  std::memset(&physical, 0xA5, sizeof physical);
  EXPECT_EQ(CM_GetVirtualChannelInfo(cm_, -2, -2, &mask, &data, &physical), 26);
  const CmPhysicalData zero{};
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(std::memcmp(&physical, &zero, sizeof zero), 0);
  const CM_CHANNEL_DATA zero_data{};
  EXPECT_EQ(std::memcmp(&data, &zero_data, sizeof zero_data), 0);
  EXPECT_EQ(CM_GetVirtualChannelInfo(cm_, 5, 1, nullptr, &data, nullptr), 14);
  EXPECT_EQ(CM_GetVirtualChannelInfo(cm_, 5, 1, &mask, nullptr, nullptr), 14);
  EXPECT_EQ(CM_GetVirtualChannelInfo(0x0006, 5, 1, &mask, &data, nullptr), 4);

  // The physical entry's modulation, through the modulation map, in the
  // front end's codes.
  struct Case {
    int32_t stored;
    uint32_t valid, modulation;
  };
  const Case cases[] = {{1, 1, 7}, {2, 1, 3}, {3, 1, 4}, {4, 1, 2}, {7, 1, 5}, {5, 0, 0}, {0, 0, 0}, {9, 0, 0}};
  for (const Case& c : cases) {
    inst_->map->physical[20].modulation = c.stored;
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 5, 2, &mask, &data, &physical), 0);
    EXPECT_EQ(physical.rf_channel, 20u);
    EXPECT_EQ(physical.frequency_valid, 0u);
    EXPECT_EQ(physical.modulation_valid, c.valid) << c.stored;
    EXPECT_EQ(physical.modulation, c.modulation) << c.stored;
  }
  // The map's modulation map stands between the entry and the answer.
  inst_->map->physical[20].modulation = 2;
  inst_->map->modulation_map[2] = 4;
  ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 5, 2, &mask, &data, &physical), 0);
  EXPECT_EQ(physical.modulation, CM_MODULATION_8VSB);
}

TEST_F(CmMap, TheCurrentChannelsPhysicalDataComesFromTheFrontEnd) {
  fill();
  inst_->map->current = find(5, 2);
  const uint32_t frequency = 509000, format = CM_MODULATION_8VSB;
  steps::output("BCM_GetFrequency", 1, &frequency, sizeof frequency);
  steps::output("BCM_GetFrequency", 2, &format, sizeof format);
  uint16_t mask = 0;
  CM_CHANNEL_DATA data;
  CmPhysicalData physical{};
  ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, -2, -2, &mask, &data, &physical), 0);
  EXPECT_EQ(physical.rf_channel, 20u);
  EXPECT_EQ(physical.frequency_valid, 1u);
  EXPECT_EQ(physical.frequency, frequency);
  EXPECT_EQ(physical.modulation_valid, 1u);
  EXPECT_EQ(physical.modulation, format);
  steps::answer("BCM_GetFrequency", 2);
  ASSERT_EQ(CM_GetVirtualChannelInfo(cm_, 5, 2, &mask, &data, &physical), 0);
  EXPECT_EQ(physical.frequency_valid, 0u);
  EXPECT_EQ(physical.modulation_valid, 0u);
}

TEST_F(CmMap, ReadsOfTypeSourceProgramAndHidden) {
  {
    AceMutexGuard lock(&inst_->map->mutex);
    CM_CHANNEL_DATA d{};
    d.flags = CM_FLAG_STATUS | CM_FLAG_SOURCE_ID | CM_FLAG_PROGRAM_NUMBER;
    d.status = CM_SERVICE_AUDIO_ONLY | CM_STATUS_HIDDEN;
    d.source_id = 0x123;
    d.program_number = 3;
    ASSERT_NE(cm_insert_channel(inst_, 9, 1, 9, 0, &d, 0), nullptr);
  }
  ASSERT_NE(add({4, -2, 4, kAnalog}), nullptr);
  ASSERT_NE(add({6, 1, 6, 0}), nullptr);  // no status word
  struct Case {
    int32_t major, minor;
    int32_t analog, digital, hidden, type;
    int32_t source_result;
    uint16_t source;
    int32_t program_result;
    uint16_t program;
  };
  const Case cases[] = {
      {9, 1, 0, 1, 1, 3, 0, 0x123, 0, 3},
      {4, -2, 1, 0, 0, 1, 34, 0, 35, 0},
      {6, 1, 0, 0, 0, 2, 34, 0, 35, 0},
  };
  for (const Case& c : cases) {
    int32_t v = -1;
    EXPECT_EQ(CM_IsVirtualChannelAnalog(cm_, c.major, c.minor, &v), 0);
    EXPECT_EQ(v, c.analog) << c.major;
    EXPECT_EQ(CM_IsVirtualChannelDigital(cm_, c.major, c.minor, &v), 0);
    EXPECT_EQ(v, c.digital) << c.major;
    EXPECT_EQ(CM_IsVirtualChannelValid(cm_, c.major, c.minor, &v), 0);
    EXPECT_EQ(v, c.hidden) << c.major;
    const CmChannelKey k{c.major, c.minor};
    EXPECT_EQ(cm_get_service_type(cm_, &k, &v), 0);
    EXPECT_EQ(v, c.type) << c.major;
    uint16_t u = 0xEEEE;
    EXPECT_EQ(CM_GetSourceID(cm_, c.major, c.minor, &u), c.source_result);
    EXPECT_EQ(u, c.source);
    u = 0xEEEE;
    EXPECT_EQ(cm_get_program_number(cm_, c.major, c.minor, &u), c.program_result);
    if (c.program_result == 0) {
      EXPECT_EQ(u, c.program);
    }
  }
  int32_t v = -1;
  EXPECT_EQ(CM_IsVirtualChannelAnalog(cm_, 8, 1, &v), 26);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(CM_IsVirtualChannelDigital(cm_, 8, 1, nullptr), 14);
}

TEST_F(CmMap, ChannelCountListsTheShownChannelsOfAPhysicalChannel) {
  fill();
  ASSERT_NE(add({5, 3, 20, kTv, CM_STATUS_HIDDEN}), nullptr);
  CmChannelKey* keys = nullptr;
  int32_t count = -1;
  ASSERT_EQ(CM_GetChannelCount(cm_, 20, &keys, &count), 0);
  ASSERT_EQ(count, 2);
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys[0], (CmChannelKey{5, 1}));
  EXPECT_EQ(keys[1], (CmChannelKey{5, 2}));
  EXPECT_EQ(VyrCore_MemFree(keys), 0);
  ASSERT_EQ(CM_GetChannelCount(cm_, 99, &keys, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(keys, nullptr);
  inst_->map->medium = 6;  // the cable half: 5-1 lies on 21
  ASSERT_EQ(CM_GetChannelCount(cm_, 21, &keys, &count), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(keys[0], (CmChannelKey{5, 1}));
  VyrCore_MemFree(keys);
  EXPECT_EQ(CM_GetChannelCount(cm_, 21, nullptr, &count), 14);
  // The form with the caller's array fills it only for the expected count.
  inst_->map->medium = 5;
  CmChannelKey mine[2] = {{-9, -9}, {-9, -9}};
  EXPECT_EQ(cm_channel_keys(inst_, 20, mine, 3), 2);
  EXPECT_EQ(mine[0], (CmChannelKey{-9, -9}));
  EXPECT_EQ(cm_channel_keys(inst_, 20, mine, 2), 2);
  EXPECT_EQ(mine[1], (CmChannelKey{5, 2}));
}

}  // namespace
