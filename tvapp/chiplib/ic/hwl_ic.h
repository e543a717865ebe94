// The image-correction component `HwlIc` (component 10): two instances,
// 1 `HWL_PRI_IC1` and 2 `HWL_SEC_IC`, each between a video scaler and a
// display, applying picture control, colour management and dynamic
// contrast. (Its colour computations are ic_pc.h and ic_cm.h.)
//
// This header is the component's interface to the other components and
// board control: the entries the display, the overlay and board control
// call; the component's records are ic_state.h.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

struct HWL_IC_PC_COLOR_VALUES;  // the picture-control record
struct IcHistogramAnalysis;     // dynamic contrast's histogram analysis

inline constexpr uint32_t HWL_PRI_IC1 = 1;
inline constexpr uint32_t HWL_SEC_IC = 2;

// ---- What image correction asks of the overlay ---------------------------------------------
//
// The overlay stands on image correction and calls it; image correction
// reaches the overlay it is connected to through this table, which the
// overlay fills in each process at chip open (Ovl_RegisterIcOps). Until
// then a connection that needs the overlay is refused with
// HWL_ERROR_NOT_CONNECTED and the background colour's refresh is skipped.
struct IcOverlayOps {
  // Whether the overlay `name` may be shown on `display` through an instance.
  int (*check_restriction)(HWL_HANDLE overlay, uint32_t name, uint32_t display);
  // The overlay's connection to the display through image correction, its
  // locks held by the caller.
  int (*connect_through_ic_locked)(HwlProcessContext* context, uint32_t name, uint32_t display, uint32_t ic_name,
                                   HWL_HANDLE overlay, HWL_HANDLE display_handle);
  // The overlay's background colour after a picture-control change.
  int (*refresh_background_colour)(HwlProcessContext* context, uint32_t name, uint32_t ic_name, uint32_t colour);
};
void Ic_RegisterOverlayOps(const IcOverlayOps* ops);

// ---- Instances and connections -----------------------------------------------------------

int HwlIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed);
int HwlIc_Close(HWL_HANDLE handle);
// The display side (component 9).
int HwlIc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display);
int HwlIc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display);
// The process's handle record of instance index 0 or 1.
int Ic_GetHandleFromIdx(HwlProcessContext* context, uint32_t index, HWL_HANDLE* handle);
int Ic_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int Ic_GetDispConnectInfo(HWL_HANDLE handle, uint32_t* connected, uint32_t* display, HWL_HANDLE* display_handle);
// The overlay side (component 13).
int Ic_SetConnect(HWL_HANDLE handle, uint32_t component, uint32_t scaler, HWL_HANDLE overlay, uint32_t overlay_name);
int Ic_SetDisconnect(HWL_HANDLE handle, uint32_t component);
int Ic_SetOvlIndex(HwlProcessContext* context, uint32_t ic_name, uint32_t overlay_name, uint32_t attach,
                   uint32_t scaler);
int IcByPass_Open(HwlProcessContext* context, HWL_HANDLE display, uint32_t scaler);
int IcByPass_Close(uint32_t scaler, HwlProcessContext* context);
int HwlIc_IsDNC3Capable(HWL_HANDLE handle, uint32_t* capable);
// Descriptor 0 to 5: the out pointer is set to the instance's information block.
int HwlIc_InfoGet(HWL_HANDLE handle, uint32_t descriptor, void** info);

// ---- Picture control ------------------------------------------------------------------------

int HwlIc_PcGetPicture(HWL_HANDLE handle, HWL_IC_PC_COLOR_VALUES* record);
int HwlIc_PcSetPicture(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record);
int HwlIc_PcMutePicture(HWL_HANDLE handle, uint32_t mute);
int HwlIc_PcIsPictureMuted(HWL_HANDLE handle, uint32_t* muted);
int HwlIc_PcApplyDefault(HWL_HANDLE handle);
// Destination colour space 0 (follow the display mode) to 5.
int HwlIc_PcSetDestinationSpace(HWL_HANDLE handle, uint32_t space);
int HwlIc_PcGetDestinationSpace(HWL_HANDLE handle, uint32_t* space);
// The display's mode and output format for the instance's converters.
int Ic_SetColCon(HwlProcessContext* context, uint32_t ic_name, uint32_t mode, uint32_t output_format);
int Ic_SetDestinationSpace(HwlProcessContext* context, uint32_t ic_name, uint32_t space);
// A colour (three 16-bit components) in the display's space.
int Ic_ConvertColour(HwlProcessContext* context, uint32_t ic_name, const uint16_t* colour_in, uint16_t* colour_out,
                     uint32_t flag);
int Ic_SetColorConvertorForOvl(HWL_HANDLE handle, uint32_t set);

// ---- Dynamic contrast --------------------------------------------------------------------------
// (The colour-management and dynamic-contrast entries with their records
// are hwl_ic_tuning.h.)

int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE handle, IcHistogramAnalysis* analysis);
