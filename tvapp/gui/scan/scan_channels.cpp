// The channel scan dialogs (scan_channels.h).
#include "tvapp/gui/scan/scan_channels.h"

#include <cstdio>

#include "gui_settings_texts.h"
#include "scan_texts.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace ScanChannels {

namespace {

constexpr uint32_t kSelectedColour = 0xFF8D835D, kFocusedColour = 0xFF00C2FF, kNormalColour = 0xFF6D6D6D;
constexpr uint32_t kLabelColour = 0xFFDDDDDD, kCountColour = 0xFFFFFFFF;
// Largest accepted setting, and also the bound that stops the digit loop in
// ScanChannels_RestoreScreenSaver from overflowing.
constexpr int32_t kMaxSaverMinutes = 30;
constexpr uint32_t kNoChannelStatus = 129;

ScanDialog* as_scan(XObject* self) { return static_cast<ScanDialog*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kScanTexts, id}); }
// The two dialogs share nearly all code here; this test picks the branch wherever they differ.
bool is_stb(const XObject* self) { return kit_is(self, &ScanChannelsSTBClass); }

// ---- parts ----

struct Layout {
  KitRect button;
  KitRect bar;
  // Indexed by the same text numbers as kFirst in make_parts, so the rectangles and the first
  // texts must keep the same order. The empty rectangle in kLayout belongs to the running label,
  // which that dialog does not create.
  std::array<KitRect, kTextCount> texts;
};

// The two counts are right aligned in views widened leftwards to their labels' ends and 24 pixels tall, from the
// looks' 10 x 20 (or 23): a count of any digits then stands whole in the 23-pixel face where the look ends it.
// clang-format off
constexpr Layout kLayout{{28, 320, 158, 366}, {25, 72, 160, 94},
                         {{{30, 101, 153, 124}, {30, 131, 98, 156}, {100, 132, 153, 156}, {30, 161, 98, 186},
                           {100, 162, 153, 186}, {442, 44, 491, 67}, {0, 0, 0, 0}}}};
constexpr Layout kLayoutSTB{{30, 320, 170, 350}, {25, 72, 180, 94},
                            {{{30, 130, 165, 150}, {30, 160, 98, 180}, {101, 160, 153, 184}, {30, 190, 100, 210},
                              {101, 190, 153, 214}, {442, 44, 491, 67}, {30, 100, 165, 120}}}};
// clang-format on

void abort_slot(XObject* self, XObject*);
void close_slot(XObject* self, XObject*);
void animate_slot(XObject* self, XObject*);

// Builds either dialog from its Init. Nothing is scanned yet: the scan starts when the dialog
// gains the focus, and Medium and KeepMap are filled in after construction.
void make_parts(ScanDialog* d, bool stb) {
  const Layout& g = stb ? kLayoutSTB : kLayout;
  // The dialog's message view is its help line: it shows the action button's help text (what the button does
  // while scanning and once the scan has ended), never the dialog look's placeholder.
  d->HelpLine = 1;
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {10, 314, 154, 368});
  d->ActionButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  d->List = static_cast<ScanListForm*>(kit_new(stb ? &ChannelScanListSTBClass : &ChannelScanListClass, d));
  d->Bar = static_cast<SkinBin::ProgressBar*>(kit_new(&SkinBin::ProgressBarClass, d));
  static constexpr uint32_t kFirst[kTextCount] = {
      kScanTexts_SCAN_HEADING,    kScanTexts_SCAN_DIGITAL,    kScanTexts_SCAN_COUNT_ZERO, kScanTexts_SCAN_ANALOGUE,
      kScanTexts_SCAN_COUNT_ZERO, kScanTexts_SCAN_LIST_LABEL, kScanTexts_SCAN_RUNNING};
  // Entries stay null for a label that is skipped or cannot be made, and show_running and
  // end_state test for that.
  d->Texts.fill(nullptr);
  for (int32_t t = 0; t < kTextCount; ++t) {
    if (t == kRunningLabel && !stb) continue;
    const bool count = t == kDigitalCount || t == kAnalogueCount;
    Views::Text* v =
        kit_text_view(d, g.texts[static_cast<size_t>(t)], count ? &kSkinBold23 : &kSkinBook20, text(kFirst[t]));
    if (!v) continue;
    kit_text_set_colour(v, count ? kCountColour : kLabelColour);
    if (count) kit_text_set_align(v, 2, 0);
    d->Texts[static_cast<size_t>(t)] = v;
  }
  // The analogue views are hidden rather than left out, so progress() can write both counts
  // without asking which dialog it serves.
  if (stb) {
    kit_view_show(d->Texts[kAnalogueLabel], 0);
    kit_view_show(d->Texts[kAnalogueCount], 0);
  }
  if (SkinBin::Button* b = d->ActionButton) {
    kit_set_bounds(b, g.button);
    b->SetCaption(text(kScanTexts_SCAN_ABORT));
    b->SetColorSelected(kSelectedColour);
    b->SetColorFocused(kFocusedColour);
    if (stb) {
      b->SetColorNormal(kNormalColour);
      b->SetCaptionInset(8);
      b->SetFrameNormal(&kSkinSubMenuFrame);
    }
    b->SetCaptionAlignment(1);
    b->SetFrameFocused(&kSkinRowFocusFrame);
    b->SetFrameSelected(&kSkinSubMenuFrame);
    b->Selected = 1;
    // The button starts out as the abort button; end_state later swaps its caption, help text and
    // slot to make it the close button.
    b->HelpText = text(kScanTexts_SCAN_HELP_ABORT);
    b->Navigator = d->Navigator;
    b->OnActivate = kit_slot(d, abort_slot);
  }
  if (d->List) {
    kit_set_bounds(d->List, kit_rect_move({0, 0, 350, 340}, 180, 44));
    d->List->Owner = d;
    // The cast gives both branches of the conditional a common pointer type, as the two class
    // objects have different types.
    d->List->OwnerClasses[0] = stb ? static_cast<const KitClass*>(&ScanChannelsSTBClass) : &ScanChannelsClass;
  }
  if (d->Bar) {
    kit_set_bounds(d->Bar, g.bar);
    d->Bar->OnSetFillBitmap(&kSkinProgressFill);
    d->Bar->OnSetTrackBitmap(&kSkinProgressTrack);
  }
  d->SetFrameVisible(0);
  d->SetTitle(text(kScanTexts_SCAN_TITLE));
  d->OnTimeoutSignal = kit_slot(d, close_slot);
  kit_set_bounds(d, {0, 0, 550, 400});
  // Focus is given after the button has its navigator, frames and slot, which a focus change may
  // use.
  if (d->ActionButton) kit_group_focus(d, d->ActionButton);
  // The list's first row took its focus frame and navigator when the list was made; the button has the focus.
  if (d->List) ::Button::hide_focus_companions(d->List->FocusFrame, d->List->Navigator);
  // Just the STB dialog gets this timer. In the other it stays null, which end_state takes as the
  // sign that there is no running label to stop.
  if (stb) {
    d->AnimationTimer = kit_timer(d, kAnimationMs, kAnimationMs, kit_slot(d, animate_slot));
    kit_timer_enable(d->AnimationTimer, 1);
  }
}

// ---- the class's operations ----

void close(ScanDialog* d) {
  if (is_stb(d)) {
    ::ScanChannels::ScanChannelsSTB::Close(d);
  } else {
    ::ScanChannels::ScanChannels::Close(d);
  }
}
// Asks for the abort and changes nothing in the dialog. Scanning and the button stay as they are
// until FullScanAbortedEvent reaches HandleEvent and scan_end runs.
void abort_scan(ScanDialog* d) {
  if (is_stb(d)) {
    ::ScanChannels::ScanChannelsSTB::AbortScan(d);
  } else {
    TMW_AbortChannelScan();
  }
}

void abort_slot(XObject* self, XObject*) { abort_scan(as_scan(self)); }
void close_slot(XObject* self, XObject*) { close(as_scan(self)); }

void show_running(ScanDialog* d, int32_t frame) {
  Views::Text* label = d->Texts[kRunningLabel];
  if (!label) return;
  Core::String* s = text(kScanTexts_SCAN_RUNNING);
  // Frames 0 to kAnimationFrames - 2 add the suffix with that number, and the last frame shows the
  // bare text. The suffix strings must therefore stay consecutive in the table, beginning with
  // SCAN_SUFFIX_0.
  if (frame >= 0 && frame < kAnimationFrames - 1)
    s = kit_string_concat(s, text(kScanTexts_SCAN_SUFFIX_0 + static_cast<uint32_t>(frame)));
  kit_text_set(label, s);
}

void animate_slot(XObject* self, XObject*) {
  ScanDialog* d = as_scan(self);
  show_running(d, d->AnimationFrame);
  // The frame is drawn first and advanced afterwards, so the stored value is the next one to show
  // and stays within 0 to kAnimationFrames - 1.
  d->AnimationFrame = (d->AnimationFrame + 1) % kAnimationFrames;
}

// Gives null when the dialog's parent is not a menu system; start() and OnFocusChanged then have
// no menu to hide or bring back.
MenuSystem::MenuSystem* menu_owner(ScanDialog* d) {
  return static_cast<MenuSystem::MenuSystem*>(kit_as<MenuSystem::MenuSystem>(d->parent, MenuSystem::MenuSystemClass));
}

void show_panes(MenuSystem::MenuSystem* m, int shown) {
  if (m->LeftPage) kit_view_show(m->LeftPage, shown);
  if (m->RightPage) kit_view_show(m->RightPage, shown);
}

// The end of the scanning state: steps 3 to 7 of the end of a scan.
void end_state(ScanDialog* d, bool completed) {
  // Ended() decides in keys() whether keys may close the dialog, so the state changes before the
  // button is offered for closing.
  d->Scanning = 0;
  if (SkinBin::Button* b = d->ActionButton) {
    // "Continue" appears under the same condition that makes scan_end skip the retune: a completed
    // scan with NoRetune set. An abort or a failed start shows "Close".
    b->SetCaption(text(completed && d->NoRetune ? kScanTexts_SCAN_CONTINUE : kScanTexts_SCAN_CLOSE));
    b->HelpText = text(kScanTexts_SCAN_HELP_END);
    // The help line follows the focused part, so it is refreshed at once just when that is this
    // button.
    if (b->focused) d->ShowHelpText(b->HelpText);
    b->OnActivate = kit_slot(d, close_slot);
    // Left now leads out: keys() closes an ended dialog when the focus cannot move further left.
    b->SetNavLeft(1);
  }
  ScanChannels_RestoreScreenSaver();
  // start() switched this timer off for the length of the scan. It is restarted as well so that
  // the wait counts from the end of the scan.
  kit_timer_enable(d->InactivityTimer, 1);
  kit_timer_restart(d->InactivityTimer);
  if (d->AnimationTimer) {
    // The running label stops and says that the scan is over.
    kit_timer_enable(d->AnimationTimer, 0);
    d->AnimationFrame = 0;
    if (Views::Text* label = d->Texts[kRunningLabel]) kit_text_set(label, text(kScanTexts_SCAN_DONE));
  }
}

// Runs each time the dialog gains the focus. It clears the menu out of the way, requests the scan
// and holds off both the inactivity close and the screen saver while it lasts.
void start(ScanDialog* d) {
  if (MenuSystem::MenuSystem* m = menu_owner(d)) {
    if (is_stb(d)) {
      MenuSystem::MenuSystem::ShowFrame(m, 0);
    } else {
      show_panes(m, 0);
    }
  } else if (d->ActionButton) {
    d->ActionButton->HelpText = text(kScanTexts_SCAN_HELP_ABORT);
  }
  BCM_NotifyChannelStatus(2, 0, 0);
  const int32_t rc = TMW_StartChannelScan(static_cast<uint32_t>(d->Medium), 1, 1, d->KeepMap == 1 ? 1 : 0);
  // The timer and the screen saver are stopped before rc is examined, because end_state turns both
  // back on after a failed start. The other way round, a failed start would leave them off.
  kit_timer_enable(d->InactivityTimer, 0);
  if (MainApp::Root* root = MainApp::Root::Get()) root->StopScreenSaver();
  // A refused start while Scanning is already set falls through both branches: the earlier scan
  // goes on, and its own end event will finish the state.
  if (rc == 0) {
    d->Scanning = 1;
  } else if (!d->Scanning) {
    // Nothing runs that could end it: the dialog ends its scanning state now.
    kit_trace_num(text(kScanTexts_TRACE_START_FAILED), rc);
    end_state(d, false);
  }
}

void progress(ScanDialog* d, Events::ChannelScanProgressEvent* e) {
  // A list without the focus is handed the event here, ahead of the reads below, which take their
  // numbers from the list's table.
  if (d->List && d->focus != d->List) {
    if (auto f = kit_op(d->List, &KitClass::HandleEvent, nullptr)) f(d->List, e);
  }
  const Structures::TMW_Channels* t = d->List ? d->List->Table : nullptr;
  if (!t) return;
  if (d->Bar) d->Bar->SetValue(static_cast<int32_t>(t->Percent));
  // The first channel found opens the way to the list: keys() lets Right leave the button when
  // RightArrow is set. Testing RightArrow makes this happen once, not on every progress event.
  if (SkinBin::Button* b = d->ActionButton; b && t->DigitalCount + t->AnalogueCount != 0 && !b->RightArrow) {
    b->SetNavRight(1);
    if (b->focused) {
      // The button already holds the focus, so its focus handler is run again to take account of
      // the new arrow.
      if (auto f = kit_op(b, &KitClass::OnFocusChanged, nullptr)) f(b, 1);
    }
  }
  kit_text_set(d->Texts[kDigitalCount], kit_string_int(static_cast<int32_t>(t->DigitalCount)));
  kit_text_set(d->Texts[kAnalogueCount], kit_string_int(static_cast<int32_t>(t->AnalogueCount)));
}

void scan_end(ScanDialog* d, bool completed) {
  // The bar is filled after an abort too, since no more progress will come.
  if (d->Bar) d->Bar->SetValue(100);
  // An aborted scan retunes whatever NoRetune says; a completed one retunes unless NoRetune is
  // set.
  if (!completed || !d->NoRetune) ScanChannels_TuneFirstChannel();
  end_state(d, completed);
}

// Every path but one returns 1, so keys are used up here while a scan runs. Once it has ended,
// kKeyLast goes on to the base dialog.
int32_t keys(ScanDialog* d, Core::KeyEvent* k) {
  switch (k->Code) {
    case kKeyRight:
      // From the button, Right moves when the arrow is on, that is, once there is a channel to
      // look at. Any press after the end restarts the inactivity wait, moved or not.
      if (d->ActionButton && d->focus == d->ActionButton && d->ActionButton->RightArrow) kit_focus_next(d, 1);
      if (d->Ended()) kit_timer_restart(d->InactivityTimer);
      return 1;
    case kKeyLeft: {
      const int moved = kit_focus_next(d, 0);
      if (moved && d->Ended()) kit_timer_restart(d->InactivityTimer);
      // With nowhere left to go, Left closes an ended dialog. The close is posted instead of being
      // called from inside the key handler.
      if (!moved && d->Ended()) kit_post(kit_slot(d, close_slot), d);
      return 1;
    }
    case kKeyLast:
      if (d->Ended()) return ::DialogBox::DialogBoxClass::HandleEvent(d, k);
      return 1;
    default: return 1;
  }
}

}  // namespace

// Drops the references without deleting anything. Done and Mark cover the same members that
// make_parts fills, so a new kit object held by the dialog needs a line in both.
void ScanDialog::Done(XObject* self) {
  ScanDialog* d = as_scan(self);
  d->Navigator = nullptr;
  d->ActionButton = nullptr;
  d->List = nullptr;
  d->Bar = nullptr;
  d->Texts.fill(nullptr);
  d->AnimationTimer = nullptr;
}

void ScanDialog::Mark(XObject* self) {
  ScanDialog* d = as_scan(self);
  kit_mark(d->Navigator);
  kit_mark(d->ActionButton);
  kit_mark(d->List);
  kit_mark(d->Bar);
  for (Views::Text* t : d->Texts) kit_mark(t);
  kit_mark(d->AnimationTimer);
}

int32_t ScanDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  ScanDialog* d = as_scan(self);
  // The base handler goes first and its result is what the caller gets, whatever the scan start
  // does.
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    start(d);
  } else if (::MenuSystem::MenuSystem* m = menu_owner(d)) {
    // Undoes what start() hid: the frame for the STB dialog, the two panes for the other.
    if (is_stb(d)) {
      ::MenuSystem::MenuSystem::ShowFrame(m, 1);
    } else {
      show_panes(m, 1);
    }
  }
  return r;
}

void ScanDialog::OnDismiss(XObject* self, XObject*) { kit_post(kit_slot(self, close_slot), self); }

void ScanChannels::Init(XObject* self) { make_parts(as_scan(self), false); }

void ScanChannelsSTB::Init(XObject* self) { make_parts(as_scan(self), true); }

// Default body of the class's Close operation. It goes to the plain Close; calling
// ScanChannelsSTB::Close would look the operation up again and recurse without end.
void ScanChannelsSTB::BaseClose(XObject* self) { ::ScanChannels::ScanChannels::Close(static_cast<ScanDialog*>(self)); }

void ScanChannelsSTB::BaseAbortScan(XObject*) { TMW_AbortChannelScan(); }

::DialogBox::DialogBoxKitClass ScanChannelsClass =
    widget_class<::DialogBox::DialogBoxKitClass>("ScanChannels::ScanChannels", &SkinBin::DialogBoxClass,
                                                 sizeof(ScanChannels), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = ScanChannels::Init;
                                                   c.Done = ScanChannels::Done;
                                                   c.Mark = ScanChannels::Mark;
                                                   c.HandleEvent = ScanChannels::HandleEvent;
                                                   c.OnFocusChanged = ScanChannels::OnFocusChanged;
                                                   c.OnDismiss = ScanChannels::OnDismiss;
                                                 });

// The STB class has its own table type with two more operations, Close and AbortScan, so a class
// built on it can replace them. The plain dialog is called directly.
ScanChannelsSTBKitClass ScanChannelsSTBClass = widget_class<ScanChannelsSTBKitClass>(
    "ScanChannels::ScanChannelsSTB", &SkinBin::DialogBoxClass, sizeof(ScanChannelsSTB), [](ScanChannelsSTBKitClass& c) {
      c.Init = ScanChannelsSTB::Init;
      c.Done = ScanChannelsSTB::Done;
      c.Mark = ScanChannelsSTB::Mark;
      c.HandleEvent = ScanChannelsSTB::HandleEvent;
      c.OnFocusChanged = ScanChannelsSTB::OnFocusChanged;
      c.OnDismiss = ScanChannelsSTB::OnDismiss;
      c.Close = ScanChannelsSTB::BaseClose;
      c.AbortScan = ScanChannelsSTB::BaseAbortScan;
    });

}  // namespace ScanChannels

using ScanChannels::ScanDialog;

::ScanChannels::ScanChannels* ScanChannels_New(int32_t medium) {
  auto* d = static_cast<::ScanChannels::ScanChannels*>(kit_new(&::ScanChannels::ScanChannelsClass, nullptr));
  // Setting the medium after construction is early enough, as start() reads it when the dialog
  // gains the focus. It must be set before the dialog is shown.
  if (d) d->Medium = medium;
  return d;
}

::ScanChannels::ScanChannelsSTB* ScanChannelsSTB_New(int32_t medium, int32_t keep_map) {
  auto* d = static_cast<::ScanChannels::ScanChannelsSTB*>(kit_new(&::ScanChannels::ScanChannelsSTBClass, nullptr));
  if (!d) return nullptr;
  d->Medium = medium;
  // Any value other than 1 counts as 0, matching the comparison in start().
  d->KeepMap = static_cast<uint16_t>(keep_map == 1 ? 1 : 0);
  return d;
}

void ScanChannels::ScanChannels::Close(ScanDialog* self) {
  if (!self) return;
  // The inactivity timer goes off first so that it cannot ask for a second close. What is then
  // ended is the topmost modal view, so the dialog is expected to be on top when this is called.
  kit_timer_enable(self->InactivityTimer, 0);
  if (Core::View* top = kit_modal_top()) kit_modal_end(top);
}

void ScanChannels::ScanChannelsSTB::Close(ScanDialog* self) {
  // Looks the operation up in the object's class and does nothing if there is none; BaseClose is
  // the entry set above.
  if (auto op = kit_op(self, &::ScanChannels::ScanChannelsSTBKitClass::Close, &::ScanChannels::ScanChannelsSTBClass))
    op(self);
}
void ScanChannels::ScanChannelsSTB::AbortScan(ScanDialog* self) {
  if (auto op =
          kit_op(self, &::ScanChannels::ScanChannelsSTBKitClass::AbortScan, &::ScanChannels::ScanChannelsSTBClass))
    op(self);
}

// Keys, progress and the two end events are used up here, and everything else falls to the base
// dialog. Completed and aborted scans share scan_end and differ in its flag.
int32_t ScanChannels::ScanDialog::HandleEvent(XObject* self, XObject* event) {
  ScanDialog* d = static_cast<ScanDialog*>(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) return ::ScanChannels::keys(d, k);
  if (auto* p = kit_as<Events::ChannelScanProgressEvent>(event, Events::ChannelScanProgressEventClass)) {
    ::ScanChannels::progress(d, p);
    return 1;
  }
  if (kit_is(event, &Events::FullScanCompletedEventClass)) {
    ::ScanChannels::scan_end(d, true);
    return 1;
  }
  if (kit_is(event, &Events::FullScanAbortedEventClass)) {
    ::ScanChannels::scan_end(d, false);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void ScanChannels_RestoreScreenSaver() {
  MainApp::Root* root = MainApp::Root::Get();
  if (!root) return;
  Core::String* v = PersistentData::PersistentData::GetValue(
      root->settings, kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_SCREEN_SAVER_MINUTES}));
  const uint32_t n = kit_string_length(v);
  // An empty setting, a non-digit or a number outside 1 to 30 leaves the screen saver as it is,
  // which after a scan means stopped.
  if (n == 0) return;
  int32_t minutes = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t c = kit_string_at(v, i);
    // The bound is tested before the multiplication, so minutes cannot pass 309. "300" gets
    // through the loop and fails the range test below; a fourth digit returns here at once.
    if (c < '0' || c > '9' || minutes > ::ScanChannels::kMaxSaverMinutes) return;
    minutes = minutes * 10 + (c - '0');
  }
  if (minutes >= 1 && minutes <= ::ScanChannels::kMaxSaverMinutes) root->SetScreenSaverTimer(1, minutes);
}

void ScanChannels_TuneFirstChannel() {
  // The starting value -2 is what the event below carries if the call does not fill the key in.
  CmChannelKey first{-2, -2};
  const int32_t rc = TMW_GetNextChannel(0, -1, -1, &first, 5, 0, 1);
  // On result 8 nothing is tuned: the root is handed a ChannelAcquiredEvent with kNoChannelStatus
  // directly. Result 0 tunes to the channel found, and any other result leaves things unchanged.
  if (rc == 8) {
    auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
    MainApp::Root* root = MainApp::Root::Get();
    if (!e || !root) return;
    e->Window = 0;
    e->Status = ::ScanChannels::kNoChannelStatus;
    e->Channel.Major = first.major;
    e->Channel.Minor = first.minor;
    if (auto f = kit_op(root, &KitClass::HandleEvent, nullptr)) f(root, e);
  } else if (rc == 0) {
    TMW_SetChannel(0, first.major, first.minor);
  }
}
