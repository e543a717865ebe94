// The overlays' picture attributes (deinterlacing, background colour,
// anamorphic scaling, scaler coefficients, the video-delay subscription)
// and the public entries that set them.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

struct OvlSharedBlock;
struct OvlSharedRecord;

inline constexpr int kOvlModeNotAvailable = 14;  // a deinterlacing mode this engine does not run
inline constexpr int kOvlBusy = 23;              // a second subscription
inline constexpr uint32_t kOvlNoticeVideoDelay = 37;
// The video scaler's transfer buffer: type, enable, 32 phases of ten taps, the last word.
inline constexpr uint32_t kScalerCoeffBufferBytes = 1292;
static_assert(kScalerCoeffBufferBytes == 4 * (2 + 32 * 10 + 1));

// The video delay reaches the subscriber on the collecting thread with the
// notice's two delay words, the notice word and the overlay name.
using OvlVideoDelayCallback = void (*)(void* cookie, const uint32_t* delay, uint32_t notice, uint32_t name);

// ---- Workers --------------------------------------------------------------------------------------------

int OvlSetDeinterlace(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t mode);
// colour: three 16-bit components, (G, B, R) unless already converted to the display's space.
int Ovl_SetBackgroundColourReg(HwlProcessContext* context, uint32_t name, const uint16_t* colour,
                               uint32_t converted);
int OvlSetAnamorphicOption(HWL_HANDLE handle, uint32_t name, const uint32_t* payload, uint32_t device_word);
int OvlGetAnamorphicOption(HWL_HANDLE handle, uint32_t name, uint32_t* payload, uint32_t device_word);
int OvlSetScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                      uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size);
int OvlCollectVideoDelay(HWL_HANDLE handle, OvlSharedRecord* record, OvlVideoDelayCallback callback, void* cookie,
                         uint32_t period);

// ---- Public entries ------------------------------------------------------------------------------------

int HwlOvl_SetDeinterlace(HWL_HANDLE handle, uint32_t mode);
// option: {a, b, c} percentages of the anamorphic scaling curve.
int HwlOvl_SetAnamorphicOption(HWL_HANDLE handle, const uint32_t* option);
int HwlOvl_GetAnamorphicOption(HWL_HANDLE handle, uint32_t* option);
// type: low byte the phases' code, second byte the taps; size: the table's bytes.
int HwlOvl_SetScalerCoeff(HWL_HANDLE handle, uint32_t type, uint32_t size, const int16_t* table);
int HwlOvl_CollectVideoDelay(HWL_HANDLE handle, OvlVideoDelayCallback callback, void* cookie, uint32_t period);
