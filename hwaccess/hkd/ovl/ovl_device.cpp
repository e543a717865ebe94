/*
 * Defines the overlay component's shared state and the helpers that bound offsets, reply lengths,
 * field descriptors and colour matrix indices before they are used.
 */
#include "hwaccess/hkd/ovl/ovl_device.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"

OvlHkiDevice g_ovlhki;
ScalerFilterSlot g_ovl_scaler_filters[OVL_UNITS][OVL_FILTER_KINDS];

namespace {

// The count occupies the word's low five bits, so 31 is the largest it can hold.
constexpr uint32_t kMaxPayload = 31;

}  // namespace

uint8_t* ovlhki_video_memory(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes) {
  if (!info || !info->fb_base || !hkd_fb_range_ok(info, offset, bytes)) return nullptr;
  return const_cast<uint8_t*>(info->fb_base) + offset;
}

uint32_t ovlhki_reply(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* words, uint32_t n) {
  if (n == 0) return hkd_put_lld_message(info, word & ~(HKD_MSG_PAYLOAD | 0x1Fu), nullptr);
  uint32_t copy[kMaxPayload] = {};
  // Clamping keeps the copy inside the buffer and the count out of bit 5, where the opcode starts;
  // 40 words become 31.
  if (n > kMaxPayload) n = kMaxPayload;
  std::memcpy(copy, words, 4 * n);
  return hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | n, copy);
}

uint32_t ovlhki_fd_valid(const OvlFieldDescriptor* fd) {
  if (!fd || fd->Valid == 0) return 0;
  const tag_PICT_DESC& p = fd->Picture;
  if (p.nFieldSequenceLength == 0 || p.nFieldSequenceLength <= fd->FieldIndex) return 0;
  return p.coded_width && p.coded_height && p.display_width && p.display_height ? 1 : 0;
}

ColConSetting* GetColConSetting(const DisplayOutput* out, OvlhkiOverlayState* state) {
  if (!state) return nullptr;
  uint32_t id = out ? out->ColConMatrixId : 1;
  if (id >= OVL_COLCON_MATRIX_IDS) id = 1;
  // Only the low byte is the index: 0x102 picks setting 2, while 9 or more falls back to setting
  // 0.
  const uint32_t index = state->ColConMap[id] & 0xFF;
  return &state->ColConSettings[index < OVL_COLCON_MATRIX_IDS ? index : 0];
}
