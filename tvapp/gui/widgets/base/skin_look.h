// Skin templates and their looks. A template class has the behaviour and
// stores the look properties; it names a look table, an ordered list of
// {style mask, look class} closed by an entry without a class. When the
// template is made, the first entry whose mask is 0 or shares a bit with
// the process-wide style mask (0, never changed) is chosen, again in the
// chosen class's own table if it has one; a zero-filled block of the look
// class's size becomes the template's look (its first own field) and the
// look's Init runs with the template as its object. The look builds the
// template's views as the template's children and holds them; the template
// ends it (Done, the block freed) before its own Done. Every template
// operation with a look part runs the look's when there is a look, else the
// base's default body alone. Every template of this program has one entry
// with mask 0, so each always gets the same look.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

namespace SkinBin {

struct LookClass;

struct LookEntry {
  uint32_t mask;
  const LookClass* look;  // null closes the table
};

struct LookClass {
  const char* name;
  uint32_t size;           // of the look block
  const LookEntry* table;  // a look table of the look class's own, or null
  void (*Init)(XObject* self, XObject* owner);
  void (*ReInit)(XObject* self);
  void (*Done)(XObject* self);
  void (*Mark)(XObject* self);
};

// Every look block begins with its class.
struct Look {
  const LookClass* cls;
};

extern uint32_t StyleMask;

// The look class the table gives for the style mask (null: no look).
const LookClass* choose_look(const LookEntry* table);
// A zero-filled look block of `cls` beginning with its class. Running out
// of memory ends the program with "Can not create an object. Out of memory".
Look* new_look_block(const LookClass* cls);
void free_look_block(Look* block);

// Makes the look of `self` into `slot` (null when the table gives none),
// then runs its Init with the template's owner.
template <typename L>
void create_look(XObject* self, L*& slot, const LookEntry* table) {
  slot = nullptr;
  const LookClass* cls = choose_look(table);
  if (!cls) return;
  slot = static_cast<L*>(new_look_block(cls));
  if (cls->Init) cls->Init(self, self->header.owner);
}
// Ends the look (its Done with the template as object), frees it and clears the pointer.
template <typename L>
void destroy_look(XObject* self, L*& slot) {
  if (!slot) return;
  Look* block = slot;
  if (block->cls->Done) block->cls->Done(self);
  slot = nullptr;
  free_look_block(block);
}
inline void reinit_look(XObject* self, const Look* look) {
  if (look && look->cls->ReInit) look->cls->ReInit(self);
}
inline void mark_look(XObject* self, const Look* look) {
  if (look && look->cls->Mark) look->cls->Mark(self);
}

}  // namespace SkinBin
