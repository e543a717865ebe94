// The dialogs of the input-labels page: `SourceLabeling::SourceKeyPad`, the
// on-screen key pad on which an input's name of up to 14 characters is
// typed (the key pad's own typing, its keys laid out in five rows of seven
// with the small, wide and done keys below), and `SourceLabeling::AlertDialog`,
// the one-button notice shown when the only input not skipped would be
// skipped. Both are modal views of the root while shown. The key pad closes
// (ending the root's modal state, so the page stores what was typed) on the
// done key, on Left while the done key has the focus, after 15,000 ms
// without a key and when dismissed; the alert on OK, its button, the
// dialog's dismissing keys and its time-out. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/looks/key_pad.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace SourceLabeling {

inline constexpr int32_t kMaxNameLength = 14;
inline constexpr int32_t kKeyPadWidth = 310, kKeyPadHeight = 440;
inline constexpr uint32_t kDoneSelectedColour = 0xFF8D835D;

struct SourceKeyPad : KeyPad::KeyPad {
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnKeyButton(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::KeyPad::KeyPadKitClass SourceKeyPadClass;

struct AlertDialog : SkinBin::DialogBox {
  Views::MultilineText* Text;
  SkinBin::Navigator* Navigator;
  SkinBin::Button* Button;  // focused

  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass AlertDialogClass;

}  // namespace SourceLabeling
