// Rendering contexts: creation by renderer id, destruction with their
// surfaces and views, context control and attributes, and surface binding.
#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_internal.h"

namespace {

// Written to each context bclCreateContext hands out, after its creator has run, so a value that
// the creator put there is replaced.
constexpr uint32_t kPlainAllocFlags = 33;

// Compares addresses and never follows the context pointer, so a stray pointer can be tested too.
// The lock is recursive because bclDestroyContext calls this while already holding it.
bool known(BclGlobal* g, const BclContext* context) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  for (BclContext* c = g ? g->contexts : nullptr; c; c = c->next) {
    if (c == context) return true;
  }
  return false;
}

// A context of the common header only, without renderer callbacks.
int create_plain(BclContext** out) {
  auto* c = static_cast<BclContext*>(VyrCore_MemAlloc(sizeof(BclContext)));
  if (!c) return kBclBadRenderer;
  // The zero fill leaves the callback pointers null. Binding, control, attributes and destruction
  // each test for null and fall back to the common behaviour.
  std::memset(c, 0, sizeof *c);
  *out = c;
  return kBclOk;
}

// Two passes keep a context from being listed twice: with slot 0 emptied by leave() and the
// context in slot 2, a single pass would fill slot 0 as well.
void enter(BclContext* (&binders)[8], BclContext* context) {
  for (BclContext* b : binders) {
    if (b == context) return;
  }
  for (BclContext*& b : binders) {
    if (!b) {
      b = context;
      return;
    }
  }
}

void leave(BclContext* (&binders)[8], BclContext* context) {
  for (BclContext*& b : binders) {
    if (b == context) b = nullptr;
  }
}

// The reader and drawer of one descriptor after a bind of this context.
void mark(BclSurfaceDescriptor* d, BclContext* context, uint32_t mode) {
  // Descriptors are shared between processes, and two processes can have a context at the same
  // address, so a holder is identified by pointer and process id together.
  const uint32_t me = bcl::process_id();
  const bool mine_reads = d->reader == context && d->readerProcess == me;
  const bool mine_draws = d->drawer == context && d->drawerProcess == me;
  switch (mode) {
    // Clears just the roles this context holds, so another context's reading or drawing survives.
    // The bind modes below add roles: a read bind after a draw bind leaves the drawer in place.
    case kBclUnbind:
      if (mine_reads) d->reader = nullptr, d->readerProcess = 0;
      if (mine_draws) d->drawer = nullptr, d->drawerProcess = 0;
      break;
    case kBclBindRead: d->reader = context, d->readerProcess = me; break;
    case kBclBindDraw: d->drawer = context, d->drawerProcess = me; break;
    case kBclBindReadDraw:
      d->reader = context, d->readerProcess = me;
      d->drawer = context, d->drawerProcess = me;
      break;
    default: break;
  }
}

// Busy for the mode: another context (of any process) reads or draws it.
bool busy(const BclSurfaceDescriptor* d, const BclContext* context, uint32_t mode) {
  const bool reads = bcl::read_elsewhere(d, context), draws = bcl::drawn_elsewhere(d, context);
  switch (mode) {
    case kBclBindRead: return reads;
    case kBclBindDraw: return draws;
    case kBclBindReadDraw: return reads || draws;
    // Unbinding and attaching claim no role, so they are never refused as busy.
    default: return false;
  }
}

// The checks come before mark(), so a refused bind leaves the descriptor as it was.
int bind_single(BclContext* context, BclSurfaceObject* o, uint32_t mode) {
  BclSurfaceDescriptor* d = o->descriptor;
  if (!d->shareable && o->owner != context) return kBclBadSurface;
  if (busy(d, context, mode)) return kBclBusy;
  mark(d, context, mode);
  if (mode == kBclUnbind) {
    leave(o->binders, context);
  } else if (mode != kBclBindDraw) {
    // Read, read-draw and attach binds enter the binders; a draw-only bind is recorded in the
    // descriptor alone.
    enter(o->binders, context);
  }
  return kBclOk;
}

// Binds all or nothing: the composite's own reader and drawer are checked, then the descriptor of
// each buffer, and nothing is written until all have passed.
int bind_composite(BclContext* context, BclSurfaceObject* o, uint32_t mode) {
  BclComposite* c = o->composite;
  if (!c->shareable && c->owner != context) return kBclBadSurface;
  const bool reads = c->reader && c->reader != context, draws = c->drawer && c->drawer != context;
  if ((mode == kBclBindRead && reads) || (mode == kBclBindDraw && draws) ||
      (mode == kBclBindReadDraw && (reads || draws))) {
    return kBclBusy;
  }
  // A buffer can be held on its own, through a view or by another process, which the composite's
  // record does not show.
  for (BclSurfaceObject* list : c->lists) {
    for (BclSurfaceObject* b = list; b; b = b->kindNext) {
      if (busy(b->descriptor, context, mode)) return kBclBusy;
    }
  }
  switch (mode) {
    case kBclUnbind:
      if (c->reader == context) c->reader = nullptr;
      if (c->drawer == context) c->drawer = nullptr;
      leave(c->binders, context);
      break;
    case kBclBindRead: c->reader = context; break;
    case kBclBindDraw: c->drawer = context; break;
    case kBclBindReadDraw: c->reader = c->drawer = context; break;
    default: break;
  }
  if (mode != kBclUnbind) enter(c->binders, context);
  // Marking each buffer makes a later bind of a view onto one of them busy for other contexts.
  for (uint32_t list = 0; list < 4; ++list) {
    for (BclSurfaceObject* b = c->lists[list]; b; b = b->kindNext) mark(b->descriptor, context, mode);
  }
  return kBclOk;
}

}  // namespace

int bclCreateContext(BclContext** out, uint32_t renderer) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  if (!out) return kBclBadRenderer;
  *out = nullptr;
  BclGlobal* g = bcl::global();
  if (!g) return kBclBadRenderer;
  BclContext* c = nullptr;
  int r = kBclBadRenderer;
  switch (renderer) {
    case 514:
    case 515:
    case 517:
    case 0x3E00001:
    case 0x3E00002: r = create_plain(&c); break;
    case BCL_RENDERER_VYR_2DM: r = bcl2dmCreateContext(&c); break;
    case kBclRendererFactory0: r = g->factories[0] ? g->factories[0](&c) : kBclBadRenderer; break;
    case kBclRendererFactory1: r = g->factories[1] ? g->factories[1](&c) : kBclBadRenderer; break;
    default: r = kBclBadRenderer; break;
  }
  // Whatever error a creator gives becomes kBclBadRenderer, as does success without a context;
  // *out is still null then.
  if (r != kBclOk || !c) return kBclBadRenderer;
  // The common fields are set after the creator and before linking, so a context in the list
  // starts with empty surface and view lists.
  c->allocFlags = kPlainAllocFlags;
  c->surfaces = nullptr;
  c->views = nullptr;
  c->userValue = 0;
  c->next = g->contexts;
  g->contexts = c;
  *out = c;
  return kBclOk;
}

// Order matters: views and surfaces go while the context is still linked, then its bindings are
// forgotten, and the record is freed last.
int bclDestroyContext(BclContext* context) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  BclGlobal* g = bcl::global();
  if (!context || !known(g, context)) return kBclBadContext;
  // Its views, then every surface it made (the shareable ones live in the
  // process's list of shared surfaces).
  while (BclSurfaceObject* v = context->views) {
    context->views = v->next;
    // The engine context may still point to this view as its read or draw surface, so it drops it
    // before the memory goes.
    if (Bcl2dmContext* e = bcl2dmContextOf(context)) bcl2dmForgetSurface(e, v);
    VyrCore_MemFree(v);
  }
  // Walks by the address of the link. After a removal v stays put, since it already leads to the
  // successor.
  for (BclSurfaceObject** v = &g->sharedViews; *v;) {
    if ((*v)->owner == context) {
      BclSurfaceObject* gone = *v;
      *v = gone->next;
      if (Bcl2dmContext* e = bcl2dmContextOf(context)) bcl2dmForgetSurface(e, gone);
      VyrCore_MemFree(gone);
    } else {
      v = &(*v)->next;
    }
  }
  // Restarts from the head after each change, because the current node may be gone. It ends
  // because each round destroys an owned object or hands it over.
  auto destroy_owned = [context](BclSurfaceObject** list) {
    for (bool again = true; again;) {
      again = false;
      for (BclSurfaceObject* o = *list; o; o = o->next) {
        if (o->owner != context) continue;
        if (bcl::destroy(o, false) == kBclOk) {
          again = true;
          break;
        }
        // Still bound elsewhere: it stays, owned by the pseudo-context.
        BclContext* pseudo = bcl::global()->sharedContext;
        // The composite and all its buffers change owner together; a buffer left behind would be
        // found again as owned by the dying context.
        if (BclComposite* k = o->composite) {
          k->owner = pseudo;
          for (BclSurfaceObject* x : k->lists) {
            for (; x; x = x->kindNext) x->owner = pseudo;
          }
        } else {
          o->owner = pseudo;
        }
        again = true;
        break;
      }
    }
  };
  destroy_owned(&context->surfaces);
  // Private surfaces that stayed (a palette in use) move to the process's list of surfaces
  // without a context.
  while (BclSurfaceObject* o = context->surfaces) {
    context->surfaces = o->next;
    o->next = g->pseudoSurfaces;
    g->pseudoSurfaces = o;
  }
  destroy_owned(&g->imported);
  // Unlinked only now, so that it forgets each surface that goes.
  for (BclContext** p = &g->contexts; *p; p = &(*p)->next) {
    if (*p == context) {
      *p = context->next;
      break;
    }
  }
  context->next = nullptr;
  bcl::forget_context(context);
  // The record goes once: with the renderer's destroy when it has one.
  if (context->destroy) {
    context->destroy(context);
  } else {
    VyrCore_MemFree(context);
  }
  return kBclOk;
}

// Refuses null but does not search the context list, so the caller must pass a live context. The
// user value is handled here and thus works without a renderer callback.
int bclContextControl(BclContext* context, uint32_t code, uint32_t value) {
  if (!context) return kBclBadContext;
  if (code == kBclControlUnsupported) return kBclNotSupported;
  if (code == kBclControlUserValue) {
    context->userValue = value;
    return kBclOk;
  }
  return context->control ? context->control(context, code, value) : kBclBadValue;
}

int bclGetContextAttribute(BclContext* context, uint32_t code, uint32_t* value) {
  if (!context) return kBclBadContext;
  if (!value) return kBclBadAttribute;
  if (code == kBclControlUserValue) {
    *value = context->userValue;
    return kBclOk;
  }
  return context->getAttribute ? context->getAttribute(context, code, value) : kBclBadValue;
}

int bclContextReserved(BclContext* context) {
  if (!context) return kBclBadContext;
  // A missing callback counts as success here, whereas control and attributes answer kBclBadValue.
  return context->reserved ? context->reserved(context) : kBclOk;
}

int bclBindSurface(BclContext* context, uint32_t surface, uint32_t mode, uint32_t) {
  if (!context || !known(bcl::global(), context)) return kBclBadContext;
  BclSurfaceObject* o = bcl::lookup(surface);
  if (!o) return kBclBadSurface;
  // The range test relies on the bind modes being consecutive, from kBclUnbind to kBclBindAttach.
  if (mode < kBclUnbind || mode > kBclBindAttach) return kBclBadSurface;
  const int r = o->composite ? bind_composite(context, o, mode) : bind_single(context, o, mode);
  if (r != kBclOk) return r;
  // The renderer sees the bind only after the shared bookkeeping accepted it, so a busy surface
  // never reaches its callback.
  return context->bind ? context->bind(context, o, mode) : kBclOk;
}
