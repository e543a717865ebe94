// Display 1's gamma tables: one video-memory buffer of six slots of three
// 1024-entry components (identity, inverted, test values, constant 85, the
// caller's table, the computed table), set and read back.
//
// Every process that has display 1 open holds its own share of the buffer
// and reaches it at its own address (the state keeps the buffer's offset);
// the buffer goes with the last share.
#include <cmath>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

uint16_t* slot_of(DispInstance* instance, int slot) {
  uint8_t* base = Disp_ProcessData(instance->context)->gamma_buffer;
  return base ? reinterpret_cast<uint16_t*>(base + kDispGammaSlotBytes * static_cast<uint32_t>(slot)) : nullptr;
}

void make_coherent(DispInstance* instance, const void* address, uint32_t bytes) {
  VyrCore_VideoMemCacheInvalidate(static_cast<int>(instance->state->chip), address, bytes);
}

// A usable gamma value: a positive number (0, negatives and NaN would
// turn the power into nonsense or a division by zero; an infinite one
// makes every entry 1024, outside the ten bits).
bool usable_gamma(double g) { return std::isfinite(g) && g > 0.0; }

}  // namespace

void Disp_FillGammaTestValues(uint16_t* entries, uint32_t count) {
  uint32_t state = 0x143AF;
  for (uint32_t i = 0; i < count; ++i) {
    state *= 0x87AAE2BFu;
    state = (state & ~0xFFu) | ((state ^ (state >> 24)) & 0xFFu);
    entries[i] = static_cast<uint16_t>(state);
  }
}

int Disp_AllocGammaBuffer(DispInstance* instance) {
  DispState* st = instance->state;
  HWLFramex* f = instance->context->frame;
  uint32_t offset = 0;
  auto* buffer = static_cast<uint8_t*>(
      VyrCore_VideoMemAlloc(static_cast<int>(st->chip), &f->channel, kDispGammaBufferBytes, 128, &offset, 1));
  if (!buffer) return HWL_ERROR_OUT_OF_RESOURCE;
  VyrCore_VideoMemSetName(buffer, "Gamma LUT buffer");
  Disp_ProcessData(instance->context)->gamma_buffer = buffer;
  st->gamma_cpu_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
  st->gamma_offset = offset;
  std::memset(buffer, 0, kDispGammaBufferBytes);
  uint16_t* identity = slot_of(instance, 0);
  uint16_t* inverted = slot_of(instance, 1);
  uint16_t* constant = slot_of(instance, 3);
  for (uint32_t i = 0; i < kDispGammaSlotEntries; ++i) {
    const uint32_t j = i % kDispGammaEntries;
    identity[i] = static_cast<uint16_t>(j);
    inverted[i] = static_cast<uint16_t>(kDispGammaEntries - 1 - j);
    constant[i] = 85;
  }
  Disp_FillGammaTestValues(slot_of(instance, 2), kDispGammaSlotEntries);
  make_coherent(instance, buffer, kDispGammaBufferBytes);
  return HWL_OK;
}

int Disp_ShareGammaBuffer(DispInstance* instance) {
  const DispState* st = instance->state;
  if (!st->gamma_cpu_address) return HWL_ERROR_OUT_OF_RESOURCE;
  auto* buffer = static_cast<uint8_t*>(VyrCore_VideoMemShare(static_cast<int>(st->chip), st->gamma_offset));
  Disp_ProcessData(instance->context)->gamma_buffer = buffer;
  return buffer ? HWL_OK : HWL_ERROR_OUT_OF_RESOURCE;
}

void Disp_ReleaseGammaBuffer(DispInstance* instance) {
  DispState* st = instance->state;
  DispProcessData* pd = Disp_ProcessData(instance->context);
  if (pd->gamma_buffer) VyrCore_VideoMemFree(static_cast<int>(st->chip), pd->gamma_buffer);
  pd->gamma_buffer = nullptr;
  if (st->open_count <= 0) {  // the last close on the chip: the buffer is gone
    st->gamma_cpu_address = 0;
    st->gamma_offset = 0;
  }
}

int HwlDisp_SetGammaLUT(HWL_HANDLE handle, uint32_t type, const uint16_t* table, uint32_t blender, double gamma_b,
                        double gamma_g, double gamma_r) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_0) return HWL_ERROR_NOT_SUPPORTED;
  const double gamma[3] = {gamma_b, gamma_g, gamma_r};
  // A refused request leaves the stored one as it was.
  const int slot = DispGammaSlotOf(type);
  if (slot < 0 || (type == 6 && !table)) return HWL_ERROR_BAD_PARAMETER;
  if (type == 1 && !(usable_gamma(gamma_b) && usable_gamma(gamma_g) && usable_gamma(gamma_r)))
    return HWL_ERROR_BAD_PARAMETER;
  uint16_t* entries = slot_of(instance, slot);
  if (!entries) return HWL_ERROR_OUT_OF_RESOURCE;
  {
    DispMutexGuard lock(instance);
    st->gamma_type = type;
    st->gamma_blender = blender;
    for (int c = 0; c < 3; ++c) st->gamma_value[c] = gamma[c];
    if (type == 1) {
      for (uint32_t c = 0; c < 3; ++c) {
        const double exponent = 1.0 / gamma[c];
        for (uint32_t j = 0; j < kDispGammaEntries; ++j) {
          const double x = static_cast<double>(j) / kDispGammaEntries;
          const double entry = std::trunc(kDispGammaEntries * std::pow(x, exponent));
          entries[c * kDispGammaEntries + j] = static_cast<uint16_t>(entry);
        }
      }
    } else if (type == 6) {
      std::memcpy(entries, table, kDispGammaSlotBytes);
    }
    if (type == 1 || type == 6) make_coherent(instance, entries, kDispGammaSlotBytes);
  }
  int r = Disp_StartGammaLoad(instance, st->gamma_offset + kDispGammaSlotBytes * static_cast<uint32_t>(slot));
  if (r != HWL_OK) return r;
  const uint32_t word = (blender & 0xFF) | (st->dual_view & 0xFF) << 8;
  return FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_LOAD_GAMMA_LUT, 1, true), &word);
}

int HwlDisp_GetGammaLUT(HWL_HANDLE handle, uint16_t* table, DispGammaRecord* record) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  const DispState* st = instance->state;
  if (st->display != HWL_DISPLAY_0) return HWL_ERROR_NOT_SUPPORTED;
  if (!table || !record) return HWL_ERROR_BAD_PARAMETER;
  int slot;
  {
    DispMutexGuard lock(instance);
    record->type = st->gamma_type;
    record->blender = st->gamma_blender;
    for (int c = 0; c < 3; ++c) record->gamma[c] = st->gamma_value[c];
    slot = DispGammaSlotOf(st->gamma_type);
  }
  if (slot < 0) return HWL_ERROR_BAD_PARAMETER;
  const uint16_t* entries = slot_of(instance, slot);
  if (!entries) return HWL_ERROR_OUT_OF_RESOURCE;
  std::memcpy(table, entries, kDispGammaSlotBytes);
  return HWL_OK;
}
