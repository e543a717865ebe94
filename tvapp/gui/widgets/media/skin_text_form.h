// `SkinBin::TextForm`: the kit's scrolling text form with the application's
// colours and keys: OK sends the key signal, then the OK signal; Up and Down
// send the key signal and scroll a step, handing the key to the owner when
// the text was already at that end; other keys are not handled. The text is
// 0xFFEBEBEB, amber (0xFFFFC200) while the form has the focus.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_text_form.h"

namespace SkinBin {

inline constexpr uint32_t kTextFormColour = 0xFFEBEBEB;
inline constexpr uint32_t kTextFormFocusedColour = 0xFFFFC200;

struct TextForm : Forms::TextForm {
  KitSlot OnKey;  // sent now, the form as sender
  KitSlot OnOK;   // sent now, the form as sender, after the key signal

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* bounds);
};
extern Forms::CtrlKitClass TextFormClass;

}  // namespace SkinBin
