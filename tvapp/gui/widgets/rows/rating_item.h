// The parental-rating widgets: the rating row base `RatingItem::RatingItemClass`
// (a caption, a linked lock toggle whose on flag means blocked, OK flipping it
// and sending the change signal), the row of the fixed rating tables
// `SkinBin::SimpleRatingItem`, the row of the downloadable region table
// `SkinBin::DynamicRatingItem` (bound to one level record, writing its block
// to the middleware itself) and the US TV grid's cell `SkinBin::USTVRatingButton`.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/ratings.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace RatingItem {

struct RatingItemKitClass : Forms::CtrlKitClass {
  void (*OnSetCaption)(XObject* self, Core::String* caption);
};

struct RatingItemClass : KeyRouters::KeyRoutingCtrl {
  uint8_t NavRight;  // the arrows the navigator shows while the row has the focus; owners write them
  uint8_t NavLeft;
  uint8_t NavDown;
  uint8_t NavUp;
  KitSlot OnFocus;                      // sent on every focus change, the row as sender
  SkinBin::ToggleButton* LinkedToggle;  // the lock: its on flag is the row's state
  KitSlot OnChange;                     // sent when OK toggles the row
  SkinBin::FocusFrame* FocusFrame;      // set by the owner; may be absent
  SkinBin::Navigator* Navigator;        // set by the owner; may be absent
  Core::String* Caption;

  void SetCaption(Core::String* caption);
  // Stores the change signal and copies it into the linked toggle's activation signal.
  void SetOnChange(const KitSlot& slot);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetCaption(XObject* self, Core::String* caption);
};
extern RatingItemKitClass RatingItemClassClass;

}  // namespace RatingItem

namespace SkinBin {

// The lock and the caption, children of the row in that order (both rows' looks).
struct KOVA_SimpleRatingItem : Look {
  ToggleButton* Lock;
  Views::Text* Caption;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_SimpleRatingItemClass;
struct KOVA_DynamicRatingItem : KOVA_SimpleRatingItem {
  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_DynamicRatingItemClass;

struct SimpleRatingItem : RatingItem::RatingItemClass {
  KOVA_SimpleRatingItem* look;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  // Its class slots that run the family's shared bodies.
  static void OnSetCaption(XObject* self, Core::String* caption);
};
extern RatingItem::RatingItemKitClass SimpleRatingItemClass;

struct DynamicRatingItem : RatingItem::RatingItemClass {
  KOVA_DynamicRatingItem* look;
  uint8_t LastWritten;  // the block last written to the middleware
  uint8_t pad2[3];
  DynamicRatings::RatingData* Record;  // the level shown, or none
  KitSlot OnGraduatedChange;           // posted after a write of a graduated dimension's level
  KitSlot OnToggled;                   // posted after every write

  // The row-data pair: the level record bound, and binding one.
  DynamicRatings::RatingData* GetRating();
  DynamicRatings::RatingData* SetRating(XObject* object);
  // The change signal: the block written through the data layer, then the signals posted.
  static void OnToggledSlot(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* rect);
  static XObject* GetData(XObject* self);
  static XObject* SetData(XObject* self, XObject* object);
  // Its class slots that run the family's shared bodies.
  static void OnSetCaption(XObject* self, Core::String* caption);
};
extern RatingItem::RatingItemKitClass DynamicRatingItemClass;

struct KOVA_USTVRatingButton : Look {
  Views::Frame* Frame;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_USTVRatingButtonClass;

struct USTVRatingButton : Button {
  KOVA_USTVRatingButton* cellLook;
  uint8_t Locked;  // OK does not change it: receivers read the lock's on flag
  uint8_t pad3[3];
  ToggleButton* Lock;  // embedded, stretched over the cell

  void SetLocked(uint8_t locked);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern ButtonClassKitClass USTVRatingButtonClass;

}  // namespace SkinBin
