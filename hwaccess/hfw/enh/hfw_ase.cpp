// ASE and VSNR: per-cell step tables as the user side loads them (kept as
// their bytes, fields little-endian), the step lookup, and the hand-over of
// the chosen entry to HBE's window or the de-ringing blend.
#include "hwaccess/hfw/enh/hfw_ase.h"

#include <cstdarg>
#include <cstring>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hbe.h"

// State kept between calls, one cell for each direction (first index) and plane (second index). A
// cell is static and so starts zeroed, and it refuses work until its Init has run. After that the
// order is mode, table, value: the table and value calls demand that the mode equal the table's
// kind plus one, so mode 1 opens kind 0 and mode 2 opens kind 1. The two kinds have separate
// tables and loaded flags, so using one leaves the other as it was.
HFW_ASE_CELL g_ASE_CELLS[2][2];
// These cells go through the same steps as the ASE cells, but no applied value is remembered, and
// privVSNR_SetLUT can fill either table whatever the mode.
HFW_VSNR_CELL g_VSNR_CELLS[2][2];
uint32_t g_ASE_PRINTING;

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// One buffer serves every ASE_Print_Format call, so a text must be used or copied before the next
// call overwrites it.
char g_ase_print_buffer[HFW_PRINT_BUFFER_BYTES];

// Read byte by byte because table fields have no guaranteed alignment and are little-endian
// whatever the host: bytes 0x34, 0x12 give 0x1234.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24 as
  // a plain int would run into the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Byte 0 of either table format is its entry count. Zero has to be refused because the lookup
// reads key(0) and key(n - 1), and n - 1 would wrap.
bool count_ok(const uint8_t* table) { return table[0] >= 1 && table[0] <= HFW_NA_ENTRIES_MAX; }

// The step lookup over n keys read by `key`.
template <typename Key>
uint32_t find_index(uint32_t n, uint32_t value, Key key) {
  // Values below the first key take the first entry, as there is no earlier step to fall back on.
  if (value < key(0)) value = key(0);
  // Values above the last key take the last entry. The clamp also guarantees that the loop finds a
  // key equal to or above the value by k = n - 1 at the latest.
  if (value > key(n - 1)) value = key(n - 1);
  for (uint32_t k = 0; k < n; ++k) {
    // Each entry holds from its own key up to just before the next one. With keys 10, 20, 40, the
    // value 25 passes 10 and 20, stops at 40 and yields index 1; 20 yields 1 directly, 5 yields 0
    // and 99 yields 2. Of equal keys, an exact match takes the first.
    if (key(k) == value) return k;
    if (key(k) > value) return k ? k - 1 : 0;  // keys that do not ascend: never before the first
  }
  return n - 1;
}

// The cell of a direction and plane, or null for indices outside the cells.
template <typename Cell>
Cell* cell_of(Cell (&cells)[2][2], HFW_VE_NAME engine, uint32_t direction, uint32_t plane, int* result) {
  // The indices are unsigned, so the upper bounds are enough. The result is set on both paths,
  // which lets callers return it as it stands when the pointer is null.
  if (engine != HFW_VE_0 || direction > 1 || plane > 1) {
    *result = HFW_OUT_OF_RANGE;
    return nullptr;
  }
  *result = HFW_OK;
  return &cells[direction][plane];
}

// ---- ASE ----------------------------------------------------------------------------------------------------

int ase_set_lut(HFW_VE_NAME engine, uint32_t direction, uint32_t plane, const uint8_t* table, uint32_t kind) {
  // The checks run from cell to table to mode to count, and the copy comes last, so a refused
  // table leaves the one already loaded in force.
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  if (!table) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  if (!count_ok(table)) return HFW_OUT_OF_RANGE;
  // The full table size is copied whatever the count says, so the caller's buffer must be that
  // long even for a single entry. The cell keeps its own copy, and the caller's buffer is not
  // needed afterwards.
  std::memcpy(c->table[kind], table, HFW_ASE_LUT_BYTES);
  c->loaded[kind] = 1;
  return HFW_OK;
}

int ase_get_lut(HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table, uint32_t kind) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  // A table that was never loaded is reported before a null destination, so a caller passing null
  // learns of the missing table first.
  if (!c->initialised || !c->loaded[kind]) return HFW_NOT_INITIALISED;
  if (!table) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  std::memcpy(table, c->table[kind], HFW_ASE_LUT_BYTES);
  return HFW_OK;
}

int ase_apply(Dev* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t value, uint16_t thresholds[3],
              uint32_t kind) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised || !c->loaded[kind]) return HFW_NOT_INITIALISED;
  // An array parameter is really a pointer, so null can arrive here. The array is filled for the
  // caller and is also what the HBE call receives.
  if (!thresholds) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  // ASE entries start at byte 2 and are 8 bytes long: the key in byte 0, three 16-bit thresholds
  // from byte 2. Index 1 therefore starts at byte 10, with its thresholds at bytes 12, 14 and 16.
  const uint8_t* entry = c->table[kind] + 2 + 8 * privASE_FindLUTIndex(c->table[kind], value);
  for (uint32_t k = 0; k < 3; ++k) thresholds[k] = le16(entry + 2 + 2 * k);
  HfwHBE_TuningSetHpassAmpWinThresh(dev, HFW_VE_0, direction, plane, thresholds);
  // Recorded only once the thresholds have been handed over, so that ase_get_value refuses until a
  // value of this kind has been applied.
  c->applied[kind] = 1;
  c->last[kind] = value;
  return HFW_OK;
}

// Gives back the input value last applied, not the key it matched or the thresholds: with keys 10,
// 20, 40, applying 25 reads back as 25.
int ase_get_value(HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* value, uint32_t kind) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised || !c->loaded[kind] || !c->applied[kind]) return HFW_NOT_INITIALISED;
  if (!value) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  *value = c->last[kind];
  return HFW_OK;
}

// ---- VSNR ---------------------------------------------------------------------------------------------------

int vsnr_set_lut_in_mode(Dev* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, const uint8_t* table,
                         uint32_t kind) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  // The mode is tested before the table pointer, so a null table in the wrong mode answers
  // HFW_NOT_INITIALISED. A cell that never saw Init has mode 0 and fails here too.
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  return privVSNR_SetLUT(dev, engine, direction, plane, table, kind);
}

int vsnr_get_lut(HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table, uint32_t kind) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised || !c->loaded[kind]) return HFW_NOT_INITIALISED;
  if (!table) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  std::memcpy(table, c->table[kind], HFW_VSNR_LUT_BYTES);
  return HFW_OK;
}

int vsnr_apply(Dev* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t value, int16_t* gain,
               uint16_t* offset, uint32_t kind) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised || !c->loaded[kind]) return HFW_NOT_INITIALISED;
  if (!gain || !offset) return HFW_NULL_POINTER;
  if (c->mode != kind + 1) return HFW_NOT_INITIALISED;
  // VSNR entries start at byte 4 and are 8 bytes long: a 32-bit key, then the gain at byte 4 and
  // the offset at byte 6. Index 1 starts at byte 12, its gain at 16 and its offset at 18. The gain
  // is signed, so 0xFFFF there means -1.
  const uint8_t* entry = c->table[kind] + 4 + 8 * privVSNR_FindLUTIndex(c->table[kind], value);
  *gain = static_cast<int16_t>(le16(entry + 4));
  *offset = le16(entry + 6);
  HfwDR_TuningSetBlendGainAndOffset(dev, HFW_VE_0, plane, direction, *gain, *offset);
  return HFW_OK;
}

}  // namespace

// The count byte is trusted here, so the table must hold at least one entry; tables in the cells
// have passed count_ok. Keys are single bytes, 8 apart.
uint32_t privASE_FindLUTIndex(const uint8_t* table, uint8_t value) {
  return find_index(table[0], value, [table](uint32_t k) { return static_cast<uint32_t>(table[2 + 8 * k]); });
}

// The same lookup with 32-bit keys, which is why the value is not narrowed to a byte as it is for
// ASE.
uint32_t privVSNR_FindLUTIndex(const uint8_t* table, uint32_t value) {
  return find_index(table[0], value, [table](uint32_t k) { return le32(table + 4 + 8 * k); });
}

// ---- ASE ----------------------------------------------------------------------------------------------------

int HfwASE_Init(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  // Running Init again drops both tables, the mode and the remembered values. The flag must be set
  // after the clearing, which would otherwise wipe it.
  std::memset(c, 0, sizeof *c);
  c->initialised = 1;
  return HFW_OK;
}

int HfwASE_SetEnable(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                     uint32_t mode) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  // Stored unchecked: a mode other than 1 or 2 makes the table and value calls answer
  // HFW_NOT_INITIALISED. Loaded tables stay, so switching back to a mode needs no reload.
  c->mode = mode;
  return HFW_OK;
}

int HfwASE_GetEnable(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                     uint32_t* mode) {
  int r;
  HFW_ASE_CELL* c = cell_of(g_ASE_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  if (!mode) return HFW_NULL_POINTER;
  *mode = c->mode;
  return HFW_OK;
}

int HfwASE_SetNMLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table) {
  return ase_set_lut(engine, direction, plane, table, 0);
}
int HfwASE_GetNMLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    uint8_t* table) {
  return ase_get_lut(engine, direction, plane, table, 0);
}
int HfwASE_SetNRLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table) {
  return ase_set_lut(engine, direction, plane, table, 1);
}
int HfwASE_GetNRLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    uint8_t* table) {
  return ase_get_lut(engine, direction, plane, table, 1);
}
int HfwASE_SetNM(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t value,
                 uint16_t thresholds[3]) {
  return ase_apply(dev, engine, direction, plane, value, thresholds, 0);
}
int HfwASE_SetNR(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t value,
                 uint16_t thresholds[3]) {
  return ase_apply(dev, engine, direction, plane, value, thresholds, 1);
}
int HfwASE_GetNM(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* value) {
  return ase_get_value(engine, direction, plane, value, 0);
}
int HfwASE_GetNR(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* value) {
  return ase_get_value(engine, direction, plane, value, 1);
}

int HfwASE_DbgSetPrintEnable(uint32_t flag) {
  // The flag is only stored; ASE_Print_Format formats whatever its value.
  g_ASE_PRINTING = flag;
  return HFW_OK;
}

char* ASE_Print_Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The result is held in a variable because va_end has to run before the function returns.
  char* out = hfw_print_vformat(g_ase_print_buffer, fmt, ap);
  va_end(ap);
  return out;
}

// ---- VSNR ---------------------------------------------------------------------------------------------------

int HfwVSNR_Init(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  // As for ASE, this empties the cell, so the mode and tables must be set again afterwards.
  std::memset(c, 0, sizeof *c);
  c->initialised = 1;
  return HFW_OK;
}

int HfwVSNR_SetEnable(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                      uint32_t mode) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  c->mode = mode;
  return HFW_OK;
}

int HfwVSNR_GetEnable(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                      uint32_t* mode) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  if (!mode) return HFW_NULL_POINTER;
  *mode = c->mode;
  return HFW_OK;
}

int HfwVSNR_SetNMLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                     const uint8_t* table) {
  return vsnr_set_lut_in_mode(dev, engine, direction, plane, table, 0);
}

int HfwVSNR_SetAPLLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                      const uint8_t* table) {
  return vsnr_set_lut_in_mode(dev, engine, direction, plane, table, 1);
}

// Does not look at the mode, so a table can be loaded ahead of HfwVSNR_SetEnable; the NM and APL
// setters add the mode check before coming here.
int privVSNR_SetLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table, uint32_t kind) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  if (!table) return HFW_NULL_POINTER;
  // The kind is checked because this function can be called directly with any number, and it
  // indexes the cell's two tables. The count is read only after the null check above.
  if (kind > 1 || !count_ok(table)) return HFW_OUT_OF_RANGE;
  std::memcpy(c->table[kind], table, HFW_VSNR_LUT_BYTES);
  c->loaded[kind] = 1;
  return HFW_OK;
}

int HfwVSNR_GetNMLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                     uint8_t* table) {
  return vsnr_get_lut(engine, direction, plane, table, 0);
}

int HfwVSNR_GetAPLLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                      uint8_t* table) {
  return vsnr_get_lut(engine, direction, plane, table, 1);
}

int HfwVSNR_GetLUT(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                   uint8_t* table) {
  int r;
  HFW_VSNR_CELL* c = cell_of(g_VSNR_CELLS, engine, direction, plane, &r);
  if (!c) return r;
  if (!c->initialised) return HFW_NOT_INITIALISED;
  // Here the mode chooses the table instead of being compared with a requested kind. Without this
  // test, mode 0 would turn into kind 0xFFFFFFFF on the next line and index far outside the cell.
  if (c->mode != HFW_VSNR_MODE_NM && c->mode != HFW_VSNR_MODE_APL) return HFW_NOT_INITIALISED;
  const uint32_t kind = c->mode - 1;
  if (!c->loaded[kind]) return HFW_NOT_INITIALISED;
  if (!table) return HFW_NULL_POINTER;
  std::memcpy(table, c->table[kind], HFW_VSNR_LUT_BYTES);
  return HFW_OK;
}

int HfwVSNR_SetNM(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t value,
                  int16_t* gain, uint16_t* offset) {
  return vsnr_apply(dev, engine, direction, plane, value, gain, offset, 0);
}

int HfwVSNR_SetAPL(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t value,
                   int16_t* gain, uint16_t* offset) {
  return vsnr_apply(dev, engine, direction, plane, value, gain, offset, 1);
}
