// The compressed-audio decoder's events: the interrupt callback (PTS,
// sampling-frequency change, frame header, stream type changed while lock is
// lost), the stream-status callback, the kernel side's lock-loss and lock
// reports, and the software stream-type detection. The interrupt callback
// also keeps the three I2S outputs on the decoder's sampling frequency while
// the primary audio container follows the stream.
#include "tvapp/chiplib/audio/adc.h"

#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_irq.h"

namespace {

// Interrupt status and kernel reports arrive here, are checked against the decoder's registers,
// and leave as calls to the client callbacks held in the handle. The notify calls fill and empty
// those slots under the handle's mutex and switch the matching interrupt bits or kernel reports.
// Events and stream status both depend on the header interrupt and share one unlock counter, so a
// handle may hold one of the two at a time. Software detection takes a separate path: it compares
// the PES stream id with the shared record and reprograms the decoder when the type differs.
constexpr uint32_t kModule = HWL_ADC;
constexpr uint32_t kHeaderIrq = 0x400;
constexpr uint32_t kPtsIrq = 0x4000;
constexpr uint32_t kRateIrq = 0x20000;
constexpr uint32_t kCollectMask = 0xBFFFE0;
constexpr uint32_t kLossReport = 0x00A00060;
constexpr uint32_t kLockReport = 0x00A000A0;

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }

// The test for a frame lets chip_of and the callbacks follow context->frame without checking it
// again.
bool valid(const AdcHandle* h) { return HwlAudioHandleValid(h, HWL_ADC, 1, 2) && h->head.context->frame; }
uint32_t chip_of(const AdcHandle* h) { return h->head.context->frame->chip; }

// The outputs take the decoder's rate while the primary audio container follows the stream (TV sound gives it no
// rate of its own) or is not open. A container given a rate (a song's, an analogue input's) keeps the outputs at
// it: the decoder's rate report, delivered on the interrupt thread, may come after the MP3 player has set its song's
// rate, and must not move the song's outputs back to the broadcast's rate.
bool outputs_follow_stream(HwlProcessContext* c) {
  const HwlAudioContainer* primary = FwAudio_Container(c->frame, 0);
  return primary->number == 0 || primary->fs_code == kHwlAudioFsUnknown;
}

// These are the two private stream ids of MPEG systems; the range on the next line holds the MPEG
// audio streams.
bool ac3_id(uint32_t id) { return id == 0xBD || id == 0xBF; }
bool mpeg_id(uint32_t id) { return id >= 0xC0 && id <= 0xDF; }

// Registers or withdraws the plain and the two-word forms.
int event_notify(AdcHandle* h, uint32_t events, void* callback, void* user, void* second, uint32_t two_word) {
  if (!valid(h)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
  if (callback) {
    // One callback slot serves the whole mask. A later registration for other events is accepted,
    // and it also takes over delivery of those already held.
    if (events & h->event_mask) return HWL_ADC_ERROR_CONFLICT;
    void* const old_cb = h->event_callback;
    void* const old_user = h->event_user;
    void* const old_second = h->event_user2;
    const uint32_t old_two = h->two_word;
    // The slot is filled before the interrupt is enabled, because an interrupt may arrive at once
    // and Adc_InterruptCallback returns early on a null callback.
    h->event_callback = callback;
    h->event_user = user;
    h->event_user2 = second;
    h->two_word = two_word;
    if (int e = Adc_SetIrqEvents(h, events, 1)) {
      h->event_callback = old_cb;
      h->event_user = old_user;
      h->event_user2 = old_second;
      h->two_word = old_two;
      return e;
    }
    // The mask grows after Adc_SetIrqEvents, which works out what to enable by comparing the
    // request with the old mask. Updated earlier, it would show no change and no interrupt bit
    // would be enabled.
    h->event_mask |= events;
    return HWL_OK;
  }
  // A withdrawal that fails keeps the registration and says so.
  if (int e = Adc_SetIrqEvents(h, events, 0)) return e;
  h->event_mask &= ~events;
  // The callback stays while other events remain registered.
  if (h->event_mask == 0) {
    h->event_callback = nullptr;
    h->event_user2 = nullptr;
  }
  return HWL_OK;
}

void forward_loss(void* user, uint32_t, uint32_t* payload) {
  auto* h = static_cast<AdcHandle*>(user);
  // The pointer is copied once, so the test and the call use the same value even if a withdrawal
  // clears the field in between. The user argument is the handle given to FwHki_CollectEnable.
  if (HwlAdcLockCallback f = h->loss_callback) f(h, h->loss_user, payload, nullptr);
}

void forward_lock(void* user, uint32_t, uint32_t* payload) {
  auto* h = static_cast<AdcHandle*>(user);
  if (HwlAdcLockCallback f = h->lock_callback) f(h, h->lock_user, payload, nullptr);
}

// The lock-loss (loss) and lock reports. A withdrawal that fails keeps the
// registration and answers the failure.
int lock_notify(AdcHandle* h, HwlAdcLockCallback callback, void* user, uint32_t interval, bool loss) {
  if (!valid(h)) return HWL_ERROR_INVALID_HANDLE;
  HwlProcessContext* c = h->head.context;
  // References to the chosen pair of fields let one body serve both reports.
  HwlAdcLockCallback& cb = loss ? h->loss_callback : h->lock_callback;
  void*& cb_user = loss ? h->loss_user : h->lock_user;
  const uint32_t word = loss ? 0x80A002E1u : 0x80A00321u;
  const uint32_t report = loss ? kLossReport : kLockReport;
  const HwlCollectCallback forward = loss ? forward_loss : forward_lock;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
  if (callback) {
    if (cb) return HWL_ADC_ERROR_CONFLICT;
    cb = callback;
    cb_user = user;
    // The interval goes out in units of ten, rounded down, and is at least 1: 0 gives 1, 25 gives
    // 2, 100 gives 10. The minimum matters because the withdrawal below sends 0 in the same
    // message.
    const uint32_t units = (interval < 10 ? 10 : interval) / 10;
    int e = FwHki_Send(c, word, &units);
    if (e == HWL_OK) e = FwHki_CollectEnable(c, report, kCollectMask, forward, h);
    if (e != HWL_OK) {
      cb = nullptr;
      cb_user = nullptr;
    }
    return e;
  }
  // Withdrawing a report that was not registered succeeds without any message.
  if (!cb) return HWL_OK;
  const uint32_t zero = 0;
  int e = FwHki_Send(c, word, &zero);
  if (e == HWL_OK) e = FwHki_CollectDisable(c, report);
  if (e != HWL_OK) return e;
  cb = nullptr;
  cb_user = nullptr;
  return HWL_OK;
}

int status_withdraw(AdcHandle* h) {
  if (!h->status_callback) return HWL_OK;
  h->unlock_count = 0;
  // On failure the callback stays registered, so the caller can try again; Adc_WithdrawAll clears
  // it regardless.
  if (int e = FwIrq_NotifyDisablePrivate(h->head.context, 0, kAdcIrqReg, kHeaderIrq)) return e;
  h->status_callback = nullptr;
  h->status_user = nullptr;
  return HWL_OK;
}

}  // namespace

// Several decoder codes share one I2S code, for example 8 and 12 both give 2. A code with no
// counterpart gives -1, on which the interrupt callback leaves the outputs alone.
int Adc_RateCodeToI2sCode(uint32_t code) {
  switch (code) {
    case 0: return 5;
    case 1: return 6;
    case 2: return 4;
    case 8:
    case 12: return 2;
    case 9:
    case 13: return 3;
    case 10:
    case 14: return 1;
    case 16: return 0;
    case 23: return 7;
    default: return -1;
  }
}

// Turns events into interrupt bits and switches those whose need has changed. It reads event_mask
// but leaves it alone, so callers must update the mask after this call. HWL_ADC_RATE_CHANGED by
// itself succeeds without touching an interrupt.
int Adc_SetIrqEvents(AdcHandle* h, uint32_t events, uint32_t enable) {
  if (events == HWL_ADC_RATE_CHANGED) return HWL_OK;
  if (events & HWL_ADC_EVENT_UNSUPPORTED) return HWL_ADC_ERROR_EVENT;
  const uint32_t m = h->event_mask;
  // Enabling keeps the events not yet held, disabling those that are held; a repeated request
  // therefore changes nothing.
  const uint32_t change = enable ? events & ~m : events & m;
  uint32_t bits = 0;
  if (change & HWL_ADC_PTS_EXTRACTED) bits |= kPtsIrq;
  const uint32_t header_events = HWL_ADC_TYPE_CHANGED | HWL_ADC_FRAME_HEADER;
  if (change & header_events) {
    // The header interrupt belongs either to these events or to the status callback.
    // HwlAdc_StreamStatusNotify makes the opposite check.
    if (h->status_callback) return HWL_ADC_ERROR_CONFLICT;
    // Two events share this bit. With HWL_ADC_TYPE_CHANGED held, adding HWL_ADC_FRAME_HEADER
    // enables nothing more, and dropping one of them leaves the bit on until the other goes too.
    if (enable ? !(m & header_events) : !((m & ~change) & header_events)) bits |= kHeaderIrq;
    if (change & HWL_ADC_TYPE_CHANGED) h->unlock_count = 0;
  }
  if (bits == 0) return HWL_OK;
  HwlProcessContext* c = h->head.context;
  return enable ? FwIrq_NotifyEnable(c, 0, kAdcIrqReg, bits, Adc_InterruptCallback, h)
                : FwIrq_NotifyDisablePrivate(c, 0, kAdcIrqReg, bits);
}

void Adc_InterruptCallback(void* handle, uint32_t, uint32_t, uint32_t status, uint32_t) {
  auto* h = static_cast<AdcHandle*>(handle);
  if (!valid(h)) return;
  HwlProcessContext* c = h->head.context;
  const uint32_t chip = chip_of(h);
  uint32_t report = 0;
  // The rate is handled ahead of the event_callback test, so the outputs follow the decoder even
  // when no client has registered.
  if (status & kRateIrq) {
    const uint32_t code = rd(chip, kAdcRateReg) >> 12 & 0x1Fu;
    // Code 31 is neither reported nor passed to the outputs.
    if (code != 31) {
      report |= HWL_ADC_RATE_CHANGED;
      const int i2s = Adc_RateCodeToI2sCode(code);
      if (i2s >= 0 && outputs_follow_stream(c)) {
        for (uint32_t name = 1; name <= 3; ++name) I2SO_SetSamplingFreq(c, name, static_cast<uint32_t>(i2s));
      }
    }
  }
  if (!h->event_callback) return;
  // PTS and header details are taken from the interrupt for decoder 1 alone; for another name id
  // and kind stay 0.
  const bool first = h->head.name == 1;
  if ((status & kPtsIrq) && first) report |= HWL_ADC_PTS_EXTRACTED;
  uint32_t id = 0;
  uint32_t kind = 0;
  if ((status & kHeaderIrq) && first) {
    id = rd(chip, kAdcPesReg) >> 24;
    kind = rd(chip, kAdcKindReg) >> 30;
    if (h->event_mask & HWL_ADC_FRAME_HEADER) report |= HWL_ADC_FRAME_HEADER;
  }
  // The counter holds the number of successive calls that found header bit 31 clear. One call that
  // finds it set starts the count again, so a brief loss of lock reports no type change.
  if (h->event_mask & HWL_ADC_TYPE_CHANGED) {
    if (rd(chip, kAdcHeaderReg) >> 31) {
      h->unlock_count = 0;
    } else {
      ++h->unlock_count;
    }
    if (h->unlock_count >= 3) {
      // Holding the count at 3 keeps it from wrapping, and each further call without lock still
      // reaches the comparison.
      h->unlock_count = 3;
      // A change is reported when the stream id contradicts the decoder's kind, where 0 is AC-3
      // and 1 is MPEG. Id 0xC0 with kind 0 reports; with kind 1 it does not. An id left at 0
      // matches neither family.
      if ((kind != 0 && ac3_id(id)) || (kind != 1 && mpeg_id(id))) report |= HWL_ADC_TYPE_CHANGED;
    }
  }
  if (report == 0) return;
  // The slot is a plain void pointer, so two_word must describe the signature it was registered
  // with. The plain form gets the handle first, the two-word form its user pointer.
  if (h->two_word) {
    reinterpret_cast<HwlAdcEventCallbackEx>(h->event_callback)(h->event_user, report, h->event_user2);
  } else {
    reinterpret_cast<HwlAdcEventCallback>(h->event_callback)(h, report, h->event_user);
  }
}

void Adc_StreamStatusCallback(void* handle, uint32_t, uint32_t, uint32_t status, uint32_t) {
  auto* h = static_cast<AdcHandle*>(handle);
  if (!valid(h) || !h->status_callback) return;
  const uint32_t chip = chip_of(h);
  uint32_t type = 256;
  uint32_t id = 0;
  if ((status & kHeaderIrq) && h->head.name == 1) {
    const uint32_t kind = rd(chip, kAdcKindReg) >> 30;
    type = kind == 0 ? 256 : kind == 1 ? 512 : 0;
    id = rd(chip, kAdcPesReg) >> 24;
  }
  if (rd(chip, kAdcHeaderReg) >> 31) {
    h->unlock_count = 0;
  } else {
    ++h->unlock_count;
  }
  // The first two calls without lock are swallowed. From the third on, the client is called with
  // the type taken from the PES id, provided that id is a known one.
  if (h->unlock_count == 1 || h->unlock_count == 2) return;
  if (h->unlock_count >= 3) {
    h->unlock_count = 3;
    if (ac3_id(id)) {
      type = 256;
    } else if (mpeg_id(id)) {
      type = 512;
    } else {
      return;
    }
  }
  // The header readers' results are not examined, so the record starts zeroed: the MPEG reader
  // returns before writing any word when there is no lock.
  HwlAdcStreamStatus record{};
  if (type == 256) {
    HwlAdc_GetAc3Header(h, &record);
  } else {
    HwlAdc_GetMpegHeader(h, &record);
  }
  h->status_callback(h, type, &record, h->status_user);
}

void Adc_SwStreamDetectCallback(void* handle, uint32_t, uint32_t*) {
  auto* h = static_cast<AdcHandle*>(handle);
  if (!valid(h)) return;
  HwlProcessContext* c = h->head.context;
  const uint32_t chip = chip_of(h);
  const uint32_t id = rd(chip, kAdcPesReg) >> 24;
  Hwl_DebugPrint(kModule, 6, "HWL_ADC: Using sw stream detection. Stream ID = 0x%x\n", id);
  uint32_t type;
  if (ac3_id(id)) {
    Hwl_DebugPrint(kModule, 6, "HWL_ADC: Stream is AC3.\n");
    type = 256;
  } else if (mpeg_id(id)) {
    Hwl_DebugPrint(kModule, 6, "HWL_ADC: Stream is Mpeg.\n");
    type = 512;
  } else {
    Hwl_DebugPrint(kModule, 3, "HWL_ADC: Unknown stream type for audio decoder.\n");
    return;
  }
  AdcSharedRecord* rec = Adc_SharedRecord(c->frame, h->head.name);
  // HwlAdc_SetInputFormat zeroes the recorded type before arming detection, so the first known id
  // passes this test and gets programmed.
  if (type == rec->stream_type) return;
  Adc_SetFormatRegisters(chip, h->head.name, type, c->frame->device_id & 0xFFFFu);
  // Keeps the channel select and audio mode writes together; the mutex is recursive, so the calls
  // below can lock it again. The process lock is taken inside it, and taking the two in the
  // opposite order elsewhere could deadlock.
  std::lock_guard<std::recursive_mutex> engine(Adc_EngineMutex(chip));
  // Both settings live in the mode parameter. This writes its low byte, and Adc_SetAudioModeParam
  // then changes bits 9:8 and carries the low byte through.
  if (type == 256) Adc_WriteParam(chip, rec->channel_select & 0xFFu, kAdcParamMode, 1);
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&Adc_ProcessArea(c)->mutex, AdcMutexKey(chip)));
    rec->stream_type = type;
  }
  Adc_SetAudioModeParam(chip, type, rec->audio_mode, h->head.name);
}

int HwlAdc_EventNotify(HWL_HANDLE handle, uint32_t events, HwlAdcEventCallback callback, void* user) {
  return event_notify(static_cast<AdcHandle*>(handle), events, reinterpret_cast<void*>(callback), user, nullptr, 0);
}

int HwlAdc_EventNotifyEx(HWL_HANDLE handle, uint32_t events, HwlAdcEventCallbackEx callback, void* user,
                         void* second_user) {
  return event_notify(static_cast<AdcHandle*>(handle), events, reinterpret_cast<void*>(callback), user, second_user, 1);
}

int HwlAdc_StreamStatusNotify(HWL_HANDLE handle, HwlAdcStreamStatusCallback callback, void* user) {
  auto* h = static_cast<AdcHandle*>(handle);
  if (!valid(h)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
  // The header interrupt is already in use by events, so this refuses withdrawals as well as
  // registrations.
  if (h->event_mask & (HWL_ADC_TYPE_CHANGED | HWL_ADC_FRAME_HEADER)) return HWL_ADC_ERROR_CONFLICT;
  if (callback) {
    if (h->status_callback) return HWL_ADC_ERROR_CONFLICT;
    h->status_callback = callback;
    h->status_user = user;
    h->unlock_count = 0;
    if (int e = FwIrq_NotifyEnable(h->head.context, 0, kAdcIrqReg, kHeaderIrq, Adc_StreamStatusCallback, h)) {
      h->status_callback = nullptr;
      h->status_user = nullptr;
      return e;
    }
    return HWL_OK;
  }
  return status_withdraw(h);
}

int HwlAdc_LockLossNotify(HWL_HANDLE handle, HwlAdcLockCallback callback, void* user, uint32_t interval_ms) {
  return lock_notify(static_cast<AdcHandle*>(handle), callback, user, interval_ms, true);
}

int HwlAdc_LockNotify(HWL_HANDLE handle, HwlAdcLockCallback callback, void* user, uint32_t interval_ms) {
  return lock_notify(static_cast<AdcHandle*>(handle), callback, user, interval_ms, false);
}

// Called by Close under the handle's lock.
int Adc_WithdrawAll(AdcHandle* h) {
  int result = HWL_OK;
  // Closing carries on past a failure so that every report gets its withdrawal, and the first
  // error is the one returned.
  const auto keep_first = [&](int e) {
    if (result == HWL_OK) result = e;
  };
  if (h->event_mask) {
    // This must come before the mask is cleared, since Adc_SetIrqEvents disables just the events
    // still in it.
    keep_first(Adc_SetIrqEvents(h, h->event_mask, 0));
    h->event_mask = 0;
    h->event_callback = nullptr;
    h->event_user2 = nullptr;
  }
  keep_first(status_withdraw(h));
  // status_withdraw keeps the callback when it fails; here the slot is emptied either way.
  h->status_callback = nullptr;
  HwlProcessContext* c = h->head.context;
  const uint32_t zero = 0;
  if (h->loss_callback) {
    keep_first(FwHki_Send(c, 0x80A002E1u, &zero));
    keep_first(FwHki_CollectDisable(c, kLossReport));
    h->loss_callback = nullptr;
  }
  if (h->lock_callback) {
    keep_first(FwHki_Send(c, 0x80A00321u, &zero));
    keep_first(FwHki_CollectDisable(c, kLockReport));
    h->lock_callback = nullptr;
  }
  return result;
}
