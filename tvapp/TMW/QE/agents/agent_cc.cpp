// The caption agent: one caption-module instance per viewing path, decoding
// started and stopped with every tune and source switch, the display mode,
// the selected basic and advanced services and the style items kept in the
// settings, the caption menu's sample text, and the line-21 extended data
// of analogue programmes: their rating (a verdict for the channel agent)
// and the time of day.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Settings items of the captions.
constexpr uint32_t kItemDecodeMode = 23, kItemDisplayMode = 24, kItemBasicService = 25, kItemAdvancedService = 26;
// A service of 64 never reaches the module, though APP_CC_SERVICE_SET still records it and, on
// request, stores it.
constexpr uint32_t kNoService = 64;
// The module's side of "as broadcast". The API has a different value for each kind of style item,
// so to_module and from_module translate.
constexpr int32_t kAsBroadcast = -1;
constexpr int32_t kNoColour = static_cast<int32_t>(0xFF000000u);

// One row per viewing path, cleared as a whole at start-up. render_state is the state last asked
// for, not the one in force: display_mode decides whether it reaches the module. xds_rating is the
// raw line-21 word, with 0 meaning that no rating has come in.
struct CaptionPath {
  uint32_t handle;
  int32_t started;
  int32_t display_mode;
  int32_t render_state;
  int32_t active_service;
  uint32_t xds_rating;
};
CaptionPath p_module[APP_PATHS] = {};
// Between 1 and APP_PATHS once cc_agent_init has run, and 0 before that, so the loops over the
// instances then do nothing.
uint32_t g_instances = 0;
uint32_t g_engine = 0;

bool valid(int32_t path) { return path >= 0 && static_cast<uint32_t>(path) < APP_PATHS; }

// Hands the result through unchanged, so a module call can be wrapped directly in a return
// statement; a 0 is not reported. The text names the failing call.
int32_t report(int32_t result, int32_t line, const char* text) {
  if (result != 0) qe_report_error(result, g_engine, "agent_cc", line, text);
  return result;
}

// The read's result is ignored: an item that the settings do not fill in counts as 0.
uint32_t item(uint32_t number) {
  uint32_t value = 0;
  nvs_agent_get_item(g_engine, number, &value);
  return value;
}

bool muted() {
  int32_t mute = 0;
  streaming_agent_get_mute_state(&mute);
  return mute != 0;
}

// Asks the main path's instance only. A failed query counts as not shown.
bool sample_shown() {
  uint32_t status = 0;
  return ADCC_GetSampleTextDisplayStatus(p_module[0].handle, &status) == 0 && status != 0;
}

// The style item's value sent to the module: the API's "as broadcast"
// value becomes -1.
int32_t to_module(uint32_t item_number, int32_t value) {
  switch (item_number) {
    case 0:
    case 2:
    case 8:
    case 10: return value == 4 ? kAsBroadcast : value;
    case 1:
    case 7:
    case 9:
    case 11:
    case 13:
    case 14: return value == kNoColour ? kAsBroadcast : value;
    case 5: return value == 3 ? kAsBroadcast : value;
    // The module numbers these values differently: the API's 0 goes out as 3 and its 4 as 6. A
    // value outside 0 to 6 has no table entry and becomes "as broadcast"; from_module answers 7
    // for that, which maps back to -1 here.
    case 6: {
      constexpr int32_t kEdges[7] = {3, 4, 1, 2, 6, 5, 7};
      return value >= 0 && value <= 6 ? kEdges[value] : kAsBroadcast;
    }
    case 12: return value == 6 ? kAsBroadcast : value;
    default: return value;  // items 3, 4 and 15 on
  }
}

// The API's value for the module's -1.
int32_t from_module(uint32_t item_number) {
  switch (item_number) {
    case 0:
    case 2:
    case 8:
    case 10: return 4;
    case 1:
    case 7:
    case 9:
    case 11: return kNoColour;
    case 5: return 3;
    case 6: return 7;
    case 12: return 6;
    default: return kAsBroadcast;  // 3, 4, 13, 14 and the others
  }
}

struct XdsRating {
  uint32_t system, level, flags;
};
// Example: 0x00020515 splits into system 2, level 5 and flags 0x15. Bits 5 to 7 of the low byte
// are dropped.
XdsRating split(uint32_t word) { return {(word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0x1F}; }

// The setting says whether to block, the callers want to know whether to allow, so the answer is
// inverted. If the agent writes nothing, unrated programmes are allowed.
int32_t unrated_allowed() {
  int32_t block = 0;
  psip_agent_get_unrated_block(&block);
  return block ? 0 : 1;
}

// analog starts at 1, so a source the agent gives no answer for is treated as analogue.
bool digital_source(int32_t path) {
  int32_t analog = 1;
  source_agent_is_current_source_analog(path, &analog);
  return analog == 0;
}

}  // namespace

// ---- Start-up and end ---------------------------------------------------------------------

int32_t cc_agent_init(uint32_t handle) {
  // Kept before anything else because report and item both pass it on.
  g_engine = handle;
  std::memset(p_module, 0, sizeof p_module);
  g_instances = profile_agent_get_num_paths();
  // The count is forced into 1 to APP_PATHS: p_module and configs have no further rows, and the
  // main path needs an instance in any case.
  if (g_instances > static_cast<uint32_t>(APP_PATHS)) g_instances = APP_PATHS;
  if (g_instances == 0) g_instances = 1;
  const ADCC_INSTANCE_CONFIG configs[APP_PATHS] = {{0, 1, 1, 0}, {1, 0, 1, 0}};
  for (uint32_t i = 0; i < g_instances; ++i) {
    ADCC_INSTANCE_CONFIG instanceConfig = configs[i];
    const int32_t r = ADCC_Initialize(0, 1, 0, &instanceConfig, &p_module[i].handle);
    if (r != 0) {
      // A failed instance ends start-up here: later instances keep handle 0, and neither the
      // aspect ratio nor the stored settings are applied.
      return report(r, __LINE__,
                    i == 0 ? "ADCC_Initialize(0, 1, 0, &instanceConfig, &p_module[ 0 ].handle)"
                           : "ADCC_Initialize(0, 1, 0, &instanceConfig, &p_module[ 1 ].handle)");
    }
    Ace_NullHook(1, p_module[i].handle);
  }
  BcmOutputConfig config{};
  BCM_GetOutputConfig(1, &config);
  // Only 2 is passed on as it is; every other value, including the 0 the record starts with,
  // becomes 3. A failure to set it is reported but does not fail start-up.
  const uint32_t aspectRatio = config.AspectRatio == 2 ? 2 : 3;
  report(ADCC_SetCaptionAspectRatio(aspectRatio), __LINE__, "ADCC_SetCaptionAspectRatio(aspectRatio)");
  // Needs the handles created above, since it pushes services and modes into every instance.
  // render_state is still 0 at this point, so no stored display mode can turn rendering on yet.
  cc_agent_restore_settings();
  return 0;
}

// Goes on after a failure so that every instance is terminated. Only the first failure is reported
// and returned.
int32_t cc_agent_terminate() {
  int32_t first = 0;
  for (uint32_t i = 0; i < g_instances; ++i) {
    const int32_t r = ADCC_Terminate(p_module[i].handle);
    if (r != 0 && first == 0) first = report(r, __LINE__, "ADCC_Terminate( p_module[ i ].handle )");
    p_module[i].handle = 0;
  }
  return first;
}

// ---- Decoding with every tune ------------------------------------------------------------------

int32_t cc_agent_start(int32_t path) {
  if (!valid(path)) return 0;
  // The time taken from the previous programme must not carry over into the new one; event 4 sets
  // it again.
  tmw_clear_time_state();
  const int32_t type = source_agent_get_current_source_type(path);
  int32_t instance = -1;
  streaming_agent_get_analog_instance(path, &instance);
  // The configuration carries the path's transaction id. Rating and time events arrive with a
  // transaction word, which cc_agent_path_of_transaction turns back into a path.
  ADCC_DECODE_CONFIG config{qe_get_current_transaction_id(path), 0, 0, 0};
  bool configured = true;
  // Type 1 can be analogue or digital, so the source agent is asked. Types 2 to 4 count as
  // analogue without asking, and any other type leaves the decoder unconfigured. Capture port 1 is
  // chosen only for analogue instance 1; an unknown instance (-1) gets port 0.
  if (type == 1) {
    int32_t analog = 1;
    source_agent_is_current_source_analog(path, &analog);
    config.analog = analog ? 1 : 0;
    config.capture_port = analog && instance == 1 ? 1 : 0;
  } else if (type >= 2 && type <= 4) {
    config.analog = 1;
    config.capture_port = instance == 1 ? 1 : 0;
  } else {
    configured = false;
  }
  if (configured) {
    const int32_t r = ADCC_SetDecodeConfig(p_module[path].handle, &config);
    if (r == 0) {
      p_module[path].started = 1;
    } else {
      report(r, __LINE__, "ADCC_SetDecodeConfig( p_module[ path ].handle , &decodeConfig )");
    }
  }
  // A tune while the caption menu shows its sample text: rendering is switched off first, then the
  // sample is drawn again at the row it had. The row is read beforehand so that it can be
  // restored.
  if (path == 0 && sample_shown()) {
    uint32_t rowNum = 0;
    const int32_t r = ADCC_GetSampleTextRowNum(p_module[0].handle, &rowNum);
    if (r != 0) {
      report(r, __LINE__, "ADCC_GetSampleTextRowNum( p_module[ APP_MAIN ].handle , rowNum)");
    } else if (cc_agent_set_render_state(0, 0) == 0) {
      ADCC_ShowSampleText(p_module[0].handle, 1, rowNum);
    }
  }
  return 0;
}

int32_t cc_agent_stop(int32_t path) {
  if (!valid(path)) return 0;
  ADCC_StopDecode(p_module[path].handle);
  p_module[path].xds_rating = 0;  // a new programme starts unrated
  p_module[path].started = 0;
  return 0;
}

int32_t cc_agent_standby(int32_t enter) {
  // Path 1 takes part only while the second window is active. The main path is the last to stop
  // and the first to start.
  const bool dual = streaming_agent_is_pip_active() != 0;
  if (enter) {
    if (dual) cc_agent_stop(1);
    cc_agent_stop(0);
  } else {
    cc_agent_start(0);
    if (dual) cc_agent_start(1);
  }
  return 0;
}

// ---- Render state, display and decode modes -----------------------------------------------------

int32_t cc_agent_update_render_state(int32_t path, uint32_t display_mode) {
  if (!valid(path)) return 0;
  CaptionPath& p = p_module[path];
  uint32_t currentCCState = 0;
  if (const int32_t r = ADCC_GetRenderState(p.handle, &currentCCState)) {
    return report(r, __LINE__, "ADCC_GetRenderState( p_module[ path ].handle, &currentCCState )");
  }
  uint32_t newCCState = 0;
  switch (display_mode) {
    case 0: break;
    case 1: newCCState = static_cast<uint32_t>(p.render_state); break;
    // Captions only while muted. The mute state is read at this moment, so a later mute change
    // takes effect at the next call. Example: requested state 1 with sound on gives 0, and the
    // same request while muted gives 1.
    case 2: newCCState = muted() ? static_cast<uint32_t>(p.render_state) : 0; break;
    default: return 76;
  }
  p.display_mode = static_cast<int32_t>(display_mode);
  if (newCCState != currentCCState) {
    return report(ADCC_SetRenderState(p.handle, newCCState), __LINE__,
                  "ADCC_SetRenderState( p_module[ path ].handle, newCCState )");
  }
  return 0;
}

int32_t cc_agent_set_render_state(int32_t path, int32_t state) {
  if (!valid(path)) return 0;
  // Only switching on is refused, with result 0 and nothing recorded. Switching off must still
  // pass, because cc_agent_start relies on it before drawing the sample again.
  if (state != 0 && path == 0 && sample_shown()) return 0;  // the caption menu's sample is up
  CaptionPath& p = p_module[path];
  if (state != p.render_state) {
    // Recorded even when the display mode keeps captions off, so that a later change to mode 1 or
    // 2 finds the requested state.
    p.render_state = state;
    switch (p.display_mode) {
      case 1:
      case 2:
        if (p.display_mode == 1 || muted()) {
          if (const int32_t r = ADCC_SetRenderState(p.handle, static_cast<uint32_t>(state))) {
            return report(r, __LINE__, "ADCC_SetRenderState( p_module[ path ].handle, state )");
          }
        }
        break;
      case 0: break;
      default: return 76;
    }
  }
  // Runs even when the state did not change. It applies the stored styles, services and modes to
  // all instances, and ends in cc_agent_update_render_state, not in this function, so there is no
  // recursion.
  cc_agent_restore_settings();
  return 0;
}

int32_t cc_agent_set_decode_mode(int32_t path, uint32_t mode) {
  if (!valid(path)) return 0;
  // Modes other than 1 and 2 become 0, which keeps the value within the 0 to 2 that the getters
  // below accept.
  const uint32_t cfg_state = mode == 1 ? 1 : mode == 2 ? 2 : 0;
  return report(ADCC_Set708RenderState(p_module[path].handle, cfg_state), __LINE__,
                "ADCC_Set708RenderState( p_module[ path ].handle , cfg_state )");
}

// Unlike the setters, which answer 0 for a bad path, the getters answer 14 for a bad path or a
// null out. A module value above 2 answers 15 and leaves *mode untouched.
int32_t cc_agent_get_decode_mode(int32_t path, uint32_t* mode) {
  if (!valid(path) || !mode) return 14;
  uint32_t value = 0;
  if (const int32_t r = ADCC_Get708RenderState(p_module[path].handle, &value)) {
    return report(r, __LINE__, "ADCC_Get708RenderState( p_module[ path ].handle , &cfg_state )");
  }
  if (value > 2) return 15;
  *mode = value;
  return 0;
}

int32_t cc_agent_get_current_decode_mode(int32_t path, uint32_t* mode) {
  if (!valid(path) || !mode) return 14;
  uint32_t value = 0;
  if (const int32_t r = ADCC_GetCurrentRenderState(p_module[path].handle, &value)) {
    return report(r, __LINE__, "ADCC_GetCurrentRenderState( p_module[ path ].handle , &state )");
  }
  if (value > 2) return 15;  // 2: the module chooses the services itself
  *mode = value;
  return 0;
}

int32_t cc_agent_set_608_injection(int32_t path, int32_t enable) {
  if (!valid(path)) return 0;
  return report(ADCC_Set608InjectionState(p_module[path].handle, enable, 0, 0), __LINE__,
                "ADCC_Set608InjectionState( p_module[ path ].handle , enable )");
}

int32_t cc_agent_show_sample_text(int32_t path, int32_t show, uint32_t rowNum) {
  if (!valid(path)) return 0;
  return report(ADCC_ShowSampleText(p_module[path].handle, show, rowNum), __LINE__,
                "ADCC_ShowSampleText( p_module[ path ].handle , enable, rowNum)");
}

int32_t cc_agent_get_sample_text_status(uint32_t* status) {
  return report(ADCC_GetSampleTextDisplayStatus(p_module[0].handle, status), __LINE__,
                "ADCC_GetSampleTextDisplayStatus( p_module[ APP_MAIN ].handle , status)");
}

// ---- Services and styles ---------------------------------------------------------------------

int32_t APP_CC_SERVICE_SET(int32_t path, int32_t digital, uint32_t service, int32_t store) {
  if (!valid(path)) return 0;
  int32_t blocked = 0;
  if (const int32_t r = channel_agent_is_blocked(path, &blocked)) {
    return report(r, __LINE__, "channel_agent_is_blocked( path, & blocked )");
  }
  // kNoService skips the module, which keeps its present service, but is still recorded and stored
  // like any other choice.
  if (service != kNoService) {
    if (const int32_t r = ADCC_SetActiveService(p_module[path].handle, digital, service, store)) {
      return report(r, __LINE__, "ADCC_SetActiveService( p_module[ path ].handle , digital , service )");
    }
  }
  p_module[path].active_service = static_cast<int32_t>(service);
  // cc_agent_restore_settings passes store as 0, so values just read from the settings are not
  // written back. The digital and the analogue choice have separate items.
  if (store) nvs_agent_set_item(g_engine, digital ? kItemAdvancedService : kItemBasicService, &service);
  return 0;
}

// With stored set, the answer comes from the settings and the module is not asked; otherwise it is
// the module's active service. The two can differ after a set without store.
int32_t APP_CC_SERVICE_GET(int32_t path, int32_t digital, uint32_t* service, int32_t stored) {
  if (!valid(path) || !service) return 14;
  if (stored) {
    *service = item(digital ? kItemAdvancedService : kItemBasicService);
    return 0;
  }
  uint32_t serviceIndex = 0;
  if (const int32_t r = ADCC_GetActiveService(p_module[path].handle, digital, &serviceIndex)) {
    return report(r, __LINE__, "ADCC_GetActiveService( p_module[ path ].handle , digitalService , &serviceIndex)");
  }
  *service = serviceIndex;
  return 0;
}

// Takes no path: the preferences go to the module as a whole, which is why
// cc_agent_restore_settings sends them outside its loop over the instances.
int32_t cc_agent_set_user_preferences(uint32_t preference, int32_t value) {
  return report(ADCC_SetUserPreferences(preference, to_module(preference, value)), __LINE__,
                "ADCC_SetUserPreferences( item , value )");
}

int32_t cc_agent_get_user_preferences(uint32_t preference, int32_t* value) {
  if (!value) return 14;
  if (const int32_t r = ADCC_GetUserPreferences(preference, value)) {
    return report(r, __LINE__, "ADCC_GetUserPreferences( item , value )");
  }
  // Only -1 needs translating back, because its API value depends on the item.
  if (*value == kAsBroadcast) *value = from_module(preference);
  return 0;
}

int32_t cc_agent_show_expletives(int32_t showThem) {
  return report(ADCC_ShowExpletives(showThem), __LINE__, "ADCC_ShowExpletives(showThem)");
}

int32_t cc_agent_set_aspect_ratio(uint32_t aspect) {
  return report(ADCC_SetCaptionAspectRatio(aspect), __LINE__, "ADCC_SetCaptionAspectRatio(aspect)");
}

// Reads everything from the settings and applies it: first the shared styles, then the services
// and modes of each instance. It runs at start-up and at the end of cc_agent_set_render_state.
// Results are not collected, so one failing item does not stop the rest.
int32_t cc_agent_restore_settings() {
  // Pairs a module preference with its settings item. The item cannot be calculated from the
  // preference: 3 and 4 have no entry, and 13 goes with item 39 but 14 with item 38.
  struct Style {
    uint32_t preference, item;
  };
  // clang-format off
  constexpr Style kStyles[] = {{0, 27},  {1, 28},  {2, 29},  {5, 30},  {6, 31},  {7, 32},  {8, 33},
                               {9, 34},  {10, 35}, {11, 36}, {12, 37}, {13, 39}, {14, 38}};
  // clang-format on
  for (const Style& s : kStyles) cc_agent_set_user_preferences(s.preference, static_cast<int32_t>(item(s.item)));
  const uint32_t advanced = item(kItemAdvancedService), basic = item(kItemBasicService);
  const uint32_t decode = item(kItemDecodeMode), display = item(kItemDisplayMode);
  uint32_t video_mode = 0, aux = 0;
  BCM_GetVideoModeFlag(&video_mode);
  BCM_GetAuxMode(&aux);
  for (uint32_t i = 0; i < g_instances; ++i) {
    const int32_t path = static_cast<int32_t>(i);
    APP_CC_SERVICE_SET(path, 1, advanced, 0);
    APP_CC_SERVICE_SET(path, 0, basic, 0);
    cc_agent_set_decode_mode(path, decode);
    // With the video mode flag set and no auxiliary mode, the display mode is not applied and the
    // render state stays as it is.
    if (video_mode == 0 || aux != 0) cc_agent_update_render_state(path, display);
  }
  return 0;
}

// ---- Line-21 ratings ---------------------------------------------------------------------------

int32_t cc_agent_acquire_rating(int32_t path, int32_t* allowed) {
  if (!valid(path) || !allowed) return 14;
  const uint32_t word = p_module[path].xds_rating;
  if (word == 0) {
    *allowed = unrated_allowed();
    return 0;
  }
  const XdsRating r = split(word);
  int32_t blocked = 0;
  switch (r.system) {
    case 1:  // US movies
      if (r.level >= 1 && r.level <= 6) {
        psip_agent_is_us_movie_blocked(r.level + 1, &blocked);
      } else {
        *allowed = unrated_allowed();
        return 0;
      }
      break;
    case 2:  // US television
      // Levels 1 and 2 have their own check, where only flag 0x2 matters. From level 3 on, each of
      // the other four flags has a mask bit, and a mask of 1 stands for no flags. Example:
      // 0x00020515 asks with level 4 and mask 0x11010.
      if (r.level == 1 || r.level == 2) {
        psip_agent_is_us_tv_youth_blocked(r.level, (r.flags & 0x2) ? 0x1000000 : 1, &blocked);
      } else if (r.level >= 3) {
        uint32_t mask = 0;
        if (r.flags & 0x01) mask |= 0x10000;
        if (r.flags & 0x04) mask |= 0x1000;
        if (r.flags & 0x08) mask |= 0x100;
        if (r.flags & 0x10) mask |= 0x10;
        psip_agent_is_us_tv_blocked(r.level - 1, mask ? mask : 1, &blocked);
      } else {
        *allowed = unrated_allowed();
        return 0;
      }
      break;
    case 3:  // Canadian English
    case 4:  // Canadian French
      // The two Canadian systems, 3 and 4, are numbered 0 and 1 by the rating agent.
      if (psip_agent_get_canada_level(r.system - 3, r.level, &blocked) != 0) blocked = 0;
      break;
    default:  // a rating system this set does not know is not allowed
      blocked = 1;
      break;
  }
  *allowed = blocked ? 0 : 1;
  return 0;
}

// Passes a verdict to the channel agent in every case. Source types 5 and 6 are not checked
// against a line-21 word and count as allowed.
int32_t cc_agent_check_rating(int32_t path) {
  int32_t allowed = 1;
  const int32_t type = source_agent_get_current_source_type(path);
  if (type != 5 && type != 6) {
    report(cc_agent_acquire_rating(path, &allowed), __LINE__, "cc_agent_acquire_rating( path, &allowed )");
  }
  report(channel_agent_rating(path, allowed), __LINE__, "channel_agent_rating( path, allowed )");
  return 0;
}

// Converts a line-21 word to the API's two rating words. At most one of them is non-zero; an
// absent rating, an unknown system or a level out of range gives 0 in both. Either out may be
// null.
void cc_agent_convert_rating(uint32_t word, uint32_t* us, uint32_t* canadian) {
  uint32_t u = 0, c = 0;
  const XdsRating r = split(word);
  if (word != 0) {
    switch (r.system) {
      case 1:
        if (r.level <= 7) u = r.level + 1;
        break;
      case 2:
        if (r.level == 0) {
          u = 0x10000000;
        } else if (r.level == 1) {
          u = 256;
        } else if (r.level == 2) {
          u = (r.flags & 0x2) ? 528 : 512;
        } else if (r.level <= 6) {
          // The level goes into the top four bits and each flag into a four-bit field of its own.
          // Example: 0x00020515 gives 4 << 28 with bits 24, 16 and 12 set, which is 0x41011000.
          u = (r.level - 1) << 28 | ((r.flags >> 4) & 1) << 24 | ((r.flags >> 3) & 1) << 20 |
              ((r.flags >> 2) & 1) << 16 | (r.flags & 1) << 12;
        }
        break;
      case 3:
        // Both Canadian systems share one byte, and the half not in use is filled with 15: English
        // level 3 gives 0xF3, French level 3 gives 0x3F.
        if (r.level <= 6) c = 240 + r.level;
        break;
      case 4:
        if (r.level <= 5) c = 16 * r.level + 15;
        break;
      default: break;
    }
  }
  if (us) *us = u;
  if (canadian) *canadian = c;
}

// A path out of range is treated as unrated and gives 0 in both words.
void cc_agent_get_analog_rating(int32_t path, uint32_t* rating1, uint32_t* rating2) {
  cc_agent_convert_rating(valid(path) ? p_module[path].xds_rating : 0, rating1, rating2);
}

// Works on the US word that cc_agent_convert_rating builds and clears the bits that do not count
// at its level. The top four bits choose the mask; when they are 0, bits 8 to 11 do. Examples:
// 0x20001000 becomes 0x20000000, and 0x51011000 becomes 0x50011000. Words above 0x5FFFFFFF stay as
// they are.
uint32_t tmw_normalize_xds_rating(uint32_t word) {
  if (word > 0x5FFFFFFF) return word;
  switch (word >> 28) {
    case 0:
      switch ((word >> 8) & 0xF) {
        case 0: return word & 0x0000000F;
        case 1: return word & 0x00000F00;
        case 2: return word & 0x00000FF0;
        default: return word;
      }
    case 1:
    case 2: return word & 0xF0000000;
    case 3:
    case 4: return word & 0xFFFFF000;
    default:  // 5
      return word & 0xF0FFF000;
  }
}

// ---- The analogue programme -----------------------------------------------------------------------

int32_t cc_agent_get_current_event_info(int32_t, TMW_EVENT_INFO** out) {
  if (!out) return 14;
  *out = nullptr;
  ADCC_PROGRAM_INFO detailedEventInfo{};
  if (const int32_t r = ADCC_GetCurrentEventInfo(p_module[0].handle, &detailedEventInfo)) {
    return report(r, __LINE__, "ADCC_GetCurrentEventInfo( p_module[ APP_MAIN ].handle , &detailedEventInfo)");
  }
  const ADCC_PROGRAM_INFO& x = detailedEventInfo;
  const uint32_t title = static_cast<uint32_t>(strnlen(x.title, sizeof x.title));
  uint32_t lines = 0, description = 0;
  // Stops at the first empty line, so text after a gap is not used. The lengths are bounded
  // because a full field may have no terminator.
  for (; lines < 8 && x.description[lines][0] != '\0'; ++lines) {
    description += static_cast<uint32_t>(strnlen(x.description[lines], sizeof x.description[lines]));
  }
  // One block: the record, the title and the description, each text
  // terminated.
  const uint32_t size = sizeof(TMW_EVENT_INFO) + (title ? title + 1 : 0) + (description ? description + 1 : 0);
  auto* info = static_cast<TMW_EVENT_INFO*>(VyrCore_MemAlloc(size));
  if (!info) return 6;
  // The copies below rely on this: it supplies the terminators of both texts and leaves the
  // pointers and lengths of missing texts at zero.
  std::memset(info, 0, size);
  info->StartTime.tm_min = x.start_minute;
  info->StartTime.tm_hour = x.start_hour;
  info->StartTime.tm_mday = x.start_day;
  info->StartTime.tm_mon = x.start_month;
  // In seconds: 1 hour 30 minutes gives 5400.
  info->Duration = uint32_t{x.length_minutes} * 60 + uint32_t{x.length_hours} * 3600;
  // The texts start right behind the record, the title first with its terminator. The order and
  // sizes must match the calculation of size above.
  char* text = reinterpret_cast<char*>(info + 1);
  if (title) {
    std::memcpy(text, x.title, title);
    info->Title = text;
    info->TitleLength = static_cast<uint16_t>(title);
    text += title + 1;
  }
  if (description) {
    info->Description = text;
    info->DescriptionLength = static_cast<uint16_t>(description);
    // The lines are joined without a separator, so lines of 10 and 7 characters make a description
    // of 17.
    for (uint32_t i = 0; i < lines; ++i) {
      const size_t n = strnlen(x.description[i], sizeof x.description[i]);
      std::memcpy(text, x.description[i], n);
      text += n;
    }
  }
  cc_agent_convert_rating(x.rating, &info->Rating1, &info->Rating2);
  info->HasCaptions = x.captions;
  *out = info;
  return 0;
}

// ---- Engine events ---------------------------------------------------------------------------------

int32_t cc_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  const auto* words = static_cast<const uint32_t*>(payload);
  switch (event) {
    case 1: {  // the line-21 rating {transaction, rating word}
      if (!payload || length < 8) return 0;
      const int32_t p = cc_agent_path_of_transaction(words[0]);
      // A transaction that belongs to no current path is dropped here, so a late event cannot
      // change another programme's rating.
      if (!valid(p)) return 0;
      const bool digital = digital_source(p);
      if (digital) {
        int32_t has = 0;
        psip_agent_has_rating(p, &has);
        if (has) return 0;  // the broadcast's own rating holds
      }
      // Must be stored before the check, which reads the word from the path's row.
      p_module[p].xds_rating = words[1];
      cc_agent_check_rating(p);
      // For a digital channel the word also goes to the event data, under the path's current
      // channel.
      if (digital) {
        CmChannelKey key{};
        channel_agent_get_current_channel(p, &key);
        edm_agent_update_xds_ratings(p, key.major, key.minor, words[1]);
      }
      return 0;
    }
    case 4: {  // the time of day {transaction, minute, hour, day, month, weekday, year}
      // Four bytes of transaction and six of time. Only an analogue type 1 source may set the
      // clock this way.
      if (!payload || length < 10) return 0;
      const int32_t p = cc_agent_path_of_transaction(words[0]);
      if (!valid(p) || digital_source(p) || source_agent_get_current_source_type(p) != 1) return 0;
      const auto* b = static_cast<const uint8_t*>(payload) + 4;
      TMW_XDS_TIME xds{};
      xds.minute = b[0] & 0x3F;
      xds.hour = b[1] & 0x1F;
      xds.day = b[2] & 0x1F;
      xds.month = b[3] & 0x0F;
      xds.unused = b[4] & 0x07;
      xds.year = b[5] & 0x3F;
      // Bit 5 of the hour, day and month bytes is a flag, collected into bits 0, 1 and 2. Example:
      // an hour byte of 0x35 is hour 21 with flag bit 0 set.
      xds.flags = static_cast<uint8_t>(((b[1] >> 5) & 1) | ((b[2] >> 5) & 1) << 1 | ((b[3] >> 5) & 1) << 2);
      TMW_SYSTEM_TIME converted{};
      tmw_xds_time_to_gps(&xds, &converted);
      tmw_set_time_request();
      TMW_SYSTEM_TIME time{};
      // Only the seconds are handed on; the other fields of the converted time are left at zero.
      time.gpsSeconds = converted.gpsSeconds;
      tmw_set_system_time(&time);
      return 0;
    }
    case 8:
      if (valid(path)) {
        report(ADCC_SetVideoProperties(p_module[path].handle, payload), __LINE__,
               "ADCC_SetVideoProperties(p_module[ localPath ].handle, properties)");
      }
      return 0;
    case 47:
      if (valid(path)) {
        report(ADCC_SetCaptionDescriptors(p_module[path].handle, payload), __LINE__,
               "ADCC_SetCaptionDescriptors(p_module[ localPath ].handle, ccServices)");
      }
      return 0;
    default:  // 3, the programme title, among them
      return 0;
  }
}

// ---- Handles ------------------------------------------------------------------------------------------

int32_t cc_agent_handle_to_path(uint32_t handle, int32_t* path) {
  // Searches only the rows in use. Without a match the answer is 4 and *path is not written.
  for (uint32_t i = 0; i < g_instances; ++i) {
    if (p_module[i].handle == handle) {
      if (path) *path = static_cast<int32_t>(i);
      return 0;
    }
  }
  return 4;
}

uint32_t cc_agent_get_handle(int32_t row) {
  return row >= 0 && static_cast<uint32_t>(row) < g_instances ? p_module[row].handle : 0;
}

int32_t cc_agent_path_of_transaction(uint32_t transaction) { return channel_agent_path_of_transaction(transaction); }
