// Empty steps for the services that chip open and close call, and for the
// chip components' entries that board control calls, until they are built
// (see hwl_pending.h). Each records its call in the journal of empty steps
// and answers what a test scripted, else 0.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/display/disp_output.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/display/disp_picture.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"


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
int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlApr_Open", handle, context, name, mode);
}
int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlAdc_Open", handle, context, name, mode);
}
int HwlApr_GetSrsTruVolume(HWL_HANDLE apr, void* record) { return steps::step("HwlApr_GetSrsTruVolume", apr, record); }
int HwlApr_SetSrsTruVolume(HWL_HANDLE apr, const void* record) {
  return steps::step("HwlApr_SetSrsTruVolume", apr, record);
}
int HwlApr_GetSrsVirtualization(HWL_HANDLE apr, void* record) {
  return steps::step("HwlApr_GetSrsVirtualization", apr, record);
}
int HwlApr_SetSrsVirtualization(HWL_HANDLE apr, const void* record) {
  return steps::step("HwlApr_SetSrsVirtualization", apr, record);
}
int HwlApr_SetSrsDefinition(HWL_HANDLE apr, const void* record) {
  return steps::step("HwlApr_SetSrsDefinition", apr, record);
}
int HwlApr_SetBBE(HWL_HANDLE apr, const void* record) { return steps::step("HwlApr_SetBBE", apr, record); }
int HwlApr_SetEqualizer(HWL_HANDLE apr, const void* record) { return steps::step("HwlApr_SetEqualizer", apr, record); }
int HwlApr_SetNormalization(HWL_HANDLE apr, const void* record) {
  return steps::step("HwlApr_SetNormalization", apr, record);
}
int HwlApr_SetTLV(HWL_HANDLE apr, const void* record) { return steps::step("HwlApr_SetTLV", apr, record); }
// Name queries: the name word is cleared first, so that an unscripted call
// answers name 0.
// The owner of an analogue-to-digital converter: claim (acquire 1) or
// release for a component.
int Adc_GetInstanceName(HWL_HANDLE adc, uint32_t* name) {
  if (name) *name = 0;
  return steps::step("Adc_GetInstanceName", adc, name);
}
int Ap_GetInstanceName(HWL_HANDLE ap, uint32_t* name) {
  if (name) *name = 0;
  return steps::step("Ap_GetInstanceName", ap, name);
}

// ---- The stream interface's parties and conversion ----
int AdcSetConnect(HWL_HANDLE adc, HWL_HANDLE si, uint32_t component, uint32_t connect, uint32_t* fifo_index) {
  if (fifo_index) *fifo_index = 4;
  return steps::step("AdcSetConnect", adc, si, component, connect, fifo_index);
}
int ApSetConnect(HWL_HANDLE ap, uint32_t component, uint32_t connect) {
  return steps::step("ApSetConnect", ap, component, connect);
}
int Apr_Connect(HWL_HANDLE apr, HWL_HANDLE si, uint32_t component, uint32_t connect) {
  return steps::step("Apr_Connect", apr, si, component, connect);
}

// ---- The transport-stream processor's units ----
int tspfResetPvr(void* pvr, uint32_t slot) { return steps::step("tspfResetPvr", pvr, slot); }
int tspfSetPVRDestination(void* pvr, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t option) {
  return steps::step("tspfSetPVRDestination", pvr, type, party, connect, option);
}
int tspfInitPVRFeedFilter(void* filter, void* pvr) { return steps::step("tspfInitPVRFeedFilter", filter, pvr); }
int tspfConnectPIDFilterToPVR(void* filter, void* pvr, uint32_t connect) {
  return steps::step("tspfConnectPIDFilterToPVR", filter, pvr, connect);
}
int tspfCapturePIDFilterData(HWL_HANDLE filter) { return steps::step("tspfCapturePIDFilterData", filter); }

// ---- The analogue decoder's decoding engine ----
