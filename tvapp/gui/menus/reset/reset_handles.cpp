// The menus' confirm-then-act handles (reset_handles.h).
#include "tvapp/gui/menus/reset/reset_handles.h"

#include <cstdio>

#include "gui_settings_texts.h"
#include "reset_texts.h"
#include "screen_saver_texts.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/screen_saver.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/base/menu_system.h"

namespace VerifyPopup {

namespace {

// Looks only in kResetTexts. Ids of the screen saver or GUI settings tables must go through
// kit_text with their own table.
Core::String* text(uint32_t id) { return kit_text({&kResetTexts, id}); }
void trace(uint32_t id) { kit_trace(text(id)); }

Handle* as_handle(XObject* self) { return static_cast<Handle*>(self); }

// Every caller tests the result for null before using it: without a manager no dialog opens and no
// list is refreshed.
MenuSystem::MenuSystem* manager(const Handle* h) {
  return kit_as<MenuSystem::MenuSystem>(h->Owner, MenuSystem::MenuSystemClass);
}

// Fetched anew on each call and null while there is no root, so callers test it first.
PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// A failing middleware call's line: with a line end (false for reset-all's).
void failed(int32_t result, const char* line, bool line_end = true) {
  // Zero is success. A failure is only reported, its code is not printed, and the caller carries
  // on with its next step.
  if (result == 0) return;
  // The flush that follows matters most for a line without a line end, which a line-buffered
  // stdout would hold back.
  gui_console(line_end ? "%s\n" : "%s", line);
  std::fflush(stdout);
}

// All ids of one record belong to the one `table`. Only `question` has no fallback: confirm() sets
// it without testing for 0.
struct Texts {
  uint32_t title;  // 0: the dialog's own
  uint32_t question;
  uint32_t left_help;  // 0: the dialog's own
  uint32_t right_help;
  const KitStringTable* table;
};

// The confirmation: the dialog centred over the manager, the action bound to
// the right slot (at once) or the right deferred slot (after the dialog went).
void confirm(Handle* h, const Texts& t, KitSlotFn execute, bool at_once) {
  // Without a manager the stage ends here and the action never runs.
  MenuSystem::MenuSystem* m = manager(h);
  if (!m) return;
  auto* d = static_cast<VerifyDialog*>(kit_new(&VerifyDialogClass, nullptr));
  if (!d) return;
  auto from = [&](uint32_t id) { return kit_text({t.table, id}); };
  if (t.title) d->SetTitle(from(t.title));
  if (t.left_help) d->SetLeftButtonText(from(t.left_help));
  if (t.right_help) d->SetRightButtonText(from(t.right_help));
  d->SetMessage(from(t.question));
  (at_once ? d->RightSlot : d->RightDeferredSlot) = kit_slot(h, execute);
  // The receiver is the manager, not the handle, because the dialog is added to the manager's
  // group below.
  d->closed = kit_slot(m, MenuSystem::MenuSystem::RemoveDialog);
  // Texts, slots and position are complete before the dialog joins the manager, and the modal
  // state begins last.
  centre_on_canvas(d);
  kit_group_add(m, d);
  kit_modal_begin(d);
}

// The category list on the left reads its values again.
void refresh(Handle* h) {
  MenuSystem::MenuSystem* m = manager(h);
  if (m && m->LeftPage) m->LeftPage->RefreshItems();
}

// Any non-empty string counts as a PIN. After a reset-all the store holds "0000", four characters,
// so the next guarded action asks again.
bool pin_stored() {
  PersistentData::PersistentData* s = store();
  return s && kit_string_length(PersistentData::PersistentData::GetValue(s, ChangePIN_PinKey())) > 0;
}

// The PIN dialog at (340, 150) over the manager; `next` runs when the PIN is accepted.
void ask_pin(Handle* h, KitSlotFn next) {
  MainApp::Root* root = MainApp::Root::Get();
  MenuSystem::MenuSystem* m = manager(h);
  auto* pin = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  Core::View* dialog = nullptr;
  // One missing piece (record, root or manager) leaves `dialog` null, so the single test below
  // covers them all.
  if (pin && root && m) {
    // The record gets its store and its accept slot before it creates the dialog.
    pin->AttachStore(root->settings);
    pin->OnAccepted = kit_slot(h, next);
    dialog = kit_as<Core::View>(pin->CreateDialog(&ChangePIN::PinDialogClass), Core::ViewClass);
  }
  // Past this test `m` is known to be non-null too, since `dialog` is only set in the branch that
  // checked it. On failure the next stage does not run.
  if (!dialog) {
    trace(kResetTexts_TRACE_NO_PIN_DIALOG);
    return;
  }
  kit_view_move_to(dialog, kPinDialogX, kPinDialogY);
  dialog->closed = kit_slot(m, MenuSystem::MenuSystem::RemoveDialog);
  kit_group_add(m, dialog);
  kit_modal_begin(dialog);
}

// ---- the first stages

constexpr Texts kPictureTexts{kResetTexts_PICTURE_TITLE, kResetTexts_PICTURE_QUESTION, kResetTexts_PICTURE_LEFT_HELP,
                              kResetTexts_PICTURE_RIGHT_HELP, &kResetTexts};
constexpr Texts kAudioTexts{kResetTexts_AUDIO_TITLE, kResetTexts_AUDIO_QUESTION, kResetTexts_AUDIO_LEFT_HELP,
                            kResetTexts_AUDIO_RIGHT_HELP, &kResetTexts};
constexpr Texts kLocksTexts{kResetTexts_LOCKS_TITLE, kResetTexts_LOCKS_QUESTION, kResetTexts_LOCKS_LEFT_HELP,
                            kResetTexts_LOCKS_RIGHT_HELP, &kResetTexts};
constexpr Texts kCaptionTexts{kResetTexts_CAPTIONS_TITLE, kResetTexts_CAPTIONS_QUESTION, kResetTexts_CAPTIONS_LEFT_HELP,
                              kResetTexts_CAPTIONS_RIGHT_HELP, &kResetTexts};
// The one record whose ids come from another table, which is why Texts carries a table pointer.
constexpr Texts kSaverTexts{kScreenSaverTexts_RESET_TITLE, kScreenSaverTexts_RESET_QUESTION,
                            kScreenSaverTexts_RESET_LEFT_HELP, kScreenSaverTexts_RESET_RIGHT_HELP, &kScreenSaverTexts};

// The value-initialised class leaves every field not set here at zero. All the handle classes
// share Handle::Mark, so a handle that gains a kit reference of its own also needs its own marker.
constexpr HandleKitClass handle_class(const char* name, size_t size, void (*start)(Handle*),
                                      void (*execute)(XObject*, XObject*)) {
  HandleKitClass c{};
  c.name = name;
  c.base = &XObjectClass;
  c.size = size;
  c.Mark = Handle::Mark;
  c.Start = start;
  c.Execute = execute;
  return c;
}

// ---- the locks' walks

void unblock_downloadable_ratings() {
  // The names are only buffers the calls demand; nothing reads them. With no table for region 5
  // the function returns and the reset goes on. For a table of two dimensions with 3 and 1 levels
  // it makes four block calls: (0,0), (0,1), (0,2) and (1,0).
  char name[256] = {};
  uint32_t dimensions = 0;
  if (TMW_GetRrtInfo(5, name, &dimensions) != 0 || dimensions == 0) return;
  for (uint32_t d = 0; d < dimensions; ++d) {
    char dimension_name[256] = {};
    int32_t graduated = 0;
    uint32_t levels = 0;
    // A dimension that cannot be read, or has no levels, is skipped; the remaining ones are still
    // handled.
    if (TMW_GetRrtDimensionInfo(5, d, dimension_name, &graduated, &levels) != 0 || levels == 0) continue;
    for (uint32_t v = 0; v < levels; ++v) TMW_SetRrtLevelBlock(5, d, v, 0, 1);
  }
}

// Every channel of the map from the first on: a locked one is unlocked. The
// walk ends at the middleware's "no further channel" (8), at any other
// failure, and when the next pair does not move on (it would ask for the
// same channel for ever).
void unlock_channels() {
  // The pair -1, -1 stands before the first channel. With 10.1 to 10.4 in the map, four calls
  // answer those channels in turn and the fifth fails, which ends the walk.
  CmChannelKey at{-1, -1};
  // The bound also ends a walk whose answers circle through several pairs, which the comparison
  // with the previous pair alone would not notice.
  for (int32_t n = 0; n < kMaxLockWalk; ++n) {
    CmChannelKey next{-1, -1};
    if (TMW_GetNextChannel(0, at.major, at.minor, &next, 0, 0, 0) != 0) return;
    if (next.major == at.major && next.minor == at.minor) return;
    int32_t locked = 0;
    // A channel whose lock cannot be read is left as it is, and the walk still moves on from it.
    if (TMW_GetChannelLock(next.major, next.minor, &locked) == 0 && locked)
      TMW_SetChannelLock(next.major, next.minor, 0);
    at = next;
  }
}

}  // namespace

// Keeps the manager marked as long as the handle is. The derived handles add no fields, so this
// serves them all.
void Handle::Mark(XObject* self) { kit_mark(as_handle(self)->Owner); }

// Both branches meet in Confirm: directly here, or through the PIN record's accept slot.
void ResetAllHandle::Start(Handle* h) {
  if (pin_stored()) {
    ResetAllHandle::AskPIN(h);
  } else {
    ResetAllHandle::Confirm(h, nullptr);
  }
}

// Unlike reset-all there is no confirmation in between: the scan dialog follows the PIN directly,
// or opens at once without one.
void ChannelScanPinSTB::Start(Handle* h) {
  if (pin_stored()) {
    ChannelScanPinSTB::AskPIN(h);
  } else {
    ChannelScanPinSTB::OpenScan(h, nullptr);
  }
}

void ResetPictureHandle::Start(Handle* h) { confirm(h, kPictureTexts, ResetPictureHandle::Execute, true); }

void ResetAudioHandle::Start(Handle* h) { confirm(h, kAudioTexts, ResetAudioHandle::Execute, true); }

// Bound to the deferred slot, so the rating calls and the channel walk run once the dialog has
// gone.
void ResetLockHandle::Start(Handle* h) { confirm(h, kLocksTexts, ResetLockHandle::Execute, false); }

void ResetCloseCaptionHandle::Start(Handle* h) { confirm(h, kCaptionTexts, ResetCloseCaptionHandle::Execute, false); }

void ResetScreenSaverHandle::Start(Handle* h) { confirm(h, kSaverTexts, ResetScreenSaverHandle::Execute, false); }

// ---- the stages -----------------------------------------------------------------------------------

void ResetAllHandle::AskPIN(Handle* self) { ask_pin(self, ResetAllHandle::Confirm); }

// Has a slot's signature because the PIN record calls it; the sender is not used, so Start may
// pass null.
void ResetAllHandle::Confirm(XObject* self, XObject*) {
  // Reset-all keeps the dialog's own title and help texts.
  confirm(as_handle(self), Texts{0, kResetTexts_ALL_QUESTION, 0, 0, &kResetTexts}, ResetAllHandle::Execute, false);
}

// Works through the root alone and ignores the handle, so it needs no Owner and refreshes no list.
void ResetAllHandle::Execute(XObject*, XObject*) {
  trace(kResetTexts_TRACE_RESET_ALL);
  TMW_SetVideoMute(0, 1);
  // A failed factory reset is only logged; the GUI's settings are reset and the setup starts all
  // the same.
  failed(TMW_ResetAllSettings(), "To reset system all is failed.", false);
  MainApp::Root* root = MainApp::Root::Get();
  if (root && root->settings) root->settings->ResetAll();
  trace(kResetTexts_TRACE_RESET_ALL_DONE);
  if (!root) return;
  // Cleared after the settings are back at their defaults and before the wizard starts, which then
  // stands at step 1.
  root->setupFinished = 0;
  root->StartSetupWizard();
}

void ResetPictureHandle::Execute(XObject* self, XObject*) {
  trace(kResetTexts_TRACE_RESET_PICTURE);
  failed(TMW_ResetVideoPresets(), "TMW_ResetVideoPresets failed to reset to default");
  // Runs after a failure as well, so the list shows what the middleware really holds.
  refresh(as_handle(self));
}

void ResetAudioHandle::Execute(XObject* self, XObject*) {
  trace(kResetTexts_TRACE_RESET_AUDIO);
  failed(TMW_ResetAudioPresets(), "Failed to reset TMW_ResetAudioPresets state to default");
  // The four calls are independent: one that fails prints its line and the others still run.
  failed(TMW_SetSpdifMode(0), "Failed to reset OpticalOut state to default");
  failed(TMW_SetBtscMode(1), "Failed to reset AnalogPreference state to default");
  // A writable array also fits a plain char* parameter, to which a C++ string literal does not
  // convert.
  char language[] = "eng";
  failed(TMW_SetAudioLanguage(language), "Failed to reset DigitalPreference state to default");
  refresh(as_handle(self));
}

void ResetLockHandle::Execute(XObject* self, XObject*) {
  trace(kResetTexts_TRACE_RESET_LOCKS);
  // Seven bits set, the lowest of each hex digit, so one call covers them all for a rating.
  constexpr uint32_t kEveryContent = 0x1111111;
  // The upper limits of these loops are included: 2 child, 4 age, 6 movie, 7 English and 6 French
  // Canadian levels make 25 calls. Their results are not checked and no failure line is printed.
  for (uint32_t i = 1; i <= 2; ++i) TMW_SetUsTvChildRating(i, kEveryContent, 0, 1);
  for (uint32_t j = 2; j <= 5; ++j) TMW_SetUsTvAgeRating(j, kEveryContent, 0, 1);
  for (uint32_t k = 2; k <= 7; ++k) TMW_SetUsMovieRating(k, 0, 1);
  for (uint32_t l = 0; l <= 6; ++l) TMW_SetCanadaLevel(0, l, 0, 1);
  for (uint32_t m = 0; m <= 5; ++m) TMW_SetCanadaLevel(1, m, 0, 1);
  unblock_downloadable_ratings();
  // May end early on a failure; the steps below run regardless, so lock mode 2 is set even after a
  // broken walk.
  unlock_channels();
  TMW_SetUnratedBlock(0);
  TMW_SetFrontPanelLock(0);
  TMW_SetLockMode(2);
  refresh(as_handle(self));
}

void ResetCloseCaptionHandle::Execute(XObject* self, XObject*) {
  trace(kResetTexts_TRACE_RESET_CAPTIONS);
  failed(TMW_SetCaptionDisplay(0, 0), "Failed to reset RenderState to default");
  failed(TMW_SetBasicCaptionService(1), "Failed to reset PreferredBasic to default");
  failed(TMW_SetAdvancedCaptionService(1), "Failed to reset PreferredAdvanced to default");
  failed(TMW_SetCaptionDecodeMode(static_cast<TMW_CAPTION_DECODE_MODE>(2)), "Failed to reset DecodeMode to default");
  struct Preference {
    uint32_t index;
    // Unsigned because a colour word such as 0xff000000 does not fit a signed 32-bit value in a
    // braced initialiser.
    uint32_t value;
    const char* line;
  };
  // clang-format off
  static constexpr Preference kPreferences[] = {
      {7, 0xff000000, "Failed to reset TextColor to default"},
      {3, 3, "Failed to reset TextSize to default"},
      {4, 7, "Failed to reset TextStyle to default"},
      {0, 4, "Failed to reset TextAlignment to default"},
      {8, 4, "Failed to reset FGOpacity to default"},
      {9, 0xff000000, "Failed to reset BackgroundColor to default"},
      {10, 4, "Failed to reset BGOpacity to default"},
      {1, 0xff000000, "Failed to reset FrameColor to default"},
      {2, 4, "Failed to reset FrameOpacity to default"},
      {5, 0xff000000, "Failed to reset EdgeColor to default"},
      {6, 6, "Failed to reset EdgeType to default"},
  };
  // clang-format on
  for (const Preference& p : kPreferences) {
    // The cast keeps the bits: 0xff000000 is passed as -16777216. A refused preference prints its
    // own line and the loop goes on to the next.
    failed(TMW_SetCaptionPreference(p.index, static_cast<int32_t>(p.value)), p.line);
  }
  refresh(as_handle(self));
}

// Touches the GUI's store only, not the middleware. Both values are written as text from the
// settings table, and the category list is not refreshed.
void ResetScreenSaverHandle::Execute(XObject*, XObject*) {
  trace(kResetTexts_TRACE_RESET_SAVER);
  PersistentData::PersistentData* s = store();
  if (!s) return;
  s->SetValue(ScreenSaver::DelayKey(), kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_RESET_SCREEN_SAVER_MINUTES}));
  s->SetValue(ScreenSaver::ColourKey(), kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_RESET_SCREEN_SAVER_COLOR}));
}

// Null until a maker is installed; OpenScan tests it on each call.
VerifyPopup_ScanDialogMaker g_scan_dialog = nullptr;

void ChannelScanPinSTB::AskPIN(Handle* self) { ask_pin(self, ChannelScanPinSTB::OpenScan); }

void ChannelScanPinSTB::OpenScan(XObject* self, XObject*) {
  MenuSystem::MenuSystem* m = manager(as_handle(self));
  if (!m) return;
  uint32_t medium = 0;
  int32_t medium_flag = 0;
  // A failed query leaves the flag at 0 and the scan still opens. Otherwise only medium 1 gives 1;
  // 0 or 2 gives 0.
  if (TMW_GetMedium(&medium) != 0) {
    gui_console("\nTMW_GetMedium returned error");
    std::fflush(stdout);
  } else {
    medium_flag = medium == 1 ? 1 : 0;
  }
  kit_trace_num(text(kResetTexts_TRACE_SCAN_MEDIUM), medium_flag);
  // Read when the dialog opens, so a change made while the PIN was being entered still counts.
  const int32_t keep_map = MenuSystem::AdditiveScanFlag();
  Core::View* scan = g_scan_dialog ? g_scan_dialog(medium_flag, keep_map) : nullptr;
  if (!scan) return;
  scan->closed = kit_slot(m, MenuSystem::MenuSystem::RemoveDialog);
  // The bounds give a dialog of 550 by 400, set before it joins the manager and turns modal.
  kit_set_bounds(scan, kScanDialogBounds);
  kit_group_add(m, scan);
  kit_modal_begin(scan);
}

HandleKitClass ResetAllHandleClass =
    handle_class("VerifyPopup::ResetAllHandle", sizeof(ResetAllHandle), ResetAllHandle::Start, ResetAllHandle::Execute);
HandleKitClass ResetPictureHandleClass = handle_class("VerifyPopup::ResetPictureHandle", sizeof(ResetPictureHandle),
                                                      ResetPictureHandle::Start, ResetPictureHandle::Execute);
HandleKitClass ResetAudioHandleClass = handle_class("VerifyPopup::ResetAudioHandle", sizeof(ResetAudioHandle),
                                                    ResetAudioHandle::Start, ResetAudioHandle::Execute);
HandleKitClass ResetLockHandleClass = handle_class("VerifyPopup::ResetLockHandle", sizeof(ResetLockHandle),
                                                   ResetLockHandle::Start, ResetLockHandle::Execute);
HandleKitClass ResetCloseCaptionHandleClass =
    handle_class("VerifyPopup::ResetCloseCaptionHandle", sizeof(ResetCloseCaptionHandle),
                 ResetCloseCaptionHandle::Start, ResetCloseCaptionHandle::Execute);
HandleKitClass ResetScreenSaverHandleClass =
    handle_class("VerifyPopup::ResetScreenSaverHandle", sizeof(ResetScreenSaverHandle), ResetScreenSaverHandle::Start,
                 ResetScreenSaverHandle::Execute);
// OpenScan fills the Execute field, as this handle's last stage is the scan dialog and not a
// reset.
HandleKitClass ChannelScanPinSTBClass = handle_class("VerifyPopup::ChannelScanPinSTB", sizeof(ChannelScanPinSTB),
                                                     ChannelScanPinSTB::Start, ChannelScanPinSTB::OpenScan);

}  // namespace VerifyPopup

void VerifyPopup_SetScanDialogMaker(VerifyPopup_ScanDialogMaker make) { VerifyPopup::g_scan_dialog = make; }

void VerifyPopup_Start(VerifyPopup::Handle* handle) {
  if (!handle) return;
  // The cast holds only for handles made from a HandleKitClass, as those of handle_class() are; a
  // plain KitClass has no Start field to read.
  auto* cls = static_cast<const VerifyPopup::HandleKitClass*>(handle->header.cls);
  if (cls->Start) cls->Start(handle);
}

VerifyPopup::Handle* VerifyPopup_StartNew(VerifyPopup::HandleKitClass* cls, Core::View* owner) {
  auto* h = static_cast<VerifyPopup::Handle*>(kit_new(cls, nullptr));
  if (!h) return nullptr;
  // Must come before the start: the first stage already looks up the manager through Owner.
  h->Owner = owner;
  VerifyPopup_Start(h);
  // A non-null result means the handle was made, not that a dialog opened: the stages return
  // nothing.
  return h;
}
