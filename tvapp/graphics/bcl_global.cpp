// The 2D library's life in a process: its global record, the chip's
// displays and graphics overlays, and the block every process shares.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/bcl_process.h"
#include "tvapp/graphics/graphics_console.h"
#include "tvapp/graphics/packet_server.h"

namespace {

// Brings the 2D library up and down in a process and provides the helpers its other code leans on.
// The first bclInitialize builds the global record, opens the chip with its displays and overlays,
// then joins or creates the shared block; later calls only count. bclTerminate undoes this at the
// last count, with the record still published, because its teardown reaches it through the helpers
// in namespace bcl. The global record is private to the process while the shared block is common
// to several, so palette records of shared surfaces are reached through the global.
constexpr uint32_t kChip = 0;
constexpr uint32_t kVideoMemFlags = 33;
constexpr uint32_t kTableLockSleepMs = 10;

constexpr char kVendor[] = "Qmx";
constexpr char kRenderers[] =
    "BCL_RENDERER_COREMARKER BCL_RENDERER_VYR_2DM BCL_RENDERER_UGL BCL_RENDERER_VYR_TORNIK BCL_RENDERER_DIRECT "
    "BCL_RENDERER_VYR_PIXGRAND BCL_RENDERER_VIDEO";

// Displays and overlays the library opens, by the chip's device id: 0 for
// an id it does not know.
uint32_t planes_of(uint32_t device) {
  switch (device) {
    case 0x4855:
    case 0x4865:
    case 0x4873:
    case 0x4886: return 2;
    case 0x4845:
    case 0x486A:
    case 0x486B:
    case 0x487B: return 1;
    default: return 0;
  }
}

// Returns a zeroed array, so a slot that no open call has filled reads as null and close_chip
// skips it. The caller owns the array and frees it with VyrCore_MemFree.
HWL_HANDLE* handle_array(uint32_t count) {
  auto* a = static_cast<HWL_HANDLE*>(VyrCore_MemAlloc(count * sizeof(HWL_HANDLE)));
  if (a) std::memset(a, 0, count * sizeof(HWL_HANDLE));
  return a;
}

// Returns null only when the record itself cannot be allocated. Any later failure still gives a
// record, with its counts lowered to what its arrays can hold, so close_chip can take it apart
// from whatever point it reached.
BclChip* open_chip(uint32_t index, uint32_t* device) {
  auto* c = static_cast<BclChip*>(VyrCore_MemAlloc(sizeof(BclChip)));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->chipIndex = index;
  Hwl_Open(index, &c->chip);
  *device = VyrCore_GetDeviceId(static_cast<int>(index)) & 0xFFFF;
  uint32_t open_before = 0;
  // This handle on the first graphics overlay is separate from overlays[0], which opens the same
  // overlay again below; close_chip closes both.
  if (c->chip) HwlOvl_Open(&c->plane, c->chip, HWL_OVL_GR0, HWL_MODE_SHARED, &open_before);
  // Without a chip handle the counts stay 0 from the memset, so the loops in close_chip have
  // nothing to visit.
  if (!c->chip) return c;
  uint32_t planes = planes_of(*device);
  if (planes == 0) {
    graphics_console("New Chip ID not handled yet in BCL!!! %lx\n", static_cast<unsigned long>(*device));
    planes = 1;
  }
  c->displayCount = planes;
  c->overlayCount = planes;
  c->displays = handle_array(planes);
  if (!c->displays) c->displayCount = 0;
  // No overlay is opened without the display array.
  c->overlays = c->displays ? handle_array(planes) : nullptr;
  if (!c->overlays) c->overlayCount = 0;
  for (uint32_t i = 0; i < c->displayCount; ++i) {
    uint32_t flag = 0;
    // Displays are numbered from 1 in the chip library and from 0 in the array, so displays[0] is
    // display 1.
    HwlDisp_Open(&c->displays[i], c->chip, i + 1, HWL_MODE_SHARED, &flag);
  }
  for (uint32_t i = 0; i < c->overlayCount; ++i) {
    uint32_t flag = 0;
    HwlOvl_Open(&c->overlays[i], c->chip, HWL_OVL_GR0 + i, HWL_MODE_SHARED, &flag);
  }
  return c;
}

// The record and its arrays must have started zeroed, since null marks what was not opened. The
// chip handle is closed after the display and overlay handles that were opened through it.
void close_chip(BclChip* c) {
  for (uint32_t i = 0; i < c->displayCount; ++i) {
    if (c->displays[i]) HwlDisp_Close(c->displays[i]);
  }
  for (uint32_t i = 0; i < c->overlayCount; ++i) {
    if (c->overlays[i]) HwlOvl_Close(c->overlays[i]);
  }
  if (c->displays) VyrCore_MemFree(c->displays);
  if (c->overlays) VyrCore_MemFree(c->overlays);
  if (c->plane) HwlOvl_Close(c->plane);
  if (c->chip) HwlClose(c->chip);
  VyrCore_MemFree(c);
}

// The creator of the shared block initialises it: every descriptor free,
// the device id, the planar state cleared and the four palette buffers.
void initialise_shared(BclSharedGlobal* s, uint32_t device) {
  // Zero is also the free state of tableLock, so this leaves the table unlocked. It would wipe the
  // surfaces of other processes if it ran on a block that already existed, hence the check of
  // existed in bclInitialize.
  std::memset(s, 0, sizeof *s);
  for (BclSurfaceDescriptor& d : s->descriptors) {
    d.kindTag = kBclNoComposite;
    d.id = kBclNoComposite;
  }
  s->deviceId = device;
  s->planarMode = 0;
  s->planarRect[3] = 0;
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    uint32_t flags = kVideoMemFlags, offset = 0;
    void* p = VyrCore_VideoMemAlloc(kChip, &flags, kBclPaletteBytes, kBclPaletteAlignment, &offset, 1);
    if (p) {
      VyrCore_VideoMemSetName(p, "2D palette buffer");
      std::memset(p, 0, kBclPaletteBytes);
    }
    // The offset is what other processes use to share the buffer. An address of 0 tells them that
    // there is no buffer to share.
    s->paletteOffset[i] = p ? offset : 0;
    s->paletteAddress[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    s->paletteLoaded[i] = 0;
    s->paletteCurrent[i] = 0;
  }
  s->planarAlpha = 0;
}

}  // namespace

// ---- Shared helpers ----------------------------------------------------------------------------

namespace bcl {

BclGlobal* global() { return bclProcess()->global; }
BclSharedGlobal* shared() { return global() ? global()->shared : nullptr; }
BclChip* chip0() { return global() ? global()->chips : nullptr; }

namespace {
std::recursive_mutex g_list_lock;
}  // namespace

// One lock serves the whole process and does not reach other processes; the shared descriptor
// table has TableLock for that.
std::recursive_mutex& list_lock() { return g_list_lock; }

// Sleeps 10 ms between attempts until the word was 0 at the exchange. The lock is not recursive: a
// thread that takes it twice on the same block waits for itself without end. The block must not be
// null. The acquire here pairs with the release in the destructor, so the next holder sees the
// table as the last one left it.
TableLock::TableLock(BclSharedGlobal* shared) : shared_(shared) {
  while (__atomic_exchange_n(&shared_->tableLock, 1u, __ATOMIC_ACQUIRE) != 0) VyrCore_Sleep(kTableLockSleepMs);
}
TableLock::~TableLock() { __atomic_store_n(&shared_->tableLock, 0u, __ATOMIC_RELEASE); }

// A null context counts as the pseudo-context, so surfaces made without a context land in the
// process-wide lists. surface_list and view_list need the library initialised, as they go through
// the global.
bool is_pseudo(const BclContext* context) { return !context || (global() && context == global()->sharedContext); }
BclSurfaceObject** surface_list(BclContext* context) {
  return is_pseudo(context) ? &global()->pseudoSurfaces : &context->surfaces;
}
BclSurfaceObject** view_list(BclContext* context) {
  return is_pseudo(context) ? &global()->pseudoViews : &context->views;
}

bool unlink(BclSurfaceObject** list, BclSurfaceObject* object) {
  // Walking the address of each link rather than the objects makes the head an ordinary case: for
  // A, B, C, removing A writes the list head and removing B writes A's next.
  for (BclSurfaceObject** p = list; *p; p = &(*p)->next) {
    if (*p == object) {
      *p = object->next;
      object->next = nullptr;
      return true;
    }
  }
  return false;
}

int32_t slot_of(const BclSurfaceDescriptor* d) {
  BclSharedGlobal* s = shared();
  // The half-open range test decides whether a descriptor is shared, so a pointer just past the
  // last slot is private.
  if (!s || d < s->descriptors || d >= s->descriptors + kBclDescriptors) return -1;
  return static_cast<int32_t>(d - s->descriptors);
}

BclPalette* palette_of(const BclSurfaceDescriptor* d) {
  const int32_t slot = slot_of(d);
  // A shared descriptor is visible to other processes, where a pointer of this one would mean
  // nothing, so its palette pointer sits in the global under the same slot number. A private
  // descriptor carries the pointer itself.
  if (slot >= 0) return global()->sharedPalettes[slot];
  return reinterpret_cast<BclPalette*>(static_cast<uintptr_t>(d->palette));
}

void set_palette(BclSurfaceDescriptor* d, BclPalette* p) {
  const int32_t slot = slot_of(d);
  if (slot >= 0) {
    global()->sharedPalettes[slot] = p;
  } else {
    d->palette = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
  }
}

uint32_t process_id() { return global() ? global()->processId : static_cast<uint32_t>(getpid()); }

uint32_t* palette_buffer(uint32_t index) {
  // Null covers three cases: an index out of range, a library not initialised, and a buffer this
  // process has no mapping for.
  return index < kBclPaletteBuffers && global() ? global()->paletteAddress[index] : nullptr;
}

}  // namespace bcl

// ---- Life --------------------------------------------------------------------------------------

BclGlobal* bclGetGlobal() { return bcl::global(); }

int bclInitialize() {
  BclProcessData* p = bclProcess();
  // The count is kept per process, and each successful call needs its own bclTerminate.
  if (p->global) {
    ++p->global->refCount;
    return kBclOk;
  }
  auto* g = static_cast<BclGlobal*>(VyrCore_MemAlloc(sizeof(BclGlobal)));
  if (!g) return kBclOutOfMemory;
  std::memset(g, 0, sizeof *g);
  g->chipCount = 1;
  g->factories[0] = bcl2dmCreateContext;
  g->factories[1] = nullptr;
  g->lock = VyrCore_MutexCreate(kBclMutexKey);
  g->processId = static_cast<uint32_t>(getpid());
  uint32_t device = 0;
  for (uint32_t i = 0; i < g->chipCount; ++i) {
    if (BclChip* c = open_chip(i, &device)) {
      c->next = g->chips;
      g->chips = c;
    }
  }
  // The block is attached and, by its creator, initialised under the
  // library's mutex, so that no other process sees it half set up.
  if (g->lock) VyrCore_MutexLock(g->lock, -1);
  int existed = 0;
  g->shared = static_cast<BclSharedGlobal*>(VyrCore_MemSharedAlloc(kBclSharedName, sizeof(BclSharedGlobal), &existed));
  // A block that already existed keeps the device id and surfaces it has; the id read by this
  // process is then not stored.
  if (g->shared && !existed) initialise_shared(g->shared, device);
  // Each process reaches the palette buffers at its own addresses and holds
  // its own share of them, so that they stay while any process uses them.
  for (uint32_t i = 0; g->shared && i < kBclPaletteBuffers; ++i) {
    if (g->shared->paletteAddress[i] == 0) continue;  // its creator had no video memory for it
    g->paletteAddress[i] = existed ? static_cast<uint32_t*>(VyrCore_VideoMemShare(kChip, g->shared->paletteOffset[i]))
                                   : reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(g->shared->paletteAddress[i]));
  }
  if (g->lock) VyrCore_MutexUnlock(g->lock);
  if (!g->shared) {
    // Without the shared block nothing of the library works: nothing stays.
    while (BclChip* c = g->chips) {
      g->chips = c->next;
      close_chip(c);
    }
    if (g->lock) VyrCore_MutexDelete(g->lock);
    VyrCore_MemFree(g);
    return kBclOutOfMemory;
  }
  g->sharedContext = &g->shared->pseudoContext;
  g->refCount = 1;
  // Published only once everything is in place, so until here bcl::global() still answers null and
  // a failed start leaves no trace in the process data.
  p->global = g;
  return kBclOk;
}

int bclTerminate() {
  BclProcessData* p = bclProcess();
  BclGlobal* g = p->global;
  if (!g) return kBclOk;
  // With a count of 2 this returns and leaves 1; with a count of 1 it falls through to the
  // teardown.
  if (g->refCount-- > 1) return kBclOk;
  // Everything the process still holds of the library goes first.
  while (g->contexts) bclDestroyContext(g->contexts);
  bcl::release_all();
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    if (g->paletteAddress[i]) VyrCore_VideoMemFree(kChip, g->paletteAddress[i]);
  }
  // The palette buffers are released before this, and nothing below reads the shared block.
  VyrCore_MemSharedFree(kBclSharedName, g->shared);
  while (BclBuiltConfig* b = g->formats) {
    g->formats = b->next;
    VyrCore_MemFree(b);
  }
  for (BclPalette*& palette : g->sharedPalettes) {
    if (palette) VyrCore_MemFree(palette);
    palette = nullptr;
  }
  while (BclChip* c = g->chips) {
    g->chips = c->next;
    close_chip(c);
  }
  if (g->lock) VyrCore_MutexDelete(g->lock);
  VyrCore_MemFree(g);
  p->global = nullptr;
  return kBclOk;
}

const char* bclQueryString(uint32_t code) {
  switch (code) {
    case 256: return kVendor;
    case 257: return kRenderers;
    default: return nullptr;
  }
}

void bclDebugPrintDescriptors() {
  BclSharedGlobal* s = bcl::shared();
  if (!s) return;
  char line[kBclDescriptors + 2];
  for (uint32_t i = 0; i < kBclDescriptors; ++i) {
    const BclSurfaceDescriptor& d = s->descriptors[i];
    // O marks a free slot and F one in use; a slot is free only when both fields hold the marker
    // that initialise_shared wrote.
    line[i] = d.kindTag == kBclNoComposite && d.id == kBclNoComposite ? 'O' : 'F';
  }
  // The carriage return without a line feed lets the next map overwrite this one on a terminal.
  line[kBclDescriptors] = '\r';
  line[kBclDescriptors + 1] = 0;
  graphics_console("%s", line);
}

uint32_t bclDebugCountChips() {
  const BclGlobal* g = bcl::global();
  if (!g) return 0;
  uint32_t n = 0;
  for (const BclChip* c = g->chips; c; c = c->next) ++n;
  // The two differ when open_chip ran out of memory, since the count is set before the chips are
  // opened.
  if (n != g->chipCount) graphics_console("YOWSA\n");
  return n;
}

void bclHostForget() { bclProcessForget(); }
