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
};
static_assert(sizeof(MediaSettingsClass) == 60, "the media settings record: header and its 16 members");
extern KitClass MediaSettingsClassClass;

}  // namespace MultiMedia

// The one record (made on first use; null only when memory runs out).
MultiMedia::MediaSettingsClass* MediaSettingsClass_Get();

// Unbinds the record, loads every setting from the store of `object` when it
// is the GUI's root (through the setters, so the middleware learns the
// transition) and binds the record to that root (to none otherwise).
void MediaSettingsClass_Load(MultiMedia::MediaSettingsClass* self, XObject* object);
// The int getters' number parser: an optional "-", then decimal digits up to
// the first other character, accumulated in 16 bits.
int16_t MediaSettingsClass_ParseNumber(const Core::String* text);

// Getters and setters, the halves of the property references below (the
// record is the object).
uint8_t MediaSettingsClass_GetPhotoFolderView(XObject* self);
void MediaSettingsClass_SetPhotoFolderView(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetMusicFolderView(XObject* self);
void MediaSettingsClass_SetMusicFolderView(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetMusicOption(XObject* self);
void MediaSettingsClass_SetMusicOption(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetPhotosWithMusic(XObject* self);
void MediaSettingsClass_SetPhotosWithMusic(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetSlideshowShuffle(XObject* self);
void MediaSettingsClass_SetSlideshowShuffle(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetSlideshowRepeat(XObject* self);
void MediaSettingsClass_SetSlideshowRepeat(XObject* self, uint8_t on);
uint8_t MediaSettingsClass_GetMusicShuffle(XObject* self);
void MediaSettingsClass_SetMusicShuffle(XObject* self, uint8_t on);
int32_t MediaSettingsClass_GetMusicOrder(XObject* self);
void MediaSettingsClass_SetMusicOrder(XObject* self, int32_t value);
int32_t MediaSettingsClass_GetMusicGap(XObject* self);
void MediaSettingsClass_SetMusicGap(XObject* self, int32_t value);
int32_t MediaSettingsClass_GetMusicRepeat(XObject* self);
void MediaSettingsClass_SetMusicRepeat(XObject* self, int32_t value);
int32_t MediaSettingsClass_GetPhotoOrder(XObject* self);
void MediaSettingsClass_SetPhotoOrder(XObject* self, int32_t value);
Core::String* MediaSettingsClass_GetSlideshowSpeed(XObject* self);
void MediaSettingsClass_SetSlideshowSpeed(XObject* self, Core::String* value);
int32_t MediaSettingsClass_GetSlideshowTransition(XObject* self);
void MediaSettingsClass_SetSlideshowTransition(XObject* self, int32_t value);
Core::String* MediaSettingsClass_GetPhotoFolder(XObject* self);
void MediaSettingsClass_SetPhotoFolder(XObject* self, Core::String* path);
Core::String* MediaSettingsClass_GetMusicFolder(XObject* self);
void MediaSettingsClass_SetMusicFolder(XObject* self, Core::String* path);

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
