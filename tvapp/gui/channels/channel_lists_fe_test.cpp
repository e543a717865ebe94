// The channel tools on the real middleware after the scan of the test stream
// (the data layer's fixture, ../data/channel_scan_fe_testing.h): channels
// 10.1 to 10.4 as dvbinfo lists them, thirteen more added by hand through
// the channel map's entries for the favourite limit. The list pages tick,
// lock and collect through the middleware's API and read back what the
// channel map holds; the number entry tunes through the channel agent and
// hands the RF channel's array back to the heap.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"

namespace {

// The arrays TMW_GetChannelCount handed over and not yet freed (any thread frees through the heap).
std::mutex g_lock;
std::set<void*> g_unfreed;
int g_counted = 0;

}  // namespace

VYR_STANDIN(int32_t, TMW_GetChannelCount, (uint32_t physical_channel, CmChannelKey** channels, int32_t* count)) {
  const int32_t r = VYR_REAL(TMW_GetChannelCount)(physical_channel, channels, count);
  std::lock_guard<std::mutex> hold(g_lock);
  ++g_counted;
  if (channels && *channels) g_unfreed.insert(*channels);
  return r;
}

VYR_STANDIN(int, VyrCore_MemFree, (void* block)) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_unfreed.erase(block);
  }
  return VYR_REAL(VyrCore_MemFree)(block);
}

namespace {

using guidatatest::Key;

class ChannelToolsOnTheStream : public guidatatest::ScannedStream {
 protected:
  void SetUp() override {
    guidatatest::ScannedStream::SetUp();
    if (HasFatalFailure()) return;
    scan_and_wake();
    if (HasFatalFailure()) return;
    ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0) << "every channel in the active list";
    root_ = static_cast<Core::Root*>(kit_new(&Core::RootClass, nullptr));
    ASSERT_EQ(kit_add_root(root_), 0);
  }
  template <typename T>
  T* page(KitClass* cls) {
    return static_cast<T*>(kit_new(cls, root_));
  }
  static void press(XObject* target, uint16_t code) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    kit_handle(target, k);
  }
  static bool in_list(uint32_t list, Key k) {
    int32_t in = -1;
    EXPECT_EQ(TMW_IsChannelInList(list, k.major, k.minor, &in), 0);
    return in == 1;
  }
  static bool locked(Key k) {
    int32_t lock = -1;
    EXPECT_EQ(TMW_GetChannelLock(k.major, k.minor, &lock), 0);
    return lock != 0;
  }
  static std::vector<Key> keys(const ChannelLists::ChannelListPage* p) {
    std::vector<Key> out;
    for (uint32_t i = 0; i < p->Table->Count; ++i)
      out.push_back({p->Table->Channels[i]->Major, p->Table->Channels[i]->Minor});
    return out;
  }
  Core::Root* root_ = nullptr;
};
// One scan per process: each suite is a ctest entry of its own.
class ListPagesOnTheStream : public ChannelToolsOnTheStream {};
class EntryOnTheStream : public ChannelToolsOnTheStream {};

TEST_F(ListPagesOnTheStream, TheListPagesTickLockAndCollectThroughTheMiddleware) {
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";

  // The master list: the scanned channels; a tick leaves and rejoins the active list, the focus one down.
  auto* master = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(keys(master), oracle);
  press(master->FocusedRow(), kKeyEnter);
  EXPECT_FALSE(in_list(0, oracle[0]));
  EXPECT_EQ(master->Current, 1);
  press(master->FocusedRow(), kKeyEnter);
  EXPECT_FALSE(in_list(0, oracle[1]));
  master->SelectAll();
  for (const Key& k : oracle) EXPECT_TRUE(in_list(0, k)) << k.major << "." << k.minor;
  master->DeselectAll();
  for (const Key& k : oracle) EXPECT_FALSE(in_list(0, k));
  master->SelectAll();
  master->JumpToChannel(kit_string_c("10.3"));
  EXPECT_EQ(master->Current, 2);
  master->JumpToChannel(kit_string_c("10."));
  EXPECT_EQ(master->Current, 0);

  // The lock list: OK locks the one channel, the focus stays; lock all and unlock all.
  auto* locks = page<ChannelLocks::ChannelLocksListSTB>(&ChannelLocks::ChannelLocksListSTBClass);
  ASSERT_NE(locks, nullptr);
  press(locks, kKeyDown);
  press(locks->FocusedRow(), kKeyEnter);
  EXPECT_TRUE(locked(oracle[1]));
  EXPECT_FALSE(locked(oracle[0]));
  EXPECT_EQ(locks->Current, 1);
  press(locks->FocusedRow(), kKeyEnter);
  EXPECT_FALSE(locked(oracle[1]));
  locks->LockAll();
  for (const Key& k : oracle) EXPECT_TRUE(locked(k));
  locks->UnlockAll();
  for (const Key& k : oracle) EXPECT_FALSE(locked(k));

  // Thirteen channels more by hand (20.1 to 20.13 on RF 30), then favourite list 2 filled to 16.
  {
    CM_INSTANCE* inst = cm_instance(channel_agent_tuner_handle());
    ASSERT_NE(inst, nullptr);
    for (int32_t m = 1; m <= 13; ++m) ASSERT_EQ(cm_add_manual_channel(inst, 30, 20, m, 0, 4, 1, 0), 0) << m;
  }
  auto* fav = page<Favorites::FavoriteListSTB>(&Favorites::FavoriteListSTBClass);
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->SelectList(2), 1);
  ASSERT_EQ(fav->Table->Count, 17u);
  for (int i = 0; i < 16; ++i) press(fav->FocusedRow(), kKeyEnter);
  int32_t count = 0;
  ASSERT_EQ(TMW_GetChannelListCount(2, &count), 0);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(fav->Current, 16);
  press(fav->FocusedRow(), kKeyEnter);  // the seventeenth
  ASSERT_NE(fav->Notice, nullptr) << "the list-full notice";
  const Key seventeenth{fav->Table->Channels[16]->Major, fav->Table->Channels[16]->Minor};
  EXPECT_FALSE(in_list(2, seventeenth));
  press(fav->Notice->LeftButton, kKeyEnter);
  kit_pass();
  EXPECT_EQ(fav->Notice, nullptr);
  EXPECT_EQ(fav->Table->Channels[16]->InList, 0) << "the tick went";
  ASSERT_EQ(TMW_GetChannelListCount(2, &count), 0);
  EXPECT_EQ(count, 16);
  fav->ClearList();
  ASSERT_EQ(TMW_GetChannelListCount(2, &count), 0);
  EXPECT_EQ(count, 0) << "one removal of (-1, -1)";
}

TEST_F(EntryOnTheStream, TheEntryTunesThroughTheChannelAgentAndFreesTheRfChannelsArray) {
  const std::vector<Key> oracle = guidatatest::dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u);
  guidatatest::add_status_recorder(root_);
  auto* nav = static_cast<Structures::ChannelNavigator*>(kit_new(&Structures::ChannelNavigatorClass, root_));
  ASSERT_EQ(kit_add_root(nav), 0);
  nav->Owner = root_;
  ASSERT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 10, 3), 1);
  ASSERT_EQ(current(), oracle[2]);

  struct Case {
    std::vector<uint16_t> keys;
    Key tuned;
  } const cases[] = {
      {{11, 10, kKeyEnter}, oracle[0]},  // "1" "0": the first channel of major 10
      {{11, 10, 44, 14, kKeyEnter}, oracle[3]},
      {{12, kKeyEnter}, oracle[0]},  // RF 2 carries the stream's four channels: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tuned.minor);
    if (current() == c.tuned) {
      ASSERT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 10, 2), 1);
    }
    auto* e = static_cast<ChannelEntry::ChannelEntry*>(kit_new(&ChannelEntry::ChannelEntryClass, root_));
    ASSERT_NE(e, nullptr);
    e->Navigator = nav;
    for (uint16_t k : c.keys) press(e, k);
    kit_pass();
    EXPECT_EQ(current(), c.tuned);
  }
  std::lock_guard<std::mutex> hold(g_lock);
  EXPECT_GE(g_counted, 1);
  EXPECT_TRUE(g_unfreed.empty()) << "every array TMW_GetChannelCount handed over went back to the heap";
}

}  // namespace
