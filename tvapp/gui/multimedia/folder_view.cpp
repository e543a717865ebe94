// Folder navigation of the media browser (folder_view.h).
#include "tvapp/gui/multimedia/folder_view.h"

#include <cstdio>
#include <string>

#include "multimedia_skin.h"
#include "multimedia_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::FolderColumn;
using MultiMedia::FolderList;
using MultiMedia::FolderViewPopup;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaSettingsClass;

namespace {

// FolderColumn::HandleEvent hands these codes to MediaBrowser::HandOnTransportKey and returns its
// result.
constexpr uint16_t kTransportKeys[] = {kKeyPlay,        kKeyPause, kKeyStop, kKeyFastBackward,
                                       kKeyFastForward, kKeyPrev,  kKeyNext};
// The pop-up reports these keys as handled and does nothing else with them, so they reach neither
// the dialog base nor the owner.
constexpr uint16_t kPopupSwallowed[] = {kKeyChannelUp, kKeyChannelDown, kKeyPlay, kKeyPause, kKeyStop};
constexpr int32_t kFocusFrameValue = 6;

// These three casts are unchecked: a slot or action must be bound to an object of the matching
// class.
FolderList* as_list(XObject* self) { return static_cast<FolderList*>(self); }
FolderColumn* as_column(XObject* self) { return static_cast<FolderColumn*>(self); }
FolderViewPopup* as_popup(XObject* self) { return static_cast<FolderViewPopup*>(self); }

// Taking the array by reference lets the compiler deduce N, so a key table can grow without a
// separate length to keep in step.
template <size_t N>
bool among(uint16_t code, const uint16_t (&codes)[N]) {
  for (uint16_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

Core::String* lang_text(uint32_t first) { return kit_lang_text(*MediaSettings_LangText(first)); }

// A path for the middleware: each character as one byte (paths of the medium are 8-bit).
std::string path_bytes(const Core::String* path) {
  std::string out;
  // The mask keeps the low byte of the 16-bit character, so 0x00E9 goes out as the single byte
  // 0xE9.
  for (uint32_t i = 0; i < kit_string_length(path); ++i) out += static_cast<char>(kit_string_at(path, i) & 0xFF);
  return out;
}

// Builds the record that a row displays. Flag is 0 for the ancestors in the list and 1 for the
// column's current item. Returns null if the record cannot be made.
Structures::FileData* folder_entry(const Core::String* name, uint8_t selected) {
  auto* d = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  if (!d) return nullptr;
  d->Flag = selected;
  d->Kind = Structures::kFileKindFolder;
  // The record holds the given pointer itself, not a copy of the text.
  d->Name = const_cast<Core::String*>(name);
  return d;
}

void move_y(Core::View* v, int32_t y) { kit_view_move_to(v, v->bounds.x1, y); }

// The frame starts hidden and is shared: the list's rows all point to one frame, and the current
// item uses a second, wider one.
SkinBin::FocusFrame* focus_frame(XObject* owner, const KitRect& r) {
  auto* f = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, owner));
  kit_set_bounds(f, r);
  f->Margin = kFocusFrameValue;
  f->OnSetBitmap(&kSkinFocusFrame);
  kit_view_show(f, 0);
  return f;
}
SkinBin::Navigator* navigator(XObject* owner, const KitRect& r) {
  auto* n = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, owner));
  kit_set_bounds(n, r);
  kit_view_show(n, 0);
  return n;
}

// ---- The folder list ------------------------------------------------------------------------------

constexpr KitRect kListRows[kFolderListRows] = {{9, 16, 132, 116}, {9, 133, 132, 233}, {9, 250, 132, 350}};

// A missing path counts as no entries, so the index checks built on this count also cover that
// case.
int32_t entries(const FolderList* l) { return l->Path ? l->Path->PathCount : 0; }

// The rows bound to the entries from the current one on; rows without an entry are hidden.
void reload(FolderList* l) {
  // Current is first brought into 0..n-1, or to 0 when there are no entries, because Scroll and
  // OnFolderChanged set it before calling here.
  const int32_t n = entries(l);
  if (l->Current > n - 1) l->Current = n > 0 ? n - 1 : 0;
  if (l->Current < 0) l->Current = 0;
  kit_list_set_items(l, n, l->Current);
  // The list has the last word on which item is on top, so Current is read back from it. Row i
  // then stands for entry Current + i throughout this class.
  l->Current = l->TopItem;
  for (int32_t i = 0; i < kFolderListRows; ++i) {
    // With n = 2 and Current = 0, rows 0 and 1 are shown and row 2 is hidden. The pointer test is
    // needed because the music layout drops the third row.
    if (SkinBin::FolderListItem* row = l->Rows[i]) kit_view_show(row, l->Current + i < n ? 1 : 0);
  }
}

int32_t focused_row(const FolderList* l) {
  for (int32_t i = 0; i < kFolderListRows; ++i) {
    // Without the test for a null row, a list with no focus would match the slot that the music
    // layout has emptied.
    if (l->Rows[i] && l->focus == l->Rows[i]) return i;
  }
  return -1;
}

}  // namespace

// Brings the up arrow and the help text in line with the focused row. It has to run after the
// focus or Current has changed, as both are read here; with no row focused it leaves everything as
// it was.
void FolderList::OnFocusMoved(FolderList* l) {
  const int32_t r = focused_row(l);
  if (r < 0) return;
  SkinBin::FolderListItem* row = l->Rows[r];
  // The sum is 0 only for the first ancestor, which has nothing above it. With Current = 1, row 0
  // still gets the arrow because the list can scroll up by one.
  row->SetNavUp(l->Current + r != 0);
  const int32_t entry = l->Current + r;
  kit_ref_set(l->HelpRef, entry < entries(l) ? Folder_DisplayName(l->Path->Paths[entry]) : nullptr);
}

// Makes a new record on each call and gives null for an index outside the path.
XObject* FolderList::GetItem(XObject* self, int32_t index) {
  FolderList* l = as_list(self);
  if (index < 0 || index >= entries(l)) return nullptr;
  return folder_entry(Folder_DisplayName(l->Path->Paths[index]), 0);
}

void FolderList::Init(XObject* self) {
  FolderList* l = as_list(self);
  l->IsPhoto = 1;
  l->Path = static_cast<Structures::TMW_FolderPatrilineage*>(kit_new(&Structures::TMW_FolderPatrilineageClass, self));
  // One navigator and one focus frame serve all the rows, so both must exist before the loop hands
  // them out.
  l->ListNavigator = navigator(l, {170, 60, 309, 196});
  l->ListFocusFrame = focus_frame(l, {182, 72, 297, 184});
  for (int32_t i = 0; i < kFolderListRows; ++i) {
    auto* row = static_cast<SkinBin::FolderListItem*>(kit_new(&SkinBin::FolderListItemClass, l));
    kit_set_bounds(row, kListRows[i]);
    row->SetActivationSlot(kit_slot(l, FolderList::OnItemActivated));
    row->FocusFrame = l->ListFocusFrame;
    row->Navigator = l->ListNavigator;
    // Rows stay hidden until reload finds entries for them.
    kit_view_show(row, 0);
    l->Rows[i] = row;
  }
  l->UpIndicator = kit_image_indicator(l, {55, 0, 85, 15}, &kSkinIndicatorUp);
  l->DownIndicator = kit_image_indicator(l, {55, 232, 85, 247}, &kSkinIndicatorDown);
  kit_view_show(l->UpIndicator, 0);
  kit_view_show(l->DownIndicator, 0);
  kit_list_set_indicators(l, l->UpIndicator, l->DownIndicator);
  kit_set_bounds(l, {0, 0, 140, 369});
}

// Passes on all the object pointers and the ref that the class declares, so a new field of that
// kind needs a line here too.
void FolderList::Mark(XObject* self) {
  FolderList* l = as_list(self);
  for (SkinBin::FolderListItem* r : l->Rows) kit_mark(r);
  kit_mark(l->ListNavigator);
  kit_mark(l->ListFocusFrame);
  kit_mark(l->Path);
  kit_mark(l->UpIndicator);
  kit_mark(l->DownIndicator);
  kit_ref_mark(l->HelpRef);
}

int32_t FolderList::HandleEvent(XObject* self, XObject* event) {
  FolderList* l = as_list(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
  const int32_t r = focused_row(l);
  if (k->Code == kKeyUp) {
    if (r > 0) {
      kit_group_focus(l, l->Rows[r - 1]);
    } else if (l->Scroll(-1, 1) != 0) {
      kit_group_focus(l, l->Rows[0]);
    }
    FolderList::OnFocusMoved(l);
    return 1;
  }
  if (k->Code == kKeyDown) {
    const int32_t n = entries(l);
    // The bound is tested before the row is read, and the last test rejects rows without an entry:
    // with n = 2, Current = 0 and r = 1, 2 < 2 fails. The key then goes to the owner, the column,
    // which moves focus on to its next control.
    if (r >= 0 && r + 1 < kFolderListRows && l->Rows[r + 1] && l->Current + r + 1 < n) {
      kit_group_focus(l, l->Rows[r + 1]);
      FolderList::OnFocusMoved(l);
      return 1;
    }
    return kit_pass_to_owner(self, event);
  }
  return kit_pass_to_owner(self, event);
}

int32_t FolderList::OnFocusChanged(XObject* self, uint8_t focused) {
  // The base runs first, so OnFocusMoved sees the focus as the base has left it.
  const int32_t result = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  if (focused) FolderList::OnFocusMoved(as_list(self));
  return result;
}

// ---- The folder column ----------------------------------------------------------------------------

void FolderColumn::Init(XObject* self) {
  FolderColumn* c = as_column(self);
  c->FullHeight = 1;
  // Three list rows plus the current item, which takes the row below the last ancestor shown.
  c->Rows = 4;
  c->Background = kit_rectangle(c, {0, 0, 137, 540}, kLeftBackgroundColour);
  c->Highlight = kit_frame_view(c, {11, 240, 137, 360}, &kMediaFolderHighlight);
  c->List = static_cast<FolderList*>(kit_new(&MultiMedia::FolderListClass, c));
  c->CurrentItem = static_cast<SkinBin::FolderListItem*>(kit_new(&SkinBin::FolderListItemClass, c));
  // This is the place of row 2, 117 * 2 + 16 = 250; OnFolderChanged moves the item once a folder
  // is known.
  kit_set_bounds(c->CurrentItem, {9, 250, 132, 350});
  c->CurrentItem->SetNavDown(0);
  c->ColumnNavigator = navigator(c, {-5, 1, 351, 67});
  c->ColumnFocusFrame = focus_frame(c, {7, 13, 339, 55});
  c->CurrentItem->FocusFrame = c->ColumnFocusFrame;
  c->CurrentItem->Navigator = c->ColumnNavigator;
  kit_set_bounds(c, {0, 0, 140, kFolderColumnHeight});
}

void FolderColumn::Done(XObject* self) {
  FolderColumn* c = as_column(self);
  // The observer has to be detached while FolderRef still names the property; clearing the ref
  // first would leave the property calling a column that is finished.
  kit_ref_detach(c->FolderRef, kit_slot(c, FolderColumn::OnFolderChanged));
  c->FolderRef = {};
  c->HelpRef = {};
}

void FolderColumn::Mark(XObject* self) {
  FolderColumn* c = as_column(self);
  kit_mark(c->Background);
  kit_mark(c->Highlight);
  kit_mark(c->CurrentItem);
  kit_mark(c->List);
  kit_mark(c->ColumnNavigator);
  kit_mark(c->ColumnFocusFrame);
  kit_ref_mark(c->HelpRef);
  kit_ref_mark(c->FolderRef);
}

// Up and Down move the focus between the column's controls, while Left and Right are the owner's
// to handle, and its result is returned.
int32_t FolderColumn::HandleEvent(XObject* self, XObject* event) {
  FolderColumn* c = as_column(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return kit_pass_to_owner(self, event);
  switch (k->Code) {
    case kKeyUp: kit_focus_next(c, 0); return 1;
    case kKeyDown: kit_focus_next(c, 1); return 1;
    case kKeyLeft:
    case kKeyRight: return kit_pass_to_owner(self, event);
    default: break;
  }
  if (among(k->Code, kTransportKeys)) return MediaBrowser::HandOnTransportKey(self, event);
  // The owner gets the key, but its result is dropped and the key is reported as handled.
  kit_pass_to_owner(self, event);
  return 1;
}

int32_t FolderColumn::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t result = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    // The help text belongs to the browser, so it is cleared only if the owner really is one.
    if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass))
      kit_text_set(b->HelpText, nullptr);
  }
  return result;
}

namespace {

// ---- The folder-view pop-up -----------------------------------------------------------------------

void dress_popup_button(FolderViewPopup* p, SkinBin::Button* b, const KitRect& r, Core::String* caption) {
  kit_set_bounds(b, r);
  b->Navigator = p->PopupNavigator;
  b->SetColorSelected(kPanelSelectedColour);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetFrameSelected(&kSkinPadButtonFrame);
  b->SetCaptionAlignment(1);
  b->SetFont(&kSkinBook20);
  b->SetCaption(caption);
  b->SetNavLeft(1);
  // Both buttons report to the same action, which tells them apart by pointer.
  b->OnActivate = kit_slot(p, FolderViewPopup::OnButton);
}

// Running out of time closes the pop-up without touching the folder or the folder-view setting.
void popup_timed_out(XObject* self, XObject*) { as_popup(self)->Dismiss(self); }

}  // namespace

void FolderViewPopup::Init(XObject* self) {
  FolderViewPopup* p = as_popup(self);
  p->PopupNavigator = navigator(p, {40, 40, 190, 100});
  p->FlatButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->FolderButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  dress_popup_button(p, p->FlatButton, {30, 30, 160, 70}, lang_text(kMultimediaTexts_ROOT_FOLDER_0));
  p->FlatButton->SetNavDown(1);
  dress_popup_button(p, p->FolderButton, {30, 70, 160, 110}, lang_text(kMultimediaTexts_FOLDER_VIEW_0));
  p->FolderButton->SetNavUp(1);
  p->IsPhoto = 1;
  // Means that no button has been focused yet; OnFocusChanged replaces it once.
  p->InitialButton = -1;
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(1);
  p->OnSetBackgroundColor(kFolderPopupColour);
  p->OnSetPanelFrame(&kSkinDialogFrame);
  p->OnSetContentInset(15);
  p->SetTimeout(::DialogBox::kDefaultTimeoutMs);
  p->OnTimeoutSignal = kit_slot(p, popup_timed_out);
  kit_set_bounds(p, {0, 0, 190, 140});
}

void FolderViewPopup::Mark(XObject* self) {
  FolderViewPopup* p = as_popup(self);
  kit_mark(p->PopupNavigator);
  kit_mark(p->FlatButton);
  kit_mark(p->FolderButton);
  kit_ref_mark(p->FolderViewRef);
  kit_mark(p->FolderName);
}

namespace {

// Anything other than FlatButton counts as 1, so callers must pass one of the two buttons.
int32_t button_index(const FolderViewPopup* p, const Core::View* b) { return b == p->FlatButton ? 0 : 1; }

}  // namespace

// Picks the button to focus. FolderButton is chosen if folder view is on, or if it is off but a
// folder name is held; FlatButton is chosen otherwise, including when FolderViewRef is unbound.
int32_t FolderViewPopup::OnFocusChanged(XObject* self, uint8_t focused) {
  FolderViewPopup* p = as_popup(self);
  const int32_t result = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return result;
  kit_timer_enable(p->InactivityTimer, 0);
  kit_timer_enable(p->InactivityTimer, 1);
  SkinBin::Button* first = p->FlatButton;
  if (kit_ref_bound(p->FolderViewRef)) {
    if (kit_ref_get(p->FolderViewRef)) {
      MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
      Core::String* folder = p->IsPhoto ? MediaSettingsClass::GetPhotoFolder(s) : MediaSettingsClass::GetMusicFolder(s);
      // A name already held is kept, and the root folder is not recorded as one.
      if (kit_string_length(p->FolderName) == 0 && !kit_string_equal(folder, MediaSettings_RootPath()))
        p->FolderName = Folder_DisplayName(folder);
      first = p->FolderButton;
    } else if (kit_string_length(p->FolderName) != 0) {
      first = p->FolderButton;
    }
  }
  // Set on the first gain of focus only, so OnButton compares with the choice the pop-up opened
  // with, even if focus leaves and returns.
  if (p->InitialButton < 0) p->InitialButton = button_index(p, first);
  kit_group_focus(p, first);
  return result;
}

int32_t FolderViewPopup::HandleEvent(XObject* self, XObject* event) {
  FolderViewPopup* p = as_popup(self);
  // Closes the pop-up and still passes the event on, so the owner learns of the removal as well.
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    p->Dismiss(p);
    return kit_pass_to_owner(self, event);
  }
  // The end of playback goes to the view kept in prev, not to the dialog base; with no such view
  // the event is reported as not handled.
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) {
    return p->prev ? kit_handle(p->prev, event) : 0;
  }
  if (Core::KeyEvent* k = kit_pressed_key(event); k && among(k->Code, kPopupSwallowed)) return 1;
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void FolderViewPopup::OnDismiss(XObject* self, XObject*) {
  FolderViewPopup* p = as_popup(self);
  // The timer is stopped first, so it cannot run out on a pop-up that is already closed.
  kit_timer_enable(p->InactivityTimer, 0);
  if (p->modal) kit_modal_end(p);
}

namespace MultiMedia {

Forms::ListFormKitClass FolderListClass = widget_class<Forms::ListFormKitClass>(
    "MultiMedia::FolderList", &KeyRouters::KeyRoutingListFormClass, sizeof(FolderList), [](Forms::ListFormKitClass& c) {
      c.Init = FolderList::Init;
      c.Mark = FolderList::Mark;
      c.HandleEvent = FolderList::HandleEvent;
      c.OnFocusChanged = FolderList::OnFocusChanged;
      c.GetItem = FolderList::GetItem;
    });

KeyRouters::KeyRoutingFormKitClass FolderColumnClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::FolderColumn", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(FolderColumn), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = FolderColumn::Init;
                                                       // Needed because SetFolderRef leaves an observer on
                                                       // the property; the list and the pop-up attach none.
                                                       c.Done = FolderColumn::Done;
                                                       c.Mark = FolderColumn::Mark;
                                                       c.HandleEvent = FolderColumn::HandleEvent;
                                                       c.OnFocusChanged = FolderColumn::OnFocusChanged;
                                                     });

::DialogBox::DialogBoxKitClass FolderViewPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::FolderViewPopup", &SkinBin::DialogBoxClass,
                                                 sizeof(FolderViewPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = FolderViewPopup::Init;
                                                   c.Mark = FolderViewPopup::Mark;
                                                   c.HandleEvent = FolderViewPopup::HandleEvent;
                                                   c.OnFocusChanged = FolderViewPopup::OnFocusChanged;
                                                   c.OnDismiss = FolderViewPopup::OnDismiss;
                                                 });

}  // namespace MultiMedia

Core::String* Folder_DisplayName(const Core::String* path) {
  Core::String* root = MediaSettings_RootPath();
  if (kit_string_length(path) == 0 || kit_string_equal(path, root)) return lang_text(kMultimediaTexts_ROOT_FOLDER_0);
  // The separator is taken from the first character of the root path, not written out here.
  const uint16_t separator = kit_string_at(root, 0);
  const uint32_t n = kit_string_length(path);
  uint32_t start = 0;
  // Each separator overwrites start, so the last one wins. If it is '/', "/a/photos" has n = 9 and
  // start = 3, which leaves the 6 characters "photos". A path without a separator is returned
  // whole.
  for (uint32_t i = 0; i < n; ++i) {
    if (kit_string_at(path, i) == separator) start = i + 1;
  }
  return kit_string(kit_string_chars(path) + start, n - start);
}

int32_t FolderList::GetCount() { return entries(this); }

// Mode 0 takes amount as the entry itself, 1 counts from the current one and 2 from the last: with
// n = 5, mode 2 and amount -1 give entry 3. Other modes go to the first entry. The result is the
// distance moved, with its sign.
int32_t FolderList::Scroll(int32_t amount, int32_t mode) {
  const int32_t n = entries(this);
  const int32_t before = Current;
  int32_t row = 0;
  switch (mode) {
    case 0: row = amount; break;
    case 1: row = Current + amount; break;
    case 2: row = n - 1 + amount; break;
    default: row = n > 0 ? 0 : -1; break;
  }
  if (mode >= 0 && mode <= 2) {
    // The order matters for an empty list: the first line gives -1 and the second brings it back
    // to 0.
    if (row > n - 1) row = n - 1;
    if (row < 0) row = 0;
  }
  Current = row;
  reload(this);
  // Measured after reload, which may have changed Current again, so the caller gets the real
  // movement.
  return Current - before;
}

void FolderList::OnItemActivated(XObject* self, XObject* row) {
  FolderList* l = as_list(self);
  int32_t r = -1;
  for (int32_t i = 0; i < kFolderListRows; ++i) {
    if (l->Rows[i] && l->Rows[i] == row) r = i;
  }
  const int32_t entry = l->Current + r;
  // Rejects a sender that is not one of the rows and a row with no entry; Paths is read only after
  // this test.
  if (r < 0 || entry >= entries(l)) return;
  // Fetched before the setting changes, because a column observing the folder rebuilds l->Path in
  // OnFolderChanged.
  Core::String* path = l->Path->Paths[entry];
  const std::string bytes = path_bytes(path);
  const int32_t rc = l->IsPhoto ? TMW_SetPhotoDirectory(0, bytes.c_str(), 0) : TMW_SetMp3Directory(0, bytes.c_str(), 0);
  // A failure is only logged; the setting is changed and its observers are told all the same.
  if (rc != 0) gui_console("!! Unable to set directory!\n");
  MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
  if (l->IsPhoto) {
    MediaSettingsClass::SetPhotoFolder(s, path);
    // The folder-view value itself has not changed; the notification makes its observers run again
    // for the new folder.
    kit_ref_notify(MediaSettings_PhotoFolderViewRef());
  } else {
    MediaSettingsClass::SetMusicFolder(s, path);
    kit_ref_notify(MediaSettings_MusicFolderViewRef());
  }
}

// Swaps the observed property. The old one is detached before FolderRef is overwritten, and the
// slot must be the same pair of object and function that was attached. The handler is then run
// once by hand, so the column shows the present folder without waiting for a change.
void FolderColumn::SetFolderRef(const KitStringRef& ref) {
  const KitSlot observer = kit_slot(this, FolderColumn::OnFolderChanged);
  kit_ref_detach(FolderRef, observer);
  FolderRef = ref;
  kit_ref_attach(FolderRef, observer);
  if (kit_ref_bound(FolderRef)) FolderColumn::OnFolderChanged(this, nullptr);
}

void FolderColumn::SetHelpRef(const KitStringRef& ref) {
  HelpRef = ref;
  // The list writes the focused ancestor's name through its own ref. List is made in Init, so this
  // must come later.
  List->HelpRef = ref;
}

void FolderColumn::SetFullHeight(uint8_t full) {
  // The change goes one way and happens once: a nonzero argument does nothing, and a second call
  // would otherwise take the cut off again.
  if (full || !FullHeight) return;
  FullHeight = 0;
  Rows -= 1;
  KitRect b = bounds;
  // From the bounds set in Init, 540 - 150 = 390.
  b.y2 -= kMusicLayoutCut;
  kit_set_bounds(this, b);
  KitRect r = Background->bounds;
  r.y2 -= kMusicLayoutCut;
  kit_set_bounds(Background, r);
  FolderList* l = List;
  if (SkinBin::FolderListItem* third = l->Rows[kFolderListRows - 1]) {
    // Taken out of the group and set to null, so that focus, reload and activation no longer
    // consider a third row.
    kit_group_remove(third);
    l->Rows[kFolderListRows - 1] = nullptr;
  }
  KitRect lb = l->bounds;
  // One row less: 369 - 117 = 252, which still holds the down indicator at 232 to 247.
  lb.y2 -= kFolderRowPitch;
  kit_set_bounds(l, lb);
  reload(l);
  // From here on, activating a row sets the music folder instead of the photo folder.
  l->IsPhoto = 0;
  // These positions hold until OnFolderChanged places both views by row.
  move_y(Highlight, Highlight->bounds.y1 - kMusicLayoutCut);
  move_y(CurrentItem, CurrentItem->bounds.y1 - kMusicLayoutCut);
}

void FolderColumn::OnFolderChanged(XObject* self, XObject*) {
  FolderColumn* c = as_column(self);
  Core::String* path = kit_ref_get(c->FolderRef);
  FolderList* l = c->List;
  // The ancestors must be rebuilt first, since entries and reload read the path's count.
  Structures::TMW_FolderPatrilineage::SetPath(l->Path, path);
  const int32_t n = entries(l);
  const std::string text = path_bytes(path);
  gui_console("trace: folder column %s, ancestors %i\n", text.c_str(), static_cast<int>(n));
  const int32_t rows = c->Rows;
  int32_t row = 0;
  bool more_above = false;
  // Too many ancestors: only the nearest rows - 1 are shown. With rows = 4 and n = 5, Current = 2,
  // so entries 2 to 4 fill the list and the current item takes row 3.
  if (n > rows - 1) {
    l->Current = n - rows + 1;
    row = rows == 1 ? 0 : rows - 1;
    more_above = rows != 1;
  } else {
    // Every ancestor fits: the list shows them all from its first row.
    l->Current = 0;
    // The current item follows directly below the last ancestor: n = 2 gives row 2, and n = 0 puts
    // it at the top with no up arrow.
    row = n;
    more_above = n != 0;
  }
  reload(l);
  c->Row = row;
  c->CurrentItem->SetNavUp(more_above);
  move_y(c->Highlight, kFolderRowPitch * row + 6);
  // Row 1 gives 117 + 16 = 133, the same y as the list's second row, so the item continues the
  // list's grid. The highlight sits 10 higher.
  move_y(c->CurrentItem, kFolderRowPitch * row + 16);
  kit_ctrl_set_data(c->CurrentItem, folder_entry(Folder_DisplayName(path), 1));
  // The item may still hold the focus from the previous folder. Its focus handler is then called
  // directly, so that it reacts to its new place and data; otherwise the focus is moved to it.
  if (c->focus == c->CurrentItem && c->CurrentItem->focused) {
    if (auto op = kit_op(c->CurrentItem, &KitClass::OnFocusChanged, nullptr)) op(c->CurrentItem, 1);
  } else {
    kit_group_focus(c, c->CurrentItem);
  }
}

void FolderViewPopup::OnButton(XObject* self, XObject* button) {
  FolderViewPopup* p = as_popup(self);
  const bool folder_button = button == p->FolderButton;
  const uint8_t wanted = folder_button ? 1 : 0;
  // Nothing is written if the opening choice is confirmed and the setting already agrees. Both
  // tests count: with folder view off but a folder name held, the pop-up opens on FolderButton,
  // and pressing it must still switch the view on.
  if (p->InitialButton == button_index(p, static_cast<Core::View*>(button)) &&
      kit_ref_get(p->FolderViewRef) == wanted) {
    p->Dismiss(p);
    return;
  }
  // Leaving folder view also returns to the root folder. This comes before the folder-view
  // property is announced, so its observers already find the root path; switching the view on
  // leaves the folder alone.
  if (!folder_button) {
    MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
    if (p->IsPhoto) {
      MediaSettingsClass::SetPhotoFolder(s, MediaSettings_RootPath());
    } else {
      MediaSettingsClass::SetMusicFolder(s, MediaSettings_RootPath());
    }
  }
  kit_ref_set(p->FolderViewRef, wanted);
  kit_ref_notify(p->FolderViewRef);
  p->Dismiss(p);
}
