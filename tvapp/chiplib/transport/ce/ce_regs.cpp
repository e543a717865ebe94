// The cipher engine's register layer: initialisation, the entry's routing
// and cipher settings with their read-back checks, keys and IVs, start,
// stop, status, reset and the register image.
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/ce/hwl_ce.h"

// Drives the cipher engine of one chip through 32-bit register reads and writes. Each entry's
// routing and cipher words sit behind a single index register, so configuring, starting, saving
// and restoring first write the index and then use the table registers; keys and IVs have
// addresses of their own. The index, counts and control word are common to the whole engine and
// nothing here takes a lock, so callers must keep these sequences from interleaving. Ce_Config has
// to run before Ce_Start, which takes the output element from the routing word.
#define CE_PRINT(level, ...) Hwl_DebugPrint(HWL_CE, level, __VA_ARGS__)

namespace {

constexpr uint32_t kCountMask = 0x0FFFFFFF;
// Largest multiple of 16 that fits the 28-bit count field; Ce_Start substitutes it for counts
// above kCountMask.
constexpr uint32_t kCountClamp = 0x0FFFFFF0;
// Lives in CE_BYTE_COUNT just above the 28 count bits, so each read of the count has to mask it
// off.
constexpr uint32_t kCountModeBit = 1u << 28;
constexpr uint32_t kStopRequestBit = 1u << 31;
constexpr uint32_t kBusyBit = 1u << 29;
constexpr uint32_t kResetBit = 1u << 30;
// Same bit position as kStopRequestBit but in CE_CONTROL, so the two must not be swapped.
constexpr uint32_t kStartBit = 1u << 31;
constexpr uint32_t kElementMask = 0x7F;
constexpr uint32_t kEngineOnBit = 1u << 29;
constexpr uint32_t kWriteSettleMs = 10;

int chip_of(uint32_t chip) { return static_cast<int>(chip); }
uint32_t rd(uint32_t chip, uint32_t off) { return VyrCore_ReadReg32(chip_of(chip), off); }
void wr(uint32_t chip, uint32_t off, uint32_t v) { VyrCore_WriteReg32(chip_of(chip), off, v); }

// Writes a register, lets it settle and reads it back; a difference is
// printed with the register's name and answers false.
bool write_checked(uint32_t chip, uint32_t off, uint32_t value, const char* name) {
  wr(chip, off, value);
  VyrCore_Sleep(kWriteSettleMs);
  const uint32_t back = rd(chip, off);
  // All 32 bits are compared, so this suits only registers that read back exactly what was
  // written.
  if (back == value) return true;
  CE_PRINT(3, "Ce_Config: %s (offset 0x%x) write failure\n", name, static_cast<unsigned>(off));
  CE_PRINT(3, "write_val=0x%x, read_val=0x%x\n", static_cast<unsigned>(value), static_cast<unsigned>(back));
  return false;
}

}  // namespace

// Switches the engine on in its PLL register, zeroes the table words of every entry and both
// counts, then pulses reset. Other names lose their configuration too, and must run Ce_Config
// again before the next start.
int Ce_Init(uint32_t chip) {
  VyrCore_WritePllReg(chip_of(chip), kCeEnginePllRegister,
                      VyrCore_ReadPllReg(chip_of(chip), kCeEnginePllRegister) | kEngineOnBit);
  for (uint32_t e = 0; e < kHwlCeEntries; ++e) {
    wr(chip, CE_SYSTEM_LUT_INDEX, e);
    wr(chip, CE_SYSTEM_BUF_CMP, 0);
    wr(chip, M434_CE_CIPHER_TABLE, 0);
  }
  wr(chip, CE_BYTE_COUNT, 0);
  wr(chip, CE_SECOND_COUNT, 0);
  return Ce_Reset(chip);
}

// Raises the reset bit and drops it in a second read-modify-write, which leaves the other control
// bits as they read.
int Ce_Reset(uint32_t chip) {
  wr(chip, CE_CONTROL, rd(chip, CE_CONTROL) | kResetBit);
  wr(chip, CE_CONTROL, rd(chip, CE_CONTROL) & ~kResetBit);
  return HWL_OK;
}

int Ce_Config(uint32_t name, uint32_t chip, const CeConfig* config, uint32_t output_element, uint32_t input_element) {
  // Names count from 1 and table slots from 0: name 3 selects slot 2. The name is not
  // range-checked here, and 0 would wrap, so the caller must pass a valid one.
  if (!write_checked(chip, CE_SYSTEM_LUT_INDEX, name - 1, "CE_SYSTEM_LUT_INDEX")) return HWL_ERROR_CORE_DRIVER;
  uint32_t routing = rd(chip, CE_SYSTEM_BUF_CMP);
  // Output element in bits 0-6, input element in bits 24-30, operation in bit 8, the rest kept.
  // From a zero word, output 0x0B, input 0x0A and operation 1 give 0x0A00010B.
  routing = (routing & ~kElementMask) | (output_element & kElementMask);
  routing = (routing & ~(kElementMask << 24)) | (input_element & kElementMask) << 24;
  routing = (routing & ~(1u << 8)) | (config->operation & 1) << 8;
  if (!write_checked(chip, CE_SYSTEM_BUF_CMP, routing, "CE_SYSTEM_BUF_CMP")) return HWL_ERROR_CORE_DRIVER;
  // Tested only after the routing has been written, so a refused cipher type still leaves new
  // routing behind, with the cipher word untouched.
  if (config->cipher_type != HWL_CE_CIPHER_AES128) {
    CE_PRINT(3, "Ce_Config: Illegal cipher type. Only 'AES-128' is supported");
    return HWL_CE_ERROR_CIPHER_TYPE;
  }
  uint32_t cipher = rd(chip, M434_CE_CIPHER_TABLE);
  // From a zero word, type 5, mode 5, key field 2 and flag 1 give 0x80000255. Only a flag of
  // exactly 1 sets bit 31.
  cipher = (cipher & ~7u) | (config->cipher_type & 7);
  cipher = (cipher & ~(7u << 4)) | (config->mode & 7) << 4;
  cipher = (cipher & ~(3u << 8)) | (config->key_field & 3) << 8;
  cipher = (cipher & ~(1u << 31)) | (config->flag == 1 ? 1u << 31 : 0);
  if (!write_checked(chip, M434_CE_CIPHER_TABLE, cipher, "M434_CE_CIPHER_TABLE")) return HWL_ERROR_CORE_DRIVER;
  return HWL_OK;
}

int Ce_SetSWKeys(uint32_t name, uint32_t chip, const uint32_t key[4], const uint32_t iv[4]) {
  if (!key) {
    CE_PRINT(3, "Ce_SetSWKeys: Control Words NULL pointer\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  for (uint32_t j = 0; j < 4; ++j) wr(chip, CeKeyRegister(name, j), key[j]);
  // A null IV is allowed and leaves the IV registers as they were, so a key can be changed alone.
  if (iv) {
    for (uint32_t j = 0; j < 4; ++j) wr(chip, CeIvRegister(name, j), iv[j]);
  }
  return HWL_OK;
}

int Ce_GetSWKeys(uint32_t name, uint32_t chip, uint32_t key[4], uint32_t iv[4]) {
  if (!key || !iv) return HWL_ERROR_NULL_POINTER;
  for (uint32_t j = 0; j < 4; ++j) {
    key[j] = rd(chip, CeKeyRegister(name, j));
    iv[j] = rd(chip, CeIvRegister(name, j));
  }
  return HWL_OK;
}

int Ce_Start(uint32_t name, uint32_t chip, CeStartParams* params) {
  // Compared before clamping and before the first write, so a refused start changes neither
  // registers nor params.
  if (params->byte_count < params->second_count) return HWL_ERROR_BAD_PARAMETER;
  // The clamp is written back to the caller's record: 0x10000000 becomes 0x0FFFFFF0, while
  // 0x0FFFFFFF still fits and stays.
  if (params->byte_count > kCountMask) params->byte_count = kCountClamp;
  if (params->second_count > kCountMask) params->second_count = kCountClamp;
  wr(chip, CE_BYTE_COUNT,
     (rd(chip, CE_BYTE_COUNT) & 0xE0000000u) | params->byte_count | (params->count_mode & 1) << 28);
  wr(chip, CE_SECOND_COUNT, (rd(chip, CE_SECOND_COUNT) & 0xF0000000u) | params->second_count);
  // The index may point at another entry by now, so it is set again before the routing is read.
  wr(chip, CE_SYSTEM_LUT_INDEX, name - 1);
  const uint32_t routing = rd(chip, CE_SYSTEM_BUF_CMP);
  wr(chip, CE_START_STROBE_A, 1);
  wr(chip, CE_START_STROBE_B, 1);
  uint32_t control = rd(chip, CE_CONTROL);
  // The engine gets its output element from the entry's routing word; without this copy it would
  // keep the element of an earlier start.
  control = (control & ~kElementMask) | (routing & kElementMask);
  control = (control & ~(1u << 26)) | 1u << 25 | kStartBit;
  wr(chip, CE_CONTROL, control);
  return HWL_OK;
}

// Only a run started with count_mode 1 can be stopped; otherwise the register is left alone and an
// error returned.
int Ce_Stop(uint32_t chip) {
  const uint32_t count = rd(chip, CE_BYTE_COUNT);
  if (count & kCountModeBit) {
    wr(chip, CE_BYTE_COUNT, count | kStopRequestBit);
    return HWL_OK;
  }
  CE_PRINT(4, "Ce_Stop: Cannot stop before byte count is processed\n");
  return HWL_CE_ERROR_CANNOT_STOP;
}

int Ce_IsStreaming(uint32_t chip, CeStatus* status, uint32_t* busy) {
  const uint32_t count = rd(chip, CE_BYTE_COUNT);
  status->byte_count = count & kCountMask;
  status->second_count = rd(chip, CE_SECOND_COUNT) & kCountMask;
  status->count_mode = (count & kCountModeBit) ? 1 : 0;
  *busy = (rd(chip, CE_CONTROL) & kBusyBit) ? 1 : 0;
  return HWL_OK;
}

// Walks the index over all entries, so it is left on the last one. Keys and IVs are stored word
// first, then entry: key[0][2] is the first key word of name 3.
int Ce_SaveRegisters(uint32_t chip, CeRegisterImage* image) {
  image->control = rd(chip, CE_CONTROL);
  image->second_count = rd(chip, CE_SECOND_COUNT);
  image->byte_count = rd(chip, CE_BYTE_COUNT);
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    wr(chip, CE_SYSTEM_LUT_INDEX, i);
    image->routing[i] = rd(chip, CE_SYSTEM_BUF_CMP);
    image->cipher[i] = rd(chip, M434_CE_CIPHER_TABLE);
  }
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    for (uint32_t j = 0; j < 4; ++j) image->key[j][i] = rd(chip, CeKeyRegister(i + 1, j));
  }
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    for (uint32_t j = 0; j < 4; ++j) image->iv[j][i] = rd(chip, CeIvRegister(i + 1, j));
  }
  return HWL_OK;
}

int Ce_RestoreRegisters(uint32_t chip, CeRegisterImage image) {
  wr(chip, CE_CONTROL, image.control);
  wr(chip, CE_SECOND_COUNT, image.second_count);
  wr(chip, CE_BYTE_COUNT, image.byte_count);
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    wr(chip, CE_SYSTEM_LUT_INDEX, i);
    wr(chip, CE_SYSTEM_BUF_CMP, image.routing[i]);
    wr(chip, M434_CE_CIPHER_TABLE, image.cipher[i]);
  }
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    for (uint32_t j = 0; j < 4; ++j) wr(chip, CeKeyRegister(i + 1, j), image.key[j][i]);
  }
  for (uint32_t i = 0; i < kHwlCeEntries; ++i) {
    for (uint32_t j = 0; j < 4; ++j) wr(chip, CeIvRegister(i + 1, j), image.iv[j][i]);
  }
  return HWL_OK;
}
