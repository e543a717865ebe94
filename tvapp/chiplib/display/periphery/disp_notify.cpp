// The display's notices from the kernel-side display handler (output CRC,
// frame-position snapshot, genlock, configuration) and the small message
// senders behind the display's kernel-side settings.
#include <cmath>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/periphery/disp_notify.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

namespace {

constexpr uint32_t kNoticeMask = 0x13FFFE0;
constexpr uint32_t kCrcNoticeMask = 0x13EFFE0;  // bit 16 (no CRC carried) not compared
constexpr uint32_t kCrcNotice = 1, kSnapshotNotice = 2, kGenlockNotice = 10, kConfigNotice = 11;

int send1(DispInstance* instance, uint32_t display, uint32_t opcode, uint32_t word) {
  return FwHki_Send(instance->context, DispMessageWord(display, opcode, 1, true), &word);
}

void crc_notice(void* cookie, uint32_t word, uint32_t* payload) {
  DispInstance* instance = Disp_ValidateHandle(cookie);
  if (!instance) return;
  DispMutexGuard lock(instance);
  DispState* st = instance->state;
  if (!st->crc_callback) return;
  reinterpret_cast<DispCrcCallback>(st->crc_callback)(st->crc_cookie, (word & 1u << 16) ? nullptr : payload);
}

void snapshot_notice(void* cookie, uint32_t, uint32_t* payload) {
  DispInstance* instance = Disp_ValidateHandle(cookie);
  if (!instance || !payload) return;
  DispState* st = instance->state;
  const uint32_t base = st->display == HWL_DISPLAY_0 ? 0 : 0x800;
  const uint32_t total = VyrCore_ReadReg32(static_cast<int>(st->chip), base + dispreg::CRTC_TOTAL);
  const double h_total = (total & 0x3FFF) + 1.0;
  const double v_total = ((total >> 16) & 0x7FF) + 1.0;
  DispStatus status{};
  Disp_GetStatus(instance, &status);
  const double refresh = status.refresh;
  double pixel_rate = refresh * h_total * v_total;
  if (DispModeInterlaced(DispModeWord(st->mode_index))) pixel_rate /= 2;
  DispSnapshotReport report{payload[0], payload[1], payload[2], 0, 0.0f};
  // A refresh of 0 (the pixel PLL could not be read) gives no time rather
  // than a division by zero.
  if (pixel_rate > 0 && std::isfinite(pixel_rate)) {
    const double ns_per_pixel = std::trunc(1e9 / pixel_rate);
    report.time_us = static_cast<uint32_t>(ns_per_pixel * (payload[2] + h_total * payload[1] + 1) / 1000);
  }
  report.refresh = static_cast<float>(std::trunc((refresh * 1000 + 5) / 10) / 100);
  if (st->snapshot_callback) {
    reinterpret_cast<DispSnapshotCallback>(st->snapshot_callback)(st->snapshot_cookie, &report, payload[2]);
  }
}

void genlock_notice(void* cookie, uint32_t, uint32_t* payload) {
  DispInstance* instance = Disp_ValidateHandle(cookie);
  if (!instance) return;
  if (void* callback = instance->state->genlock_callback) {
    reinterpret_cast<DispGenlockCallback>(callback)(cookie, payload);
  }
}

}  // namespace

// ---- Notices ----------------------------------------------------------------------------------

int HwlDisp_SetCrcNotify(HWL_HANDLE handle, DispCrcCallback callback, void* cookie) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->crc_callback && callback) return HWL_DISP_ERROR_BUSY;
  if (!st->crc_callback && !callback) return HWL_OK;
  const uint32_t d = st->display;
  int r = send1(instance, d, callback ? DISP_HKI_SET_CONFIG : DISP_HKI_CLEAR_CONFIG, 1);
  if (r != HWL_OK) return r;
  if ((r = send1(instance, d, DISP_HKI_SET_CRC_PARAM, 1)) != HWL_OK) return r;
  DispMutexGuard lock(instance);
  st->crc_callback = reinterpret_cast<void*>(callback);
  st->crc_cookie = cookie;
  const uint32_t word = DispMessageWord(d, kCrcNotice, 0, false);
  return callback ? FwHki_CollectEnable(instance->context, word, kCrcNoticeMask, crc_notice, instance)
                  : FwHki_CollectDisable(instance->context, word);
}

int HwlDisp_SetSnapshotNotify(HWL_HANDLE handle, DispSnapshotCallback callback, void* cookie, uint32_t period) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->snapshot_callback && callback) return HWL_DISP_ERROR_BUSY;
  if (!st->snapshot_callback && !callback) return HWL_OK;
  if (period == 0) return HWL_ERROR_BAD_PARAMETER;
  st->snapshot_cookie = cookie;
  st->snapshot_callback = reinterpret_cast<void*>(callback);
  const uint32_t d = st->display;
  int r = send1(instance, d, callback ? DISP_HKI_SET_CONFIG : DISP_HKI_CLEAR_CONFIG, 2);
  if (r != HWL_OK) return r;
  if ((r = send1(instance, d, DISP_HKI_SET_SNAPSH_PARAM, period)) != HWL_OK) return r;
  const uint32_t word = DispMessageWord(d, kSnapshotNotice, 0, false);
  return callback ? FwHki_CollectEnable(instance->context, word, kNoticeMask, snapshot_notice, instance)
                  : FwHki_CollectDisable(instance->context, word);
}

int HwlDisp_GenlockingEx(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source, uint32_t mode,
                         DispGenlockCallback callback) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (mode != 0 && mode != 2 && mode != 6) return HWL_ERROR_BAD_PARAMETER;
  uint32_t source_word = 0;
  if (source_component == HWL_VC) {
    source_word = 0xFFFF;
  } else if (source_component == HWL_OVL) {
    uint32_t name = 0;
    const int r = Ovl_GetInstanceName(source, &name);
    if (r != HWL_OK) return r;
    source_word = name - 3;
  } else {
    return HWL_ERROR_BAD_ARGUMENT;
  }
  DispState* st = instance->state;
  st->genlock_callback = reinterpret_cast<void*>(callback);
  const uint32_t payload[3] = {source_word, mode, callback ? 1u : 0u};
  const int r = FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_ENABLE_GENLOCK, 3, true), payload);
  if (r != HWL_OK || !callback) return r;
  return FwHki_CollectEnable(instance->context, DispMessageWord(st->display, kGenlockNotice, 0, false), kNoticeMask,
                             genlock_notice, instance);
}

int HwlDisp_Genlocking(HWL_HANDLE handle, uint32_t source_component, HWL_HANDLE source, uint32_t mode) {
  return HwlDisp_GenlockingEx(handle, source_component, source, mode, nullptr);
}

// ---- Senders ------------------------------------------------------------------------------------

int HwlDisp_SetStc(HWL_HANDLE handle, uint32_t stc, uint32_t type) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  return send1(instance, instance->state->display, DISP_HKI_SET_STC, (stc & 0xF) << 16 | (type & 0xF));
}

int Disp_SendSync(HWL_HANDLE display, uint32_t value) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  return send1(instance, instance->state->display, DISP_HKI_SET_SYNC, value);
}

int Disp_ActivateFrc(HWL_HANDLE display, uint32_t flag) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  return send1(instance, instance->state->display, DISP_HKI_ENABLE_FRC, flag ? 1 : 0);
}

int Disp_SendEnableHdtv(HWL_HANDLE display, uint32_t argument) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  return FwHki_Send(instance->context,
                    DispMessageWord(instance->state->display, DISP_HKI_ENABLE_HDTV_DISPLAY + 1, argument, false),
                    nullptr);
}

int Disp_SendEnableHdtvEx(HWL_HANDLE display, uint32_t value) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  if (instance->state->display != HWL_DISPLAY_0) return HWL_ERROR_BAD_ARGUMENT;
  return send1(instance, HWL_DISPLAY_0, DISP_HKI_ENABLE_HDTV_DISPLAY + 2, value);
}

int Disp_SetConfigNotify(HWL_HANDLE display, void* cookie, DispConfigCallback callback, void* user) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  DispState* st = instance->state;
  if (st->config_callback && callback) return HWL_DISP_ERROR_BUSY;
  if (!st->config_callback && !callback) return HWL_OK;
  st->config_callback = reinterpret_cast<void*>(callback);
  st->config_cookie = cookie;
  st->config_user = user;
  const int r = send1(instance, HWL_DISPLAY_0, callback ? DISP_HKI_SET_CONFIG : DISP_HKI_CLEAR_CONFIG, 4);
  if (r != HWL_OK) return r;
  const uint32_t word = DispMessageWord(HWL_DISPLAY_0, kConfigNotice, 0, false);
  return callback ? FwHki_CollectEnable(instance->context, word, kNoticeMask, Disp_ConfigNotifyHandler, display)
                  : FwHki_CollectDisable(instance->context, word);
}

void Disp_ConfigNotifyHandler(void* display, uint32_t, uint32_t* payload) {
  DispInstance* instance = Disp_ValidateHandle(display);
  if (!instance || !payload) return;
  const DispState* st = instance->state;
  if (!st->config_callback) return;
  reinterpret_cast<DispConfigCallback>(st->config_callback)(st->config_cookie, payload[0], payload + 1,
                                                            st->config_user);
}

int Disp_SendSnapshotRequest(HWL_HANDLE display, uint32_t value, const uint32_t* record34) {
  DispInstance* instance = static_cast<DispInstance*>(display);
  // The 35 words assembled; the kernel's handler reads the first 21, so
  // those are what the message carries (a count of 35 would not fit the
  // word's five bits).
  uint32_t payload[35] = {};
  payload[0] = value;
  std::memcpy(payload + 1, record34, 34 * 4);
  return FwHki_Send(instance->context, DispMessageWord(HWL_DISPLAY_0, DISP_HKI_FORWARD_MODE_SET, 21, true), payload);
}

int Disp_OverlayConnectHook(HWL_HANDLE) { return HWL_OK; }
