// The channel-ring-full notice (ring_full_handle.h).
#include "tvapp/gui/screen/ring_full_handle.h"

#include <cstdio>

#include "gui_screen_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/active_app.h"

using VerifyPopup::ChannelRingFullHandle;

namespace VerifyPopup {

namespace {

// Asks on the main screen what to do about a full channel ring and, once the right button
// confirms, opens a channel scan there. Start builds the dialog and shows it modally, the dialog's
// deferred slot leads to OnConfirmed, and that posts OpenScan. Notice and scan both report their
// closing to ActiveApp::OnNoticeClosed. The handle's one field is its owner, looked up again at
// each stage.
Core::String* text(uint32_t id) { return kit_text({&kGuiScreenTexts, id}); }

// Null when Owner is not an ActiveApp, so callers test the result. The cast of self is unchecked:
// slots that lead here must be bound to a ChannelRingFullHandle.
MainApp::ActiveApp* screen(XObject* self) {
  return kit_as<MainApp::ActiveApp>(static_cast<ChannelRingFullHandle*>(self)->Owner, MainApp::ActiveAppClass);
}

}  // namespace

// Keeps the owning screen alive for the collector as long as the handle itself is reachable.
void ChannelRingFullHandle::Mark(XObject* self) { kit_mark(static_cast<ChannelRingFullHandle*>(self)->Owner); }

KitClass ChannelRingFullHandleClass =
    widget_class<KitClass>("VerifyPopup::ChannelRingFullHandle", &XObjectClass, sizeof(ChannelRingFullHandle),
                           [](KitClass& c) { c.Mark = ChannelRingFullHandle::Mark; });

}  // namespace VerifyPopup

void ChannelRingFullHandle::Start() {
  MainApp::ActiveApp* a = VerifyPopup::screen(this);
  if (!a) return;
  auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
  if (!d) return;
  a->notice = d;
  d->SetTitle(VerifyPopup::text(kGuiScreenTexts_RING_FULL_TITLE));
  d->LeftButton->SetCaption(VerifyPopup::text(kGuiScreenTexts_RING_FULL_LEFT));
  d->RightButton->SetCaption(VerifyPopup::text(kGuiScreenTexts_RING_FULL_RIGHT));
  d->SetLeftButtonText(VerifyPopup::text(kGuiScreenTexts_RING_FULL_LEFT_HELP));
  d->SetRightButtonText(VerifyPopup::text(kGuiScreenTexts_RING_FULL_RIGHT_HELP));
  d->SetMessage(VerifyPopup::text(kGuiScreenTexts_RING_FULL_QUESTION));
  d->RightDeferredSlot = kit_slot(this, ChannelRingFullHandle::OnConfirmed);
  // Here OK alone confirms.
  kit_group_focus(d, d->RightButton);
  d->closed = kit_slot(a, MainApp::ActiveApp::OnNoticeClosed);
  VerifyPopup::centre_on_canvas(d);
  kit_group_add(a, d);
  kit_modal_begin(d);
}

void ChannelRingFullHandle::OnConfirmed(XObject* self, XObject*) {
  // Posted rather than called, so that the scan is not built inside the dialog's own button
  // handling.
  kit_post(kit_slot(self, ChannelRingFullHandle::OpenScan), self);
}

void ChannelRingFullHandle::OpenScan(XObject* self, XObject*) {
  MainApp::ActiveApp* a = VerifyPopup::screen(self);
  if (!a) return;
  // A failed query is only logged: the scan still opens, on medium 1 if the call wrote nothing.
  uint32_t medium = 1;
  const int32_t result = TMW_GetMedium(&medium);
  if (result != 0) {
    gui_console("\nTMW_GetMedium returns error %d", static_cast<int>(result));
    std::fflush(stdout);
  }
  kit_trace_num(VerifyPopup::text(kGuiScreenTexts_RING_FULL_TRACE_MEDIUM), static_cast<int32_t>(medium));
  ScanChannels::ScanChannels* scan = ScanChannels_New(static_cast<int32_t>(medium));
  if (!scan) return;
  scan->closed = kit_slot(a, MainApp::ActiveApp::OnNoticeClosed);
  kit_set_bounds(scan, VerifyPopup::kRingFullScanBounds);
  kit_group_add(a, scan);
  kit_modal_begin(scan);
}
