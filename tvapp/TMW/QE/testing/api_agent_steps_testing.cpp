// The agents and board-control entries that the middleware API's source,
// tuning, audio and system entries hand their work to, as recorded
// stand-ins for those entries' tests (platform/testing/standin.h; the
// streaming and channel agents' entries that other tests share come from
// streaming_steps_testing.cpp and channel_agent_steps_testing.cpp). Each records its call under the name
// the agent's header gives it, clears the out-values it is given and
// answers and fills what a test scripts, so that a test reads an entry's
// work as the journal of its calls. Board control's source permission and
// path properties answer by argument from tables a test sets
// (api_entry_testing.h); a scripted output still overrides them.
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

// A stand-in whose answer is the step's.
#define STEP_STANDIN(R, fn, name, params, ...) \
  VYR_STANDIN(R, fn, params) { return static_cast<R>(step(name, __VA_ARGS__)); }
#define STEP_STANDIN0(R, fn, name) \
  VYR_STANDIN(R, fn, ()) { return static_cast<R>(step(name)); }
// A stand-in that clears its out-values before the step fills them.
#define STEP_STANDIN_OUT(R, fn, name, params, outs, ...) \
  VYR_STANDIN(R, fn, params) {                           \
    clear_outputs outs;                                  \
    return static_cast<R>(step(name, __VA_ARGS__));      \
  }
#define STEP_STANDIN_VOID(fn, name, params, ...) \
  VYR_STANDIN(void, fn, params) { step(name, __VA_ARGS__); }
// Functions without parameters need a form of their own: with an empty argument list, step(name,
// __VA_ARGS__) would end in a stray comma.
#define STEP_STANDIN_VOID0(fn, name) \
  VYR_STANDIN(void, fn, ()) { step(name); }

namespace {

// What the board answers by argument: the sources allowed on every board
// path (bit n for source n), and the path properties of every board path.
uint32_t g_allowed = 0xFFFFFFFFu;
// Indexed by property id alone, so a value set here is seen on each board path; a test cannot give
// two paths different values through this table and has to script the output instead. Valid ids
// run from 0 to 63.
std::array<int32_t, 64> g_path_properties{};
// The number of coming allocations that are to fail. At 0 each request goes to the real allocator.
int g_fail_allocations = 0;

}  // namespace

namespace apitest {

// Replaces the whole mask and does not add to it: allow_sources(0x5) allows sources 0 and 2 and
// forbids the others, whatever was allowed before.
void allow_sources(uint32_t mask) { g_allowed = mask; }
// Uses at(), so an id of 64 or more throws std::out_of_range in the test that passes it and does
// not write past the table. The read side is more lenient and answers 0 for such an id.
void set_path_property(uint32_t id, int32_t value) { g_path_properties.at(id) = value; }
// Sets the count to 1 and does not add 1, so two calls in a row still fail a single allocation. It
// is the very next request that fails, whoever makes it, so the call belongs right before the
// entry under test.
void fail_next_allocation() { g_fail_allocations = 1; }
// Covers the tables of this file only; steps already recorded and outputs already scripted stay as
// they are. A failure that was armed but never used up is dropped here, or it would hit the first
// allocation of a later test.
void reset_board_answers() {
  g_fail_allocations = 0;
  // Has to match the initial value of the mask, so that a test that runs first and one that runs
  // after a reset both start with sources 0 to 31 allowed.
  g_allowed = 0xFFFFFFFFu;
  g_path_properties.fill(0);
}

}  // namespace apitest

// ---- Source profile and source agent ----------------------------------------------------------
STEP_STANDIN0(uint32_t, profile_agent_get_num_paths, "profile_agent_get_num_paths")
STEP_STANDIN0(int32_t, profile_agent_get_num_sources, "profile_agent_get_num_sources")
STEP_STANDIN0(int32_t, profile_agent_get_tuner_source, "profile_agent_get_tuner_source")
STEP_STANDIN0(int32_t, profile_agent_get_media_source, "profile_agent_get_media_source")
STEP_STANDIN0(int32_t, profile_agent_get_aux_source, "profile_agent_get_aux_source")
STEP_STANDIN(int32_t, profile_agent_map_source, "profile_agent_map_source", (int32_t s), s)

STEP_STANDIN(int32_t, source_agent_get_path, "source_agent_get_path", (int32_t w), w)
STEP_STANDIN(int32_t, source_agent_set_path, "source_agent_set_destination", (int32_t bp, uint32_t d), bp, d)
STEP_STANDIN_OUT(int32_t, source_agent_get_audio_destination, "source_agent_get_audio_destination",
                 (int32_t bp, uint32_t* d), (d), bp, d)
STEP_STANDIN_OUT(int32_t, source_agent_get_current_source, "source_agent_get_current_source",
                 (int32_t p, int32_t* s, int32_t* h), (s, h), p, s, h)
// Both paths' records, cleared before the step fills what a test scripted.
VYR_STANDIN(int32_t, source_agent_get_path_sources, (PathSource* sources)) {
  // The caller must pass an array of APP_PATHS records, as there is no check for null or for
  // length. The size is taken from the pointed-to type, so the clearing follows along when
  // PathSource grows.
  std::memset(sources, 0, APP_PATHS * sizeof *sources);
  return step("source_agent_get_path_sources", sources);
}
// The recorded name is the string in the macro and not always the function's own. Two entries
// below, source_agent_get_current_source_type is recorded as source_agent_get_source_type, and
// source_agent_set_path above appears as source_agent_set_destination. A test that looks for a
// step or scripts an answer must use the recorded string, and a renamed function does not change
// it.
STEP_STANDIN(int32_t, source_agent_get_path_source_info, "source_agent_get_path_source_info", (int32_t p), p)
STEP_STANDIN(int32_t, source_agent_get_source_info, "source_agent_get_source_info", (int32_t s), s)
STEP_STANDIN(int32_t, source_agent_get_current_source_type, "source_agent_get_source_type", (int32_t p), p)
STEP_STANDIN(int32_t, source_agent_is_tuner_source, "source_agent_is_tuner_source", (int32_t p), p)
STEP_STANDIN_OUT(int32_t, source_agent_is_current_source_analog, "source_agent_is_current_source_analog",
                 (int32_t p, int32_t* a), (a), p, a)
STEP_STANDIN(int32_t, source_agent_set_input_path, "source_agent_set_input_path", (int32_t p, int32_t m), p, m)
STEP_STANDIN(int32_t, source_agent_configure_path, "source_agent_configure_path", (int32_t p), p)
// The configuration is the caller's: its input kind is recorded.
VYR_STANDIN(int32_t, source_agent_store_input, (int32_t p, int32_t s, const InputConfig* c)) {
  // A null configuration is recorded as 0xFFFFFFFF and not as 0, so the journal keeps it apart
  // from an input kind of 0. Of a real configuration only the kind is recorded; a test cannot
  // check its other members through this step.
  return step("source_agent_set_input_record", p, s, c ? c->InputKind : 0xFFFFFFFFu);
}
// Only the call is recorded. Nothing in this file is swapped along with it, so later questions
// about path 0 and path 1 get the same answers as before unless the test scripts new ones.
STEP_STANDIN_VOID0(source_agent_swap_paths, "source_agent_swap_paths")

// ---- Channel agent ------------------------------------------------------------------------------
STEP_STANDIN(int32_t, channel_agent_set_path_state, "channel_agent_set_path_state", (int32_t p, uint32_t s, uint32_t f),
             p, s, f)
STEP_STANDIN_VOID(channel_agent_set_path_flags, "channel_agent_set_path_flags",
                  (int32_t p, int32_t v, int32_t a, uint32_t x), p, v, a, x)
STEP_STANDIN(int32_t, channel_agent_start, "channel_agent_start", (int32_t p), p)
STEP_STANDIN_OUT(int32_t, channel_agent_get_favorite_mask, "channel_agent_get_favorite_mask",
                 (int32_t p, uint32_t l, int32_t ma, int32_t mi, int32_t* m), (m), p, l, ma, mi, m)
STEP_STANDIN_OUT(int32_t, channel_agent_get_next_channel, "channel_agent_get_next_channel",
                 (int32_t p, uint32_t l, int32_t ma, int32_t mi, CmChannelKey* c, uint32_t m, uint32_t v, uint32_t w),
                 (c), p, l, ma, mi, c, m, v, w)
STEP_STANDIN_VOID(channel_agent_blank_path, "channel_agent_blank_path", (int32_t p, uint32_t o, int32_t v, int32_t a),
                  p, o, v, a)
STEP_STANDIN_VOID0(channel_agent_swap_paths, "channel_agent_swap_paths")
STEP_STANDIN_VOID(channel_agent_report_path_state, "channel_agent_swap", (int32_t p), p)
STEP_STANDIN(int32_t, channel_agent_add_to_list, "channel_agent_add_to_list",
             (int32_t p, uint32_t l, int32_t ma, int32_t mi), p, l, ma, mi)
STEP_STANDIN(int32_t, channel_agent_remove_from_list, "channel_agent_remove_from_list",
             (int32_t p, uint32_t l, int32_t ma, int32_t mi), p, l, ma, mi)
STEP_STANDIN_OUT(int32_t, channel_agent_get_list_count, "channel_agent_get_list_count",
                 (int32_t p, uint32_t l, int32_t* c), (c), p, l, c)
STEP_STANDIN(int32_t, channel_agent_set_channel_name, "channel_agent_set_channel_name",
             (int32_t p, int32_t ma, int32_t mi, const char* n), p, ma, mi, n)
STEP_STANDIN_OUT(int32_t, channel_agent_get_channel_active, "channel_agent_get_channel_active",
                 (int32_t p, int32_t all, int32_t ma, int32_t mi, int32_t* a), (a), p, all, ma, mi, a)
STEP_STANDIN_OUT(int32_t, channel_agent_get_prev_channel, "channel_agent_get_prev_channel",
                 (int32_t p, uint32_t l, int32_t ma, int32_t mi, CmChannelKey* c, uint32_t m, uint32_t v, uint32_t w),
                 (c), p, l, ma, mi, c, m, v, w)
STEP_STANDIN_OUT(int32_t, channel_agent_is_channel_valid, "channel_agent_is_channel_valid",
                 (int32_t p, int32_t ma, int32_t mi, int32_t* h), (h), p, ma, mi, h)
STEP_STANDIN_OUT(int32_t, channel_agent_get_channel_info, "channel_agent_get_channel_info",
                 (int32_t p, int32_t ma, int32_t mi, TMW_CHANNEL_INFO* i, TMW_PHYSICAL_INFO* x), (i, x), p, ma, mi, i,
                 x)
STEP_STANDIN_OUT(int32_t, channel_agent_get_physical_channel, "channel_agent_get_physical_channel",
                 (int32_t p, uint32_t* n), (n), p, n)
STEP_STANDIN_OUT(int32_t, channel_agent_get_channel_count, "channel_agent_get_channel_count",
                 (int32_t p, uint32_t c, CmChannelKey** l, int32_t* n), (l, n), p, c, l, n)
// The scans, medium, monitors and signal reads, whichever side builds them.
STEP_STANDIN(int32_t, channel_agent_prepare_scan, "channel_agent_prepare_scan", (CmLoadDescriptor d, uint32_t t), d, t)
STEP_STANDIN(int32_t, channel_agent_medium_scan, "channel_agent_medium_scan",
             (int32_t p, uint32_t m, uint32_t c, uint32_t a, uint32_t d), p, m, c, a, d)
STEP_STANDIN(int32_t, channel_agent_autodetect_scan, "channel_agent_autodetect_scan", (int32_t p), p)
STEP_STANDIN(int32_t, channel_agent_scan_single_channel, "channel_agent_scan_single_channel",
             (int32_t p, uint32_t c, uint32_t k), p, c, k)
STEP_STANDIN(int32_t, channel_agent_scan_abort, "channel_agent_scan_abort", (int32_t p), p)
STEP_STANDIN_OUT(int32_t, channel_agent_get_scan_type, "channel_agent_get_scan_type", (uint32_t* t), (t), t)
STEP_STANDIN(int32_t, channel_agent_change_medium, "channel_agent_change_medium", (uint32_t m), m)
STEP_STANDIN0(int32_t, channel_agent_map_clear, "channel_agent_map_clear")
STEP_STANDIN_OUT(int32_t, channel_agent_get_medium, "channel_agent_get_medium", (int32_t p, uint32_t* m), (m), p, m)
STEP_STANDIN_OUT(int32_t, channel_agent_get_rf_band, "channel_agent_get_rf_band", (int32_t p, uint32_t* b), (b), p, b)
STEP_STANDIN_OUT(int32_t, channel_agent_get_signal_quality, "channel_agent_get_signal_quality", (int32_t p, uint8_t* q),
                 (q), p, q)
STEP_STANDIN(int32_t, channel_agent_signal_monitor, "channel_agent_signal_monitor", (int32_t p, uint32_t r), p, r)
STEP_STANDIN_VOID0(channel_agent_swap_monitor_paths, "channel_agent_swap_monitor_paths")

// ---- Streaming agent ----------------------------------------------------------------------------
STEP_STANDIN(int32_t, streaming_agent_mute_picture, "streaming_agent_mute_picture", (int32_t p, uint32_t o, int32_t m),
             p, o, m)
STEP_STANDIN0(int32_t, streaming_agent_is_pip_active, "streaming_agent_is_pip_active")
STEP_STANDIN0(int32_t, streaming_agent_get_dual_state, "streaming_agent_get_dual_state")
STEP_STANDIN_OUT(int32_t, streaming_agent_get_dual_window, "streaming_agent_get_dual_window", (uint32_t* m), (m), m)
STEP_STANDIN(int32_t, streaming_agent_set_dual_window_option, "streaming_agent_set_dual_window_option", (uint32_t m), m)
STEP_STANDIN(int32_t, streaming_agent_set_dual_window, "streaming_agent_set_dual_window", (uint32_t c, uint32_t s), c,
             s)
STEP_STANDIN0(int32_t, streaming_agent_layout_pop, "streaming_agent_set_pop_layout")
STEP_STANDIN0(int32_t, streaming_agent_layout_split, "streaming_agent_set_split_layout")
STEP_STANDIN0(int32_t, streaming_agent_reset_windows, "streaming_agent_reset_windows")
VYR_STANDIN(int32_t, streaming_agent_get_window_rect, (int32_t path, uint32_t window, HWL_RECT* rect)) {
  // An unscripted call thus leaves a cleared rectangle and not whatever the caller's memory held,
  // which keeps the result of the entry under test the same from run to run.
  clear_outputs(rect);
  return step("streaming_agent_get_window_rect", path, window, rect);
}
VYR_STANDIN(int32_t, streaming_agent_set_window_rect, (int32_t path, uint32_t window, const HWL_RECT* rect)) {
  // The rectangle is copied so that the step holds its values and not a pointer to a record that
  // may be gone when the test reads the journal. A null pointer becomes an all-zero rectangle, so
  // in the journal the two look the same.
  const HWL_RECT given = rect ? *rect : HWL_RECT{};
  return step("streaming_agent_set_window_rect", path, window, given);
}
STEP_STANDIN0(int32_t, streaming_agent_check_pip_signal, "streaming_agent_check_pip_signal")
STEP_STANDIN_VOID(streaming_agent_set_subwoofer, "streaming_agent_set_subwoofer", (int32_t on), on)
STEP_STANDIN(int32_t, streaming_agent_set_equalizer_preset, "streaming_agent_set_equalizer_preset", (uint32_t p), p)
STEP_STANDIN0(int32_t, streaming_agent_get_sound_preset, "streaming_agent_get_sound_preset")
STEP_STANDIN(int32_t, streaming_agent_set_bass, "streaming_agent_set_bass", (int32_t v), v)
STEP_STANDIN(int32_t, streaming_agent_set_treble, "streaming_agent_set_treble", (int32_t v), v)
STEP_STANDIN(int32_t, streaming_agent_set_advanced_audio, "streaming_agent_set_advanced_audio", (uint32_t m), m)
STEP_STANDIN(int32_t, streaming_agent_set_dynamic_contrast, "streaming_agent_set_dynamic_contrast", (int32_t v), v)
STEP_STANDIN(int32_t, streaming_agent_set_blue_stretch, "streaming_agent_set_blue_stretch", (int32_t v), v)
STEP_STANDIN(int32_t, streaming_agent_set_flesh_tone, "streaming_agent_set_flesh_tone", (int32_t v), v)
STEP_STANDIN_OUT(int32_t, streaming_agent_is_started, "streaming_agent_is_stream_running", (int32_t p, int32_t* r), (r),
                 p, r)
STEP_STANDIN_OUT(int32_t, streaming_agent_get_path_mute, "streaming_agent_get_temp_mute", (int32_t p, uint32_t* m), (m),
                 p, m)
STEP_STANDIN(int32_t, streaming_agent_set_pip_size, "streaming_agent_set_pip_size", (uint32_t s), s)
STEP_STANDIN(int32_t, streaming_agent_set_pip_position, "streaming_agent_set_pip_position", (uint32_t c), c)
STEP_STANDIN0(int32_t, streaming_agent_swap_windows, "streaming_agent_swap_windows")
STEP_STANDIN(int32_t, streaming_agent_swap_audio_focus, "streaming_agent_swap_audio_focus", (int32_t p), p)
STEP_STANDIN(int32_t, streaming_agent_connect_audio, "streaming_agent_connect_audio", (int32_t p), p)
STEP_STANDIN_VOID(streaming_agent_get_btsc_mode, "streaming_agent_get_btsc_mode",
                  (int32_t p, int32_t* st, int32_t* sap), p, (clear_outputs(st, sap), st), sap)
STEP_STANDIN_VOID(streaming_agent_get_audio_decode_mode, "streaming_agent_get_audio_decode_mode",
                  (int32_t p, uint32_t* m), p, (clear_outputs(m), m))
STEP_STANDIN_OUT(int32_t, streaming_agent_get_audio_service, "streaming_agent_get_audio_service",
                 (int32_t p, uint32_t* i), (i), p, i)
STEP_STANDIN(int32_t, streaming_agent_select_audio_program, "streaming_agent_select_audio_program",
             (int32_t p, uint32_t i), p, i)
STEP_STANDIN_OUT(int32_t, streaming_agent_select_pids, "streaming_agent_select_pids",
                 (int32_t p, const SiProgramRecord* l, AvsmSelectedPids* s, uint32_t* v, uint32_t* a, uint32_t* i),
                 (s, v, a, i), p, l, s, v, a, i)
STEP_STANDIN_OUT(int32_t, agent_streaming_GetAudioProperties, "agent_streaming_GetAudioProperties",
                 (int32_t p, uint32_t* c, uint32_t* r), (c, r), p, c, r)
STEP_STANDIN_OUT(int32_t, streaming_agent_get_channel_pids, "streaming_agent_get_channel_pids",
                 (int32_t p, AvsmSelectedPids* s), (s), p, s)
STEP_STANDIN_OUT(int32_t, streaming_agent_get_video_properties, "streaming_agent_get_video_properties",
                 (int32_t p, TMW_VIDEO_PROPERTIES* v), (v), p, v)

// ---- Composition and media player agents -------------------------------------------------------
STEP_STANDIN(int32_t, pmcm_agent_set_pip, "pmcm_agent_set_pip", (int32_t p, int32_t s), p, s)
STEP_STANDIN(int32_t, pmcm_agent_set_pip_position, "pmcm_agent_set_pip_position", (int32_t p, uint32_t x), p, x)
STEP_STANDIN0(int32_t, media_agent_mp3_stop, "media_agent_mp3_stop")
STEP_STANDIN0(int32_t, media_agent_mp3_is_playing, "media_agent_mp3_is_playing")
STEP_STANDIN0(int32_t, media_agent_mp3_stop_all, "media_agent_mp3_stop_all")

// ---- Event database, settings block, engine and channel map ----------------------------------
STEP_STANDIN_VOID0(edm_agent_swap_paths, "edm_agent_swap_paths")
STEP_STANDIN(int32_t, edm_agent_clear_database, "edm_agent_clear_database", (int32_t p), p)
STEP_STANDIN_OUT(int32_t, edm_agent_get_current_cc_services, "edm_agent_get_current_cc_services",
                 (int32_t p, int32_t ma, int32_t mi, uint16_t* c, EDM_SERVICE_LIST** l), (c, l), p, ma, mi, c, l)
STEP_STANDIN_OUT(int32_t, edm_agent_get_current_ratings, "edm_agent_get_current_ratings",
                 (int32_t p, int32_t ma, int32_t mi, uint16_t* c, EDM_SERVICE_LIST** l), (c, l), p, ma, mi, c, l)
STEP_STANDIN0(int32_t, nvs_agent_rrt_default, "nvs_agent_rrt_default")
STEP_STANDIN_VOID(qe_report_error, "qe_report_error", (int32_t r, uint32_t h, const char* f, int32_t l, const char* t),
                  r, h, f, l, t)
STEP_STANDIN_OUT(int32_t, CM_IsVirtualChannelAnalog, "CM_IsVirtualChannelAnalog",
                 (uint32_t h, int32_t ma, int32_t mi, int32_t* a), (a), h, ma, mi, a)

// ---- Clock ----------------------------------------------------------------------------------------
STEP_STANDIN_VOID(tmw_set_time_source, "tmw_set_time_source", (uint32_t s), s)

// ---- Board control --------------------------------------------------------------------------------
STEP_STANDIN_OUT(int32_t, BCM_GetNumSources, "BCM_GetNumSources", (uint32_t* n), (n), n)
VYR_STANDIN(int32_t, BCM_IsSourceAllowed, (int32_t bp, int32_t s, uint32_t* a)) {
  // The range check comes before the shift because shifting a 32-bit value by a negative amount or
  // by 32 or more is undefined. With the mask 0x5, source 2 gives (5 >> 2) & 1 = 1, source 1 gives
  // (5 >> 1) & 1 = 0, and source 40 gives 0 without a shift. The board path plays no part in the
  // answer.
  if (a) *a = s >= 0 && s < 32 ? (g_allowed >> s) & 1u : 0u;
  // The return value is the step's result and says nothing about the permission, which travels in
  // a alone. Running the step after the table lookup lets a scripted output replace the permission
  // for a single call.
  return step("BCM_IsSourceAllowed", bp, s, a);
}
STEP_STANDIN(int32_t, BCM_SetFeCVBS, "BCM_SetFeCVBS", (int32_t bp, uint32_t m), bp, m)
STEP_STANDIN_OUT(int32_t, BCM_GetMediaStatus, "BCM_GetMediaStatus", (uint32_t id, uint32_t* s), (s), id, s)
STEP_STANDIN_VOID(BCM_MutePicture, "BCM_MutePicture", (uint32_t r, uint32_t g, uint32_t b), r, g, b)
STEP_STANDIN(int32_t, BCM_ApplyPathProperties, "BCM_ApplyPathProperties", (uint32_t bp), bp)
STEP_STANDIN(int32_t, BCM_ApplyPathProperty, "BCM_ApplyPathProperty", (uint32_t bp, uint32_t id), bp, id)
STEP_STANDIN(int32_t, BCM_StopAnalogDecoder, "BCM_StopAnalogDecoder", (int32_t s), s)
VYR_STANDIN(int32_t, BCM_GetPathProperty, (uint32_t bp, uint32_t id, int32_t* v)) {
  // The id is unsigned, so one comparison covers the whole range. After set_path_property(5, 70) a
  // read of id 5 gives 70 on any board path, an id that was never set gives 0, and so does id 64,
  // the first one past the table.
  if (v) *v = id < g_path_properties.size() ? g_path_properties[id] : 0;
  return step("BCM_GetPathProperty", bp, id, v);
}
STEP_STANDIN(int32_t, BCM_SetPathProperty, "BCM_SetPathProperty", (uint32_t bp, uint32_t id, int32_t v), bp, id, v)
STEP_STANDIN_OUT(int32_t, BCM_GetProperty, "BCM_GetProperty", (uint32_t id, int32_t* v), (v), id, v)
STEP_STANDIN(int32_t, BCM_SetProperty, "BCM_SetProperty", (uint32_t id, int32_t v), id, v)
STEP_STANDIN_OUT(int32_t, BCM_GetLockStatus, "BCM_GetLockStatus", (int32_t bp, uint32_t* l), (l), bp, l)
VYR_STANDIN(int32_t, BCM_GetFirmwareVersion, (char* text)) {
  // Writes the terminator alone, which makes an unscripted version an empty string. The rest of
  // the caller's buffer keeps its old bytes.
  if (text) text[0] = 0;
  return step("BCM_GetFirmwareVersion", text);
}

// The heap: a test can make the next allocation fail.
VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) {
  // This function records no step, so allocations do not show up among the calls a test compares.
  // The count goes down before the null is returned, which is why the request after the failed one
  // succeeds again.
  if (g_fail_allocations > 0) {
    --g_fail_allocations;
    return nullptr;
  }
  // Requests that are not meant to fail get real memory from the wrapped allocator, so the code
  // under test can use it and release it in the normal way.
  return VYR_REAL(VyrCore_MemAlloc)(size);
}

// The caption and PSIP agents' answers the tuning and system entries read.
VYR_STANDIN(void, cc_agent_get_analog_rating, (int32_t path, uint32_t* rating1, uint32_t* rating2)) {
  clear_outputs(rating1, rating2);
  // The function returns nothing, so a test can influence the caller only through the two scripted
  // ratings; without them the caller sees both cleared.
  step("cc_agent_get_analog_rating", path, rating1, rating2);
}
// The out-value is itself a pointer, so clearing it gives the caller a null and not an empty
// record. A test that scripts one must keep the record it points to alive until the entry under
// test has finished reading it.
VYR_STANDIN(int32_t, psip_agent_get_current_rating, (int32_t path, TMW_RATING_INFO** rating)) {
  clear_outputs(rating);
  return step("psip_agent_get_current_rating", path, rating);
}
// Records the region and updates no table, so ratings read afterwards are still the ones the test
// scripts.
VYR_STANDIN(int32_t, psip_agent_update_rrt, (uint32_t region)) { return step("psip_agent_update_rrt", region); }
