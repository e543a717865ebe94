// The compressed-audio decoder's settings (audio mode, AC-3 compression and
// channel select, levels, volume with its stored copy, input format, S/PDIF
// mode, mute, synchronisation, PTS offset, pause) and its status readers
// (PTS, frame headers, stream status, PES header).
#include "tvapp/chiplib/audio/adc.h"

#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

namespace {

// Each public call resolves its handle into an AdcView, checks its arguments, and then works on
// the decoder's registers, the engine's parameter memory, the kernel side or the stored volume.
// Settings that must outlast the call are also kept in the shared record, written under the
// process lock; some getters answer from that record and others read the hardware back. The state
// flags in the record decide what is allowed: the input format is set before start, and pausing
// needs a started decoder. Header readers check the decoder's kind field before they interpret its
// words.
constexpr uint32_t kModule = HWL_ADC;
constexpr uint32_t kPllClockReg = 0x2D;

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// Reads, changes one bit and writes the whole register back, leaving the other bits as read. It
// takes no lock itself, and b must be below 32.
void set_bit(uint32_t chip, uint32_t reg, uint32_t b, bool on) {
  const uint32_t v = rd(chip, reg);
  wr(chip, reg, on ? v | 1u << b : v & ~(1u << b));
}

// Stores into the shared record under the process lock.
template <typename F>
void store(const AdcView& s, F f) {
  // Callers pass functions that just assign fields, so the process lock is not held during
  // register or engine work.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  f(s.record);
}

bool started(const AdcView& s) { return s.record->state & kAdcStarted; }

// Adc_ReadParam answers 1 or 0; a 0, for instance when the acknowledge does not arrive in time,
// becomes an HWL error here.
int read_param(uint32_t chip, uint32_t parameter, uint32_t* value) {
  return Adc_ReadParam(chip, parameter, value) ? HWL_OK : HWL_ADC_ERROR_ENGINE;
}

int write_param(uint32_t chip, uint32_t value, uint32_t parameter, uint32_t mask) {
  return Adc_WriteParam(chip, value, parameter, mask) ? HWL_OK : HWL_ADC_ERROR_ENGINE;
}

// Extracts bits high to low, both included: field(0x0B01, 11, 10) shifts right by 10 and masks
// with 3, giving 2. A full 32-bit field is outside its range, because the mask's shift would be
// 32.
uint32_t field(uint32_t v, uint32_t high, uint32_t low) { return (v >> low) & ((1u << (high - low + 1)) - 1); }

int ac3_header(const AdcView& s, HwlAdcStreamStatus* st) {
  if (rd(s.chip, kAdcKindReg) >> 30 != 0) return HWL_ADC_ERROR_FORMAT;
  uint32_t a = 0, b = 0, c = 0, d = 0;
  {
    // Held over the four reads so that no other thread's parameter access falls between them.
    // Adc_ReadParam takes the same recursive mutex again.
    std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(s.chip));
    if (!Adc_ReadParam(s.chip, kAdcParamAc3Info, &a) || !Adc_ReadParam(s.chip, kAdcParamAc3Info + 1, &b) ||
        !Adc_ReadParam(s.chip, kAdcParamAc3Info + 2, &c) || !Adc_ReadParam(s.chip, kAdcParamAc3Info + 3, &d)) {
      return HWL_ADC_ERROR_ENGINE;
    }
  }
  uint32_t* w = st->w;
  // For example, a = 0x4A40 gives 9 in w[4], 2 in w[5] and 1 in w[6].
  w[4] = field(a, 15, 11);
  w[5] = field(a, 10, 8);
  w[6] = field(a, 7, 6);
  w[7] = field(a, 5, 4);
  w[8] = field(a, 3, 2);
  w[9] = field(a, 1, 1);
  w[10] = field(a, 0, 0);
  w[11] = field(b, 4, 0);
  w[12] = field(b, 12, 8);
  w[13] = field(c, 7, 0);
  w[14] = field(c, 15, 8);
  w[15] = field(d, 6, 5);
  w[16] = field(d, 14, 13);
  w[17] = field(d, 4, 0);
  w[18] = field(d, 12, 8);
  const uint32_t g = rd(s.chip, kAdcHeaderReg);
  w[3] = field(g, 2, 0);
  w[0] = field(g, 11, 10);
  w[1] = field(g, 9, 4);
  w[2] = field(g, 3, 3);
  // Lock is judged after the words are filled, so HWL_ADC_ERROR_NO_LOCK still leaves values in the
  // status. mpeg_header tests lock first and leaves its words untouched.
  return g >> 31 ? HWL_OK : HWL_ADC_ERROR_NO_LOCK;
}

int mpeg_header(const AdcView& s, HwlAdcStreamStatus* st) {
  uint32_t h;
  // Decoder 1 and the other decoder have their kind and header in different registers; the header
  // layout used below is common to both.
  if (s.name == 1) {
    if (rd(s.chip, kAdcKindReg) >> 30 != 1) return HWL_ADC_ERROR_FORMAT;
    h = rd(s.chip, kAdcHeaderReg);
  } else {
    if (field(rd(s.chip, 0x2638), 25, 24) != 1) return HWL_ADC_ERROR_FORMAT;
    h = rd(s.chip, 0x2634);
  }
  if (!(h >> 31)) return HWL_ADC_ERROR_NO_LOCK;
  // Each pair is the high and low bit of one output word. Together they cover bits 19 to 0 without
  // gaps; the fourth pair, for example, puts bits 15:12 into w[3].
  static constexpr uint8_t kFields[12][2] = {{19, 19}, {18, 17}, {16, 16}, {15, 12}, {11, 10}, {9, 9},
                                             {8, 8},   {7, 6},   {5, 4},   {3, 3},   {2, 2},   {1, 0}};
  for (uint32_t i = 0; i < 12; ++i) st->w[i] = field(h, kFields[i][0], kFields[i][1]);
  return HWL_OK;
}

}  // namespace

// ---- Internal operations ------------------------------------------------------------------------------

int Adc_SetFormatRegisters(uint32_t chip, uint32_t, uint32_t format, uint32_t) {
  // The stream type sits in bits 15:8, so 256 gives kind 1 (AC-3) and 512 gives kind 2 (MPEG). Any
  // other kind is refused before a register is touched.
  const uint32_t kind = format >> 8 & 0xFFu;
  if (kind != 1 && kind != 2) return HWL_ADC_ERROR_FORMAT;
  const bool ac3 = kind == 1;
  set_bit(chip, kAdcRateReg, 5, true);
  // Run bit 19 marks formats in this range, such as 0x800100. Adc_GetStreamType tests the same bit
  // and then does not look for a PES stream id.
  if (format >= 0x800000u && format <= 0x8FFFFFu) {
    set_bit(chip, kAdcRunReg, 19, true);
  } else {
    set_bit(chip, kAdcRunReg, 19, false);
    // Format bit 2 is set for AC-3 in a program stream and cleared for MPEG there or for PES
    // input. A format with neither flag leaves it as it was.
    if (format & HWL_STREAM_PROGRAM) {
      set_bit(chip, kAdcFormatReg, 2, ac3);
    } else if (format & HWL_STREAM_PES) {
      set_bit(chip, kAdcFormatReg, 2, false);
    }
  }
  // Bits 4 and 6 are kept opposite, so exactly one of the two types is selected.
  set_bit(chip, kAdcFormatReg, 4, ac3);
  set_bit(chip, kAdcFormatReg, 6, !ac3);
  return HWL_OK;
}

// Used when the format names no stream type. The handle is dereferenced without a check, so the
// caller must have validated it, as HwlAdc_SetInputFormat does through Adc_ViewOf.
int Adc_ArmSwStreamDetection(HWL_HANDLE handle, uint32_t format) {
  auto* h = static_cast<AdcHandle*>(handle);
  HwlProcessContext* c = h->head.context;
  const uint32_t chip = c->frame->chip;
  if (format & HWL_STREAM_PROGRAM) {
    set_bit(chip, kAdcFormatReg, 2, true);
  } else if (format & HWL_STREAM_PES) {
    set_bit(chip, kAdcFormatReg, 2, false);
  } else {
    // Detection needs to know whether the input is a program stream or PES; without either flag
    // nothing is sent to the kernel side.
    return HWL_ADC_ERROR_FORMAT;
  }
  FwHki_Send(c, 0x00A000E0, nullptr);
  // Decoder 1 alone registers the detection callback. If that fails, a further message is sent and
  // the function still returns HWL_OK.
  if (h->head.name == 1 && FwHki_CollectEnable(c, 0x00A00020, 0xBFFFE0, Adc_SwStreamDetectCallback, h) != HWL_OK) {
    FwHki_Send(c, 0x00A00100, nullptr);
  }
  return HWL_OK;
}

int Adc_GetStreamType(uint32_t chip, uint32_t, uint32_t* type) {
  // Success here leaves *type unwritten. Callers preset it to 0 and treat 0 as undetermined:
  // HwlAdc_GetInputFormat then uses the recorded type, HwlAdc_GetStreamStatus the kind field.
  if (rd(chip, kAdcRunReg) & 1u << 19) return HWL_OK;
  const uint32_t id = rd(chip, kAdcPesReg) >> 24;
  if (id == 0xBD || id == 0xBF) {
    *type = 256;
  } else if (id >= 0xC0 && id <= 0xDF) {
    *type = 512;
  } else {
    return HWL_ADC_ERROR_STREAM_TYPE;
  }
  return HWL_OK;
}

int Adc_SetSyncControlRegs(uint32_t chip, uint32_t, HwlProcessContext* context, uint32_t on) {
  // Switching on is left to the kernel side; switching off clears sync bit 2 here before the
  // message goes out.
  if (on) return FwHki_Send(context, 0x00A000A1, nullptr);
  set_bit(chip, kAdcSyncReg, 2, false);
  return FwHki_Send(context, 0x00A000C1, nullptr);
}

// ---- Audio mode and AC-3 ------------------------------------------------------------------------------

int HwlAdc_SetAudioMode(HWL_HANDLE handle, uint32_t mode) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (mode > 3) return HWL_ADC_ERROR_AUDIO_MODE;
  // The mode is recorded even when the decoder is stopped or the type unknown;
  // Adc_SwStreamDetectCallback applies the recorded value once it has found the type.
  store(s, [&](AdcSharedRecord* r) { r->audio_mode = mode; });
  const uint32_t type = s.record->stream_type;
  if (started(s) && (type == 256 || type == 512) && !Adc_SetAudioModeParam(s.chip, type, mode, s.name)) {
    return HWL_ADC_ERROR_ENGINE;
  }
  return HWL_OK;
}

int HwlAdc_GetAudioMode(HWL_HANDLE handle, uint32_t* mode) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  const uint32_t type = s.record->stream_type;
  // With no known type the call succeeds and *mode is left as the caller had it.
  if (type != 256 && type != 512) return HWL_OK;
  uint32_t v = 0;
  if (int e = read_param(s.chip, kAdcParamMode, &v)) return e;
  *mode = type == 256 ? field(v, 9, 8) : field(v, 1, 0);
  return HWL_OK;
}

int HwlAdc_SetAc3CompMode(HWL_HANDLE handle, uint32_t mode) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (mode > 3) return HWL_ADC_ERROR_COMP_MODE;
  // Covers the read as well as the write, so another change to the shared mode parameter cannot be
  // lost between them.
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(s.chip));
  uint32_t v = 0;
  if (int e = read_param(s.chip, kAdcParamMode, &v)) return e;
  // Bits 9:0, which hold the audio mode and channel select, are kept. Mode 2 over 0x0301 writes
  // 0x0B01.
  return write_param(s.chip, (mode << 10) | (v & 0x03FFu), kAdcParamMode, 3);
}

int HwlAdc_GetAc3CompMode(HWL_HANDLE handle, uint32_t* mode) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!mode) return HWL_ERROR_NULL_POINTER;
  uint32_t v = 0;
  if (int e = read_param(s.chip, kAdcParamMode, &v)) return e;
  *mode = field(v, 11, 10);
  return HWL_OK;
}

int HwlAdc_SetAc3ChannelSelect(HWL_HANDLE handle, uint32_t select) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (select > 2) return HWL_ADC_ERROR_CHANNEL_SELECT;
  // Recorded first, so a choice made while stopped or during MPEG is there when software detection
  // later switches to AC-3.
  store(s, [&](AdcSharedRecord* r) { r->channel_select = select; });
  if (!started(s) || s.record->stream_type != 256) return HWL_OK;
  // Held until the volume is restored; a volume change made by another thread meanwhile would
  // otherwise be overwritten by the old value.
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(s.chip));
  uint32_t volume = 0;
  // Selecting channel 1 silences the output around the switch: the volume is saved, set to 0 and
  // given time to take effect before the select is written.
  if (select == 1) {
    Adc_ReadParam(s.chip, kAdcParamVolume, &volume);
    Adc_WriteParam(s.chip, 0, kAdcParamVolume, 3);
    VyrCore_Sleep(50);
  }
  // Byte mask 1 limits the write to the low byte, sparing the audio and compression modes above
  // it. The result is kept rather than returned at once, so the volume is restored even if this
  // write fails.
  const int result = write_param(s.chip, select, kAdcParamMode, 1);
  if (select == 1) Adc_WriteParam(s.chip, volume, kAdcParamVolume, 3);
  return result;
}

int HwlAdc_GetAc3ChannelSelect(HWL_HANDLE handle, uint32_t* select) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!select) return HWL_ERROR_NULL_POINTER;
  uint32_t v = 0;
  if (int e = read_param(s.chip, kAdcParamMode, &v)) return e;
  // The setter accepts 0 to 2, so a 3 read back is reported as an error and *select is not
  // written.
  if ((v & 3u) == 3) return HWL_ADC_ERROR_CHANNEL_SELECT;
  *select = v & 3u;
  return HWL_OK;
}

// ---- Levels, volume, control byte ---------------------------------------------------------------------

int HwlAdc_SetChannelLevels(HWL_HANDLE handle, uint32_t first, uint32_t second) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (first > 255 || second > 255) return HWL_ERROR_INVALID_PARAMETER;
  // The engine takes two bytes, the record two 16-bit halves: levels 200 and 100 are written as
  // 0xC864 and recorded as 0x00C80064. The record is updated after the engine accepts, so a failed
  // write keeps the old levels.
  if (int e = write_param(s.chip, first << 8 | second, kAdcParamLevels, 3)) return e;
  store(s, [&](AdcSharedRecord* r) { r->levels = first << 16 | second; });
  return HWL_OK;
}

int HwlAdc_GetChannelLevels(HWL_HANDLE handle, uint32_t* first, uint32_t* second) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!first || !second) return HWL_ERROR_NULL_POINTER;
  *first = s.record->levels >> 16;
  *second = s.record->levels & 0xFFFFu;
  return HWL_OK;
}

int HwlAdc_SetVolume(HWL_HANDLE handle, uint32_t level) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (level > 1000) return HWL_ERROR_INVALID_PARAMETER;
  // Scales 0..1000 to the parameter's 16 bits, rounding down: 500 gives 32767 and 1000 gives
  // 65535. The limit above keeps the product within 32 bits and the result within what
  // Adc_WriteParam accepts.
  if (int e = write_param(s.chip, level * 65535u / 1000u, kAdcParamVolume, 3)) return e;
  store(s, [&](AdcSharedRecord* r) { r->volume = level; });
  return HWL_OK;
}

// Answers the recorded level, so the caller gets back the number it set, without the rounding of
// the scaled parameter.
int HwlAdc_GetVolume(HWL_HANDLE handle, uint32_t* level) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!level) return HWL_ERROR_NULL_POINTER;
  *level = s.record->volume;
  return HWL_OK;
}

int HwlAdc_SetControlByte(HWL_HANDLE handle, uint32_t value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (value > 255) return HWL_ERROR_INVALID_PARAMETER;
  // The value occupies the high byte, and byte mask 2 confines the write to it.
  return write_param(s.chip, value << 8, kAdcParamControl, 2);
}

int HwlAdc_GetControlByte(HWL_HANDLE handle, uint32_t* value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!value) return HWL_ERROR_NULL_POINTER;
  uint32_t v = 0;
  if (int e = read_param(s.chip, kAdcParamControl, &v)) return e;
  *value = field(v, 15, 8);
  return HWL_OK;
}

// ---- Output, S/PDIF, synchronisation ---------------------------------------------------------------------

int HwlAdc_SetOutputMute(HWL_HANDLE handle, uint32_t mute) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // Bit 7 enables the output, hence the inverted test. The register also carries the engine's
  // command and acknowledge bits, which must pass through unchanged.
  set_bit(s.chip, kAdcCommandReg, 7, mute == 0);
  return HWL_OK;
}

int HwlAdc_GetOutputMute(HWL_HANDLE handle, uint32_t* mute) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!mute) return HWL_ERROR_NULL_POINTER;
  *mute = (rd(s.chip, kAdcCommandReg) & 1u << 7) ? 0 : 1;
  return HWL_OK;
}

int HwlAdc_SetSpdifMode(HWL_HANDLE handle, uint32_t on) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  set_bit(s.chip, kAdcCommandReg, 6, on != 0);
  return HWL_OK;
}

int HwlAdc_GetSpdifMode(HWL_HANDLE handle, uint32_t* on) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!on) return HWL_ERROR_NULL_POINTER;
  *on = rd(s.chip, kAdcCommandReg) >> 6 & 1u;
  return HWL_OK;
}

int HwlAdc_SetSyncControl(HWL_HANDLE handle, uint32_t on) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  const bool want = on != 0;
  // Compares with the recorded flag rather than the register; a request for the current state
  // sends no message.
  if (((s.record->state & kAdcSyncOn) != 0) == want) return HWL_OK;
  Adc_SetSyncControlRegs(s.chip, s.name, s.context, want);
  store(s, [&](AdcSharedRecord* r) { r->state = want ? r->state | kAdcSyncOn : r->state & ~kAdcSyncOn; });
  return HWL_OK;
}

// Reads the hardware bit, which can differ from the recorded flag that HwlAdc_SetSyncControl
// compares with.
int HwlAdc_GetSyncControl(HWL_HANDLE handle, uint32_t* on) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!on) return HWL_ERROR_NULL_POINTER;
  *on = rd(s.chip, kAdcSyncReg) >> 2 & 1u;
  return HWL_OK;
}

int HwlAdc_GetSyncStatus(HWL_HANDLE handle, uint32_t* status) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!status) return HWL_ERROR_NULL_POINTER;
  *status = rd(s.chip, kAdcSyncReg) >> 6 & 1u;
  return HWL_OK;
}

int HwlAdc_SetSyncThreshold(HWL_HANDLE handle, uint32_t value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // The threshold is split over two registers: 5 puts 2 in this one and its lowest bit, 1, in sync
  // bit 8. The kernel side and the record get the whole value.
  wr(s.chip, 0x24AC, value >> 1);
  set_bit(s.chip, kAdcSyncReg, 8, value & 1u);
  FwHki_Send(s.context, 0x80A00161, &value);
  store(s, [&](AdcSharedRecord* r) { r->sync_threshold = value; });
  return HWL_OK;
}

int HwlAdc_GetSyncThreshold(HWL_HANDLE handle, uint32_t* value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = s.record->sync_threshold;
  return HWL_OK;
}

int HwlAdc_SetPtsOffset(HWL_HANDLE handle, uint32_t value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  wr(s.chip, 0x25B4, value);
  FwHki_Send(s.context, 0x80A002A1, &value);
  store(s, [&](AdcSharedRecord* r) { r->pts_offset = value; });
  return HWL_OK;
}

int HwlAdc_GetPtsOffset(HWL_HANDLE handle, uint32_t* value) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = s.record->pts_offset;
  return HWL_OK;
}

// ---- Input format -------------------------------------------------------------------------------------

int HwlAdc_SetInputFormat(HWL_HANDLE handle, uint32_t format) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // Changing the format needs a stopped decoder.
  if (started(s)) return HWL_ADC_ERROR_CONFLICT;
  // Held to the end, so the record is written directly here instead of through store(), which
  // would take the same lock again.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  // A non-zero type byte selects that type outright; zero asks for software detection.
  if (format & 0xFF00u) {
    if (int e = Adc_SetFormatRegisters(s.chip, s.name, format, s.context->frame->device_id & 0xFFFFu)) return e;
  } else {
    // Clearing the type makes the first detected one count as a change, which is what gets the
    // decoder programmed.
    s.record->stream_type = 0;
    // sw_detect keeps later calls from arming detection a second time. It is set after arming
    // succeeds, so a refused format can be followed by another attempt.
    if (!s.record->sw_detect) {
      if (int e = Adc_ArmSwStreamDetection(handle, format)) return e;
      s.record->sw_detect = 1;
    }
  }
  s.record->state |= kAdcFormatSet;
  const uint32_t type = format & 0xFF00u;
  if (type == 256 || type == 512) s.record->stream_type = type;
  return HWL_OK;
}

int HwlAdc_GetInputFormat(HWL_HANDLE handle, uint32_t* type) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!type) return HWL_ERROR_NULL_POINTER;
  uint32_t t = 0;
  if (int e = Adc_GetStreamType(s.chip, s.name, &t)) return e;
  *type = (t == 256 || t == 512) ? t : s.record->stream_type;
  return HWL_OK;
}

// ---- Stored settings ------------------------------------------------------------------------------------

int HwlAdc_StoreSettings(HWL_HANDLE handle, uint32_t flags, uint32_t reset) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (flags != 0) return HWL_ERROR_INVALID_PARAMETER;
  // A reset also changes the volume being played, and the value stored below is then the 1000 just
  // recorded.
  if (reset != 0) {
    if (int e = HwlAdc_SetVolume(handle, 1000)) return e;
  }
  if (VyrCore_NvmSet(AdcVolumeSlot(s.name), s.record->volume) != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_StoreSettings: Volume Level could not be stored\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

int HwlAdc_RetrieveSettings(HWL_HANDLE handle, uint32_t flags) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (flags != 0) return HWL_ERROR_INVALID_PARAMETER;
  uint32_t volume = VyrCore_NvmGet(AdcVolumeSlot(s.name), 1001);
  // Anything above 1000 counts as junk, including the 1001 passed in the read. It is replaced by
  // 1000 in the store and for this call; failure to correct the store is logged and the volume is
  // applied all the same.
  if (volume > 1000) {
    Hwl_DebugPrint(kModule, 5, "HwlAdc_RetrieveSettings: NVM has junk Volume Level. \n");
    if (VyrCore_NvmSet(AdcVolumeSlot(s.name), 1000) != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAdc_RetrieveSettings: NVM Volume Level could not be corrected\n");
    }
    volume = 1000;
  }
  return HwlAdc_SetVolume(handle, volume);
}

// ---- Pause ------------------------------------------------------------------------------------------------

int HwlAdc_Pause(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!started(s)) return HWL_ADC_ERROR_NOT_STARTED;
  if (s.record->state & kAdcPaused) return HWL_OK;
  // The pause flag is set after the engine has acknowledged command 6, so a failed pause leaves
  // the decoder recorded as running.
  if (!Adc_EngineCommand(s.chip, 6)) return HWL_ADC_ERROR_ENGINE;
  set_bit(s.chip, kAdcCommandReg, 30, false);
  store(s, [](AdcSharedRecord* r) { r->state |= kAdcPaused; });
  return HWL_OK;
}

int HwlAdc_Resume(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!started(s)) return HWL_ADC_ERROR_NOT_STARTED;
  if (!(s.record->state & kAdcPaused)) return HWL_OK;
  if (!Adc_EngineCommand(s.chip, 4)) return HWL_ADC_ERROR_ENGINE;
  FwHki_Send(s.context, 0x00A00221, nullptr);
  store(s, [](AdcSharedRecord* r) { r->state &= ~kAdcPaused; });
  return HWL_OK;
}

// Returns the flag bit itself, so test for non-zero rather than for 1. It is set by HwlAdc_Pause
// and HwlAdc_PauseClock alike.
int HwlAdc_IsPaused(HWL_HANDLE handle, uint32_t* paused) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!paused) return HWL_ERROR_NULL_POINTER;
  *paused = s.record->state & kAdcPaused;
  return HWL_OK;
}

// Pauses by clearing PLL bits instead of commanding the engine, but shares the flag with
// HwlAdc_Pause. Undo it with HwlAdc_ResumeClock: HwlAdc_Resume would clear the flag and leave
// these bits off.
int HwlAdc_PauseClock(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!started(s)) return HWL_ADC_ERROR_NOT_STARTED;
  if (s.record->state & kAdcPaused) return HWL_OK;
  // Each decoder has its own pair: bits 22 and 9 for decoder 1, bits 17 and 6 for the other.
  // HwlAdc_ResumeClock must set the same pair.
  const uint32_t bits = s.name == 1 ? 0x400200u : 0x20040u;
  VyrCore_WritePllReg(static_cast<int>(s.chip), kPllClockReg,
                      VyrCore_ReadPllReg(static_cast<int>(s.chip), kPllClockReg) & ~bits);
  store(s, [](AdcSharedRecord* r) { r->state |= kAdcPaused; });
  return HWL_OK;
}

int HwlAdc_ResumeClock(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!started(s)) return HWL_ADC_ERROR_NOT_STARTED;
  if (!(s.record->state & kAdcPaused)) return HWL_OK;
  const uint32_t bits = s.name == 1 ? 0x400200u : 0x20040u;
  const uint32_t v = VyrCore_ReadPllReg(static_cast<int>(s.chip), kPllClockReg);
  FwHki_Send(s.context, s.name == 1 ? 0x00A00221u : 0x00A00230u, nullptr);
  VyrCore_WritePllReg(static_cast<int>(s.chip), kPllClockReg, v | bits);
  store(s, [](AdcSharedRecord* r) { r->state &= ~kAdcPaused; });
  return HWL_OK;
}

int HwlAdc_EngineCommand5(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // Command 5 is refused during either kind of pause, since both set this flag.
  if (s.record->state & kAdcPaused) return HWL_ADC_ERROR_PAUSED;
  return Adc_EngineCommand(s.chip, 5) ? HWL_OK : HWL_ADC_ERROR_ENGINE;
}

// ---- Status ----------------------------------------------------------------------------------------------

int HwlAdc_GetCurrentPts(HWL_HANDLE handle, uint32_t pts[2]) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!pts) return HWL_ERROR_NULL_POINTER;
  // Bits 13:12 are set to 2 before the time is read; the rest of the register is kept.
  wr(s.chip, kAdcSyncReg, (rd(s.chip, kAdcSyncReg) & ~(3u << 12)) | 2u << 12);
  const uint32_t b = rd(s.chip, kAdcSyncReg) >> 14 & 3u;
  const int32_t c = static_cast<int32_t>(rd(s.chip, 0x24BC));
  // The register supplies the upper 32 bits, signed, and b the lowest two. Widening before the
  // multiplication keeps the top bits: c = 0x40000000 with b = 1 gives pts[0] = 1 and pts[1] = 1.
  const uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(c) * 4 + b);
  pts[0] = static_cast<uint32_t>(v);
  pts[1] = static_cast<uint32_t>(v >> 32);
  return HWL_OK;
}

int HwlAdc_GetPesPts(HWL_HANDLE handle, uint32_t pts[2]) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!pts) return HWL_ERROR_NULL_POINTER;
  const uint32_t a = rd(s.chip, 0x2544);
  // A PTS has 33 bits: the upper 32 come from the first register and the lowest from bit 29 of the
  // second. With a = 0x80000001 and that bit set, pts[0] is 3 and pts[1] is 1.
  pts[0] = (a << 1) + (rd(s.chip, 0x254C) >> 29 & 1u);
  pts[1] = a >> 31;
  return HWL_OK;
}

int HwlAdc_GetFrameHeader(HWL_HANDLE handle, uint32_t words[3]) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!words) return HWL_ERROR_NULL_POINTER;
  // One read supplies all three flags, so they describe the same moment. The first is the lock bit
  // that the header readers test.
  const uint32_t h = rd(s.chip, kAdcHeaderReg);
  words[0] = h >> 31 & 1u;
  words[1] = h >> 30 & 1u;
  words[2] = h >> 29 & 1u;
  return HWL_OK;
}

int HwlAdc_GetAc3Header(HWL_HANDLE handle, HwlAdcStreamStatus* status) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!status) return HWL_ERROR_NULL_POINTER;
  return ac3_header(s, status);
}

int HwlAdc_GetMpegHeader(HWL_HANDLE handle, HwlAdcStreamStatus* status) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!status) return HWL_ERROR_NULL_POINTER;
  return mpeg_header(s, status);
}

int HwlAdc_GetStreamStatus(HWL_HANDLE handle, uint32_t* type, HwlAdcStreamStatus* status) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!type || !status) return HWL_ERROR_NULL_POINTER;
  uint32_t t = 0;
  if (int e = Adc_GetStreamType(s.chip, s.name, &t)) return e;
  if (t == 256) {
    *type = 256;
    return ac3_header(s, status);
  }
  if (t == 512) {
    *type = 512;
    return mpeg_header(s, status);
  }
  // Reached when Adc_GetStreamType left the type at 0; the decoder's own kind field decides
  // instead. The type is written before the header is read, so the caller has it even if the
  // reader returns an error.
  switch (rd(s.chip, kAdcKindReg) >> 30) {
    case 0: *type = 256; return ac3_header(s, status);
    case 1: *type = 512; return mpeg_header(s, status);
    default: return HWL_ADC_ERROR_STREAM_TYPE;
  }
}

int HwlAdc_GetOutputFifoStatus(HWL_HANDLE handle, uint32_t* status) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!status) return HWL_ERROR_NULL_POINTER;
  const uint32_t c = s.handle->connections;
  FwAfoPair path{0, 0};
  // The first connection found in this order decides which FIFO is looked up, so with both I2S and
  // S/PDIF connected the I2S one is reported.
  if (c & kAdcToI2so1) {
    path = {12, 1};
  } else if (c & kAdcToI2so2) {
    path = {12, 2};
  } else if (c & kAdcToSpdif1) {
    path = {16, 1};
  } else if (c & kAdcToSpdif2) {
    path = {16, 2};
  }
  uint32_t fifo = 0;
  if (int e = FwAfo_GetFifoIndex(s.context, path, &fifo)) return e;
  // The four status bits are 18 to 21, so FIFO 2 is read from bit 20; a larger index would pick an
  // unrelated bit.
  if (fifo > 3) return HWL_ERROR_INVALID_PARAMETER;
  *status = rd(s.chip, kAdcCommandReg) >> (18 + fifo) & 1u;
  return HWL_OK;
}

int HwlAdc_GetPesHeaderFlags(HWL_HANDLE handle, uint32_t* flags) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!flags) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_GetPesHeaderFlags: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The register is read for decoder 1 alone. The answer is the raw word, whose top byte is the
  // stream id used for type detection.
  if (s.name != 1) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_GetPesHeaderFlags: Invalid ADC name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  *flags = rd(s.chip, kAdcPesReg);
  return HWL_OK;
}
