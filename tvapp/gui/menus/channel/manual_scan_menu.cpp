// The manual scan page (manual_scan_menu.h).
#include "tvapp/gui/menus/channel/manual_scan_menu.h"

#include <cstdio>

#include "scan_page_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Scans one channel, typed by the user, and lists what was found there. OnSeek starts the scan and
// locks the page by setting Scanning; the outcome arrives later as an event, which HandleEvent
// passes to the list before scan_ended unlocks the page. While Scanning is set the inactivity
// timer stays stopped and key_event lets the focus move only between the list and the button it
// came from. Both the arrows and the RIGHT key depend on the number of channels in FoundList.
constexpr uint32_t kEntryCaption = 0xFFDDDDDD;
constexpr uint32_t kHintColour = 0xFF9A9A9A;
constexpr uint32_t kSeekSelectedFill = 0xFF5D838D;
constexpr uint32_t kSeekFocusedFill = 0xFFFFC200;
constexpr uint32_t kSeekCaptionSelected = 0xFF000000;
constexpr uint32_t kSeekCaptionFocused = 0xFF000000;

ManualScanMenu* as_page(XObject* self) { return static_cast<ManualScanMenu*>(self); }

// The three languages of a text must have consecutive ids, and the id passed in has to be the
// first of them.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kScanPageTexts, english}, KitText{&kScanPageTexts, english + 1},
                                    KitText{&kScanPageTexts, english + 2}}});
}

void set_texts(ManualScanMenu* p) {
  kit_text_set(p->Title, lang(kScanPageTexts_FIND_TITLE_0));
  if (p->EntryButton) p->EntryButton->HelpText = lang(kScanPageTexts_ENTRY_HELP_0);
  if (p->SeekButton) {
    p->SeekButton->HelpText = lang(kScanPageTexts_SEEK_HELP_0);
    // A single text id, not a group of three: the Seek caption is the same in every language.
    p->SeekButton->SetCaption(kit_text({&kScanPageTexts, kScanPageTexts_SEEK}));
  }
  kit_text_set(p->Hint, lang(kScanPageTexts_HINT_0));
}

// 0 also stands for a missing list or table, so callers need no test of their own before
// comparing.
int32_t found(const ManualScanMenu* p) {
  return p->FoundList && p->FoundList->Table ? static_cast<int32_t>(p->FoundList->Table->Count) : 0;
}

// The Seek caption in every state its look can show: grey while a scan runs (the button keeps its
// selected flag and has the focus after OK, so the normal colour alone would never be seen).
void seek_caption(ManualScanMenu* p, bool scanning) {
  SkinBin::Button* b = p->SeekButton;
  if (!b) return;
  b->SetTextColorNormal(scanning ? kSeekCaptionScanning : kSeekCaptionNormal);
  b->SetTextColorSelected(scanning ? kSeekCaptionScanning : kSeekCaptionSelected);
  b->SetTextColorFocused(scanning ? kSeekCaptionScanning : kSeekCaptionFocused);
}

void entry_settings(ManualScanMenu* p) {
  FindChannel::ChannelEntryButton* e = p->EntryButton;
  if (!e) return;
  kit_set_bounds(e, {19, 86, 79, 116});
  e->SetNavDown(1);
  e->SetNavLeft(1);
  // The list is still empty at this point; scan_ended turns the right arrow on once there is
  // something to go to.
  e->SetNavRight(0);
  // Copied from the page, so Init has to build the frame and the navigator before calling this.
  e->FocusFrame = p->FocusFrame;
  e->Navigator = p->Navigator;
  e->Selected = 1;
  // The entry has no frames of its own. Its focus shows in the shared frame, {13, 80, 85, 122},
  // which lies 6 outside the entry's {19, 86, 79, 116} on every side.
  e->SetFrameFocused(nullptr);
  e->SetFrameSelected(nullptr);
  // One colour for all three states, so the digits look the same with and without the focus.
  e->SetTextColorFocused(kEntryCaption);
  e->SetTextColorNormal(kEntryCaption);
  e->SetTextColorSelected(kEntryCaption);
  e->Separator = kit_string(nullptr, 0);  // no dot: an RF channel is one number
  e->Placeholder = kit_text({&kScanPageTexts, kScanPageTexts_ENTRY_PLACEHOLDER});
  e->ClearEntry();
}

void seek_settings(ManualScanMenu* p) {
  SkinBin::Button* b = p->SeekButton;
  if (!b) return;
  kit_set_bounds(b, {14, 276, 82, 304});
  b->OnActivate = kit_slot(p, ManualScanMenu::OnSeek);
  b->SetNavUp(1);
  b->SetNavLeft(1);
  b->SetNavRight(0);
  b->Navigator = p->Navigator;
  b->Selected = 1;
  b->SetColorSelected(kSeekSelectedFill);
  b->SetColorFocused(kSeekFocusedFill);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinRowFocusFrame);
  b->SetFrameSelected(&kSkinStateFrame);
  b->SetTextColorSelected(kSeekCaptionSelected);
  b->SetCaptionAlignment(1);
}

void stop_timer(ManualScanMenu* p) {
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
}

// The scan's result or abort: the page unlocked, the arrows as the list now stands.
void scan_ended(ManualScanMenu* p) {
  seek_caption(p, false);
  if (p->EntryButton) {
    // Undoes the lock OnSeek set on the entry. Whatever OnSeek switches off has to be switched on
    // again here, for a result and an abort alike.
    p->EntryButton->SetNavLeft(1);
    p->EntryButton->SetNavDown(1);
  }
  if (p->SeekButton) p->SeekButton->SetNavDown(0);
  // An empty list takes no RIGHT: no arrow may point at it (one left from an earlier scan would).
  const uint32_t right = found(p) > 0 ? 1 : 0;
  if (p->EntryButton) p->EntryButton->SetNavRight(right);
  if (p->SeekButton) p->SeekButton->SetNavRight(right);
  if (p->EntryButton) p->EntryButton->ReadOnly = 0;
  // Cleared before the timer is restarted, since the page may time out only when no scan is
  // running.
  p->Scanning = 0;
  stop_timer(p);
  p->RestartTimer();
}

bool list_focused(const ManualScanMenu* p) { return p->FoundList && p->focus == p->FoundList; }

int32_t key_event(ManualScanMenu* p, XObject* event, const Core::KeyEvent* key) {
  // Taken once at the start, so the whole switch goes by the state in which the key arrived.
  const bool scanning = p->Scanning != 0;
  int32_t handled = 1;
  switch (key->Code) {
    case kKeyUp:
      // Up goes straight to the entry and Down straight to Seek; neither walks a chain of
      // controls. During a scan both are swallowed.
      if (!scanning && p->EntryButton && p->focus != p->EntryButton) {
        kit_focus(p->EntryButton);
        p->EntryButton->SetNavRight(found(p) > 0 ? 1 : 0);
      }
      break;
    case kKeyDown:
      if (!scanning && p->SeekButton) kit_focus(p->SeekButton);
      break;
    case kKeyLeft:
      // Leaving the list is allowed even during a scan, but LEFT from a button is not, so the page
      // cannot be closed before the scan ends.
      if (list_focused(p)) {
        if (p->ReturnButton) kit_focus(p->ReturnButton);
      } else if (!scanning) {
        ManualScanMenu::OnBackKey(p, p);
      }
      break;
    case kKeyRight:
      if (!list_focused(p) && found(p) > 0) {
        // Becomes null if the focus was not on a button; LEFT from the list is then taken without
        // moving anything.
        p->ReturnButton = kit_as<::Button::ButtonClass>(p->focus, ::Button::ButtonClassClass);
        kit_focus(p->FoundList);
      }
      break;
    // During a scan every other key ends here, so no digit reaches the base and nothing there can
    // leave the page.
    default: return scanning ? 1 : Menu::MenuClass::HandleEvent(p, event);
  }
  // The time-out runs again after the arrows, unless a scan runs or LEFT gave the focus away.
  if (!p->Scanning && p->focused) p->RestartTimer();
  return handled;
}

}  // namespace

void ManualScanMenu::OnSeek(XObject* self, XObject*) {
  ManualScanMenu* p = as_page(self);
  // A second OK during a scan changes nothing; above all it does not empty the list.
  if (p->Scanning) return;
  const int32_t channel = p->EntryButton ? p->EntryButton->Major : 0;
  // Emptied before the scan starts, so the results of two channels never mix. It stays empty if
  // the start fails.
  if (p->FoundList) p->FoundList->Clear();
  const int32_t r = TMW_ScanSingleChannel(static_cast<uint32_t>(channel));
  // Any result but 0 means the scan did not start. No event would then unlock the page, so it
  // returns before anything is locked and clears the entry for a new number.
  if (r != 0) {
    gui_console("%s%i\n", "single scan error: ", static_cast<int>(r));
    std::fflush(stdout);
    if (p->EntryButton) p->EntryButton->ClearEntry();
    return;
  }
  seek_caption(p, true);
  if (p->EntryButton) {
    p->EntryButton->SetNavLeft(0);
    p->EntryButton->SetNavDown(0);
    p->EntryButton->ReadOnly = 1;
  }
  p->Scanning = 1;
  // The outcome comes as an event to this page, so the page must not time out before it;
  // scan_ended restarts the timer.
  stop_timer(p);
}

void ManualScanMenu::OnBackKey(XObject* self, XObject*) {
  ManualScanMenu* p = as_page(self);
  gui_console("*** DoneSlot signaled ***\n");
  std::fflush(stdout);
  // Stopped before the signal, so no time-out is pending while the receiver deals with the page.
  stop_timer(p);
  kit_raise(p->OnBack, p);
}

int32_t ManualScanMenu::HandleEvent(XObject* self, XObject* event) {
  ManualScanMenu* p = as_page(self);
  auto* progress = kit_as<Events::ChannelScanProgressEvent>(event, Events::ChannelScanProgressEventClass);
  // With a single channel, the first progress event already counts as the end of the scan, just
  // like an abort.
  if (progress || kit_is(event, &Events::SingleScanAbortedEventClass)) {
    // Has to come before scan_ended, which counts the list to set the right arrows.
    if (progress && p->FoundList && !list_focused(p)) kit_handle(p->FoundList, event);
    scan_ended(p);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  return key_event(p, event, key);
}

int32_t ManualScanMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (!focused) return r;
  ManualScanMenu* p = as_page(self);
  if (auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr))) {
    // Runs at each focus gain, so the main window is on the TV source before a scan can be
    // started.
    sources->SetDualWindowFlag(0);
    sources->SelectTVSource();
  }
  // The page starts again at the entry each time, whatever had the focus before.
  if (p->EntryButton) kit_group_focus(p, p->EntryButton);
  return r;
}

// Lets code that holds only a base pointer connect to OnBack. Another kind of page gives null. The
// result points into the page, so it is good only as long as the page exists.
KitSlot* ManualScan_BackSlot(Menu::MenuClass* page) {
  auto* p = kit_as<ManualScanMenu>(page, ManualScanMenuClass);
  return p ? &p->OnBack : nullptr;
}

void ManualScanMenu::Init(XObject* self) {
  ManualScanMenu* p = as_page(self);
  p->Title = pagecontrols::page_title(p, nullptr, &p->TitleRule);
  // Made before the entry, which has the same bounds, so that it lies behind the digits.
  p->EntryBackground = kit_rectangle(p, {19, 86, 79, 116}, 0xFF000000);
  p->EntryButton = static_cast<FindChannel::ChannelEntryButton*>(kit_new(&FindChannel::ChannelEntryButtonClass, p));
  p->SeekButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->Hint = kit_multiline_view(p, {10, 126, 80, 276}, &kSkinBook23, nullptr);
  if (p->Hint) {
    kit_text_set_colour(p->Hint, kHintColour);
    kit_text_set_align(p->Hint, 0, 1);
  }
  p->Navigator = pagecontrols::hidden_navigator(p, {1, 68, 97, 134});
  p->FocusFrame = pagecontrols::focus_frame(p, {13, 80, 85, 122}, 6);
  p->FoundList = static_cast<::ScanChannels::FindChannelList*>(kit_new(&::ScanChannels::FindChannelListClass, p));
  if (p->FoundList) {
    kit_set_bounds(p->FoundList, {70, 60, 300, 360});
    p->FoundList->Owner = p;
    p->FoundList->OwnerClasses[0] = &ManualScanMenuClass;
  }
  // Both helpers read the page's navigator and this one its focus frame too, so they must follow
  // the lines that build them.
  entry_settings(p);
  seek_settings(p);
  p->Scanning = 0;
  p->ReturnButton = nullptr;
  set_texts(p);
  kit_set_bounds(p, {0, 0, 290, 370});
  if (p->EntryButton) kit_group_focus(p, p->EntryButton);
}

void ManualScanMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

void ManualScanMenu::Done(XObject* self) {
  ManualScanMenu* p = as_page(self);
  stop_timer(p);
  p->TitleRule = nullptr;
  p->Title = nullptr;
  p->EntryBackground = nullptr;
  p->EntryButton = nullptr;
  p->SeekButton = nullptr;
  p->Hint = nullptr;
  p->Navigator = nullptr;
  p->FocusFrame = nullptr;
  p->FoundList = nullptr;
  p->ReturnButton = nullptr;
  // Drops the receiver along with its handler, so a finished page holds on to no other object.
  p->OnBack = {};
}

void ManualScanMenu::Mark(XObject* self) {
  ManualScanMenu* p = as_page(self);
  kit_mark(p->TitleRule);
  kit_mark(p->Title);
  kit_mark(p->EntryBackground);
  kit_mark(p->EntryButton);
  kit_mark(p->SeekButton);
  kit_mark(p->Hint);
  kit_mark(p->Navigator);
  kit_mark(p->FocusFrame);
  kit_mark(p->FoundList);
  kit_mark(p->ReturnButton);
  // The slot refers to an object outside the page, which needs marking like the page's own
  // members.
  kit_mark(p->OnBack.receiver);
}

Menu::MenuKitClass ManualScanMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ManualScanMenu", &SkinBin::MenuClass, sizeof(ManualScanMenu), [](Menu::MenuKitClass& c) {
      // UpdateFocusedItem is not set here, unlike on the pages that read stored settings: Init
      // already builds everything this one shows.
      c.Init = ManualScanMenu::Init;
      c.ReInit = ManualScanMenu::ReInit;
      c.Done = ManualScanMenu::Done;
      c.Mark = ManualScanMenu::Mark;
      c.HandleEvent = ManualScanMenu::HandleEvent;
      c.OnFocusChanged = ManualScanMenu::OnFocusChanged;
    });

}  // namespace MenuSystem
