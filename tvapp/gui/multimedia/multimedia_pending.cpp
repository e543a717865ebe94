// The recording stand-ins of the browser's later views (multimedia_pending.h).
#include "tvapp/gui/multimedia/multimedia_pending.h"

#include <set>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/widgets/widget_class.h"
#include "widget_skin.h"

using steps::step;

namespace {

// The step's name, kept for the journal (which holds the pointer).
const char* op_name(const XObject* object, const char* op) {
  static std::set<std::string> names;
  return names.insert(std::string(StandIn_Name(object)) + "::" + op).first->c_str();
}
void record(const XObject* object, const char* op, int32_t arg = 0) {
  step(op_name(object, op), static_cast<uint32_t>(arg));
}

// ---- The panels: the base with their SetActive -------------------------------------------------

void panel_set_active(XObject* self, uint8_t active) {
  auto* p = static_cast<MultiMedia::MediaBrowserPanel*>(self);
  record(self, "SetActive", active);
  MediaBrowserPanel_BaseSetActive(self, active);
  kit_ctrl_enable(p->FolderButton, active);
  kit_ctrl_enable(p->OrderButton, active);
  if (active) kit_group_focus(p, p->OrderButton);
}
void panel_order_dialog(XObject* self) { record(self, "OpenOrderDialog"); }
void panel_order_changed(XObject* self, XObject*) {
  auto* p = static_cast<MultiMedia::MediaBrowserPanel*>(self);
  record(self, "OrderChanged", kit_ref_get(p->OrderRef));
}

// ---- The photo grid ------------------------------------------------------------------------------

void grid_init(XObject* self) {
  auto* g = static_cast<MultiMedia::PhotoGrid*>(self);
  g->Photos = static_cast<Structures::TMW_Photos*>(kit_new(&Structures::TMW_PhotosClass, self));
  g->CurrentPhoto = -1;
}
void grid_mark(XObject* self) {
  auto* g = static_cast<MultiMedia::PhotoGrid*>(self);
  kit_mark(g->Photos);
  kit_ref_mark(g->FolderViewRef);
  kit_ref_mark(g->OrderRef);
  kit_ref_mark(g->HelpTextRef);
}

// ---- The list-full message -----------------------------------------------------------------------

void message_init(XObject* self) {
  auto* m = static_cast<MultiMedia::ListFullMessage*>(self);
  kit_set_bounds(m, {0, 0, 400, 120});
  m->Message = kit_multiline_view(m, {20, 20, 380, 100}, &kSkinBook20, nullptr);
}
void message_mark(XObject* self) { kit_mark(static_cast<MultiMedia::ListFullMessage*>(self)->Message); }

// ---- The photo settings columns: groups that take no focus until they are built --------------------

void column_init(XObject* self) { static_cast<Core::View*>(self)->focusable = 0; }

}  // namespace

namespace MultiMedia {

MediaBrowserPanelKitClass PhotoPanelClass = widget_class<MediaBrowserPanelKitClass>(
    "MultiMedia::PhotoPanel (stand-in)", &MediaBrowserPanelClass, sizeof(PhotoPanel), [](MediaBrowserPanelKitClass& c) {
      c.SetActive = panel_set_active;
      c.OpenOrderDialog = panel_order_dialog;
      c.OrderChanged = panel_order_changed;
    });

KeyRouters::KeyRoutingFormKitClass PhotoGridClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::PhotoGrid (stand-in)", &KeyRouters::KeyRoutingFormClass, sizeof(PhotoGrid),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = grid_init;
      c.Mark = grid_mark;
    });

KeyRouters::KeyRoutingFormKitClass ListFullMessageClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::ListFullMessage (stand-in)", &KeyRouters::KeyRoutingFormClass, sizeof(ListFullMessage),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = message_init;
      c.Mark = message_mark;
    });

KeyRouters::KeyRoutingFormKitClass SettingsCheckboxesClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::SettingsCheckboxes (stand-in)", &KeyRouters::KeyRoutingFormClass, sizeof(SettingsCheckboxes),
    [](KeyRouters::KeyRoutingFormKitClass& c) { c.Init = column_init; });

KeyRouters::KeyRoutingFormKitClass SettingsButtonsClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::SettingsButtons (stand-in)", &KeyRouters::KeyRoutingFormClass, sizeof(SettingsButtons),
    [](KeyRouters::KeyRoutingFormKitClass& c) { c.Init = column_init; });

}  // namespace MultiMedia

void PhotoGrid_OnMediaRemoved(XObject* self, XObject*) { record(self, "OnMediaRemoved"); }
int32_t PhotoGrid_GetCurrentPhoto(XObject* self) { return static_cast<MultiMedia::PhotoGrid*>(self)->CurrentPhoto; }
void PhotoGrid_SetCurrentPhoto(XObject* self, int32_t id) {
  record(self, "SetCurrentPhoto", id);
  static_cast<MultiMedia::PhotoGrid*>(self)->CurrentPhoto = id;
}
void ListFullMessage_SetText(MultiMedia::ListFullMessage* self, const KitLangText* text) {
  record(self, "SetText");
  kit_text_set_lang(self->Message, text);
}

void MultiMedia_SettingsCheckboxes_Activate(MultiMedia::SettingsCheckboxes* self) { record(self, "Activate"); }
void MultiMedia_SettingsButtons_Activate(MultiMedia::SettingsButtons* self) { record(self, "Activate"); }
