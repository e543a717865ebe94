// The entry button `SkinBin::EntryButton` with its second-family look
// `SkinBin::QuillonEntryButton`: a text-entry field drawn as a button, a
// flat background inside a frame and one caption showing what was typed.
// Unlike the plain skinned button it hands every event to its owner (OK
// included: only a button without an owner handles OK itself), its
// background keeps its colour in every state, each frame setter shows its
// bitmap at once whatever the state, and each caption-colour setter
// recolours the caption with the normal caption colour. The classes built
// on it handle their own keys and hand the rest to its HandleEvent.
#pragma once

#include "tvapp/gui/widgets/looks/skin_field_look.h"

namespace SkinBin {

struct QuillonEntryButton;

struct EntryButton : ButtonClass {
  QuillonEntryButton* look;

  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
  // Its class slots that run the family's shared bodies.
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetTextColorFocused(XObject* self, uint32_t argb);
  static void OnSetTextColorNormal(XObject* self, uint32_t argb);
  static void OnSetTextColorSelected(XObject* self, uint32_t argb);
};
extern ButtonClassKitClass EntryButtonClass;

struct QuillonEntryButton : FieldLook {
  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonEntryButtonClass;

}  // namespace SkinBin
