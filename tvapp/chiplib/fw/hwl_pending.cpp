// Empty steps for the services that chip open and close call, and for the
// chip components' entries that board control calls, until they are built
// (see hwl_pending.h). Each records its call in the journal of empty steps
// and answers what a test scripted, else 0.
#include "tvapp/chiplib/fw/hwl_pending.h"

#include "platform/steps/step_journal.h"

int FwAfo_IntoFifo(HwlProcessContext* context) { return steps::step("FwAfo_IntoFifo", context); }
int FwPll_SetDefaultAudioClocks(HwlProcessContext* context) {
  return steps::step("FwPll_SetDefaultAudioClocks", context);
}

int FwThrottleProcedureStop(HwlProcessContext* context, void* pipe) {
  return steps::step("FwThrottleProcedureStop", context, pipe);
}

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
int HwlTspi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlTspi_Open", handle, context, name, mode, exists);
}
int HwlTspi_Close(HWL_HANDLE tspi) { return steps::step("HwlTspi_Close", tspi); }

// ---- Display ----
int HwlDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlDisp_Open", handle, context, name, mode);
}
int HwlDisp_SetGammaLUT(HWL_HANDLE disp, uint32_t kind, const void* table, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
  return steps::step("HwlDisp_SetGammaLUT", disp, kind, table, a, b, c, d, e, f);
}

// ---- Overlay and image correction ----
int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE ic, void* analysis) {
  return steps::step("DbgIc_DcGetHistogramAnalysis", ic, analysis);
}
int HwlIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlIc_Open", handle, context, name, mode, exists);
}
int HwlIc_Close(HWL_HANDLE ic) { return steps::step("HwlIc_Close", ic); }
int HwlIc_PcMutePicture(HWL_HANDLE ic, uint32_t on) { return steps::step("HwlIc_PcMutePicture", ic, on); }
int HwlIc_PcSetPicture(HWL_HANDLE ic, const void* picture) { return steps::step("HwlIc_PcSetPicture", ic, picture); }
int HwlOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlOvl_Open", handle, context, name, mode);
}
int HwlOvl_Enable(HWL_HANDLE ovl, uint32_t on) { return steps::step("HwlOvl_Enable", ovl, on); }
int HwlOvl_GetDstWindow(HWL_HANDLE ovl, HWL_RECT* rect) { return steps::step("HwlOvl_GetDstWindow", ovl, rect); }
int HwlOvl_SetDstWindow(HWL_HANDLE ovl, const HWL_RECT* rect, uint32_t flags) {
  return steps::step("HwlOvl_SetDstWindow", ovl, rect, flags);
}
int HwlOvl_SetCropWindow(HWL_HANDLE ovl, uint32_t kind, HWL_RECT rect) {
  return steps::step("HwlOvl_SetCropWindow", ovl, kind, rect);
}
int HwlOvl_HEEReset(HWL_HANDLE ovl) { return steps::step("HwlOvl_HEEReset", ovl); }
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on) { return steps::step("HwlOvl_HEESetEnable", ovl, on); }
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode) { return steps::step("HwlOvl_HEESetMode", ovl, mode); }
int HwlOvl_LBOpen(HWL_HANDLE ovl, HWL_HANDLE* loopback) { return steps::step("HwlOvl_LBOpen", ovl, loopback); }
int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, void* settings, uint32_t a, uint32_t b) {
  return steps::step("HwlOvl_LBGetBuffer", loopback, settings, a, b);
}
int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const void* settings) {
  return steps::step("HwlOvl_LBSetBuffer", loopback, settings);
}
int HwlOvl_ScalerCoeffUpdate(HWL_HANDLE ovl, uint32_t a, uint32_t b) {
  return steps::step("HwlOvl_ScalerCoeffUpdate", ovl, a, b);
}
int HwlOvl_SendOption40(HWL_HANDLE ovl, uint32_t value) { return steps::step("HwlOvl_SendOption40", ovl, value); }
int HwlOvl_SetScalerFilter(HWL_HANDLE ovl, uint32_t filter, uint32_t size, const void* data) {
  return steps::step("HwlOvl_SetScalerFilter", ovl, filter, size, data);
}

// ---- Audio ----
int HwlAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlAm_Open", handle, context, name, mode);
}
int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlApr_Open", handle, context, name, mode);
}
int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlAdc_Open", handle, context, name, mode);
}
int HwlAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlAadc_Open", handle, context, name, mode);
}
int HwlSPDIF_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode) {
  return steps::step("HwlSPDIF_Open", handle, context, name, mode);
}
int HwlAm_SetVolume(HWL_HANDLE am, uint32_t channels, uint32_t level) {
  return steps::step("HwlAm_SetVolume", am, channels, level);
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
int HwlI2SO_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlI2SO_Open", handle, context, name, mode, exists);
}
int HwlI2SO_Close(HWL_HANDLE i2so) { return steps::step("HwlI2SO_Close", i2so); }

// ---- Sound demodulator engine: BTSC pilot and SAP detection ----
void Adec_BtscApplyOutputMode(AdecEngine* engine) { steps::step("Adec_BtscApplyOutputMode", engine); }

// ---- Video capture, analogue video decoding and HDMI input ----
int HwlAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlAvdc_Open", handle, context, name, mode, exists);
}
int HwlAvdc_Close(HWL_HANDLE avdc) { return steps::step("HwlAvdc_Close", avdc); }
int HwlAvdc_Start(HWL_HANDLE avdc) { return steps::step("HwlAvdc_Start", avdc); }
int HwlAvdc_Stop(HWL_HANDLE avdc) { return steps::step("HwlAvdc_Stop", avdc); }
int HwlAvdc_GetAgcMode(HWL_HANDLE avdc, uint32_t* mode) { return steps::step("HwlAvdc_GetAgcMode", avdc, mode); }
int HwlAvdc_SetAgcMode(HWL_HANDLE avdc, uint32_t mode) { return steps::step("HwlAvdc_SetAgcMode", avdc, mode); }
int HwlAvdc_MonitorControl(HWL_HANDLE avdc, uint32_t control) {
  return steps::step("HwlAvdc_MonitorControl", avdc, control);
}
int HwlAvdc_GetCombFilter(HWL_HANDLE avdc, uint32_t* value) {
  return steps::step("HwlAvdc_GetCombFilter", avdc, value);
}
int HwlAvdc_GetCombBuffer(HWL_HANDLE avdc, uint32_t* a, uint32_t* b, uint32_t* c) {
  return steps::step("HwlAvdc_GetCombBuffer", avdc, a, b, c);
}
int HwlAvdc_SetCombBuffer(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c) {
  return steps::step("HwlAvdc_SetCombBuffer", avdc, a, b, c);
}
int HwlAvdc_GetSignalStatusExt(HWL_HANDLE avdc, uint32_t kind, uint32_t* status) {
  return steps::step("HwlAvdc_GetSignalStatusExt", avdc, kind, status);
}
int HwlAvdc_GetStandardEx(HWL_HANDLE avdc, uint32_t* standard) {
  return steps::step("HwlAvdc_GetStandardEx", avdc, standard);
}
int HwlAvdc_SetStandardEx(HWL_HANDLE avdc, uint32_t standard) {
  return steps::step("HwlAvdc_SetStandardEx", avdc, standard);
}
int HwlAvdc_SetStandardHtotal(HWL_HANDLE avdc, const uint32_t* record) {
  return steps::step("HwlAvdc_SetStandardHtotal", avdc, record);
}
int HwlAvdc_InstallCallback(HWL_HANDLE avdc, HwlAvdcCallback callback, void* cookie) {
  return steps::step("HwlAvdc_InstallCallback", avdc, callback, cookie);
}
int HwlAvdc_CallbackEvents(HWL_HANDLE avdc, uint32_t event_mask, uint32_t a, uint32_t b) {
  return steps::step("HwlAvdc_CallbackEvents", avdc, event_mask, a, b);
}
int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c, uint32_t colour) {
  return steps::step("HwlAvdc_SetBlueSwitchMode", avdc, a, b, c, colour);
}
int HwlAvdc_SetConfig(HWL_HANDLE avdc, uint32_t item, uint32_t value) {
  return steps::step("HwlAvdc_SetConfig", avdc, item, value);
}
int HwlAvdc_SetConnector(HWL_HANDLE avdc, uint32_t connector) {
  return steps::step("HwlAvdc_SetConnector", avdc, connector);
}
int HwlAvdc_SetupConnector(HWL_HANDLE avdc, const void* setup) {
  return steps::step("HwlAvdc_SetupConnector", avdc, setup);
}
int HwlAvdc_SetLowPowerState(HWL_HANDLE avdc, uint32_t state) {
  return steps::step("HwlAvdc_SetLowPowerState", avdc, state);
}
int HwlHdmi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlHdmi_Open", handle, context, name, mode, exists);
}
int HwlHdmi_Close(HWL_HANDLE hdmi) { return steps::step("HwlHdmi_Close", hdmi); }
int HwlHdmi_Start(HWL_HANDLE hdmi) { return steps::step("HwlHdmi_Start", hdmi); }
int HwlHdmi_Stop(HWL_HANDLE hdmi) { return steps::step("HwlHdmi_Stop", hdmi); }
int HwlHdmi_SetPort(HWL_HANDLE hdmi, uint32_t port) { return steps::step("HwlHdmi_SetPort", hdmi, port); }
int HwlHdmi_EnableOutput(HWL_HANDLE hdmi, uint32_t outputs, uint32_t enable) {
  return steps::step("HwlHdmi_EnableOutput", hdmi, outputs, enable);
}
int HwlHdmi_InfoNotify(HWL_HANDLE hdmi, HwlHdmiInfoCallback callback, void* cookie, uint32_t event_mask, int32_t selector) {
  return steps::step("HwlHdmi_InfoNotify", hdmi, callback, cookie, event_mask, selector);
}
int HwlHdmi_Unmute(HWL_HANDLE hdmi, uint32_t value) { return steps::step("HwlHdmi_Unmute", hdmi, value); }
int Hdmi_UpdateInfo(HWL_HANDLE hdmi, uint32_t kind, void* report) {
  return steps::step("Hdmi_UpdateInfo", hdmi, kind, report);
}
int HwlVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  return steps::step("HwlVc_Open", handle, context, name, mode, exists);
}
int HwlVc_Close(HWL_HANDLE vc) { return steps::step("HwlVc_Close", vc); }
int HwlVc_Start(HWL_HANDLE vc, uint32_t mode) { return steps::step("HwlVc_Start", vc, mode); }
int HwlVc_Stop(HWL_HANDLE vc, uint32_t mode) { return steps::step("HwlVc_Stop", vc, mode); }
int HwlVc_Pause(HWL_HANDLE vc, uint32_t mode) { return steps::step("HwlVc_Pause", vc, mode); }
int HwlVc_Resume(HWL_HANDLE vc, uint32_t mode) { return steps::step("HwlVc_Resume", vc, mode); }
int HwlVc_GetVideoBuffers(HWL_HANDLE vc, uint32_t* offsets, uint32_t* count, uint32_t* stride) {
  return steps::step("HwlVc_GetVideoBuffers", vc, offsets, count, stride);
}
int HwlVc_SetVideoRectangle(HWL_HANDLE vc, HWL_RECT rect) { return steps::step("HwlVc_SetVideoRectangle", vc, rect); }
int HwlVc_GetVideoRectangle(HWL_HANDLE vc, HWL_RECT* rect) { return steps::step("HwlVc_GetVideoRectangle", vc, rect); }
int HwlVc_SetVGAPhaseDetectMode(HWL_HANDLE vc, uint32_t mode, uint32_t a) {
  return steps::step("HwlVc_SetVGAPhaseDetectMode", vc, mode, a);
}
int HwlVc_SetPhaseAdjust(HWL_HANDLE vc, uint32_t phase, uint32_t apply) {
  return steps::step("HwlVc_SetPhaseAdjust", vc, phase, apply);
}
