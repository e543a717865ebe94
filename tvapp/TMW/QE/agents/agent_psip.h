// The PSIP agent: the program on air of the tuner path (its PIDs, rating
// and programme information), the parental rating tables with their rules,
// and the downloaded rating region table.
#pragma once

#include <cstdint>

#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

struct PathSource;  // the source agent's record of a path (agent_source.h)

// ---- The program on air -----------------------------------------------------------------

// The program PID record of the tuner path's program on air, one heap block
// the caller frees (null when there is none). Its result (27 when none).
int32_t psip_agent_acquire_pids(SiProgramRecord** pids);
// The rating of the programme on air, one heap block the caller frees.
int32_t psip_agent_get_current_rating(int32_t path, TMW_RATING_INFO** rating);
// The current event as one heap block (record and texts), null when there
// is none.
int32_t psip_agent_get_event_info(int32_t path, TMW_EVENT_INFO** info);
// Two status values of the path's PSIP instance.
int32_t psip_agent_get_status(int32_t path, uint32_t* value1, uint32_t* value2);

// Ends the path's acquisition thread with the value; nothing when none runs.
int32_t psip_agent_stop(int32_t path, uint32_t value);
void psip_agent_swap_paths();
// Judges the path's programme by the broadcast's ratings and hands the
// verdict to the channel agent.
int32_t psip_agent_check_rating(int32_t path);

// ---- Parental ratings -------------------------------------------------------------------

// US TV ratings by age level 0..5 (children's levels 0..2) and content mask,
// movie ratings 0..8, Canadian levels (language 0 English, 1 French), and
// the unrated block. Setters store the tables and re-evaluate the paths;
// 0, or 2 for an index out of range or a null out.
int32_t psip_agent_set_us_tv_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade);
int32_t psip_agent_get_us_tv_rating(uint32_t level, uint32_t mask, int32_t* blocked);
int32_t psip_agent_set_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade);
int32_t psip_agent_get_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t* blocked);
int32_t psip_agent_set_us_movie_rating(uint32_t level, int32_t value, int32_t cascade);
int32_t psip_agent_get_us_movie_rating(uint32_t level, int32_t* value);
int32_t psip_agent_set_canada_level(uint32_t language, uint32_t level, int32_t value, int32_t cascade);
int32_t psip_agent_get_canada_level(uint32_t language, uint32_t level, int32_t* value);
int32_t psip_agent_set_unrated_block(int32_t block);
int32_t psip_agent_get_unrated_block(int32_t* block);

// Packs the rating tables into settings item 45.
void psip_agent_save_ratings();
// Re-evaluates the rating of each path that shows a physical input (when
// the parental lock is on). 0.
int32_t psip_agent_apply_ratings();
// flag set: re-evaluates every physical-input path; else only the tuner
// path, while the parental lock is on.
void psip_agent_reapply_ratings(int32_t flag);

// ---- Rating region table ----------------------------------------------------------------

// Region 5 only (else 3); 12 without a table; 2 for an index out of range or
// a null out. Names and texts are NUL-terminated into buffers of 33
// (region), 21 (dimension), 9 (abbreviation) and 151 (level text) bytes.
inline constexpr uint32_t PSIP_RRT_REGION = 5;
inline constexpr uint32_t PSIP_RRT_REGION_NAME_BYTES = 33;
inline constexpr uint32_t PSIP_RRT_DIMENSION_NAME_BYTES = 21;
inline constexpr uint32_t PSIP_RRT_ABBREVIATION_BYTES = 9;
inline constexpr uint32_t PSIP_RRT_LEVEL_TEXT_BYTES = 151;
inline constexpr uint32_t PSIP_RRT_LANGUAGE_BYTES = 4;  // three letters and a NUL

int32_t psip_agent_get_rrt_info(uint32_t region, char* name, uint32_t* dimensions, uint32_t* version);
int32_t psip_agent_get_rrt_dimension(uint32_t region, uint32_t dimension, char* name, int32_t* graduated,
                                     uint32_t* levels);
int32_t psip_agent_get_rrt_level_text(uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation,
                                      char* text);
// Also 1 when the table could not be stored (see psip_agent_save_rrt).
int32_t psip_agent_set_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t block,
                                       int32_t cascade);
int32_t psip_agent_get_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t* block);
// The rating-text language ("eng" at first). 0, or 2 for a null text (or,
// setting, one longer than three letters).
int32_t psip_agent_set_rrt_language(const char* language);
int32_t psip_agent_get_rrt_language(char* language);
// Region 5: asks for the table again (other regions 5).
int32_t psip_agent_update_rrt(uint32_t region);
// Does nothing. 0.
int32_t psip_agent_rrt_stub(uint32_t value);

// ---- Rating tables, verdicts and the kept rating region table -------------------------------
// (QE/agents/agent_psip_ratings.cpp, QE/agents/agent_psip_rrt.cpp)

struct EDM_RATINGS;  // the ratings record: {transaction, channel, count, entries}

// The format marker (1 from start-up on). 0.
int32_t psip_agent_get_rating_marker(int32_t* marker);
// Writes a record with every block clear and the marker !flag.
void psip_agent_save_cleared(int32_t flag);
// As psip_agent_apply_ratings, whatever the format marker. 0.
int32_t psip_agent_apply_ratings_all();
// The read operations of the verdict and the caption agent: *blocked 1 when
// the entry of the level has a bit of the mask (a level out of range is not
// blocked). 0, or 2 for a null out.
int32_t psip_agent_is_us_tv_blocked(uint32_t level, uint32_t mask, int32_t* blocked);
int32_t psip_agent_is_us_tv_youth_blocked(uint32_t level, uint32_t mask, int32_t* blocked);
int32_t psip_agent_is_us_movie_blocked(uint32_t level, int32_t* blocked);
// *blocked := the verdict of the ratings record (none: a programme without
// ratings). 0, or 2 for a null out.
int32_t psip_agent_evaluate_ratings(const EDM_RATINGS* ratings, int32_t* blocked);
// Hands the verdict of the record to channel_agent_rating; without ratings
// the caption agent's extended-data rating decides.
int32_t psip_agent_apply_verdict(int32_t path, const EDM_RATINGS* ratings);
// Engine event 42 (the payload a ratings record, the length not read): a
// record of another transaction than the path's current one is dropped,
// else its verdict is applied; no record counts as a programme without
// ratings. The caller keeps the payload.
void psip_agent_ratings_updated(int32_t path, uint32_t length, const void* payload);
// *has := 1 when the programme on air carries at least one rating.
int32_t psip_agent_has_rating(int32_t path, int32_t* has);
// *blocked := the verdict over the programme on air's ratings.
int32_t psip_agent_is_blocked(int32_t path, int32_t* blocked);
// The parental-rating side of the agent's start: psip_agent_load_ratings
// and psip_agent_load_rrt.
void psip_agent_init_ratings();
// The tables cleared, then loaded from settings item 45; marker 1.
void psip_agent_load_ratings();

// The kept table's image (null when none) and its length.
const void* psip_agent_rrt_image(uint32_t* length);
// Re-links an image copied or read back: every pointer of the header, the
// arrays and the text records is moved to where its part now lies (the
// region name's record at byte 20 tells where the writer's copy was). 0, or
// 2 for an image whose parts do not lie inside its length (it must not be
// used then).
int32_t psip_rrt_relocate(void* image, uint32_t length);
// A re-linked copy of the image in a new block (null when memory or the
// image fails), freed with VyrCore_MemFree.
void* psip_rrt_copy(const void* image, uint32_t length);
// Carries the user's block flags of `old_image` over to `image`.
void psip_rrt_merge_blocks(void* image, const void* old_image);
// Engine event 45 (the payload a rating region table's image of `length`
// bytes, which the caller keeps): the table is taken unless it is of a lower
// region than the kept one (255 excepted), of region 2 or of the kept
// region and version; it is stored in file 7 and RATING_REGION_UPDATED is
// posted.
void psip_agent_rrt_updated(int32_t path, uint32_t length, const void* payload);
// Replaces the kept table by a copy of the image, re-evaluates the ratings
// and posts RATING_REGION_UPDATED (the region, 5 at most).
void psip_agent_post_rrt_updated(int32_t path, const void* image, uint32_t length);
// Writes the kept table to file 7 ({length, CRC-16, image}) and flushes it:
// 0; 1 when it was not written (an image larger than the file holds keeps
// the file's old table; a write failure); 12 without a table.
int32_t psip_agent_save_rrt();
// Start-up: the table of file 7 is kept when its CRC holds; file 8 is
// checked; a file whose CRC fails is emptied.
void psip_agent_load_rrt();

// ---- The engine's side ---------------------------------------------------------------

// Start-up and end; `handle` is the main path's application handle.
int32_t psip_agent_init(uint32_t handle);
int32_t psip_agent_terminate();
// Engine events 41 to 48 (and 47 after the caption agent).
int32_t psip_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// Row below the number of paths: the handle of the path's PSIP instance (0
// when none); the next rows: the instances in order; 0 beyond.
uint32_t psip_agent_get_handle(int32_t row);
// The mapper of the engine's handle lookup (rows as above for wanted
// modules 5, 6, 8 and 13). 0, or 4.
int32_t psip_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which);
// After a source change: the path uses PSIP instance 0 when it shows a
// tuner, none otherwise (the source agent's record of the path). 0.
int32_t psip_agent_set_input_path(const PathSource& source);
// The configuration step of a digital tuner source: does nothing. 0.
int32_t psip_agent_stub();
// Rating tables and the unrated flag cleared, format marker 1, saved.
void psip_agent_reset_ratings();
// Drops the kept rating region table and empties its file.
void psip_agent_clear_rrt();

// ---- What the channel agent asks of the PSIP agent ---------------------------------------

// Hands the channel the channel map confirmed (with a newly learnt program
// number) to the PSIP service, unless the agent is stopped on the path.
int32_t psip_agent_set_current_channel(int32_t path, uint32_t transaction, int32_t major, int32_t minor);
// Re-evaluates the rating of the path's programme on air; the verdict
// reaches channel_agent_rating.
int32_t psip_agent_check_rating(int32_t path);
// 1 while an emergency alert is shown on the path.
int32_t psip_agent_alert_active(int32_t path);

// ---- Standby, the CableCARD, the alerts and the path's broadcast data ------------------

// Standby (non-zero) or wake-up of every PSIP instance and path; waking
// runs a rescan or re-tune that an in-band/out-of-band switch left pending.
int32_t psip_agent_standby(int32_t enable);
// Tells every PSIP instance whether a CableCARD is present (settings item 21).
int32_t psip_agent_pod_inserted();
// Posts EMERGENCY_ALERT with the four-byte value to the path's window.
void psip_agent_post_emergency_alert(int32_t path, uint32_t value);
// The CA-descriptor flag of the tuner path's program. 0, 14 for a null out.
int32_t psip_agent_get_ca_present(int32_t path, uint32_t* present);
// The path's caption services as the last event 47 listed them (entries of
// 24 bytes, at most 32; table may be null). 0, 14 for a null count.
inline constexpr uint32_t PSIP_CC_SERVICE_BYTES = 24;
inline constexpr uint32_t PSIP_CC_SERVICES = 32;
int32_t psip_agent_get_cc_services(int32_t path, uint8_t* table, uint32_t* count);
// The tuner path's rescan-pending flag, which is cleared. 0, 14 for a null out.
int32_t psip_agent_take_rescan_flag(int32_t* flag);
// The broadcast time the path last received. 0, 14 for a bad path or null out.
int32_t psip_agent_get_system_time(int32_t path, TMW_SYSTEM_TIME* time);

// Host: alerts counted on the path, the waits for an alert's time begun,
// the running flag, and the event the alert thread waits its time on.
uint32_t psip_agent_HostAlertCount(int32_t path);
uint32_t psip_agent_HostAlertWaits(int32_t path);
int32_t psip_agent_HostAlertRunning(int32_t path);
uint32_t psip_agent_HostAlertWakeEvent(int32_t path);

// ---- The same operations under the names the middleware API uses ----------------------

inline int32_t psip_agent_set_us_tv_child_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade) {
  return psip_agent_set_us_tv_youth_rating(level, mask, block, cascade);
}
inline int32_t psip_agent_get_us_tv_child_rating(uint32_t level, uint32_t mask, int32_t* blocked) {
  return psip_agent_get_us_tv_youth_rating(level, mask, blocked);
}
inline int32_t psip_agent_recheck_ratings() { return psip_agent_apply_ratings(); }
inline void psip_agent_reset_rrt(int32_t flag) { psip_agent_reapply_ratings(flag); }
