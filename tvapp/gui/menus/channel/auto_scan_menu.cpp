// The automatic scan page (auto_scan_menu.h).
#include "tvapp/gui/menus/channel/auto_scan_menu.h"

#include "scan_page_texts.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Lays out a page with a warning and a single button, and hands the actual work to a popup. Init
// creates the children, links the button to its frame and navigator, and focuses it. OK on the
// button travels through Menu_NotifyOwner to the NotifyOwner slot, which starts the PIN handle on
// the page's owner. The page holds no scan state of its own: ReInit only replaces texts, and Done
// only drops references.
constexpr uint32_t kTextColour = 0xFFDDDDDD;
constexpr uint32_t kButtonFill = 0xFF3B3B3B;
constexpr uint32_t kWarningColour = 0xFF9F9F9F;

AutoScanMenu* as_page(XObject* self) { return static_cast<AutoScanMenu*>(self); }

// The three languages sit at consecutive ids, starting with the English one passed in.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kScanPageTexts, english}, KitText{&kScanPageTexts, english + 1},
                                    KitText{&kScanPageTexts, english + 2}}});
}

void set_texts(AutoScanMenu* p) {
  kit_text_set(p->Title, lang(kScanPageTexts_AUTO_TITLE_0));
  if (p->StartButton) p->StartButton->SetCaption(lang(kScanPageTexts_START_SCAN_0));
  kit_text_set(p->Warning, lang(kScanPageTexts_WARNING_0));
}

}  // namespace

// The popup is given the page's owner, not the page itself, so it belongs to the view that hosts
// the menus.
void AutoScanMenu::NotifyOwner(XObject* self) {
  VerifyPopup_StartNew(&VerifyPopup::ChannelScanPinSTBClass,
                       kit_as<Core::View>(kit_owner(as_page(self)), Core::ViewClass));
}

void AutoScanMenu::Init(XObject* self) {
  AutoScanMenu* p = as_page(self);
  p->Title = pagecontrols::page_title(p, nullptr, &p->TitleRule);
  p->StartButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->Navigator = pagecontrols::hidden_navigator(p, {60, 120, 262, 184});
  p->FocusFrame = pagecontrols::focus_frame(p, {120, 220, 298, 260}, 5);
  p->Warning = kit_multiline_view(p, {30, 70, 250, 250}, &kSkinBook23, nullptr);
  if (p->Warning) {
    kit_text_set_colour(p->Warning, kWarningColour);
    kit_text_set_align(p->Warning, 0, 0);
  }
  // The frame and navigator are created above because the button copies both pointers here.
  if (SkinBin::Button* b = p->StartButton) {
    kit_set_bounds(b, {50, 270, 224, 300});
    b->HelpText = kit_string(nullptr, 0);
    b->OnActivate = kit_slot(p, ::Menu::Menu_NotifyOwner);
    b->SetNavUp(0);
    b->SetNavDown(0);
    b->SetNavLeft(1);
    b->FocusFrame = p->FocusFrame;
    b->Navigator = p->Navigator;
    // The normal and focused looks are identical, which leaves the focus frame to show where the
    // focus is.
    b->SetColorNormal(kButtonFill);
    b->SetColorFocused(kButtonFill);
    b->SetFrameNormal(&kSkinCellFrame);
    b->SetFrameFocused(&kSkinCellFrame);
    b->SetFrameSelected(&kSkinCellFrame);
    b->SetTextColorNormal(kTextColour);
    b->SetTextColorFocused(kTextColour);
    b->SetTextColorSelected(kTextColour);
    b->SetCaptionAlignment(1);
    b->SetCaptionInset(4);
  }
  // Runs after all children exist, since Init and ReInit share this function.
  set_texts(p);
  kit_set_bounds(p, {0, 0, 290, 350});
  if (p->StartButton) kit_group_focus(p, p->StartButton);
}

void AutoScanMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

// Clears the fields without destroying anything here; the fields must not be used as live objects
// afterwards.
void AutoScanMenu::Done(XObject* self) {
  AutoScanMenu* p = as_page(self);
  p->TitleRule = nullptr;
  p->Title = nullptr;
  p->StartButton = nullptr;
  p->Navigator = nullptr;
  p->FocusFrame = nullptr;
  p->Warning = nullptr;
}

void AutoScanMenu::Mark(XObject* self) {
  AutoScanMenu* p = as_page(self);
  kit_mark(p->TitleRule);
  kit_mark(p->Title);
  kit_mark(p->StartButton);
  kit_mark(p->Navigator);
  kit_mark(p->FocusFrame);
  kit_mark(p->Warning);
}

// NotifyOwner must be bound here, or OK on the button would not reach this page's override.
Menu::MenuKitClass AutoScanMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AutoScanMenu", &SkinBin::MenuClass, sizeof(AutoScanMenu), [](Menu::MenuKitClass& c) {
      c.Init = AutoScanMenu::Init;
      c.ReInit = AutoScanMenu::ReInit;
      c.Done = AutoScanMenu::Done;
      c.Mark = AutoScanMenu::Mark;
      c.NotifyOwner = AutoScanMenu::NotifyOwner;
    });

}  // namespace MenuSystem
