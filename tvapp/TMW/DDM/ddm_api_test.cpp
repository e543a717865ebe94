// The media database's storage: circular lists, the media table, the
// photo, MP3 and directory lists with their index arrays and cursors, and
// the copy-id bitmaps.
#include "tvapp/TMW/DDM/ddm_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tvapp/TMW/DDM/ddm_testing.h"

namespace {

using ddmtest::Database;
using ddmtest::order_of;

// Follows a single node through its whole life: after the only insert, next and prev both lead
// back to the node itself, and after its removal first must be null again, because a non-null
// first would still point at freed memory.
TEST(DdmList, OneNodeIsItsOwnNeighbourAndRemovingItLeavesNoFirstNode) {
  DdmList* list = nullptr;
  ASSERT_EQ(ddm_list_create(&list), 0);
  const int32_t word = 77;
  ASSERT_EQ(ddm_list_insert(list, 5, &word, sizeof word, nullptr), 0);
  ASSERT_NE(list->first, nullptr);
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(list->first->next, list->first);
  EXPECT_EQ(list->first->prev, list->first);
  EXPECT_EQ(list->first->size, 8u) << "the key word and the record";
  int32_t key = 0;
  EXPECT_EQ(ddm_list_first_key(list, &key), 0);
  EXPECT_EQ(key, 5);
  EXPECT_EQ(ddm_list_remove(list, 5, DDM_KIND_MEDIA), 0);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(ddm_list_first_key(list, &key), DDM_ERR_EMPTY);
  EXPECT_EQ(key, -1);
  // With no entries left the answer is 93 whatever key is asked for; 94 needs a list that holds
  // other entries, as key 99 shows in the next test.
  EXPECT_EQ(ddm_list_remove(list, 5, DDM_KIND_MEDIA), DDM_ERR_EMPTY);
  ddm_list_delete(list, DDM_KIND_MEDIA);
}

TEST(DdmList, AppendsAtTheTailAndKeepsBothDirectionsRound) {
  DdmList* list = nullptr;
  ASSERT_EQ(ddm_list_create(&list), 0);
  for (int32_t k : {10, 20, 30}) ASSERT_EQ(ddm_list_insert(list, k, &k, sizeof k, nullptr), 0);
  std::vector<int32_t> forward, backward;
  const DdmListNode* n = list->first;
  // Six steps over three nodes go round the ring twice, so the step from the tail 30 back to 10 is
  // taken as well as the steps between neighbours.
  for (int i = 0; i < 6; ++i, n = n->next) forward.push_back(ddm_stored_key(n->record));
  n = list->first;
  // Going back from the first node reaches the tail at once, hence 30 straight after 10; the
  // fourth key shows that the ring closes in this direction too.
  for (int i = 0; i < 4; ++i, n = n->prev) backward.push_back(ddm_stored_key(n->record));
  EXPECT_EQ(forward, (std::vector<int32_t>{10, 20, 30, 10, 20, 30}));
  EXPECT_EQ(backward, (std::vector<int32_t>{10, 30, 20, 10}));
  // Removing the first node makes its successor the first.
  EXPECT_EQ(ddm_list_remove(list, 10, DDM_KIND_MEDIA), 0);
  EXPECT_EQ(ddm_stored_key(list->first->record), 20);
  EXPECT_EQ(ddm_stored_key(list->first->prev->record), 30);
  EXPECT_EQ(ddm_list_remove(list, 99, DDM_KIND_MEDIA), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(ddm_list_count(list), 2);
  ddm_list_delete(list, DDM_KIND_MEDIA);
}

TEST_F(Database, StartWritesTheModuleNumberAndMakesAnEmptyMediaTable) {
  EXPECT_EQ(module_word_, 18);
  // count starts at -5 so that the 0 expected below can only come from the call, which writes it
  // although it returns 93.
  int32_t count = -5, id = 0;
  EXPECT_EQ(DDM_GetNumMedia(&count), DDM_ERR_EMPTY);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(DDM_GetFirstMediaId(&id), DDM_ERR_EMPTY);
  EXPECT_EQ(id, -1);
  // For the counting calls a list not yet created is 6, while one that exists without entries is
  // 93.
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_Terminate(), 0);
}

TEST_F(Database, MediaTableKeepsInsertionOrderAndCopiesRecords) {
  DdmMediaRecord a{1, 3, "/mnt/sda1"}, b{1, 3, "/mnt/sdb1"};
  int32_t count = 0;
  // Both pointers are checked before anything is stored: the first successful add below still
  // reports a count of 1.
  EXPECT_EQ(DDM_AddMedia(7, nullptr, &count), DDM_ERR_NULL);
  EXPECT_EQ(DDM_AddMedia(7, &a, nullptr), DDM_ERR_NULL);
  ASSERT_EQ(DDM_AddMedia(7, &a, &count), 0);
  EXPECT_EQ(count, 1);
  // Changes the local text to /mnt/Xda1; the stored record must still read /mnt/sda1 below.
  a.mount_point[5] = 'X';  // the caller's buffer is not kept
  ASSERT_EQ(DDM_AddMedia(9, &b, &count), 0);
  EXPECT_EQ(count, 2);
  int32_t first = 0;
  EXPECT_EQ(DDM_GetFirstMediaId(&first), 0);
  EXPECT_EQ(first, 7);
  DdmMediaRecord got{};
  EXPECT_EQ(DDM_GetMediaInfo(7, &got), 0);
  EXPECT_STREQ(got.mount_point, "/mnt/sda1");
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(DDM_GetMediaInfo(8, &got), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(DDM_RemoveMedia(8, &count), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DDM_RemoveMedia(7, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DDM_GetFirstMediaId(&first), 0);
  EXPECT_EQ(first, 9);
  EXPECT_EQ(DDM_GetNumMedia(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DDM_RemoveMedia(9, &count), 0);
  EXPECT_EQ(DDM_RemoveMedia(9, &count), DDM_ERR_EMPTY);
}

TEST_F(Database, PhotoListIndexesAppendsAndReadsByIdWriteThePosition) {
  ASSERT_EQ(DDM_CreatePhotoList(DDM_LIST_PHOTO), 0);
  int32_t count = 0;
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), DDM_ERR_EMPTY);
  for (int32_t id = 0; id < 4; ++id) {
    // The record's path is a heap string that passes to the list when the add succeeds, so the
    // loop does not free it. The refused record after the loop stays with the test, which frees
    // it.
    DdmPhotoRecord r = ddmtest::photo("/mnt/sda1/p" + std::to_string(id) + ".jpg");
    r.size = 100 + static_cast<uint32_t>(id);
    ASSERT_EQ(DDM_AddPhoto(DDM_LIST_PHOTO, id, &r, &count), 0);
    EXPECT_EQ(count, id + 1);
  }
  DdmPhotoRecord bad = ddmtest::photo("/x.jpg");
  EXPECT_EQ(DDM_AddPhoto(DDM_LIST_PHOTO, -1, &bad, &count), DDM_ERR_BAD_ID);
  std::free(bad.path);
  EXPECT_EQ(order_of(DDM_LIST_PHOTO), (std::vector<int32_t>{0, 1, 2, 3}));
  DdmPhotoRecord got{};
  // A value that no entry can have as its position, so the 2 below must have been written by the
  // read.
  got.position = -7;
  ASSERT_EQ(DDM_GetPhotoInfo(DDM_LIST_PHOTO, 2, &got), 0);
  EXPECT_EQ(got.position, 2) << "a read by id writes the position";
  EXPECT_EQ(got.size, 102u);
  EXPECT_STREQ(got.path, "/mnt/sda1/p2.jpg");
  EXPECT_EQ(got.linked_id, -1);
  EXPECT_EQ(DDM_GetPhotoInfo(DDM_LIST_PHOTO, 9, &got), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(DDM_GetPosition(DDM_LIST_PHOTO, 3), 3);
  EXPECT_EQ(DDM_GetPosition(DDM_LIST_PHOTO, 9), -1);
  EXPECT_EQ(DDM_GetPosition(DDM_LIST_PHOTO, -1), -1);
  // The setters find their entry and change it in place.
  EXPECT_EQ(DDM_SetPhotoOrientation(DDM_LIST_PHOTO, 1, 6, 8), 0);
  EXPECT_EQ(DDM_SetPhotoZoomPan(DDM_LIST_PHOTO, 1, 3, -2, 5), 0);
  EXPECT_EQ(DDM_SetPhotoLink(DDM_LIST_PHOTO, 1, 1, 3004), 0);
  EXPECT_EQ(DDM_SetPhotoLink(DDM_LIST_PHOTO, 8, 1, 3004), DDM_ERR_NOT_FOUND);
  ASSERT_EQ(DDM_GetPhotoInfo(DDM_LIST_PHOTO, 1, &got), 0);
  EXPECT_EQ(got.photo_orientation, 6);
  EXPECT_EQ(got.thumb_orientation, 8);
  EXPECT_EQ(got.zoom_level, 3);
  EXPECT_EQ(got.pan_x_step, -2);
  EXPECT_EQ(got.pan_y_step, 5);
  EXPECT_EQ(got.slideshow, 1);
  EXPECT_EQ(got.linked_id, 3004);
  // Find by path compares the bytes exactly.
  int32_t id = -1;
  DdmPhotoRecord probe{};
  // The cast only satisfies the char* field. The literal must never reach a list, which would free
  // it as its own heap string.
  probe.path = const_cast<char*>("/mnt/sda1/p3.jpg");
  EXPECT_EQ(DDM_FindPhotoByPath(DDM_LIST_PHOTO, &probe, &id), 1);
  EXPECT_EQ(id, 3);
  probe.path = const_cast<char*>("/mnt/sda1/P3.jpg");
  // P3 differs from the stored p3 only in case, which is enough for no match. The call answers 1
  // or 0, not a DdmResult.
  EXPECT_EQ(DDM_FindPhotoByPath(DDM_LIST_PHOTO, &probe, &id), 0);
  EXPECT_EQ(DDM_FindPhotoByPath(DDM_LIST_MP3, &probe, &id), 0);
  EXPECT_EQ(DDM_PrintPhotoList(DDM_LIST_PHOTO), 0);
}

TEST_F(Database, RemovingAnAbsentIdChangesNothingAndAPresentOneClosesTheGap) {
  ASSERT_EQ(DDM_CreatePhotoList(DDM_LIST_PHOTO), 0);
  int32_t count = 0;
  for (int32_t id = 0; id < 5; ++id) {
    DdmPhotoRecord r = ddmtest::photo("/p" + std::to_string(id));
    ASSERT_EQ(DDM_AddPhoto(DDM_LIST_PHOTO, id, &r, &count), 0);
  }
  EXPECT_EQ(DDM_RemovePhoto(DDM_LIST_PHOTO, 42, &count), DDM_ERR_NOT_FOUND);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(order_of(DDM_LIST_PHOTO), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(DDM_RemovePhoto(DDM_LIST_PHOTO, 1, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(order_of(DDM_LIST_PHOTO), (std::vector<int32_t>{0, 2, 3, 4}));
  // Removing id 1 moved ids 2, 3 and 4 down one place each, so id 4 went from position 4 to
  // position 3.
  EXPECT_EQ(DDM_GetPosition(DDM_LIST_PHOTO, 4), 3);
  EXPECT_EQ(DDM_DeletePhotoList(DDM_LIST_PHOTO), 0);
  EXPECT_EQ(DDM_GetNumPhotos(DDM_LIST_PHOTO, &count), DDM_ERR_NO_LIST);
  EXPECT_TRUE(order_of(DDM_LIST_PHOTO).empty());
}

TEST_F(Database, ListTypesThatNameNoListFailAsAMissingList) {
  // The calls below print a line for a type that names no list; capturing stdout keeps it for the
  // check at the end.
  testing::internal::CaptureStdout();
  int32_t count = 0;
  DdmPhotoRecord r = ddmtest::photo("/p");
  EXPECT_EQ(DDM_CreatePhotoList(2), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_AddPhoto(5, 0, &r, &count), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_CreateMp3List(DDM_LIST_PHOTO), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_PrintMp3List(5), DDM_ERR_NO_LIST);
  DdmPhotoRecord photo{};
  DdmMp3Record mp3{};
  EXPECT_EQ(DDM_GetPhotoInfo(5, 0, &photo), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_SetPhotoOrientation(5, 0, 6, 8), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_SetPhotoZoomPan(5, 0, 3, -2, 5), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_SetPhotoLink(5, 0, 1, 3004), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_GetMp3Info(DDM_LIST_PHOTO, 0, &mp3), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_SetMp3Link(DDM_LIST_PHOTO, 0, 1, 12), DDM_ERR_NO_LIST);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("default =========ddm_api.c=========== "), std::string::npos) << out;
  std::free(r.path);
}

TEST_F(Database, TheIndexArrayRefusesAnEntryBeyondItsLastPosition) {
  ASSERT_EQ(DDM_CreatePhotoDirList(), 0);
  int32_t count = 0;
  // Ids 0 to 2999 fill the 3000 positions exactly; the next add, id 3000, fails because there is
  // no position left, not because of its id value.
  for (int32_t id = 0; id < kDdmIndexSize; ++id) {
    DdmDirRecord d = ddmtest::dir("d" + std::to_string(id));
    ASSERT_EQ(DDM_AddPhotoDir(id, &d, &count), 0);
  }
  DdmDirRecord extra = ddmtest::dir("extra");
  EXPECT_EQ(DDM_AddPhotoDir(kDdmIndexSize, &extra, &count), DDM_ERR_NO_MEMORY);
  std::free(extra.name);
  EXPECT_EQ(DDM_GetNumPhotoDirs(&count), 0);
  EXPECT_EQ(count, kDdmIndexSize);
}

TEST_F(Database, Mp3AndDirectoryListsStoreTheirOwnRecords) {
  ASSERT_EQ(DDM_CreateMp3List(DDM_LIST_PLAYLIST), 0);
  ASSERT_EQ(DDM_CreateMp3DirList(), 0);
  int32_t count = 0;
  DdmMp3Record m = ddmtest::mp3("/mnt/sda1/a.mp3", "Artist", "Album", "Title", 4);
  m.playlist_flag = 1;
  ASSERT_EQ(DDM_AddMp3(DDM_LIST_PLAYLIST, 3000, &m, &count), 0);
  DdmDirRecord d = ddmtest::dir("Holidays");
  ASSERT_EQ(DDM_AddMp3Dir(0, &d, &count), 0);
  DdmMp3Record got{};
  ASSERT_EQ(DDM_GetMp3Info(DDM_LIST_PLAYLIST, 3000, &got), 0);
  EXPECT_STREQ(got.artist, "Artist");
  EXPECT_EQ(got.track, 4);
  EXPECT_EQ(DDM_SetMp3Link(DDM_LIST_PLAYLIST, 3000, 1, 12), 0);
  ASSERT_EQ(DDM_GetMp3Info(DDM_LIST_PLAYLIST, 3000, &got), 0);
  EXPECT_EQ(got.linked_id, 12);
  int32_t id = -1;
  EXPECT_EQ(DDM_FindMp3ByPath(DDM_LIST_PLAYLIST, &got, &id), 1);
  EXPECT_EQ(id, 3000);
  DdmDirRecord gd{};
  EXPECT_EQ(DDM_GetMp3DirInfo(0, &gd), 0);
  EXPECT_STREQ(gd.name, "Holidays");
  // The MP3 directory list exists but the photo one was never created in this test, so the same id
  // 0 gives 6 there.
  EXPECT_EQ(DDM_GetPhotoDirInfo(0, &gd), DDM_ERR_NO_LIST);
  EXPECT_EQ(DDM_GetNumMp3Dirs(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DDM_RemoveMp3(DDM_LIST_PLAYLIST, 3000, &count), 0);
  EXPECT_EQ(count, 0);
  // A read by id treats a list without entries like a missing one and gives 6, not 93 or 94.
  EXPECT_EQ(DDM_GetMp3Info(DDM_LIST_PLAYLIST, 3000, &got), DDM_ERR_NO_LIST) << "an empty list";
}

TEST_F(Database, CopyIdsRunFrom3000To6007ThenRefuseAndAFreedIdComesBack) {
  for (int32_t type : {DDM_LIST_SLIDESHOW, DDM_LIST_PLAYLIST}) {
    SCOPED_TRACE(type);
    // 94 words of 32 bits give 3008 ids, so the last one is 3000 + 3008 - 1 = 6007. The previous
    // id passed, 0, has no effect for these two types.
    for (int32_t want = 3000; want <= 6007; ++want) ASSERT_EQ(DDM_AllocCopyId(type, 0), want);
    EXPECT_EQ(DDM_AllocCopyId(type, 0), -1);
    // 3040 is the only free id after this, so the next allocation must return it and the one after
    // must fail again.
    EXPECT_EQ(DDM_FreeCopyId(type, 3040), 0);
    EXPECT_EQ(DDM_AllocCopyId(type, 0), 3040);
    EXPECT_EQ(DDM_AllocCopyId(type, 0), -1);
    // Ids outside the bitmap are refused.
    EXPECT_EQ(DDM_FreeCopyId(type, -1), DDM_ERR_BAD_ID);
    EXPECT_EQ(DDM_FreeCopyId(type, 2999), DDM_ERR_BAD_ID);
    EXPECT_EQ(DDM_FreeCopyId(type, 6008), DDM_ERR_BAD_ID);
    EXPECT_EQ(DDM_FreeCopyId(type, 6007), 0);
    EXPECT_EQ(DDM_AllocCopyId(type, 0), 6007);
    // All 3008 ids are taken at this point; clearing frees them at once, so allocation starts
    // again at 3000.
    EXPECT_EQ(DDM_ClearCopyIds(type), 0);
    EXPECT_EQ(DDM_AllocCopyId(type, 0), 3000);
  }
  // Other list types count on from the previous id, with no bitmap.
  EXPECT_EQ(DDM_AllocCopyId(DDM_LIST_PHOTO, 41), 42);
  EXPECT_EQ(DDM_AllocCopyId(DDM_LIST_MP3, -1), 0);
  // Types without a bitmap have nothing to free, so even -1 is accepted.
  EXPECT_EQ(DDM_FreeCopyId(DDM_LIST_PHOTO, -1), 0);
}

}  // namespace
