// Surfaces: descriptors in the shared table or on the heap, the surface
// objects of a process, composite surfaces and their views, handle lookup
// with the import of another process's shareable surfaces, destruction and
// attributes.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/bcl_process.h"

namespace {

constexpr int kChip = 0;
constexpr uint32_t kDefaultAllocFlags = 33;
// Buffers of more than this many bytes (32 MiB) are aligned to 1 MiB in create_descriptor.
constexpr uint32_t kLargeSurface = 0x2000000;
// Bounds each scan of an attribute list, so that a list without kBclEnd does not keep a loop
// running.
constexpr uint32_t kMaxPairs = 1024;
// Creation, import and destruction walk the kinds in this order, so a composite's colour buffers
// come first and its 503 buffers last.
constexpr uint32_t kKinds[4] = {kBclKindColour, kBclKindDepth, kBclKind506, kBclKind503};

uint32_t tag_of(uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return kBclTagColour;
    case kBclKindDepth: return kBclTagDepth;
    case kBclKind503: return kBclTag503;
    default: return kBclTag506;
  }
}

// Inverse of tag_of. The other bits of the word hold the composite id and are masked off here, so
// a descriptor's whole kindTag can be passed in.
uint32_t kind_of_tag(uint32_t tag) {
  switch (tag & kBclTagBits) {
    case kBclTagColour: return kBclKindColour;
    case kBclTagDepth: return kBclKindDepth;
    case kBclTag503: return kBclKind503;
    default: return kBclKind506;
  }
}

uint32_t list_of(uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return kBclListColour;
    case kBclKindDepth: return kBclListDepth;
    case kBclKind503: return kBclList503;
    default: return kBclList506;
  }
}

int32_t count_of(const BclConfig& c, uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return c.colourCount;
    case kBclKindDepth: return c.depthCount;
    case kBclKind506: return c.count506;
    default: return c.count503;
  }
}
uint32_t format_of(const BclConfig& c, uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return c.colourFormat;
    case kBclKindDepth: return c.depthFormat;
    case kBclKind506: return c.format506;
    default: return c.format503;
  }
}
uint32_t bits_of(const BclConfig& c, uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return c.colourBits;
    case kBclKindDepth: return c.depthBits;
    case kBclKind506: return c.bits506;
    default: return c.bits503;
  }
}

// The creation attributes of one kind's buffers: its group, else the list.
struct Attributes {
  // Zero means not given; create_descriptor refuses a buffer that still has a zero width or
  // height.
  uint32_t width = 0, height = 0;
  uint32_t shareable = 1;
  uint32_t allocate_now = 1;
  uint32_t memory_kind = kBclVideoMemory;
  uint32_t alloc_flags = kDefaultAllocFlags;
  uint32_t display_buffer = 0;
};
// Looks for the kind's own group first and then reads pairs from there up to the next group. A
// group starts from the defaults: with width 64 ahead of a depth group that gives just a height,
// depth ends with width 0. A kind without a group reads the whole list, where the last value of a
// repeated code wins. A null list gives the defaults.
Attributes read_attributes(const uint32_t* list, uint32_t kind) {
  Attributes a;
  if (!list) return a;
  const uint32_t* p = list;
  bool in_group = false;
  for (uint32_t n = 0; n < kMaxPairs && list[2 * n] != kBclEnd; ++n) {
    if (list[2 * n] == kBclGroup && list[2 * n + 1] == kind) {
      p = list + 2 * n + 2;
      in_group = true;
      break;
    }
  }
  for (uint32_t n = 0; n < kMaxPairs && p[0] != kBclEnd && !(in_group && p[0] == kBclGroup); ++n, p += 2) {
    switch (p[0]) {
      case kBclWidth: a.width = p[1]; break;
      case kBclHeight: a.height = p[1]; break;
      case kBclShareable: a.shareable = p[1]; break;
      case kBclAllocateNow: a.allocate_now = p[1]; break;
      case kBclMemoryKind: a.memory_kind = p[1]; break;
      case kBclAllocFlags: a.alloc_flags = p[1]; break;
      case kBclDisplayBuffer: a.display_buffer = p[1]; break;
      default: break;
    }
  }
  return a;
}

// Descriptors and private composites draw from this one 24-bit counter, which wraps to 0. The
// increment is not atomic; bclCreateSurface and bclCreateSurfaceFromMemory hold the list lock
// around it.
uint32_t next_private_id() {
  BclProcessData* p = bclProcess();
  p->privateIds = (p->privateIds + 1) & 0xFFFFFF;
  // The value kBclNoComposite is skipped because it marks a descriptor without a composite and, in
  // both words, a free slot.
  if (p->privateIds == kBclNoComposite) p->privateIds = 0;
  return p->privateIds | kBclPrivateId;
}

uint8_t* video_base() { return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, 1)); }

// A free slot carries kBclNoComposite in both kindTag and id, and in_use tests for exactly that
// pair. For a slot of the shared table the caller holds the table lock.
void mark_free(BclSurfaceDescriptor* d) {
  std::memset(d, 0, sizeof *d);
  d->kindTag = kBclNoComposite;
  d->id = kBclNoComposite;
}

bool in_use(const BclSurfaceDescriptor& d) { return !(d.kindTag == kBclNoComposite && d.id == kBclNoComposite); }

// Gives a descriptor back: a private one to the heap, a shared one to the
// table when this process held it last.
void release_descriptor(BclSurfaceDescriptor* d) {
  // No slot in the shared table means the descriptor came from this process's heap and has no
  // other user.
  if (bcl::slot_of(d) < 0) {
    VyrCore_MemFree(d);
    return;
  }
  bcl::TableLock lock(bcl::shared());
  // The creator counts as one use and each import adds one. With a creator and one importer the
  // count is 2: the first to let go leaves 1 and the slot stays, the second frees it.
  if (d->useCount > 1) {
    --d->useCount;
    return;
  }
  mark_free(d);
}

// A composite id: one of the shared block's 64 in-use bytes for a
// shareable composite, else a private id. 0 when none is free.
uint32_t take_composite_id(bool shareable) {
  // The tag bits are cleared because create_descriptor ORs the kind's tag into them when it builds
  // kindTag from this id.
  if (!shareable) return next_private_id() & ~kBclTagBits;
  BclSharedGlobal* s = bcl::shared();
  bcl::TableLock lock(s);
  for (uint32_t i = 0; i < 64; ++i) {
    if (s->compositeInUse[i] != 255) {
      s->compositeInUse[i] = 255;
      return i | kBclSharedId;
    }
  }
  return 0;
}

// A shared composite id goes once no descriptor carries it any more.
void release_composite_id(uint32_t id) {
  // Private composite ids have no byte in the shared block, so there is nothing to give back.
  if ((id & 0xC0000000u) != kBclSharedId) return;
  BclSharedGlobal* s = bcl::shared();
  bcl::TableLock lock(s);
  for (const BclSurfaceDescriptor& d : s->descriptors) {
    // Another process that imported the composite still has descriptors with this id. Freeing the
    // byte now would let a new composite take the same id and mix its buffers with those on
    // import.
    if (in_use(d) && (d.kindTag & ~kBclTagBits) == id) return;
  }
  // The low six bits are the byte's index, as take_composite_id put it there.
  s->compositeInUse[id & 63] = 0;
}

uint32_t alloc_hint(uint32_t kind) {
  switch (kind) {
    case kBclKindColour: return 65538;
    case kBclKind506: return 65537;
    default: return 2;
  }
}

// One buffer's descriptor: 0, 3077 (no pixel memory) or 3079.
int create_descriptor(BclContext* owner, uint32_t kind, uint32_t format, uint32_t index, const BclConfig& config,
                      const Attributes& a, uint32_t composite_id, BclSurfaceDescriptor** out, void** pixels) {
  *out = nullptr;
  *pixels = nullptr;
  uint32_t bits = 0, engine = 0, round = 0;
  int32_t overlay = -1;
  // Checked before anything is claimed, so this return has nothing to undo. bclFormatInfo also
  // supplies the bits per pixel and the pitch rounding used below.
  if (a.width == 0 || a.height == 0 || !bclFormatInfo(format, &bits, &engine, &overlay, &round)) {
    return kBclCannotCreate;
  }
  // The word joins the kind's tag with the composite id, or with kBclNoComposite for a single
  // surface. An importing process reads both parts back to find the sibling buffers.
  const uint32_t tag = tag_of(kind) | (composite_id ? composite_id : kBclNoComposite);
  // The display request counts for colour buffer 0 alone, and it puts that buffer in video memory
  // whatever memory kind was asked for.
  const bool display = kind == kBclKindColour && index == 0 && a.display_buffer != 0;
  const bool video = display || a.memory_kind == kBclVideoMemory;
  BclSurfaceDescriptor* d = nullptr;
  if (a.shareable) {
    if (a.allocate_now && !video) return kBclCannotCreate;  // heap memory is no process's but its own
    BclSharedGlobal* s = bcl::shared();
    bcl::TableLock lock(s);
    for (BclSurfaceDescriptor& slot : s->descriptors) {
      if (in_use(slot)) continue;
      d = &slot;
      std::memset(d, 0, sizeof *d);
      // The id is the slot's index plus the shared mark, which lets import go from a handle
      // straight to its slot. Id and tag are written under the table lock, so no other process
      // takes the slot in between.
      d->id = static_cast<uint32_t>(&slot - s->descriptors) | kBclSharedId;
      d->kindTag = tag;
      break;
    }
    if (!d) return kBclCannotCreate;
  } else {
    d = static_cast<BclSurfaceDescriptor*>(VyrCore_MemAlloc(sizeof(BclSurfaceDescriptor)));
    if (!d) return kBclCannotCreate;
    std::memset(d, 0, sizeof *d);
    d->id = next_private_id();
    d->kindTag = tag;
  }
  // Width rounded up to a multiple of the format's rounding, in pixels. With width 100 and a
  // rounding of 64: (100 + 63) / 64 = 2, so the pitch is 128.
  const uint32_t pitch = (a.width + round - 1) / round * round;
  d->bufferIndex = index;
  d->kind = kind;
  d->format = format;
  d->configWord = config.configWord;
  d->configBits = bits_of(config, kind);
  d->pitch = pitch;
  d->height = a.height;
  d->width = a.width;
  d->formatBits = bits;
  d->engineFormat = engine;
  d->shareable = a.shareable ? 1 : 0;
  d->memoryKind = video ? kBclVideoMemory : a.memory_kind;
  // All ones stands for no bus address and stays that way unless video memory is allocated below.
  d->busAddress = 0xFFFFFFFFu;
  if (a.allocate_now) {
    // Computed in 64 bits so that a size beyond 32 bits is noticed rather than wrapped. For 16
    // bits per pixel, height 480 and pitch 640 it is 614400 bytes.
    const uint64_t size = static_cast<uint64_t>(bits) * a.height * pitch / 8;
    const uint32_t alignment = size > kLargeSurface ? 0x100000 : (engine == 11 || engine == 12 ? 4096 : 64);
    void* p = nullptr;
    uint32_t offset = 0;
    // The allocators take a 32-bit size. A larger one skips both, leaves p null and ends in the
    // out-of-memory path below.
    if (size <= 0xFFFFFFFFu) {
      if (video) {
        const uint32_t hint = alloc_hint(kind);
        if (!bcl::is_pseudo(owner)) owner->allocHint = hint;
        // The allocator gets the address of a local copy, so the owner's allocFlags below records
        // the value that was asked for, whatever the call does to the copy.
        uint32_t flags = a.alloc_flags;
        p = VyrCore_VideoMemAlloc(static_cast<int>(bcl::is_pseudo(owner) ? 0 : owner->userValue), &flags,
                                  static_cast<uint32_t>(size), alignment, &offset, hint);
        if (display && !bcl::is_pseudo(owner)) owner->allocFlags = a.alloc_flags;
      } else {
        p = VyrCore_MemAlloc(static_cast<uint32_t>(size));
      }
    }
    // The use count has not been raised yet, so the slot is marked free, or the heap block freed,
    // without going through release_descriptor.
    if (!p) {
      if (a.shareable) {
        bcl::TableLock lock(bcl::shared());
        mark_free(d);
      } else {
        VyrCore_MemFree(d);
      }
      return kBclOutOfMemory;
    }
    d->size = static_cast<uint32_t>(size);
    d->pixels = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    if (video) {
      d->videoOffset = offset;
      d->busAddress = offset;
      // Index of the 1 MiB window that holds the start of the buffer: offset 0x350000 gives 3.
      d->windowIndex = offset >> 20;
      VyrCore_VideoMemSetName(p, "2D surface");
    }
    *pixels = p;
  }
  // Packs the offset in units of 8 bytes with pitch / 8 from bit 22 up. Offset 0x100000 and pitch
  // 640 give 0x20000 | 80 << 22 = 0x14020000. Without pixel memory the offset part is 0.
  d->engineOffset = (d->videoOffset >> 3) | (pitch / 8) << 22;
  d->engine = {d->videoOffset, pitch, a.height, engine};
  // The creator's own use, taking the count from 0 to 1; release_descriptor gives it back.
  d->useCount += 1;
  d->valid = 1;
  d->state = 0;
  // Colour buffer 1 starts as the one drawn to, which is how current_buffer finds it in a fresh
  // double-buffered composite. The display state below concerns buffer 0, so the two assignments
  // do not meet.
  if (kind == kBclKindColour && index == 1) d->state |= kBclStateDrawn;
  if (display) d->state = kBclStateDisplay;
  *out = d;
  return kBclOk;
}

// Wraps a descriptor in this process's own object, not yet linked into a list. On null the caller
// still owns the descriptor and the pixel memory and has to release both.
BclSurfaceObject* new_object(BclSurfaceDescriptor* d, BclContext* owner, void* pixels) {
  auto* o = static_cast<BclSurfaceObject*>(VyrCore_MemAlloc(sizeof(BclSurfaceObject)));
  if (!o) return nullptr;
  std::memset(o, 0, sizeof *o);
  o->descriptor = d;
  o->handle = d->id;
  o->owner = owner;
  o->pixels = pixels;
  return o;
}

BclSurfaceObject* find(BclSurfaceObject* list, uint32_t handle) {
  for (; list; list = list->next) {
    if (list->handle == handle) return list;
  }
  return nullptr;
}

// Every view list and surface list of the process.
template <typename F>
void for_each_list(F f) {
  // Without a global record there are no lists to visit. The callback gets the address of each
  // list's head, so it can unlink the first object too.
  BclGlobal* g = bcl::global();
  if (!g) return;
  for (BclContext* c = g->contexts; c; c = c->next) {
    f(&c->surfaces);
    f(&c->views);
  }
  f(&g->pseudoSurfaces);
  f(&g->pseudoViews);
  f(&g->imported);
  f(&g->sharedViews);
}

// Every context of the process forgets the object.
void forget_object(const BclSurfaceObject* o) {
  for (BclContext* c = bcl::global()->contexts; c; c = c->next) {
    // A context may have no 2D part yet, and then it has nothing to forget.
    if (Bcl2dmContext* e = bcl2dmContextOf(c)) bcl2dmForgetSurface(e, o);
  }
}

// The process's views of a descriptor go with it.
void drop_views(const BclSurfaceDescriptor* d) {
  auto drop = [d](BclSurfaceObject** list) {
    for (BclSurfaceObject** p = list; *p;) {
      BclSurfaceObject* v = *p;
      // The isView test spares the buffer's own object, which has the same descriptor and sits in
      // one of the visited lists.
      if (v->isView && v->descriptor == d) {
        *p = v->next;
        // Done before the free, so that no 2D context is left with a pointer to the freed view.
        // The view's pixels are not freed, as they are the buffer's own pointer.
        forget_object(v);
        VyrCore_MemFree(v);
      } else {
        p = &v->next;
      }
    }
  };
  for_each_list(drop);
}

// This process's pixel memory of a buffer: its allocation or its share.
void free_pixels(BclSurfaceObject* o) {
  // The memory kind is read from the descriptor, so this has to run before release_descriptor,
  // which may clear or free it.
  const BclSurfaceDescriptor* d = o->descriptor;
  if (!o->pixels) return;
  if (d->memoryKind == kBclVideoMemory) {
    // For an importer this drops the share taken by share_pixels, for the creator its allocation.
    // Caller memory matches neither branch and is left alone.
    VyrCore_VideoMemFree(kChip, o->pixels);
  } else if (d->memoryKind != kBclCallerMemory) {
    VyrCore_MemFree(o->pixels);
  }
  o->pixels = nullptr;
}

// This process's own reference to a shared buffer's pixel memory.
bool share_pixels(const BclSurfaceDescriptor* d, void** pixels) {
  *pixels = nullptr;
  // Nothing to share is a success with null pixels, for example for a buffer created without pixel
  // memory. False is kept for a share that was tried and failed.
  if (d->memoryKind != kBclVideoMemory || d->size == 0 || d->pixels == 0) return true;
  *pixels = VyrCore_VideoMemShare(kChip, d->videoOffset);
  return *pixels != nullptr;
}

// Runs with the table lock held by import. The use count is raised once the object exists, so a
// failure has no count to take back.
BclSurfaceObject* import_single(BclSurfaceDescriptor* d) {
  BclGlobal* g = bcl::global();
  void* pixels = nullptr;
  if (!share_pixels(d, &pixels)) return nullptr;
  BclSurfaceObject* o = new_object(d, g->sharedContext, pixels);
  if (!o) {
    if (pixels) VyrCore_VideoMemFree(kChip, pixels);
    return nullptr;
  }
  ++d->useCount;
  o->next = g->imported;
  g->imported = o;
  return o;
}

// Rebuilds a composite from the shared table alone: descriptors with the same composite id are its
// buffers, and the configuration is filled in by counting them. Called with the table lock held,
// so the set cannot change midway.
BclSurfaceObject* import_composite(BclSharedGlobal* s, uint32_t composite_id, uint32_t handle) {
  BclGlobal* g = bcl::global();
  auto* c = static_cast<BclComposite*>(VyrCore_MemAlloc(sizeof(BclComposite)));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->owner = g->sharedContext;
  c->shareable = 1;
  c->id = composite_id;
  // Objects wait here until the whole composite has succeeded; before that neither the imported
  // list nor a use count is touched.
  BclSurfaceObject* made[kBclDescriptors] = {};
  uint32_t n = 0;
  bool ok = true;
  // Each kind list from the highest buffer index (the last created) down.
  for (uint32_t kind : kKinds) {
    for (int32_t index = static_cast<int32_t>(kBclDescriptors) - 1; index >= 0 && ok; --index) {
      for (BclSurfaceDescriptor& d : s->descriptors) {
        if (!in_use(d) || (d.kindTag & ~kBclTagBits) != composite_id || kind_of_tag(d.kindTag) != kind ||
            d.bufferIndex != static_cast<uint32_t>(index)) {
          continue;
        }
        void* pixels = nullptr;
        BclSurfaceObject* o = share_pixels(&d, &pixels) ? new_object(&d, g->sharedContext, pixels) : nullptr;
        if (!o) {
          if (pixels) VyrCore_VideoMemFree(kChip, pixels);
          // Ends the index loop for this kind and for those that follow, and leads to the cleanup
          // below.
          ok = false;
          break;
        }
        made[n++] = o;
        o->composite = c;
        BclSurfaceObject** list = &c->lists[list_of(kind)];
        // Appended: the list runs from the highest index down.
        while (*list) list = &(*list)->kindNext;
        *list = o;
        BclConfig& cfg = c->config;
        switch (kind) {
          case kBclKindColour:
            cfg.colourFormat = d.format;
            ++cfg.colourCount;
            cfg.colourBits = d.configBits;
            break;
          case kBclKindDepth:
            cfg.depthFormat = d.format;
            ++cfg.depthCount;
            cfg.depthBits = d.configBits;
            break;
          case kBclKind506:
            cfg.format506 = d.format;
            ++cfg.count506;
            cfg.bits506 = d.configBits;
            break;
          default:
            cfg.format503 = d.format;
            ++cfg.count503;
            cfg.bits503 = d.configBits;
            break;
        }
        cfg.configWord = d.configWord;
        ++cfg.totalCount;
        ++c->bufferCount;
      }
    }
  }
  BclSurfaceObject* wanted = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    if (made[i]->handle == handle) wanted = made[i];
  }
  // Use counts and the imported list are still as they were, so undoing means freeing the pixel
  // shares, the objects and the composite.
  if (!ok || !wanted) {
    for (uint32_t i = 0; i < n; ++i) {
      free_pixels(made[i]);
      VyrCore_MemFree(made[i]);
    }
    VyrCore_MemFree(c);
    return nullptr;
  }
  for (uint32_t i = 0; i < n; ++i) {
    ++made[i]->descriptor->useCount;
    made[i]->next = g->imported;
    g->imported = made[i];
  }
  return wanted;
}

// A shareable surface of the shared table taken over by this process.
BclSurfaceObject* import(uint32_t handle) {
  BclSharedGlobal* s = bcl::shared();
  if (!s || (handle & 0xFF000000u) != kBclSharedId) return nullptr;
  const uint32_t slot = handle & 0xFFFFFF;
  if (slot >= kBclDescriptors) return nullptr;
  // Held from the check until the use count is raised; otherwise the last user could free the slot
  // in between.
  bcl::TableLock lock(s);
  BclSurfaceDescriptor* d = &s->descriptors[slot];
  if (!in_use(*d) || d->id != handle) return nullptr;
  const uint32_t composite_id = d->kindTag & ~kBclTagBits;
  if (composite_id == kBclNoComposite) return import_single(d);
  return import_composite(s, composite_id, handle);
}

// The buffers of the object's surface in destruction order.
uint32_t buffers_of(BclSurfaceObject* o, BclSurfaceObject** out) {
  if (!o->composite) {
    out[0] = o;
    return 1;
  }
  uint32_t n = 0;
  for (uint32_t kind : kKinds) {
    for (BclSurfaceObject* b = o->composite->lists[list_of(kind)]; b && n < 2 * kBclDescriptors; b = b->kindNext)
      out[n++] = b;
  }
  return n;
}

// A shareable surface lives on the imported list even in the process that created it, so lookup
// finds it there without importing it again. A private one is on its owner's surface list.
BclSurfaceObject** home_list(BclSurfaceObject* o) {
  return o->descriptor->shareable ? &bcl::global()->imported : bcl::surface_list(o->owner);
}

bool listed(BclSurfaceObject** list, const BclSurfaceObject* o) {
  for (BclSurfaceObject* p = *list; p; p = p->next) {
    if (p == o) return true;
  }
  return false;
}

bool any_set(BclContext* const (&contexts)[8]) {
  for (BclContext* c : contexts) {
    if (c) return true;
  }
  return false;
}

// True while a loaded palette buffer has this surface as its current one; destroy then answers
// busy.
bool palette_held(uint32_t handle) {
  BclSharedGlobal* s = bcl::shared();
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    if (s->paletteLoaded[i] && s->paletteCurrent[i] == handle) return true;
  }
  return false;
}

void release_palette(BclSurfaceDescriptor* d) {
  BclPalette* p = bcl::palette_of(d);
  if (!p) return;
  BclSharedGlobal* s = bcl::shared();
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    // The shared record must not go on naming a surface whose palette is about to be freed.
    if (s->paletteCurrent[i] == d->id) s->paletteCurrent[i] = 0;
  }
  // A shared descriptor can outlive this call when another process still uses it, so the palette
  // is detached before its memory goes.
  bcl::set_palette(d, nullptr);
  VyrCore_MemFree(p);
}

// The buffers go, with this process's views of them, its pixel memory and
// its use of their descriptors; then their composite.
void destroy_buffers(BclSurfaceObject* const* buffers, uint32_t n, BclComposite* composite) {
  // The order matters: the palette, the home list, the views and the pixel memory are all found
  // through the descriptor, so it is released after them. The object is freed last, once no list
  // or context points to it.
  for (uint32_t i = 0; i < n; ++i) {
    BclSurfaceObject* b = buffers[i];
    BclSurfaceDescriptor* d = b->descriptor;
    if (d->format == kBclIndexed8) release_palette(d);
    bcl::unlink(home_list(b), b);
    drop_views(d);
    forget_object(b);
    free_pixels(b);
    release_descriptor(d);
    VyrCore_MemFree(b);
  }
  if (composite) {
    // Comes after the loop because release_composite_id looks for descriptors that still carry the
    // id; by now those left belong to other processes.
    release_composite_id(composite->id);
    VyrCore_MemFree(composite);
  }
}

}  // namespace

namespace bcl {

BclSurfaceObject* lookup(uint32_t handle) {
  // The mutex is recursive because callers such as bclGetSubSurface already hold it.
  std::lock_guard<std::recursive_mutex> lists(list_lock());
  BclGlobal* g = global();
  if (!g || handle == 0) return nullptr;
  // View handles are searched in the view lists alone and are not imported. The private bit,
  // inherited from the buffer's id, tells which lists.
  if (handle & kBclViewBits) {
    if (!(handle & kBclPrivateId)) return find(g->sharedViews, handle);
    for (BclContext* c = g->contexts; c; c = c->next) {
      if (BclSurfaceObject* v = find(c->views, handle)) return v;
    }
    return find(g->pseudoViews, handle);
  }
  if (!(handle & kBclPrivateId)) {
    if (BclSurfaceObject* o = find(g->imported, handle)) return o;
    // First use of another process's surface: this takes a use of its descriptor and a share of
    // its pixels, which last until the surface is destroyed here.
    return import(handle);
  }
  // A private surface: it moves to the head of its context's list and the
  // context to the head of the context list.
  for (BclContext** pc = &g->contexts; *pc; pc = &(*pc)->next) {
    BclContext* c = *pc;
    BclSurfaceObject* o = find(c->surfaces, handle);
    if (!o) continue;
    // Lookup reorders the surface list and the context list, so code that is walking either must
    // not call it midway.
    unlink(&c->surfaces, o);
    o->next = c->surfaces;
    c->surfaces = o;
    *pc = c->next;
    // This holds for the first context too: unlinking it has already moved g->contexts on to its
    // successor.
    c->next = g->contexts;
    g->contexts = c;
    return o;
  }
  BclSurfaceObject* o = find(g->pseudoSurfaces, handle);
  if (o) {
    unlink(&g->pseudoSurfaces, o);
    o->next = g->pseudoSurfaces;
    g->pseudoSurfaces = o;
  }
  return o;
}

// Picks the colour buffer marked as drawn; a new composite starts with buffer 1. If none carries
// the mark, the first buffer of the first list that is not empty is used, and null means the
// composite has no buffers.
BclSurfaceObject* current_buffer(const BclComposite* c) {
  for (BclSurfaceObject* b = c->lists[kBclListColour]; b; b = b->kindNext) {
    if (b->descriptor->state & kBclStateDrawn) return b;
  }
  // Without colour buffers (a set of kind 0x506): the first of any kind.
  for (BclSurfaceObject* list : c->lists) {
    if (list) return list;
  }
  return nullptr;
}

// Null and single surfaces come back unchanged. For a composite the result is the colour buffer
// marked as shown, or null while none is.
BclSurfaceObject* display_buffer(BclSurfaceObject* o) {
  if (!o || !o->composite) return o;
  for (BclSurfaceObject* b = o->composite->lists[kBclListColour]; b; b = b->kindNext) {
    if (b->descriptor->state & kBclStateShown) return b;
  }
  return nullptr;
}

// A context pointer has meaning just within its process, and two processes can have contexts at
// the same address, so the process id is compared as well.
bool read_elsewhere(const BclSurfaceDescriptor* d, const BclContext* c) {
  return d->reader && (d->reader != c || d->readerProcess != process_id());
}
bool drawn_elsewhere(const BclSurfaceDescriptor* d, const BclContext* c) {
  return d->drawer && (d->drawer != c || d->drawerProcess != process_id());
}

// Removes a context from the binders, readers and drawers of this process's surfaces and views, so
// that none keeps a pointer to it.
void forget_context(BclContext* c) {
  const uint32_t me = process_id();
  auto clear = [c](BclContext*(&binders)[8]) {
    for (BclContext*& b : binders) {
      if (b == c) b = nullptr;
    }
  };
  for_each_list([&](BclSurfaceObject** list) {
    for (BclSurfaceObject* o = *list; o; o = o->next) {
      clear(o->binders);
      BclSurfaceDescriptor* d = o->descriptor;
      // The descriptor may be shared, so its mark is cleared only if this process set it; an equal
      // pointer from another process is a different context.
      if (d->reader == c && d->readerProcess == me) d->reader = nullptr, d->readerProcess = 0;
      if (d->drawer == c && d->drawerProcess == me) d->drawer = nullptr, d->drawerProcess = 0;
      if (BclComposite* k = o->composite) {
        clear(k->binders);
        // Composite objects are this process's own heap memory, so the pointer alone decides. A
        // composite is visited once for each of its buffers, which does no harm.
        if (k->reader == c) k->reader = nullptr;
        if (k->drawer == c) k->drawer = nullptr;
      }
    }
  });
}

void release_all() {
  std::lock_guard<std::recursive_mutex> lists(list_lock());
  BclGlobal* g = global();
  auto drop = [](BclSurfaceObject** list) {
    // Starts again from the head each time, because destroying one surface also removes the other
    // buffers of its composite and a remembered next pointer could be freed.
    while (BclSurfaceObject* o = *list) {
      if (destroy(o, false) == kBclOk) continue;
      // Refused (bound by another process, or its palette held): this
      // process's part of it goes all the same.
      BclSurfaceObject* buffers[2 * kBclDescriptors];
      const uint32_t n = buffers_of(o, buffers);
      BclComposite* composite = o->composite;
      // The buffers leave the list being emptied here, whatever destroy made of them, so that the
      // loop comes to its end.
      for (uint32_t i = 0; i < n; ++i) unlink(list, buffers[i]);
      destroy_buffers(buffers, n, composite);
    }
  };
  // Views go first; they own neither descriptor nor pixels, so freeing the object is enough.
  for (BclSurfaceObject** views : {&g->sharedViews, &g->pseudoViews}) {
    while (BclSurfaceObject* v = *views) {
      *views = v->next;
      VyrCore_MemFree(v);
    }
  }
  drop(&g->pseudoSurfaces);
  drop(&g->imported);
}

// Destroys the whole surface that the object belongs to, so any buffer of a composite will do. A
// null object or a view gives kBclBadSurface, one without an owner -1.
int destroy(BclSurfaceObject* o, bool refuse_shown) {
  std::lock_guard<std::recursive_mutex> lists(list_lock());
  if (!o || o->isView) return kBclBadSurface;
  if (!o->owner) return -1;
  BclSurfaceObject* buffers[2 * kBclDescriptors];
  const uint32_t n = buffers_of(o, buffers);
  BclComposite* composite = o->composite;
  // Everything is checked before anything goes, so that a refused
  // composite keeps all its buffers.
  for (uint32_t i = 0; i < n; ++i) {
    BclSurfaceObject* b = buffers[i];
    const BclSurfaceDescriptor* d = b->descriptor;
    // The object must be on the list its descriptor assigns it to, because destroy_buffers unlinks
    // it from there.
    if (!listed(home_list(b), b)) return kBclBadSurface;
    if (d->format == kBclIndexed8 && palette_of(d) && palette_held(d->id)) return kBclBusy;
    if (d->shareable) {
      // Bindings hold back shareable surfaces. A private one goes even while bound, and
      // forget_object removes it from the 2D contexts.
      if (any_set(b->binders) || (composite && any_set(composite->binders))) return kBclBusy;
      // A context of another process still reading or drawing it.
      if ((d->reader && d->readerProcess != process_id()) || (d->drawer && d->drawerProcess != process_id())) {
        return kBclBusy;
      }
    }
    // Asked for by bclDestroyUnshownSurface; any state value above kBclStateDisplay counts.
    if (refuse_shown && d->state > kBclStateDisplay) return kBclBusy;
  }
  destroy_buffers(buffers, n, composite);
  return kBclOk;
}

}  // namespace bcl

// Creates one descriptor and one object per buffer in the configuration, joined by a composite
// when there are several. The handle is cleared at the start, so it is 0 after a failure. Once
// creation has begun, every failure is reported as kBclCannotCreate, a lack of memory included.
int bclCreateSurface(BclContext* context, const BclConfig* config, const uint32_t* attributes, uint32_t* surface) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  if (surface) *surface = 0;
  BclGlobal* g = bcl::global();
  if (!g) return kBclCannotCreate;
  if (!config) return kBclBadRenderer;
  // Without a context the surface belongs to the library's shared context.
  BclContext* owner = context ? context : g->sharedContext;
  if (context) {
    bool known = false;
    // The pointer is looked for among the known contexts before it is used as one.
    for (BclContext* c = g->contexts; c && !known; c = c->next) known = c == context;
    if (!known) return kBclBadContext;
  }
  int32_t total = 0;
  for (uint32_t kind : kKinds) {
    const int32_t n = count_of(*config, kind);
    if (n < 0) return kBclBadRenderer;  // an "up to" entry of the table, not a chosen configuration
    total += n;
  }
  if (total == 0) return kBclBadRenderer;
  BclComposite* composite = nullptr;
  // Two colour buffers and one depth buffer make 3 and need a composite; a single buffer stands
  // alone.
  if (total > 1) {
    composite = static_cast<BclComposite*>(VyrCore_MemAlloc(sizeof(BclComposite)));
    if (!composite) return kBclCannotCreate;
    std::memset(composite, 0, sizeof *composite);
    composite->config = *config;
    composite->config.totalCount = total;
    composite->owner = owner;
  }
  BclSurfaceObject* last = nullptr;
  int r = kBclOk;
  for (uint32_t kind : kKinds) {
    const Attributes a = read_attributes(attributes, kind);
    for (int32_t i = 0; i < count_of(*config, kind) && r == kBclOk; ++i) {
      // The id is taken with the first buffer, since the attributes of its kind decide whether the
      // composite is shareable. Zero means not taken yet, and also that none was free.
      if (composite && composite->id == 0) {
        composite->shareable = a.shareable ? 1 : 0;
        composite->id = take_composite_id(composite->shareable);
        if (composite->id == 0) {
          r = kBclCannotCreate;
          break;
        }
      }
      BclSurfaceDescriptor* d = nullptr;
      void* pixels = nullptr;
      r = create_descriptor(owner, kind, format_of(*config, kind), static_cast<uint32_t>(i), *config, a,
                            composite ? composite->id : 0, &d, &pixels);
      if (r != kBclOk) break;
      BclSurfaceObject* o = new_object(d, owner, pixels);
      if (!o) {
        // A temporary object lets free_pixels release the memory by its kind; it must come before
        // release_descriptor.
        BclSurfaceObject tmp{};
        tmp.descriptor = d;
        tmp.pixels = pixels;
        free_pixels(&tmp);
        release_descriptor(d);
        r = kBclCannotCreate;
        break;
      }
      BclSurfaceObject** list = home_list(o);
      o->next = *list;
      *list = o;
      if (composite) {
        o->composite = composite;
        // Each buffer goes to the head of its kind's list, so indices 0 and 1 end up as 1, 0.
        // import_composite builds the same order.
        BclSurfaceObject** kind_list = &composite->lists[list_of(kind)];
        o->kindNext = *kind_list;
        *kind_list = o;
        ++composite->bufferCount;
      }
      last = o;
    }
    if (r != kBclOk) break;
  }
  if (r != kBclOk) {
    // Everything made so far goes again.
    if (last) {
      // The composite links all buffers made so far, so destroying the last one takes the others
      // along with the composite and its id.
      bcl::destroy(last, false);
    } else if (composite) {
      // No buffer exists yet, so just the composite and its id, if one was taken, are given back.
      release_composite_id(composite->id);
      VyrCore_MemFree(composite);
    }
    return kBclCannotCreate;
  }
  // The handle is that of the last buffer created: the depth buffer's for two colour buffers and
  // one depth buffer. Any buffer's handle leads to the composite.
  if (surface) *surface = last->handle;
  return kBclOk;
}

// An unknown handle reaches destroy as null, and a view's handle as a view; both return
// kBclBadSurface.
int bclDestroySurface(uint32_t surface) { return bcl::destroy(bcl::lookup(surface), false); }

int bclDestroyUnshownSurface(uint32_t surface) { return bcl::destroy(bcl::lookup(surface), true); }

int bclGetSurfaceAttribute(uint32_t surface, uint32_t code, uint32_t* value) {
  BclSurfaceObject* o = bcl::lookup(surface);
  if (!o) return kBclBadSurface;
  if (!value) return kBclBadAttribute;
  const BclSurfaceDescriptor* d = o->descriptor;
  // A composite answers from its configuration. A view has no composite pointer and takes the
  // single-surface path below, so the pitch or format of one buffer is read through its
  // bclGetSubSurface handle.
  if (const BclComposite* c = o->composite) {
    const BclConfig& k = c->config;
    switch (code) {
      case kBclWidth: *value = d->width; return kBclOk;
      case kBclHeight: *value = d->height; return kBclOk;
      case kBclBuffers:
        *value = static_cast<uint32_t>(k.colourCount + k.depthCount + k.count506 + k.count503);
        return kBclOk;
      case kBclConfigWord: *value = k.configWord; return kBclOk;
      case kBclDepthBits: *value = k.depthBits; return kBclOk;
      case kBclDepthFormat:
        if (k.depthCount == 0) return kBclBadAttribute;
        *value = kBclDepth16;
        return kBclOk;
      // Pitch and format belong to a single buffer, so a composite reports 0 along with the error.
      // Other refused codes leave the value untouched.
      case kBclPitch:
      case kBclFormat: *value = 0; return kBclBadAttribute;
      default: return kBclBadAttribute;
    }
  }
  switch (code) {
    case kBclWidth: *value = d->width; return kBclOk;
    case kBclHeight: *value = d->height; return kBclOk;
    case kBclPitch: *value = d->pitch; return kBclOk;
    case kBclFormat: *value = d->format; return kBclOk;
    case kBclBuffers: *value = 1; return kBclOk;
    case kBclConfigWord: *value = d->configWord; return kBclOk;
    case kBclDepthBits: *value = d->kind == kBclKindDepth ? d->configBits : 0; return kBclOk;
    case kBclDepthFormat:
      if (d->kind != kBclKindDepth) return kBclBadAttribute;
      *value = d->format;
      return kBclOk;
    // The address in this process, taken from the object because another process can have the same
    // buffer elsewhere.
    case kBclCpuAddress: *value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(o->pixels)); return kBclOk;
    case kBclVideoOffset: *value = d->videoOffset; return kBclOk;
    case kBclBusAddress: *value = d->busAddress; return kBclOk;
    default: return kBclBadAttribute;
  }
}

// Gives a handle to one buffer of a composite, chosen by kind and index. The view borrows the
// buffer's descriptor and pixels without raising the use count and goes with the buffer. Returns 0
// for a single surface or when no buffer matches.
uint32_t bclGetSubSurface(BclContext* context, uint32_t surface, uint32_t kind, uint32_t index) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  BclSurfaceObject* o = bcl::lookup(surface);
  if (!o || !o->composite) return 0;
  BclComposite* c = o->composite;
  const int32_t most = count_of(c->config, kind);
  // kBclDisplayBuffer is not an index: it selects the buffer marked as shown, which can change,
  // where a plain index stays with one buffer.
  const bool display = index == kBclDisplayBuffer && kind != kBclKind506;
  BclSurfaceObject* b = nullptr;
  int32_t n = 0;
  for (BclSurfaceObject* p = c->lists[list_of(kind)]; p && n < most && !b; ++n, p = p->kindNext) {
    if (display ? (p->descriptor->state & kBclStateShown) != 0 : p->descriptor->bufferIndex == index) b = p;
  }
  if (!b) return 0;
  BclSurfaceObject* v = new_object(b->descriptor, c->owner, b->pixels);
  if (!v) return 0;
  // The handle is the buffer's id plus the view mark. Two calls for the same buffer give two
  // objects with equal handles, and each release removes one of them.
  v->handle = b->handle | kBclViewId;
  v->isView = 1;
  BclSurfaceObject** list = b->descriptor->shareable ? &bcl::global()->sharedViews : bcl::view_list(context);
  v->next = *list;
  *list = v;
  return v->handle;
}

int bclReleaseSubSurface(BclContext* context, uint32_t view) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  BclGlobal* g = bcl::global();
  if (!g || !(view & kBclViewBits)) return kBclBadSurface;
  // Chosen as in bclGetSubSurface, so a private view has to be released with the context it was
  // obtained with.
  BclSurfaceObject** list = !(view & kBclPrivateId) ? &g->sharedViews : bcl::view_list(context);
  BclSurfaceObject* v = find(*list, view);
  if (!v) return kBclBadSurface;
  bcl::unlink(list, v);
  forget_object(v);
  VyrCore_MemFree(v);
  return kBclOk;
}

// Null for an unknown handle and also for a surface that has no pixel memory.
void* bclGetSurfacePointer(uint32_t surface) {
  BclSurfaceObject* o = bcl::lookup(surface);
  return o ? o->pixels : nullptr;
}

uint32_t bclGetOverlaySurface() {
  BclSharedGlobal* s = bcl::shared();
  return s ? s->overlaySurface[0] : 0;
}

// Describes video memory that already exists at a given offset as a private surface; no pixel
// memory is allocated. Unlike bclCreateSurface it needs somewhere to store the handle.
int bclCreateSurfaceFromMemory(BclContext* context, const uint32_t* attributes, uint32_t* surface) {
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  if (surface) *surface = 0;
  BclGlobal* g = bcl::global();
  if (!g || !attributes || !surface) return kBclBadRenderer;
  uint32_t width = 0, height = 0, kind = 0, format = 0, buffers = 1;
  // Wider than the attribute so that -1 can mean not given while offset 0 remains valid.
  int64_t offset = -1;
  for (uint32_t n = 0; n < kMaxPairs && attributes[2 * n] != kBclEnd; ++n) {
    const uint32_t code = attributes[2 * n], value = attributes[2 * n + 1];
    switch (code) {
      case kBclWidth: width = value; break;
      case kBclHeight: height = value; break;
      case kBclGroup: kind = value; break;
      case kBclFormat: format = value; break;
      case kBclBuffers: buffers = value; break;
      case kBclVideoOffset: offset = value; break;
      // An unknown code is an error here, whereas read_attributes skips it.
      default: return kBclBadRenderer;
    }
  }
  uint32_t bits = 0, engine = 0, round = 0;
  int32_t overlay = -1;
  const bool kind_ok = kind == kBclKindColour || kind == kBclKind503 || kind == kBclKind506;
  // Depth buffers are not accepted, and neither is more than one buffer; the offset must have been
  // given.
  if (!kind_ok || width == 0 || height == 0 || buffers >= 2 || offset < 0 ||
      !bclFormatInfo(format, &bits, &engine, &overlay, &round)) {
    return kBclBadRenderer;
  }
  auto* d = static_cast<BclSurfaceDescriptor*>(VyrCore_MemAlloc(sizeof(BclSurfaceDescriptor)));
  if (!d) return kBclOutOfMemory;
  std::memset(d, 0, sizeof *d);
  d->id = next_private_id();
  d->kindTag = tag_of(kind) | kBclNoComposite;
  d->useCount = 1;
  d->kind = kind;
  d->format = format;
  d->pitch = (width + round - 1) / round * round;
  d->width = width;
  d->height = height;
  d->size = static_cast<uint32_t>(static_cast<uint64_t>(bits) * height * d->pitch / 8);
  d->videoOffset = static_cast<uint32_t>(offset);
  d->busAddress = d->videoOffset;
  d->windowIndex = d->videoOffset >> 20;
  d->formatBits = bits;
  d->engineFormat = engine;
  // Marks the pixels as not the library's, so free_pixels leaves them when the surface is
  // destroyed.
  d->memoryKind = kBclCallerMemory;
  d->engineOffset = (d->videoOffset >> 3) | (d->pitch / 8) << 22;
  d->engine = {d->videoOffset, d->pitch, height, engine};
  d->valid = 1;
  // The processor's address follows from the mapped video memory; without a mapping the surface
  // has null pixels but still a valid offset.
  void* pixels = video_base() ? video_base() + d->videoOffset : nullptr;
  d->pixels = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pixels));
  BclContext* owner = context ? context : g->sharedContext;
  BclSurfaceObject* o = new_object(d, owner, pixels);
  if (!o) {
    VyrCore_MemFree(d);
    return kBclOutOfMemory;
  }
  // The descriptor is private, so this is the list home_list gives and destroy will find the
  // object on it.
  BclSurfaceObject** list = bcl::surface_list(owner);
  o->next = *list;
  *list = o;
  *surface = o->handle;
  return kBclOk;
}

// Fills a caller's descriptor for pixels at any address, modelled on the context's current draw
// surface: format and width are kept, while pitch, height and memory are replaced. Nothing is
// linked or allocated, and without a draw surface it fails with kBclBadSurface.
int bclFillDescriptor(BclContext* context, BclSurfaceDescriptor* descriptor, uint32_t pitch, uint32_t height,
                      void* address) {
  if (!context) return kBclBadContext;
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c || !c->drawSurface || !descriptor) return kBclBadSurface;
  *descriptor = *c->drawSurface->descriptor;
  BclSurfaceDescriptor& d = *descriptor;
  d.pitch = pitch;
  d.height = height;
  d.size = static_cast<uint32_t>(static_cast<uint64_t>(d.formatBits) * height * pitch / 8);
  d.pixels = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
  d.memoryKind = kBclCallerMemory;
  d.shareable = 0;
  // The copy brought along the draw surface's reader and drawer, which say nothing about this
  // memory.
  d.reader = d.drawer = nullptr;
  d.readerProcess = d.drawerProcess = 0;
  const uint8_t* base = video_base();
  const auto* a = static_cast<const uint8_t*>(address);
  const uint32_t aperture = VyrCore_GetAperSize(kChip, 1);
  // An address inside the mapped video memory becomes an offset: base 0x40000000 and address
  // 0x40200000 give 0x200000, window 2. The first comparison keeps the subtraction from going
  // below zero.
  if (base && a >= base && static_cast<uint32_t>(a - base) < aperture) {
    d.videoOffset = static_cast<uint32_t>(a - base);
    d.busAddress = d.videoOffset;
  } else {
    // Memory outside the mapping has no video offset; the all-ones bus address tells it apart from
    // a real offset 0.
    d.videoOffset = 0;
    d.busAddress = 0xFFFFFFFFu;
  }
  d.windowIndex = d.videoOffset >> 20;
  // Recomputed because both words still describe the draw surface's memory after the copy.
  d.engineOffset = (d.videoOffset >> 3) | (pitch / 8) << 22;
  d.engine = {d.videoOffset, pitch, height, d.engineFormat};
  return kBclOk;
}
