// The media agent's walks over the photo and music lists (with the list,
// filter, mode and wrap words), the directory walks, the orders and
// shuffles, and the slide-show and play-list membership that keeps each
// list and its copies linked, with the copies' shuffle order.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/media/imaging/img_pool.h"

namespace {

// Steps through the photo and music lists until an entry passes the caller's filter, and maintains
// the second list of ticked copies for each. One walk serves both families, with Family choosing
// the database calls. Ticking a main entry makes or revives a copy with its own id and path; the
// two then carry the same flag and each other's id. Copies must enter the list before the shuffle
// order and leave the shuffle order before the list, since the order works with list positions.
// Nothing here takes the agent mutex.
constexpr int32_t kResultNoEntry = 123;
constexpr int32_t kResultListFull = 112;
constexpr int32_t kResultBadDirList = 126;
// Tested with "greater than": 2999 copies still admit one more, 3000 are refused.
constexpr int32_t kMaxCopies = 2999;  // a list holding more is full

// The walk's match rule: list bit and filter bit against the entry's flag.
bool matches(uint32_t list_bit, uint32_t filter_bit, int32_t flag) {
  // In the main list, filter 0 accepts everything and filter 1 accepts unticked entries. In the
  // copies' list, filter 1 accepts ticked entries and filter 0 those that were unticked but stayed
  // listed. An entry with flag 1 therefore passes for (0,0) and (1,1) and fails for (0,1) and
  // (1,0).
  if (list_bit == 0) return filter_bit == 0 || flag != 1;
  return filter_bit == 1 ? flag == 1 : flag != 1;
}

// Lets walk handle photos and music with one loop; it holds no list state, just the choice between
// the two sets of database calls.
struct Family {
  bool photos;
  int32_t list(uint32_t list_bit) const {
    if (photos) return list_bit ? DDM_LIST_SLIDESHOW : DDM_LIST_PHOTO;
    return list_bit ? DDM_LIST_PLAYLIST : DDM_LIST_MP3;
  }
  int32_t count(int32_t type) const {
    // Starts at 0, so a query that writes nothing counts as an empty list.
    int32_t n = 0;
    if (photos) {
      DDM_GetNumPhotos(type, &n);
    } else {
      DDM_GetNumMp3s(type, &n);
    }
    return n;
  }
  // The entry's slide-show (play-list) flag; false when it can't be read.
  bool flag_of(int32_t type, int32_t id, int32_t* flag) const {
    if (photos) {
      DdmPhotoRecord r{};
      if (DDM_GetPhotoInfo(type, id, &r) != DDM_OK) return false;
      *flag = r.slideshow;
    } else {
      DdmMp3Record r{};
      if (DDM_GetMp3Info(type, id, &r) != DDM_OK) return false;
      *flag = r.playlist_flag;
    }
    return true;
  }
};

int32_t pick_mp3(int32_t list, int32_t id, int32_t* next, int32_t direction, uint32_t mode, uint32_t wrap) {
  const int32_t w = static_cast<int32_t>(wrap);
  // For a mode other than 0 or 1 the result stays 0 and *next keeps the caller's value.
  int32_t r = 0;
  if (mode == 0) {
    r = direction ? DDM_GetNextMp3(list, id, next, w) : DDM_GetPrevMp3(list, id, next, w);
  } else if (mode == 1) {
    r = direction ? DDM_GetNextShuffleMp3(list, id, next, w) : DDM_GetPrevShuffleMp3(list, id, next, w);
    tmw_console("@@@@@@@@@@@@@####@Shuffled next item is : %d, RetVal : %d\n", static_cast<int>(*next),
                static_cast<int>(r));
  }
  return r;
}

// Asks for the neighbour of the last entry again and again until one matches. Returns 0 with the
// id, or 123 with -1 when the list ends, a record cannot be read or all entries have been tried.
int32_t walk(const Family& f, int32_t start, int32_t* out, uint32_t flags, uint32_t filter, uint32_t mode,
             uint32_t wrap, int32_t direction) {
  const uint32_t list_bit = flags & 1;
  const uint32_t filter_bit = filter & 1;
  const int32_t list = f.list(list_bit);
  // Counted once before the loop and used as its bound. With wrap on, a list without a match would
  // otherwise be circled for ever.
  const int32_t entries = f.count(list);
  int32_t last = start;
  int32_t taken = 0;
  for (;;) {
    int32_t next = -1;
    const int32_t r = f.photos ? ddm_agent_pick_next_ordered_photo(list, last, &next, direction, mode, wrap)
                               : pick_mp3(list, last, &next, direction, mode, wrap);
    // A non-zero result ends the search, for instance when no neighbour exists.
    if (r != 0) break;
    if (f.photos)
      tmw_console(direction ? "Next Photo Found internally : %d\n" : "Prev Photo Found internally : %d\n",
                  static_cast<int>(next));
    ++taken;
    bool end = false;
    // A shuffled walk has no start to recognise, so it ends by number: after as many picks as
    // there are entries.
    if (mode == 1 && taken >= entries) {
      tmw_console("@@@@@@@@@@@@Reached end of list:Shuffle Pointer Count:%d\n", static_cast<int>(taken));
      end = true;
    } else if (mode == 0 && start != -1 && next == start) {
      // An ordered walk has come full circle when it meets its start; -1 means it began outside
      // the list and has no such entry. In a list holding just photo 7, walking on from 7 with
      // wrap yields 7 again: it is returned if it matches, whereas music gives 123.
      tmw_console(f.photos || !direction ? "@@@@@@@@@@@@Reached end of list"
                                         : "@@@@@@@@@@@@@####@@@@@@Reached end of list");
      end = true;
    }
    // Music ends at once; a photo walk tests the entry it ended on.
    if (end && !f.photos) break;
    int32_t flag = 0;
    if (!f.flag_of(list, next, &flag)) break;
    if (matches(list_bit, filter_bit, flag)) {
      tmw_console(f.photos && direction ? "@@@@@@@@@@@@MNatching entry found for %d is %d\n"
                                        : "@@@@@@@@@@@@MNatching entry found",
                  static_cast<int>(start), static_cast<int>(next));
      if (out) *out = next;
      return 0;
    }
    if (!f.photos) tmw_console("@@@@@@@@@@@@MNatching entry NOT found");
    // Also stops an ordered walk that began at -1: with three entries and no match, the third pick
    // is the last.
    if (end || taken >= entries) break;
    // The next step starts from the rejected entry; start itself stays fixed for the full-circle
    // test.
    last = next;
  }
  tmw_console("@@@@@@@@@@@@No matching item found for %d\n", static_cast<int>(start));
  if (out) *out = -1;
  return kResultNoEntry;
}

int32_t walk_dirs(uint32_t list, int32_t id, int32_t* out, bool next) {
  if (list != 1 && list != 2) {
    if (out) *out = -1;
    return kResultNoEntry;
  }
  int32_t found = -1;
  int32_t r;
  if (list == 1) {
    r = next ? DDM_GetNextPhotoDir(id, &found) : DDM_GetPrevPhotoDir(id, &found);
  } else {
    r = next ? DDM_GetNextMp3Dir(id, &found) : DDM_GetPrevMp3Dir(id, &found);
  }
  // A failed call may have written to found, so it is reset before it decides the result.
  if (r != DDM_OK) found = -1;
  tmw_console(next ? "@@@@@@@@@@@@@####Next DIR Found internally : %d\n" : "Prev DIR Found internally : %d\n",
              static_cast<int>(found));
  if (out) *out = found;
  return found == -1 ? kResultNoEntry : 0;
}

// Copy ids go back for reuse, so whatever the pool holds under an id could belong to an earlier
// photo and is dropped.
void forget_copy(int32_t id) {
  pool_forget_thumb_slot(id);
  pool_forget_photo_node(id);
}

// ---- Slide show ------------------------------------------------------------------------------------

int32_t tick_photo(int32_t id, DdmPhotoRecord& photo) {
  // First looks for a copy with the same path and revives it; a new copy is made only if there is
  // none. Either way the photo and the copy end up ticked and linked to each other.
  tmw_console("@@@@@@@@@@@@@####Inserting into Slideshow:%s -- %d\n", photo.path ? photo.path : "",
              static_cast<int>(id));
  int32_t shown = 0;
  DDM_GetNumPhotos(DDM_LIST_SLIDESHOW, &shown);
  if (shown > kMaxCopies) return kResultListFull;
  DdmScanCounters& counters = ddm_scan_counters();
  int32_t copy_id = -1;
  if (DDM_FindPhotoByPath(DDM_LIST_SLIDESHOW, &photo, &copy_id) == 1) {
    DdmPhotoRecord copy{};
    // A copy that cannot be read or has no position is left alone, and the call still returns 0.
    if (DDM_GetPhotoInfo(DDM_LIST_SLIDESHOW, copy_id, &copy) != DDM_OK || copy.position < 0) return 0;
    // A copy already ticked has its place in the shuffle order: it is not added twice.
    if (copy.slideshow != 1) DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, copy.position, 1);
    DDM_SetPhotoLink(DDM_LIST_SLIDESHOW, copy_id, 1, id);
    DDM_SetPhotoLink(DDM_LIST_PHOTO, id, 1, copy_id);
    forget_copy(copy_id);
    // An existing copy may have been turned differently, so it takes the photo's orientation. A
    // new copy gets it with the record below.
    ddm_agent_set_photo_orientation(copy_id, photo.photo_orientation, photo.photo_orientation);
    return 0;
  }
  DdmPhotoRecord copy = photo;
  // The copy needs its own string because the record holds a bare pointer. Until DDM_AddPhoto
  // succeeds the string belongs to this function, which is why both failure exits below free it.
  copy.path = photo.path ? ::strdup(photo.path) : nullptr;
  if (photo.path && !copy.path) return DDM_ERR_NO_MEMORY;
  // The copied pointer would otherwise make the copy share the photo's view.
  copy.view = nullptr;
  // The search for a free id is given the last one used; a negative answer means that no id is
  // left.
  copy.id = DDM_AllocCopyId(DDM_LIST_SLIDESHOW, counters.last_slideshow_id);
  if (copy.id < 0) {
    std::free(copy.path);
    return kResultListFull;
  }
  counters.last_slideshow_id = copy.id;
  copy.slideshow = 1;
  copy.linked_id = id;
  const int32_t added = DDM_AddPhoto(DDM_LIST_SLIDESHOW, copy.id, &copy, &counters.slideshow_count);
  if (added != DDM_OK) {
    std::free(copy.path);
    // The id was already reserved, so a failed add has to give it back as well.
    DDM_FreeCopyId(DDM_LIST_SLIDESHOW, copy.id);
    return added;
  }
  // Follows the add, because the position exists only once the entry is in the list. The last
  // argument is 0 for a new entry and 1 above for one that was already listed.
  DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, DDM_GetPosition(DDM_LIST_SLIDESHOW, copy.id), 0);
  // The photo is flagged last, after its copy exists, so a failure above leaves it unticked.
  const int32_t r = DDM_SetPhotoLink(DDM_LIST_PHOTO, id, 1, copy.id);
  forget_copy(copy.id);
  return r;
}

// Removes the copy altogether, unlike set_copy_photo, which keeps it listed. Any flag other than 1
// arrives here and is stored as given.
int32_t untick_photo(int32_t id, DdmPhotoRecord& photo, int32_t flag) {
  tmw_console("Remove from Slideshow:%s -- %d---%d\n", photo.path ? photo.path : "", static_cast<int>(id),
              static_cast<int>(photo.linked_id));
  int32_t copy_id = photo.linked_id;
  DdmPhotoRecord copy{};
  // The stored link is used only if it lies in the copies' range and still names an entry;
  // otherwise the copy is searched by path.
  if (copy_id < kDdmCopyIdBase || DDM_GetPhotoInfo(DDM_LIST_SLIDESHOW, copy_id, &copy) != DDM_OK) {
    copy_id = -1;
    if (DDM_FindPhotoByPath(DDM_LIST_SLIDESHOW, &photo, &copy_id) != 1) copy_id = -1;
  }
  if (copy_id >= 0) {
    // The order matters: the position can be found only while the entry is listed, and the id is
    // released after nothing uses it.
    const int32_t position = DDM_GetPosition(DDM_LIST_SLIDESHOW, copy_id);
    if (position >= 0) DDM_ShuffleRemove(DDM_LIST_SLIDESHOW, position, 1);
    DDM_RemovePhoto(DDM_LIST_SLIDESHOW, copy_id, &ddm_scan_counters().slideshow_count);
    DDM_FreeCopyId(DDM_LIST_SLIDESHOW, copy_id);
  }
  // Runs even when no copy was found, so a stale flag or link on the photo is cleared too.
  return DDM_SetPhotoLink(DDM_LIST_PHOTO, id, flag, -1);
}

// Changes the flag of a copy but leaves it in the list. Unticked, it loses its place in the
// shuffle order and can still be found by a walk with list bit 1 and filter 0.
int32_t set_copy_photo(int32_t id, int32_t flag) {
  DdmPhotoRecord copy{};
  if (DDM_GetPhotoInfo(DDM_LIST_SLIDESHOW, id, &copy) != DDM_OK) return DDM_ERR_NOT_FOUND;
  if (copy.position >= 0) {
    if (flag != 0) {
      // Skipped for a copy that is ticked already, which would otherwise stand in the shuffle
      // order twice.
      if (copy.slideshow != 1) DDM_ShuffleAdd(DDM_LIST_SLIDESHOW, copy.position, 1);
    } else {
      DDM_ShuffleRemove(DDM_LIST_SLIDESHOW, copy.position, 0);
    }
  }
  int32_t twin = -1;
  // The main entry is found by path and not through the stored link. If the main list has no such
  // photo, twin is -1 and the copy is marked as having no partner.
  if (DDM_FindPhotoByPath(DDM_LIST_PHOTO, &copy, &twin) == 1) {
    DDM_SetPhotoLink(DDM_LIST_PHOTO, twin, flag, id);
  } else {
    twin = -1;
  }
  DDM_SetPhotoLink(DDM_LIST_SLIDESHOW, id, flag, twin);
  forget_copy(id);
  return 0;
}

// ---- Play list ---------------------------------------------------------------------------------------

int32_t tick_mp3(int32_t id, DdmMp3Record& song) {
  // Works like tick_photo, but music has no orientation or pool entries to bring into line.
  int32_t listed = 0;
  DDM_GetNumMp3s(DDM_LIST_PLAYLIST, &listed);
  if (listed > kMaxCopies) return kResultListFull;
  DdmScanCounters& counters = ddm_scan_counters();
  int32_t copy_id = -1;
  if (DDM_FindMp3ByPath(DDM_LIST_PLAYLIST, &song, &copy_id) == 1) {
    const int32_t position = DDM_GetPosition(DDM_LIST_PLAYLIST, copy_id);
    DdmMp3Record copy{};
    // Without a position or a readable record nothing is changed, and the result is 0.
    if (position < 0 || DDM_GetMp3Info(DDM_LIST_PLAYLIST, copy_id, &copy) != DDM_OK) return 0;
    if (copy.playlist_flag != 1) DDM_ShuffleAdd(DDM_LIST_PLAYLIST, position, 1);
    DDM_SetMp3Link(DDM_LIST_PLAYLIST, copy_id, 1, id);
    DDM_SetMp3Link(DDM_LIST_MP3, id, 1, copy_id);
    return 0;
  }
  DdmMp3Record copy = song;
  // The string is freed here on failure; after a successful DDM_AddMp3 it stays with the list's
  // entry.
  copy.path = song.path ? ::strdup(song.path) : nullptr;
  if (song.path && !copy.path) return DDM_ERR_NO_MEMORY;
  copy.id = DDM_AllocCopyId(DDM_LIST_PLAYLIST, counters.last_playlist_id);
  if (copy.id < 0) {
    std::free(copy.path);
    return kResultListFull;
  }
  counters.last_playlist_id = copy.id;
  copy.playlist_flag = 1;
  copy.linked_id = id;
  const int32_t added = DDM_AddMp3(DDM_LIST_PLAYLIST, copy.id, &copy, &counters.playlist_count);
  if (added != DDM_OK) {
    std::free(copy.path);
    DDM_FreeCopyId(DDM_LIST_PLAYLIST, copy.id);
    return added;
  }
  // The position is looked up after the add, since the shuffle order refers to places in the list.
  DDM_ShuffleAdd(DDM_LIST_PLAYLIST, DDM_GetPosition(DDM_LIST_PLAYLIST, copy.id), 0);
  return DDM_SetMp3Link(DDM_LIST_MP3, id, 1, copy.id);
}

int32_t untick_mp3(int32_t id, DdmMp3Record& song, int32_t flag) {
  int32_t copy_id = song.linked_id;
  DdmMp3Record copy{};
  // A link below kDdmCopyIdBase, such as -1, or one whose entry has gone leads to the search by
  // path.
  if (copy_id < kDdmCopyIdBase || DDM_GetMp3Info(DDM_LIST_PLAYLIST, copy_id, &copy) != DDM_OK) {
    copy_id = -1;
    if (DDM_FindMp3ByPath(DDM_LIST_PLAYLIST, &song, &copy_id) != 1) copy_id = -1;
  }
  if (copy_id >= 0) {
    const int32_t position = DDM_GetPosition(DDM_LIST_PLAYLIST, copy_id);
    // Out of the shuffle order first, while the position still belongs to this song.
    if (position >= 0) DDM_ShuffleRemove(DDM_LIST_PLAYLIST, position, 1);
    DDM_RemoveMp3(DDM_LIST_PLAYLIST, copy_id, &ddm_scan_counters().playlist_count);
    DDM_FreeCopyId(DDM_LIST_PLAYLIST, copy_id);
  }
  return DDM_SetMp3Link(DDM_LIST_MP3, id, flag, -1);
}

// Ticks or unticks a play-list copy in place and carries the flag to the main song with the same
// path, if there is one.
int32_t set_copy_mp3(int32_t id, int32_t flag) {
  DdmMp3Record copy{};
  if (DDM_GetMp3Info(DDM_LIST_PLAYLIST, id, &copy) != DDM_OK) return DDM_ERR_NOT_FOUND;
  const int32_t position = DDM_GetPosition(DDM_LIST_PLAYLIST, id);
  if (position >= 0) {
    if (flag != 0) {
      if (copy.playlist_flag != 1) DDM_ShuffleAdd(DDM_LIST_PLAYLIST, position, 1);
    } else {
      DDM_ShuffleRemove(DDM_LIST_PLAYLIST, position, 0);
    }
  }
  int32_t twin = -1;
  if (DDM_FindMp3ByPath(DDM_LIST_MP3, &copy, &twin) == 1) {
    DDM_SetMp3Link(DDM_LIST_MP3, twin, flag, id);
  } else {
    twin = -1;
  }
  DDM_SetMp3Link(DDM_LIST_PLAYLIST, id, flag, twin);
  return 0;
}

}  // namespace

// ---- Walks -------------------------------------------------------------------------------------------

int32_t ddm_agent_pick_next_ordered_photo(int32_t list, int32_t id, int32_t* next, int32_t direction, uint32_t mode,
                                          uint32_t wrap) {
  const int32_t w = static_cast<int32_t>(wrap);
  // A mode other than 0 or 1 returns 0 below without writing *next, so callers preset it; walk
  // uses -1.
  int32_t r = 0;
  if (mode == 0) {
    r = direction ? DDM_GetNextPhoto(list, id, next, w) : DDM_GetPrevPhoto(list, id, next, w);
  } else if (mode == 1) {
    r = direction ? DDM_GetNextShufflePhoto(list, id, next, w) : DDM_GetPrevShufflePhoto(list, id, next, w);
  } else {
    return 0;
  }
  tmw_console("@@@@@@@@@@@@@RESULT ddm_agent_pick_next_ordered_photo: Next - %d, Result - %d\n",
              next ? static_cast<int>(*next) : -1, static_cast<int>(r));
  return r;
}

// The lowest bit of flags picks the main list or the copies, and the lowest bit of filter picks
// which entries match; the other bits are ignored.
int32_t ddm_agent_get_next_photo(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode,
                                 uint32_t wrap) {
  return walk(Family{true}, id, next, flags, filter, mode, wrap, 1);
}
int32_t ddm_agent_get_prev_photo(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode,
                                 uint32_t wrap) {
  return walk(Family{true}, id, prev, flags, filter, mode, wrap, 0);
}
int32_t ddm_agent_get_next_mp3(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode,
                               uint32_t wrap) {
  return walk(Family{false}, id, next, flags, filter, mode, wrap, 1);
}
int32_t ddm_agent_get_prev_mp3(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode,
                               uint32_t wrap) {
  return walk(Family{false}, id, prev, flags, filter, mode, wrap, 0);
}

// The last two words are accepted but not used: a directory walk has no filter, mode or wrap.
int32_t ddm_agent_get_next_directory(uint32_t list, int32_t id, int32_t* next, uint32_t, uint32_t) {
  return walk_dirs(list, id, next, true);
}
int32_t ddm_agent_get_prev_directory(uint32_t list, int32_t id, int32_t* prev, uint32_t, uint32_t) {
  return walk_dirs(list, id, prev, false);
}

// ---- Orders and shuffle ----------------------------------------------------------------------------

int32_t ddm_agent_set_photo_order(uint32_t order) { return DDM_SortPhotos(DDM_LIST_PHOTO, order); }
// Sorts the main list alone, as the photo order does; the play list's order is not touched.
int32_t ddm_agent_set_mp3_order(uint32_t order) { return DDM_SortMp3s(DDM_LIST_MP3, order); }
int32_t ddm_agent_set_directory_order(uint32_t list, uint32_t order) {
  if (list == 1) return DDM_SortPhotoDirs(order);
  if (list == 2) return DDM_SortMp3Dirs(order);
  return kResultBadDirList;
}
// Both photo lists get a new order, so a shuffled walk changes whichever list it uses. The results
// are not passed on.
int32_t ddm_agent_shuffle_photos() {
  DDM_ShufflePhotos(DDM_LIST_PHOTO);
  DDM_ShufflePhotos(DDM_LIST_SLIDESHOW);
  return 0;
}
int32_t ddm_agent_shuffle_mp3s() {
  DDM_ShuffleMp3s(DDM_LIST_MP3);
  DDM_ShuffleMp3s(DDM_LIST_PLAYLIST);
  return 0;
}

// ---- Membership --------------------------------------------------------------------------------------

int32_t ddm_agent_set_slideshow_membership(int32_t id, int32_t flag) {
  // The id's range decides what a tick means. If photo 12 has copy 3001, clearing 12 deletes 3001,
  // while clearing 3001 keeps it listed and clears the flag on both. Ids outside both ranges do
  // nothing and return 0.
  if (id >= 0 && id < kDdmCopyIdBase) {
    DdmPhotoRecord photo{};
    if (DDM_GetPhotoInfo(DDM_LIST_PHOTO, id, &photo) != DDM_OK) return DDM_ERR_NOT_FOUND;
    return flag == 1 ? tick_photo(id, photo) : untick_photo(id, photo, flag);
  }
  if (id >= kDdmCopyIdBase && id <= 3999) return set_copy_photo(id, flag);
  return 0;
}

// Follows the same ranges as the slide show: a main id creates or removes a copy, a copy id just
// changes its flag.
int32_t ddm_agent_set_mp3_membership(int32_t id, int32_t flag) {
  if (id >= 0 && id < kDdmCopyIdBase) {
    DdmMp3Record song{};
    if (DDM_GetMp3Info(DDM_LIST_MP3, id, &song) != DDM_OK) return DDM_ERR_NOT_FOUND;
    return flag == 1 ? tick_mp3(id, song) : untick_mp3(id, song, flag);
  }
  if (id >= kDdmCopyIdBase && id <= 3999) return set_copy_mp3(id, flag);
  return 0;
}

// Writes one entry only. A linked partner keeps its own bytes, so a caller that wants both to
// agree makes a second call, as the turned thumbnail does.
int32_t ddm_agent_set_photo_orientation(int32_t id, uint8_t photo_orientation, uint8_t thumb_orientation) {
  if (id >= 0 && id < kDdmCopyIdBase)
    return DDM_SetPhotoOrientation(DDM_LIST_PHOTO, id, photo_orientation, thumb_orientation);
  if (id >= kDdmCopyIdBase && id <= 3999)
    return DDM_SetPhotoOrientation(DDM_LIST_SLIDESHOW, id, photo_orientation, thumb_orientation);
  return 0;
}

// Applies to the given entry alone, so a photo and its slide-show copy can hold different zoom and
// pan values.
int32_t ddm_agent_set_photo_zoom_pan(int32_t id, uint8_t zoom, int16_t pan_x, int16_t pan_y) {
  if (id >= 0 && id < kDdmCopyIdBase) return DDM_SetPhotoZoomPan(DDM_LIST_PHOTO, id, zoom, pan_x, pan_y);
  if (id >= kDdmCopyIdBase && id <= 3999) return DDM_SetPhotoZoomPan(DDM_LIST_SLIDESHOW, id, zoom, pan_x, pan_y);
  return 0;
}
