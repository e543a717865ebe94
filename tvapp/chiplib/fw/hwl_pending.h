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

#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/gfx/hwl_gfx.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_state.h"  // the overlay's records and OvlHki_SendReceive
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"

struct HwlProcessContext;

// The audio FIFO defaults and the default audio clocks that chip open sets
// up, and the audio FIFOs' data streams (built in fw_audio.cpp).
#include "tvapp/chiplib/fw/fw_audio.h"

// ---- The stream interface and the transport-stream processor's pipes ----
// (what the stream-interface FIFO throttling asks of them)

// The stream interface's entries that the FIFO throttling calls
// (HwlSi_GetBufferType, HwlSi_GetBufferChain, HwlSi_IsActive,
// HwlSi_GetFifoDepth, Si_EnableThrottling): transport/si/hwl_si.h.
// The pipe's data source and its throttling (Tspf_GetPipeDataSource,
// Tspf_SetThrottleOption): transport/tspf/hwl_tspf.h.

// ---- What the stream interface asks of its parties and of its conversion ----
//
// The party components' connect steps (the video decoder's, the
// mixer's and the cipher engine's are their own, transport/vdc/hwl_vdc.h,
// audio/am.h and transport/ce/hwl_ce.h): the audio decoder, processor and
// post-processing record the stream interface (component 14) they are
// connected to or disconnected from. The audio decoder's (AdcSetConnect):
// audio/adc.h.
// The audio processor's and the post-processing's links (ApSetConnect,
// Apr_Connect): audio/ap.h and audio/apr.h.

// ---- Records shared by the components ----------------------------------------------

// HWL_RECT: hwl_context.h.

// ---- Front end and transport-stream input --------------------------------------------

// The front end (HwlFe_*): frontend/fe/hwl_fe.h.
// The TS input (HwlTspi_Open, HwlTspi_Close): transport/tspi/hwl_tspi.h.

// ---- Display, overlay, image correction and graphics engine -----------------------------
//
// Their entries are declared by the components' own headers
// (display/hwl_disp.h, overlay/hwl_ovl.h, ic/hwl_ic.h, gfx/hwl_gfx.h); those
// not built yet are empty steps here. Board control also calls these
// overlay entries (its scaler-coefficient update, option 40 and filter
// loads are HwlOvl_SelectScalerCoeff, HwlOvl_SetGameMode and
// HwlOvl_SetScalerCoeff, overlay/ovl_api.h):

int HwlOvl_HEEReset(HWL_HANDLE ovl);
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on);
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode);

// ---- Audio ------------------------------------------------------------------------------

// The compressed-audio decoder's entries (HwlAdc_*, Adc_GetInstanceName): audio/adc.h.
// The post-processing's entries (HwlApr_*): audio/apr.h.
// The post-processing's BBE setter, not built yet: record {on, 1, level 1,
// level 2}.
int HwlApr_SetBBE(HWL_HANDLE handle, const int32_t* record);

// What audio routing and the I2S input ask of the components and services
// not built yet. Each name query writes the handle's instance name (0 until
// a test scripts another) and answers 0, 3 for an invalid handle or 7 for a
// null out.
// The audio processor's name query: audio/ap.h. The mixer's name query and source link: audio/am.h.
// The stream interface's source link and stream-buffer index
// (Si_SourceConnect, Si_SourceDisconnect, Si_GetStreamBufferIndexFromHandle):
// transport/si/hwl_si.h.

// ---- What the transport-stream processor asks of its own units ----
// (the stream interface's entries it calls: transport/si/hwl_si.h)
// (The store's units: a pipe's register map and close reset, tspfInitPipe,
// the section filters' and the PVR and substitution units:
// transport/tspf/tspf_internal.h; the PID filters' units:
// transport/tspf/tspf_pid.h.)

// ---- Video capture, analogue video decoding and HDMI input ---------------------------------

// The analogue decoder's entries: avdc/hwl_avdc.h, its internal calls
// avdc/avdc_state.h.
// The HDMI receiver's entries: hdmi/hwl_hdmi.h; the capture's: capture/hwl_vc.h.
