// The video capture component `HwlVc` (component 20): the chip's two
// capture units, which take a digital video stream from an input source
// (the analogue video decoder, the component/VGA path, the HDMI receiver or
// an external bus) into buffers in video memory and hand the video to an
// overlay or the VBI output to a display.
//
// A handle points at the process's `VcInstance` of the unit: every open of
// a unit in one process returns the same record, and every process sees the
// unit's counts and sharing modes in the chip's shared record. Two locks
// guard the component: the named shared lock (all processes of the chip)
// over the shared record and the process lock over the instance records;
// the shared lock is always taken first.
//
// This header declares the component's entries that are built and the
// services of the component's later operations that the built ones call;
// those are empty steps (fw/hwl_pending.cpp) until they land. Entries that
// board control calls and that are not built yet are declared in
// fw/hwl_pending.h.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Instances --------------------------------------------------------------------------

// Opens the capture types of `name` on its unit with a sharing mode; 0 and
// the handle, *existed 0 when this call initialised the unit and 1 when it
// was open already (in any process).
int HwlVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed);
// Gives back one open of each type the instance holds; 16 while connected.
int HwlVc_Close(HWL_HANDLE handle);
// Connects the unit's video to an overlay (HWL_OVL 13) or its VBI output to
// a display (HWL_DISP 9), and undoes one connection.
int HwlVc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
int HwlVc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
// The unit (0 or 1).
int HwlVc_GetInstanceName(HWL_HANDLE handle, uint32_t* unit);
// The capture block's power handler (the framework's component table):
// request 1 switches the block on, 2 off; any other request answers 2.
int Vc_PMNotifier(HWL_HANDLE handle, uint32_t request);

// ---- Services of the later capture operations (empty steps until built) -----------------

// Stops capture of the types (HWL_VC_VIDEO, _VBI, _ANC) as HwlVc_Stop does,
// under the locks the caller holds; 0, or the stop's failure.
int Vc_StopTypes(VcInstance* instance, uint32_t types);
// The capture interrupt dispatchers of unit 0 and unit 1 (subscribed with
// the process context as their user data).
void Hwl_CallBackFunc0(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);
void Hwl_CallBackFunc1(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);
