// The PSIP agent's parental rating tables: the user's blocks of the US TV,
// US TV children's, US movie and Canadian ratings and of unrated
// programmes, their cascade rules, their record in settings item 45, and
// the verdict over the ratings the broadcast carries for the programme on
// air (downloadable regions through the kept rating region table).
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr uint32_t kItemRatings = 45;
constexpr uint32_t kTvLevels = 6, kYouthLevels = 3, kMovieLevels = 9, kEnglishLevels = 7, kFrenchLevels = 6;
// Flags sit one to a nibble: bit 4 * n belongs to rating dimension n, and bit 0 to the rating
// itself. The TV mask thus covers dimensions 0 to 4 and the youth mask dimensions 0 and 6 (bit
// 24). The verdict builds its flags by the same shift, so masks and shift must change together.
constexpr uint32_t kTvMask = 0x11111, kYouthMask = 0x1000001;
constexpr uint32_t kFlagRating = 0x1, kFlagDialogue = 0x10, kFlagLanguage = 0x100;

// TV and youth entries are flag words, the other entries are 0 or 1. The defaults mean nothing is
// blocked; loading and resetting both start from them.
struct Tables {
  uint32_t marker = 1;
  uint32_t tv[kTvLevels] = {};
  uint32_t youth[kYouthLevels] = {};
  uint32_t movie[kMovieLevels] = {};
  uint32_t english[kEnglishLevels] = {};
  uint32_t french[kFrenchLevels] = {};
  uint32_t unrated = 0;
};
// Working copy behind the setters, getters and verdicts. A setter changes it, stores the whole of
// it as item 45 and then has the paths judged again; verdicts read this copy and not the stored
// item.
Tables g_tables;

// Settings item 45 as stored.
struct StoredRatings {
  // Loading does not read this word back: the marker in memory becomes 1 whatever was stored.
  uint32_t marker;
  uint32_t tv[kTvLevels];
  uint32_t youth[kYouthLevels];
  uint32_t movie_bits;
  uint32_t english_bits;
  uint32_t french_bits;
  uint32_t unrated;
  // Stays zero in the records written here, since they are value-initialised before they are
  // filled.
  uint32_t unused[18];
};
// The settings agent gets a bare pointer without a length, so size and offsets have to stay as
// they are. The 32 words are 1 + 6 + 3 + 4 + 18; youth follows 7 words (byte 28), movie_bits 10
// (byte 40) and unrated 13 (byte 52).
static_assert(sizeof(StoredRatings) == 128 && offsetof(StoredRatings, youth) == 28 &&
              offsetof(StoredRatings, movie_bits) == 40 && offsetof(StoredRatings, unrated) == 52);

// Entry i becomes bit i, and any nonzero entry counts as set. Movie entries 1 and 8 give 0x102.
uint32_t to_bits(const uint32_t* entries, uint32_t count) {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i]) bits |= 1u << i;
  }
  return bits;
}
// Reverse of to_bits: 0x21 over six entries sets 0 and 5. Stored bits at or above count are
// ignored.
void from_bits(uint32_t bits, uint32_t* entries, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) entries[i] = (bits >> i) & 1u;
}

void write_record(const StoredRatings& r) { nvs_agent_set_item(0, kItemRatings, &r); }

void report(int32_t result, int32_t line, const char* text) {
  qe_report_error(result, qe_app_handle(0), "agent_psip", line, text);
}

// Re-evaluates the physical-input paths while the parental lock is on.
void apply_to_paths(bool need_marker) {
  // Starts as off, so a lock mode that is not filled in leads to no re-check. Path 0's mode stands
  // for all paths.
  int32_t lock = 0;
  channel_agent_get_lock_mode(0, &lock);
  if (lock != 1 || (need_marker && g_tables.marker != 1)) return;
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (source_agent_is_tuner_source(path)) channel_agent_recheck_rating(path);
  }
}

// Runs last in every setter, after the arguments were accepted; a call answered with 2 neither
// writes the item nor re-checks a path.
void changed() {
  psip_agent_save_ratings();
  psip_agent_apply_ratings();
}

// Language 0 is English and 1 French, the same numbers as the dimensions of region 2. Anything out
// of range reads as not blocked, so the verdict can pass broadcast values straight in.
uint32_t canadian(uint32_t language, uint32_t level) {
  if (language == 0) return level < kEnglishLevels ? g_tables.english[level] : 0;
  if (language == 1) return level < kFrenchLevels ? g_tables.french[level] : 0;
  return 0;
}

// The downloadable table's block flag of a level (0 outside the table).
uint32_t rrt_blocked(uint32_t dimension, uint32_t level) {
  uint32_t length = 0;
  const auto* h = static_cast<const SiRrtHeader*>(psip_agent_rrt_image(&length));
  // Dimension and level come from the broadcast, so both are checked before they index the table.
  // Level 0 never blocks, even when the table describes it.
  if (!h || dimension >= h->dimensions) return 0;
  const auto* d = static_cast<const SiRrtDimension*>(h->dimension) + dimension;
  if (level == 0 || level >= d->values) return 0;
  return static_cast<const SiRrtValue*>(d->value)[level].blocked;
}

// The text of a record in the rating-text language into a buffer.
void text_of(const void* record, char* out, uint32_t size) {
  // Terminated first so that a missing record yields an empty string, and again at the last byte
  // afterwards, so a text that fills the buffer is cut there.
  out[0] = '\0';
  if (!record) return;
  char language[PSIP_RRT_LANGUAGE_BYTES] = {};
  psip_agent_get_rrt_language(language);
  uint32_t length = size;
  char taken[4] = {};
  Ace_MssGetString(static_cast<const ACE_MSS*>(record), language, out, &length, taken);
  out[size - 1] = '\0';
}

}  // namespace

// ---- Setting and reading the blocks -------------------------------------------------------

int32_t psip_agent_set_us_tv_rating(uint32_t level, uint32_t content, int32_t block, int32_t cascade) {
  // A cascade block runs from the level up to entry 5, a cascade unblock from entry 2 up to the
  // level. Blocking level 3 with all flags on empty tables leaves 0, 0, 0, 0x11111, 0x11111,
  // 0x11101.
  if (level >= kTvLevels) return 2;
  tmw_console("###################AGE:%0x, CONTENT: %0x\n", level, content);
  const uint32_t m = content & kTvMask;
  uint32_t first = level, last = level;
  if (cascade && block) {
    last = kTvLevels - 1;
  } else if (cascade) {
    first = 2;  // none when the level is below 2
  }
  bool language = false;
  for (uint32_t i = first; i <= last && i < kTvLevels; ++i) {
    if (block) {
      g_tables.tv[i] |= m;
    } else {
      g_tables.tv[i] &= ~m;
    }
  }
  // Clears the flag even if it was set before the call. A block without cascade does not come
  // here, so entry 5 can still hold it that way.
  if (cascade && block) g_tables.tv[kTvLevels - 1] &= ~kFlagDialogue;  // TV-MA carries no D
  // Looks at the touched entries after the change, not at the mask passed in: blocking another
  // flag on an entry that already has L hides expletives too, and an unblock shows them only if no
  // touched entry keeps L.
  for (uint32_t i = first; i <= last && i < kTvLevels; ++i) language |= (g_tables.tv[i] & kFlagLanguage) != 0;
  if (block && language) cc_agent_show_expletives(0);
  if (!block && !language) cc_agent_show_expletives(1);
  changed();
  return 0;
}

int32_t psip_agent_get_us_tv_rating(uint32_t level, uint32_t mask, int32_t* blocked) {
  if (level >= kTvLevels || !blocked) return 2;
  *blocked = (g_tables.tv[level] & mask) ? 1 : 0;
  return 0;
}

// The mask is cut to bits 0 and 24, so 0xFFFFFFFF stores 0x1000001. A cascade touches one further
// entry, not a range.
int32_t psip_agent_set_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade) {
  if (level >= kYouthLevels) return 2;
  const uint32_t m = mask & kYouthMask;
  auto apply = [&](uint32_t i) {
    if (block) {
      g_tables.youth[i] |= m;
    } else {
      g_tables.youth[i] &= ~m;
    }
  };
  apply(level);
  if (cascade) apply(block ? 2 : 1);  // TV-Y7 follows a block, TV-Y an unblock
  changed();
  return 0;
}

int32_t psip_agent_get_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t* blocked) {
  if (level >= kYouthLevels || !blocked) return 2;
  *blocked = (g_tables.youth[level] & mask) ? 1 : 0;
  return 0;
}

int32_t psip_agent_set_us_movie_rating(uint32_t level, int32_t value, int32_t cascade) {
  if (level >= kMovieLevels) return 2;
  if (!cascade) {
    g_tables.movie[level] = value ? 1 : 0;
  } else if (value) {
    // From level 5 this sets 5, 6 and 7. From level 8 the loop does not run and the table stays as
    // it was.
    for (uint32_t i = level; i <= 7; ++i) g_tables.movie[i] = 1;  // never Not Rated
  } else {
    // Entries 0 and 1 are left alone: an unblock from level 4 clears 2, 3 and 4.
    for (uint32_t i = 2; i <= level; ++i) g_tables.movie[i] = 0;
  }
  changed();
  return 0;
}

int32_t psip_agent_get_us_movie_rating(uint32_t level, int32_t* value) {
  if (level >= kMovieLevels || !value) return 2;
  *value = static_cast<int32_t>(g_tables.movie[level]);
  return 0;
}

int32_t psip_agent_set_canada_level(uint32_t language, uint32_t level, int32_t value, int32_t cascade) {
  uint32_t* table = language == 0 ? g_tables.english : language == 1 ? g_tables.french : nullptr;
  const uint32_t levels = language == 0 ? kEnglishLevels : kFrenchLevels;
  // The null table is what rejects languages above 1, for which levels holds the French count.
  if (!table || level >= levels) return 2;
  if (!cascade) {
    table[level] = value ? 1 : 0;
  } else if (value) {
    // French level 4 sets 4 and 5. Unlike the movie table there is no entry kept out of the
    // cascade, in either direction.
    for (uint32_t i = level; i < levels; ++i) table[i] = 1;
  } else {
    for (uint32_t i = 0; i <= level; ++i) table[i] = 0;
  }
  changed();
  return 0;
}

int32_t psip_agent_get_canada_level(uint32_t language, uint32_t level, int32_t* value) {
  if (language > 1 || !value || (language == 1 && level >= kFrenchLevels)) return 2;
  // An English level out of range has its own answer, while the same mistake in French gives 2;
  // callers can tell them apart.
  if (language == 0 && level >= kEnglishLevels) return -65535;
  *value = static_cast<int32_t>(canadian(language, level));
  return 0;
}

int32_t psip_agent_set_unrated_block(int32_t block) {
  g_tables.unrated = block ? 1 : 0;
  // Overwrites the entry rather than merging flags, so single blocks chosen earlier for it are
  // lost. The same holds for the movie and Canadian entries below, both when setting and when
  // clearing.
  g_tables.tv[1] = block ? kTvMask : 0;
  g_tables.movie[1] = g_tables.movie[8] = g_tables.unrated;
  g_tables.english[0] = g_tables.french[0] = g_tables.unrated;
  changed();
  return 0;
}

int32_t psip_agent_get_unrated_block(int32_t* block) {
  if (block) *block = static_cast<int32_t>(g_tables.unrated);
  return 0;
}

int32_t psip_agent_get_rating_marker(int32_t* marker) {
  if (marker) *marker = static_cast<int32_t>(g_tables.marker);
  return 0;
}

// Differs from psip_agent_get_us_tv_rating in the range check: a level outside the table succeeds
// with not blocked instead of answering 2. The youth and movie queries below do the same.
int32_t psip_agent_is_us_tv_blocked(uint32_t level, uint32_t mask, int32_t* blocked) {
  if (!blocked) return 2;
  *blocked = level < kTvLevels && (g_tables.tv[level] & mask) ? 1 : 0;
  return 0;
}
int32_t psip_agent_is_us_tv_youth_blocked(uint32_t level, uint32_t mask, int32_t* blocked) {
  if (!blocked) return 2;
  *blocked = level < kYouthLevels && (g_tables.youth[level] & mask) ? 1 : 0;
  return 0;
}
int32_t psip_agent_is_us_movie_blocked(uint32_t level, int32_t* blocked) {
  if (!blocked) return 2;
  *blocked = level < kMovieLevels && g_tables.movie[level] ? 1 : 0;
  return 0;
}

// ---- The stored record ---------------------------------------------------------------------

void psip_agent_save_ratings() {
  // Zeroed first so the unused words are stored as 0. TV and youth entries go out as whole words
  // because they carry several flags; the 0-or-1 tables are packed into one word each.
  StoredRatings r{};
  r.marker = g_tables.marker;
  std::memcpy(r.tv, g_tables.tv, sizeof r.tv);
  std::memcpy(r.youth, g_tables.youth, sizeof r.youth);
  r.movie_bits = to_bits(g_tables.movie, kMovieLevels);
  r.english_bits = to_bits(g_tables.english, kEnglishLevels);
  r.french_bits = to_bits(g_tables.french, kFrenchLevels);
  r.unrated = g_tables.unrated;
  tmw_console("Childrens Ratings :\n=================================");
  write_record(r);
}

// Stores the cleared tables but does not re-check any path; that is left to the caller.
void psip_agent_reset_ratings() {
  g_tables = Tables{};
  psip_agent_save_ratings();
}

// Touches only the stored item. The tables in memory keep their blocks, and the next setter's save
// writes them back over this record.
void psip_agent_save_cleared(int32_t flag) {
  StoredRatings r{};
  r.marker = flag ? 0 : 1;
  write_record(r);
}

void psip_agent_init_ratings() {
  psip_agent_load_ratings();
  psip_agent_load_rrt();
}

void psip_agent_load_ratings() {
  // Cleared before the read, so a failed read leaves nothing blocked instead of keeping old
  // entries.
  g_tables = Tables{};
  StoredRatings r{};
  if (nvs_agent_get_item(0, kItemRatings, &r) == 0) {
    std::memcpy(g_tables.tv, r.tv, sizeof r.tv);
    std::memcpy(g_tables.youth, r.youth, sizeof r.youth);
    from_bits(r.movie_bits, g_tables.movie, kMovieLevels);
    from_bits(r.english_bits, g_tables.english, kEnglishLevels);
    from_bits(r.french_bits, g_tables.french, kFrenchLevels);
    g_tables.unrated = r.unrated ? 1 : 0;
  }
  g_tables.marker = 1;
}

// ---- Re-evaluation -------------------------------------------------------------------------

int32_t psip_agent_apply_ratings() {
  apply_to_paths(true);
  return 0;
}

int32_t psip_agent_apply_ratings_all() {
  apply_to_paths(false);
  return 0;
}

// A nonzero flag re-checks every path that source_agent_is_tuner_source accepts. Zero re-checks
// just the first path that tmw_is_tuner_path accepts and stops there. Both need the lock on, and
// neither looks at the marker.
void psip_agent_reapply_ratings(int32_t flag) {
  if (flag) {
    psip_agent_apply_ratings_all();
    return;
  }
  int32_t lock = 0;
  channel_agent_get_lock_mode(0, &lock);
  if (lock != 1) return;
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    if (tmw_is_tuner_path(path)) {
      channel_agent_recheck_rating(path);
      return;
    }
  }
}

// ---- The verdict ---------------------------------------------------------------------------

int32_t psip_agent_evaluate_ratings(const EDM_RATINGS* ratings, int32_t* out) {
  if (!out) return 2;
  *out = 0;
  // Only a record without entries counts as unrated. One with entries solely in ignored regions,
  // such as 3 and 4, goes through the loop and ends as not blocked.
  if (!ratings || ratings->count == 0 || !ratings->entries) {
    *out = g_tables.unrated ? 1 : 0;
    return 0;
  }
  bool blocked = false, base_verdict = false, content = false;
  // Content entries are tested against the latest base rating, so the order of entries matters.
  // Before any base entry this is TV entry 0.
  uint32_t base_dimension = 0, base_level = 0;
  auto entry_of = [](uint32_t dimension, uint32_t level) -> uint32_t {
    if (dimension == 0) return level < kTvLevels ? g_tables.tv[level] : 0;
    if (dimension == 5) return level < kYouthLevels ? g_tables.youth[level] : 0;
    return 0;
  };
  for (uint32_t i = 0; i < ratings->count; ++i) {
    const EDM_RATING& r = ratings->entries[i];
    if (r.region == 1) {
      switch (r.dimension) {
        case 0:
        case 5:
          base_dimension = r.dimension;
          base_level = r.value;
          base_verdict = (entry_of(r.dimension, r.value) & kFlagRating) != 0;
          break;
        case 7:
          base_dimension = 7;
          base_level = r.value;
          base_verdict = r.value < kMovieLevels && g_tables.movie[r.value];
          break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
          // A content entry withdraws the verdict of the base rating, leaving its own flag to
          // decide. With only bit 0 blocked at TV level 3, that rating alone is blocked, but
          // followed by dimension 1 it is not.
          base_verdict = false;
          if (r.value < 16) {
            // Value 1 in dimension 4 becomes 0x10000 and in dimension 6 0x1000000, matching the
            // table flags. Once set, content stays set, whatever entries follow. After a movie
            // base entry_of gives 0, so nothing matches.
            content |= (entry_of(base_dimension, base_level) & (r.value << (4 * r.dimension))) != 0;
          }
          break;
        default: break;
      }
    } else if (r.region == 2) {
      // Canadian and downloadable blocks add up: one blocked entry suffices and no later entry
      // takes it back.
      blocked |= r.dimension <= 1 && canadian(r.dimension, r.value);
    } else if (r.region >= 5) {
      blocked |= rrt_blocked(r.dimension, r.value) != 0;
    }
  }
  *out = blocked || base_verdict || content ? 1 : 0;
  return 0;
}

int32_t psip_agent_apply_verdict(int32_t path, const EDM_RATINGS* ratings) {
  // Programmes without ratings go to the caption agent's check here, not to the unrated flag that
  // psip_agent_evaluate_ratings would use.
  if (!ratings || ratings->count == 0) return cc_agent_check_rating(path);
  int32_t blocked = 0;
  psip_agent_evaluate_ratings(ratings, &blocked);
  // The channel agent takes the opposite sense: 1 for allowed, 0 for blocked.
  return channel_agent_rating(path, blocked ? 0 : 1);
}

namespace {
int32_t judge_if_current(int32_t path, const EDM_RATINGS* ratings) {
  // Drops a record left from another tune, which would otherwise judge the new channel. A null
  // record has no transaction to compare and goes on to the caption agent.
  if (ratings && ratings->transaction != qe_get_current_transaction_id(path)) return 0;
  return psip_agent_apply_verdict(path, ratings);
}
}  // namespace

// The payload is only read; it is not freed here.
void psip_agent_ratings_updated(int32_t path, uint32_t, const void* payload) {
  judge_if_current(path, static_cast<const EDM_RATINGS*>(payload));
}

namespace {
// The ratings of the programme on air: 0 and the record (the caller frees it).
int32_t current_ratings(int32_t path, EDM_RATINGS** out, int32_t line) {
  // On failure a record that was handed out all the same is freed here and out stays untouched.
  // Success may still give a null record, which callers have to expect. The line is the caller's,
  // so the report points there.
  uint8_t count = 0;
  void* record = nullptr;
  const int32_t r = PSIP_GetEventRatings(psip_agent_get_handle(path), &count, &record);
  if (r != 0) {
    report(r, line, "PSIP_GetEventRatings( handle, &count, &ratings )");
    if (record) VyrCore_MemFree(record);
    return r;
  }
  *out = static_cast<EDM_RATINGS*>(record);
  return 0;
}
}  // namespace

int32_t psip_agent_check_rating(int32_t path) {
  EDM_RATINGS* ratings = nullptr;
  const int32_t r = current_ratings(path, &ratings, __LINE__);
  if (r != 0) return r;
  const int32_t result = judge_if_current(path, ratings);
  if (ratings) VyrCore_MemFree(ratings);
  return result;
}

int32_t psip_agent_has_rating(int32_t path, int32_t* has) {
  // Set before the query so that a failed one still leaves a defined answer.
  if (has) *has = 0;
  EDM_RATINGS* ratings = nullptr;
  const int32_t r = current_ratings(path, &ratings, __LINE__);
  if (r != 0) return r;
  if (has) *has = ratings && ratings->count > 0 ? 1 : 0;
  if (ratings) VyrCore_MemFree(ratings);
  return 0;
}

// Asks the tables directly: the transaction is not compared, the channel agent is not told, and a
// programme without ratings is answered by the unrated flag.
int32_t psip_agent_is_blocked(int32_t path, int32_t* blocked) {
  if (blocked) *blocked = 0;
  EDM_RATINGS* ratings = nullptr;
  const int32_t r = current_ratings(path, &ratings, __LINE__);
  if (r != 0) return r;
  if (ratings) {
    CmChannelKey key{};
    channel_agent_get_current_channel(path, &key);
    ratings->major = key.major;
    ratings->minor = key.minor;
  }
  psip_agent_evaluate_ratings(ratings, blocked);
  if (ratings) VyrCore_MemFree(ratings);
  return 0;
}

// ---- The API's rating record -----------------------------------------------------------------

int32_t psip_agent_get_current_rating(int32_t path, TMW_RATING_INFO** out) {
  if (!out) return 14;
  *out = nullptr;
  EDM_RATINGS* ratings = nullptr;
  const int32_t r = current_ratings(path, &ratings, __LINE__);
  if (r != 0) return r;
  uint32_t length = 0;
  const auto* h = static_cast<const SiRrtHeader*>(psip_agent_rrt_image(&length));
  // Guards both passes below and is false without a table, so h is not dereferenced then. Counting
  // and filling must use the same test, or next would run past the allocated entries.
  auto inside_table = [&](const EDM_RATING& e) {
    if (!h || e.dimension >= h->dimensions) return false;
    const auto* d = static_cast<const SiRrtDimension*>(h->dimension) + e.dimension;
    return e.value < d->values;
  };
  const uint32_t n = ratings && ratings->entries ? ratings->count : 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (ratings->entries[i].region >= 5 && inside_table(ratings->entries[i])) ++count;
  }
  // Header and entries share one block, so the caller releases everything with a single
  // VyrCore_MemFree.
  const uint32_t size = sizeof(TMW_RATING_INFO) + count * sizeof(TMW_RATING_ENTRY);
  auto* info = static_cast<TMW_RATING_INFO*>(VyrCore_MemAlloc(size));
  if (!info) {
    if (ratings) VyrCore_MemFree(ratings);
    return 6;
  }
  std::memset(info, 0, size);
  info->count = count;
  info->entries = count ? reinterpret_cast<TMW_RATING_ENTRY*>(info + 1) : nullptr;
  uint32_t next = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const EDM_RATING& e = ratings->entries[i];
    if (e.region == 1 && e.dimension < 8) {
      // Dimension 0 lands in the top nibble. Value 4 in dimension 0 with 1 in dimensions 2 and 4
      // gives 0x40000000 | 0x100000 | 0x1000 = 0x40101000.
      info->rating1 |= (e.value & 0xF) << (4 * (7 - e.dimension));
    } else if (e.region == 2 && e.dimension < 8) {
      const uint32_t other = e.dimension == 0 ? 1 : 0;
      // The language without a rating reads 0xF: French 3 gives 0x3F, English 3 gives 0xF3.
      // Without any region 2 entry the word stays 0.
      info->rating2 = (e.value & 0xF) << (4 * e.dimension) | 0xFu << (4 * other);
    } else if (e.region >= 5 && inside_table(e)) {
      TMW_RATING_ENTRY& out_entry = info->entries[next++];
      const auto* d = static_cast<const SiRrtDimension*>(h->dimension) + e.dimension;
      const auto* v = static_cast<const SiRrtValue*>(d->value) + e.value;
      out_entry.dimension = static_cast<int32_t>(e.dimension);
      out_entry.value = static_cast<int32_t>(e.value);
      text_of(d->name, out_entry.dimensionName, sizeof out_entry.dimensionName);
      text_of(v->full, out_entry.levelText, sizeof out_entry.levelText);
      text_of(v->abbreviated, out_entry.levelAbbreviation, sizeof out_entry.levelAbbreviation);
    }
  }
  if (ratings) VyrCore_MemFree(ratings);
  *out = info;
  return 0;
}
