// The GUI's lists of the mounted medium's photos and music files, entry by
// entry: entry i is fetched from the middleware's media manager the first
// time it is asked for and kept. Files come first, then the folders, whose
// entries carry the directory id with bit 15 (kMediaFolderBit) set. The
// chain of a folder's ancestors, and the media browser's file record. Only
// the GUI thread uses them.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"

inline constexpr int32_t kMediaFolderBit = 0x8000;
inline constexpr uint32_t kMediaListSize = 3000;
inline constexpr uint32_t kFolderChainSize = 512;
// The media kinds of the middleware's directory calls.
inline constexpr uint32_t kMediaPhotos = 1;
inline constexpr uint32_t kMediaMusic = 2;

namespace Structures {

struct TMW_Photos : XObject {
  int32_t Ids[kMediaListSize];  // filled from index 0
  int32_t FileCount;
  int32_t FolderCount;
  int32_t TotalCount;
  int32_t LastIndex;  // the last entry fetched, -1 for none

  static int32_t QueryPhotoCount(TMW_Photos* self);
  static int32_t QueryFolderCount(TMW_Photos* self);
  static int32_t GetTotalCount(TMW_Photos* self);
  // The id of entry `index` (folders after the photos when `folders`), -1
  // when it is out of range or cannot be fetched.
  static int32_t GetEntry(TMW_Photos* self, int32_t index, int32_t folders);
  // The index of the first fetched entry with the id, -1 for none.
  static int32_t IndexOf(const TMW_Photos* self, int32_t id);
  // The last folder (with `folders`, bit 15 set) or else the last photo; -1 when neither exists.
  static int32_t QueryLastEntry(TMW_Photos* self, int32_t folders);

  // The class slots.
  static void Init(XObject* self);
};
extern KitClass TMW_PhotosClass;

struct TMW_MP3s : XObject {
  int32_t Ids[kMediaListSize];
  int32_t TotalCount;
  int32_t FileCount;
  int32_t FolderCount;
  int32_t LastIndex;

  static int32_t QueryTrackCount(TMW_MP3s* self);
  static int32_t QueryFolderCount(TMW_MP3s* self);
  static int32_t GetTotalCount(TMW_MP3s* self);
  // A stored entry, else one more entry fetched after the last one held (its
  // id, whatever index was asked for), -1 when none can be fetched.
  static int32_t GetEntry(TMW_MP3s* self, int32_t index, int32_t selection, int32_t folders);

  // The class slots.
  static void Init(XObject* self);
};
extern KitClass TMW_MP3sClass;

struct TMW_FolderPatrilineage : XObject {
  Core::String* Paths[kFolderChainSize];
  int32_t PathCount;

  // The chain of the path's ancestor folders, from the root down, without the path itself.
  static void SetPath(TMW_FolderPatrilineage* self, const Core::String* path);

  // The class slots.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass TMW_FolderPatrilineageClass;

// One entry of a media-browser list as its rows show it.
struct FileData : XObject {
  uint8_t Flag;        // the highlight flag: the entry playing (0 at creation)
  uint8_t Checked;     // ticked in its row's check box
  int16_t Kind;        // 0 at creation; kFileKindFolder marks a folder
  Core::String* Name;  // a music entry's title, artist and album joined by "\n"; a folder's last path component

  // The class slots.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
static_assert(sizeof(FileData) == 24, "the file record: header, flags, kind, name");
inline constexpr int16_t kFileKindFolder = 1;
extern KitClass FileDataClass;

}  // namespace Structures
