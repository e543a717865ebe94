// The four-cell PIN entry form `PINEntry::PINEntry` that every PIN screen
// embeds: four digit cells sharing one focus frame and navigator. A digit
// fills the focused cell (a masking mark, never the digit) and moves on;
// the fourth signals completion and keeps the focus on cell 4. Left in
// cell 1 signals the back slot, in cells 2 to 4 it clears that cell and
// the one before and moves there, so the next digit replaces the one typed
// there. OK does nothing; other keys go to the owner. Every key press that
// reaches the form signals the activity slot. The form also holds the
// set's service override code (the middleware's TMW_GetServiceCode, read
// when the form is built), which passes every PIN check; it is never
// shown, traced or stored. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_pin_button.h"

namespace PINEntry {

inline constexpr int32_t kCells = 4;
inline constexpr KitRect kFormSize{0, 0, 190, 70};
inline constexpr int32_t kFocusMargin = 6;

struct PINEntry : KeyRouters::KeyRoutingForm {
  std::array<SkinBin::PINButton*, kCells> Cells;  // left to right
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  Core::String* Typed;                 // the digits typed so far, at most four
  SkinBin::PINButton* RememberedCell;  // focused when the form regains the focus; cell 1 at start
  KitSlot OnComplete;                  // the fourth digit typed, the form as sender
  KitSlot OnBack;                      // Left in cell 1
  Core::String* OverrideCode;          // the service override code
  KitSlot OnActivity;                  // every key press that reached the form

  // Empties the digits and the cells and focuses cell 1.
  void Clear();
  // True when `typed` is the service override code (four digits only).
  bool IsOverrideCode(const Core::String* typed) const;
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass PINEntryClass;

// The cell (0 to 3) that has the form's focus, or -1.
int32_t PINEntry_FocusedCell(const PINEntry* form);

}  // namespace PINEntry
