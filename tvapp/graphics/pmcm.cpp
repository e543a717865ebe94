// The composition manager's state of the process, the caption environment's
// list and the visibility kept per render-surface slot.
#include "tvapp/graphics/pmcm_internal.h"

namespace {

PmcmGlobal g_pmcm{};
PmcmStatics g_statics{
    {0, 0, 0, 0},
    {kPmcmSlotKeyBase, kPmcmSlotKeyBase + 1, kPmcmSlotKeyBase + 2, kPmcmSlotKeyBase + 3},
};

}  // namespace

PmcmGlobal& pmcm_global() { return g_pmcm; }
PmcmStatics& pmcm_statics() { return g_statics; }

PmcmInstance* pmcm_instance(uint32_t handle) {
  const uint32_t index = (handle >> 8) & 0xFF;
  return index < kPmcmInstances ? &g_pmcm.instances[index] : nullptr;
}

int32_t pmcm_slot(uint32_t index) {
  const uint32_t slot = index & 0xFFFF;
  return slot < kPmcmSlots ? static_cast<int32_t>(slot) : -1;
}

// ---- The caption environment ----------------------------------------------------------

int32_t PMCM_SetCompEnv(uint32_t handle, PmcmEnvNode* first) {
  PmcmInstance* instance = pmcm_instance(handle);
  if (instance == nullptr) return PMCM_REFUSED;
  for (PmcmEnvNode* n = instance->environment; n != nullptr; n = n->next) n->inEnvironment = 0;
  instance->environment = first;
  for (PmcmEnvNode* n = first; n != nullptr; n = n->next) n->inEnvironment = 1;
  return 0;
}

int32_t PMCM_GetCompEnv(uint32_t handle, PmcmEnvNode** first) {
  PmcmInstance* instance = pmcm_instance(handle);
  if (first == nullptr) return PMCM_REFUSED;
  *first = instance != nullptr ? instance->environment : nullptr;
  return instance != nullptr ? 0 : PMCM_REFUSED;
}

// ---- Visibility per slot ----------------------------------------------------------------

int32_t PMCM_SetSurfaceVisibleState(uint32_t /*handle*/, uint32_t index, uint32_t visible) {
  const int32_t slot = pmcm_slot(index);
  if (slot < 0) return PMCM_REFUSED;
  g_statics.visibility[static_cast<uint32_t>(slot)] = visible;
  return 0;
}

int32_t PMCM_GetSurfaceVisibleState(uint32_t /*handle*/, uint32_t index, uint32_t* visible) {
  if (visible == nullptr) return PMCM_REFUSED;
  const int32_t slot = pmcm_slot(index);
  *visible = slot < 0 ? 0 : g_statics.visibility[static_cast<uint32_t>(slot)];
  return slot < 0 ? PMCM_REFUSED : 0;
}
