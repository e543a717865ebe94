// The middleware API's tuner and channel map (see tmw_api_tuning.h).
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"

#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_guards.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/chiplib/os/os_memory.h"

using tmwapi::failed;

namespace {

// Stands in all three PID fields of an analog channel, for which the streaming agent is not asked.
constexpr uint32_t kPidNone = 0x1FFF;
// Lists 0 to 14 can be changed through the add and remove entries, while the reading entries
// accept 0 to 31. The first limit is inclusive (list > 14 is refused), the second exclusive (list
// >= 32 is refused).
constexpr uint32_t kLastEditList = 14;
constexpr uint32_t kLists = 32;

// The scan operations of a single-channel scan.
constexpr uint32_t kScanOpCable = 1;
constexpr uint32_t kScanOpAir = 2;

// Both halves must be -2 for "no channel"; a pair such as 7 and -2 is not taken as none.
bool is_none_pair(int32_t major, int32_t minor) { return major == -2 && minor == -2; }

// The tuner test of a window's path.
bool shows_tuner(int32_t path) { return tmw_is_tuner_path(path) != 0; }

// Closes the second window and puts the tuner into the main window.
void prepare_sources_for_scan() {
  // The scan entries work on APP_MAIN, so the tuner has to be there first. With the second window
  // shown, that window is closed before the main one is switched, and the main one is switched
  // even if it already shows the tuner; without it, a main window on the tuner is left alone.
  const int32_t tuner = profile_agent_get_tuner_source();
  if (streaming_agent_is_pip_active()) {
    tmw_switch_source(APP_PIPPOP, -1);
    tmw_switch_source(APP_MAIN, tuner);
  } else if (!shows_tuner(APP_MAIN)) {
    tmw_switch_source(APP_MAIN, tuner);
  }
}

// Quietens a path before its map changes; results are not looked at.
void prepare_path_for_map_change(int32_t path) {
  // Callers pass a path of 0 or more; they test for the -1 of "no tuner path" themselves.
  psip_agent_stop(path, 0);
  channel_agent_blank_path(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1, 1);
  cc_agent_stop(path);
  // A new transaction id comes last, once the tables, picture and captions of the old channel have
  // been stopped, so that work under the old id can be told from what follows.
  qe_new_transaction_id(path);
}

// Loads the set's own map back when a vendor map is loaded.
bool own_map_back() {
  // Type 0 is the set's own map, and it stays 0 if the agent writes nothing, in which case nothing
  // is loaded. The answer tells the caller whether the map was changed, not whether the load
  // succeeded.
  uint32_t type = 0;
  channel_agent_get_scan_type(&type);
  if (type == 0) return false;
  channel_agent_prepare_scan(CmLoadDescriptor{0, 0, 0}, 0);
  return true;
}

// The steps every full scan takes before its scan call.
int32_t start_scan() {
  psip_agent_stop(APP_MAIN, 0);
  // A caption failure ends the start here, before the transaction state, the map or the guide
  // database is touched; the table stop before it has already run, and its result is not looked
  // at.
  if (const int32_t r = cc_agent_stop(APP_MAIN)) return failed(r, __LINE__, "cc_agent_stop(path)");
  qe_set_transaction_state(APP_MAIN, 0);
  // The answer is ignored because a full scan empties the guide database in either case, unlike
  // the single-channel scan.
  own_map_back();
  edm_agent_clear_database(APP_MAIN);
  return TMW_OK;
}

// The API's modulation code of a physical record's.
uint32_t current_modulation(const TMW_PHYSICAL_INFO& physical) {
  // 0 means unknown, both for a record whose modulation is not marked valid and for a modulation
  // outside the five below.
  if (physical.modulationValid != 1) return 0;
  switch (physical.modulation) {
    case TMW_MODULATION_NTSC: return 1;
    case TMW_MODULATION_8VSB: return 2;
    case TMW_MODULATION_QAM64: return 3;
    case TMW_MODULATION_QAM256: return 4;
    case TMW_MODULATION_AUTO: return 5;
    default: return 0;
  }
}

// Guards V (window 0 or 1), N, R, T and B of the current-channel entries.
template <typename T>
int32_t current_channel_guards(int32_t window, const T* out) {
  // Arguments are tested before readiness, so a bad call gets the same answer in any state. The
  // window must be tested before tmw_window_to_path is used, and callers may write through the out
  // pointer once this has answered TMW_OK.
  if (window != 0 && window != 1) return TMW_INVALID_ARGUMENT;
  if (!out) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!shows_tuner(tmw_window_to_path(window))) return TMW_NOT_AVAILABLE;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

// Guards R and B.
int32_t ready_and_no_scan() {
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

}  // namespace

void tmw_fold_rating(uint32_t region, uint32_t dimension, uint32_t value, uint32_t max_region2_dimension,
                     uint32_t* rating1, uint32_t* rating2) {
  // Each region 1 dimension has its own four bits, from the top down: value 5 in dimension 2 is
  // shifted by 28 - 8 = 20 and gives 0x00500000. The limit of 7 keeps the shift from going below
  // 0. Bits are added by OR, so the caller must clear the word first. A region other than 1 and 2
  // changes neither word.
  if (region == 1 && dimension <= 7) {
    *rating1 |= (value & 0xFu) << (28 - 4 * dimension);
  } else if (region == 2 && dimension <= max_region2_dimension && dimension <= 7) {
    // Unsigned arithmetic and the mask keep this shift within 0 to 31: dimension 0 gives 4,
    // dimension 1 gives 0, and dimension 2 wraps to 28.
    const uint32_t other_shift = (4u - 4u * dimension) & 31u;
    *rating2 = (value & 0xFu) << (4 * dimension) | 0xFu << other_shift;
  }
}

// ---- Band, medium and scans ------------------------------------------------------------------

int32_t TMW_GetRfBand(uint32_t* band) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!band) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t r = channel_agent_get_rf_band(APP_MAIN, band);
  if (r != 0)
    tmw_report_error(r, tmw_module_handle(), tmwapi::kFile, __LINE__, "channel_agent_get_rf_band(focus, pRfBand)");
  // The agent's own code is returned unmapped, after it has been reported.
  return r;
}

int32_t TMW_TuningReserved1(uint32_t) {
  AceMutexGuard lock(tmw_api_mutex());
  return TMW_NOT_AVAILABLE;
}
// Takes no lock of its own, since the entry it forwards to does.
int32_t TMW_TuningReserved2() { return TMW_TuningReserved1(0); }
int32_t TMW_TuningReserved3() { return TMW_TuningReserved1(0); }
int32_t TMW_TuningReserved4() { return TMW_TuningReserved1(0); }

int32_t TMW_GetMedium(uint32_t* medium) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!medium) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t r = channel_agent_get_medium(APP_MAIN, medium);
  if (r != 0)
    tmw_report_error(r, tmw_module_handle(), tmwapi::kFile, __LINE__, "channel_agent_get_medium(focus, Medium)");
  return r;
}

int32_t TMW_SetMedium(uint32_t medium) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  // The medium is tested after readiness and the scan, so a bad value during a scan is answered
  // with TMW_SCAN_RUNNING.
  if (medium > TMW_MEDIUM_CABLE) return TMW_INVALID_ARGUMENT;
  const int32_t tuner_path = tmw_get_tuner_path();
  // With no tuner on a path there is nothing to quieten, but the medium still changes and the
  // database is still cleared, with the negative path handed on.
  if (tuner_path >= 0) prepare_path_for_map_change(tuner_path);
  channel_agent_change_medium(medium);
  edm_agent_clear_database(tuner_path);
  return TMW_OK;
}

int32_t TMW_StartAutoDetectScan() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  prepare_sources_for_scan();
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  if (const int32_t r = start_scan()) return r;
  if (const int32_t r = channel_agent_autodetect_scan(APP_MAIN)) {
    return failed(r, __LINE__, "channel_agent_autodetect_scan( path)");
  }
  return TMW_OK;
}

int32_t TMW_StartChannelScan(uint32_t medium, uint32_t add_analog, uint32_t add_digital, uint32_t add_to_map) {
  AceMutexGuard lock(tmw_api_mutex());
  // A scan for neither analog nor digital channels would find nothing, so it is refused along with
  // an unknown medium before any source is switched.
  if (medium > TMW_MEDIUM_CABLE || (add_analog == 0 && add_digital == 0)) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  prepare_sources_for_scan();
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  if (const int32_t r = start_scan()) return r;
  // The sense is turned round for the agent, and just the value 1 keeps the map: 0 clears it, and
  // so does 2.
  const uint32_t clear_map = add_to_map == 1 ? 0 : 1;
  if (const int32_t r = channel_agent_medium_scan(APP_MAIN, medium, clear_map, add_analog, add_digital)) {
    return failed(r, __LINE__,
                  "channel_agent_medium_scan( path, Medium, clearMap, addAnalogChannels, addDigitalChannels)");
  }
  return TMW_OK;
}

int32_t TMW_ScanSingleChannel(uint32_t physical_channel) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  uint32_t medium = 0;
  if (channel_agent_get_medium(APP_MAIN, &medium) != 0) return TMW_NOT_AVAILABLE;
  uint32_t scan_op = 0;
  // The range depends on the medium now in use: channel 1 is accepted on cable but refused on air,
  // and 100 likewise. The test stands before the sources are switched, so a refused number leaves
  // the picture alone.
  if (medium == TMW_MEDIUM_AIR && physical_channel >= 2 && physical_channel <= 69) {
    scan_op = kScanOpAir;
  } else if (medium == TMW_MEDIUM_CABLE && physical_channel >= 1 && physical_channel <= 135) {
    scan_op = kScanOpCable;
  } else {
    return TMW_INVALID_ARGUMENT;
  }
  prepare_sources_for_scan();
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  psip_agent_stop(APP_MAIN, 0);
  qe_set_transaction_state(APP_MAIN, 0);
  // The database is emptied just when a vendor map was replaced. With the set's own map in place,
  // the guide data of the other channels is kept.
  if (own_map_back()) edm_agent_clear_database(APP_MAIN);
  if (const int32_t r = channel_agent_scan_single_channel(APP_MAIN, physical_channel, scan_op)) {
    return failed(r, __LINE__, "channel_agent_scan_single_channel(path,PhysicalChannel,scanOp)");
  }
  return TMW_OK;
}

namespace {

int32_t abort_scan_of_kind(uint32_t kind) {
  // Kind 1 is a full scan and kind 2 a single-channel one. A running scan of the other kind is
  // left to go on and answered as if there were nothing to abort.
  if (tmw_scan_state() != kind) return TMW_NOTHING_TO_ABORT;
  if (const int32_t r = channel_agent_scan_abort(tmw_get_tuner_path())) {
    return failed(r, __LINE__, "channel_agent_scan_abort( focus )");
  }
  return TMW_OK;
}

}  // namespace

int32_t TMW_AbortChannelScan() {
  AceMutexGuard lock(tmw_api_mutex());
  return abort_scan_of_kind(1);
}

int32_t TMW_AbortSingleChannelScan() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return abort_scan_of_kind(2);
}

// ---- Channel map ----------------------------------------------------------------------------------

int32_t TMW_LoadChannelMap(uint32_t type, uint32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  CmLoadDescriptor request{};
  switch (type) {
    case 0: request = {3, 0, 0}; break;
    // For types 2 and 3 the caller's value goes into the request; type 0 ignores it. Type 1 falls
    // to the default and is refused before anything is quietened.
    case 2: request = {5, value, 1}; break;
    case 3: request = {6, value, 1}; break;
    default: return TMW_INVALID_ARGUMENT;
  }
  const int32_t tuner_path = tmw_get_tuner_path();
  int32_t r = 0;
  if (tuner_path < 0) {
    r = channel_agent_prepare_scan(request, type);
    // No path shows the tuner, so there is nothing to stop or to tune again; -1 is passed in place
    // of a path.
    edm_agent_clear_database(-1);
  } else {
    prepare_path_for_map_change(tuner_path);
    r = channel_agent_prepare_scan(request, type);
    edm_agent_clear_database(tuner_path);
    uint32_t flags = 0;
    // The agent's return value is the test here and the flags are not read. A path that answers
    // nonzero is tuned again, because the preparation above blanked it and stopped its captions.
    if (channel_agent_get_path_state(tuner_path, &flags) != 0) {
      CmChannelKey channel{-2, -2};
      channel_agent_get_current_channel(tuner_path, &channel);
      // The pair starts as -2, -2, so if the agent supplies no channel the tune is skipped.
      if (!is_none_pair(channel.major, channel.minor)) {
        channel_agent_tune(tuner_path, channel.major, channel.minor, 0, 1);
      }
    }
  }
  // The load's result is kept until here so that the database is cleared and the channel tuned
  // even after a failed load; any failure becomes the one code.
  return r != 0 ? TMW_NOT_AVAILABLE : TMW_OK;
}

int32_t TMW_EraseChannelMap() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t tuner_path = tmw_get_tuner_path();
  if (tuner_path >= 0) prepare_path_for_map_change(tuner_path);
  channel_agent_map_clear();
  // Runs after the map is emptied, and also when no path shows the tuner.
  edm_agent_clear_database(tuner_path);
  return TMW_OK;
}

int32_t TMW_GetChannelMapType(uint32_t* type) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!type) return TMW_INVALID_ARGUMENT;
  channel_agent_get_scan_type(type);
  return TMW_OK;
}

// ---- Names and lists ------------------------------------------------------------------------------

int32_t TMW_SetChannelLabel(int32_t major, int32_t minor, const char* label) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!label) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_set_channel_name(APP_MAIN, major, minor, label);
}

int32_t TMW_AddChannelToList(uint32_t list, int32_t major, int32_t minor) {
  AceMutexGuard lock(tmw_api_mutex());
  if (list > kLastEditList) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_add_to_list(APP_MAIN, list, major, minor);
}

int32_t TMW_RemoveChannelFromList(uint32_t list, int32_t major, int32_t minor) {
  AceMutexGuard lock(tmw_api_mutex());
  if (list > kLastEditList) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_remove_from_list(APP_MAIN, list, major, minor);
}

int32_t TMW_GetChannelListCount(uint32_t list, int32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (list >= kLists) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_get_list_count(APP_MAIN, list, count);
}

int32_t TMW_IsChannelInList(uint32_t list, int32_t major, int32_t minor, int32_t* in_list) {
  AceMutexGuard lock(tmw_api_mutex());
  if (list >= kLists || !in_list) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = ready_and_no_scan()) return r;
  // List 0 is not a favourite list: membership there means that the channel is active, which
  // another agent call answers. Lists 1 to 31 go to the favourite mask.
  if (list == 0) return channel_agent_is_channel_active(APP_MAIN, 0, major, minor, in_list);
  return channel_agent_get_favorite_mask(APP_MAIN, list, major, minor, in_list);
}

int32_t TMW_GetNextChannel(uint32_t ring, int32_t major, int32_t minor, CmChannelKey* next, uint32_t property_mask,
                           uint32_t property_values, uint32_t option) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_get_next_channel(APP_MAIN, ring, major, minor, next, property_mask, property_values, option);
}

int32_t TMW_GetPrevChannel(uint32_t ring, int32_t major, int32_t minor, CmChannelKey* previous, uint32_t property_mask,
                           uint32_t property_values, uint32_t option) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_no_scan()) return r;
  return channel_agent_get_prev_channel(APP_MAIN, ring, major, minor, previous, property_mask, property_values, option);
}

// ---- Tuning and the current channel --------------------------------------------------------------

int32_t TMW_SetChannel(int32_t window, int32_t major, int32_t minor) {
  // Traced before the mutex is taken, so the mark shows when the call arrived and not when it got
  // the lock.
  tmw_timing_trace("TMW_SetChannel", __LINE__, true);
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t path = tmw_window_to_path(window);
  if (!shows_tuner(path)) return TMW_NOT_AVAILABLE;
  // Either half as -1, or a major of -2, names no channel to tune to. A minor of -2 is let through
  // and left to the validity test below.
  if (major == -2 || major == -1 || minor == -1) return TMW_INVALID_ARGUMENT;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  uint32_t flags = 0;
  if (channel_agent_get_path_state(path, &flags) == 0) return TMW_NOT_FOUND;
  int32_t hidden = 0;
  // An invalid channel and a hidden one get the same answer. hidden starts at 0, so a channel
  // counts as shown unless the agent says otherwise.
  if (channel_agent_is_channel_valid(path, major, minor, &hidden) != 0 || hidden == 1) return TMW_NOT_FOUND;
  if (const int32_t r = channel_agent_tune(path, major, minor, 0, 1)) {
    return failed(r, __LINE__, "channel_agent_tune(focus, channel, FALSE, TRUE)");
  }
  return TMW_OK;
}

int32_t TMW_GetCurrentChannel(int32_t window, CmChannelKey* channel) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window(PresWindow)")) return r;
  if (!channel) return TMW_INVALID_ARGUMENT;
  *channel = CmChannelKey{-2, -2};
  // The none pair is already written by now, so a caller that ignores one of the refusals from
  // here on reads -2, -2 and not stale memory.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t path = tmw_window_to_path(window);
  if (!shows_tuner(path)) return TMW_NOT_AVAILABLE;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  uint32_t flags = 0;
  // A path without a state is no error here: the answer is TMW_OK with the none pair, where
  // TMW_SetChannel answers TMW_NOT_FOUND.
  if (channel_agent_get_path_state(path, &flags) == 0) return TMW_OK;
  return channel_agent_get_current_channel(path, channel);
}

int32_t TMW_GetChannelInfo(int32_t major, int32_t minor, TMW_CHANNEL_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!info) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (channel_agent_get_channel_info(APP_MAIN, major, minor, info, nullptr) != 0) return TMW_NOT_FOUND;
  return TMW_OK;
}

int32_t TMW_GetCurrentChannelInfo(int32_t window, TMW_CURRENT_CHANNEL_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = current_channel_guards(window, info)) return r;
  const int32_t path = tmw_window_to_path(window);
  // Clearing the whole record matters beyond the early fields: the ratings are folded in by OR,
  // and the frequency and modulation stay 0 when the channel is not in the map.
  std::memset(info, 0, sizeof *info);
  info->channel.major = -2;
  info->channel.minor = -2;

  TMW_CHANNEL_INFO channel{};
  TMW_PHYSICAL_INFO physical{};
  // The pair -2, -2 asks for the path's current channel. When the lookup fails, the bare channel
  // numbers are fetched instead and the type is set to digital, so the steps below take the
  // guide's ratings and the stream's PIDs.
  if (channel_agent_get_channel_info(path, -2, -2, &channel, &physical) != 0) {
    CmChannelKey key{-2, -2};
    channel_agent_get_current_channel(path, &key);
    info->channel.major = key.major;
    info->channel.minor = key.minor;
    info->channel.type = TMW_CHANNEL_TYPE_DIGITAL_TV;
  } else {
    info->channel = channel;
    info->frequency = physical.frequencyValid == 1 ? physical.frequency : 0;
    info->modulation = current_modulation(physical);
  }
  const int32_t major = info->channel.major, minor = info->channel.minor;

  uint16_t count = 0;
  EDM_SERVICE_LIST* services = nullptr;
  edm_agent_get_current_cc_services(path, major, minor, &count, &services);
  info->hasCaptions = services && count > 0 ? 1 : 0;
  // The list is ours to free whenever one was handed out, even with a count of 0, so this test is
  // apart from the one for captions.
  if (services) VyrCore_MemFree(services);

  if (info->channel.type != TMW_CHANNEL_TYPE_ANALOG) {
    EDM_SERVICE_LIST* ratings = nullptr;
    count = 0;
    edm_agent_get_current_ratings(path, major, minor, &count, &ratings);
    if (ratings) {
      const auto* entries = static_cast<const EDM_INFO_RATING_ENTRY*>(ratings->entries);
      // A list can come without an entry array; the loop then does nothing, but the list itself is
      // still freed after it.
      for (uint16_t i = 0; entries && i < ratings->count; ++i) {
        const uint32_t value = entries[i].region == 2 ? entries[i].value & 0xFFFFu : entries[i].value;
        tmw_fold_rating(entries[i].region, entries[i].dimension, value, 7, &info->rating1, &info->rating2);
      }
      VyrCore_MemFree(ratings);
    }
  } else {
    cc_agent_get_analog_rating(path, &info->rating1, &info->rating2);
  }

  info->videoPid = info->audioPid = info->pcrPid = kPidNone;
  // Digital channels replace the defaults. The local record starts at zero, so PIDs the agent does
  // not fill in read 0, not kPidNone.
  if (info->channel.type != TMW_CHANNEL_TYPE_ANALOG) {
    AceSelectedPids pids{};
    streaming_agent_get_channel_pids(path, &pids);
    info->videoPid = pids.video_pid;
    info->audioPid = pids.audio_pid;
    info->pcrPid = pids.pcr_pid;
  }
  uint8_t quality = 0;
  // A failed measurement does not fail the entry: the quality just stays 0. TMW_GetSignalQuality
  // is the entry that passes the failure on.
  channel_agent_get_signal_quality(path, &quality);
  info->signalQuality = quality;
  // The physical channel's result decides the answer, and it comes last, so the rest of the record
  // is filled in even when this call fails.
  return channel_agent_get_physical_channel(path, &info->rfChannel);
}

int32_t TMW_GetCurrentRating(int32_t window, TMW_RATING_INFO** rating) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = current_channel_guards(window, rating)) return r;
  const int32_t path = tmw_window_to_path(window);
  int32_t analog = 0;
  if (const int32_t r = source_agent_is_current_source_analog(path, &analog)) {
    return failed(r, __LINE__, "source_agent_is_current_source_analog(focus, &analog)");
  }
  if (analog) {
    // An allocation that fails answers 1 rather than handing out null.
    auto* block = static_cast<TMW_RATING_INFO*>(VyrCore_MemAlloc(sizeof(TMW_RATING_INFO)));
    // *rating is not written on this path.
    if (!block) return TMW_ERROR;
    *block = TMW_RATING_INFO{};
    cc_agent_get_analog_rating(path, &block->rating1, &block->rating2);
    *rating = block;
    return TMW_OK;
  }
  // For a digital source the agent supplies the block through the caller's pointer; in the analog
  // case it was allocated here. Either way the caller ends up with the block.
  if (const int32_t r = psip_agent_get_current_rating(path, rating)) {
    return failed(r, __LINE__, "psip_agent_get_current_rating(focus, CurrentChannelRatingInfo)");
  }
  return TMW_OK;
}

int32_t TMW_GetSignalQuality(int32_t window, uint32_t* quality) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = current_channel_guards(window, quality)) return r;
  // A failed measurement (no current channel, or the tuner did not answer)
  // is the channel agent's failure, raw, never a quality of 0 that reads as
  // no signal.
  uint8_t q = 0;
  const int32_t r = channel_agent_get_signal_quality(tmw_window_to_path(window), &q);
  *quality = r == 0 ? q : 0;
  // The value is written before the failure is returned, so the out parameter holds 0 and the
  // result has to be looked at to tell a failure from no signal.
  return r;
}

int32_t TMW_GetVideoProperties(int32_t window, TMW_VIDEO_PROPERTIES* properties) {
  AceMutexGuard lock(tmw_api_mutex());
  if ((window != 0 && window != 1) || !properties) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t path = tmw_window_to_path(window);
  // There is no tuner test here, so another source's picture can be asked about too; what is
  // needed instead is that the second window is shown when it is the one asked for.
  if (path == APP_PIPPOP && !streaming_agent_is_pip_active()) return TMW_SECOND_WINDOW_NOT_SHOWN;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  return streaming_agent_get_video_properties(path, properties);
}

int32_t TMW_GetCurrentPhysicalChannel(int32_t window, uint32_t* rf_channel) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = current_channel_guards(window, rf_channel)) return r;
  return channel_agent_get_physical_channel(tmw_window_to_path(window), rf_channel);
}

int32_t TMW_GetChannelCount(uint32_t physical_channel, CmChannelKey** channels, int32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!count) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The test is on the main window's path, the one the count is asked for, so a tuner shown just
  // in the second window is not enough.
  if (!shows_tuner(APP_MAIN)) return TMW_NOT_AVAILABLE;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  // The agent's result is dropped: past the guards the answer is TMW_OK, and the count is whatever
  // the agent wrote.
  channel_agent_get_channel_count(APP_MAIN, physical_channel, channels, count);
  return TMW_OK;
}
