// The confirmation dialog `VerifyPopup::VerifyDialog`: a question with two
// buttons side by side (mode 0) or a notice with one centred button (mode 1)
// over the skinned dialog box, whose message line shows the focused button's
// help text. A button's choice signals its slot at once, closes the dialog
// and then posts its deferred slot, which the GUI loop delivers once the
// owner has removed the dialog; every close (a button, the dismissing keys,
// standby, the 15,000 ms time-out) signals the left deferred slot at once.
// The creator sets the kit's modal-end slot (`closed`) to its remove method,
// adds the dialog and makes it modal on the root; a dialog without one
// removes itself from its group. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace VerifyPopup {

struct VerifyDialog : SkinBin::DialogBox {
  uint16_t Mode;  // 0 two buttons, 1 a notice
  uint16_t pad3;
  SkinBin::Button* LeftButton;  // focused first
  SkinBin::Button* RightButton;
  Views::MultilineText* QuestionView;
  SkinBin::Navigator* Navigator;
  Core::String* LeftHelpText;
  Core::String* RightHelpText;
  Core::String* Question;     // the text last given to SetMessage
  KitSlot RightDeferredSlot;  // posted when the right button is chosen
  KitSlot LeftDeferredSlot;   // posted when the left one is, and signalled at once by every close
  KitSlot RightSlot;          // signalled at once, before the close
  KitSlot LeftSlot;

  void SetMode(uint16_t mode);
  // The question: wrapped, the view's height fitted to it, the buttons and
  // the dialog moved and grown by the difference.
  void SetMessage(Core::String* text);
  void SetLeftButtonText(Core::String* text);
  void SetRightButtonText(Core::String* text);
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnSetTitle(XObject* self, Core::String* title);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass VerifyDialogClass;

// The layout at creation.
inline constexpr KitRect kVerifyBounds{0, 0, 380, 210};
inline constexpr KitRect kVerifyLeftButton{25, 130, 185, 160};
inline constexpr KitRect kVerifyRightButton{195, 130, 355, 160};
inline constexpr KitRect kVerifyQuestion{20, 57, 360, 120};
inline constexpr KitRect kVerifyNavigator{17, 160, 171, 214};
inline constexpr uint32_t kVerifyButtonColour = 0xFF6D6D6D;
inline constexpr uint32_t kVerifyButtonFocusedColour = 0xFF00C2FF;
inline constexpr uint32_t kVerifyQuestionColour = 0xFFEEEEEE;
inline constexpr int32_t kVerifyTimeoutMs = 15000;

// Moves `view` to the middle of the 960 x 540 canvas, its size kept.
void centre_on_canvas(Core::View* view);

// A one-button notice (mode 1) with its title, message and button help
// text, neither placed nor shown; null when the kit makes none.
VerifyDialog* MakeNotice(Core::String* title, Core::String* message, Core::String* button);

}  // namespace VerifyPopup
