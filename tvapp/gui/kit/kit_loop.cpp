// One pass of the kit, the tree's dump and check, the kit's end.
#include "tvapp/gui/kit/kit_loop.h"

#include <cstdio>

#include "hwaccess/uapi/vyr_print_args.h"
#include "tvapp/gui/kit/kit_gfx.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

// Climbs from the view the root's focus chain ends in up to the root, so a view counts when it is
// the focused one or any owner of it, and none counts when nothing is focused.
bool on_focus_chain(const Core::View* v) {
  for (const Core::View* c = kit_focused(kit_root()); c; c = c->parent) {
    if (c == v) return true;
  }
  return false;
}

void dump(const Core::View* v, int depth, std::string& out) {
  char line[160];
  // The "%*s" pads an empty string to two spaces per level. The buffer bounds the line, so a very
  // deep view or a long class name is cut short, not overrun.
  std::snprintf(line, sizeof line, "%*s%s (%ld, %ld, %ld, %ld)", depth * 2, "", v->header.cls->name,
                vyr::L(v->bounds.x1), vyr::L(v->bounds.y1), vyr::L(v->bounds.x2), vyr::L(v->bounds.y2));
  out += line;
  if (kit_is(v, &Views::TextClass)) {
    out += " \"";
    const Core::String* s = static_cast<const Views::Text*>(v)->String;
    for (uint32_t i = 0; i < kit_string_length(s); ++i) {
      const uint16_t c = s->chars[i];
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        std::snprintf(line, sizeof line, "\\u%04X", c);
        out += line;
      }
    }
    out += "\"";
  }
  if (!v->visible) out += " hidden";
  // The root ends every focus chain, so marking it would say nothing.
  if (v != kit_root() && on_focus_chain(v)) out += " focus";
  if (v->modal) out += " modal";
  out += "\n";
  if (!kit_is(v, &Core::GroupClass)) return;
  for (const Core::View* c = static_cast<const Core::Group*>(v)->first; c; c = c->next) dump(c, depth + 1, out);
}

void check(const Core::Group* g, std::string& out) {
  const Core::View* prev = nullptr;
  // A group that focuses nothing passes from the start; otherwise the walk has to meet the focused
  // view among the children.
  bool focus_found = g->focus == nullptr;
  for (const Core::View* c = g->first; c; c = c->next) {
    if (c->parent != g) out += std::string(c->header.cls->name) + " has the wrong parent\n";
    if (c->prev != prev) out += std::string(c->header.cls->name) + " has the wrong sibling below\n";
    if (c == g->focus) focus_found = true;
    if (!kit_alive(c)) out += "a freed view hangs in " + std::string(g->header.cls->name) + "\n";
    // Both sides are turned into truth values before comparing, so a hidden view that still has
    // its flag set is reported, and so is a shown one on the chain without it.
    if ((c->focused != 0) != (kit_view_shown(c) && on_focus_chain(c)))
      out += std::string(c->header.cls->name) + "'s focus flag disagrees with the focused chain\n";
    if (kit_is(c, &Core::GroupClass)) check(static_cast<const Core::Group*>(c), out);
    prev = c;
  }
  // After the walk `prev` is the last child, or null for an empty group, whose `last` must then be
  // null too.
  if (g->last != prev) out += std::string(g->header.cls->name) + "'s top child is wrong\n";
  if (!focus_found) out += std::string(g->header.cls->name) + " focuses a view that is not its child\n";
}

}  // namespace

// The order lets a signal posted by a timer arrive in the same pass and lets the redraw show what
// both changed; the collection comes last, once the drawing is done.
KitPass kit_pass() {
  KitPass p{};
  p.timers = kit_run_timers();
  p.signals = kit_deliver_signals();
  p.changed = kit_root_update();
  p.collected = kit_collect();
  return p;
}

int32_t kit_key(uint16_t code) {
  auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  if (!key) return 0;
  key->Code = code;
  key->Down = 1;
  return kit_dispatch(key);
}

std::string kit_dump() {
  std::string out;
  if (kit_root()) dump(kit_root(), 0, out);
  return out;
}

std::string kit_tree_check() {
  std::string out;
  Core::Root* root = kit_root();
  if (!root) return out;
  check(root, out);
  for (uint32_t i = 0; i < root->modalCount; ++i) {
    const Core::View* m = root->modalStack[i];
    // The climb stops at the root for a view in the tree and at null for a detached one, so null
    // afterwards means outside.
    const Core::View* v = m;
    while (v && v != root) v = v->parent;
    if (!v) out += std::string(m->header.cls->name) + " is modal outside the tree\n";
    if (!m->modal) out += std::string(m->header.cls->name) + " is on the modal stack unmarked\n";
  }
  return out;
}

// Signals and roots go first so that they keep nothing alive through the collection. Fonts,
// bitmaps and texts are released after it, when the views that used them are gone. The answer
// counts only this last collection.
uint32_t kit_shutdown() {
  kit_signals_clear();
  kit_forget_roots();
  kit_root_release(kit_root());
  const uint32_t freed = kit_collect();
  kit_fonts_release();
  kit_bitmaps_release();
  kit_texts_release();
  return freed;
}
