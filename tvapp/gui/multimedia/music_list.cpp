// The music view's list (music_list.h).
#include "tvapp/gui/multimedia/music_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/widget_class.h"

using MultiMedia::MusicList;

namespace {

constexpr uint16_t kTransportKeys[] = {50, 51, 53, 56, 57, 58, 59};
constexpr uint32_t kMusicKind = 2;
constexpr int32_t kRows = 12;

MusicList* as_list(XObject* self) { return static_cast<MusicList*>(self); }

void trace(const std::string& line) { std::printf("trace: %s\n", line.c_str()); }

bool folders_shown() { return MediaSettingsClass_GetMusicFolderView(MediaSettingsClass_Get()) != 0; }

// Each character as one byte (the medium's paths are 8-bit).
std::string bytes_of(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i) & 0xFF);
  return out;
}

int32_t playing_song() {
  MediaMp3Status s{};
  if (TMW_GetMp3PlaybackStatus(&s) != 0) return -1;
  return s.track_id;
}

// The entry shown by a row view, -1 for none.
int32_t row_index(MusicList* l, const Core::View* row) {
  for (int32_t i = 0; i < kit_list_rows(l); ++i) {
    if (kit_list_row(l, i) == row) return l->TopItem + i;
  }
  return -1;
}

void on_order_changed(XObject* self, XObject*) {
  MusicList* l = as_list(self);
  if (kit_ref_bound(l->OrderRef)) {
    const int32_t order = kit_ref_get(l->OrderRef);
    if (const int32_t r = TMW_SetMp3Order(static_cast<uint32_t>(order)); r != 0) {
      std::printf("!! Unable to set mp3 order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
    }
    if (folders_shown()) {
      if (const int32_t r = TMW_SetDirectoryOrder(kMusicKind, static_cast<uint32_t>(order)); r != 0) {
        std::printf("!! Unable to set dir order to %d, error code %d\n", static_cast<int>(order), static_cast<int>(r));
      }
    }
  }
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
  MusicList_Reload(l);
}

void on_current_song_changed(XObject* self, XObject*) { kit_list_invalidate(as_list(self)); }

XObject* list_get_item(XObject* self, int32_t index) { return MusicList_RowData(as_list(self), index); }

int32_t list_handle(XObject* self, XObject* event) {
  MusicList* l = as_list(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (k && k->Down) {
    for (uint16_t c : kTransportKeys) {
      if (c == k->Code) return MediaBrowser_HandOnTransportKey(self, event);
    }
    if (k->Code != 46 && k->Code != 47 && k->Code != 84) kit_raise(l->ActivitySlot, l);
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

void list_init(XObject* self) {
  MusicList* l = as_list(self);
  l->Songs = static_cast<Structures::TMW_MP3s*>(kit_new(&Structures::TMW_MP3sClass, self));
  l->SelectedSong = -1;
  l->RowActivation = kit_slot(l, MusicList_OnItemActivated);
  l->RowCheck = kit_slot(l, MusicList_OnItemToggled);
  l->SetColumnCount(3);
  l->SetRowCount(kRows);
}

void list_mark(XObject* self) {
  MusicList* l = as_list(self);
  kit_mark(l->Songs);
  kit_ref_mark(l->FolderViewRef);
  kit_ref_mark(l->OrderRef);
  kit_ref_mark(l->HelpTextRef);
  kit_ref_mark(l->CurrentSongRef);
  kit_mark(l->PlaySlot.receiver);
  kit_mark(l->ActivitySlot.receiver);
}

}  // namespace

namespace MultiMedia {

SkinBin::FileBrowserListKitClass MusicListClass =
    widget_class<SkinBin::FileBrowserListKitClass>("MultiMedia::MusicList", &SkinBin::FileBrowserListClass,
                                                   sizeof(MusicList), [](SkinBin::FileBrowserListKitClass& c) {
                                                     c.Init = list_init;
                                                     c.Mark = list_mark;
                                                     c.GetItem = list_get_item;
                                                     c.HandleEvent = list_handle;
                                                   });

}  // namespace MultiMedia

int32_t MusicList_GetSelectedSong(XObject* self) { return as_list(self)->SelectedSong; }

void MusicList_SetSelectedSong(XObject* self, int32_t id) {
  MusicList* l = as_list(self);
  if (l->SelectedSong == id) return;
  l->SelectedSong = id;
  kit_ref_notify(KitIntRef{l, MusicList_GetSelectedSong, MusicList_SetSelectedSong});
}

int32_t MusicList_EntryId(MusicList* self, int32_t index) {
  if (index < 0) return -1;
  // The list fetches one entry after the last it holds: fetch up to the index.
  while (self->Songs->LastIndex < index) {
    if (TMW_MP3s_GetEntry(self->Songs, self->Songs->LastIndex + 1, 0, folders_shown() ? 1 : 0) < 0) return -1;
  }
  return self->Songs->Ids[index];
}

Structures::FileData* MusicList_RowData(MusicList* self, int32_t index) {
  const int32_t id = MusicList_EntryId(self, index);
  if (id < 0) return nullptr;
  auto* d = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  if (!d) return nullptr;
  if (id & MultiMedia::kFolderEntryBit) {
    const int32_t folder = id & (MultiMedia::kFolderEntryBit - 1);
    char* name = nullptr;
    d->Kind = Structures::kFileKindFolder;
    if (TMW_GetDirectoryInfo(kMusicKind, folder, &name) != 0 || !name) {
      trace("!! Unable to get mp3 directory info!");
      d->Name = kit_string_concat(kit_string_c("Folder "), kit_string_int(folder));
    } else {
      std::printf(" calling TMW_GetDirectoryInfo get folder name as %s\n", name);
      d->Name = kit_string_c(name);
    }
    return d;
  }
  DdmMp3Record r{};
  if (TMW_GetMp3Info(id, &r) != 0) {
    d->Name = kit_string_concat(kit_string_c("Song "), kit_string_int(id));
    return d;
  }
  r.title[sizeof r.title - 1] = r.artist[sizeof r.artist - 1] = r.album[sizeof r.album - 1] = 0;
  if (r.title[0]) {
    d->Name = kit_string_c((std::string(r.title) + "\n" + r.artist + "\n" + r.album).c_str());
  } else {
    std::printf("\n music %d, file name %s\n", static_cast<int>(id), r.path ? r.path : "");
    d->Name = MusicPlayer_TitleFromPath(r.path ? r.path : "");
  }
  d->Checked = r.playlist_flag ? 0 : 1;
  const int32_t playing = playing_song();
  d->Flag = playing == id || (r.linked_id != -1 && playing == r.linked_id) ? 1 : 0;
  return d;
}

void MusicList_StopPlayback(MusicList*) {
  trace("music list stops playback");
  if (TMW_StopMp3() != 0) std::printf("\n there is error when mp3 stops\n");
}

int32_t MusicList_EnterFolder(MusicList* self, const Core::String* name) {
  std::string path = bytes_of(MediaSettingsClass_GetMusicFolder(MediaSettingsClass_Get()));
  const std::string root = bytes_of(MediaSettings_RootPath());
  if (path.size() < root.size() || path.compare(path.size() - root.size(), root.size(), root) != 0) path += root;
  path += bytes_of(name);
  // The folder becomes the middleware's folder path and the stored music
  // folder: a path that does not fit would lose its end there.
  if (path.size() + 1 > MultiMedia::kMusicFolderBytes) {
    std::printf("!! Unable to set/scan mp3 directory! path of %u bytes is too long\n",
                static_cast<unsigned>(path.size()));
    return -1;
  }
  trace("music folder " + path);
  MusicList_StopPlayback(self);
  kit_ctrl_enable(self, 0);
  if (TMW_SetMp3Directory(0, path.c_str(), 0) != 0 || TMW_StartMediaScan(kMusicKind) != 0) {
    trace("!! Unable to set/scan mp3 directory!");
  }
  MediaSettingsClass_SetMusicFolder(MediaSettingsClass_Get(), kit_string_c(path.c_str()));
  kit_ref_notify(MediaSettings_MusicFolderRef());
  return 0;
}

void MusicList_OnItemActivated(XObject* self, XObject* sender) {
  MusicList* l = as_list(self);
  auto* row = kit_as<SkinBin::FileItem>(sender, SkinBin::FileItemClass);
  if (!row || !row->Item) {
    trace("music list: activation from no row");
    return;
  }
  if (row->Item->Kind == Structures::kFileKindFolder) {
    MusicList_EnterFolder(l, row->Item->Name);
  } else {
    MusicList_SetSelectedSong(l, MusicList_EntryId(l, row_index(l, row)));
    kit_raise(l->PlaySlot, l);
  }
  kit_raise(l->ActivitySlot, l);
}

void MusicList_OnItemToggled(XObject* self, XObject* sender) {
  MusicList* l = as_list(self);
  auto* row = kit_as<SkinBin::FileItem>(sender, SkinBin::FileItemClass);
  if (!row || !row->Item) {
    trace("music list: check from no row");
    return;
  }
  const int32_t id = MusicList_EntryId(l, row_index(l, row));
  if (id < 0) return;
  trace("music list toggles " + std::to_string(id));
  if (TMW_SetMp3Membership(id, row->Item->Checked ? 0 : 1) != 0) {
    std::printf("\n there is error in adding/removing mp3_%d\n", static_cast<int>(id));
  }
}

void MusicList_Reload(MusicList* self) {
  self->Songs->LastIndex = -1;
  const int32_t count = TMW_MP3s_GetTotalCount(self->Songs);
  kit_list_set_items(self, count > 0 ? count : 0, 0);
  if (count <= 0) kit_ctrl_enable(self, 0);
}

void MusicList_SetOrderRef(MusicList* self, const KitIntRef& ref) {
  kit_ref_detach(self->OrderRef, kit_slot(self, on_order_changed));
  self->OrderRef = ref;
  kit_ref_attach(self->OrderRef, kit_slot(self, on_order_changed));
  if (kit_ref_bound(self->OrderRef)) on_order_changed(self, self);
}

void MusicList_SetCurrentSongRef(MusicList* self, const KitIntRef& ref) {
  kit_ref_bind(self->CurrentSongRef, ref, kit_slot(self, on_current_song_changed));
}
