// The Multimedia category's list, music page and photos page (multimedia_menus.h).
#include "tvapp/gui/menus/multimedia/multimedia_menus.h"

#include <cstdio>

#include "multimedia_menu_texts.h"
#include "multimedia_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_settings.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

Core::String* text(uint32_t id) { return kit_text({&kMultimediaMenuTexts, id}); }
// A text of the media browser in the menu's language.
Core::String* media_text(uint32_t first) { return kit_lang_text(*MediaSettings_LangText(first)); }

// The repeat chooser's buttons, top down: off, mode 2, mode 1; the gap chooser's 2, 1, 0.
Core::String* repeat_caption(int32_t repeat) {
  // Zero reads as off and 1 as repeat one; any other value, 2 included, falls through to repeat
  // all, so even an unexpected setting gets a caption.
  if (repeat == 0) return media_text(kMultimediaTexts_REPEAT_OFF_0);
  return media_text(repeat == 1 ? kMultimediaTexts_REPEAT_ONE_0 : kMultimediaTexts_REPEAT_ALL_0);
}
Core::String* gap_caption(int32_t gap) {
  // Tested from 2 down: 2 and 1 have their own texts, and anything else, such as 0 or 3, reads as
  // no gap.
  if (gap == 2) return media_text(kMultimediaTexts_GAP_TWO_0);
  return media_text(gap == 1 ? kMultimediaTexts_GAP_ONE_0 : kMultimediaTexts_GAP_NONE_0);
}

// Common start of the music and photos pages: both are 290 wide and differ in height. The title
// view and its line come back through the two out parameters, which the callers point at page
// fields so that Mark reaches them.
void page_frame(SkinBin::Menu* p, int32_t height, Core::String* title, Views::Line** line, Views::Text** t) {
  kit_set_bounds(p, {0, 0, 290, height});
  *t = pagecontrols::page_title(p, title, line);
}

// Builds a button in the look both pages share. The navigator and frame are stored in the button
// as given, so they must be created before this call; the photos page passes no frame. The caption
// is left to the caller.
SkinBin::Button* page_button(XObject* page, const KitRect& r, SkinBin::Navigator* nav, SkinBin::FocusFrame* frame,
                             KitSlotFn action) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, page));
  // Callers get null if the button can't be made, which is why they test the field before setting
  // a caption, arrows or focus.
  if (!b) return nullptr;
  kit_set_bounds(b, r);
  b->Navigator = nav;
  b->FocusFrame = frame;
  b->SetColorSelected(kPanelSelectedColour);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetCaptionAlignment(1);
  b->SetFont(&kSkinBook20);
  // The slot is bound to the page, so the action receives the page as its self, not the button
  // that was pressed.
  b->OnActivate = kit_slot(page, action);
  return b;
}

// The main window's source type (what InputSource reads of the middleware).
uint32_t main_source_type() {
  // A new InputSource is made for each query and kept in no field. If it can't be made the type
  // reads as 0.
  auto* source = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  return source ? source->GetMainSourceType() : 0;
}

MainApp::ActiveApp* active_app() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->activeApp : nullptr;
}

// A pressed key handed into the page's own routing, which climbs to the main screen.
void inject_key(Menu::MenuClass* page, uint16_t code) {
  // Only the press is built (Down is 1); no matching release is sent after it.
  auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  if (!k) return;
  k->Code = code;
  k->Down = 1;
  kit_route(page, k);
}

// RIGHT is taken (the focus stays) and restarts the time-out; the rest is the page base's.
int32_t media_page_keys(XObject* self, XObject* event) {
  // Events of other kinds give a null key here and go straight on to the base handler, as does the
  // release of RIGHT.
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && key->Code == kKeyRight) {
    static_cast<Menu::MenuClass*>(self)->RestartTimer();
    return 1;
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

// ---- The list ----

MultimediaMenuSTB* as_list(XObject* self) { return static_cast<MultimediaMenuSTB*>(self); }

// Reads the page's navigator, so Init has to create that before it asks for the first row.
MenuItem::SubMenuItem* list_row(MultimediaMenuSTB* p, int32_t index, int32_t page_id, uint32_t caption) {
  return static_cast<MenuItem::SubMenuItem*>(
      pagecontrols::category_row(p, p->Navigator, index, 2, false, page_id, text(caption)));
}

// ---- The music page ----

MusicMenuSTB* as_music(XObject* self) { return static_cast<MusicMenuSTB*>(self); }

// One slot serves both purposes: the settings' change notices and the first fill posted by
// UpdateFocusedItem. The sender is ignored because Refresh rereads all three values anyway.
void music_refresh_slot(XObject* self, XObject*) { as_music(self)->Refresh(); }

void open_chooser(MusicMenuSTB* p, ::DialogBox::DialogBoxKitClass* cls, const KitIntRef& ref);

// The chooser is given a reference to the setting, not a copy of its value. UpdateFocusedItem
// attaches the page's refresh slot to the same reference, so a change notified there updates the
// button's caption.
void repeat_pressed(XObject* self, XObject*) {
  open_chooser(as_music(self), &MultiMedia::RepeatPopupClass, MediaSettings_MusicRepeatRef());
}
void gap_pressed(XObject* self, XObject*) {
  open_chooser(as_music(self), &MultiMedia::GapPopupClass, MediaSettings_MusicGapRef());
}

// The time-out restarts before any test, so the press counts as user activity even when nothing
// can be stored.
void option_toggled(XObject* self, XObject*) {
  MusicMenuSTB* p = as_music(self);
  p->RestartTimer();
  if (!p->OptionBox) return;
  gui_console("trace: music option %s\n", p->OptionBox->Checked ? "on" : "off");
  // Settings is null from Init until UpdateFocusedItem fetches the record; a toggle in that time
  // is traced but not stored.
  if (!p->Settings) return;
  // The store must come before the notice: Refresh listens on this reference and sets the box from
  // the stored option, so notifying first could put the old state back.
  MultiMedia::MediaSettingsClass::SetMusicOption(p->Settings, p->OptionBox->Checked);
  kit_ref_notify(MediaSettings_MusicOptionRef());
}

void music_source_pressed(XObject* self, XObject*) {
  // With music already the main source the press does nothing; otherwise the button acts as if the
  // music key had been pressed.
  if (main_source_type() == kSourceTypeMusic) return;
  inject_key(as_music(self), kKeyMusic);
}

// Runs through the chooser's closed slot, with the chooser as sender. The parent test skips one
// that is already out of its group. The timer restart is outside that test because open_chooser
// switched the page's time-out off.
void chooser_closed(XObject* self, XObject* chooser) {
  if (auto* v = kit_as<Core::View>(chooser, Core::ViewClass); v && v->parent) kit_group_remove(v);
  as_music(self)->RestartTimer();
}

// Centres the chooser on the page at the chooser's own size. On the 290 by 350 music page, a
// chooser of 200 by 150 gets x = 45 and y = 100, so its bounds are {45, 100, 245, 250}.
void open_chooser(MusicMenuSTB* p, ::DialogBox::DialogBoxKitClass* cls, const KitIntRef& ref) {
  auto* c = static_cast<MultiMedia::ValuePopup*>(kit_new(cls, nullptr));
  if (!c) return;
  const int32_t w = kit_view_width(c), h = kit_view_height(c);
  const int32_t x = (kit_view_width(p) - w) / 2, y = (kit_view_height(p) - h) / 2;
  kit_set_bounds(c, {x, y, x + w, y + h});
  // The closed slot and the value reference are set before the chooser joins the page and goes
  // modal, so it never runs without them.
  c->closed = kit_slot(p, chooser_closed);
  c->ValueRef = ref;
  // The chooser takes the keys and times out on its own: the page's time-out
  // waits, or it would close the menu under a user still choosing.
  kit_timer_enable(p->InactivityTimer, 0);
  // Joining the page's group comes before the modal start; chooser_closed later undoes this step
  // by removing the view.
  kit_group_add(p, c);
  kit_modal_begin(c);
}

// The one record, bound to the root so that what the page sets is stored.
XObject* media_settings() {
  // Load runs only while the record's Root differs from the current root, so once they match,
  // later calls skip it. Without a root the record is returned unbound, and without a record the
  // result is null.
  MultiMedia::MediaSettingsClass* s = MultiMedia::MediaSettingsClass::Get();
  MainApp::Root* root = MainApp::Root::Get();
  if (s && root && s->Root != root) MultiMedia::MediaSettingsClass::Load(s, root);
  return s;
}

// ---- The photos page ----

PhotosMenuSTB* as_photos(XObject* self) { return static_cast<PhotosMenuSTB*>(self); }

void photo_source(PhotosMenuSTB* p, bool keep_focus) {
  // This test comes before the flag below, so noFocusOnce is not left set when no key is going to
  // be sent.
  if (main_source_type() == kSourceTypePhotos) return;
  if (keep_focus) {
    // Set before the key is routed, so the flag is already in place when the key gets handled.
    // Without an active app the key still goes out, just without the flag.
    if (MainApp::ActiveApp* a = active_app()) a->noFocusOnce = 1;
  }
  inject_key(p, kKeyPhoto);
}
void photo_pressed(XObject* self, XObject*) { photo_source(as_photos(self), false); }
void photo_no_focus_pressed(XObject* self, XObject*) { photo_source(as_photos(self), true); }

}  // namespace

// Copies the stored settings into the controls, and does nothing until UpdateFocusedItem has
// fetched the record. Each control is tested by itself, so one that couldn't be made doesn't keep
// the others from being updated.
void MusicMenuSTB::Refresh() {
  if (!Settings) return;
  if (RepeatButton) RepeatButton->SetCaption(repeat_caption(MultiMedia::MediaSettingsClass::GetMusicRepeat(Settings)));
  if (GapButton) GapButton->SetCaption(gap_caption(MultiMedia::MediaSettingsClass::GetMusicGap(Settings)));
  if (OptionBox) OptionBox->OnSetChecked(MultiMedia::MediaSettingsClass::GetMusicOption(Settings));
}

void MultimediaMenuSTB::Init(XObject* self) {
  MultimediaMenuSTB* p = as_list(self);
  kit_set_bounds(p, {0, 0, 300, 350});
  // Made before the rows, because list_row passes it on to each of them.
  p->Navigator = pagecontrols::hidden_navigator(p, {0, -2, 299, 52});
  p->MusicRow = list_row(p, 0, 0x12, kMultimediaMenuTexts_MUSIC);
  p->PhotosRow = list_row(p, 1, 0x22, kMultimediaMenuTexts_PHOTOS);
  if (p->MusicRow) kit_group_focus(p, p->MusicRow);
}

// Marks the objects held in the page's fields. A new object field needs an entry here as well, or
// the page no longer keeps its object alive.
void MultimediaMenuSTB::Mark(XObject* self) {
  MultimediaMenuSTB* p = as_list(self);
  for (XObject* o :
       {static_cast<XObject*>(p->MusicRow), static_cast<XObject*>(p->PhotosRow), static_cast<XObject*>(p->Navigator)})
    kit_mark(o);
}

// Only Init and Mark are replaced for the list; unlike the music and photos pages it installs no
// key handling or focus update of its own.
Menu::MenuKitClass MultimediaMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::MultimediaMenuSTB", &SkinBin::MenuClass, sizeof(MultimediaMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = MultimediaMenuSTB::Init;
      c.Mark = MultimediaMenuSTB::Mark;
    });

void MusicMenuSTB::Init(XObject* self) {
  MusicMenuSTB* p = as_music(self);
  page_frame(p, 350, text(kMultimediaMenuTexts_MUSIC_TITLE), &p->TitleLine, &p->Title);
  // The frame here and the navigator below are created early because page_button stores their
  // pointers, yet they join the page's group only further down, after the controls that use them.
  p->Frame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, nullptr));
  p->RepeatLabel = kit_text_view(p, {46, 88, 100, 111}, &kSkinBook20, media_text(kMultimediaTexts_REPEAT_LABEL_0));
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, nullptr));
  p->RepeatButton = page_button(p, {113, 82, 279, 117}, p->Navigator, p->Frame, repeat_pressed);
  p->GapLabel = kit_text_view(p, {26, 144, 100, 167}, &kSkinBook20, media_text(kMultimediaTexts_GAP_LABEL_0));
  p->GapButton = page_button(p, {113, 140, 279, 175}, p->Navigator, p->Frame, gap_pressed);
  p->OptionBox = static_cast<SkinBin::CheckBox*>(kit_new(&SkinBin::CheckBoxClass, p));
  if (p->OptionBox) {
    kit_set_bounds(p->OptionBox, {70, 210, 110, 240});
    p->OptionBox->OnSetCaptionVisible(0);
    // A neutral start until Refresh sets the stored option. The activation slot is attached
    // afterwards, so this call can't reach option_toggled.
    p->OptionBox->OnSetChecked(0);
    p->OptionBox->Navigator = p->Navigator;
    p->OptionBox->OnActivate = kit_slot(p, option_toggled);
  }
  p->OptionLabel = kit_text_view(p, {114, 214, 170, 237}, &kSkinBook20, text(kMultimediaMenuTexts_OPTION_LABEL));
  if (p->Navigator) {
    kit_group_add(p, p->Navigator);
    kit_set_bounds(p->Navigator, {101, 70, 291, 129});
    kit_view_show(p->Navigator, 0);
  }
  p->MediaButton = page_button(p, {110, 280, 276, 315}, p->Navigator, p->Frame, music_source_pressed);
  if (p->MediaButton) p->MediaButton->SetCaption(text(kMultimediaMenuTexts_MUSIC_BUTTON));
  if (p->Frame) {
    kit_group_add(p, p->Frame);
    kit_set_bounds(p->Frame, {40, 270, 270, 315});
    p->Frame->Margin = 5;
    kit_view_show(p->Frame, 0);
  }
  // Up and Down walk the four controls top down, without wrap.
  if (p->RepeatButton) pagecontrols::set_arrows(p->RepeatButton, 0, 1, 1, 0);
  // The first two flags allow Up and Down: 0, 1 for the top control, 1, 1 for the two in the
  // middle and 1, 0 for the bottom one. A control added to the column needs flags that fit its
  // place.
  if (p->GapButton) pagecontrols::set_arrows(p->GapButton, 1, 1, 1, 0);
  if (p->OptionBox) pagecontrols::set_arrows(p->OptionBox, 1, 1, 1, 0);
  if (p->MediaButton) pagecontrols::set_arrows(p->MediaButton, 1, 0, 1, 0);
  // The record is fetched in UpdateFocusedItem, not here; until then Refresh and option_toggled
  // see null and leave the settings alone.
  p->Settings = nullptr;
  if (p->RepeatButton) kit_group_focus(p, p->RepeatButton);
}

// Besides the page's own controls this marks Settings, the shared record, which may still be null.
void MusicMenuSTB::Mark(XObject* self) {
  MusicMenuSTB* p = as_music(self);
  for (XObject* o :
       {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->RepeatLabel),
        static_cast<XObject*>(p->RepeatButton), static_cast<XObject*>(p->GapLabel), static_cast<XObject*>(p->GapButton),
        static_cast<XObject*>(p->OptionBox), static_cast<XObject*>(p->OptionLabel), static_cast<XObject*>(p->Navigator),
        static_cast<XObject*>(p->MediaButton), static_cast<XObject*>(p->Frame), p->Settings})
    kit_mark(o);
}

// Removal of the medium goes to the owner, while the end of playback goes to the previous page, or
// returns 0 if there is none. All other events take the key handling shared with the photos page.
int32_t MusicMenuSTB::HandleEvent(XObject* self, XObject* event) {
  MusicMenuSTB* p = as_music(self);
  if (kit_is(event, &::Events::MediaRemovedEventClass)) return kit_pass_to_owner(self, event);
  if (kit_is(event, &::Events::MP3PlaybackDoneEventClass)) return p->prev ? kit_handle(p->prev, event) : 0;
  return media_page_keys(self, event);
}

void MusicMenuSTB::UpdateFocusedItem(XObject* self) {
  MusicMenuSTB* p = as_music(self);
  // The base class's update runs first, called through its class table because this method takes
  // its place in the page's own.
  SkinBin::MenuClass.UpdateFocusedItem(self);
  p->Settings = media_settings();
  if (!p->Settings) return;
  // Attached once however often the page is refreshed; the kit drops them with the page.
  const KitSlot refresh = kit_slot(p, music_refresh_slot);
  kit_ref_attach(MediaSettings_MusicRepeatRef(), refresh);
  kit_ref_attach(MediaSettings_MusicGapRef(), refresh);
  kit_ref_attach(MediaSettings_MusicOptionRef(), refresh);
  // Init gives the repeat and gap buttons no caption, so this posted refresh supplies their first
  // texts; attaching the slot alone only covers later changes.
  kit_post(refresh, p);
}

Menu::MenuKitClass MusicMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::MusicMenuSTB", &SkinBin::MenuClass, sizeof(MusicMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = MusicMenuSTB::Init;
      c.Mark = MusicMenuSTB::Mark;
      c.HandleEvent = MusicMenuSTB::HandleEvent;
      c.UpdateFocusedItem = MusicMenuSTB::UpdateFocusedItem;
    });

// Builds the settings columns and the two photo buttons, then runs the page's own update once. The
// page is 370 high, 20 more than the music page, and its lower button ends at 352.
void PhotosMenuSTB::Init(XObject* self) {
  PhotosMenuSTB* p = as_photos(self);
  page_frame(p, 370, text(kMultimediaMenuTexts_PHOTOS_TITLE), &p->TitleLine, &p->Title);
  p->Checkboxes = static_cast<MultiMedia::SettingsCheckboxes*>(kit_new(&MultiMedia::SettingsCheckboxesClass, p));
  if (p->Checkboxes) {
    kit_group_add(p, p->Checkboxes);
    kit_set_bounds(p->Checkboxes, {12, 54, 162, 186});
  }
  p->Buttons = static_cast<MultiMedia::SettingsButtons*>(kit_new(&MultiMedia::SettingsButtonsClass, p));
  if (p->Buttons) {
    kit_group_add(p, p->Buttons);
    kit_set_bounds(p->Buttons, {10, 167, 290, 267});
  }
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, nullptr));
  p->PhotoButton = page_button(p, {120, 270, 286, 305}, p->Navigator, nullptr, photo_pressed);
  if (p->PhotoButton) {
    p->PhotoButton->SetCaption(text(kMultimediaMenuTexts_PHOTO_BUTTON));
    // Down leads from this button to the one below and Up is off; the second button has the
    // reverse, so neither wraps.
    pagecontrols::set_arrows(p->PhotoButton, 0, 1, 1, 0);
  }
  p->PhotoNoFocusButton = page_button(p, {120, 317, 286, 352}, p->Navigator, nullptr, photo_no_focus_pressed);
  if (p->PhotoNoFocusButton) {
    p->PhotoNoFocusButton->SetCaption(text(kMultimediaMenuTexts_PHOTO_NO_FOCUS_BUTTON));
    pagecontrols::set_arrows(p->PhotoNoFocusButton, 1, 0, 1, 0);
  }
  if (p->Navigator) {
    kit_group_add(p, p->Navigator);
    kit_set_bounds(p->Navigator, {120, 120, 254, 184});
    kit_view_show(p->Navigator, 0);
  }
  p->Settings = nullptr;
  // The first photo button has the focus at first, also when the page first gains it (before the settings
  // columns, which come first among the controls).
  if (p->PhotoButton) {
    kit_group_focus(p, p->PhotoButton);
    p->LastButton = p->PhotoButton;
  }
  // Called directly so that the record is fetched and both columns are activated as part of
  // building. It has to stay after their creation, since the update skips columns that are still
  // null.
  PhotosMenuSTB::UpdateFocusedItem(self);
}

void PhotosMenuSTB::Mark(XObject* self) {
  PhotosMenuSTB* p = as_photos(self);
  for (XObject* o :
       {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Checkboxes),
        static_cast<XObject*>(p->Buttons), static_cast<XObject*>(p->PhotoButton),
        static_cast<XObject*>(p->PhotoNoFocusButton), static_cast<XObject*>(p->Navigator), p->Settings})
    kit_mark(o);
}

// Removal of the medium is traced and passed to the owner. There is no case for the end of
// playback here, unlike on the music page.
int32_t PhotosMenuSTB::HandleEvent(XObject* self, XObject* event) {
  if (kit_is(event, &::Events::MediaRemovedEventClass)) {
    kit_trace_c("photos page: medium removed");
    return kit_pass_to_owner(self, event);
  }
  return media_page_keys(self, event);
}

// Runs at the end of Init and again whenever the class's focus update is called, so its steps must
// bear repeating. The record is fetched, and bound to the root if there is one, before the columns
// are activated.
void PhotosMenuSTB::UpdateFocusedItem(XObject* self) {
  PhotosMenuSTB* p = as_photos(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  p->Settings = media_settings();
  if (p->Checkboxes) p->Checkboxes->Activate();
  if (p->Buttons) p->Buttons->Activate();
}

Menu::MenuKitClass PhotosMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::PhotosMenuSTB", &SkinBin::MenuClass, sizeof(PhotosMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = PhotosMenuSTB::Init;
      c.Mark = PhotosMenuSTB::Mark;
      c.HandleEvent = PhotosMenuSTB::HandleEvent;
      c.UpdateFocusedItem = PhotosMenuSTB::UpdateFocusedItem;
    });

}  // namespace MenuSystem
