// The media database's tests share a database started afresh for every
// test and after it, and records with heap paths as the scan makes
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tvapp/TMW/DDM/ddm_api.h"

namespace ddmtest {

class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DDM_Initialize(&module_word_), 0);
    DDM_ClearCopyIds(DDM_LIST_SLIDESHOW);
    DDM_ClearCopyIds(DDM_LIST_PLAYLIST);
  }
  // Starting the database again frees what the test left in it.
  void TearDown() override { DDM_Initialize(&module_word_); }
  int32_t module_word_ = 0;
};

// A date of the local calendar (day of the month 1..31).
inline struct tm date(int year, int month, int day, int hour = 12) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return t;
}

inline DdmPhotoRecord photo(const std::string& path, struct tm when = date(2020, 1, 1)) {
  DdmPhotoRecord r{};
  r.path = ::strdup(path.c_str());
  r.date = when;
  r.linked_id = -1;
  return r;
}

inline DdmMp3Record mp3(const std::string& path, const char* artist = "", const char* album = "",
                        const char* title = "", int32_t track = 0, struct tm when = date(2020, 1, 1)) {
  DdmMp3Record r{};
  r.path = ::strdup(path.c_str());
  std::strncpy(r.artist, artist, sizeof r.artist - 1);
  std::strncpy(r.album, album, sizeof r.album - 1);
  std::strncpy(r.title, title, sizeof r.title - 1);
  r.track = track;
  r.date = when;
  r.linked_id = -1;
  return r;
}

inline DdmDirRecord dir(const std::string& name, struct tm when = date(2020, 1, 1)) {
  DdmDirRecord r{};
  r.name = ::strdup(name.c_str());
  r.date = when;
  return r;
}

// The keys of a list's index array in order (list type or directory slot).
inline std::vector<int32_t> order_of(int32_t slot) {
  std::vector<int32_t> keys(kDdmIndexSize);
  keys.resize(static_cast<size_t>(ddm_index_keys(slot, keys.data(), kDdmIndexSize)));
  return keys;
}

inline std::vector<int16_t> shuffle_of(int32_t type, int32_t* count = nullptr, int32_t* cursor = nullptr) {
  std::vector<int16_t> e(kDdmIndexSize);
  e.resize(static_cast<size_t>(ddm_shuffle_entries(type, e.data(), kDdmIndexSize, count, cursor)));
  return e;
}

}  // namespace ddmtest
