// The reset pages (reset_menus.h).
#include "tvapp/gui/menus/reset/reset_menus.h"

#include "gui_dialog_texts.h"
#include "reset_texts.h"
#include "setting_page_texts.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Builds a settings page with a text and a single button, and the five class objects that turn
// this one body of code into five different pages. Whatever sets one page apart (its text, its
// handle, its language table) lives in the class object, so the shared functions read it through
// the instance's class pointer. Init makes the widgets and ties the button's activation to the
// page's notify-owner call; the class's NotifyOwner slot then leads to StartReset, which starts
// the handle. ReInit runs only the text step again, on the widgets Init left in the page.
ResetMenu* as_page(XObject* self) { return static_cast<ResetMenu*>(self); }
// The cast is unchecked. It holds because the page classes below are all made as
// ResetMenuKitClass; a page whose class object is a plain menu class would have its extra fields
// read from beyond the object.
const ResetMenuKitClass* page_class(const XObject* self) {
  return static_cast<const ResetMenuKitClass*>(self->header.cls);
}

// The texts again from their constants (at the making and a language change).
void set_texts(ResetMenu* p) {
  // The class's Text number has two meanings: with a language table it indexes that table, without
  // one it indexes kResetTexts.
  const ResetMenuKitClass* c = page_class(p);
  if (const KitStringTable* t = c->LanguageTexts) {
    // The three languages are found by position: English at n, French at n + 1, Spanish at n + 2.
    // Inserting an entry inside such a group in the table would shift the languages of the page.
    auto lang = [t](uint32_t english) {
      return kit_lang_text(KitLangText{{KitText{t, english}, KitText{t, english + 1}, KitText{t, english + 2}}});
    };
    if (p->Text) kit_text_set(p->Text, lang(c->Text));
    if (p->Button) p->Button->SetCaption(lang(c->Caption));
    return;
  }
  if (p->Text) kit_text_set(p->Text, kit_text({&kResetTexts, c->Text}));
  // Caption is ignored on this path; the button borrows the confirmation dialog's right-hand
  // answer.
  if (p->Button) p->Button->SetCaption(kit_text({&kDialogTexts, kDialogTexts_VERIFY_RIGHT}));
}

// A page's class: its slots, then its text, handle and, for a page in three languages, its texts' table and caption.
constexpr ResetMenuKitClass reset_class(ResetMenuKitClass c, uint32_t text, VerifyPopup::HandleKitClass* handle,
                                        const KitStringTable* language_texts = nullptr, uint32_t caption = 0) {
  // The class arrives by value with its slots already bound, so only the copy is changed and
  // returned.
  c.Text = text;
  c.Handle = handle;
  c.LanguageTexts = language_texts;
  c.Caption = caption;
  return c;
}

}  // namespace

// The order matters: page_frame fills Navigator and the focus frame is made before the button
// takes both pointers, and the texts come last because they need the finished text and button
// widgets.
void ResetMenu::Init(XObject* self) {
  ResetMenu* p = as_page(self);
  kit_set_bounds(p, kResetPageBounds);
  pagecontrols::page_frame(p, {.title = nullptr, .navigator = {50, 160, 234, 224}, .navigator_first = true},
                           {&p->Separator, &p->Text, &p->Navigator});
  p->Button = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->FocusFrame = pagecontrols::focus_frame(p, {60, 120, 220, 160}, 5);
  // If the button could not be made, the page stays without one; set_texts tests the pointer again
  // for the same reason.
  if (SkinBin::Button* b = p->Button) {
    kit_set_bounds(b, kResetButtonBounds);
    b->HelpText = kit_string_c("");
    b->SetNavUp(0);
    b->SetNavDown(0);
    b->SetNavLeft(1);
    b->Navigator = p->Navigator;
    b->FocusFrame = p->FocusFrame;
    // Normal and focused share one colour, as do the frames and text colours below, so the
    // button's own look does not change when it gains focus.
    b->SetColorNormal(kResetButtonColour);
    b->SetColorFocused(kResetButtonColour);
    b->SetFrameNormal(&kSkinSubMenuFrame);
    b->SetFrameFocused(&kSkinSubMenuFrame);
    b->SetFrameSelected(&kSkinSubMenuFrame);
    b->SetTextColorNormal(kResetTextColour);
    b->SetTextColorFocused(kResetTextColour);
    b->SetTextColorSelected(kResetTextColour);
    b->SetCaptionAlignment(1);
    // The activation goes through the menu's notify-owner call and not straight to StartReset, so
    // the class slot decides what the button does.
    b->OnActivate = kit_slot(p, ::Menu::Menu_NotifyOwner);
    kit_group_focus(p, b);
  }
  set_texts(p);
}

void ResetMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

// Covers the widget pointers ResetMenu itself declares; a new widget field there needs its own
// line here.
void ResetMenu::Mark(XObject* self) {
  ResetMenu* p = as_page(self);
  kit_mark(p->Navigator);
  kit_mark(p->Separator);
  kit_mark(p->Text);
  kit_mark(p->Button);
  kit_mark(p->FocusFrame);
}

// Nothing is kept in the page: each activation starts a new handle of the class's kind, so a
// declined confirmation leaves no state behind for the next press. The view passed on is the
// page's owner, not the page, so the dialogs that follow belong to the manager.
void ResetMenu::StartReset(XObject* self) {
  auto* page = static_cast<ResetMenu*>(self);
  VerifyPopup_StartNew(page_class(page)->Handle, kit_as<Core::View>(kit_owner(page), Core::ViewClass));
}

void ResetAllMenu::NotifyOwner(XObject* self) { StartReset(self); }

ResetMenuKitClass ResetPictureMenuClass = reset_class(
    widget_class<ResetMenuKitClass>("MenuSystem::ResetPictureMenu", &SkinBin::MenuClass, sizeof(ResetPictureMenu),
                                    [](ResetMenuKitClass& c) {
                                      c.Init = ResetPictureMenu::Init;
                                      c.ReInit = ResetPictureMenu::ReInit;
                                      c.Mark = ResetPictureMenu::Mark;
                                      c.NotifyOwner = ResetPictureMenu::StartReset;
                                    }),
    kResetTexts_PAGE_PICTURE, &VerifyPopup::ResetPictureHandleClass);
ResetMenuKitClass ResetAudioMenuClass = reset_class(
    widget_class<ResetMenuKitClass>("MenuSystem::ResetAudioMenu", &SkinBin::MenuClass, sizeof(ResetAudioMenu),
                                    [](ResetMenuKitClass& c) {
                                      c.Init = ResetAudioMenu::Init;
                                      c.ReInit = ResetAudioMenu::ReInit;
                                      c.Mark = ResetAudioMenu::Mark;
                                      c.NotifyOwner = ResetAudioMenu::StartReset;
                                    }),
    kResetTexts_PAGE_AUDIO, &VerifyPopup::ResetAudioHandleClass);
ResetMenuKitClass ResetCCMenuClass =
    reset_class(widget_class<ResetMenuKitClass>("MenuSystem::ResetCCMenu", &SkinBin::MenuClass, sizeof(ResetCCMenu),
                                                [](ResetMenuKitClass& c) {
                                                  c.Init = ResetCCMenu::Init;
                                                  c.ReInit = ResetCCMenu::ReInit;
                                                  c.Mark = ResetCCMenu::Mark;
                                                  c.NotifyOwner = ResetCCMenu::StartReset;
                                                }),
                kResetTexts_PAGE_CAPTIONS, &VerifyPopup::ResetCloseCaptionHandleClass);
ResetMenuKitClass ResetLocksMenuClass = reset_class(
    widget_class<ResetMenuKitClass>("MenuSystem::ResetLocksMenu", &SkinBin::MenuClass, sizeof(ResetLocksMenu),
                                    [](ResetMenuKitClass& c) {
                                      c.Init = ResetLocksMenu::Init;
                                      c.ReInit = ResetLocksMenu::ReInit;
                                      c.Mark = ResetLocksMenu::Mark;
                                      c.NotifyOwner = ResetLocksMenu::StartReset;
                                    }),
    kResetTexts_PAGE_LOCKS, &VerifyPopup::ResetLockHandleClass);
// The one class with a language table, so both its text and caption numbers must come from
// kSettingPageTexts. A kResetTexts number here would select an unrelated entry.
ResetMenuKitClass ResetAllMenuClass =
    reset_class(widget_class<ResetMenuKitClass>("MenuSystem::ResetAllMenu", &SkinBin::MenuClass, sizeof(ResetAllMenu),
                                                [](ResetMenuKitClass& c) {
                                                  c.Init = ResetAllMenu::Init;
                                                  c.ReInit = ResetAllMenu::ReInit;
                                                  c.Mark = ResetAllMenu::Mark;
                                                  c.NotifyOwner = ResetAllMenu::NotifyOwner;
                                                }),
                kSettingPageTexts_RESET_ALL_TITLE_0, &VerifyPopup::ResetAllHandleClass, &kSettingPageTexts,
                kSettingPageTexts_RESET_ALL_0);

}  // namespace MenuSystem
