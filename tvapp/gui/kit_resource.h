// The GUI kit's stored resources in its own compressed form, and the
// routines that unpack them: bitmap pixels straight into a surface's rows,
// string tables into one heap block of zero-terminated UTF-16 strings.
//
// Compressed form: a 16-byte header {"VKZ1", unit size (1, 2 or 4), three
// zero bytes, unpacked length in bytes, packed payload length in bytes}
// (little-endian words), then the payload: a control byte c below 0x80 is
// followed by c + 1 literal units; c of 0x80 and above by one unit repeated
// c - 0x80 + 2 times. The resource tool (resource_tool_main.cpp) writes it.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kKitPackHeader = 16;
inline constexpr uint32_t kKitPackMaxLiteral = 128;
inline constexpr uint32_t kKitPackMaxRun = 129;

// Unpacks a bitmap's stored pixels: `rows` rows of `row_bytes` bytes, each
// followed by `skip_bytes` bytes left as they are. 0, or 19 (the port's
// "Resource is corrupted.") when the data is not a whole 4-byte-unit
// packing of exactly that many bytes; nothing past the rows is written.
int KitResource_UnpackBitmap(const uint8_t* data, uint8_t* pixels, uint32_t row_bytes, uint32_t skip_bytes,
                             uint32_t rows);
// The unpacked length in bytes the header gives (0 for no valid header).
uint32_t KitResource_UnpackedSize(const uint8_t* data);
// Unpacks into `out` (capacity bytes): 0, or 19 as above.
int KitResource_Unpack(const uint8_t* data, uint8_t* out, uint32_t capacity);
// Packs `bytes` bytes (a multiple of `unit`: 1, 2 or 4) into the compressed form.
std::vector<uint8_t> KitResource_Pack(const void* source, uint32_t bytes, uint32_t unit);

// A stored string table: `count` strings, the index of each one's first
// character in the unpacked block, the packed 2-byte-unit block.
struct KitStringTable {
  uint32_t count;
  const uint32_t* offsets;
  const uint8_t* data;
};
// The table's strings unpacked into one heap block (free with
// KitStrings_Free), or null for a corrupted table.
uint16_t* KitStrings_Unpack(const KitStringTable* table);
void KitStrings_Free(uint16_t* block);
// String `index` of an unpacked block, or null past the table.
const uint16_t* KitStrings_At(const KitStringTable* table, const uint16_t* block, uint32_t index);
