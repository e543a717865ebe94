// The layout check: what of the shown views' texts a viewer cannot read
// whole. It walks the views of a tree as the redraw draws them (bottom
// first, each cut to its own bounds and to every owner's) and finds
//  - a text wider or taller than its own bounds (the drawing cuts it there),
//    a multi-line text whose lines need more height than its bounds, or a
//    word wider than them;
//  - a text whose bounds reach past an owner's (the owner cuts it);
//  - a view drawn after a text of the same window (the root's child it hangs
//    in) that lies over the text's drawn part: a filled rectangle, a bitmap
//    (where its pixels are not wholly transparent), a frame (only its
//    border when it draws no centre), a strip's frame, an outline or a
//    bevel. Windows on top of others (dialogs, pop-ups) cover
//    what is beneath them by design and are not compared.
// The check only reads the tree; the kit draws as it always does. Every
// shown text can also be listed with the room its bounds give it (the
// fonts' measurement walks use that).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/gui/kit/kit_views.h"

inline constexpr int32_t kLayoutTooWide = 1;     // wider than its own bounds
inline constexpr int32_t kLayoutTooTall = 2;     // taller than its own bounds
inline constexpr int32_t kLayoutCutByOwner = 3;  // its bounds reach past an owner's
inline constexpr int32_t kLayoutCovered = 4;     // a later view lies over it

struct KitLayoutIssue {
  int32_t kind;
  const Views::Text* text;
  const Core::View* cover;  // the covering view (kLayoutCovered), else null
  KitRect where;            // the text's bounds on the canvas
  int32_t need, room;       // pixels: the text's width or height and its bounds' (or the owner's)
};

// One shown text: its string as UTF-8 and as it is drawn (shortened with
// "..." when the view shortens it), its font, its bounds on the canvas and
// the room it has: its bounds' width, or for a view sized to its text the
// width its owners leave it.
struct KitShownText {
  const Views::Text* text;
  std::string string, drawn;
  const GenFontResource* font;
  KitRect where;
  int32_t room;
  int32_t multiline;
  int32_t inactive;  // 1 when a control it belongs to is disabled (cannot take the focus)
};

// The issues of the views shown under `top` (the kit root when null), in
// drawing order; none when every shown text reads whole.
std::vector<KitLayoutIssue> kit_layout_check(const Core::View* top = nullptr);
// Every shown text under `top` (the kit root when null), in drawing order.
std::vector<KitShownText> kit_layout_texts(const Core::View* top = nullptr);
// One line for an issue: its kind, the text, its sizes, its place and the
// classes of its owners ("too wide: \"Brightness\" 118 > 96 at (40, 80)-(136, 110) in ...").
std::string kit_layout_describe(const KitLayoutIssue& issue);
