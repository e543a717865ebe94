// The caption stream of an instance: its service slots, the serviceLock,
// the choice of the services shown, the display list that orders the
// active service's window surfaces for the composition, and the
// operations on the whole stream (stop, reset, rebuild, preferences).
#include <cstring>

#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kLockText = "&stream->serviceLock";
constexpr uint32_t kResetWaits = 3;
constexpr uint32_t kResetWaitMs = 12;

// The window of the style sample: id 0 at the top left, absolute anchor
// (5, 8), one row of 32 columns, visible, window and pen style 1.
constexpr AdccWindowDefinition kSampleWindow = {0, 0, 0, 0, 5, 8, 32, 1, 0, 0, 1, 1, 1};

uint8_t wide_flag(const AdccInstance* inst, bool digital, uint32_t service) {
  if (digital) return service < ADCC_708_SERVICES ? inst->wide_708[service] : 0;
  return service < ADCC_608_SERVICES ? inst->wide_608[service] : 0;
}

void destroy_services(AdccStream* stream) {
  for (uint32_t n = 1; n < ADCC_SERVICE_SLOTS; ++n) {
    if (stream->services[n]) adccStream_DestroyService(stream->services[n]);
  }
}

// Every window of the service evaluated again and redrawn; true when one was.
bool reevaluate(AdccInstance* inst, AdccService* service) {
  bool redrawn = false;
  for (AdccWindow* w : service->windows) {
    if (!w) continue;
    adccWin_UpdateColours(w);
    adccWin_UpdateJustification(w);
    for (AdccPen* p = w->pens; p; p = p->next) {
      adccPen_UpdateAttributes(p);
      adccPen_UpdateColours(p);
    }
    adccWin_UpdateFlashing(w);
    adccRender_RedrawRows(inst, w->grid);
    redrawn = true;
  }
  return redrawn;
}

}  // namespace

// ---- Open, close and the lock ---------------------------------------------------------------

int32_t adccState_Open(AdccInstance* inst) {
  adccWin_NormalizeStyles();
  auto* stream = static_cast<AdccStream*>(VyrCore_MemAlloc(sizeof(AdccStream)));
  if (!stream) return 6;
  std::memset(stream, 0, sizeof *stream);
  stream->owner = inst;
  stream->serviceLock = adcc_decode_mutex_create();
  if (stream->serviceLock == 0) {
    VyrCore_MemFree(stream);
    return 6;
  }
  inst->stream = stream;
  const int32_t r = adccRender_Init(inst);
  AdccWindowDefinition sample = kSampleWindow;
  inst->sample_window = adccWin_Create(nullptr, &sample);
  return r;
}

int32_t adccState_Close(AdccInstance* inst) {
  const int32_t r = adccRender_Term(inst);
  AdccStream* stream = inst->stream;
  if (!stream) return r;
  if (adccState_Lock(inst) == 0) {
    destroy_services(stream);
    adccState_Unlock(inst);
  } else {
    destroy_services(stream);  // the records go with the stream in any case
  }
  adcc_decode_mutex_delete(stream->serviceLock);
  VyrCore_MemFree(stream);
  inst->stream = nullptr;
  return r;
}

int32_t adccState_Lock(AdccInstance* inst) {
  if (!inst || !inst->stream) return 5;
  return adcc_decode_lock(inst, inst->stream->serviceLock, kLockText, __FILE__) ? 0 : 5;
}

int32_t adccState_Unlock(AdccInstance* inst) {
  if (!inst || !inst->stream) return 5;
  return adcc_decode_unlock(inst, inst->stream->serviceLock, kLockText, __FILE__) ? 0 : 5;
}

// ---- The services shown ----------------------------------------------------------------------

int32_t adccState_SelectService(AdccInstance* inst) {
  if (adccState_Lock(inst) != 0) return 5;
  AdccStream* stream = inst->stream;
  if (adcc_uses_708(inst)) {
    stream->digital = 1;
    stream->active_slot = inst->selected_708;
  } else {
    stream->digital = 0;
    stream->active_slot = inst->selected_608;
  }
  inst->current_wide = wide_flag(inst, stream->digital != 0, stream->active_slot);
  adccState_Unlock(inst);
  return adccRender_SelectLayout(inst);
}

int32_t adccState_SetActiveSlot(AdccInstance* inst, uint32_t service) {
  adccRender_StopThread(inst);
  if (adccState_Lock(inst) == 0) {
    AdccStream* stream = inst->stream;
    if (stream->active_slot < ADCC_SERVICE_SLOTS && stream->services[stream->active_slot]) {
      adccStream_DestroyService(stream->services[stream->active_slot]);
    }
    stream->active_slot = static_cast<uint8_t>(service);
    inst->current_wide = wide_flag(inst, stream->digital != 0, service);
    adccState_Unlock(inst);
  }
  adccRender_SelectLayout(inst);
  return 0;
}

int32_t adccState_GetActiveSlot(AdccInstance* inst, uint32_t* service) {
  if (!service || adccState_Lock(inst) != 0) return 0;
  *service = inst->stream->active_slot;
  adccState_Unlock(inst);
  return 0;
}

int32_t adccState_ResetService(AdccInstance* inst) {
  if (adccState_Lock(inst) != 0) return 0;
  destroy_services(inst->stream);
  adccState_Unlock(inst);
  return 0;
}

int32_t adccState_Stop(AdccInstance* inst) {
  if (!inst || !inst->stream) return 5;
  const int32_t r = adccRender_StopThread(inst);
  adccState_ResetService(inst);
  return r;
}

int32_t adccState_ResetServiceSlot(AdccInstance* inst, uint32_t service) {
  // The composition gets a moment to take what it was given: at most
  // three waits of 12 ms.
  for (uint32_t i = 0; i < kResetWaits && adccStream_CompositionPending(inst); ++i) VyrCore_Sleep(kResetWaitMs);
  if (inst->stream && service >= 1 && service < ADCC_SERVICE_SLOTS && inst->stream->services[service]) {
    adccStream_DestroyService(inst->stream->services[service]);
  }
  return 0;
}

// ---- Whole-stream operations -------------------------------------------------------------------

int32_t adccState_ApplyPreferences() {
  for (uint32_t slot = 0; slot < ADCC_INSTANCES; ++slot) {
    AdccInstance* inst = adcc_instance_at(slot);
    if (!inst || !inst->stream || adccState_Lock(inst) != 0) continue;
    for (uint32_t n = 1; n < ADCC_SERVICE_SLOTS; ++n) {
      AdccService* service = inst->stream->services[n];
      if (service && reevaluate(inst, service) && adccStream_IsActive(service)) {
        adccRender_UpdateWindows(inst, service);
      }
    }
    if (inst->sample_window) adccRender_ResetSample(inst);
    adccState_Unlock(inst);
  }
  return 0;
}

int32_t adccState_RedrawAll(AdccInstance* inst) {
  adccRender_StopThread(inst);
  adccRender_SelectLayout(inst);
  if (adccState_Lock(inst) != 0) return 0;
  if (AdccService* service = adccStream_GetActiveService(inst)) {
    // New surfaces at the current layout; the old ones go once the display
    // list no longer holds them.
    AdccWindowSurface* old[ADCC_WINDOWS] = {};
    for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
      AdccWindow* w = service->windows[i];
      if (!w) continue;
      old[i] = w->surface;
      w->surface = nullptr;
      adccRender_CreateSurface(inst, w);
      if (w->surface) w->surface->node.drawnEvent = inst->window_events[i];
      adccRender_RedrawRows(inst, w->grid);
    }
    adccStream_BuildDisplayList(service);
    for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
      AdccWindow* w = service->windows[i];
      if (!w || !old[i]) continue;
      AdccWindowSurface* fresh = w->surface;
      w->surface = old[i];
      adccRender_ReleaseSurface(inst, w);
      w->surface = fresh;
    }
    adccRender_UpdateWindows(inst, service);
  }
  adccState_Unlock(inst);
  return 0;
}

AdccWindow* adccState_GetCurrentWindow(AdccInstance* inst, uint32_t number) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service || service->current_window >= ADCC_WINDOWS) return nullptr;
  return service->windows[service->current_window];
}

// ---- Services --------------------------------------------------------------------------------

AdccService* adccStream_GetService(AdccInstance* inst, uint32_t number) {
  if (!inst || !inst->stream || number == 0 || number >= ADCC_SERVICE_SLOTS) return nullptr;
  AdccStream* stream = inst->stream;
  if (stream->services[number]) return stream->services[number];
  auto* service = static_cast<AdccService*>(VyrCore_MemAlloc(sizeof(AdccService)));
  if (!service) return nullptr;
  std::memset(service, 0, sizeof *service);
  service->stream = stream;
  service->current_window = ADCC_NO_WINDOW;
  service->number = static_cast<uint8_t>(number);
  stream->services[number] = service;
  return service;
}

AdccService* adccStream_GetActiveService(AdccInstance* inst) {
  if (!inst || !inst->stream || inst->stream->active_slot >= ADCC_SERVICE_SLOTS) return nullptr;
  return inst->stream->services[inst->stream->active_slot];
}

bool adccStream_IsActive(const AdccService* service) {
  const AdccStream* s = service ? service->stream : nullptr;
  return s && s->active_slot < ADCC_SERVICE_SLOTS && s->services[s->active_slot] == service;
}

void adccStream_DestroyService(AdccService* service) {
  AdccStream* stream = service->stream;
  if (adccStream_IsActive(service)) adccRender_HideAll(stream->owner);
  if (service->number < ADCC_SERVICE_SLOTS && stream->services[service->number] == service) {
    stream->services[service->number] = nullptr;
  }
  for (AdccWindow*& w : service->windows) {
    adccWin_Destroy(w);
    w = nullptr;
  }
  VyrCore_MemFree(service);
}

void adccStream_BuildDisplayList(AdccService* service) {
  if (!adccStream_IsActive(service)) return;
  PMCM_LockCaptionEnv(0, 1);
  const bool hand_over = service->stream->owner->present_608 != 0;
  // The composition lets go of its old list while that is still linked as
  // it was given, so that every node of it leaves; the new links follow.
  if (hand_over) PMCM_SetCompEnv(0, nullptr);
  for (AdccWindow* w : service->windows) {
    if (w && w->surface) w->surface->node.next = nullptr;
  }
  // The lowest priority value first (among equals the lowest id), each
  // pushed at the head: the composition draws from the head, so the last
  // pushed, the highest priority, lies on top.
  PmcmEnvNode* head = nullptr;
  bool listed[ADCC_WINDOWS] = {};
  for (;;) {
    int32_t pick = -1;
    for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
      const AdccWindow* w = service->windows[i];
      if (!w || !w->surface || listed[i]) continue;
      if (pick < 0 || w->definition.priority < service->windows[pick]->definition.priority) {
        pick = static_cast<int32_t>(i);
      }
    }
    if (pick < 0) break;
    listed[pick] = true;
    PmcmEnvNode* node = &service->windows[pick]->surface->node;
    node->next = head;
    head = node;
  }
  service->display_list = head;
  if (hand_over) PMCM_SetCompEnv(0, head);
  PMCM_LockCaptionEnv(0, 0);
}

bool adccStream_CompositionPending(AdccInstance* inst) {
  const AdccService* service = adccStream_GetActiveService(inst);
  if (!service) return false;
  for (const PmcmEnvNode* n = service->display_list; n; n = n->next) {
    if (n->dirty) return true;
  }
  return false;
}
