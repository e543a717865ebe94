// The browser's views that later parts of the media GUI build: the photo
// panel and grid, the list-full message, the photo settings columns (which
// the photos menu page embeds).
// Until they come, each is a recording stand-in of its own class (its name
// ends in "(stand-in)"), kept in multimedia_pending.cpp: every operation the
// browser calls records its call in the journal of empty steps
// (platform/steps/step_journal.h) under the view's own name and does the
// least the browser relies on (a property it reads, a reference it binds,
// the panels' base behaviour). Building a view moves it into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/media_lists.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_panel.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/skin_file_browser.h"

namespace MultiMedia {

// The photo panel: the panel base with its buttons.
struct PhotoPanel : MediaBrowserPanel {};
extern MediaBrowserPanelKitClass PhotoPanelClass;

// The photo grid: its photo list, the current photo, the references it binds.
struct PhotoGrid : KeyRouters::KeyRoutingForm {
  Structures::TMW_Photos* Photos;
  int32_t CurrentPhoto;  // -1 at Init
  KitBoolRef FolderViewRef;
  KitIntRef OrderRef;
  KitStringRef HelpTextRef;
};
extern KeyRouters::KeyRoutingFormKitClass PhotoGridClass;

// The list-full message: its text.
struct ListFullMessage : KeyRouters::KeyRoutingForm {
  Views::MultilineText* Message;
};
extern KeyRouters::KeyRoutingFormKitClass ListFullMessageClass;

// The photo settings columns: the three yes/no check boxes and the choice
// buttons; their activation wires them to the settings record.
struct SettingsCheckboxes : KeyRouters::KeyRoutingForm {};
struct SettingsButtons : KeyRouters::KeyRoutingForm {};
extern KeyRouters::KeyRoutingFormKitClass SettingsCheckboxesClass;
extern KeyRouters::KeyRoutingFormKitClass SettingsButtonsClass;

}  // namespace MultiMedia

void MultiMedia_SettingsCheckboxes_Activate(MultiMedia::SettingsCheckboxes* self);
void MultiMedia_SettingsButtons_Activate(MultiMedia::SettingsButtons* self);

// What the browser calls of them.
void PhotoGrid_OnMediaRemoved(XObject* self, XObject* sender);
int32_t PhotoGrid_GetCurrentPhoto(XObject* self);
void PhotoGrid_SetCurrentPhoto(XObject* self, int32_t id);
void ListFullMessage_SetText(MultiMedia::ListFullMessage* self, const KitLangText* text);
