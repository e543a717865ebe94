// The music view's command panel and its sort pop-up (music_panel.h).
#include "tvapp/gui/multimedia/music_panel.h"

#include <cstdio>

#include "multimedia_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_settings.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::MediaBrowserPanel;
using MultiMedia::MusicPanel;
using MultiMedia::SortMusicDialog;

namespace {

// 15 seconds without a choice, after which the pop-up closes itself and leaves the order as it
// was.
constexpr int32_t kSortTimeoutMs = 15000;

MusicPanel* as_panel(XObject* self) { return static_cast<MusicPanel*>(self); }
SortMusicDialog* as_dialog(XObject* self) { return static_cast<SortMusicDialog*>(self); }

// The lookup's result is dereferenced directly, so `first` must be one of the kMultimediaTexts
// indexes ending in _0.
Core::String* text(uint32_t first) { return kit_lang_text(*MediaSettings_LangText(first)); }

// The heading and the direction of choices 2-7.
Core::String* sorted_caption(uint32_t heading, bool descending) {
  // Choice 3, for example, gives the artist heading, a space and the word for descending. The
  // heading comes first in every language.
  return kit_string_concat(kit_string_concat(text(heading), kit_string_c(" ")),
                           text(descending ? kMultimediaTexts_DESCENDING_0 : kMultimediaTexts_ASCENDING_0));
}

SkinBin::Button* panel_button(MusicPanel* p, const KitRect& r, uint32_t caption, KitSlotFn action) {
  return p->NewButton(r, text(caption), action);
}

}  // namespace

void MusicPanel::OnPlayPressed(XObject* self, XObject*) {
  // Activity is signalled before the action, here as in the panel's other handlers, so it is
  // reported even if the action then finds nothing to do.
  MusicPanel* p = as_panel(self);
  kit_raise(p->ActivitySlot, p);
  kit_raise(p->PlayAllSlot, p);
}
// The slide-show and settings buttons reach the panel's slots 41 and 40 through its class, as the photo panel's do.
void MusicPanel::OnSlideshowPressed(XObject* self, XObject*) {
  MusicPanel* p = as_panel(self);
  kit_raise(p->ActivitySlot, p);
  // The function is looked up in the object's class and may be missing; the press then ends with
  // the activity signal.
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::StartViewer, &MultiMedia::MusicPanelClass))
    op(self);
}
void MusicPanel::OnSettingsPressed(XObject* self, XObject*) {
  MusicPanel* p = as_panel(self);
  kit_raise(p->ActivitySlot, p);
  if (auto op = kit_op(self, &MultiMedia::MediaBrowserPanelKitClass::OpenSettings, &MultiMedia::MusicPanelClass))
    op(self);
}

// Makes only the buttons that the music view adds. OrderButton gets the focus at the end without
// being made here, so it has to exist already when this runs. The new buttons are 30 high in steps
// of 35 (tops at 70, 105 and 140), and Settings, the lowest, gets no way down.
void MusicPanel::Init(XObject* self) {
  MusicPanel* p = as_panel(self);
  p->IsPhoto = 0;
  p->SettingsButton =
      panel_button(p, {10, 140, 200, 170}, kMultimediaTexts_SETTINGS_BUTTON_0, MusicPanel::OnSettingsPressed);
  p->SlideshowButton =
      panel_button(p, {10, 105, 200, 135}, kMultimediaTexts_SLIDESHOW_BUTTON_0, MusicPanel::OnSlideshowPressed);
  p->SlideshowButton->SetNavDown(1);
  p->PlayButton = panel_button(p, {10, 70, 200, 100}, kMultimediaTexts_PLAY_BUTTON_0, MusicPanel::OnPlayPressed);
  p->PlayButton->SetNavDown(1);
  kit_view_set_bounds(p, {0, 0, 212, 205});
  kit_group_focus(p, p->OrderButton);
}

// Marks what this class adds to the panel. An object held only by an unmarked field could be
// collected while still in use, so a new object field needs a line here. The receiver of
// PlayAllSlot is included because the slot refers to an object outside the panel.
void MusicPanel::Mark(XObject* self) {
  MusicPanel* p = as_panel(self);
  kit_mark(p->SettingsButton);
  kit_mark(p->SlideshowButton);
  kit_mark(p->PlayButton);
  kit_mark(p->PlayAllSlot.receiver);
}

// The base runs first, then the five buttons follow the panel's state. The focus returns to the
// order button on switching off as well as on, so a panel that is activated again starts there and
// not on the button used last.
void MusicPanel::SetActive(XObject* self, uint8_t active) {
  MusicPanel* p = as_panel(self);
  MediaBrowserPanel::BaseSetActive(self, active);
  for (SkinBin::Button* b : {p->OrderButton, p->PlayButton, p->SlideshowButton, p->SettingsButton, p->FolderButton})
    kit_ctrl_enable(b, active);
  kit_group_focus(p, p->OrderButton);
}

// Without an owning group nothing is made or shown. The order reference is handed over before the
// pop-up becomes modal, because the pop-up reads it on gaining focus to pick its first button.
void MusicPanel::OpenOrderDialog(XObject* self) {
  MusicPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<SortMusicDialog*>(kit_new(&MultiMedia::SortMusicDialogClass, nullptr));
  if (!d) return;
  d->OrderRef = p->OrderRef;
  const int32_t w = kit_view_width(d), h = kit_view_height(d);
  // Centres the pop-up on the 960 x 540 canvas using the size its Init gave it: 200 x 340 lands at
  // 380, 100 to 580, 440.
  kit_set_bounds(d, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  kit_modal_begin(d);
}

void MusicPanel::OpenSettings(XObject* self) {
  MusicPanel* p = as_panel(self);
  auto* owner = kit_as<Core::Group>(kit_owner(p), Core::GroupClass);
  if (!owner) return;
  auto* d = static_cast<MultiMedia::MusicSettings*>(kit_new(&MultiMedia::MusicSettingsClass, nullptr));
  if (!d) return;
  const int32_t w = kit_view_width(d), h = kit_view_height(d);
  kit_set_bounds(d, {(960 - w) / 2, (540 - h) / 2, (960 - w) / 2 + w, (540 - h) / 2 + h});
  d->closed = kit_slot(p, MediaBrowserPanel::OnDialogClosed);
  kit_group_add(owner, d);
  kit_modal_begin(d);
  // Comes after the dialog has joined the owner and become modal, unlike the sort pop-up, which
  // gets its reference before it is shown.
  d->AttachSettings();
}

void MusicPanel::StartViewer(XObject* self) {
  // A panel whose owner is not a media browser ignores the request.
  if (auto* b = kit_as<MultiMedia::MediaBrowser>(kit_owner(self), MultiMedia::MediaBrowserClass)) b->OpenViewer(1);
}

// Reads the order from the reference and not from the sender, so it suits any notification. With
// no reference bound the button keeps its caption.
void MusicPanel::OrderChanged(XObject* self, XObject*) {
  MusicPanel* p = as_panel(self);
  if (!kit_ref_bound(p->OrderRef)) return;
  p->OrderButton->SetCaption(MusicPanel::OrderCaption(kit_ref_get(p->OrderRef)));
}

void MusicPanel::OpenFolderView(XObject* self) {
  MusicPanel* p = as_panel(self);
  kit_raise(p->ActivitySlot, p);
  MediaBrowserPanel::BaseOpenFolderView(self);
}

int32_t MusicPanel::HandleEvent(XObject* self, XObject* event) {
  // The end of a song goes straight to the owner and skips the base panel's handling, which takes
  // every other event.
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) return kit_pass_to_owner(self, event);
  return MultiMedia::MediaBrowserPanelClass.HandleEvent(self, event);
}

// ---- The sort pop-up ------------------------------------------------------------------------------

void SortMusicDialog::Init(XObject* self) {
  SortMusicDialog* d = as_dialog(self);
  // Shared by all the buttons below, so it must exist before the loop hands it to them. It starts
  // hidden.
  d->SortNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->SortNavigator, {35, 35, 125, 95});
  kit_view_show(d->SortNavigator, 0);
  for (int32_t k = 0; k < MultiMedia::kSortChoices; ++k) {
    auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
    // The buttons touch: button 2 covers 110 to 150 and button 3 starts at 150.
    kit_set_bounds(b, {40, 30 + 40 * k, 160, 70 + 40 * k});
    b->Navigator = d->SortNavigator;
    b->SetColorFocused(kPanelFocusedColour);
    b->SetCaptionAlignment(1);
    b->SetFont(&kSkinBook20);
    // Button 0 stands for the scan order and button k for order k + 1, so button 1 is order 2,
    // artist ascending. Choose and OnFocusChanged use the same mapping, and all three must change
    // together.
    b->SetCaption(MusicPanel::OrderCaption(k == 0 ? MultiMedia::kScanOrder : k + 1));
    b->SetNavLeft(1);
    // The first button has no way up and the last no way down, so the focus stops at the ends.
    if (k > 0) b->SetNavUp(1);
    if (k < MultiMedia::kSortChoices - 1) b->SetNavDown(1);
    b->OnActivate = kit_slot(d, SortMusicDialog::Choose);
    d->Buttons[k] = b;
  }
  d->Buttons[0]->SetFrameFocused(&kSkinFocusFrame);
  d->SetTitleVisible(0);
  d->SetMessageVisible(0);
  d->SetFrameVisible(1);
  d->OnSetPanelFrame(&kSkinDialogFrame);
  d->OnSetContentInset(15);
  d->SetTimeout(kSortTimeoutMs);
  // A lambda without captures converts to the plain function the slot needs; the pop-up comes back
  // as its first argument.
  d->OnTimeoutSignal = kit_slot(d, [](XObject* s, XObject*) { as_dialog(s)->Dismiss(s); });
  // OpenOrderDialog reads this size to centre the pop-up.
  kit_set_bounds(d, {0, 0, 200, 340});
}

void SortMusicDialog::Mark(XObject* self) {
  SortMusicDialog* d = as_dialog(self);
  kit_mark(d->SortNavigator);
  for (SkinBin::Button* b : d->Buttons) kit_mark(b);
  kit_ref_mark(d->OrderRef);
}

int32_t SortMusicDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  SortMusicDialog* d = as_dialog(self);
  // The base goes first so that its own handling of the focus cannot undo the button chosen below;
  // its result is also what the caller gets.
  const int32_t result = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused && kit_ref_bound(d->OrderRef)) {
    const int32_t order = kit_ref_get(d->OrderRef);
    // Opens on the order in force: order 5 focuses button 4, and anything outside 2 to 7 falls
    // back to button 0, the scan order.
    kit_group_focus(d, d->Buttons[order >= 2 && order <= 7 ? order - 1 : 0]);
  }
  return result;
}

int32_t SortMusicDialog::HandleEvent(XObject* self, XObject* event) {
  SortMusicDialog* d = as_dialog(self);
  // The pop-up closes with the medium, but the event still travels on so that the owner can react
  // to it too.
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    d->Dismiss(d);
    return kit_pass_to_owner(self, event);
  }
  // Handed to the view before the pop-up in the owner's chain, so a song that ends under the open
  // pop-up still reaches the view beneath. With no such view the event counts as unhandled, 0.
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) return d->prev ? kit_handle(d->prev, event) : 0;
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void SortMusicDialog::OnDismiss(XObject* self, XObject*) {
  SortMusicDialog* d = as_dialog(self);
  // The timer stops first, so it cannot fire for a pop-up that is already closed. The modal state
  // is ended only if the pop-up holds it, which covers a dismissal before it was shown.
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) kit_modal_end(d);
}

namespace MultiMedia {

// The kit reaches these functions through the class table, not by name, so another override in
// MusicPanel takes effect only once it is entered here.
MediaBrowserPanelKitClass MusicPanelClass = widget_class<MediaBrowserPanelKitClass>(
    "MultiMedia::MusicPanel", &MediaBrowserPanelClass, sizeof(MusicPanel), [](MediaBrowserPanelKitClass& c) {
      c.Init = MusicPanel::Init;
      c.Mark = MusicPanel::Mark;
      c.HandleEvent = MusicPanel::HandleEvent;
      c.SetActive = MusicPanel::SetActive;
      c.OpenOrderDialog = MusicPanel::OpenOrderDialog;
      c.OpenSettings = MusicPanel::OpenSettings;
      c.StartViewer = MusicPanel::StartViewer;
      c.OrderChanged = MusicPanel::OrderChanged;
      c.OpenFolderView = MusicPanel::OpenFolderView;
    });

::DialogBox::DialogBoxKitClass SortMusicDialogClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::SortMusicDialog", &SkinBin::DialogBoxClass,
                                                 sizeof(SortMusicDialog), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = SortMusicDialog::Init;
                                                   c.Mark = SortMusicDialog::Mark;
                                                   c.HandleEvent = SortMusicDialog::HandleEvent;
                                                   c.OnFocusChanged = SortMusicDialog::OnFocusChanged;
                                                   c.OnDismiss = SortMusicDialog::OnDismiss;
                                                 });

}  // namespace MultiMedia

// The orders come in pairs, the even one ascending and the odd one descending: 6 is album
// ascending, 7 album descending. Values outside 2 to 7 get the plain order caption. Both the
// panel's button and the pop-up use this, so their wording agrees.
Core::String* MusicPanel::OrderCaption(int32_t order) {
  switch (order) {
    case 2:
    case 3: return sorted_caption(kMultimediaTexts_ARTIST_HEADING_0, order == 3);
    case 4:
    case 5: return sorted_caption(kMultimediaTexts_TITLE_HEADING_0, order == 5);
    case 6:
    case 7: return sorted_caption(kMultimediaTexts_ALBUM_HEADING_0, order == 7);
    default: return text(kMultimediaTexts_ORDER_CAPTION_0);
  }
}

// One handler serves all the buttons and tells them apart by the sender. The value starts as the
// scan order, so button 0 needs no test; button 4 gives 5, title descending. The pop-up closes
// even when no reference is bound.
void SortMusicDialog::Choose(XObject* self, XObject* sender) {
  SortMusicDialog* d = as_dialog(self);
  if (kit_ref_bound(d->OrderRef)) {
    int32_t value = MultiMedia::kScanOrder;
    for (int32_t k = 1; k < MultiMedia::kSortChoices; ++k) {
      if (sender == d->Buttons[k]) value = k + 1;
    }
    // Set before the notification, so observers read the new order. They are told even when the
    // order in force is chosen again.
    kit_ref_set(d->OrderRef, value);
    kit_ref_notify(d->OrderRef);
  }
  d->Dismiss(d);
}
