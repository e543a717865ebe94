// The screen-saver page (screen_saver_menu.h).
#include "tvapp/gui/menus/setup/screen_saver_menu.h"

#include <string>

#include "screen_saver_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/widgets/media/color_pad.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using Page = ScreenSaverMenuSTB;

Core::String* text(uint32_t id) { return kit_text({&kScreenSaverTexts, id}); }
// The cast is unchecked, so the functions here that take `self` must be called with an object of
// this page class.
Page* as_page(XObject* self) { return static_cast<Page*>(self); }

// Null while the page has no owner or its owner is not a group; show_modal then shows nothing.
Core::Group* owner_group(Page* p) { return kit_as<Core::Group>(kit_owner(p), Core::GroupClass); }

// Shared by the plain buttons and the colour swatch. The page's Navigator and FocusFrame are
// copied as they are at this moment, so both must be set before the first button is dressed.
void dress_button(Page* p, Button::ButtonClass* b, const KitRect& bounds) {
  kit_set_bounds(b, bounds);
  b->Navigator = p->Navigator;
  b->FocusFrame = p->FocusFrame;
  b->SetNavLeft(1);
}

// A caption id of 0 leaves the button without text; the delay button uses this because its text
// depends on the stored setting and comes through SetDelayCaption.
SkinBin::Button* make_button(Page* p, const KitRect& bounds, uint32_t caption) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  if (!b) return nullptr;
  dress_button(p, b, bounds);
  b->SetColorNormal(kSaverButtonColour);
  b->SetColorFocused(kSaverButtonColour);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetTextColorFocused(kSaverTextFocused);
  b->SetTextColorNormal(kSaverTextNormal);
  b->SetCaptionAlignment(1);
  if (caption) b->SetCaption(text(caption));
  return b;
}

Views::Text* make_label(Page* p, const KitRect& bounds, uint32_t id) {
  Views::Text* t = kit_text_view(p, bounds, &kSkinBook20, text(id));
  if (t) kit_text_set_colour(t, 0xFFDDDDDD);
  return t;
}

// A chooser or the preview: modal over the page, added to the page's owner.
void show_modal(Page* p, Core::View* v) {
  Core::Group* owner = owner_group(p);
  if (!v || !owner) return;
  // Bound before the view goes modal, so that whenever it closes OnRemoved can take it out of the
  // owner group again.
  v->closed = kit_slot(p, Page::OnRemoved);
  kit_group_add(owner, v);
  kit_modal_begin(v);
}

void centre_over_page(Page* p, Core::View* v) {
  // Half the difference in size is added to the page's corner. On the 350 high page a view 250
  // high starts 50 below the page's top; one 400 high gives -25 and starts above it.
  kit_view_move_to(v, p->bounds.x1 + (kit_view_width(p) - kit_view_width(v)) / 2,
                   p->bounds.y1 + (kit_view_height(p) - kit_view_height(v)) / 2);
}

void delay_pressed(XObject* self, XObject*) {
  Page* p = as_page(self);
  // Created without a parent, since show_modal adds it to the page's owner. Its Page is set before
  // it is shown, and its size must be final before centring.
  auto* d = static_cast<ScreenSaver::ActivationDelayPopup*>(kit_new(&ScreenSaver::ActivationDelayPopupClass, nullptr));
  if (!d) return;
  d->Page = p;
  centre_over_page(p, d);
  show_modal(p, d);
}

void colour_pressed(XObject* self, XObject*) {
  Page* p = as_page(self);
  auto* d = static_cast<ScreenSaver::BackgroundColor*>(kit_new(&ScreenSaver::BackgroundColorClass, nullptr));
  if (!d) return;
  d->Page = p;
  centre_over_page(p, d);
  show_modal(p, d);
}

void preview_pressed(XObject* self, XObject*) {
  Page* p = as_page(self);
  MainApp::Root* root = MainApp::Root::Get();
  auto* w = kit_as<Core::View>(kit_new(&ScreenSaver::ScreenSaverWindowClass, nullptr), Core::ViewClass);
  if (!w) return;
  // The preview covers the whole root instead of being centred over the page, so it needs the
  // root's current size.
  if (root) kit_set_bounds(w, {0, 0, kit_view_width(root), kit_view_height(root)});
  // The root holds the window from before it is shown until OnRemoved clears the pointer.
  if (root) root->screenSaver = w;
  show_modal(p, w);
}

void reset_pressed(XObject* self, XObject*) {
  Page* p = as_page(self);
  // This popup does not go through show_modal, so the page's OnRemoved is not bound to it here.
  VerifyPopup_StartNew(&VerifyPopup::ResetScreenSaverHandleClass, kit_as<Core::View>(kit_owner(p), Core::ViewClass));
}

int32_t page_index(const Page* p, const Core::View* v) {
  for (int32_t i = 0; i < kSaverControls; ++i) {
    // The test of `v` keeps a page without focus from matching a control that could not be
    // created, as both would be null. The result is then -1.
    if (v && p->Control(i) == v) return i;
  }
  return -1;
}

}  // namespace

Core::View* ScreenSaverMenuSTB::Control(int32_t index) const {
  // The order of the cases is the order in which UP and DOWN walk the page. A new control needs a
  // case here and a higher kSaverControls.
  switch (index) {
    case 0: return DelayButton;
    case 1: return ColorSwatch;
    case 2: return PreviewButton;
    case 3: return ResetButton;
    default: return nullptr;
  }
}

void ScreenSaverMenuSTB::OnRemoved(XObject*, XObject* sender) {
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (!v) return;
  kit_group_remove(v);
  if (MainApp::Root* root = MainApp::Root::Get()) {
    // Compared first because the choosers close through this slot too, and closing one must not
    // clear a window the root holds.
    if (root->screenSaver == v) root->screenSaver = nullptr;
  }
}

void ScreenSaverMenuSTB::Init(XObject* self) {
  Page* p = as_page(self);
  kit_set_bounds(p, {0, 0, 290, 350});
  // Has to come before the buttons: it fills Navigator and FocusFrame, which dress_button hands to
  // each of them.
  pagecontrols::page_frame(
      p, {.title = text(kScreenSaverTexts_PAGE_TITLE), .navigator = {143, 70, 297, 134}, .frame = {155, 82, 285, 122}},
      {&p->Separator, &p->Title, &p->Navigator, &p->FocusFrame});
  p->DelayLabel = make_label(p, {10, 90, 138, 113}, kScreenSaverTexts_PAGE_DELAY);
  p->DelayButton = make_button(p, {160, 87, 280, 117}, 0);
  p->ColorLabel = make_label(p, {10, 153, 149, 176}, kScreenSaverTexts_PAGE_COLOUR);
  p->ColorSwatch = static_cast<SkinBin::ColorButton*>(kit_new(&SkinBin::ColorButtonClass, p));
  if (p->ColorSwatch) {
    dress_button(p, p->ColorSwatch, {200, 150, 280, 180});
    p->ColorSwatch->OnSetSwatchInset(3);
  }
  p->PreviewButton = make_button(p, {90, 220, 210, 250}, kScreenSaverTexts_PAGE_PREVIEW);
  p->ResetButton = make_button(p, {90, 275, 210, 305}, kScreenSaverTexts_PAGE_RESET);
  if (p->DelayButton) p->DelayButton->OnActivate = kit_slot(p, delay_pressed);
  if (p->ColorSwatch) p->ColorSwatch->OnActivate = kit_slot(p, colour_pressed);
  if (p->PreviewButton) p->PreviewButton->OnActivate = kit_slot(p, preview_pressed);
  if (p->ResetButton) p->ResetButton->OnActivate = kit_slot(p, reset_pressed);
  // Starting values that need no stored settings; UpdateFocusedItem replaces them with what the
  // store holds.
  ScreenSaverMenuSTB::SetDelayCaption(p, text(kScreenSaverTexts_DELAY_OFF));
  ScreenSaverMenuSTB::SetColorCaption(p, ScreenSaver::kDefaultBackdrop);
  if (p->DelayButton) kit_group_focus(p, p->DelayButton);
}

void ScreenSaverMenuSTB::Mark(XObject* self) {
  Page* p = as_page(self);
  // Lists every object pointer the page declares, the caption string and the remembered control
  // included. A pointer field added to the page belongs here as well; Color is a plain number and
  // does not.
  for (XObject* o : {static_cast<XObject*>(p->Separator), static_cast<XObject*>(p->Title),
                     static_cast<XObject*>(p->DelayLabel), static_cast<XObject*>(p->DelayButton),
                     static_cast<XObject*>(p->ColorLabel), static_cast<XObject*>(p->ColorSwatch),
                     static_cast<XObject*>(p->PreviewButton), static_cast<XObject*>(p->ResetButton),
                     static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->FocusFrame),
                     static_cast<XObject*>(p->DelayText), static_cast<XObject*>(p->Remembered)}) {
    kit_mark(o);
  }
}

int32_t ScreenSaverMenuSTB::HandleEvent(XObject* self, XObject* event) {
  Page* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return ::Menu::MenuClass::HandleEvent(self, event);
  // Runs before the keys are sorted, so keys passed on to the base class restart the timer too.
  // Key releases have already left above.
  p->RestartTimer();
  if (key->Code != kKeyUp && key->Code != kKeyDown) return ::Menu::MenuClass::HandleEvent(self, event);
  const int32_t at = page_index(p, p->focus);
  // With the focus on none of the four, either key goes to the delay button. UP on index 0 gives
  // -1 and DOWN on index 3 gives 4; the range check below refuses both, so the focus stays.
  const int32_t to = at < 0 ? 0 : key->Code == kKeyUp ? at - 1 : at + 1;
  if (to >= 0 && to < kSaverControls && to != at && p->Control(to)) {
    kit_focus(p->Control(to));
    // Only moves by UP and DOWN are remembered; focus given in another way does not change it.
    p->Remembered = p->Control(to);
  }
  // Also returned when the focus could not move, so UP and DOWN never reach the base handler.
  return 1;
}

int32_t ScreenSaverMenuSTB::OnFocusChanged(XObject* self, uint8_t focused) {
  Page* p = as_page(self);
  ::Menu::MenuClass::OnFocusChanged(self, focused);
  // Remembered is null until the first move, and the delay button takes the focus then.
  if (focused) kit_focus(p->Remembered ? p->Remembered : p->DelayButton);
  return 0;
}

void ScreenSaverMenuSTB::UpdateFocusedItem(XObject* self) {
  Page* p = as_page(self);
  ::Menu::MenuClass::OnUpdateFocusedItem(self);
  PersistentData::PersistentData* store = ScreenSaver::settings_store();
  // The delay: one of the offered minutes, else (none stored, no root) off.
  const int32_t k =
      store ? ScreenSaver::delay_choice(PersistentData::PersistentData::GetValue(store, ScreenSaver::DelayKey())) : -1;
  // Index 0 shows the off text just as -1 does, so the minutes table is read only from index 1 on.
  if (k > 0) {
    const int32_t m = ScreenSaver::kDelayMinutes[static_cast<size_t>(k)];
    // One minute has a text of its own. Other values put the number before the shared text, so 5
    // gives "5" followed by that text.
    ScreenSaverMenuSTB::SetDelayCaption(
        p, m == 1 ? text(kScreenSaverTexts_DELAY_ONE)
                  : kit_string_concat(kit_string_int(m), text(kScreenSaverTexts_DELAY_MINUTES)));
  } else {
    ScreenSaverMenuSTB::SetDelayCaption(p, text(kScreenSaverTexts_DELAY_OFF));
  }
  // The colour: the stored palette cell's, else the default backdrop.
  Core::String* entry = store ? PersistentData::PersistentData::GetValue(store, ScreenSaver::ColourKey()) : nullptr;
  int32_t row = 0;
  int32_t column = 0;
  // Row and column are used only when the entry names a cell; the trace is likewise written only
  // then.
  if (ScreenSaver::colour_entry_cell(entry, &row, &column)) {
    kit_trace(
        kit_string_concat(text(kScreenSaverTexts_TRACE_PAGE_COLOUR), kit_string_concat(kit_string_c(" "), entry)));
    ScreenSaverMenuSTB::SetColorCaption(p, ColorPad::stored_color(row, column));
  } else {
    ScreenSaverMenuSTB::SetColorCaption(p, ScreenSaver::kDefaultBackdrop);
  }
}

void ScreenSaverMenuSTB::SetDelayCaption(XObject* self, Core::String* caption) {
  Page* p = as_page(self);
  // Kept in the page even if the button could not be created; Mark reaches the string through this
  // field.
  p->DelayText = caption;
  if (p->DelayButton) p->DelayButton->SetCaption(caption);
}

void ScreenSaverMenuSTB::SetColorCaption(XObject* self, uint32_t colour) {
  Page* p = as_page(self);
  p->Color = colour;
  if (p->ColorSwatch) p->ColorSwatch->OnSetColor(colour);
}

// Derives from the page owner class and replaces these slots in its table. The two caption setters
// are slots so that code knowing only the owner base can update this page.
ScreenSaver::PageOwnerKitClass ScreenSaverMenuSTBClass =
    widget_class<ScreenSaver::PageOwnerKitClass>("MenuSystem::ScreenSaverMenuSTB", &ScreenSaver::PageOwnerClass,
                                                 sizeof(ScreenSaverMenuSTB), [](ScreenSaver::PageOwnerKitClass& c) {
                                                   c.Init = ScreenSaverMenuSTB::Init;
                                                   c.Mark = ScreenSaverMenuSTB::Mark;
                                                   c.HandleEvent = ScreenSaverMenuSTB::HandleEvent;
                                                   c.OnFocusChanged = ScreenSaverMenuSTB::OnFocusChanged;
                                                   c.UpdateFocusedItem = ScreenSaverMenuSTB::UpdateFocusedItem;
                                                   c.SetDelayCaption = ScreenSaverMenuSTB::SetDelayCaption;
                                                   c.SetColorCaption = ScreenSaverMenuSTB::SetColorCaption;
                                                 });

}  // namespace MenuSystem
