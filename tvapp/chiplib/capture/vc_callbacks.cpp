// Capture callbacks and the buffer hand-off: the video-field, VBI-buffer,
// VGA and format-change callbacks, holding and releasing captured video
// buffers, moving the video to another overlay, and register access
// through a capture handle.
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

namespace {

// The VGA phase-detection notifications in registration order.
constexpr uint32_t kVgaNotifications[] = {
    VC_HKI_VGA_PHASE_ANALYSE, VC_HKI_VGA_PHASE_HELD_BUFFER, VC_HKI_VGA_PHASE_DONE,    VC_HKI_VGA_PHASE_PROGRESS,
    VC_HKI_VGA_PHASE_FAILED,  VC_HKI_VGA_PHASE_FAILED_2,    VC_HKI_VGA_ADJUSTED_ERROR};

int post(const VcCall& c, uint32_t id) { return FwHki_Send(c.context, VcMessageWord(c.unit, id), nullptr); }

constexpr VcCallbackService kVideo{&VcInstance::VidCallback,
                                   &VcInstance::VidCookie,
                                   VC_HKI_VIDEO_BUFFER_READY,
                                   VC_HKI_VID_CALLBACK_ENABLE,
                                   VC_HKI_VID_CALLBACK_DISABLE,
                                   Vc_VidTrampoline,
                                   "HwlVc_vidCalbackEnable: Invalid handle\n",
                                   "HwlVc_vidCallabckDisable: Invalid handle\n"};
constexpr VcCallbackService kVbi{&VcInstance::VbiCallback,
                                 &VcInstance::VbiCookie,
                                 VC_HKI_VBI_BUFFER_READY,
                                 VC_HKI_VBI_CALLBACK_ENABLE,
                                 VC_HKI_VBI_CALLBACK_DISABLE,
                                 Vc_VbiTrampoline,
                                 "HwlVc_vbiCalbackEnable: Invalid handle\n",
                                 "HwlVc_vbiCallabckDisable: Invalid handle\n"};

int enable_buffer_callback(HWL_HANDLE handle, VcDataCallback function, void* cookie, const VcCallbackService& s) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", s.enable_name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!function) return HWL_ERROR_NULL_POINTER;
  VcInstance* in = c.in;
  if (in->*s.callback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  VcLocks locks(c.pd, false, true);
  const uint32_t key = VcNotifyKey(c.unit, s.notification);
  const int r = FwHki_CollectEnable(c.context, key, kVcNotifyMask, s.trampoline, in);
  if (r != HWL_OK) return r;
  in->*s.callback = function;
  in->*s.cookie = cookie;
  const int sent = post(c, s.enable);
  if (sent != HWL_OK) {
    in->*s.callback = nullptr;
    in->*s.cookie = nullptr;
    FwHki_CollectDisable(c.context, key);
    return sent;
  }
  return HWL_OK;
}

// Waits for no reply, so a callback may switch itself off from inside its call.
int disable_buffer_callback(HWL_HANDLE handle, const VcCallbackService& s) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", s.disable_name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!(in->*s.callback)) return HWL_OK;
  VcLocks locks(c.pd, false, true);
  post(c, s.disable);
  const int r = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, s.notification));
  if (r != HWL_OK) return r;
  in->*s.callback = nullptr;
  in->*s.cookie = nullptr;
  return HWL_OK;
}

// The index of a video buffer among the instance's buffers, or -1.
int buffer_index(const VcInstance* in, uint32_t address) {
  const uint32_t n = in->VideoBufferCount <= kVcMaxBuffers ? in->VideoBufferCount : kVcMaxBuffers;
  for (uint32_t i = 0; i < n; ++i) {
    if (in->Plane1Buffers[i] == address) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// ---- Video and VBI completion ---------------------------------------------------------------

int HwlVc_vidCallbackEnable(HWL_HANDLE h, VcDataCallback function, void* cookie) {
  return enable_buffer_callback(h, function, cookie, kVideo);
}
int HwlVc_vidCallbackDisable(HWL_HANDLE h) { return disable_buffer_callback(h, kVideo); }
int HwlVc_vbiCallbackEnable(HWL_HANDLE h, VcDataCallback function, void* cookie) {
  return enable_buffer_callback(h, function, cookie, kVbi);
}
int HwlVc_vbiCallbackDisable(HWL_HANDLE h) { return disable_buffer_callback(h, kVbi); }

// ---- VGA phase detection ----------------------------------------------------------------------

int HwlVc_vgaCallbackEnable(HWL_HANDLE handle, VcVgaCallback function, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_vgaCallbackEnable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (in->VgaCallback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  VcLocks locks(c.pd, false, true);
  size_t done = 0;
  for (; done < std::size(kVgaNotifications); ++done) {
    const int r =
        FwHki_CollectEnable(c.context, VcNotifyKey(c.unit, kVgaNotifications[done]), kVcNotifyMask, Vc_vgaCallback, in);
    if (r != HWL_OK) {
      for (size_t k = 0; k < done; ++k) FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, kVgaNotifications[k]));
      return r;
    }
  }
  in->VgaCookie = cookie;
  in->VgaCallback = function;
  const int sent = post(c, VC_HKI_VGA_CALLBACK_ENABLE);
  if (sent != HWL_OK) {
    in->VgaCookie = nullptr;
    in->VgaCallback = nullptr;
    for (uint32_t id : kVgaNotifications) FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, id));
  }
  return sent;
}

int HwlVc_vgaCallbackDisable(HWL_HANDLE handle) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_vgaCallbackDisable: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!in->VgaCallback) return HWL_OK;
  VcLocks locks(c.pd, false, true);
  post(c, VC_HKI_VGA_CALLBACK_DISABLE);
  int last = HWL_OK;
  for (uint32_t id : kVgaNotifications) last = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, id));
  if (last != HWL_OK) return last;
  in->VgaCookie = nullptr;
  in->VgaCallback = nullptr;
  return HWL_OK;
}

// ---- Format-change report ---------------------------------------------------------------------

int HwlVc_EnableFmtChangeReport(HWL_HANDLE handle, VcFormatCallback function, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_EnableFmtChangeReport: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!function) return HWL_ERROR_NULL_POINTER;
  if (in->FormatChangeCallback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  if (in->UnitIndex > 1) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, false, true);
  post(c, VC_HKI_DISABLE_RESOLUTION_REPORT);
  const uint32_t key = VcNotifyKey(c.unit, VC_HKI_FORMAT_CHANGE);
  const int r = FwHki_CollectEnable(c.context, key, kVcNotifyMask, Vc_FormatChangeTrampoline, in);
  if (r != HWL_OK) return r;
  in->FormatChangeCallback = function;
  in->FormatChangeCookie = cookie;
  const int sent = post(c, VC_HKI_ENABLE_RESOLUTION_REPORT);
  if (sent != HWL_OK) {
    in->FormatChangeCallback = nullptr;
    in->FormatChangeCookie = nullptr;
    FwHki_CollectDisable(c.context, key);
  }
  return sent;
}

int HwlVc_DisableFmtChangeReport(HWL_HANDLE handle) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_DisableFmtChangeReport: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!in->FormatChangeCallback) return HWL_OK;
  if (in->UnitIndex > 1) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, false, true);
  post(c, VC_HKI_DISABLE_RESOLUTION_REPORT);
  const int r = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, VC_HKI_FORMAT_CHANGE));
  if (r != HWL_OK) return r;
  in->FormatChangeCallback = nullptr;
  in->FormatChangeCookie = nullptr;
  return HWL_OK;
}

// ---- Buffer hand-off ----------------------------------------------------------------------------

void Vc_CaptureBufferTrampoline(void* instance, uint32_t word, uint32_t* payload) {
  auto* in = static_cast<VcInstance*>(instance);
  if (!in || !payload || VcMessageId(word) != VC_HKI_BUFFER_HELD || !in->CaptureBufferCallback) return;
  in->CaptureBufferCallback(in, payload[0], in->CaptureBufferCookie);
}

int HwlVc_CaptureVideoBuffer(HWL_HANDLE handle, VcBufferCallback function, void* cookie) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_CaptureVideoBuffer: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (!in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_CaptureVideoBuffer: Invalid open mode\r\n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  if (!function) return HWL_ERROR_NULL_POINTER;
  if (!in->VideoBufferCount) return HWL_VC_ERROR_INVALID_SETUP;
  in->CaptureBufferCookie = cookie;
  if (!in->CaptureBufferCallback) {
    in->CaptureBufferCallback = function;
    const int r = FwHki_CollectEnable(c.context, VcNotifyKey(c.unit, VC_HKI_BUFFER_HELD), kVcNotifyMask,
                                      Vc_CaptureBufferTrampoline, in);
    if (r != HWL_OK) {
      in->CaptureBufferCallback = nullptr;
      return r;
    }
  }
  return post(c, VC_HKI_CAPTURE_THEN_HOLD);
}

int HwlVc_ReleaseVideoBuffer(HWL_HANDLE handle, uint32_t address) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ReleaseVideoBuffer: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!c.in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ReleaseVideoBuffer: Invalid open mode\r\n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  const int index = buffer_index(c.in, address);
  if (index < 0) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ReleaseVideoBuffer: Invalid buffer pointer\r\n");
    return kVcErrorOutOfRange;
  }
  return FwHki_Send(c.context, VcMessageWord(c.unit, VC_HKI_RELEASE_BUFFER) | static_cast<uint32_t>(index), nullptr);
}

int HwlVc_HoldReleaseVideoBuffer(HWL_HANDLE handle, uint32_t hold, uint32_t address) {
  VcCall c;
  VcInstance* in = static_cast<VcInstance*>(handle);
  if (!in || Vc_GetContexts(in, &c.in, &c.context, &c.pd, nullptr, &c.us, &c.chip, &c.unit) != HWL_OK ||
      in->TypeWord != kVcTypeWord) {
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, true, true);
  if (hold) return VcHki_Send(c.context, c.unit, VC_HKI_HOLD_NEXT_BUFFER, 0, nullptr);
  const int index = buffer_index(in, address);
  if (index < 0) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ReleaseVideoBuffer: Invalid buffer pointer\r\n");
    return kVcErrorOutOfRange;
  }
  return VcHki_Send(c.context, c.unit, VC_HKI_RELEASE_HELD_BUFFER, static_cast<uint8_t>(index), nullptr);
}

// ---- Others -------------------------------------------------------------------------------------

int Vc_Reconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE old_overlay, HWL_HANDLE new_overlay) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_Reconnect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, false, true);
  if (!old_overlay || !new_overlay) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_Reconnect: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcInstance* in = c.in;
  if (component != HWL_OVL || in->VideoSinkType != HWL_OVL || !in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "Vc_Reconnect: Invalid component\r\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  const int r = Ovl_Disconnect(old_overlay, HWL_VC, in);
  if (r != HWL_OK) return r;
  for (uint32_t k = 0; k < kVcOverlaySlots; ++k) {
    if (in->VideoSinks[k] == old_overlay) {
      in->VideoSinks[k] = new_overlay;
      in->VideoSinkTypes[k] = HWL_OVL;
    } else if (in->VideoSinks[k] == new_overlay) {
      in->VideoSinks[k] = nullptr;
      in->VideoSinkTypes[k] = 0;
    }
  }
  in->VideoSinkType = HWL_OVL;
  in->VideoSink = new_overlay;
  return Ovl_Connect(new_overlay, HWL_VC, in, c.unit);
}

uint32_t HwlVc_GetStatus(HWL_HANDLE handle, uint32_t offset) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetStatus: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (c.in->UnitIndex > 1) return kVcErrorFailed;
  return VcRead(c.chip, offset);
}

int HwlVc_WriteReg(HWL_HANDLE handle, uint32_t offset, uint32_t value) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_WriteReg: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (c.in->UnitIndex <= 1) VcWrite(c.chip, offset, value);
  return HWL_OK;
}
