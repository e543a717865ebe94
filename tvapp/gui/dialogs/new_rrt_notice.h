// The notice of a newly received rating region table,
// `DynamicRatings::NewRRTReceivedDialogBox`: the region's name in its title
// and text, a close button with the focus, centred on the screen; it has no
// time-out of its own and stays until the user closes it. Made by
// DynamicRatings::DynamicRating::CreateNewRRTDialog (dynamic_ratings.h).
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace DynamicRatings {

inline constexpr KitRect kNoticeSize{0, 0, 380, 230};

struct NewRRTReceivedDialogBox : SkinBin::DialogBox {
  Views::Text* Message;
  SkinBin::Button* CloseButton;
  SkinBin::Navigator* Navigator;

  // Title and text for the region (kept when it cannot be read), then centred.
  void SetRegion(int32_t region);
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass NewRRTReceivedDialogBoxClass;

}  // namespace DynamicRatings
