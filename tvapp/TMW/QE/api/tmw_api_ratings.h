// The middleware API's parental controls: the US TV (age and children's),
// US movie and Canadian rating tables, the unrated block, the levels of the
// downloaded rating region table, channel and front-panel locks and the
// parental-lock mode. The PSIP agent keeps the tables and their rules; the
// entries test the set's state and the arguments. Results are the API's
// (tmw_api.h) and 12: no rating region table has been received.
#pragma once

#include <cstdint>

inline constexpr int32_t TMW_NO_RATING_TABLE = 12;
// Settings item of the parental-lock mode: 0 off, 1 on from the next
// wake-up, 2 on.
inline constexpr uint32_t TMW_ITEM_LOCK_MODE = 41;

// Age 0..5 (none, TV-None, TV-G, TV-PG, TV-14, TV-MA); masks of 0x11111.
int32_t TMW_SetUsTvAgeRating(uint32_t age, uint32_t content_mask, int32_t block, int32_t cascade);
int32_t TMW_GetUsTvAgeRating(uint32_t age, uint32_t mask, int32_t* blocked);
// Index 0..2 (none, TV-Y, TV-Y7); masks of 0x1000001.
int32_t TMW_SetUsTvChildRating(uint32_t index, uint32_t content_mask, int32_t block, int32_t cascade);
int32_t TMW_GetUsTvChildRating(uint32_t index, uint32_t mask, int32_t* blocked);
// Index 0..8 (none, not applicable, G, PG, PG-13, R, NC-17, X, not rated).
int32_t TMW_SetUsMovieRating(uint32_t index, int32_t value, int32_t cascade);
int32_t TMW_GetUsMovieRating(uint32_t index, int32_t* value);
// System 0 English (levels 0..6), 1 French (0..5).
int32_t TMW_SetCanadaLevel(uint32_t system, uint32_t level, int32_t value, int32_t cascade);
int32_t TMW_GetCanadaLevel(uint32_t system, uint32_t level, int32_t* value);
int32_t TMW_SetUnratedBlock(int32_t block);
int32_t TMW_GetUnratedBlock(int32_t* block);

// The rating-text language: three letters (a longer text is cut to its
// first three) and a NUL.
int32_t TMW_SetRrtLanguage(const char* language);
int32_t TMW_GetRrtLanguage(char* language);
// Region 5 only (else 3). Name buffers of 33 (region) and 21 (dimension)
// bytes, 9 (abbreviation) and 151 (text); API level n is the table's value
// n + 1.
int32_t TMW_GetRrtInfo(uint32_t region, char* name, uint32_t* dimension_count);
int32_t TMW_GetRrtInfoEx(uint32_t region, char* name, uint32_t* dimension_count, uint32_t* word);
int32_t TMW_GetRrtDimensionInfo(uint32_t region, uint32_t dimension, char* name, int32_t* graduated_scale,
                                uint32_t* level_count);
int32_t TMW_GetRatingLevelInfo(uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation, char* text);
// 1 when the changed table could not be saved to its file.
int32_t TMW_SetRrtLevelBlock(uint32_t region, uint32_t dimension, uint32_t level, int32_t block, int32_t cascade);
int32_t TMW_GetRatingLevel(uint32_t region, uint32_t dimension, uint32_t level, int32_t* blocked);

int32_t TMW_SetChannelLock(int32_t major, int32_t minor, int32_t lock);
int32_t TMW_GetChannelLock(int32_t major, int32_t minor, int32_t* lock);
// 3 while the front-panel lock is not permitted.
int32_t TMW_SetFrontPanelLock(uint32_t lock);
int32_t TMW_GetFrontPanelLock(uint32_t* lock);
int32_t TMW_SetLockMode(uint32_t mode);  // 0..2
int32_t TMW_GetLockMode(uint32_t* mode);
