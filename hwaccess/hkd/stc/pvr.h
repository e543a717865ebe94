// The recording indexer's interrupt service: the two indexers (PVR 0 and
// 1) latch positions of nine catalog entries of the stream they index; each
// interrupt becomes one or more event reports to user space (component 18),
// and the component's messages start, stop and configure the indexers.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t HKD_COMPONENT_TSPF = 18;
inline constexpr int PVR_COUNT = 2;
inline constexpr int PVR_ENTRIES = 9;
// Records of one report message: its length field holds at most 31 words.
inline constexpr uint32_t PVR_RECORDS_PER_MESSAGE = 7;

enum : uint32_t {
  HKI_PVR_START = 1,
  HKI_PVR_STOP = 2,
  HKI_PVR_ELEMENT_SELECTION = 8,
  HKI_PVR_CATALOG_SET_PICTURE_COUNT = 9,
  HKI_PVR_EVENT = 5,
};

// One event record of a report: catalog id and three values.
struct PvrEventRecord {
  uint32_t catalogId;
  uint32_t value68;
  uint32_t value70;
  uint32_t value6C;
};
static_assert(sizeof(PvrEventRecord) == 16);

struct PvrState {
  uint32_t pvrActive;
  int32_t pvrPipe;            // -1 when stopped
  uint32_t elementSelection;  // bits 0-8 entries, 9 time record, 10 picture-count record
  uint32_t pictureCount;
  uint32_t reportMask;  // the entries' status bits reported, from the selection
  uint32_t lastLatch[PVR_ENTRIES];
};
extern PvrState g_pvr[PVR_COUNT];

extern const uint32_t PVRIntBitMaskTbl[PVR_ENTRIES];
extern const uint32_t PVRCatalogIdTbl[PVR_ENTRIES];

uint32_t HkiPVRIsrInit(tag_HKD_DEVICE_INFO* info);
uint32_t HkiPVRParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void HkiPVRIsrHandler(tag_HKD_DEVICE_INFO* info, uint32_t input, uint32_t status);
