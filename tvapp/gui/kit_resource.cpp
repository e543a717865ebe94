// The kit's compressed form: packing (the resource tool) and unpacking
// (bitmaps into surface rows, string tables into a heap block).
#include "tvapp/gui/kit_resource.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kMagic[4] = {'V', 'K', 'Z', '1'};
constexpr int kCorrupt = 19;

uint32_t word_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void put_word(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Header {
  uint32_t unit = 0, unpacked = 0, packed = 0;
};

bool header_of(const uint8_t* data, Header* h) {
  if (!data || std::memcmp(data, kMagic, 4) != 0) return false;
  h->unit = data[4];
  if ((h->unit != 1 && h->unit != 2 && h->unit != 4) || data[5] || data[6] || data[7]) return false;
  h->unpacked = word_at(data + 8);
  h->packed = word_at(data + 12);
  return h->unpacked % h->unit == 0;
}

// Walks the payload, handing each unpacked unit to `put`; false when the
// payload does not give exactly the header's length.
template <typename Put>
bool walk(const uint8_t* data, const Header& h, Put put) {
  const uint8_t* p = data + kKitPackHeader;
  const uint8_t* const end = p + h.packed;
  uint32_t produced = 0;
  while (p < end) {
    const uint8_t c = *p++;
    const bool run = c >= 0x80;
    const uint32_t n = run ? c - 0x80u + 2 : c + 1u;
    if (static_cast<uint32_t>(end - p) < (run ? h.unit : n * h.unit)) return false;
    if ((h.unpacked - produced) / h.unit < n) return false;
    for (uint32_t i = 0; i < n; ++i) {
      put(run ? p : p + i * h.unit, produced);
      produced += h.unit;
    }
    p += run ? h.unit : n * h.unit;
  }
  return produced == h.unpacked;
}

}  // namespace

uint32_t KitResource_UnpackedSize(const uint8_t* data) {
  Header h;
  return header_of(data, &h) ? h.unpacked : 0;
}

int KitResource_UnpackBitmap(const uint8_t* data, uint8_t* pixels, uint32_t row_bytes, uint32_t skip_bytes,
                             uint32_t rows) {
  Header h;
  if (!pixels || row_bytes == 0 || !header_of(data, &h) || h.unit != 4 ||
      static_cast<uint64_t>(row_bytes) * rows != h.unpacked) {
    return kCorrupt;
  }
  // A first pass checks the whole payload, so that a corrupted resource
  // leaves the surface as it was.
  if (!walk(data, h, [](const uint8_t*, uint32_t) {})) return kCorrupt;
  const uint32_t stride = row_bytes + skip_bytes;
  walk(data, h, [&](const uint8_t* unit, uint32_t at) {
    std::memcpy(pixels + (at / row_bytes) * stride + at % row_bytes, unit, 4);
  });
  return 0;
}

int KitResource_Unpack(const uint8_t* data, uint8_t* out, uint32_t capacity) {
  Header h;
  if (!out || !header_of(data, &h) || h.unpacked > capacity) return kCorrupt;
  if (!walk(data, h, [](const uint8_t*, uint32_t) {})) return kCorrupt;
  walk(data, h, [&](const uint8_t* unit, uint32_t at) { std::memcpy(out + at, unit, h.unit); });
  return 0;
}

std::vector<uint8_t> KitResource_Pack(const void* source, uint32_t bytes, uint32_t unit) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  out.push_back(static_cast<uint8_t>(unit));
  out.insert(out.end(), 3, 0);
  put_word(out, bytes);
  put_word(out, 0);  // the payload's length, filled in at the end
  const auto* s = static_cast<const uint8_t*>(source);
  const uint32_t units = bytes / unit;
  auto same = [&](uint32_t a, uint32_t b) { return std::memcmp(s + a * unit, s + b * unit, unit) == 0; };
  uint32_t i = 0;
  while (i < units) {
    uint32_t run = 1;
    while (i + run < units && run < kKitPackMaxRun && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(0x80 + run - 2));
      out.insert(out.end(), s + i * unit, s + (i + 1) * unit);
      i += run;
      continue;
    }
    // Literals up to the next run of two or more.
    uint32_t n = 1;
    while (i + n < units && n < kKitPackMaxLiteral && !(i + n + 1 < units && same(i + n, i + n + 1))) ++n;
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), s + i * unit, s + (i + n) * unit);
    i += n;
  }
  const uint32_t packed = static_cast<uint32_t>(out.size()) - kKitPackHeader;
  for (int b = 0; b < 4; ++b) out[12 + b] = static_cast<uint8_t>(packed >> (8 * b));
  return out;
}

uint16_t* KitStrings_Unpack(const KitStringTable* table) {
  if (!table) return nullptr;
  // The payload is checked before the block is taken: a header's length
  // alone (up to 4 GiB) never decides an allocation.
  Header h;
  if (!header_of(table->data, &h) || h.unpacked == 0 || h.unpacked % 2 ||
      !walk(table->data, h, [](const uint8_t*, uint32_t) {})) {
    return nullptr;
  }
  const uint32_t size = h.unpacked;
  auto* block = static_cast<uint16_t*>(std::malloc(size));
  if (!block) return nullptr;
  if (KitResource_Unpack(table->data, reinterpret_cast<uint8_t*>(block), size) != 0 || block[size / 2 - 1] != 0) {
    std::free(block);
    return nullptr;
  }
  for (uint32_t i = 0; i < table->count; ++i) {
    if (table->offsets[i] >= size / 2) {
      std::free(block);
      return nullptr;
    }
  }
  return block;
}

void KitStrings_Free(uint16_t* block) { std::free(block); }

const uint16_t* KitStrings_At(const KitStringTable* table, const uint16_t* block, uint32_t index) {
  if (!table || !block || index >= table->count) return nullptr;
  return block + table->offsets[index];
}
