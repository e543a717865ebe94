// A stored resource of the GUI kit in the kit's compressed form ("VKZ1"
// header, literal and run control bytes) through the kit's unpackers: the
// bitmap unpacker as a bitmap made from a resource calls it (pixels straight
// into a surface's rows of width * 4 bytes, each followed by the row gap),
// the string-table unpacker (KitStrings_Unpack) with its string lookup, and
// the plain unpacker (KitResource_Unpack).
//
// Input: {kind, geometry (4 bytes), the resource}: the kind byte picks the
// bitmap (0), the string table (1) or the plain unpacker (2) (its value
// modulo 3); the geometry gives the bitmap's width and height (1-256 each)
// and its row gap in pixels (0-15), or the string table's count (up to 255,
// its offsets the words after the geometry), or the capacity of the plain
// unpacker's block. The resource lies in a heap block of exactly its bytes;
// a resource's packed length is the one its header gives, so an input whose
// header claims more bytes than it holds is not a resource the tool wrote
// and is left out.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tvapp/gui/kit_resource.h"

namespace {

uint32_t word_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void bitmap(const uint8_t* geometry, const uint8_t* resource) {
  const uint32_t width = geometry[0] + 1u, height = geometry[1] + 1u, gap = geometry[2] & 15u;
  const uint32_t stride = (width + gap) * 4;
  // The surface: height rows of its pitch.
  auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride) * height));
  std::memset(pixels, 0xA5, static_cast<size_t>(stride) * height);
  if (KitResource_UnpackBitmap(resource, pixels, width * 4, gap * 4, height) != 0) {
    // A corrupted resource leaves the surface as it was.
    for (size_t i = 0; i < static_cast<size_t>(stride) * height; ++i)
      if (pixels[i] != 0xA5) std::abort();
  }
  std::free(pixels);
}

void strings(const uint8_t* geometry, const uint32_t* offsets, const uint8_t* resource) {
  const KitStringTable table{geometry[0], offsets, resource};
  uint16_t* block = KitStrings_Unpack(&table);
  if (!block) return;
  const uint32_t size = KitResource_UnpackedSize(resource);
  for (uint32_t i = 0; i <= table.count; ++i) {
    const uint16_t* s = KitStrings_At(&table, block, i);
    if (!s) {
      if (i < table.count) std::abort();  // a string of the table missing
      continue;
    }
    // Every string ends inside the block.
    uint32_t at = static_cast<uint32_t>(s - block);
    while (at < size / 2 && block[at] != 0) ++at;
    if (at >= size / 2) std::abort();
  }
  KitStrings_Free(block);
}

void plain(const uint8_t* geometry, const uint8_t* resource) {
  const uint32_t capacity = geometry[0] | geometry[1] << 8 | (geometry[2] & 3u) << 16;
  auto* out = static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1));
  KitResource_Unpack(resource, out, capacity);
  std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t kind = data[0] % 3;
  const uint8_t* geometry = data + 1;
  size_t at = 5;
  // The string table's offsets.
  uint32_t offsets[256] = {};
  if (kind == 1) {
    const uint32_t count = geometry[0];
    if (size - at < count * 4u) return 0;
    for (uint32_t i = 0; i < count; ++i) offsets[i] = word_at(data + at + 4 * i);
    at += count * 4u;
  }
  const size_t n = size - at;
  if (n < kKitPackHeader || word_at(data + at + 12) > n - kKitPackHeader) return 0;
  auto* resource = static_cast<uint8_t*>(std::malloc(n));
  std::memcpy(resource, data + at, n);
  if (kind == 0) bitmap(geometry, resource);
  else if (kind == 1) strings(geometry, offsets, resource);
  else plain(geometry, resource);
  std::free(resource);
  return 0;
}
