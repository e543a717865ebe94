// The menu system's two background panels, second-family templates on the
// dialog box (so they are dialog forms with its keys and time-out) whose
// looks draw frames and a coloured fill only: `SkinBin::DialogBoxBG`, the
// outer panel (outer frame, inner frame, fill above them) with its look
// `SkinBin::QuillonDialogBoxBG`, and `SkinBin::InnerDialogBoxBG`, the
// darker panel behind the category list (fill under its frame) with its
// look `SkinBin::QuillonInnerDialogBoxBG`. No frame draws its centre.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/dialog_box.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct QuillonDialogBoxBG;
struct QuillonInnerDialogBoxBG;

struct DialogBoxBG : ::DialogBox::DialogBoxClass {
  QuillonDialogBoxBG* look;
  uint32_t Color;      // 0xFF3A3A3A at Init
  int32_t InnerInset;  // 20 after the look's Init

  void OnSetColor(uint32_t argb);
  void OnSetInnerInset(int32_t inset);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetFrameVisible(XObject* self, uint8_t v);
};
extern ::DialogBox::DialogBoxKitClass DialogBoxBGClass;

struct QuillonDialogBoxBG : Look {
  Views::Frame* OuterFrame;
  Views::Frame* InnerFrame;
  Views::Rectangle* Fill;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonDialogBoxBGClass;

struct InnerDialogBoxBG : ::DialogBox::DialogBoxClass {
  QuillonInnerDialogBoxBG* look;
  uint32_t Color;  // 0xFF3A3A3A at Init

  void OnSetColor(uint32_t argb);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern ::DialogBox::DialogBoxKitClass InnerDialogBoxBGClass;

struct QuillonInnerDialogBoxBG : Look {
  Views::Rectangle* Fill;
  Views::Frame* Frame;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonInnerDialogBoxBGClass;

}  // namespace SkinBin
