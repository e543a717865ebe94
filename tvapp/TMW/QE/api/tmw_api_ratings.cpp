// The middleware API's parental controls (see tmw_api_ratings.h).
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"

#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

namespace {

// Stands between API callers and the agents that hold the rating tables, the locks and the
// settings. An entry takes the API mutex, asks guards() or rrt_guards(), tests its arguments and
// only then calls the agent or the board; for the rating tables the agent's answer goes back
// unchanged. Because the guards come first, a bad argument in standby answers TMW_NOT_READY, with
// TMW_SetLockMode as the exception. No rating state is kept here, so the cascade rules have to be
// looked up in the agent.
constexpr uint32_t kAgeLevels = 6;
// These are counts, not last indexes: child index 2 passes and 3 is refused. The parameters are
// unsigned, so a caller's -1 arrives as a huge number and fails the same test.
constexpr uint32_t kChildLevels = 3;
constexpr uint32_t kMovieLevels = 9;
// The two Canadian tables differ in length: level 6 exists in the English one but not in the
// French one.
constexpr uint32_t kEnglishLevels = 7;
constexpr uint32_t kFrenchLevels = 6;
// What the table access answers for an English level past the table.
constexpr int32_t kEnglishLevelPastEnd = -65535;  // 0xFFFF0001

// Readiness, then the either-path scan guard.
int32_t guards() {
  // Readiness is asked first, so in standby the scan state is not consulted and cannot change the
  // answer.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return tmw_check_scan_either_path();
}

// Readiness, scan guard and the downloaded table's region (5 only).
int32_t rrt_guards(uint32_t region) {
  // This form relies on TMW_OK being 0: any other answer is returned as it stands and the entry
  // stops.
  if (int32_t g = guards()) return g;
  // The region is judged before the caller's pointers, so region 4 with a null name answers
  // TMW_NOT_AVAILABLE and not TMW_INVALID_ARGUMENT.
  return region == PSIP_RRT_REGION ? TMW_OK : TMW_NOT_AVAILABLE;
}

}  // namespace

// ---- US and Canadian tables -----------------------------------------------------------------

int32_t TMW_SetUsTvAgeRating(uint32_t age, uint32_t content_mask, int32_t block, int32_t cascade) {
  // The mutex is held until return, agent call included, so the state the guards saw and the
  // change that follows fall within one caller's turn.
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // Only the index is tested here; the content mask, the block flag and the cascade flag go to the
  // agent as given.
  if (age >= kAgeLevels) return TMW_INVALID_ARGUMENT;
  return psip_agent_set_us_tv_rating(age, content_mask, block, cascade);
}

int32_t TMW_GetUsTvAgeRating(uint32_t age, uint32_t mask, int32_t* blocked) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // The pointer is tested before the agent gets it, and a refused call leaves the caller's
  // variable as it was.
  if (age >= kAgeLevels || !blocked) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_us_tv_rating(age, mask, blocked);
}

int32_t TMW_SetUsTvChildRating(uint32_t index, uint32_t content_mask, int32_t block, int32_t cascade) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // The child table has its own shorter range: 3 is a valid age above but is refused here.
  if (index >= kChildLevels) return TMW_INVALID_ARGUMENT;
  return psip_agent_set_us_tv_child_rating(index, content_mask, block, cascade);
}

int32_t TMW_GetUsTvChildRating(uint32_t index, uint32_t mask, int32_t* blocked) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (index >= kChildLevels || !blocked) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_us_tv_child_rating(index, mask, blocked);
}

int32_t TMW_SetUsMovieRating(uint32_t index, int32_t value, int32_t cascade) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // Index 8 passes even with cascade set. The agent then answers success and leaves the table
  // alone, since a cascade does not set that last entry; it has to be set with cascade 0.
  if (index >= kMovieLevels) return TMW_INVALID_ARGUMENT;
  return psip_agent_set_us_movie_rating(index, value, cascade);
}

int32_t TMW_GetUsMovieRating(uint32_t index, int32_t* value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (index >= kMovieLevels || !value) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_us_movie_rating(index, value);
}

int32_t TMW_SetCanadaLevel(uint32_t system, uint32_t level, int32_t value, int32_t cascade) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // The system is tested first because the choice of limit knows only zero and non-zero: system 2
  // would otherwise be measured against the French table. Level 6 passes for system 0 and is
  // refused for system 1.
  if (system > 1 || level >= (system == 0 ? kEnglishLevels : kFrenchLevels)) return TMW_INVALID_ARGUMENT;
  return psip_agent_set_canada_level(system, level, value, cascade);
}

int32_t TMW_GetCanadaLevel(uint32_t system, uint32_t level, int32_t* value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // An English level past the table is left out of this test so that the next line can give it its
  // own answer. A null pointer still wins: system 0, level 7 with null is an invalid argument.
  if (system > 1 || (system == 1 && level >= kFrenchLevels) || !value) return TMW_INVALID_ARGUMENT;
  // Differs from the setter, which answers TMW_INVALID_ARGUMENT for the same level 7.
  if (system == 0 && level >= kEnglishLevels) return kEnglishLevelPastEnd;
  return psip_agent_get_canada_level(system, level, value);
}

int32_t TMW_SetUnratedBlock(int32_t block) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // There is no range test on the flag; the agent receives whatever integer the caller passed.
  return psip_agent_set_unrated_block(block);
}

int32_t TMW_GetUnratedBlock(int32_t* block) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!block) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_unrated_block(block);
}

// ---- Downloaded rating region table -----------------------------------------------------------

int32_t TMW_SetRrtLanguage(const char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!language) return TMW_INVALID_ARGUMENT;
  // The language field holds three letters and a NUL: a longer text is cut.
  char code[PSIP_RRT_LANGUAGE_BYTES] = {};
  // strncpy adds no NUL when the source is longer than the count; the zeroed last byte of the
  // buffer supplies it. "francais" becomes "fra", and "en" stays "en" with zeros behind it.
  std::strncpy(code, language, PSIP_RRT_LANGUAGE_BYTES - 1);
  return psip_agent_set_rrt_language(code);
}

int32_t TMW_GetRrtLanguage(char* language) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!language) return TMW_INVALID_ARGUMENT;
  // No size travels with the pointer, so the caller must provide PSIP_RRT_LANGUAGE_BYTES.
  return psip_agent_get_rrt_language(language);
}

int32_t TMW_GetRrtInfoEx(uint32_t region, char* name, uint32_t* dimension_count, uint32_t* word) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = rrt_guards(region)) return g;
  if (!name || !dimension_count || !word) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_rrt_info(region, name, dimension_count, word);
}

int32_t TMW_GetRrtInfo(uint32_t region, char* name, uint32_t* dimension_count) {
  // No mutex is taken here because TMW_GetRrtInfoEx takes it. The local word satisfies that
  // entry's null test and is then dropped.
  uint32_t word = 0;
  return TMW_GetRrtInfoEx(region, name, dimension_count, &word);
}

int32_t TMW_GetRrtDimensionInfo(uint32_t region, uint32_t dimension, char* name, int32_t* graduated_scale,
                                uint32_t* level_count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = rrt_guards(region)) return g;
  if (!name || !graduated_scale || !level_count) return TMW_INVALID_ARGUMENT;
  // The dimension number is not tested here but by the agent: with a table of two dimensions,
  // number 2 comes back as an invalid argument.
  return psip_agent_get_rrt_dimension(region, dimension, name, graduated_scale, level_count);
}

int32_t TMW_GetRatingLevelInfo(uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation, char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = rrt_guards(region)) return g;
  if (!abbreviation || !text) return TMW_INVALID_ARGUMENT;
  // The level goes on unshifted; the step from API level to table value, 1 to 2 for instance, is
  // made in the agent.
  return psip_agent_get_rrt_level_text(region, dimension, level, abbreviation, text);
}

int32_t TMW_SetRrtLevelBlock(uint32_t region, uint32_t dimension, uint32_t level, int32_t block, int32_t cascade) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = rrt_guards(region)) return g;
  // The agent saves the changed table in its file and answers 1 when it
  // could not: the table then differs from the file until the next save.
  return psip_agent_set_rrt_level_block(region, dimension, level, block, cascade);
}

int32_t TMW_GetRatingLevel(uint32_t region, uint32_t dimension, uint32_t level, int32_t* blocked) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = rrt_guards(region)) return g;
  if (!blocked) return TMW_INVALID_ARGUMENT;
  return psip_agent_get_rrt_level_block(region, dimension, level, blocked);
}

// ---- Locks ------------------------------------------------------------------------------------

int32_t TMW_SetChannelLock(int32_t major, int32_t minor, int32_t lock_word) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // A negative path means that no path is on the tuner; the lock then goes to the main path, so a
  // channel can be locked while another input is shown.
  const int32_t tuner = tmw_get_tuner_path();
  return channel_agent_set_channel_lock(tuner < 0 ? APP_MAIN : tuner, major, minor, lock_word);
}

int32_t TMW_GetChannelLock(int32_t major, int32_t minor, int32_t* lock_word) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!lock_word) return TMW_INVALID_ARGUMENT;
  *lock_word = 0;
  return channel_agent_get_channel_lock(APP_MAIN, major, minor, lock_word);
}

int32_t TMW_SetFrontPanelLock(uint32_t lock_word) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  // Without the permission nothing is locked: say so rather than succeed.
  if (tmw_get_front_panel_lock_permission() != 1) return TMW_NOT_AVAILABLE;
  BCM_SetFrontPanelLock(lock_word);
  return TMW_OK;
}

int32_t TMW_GetFrontPanelLock(uint32_t* lock_word) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!lock_word) return TMW_INVALID_ARGUMENT;
  *lock_word = 0;
  // Without the permission a read still succeeds and gives the 0 set above, whereas the setter
  // answers TMW_NOT_AVAILABLE.
  if (tmw_get_front_panel_lock_permission() == 1) BCM_GetFrontPanelLock(lock_word);
  return TMW_OK;
}

int32_t TMW_SetLockMode(uint32_t mode) {
  // This test needs no shared state and runs before the mutex and the guards, so mode 3 is refused
  // as an argument even in standby.
  if (mode > 2) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  nvs_agent_set_item(tmw_module_handle(), TMW_ITEM_LOCK_MODE, &mode);
  // Only mode 2 turns blocking on at once. Mode 1 is stored above but passes 0 here, the same as
  // mode 0, because it counts from the next wake-up.
  channel_agent_update_blocking(APP_MAIN, mode == 2 ? 1 : 0);
  return TMW_OK;
}

int32_t TMW_GetLockMode(uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (int32_t g = guards()) return g;
  if (!mode) return TMW_INVALID_ARGUMENT;
  // The mode is read from the stored item and not from the blocking state, so 0 and 1 stay
  // distinct although both pass 0 to the blocking update.
  nvs_agent_get_item(tmw_module_handle(), TMW_ITEM_LOCK_MODE, mode);
  return TMW_OK;
}
