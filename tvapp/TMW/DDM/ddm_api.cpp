// The media database's storage: list primitives, the media table, the
// photo, MP3 and directory lists with their index arrays, and the copy-id
// bitmaps.
#include "tvapp/TMW/DDM/ddm_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/DDM/ddm_store.h"
#include "tvapp/TMW/ace/tmw_console.h"

static_assert(alignof(DdmPhotoRecord) <= 4 && alignof(DdmMp3Record) <= 4 && alignof(DdmDirRecord) <= 4,
              "a record copy starts one word into its heap block");

namespace ddm {

std::recursive_mutex& lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;  // lives as long as the process
  return *m;
}

Slot& slot(int n) {
  static std::array<Slot, kSlots>* slots = new std::array<Slot, kSlots>;
  return (*slots)[n];
}

namespace {

void no_such_list() { tmw_console("default =========ddm_api.c=========== "); }

}  // namespace

Slot* photo_slot(int32_t type) {
  if (type == DDM_LIST_PHOTO || type == DDM_LIST_SLIDESHOW) return &slot(type);
  no_such_list();
  return nullptr;
}

Slot* mp3_slot(int32_t type) {
  if (type == DDM_LIST_MP3 || type == DDM_LIST_PLAYLIST) return &slot(type);
  no_such_list();
  return nullptr;
}

int32_t find_position(Slot& s, int32_t id) {
  int32_t start = 0;
  if (s.cursor >= 0 && s.cursor < s.used && key_at(s, s.cursor) == id) start = s.cursor;
  for (int32_t i = start; i < s.used; ++i) {
    if (key_at(s, i) == id) return i;
  }
  return -1;
}

}  // namespace ddm

using ddm::Slot;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

std::array<uint32_t, kDdmCopyIdWords>& copy_ids(int32_t type) {
  static std::array<uint32_t, kDdmCopyIdWords> slideshow{}, playlist{};
  return type == DDM_LIST_SLIDESHOW ? slideshow : playlist;
}

void free_stored(void* stored, DdmRecordKind kind) {
  void* r = ddm_stored_record(stored);
  switch (kind) {
    case DDM_KIND_PHOTO: std::free(static_cast<DdmPhotoRecord*>(r)->path); break;
    case DDM_KIND_MP3: std::free(static_cast<DdmMp3Record*>(r)->path); break;
    case DDM_KIND_DIR: std::free(static_cast<DdmDirRecord*>(r)->name); break;
    case DDM_KIND_MEDIA: break;
  }
  std::free(stored);
}

const char* path_of(const void* stored, DdmRecordKind kind) {
  const void* r = static_cast<const int32_t*>(stored) + 1;
  switch (kind) {
    case DDM_KIND_PHOTO: return static_cast<const DdmPhotoRecord*>(r)->path;
    case DDM_KIND_MP3: return static_cast<const DdmMp3Record*>(r)->path;
    case DDM_KIND_DIR: return static_cast<const DdmDirRecord*>(r)->name;
    case DDM_KIND_MEDIA: break;
  }
  return nullptr;
}

// ---- The operations every indexed list shares ---------------------------------------------

void delete_indexed(Slot& s, DdmRecordKind kind);

// A list created again starts empty: the entries of the one it replaces are freed.
int32_t create_indexed(Slot& s, DdmRecordKind kind) {
  if (s.list) delete_indexed(s, kind);
  int32_t r = ddm_list_create(&s.list);
  if (r != DDM_OK) return r;
  s.index.fill(nullptr);
  s.used = 0;
  s.cursor = 0;
  s.shuffle_count = 0;
  s.shuffle_cursor = 0;
  return DDM_OK;
}

int32_t add_indexed(Slot& s, int32_t id, const void* record, uint32_t size, int32_t* count) {
  if (!record) return DDM_ERR_NULL;
  if (!s.list) return DDM_ERR_NO_LIST;
  if (id == -1) return DDM_ERR_BAD_ID;
  if (s.used >= kDdmIndexSize) return DDM_ERR_NO_MEMORY;  // every index position is taken
  void* stored = nullptr;
  int32_t r = ddm_list_insert(s.list, id, record, size, &stored);
  if (r != DDM_OK) return r;
  s.index[s.used++] = stored;
  ++s.shuffle_count;
  if (count) *count = s.list->count;
  return DDM_OK;
}

int32_t remove_indexed(Slot& s, int32_t id, DdmRecordKind kind, int32_t* count) {
  if (!s.list) return DDM_ERR_NO_LIST;
  int32_t i = ddm::find_position(s, id);
  if (i < 0) return DDM_ERR_NOT_FOUND;
  for (int32_t k = i; k < s.used - 1 && k < kDdmIndexSize - 1; ++k) s.index[k] = s.index[k + 1];
  s.index[s.used - 1] = nullptr;
  --s.used;
  int32_t r = ddm_list_remove(s.list, id, kind);
  if (count) *count = s.list->count;
  return r;
}

void delete_indexed(Slot& s, DdmRecordKind kind) {
  ddm_list_delete(s.list, kind);
  s.list = nullptr;
  for (int32_t i = 0; i < s.used; ++i) s.index[i] = nullptr;
  s.used = 0;
  s.cursor = 0;
}

int32_t count_indexed(const Slot& s, int32_t* count) {
  if (!count) return DDM_ERR_NULL;
  if (!s.list) return DDM_ERR_NO_LIST;
  *count = s.list->count;
  return *count == 0 ? DDM_ERR_EMPTY : DDM_OK;
}

// The stored record of the id (cursor hint first); the cursor moves there.
int32_t lookup(Slot& s, int32_t id, void** record, int32_t* position = nullptr) {
  if (!s.list || s.used == 0) return DDM_ERR_NO_LIST;
  int32_t i = ddm::find_position(s, id);
  if (i < 0) return DDM_ERR_NOT_FOUND;
  s.cursor = i;
  *record = ddm::record_at(s, i);
  if (position) *position = i;
  return DDM_OK;
}

// The stored record of the id, as lookup finds it, in a list that may not exist (DDM_ERR_NO_LIST).
template <typename Record>
int32_t stored_record(Slot* s, int32_t id, Record** record, int32_t* position = nullptr) {
  if (!s) return DDM_ERR_NO_LIST;
  void* r = nullptr;
  const int32_t result = lookup(*s, id, &r, position);
  if (result == DDM_OK) *record = static_cast<Record*>(r);
  return result;
}

int32_t print_list(const Slot* s) {
  if (!s || !s->list || s->list->count == 0) return DDM_ERR_NO_LIST;
  const DdmListNode* n = s->list->first;
  for (int32_t i = 0; i < s->list->count; ++i) n = n->next;  // one walk around; the dump prints nothing
  return DDM_OK;
}

}  // namespace

// ---- List primitives -----------------------------------------------------------------

int32_t ddm_list_create(DdmList** out) {
  if (!out) return DDM_ERR_NULL;
  auto* l = static_cast<DdmList*>(std::calloc(1, sizeof(DdmList)));
  if (!l) return DDM_ERR_NO_LIST;
  *out = l;
  return DDM_OK;
}

int32_t ddm_list_insert(DdmList* list, int32_t key, const void* record, uint32_t size, void** stored) {
  if (!list || (!record && size)) return DDM_ERR_NULL;
  void* copy = std::malloc(sizeof(int32_t) + size);
  if (!copy) return DDM_ERR_NO_MEMORY;
  std::memcpy(copy, &key, sizeof key);
  if (size) std::memcpy(static_cast<int32_t*>(copy) + 1, record, size);
  auto* n = static_cast<DdmListNode*>(std::malloc(sizeof(DdmListNode)));
  if (!n) {
    std::free(copy);
    return DDM_ERR_NO_NODE;
  }
  n->record = copy;
  n->size = static_cast<uint32_t>(sizeof(int32_t) + size);
  if (!list->first) {
    n->next = n->prev = n;
    list->first = n;
  } else {
    DdmListNode* tail = list->first->prev;
    n->next = list->first;
    n->prev = tail;
    tail->next = n;
    list->first->prev = n;
  }
  ++list->count;
  if (stored) *stored = copy;
  return DDM_OK;
}

namespace {

DdmListNode* node_of(const DdmList* list, int32_t key) {
  if (!list || !list->first) return nullptr;
  DdmListNode* n = list->first;
  for (int32_t i = 0; i < list->count; ++i, n = n->next) {
    if (ddm_stored_key(n->record) == key) return n;
  }
  return nullptr;
}

}  // namespace

int32_t ddm_list_remove(DdmList* list, int32_t key, DdmRecordKind kind) {
  if (!list) return DDM_ERR_NO_LIST;
  if (list->count == 0) return DDM_ERR_EMPTY;
  DdmListNode* n = node_of(list, key);
  if (!n) return DDM_ERR_NOT_FOUND;
  if (n->next == n) {
    list->first = nullptr;
  } else {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    if (list->first == n) list->first = n->next;
  }
  --list->count;
  free_stored(n->record, kind);
  std::free(n);
  return DDM_OK;
}

int32_t ddm_list_find(const DdmList* list, int32_t key, void** stored) {
  DdmListNode* n = node_of(list, key);
  if (!n) return DDM_ERR_NOT_FOUND;
  if (stored) *stored = n->record;
  return DDM_OK;
}

int32_t ddm_list_first_key(const DdmList* list, int32_t* key) {
  if (!key) return DDM_ERR_NULL;
  *key = -1;
  if (!list || !list->first) return DDM_ERR_EMPTY;
  *key = ddm_stored_key(list->first->record);
  return DDM_OK;
}

int32_t ddm_list_count(const DdmList* list) { return list ? list->count : 0; }

void ddm_list_delete(DdmList* list, DdmRecordKind kind) {
  if (!list) return;
  DdmListNode* n = list->first;
  for (int32_t i = 0; i < list->count && n; ++i) {
    DdmListNode* next = n->next;
    free_stored(n->record, kind);
    std::free(n);
    n = next;
  }
  std::free(list);
}

int32_t ddm_list_find_by_path(const DdmList* list, DdmRecordKind kind, const char* path, int32_t* id) {
  if (!list || !list->first || !path) return 0;
  const DdmListNode* n = list->first;
  for (int32_t i = 0; i < list->count; ++i, n = n->next) {
    const char* p = path_of(n->record, kind);
    if (p && std::strcmp(p, path) == 0) {
      if (id) *id = ddm_stored_key(n->record);
      return 1;
    }
  }
  return 0;
}

// ---- Module lifetime -----------------------------------------------------------------

int32_t DDM_Initialize(int32_t* module_word) {
  Guard g(ddm::lock());
  if (module_word) *module_word = kDdmModuleNumber;
  // A database started again first frees what its lists and shuffle arrays still hold.
  constexpr DdmRecordKind kKinds[ddm::kSlots] = {DDM_KIND_PHOTO, DDM_KIND_PHOTO, DDM_KIND_PHOTO,
                                                 DDM_KIND_MP3,   DDM_KIND_MP3,   DDM_KIND_MP3,
                                                 DDM_KIND_DIR,   DDM_KIND_DIR,   DDM_KIND_MEDIA};
  for (int i = 0; i < ddm::kSlots; ++i) {
    ddm::Slot& s = ddm::slot(i);
    ddm_list_delete(s.list, kKinds[i]);
    std::free(s.shuffle);
    s.list = nullptr;
    s.index.fill(nullptr);
    s.used = s.cursor = 0;
    s.shuffle = nullptr;
    s.shuffle_size = s.shuffle_count = s.shuffle_cursor = 0;
  }
  return ddm_list_create(&ddm::slot(ddm::kMediaSlot).list);
}

int32_t DDM_Terminate() { return DDM_OK; }

// ---- Media table ---------------------------------------------------------------------

int32_t DDM_AddMedia(int32_t media_id, const DdmMediaRecord* record, int32_t* count) {
  Guard g(ddm::lock());
  if (!record || !count) return DDM_ERR_NULL;
  DdmList* t = ddm::slot(ddm::kMediaSlot).list;
  if (!t) return DDM_ERR_NO_LIST;
  int32_t r = ddm_list_insert(t, media_id, record, sizeof *record, nullptr);
  *count = t->count;
  return r;
}

int32_t DDM_RemoveMedia(int32_t media_id, int32_t* count) {
  Guard g(ddm::lock());
  DdmList* t = ddm::slot(ddm::kMediaSlot).list;
  if (!t) return DDM_ERR_NO_LIST;
  int32_t r = ddm_list_remove(t, media_id, DDM_KIND_MEDIA);
  if (count) *count = t->count;
  return r;
}

int32_t DDM_GetFirstMediaId(int32_t* media_id) {
  Guard g(ddm::lock());
  if (!media_id) return DDM_ERR_NULL;
  DdmList* t = ddm::slot(ddm::kMediaSlot).list;
  if (!t) {
    *media_id = -1;
    return DDM_ERR_NO_LIST;
  }
  return ddm_list_first_key(t, media_id);
}

int32_t DDM_GetMediaInfo(int32_t media_id, DdmMediaRecord* record) {
  Guard g(ddm::lock());
  if (!record) return DDM_ERR_NULL;
  DdmList* t = ddm::slot(ddm::kMediaSlot).list;
  if (!t) return DDM_ERR_NO_LIST;
  void* stored = nullptr;
  if (ddm_list_find(t, media_id, &stored) != DDM_OK) return DDM_ERR_NOT_FOUND;
  std::memcpy(record, ddm_stored_record(stored), sizeof *record);
  return DDM_OK;
}

int32_t DDM_GetNumMedia(int32_t* count) {
  Guard g(ddm::lock());
  if (!count) return DDM_ERR_NULL;
  DdmList* t = ddm::slot(ddm::kMediaSlot).list;
  *count = 0;
  if (!t) return DDM_ERR_NO_LIST;
  *count = t->count;
  return *count == 0 ? DDM_ERR_EMPTY : DDM_OK;
}

int32_t DDM_PrintMediaTable() {
  Guard g(ddm::lock());
  if (!ddm::slot(ddm::kMediaSlot).list) return DDM_ERR_NO_LIST;
  tmw_console(" Media MountPoint \t  Media ID \t Media Status");
  return DDM_OK;
}

// ---- Photo lists ----------------------------------------------------------------------

int32_t DDM_CreatePhotoList(int32_t type) {
  Guard g(ddm::lock());
  Slot* s = ddm::photo_slot(type);
  return s ? create_indexed(*s, DDM_KIND_PHOTO) : DDM_ERR_NO_LIST;
}

int32_t DDM_AddPhoto(int32_t type, int32_t id, const DdmPhotoRecord* record, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::photo_slot(type);
  return s ? add_indexed(*s, id, record, sizeof *record, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_RemovePhoto(int32_t type, int32_t id, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::photo_slot(type);
  return s ? remove_indexed(*s, id, DDM_KIND_PHOTO, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_DeletePhotoList(int32_t type) {
  Guard g(ddm::lock());
  Slot* s = ddm::photo_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  delete_indexed(*s, DDM_KIND_PHOTO);
  return DDM_OK;
}

int32_t DDM_GetNumPhotos(int32_t type, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::photo_slot(type);
  return s ? count_indexed(*s, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_GetPhotoInfo(int32_t type, int32_t id, DdmPhotoRecord* record) {
  Guard g(ddm::lock());
  if (!record) return DDM_ERR_NULL;
  DdmPhotoRecord* stored = nullptr;
  int32_t position = 0;
  const int32_t result = stored_record(ddm::photo_slot(type), id, &stored, &position);
  if (result != DDM_OK) return result;
  stored->position = position;
  std::memcpy(record, stored, sizeof *record);
  return DDM_OK;
}

int32_t DDM_FindPhotoByPath(int32_t type, const DdmPhotoRecord* record, int32_t* id) {
  Guard g(ddm::lock());
  if (type != DDM_LIST_PHOTO && type != DDM_LIST_SLIDESHOW) return 0;
  if (!record) return 0;
  return ddm_list_find_by_path(ddm::slot(type).list, DDM_KIND_PHOTO, record->path, id);
}

int32_t DDM_GetPosition(int32_t type, int32_t id) {
  Guard g(ddm::lock());
  if (id < 0 || type < 0 || type >= ddm::kMediaSlot) return -1;
  return ddm::find_position(ddm::slot(type), id);
}

int32_t DDM_SetPhotoOrientation(int32_t type, int32_t id, uint8_t photo_orientation, uint8_t thumb_orientation) {
  Guard g(ddm::lock());
  DdmPhotoRecord* p = nullptr;
  const int32_t result = stored_record(ddm::photo_slot(type), id, &p);
  if (result != DDM_OK) return result;
  p->photo_orientation = photo_orientation;
  p->thumb_orientation = thumb_orientation;
  return DDM_OK;
}

int32_t DDM_SetPhotoZoomPan(int32_t type, int32_t id, uint8_t zoom, int16_t pan_x, int16_t pan_y) {
  Guard g(ddm::lock());
  DdmPhotoRecord* p = nullptr;
  const int32_t result = stored_record(ddm::photo_slot(type), id, &p);
  if (result != DDM_OK) return result;
  p->zoom_level = zoom;
  p->pan_x_step = pan_x;
  p->pan_y_step = pan_y;
  return DDM_OK;
}

int32_t DDM_SetPhotoLink(int32_t type, int32_t id, int32_t flag, int32_t linked_id) {
  Guard g(ddm::lock());
  DdmPhotoRecord* p = nullptr;
  const int32_t result = stored_record(ddm::photo_slot(type), id, &p);
  if (result != DDM_OK) return result;
  p->slideshow = flag;
  p->linked_id = linked_id;
  return DDM_OK;
}

int32_t DDM_PrintPhotoList(int32_t type) {
  Guard g(ddm::lock());
  return print_list(ddm::photo_slot(type));
}

// ---- MP3 lists ------------------------------------------------------------------------

int32_t DDM_CreateMp3List(int32_t type) {
  Guard g(ddm::lock());
  Slot* s = ddm::mp3_slot(type);
  return s ? create_indexed(*s, DDM_KIND_MP3) : DDM_ERR_NO_LIST;
}

int32_t DDM_AddMp3(int32_t type, int32_t id, const DdmMp3Record* record, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::mp3_slot(type);
  return s ? add_indexed(*s, id, record, sizeof *record, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_RemoveMp3(int32_t type, int32_t id, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::mp3_slot(type);
  return s ? remove_indexed(*s, id, DDM_KIND_MP3, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_DeleteMp3List(int32_t type) {
  Guard g(ddm::lock());
  Slot* s = ddm::mp3_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  delete_indexed(*s, DDM_KIND_MP3);
  return DDM_OK;
}

int32_t DDM_GetNumMp3s(int32_t type, int32_t* count) {
  Guard g(ddm::lock());
  Slot* s = ddm::mp3_slot(type);
  return s ? count_indexed(*s, count) : DDM_ERR_NO_LIST;
}

int32_t DDM_GetMp3Info(int32_t type, int32_t id, DdmMp3Record* record) {
  Guard g(ddm::lock());
  if (!record) return DDM_ERR_NULL;
  const DdmMp3Record* m = nullptr;
  const int32_t result = stored_record(ddm::mp3_slot(type), id, &m);
  if (result != DDM_OK) return result;
  std::memcpy(record, m, sizeof *record);
  return DDM_OK;
}

int32_t DDM_FindMp3ByPath(int32_t type, const DdmMp3Record* record, int32_t* id) {
  Guard g(ddm::lock());
  if (type != DDM_LIST_MP3 && type != DDM_LIST_PLAYLIST) return 0;
  if (!record) return 0;
  return ddm_list_find_by_path(ddm::slot(type).list, DDM_KIND_MP3, record->path, id);
}

int32_t DDM_SetMp3Link(int32_t type, int32_t id, int32_t flag, int32_t linked_id) {
  Guard g(ddm::lock());
  DdmMp3Record* m = nullptr;
  const int32_t result = stored_record(ddm::mp3_slot(type), id, &m);
  if (result != DDM_OK) return result;
  m->playlist_flag = flag;
  m->linked_id = linked_id;
  return DDM_OK;
}

int32_t DDM_PrintMp3List(int32_t type) {
  Guard g(ddm::lock());
  return print_list(ddm::mp3_slot(type));
}

// ---- Directory lists ------------------------------------------------------------------------

namespace {

int32_t dir_info(Slot& s, int32_t id, DdmDirRecord* record) {
  if (!record) return DDM_ERR_NULL;
  const DdmDirRecord* d = nullptr;
  const int32_t result = stored_record(&s, id, &d);
  if (result != DDM_OK) return result;
  std::memcpy(record, d, sizeof *record);
  return DDM_OK;
}

}  // namespace

int32_t DDM_CreatePhotoDirList() {
  Guard g(ddm::lock());
  return create_indexed(ddm::slot(kDdmPhotoDirSlot), DDM_KIND_DIR);
}
int32_t DDM_CreateMp3DirList() {
  Guard g(ddm::lock());
  return create_indexed(ddm::slot(kDdmMp3DirSlot), DDM_KIND_DIR);
}
int32_t DDM_AddPhotoDir(int32_t id, const DdmDirRecord* record, int32_t* count) {
  Guard g(ddm::lock());
  return add_indexed(ddm::slot(kDdmPhotoDirSlot), id, record, sizeof *record, count);
}
int32_t DDM_AddMp3Dir(int32_t id, const DdmDirRecord* record, int32_t* count) {
  Guard g(ddm::lock());
  return add_indexed(ddm::slot(kDdmMp3DirSlot), id, record, sizeof *record, count);
}
int32_t DDM_GetNumPhotoDirs(int32_t* count) {
  Guard g(ddm::lock());
  return count_indexed(ddm::slot(kDdmPhotoDirSlot), count);
}
int32_t DDM_GetNumMp3Dirs(int32_t* count) {
  Guard g(ddm::lock());
  return count_indexed(ddm::slot(kDdmMp3DirSlot), count);
}
int32_t DDM_GetPhotoDirInfo(int32_t id, DdmDirRecord* record) {
  Guard g(ddm::lock());
  return dir_info(ddm::slot(kDdmPhotoDirSlot), id, record);
}
int32_t DDM_GetMp3DirInfo(int32_t id, DdmDirRecord* record) {
  Guard g(ddm::lock());
  return dir_info(ddm::slot(kDdmMp3DirSlot), id, record);
}
int32_t DDM_DeletePhotoDirList() {
  Guard g(ddm::lock());
  delete_indexed(ddm::slot(kDdmPhotoDirSlot), DDM_KIND_DIR);
  return DDM_OK;
}
int32_t DDM_DeleteMp3DirList() {
  Guard g(ddm::lock());
  delete_indexed(ddm::slot(kDdmMp3DirSlot), DDM_KIND_DIR);
  return DDM_OK;
}

// ---- Copy ids ---------------------------------------------------------------------------------

int32_t DDM_ClearCopyIds(int32_t type) {
  Guard g(ddm::lock());
  if (type == DDM_LIST_SLIDESHOW || type == DDM_LIST_PLAYLIST) copy_ids(type).fill(0);
  return DDM_OK;
}

int32_t DDM_AllocCopyId(int32_t type, int32_t previous_id) {
  Guard g(ddm::lock());
  if (type != DDM_LIST_SLIDESHOW && type != DDM_LIST_PLAYLIST) return previous_id + 1;
  auto& bits = copy_ids(type);
  for (int32_t w = 0; w < kDdmCopyIdWords; ++w) {
    if (bits[w] == 0xFFFFFFFFu) continue;
    for (int32_t b = 0; b < 32; ++b) {
      if (!(bits[w] & (1u << b))) {
        bits[w] |= 1u << b;
        return kDdmCopyIdBase + 32 * w + b;
      }
    }
  }
  return -1;
}

int32_t DDM_FreeCopyId(int32_t type, int32_t id) {
  Guard g(ddm::lock());
  if (type != DDM_LIST_SLIDESHOW && type != DDM_LIST_PLAYLIST) return DDM_OK;
  if (id < kDdmCopyIdBase || (id - kDdmCopyIdBase) / 32 > kDdmCopyIdWords - 1) return DDM_ERR_BAD_ID;
  const int32_t n = id - kDdmCopyIdBase;
  copy_ids(type)[n / 32] &= ~(1u << (n % 32));
  return DDM_OK;
}

// ---- For tests --------------------------------------------------------------------------------

int32_t ddm_index_keys(int32_t slot, int32_t* out, int32_t max) {
  Guard g(ddm::lock());
  if (slot < 0 || slot >= ddm::kMediaSlot || !out) return 0;
  const Slot& s = ddm::slot(slot);
  int32_t n = 0;
  for (; n < s.used && n < max; ++n) out[n] = ddm::key_at(s, n);
  return n;
}
