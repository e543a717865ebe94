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
};
extern ButtonClassKitClass EntryButtonClass;

struct QuillonEntryButton : FieldLook {};
extern const LookClass QuillonEntryButtonClass;

}  // namespace SkinBin
