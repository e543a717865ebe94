// Empty steps for the services that chip open and close call, and for the
// chip components' entries that board control calls, until they are built
// (see hwl_pending.h). Each records its call in the journal of empty steps
// and answers what a test scripted, else 0.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/disp_output.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/display/disp_picture.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"



// ---- Front end and transport-stream input ----
int HwlFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlFe_Open", handle, context, name, mode, exists);
}
int HwlFe_Close(HWL_HANDLE fe) { return steps::step("HwlFe_Close", fe); }
int HwlFe_Init(HWL_HANDLE fe) { return steps::step("HwlFe_Init", fe); }
int HwlFe_Connect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target, uint32_t demodulation) {
  return steps::step("HwlFe_Connect", fe, type, target, demodulation);
}
int HwlFe_Disconnect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target) {
  return steps::step("HwlFe_Disconnect", fe, type, target);
}
int HwlFe_Acquire(HWL_HANDLE fe, uint32_t frequency_khz) { return steps::step("HwlFe_Acquire", fe, frequency_khz); }
int HwlFe_Start(HWL_HANDLE fe) { return steps::step("HwlFe_Start", fe); }
int HwlFe_Stop(HWL_HANDLE fe) { return steps::step("HwlFe_Stop", fe); }
int HwlFe_GetStatus(HWL_HANDLE fe, uint32_t kind, void* record) {
  return steps::step("HwlFe_GetStatus", fe, kind, record);
}
int HwlFe_GetExtendedStatus(HWL_HANDLE fe, uint32_t kind, uint32_t size, void* record) {
  return steps::step("HwlFe_GetExtendedStatus", fe, kind, size, record);
}
int HwlFe_GetPowerResetControl(HWL_HANDLE fe, void* record) {
  return steps::step("HwlFe_GetPowerResetControl", fe, record);
}
int HwlFe_SetPowerResetControl(HWL_HANDLE fe, const void* record) {
  return steps::step("HwlFe_SetPowerResetControl", fe, record);
}
int HwlFe_SetCallbackFreq(HWL_HANDLE fe, uint32_t period) { return steps::step("HwlFe_SetCallbackFreq", fe, period); }
int HwlFe_SetConfigCallback(HWL_HANDLE fe, uint32_t event_mask, HwlFeConfigCallback callback, void* user) {
  return steps::step("HwlFe_SetConfigCallback", fe, event_mask, callback, user);
}

// ---- Display ----
// The display's own steps of its later work (the output path's set-up,
// colour conversion, blending) and its entries for
// the other components.
int Disp_SetOutputPathDefault(DispInstance* instance) { return steps::step("Disp_SetOutputPathDefault", instance); }
int Disp_SetupOutputPath(DispInstance* instance) { return steps::step("Disp_SetupOutputPath", instance); }

// ---- Overlay ----
// The overlay's later units, as its instances and connections call them.
int OvlSetPlaneDisplayFormat(OvlSharedBlock* shared, uint32_t name, uint32_t format) {
  return steps::step("OvlSetPlaneDisplayFormat", shared, name, format);
}
int OvlLB_IsEnabled(uint32_t chip, uint32_t name, HWL_HANDLE loopback, uint32_t* enabled) {
  return steps::step("OvlLB_IsEnabled", chip, name, loopback, enabled);
}
int Ovl_EnableOverlay(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t enable) {
  return steps::step("Ovl_EnableOverlay", chip, handle, shared, name, enable);
}
int Ovl_IsOverlayEnabled(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* enabled) {
  return steps::step("Ovl_IsOverlayEnabled", chip, handle, shared, name, enabled);
}
int HwlOvl_SaveSettings(HWL_HANDLE handle, uint32_t what, uint32_t use_defaults) {
  return steps::step("HwlOvl_SaveSettings", handle, what, use_defaults);
}
int HwlOvl_LBOpen(HWL_HANDLE handle, HWL_HANDLE* loopback) { return steps::step("HwlOvl_LBOpen", handle, loopback); }
int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, OvlLBBuffer* buffer) {
  return steps::step("HwlOvl_LBGetBuffer", loopback, buffer);
}
int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer) {
  return steps::step("HwlOvl_LBSetBuffer", loopback, buffer);
}
int HwlOvl_HEEReset(HWL_HANDLE ovl) { return steps::step("HwlOvl_HEEReset", ovl); }
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on) { return steps::step("HwlOvl_HEESetEnable", ovl, on); }
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode) { return steps::step("HwlOvl_HEESetMode", ovl, mode); }

// ---- Image correction ----
// Dynamic contrast of an instance, switched by the bypass open.
int Ic_DcEnable(HwlProcessContext* context, IcInstance* instance, uint32_t enable) {
  return steps::step("Ic_DcEnable", context, instance, enable);
}
int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE handle, IcHistogramAnalysis* analysis) {
  return steps::step("DbgIc_DcGetHistogramAnalysis", handle, analysis);
}

// ---- Audio ----
int Stc_IsClockSourceSelected(uint32_t source, uint32_t select, uint32_t chip) {
  return steps::step("Stc_IsClockSourceSelected", source, select, chip);
}
// ---- The transport-stream processor's units ----
int tspfInitSectionFilter(void* filter, uint32_t slot) { return steps::step("tspfInitSectionFilter", filter, slot); }
int tspfStopPSIFilter(void* filter) { return steps::step("tspfStopPSIFilter", filter); }
int tspfInitPidFilter(void* filter, uint32_t pipe, uint32_t slot) {
  return steps::step("tspfInitPidFilter", filter, pipe, slot);
}
int tspfStopPIDFilter(void* filter) { return steps::step("tspfStopPIDFilter", filter); }
int tspfResetPvr(void* pvr, uint32_t slot) { return steps::step("tspfResetPvr", pvr, slot); }
int tspfSetPIDFilterDestination(void* filter, HWL_HANDLE handle, uint32_t type, HWL_HANDLE party, uint32_t connect,
                                uint32_t sub_kind) {
  return steps::step("tspfSetPIDFilterDestination", filter, handle, type, party, connect, sub_kind);
}
int tspfSetPSIFilterDestination(void* filter, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t sub_kind) {
  return steps::step("tspfSetPSIFilterDestination", filter, type, party, connect, sub_kind);
}
int tspfSetPVRDestination(void* pvr, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t option) {
  return steps::step("tspfSetPVRDestination", pvr, type, party, connect, option);
}
int tspfSetPIDFilterOutput(void* filter, uint32_t kind) { return steps::step("tspfSetPIDFilterOutput", filter, kind); }
int tspfSetPSIFilterOutput(void* filter, uint32_t kind) { return steps::step("tspfSetPSIFilterOutput", filter, kind); }
int tspfInitPVRFeedFilter(void* filter, void* pvr) { return steps::step("tspfInitPVRFeedFilter", filter, pvr); }
int tspfConnectPIDFilterToPVR(void* filter, void* pvr, uint32_t connect) {
  return steps::step("tspfConnectPIDFilterToPVR", filter, pvr, connect);
}
int tspfAttachCheckpoint(void* filter, void* checkpoint, uint32_t attach) {
  return steps::step("tspfAttachCheckpoint", filter, checkpoint, attach);
}
int tspfTakeFixedPSFilter(void* pipe, uint32_t slot) { return steps::step("tspfTakeFixedPSFilter", pipe, slot); }
int tspfRemoveFixedPSFilter(void* pipe, uint32_t slot) {
  return steps::step("tspfRemoveFixedPSFilter", pipe, slot);
}
int tspfReevaluateDescrambling(void* filter, uint32_t pid) {
  return steps::step("tspfReevaluateDescrambling", filter, pid);
}

// ---- The analogue decoder's decoding engine ----
