// The middleware API's factory and service side (see tmw_api_settings.h):
// the executor of factory commands, which carries a command out through
// the ordinary API entries and hands it back to board control for the
// reply, the calibration records it edits, and the service entries.
#include <cstdio>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kFile = "tmw_api_factory";
// The picture preset the calibration steps switch to first.
constexpr int32_t kCalibrationPreset = 4;
constexpr int32_t kUncalibrated = 0xFFFF;
constexpr uint32_t kSysPropPattern = 16;
constexpr int32_t kPatternSource = 14;
constexpr int32_t kPatternEndSource = 7;
constexpr uint32_t kPatternPauseMs = 3000;
constexpr uint32_t kItemAudioSwap = 11;
constexpr uint32_t kItemPipPosition = 12;
constexpr uint32_t kItemPipSize = 13;

int32_t board_failed(int32_t r, int32_t line, const char* text) { return tmw_board_call_failed(kFile, r, line, text); }

// A setting with its get and set entries: a get fills value only when the
// entry succeeds.
template <typename T>
int32_t get_or_set(BcmFactoryCommand* c, int32_t (*set)(T), int32_t (*get)(T*)) {
  if (c->set) return set(static_cast<T>(c->value));
  T value{};
  const int32_t r = get(&value);
  if (r == TMW_OK) c->value = static_cast<int32_t>(value);
  return r;
}
template <typename T>
int32_t get_or_set_window(BcmFactoryCommand* c, bool preset_first, int32_t (*set)(int32_t, T),
                          int32_t (*get)(int32_t, T*)) {
  if (c->set) {
    if (preset_first) TMW_SetVideoPreset(0, kCalibrationPreset);
    return set(0, static_cast<T>(c->value));
  }
  T value{};
  const int32_t r = get(0, &value);
  if (r == TMW_OK) c->value = static_cast<int32_t>(value);
  return r;
}

// ADC gains and offsets: only on the component and computer inputs, and
// only once the record has been calibrated.
int32_t adc_element(BcmFactoryCommand* c, int32_t element) {
  int32_t source = -1;
  uint32_t type = 0;
  TMW_GetCurrentSource(0, &source);
  TMW_GetSourceType(static_cast<uint32_t>(source), &type);
  if (type != 4 && type != TMW_SOURCE_COMPUTER) return TMW_NOT_AVAILABLE;
  if (element < 0 || element > 5) return TMW_NOT_AVAILABLE;
  int32_t record[6] = {};
  TMW_GetAdcCalibration(0, record);
  if (record[0] == kUncalibrated) return TMW_NOT_AVAILABLE;
  if (c->set) {
    record[element] = c->value;
    TMW_SetAdcCalibration(0, record);
  } else {
    c->value = record[element];
  }
  return TMW_OK;
}

int32_t white_balance_element(BcmFactoryCommand* c, int32_t element) {
  if (element < 0 || element > 5) return TMW_NOT_AVAILABLE;
  int32_t record[6] = {};
  TMW_GetWhiteBalance(record);
  if (c->set) {
    record[element] = c->value;
    TMW_SetWhiteBalance(record);
  } else {
    c->value = record[element];
  }
  return TMW_OK;
}

// The white test pattern: the pattern source is shown for three seconds
// before the pattern property takes the requested value.
int32_t white_pattern(BcmFactoryCommand* c) {
  if (c->set) {
    tmw_console("\r\n DEBUG: open white pattern : %s, %d \r\n", kFile, __LINE__);
    TMW_SetProperty(kSysPropPattern, 255);
    TMW_SetSource(0, kPatternSource);
    VyrCore_Sleep(kPatternPauseMs);
    TMW_SetProperty(kSysPropPattern, c->value);
  } else {
    tmw_console("\r\n DEBUG: close white pattern : %s, %d \r\n", kFile, __LINE__);
    TMW_SetProperty(kSysPropPattern, 0);
    TMW_SetSource(0, kPatternEndSource);
  }
  std::fflush(stdout);
  return TMW_OK;
}

// Captions: bits 0-7 the service, bits 8-15 non-zero for digital captions.
int32_t caption_service(BcmFactoryCommand* c) {
  if (c->set) {
    const uint32_t number = static_cast<uint32_t>(c->value) & 0xFF;
    const uint32_t digital = (static_cast<uint32_t>(c->value) >> 8 & 0xFF) != 0 ? 1 : 0;
    if (number == 0) return TMW_SetCaptionDisplay(0, 0);
    TMW_SetCaptionDisplay(0, 1);
    return TMW_SetCaptionService(0, TMW_CAPTION_SERVICE{digital, number});
  }
  TMW_CAPTION_SERVICE service{};
  const int32_t r = TMW_GetCaptionService(0, &service);
  if (r == TMW_OK) c->value = static_cast<int32_t>(service.Number);
  return r;
}

// The sound mode of an analogue channel, or the audio service of a digital
// one; 3 when the current channel is not found.
int32_t sound_mode_or_service(BcmFactoryCommand* c) {
  CmChannelKey channel{-2, -2};
  TMW_GetCurrentChannel(0, &channel);
  TMW_CHANNEL_INFO info{};
  if (TMW_GetChannelInfo(channel.major, channel.minor, &info) != TMW_OK) return TMW_NOT_AVAILABLE;
  if (info.type == 0) {
    if (c->set) return TMW_SetAudioDecodeMode(0, c->value == 0 ? 0 : c->value == 2 ? 2 : 1);
    uint32_t mode = 0;
    if (TMW_GetAudioDecodeMode(0, &mode) != TMW_OK || mode > 2) return TMW_NOT_AVAILABLE;
    c->value = static_cast<int32_t>(mode);
    return TMW_OK;
  }
  if (c->set) {
    if (c->value < 0 || c->value > 2) return TMW_NOT_AVAILABLE;
    return TMW_SelectAudioService(0, static_cast<uint32_t>(c->value));
  }
  uint32_t index = 0;
  const int32_t r = TMW_GetCurrentAudioService(0, &index);
  if (r == TMW_OK) c->value = static_cast<int32_t>(index);
  return r;
}

int32_t set_volume(int32_t v) { return TMW_SetVolume(v); }
int32_t set_balance(int32_t v) { return TMW_SetBalance(v); }

int32_t execute(BcmFactoryCommand* c) {
  const int32_t v = c->value;
  switch (c->function) {
    case 1: return v >= 0 && v <= 5 ? TMW_SetVideoPreset(0, v) : TMW_NOT_AVAILABLE;
    case 2: return v >= 0 && v <= 6 ? TMW_SetViewMode(0, static_cast<uint32_t>(v)) : TMW_NOT_AVAILABLE;
    case 3: {
      if (v < 0 || v > 9) return TMW_NOT_AVAILABLE;
      const int32_t r = TMW_SetSource(0, v);
      if (c->selector != 2) return r;
      TMW_SetVideoPreset(0, kCalibrationPreset);
      TMW_SetBrightness(0, 50);
      TMW_SetContrast(0, 50);
      return TMW_SetBacklight(80);
    }
    case 4:
      if (v < 0 || v > 2) return TMW_NOT_AVAILABLE;
      TMW_SetVideoPreset(0, kCalibrationPreset);
      return TMW_SetColorTemperature(v);
    case 5: return get_or_set_window<int32_t>(c, true, TMW_SetBrightness, TMW_GetBrightness);
    case 6: return get_or_set_window<int32_t>(c, true, TMW_SetContrast, TMW_GetContrast);
    case 7:
      if (c->set) {
        TMW_SetVideoPreset(0, kCalibrationPreset);
        return TMW_SetBacklight(v);
      }
      return get_or_set<int32_t>(c, TMW_SetBacklight, TMW_GetBacklight);
    case 8: return adc_element(c, c->selector);
    case 9: return adc_element(c, c->selector + 3);
    case 10: return get_or_set<int32_t>(c, set_balance, TMW_GetBalance);
    case 11: return get_or_set<int32_t>(c, set_volume, TMW_GetVolume);
    case 12: return get_or_set<uint32_t>(c, TMW_SetAutoVolumeLevel, TMW_GetAutoVolumeLevel);
    case 13: return white_balance_element(c, c->selector);
    case 14: return white_balance_element(c, c->selector + 3);
    case 16: return white_pattern(c);
    case 17: return TMW_AutoSyncVga();
    case 18:
      TMW_SetBacklight(50);
      TMW_SetColorTemperature(2);
      TMW_SetPathProperty(0, KOVA_PROP_RESERVED_53, 0);
      TMW_SetNoiseReduction(1);
      return TMW_SetVideoPreset(0, 0);
    case 19: TMW_SetProperty(3, 0); return TMW_SetProperty(10, 0);
    case 20: return TMW_Standby();
    case 22: return TMW_SetMute(static_cast<uint32_t>(v));
    case 23: return TMW_SetProperty(8, v);
    case 24: return TMW_LoadChannelMap(static_cast<uint32_t>(v), static_cast<uint32_t>(c->set));
    case 26: tmw_post_event(0, TMW_EVENT_FACTORY_RESET, 0, nullptr); return TMW_OK;
    case 27: return TMW_SetProperty(14, v);
    case 29: TMW_TuningReserved1(static_cast<uint32_t>(v)); return TMW_NOT_AVAILABLE;
    case 31: return caption_service(c);
    case 35: return sound_mode_or_service(c);
    case 36: {
      if (c->set) return TMW_SetChannel(0, v, c->selector);
      CmChannelKey channel{-2, -2};
      return TMW_GetCurrentChannel(0, &channel);
    }
    default: return TMW_NOT_AVAILABLE;
  }
}

}  // namespace

int32_t TMW_ProcessFactoryCommand(uint32_t context, BcmFactoryCommand* command) {
  if (!command) return TMW_INVALID_ARGUMENT;
  const int32_t result = execute(command);
  command->result = result == TMW_OK ? 1 : 0;
  if (g_tmwDebugMask & TMW_DEBUG_TRACE) {
    std::fprintf(stderr, "{ TMW: DEBUG: Factory success: 0x%x : %s, %d \n }\n", static_cast<unsigned>(command->result),
                 kFile, __LINE__);
  }
  BCM_FactoryReply(context, command, 0, 0);
  return result;
}

// ---- Game mode, reboot, lock status, calibration (no lock) -------------------------------------

int32_t TMW_SetGameMode(uint32_t on) {
  return BCM_SetPathProperty(static_cast<uint32_t>(source_agent_get_path(APP_MAIN)), KOVA_PROP_VIDEO_GAME_MODE,
                             static_cast<int32_t>(on));
}

int32_t TMW_GetGameMode(int32_t* on) {
  const int32_t r =
      BCM_GetPathProperty(static_cast<uint32_t>(source_agent_get_path(APP_MAIN)), KOVA_PROP_VIDEO_GAME_MODE, on);
  return r != 0
             ? board_failed(r, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_GAME_MODE, Enable)")
             : TMW_OK;
}

int32_t TMW_Reboot() {
  BCM_Reboot();
  return TMW_OK;
}

int32_t TMW_GetLockStatus(int32_t window, uint32_t* locked) {
  uint32_t status = 0;
  const int32_t r = BCM_GetLockStatus(source_agent_get_path(window), &status);
  if (locked) *locked = status;
  return r == 0 ? TMW_OK : TMW_ERROR;
}

int32_t TMW_SetAdcCalibration(uint32_t, const int32_t* record) {
  BCM_SetAdcCalibration(0, record);
  return TMW_OK;
}
int32_t TMW_GetAdcCalibration(uint32_t, int32_t* record) {
  BCM_GetAdcCalibration(0, record);
  return TMW_OK;
}
int32_t TMW_SetWhiteBalance(const int32_t* record) {
  BCM_SetWhiteBalance(record);
  return TMW_OK;
}
int32_t TMW_GetWhiteBalance(int32_t* record) {
  BCM_GetWhiteBalance(record);
  return TMW_OK;
}

// ---- Sound processing (API mutex) ---------------------------------------------------------------

int32_t TMW_SetSrsVirtualization(int32_t a, int32_t b, int32_t c) {
  AceMutexGuard lock(tmw_api_mutex());
  return BCM_SetSrsVirtualization(0, a, b, c) == 0 ? TMW_OK : TMW_ERROR;
}
int32_t TMW_GetSrsVirtualization(int32_t* record3) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!record3) return TMW_INVALID_ARGUMENT;
  return BCM_GetSrsVirtualization(record3) == 0 ? TMW_OK : TMW_ERROR;
}
int32_t TMW_SetSrsTruVolume(int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                            int32_t p8) {
  AceMutexGuard lock(tmw_api_mutex());
  // The eight values go to board control as they come.
  return BCM_SetSrsTruVolume(p1, p2, p3, p4, p5, p6, p7, p8) == 0 ? TMW_OK : TMW_ERROR;
}
int32_t TMW_GetSrsTruVolume(int32_t* record8) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!record8) return TMW_INVALID_ARGUMENT;
  return BCM_GetSrsTruVolume(record8) == 0 ? TMW_OK : TMW_ERROR;
}

// Board control's store lock keeps each item whole; no API mutex here.
int32_t TMW_StorePipSettings(uint32_t position, uint32_t size, uint32_t audio_swap) {
  nvs_agent_set_item(tmw_module_handle(), kItemPipPosition, &position);
  nvs_agent_set_item(tmw_module_handle(), kItemPipSize, &size);
  nvs_agent_set_item(tmw_module_handle(), kItemAudioSwap, &audio_swap);
  return TMW_OK;
}

// ---- Service entries (API mutex) ----------------------------------------------------------------

int32_t tmw_get_tuner_status(uint32_t* value1, uint32_t* value2) {
  AceMutexGuard lock(tmw_api_mutex());
  if (tmw_is_tuner_path(APP_MAIN)) {
    psip_agent_get_status(0, value1, value2);
  } else {
    if (value1) *value1 = 0;
    if (value2) *value2 = 0;
  }
  return TMW_OK;
}

int32_t TMW_EnableFrontKey() {
  AceMutexGuard lock(tmw_api_mutex());
  const int32_t r = BCM_EnableFrontKey();
  return r != 0 ? board_failed(r, __LINE__, "BCM_EnableFrontKey()") : TMW_OK;
}

namespace {
int32_t maintenance() {
  AceMutexGuard lock(tmw_api_mutex());
  return TMW_OK;
}
}  // namespace

int32_t TMW_ServiceMaintenance1() { return maintenance(); }
int32_t TMW_ServiceMaintenance2() { return maintenance(); }
int32_t TMW_ServiceMaintenance3() { return maintenance(); }
int32_t TMW_ServiceMaintenance4() { return maintenance(); }
int32_t TMW_ServiceUnavailable1() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable2() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable3() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable4() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable5() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable6() { return TMW_NOT_AVAILABLE; }
int32_t TMW_ServiceUnavailable7() { return TMW_NOT_AVAILABLE; }

int32_t TMW_GetDstWindow(uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height) {
  AceMutexGuard lock(tmw_api_mutex());
  const int32_t r = BCM_GetDstWindow(type, window, ratio_width, ratio_height);
  return r != 0 ? board_failed(r, __LINE__, "BCM_GetDstWindow(Type, Win, ratioW, ratioH)") : TMW_OK;
}

// Output modes 1 to 5 in a ring; a failed read starts from 3 (and so
// writes 4).
int32_t TMW_NextDisplayMode() {
  AceMutexGuard lock(tmw_api_mutex());
  int32_t mode = 0;
  if (TMW_GetPathProperty(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode) != TMW_OK) mode = 3;
  mode = mode == 5 ? 1 : mode + 1;
  TMW_SetPathProperty(0, KOVA_PROP_VIDEO_OUTPUTMODE, mode);
  bcm_hdmitx_Disable();
  bcm_hdmitx_SendOutputFormat();
  streaming_agent_set_display_mode();
  bcm_hdmitx_Restart();
  return TMW_OK;
}
