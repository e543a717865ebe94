// The programme manager (program_manager.h).
#include "tvapp/gui/screen/program_manager.h"

#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/dynamic_ratings.h"
#include "tvapp/gui/dialogs/new_rrt_notice.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "gui_screen_texts.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/screen/ring_full_handle.h"

using PM = Structures::ProgramManager;

namespace {

// Used both to filter the region updates in HandleEvent and to build the notice in Check, so the
// two cannot drift apart.
constexpr int32_t kRatingRegion = 5;
constexpr uint32_t kLiftRatingLock = 1;

// Prints only when bit 0 of the debug mask is set. The line is a format that takes at most one
// integer: "status %d: PIN" with 4 comes out as "(APP:ProgramManager: status 4: PIN)".
void trace(const char* line, int32_t n = 0) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:ProgramManager: ");
  gui_console(line, static_cast<int>(n));
  gui_console(")\n");
}

// Null while there is no root.
PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// Uses the view's size at the time of the call, so it belongs after anything that changes the
// size. A 260 by 322 dialog on the 960 by 540 screen lands at 350, 109.
void centre(Core::View* v) {
  kit_view_move_to(v, (kGuiWidth - kit_view_width(v)) / 2, (kGuiHeight - kit_view_height(v)) / 2);
}

void check_slot(XObject* self, XObject*) { static_cast<PM*>(self)->Check(); }

// Sets the trigger anew each time because StopTimer clears it. The first delay of 0 makes Check
// run at once and then every second; after Done there is no timer and nothing happens.
void start_timer(PM* self) {
  if (!self->Timer) return;
  self->Timer->trigger = kit_slot(self, check_slot);
  kit_timer_set(self->Timer, 0, kProgramCheckMs);
  kit_timer_enable(self->Timer, 1);
}

void banner_closed_slot(XObject* self, XObject* sender) { Structures::ProgramManager::OnBannerClosed(self, sender); }

// The banner, made when there is none.
ChannelBanner::ChannelBanner* banner(PM* self) {
  // Returns the banner already there, or null when there is neither a banner nor an owner to put
  // one in. Callers have to test the result.
  if (self->Banner || !self->Owner) return static_cast<ChannelBanner::ChannelBanner*>(self->Banner);
  auto* b = static_cast<ChannelBanner::ChannelBanner*>(kit_new(&ChannelBanner::ChannelBannerClass, nullptr));
  if (!b) return nullptr;
  self->Banner = b;
  b->OnHide = kit_slot(self, banner_closed_slot);
  kit_set_bounds(b, kChannelBannerBounds);
  self->Owner->Add(b);
  // Raised above the views that the main screen already holds.
  kit_bring_to_front(b);
  return b;
}

// Every way of closing the banner ends here, and it may be called twice: the second call finds no
// banner and returns. The hide timer is stopped first so that it cannot fire for a removed view,
// and the field is cleared before the removal. The next banner() call builds a new one.
void drop_banner(PM* self) {
  auto* b = static_cast<ChannelBanner::ChannelBanner*>(self->Banner);
  if (!b) return;
  kit_timer_enable(b->HideTimer, 0);
  self->Banner = nullptr;
  if (self->Owner) self->Owner->Remove(b);
  trace("banner closed");
}

}  // namespace

void Structures::ProgramManager::Init(XObject* object) {
  auto* self = static_cast<PM*>(object);
  self->Timer = kit_timer(self, 0, kProgramCheckMs, kit_slot(self, check_slot));
}

// The timer is disabled before the reference is dropped, so no Check runs on a finished object.
// The null field also turns later start and stop calls into no-ops.
void Structures::ProgramManager::Done(XObject* object) {
  auto* self = static_cast<PM*>(object);
  kit_timer_enable(self->Timer, 0);
  self->Timer = nullptr;
}

// Reports every object the record refers to, so that the kit keeps them while the manager lives. A
// new reference field has to be added to this list; fields not set yet are passed as null.
void Structures::ProgramManager::Mark(XObject* object) {
  auto* self = static_cast<PM*>(object);
  for (XObject* o : {static_cast<XObject*>(self->Timer), static_cast<XObject*>(self->Owner),
                     static_cast<XObject*>(self->Banner), static_cast<XObject*>(self->PinDialog),
                     static_cast<XObject*>(self->RrtDialog), static_cast<XObject*>(self->Watched)})
    kit_mark(o);
}

namespace ProgramManager {
// Binds only the three life-cycle slots. HandleEvent is a plain method that the holder has to
// call.
KitClass ProgramManagerClass =
    widget_class<KitClass>("ProgramManager::ProgramManager", &XObjectClass, sizeof(PM), [](KitClass& c) {
      c.Init = Structures::ProgramManager::Init;
      c.Done = Structures::ProgramManager::Done;
      c.Mark = Structures::ProgramManager::Mark;
    });
}  // namespace ProgramManager

// The timer is started for 0 as well as for 1: withdrawing a request needs a Check too, since
// ShouldAskPin is what closes a dialog that is no longer wanted.
void Structures::ProgramManager::RequestPin(uint8_t flag) {
  PinPending = flag;
  start_timer(this);
}

// Clearing the request also restarts the checks, which Check stopped when it opened the notice; a
// PIN request that came in meanwhile is then looked at.
void Structures::ProgramManager::RequestRrt(uint8_t flag) {
  RrtPending = flag;
  start_timer(this);
}

void Structures::ProgramManager::StopTimer() {
  if (!Timer) return;
  Timer->trigger = KitSlot{};
  kit_timer_enable(Timer, 0);
}

// Watching the same status again changes nothing, so the slot is never attached twice. The old
// status is detached before the field is overwritten, as the field is the only record of it. Null
// ends the watching.
void Structures::ProgramManager::Watch(Structures::AcquiredStatus* status) {
  if (status == Watched) return;
  if (Watched) kit_detach_observer(kit_slot(this, Structures::ProgramManager::OnStatusChanged), Watched);
  Watched = status;
  if (status) kit_attach_observer(kit_slot(this, Structures::ProgramManager::OnStatusChanged), status);
}

// Opens at most one dialog per run, the PIN before the rating notice. The timer stops when a
// dialog opens and is started again by that dialog's closed handler or by a new request.
void Structures::ProgramManager::Check() {
  if (ShouldAskPin()) {
    StopTimer();
    auto* record = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
    auto* d = static_cast<ChangePIN::EnterPIN*>(kit_new(&ChangePIN::EnterPINClass, nullptr));
    if (!record || !d) return;
    // The record gets its store and its accept slot before the dialog is shown, so the first key
    // already finds both in place.
    record->AttachStore(store());
    record->OnAccepted = kit_slot(this, Structures::ProgramManager::OnPinAccepted);
    d->Record = record;
    PinDialog = d;
    centre(d);
    // A blocked programme waits for the viewer: the time-out runs from the first key on.
    kit_timer_enable(d->InactivityTimer, 0);
    d->closed = kit_slot(this, Structures::ProgramManager::OnPinDialogClosed);
    Owner->Add(d);
    kit_modal_begin(d);
    trace("PIN dialog");
    UpdateBanner();
    return;
  }
  if (ShouldShowRrt()) {
    StopTimer();
    auto* ratings = static_cast<DynamicRatings::DynamicRating*>(kit_new(&DynamicRatings::DynamicRatingClass, nullptr));
    if (!ratings) return;
    // Handed over before the notice is made, so that CreateNewRRTDialog can already reach the
    // settings.
    ratings->Store = store();
    DynamicRatings::NewRRTReceivedDialogBox* d = ratings->CreateNewRRTDialog(kRatingRegion);
    if (!d) return;
    RrtDialog = d;
    d->closed = kit_slot(this, Structures::ProgramManager::OnRrtDialogClosed);
    // Here the time-out runs from the moment the notice opens, unlike that of the PIN dialog
    // above.
    kit_timer_enable(d->InactivityTimer, 1);
    Owner->Add(d);
    kit_modal_begin(d);
    trace("rating-table notice");
  }
}

// Not only a question: it also posts the close of an open PIN dialog whose request was withdrawn.
// It answers 1 only with a request pending, no PIN dialog open and none of the owner's menu,
// banner, quick popup, factory dialog or media browser present. Otherwise the request stays
// pending for a later tick.
int32_t Structures::ProgramManager::ShouldAskPin() {
  MainApp::ActiveApp* o = Owner;
  if (o && !o->menuSystem && !o->banner && !o->quickPopup && !o->factoryDialog && !o->mediaBrowser && PinPending &&
      !PinDialog)
    return 1;
  if (PinDialog && !PinPending) kit_post(kit_slot(PinDialog, ChangePIN::PinDialog::CloseSlot), this);
  return 0;
}

// Runs when the PIN record accepts the code. RequestPin(0) starts the timer again, so the next
// Check closes the PIN dialog if it is still open. The notice follows whether or not the
// middleware accepted the lock change; only the console line differs.
void Structures::ProgramManager::OnPinAccepted(XObject* object, XObject*) {
  auto* self = static_cast<PM*>(object);
  self->StopTimer();
  self->RequestPin(0);
  CmChannelKey channel{-2, -2};
  TMW_GetCurrentChannel(0, &channel);
  if (TMW_SetLockMode(kLiftRatingLock) == 0) {
    gui_console("Turn off the Rating lock unit re-boot\n");
  } else {
    gui_console("It is failed to turn off the Rating Lock\n");
  }
  if (!self->Owner) return;
  auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
  if (!d) return;
  d->SetMode(1);
  centre(d);
  d->SetTitle(kit_text({&kGuiScreenTexts, kGuiScreenTexts_NOTICE_TITLE}));
  d->SetMessage(kit_text({&kGuiScreenTexts, kGuiScreenTexts_NOTICE_LOCK_OFF}));
  d->SetLeftButtonText(kit_text({&kGuiScreenTexts, kGuiScreenTexts_NOTICE_HELP}));
  // The notice is kept in no field of this record, so its closed handler has to find it through
  // the sender.
  d->closed = kit_slot(self, Structures::ProgramManager::OnDialogClosed);
  self->Owner->Add(d);
  kit_modal_begin(d);
}

// The field is cleared before the removal, so a second close does nothing. PinPending is left
// alone on purpose of the check that follows: if the viewer closed the dialog without a PIN and
// the picture is still blocked, the restarted timer opens it again.
void Structures::ProgramManager::OnPinDialogClosed(XObject* object, XObject*) {
  auto* self = static_cast<PM*>(object);
  if (!self->PinDialog) return;
  Core::View* d = self->PinDialog;
  self->PinDialog = nullptr;
  if (self->Owner) self->Owner->Remove(d);
  start_timer(self);
}

void Structures::ProgramManager::ShowBanner(int32_t type) {
  if (ChannelBanner::ChannelBanner* b = banner(this)) b->Show(type);
}

void Structures::ProgramManager::UpdateBanner() {
  if (ChannelBanner::ChannelBanner* b = banner(this)) b->Update();
}

void Structures::ProgramManager::OnBannerClosed(XObject* object, XObject*) { drop_banner(static_cast<PM*>(object)); }

// Removes the sender only if it is a view and still a child of the owner, so a repeated close or a
// view that sits elsewhere is ignored.
void Structures::ProgramManager::OnDialogClosed(XObject* object, XObject* sender) {
  auto* self = static_cast<PM*>(object);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && self->Owner && v->parent == self->Owner) self->Owner->Remove(v);
}

void Structures::ProgramManager::Unblock() {
  ClosePinDialog();
  RequestPin(0);
}

// The close is posted and not called, so PinDialog stays set until OnPinDialogClosed has run.
void Structures::ProgramManager::ClosePinDialog() {
  if (PinDialog) kit_post(kit_slot(PinDialog, ChangePIN::PinDialog::CloseSlot), this);
}

// While a scan screen holds the focus the answer is 0 but the request stays set, and the running
// timer asks again each second. The walk goes up from the focused view, so a button deep inside
// the scan dialog counts as well.
int32_t Structures::ProgramManager::ShouldShowRrt() {
  if (!RrtPending || !Owner || RrtDialog) return 0;
  Core::Root* root = kit_root();
  if (!root) return 0;
  // The focused view or a view around it is a scan screen.
  for (Core::View* v = kit_focused(root); v; v = v->parent) {
    if (kit_is(v, &FindChannel::FindChannelDlgClass) || kit_is(v, &ScanChannels::ScanChannelsClass)) return 0;
  }
  return 1;
}

void Structures::ProgramManager::OnRrtDialogClosed(XObject* object, XObject*) {
  auto* self = static_cast<PM*>(object);
  if (!self->RrtDialog) return;
  Core::View* d = self->RrtDialog;
  if (self->Owner) self->Owner->Remove(d);
  // Clears the request, or the next Check would open the same notice again.
  self->RequestRrt(0);
  self->RrtDialog = nullptr;
}

// Returns this for every event, whether it was handled or not.
XObject* Structures::ProgramManager::HandleEvent(XObject* event) {
  if (kit_is(event, &Events::ChannelRingFullEventClass)) {
    auto* handle =
        static_cast<VerifyPopup::ChannelRingFullHandle*>(kit_new(&VerifyPopup::ChannelRingFullHandleClass, nullptr));
    if (handle) {
      handle->Owner = Owner;
      handle->Start();
    }
  } else if (kit_is(event, &Events::MediaInsertedEventClass)) {
    trace("medium inserted");
    drop_banner(this);
  } else if (auto* r = kit_as<Events::RatingRegionUpdateEvent>(event, Events::RatingRegionUpdateEventClass)) {
    if (r->Region == kRatingRegion) {
      trace("rating region %d", kRatingRegion);
      RequestRrt(1);
    }
  } else if (auto* e = kit_as<Events::EmergencyAlertEvent>(event, Events::EmergencyAlertEventClass)) {
    // The close is only posted, so UpdateBanner still works on the present banner, which goes when
    // the slot runs.
    if (e->Alert == 0 && Banner) {
      kit_post(kit_slot(this, banner_closed_slot), Banner);
      UpdateBanner();
    }
  }
  return this;
}

// Keeps one blocked flag per window, 0 for the main picture and 1 for the second one, and derives
// the PIN request from both. Blocked statuses return early; the others clear their own window's
// flag and go on to the media browser or the banner.
void Structures::ProgramManager::OnStatusChanged(XObject* object, XObject*) {
  auto* self = static_cast<PM*>(object);
  Structures::AcquiredStatus* st = self->Watched;
  if (!st) return;
  const int32_t s = st->Status;
  const int32_t w = st->Window;
  Structures::InputSource* src = self->Owner && self->Owner->navigator ? &self->Owner->navigator->Sources : nullptr;
  // Without a navigator the type is 0, so the source does not count as media.
  const uint32_t t = src ? Structures::InputSource::GetSourceType(src, st->Source) : 0;
  const bool media = t == kSourceTypePhotos || t == kSourceTypeMusic;
  // Media views stay only for a media source at status 16 or above without bit 0x80. Status 21 of
  // a photo source keeps them; 129 is 0x81, has the bit set and closes them.
  if (!(s >= kStatusSourceAcquired && !(s & 0x80) && media) && self->Owner) self->Owner->CloseMediaViews();
  if (s == 4 || s == 5 || s == 20) {
    self->RequestPin(1);
    if (w == 0) {
      self->MainBlocked = 1;
      self->UpdateBanner();
    } else if (w == 1) {
      self->PipBlocked = 1;
    }
    trace("status %d: PIN", s);
    return;
  }
  if (w == 0) self->MainBlocked = 0;
  if (w == 1) self->PipBlocked = 0;
  // With the second window off its block cannot count any more; left set, it would keep the PIN
  // request alive.
  if (src && !src->IsDualWindowOn()) self->PipBlocked = 0;
  // One window cleared is not enough: if the main picture becomes free while the second is still
  // blocked, the request stays 1.
  self->RequestPin(self->MainBlocked || self->PipBlocked ? 1 : 0);
  // Status 16 stops here, so no channel banner is shown over the browser just opened. Mode 1 is
  // photos, mode 2 music.
  if (s == kStatusSourceAcquired && media && self->Owner) {
    kit_post(kit_slot(self, banner_closed_slot), self);
    if (t == kSourceTypeMusic) trace("music source");
    self->Owner->OpenMediaBrowser(t == kSourceTypePhotos ? 1 : 2);
    return;
  }
  if (s >= 21 && !(s & 0x80) && media && self->Owner) {
    self->Owner->OpenMediaBrowser(t == kSourceTypePhotos ? 1 : 2);
  }
  // Both windows have to be free before the PIN dialog is closed, and only a change in the main
  // window shows the banner.
  if (!self->MainBlocked && !self->PipBlocked) {
    self->Unblock();
    if (w == 0) self->ShowBanner(s);
  }
}
