// The full-screen photo viewer, its floating icons and its error box (photo_viewer.h).
#include "tvapp/gui/multimedia/photo_viewer.h"

#include <cstdio>
#include <map>

#include "multimedia_skin.h"
#include "multimedia_texts.h"
#include "photo_skin.h"
#include "photo_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "viewer_texts.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::ErrorMessage;
using MultiMedia::FloatIndicator;
using MultiMedia::FullScreenViewer;
using MultiMedia::MediaSettingsClass;

namespace {

FullScreenViewer* as_viewer(XObject* self) { return static_cast<FullScreenViewer*>(self); }
void trace(const char* what, int32_t value = 0) {
  gui_console("trace: full-screen viewer: %s %d\n", what, static_cast<int>(value));
}
// Accepts null and a view that is already out of its group, so closing paths that overlap can each
// call it.
void remove_view(Core::View* v) {
  if (v && v->parent) kit_group_remove(v);
}
// False while ShuffleRef is unbound. neighbour() uses this form, so without a binding the library
// is asked for the next photo with random 0.
bool shuffle_on(const FullScreenViewer* v) { return kit_ref_bound(v->ShuffleRef) && kit_ref_get(v->ShuffleRef); }
// True while ShuffleRef is unbound, the opposite of shuffle_on(). Swapping the two changes which
// branch the slide show takes when nothing is bound.
bool shuffle_or_unbound(const FullScreenViewer* v) {
  return !kit_ref_bound(v->ShuffleRef) || kit_ref_get(v->ShuffleRef);
}
bool repeat_on(const FullScreenViewer* v) { return kit_ref_bound(v->RepeatRef) && kit_ref_get(v->RepeatRef); }
// Pairs the viewer with its getter and setter. Assigning CurrentPhoto directly does not go through
// this reference, so code that does so must call notify_current() itself if holders of the
// reference are to hear of it.
KitIntRef current_ref(FullScreenViewer* v) {
  return {v, FullScreenViewer::GetCurrentPhoto, FullScreenViewer::SetCurrentPhoto};
}
void notify_current(FullScreenViewer* v) { kit_ref_notify(current_ref(v)); }

// A new random order: the photos shown are counted from here (photos viewed before the show do not bring its
// next shuffle forward).
void shuffle(FullScreenViewer* v) {
  // Reset before the library call, so the count starts again at 0 even when shuffling fails; the
  // failure is only logged.
  v->ShownCount = 0;
  if (const int32_t r = TMW_ShufflePhotos(); r != 0)
    gui_console("TMW_ShufflePhotos returned error %d\n", static_cast<int>(r));
}

// Arms the slide timer at the interval the speed text selects.
void arm_slide_timer(FullScreenViewer* v) {
  // Without a bound speed the timer is left untouched, and the show does not move on by itself.
  if (!kit_ref_bound(v->SpeedRef)) return;
  Core::String* speed = kit_ref_get(v->SpeedRef);
  // A speed text that matches neither the short nor the long one keeps the delay the timer already
  // holds.
  int32_t delay = v->SlideTimer->begin;
  if (kit_string_equal(speed, MediaSettings_Text(kMultimediaTexts_SPEED_SHORT))) {
    delay = v->ShortInterval;
  } else if (kit_string_equal(speed, MediaSettings_Text(kMultimediaTexts_SPEED_LONG))) {
    delay = v->LongInterval;
  }
  kit_timer_set(v->SlideTimer, delay, 0);
  kit_timer_enable(v->SlideTimer, 1);
  kit_timer_restart(v->SlideTimer);
}

// The indicator starts hidden, which agrees with a ZoomLevel and LeftOut of 0; the setters show it
// only when their value changes. The bounds are set before the icon because SetIcon centres on the
// current size.
FloatIndicator* new_indicator(Core::Group* owner, const KitRect& r, const Resources::Bitmap* icon) {
  auto* f = static_cast<FloatIndicator*>(kit_new(&MultiMedia::FloatIndicatorClass, owner));
  if (!f) return nullptr;
  kit_set_bounds(f, r);
  f->SetIcon(icon);
  kit_view_show(f, 0);
  return f;
}

// Places the edit dialog beside the open information floater.
void place_beside_floater(FullScreenViewer* v, Core::View* dialog) {
  MultiMedia::PhotoInfoFloater* f = v->InfoFloater;
  auto* d = static_cast<SkinBin::DialogBox*>(dialog);
  const int32_t w = kit_view_width(d), h = kit_view_height(d);
  // The dialog's right edge lands at x1 + ContentInset + Margin, so it overlaps the floater by
  // those two amounts. With w 300, inset 10, margin 5 and x1 600, x is 600 - 285 = 315 and the
  // right edge is 615. InfoFloater must be set before this is called.
  const int32_t x = f->bounds.x1 - (w - d->ContentInset - f->Margin);
  const int32_t y = f->bounds.y1;
  kit_set_bounds(d, {x, y, x + w, y + h});
}
void place_right(Core::View* view) {
  const int32_t w = kit_view_width(view), h = kit_view_height(view);
  // Keeps the right edge at 928 whatever the width: a view 300 wide spans 628 to 928.
  kit_set_bounds(view, {928 - w, 90, 928, 90 + h});
}

// ---- FloatIndicator ------------------------------------------------------------------------------

void centre_icon(FloatIndicator* f) {
  // A resize can come before the first SetIcon, when there is no bitmap to measure.
  if (!f->Icon) return;
  const int32_t iw = kit_view_width(f->Image), ih = kit_view_height(f->Image);
  const int32_t x = (kit_view_width(f) - static_cast<int32_t>(f->Icon->width)) / 2;
  const int32_t y = (kit_view_height(f) - static_cast<int32_t>(f->Icon->height)) / 2;
  // Only the position changes here; the image keeps the size SetIcon gave it. In a view 78 wide,
  // an icon 40 wide starts at (78 - 40) / 2 = 19.
  kit_set_bounds(f->Image, {x, y, x + iw, y + ih});
}

}  // namespace

void FloatIndicator::Init(XObject* self) {
  auto* f = static_cast<FloatIndicator*>(self);
  kit_set_bounds(f, {0, 0, 96, 78});
  f->OnSetBitmap(&kSkinFloaterFrame);
  f->Image = kit_image(f, {30, 10, 78, 58}, &kPhotoIconZoomIn);
}
void FloatIndicator::Mark(XObject* self) { kit_mark(static_cast<FloatIndicator*>(self)->Image); }
void FloatIndicator::SetBounds(XObject* self, const KitRect* bounds) {
  auto* f = static_cast<FloatIndicator*>(self);
  // The parent class applies the new bounds first, because centre_icon reads the resulting width
  // and height.
  SkinBin::HelpFloaterClass.SetBounds(self, bounds);
  centre_icon(f);
}

// ---- ErrorMessage --------------------------------------------------------------------------------

void ErrorMessage::Init(XObject* self) {
  auto* e = static_cast<ErrorMessage*>(self);
  // -1 stands for no photo until SetPhoto is called.
  e->PhotoId = -1;
  e->Frame = kit_frame_view(e, {0, 0, 660, 60}, &kSkinDialogFrame);
  e->Frame->Opacity = 240;
  // The text given here is a placeholder that SetPhoto replaces with the photo's path; the message
  // line above it keeps its text.
  e->PathLine = kit_text_view(e, {10, 30, 650, 50}, &kSkinBook20, Viewer_Text(kViewerTexts_ERROR_PATH_0));
  kit_text_set_colour(e->PathLine, 0xFF969696);
  e->MessageLine = kit_text_view(e, {10, 10, 650, 30}, &kSkinBook20, Viewer_Text(kViewerTexts_DECODE_ERROR_0));
  kit_text_set_colour(e->MessageLine, 0xFF00C2FF);
  kit_set_bounds(e, {0, 0, 660, 60});
}
void ErrorMessage::Mark(XObject* self) {
  auto* e = static_cast<ErrorMessage*>(self);
  kit_mark(e->Frame);
  kit_mark(e->PathLine);
  kit_mark(e->MessageLine);
}

// ---- The viewer ----------------------------------------------------------------------------------

void FullScreenViewer::Init(XObject* self) {
  FullScreenViewer* v = as_viewer(self);
  v->SlideTimer = kit_timer(v, MultiMedia::kViewerFirstInterval, 0, kit_slot(v, FullScreenViewer::OnSlideTimer));
  v->DecodeTimer = kit_timer(v, MultiMedia::kDecodePollMs, 0, kit_slot(v, FullScreenViewer::OnDecodePoll));
  v->ZoomIndicator = new_indicator(v, {750, 19, 828, 97}, &kPhotoIconZoomIn);
  v->LeftOutIndicator = new_indicator(v, {672, 20, 750, 98}, &kPhotoLeftOut);
  kit_set_bounds(v, {0, 0, 960, 540});
  v->StartPhoto = -1;
  // RenderingPhoto is the photo last asked of the renderer, while CurrentPhoto is the one the
  // viewer has settled on. They differ while a new photo is on its way or after it failed; -1
  // means none in both.
  v->RenderingPhoto = -1;
  v->CurrentPhoto = -1;
  v->ShortInterval = MultiMedia::kViewerShortInterval;
  v->LongInterval = MultiMedia::kViewerLongInterval;
  v->MediaType = 0;
}
void FullScreenViewer::Done(XObject* self) {
  FullScreenViewer* v = as_viewer(self);
  // The timers go off before the fields are cleared, so no tick finds a viewer that is half taken
  // down.
  kit_timer_enable(v->SlideTimer, 0);
  kit_timer_enable(v->DecodeTimer, 0);
  v->SpeedRef = {};
  v->ShuffleRef = {};
  v->RepeatRef = {};
  v->CloseSlot = {};
  v->MusicSlot = {};
  v->Browser = nullptr;
  v->EditDialog = nullptr;
  v->InfoFloater = nullptr;
  v->ErrorBox = nullptr;
  v->TransportIndicator = nullptr;
}
// Marks the objects the viewer refers to, including the receivers inside its slots and the bound
// references. A new field that holds an object has to be added here too.
void FullScreenViewer::Mark(XObject* self) {
  FullScreenViewer* v = as_viewer(self);
  for (XObject* o :
       {static_cast<XObject*>(v->EditDialog), static_cast<XObject*>(v->SlideTimer), static_cast<XObject*>(v->Browser),
        static_cast<XObject*>(v->DecodeTimer), static_cast<XObject*>(v->InfoFloater),
        static_cast<XObject*>(v->ErrorBox), static_cast<XObject*>(v->TransportIndicator),
        static_cast<XObject*>(v->ZoomIndicator), static_cast<XObject*>(v->LeftOutIndicator)})
    kit_mark(o);
  kit_mark(v->CloseSlot.receiver);
  kit_mark(v->MusicSlot.receiver);
  kit_ref_mark(v->SpeedRef);
  kit_ref_mark(v->ShuffleRef);
  kit_ref_mark(v->RepeatRef);
}

namespace {

void next_by_key(FullScreenViewer* v, bool forward) {
  // Steps from the photo being rendered when there is one, so quick presses add up: with A shown,
  // two presses of Next ask for B and then for the photo after B, even if B has not arrived yet.
  const int32_t from = v->RenderingPhoto != -1 ? v->RenderingPhoto : v->CurrentPhoto;
  trace(forward ? "next from" : "previous from", from);
  // When no neighbour is found this becomes -1, RenderPhoto does nothing, and the next press
  // starts from CurrentPhoto again.
  v->RenderingPhoto = forward ? v->GetNextPhoto(from, true) : v->GetPrevPhoto(from, true);
  trace("now rendering", v->RenderingPhoto);
  v->RenderPhoto(v->RenderingPhoto);
}

// Lets Play and Pause act on the music as well, but only while the setting for photos with music
// is on. The player's answer is dropped, as the viewer has already handled the key.
void forward_to_music(FullScreenViewer* v, XObject* event) {
  if (!MediaSettingsClass::GetPhotosWithMusic(MediaSettingsClass::Get())) return;
  if (v->Browser && v->Browser->Player) kit_handle(v->Browser->Player, event);
}

// Returns 0, meaning not handled, when there is no browser.
int32_t to_browser(FullScreenViewer* v, XObject* event) { return v->Browser ? kit_handle(v->Browser, event) : 0; }

// Receives the outcome of RenderPhoto. Status 0 settles the photo as current and, in a slide show,
// arms the timer for the next one. Status 23 brings up the error box. In a slide show a failure
// moves straight on to the next photo, except for status 24, which leaves the show where it is.
void on_photo_rendered(FullScreenViewer* v, const Events::PhotoRenderedEvent* e) {
  const int32_t photo = static_cast<int32_t>(e->Photo);
  const uint32_t code = e->Status;
  trace("photo rendered", photo);
  TMW_SetPictureMute(0, 0);
  // A failure with the medium gone closes the viewer instead of showing an error or trying the
  // next photo.
  if (code != 0 && v->Browser && !v->Browser->IsMediaPresent()) {
    v->Exit();
    return;
  }
  // If a photo other than the current one failed, RenderingPhoto keeps its id, so the next key
  // press steps on past the failed photo rather than back onto it.
  if (photo == v->CurrentPhoto && code != 0) v->RenderingPhoto = -1;
  if (code == 23) {
    // One box serves consecutive failures and only its path changes; the next photo that renders
    // removes it.
    if (!v->ErrorBox) {
      v->ErrorBox = static_cast<ErrorMessage*>(kit_new(&MultiMedia::ErrorMessageClass, v));
      if (v->ErrorBox) kit_set_bounds(v->ErrorBox, MultiMedia::kErrorBoxBounds);
    }
    if (v->ErrorBox) v->ErrorBox->SetPhoto(photo);
    kit_timer_enable(v->DecodeTimer, 0);
  }
  if (code == 0) {
    kit_timer_enable(v->DecodeTimer, 0);
    // Equal when the photo was chosen through SetCurrentPhoto, which has already notified; this
    // avoids telling the listeners twice.
    if (photo != v->CurrentPhoto) {
      v->CurrentPhoto = photo;
      notify_current(v);
    }
    // GetZoomLevel asks about CurrentPhoto, so this has to follow the update above.
    v->SetZoomLevel(v->GetZoomLevel());
    if (v->ErrorBox) {
      remove_view(v->ErrorBox);
      v->ErrorBox = nullptr;
    }
    ++v->ShownCount;
    if (v->InfoFloater) {
      // The first call closes the floater and the second opens a new one filled for the new photo.
      // The calls must stay paired, or the floater would end up closed.
      v->ToggleInfo(v->CurrentPhoto);
      v->ToggleInfo(v->CurrentPhoto);
    }
  }
  if (!v->SlideShowOn) return;
  if (code == 0) {
    arm_slide_timer(v);
  } else if (code != 24) {
    trace("slide show moves on past", photo);
    // The failed photo becomes current because OnSlideTimer steps from CurrentPhoto. If A is
    // current and B fails, stepping from A would ask for B again.
    v->CurrentPhoto = photo;
    notify_current(v);
    ++v->ShownCount;
    FullScreenViewer::OnSlideTimer(v, nullptr);
  }
}

}  // namespace

// Returns 1 for what the viewer consumes. Keys it has no use for go to the browser, and other
// unknown events go to the parent form.
int32_t FullScreenViewer::HandleEvent(XObject* self, XObject* event) {
  FullScreenViewer* v = as_viewer(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      case kKeyEnter:
        if (v->MediaType == kMediaTypePhotos) {
          v->OpenEditDialog();
        } else {
          v->Exit();
        }
        return 1;
      case kKeyUp:
      case kKeyRight:
      case kKeyNext: next_by_key(v, true); return 1;
      case kKeyDown:
      case kKeyLeft:
      case kKeyPrev: next_by_key(v, false); return 1;
      case kKeyDigit0: TMW_PanPhoto(0, v->CurrentPhoto, 1); return 1;
      case kKeyClear:
      case kKeyStop: v->Exit(); return 1;
      case kKeyPlay:
        // While the show is already running, Play only reaches the music player.
        if (!v->SlideShowOn) {
          v->Play(true);
          v->ShowTransportIndicator();
          if (MultiMedia::TransportCommandIndicator* t = v->TransportIndicator) {
            t->SetIcon(&kMediaIconPlay);
            t->SetAutoHide(1);
          }
        }
        forward_to_music(v, event);
        return 1;
      case kKeyPause:
        v->ShowTransportIndicator();
        if (MultiMedia::TransportCommandIndicator* t = v->TransportIndicator) {
          t->SetIcon(&kMediaIconPause);
          // The pause icon stays up, whereas the play icon hides by itself.
          t->SetAutoHide(0);
        }
        // Close stops rendering and decode polling but leaves the viewer on screen; only Exit
        // raises CloseSlot.
        v->Close();
        if (v->SlideShowOn) v->SetSlideShow(false);
        forward_to_music(v, event);
        return 1;
      case kKeyTv: {
        trace("TV key");
        // The viewer closes first, and then the browser gets the same key. to_browser reads
        // Browser after the exit, so the result is 0 if closing has cleared it.
        v->Exit();
        trace("TV key to the browser");
        return to_browser(v, event);
      }
      case kKeyInfo: v->ToggleInfo(v->CurrentPhoto); return 1;
      default: return to_browser(v, event);
    }
  }
  if (auto* e = kit_as<Events::PhotoRenderedEvent>(event, Events::PhotoRenderedEventClass)) {
    on_photo_rendered(v, e);
    return 1;
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    trace("medium removed");
    v->Exit();
    return 1;
  }
  if (kit_is(event, &Events::MultipleMediaDetectedEventClass)) {
    trace("multiple media");
    return 1;
  }
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) return to_browser(v, event);
  // The end of playback stops the show but does not leave the viewer.
  if (kit_is(event, &Events::MediaPlayDoneEventClass)) {
    v->Close();
    v->SetSlideShow(false);
    return 1;
  }
  // Consumed here so that scan events do not reach the parent form.
  if (kit_is(event, &Events::MediaScanProgressEventClass) || kit_is(event, &Events::MediaScanDoneEventClass)) return 1;
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace MultiMedia {

SkinBin::HelpFloaterKitClass FloatIndicatorClass =
    widget_class<SkinBin::HelpFloaterKitClass>("MultiMedia::FloatIndicator", &SkinBin::HelpFloaterClass,
                                               sizeof(FloatIndicator), [](SkinBin::HelpFloaterKitClass& c) {
                                                 c.Init = FloatIndicator::Init;
                                                 c.Mark = FloatIndicator::Mark;
                                                 c.SetBounds = FloatIndicator::SetBounds;
                                               });

KeyRouters::KeyRoutingFormKitClass ErrorMessageClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::ErrorMessage", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(ErrorMessage), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = ErrorMessage::Init;
                                                       c.Mark = ErrorMessage::Mark;
                                                     });

KeyRouters::KeyRoutingFormKitClass FullScreenViewerClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::FullScreenViewer", &KeyRouters::KeyRoutingFormClass, sizeof(FullScreenViewer),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = FullScreenViewer::Init;
      c.Done = FullScreenViewer::Done;
      c.Mark = FullScreenViewer::Mark;
      c.HandleEvent = FullScreenViewer::HandleEvent;
    });

}  // namespace MultiMedia

// Each text takes three consecutive ids, starting at the one passed in, and kit_lang_text chooses
// among them. The entry is built on first use and kept for the life of the program. Pass only the
// first id of a group: with id 6 the group is 6, 7 and 8.
Core::String* Viewer_Text(uint32_t first) {
  static std::map<uint32_t, KitLangText> texts;
  auto [at, made] = texts.try_emplace(first);
  if (made) at->second = KitLangText{{{&kViewerTexts, first}, {&kViewerTexts, first + 1}, {&kViewerTexts, first + 2}}};
  return kit_lang_text(at->second);
}

// ---- FloatIndicator and ErrorMessage -------------------------------------------------------------

void FloatIndicator::SetIcon(const Resources::Bitmap* icon) {
  if (icon == Icon) return;
  Icon = icon;
  kit_image_set(Image, icon);
  // A null icon clears the image and leaves its bounds alone.
  if (!icon) return;
  const int32_t w = static_cast<int32_t>(icon->width), h = static_cast<int32_t>(icon->height);
  const int32_t x = (kit_view_width(this) - w) / 2, y = (kit_view_height(this) - h) / 2;
  // Takes the size from the bitmap, not from the previous image: a 48 by 48 icon in a 78 by 78
  // view gets the bounds 15, 15, 63, 63.
  kit_set_bounds(Image, {x, y, x + w, y + h});
}

void ErrorMessage::SetPhoto(int32_t id) {
  PhotoId = id;
  // This object is made only to look up the path. If it cannot be made, or has no path, the line
  // keeps its previous text although PhotoId has changed.
  auto* info = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
  if (!info) return;
  info->Load(id);
  if (info->DisplayPath) kit_text_set(PathLine, info->DisplayPath);
}

// ---- The viewer's operations ---------------------------------------------------------------------

MultiMedia::FullScreenViewer* FullScreenViewer::Of(XObject* view) {
  return kit_as<FullScreenViewer>(view, MultiMedia::FullScreenViewerClass);
}

int32_t FullScreenViewer::GetCurrentPhoto(XObject* self) { return as_viewer(self)->CurrentPhoto; }

// The setter behind current_ref(). CurrentPhoto changes before the photo has been rendered, unlike
// a key press, where it changes once the result arrives. An id of -1 is stored and announced, but
// nothing is rendered.
void FullScreenViewer::SetCurrentPhoto(XObject* self, int32_t id) {
  FullScreenViewer* v = as_viewer(self);
  v->CurrentPhoto = id;
  v->RenderPhoto(id);
  notify_current(v);
}

// Only starts the work; the outcome comes back later as a PhotoRenderedEvent. An error returned by
// either library call is logged and the method carries on.
void FullScreenViewer::RenderPhoto(int32_t id) {
  if (id == -1) {
    trace("no photo to render");
    return;
  }
  gui_console("\nCalling TMW_RenderPhoto for photo %d\n", static_cast<int>(id));
  if (const int32_t r = TMW_RenderPhoto(0, id); r != 0) {
    gui_console("\nTMW_RenderPhoto for photo %d returned error code %d\n", static_cast<int>(id), static_cast<int>(r));
  }
  // Starts at 0 so that the left-out icon is hidden if the query fails without writing a value. A
  // value other than 0 means the photo is left out of the slide show.
  int32_t member = 0;
  if (const int32_t r = TMW_GetSlideShowMembership(id, &member); r != 0) {
    gui_console("TMW_GetSlideShowMembership called with %d returned error code %d\n", static_cast<int>(id),
                static_cast<int>(r));
  }
  // Must be set before the poll below, which asks about RenderingPhoto.
  RenderingPhoto = id;
  SetLeftOut(member != 0);
  FullScreenViewer::OnDecodePoll(this, nullptr);
  // Enabled whatever the first poll found, so at least one more tick follows; that tick stops the
  // timer if decoding is done. Play reads this timer's state to tell whether a photo is still on
  // its way.
  kit_timer_enable(DecodeTimer, 1);
  kit_timer_restart(DecodeTimer);
}

void FullScreenViewer::OnDecodePoll(XObject* self, XObject*) {
  FullScreenViewer* v = as_viewer(self);
  // This starting value survives a query that writes nothing, and it then ends the polling just as
  // 100 does. A value such as 40 arms the timer for another tick.
  uint32_t percent = 0xFFFFFFFFu;
  const int32_t r = TMW_QueryDecodeProgress(v->RenderingPhoto, &percent);
  gui_console("TMW_QueryDecodeProgress called for photoid %d returned %d percent and result code %d\n",
              static_cast<int>(v->RenderingPhoto), static_cast<int>(percent), static_cast<int>(r));
  if (percent == 0xFFFFFFFFu || percent == 100) {
    kit_timer_enable(v->DecodeTimer, 0);
  } else {
    kit_timer_enable(v->DecodeTimer, 1);
    kit_timer_restart(v->DecodeTimer);
  }
}

namespace {

// The one place that asks the library for a neighbour. A from of -1 asks for the start of the
// order, and a result of -1 means there is no such photo or the call failed.
int32_t neighbour(FullScreenViewer* v, int32_t from, bool wrap, bool forward) {
  // Left-out photos are skipped only during a slide show, so outside it the keys still reach them.
  // ShowAllPhotos lifts the skipping when nothing else would remain.
  const uint32_t skip = v->SlideShowOn && !v->ShowAllPhotos ? 1 : 0;
  const uint32_t random = shuffle_on(v) ? 1 : 0;
  int32_t out = -1;
  int32_t r = 0;
  if (forward) {
    gui_console("\nCalling TMW_GetNextPhoto with current photo %d wraparound is %d\n", static_cast<int>(from),
                wrap ? 1 : 0);
    r = TMW_GetNextPhoto(from, &out, 0, skip, random, wrap ? 1 : 0);
  } else {
    gui_console("\nCalling TMW_GetPrevPhoto with current photo %d\n", static_cast<int>(from));
    r = TMW_GetPrevPhoto(from, &out, 0, skip, random, wrap ? 1 : 0);
  }
  const char* name = forward ? "TMW_GetNextPhoto" : "TMW_GetPrevPhoto";
  if (r != 0) {
    gui_console("\n%s called with parameter %d returned error code %d\n", name, static_cast<int>(from),
                static_cast<int>(r));
    return -1;
  }
  gui_console("\n%s called with parameter %d returned photoid %d\n", name, static_cast<int>(from),
              static_cast<int>(out));
  return out;
}

}  // namespace

int32_t FullScreenViewer::GetNextPhoto(int32_t from, bool wrap) { return neighbour(this, from, wrap, true); }
int32_t FullScreenViewer::GetPrevPhoto(int32_t from, bool wrap) { return neighbour(this, from, wrap, false); }

// Reports 0 on failure, which hides the zoom icon. The pan offsets are required by the call but
// not used.
int32_t FullScreenViewer::GetZoomLevel() {
  gui_console("Calling TMW_GetZoomPanSettings with photoid = %d\n", static_cast<int>(CurrentPhoto));
  uint8_t zoom = 0;
  int16_t x = 0, y = 0;
  if (const int32_t r = TMW_GetZoomPanSettings(CurrentPhoto, &zoom, &x, &y); r != 0) {
    gui_console("TMW_GetZoomPanSettings called with photoid = %d returned error code %d\n",
                static_cast<int>(CurrentPhoto), static_cast<int>(r));
    return 0;
  }
  return zoom;
}

void FullScreenViewer::SetZoomLevel(int32_t level) {
  if (level == ZoomLevel) return;
  ZoomLevel = level;
  kit_view_show(ZoomIndicator, level != 0);
}

void FullScreenViewer::SetLeftOut(bool left_out) {
  if ((LeftOut != 0) == left_out) return;
  LeftOut = left_out ? 1 : 0;
  kit_view_show(LeftOutIndicator, LeftOut);
}

// Starts or stops the show. Stopping keeps StartPhoto and CurrentPhoto, so a later start goes on
// from CurrentPhoto, or with a new shuffle, instead of asking the browser again.
void FullScreenViewer::SetSlideShow(bool on) {
  // Set before the searches below, because neighbour() skips left-out photos only while this is
  // on.
  SlideShowOn = on ? 1 : 0;
  if (!on) {
    trace("slide show off");
    if (SlideTimer->enabled) {
      kit_timer_enable(SlideTimer, 0);
      trace("slide timer stopped");
    }
    ShowAllPhotos = 0;
    return;
  }
  trace("slide show on");
  // A trial search from the start: finding nothing with skipping on means there is no photo left
  // to show.
  if (GetNextPhoto(-1, false) == -1) {
    ShowAllPhotos = 1;
    trace("every photo is left out: all are shown");
  }
  int32_t next = -1;
  if (StartPhoto == -1) {
    int32_t start = -1;
    if (Browser && Browser->Position != -1) {
      start = Browser->Position;
      CurrentPhoto = start;
      DdmPhotoRecord record{};
      // A nonzero slideshow field marks a photo that is left out, so the show starts at the one
      // after it. The search does not wrap and can give -1 when the photos that follow are left
      // out too.
      if (TMW_GetPhotoInfo(start, &record) == 0 && record.slideshow != 0) {
        start = GetNextPhoto(start, false);
      }
    } else {
      start = GetNextPhoto(-1, false);
    }
    CurrentPhoto = StartPhoto = start;
    if (shuffle_on(this)) {
      shuffle(this);
      // A shuffled show opens with the first photo of the new order; StartPhoto then only records
      // that a start has been made.
      next = GetNextPhoto(-1, false);
    } else {
      // After Play the show moves on to the following photo; otherwise it opens with the start
      // photo itself.
      next = PlayRequested ? GetNextPhoto(start, true) : start;
    }
  } else if (shuffle_or_unbound(this)) {
    shuffle(this);
    next = GetNextPhoto(-1, false);
  } else {
    next = GetNextPhoto(CurrentPhoto, true);
  }
  if (next >= 0) {
    RenderPhoto(next);
  } else {
    // With nothing to render, no rendered event will come to arm the timer, so it is armed here
    // and OnSlideTimer decides. If start came out as -1, that tick searches from -1, the beginning
    // of the order.
    arm_slide_timer(this);
  }
}

void FullScreenViewer::Play(bool on) {
  PlayRequested = on ? 1 : 0;
  if (!on) {
    SetSlideShow(false);
    return;
  }
  if (SlideShowOn) return;
  // A photo is still being decoded, so only the flag is set. When that photo arrives,
  // on_photo_rendered sees the flag and arms the slide timer; SetSlideShow would request another
  // photo over it.
  if (DecodeTimer->enabled) {
    SlideShowOn = 1;
    if (shuffle_on(this)) shuffle(this);
  } else {
    SetSlideShow(true);
  }
  // Reached only when a show has just been started, not when it was already running or is being
  // stopped.
  kit_raise(MusicSlot, this);
}

// Picks the next photo, or ends the show when there is none. It runs from the timer and also
// directly from on_photo_rendered after a failure, so it must not rely on a sender.
void FullScreenViewer::OnSlideTimer(XObject* self, XObject*) {
  FullScreenViewer* v = as_viewer(self);
  if (!v->SlideShowOn) return;
  int32_t next = -1;
  if (!shuffle_or_unbound(v)) {
    // In list order the repeat setting is simply the wrap flag: without repeat, the last photo
    // gives -1 and the show ends.
    next = v->GetNextPhoto(v->CurrentPhoto, repeat_on(v));
  } else if (repeat_on(v) && v->ShownCount >= v->PhotoCount) {
    shuffle(v);
    next = v->GetNextPhoto(-1, true);
  } else {
    next = v->GetNextPhoto(v->CurrentPhoto, false);
    // Left-out photos keep the count below the list's: with repeat the end of the shuffled order shuffles
    // again too, rather than ending the show.
    if (next < 0 && repeat_on(v)) {
      trace("end of the shuffled order: shuffled again");
      shuffle(v);
      next = v->GetNextPhoto(-1, true);
    }
  }
  if (next >= 0) {
    v->RenderPhoto(next);
    v->RenderingPhoto = next;
    return;
  }
  trace("the slide show is over");
  v->ShownCount = 0;
  v->SetSlideShow(false);
  Structures::InputSource* src = v->Browser && v->Browser->Owner ? &v->Browser->Owner->navigator->Sources : nullptr;
  // For the photo source the end of the show is broadcast, so that listeners other than the viewer
  // can react; otherwise rendering is stopped directly.
  if (src && src->GetMainSourceType() == MultiMedia::kPhotoSourceType) {
    XObject* done = kit_new(&Events::MediaPlayDoneEventClass, nullptr);
    if (done) kit_broadcast(v->Browser, done);
  } else {
    v->Close();
  }
  // The first photo again, without telling the browser: it shows its last position.
  v->CurrentPhoto = v->GetNextPhoto(-1, true);
  v->Exit();
  // Cleared last, so that the next key press steps from CurrentPhoto and not from the last slide.
  v->RenderingPhoto = -1;
}

void FullScreenViewer::Close() {
  gui_console("Calling TMW_StopRenderPhoto before exiting full-screen view\n");
  if (const int32_t r = TMW_StopRenderPhoto(0); r != 0) {
    gui_console("TMW_StopRenderPhoto returned error %d\n", static_cast<int>(r));
  }
  kit_timer_enable(DecodeTimer, 0);
}

// CloseSlot is raised last, so its receiver finds the show, the decode polling and the rendering
// already stopped.
void FullScreenViewer::Exit() {
  trace("exit");
  if (EditDialog && EditDialog->modal) kit_modal_end(EditDialog);
  if (SlideShowOn) SetSlideShow(false);
  if (DecodeTimer->enabled) kit_timer_enable(DecodeTimer, 0);
  trace("exit: stop rendering");
  Close();
  trace("exit: closed");
  kit_raise(CloseSlot, this);
}

void FullScreenViewer::ShowTransportIndicator() {
  // An indicator already on screen is reused, and the caller just gives it a new icon. Callers
  // must still check the field, which stays null if creation fails.
  if (TransportIndicator) return;
  auto* t = static_cast<MultiMedia::TransportCommandIndicator*>(
      kit_new(&MultiMedia::TransportCommandIndicatorClass, nullptr));
  if (!t) return;
  t->ClosedSlot = kit_slot(this, FullScreenViewer::OnTransportIndicatorClosed);
  kit_group_add(this, t);
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  kit_set_bounds(t, {91, 19, 91 + w, 19 + h});
  TransportIndicator = t;
}

void FullScreenViewer::OnTransportIndicatorClosed(XObject* self, XObject*) {
  as_viewer(self)->TransportIndicator = nullptr;
}

void FullScreenViewer::OnInfoFloaterClosed(XObject* self, XObject* sender) {
  FullScreenViewer* v = as_viewer(self);
  // A floater that reports its closing after a newer one has opened must not clear the pointer to
  // the newer one.
  if (sender == v->InfoFloater) v->InfoFloater = nullptr;
}

void FullScreenViewer::ToggleInfo(int32_t id) {
  trace("information floater for", id);
  if (InfoFloater) {
    // Stopped so that the hide timer does not fire for a floater that has already been removed.
    kit_timer_enable(InfoFloater->HideTimer, 0);
    remove_view(InfoFloater);
    InfoFloater = nullptr;
    if (EditDialog) place_right(EditDialog);
    return;
  }
  auto* f = static_cast<MultiMedia::PhotoInfoFloater*>(kit_new(&MultiMedia::PhotoInfoFloaterClass, nullptr));
  if (!f) return;
  f->ClosedSlot = kit_slot(this, FullScreenViewer::OnInfoFloaterClosed);
  place_right(f);
  // Assigned after the floater is placed and before the dialog is moved, because
  // place_beside_floater reads the bounds through this field.
  InfoFloater = f;
  if (EditDialog) {
    place_beside_floater(this, EditDialog);
    // Just below the dialog, which stays where it is (moving it would end its modal state).
    if (Core::View* below = EditDialog->prev) {
      kit_group_insert_above(f, below);
    } else {
      kit_group_add(this, f);
    }
  } else {
    kit_group_add(this, f);
  }
  DdmPhotoRecord record{};
  const int32_t r = TMW_GetPhotoInfo(id, &record);
  // The stored position counts from 0 and the header from 1: position 4 of 12 photos shows 5 and
  // 12. A failed lookup gives -1 and therefore shows 0.
  const int32_t index = r == 0 ? static_cast<int32_t>(record.position) : -1;
  gui_console("TMW_GetPhotoInfo res is %d ,photoid is %d,index is %d\n", static_cast<int>(r), static_cast<int>(id),
              static_cast<int>(index));
  Core::String* sp = PhotoView_Fixed(kPhotoTexts_COUNT_SEPARATOR);
  Core::String* h = kit_string_concat(kit_string_int(index + 1), sp);
  h = kit_string_concat(kit_string_concat(h, PhotoView_Text(kPhotoTexts_OF_0)), sp);
  h = kit_string_concat(kit_string_concat(h, kit_string_int(PhotoCount)), PhotoView_Fixed(kPhotoTexts_CAPTION_CLOSE));
  f->SetHeader(h);
  f->Fill(id);
}

void FullScreenViewer::OpenEditDialog() {
  // Comes before the check for an open dialog, so the show stops in either case and the photo
  // being edited is not replaced by the next slide.
  if (SlideShowOn) SetSlideShow(false);
  if (EditDialog) return;
  auto* d =
      static_cast<MultiMedia::ModifyPhotoInFullScreen*>(kit_new(&MultiMedia::ModifyPhotoInFullScreenClass, nullptr));
  if (!d) return;
  EditDialog = d;
  d->PhotoId = CurrentPhoto;
  d->Viewer = this;
  if (InfoFloater) {
    place_beside_floater(this, d);
  } else {
    place_right(d);
  }
  d->closed = kit_slot(this, FullScreenViewer::OnChildClosed);
  // The dialog starts from the zoom and left-out state the viewer is showing. These values are
  // copied before it is added and made modal.
  d->ZoomLevel = ZoomLevel;
  d->Options2->SetZoomLevel(ZoomLevel);
  d->LeftOut = LeftOut;
  kit_group_add(this, d);
  kit_modal_begin(d);
}

void FullScreenViewer::OnChildClosed(XObject* self, XObject* sender) {
  FullScreenViewer* v = as_viewer(self);
  // remove_view does nothing if the view has already left its group, so this is harmless for a
  // child that removed itself.
  if (auto* view = kit_as<Core::View>(sender, Core::ViewClass)) remove_view(view);
  if (kit_is(sender, &SkinBin::DialogBoxClass)) v->EditDialog = nullptr;
}
