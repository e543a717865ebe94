// Mode detection and the VGA input controls: switching mode detection and
// its threshold, the mode-detection callback, the user table of
// non-standard VGA modes, the sync polarities of a mode and the detected
// ones, the VGA active window and the VGA phase detection.
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/capture/vc_regs.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Turns mode-detection and VGA input calls on a handle into messages for the kernel side, keeping
// a local copy of what was set so that the getters answer without asking it. A call first resolves
// its handle into a VcCall, which carries the instance, the shared blocks, the chip and the unit
// that later steps use. Callback registration collects the three notifications below, then sends
// the enable message, and undoes both if a step fails. Table loading goes through video memory,
// and sync polarity goes straight to registers. The phase calls share one message id and differ in
// their command word.
constexpr uint32_t kModeNotifications[] = {VC_HKI_MODE_DETECTED, VC_HKI_MODE_UNMATCHED, VC_HKI_MODE_LOST};

// Every operation here resolves its handle through the common entry step
// and then checks the type word.
bool resolve(HWL_HANDLE handle, VcCall* c, const char* message = nullptr) {
  auto* in = static_cast<VcInstance*>(handle);
  // The type word is read only once Vc_GetContexts has accepted the handle. A failure here prints
  // nothing; the caller's message covers just the wrong-type case.
  if (Vc_GetContexts(in, &c->in, &c->context, &c->pd, nullptr, &c->us, &c->chip, &c->unit) != HWL_OK) return false;
  if (in->TypeWord != kVcTypeWord) {
    if (message) Hwl_DebugPrint(HWL_VC, 3, "%s", message);
    return false;
  }
  return true;
}

uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The payload is always built eight words wide with the unused ones zero, while length decides how
// many are sent: 2 for control and stop, 8 for start, phase and configuration.
int phase_command(const VcCall& c, uint32_t command, uint32_t parameter, uint8_t length) {
  const uint32_t payload[8] = {command, parameter, 0, 0, 0, 0, 0, 0};
  return VcHki_Send(c.context, c.unit, VC_HKI_VGA_PHASE_DETECTION, length, payload);
}

}  // namespace

// ---- Mode detection -----------------------------------------------------------------------------

int HwlVc_SetModeDetection(HWL_HANDLE handle, uint32_t enable) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  {
    // The locks cover only the flag. The inner scope releases them before the message goes out.
    VcLocks locks(c.pd, true, true);
    c.in->ModeDetectArmed = enable;
  }
  // Any nonzero value goes out as 1, so a call with 5 sends the same word as a call with 1.
  const uint32_t word = enable ? 1 : 0;
  return VcHki_Send(c.context, c.unit, VC_HKI_MODE_DETECT_ENABLE, 1, &word);
}

int HwlVc_ModeDetectionOff(HWL_HANDLE handle) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The flag is cleared and the message sent by the shared setter; the registered callback stays
  // in place and is not called.
  return HwlVc_SetModeDetection(handle, 0);
}

int HwlVc_ModeDetectionOn(HWL_HANDLE handle) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The stored report is handed to the callback before detection is armed, on the calling thread
  // and with no lock taken here. A caller therefore has to expect its function to run before this
  // call returns, even if the arming below then fails.
  if (c.in->ModeDetectCallback) c.in->ModeDetectCallback(c.in->ModeDetectCookie, c.in->ModeReport, 0, 0);
  const int r = HwlVc_SetModeDetection(handle, 1);
  if (r != HWL_OK) return r;
  // Phase detection is restarted only after arming succeeded. The result is not checked, so the
  // return value speaks for the arming alone.
  VcHki_Send(c.context, c.unit, VC_HKI_VGA_PHASE_DETECT_RESTART, 0, nullptr);
  return HWL_OK;
}

int HwlVc_IsModeDetectionEnabled(HWL_HANDLE handle, uint32_t* enabled) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!enabled) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_IsModeDetectionEnabled: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // This reads the flag the last HwlVc_SetModeDetection stored; the kernel side is not asked.
  VcLocks locks(c.pd, true, true);
  *enabled = c.in->ModeDetectArmed;
  return HWL_OK;
}

int HwlVc_GetModeReport(HWL_HANDLE handle, void* report) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!report) return HWL_ERROR_BAD_PARAMETER;
  // The whole stored report is copied, so the caller's buffer must be at least as large as
  // ModeReport. Word 1 of it is the mode number.
  std::memcpy(report, c.in->ModeReport, sizeof c.in->ModeReport);
  return HWL_OK;
}

int DbgVc_SetModeDetectionThreshold(HWL_HANDLE handle, uint32_t threshold) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  // The threshold lives in pd, not in the instance, and is stored before the send. The getter
  // below returns this copy, also when the send failed.
  c.pd->ModeDetectThreshold = threshold;
  return VcHki_Send(c.context, c.unit, VC_HKI_MODE_DETECT_SET_THRESHOLD, 1, &threshold);
}

int DbgVc_GetModeDetectionThreshold(HWL_HANDLE handle, uint32_t* threshold) {
  // The pointer is checked before the handle, so a call with both bad reports the null pointer.
  if (!threshold) {
    Hwl_DebugPrint(HWL_VC, 3, "DbgVc_GetModeDetectionThreshold: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  *threshold = c.pd->ModeDetectThreshold;
  return HWL_OK;
}

int HwlVc_ModeDetectCallbackEnable(HWL_HANDLE handle, VcModeDetectCallback function, void* cookie) {
  // A null function must be refused because a null ModeDetectCallback is what marks the instance
  // as having no registration. The check comes before the handle is looked at.
  if (!function) return HWL_ERROR_NULL_POINTER;
  VcCall c;
  if (!resolve(handle, &c, "HwlVc_ModeDetectCallbackEnable: Invalid handle\n")) return HWL_ERROR_INVALID_HANDLE;
  VcInstance* in = c.in;
  // One instance holds one callback. Replacing it takes a HwlVc_ModeDetectCallbackDisable first.
  if (in->ModeDetectCallback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  VcLocks locks(c.pd, false, true);
  size_t done = 0;
  for (; done < std::size(kModeNotifications); ++done) {
    const int r = FwHki_CollectEnable(c.context, VcNotifyKey(c.unit, kModeNotifications[done]), kVcNotifyMask,
                                      Vc_modeDetectCallback, in);
    if (r != HWL_OK) {
      // Only the notifications already enabled are undone. If the third enable fails, done is 2
      // and entries 0 and 1 are disabled again, leaving the instance unregistered.
      for (size_t k = 0; k < done; ++k) FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, kModeNotifications[k]));
      return r;
    }
  }
  in->ModeDetectCookie = cookie;
  in->ModeDetectCallback = function;
  // The kernel side is told last, when the collectors and the callback are already in place to
  // take what it reports.
  const int sent = VcHki_Send(c.context, c.unit, VC_HKI_MODE_DETECT_CALLBACK_ENABLE, 0, nullptr);
  if (sent != HWL_OK) {
    // A refused message takes back the whole registration, so a later enable starts afresh instead
    // of finding the instance already registered.
    in->ModeDetectCookie = nullptr;
    in->ModeDetectCallback = nullptr;
    for (uint32_t id : kModeNotifications) FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, id));
  }
  return sent;
}

int HwlVc_ModeDetectCallbackDisable(HWL_HANDLE handle) {
  VcCall c;
  if (!resolve(handle, &c, "HwlVc_ModeDetectCallbackEnable: Invalid handle\n")) return HWL_ERROR_INVALID_HANDLE;
  VcInstance* in = c.in;
  // Disabling without a registration succeeds and sends nothing, so a repeated disable is
  // harmless.
  if (!in->ModeDetectCallback) return HWL_OK;
  VcLocks locks(c.pd, false, true);
  // The order mirrors enabling: the kernel side is told first, then the notifications are given
  // up, and the callback is cleared last. An early return leaves ModeDetectCallback set, so
  // another disable runs these steps again.
  const int sent = VcHki_Send(c.context, c.unit, VC_HKI_MODE_DETECT_CALLBACK_DISABLE, 0, nullptr);
  if (sent != HWL_OK) return sent;
  for (uint32_t id : kModeNotifications) {
    const int r = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, id));
    if (r != HWL_OK) return r;
  }
  in->ModeDetectCookie = nullptr;
  in->ModeDetectCallback = nullptr;
  return HWL_OK;
}

// The new table is announced to the kernel side before the old block is
// freed, and the unit's block changes under the shared lock, so the mode
// detector never reads a freed table; a failed load keeps the old table.
int HwlVc_ModeDetectLoadVgaLUT(HWL_HANDLE handle, const void* table, uint32_t length, uint32_t /*unused*/) {
  VcCall c;
  if (!resolve(handle, &c, "HwlVc_ModeDetectLoadVgaLUT: Invalid handle\n")) return HWL_ERROR_INVALID_HANDLE;
  if (!table) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ModeDetectLoadVgaLUT: pNonStandardVgaLUT is NULL\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const int chip = static_cast<int>(c.chip);
  uint32_t channel = 1, offset = 0;
  // The allocation yields two names for the block: a pointer for filling and freeing it here, and
  // an offset that goes into the message and into VgaLutBlock.
  void* block = VyrCore_VideoMemAlloc(chip, &channel, length, 4, &offset, 1);
  if (!block) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Could not allocate memory (%d) for HKD comm.\n", "HwlVc_ModeDetectLoadVgaLUT",
                   static_cast<int>(length));
    return HWL_ERROR_CORE_DRIVER;
  }
  VyrCore_VideoMemSetName(block, "VC MD LUT buffer");
  // The table is copied in full before its offset is announced. Exactly length bytes are read, so
  // the caller's table must hold that many.
  std::memcpy(block, table, length);
  VyrCore_VideoMemCacheInvalidate(chip, block, length);
  VcLocks locks(c.pd, true, false);
  const uint32_t payload[2] = {offset, length};
  const int r = FwHki_Send(c.context, VcPayloadWord(c.unit, VC_HKI_MODE_DETECT_LOAD_VGA_LUT, 2), payload);
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(chip, 1));
  if (r != HWL_OK) {
    // The new block was not taken over, so it is freed here; VgaLutBlock has not been touched yet.
    VyrCore_VideoMemFree(chip, block);
    return r;
  }
  // VgaLutBlock holds an offset, with 0 meaning no earlier table. The old block's pointer is
  // rebuilt as aperture base plus offset for the free, so a first load frees nothing.
  const uint32_t old = c.us->VgaLutBlock;
  c.us->VgaLutBlock = offset;
  if (old && base) VyrCore_VideoMemFree(chip, base + old);
  return HWL_OK;
}

namespace {

// The sync polarities (horizontal, vertical; 1 negative) of a detector
// mode, or false when the mode leaves them as they are.
bool mode_polarity(uint32_t mode, uint32_t* horizontal, uint32_t* vertical) {
  // Both ends of a range count. The four groups share no mode, so their order does not matter: 27
  // falls in 25 to 30 and gives 0, 0, while 34 and 534 match no group and leave the outputs
  // unwritten.
  const auto in = [mode](uint32_t lo, uint32_t hi) { return mode >= lo && mode <= hi; };
  if (mode == 1 || mode == 21 || mode == 33 || in(36, 41) || mode == 43 || mode == 48 || mode == 58 || mode == 257) {
    *horizontal = 0, *vertical = 1;
  } else if (in(2, 3) || in(22, 24) || mode == 31 || mode == 258 || in(535, 536)) {
    *horizontal = 1, *vertical = 0;
  } else if (in(4, 7) || in(15, 16) || mode == 256 || in(259, 260) || in(512, 519)) {
    *horizontal = 1, *vertical = 1;
  } else if (in(8, 14) || in(17, 20) || in(25, 30) || mode == 32 || in(520, 533)) {
    *horizontal = 0, *vertical = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int HwlVc_SetSyncPolarityForMode(HWL_HANDLE handle, uint32_t mode) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  uint32_t h = 0, v = 0;
  if (mode_polarity(mode, &h, &v)) VcSetSyncPolarity(c.chip, c.unit, h, v);
  // This field is set for every mode, including those without a polarity entry. The mask 0xE
  // limits the change to three bits, so 0xC in them becomes 0x2 and the other bits stay.
  VcModify(c.chip, kVcRegs[c.unit].output_format, 0xEu, 0x2u);
  return HWL_OK;
}

int HwlVc_GetInputVideoSrcHVSyncPolarity(HWL_HANDLE handle, uint32_t* horizontal, uint32_t* vertical) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!horizontal || !vertical) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetInputVideoSrcHVSyncPolarity: Null pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, true);
  // Detected polarities are read for units 0 and 1 only. For a higher unit the call still returns
  // HWL_OK and leaves both outputs as the caller set them.
  if (c.in->UnitIndex <= 1) VcGetDetectedSyncPolarity(c.chip, c.unit, horizontal, vertical);
  return HWL_OK;
}

// ---- VGA active window ----------------------------------------------------------------------------

int HwlVc_SetActiveWindow(HWL_HANDLE handle, HWL_RECT window) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVgaActiveWindow: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The window can be set and read only while the instance is open for video.
  if (!c.in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetVgaActiveWindow: Invalid open mode\r\n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  uint32_t words[2];
  static_assert(sizeof words == sizeof window);
  // The rectangle is sent as its raw bytes, two 16-bit fields to a word: top 10 and left 20 make
  // the first word 20 << 16 | 10. The assertion stops the build if the rectangle's size stops
  // matching the payload.
  std::memcpy(words, &window, sizeof words);
  // The copy is stored before the send and is what HwlVc_GetVgaActiveWindow returns.
  std::memcpy(c.in->VgaActiveWindow, words, sizeof words);
  return FwHki_Send(c.context, VcPayloadWord(c.unit, VC_HKI_SET_ACTIVE_WIN, 2), words);
}

int HwlVc_GetVgaActiveWindow(HWL_HANDLE handle, HWL_RECT* window) {
  if (!window) return HWL_ERROR_NULL_POINTER;
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetVgaActiveWindow: Invalid handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!c.in->VideoOpen) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetVgaActiveWindow: Invalid open mode\r\n");
    return HWL_VC_ERROR_INVALID_OPEN_MODE;
  }
  std::memcpy(window, c.in->VgaActiveWindow, sizeof c.in->VgaActiveWindow);
  return HWL_OK;
}

// ---- VGA phase detection ----------------------------------------------------------------------

int HwlVc_SetVGAPhaseDetectMode(HWL_HANDLE handle, uint32_t mode, uint32_t value) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  c.in->VgaPhaseDetectMode = mode;
  // The value counts in mode 2 only. Mode 1 with value 32 stores 0, and the message carries the
  // mode but not the value.
  c.in->VgaPhaseDetectValue = mode == 2 ? value : 0;
  return VcHki_Send(c.context, c.unit, VC_HKI_VGA_PHASE_DETECT_SETMODE, 1, &mode);
}

int HwlVc_GetVGAPhaseDetectMode(HWL_HANDLE handle, uint32_t* mode, uint32_t* value) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode || !value) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, true, true);
  *mode = c.in->VgaPhaseDetectMode;
  // Outside mode 2 the caller's value is left untouched, so it must not be taken as a result
  // without looking at the mode.
  if (*mode == 2) *value = c.in->VgaPhaseDetectValue;
  return HWL_OK;
}

int HwlVc_VGAPhaseDetectControl(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VcLocks locks(c.pd, true, true);
  // On and off are accepted only after HwlVc_SetVGAPhaseDetectMode has chosen mode 2; otherwise
  // nothing is sent.
  if (c.in->VgaPhaseDetectMode != 2) return HWL_ERROR_BAD_PARAMETER;
  return phase_command(c, flag ? VC_HKI_VGA_PHASE_CONTROL_ON : VC_HKI_VGA_PHASE_CONTROL_OFF, 0, 2);
}

int HwlVc_SetPhaseAdjust(HWL_HANDLE handle, uint32_t phase, uint32_t apply) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // Without apply nothing is sent, and the caller gets 25 where HwlVc_SetVgaPhaseConfig returns
  // HWL_OK for the same case.
  if (!apply) return 25;
  // The kernel side reads the word the payload names while it parses.
  uint32_t value = phase;
  return phase_command(c, VC_HKI_VGA_PHASE_SET, address_of(&value), 8);
}

int DbgVc_SetPhaseAdjust(HWL_HANDLE handle, uint32_t phase, uint32_t apply) {
  return HwlVc_SetPhaseAdjust(handle, phase, apply);
}

int HwlVc_SetVgaPhaseConfig(HWL_HANDLE handle, const void* config, uint32_t apply) {
  VcCall c;
  if (!resolve(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  // The apply check comes before the pointer check, so a null configuration is accepted when
  // nothing is to be applied.
  if (!apply) return HWL_OK;
  if (!config) return HWL_ERROR_NULL_POINTER;
  // A fixed kVcVgaPhaseConfigBytes is read from the caller's buffer, which must be at least that
  // long. VgaPhaseConfigSet then marks the stored copy as filled.
  std::memcpy(c.in->VgaPhaseConfig, config, kVcVgaPhaseConfigBytes);
  c.in->VgaPhaseConfigSet = 1;
  return phase_command(c, VC_HKI_VGA_PHASE_SET_CONFIG, address_of(config), 8);
}

int DbgVc_PhaseDetectStart(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!resolve(handle, &c, "DbgVc_PhaseDetectStart: Invalid handle\r\n")) return HWL_ERROR_INVALID_HANDLE;
  // A zero flag makes this a successful call that sends nothing; it does not stop a running
  // detection. DbgVc_PhaseDetectStop treats its flag the same way.
  if (!flag) return HWL_OK;
  return phase_command(c, VC_HKI_VGA_PHASE_DETECTION_START, 0, 8);
}

int DbgVc_PhaseDetectStop(HWL_HANDLE handle, uint32_t flag) {
  VcCall c;
  if (!resolve(handle, &c, "DbgVc_PhaseDetectStop: Invalid handle\r\n")) return HWL_ERROR_INVALID_HANDLE;
  if (!flag) return HWL_OK;
  return phase_command(c, VC_HKI_VGA_PHASE_DETECTION_STOP, 0, 2);
}
