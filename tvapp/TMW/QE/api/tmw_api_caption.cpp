// The middleware API's caption entries (see tmw_api_caption.h): the caption
// agent does the work, the settings block keeps the viewer's choices.
#include "tvapp/TMW/QE/api/tmw_api_caption.h"

#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Handed over with every error report from here, together with the line and the text of the failed
// call.
constexpr const char* kFile = "tmw_api";
constexpr uint32_t kBroadcastColor = 0xFF000000u;
// Position in kPreferences, not an item number: the row {31, 6, 7}. It has to follow if the rows
// are ever reordered.
constexpr uint32_t kTextStyleIndex = 4;

// One style preference: its settings item, the caption module's preference
// number and the value that leaves the broadcast's attribute in force.
struct Preference {
  // Of the three fields, broadcast is read for the text style row only; for the other rows the
  // caller's value goes to the module as it is.
  uint32_t item;
  uint32_t module;
  uint32_t broadcast;
};
// clang-format off
constexpr Preference kPreferences[] = {
    {27, 0, 4}, {28, 1, kBroadcastColor}, {29, 2, 4}, {30, 5, 3},  {31, 6, 7},  {36, 11, kBroadcastColor},
    {37, 12, 6}, {32, 7, kBroadcastColor}, {33, 8, 4}, {34, 9, kBroadcastColor}, {35, 10, 4},
};
// clang-format on
constexpr uint32_t kPreferenceCount = sizeof kPreferences / sizeof kPreferences[0];
// The API's preference index is the row number, so the order of the rows is part of the interface.
// It does not follow the item numbers: index 5 is item 36 and index 7 is item 32. The assertion
// catches a row added or lost, not two rows swapped.
static_assert(kPreferenceCount == 11);

// The module preferences and items of the basic captions' text (0) and
// background (1) colours.
constexpr uint32_t kAnalogColorModule[2] = {13, 14};
// Both arrays are indexed by the same which, so their order has to match.
constexpr uint32_t kAnalogColorItem[2] = {TMW_ITEM_ANALOG_CAPTION_TEXT, TMW_ITEM_ANALOG_CAPTION_BACKGROUND};

// Rows 0 to 14 are accepted for the sample text.
constexpr uint32_t kSampleRows = 15;

// Gives 0 when the agent writes nothing, as its result is not looked at.
uint32_t get_item(uint32_t item) {
  uint32_t value = 0;
  nvs_agent_get_item(tmw_module_handle(), item, &value);
  return value;
}
void set_item(uint32_t item, uint32_t value) { nvs_agent_set_item(tmw_module_handle(), item, &value); }

int32_t failed(int32_t r, int32_t line, const char* text) { return tmw_call_failed(kFile, r, line, text); }

// Reports the window error and hands the code back unchanged, whereas failed() returns what
// tmw_call_failed makes of it.
int32_t window_failed(int32_t r, int32_t line) {
  tmw_report_error(r, tmw_module_handle(), kFile, line, "window( PresWindow )");
  return r;
}

// The guards of the main-path entries: readiness, then the either-path scan
// guard.
int32_t ready_and_no_scan() {
  // Readiness is asked first, so a call that comes too early gets TMW_NOT_READY whatever the scan
  // state. Zero means go on.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return tmw_check_scan_either_path();
}

// The service the path decodes now: its type from the decode mode, its
// number from the caption module.
int32_t current_service(int32_t path, TMW_CAPTION_SERVICE* service, const char* mode_text, const char* basic_text,
                        const char* advanced_text) {
  uint32_t mode = 0;
  int32_t r = cc_agent_get_current_decode_mode(path, &mode);
  if (r != 0) return failed(r, __LINE__, mode_text);
  // Any nonzero mode counts as advanced, so modes 1 and 2 both give Type 1. The Type found here
  // also picks which service number is asked for next.
  service->Type = mode != 0 ? 1 : 0;
  // The last argument is 0 here, while the entries for the preferred services pass 1.
  r = APP_CC_SERVICE_GET(path, static_cast<int32_t>(service->Type), &service->Number, 0);
  if (r != 0) return failed(r, __LINE__, service->Type ? advanced_text : basic_text);
  return TMW_OK;
}

// What the broadcast announces for the service on the path's programme on
// air; an unannounced basic service is English without flags, an
// unannounced advanced one answers 2.
int32_t lookup_service(int32_t path, const TMW_CAPTION_SERVICE& service, TMW_CAPTION_SERVICE_INFO* info) {
  // The preset key stays -2/-2 if the agent writes nothing, but a reported failure ends the lookup
  // before the key is used.
  CmChannelKey channel{-2, -2};
  const int32_t r = channel_agent_get_current_channel(path, &channel);
  if (r != 0) return failed(r, __LINE__, "channel_agent_get_current_channel( focus, &CurrentChannel )");
  uint16_t count = 0;
  EDM_SERVICE_LIST* list = nullptr;
  // The result is not checked. The presets cover a missing answer: with the list still null the
  // search is skipped and the service counts as unannounced.
  edm_agent_get_current_cc_services(path, channel.major, channel.minor, &count, &list);
  bool found = false;
  if (list && list->entries) {
    const auto* entries = static_cast<const EDM_INFO_CC_ENTRY*>(list->entries);
    // The two counts may differ, and the smaller one bounds the loop: 5 from the call and 3 in the
    // list read three entries.
    const uint32_t n = count < list->count ? count : list->count;
    for (uint32_t i = 0; i < n && !found; ++i) {
      const EDM_INFO_CC_ENTRY& e = entries[i];
      // Type and number must both match, as basic service 1 and advanced service 1 are different
      // services. The first match ends the loop.
      if (e.digital != service.Type || e.service != service.Number) continue;
      info->Type = e.digital;
      info->Number = e.service;
      std::memcpy(info->Language, e.language, sizeof info->Language);
      // The last byte is overwritten, so the language is terminated whatever the entry held.
      info->Language[sizeof info->Language - 1] = '\0';
      info->EasyReader = e.easy_reader;
      info->WideAspectRatio = e.wide_aspect;
      found = true;
    }
  }
  // Freed only after the loop, because entries is read through it, and before the returns below,
  // so each of them leaves nothing behind. What was found has been copied into info by then.
  if (list) VyrCore_MemFree(list);
  if (found) return TMW_OK;
  // The caller gets Type and Number filled in next to the error; the remaining fields keep their
  // old values.
  if (service.Type == 1) {
    info->Type = service.Type;
    info->Number = service.Number;
    return TMW_INVALID_ARGUMENT;
  }
  *info = TMW_CAPTION_SERVICE_INFO{0, service.Number, {'e', 'n', 'g', '\0'}, 0, 0};
  // r is 0 here, since a failed channel query returned at the top.
  return r;
}

}  // namespace

// ---- Preferred services and decode mode ---------------------------------------------------------

int32_t TMW_SetBasicCaptionService(uint32_t service) {
  AceMutexGuard lock(tmw_api_mutex());
  // Eight numbers are allowed for the preferred basic service, while TMW_SetCaptionService takes
  // only 1 to 4 for a basic one.
  if (service < 1 || service > 8) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // The second argument selects basic (0) or advanced (1), and the last one marks the preferred
  // service. Like the other preferred-service entries, this one works on APP_MAIN and takes no
  // window.
  const int32_t r = APP_CC_SERVICE_SET(APP_MAIN, 0, service, 1);
  if (r != 0) return failed(r, __LINE__, "APP_CC_SERVICE_SET(APP_MAIN, FALSE, PreferredBasicCaptionService, TRUE)");
  return TMW_OK;
}

int32_t TMW_GetBasicCaptionService(uint32_t* service) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!service) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // The caption module writes straight into the caller's variable; no settings item is read here.
  const int32_t r = APP_CC_SERVICE_GET(APP_MAIN, 0, service, 1);
  if (r != 0) return failed(r, __LINE__, "APP_CC_SERVICE_GET(APP_MAIN, FALSE, PreferredBasicCaptionService, TRUE)");
  return TMW_OK;
}

int32_t TMW_SetAdvancedCaptionService(uint32_t service) {
  AceMutexGuard lock(tmw_api_mutex());
  // Advanced services run from 1 to 6, so 7 and 8, valid for a basic one, are refused here.
  if (service < 1 || service > 6) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  const int32_t r = APP_CC_SERVICE_SET(APP_MAIN, 1, service, 1);
  if (r != 0) return failed(r, __LINE__, "APP_CC_SERVICE_SET(APP_MAIN, TRUE, PreferredAdvancedCaptionService, TRUE)");
  return TMW_OK;
}

int32_t TMW_GetAdvancedCaptionService(uint32_t* service) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!service) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  const int32_t r = APP_CC_SERVICE_GET(APP_MAIN, 1, service, 1);
  if (r != 0) return failed(r, __LINE__, "APP_CC_SERVICE_GET(APP_MAIN, TRUE, PreferredAdvancedCaptionService, TRUE)");
  return TMW_OK;
}

int32_t TMW_SetCaptionDecodeMode(TMW_CAPTION_DECODE_MODE mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (mode > 2) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // The agent goes first and the item is stored only once it has accepted the mode, so a failure
  // leaves the old setting in place. The style entries further down do it the other way round.
  const int32_t r = cc_agent_set_decode_mode(APP_MAIN, mode);
  if (r != 0) return failed(r, __LINE__, "cc_agent_set_decode_mode( APP_MAIN , CaptionDecodeMode )");
  set_item(TMW_ITEM_CAPTION_DECODE_MODE, mode);
  return TMW_OK;
}

int32_t TMW_GetCaptionDecodeMode(TMW_CAPTION_DECODE_MODE* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!mode) return TMW_INVALID_ARGUMENT;
  // What follows reads the stored choice and not the agent. A mode that TMW_SetCaptionService set
  // for a window is therefore not seen here.
  if (int32_t g = ready_and_no_scan()) return g;
  *mode = get_item(TMW_ITEM_CAPTION_DECODE_MODE);
  return TMW_OK;
}

// ---- The service of a window ----------------------------------------------------------------------

int32_t TMW_SetCaptionService(int32_t window, TMW_CAPTION_SERVICE service) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  // Worked out before Type has been checked: a Type of 2 gets the limit 6 for a moment and is then
  // refused by the first test of the next line.
  const uint32_t highest = service.Type == 0 ? 4 : 6;
  if (service.Type > 1 || service.Number < 1 || service.Number > highest) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  if (int32_t g = tmw_check_caption_source(focus)) return g;
  // The decode mode is switched before the service is set, so a failure of the second call leaves
  // the new mode in force. Neither choice goes into a settings item from here.
  int32_t r = cc_agent_set_decode_mode(focus, service.Type);
  if (r != 0) return failed(r, __LINE__, "cc_agent_set_decode_mode( focus, CaptionService.Type )");
  r = APP_CC_SERVICE_SET(focus, service.Type != 0 ? 1 : 0, service.Number, 1);
  if (r != 0)
    return failed(r, __LINE__, "APP_CC_SERVICE_SET(focus, digital708_analog608, CaptionService.Number, TRUE)");
  return TMW_OK;
}

int32_t TMW_GetCaptionService(int32_t window, TMW_CAPTION_SERVICE* service) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (!service) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  if (int32_t g = tmw_check_caption_source(focus)) return g;
  // The three texts serve the error reports only; they name the call as this entry makes it, since
  // the helper is shared with TMW_GetCurrentCaptionServiceInfo.
  return current_service(focus, service, "cc_agent_get_current_decode_mode(focus, (TMW_CAPTION_DECODE_MODE *)&mode)",
                         "APP_CC_SERVICE_GET(focus, FALSE, &CurrentCaptionService->Number, FALSE)",
                         "APP_CC_SERVICE_GET(focus, TRUE, &CurrentCaptionService->Number, FALSE)");
}

int32_t TMW_GetCaptionServiceInfo(int32_t window, const TMW_CAPTION_SERVICE* service, TMW_CAPTION_SERVICE_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (!service || !info) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  if (int32_t g = tmw_check_caption_source(focus)) return g;
  // Everything from the channel query to the default for an unannounced service happens in the
  // helper, so both info entries answer alike.
  return lookup_service(focus, *service, info);
}

int32_t TMW_GetCurrentCaptionServiceInfo(int32_t window, TMW_CAPTION_SERVICE_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (!info) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  if (int32_t g = tmw_check_caption_source(focus)) return g;
  TMW_CAPTION_SERVICE service{};
  // First finds out which service is being decoded, then looks that one up. If the first step
  // fails, info is left untouched.
  const int32_t r = current_service(
      focus, &service, "cc_agent_get_current_decode_mode(focus, (TMW_CAPTION_DECODE_MODE *)&CaptionService.Type)",
      "APP_CC_SERVICE_GET(focus, FALSE, &CaptionService.Number, FALSE)",
      "APP_CC_SERVICE_GET(focus, TRUE, &CaptionService.Number, FALSE)");
  if (r != 0) return r;
  return lookup_service(focus, service, info);
}

// ---- Display ----------------------------------------------------------------------------------

int32_t TMW_SetCaptionDisplay(int32_t window, uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (mode > 2) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = tmw_window_to_path(window);
  // Stored before the scan check on purpose of order: during a scan the caller gets the scan code
  // and the rendering stays as it is, but the new choice is already kept.
  set_item(TMW_ITEM_CAPTION_DISPLAY, mode);
  if (int32_t g = tmw_check_scan_on_path(focus)) return g;
  cc_agent_update_render_state(focus, mode);
  return TMW_OK;
}

// Stores the mode like TMW_SetCaptionDisplay but leaves the rendering alone. The code returned is
// that of the scan check, so a nonzero answer here does not mean that the mode was not stored.
int32_t TMW_SaveCaptionDisplay(int32_t window, uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (mode > 2) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  set_item(TMW_ITEM_CAPTION_DISPLAY, mode);
  return tmw_check_scan_on_path(tmw_window_to_path(window));
}

int32_t TMW_GetCaptionDisplay(int32_t window, uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t w = tmw_check_window(window)) return window_failed(w, __LINE__);
  if (!mode) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t g = tmw_check_scan_on_path(tmw_window_to_path(window))) return g;
  *mode = get_item(TMW_ITEM_CAPTION_DISPLAY);
  return TMW_OK;
}

// Switches the rendering off and on again without touching the stored display mode. With 2 stored,
// show 0 sets the render state to 0 and a later show 1 brings back 2.
int32_t TMW_SuspendCaptions(uint32_t show) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = tmw_check_scan_on_path(APP_MAIN)) return g;
  const uint32_t display = get_item(TMW_ITEM_CAPTION_DISPLAY);
  if (show != 0) {
    // With captions switched off in the settings there is nothing to bring back, and the caller is
    // told so.
    if (display == 0) return TMW_ERROR;
    cc_agent_update_render_state(APP_MAIN, display);
    return TMW_OK;
  }
  // With 0 stored the agent is not called, and the answer is still TMW_OK.
  if (display != 0) cc_agent_update_render_state(APP_MAIN, 0);
  return TMW_OK;
}

// ---- Style -----------------------------------------------------------------------------------

int32_t TMW_SetCaptionPreference(uint32_t index, int32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (index >= kPreferenceCount) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  const Preference& p = kPreferences[index];
  // The item keeps the caller's value as given, and only the module gets the adjusted one. For
  // index 4 and value 9, item 31 holds 9 while module preference 6 receives 7. The item is written
  // first, so it stays changed even if the module then refuses.
  set_item(p.item, static_cast<uint32_t>(value));
  int32_t to_module = value;
  // A text style outside 0..6 leaves the broadcast's style in force.
  if (index == kTextStyleIndex && (value < 0 || value > 6)) to_module = static_cast<int32_t>(p.broadcast);
  const int32_t r = cc_agent_set_user_preferences(p.module, to_module);
  if (r != 0) return failed(r, __LINE__, "cc_agent_set_user_preferences( item , Value )");
  return TMW_OK;
}

int32_t TMW_GetCaptionPreference(uint32_t index, int32_t* value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (index >= kPreferenceCount) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // The pointer is checked after the guards here, so a null pointer during a scan gives the scan
  // code.
  if (!value) return TMW_INVALID_ARGUMENT;
  *value = static_cast<int32_t>(get_item(kPreferences[index].item));
  return TMW_OK;
}

int32_t TMW_SetAnalogCaptionColor(uint32_t which, int32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (which > 1) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // Stored before the module is asked, as with the style preferences, and without any check of the
  // value.
  set_item(kAnalogColorItem[which], static_cast<uint32_t>(value));
  const int32_t r = cc_agent_set_user_preferences(kAnalogColorModule[which], value);
  if (r != 0) return failed(r, __LINE__, "cc_agent_set_user_preferences( item , Value )");
  return TMW_OK;
}

int32_t TMW_GetAnalogCaptionColor(uint32_t which, int32_t* value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (which > 1 || !value) return TMW_INVALID_ARGUMENT;
  if (int32_t g = ready_and_no_scan()) return g;
  // Reads the colour back from the caption module, not from the item that the setter also writes.
  const int32_t r = cc_agent_get_user_preferences(kAnalogColorModule[which], value);
  if (r != 0) return failed(r, __LINE__, "cc_agent_get_user_preferences( item , pValue )");
  return TMW_OK;
}

// Only show == 1 shows the sample; any other value hides it. Showing stops the normal rendering
// and leaves it stopped, so a hiding call has to follow to start it again.
int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = ready_and_no_scan()) return g;
  // The row matters only for showing; a hiding call may pass any row.
  if (show == 1 && row >= kSampleRows) return TMW_INVALID_ARGUMENT;
  const int32_t focus = APP_MAIN;
  if (show == 1) {
    // Rendering stops first; when it cannot, the sample is not shown.
    if (cc_agent_set_render_state(focus, 0) != 0) return TMW_OK;
  }
  // The sample text is drawn or removed between this lock and the unlock below, so the two calls
  // have to stay paired around it.
  int32_t r = pmcm_agent_lock_comp_env(focus, 1);
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_lock_comp_env( focus , TRUE )");
  cc_agent_show_sample_text(focus, show == 1 ? 1 : 0, row);
  r = pmcm_agent_lock_comp_env(focus, 0);
  if (r != 0) return failed(r, __LINE__, "pmcm_agent_lock_comp_env( focus , FALSE )");
  // Rendering starts again only after the sample is gone and the lock has been released.
  if (show != 1) cc_agent_set_render_state(focus, 1);
  return TMW_OK;
}
