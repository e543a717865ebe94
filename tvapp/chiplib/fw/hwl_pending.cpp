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
int Disp_SetIcPictureItem(HwlProcessContext* context, uint32_t ic_index, uint32_t item, uint32_t colour,
                          double level) {
  return steps::step("Disp_SetIcPictureItem", context, ic_index, item, colour, static_cast<float>(level));
}
// A video slot's picture value for its image-correction instance (the
// instance's picture-control record is built with image correction).
int Disp_SetIcPictureValues(HwlProcessContext* context, uint32_t ic_index, uint32_t field, const double* values) {
  const float v[3] = {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2])};
  return steps::step("Disp_SetIcPictureValues", context, ic_index, field, v[0], v[1], v[2]);
}

// ---- Overlay ----
// The overlay's later units, as its instances and connections call them.
int OvlSetPlaneDisplayFormat(OvlSharedBlock* shared, uint32_t name, uint32_t format) {
  return steps::step("OvlSetPlaneDisplayFormat", shared, name, format);
}
int OvlSetSharpness(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t h_level, uint32_t h_fuzz,
                    uint32_t v_level, uint32_t v_fuzz) {
  return steps::step("OvlSetSharpness", handle, shared, name, h_level, h_fuzz, v_level, v_fuzz);
}
int OvlSetDeinterlace(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t mode) {
  return steps::step("OvlSetDeinterlace", handle, shared, name, mode);
}
int Ovl_SetBackgroundColourReg(HwlProcessContext* context, uint32_t name, uint32_t colour, uint32_t converted) {
  return steps::step("Ovl_SetBackgroundColourReg", context, name, colour, converted);
}
int OvlLB_IsEnabled(uint32_t chip, uint32_t name, HWL_HANDLE loopback, uint32_t* enabled) {
  return steps::step("OvlLB_IsEnabled", chip, name, loopback, enabled);
}
int Ovl_EnableOverlay(uint32_t chip, HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t enable) {
  return steps::step("Ovl_EnableOverlay", chip, handle, shared, name, enable);
}
int OvlGetUserOptions(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t* options) {
  return steps::step("OvlGetUserOptions", handle, shared, name, options);
}
int HwlOvl_GetOverlayMode(HWL_HANDLE handle, uint32_t* mode) {
  return steps::step("HwlOvl_GetOverlayMode", handle, mode);
}
int HwlOvl_SaveSettings(HWL_HANDLE handle, uint32_t what, uint32_t use_defaults) {
  return steps::step("HwlOvl_SaveSettings", handle, what, use_defaults);
}
int Ovl_SetPlaneBgEnable(uint32_t chip, uint32_t name, uint32_t enable, uint32_t blank) {
  return steps::step("Ovl_SetPlaneBgEnable", chip, name, enable, blank);
}
int HwlOvl_Enable(HWL_HANDLE handle, uint32_t enable) { return steps::step("HwlOvl_Enable", handle, enable); }
int HwlOvl_Mute(HWL_HANDLE handle, uint32_t mute) { return steps::step("HwlOvl_Mute", handle, mute); }
int HwlOvl_SetZOrder(HWL_HANDLE first, HWL_HANDLE second, HWL_HANDLE third) {
  return steps::step("HwlOvl_SetZOrder", first, second, third);
}
int HwlOvl_GetDstWindow(HWL_HANDLE handle, HWL_RECT* rect) { return steps::step("HwlOvl_GetDstWindow", handle, rect); }
int HwlOvl_SetDstWindow(HWL_HANDLE handle, const HWL_RECT* rect, uint32_t preserve_aspect) {
  return steps::step("HwlOvl_SetDstWindow", handle, rect, preserve_aspect);
}
int HwlOvl_SetCropWindow(HWL_HANDLE handle, uint32_t crop_type, const HWL_RECT* rect) {
  return steps::step("HwlOvl_SetCropWindow", handle, crop_type, rect);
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
int HwlOvl_ScalerCoeffUpdate(HWL_HANDLE ovl, uint32_t a, uint32_t b) {
  return steps::step("HwlOvl_ScalerCoeffUpdate", ovl, a, b);
}
int HwlOvl_SendOption40(HWL_HANDLE ovl, uint32_t value) { return steps::step("HwlOvl_SendOption40", ovl, value); }
int HwlOvl_SetScalerFilter(HWL_HANDLE ovl, uint32_t filter, uint32_t size, const void* data) {
  return steps::step("HwlOvl_SetScalerFilter", ovl, filter, size, data);
}

// ---- Image correction ----
int HwlIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed) {
  return steps::step("HwlIc_Open", handle, context, name, mode, existed);
}
int HwlIc_Close(HWL_HANDLE handle) { return steps::step("HwlIc_Close", handle); }
int HwlIc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  return steps::step("HwlIc_Connect", handle, component, display);
}
int HwlIc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  return steps::step("HwlIc_Disconnect", handle, component, display);
}
int Ic_GetHandleFromIdx(HwlProcessContext* context, uint32_t index, HWL_HANDLE* handle) {
  return steps::step("Ic_GetHandleFromIdx", context, index, handle);
}
int Ic_GetInstanceName(HWL_HANDLE handle, uint32_t* name) { return steps::step("Ic_GetInstanceName", handle, name); }
int Ic_GetDispConnectInfo(HWL_HANDLE handle, uint32_t* connected, uint32_t* display, HWL_HANDLE* display_handle) {
  return steps::step("Ic_GetDispConnectInfo", handle, connected, display, display_handle);
}
int Ic_SetConnect(HWL_HANDLE handle, uint32_t component, uint32_t scaler, HWL_HANDLE overlay, uint32_t overlay_name) {
  return steps::step("Ic_SetConnect", handle, component, scaler, overlay, overlay_name);
}
int Ic_SetDisconnect(HWL_HANDLE handle, uint32_t component) {
  return steps::step("Ic_SetDisconnect", handle, component);
}
int Ic_SetOvlIndex(HwlProcessContext* context, uint32_t ic_name, uint32_t overlay_name, uint32_t attach,
                   uint32_t scaler) {
  return steps::step("Ic_SetOvlIndex", context, ic_name, overlay_name, attach, scaler);
}
int IcByPass_Open(HwlProcessContext* context, HWL_HANDLE display, uint32_t scaler) {
  return steps::step("IcByPass_Open", context, display, scaler);
}
int IcByPass_Close(uint32_t scaler, HwlProcessContext* context) {
  return steps::step("IcByPass_Close", scaler, context);
}
int HwlIc_PcGetPicture(HWL_HANDLE handle, HWL_IC_PC_COLOR_VALUES* record) {
  return steps::step("HwlIc_PcGetPicture", handle, record);
}
int HwlIc_PcSetPicture(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record) {
  return steps::step("HwlIc_PcSetPicture", handle, record);
}
int HwlIc_PcMutePicture(HWL_HANDLE handle, uint32_t mute) { return steps::step("HwlIc_PcMutePicture", handle, mute); }
int Ic_SetColCon(HwlProcessContext* context, uint32_t ic_name, uint32_t mode, uint32_t output_format) {
  return steps::step("Ic_SetColCon", context, ic_name, mode, output_format);
}
int Ic_SetDestinationSpace(HwlProcessContext* context, uint32_t ic_name, uint32_t space) {
  return steps::step("Ic_SetDestinationSpace", context, ic_name, space);
}
int Ic_ConvertColour(HwlProcessContext* context, uint32_t ic_name, const uint16_t* colour_in, uint16_t* colour_out,
                     uint32_t flag) {
  return steps::step("Ic_ConvertColour", context, ic_name, colour_in, colour_out, flag);
}
int Ic_SetColorConvertorForOvl(HWL_HANDLE handle, uint32_t set) {
  return steps::step("Ic_SetColorConvertorForOvl", handle, set);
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
int IccCe_SetConnect(HWL_HANDLE ce, HWL_HANDLE si, uint32_t component) {
  return steps::step("IccCe_SetConnect", ce, si, component);
}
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
int tspfInitPVRFeedFilter(void* filter, void* pvr) { return steps::step("tspfInitPVRFeedFilter", filter, pvr); }
int tspfConnectPIDFilterToPVR(void* filter, void* pvr, uint32_t connect) {
  return steps::step("tspfConnectPIDFilterToPVR", filter, pvr, connect);
}
int tspfCapturePIDFilterData(HWL_HANDLE filter) { return steps::step("tspfCapturePIDFilterData", filter); }
int tspfSetPVRTsOutput(void* pvr, HWL_HANDLE tspi, uint32_t connect) {
  return steps::step("tspfSetPVRTsOutput", pvr, tspi, connect);
}
int tspfPVRCatalogue(void* pvr, void* callback) { return steps::step("tspfPVRCatalogue", pvr, callback); }

// ---- Video capture, analogue video decoding and HDMI input ----
int HwlAvdc_GetCombFilter(HWL_HANDLE avdc, uint32_t* value) {
  return steps::step("HwlAvdc_GetCombFilter", avdc, value);
}
int HwlAvdc_GetSignal2Noise(HWL_HANDLE avdc, uint32_t* value) {
  return steps::step("HwlAvdc_GetSignal2Noise", avdc, value);
}
int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c, uint32_t colour) {
  return steps::step("HwlAvdc_SetBlueSwitchMode", avdc, a, b, c, colour);
}
int HwlAvdc_SetConfig(HWL_HANDLE avdc, uint32_t item, uint32_t value) {
  return steps::step("HwlAvdc_SetConfig", avdc, item, value);
}

// ---- The analogue decoder's decoding engine ----
