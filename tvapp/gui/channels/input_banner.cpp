// The input banner (input_banner.h).
#include "tvapp/gui/channels/input_banner.h"

#include <cstdio>

#include "channel_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace Guide {

namespace {

// Shows the current source with its label, its signal format and, when a second window is on, a
// line for that window, and closes on a time-out, a key or an acquired event. `Update` reads the
// source objects and fills the lines; key handling either closes the banner or opens a channel
// entry that takes over the digits. Closing is requested by posting `CloseSlot`, which ends in
// `Close`, where the timers stop and the helper views go. While the banner has the focus, a
// visible channel banner beside it is hidden and later brought back.
constexpr uint32_t kTypeComputer = 6, kTypeComponent = 5, kTypeHdmi = 9;
// The refresh rates of the computer timings' frame-rate codes 1 to 13; any larger code is 85 Hz.
constexpr int32_t kRates[] = {23, 24, 25, 29, 30, 50, 56, 59, 60, 67, 70, 72, 75};
constexpr int32_t kTopRate = 85;

InputBanner* as_banner(XObject* self) { return static_cast<InputBanner*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }

// `line` is used as a format string with `n` as its one argument; nothing is printed unless bit 0
// of the debug mask is set.
void trace(const char* line, int32_t n = 0) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:InputBanner: ");
  gui_console(line, static_cast<int>(n));
  gui_console(")\n");
}

Views::Text* line(InputBanner* b, const KitRect& r, uint32_t colour, const GenFontResource* font) {
  Views::Text* t = kit_text_view(b, r, font, kit_string(nullptr, 0));
  if (t) {
    kit_text_set_colour(t, colour);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

// The stored label of source n (0-based); empty without one.
Core::String* stored_label(int32_t n) {
  // Needs the root to be the main application's, with settings loaded and a value stored; if one
  // of these is missing the result is an empty string, not null.
  auto* root = kit_as<MainApp::Root>(kit_root(), MainApp::RootClass);
  Core::String* v = root && root->settings
                        ? PersistentData::PersistentData::GetValue(root->settings, dialogs::source_label_key(n))
                        : nullptr;
  return v ? v : kit_string(nullptr, 0);
}

// The second window's line: its channel (TV) or its input's label; empty when there is none.
Core::String* second_window(Structures::InputSource* sources) {
  // Unlike `stored_label`, this returns null when there is nothing to show; `Update` treats null
  // and an empty label alike.
  if (!sources->IsDualWindowOn()) return nullptr;
  const int32_t pip = sources->UpdatePIPSource();
  if (pip < 0) return nullptr;
  if (!sources->IsPIPSourceTV()) return stored_label(pip);
  CmChannelKey c{};
  if (TMW_GetCurrentChannel(1, &c) != 0 || c.major < 0) return nullptr;
  char s[32];
  // A negative minor means the channel has none: 4 with -2 reads "4", 10 with 1 reads "10.1".
  if (c.minor < 0) {
    std::snprintf(s, sizeof s, "%d", static_cast<int>(c.major));
  } else {
    std::snprintf(s, sizeof s, "%d.%d", static_cast<int>(c.major), static_cast<int>(c.minor));
  }
  return kit_string_c(s);
}

// The close is posted, not called, so the banner is not taken apart while it is still handling the
// event that asked for it.
void post_close(InputBanner* b) { kit_post(kit_slot(b, InputBanner::CloseSlot), b); }

// The first channel banner among the owner's children.
ChannelBanner::ChannelBanner* owners_channel_banner(InputBanner* b) {
  if (!b->parent) return nullptr;
  for (Core::View* v = b->parent->first; v; v = v->next)
    if (auto* c = kit_as<ChannelBanner::ChannelBanner>(v, ChannelBanner::ChannelBannerClass)) return c;
  return nullptr;
}

}  // namespace

// Computer signals, and component or HDMI ones flagged as PC, are described by size and rate: 1024
// by 768 with code 9 gives "1024X768@60Hz", and with code 0 "1024X768". Component and HDMI video
// uses the height, so 1080 with scan 1 gives "1080i". Other types are matched against known sizes.
// An unknown size, or a computer signal with width or height 0, gives an empty line.
Core::String* InputBanner_FormatLine(uint32_t type, uint32_t w, uint32_t h, uint32_t scan, uint32_t rate, uint32_t pc) {
  char s[40];
  s[0] = 0;
  // Scan value 1 alone counts as interlaced; any other value reads as progressive.
  const char* kind = scan == 1 ? "i" : "p";
  if (type == kTypeComputer || ((type == kTypeComponent || type == kTypeHdmi) && pc != 0)) {
    if (w != 0 && h != 0) {
      if (rate == 0) {
        std::snprintf(s, sizeof s, "%dX%d", static_cast<int>(w), static_cast<int>(h));
      } else {
        // Codes start at 1 and the table at 0: code 1 is 23 Hz, code 13 is 75 Hz, code 14 falls to
        // 85. Code 0 was dealt with above, so the index can't go below 0.
        const int32_t hz = rate <= 13 ? kRates[rate - 1] : kTopRate;
        std::snprintf(s, sizeof s, "%dX%d@%dHz", static_cast<int>(w), static_cast<int>(h), static_cast<int>(hz));
      }
    }
  } else if (type == kTypeComponent || type == kTypeHdmi) {
    std::snprintf(s, sizeof s, "%d%s", static_cast<int>(h), kind);
  } else if (w == 1920) {
    std::snprintf(s, sizeof s, "1080%s", kind);
  } else if (w == 1280 && h == 720) {
    std::snprintf(s, sizeof s, "720p");
  } else if (w == 720 && h == 576) {
    // Has to come before the next test, which accepts any width of 720 and would call this picture
    // 480.
    std::snprintf(s, sizeof s, "576%s", kind);
  } else if (w == 720 || h == 480) {
    // Either match is enough: 640 by 480 qualifies by its height, 720 by 400 by its width.
    std::snprintf(s, sizeof s, "480%s", kind);
  }
  return kit_string_c(s);
}

void InputBanner::Update() {
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (!sources) return;
  const int32_t main = sources->UpdateMainSource();
  // A negative source means there is none: the banner is hidden and its label emptied, but the
  // remaining lines and the size are still brought up to date.
  if (main < 0) {
    kit_view_show(this, 0);
    kit_text_set(SourceText, kit_string(nullptr, 0));
  } else {
    kit_text_set(SourceText, stored_label(main));
  }
  const uint32_t type = sources->GetMainSourceType();
  Core::String* format = kit_string(nullptr, 0);
  Structures::AcquiredStatus* status = Structures::AcquiredStatus::Shared();
  TMW_VIDEO_PROPERTIES p{};
  // While the status is not clear the video properties are not asked for, and the format line goes
  // blank instead of keeping the previous signal's text.
  if (!status->IsStatusClear(false)) {
    kit_trace(text(kChannelTexts_INPUT_STATUS_BUSY));
  } else if (TMW_GetVideoProperties(0, &p) == 0) {
    format = InputBanner_FormatLine(type, p.width, p.height, p.scan, p.frameRate, p.pcSignal);
  }
  kit_text_set(FormatText, format);
  Core::String* second = second_window(sources);
  const bool third = kit_string_length(second) > 0;
  if (third) kit_text_set(SecondText, kit_string_concat(second, text(kChannelTexts_INPUT_SECOND_WINDOW)));
  // Without a second window the old text stays in the view but is hidden; it is set afresh before
  // it shows again.
  kit_view_show(SecondText, third);
  const int32_t height = third ? kInputBannerSize.y2 : kInputBannerShortHeight;
  // The top left corner stays and only the bottom edge moves with the number of lines. The class's
  // `SetBounds` resizes the background along with it.
  kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x2, bounds.y1 + height});
  if (TimeBanner) TimeBanner->SetVisible(1);
}

// Stops every timer it knows of before letting go of the views, so none fires for a banner that is
// gone. The banner does not remove itself from its parent here: it either ends its modal state or
// posts `closed` with itself as sender.
void InputBanner::Close() {
  if (ChannelEntry::ChannelEntry* e = Entry) {
    // Cleared before the entry is removed, so a call that comes back into the banner meanwhile
    // finds no entry to close again.
    Entry = nullptr;
    kit_timer_enable(e->InactivityTimer, 0);
    if (e->parent) kit_group_remove(e);
  }
  kit_timer_enable(InactivityTimer, 0);
  if (TimeBanner) {
    kit_timer_enable(TimeBanner->RefreshTimer, 0);
    if (TimeBanner->parent) kit_group_remove(TimeBanner);
  }
  if (modal) {
    kit_modal_end(this);
  } else {
    kit_post(closed, this);
  }
}

void InputBanner::CloseSlot(XObject* self, XObject*) {
  InputBanner* b = as_banner(self);
  // Several closes may be queued, for example by two quick keys or a key and the time-out. The
  // first one that finds the banner attached does the work, and later ones stop here once it is
  // detached.
  if (!kit_alive(b) || !b->parent) return;  // closed already
  b->Close();
}

void InputBanner::OnEntryClosed(XObject* self, XObject* sender) {
  InputBanner* b = as_banner(self);
  // The sender is removed even if it is no longer the current entry; the banner's own reference is
  // dropped only when it matches. `Close` then finds no entry and goes on to the timers and the
  // time banner.
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) {
    if (v->parent) kit_group_remove(v);
  }
  if (sender == b->Entry) b->Entry = nullptr;
  if (kit_alive(b) && b->parent) b->Close();
}

void InputBanner::Init(XObject* self) {
  InputBanner* b = as_banner(self);
  b->Background = kit_frame_view(b, kInputBannerSize, &kSkinDialogPanel);
  if (b->Background) b->Background->Opacity = kInputBannerOpacity;
  b->SourceText = line(b, kInputSourceText, kInputLabelColour, &kSkinBold23);
  b->FormatText = line(b, kInputFormatText, kInputFormatColour, &kSkinBook20);
  b->SecondText = line(b, kInputSecondText, kInputLabelColour, &kSkinBook20);
  b->OnTimeoutSignal = kit_slot(b, InputBanner::CloseSlot);
  // Comes after the background exists, since `SetBounds` sizes the background only when there is
  // one.
  kit_set_bounds(b, kInputBannerSize);
  b->SetTimeout(kInputBannerTimeoutMs);
}

// The timer is stopped first, while the object is still whole; after that the references are
// dropped without removing the views, which is the work of `Close`.
void InputBanner::Done(XObject* self) {
  InputBanner* b = as_banner(self);
  kit_timer_enable(b->InactivityTimer, 0);
  b->Background = nullptr;
  b->SourceText = b->FormatText = b->SecondText = nullptr;
  b->TimeBanner = nullptr;
  b->Navigator = nullptr;
  b->Entry = nullptr;
  b->HiddenBanner = nullptr;
}

void InputBanner::Mark(XObject* self) {
  InputBanner* b = as_banner(self);
  for (XObject* o :
       {static_cast<XObject*>(b->Background), static_cast<XObject*>(b->SourceText),
        static_cast<XObject*>(b->FormatText), static_cast<XObject*>(b->SecondText),
        static_cast<XObject*>(b->TimeBanner), static_cast<XObject*>(b->Entry), static_cast<XObject*>(b->HiddenBanner)})
    kit_mark(o);
}

void InputBanner::SetBounds(XObject* self, const KitRect* r) {
  InputBanner* b = as_banner(self);
  kit_view_set_bounds(b, *r);
  // The background lies in the banner's own coordinates, hence the origin at 0: bounds of (100,
  // 50) to (400, 170) give it (0, 0) to (300, 120).
  if (b->Background) kit_view_set_bounds(b->Background, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

int32_t InputBanner::HandleEvent(XObject* self, XObject* event) {
  InputBanner* b = as_banner(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) {
    // A finished tuning or source change makes the banner out of date. The event is still passed
    // to the owner after the close is posted, so other views learn of it.
    if (kit_is(event, &::Events::ChannelAcquiredEventClass) || kit_is(event, &::Events::SourceAcquiredEventClass)) {
      trace("acquired: closing");
      auto* c = kit_as<::Events::ChannelAcquiredEvent>(event, ::Events::ChannelAcquiredEventClass);
      auto* s = kit_as<::Events::SourceAcquiredEvent>(event, ::Events::SourceAcquiredEventClass);
      // `s` is read only when `c` is null, and the test above then guarantees a source event.
      kit_trace_num(text(kChannelTexts_INPUT_ACQUIRED), c ? c->Channel.Major : static_cast<int32_t>(s->Source));
      post_close(b);
      return kit_pass_to_owner(self, event);
    }
    return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  }
  const uint16_t code = k->Code;
  switch (code) {
    case kKeyEnter:
    case kKeyGuide:
    case kKeyInfo:
      // While an entry is open these keys belong to it, so OK acts on the typed channel and does
      // not close the banner.
      if (b->Entry) return kit_handle(b->Entry, k);
      post_close(b);
      return 1;
    case kKeyChannelUp:
    case kKeyChannelDown:
    case kKeyVolumeUp:
    case kKeyVolumeDown:
    case kKeyLast:
    // These keys go to the dialog base without a close being posted here, so the banner can stay
    // up while volume or channel changes.
    case kKeyMute: return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
    default: break;
  }
  if (gui_key_is_digit(code) || code == kKeyDot) {
    if (b->Entry) return kit_handle(b->Entry, k);
    // A dot can't start a channel number; it is swallowed here and leaves the banner open.
    if (code == kKeyDot) return 1;
    auto* e = static_cast<::ChannelEntry::ChannelEntry*>(kit_new(&::ChannelEntry::ChannelEntryClass, nullptr));
    if (!e) return 1;
    kit_set_bounds(e, kInputEntryBounds);
    e->Navigator = b->Navigator;
    e->OnClosed = kit_slot(b, InputBanner::OnEntryClosed);
    // The entry hangs on the root, not on the banner, so removing the banner would not take it
    // along; `Close` and `OnEntryClosed` remove it explicitly.
    if (Core::Root* root = kit_root()) kit_group_add(root, e);
    // Stored before the first digit is handed over, so that if the entry closes during that call
    // `OnEntryClosed` recognises it.
    b->Entry = e;
    // From here the entry's own timer decides. When the entry closes, `OnEntryClosed` closes the
    // banner as well, so the stopped timer is not started again.
    kit_timer_enable(b->InactivityTimer, 0);
    kit_handle(e, k);
    return 1;
  }
  // Any other key closes the banner, together with an open entry, and still reaches the owner, so
  // one press both dismisses the banner and does its usual job.
  post_close(b);
  return kit_pass_to_owner(self, event);
}

int32_t InputBanner::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t handled = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  InputBanner* b = as_banner(self);
  if (focused) {
    ::ChannelBanner::ChannelBanner* c = owners_channel_banner(b);
    // A banner that was already hidden is not recorded, so losing the focus later does not bring
    // up one the viewer was not seeing.
    if (c && c->visible) {
      kit_view_show(c, 0);
      b->HiddenBanner = c;
      b->HidChannelBanner = 1;
    }
  } else if (b->HidChannelBanner) {
    b->HidChannelBanner = 0;
    // The hidden banner may have been removed or destroyed in the meantime; it is shown again only
    // while it is alive and still has a parent. The reference is dropped either way.
    if (b->HiddenBanner && kit_alive(b->HiddenBanner) && b->HiddenBanner->parent) kit_view_show(b->HiddenBanner, 1);
    b->HiddenBanner = nullptr;
  }
  return handled;
}

::DialogBox::DialogBoxKitClass InputBannerClass =
    widget_class<::DialogBox::DialogBoxKitClass>("Guide::InputBanner", &::DialogBox::DialogBoxClassClass,
                                                 sizeof(InputBanner), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = InputBanner::Init;
                                                   c.Done = InputBanner::Done;
                                                   c.Mark = InputBanner::Mark;
                                                   c.SetBounds = InputBanner::SetBounds;
                                                   c.HandleEvent = InputBanner::HandleEvent;
                                                   c.OnFocusChanged = InputBanner::OnFocusChanged;
                                                 });

}  // namespace Guide
