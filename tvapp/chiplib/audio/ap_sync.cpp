// The audio processor's synchroniser: switch, threshold, PTS offset, status,
// the latched PTS-STC difference and the PES header flags.
#include "tvapp/chiplib/audio/ap.h"

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace {

// Every synchroniser entry here except the PES flags one turns its handle into a chip number and a
// row of kUnits through sync_of, then works only on the registers that row names. Threshold and
// offset are written directly, and SPDIF's are also reported to the kernel side. The switch works
// differently: ApSetSyncControl prepares the configuration and sends a message, while the enable
// and status getters read bits of 0x24A8 that no code here sets. That register is shared by the
// instances, so its fields are changed by masked writes.
constexpr uint32_t kModule = HWL_AP;

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// Bits outside the mask are written back as read, which keeps the other instances' fields in a
// shared register. The value must already be shifted into place; whatever lies outside the mask is
// dropped.
void masked(uint32_t chip, uint32_t reg, uint32_t mask, uint32_t value) {
  wr(chip, reg, (rd(chip, reg) & ~mask) | (value & mask));
}

// Per instance (index name - 1): its bits and registers.
struct SyncUnit {
  // Bit positions in 0x24A8 for every instance, even where flag_reg names another register.
  uint32_t enable_bit, status_bit;
  uint32_t flag_reg, flag_bit;  // the threshold's flag
  uint32_t threshold_reg;
  uint32_t offset_reg;
  uint32_t selector;                   // the PTS-STC selector of 0x24A8 bits 12-13
  uint32_t message_unit;               // the sync messages' low bits
  uint32_t threshold_msg, offset_msg;  // 0: none
};
// clang-format off
constexpr SyncUnit kUnits[3] = {
    {3, 7, kApSyncReg, 10, 0x24B4, 0x24B8, 3, 2, 0x80E003A1, 0x80E00361},  // SPDIF
    {0, 4, kApSyncReg, 8, 0x24AC, 0x25B4, 0, 4, 0, 0},                     // PRIMARY
    {1, 5, kApSyncConfigReg, 31, 0x246C, 0x2470, 1, 8, 0x80E003C1, 0x80E00381},  // SECONDARY
};
// clang-format on
static_assert(kUnits[0].threshold_msg == (kApMsgPayload | ApMessage(29, 1)));
static_assert(kUnits[2].offset_msg == (kApMsgPayload | ApMessage(28, 1)));

struct Sync {
  HwlProcessContext* context;
  uint32_t chip;
  // Points into kUnits itself, not to a copy: HwlAp_SetSyncControl gets the instance name back
  // from its distance to the first row.
  const SyncUnit* unit;
};

// The handle check, the out pointer and the SECONDARY refusal shared by the
// entries.
int sync_of(HWL_HANDLE handle, const void* out, const char* null_text, Sync* s) {
  // The checks run in a fixed order: handle, out pointer, then SECONDARY. A null out pointer on
  // SECONDARY therefore answers the null-pointer error, not 21. On an error the Sync is left
  // unset.
  uint32_t name = 0;
  if (int e = Ap_GetInstanceName(handle, &name)) return e;
  // Entries without an out pointer pass a null text, which skips this check.
  if (null_text && !out) {
    Hwl_DebugPrint(kModule, 3, "%s", null_text);
    return HWL_ERROR_NULL_POINTER;
  }
  if (name == HWL_AP_SECONDARY) return HWL_ERROR_NOT_SUPPORTED;
  HwlProcessContext* context = static_cast<ApHandle*>(handle)->head.context;
  *s = {context, context->frame->chip, &kUnits[name - 1]};
  return HWL_OK;
}

}  // namespace

int ApSetSyncControl(HwlProcessContext* context, uint32_t name, uint32_t enable) {
  // The name indexes kUnits below, and callers may come here without sync_of, so the range is
  // checked again. SECONDARY is accepted.
  if (name < HWL_AP_SPDIF || name > HWL_AP_SECONDARY) {
    Hwl_DebugPrint(kModule, 3, "ApSetSyncControl: Invalid AP name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t chip = context->frame->chip;
  // Only the upper half changes; the lower half holds bit 7, which HwlAp_Disconnect depends on.
  masked(chip, kApDisconnectReg, 0xFFFF0000u, 50u << 16);
  masked(chip, kApSyncWindowReg, 0xFFFFu, 50u);
  masked(chip, kApSyncConfigReg, 1u << 24, 1u << 24);
  // Command 5 switches on for a nonzero enable, 6 switches off. PRIMARY on is 0x00E00000 | 5 << 5
  // | 4 = 0x00E000A4; SECONDARY off is 0x00E00000 | 6 << 5 | 8 = 0x00E000C8.
  const uint32_t word = ApMessage(enable ? 5 : 6, 0) | kUnits[name - 1].message_unit;
  return FwHki_Send(context, word, nullptr);
}

int HwlAp_SetSyncControl(HWL_HANDLE handle, uint32_t enable) {
  Sync s;
  if (int e = sync_of(handle, nullptr, nullptr, &s)) return e;
  return ApSetSyncControl(s.context, static_cast<uint32_t>(s.unit - kUnits) + 1, enable);
}

int HwlAp_GetSyncControl(HWL_HANDLE handle, uint32_t* enabled) {
  Sync s;
  if (int e = sync_of(handle, enabled, "HwlAp_GetSyncControl: Null pointer\n", &s)) return e;
  *enabled = (rd(s.chip, kApSyncReg) >> s.unit->enable_bit) & 1u;
  return HWL_OK;
}

int HwlAp_SetSyncThreshold(HWL_HANDLE handle, uint32_t word) {
  Sync s;
  if (int e = sync_of(handle, nullptr, nullptr, &s)) return e;
  // For word 0x21 the flag becomes 1 and the threshold register 0x10; the message still carries
  // the unsplit 0x21.
  masked(s.chip, s.unit->flag_reg, 1u << s.unit->flag_bit, (word & 1u) << s.unit->flag_bit);
  wr(s.chip, s.unit->threshold_reg, word >> 1);
  if (s.unit->threshold_msg) FwHki_Send(s.context, s.unit->threshold_msg, &word);
  return HWL_OK;
}

int HwlAp_GetSyncThreshold(HWL_HANDLE handle, uint32_t* word) {
  Sync s;
  if (int e = sync_of(handle, word, "HwlAp_GetSyncThreshold: Null pointer\n", &s)) return e;
  *word = rd(s.chip, s.unit->threshold_reg) << 1 | ((rd(s.chip, s.unit->flag_reg) >> s.unit->flag_bit) & 1u);
  return HWL_OK;
}

int HwlAp_SetPtsOffset(HWL_HANDLE handle, int32_t offset) {
  Sync s;
  if (int e = sync_of(handle, nullptr, nullptr, &s)) return e;
  const uint32_t word = static_cast<uint32_t>(offset);
  wr(s.chip, s.unit->offset_reg, word);
  if (s.unit->offset_msg) FwHki_Send(s.context, s.unit->offset_msg, &word);
  return HWL_OK;
}

int HwlAp_GetPtsOffset(HWL_HANDLE handle, int32_t* offset) {
  Sync s;
  if (int e = sync_of(handle, offset, "HwlAp_GetPtsOffset: Null pointer\n", &s)) return e;
  *offset = static_cast<int32_t>(rd(s.chip, s.unit->offset_reg));
  return HWL_OK;
}

int HwlAp_GetSyncStatus(HWL_HANDLE handle, uint32_t* status) {
  Sync s;
  if (int e = sync_of(handle, status, "HwlAp_GetSyncStatus: Null pointer\n", &s)) return e;
  *status = (rd(s.chip, kApSyncReg) >> s.unit->status_bit) & 1u;
  return HWL_OK;
}

int HwlAp_GetPtsStcDelta(HWL_HANDLE handle, uint32_t delta[2]) {
  Sync s;
  if (int e = sync_of(handle, delta, "HwlAp_GetPtsStcDelta: Null pointer\n", &s)) return e;
  // The selector goes first, so that both parts read below belong to this instance.
  masked(s.chip, kApSyncReg, 3u << 12, s.unit->selector << 12);
  const uint32_t low = (rd(s.chip, kApSyncReg) >> 14) & 3u;
  // The register holds the difference without its lowest two bits. The cast to int32_t extends the
  // sign before widening: 0xFFFFFFFF with low bits 1 gives -1 * 4 + 1 = -3, returned as 0xFFFFFFFD
  // and 0xFFFFFFFF.
  const int64_t high = static_cast<int32_t>(rd(s.chip, kApPtsStcHighReg));
  const uint64_t value = static_cast<uint64_t>(high * 4 + low);
  delta[0] = static_cast<uint32_t>(value);
  delta[1] = static_cast<uint32_t>(value >> 32);
  return HWL_OK;
}

// Does its own checks instead of using sync_of, because SECONDARY answers an invalid name here,
// with a message.
int HwlAp_GetPesHeaderFlags(HWL_HANDLE handle, uint32_t* flags) {
  uint32_t name = 0;
  if (int e = Ap_GetInstanceName(handle, &name)) return e;
  if (!flags) {
    Hwl_DebugPrint(kModule, 3, "HwlAp_GetPesHeaderFlags: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (name == HWL_AP_SECONDARY) {
    Hwl_DebugPrint(kModule, 3, "HwlAp_GetPesHeaderFlags: Invalid AP name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t chip = static_cast<ApHandle*>(handle)->head.context->frame->chip;
  *flags = rd(chip, name == HWL_AP_SPDIF ? 0x257Cu : 0x24C8u);
  return HWL_OK;
}
