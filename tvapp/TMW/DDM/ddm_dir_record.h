// The media database's directory record: one directory of the photo or the
// music directory list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

struct DdmDirRecord {
  int32_t id;
  char* name;      // the directory's entry name, not its path (heap string owned by the record)
  struct tm date;  // local time of the directory's status change
};
static_assert(sizeof(struct tm) == 44, "the C library's calendar time of the ILP32 target");
static_assert(offsetof(DdmDirRecord, name) == 4);
static_assert(offsetof(DdmDirRecord, date) == 8);
static_assert(sizeof(DdmDirRecord) == 52);
