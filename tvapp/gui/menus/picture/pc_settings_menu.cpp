// The PC settings page (pc_settings_menu.h).
#include "tvapp/gui/menus/picture/pc_settings_menu.h"

#include <cstdio>

#include "picture_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using Page = PCSettingsMenu;

// Shows four numbers of the picture window as slider rows and keeps them in step with the
// middleware's path properties. UpdateFocusedItem starts observing the acquisition status and
// loads the rows through ReadValues; a later status change can load them again. A value set on a
// row comes back through its OnValue2 slot to write_row, which stores it and sets the view mode.
// RefreshDone is shared between the two paths: it is 0 during a refresh, so that the album art is
// drawn once at its end and not for each row.
Page* as_page(XObject* self) { return static_cast<Page*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kPictureTexts, id}); }

struct PcRow {
  uint32_t caption;
  int32_t maximum;
  int32_t start;  // the value shown before a read, and kept by a read refused before it writes
};
// The order of the entries is the order of the properties: row i is property 59 + i, so the width,
// row 2, is property 61. Moving an entry would make a row write another row's property.
const PcRow kPcRowTable[kPcRows] = {
    {kPictureTexts_PC_TOP, 100, 0},
    {kPictureTexts_PC_LEFT, 100, 0},
    {kPictureTexts_PC_WIDTH, 200, 200},
    {kPictureTexts_PC_HEIGHT, 200, 200},
};

// Gives -1 for a sender that is not one of the rows. Rows that could not be created are skipped,
// so a null sender matches none of them.
int32_t row_index(const Page* p, const XObject* row) {
  for (int32_t i = 0; i < kPcRows; ++i) {
    if (p->Rows[i] && p->Rows[i] == row) return i;
  }
  return -1;
}

// Bound to OnValue, so that working a slider keeps the page from timing out.
void restart_timer(XObject* self, XObject*) { as_page(self)->RestartTimer(); }

// A row's value written, then the custom view mode; the music source's video blanked around it.
void write_row(XObject* self, XObject* sender) {
  Page* p = as_page(self);
  const int32_t i = row_index(p, sender);
  if (i < 0) return;
  TMW_SetPathProperty(0, kWindowTopProperty + static_cast<uint32_t>(i), p->Rows[i]->CurrentValue);
  const bool music = MainSourceIsMusic();
  // The mute comes before the view mode is set, so the change of the window is not seen on the
  // music source.
  if (music) TMW_SetPictureMute(0, 1);
  TMW_SetPathProperty(0, kViewModeProperty, 6);
  // During a refresh RefreshDone is 0 and the art is left to UpdateFocusedItem, which draws it
  // after the last row.
  if (music && p->RefreshDone) ShowAlbumArtAgain(p);
}

// OK on a row: its editing on or off.
void toggle_editing(XObject* self, XObject* sender) {
  if (row_index(as_page(self), sender) < 0) return;
  auto* row = static_cast<SkinBin::SubMenuItemSlider*>(sender);
  // The row's present state decides: a row being edited is given 0, any other 1.
  row->OnSetEditing(row->Editing ? 0 : 1);
}

void on_status_changed(XObject* self, XObject*) {
  gui_console("%s", "PCSettingsMenu: acquisition status changed\n");
  if ((Structures::AcquiredStatus::Shared())->GetStatus(false) == kPcStatusReread) as_page(self)->ReadValues();
}

}  // namespace

void PCSettingsMenu::ReadValues() {
  int32_t v[kPcRows];
  // All four properties are read before a row is set. Setting a row can run write_row, and its
  // writes must not come between the reads still to be made.
  for (int32_t i = 0; i < kPcRows; ++i) {
    v[i] = kPcRowTable[i].start;
    TMW_GetPathProperty(0, kWindowTopProperty + static_cast<uint32_t>(i), &v[i]);
  }
  for (int32_t i = 0; i < kPcRows; ++i) {
    if (Rows[i]) Rows[i]->OnSetValue(v[i]);
  }
}

void PCSettingsMenu::Init(XObject* self) {
  Page* p = as_page(self);
  pagecontrols::page_frame(
      p, {.title = text(kPictureTexts_PC_SETTINGS), .navigator = {3, 51, 307, 115}, .frame = {15, 63, 295, 103}},
      {&p->TitleLine, &p->Title, &p->Navigator, &p->FocusFrame});
  for (int32_t i = 0; i < kPcRows; ++i) {
    // The rows stand 34 apart from y 68, so at 68, 102, 136 and 170. The first condition is false
    // only for the top row and the second only for the bottom one.
    auto* r = pagecontrols::slider_row(p, 68 + 34 * i, text(kPcRowTable[i].caption), i > 0, i + 1 < kPcRows,
                                       p->Navigator, p->FocusFrame);
    p->Rows[i] = r;
    if (!r) continue;
    r->OnSetMaxValue(kPcRowTable[i].maximum);
    r->OnSetMinValue(0);
    r->OnSetValue(i < 2 ? 0 : 100);
    // The slots are connected after the range and the first value are set, so building the page
    // does not reach write_row and leaves the stored window alone.
    r->OnActivate = kit_slot(p, toggle_editing);
    r->OnValue = kit_slot(p, restart_timer);
    r->OnValue2 = kit_slot(p, write_row);
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
  kit_set_bounds(p, {0, 0, 300, 350});
}

void PCSettingsMenu::Done(XObject* self) {
  Page* p = as_page(self);
  // The slot is built from the same page and function as when it was attached, so the detach finds
  // it. Without this the status could still call a page that is gone.
  if (p->Watched && kit_alive(p->Watched)) kit_detach_observer(kit_slot(p, on_status_changed), p->Watched);
  p->Watched = nullptr;
}

void PCSettingsMenu::Mark(XObject* self) {
  Page* p = as_page(self);
  for (XObject* o : {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title),
                     static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->FocusFrame)})
    kit_mark(o);
  // Watched is not marked, so this page does not keep the observed status alive; Done therefore
  // asks kit_alive before it detaches.
  for (SkinBin::SubMenuItemSlider* r : p->Rows) kit_mark(r);
}

int32_t PCSettingsMenu::HandleEvent(XObject* self, XObject* event) {
  auto* resolution = kit_as<Events::VideoResolutionChangedEvent>(event, Events::VideoResolutionChangedEventClass);
  // The event is reported as handled without the base class seeing it; resolution changes of other
  // sources go on to the base.
  if (resolution && resolution->SourceType == kPcResolutionSource) return 1;
  return ::Menu::MenuClass::HandleEvent(self, event);
}

void PCSettingsMenu::UpdateFocusedItem(XObject* self) {
  Page* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  // Watched doubles as the sign that the observer is attached, so repeated refreshes do not attach
  // it again.
  if (!p->Watched) {
    p->Watched = Structures::AcquiredStatus::Shared();
    kit_attach_observer(kit_slot(p, on_status_changed), p->Watched);
  }
  // Cleared on each refresh, since an earlier one has left it at 1, and set again only after the
  // rows are loaded.
  p->RefreshDone = 0;
  const bool music = MainSourceIsMusic();
  if (music) TMW_SetPictureMute(0, 1);
  p->ReadValues();
  for (int32_t i = 0; i < kPcRows; ++i) {
    if (!p->Rows[i]) continue;
    p->Rows[i]->OnSetMaxValue(kPcRowTable[i].maximum);
    p->Rows[i]->OnSetMinValue(0);
  }
  // One drawing covers the writes of all rows set above.
  if (music) ShowAlbumArtAgain(p);
  p->RefreshDone = 1;
}

Menu::MenuKitClass PCSettingsMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::PCSettingsMenu", &SkinBin::MenuClass, sizeof(PCSettingsMenu), [](Menu::MenuKitClass& c) {
      c.Init = PCSettingsMenu::Init;
      c.Done = PCSettingsMenu::Done;
      c.Mark = PCSettingsMenu::Mark;
      c.HandleEvent = PCSettingsMenu::HandleEvent;
      c.UpdateFocusedItem = PCSettingsMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
