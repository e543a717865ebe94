// The media database's orders, walks and shuffles: every sort order of the
// photo, MP3 and directory lists, walks with and without wrap-around, and
// the shuffle arrays with their cursor and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/DDM/ddm_testing.h"

namespace {

using ddmtest::date;
using ddmtest::order_of;
using ddmtest::shuffle_of;

class Order : public ddmtest::Database {
 protected:
  // Photos 0..3: names b, d, a, c; dates 2021, 2019, 2022, 2020.
  void photos(int32_t type = DDM_LIST_PHOTO) {
    ASSERT_EQ(DDM_CreatePhotoList(type), 0);
    const char* names[] = {"/m/b.jpg", "/m/d.jpg", "/m/a.jpg", "/m/c.jpg"};
    const int years[] = {2021, 2019, 2022, 2020};
    int32_t count = 0;
    const int32_t base = type == DDM_LIST_SLIDESHOW ? 3000 : 0;
    for (int32_t i = 0; i < 4; ++i) {
      DdmPhotoRecord r = ddmtest::photo(names[i], date(years[i], 6, 1));
      ASSERT_EQ(DDM_AddPhoto(type, base + i, &r, &count), 0);
    }
  }
  // id: path, artist, album, title, track.
  void songs() {
    ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);
    struct Song {
      const char *path, *artist, *album, *title;
      int32_t track;
      int year;
    };
    // clang-format off
    const Song s[] = {
        {"/m/5.mp3", "Bee",  "Second", "Mango", 2, 2018},
        {"/m/1.mp3", "Ant",  "Zoo",    "Apple", 3, 2022},
        {"/m/3.mp3", "Bee",  "First",  "Kiwi",  7, 2016},
        {"/m/2.mp3", "Bee",  "First",  "Lime",  1, 2020},
        {"/m/4.mp3", "Ant",  "Zoo",    "Apple", 1, 2017},
    };
    // clang-format on
    int32_t count = 0;
    for (int32_t i = 0; i < 5; ++i) {
      DdmMp3Record r = ddmtest::mp3(s[i].path, s[i].artist, s[i].album, s[i].title, s[i].track, date(s[i].year, 3, 3));
      ASSERT_EQ(DDM_AddMp3(DDM_LIST_MP3, i, &r, &count), 0);
    }
  }
};

TEST_F(Order, PhotoOrdersByNameDateAndId) {
  photos();
  struct Case {
    uint32_t order;
    std::vector<int32_t> want;
  };
  // clang-format off
  const Case cases[] = {
      {0, {2, 0, 3, 1}},  // a b c d
      {1, {1, 3, 0, 2}},
      {2, {1, 3, 0, 2}},  // 2019 2020 2021 2022
      {3, {2, 0, 3, 1}},
      {4, {0, 1, 2, 3}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(DDM_SortPhotos(DDM_LIST_PHOTO, c.order), 0);
    EXPECT_EQ(order_of(DDM_LIST_PHOTO), c.want);
  }
  // An order the viewer does not offer leaves the array as it stands.
  ASSERT_EQ(DDM_SortPhotos(DDM_LIST_PHOTO, 1), 0);
  for (uint32_t order : {5u, 11u, 200u}) {
    EXPECT_EQ(DDM_SortPhotos(DDM_LIST_PHOTO, order), 0);
    EXPECT_EQ(order_of(DDM_LIST_PHOTO), (std::vector<int32_t>{1, 3, 0, 2}));
  }
  // A read by id gives the position in the current order.
  DdmPhotoRecord got{};
  ASSERT_EQ(DDM_GetPhotoInfo(DDM_LIST_PHOTO, 0, &got), 0);
  EXPECT_EQ(got.position, 2);
}

TEST_F(Order, Mp3OrdersWithTheirSecondAndThirdKeys) {
  songs();
  struct Case {
    uint32_t order;
    std::vector<int32_t> want;
  };
  // clang-format off
  const Case cases[] = {
      {0,  {1, 3, 2, 4, 0}},   // paths 1..5
      {1,  {0, 4, 2, 3, 1}},
      {2,  {4, 1, 3, 2, 0}},   // Ant/Zoo 1, 3; Bee/First 1, 7; Bee/Second
      {3,  {0, 2, 3, 1, 4}},
      {4,  {4, 1, 2, 3, 0}},   // Apple (Ant 1, 3), Kiwi, Lime, Mango
      {5,  {0, 3, 2, 1, 4}},
      {6,  {3, 2, 0, 4, 1}},   // First 1, 7; Second; Zoo 1, 3
      {7,  {1, 4, 0, 2, 3}},
      {8,  {0, 1, 2, 3, 4}},
      {9,  {2, 4, 0, 3, 1}},   // 2016 2017 2018 2020 2022
      {10, {1, 3, 0, 4, 2}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(DDM_SortMp3s(DDM_LIST_MP3, c.order), 0);
    EXPECT_EQ(order_of(DDM_LIST_MP3), c.want);
  }
  EXPECT_EQ(DDM_SortMp3s(DDM_LIST_MP3, 11), 0);
  EXPECT_EQ(order_of(DDM_LIST_MP3), (std::vector<int32_t>{1, 3, 0, 4, 2}));
}

TEST_F(Order, DirectoryOrdersAndEmptyOrMissingLists) {
  EXPECT_EQ(DDM_SortPhotoDirs(0), DDM_ERR_NO_LIST);
  ASSERT_EQ(DDM_CreatePhotoDirList(), 0);
  EXPECT_EQ(DDM_SortPhotoDirs(0), DDM_ERR_EMPTY);
  int32_t count = 0;
  const char* names[] = {"b", "C", "a"};
  const int years[] = {2001, 2003, 2002};
  for (int32_t i = 0; i < 3; ++i) {
    DdmDirRecord d = ddmtest::dir(names[i], date(years[i], 1, 1));
    ASSERT_EQ(DDM_AddPhotoDir(i, &d, &count), 0);
  }
  EXPECT_EQ(DDM_SortPhotoDirs(0), 0);
  EXPECT_EQ(order_of(kDdmPhotoDirSlot), (std::vector<int32_t>{1, 2, 0})) << "case counts: C before a";
  EXPECT_EQ(DDM_SortPhotoDirs(3), 0);
  EXPECT_EQ(order_of(kDdmPhotoDirSlot), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(DDM_SortPhotoDirs(2), 0);
  EXPECT_EQ(order_of(kDdmPhotoDirSlot), (std::vector<int32_t>{0, 2, 1}));
  // Directory walks have no wrap-around.
  int32_t id = 0;
  EXPECT_EQ(DDM_GetNextPhotoDir(-1, &id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DDM_GetNextPhotoDir(2, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DDM_GetNextPhotoDir(1, &id), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DDM_GetPrevPhotoDir(0, &id), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(DDM_GetPrevPhotoDir(-1, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DDM_GetNextMp3Dir(-1, &id), DDM_ERR_NO_LIST);
}

TEST_F(Order, WalksInIndexOrderWithAndWithoutWrap) {
  photos();
  ASSERT_EQ(DDM_SortPhotos(DDM_LIST_PHOTO, 0), 0);  // 2 0 3 1
  int32_t id = 0;
  EXPECT_EQ(DDM_GetNextPhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(DDM_GetPrevPhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(id, 1) << "previous from -1 is the last entry";
  std::vector<int32_t> walked;
  for (int32_t at = -1; DDM_GetNextPhoto(DDM_LIST_PHOTO, at, &id, 0) == 0; at = id) walked.push_back(id);
  EXPECT_EQ(walked, (std::vector<int32_t>{2, 0, 3, 1}));
  EXPECT_EQ(DDM_GetNextPhoto(DDM_LIST_PHOTO, 1, &id, 0), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DDM_GetNextPhoto(DDM_LIST_PHOTO, 1, &id, 1), 0);
  EXPECT_EQ(id, 2) << "with wrap the first";
  EXPECT_EQ(DDM_GetPrevPhoto(DDM_LIST_PHOTO, 2, &id, 0), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(DDM_GetPrevPhoto(DDM_LIST_PHOTO, 2, &id, 1), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DDM_GetPrevPhoto(DDM_LIST_PHOTO, 3, &id, 0), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DDM_GetNextPhoto(DDM_LIST_PHOTO, 77, &id, 1), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DDM_GetNextPhoto(DDM_LIST_SLIDESHOW, -1, &id, 1), DDM_ERR_NO_LIST);
  ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);
  EXPECT_EQ(DDM_GetNextMp3(DDM_LIST_MP3, -1, &id, 1), DDM_ERR_NO_LIST) << "an empty list";
}

TEST_F(Order, ShuffleRemoveRenumbersTheEntriesAboveTheRemovedOne) {
  // An empty list whose array is then filled with 0 3 2 1 4 by appends.
  ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_MP3, 5), 0);
  for (int16_t v : {0, 3, 2, 1, 4}) ASSERT_EQ(DDM_ShuffleAdd(DDM_LIST_MP3, v, 1), 0);
  int32_t count = 0, cursor = 0;
  EXPECT_EQ(shuffle_of(DDM_LIST_MP3, &count), (std::vector<int16_t>{0, 3, 2, 1, 4}));
  EXPECT_EQ(count, 5);
  ASSERT_EQ(DDM_ShuffleRemove(DDM_LIST_MP3, 2, 1), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_MP3, &count), (std::vector<int16_t>{0, 2, 1, 3}));
  EXPECT_EQ(count, 4);
  // The cursor moves down when the removed entry lay before it.
  int32_t id = 0;
  DdmMp3Record r = ddmtest::mp3("/m/x.mp3");
  ASSERT_EQ(DDM_AddMp3(DDM_LIST_MP3, 0, &r, &count), 0);  // one record: index position 0
  ASSERT_EQ(DDM_GetNextShuffleMp3(DDM_LIST_MP3, -1, &id, 0), 0);
  shuffle_of(DDM_LIST_MP3, &count, &cursor);
  EXPECT_EQ(cursor, 1);
  ASSERT_EQ(DDM_ShuffleRemove(DDM_LIST_MP3, 0, 0), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_MP3, &count, &cursor), (std::vector<int16_t>{2, 1, 3, -1}));
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(count, 4) << "the add counted one more, the removal one less";
  // An absent value removes nothing; with the flag the greater entries still move down.
  ASSERT_EQ(DDM_ShuffleRemove(DDM_LIST_MP3, 7, 0), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_MP3, &count), (std::vector<int16_t>{2, 1, 3, -1}));
  ASSERT_EQ(DDM_ShuffleRemove(DDM_LIST_MP3, 0, 1), 0);
  EXPECT_EQ(shuffle_of(DDM_LIST_MP3, &count), (std::vector<int16_t>{1, 0, 2, -1}));
  EXPECT_EQ(count, 4);
}

TEST_F(Order, ShuffleAddRefusesAPositionBeyondTheArray) {
  photos(DDM_LIST_SLIDESHOW);  // four adds: shuffle count 4
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 1, 1), DDM_ERR_NO_MEMORY) << "no array yet";
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_SLIDESHOW, 5), 0);
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 9, 1), 0);  // position 4, the last one
  int32_t count = 0;
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 8, 1), DDM_ERR_NO_MEMORY) << "position 5 lies past the array";
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW, &count), (std::vector<int16_t>{0, 1, 2, 3, 9}));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 6, 0), 0) << "overwrites the last live entry";
  EXPECT_EQ(shuffle_of(DDM_LIST_SLIDESHOW), (std::vector<int16_t>{0, 1, 2, 3, 6}));
  // The full-size array of the slide show: 3000 entries and not one more.
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_SLIDESHOW, kDdmIndexSize), 0);
  for (int32_t i = count; i < kDdmIndexSize; ++i) ASSERT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 0, 1), 0) << i;
  EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, 0, 1), DDM_ERR_NO_MEMORY);
  shuffle_of(DDM_LIST_SLIDESHOW, &count);
  EXPECT_EQ(count, kDdmIndexSize);
}

TEST_F(Order, ShuffledWalksFollowTheCursorAndWrapOnlyWhenAsked) {
  photos();
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_PHOTO, 4), 0);
  int32_t id = 0;
  // -1 restarts at the first entry; any other id goes on from the cursor.
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, 3, &id, 0), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, 77, &id, 0), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, 0, &id, 0), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, 0, &id, 0), DDM_ERR_NO_ENTRY);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, 0, &id, 1), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(id, 0);
  // Previous from -1 starts at the last entry and stops below the first.
  EXPECT_EQ(DDM_GetPrevShufflePhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(id, 3);
  for (int32_t want : {2, 1, 0}) {
    EXPECT_EQ(DDM_GetPrevShufflePhoto(DDM_LIST_PHOTO, 5, &id, 0), 0);
    EXPECT_EQ(id, want);
  }
  EXPECT_EQ(DDM_GetPrevShufflePhoto(DDM_LIST_PHOTO, 5, &id, 0), DDM_ERR_NO_ENTRY);
  EXPECT_EQ(DDM_GetPrevShufflePhoto(DDM_LIST_PHOTO, 5, &id, 1), 0);
  EXPECT_EQ(id, 3);
  // An empty entry, a freed array and an empty shuffle give no entry.
  ASSERT_EQ(DDM_ShuffleRemove(DDM_LIST_PHOTO, 3, 0), 0);  // 0 1 2, then -1
  EXPECT_EQ(DDM_FreeShuffle(DDM_LIST_PHOTO, 4), 0);
  EXPECT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, -1, &id, 1), DDM_ERR_NO_ENTRY);
  EXPECT_EQ(DDM_GetPrevShufflePhoto(DDM_LIST_PHOTO, -1, &id, 1), DDM_ERR_NO_ENTRY);
  testing::internal::CaptureStdout();
  ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_MP3, 2), 0);
  EXPECT_EQ(DDM_GetNextShuffleMp3(DDM_LIST_MP3, -1, &id, 1), DDM_ERR_NO_ENTRY) << "shuffle count 0";
  DdmMp3Record r = ddmtest::mp3("/m/x.mp3");
  int32_t count = 0;
  ASSERT_EQ(DDM_AddMp3(DDM_LIST_MP3, 0, &r, &count), 0);
  EXPECT_EQ(DDM_GetNextShuffleMp3(DDM_LIST_MP3, -1, &id, 0), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DDM_GetNextShuffleMp3(DDM_LIST_MP3, 0, &id, 0), DDM_ERR_NO_ENTRY);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\nDDM_GetNextShuffleMp3: returning error"), std::string::npos);
}

TEST_F(Order, ShufflingPermutesEveryLiveEntry) {
  photos();
  photos(DDM_LIST_SLIDESHOW);
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_PHOTO, 4), 0);
  ASSERT_EQ(DDM_InitShuffle(DDM_LIST_SLIDESHOW, 4), 0);
  int32_t id = 0;
  ASSERT_EQ(DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, -1, &id, 0), 0);
  EXPECT_EQ(DDM_ShufflePhotos(DDM_LIST_PHOTO), 0);
  EXPECT_EQ(DDM_ShufflePhotos(DDM_LIST_SLIDESHOW), 0);
  int32_t cursor = -1;
  for (int32_t type : {DDM_LIST_PHOTO, DDM_LIST_SLIDESHOW}) {
    std::vector<int16_t> a = shuffle_of(type, nullptr, &cursor);
    EXPECT_EQ(cursor, 0);
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (std::vector<int16_t>{0, 1, 2, 3}));
  }
  // The walk gives every photo once.
  std::vector<int32_t> seen;
  for (int32_t at = -1; DDM_GetNextShufflePhoto(DDM_LIST_PHOTO, at, &id, 0) == 0; at = id) seen.push_back(id);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(DDM_ShuffleMp3s(DDM_LIST_MP3), 0) << "without an array nothing happens";
}

// The shuffle seeds the C library's generator with the time of day in seconds, then exchanges each live entry i
// in turn with the entry at the next random number modulo the live count (here 10 of an array of 12). Run
// on the stopped clock at seconds of our choosing, each shuffle is that exchange sequence exactly: never the
// identity, every position moved over the runs, and two shuffles in one second alike.
TEST_F(Order, AShuffleExchangesEachEntryWithOneTheSecondsGeneratorDraws) {
  struct RealClockAfter {
    hk_timeval was{};
    RealClockAfter() { board::gettimeofday(&was); }
    ~RealClockAfter() {
      board::settimeofday(&was);
      pc::use_real();
    }
  } real_after;
  pc::use_manual();
  constexpr int32_t kLive = 10, kSize = 12;
  auto shuffled_at = [&](long second) {
    EXPECT_EQ(DDM_CreateMp3List(DDM_LIST_MP3), 0);  // an empty list: no live entry
    EXPECT_EQ(DDM_InitShuffle(DDM_LIST_MP3, kSize), 0);
    for (int16_t v = 0; v < kLive; ++v) EXPECT_EQ(DDM_ShuffleAdd(DDM_LIST_MP3, 100 + v, 1), 0);
    const hk_timeval at{second, 0};
    EXPECT_EQ(board::settimeofday(&at), 0);
    EXPECT_EQ(DDM_ShuffleMp3s(DDM_LIST_MP3), 0);
    return shuffle_of(DDM_LIST_MP3);
  };
  std::vector<int16_t> start(kLive);
  for (int16_t i = 0; i < kLive; ++i) start[i] = static_cast<int16_t>(100 + i);
  std::vector<bool> moved(kLive, false);
  for (long second = 1700000000; second < 1700000008; ++second) {
    SCOPED_TRACE(second);
    std::vector<int16_t> want = start;
    std::srand(static_cast<unsigned>(second));
    for (int32_t i = 0; i < kLive; ++i) std::swap(want[i], want[std::rand() % kLive]);
    const std::vector<int16_t> got = shuffled_at(second);
    EXPECT_EQ(got, want);
    EXPECT_NE(got, start) << "the identity";
    for (size_t i = 0; i < moved.size() && i < got.size(); ++i) moved[i] = moved[i] || got[i] != start[i];
    EXPECT_EQ(shuffled_at(second), got) << "a second shuffle in the same second";
  }
  for (int32_t i = 0; i < kLive; ++i) EXPECT_TRUE(moved[i]) << "position " << i << " never moved";
  int32_t cursor = -1;
  shuffle_of(DDM_LIST_MP3, nullptr, &cursor);
  EXPECT_EQ(cursor, 0);
}

}  // namespace
