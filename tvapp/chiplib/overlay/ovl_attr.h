// The overlays' picture attributes (deinterlacing, background colour,
// anamorphic scaling, scaler coefficients, the video-delay subscription)
// and the public entries that set them.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

struct OvlSharedBlock;
struct OvlSharedRecord;

inline constexpr int kOvlModeNotAvailable = 14;                // a deinterlacing mode this engine does not run
inline constexpr int kOvlBusy = 23;                            // a second subscription
inline constexpr int kOvlValueOutOfRange = 10;                 // a sharpness level outside 1 to 99
inline constexpr int kOvlErrorAlreadySubscribed = 0x0D00000B;  // a second notice subscription
inline constexpr uint32_t kOvlNoticeVideoDelay = 37;
inline constexpr uint32_t kOvlNotice75 = 75;
inline constexpr uint32_t kOvlNotice86 = 86;
inline constexpr uint32_t kOvlSharpnessEx1Words = 16;
// User-option bits the library reads.
inline constexpr uint32_t kOvlOptionAnamorphic = 1u << 17;
inline constexpr uint32_t kOvlOptionMuteKeepsPlane = 1u << 20;
inline constexpr uint32_t kOvlOptionMute = 1u << 22;
// The video scaler's transfer buffer: type, enable, 32 phases of ten taps, the last word.
inline constexpr uint32_t kScalerCoeffBufferBytes = 1292;
static_assert(kScalerCoeffBufferBytes == 4 * (2 + 32 * 10 + 1));

// The video delay reaches the subscriber on the collecting thread with the
// notice's two delay words, the notice word and the overlay name.
using OvlVideoDelayCallback = void (*)(void* cookie, const uint32_t* delay, uint32_t notice, uint32_t name);

// Notices 75 and 86 reach the subscriber with two values of the notice and
// its payload (null: none).
using OvlNoticeCallback = void (*)(void* cookie, uint32_t first, uint32_t second, void* data);

// ---- Workers --------------------------------------------------------------------------------------------

int OvlSetDeinterlace(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t mode);
// colour: three 16-bit components, (G, B, R) unless already converted to the display's space.
int Ovl_SetBackgroundColourReg(HwlProcessContext* context, uint32_t name, const uint16_t* colour, uint32_t converted);
int OvlSetAnamorphicOption(HWL_HANDLE handle, uint32_t name, const uint32_t* payload, uint32_t device_word);
int OvlGetAnamorphicOption(HWL_HANDLE handle, uint32_t name, uint32_t* payload, uint32_t device_word);
int OvlSetScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                      uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size);
int OvlCollectVideoDelay(HWL_HANDLE handle, OvlSharedRecord* record, OvlVideoDelayCallback callback, void* cookie,
                         uint32_t period);
// Sharpness: levels in per cent, fuzz factors the register layer's filter kinds.
int OvlGetSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* h_level, uint32_t* h_fuzz,
                    uint32_t* v_level, uint32_t* v_fuzz);
int OvlSetUVSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t h_level, uint32_t h_fuzz,
                      uint32_t v_level, uint32_t v_fuzz);
int OvlGetUVSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* h_level, uint32_t* h_fuzz,
                      uint32_t* v_level, uint32_t* v_fuzz);
int OvlSetSharpnessEx1(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, OvlSharedRecord* record, uint32_t luma,
                       uint32_t chroma, uint32_t vertical);
// The mode the hardware runs; mode is in/out (some register states keep it).
int OvlGetDeinterlace(uint32_t chip, OvlSharedBlock* shared, uint32_t name, uint32_t* mode);
int OvlSetBackgroundColour(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record,
                           const uint8_t* colour);
int OvlGetBackgroundColour(uint32_t chip, uint32_t name, uint8_t* colour);
int OvlSetBackgroundWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, const HWL_RECT* rect);
int OvlGetBackgroundWindow(HWL_HANDLE handle, OvlSharedBlock* shared, OvlSharedRecord* record, HWL_RECT* rect);
int OvlSetUserOptions(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t options);
// param: three words.
int OvlSetUserParam(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, const uint32_t* param);
int OvlGetUserParam(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* param);
int OvlResetScalerCoeff(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name);
// (0, 0) begins a coefficient update, (1, 1) commits it.
int OvlSelectScalerCoeff(HWL_HANDLE handle, uint32_t name, OvlSharedBlock* shared, uint32_t count, uint32_t value);
int OvlSetNoticeCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie);
int OvlSetReportCallback(HWL_HANDLE handle, OvlNoticeCallback callback, void* cookie);
int OvlSetGameMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value);
int OvlSetOverlayMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value);
int OvlSetVertUVFilterCtl(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t value);
int OvlGetOverlayMode(HWL_HANDLE handle, OvlSharedRecord* record, uint32_t* value);
// words: two.
int OvlEnableSymmetry(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, const uint32_t* words);
// Output signals of graphics overlay 1 on the display's current kind of
// output: 0x09000002 while the 656 output's signal register is locked; 3
// (after programming) for an invalid display handle.
int OvlSetYsSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t level,
                   uint32_t mode, uint32_t flags, uint32_t value);
int OvlSetYmSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t level,
                   uint32_t mode, uint32_t flags, uint32_t value);
int OvlGetYsSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t* level,
                   uint32_t* mode, uint8_t* flags, uint32_t* value);
int OvlGetYmSignal(OvlSharedBlock* shared, OvlSharedRecord* record, uint32_t device_word, uint32_t chip, int32_t* level,
                   uint32_t* mode, uint8_t* flags, uint32_t* value);
