// The middleware API's audio services (see tmw_api_audio.h).
#include "tvapp/TMW/QE/api/tmw_api_audio.h"

#include <cstring>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_guards.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

using tmwapi::failed;

namespace {

// The two items are held differently. Item 5 is one integer, read and written through tmwapi::item
// and tmwapi::set_item, while item 6 is a 4-byte string that goes straight to the nvs agent as a
// char buffer.
constexpr uint32_t kItemSoundMode = 5;
constexpr uint32_t kItemLanguage = 6;
// Highest sound mode accepted. The mode parameters are unsigned, so a negative value cast by a
// caller also lands above it and is refused.
constexpr uint32_t kLastMode = 2;

// Text for the error report when TMW_SetAudioLanguage fails to get the list. The entries that go
// through acquire() drop the agent's code and report nothing.
const char* const kAcquirePids = "psip_agent_acquire_pids( & pids )";

// The program record with its audio entries, freed at the scope's end.
struct Program {
  // Starts null, so the destructor and both accessors also work when the PSIP agent hands nothing
  // over.
  SiProgramRecord* pids = nullptr;
  // Frees pmt before the record, because the pointer to it lies inside the record. The audio
  // pointer gets no free of its own. Keep a Program as a plain local: a copy would free the same
  // blocks a second time.
  ~Program() {
    if (!pids) return;
    if (pids->pmt) VyrCore_MemFree(pids->pmt);
    VyrCore_MemFree(pids);
  }
  uint32_t audio_count() const { return pids ? pids->audio_count : 0; }
  // Null without a record, without a list or for an index past the end. With two entries, index 1
  // is the last that gives a pointer. The pointer aims into the record, so it must not outlive the
  // Program.
  const SiAudioEntry* audio(uint32_t index) const {
    return pids && pids->audio && index < pids->audio_count ? &pids->audio[index] : nullptr;
  }
};

// The programme's list; whether one came back decides (the PSIP agent
// answers 27 when there is none).
void acquire(Program& program) { psip_agent_acquire_pids(&program.pids); }

// Whether the path's current channel is analogue.
bool path_is_analog(int32_t path) {
  // Neither agent call's result is looked at. The presets decide when nothing is written: the key
  // stays -2/-2 and analog stays 0, so an unanswered question counts as digital.
  CmChannelKey channel{-2, -2};
  channel_agent_get_current_channel(path, &channel);
  int32_t analog = 0;
  channel_agent_is_analog(path, channel.major, channel.minor, &analog);
  return analog != 0;
}

// Guards W, (N), R, T and the scan guard: the plain form (B) or the
// either-path form (S).
enum class Scan { plain, either };
// The order decides which code the caller sees when several guards would refuse: window, output
// pointer, readiness, tuner, scan. The window has to pass before it is turned into a path. Callers
// treat any nonzero result as a refusal and return it unchanged.
int32_t guards(int32_t window, bool out_ok, Scan scan) {
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window(PresWindow)")) return r;
  if (!out_ok) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!tmw_is_tuner_path(tmw_window_to_path(window))) return TMW_NOT_AVAILABLE;
  const bool busy = scan == Scan::plain ? tmw_scan_running() : tmw_scan_running_on_tuner();
  return busy ? TMW_SCAN_RUNNING : TMW_OK;
}

// The API's type code of an audio entry's: 1 to 3 unchanged, 0 as 2; false
// for a code above 3 (the caller's field stays).
bool api_type(uint32_t kind, uint32_t* type) {
  // The callers ignore the result, so a kind of 5 is no error for them: Type just keeps the value
  // it had before the call.
  if (kind > 3) return false;
  *type = kind == 0 ? 2 : kind;
  return true;
}

// The description in the entry's own language, when the entry has one.
void description(const SiAudioEntry& entry, char (&text)[TMW_AUDIO_DESCRIPTION_BYTES]) {
  // Clearing the whole buffer first makes the early return below leave an empty string instead of
  // the caller's old text.
  std::memset(text, 0, sizeof text);
  // Both are needed: the 0x10 flag and a string to read. With either one missing the text stays
  // empty.
  if ((entry.flags & 0x10u) == 0 || !entry.name) return;
  // Goes in as the room in text, all 64 bytes, and is passed by address, so it has to be a
  // variable of its own.
  uint32_t length = TMW_AUDIO_DESCRIPTION_BYTES;
  char language[4] = {};
  // The entry's language picks among the strings: a "spa" entry whose name holds "eng" and "spa"
  // texts gets the Spanish one. The last argument is only a place for the call to write to and is
  // not read here.
  Ace_MssGetString(reinterpret_cast<const ACE_MSS*>(entry.name), entry.language, text, &length, language);
}

// The analogue sample-rate code.
uint32_t sample_rate_code(uint32_t hz) {
  // Exact matches only: 22050 gives 3, the same code the caller gets when the path has no audio
  // focus.
  switch (hz) {
    case 48000: return 0;
    case 44100: return 1;
    case 32000: return 2;
    default: return 3;
  }
}

}  // namespace

// The mode is stored on any channel but reaches the streaming agent only when the tuner path shows
// an analogue one. On a digital channel the call still answers TMW_OK.
int32_t TMW_SetBtscMode(uint32_t mode) {
  // Taken before anything else and held until return, so the checks and the agent calls that rest
  // on them run as one step against the other API entries.
  AceMutexGuard lock(tmw_api_mutex());
  if (mode > kLastMode) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  const int32_t tuner_path = tmw_get_tuner_path();
  // The sign test comes first so that the channel agent is not asked about a negative path.
  if (tuner_path >= 0 && path_is_analog(tuner_path)) streaming_agent_set_btsc_mode(tuner_path, mode);
  tmwapi::set_item(kItemSoundMode, static_cast<int32_t>(mode));
  return TMW_OK;
}

// Answers from the stored item, not from the streaming agent, so a mode set with
// TMW_SetAudioDecodeMode does not show up here.
int32_t TMW_GetBtscMode(uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!mode) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  *mode = static_cast<uint32_t>(tmwapi::item(kItemSoundMode));
  return TMW_OK;
}

// Changes the mode in the streaming agent only. The stored sound mode, item 5, keeps its value.
int32_t TMW_SetAudioDecodeMode(int32_t window, uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  // Checked ahead of the mode, and once more inside guards(), so a bad window wins over a bad
  // mode. Mode 3 is in turn refused before the channel is looked at: on a digital channel it gives
  // TMW_INVALID_ARGUMENT, not TMW_CHANNEL_IS_DIGITAL.
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window(PresWindow)")) return r;
  if (mode > kLastMode) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = guards(window, true, Scan::plain)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (!path_is_analog(path)) return TMW_CHANNEL_IS_DIGITAL;
  streaming_agent_set_btsc_mode(path, mode);
  return TMW_OK;
}

int32_t TMW_GetAudioDecodeMode(int32_t window, uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  // The null test travels as out_ok, which places it after the window check and before readiness.
  if (const int32_t r = guards(window, mode != nullptr, Scan::plain)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (!path_is_analog(path)) return TMW_CHANNEL_IS_DIGITAL;
  streaming_agent_get_audio_decode_mode(path, mode);
  return TMW_OK;
}

// Both flags come from one agent call, so both pointers are required. On a refusal neither is
// written.
int32_t TMW_GetBtscStatus(int32_t window, int32_t* stereo_present, int32_t* sap_present) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = guards(window, stereo_present && sap_present, Scan::plain)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (!path_is_analog(path)) return TMW_CHANNEL_IS_DIGITAL;
  streaming_agent_get_btsc_mode(path, stereo_present, sap_present);
  return TMW_OK;
}

// Stores the language and then sets the current digital channel again, so that its audio is chosen
// anew. The caller's buffer is changed as well: "spaX" comes back as "spa".
int32_t TMW_SetAudioLanguage(char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!language) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  char stored[4] = {};
  // The buffer is zeroed beforehand, so an item that yields nothing compares as an empty string.
  nvs_agent_get_item(tmw_module_handle(), kItemLanguage, stored);
  stored[3] = 0;
  language[3] = 0;
  // Compared after both are cut to three letters. With "spa" stored, "spam" counts as equal, and
  // nothing is written or reselected.
  if (std::strcmp(stored, language) == 0) return TMW_OK;
  nvs_agent_set_item(tmw_module_handle(), kItemLanguage, language);

  const int32_t tuner_path = tmw_get_tuner_path();
  // From here on the language is already stored. Without a tuner path there is nothing to
  // reselect, and that is a success.
  if (!tmw_is_ready() || tuner_path < 0) return TMW_OK;
  CmChannelKey channel{-2, -2};
  channel_agent_get_current_channel(tuner_path, &channel);
  int32_t analog = 0;
  int32_t result = TMW_OK;
  // Asks CM directly instead of using path_is_analog(), so that a failure can be reported and
  // returned. After code 26, for instance, the channel is treated as digital, the reselection
  // still runs, and the caller gets 26 at the end.
  if (const int32_t r = CM_IsVirtualChannelAnalog(channel_agent_instance_2_handle(tuner_path), channel.major,
                                                  channel.minor, &analog)) {
    qe_report_error(r, tmw_module_handle(), tmwapi::kFile, __LINE__,
                    "CM_IsVirtualChannelAnalog( channel_agent_instance_2_handle( tunerPath ), channel, &analog)");
    result = r;
    analog = 0;
  }
  if (!analog) {
    Program program;
    // Unlike acquire(), a nonzero code counts here: it ends the call and takes the place of any
    // code kept in result. The destructor still frees a record that came with it.
    if (const int32_t r = psip_agent_acquire_pids(&program.pids)) return failed(r, __LINE__, kAcquirePids);
    // Sets the channel that is already on, with the fresh record. The record stays owned by
    // program and is freed when this block ends.
    if (program.pids) streaming_agent_set_channel(tuner_path, channel.major, channel.minor, program.pids);
  }
  return result;
}

int32_t TMW_GetAudioLanguage(char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!language) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  // The buffer goes straight to the agent. The fourth byte is then overwritten whatever came back,
  // so the caller has to provide all four.
  nvs_agent_get_item(tmw_module_handle(), kItemLanguage, language);
  language[3] = 0;
  return TMW_OK;
}

int32_t TMW_SelectAudioService(int32_t window, uint32_t index) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = guards(window, true, Scan::either)) return r;
  const int32_t path = tmw_window_to_path(window);
  // This entry and the two after it refuse an analogue channel as a bad argument.
  // TMW_GetAudioServiceInfo answers TMW_CHANNEL_IS_ANALOG instead.
  if (path_is_analog(path)) return TMW_INVALID_ARGUMENT;
  // Declared after the lock, so it is destroyed first and the record is freed while the lock is
  // still held.
  Program program;
  acquire(program);
  // Has to come before the index check: without a record the count is 0 and every index would be
  // refused. As it stands, nothing is selected and the caller gets TMW_OK.
  if (!program.pids) return TMW_OK;
  if (index >= program.audio_count()) return TMW_INVALID_ARGUMENT;
  if (const int32_t r = streaming_agent_select_audio_program(path, index)) {
    return failed(r, __LINE__, "streaming_agent_select_audio_program(focus, AudioServiceIndex)");
  }
  return TMW_OK;
}

int32_t TMW_GetCurrentAudioService(int32_t window, uint32_t* index) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!index) return TMW_INVALID_ARGUMENT;
  *index = 0;
  // The output is zeroed before the guards, so a refused call leaves 0 and not an old index. Only
  // a null pointer is refused earlier.
  if (const int32_t r = guards(window, true, Scan::either)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (path_is_analog(path)) return TMW_INVALID_ARGUMENT;
  streaming_agent_get_audio_service(path, index);
  return TMW_OK;
}

int32_t TMW_GetNumAudioServices(int32_t window, uint32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!count) return TMW_INVALID_ARGUMENT;
  *count = 0;
  if (const int32_t r = guards(window, true, Scan::either)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (path_is_analog(path)) return TMW_INVALID_ARGUMENT;
  Program program;
  // Without a record the count is 0 and the answer is still TMW_OK.
  acquire(program);
  *count = program.audio_count();
  return TMW_OK;
}

int32_t TMW_GetAudioServiceInfo(int32_t window, uint32_t index, TMW_AUDIO_SERVICE_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = guards(window, info != nullptr, Scan::plain)) return r;
  const int32_t path = tmw_window_to_path(window);
  if (path_is_analog(path)) return TMW_CHANNEL_IS_ANALOG;
  Program program;
  acquire(program);
  // The one lookup covers both a missing record and an index past the end. Up to here info has not
  // been touched.
  const SiAudioEntry* entry = program.audio(index);
  if (!entry) return TMW_INVALID_ARGUMENT;
  api_type(entry->kind, &info->Type);
  std::memset(info->Language, 0, sizeof info->Language);
  std::memcpy(info->Language, entry->language, sizeof info->Language);
  description(*entry, info->Description);
  return TMW_OK;
}

// Does its own checks instead of calling guards(), because a window that is not on the tuner is
// accepted here. The scan guard and the analogue branch apply to a tuner path only.
int32_t TMW_GetCurrentAudioServiceInfo(int32_t window, TMW_CURRENT_AUDIO_SERVICE_INFO* info) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window(PresWindow)")) return r;
  if (!info) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t path = tmw_window_to_path(window);
  const bool tuner = tmw_is_tuner_path(path) != 0;
  if (tuner && tmw_scan_running()) return TMW_SCAN_RUNNING;
  const bool analog = tuner && path_is_analog(path);
  std::memset(info->Description, 0, sizeof info->Description);
  std::memset(info->Language, 0, sizeof info->Language);
  if (analog) {
    info->ChannelInfo = 0;
    // The signal info is asked for only when this path holds the audio focus. Otherwise the fixed
    // pair Type 0 and SampleRate 3 is given.
    if (streaming_agent_get_audio_focus() == path) {
      AudioSignalInfo signal{};
      streaming_agent_get_audio_signal_info(path, &signal);
      // PortMode 1 gives Type 3, PortMode 0 gives 4, and any other value gives 0. These are not
      // the codes api_type() hands out for digital entries.
      info->Type = signal.PortMode == 1 ? 3 : signal.PortMode == 0 ? 4 : 0;
      info->SampleRate = sample_rate_code(signal.SamplingFrequency);
    } else {
      info->SampleRate = 3;
      info->Type = 0;
    }
    return TMW_OK;
  }
  Program program;
  acquire(program);
  if (!program.pids) return TMW_INVALID_ARGUMENT;
  AceSelectedPids selected{};
  uint32_t video_kind = 0, audio_kind = 0, audio_index = 0;
  // Used to learn which entry would be heard: only audio_index is read afterwards, and it indexes
  // the same list that was passed in.
  if (const int32_t r =
          streaming_agent_select_pids(path, program.pids, &selected, &video_kind, &audio_kind, &audio_index)) {
    return failed(r, __LINE__,
                  "streaming_agent_select_pids( focus, pids, &selectedPids, &selectedVideoType, &selectedAudioType, "
                  "&audioServiceIndex)");
  }
  // The selection may name an entry the list does not hold, such as index 1 in a list of one. The
  // bounds check in audio() turns that into TMW_INVALID_ARGUMENT.
  const SiAudioEntry* entry = program.audio(audio_index);
  if (!entry) return TMW_INVALID_ARGUMENT;
  api_type(entry->kind, &info->Type);
  std::memcpy(info->Language, entry->language, sizeof info->Language);
  description(*entry, info->Description);
  // Comes last, so when it fails Language and Description are already filled in.
  if (const int32_t r = agent_streaming_GetAudioProperties(path, &info->ChannelInfo, &info->SampleRate)) {
    return failed(r, __LINE__,
                  "agent_streaming_GetAudioProperties(focus, &CurrentAudioServiceInfo->ChannelInfo, "
                  "&CurrentAudioServiceInfo->SampleRate)");
  }
  return TMW_OK;
}
