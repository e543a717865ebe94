// The caption pop-up (cc_popup.h).
#include "tvapp/gui/popups/cc_popup.h"

#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace CCPopUp {

namespace {

CCPopUp* as_popup(XObject* self) { return static_cast<CCPopUp*>(self); }

// The sender is not looked at: the row with the focus is the one activated, and focus_mode keeps
// Mode in step with the focus.
void on_row_activated(XObject* self, XObject*) {
  CCPopUp* p = as_popup(self);
  p->ApplyCaptionMode();
  p->Close();
}

void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }

// Moves Mode and the focus together. Here `mode` indexes Rows unchecked, so callers must pass 0 to
// kModes - 1.
void focus_mode(CCPopUp* p, int32_t mode) {
  p->Mode = mode;
  kit_group_focus(p, p->Rows[mode]);
}

}  // namespace

void CCPopUp::Refresh() {
  dialogs::restart(InactivityTimer);
  uint32_t mode = 0;
  if (TMW_GetCaptionDisplay(0, &mode) != 0) mode = 0;
  // Compared unsigned, so one test against kModes covers the whole range. A value of 7 fails it,
  // stays in Mode and leaves no row focused; the next Up, Down or CAPTION then goes to row 0.
  if (mode < static_cast<uint32_t>(kModes)) {
    focus_mode(this, static_cast<int32_t>(mode));
    return;
  }
  kit_trace(dialogs::text(kDialogTexts_CC_MODE_TRACE));
  Mode = static_cast<int32_t>(mode);
  kit_group_focus(this, nullptr);
}

void CCPopUp::ApplyCaptionMode() { TMW_SetCaptionDisplay(0, static_cast<uint32_t>(Mode)); }

void CCPopUp::Close() { ::CyclingMenu::Close(this); }

void CCPopUp::Init(XObject* self) {
  CCPopUp* p = as_popup(self);
  for (int32_t k = 0; k < kModes; ++k) {
    // The navigator does not exist yet, so the rows get none here and are given it in the loop
    // further down.
    p->Rows[k] = ::CyclingMenu::add_row(
        p, k, kModes, 170, dialogs::text(kDialogTexts_CC_MODE_0 + static_cast<uint32_t>(k)), on_row_activated, nullptr);
  }
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->Navigator, {5, 105, 155, 195});
  for (MenuItem::CyclingMenuItem* r : p->Rows)
    if (r) r->Navigator = p->Navigator;
  kit_set_bounds(p, {0, 0, 190, 140});
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
  // Comes last because it focuses a row out of Rows.
  p->Refresh();
}

void CCPopUp::Mark(XObject* self) {
  CCPopUp* p = as_popup(self);
  for (MenuItem::CyclingMenuItem* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

// Takes its own keys before the base sees them. CAPTION is among the base's passing keys, so
// leaving it to the base would close the pop-up instead of stepping the mode.
int32_t CCPopUp::HandleEvent(XObject* self, XObject* event) {
  CCPopUp* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  dialogs::restart(p->InactivityTimer);
  switch (k->Code) {
    case kKeyUp:
    case kKeyDown:
      if (p->Mode < 0 || p->Mode >= kModes) {
        focus_mode(p, 0);  // no row focused (a mode out of range): the first row
      } else if (k->Code == kKeyUp ? p->Mode > 0 : p->Mode < kModes - 1) {
        focus_mode(p, p->Mode + (k->Code == kKeyUp ? -1 : 1));
      }
      // Consumed even when nothing moved, as with Up on row 0 or Down on row 2.
      return 1;
    case kKeyCaption:
      // Steps 0, 1, 2 and back to 0. ApplyCaptionMode sends Mode, so the focus has to move first.
      focus_mode(p, p->Mode >= kModes - 1 || p->Mode < 0 ? 0 : p->Mode + 1);
      p->ApplyCaptionMode();
      return 1;
    default: break;
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass CCPopUpClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "CCPopUp::CCPopUp", &::CyclingMenu::CyclingMenuClass, sizeof(CCPopUp), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = CCPopUp::Init;
      c.Mark = CCPopUp::Mark;
      c.HandleEvent = CCPopUp::HandleEvent;
    });

}  // namespace CCPopUp
