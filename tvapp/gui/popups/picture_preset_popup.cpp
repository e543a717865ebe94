// The picture-preset pop-up (picture_preset_popup.h).
#include "tvapp/gui/popups/picture_preset_popup.h"

#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace PicturePresetPopUp {

namespace {

// Lists the picture presets as a fixed set of rows, where the row index is itself the preset
// number given to the middleware. `Init` builds the rows and ends with `Refresh`, which focuses
// the row of the current preset. From then on the focus is the only record of the choice:
// `ApplyPreset` reads it back, so focus has to move first. Activating a row applies and closes,
// while the picture key steps, applies and stays open.
constexpr int32_t kUnreadPresetRow = 3;  // row 4

PicturePresetPopUp* as_popup(XObject* self) { return static_cast<PicturePresetPopUp*>(self); }

void on_row_activated(XObject* self, XObject*) {
  PicturePresetPopUp* p = as_popup(self);
  p->ApplyPreset();
  p->Close();
}

void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }

uint32_t caption(int32_t k) {
  // the last preset is the custom picture, named as the aspect pop-up's custom view mode
  return k == kRows - 1 ? kDialogTexts_VIEW_MODE_6 : kDialogTexts_PRESET_0 + static_cast<uint32_t>(k);
}

}  // namespace

void PicturePresetPopUp::Refresh() {
  dialogs::restart(InactivityTimer);
  int32_t preset = 7;
  TMW_GetVideoPreset(0, &preset);
  // A preset below 0 or from `kRows` up has no row, so row 4 is focused instead of indexing
  // outside `Rows`.
  kit_group_focus(this, Rows[preset >= 0 && preset < kRows ? preset : kUnreadPresetRow]);
}

void PicturePresetPopUp::ApplyPreset() {
  const int32_t row = ::CyclingMenu::row_index(this, focus);
  // A negative index means the focus is on no row; preset 3 is then applied, matching the fallback
  // row of `Refresh`.
  const int32_t preset = row >= 0 ? row : 3;
  kit_trace_num(dialogs::text(kDialogTexts_PRESET_TRACE), preset);
  TMW_SetVideoPreset(0, preset);
}

void PicturePresetPopUp::Close() { ::CyclingMenu::Close(this); }

void PicturePresetPopUp::Init(XObject* self) {
  PicturePresetPopUp* p = as_popup(self);
  for (int32_t k = 0; k < kRows; ++k) {
    if (k == 3) p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
    p->Rows[k] = ::CyclingMenu::add_row(p, k, kRows, 160, dialogs::text(caption(k)), on_row_activated, nullptr);
  }
  // The navigator is created only in the pass for row 3, after rows 0 to 2 exist, so the rows are
  // linked to it in a second loop.
  for (MenuItem::CyclingMenuItem* r : p->Rows) r->Navigator = p->Navigator;
  kit_set_bounds(p, {0, 0, 180, 220});
  kit_group_focus(p, p->Rows[0]);
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
  kit_set_bounds(p->Navigator, {135, 0, 285, 90});
  // Comes last because it needs all the rows, and it moves the focus from row 0 to the current
  // preset.
  p->Refresh();
}

void PicturePresetPopUp::Mark(XObject* self) {
  PicturePresetPopUp* p = as_popup(self);
  for (MenuItem::CyclingMenuItem* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

int32_t PicturePresetPopUp::HandleEvent(XObject* self, XObject* event) {
  PicturePresetPopUp* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  switch (k->Code) {
    case kKeyUp:
    case kKeyDown: {
      // Up and Down only move the focus; the preset is not applied until the row is activated.
      const int32_t handled = ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
      dialogs::restart(p->InactivityTimer);
      return handled;
    }
    case kKeyPicture:
      // Tested before the focus moves, so that a press on the last row wraps to the first.
      if (::CyclingMenu::on_last_row(p)) {
        kit_group_focus(p, p->Rows[0]);
      } else {
        kit_focus_next(p, 1);
      }
      // Has to follow the move, since it applies whichever row is focused now.
      p->ApplyPreset();
      dialogs::restart(p->InactivityTimer);
      return 1;
    default: break;
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass PicturePresetPopUpClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "PicturePresetPopUp::PicturePresetPopUp", &::CyclingMenu::CyclingMenuClass, sizeof(PicturePresetPopUp),
    [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = PicturePresetPopUp::Init;
      c.Mark = PicturePresetPopUp::Mark;
      c.HandleEvent = PicturePresetPopUp::HandleEvent;
    });

}  // namespace PicturePresetPopUp
