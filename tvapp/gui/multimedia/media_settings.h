// The media settings record: every user setting of the photo viewer, the
// slide show and the music player, one record in the whole GUI (the kit's
// shared instance of its class, made on first use). Until `Load` binds it
// to the GUI's root it is a plain record in memory; once bound, every
// setter writes its key of the root's settings store at once and most
// getters read the store, so that a value another path wrote (the media
// browser's resets) is seen by the next read. Setters never notify: the
// caller notifies through the property reference (kit_property.h) once the
// value stands. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_string.h"

namespace MainApp {
struct Root;
}  // namespace MainApp

namespace MultiMedia {

struct MediaSettingsClass : XObject {
  uint8_t PhotoFolderView;   // the folder column is shown in photo mode
  uint8_t MusicFolderView;   // the same in music mode
  uint8_t MusicOption;       // a yes/no option the music view binds to its player
  uint8_t PhotosWithMusic;   // music during a slide show, a slide show with music
  uint8_t SlideshowShuffle;  // photos in random order
  uint8_t SlideshowRepeat;   // the show starts again after the last photo
  uint8_t MusicShuffle;      // songs in random order
  uint8_t pad;
  int32_t MusicOrder;            // the sort order of the music list
  int32_t MusicGap;              // 0, 1 or 2
  int32_t MusicRepeat;           // 0 off, 1 the current song, 2 all songs
  MainApp::Root* Root;           // the root the record is bound to, or none
  int32_t PhotoOrder;            // low half the display order, high half the thumbnail size (1 large, 2 small)
  Core::String* SlideshowSpeed;  // the short or the long interval text, or none
  int32_t SlideshowTransition;   // 0-4
  Core::String* PhotoFolder;     // the current photo folder's path
  Core::String* MusicFolder;     // the current music folder's path

  // The one record (made on first use; null only when memory runs out).
  static MediaSettingsClass* Get();

  // The class table's entries: the folders start at the root's path; the
  // strings are let go and marked with the root.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);

  // Unbinds the record, loads every setting from the store of `object` when it
  // is the GUI's root (through the setters, so the middleware learns the
  // transition) and binds the record to that root (to none otherwise).
  static void Load(MediaSettingsClass* self, XObject* object);

  // The int getters' number parser: an optional "-", then decimal digits up to
  // the first other character, accumulated in 16 bits.
  static int16_t ParseNumber(const Core::String* text);

  // Getters and setters, the halves of the property references below (the
  // record is the object).
  static uint8_t GetPhotoFolderView(XObject* self);
  static void SetPhotoFolderView(XObject* self, uint8_t on);
  static uint8_t GetMusicFolderView(XObject* self);
  static void SetMusicFolderView(XObject* self, uint8_t on);
  static uint8_t GetMusicOption(XObject* self);
  static void SetMusicOption(XObject* self, uint8_t on);
  static uint8_t GetPhotosWithMusic(XObject* self);
  static void SetPhotosWithMusic(XObject* self, uint8_t on);
  static uint8_t GetSlideshowShuffle(XObject* self);
  static void SetSlideshowShuffle(XObject* self, uint8_t on);
  static uint8_t GetSlideshowRepeat(XObject* self);
  static void SetSlideshowRepeat(XObject* self, uint8_t on);
  static uint8_t GetMusicShuffle(XObject* self);
  static void SetMusicShuffle(XObject* self, uint8_t on);
  static int32_t GetMusicOrder(XObject* self);
  static void SetMusicOrder(XObject* self, int32_t value);
  static int32_t GetMusicGap(XObject* self);
  static void SetMusicGap(XObject* self, int32_t value);
  static int32_t GetMusicRepeat(XObject* self);
  static void SetMusicRepeat(XObject* self, int32_t value);
  static int32_t GetPhotoOrder(XObject* self);
  static void SetPhotoOrder(XObject* self, int32_t value);
  static Core::String* GetSlideshowSpeed(XObject* self);
  static void SetSlideshowSpeed(XObject* self, Core::String* value);
  static int32_t GetSlideshowTransition(XObject* self);
  static void SetSlideshowTransition(XObject* self, int32_t value);
  static Core::String* GetPhotoFolder(XObject* self);
  static void SetPhotoFolder(XObject* self, Core::String* path);
  static Core::String* GetMusicFolder(XObject* self);
  static void SetMusicFolder(XObject* self, Core::String* path);
};
static_assert(sizeof(MediaSettingsClass) == 60, "the media settings record: header and its 16 members");
extern KitClass MediaSettingsClassClass;

}  // namespace MultiMedia

// The record's properties as references (the record made on first use).
KitBoolRef MediaSettings_PhotoFolderViewRef();
KitBoolRef MediaSettings_MusicFolderViewRef();
KitBoolRef MediaSettings_MusicOptionRef();
KitBoolRef MediaSettings_PhotosWithMusicRef();
KitBoolRef MediaSettings_SlideshowShuffleRef();
KitBoolRef MediaSettings_SlideshowRepeatRef();
KitBoolRef MediaSettings_MusicShuffleRef();
KitIntRef MediaSettings_MusicOrderRef();
KitIntRef MediaSettings_MusicGapRef();
KitIntRef MediaSettings_MusicRepeatRef();
KitIntRef MediaSettings_PhotoOrderRef();
KitStringRef MediaSettings_SlideshowSpeedRef();
KitIntRef MediaSettings_SlideshowTransitionRef();
KitStringRef MediaSettings_PhotoFolderRef();
KitStringRef MediaSettings_MusicFolderRef();

// The stored texts the browser shares with the record: the root path (also
// the path separator), the true and false texts, a settings key by its
// index in multimedia_texts (kMultimediaTexts_KEY_...), a language text by
// the index of its first language.
Core::String* MediaSettings_RootPath();
Core::String* MediaSettings_TrueText();
Core::String* MediaSettings_FalseText();
Core::String* MediaSettings_Text(uint32_t index);
const KitLangText* MediaSettings_LangText(uint32_t first);
