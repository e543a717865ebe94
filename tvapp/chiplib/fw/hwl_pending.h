// Services that chip open and close call, and the chip components' entries
// that board control calls, that other units of the chip library build in
// their own files as they come. Until then each is an empty step, all of
// them here in hwl_pending.cpp: building a service means deleting its entry
// there (and its declaration here, when the service declares it in its own
// header) and implementing it in its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0; scripted outputs are written through its
// pointer arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/gfx/hwl_gfx.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"  // the overlay's records and OvlHki_SendReceive

struct HwlProcessContext;

// The audio FIFO defaults and the default audio clocks that chip open sets
// up, and the audio FIFOs' data streams (built in fw_audio.cpp).
#include "tvapp/chiplib/fw/fw_audio.h"

// ---- The stream interface and the transport-stream processor's pipes ----
// (what the stream-interface FIFO throttling asks of them)

// One stream-interface buffer as callers describe it.
struct HWL_SI_BUFFER_INFO {
  uint32_t address;
  uint32_t length;  // bytes
  uint32_t valid;
  uint32_t continuous;
  int32_t notify_position;  // -1: none
};
static_assert(sizeof(HWL_SI_BUFFER_INFO) == 20);

// The buffer type of a stream interface (3: a chain of buffers); 1 for a null out.
int HwlSi_GetBufferType(void* si, uint32_t* type);
// With null `buffers` the number of buffers in the chain; else the first
// *count descriptions; 27 when the chain cannot be read, 1 for a null count.
int HwlSi_GetBufferChain(void* si, uint32_t* count, HWL_SI_BUFFER_INFO* buffers);
// 1 while the interface streams; 0x0E000001 without buffers; 1 for a null out.
int HwlSi_IsActive(void* si, uint32_t* active);
// The FIFO fill level in bytes; 0x0E000003 when not a FIFO, 17 when unreadable.
int HwlSi_GetFifoDepth(void* si, uint32_t* bytes);
// Arms the hardware throttle of a FIFO's buffer at a threshold depth; 7 for
// a threshold of 0 or an index of 128 or more, 0x0E000003 when not a FIFO,
// 13 when the chip information cannot be read.
int Si_EnableThrottling(void* si, uint32_t buffer_index, uint32_t threshold, uint32_t unused);
// The pipe's data source (512 bus-master input 1, 1024 input 2, other codes
// for the other sources); 27 not initialised, 3 not a pipe, 7 null out.
int Tspf_GetPipeDataSource(void* pipe, uint32_t* source);
// Switches the pipe's throttling for a stream interface's buffer on (the
// buffer index comes back) or off (for a mask of buffer indexes); always 0.
int Tspf_SetThrottleOption(void* pipe, void* si, uint32_t enable, uint32_t* index_or_mask);

// ---- Records shared by the components ----------------------------------------------

// HWL_RECT: hwl_context.h.

// Callbacks run on chip-library threads.
using HwlFeConfigCallback = void (*)(HWL_HANDLE fe, uint32_t event, void* user);
using HwlAvdcCallback = void (*)(void* cookie, uint32_t event_mask);

// ---- Front end and transport-stream input --------------------------------------------

int HwlFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlFe_Close(HWL_HANDLE fe);
int HwlFe_Init(HWL_HANDLE fe);
int HwlFe_Connect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target, uint32_t demodulation);
int HwlFe_Disconnect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target);
int HwlFe_Acquire(HWL_HANDLE fe, uint32_t frequency_khz);
int HwlFe_Start(HWL_HANDLE fe);
int HwlFe_Stop(HWL_HANDLE fe);
int HwlFe_GetStatus(HWL_HANDLE fe, uint32_t kind, void* record);
int HwlFe_GetExtendedStatus(HWL_HANDLE fe, uint32_t kind, uint32_t size, void* record);
int HwlFe_GetPowerResetControl(HWL_HANDLE fe, void* record);
int HwlFe_SetPowerResetControl(HWL_HANDLE fe, const void* record);
int HwlFe_SetCallbackFreq(HWL_HANDLE fe, uint32_t period);
int HwlFe_SetConfigCallback(HWL_HANDLE fe, uint32_t event_mask, HwlFeConfigCallback callback, void* user);
int HwlTspi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlTspi_Close(HWL_HANDLE tspi);

// ---- Display, overlay, image correction and graphics engine -----------------------------
//
// Their entries are declared by the components' own headers
// (display/hwl_disp.h, overlay/hwl_ovl.h, ic/hwl_ic.h, gfx/hwl_gfx.h); those
// not built yet are empty steps here. Board control also calls these
// overlay entries:

int HwlOvl_HEEReset(HWL_HANDLE ovl);
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on);
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode);
int HwlOvl_ScalerCoeffUpdate(HWL_HANDLE ovl, uint32_t a, uint32_t b);
int HwlOvl_SendOption40(HWL_HANDLE ovl, uint32_t value);
int HwlOvl_SetScalerFilter(HWL_HANDLE ovl, uint32_t filter, uint32_t size, const void* data);

// ---- Audio ------------------------------------------------------------------------------

int HwlAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAm_SetVolume(HWL_HANDLE am, uint32_t channels, uint32_t level);
int HwlApr_GetSrsTruVolume(HWL_HANDLE apr, void* record);
int HwlApr_SetSrsTruVolume(HWL_HANDLE apr, const void* record);
int HwlApr_GetSrsVirtualization(HWL_HANDLE apr, void* record);
int HwlApr_SetSrsVirtualization(HWL_HANDLE apr, const void* record);
int HwlApr_SetSrsDefinition(HWL_HANDLE apr, const void* record);
int HwlApr_SetBBE(HWL_HANDLE apr, const void* record);
int HwlApr_SetEqualizer(HWL_HANDLE apr, const void* record);
int HwlApr_SetNormalization(HWL_HANDLE apr, const void* record);
int HwlApr_SetTLV(HWL_HANDLE apr, const void* record);

// What audio routing and the I2S input ask of the components and services
// not built yet. Each name query writes the handle's instance name (0 until
// a test scripts another) and answers 0, 3 for an invalid handle or 7 for a
// null out.
int Aadc_GetInstanceName(HWL_HANDLE aadc, uint32_t* name);
int Adc_GetInstanceName(HWL_HANDLE adc, uint32_t* name);
int Am_GetInstanceName(HWL_HANDLE am, uint32_t* name);
int Ap_GetInstanceName(HWL_HANDLE ap, uint32_t* name);
// The stream interface's source link: a component that writes into a
// stream interface (source type, connection point) gets the stream element
// the interface now takes from it (0 and the element index), or the
// interface's failure; the disconnect removes that link.
int Si_SourceConnect(HWL_HANDLE si, uint32_t source_type, uint32_t point, uint32_t* element_index);
int Si_SourceDisconnect(HWL_HANDLE si);
// The stream-interface instance's stream-buffer index: 0, 1 for a null out.
int Si_GetStreamBufferIndexFromHandle(HWL_HANDLE si, uint32_t* index);

// ---- Video capture, analogue video decoding and HDMI input ---------------------------------

int HwlAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlAvdc_Close(HWL_HANDLE avdc);
int HwlAvdc_Start(HWL_HANDLE avdc);
int HwlAvdc_Stop(HWL_HANDLE avdc);
int HwlAvdc_GetAgcMode(HWL_HANDLE avdc, uint32_t* mode);
int HwlAvdc_SetAgcMode(HWL_HANDLE avdc, uint32_t mode);
int HwlAvdc_MonitorControl(HWL_HANDLE avdc, uint32_t control);
int HwlAvdc_GetCombFilter(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_GetCombBuffer(HWL_HANDLE avdc, uint32_t* a, uint32_t* b, uint32_t* c);
int HwlAvdc_SetCombBuffer(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c);
int HwlAvdc_GetSignalStatusExt(HWL_HANDLE avdc, uint32_t kind, uint32_t* status);
int HwlAvdc_GetStandardEx(HWL_HANDLE avdc, uint32_t* standard);
int HwlAvdc_SetStandardEx(HWL_HANDLE avdc, uint32_t standard);
int HwlAvdc_SetStandardHtotal(HWL_HANDLE avdc, const uint32_t* record);
int HwlAvdc_InstallCallback(HWL_HANDLE avdc, HwlAvdcCallback callback, void* cookie);
int HwlAvdc_CallbackEvents(HWL_HANDLE avdc, uint32_t event_mask, uint32_t a, uint32_t b);
int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c, uint32_t colour);
int HwlAvdc_SetConfig(HWL_HANDLE avdc, uint32_t item, uint32_t value);
int HwlAvdc_SetConnector(HWL_HANDLE avdc, uint32_t connector);
int HwlAvdc_SetupConnector(HWL_HANDLE avdc, const void* setup);
int HwlAvdc_SetLowPowerState(HWL_HANDLE avdc, uint32_t state);
// The HDMI receiver's entries: hdmi/hwl_hdmi.h; the capture's: capture/hwl_vc.h.
