// Channels from service information: the add operation as a table (the
// medium filter, clashes with renumbering, updates that keep the user's
// name, data services, a full map), removals that keep every index and
// list, and scrambled marks and stream data by program.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tvapp/TMW/CM/cm_thread_testing.h"

namespace {

using cmthread::Channel;
using cmthread::data_of;

class CmUpdate : public cmthread::CmThread {
 protected:
  // CMCU_AddChannel as the scan calls it, with the map mutex held.
  int32_t add(const Channel& c, int32_t* changed, int32_t batch = 1, CM_CHANNEL_DATA* data = nullptr) {
    AceMutexGuard lock(&inst_->map->mutex);
    CM_CHANNEL_DATA d = data ? *data : data_of(c);
    const CmChannelKey k{c.major, c.minor};
    return CMCU_AddChannel(inst_, &k, c.physical, batch, &d, changed);
  }
  std::vector<CmChannelKey> keys() {
    AceMutexGuard lock(&inst_->map->mutex);
    std::vector<CmChannelKey> out;
    for (int32_t i = 0; i <= inst_->map->last_index; ++i)
      out.push_back({inst_->map->records[i].major, inst_->map->records[i].minor});
    return out;
  }
  std::vector<CmChannelKey> list(uint32_t n) {
    AceMutexGuard lock(&inst_->map->mutex);
    std::vector<CmChannelKey> out;
    for (int32_t p = 0; p < cm_list_count(inst_, n); ++p) {
      const CM_VIRTUAL_CHANNEL* r = cm_list_entry(inst_, n, p);
      out.push_back({r->major, r->minor});
    }
    return out;
  }
  // Every channel is found again by its program.
  void expect_program_index_whole() {
    AceMutexGuard lock(&inst_->map->mutex);
    for (int32_t i = 0; i <= inst_->map->last_index; ++i) {
      const CM_VIRTUAL_CHANNEL& r = inst_->map->records[i];
      CM_VIRTUAL_CHANNEL* f = nullptr;
      EXPECT_EQ(cm_find_by_program(inst_, r.physical_channel, r.data.program_number, &f), 0)
          << r.major << "-" << r.minor;
      EXPECT_EQ(f, &inst_->map->records[i]);
    }
  }
};

TEST_F(CmUpdate, TheAddDecidesBetweenNewUpdateAndClash) {
  struct Case {
    const char* what;
    std::vector<Channel> before;
    Channel added;
    uint32_t added_flags_extra;  // or'ed into the added data's flags
    int32_t result;
    int32_t changed;
    std::vector<CmChannelKey> after;
    std::function<void(CmUpdate*)> check;
  };
  const Case cases[] = {
      {"an antenna map ignores cable data", {{10, 1, 2, 1}}, {11, 1, 3, 1}, CM_FLAG_CABLE, 0, 0, {{10, 1}}, nullptr},
      {"a clash of two table numbers: the newcomer takes {physical, program}, marked renumbered",
       {{10, 1, 2, 1}},
       {10, 1, 2, 3},
       0,
       0,
       1,
       {{2, 3}, {10, 1}},
       [](CmUpdate* t) {
         EXPECT_TRUE(t->find(2, 3)->data.flags & CM_FLAG_RENUMBERED);
         EXPECT_FALSE(t->find(10, 1)->data.flags & CM_FLAG_RENUMBERED);
         EXPECT_EQ(t->find(10, 1)->data.program_number, 1);
       }},
      {"a clash whose {physical, program} is taken replaces the old channel",
       {{10, 1, 2, 1}, {2, 3, 2, 7}},
       {10, 1, 2, 3},
       0,
       0,
       1,
       {{2, 3}, {10, 1}},
       [](CmUpdate* t) { EXPECT_EQ(t->find(10, 1)->data.program_number, 3); }},
      {"a data service enters inactive",
       {},
       {12, 1, 2, 4, CM_SERVICE_DATA},
       0,
       0,
       1,
       {{12, 1}},
       [](CmUpdate* t) { EXPECT_EQ(t->find(12, 1)->active, 0); }},
      {"a new channel of a known multiplex is active and pending",
       {{10, 1, 2, 1}},
       {10, 2, 2, 2},
       0,
       0,
       1,
       {{10, 1}, {10, 2}},
       [](CmUpdate* t) {
         EXPECT_EQ(t->find(10, 2)->active, 1);
         EXPECT_EQ(t->find(10, 2)->pending, 1u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      AceMutexGuard lock(&inst_->map->mutex);
      cm_clear_map(inst_, 1);
      inst_->map->medium = 5;
    }
    for (const Channel& b : c.before) ASSERT_NE(insert(b), nullptr);
    CM_CHANNEL_DATA d = data_of(c.added);
    d.flags |= c.added_flags_extra;
    int32_t changed = -1;
    EXPECT_EQ(add(c.added, &changed, 1, &d), c.result);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(keys(), c.after);
    if (c.check) c.check(this);
    expect_program_index_whole();
  }
}

TEST_F(CmUpdate, AnUpdateOfTheSourceIdAloneIsAChangeAndKeepsTheUsersName) {
  CM_VIRTUAL_CHANNEL* r = insert({10, 1, 2, 1});
  r->data.flags |= CM_FLAG_NAME_BY_USER | CM_FLAG_NAME;
  std::strcpy(r->data.name, "Mine");
  int32_t changed = -1;
  CM_CHANNEL_DATA same = r->data;
  same.flags &= ~CM_FLAG_NAME_BY_USER;
  std::strcpy(same.name, "KXYZ");
  EXPECT_EQ(add({10, 1, 2, 1}, &changed, 1, &same), 0);
  EXPECT_EQ(changed, 0) << "the user's name stands for the broadcast one";
  CM_CHANNEL_DATA moved_id = same;
  moved_id.source_id = 777;
  EXPECT_EQ(add({10, 1, 2, 1}, &changed, 1, &moved_id), 0);
  EXPECT_EQ(changed, 1);
  r = find(10, 1);
  EXPECT_EQ(r->data.source_id, 777);
  EXPECT_STREQ(r->data.name, "Mine");
  EXPECT_TRUE(r->data.flags & CM_FLAG_NAME_BY_USER);
  EXPECT_NE(r->nvram_slot, 0u) << "a change is stored";
}

TEST_F(CmUpdate, TheChannelAfterAFullMapPostsEvent17AndAnswers6) {
  {
    AceMutexGuard lock(&inst_->map->mutex);
    for (int32_t i = 0; i < 1000; ++i) {
      const CM_CHANNEL_DATA d = data_of({100 + i, 1, static_cast<uint16_t>(2 + i % 60), static_cast<uint16_t>(i + 1)});
      ASSERT_NE(cm_insert_channel(inst_, 100 + i, 1, 2 + i % 60, 0, &d, 0), nullptr) << i;
    }
  }
  drain();
  int32_t changed = -1;
  EXPECT_EQ(add({5000, 1, 2, 3000}, &changed), CM_ERROR_NO_SLOT);
  EXPECT_EQ(changed, 0);
  const cmthread::Event e = next_event();
  EXPECT_EQ(e.id, CM_EVENT_MAP_FULL);
  EXPECT_TRUE(e.words.empty());
  EXPECT_EQ(find(5000, 1), nullptr);
  EXPECT_EQ(inst_->map->last_index, 999);
}

TEST_F(CmUpdate, RemovalsKeepEveryIndexListAndCount) {
  for (const Channel& c : std::vector<Channel>{{5, 1, 2, 1}, {6, 1, 3, 1}, {7, 1, 4, 1}, {8, 1, 5, 1}}) {
    ASSERT_NE(insert(c), nullptr);
  }
  ASSERT_EQ(CM_SetFavoriteList(cm_, 6, 1, 15, 1), 0);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 8, 1, 15, 1), 0);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 7, 1, 3, 1), 0);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 8, 1, 3, 1), 0);
  {
    AceMutexGuard lock(&inst_->map->mutex);
    inst_->map->current = find(7, 1);
    CM_VIRTUAL_CHANNEL* next = nullptr;
    cm_delete_channel(inst_, find(6, 1), &next);
    EXPECT_EQ(next->major, 7) << "the next record takes the place";
    EXPECT_EQ(inst_->map->current->major, 7) << "the current channel stays the same";
    EXPECT_EQ(inst_->map->physical[3].channels, 0);
    EXPECT_EQ(inst_->map->normal_quota, 997);
  }
  EXPECT_EQ(list(15), (std::vector<CmChannelKey>{{8, 1}}));
  EXPECT_EQ(list(3), (std::vector<CmChannelKey>{{7, 1}, {8, 1}}));
  expect_program_index_whole();
  {
    AceMutexGuard lock(&inst_->map->mutex);
    cm_delete_channel(inst_, inst_->map->current, nullptr);
    EXPECT_EQ(inst_->map->current, nullptr);
    EXPECT_EQ(cm_current_is_valid(inst_), 0);
  }
  EXPECT_EQ(keys(), (std::vector<CmChannelKey>{{5, 1}, {8, 1}}));
  EXPECT_EQ(list(3), (std::vector<CmChannelKey>{{8, 1}}));
  expect_program_index_whole();
}

TEST_F(CmUpdate, ScrambledMarksAndStreamDataByProgram) {
  insert({10, 1, 2, 1});
  insert({30, -2, 2, 0, CM_SERVICE_ANALOG, 0});
  const CM_CHANNEL_DATA program1 = data_of({10, 1, 2, 1});
  {
    AceMutexGuard lock(&inst_->map->mutex);
    inst_->map->current = find(30, -2);
  }
  EXPECT_EQ(cm_set_scrambled_by_program(cm_, 2, 0, &program1, 1), 0);
  int32_t scrambled = -1;
  EXPECT_EQ(cm_get_scrambled(cm_, 10, 1, &scrambled), 0);
  EXPECT_EQ(scrambled, 0) << "nothing changes while a channel is current";
  inst_->map->current = nullptr;
  EXPECT_EQ(cm_set_scrambled_by_program(cm_, 2, 0, &program1, 1), 0);
  EXPECT_EQ(cm_get_scrambled(cm_, 10, 1, &scrambled), 0);
  EXPECT_EQ(scrambled, 1);
  EXPECT_EQ(find(10, 1)->active, 0);
  EXPECT_EQ(inst_->deferred_flush, 1);
  EXPECT_EQ(cm_set_scrambled_by_program(cm_, 2, 0, &program1, 0), 0);
  EXPECT_EQ(find(10, 1)->active, 1);
  const CM_CHANNEL_DATA program9 = data_of({10, 9, 2, 9});
  EXPECT_EQ(cm_set_scrambled_by_program(cm_, 2, 0, &program9, 1), CM_ERROR_NOT_FOUND);
  EXPECT_EQ(cm_set_scrambled_by_program(cm_, 2, 0, nullptr, 1), CM_ERROR_NULL_POINTER);
  EXPECT_EQ(cm_set_scrambled_by_program(0x0006, 2, 0, &program1, 1), CM_ERROR_BAD_HANDLE);
  EXPECT_EQ(cm_get_scrambled(cm_, 10, 1, nullptr), CM_ERROR_NULL_POINTER);

  EXPECT_EQ(cm_set_stream_data_by_program(cm_, 2, 1, 0x34, 0x31, 0x30, 2), 0);
  const CM_VIRTUAL_CHANNEL* r = find(10, 1);
  EXPECT_EQ(r->audio_pid, 0x34u);
  EXPECT_EQ(r->video_pid, 0x31u);
  EXPECT_EQ(r->pcr_pid, 0x30u);
  EXPECT_EQ(r->audio_type, 2u);
  EXPECT_EQ(r->stream_data, 0u) << "left as it was";
  EXPECT_EQ(cm_set_stream_data_by_program(cm_, 2, 5, 1, 1, 1, 1), CM_ERROR_NOT_FOUND);
}

TEST_F(CmUpdate, ClearingTheMapEmptiesItAndItsLists) {
  insert({10, 1, 2, 1});
  insert({10, 2, 2, 2});
  ASSERT_EQ(CM_SetFavoriteList(cm_, 10, 2, 4, 1), 0);
  ASSERT_EQ(CM_Start(cm_), 0);
  EXPECT_EQ(CM_ClearChannelMap(cm_, 1), 0);
  EXPECT_TRUE(keys().empty());
  EXPECT_EQ(list(4).size(), 0u);
  EXPECT_EQ(inst_->map->medium, 255);
  EXPECT_EQ(inst_->map->normal_quota, 1000);
  EXPECT_EQ(inst_->map->physical[2].frequency, 0u);
  EXPECT_EQ(inst_->state, CM_LIFE_STARTED) << "started again";
  EXPECT_EQ(CM_ClearChannelMap(0x0006, 1), CM_ERROR_BAD_HANDLE);
}

}  // namespace
