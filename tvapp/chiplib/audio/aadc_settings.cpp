// The analogue TV-audio decoder's settings: input, standard and its
// detection, output sampling rate, volume, mute, output mode, ramping, the
// numbered configuration options, the external codecs of name 2 and the
// debugging calls. Each turns into host commands of the sound engine under
// the component mutex and into fields of the shared instance record.
#include "tvapp/chiplib/audio/aadc.h"

#include <optional>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kModule = HWL_AADC;

// I2S format codes and the data widths they stand for; word-length codes
// 0..5 and their slot widths.
constexpr uint32_t kFormatCodes[6] = {0, 1, 3, 5, 9, 13};
// Indexed by the position of a code in kFormatCodes, so the two arrays must keep the same order
// and length: code 9 sits at position 4 and gives a width of 20.
constexpr uint32_t kDataWidths[6] = {0, 16, 16, 18, 20, 24};
// Indexed by the word-length code itself, without a lookup, which is why callers refuse codes
// above 5 first. Code 3 gives 20 and code 5 gives 32.
constexpr uint32_t kSlotWidths[6] = {0, 16, 18, 20, 24, 32};

// Position of a format code in kFormatCodes, or -1 for a code outside the table, which callers
// turn into an invalid-parameter answer. The codes have gaps: 5 gives 3, but 4 gives -1.
int format_index(uint32_t code) {
  for (int i = 0; i < 6; ++i) {
    if (kFormatCodes[i] == code) return i;
  }
  return -1;
}

// Joins two 16-bit replies into one option value, p[1] in the high half: p[0] = 0x10 and p[1] =
// 0x20 give 0x00200010. SetConfig splits its value the same way, so a pair reads back in the form
// it was written.
uint32_t pair_of(const AadcHostCommand& r) { return (r.p[1] & 0xFFFF) << 16 | (r.p[0] & 0xFFFF); }

// A view of a valid handle under the component mutex.
class Locked {
 public:
  Locked(HWL_HANDLE handle, const char* call) {
    // The mutex word lives in the process area found through the handle, so the lock can be made
    // only after the handle has passed the check. A null `call` keeps a second check of the same
    // handle from printing again.
    if (Aadc_GetContexts(handle, &v_, call))
      lock_.emplace(VyrCore_MutexMadeOnce(&v_.area->mutex, AadcComponentKey(v_.chip)));
  }
  // 0, 3 for an invalid handle, 13 when the mutex failed.
  int status() const { return !lock_ ? HWL_ERROR_INVALID_HANDLE : lock_->held() ? HWL_OK : HWL_ERROR_CORE_DRIVER; }
  // Ends the hold before the object dies, so that a call can print its result without keeping the
  // engine's other users waiting. The shared record must not be touched after it.
  void unlock() {
    if (lock_) lock_->release();
  }
  // Meaningful only once status() has answered 0.
  const AadcView& view() const { return v_; }

 private:
  AadcView v_{};
  // Empty when the handle was invalid, which is how status() tells that case from a mutex that
  // could not be taken. The guard lets go in its destructor, so early returns need no unlock.
  std::optional<VyrCoreMutexGuard> lock_;
};

// The view of a valid handle without a lock (3 when invalid).
bool view_of(HWL_HANDLE handle, AadcView* v, const char* call) { return Aadc_GetContexts(handle, v, call); }

// The messages of one restart sequence.
struct RestartTexts {
  // May be null, as in kRateTexts; a refused stop is then returned without a message.
  const char* stop;
  const char* change;
  const char* start;
  const char* acquire;
  const char* output;
};
constexpr RestartTexts kStandardTexts = {
    "HwlAadc_SetStandard() - Firmware error - stop\n", "HwlAadc_SetStandard() - Firmware error - set\n",
    "HwlAadc_SetStandard() - Firmware error - start\n", "HwlAadc_SetStandard(), Firmware acquire failure\n",
    "HwlAadc_SetStandard(), Firmware set output failed\n"};
constexpr RestartTexts kRateTexts = {
    nullptr, "HwlAadc_SetSamplingRate() - Firmware error\n", "HwlAadc_SetSamplingRate() - Firmware error - start\n",
    "HwlAadc_SetSamplingRate(), Firmware acquire failure\n", "HwlAadc_SetSamplingRate(), Firmware set output failed\n"};

// A change that a running engine takes only stopped: stop, the change,
// then start, acquire and the output mode again (component mutex held).
int restart(const AadcView& v, uint32_t command, uint32_t p0, const RestartTexts& t) {
  HWL_HANDLE h = v.handle;
  // Read once, because the same answer must decide both the stop before the change and the start
  // after it.
  const bool streaming = v.instance->streaming != 0;
  int r = 0;
  // A refused stop ends the call here, so the change is not sent to an engine that is still
  // running.
  if (streaming && (r = Aadc_Command(h, 12)) != 0) {
    if (t.stop) Hwl_DebugPrint(kModule, 3, "%s", t.stop);
    return r;
  }
  if ((r = Aadc_Command(h, command, p0)) != 0) {
    Hwl_DebugPrint(kModule, 3, "%s", t.change);
    return r;
  }
  if (!streaming) return HWL_OK;
  // A failed start or acquire is printed and the sequence goes on; a refused output mode also
  // becomes the result of the call. The mode comes from by_input[0], where HwlAadc_SetMode records
  // it.
  if (Aadc_Command(h, 11) != 0) Hwl_DebugPrint(kModule, 3, "%s", t.start);
  if (Aadc_Command(h, 34) != 0) Hwl_DebugPrint(kModule, 3, "%s", t.acquire);
  if ((r = Aadc_Command(h, 7, v.instance->by_input[0])) != 0) {
    Hwl_DebugPrint(kModule, 3, "%s", t.output);
    return r;
  }
  return HWL_OK;
}

// The event time is 64 bits wide while the record layouts fix pointers at 32, so a read without
// the mutex could mix halves of two values. Holding it for this one read leaves it free between
// polls.
uint64_t detection_time(const AadcView& v) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  return v.instance->event_time[HWL_AADC_INFO_STANDARD - 1];
}

}  // namespace

// ---- Input and standard -------------------------------------------------------------------------

int HwlAadc_SetInput(HWL_HANDLE handle, uint32_t input) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetInput")) return HWL_ERROR_INVALID_HANDLE;
  if (v.instance->streaming) return HWL_ERROR_STILL_STREAMING;
  // For name 1 the input picks both the engine's input kind and an element of by_input: 5 and 7
  // are kind 2 and use an A2D converter, 6 is kind 1. Name 2 has no engine behind it and just
  // stores the number.
  if (v.name == HWL_AADC_0 && (input < 5 || input > 7)) return HWL_ERROR_INVALID_PARAMETER;
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  // Only the record changes. A detection later derives the kind and source from this field and
  // sends them to the engine with command 3.
  v.instance->input = input;
  return HWL_OK;
}

int HwlAadc_GetInput(HWL_HANDLE handle, uint32_t* input) {
  Locked l(handle, "HwlAadc_GetInput");
  if (l.status()) return l.status();
  // The handle is judged before the pointer, so an invalid handle answers 3 even when the pointer
  // is null as well. The other getters built on Locked keep this order.
  if (!input) return HWL_ERROR_NULL_POINTER;
  *input = l.view().instance->input;
  return HWL_OK;
}

int HwlAadc_SetStandard(HWL_HANDLE handle, uint32_t standard) {
  // The range and name checks need no mutex, so they run on a plain view and the lock is taken
  // only when the engine is really needed. The setters below follow the same pattern.
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetStandard")) return HWL_ERROR_INVALID_HANDLE;
  // Checked before the name, so name 2 refuses a bad standard too, although it ignores a good one.
  if (standard < 1 || standard > kAdecMaxStandard) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  return restart(v, 5, standard, kStandardTexts);
}

int HwlAadc_GetStandard(HWL_HANDLE handle, uint32_t* standard) {
  Locked l(handle, "HwlAadc_GetStandard");
  if (l.status()) return l.status();
  if (!standard) return HWL_ERROR_NULL_POINTER;
  *standard = 0;
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  AadcHostCommand r{};
  const int rc = Aadc_Command(handle, 6, 0, 0, 0, 0, &r);
  if (rc != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_GetStandard() - Firmware error\n");
    return rc;
  }
  // The engine's 21 for "no standard" is reported as 0, the value already stored above.
  if (r.p[0] != kAadcNoStandard) *standard = r.p[0];
  return HWL_OK;
}

// `standard` works both ways: on entry it holds the expected standard, or 0 for none, and after a
// successful wait it holds the detected one. The call starts the detection under the mutex, waits
// without it, then takes it again to read the result.
int HwlAadc_DetectStandardEx1(HWL_HANDLE handle, uint32_t* standard, uint32_t mode, uint32_t wait) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_DetectStandardEx1")) return HWL_ERROR_INVALID_HANDLE;
  // Name 2 answers before the pointer is looked at, so *standard keeps what the caller put there.
  if (v.name == HWL_AADC_1) return HWL_OK;
  if (!standard) return HWL_ERROR_NULL_POINTER;
  if (*standard > kAdecMaxStandard || (mode != 1 && mode != 2)) return HWL_ERROR_INVALID_PARAMETER;
  AadcInstance* inst = v.instance;
  if (inst->streaming) return HWL_ERROR_STILL_STREAMING;
  // Kind and source are worked out once, so the claim, command 3 and a later release all name the
  // same converter even if the record changes during the wait.
  const bool a2d = Aadc_InputUsesA2d(inst);
  const uint32_t source = Aadc_InputSource(inst);
  // A detection that will not report gives the converter back at once.
  auto release = [&] {
    if (a2d) Fw_SetA2DOwner(v.context, kAadcA2dOwner, source, 0);
  };
  uint64_t before = 0;
  int detect = 0;
  {
    // The block ends this hold before the wait below. The monitor thread steps the engine under
    // the same mutex, so sleeping with it held would keep the decision from being reached.
    Locked l(handle, nullptr);
    if (l.status()) return l.status();
    // The converter is claimed before the engine is pointed at it. If the claim fails nothing has
    // been taken, so there is nothing to release.
    if (a2d) {
      const int r = Fw_SetA2DOwner(v.context, kAadcA2dOwner, source, 1);
      if (r != 0) return r;
    }
    int r = Aadc_Command(handle, 3, Aadc_InputKind(inst), source);
    if (r != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_DetectStandardEx1(), Firmware set input failed\n");
      release();
      return r;
    }
    // A failed reset is only printed; the detection is still attempted.
    if (Aadc_Command(handle, 33) != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_DetectStandardEx1(), Firmware reset failure\n");
    }
    // The old time is read before command 17 goes out and within the same hold, so the decision of
    // this detection cannot already be in it. A later difference is what marks the detection as
    // finished.
    before = inst->event_time[HWL_AADC_INFO_STANDARD - 1];
    // An expected standard of 0 is sent as 21, the engine's own word for none.
    detect = Aadc_Command(handle, 17, mode, *standard ? *standard : kAadcNoStandard);
    if (detect != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_DetectStandard() - Firmware error - detect\n");
      release();
    }
  }
  // Any `wait` other than 1 returns with the detection still running, the converter still claimed
  // and *standard as it was passed in. The result can be read later through configuration option
  // 26.
  if (wait != 1 || detect != 0) return detect;
  // The monitor thread records the finished decision, which takes about
  // 0.8 s; the wait is bounded.
  bool finished = false;
  for (uint32_t i = 0; i < kAadcDetectPolls && !finished; ++i) {
    VyrCore_Sleep(kAadcDetectPollMs);
    // Compares for a change rather than for a later time, so the first new event ends the loop.
    // With 150 polls of 10 ms the sleeps add up to 1.5 s.
    finished = detection_time(v) != before;
  }
  // Taken again because both the release below and Aadc_GetConfigLocked work on state that the
  // mutex guards.
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  // No decision within the limit counts as an engine failure, answer 31, and the converter is
  // given back since this detection will not report.
  if (!finished) {
    release();
    return HWL_ERROR_FIRMWARE;
  }
  uint32_t value = 0;
  // Option 26 carries the engine's first reply in the high half and the standard in the low half,
  // with 21 already turned into 0. A value of 0x00010001 therefore stores standard 1.
  const int r = Aadc_GetConfigLocked(v, 26, &value);
  if (r != 0) return r;
  *standard = value & 0xFFFF;
  return HWL_OK;
}

int HwlAadc_DetectStandardEx(HWL_HANDLE handle, uint32_t* standard, uint32_t, uint32_t wait) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_DetectStandardEx")) return HWL_ERROR_INVALID_HANDLE;
  if (!standard) return HWL_ERROR_NULL_POINTER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  *standard = 0;
  // *standard was just cleared, so whatever the caller had there is not taken as an expected
  // standard. The third argument is ignored; mode 1 is used in its place.
  return HwlAadc_DetectStandardEx1(handle, standard, 1, wait);
}

int HwlAadc_DetectStandard(HWL_HANDLE handle, uint32_t* standard) {
  // Waits for the result, so the caller can be blocked for about 1.5 s before it gets 31.
  return HwlAadc_DetectStandardEx(handle, standard, 0, 1);
}

// ---- Sampling rate, volume, mute, mode, ramping, threshold ----------------------------------------

int HwlAadc_SetSamplingRate(HWL_HANDLE handle, uint32_t rate, uint32_t) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetSamplingRate")) return HWL_ERROR_INVALID_HANDLE;
  if (rate < 1 || rate > 4) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_0) {
    Locked l(handle, nullptr);
    if (l.status()) return l.status();
    // The engine numbers its rates one higher than this interface: 48 kHz is 3 here and 4 there.
    // HwlAadc_GetSamplingRate subtracts the one again.
    const int r = restart(v, 9, rate + 1, kRateTexts);
    if (r != 0) return r;
  }
  // The I2S outputs use a third numbering: rates 1 to 3 become 4 to 6, and rate 4 becomes
  // kI2soFsOther. The three outputs are set for name 2 as well, and after the component mutex has
  // been let go.
  const uint32_t code = rate <= 3 ? rate + 3 : kI2soFsOther;
  for (uint32_t output = HWL_I2SO_PRIMARY; output <= HWL_I2SO_TERTIARY; ++output) {
    I2SO_SetSamplingFreq(v.context, output, code);
  }
  return HWL_OK;
}

int HwlAadc_GetSamplingRate(HWL_HANDLE handle, uint32_t* rate) {
  Locked l(handle, "HwlAadc_GetSamplingRate");
  if (l.status()) return l.status();
  if (!rate) return HWL_ERROR_NULL_POINTER;
  *rate = 0;
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  AadcHostCommand r{};
  const int rc = Aadc_Command(handle, 10, 0, 0, 0, 0, &r);
  if (rc != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_GetSamplingRate() - Firmware error\n");
    return rc;
  }
  *rate = r.p[0] >= 2 && r.p[0] <= 5 ? r.p[0] - 1 : 0;
  return HWL_OK;
}

int HwlAadc_SetVolume(HWL_HANDLE handle, uint32_t volume, uint32_t, uint32_t) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetVolume")) return HWL_ERROR_INVALID_HANDLE;
  if (volume > 255) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  const int r = Aadc_Command(handle, 13, volume);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_SetVolume() - Firmware error\n");
    return r;
  }
  // Stored only after the engine has accepted it, so a refused volume leaves the record at the
  // last good value.
  v.instance->volume = volume;
  return HWL_OK;
}

int HwlAadc_GetVolume(HWL_HANDLE handle, uint32_t* volume, uint32_t*, uint32_t*) {
  Locked l(handle, "HwlAadc_GetVolume");
  if (l.status()) return l.status();
  if (!volume) return HWL_ERROR_NULL_POINTER;
  *volume = 0;
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  AadcHostCommand r{};
  const int rc = Aadc_Command(handle, 14, 0, 0, 0, 0, &r);
  if (rc != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_GetVolume() - Firmware error\n");
    return rc;
  }
  *volume = r.p[0];
  return HWL_OK;
}

int HwlAadc_Mute(HWL_HANDLE handle, uint32_t on, uint32_t) {
  Locked l(handle, "HwlAadc_Mute");
  if (l.status()) return l.status();
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  // Only the exact value 1 mutes; any other value unmutes.
  const bool mute = on == HWL_AADC_MUTE_ON;
  const int r = Aadc_Command(handle, 18, mute ? 1 : 0);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Mute() - Firmware error\n");
    return r;
  }
  AadcInstance* inst = l.view().instance;
  inst->flags = mute ? inst->flags | kAadcFlagMuted : inst->flags & ~kAadcFlagMuted;
  return HWL_OK;
}

int HwlAadc_SetMode(HWL_HANDLE handle, uint32_t mode) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetMode")) return HWL_ERROR_INVALID_HANDLE;
  if (mode > 5) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  // While streaming, the engine must accept the mode before it is recorded. Otherwise the mode is
  // only recorded, and HwlAadc_GetMode answers from that record.
  if (v.instance->streaming) {
    const int r = Aadc_Command(handle, 7, mode);
    if (r != 0) {
      // The engine keeps its mode; so does the record.
      Hwl_DebugPrint(kModule, 3, "HwlAadc_SetMode() - Firmware error\n");
      return r;
    }
  }
  v.instance->by_input[0] = mode;
  return HWL_OK;
}

int HwlAadc_GetMode(HWL_HANDLE handle, uint32_t* mode) {
  Locked l(handle, "HwlAadc_GetMode");
  if (l.status()) return l.status();
  if (!mode) return HWL_ERROR_NULL_POINTER;
  *mode = 4;
  // Name 2 keeps the preset answer of 4. For name 1 the recorded mode is returned while stopped,
  // and the engine is asked while streaming.
  const AadcView& v = l.view();
  if (v.name == HWL_AADC_1) return HWL_OK;
  if (!v.instance->streaming) {
    *mode = v.instance->by_input[0];
    return HWL_OK;
  }
  AadcHostCommand r{};
  const int rc = Aadc_Command(handle, 8, 0, 0, 0, 0, &r);
  if (rc != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_GetMode() - Firmware error\n");
    return rc;
  }
  *mode = r.p[0];
  return HWL_OK;
}

int HwlAadc_SetVolumeRamping(HWL_HANDLE handle, uint32_t period) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetVolumeRamping")) return HWL_ERROR_INVALID_HANDLE;
  if (period > 255) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  // The first parameter is inverted: 0 means ramping on and 1 means off, as in option 5 of
  // HwlAadc_SetConfig. Sending the current state along lets the period change without switching
  // ramping on or off.
  const int r = Aadc_Command(handle, 15, (v.instance->flags & kAadcFlagRamping) ? 0 : 1, period);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_SetVolumeRamping() - Firmware error\n");
    return r;
  }
  v.instance->ramping_period = period;
  return HWL_OK;
}

int HwlAadc_GetVolumeRamping(HWL_HANDLE handle, uint32_t* period) {
  Locked l(handle, "HwlAadc_GetVolumeRamping");
  if (l.status()) return l.status();
  if (!period) return HWL_ERROR_NULL_POINTER;
  *period = l.view().name == HWL_AADC_0 ? l.view().instance->ramping_period : 0;
  return HWL_OK;
}

int HwlAadc_SetMuteThreshold(HWL_HANDLE handle, uint32_t threshold) {
  Locked l(handle, "HwlAadc_SetMuteThreshold");
  if (l.status()) return l.status();
  AadcInstance* inst = l.view().instance;
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  // With auto mute off, the threshold is only stored; option 2 of HwlAadc_SetConfig sends it when
  // auto mute is switched on. With it on, 0x00200010 goes out at once as 0x10 and 0x20, and is
  // stored only if accepted.
  if (inst->flags & kAadcFlagAutoMute) {
    const int r = Aadc_Command(handle, 19, threshold & 0xFFFF, threshold >> 16);
    if (r != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_SetMuteThreshold() - Firmware error\n");
      return r;
    }
  }
  inst->mute_threshold = threshold;
  return HWL_OK;
}

int HwlAadc_GetMuteThreshold(HWL_HANDLE handle, uint32_t* threshold) {
  Locked l(handle, "HwlAadc_GetMuteThreshold");
  if (l.status()) return l.status();
  if (!threshold) return HWL_ERROR_NULL_POINTER;
  *threshold = l.view().name == HWL_AADC_0 ? l.view().instance->mute_threshold : 0;
  return HWL_OK;
}

// ---- Configuration options --------------------------------------------------------------------------

int Aadc_GetConfigLocked(const AadcView& v, uint32_t option, uint32_t* value) {
  *value = 0;
  AadcInstance* inst = v.instance;
  HWL_HANDLE h = v.handle;
  AadcHostCommand r{};
  // Replies land in the shared `r`, so each case must read it right after its own command. On
  // failure *value keeps the 0 set on entry.
  auto command = [&](uint32_t id, uint32_t p2 = 0) {
    const int rc = Aadc_Command(h, id, 0, 0, p2, 0, &r);
    if (rc != 0) Hwl_DebugPrint(kModule, 3, "HwlAadc_GetConfig() - Firmware error\n");
    return rc;
  };
  const bool streaming = inst->streaming != 0;
  int rc = HWL_OK;
  switch (option) {
    case 0:
    case 7:
    case 18:
    case 23: {
      // These four values are asked of a running engine only; when stopped, the call answers 17
      // without sending a command.
      if (!streaming) return HWL_ERROR_NEEDS_STREAMING;
      const uint32_t id = option == 0 ? 8 : option == 7 ? 27 : option == 18 ? 31 : 35;
      if ((rc = command(id)) == 0) *value = r.p[0];
      return rc;
    }
    // A yes-or-no answer: 1 as soon as either the format code or the word-length code is non-zero.
    // The codes themselves are not returned.
    case 1: *value = (inst->i2s_format & 0xFF) || (inst->i2s_word_length & 0xFF) ? 1 : 0; return HWL_OK;
    case 2: *value = (inst->flags >> 1) & 1; return HWL_OK;
    case 3:
    case 4: return HWL_ERROR_FEATURE_NOT_SUPPORTED;
    case 5: *value = (inst->flags >> 3) & 1; return HWL_OK;
    case 6:
      if ((rc = command(20, 10)) == 0) *value = pair_of(r);
      return rc;
    case 8:
    case 9:
    case 10:
    case 11:
      // Four flags taken from one reply word, in reverse order: option 8 is bit 3 and option 11 is
      // bit 0. Option 24 returns the whole word.
      if ((rc = command(24)) == 0) *value = (r.p[2] >> (11 - option)) & 1;
      return rc;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      // The third parameter chooses the threshold pair: options 12 to 17 read pairs 0 to 5, and
      // option 6 above reads pair 10. HwlAadc_SetConfig uses the same numbers with command 19.
      if ((rc = command(20, option - 12)) == 0) *value = pair_of(r);
      return rc;
    case 19:
    case 20:
    case 21:
    case 22:
      if ((rc = command(32)) == 0) *value = r.p[option - 19];
      return rc;
    case 24:
      if ((rc = command(24)) == 0) *value = r.p[2];
      return rc;
    // Both converter sources in one word, input 5 in the low byte and input 7 in the next: sources
    // 1 and 2 read as 0x0201. Writing option 25 uses another layout.
    case 25: *value = inst->by_input[5] | inst->by_input[7] << 8; return HWL_OK;
    case 26:
      // The opposite condition to options 0, 7, 18 and 23: the detection result is available only
      // while the engine is not streaming.
      if (streaming) return HWL_ERROR_STILL_STREAMING;
      if ((rc = command(36)) == 0) *value = r.p[0] << 16 | (r.p[1] == kAadcNoStandard ? 0 : r.p[1] & 0xFFFF);
      return rc;
    default: return HWL_ERROR_INVALID_PARAMETER;
  }
}

int HwlAadc_GetConfig(HWL_HANDLE handle, uint32_t option, uint32_t* value) {
  Locked l(handle, "HwlAadc_GetConfig");
  if (l.status()) return l.status();
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = 0;
  // Unlike most calls here, which answer 0 for name 2, the configuration calls refuse it.
  if (l.view().name == HWL_AADC_1) return HWL_ERROR_INVALID_NAME;
  const int rc = Aadc_GetConfigLocked(l.view(), option, value);
  l.unlock();
  Hwl_DebugPrint(kModule, 6, "HwlAadc_GetConfig, option=%d, value=%d rc=0x%x \n", static_cast<int>(option),
                 static_cast<int>(*value), static_cast<unsigned>(rc));
  return rc;
}

int HwlAadc_SetConfig(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  Locked l(handle, "HwlAadc_SetConfig");
  if (l.status()) return l.status();
  if (l.view().name == HWL_AADC_1) return HWL_ERROR_INVALID_NAME;
  AadcInstance* inst = l.view().instance;
  const uint32_t a = value & 0xFF, b = (value >> 8) & 0xFF;
  const uint32_t low = value & 0xFFFF, high = value >> 16;
  bool engine_refused = false;
  // Remembers whether the engine refused, so that the message can be printed after the mutex is
  // released and a bad parameter is not reported as an engine error.
  auto command = [&](uint32_t id, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0) {
    const int rc = Aadc_Command(handle, id, p0, p1, p2, 0);
    engine_refused = rc != 0;
    return rc;
  };
  int rc = HWL_OK;
  switch (option) {
    case 0: rc = (value <= 3 || value == 5) ? command(7, value) : HWL_ERROR_INVALID_PARAMETER; break;
    case 1: {
      const int f = format_index(a);
      if (f < 0 || b > 5) {
        rc = HWL_ERROR_INVALID_PARAMETER;
      } else if ((rc = command(21, kDataWidths[f], kSlotWidths[b])) == 0) {
        inst->i2s_format = a;
        inst->i2s_word_length = b;
      }
      break;
    }
    case 2:
      if (value == 0) {
        // Zero thresholds switch auto mute off in the engine. The stored mute_threshold is left
        // alone, so value 1 can send it again.
        if ((rc = command(19)) == 0) inst->flags &= ~kAadcFlagAutoMute;
      } else if (value == 1) {
        if ((rc = command(19, inst->mute_threshold & 0xFFFF, inst->mute_threshold >> 16)) == 0) {
          inst->flags |= kAadcFlagAutoMute;
        }
      } else {
        rc = HWL_ERROR_INVALID_PARAMETER;
      }
      break;
    case 3:
    case 4: rc = HWL_ERROR_FEATURE_NOT_SUPPORTED; break;
    case 5:
      if (value == 0) {
        // Here 1 in the first parameter switches ramping off and 0 switches it on. The flag
        // follows only after the engine agrees, since HwlAadc_SetVolumeRamping relies on it.
        if ((rc = command(15, 1, inst->ramping_period)) == 0) inst->flags &= ~kAadcFlagRamping;
      } else if (value == 1) {
        if ((rc = command(15, 0, inst->ramping_period)) == 0) inst->flags |= kAadcFlagRamping;
      } else {
        rc = HWL_ERROR_INVALID_PARAMETER;
      }
      break;
    case 6: rc = command(19, low, high, 10); break;
    case 7: rc = command(26, value); break;
    case 12: rc = command(19, low, high, 0); break;
    case 13:
    case 14:
    case 15:
    case 16:
    case 17: rc = command(19, low, high, option - 12); break;
    case 23: rc = command(34); break;
    case 25:
      // The low byte names the input and the next byte its source, one input per call: 0x0105
      // gives input 5 source 1. Input 5 accepts sources 0 and 1, input 7 only source 2. The engine
      // is not told here.
      if ((a == 5 && b <= 1) || (a == 7 && b == 2)) {
        inst->by_input[a] = b;
      } else {
        rc = HWL_ERROR_INVALID_PARAMETER;
      }
      break;
    default: rc = HWL_ERROR_INVALID_PARAMETER; break;
  }
  l.unlock();
  if (engine_refused) Hwl_DebugPrint(kModule, 3, "HwlAadc_SetConfig() - Firmware error option %x\n", option);
  Hwl_DebugPrint(kModule, 5, "HwlAadc_SetConfig(), option=%d, value=%d rc=0x%x \n", static_cast<int>(option),
                 static_cast<int>(value), static_cast<unsigned>(rc));
  return rc;
}

int HwlAadc_SetupI2SPort(HWL_HANDLE handle, uint32_t format, uint32_t, uint32_t word_length) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_SetupI2SPort")) return HWL_ERROR_INVALID_HANDLE;
  if (format_index(format) < 0 || word_length > 5) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_OK;
  // HwlAadc_SetConfig takes the component mutex itself, so this call locks only afterwards. Format
  // 9 with word length 4 is packed as 0x0409; the checks above keep both codes within their bytes.
  const int r = HwlAadc_SetConfig(handle, 1, format | word_length << 8);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_SetupI2SPort - Error\n");
    return r;
  }
  Locked l(handle, nullptr);
  if (l.status()) return l.status();
  v.instance->i2s_format = format;
  v.instance->i2s_word_length = word_length;
  return HWL_OK;
}

// ---- The external codecs of name 2 -------------------------------------------------------------------

int Aadc_I2cWriteRegister(uint32_t bus, uint8_t reg, uint8_t value) {
  const uint32_t device = VyrCore_I2cDeviceWord(kAadcAk5365Address);
  const uint8_t bytes[2] = {reg, value};
  return VyrCore_I2cWrite(bus, &device, bytes, 2, 0) == 0 ? HWL_OK : HWL_ERROR_EXTERNAL_AUDIO;
}

int HwlAadc_AK5365Init(HWL_HANDLE handle, uint32_t input) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_AK5365Init")) return HWL_ERROR_INVALID_HANDLE;
  if (v.name == HWL_AADC_0) return HWL_ERROR_INVALID_NAME;
  if (input < 1 || input > 5) return HWL_ERROR_INVALID_PARAMETER;
  // Inputs 1 to 4 are their own register codes; input 5 is written as code 0.
  const uint8_t code = input == 5 ? 0 : static_cast<uint8_t>(input);
  const int chip = static_cast<int>(v.chip);
  // Clears before it sets, so a bit named in both masks ends up set. Bits outside the masks keep
  // their value, which matters because these registers are changed, not owned, here.
  auto change = [&](uint32_t reg, uint32_t clear, uint32_t set) {
    VyrCore_WriteReg32(chip, reg, (VyrCore_ReadReg32(chip, reg) & ~clear) | set);
  };
  auto change_pll = [&](uint32_t reg, uint32_t clear, uint32_t set) {
    VyrCore_WritePllReg(chip, reg, (VyrCore_ReadPllReg(chip, reg) & ~clear) | set);
  };
  VyrCore_WriteReg32(chip, 0xA70, VyrCore_ReadReg32(chip, 0xA70) & 0xEF);
  // Fails before the bus is opened, so there is nothing to close on this path.
  if (VyrCore_PinSelect(chip, 12) != 0) return 5;
  change(0xAC8, 1u << 4, 0);
  change(0x25D4, 0xFu << 13, 1u << 12 | 1u << 24);
  change_pll(0x34, 1u << 8, 0);
  change_pll(0x2D, 0, 1u << 24);
  change_pll(0x9E, 0, 1u << 11);
  const uint32_t bus = VyrCore_I2cOpen(v.chip, 0, 100000, 500);
  if (!bus) return HWL_ERROR_EXTERNAL_AUDIO;
  // The order matters to the sequence: register 0 is written twice, with 0 before the input code
  // goes into register 1 and with 1 after it.
  const uint8_t writes[4][2] = {{0, 0}, {1, code}, {0, 1}, {2, 8}};
  for (const auto& w : writes) Aadc_I2cWriteRegister(bus, w[0], w[1]);
  VyrCore_I2cClose(bus);
  return HWL_OK;
}

int HwlAadc_TDA9850Init(HWL_HANDLE handle) {
  AadcView v;
  if (!view_of(handle, &v, "HwlAadc_TDA9850Init")) return HWL_ERROR_INVALID_HANDLE;
  if (v.name == HWL_AADC_0) return HWL_ERROR_INVALID_NAME;
  const uint32_t bus = VyrCore_I2cOpen(v.chip, 0, 100000, 500);
  if (!bus) return HWL_ERROR_EXTERNAL_AUDIO;
  const uint32_t device = VyrCore_I2cDeviceWord(kAadcTda9850Address);
  // The lowest address bit selects reading on I2C, so 0xB4 becomes 0xB5.
  const uint32_t read_device = VyrCore_I2cDeviceWord(kAadcTda9850Address | 1);
  int rc = HWL_OK;
  const uint8_t select[2] = {0, 0};
  // Sent without a stop condition so that the read can follow as one combined transfer. If the
  // device does not answer here, the read is skipped.
  if (VyrCore_I2cWrite(bus, &device, select, 2, kI2cNoStop) != 0) {
    rc = HWL_ERROR_EXTERNAL_AUDIO;
  } else {
    uint8_t status[2] = {};
    // The two status bytes are not used further; only whether the read succeeds counts.
    if (VyrCore_I2cRead(bus, &read_device, status, 2, 0) != 0) rc = HWL_ERROR_EXTERNAL_AUDIO;
  }
  const uint8_t control[2] = {6, 0x40};
  // Written even after a failed status read. An earlier error stays in rc, so the call reports
  // failure even if this write succeeds.
  if (VyrCore_I2cWrite(bus, &device, control, 2, 0) != 0) rc = HWL_ERROR_EXTERNAL_AUDIO;
  VyrCore_I2cClose(bus);
  return rc;
}

// ---- Debugging ---------------------------------------------------------------------------------------

int DbgAadc_SetRegister(HWL_HANDLE handle, uint32_t offset, uint32_t value) {
  Locked l(handle, "DbgAadc_SetRegister");
  if (l.status()) return l.status();
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  // The engine takes offsets inside the sound block only.
  const int rc = Aadc_Command(handle, 22, offset, value);
  if (rc != 0) Hwl_DebugPrint(kModule, 3, "DbgAadc_SetRegister() - Firmware error\n");
  Hwl_DebugPrint(kModule, 5, "DbgAadc_SetRegister, reg=%x, value=%d rc=0x%x \n", offset, static_cast<int>(value),
                 static_cast<unsigned>(rc));
  return rc;
}

int DbgAadc_GetRegister(HWL_HANDLE handle, uint32_t offset, uint32_t* value) {
  Locked l(handle, "DbgAadc_GetRegister");
  if (l.status()) return l.status();
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = 0;
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  AadcHostCommand r{};
  const int rc = Aadc_Command(handle, 23, offset, 0, 0, 0, &r);
  if (rc == 0) *value = r.p[0];
  // Printed on success and on failure; after a refused read the value shown and returned is 0.
  Hwl_DebugPrint(kModule, 5, "DbgAadc_GetRegister, reg=%x, value=%d rc=0x%x \n", offset, static_cast<int>(*value),
                 static_cast<unsigned>(rc));
  return rc;
}

int DbgAadc_SetFIRCoef(HWL_HANDLE handle, uint32_t bank, uint32_t count, const uint16_t* coefficients) {
  Locked l(handle, "DbgAadc_SetFIRCoef");
  if (l.status()) return l.status();
  if (!coefficients) return HWL_ERROR_NULL_POINTER;
  auto* firmware = static_cast<HWLFIRMWARE*>(l.view().context->chip_info.firmware);
  // This call hands the engine its context directly instead of sending a host command, so it must
  // hold the component mutex itself. Without a firmware record the engine state is passed as null.
  const AdecEngineContext context = {l.view().chip, l.view().context->chip_info.device_id, 0,
                                     firmware ? &firmware->adec : nullptr};
  return Adec_SetFir1Coefficients(&context, bank, coefficients, count) == 0 ? HWL_OK : HWL_ERROR_NOT_SUPPORTED;
}

int DbgAadc_SetFreqSweep(HWL_HANDLE handle, uint32_t freq, uint32_t range, uint32_t step, uint32_t wait) {
  Locked l(handle, "DbgAadc_SetFreqSweep");
  if (l.status()) return l.status();
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  const int rc = Aadc_Command(handle, 28, freq, range, step, wait);
  Hwl_DebugPrint(kModule, 5, "DbgAadc_SetFreqSweep, freq=%d, range=%d, step=%d, wait=%d, rc=0x%x \n",
                 static_cast<int>(freq), static_cast<int>(range), static_cast<int>(step), static_cast<int>(wait),
                 static_cast<unsigned>(rc));
  return rc;
}

int DbgAadc_SetOvermodulation(HWL_HANDLE handle, uint32_t mode) {
  Locked l(handle, "DbgAadc_SetOvermodulation");
  if (l.status()) return l.status();
  if (l.view().name == HWL_AADC_1) return HWL_OK;
  const int rc = Aadc_Command(handle, 28, mode);
  Hwl_DebugPrint(kModule, 5, "DbgAadc_SetOvermodulation, mode=%d, rc=0x%x \n", static_cast<int>(mode),
                 static_cast<unsigned>(rc));
  return rc;
}
