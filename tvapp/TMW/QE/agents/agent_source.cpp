// The source agent: the viewing paths' sources, the windows' board paths,
// the start and end of every agent, and the handle mapping between modules.
#include "tvapp/TMW/QE/agents/agent_source.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_media.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/ace/tmw_console.h"

namespace {

constexpr const char* kFile = "agent_source";
constexpr int32_t kNoSource = -1;
constexpr int32_t kHybridDigital = 1;
constexpr int32_t kHybridAnalog = 2;
// Mode 5 is only a request: source_agent_set_input_path turns it into 1 or 2 before it is stored.
constexpr int32_t kHybridAuto = 5;
// A path outside the two (the agent's tables have room for two).
constexpr int32_t kBadPath = 32;
// The main window's entry of the destination table.
constexpr int32_t kMainWindow = -1;
constexpr uint32_t kItemMainSource = 57;
constexpr uint32_t kItemPipSource = 61;
// The output whose configuration holds the rate word: the speakers.
constexpr uint32_t kRateOutput = BCM_DEST_AUDIO_I2S_0;

struct SourceRecord {
  uint32_t word0;  // 0
  uint32_t path;
  uint32_t handle;  // the path's application handle
};

// What survives between calls for one path. The mode decides together with the config's InputKind
// whether the path counts as analog, and the config is all zeros when source_agent_store_input got
// none.
struct PathState {
  SourceRecord record;
  int32_t source = kNoSource;
  int32_t lastHybridMode = kHybridDigital;
  InputConfig config;
};

PathState g_paths[APP_PATHS];
// Which board path feeds the main (0) and the PIP (1) video destination.
int32_t g_destinations[APP_PATHS] = {0, 1};

bool valid_path(int32_t path) { return path >= 0 && path < APP_PATHS; }

uint32_t app_handle(int32_t path) { return g_paths[path].record.handle; }

bool is_media_source(int32_t source) {
  return source == profile_agent_get_media_source() || source == profile_agent_get_aux_source();
}

// Media sources answer 0 here, like a path without a source; source_agent_get_source_info gives
// them their media types.
int32_t current_source_type(const PathState& p) {
  if (p.source == kNoSource || is_media_source(p.source)) return 0;
  return get_source_type(p.source, &p.config);
}

// Only a tuner input in digital mode is digital. Everything else counts as analog: HDMI answers 1,
// and so does a tuner whose last mode is 2.
int32_t is_analog(const PathState& p) {
  const uint32_t type = p.config.InputKind;
  const bool digital_tuner =
      (type == BCM_INPUT_KIND_TUNER_1 || type == BCM_INPUT_KIND_TUNER) && p.lastHybridMode == kHybridDigital;
  return digital_tuner ? 0 : 1;
}

// The record of a valid path, each field as its entry answers it.
PathSource read_path(int32_t path) {
  // The result is a snapshot: later changes to the path do not reach it, so
  // source_agent_set_input_path writes the new mode and analog flag into its copy by hand.
  const PathState& p = g_paths[path];
  PathSource s{};
  s.path = path;
  s.source = p.source;
  s.hybridMode = p.lastHybridMode;
  s.type = current_source_type(p);
  s.tuner = p.source != kNoSource && !is_media_source(p.source) ? 1 : 0;
  s.analog = is_analog(p);
  s.boardPath = g_destinations[path];
  return s;
}

}  // namespace

// ---- Start and end ------------------------------------------------------------------------

int32_t source_agent_init(const uint32_t* handles) {
  // The paths are cleared before any agent starts, so an agent that asks back through
  // source_agent_get_current_source_type finds source -1 and type 0. The destination table is not
  // touched here.
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    PathState& p = g_paths[path];
    p.record = {0, static_cast<uint32_t>(path), handles[path]};
    p.source = kNoSource;
    p.lastHybridMode = kHybridDigital;
    std::memset(&p.config, 0, sizeof p.config);
  }
  BcmOutputConfig output{};
  BCM_GetOutputConfig(kRateOutput, &output);
  AVSM_SetRateParameter(output.Audio[0]);
  AVSM_InitMemory(1);

  // Each agent reports its own failure; the start goes on.
  const uint32_t main = handles[APP_MAIN];
  channel_agent_init(handles);
  streaming_agent_init(handles);
  psip_agent_init(main);
  pmcm_agent_init(handles);
  cc_agent_init(main);
  pod_agent_init(main);
  edm_agent_init(handles);
  ddm_agent_init(main);
  ddm_agent_render_init(main);
  // Only the media agent's result reaches the caller.
  const int32_t result = media_agent_init(main);
  streaming_agent_set_pll();
  return result;
}

int32_t source_agent_terminate() {
  // The PSIP agent's alert thread tunes through the channel agent and scrolls through the pmcm
  // agent, so it has to end before either of them. The return value is that of the last call
  // alone.
  pod_agent_terminate();
  psip_agent_terminate();
  channel_agent_terminate();
  streaming_agent_terminate();
  cc_agent_terminate();
  edm_agent_terminate();
  pmcm_agent_terminate();
  ddm_agent_terminate();
  return ddm_agent_render_terminate();
}

// ---- Handle mapping ------------------------------------------------------------------------

uint32_t handle_2_instance(uint32_t handle, uint32_t which) {
  // Two steps: the handle's module turns it into a path, then the wanted module gives its own
  // handle for that path. A PSIP handle asked for with ACE_MODULE_AVSM goes through
  // psip_agent_handle_to_path and then streaming_agent_get_handle. Some modules also take which in
  // the first step, because their row can depend on it.
  int32_t instance = 0;
  int32_t r = 0;
  switch (ACE_HANDLE_MODULE(handle)) {
    case ACE_MODULE_CM: r = channel_agent_handle_to_path(handle, &instance, which); break;
    case ACE_MODULE_PODM: r = pod_agent_handle_to_path(handle, &instance, which); break;
    case ACE_MODULE_AVSM: r = streaming_agent_handle_to_path(handle, &instance); break;
    case ACE_MODULE_PSIP: r = psip_agent_handle_to_path(handle, &instance, which); break;
    case ACE_MODULE_ADCC: r = cc_agent_handle_to_path(handle, &instance); break;
    case ACE_MODULE_PMCM: r = pmcm_agent_handle_to_path(handle, &instance); break;
    case ACE_MODULE_EDM: r = edm_agent_handle_to_path(handle, &instance, which); break;
    case ACE_MODULE_TMW:
      r = ACE_ERROR_BAD_HANDLE;
      for (int32_t path = 0; path < APP_PATHS; ++path) {
        if (g_paths[path].record.handle == handle) {
          instance = path;
          r = 0;
          break;
        }
      }
      break;
    default:  // 10, 11 and the ids outside 5 to 14
      r = 7;
      break;
  }
  // The error code is returned in the place of a handle, 7 for an unknown module for example.
  if (r != 0) {
    qe_report_error(r, handle, kFile, __LINE__, "handle_2_instance( this, TRUE, & instance, which)");
    return static_cast<uint32_t>(r);
  }
  switch (which) {
    case ACE_MODULE_CM: return channel_agent_get_cm_handle(instance);
    case ACE_MODULE_PODM: return pod_agent_get_handle(instance);
    case ACE_MODULE_AVSM: return streaming_agent_get_handle(instance);
    case ACE_MODULE_PSIP: return psip_agent_get_handle(instance);
    case ACE_MODULE_ADCC: return cc_agent_get_handle(instance);
    case ACE_MODULE_PMCM: return pmcm_agent_get_handle(instance);
    case ACE_MODULE_EDM: return edm_agent_get_handle(instance);
    // The instance may come from another module's table, which can have rows past the two paths:
    // the PSIP agent answers row 2 for some modules.
    case ACE_MODULE_TMW: return valid_path(instance) ? app_handle(instance) : 0;
    default: return 0;
  }
}

// ---- Source types ----------------------------------------------------------------------------

int32_t get_source_type(int32_t source, const InputConfig* config) {
  switch (config->InputKind) {
    case BCM_INPUT_KIND_TUNER_1:
    case BCM_INPUT_KIND_TUNER: return 1;
    case BCM_INPUT_KIND_COMPOSITE: {
      // One input gives type 2. Any other number, also the 0 left when the query writes nothing,
      // gives 3, the type of S-Video.
      uint32_t inputs = 0;
      BCM_GetNumInputs(source, &inputs);
      return inputs == 1 ? 2 : 3;
    }
    case BCM_INPUT_KIND_SVIDEO: return 3;
    case BCM_INPUT_KIND_COMPONENT: return 4;
    case BCM_INPUT_KIND_HDMI: return 5;
    case BCM_INPUT_KIND_VGA: return 6;
    case BCM_INPUT_KIND_USB: return TMW_SOURCE_TYPE_MEDIA;
    // An unlisted kind leaves a console line and is then treated as a tuner.
    default: tmw_console("agent_source get_source_type SYSTEM CRASH HERE\n"); return 1;
  }
}

int32_t source_agent_get_source_info(int32_t source_id) {
  // The media sources are recognised by id before the board is asked for a config; if both ids
  // were equal, the auxiliary one would win.
  if (source_id == profile_agent_get_aux_source()) return TMW_SOURCE_TYPE_AUX_MEDIA;
  if (source_id == profile_agent_get_media_source()) return TMW_SOURCE_TYPE_MEDIA;
  InputConfig config{};
  BCM_GetInputConfig(source_id, 0, &config);
  return get_source_type(source_id, &config);
}

int32_t source_agent_get_path_source_info(int32_t path) {
  if (!valid_path(path)) return source_agent_get_source_info(kNoSource);
  return source_agent_get_source_info(g_paths[path].source);
}

int32_t source_agent_get_current_source_type(int32_t path) {
  if (!valid_path(path)) return 0;
  return current_source_type(g_paths[path]);
}

int32_t source_agent_is_tuner_source(int32_t path) {
  if (!valid_path(path)) return 0;
  const int32_t source = g_paths[path].source;
  return source != kNoSource && !is_media_source(source) ? 1 : 0;
}

// ---- The path's source -------------------------------------------------------------------------

int32_t source_agent_store_input(int32_t path, int32_t source_id, const InputConfig* config) {
  if (!valid_path(path)) return kBadPath;
  PathState& p = g_paths[path];
  // Only the record changes here. The board and the agents follow when source_agent_set_input_path
  // runs, which reads this record, so the store has to come first.
  p.source = source_id;
  if (config) {
    p.config = *config;
  } else {
    // Clearing keeps the kind of the previous source from being taken for the new one's.
    std::memset(&p.config, 0, sizeof p.config);
  }
  return 0;
}

int32_t source_agent_get_current_source(int32_t path, int32_t* source_id, int32_t* hybrid_mode) {
  if (!valid_path(path)) return kBadPath;
  if (source_id) *source_id = g_paths[path].source;
  if (hybrid_mode) *hybrid_mode = g_paths[path].lastHybridMode;
  return 0;
}

int32_t source_agent_is_current_source_analog(int32_t path, int32_t* analog) {
  if (!valid_path(path)) return kBadPath;
  if (analog) *analog = is_analog(g_paths[path]);
  return 0;
}

int32_t source_agent_get_path_sources(PathSource* sources) {
  for (int32_t path = 0; path < APP_PATHS; ++path) sources[path] = read_path(path);
  return 0;
}

int32_t source_agent_configure_path(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  // The stream manager's agent takes the path's source from this record.
  const PathSource source = read_path(path);
  if (source.type == 1 && source.hybridMode == kHybridDigital) psip_agent_stub();
  const int32_t r = streaming_agent_configure_path(source, 0);
  if (r != 0) qe_report_error(r, app_handle(path), kFile, __LINE__, "streaming_agent_configure_path( path, vcbus)");
  return r;
}

int32_t source_agent_set_input_path(int32_t path, int32_t hybrid_mode) {
  if (!valid_path(path)) return kBadPath;
  PathState& p = g_paths[path];
  const uint32_t handle = app_handle(path);

  streaming_agent_set_freeze(0);
  // The path's source is read once; the agents below take it from this
  // record rather than asking the source agent again.
  PathSource source = read_path(path);
  channel_agent_attach_path(source);

  int32_t mode = hybrid_mode;
  // Auto starts from analog and becomes digital only if the input is a tuner and the channel agent
  // calls the path's current channel digital. An HDMI source with mode 5 ends as 2.
  if (hybrid_mode == kHybridAuto) {
    mode = kHybridAnalog;
    if (source.type == 1) {
      CmChannelKey channel{};
      int32_t digital = 0;
      channel_agent_get_current_channel(path, &channel);
      channel_agent_is_digital(path, channel.major, channel.minor, &digital);
      if (digital) mode = kHybridDigital;
    }
  }
  // The stored mode must be set before is_analog reads it, and the snapshot from above still has
  // the old mode. Going from 2 to 1 on a tuner changes analog from 1 to 0.
  p.lastHybridMode = mode;
  source.hybridMode = mode;
  source.analog = is_analog(p);

  // The agents follow the new source; the first failure ends the sequence.
  int32_t r = psip_agent_set_input_path(source);
  if (r != 0) {
    qe_report_error(r, handle, kFile, __LINE__, "psip_agent_set_input_path( path)");
  } else if ((r = edm_agent_set_input_path(source)) != 0) {
    qe_report_error(r, handle, kFile, __LINE__, "edm_agent_set_input_path( path)");
  } else if ((r = streaming_agent_set_input_path(source)) != 0) {
    qe_report_error(r, handle, kFile, __LINE__, "streaming_agent_set_input_path( path)");
  }

  if (p.source != kNoSource) {
    const int32_t board_path = source.boardPath;
    BCM_SetSource(board_path, profile_agent_map_source(p.source));

    uint32_t destinations = 0;
    // The answer holds the video bits as well, and these decide below which window's item is
    // stored.
    source_agent_get_audio_destination(board_path, &destinations);
    r = streaming_agent_reconfigure_path(path, p.source, &p.config, destinations, p.lastHybridMode);
    if (r != 0)
      qe_report_error(r, handle, kFile, __LINE__,
                      "streaming_agent_reconfigure_path( path, source, &config, destinations, mode)");
    if (is_media_source(p.source)) streaming_agent_configure_output(path);

    // The null source is not stored, so the item keeps the source that was set before it.
    if (p.source != profile_agent_get_null_source()) {
      uint32_t item = NVS_NO_ITEM;
      // A path that feeds both windows is stored as the PIP source only.
      if (destinations & BCM_DEST_PIP_VIDEO) {
        item = kItemPipSource;
      } else if (destinations & BCM_DEST_MAIN_VIDEO) {
        item = kItemMainSource;
      }
      if (item != NVS_NO_ITEM) {
        int32_t stored = 0;
        nvs_agent_get_item(handle, item, &stored);
        if (stored != p.source) nvs_agent_set_item(handle, item, &p.source);
      }
    }
  }
  tmw_console("source_agent_set_input_path: set input source to %lu.\n",
              static_cast<unsigned long>(static_cast<uint32_t>(p.source)));
  return 0;
}

// ---- Windows and board paths --------------------------------------------------------------------

int32_t source_agent_set_path(int32_t board_path, uint32_t destinations) {
  // The table follows only after the board has accepted the destinations, so a refusal leaves it
  // as it was. With both video bits set, both windows point at this board path; with neither, the
  // table stays.
  if (BCM_SetDestination(board_path, destinations) != BCM_SUCCESS) return 1;
  if (destinations & BCM_DEST_MAIN_VIDEO) g_destinations[0] = board_path;
  if (destinations & BCM_DEST_PIP_VIDEO) g_destinations[1] = board_path;
  return 0;
}

int32_t source_agent_get_path(int32_t window) {
  if (window == kMainWindow) window = 0;
  return valid_path(window) ? g_destinations[window] : kNoSource;
}

int32_t source_agent_get_audio_destination(int32_t board_path, uint32_t* destinations) {
  return BCM_GetDestination(board_path, destinations);
}

void source_agent_swap_paths() {
  // Source, mode and config change places, while each record keeps its path number and handle and
  // the windows keep their board paths.
  const int32_t m = g_destinations[0];
  const int32_t p = g_destinations[1];
  // source_agent_set_path stores any board path the board accepts, so the numbers are checked
  // before they index g_paths.
  if (valid_path(m) && valid_path(p)) {
    const int32_t source = g_paths[m].source;
    g_paths[m].source = g_paths[p].source;
    g_paths[p].source = source;
  }
  const int32_t mode = g_paths[0].lastHybridMode;
  g_paths[0].lastHybridMode = g_paths[1].lastHybridMode;
  g_paths[1].lastHybridMode = mode;
  const InputConfig config = g_paths[0].config;
  g_paths[0].config = g_paths[1].config;
  g_paths[1].config = config;
}

// ---- PSIP status ----------------------------------------------------------------------------------

int32_t psip_agent_get_status(int32_t path, uint32_t* value1, uint32_t* value2) {
  // A path without a PSIP instance has handle 0, and that is what PSIP_GetStatus then gets.
  return PSIP_GetStatus(psip_agent_get_handle(path), value1, value2);
}
