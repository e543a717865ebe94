// The music view's list: one row per song of the current music folder
// (caption title, artist and album; a check mark for a song the player
// plays, cleared for a song marked in the middleware's play list; the
// playing mark), the sub-folders after the songs while the folder column is
// on. OK on a song row hands it to the player, OK on a folder row enters the
// folder (playback stops, the folder is scanned), toggling the check mark
// marks or unmarks the song; transport keys go on to the player.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/widgets/skin_file_browser.h"

namespace MultiMedia {

// The middleware's folder paths hold at most this many bytes with the NUL.
inline constexpr uint32_t kMusicFolderBytes = 256;
// Ids of folder rows carry this bit, the folder's index in the low 15 bits.
inline constexpr int32_t kFolderEntryBit = 0x8000;

struct MusicList : SkinBin::FileBrowserList {
  Structures::TMW_MP3s* Songs;
  int32_t Option;
  int32_t LayoutParam;
  int32_t SelectedSong;   // -1 at Init
  uint8_t ResetPlayback;  // play-back is reset on the next order change
  uint8_t pad4[3];
  KitBoolRef FolderViewRef;
  KitIntRef OrderRef;
  KitStringRef HelpTextRef;
  KitIntRef CurrentSongRef;
  KitSlot PlaySlot;
  KitSlot ActivitySlot;
};
extern SkinBin::FileBrowserListKitClass MusicListClass;

}  // namespace MultiMedia

int32_t MusicList_GetSelectedSong(XObject* self);
void MusicList_SetSelectedSong(XObject* self, int32_t id);
// The row data of entry `index` (a folder row or a song row), none out of range.
Structures::FileData* MusicList_RowData(MultiMedia::MusicList* self, int32_t index);
// The id of entry `index`, -1 when none.
int32_t MusicList_EntryId(MultiMedia::MusicList* self, int32_t index);
// OK on a row (the sender is the row view).
void MusicList_OnItemActivated(XObject* self, XObject* sender);
// A row's check mark toggled (the sender is the row view).
void MusicList_OnItemToggled(XObject* self, XObject* sender);
// Enters the folder `name` below the current music folder: 0, or -1 when the
// path does not fit the middleware's folder path (nothing changes then).
int32_t MusicList_EnterFolder(MultiMedia::MusicList* self, const Core::String* name);
void MusicList_StopPlayback(MultiMedia::MusicList* self);
// The rows again from the first entry; a list without entries disables itself.
void MusicList_Reload(MultiMedia::MusicList* self);
// The order reference with its observer (which runs at once): the order to the middleware, then a reload.
void MusicList_SetOrderRef(MultiMedia::MusicList* self, const KitIntRef& ref);
// The player's current song: the rows are refreshed when it changes (the playing mark).
void MusicList_SetCurrentSongRef(MultiMedia::MusicList* self, const KitIntRef& ref);
