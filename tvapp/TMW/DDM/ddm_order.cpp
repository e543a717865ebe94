// The media database's orders, walks and shuffles: the index arrays sorted
// in the viewer's orders, the entry after or before a given one (with or
// without wrap-around), and the shuffled order of the photo, slide-show, MP3
// and play lists.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/board/board.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/tz/tmw_tz.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/DDM/ddm_store.h"

using ddm::Slot;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// ---- Comparisons (entries of an index array are stored copies) --------------------------

template <typename Record>
const Record& rec(const void* entry) {
  // qsort hands over the address of an index element, not the element: one dereference gives the
  // stored copy, and the record begins after its key word.
  return *static_cast<const Record*>(ddm_stored_record(*static_cast<void* const*>(entry)));
}
uint32_t key_of(const void* entry) { return static_cast<uint32_t>(ddm_stored_key(*static_cast<void* const*>(entry))); }

// A missing string counts as an empty one and so sorts before any other text. strcmp orders by
// byte value, so Zoo comes before apple, 'Z' being 90 and 'a' 97.
int by_text(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
int by_date(const struct tm& a, const struct tm& b) {
  // The conversion takes a pointer it may write through, so it works on copies; records must not
  // change while they are being sorted.
  struct tm x = a, y = b;
  const time_t ta = tmw_tz_mktime(&x), tb = tmw_tz_mktime(&y);
  return ta < tb ? -1 : ta > tb ? 1 : 0;
}
int by_id(const void* a, const void* b) {
  const uint32_t x = key_of(a), y = key_of(b);
  return x < y ? -1 : x > y ? 1 : 0;
}
int by_track(const DdmMp3Record& a, const DdmMp3Record& b) { return a.track - b.track; }

int photo_name_up(const void* a, const void* b) {
  return by_text(rec<DdmPhotoRecord>(a).path, rec<DdmPhotoRecord>(b).path);
}
int photo_name_down(const void* a, const void* b) { return photo_name_up(b, a); }
int photo_date_up(const void* a, const void* b) {
  return by_date(rec<DdmPhotoRecord>(a).date, rec<DdmPhotoRecord>(b).date);
}
int photo_date_down(const void* a, const void* b) { return photo_date_up(b, a); }

int dir_name_up(const void* a, const void* b) { return by_text(rec<DdmDirRecord>(a).name, rec<DdmDirRecord>(b).name); }
int dir_name_down(const void* a, const void* b) { return dir_name_up(b, a); }
int dir_date_up(const void* a, const void* b) { return by_date(rec<DdmDirRecord>(a).date, rec<DdmDirRecord>(b).date); }
int dir_date_down(const void* a, const void* b) { return dir_date_up(b, a); }

const DdmMp3Record& mp3(const void* e) { return rec<DdmMp3Record>(e); }
int mp3_path_up(const void* a, const void* b) { return by_text(mp3(a).path, mp3(b).path); }
int mp3_path_down(const void* a, const void* b) { return mp3_path_up(b, a); }
int mp3_artist_up(const void* a, const void* b) {
  int c = by_text(mp3(a).artist, mp3(b).artist);
  if (c == 0) c = by_text(mp3(a).album, mp3(b).album);
  return c != 0 ? c : by_track(mp3(a), mp3(b));
}
// The swap reverses every level of the key: with the same artist and album, track 3 comes before
// track 1.
int mp3_artist_down(const void* a, const void* b) { return mp3_artist_up(b, a); }
int mp3_title_up(const void* a, const void* b) {
  int c = by_text(mp3(a).title, mp3(b).title);
  if (c == 0) c = by_text(mp3(a).artist, mp3(b).artist);
  return c != 0 ? c : by_track(mp3(a), mp3(b));
}
int mp3_title_down(const void* a, const void* b) { return mp3_title_up(b, a); }
int mp3_album_up(const void* a, const void* b) {
  int c = by_text(mp3(a).album, mp3(b).album);
  if (c == 0) c = by_text(mp3(a).artist, mp3(b).artist);
  return c != 0 ? c : by_track(mp3(a), mp3(b));
}
int mp3_album_down(const void* a, const void* b) { return mp3_album_up(b, a); }
int mp3_date_up(const void* a, const void* b) { return by_date(mp3(a).date, mp3(b).date); }
int mp3_date_down(const void* a, const void* b) { return mp3_date_up(b, a); }

using Compare = int (*)(const void*, const void*);

// clang-format off
constexpr Compare kPhotoOrders[] = {photo_name_up, photo_name_down, photo_date_up, photo_date_down, by_id};
constexpr Compare kDirOrders[] = {dir_name_up, dir_name_down, dir_date_up, dir_date_down, by_id};
// Ordering by id is number 8 here but 4 for photos and directories, so order numbers can't be
// carried over from one kind of list to another.
constexpr Compare kMp3Orders[] = {mp3_path_up,  mp3_path_down,  mp3_artist_up, mp3_artist_down,
                                  mp3_title_up, mp3_title_down, mp3_album_up,  mp3_album_down,
                                  by_id,        mp3_date_up,    mp3_date_down};
// clang-format on

template <size_t N>
int32_t sort(Slot* s, uint32_t order, const Compare (&orders)[N]) {
  if (!s || !s->list) return DDM_ERR_NO_LIST;
  if (s->used == 0) return DDM_ERR_EMPTY;
  if (order >= N) return DDM_OK;  // an order the viewer does not offer changes nothing
  // Only the pointers move; the list nodes keep their insertion order. Entries that compare equal
  // may end up in any order. Shuffle entries name positions, so after a sort the same shuffle
  // entry can lead to a different record.
  std::qsort(s->index.data(), static_cast<size_t>(s->used), sizeof(void*), orders[order]);
  return DDM_OK;
}

// ---- Walks in index order -----------------------------------------------------------------

int32_t walk(Slot* s, int32_t id, int32_t* out, bool forward, bool wrap) {
  if (!out) return DDM_ERR_NULL;
  *out = -1;
  if (!s || !s->list || s->used == 0) return DDM_ERR_NO_LIST;
  int32_t to;
  // -1 asks for an end of the order: the first entry going forward, the last going back. With 4
  // entries that is position 0 or 3.
  if (id == -1) {
    to = forward ? 0 : s->used - 1;
  } else {
    const int32_t at = ddm::find_position(*s, id);
    if (at < 0) return DDM_ERR_NOT_FOUND;
    if (forward) {
      if (at == s->used - 1) {
        // Reaching the end without wrap gives the same 94 as an unknown id, with -1 in *out. With
        // wrap and 4 entries, position 3 leads to 0, and backwards 0 leads to 3.
        if (!wrap) return DDM_ERR_NOT_FOUND;
        to = 0;
      } else {
        to = at + 1;
      }
    } else if (at == 0) {
      if (!wrap) return DDM_ERR_NOT_FOUND;
      to = s->used - 1;
    } else {
      to = at - 1;
    }
  }
  s->cursor = to;
  *out = ddm::key_at(*s, to);
  return DDM_OK;
}

// ---- Shuffle ---------------------------------------------------------------------------------

Slot* shuffle_slot(int32_t type) {
  if (type == DDM_LIST_PHOTO || type == DDM_LIST_SLIDESHOW) return ddm::photo_slot(type);
  return ddm::mp3_slot(type);
}

// Live entries that the array really holds: never more than it was given.
int32_t live(const Slot& s) { return s.shuffle_count < s.shuffle_size ? s.shuffle_count : s.shuffle_size; }

void shuffle(Slot* s) {
  if (!s || !s->shuffle) return;
  hk_timeval now{};
  board::gettimeofday(&now);
  std::srand(static_cast<unsigned>(now.tv_sec));
  const int32_t n = live(*s);
  // Entries are only swapped, so each index position in the array stays there exactly as often as
  // before. The loop body runs only for n above 0, which keeps rand() % n defined.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = std::rand() % n;
    const int16_t t = s->shuffle[i];
    s->shuffle[i] = s->shuffle[j];
    s->shuffle[j] = t;
  }
  s->shuffle_cursor = 0;
}

// The key of the record at the shuffle entry at the cursor; false for an
// empty entry (or one that names no used index position).
bool shuffle_key(const Slot& s, int32_t* out) {
  // Reads at the cursor unchecked, so callers must first bring it into 0..n-1.
  const int16_t e = s.shuffle[s.shuffle_cursor];
  if (e < 0 || e >= s.used) return false;
  *out = ddm::key_at(s, e);
  return true;
}

// Walks by the cursor, which names the entry to hand out next; id matters only when it is -1, for
// a start at the front. With 3 entries, successive calls give entries 0, 1 and 2 and leave the
// cursor at 3; the next call fails, or with wrap starts again at 0.
int32_t shuffle_next(Slot* s, int32_t id, int32_t* out, bool wrap, bool mp3) {
  if (!out) return DDM_ERR_NULL;
  *out = -1;
  if (!s || !s->shuffle || s->shuffle_count == 0) return DDM_ERR_NO_ENTRY;
  const int32_t n = live(*s);
  if (id == -1 || s->shuffle_cursor < 0) s->shuffle_cursor = 0;
  if (s->shuffle_cursor >= n) {
    if (!wrap) {
      if (mp3) tmw_console("\nDDM_GetNextShuffleMp3: returning error");
      return DDM_ERR_NO_ENTRY;
    }
    s->shuffle_cursor = 0;
  }
  // The n test has to come first, because shuffle_key reads the array. On refusal the cursor does
  // not advance, so a repeated call meets the same entry.
  if (n == 0 || !shuffle_key(*s, out)) return DDM_ERR_NO_ENTRY;
  ++s->shuffle_cursor;
  return DDM_OK;
}

int32_t shuffle_prev(Slot* s, int32_t id, int32_t* out, bool wrap) {
  if (!out) return DDM_ERR_NULL;
  *out = -1;
  if (!s || !s->shuffle || s->shuffle_count == 0) return DDM_ERR_NO_ENTRY;
  const int32_t n = live(*s);
  if (n == 0) return DDM_ERR_NO_ENTRY;
  // A cursor of n is what a forward walk leaves behind after the last entry; it is brought back to
  // n - 1 before anything is read.
  if (id == -1 || s->shuffle_cursor >= n) s->shuffle_cursor = n - 1;
  // Entry 0 was handed out last and left the cursor at -1. Without wrap it stays there, so further
  // calls keep failing; with wrap the walk goes on from the last entry.
  if (s->shuffle_cursor < 0) {
    if (!wrap) return DDM_ERR_NO_ENTRY;
    s->shuffle_cursor = n - 1;
  }
  if (!shuffle_key(*s, out)) return DDM_ERR_NO_ENTRY;
  --s->shuffle_cursor;
  return DDM_OK;
}

}  // namespace

// ---- Sorting -------------------------------------------------------------------------------

int32_t DDM_SortPhotos(int32_t type, uint32_t order) {
  Guard g(ddm::lock());
  return sort(ddm::photo_slot(type), order, kPhotoOrders);
}
int32_t DDM_SortMp3s(int32_t type, uint32_t order) {
  Guard g(ddm::lock());
  return sort(ddm::mp3_slot(type), order, kMp3Orders);
}
int32_t DDM_SortPhotoDirs(uint32_t order) {
  Guard g(ddm::lock());
  return sort(&ddm::slot(kDdmPhotoDirSlot), order, kDirOrders);
}
int32_t DDM_SortMp3Dirs(uint32_t order) {
  Guard g(ddm::lock());
  return sort(&ddm::slot(kDdmMp3DirSlot), order, kDirOrders);
}

// ---- Walks -------------------------------------------------------------------------------------

int32_t DDM_GetNextPhoto(int32_t type, int32_t id, int32_t* next, int32_t wrap) {
  Guard g(ddm::lock());
  return walk(ddm::photo_slot(type), id, next, true, wrap != 0);
}
int32_t DDM_GetPrevPhoto(int32_t type, int32_t id, int32_t* prev, int32_t wrap) {
  Guard g(ddm::lock());
  return walk(ddm::photo_slot(type), id, prev, false, wrap != 0);
}
int32_t DDM_GetNextMp3(int32_t type, int32_t id, int32_t* next, int32_t wrap) {
  Guard g(ddm::lock());
  return walk(ddm::mp3_slot(type), id, next, true, wrap != 0);
}
int32_t DDM_GetPrevMp3(int32_t type, int32_t id, int32_t* prev, int32_t wrap) {
  Guard g(ddm::lock());
  return walk(ddm::mp3_slot(type), id, prev, false, wrap != 0);
}
int32_t DDM_GetNextPhotoDir(int32_t id, int32_t* next) {
  Guard g(ddm::lock());
  // Directory walks don't wrap: the last argument is fixed to false, so the call after the last
  // directory gives 94.
  return walk(&ddm::slot(kDdmPhotoDirSlot), id, next, true, false);
}
int32_t DDM_GetPrevPhotoDir(int32_t id, int32_t* prev) {
  Guard g(ddm::lock());
  return walk(&ddm::slot(kDdmPhotoDirSlot), id, prev, false, false);
}
int32_t DDM_GetNextMp3Dir(int32_t id, int32_t* next) {
  Guard g(ddm::lock());
  return walk(&ddm::slot(kDdmMp3DirSlot), id, next, true, false);
}
int32_t DDM_GetPrevMp3Dir(int32_t id, int32_t* prev) {
  Guard g(ddm::lock());
  return walk(&ddm::slot(kDdmMp3DirSlot), id, prev, false, false);
}

// ---- Shuffle arrays ------------------------------------------------------------------------------

int32_t DDM_InitShuffle(int32_t type, int32_t n) {
  Guard g(ddm::lock());
  Slot* s = shuffle_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  // The old array goes first and the size is zeroed before the allocation, so a failed malloc
  // leaves a slot with no array instead of a stale pointer.
  std::free(s->shuffle);
  s->shuffle = nullptr;
  s->shuffle_size = 0;
  s->shuffle_cursor = 0;
  if (n > kDdmIndexSize) n = kDdmIndexSize;  // entries name index positions, of which there are no more
  if (n > 0) {
    s->shuffle = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * static_cast<size_t>(n)));
    if (!s->shuffle) return DDM_ERR_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i) s->shuffle[i] = static_cast<int16_t>(i);
    s->shuffle_size = n;
  }
  return DDM_OK;
}

int32_t DDM_FreeShuffle(int32_t type, int32_t n) {
  Guard g(ddm::lock());
  (void)n;  // the array goes whatever count the caller gives, so none is left behind
  Slot* s = shuffle_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  std::free(s->shuffle);
  s->shuffle = nullptr;
  s->shuffle_size = 0;
  s->shuffle_cursor = 0;
  return DDM_OK;
}

int32_t DDM_ShufflePhotos(int32_t type) {
  Guard g(ddm::lock());
  shuffle(ddm::photo_slot(type));
  return DDM_OK;
}
int32_t DDM_ShuffleMp3s(int32_t type) {
  Guard g(ddm::lock());
  shuffle(ddm::mp3_slot(type));
  return DDM_OK;
}

int32_t DDM_ShuffleAdd(int32_t type, int32_t value, int32_t append) {
  Guard g(ddm::lock());
  Slot* s = shuffle_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  // Appending writes behind the last entry, otherwise the last entry is overwritten: with a count
  // of 3 that is position 3 or 2. With a count of 0 the overwrite would land at -1, which the next
  // test refuses.
  const int32_t at = append ? s->shuffle_count : s->shuffle_count - 1;
  if (!s->shuffle || at < 0 || at >= s->shuffle_size) return DDM_ERR_NO_MEMORY;  // outside the array: refused
  s->shuffle[at] = static_cast<int16_t>(value);
  if (append) ++s->shuffle_count;
  return DDM_OK;
}

int32_t DDM_ShuffleRemove(int32_t type, int32_t value, int32_t renumber) {
  Guard g(ddm::lock());
  Slot* s = shuffle_slot(type);
  if (!s) return DDM_ERR_NO_LIST;
  if (!s->shuffle) return DDM_OK;
  int32_t n = live(*s);
  for (int32_t i = 0; i < n; ++i) {
    if (s->shuffle[i] != value) continue;
    // Closes the gap and marks the freed place empty: removing 0 from 2, 0, 3, 1 leaves 2, 3, 1,
    // -1. Only the first match is removed.
    for (int32_t k = i; k < n - 1; ++k) s->shuffle[k] = s->shuffle[k + 1];
    s->shuffle[n - 1] = -1;
    --s->shuffle_count;
    --n;
    // An entry before the cursor has gone, so everything after it slid down one; moving the cursor
    // too keeps it on the same entry. With the cursor at 2 and a removal at 1, it becomes 1.
    if (i < s->shuffle_cursor) --s->shuffle_cursor;
    break;
  }
  if (renumber) {
    // For a record that has also left the index array, whose later positions all drop by one:
    // after removing 1 from 3, 1, 0, 2 the remaining 3, 0, 2 become 2, 0, 1. This runs even if
    // value was not found.
    for (int32_t i = 0; i < n; ++i) {
      if (s->shuffle[i] > value) --s->shuffle[i];
    }
  }
  return DDM_OK;
}

int32_t DDM_GetNextShufflePhoto(int32_t type, int32_t id, int32_t* next, int32_t wrap) {
  Guard g(ddm::lock());
  return shuffle_next(ddm::photo_slot(type), id, next, wrap != 0, false);
}
int32_t DDM_GetPrevShufflePhoto(int32_t type, int32_t id, int32_t* prev, int32_t wrap) {
  Guard g(ddm::lock());
  return shuffle_prev(ddm::photo_slot(type), id, prev, wrap != 0);
}
int32_t DDM_GetNextShuffleMp3(int32_t type, int32_t id, int32_t* next, int32_t wrap) {
  Guard g(ddm::lock());
  return shuffle_next(ddm::mp3_slot(type), id, next, wrap != 0, true);
}
int32_t DDM_GetPrevShuffleMp3(int32_t type, int32_t id, int32_t* prev, int32_t wrap) {
  Guard g(ddm::lock());
  return shuffle_prev(ddm::mp3_slot(type), id, prev, wrap != 0);
}

int32_t ddm_shuffle_entries(int32_t type, int16_t* out, int32_t max, int32_t* count, int32_t* cursor) {
  Guard g(ddm::lock());
  Slot* s = shuffle_slot(type);
  if (!s) return 0;
  if (count) *count = s->shuffle_count;
  if (cursor) *cursor = s->shuffle_cursor;
  int32_t n = 0;
  // live() and max both bound the copy, so the number returned can be lower than *count. With a
  // null out nothing is copied, but count and cursor are still reported.
  for (; s->shuffle && out && n < live(*s) && n < max; ++n) out[n] = s->shuffle[n];
  return n;
}
