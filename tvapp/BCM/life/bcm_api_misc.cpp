// The board API's remaining entries: analogue audio, DPMS, frame-rate
// conversion (none), firmware version and flash variables, picture mute,
// the video-mode, auxiliary and loop-back words, white balance, ADC
// calibration, SRS, the capture handle and the anamorphic scaling.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/picture/bcm_calibration.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/audio/bcm_sound.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/ic_state.h"

namespace {

constexpr const char* kSerialNumber = "3QR.61.22.04";  // the set's firmware version
constexpr uint32_t kVersionChars = 103;
constexpr uint32_t kPictureMuteColour = 16;  // the picture record's flag word for the mute colour
constexpr uint32_t kColorTempGains = 8;
constexpr uint32_t kColorTempOffsets = 9;

uint32_t g_video_mode = 0;
uint32_t g_aux_mode = 0;
uint32_t g_loopback = 0;

int32_t main_color_temp_preset() {
  int32_t preset = 0;
  bcm_path_storage_Get(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, &preset);
  return preset;
}

}  // namespace

int32_t BCM_SetAnalogAudioMode(uint32_t, uint32_t) {
  BCM_ENTRY_TRACE();
  return BCM_SUCCESS;
}

int32_t BCM_SetAnalogAudioStandard(uint32_t, uint32_t) {
  BCM_ENTRY_TRACE();
  return BCM_SUCCESS;
}

int32_t BCM_GetAnalogAudioInfo(uint32_t, uint32_t* record3) {
  BCM_ENTRY_TRACE();
  if (record3) std::memset(record3, 0, 3 * sizeof *record3);
  return BCM_SUCCESS;
}

int32_t BCM_SetDPMS(uint32_t on) {
  BCM_ENTRY_TRACE();
  BCM_SetProperty(KOVA_SYS_PROP_DPMS_ENABLED, static_cast<int32_t>(on));
  bcm_sbm_Request(SBM_REQ_SET_DPMS, static_cast<uint8_t>(on));
  return BCM_SUCCESS;
}

int32_t BCM_GetDPMS(uint32_t* on) {
  BCM_ENTRY_TRACE();
  int32_t stored = 0;
  if (on) *on = 0;
  BCM_GetProperty(KOVA_SYS_PROP_DPMS_ENABLED, &stored);
  if (on) *on = static_cast<uint32_t>(stored);
  uint8_t controller = 0;
  if (bcm_sbm_RequestRead(SBM_REQ_GET_DPMS, &controller) && controller != static_cast<uint8_t>(stored))
    bcm_sbm_Request(SBM_REQ_SET_DPMS, static_cast<uint8_t>(stored));
  return BCM_SUCCESS;
}

#define BCM_FRC_ENTRY(name, ...) \
  int32_t name(__VA_ARGS__) {    \
    BCM_ENTRY_TRACE();           \
    return BCM_ERR_INVALID;      \
  }
BCM_FRC_ENTRY(BCM_SetFrcMode, uint32_t)
BCM_FRC_ENTRY(BCM_GetFrcMode, uint32_t*)
BCM_FRC_ENTRY(BCM_SetFrcStrength, uint32_t)
BCM_FRC_ENTRY(BCM_GetFrcStrength, uint32_t*)
BCM_FRC_ENTRY(BCM_EnableFrcDemo, uint32_t)
BCM_FRC_ENTRY(BCM_GetFrcDemoStatus, uint32_t*)
BCM_FRC_ENTRY(BCM_SetFrcOsdRegion, const HWL_RECT*)
BCM_FRC_ENTRY(BCM_SetFrcPipPopRegion, const HWL_RECT*)
BCM_FRC_ENTRY(BCM_EnableFrcPipPopRegion, uint32_t)
BCM_FRC_ENTRY(BCM_GetFrcFirmwareVersion, char*)
BCM_FRC_ENTRY(BCM_UpdateGetConfigParams, void*)
#undef BCM_FRC_ENTRY

int32_t BCM_GetFirmwareVersion(char* text) {
  BCM_ENTRY_TRACE();
  char buffer[kVersionChars + 1 + 8 + 6 + 16] = "";
  if (bcm_sysinfo_Get("version", buffer, kVersionChars + 1) != 0 || std::strlen(buffer) < 2) std::strcpy(buffer, "\n");
  uint8_t version = 0;
  size_t n = std::strlen(buffer);
  if (bcm_sbm_RequestRead(SBM_REQ_GET_VERSION, &version))
    n += static_cast<size_t>(std::snprintf(buffer + n, sizeof buffer - n, ".T%02d.%02d", version >> 4, version & 0x0F));
  std::snprintf(buffer + n, sizeof buffer - n, "\nS/N: %s", kSerialNumber);
  if (text) std::sprintf(text, "Version: %s", buffer);
  bcm_dbg_Print(BCM_DBG_INFO, "FirmwareVersion =[%s]", text ? text : buffer);
  return BCM_SUCCESS;
}

int32_t BCM_GetVersionWord(uint32_t* value) {
  char text[8] = "";
  if (bcm_sysinfo_Get("VER0", text, sizeof text) != 0) return BCM_ERR_INVALID;
  unsigned long word = 0;
  std::sscanf(text, "0x%lx", &word);
  if (value) *value = static_cast<uint32_t>(word);
  return BCM_SUCCESS;
}

int32_t BCM_SetSysInfo(const char* name, const char* value) {
  BCM_ENTRY_TRACE();
  return bcm_sysinfo_Set(name, value);
}

int32_t BCM_GetSysInfo(const char* name, char* buffer, uint32_t size) {
  BCM_ENTRY_TRACE();
  return bcm_sysinfo_Get(name, buffer, size);
}

void BCM_MutePicture(uint32_t red, uint32_t green, uint32_t blue) {
  HWL_HANDLE ic = nullptr;
  uint32_t existed = 0;
  if (HwlIc_Open(&ic, bcm_GetHwlContext(), HWL_PRI_IC1, 0, &existed) != 0) return;
  if (!existed) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "IC1 has not been initalized\n");
  } else {
    HwlIc_PcMutePicture(ic, 1);
    HWL_IC_PC_COLOR_VALUES picture{};
    picture.ePictureControl = kPictureMuteColour;
    picture.backgroundColour[0] = static_cast<uint8_t>(red);
    picture.backgroundColour[1] = static_cast<uint8_t>(green);
    picture.backgroundColour[2] = static_cast<uint8_t>(blue);
    HwlIc_PcSetPicture(ic, &picture);
  }
  HwlIc_Close(ic);
}

int32_t BCM_SetVideoModeFlag(uint32_t value) {
  g_video_mode = value;
  bcm_video_SetVideoModeFlag(static_cast<int32_t>(value), false);
  int32_t source = -1;
  uint32_t input = 0;
  sources_GetSource(0, &source, &input);
  InputConfig config{};
  VideoSignalInfo info{};
  if (source < 0 || sources_GetInputConfig(source, &config) != 0) return BCM_SUCCESS;
  sources_GetCachedInputVideoSignalInfo(0, &info);
  const bool hd_input = config.InputKind == 5 || config.InputKind == 6;
  if (hd_input && info.VideoWindow.width == 1920 &&
      (info.VideoWindow.height == 540 || info.VideoWindow.height == 544)) {
    bcm_video_SetVideoModeFlag(static_cast<int32_t>(value), true);
    bcm_video_apply_LB(0);
    bcm_video_SetVideoModeFlag(static_cast<int32_t>(value), false);
  }
  return BCM_SUCCESS;
}

int32_t BCM_GetVideoModeFlag(uint32_t* value) {
  if (value) *value = g_video_mode;
  return BCM_SUCCESS;
}

int32_t BCM_SetAuxMode(uint32_t value) {
  g_aux_mode = value;
  return BCM_SUCCESS;
}

int32_t BCM_GetAuxMode(uint32_t* value) {
  if (value) *value = g_aux_mode;
  return BCM_SUCCESS;
}

int32_t BCM_SetLoopbackState(uint32_t value) {
  g_loopback = value;
  bcm_video_SetLoopbackState(static_cast<int32_t>(value));
  return BCM_SUCCESS;
}

int32_t BCM_SetWhiteBalance(const int32_t* values6) {
  const int32_t preset = main_color_temp_preset();
  bcm_factory_set_white_balance(0, static_cast<uint32_t>(preset), values6);
  const int32_t word = static_cast<int32_t>(static_cast<uint32_t>(preset) << 24 | 0x808080u);
  bcm_video_ApplyColorTemp(0, kColorTempGains, word);
  bcm_video_ApplyColorTemp(0, kColorTempOffsets, word);
  return BCM_SUCCESS;
}

int32_t BCM_GetWhiteBalance(int32_t* values6) {
  bcm_factory_get_white_balance(0, static_cast<uint32_t>(main_color_temp_preset()), values6);
  return BCM_SUCCESS;
}

int32_t BCM_SetAdcCalibration(uint32_t, const int32_t* values6) {
  bcm_factory_set_adc(4, values6);
  return BCM_SUCCESS;
}

int32_t BCM_GetAdcCalibration(uint32_t, int32_t* values6) {
  bcm_factory_get_adc(4, values6);
  return BCM_SUCCESS;
}

int32_t BCM_SetSrsVirtualization(int32_t, int32_t a, int32_t b, int32_t c) {
  bcm_srs_SetVirtualization(a, b, c);
  return BCM_SUCCESS;
}

int32_t BCM_GetSrsVirtualization(int32_t* record3) {
  if (record3) bcm_srs_GetVirtualization(record3);
  return BCM_SUCCESS;
}

int32_t BCM_SetSrsTruVolume(int32_t ignored, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                            int32_t p7) {
  bcm_srs_SetTruVolume(ignored, p1, p2, p3, p4, p5, p6, p7);
  return BCM_SUCCESS;
}

int32_t BCM_GetSrsTruVolume(int32_t* record8) {
  if (record8) bcm_srs_GetTruVolume(record8);
  return BCM_SUCCESS;
}

int32_t BCM_SetHWLHandle(uint32_t, uint32_t, void* capture) {
  BCM_ENTRY_TRACE();
  bcm_SetCapture(capture);
  return BCM_SUCCESS;
}

int32_t BCM_ApplyAnamorphicScalingRules(uint32_t path, uint32_t) {
  BCM_ENTRY_TRACE();
  bcm_video_ApplyScalingTuning(path);
  return BCM_SUCCESS;
}
