// The display-list manager: it stands between the producers of pictures
// (the decoder host, source 21; video capture, source 20; the overlay engine
// itself, source 0) and the three hardware overlays. A producer hands over a
// picture descriptor and the manager queues it on the display list of every
// overlay routed to that source; once per display period the overlay engine
// takes each overlay's next picture. Two overlays that show one source are a
// master and its slave, which borrows the master's picture. The manager
// counts drops and repeats for the display's genlock, lets pictures bypass
// the queue through an overlay's back door, carries VBI data alongside
// pictures and works out refresh periods and the decoder throttle table.
//
// It has no thread and no lock: its callers hold local interrupts off (the
// message parsers, the vertical-blank paths), except DLM_QueryOVL, which
// switches them off itself. Results: 0, 6 (no element, or the overlay is
// disabled), 7 and 13 (DLM_QueryOVL), 11 (an argument out of range).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
inline constexpr uint32_t DLM_OVERLAYS = 3;
inline constexpr uint32_t DLM_POOL_SLOTS = 3;
inline constexpr uint32_t DLM_VDC_INSTANCES = 8;
inline constexpr uint32_t DLM_CAPTURE_INSTANCES = 2;
inline constexpr uint32_t DLM_OVERLAY_ELEMENTS = 8;
inline constexpr uint32_t DLM_CAPTURE_ELEMENTS = 8;
inline constexpr uint32_t DLM_VDC_ELEMENTS = 2;
inline constexpr uint32_t DLM_HOLDER_LIST = 0xFF;  // the element sits in a free or display list

// A list element: the frame's list link and the picture. Each element
// belongs to one pool (`home`, its free list) and has one holder at a time:
// a list of its pool, or the overlay whose current picture it is. Other
// overlays may show it (a slave, an overlay routed to a capture source that
// another overlay shows) but never give it back.
struct tag_DLM_ELEMENT {
  HKI_LIST_ELEMENT link;
  tag_PICT_DESC* picture;
  HKI_LIST* home;
  uint32_t holder;  // overlay index, or DLM_HOLDER_LIST
};
static_assert(sizeof(tag_DLM_ELEMENT) == 16);

template <uint32_t N>
struct tag_DLM_POOL {
  HKI_LIST free_list;
  HKI_LIST display_list;
  tag_DLM_ELEMENT elements[N];
};
static_assert(sizeof(tag_DLM_POOL<2>) == 24 + 2 * 16);

struct tag_DLM_OVERLAY {
  HKI_LIST* free_list;
  HKI_LIST* display_list;
  tag_DLM_ELEMENT* current;
  uint32_t source;
  uint8_t instance;
  uint8_t reserved[3];
  uint32_t enabled;
  uint32_t vbi_passthrough;
  uint32_t back_door;
  uint32_t vblank_mark;
  uint32_t slave;
  tag_PICT_DESC* slave_picture;
  uint16_t tick;
  uint16_t reserved2;
};
static_assert(sizeof(tag_DLM_OVERLAY) == 12 * 4);

// One row of the decoder throttle table (one per overlay).
struct tag_DLM_THROTTLE_ROW {
  uint32_t refresh_period_us;
  uint32_t word1;
  uint32_t word2;
  uint32_t offset_us;
  uint32_t offset_scale;  // 1000 or 0
  uint32_t mode;          // 5 when set
  uint32_t valid;
};
static_assert(sizeof(tag_DLM_THROTTLE_ROW) == 7 * 4);

inline constexpr uint32_t DLM_NO_DROP = 0x100000;

struct HkdDlmState {
  tag_DLM_OVERLAY overlay[DLM_OVERLAYS];
  uint32_t drop_run[DLM_OVERLAYS];
  uint32_t pictures_between_drops[DLM_OVERLAYS];
  tag_DLM_POOL<DLM_OVERLAY_ELEMENTS> overlay_pools[DLM_OVERLAYS][DLM_POOL_SLOTS];
  tag_DLM_POOL<DLM_CAPTURE_ELEMENTS> capture_pools[DLM_CAPTURE_INSTANCES][DLM_POOL_SLOTS];
  tag_DLM_POOL<DLM_VDC_ELEMENTS> vdc_pools[DLM_VDC_INSTANCES][DLM_POOL_SLOTS];
  tag_DLM_THROTTLE_ROW throttle[DLM_OVERLAYS];
};
// The manager's part of the firmware data (DLMHKI_Init builds it).
extern HkdDlmState g_hkd_dlm;

// The lists and elements of one pool.
struct DlmPoolRef {
  HKI_LIST* free_list;
  HKI_LIST* display_list;
  tag_DLM_ELEMENT* elements;
  uint32_t count;
};
// The pool of (source, instance, slot); false for a bad source or instance.
bool dlm_pool(uint32_t source, uint32_t instance, uint32_t slot, DlmPoolRef* out);

void DLMHKI_Init(tag_HKD_DEVICE_INFO* info);
void HKI_InitializeDispList(HKI_LIST* free_list, HKI_LIST* display_list, tag_DLM_ELEMENT* elements, uint32_t count);
uint32_t HKI_RouteDispList(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t source, uint32_t instance);
uint32_t HKI_EnableOverlay(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t enable);
uint32_t HKI_AddToDispList(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, tag_PICT_DESC* picture);
tag_PICT_DESC* HKI_GetFrmDispList(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_FlushDispList(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t slot);
uint32_t HKI_FreeBuffer(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_VblankProcessCall(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_IncrementTick(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_GetCurrentTick(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t decoder, uint8_t* tick);
uint32_t HKI_GetSource(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* slave, uint32_t* source,
                       uint32_t* instance);
uint32_t HKI_GetPhysicalOverlay(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance);
uint32_t HKI_GetGenlockedPhysicalOverlay(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance);
uint32_t HKI_GetOvlIndex(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t display);
uint32_t HKI_GetDisplay(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_CheckAndSetNm2uo(tag_HKD_DEVICE_INFO* info);
uint32_t HKI_IsDLMEmpty(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* empty);
uint32_t HKI_GetDLMFullness(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* count, uint32_t* fields);
uint32_t HKI_IsDangerZone(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
void HKI_AcknowledgeDangerZone(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_IsDlmPicDescEmpty(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance);
uint32_t HKI_IsVbiPassThrough(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t overlay);
uint32_t HKI_IsVbiPassThroughEx(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t overlay,
                                uint32_t second_overlay);
uint32_t HKI_SetVbiPassThrough(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t value,
                               uint32_t display);
tag_VBI_RECORD* HKI_GetFrmVbiPassThrough(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t HKI_ResetGenLock(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t overlay);
uint32_t HKI_IsDcCapable(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance);
// The dynamic-contrast hooks of a source's picture, forwarded to overlay 0
// when it shows the source: the histogram window (source window, field
// code, the set-up flag out, decimation, progressive), the read-back, the
// picture ready, the source reset; 11 otherwise.
struct HkiIcSourceWindow;
uint32_t HkiDlm_DcSetup(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, const HkiIcSourceWindow* window,
                        uint32_t field_code, uint32_t* setup, uint32_t decimation, uint32_t progressive);
uint32_t HkiDlm_DcReadback(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint8_t* area);
uint32_t HkiDlm_DcNotifyPdReady(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance,
                                uint32_t picture_counter);
uint32_t HkiDlm_NotifySourceReset(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance);
uint32_t DLM_QueryOVL(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t decoder);
uint32_t ReportError(tag_HKD_DEVICE_INFO* info, uint32_t decoder, uint32_t error, uint32_t detail);
uint32_t HKI_GetRefreshPeriodIn_us(tag_HKD_DEVICE_INFO* info, uint32_t display);
