// Colour-converter register tables and dynamic chroma. Row and column come
// from the user side's messages; both are checked against the table before
// an entry is read or written.
#include "hwaccess/hfw/ic/hfw_icim.h"

// Keeps one table of register sets per IC and moves sets between the tables, the caller and the
// converter's registers. Each function tests its pointers before the ranges of IC, row and column,
// so a null outranks a bad index in the result. Set and get touch only the tables and query reads
// only the registers. The two apply functions write registers from the caller's entry or, when
// that is null, from the stored one, and leave the tables as they are.
HFW_ICIM_ENTRY gV0CurrentRegValsTable[HFW_ICIM_ROWS][HFW_ICIM_COLUMNS];
HFW_ICIM_ENTRY gV1CurrentRegValsTable[HFW_ICIM_ROWS][HFW_ICIM_COLUMNS];

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// The order of the converter's writes.
constexpr uint32_t kApplyOrder[HFW_ICIM_WORDS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11};

// Columns whose conversion scales the w0 and w1 fields too.
bool scales_first_pair(uint32_t column) {
  switch (column) {
    case 8:
    case 9:
    case 10:
    case 17:
    case 18:
    case 20:
    case 21:
    case 22:
    case 23: return true;
    default: return false;
  }
}

// 0, or the refusal of an IC, row or column outside the tables.
int check(uint32_t ic, uint32_t row, uint32_t column) {
  return ic > 1 || row >= HFW_ICIM_ROWS || column >= HFW_ICIM_COLUMNS ? HFW_ICIM_RANGE : HFW_ICIM_OK;
}

// Makes no range check, so check() has to pass first. The result refers to the table itself:
// assigning to it changes the stored entry.
HFW_ICIM_ENTRY& stored(uint32_t ic, uint32_t row, uint32_t column) {
  return ic ? gV1CurrentRegValsTable[row][column] : gV0CurrentRegValsTable[row][column];
}

uint32_t reg(uint32_t ic, uint32_t word) { return HFW_ICIM_REG[word] + (ic ? HFW_ICIM_IC1_OFFSET : 0); }

}  // namespace

int HfwIcim_ResetRegTables(tag_HKD_DEVICE_INFO* dev, uint32_t ic) {
  if (!dev) return HFW_ICIM_NULL;
  return ic > 1 ? HFW_ICIM_RANGE : HFW_ICIM_OK;
}

int HfwIcim_SetRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column,
                        const HFW_ICIM_ENTRY* entry) {
  if (!dev || !entry) return HFW_ICIM_NULL;
  if (int r = check(ic, row, column)) return r;
  stored(ic, row, column) = *entry;
  return HFW_ICIM_OK;
}

int HfwIcim_GetRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column, HFW_ICIM_ENTRY* entry) {
  if (!dev || !entry) return HFW_ICIM_NULL;
  if (int r = check(ic, row, column)) return r;
  *entry = stored(ic, row, column);
  return HFW_ICIM_OK;
}

int HfwIcim_ApplyRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column,
                          const HFW_ICIM_ENTRY* entry) {
  if (!dev) return HFW_ICIM_NULL;
  if (int r = check(ic, row, column)) return r;
  // Row and column have been checked even if the caller's entry makes the table unnecessary.
  const HFW_ICIM_ENTRY& e = entry ? *entry : stored(ic, row, column);
  for (uint32_t word : kApplyOrder) hfw_reg_write(dev, reg(ic, word), e.w[word]);
  return HFW_ICIM_OK;
}

int HfwIcim_QueryRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_ICIM_ENTRY* entry) {
  if (!dev || !entry) return HFW_ICIM_NULL;
  if (ic > 1) return HFW_ICIM_RANGE;
  for (uint32_t word = 0; word < HFW_ICIM_WORDS; ++word) entry->w[word] = hfw_reg_read(dev, reg(ic, word));
  return HFW_ICIM_OK;
}

int HfwIcim_ApplyDynamicChroma(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column, uint32_t scale,
                               const HFW_ICIM_ENTRY* entry) {
  if (!dev) return HFW_ICIM_NULL;
  if (int r = check(ic, row, column)) return r;
  // Comes after the range check, so a bad row is refused even at scale 0.
  if (scale == 0) return HFW_ICIM_OK;
  const HFW_ICIM_ENTRY& e = entry ? *entry : stored(ic, row, column);
  for (uint32_t word = 0; word < 6; ++word) {
    // Even words hold their coefficient in bits 16-27, odd words in bits 0-11.
    const uint32_t shift = word % 2 == 0 ? 16 : 0;
    const uint32_t raw = (e.w[word] >> shift) & 0xFFFu;
    int64_t v = raw & 0x800u ? static_cast<int64_t>(raw) - 0x1000 : raw;  // 12-bit two's complement
    // A scale of 2048 is 1.0. The division truncates toward zero after the 1024 is added: -3 at
    // 2048 gives (-6144 + 1024) / 2048 = -2.5, hence -2.
    if (word >= 2 || scales_first_pair(column)) v = (v * scale + 1024) / 2048;
    const uint32_t field = v >= 2047 ? 0x7FFu : (v < -2048 ? 0x800u : static_cast<uint32_t>(v) & 0xFFFu);
    hfw_reg_write(dev, reg(ic, word), (e.w[word] & ~(0xFFFu << shift)) | (field << shift));
  }
  return HFW_ICIM_OK;
}
