// Parsing and copying of PSIP texts (see si_mss.h).
#include "tvapp/TMW/PSIP/si_mss.h"

#include <cstring>

#include "tvapp/TMW/PSIP/si_dal.h"
#include "tvapp/TMW/PSIP/si_huffman.h"

namespace {

// The header, a string entry and a segment entry all take 12 bytes, so this one constant gives the
// offsets of all three.
constexpr uint32_t kEntry = 12;

// Each string's segment entries start on a word boundary (texts before
// them end anywhere), so that every entry of the record can be read as it
// is laid out.
constexpr uint32_t aligned(uint32_t at) { return (at + 3u) & ~3u; }

// The structure's bytes, every read checked against their count.
struct Input {
  const uint8_t* bytes;
  uint32_t count;
  uint32_t at = 0;
  // The position never passes the count, so `count - at` cannot wrap, while a sum `at + n` could.
  // A refused read leaves the position and the output as they were.
  bool take(uint32_t n, const uint8_t** out) {
    if (n > count - at) return false;
    *out = bytes + at;
    at += n;
    return true;
  }
  bool byte(uint32_t* v) {
    const uint8_t* p = nullptr;
    if (!take(1, &p)) return false;
    *v = *p;
    return true;
  }
};

}  // namespace

// Reads the structure once from front to back while `free_at` moves through the record. Two
// strings put the entries at 12 to 36. If the first has one plain segment of 5 bytes, its segment
// entry lies at 36, its text at 48 to 53, and the second string's segment entries start at 56.
uint32_t si_mss_parse_into(uint8_t* decompress, const uint8_t* bytes, uint32_t count, SiTextRecord* out,
                           uint32_t* capacity) {
  const uint32_t cap = *capacity;
  if (cap < kEntry) return SI_ERR_BUFFER_TOO_SMALL;
  Input in{bytes, count};
  uint32_t strings = 0;
  if (!in.byte(&strings)) return SI_ERR_FAILED;
  // The string count is a single byte, so the product is at most 255 * 12 = 3060 and cannot
  // overflow.
  if (cap < kEntry + kEntry * strings) return SI_ERR_BUFFER_TOO_SMALL;
  auto* base = reinterpret_cast<uint8_t*>(out);
  auto* entries = reinterpret_cast<SiTextString*>(base + kEntry);
  out->unused = 0;
  out->strings = strings;
  out->string = entries;
  uint32_t free_at = kEntry + kEntry * strings;
  for (uint32_t s = 0; s < strings; ++s) {
    SiTextString& e = entries[s];
    const uint8_t* lang = nullptr;
    uint32_t segments = 0;
    if (!in.take(3, &lang) || !in.byte(&segments)) return SI_ERR_FAILED;
    std::memcpy(e.language, lang, 3);
    e.language[3] = 0;
    e.segments = segments;
    free_at = aligned(free_at);
    // Rounding up can carry `free_at` past the capacity, so that is tested first; otherwise the
    // subtraction would wrap to a huge number and let the entries through.
    if (free_at > cap || cap - free_at < kEntry * segments) return SI_ERR_BUFFER_TOO_SMALL;
    auto* segs = reinterpret_cast<SiTextSegment*>(base + free_at);
    e.segment = segs;
    free_at += kEntry * segments;
    for (uint32_t g = 0; g < segments; ++g) {
      uint32_t compression = 0, mode = 0, n = 0;
      const uint8_t* data = nullptr;
      // The order of the calls is the order of the bytes: the length must be read before `take`
      // can use it. A segment of length 0 is valid and yields an empty text.
      if (!in.byte(&compression) || !in.byte(&mode) || !in.byte(&n) || !in.take(n, &data)) return SI_ERR_FAILED;
      SiTextSegment& seg = segs[g];
      seg.mode = static_cast<uint8_t>(mode);
      std::memset(seg.reserved, 0, sizeof seg.reserved);
      const uint8_t* text = data;
      uint32_t length = n;
      // Both compressed forms expand into the same scratch buffer, which the next compressed
      // segment overwrites, so the text is copied into the record before the loop goes on.
      if (compression == 1 || compression == 2) {
        // Goes in as the buffer's capacity and is read back as the length of the expanded text.
        int32_t size = SI_DECOMPRESS_BUFFER;
        const uint32_t r = compression == 1 ? si_decode_title(data, static_cast<int32_t>(n), decompress, &size)
                                            : si_decode_description(data, static_cast<int32_t>(n), decompress, &size);
        if (r != SI_OK) return r;
        text = decompress;
        length = static_cast<uint32_t>(size);
      } else if (compression != 0) {
        return SI_ERR_FAILED;
      }
      if (cap - free_at < length) return SI_ERR_BUFFER_TOO_SMALL;
      std::memcpy(base + free_at, text, length);
      seg.bytes = length;
      seg.data = base + free_at;
      free_at += length;
    }
  }
  // The total is written last; until then the word holds the 0 set at the start.
  out->unused = free_at;
  *capacity = free_at;
  return SI_OK;
}

// Follows the source's pointers rather than its offsets and lays the copy out by the same rules as
// the parser. The capacity is not updated, so a caller learns the size from the header word alone.
// A failure leaves the destination partly written.
uint32_t si_mss_copy(const SiTextRecord* source, SiTextRecord* destination, uint32_t capacity) {
  if (capacity < kEntry) return SI_ERR_BUFFER_TOO_SMALL;
  const uint32_t strings = source->strings;
  if (capacity < kEntry + kEntry * strings) return SI_ERR_BUFFER_TOO_SMALL;
  auto* base = reinterpret_cast<uint8_t*>(destination);
  auto* entries = reinterpret_cast<SiTextString*>(base + kEntry);
  destination->strings = strings;
  // A record without strings gets a null pointer here, whereas the parser leaves it pointing just
  // behind the header.
  destination->string = strings ? entries : nullptr;
  uint32_t free_at = kEntry + kEntry * strings;
  for (uint32_t s = 0; s < strings; ++s) {
    const SiTextString& from = source->string[s];
    SiTextString& e = entries[s];
    std::memcpy(e.language, from.language, sizeof e.language);
    e.segments = from.segments;
    free_at = aligned(free_at);
    if (free_at > capacity || capacity - free_at < kEntry * from.segments) return SI_ERR_BUFFER_TOO_SMALL;
    auto* segs = reinterpret_cast<SiTextSegment*>(base + free_at);
    e.segment = segs;
    free_at += kEntry * from.segments;
    for (uint32_t g = 0; g < from.segments; ++g) {
      const SiTextSegment& fs = from.segment[g];
      if (capacity - free_at < fs.bytes) return SI_ERR_BUFFER_TOO_SMALL;
      segs[g].mode = fs.mode;
      std::memset(segs[g].reserved, 0, sizeof segs[g].reserved);
      segs[g].bytes = fs.bytes;
      std::memcpy(base + free_at, fs.data, fs.bytes);
      segs[g].data = base + free_at;
      free_at += fs.bytes;
    }
  }
  destination->unused = free_at;
  return SI_OK;
}
