// The overlay and scaler component `HwlOvl` (component 13): two graphics
// overlays (names 1 and 2) and three video overlays (3 `HWL_OVL_V0SCALE`,
// 4 `HWL_OVL_V1SCALE`, 5) placed on the displays.
//
// This header is the component's interface to the other components and
// board control: the entries the display, image correction, capture, the
// video decoder and board control call. Until the overlay is built they
// are empty steps (open/hwl_pending.cpp).
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

struct DispCrtcInfo;
struct OvlInstance;
struct OvlProcessData;
struct OvlSharedBlock;
struct OvlSharedRecord;
struct OvlLBBuffer;  // the loopback line buffer's settings record

// The overlays' names (HWL_OVL_GR0 to HWL_OVL_V2SCALE): hwl_context.h.

// ---- Instances ---------------------------------------------------------------------

int HwlOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open);
int HwlOvl_Close(HWL_HANDLE handle);
int Ovl_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int Ovl_PMNotifier(HWL_HANDLE handle, uint32_t event);
int Ovl_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, OvlInstance** instance, OvlProcessData** process,
                    OvlSharedBlock** shared, OvlSharedRecord** record, HWL_HANDLE* loopback, uint32_t* chip);

// ---- Connections -------------------------------------------------------------------

// The output: a display (9), an image-correction instance (10) or, for a
// loopback handle, an overlay (13).
int HwlOvl_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party);
int HwlOvl_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE party);
// The input: the video decoder or capture connects itself as the source.
int Ovl_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source, uint32_t index);
int Ovl_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source);
// The display's new timing for an overlay; the re-apply flag redoes its windows.
int Ovl_SetMode(HwlProcessContext* context, uint32_t name, const DispCrtcInfo* timing, uint32_t reapply);
int Ovl_ClearPixelDoubling(HwlProcessContext* context);
// The routing rule for an overlay behind an image-correction instance.
int OvlIc_CheckRestriction(HWL_HANDLE handle, uint32_t name, uint32_t display);
// Hands image correction the overlay's entries it calls (IcOverlayOps,
// ic/hwl_ic.h); chip open calls it in every process.
void Ovl_RegisterIcOps();

// ---- Colour converters and background ------------------------------------------------------

int Ovl_SetColConCoeffDefault(HwlProcessContext* context, uint32_t name, uint32_t set);
// The display's converters for an overlay: a 3 x 5 matrix stored under
// the first register word (the set id), and the twelve clamp limits
// (passed by value) packed into six words.
int Ovl_SetColConCoeff(HwlProcessContext* context, uint32_t name, uint32_t first_word, const float* matrix);
struct OvlColConLimits {
  uint32_t limit[12];
};
static_assert(sizeof(OvlColConLimits) == 48);
void Ovl_PackColConLimits(const OvlColConLimits* limits, uint32_t* words);
int Ovl_SetColConLimits(HwlProcessContext* context, uint32_t name, OvlColConLimits limits);
int HwlOvl_SelectColourConverter(HWL_HANDLE handle, uint32_t set);
int Ovl_SetPlaneBgEnable(uint32_t chip, uint32_t name, uint32_t enable, uint32_t blank);
int Ovl_RefreshBackgroundColour(HwlProcessContext* context, uint32_t name, uint32_t ic_name, uint32_t colour);
int Ovl_UpdateBackgroundColour(OvlProcessData* process, OvlSharedRecord* record, uint32_t ic_name, uint32_t name,
                               uint32_t* colour);

// ---- Entries board control and the stream manager call -----------------------------------------

// The enhancement unit's reset, enable and mode, which board control calls;
// not built yet (empty steps in open/hwl_pending.cpp).
int HwlOvl_HEEReset(HWL_HANDLE ovl);
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on);
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode);
int HwlOvl_Enable(HWL_HANDLE handle, uint32_t enable);
int HwlOvl_Mute(HWL_HANDLE handle, uint32_t mute);
int HwlOvl_SetZOrder(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third);
int HwlOvl_GetDstWindow(HWL_HANDLE handle, HWL_RECT* rect);
int HwlOvl_SetDstWindow(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect);
int HwlOvl_SetCropWindow(HWL_HANDLE handle, uint32_t crop_type, const HWL_RECT* rect);
int HwlOvl_LBOpen(HWL_HANDLE handle, HWL_HANDLE* loopback);
int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, OvlLBBuffer* buffer);
int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer);
