// The factory menu's page 3: the map id with its pop-up, the load option,
// load and erase, and the frequency region (factory_menu.h).
#include <cstdio>

#include "gui_dialog_skin.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace FactoryMenu {

using namespace factory;

namespace {

// A failed read counts as map 0, so callers cannot tell it from a stored type 0.
int32_t map_type() {
  uint32_t type = 0;
  if (TMW_GetChannelMapType(&type) != 0) return 0;
  return static_cast<int32_t>(type);
}

// A button usable or not: its text white (its selected text black) or grey.
void usable(SkinBin::ButtonClass* b, bool on) {
  // A null button is skipped, which lets set_erase pass EraseButton without a check of its own.
  if (!b) return;
  kit_ctrl_enable(b, on ? 1 : 0);
  b->SetTextColorNormal(on ? kFactoryWhite : kFactoryGrey);
  b->SetTextColorSelected(on ? kFactoryBlack : kFactoryGrey);
}

// ---- The map-id pop-up ----------------------------------------------------------------------------

ChooseMapIDPopup* as_popup(XObject* self) { return static_cast<ChooseMapIDPopup*>(self); }

// The result is raised before the dismissal because on_choice learns the id from the popup's
// focused button, so the popup must still be intact at that point. The time-out path calls Dismiss
// alone and therefore changes nothing in the region.
void on_id_pressed(XObject* self, XObject*) {
  ChooseMapIDPopup* p = as_popup(self);
  kit_raise(p->OnResult, p);
  p->Dismiss(p);
}

// ---- The load and erase region ------------------------------------------------------------------------

LoadEraseRegion* as_maps(XObject* self) { return static_cast<LoadEraseRegion*>(self); }

void set_erase(LoadEraseRegion* r, bool on) { usable(r->EraseButton, on); }

// Runs from the popup's closed slot, after a choice as well as after a time-out. Until it clears
// Popup, on_map_button refuses to open another pop-up.
void on_popup_closed(XObject* self, XObject* sender) {
  LoadEraseRegion* r = as_maps(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  // The view may already be out of its group by now, so it is removed only while it still has a
  // parent.
  if (v && v->parent) kit_group_remove(v);
  if (v == r->Popup) r->Popup = nullptr;
  // The removal handed the region's focus to its topmost view: back to the map-id button.
  if (r->MapButton) kit_group_focus(r, r->MapButton);
}

// Takes the chosen id over from the popup. The id travels as the button's caption: "2" on the
// focused button becomes the map button's caption and is read back as MapId 2. Nothing is loaded
// here; that waits for on_load.
void on_choice(XObject* self, XObject* sender) {
  LoadEraseRegion* r = as_maps(self);
  ChooseMapIDPopup* p = as_popup(sender);
  // The popup raises this slot from the press of one of its buttons, so its focus names the
  // pressed one. Anything else in focus ends the choice without effect.
  auto* pressed = p ? kit_as<SkinBin::ButtonClass>(p->focus, SkinBin::ButtonClassClass) : nullptr;
  if (!pressed || !r->MapButton) return;
  Core::String* caption = pressed->Caption;
  // Choosing the id already shown leaves the option box, the erase button and the listeners alone.
  if (kit_string_equal(caption, r->MapButton->Caption)) return;
  r->MapButton->SetCaption(caption);
  r->MapId = factory_read_number(caption);
  // Map 1 takes no load option. The check mark stays as it was, which does not matter to the load,
  // since on_load looks at the box only from id 2 up.
  if (r->MapId == 1) {
    kit_ctrl_enable(r->OptionBox, 0);
    kit_text_set_colour(r->OptionLabel, kFactoryGrey);
  } else if (r->MapId == 2 || r->MapId == 3) {
    // Maps 2 and 3 take the option, and each new choice starts unchecked, which on_load passes on
    // as option 1.
    kit_ctrl_enable(r->OptionBox, 1);
    r->OptionBox->OnSetChecked(0);
    kit_text_set_colour(r->OptionLabel, kFactoryWhite);
  } else {
    // Map 0, or any other number read, greys the option and clears its check.
    kit_ctrl_enable(r->OptionBox, 0);
    r->OptionBox->OnSetChecked(0);
    kit_text_set_colour(r->OptionLabel, kFactoryGrey);
  }
  // Erase is offered only when the chosen id is the type the middleware reports. With type 1
  // stored and 2 chosen it goes grey, and a successful load of map 2 makes it usable again.
  set_erase(r, map_type() == r->MapId);
  // Raised last, so that the receiver reads the new MapId; the page's on_map_changed depends on
  // it.
  kit_raise(r->OnChange, r);
}

// Opens the id pop-up over the region. The slots, the focus and the Popup reference are all set
// before the popup joins the group and turns modal, so a press or a close finds them ready.
void on_map_button(XObject* self, XObject*) {
  LoadEraseRegion* r = as_maps(self);
  // One pop-up at a time: a second press while one is open does nothing.
  if (r->Popup) return;
  kit_trace(text(kFactoryTexts_MAP_TRACE));
  auto* p = static_cast<ChooseMapIDPopup*>(kit_new(&ChooseMapIDPopupClass, nullptr));
  if (!p) return;
  kit_view_move_to(p, 0, 0);
  p->OnResult = kit_slot(r, on_choice);
  p->closed = kit_slot(r, on_popup_closed);
  // Init put the focus on id 0; this moves it to the current id. MapId comes from the middleware
  // and may lie outside the four buttons, so the range is checked before it indexes the array.
  if (r->MapId >= 0 && r->MapId <= 3 && p->Buttons[r->MapId]) kit_group_focus(p, p->Buttons[r->MapId]);
  r->Popup = p;
  kit_group_add(r, p);
  kit_modal_begin(p);
}

// Loads the chosen map, and only a load that returns 0 enables the erase button and tells the
// page.
void on_load(XObject* self, XObject*) {
  LoadEraseRegion* r = as_maps(self);
  char line[96];
  // A text longer than the 96-byte buffer is cut, not overrun.
  std::snprintf(line, sizeof line, "%s%s", utf8(text(kFactoryTexts_LOAD_TRACE)).c_str(),
                utf8(r->MapButton ? r->MapButton->Caption : nullptr).c_str());
  kit_trace_c(line);
  // The option is the inverse of the check mark, and only for ids from 2 up: map 3 unchecked gives
  // 1, map 3 checked gives 0, map 1 gives 0 whatever the box shows.
  const uint32_t option = r->MapId >= 2 && r->OptionBox && !r->OptionBox->Checked ? 1 : 0;
  if (TMW_LoadChannelMap(static_cast<uint32_t>(r->MapId), option) != 0) return;
  set_erase(r, true);
  kit_raise(r->OnChange, r);
}

// The chosen id and the state of the buttons stay as they are; listeners still get the change
// signal.
void on_erase(XObject* self, XObject*) {
  LoadEraseRegion* r = as_maps(self);
  kit_trace(text(kFactoryTexts_ERASE_TRACE));
  TMW_EraseChannelMap();
  kit_raise(r->OnChange, r);
}

// ---- The frequency region -------------------------------------------------------------------------------

FrequenciesAddingRegion* as_freq(XObject* self) { return static_cast<FrequenciesAddingRegion*>(self); }

// The number typed so far is read; nothing takes it.
void on_add(XObject* self, XObject*) {
  FrequenciesAddingRegion* f = as_freq(self);
  kit_trace(text(kFactoryTexts_ADD_TRACE));
  // The entry holds at most six digits, so the number stays within 999999. Without a field the
  // result is 0, which differs from the -1 set at creation.
  f->LastAdded = f->Field ? factory_read_number(f->Field->Entry()) : 0;
}

// ---- The page --------------------------------------------------------------------------------------------

FactoryMenuPage03* as_page3(XObject* self) { return static_cast<FactoryMenuPage03*>(self); }

// The frequency region usable only while map id 1 is chosen.
void on_map_changed(XObject* self, XObject*) {
  FactoryMenuPage03* p = as_page3(self);
  FrequenciesAddingRegion* f = p->Frequencies;
  if (!f || !p->Maps) return;
  // This follows the id chosen on the button, not the stored type: choosing 1 opens the region
  // before anything is loaded, and choosing 2 closes it again.
  const bool on = p->Maps->MapId == 1;
  // Enabling acts on the whole region; the add button's own enable flag is not touched here, only
  // its colours.
  kit_ctrl_enable(f, on ? 1 : 0);
  const uint32_t colour = on ? kFactoryWhite : kFactoryGrey;
  kit_text_set_colour(f->Label, colour);
  if (f->Field) f->Field->SetTextColorNormal(colour);
  kit_border_set_colour(f->FieldBorder, on ? kFactoryFieldBorder : kFactoryGrey);
  if (f->AddButton) {
    f->AddButton->SetTextColorNormal(colour);
    f->AddButton->SetTextColorSelected(on ? kFactoryBlack : kFactoryGrey);
  }
}

}  // namespace

// Takes the id afresh from the middleware, so a choice that was never loaded is replaced by the
// stored type, and signals the change to whoever is connected.
void LoadEraseRegion::Refresh() {
  MapId = map_type();
  if (MapButton) MapButton->SetCaption(kit_string_int(MapId));
  kit_raise(OnChange, this);
}

// ---- The classes -----------------------------------------------------------------------------------

void ChooseMapIDPopup::Init(XObject* self) {
  ChooseMapIDPopup* p = as_popup(self);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetBackgroundColor(kFactoryPopupBackground);
  p->OnSetPanelFrame(&kDialogPopupPanel);
  p->OnSetContentInset(13);
  // Four touching rows, 60 wide, that leave 25 free on every side of the 110 x 215 box set below.
  constexpr KitRect kIds[4] = {{25, 25, 85, 66}, {25, 66, 85, 107}, {25, 107, 85, 149}, {25, 149, 85, 190}};
  p->Navigator = make_navigator(p, {18, 20, 100, 80});
  for (int32_t i = 0; i < 4; ++i) {
    // The index, the caption and the map id are the same number. on_choice reads the id back from
    // the caption, so the caption must stay a plain number.
    p->Buttons[i] = make_button(p, kIds[i], kit_string_int(i), nullptr, on_id_pressed);
    if (p->Buttons[i]) p->Buttons[i]->Navigator = p->Navigator;
  }
  kit_set_bounds(p, {0, 0, 110, 215});
  if (p->Buttons[0]) kit_group_focus(p, p->Buttons[0]);
  // The inactivity time-out closes it without a choice.
  p->OnTimeoutSignal = kit_slot(p, [](XObject* popup, XObject*) { as_popup(popup)->Dismiss(popup); });
}

// Drops the slot's reference to the region that opened the popup.
void ChooseMapIDPopup::Done(XObject* self) { as_popup(self)->OnResult = KitSlot{}; }

void ChooseMapIDPopup::Mark(XObject* self) {
  ChooseMapIDPopup* p = as_popup(self);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  kit_mark(p->Navigator);
  kit_mark(p->OnResult.receiver);
}

// The inactivity timer is stopped first, so it cannot fire on a popup already closing. A modal
// popup ends its modal state; one that is merely in a group is taken out of it; one that is
// neither needs nothing more.
void ChooseMapIDPopup::OnDismiss(XObject* self, XObject*) {
  ChooseMapIDPopup* p = as_popup(self);
  kit_timer_enable(p->InactivityTimer, 0);
  if (p->modal) {
    kit_modal_end(p);
  } else if (p->parent) {
    kit_group_remove(p);
  }
}

::DialogBox::DialogBoxKitClass ChooseMapIDPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("FactoryMenu::ChooseMapIDPopup", &SkinBin::DialogBoxClass,
                                                 sizeof(ChooseMapIDPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   // The static methods take effect through these
                                                   // entries, so a further override has to be assigned
                                                   // here too.
                                                   c.Init = ChooseMapIDPopup::Init;
                                                   c.Done = ChooseMapIDPopup::Done;
                                                   c.Mark = ChooseMapIDPopup::Mark;
                                                   c.OnDismiss = ChooseMapIDPopup::OnDismiss;
                                                 });

void LoadEraseRegion::Init(XObject* self) {
  LoadEraseRegion* r = as_maps(self);
  kit_set_bounds(r, {0, 0, 450, 240});
  r->Frame = make_focus_frame(r);
  r->Navigator = make_navigator(r, {530, 10, 624, 74});
  r->MapButton = make_button(r, {20, 40, 90, 80}, kit_string_int(0), nullptr, on_map_button);
  r->OptionBox = static_cast<SkinBin::CheckBox*>(kit_new(&SkinBin::CheckBoxClass, r));
  r->LoadButton = make_button(r, {210, 40, 320, 80}, text(kFactoryTexts_LOAD), nullptr, on_load);
  r->EraseButton = make_button(r, {320, 40, 430, 80}, text(kFactoryTexts_ERASE), nullptr, on_erase);
  r->MapLabel = make_text(r, {10, 10, 100, 40}, text(kFactoryTexts_MAP_LABEL), kFactoryWhite);
  r->OptionLabel = make_text(r, {110, 10, 200, 40}, text(kFactoryTexts_OPTION_LABEL), kFactoryGrey);
  // Everything below uses these four without checks; if one is missing, Init stops before the
  // wiring and the first Refresh.
  if (!r->MapButton || !r->OptionBox || !r->LoadButton || !r->EraseButton) return;
  kit_set_bounds(r->OptionBox, {120, 40, 190, 80});
  r->OptionBox->OnSetCaptionVisible(0);
  r->OptionBox->OnSetChecked(0);
  kit_ctrl_enable(r->OptionBox, 0);
  // The four controls share one focus frame and one navigator.
  for (SkinBin::ButtonClass* b :
       {static_cast<SkinBin::ButtonClass*>(r->MapButton), static_cast<SkinBin::ButtonClass*>(r->OptionBox),
        static_cast<SkinBin::ButtonClass*>(r->LoadButton), static_cast<SkinBin::ButtonClass*>(r->EraseButton)}) {
    b->FocusFrame = r->Frame;
    b->Navigator = r->Navigator;
    b->SetNavLeft(1);
    b->SetNavRight(1);
  }
  // The map button takes the first focus, and on_popup_closed returns it there.
  kit_group_focus(r, r->MapButton);
  r->Refresh();
}

// Popup is listed although it is null while no pop-up is open: it was created without an owner,
// and the region holds it through this field. A new object field needs an entry here as well.
void LoadEraseRegion::Mark(XObject* self) {
  LoadEraseRegion* r = as_maps(self);
  for (XObject* o :
       {static_cast<XObject*>(r->MapButton), static_cast<XObject*>(r->OptionBox), static_cast<XObject*>(r->LoadButton),
        static_cast<XObject*>(r->EraseButton), static_cast<XObject*>(r->MapLabel),
        static_cast<XObject*>(r->OptionLabel), static_cast<XObject*>(r->Frame), static_cast<XObject*>(r->Navigator),
        static_cast<XObject*>(r->Popup), r->OnChange.receiver})
    kit_mark(o);
}

// Left steps back through the controls, and when there is none to step to, the key goes on to the
// form's own handling. Right is consumed even when the focus did not move, so it never leaves the
// region.
int32_t LoadEraseRegion::HandleEvent(XObject* self, XObject* event) {
  LoadEraseRegion* r = as_maps(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyLeft && focus_step(r, 0)) return 1;
    if (k->Code == kKeyRight) {
      focus_step(r, 1);
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass LoadEraseRegionClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::LoadEraseRegion", &KeyRouters::KeyRoutingFormClass, sizeof(LoadEraseRegion),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = LoadEraseRegion::Init;
      c.Mark = LoadEraseRegion::Mark;
      c.HandleEvent = LoadEraseRegion::HandleEvent;
    });

void FrequenciesAddingRegion::Init(XObject* self) {
  FrequenciesAddingRegion* f = as_freq(self);
  kit_set_bounds(f, {0, 0, 450, 110});
  // Marks that no number has been read yet; on_add replaces it.
  f->LastAdded = -1;
  f->FieldBackground = kit_rectangle(f, {20, 50, 150, 80}, kFactoryBlack);
  f->FieldBorder = kit_border(f, {20, 50, 150, 80}, kFactoryGrey, 4);
  f->Field = static_cast<SkinBin::NumberEditField*>(kit_new(&SkinBin::NumberEditFieldClass, f));
  f->AddButton = make_button(f, {210, 45, 320, 85}, text(kFactoryTexts_ADD), nullptr, on_add);
  f->Label = make_text(f, {4, 20, 164, 50}, text(kFactoryTexts_FREQUENCY_LABEL), kFactoryGrey);
  f->Frame = make_focus_frame(f);
  // Six pixels wider than the field on every side: 20 - 6 = 14 and 150 + 6 = 156 across, 50 - 6 =
  // 44 and 80 + 6 = 86 down.
  if (f->Frame) kit_set_bounds(f->Frame, {14, 44, 156, 86});
  f->Navigator = make_navigator(f, {460, 10, 626, 76});
  if (!f->Field || !f->AddButton) return;
  kit_set_bounds(f->Field, {20, 50, 150, 80});
  f->Field->SetMaxDigits(6);
  f->Field->Editing = 1;
  f->Field->KeepLeft = 0;  // Left on an empty entry goes on to the region
  f->Field->SetCaption(nullptr);
  f->Field->SetTextColorNormal(kFactoryGrey);
  f->Field->FocusFrame = f->Frame;
  f->Field->Navigator = f->Navigator;
  f->AddButton->FocusFrame = f->Frame;
  f->AddButton->Navigator = f->Navigator;
  // usable(false) serves for the grey colours here and also disables the button, so the next line
  // enables it again. The region's own enable flag then decides, and on_map_changed needs to set
  // only that flag and the colours.
  usable(f->AddButton, false);
  kit_ctrl_enable(f->AddButton, 1);
  kit_group_focus(f, f->Field);
}

void FrequenciesAddingRegion::Mark(XObject* self) {
  FrequenciesAddingRegion* f = as_freq(self);
  for (XObject* o :
       {static_cast<XObject*>(f->FieldBackground), static_cast<XObject*>(f->FieldBorder),
        static_cast<XObject*>(f->Field), static_cast<XObject*>(f->AddButton), static_cast<XObject*>(f->Label),
        static_cast<XObject*>(f->Frame), static_cast<XObject*>(f->Navigator)})
    kit_mark(o);
}

// Left from the add button back to the field (on the field to the page),
// Right from the field to the add button; Up and Down to the page.
int32_t FrequenciesAddingRegion::HandleEvent(XObject* self, XObject* event) {
  FrequenciesAddingRegion* f = as_freq(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyLeft && f->focus == f->AddButton) {
      kit_group_focus(f, f->Field);
      return 1;
    }
    if (k->Code == kKeyRight) {
      // The focus moves only from the field and only to a button that can take it; in every other
      // case Right is still consumed.
      if (f->focus == f->Field && kit_can_focus(f->AddButton)) kit_group_focus(f, f->AddButton);
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass FrequenciesAddingRegionClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::FrequenciesAddingRegion", &KeyRouters::KeyRoutingFormClass, sizeof(FrequenciesAddingRegion),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = FrequenciesAddingRegion::Init;
      c.Mark = FrequenciesAddingRegion::Mark;
      c.HandleEvent = FrequenciesAddingRegion::HandleEvent;
    });

void FactoryMenuPage03::Init(XObject* self) {
  FactoryMenuPage03* p = as_page3(self);
  kit_set_bounds(p, kFactoryPageBounds);
  // The load/erase region first: Down walks from it to the frequency region.
  p->Maps = static_cast<LoadEraseRegion*>(kit_new(&LoadEraseRegionClass, p));
  p->Frequencies = static_cast<FrequenciesAddingRegion*>(kit_new(&FrequenciesAddingRegionClass, p));
  if (!p->Maps || !p->Frequencies) return;
  // Replaces the bounds the region gave itself in Init, as the line for Maps further down does.
  kit_set_bounds(p->Frequencies, {30, 220, 445, 320});
  // Matches the grey colours the region starts with, until a change signal reports map 1.
  kit_ctrl_enable(p->Frequencies, 0);
  kit_set_bounds(p->Maps, {30, 130, 500, 430});
  kit_group_focus(p, p->Maps);
  // Connected after the region's own refresh: disabled until the first change.
  p->Maps->OnChange = kit_slot(p, on_map_changed);
}

void FactoryMenuPage03::Mark(XObject* self) {
  FactoryMenuPage03* p = as_page3(self);
  kit_mark(p->Frequencies);
  kit_mark(p->Maps);
}

// Stops any Left or Right press that arrives here, such as a Left at the first control of a
// region, before the base page's handler sees it. Other events go on to that handler.
int32_t FactoryMenuPage03::HandleEvent(XObject* self, XObject* event) {
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyLeft || k->Code == kKeyRight) return 1;
  }
  return FactoryMenuPageClass.HandleEvent(self, event);
}

KeyRouters::KeyRoutingFormKitClass FactoryMenuPage03Class = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "FactoryMenu::FactoryMenuPage03", &FactoryMenuPageClass, sizeof(FactoryMenuPage03),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = FactoryMenuPage03::Init;
      c.Mark = FactoryMenuPage03::Mark;
      c.HandleEvent = FactoryMenuPage03::HandleEvent;
    });

}  // namespace FactoryMenu
