// The music list's info floater: a help floater of 650 x 182 with nine
// lines, each its label and the song's value (file name, title, album,
// artist, year, track, duration, bit rate, size), read from the song's
// record; a value the record lacks shows the no-value text. A time-out
// floater: it removes itself from its owner 20 s after it was shown or its
// timer was last restarted, and then signals its closed slot.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/multimedia/photo_info.h"

namespace MultiMedia {

enum MusicInfoLine : int32_t {
  kInfoFileName,
  kInfoTitle,
  kInfoAlbum,
  kInfoArtist,
  kInfoYear,
  kInfoTrack,
  kInfoDuration,
  kInfoBitRate,
  kInfoSize,
  kInfoLines
};

inline constexpr int32_t kMusicInfoFloaterWidth = 650, kMusicInfoFloaterHeight = 182;

struct MusicInfoFloater : TimeoutFloater {
  Views::Text* Lines[kInfoLines];

  // The lines of song `id`'s record (defaults when it cannot be read).
  void ShowSong(int32_t id);

  // The 20 s count started again.
  void RestartTimer();

  // The last component of a song's path: the first five characters dropped, then every leading folder.
  static Core::String* FileName(const char* path);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern SkinBin::HelpFloaterKitClass MusicInfoFloaterClass;

}  // namespace MultiMedia
