// The media lists on the kit alone, over a medium's current folder in
// memory (the middleware's media entries stand in, every call counted):
// photos before folders, the lazy fetches, the music list's one entry a
// call, the 3,000-entry limit, the folder chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

// The current folder of the medium: ids in walk order.
struct Folder {
  // Directory ids stand here as the middleware gives them, without bit 15; the lists add the bit,
  // so a photo_dirs entry of 6 is expected back as 0x8006.
  std::vector<int32_t> photos, photo_dirs, songs, music_dirs;
  int32_t answer = 0;  // 17: no medium mounted
  // Filled by the count and next calls only; asking for the last entry leaves it alone. Reading a
  // missing key yields 0, so a test can check that a call was never made.
  std::map<std::string, int> calls;
  // Two values for each TMW_GetNextMp3 call, repeat and then shuffle, so three calls leave six
  // values.
  std::vector<uint32_t> mp3_flags;
};
Folder g_folder;

// Steps through ids as the middleware's walk does: -1 starts at the front, any other id continues
// behind its first occurrence. With {4, 9, 2}, after 9 comes 2, and after 2 comes the `end` code
// with *out left at -1. An id that is not in the list also ends the walk instead of restarting it.
int32_t next_in(const std::vector<int32_t>& ids, int32_t after, int32_t* out, int32_t end) {
  *out = -1;
  if (g_folder.answer) return g_folder.answer;
  auto it = after == -1 ? ids.begin() : std::find(ids.begin(), ids.end(), after);
  if (after != -1 && it != ids.end()) ++it;
  if (it == ids.end()) return end;
  *out = *it;
  return 0;
}
// The backward walk is only needed from its starting point, so this gives just the last id, or
// `end` for an empty list.
int32_t last_in(const std::vector<int32_t>& ids, int32_t* out, int32_t end) {
  *out = -1;
  if (g_folder.answer) return g_folder.answer;
  if (ids.empty()) return end;
  *out = ids.back();
  return 0;
}
// On failure the count is written as 0 as well as the code returned, so a caller that ignores the
// code still adds up zero entries.
int32_t count_of(const std::vector<int32_t>& ids, int32_t* count) {
  *count = g_folder.answer ? 0 : static_cast<int32_t>(ids.size());
  return g_folder.answer;
}

}  // namespace

VYR_STANDIN(int32_t, TMW_GetNumPhotos, (int32_t* count)) {
  ++g_folder.calls["photos#"];
  return count_of(g_folder.photos, count);
}
VYR_STANDIN(int32_t, TMW_GetNumMp3s, (int32_t* count)) {
  ++g_folder.calls["songs#"];
  return count_of(g_folder.songs, count);
}
VYR_STANDIN(int32_t, TMW_GetNumDirectories, (uint32_t list, int32_t* count)) {
  ++g_folder.calls["dirs#"];
  // List 1 is kMediaPhotos; any other value is answered from the music folders.
  return count_of(list == 1 ? g_folder.photo_dirs : g_folder.music_dirs, count);
}
VYR_STANDIN(int32_t, TMW_GetNextPhoto,
            (int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  // The OR is 0 only if all four arguments are 0, so one check covers them all.
  EXPECT_EQ(flags | filter | mode | wrap, 0u);
  ++g_folder.calls["photo+"];
  return next_in(g_folder.photos, id, next, TMW_MEDIA_LIST_END);
}
VYR_STANDIN(int32_t, TMW_GetPrevPhoto,
            (int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  EXPECT_EQ(id, -1);
  EXPECT_EQ(flags | filter | mode | wrap, 0u);
  return last_in(g_folder.photos, prev, TMW_MEDIA_LIST_END);
}
VYR_STANDIN(int32_t, TMW_GetNextMp3,
            (int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction, uint32_t wrap)) {
  // Repeat and shuffle are recorded instead of checked here, because they follow the caller's
  // selection argument and differ between tests.
  EXPECT_EQ(direction | wrap, 0u);
  g_folder.mp3_flags.push_back(repeat);
  g_folder.mp3_flags.push_back(shuffle);
  ++g_folder.calls["song+"];
  return next_in(g_folder.songs, id, next, TMW_MUSIC_LIST_END);
}
VYR_STANDIN(int32_t, TMW_GetNextDirectory,
            (uint32_t list, int32_t id, int32_t* next, uint32_t filter1, uint32_t filter2)) {
  EXPECT_EQ(filter1 | filter2, 0u);
  ++g_folder.calls["dir+"];
  return next_in(list == 1 ? g_folder.photo_dirs : g_folder.music_dirs, id, next, TMW_MEDIA_LIST_END);
}
VYR_STANDIN(int32_t, TMW_GetPrevDirectory,
            (uint32_t list, int32_t id, int32_t* prev, uint32_t filter1, uint32_t filter2)) {
  EXPECT_EQ(id, -1);
  EXPECT_EQ(filter1 | filter2, 0u);
  return last_in(list == 1 ? g_folder.photo_dirs : g_folder.music_dirs, prev, TMW_MEDIA_LIST_END);
}

namespace {

// Copies up to the first zero character, so the kit's string must be zero-terminated and hold
// 16-bit units.
std::u16string str(const Core::String* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)));
}

class MediaLists : public kittest::Kit {
 protected:
  void SetUp() override {
    kittest::Kit::SetUp();
    // The folder is a global shared by all tests; without this reset, ids, call counts and a
    // failing answer would carry over into the next one.
    g_folder = {};
    photos_ = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
    songs_ = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, nullptr));
    // The fixture's plain pointers are unknown to the collector, so both lists are registered as
    // roots to survive a collection.
    kit_add_root(photos_);
    kit_add_root(songs_);
  }
  Structures::TMW_Photos* photos_ = nullptr;
  Structures::TMW_MP3s* songs_ = nullptr;
};

TEST_F(MediaLists, ThreePhotosAndTwoFoldersAreFiveEntriesFoldersLastWithBitFifteen) {
  g_folder.photos = {4, 9, 2};
  g_folder.photo_dirs = {1, 6};
  EXPECT_EQ(photos_->LastIndex, -1);
  EXPECT_EQ(Structures::TMW_Photos::GetTotalCount(photos_), 5);
  EXPECT_EQ(photos_->FileCount, 3);
  EXPECT_EQ(photos_->FolderCount, 2);
  EXPECT_EQ(Structures::TMW_Photos::IndexOf(photos_, 4), -1) << "nothing fetched yet";

  // Index 4 first fills entries 0 to 4 in one call.
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 4, 1), 0x8006);
  EXPECT_EQ(photos_->LastIndex, 4);
  EXPECT_EQ(std::vector<int32_t>(photos_->Ids, photos_->Ids + 5), (std::vector<int32_t>{4, 9, 2, 0x8001, 0x8006}));
  // The baseline is taken after the fill, whatever number of calls that needed; reading all five
  // entries again must not raise it.
  const int fetched = g_folder.calls["photo+"] + g_folder.calls["dir+"];
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, i, 1), photos_->Ids[i]);
  EXPECT_EQ(g_folder.calls["photo+"] + g_folder.calls["dir+"], fetched) << "held entries are not fetched again";
  // With five entries the valid indexes are 0 to 4, so 5 is the first one refused.
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 5, 1), -1);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, -1, 1), -1);
  EXPECT_EQ(Structures::TMW_Photos::IndexOf(photos_, 2), 2);
  EXPECT_EQ(Structures::TMW_Photos::IndexOf(photos_, 0x8001), 3);
  EXPECT_EQ(Structures::TMW_Photos::IndexOf(photos_, 7), -1);
  EXPECT_EQ(Structures::TMW_Photos::QueryLastEntry(photos_, 1), 0x8006);
  // The 2 is the last photo's id, not its index; in this folder the two happen to be equal.
  EXPECT_EQ(Structures::TMW_Photos::QueryLastEntry(photos_, 0), 2);
}

TEST_F(MediaLists, WithoutFoldersThePhotoWalkEndsAfterTheLastPhoto) {
  g_folder.photos = {4, 9, 2};
  g_folder.photo_dirs = {1, 6};
  // Index 3 would be the first folder, which is not wanted here. The call still fetches the three
  // photos on its way, hence LastIndex 2 below although the answer is -1.
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 3, 0), -1);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 4, 0), -1);
  EXPECT_EQ(photos_->LastIndex, 2);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 1, 0), 9);
  EXPECT_EQ(g_folder.calls["dir+"], 0);
  // Folders only: the first entry is the first folder.
  g_folder.photos.clear();
  // A fresh list is needed, since photos_ already holds the three photos and would go on returning
  // them.
  auto* folders = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, nullptr));
  kit_add_root(folders);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(folders, 1, 1), 0x8006);
  EXPECT_EQ(folders->Ids[0], 0x8001);
  // The folders argument matters only when fetching: an entry already held is returned even if it
  // is a folder and folders were not asked for.
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(folders, 0, 0), 0x8001) << "held";
  EXPECT_EQ(Structures::TMW_Photos::QueryLastEntry(folders, 0), -1);
}

// Failure must not stick: once the medium answers again, the same list object fetches from the
// front and index 1 gives 9, with no new list created.
TEST_F(MediaLists, NoMediumGivesZeroCountsAndNoEntriesAndALaterCallGoesOn) {
  g_folder.photos = {4, 9, 2};
  g_folder.answer = TMW_MEDIA_NOT_MOUNTED;
  EXPECT_EQ(Structures::TMW_Photos::GetTotalCount(photos_), 0);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 0, 1), -1);
  EXPECT_EQ(Structures::TMW_MP3s::GetTotalCount(songs_), 0);
  g_folder.answer = 0;
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 1, 1), 9);
}

TEST_F(MediaLists, TheMusicListFetchesOneEntryACallAndTheFoldersAfterTheSongs) {
  g_folder.songs = {30, 31};
  g_folder.music_dirs = {3};
  EXPECT_EQ(Structures::TMW_MP3s::GetTotalCount(songs_), 3);
  // Nothing is held yet, so the call fetches entry 0 and returns its id although index 2 was asked
  // for. A caller has to ask for the indexes in ascending order to get the entry it means.
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(songs_, 2, 1, 1), 30) << "the first song, whatever was asked";
  EXPECT_EQ(songs_->LastIndex, 0);
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(songs_, 1, 1, 1), 31);
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(songs_, 2, 1, 1), 0x8003);
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(songs_, 0, 1, 1), 30);
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(songs_, 3, 1, 1), -1) << "out of range";
  // Three calls reached TMW_GetNextMp3: for song 30, for song 31, and the one that found the end
  // before the folder was fetched. The held entry and the index out of range added none.
  EXPECT_EQ(g_folder.mp3_flags, (std::vector<uint32_t>{1, 1, 1, 1, 1, 1})) << "the selection flag twice";
  auto* plain = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, nullptr));
  kit_add_root(plain);
  g_folder.mp3_flags.clear();
  Structures::TMW_MP3s::GetEntry(plain, 0, 0, 0);
  Structures::TMW_MP3s::GetEntry(plain, 1, 0, 0);
  EXPECT_EQ(Structures::TMW_MP3s::GetEntry(plain, 2, 0, 0), -1) << "no folders wanted";
  EXPECT_EQ(plain->LastIndex, 1);
  // Again three calls, the last one finding the end of the songs; selection 0 is passed on as both
  // repeat and shuffle.
  EXPECT_EQ(g_folder.mp3_flags, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0}));
}

TEST_F(MediaLists, AFailedSongCountIsLogged) {
  g_folder.answer = TMW_MEDIA_NOT_MOUNTED;
  // Capturing has to start before the count is queried, as the message is looked for in what is
  // printed from here on.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Structures::TMW_MP3s::QueryTrackCount(songs_), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\n Error !!!! can not get mps number"), std::string::npos);
}

TEST_F(MediaLists, TheListsStopAtTheirThreeThousandEntries) {
  for (int32_t i = 0; i < 3000; ++i) g_folder.photos.push_back(10000 + i);
  for (int32_t i = 0; i < 100; ++i) g_folder.photo_dirs.push_back(i);
  // The total is not cut to the list's size: 3100 entries are counted, but only indexes 0 to 2999
  // can be held, so an index below the total may still give -1.
  EXPECT_EQ(Structures::TMW_Photos::GetTotalCount(photos_), 3100);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 3099, 1), -1);
  EXPECT_EQ(photos_->LastIndex, 2999);
  // Photo i has the id 10000 + i, so the last entry that fits is 10000 + 2999.
  EXPECT_EQ(photos_->Ids[2999], 12999);
  EXPECT_EQ(g_folder.calls["dir+"], 0) << "nothing fetched past the limit";
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 3000, 1), -1);
  EXPECT_EQ(Structures::TMW_Photos::GetEntry(photos_, 2999, 1), 12999);

  for (int32_t i = 0; i < 3100; ++i) g_folder.songs.push_back(i);
  // The music list takes one song a call, so the first 3000 calls fill it and the last 100 must
  // return without asking the middleware, which keeps "song+" at 3000.
  for (int32_t i = 0; i < 3100; ++i) Structures::TMW_MP3s::GetEntry(songs_, i, 0, 1);
  EXPECT_EQ(songs_->LastIndex, 2999);
  EXPECT_EQ(songs_->Ids[2999], 2999);
  EXPECT_EQ(g_folder.calls["song+"], 3000);
}

TEST_F(MediaLists, AFoldersChainRunsFromTheRootDownWithoutTheFolderItself) {
  auto* chain =
      static_cast<Structures::TMW_FolderPatrilineage*>(kit_new(&Structures::TMW_FolderPatrilineageClass, nullptr));
  kit_add_root(chain);
  // Reads the first PathCount entries only; what the array holds beyond them is not part of the
  // chain.
  auto paths = [&] {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < chain->PathCount; ++i) out.push_back(str(chain->Paths[i]));
    return out;
  };
  struct Case {
    const char* path;
    std::vector<std::u16string> chain;
  };
  // Each slash closes one ancestor, and a leading slash gives the root itself. A path without a
  // slash has no ancestors, and a trailing slash does not turn the folder into its own ancestor:
  // "usb/photos/" gives just "usb".
  const Case cases[] = {
      {"/usb/photos/2007", {u"/", u"/usb", u"/usb/photos"}},
      {"/usb", {u"/"}},
      {"/", {}},
      {"photos", {}},
      {"", {}},
      {"usb/photos/", {u"usb"}},
  };
  // The same object is used for every path, so this also shows that SetPath starts over: after the
  // three entries of the first case, "/usb" must leave one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Structures::TMW_FolderPatrilineage::SetPath(chain, kit_string_c(c.path));
    EXPECT_EQ(paths(), c.chain);
  }
  kit_collect();
  Structures::TMW_FolderPatrilineage::SetPath(chain, kit_string_c("/usb/photos/2007"));
  // The path strings are now reachable only through the chain, so they survive this collection
  // only if its Mark slot marks each of them.
  kit_collect();
  EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/", u"/usb", u"/usb/photos"})) << "marked with the chain";

  // A path of 600 folders keeps the first 512 ancestors.
  std::string deep;
  for (int i = 0; i < 600; ++i) deep += "/d";
  Structures::TMW_FolderPatrilineage::SetPath(chain, kit_string_c(deep.c_str()));
  EXPECT_EQ(chain->PathCount, 512);
  EXPECT_EQ(str(chain->Paths[1]), u"/d");
  // Entry 0 is "/", and entry k is "/d" repeated k times, 2k characters long; the 600 folders have
  // 600 ancestors, of which entries 0 to 511 fit.
  EXPECT_EQ(kit_string_length(chain->Paths[511]), 511u * 2) << "/d 511 times";

  // A new record must come up with every field zero, as its Init slot promises.
  auto* file = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  EXPECT_EQ(file->Flag, 0);
  EXPECT_EQ(file->Checked, 0);
  EXPECT_EQ(file->Kind, 0);
  EXPECT_EQ(file->Name, nullptr);
}

}  // namespace
