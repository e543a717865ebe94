// The on-screen key pad: a skinned dialog box holding 41 key buttons on a
// 7 x 7 grid (row 0 at the bottom: "Done" across the row; row 1 "0", "-",
// the page key, "Space" and "Erase" two positions wide each; rows 2 to 6 the
// characters), a label, the navigator its keys share and an edit field that
// shows the text typed so far followed by "_". The page key switches between
// the upper-case page (with digits) and the lower-case page (with
// punctuation). The arrow keys move a cursor over the grid, wrapping from
// the end of a row to the next one and keeping the column up and down; OK on
// a key types its character (the last one replaced once `MaxLength` is
// reached), "Erase" drops the last one and "Done" signals `OnDone`. The
// classes built on it call `OnKeyButton` first and end the dialog on "Done".
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace KeyPad {

inline constexpr int32_t kGridSize = 7;
inline constexpr int32_t kGridCells = kGridSize * kGridSize;
inline constexpr int32_t kKeys = 41;
inline constexpr int32_t kDefaultMaxLength = 10;

struct KeyPadKitClass : ::DialogBox::DialogBoxKitClass {
  void (*OnKeyButton)(XObject* self, XObject* sender);
};

struct KeyPad : SkinBin::DialogBox {
  uint8_t UpperCase;  // 1 while the upper-case page is shown
  uint8_t pad3[3];
  std::array<SkinBin::Button*, kGridCells> KeyGrid;  // row by row from the bottom row, each from column 0
  std::array<Core::String*, kGridCells> LowerLabels;
  std::array<Core::String*, kGridCells> UpperLabels;
  std::array<SkinBin::Button*, kKeys> Keys;  // the 35 characters from the top row, "0", "-", page, Space, Erase, Done
  int32_t Row;                               // 0 (bottom) to 6
  int32_t Column;                            // 0 to 6
  Views::Text* Label;
  SkinBin::Navigator* KeyNavigator;
  Views::Rectangle* EditBackground;
  Views::Text* EditField;
  Core::String* EditText;
  KitSlot OnVerticalMove;  // sent after Up or Down, the key pad as sender
  int32_t MaxLength;       // 10
  KitSlot OnDone;          // sent on "Done", the key pad as sender

  // The key at a grid position.
  SkinBin::Button* Key(int32_t row, int32_t column) const {
    return KeyGrid[static_cast<size_t>(row * kGridSize + column)];
  }
  SkinBin::Button* DoneKey() const { return Keys[kKeys - 1]; }
  SkinBin::Button* EraseKey() const { return Keys[kKeys - 2]; }
  SkinBin::Button* SpaceKey() const { return Keys[kKeys - 3]; }
  SkinBin::Button* PageKey() const { return Keys[kKeys - 4]; }

  // The activation slot of every key: OnKeyButton of the key pad's class.
  static void KeyButton(XObject* self, XObject* sender);
  void SetEditText(Core::String* text);
  void SetUpperCase(uint32_t flag);
  // The focus slot of every key: the message for the key.
  static void OnKeyFocused(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnKeyButton(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyPadKitClass KeyPadClass;

}  // namespace KeyPad
