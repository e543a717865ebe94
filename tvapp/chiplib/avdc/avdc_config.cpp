// The analogue decoder's configuration options: HwlAvdc_SetConfig,
// HwlAvdc_SetConfigEx and HwlAvdc_GetConfig. Most options are one host
// command to the instance's engine module (the component/VGA module alone
// knows many of them: the VDEC engine refuses those with 0x08000001); a
// few are kept in the instance record, program an ADC input-mode register,
// or ask the kernel side's clock service for the component path's ADC
// sample rate.
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vdec::HfwVdecHostCmd;

// Sets and reads the decoder's numbered options. HwlAvdc_SetConfig adds the current decimator
// settings and passes a record to HwlAvdc_SetConfigEx, which checks it and lets set_option pick
// the action; HwlAvdc_GetConfig does the same through get_option. Changes to the instance record
// are made under the process context's mutex, which is released before an engine command or kernel
// request goes out. An option that changes the record first therefore keeps the change even when
// the engine then refuses the command.
constexpr int kNoSuchValue = 22;        // a value the selected source does not have
constexpr int kRegisterIndexBad = 27;   // option 16's register index
constexpr uint32_t kEngineRunning = 2;  // word 2 of the signal status

constexpr uint32_t kSampleRateWaitMs = 5000;
constexpr uint32_t kPllReferenceHz = 54100000;
constexpr uint32_t kAdcPll = 7;

// Option 16: the ADC input-mode registers (set) and their status
// registers (get), by index.
constexpr uint32_t kInputModeRegs[4] = {0xBCC, 0xB68, 0xB6C, 0xB70};
constexpr uint32_t kInputModeStatus[4] = {0xB9C, 0xBA4, 0xBAC, 0xBB4};

void debug(int level, const char* format, auto... args) { Hwl_DebugPrint(kAvdcPrintModule, level, format, args...); }

bool is_yprpb(const AvdcProcessInstance* pi) { return Avdc_Shared(pi)->Type == kAvdcTypeYprpb; }
bool is_vdec(const AvdcProcessInstance* pi) { return Avdc_Shared(pi)->Type == kAvdcTypeVdec; }

// One word from the kernel side's clock service of the component path
// (command 12 sets the rate, 13 reads it): 34 after 5 s without a reply.
int kernel_sample_rate(const AvdcProcessInstance* pi, uint32_t command, uint32_t value, uint32_t* reply) {
  uint32_t payload[kAvdcKernelPayloadWords] = {value};
  // The reply is recognised by the request's own word with its low five bits replaced by 1: low
  // bits 0x0C in the request become 0x01 in the reply.
  uint32_t reply_word = (AvdcKernelWord(pi->HwInstance, command) & ~0x1Fu) | 1;
  return FwHki_SendReceive(pi->chip, AvdcKernelWord(pi->HwInstance, command), payload, &reply_word, reply,
                           kSampleRateWaitMs);
}

int set_sample_rate(HWL_HANDLE handle, AvdcProcessInstance* pi, const HwlAvdcConfig& c) {
  uint32_t reply = 0;
  // The kernel side is asked before anything else changes, so a time-out leaves the clock, the
  // record and the engine as they were.
  const int rc = kernel_sample_rate(pi, kAvdcKernelSetSampleRate, c.value, &reply);
  if (rc != HWL_OK) {
    // Nothing came back: the clock keeps its programming and the record
    // its rate (there is no reply word to store).
    debug(3, "HwlAvdc_SetConfig: sample rate request failed, rc=0x%x\n", static_cast<unsigned>(rc));
    return rc;
  }
  // The three blocks start zeroed and only the words named below are filled. The PLL number goes
  // into both the description and the settings.
  uint32_t description[53] = {};
  uint32_t settings[20] = {};
  uint32_t result[29] = {};
  description[1] = kAdcPll;
  settings[0] = kPllReferenceHz;
  settings[1] = kAdcPll;
  settings[2] = c.value;
  settings[11] = settings[13] = settings[15] = 1;
  // The PLL gets the rate the caller asked for, while the record and the engine get the rate the
  // kernel side answered with. The two may differ.
  VyrCore_PllSet(static_cast<int>(pi->chip->chip_info.chip), description, settings, result);
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    AvdcInstance* in = Avdc_Shared(pi);
    in->configSampleRate = reply;
    // Any non-zero decimator value sets its bit and 0 clears it; the other state bits stay. With
    // both bits set, the values 1 and 0 keep decimator 0 and clear decimator 1.
    in->stateInfo = c.decimator0 ? in->stateInfo | kAvdcStateDecimator0 : in->stateInfo & ~kAvdcStateDecimator0;
    in->stateInfo = c.decimator1 ? in->stateInfo | kAvdcStateDecimator1 : in->stateInfo & ~kAvdcStateDecimator1;
  }
  // The engine comes last and its answer is the result. If it refuses, the clock and the record
  // already hold the new rate.
  return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, reply, c.decimator0 ? 1 : 0,
                      c.decimator1 ? 1 : 0);
}

int set_auto_detection(HWL_HANDLE handle, AvdcProcessInstance* pi, uint32_t value) {
  if (value > 1) return HWL_ERROR_BAD_PARAMETER;
  AvdcInstance* in = Avdc_Shared(pi);
  bool engine_call = false;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    const bool on = (in->stateInfo & kAvdcStateAutoDetect) != 0;
    // Asking for the state already in force ends here, so a second "on" does not restart a running
    // detection.
    if (on == (value == 1)) return HWL_OK;
    if (value == 1) {
      in->stateInfo |= kAvdcStateAutoDetect;
      // Only a VDEC instance uses the restart bit; a component instance keeps just the on/off bit.
      if (in->Type == kAvdcTypeVdec) in->stateInfo |= kAvdcStateRestartDetect;
    } else {
      in->stateInfo &= ~kAvdcStateAutoDetect;
      if (in->Type == kAvdcTypeVdec) in->stateInfo &= ~kAvdcStateRestartDetect;
    }
    // The choice is noted under the mutex and acted on after its release, so the mutex is not held
    // across the engine call.
    engine_call = in->Type == kAvdcTypeVdec;
  }
  if (!engine_call) return HWL_OK;
  if (value == 1) {
    // A start answers 0 whatever the engine did, whereas a stop hands on the engine's result.
    Avdc_AutoDetectionStart(handle, 1);
    return HWL_OK;
  }
  return Avdc_AutoDetectionStop(handle);
}

int set_motion_detect(HWL_HANDLE handle, AvdcProcessInstance* pi, uint32_t value) {
  // Only 0 and 1 are stored. A larger value keeps the old setting but still runs the update below.
  if (value <= 1) {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    Avdc_Shared(pi)->motionDetect = value;
  }
  HfwVdecHostCmd status{};
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &status);
  if (rc != HWL_OK) return rc;
  // A running engine is stopped around the update and started again. One that is not running is
  // only updated, so this option does not start it.
  if (status.param2 == kEngineRunning) {
    Avdc_VdecStop(handle);
    Avdc_UpdateMotionDetect(handle);
    Avdc_VdecStart(handle);
  } else {
    Avdc_UpdateMotionDetect(handle);
  }
  return HWL_OK;
}

int set_detect_mask(HWL_HANDLE handle, AvdcProcessInstance* pi, uint32_t value) {
  // On a component instance the mask is ignored and the answer is still 0; reading it back there
  // is refused.
  if (!is_vdec(pi)) return HWL_OK;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    AvdcInstance* in = Avdc_Shared(pi);
    in->detectStandardMask = value;
    // A mask of 1 does not ask for a restart, but it does not clear a restart bit that is already
    // set either.
    if (value != 1) in->stateInfo |= kAvdcStateRestartDetect;
  }
  // The mask must be in the record before detection starts, because the start command carries it.
  Avdc_AutoDetectionStart(handle, 1);
  return HWL_OK;
}

int set_option(HWL_HANDLE handle, AvdcProcessInstance* pi, const HwlAvdcConfig& c) {
  const uint32_t v = c.value;
  switch (c.option) {
    case 1: {
      // The high half picks the flag and the low half is its new value: 0x10001 sets flag 1,
      // 0x00001 sets flag 0 and 0x10000 clears flag 1.
      const uint32_t lo = v & 0xFFFF, hi = v >> 16;
      if (lo > 1 || hi > 1) return HWL_ERROR_BAD_PARAMETER;
      uint32_t flags;
      {
        VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
        uint32_t& f = Avdc_Shared(pi)->configFlags;
        f = lo ? f | 1u << hi : f & ~(1u << hi);
        // The copy is taken under the mutex, so the command sends the two flags as they stood
        // right after this change. It carries both, not just the changed one.
        flags = f;
      }
      return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_REG_8914, flags & 1, flags >> 1 & 1);
    }
    case 2: {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      // The low byte is the low threshold and the next byte the high one: 0x12345678 stores 0x78
      // and 0x56. The upper half is ignored.
      Avdc_Shared(pi)->snrThresholdLow = v & 0xFF;
      Avdc_Shared(pi)->snrThresholdHigh = v >> 8 & 0xFF;
      return HWL_OK;
    }
    case 3: return set_motion_detect(handle, pi, v);
    case 4: return set_auto_detection(handle, pi, v);
    // One byte per word, lowest first: 0xAABBCCDD sends 0xDD, 0xCC and 0xBB, and the top byte is
    // dropped.
    case 5: return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_REG_8A08_8A1C, v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF);
    case 6: return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_REG_8B1C, v & 0xFF);
    case 13: return set_sample_rate(handle, pi, c);
    case 14: return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_CONTRAST_REG, v & 0xFFF);
    case 15: return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_BRIGHTNESS_REG, v);
    case 16: {
      const uint32_t lo = v & 0xFFFF, hi = v >> 16;
      // The index is checked before it is used on the table of four.
      if (hi > 3) return kRegisterIndexBad;
      const uint32_t reg = VyrCore_ReadReg32(0, kInputModeRegs[hi]);
      // Only bits 0-1 change: any non-zero low half gives 2, zero gives 1. 0x30001 turns
      // 0xFFFFFF00 in register 3 into 0xFFFFFF02.
      VyrCore_WriteReg32(0, kInputModeRegs[hi], (reg & ~3u) | (lo ? 2u : 1u));
      return HWL_OK;
    }
    case 17: return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_H_POSITION, v);
    case 18:
      if (!is_yprpb(pi)) return HWL_ERROR_NOT_SUPPORTED;
      return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_OUTPUT_WIDTH, v);
    case 19: return set_detect_mask(handle, pi, v);
    case 20:
      if (!is_yprpb(pi)) return HWL_ERROR_NOT_SUPPORTED;
      // The option's value is not sent; the command goes out with zero words.
      return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SAVE_STANDARD_TABLE);
    default: return HWL_ERROR_NOT_SUPPORTED;  // 0, 7 to 12, 21 and above
  }
}

// A host command's word into the output, only when the command answered 0.
int get_word(HWL_HANDLE handle, uint32_t cmd, int word, uint32_t* value) {
  HfwVdecHostCmd f{};
  const int rc = Avdc_Command(handle, cmd, 0, 0, 0, 0, &f);
  if (rc == HWL_OK) {
    // `word` indexes this list, so it must be 0 to 4; 0 is the command word and 1 to 4 are the
    // parameters.
    const uint32_t words[5] = {f.cmd, f.param1, f.param2, f.param3, f.param4};
    *value = words[word];
  }
  return rc;
}

int get_option(HWL_HANDLE handle, AvdcProcessInstance* pi, uint32_t option, uint32_t* value) {
  AvdcInstance* in = Avdc_Shared(pi);
  switch (option) {
    case 1: {
      // The flags are ORed into the caller's value, so 0xF0 with flag 0 set comes back as 0xF1. A
      // caller who wants the flags alone must pass 0.
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      *value |= in->configFlags & 3u;
      return HWL_OK;
    }
    case 3: {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      *value = in->motionDetect ? 1 : 0;
      return HWL_OK;
    }
    case 5: {
      HfwVdecHostCmd f{};
      const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_REG_8A08_8A1C, 0, 0, 0, 0, &f);
      // Packs the bytes back in the order that setting uses: 0xDD, 0xCC and 0xBB become
      // 0x00BBCCDD.
      if (rc == HWL_OK) *value = f.param1 | f.param2 << 8 | f.param3 << 16;
      return rc;
    }
    case 6: return get_word(handle, vdec::HFW_VDEC_CMD_GET_REG_8B1C, 1, value);
    case 9: return get_word(handle, vdec::HFW_VDEC_CMD_GET_CHANNEL_LOCK, 1, value);
    case 10: return get_word(handle, vdec::HFW_VDEC_CMD_GET_CHANNEL_LOCK, 2, value);
    case 11: {
      // Any answer but 1 ends here, before the engine is asked, and the output is left alone.
      if (Avdc_IsSourceCVBS(handle) != 1) return kNoSuchValue;
      HfwVdecHostCmd f{};
      const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 0, 0, 0, 0, &f);
      if (rc == HWL_OK) *value = f.param3 & 0xFFFF;
      return rc;
    }
    case 12: return get_word(handle, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, 4, value);
    case 13: {
      uint32_t reply = 0;
      const int rc = kernel_sample_rate(pi, kAvdcKernelGetSampleRate, 0, &reply);
      if (rc == HWL_OK) *value = reply;
      return rc;
    }
    case 14: return get_word(handle, vdec::HFW_VDEC_CMD_GET_CONTRAST_REG, 1, value);
    case 15: return get_word(handle, vdec::HFW_VDEC_CMD_GET_BRIGHTNESS_REG, 1, value);
    case 16: {
      *value = 0;
      // Index 0 reports in bit 24 and index 3 in bit 0. A register counts when its low two bits
      // are 2, so with registers 0 and 3 in that state the value is 0x01000001.
      constexpr uint32_t kBit[4] = {24, 16, 8, 0};
      for (int i = 0; i < 4; ++i) {
        if ((VyrCore_ReadReg32(0, kInputModeStatus[i]) & 3u) == 2) *value |= 1u << kBit[i];
      }
      return HWL_OK;
    }
    case 17: return get_word(handle, vdec::HFW_VDEC_CMD_GET_H_POSITION, 1, value);
    case 18:
      if (!is_yprpb(pi)) return HWL_ERROR_NOT_SUPPORTED;
      return get_word(handle, vdec::HFW_VDEC_CMD_GET_OUTPUT_WIDTH, 1, value);
    case 19: {
      if (!is_vdec(pi)) return HWL_ERROR_NOT_SUPPORTED;
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      *value = in->detectStandardMask;
      return HWL_OK;
    }
    default: return HWL_ERROR_NOT_SUPPORTED;  // 0, 2, 4, 7, 8, 20 and above
  }
}

}  // namespace

int HwlAvdc_SetConfig(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetConfig");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  HwlAvdcConfig c{option, value, 0, 0};
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    const uint32_t state = Avdc_Shared(pi)->stateInfo;
    // The short form has no decimator arguments. Taking them from the record lets option 13 change
    // the rate and keep both decimators.
    c.decimator0 = (state & kAvdcStateDecimator0) ? 1 : 0;
    c.decimator1 = (state & kAvdcStateDecimator1) ? 1 : 0;
  }
  return HwlAvdc_SetConfigEx(handle, &c);
}

int HwlAvdc_SetConfigEx(HWL_HANDLE handle, const HwlAvdcConfig* config) {
  // The trace comes before the checks, so a null record has to be guarded here; it prints as
  // option -1, value 0.
  debug(6, "HwlAvdc_SetConfigEx AvdcHandle %d, option %d, value %d\n", Avdc_HandleNumber(handle),
        config ? static_cast<int>(config->option) : -1, config ? static_cast<int>(config->value) : 0);
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetConfig");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!config) return HWL_ERROR_NULL_POINTER;
  const int rc = set_option(handle, pi, *config);
  // A bad register index for option 16 is answered without the closing trace; other results are
  // traced.
  if (!(config->option == 16 && rc == kRegisterIndexBad)) {
    debug(6, "HwlAvdc_SetConfig(), option=%d, value=%d rc=0x%x \n", static_cast<int>(config->option),
          static_cast<int>(config->value), static_cast<unsigned>(rc));
  }
  return rc;
}

int HwlAvdc_GetConfig(HWL_HANDLE handle, uint32_t option, uint32_t* value) {
  debug(6, "HwlAvdc_GetConfig AvdcHandle %d, option %d, pValue 0x%p\n", Avdc_HandleNumber(handle),
        static_cast<int>(option), static_cast<void*>(value));
  // The output pointer is checked before the handle, so a call with both wrong answers the
  // null-pointer code.
  if (!value) return HWL_ERROR_NULL_POINTER;
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetConfig");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  const int rc = get_option(handle, pi, option, value);
  // When the read failed without writing, this prints the value the caller passed in.
  debug(6, "HwlAvdc_GetConfig, option=%d, value=%d rc=0x%x \n", static_cast<int>(option), static_cast<int>(*value),
        static_cast<unsigned>(rc));
  return rc;
}
