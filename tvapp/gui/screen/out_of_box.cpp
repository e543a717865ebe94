// The first-time setup's step dialogs (out_of_box.h).
#include "tvapp/gui/screen/out_of_box.h"

#include <algorithm>
#include <cstdio>

#include "out_of_box_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/screen/setup_wizard.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace OutOfBox {

namespace {

using MainApp::SetupWizard;

// Builds the dialogs of the first-time setup and turns what the viewer does in them into the
// wizard's answers and its next step. A dialog finds its wizard as its parent, writes choices into
// the wizard's answers, sets the wizard's step and then ends its modal run; without a wizard the
// step and the answers are left alone. Choices are stored on focus for language, zone and daylight
// saving, but on activation for the antenna or cable input. The inner list and forms hand keys
// they do not use to their dialog. Init makes the views, ReInit fetches the texts again, and Done
// and Mark clear and mark the references held.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBackNormal = 0xFF8D835D, kBackFocused = 0xFF00C2FF;
constexpr KitRect kDialogSize{0, 0, 520, 330};
constexpr KitRect kBodyBounds{20, 50, 250, 120};
constexpr KitRect kBackBounds{20, 240, 150, 280};
// The two-button form holds its navigator, (10, 0)-(220, 70) round the first button, whose up and down arrows stand
// at its right end beside the buttons: 220 wide rather than the buttons' 210, else the form cuts them in half.
constexpr KitRect kChoiceFormSize{0, 0, 220, 110};
// Step numbers handed to the wizard's SetStep. The early dialogs move by one from the present
// step; these constants serve the jumps that depend on a result, such as going from the scan to 6,
// 7 or 8, or from a result dialog back to 4.
constexpr int32_t kScanStep = 5, kStoppedStep = 6, kNoChannelsStep = 7, kCompletedStep = 8;
constexpr int32_t kInputStep = 4, kFinishStep = 9;

// The text `first` in the present language (the three languages' texts follow each other).
Core::String* lang(uint32_t first) {
  // `first` must be the id ending in _0. The two ids after it are taken as the other languages of
  // the same text, so an entry inserted between them in the text table would show the wrong
  // string.
  return kit_lang_text(KitLangText{
      {KitText{&kOutOfBoxTexts, first}, KitText{&kOutOfBoxTexts, first + 1}, KitText{&kOutOfBoxTexts, first + 2}}});
}
// For texts with a single form in all languages, such as the language codes and the zone labels.
Core::String* text(uint32_t id) { return kit_text({&kOutOfBoxTexts, id}); }

// Null for a null dialog and for one whose parent is not a wizard. Callers test the result, so a
// dialog shown by itself still opens and closes but stores nothing.
SetupWizard* wizard_of(const Core::View* d) {
  return d ? kit_as<SetupWizard>(d->parent, MainApp::SetupWizardClass) : nullptr;
}

// Stops the box's inactivity timer first, so a timeout cannot fire for a dialog that is already
// ending. What ends is the topmost modal view, which need not be `d`; `d` itself is ended when no
// modal view is up.
void end_modal(Core::View* d) {
  if (auto* box = kit_as<::DialogBox::DialogBoxClass>(d, ::DialogBox::DialogBoxClassClass))
    kit_timer_enable(box->InactivityTimer, 0);
  if (Core::View* top = kit_modal_top()) {
    kit_modal_end(top);
  } else if (d) {
    kit_modal_end(d);
  }
}
// Ends the dialog without touching the step, for a caller that has set the step already.
void end_slot(XObject* self, XObject*) { end_modal(static_cast<Core::View*>(self)); }

// The step protocol: the wizard to `step` (a dialog without a wizard changes no step), then the dialog ends.
void go_to(Core::View* d, int32_t step) {
  if (SetupWizard* w = wizard_of(d)) w->SetStep(step);
  end_modal(d);
}
// The 0 passed without a wizard has no effect, since go_to uses the step only when it finds a
// wizard.
void next(Core::View* d) {
  SetupWizard* w = wizard_of(d);
  go_to(d, w ? w->step + 1 : 0);
}
// The counterpart of next(): from step 3 the wizard is set to 2. A missing wizard is treated in
// the same way.
void back(Core::View* d) {
  SetupWizard* w = wizard_of(d);
  go_to(d, w ? w->step - 1 : 0);
}
void next_slot(XObject* self, XObject*) { next(static_cast<Core::View*>(self)); }
void back_slot(XObject* self, XObject*) { back(static_cast<Core::View*>(self)); }

// ---- the base ----

OutOfBoxDialog* as_box(XObject* self) { return static_cast<OutOfBoxDialog*>(self); }

// Works from the ids kept in the dialog, so it can be run again after a language change. A
// MessageText of 0 means the dialog has no fixed message and the one on show is left as it is.
void relabel_base(OutOfBoxDialog* d) {
  d->SetTitle(lang(d->TitleText));
  if (d->MessageText) d->SetMessage(lang(d->MessageText));
  if (d->Body) kit_text_set(d->Body, lang(d->BodyText));
}

// The ids are stored as well as used: relabel_base below and every later ReInit read them to fetch
// the texts again. The dialog's own Init calls this before it adds its buttons.
void base_init(OutOfBoxDialog* d, uint32_t title, uint32_t body, uint32_t message) {
  d->TitleText = title;
  d->BodyText = body;
  d->MessageText = message;
  d->OnSetTitleColor(kTitleColour);
  d->OnSetMessageColor(kMessageColour);
  d->SetFrameVisible(0);
  kit_set_bounds(d, kDialogSize);
  d->Body = kit_multiline_view(d, kBodyBounds, &kSkinBook20, lang(body));
  if (d->Body) kit_text_set_colour(d->Body, kWhite);
  relabel_base(d);
}

// Normal and focused looks are the same on purpose of the shared drawing: the focus shows through
// the FocusFrame and the Navigator. Both may be null here, and the dialogs set them later, once
// those views exist above the buttons. Returns null when the button cannot be made.
SkinBin::Button* button(Core::View* owner, const KitRect& r, uint32_t caption, SkinBin::FocusFrame* frame,
                        SkinBin::Navigator* nav) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, owner));
  if (!b) return nullptr;
  kit_set_bounds(b, r);
  b->SetColorNormal(kButtonColour);
  b->SetColorFocused(kButtonColour);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetTextColorNormal(kWhite);
  b->SetTextColorFocused(kWhite);
  b->SetTextColorSelected(kWhite);
  b->SetCaption(lang(caption));
  b->FocusFrame = frame;
  b->Navigator = nav;
  return b;
}

// Unlike button(), this one shows the focus by its own colour and frame. Its activation slot is
// bound to `owner`, which must be the step dialog itself, because back_slot takes its parent to be
// the wizard.
SkinBin::Button* back_button(Core::View* owner, SkinBin::Navigator* nav) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, owner));
  if (!b) return nullptr;
  kit_set_bounds(b, kBackBounds);
  b->SetNavRight(1);
  b->SetColorNormal(kBackNormal);
  b->SetColorFocused(kBackFocused);
  b->SetTextColorNormal(kWhite);
  b->SetTextColorFocused(kWhite);
  b->SetCaptionAlignment(1);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinRowFocusFrame);
  b->SetCaption(lang(kOutOfBoxTexts_BACK_0));
  b->Navigator = nav;
  b->OnActivate = kit_slot(owner, back_slot);
  return b;
}

SkinBin::FocusFrame* focus_frame(Core::View* owner, const KitRect& r) {
  auto* f = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, owner));
  if (f) kit_set_bounds(f, r);
  return f;
}
SkinBin::Navigator* navigator(Core::View* owner, const KitRect& r) {
  auto* n = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, owner));
  if (n) kit_set_bounds(n, r);
  return n;
}

// The part of Done that the dialogs with a Body share. Each dialog clears its own further
// references beside it.
void box_done(XObject* self) { as_box(self)->Body = nullptr; }
void box_mark(XObject* self) { kit_mark(as_box(self)->Body); }

// ---- 1 language ----

LanguageDialog* as_language(XObject* self) { return static_cast<LanguageDialog*>(self); }
// The order is shared by three things: the rows in Languages, the index given to kit_set_language,
// and the codes in the table below. Changing one means changing all.
constexpr uint32_t kLanguageCaptions[3] = {kOutOfBoxTexts_LANG_ENGLISH_0, kOutOfBoxTexts_LANG_FRENCH_0,
                                           kOutOfBoxTexts_LANG_SPANISH_0};
constexpr uint32_t kLanguageCodes[3] = {kOutOfBoxTexts_CODE_ENGLISH, kOutOfBoxTexts_CODE_FRENCH,
                                        kOutOfBoxTexts_CODE_SPANISH};

// Runs when a row gets the focus, so the texts and the audio language change while the viewer
// moves through the rows and OK only has to go on. The kit counts languages from 0 and the answers
// from 1: the French row has i = 1, giving language 1 to the kit and 2 to the answers.
void language_focus_slot(XObject* self, XObject* sender) {
  LanguageDialog* d = as_language(self);
  for (int32_t i = 0; i < 3; ++i) {
    if (sender != d->Languages[static_cast<size_t>(i)]) continue;
    kit_set_language(i);
    if (SetupWizard* w = wizard_of(d)) w->answers->SetLanguage(i + 1);
    Core::String* code = text(kLanguageCodes[i]);
    // Room for three letters and the closing zero, which the loop does not reach. A shorter code
    // leaves zeros behind it.
    char buffer[4] = {0, 0, 0, 0};
    for (uint32_t c = 0; c < 3 && c < kit_string_length(code); ++c) {
      const uint16_t ch = kit_string_at(code, c);
      // A character that does not fit in one byte becomes 0 and so ends the code at that place.
      buffer[c] = static_cast<char>(ch > 255 ? 0 : ch);
    }
    TMW_SetAudioLanguage(buffer);
  }
}

// ---- 2 time zone ----

TimeZoneList* as_zones(XObject* self) { return static_cast<TimeZoneList*>(self); }
TimeZoneDialog* as_zone_dialog(XObject* self) { return static_cast<TimeZoneDialog*>(self); }

// Row k shows zone Current + k. Past the last zone ZoneLabel gives null and the row is hidden, so
// with Current on the last zone the top row alone is left. It does not move the focus.
void zones_show(TimeZoneList* l) {
  for (int32_t k = 0; k < kZoneRows; ++k) {
    SkinBin::Button* row = l->Rows[static_cast<size_t>(k)];
    if (!row) continue;
    Core::String* label = ZoneLabel(l->Current + k);
    kit_view_show(row, label ? 1 : 0);
    row->SetCaption(label ? label : kit_string(nullptr, 0));
  }
  // The state is kept even though the indicator is not drawn: zones_arrows reads it to decide on
  // the top row's up arrow.
  kit_indicator_set_state(l->UpperIndicator_, l->Current > 0 ? 1 : 0);
  kit_indicator_set_state(l->LowerIndicator_, l->Current + kZoneRows < kTimeZones ? 1 : 0);
}

// The focused row's arrows, drawn again round it: only while the list has the focus (a posted update that comes
// after the focus moved on leaves the row unmarked).
void zones_arrows(XObject* self, XObject*) {
  TimeZoneList* l = as_zones(self);
  if (!l->focused) return;
  for (int32_t k = 0; k < kZoneRows; ++k) {
    SkinBin::Button* row = l->Rows[static_cast<size_t>(k)];
    if (!row || l->focus != row) continue;
    // Down is offered while another zone follows the row's own, up on the top row while Current is
    // above 0.
    row->SetNavDown(l->Current + k + 1 < kTimeZones ? 1 : 0);
    if (k == 0) row->SetNavUp(l->UpperIndicator_ && l->UpperIndicator_->State ? 1 : 0);
    // The row already has the focus. Calling its focus handler once more makes it apply the arrows
    // just set.
    if (auto f = kit_op(row, &KitClass::OnFocusChanged, nullptr)) f(row, 1);
  }
}

// Nothing is stored here, because Scroll has already passed the zone on through SetZone. The step
// is posted, so the dialog ends after the button's activation has returned and not inside it.
void zone_row_activated(XObject* self, XObject*) {
  TimeZoneList* l = as_zones(self);
  if (l->Dialog) kit_post(kit_slot(l->Dialog, next_slot), l->Dialog);
}

// LEFT and RIGHT move between the Back button and the form or list; UP and DOWN stop here.
int32_t step_keys(Core::Group* d, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  // -1 means "not mine" and sends the caller on to its base class; 0 and above would count as an
  // answer.
  if (!k) return -1;
  switch (k->Code) {
    case kKeyLeft: kit_focus_next(d, 0); return 1;
    case kKeyRight: kit_focus_next(d, 1); return 1;
    case kKeyUp:
    case kKeyDown: return 1;
    default: return -1;
  }
}

// ---- 3 daylight saving, 4 antenna or cable ----

ChoiceDialog* as_choice(XObject* self) { return static_cast<ChoiceDialog*>(self); }
ChoiceForm* as_form(XObject* self) { return static_cast<ChoiceForm*>(self); }
// Daylight saving and antenna or cable share the ChoiceDialog code, and the class of the dialog
// decides which texts, form and slots apply.
bool is_dst(const Core::View* d) { return kit_is(d, &DaylightSavingDialogClass); }

// Zone and daylight saving go to the middleware together and here, once both are known: the zone
// was stored one step earlier. The answers are read before the dialog ends. Without a wizard the
// dialog just ends.
void next_with_time_zone(XObject* self, XObject*) {
  ChoiceDialog* d = as_choice(self);
  if (SetupWizard* w = wizard_of(d)) {
    w->SetStep(w->step + 1);
    TMW_SetTimeZone(static_cast<uint32_t>(MainApp::WizardData::GetTimeZone(w->answers)),
                    MainApp::WizardData::GetDaylightSaving(w->answers) ? 1 : 0);
  }
  end_modal(d);
}

// The first button is Yes and stores 1; any other sender stores 0.
void store_daylight(ChoiceForm* f, XObject* sender) {
  if (SetupWizard* w = wizard_of(f->Dialog)) w->answers->SetDaylightSaving(sender == f->First ? 1 : 0);
}
// Storing on focus means the answer is in place even when OK is taken by the dialog's HandleEvent
// and not by the button.
void daylight_focus_slot(XObject* self, XObject* sender) { store_daylight(as_form(self), sender); }
void daylight_activate_slot(XObject* self, XObject* sender) {
  ChoiceForm* f = as_form(self);
  store_daylight(f, sender);
  if (f->Dialog) kit_post(kit_slot(f->Dialog, next_with_time_zone), f->Dialog);
}
// The first button, antenna, stores 0 and the second, cable, stores 1. The step is set to the scan
// at once, so the posted slot is end_slot: next_slot would add one and skip from 5 to 6.
void input_activate_slot(XObject* self, XObject* sender) {
  ChoiceForm* f = as_form(self);
  if (SetupWizard* w = wizard_of(f->Dialog)) {
    w->answers->SetRFInput(sender == f->First ? 0 : 1);
    w->SetStep(kScanStep);
  }
  if (f->Dialog) kit_post(kit_slot(f->Dialog, end_slot), f->Dialog);
}
// The focused input, on the console (the wizard's own lines): what a driver
// from outside waits for before it chooses.
void input_focus_slot(XObject* self, XObject* sender) {
  ChoiceForm* f = as_form(self);
  // Printed when bit 0 of gui_debug_mask is set and the dialog has a wizard.
  if (!(gui_debug_mask & 1) || !wizard_of(f->Dialog)) return;
  gui_console("(APP:SetupWizard: input %d focused)\n", sender == f->First ? 0 : 1);
}
// Explains the Back button while it has the focus. The form puts the dialog's own message back
// when it gets the focus again.
void back_focus_slot(XObject* self, XObject*) {
  ChoiceDialog* d = as_choice(self);
  d->SetMessage(lang(kOutOfBoxTexts_BACK_MESSAGE_0));
}

// ---- 5 the scan ----

ScanChannels::ScanDialog* as_scan(XObject* self) { return static_cast<ScanChannels::ScanDialog*>(self); }

// A missing list or table counts as nothing found. One channel of either kind is enough: 0 digital
// and 3 analogue give true.
bool found_any(const ScanChannels::ScanDialog* d) {
  const Structures::TMW_Channels* t = d->List ? d->List->Table : nullptr;
  return t && t->DigitalCount + t->AnalogueCount != 0;
}

void scan_abort_slot(XObject* self, XObject*) { ScanChannels::ScanChannelsSTB::AbortScan(as_scan(self)); }

// ---- 6 scan stopped, 7 no channels, 8 completed ----

ResultDialog* as_result(XObject* self) { return static_cast<ResultDialog*>(self); }
bool is_stopped(const XObject* d) { return kit_is(d, &ScanStoppedDialogClass); }

// These dialogs are made with a message id of 0, so this is what gives them a message. The second
// button's text depends on whether the scan was stopped or found nothing.
void result_focus_slot(XObject* self, XObject* sender) {
  ResultDialog* d = as_result(self);
  if (sender == d->Buttons[0]) {
    d->SetMessage(lang(kOutOfBoxTexts_RESCAN_MESSAGE_0));
  } else {
    d->SetMessage(lang(is_stopped(d) ? kOutOfBoxTexts_STOPPED_FINISH_MESSAGE_0 : kOutOfBoxTexts_NONE_FINISH_MESSAGE_0));
  }
}
// Goes back to the input choice and not straight to the scan, so antenna or cable can be chosen
// anew before scanning.
void rescan_slot(XObject* self, XObject*) { go_to(as_result(self), kInputStep); }
void finish_slot(XObject* self, XObject*) { go_to(as_result(self), kFinishStep); }

// Serves two dialogs that differ in texts and in waiting: the stopped one finishes by itself after
// the inactivity time, while the one without channels stays until a button is chosen.
void two_button_init(ResultDialog* d, bool stopped) {
  if (stopped) {
    base_init(d, kOutOfBoxTexts_STOPPED_TITLE_0, kOutOfBoxTexts_STOPPED_BODY_0, 0);
  } else {
    base_init(d, kOutOfBoxTexts_NONE_TITLE_0, kOutOfBoxTexts_NONE_BODY_0, 0);
  }
  d->Buttons[0] = button(d, {310, 110, 470, 150}, kOutOfBoxTexts_RESCAN_0, nullptr, nullptr);
  d->Buttons[1] = button(d, {310, 150, 470, 190}, kOutOfBoxTexts_FINISH_0, nullptr, nullptr);
  // The frame and the navigator after the buttons: drawn over them.
  d->FocusFrame = focus_frame(d, {340, 80, 440, 170});
  d->Navigator = navigator(d, {310, 90, 460, 180});
  if (d->Navigator) d->Navigator->SetDownArrow(1);
  // The buttons were made with no frame or navigator because those had to be created after them;
  // they are joined here.
  for (SkinBin::Button* b : d->Buttons) {
    if (!b) continue;
    b->FocusFrame = d->FocusFrame;
    b->Navigator = d->Navigator;
  }
  if (SkinBin::Button* b = d->Buttons[0]) {
    b->SetNavDown(1);
    b->OnActivate = kit_slot(d, rescan_slot);
  }
  if (SkinBin::Button* b = d->Buttons[1]) {
    b->SetNavUp(1);
    if (!stopped) b->SetNavDown(1);
    b->OnActivate = kit_slot(d, finish_slot);
  }
  // Attached before the first button is focused below, since the message comes from this slot.
  for (SkinBin::Button* b : d->Buttons) {
    if (b) b->OnFocus = kit_slot(d, result_focus_slot);
  }
  if (d->Buttons[0]) kit_group_focus(d, d->Buttons[0]);
  if (stopped) {
    d->OnTimeoutSignal = kit_slot(d, finish_slot);
  } else {
    // Both the signal and the timer are switched off, so this dialog does not leave the step on
    // its own.
    d->OnTimeoutSignal = KitSlot{};
    kit_timer_enable(d->InactivityTimer, 0);
  }
}

using DialogKit = ::DialogBox::DialogBoxKitClass;

}  // namespace

// The first step, so it has no Back button, and activating any row goes on to the next step.
void LanguageDialog::Init(XObject* self) {
  LanguageDialog* d = as_language(self);
  base_init(d, kOutOfBoxTexts_LANG_TITLE_0, kOutOfBoxTexts_LANG_BODY_0, kOutOfBoxTexts_LANG_MESSAGE_0);
  d->Body2 = kit_multiline_view(d, {20, 121, 250, 280}, &kSkinBook20, lang(kOutOfBoxTexts_LANG_BODY2_0));
  if (d->Body2) kit_text_set_colour(d->Body2, kWhite);
  // The rows first, then the frame and the navigator, so both are drawn over the opaque rows.
  for (int32_t i = 0; i < 3; ++i) {
    // Rows 40 high, one under the other: English from y 110 to 150, French from 150 to 190,
    // Spanish from 190 to 230.
    SkinBin::Button* b = button(d, {310, 110 + 40 * i, 470, 150 + 40 * i}, kLanguageCaptions[i], nullptr, nullptr);
    if (!b) continue;
    // An arrow stands where there is a neighbour: none upwards on the first row, none downwards on
    // the last.
    b->SetNavDown(i < 2 ? 1 : 0);
    b->SetNavUp(i > 0 ? 1 : 0);
    b->OnFocus = kit_slot(d, language_focus_slot);
    b->OnActivate = kit_slot(d, next_slot);
    d->Languages[static_cast<size_t>(i)] = b;
  }
  d->FocusFrame = focus_frame(d, {340, 80, 440, 170});
  d->Navigator = navigator(d, {310, 90, 460, 180});
  if (d->Navigator) d->Navigator->SetDownArrow(1);
  for (SkinBin::Button* b : d->Languages) {
    if (!b) continue;
    b->FocusFrame = d->FocusFrame;
    b->Navigator = d->Navigator;
  }
  if (d->Languages[0]) kit_group_focus(d, d->Languages[0]);
}

// Changes texts only; the views, their places and the focused row stay. A caption added in Init
// needs its line here too, or it keeps the old language.
void LanguageDialog::ReInit(XObject* self) {
  LanguageDialog* d = as_language(self);
  relabel_base(d);
  if (d->Body2) kit_text_set(d->Body2, lang(kOutOfBoxTexts_LANG_BODY2_0));
  for (int32_t i = 0; i < 3; ++i) {
    if (d->Languages[static_cast<size_t>(i)])
      d->Languages[static_cast<size_t>(i)]->SetCaption(lang(kLanguageCaptions[i]));
  }
}

// Drops the references to the views made in Init. A new reference field has to be added here and
// in Mark.
void LanguageDialog::Done(XObject* self) {
  LanguageDialog* d = as_language(self);
  box_done(self);
  d->Body2 = nullptr;
  d->Languages.fill(nullptr);
  d->FocusFrame = nullptr;
  d->Navigator = nullptr;
}

// Reports each view the dialog still refers to. One left out could be reclaimed while the field
// still points to it.
void LanguageDialog::Mark(XObject* self) {
  LanguageDialog* d = as_language(self);
  box_mark(self);
  kit_mark(d->Body2);
  for (SkinBin::Button* b : d->Languages) kit_mark(b);
  kit_mark(d->FocusFrame);
  kit_mark(d->Navigator);
}

// On gaining the focus it goes to the row of the stored language. The answer counts from 1, so 2
// picks Languages[1], French; 0 or another value outside 1 to 3 leaves the focus where it was.
int32_t LanguageDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  LanguageDialog* d = as_language(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    SetupWizard* w = wizard_of(d);
    const int32_t n = w && w->answers ? w->answers->language : 0;
    if (n >= 1 && n <= 3 && d->Languages[static_cast<size_t>(n - 1)])
      kit_group_focus(d, d->Languages[static_cast<size_t>(n - 1)]);
  }
  return r;
}

// The navigator comes before the Back button because back_button stores it at once. The list is
// focused at the end, so the dialog starts on the zones and LEFT leads to Back.
void TimeZoneDialog::Init(XObject* self) {
  TimeZoneDialog* d = as_zone_dialog(self);
  base_init(d, kOutOfBoxTexts_ZONE_TITLE_0, kOutOfBoxTexts_ZONE_BODY_0, kOutOfBoxTexts_ZONE_MESSAGE_0);
  d->Navigator = navigator(d, {300, 170, 450, 260});
  d->Back = back_button(d, d->Navigator);
  d->List = static_cast<TimeZoneList*>(kit_new(&TimeZoneListClass, d));
  if (d->List) {
    // Placed in the dialog at the size the list gives itself, 250 by 300. Until Dialog is set on
    // the next line the list stands alone, and its methods test for that.
    kit_set_bounds(d->List, {260, 20, 510, 320});
    d->List->Dialog = d;
    kit_group_focus(d, d->List);
  }
}

// The visible rows are captioned again through zones_show, which also sets which rows are shown
// and the indicator states.
void TimeZoneDialog::ReInit(XObject* self) {
  TimeZoneDialog* d = as_zone_dialog(self);
  relabel_base(d);
  if (d->Back) d->Back->SetCaption(lang(kOutOfBoxTexts_BACK_0));
  if (d->List) zones_show(d->List);
}

void TimeZoneDialog::Done(XObject* self) {
  TimeZoneDialog* d = as_zone_dialog(self);
  box_done(self);
  d->Navigator = nullptr;
  d->Back = nullptr;
  d->List = nullptr;
}

void TimeZoneDialog::Mark(XObject* self) {
  TimeZoneDialog* d = as_zone_dialog(self);
  box_mark(self);
  kit_mark(d->Navigator);
  kit_mark(d->Back);
  kit_mark(d->List);
}

// LEFT, RIGHT, UP and DOWN end in step_keys; other keys and other events go on to the dialog box.
// Keys that the list does not use arrive here as well.
int32_t TimeZoneDialog::HandleEvent(XObject* self, XObject* event) {
  const int32_t r = step_keys(as_zone_dialog(self), event);
  return r >= 0 ? r : ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// Copies the stored zone into Zone, the value the list scrolls to when it gets the focus.
int32_t TimeZoneDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  TimeZoneDialog* d = as_zone_dialog(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    if (SetupWizard* w = wizard_of(d)) d->Zone = MainApp::WizardData::GetTimeZone(w->answers);
  }
  return r;
}

// One Init for two dialogs. is_dst is asked once and then picks the texts, the navigator's place,
// the Back button's focus slot and the form's class.
void ChoiceDialog::Init(XObject* self) {
  ChoiceDialog* d = as_choice(self);
  const bool dst = is_dst(d);
  if (dst) {
    base_init(d, kOutOfBoxTexts_DST_TITLE_0, kOutOfBoxTexts_DST_BODY_0, kOutOfBoxTexts_DST_MESSAGE_0);
  } else {
    base_init(d, kOutOfBoxTexts_INPUT_TITLE_0, kOutOfBoxTexts_INPUT_BODY_0, kOutOfBoxTexts_INPUT_MESSAGE_0);
  }
  d->Navigator = navigator(d, dst ? KitRect{530, 0, 680, 90} : KitRect{530, -10, 680, 80});
  d->Back = back_button(d, d->Navigator);
  // The input dialog alone explains its Back button. On the daylight saving dialog the message
  // stays while Back has the focus.
  if (d->Back && !dst) d->Back->OnFocus = kit_slot(d, back_focus_slot);
  d->Form = static_cast<ChoiceForm*>(kit_new(dst ? &YesNoFormClass : &AntennaCableFormClass, d));
  if (d->Form) {
    // The form's own size, 220 by 110, moved to (290, 90): it ends at (510, 200), inside the 520
    // wide dialog.
    kit_set_bounds(d->Form, {290, 90, 290 + kChoiceFormSize.x2, 90 + kChoiceFormSize.y2});
    d->Form->Dialog = d;
    kit_group_focus(d, d->Form);
  }
}

// The form's class record sets no ReInit, so the dialog gives the form's two buttons their
// captions in the present language.
void ChoiceDialog::ReInit(XObject* self) {
  ChoiceDialog* d = as_choice(self);
  relabel_base(d);
  if (d->Back) d->Back->SetCaption(lang(kOutOfBoxTexts_BACK_0));
  if (ChoiceForm* f = d->Form) {
    const bool dst = is_dst(d);
    if (f->First) f->First->SetCaption(lang(dst ? kOutOfBoxTexts_YES_0 : kOutOfBoxTexts_ANTENNA_0));
    if (f->Second) f->Second->SetCaption(lang(dst ? kOutOfBoxTexts_NO_0 : kOutOfBoxTexts_CABLE_0));
  }
}

void ChoiceDialog::Done(XObject* self) {
  ChoiceDialog* d = as_choice(self);
  box_done(self);
  d->Navigator = nullptr;
  d->Back = nullptr;
  d->Form = nullptr;
}

void ChoiceDialog::Mark(XObject* self) {
  ChoiceDialog* d = as_choice(self);
  box_mark(self);
  kit_mark(d->Navigator);
  kit_mark(d->Back);
  kit_mark(d->Form);
}

// OK that arrives here on the daylight saving dialog goes on with the answer stored on focus. On
// the input dialog it is passed on instead, because that answer is stored by the button's
// activation and moving on without it would scan the wrong input.
int32_t ChoiceDialog::HandleEvent(XObject* self, XObject* event) {
  ChoiceDialog* d = as_choice(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && k->Code == kKeyEnter && is_dst(d)) {
    kit_post(kit_slot(d, next_with_time_zone), d);
    return 1;
  }
  const int32_t r = step_keys(d, event);
  return r >= 0 ? r : ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// Shared by the three result dialogs. The completed one has a single button with a caption of its
// own, so it returns before the Rescan and Finish captions.
void ResultDialog::ReInit(XObject* self) {
  ResultDialog* d = as_result(self);
  relabel_base(d);
  if (kit_is(d, &SetupCompletedDialogClass)) {
    if (d->Buttons[0]) d->Buttons[0]->SetCaption(lang(kOutOfBoxTexts_DONE_BUTTON_0));
    return;
  }
  if (d->Buttons[0]) d->Buttons[0]->SetCaption(lang(kOutOfBoxTexts_RESCAN_0));
  if (d->Buttons[1]) d->Buttons[1]->SetCaption(lang(kOutOfBoxTexts_FINISH_0));
}

void ResultDialog::Done(XObject* self) {
  ResultDialog* d = as_result(self);
  box_done(self);
  d->Buttons.fill(nullptr);
  d->FocusFrame = nullptr;
  d->Navigator = nullptr;
}

void ResultDialog::Mark(XObject* self) {
  ResultDialog* d = as_result(self);
  box_mark(self);
  for (SkinBin::Button* b : d->Buttons) kit_mark(b);
  kit_mark(d->FocusFrame);
  kit_mark(d->Navigator);
}

// UP and DOWN move between the buttons and are consumed. The completed dialog does not use this
// handler but has its own for LEFT and RIGHT.
int32_t ResultDialog::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && (k->Code == kKeyUp || k->Code == kKeyDown)) {
    kit_focus_next(as_result(self), k->Code == kKeyDown ? 1 : 0);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void ScanStoppedDialog::Init(XObject* self) { two_button_init(as_result(self), true); }

void NoChannelsFoundDialog::Init(XObject* self) { two_button_init(as_result(self), false); }

// A single button, so no navigator is made. Both the button and the inactivity timeout lead to
// finish_slot, so the setup ends even when no key is pressed.
void SetupCompletedDialog::Init(XObject* self) {
  ResultDialog* d = as_result(self);
  base_init(d, kOutOfBoxTexts_DONE_TITLE_0, kOutOfBoxTexts_DONE_BODY_0, 0);
  d->Buttons[0] = button(d, {320, 100, 480, 140}, kOutOfBoxTexts_DONE_BUTTON_0, nullptr, nullptr);
  d->FocusFrame = focus_frame(d, {350, 70, 450, 160});  // over the button
  if (d->Buttons[0]) {
    d->Buttons[0]->FocusFrame = d->FocusFrame;
    d->Buttons[0]->SetCaptionAlignment(1);
    d->Buttons[0]->OnActivate = kit_slot(d, finish_slot);
    kit_group_focus(d, d->Buttons[0]);
  }
  d->OnTimeoutSignal = kit_slot(d, finish_slot);
}

// Keys other than LEFT and RIGHT go to the dialog box directly, not through
// ResultDialog::HandleEvent.
int32_t SetupCompletedDialog::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && (k->Code == kKeyLeft || k->Code == kKeyRight)) {
    kit_focus_next(as_result(self), k->Code == kKeyRight ? 1 : 0);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

int32_t SetupCompletedDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // Starts the inactivity timer when the dialog gets the focus; when it runs out, OnTimeoutSignal
  // finishes the setup.
  if (focused) kit_timer_enable(as_result(self)->InactivityTimer, 1);
  return r;
}

// The views come from the scan dialog it derives from; this adds the setup's colours and title and
// sets two of that dialog's flags. It makes no view of its own.
void ScanProgressDialog::Init(XObject* self) {
  ::ScanChannels::ScanDialog* d = as_scan(self);
  d->OnSetTitleColor(kTitleColour);
  d->OnSetMessageColor(kMessageColour);
  d->SetTitle(lang(kOutOfBoxTexts_SCAN_TITLE_0));
  if (d->ActionButton) d->ActionButton->SetTextColorSelected(kWhite);
  d->NoRetune = 1;
  d->KeepMap = 0;
}

// The aborted event is where a stopped scan leaves this step: to 6 when channels had been found by
// then, to 7 when none had. Other events are left to the scan dialog.
int32_t ScanProgressDialog::HandleEvent(XObject* self, XObject* event) {
  ::ScanChannels::ScanDialog* d = as_scan(self);
  if (kit_is(event, &::Events::FullScanAbortedEventClass)) {
    d->Scanning = 0;
    go_to(d, found_any(d) ? kStoppedStep : kNoChannelsStep);
    return 1;
  }
  return ::ScanChannels::ScanChannelsSTB::HandleEvent(self, event);
}

// Asks for the abort and changes no step. The dialog stays until the aborted event reaches
// HandleEvent, which then looks at what was found.
void ScanProgressDialog::OnDismiss(XObject* self, XObject*) { kit_post(kit_slot(self, scan_abort_slot), self); }

// The scan's ending without an abort: to 8 when the channel table holds something, else to 7. The
// count is taken before the dialog ends.
void ScanProgressDialog::Close(XObject* self) {
  ::ScanChannels::ScanDialog* d = as_scan(self);
  const int32_t step = found_any(d) ? kCompletedStep : kNoChannelsStep;
  kit_timer_enable(d->InactivityTimer, 0);
  go_to(d, step);
}

// Stops the scan in the middleware and then sets the root's screen saver timer, when there is a
// root.
void ScanProgressDialog::AbortScan(XObject*) {
  TMW_AbortChannelScan();
  if (MainApp::Root* root = MainApp::Root::Get()) root->SetScreenSaverTimer(0, 1);
}

// Makes a fixed set of rows that are reused for all zones: scrolling changes captions, not views.
// Zones are shown from Current, so the closing zones_show fills the rows for the first time.
void TimeZoneList::Init(XObject* self) {
  TimeZoneList* l = as_zones(self);
  kit_set_bounds(l, {0, 0, 250, 300});
  l->UpperIndicator_ = kit_image_indicator(l, {25, 0, 59, 30}, &kSkinIndicatorUp);
  l->LowerIndicator_ = kit_image_indicator(l, {25, 270, 59, 300}, &kSkinIndicatorDown);
  // Their boxes lie in the list's margins, under the dialog's title and help bars: they keep their state (the top
  // row's up arrow follows the upper one) and are not drawn, the focused top row's arrows saying the same.
  kit_view_show(l->UpperIndicator_, 0);
  kit_view_show(l->LowerIndicator_, 0);
  for (int32_t k = 0; k < kZoneRows; ++k) {
    auto* row = static_cast<SkinBin::Button*>(kit_new(&TZItemClass, l));
    if (!row) continue;
    // Row k starts at y 30 + 40 k: the top row covers 30 to 70, the next 70 to 110.
    kit_set_bounds(row, {25, 30 + 40 * k, 235, 70 + 40 * k});
    row->SetNavLeft(1);
    row->SetNavDown(k < kZoneRows - 1 ? 1 : 0);
    row->SetNavUp(k > 0 ? 1 : 0);
    if (k == 0) row->SetNavDown(1);
    row->OnActivate = kit_slot(l, zone_row_activated);
    l->Rows[static_cast<size_t>(k)] = row;
  }
  // The frame and the navigator after the rows: drawn over them.
  l->Navigator = navigator(l, {10, 15, 250, 85});
  // Three pixels outside the top row on each side: (25, 30)-(235, 70) becomes (22, 27)-(238, 73).
  l->FocusFrame = focus_frame(l, {22, 27, 238, 73});
  // Hidden until the list gets the focus, when OnFocusChanged shows it.
  if (l->Navigator) kit_view_show(l->Navigator, 0);
  for (SkinBin::Button* row : l->Rows) {
    if (!row) continue;
    row->FocusFrame = l->FocusFrame;
    row->Navigator = l->Navigator;
  }
  if (l->Rows[0]) kit_group_focus(l, l->Rows[0]);
  zones_show(l);
}

// Also forgets the remembered row and the dialog, so a method run afterwards finds null and skips
// them.
void TimeZoneList::Done(XObject* self) {
  TimeZoneList* l = as_zones(self);
  l->UpperIndicator_ = l->LowerIndicator_ = nullptr;
  l->Rows.fill(nullptr);
  l->Remembered = nullptr;
  l->Navigator = nullptr;
  l->FocusFrame = nullptr;
  l->Dialog = nullptr;
}

void TimeZoneList::Mark(XObject* self) {
  TimeZoneList* l = as_zones(self);
  kit_mark(l->UpperIndicator_);
  kit_mark(l->LowerIndicator_);
  for (SkinBin::Button* r : l->Rows) kit_mark(r);
  kit_mark(l->Remembered);
  kit_mark(l->Navigator);
  kit_mark(l->FocusFrame);
  // The dialog is marked as well, since the list uses it for messages, unused keys and the stored
  // zone.
  kit_mark(l->Dialog);
}

// UP and DOWN move the zones under the rows by one and leave the focused row alone, so the chosen
// zone is the one in the top row. Other keys go to the dialog's handler, which is how LEFT gets to
// the Back button; without a dialog they count as not handled.
int32_t TimeZoneList::HandleEvent(XObject* self, XObject* event) {
  TimeZoneList* l = as_zones(self);
  if (auto* k = kit_pressed_key(event)) {
    if (k->Code == kKeyUp || k->Code == kKeyDown) {
      l->Scroll(1, k->Code == kKeyUp ? -1 : 1);
      // Posted, so the arrows are worked out after the scroll has been handled.
      kit_post(kit_slot(l, zones_arrows), l);
      return 1;
    }
    if (l->Dialog) {
      if (auto f = kit_op(l->Dialog, &KitClass::HandleEvent, nullptr)) return f(l->Dialog, event);
    }
    return 0;
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

// The row is remembered when the focus leaves and focused again when it returns. On return the
// dialog's message is restored and the list scrolls to the dialog's Zone, so the stored answer and
// the top row agree.
int32_t TimeZoneList::OnFocusChanged(XObject* self, uint8_t focused) {
  TimeZoneList* l = as_zones(self);
  if (focused) {
    if (l->Remembered) kit_group_focus(l, l->Remembered);
    if (l->Navigator) kit_view_show(l->Navigator, 1);
    if (l->Dialog) {
      l->Dialog->SetMessage(lang(l->Dialog->MessageText));
      l->Scroll(0, l->Dialog->Zone);
    }
  } else if (std::find(l->Rows.begin(), l->Rows.end(), l->focus) != l->Rows.end()) {
    l->Remembered = static_cast<SkinBin::Button*>(l->focus);
  }
  const int32_t r = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  // After the base handler, because zones_arrows does nothing while the list does not count as
  // focused.
  if (focused) zones_arrows(l, nullptr);
  return r;
}

// The form's class chooses between Yes and No and antenna and cable. The dialog reference is still
// null here; ChoiceDialog::Init sets it afterwards.
void ChoiceForm::Init(XObject* self) {
  ChoiceForm* f = as_form(self);
  kit_set_bounds(f, kChoiceFormSize);
  const bool dst = kit_is(f, &YesNoFormClass);
  f->First = button(f, {25, 15, 205, 55}, dst ? kOutOfBoxTexts_YES_0 : kOutOfBoxTexts_ANTENNA_0, nullptr, nullptr);
  f->Second = button(f, {25, 55, 205, 95}, dst ? kOutOfBoxTexts_NO_0 : kOutOfBoxTexts_CABLE_0, nullptr, nullptr);
  // The frame and the navigator after the two buttons: drawn over them.
  f->FocusFrame = focus_frame(f, {22, 12, 208, 58});
  f->Navigator = navigator(f, {10, 0, 220, 70});
  if (f->Navigator) kit_view_show(f->Navigator, 0);
  for (SkinBin::Button* b : {f->First, f->Second}) {
    if (!b) continue;
    b->FocusFrame = f->FocusFrame;
    b->Navigator = f->Navigator;
  }
  if (f->First) {
    f->First->SetNavDown(1);
    f->First->SetNavLeft(1);
    kit_group_focus(f, f->First);
  }
  if (f->Second) {
    f->Second->SetNavUp(1);
    f->Second->SetNavLeft(1);
  }
  // Attached after the first button was focused above, so that focusing does not store an answer.
  // The daylight buttons store on focus and on activation; the input buttons only report the focus
  // and store when activated.
  for (SkinBin::Button* b : {f->First, f->Second}) {
    if (!b) continue;
    if (dst) {
      b->OnFocus = kit_slot(f, daylight_focus_slot);
      b->OnActivate = kit_slot(f, daylight_activate_slot);
    } else {
      b->OnFocus = kit_slot(f, input_focus_slot);
      b->OnActivate = kit_slot(f, input_activate_slot);
    }
  }
}

void ChoiceForm::Done(XObject* self) {
  ChoiceForm* f = as_form(self);
  f->First = f->Second = nullptr;
  f->FocusFrame = nullptr;
  f->Navigator = nullptr;
  f->Dialog = nullptr;
}

void ChoiceForm::Mark(XObject* self) {
  ChoiceForm* f = as_form(self);
  kit_mark(f->First);
  kit_mark(f->Second);
  kit_mark(f->FocusFrame);
  kit_mark(f->Navigator);
  kit_mark(f->Dialog);
}

// UP and DOWN switch between the two buttons. LEFT, RIGHT, OK and the rest go to the dialog, which
// moves to Back or goes on; the form has no use for them itself.
int32_t ChoiceForm::HandleEvent(XObject* self, XObject* event) {
  ChoiceForm* f = as_form(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    if (k->Code == kKeyUp) return kit_focus_next(f, 0), 1;
    if (k->Code == kKeyDown) return kit_focus_next(f, 1), 1;
    if (f->Dialog) {
      if (auto h = kit_op(f->Dialog, &KitClass::HandleEvent, nullptr)) return h(f->Dialog, event);
    }
    return 0;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

// Puts the focus on the button that matches the stored answer, before the base handler runs:
// rfInput 1 selects the second button, cable. The dialog's message is restored too, as Back may
// have replaced it. Without a wizard the focused button stays.
int32_t ChoiceForm::OnFocusChanged(XObject* self, uint8_t focused) {
  ChoiceForm* f = as_form(self);
  if (focused) {
    if (f->Dialog) f->Dialog->SetMessage(lang(f->Dialog->MessageText));
    if (f->Navigator) kit_view_show(f->Navigator, 1);
    if (SetupWizard* w = wizard_of(f->Dialog)) {
      const bool first =
          kit_is(f, &YesNoFormClass) ? MainApp::WizardData::GetDaylightSaving(w->answers) : w->answers->rfInput == 0;
      SkinBin::Button* b = first ? f->First : f->Second;
      if (b) kit_group_focus(f, b);
    }
  }
  return KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
}

// The record names the handlers this dialog supplies itself. A handler written above but not
// entered here would not be called through the class.
DialogKit LanguageDialogClass = widget_class<DialogKit>("OutOfBox::LanguageDialog", &SkinBin::DialogBoxClass,
                                                        sizeof(LanguageDialog), [](DialogKit& c) {
                                                          c.Init = LanguageDialog::Init;
                                                          c.ReInit = LanguageDialog::ReInit;
                                                          c.Done = LanguageDialog::Done;
                                                          c.Mark = LanguageDialog::Mark;
                                                          c.OnFocusChanged = LanguageDialog::OnFocusChanged;
                                                        });
DialogKit TimeZoneDialogClass = widget_class<DialogKit>("OutOfBox::TimeZoneDialog", &SkinBin::DialogBoxClass,
                                                        sizeof(TimeZoneDialog), [](DialogKit& c) {
                                                          c.Init = TimeZoneDialog::Init;
                                                          c.ReInit = TimeZoneDialog::ReInit;
                                                          c.Done = TimeZoneDialog::Done;
                                                          c.Mark = TimeZoneDialog::Mark;
                                                          c.HandleEvent = TimeZoneDialog::HandleEvent;
                                                          c.OnFocusChanged = TimeZoneDialog::OnFocusChanged;
                                                        });
// is_dst compares against this record, so it decides the dialog's behaviour as well as naming its
// handlers. The input dialog's record below lists the same set of handlers.
DialogKit DaylightSavingDialogClass = widget_class<DialogKit>(
    "OutOfBox::DaylightSavingDialog", &SkinBin::DialogBoxClass, sizeof(DaylightSavingDialog), [](DialogKit& c) {
      c.Init = DaylightSavingDialog::Init;
      c.ReInit = DaylightSavingDialog::ReInit;
      c.Done = DaylightSavingDialog::Done;
      c.Mark = DaylightSavingDialog::Mark;
      c.HandleEvent = DaylightSavingDialog::HandleEvent;
    });
DialogKit RFInputSourceDialogClass = widget_class<DialogKit>("OutOfBox::RFInputSourceDialog", &SkinBin::DialogBoxClass,
                                                             sizeof(RFInputSourceDialog), [](DialogKit& c) {
                                                               c.Init = RFInputSourceDialog::Init;
                                                               c.ReInit = RFInputSourceDialog::ReInit;
                                                               c.Done = RFInputSourceDialog::Done;
                                                               c.Mark = RFInputSourceDialog::Mark;
                                                               c.HandleEvent = RFInputSourceDialog::HandleEvent;
                                                             });
DialogKit ScanStoppedDialogClass = widget_class<DialogKit>("OutOfBox::ScanStoppedDialog", &SkinBin::DialogBoxClass,
                                                           sizeof(ScanStoppedDialog), [](DialogKit& c) {
                                                             c.Init = ScanStoppedDialog::Init;
                                                             c.ReInit = ScanStoppedDialog::ReInit;
                                                             c.Done = ScanStoppedDialog::Done;
                                                             c.Mark = ScanStoppedDialog::Mark;
                                                             c.HandleEvent = ScanStoppedDialog::HandleEvent;
                                                           });
DialogKit NoChannelsFoundDialogClass = widget_class<DialogKit>(
    "OutOfBox::NoChannelsFoundDialog", &SkinBin::DialogBoxClass, sizeof(NoChannelsFoundDialog), [](DialogKit& c) {
      c.Init = NoChannelsFoundDialog::Init;
      c.ReInit = NoChannelsFoundDialog::ReInit;
      c.Done = NoChannelsFoundDialog::Done;
      c.Mark = NoChannelsFoundDialog::Mark;
      c.HandleEvent = NoChannelsFoundDialog::HandleEvent;
    });
// The one result dialog with its own focus handler, which starts its timer.
DialogKit SetupCompletedDialogClass = widget_class<DialogKit>(
    "OutOfBox::SetupCompletedDialog", &SkinBin::DialogBoxClass, sizeof(SetupCompletedDialog), [](DialogKit& c) {
      c.Init = SetupCompletedDialog::Init;
      c.ReInit = SetupCompletedDialog::ReInit;
      c.Done = SetupCompletedDialog::Done;
      c.Mark = SetupCompletedDialog::Mark;
      c.HandleEvent = SetupCompletedDialog::HandleEvent;
      c.OnFocusChanged = SetupCompletedDialog::OnFocusChanged;
    });

// Sets no Done or Mark: the dialog works on the scan dialog's fields and adds no references that
// would need them.
ScanChannels::ScanChannelsSTBKitClass ScanProgressDialogClass = widget_class<ScanChannels::ScanChannelsSTBKitClass>(
    "OutOfBox::ScanProgressDialog", &ScanChannels::ScanChannelsSTBClass, sizeof(ScanProgressDialog),
    [](ScanChannels::ScanChannelsSTBKitClass& c) {
      c.Init = ScanProgressDialog::Init;
      c.HandleEvent = ScanProgressDialog::HandleEvent;
      c.OnDismiss = ScanProgressDialog::OnDismiss;
      c.Close = ScanProgressDialog::Close;
      c.AbortScan = ScanProgressDialog::AbortScan;
    });

// The size given is that of the whole TimeZoneList, including its rows and the remembered row.
Forms::ListFormKitClass TimeZoneListClass =
    widget_class<Forms::ListFormKitClass>("OutOfBox::TimeZoneList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(TimeZoneList), [](Forms::ListFormKitClass& c) {
                                            c.Init = TimeZoneList::Init;
                                            c.Done = TimeZoneList::Done;
                                            c.Mark = TimeZoneList::Mark;
                                            c.HandleEvent = TimeZoneList::HandleEvent;
                                            c.OnFocusChanged = TimeZoneList::OnFocusChanged;
                                          });

// Both choice forms run the same code; Init and OnFocusChanged ask whether the form is of this
// class to tell Yes and No from antenna and cable.
KeyRouters::KeyRoutingFormKitClass YesNoFormClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("OutOfBox::YesNoForm", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(YesNoForm), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = YesNoForm::Init;
                                                       c.Done = YesNoForm::Done;
                                                       c.Mark = YesNoForm::Mark;
                                                       c.HandleEvent = YesNoForm::HandleEvent;
                                                       c.OnFocusChanged = YesNoForm::OnFocusChanged;
                                                     });
KeyRouters::KeyRoutingFormKitClass AntennaCableFormClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "OutOfBox::AntennaCableForm", &KeyRouters::KeyRoutingFormClass, sizeof(AntennaCableForm),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = AntennaCableForm::Init;
      c.Done = AntennaCableForm::Done;
      c.Mark = AntennaCableForm::Mark;
      c.HandleEvent = AntennaCableForm::HandleEvent;
      c.OnFocusChanged = AntennaCableForm::OnFocusChanged;
    });

// Gives a zone row the look of button() in its normal and focused states. Bounds, arrows, slots
// and frame come from the list, and the caption from zones_show.
void TZItem::Init(XObject* self) {
  auto* b = static_cast<SkinBin::Button*>(self);
  b->SetColorNormal(kButtonColour);
  b->SetColorFocused(kButtonColour);
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetTextColorNormal(kWhite);
  b->SetTextColorFocused(kWhite);
}

SkinBin::ButtonClassKitClass TZItemClass =
    widget_class<SkinBin::ButtonClassKitClass>("OutOfBox::TZItem", &SkinBin::ButtonTemplateClass, sizeof(TZItem),
                                               [](SkinBin::ButtonClassKitClass& c) { c.Init = TZItem::Init; });

// Mode 0 goes to `value`, mode 1 moves by it, mode 2 counts from the end, and any other mode goes
// to the first zone. With mode 2 a value of -1 gives the last zone. The result is the distance
// really moved.
int32_t TimeZoneList::Scroll(int32_t mode, int32_t value) {
  int32_t target = 0;
  switch (mode) {
    case 0: target = value; break;
    case 1: target = Current + value; break;
    case 2: target = value + kTimeZones; break;
    default: target = 0;
  }
  const int32_t old = Current;
  // Stops at both ends without wrapping: at zone 0 a step of -1 gives target -1, which becomes 0,
  // and the call returns 0.
  Current = std::clamp(target, 0, kTimeZones - 1);
  // Called even when the zone did not change, so the dialog and the stored answer follow Current
  // at every scroll.
  if (Dialog) Dialog->SetZone(Current);
  zones_show(this);
  return Current - old;
}

// Keeps the dialog's copy and the wizard's answer equal. Zone is set even when there is no wizard.
void TimeZoneDialog::SetZone(int32_t index) {
  Zone = index;
  if (SetupWizard* w = wizard_of(this)) w->answers->SetTimeZone(index);
}

// The zone texts must follow each other from ZONE_0 in the order of the zone numbers. Null outside
// 0 to kTimeZones - 1 is what tells zones_show to hide a row.
Core::String* ZoneLabel(int32_t index) {
  if (index < 0 || index >= kTimeZones) return nullptr;
  return text(kOutOfBoxTexts_ZONE_0 + static_cast<uint32_t>(index));
}

}  // namespace OutOfBox
