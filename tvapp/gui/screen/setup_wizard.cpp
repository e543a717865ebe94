// The first-time setup wizard (setup_wizard.h).
#include "tvapp/gui/screen/setup_wizard.h"

#include <cstdio>

#include "gui_settings_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/out_of_box.h"

using MainApp::SetupWizard;
using MainApp::WizardData;

namespace {

// Leads the user through first-time setup, one modal dialog per step. Gaining the focus shows the
// dialog of the current step; when it closes, OnDialogClosed removes it and shows the dialog for
// whatever step is set by then, until the last step raises `finished`. SetStep saves the step
// while the wizard hangs in the root, and LoadStep picks it up again, so an interrupted setup can
// resume. WizardData holds the answers and writes them to the same settings store.
constexpr int32_t kScanStep = 5;
constexpr int32_t kRatingRegion = 5;

// Prints only while bit 0 of gui_debug_mask is set. The line is used as a format, so a literal
// percent sign in it would need doubling.
void log(const char* line, int32_t n = 0) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:SetupWizard: ");
  gui_console(line, static_cast<int>(n));
  gui_console(")\n");
}

// The root the view hangs in, or null.
MainApp::Root* hanging_root(const Core::View* v) {
  // Climbs the parent chain, so a view not yet added to the root, or already removed, gives null.
  // SetStep, SetLanguage and SetRFInput use that to change memory without writing settings.
  MainApp::Root* root = MainApp::Root::Get();
  for (const Core::View* p = v; p; p = p->parent) {
    if (p == root) return root;
  }
  return nullptr;
}

MainApp::Root* owner_root(const WizardData* d) { return d->owner ? hanging_root(d->owner) : nullptr; }

Core::String* key(uint32_t k) { return kit_text({&kGuiSettingsTexts, k}); }

PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// Compares texts instead of parsing, so a stored value that is not exactly the number's own text
// matches nothing.
bool is_number_text(const Core::String* text, int32_t n) { return kit_string_equal(text, kit_string_int(n)) != 0; }

// Indexed by step. Entry 0 is only a filler because steps begin at 1, and the last step has no
// entry because it finishes the setup; the assertion below ties the table's length to that.
KitClass* const kStepDialogs[] = {nullptr,
                                  &OutOfBox::LanguageDialogClass,
                                  &OutOfBox::TimeZoneDialogClass,
                                  &OutOfBox::DaylightSavingDialogClass,
                                  &OutOfBox::RFInputSourceDialogClass,
                                  &OutOfBox::ScanProgressDialogClass,
                                  &OutOfBox::ScanStoppedDialogClass,
                                  &OutOfBox::NoChannelsFoundDialogClass,
                                  &OutOfBox::SetupCompletedDialogClass};
static_assert(sizeof(kStepDialogs) / sizeof(kStepDialogs[0]) == kWizardLastStep);

void finish(SetupWizard* w) {
  log("setup finished");
  store()->SetValue(key(kGuiSettingsTexts_KEY_MENU_LANGUAGE), kit_string_int(w->answers->language));
  if (MainApp::Root* root = MainApp::Root::Get()) root->StopScreenSaver();
  // Raised last, because the receiver may let go of the wizard; nothing here uses it afterwards.
  kit_raise(w->finished, w);
}

void show_step(SetupWizard* w) {
  if (w->step == kWizardLastStep) {
    finish(w);
    return;
  }
  // Keeps the table index within 1 to kWizardLastStep - 1; at step 0, for example, no dialog
  // appears.
  if (w->step < 1 || w->step >= kWizardLastStep) return;
  // The dialog's own owner is the root: what a dialog hands on (standby, the
  // hot keys) reaches the root past the wizard, which takes rating events only.
  auto* d = static_cast<Core::View*>(kit_new(kStepDialogs[w->step], hanging_root(w)));
  if (!d) return;
  kit_set_bounds(d, w->step == kScanStep ? kWizardScanBounds : kWizardDialogBounds);
  // Medium is filled in before the dialog joins the group and becomes modal, so it is there by the
  // time the dialog can act on it.
  if (w->step == kScanStep) {
    // The scan's medium is the input answer, read back from the store after a restart.
    static_cast<ScanChannels::ScanDialog*>(d)->Medium = w->answers->GetRFInput();
  }
  d->closed = kit_slot(w, SetupWizard::OnDialogClosed);
  kit_group_add(w, d);
  kit_modal_begin(d);
}

}  // namespace

namespace MainApp {
void WizardData::Init(XObject* self) {
  auto* d = static_cast<WizardData*>(self);
  d->daylightSaving = 1;
  d->rfInput = 1;
  d->language = 1;
  d->timeZone = 1;
}

void WizardData::Mark(XObject* self) { kit_mark(static_cast<WizardData*>(self)->owner); }

KitClass WizardDataClass =
    widget_class<KitClass>("MainApp::WizardData", &XObjectClass, sizeof(WizardData), [](KitClass& c) {
      c.Init = WizardData::Init;
      c.Mark = WizardData::Mark;
    });
void SetupWizard::Init(XObject* self) {
  auto* w = static_cast<SetupWizard*>(self);
  w->answers = static_cast<WizardData*>(kit_new(&MainApp::WizardDataClass, self));
  // The back reference lets the answers find the root through the wizard; without it SetLanguage
  // and SetRFInput would never reach the store.
  if (w->answers) w->answers->owner = w;
  w->bounds = {0, 0, kGuiWidth, kGuiHeight};
}

void SetupWizard::Done(XObject* self) { static_cast<SetupWizard*>(self)->answers = nullptr; }

void SetupWizard::Mark(XObject* self) {
  auto* w = static_cast<SetupWizard*>(self);
  // The receiver must stay alive until the setup finishes, since finish raises the slot then.
  kit_mark(w->finished.receiver);
  kit_mark(w->answers);
  kit_mark(w->ratingEvent);
}

KitClass SetupWizardClass =
    widget_class<KitClass>("MainApp::SetupWizard", &Core::GroupClass, sizeof(SetupWizard), [](KitClass& c) {
      c.Init = SetupWizard::Init;
      c.Done = SetupWizard::Done;
      c.Mark = SetupWizard::Mark;
      c.HandleEvent = SetupWizard::HandleEvent;
      c.OnFocusChanged = SetupWizard::OnFocusChanged;
    });
}  // namespace MainApp

// The field changes in any case, but the store is written only while the wizard hangs in the root.
void SetupWizard::SetStep(int32_t step) {
  this->step = step;
  if (!hanging_root(this)) return;
  log("step %d", step);
  store()->SetValue(key(kGuiSettingsTexts_KEY_SETUP_STEP), kit_string_int(step));
}

void SetupWizard::LoadStep() {
  if (!hanging_root(this)) log("no root yet");
  MainApp::Root* root = MainApp::Root::Get();
  Core::String* stored = PersistentData::PersistentData::GetValue(store(), key(kGuiSettingsTexts_KEY_SETUP_STEP));
  if (!stored) {
    log("no stored step");
    stored = kit_string_int(1);
  }
  // A stored "3" matches only s = 3 and sets that step. A text outside 1 to kWizardLastStep
  // matches none, and the step stays as it was.
  for (int32_t s = 1; s <= kWizardLastStep; ++s) {
    if (is_number_text(stored, s)) SetStep(s);
  }
  log("resumes at step %d", this->step);
  if (root) {
    root->SetScreenSaverTimer(0, PersistentData::PersistentData::GetIntValue(
                                     root->settings, key(kGuiSettingsTexts_KEY_SCREEN_SAVER_MINUTES)));
  }
}

// Once a dialog hangs in the wizard, `first` is set, so focus moving among the dialog's views does
// not open a second one.
int32_t SetupWizard::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* w = static_cast<SetupWizard*>(self);
  // The wizard gains the focus itself, not through a dialog of its own.
  if (focused && !w->first) show_step(w);
  return 0;
}

// Takes only updates for region 5, keeping the latest one in ratingEvent; 0 leaves other events
// unhandled.
int32_t SetupWizard::HandleEvent(XObject* self, XObject* event) {
  auto* w = static_cast<SetupWizard*>(self);
  auto* r = kit_as<Events::RatingRegionUpdateEvent>(event, Events::RatingRegionUpdateEventClass);
  if (r && r->Region == kRatingRegion) {
    w->ratingEvent = r;
    return 1;
  }
  return 0;
}

void SetupWizard::OnDialogClosed(XObject* self, XObject* sender) {
  auto* w = static_cast<SetupWizard*>(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  // A dialog already removed no longer has the wizard as parent, so a repeated closing report does
  // nothing.
  if (!v || v->parent != w) return;
  kit_group_remove(v);
  // The focus is back with the wizard, which never left the chain of
  // focused views: it shows the dialog of the step the closed one chose.
  if (!w->first && kit_focused(kit_root()) == w) show_step(w);
}

void WizardData::SetLanguage(int32_t n) {
  this->language = n;
  if (!owner_root(this)) return;
  log("language %d", n);
  store()->SetValue(key(kGuiSettingsTexts_KEY_MENU_LANGUAGE), kit_string_int(n));
}

void WizardData::SetTimeZone(int32_t n) {
  log("time zone %d", n);
  PersistentData::PersistentData* s = store();
  Core::String* before = PersistentData::PersistentData::GetValue(s, key(kGuiSettingsTexts_KEY_TIME_ZONE));
  const int32_t old_zone = timeZone;
  timeZone = n;
  // Written before the read-back, because GetTimeZone reads the store and not the field. With n =
  // 4 the store holds "4" and zone becomes 4; a number outside the known zones would read back as
  // 0.
  s->SetValue(key(kGuiSettingsTexts_KEY_TIME_ZONE), kit_string_int(n));
  const int32_t zone = WizardData::GetTimeZone(this);
  uint32_t index = 0, daylight = 0;
  // Fetches the current daylight flag so that the call below changes the zone alone.
  TMW_GetTimeZone(&index, &daylight);
  gui_console("Calling TMW_SetTimeZone\n");
  // The zone index itself, as the daylight-saving step applies it.
  const int32_t rc = TMW_SetTimeZone(static_cast<uint32_t>(zone), daylight);
  if (rc != 0) {
    // Refused: the stored zone stays the one the middleware has.
    gui_console("TMW_SetTimeZone refused zone %d (%d): the time zone stays as it was\n", static_cast<int>(n),
                static_cast<int>(rc));
    // Undoes both copies, the field and the stored text, which were changed before the middleware
    // was asked.
    timeZone = old_zone;
    if (before) s->SetValue(key(kGuiSettingsTexts_KEY_TIME_ZONE), before);
  }
}

int32_t WizardData::GetTimeZone(WizardData*) {
  log("time zone read");
  Core::String* stored = PersistentData::PersistentData::GetValue(store(), key(kGuiSettingsTexts_KEY_TIME_ZONE));
  for (int32_t z = 0; z < kWizardTimeZones; ++z) {
    if (is_number_text(stored, z)) return z;
  }
  return 0;
}

void WizardData::SetRFInput(int32_t input) {
  // Any non-zero input counts as 1, so only 0 and 1 are ever stored.
  rfInput = input == 0 ? 0 : 1;
  if (!owner_root(this)) return;
  log("input %d", rfInput);
  store()->SetValue(key(kGuiSettingsTexts_KEY_SETUP_INPUT), kit_string_int(rfInput));
}

// The store comes before the field: after a restart rfInput is back at its default of 1, yet a
// stored 0 still gives 0. The field answers when the stored text is neither.
int32_t WizardData::GetRFInput() {
  Core::String* stored = PersistentData::PersistentData::GetValue(store(), key(kGuiSettingsTexts_KEY_SETUP_INPUT));
  if (is_number_text(stored, 0)) return 0;
  if (is_number_text(stored, 1)) return 1;
  return rfInput;
}

void WizardData::SetDaylightSaving(uint8_t flag) {
  log("daylight saving %d", flag);
  daylightSaving = flag;
  // Stored as 0 or 1 whatever non-zero flag came in, because GetDaylightSaving accepts only the
  // text "1" as yes.
  store()->SetValue(key(kGuiSettingsTexts_KEY_DAYLIGHT_SAVING), kit_string_int(flag ? 1 : 0));
}

bool WizardData::GetDaylightSaving(WizardData*) {
  log("daylight saving read");
  return is_number_text(PersistentData::PersistentData::GetValue(store(), key(kGuiSettingsTexts_KEY_DAYLIGHT_SAVING)),
                        1);
}
