// The two video memory regions of the stream manager's pool: region 1
// serves the primary window and region 2 the PIP window; each is filled
// from the bottom and emptied all at once. Nothing bounds a region: a
// layout of the primary window may run on into region 2 while the PIP
// window is unused.
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;

}  // namespace

AVSM_VMEM_REGIONS g_avsmRegions;

void avsm_vmem_init(uint32_t poolOffset) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  r.base1 = r.next1 = poolOffset;
  r.base2 = r.next2 = poolOffset + AVSM_REGION1_BYTES;
  // The region sizes stand in the used words until the first reset.
  r.used1 = AVSM_REGION1_BYTES;
  r.used2 = AVSM_REGION2_BYTES;
}

int32_t avsm_vmem_alloc(uint32_t* offset, void** address, uint32_t size, uint32_t alignment, uint32_t region) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region != 1 && region != 2) return AVSM_VMEM_BAD_REGION;
  uint32_t& next = region == 1 ? r.next1 : r.next2;
  const uint32_t base = region == 1 ? r.base1 : r.base2;
  uint32_t& used = region == 1 ? r.used1 : r.used2;
  if (alignment != 0 && next % alignment != 0) next += alignment - next % alignment;
  if (offset) *offset = next;
  if (address) {
    auto* aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
    *address = aperture ? aperture + next : nullptr;
  }
  next += size;
  used = next - base;
  return AVSM_SUCCESS;
}

int32_t avsm_vmem_reset(uint32_t region) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region == 1) {
    r.next1 = r.base1;
    r.used1 = 0;
  } else if (region == 2) {
    r.next2 = r.base2;
    r.used2 = 0;
  } else {
    return AVSM_VMEM_BAD_REGION;
  }
  return AVSM_SUCCESS;
}

uint32_t avsm_vmem_base() { return g_avsmRegions.base1; }

uint32_t avsm_vmem_used(uint32_t region) {
  if (region == 1) return g_avsmRegions.used1;
  if (region == 2) return g_avsmRegions.used2;
  return static_cast<uint32_t>(AVSM_VMEM_BAD_REGION);
}

int32_t avsm_vmem_set_used(uint32_t region, uint32_t bytes) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region == 1) {
    if (r.used2 != 0) return AVSM_VMEM_REGION2_IN_USE;
    r.used1 = bytes;
    r.next1 = r.base1 + bytes;
  } else if (region == 2) {
    r.used2 = bytes;
    r.next2 = r.base2 + bytes;
  } else {
    return AVSM_VMEM_BAD_REGION;
  }
  return AVSM_SUCCESS;
}
