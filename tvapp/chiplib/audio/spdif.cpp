// The S/PDIF output: instances across processes, mode, output selection,
// channel status, mute, user data bit, power, streaming, the underflow
// notification and the CRC unit.
#include "tvapp/chiplib/audio/spdif.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_SPDIF;

using View = HwlAudioView<SpdifHandle, SpdifProcessArea, SpdifSharedRecord>;

bool view_of(HWL_HANDLE h, View* out) {
  return HwlAudioHeadView(h, HWL_SPDIF, 1, 2, Spdif_ProcessArea, Spdif_SharedRecord, out);
}

uint32_t read(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void write(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
void set_bit(uint32_t chip, uint32_t reg, uint32_t bit, bool on) {
  const uint32_t v = read(chip, reg);
  write(chip, reg, on ? v | 1u << bit : v & ~(1u << bit));
}

int invalid(const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return HWL_ERROR_INVALID_PARAMETER;
}

}  // namespace

// ---- Steps ---------------------------------------------------------------------------------------------

void SPDIF_ResetPort(uint32_t chip) {
  set_bit(chip, kSpdifPowerReg, 9, false);
  set_bit(chip, kSpdifRoutingReg, 13, false);
  set_bit(chip, kSpdifControlReg, 2, false);
  set_bit(chip, kSpdifControlReg, 0, false);
}

// ---- Open and close ----------------------------------------------------------------------------------

int HwlSPDIF_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!context) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_Open: Invalid process context\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != HWL_SPDIF_PRIMARY && name != HWL_SPDIF_SECONDARY) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_Open: Invalid name\r\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (name == HWL_SPDIF_SECONDARY) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_Open: No hardware support\r\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (!Hwl_ContextValid(context) || !context->frame) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_Open: SPDIF process context not initialised\r\n");
    return HWL_ERROR_NOT_INITIALIZED;
  }
  if (!handle) return HWL_ERROR_INVALID_PARAMETER;
  const uint32_t chip = context->frame->chip;
  const HwlAudioOpen open{
      handle, context, name, sharing, existed, HWL_SPDIF, SpdifMutexKey(chip), "HwlSPDIF_Open: Not shared\r\n"};
  // A free name: the muted flag, configuration, clock configuration and
  // mode words keep what the record held.
  auto first_open = [chip](SpdifSharedRecord* rec) {
    rec->mode_set = rec->streaming = rec->status_set = rec->clock_set = 0;
    rec->irq_count = 0;
    rec->notify_enabled = 0;
    rec->power_state = 2;
    rec->fifo_index = kSpdifNoFifo;
    VyrCore_PmSetBlockPower(chip, 0, kSpdifPowerMask, 0);
    SPDIF_ResetPort(chip);
  };
  return HwlAudioOpenInstance(open, Spdif_ProcessArea(context), Spdif_SharedRecord(context->frame, name), first_open,
                              [](SpdifHandle* h) { h->underflow_callback = nullptr; });
}

int HwlSPDIF_Close(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_Close: Still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  // The kernel's clean-up of the reservation lowers the shared count and
  // frees the record's name at 0.
  struct Steps : HwlAudioCloseSteps {
    const View& s;
    void release() {
      SpdifSharedRecord* rec = s.record;
      SPDIF_ResetPort(s.chip);
      rec->name = 0;
      rec->mode_set = rec->status_set = rec->streaming = rec->clock_set = 0;
      rec->power_state = 2;
      rec->fifo_index = kSpdifNoFifo;
      rec->sharing = 0;
    }
    void released() { VyrCore_PmSetBlockPower(s.chip, 1, kSpdifPowerMask, 0); }
  } steps{{}, s};
  const int r =
      HwlAudioCloseInstance(s.chip, HWL_SPDIF, s.handle->head.name, SpdifMutexKey(s.chip), s.area, s.record, steps);
  if (r != HWL_OK) return r;
  HwlAudioHandleClose(s.handle, true, [](SpdifHandle* h) {
    h->reserved = 0;
    h->underflow_callback = nullptr;
  });
  return HWL_OK;
}

// ---- Mode and configuration ----------------------------------------------------------------------------

int HwlSPDIF_SetMode(HWL_HANDLE handle, const HwlSPDIFDeviceMode* deviceMode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceMode) return invalid("HwlSPDIF_SetMode: Invalid parameter\r\n");
  if (deviceMode->dualChannel != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetMode: dual channel not supported\r\n");
    return HWL_SPDIF_ERROR_NOT_SUPPORTED;
  }
  if (deviceMode->resolution == 3) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetMode: 24 bit res not supported\r\n");
    return HWL_SPDIF_ERROR_NOT_SUPPORTED;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->mode = *deviceMode;
  set_bit(s.chip, kSpdifControlReg, 1, deviceMode->dataType == 1);
  write(s.chip, kSpdifFormatReg, ((read(s.chip, kSpdifFormatReg) & 0xFF9FFFFFu) | 0x00400000u) & 0xFF5FFFFFu);
  s.record->mode_set = 1;
  return HWL_OK;
}

int HwlSPDIF_GetMode(HWL_HANDLE handle, HwlSPDIFDeviceMode* deviceMode) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!deviceMode) return invalid("HwlSPDIF_GetMode: Invalid parameter\r\n");
  if (!s.record->mode_set) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_GetMode: Mode not set\r\n");
    return HWL_SPDIF_ERROR_MODE_NOT_SET;
  }
  *deviceMode = s.record->mode;
  return HWL_OK;
}

int HwlSPDIF_SetConfig(HWL_HANDLE handle, const uint32_t* outputs) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!outputs) return invalid("HwlSPDIF_SetConfig: Invalid parameter\r\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->outputs = *outputs;
  uint32_t v = read(s.chip, kSpdifRoutingReg);
  if (*outputs == 0) {
    v &= ~(1u << 12);
  } else if (*outputs == 1) {
    v |= 1u << 11;
  } else {
    v = (v & ~(1u << 12)) | 1u << 11;
  }
  write(s.chip, kSpdifRoutingReg, v);
  return HWL_OK;
}

int HwlSPDIF_GetConfig(HWL_HANDLE handle, uint32_t* outputs) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!outputs) return invalid("HwlSPDIF_GetConfig: Invalid parameter\r\n");
  *outputs = s.record->outputs;
  return HWL_OK;
}

int HwlSPDIF_SetClockConfig(HWL_HANDLE handle, const uint32_t* clockConfig) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!clockConfig || *clockConfig >= 2) return invalid("HwlSPDIF_SetClockConfig: Invalid parameter\r\n");
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetClockConfig: still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->clock_config = *clockConfig;
  s.record->clock_set = 1;
  return HWL_OK;
}

// ---- Power -------------------------------------------------------------------------------------------

int HwlSPDIF_SetPowerState(HWL_HANDLE handle, uint32_t state) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (state != 1 && state != 2) return invalid("HwlSPDIF_SetPowerState: Invalid parameter\r\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  if (s.record->streaming && state == 1) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetPowerState: still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  s.record->power_state = state;
  set_bit(s.chip, kSpdifPowerReg, 9, state == 2);
  set_bit(s.chip, kSpdifRoutingReg, 13, state == 2);
  return HWL_OK;
}

int HwlSPDIF_GetPowerState(HWL_HANDLE handle, uint32_t* state) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!state) return invalid("HwlSPDIF_GetPowerState: Invalid parameter\r\n");
  *state = s.record->power_state;
  return HWL_OK;
}

// ---- Channel status, mute and user data bit ----------------------------------------------------------------

int HwlSPDIF_SetChannelStatus(HWL_HANDLE handle, uint32_t channels, const uint8_t status[kSpdifStatusBytes]) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!status) return invalid("HwlSPDIF_SetChannelStatus: Invalid parameter\r\n");
  if (status[0] & 0x01) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetChannelStatus: professional use not supported\r\n");
    return HWL_SPDIF_ERROR_BAD_STATUS;
  }
  if (status[0] & 0xC0) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetChannelStatus: Only mode 0 supported\r\n");
    return HWL_SPDIF_ERROR_BAD_STATUS;
  }
  if (channels != 2) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_SetChannelStatus: single channel selection not supported\r\n");
    return HWL_SPDIF_ERROR_NOT_SUPPORTED;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  std::memcpy(s.record->status, status, kSpdifStatusBytes);
  const uint32_t word =
      uint32_t{status[0]} | uint32_t{status[1]} << 8 | uint32_t{status[2]} << 16 | uint32_t{status[3]} << 24;
  VyrCore_AperWriteReg32(static_cast<int>(s.chip), 0, kSpdifStatusReg, word);
  const uint32_t control = VyrCore_AperReadReg32(static_cast<int>(s.chip), 0, kSpdifControlReg);
  VyrCore_AperWriteReg32(static_cast<int>(s.chip), 0, kSpdifControlReg,
                         (control & ~0xFF00u) | uint32_t{status[4]} << 8);
  s.record->status_set = 1;
  return HWL_OK;
}

int HwlSPDIF_GetChannelStatus(HWL_HANDLE handle, uint32_t channels, uint8_t status[kSpdifStatusBytes]) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!status) return invalid("HwlSPDIF_GetChannelStatus: Invalid parameter\r\n");
  if (channels != 2) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_GetChannelStatus: single channel selection not supported\r\n");
    return HWL_SPDIF_ERROR_NOT_SUPPORTED;
  }
  if (!s.record->status_set) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_GetChannelStatus: channel status not set\r\n");
    return HWL_SPDIF_ERROR_STATUS_NOT_SET;
  }
  std::memcpy(status, s.record->status, kSpdifStatusBytes);
  return HWL_OK;
}

int HwlSPDIF_Mute(HWL_HANDLE handle, uint32_t mute) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if ((mute == 1 && s.record->muted == 1) || (mute == 0 && s.record->muted == 0)) return HWL_OK;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  s.record->muted = mute;
  set_bit(s.chip, kSpdifControlReg, 2, mute == 1);
  return HWL_OK;
}

int HwlSPDIF_IsMuted(HWL_HANDLE handle, uint32_t* muted) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!muted) return invalid("HwlSPDIF_IsMuted: Invalid parameter\r\n");
  *muted = s.record->muted;
  return HWL_OK;
}

int HwlSPDIF_SetUserDataBit(HWL_HANDLE handle, uint32_t bit) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  set_bit(s.chip, kSpdifControlReg, 0, bit == 1);
  return HWL_OK;
}

int HwlSPDIF_GetUserDataBit(HWL_HANDLE handle, uint32_t* bit) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!bit) return invalid("HwlSPDIF_GetUserDataBit: Invalid parameter\r\n");
  *bit = read(s.chip, kSpdifControlReg) & 1u;
  return HWL_OK;
}

// ---- Streaming -----------------------------------------------------------------------------------------

int HwlSPDIF_StartStream(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (s.record->streaming) return HWL_OK;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  if (!s.record->mode_set) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_StartStream: Mode not set\r\n");
    return HWL_SPDIF_ERROR_MODE_NOT_SET;
  }
  if (!s.record->status_set) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_StartStream: channel status not set\r\n");
    return HWL_SPDIF_ERROR_STATUS_NOT_SET;
  }
  const uint32_t outputs = s.record->outputs;
  if (VyrCore_ExternalAudioControl(static_cast<int>(s.chip), 0, outputs == 1 ? 7 : 6) != 1) {
    Hwl_DebugPrint(kModule, 3, "HwlSPDIF_StartStream: VyrCore_ExternalAudioControl failed\r\n");
    return HWL_ERROR_EXTERNAL_AUDIO;
  }
  SPDIF_EnableUnderflowInt(handle, s.handle->underflow_callback ? 1 : 0);
  if (outputs == 0 || outputs == 2) set_bit(s.chip, kSpdifRoutingReg, 13, true);
  if (outputs == 1 || outputs == 2) set_bit(s.chip, kSpdifRoutingReg, 14, true);
  set_bit(s.chip, kSpdifPowerReg, 9, true);
  s.record->streaming = 1;
  return HWL_OK;
}

int HwlSPDIF_StopStream(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!s.record->streaming) return HWL_OK;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, SpdifMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  SPDIF_EnableUnderflowInt(handle, 0);
  const uint32_t outputs = s.record->outputs;
  if (outputs == 0 || outputs == 2) set_bit(s.chip, kSpdifRoutingReg, 13, false);
  if (outputs == 1 || outputs == 2) set_bit(s.chip, kSpdifRoutingReg, 14, false);
  set_bit(s.chip, kSpdifPowerReg, 9, false);
  s.record->streaming = 0;
  return HWL_OK;
}

// ---- Underflow notification ----------------------------------------------------------------------------

int HwlSPDIF_UnderflowNotify(HWL_HANDLE handle, HwlSPDIFUnderflowCallback callback, uint32_t userValue) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  return HwlAudioNotifySubscribe(
      s, &SpdifHandle::underflow_callback, &SpdifHandle::underflow_user_value, callback, userValue,
      SpdifMutexKey(s.chip), SPDIF_EnableUnderflowInt,
      {kModule, "HwlSPDIF_UnderflowNotify: Multiple processes not supported\r\n", HWL_SPDIF_ERROR_NOT_SUPPORTED});
}

int HwlSPDIF_ResetIRQCounter(HWL_HANDLE handle) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  return HwlAudioResetCount(&s.area->mutex, SpdifMutexKey(s.chip), &s.record->irq_count);
}

int SPDIF_EnableUnderflowInt(HWL_HANDLE handle, uint32_t enable) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  const HwlAudioUnderflowInt irq{s.context,
                                 s.chip,
                                 HWL_SPDIF,
                                 s.handle->head.name,
                                 &s.record->fifo_index,
                                 &s.record->notify_enabled,
                                 SPDIF_UnderflowCallback,
                                 "SPDIF_EnableUnderflowInt: Acquire/Release FifoInt failed\n"};
  return HwlAudioEnableUnderflowInt(irq, handle, enable);
}

void SPDIF_UnderflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t) {
  if (block != 0 || status_reg != kSpdifFifoStatusReg) return;
  uint32_t index;
  if (!HwlAudioUnderflowFifo(status, &index)) return;
  View s;
  if (!view_of(handle, &s) || index != s.record->fifo_index) return;
  const uint32_t count = ++s.record->irq_count;
  HwlSPDIFUnderflowCallback callback = s.handle->underflow_callback;
  if (callback) callback(handle, count, s.handle->underflow_user_value, status);
}

// ---- CRC unit ------------------------------------------------------------------------------------------

int HwlSPDIF_StartCRCCalc(HWL_HANDLE handle, uint32_t bitCount) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (bitCount == 0) return invalid("HwlSPDIF_StartCRCCalc: Invalid parameter\r\n");
  set_bit(s.chip, kSpdifCrcReg, 17, false);
  write(s.chip, kSpdifCrcCountReg, bitCount);
  set_bit(s.chip, kSpdifCrcReg, 18, false);
  set_bit(s.chip, kSpdifCrcReg, 17, true);
  return HWL_OK;
}

int HwlSPDIF_CRCCollectionEnable(HWL_HANDLE handle, uint32_t enable) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  set_bit(s.chip, kSpdifCrcReg, 17, false);
  if (!enable) return HWL_OK;
  write(s.chip, kSpdifCrcReg, read(s.chip, kSpdifCrcReg) & ~0xFFFFu);
  set_bit(s.chip, kSpdifCrcReg, 18, false);
  set_bit(s.chip, kSpdifCrcReg, 17, true);
  return HWL_OK;
}

int HwlSPDIF_CRCCollectionSetBitCount(HWL_HANDLE handle, uint32_t bitCount) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (bitCount == 0) return invalid("HwlSPDIF_CRCCollectionSetBitCount: Invalid parameter\r\n");
  write(s.chip, kSpdifCrcCountReg, bitCount);
  return HWL_OK;
}

int HwlSPDIF_IsCRCReady(HWL_HANDLE handle, uint32_t* ready) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!ready) return invalid("HwlSPDIF_IsCRCReady: Invalid parameter\r\n");
  const uint32_t v = read(s.chip, kSpdifCrcReg);
  if ((v & 1u << 18) || !(v & 1u << 17)) return HWL_ERROR_INVALID_PARAMETER;
  *ready = (v >> 16) & 1u;
  return HWL_OK;
}

int HwlSPDIF_ReadCRCValue(HWL_HANDLE handle, uint32_t* crc) {
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!crc) return invalid("HwlSPDIF_ReadCRCValue: Invalid parameter\r\n");
  const uint32_t v = read(s.chip, kSpdifCrcReg);
  if ((v & 1u << 18) || !(v & 1u << 17)) return HWL_ERROR_INVALID_PARAMETER;
  if (!(v & 1u << 16)) return HWL_SPDIF_ERROR_CRC_NOT_READY;
  *crc = v & 0xFFFFu;
  return HWL_OK;
}

// ---- What other components call ------------------------------------------------------------------------

int HwlSPDIF_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  if (!name) return invalid("HwlSPDIF_GetInstanceName: Invalid parameter\r\n");
  View s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  *name = s.handle->head.name;
  return HWL_OK;
}
