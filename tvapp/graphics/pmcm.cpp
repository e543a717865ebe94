// The composition manager's state of the process and its entries outside
// the frame: the render-surface list and its slots, the visibility kept per
// slot, the caption environment's hand-over, the locks, start and stop, the
// PIP window and the refresh.
#include <atomic>
#include <cstdio>

#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/graphics_console.h"
#include "tvapp/graphics/pmcm_internal.h"

namespace {

// Keeps the composition manager's process-wide state and the entries that change it around the
// frame. Registering a surface claims one of four slot keys, creates a mutex under that key and
// links the record into its instance's priority-ordered list; removing it undoes these steps.
// Entries that affect the picture mostly store their value and then signal the refresh event,
// leaving the drawing to the composition thread, while one entry composes directly on the caller's
// thread under the composition mutex. Handles are reduced to an instance by their second byte, and
// the locks and the PIP state are shared by the instances.
PmcmGlobal g_pmcm{};
// A free slot holds its own key and a claimed one holds kPmcmSlotTaken, so this array is the whole
// record of which slots are in use.
PmcmStatics g_statics{
    {0, 0, 0, 0},
    {kPmcmSlotKeyBase, kPmcmSlotKeyBase + 1, kPmcmSlotKeyBase + 2, kPmcmSlotKeyBase + 3},
};

// The first free slot's key, taken; kPmcmSlotTaken when all four are.
uint32_t pmcm_AllocSlot() {
  for (uint32_t& key : g_statics.slotKeys) {
    if (key != kPmcmSlotTaken) {
      const uint32_t k = key;
      key = kPmcmSlotTaken;
      return k;
    }
  }
  return kPmcmSlotTaken;
}

// Walks past entries of equal priority too, so surfaces with the same priority stay in the order
// they were inserted: 100 put into 200, 100, 50 lands between the old 100 and the 50.
void insert_surface(PmcmInstance& instance, PmcmSurface* surface) {
  VyrCore_MutexLock(g_pmcm.surfaceLock, -1);
  PmcmSurface** link = &instance.surfaces;
  while (*link != nullptr && (*link)->priority >= surface->priority) link = &(*link)->next;
  surface->next = *link;
  *link = surface;
  VyrCore_MutexUnlock(g_pmcm.surfaceLock);
}

bool unlink_surface(PmcmInstance& instance, PmcmSurface* surface) {
  VyrCore_MutexLock(g_pmcm.surfaceLock, -1);
  bool found = false;
  for (PmcmSurface** link = &instance.surfaces; *link != nullptr; link = &(*link)->next) {
    if (*link == surface) {
      *link = surface->next;
      surface->next = nullptr;
      found = true;
      // The loop must end here: its step would go on from the link just rewritten, which is null
      // when the removed surface was last.
      break;
    }
  }
  VyrCore_MutexUnlock(g_pmcm.surfaceLock);
  return found;
}

}  // namespace

PmcmGlobal& pmcm_global() { return g_pmcm; }
PmcmStatics& pmcm_statics() { return g_statics; }

uint32_t pmcm_load(const uint32_t& word) { return std::atomic_ref<const uint32_t>(word).load(); }
void pmcm_store(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value); }

// Changes the command only if it is still kThreadPause; a different command stored in the meantime
// is left as it is and the answer is false.
bool pmcm_acknowledge_pause(uint32_t& command) {
  uint32_t asked = kThreadPause;
  return std::atomic_ref<uint32_t>(command).compare_exchange_strong(asked, kThreadPaused);
}

PmcmInstance* pmcm_instance(uint32_t handle) {
  // Handle 0x010C gives index 1; the low byte is not checked.
  const uint32_t index = (handle >> 8) & 0xFF;
  return index < kPmcmInstances ? &g_pmcm.instances[index] : nullptr;
}

int32_t pmcm_slot(uint32_t index) {
  // Only the low 16 bits count, so the key 0xB00B0002 and the plain index 2 both mean slot 2.
  const uint32_t slot = index & 0xFFFF;
  return slot < kPmcmSlots ? static_cast<int32_t>(slot) : -1;
}

// Polls with a sleep between looks and has no time limit; it returns at once when the word is
// already 0.
void pmcm_wait_while_paused() {
  while (pmcm_load(g_pmcm.paused) != 0) VyrCore_Sleep(26);
}

// ---- Render surfaces ---------------------------------------------------------------------

int32_t PMCM_SetRendSurface(uint32_t handle, PmcmSurface* surface, uint32_t priority) {
  PmcmInstance* instance = pmcm_instance(handle);
  if (instance == nullptr || surface == nullptr) return PMCM_REFUSED;
  // A surface already in the list keeps its slot and mutex and is not counted again. It is taken
  // out before its priority changes because the list's order depends on that value.
  if (unlink_surface(*instance, surface)) {
    surface->priority = priority & 0xFF;
    insert_surface(*instance, surface);
    return 0;
  }
  // A fifth surface has no slot: refused rather than keyed -1.
  const uint32_t key = pmcm_AllocSlot();
  // Checked before any field is written, so a refused surface's record stays unchanged.
  if (key == kPmcmSlotTaken) {
    graphics_console("PMCM_SetRendSurface: no free surface slot\n");
    return PMCM_REFUSED;
  }
  // Only the low byte is kept: 255 stays 255, but 256 becomes 0.
  surface->priority = priority & 0xFF;
  surface->index = key;
  surface->lock = VyrCore_MutexCreate(key);
  surface->next = nullptr;
  ++instance->surfaceCount;
  // Linked last, so whoever walks the list under the surface mutex finds the key and the mutex
  // already set.
  insert_surface(*instance, surface);
  return 0;
}

int32_t PMCM_RemoveRendSurface(uint32_t handle, PmcmSurface* surface) {
  PmcmInstance* instance = pmcm_instance(handle);
  // Unlinking also tests membership: a surface not in this instance's list is refused before its
  // mutex or slot is touched.
  if (instance == nullptr || surface == nullptr || !unlink_surface(*instance, surface)) return PMCM_REFUSED;
  if (surface->lock != 0) VyrCore_MutexDelete(surface->lock);
  surface->lock = 0;
  if (const int32_t slot = pmcm_slot(surface->index); slot >= 0) {
    // Rebuilds the key from the slot number, which makes the slot available to pmcm_AllocSlot
    // again.
    g_statics.slotKeys[static_cast<uint32_t>(slot)] = kPmcmSlotKeyBase + static_cast<uint32_t>(slot);
  }
  --instance->surfaceCount;
  return 0;
}

int32_t PMCM_LockRendSurface(uint32_t /*handle*/, PmcmSurface* /*surface*/, uint32_t lock) {
  return lock ? VyrCore_MutexLock(g_pmcm.surfaceLock, -1) : VyrCore_MutexUnlock(g_pmcm.surfaceLock);
}

int32_t PMCM_LockCompEnv(uint32_t /*handle*/, uint32_t lock) {
  return lock ? VyrCore_MutexLock(g_pmcm.compLock, -1) : VyrCore_MutexUnlock(g_pmcm.compLock);
}

int32_t PMCM_LockCaptionEnv(uint32_t /*handle*/, uint32_t lock) {
  if (lock) {
    VyrCore_MutexLock(g_pmcm.captionEnvLock, -1);
  } else {
    VyrCore_MutexUnlock(g_pmcm.captionEnvLock);
  }
  return 0;
}

// ---- Start, stop, refresh and the PIP window --------------------------------------------

int32_t PMCM_Start(uint32_t handle) {
  if (PmcmInstance* instance = pmcm_instance(handle)) instance->started = 1;
  return 0;
}

int32_t PMCM_Stop(uint32_t handle) {
  PmcmInstance* instance = pmcm_instance(handle);
  // An unknown handle or an instance not started also answers 0, without signalling a refresh.
  if (instance == nullptr || !instance->started) return 0;
  if (instance->surfaces != nullptr) {
    VyrCore_EventSet(g_pmcm.refreshEvent);
    instance->surfaces->dirty = 0;
  }
  instance->started = 0;
  return 0;
}

uint32_t PMCM_GetRefreshEvent() { return g_pmcm.refreshEvent; }

int32_t PMCM_Refresh() {
  VyrCore_EventSet(g_pmcm.refreshEvent);
  return 0;
}

int32_t PMCM_SetPIP(uint32_t /*handle*/, uint32_t on) {
  g_pmcm.pipOn = on;
  // Signalled after the store, so the frame this wakes finds the new value.
  VyrCore_EventSet(g_pmcm.refreshEvent);
  return 0;
}

int32_t PMCM_SetPIPposition(uint32_t /*handle*/, uint32_t /*position*/, HWL_RECT pip_rect) {
  g_pmcm.pipRect = pip_rect;
  VyrCore_EventSet(g_pmcm.refreshEvent);
  return 0;
}

int32_t PMCM_ComposeNow(uint32_t /*handle*/) {
  if (g_pmcm.userCount == 0) return 0;  // nothing to compose into before the first PMCM_Initialize
  VyrCore_MutexLock(g_pmcm.compLock, -1);
  ComposeEnvironments();
  // Read before the mutex is released, so the answer belongs to the frame just composed here.
  const bool undrawn = pmcm_load(g_pmcm.frameUndrawn) != 0;
  VyrCore_MutexUnlock(g_pmcm.compLock);
  // The thread may be waiting for a refresh without limit: it composes the
  // undrawn frame again.
  if (undrawn) VyrCore_EventSet(g_pmcm.refreshEvent);
  return 0;
}

// ---- The caption environment ----------------------------------------------------------

int32_t PMCM_SetCompEnv(uint32_t handle, PmcmEnvNode* first) {
  PmcmInstance* instance = pmcm_instance(handle);
  if (instance == nullptr) return PMCM_REFUSED;
  // The old list is cleared before the new one is marked, so a node in both ends with 1. This walk
  // follows the old nodes' links, so they must still be valid during the call.
  for (PmcmEnvNode* n = instance->environment; n != nullptr; n = n->next) n->inEnvironment = 0;
  instance->environment = first;
  for (PmcmEnvNode* n = first; n != nullptr; n = n->next) n->inEnvironment = 1;
  return 0;
}

int32_t PMCM_GetCompEnv(uint32_t handle, PmcmEnvNode** first) {
  PmcmInstance* instance = pmcm_instance(handle);
  // Without an out-pointer nothing is written; with one, a bad handle still sets it to null before
  // the refusal.
  if (first == nullptr) return PMCM_REFUSED;
  *first = instance != nullptr ? instance->environment : nullptr;
  return instance != nullptr ? 0 : PMCM_REFUSED;
}

// ---- Visibility per slot ----------------------------------------------------------------

int32_t PMCM_SetSurfaceVisibleState(uint32_t /*handle*/, uint32_t index, uint32_t visible) {
  const int32_t slot = pmcm_slot(index);
  if (slot < 0) return PMCM_REFUSED;
  // Stored by slot whether or not a surface holds that slot now.
  g_statics.visibility[static_cast<uint32_t>(slot)] = visible;
  return 0;
}

int32_t PMCM_GetSurfaceVisibleState(uint32_t /*handle*/, uint32_t index, uint32_t* visible) {
  if (visible == nullptr) return PMCM_REFUSED;
  const int32_t slot = pmcm_slot(index);
  *visible = slot < 0 ? 0 : g_statics.visibility[static_cast<uint32_t>(slot)];
  return slot < 0 ? PMCM_REFUSED : 0;
}
