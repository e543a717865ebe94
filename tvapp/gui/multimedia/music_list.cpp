// The music view's list (music_list.h).
#include "tvapp/gui/multimedia/music_list.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "music_list_texts.h"
#include "multimedia_texts.h"
#include "tvapp/gui/multimedia/music_info_floater.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

using MultiMedia::MediaBrowser;
using MultiMedia::MediaSettingsClass;
using MultiMedia::MusicInfoFloater;
using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;

namespace {

// Shows the songs and folders of the music directory in rows and turns keys and row actions into
// middleware calls. Entry ids are fetched on demand into Songs, and RowData builds each row's data
// from them. Keys go through HandleEvent to Move, which shifts CurrentIndex, the visible rows and
// the focus, then calls OnCurrentChanged to bring the selected song, info floater and status text
// into line. A change of folder stops playback and disables the list; SetEnabled(1) fills it
// again. Songs->LastIndex marks how far the fetched ids are valid, and setting it to -1 discards
// them.
constexpr uint16_t kTransportKeys[] = {kKeyPlay,        kKeyPause, kKeyStop, kKeyFastBackward,
                                       kKeyFastForward, kKeyPrev,  kKeyNext};
constexpr uint32_t kMusicKind = 2;
// Both the number of rows on view and the step of the channel keys, so one press moves by a full
// page.
constexpr int32_t kRows = 12;
// The headings' places before the layout spreads the last three over the columns.
constexpr KitRect kHeadingBounds[MultiMedia::kMusicHeadings] = {
    {15, 0, 50, 26}, {57, 0, 107, 26}, {140, 0, 190, 26}, {400, 0, 450, 26}};

MusicList* as_list(XObject* self) { return static_cast<MusicList*>(self); }

// The list's own trace lines, one a line (its log lines of a fixed text go
// through say()).
void trace(const std::string& line) { gui_console("trace: %s\n", line.c_str()); }

// A log line printed as it is written, its line breaks where the text has
// them.
void say(const char* text) { gui_console("%s", text); }

constexpr const char* kUnableToScan = "!! Unable to set/scan mp3 directory!";

// Read from the settings at each call, so entries fetched after a change already follow the new
// view.
bool folders_shown() { return MediaSettingsClass::GetMusicFolderView(MediaSettingsClass::Get()) != 0; }

Core::String* text(uint32_t first) { return kit_lang_text(*MusicList::LangText(first)); }

// The sign test is needed because -1, the id for no entry, has all its bits set and would
// otherwise pass as a folder.
bool is_folder(int32_t id) { return id >= 0 && (id & MultiMedia::kFolderEntryBit) != 0; }

// Each character as one byte (the medium's paths are 8-bit).
std::string bytes_of(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i) & 0xFF);
  return out;
}

// A status that cannot be read gives -1. RowData compares this with song ids, which are not
// negative there, so no row matches it by its own id.
int32_t playing_song() {
  MediaMp3Status s{};
  if (TMW_GetMp3PlaybackStatus(&s) != 0) return -1;
  return s.track_id;
}

// The entry shown by a row view, -1 for none.
int32_t row_index(MusicList* l, const Core::View* row) {
  // A row view stands for a place on the screen, not for an entry: with TopItem 24, the view at
  // place 2 shows entry 26. The -1 for an unknown view passes through EntryId as -1 again.
  for (int32_t i = 0; i < kit_list_rows(l); ++i) {
    if (kit_list_row(l, i) == row) return l->TopItem + i;
  }
  return -1;
}

}  // namespace

// The order goes to the middleware before Reload, so that the entries are fetched in the new
// order. Directories are ordered as well only while folders are shown. A refused order is logged
// and the list still reloads.
void MusicList::OnOrderChanged(XObject* self, XObject*) {
  MusicList* l = as_list(self);
  if (kit_ref_bound(l->OrderRef)) {
    const int32_t order = kit_ref_get(l->OrderRef);
    if (const int32_t r = TMW_SetMp3Order(static_cast<uint32_t>(order)); r != 0) {
      gui_console("!! Unable to set mp3 order to %d, error code %d", static_cast<int>(order), static_cast<int>(r));
    }
    if (folders_shown()) {
      if (const int32_t r = TMW_SetDirectoryOrder(kMusicKind, static_cast<uint32_t>(order)); r != 0) {
        gui_console("!! Unable to set dir order to %d, error code %d", static_cast<int>(order), static_cast<int>(r));
      }
    }
  }
  // Done once per request: the flag is cleared whether or not a first song was found. That song is
  // started and stopped again at once, so playback is left stopped.
  if (l->ResetPlayback) {
    int32_t first = -1;
    if (TMW_GetNextMp3(-1, &first, 0, 1, 0, 0) == 0 && first != -1) {
      TMW_PlayMp3(first, 0);
      MediaMp3Status st{};
      TMW_GetMp3PlaybackStatus(&st);
      TMW_StopMp3();
    }
    l->ResetPlayback = 0;
  }
  l->Reload();
}

// The entries stay the same when another song plays. Only the playing mark differs, which RowData
// works out from the playback status, so the rows are invalidated without a Reload that would go
// back to the top.
void MusicList::OnCurrentSongChanged(XObject* self, XObject*) { kit_list_invalidate(as_list(self)); }

// Playback is stopped and the list disabled even when the directory or the scan was refused. The
// list does not enable itself again here; that takes a call of SetEnabled(1).
void MusicList::OnFolderViewChanged(XObject* self, XObject*) {
  MusicList* l = as_list(self);
  const bool on = kit_ref_get(l->FolderViewRef) != 0;
  const std::string folder = bytes_of(MediaSettingsClass::GetMusicFolder(MediaSettingsClass::Get()));
  // The folder goes to the middleware's folder path: one that does not fit is refused.
  if (folder.size() + 1 > MultiMedia::kMusicFolderBytes) {
    say(kUnableToScan);
  } else if (TMW_SetMp3Directory(0, folder.c_str(), on ? 0 : 1) != 0 || TMW_StartMediaScan(kMusicKind) != 0) {
    say(kUnableToScan);
  }
  l->StopPlayback();
  l->SetEnabled(0);
  // The width tells whether the list has already made room for the folder column, so a repeated
  // notice of the same value moves nothing. Only the left edge shifts: with a shift of 200, a list
  // from 0 to 720 becomes 200 to 720, and later goes back.
  const int32_t w = kit_view_width(l);
  if (on && w == 720) {
    kit_set_bounds(l, {l->bounds.x1 + kFolderColumnShift, l->bounds.y1, l->bounds.x2, l->bounds.y2});
  } else if (!on && w < 720) {
    kit_set_bounds(l, {l->bounds.x1 - kFolderColumnShift, l->bounds.y1, l->bounds.x2, l->bounds.y2});
  }
}

XObject* MusicList::CreateRowData(XObject* self, int32_t index) { return as_list(self)->RowData(index); }

// Key presses are tried in turn as transport keys for the browser, as the list's own keys, and
// last by the base class. Key releases skip the first two.
int32_t MusicList::HandleEvent(XObject* self, XObject* event) {
  MusicList* l = as_list(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (k && k->Down) {
    for (uint16_t c : kTransportKeys) {
      if (c == k->Code) return MediaBrowser::HandOnTransportKey(self, event);
    }
    bool own = true;
    switch (k->Code) {
      case kKeyUp: l->Move(-1, 0); break;
      case kKeyDown: l->Move(1, 0); break;
      case kKeyChannelUp: l->Move(-kRows, 1); break;
      case kKeyChannelDown: l->Move(kRows, 1); break;
      case kKeyClear: l->CloseInfo(); break;
      // On a folder the key does nothing, yet it still counts as handled and does not reach the
      // base class.
      case kKeyInfo:
        if (!is_folder(l->EntryId(l->CurrentIndex))) l->ToggleInfo();
        break;
      default: own = false; break;
    }
    if (own) {
      kit_raise(l->ActivitySlot, l);
      // InfoFloater is read after the switch because the key may just have closed or opened it. A
      // floater still open starts its time anew with each key the list handles.
      if (l->InfoFloater) l->InfoFloater->RestartTimer();
      return 1;
    }
    // Volume and mute keys are not reported as activity. Like the other keys that reach this line,
    // they go on to the base class.
    if (k->Code != kKeyVolumeUp && k->Code != kKeyVolumeDown && k->Code != kKeyMute) kit_raise(l->ActivitySlot, l);
  }
  if (auto* done = kit_as<Events::MP3PlaybackDoneEvent>(event, Events::MP3PlaybackDoneEventClass)) {
    trace("music list: song " + std::to_string(static_cast<int32_t>(done->FileId)) + " done");
    return kit_pass_to_owner(self, event);
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

// The done event is stopped here and not sent down to the list's views; HandleEvent passes it up
// to the owner instead.
int32_t MusicList::BroadcastEvent(XObject* self, XObject* event) {
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) return 0;
  return kit_broadcast(static_cast<Core::Group*>(self), event);
}

namespace {

// Without a focused row the current one takes the focus (the first when the current one is not shown); 0 when no row.
int focus_current_row(MusicList* l) {
  // The result says whether a row has the focus, not whether the focus moved: it is 1 here too.
  if (l->FocusedRow()) return 1;
  Forms::Ctrl* row = kit_list_row(l, l->CurrentIndex - l->TopItem);
  if (!row) row = kit_list_row(l, 0);
  if (!row) return 0;
  kit_group_focus(l, row);
  return 1;
}

}  // namespace

// The base class goes first, then a row is focused, and only then is OnCurrentChanged called,
// since it sets the navigation marks on the focused row. Losing the focus needs none of this.
int32_t MusicList::OnFocusChanged(XObject* self, uint8_t focused) {
  MusicList* l = as_list(self);
  const int32_t result = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  if (!focused) return result;
  focus_current_row(l);
  l->OnCurrentChanged();
  return result;
}

// The headings over the columns, then the rows below them.
KitRect MusicList::LayoutHeadings(XObject* self, const KitRect& rect) {
  MusicList* l = as_list(self);
  const int32_t from = rect.x1 + 56, to = rect.x2 - 25;
  // Without a positive Option three columns are assumed, which also keeps the division below from
  // dividing by zero.
  const int32_t columns = l->Option > 0 ? l->Option : 3;
  const int32_t share = (to - from) / columns;
  // Starts at 1 because the play heading keeps its place. For a rect from 0 to 720 with three
  // columns, from is 56, to is 695 and share is 213, which puts the headings at 56, 269 and 482.
  for (int32_t i = 1; i < MultiMedia::kMusicHeadings; ++i) {
    if (Views::Text* h = l->Headings[i]) kit_view_move_to(h, from + share * (i - 1), h->bounds.y1);
  }
  if (l->HeadingGround)
    kit_view_set_bounds(l->HeadingGround, {rect.x1, rect.y1, rect.x2, rect.y1 + MultiMedia::kHeadingHeight});
  // The base layout gets only the space below the headings, while the caller gets back the full
  // rect it passed in.
  KitRect rows = rect;
  rows.y1 += MultiMedia::kHeadingHeight;
  SkinBin::FileBrowserListClass.LayOutRows(self, rows);
  // A list that took the focus before it had rows focuses its current row now.
  if (l->focused && !l->FocusedRow() && focus_current_row(l)) l->OnCurrentChanged();
  return rect;
}

void MusicList::Init(XObject* self) {
  MusicList* l = as_list(self);
  l->Songs = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, self));
  // -1 means no song; 0 would be taken for a real id.
  l->SelectedSong = -1;
  l->RowActivation = kit_slot(l, MusicList::OnItemActivated);
  l->RowCheck = kit_slot(l, MusicList::OnItemToggled);
  l->SetColumnCount(3);
  l->SetRowCount(kRows);
  static constexpr uint32_t kHeadingTexts[MultiMedia::kMusicHeadings] = {
      kMusicListTexts_PLAY_HEADING_0, kMultimediaTexts_TITLE_HEADING_0, kMultimediaTexts_ARTIST_HEADING_0,
      kMultimediaTexts_ALBUM_HEADING_0};
  // Beneath the rows, the indicators and the focus marks: just above the list's own shading.
  l->HeadingGround = kit_rectangle(l, {0, 0, 0, MultiMedia::kHeadingHeight}, MultiMedia::kHeadingGroundColour);
  if (l->HeadingGround && l->look && l->look->Shading) kit_group_insert_above(l->HeadingGround, l->look->Shading);
  for (int32_t i = 0; i < MultiMedia::kMusicHeadings; ++i) {
    Views::Text* h = kit_text_view(l, kHeadingBounds[i], &kSkinBook20, nullptr);
    l->Headings[i] = h;
    if (!h) continue;
    kit_text_set_colour(h, MultiMedia::kHeadingColour);
    kit_text_set_align(h, 1, 1);
    // The play heading's text is in the music list's table and the others are in the multimedia
    // table. An id is only meaningful in its own table, so each needs the matching lookup.
    kit_text_set_lang(h, i == 0 ? MusicList::LangText(kHeadingTexts[i]) : MediaSettings_LangText(kHeadingTexts[i]));
  }
}

// Takes back the handlers of the three references, so that a later change does not call into a
// list that is done with. The slots must name the same object and method as when they were
// attached.
void MusicList::Done(XObject* self) {
  MusicList* l = as_list(self);
  kit_ref_detach(l->OrderRef, kit_slot(l, MusicList::OnOrderChanged));
  kit_ref_detach(l->CurrentSongRef, kit_slot(l, MusicList::OnCurrentSongChanged));
  kit_ref_detach(l->FolderViewRef, kit_slot(l, MusicList::OnFolderViewChanged));
}

void MusicList::Mark(XObject* self) {
  MusicList* l = as_list(self);
  kit_mark(l->Songs);
  kit_ref_mark(l->FolderViewRef);
  kit_ref_mark(l->OrderRef);
  kit_ref_mark(l->StatusTextRef);
  kit_ref_mark(l->CurrentSongRef);
  for (Views::Text* h : l->Headings) kit_mark(h);
  kit_mark(l->HeadingGround);
  kit_mark(l->InfoFloater);
  kit_mark(l->PlaySlot.receiver);
  kit_mark(l->ActivitySlot.receiver);
}

namespace MultiMedia {

// The slots are plain function pointers, hence the static methods that take self. HandleEvent,
// OnFocusChanged and LayoutHeadings replace inherited behaviour and call the base form themselves
// where it is still wanted.
SkinBin::FileBrowserListKitClass MusicListClass =
    widget_class<SkinBin::FileBrowserListKitClass>("MultiMedia::MusicList", &SkinBin::FileBrowserListClass,
                                                   sizeof(MusicList), [](SkinBin::FileBrowserListKitClass& c) {
                                                     c.Init = MusicList::Init;
                                                     c.Done = MusicList::Done;
                                                     c.Mark = MusicList::Mark;
                                                     c.GetItem = MusicList::CreateRowData;
                                                     c.HandleEvent = MusicList::HandleEvent;
                                                     c.BroadcastEvent = MusicList::BroadcastEvent;
                                                     c.OnFocusChanged = MusicList::OnFocusChanged;
                                                     c.LayOutRows = MusicList::LayoutHeadings;
                                                   });

}  // namespace MultiMedia

int32_t MusicList::GetSelectedSong(XObject* self) { return as_list(self)->SelectedSong; }

// Setting the same id again notifies nobody, which matters because OnCurrentChanged calls this
// each time it runs. The new id is stored before the notice, so observers read the new value.
void MusicList::SetSelectedSong(XObject* self, int32_t id) {
  MusicList* l = as_list(self);
  if (l->SelectedSong == id) return;
  l->SelectedSong = id;
  kit_ref_notify(KitIntRef{l, MusicList::GetSelectedSong, MusicList::SetSelectedSong});
}

// With LastIndex 4, asking for index 7 fetches entries 5, 6 and 7 in turn; an index already held
// costs no call. The loop relies on GetEntry advancing LastIndex when it succeeds. A negative
// index or a failed fetch gives -1.
int32_t MusicList::EntryId(int32_t index) {
  if (index < 0) return -1;
  // The list fetches one entry after the last it holds: fetch up to the index.
  while (Songs->LastIndex < index) {
    if (Structures::TMW_MP3s::GetEntry(Songs, Songs->LastIndex + 1, 0, folders_shown() ? 1 : 0) < 0) return -1;
  }
  return Songs->Ids[index];
}

// Null means that there is no such entry or no memory for the record. When only the middleware's
// details cannot be read, the row still gets a name made from its number.
Structures::FileData* MusicList::RowData(int32_t index) {
  const int32_t id = EntryId(index);
  if (id < 0) return nullptr;
  auto* d = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  if (!d) return nullptr;
  if (id & MultiMedia::kFolderEntryBit) {
    // The bits below the folder bit are the folder's number. If the bit were 0x1000, id 0x1003
    // would be folder 3.
    const int32_t folder = id & (MultiMedia::kFolderEntryBit - 1);
    char* name = nullptr;
    d->Kind = Structures::kFileKindFolder;
    if (TMW_GetDirectoryInfo(kMusicKind, folder, &name) != 0 || !name) {
      say("!! Unable to get mp3 directory info!");
      d->Name = kit_string_concat(kit_string_c("Folder "), kit_string_int(folder));
    } else {
      gui_console(" calling TMW_GetDirectoryInfo get folder name as %s\n", name);
      d->Name = kit_string_c(name);
    }
    return d;
  }
  DdmMp3Record r{};
  if (TMW_GetMp3Info(id, &r) != 0) {
    d->Name = kit_string_concat(kit_string_c("Song "), kit_string_int(id));
    return d;
  }
  // Terminated first because the three fields are read as C strings below.
  r.title[sizeof r.title - 1] = r.artist[sizeof r.artist - 1] = r.album[sizeof r.album - 1] = 0;
  if (r.title[0]) {
    // Title, artist and album travel in one string with line breaks between them. title_of depends
    // on the title coming first.
    d->Name = kit_string_c((std::string(r.title) + "\n" + r.artist + "\n" + r.album).c_str());
  } else {
    gui_console("\n music %d, file name %s\n", static_cast<int>(id), r.path ? r.path : "");
    d->Name = MusicPlayer::TitleFromPath(r.path ? r.path : "");
  }
  // Checked is the reverse of the playlist flag: a set flag gives 0. OnItemToggled reverses it in
  // the same way when it writes the membership back.
  d->Checked = r.playlist_flag ? 0 : 1;
  const int32_t playing = playing_song();
  // A song also counts as playing when its linked entry is. The test for -1 is needed because
  // playing_song returns -1 on failure, which would otherwise mark every song without a link.
  d->Flag = playing == id || (r.linked_id != -1 && playing == r.linked_id) ? 1 : 0;
  return d;
}

void MusicList::StopPlayback() {
  trace("music list stops playback");
  if (TMW_StopMp3() != 0) say("\n there is error when mp3 stops");
}

int32_t MusicList::EnterFolder(const Core::String* name) {
  std::string path = bytes_of(MediaSettingsClass::GetMusicFolder(MediaSettingsClass::Get()));
  const std::string root = bytes_of(MediaSettings_RootPath());
  // The root path is added unless the folder already ends with it. If it were "/", folder
  // "/mnt/music" and name "Jazz" would give "/mnt/music/Jazz". The sizes are compared first
  // because the unsigned subtraction would wrap for a shorter path.
  if (path.size() < root.size() || path.compare(path.size() - root.size(), root.size(), root) != 0) path += root;
  path += bytes_of(name);
  // The folder becomes the middleware's folder path and the stored music
  // folder: a path that does not fit would lose its end there.
  if (path.size() + 1 > MultiMedia::kMusicFolderBytes) {
    say(kUnableToScan);
    return -1;
  }
  trace("music folder " + path);
  // Done before the directory changes: the song playing and the ids fetched so far belong to the
  // old folder.
  StopPlayback();
  SetEnabled(0);
  // The scan starts only if the directory was accepted, as || stops at the first failure.
  if (TMW_SetMp3Directory(0, path.c_str(), 0) != 0 || TMW_StartMediaScan(kMusicKind) != 0) {
    say(kUnableToScan);
  }
  // Stored before the notice, so observers read the new folder. This happens after a failed scan
  // start too; only a path that is too long returns -1 and leaves the setting alone.
  MediaSettingsClass::SetMusicFolder(MediaSettingsClass::Get(), kit_string_c(path.c_str()));
  kit_ref_notify(MediaSettings_MusicFolderRef());
  return 0;
}

void MusicList::OnItemActivated(XObject* self, XObject* sender) {
  MusicList* l = as_list(self);
  auto* row = kit_as<SkinBin::FileItem>(sender, SkinBin::FileItemClass);
  if (!row || !row->Item) {
    trace("music list: activation from no row");
    return;
  }
  if (row->Item->Kind == Structures::kFileKindFolder) {
    l->EnterFolder(row->Item->Name);
  } else {
    // The selection is set before PlaySlot is raised, so that its receiver can ask the list which
    // song was meant.
    MusicList::SetSelectedSong(l, l->EntryId(row_index(l, row)));
    kit_raise(l->PlaySlot, l);
  }
  kit_raise(l->ActivitySlot, l);
}

void MusicList::OnItemToggled(XObject* self, XObject* sender) {
  MusicList* l = as_list(self);
  auto* row = kit_as<SkinBin::FileItem>(sender, SkinBin::FileItemClass);
  if (!row || !row->Item) {
    trace("music list: check from no row");
    return;
  }
  const int32_t id = l->EntryId(row_index(l, row));
  if (id < 0) return;
  trace("music list toggles " + std::to_string(id));
  if (TMW_SetMp3Membership(id, row->Item->Checked ? 0 : 1) != 0) {
    gui_console("\n there is error in adding/removing mp3_%d", static_cast<int>(id));
  }
}

int32_t MusicList::GetCount() { return Structures::TMW_MP3s::GetTotalCount(Songs); }

void MusicList::Reload() {
  CurrentIndex = 0;
  // Must come before the rows ask for data, or EntryId would go on serving ids fetched under the
  // earlier order or folder.
  Songs->LastIndex = -1;
  const int32_t count = GetCount();
  kit_list_set_items(this, count > 0 ? count : 0, 0);
  if (count <= 0) {
    kit_ctrl_enable(this, 0);
    return;
  }
  // Moves the focus to the first row only if something in the list already had it; a list without
  // focus is not given any. OnCurrentChanged follows, as it works on the focused row.
  if (focus && focus != kit_list_row(this, 0) && kit_list_row(this, 0)) kit_group_focus(this, kit_list_row(this, 0));
  OnCurrentChanged();
}

void MusicList::SetEnabled(int on) {
  if (on) {
    // A short list is loaded afresh and returns to its first entry. A long one keeps its place,
    // and only its item count and the number in the status text are renewed.
    if (GetCount() < MultiMedia::kKeepRowEntries) {
      Reload();
    } else {
      // The rows stay where they are; only the count can have grown.
      kit_list_set_items(this, Songs->TotalCount, TopItem);
      UpdateStatusCount();
    }
  } else {
    Songs->LastIndex = -1;
  }
  kit_ctrl_enable(this, on);
}

// Mode 0 counts from the start, 1 from the current entry and 2 from the last. With 30 entries and
// the current one at 25, a step of 12 gives 37, is held to 29 and returns 4. The lower limit is
// applied last, so an empty list ends at 0 and not at -1. Rows and focus are left to the caller.
int32_t MusicList::ScrollTo(int32_t index, int32_t mode) {
  const int32_t count = ItemCount;
  int32_t to = 0;
  switch (mode) {
    case 0: to = index < 0 ? 0 : index; break;
    case 1: to = CurrentIndex + index; break;
    case 2: to = count - 1 + index; break;
    default: to = 0; break;
  }
  if (to > count - 1) to = count - 1;
  if (to < 0) to = 0;
  const int32_t change = to - CurrentIndex;
  CurrentIndex = to;
  return change;
}

// The focus may lie on a child that is not a row, or on none; both give null.
SkinBin::FileItem* MusicList::FocusedRow() {
  for (int32_t i = 0; i < kit_list_rows(this); ++i) {
    if (focus && kit_list_row(this, i) == focus) return kit_as<SkinBin::FileItem>(focus, SkinBin::FileItemClass);
  }
  return nullptr;
}

// Paging shifts the top by the same amount, so the focus keeps its place on the screen. With 30
// entries, 12 rows, top 0 and current 5, a page down gives current 17 and top 12. The next gives
// 29 and 24, and the top is then held to 18. A single step scrolls only when the current entry
// would leave the rows.
void MusicList::Move(int32_t amount, int page) {
  const int32_t change = ScrollTo(amount, 1);
  if (change == 0) return;
  const int32_t rows = kit_list_rows(this) > 0 ? kit_list_rows(this) : 1;
  int32_t top = TopItem + (page ? change : 0);
  if (CurrentIndex < top) top = CurrentIndex;
  if (CurrentIndex >= top + rows) top = CurrentIndex - rows + 1;
  const int32_t last_top = ItemCount - rows > 0 ? ItemCount - rows : 0;
  if (top > last_top) top = last_top;
  if (top < 0) top = 0;
  if (top != TopItem) kit_list_set_items(this, ItemCount, top);
  // Looked up after the rows were set, since its place is counted from the new TopItem.
  if (Forms::Ctrl* row = kit_list_row(this, CurrentIndex - TopItem)) kit_group_focus(this, row);
  OnCurrentChanged();
}

namespace {

// Where the floater stands by the focused row: below it in the upper half of the rows, above it in the lower;
// at the second heading, or as far right as the 960-pixel screen lets it stand whole (the list moved right beside
// the folder column).
void place_floater(MusicList* l, MusicInfoFloater* f) {
  const int32_t at_heading = l->Headings[1] ? l->Headings[1]->bounds.x1 - 6 : 0;
  const int32_t left = kit_view_screen(l).x1;
  // x is relative to the list, so -left is the screen's left edge. For a list at 400 and a floater
  // 650 wide, the limit is 960 - 650 - 400 = -90, which puts its right edge at 960.
  const int32_t x = std::max(-left, std::min(at_heading, 960 - kit_view_width(f) - left));
  const SkinBin::FileItem* row = l->FocusedRow();
  int32_t y = 0;
  if (row) {
    // With 12 rows, places 0 to 5 put the floater below the row and 6 to 11 above it. Without a
    // focused row it stays at the list's top.
    const int32_t at = l->CurrentIndex - l->TopItem;
    y = at < kit_list_rows(l) / 2 ? row->bounds.y2 : row->bounds.y1 - kit_view_height(f);
  }
  kit_view_move_to(f, x, y);
}

}  // namespace

// The floater has already left by itself, so only the pointer is dropped; otherwise the next key
// would restart the timer of a closed floater.
void MusicList::OnInfoFloaterClosed(XObject* self, XObject*) { as_list(self)->InfoFloater = nullptr; }

namespace {

// The caption up to its first separator (a song row's title).
Core::String* title_of(const Core::String* caption) {
  const uint32_t n = kit_string_length(caption);
  const uint16_t* c = kit_string_chars(caption);
  // A caption without a line break, such as a name made from the file path, is returned whole.
  uint32_t i = 0;
  while (i < n && c[i] != '\n') ++i;
  return kit_string(c, i);
}

bool list_is_browsers_focus(const MusicList* l) {
  const auto* b = kit_as<MultiMedia::MediaBrowser>(l->parent, MultiMedia::MediaBrowserClass);
  return b && b->focus == l;
}

// The position of `needle` in `s` from `from` on, -1 when none.
int32_t find(const Core::String* s, const Core::String* needle, uint32_t from) {
  const uint32_t n = kit_string_length(s), m = kit_string_length(needle);
  const uint16_t* a = kit_string_chars(s);
  const uint16_t* b = kit_string_chars(needle);
  for (uint32_t i = from; m > 0 && i + m <= n; ++i) {
    if (std::equal(b, b + m, a + i)) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace

// Expects CurrentIndex and the focus to be up to date, so callers change those first. It can run
// on an empty list: the selection becomes -1 and the status text is left as it is.
void MusicList::OnCurrentChanged() {
  const int32_t count = ItemCount;
  const int32_t index = CurrentIndex;
  if (SkinBin::FileItem* row = FocusedRow()) {
    row->SetNavUp(index != 0 && count > 1);
    row->SetNavDown(index != count - 1 && count > 1);
  }
  const int32_t id = count > 0 ? EntryId(index) : -1;
  MusicList::SetSelectedSong(this, id);
  if (InfoFloater) {
    // A folder has no song record to show, so moving onto one closes the floater.
    if (is_folder(id)) {
      CloseInfo();
    } else {
      place_floater(this, InfoFloater);
      InfoFloater->ShowSong(id);
    }
  }
  if (count <= 0 || id < 0) return;
  Core::String* line = nullptr;
  const Core::String* sep2 = text(kMusicListTexts_CAPTION_SEPARATOR_0);
  Structures::FileData* d = RowData(index);
  Core::String* caption = d ? d->Name : kit_string_c("");
  if (is_folder(id)) {
    const int32_t folders = Structures::TMW_MP3s::QueryFolderCount(Songs);
    // Folder numbers start at 0 and are shown from 1.
    line = kit_string_concat(kit_string_int((id & (MultiMedia::kFolderEntryBit - 1)) + 1),
                             text(kMusicListTexts_FOLDER_SEPARATOR_0));
    line = kit_string_concat(kit_string_concat(line, kit_string_int(folders)), sep2);
    line = kit_string_concat(line, caption);
  } else {
    const int32_t songs = Structures::TMW_MP3s::QueryTrackCount(Songs);
    const Core::String* sep = text(kMusicListTexts_POSITION_SEPARATOR_0);
    line = kit_string_concat(kit_string_int(index + 1), sep);
    line = kit_string_concat(kit_string_concat(line, text(kMusicListTexts_OF_0)), sep);
    // UpdateStatusCount later finds this count by the "of" text before it and the caption
    // separator after it, so a change to the line's build must be matched there.
    line = kit_string_concat(kit_string_concat(line, kit_string_int(songs)), sep2);
    line = kit_string_concat(line, title_of(caption));
  }
  // The selection and the floater are updated in any case, but the status text is written only
  // while the browser's focus is on this list.
  if (list_is_browsers_focus(this)) kit_ref_set(StatusTextRef, line);
}

void MusicList::UpdateStatusCount() {
  if (!kit_ref_bound(StatusTextRef) || SelectedSong < 0) return;
  const Core::String* help = kit_ref_get(StatusTextRef);
  const int32_t of = find(help, text(kMusicListTexts_OF_0), 0);
  if (of < 0) return;
  // Steps over a two-character word and one separator character. In a line like "3 of 12 - Song"
  // the word is at 2, the count at 5 and the rest at 7, so only "12" is replaced.
  const uint32_t count_at = static_cast<uint32_t>(of) + 3;
  const int32_t rest = find(help, text(kMusicListTexts_CAPTION_SEPARATOR_0), count_at);
  if (rest < 0 || count_at > kit_string_length(help)) return;
  const int32_t n = is_folder(SelectedSong) ? Structures::TMW_MP3s::QueryFolderCount(Songs)
                                            : Structures::TMW_MP3s::QueryTrackCount(Songs);
  const uint16_t* c = kit_string_chars(help);
  Core::String* line = kit_string_concat(kit_string(c, count_at), kit_string_int(n));
  line = kit_string_concat(line, kit_string(c + rest, kit_string_length(help) - static_cast<uint32_t>(rest)));
  kit_ref_set(StatusTextRef, line);
}

void MusicList::CloseInfo() {
  MusicInfoFloater* f = InfoFloater;
  if (!f) return;
  // Cleared before the removal, so whatever runs during it finds no floater. The timer is switched
  // off as well, or it could still run out for a floater already taken away.
  InfoFloater = nullptr;
  kit_timer_enable(f->HideTimer, 0);
  if (f->parent) kit_group_remove(f);
}

void MusicList::ToggleInfo() {
  if (InfoFloater) {
    CloseInfo();
    return;
  }
  auto* f = static_cast<MusicInfoFloater*>(kit_new(&MultiMedia::MusicInfoFloaterClass, this));
  if (!f) return;
  // Set before the floater joins the list, so that its closing is reported from the start.
  f->ClosedSlot = kit_slot(this, MusicList::OnInfoFloaterClosed);
  kit_group_add(this, f);
  InfoFloater = f;
  place_floater(this, f);
  f->ShowSong(SelectedSong);
}

// The handler is taken off the old reference before that is overwritten; afterwards it could no
// longer be reached. Unlike SetOrderRef, this does not run the handler, which would stop playback
// and start a scan.
void MusicList::SetFolderViewRef(const KitBoolRef& ref) {
  kit_ref_detach(FolderViewRef, kit_slot(this, MusicList::OnFolderViewChanged));
  FolderViewRef = ref;
  kit_ref_attach(FolderViewRef, kit_slot(this, MusicList::OnFolderViewChanged));
}

void MusicList::SetOrderRef(const KitIntRef& ref) {
  kit_ref_detach(OrderRef, kit_slot(this, MusicList::OnOrderChanged));
  OrderRef = ref;
  kit_ref_attach(OrderRef, kit_slot(this, MusicList::OnOrderChanged));
  // Run once by hand, since binding alone is no change: it hands the order to the middleware and
  // loads the list.
  if (kit_ref_bound(OrderRef)) MusicList::OnOrderChanged(this, this);
}

void MusicList::SetCurrentSongRef(const KitIntRef& ref) {
  kit_ref_bind(CurrentSongRef, ref, kit_slot(this, MusicList::OnCurrentSongChanged));
}
