// The favourites pop-up (favorites_popup.h).
#include "tvapp/gui/popups/favorites_popup.h"

#include <algorithm>

#include "gui_dialog_skin.h"
#include "gui_settings_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace FavoritesPopUp {

namespace {

// The toggle button and its highlight start at this same x in the pop-up, so a change here has to
// be made in FavoritesPopUp::Init too.
constexpr int32_t kListWidth = 140;

// Turns every negative minor into the single value -2 before tuning: -1 becomes -2, while 0 is a
// real minor and stays 0.
int32_t tuned_minor(int32_t minor) { return minor < 0 ? -2 : minor; }

// ---- The rows ---------------------------------------------------------------------------------

// ---- The list ---------------------------------------------------------------------------------

FavoritePopupList* as_list(XObject* self) { return static_cast<FavoritePopupList*>(self); }
// Null when the list's parent is not a favourites pop-up; callers test for it.
FavoritesPopUp* popup_of(FavoritePopupList* l) { return kit_as<FavoritesPopUp>(l->parent, FavoritesPopUpClass); }

void tune(FavoritePopupList* l, const Structures::ChannelData* e) {
  kit_trace_num(dialogs::text(kDialogTexts_FAV_TUNE_TRACE), e->Major);
  kit_trace_num(dialogs::text(kDialogTexts_FAV_TUNE_TRACE), e->Minor);
  Structures::ChannelNavigator::TuneChannel(l->ChannelNavigator, e->Major, tuned_minor(e->Minor));
}

// DoneSlot is raised even when nothing could be tuned, so OK on a row closes the pop-up in either
// case.
void on_item_activated(XObject* self, XObject* sender) {
  FavoritePopupList* l = as_list(self);
  auto* row = kit_as<FavoritePopupItem>(sender, FavoritePopupItemClass);
  if (l->ChannelNavigator && row && row->Item) tune(l, row->Item);
  kit_raise(l->DoneSlot, l);
}

// ToggleMembership stopped the inactivity timer when it put up the notice, and this starts it
// again. FullNotice is cleared because UpdateToggleButton leaves the timer alone for as long as it
// is set.
void on_list_full_closed(XObject* self, XObject* sender) {
  FavoritePopupList* l = as_list(self);
  l->FullNotice = nullptr;
  if (FavoritesPopUp* p = popup_of(l)) dialogs::restart(p->InactivityTimer);
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
}

// The rows scrolled so that the selected entry shows, and its row focused.
void show_selection(FavoritePopupList* l) {
  const int32_t count = l->GetItemCount();
  int32_t top = l->TopItem;
  if (l->Selected < top) top = l->Selected;
  // Scrolls by the least amount that brings the selection into view. If eight rows were visible,
  // top 0 and Selected 10 would give top 10 - 7 = 3. The clamp below then keeps top from running
  // past the last full page, and at 0 for a list shorter than the page.
  if (l->Selected > top + kVisibleRows - 1) top = l->Selected - (kVisibleRows - 1);
  top = std::clamp(top, 0, std::max(count - kVisibleRows, 0));
  kit_list_set_items(l, count, top);
  // Worked out from the list's own TopItem after the new top has been handed over, so the row
  // matches what the list really shows.
  const int32_t row = l->Selected - l->TopItem;
  if (row >= 0 && row < kVisibleRows) kit_group_focus(l, l->Rows[row]);
  l->UpdateArrows();
}

// Copies the selected entry's state into the two flags the pop-up reads: AddFlag picks the
// toggle's caption, EnableFlag its colour and whether Right may reach it. With no entry both flags
// keep their old values.
void follow_selected(FavoritePopupList* l) {
  if (const Structures::ChannelData* e = l->SelectedEntry()) {
    l->AddFlag = e->InList ? 0 : 1;
    l->EnableFlag = e->Active;
  }
}

// The list's own FAV key: the next member after the selection, wrapping.
void jump_to_member(FavoritePopupList* l) {
  const int32_t count = l->GetItemCount();
  if (count <= 1) return;
  const int32_t from = l->Selected;
  bool found = false;
  // Makes at most `count` steps, so the last one tried is the starting entry itself. With 4
  // entries and the selection on 2 it tries 3, 0, 1, 2. When no entry is a member the selection
  // ends where it began.
  for (int32_t step = 0; step < count && !found; ++step) {
    l->Selected = (l->Selected + 1) % count;
    const Structures::ChannelData* e = l->SelectedEntry();
    // A missing entry counts as not in the list, so the toggle offers to add.
    l->AddFlag = e && e->InList ? 0 : 1;
    found = e && e->InList;
  }
  show_selection(l);
  kit_raise(l->SelectionSlot, l);
  if (!found) return;
  const Structures::ChannelData* e = l->SelectedEntry();
  l->EnableFlag = e->Active;
  // When the only member is the entry already selected, the search comes back to it and the
  // channel is not tuned again.
  if (l->Selected != from && l->ChannelNavigator) tune(l, e);
}

// ---- The pop-up -------------------------------------------------------------------------------

FavoritesPopUp* as_popup(XObject* self) { return static_cast<FavoritesPopUp*>(self); }

void on_selection(XObject* self, XObject*) { as_popup(self)->UpdateToggleButton(); }
// Serves both the pop-up's timeout and the list's DoneSlot, so choosing a channel and running out
// of time end the same way.
void on_close(XObject* self, XObject*) { as_popup(self)->Close(); }
void on_toggle(XObject* self, XObject*) { as_popup(self)->OnToggleActivated(); }

}  // namespace

// ---- Rows -------------------------------------------------------------------------------------

void FavoritePopupItem::SetItem(Structures::ChannelData* entry) {
  // A null entry hides the row, which is how rows beyond the end of a short list disappear.
  Item = entry;
  if (!entry) {
    kit_view_show(this, 0);
    return;
  }
  // A Major of -2 gets a fixed text instead of its number. The separator and the minor are added
  // only from 0 upwards: major 7 with minor -1 shows as 7 alone, with minor 1 as 7, the separator
  // and 1.
  Core::String* caption = entry->Major == -2 ? kit_string_c("") : kit_string_int(entry->Major);
  if (entry->Minor >= 0)
    caption = kit_string_concat(kit_string_concat(caption, dialogs::text(kDialogTexts_FAV_SEPARATOR)),
                                kit_string_int(entry->Minor));
  SetCaption(caption);
  kit_view_show(this, 1);
}

void FavoritePopupItem::Mark(XObject* self) { kit_mark(static_cast<FavoritePopupItem*>(self)->Item); }

XObject* FavoritePopupItem::GetData(XObject* self) { return static_cast<FavoritePopupItem*>(self)->Item; }

XObject* FavoritePopupItem::SetData(XObject* self, XObject* item) {
  // An object of another type becomes null here and so hides the row. The caller still gets back
  // the item it passed in.
  static_cast<FavoritePopupItem*>(self)->SetItem(kit_as<Structures::ChannelData>(item, Structures::ChannelDataClass));
  return item;
}

SkinBin::ButtonClassKitClass FavoritePopupItemClass =
    widget_class<SkinBin::ButtonClassKitClass>("FavoritesPopUp::FavoritePopupItem", &MenuItem::CyclingMenuItemClass,
                                               sizeof(FavoritePopupItem), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Mark = FavoritePopupItem::Mark;
                                                 c.GetData = FavoritePopupItem::GetData;
                                                 c.SetData = FavoritePopupItem::SetData;
                                               });

// ---- List -------------------------------------------------------------------------------------

Structures::ChannelData* FavoritePopupList::SelectedEntry() {
  // The range is tested before the array is read, because Selected may point past the end after a
  // shorter list was loaded.
  if (!Channels || Selected < 0 || Selected >= GetItemCount()) return nullptr;
  return Channels->Channels[Selected];
}

FavoritePopupItem* FavoritePopupList::FocusedRow() { return kit_as<FavoritePopupItem>(focus, FavoritePopupItemClass); }

// Builds a new entry for the one `distance` places from the selection, or null outside the list. A
// copy made earlier does not see later changes to the entry in Channels, so rows need a list
// update after such a change.
Structures::ChannelData* FavoritePopupList::CreateItem(int32_t distance) {
  const int32_t index = Selected + distance;
  if (index < 0 || index >= GetItemCount() || !Channels->Channels[index]) return nullptr;
  const Structures::ChannelData* e = Channels->Channels[index];
  Structures::ChannelData* copy = Structures::ChannelData::New(e->Major, e->Minor);
  if (!copy) return nullptr;
  copy->Name = e->Name;
  copy->InList = e->InList;
  copy->Active = e->Active;
  copy->Locked = e->Locked;
  return copy;
}

// Moves Selected and returns how far it really went. Mode 1 counts from the selection, mode 2 from
// the end, any other from the start. With 5 entries and Selected 4, a step of 1 in mode 1 is
// clamped back to 4 and returns 0; -1 in mode 2 also gives 4. An empty list returns 0 and leaves
// Selected alone.
int32_t FavoritePopupList::SeekItem(int32_t position, int32_t mode) {
  const int32_t count = GetItemCount();
  if (count == 0) return 0;
  const int32_t base = mode == 1 ? Selected : mode == 2 ? count : 0;
  const int32_t target = std::clamp(base + position, 0, count - 1);
  const int32_t change = target - Selected;
  Selected = target;
  return change;
}

// Sets the arrows of the focused row only, so it must run after the focus has moved. The right
// arrow follows EnableFlag, the same condition under which the pop-up lets Right go to the toggle.
void FavoritePopupList::UpdateArrows() {
  kit_trace(dialogs::text(kDialogTexts_FAV_ARROWS_TRACE));
  FavoritePopupItem* r = FocusedRow();
  if (!r) return;
  r->SetNavDown(Selected < GetItemCount() - 1 ? 1 : 0);
  r->SetNavUp(Selected > 0 ? 1 : 0);
  r->SetNavRight(EnableFlag ? 1 : 0);
}

void FavoritePopupList::ShowList(int32_t n) {
  // Asking for the list already shown does nothing, so its selection and scroll position stay.
  // Numbers outside 1 to 3 are ignored as well.
  if (n < 1 || n > 3 || n == ListNumber) return;
  kit_indicator_set_state(ScrollUp, 0);
  kit_indicator_set_state(ScrollDown, 0);
  ListNumber = static_cast<uint8_t>(n);
  Selected = 0;
  // Fills Channels, so everything below that uses the count has to come after it.
  if (ChannelNavigator) Structures::ChannelNavigator::LoadFavorites(ChannelNavigator, Channels, n);
  const int32_t count = GetItemCount();
  kit_trace_num(dialogs::text(kDialogTexts_FAV_ENTRIES_TRACE), count);
  // Rows start at y 50; the 60 is that offset and 10 more below the rows. A full page or more uses
  // the fixed 330. Only the bottom edge moves, and SetBounds stretches the background along with
  // it.
  const int32_t height = count < kVisibleRows ? count * kRowPitch + 60 : 330;
  kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x2, bounds.y1 + height});
  MainApp::Root* root = MainApp::Root::Get();
  Core::String* name =
      root ? PersistentData::PersistentData::GetValue(
                 root->settings,
                 kit_string_concat(kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_FAVOURITE_NAME_PREFIX}),
                                   kit_string_int(n)))
           : nullptr;
  // The name saved in the settings wins; without a root or a saved name a standard one is used.
  // List 2 takes the text one after FAV_LIST_1, so the three texts must stay consecutive.
  if (!kit_string_length(name)) name = dialogs::text(kDialogTexts_FAV_LIST_1 + static_cast<uint32_t>(n - 1));
  kit_text_set(Title, name);
  kit_list_set_items(this, count, 0);

  // A window shows the tuner: the main one unless only the second does.
  int32_t window = 0;
  if (ChannelNavigator) {
    Structures::InputSource* src = &ChannelNavigator->Sources;
    if (src->IsDualWindowOn()) {
      if (!src->IsMainSourceTV()) {
        if (src->IsPIPSourceTV()) {
          window = 1;
        } else {
          // Neither window shows the tuner, so the main one is switched to it: opening a list can
          // change the picture's source. With only one window on, the branch below does the same.
          Structures::InputSource::SetSource(src, 0, Structures::InputSource::FindTVSource(src));
        }
      }
    } else if (!src->IsMainSourceTV()) {
      Structures::InputSource::SetSource(src, 0, Structures::InputSource::FindTVSource(src));
    }
  }
  CmChannelKey on_air{-2, -2};
  // If the channel cannot be read, or is not in the list, Selected stays 0. Major and minor must
  // both match exactly, and the first match is taken.
  if (TMW_GetCurrentChannel(window, &on_air) == 0) {
    for (int32_t i = 0; i < count; ++i) {
      const Structures::ChannelData* e = Channels->Channels[i];
      if (e && e->Major == on_air.major && e->Minor == on_air.minor) {
        Selected = i;
        break;
      }
    }
  }
  kit_list_set_items(this, count, 0);
  show_selection(this);
  follow_selected(this);
  kit_list_invalidate(this);
}

void FavoritePopupList::ToggleMembership() {
  Structures::ChannelData* e = SelectedEntry();
  if (!e) return;
  // The flag is flipped first and the stored list follows it. The entry stays in Channels after a
  // removal, so it remains visible and can be added again until the list is reloaded.
  e->InList = e->InList ? 0 : 1;
  const uint32_t list = ListNumber;
  if (!e->InList) {
    TMW_RemoveChannelFromList(list, e->Major, e->Minor);
  } else {
    int32_t members = 0;
    // The limit is tested before adding, so a list with kListLimit - 1 members still takes one
    // more. If the count cannot be read the add goes ahead.
    if (TMW_GetChannelListCount(list, &members) != 0 || members < kListLimit) {
      TMW_AddChannelToList(list, e->Major, e->Minor);
    } else {
      kit_trace(dialogs::text(kDialogTexts_FAV_FULL_TRACE));
      VerifyPopup::VerifyDialog* v = VerifyPopup::MakeNotice(dialogs::text(kDialogTexts_FAV_FULL_TITLE),
                                                             dialogs::text(kDialogTexts_FAV_FULL_MESSAGE),
                                                             dialogs::text(kDialogTexts_FAV_FULL_HELP));
      MainApp::Root* root = MainApp::Root::Get();
      if (v && root) {
        VerifyPopup::centre_on_canvas(v);
        v->closed = kit_slot(this, on_list_full_closed);
        // The notice belongs to the root, not to this pop-up, and is modal. FullNotice keeps hold
        // of it until on_list_full_closed runs.
        kit_group_add(root, v);
        kit_modal_begin(v);
        FullNotice = v;
      }
      // Takes back the flip made above, since the channel was not added; the row and AddFlag below
      // then show it as no member.
      e->InList = 0;
      // Stops the inactivity timer so that the pop-up does not vanish beneath the notice while it
      // is being read. Closing the notice starts it again.
      if (FavoritesPopUp* p = popup_of(this)) kit_timer_enable(p->InactivityTimer, 0);
    }
  }
  // The items handed to the rows are copies from CreateItem, so the changed flag has to be fetched
  // anew.
  kit_list_update(this);
  AddFlag = e->InList ? 0 : 1;
}

void FavoritePopupList::Init(XObject* self) {
  FavoritePopupList* l = as_list(self);
  l->KeepFocusedRow = 1;
  l->Background = kit_image(l, {0, 0, kListWidth, 330}, &kDialogFavListPanel);
  l->TitleLine = kit_line(l, {2, 40, 128, 41}, 0xFFFFFFFF);
  l->Title = kit_text_view(l, {0, 0, 130, 40}, &kSkinBook20, nullptr);
  if (l->Title) {
    kit_text_set_colour(l->Title, 0xFFFFFFFF);
    // Centred in its box above the title line, clear of the panel's rim.
    kit_text_set_align(l->Title, 1, 1);
  }
  l->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, l));
  kit_set_bounds(l->Navigator, {170, 100, 304, 154});
  for (int32_t k = 0; k < kVisibleRows; ++k) {
    auto* r = static_cast<FavoritePopupItem*>(kit_new(&FavoritePopupItemClass, l));
    // A row that could not be made leaves its place in Rows unfilled.
    if (!r) continue;
    kit_set_bounds(r, {20, 50 + kRowPitch * k, 120, 80 + kRowPitch * k});
    r->OnActivate = kit_slot(l, on_item_activated);
    r->Navigator = l->Navigator;
    // No left arrow, because Left from the list closes the pop-up instead of moving the focus.
    r->SetNavLeft(0);
    // Rows start hidden; SetItem shows them once they have an entry.
    kit_view_show(r, 0);
    l->Rows[k] = r;
  }
  l->ScrollUp = kit_image_indicator(l, {10, 40, 40, 55}, &kDialogFavScrollUp);
  l->ScrollDown = kit_image_indicator(l, {10, 320, 40, 335}, &kDialogFavScrollDown);
  kit_indicator_set_state(l->ScrollUp, 0);
  kit_indicator_set_state(l->ScrollDown, 0);
  kit_list_set_indicators(l, l->ScrollUp, l->ScrollDown);
  l->Channels = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, l));
  // The toggle counts as usable until follow_selected has read a real entry.
  l->EnableFlag = 1;
  kit_set_bounds(l, {0, 0, kListWidth, 330});
}

// The receivers of the two slots are marked along with the list's own parts, since the list refers
// to them as well. A new object field needs its mark here too.
void FavoritePopupList::Mark(XObject* self) {
  FavoritePopupList* l = as_list(self);
  for (XObject* o :
       {static_cast<XObject*>(l->Background), static_cast<XObject*>(l->TitleLine), static_cast<XObject*>(l->Title),
        static_cast<XObject*>(l->Navigator), static_cast<XObject*>(l->ScrollUp), static_cast<XObject*>(l->ScrollDown),
        static_cast<XObject*>(l->Channels), static_cast<XObject*>(l->ChannelNavigator), l->SelectionSlot.receiver,
        l->DoneSlot.receiver})
    kit_mark(o);
  for (FavoritePopupItem* r : l->Rows) kit_mark(r);
  kit_mark(l->FullNotice);
}

void FavoritePopupList::SetBounds(XObject* self, const KitRect* r) {
  FavoritePopupList* l = as_list(self);
  kit_view_set_bounds(l, *r);  // the list form's own: none of its bases lays anything out
  // The background is laid out in the list's own coordinates, so it starts at 0, 0 whatever the
  // list's position.
  if (l->Background) kit_set_bounds(l->Background, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

int32_t FavoritePopupList::HandleEvent(XObject* self, XObject* event) {
  FavoritePopupList* l = as_list(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return kit_pass_to_owner(self, event);
  if (k->Code == kKeyUp || k->Code == kKeyDown) {
    // SeekItem returns 0 at either end, and then nothing is redrawn or signalled; the key is still
    // consumed, so the list does not wrap.
    if (l->SeekItem(k->Code == kKeyUp ? -1 : 1, 1) != 0) {
      // Comes before show_selection, because that ends in UpdateArrows, which reads the EnableFlag
      // set here.
      follow_selected(l);
      show_selection(l);
      // The pop-up answers this signal by moving its toggle beside the new row and restarting its
      // timer.
      kit_raise(l->SelectionSlot, l);
    }
    return 1;
  }
  // Matches only the FAV key of the list shown: for list 2 that is kKeyFav1 + 2 - 1, or kKeyFav2.
  // The other two go to the owner, which changes lists. A ListNumber of 0 means no list has been
  // shown yet.
  if (l->ListNumber && k->Code == kKeyFav1 + l->ListNumber - 1) {
    jump_to_member(l);
    return 1;
  }
  return kit_pass_to_owner(self, event);
}

XObject* FavoritePopupList::GetItem(XObject* self, int32_t index) {
  FavoritePopupList* l = as_list(self);
  // CreateItem counts from the selection, so the absolute index is turned into a distance: index 5
  // with Selected 3 gives 2, and CreateItem adds the 3 back.
  return l->CreateItem(index - l->Selected);
}

Forms::ListFormKitClass FavoritePopupListClass =
    widget_class<Forms::ListFormKitClass>("FavoritesPopUp::FavoritePopupList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(FavoritePopupList), [](Forms::ListFormKitClass& c) {
                                            c.Init = FavoritePopupList::Init;
                                            c.Mark = FavoritePopupList::Mark;
                                            c.SetBounds = FavoritePopupList::SetBounds;
                                            c.HandleEvent = FavoritePopupList::HandleEvent;
                                            c.GetItem = FavoritePopupList::GetItem;
                                          });

// ---- Pop-up -----------------------------------------------------------------------------------

void FavoritesPopUp::SetNavigator(Structures::ChannelNavigator* navigator) {
  ChannelNavigator = navigator;
  if (List) List->ChannelNavigator = navigator;
}

void FavoritesPopUp::ShowList(int32_t n) {
  if (!List) return;
  ListNumber = static_cast<uint8_t>(n);
  List->ShowList(n);
  UpdateToggleButton();
  // A different list brings a new selection, so the focus goes back from the toggle to the rows.
  if (focus == Toggle) kit_group_focus(this, List);
}

void FavoritesPopUp::UpdateToggleButton() {
  if (!List || !Toggle) return;
  if (FavoritePopupItem* r = List->FocusedRow()) {
    // The row's position is relative to the list and the list's to the pop-up, so the two are
    // added to place the toggle level with the row. Only y changes; both boxes keep their x.
    const int32_t y = List->bounds.y1 + r->bounds.y1;
    kit_set_bounds(Toggle, {Toggle->bounds.x1, y, Toggle->bounds.x2, y + kRowPitch});
    kit_set_bounds(Highlight, {Highlight->bounds.x1, y, Highlight->bounds.x2, y + kRowPitch});
  }
  Toggle->SetCaption(dialogs::text(List->AddFlag ? kDialogTexts_FAV_ADD : kDialogTexts_FAV_REMOVE));
  Toggle->SetTextColorNormal(List->EnableFlag ? kToggleEnabledText : kToggleDisabledText);
  // Runs on each selection change and so keeps the pop-up open while the user moves about, except
  // under the list-full notice, where the timer has to stay stopped.
  if (!List->FullNotice) dialogs::restart(InactivityTimer);
}

void FavoritesPopUp::OnToggleActivated() {
  dialogs::restart(InactivityTimer);
  if (!List) return;
  List->ToggleMembership();
  // AddFlag is set here after a removal or a refused add. The selection then moves one entry down
  // by way of a made-up Down key, given straight to the list because the focus is still on the
  // toggle. After a successful add the selection stays.
  if (List->AddFlag) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    if (k) {
      k->Code = kKeyDown;
      k->Down = 1;
      kit_handle(List, k);
    }
  }
  // Needed although the Down key may already have caused an update: after an add, or on the last
  // entry, no selection signal is raised and the caption would stay as it was.
  UpdateToggleButton();
  kit_group_focus(this, List);
}

void FavoritesPopUp::Close() { ::CyclingMenu::Close(this); }

void FavoritesPopUp::Init(XObject* self) {
  FavoritesPopUp* p = as_popup(self);
  // Undoes the base's background and panel, since the list draws a panel of its own and the toggle
  // has its own box.
  p->OnSetBackgroundColor(0);
  p->OnSetPanelFrame(nullptr);
  // 240 is the list's 140 and the toggle's 100 side by side.
  kit_set_bounds(p, {0, 0, 240, 330});
  p->List = static_cast<FavoritePopupList*>(kit_new(&FavoritePopupListClass, p));
  p->Highlight = kit_rectangle(p, {140, 50, 240, 80}, kHighlightColour);
  p->Toggle = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->Navigator, {240, 100, 374, 154});
  if (SkinBin::Button* t = p->Toggle) {
    kit_set_bounds(t, {140, 50, 240, 80});
    t->SetColorFocused(kToggleFocusedColour);
    t->SetFrameFocused(&kSkinRowFocusFrame);
    // A box of its own beside the list, its light caption inside it on the box's dark face.
    t->SetFrameNormal(&kSkinKeyFrame);
    t->SetColorNormal(kToggleFace);
    t->SetTextColorNormal(kToggleEnabledText);
    t->SetCaptionAlignment(1);
    t->OnActivate = kit_slot(p, on_toggle);
    t->SetNavLeft(1);
    t->Navigator = p->Navigator;
  }
  p->OnTimeoutSignal = kit_slot(p, on_close);
  if (p->List) {
    // The list reports to the pop-up through these two slots: a moved selection updates the
    // toggle, and a chosen channel closes the pop-up.
    p->List->SelectionSlot = kit_slot(p, on_selection);
    p->List->DoneSlot = kit_slot(p, on_close);
    kit_group_focus(p, p->List);
  }
}

void FavoritesPopUp::Mark(XObject* self) {
  FavoritesPopUp* p = as_popup(self);
  for (XObject* o :
       {static_cast<XObject*>(p->List), static_cast<XObject*>(p->Highlight), static_cast<XObject*>(p->Toggle),
        static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->ChannelNavigator)})
    kit_mark(o);
}

int32_t FavoritesPopUp::HandleEvent(XObject* self, XObject* event) {
  FavoritesPopUp* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  switch (k->Code) {
    case kKeyLeft:
      // Left goes back one stage at a time: from the toggle to the list, and from the list out of
      // the pop-up. The base would close at once in both cases.
      if (p->focus == p->Toggle) {
        dialogs::restart(p->InactivityTimer);
        kit_group_focus(p, p->List);
      } else {
        p->Close();
      }
      return 1;
    case kKeyRight:
      dialogs::restart(p->InactivityTimer);
      // The toggle is reachable only while the selected entry is enabled. The key is consumed in
      // any case.
      if (p->List && p->List->EnableFlag && p->focus == p->List) kit_group_focus(p, p->Toggle);
      return 1;
    case kKeyFav1:
    case kKeyFav2:
    case kKeyFav3:
      dialogs::restart(p->InactivityTimer);
      // Handled here because the base would close the pop-up on a FAV key. kKeyFav3 gives 2 + 1 =
      // 3. With the toggle focused, the key of the list already shown arrives here too; the list
      // ignores the repeat, and the focus returns to it.
      p->ShowList(k->Code - kKeyFav1 + 1);
      return 1;
    default: break;
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass FavoritesPopUpClass =
    widget_class<::DialogBox::DialogBoxKitClass>("FavoritesPopUp::FavoritesPopUp", &::CyclingMenu::CyclingMenuClass,
                                                 sizeof(FavoritesPopUp), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = FavoritesPopUp::Init;
                                                   c.Mark = FavoritesPopUp::Mark;
                                                   c.HandleEvent = FavoritesPopUp::HandleEvent;
                                                 });

}  // namespace FavoritesPopUp
