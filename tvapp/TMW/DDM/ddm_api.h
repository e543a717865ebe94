// The media database: the table of mounted media, the photo, slide-show,
// MP3 and play lists, the photo-directory and MP3-directory lists, the index
// arrays through which every list is ordered and walked, the shuffle arrays
// and the copy-id allocators of the slide show and the play list.
//
// Every table and list is a circular, doubly linked list of heap copies
// {key word, the caller's record}, appended at the tail; the list owns the
// copy and, for photos, MP3 files and directories, the path or name string
// the record points to. Each list of photos, music or directories also has an
// index array of kDdmIndexSize positions (the current order) and a cursor,
// the position of the last entry found by id, where the next search starts.
//
// The media agent is the only caller. Each operation runs whole under the
// database's own lock, so that the middleware API thread's reads never see a
// list half way through an append or a removal by the scan thread.
//
// Results: 0, 2 bad id, 6 list missing (or a list type that names no list),
// 14 null argument, 78 no memory for a node, 93 list empty, 94 id not found,
// 97 no memory for a record copy (also: the index array is full), 123 no
// entry (shuffled walks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/DDM/ddm_dir_record.h"
#include "tvapp/media/imaging/ddm_photo_record.h"
#include "tvapp/media/mp3/mp3_track_info.h"

inline constexpr int32_t kDdmModuleNumber = 18;
inline constexpr int32_t kDdmIndexSize = 3000;   // index positions of every list
inline constexpr int32_t kDdmCopyIdBase = 3000;  // first slide-show and play-list id
inline constexpr int32_t kDdmCopyIdWords = 94;   // 3008 copy ids per list
inline constexpr int32_t kDdmMountPointBytes = 80;

enum DdmResult : int32_t {
  DDM_OK = 0,
  DDM_ERR_BAD_ID = 2,
  DDM_ERR_NO_LIST = 6,
  DDM_ERR_NULL = 14,
  DDM_ERR_NO_NODE = 78,
  DDM_ERR_EMPTY = 93,
  DDM_ERR_NOT_FOUND = 94,
  DDM_ERR_NO_MEMORY = 97,
  DDM_ERR_NO_ENTRY = 123,
};

// List types; 2, 5 and every other value name no list.
enum DdmListType : int32_t {
  DDM_LIST_PHOTO = 0,
  DDM_LIST_SLIDESHOW = 1,
  DDM_LIST_MP3 = 3,
  DDM_LIST_PLAYLIST = 4,
};

// What a stored record is, for freeing it (kinds 0, 1 and 3 also free the
// string the record points to) and for comparing paths.
enum DdmRecordKind : int32_t {
  DDM_KIND_PHOTO = 0,
  DDM_KIND_MP3 = 1,
  DDM_KIND_MEDIA = 2,
  DDM_KIND_DIR = 3,
};

// A mounted medium, keyed by board control's media id.
struct DdmMediaRecord {
  int32_t media_type;
  int32_t status;  // 3 when inserted
  char mount_point[kDdmMountPointBytes];
};
static_assert(sizeof(DdmMediaRecord) == 88);

struct DdmListNode {
  void* record;   // {key, record}
  uint32_t size;  // bytes of the stored copy
  DdmListNode* next;
  DdmListNode* prev;
};
static_assert(sizeof(DdmListNode) == 16, "four words on the ILP32 target");

struct DdmList {
  DdmListNode* first;
  int32_t count;
};
static_assert(sizeof(DdmList) == 8);

// ---- List primitives -----------------------------------------------------------------

// A new empty list; 6 when the header can't be allocated.
int32_t ddm_list_create(DdmList** out);
// Appends a copy {key, size bytes of record}; *stored (when given) points at
// the copy. 97 without memory for the copy, 78 without memory for the node.
int32_t ddm_list_insert(DdmList* list, int32_t key, const void* record, uint32_t size, void** stored);
// Removes and frees the entry of the key; 93 empty, 94 absent.
int32_t ddm_list_remove(DdmList* list, int32_t key, DdmRecordKind kind);
// The stored copy of the key (its record begins one word after it); 94 absent.
int32_t ddm_list_find(const DdmList* list, int32_t key, void** stored);
// The key of the first (oldest) entry, -1 and 93 when empty.
int32_t ddm_list_first_key(const DdmList* list, int32_t* key);
int32_t ddm_list_count(const DdmList* list);
// Frees every entry (with its string for kinds 0, 1 and 3) and the header.
void ddm_list_delete(DdmList* list, DdmRecordKind kind);
// 1 and the id of the first entry whose path equals `path` byte for byte, else 0.
int32_t ddm_list_find_by_path(const DdmList* list, DdmRecordKind kind, const char* path, int32_t* id);

// The record of a stored copy.
inline void* ddm_stored_record(void* stored) { return static_cast<int32_t*>(stored) + 1; }
inline int32_t ddm_stored_key(const void* stored) { return *static_cast<const int32_t*>(stored); }

// ---- Module lifetime -----------------------------------------------------------------

// Writes 18 into *module_word, clears every list slot and creates the media table.
int32_t DDM_Initialize(int32_t* module_word);
int32_t DDM_Terminate();

// ---- Media table ---------------------------------------------------------------------

int32_t DDM_AddMedia(int32_t media_id, const DdmMediaRecord* record, int32_t* count);
int32_t DDM_RemoveMedia(int32_t media_id, int32_t* count);
int32_t DDM_GetFirstMediaId(int32_t* media_id);
int32_t DDM_GetMediaInfo(int32_t media_id, DdmMediaRecord* record);
int32_t DDM_GetNumMedia(int32_t* count);
int32_t DDM_PrintMediaTable();

// ---- Photo lists (types 0 and 1) --------------------------------------------------------

int32_t DDM_CreatePhotoList(int32_t type);
// The record's path string passes to the list on success; on failure it
// stays the caller's.
int32_t DDM_AddPhoto(int32_t type, int32_t id, const DdmPhotoRecord* record, int32_t* count);
int32_t DDM_RemovePhoto(int32_t type, int32_t id, int32_t* count);
int32_t DDM_DeletePhotoList(int32_t type);
int32_t DDM_GetNumPhotos(int32_t type, int32_t* count);
int32_t DDM_GetPhotoInfo(int32_t type, int32_t id, DdmPhotoRecord* record);
int32_t DDM_FindPhotoByPath(int32_t type, const DdmPhotoRecord* record, int32_t* id);
int32_t DDM_GetPosition(int32_t type, int32_t id);
int32_t DDM_SetPhotoOrientation(int32_t type, int32_t id, uint8_t photo_orientation, uint8_t thumb_orientation);
int32_t DDM_SetPhotoZoomPan(int32_t type, int32_t id, uint8_t zoom, int16_t pan_x, int16_t pan_y);
int32_t DDM_SetPhotoLink(int32_t type, int32_t id, int32_t flag, int32_t linked_id);
int32_t DDM_PrintPhotoList(int32_t type);

// ---- MP3 lists (types 3 and 4) ------------------------------------------------------------

int32_t DDM_CreateMp3List(int32_t type);
int32_t DDM_AddMp3(int32_t type, int32_t id, const DdmMp3Record* record, int32_t* count);
int32_t DDM_RemoveMp3(int32_t type, int32_t id, int32_t* count);
int32_t DDM_DeleteMp3List(int32_t type);
int32_t DDM_GetNumMp3s(int32_t type, int32_t* count);
int32_t DDM_GetMp3Info(int32_t type, int32_t id, DdmMp3Record* record);
int32_t DDM_FindMp3ByPath(int32_t type, const DdmMp3Record* record, int32_t* id);
int32_t DDM_SetMp3Link(int32_t type, int32_t id, int32_t flag, int32_t linked_id);
int32_t DDM_PrintMp3List(int32_t type);

// ---- Directory lists ----------------------------------------------------------------------

int32_t DDM_CreatePhotoDirList();
int32_t DDM_CreateMp3DirList();
int32_t DDM_AddPhotoDir(int32_t id, const DdmDirRecord* record, int32_t* count);
int32_t DDM_AddMp3Dir(int32_t id, const DdmDirRecord* record, int32_t* count);
int32_t DDM_GetNumPhotoDirs(int32_t* count);
int32_t DDM_GetNumMp3Dirs(int32_t* count);
int32_t DDM_GetPhotoDirInfo(int32_t id, DdmDirRecord* record);
int32_t DDM_GetMp3DirInfo(int32_t id, DdmDirRecord* record);
int32_t DDM_DeletePhotoDirList();
int32_t DDM_DeleteMp3DirList();

// ---- Copy ids of the slide show (1) and the play list (4) ------------------------------

int32_t DDM_ClearCopyIds(int32_t type);
// The lowest free id 3000..6007, -1 when all are taken; other types: previous + 1.
int32_t DDM_AllocCopyId(int32_t type, int32_t previous_id);
// 2 for an id below 3000 or above 6007; 0 for other types.
int32_t DDM_FreeCopyId(int32_t type, int32_t id);

// ---- Order, walks and shuffle (ddm_order.cpp) ---------------------------------------------

int32_t DDM_SortPhotos(int32_t type, uint32_t order);
int32_t DDM_SortMp3s(int32_t type, uint32_t order);
int32_t DDM_SortPhotoDirs(uint32_t order);
int32_t DDM_SortMp3Dirs(uint32_t order);

int32_t DDM_GetNextPhoto(int32_t type, int32_t id, int32_t* next, int32_t wrap);
int32_t DDM_GetPrevPhoto(int32_t type, int32_t id, int32_t* prev, int32_t wrap);
int32_t DDM_GetNextMp3(int32_t type, int32_t id, int32_t* next, int32_t wrap);
int32_t DDM_GetPrevMp3(int32_t type, int32_t id, int32_t* prev, int32_t wrap);
int32_t DDM_GetNextPhotoDir(int32_t id, int32_t* next);
int32_t DDM_GetPrevPhotoDir(int32_t id, int32_t* prev);
int32_t DDM_GetNextMp3Dir(int32_t id, int32_t* next);
int32_t DDM_GetPrevMp3Dir(int32_t id, int32_t* prev);

// Shuffle arrays: entries are index positions (-1 an empty entry). The
// array's size is what InitShuffle allocated; nothing is read or written
// beyond it.
int32_t DDM_InitShuffle(int32_t type, int32_t n);
int32_t DDM_FreeShuffle(int32_t type, int32_t n);
int32_t DDM_ShufflePhotos(int32_t type);
int32_t DDM_ShuffleMp3s(int32_t type);
// 97 when the position to write lies outside the array (or there is none).
int32_t DDM_ShuffleAdd(int32_t type, int32_t value, int32_t append);
int32_t DDM_ShuffleRemove(int32_t type, int32_t value, int32_t renumber);
int32_t DDM_GetNextShufflePhoto(int32_t type, int32_t id, int32_t* next, int32_t wrap);
int32_t DDM_GetPrevShufflePhoto(int32_t type, int32_t id, int32_t* prev, int32_t wrap);
int32_t DDM_GetNextShuffleMp3(int32_t type, int32_t id, int32_t* next, int32_t wrap);
int32_t DDM_GetPrevShuffleMp3(int32_t type, int32_t id, int32_t* prev, int32_t wrap);

// For tests: the shuffle array's live entries with its count and cursor,
// and the keys of the index array in order (list types, or 6 the photo
// directories and 7 the MP3 directories); both answer the entries written.
inline constexpr int32_t kDdmPhotoDirSlot = 6;
inline constexpr int32_t kDdmMp3DirSlot = 7;
int32_t ddm_shuffle_entries(int32_t type, int16_t* out, int32_t max, int32_t* count, int32_t* cursor);
int32_t ddm_index_keys(int32_t slot, int32_t* out, int32_t max);
