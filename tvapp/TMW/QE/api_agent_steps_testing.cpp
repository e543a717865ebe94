// The agents and board-control entries that the middleware API's source,
// tuning, audio and system entries hand their work to, as recorded
// stand-ins for those entries' tests (link-time wrappers, TMW_API_AGENT_STEPS
// in tvapp/TMW/CMakeLists.txt; the streaming and channel agents' entries
// that other tests share come from streaming_steps_testing.cpp and
// channel_agent_steps_testing.cpp). Each records its call under the name
// the agent's header gives it, clears the out-values it is given and
// answers and fills what a test scripts, so that a test reads an entry's
// work as the journal of its calls. Board control's source permission and
// path properties answer by argument from tables a test sets
// (api_entry_testing.h); a scripted output still overrides them.
#include <array>
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/agent_streaming.h"
#include "tvapp/TMW/QE/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

// A wrapper whose answer is the step's.
#define STEP_WRAP(R, mangled, name, params, ...) \
  R __wrap_##mangled params { return static_cast<R>(step(name, __VA_ARGS__)); }
// A macro of its own for functions without parameters: STEP_WRAP puts a comma between the name and
// __VA_ARGS__, so an empty argument list would leave step(name, ) and not compile. The prefix
// __wrap_ joined to a mangled name gives the symbol to which the linker's wrap option redirects
// calls. The extern "C" block around the uses keeps that symbol from being mangled a second time.
#define STEP_WRAP0(R, mangled, name) \
  R __wrap_##mangled() { return static_cast<R>(step(name)); }
// A wrapper that clears its out-values before the step fills them.
#define STEP_WRAP_OUT(R, mangled, name, params, outs, ...) \
  R __wrap_##mangled params {                             \
    clear_outputs outs;                                   \
    return static_cast<R>(step(name, __VA_ARGS__));       \
  }
// The step's answer is dropped, since the wrapped function returns nothing. This form does not
// clear out-values itself. A void function that has some, such as streaming_agent_get_btsc_mode,
// clears them inside its argument list: (clear_outputs(st, sap), st) is one macro argument, and
// the comma operator runs the clearing while the arguments are evaluated, so it is done before
// step starts to fill them.
#define STEP_WRAP_VOID(mangled, name, params, ...) \
  void __wrap_##mangled params { step(name, __VA_ARGS__); }
// The void form for an empty parameter list, split off for the same comma reason as STEP_WRAP0.
// With no argument and no answer, the recorded name and its place among the other calls are what a
// test can look at.
#define STEP_WRAP_VOID0(mangled, name) \
  void __wrap_##mangled() { step(name); }

namespace {

// What the board answers by argument: the sources allowed on every board
// path (bit n for source n), and the path properties of every board path.
uint32_t g_allowed = 0xFFFFFFFFu;
// Indexed by property id, 0 to 63, and zero until a test sets an entry. There is no index for the
// board path, so two paths cannot be given different values through this table; a test that needs
// that has to script the output of the single call.
std::array<int32_t, 64> g_path_properties{};
// Number of coming allocations that return null. The allocation wrapper counts it down, so a
// failure that has been armed is used up by the first allocation that follows, whoever makes it.
int g_fail_allocations = 0;

}  // namespace

namespace apitest {

// Replaces the whole mask and does not add to it: allow_sources(0x5) leaves sources 0 and 2
// allowed and refuses 1, 3 and the rest, whatever was allowed before. The mask holds until the
// next call or until reset_board_answers.
void allow_sources(uint32_t mask) { g_allowed = mask; }
// The checked at() throws std::out_of_range for an id of 64 or more, so a test that sets a
// property the table cannot hold stops here. The read side is more lenient and answers 0 for such
// an id.
void set_path_property(uint32_t id, int32_t value) { g_path_properties.at(id) = value; }
// Assigns 1 and does not count up, so calling it twice before an allocation still fails just one.
// Arm it right before the entry under test, because an allocation made by the test's own setup
// through the same heap function would use it up.
void fail_next_allocation() { g_fail_allocations = 1; }
// These answers are globals that outlive a single test, so a test that changes them affects the
// ones after it unless this runs in between. It puts back the three variables above and nothing
// else; the journal and the scripted step answers are not touched here.
void reset_board_answers() {
  // Disarms a failure that no allocation has used up, for instance when the entry returned before
  // it reached the heap. Left at 1, it would fail the first allocation of a later test.
  g_fail_allocations = 0;
  // The same value as the initialiser, so a test that never mentions permissions finds sources 0
  // to 31 allowed whether it runs first or last. Change the two together.
  g_allowed = 0xFFFFFFFFu;
  // Matches the empty initialiser of the table, which also zeroes its 64 entries.
  g_path_properties.fill(0);
}

}  // namespace apitest

extern "C" {

// ---- Source profile and source agent ----------------------------------------------------------
STEP_WRAP0(uint32_t, _Z27profile_agent_get_num_pathsv, "profile_agent_get_num_paths")
STEP_WRAP0(int32_t, _Z29profile_agent_get_num_sourcesv, "profile_agent_get_num_sources")
STEP_WRAP0(int32_t, _Z30profile_agent_get_tuner_sourcev, "profile_agent_get_tuner_source")
STEP_WRAP0(int32_t, _Z30profile_agent_get_media_sourcev, "profile_agent_get_media_source")
STEP_WRAP0(int32_t, _Z28profile_agent_get_aux_sourcev, "profile_agent_get_aux_source")
STEP_WRAP(int32_t, _Z24profile_agent_map_sourcei, "profile_agent_map_source", (int32_t s), s)

STEP_WRAP(int32_t, _Z21source_agent_get_pathi, "source_agent_get_path", (int32_t w), w)
STEP_WRAP(int32_t, _Z21source_agent_set_pathij, "source_agent_set_destination", (int32_t bp, uint32_t d), bp, d)
STEP_WRAP_OUT(int32_t, _Z34source_agent_get_audio_destinationiPj, "source_agent_get_audio_destination",
              (int32_t bp, uint32_t* d), (d), bp, d)
STEP_WRAP_OUT(int32_t, _Z31source_agent_get_current_sourceiPiS_, "source_agent_get_current_source",
              (int32_t p, int32_t* s, int32_t* h), (s, h), p, s, h)
STEP_WRAP(int32_t, _Z33source_agent_get_path_source_infoi, "source_agent_get_path_source_info", (int32_t p), p)
STEP_WRAP(int32_t, _Z28source_agent_get_source_infoi, "source_agent_get_source_info", (int32_t s), s)
STEP_WRAP(int32_t, _Z36source_agent_get_current_source_typei, "source_agent_get_source_type", (int32_t p), p)
STEP_WRAP(int32_t, _Z28source_agent_is_tuner_sourcei, "source_agent_is_board_input", (int32_t p), p)
STEP_WRAP_OUT(int32_t, _Z37source_agent_is_current_source_analogiPi, "source_agent_is_current_source_analog",
              (int32_t p, int32_t* a), (a), p, a)
STEP_WRAP(int32_t, _Z27source_agent_set_input_pathii, "source_agent_set_input_path", (int32_t p, int32_t m), p, m)
STEP_WRAP(int32_t, _Z27source_agent_configure_pathi, "source_agent_configure_path", (int32_t p), p)
// The configuration is the caller's: its input kind is recorded.
int32_t __wrap__Z24source_agent_store_inputiiPK11InputConfig(int32_t p, int32_t s, const InputConfig* c) {
  // The kind is read during the call, so the record stays meaningful after the caller's
  // configuration is gone. A null configuration is recorded as all ones, which keeps it apart from
  // a kind of 0. The other fields of the configuration do not reach the journal, so a test cannot
  // see a change in them here.
  return step("source_agent_set_input_record", p, s, c ? c->InputKind : 0xFFFFFFFFu);
}
STEP_WRAP_VOID0(_Z23source_agent_swap_pathsv, "source_agent_swap_paths")

// ---- Channel agent ------------------------------------------------------------------------------
STEP_WRAP(int32_t, _Z28channel_agent_set_path_stateijj, "channel_agent_set_path_state",
          (int32_t p, uint32_t s, uint32_t f), p, s, f)
STEP_WRAP_VOID(_Z28channel_agent_set_path_flagsiiij, "channel_agent_set_path_flags",
               (int32_t p, int32_t v, int32_t a, uint32_t x), p, v, a, x)
STEP_WRAP(int32_t, _Z19channel_agent_starti, "channel_agent_start", (int32_t p), p)
STEP_WRAP_OUT(int32_t, _Z31channel_agent_get_favorite_maskijiiPi, "channel_agent_get_favorite_mask",
              (int32_t p, uint32_t l, int32_t ma, int32_t mi, int32_t* m), (m), p, l, ma, mi, m)
STEP_WRAP_OUT(int32_t, _Z30channel_agent_get_next_channelijiiP12CmChannelKeyjjj, "channel_agent_get_next_channel",
              (int32_t p, uint32_t l, int32_t ma, int32_t mi, CmChannelKey* c, uint32_t m, uint32_t v, uint32_t w),
              (c), p, l, ma, mi, c, m, v, w)
STEP_WRAP_VOID(_Z24channel_agent_blank_pathijii, "channel_agent_blank_path", (int32_t p, uint32_t o, int32_t v, int32_t a),
               p, o, v, a)
STEP_WRAP_VOID0(_Z24channel_agent_swap_pathsv, "channel_agent_swap_paths")
STEP_WRAP_VOID(_Z31channel_agent_report_path_statei, "channel_agent_swap", (int32_t p), p)
STEP_WRAP(int32_t, _Z25channel_agent_add_to_listijii, "channel_agent_add_to_list",
          (int32_t p, uint32_t l, int32_t ma, int32_t mi), p, l, ma, mi)
STEP_WRAP(int32_t, _Z30channel_agent_remove_from_listijii, "channel_agent_remove_from_list",
          (int32_t p, uint32_t l, int32_t ma, int32_t mi), p, l, ma, mi)
STEP_WRAP_OUT(int32_t, _Z28channel_agent_get_list_countijPi, "channel_agent_get_list_count",
              (int32_t p, uint32_t l, int32_t* c), (c), p, l, c)
STEP_WRAP(int32_t, _Z30channel_agent_set_channel_nameiiiPKc, "channel_agent_set_channel_name",
          (int32_t p, int32_t ma, int32_t mi, const char* n), p, ma, mi, n)
STEP_WRAP_OUT(int32_t, _Z32channel_agent_get_channel_activeiiiiPi, "channel_agent_get_channel_active",
              (int32_t p, int32_t all, int32_t ma, int32_t mi, int32_t* a), (a), p, all, ma, mi, a)
STEP_WRAP_OUT(int32_t, _Z30channel_agent_get_prev_channelijiiP12CmChannelKeyjjj, "channel_agent_get_prev_channel",
              (int32_t p, uint32_t l, int32_t ma, int32_t mi, CmChannelKey* c, uint32_t m, uint32_t v, uint32_t w),
              (c), p, l, ma, mi, c, m, v, w)
STEP_WRAP_OUT(int32_t, _Z30channel_agent_is_channel_validiiiPi, "channel_agent_is_channel_valid",
              (int32_t p, int32_t ma, int32_t mi, int32_t* h), (h), p, ma, mi, h)
STEP_WRAP_OUT(int32_t, _Z30channel_agent_get_channel_infoiiiP16TMW_CHANNEL_INFOP17TMW_PHYSICAL_INFO,
              "channel_agent_get_channel_info",
              (int32_t p, int32_t ma, int32_t mi, TMW_CHANNEL_INFO* i, TMW_PHYSICAL_INFO* x), (i, x), p, ma, mi, i, x)
STEP_WRAP_OUT(int32_t, _Z34channel_agent_get_physical_channeliPj, "channel_agent_get_physical_channel",
              (int32_t p, uint32_t* n), (n), p, n)
STEP_WRAP_OUT(int32_t, _Z31channel_agent_get_channel_countijPP12CmChannelKeyPi, "channel_agent_get_channel_count",
              (int32_t p, uint32_t c, CmChannelKey** l, int32_t* n), (l, n), p, c, l, n)
// The scans, medium, monitors and signal reads, whichever side builds them.
STEP_WRAP(int32_t, _Z26channel_agent_prepare_scan16CmLoadDescriptorj, "channel_agent_prepare_scan",
          (CmLoadDescriptor d, uint32_t t), d, t)
STEP_WRAP(int32_t, _Z25channel_agent_medium_scanijjjj, "channel_agent_medium_scan",
          (int32_t p, uint32_t m, uint32_t c, uint32_t a, uint32_t d), p, m, c, a, d)
STEP_WRAP(int32_t, _Z29channel_agent_autodetect_scani, "channel_agent_autodetect_scan", (int32_t p), p)
STEP_WRAP(int32_t, _Z33channel_agent_scan_single_channelijj, "channel_agent_scan_single_channel",
          (int32_t p, uint32_t c, uint32_t k), p, c, k)
STEP_WRAP(int32_t, _Z24channel_agent_scan_aborti, "channel_agent_scan_abort", (int32_t p), p)
STEP_WRAP_OUT(int32_t, _Z27channel_agent_get_scan_typePj, "channel_agent_get_scan_type", (uint32_t* t), (t), t)
STEP_WRAP(int32_t, _Z27channel_agent_change_mediumj, "channel_agent_change_medium", (uint32_t m), m)
STEP_WRAP0(int32_t, _Z23channel_agent_map_clearv, "channel_agent_map_clear")
STEP_WRAP_OUT(int32_t, _Z24channel_agent_get_mediumiPj, "channel_agent_get_medium", (int32_t p, uint32_t* m), (m), p, m)
STEP_WRAP_OUT(int32_t, _Z25channel_agent_get_rf_bandiPj, "channel_agent_get_rf_band", (int32_t p, uint32_t* b), (b), p, b)
STEP_WRAP_OUT(int32_t, _Z32channel_agent_get_signal_qualityiPh, "channel_agent_get_signal_quality",
              (int32_t p, uint8_t* q), (q), p, q)
STEP_WRAP(int32_t, _Z28channel_agent_signal_monitorij, "channel_agent_signal_monitor", (int32_t p, uint32_t r), p, r)
STEP_WRAP_VOID0(_Z32channel_agent_swap_monitor_pathsv, "channel_agent_swap_monitor_paths")

// ---- Streaming agent ----------------------------------------------------------------------------
STEP_WRAP(int32_t, _Z28streaming_agent_mute_pictureiji, "streaming_agent_mute_picture",
          (int32_t p, uint32_t o, int32_t m), p, o, m)
STEP_WRAP0(int32_t, _Z29streaming_agent_is_pip_activev, "streaming_agent_is_pip_active")
STEP_WRAP0(int32_t, _Z30streaming_agent_get_dual_statev, "streaming_agent_get_dual_state")
STEP_WRAP_OUT(int32_t, _Z31streaming_agent_get_dual_windowPj, "streaming_agent_get_dual_window", (uint32_t* m), (m), m)
STEP_WRAP(int32_t, _Z38streaming_agent_set_dual_window_optionj, "streaming_agent_set_dual_window_option",
          (uint32_t m), m)
STEP_WRAP(int32_t, _Z31streaming_agent_set_dual_windowjj, "streaming_agent_set_dual_window", (uint32_t c, uint32_t s),
          c, s)
STEP_WRAP0(int32_t, _Z26streaming_agent_layout_popv, "streaming_agent_set_pop_layout")
STEP_WRAP0(int32_t, _Z28streaming_agent_layout_splitv, "streaming_agent_set_split_layout")
STEP_WRAP0(int32_t, _Z29streaming_agent_reset_windowsv, "streaming_agent_reset_windows")
STEP_WRAP0(int32_t, _Z32streaming_agent_check_pip_signalv, "streaming_agent_check_pip_signal")
STEP_WRAP_VOID(_Z29streaming_agent_set_subwooferi, "streaming_agent_set_subwoofer", (int32_t on), on)
STEP_WRAP(int32_t, _Z36streaming_agent_set_equalizer_presetj, "streaming_agent_set_equalizer_preset", (uint32_t p), p)
STEP_WRAP0(int32_t, _Z32streaming_agent_get_sound_presetv, "streaming_agent_get_sound_preset")
STEP_WRAP(int32_t, _Z24streaming_agent_set_bassi, "streaming_agent_set_bass", (int32_t v), v)
STEP_WRAP(int32_t, _Z26streaming_agent_set_treblei, "streaming_agent_set_treble", (int32_t v), v)
STEP_WRAP(int32_t, _Z34streaming_agent_set_advanced_audioj, "streaming_agent_set_advanced_audio", (uint32_t m), m)
STEP_WRAP(int32_t, _Z36streaming_agent_set_dynamic_contrasti, "streaming_agent_set_dynamic_contrast", (int32_t v), v)
STEP_WRAP(int32_t, _Z32streaming_agent_set_blue_stretchi, "streaming_agent_set_blue_stretch", (int32_t v), v)
STEP_WRAP(int32_t, _Z30streaming_agent_set_flesh_tonei, "streaming_agent_set_flesh_tone", (int32_t v), v)
STEP_WRAP_OUT(int32_t, _Z26streaming_agent_is_startediPi, "streaming_agent_is_stream_running", (int32_t p, int32_t* r),
              (r), p, r)
STEP_WRAP_OUT(int32_t, _Z29streaming_agent_get_path_muteiPj, "streaming_agent_get_temp_mute", (int32_t p, uint32_t* m),
              (m), p, m)
STEP_WRAP(int32_t, _Z28streaming_agent_set_pip_sizej, "streaming_agent_set_pip_size", (uint32_t s), s)
STEP_WRAP(int32_t, _Z32streaming_agent_set_pip_positionj, "streaming_agent_set_pip_position", (uint32_t c), c)
STEP_WRAP0(int32_t, _Z28streaming_agent_swap_windowsv, "streaming_agent_swap_windows")
STEP_WRAP(int32_t, _Z32streaming_agent_swap_audio_focusi, "streaming_agent_swap_audio_focus", (int32_t p), p)
STEP_WRAP(int32_t, _Z29streaming_agent_connect_audioi, "streaming_agent_connect_audio", (int32_t p), p)
STEP_WRAP_VOID(_Z29streaming_agent_get_btsc_modeiPiS_, "streaming_agent_get_btsc_mode", (int32_t p, int32_t* st, int32_t* sap),
               p, (clear_outputs(st, sap), st), sap)
STEP_WRAP_VOID(_Z37streaming_agent_get_audio_decode_modeiPj, "streaming_agent_get_audio_decode_mode",
               (int32_t p, uint32_t* m), p, (clear_outputs(m), m))
STEP_WRAP_OUT(int32_t, _Z33streaming_agent_get_audio_serviceiPj, "streaming_agent_get_audio_service",
              (int32_t p, uint32_t* i), (i), p, i)
STEP_WRAP(int32_t, _Z36streaming_agent_select_audio_programij, "streaming_agent_select_audio_program",
          (int32_t p, uint32_t i), p, i)
STEP_WRAP_OUT(int32_t, _Z27streaming_agent_select_pidsiPK15SiProgramRecordP16AvsmSelectedPidsPjS4_S4_,
              "streaming_agent_select_pids",
              (int32_t p, const SiProgramRecord* l, AvsmSelectedPids* s, uint32_t* v, uint32_t* a, uint32_t* i),
              (s, v, a, i), p, l, s, v, a, i)
STEP_WRAP_OUT(int32_t, _Z34agent_streaming_GetAudioPropertiesiPjS_, "agent_streaming_GetAudioProperties",
              (int32_t p, uint32_t* c, uint32_t* r), (c, r), p, c, r)
STEP_WRAP_OUT(int32_t, _Z32streaming_agent_get_channel_pidsiP16AvsmSelectedPids, "streaming_agent_get_channel_pids",
              (int32_t p, AvsmSelectedPids* s), (s), p, s)
STEP_WRAP_OUT(int32_t, _Z36streaming_agent_get_video_propertiesiP20TMW_VIDEO_PROPERTIES,
              "streaming_agent_get_video_properties", (int32_t p, TMW_VIDEO_PROPERTIES* v), (v), p, v)

// ---- Composition and media player agents -------------------------------------------------------
STEP_WRAP(int32_t, _Z18pmcm_agent_set_pipii, "pmcm_agent_set_pip", (int32_t p, int32_t s), p, s)
STEP_WRAP(int32_t, _Z27pmcm_agent_set_pip_positionij, "pmcm_agent_set_pip_position", (int32_t p, uint32_t x), p, x)
STEP_WRAP0(int32_t, _Z20media_agent_mp3_stopv, "media_agent_mp3_stop")
STEP_WRAP0(int32_t, _Z26media_agent_mp3_is_playingv, "media_agent_mp3_is_playing")
STEP_WRAP0(int32_t, _Z24media_agent_mp3_stop_allv, "media_agent_mp3_stop_all")

// ---- Event database, settings block, engine and channel map ----------------------------------
STEP_WRAP_VOID0(_Z20edm_agent_swap_pathsv, "edm_agent_swap_paths")
STEP_WRAP(int32_t, _Z24edm_agent_clear_databasei, "edm_agent_clear_database", (int32_t p), p)
STEP_WRAP_OUT(int32_t, _Z33edm_agent_get_current_cc_servicesiiiPtPP16EDM_SERVICE_LIST,
              "edm_agent_get_current_cc_services",
              (int32_t p, int32_t ma, int32_t mi, uint16_t* c, EDM_SERVICE_LIST** l), (c, l), p, ma, mi, c, l)
STEP_WRAP_OUT(int32_t, _Z29edm_agent_get_current_ratingsiiiPtPP16EDM_SERVICE_LIST, "edm_agent_get_current_ratings",
              (int32_t p, int32_t ma, int32_t mi, uint16_t* c, EDM_SERVICE_LIST** l), (c, l), p, ma, mi, c, l)
STEP_WRAP0(int32_t, _Z21nvs_agent_rrt_defaultv, "nvs_agent_rrt_default")
STEP_WRAP_VOID(_Z15qe_report_errorijPKciS0_, "qe_report_error", (int32_t r, uint32_t h, const char* f, int32_t l, const char* t),
               r, h, f, l, t)
STEP_WRAP_OUT(int32_t, _Z25CM_IsVirtualChannelAnalogjiiPi, "CM_IsVirtualChannelAnalog",
              (uint32_t h, int32_t ma, int32_t mi, int32_t* a), (a), h, ma, mi, a)

// ---- Clock ----------------------------------------------------------------------------------------
STEP_WRAP(int32_t, _Z19tmw_set_time_sourcej, "tmw_set_time_source", (uint32_t s), s)

// ---- Board control --------------------------------------------------------------------------------
STEP_WRAP_OUT(int32_t, _Z17BCM_GetNumSourcesPj, "BCM_GetNumSources", (uint32_t* n), (n), n)
int32_t __wrap__Z19BCM_IsSourceAllowediiPj(int32_t bp, int32_t s, uint32_t* a) {
  // The range test comes before the shift because shifting a 32-bit value by a negative count or
  // by 32 and more is undefined; such sources read as not allowed, even with the full mask. With
  // mask 0x12, source 4 gives (0x12 >> 4) & 1 = 1 and source 3 gives (0x12 >> 3) & 1 = 0. The
  // board path plays no part in the answer.
  if (a) *a = s >= 0 && s < 32 ? (g_allowed >> s) & 1u : 0u;
  // Has to follow the write above: the step may fill the same out-value from a script, and in the
  // other order the mask would overwrite it. The returned code is the step's alone, so a refused
  // source does not by itself make the call return an error.
  return step("BCM_IsSourceAllowed", bp, s, a);
}
// The mangled name carries the parameter types: _Z13BCM_SetFeCVBSij is a name of 13 characters
// followed by i for int and j for unsigned int. When a wrapped function's parameters change, the
// symbol here must change too, or calls no longer reach the wrapper. The return type is not part
// of the symbol, so a mismatch there goes unnoticed by the linker.
STEP_WRAP(int32_t, _Z13BCM_SetFeCVBSij, "BCM_SetFeCVBS", (int32_t bp, uint32_t m), bp, m)
STEP_WRAP_OUT(int32_t, _Z18BCM_GetMediaStatusjPj, "BCM_GetMediaStatus", (uint32_t id, uint32_t* s), (s), id, s)
STEP_WRAP_VOID(_Z15BCM_MutePicturejjj, "BCM_MutePicture", (uint32_t r, uint32_t g, uint32_t b), r, g, b)
STEP_WRAP(int32_t, _Z23BCM_ApplyPathPropertiesj, "BCM_ApplyPathProperties", (uint32_t bp), bp)
STEP_WRAP(int32_t, _Z21BCM_ApplyPathPropertyjj, "BCM_ApplyPathProperty", (uint32_t bp, uint32_t id), bp, id)
STEP_WRAP(int32_t, _Z21BCM_StopAnalogDecoderi, "BCM_StopAnalogDecoder", (int32_t s), s)
int32_t __wrap__Z19BCM_GetPathPropertyjjPi(uint32_t bp, uint32_t id, int32_t* v) {
  // Ids 0 to 63 come from the table and larger ones give 0, without the exception that
  // set_path_property raises. The test on size() is needed because operator[] does not check its
  // index. Since bp is not looked at, an entry that reads the property of two paths gets the same
  // value twice.
  if (v) *v = id < g_path_properties.size() ? g_path_properties[id] : 0;
  // Runs after the table lookup, so that a scripted output for this one call replaces the table's
  // value.
  return step("BCM_GetPathProperty", bp, id, v);
}
// Only records the call and does not write the table, so BCM_GetPathProperty goes on answering the
// old value. For example, with property 5 left at 0, setting it to 7 through this call and reading
// it back still gives 0; a test that needs the new value calls set_path_property(5, 7).
STEP_WRAP(int32_t, _Z19BCM_SetPathPropertyjji, "BCM_SetPathProperty", (uint32_t bp, uint32_t id, int32_t v), bp, id, v)
STEP_WRAP_OUT(int32_t, _Z15BCM_GetPropertyjPi, "BCM_GetProperty", (uint32_t id, int32_t* v), (v), id, v)
STEP_WRAP(int32_t, _Z15BCM_SetPropertyji, "BCM_SetProperty", (uint32_t id, int32_t v), id, v)
STEP_WRAP_OUT(int32_t, _Z17BCM_GetLockStatusiPj, "BCM_GetLockStatus", (int32_t bp, uint32_t* l), (l), bp, l)
int32_t __wrap__Z22BCM_GetFirmwareVersionPc(char* text) {
  // Makes the text an empty string in case the step fills nothing. The function is given no buffer
  // length, so just the first byte is written and the rest of the caller's buffer keeps its
  // contents.
  if (text) text[0] = 0;
  // Comes after the terminator is written; the other way round, a scripted version text would be
  // cut to nothing.
  return step("BCM_GetFirmwareVersion", text);
}

// The heap: a test can make the next allocation fail.
void* __real__Z16VyrCore_MemAllocj(uint32_t size);
// Unlike the other wrappers this one records no step, so allocations do not appear in the journal
// and a test need not list them among the expected calls. Blocks it hands out come from the real
// allocator and are released in the usual way.
void* __wrap__Z16VyrCore_MemAllocj(uint32_t size) {
  // With the counter at 0, its normal state, control falls through to the real heap. After
  // fail_next_allocation the first request sees 1 and fails, and the second sees 0 and succeeds.
  if (g_fail_allocations > 0) {
    // Counted down before returning, so that code which allocates again while handling the failure
    // gets memory.
    --g_fail_allocations;
    // The real allocator is not called on this path, so no block exists that somebody would have
    // to free. The requested size makes no difference.
    return nullptr;
  }
  // The __real_ symbol is the linker's name for the wrapped function itself. Calling
  // VyrCore_MemAlloc by its plain name here would be redirected to this wrapper again and recurse
  // without end.
  return __real__Z16VyrCore_MemAllocj(size);
}

}  // extern "C"
