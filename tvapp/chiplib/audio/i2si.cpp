// The I2S audio input: instances across processes, links to stream
// interfaces through the input FIFOs, mode, pins, power, streaming and the
// overflow notification.
#include "tvapp/chiplib/audio/i2si.h"

#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_I2SI;

// An entry's view of a valid handle.
using I2si = HwlAudioView<I2siHandle, I2siProcessArea, I2siSharedRecord>;

// Entries call this before touching the view: `out` holds usable chip, context, area, record and
// handle members only after it has returned true, and they turn false into
// HWL_ERROR_INVALID_HANDLE.
bool view_of(HWL_HANDLE h, I2si* out) {
  return HwlAudioHeadView(h, HWL_I2SI, 1, 2, I2si_ProcessArea, I2si_SharedRecord, out);
}

// Clears first and sets second, so a bit present in both masks ends up set. The read and the write
// are separate accesses, so a concurrent change to the same register could be lost; SetMode,
// SetPin and SetPowerState hold the instance mutex around their register changes.
void set_bits(uint32_t chip, uint32_t reg, uint32_t clear, uint32_t set) {
  const int c = static_cast<int>(chip);
  VyrCore_WriteReg32(c, reg, (VyrCore_ReadReg32(c, reg) & ~clear) | set);
}
// `bit` is a bit number from 0 to 31, not a mask.
void set_bit(uint32_t chip, uint32_t reg, uint32_t bit, bool on) { set_bits(chip, reg, 1u << bit, on ? 1u << bit : 0); }

// The block power mask of the pin set selected now.
uint32_t pin_power_mask(uint32_t chip) {
  // Bit 26 is the one HwlI2SI_SetPin writes, so closing and power events act on the pin set chosen
  // last without a copy of it in the record.
  return (VyrCore_ReadReg32(static_cast<int>(chip), kI2siPinReg) & (1u << 26)) ? kI2siPowerMaskI2SD
                                                                               : kI2siPowerMaskI2SC;
}

// The link just counted (1 or 2): its FIFO drained and the input powered.
void program_connect(const I2si& s, uint32_t count) {
  // `count` is the link count after the new link was added: 1 works on the control register and
  // the first FIFO, 2 on the second link register and the second FIFO. The final 1 passed to
  // FwAfo_Fifo_StopStream asks for a flush, so no old samples reach the new link.
  if (count == 1) {
    set_bits(s.chip, kI2siControlReg, 1u << 31, 1u << 30);
    FwAfo_Fifo_StopStream(s.context, kI2siFirstFifo, 1);
  } else if (count == 2) {
    set_bits(s.chip, kI2siSecondLinkReg, 1u << 31, 1u << 30);
    FwAfo_Fifo_StopStream(s.context, kI2siSecondFifo, 1);
  }
  // SetPowerState and SetPowerDown set this same bit for a value of 1, so a new link switches the
  // input back on after either of them.
  set_bit(s.chip, kI2siControlReg, 27, false);
}

// Register 0x2440's mode selector, in one write.
void program_mode(uint32_t chip, uint32_t selector) {
  // All fields are changed in a local copy, so the register never holds a half-changed mode. Bits
  // 29:28 become 2 for every selector. Starting from 0, selector 0 gives 0x20400000 (bit 22),
  // selector 1 gives 0x24000000 (bit 26) and selector 2 gives 0x25000000 (bits 26 and 24).
  uint32_t v = VyrCore_ReadReg32(static_cast<int>(chip), kI2siControlReg);
  v = (v & ~(3u << 28)) | (2u << 28);
  v = (v & ~(1u << 26)) | ((selector == 1 || selector == 2) ? 1u << 26 : 0);
  v = (v & ~(1u << 24)) | (selector == 2 ? 1u << 24 : 0);
  v = (v & ~(1u << 22)) | (selector == 0 ? 1u << 22 : 0);
  VyrCore_WriteReg32(static_cast<int>(chip), kI2siControlReg, v);
}

// The FIFOs are started before bit 31 of the control register is cleared. One link starts the
// first FIFO alone, two links start both, and the flag handed to them comes from the stored mode,
// which is why StartStream insists on a mode first.
void program_start(const I2si& s) {
  const uint32_t links = s.record->link_count;
  if (links >= 1) FwAfo_Fifo_StartStream(s.context, 0, s.record->mode.fifoFlag, kI2siFirstFifo);
  if (links >= 2) FwAfo_Fifo_StartStream(s.context, 0, s.record->mode.fifoFlag, kI2siSecondFifo);
  set_bit(s.chip, kI2siControlReg, 31, false);
}

// The first FIFO needs no test of the count, because a stream starts only when connected and
// Disconnect refuses while it runs. Both stops ask for a flush.
void program_stop(const I2si& s) {
  FwAfo_Fifo_StopStream(s.context, kI2siFirstFifo, 1);
  if (s.record->link_count == 2) FwAfo_Fifo_StopStream(s.context, kI2siSecondFifo, 1);
}

}  // namespace

// ---- Open and close ----------------------------------------------------------------------------------

int HwlI2SI_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!context) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Open: Invalid process context\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Name 2 passes this test but is turned away further down as not supported, so callers can tell
  // a name without hardware from an invalid one. Only name 1 gets as far as opening an instance.
  if (name != 1 && name != 2) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Open: Invalid name\r\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!Hwl_ContextValid(context)) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Open: process context not initialized\r\n");
    return HWL_ERROR_NOT_INITIALIZED;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Open: i2si context not initialized\r\n");
    return HWL_ERROR_NOT_INITIALIZED;
  }
  if (name == 2) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Open: No hardware support\r\n");
    return HWL_ERROR_NOT_SUPPORTED;
  }
  if (!handle) return HWL_ERROR_INVALID_PARAMETER;
  const uint32_t chip = context->frame->chip;
  const HwlAudioOpen open{
      handle, context, name, sharing, existed, HWL_I2SI, I2siMutexKey(chip), "HwlI2SI_Open: not shared\r\n"};
  // A free name: the record set up, the first pin set selected and powered.
  auto first_open = [chip](I2siSharedRecord* rec) {
    // Runs for a name that nobody holds. It also resets overflow_count and link_count, which the
    // release step in HwlI2SI_Close leaves as they were.
    rec->power_state = 2;
    rec->mode_set = rec->connected = rec->streaming = rec->power_down = rec->source_linked = 0;
    rec->overflow_count = 0;
    rec->notify_enabled = 0;
    rec->stream[0] = rec->stream[1] = nullptr;
    rec->link_count = 0;
    // The pin bit and bit 8 of the second link register are set to opposite values, the same
    // pairing HwlI2SI_SetPin keeps.
    set_bit(chip, kI2siPinReg, 26, false);  // HWL_I2SC
    set_bit(chip, kI2siSecondLinkReg, 8, true);
    VyrCore_PmSetBlockPower(chip, 0, 0, kI2siPowerMaskI2SC);
    // StartStream refuses while standby is nonzero, so the flag is lowered only after the blocks
    // have been powered.
    rec->standby = 0;
  };
  auto first_handle = [](I2siHandle* h) {
    // A new handle starts with no callback and the overflow interrupt off; HwlI2SI_OverflowNotify
    // supplies both.
    h->callback = nullptr;
    I2SI_EnableOverflowInt(h, 0);
  };
  return HwlAudioOpenInstance(open, I2si_ProcessArea(context), I2si_SharedRecord(context->frame, name), first_open,
                              first_handle);
}

int HwlI2SI_Close(HWL_HANDLE handle) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // Both flags live in the shared record, so a link or a stream set up through another process's
  // handle blocks the close as well.
  if (s.record->connected) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Close: still connected\r\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Close: still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  // The kernel's clean-up of the reservation lowers the shared count; the
  // input is powered down before its record is given up.
  struct Steps : HwlAudioCloseSteps {
    // A reference to the caller's local view, so the steps must not outlive this call. The struct
    // is an aggregate with a base class, hence the empty braces for the base before `s` in its
    // initialiser.
    const I2si& s;
    void release() {
      // This call resolves the handle again through view_of, so it comes first, while the record
      // still carries its name and state.
      I2SI_EnableOverflowInt(s.handle, 0);
      VyrCore_PmSetBlockPower(s.chip, 1, 0, pin_power_mask(s.chip));
      I2siSharedRecord* rec = s.record;
      // Standby stays at 1 until first_open lowers it for the next owner.
      rec->standby = 1;
      rec->stream[0] = rec->stream[1] = nullptr;
      rec->name = 0;
      rec->mode_set = rec->connected = rec->streaming = 0;
      rec->power_down = 0;
      rec->notify_enabled = 0;
      rec->power_state = 2;
      rec->sharing = 0;
    }
  } steps{{}, s};
  const int r =
      HwlAudioCloseInstance(s.chip, HWL_I2SI, s.handle->head.name, I2siMutexKey(s.chip), s.area, s.record, steps);
  // On an error the handle is not taken apart, and its callback stays in place.
  if (r != HWL_OK) return r;
  // open_count is read here, after the instance has been closed, so the two calls must keep their
  // order.
  HwlAudioHandleClose(s.handle, s.area->open_count == 0, [](I2siHandle* h) { h->callback = nullptr; });
  return HWL_OK;
}

// ---- Links to stream interfaces --------------------------------------------------------------------

int HwlI2SI_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_SI) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Connect: Invalid connect type\r\n");
    return HWL_ERROR_INVALID_TYPE;
  }
  // The count before the new link doubles as its slot: 0 for the first stream interface, 1 for the
  // second. The same number identifies the route to Ar_AttachEx and, in Disconnect, to
  // Ar_DetachEx.
  const uint32_t n = s.record->link_count;
  int r = Ar_AttachEx(s.context, HWL_I2SI, handle, HWL_SI, stream, n);
  if (r != HWL_OK) return r;
  if (n >= 2) return HWL_OK;
  uint32_t element = 0;
  // The first link passes 0 and the second passes 2. Whatever error comes back, the caller sees
  // HWL_ERROR_INVALID_HANDLE.
  if (Si_SourceConnect(stream, HWL_I2SI, n == 0 ? 0 : 2, &element) != HWL_OK) {
    // The stream interface refused: the route made for it goes again.
    Ar_DetachEx(s.context, HWL_I2SI, handle, HWL_SI, stream, n);
    return HWL_ERROR_INVALID_HANDLE;
  }
  // The record changes only after both the route and the stream interface have accepted, so a
  // refusal leaves it untouched. With one link present, n is 1: the stream goes into slot 1,
  // link_count becomes 2 and program_connect prepares the second FIFO.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  s.record->connected = 1;
  s.record->stream[n] = stream;
  s.record->link_count = static_cast<uint8_t>(n + 1);
  program_connect(s, n + 1);
  return HWL_OK;
}

int HwlI2SI_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_SI) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Disconnect: Invalid disconnect type\r\n");
    return HWL_ERROR_INVALID_TYPE;
  }
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Disconnect: still streaming\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  // Disconnecting an input without links counts as success, so clean-up code may repeat the call.
  if (!s.record->connected) {
    Hwl_DebugPrint(kModule, 6, "HwlI2SI_Disconnect: already disconnected\n");
    return HWL_OK;
  }
  if (stream != s.record->stream[0] && stream != s.record->stream[1]) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_Disconnect: Invalid disconnect handle\r\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // A handle found in both slots gives slot 1.
  const uint32_t slot = stream == s.record->stream[1] ? 1 : 0;
  if (Si_SourceDisconnect(stream) != HWL_OK) return HWL_ERROR_INVALID_HANDLE;
  const int r = Ar_DetachEx(s.context, HWL_I2SI, handle, HWL_SI, stream, slot);
  if (r != HWL_OK) return r;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  s.record->stream[slot] = nullptr;
  // The test keeps the unsigned count from wrapping below zero. `connected` falls only with the
  // last link: going from 2 to 1 leaves it set, going from 1 to 0 clears it and lets the input be
  // closed.
  if (s.record->link_count > 0) --s.record->link_count;
  if (s.record->link_count == 0) s.record->connected = 0;
  return HWL_OK;
}

// ---- Mode and pins ---------------------------------------------------------------------------------

int HwlI2SI_SetMode(HWL_HANDLE handle, const HwlI2SIMode* mode) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_SetMode: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // modeA and modeB may be 0 to 3, selector 0 to 2. A refused mode leaves the previous one in
  // force.
  if (mode->modeA > 3 || mode->modeB > 3 || mode->selector > 2) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_SetMode: Invalid mode\r\n");
    return HWL_I2SI_ERROR_INVALID_MODE;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  // The whole structure is kept for GetMode, but only the selector reaches the hardware here.
  // fifoFlag is used when program_start runs, so a change made during a stream applies from the
  // next start.
  s.record->mode = *mode;
  s.record->mode_set = 1;
  program_mode(s.chip, mode->selector);
  return HWL_OK;
}

int HwlI2SI_GetMode(HWL_HANDLE handle, HwlI2SIMode* mode) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_GetMode: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // mode_set is cleared on first open and on release, so a mode left by an earlier owner is not
  // reported.
  if (!s.record->mode_set) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_GetMode: mode not set\r\n");
    return HWL_I2SI_ERROR_MODE_NOT_SET;
  }
  *mode = s.record->mode;
  return HWL_OK;
}

int HwlI2SI_SetPin(HWL_HANDLE handle, uint32_t pin) {
  // Checked before the handle, so a bad pin is reported as HWL_ERROR_INVALID_PARAMETER even when
  // the handle is bad too.
  if (pin > HWL_I2SD) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_SetPin: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  set_bit(s.chip, kI2siPinReg, 26, pin == HWL_I2SD);
  set_bit(s.chip, kI2siSecondLinkReg, 8, pin == HWL_I2SC);
  const uint32_t now = pin == HWL_I2SD ? kI2siPowerMaskI2SD : kI2siPowerMaskI2SC;
  const uint32_t other = pin == HWL_I2SD ? kI2siPowerMaskI2SC : kI2siPowerMaskI2SD;
  // The set being left is powered down before the chosen one is powered up. In the opposite order,
  // any block present in both masks would end up off.
  VyrCore_PmSetBlockPower(s.chip, 1, 0, other);
  VyrCore_PmSetBlockPower(s.chip, 0, 0, now);
  set_bit(s.chip, kI2siDacAStageReg, 0, false);
  set_bit(s.chip, kI2siDacBStageReg, 0, false);
  return HWL_OK;
}

int HwlI2SI_GetPin(HWL_HANDLE handle, uint32_t* pin) {
  if (!pin) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_GetPin: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // The pin is read from the register because the record keeps no copy; a set bit 26 stands for
  // HWL_I2SD.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  *pin = (VyrCore_ReadReg32(static_cast<int>(s.chip), kI2siPinReg) >> 26) & 1u;
  return HWL_OK;
}

// ---- Power -------------------------------------------------------------------------------------------

int HwlI2SI_SetPowerState(HWL_HANDLE handle, uint32_t state) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  // Only state 1 is refused during a stream. The mutex is given up before the message is printed,
  // so printing does not hold up other users.
  if (s.record->streaming && state == 1) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_SetPowerState: Still streaming\r\n");
    return HWL_ERROR_STILL_STREAMING;
  }
  // The state is stored as given, but the hardware knows two cases: 1 sets bit 27 and any other
  // value clears it. SetPowerDown drives the same bit, so the later of the two calls decides it,
  // while the getters return the stored values.
  s.record->power_state = state;
  set_bit(s.chip, kI2siControlReg, 27, state == 1);
  return HWL_OK;
}

int HwlI2SI_GetPowerState(HWL_HANDLE handle, uint32_t* state) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!state) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_GetPowerState: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  *state = s.record->power_state;
  return HWL_OK;
}

int HwlI2SI_SetPowerDown(HWL_HANDLE handle, uint32_t value) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  s.record->power_down = value;
  set_bit(s.chip, kI2siControlReg, 27, value == 1);
  return HWL_OK;
}

int HwlI2SI_GetPowerDown(HWL_HANDLE handle, uint32_t* value) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!value) return HWL_ERROR_INVALID_PARAMETER;
  *value = s.record->power_down;
  return HWL_OK;
}

// ---- Streaming -----------------------------------------------------------------------------------------

int HwlI2SI_StartStream(HWL_HANDLE handle) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // A second start is harmless: it returns HWL_OK without attaching a route or starting the FIFOs
  // again.
  if (s.record->streaming) {
    Hwl_DebugPrint(kModule, 4, "HwlI2SI_StartStream: still streaming\r\n");
    return HWL_OK;
  }
  // I2SI_PmHandler raises this flag on event 1 and lowers it on event 2.
  if (s.record->standby) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_StartStream: power in standby\r\n");
    return HWL_ERROR_POWER_STANDBY;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  // Needs an accepted SetMode and at least one link; either one missing gives
  // HWL_I2SI_ERROR_NOT_READY.
  if (!s.record->mode_set || !s.record->connected) {
    lock.release();
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_StartStream: Not ready\r\n");
    return HWL_I2SI_ERROR_NOT_READY;
  }
  const int c = static_cast<int>(s.chip);
  // Bit 14 in either port register only adds a message; the start goes on as usual.
  if ((VyrCore_ReadReg32(c, kI2siPortAReg) | VyrCore_ReadReg32(c, kI2siPortBReg)) & (1u << 14)) {
    Hwl_DebugPrint(kModule, 5, "I2SI started in loopback\r\n");
  }
  // Without a linked source the input is attached to itself as its own route. If that fails, the
  // call returns before any FIFO has been started and `streaming` stays 0.
  if (!s.record->source_linked) {
    const int r = Ar_Attach(s.context, HWL_I2SI, handle, HWL_I2SI, handle);
    if (r != HWL_OK) return r;
  }
  program_start(s);
  s.record->streaming = 1;
  return HWL_OK;
}

int HwlI2SI_StopStream(HWL_HANDLE handle) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  if (!s.record->streaming) return HWL_OK;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  // Mirrors the self-route made in StartStream, under the same condition.
  if (!s.record->source_linked) Ar_Detach(s.context, HWL_I2SI, handle, HWL_I2SI, handle);
  program_stop(s);
  // Lowered last: Close and Disconnect test this flag without the mutex, so they keep refusing
  // until the FIFOs have been stopped, and link_count cannot drop while program_stop reads it.
  s.record->streaming = 0;
  return HWL_OK;
}

// ---- Overflow notification -------------------------------------------------------------------------------

int HwlI2SI_OverflowNotify(HWL_HANDLE handle, HwlI2SIOverflowCallback callback, uint32_t user_value) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // A null callback is an error, not a way to unsubscribe; closing the instance turns the
  // interrupt off.
  if (!callback) {
    Hwl_DebugPrint(kModule, 3, "HwlI2SI_OverflowNotify: Invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // With a callback given the interrupt is turned on and the record's flag
  // set.
  return HwlAudioNotifySubscribe(
      s, &I2siHandle::callback, &I2siHandle::user_value, callback, user_value, I2siMutexKey(s.chip),
      I2SI_EnableOverflowInt,
      {kModule, "HwlI2SI_OverflowNotify: Multiple processes not supported\r\n", HWL_I2SI_ERROR_MULTIPLE_PROCESSES});
}

int HwlI2SI_ResetIRQCounter(HWL_HANDLE handle) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  // The next overflow is then reported to the callback with a count of 1.
  s.record->overflow_count = 0;
  return HWL_OK;
}

int I2SI_EnableOverflowInt(HWL_HANDLE handle, uint32_t enable) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // The overflow bit is written to the status register before the notification is switched either
  // way. An enable value other than 1 means off.
  VyrCore_WriteReg32(static_cast<int>(s.chip), kI2siFifoStatusReg, kI2siOverflowBit);
  if (enable == 1) {
    // The handle goes along as the callback's context and comes back as the first argument of
    // I2SI_OverflowCallback.
    return FwIrq_NotifyEnable(s.context, 0, kI2siFifoStatusReg, kI2siOverflowBit, I2SI_OverflowCallback, handle);
  }
  return FwIrq_NotifyDisablePrivate(s.context, 0, kI2siFifoStatusReg, kI2siOverflowBit);
}

void I2SI_OverflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t) {
  // Ignores calls for another block or register, or without the overflow bit, so they do not
  // disturb the count.
  if (!handle || block != 0 || status_reg != kI2siFifoStatusReg || !(status & kI2siOverflowBit)) return;
  I2si s;
  if (!view_of(handle, &s)) return;
  // The counter sits in the shared record, so it is raised atomically. It advances even when this
  // handle has no callback, and the value passed on is the total since the first open or the last
  // reset.
  const uint32_t count = __atomic_add_fetch(&s.record->overflow_count, 1, __ATOMIC_ACQ_REL);
  // Copied to a local so that the test and the call use the same pointer.
  HwlI2SIOverflowCallback callback = s.handle->callback;
  if (callback) callback(handle, count, s.handle->user_value, status);
}

// ---- What other components call --------------------------------------------------------------------------

int I2SI_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  // The audio container calls this when an I2S input is bound and refuses the bind if the name
  // differs from the instance asked for. Here the name comes from the handle itself, not from the
  // shared record.
  if (!name) {
    Hwl_DebugPrint(kModule, 3, "I2SI_GetInstanceName: invalid parameter\r\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  *name = s.handle->head.name;
  return HWL_OK;
}

// Despite its prefix, this takes an I2S input's handle. A nonzero `linked` makes StartStream and
// StopStream leave out the self-route.
int I2SO_SetConnected(HWL_HANDLE handle, uint32_t linked) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, I2siMutexKey(s.chip)));
  s.record->source_linked = linked;
  return HWL_OK;
}

int I2SI_PmHandler(HWL_HANDLE handle, uint32_t event) {
  I2si s;
  if (!view_of(handle, &s)) return HWL_ERROR_INVALID_HANDLE;
  // Taken from the pin register, so only the blocks of the selected pin set are switched.
  const uint32_t mask = pin_power_mask(s.chip);
  if (event == 1) {
    // The flag makes a repeated event do nothing. It is raised before the power goes, so
    // StartStream already refuses by then.
    if (!s.record->standby) {
      s.record->standby = 1;
      VyrCore_PmSetBlockPower(s.chip, 1, 0, mask);
    }
  } else if (event == 2) {
    if (s.record->standby) {
      s.record->standby = 0;
      VyrCore_PmSetBlockPower(s.chip, 0, 0, mask);
    }
  } else {
    // Any other event powers the blocks and leaves the standby flag as it is.
    VyrCore_PmSetBlockPower(s.chip, 0, 0, mask);
  }
  return HWL_OK;
}
