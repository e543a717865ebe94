// The kit's part of the GUI loop and what tests drive it with: one pass
// (timers, posted signals, the root's redraw, the collection), a key handed
// to the root's dispatch as the loop hands one, the view tree written out,
// the tree's links checked, and the kit's end.
#pragma once

#include <cstdint>
#include <string>

#include "tvapp/gui/kit/kit_view.h"

struct KitPass {
  uint32_t timers;     // fired
  uint32_t signals;    // delivered
  KitRect changed;     // the root's redraw
  uint32_t collected;  // objects freed
};

// The steps after a message: expired timers, posted signals, the redraw,
// garbage collection.
KitPass kit_pass();
// A `Core::KeyEvent` (pressed) through the root's dispatch; 1 when handled.
int32_t kit_key(uint16_t code);
// One line per view from the root down, two spaces per level:
// "<class> (x1, y1, x2, y2)[ \"text\"][ hidden][ focus][ modal]"; "focus"
// marks each view on the root's focused chain.
std::string kit_dump();
// "" when every link of the tree agrees (parents, siblings, focus, the
// modal stack), else what is wrong.
std::string kit_tree_check();
// The kit's end: the posted signals and observers dropped, the root set
// emptied, the root's canvas destroyed, everything collected, fonts closed
// and stored texts freed. Answers the objects freed.
uint32_t kit_shutdown();
