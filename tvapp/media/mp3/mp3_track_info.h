// The media database's record of one music file. The media manager owns the
// records; it fills the entry id, the path and the file size, the tag reader
// (mp3_GetTag) fills the tag fields in place, and the player copies the
// record of the track it plays. The same record is the media database's MP3
// record, hence its second name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

inline constexpr int kMp3TextBytes = 128;  // 127 characters and a terminator

struct Mp3TrackInfo {
  int32_t id;               // 0..2999 the MP3 list, 3000 and up a play-list copy
  char* path;               // the file's full path, NUL-terminated (owned by the record)
  uint32_t size;            // file size in bytes
  uint32_t audio_start;     // file offset of the first byte after a leading tag
  uint32_t picture_offset;  // file offset of an embedded JPEG picture's data, 0 when none
  struct tm date;           // the file's status-change time (media manager)
  uint32_t duration;        // seconds
  char title[kMp3TextBytes];
  char album[kMp3TextBytes];
  char artist[kMp3TextBytes];
  int32_t year;
  int32_t track;
  uint32_t length_ms;     // the ID3v2 TLEN frame, 0 when none
  uint32_t bitrate;       // kbit/s x 1024 (bit/s x 1024 / 1000 after a Xing header)
  int32_t playlist_flag;  // media manager: 1 when the file is in the play list
  int32_t linked_id;      // media manager: the other list's entry, -1 when none
};
using DdmMp3Record = Mp3TrackInfo;

static_assert(sizeof(struct tm) == 44, "the C library's calendar time of the ILP32 target");
static_assert(offsetof(Mp3TrackInfo, path) == 4 && offsetof(Mp3TrackInfo, size) == 8);
static_assert(offsetof(Mp3TrackInfo, audio_start) == 12 && offsetof(Mp3TrackInfo, picture_offset) == 16);
static_assert(offsetof(Mp3TrackInfo, date) == 20 && offsetof(Mp3TrackInfo, duration) == 64);
static_assert(offsetof(Mp3TrackInfo, title) == 68 && offsetof(Mp3TrackInfo, album) == 196);
static_assert(offsetof(Mp3TrackInfo, artist) == 324 && offsetof(Mp3TrackInfo, year) == 452);
static_assert(offsetof(Mp3TrackInfo, track) == 456 && offsetof(Mp3TrackInfo, length_ms) == 460);
static_assert(offsetof(Mp3TrackInfo, bitrate) == 464 && offsetof(Mp3TrackInfo, playlist_flag) == 468);
static_assert(offsetof(Mp3TrackInfo, linked_id) == 472 && sizeof(Mp3TrackInfo) == 476);
