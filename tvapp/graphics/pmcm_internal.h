// The composition manager's state of a process: the one global record, its
// three instance records and the statics beside it (the slot keys and the
// visibility kept per slot). Shared by the manager's files, never by its
// callers.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/graphics/pmcm.h"

inline constexpr uint32_t kPmcmInstances = 3;
inline constexpr uint32_t kPmcmSlots = 4;
inline constexpr uint32_t kPmcmCaptionRects = 8;
inline constexpr uint32_t kPmcmSlotKeyBase = 0xB00B0000;
inline constexpr uint32_t kPmcmSlotTaken = 0xFFFFFFFF;
inline constexpr uint32_t kPmcmMagic = 0x04CDAD00;

// An area drawn into a buffer {width, height, x, y}.
struct PmcmRect {
  uint32_t width;
  uint32_t height;
  uint32_t x;
  uint32_t y;
};

// One composition instance (the composition pass uses only instance 0's).
struct PmcmInstance {
  PmcmEnvNode* environment;  // head of the caption environment's list
  PmcmSurface* surfaces;     // head of the render surfaces, in descending priority
  std::array<std::array<PmcmRect, 2>, kPmcmCaptionRects> captionRects;  // per window: in the first, the second buffer
  uint32_t surfaceCount;
  uint32_t magic;  // instance index | kPmcmMagic once set up
  uint32_t started;
};

// The process's statics beside the global record.
struct PmcmStatics {
  std::array<uint32_t, kPmcmSlots> visibility;  // per slot: the visible flag the owner stored
  std::array<uint32_t, kPmcmSlots> slotKeys;    // a free slot's key, kPmcmSlotTaken once taken
};

struct PmcmGlobal {
  std::array<PmcmInstance, kPmcmInstances> instances;
};

PmcmGlobal& pmcm_global();
PmcmStatics& pmcm_statics();

// The instance a handle names (bits 8-15), or null for one that does not exist.
PmcmInstance* pmcm_instance(uint32_t handle);
// The slot a surface's key names (its low 16 bits), or -1 when there is none.
int32_t pmcm_slot(uint32_t index);
