// The middleware API's music, picture-mute, settings-file, freeze,
// video-mode and absent-feature entries (see tmw_api_media.h).
#include "platform/board/board.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_media_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

namespace {

// Result codes of the media manager's list walks. TMW_GetNextMp3 turns this one into 18, while
// TMW_GetPrevMp3 answers 0 for it.
constexpr int32_t kListInvalid = 93;
// No title beyond the current one in the walk's direction; both music walks turn it into 39.
constexpr int32_t kNoFurther = 123;
// The board path value that names no video path.
constexpr uint32_t kNoVideoPath = 2;
// BCM_SetDisplayBacklight: 2 drives the backlight to level 0, 1 restores it.
constexpr uint32_t kBacklightDark = 2;
constexpr uint32_t kBacklightOn = 1;
// The limit itself is enough: 499 ms after another mode is refused, 500 ms is accepted.
constexpr uint32_t kVideoModeDebounceMs = 500;
// The one mode that has to wait. Every other value sends flag 0 at once and restarts the wait.
constexpr uint32_t kVideoModeHeld = 2;

// The time of day of the last accepted request other than mode 2.
hk_timeval g_video_mode_time{};

// 1 when the path's current source is one of the two media inputs.
bool shows_media_input(int32_t path) {
  // Holds -1 until the source agent writes it; hybrid only receives the call's third argument and
  // plays no part in the answer.
  int32_t source = -1;
  int32_t hybrid = 0;
  source_agent_get_current_source(path, &source, &hybrid);
  return source == profile_agent_get_media_source() || source == profile_agent_get_aux_source();
}

// Widened to 64 bits before the multiplication, as seconds since the epoch times 1000 do not fit
// in 32. Example: 2 s and 345678 us give 2345; the rest below a millisecond is dropped.
int64_t milliseconds(const hk_timeval& t) { return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000; }

}  // namespace

// ---- Music list ---------------------------------------------------------------------------

int32_t TMW_SetMp3Directory(int32_t mode, const char* directory, int32_t flag) {
  // The readiness test is in the shared helper; this entry only supplies the manager's setter.
  return tmw_set_media_directory(ddm_agent_set_mp3_directory, mode, directory, flag);
}

// The shared helper bounds the copy to the manager's path length, so a caller's buffer of
// TMW_MEDIA_PATH_BYTES is enough.
int32_t TMW_GetMp3Directory(int32_t* mode, char* directory, int32_t* flag) {
  return tmw_get_media_directory(ddm_agent_get_mp3_directory, mode, directory, flag);
}

int32_t TMW_GetNumMp3s(int32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // An unmounted medium returns 17 here, with count not written.
  if (int32_t m = tmw_media_check()) return m;
  // The manager's result is not passed on: past the checks the answer is 0.
  ddm_agent_get_num_mp3s(count);
  return TMW_OK;
}

// There is no readiness test, and the manager's result goes to the caller untranslated.
int32_t TMW_GetMp3Info(int32_t id, DdmMp3Record* record) {
  AceMutexGuard lock(tmw_api_mutex());
  return ddm_agent_get_mp3_info(id, record);
}

int32_t TMW_ShuffleMp3s() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The manager's own result is the answer, unlike in TMW_SetMp3Order.
  return ddm_agent_shuffle_mp3s();
}

int32_t TMW_SetMp3Order(uint32_t order) {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_set_mp3_order(order);
  return TMW_OK;
}

int32_t TMW_SetMp3Membership(int32_t id, int32_t member) {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_set_mp3_membership(id, member);
  return TMW_OK;
}

int32_t TMW_GetMp3Membership(int32_t id, int32_t* member) {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_get_mp3_membership(id, member);
  return TMW_OK;
}

// Readiness and a running scan are tested before the output is touched, so on 4 or 6 the caller's
// next keeps its old value.
int32_t TMW_GetNextMp3(int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction,
                       uint32_t wrap) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  // Preset to -1 so that a walk which finds nothing leaves no stale id behind.
  if (next) *next = -1;
  const int32_t r = ddm_agent_get_next_mp3(id, next, repeat, shuffle, direction, wrap);
  // Only these two codes are translated. Any other, such as 94, is answered with 0.
  if (r == kListInvalid) return TMW_MEDIA_LIST_INVALID;
  if (r == kNoFurther) return TMW_MUSIC_LIST_END;
  return TMW_OK;
}

// Walks back without the readiness and scan tests of TMW_GetNextMp3, and translates only the end
// of the list.
int32_t TMW_GetPrevMp3(int32_t id, int32_t* prev, uint32_t repeat, uint32_t shuffle, uint32_t direction,
                       uint32_t wrap) {
  AceMutexGuard lock(tmw_api_mutex());
  if (prev) *prev = -1;
  const int32_t r = ddm_agent_get_prev_mp3(id, prev, repeat, shuffle, direction, wrap);
  return r == kNoFurther ? TMW_MUSIC_LIST_END : TMW_OK;
}

// ---- Player --------------------------------------------------------------------------------

int32_t TMW_PlayMp3(int32_t id, uint32_t start) {
  AceMutexGuard lock(tmw_api_mutex());
  // Sets the board's path properties before the player starts, with no video path and the path the
  // source agent gives for 0.
  BCM_ApplyPathPropertiesAVOption(kNoVideoPath, static_cast<uint32_t>(source_agent_get_path(0)));
  // The media manager is told before the player starts, and in TMW_StopMp3 before it stops.
  ddm_agent_set_mp3_playing(1);
  media_agent_mp3_play(id, start);
  return TMW_OK;
}

int32_t TMW_PauseMp3() {
  AceMutexGuard lock(tmw_api_mutex());
  media_agent_mp3_pause();
  return TMW_OK;
}

int32_t TMW_ResumeMp3() {
  AceMutexGuard lock(tmw_api_mutex());
  media_agent_mp3_resume();
  return TMW_OK;
}

// The manager's playing flag is cleared on any source, but the player is stopped only while the
// main path shows a media input.
int32_t TMW_StopMp3() {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_set_mp3_playing(0);
  if (shows_media_input(APP_MAIN)) media_agent_mp3_stop();
  return TMW_OK;
}

int32_t TMW_GetMp3PlaybackStatus(MediaMp3Status* status) {
  AceMutexGuard lock(tmw_api_mutex());
  media_agent_mp3_get_status(status);
  return TMW_OK;
}

int32_t TMW_RenderMp3Picture(int32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  AceMutexGuard lock(tmw_api_mutex());
  // Id -1 names no title, so the manager is not asked. For other ids its result, which may also be
  // 64, is returned as it is.
  if (id == -1) return TMW_NO_TAG_PICTURE;
  return ddm_agent_get_mp3_tag(id, x, y, width, height);
}

int32_t TMW_SetMusicMode(uint32_t flag) {
  AceMutexGuard lock(tmw_api_mutex());
  // Any non-zero flag counts as on.
  BCM_SetDisplayBacklight(flag ? kBacklightDark : kBacklightOn);
  return TMW_OK;
}

// ---- Picture mute -----------------------------------------------------------------------------

int32_t tmw_set_picture_mute(int32_t window, uint32_t state) {
  // Tested here too, because callers that already hold the API mutex come in without passing
  // through TMW_SetPictureMute.
  if (state > 1) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t path = tmw_window_to_path(window);
  // Showing the picture again on another source is ignored and still answers 0; blanking goes
  // through on any source.
  if (state == 0 && !shows_media_input(path)) return TMW_OK;
  streaming_agent_mute_picture(path, path == APP_MAIN ? OUTPUT_PRIMARY : OUTPUT_SECONDARY, static_cast<int32_t>(state));
  return TMW_OK;
}

// Refuses a bad state before waiting for the mutex, then leaves the readiness and source tests to
// tmw_set_picture_mute, which takes no lock itself.
int32_t TMW_SetPictureMute(int32_t window, uint32_t state) {
  if (state > 1) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  return tmw_set_picture_mute(window, state);
}

// ---- The GUI's settings file --------------------------------------------------------------------

int32_t TMW_NvmRead(uint32_t id, uint32_t offset, void* buffer, uint32_t count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // A count of 0 is passed to the board here, while TMW_NvmWrite refuses it.
  if (id != BCM_NVM_ID_APP || !buffer) return TMW_INVALID_ARGUMENT;
  // Whatever non-zero code the board gives, the caller sees 1.
  return BCM_NvmRead(BCM_NVM_ID_APP, offset, buffer, count) == 0 ? TMW_OK : TMW_ERROR;
}

int32_t TMW_NvmWrite(uint32_t id, uint32_t offset, const void* data, uint32_t count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Checked after readiness, so a bad id before the set is ready gets 4, not 2.
  if (id != BCM_NVM_ID_APP || !data || count == 0) return TMW_INVALID_ARGUMENT;
  return BCM_NvmWrite(BCM_NVM_ID_APP, offset, data, count) == 0 ? TMW_OK : TMW_ERROR;
}

// The flush and the truncation sync the file to flash (written aside, flushed
// and renamed over it), which a busy disk makes long: they run after the API
// mutex is let go, since every key's dispatch waits for it. Board control's
// NVM layer serialises its callers itself.
namespace {
// Holds the mutex only for the test and lets it go on return. The answer is a snapshot: readiness
// may change before the caller's file work begins.
bool ready_now() {
  AceMutexGuard lock(tmw_api_mutex());
  return tmw_is_ready() != 0;
}
}  // namespace

// Runs BCM_NvmFlush without the API mutex. Taking the lock for the whole entry would block every
// key's dispatch while the file is synced.
int32_t TMW_NvmFlush(uint32_t id) {
  if (!ready_now()) return TMW_NOT_READY;
  if (id != BCM_NVM_ID_APP) return TMW_INVALID_ARGUMENT;
  return BCM_NvmFlush(BCM_NVM_ID_APP) == 0 ? TMW_OK : TMW_ERROR;
}

int32_t TMW_NvmTruncate(uint32_t id, uint32_t length) {
  if (!ready_now()) return TMW_NOT_READY;
  if (id != BCM_NVM_ID_APP) return TMW_INVALID_ARGUMENT;
  uint32_t size = 0;
  // The size decides whether flash is written at all. With a file of 34 bytes, a length of 34 or
  // 40 returns 0 without a write, and a length of 20 cuts it.
  if (BCM_NvmSize(BCM_NVM_ID_APP, &size) != 0) return TMW_ERROR;
  if (size <= length) return TMW_OK;
  return BCM_NvmTruncate(BCM_NVM_ID_APP, length) == 0 ? TMW_OK : TMW_ERROR;
}

// ---- Freeze and presence --------------------------------------------------------------------

int32_t TMW_SetFreeze(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Captions are taken off before the picture freezes. Unfreezing does not bring them back here.
  if (on) TMW_SuspendCaptions(0);
  // Any non-zero value is passed as 1.
  return streaming_agent_set_freeze(on ? 1 : 0) == 0 ? TMW_OK : TMW_ERROR;
}

int32_t TMW_GetFreeze(int32_t* on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return streaming_agent_get_freeze(on) == 0 ? TMW_OK : TMW_ERROR;
}

int32_t TMW_IsAvPresent(uint32_t* present) {
  // No readiness test: the answer is 0, and a null present is allowed.
  AceMutexGuard lock(tmw_api_mutex());
  // An audio-only service, or one whose clock rides on its audio stream.
  const bool av = streaming_agent_is_audio_only(APP_MAIN) || streaming_agent_is_pcr_on_audio(APP_MAIN);
  if (present) *present = av ? 1 : 0;
  return TMW_OK;
}

// Reads readiness under the mutex, so it waits for an entry that is still running.
int32_t TMW_CheckReady() {
  AceMutexGuard lock(tmw_api_mutex());
  return tmw_is_ready() ? TMW_OK : TMW_NOT_READY;
}

// ---- Video mode and item 62 ------------------------------------------------------------------

int32_t TMW_SetVideoModeFlag(uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  hk_timeval now{};
  board::gettimeofday(&now);
  // A zero time means no request has come since start. The wait then begins now, so a first
  // request for mode 2 sees 0 ms elapsed and is refused.
  if (g_video_mode_time.tv_sec == 0 && g_video_mode_time.tv_usec == 0) g_video_mode_time = now;
  if (mode != kVideoModeHeld) {
    // Only modes other than 2 move the stored time. A refused mode 2 can be tried again without
    // lengthening the wait, and an accepted one can be repeated at once.
    g_video_mode_time = now;
    BCM_SetVideoModeFlag(0);
    return TMW_OK;
  }
  // Example: mode 0 at 10.000 s, then mode 2 at 10.400 s is refused (400 ms) and at 10.600 s
  // accepted (600 ms).
  if (milliseconds(now) - milliseconds(g_video_mode_time) < kVideoModeDebounceMs) return TMW_ERROR;
  BCM_SetVideoModeFlag(1);
  return TMW_OK;
}

int32_t TMW_SetItem62(uint32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  // The item is stored from the address of the 32-bit value, after the readiness and scan tests.
  nvs_agent_set_item(tmw_module_handle(), TMW_ITEM_62, &value);
  return TMW_OK;
}

// ---- Features the set does not have ----------------------------------------------------------

int32_t TMW_GetPvrStatus(void*) { return TMW_NOT_AVAILABLE; }
// The recording entries answer 3 without the mutex or a readiness test, so they work before the
// middleware has started.
int32_t TMW_PvrTimeShift(void*) { return TMW_NOT_AVAILABLE; }
int32_t TMW_PvrRecord() { return TMW_NOT_AVAILABLE; }
int32_t TMW_PvrStopRecord() { return TMW_NOT_AVAILABLE; }
int32_t TMW_PvrPlay() { return TMW_NOT_AVAILABLE; }
int32_t TMW_PvrPause() { return TMW_NOT_AVAILABLE; }
int32_t TMW_PvrStop() { return TMW_NOT_AVAILABLE; }
// Starting and ending the absent feature succeed, so a caller that checks these results carries
// on.
int32_t TMW_PvrInit() { return TMW_OK; }
int32_t TMW_PvrTerminate() { return TMW_OK; }

// Does nothing but take the mutex, so it returns only once a running entry has let it go.
int32_t TMW_StartUpdate(int32_t) {
  AceMutexGuard lock(tmw_api_mutex());
  return TMW_OK;
}

int32_t TMW_AbortUpdate() {
  AceMutexGuard lock(tmw_api_mutex());
  return TMW_OK;
}

// Answers 0 without writing state or progress, so the caller has to preset both.
int32_t TMW_GetUpdateStatus(uint32_t*, uint32_t*) {
  AceMutexGuard lock(tmw_api_mutex());
  return TMW_OK;
}

// Goes straight to the board, without the API mutex or a readiness test.
int32_t TMW_SbmRequest131() { return BCM_SbmRequest131() == 0 ? TMW_OK : TMW_ERROR; }

// Back to the zero time that TMW_SetVideoModeFlag takes as no request yet.
void tmw_media_HostReset() { g_video_mode_time = hk_timeval{}; }
