// Two skin classes that are not buttons. `SkinBin::HelpFloater`: a floating
// panel over `Core::Group` with its look `SkinBin::KOVA_HelpFloater`: an
// optional outer frame, the panel (a nine-part bitmap drawn whole) `Margin`
// pixels inside it while it is shown, and a multi-line text inset by the
// spacings, which the floater follows in height (its top stays).
// `SkinBin::RectEffect`: a zoom on the kit's rectangle effect: at the first
// step it stands the target at the end rectangle, hides it and moves a
// snapshot of it (an image of a canvas it was drawn into, inserted directly
// above it) from the start to the end rectangle; at the end the snapshot
// goes, the target shows again and the finished signal is sent.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_canvas.h"
#include "tvapp/gui/kit/kit_rect_effect.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct KOVA_HelpFloater;

struct HelpFloaterKitClass : KitClass {
  void (*OnSetText)(XObject* self, Core::String* text);
};

struct HelpFloater : Core::Group {
  KOVA_HelpFloater* look;
  uint8_t FrameVisible;  // the outer frame, 0 at construction
  uint8_t pad2[3];
  Core::String* Text;  // "line1\nline2\nline3" at construction
  const Resources::Bitmap* Bitmap;
  const Resources::Font* Font;
  uint32_t TextColor;
  int32_t SpacingX;  // the text's distance from the panel's edges; assigned directly
  int32_t SpacingY;
  int32_t Margin;  // the panel's distance from the outer frame while it is shown

  void SetText(Core::String* text);
  void OnSetBitmap(const Resources::Bitmap* bitmap);
  void OnSetFont(const Resources::Font* font);
  void OnSetTextColor(uint32_t argb);
  void OnSetFrameVisible(uint8_t visible);
  void OnSetMargin(int32_t margin);
  static void OnSetText(XObject* self, Core::String* text);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern HelpFloaterKitClass HelpFloaterClass;

struct KOVA_HelpFloater : Look {
  Views::Frame* OuterFrame;
  Views::Frame* Panel;
  Views::MultilineText* Text;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_HelpFloaterClass;

struct RectEffect : Effects::RectEffect {
  uint8_t Prepared;
  uint8_t pad2[3];
  Core::View* Target;      // set by the effect's user
  Views::Image* Snapshot;  // stands in for the target while the effect runs
  Core::Group* Owner;      // the target's group, taken at the start

  static void OnStep(XObject* self, int32_t step);
  static void OnFinished(XObject* self);

  // The class slots its table binds.
  static void Mark(XObject* self);
};
extern Effects::RectEffectKitClass RectEffectClass;

}  // namespace SkinBin
