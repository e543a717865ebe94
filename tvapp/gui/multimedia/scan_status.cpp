// The media scan status dialog (scan_status.h).
#include "tvapp/gui/multimedia/scan_status.h"

#include <cstdio>
#include <map>

#include "scan_status_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::MediaScanStatus;

namespace {

constexpr uint32_t kButtonNormal = 0xFF6D6D6D;
constexpr int32_t kFocusFrameValue = 5;

MediaScanStatus* as_dialog(XObject* self) { return static_cast<MediaScanStatus*>(self); }

void trace(const char* line) { gui_console("trace: %s\n", line); }

// The dialog's texts: one lasting record per language text (text views keep the constant they show).
const KitLangText* lang(uint32_t first) {
  // A std::map never moves its entries when others are added, so the address returned here stays
  // valid for the rest of the run. One shared static record per index also means that asking twice
  // for the same text gives the same constant.
  static std::map<uint32_t, KitLangText> texts;
  // try_emplace leaves an existing entry alone and sets made only for a new key, so each record is
  // filled once and never rewritten under a view that is using it. The three entries are the index
  // passed in and the two that follow it.
  auto [at, made] = texts.try_emplace(first);
  if (made) {
    at->second =
        KitLangText{{{&kScanStatusTexts, first}, {&kScanStatusTexts, first + 1}, {&kScanStatusTexts, first + 2}}};
  }
  return &at->second;
}
Core::String* text(uint32_t first) { return kit_lang_text(*lang(first)); }
Core::String* fixed(uint32_t index) { return kit_text(KitText{&kScanStatusTexts, index}); }

// "<count> <suffix>".
Core::String* count_line(uint32_t count, uint32_t suffix) {
  // For a count of 12 the inner call joins "12" and the separator, and the outer one adds the
  // suffix in the current language.
  return kit_string_concat(
      kit_string_concat(kit_string_int(static_cast<int32_t>(count)), fixed(kScanStatusTexts_COUNT_SEPARATOR)),
      text(suffix));
}
Core::String* title(uint32_t first) { return kit_string_concat(text(first), fixed(kScanStatusTexts_TITLE_SUFFIX)); }

Views::Text* count_view(MediaScanStatus* d, const KitRect& r) {
  Views::Text* t = kit_text_view(d, r, &kSkinBook20, nullptr);
  kit_text_set_align(t, 1, 0);
  return t;
}

// Builds all four buttons of the dialog. They share one focus frame and one navigator, whose
// pointers are copied from the dialog here, so both fields must be set before the first call.
SkinBin::Button* dialog_button(MediaScanStatus* d, const KitRect& r, uint32_t caption, KitSlotFn action) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  kit_set_bounds(b, r);
  b->FocusFrame = d->ScanFocusFrame;
  b->Navigator = d->ScanNavigator;
  // Normal and selected get the same colour and, below, the same frame, so only the focus changes
  // how a button looks.
  b->SetColorNormal(kButtonNormal);
  b->SetColorSelected(kButtonNormal);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFrameNormal(&kSkinPadButtonFrame);
  b->SetFrameSelected(&kSkinPadButtonFrame);
  b->SetFrameFocused(&kSkinPadButtonFrameFocused);
  b->SetFont(&kSkinBook20);
  b->SetCaption(text(caption));
  // Every button reports focus to the same handler, which tells them apart by pointer; only the
  // activation slot differs by caller.
  b->OnFocus = kit_slot(d, MediaScanStatus::OnButtonFocused);
  b->OnActivate = kit_slot(d, action);
  return b;
}

void show(Core::View* v, bool on) { kit_view_show(v, on ? 1 : 0); }
bool enabled(const SkinBin::Button* b) { return b->Enabled != 0; }
// Compares bounds only and ignores visibility, so a hidden view can overlap too.
bool overlaps(const Core::View* a, const Core::View* b) {
  return !kit_rect_empty(kit_rect_intersect(a->bounds, b->bounds));
}

// The focused button's focus handling run again: its frame and navigator
// follow a move or a change of its arrows.
void refocus(MediaScanStatus* d, SkinBin::Button* only = nullptr) {
  auto* b = kit_as<SkinBin::Button>(d->focus, SkinBin::ButtonTemplateClass);
  // Does nothing unless the dialog's focus is a button that really holds it. With "only" given, it
  // must also be that very button.
  if (!b || !b->focused || (only && b != only)) return;
  // Calls the class's focus handler directly with 1, as if the button had just gained the focus,
  // while the dialog's focus stays where it is.
  if (auto f = kit_op(b, &KitClass::OnFocusChanged, nullptr)) f(b, 1);
}

// Photos are handled before songs because the song branch reads whether PhotosButton is enabled.
// Say the first event has 0 photos and 5 songs: the songs take the photos' place. If the next has
// 3 photos and 5 songs, the photos appear there, the overlap is found and the songs move down by
// kScanLineShift.
void on_progress(MediaScanStatus* d, const Events::MediaScanProgressEvent* e) {
  kit_text_set(d->ScannedLine, count_line(e->FileCount, kScanStatusTexts_SCANNED_SUFFIX_0));
  bool arrows = false;
  if (e->Counter1 > 0) {
    kit_text_set(d->PhotosLine, count_line(e->Counter1, kScanStatusTexts_PHOTOS_SUFFIX_0));
    // The button's enabled state doubles as the record that photos were found, so the reveal runs
    // once while the count text above is refreshed by each event.
    if (!enabled(d->PhotosButton)) {
      show(d->PhotosLine, true);
      show(d->PhotosButton, true);
      kit_ctrl_enable(d->PhotosButton, 1);
      // Close now has a button above it. on_done later reads this same arrow as the sign that
      // something was found.
      d->CloseButton->SetNavUp(1);
      arrows = true;
    }
  }
  if (e->Counter2 > 0) {
    kit_text_set(d->SongsLine, count_line(e->Counter2, kScanStatusTexts_SONGS_SUFFIX_0));
    show(d->SongsLine, true);
    show(d->MusicButton, true);
    kit_ctrl_enable(d->MusicButton, 1);
    if (!enabled(d->PhotosButton)) {
      // Songs alone: they take the photos' place.
      kit_set_bounds(d->SongsLine, MultiMedia::kPhotosLineBounds);
      kit_set_bounds(d->MusicButton, MultiMedia::kPhotosButtonBounds);
      // With no photos the music button is the topmost one, so nothing lies above it.
      d->MusicButton->SetNavUp(0);
      arrows = true;
    } else if (overlaps(d->SongsLine, d->PhotosLine)) {
      // Photos found after the songs: the songs go back down below them.
      kit_set_bounds(d->SongsLine, kit_rect_move(d->SongsLine->bounds, 0, MultiMedia::kScanLineShift));
      // Both views move relative to where they stand, and the overlap test keeps later events from
      // shifting them again once the lines are apart.
      kit_set_bounds(d->MusicButton, kit_rect_move(d->MusicButton->bounds, 0, MultiMedia::kScanLineShift));
      d->MusicButton->SetNavUp(1);
      refocus(d, d->MusicButton);
      arrows = true;
    }
    if (!d->CloseButton->UpArrow) {
      d->CloseButton->SetNavUp(1);
      arrows = true;
    }
  }
  // A button's arrow setter writes the shared navigator whichever button has the focus.
  if (arrows) refocus(d);
}

void on_done(MediaScanStatus* d) {
  // From here on HandleEvent closes the dialog when the medium is removed, instead of showing the
  // removal notice.
  d->Phase = MultiMedia::kScanDone;
  d->SetTitle(title(kScanStatusTexts_SCAN_DONE_TITLE_0));
  // The up arrow of close is set once photos or songs are found, so together with a disabled music
  // button it means photos only. With 12 photos and 0 songs the slide show is offered; with
  // nothing found the arrow is still clear and no button appears.
  if (d->CloseButton->UpArrow && !enabled(d->MusicButton)) {
    // Photos and no music: the slide show in the music button's place.
    kit_set_bounds(d->SlideshowButton, d->MusicButton->bounds);
    show(d->SlideshowButton, true);
    kit_ctrl_enable(d->SlideshowButton, 1);
    refocus(d);
  }
}

}  // namespace

void MediaScanStatus::Init(XObject* self) {
  MediaScanStatus* d = as_dialog(self);
  d->Phase = MultiMedia::kScanRunning;
  d->ScannedLine = count_view(d, MultiMedia::kScannedLineBounds);
  d->Divider = kit_line(d, {13, 90, 444, 91}, MultiMedia::kScanDividerColour);
  d->PhotosLine = count_view(d, MultiMedia::kPhotosLineBounds);
  show(d->PhotosLine, false);
  // The focus companions come first so the buttons can point to them; they
  // go on top of the buttons below.
  d->ScanFocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, nullptr));
  // The frame and the navigator are made without an owner, unlike the buttons, and join the dialog
  // through kit_group_add further down, which is what places them after the buttons.
  d->ScanNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, nullptr));
  d->PhotosButton = dialog_button(d, MultiMedia::kPhotosButtonBounds, kScanStatusTexts_PHOTOS_CAPTION_0,
                                  MediaScanStatus::OnMediaChosen);
  // Disabled as well as hidden, because on_progress and on_done take the enabled state to mean
  // that such media were found. The music button below follows the same rule.
  kit_ctrl_enable(d->PhotosButton, 0);
  show(d->PhotosButton, false);
  d->PhotosButton->SetNavDown(1);
  d->SongsLine = count_view(d, MultiMedia::kSongsLineBounds);
  show(d->SongsLine, false);
  d->MusicButton = dialog_button(d, MultiMedia::kMusicButtonBounds, kScanStatusTexts_MUSIC_CAPTION_0,
                                 MediaScanStatus::OnMediaChosen);
  kit_ctrl_enable(d->MusicButton, 0);
  show(d->MusicButton, false);
  d->MusicButton->SetNavUp(1);
  d->MusicButton->SetNavDown(1);
  d->SlideshowButton = dialog_button(d, MultiMedia::kSlideshowButtonBounds, kScanStatusTexts_SLIDESHOW_CAPTION_0,
                                     MediaScanStatus::OnMediaChosen);
  kit_ctrl_enable(d->SlideshowButton, 0);
  show(d->SlideshowButton, false);
  d->SlideshowButton->SetNavUp(1);
  d->SlideshowButton->SetNavDown(1);
  d->CloseButton = dialog_button(d, MultiMedia::kCloseButtonBounds, kScanStatusTexts_CLOSE_CAPTION_0,
                                 [](XObject* s, XObject* b) { MediaScanStatus::Close(s, b); });
  d->CloseButton->SetCaptionAlignment(1);
  // Nothing is above close until on_progress finds media, and on_done relies on this arrow
  // starting clear.
  d->CloseButton->SetNavUp(0);
  if (d->ScanFocusFrame) {
    kit_group_add(d, d->ScanFocusFrame);
    kit_set_bounds(d->ScanFocusFrame, {340, 80, 440, 170});
    d->ScanFocusFrame->Margin = kFocusFrameValue;
    kit_view_show(d->ScanFocusFrame, 0);
  }
  if (d->ScanNavigator) {
    kit_group_add(d, d->ScanNavigator);
    kit_set_bounds(d->ScanNavigator, {310, 90, 460, 180});
    d->ScanNavigator->SetDownArrow(1);
    kit_view_show(d->ScanNavigator, 0);
  }
  d->SetFrameVisible(1);
  d->SetTitleVisible(1);
  d->SetMessageVisible(1);
  d->OnSetPanelFrame(&kSkinDialogFrame);
  d->OnSetContentInset(0);
  d->SetTitle(title(kScanStatusTexts_SCANNING_TITLE_0));
  d->SetMessage(text(kScanStatusTexts_CLOSE_HELP_0));
  kit_set_bounds(d, {0, 0, MultiMedia::kScanStatusWidth, MultiMedia::kScanStatusHeight});
  // Close is the only button enabled at this point, so it takes the first focus.
  kit_group_focus(d, d->CloseButton);
}

// Reports the objects held in the dialog's own fields to the kit's marking. A new field that holds
// an object must be added to this list, or it won't be reached through the dialog.
void MediaScanStatus::Mark(XObject* self) {
  MediaScanStatus* d = as_dialog(self);
  for (XObject* o : {static_cast<XObject*>(d->ScannedLine), static_cast<XObject*>(d->Divider),
                     static_cast<XObject*>(d->PhotosLine), static_cast<XObject*>(d->PhotosButton),
                     static_cast<XObject*>(d->SongsLine), static_cast<XObject*>(d->MusicButton),
                     static_cast<XObject*>(d->SlideshowButton), static_cast<XObject*>(d->CloseButton),
                     static_cast<XObject*>(d->ScanFocusFrame), static_cast<XObject*>(d->ScanNavigator)})
    kit_mark(o);
}

namespace {

// The medium pulled before the scan's end: the dialog says so, keeps the
// scanned count, and offers nothing of the medium, only close.
void on_removed_while_scanning(MediaScanStatus* d) {
  trace("media scan status: medium removed during the scan");
  // In this phase HandleEvent swallows further progress and done events, and a second removal or a
  // new medium closes the dialog.
  d->Phase = MultiMedia::kScanMediumRemoved;
  d->SetTitle(title(kScanStatusTexts_REMOVED_TITLE_0));
  for (Core::View* v : {static_cast<Core::View*>(d->PhotosLine), static_cast<Core::View*>(d->SongsLine)})
    show(v, false);
  // The buttons are disabled and not just hidden, so none of them still counts as available media.
  for (SkinBin::Button* b : {d->PhotosButton, d->MusicButton, d->SlideshowButton}) {
    kit_ctrl_enable(b, 0);
    show(b, false);
  }
  // No button is left above close. The refocus at the end carries the cleared arrow to the shared
  // navigator.
  d->CloseButton->SetNavUp(0);
  kit_group_focus(d, d->CloseButton);
  // Called directly so that the help text is right even when close already had the focus.
  MediaScanStatus::OnButtonFocused(d, d->CloseButton);
  refocus(d);
}

}  // namespace

// Its dismissal (the dialog box's own: LEFT, a hot key, the time-out) never closes it.
void MediaScanStatus::OnDismiss(XObject*, XObject*) {}

// Returns 1 for events handled here and leaves the others to the base dialog. The order of the
// tests matters: the phase decides what a removal, an insertion or a scan event means, so the
// phase checks come before the plain handling of each event. Key releases skip the switch and
// reach the base.
int32_t MediaScanStatus::HandleEvent(XObject* self, XObject* event) {
  MediaScanStatus* d = as_dialog(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); k && k->Down) {
    switch (k->Code) {
      case kKeyUp:
      case kKeyDown:
      case kKeyRight: return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
      // Swallowed here, since the default case would otherwise close the dialog on these keys.
      case kKeyLeft:
      case kKeyMusic:
      case kKeyPhoto: return 1;
      default: {
        // Any other key closes the dialog and goes on to the main screen.
        XObject* owner = kit_owner(d);
        // The owner is read before the dialog closes, and gets the event only afterwards, so it
        // handles it with the dialog already ended.
        MediaScanStatus::Close(d);
        kit_hand_to(owner, event);
        return 1;
      }
    }
  }
  const bool removed = kit_is(event, &Events::MediaRemovedEventClass) != 0;
  // Must come before the next test, which closes the dialog on any removal: the first removal
  // during a scan only changes the dialog to its notice.
  if (removed && d->Phase == MultiMedia::kScanRunning) {
    on_removed_while_scanning(d);
    return 1;
  }
  // After the scan, or a second time: the dialog goes; a medium plugged after
  // the removal's notice closes it too, and its own scan begins.
  if (removed || (d->Phase == MultiMedia::kScanMediumRemoved && kit_is(event, &Events::MediaInsertedEventClass))) {
    XObject* owner = kit_owner(d);
    MediaScanStatus::Close(d);
    kit_hand_to(owner, event);
    return 1;
  }
  // Placed ahead of the progress and done branches, because a late done event would otherwise set
  // the phase to kScanDone and replace the removal title.
  if (d->Phase == MultiMedia::kScanMediumRemoved &&
      (kit_is(event, &Events::MediaScanProgressEventClass) || kit_is(event, &Events::MediaScanDoneEventClass))) {
    return 1;  // the counts of the medium gone change nothing
  }
  if (auto* e = kit_as<Events::MediaScanProgressEvent>(event, Events::MediaScanProgressEventClass)) {
    on_progress(d, e);
    return 1;
  }
  if (kit_is(event, &Events::MediaScanDoneEventClass)) {
    trace("media scan status: scan done");
    on_done(d);
    return 1;
  }
  if (kit_is(event, &Events::MultipleMediaDetectedEventClass)) {
    trace("media scan status: several media detected");
    return 1;
  }
  // Reached only while the scan runs or after it is done, as an insertion after the removal notice
  // was taken above. The event is logged and goes no further.
  if (kit_is(event, &Events::MediaInsertedEventClass)) {
    trace("media scan status: medium inserted");
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

namespace MultiMedia {

::DialogBox::DialogBoxKitClass MediaScanStatusClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::MediaScanStatus", &SkinBin::DialogBoxClass,
                                                 sizeof(MediaScanStatus), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = MediaScanStatus::Init;
                                                   c.Mark = MediaScanStatus::Mark;
                                                   // Replaces the base handler in the class record, so
                                                   // the base sees only the events that HandleEvent
                                                   // passes on explicitly.
                                                   c.HandleEvent = MediaScanStatus::HandleEvent;
                                                   c.OnDismiss = MediaScanStatus::OnDismiss;
                                                 });

}  // namespace MultiMedia

// Runs as the focus slot of all four buttons and is also called by on_removed_while_scanning. For
// buttons other than close, the message is the choose prefix followed by the button's own caption.
void MediaScanStatus::OnButtonFocused(XObject* self, XObject* button) {
  MediaScanStatus* d = as_dialog(self);
  if (button == d->CloseButton) {
    d->SetMessage(text(kScanStatusTexts_CLOSE_HELP_0));
    return;
  }
  auto* b = kit_as<SkinBin::Button>(button, SkinBin::ButtonTemplateClass);
  d->SetMessage(kit_string_concat(text(kScanStatusTexts_CHOOSE_PREFIX_0), b ? b->Caption : nullptr));
}

// Shared by the photos, music and slide show buttons. The slide show counts as photos and differs
// only by the flag set on the app, which is set before the source is switched.
void MediaScanStatus::OnMediaChosen(XObject* self, XObject* button) {
  MediaScanStatus* d = as_dialog(self);
  const uint32_t type = button == d->MusicButton ? kSourceTypeMusic : kSourceTypePhotos;
  MainApp::Root* root = MainApp::Root::Get();
  MainApp::ActiveApp* app = root ? root->activeApp : nullptr;
  if (button == d->SlideshowButton && app) app->noFocusOnce = 1;  // the browser opens straight into the slide show
  gui_console("trace: media scan status: source type %u chosen\n", type);
  // Without an app or a navigator no source is switched, but the dialog still closes below.
  if (app && app->navigator) {
    Structures::InputSource* sources = &app->navigator->Sources;
    const int32_t source = Structures::InputSource::FindSourceByType(sources, type);
    // The dual window flag is cleared before the main source is set to the one found for the
    // chosen type.
    sources->SetDualWindowFlag(0);
    sources->SetMainSource(source);
  }
  MediaScanStatus::Close(d);
}

// Also the activation slot of the close button, hence the unused second parameter. The inactivity
// timer is stopped first, so it can't go on running for a dialog that has ended; when the dialog
// isn't modal, stopping the timer is all that happens.
void MediaScanStatus::Close(XObject* self, XObject*) {
  MediaScanStatus* d = as_dialog(self);
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) kit_modal_end(d);
}
