// A multiple string structure, compressed segments included, through the
// table engine's text parser into a text record (si_mss_parse_into), the
// record's copy (si_mss_copy) as the tables keep it, and the middleware's
// readers of the text (Ace_MssGetLength, Ace_MssGetString,
// tmw_mss_to_string).
//
// Input: {capacity, language, structure}: the capacity byte picks the
// record's room (the table handlers' rooms among others), the language
// byte the language the reader asks for; the record lives in a heap block
// of exactly that room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_mss.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// The rooms the parser is given: the text buffer's first 4096 bytes, the
// alert's 8192, an audio name's 512, and smaller ones down to none.
constexpr uint32_t kRooms[] = {4096, 8192, 512, 256, 100, 64, 24, 13, 12, 11, 4, 0};
constexpr const char* kLanguages[] = {"eng", "spa", "fra", "", "en"};

void read_text(const SiTextRecord* record, const char* language) {
  uint32_t length = 0;
  if (Ace_MssGetLength(record, language, &length) != 0) std::abort();
  // The whole text, then a buffer half as long that cuts it.
  for (uint32_t size : {length, length / 2}) {
    char* buffer = static_cast<char*>(std::malloc(size ? size : 1));
    char taken[4] = {};
    uint32_t n = size;
    Ace_MssGetString(record, language, buffer, &n, taken);
    std::free(buffer);
  }
  char* english = nullptr;
  if (tmw_mss_to_string(record, &english) == 0 && english) VyrCore_MemFree(english);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t room = kRooms[data[0] % (sizeof kRooms / sizeof kRooms[0])];
  const char* language = kLanguages[data[1] % (sizeof kLanguages / sizeof kLanguages[0])];
  const uint32_t count = static_cast<uint32_t>(size - 2);
  // The structure in a block of exactly its bytes.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(count ? count : 1));
  if (count) std::memcpy(bytes, data + 2, count);
  static uint8_t decompress[SI_DECOMPRESS_BUFFER];
  auto* record = static_cast<SiTextRecord*>(std::malloc(room ? room : 1));
  uint32_t used = room;
  if (si_mss_parse_into(decompress, bytes, count, record, &used) == SI_OK) {
    if (used > room) std::abort();  // more than the room it was given
    read_text(record, language);
    // The copy a table keeps, in exactly the bytes the record used, then
    // in less.
    for (uint32_t copy_room : {used, used - used / 3}) {
      auto* copy = static_cast<SiTextRecord*>(std::malloc(copy_room ? copy_room : 1));
      if (si_mss_copy(record, copy, copy_room) == SI_OK) read_text(copy, language);
      std::free(copy);
    }
  }
  std::free(record);
  std::free(bytes);
  return 0;
}
