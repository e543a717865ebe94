// The middleware API's tuner and channel map: band and medium, the channel
// scans and their aborts, loading and erasing the map, names and lists,
// channel up and down, tuning a window to a virtual channel, the current
// channel with its rating, signal quality, video format, the physical
// channel and the virtual channels of an RF channel. Results as in
// tmw_api.h; further: 7 no scan of that kind runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

inline constexpr int32_t TMW_NOTHING_TO_ABORT = 7;

// Media of the tuner.
inline constexpr uint32_t TMW_MEDIUM_AIR = 0;
inline constexpr uint32_t TMW_MEDIUM_CABLE = 1;

// The current channel of a window as the channel banner shows it.
struct TMW_CURRENT_CHANNEL_INFO {
  TMW_CHANNEL_INFO channel;
  uint32_t rating1;  // rating word of region 1
  uint32_t rating2;  // rating word of region 2
  uint32_t hasCaptions;
  uint32_t rfChannel;
  uint32_t frequency;      // 0 when not known
  uint32_t signalQuality;  // 0 to 255
  uint32_t modulation;     // 0 not known, 1 NTSC, 2 8-VSB, 3 64-QAM, 4 256-QAM, 5 automatic
  uint32_t videoPid;       // 0x1FFF when none
  uint32_t audioPid;
  uint32_t pcrPid;
};
static_assert(offsetof(TMW_CURRENT_CHANNEL_INFO, rating1) == 76);
static_assert(offsetof(TMW_CURRENT_CHANNEL_INFO, modulation) == 100);
static_assert(offsetof(TMW_CURRENT_CHANNEL_INFO, pcrPid) == 112);
static_assert(sizeof(TMW_CURRENT_CHANNEL_INFO) == 116);

// Folds one announced rating {region, dimension, value} into the two
// rating words: region 1 puts dimensions 0 to 7 from the top nibble down;
// region 2 makes its word the value's nibble at dimension d with 0xF in the
// other dimension's nibble (d up to `max_region2_dimension`). Other regions,
// and dimensions out of range, leave the words as they are.
void tmw_fold_rating(uint32_t region, uint32_t dimension, uint32_t value, uint32_t max_region2_dimension,
                     uint32_t* rating1, uint32_t* rating2);

int32_t TMW_GetRfBand(uint32_t* band);
int32_t TMW_TuningReserved1(uint32_t word);
int32_t TMW_TuningReserved2();
int32_t TMW_TuningReserved3();
int32_t TMW_TuningReserved4();
int32_t TMW_GetMedium(uint32_t* medium);
int32_t TMW_SetMedium(uint32_t medium);

int32_t TMW_StartAutoDetectScan();
int32_t TMW_StartChannelScan(uint32_t medium, uint32_t add_analog, uint32_t add_digital, uint32_t add_to_map);
int32_t TMW_ScanSingleChannel(uint32_t physical_channel);
int32_t TMW_AbortChannelScan();
int32_t TMW_AbortSingleChannelScan();

// Map types: 0 the set's own map, 2 and 3 the vendor maps.
int32_t TMW_LoadChannelMap(uint32_t type, uint32_t value);
int32_t TMW_EraseChannelMap();
int32_t TMW_GetChannelMapType(uint32_t* type);

int32_t TMW_SetChannelLabel(int32_t major, int32_t minor, const char* label);
int32_t TMW_AddChannelToList(uint32_t list, int32_t major, int32_t minor);
int32_t TMW_RemoveChannelFromList(uint32_t list, int32_t major, int32_t minor);
int32_t TMW_GetChannelListCount(uint32_t list, int32_t* count);
int32_t TMW_IsChannelInList(uint32_t list, int32_t major, int32_t minor, int32_t* in_list);
int32_t TMW_GetNextChannel(uint32_t ring, int32_t major, int32_t minor, CmChannelKey* next, uint32_t property_mask,
                           uint32_t property_values, uint32_t option);
int32_t TMW_GetPrevChannel(uint32_t ring, int32_t major, int32_t minor, CmChannelKey* previous, uint32_t property_mask,
                           uint32_t property_values, uint32_t option);

int32_t TMW_SetChannel(int32_t window, int32_t major, int32_t minor);
int32_t TMW_GetCurrentChannel(int32_t window, CmChannelKey* channel);
int32_t TMW_GetChannelInfo(int32_t major, int32_t minor, TMW_CHANNEL_INFO* info);
int32_t TMW_GetCurrentChannelInfo(int32_t window, TMW_CURRENT_CHANNEL_INFO* info);
// *rating := one heap block (VyrCore_MemAlloc) that the caller frees.
int32_t TMW_GetCurrentRating(int32_t window, TMW_RATING_INFO** rating);
int32_t TMW_GetSignalQuality(int32_t window, uint32_t* quality);
int32_t TMW_GetVideoProperties(int32_t window, TMW_VIDEO_PROPERTIES* properties);
int32_t TMW_GetCurrentPhysicalChannel(int32_t window, uint32_t* rf_channel);
// *channels := a heap array of *count pairs that the caller frees.
int32_t TMW_GetChannelCount(uint32_t physical_channel, CmChannelKey** channels, int32_t* count);
