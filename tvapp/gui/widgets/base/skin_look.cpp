// The choice and the blocks of the skin's looks.
#include "tvapp/gui/widgets/base/skin_look.h"

#include <cstdio>
#include <cstdlib>

#include "tvapp/gui/gui_console.h"

namespace SkinBin {

// Walks style-masked tables against one process-wide mask to find a look class, and hands out the
// zeroed blocks that hold the chosen look.
uint32_t StyleMask = 0;

const LookClass* choose_look(const LookEntry* table) {
  const LookClass* chosen = nullptr;
  while (table) {
    const LookEntry* e = table;
    while (e->look && e->mask != 0 && (e->mask & StyleMask) == 0) ++e;
    // A nested table without a match keeps the class chosen so far.
    if (!e->look) break;
    chosen = e->look;
    table = chosen->table;
  }
  return chosen;
}

Look* new_look_block(const LookClass* cls) {
  // A class smaller than Look still gets room for the class pointer written below.
  auto* block = static_cast<Look*>(std::calloc(1, cls->size < sizeof(Look) ? sizeof(Look) : cls->size));
  if (!block) {
    gui_console("Can not create an object. Out of memory\n");
    std::fflush(stdout);
    std::abort();
  }
  block->cls = cls;
  return block;
}

void free_look_block(Look* block) { std::free(block); }

}  // namespace SkinBin
