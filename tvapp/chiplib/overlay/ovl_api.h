// The overlay component's public entries for windows, source surfaces,
// picture attributes, enable and mute, picture-control forwarding and the
// edge-enhancement proxy (open, close, connections and binding are in
// hwl_ovl.h).
//
// Every entry resolves its handle first (its failure, 3 or 8, is answered
// unchanged), then checks the overlay kind (0x0D000005 with the entry's
// own line) and its pointers (1), and only then calls the worker: a refused
// call changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/ovl_attr.h"

inline constexpr int HWL_OVL_ERROR_NULL_RECORD = 0x0D00000C;  // the edge-enhancement proxy's null record
inline constexpr int kOvlObsolete = 28;

// {value, word 1, word 2}: the value travels as value x 1000.
struct OvlUserParam {
  double value;
  uint32_t word[2];
};
static_assert(sizeof(OvlUserParam) == 16 && offsetof(OvlUserParam, word) == 8);

// Layouts 3 to 7: the number of values the pointer holds.
struct OvlAnamorphicOptionEx {
  uint32_t layout;
  uint32_t* values;
};
static_assert(sizeof(OvlAnamorphicOptionEx) == 8);

// Layout 6 with its six values in place.
struct OvlAnamorphicParams {
  uint32_t layout;
  uint32_t value[6];
};
static_assert(sizeof(OvlAnamorphicParams) == 28);

// ---- Windows and position -------------------------------------------------------------------------

// HwlOvl_SetDstWindow, HwlOvl_GetDstWindow, HwlOvl_SetCropWindow: hwl_ovl.h.
int HwlOvl_GetPreserveAspectRatio(HWL_HANDLE handle, uint32_t* preserve_aspect);
int HwlOvl_GetCropWindow(HWL_HANDLE handle, uint32_t crop_type, HWL_RECT* rect);
int HwlOvl_SetOverscanCropParams(HWL_HANDLE handle, const uint32_t* params);
int HwlOvl_GetOverscanCropParams(HWL_HANDLE handle, uint32_t* params);
int HwlOvl_SetPanOffset(HWL_HANDLE handle, int32_t h, int32_t v);
int HwlOvl_GetPanOffset(HWL_HANDLE handle, int32_t* h, int32_t* v);
int HwlOvl_SetHVPosition(HWL_HANDLE handle, int32_t h, int32_t v);
int HwlOvl_GetHVPosition(HWL_HANDLE handle, int32_t* h, int32_t* v);
int HwlOvl_SetFractionCrop(HWL_HANDLE handle, uint32_t percentage, uint32_t enable);
int HwlOvl_GetFractionCrop(HWL_HANDLE handle, uint8_t* percentage, uint32_t* enable);

// ---- Source surface, CLUT and planar surfaces ---------------------------------------------------------

int HwlOvl_SetSrcOffset(HWL_HANDLE handle, uint32_t offset, uint32_t update);
int HwlOvl_GetSrcOffset(HWL_HANDLE handle, uint32_t* offset, uint32_t* pitch);
int HwlOvl_SetSrcWindowSize(HWL_HANDLE handle, uint16_t width, uint16_t height, uint32_t* pitch);
int HwlOvl_GetSrcWindowSize(HWL_HANDLE handle, uint16_t* width, uint16_t* height);
int HwlOvl_SetSrcFormat(HWL_HANDLE handle, uint32_t format, uint32_t* alignment);
int HwlOvl_GetSrcFormat(HWL_HANDLE handle, uint32_t* format);
int HwlOvl_SetCLUTOffset(HWL_HANDLE handle, uint32_t kind, uint32_t address, uint32_t update);
int HwlOvl_GetCLUTOffset(HWL_HANDLE handle, uint32_t kind, uint32_t* address);
// (blend, enable, alpha) in the worker's order: blend 1 turns the plane's
// alpha on (the callers' (1, 0, 255) is an opaque plane).
int HwlOvl_SetGraphicsAlpha(HWL_HANDLE handle, uint32_t blend, uint32_t enable, uint32_t alpha);
int HwlOvl_GetAlpha(HWL_HANDLE handle, uint32_t* blend, uint32_t* enable, uint8_t* alpha);
int HwlOvl_SetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t surface, uint32_t blend, uint32_t enable, uint32_t alpha);
int HwlOvl_GetPlanarSurfaceAlpha(HWL_HANDLE handle, uint32_t surface, uint32_t* blend, uint32_t* enable,
                                 uint32_t* alpha);
int HwlOvl_SetPlanarSurface(HWL_HANDLE handle, uint32_t surface, uint32_t format, uint32_t address, uint32_t pitch);
int HwlOvl_GetPlanarSurface(HWL_HANDLE handle, uint32_t surface, uint32_t* format, uint32_t* address, uint32_t* pitch);
int HwlOvl_SetPlanarSurfaceLocation(HWL_HANDLE handle, uint32_t surface, const HWL_RECT* rect);
int HwlOvl_GetPlanarSurfaceLocation(HWL_HANDLE handle, uint32_t surface, HWL_RECT* rect);
int HwlOvl_PlanarSurfaceEnable(HWL_HANDLE handle, uint32_t surface, uint32_t enable);
int HwlOvl_PlanarSurfaceIsEnabled(HWL_HANDLE handle, uint32_t surface, uint32_t* enabled);

// ---- Picture attributes ---------------------------------------------------------------------------------

int HwlOvl_SetSharpness(HWL_HANDLE handle, uint32_t h, uint32_t v);
int HwlOvl_GetSharpness(HWL_HANDLE handle, uint32_t* h, uint32_t* v);
int HwlOvl_SetUVSharpness(HWL_HANDLE handle, uint32_t h, uint32_t v);
int HwlOvl_GetUVSharpness(HWL_HANDLE handle, uint32_t* h, uint32_t* v);
int HwlOvl_SetSharpnessEx(HWL_HANDLE handle, uint32_t h, uint32_t h_fuzz, uint32_t v, uint32_t v_fuzz);
int HwlOvl_GetSharpnessEx(HWL_HANDLE handle, uint32_t* h, uint32_t* h_fuzz, uint32_t* v, uint32_t* v_fuzz);
int HwlOvl_SetUVSharpnessEx(HWL_HANDLE handle, uint32_t h, uint32_t h_fuzz, uint32_t v, uint32_t v_fuzz);
int HwlOvl_GetUVSharpnessEx(HWL_HANDLE handle, uint32_t* h, uint32_t* h_fuzz, uint32_t* v, uint32_t* v_fuzz);
int HwlOvl_SetSharpnessEx1(HWL_HANDLE handle, uint32_t luma, uint32_t chroma, uint32_t vertical);
int HwlOvl_SetDeinterlace(HWL_HANDLE handle, uint32_t mode);
int HwlOvl_GetDeinterlace(HWL_HANDLE handle, uint32_t* mode);
int HwlOvl_SetBackgroundColour(HWL_HANDLE handle, const uint8_t* colour);
int HwlOvl_GetBackgroundColour(HWL_HANDLE handle, uint8_t* colour);
int HwlOvl_SetBackgndWindow(HWL_HANDLE handle, const HWL_RECT* rect);
int HwlOvl_GetBackgndWindow(HWL_HANDLE handle, HWL_RECT* rect);
int HwlOvl_SetBackgroundColourConversion(HWL_HANDLE handle, uint32_t convert);
int HwlOvl_SetUserOptions(HWL_HANDLE handle, uint32_t options);
int HwlOvl_GetUserOptions(HWL_HANDLE handle, uint32_t* options);
int HwlOvl_SetUserParam(HWL_HANDLE handle, const OvlUserParam* param);
int HwlOvl_GetUserParam(HWL_HANDLE handle, OvlUserParam* param);
// option: {a, b, c} percentages of the anamorphic scaling curve.
int HwlOvl_SetAnamorphicOption(HWL_HANDLE handle, const uint32_t* option);
int HwlOvl_GetAnamorphicOption(HWL_HANDLE handle, uint32_t* option);
int HwlOvl_SetAnamorphicOption_Ex(HWL_HANDLE handle, const OvlAnamorphicOptionEx* option);
int HwlOvl_GetAnamorphicOption_Ex(HWL_HANDLE handle, const OvlAnamorphicOptionEx* option);
int HwlOvl_SetAnamorphicParams(HWL_HANDLE handle, OvlAnamorphicParams* params);
int HwlOvl_GetAnamorphicParams(HWL_HANDLE handle, OvlAnamorphicParams* params);
int HwlOvl_SetYsSignal(HWL_HANDLE handle, int32_t level, uint32_t mode, uint32_t flags, uint32_t value);
int HwlOvl_GetYsSignal(HWL_HANDLE handle, int32_t* level, uint32_t* mode, uint8_t* flags, uint32_t* value);
int HwlOvl_SetYmSignal(HWL_HANDLE handle, int32_t level, uint32_t mode, uint32_t flags, uint32_t value);
int HwlOvl_GetYmSignal(HWL_HANDLE handle, int32_t* level, uint32_t* mode, uint8_t* flags, uint32_t* value);
int HwlOvl_ResetScalerCoeff(HWL_HANDLE handle);
// (0, 0) before loading coefficient tables, (1, 1) after.
int HwlOvl_SelectScalerCoeff(HWL_HANDLE handle, uint32_t count, uint32_t value);
// type: low byte the phases' code, second byte the taps; size: the table's
// bytes (board control's filter files: the filter id as the type, 4,096).
int HwlOvl_SetScalerCoeff(HWL_HANDLE handle, uint32_t type, uint32_t size, const int16_t* table);
int HwlOvl_CollectVideoDelay(HWL_HANDLE handle, OvlVideoDelayCallback callback, void* cookie, uint32_t period);
int HwlOvl_SetNoticeCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie);
int HwlOvl_SetReportCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie);
int HwlOvl_SetGameMode(HWL_HANDLE handle, uint32_t value);
int HwlOvl_SetVertUVFilterCtl(HWL_HANDLE handle, uint32_t value);
int HwlOvl_SetOverlayMode(HWL_HANDLE handle, uint32_t mode);
// HwlOvl_GetOverlayMode: ovl_state.h.
int HwlOvl_EnableSymmetry(HWL_HANDLE handle, uint32_t value);

// ---- Enable and mute ------------------------------------------------------------------------------------

// HwlOvl_Enable and HwlOvl_Mute: hwl_ovl.h.
int HwlOvl_IsEnabled(HWL_HANDLE handle, uint32_t* enabled);
int HwlOvl_IsMuted(HWL_HANDLE handle, uint32_t* muted);

// ---- Picture controls of the overlay's display -------------------------------------------------------------

int HwlOvl_SetBrightnessEx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlOvl_GetBrightnessEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlOvl_SetContrastEx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlOvl_GetContrastEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlOvl_SetSaturationEx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlOvl_GetSaturationEx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlOvl_SetTintEx(HWL_HANDLE handle, uint32_t slot, int32_t value);
int HwlOvl_GetTintEx(HWL_HANDLE handle, uint32_t slot, int32_t* value);
int HwlOvl_SetContrast(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlOvl_GetContrast(HWL_HANDLE handle, uint32_t slot, uint32_t* value);

// ---- Edge enhancement, obsolete entries, settings for saving --------------------------------------------

// record: six words; words 2 to 5 come back from the engine.
int HwlOvl_HEEProxy(HWL_HANDLE handle, uint32_t* record);
int HwlOvl_GetMaxVideoDelay(HWL_HANDLE handle, uint32_t* delay);
int HwlOvl_GetVideoDelay(HWL_HANDLE handle, uint32_t* delay);
int HwlOvl_GetVideoDelayVDC(HWL_HANDLE handle, uint32_t* delay);
// Horizontal, chroma and vertical sharpness (a video overlay's engine
// reports no vertical level: the horizontal one stands for it).
int Ovl_GetSharpnessSettings(HWL_HANDLE handle, uint32_t* h, uint32_t* chroma, uint32_t* v);
