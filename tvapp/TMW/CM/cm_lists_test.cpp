// Channel lists, favourites, locks, names, resolutions and stream data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "tvapp/TMW/CM/cm_testing.h"

namespace {

using cmtest::Channel;

// Drives the calls through the handle cm_ and checks their answers, the records reached directly
// through find and inst_, and what is left once open_map has read the stored map again. Channels
// are put in with add, or with add_stored where the test depends on the file. Error answers are
// written as plain numbers: 14 for a null pointer or a refused key, 26 for an unknown channel, 32
// for a list error and 42 during a scan.
constexpr uint32_t kTv = CM_SERVICE_DIGITAL_TV;
constexpr uint32_t kAnalog = CM_SERVICE_ANALOG;

class CmLists : public cmtest::CmBoard {
 protected:
  // Flushes before reading, so the size covers what the calls have written so far.
  uint32_t file_size() {
    BCM_NvmFlush(BCM_NVM_ID_CM);
    return static_cast<uint32_t>(read_host(cmtest::kMapFile).size());
  }
  // Starts from -1, so a call that answers 0 without writing its result shows up as neither 0 nor
  // 1.
  int32_t member(uint32_t list, int32_t major, int32_t minor) {
    int32_t m = -1;
    EXPECT_EQ(CM_IsInFavoriteList(cm_, list, major, minor, &m), 0);
    return m;
  }
};

TEST_F(CmLists, DeactivationLeavesTheFavouriteListsAndReactivationDoesNotReturn) {
  CM_VIRTUAL_CHANNEL* r = add_stored({5, 1, 20, kTv});
  ASSERT_NE(add_stored({6, 1, 22, kTv}), nullptr);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 5, 1, 3, 1), 0);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 5, 1, 15, 1), 0);
  ASSERT_EQ(CM_SetFavoriteList(cm_, 6, 1, 15, 1), 0);
  // Bit n stands for list n, so lists 3 and 15 give 0x8008; 15 is the highest list and takes the
  // top bit of the 16-bit mask.
  EXPECT_EQ(r->favorite_mask, (1u << 3) | (1u << 15));
  int32_t count = -1;
  ASSERT_EQ(CM_GetFavoriteListCount(cm_, 15, &count), 0);
  EXPECT_EQ(count, 2);

  ASSERT_EQ(CM_SetVirtualChannelActive(cm_, 5, 1, 0), 0);
  EXPECT_EQ(member(3, 5, 1), 0);
  EXPECT_EQ(member(15, 5, 1), 0);
  // Channel 6-1 shares list 15 with 5-1 and must keep its place when the entry before it is taken
  // out.
  EXPECT_EQ(member(15, 6, 1), 1);
  EXPECT_EQ(member(0, 5, 1), 1);  // list 0 is the whole map
  ASSERT_EQ(CM_GetFavoriteListCount(cm_, 15, &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(CM_GetFavoriteListCount(cm_, 3, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CM_SetFavoriteList(cm_, 5, 1, 4, 1), 26);  // inactive

  ASSERT_EQ(CM_SetVirtualChannelActive(cm_, 5, 1, 1), 0);
  // Read through the record itself: switching on sets the flag and leaves the mask empty.
  EXPECT_EQ(r->favorite_mask, 0u);
  int32_t active = -1;
  EXPECT_EQ(CM_GetVirtualChannelActive(cm_, 5, 1, &active), 0);
  EXPECT_EQ(active, 1);
  // There is no 5-9. The result must be overwritten with 0 although the call fails, and active
  // still holds 1 from the call before.
  EXPECT_EQ(CM_GetVirtualChannelActive(cm_, 5, 9, &active), 26);
  EXPECT_EQ(active, 0);

  // Stored at once: a new instance on the same file sees the change.
  ASSERT_EQ(CM_SetVirtualChannelActive(cm_, 6, 1, 0), 0);
  ASSERT_EQ(open_map(), 0);
  EXPECT_EQ(CM_GetVirtualChannelActive(cm_, 6, 1, &active), 0);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(member(15, 6, 1), 0);
}

// A group switched off leaves every favourite list it was in, as one channel does; the channels outside the
// group keep theirs, and switching the group back on returns none of them.
TEST_F(CmLists, AGroupDeactivatedLeavesTheFavouriteLists) {
  // A minor of -2 marks the analogue channel's number here; the lookup accepts -2 as a real minor,
  // while -1 is a wildcard.
  ASSERT_NE(add_stored({4, -2, 4, kAnalog}), nullptr);
  ASSERT_NE(add_stored({5, 1, 20, kTv}), nullptr);
  ASSERT_NE(add_stored({6, 1, 21, CM_SERVICE_DATA}), nullptr);
  // Lists 2 and 15 both get the three channels, so the counts below fall from 3 to 2 when the
  // analogue one leaves and to 0 with the digital ones.
  for (const CmChannelKey k : {CmChannelKey{4, -2}, CmChannelKey{5, 1}, CmChannelKey{6, 1}}) {
    ASSERT_EQ(CM_SetFavoriteList(cm_, k.major, k.minor, 2, 1), 0);
    ASSERT_EQ(CM_SetFavoriteList(cm_, k.major, k.minor, 15, 1), 0);
  }
  auto count = [&](uint32_t list) {
    int32_t n = -1;
    EXPECT_EQ(CM_GetFavoriteListCount(cm_, list, &n), 0);
    return n;
  };
  ASSERT_EQ(count(2), 3);

  // The key (-1, -6) selects the analogue channels, (-1, -7) further down the digital ones.
  ASSERT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -6, 0), 0);
  EXPECT_EQ(member(2, 4, -2), 0);
  EXPECT_EQ(member(15, 4, -2), 0);
  EXPECT_EQ(find(4, -2)->favorite_mask, 0u);
  EXPECT_EQ(member(2, 5, 1), 1);
  EXPECT_EQ(member(15, 6, 1), 1);
  EXPECT_EQ(count(2), 2);
  EXPECT_EQ(count(15), 2);

  // The data service counts as digital too, so 6-1 leaves together with the television channel
  // 5-1.
  ASSERT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -7, 0), 0);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(count(15), 0);
  EXPECT_EQ(find(5, 1)->favorite_mask, 0u);
  EXPECT_EQ(find(6, 1)->favorite_mask, 0u);

  ASSERT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -1, 1), 0);
  EXPECT_EQ(count(2), 0);
  EXPECT_EQ(member(2, 5, 1), 0);
  ASSERT_EQ(open_map(), 0);  // stored: the map read again has no member either
  EXPECT_EQ(member(15, 4, -2), 0);
  EXPECT_EQ(member(15, 5, 1), 0);
  EXPECT_EQ(count(15), 0);
}

TEST_F(CmLists, AFullFavouriteListAnswers32AndListNumbersAreChecked) {
  // 1000 channels give lists of 66.
  for (int32_t i = 0; i < 67; ++i) ASSERT_NE(add({10 + i, 1, 20, kTv}), nullptr);
  // The capacity is 1000 / 15 = 66, rounded down. Channels 10 to 75 fill the list and 76 is the
  // first one refused.
  for (int32_t i = 0; i < 66; ++i) ASSERT_EQ(CM_SetFavoriteList(cm_, 10 + i, 1, 2, 1), 0) << i;
  EXPECT_EQ(CM_SetFavoriteList(cm_, 76, 1, 2, 1), 32);
  // A refused add must leave the mask alone, or the record would claim a membership that the list
  // lacks.
  EXPECT_EQ(find(76, 1)->favorite_mask, 0u);
  EXPECT_EQ(CM_SetFavoriteList(cm_, 10, 1, 2, 1), 0);  // already a member: nothing to do
  EXPECT_EQ(CM_SetFavoriteList(cm_, 76, 1, 2, 0), 0);  // not a member: nothing to do
  // One below and one above the valid numbers 1 to 15; both are refused before the channel is
  // looked up.
  for (uint32_t list : {0u, 16u}) EXPECT_EQ(CM_SetFavoriteList(cm_, 10, 1, list, 1), 32);
  int32_t count = -1;
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 0, &count), 0);
  // List 0 counts the records of the map, and 67 were added.
  EXPECT_EQ(count, 67);
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 16, &count), 32);
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 2, nullptr), 14);
  EXPECT_EQ(CM_ClearFavoriteList(cm_, 0), 32);

  // Removing one makes room; clearing empties the list and every mask bit.
  ASSERT_EQ(CM_SetFavoriteList(cm_, 40, 1, 2, 0), 0);
  // Channel 40 has left, so the list is back at 65 entries and the add refused before now fits.
  EXPECT_EQ(CM_SetFavoriteList(cm_, 76, 1, 2, 1), 0);
  ASSERT_EQ(CM_ClearFavoriteList(cm_, 2), 0);
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 2, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(member(2, 76, 1), 0);
  EXPECT_EQ(find(10, 1)->favorite_mask, 0u);
}

TEST_F(CmLists, RebuildRefillsTheListsFromTheMasksOfTheCurrentMedium) {
  ASSERT_NE(add({5, 1, 20, kTv}), nullptr);
  ASSERT_NE(add({7, 1, 30, kTv}), nullptr);
  // The same number as the first channel, but in the cable half; the two do not clash because
  // duplicates are looked for within one half.
  ASSERT_NE(add({5, 1, 20, kTv, 0, CM_FLAG_CABLE}), nullptr);
  // Medium 5 selects the antenna half, 6 the cable half. find follows the medium, so the masks
  // below go to the antenna records.
  inst_->map->medium = 5;
  // The masks are written directly, which leaves the lists out of step until the rebuild.
  find(7, 1)->favorite_mask = (1u << 1) | (1u << 9);
  find(5, 1)->favorite_mask = 1u << 9;
  ASSERT_EQ(CM_RebuildChannelList(cm_), 0);
  CmChannelKey k{};
  // Starting from (-1, -1) gives the first entry itself, while a full key such as (5, 1) gives the
  // entry after it. A mask of 0 tests no property.
  ASSERT_EQ(CM_GetNextVirtualChannelByProperty(cm_, 9, -1, -1, &k, 0, 0, 0), 0);
  EXPECT_EQ(k, (CmChannelKey{5, 1}));
  ASSERT_EQ(CM_GetNextVirtualChannelByProperty(cm_, 9, 5, 1, &k, 0, 0, 0), 0);
  EXPECT_EQ(k, (CmChannelKey{7, 1}));
  int32_t count = -1;
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 1, &count), 0);
  EXPECT_EQ(count, 1);
  // The cable half has no favourites: switching medium and rebuilding empties the lists.
  inst_->map->medium = 6;
  ASSERT_EQ(CM_RebuildChannelList(cm_), 0);
  EXPECT_EQ(CM_GetFavoriteListCount(cm_, 9, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(CmLists, BulkLocksAndActivationSelectTheirKindOfChannel) {
  ASSERT_NE(add_stored({4, -2, 4, kAnalog}), nullptr);
  ASSERT_NE(add_stored({5, 1, 20, kTv}), nullptr);
  ASSERT_NE(add_stored({6, 1, 21, CM_SERVICE_DATA}), nullptr);
  ASSERT_NE(add_stored({8, 1, 22, 0}), nullptr);  // no status word
  // One step of a running sequence: the records are not reset between the cases, so the four lock
  // words also contain the effect of the earlier rows.
  struct Case {
    int32_t major, minor;
    int32_t result;
    int32_t analog, digital, data, plain;  // lock words afterwards: 4, 5-1, 6-1, 8-1
  };
  // clang-format off
  const Case cases[] = {
      {-1, -7, 0, 0, 3, 3, 0},  {-1, -6, 0, 3, 3, 3, 0},  {-1, -1, 0, 3, 3, 3, 0},
      {8, 1, 0, 3, 3, 3, 3},    {9, 1, 26, 3, 3, 3, 3},   {-1, 5, 14, 3, 3, 3, 3},
      {-2, 1, 14, 3, 3, 3, 3},  {5, -6, 14, 3, 3, 3, 3},  {5, -1, 14, 3, 3, 3, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The group (-1, -1) leaves 8-1 at 0, because for locks it means analogue plus digital and 8-1
    // has no status word. The next row reaches it by its own number. The rows that answer 14 or 26
    // change nothing.
    EXPECT_EQ(CM_SetVirtualChannelLock(cm_, c.major, c.minor, 3), c.result) << c.major << "," << c.minor;
    const int32_t want[] = {c.analog, c.digital, c.data, c.plain};
    // Same order as want; the two arrays are read with one index.
    const CmChannelKey keys[] = {{4, -2}, {5, 1}, {6, 1}, {8, 1}};
    for (int i = 0; i < 4; ++i) {
      int32_t lock = -1;
      ASSERT_EQ(CM_GetVirtualChannelLock(cm_, keys[i].major, keys[i].minor, &lock), 0);
      EXPECT_EQ(lock, want[i]) << "after " << c.major << "," << c.minor << ": " << keys[i];
    }
  }
  ASSERT_EQ(open_map(), 0);  // stored
  int32_t lock = -1;
  ASSERT_EQ(CM_GetVirtualChannelLock(cm_, 8, 1, &lock), 0);
  EXPECT_EQ(lock, 3);

  // Activation: analogue only, then every channel.
  EXPECT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -6, 0), 0);
  EXPECT_EQ(find(4, -2)->active, 0);
  EXPECT_EQ(find(5, 1)->active, 1);
  EXPECT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -7, 0), 0);
  EXPECT_EQ(find(6, 1)->active, 0);
  // Neither the analogue nor the digital group takes in 8-1. For activation, unlike for locks,
  // (-1, -1) does, as the last check shows.
  EXPECT_EQ(find(8, 1)->active, 1);
  EXPECT_EQ(CM_SetAllVirtualChannelsActive(cm_, -1, -1, 0), 0);
  EXPECT_EQ(find(8, 1)->active, 0);
  EXPECT_EQ(CM_SetAllVirtualChannelsActive(cm_, 5, 1, 0), 14);
}

TEST_F(CmLists, NamesAreWrittenWhenTheyChangeOrComeFromTheUser) {
  CM_VIRTUAL_CHANNEL* r = add({5, 1, 20, kTv});  // never saved: no slot yet
  // Puts the name in place without its flags, so the first call below finds equal text and has to
  // return without saving.
  std::strcpy(r->data.name, "KVYR");
  const uint32_t before = file_size();
  ASSERT_EQ(CM_SetVirtualChannelName(cm_, 5, 1, "KVYR", 0), 0);
  EXPECT_EQ(r->nvram_slot, 0u);
  EXPECT_EQ(file_size(), before);
  int32_t flagged = -1;
  EXPECT_EQ(CM_IsVirtualChannelFlagged(cm_, 5, 1, &flagged), 0);
  EXPECT_EQ(flagged, 0);

  ASSERT_EQ(CM_SetVirtualChannelName(cm_, 5, 1, "KVYR", 1), 0);
  // The text is the same, but it now comes from the user, so the record is saved, gets its first
  // slot and makes the file grow by one slot.
  EXPECT_EQ(r->nvram_slot, cmtest::kFirstSlot);
  EXPECT_EQ(file_size(), before + CM_SLOT_BYTES);
  EXPECT_EQ(r->data.flags & (CM_FLAG_NAME | CM_FLAG_NAME_BY_USER), CM_FLAG_NAME | CM_FLAG_NAME_BY_USER);
  EXPECT_EQ(CM_IsVirtualChannelFlagged(cm_, 5, 1, &flagged), 0);
  EXPECT_EQ(flagged, 1);

  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  ASSERT_EQ(forty.size(), 40u);
  ASSERT_EQ(CM_SetVirtualChannelName(cm_, 5, 1, forty.c_str(), 0), 0);
  char name[CM_NAME_BYTES];
  // Filled with a non-zero byte, so a terminator missing from the copied field would show up in
  // the comparison.
  std::memset(name, 0x55, sizeof name);
  ASSERT_EQ(CM_GetVirtualChannelNameData(cm_, 5, 1, name), 0);
  // The 40 characters are cut to 35, and nothing of the longer text may remain.
  EXPECT_EQ(std::string(name), forty.substr(0, 35));
  EXPECT_EQ(CM_SetVirtualChannelName(cm_, 5, 1, nullptr, 1), 14);
  EXPECT_EQ(CM_SetVirtualChannelName(cm_, 5, 2, "X", 1), 26);
  EXPECT_EQ(CM_GetVirtualChannelNameData(cm_, 5, 2, name), 26);

  // The stored name comes back with its flags.
  modulate(20);
  ASSERT_EQ(open_map(), 0);
  ASSERT_EQ(CM_GetVirtualChannelNameData(cm_, 5, 1, name), 0);
  EXPECT_EQ(std::string(name), forty.substr(0, 35));
  EXPECT_EQ(CM_IsVirtualChannelFlagged(cm_, 5, 1, &flagged), 0);
  // The last name came from the engine, yet the flag set by the user's call is still there after
  // the map is read again.
  EXPECT_EQ(flagged, 1);
}

TEST_F(CmLists, GuardedEditsAnswer42WhileAScanRuns) {
  ASSERT_NE(add_stored({5, 1, 20, kTv}), nullptr);
  int32_t out = 0;
  // guarded says whether the call must be refused during a scan. The two unguarded reads and the
  // name setter must go on working.
  struct Op {
    const char* name;
    bool guarded;
    std::function<int32_t()> call;
  };
  const std::vector<Op> ops = {
      {"SetVirtualChannelActive", true, [&] { return CM_SetVirtualChannelActive(cm_, 5, 1, 1); }},
      {"SetAllVirtualChannelsActive", true, [&] { return CM_SetAllVirtualChannelsActive(cm_, -1, -1, 1); }},
      {"SetFavoriteList", true, [&] { return CM_SetFavoriteList(cm_, 5, 1, 2, 1); }},
      {"GetFavoriteListCount", true, [&] { return CM_GetFavoriteListCount(cm_, 2, &out); }},
      {"ClearFavoriteList", true, [&] { return CM_ClearFavoriteList(cm_, 2); }},
      {"RebuildChannelList", true, [&] { return CM_RebuildChannelList(cm_); }},
      {"SetVirtualChannelLock", true, [&] { return CM_SetVirtualChannelLock(cm_, 5, 1, 2); }},
      {"SetVirtualChannelLock all", true, [&] { return CM_SetVirtualChannelLock(cm_, -1, -1, 2); }},
      {"GetVirtualChannelLock", true, [&] { return CM_GetVirtualChannelLock(cm_, 5, 1, &out); }},
      {"SetVirtualChannelName", false, [&] { return CM_SetVirtualChannelName(cm_, 5, 1, "N", 1); }},
      {"GetVirtualChannelActive", false, [&] { return CM_GetVirtualChannelActive(cm_, 5, 1, &out); }},
      {"IsInFavoriteList", false, [&] { return CM_IsInFavoriteList(cm_, 2, 5, 1, &out); }},
  };
  // The full and the single scan refuse guarded calls; the autodetect scan and the idle state let
  // them through. The operations are repeated in each state, which works because setting a value
  // that already holds answers 0.
  for (int32_t state : {CM_THREAD_FULL_SCAN, CM_THREAD_SINGLE_SCAN, CM_THREAD_AUTODETECT_SCAN, CM_THREAD_IDLE}) {
    inst_->thread_state = state;
    const bool scanning = state == CM_THREAD_FULL_SCAN || state == CM_THREAD_SINGLE_SCAN;
    for (const Op& op : ops) {
      const int32_t r = op.call();
      if (scanning && op.guarded) {
        EXPECT_EQ(r, 42) << op.name << " in state " << state;
      } else {
        EXPECT_EQ(r, 0) << op.name << " in state " << state;
      }
    }
  }
  // Nothing changed while refused.
  inst_->thread_state = CM_THREAD_FULL_SCAN;
  find(5, 1)->lock = 0;
  // A different lock word from the ones above, so a write that slipped through would be seen in
  // the record.
  EXPECT_EQ(CM_SetVirtualChannelLock(cm_, 5, 1, 9), 42);
  EXPECT_EQ(find(5, 1)->lock, 0);
}

TEST_F(CmLists, ResolutionAndStreamDataLiveInMemoryOnly) {
  ASSERT_NE(add_stored({5, 1, 20, kTv}), nullptr);
  const uint32_t size = file_size();
  ASSERT_EQ(CM_SetResolutionForVirtualChannel(cm_, 5, 1, 1920, 1080, 1), 0);
  // Checks the packing itself: width in the low 16 bits, interlaced in bit 16, height from bit 17
  // up.
  EXPECT_EQ(find(5, 1)->resolution, 1920u + 0x10000u + (1080u << 17));
  uint16_t w = 0, h = 0;
  int32_t interlaced = -1;
  ASSERT_EQ(CM_GetResolutionForVirtualChannel(cm_, 5, 1, &w, &h, &interlaced), 0);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(interlaced, 1);
  // An interlaced value of 2 is not 1 and must read back as 0.
  ASSERT_EQ(CM_SetResolutionForVirtualChannel(cm_, 5, 1, 720, 480, 2), 0);
  ASSERT_EQ(CM_GetResolutionForVirtualChannel(cm_, 5, 1, &w, &h, &interlaced), 0);
  EXPECT_EQ(interlaced, 0);
  EXPECT_EQ(CM_GetResolutionForVirtualChannel(cm_, 6, 1, &w, &h, &interlaced), 26);
  // The width still held 720, so this shows that the failed read clears it.
  EXPECT_EQ(w, 0);

  uint32_t pids[3] = {};
  // Non-zero starting values show that the read really writes its results.
  uint32_t stream = 9, type = 9, index = 9;
  ASSERT_EQ(CM_GetVirtualChannelData(cm_, 5, 1, pids, &stream, &type, &index), 0);
  EXPECT_EQ(pids[0], CM_NO_PID);  // a new channel has no stream data
  EXPECT_EQ(pids[1], CM_NO_PID);
  EXPECT_EQ(pids[2], CM_NO_PID);
  EXPECT_EQ(stream, 0u);
  const uint32_t set[3] = {0x34, 0x31, 0x31};
  ASSERT_EQ(CM_SetVirtualChannelData(cm_, 5, 1, set, 1, 2, 1), 0);
  ASSERT_EQ(CM_GetVirtualChannelData(cm_, 5, 1, pids, &stream, &type, &index), 0);
  EXPECT_EQ(std::memcmp(pids, set, sizeof set), 0);
  EXPECT_EQ(stream, 1u);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(index, 1u);
  // A null audio_index is caught inside edit, a null stream_data by the test before it; both must
  // answer 14.
  EXPECT_EQ(CM_GetVirtualChannelData(cm_, 5, 1, pids, &stream, &type, nullptr), 14);
  EXPECT_EQ(CM_GetVirtualChannelData(cm_, 5, 1, pids, nullptr, &type, &index), 14);
  // None of the setters above may have written to the map file.
  EXPECT_EQ(file_size(), size);
}

}  // namespace
