// The list-full notice `MultiMedia::ListFullMessage`: the borderless
// two-line notice in the middle of the screen that the media browser shows
// when the middleware's photo or music list reached its capacity during a
// scan. The upper line says which list is full, the lower one explains; the
// notice goes at the first key press, which does nothing else, or by itself
// 15 s after it came. Each list-full event makes a notice of its own, with
// its own timer. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace MultiMedia {

inline constexpr int32_t kListFullWidth = 660;
inline constexpr int32_t kListFullHeight = 60;
inline constexpr int32_t kListFullTimeoutMs = 15000;
inline constexpr uint8_t kListFullOpacity = 240;
inline constexpr uint32_t kListFullExplanationColour = 0xFF969696;
inline constexpr uint32_t kListFullMessageColour = 0xFF00C2FF;

struct ListFullMessage : KeyRouters::KeyRoutingForm {
  Views::Frame* Background;
  Views::Text* LowerLine;  // the fixed explanation
  Views::Text* UpperLine;  // the list-full text
  Core::Timer* CloseTimer;
  const KitLangText* Message;  // the text last given by SetMessage
  Core::View* FocusBefore;     // what its owner had focused when the notice took the focus

  // Stores the text and shows it on the upper line.
  static void SetMessage(ListFullMessage* self, const KitLangText* text);

  // Stops the timer and removes the notice from its owner, whose focus goes back to what it had before.
  static void Close(XObject* self, XObject* sender = nullptr);

  // A new notice of `text` centred on the 960 x 540 canvas, added to `owner` and focused there; null when none is made.
  static ListFullMessage* Show(Core::Group* owner, const KitLangText* text);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass ListFullMessageClass;

}  // namespace MultiMedia
