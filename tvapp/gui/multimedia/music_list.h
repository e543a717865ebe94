// The music view's list: one row per song of the current music folder
// (caption title, artist and album; a check mark for a song the player
// plays, cleared for a song marked in the middleware's play list; the
// playing mark), the sub-folders after the songs while the folder column is
// on. OK on a song row hands it to the player, OK on a folder row enters the
// folder (playback stops, the folder is scanned), toggling the check mark
// marks or unmarks the song; transport keys go on to the player. Above the
// rows four headings; up and down move the current row, channel up and down
// a page; the current row's song is the list's selected song, its place
// ("3 of 12 - Title") the browser's help text; the info key shows the
// song's tags in the info floater (music_info_floater.h), clear closes it.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/media/skin_file_browser.h"

namespace MultiMedia {

// The middleware's folder paths hold at most this many bytes with the NUL.
inline constexpr uint32_t kMusicFolderBytes = 256;
// Ids of folder rows carry this bit, the folder's index in the low 15 bits.
inline constexpr int32_t kFolderEntryBit = 0x8000;
// From this many entries on, enabling the list again keeps its current row.
inline constexpr int32_t kKeepRowEntries = 36;
inline constexpr int32_t kMusicHeadings = 4;
inline constexpr int32_t kHeadingHeight = 26;
inline constexpr uint32_t kHeadingColour = 0xFFAE9E71;
// The band under the headings: a dark shade of the browser's olive, on which the headings' colour reads (on the
// olive itself it gave 2.4:1).
inline constexpr uint32_t kHeadingGroundColour = 0xFF24211A;

struct MusicInfoFloater;

struct MusicList : SkinBin::FileBrowserList {
  Structures::TMW_MP3s* Songs;
  int32_t Option;
  int32_t LayoutParam;
  int32_t SelectedSong;   // -1 at Init
  uint8_t ResetPlayback;  // play-back is reset on the next order change
  uint8_t pad4[3];
  int32_t CurrentIndex;  // the current (focused) entry, 0 after a reload
  Views::Text* Headings[kMusicHeadings];
  KitBoolRef FolderViewRef;
  KitIntRef OrderRef;
  KitStringRef StatusTextRef;  // the browser's help text
  KitIntRef CurrentSongRef;
  MusicInfoFloater* InfoFloater;  // the open floater, none
  KitSlot PlaySlot;
  KitSlot ActivitySlot;
  Views::Rectangle* HeadingGround;  // the band under the headings, across the list

  // The song-list texts in the present language by the index of their first language.
  static const KitLangText* LangText(uint32_t first);

  static int32_t GetSelectedSong(XObject* self);
  static void SetSelectedSong(XObject* self, int32_t id);

  // The row data of entry `index` (a folder row or a song row), none out of range.
  Structures::FileData* RowData(int32_t index);

  // The id of entry `index`, -1 when none.
  int32_t EntryId(int32_t index);

  // The entries of the list: the folder's songs, then its sub-folders while the folder view is on.
  int32_t GetCount();

  // OK on a row (the sender is the row view).
  static void OnItemActivated(XObject* self, XObject* sender);

  // A row's check mark toggled (the sender is the row view).
  static void OnItemToggled(XObject* self, XObject* sender);

  // Enters the folder `name` below the current music folder: 0, or -1 when the
  // path does not fit the middleware's folder path (nothing changes then).
  int32_t EnterFolder(const Core::String* name);
  void StopPlayback();

  // The rows again from the first entry; a list without entries disables itself.
  void Reload();

  // The order reference with its observer (which runs at once): the order to the middleware, then a reload.
  void SetOrderRef(const KitIntRef& ref);

  // The player's current song: the rows are refreshed when it changes (the playing mark).
  void SetCurrentSongRef(const KitIntRef& ref);

  // The folder-view flag: switching it rescans the music folder (recursive in
  // the flat view), stops playback, disables the list and moves it beside the
  // folder column or back.
  void SetFolderViewRef(const KitBoolRef& ref);

  // Enabled: fewer than 36 entries reload the list from its first row, more
  // keep the current row and only refresh the count; disabled: the entries are
  // fetched again from the start.
  void SetEnabled(int on);

  // The current entry moved to `index` (mode 0), by `index` (1) or to count - 1
  // + `index` (2), any other mode 0; within the entries. The change.
  int32_t ScrollTo(int32_t index, int32_t mode);

  // The current entry moved by `amount` (a page: the rows move with it); the
  // focused row, its arrows, the selection, floater and position line follow.
  void Move(int32_t amount, int page);

  // After the current entry moved: the focused row's arrows, the selected song,
  // the open floater and the position line.
  void OnCurrentChanged();

  // The count in the help text's position line refreshed (the rest kept).
  void UpdateStatusCount();

  // The info floater of the selected song opened, or the open one closed.
  void ToggleInfo();
  void CloseInfo();

  // The focused row view, none.
  SkinBin::FileItem* FocusedRow();

  // The class slots and the actions it binds.
  static void OnOrderChanged(XObject* self, XObject* sender);
  static void OnCurrentSongChanged(XObject* self, XObject* sender);
  static void OnFolderViewChanged(XObject* self, XObject* sender);
  static XObject* CreateRowData(XObject* self, int32_t index);
  static int32_t HandleEvent(XObject* self, XObject* event);
  // A broadcast reaches the rows, but for the end of a song: a row takes nothing of it and would hand it back to the
  // list once a row, so the list and the browser take it once.
  static int32_t BroadcastEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static KitRect LayoutHeadings(XObject* self, const KitRect& rect);
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnInfoFloaterClosed(XObject* self, XObject* sender);
};
extern SkinBin::FileBrowserListKitClass MusicListClass;

}  // namespace MultiMedia
