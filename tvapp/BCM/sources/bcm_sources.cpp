// Board control's source manager.
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/sources/bcm_vga.h"
#include "tvapp/BCM/sources/bcm_sources.h"

#include <ctime>
#include <mutex>

#include "platform/board/board_clock.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/sources/bcm_inputs.h"
#include "tvapp/BCM/base/bcm_mutex.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int32_t kSelectableSources = 9;  // sources 0-8
constexpr uint32_t kOutputs = 2;
constexpr uint32_t kSwitchWaitMs = 200;
constexpr uint32_t kReadWaitMs = 100;
// The step of alarm_Wait's polling, so a wait that finds an armed alarm lasts at least this long:
// a 10 ms settle time is seen to have ended only at the first look, after about 50 ms.
constexpr uint32_t kAlarmPollMs = 50;
constexpr uint32_t kRegInputClamp = 0xB98;
constexpr uint32_t kSbmRequestInput = 4;

// One row per source number. `input` links to the tables indexed by input: source 4 is
// {"DVI/HDMI[0]", 8, 1}, and input 8 has the name "HDMI[0]" and a settle time of 500 ms.
struct SourceRow {
  const char* name;
  // 0 means the source has no input; callers then refuse the request with 2 or 3 and do not route
  // anything.
  uint32_t input;
  // How many inputs the source can rotate through; Path::input_index is wrapped by this number.
  uint32_t inputs;
};
// clang-format off
constexpr SourceRow kSources[17] = {
    {"Tuner", 1, 1},        {"SVideo/Composite[0]", 4, 2}, {"SVideo/Composite[1]", 2, 2}, {"Component[0]", 6, 1},
    {"DVI/HDMI[0]", 8, 1},  {"DVI/HDMI[1]", 9, 1},         {"DVI/HDMI[2]", 10, 1},        {"VGA", 12, 1},
    {"USB", 13, 1},         {"Unknown", 0, 0},             {"Unknown", 0, 0},             {"Unknown", 0, 0},
    {"SCART[0]", 17, 1},    {"SCART[1]", 18, 1},           {"PG", 0, 0},                  {"DVI/HDMI[3]", 11, 1},
    {"Component[1]", 0, 1},
};
// clang-format on

// clang-format off
constexpr const char* kInputNames[19] = {
    "Unknown",  "Tuner",   "SVideo[0]", "SVideo[1]", "Composite[0]", "Composite[1]", "Component[0]",
    "Component[1]", "HDMI[0]", "HDMI[1]", "HDMI[2]", "HDMI[3]", "VGA", "USB", "PatternGen",
    "Unknown",  "Unknown", "SCART[0]",  "SCART[1]",
};
// clang-format on

// Settle times of inputs 0-15.
constexpr uint32_t kSettleMs[16] = {10, 100, 100, 100, 100, 100, 500, 500, 500, 500, 500, 500, 500, 10, 0, 0};

// How long one tuning attempt may take and how many more attempts bcm_sources_GetLockStatus makes
// without lock. 8VSB, for example, gets its first wait plus 4 more of 300 ms each.
struct TuneRow {
  uint32_t timeout_ms;
  uint32_t retries;
};
constexpr TuneRow tune_row(uint32_t demod) {
  switch (demod) {
    case BCM_DEMOD_8VSB: return {300, 4};
    case BCM_DEMOD_64QAM:
    case BCM_DEMOD_256QAM:
    case BCM_DEMOD_AUTO: return {200, 4};
    case BCM_DEMOD_NTSC: return {300, 1};
    case BCM_DEMOD_PAL_I: return {200, 0};
    case BCM_DEMOD_COFDM: return {200, 4};
    default: return {0, 0};
  }
}

// State of one output path. `lock` serialises switching, tuning and the lock and signal reads,
// while the simple getters read fields without it. Where both locks are needed, `lock` is taken
// before `cache_lock`; keep that order, or two threads can block each other.
struct Path {
  int32_t source = BCM_SOURCE_NONE;
  uint32_t input_index = 0;
  // Last result of bcm_sources_GetLockStatus. Switching and retuning set it to 0, and the quality
  // and signal information reads refuse with 3 until a lock check has stored a nonzero value.
  uint32_t cached_lock = 0;
  uint32_t frequency = 0;
  uint32_t demod = 0;
  uint32_t lock_type = BCM_LOCK_TYPE_NORMAL;
  // Changes with each accepted switch or tune. An alarm keeps the number it was armed with, so a
  // waiter can tell that its request has been overtaken.
  uint32_t request_id = 0;
  BCM_MUTEX lock;
  // True while `lock` is an initialised mutex, so that repeated calls of sources_Init and
  // sources_Terminate neither create it twice nor destroy it twice.
  bool lock_made = false;
  // The cached video record: read and written whole under its own lock,
  // by the path's operations and by the receivers' callbacks alike.
  std::mutex cache_lock;
  VideoSignalInfo cached{};
  // True only for a record stored by sources_SetInputVideoSignalInfo. A record that
  // bcm_sources_GetInputVideoSignalInfo read itself leaves this false, so that method reads the
  // input again next time.
  bool cached_set = false;
};

Path g_paths[kBcmPaths];
uint32_t g_vga_disable = 0;

// The one tune alarm: the request that armed it last owns it until its
// time has passed on the monotonic clock. The waiters look every 50 ms.
struct Alarm {
  std::mutex lock;
  bool armed = false;
  uint32_t path = 0;
  uint32_t request_id = 0;
  uint64_t deadline_ns = 0;
};
Alarm g_alarm;

// Nanoseconds in 64 bits: 2 s and 5 ns give 2000000005. The monotonic clock does not jump when the
// wall time is set, so deadlines stay correct.
uint64_t monotonic_ns() {
  timespec ts{};
  board::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Ends an alarm whose time has passed. The caller holds the alarm lock.
void alarm_expire(uint64_t now) {
  // The alarm ends as soon as the clock reaches the deadline, so an alarm armed with 0 ms is
  // already over at the next look.
  if (!g_alarm.armed || now < g_alarm.deadline_ns) return;
  bcm_dbg_Print(BCM_DBG_DETAIL, "alarm_Callback: 0x%X", static_cast<unsigned>(g_alarm.request_id));
  g_alarm.armed = false;
}

bool valid_path(uint32_t path) { return path < kBcmPaths; }
// Flips the lowest bit, so 0 gives 1 and 1 gives 0. The path must have passed valid_path first,
// because the index is not checked here.
Path& other_of(uint32_t path) { return g_paths[path ^ 1u]; }

void bump_request(Path& p) {
  // After 0xFFFFFFFF the counter wraps to 0 and is moved on to 1. This keeps 0 for a path with no
  // request yet, which is also what alarm_GetRequestId returns for a bad path.
  if (++p.request_id == 0) p.request_id = 1;
}

bool is_component_or_vga(int32_t source) {
  return source == BCM_SOURCE_COMPONENT0 || source == BCM_SOURCE_VGA || source == BCM_SOURCE_COMPONENT1;
}
bool is_hdmi(int32_t source) {
  return source == BCM_SOURCE_HDMI0 || source == BCM_SOURCE_HDMI1 || source == BCM_SOURCE_HDMI2 ||
         source == BCM_SOURCE_HDMI3;
}

int32_t inputs_of(int32_t source) {
  // A source outside 0-16 counts as having no inputs, which covers the negative "no source" values
  // as well.
  return source >= 0 && source < 17 ? static_cast<int32_t>(kSources[source].inputs) : 0;
}

// The input tried next when a two-input source has no signal.
uint32_t cycle_candidate(int32_t source, uint32_t input_index) {
  switch (source) {
    case BCM_SOURCE_TUNER: return BCM_INPUT_TUNER;
    // Here the answer depends on the index: 0 gives the composite input and any other value the
    // S-Video input. The caller drops a candidate that equals the input it has just checked.
    case BCM_SOURCE_AV0: return input_index != 0 ? BCM_INPUT_SVIDEO0 : BCM_INPUT_COMPOSITE0;
    case BCM_SOURCE_COMPONENT0: return BCM_INPUT_COMPONENT0;
    case BCM_SOURCE_HDMI0: return BCM_INPUT_HDMI0;
    case BCM_SOURCE_HDMI1: return BCM_INPUT_HDMI1;
    case BCM_SOURCE_HDMI2: return BCM_INPUT_HDMI2;
    case BCM_SOURCE_VGA: return BCM_INPUT_VGA;
    case BCM_SOURCE_USB: return BCM_INPUT_USB;
    case BCM_SOURCE_SCART0: return BCM_INPUT_SCART0;
    case BCM_SOURCE_SCART1: return BCM_INPUT_SCART1;
    case BCM_SOURCE_HDMI3: return BCM_INPUT_HDMI3;
    case BCM_SOURCE_COMPONENT1: return BCM_INPUT_COMPONENT1;
    default: return BCM_INPUT_NONE;
  }
}

// Routes the input and, on the audio focus path, selects the codec input of
// `audio_input`, whose result then replaces the routing's.
int32_t route(uint32_t path, uint32_t input, uint32_t audio_input) {
  int32_t r = SetVideoInput(input);
  if (path == bcm_dest_GetAudioFocusPath()) r = WM8593_SetInput(audio_input);
  return r;
}

// Resets the record and its flag under one hold of the lock, so a reader cannot see an empty
// record still marked as set.
void clear_cache(Path& p) {
  std::lock_guard<std::mutex> g(p.cache_lock);
  p.cached = VideoSignalInfo{};
  p.cached_set = false;
}

}  // namespace

// ---- Tables -------------------------------------------------------------------------------

const char* sources_GetSourceName(int32_t source) {
  return source >= 0 && source < 17 ? kSources[source].name : "Unknown";
}
const char* inputs_GetInputName(uint32_t input) { return input < 19 ? kInputNames[input] : "Unknown"; }
uint32_t sources_GetInputId(int32_t source) { return source >= 0 && source < 17 ? kSources[source].input : 0; }
uint32_t inputs_GetSettleTime(uint32_t input) { return input < 16 ? kSettleMs[input] : 0; }
uint32_t sources_GetTuneTimeout(uint32_t demod) { return tune_row(demod).timeout_ms; }
uint32_t sources_GetTuneRetries(uint32_t demod) { return tune_row(demod).retries; }

// ---- Counts, configurations, paths ----------------------------------------------------------

int32_t sources_GetNumSources(uint32_t* count) {
  if (count) *count = kSelectableSources;
  return 0;
}

int32_t sources_GetNumOutputs(uint32_t* count) {
  if (count) *count = kOutputs;
  return 0;
}

int32_t sources_GetNumInputs(int32_t source, uint32_t* count) {
  const int32_t n = inputs_of(source);
  if (count) *count = static_cast<uint32_t>(n);
  // A source without inputs still gets 0 written to `count`, together with the error 2.
  return n ? 0 : 2;
}

int32_t sources_GetInputConfig(int32_t source, InputConfig* config) {
  const uint32_t input = sources_GetInputId(source);
  if (input == BCM_INPUT_NONE || !config) return 2;
  return inputs_GetDefaultInputConfig(input, config);
}

int32_t sources_GetSource(uint32_t path, int32_t* source, uint32_t* input_index) {
  if (!valid_path(path)) return 2;
  if (source) *source = g_paths[path].source;
  if (input_index) *input_index = g_paths[path].input_index;
  return 0;
}

int32_t sources_GetPathOfSource(uint32_t* path, int32_t source) {
  // The search goes upwards, so if both paths hold the same source the lower path number is
  // returned.
  for (uint32_t p = 0; p < kBcmPaths; ++p) {
    if (g_paths[p].source == source) {
      if (path) *path = p;
      return 0;
    }
  }
  return 3;
}

// Checks a source against the one on the other path without changing anything. Callers must look
// at *allowed as well as the result, because a source above 8 is refused with a result of 0.
int32_t sources_IsSourceAllowed(uint32_t path, int32_t source, uint32_t* allowed) {
  if (!valid_path(path) || !allowed) return 2;
  if (source > 8) {
    *allowed = 0;
    return 0;
  }
  *allowed = 1;
  const uint32_t next = sources_GetInputId(source);
  const uint32_t other = sources_GetInputId(other_of(path).source);
  if (next == BCM_INPUT_NONE) {
    *allowed = 0;
    return 3;
  }
  // USB cannot share the board with another input. It is accepted only when the other path has no
  // input, and while the other path is on USB everything else is refused.
  if (next == BCM_INPUT_USB) {
    if (other == BCM_INPUT_NONE) return 0;
    *allowed = 0;
    return 2;
  }
  if (other == BCM_INPUT_USB) {
    *allowed = 0;
    return 2;
  }
  if (other == BCM_INPUT_NONE) return 0;
  if (other == next) {
    *allowed = 0;
    return 3;
  }
  // From here both paths have different, non-USB inputs. The cases refuse pairs in both
  // directions: with the tuner on the other path, S-Video 2 is refused, and with S-Video there,
  // tuner 1 is refused. Tuner and component (6) can run together either way round. Keep both
  // directions in step when changing a case.
  bool refused = false;
  switch (other) {
    case BCM_INPUT_TUNER:
    case BCM_INPUT_COMPOSITE0:
    case BCM_INPUT_COMPOSITE1: refused = next >= 1 && next <= 5; break;
    case BCM_INPUT_SVIDEO0:
    // The strictest case: beside S-Video only the HDMI inputs 8-11 are accepted.
    case BCM_INPUT_SVIDEO1: refused = !(next >= 8 && next <= 11); break;
    case BCM_INPUT_COMPONENT0:
    case BCM_INPUT_COMPONENT1:
    case BCM_INPUT_VGA: refused = next == 2 || next == 3 || next == 6 || next == 7 || next == 12; break;
    case BCM_INPUT_HDMI0:
    case BCM_INPUT_HDMI1:
    case BCM_INPUT_HDMI2:
    case BCM_INPUT_HDMI3: refused = next >= 8 && next <= 11; break;
    default: break;
  }
  if (!refused) return 0;
  *allowed = 0;
  return 3;
}

// ---- Switching --------------------------------------------------------------------------------

int32_t sources_SetInput(uint32_t path, int32_t source) {
  if (!valid_path(path)) return 2;
  Path& p = g_paths[path];
  // A negative source turns the path off: the old input is stopped and the state reset, with no
  // routing and no alarm. The new request number makes a waiter on an older alarm give up.
  if (source < 0) {
    bump_request(p);
    bcm_dbg_Print(BCM_DBG_ALWAYS, "SetSource[%lu]: %s -> none", static_cast<unsigned long>(p.request_id),
                  sources_GetSourceName(p.source));
    bcm_source_avdc_stop(path);
    p.source = source;
    p.input_index = 0;
    p.cached_lock = 0;
    return 0;
  }
  if (source == p.source) {
    bcm_dbg_Print(BCM_DBG_WARN, "SetSource[%s]: Already in this source. Not doing anything",
                  sources_GetSourceName(source));
    // Selecting the tuner again does not reroute anything, but it does drop the video record, so
    // that sources_PeekInputVideoSignalInfo reads a fresh one.
    if (source == BCM_SOURCE_TUNER) clear_cache(p);
    return 0;
  }
  if (source > 8) {
    bcm_dbg_Print(BCM_DBG_WARN, "Source[%lu]: Invalid. Not doing anything", static_cast<unsigned long>(source));
    return 1;
  }
  // Forgetting the demodulator makes the next bcm_sources_SetFrequency with a nonzero `demod` see
  // a change, so it tunes even if the frequency is the same as before.
  p.demod = 0;
  if (bcm_mutex_TimedLock(&p.lock, kSwitchWaitMs) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "sources_SetInput: Unable to get mutex");
    return 3;
  }
  bump_request(p);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "SetSource[%lu]: %s -> %s", static_cast<unsigned long>(p.request_id),
                sources_GetSourceName(p.source), sources_GetSourceName(source));
  const int32_t other = other_of(path).source;
  const bool other_component = is_component_or_vga(other);
  // Must come before p.source is overwritten, since it looks up what to stop from the path's
  // current source.
  bcm_source_avdc_stop(path);
  p.input_index = other_component ? 1 : 0;
  p.source = source;
  p.cached_lock = 0;
  // The lines are cleared only when neither path is on HDMI, so a switch on this path leaves them
  // alone while the other path is showing HDMI. Ports 2-4 are the ones SetVideoInput selects for
  // HDMI inputs 0-2.
  if (!is_hdmi(source) && !is_hdmi(other)) {
    for (uint32_t port : {2u, 3u, 4u}) bcm_hdmi_SetPortLine(port, 0);
  }
  g_vga_disable = 0;
  // 600 is written only for VGA while the other path has no source. Other switches that get this
  // far write 624, which also puts the value back after VGA.
  VyrCore_WriteReg32(0, kRegInputClamp, source == BCM_SOURCE_VGA && other < 0 ? 600 : 624);
  const uint32_t input = sources_GetInputId(source);
  const int32_t result = route(path, input, input);
  // On the audio focus path this is the codec's result, not the video routing's. After a failure
  // no alarm is armed and the old video record stays.
  if (result == 0) {
    // HDMI input 8, for example, arms 500 ms. The request number was raised above, so the alarm
    // belongs to this switch.
    alarm_Set(path, inputs_GetSettleTime(input));
    clear_cache(p);
  }
  bcm_mutex_Unlock(&p.lock);
  InputConfig config{};
  inputs_GetDefaultInputConfig(input, &config);
  const bool tuner = config.InputKind == BCM_INPUT_KIND_TUNER_1 || config.InputKind == BCM_INPUT_KIND_TUNER;
  bcm_sbm_Request(kSbmRequestInput, tuner ? 8 : 9);
  return result;
}

// Changes only the codec input and leaves the path's source as it is, which is why
// sources_RestoreAudioInput can later go back to the sound of the path's own source.
int32_t sources_SetAudioSource(uint32_t, int32_t source) {
  const uint32_t input = sources_GetInputId(source);
  if (input == BCM_INPUT_NONE) return 2;
  return WM8593_SetInput(input);
}

int32_t sources_RestoreAudioInput(uint32_t path) {
  if (!valid_path(path)) return 2;
  const uint32_t input = sources_GetInputId(g_paths[path].source);
  if (input == BCM_INPUT_NONE) return 2;
  return WM8593_SetInput(input);
}

int32_t SetVideoInput(uint32_t input) {
  bcm_dbg_Raw("=============SetVideoInput: [%s]================", inputs_GetInputName(input));
  bcm_dbg_Print(BCM_DBG_ALWAYS, "SetVideoInput: [%s]", inputs_GetInputName(input));
  switch (input) {
    case BCM_INPUT_TUNER: bcm_avdc_SetCvbsConnector(BCM_CVBS_TUNER); return 0;
    case BCM_INPUT_SVIDEO0: bcm_avdc_SetCvbsConnector(BCM_CVBS_SVIDEO0); return 0;
    case BCM_INPUT_SVIDEO1: bcm_avdc_SetCvbsConnector(BCM_CVBS_SVIDEO1); return 0;
    case BCM_INPUT_COMPOSITE0: bcm_avdc_SetCvbsConnector(BCM_CVBS_COMPOSITE0); return 0;
    case BCM_INPUT_COMPOSITE1: bcm_avdc_SetCvbsConnector(BCM_CVBS_COMPOSITE1); return 0;
    case BCM_INPUT_COMPONENT0: bcm_avdc_SetYPbPrConnector(BCM_YPBPR_COMPONENT0); return 0;
    case BCM_INPUT_COMPONENT1: bcm_avdc_SetYPbPrConnector(BCM_YPBPR_COMPONENT1); return 0;
    case BCM_INPUT_HDMI0: HDMI_SetSource(2); return 0;
    case BCM_INPUT_HDMI1: HDMI_SetSource(3); return 0;
    case BCM_INPUT_HDMI2: HDMI_SetSource(4); return 0;
    case BCM_INPUT_VGA: bcm_avdc_SetYPbPrConnector(BCM_YPBPR_VGA0); return 0;
    // USB has no connector to select here, so it succeeds without touching the hardware.
    case BCM_INPUT_USB: return 0;
    case BCM_INPUT_SCART0: bcm_avdc_SetCvbsConnector(BCM_CVBS_SCART0); return 0;
    case BCM_INPUT_SCART1: bcm_avdc_SetCvbsConnector(BCM_CVBS_SCART1); return 0;
    default: return 2;
  }
}

// Stops the receiver that serves the path's current input: the front end for tuner, composite,
// S-Video and SCART, the YPbPr block for component and VGA, or HDMI. A path without an input has
// nothing to stop and still returns 0.
int32_t bcm_source_avdc_stop(uint32_t path) {
  if (!valid_path(path)) return 2;
  const uint32_t input = sources_GetInputId(g_paths[path].source);
  if ((input >= 1 && input <= 5) || input == BCM_INPUT_SCART0 || input == BCM_INPUT_SCART1) {
    fe_Stop();
  } else if (input == BCM_INPUT_COMPONENT0 || input == BCM_INPUT_COMPONENT1 || input == BCM_INPUT_VGA) {
    bcm_avdc_StopYPbPr();
  } else if (input >= BCM_INPUT_HDMI0 && input <= BCM_INPUT_HDMI3) {
    bcm_dbg_Raw("Call HDMI Disable=>%s:%d\n", "bcm_source_avdc_stop", __LINE__);
    bcm_hdmi_disable();
    bcm_dbg_Raw("HDMI_Disable end.");
  }
  return 0;
}

// ---- Tuning ---------------------------------------------------------------------------------

int32_t bcm_sources_SetFrequency(uint32_t path, uint32_t frequency_khz, uint32_t demod) {
  if (!valid_path(path)) return 2;
  Path& p = g_paths[path];
  // Suspended before the mutex is requested, so each way out has to resume it, the timeout below
  // included.
  bcm_aft_Suspend();
  if (bcm_mutex_TimedLock(&p.lock, kSwitchWaitMs) != 0) {
    bcm_aft_Resume();
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_SetFrequency: Unable to get mutex");
    return 3;
  }
  bump_request(p);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "SetFrequency[%lu]: frequency = %lu, demod = %s",
                static_cast<unsigned long>(p.request_id), static_cast<unsigned long>(frequency_khz),
                bcm_demod_Name(demod));
  int32_t result = 0;
  // Asking for the same frequency and demodulator again succeeds without retuning, and keeps the
  // known lock state.
  if (frequency_khz != p.frequency || demod != p.demod) {
    p.frequency = frequency_khz;
    p.demod = demod;
    p.cached_lock = 0;
    // Analog demodulators need the tuner's CVBS connector selected, and this is done before the
    // front end starts to tune.
    if (bcm_demod_IsAnalog(demod)) bcm_avdc_SetCvbsConnector(BCM_CVBS_TUNER);
    if (fe_SetFrequency(frequency_khz, demod) == 0) {
      // Gives the front end its time to lock; 8VSB arms 300 ms. bcm_sources_GetLockStatus waits
      // for this alarm before its first reading.
      alarm_Set(path, sources_GetTuneTimeout(demod));
    } else {
      result = 2;
    }
  }
  bcm_aft_Resume();
  bcm_mutex_Unlock(&p.lock);
  return result;
}

int32_t sources_GetFrequency(uint32_t path, uint32_t* frequency_khz, uint32_t* demod) {
  if (!valid_path(path)) return 2;
  if (frequency_khz) *frequency_khz = g_paths[path].frequency;
  if (demod) *demod = g_paths[path].demod;
  return 0;
}

int32_t sources_SetLockType(uint32_t path, uint32_t type) {
  if (!valid_path(path)) return 2;
  g_paths[path].lock_type = type;
  return 0;
}

int32_t sources_GetLockType(uint32_t path, uint32_t* type) {
  if (!valid_path(path)) return 2;
  if (type) *type = g_paths[path].lock_type;
  return 0;
}

// ---- Lock -------------------------------------------------------------------------------------

int32_t inputs_GetLockStatus(uint32_t input, uint32_t* locked) {
  int32_t result = 0;
  if ((input >= 1 && input <= 5) || (input >= 16 && input <= 18)) {
    *locked = static_cast<uint32_t>(fe_GetLockStatus());
  } else if (input == BCM_INPUT_COMPONENT0 || input == BCM_INPUT_COMPONENT1) {
    *locked = static_cast<uint32_t>(bcm_avdc_GetYPbPrLockStatus());
  } else if (input >= BCM_INPUT_HDMI0 && input <= BCM_INPUT_HDMI3) {
    *locked = static_cast<uint32_t>(HDMI_GetLockStatus());
  } else if (input == BCM_INPUT_VGA) {
    if (g_vga_disable) {
      bcm_dbg_Raw("%s", kBcmVgaDisabledMarker);
    } else {
      *locked = static_cast<uint32_t>(vga_GetLockStatus());
    }
  } else if (input == BCM_INPUT_USB) {
    *locked = 1;
  } else {
    *locked = 0;
    result = 2;
  }
  bcm_dbg_Print(BCM_DBG_INFO, "InputId[%s]: %s", inputs_GetInputName(input), *locked ? "Locked" : "Unlocked");
  return result;
}

// Waits for the pending alarm, then reads the lock state. The tuner gets further attempts, and a
// source with a second input may be moved to it. Depending on the demodulator this can block for
// over a second.
int32_t bcm_sources_GetLockStatus(uint32_t path, uint32_t* locked) {
  if (!valid_path(path) || !locked) return 2;
  Path& p = g_paths[path];
  if (bcm_mutex_TimedLock(&p.lock, kReadWaitMs) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetLockStatus: Unable to get mutex");
    return 3;
  }
  int32_t result = 0;
  const uint32_t input = sources_GetInputId(p.source);
  // The early returns inside the lambda all lead to the shared ending below, which stores the lock
  // state and releases the mutex.
  [&] {
    if (input == BCM_INPUT_NONE) {
      result = 2;
      return;
    }
    // 0 (no alarm pending) and 1 (time has passed) both allow a reading. -1 means another request
    // has taken the alarm, so a reading would not belong to this one.
    if (alarm_Wait(path) == -1) {
      result = 3;
      return;
    }
    result = inputs_GetLockStatus(input, locked);
    if (result != 0) {
      bcm_dbg_Print(BCM_DBG_WARN, "[inputs_GetLockStatus] bail out - bval %d", static_cast<int>(result));
      return;
    }
    if (*locked) return;
    if (p.source == BCM_SOURCE_TUNER) {
      uint32_t retries = sources_GetTuneRetries(p.demod);
      // A scan changes the number of retries: NTSC gets none above 64999 and 4 up to that
      // frequency, 8VSB keeps the 4 of its table row, and the others get 2.
      if (p.lock_type == BCM_LOCK_TYPE_SCAN) {
        if (p.demod == BCM_DEMOD_NTSC) retries = p.frequency > 64999 ? 0 : 4;
        else if (p.demod != BCM_DEMOD_8VSB) retries = 2;
      }
      for (uint32_t attempt = 1; attempt <= retries; ++attempt) {
        alarm_Set(path, sources_GetTuneTimeout(p.demod));
        // The mutex is released during the wait, so a switch or a new tune can get in between
        // attempts. The state must therefore be checked again once the mutex is back.
        bcm_mutex_Unlock(&p.lock);
        alarm_Wait(path);
        if (bcm_mutex_TimedLock(&p.lock, kReadWaitMs) != 0) {
          bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetLockStatus: Unable to get mutex");
          result = -1;  // returned without the lock (below)
          return;
        }
        // The source may have changed during the wait, and a front end reading would then say
        // nothing about the new source.
        if (p.source != BCM_SOURCE_TUNER) {
          bcm_dbg_Print(BCM_DBG_INFO, "Source not tuner anymore");
          result = 3;
          return;
        }
        result = inputs_GetLockStatus(input, locked);
        if (result != 0 || *locked) {
          bcm_dbg_Print(BCM_DBG_INFO, "Lock retried %d times - pLockStatus: %ld", static_cast<int>(attempt),
                        static_cast<long>(*locked));
          return;
        }
      }
      bcm_dbg_Print(BCM_DBG_INFO, "*** Failed to tune within maximum waiting time");
    }
    *locked = 0;
    // No signal is a valid answer, not an error: the result is 0 and *locked is 0.
    result = 0;
    const uint32_t candidate = cycle_candidate(p.source, p.input_index);
    // Stops if there is no other input to try. It also stays put while the other path is on
    // component or VGA.
    if (candidate == BCM_INPUT_NONE || candidate == input || is_component_or_vga(other_of(path).source)) return;
    const int32_t inputs = inputs_of(p.source);
    // With two inputs the index goes 0, 1, 0: (0 + 1) % 2 is 1 and (1 + 1) % 2 is 0.
    p.input_index = inputs ? (p.input_index + 1) % static_cast<uint32_t>(inputs) : 0;
    // Only the video moves to the candidate; on the audio focus path the codec is set to the
    // source's own input.
    route(path, candidate, input);
    alarm_Set(path, inputs_GetSettleTime(candidate));
    // The candidate is read only after its settle time has run out. If another request took the
    // alarm meanwhile, the answer stays unlocked.
    if (alarm_Wait(path) == 1) result = inputs_GetLockStatus(candidate, locked);
  }();
  // -1 is the one case in which the mutex is not held, so the shared state must not be written and
  // nothing may be unlocked.
  if (result == -1) return 3;
  p.cached_lock = *locked;
  bcm_mutex_Unlock(&p.lock);
  return result;
}

int32_t sources_GetCachedLockStatus(uint32_t path, uint32_t* locked) {
  if (!valid_path(path)) return 2;
  if (locked) *locked = g_paths[path].cached_lock;
  return 0;
}

int32_t bcm_is_digital_modulation(uint32_t path, uint32_t* digital) {
  if (!valid_path(path)) return 2;
  const uint32_t demod = g_paths[path].demod;
  // A demodulator that is neither analog nor digital gives 3 and leaves *digital untouched.
  if (!bcm_demod_IsAnalog(demod) && !bcm_demod_IsDigital(demod)) return 3;
  if (digital) *digital = bcm_demod_IsDigital(demod) ? 1 : 0;
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_is_digital_modulation: %s", bcm_demod_IsDigital(demod) ? "true" : "false");
  return 0;
}

// ---- Signal quality and information ----------------------------------------------------------

int32_t inputs_GetSignalQuality(uint32_t input, BcmSignalQuality* q) {
  if (input != BCM_INPUT_TUNER) return 2;
  return bcm_fe_GetSignalQuality(q) == 0 ? 0 : 2;
}

// Works from the stored lock state and does not check the signal itself, so
// bcm_sources_GetLockStatus must have found a lock since the last switch or tune.
int32_t bcm_sources_GetSignalQuality(uint32_t path, BcmSignalQuality* q) {
  if (!valid_path(path) || !q) return 2;
  Path& p = g_paths[path];
  if (bcm_mutex_TimedLock(&p.lock, kReadWaitMs) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetSignalQuality: Unable to get mutex");
    return 3;
  }
  int32_t result;
  const uint32_t input = sources_GetInputId(p.source);
  if (p.cached_lock == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetSignalQuality: NOT LOCKED !!!!!");
    result = 3;
  } else if (input == BCM_INPUT_NONE) {
    result = 2;
  } else {
    result = inputs_GetSignalQuality(input, q);
  }
  bcm_mutex_Unlock(&p.lock);
  return result;
}

int32_t bcm_sources_GetInputAudioSignalInfo(uint32_t path, AudioSignalInfo* info) {
  if (!valid_path(path) || !info) return 2;
  Path& p = g_paths[path];
  if (bcm_mutex_TimedLock(&p.lock, kReadWaitMs) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetInputAudioSignalInfo: Unable to get mutex");
    return 3;
  }
  int32_t result;
  const uint32_t input = sources_GetInputId(p.source);
  if (p.cached_lock == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetInputAudioSignalInfo: NOT LOCKED !!!!!");
    result = 3;
  } else if (input == BCM_INPUT_NONE) {
    result = 2;
  } else {
    result = inputs_GetInputAudioSignalInfo(input, info);
  }
  bcm_mutex_Unlock(&p.lock);
  return result;
}

int32_t bcm_sources_GetInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info) {
  if (!valid_path(path) || !info) return 2;
  Path& p = g_paths[path];
  if (bcm_mutex_TimedLock(&p.lock, kReadWaitMs) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetInputVideoSignalInfo: Unable to get mutex");
    return 3;
  }
  int32_t result = 0;
  const uint32_t input = sources_GetInputId(p.source);
  // Starts at 0 because bcm_sources_GetLockStatus can copy this value into cached_lock without
  // writing it first, for example when its wait was overtaken.
  uint32_t locked = 0;
  if (input == BCM_INPUT_NONE) {
    result = 2;
  } else if (int32_t r = bcm_sources_GetLockStatus(path, &locked); r != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetLockStatus error: 0x%x", static_cast<unsigned>(r));
    result = 3;
  } else if (p.cached_lock == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_sources_GetInputVideoSignalInfo: NOT LOCKED!!!! This SHOULD NOT happen!!!!!");
    result = 3;
  } else {
    bool from_cache = false;
    {
      std::lock_guard<std::mutex> g(p.cache_lock);
      // Only a record that was handed in and has a nonzero size is used; otherwise the input is
      // read directly.
      if (p.cached_set && p.cached.VideoWindow.height != 0 && p.cached.VideoWindow.width != 0) {
        *info = p.cached;
        from_cache = true;
      }
    }
    if (!from_cache) {
      // Read without cache_lock, so a slow read does not hold up callbacks that store a record.
      inputs_GetInputVideoSignalInfo(input, info);
      const bool sized = info->VideoWindow.height != 0 && info->VideoWindow.width != 0;
      if (!sized) result = 3;
      std::lock_guard<std::mutex> g(p.cache_lock);
      // Checked again under the lock, because a record may have been handed in during the read
      // above. That one wins over the one just read.
      if (sized && !p.cached_set) p.cached = *info;
    }
  }
  bcm_mutex_Unlock(&p.lock);
  return result;
}

int32_t sources_PeekInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info) {
  if (!valid_path(path) || !info) return 2;
  {
    Path& p = g_paths[path];
    std::lock_guard<std::mutex> g(p.cache_lock);
    // Takes a record with a size whether or not cached_set is true, so records read earlier by the
    // call below count too. This way does not need the path's mutex.
    if (p.cached.VideoWindow.height != 0 && p.cached.VideoWindow.width != 0) {
      *info = p.cached;
      return 0;
    }
  }
  // cache_lock has to be free by now, as this call takes it again and a std::mutex cannot be
  // locked twice by one thread.
  return bcm_sources_GetInputVideoSignalInfo(path, info);
}

int32_t sources_GetCachedInputVideoSignalInfo(uint32_t path, VideoSignalInfo* info) {
  if (!valid_path(path) || !info) return 2;
  Path& p = g_paths[path];
  std::lock_guard<std::mutex> g(p.cache_lock);
  *info = p.cached;
  return 0;
}

int32_t sources_SetInputVideoSignalInfo(uint32_t path, const VideoSignalInfo* info) {
  if (!valid_path(path) || !info) return 2;
  Path& p = g_paths[path];
  // The record is stored whole under its own lock, so a path lock that
  // cannot be had within 100 ms does not keep the stream manager's record
  // out (it stays ordered against every reader by the record's lock).
  const bool held = bcm_mutex_TimedLock(&p.lock, kReadWaitMs) == 0;
  {
    std::lock_guard<std::mutex> g(p.cache_lock);
    p.cached = *info;
    p.cached_set = true;
  }
  // The record has been stored either way; only a mutex that was really obtained may be released.
  if (held) bcm_mutex_Unlock(&p.lock);
  return 0;
}

int32_t sources_ClearCachedInputVideoSignalInfo(uint32_t path) {
  if (!valid_path(path)) return 2;
  clear_cache(g_paths[path]);
  return 0;
}

void sources_SetVgaDisableSwitch(uint32_t on) { g_vga_disable = on; }
uint32_t sources_GetVgaDisableSwitch() { return g_vga_disable; }

// ---- The tune alarm ---------------------------------------------------------------------------

void alarm_Set(uint32_t path, uint32_t ms) {
  if (!valid_path(path)) return;
  const uint64_t now = monotonic_ns();
  std::lock_guard<std::mutex> g(g_alarm.lock);
  // Clears an alarm that is already over, so the deadline of one still armed lies after `now` and
  // the subtraction below cannot wrap.
  alarm_expire(now);
  const uint64_t left = g_alarm.armed ? (g_alarm.deadline_ns - now) / 1000000u : 0;
  bcm_dbg_Print(BCM_DBG_DETAIL, "alarm_Set: Time remaining in milliseconds = %d", static_cast<int>(left));
  g_alarm.armed = true;
  g_alarm.path = path;
  g_alarm.request_id = g_paths[path].request_id;
  // The cast makes this a 64-bit product; in 32 bits, times above 4294 ms would overflow. 500 ms
  // adds 500000000 ns.
  g_alarm.deadline_ns = now + static_cast<uint64_t>(ms) * 1000000u;
}

// Returns 0 if nothing is pending, 1 once the alarm's time has passed, and -1 if the alarm belongs
// to another path or request.
int32_t alarm_Wait(uint32_t path) {
  if (!valid_path(path)) return 0;
  {
    std::lock_guard<std::mutex> g(g_alarm.lock);
    alarm_expire(monotonic_ns());
    if (!g_alarm.armed) return 0;
  }
  for (;;) {
    // Sleeps without the alarm lock, so other threads can arm or check the alarm between looks.
    VyrCore_Sleep(kAlarmPollMs);
    std::lock_guard<std::mutex> g(g_alarm.lock);
    alarm_expire(monotonic_ns());
    // Expiry is tested before ownership, so an alarm that has ended gives 1 even if another
    // request had taken it over.
    if (!g_alarm.armed) return 1;
    if (g_alarm.path != path || g_alarm.request_id != g_paths[path].request_id) return -1;
  }
}

bool alarm_IsPending() {
  std::lock_guard<std::mutex> g(g_alarm.lock);
  alarm_expire(monotonic_ns());
  return g_alarm.armed;
}

uint32_t alarm_GetRequestId(uint32_t path) { return valid_path(path) ? g_paths[path].request_id : 0; }

// ---- Life cycle ---------------------------------------------------------------------------

int32_t sources_Construct() { return 0; }

int32_t sources_Init() {
  bcm_hdmi_Open();
  vga_Init();
  for (Path& p : g_paths) {
    // If creating the mutex fails, the flag stays false and the next sources_Init tries again.
    if (!p.lock_made) p.lock_made = bcm_mutex_Init(&p.lock) == 0;
    p.source = BCM_SOURCE_NONE;
    p.lock_type = BCM_LOCK_TYPE_NORMAL;
  }
  return 0;
}

int32_t sources_Terminate() {
  bcm_hdmi_Close();
  vga_Terminate();
  for (Path& p : g_paths) {
    p.lock_type = BCM_LOCK_TYPE_NORMAL;
    p.source = BCM_SOURCE_NONE;
    // The flag is cleared only if the mutex was really destroyed, so a later sources_Init does not
    // initialise one that still exists.
    if (p.lock_made && bcm_mutex_Destroy(&p.lock) == 0) p.lock_made = false;
  }
  return 0;
}

// Writes the path's state directly, without stopping, routing or arming anything, and so without
// the limits sources_SetInput puts on the source.
void sources_HostSetSource(uint32_t path, int32_t source, uint32_t demod) {
  if (!valid_path(path)) return;
  g_paths[path].source = source;
  g_paths[path].input_index = 0;
  g_paths[path].demod = demod;
}

// Puts the paths, the VGA switch and the alarm back to their starting values. The mutexes and
// their lock_made flags are left alone, as they belong to sources_Init and sources_Terminate.
void sources_HostForget() {
  for (Path& p : g_paths) {
    p.source = BCM_SOURCE_NONE;
    p.input_index = p.cached_lock = p.frequency = p.demod = p.request_id = 0;
    p.lock_type = BCM_LOCK_TYPE_NORMAL;
    clear_cache(p);
  }
  g_vga_disable = 0;
  std::lock_guard<std::mutex> g(g_alarm.lock);
  // A thread still in alarm_Wait sees the alarm disarmed at its next look and returns 1.
  g_alarm.armed = false;
  g_alarm.request_id = 0;
}
