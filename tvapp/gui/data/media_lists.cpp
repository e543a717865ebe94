// The GUI's media lists (media_lists.h).
#include "tvapp/gui/data/media_lists.h"

#include <cstdio>

#include "gui_data_texts.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/data/gui_data.h"
#include "tvapp/gui/gui_console.h"

using Structures::FileData;
using Structures::TMW_FolderPatrilineage;
using Structures::TMW_MP3s;
using Structures::TMW_Photos;

namespace {

// An `after` of -1 asks for the first photo. A failed call gives -1, which the callers take as the
// end of the photos.
int32_t next_photo(int32_t after) {
  int32_t id = -1;
  return TMW_GetNextPhoto(after, &id, 0, 0, 0, 0) == TMW_OK ? id : -1;
}
int32_t next_mp3(int32_t after, int32_t selection) {
  int32_t id = -1;
  const auto f = static_cast<uint32_t>(selection);
  return TMW_GetNextMp3(after, &id, f, f, 0, 0) == TMW_OK ? id : -1;
}
// The next folder's entry (bit 15 set), -1 when there is none.
int32_t next_folder(uint32_t kind, int32_t after) {
  int32_t id = -1;
  if (TMW_GetNextDirectory(kind, after, &id, 0, 0) != TMW_OK || id < 0) return -1;
  // Files and folders share one table of ids, and this bit tells them apart: directory 3 is held
  // as 0x8003, and directory_of turns it back into 3 for the next query.
  return id | kMediaFolderBit;
}
// The sign is tested first because -1, the mark for no entry, has bit 15 set as well and would
// pass for a folder.
bool is_folder(int32_t entry) { return entry >= 0 && (entry & kMediaFolderBit) != 0; }
int32_t directory_of(int32_t entry) { return entry & 0x7FFF; }

int32_t folder_count(uint32_t kind) {
  int32_t n = 0;
  return TMW_GetNumDirectories(kind, &n) == TMW_OK ? n : 0;
}

// What both lists keep alike: the files' count, the folders' count of their
// kind, the total of the two (asked again), and an entry the list has
// settled already (none past the total, or one fetched before): whether it
// has, `*id` then its id (-1 for none).
template <typename List>
int32_t keep_file_count(List* self, int32_t n) {
  self->FileCount = n;
  return n;
}
template <typename List>
int32_t keep_folder_count(List* self, uint32_t kind) {
  self->FolderCount = folder_count(kind);
  return self->FolderCount;
}
template <typename List>
int32_t keep_total(List* self, int32_t (*files)(List*), int32_t (*folders)(List*)) {
  // Both callbacks query the middleware and store their own count, so asking for the total renews
  // all three fields.
  self->TotalCount = files(self) + folders(self);
  return self->TotalCount;
}
template <typename List>
bool settled_entry(List* self, int32_t index, int32_t (*total)(List*), int32_t* id) {
  // The total is asked again on every call, so the range check follows the current counts, while
  // entries already held are not fetched again. With a total of 5 and LastIndex 2, index 1 is
  // settled with its id, index 5 is settled with -1, and index 4 is left to the caller to fetch.
  total(self);
  *id = -1;
  if (index < 0 || index >= self->TotalCount) return true;
  if (index > self->LastIndex) return false;
  *id = self->Ids[index];
  return true;
}

}  // namespace

namespace Structures {
KitClass TMW_PhotosClass = widget_class<KitClass>("Structures::TMW_Photos", &XObjectClass, sizeof(TMW_Photos),
                                                  [](KitClass& c) { c.Init = TMW_Photos::Init; });
KitClass TMW_MP3sClass = widget_class<KitClass>("Structures::TMW_MP3s", &XObjectClass, sizeof(TMW_MP3s),
                                                [](KitClass& c) { c.Init = TMW_MP3s::Init; });
KitClass TMW_FolderPatrilineageClass = widget_class<KitClass>("Structures::TMW_FolderPatrilineage", &XObjectClass,
                                                              sizeof(TMW_FolderPatrilineage), [](KitClass& c) {
                                                                c.Done = TMW_FolderPatrilineage::Done;
                                                                c.Mark = TMW_FolderPatrilineage::Mark;
                                                              });
KitClass FileDataClass =
    widget_class<KitClass>("Structures::FileData", &XObjectClass, sizeof(FileData), [](KitClass& c) {
      c.Init = FileData::Init;
      c.Done = FileData::Done;
      c.Mark = FileData::Mark;
    });
}  // namespace Structures

// A list is made with no entry fetched.
void TMW_Photos::Init(XObject* self) { static_cast<TMW_Photos*>(self)->LastIndex = -1; }
void TMW_MP3s::Init(XObject* self) { static_cast<TMW_MP3s*>(self)->LastIndex = -1; }
void TMW_FolderPatrilineage::Done(XObject* self) {
  auto* c = static_cast<TMW_FolderPatrilineage*>(self);
  // All slots are cleared, not just the first PathCount.
  for (Core::String*& p : c->Paths) p = nullptr;
  c->PathCount = 0;
}
void TMW_FolderPatrilineage::Mark(XObject* self) {
  // The chain holds kit strings, so they must be marked with it to stay alive through a
  // collection.
  for (Core::String* p : static_cast<TMW_FolderPatrilineage*>(self)->Paths) kit_mark(p);
}
void FileData::Init(XObject* self) {
  auto* f = static_cast<FileData*>(self);
  f->Flag = 0;
  f->Checked = 0;
  f->Kind = 0;
}
void FileData::Done(XObject* self) { static_cast<FileData*>(self)->Name = nullptr; }
void FileData::Mark(XObject* self) { kit_mark(static_cast<FileData*>(self)->Name); }

// ---- Photos -------------------------------------------------------------------------------------

int32_t Structures::TMW_Photos::QueryPhotoCount(TMW_Photos* self) {
  int32_t n = 0;
  // A failed call may have written to n, so it is set back to 0.
  if (TMW_GetNumPhotos(&n) != TMW_OK) n = 0;
  return keep_file_count(self, n);
}

int32_t Structures::TMW_Photos::QueryFolderCount(TMW_Photos* self) { return keep_folder_count(self, kMediaPhotos); }

int32_t Structures::TMW_Photos::GetTotalCount(TMW_Photos* self) {
  return keep_total(self, Structures::TMW_Photos::QueryPhotoCount, Structures::TMW_Photos::QueryFolderCount);
}

// Extends the table from its last held entry up to `index`, photos first and folders after them.
// With photos 4 and 9 and directory 2, asking for index 2 on a new list stores 4, 9 and 0x8002 and
// returns the last.
int32_t Structures::TMW_Photos::GetEntry(TMW_Photos* self, int32_t index, int32_t folders) {
  if (int32_t id = -1; settled_entry(self, index, Structures::TMW_Photos::GetTotalCount, &id)) return id;
  if (self->LastIndex < 0) {
    int32_t first = next_photo(-1);
    // A list without photos begins with its first folder, if folders are wanted.
    if (first < 0 && folders) first = next_folder(kMediaPhotos, -1);
    if (first < 0) return -1;
    self->Ids[0] = first;
    self->LastIndex = 0;
  }
  // The held entries end at the table's size: an entry past it is never fetched.
  auto room = [&] { return self->LastIndex < index && self->LastIndex + 1 < static_cast<int32_t>(kMediaListSize); };
  // Once a folder is the last entry no photo may follow it, so this loop is skipped on later
  // calls.
  while (room() && !is_folder(self->Ids[self->LastIndex])) {
    const int32_t id = next_photo(self->Ids[self->LastIndex]);
    if (id < 0) break;
    self->Ids[++self->LastIndex] = id;
  }
  if (folders) {
    while (room()) {
      const int32_t last = self->Ids[self->LastIndex];
      // After the last photo the folders start from the beginning (-1); after a folder they go on
      // from its directory number, without the folder bit.
      const int32_t id = next_folder(kMediaPhotos, is_folder(last) ? directory_of(last) : -1);
      if (id < 0) break;
      self->Ids[++self->LastIndex] = id;
    }
  }
  // The total counts folders even when `folders` is 0, so an index in their range can pass the
  // first check and still end here with -1.
  return index <= self->LastIndex ? self->Ids[index] : -1;
}

// Searches only the entries fetched so far and queries nothing, so an id further down the list
// gives -1 until GetEntry has reached it.
int32_t Structures::TMW_Photos::IndexOf(const TMW_Photos* self, int32_t id) {
  for (int32_t i = 0; i <= self->LastIndex && i < static_cast<int32_t>(kMediaListSize); ++i) {
    if (self->Ids[i] == id) return i;
  }
  return -1;
}

int32_t Structures::TMW_Photos::QueryLastEntry(TMW_Photos*, int32_t folders) {
  int32_t id = -1;
  // Folders come after the files in the list, so the last folder, if there is one, is the last
  // entry. The middleware is asked directly and the table stays as it is.
  if (folders && TMW_GetPrevDirectory(kMediaPhotos, -1, &id, 0, 0) == TMW_OK && id >= 0) return id | kMediaFolderBit;
  id = -1;
  if (TMW_GetPrevPhoto(-1, &id, 0, 0, 0, 0) == TMW_OK && id >= 0) return id;
  return -1;
}

// ---- Music --------------------------------------------------------------------------------------

int32_t Structures::TMW_MP3s::QueryTrackCount(TMW_MP3s* self) {
  int32_t n = 0;
  if (TMW_GetNumMp3s(&n) != TMW_OK) {
    gui_console("\n Error !!!! can not get mps number");
    n = 0;
  }
  return keep_file_count(self, n);
}

int32_t Structures::TMW_MP3s::QueryFolderCount(TMW_MP3s* self) { return keep_folder_count(self, kMediaMusic); }

int32_t Structures::TMW_MP3s::GetTotalCount(TMW_MP3s* self) {
  return keep_total(self, Structures::TMW_MP3s::QueryTrackCount, Structures::TMW_MP3s::QueryFolderCount);
}

// Unlike the photo list, this one fetches a single entry per call, the one after the last held, so
// a new list has to be asked for index 0, 1, 2 and so on in turn. Entries already held are
// returned whatever `selection` is now.
int32_t Structures::TMW_MP3s::GetEntry(TMW_MP3s* self, int32_t index, int32_t selection, int32_t folders) {
  if (int32_t id = -1; settled_entry(self, index, Structures::TMW_MP3s::GetTotalCount, &id)) return id;
  if (self->LastIndex + 1 >= static_cast<int32_t>(kMediaListSize)) return -1;
  int32_t id = -1;
  // With nothing held, -1 is not a folder, so the fetch starts at the first track.
  const int32_t last = self->LastIndex >= 0 ? self->Ids[self->LastIndex] : -1;
  if (is_folder(last)) {
    id = next_folder(kMediaMusic, directory_of(last));
  } else {
    id = next_mp3(last, selection);
    // Folders begin only when no track is left; from then on the branch above continues them.
    if (id < 0 && folders) id = next_folder(kMediaMusic, -1);
  }
  if (id < 0) return -1;
  self->Ids[++self->LastIndex] = id;
  return id;
}

// ---- The folder chain ---------------------------------------------------------------------------

void Structures::TMW_FolderPatrilineage::SetPath(TMW_FolderPatrilineage* self, const Core::String* path) {
  for (int32_t i = 0; i < self->PathCount && i < static_cast<int32_t>(kFolderChainSize); ++i) self->Paths[i] = nullptr;
  self->PathCount = 0;
  Core::String* sep_text = kit_text(gui_data_text(kGuiDataTexts_PATH_SEPARATOR));
  // Only the first character of the stored text separates.
  const uint16_t sep = kit_string_at(sep_text, 0);
  const uint32_t n = kit_string_length(path);
  const uint16_t* chars = kit_string_chars(path);
  uint32_t from = 0;
  while (self->PathCount < static_cast<int32_t>(kFolderChainSize)) {
    uint32_t at = from;
    while (at < n && chars[at] != sep) ++at;
    // A separator at the very end counts as part of the last name, so "a/b/" gives just "a", as
    // "a/b" does.
    if (at + 1 >= n) break;  // nothing after the separator (or none left): the path's own name
    // A leading separator is kept as a prefix of one character, since the length would otherwise
    // be 0: "/a/b" gives "/" and "/a".
    Core::String* prefix = kit_string(chars, at == 0 ? 1 : at);
    if (!prefix) break;
    self->Paths[self->PathCount++] = prefix;
    from = at + 1;
  }
}
