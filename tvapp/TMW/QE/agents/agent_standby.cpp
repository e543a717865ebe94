// The standby agent: the set's standby word and the two transitions of the
// whole engine, in the order channel, streaming, PSIP, captions, CableCARD,
// event database, composition; the wake-up restores the main path's source
// and re-tunes its channel with the remembered sound, caption and PIP
// settings.
#include "tvapp/TMW/QE/agents/agent_standby.h"

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_media.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace {

// Moves the engine through a cycle of three states: awake, standby, waking and awake again. A
// power toggle either stops the agents one by one or puts the remembered source back and restarts
// them; the re-tune then applies the saved settings and ends the waking state. When the CableCARD
// agent's state holds the re-tune back, a later call from outside has to finish it. The remembered
// source and wake channel live in the settings items, so both halves of the wake-up read them from
// there.
constexpr const char* kFile = "agent_standby";
constexpr uint32_t kItemSpeakers = 1;
constexpr uint32_t kItemSubwoofer = 2;
constexpr uint32_t kItemSpdif = 4;
constexpr uint32_t kItemBtsc = 5;
constexpr uint32_t kItemPipPosition = 12;
constexpr uint32_t kItemPipSize = 13;
constexpr uint32_t kItemCaptionDecode = 23;
constexpr uint32_t kItemCaptionDisplay = 24;
constexpr uint32_t kItemMainSource = 57;
constexpr uint32_t kItemWakeChannel = 60;
constexpr uint32_t kViewModeProperty = 38;
// The one tune result that makes the re-tune try the first channel instead.
constexpr int32_t kNotInMap = 26;
constexpr uint32_t kMediaReady = 2;

// `kWaking` lies between the agents' restart and the re-tune. It still counts as standby for
// callers, and it is the only state in which the re-tune does anything.
enum : int32_t { kAwake = 0, kStandby = 1, kWaking = 2 };

uint32_t g_handle = 0;
int32_t g_started = 0;
int32_t g_state = kAwake;

// Reports the failing call by its source text and leaves the enclosing function, so the later
// agents are not called. Both transitions set `g_state` after their agent calls, so a failure
// leaves the state as it was and the next toggle takes the same direction again.
#define SB_TRY(call)                                         \
  do {                                                       \
    if (const int32_t r_ = (call); r_ != 0) {                \
      qe_report_error(r_, g_handle, kFile, __LINE__, #call); \
      return r_;                                             \
    }                                                        \
  } while (0)

// Reading can also write: a null source in item 57 is replaced by the tuner and stored, so later
// reads agree.
int32_t remembered_source() {
  int32_t source = PROFILE_NULL_SOURCE;
  nvs_agent_get_item(g_handle, kItemMainSource, &source);
  if (source == profile_agent_get_null_source()) {
    source = profile_agent_get_tuner_source();
    nvs_agent_set_item(g_handle, kItemMainSource, &source);
  }
  return source;
}

bool is_media_or_aux(int32_t source) {
  return source == profile_agent_get_media_source() || source == profile_agent_get_aux_source();
}

// Puts the main path on a source with the input configuration of
// `config_source`.
void store_main_input(int32_t source, int32_t config_source) {
  InputConfig config{};
  // The local `config` may go out of scope afterwards, because the source agent copies it.
  BCM_GetInputConfig(config_source, 0, &config);
  source_agent_store_input(APP_MAIN, source, &config);
}

void post_source(uint32_t event, int32_t source, int32_t reason) {
  const uint32_t window = tmw_window_index(APP_MAIN);
  const int32_t payload[3] = {static_cast<int32_t>(window), source, reason};
  // An acquired event sends 8 bytes, window and source only; the other event sends all 12,
  // including the reason. The reason passed with an acquired event is thus never seen.
  tmw_post_event(window, event, event == TMW_EVENT_SOURCE_ACQUIRED ? 8 : sizeof payload, payload);
}

// A media source (or the auxiliary one) on wake-up: is there a medium?
void report_media(int32_t source) {
  BCM_MutePicture(0, 0, 0);
  int32_t media = -1;
  uint32_t status = 0;
  // The order matters: the id is checked for being negative before it is cast to unsigned for the
  // status call. Reason 5 below means this test failed, reason 6 that a medium is ready but no
  // scan is running.
  const bool present = ddm_agent_get_active_media_id(&media) == 0 && media >= 0 &&
                       BCM_GetMediaStatus(static_cast<uint32_t>(media), &status) == 0 && status == kMediaReady;
  if (!present) {
    post_source(TMW_EVENT_SOURCE_NOT_ACQUIRED, source, 5);
  } else if (ddm_agent_is_scanning()) {
    post_source(TMW_EVENT_SOURCE_ACQUIRED, source, 0);
    if (source == profile_agent_get_aux_source()) media_agent_mp3_stop_all();
  } else {
    post_source(TMW_EVENT_SOURCE_NOT_ACQUIRED, source, 6);
  }
}

int32_t enter_standby() {
  SB_TRY(channel_agent_standby(1));
  SB_TRY(streaming_agent_standby(1));
  SB_TRY(psip_agent_standby(1));
  SB_TRY(cc_agent_standby(1));
  SB_TRY(pod_agent_standby(1));
  SB_TRY(edm_agent_standby(1));
  SB_TRY(pmcm_agent_standby(1));
  qe_new_transaction_id(APP_MAIN);
  // Called for its side effect, correcting a null item 57. It comes before the flush so that the
  // correction is included.
  remembered_source();
  Ace_NvmFlush();
  g_state = kStandby;
  return 0;
}

int32_t wake_up() {
  const int32_t source = remembered_source();
  channel_agent_stop(APP_MAIN);
  const int32_t tuner = profile_agent_get_tuner_source();
  // A media source is reached in two passes. For the auxiliary source the path is first configured
  // on the tuner, and then the auxiliary id is stored with the media source's configuration.
  if (is_media_or_aux(source) || source == profile_agent_get_null_source()) {
    store_main_input(tuner, tuner);
    source_agent_set_input_path(APP_MAIN, 5);
    source_agent_configure_path(APP_MAIN);
  }
  // The auxiliary source uses the media source's board input, so its configuration is read from
  // there while its own id stays on record.
  const int32_t config_source = source == profile_agent_get_aux_source() ? profile_agent_get_media_source() : source;
  InputConfig config{};
  BCM_GetInputConfig(config_source, 0, &config);
  source_agent_store_input(APP_MAIN, source, &config);
  // Tuners get mode 5, which the source agent resolves from the current channel; other inputs get
  // the fixed mode 2.
  if (config.InputKind != BCM_INPUT_KIND_TUNER_1 && config.InputKind != BCM_INPUT_KIND_TUNER) {
    source_agent_set_input_path(APP_MAIN, 2);
    source_agent_configure_path(APP_MAIN);
    if (config.InputKind == BCM_INPUT_KIND_USB) report_media(source);
    BCM_ApplyPathProperties(static_cast<uint32_t>(source_agent_get_path(APP_MAIN)));
  } else {
    source_agent_set_input_path(APP_MAIN, 5);
    source_agent_configure_path(APP_MAIN);
  }
  channel_agent_standby(0);  // its result is not looked at
  SB_TRY(streaming_agent_standby(0));
  SB_TRY(psip_agent_standby(0));
  SB_TRY(cc_agent_standby(0));
  SB_TRY(pod_agent_standby(0));
  SB_TRY(edm_agent_standby(0));
  SB_TRY(pmcm_agent_standby(0));
  uint32_t homing = 0;
  SB_TRY(pod_agent_get_state(APP_MAIN, &homing));
  // Must be set before the call below, since the re-tune returns at once in any other state.
  g_state = kWaking;
  // With a state of 2 the engine stays in `kWaking`, and `standby_agent_is_standby` keeps
  // answering 1 until someone calls the re-tune.
  if (homing != 2) standby_agent_retune(APP_MAIN);
  return 0;
}

}  // namespace

void standby_agent_init(uint32_t handle) {
  g_handle = handle;
  g_started = 1;
  // Starting in standby makes the first toggle a wake-up.
  g_state = kStandby;
}

// Answers 0 before the start, and 1 while waking as well as in standby. The pointer may be null;
// the same value is returned.
int32_t standby_agent_is_standby(int32_t* standby) {
  const int32_t in = g_started && g_state != kAwake ? 1 : 0;
  if (standby) *standby = in;
  return in;
}

// Only `kStandby` wakes. A toggle during `kWaking` goes back into standby.
void standby_agent_standby() {
  if (g_state == kStandby) {
    wake_up();
  } else {
    enter_standby();
  }
}

int32_t standby_agent_retune(int32_t path) {
  if (g_state != kWaking) return 0;
  const int32_t source = remembered_source();
  BCM_ProbeMedia(1);
  // Set before the work, so the re-tune runs once per wake-up and a second call returns 0 without
  // touching the path.
  g_state = kAwake;
  const uint32_t board_path = static_cast<uint32_t>(source_agent_get_path(path));
  const bool media = is_media_or_aux(source);

  int32_t view_mode = 0;
  BCM_GetPathProperty(board_path, kViewModeProperty, &view_mode);
  streaming_agent_set_scaling(path, static_cast<uint32_t>(view_mode), 0);
  uint32_t item = 0;
  if (!media) {
    nvs_agent_get_item(g_handle, kItemBtsc, &item);
    streaming_agent_set_btsc_mode(path, item);
  }
  nvs_agent_get_item(g_handle, kItemSpeakers, &item);
  streaming_agent_set_speakers(static_cast<int32_t>(item));
  nvs_agent_get_item(g_handle, kItemSubwoofer, &item);
  streaming_agent_set_subwoofer(static_cast<int32_t>(item));
  if (!media) {
    nvs_agent_get_item(g_handle, kItemSpdif, &item);
    streaming_agent_set_spdif_mode(path, item);
    nvs_agent_get_item(g_handle, kItemCaptionDecode, &item);
    cc_agent_set_decode_mode(path, item);
    nvs_agent_get_item(g_handle, kItemCaptionDisplay, &item);
    cc_agent_update_render_state(path, item);
  }
  nvs_agent_get_item(g_handle, kItemPipPosition, &item);
  streaming_agent_set_pip_position(item);
  nvs_agent_get_item(g_handle, kItemPipSize, &item);
  streaming_agent_set_pip_size(item);
  if (!media) channel_agent_blank_path(path, 3, 1, 1);
  channel_agent_set_path_state(path, 3, 0);

  // Type 1 is the tuner. Both media sources answer 0 here, so they take this branch too and leave
  // it before captions and the monitor are started.
  if (source_agent_get_current_source_type(path) != 1) {
    BCM_SetLockType(static_cast<int32_t>(board_path), 3);
    channel_agent_set_path_state(path, 3, 0x360036);
    if (media) return 0;
    streaming_agent_set_channel(path, -2, -2, nullptr);
    cc_agent_start(path);
    channel_agent_signal_monitor(path, CHANNEL_MONITOR_START);
    return 0;
  }

  channel_agent_start(path);
  CmChannelKey wake{-2, -2};
  nvs_agent_get_item(g_handle, kItemWakeChannel, &wake);
  CmChannelKey current{-2, -2};
  // -2 in both numbers means no wake channel; one number set is enough to try it.
  if (wake.major != -2 || wake.minor != -2) {
    int32_t member = 0;
    if (channel_agent_get_favorite_mask(path, 0, wake.major, wake.minor, &member) == 0 && member == 1) {
      channel_agent_set_current_channel(path, wake.major, wake.minor);
      current = wake;
    } else {
      channel_agent_get_current_channel(path, &current);
    }
    const CmChannelKey cleared{-2, -2};
    // Cleared whether or not the channel was accepted, so a wake channel applies to one wake-up
    // only.
    nvs_agent_set_item(g_handle, kItemWakeChannel, &cleared);
  } else {
    channel_agent_get_current_channel(path, &current);
  }
  if (current.major == -2 && current.minor == -2) {
    channel_agent_set_path_state(path, 0, 0);
    return 0;
  }
  int32_t r = channel_agent_tune(path, current.major, current.minor, 0, 1);
  if (r == kNotInMap) {
    CmChannelKey first{-2, -2};
    // 1 means a first channel was found. Without one `r` stays 26 and is reported below like any
    // other failure.
    if (channel_agent_get_first_channel(path, &first) == 1)
      r = channel_agent_tune(path, first.major, first.minor, 0, 1);
  }
  if (r != 0) qe_report_error(r, g_handle, kFile, __LINE__, "channel_agent_tune( path, current, FALSE, TRUE)");
  return r;
}

// From standby the wake-up goes through the power key event, not straight to `wake_up`. When
// already awake the call does nothing, and the result is 0 either way.
int32_t standby_agent_wake_or_retune(int32_t path) {
  if (g_state == kStandby) {
    event_agent_power_key();
  } else {
    standby_agent_retune(path);
  }
  return 0;
}

void standby_agent_HostForget() {
  g_started = 0;
  g_state = kAwake;
}
