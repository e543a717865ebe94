// The overlays' picture attributes and their public entries: the
// deinterlacing mode, the background colour register of the video
// overlays, the anamorphic scaling option, the scaler coefficients and the
// video-delay subscription.
// Video overlays are programmed through messages to the kernel's overlay
// engine; the background colour goes to the blender register directly.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/fw/hwl_pending.h"
#include "tvapp/chiplib/overlay/ovl_attr.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr uint32_t kDeinterlaceModes = 11;  // modes 0 to 10
constexpr uint32_t kTransferAlignment = 4;
constexpr uint32_t kTransferFlags = 1;

struct Ctx {
  HwlProcessContext* context = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  uint32_t name() const { return instance ? instance->name : 0; }
  uint32_t device_word() const { return context && context->frame ? context->frame->device_id : 0; }
};

int resolve(HWL_HANDLE handle, Ctx* c) {
  const int r = Ovl_GetContexts(handle, &c->context, &c->instance, &c->process, &c->shared, &c->record,
                                &c->loopback, &c->chip);
  if (r == HWL_OK && (!c->instance || !c->shared || !c->record)) return HWL_ERROR_INVALID_HANDLE;
  return r;
}

int refuse(const char* text, int result) {
  Hwl_DebugPrint(kModule, kFailure, "%s", text);
  return result;
}

// The chips whose overlay engine scales anamorphically.
bool anamorphic_chip(uint32_t device_word) {
  const uint32_t low = device_word & 0xFFFF;
  return device_word == 0x114865 || device_word == 0x124865 || low == 0x4884 || low == 0x4872;
}

// The seven payload words the engine accepts.
bool anamorphic_payload_ok(const uint32_t* w) {
  return w[0] < 50 && w[1] >= 1 && w[1] <= 50 && w[2] >= 51 && w[2] <= 100 && w[0] < w[1] && w[3] <= 100 - w[2] &&
         w[4] >= 51 && w[4] <= 100 && w[5] <= 100 - w[4] && w[6] >= 75 && w[6] <= 300;
}

// The blender's background register of video overlays 3 and 4 (chip 0).
constexpr uint32_t kBackgroundReg[2] = {0x1278, 0x1A78};

}  // namespace

// ---- Workers --------------------------------------------------------------------------------------------

int OvlSetDeinterlace(HWL_HANDLE handle, OvlSharedBlock* shared, uint32_t name, uint32_t mode) {
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  if (mode >= kDeinterlaceModes) return HWL_ERROR_BAD_PARAMETER;
  if (mode >= 1 && mode <= 7) return kOvlModeNotAvailable;
  const uint32_t word = shared->deinterlace_table[mode];
  return OvlHki_Send(handle, name, OVL_HKI_SET_DEINTERLACE, 1, &word);
}

int Ovl_SetBackgroundColourReg(HwlProcessContext* context, uint32_t name, const uint16_t* colour,
                               uint32_t converted) {
  if (!context || !colour) return HWL_ERROR_NULL_POINTER;
  if (name != HWL_OVL_V0SCALE && name != HWL_OVL_V1SCALE) return HWL_ERROR_INVALID_NAME;
  int32_t c[3] = {colour[0], colour[1], colour[2]};
  if (!converted) {
    // (G, B, R) to BT.601 Y, Cb, Cr.
    const double g = colour[0], b = colour[1], r = colour[2];
    c[0] = static_cast<int32_t>(0.587 * g + 0.114 * b + 0.299 * r);
    c[1] = static_cast<int32_t>(-0.331264 * g + 0.5 * b - 0.168736 * r);
    c[2] = static_cast<int32_t>(-0.418688 * g - 0.081312 * b + 0.5 * r);
  }
  uint32_t value = 0;
  for (uint32_t i = 0; i < 3; ++i) value |= (static_cast<uint32_t>(c[i] >> 2) & 0xFF) << (8 * i);
  const uint32_t reg = kBackgroundReg[name - HWL_OVL_V0SCALE];
  const uint32_t old = VyrCore_ReadReg32(0, reg);
  value |= old & 0xFF000000u;
  if (name == HWL_OVL_V1SCALE) value |= 0x80000000u;
  VyrCore_WriteReg32(0, reg, value);
  return HWL_OK;
}

int OvlSetAnamorphicOption(HWL_HANDLE handle, uint32_t name, const uint32_t* payload, uint32_t device_word) {
  if (!anamorphic_chip(device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (!anamorphic_payload_ok(payload)) return HWL_ERROR_BAD_PARAMETER;
  return OvlHki_Send(handle, name, OVL_HKI_SET_ANAMORPHIC_OPTION, 7, payload);
}

int OvlGetAnamorphicOption(HWL_HANDLE handle, uint32_t name, uint32_t* payload, uint32_t device_word) {
  if (!anamorphic_chip(device_word)) return HWL_ERROR_NOT_SUPPORTED;
  return OvlHki_SendReceive(handle, name, OVL_HKI_GET_ANAMORPHIC_OPTION, 0, nullptr, 7, payload);
}

// Video overlays: the table travels in a transfer buffer in video memory
// that lives only for the call. The size word is the caller's table size in
// bytes: a table shorter than its shape is refused rather than read past.
int OvlSetScalerCoeff(HWL_HANDLE handle, uint32_t name, HwlProcessContext* context, OvlSharedBlock* shared,
                      uint32_t type, uint32_t enable, const int16_t* coefficients, uint32_t size) {
  if (Ovl_IsGraphics(name)) {
    return OvlSetGraphicsScalerCoeff(handle, name, context, shared, type, enable, coefficients, size);
  }
  if (!Ovl_IsVideo(name)) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t phases = (type & 0xFF) / 2 + 1, taps = (type >> 8) & 0xFF;
  const uint32_t max_phases = name == HWL_OVL_V0SCALE ? 32 : 16;
  const bool bit17 = (type >> 17) & 1, bit19 = (type >> 19) & 1;
  if (taps > 10 || phases > max_phases || (bit17 && (name != HWL_OVL_V0SCALE || bit19))) {
    return HWL_ERROR_CORE_DRIVER;
  }
  if (coefficients && size < phases * taps * sizeof(int16_t)) return HWL_ERROR_CORE_DRIVER;
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  uint32_t channel = context->frame->channel;
  uint32_t offset = 0;
  const int chip = static_cast<int>(context->frame->chip);
  auto* buffer = static_cast<uint32_t*>(
      VyrCore_VideoMemAlloc(chip, &channel, kScalerCoeffBufferBytes, kTransferAlignment, &offset, kTransferFlags));
  if (!buffer) return HWL_ERROR_CORE_DRIVER;
  VyrCore_VideoMemSetName(buffer, "Scaler coeff buffer");
  std::memset(buffer, 0, kScalerCoeffBufferBytes);
  buffer[0] = type;
  buffer[1] = enable;
  if (coefficients) {
    for (uint32_t i = 0; i < phases; ++i) {
      for (uint32_t j = 0; j < taps; ++j) {
        buffer[2 + 10 * i + j] = static_cast<uint32_t>(static_cast<int32_t>(coefficients[taps * i + j]));
      }
    }
  }
  buffer[kScalerCoeffBufferBytes / 4 - 1] = size;
  VyrCore_VideoMemCacheInvalidate(chip, buffer, kScalerCoeffBufferBytes);
  const uint32_t payload[3] = {coefficients ? 1u : 0u, offset, 0};
  uint32_t reply = 0;
  int result = OvlHki_SendReceive(handle, name, OVL_HKI_SET_SCALER_COEFF, 3, payload, 1, &reply);
  if (result == HWL_OK && reply == 0) result = HWL_ERROR_OUT_OF_RESOURCE;
  VyrCore_VideoMemSetName(buffer, nullptr);
  VyrCore_VideoMemFree(chip, buffer);
  return result;
}

// ---- Video delay ----------------------------------------------------------------------------------------

namespace {

// The subscription word of an overlay notice, as every overlay message's
// word is made, and the mask that compares component and command.
uint32_t notice_word(uint32_t name, uint32_t id) {
  uint32_t physical = 0, virtual_index = 0;
  OvlHki_GetIndices(name, &physical, &virtual_index);
  return HWL_OVL << 21 | (id & 0xFF) << 5 | (virtual_index & 0xF) << 13 | (physical & 7) << 17;
}
constexpr uint32_t kNoticeMask = 0x1BFFFE0;

// Notice 37 on the collecting thread: the overlay's callback gets the
// notice's payload words 1 and 2.
void video_delay_handler(void* user_data, uint32_t word, uint32_t* payload) {
  auto* record = static_cast<OvlSharedRecord*>(user_data);
  if (!record || !record->video_delay_callback || !payload) return;
  const auto callback = reinterpret_cast<OvlVideoDelayCallback>(record->video_delay_callback);
  callback(record->video_delay_cookie, payload + 1, word, record->name);
}

}  // namespace

int OvlCollectVideoDelay(HWL_HANDLE handle, OvlSharedRecord* record, OvlVideoDelayCallback callback, void* cookie,
                         uint32_t period) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (record->video_delay_callback && callback) return kOvlBusy;
  if (!record->video_delay_callback && !callback) return HWL_OK;
  if (period == 0) return HWL_ERROR_BAD_PARAMETER;
  OvlInstance* instance = nullptr;
  HwlProcessContext* context = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* own = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  const int r = Ovl_GetContexts(handle, &context, &instance, &process, &shared, &own, &loopback, &chip);
  if (r != HWL_OK) return r;
  if (!context || !instance) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t name = instance->name;
  record->video_delay_cookie = cookie;
  const uint32_t payload[3] = {callback ? 1u : 0u, period, 0};
  OvlHki_Send(handle, name, OVL_HKI_SET_VIDEO_DELAY, 3, payload);
  record->video_delay_callback = reinterpret_cast<void*>(callback);
  const uint32_t word = notice_word(name, kOvlNoticeVideoDelay);
  if (!callback) return FwHki_CollectDisable(context, word | kHkdPayloadFlag | 3);
  return FwHki_CollectEnable(context, word | kHkdPayloadFlag | 3, kNoticeMask, video_delay_handler, record);
}

// ---- Public entries ------------------------------------------------------------------------------------

int HwlOvl_SetDeinterlace(HWL_HANDLE handle, uint32_t mode) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (Ovl_IsGraphics(c.name())) return refuse("HwlOvl_SetDeinterlace: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  const int s = OvlSetDeinterlace(handle, c.shared, c.name(), mode);
  if (s == HWL_OK) c.record->deinterlace_mode = mode;
  return s;
}

int HwlOvl_SetAnamorphicOption(HWL_HANDLE handle, const uint32_t* option) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!option) return refuse("HwlOvl_SetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (Ovl_IsGraphics(c.name())) {
    return refuse("HwlOvl_SetAnamorphicOption: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  const uint32_t a = option[0], b = option[1], m = option[2];
  if (a < 1 || a > 49 || b < 1 || b > 49 || m < 51 || m > 100 || a >= b) return HWL_ERROR_BAD_PARAMETER;
  if (c.device_word() == 0x14865 || c.device_word() == 0x24865) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t payload[7] = {a, b, m, (100 - m) / 2, 100, 0, 100};
  return OvlSetAnamorphicOption(handle, c.name(), payload, c.device_word());
}

int HwlOvl_GetAnamorphicOption(HWL_HANDLE handle, uint32_t* option) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (!option) return refuse("HwlOvl_GetAnamorphicOption: Null pointer\n", HWL_ERROR_NULL_POINTER);
  if (Ovl_IsGraphics(c.name())) {
    return refuse("HwlOvl_GetAnamorphicOption: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  if (c.device_word() == 0x14865 || c.device_word() == 0x24865) return HWL_ERROR_NOT_SUPPORTED;
  uint32_t payload[7] = {};
  const int s = OvlGetAnamorphicOption(handle, c.name(), payload, c.device_word());
  if (s == HWL_OK) {
    for (uint32_t i = 0; i < 3; ++i) option[i] = payload[i];
  }
  return s;
}

int HwlOvl_SetScalerCoeff(HWL_HANDLE handle, uint32_t type, uint32_t size, const int16_t* table) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  const uint32_t low = type & 0xFF, second = (type >> 8) & 0xFF;
  if (low > 32 || second > 10) return HWL_ERROR_NOT_SUPPORTED;
  if (c.name() != HWL_OVL_GR0 && c.name() != HWL_OVL_V0SCALE && low > 16) return HWL_ERROR_NOT_SUPPORTED;
  return OvlSetScalerCoeff(handle, c.name(), c.context, c.shared, type, table ? 1u : 0u, table, size);
}

int HwlOvl_CollectVideoDelay(HWL_HANDLE handle, OvlVideoDelayCallback callback, void* cookie, uint32_t period) {
  Ctx c;
  const int r = resolve(handle, &c);
  if (r != HWL_OK) return r;
  if (Ovl_IsGraphics(c.name())) {
    return refuse("HwlOvl_CollectVideoDelay: Graphics overlay handle\n", HWL_OVL_ERROR_WRONG_KIND);
  }
  return OvlCollectVideoDelay(handle, c.record, callback, cookie, period);
}
