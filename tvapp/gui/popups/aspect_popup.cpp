// The aspect pop-up (aspect_popup.h).
#include "tvapp/gui/popups/aspect_popup.h"

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace AspectPopUp {

namespace {

// Shows the view modes as rows and applies the chosen one to the main window. Init builds all
// seven rows; Refresh then reads the current mode and signal, drops the rows that do not fit, and
// focuses the matching row. From there ViewMode and the focused row must move together, since
// ApplyViewMode reads ViewMode and never asks which row has the focus. HandleEvent keeps them in
// step, and activating a row applies the mode and closes.
constexpr int32_t kCustomMode = 6;

AspectPopUp* as_popup(XObject* self) { return static_cast<AspectPopUp*>(self); }

// The next mode up or down, skipping modes 3 and 4 with a computer signal.
int32_t step_mode(const AspectPopUp* p, int32_t mode, int32_t by) {
  // With a computer signal, 2 steps up to 5 and 5 steps down to 2; without one, 2 steps up to 3.
  if (p->PcSignal && by > 0 && mode == 2) return 5;
  if (p->PcSignal && by < 0 && mode == 5) return 2;
  // There is no range check here: HandleEvent tests for the first or last row before stepping,
  // which keeps the mode within 0 to 6.
  return mode + by;
}

void on_row_activated(XObject* self, XObject*) {
  AspectPopUp* p = as_popup(self);
  p->ApplyViewMode();
  p->Close();
}

// Closes without applying, so a mode merely reached with Up or Down is dropped.
void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }

}  // namespace

void AspectPopUp::Refresh() {
  int32_t mode = 0;
  TMW_GetPathProperty(0, kViewModeProperty, &mode);
  TMW_VIDEO_PROPERTIES format{};
  // A failed format read counts as no computer signal.
  PcSignal = TMW_GetVideoProperties(0, &format) == 0 && format.pcSignal ? 1 : 0;
  if (PcSignal) {
    // The parent test keeps a repeated Refresh from removing a row that has already left the
    // group.
    for (int32_t k : {3, 4})
      if (Rows[k]->parent == this) kit_group_remove(Rows[k]);
    // The third row is the anchor: modes 5 and 6 move to 40 and 80 pixels past it, closing the
    // gap. The height falls from the 300 set in Init to 220.
    const KitRect row3 = Rows[2]->bounds;
    kit_set_bounds(Rows[5], kit_rect_move(row3, 0, 40));
    kit_set_bounds(Rows[6], kit_rect_move(row3, 0, 80));
    kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + 180, bounds.y1 + 220});
  }
  // Guards the index into Rows and avoids focusing a removed row: mode 4 with a computer signal,
  // or a mode of 7, falls back to row 0.
  if (mode < 0 || mode >= kRows || (PcSignal && (mode == 3 || mode == 4))) mode = 0;
  ViewMode = mode;
  kit_group_focus(this, Rows[mode]);
}

void AspectPopUp::ApplyViewMode() {
  const int32_t mode = ViewMode;
  kit_trace_num(dialogs::text(kDialogTexts_VIEW_MODE_TRACE), mode);
  bool music = false;
  // The source matters only for the custom mode, so the other modes skip the lookup and leave
  // music false.
  if (mode == kCustomMode) {
    auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
    music = sources->GetMainSourceType() == kSourceTypeMusic;
  }
  if (music) TMW_SetPictureMute(0, 1);
  if (mode == kCustomMode) {
    // The custom mode is written to the same path property that Refresh reads; modes 0 to 5 go
    // through the view mode call.
    TMW_SetPathProperty(0, kViewModeProperty, kCustomMode);
  } else {
    TMW_SetViewMode(0, static_cast<uint32_t>(mode));
  }
  if (!music) return;
  // The track's picture is drawn again over the custom window.
  const MainScreenViews* views = MainApp_Root_Views();
  XObject* owner = kit_owner(this);
  // The owner must be the active application before the cast below is valid.
  if (!views || !owner || !kit_is(owner, views->activeApp)) return;
  Core::View* browser = static_cast<MainApp::ActiveApp*>(owner)->mediaBrowser;
  XObject* player = browser ? MultiMedia_MediaBrowser_GetMusicPlayer(browser) : nullptr;
  // Track 0 is a real track, so -1 stands for no player and skips the drawing.
  const int32_t track = player ? MultiMedia_MusicPlayer_CurrentTrack(player) : -1;
  if (track >= 0) MultiMedia_MusicPlayer_ShowAlbumArt(player, track);
}

void AspectPopUp::Close() { ::CyclingMenu::Close(this); }

void AspectPopUp::Init(XObject* self) {
  AspectPopUp* p = as_popup(self);
  for (int32_t k = 0; k < kRows; ++k) {
    // The navigator is made just before the last row, so the rows are added with none and get it
    // in the loop below.
    if (k == kRows - 1) p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
    // The captions are found by adding k, so the seven text ids must stay consecutive and in mode
    // order.
    p->Rows[k] = ::CyclingMenu::add_row(p, k, kRows, 160, dialogs::text(kDialogTexts_VIEW_MODE_0 + k), on_row_activated,
                                        nullptr);
  }
  for (MenuItem::CyclingMenuItem* r : p->Rows) r->Navigator = p->Navigator;
  kit_set_bounds(p, {0, 0, 180, 300});
  kit_group_focus(p, p->Rows[0]);
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
  kit_set_bounds(p->Navigator, {135, 0, 285, 90});
}

void AspectPopUp::Mark(XObject* self) {
  AspectPopUp* p = as_popup(self);
  // Rows 3 and 4 are marked even when out of the group, because Refresh still reads their parent.
  for (MenuItem::CyclingMenuItem* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

int32_t AspectPopUp::HandleEvent(XObject* self, XObject* event) {
  AspectPopUp* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  dialogs::restart(p->InactivityTimer);
  switch (k->Code) {
    case kKeyUp:
      // The row test must come before the base handler gets the key below, while the focus is
      // still on the old row.
      if (!::CyclingMenu::on_first_row(p)) p->ViewMode = step_mode(p, p->ViewMode, -1);
      break;
    case kKeyDown:
      if (!::CyclingMenu::on_last_row(p)) p->ViewMode = step_mode(p, p->ViewMode, 1);
      break;
    case kKeyView:
      // VIEW moves the focus itself and returns 1, so the base never sees the key. With a computer
      // signal the steps run 2, 5, 6, 0.
      if (::CyclingMenu::on_last_row(p)) {
        kit_group_focus(p, p->Rows[0]);
        p->ViewMode = 0;
      } else {
        kit_focus_next(p, 1);
        p->ViewMode = step_mode(p, p->ViewMode, 1);
      }
      p->ApplyViewMode();
      return 1;
    default: break;
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass AspectPopUpClass =
    widget_class<::DialogBox::DialogBoxKitClass>("AspectPopUp::AspectPopUp", &::CyclingMenu::CyclingMenuClass,
                                                 sizeof(AspectPopUp), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = AspectPopUp::Init;
                                                   c.Mark = AspectPopUp::Mark;
                                                   c.HandleEvent = AspectPopUp::HandleEvent;
                                                 });

}  // namespace AspectPopUp
