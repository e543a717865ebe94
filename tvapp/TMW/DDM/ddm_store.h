// Inside the media database: the list slots that the store operations
// (ddm_api.cpp) and the order, walk and shuffle operations (ddm_order.cpp)
// share, and the database's lock.
#pragma once

#include <array>
#include <mutex>

#include "tvapp/TMW/DDM/ddm_api.h"

namespace ddm {

inline constexpr int kSlots = 9;  // list types 0..5, the two directory lists, the media table
inline constexpr int kMediaSlot = 8;

struct Slot {
  DdmList* list = nullptr;
  std::array<void*, kDdmIndexSize> index{};  // stored copies in the current order
  int32_t used = 0;                          // filled index positions
  int32_t cursor = 0;                        // position of the last entry found by id
  int16_t* shuffle = nullptr;                // index positions, -1 an empty entry
  int32_t shuffle_size = 0;                  // entries allocated
  int32_t shuffle_count = 0;                 // live entries
  int32_t shuffle_cursor = 0;                // next entry to return
};

// Every operation holds it for its whole run (recursive: operations call each other).
std::recursive_mutex& lock();
Slot& slot(int n);
// The slot of a photo list (types 0, 1) or an MP3 list (3, 4); null (after
// the message for a type that names no list) otherwise.
Slot* photo_slot(int32_t type);
Slot* mp3_slot(int32_t type);
// The index position of the id (cursor first), -1 when absent.
int32_t find_position(Slot& s, int32_t id);

inline void* record_at(const Slot& s, int32_t position) { return ddm_stored_record(s.index[position]); }
inline int32_t key_at(const Slot& s, int32_t position) { return ddm_stored_key(s.index[position]); }

}  // namespace ddm
