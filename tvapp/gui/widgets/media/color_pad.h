// The colour pad: a modal skinned dialog (no title, no message) with one
// wide "#As Broadcast" button above a 7 x 5 grid of colour swatches, which
// is also the system's table of selectable colours (a stored choice is two
// digits, row then column, looked up at row x 7 + column). The arrow keys
// move over the grid from a remembered cell: Up from row 0 goes to the
// broadcast button and Down comes back to the cell; Left from column 0 or
// the broadcast button dismisses the pad, which ends its modal state. The
// pad reports nothing itself: the classes built on it set the swatches'
// activation signals.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/media/skin_media_buttons.h"

namespace ColorPad {

inline constexpr int32_t kRows = 5;
inline constexpr int32_t kColumns = 7;
inline constexpr int32_t kSwatches = kRows * kColumns;

// The colours row by row, 0xAARRGGBB.
// clang-format off
inline constexpr std::array<uint32_t, kSwatches> kColors = {
    0xFFEBEBEB, 0xFFD9D9D9, 0xFFAAAAAA, 0xFF808080, 0xFF555555, 0xFF2B2B2B, 0xFF111111,
    0xFFD41900, 0xFFFE9F12, 0xFFF9FF15, 0xFF92E334, 0xFF5DCFBD, 0xFF4579F7, 0xFF9258E8,
    0xFFA71605, 0xFFCC8316, 0xFFC9C818, 0xFF73B12A, 0xFF3E9B8C, 0xFF3961BE, 0xFF7447B8,
    0xFF79120A, 0xFF99661B, 0xFF989218, 0xFF537E21, 0xFF1F675C, 0xFF2C4985, 0xFF573589,
    0xFF4C0F0F, 0xFF66491F, 0xFF665B19, 0xFF344C17, 0xFF00332B, 0xFF20314C, 0xFF392459};
// clang-format on

// The colour a stored choice of two digits (row, column) names, as the
// screen-saver settings read it: a row digit of 5 or more, or a column digit
// of 7 or more, reads as 0.
uint32_t stored_color(int32_t row, int32_t column);

struct ColorPad : SkinBin::DialogBox {
  std::array<SkinBin::ColorButton*, kSwatches> Swatches;  // row by row
  SkinBin::Button* BroadcastButton;
  SkinBin::Navigator* PadNavigator;                   // shared by all 36 buttons
  std::array<SkinBin::ColorButton*, kSwatches> Grid;  // entry row x 7 + column: that cell's swatch
  int32_t Row;                                        // of the remembered cell, 0 to 4
  int32_t Column;                                     // 0 to 6

  SkinBin::ColorButton* Cell(int32_t row, int32_t column) const {
    return Grid[static_cast<size_t>(row * kColumns + column)];
  }

  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass ColorPadClass;

}  // namespace ColorPad
