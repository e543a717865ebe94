// The audio mixer: instances across processes, output links, the source
// feeding it, volume configuration, levels, mutes, start and stop.
#include "tvapp/chiplib/audio/am.h"

#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// Runs the primary and secondary mixers of a chip, turning handle calls into register writes and
// into a shared record that later calls read back. A call first resolves its handle through
// view_of to a chip, a mixer name and that record, checks its arguments, and then updates record
// and hardware. Opening leaves the channel mask at 0, so HwlAm_SetVolumeConfig has to name
// channels before HwlAm_Start succeeds. Outputs are linked from here by HwlAm_Connect, while the
// feeding source arrives through AmSetConnect. PCM resolution codes may be set before their link
// exists, as AmSetConnect writes the remembered code when it does.
constexpr uint32_t kModule = HWL_AM;
// Debug module number for the FIFO failures of HwlAm_Start and HwlAm_Stop; the other messages here
// go out under kModule.
constexpr uint32_t kFifoModule = 5;
constexpr uint32_t kPowerMask = 4;
// HwlAm_SetVolumeConfig uses these two in place of its caller's arguments. Opening uses 1000 and 5
// instead, so the level range grows from 0..1000 to 0..1150 at the first configuration.
constexpr uint32_t kMaximum = 1150;
constexpr uint32_t kThird = 1148;

using View = HwlAudioView<AmHandle, AmProcessArea, AmSharedRecord>;

// Returns the code it is given, so a caller can report and return in one statement. The text goes
// through "%s", so a percent sign in it is printed as it stands.
int fail(int code, const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return code;
}

// The handle check of every entry but Open.
int view_of(HWL_HANDLE h, View* out) {
  // The tests run left to right, so a null handle or context stops the chain before it is
  // dereferenced. The type word is what tells a mixer handle from another component's, and closing
  // clears it.
  auto* handle = static_cast<AmHandle*>(h);
  if (!handle || handle->type_word != HwlTypeWord(HWL_AM) || !handle->head.context || !handle->head.context->frame) {
    return fail(HWL_ERROR_INVALID_HANDLE, "Am_GetContexts: Invalid process instance\n");
  }
  const uint32_t name = handle->head.name;
  // The name selects the shared record below, so it is checked first. The view is filled in just
  // on success; on an error the caller must return without using it.
  if (name != HWL_AM_PRIMARY && name != HWL_AM_SECONDARY) {
    return fail(HWL_ERROR_INVALID_NAME, "Am_GetContexts: Invalid name\n");
  }
  *out = HwlAudioViewOf(handle, handle->head.context, name, Am_ProcessArea, Am_SharedRecord);
  return HWL_OK;
}

uint32_t read(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void write(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// A read-modify-write: the neighbouring bits survive only if nothing else writes the register
// between the two accesses.
void set_bit(uint32_t chip, uint32_t reg, uint32_t bit, bool on) {
  const uint32_t v = read(chip, reg);
  write(chip, reg, on ? v | 1u << bit : v & ~(1u << bit));
}

// Channel masks have one bit per channel, 0 to 5, and two neighbours form a pair. The primary
// mixer takes all six (63), the secondary just channels 2 and 3 (12), which are pair 1.
uint32_t allowed(uint32_t name) { return name == HWL_AM_PRIMARY ? 63u : 12u; }

// Each pair of the mask fully set or fully clear.
bool whole_pairs(uint32_t mask) {
  // Looks at the low six bits only, so callers refuse masks of 64 and above first. 0x0F gives 3,
  // 3, 0 and passes; 0x07 gives 3, 1 and fails; an empty mask passes.
  for (uint32_t p = 0; p < 3; ++p) {
    const uint32_t bits = mask >> (2 * p) & 3;
    if (bits == 1 || bits == 2) return false;
  }
  return true;
}

// Spreads a 32-bit gain word over two registers per pair, one for the low halves and one for the
// high halves, with the even channel in bits 0-15 and the odd one in bits 16-31. For mask 8
// (channel 3) and gain 0x12345678, the upper half of pair 1's low register becomes 0x5678 and that
// of its high register 0x1234.
void write_gain(uint32_t chip, uint32_t mask, uint32_t gain) {
  const auto pair = [&](uint32_t p, uint32_t low_reg, uint32_t high_reg) {
    uint32_t low = read(chip, low_reg);
    uint32_t high = read(chip, high_reg);
    for (uint32_t c = 0; c < 2; ++c) {
      // A channel outside the mask keeps the bits just read, so one side of a pair can change
      // without the other.
      if (!(mask >> (2 * p + c) & 1)) continue;
      const uint32_t shift = 16 * c;
      low = (low & ~(0xFFFFu << shift)) | (gain & 0xFFFFu) << shift;
      high = (high & ~(0xFFFFu << shift)) | (gain >> 16) << shift;
    }
    write(chip, low_reg, low);
    write(chip, high_reg, high);
  };
  for (uint32_t p = 0; p < 3; ++p) {
    if (!(mask >> (2 * p) & 3)) continue;
    pair(p, kAmGainLowReg[p], kAmGainHighReg[p]);
    // Pair 1 has a second set of gain registers that must follow the first, whichever mixer asked
    // for the change.
    if (p == 1) pair(p, kAmGainCopyLowReg, kAmGainCopyHighReg);
  }
}

// The volume configuration and its coefficient register.
void write_volume_config(uint32_t chip, AmSharedRecord* rec, uint32_t name, uint32_t maximum, uint32_t step,
                         uint32_t third, uint32_t channels) {
  rec->maximum = maximum;
  rec->step = step;
  rec->third = third;
  rec->channels = channels;
  // The share of the range above the third value, as a fraction with 24 bits. The product needs 64
  // bits: 995 << 24 no longer fits in 32. Opening's 1000 and 5 give 16693329 (0xFEB851); the
  // configured 1150 and 1148 give 29177 (0x71F9).
  const uint32_t e = static_cast<uint32_t>((static_cast<uint64_t>(maximum - third) << 24) / maximum);
  if (name == HWL_AM_PRIMARY) {
    // A field of 0, which a fraction of exactly 1 would also leave after masking, is replaced by
    // the largest value.
    const uint32_t field = (e & 0xFFFFFFu) == 0 ? 0xFFFFFFu : e & 0xFFFFFFu;
    // The mask keeps bit 31 and bits 24 to 27, among them the mute bits 25 and 26 of set_mutes, so
    // a new configuration does not unmute anything. Bits 28 to 30 are set.
    write(chip, kAmPrimaryCoefReg, (read(chip, kAmPrimaryCoefReg) & 0x8F000000u) | 0x70000000u | field);
  } else {
    const uint32_t field = e < 256 ? 0xFFFF00u : e & 0xFFFFFFu;
    // The fraction sits in bits 8 to 31 here. The kept low byte holds the run bit 0 and the mute
    // bit 3, so reconfiguring neither stops nor unmutes the secondary mixer.
    write(chip, kAmSecondaryCoefReg, (read(chip, kAmSecondaryCoefReg) & 0xFFu) | 0x6u | field << 8);
  }
}

// Works on whole pairs: either bit of a pair in the mask switches both channels. Callers pass
// masks already checked for whole pairs. Any non-zero mute value mutes, and the record stores it
// as 0 or 1.
void set_mutes(uint32_t chip, AmSharedRecord* rec, uint32_t mask, uint32_t mute) {
  const bool on = mute != 0;
  if (mask & 3) {
    set_bit(chip, kAmPrimaryCoefReg, 25, on);
    rec->mute[0] = on;
  }
  // Pair 1 has a mute bit in both coefficient registers, and both are switched together whichever
  // mixer the call came through.
  if (mask & 12) {
    set_bit(chip, kAmPrimaryCoefReg, 26, on);
    set_bit(chip, kAmSecondaryCoefReg, 3, on);
    rec->mute[1] = on;
  }
  if (mask & 48) {
    set_bit(chip, kAmPair2MuteReg, 28, on);
    rec->mute[2] = on;
  }
}

// First open on the chip: the default configuration, every allowed channel
// at level 0 and unmuted.
void init_instance(uint32_t chip, AmSharedRecord* rec, uint32_t name) {
  // Comes first because the gain word below is computed against the maximum it stores. The channel
  // mask of 0 is what makes HwlAm_Start refuse until a configuration names channels.
  write_volume_config(chip, rec, name, 1000, 10, 5, 0);
  const uint32_t mask = allowed(name);
  for (uint32_t c = 0; c < 6; ++c) {
    if (mask >> c & 1) rec->level[c] = 0;
  }
  write_gain(chip, mask, AmGainWord(0, rec->maximum));
  set_mutes(chip, rec, mask, 0);
}

// The 0x240C resolution field of FIFO `fifo` (0..3).
void write_fifo_res(uint32_t chip, uint32_t fifo, uint32_t code) {
  const uint32_t shift = 2 * fifo;
  write(chip, kAmResolutionReg, (read(chip, kAmResolutionReg) & ~(3u << shift)) | (code & 3) << shift);
}

// False both when the lookup fails and when it answers an index out of range, so an index that
// reaches the shift in write_fifo_res is below kAfoFifos.
bool fifo_of(HwlProcessContext* context, uint32_t kind, uint32_t sub, uint32_t* fifo) {
  return FwAfo_GetFifoIndex(context, {kind, sub}, fifo) == HWL_OK && *fifo < kAfoFifos;
}

}  // namespace

// ---- Open and close ----------------------------------------------------------------------------------

int HwlAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!context) return fail(HWL_ERROR_INVALID_HANDLE, "HwlAm_Open: Invalid handle\n");
  if (name != HWL_AM_PRIMARY && name != HWL_AM_SECONDARY)
    return fail(HWL_ERROR_INVALID_NAME, "HwlAm_Open: Invalid name\n");
  if (!Hwl_ContextValid(context)) return fail(HWL_ERROR_NULL_POINTER, "HwlAm_Open: Null process context\n");
  if (!context->frame) return fail(HWL_ERROR_NULL_POINTER, "HwlAm_Open: Null context\n");
  if (!handle) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = context->frame->chip;
  AmProcessArea* area = Am_ProcessArea(context);
  AmSharedRecord* rec = Am_SharedRecord(context->frame, name);
  // Names start at 1, and the process has one handle slot per name, so opening the same mixer
  // again in one process yields the same handle address.
  AmHandle* h = &area->handle[name - 1];
  bool first_on_chip = false;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AmMutexKey(chip)));
    if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlAm_Open: Invalid process context mutex ID\n");
    // A record carrying its own name is already open on this chip. The sharing mode of the first
    // open decides: an exclusive one refuses later opens, and a later caller's own mode is not
    // looked at.
    if (rec->name == name) {
      if (rec->sharing == HWL_MODE_EXCLUSIVE) {
        lock.release();
        *handle = nullptr;
        return fail(HWL_ERROR_NOT_SHARED, "HwlAm_Open: Cannot open as shared\n");
      }
      ++rec->open_count;
      if (existed) *existed = 1;
    } else {
      if (existed) *existed = 0;
      rec->open_count = 1;
      rec->sharing = sharing;
      rec->name = name;
      for (uint32_t s = 0; s < kAmLinkSlots; ++s) {
        rec->link_type[s] = 0;
        rec->link_target[s] = nullptr;
      }
      rec->link_count = rec->source_type = rec->source_name = rec->host_link = 0;
      // -1 means no resolution was set, which AmSetConnect takes as a reason to leave the FIFO's
      // field alone.
      rec->stream_res = rec->host_res = -1;
    }
    ++area->open_count;
    // Taken under the lock, so that of several processes opening at once just one sees the count
    // at 1 and initialises the hardware. Later opens leave the volumes and mutes in use as they
    // are.
    first_on_chip = rec->open_count == 1;
  }
  bool ok = false;
  HwlAudioHandleOpen(h, name, context, HWL_AM, &ok);
  if (!ok) {
    // Nothing of this open may stay behind a refusal.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AmMutexKey(chip)));
    --area->open_count;
    if (--rec->open_count == 0) rec->name = rec->sharing = 0;
    return fail(HWL_ERROR_CORE_DRIVER, "HwlAm_Open: Invalid process instance mutex ID\n");
  }
  if (first_on_chip) init_instance(chip, rec, name);
  if (VyrCore_HwResourceAlloc(chip, HWL_AM, 0, name) != 0) {
    // A refused reservation undoes the open: the kernel's clean-up would
    // never lower a count it did not see raised.
    HwlAudioHandleClose(h, true, [](AmHandle* r) { r->type_word = 0; });
    {
      VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AmMutexKey(chip)));
      --area->open_count;
      if (--rec->open_count == 0) rec->name = rec->sharing = 0;
    }
    *handle = nullptr;
    return fail(HWL_ERROR_CORE_DRIVER, "HwlAm_Open: VyrCore_HwResourceAlloc() failed\n");
  }
  VyrCore_PmSetBlockPower(chip, 0, 0, kPowerMask);
  *handle = h;
  return HWL_OK;
}

int HwlAm_Close(HWL_HANDLE handle) {
  View s;
  // The handle check has to succeed before anything is undone; a refused handle leaves links,
  // counts and power untouched.
  if (int e = view_of(handle, &s)) return e;
  const uint32_t name = s.name;
  // The chip's last close routes every recorded output link off, so that
  // its multiplexer claims do not outlive the instance.
  if (s.record->open_count == 1) {
    for (uint32_t n = 0; n < kAmLinkSlots; ++n) {
      if (s.record->link_type[n] == 0) continue;
      Ar_Connect(s.context, HWL_AM, handle, s.record->link_type[n], s.record->link_target[n], 0, 0);
      s.record->link_type[n] = 0;
      s.record->link_target[n] = nullptr;
    }
    s.record->link_count = 0;
  }
  if (s.area->open_count > 0) --s.area->open_count;
  // Clearing the type word makes view_of refuse a handle kept past its close.
  HwlAudioHandleClose(s.handle, true, [](AmHandle* r) { r->type_word = 0; });
  int result = HWL_OK;
  // A failure here is reported but does not stop the close: the handle is already gone, and the
  // power call still has to follow.
  if (VyrCore_HwResourceFree(s.chip, HWL_AM, 0, name) != 0) {
    result = fail(HWL_ERROR_CORE_DRIVER, "HwlAm_Close: VyrCore_HwResourceFree() failed\n");
  }
  VyrCore_PmSetBlockPower(s.chip, 1, 0, kPowerMask);
  return result;
}

// ---- Output links -------------------------------------------------------------------------------------

int HwlAm_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (component != HWL_I2SO && component != HWL_SPDIF) {
    return fail(HWL_ERROR_INVALID_TYPE, "HwlAm_Connect: Invalid component\n");
  }
  // The route is made before the locks are taken, so the two failure exits below have to take it
  // back.
  if (int e = Ar_Connect(s.context, HWL_AM, handle, component, output, 1, 0)) return e;
  // Area mutex first, then the handle's own; HwlAm_Disconnect takes them in the same order, which
  // keeps the two from blocking each other.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AmMutexKey(s.chip)));
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!lock.held() || !inner.held()) {
    Ar_Connect(s.context, HWL_AM, handle, component, output, 0, 0);
    return HWL_ERROR_CORE_DRIVER;
  }
  for (uint32_t n = 0; n < kAmLinkSlots; ++n) {
    // A free slot has neither type nor target. Existing links are not compared, so an output
    // recorded twice fills two slots and needs two disconnects.
    if (s.record->link_type[n] == 0 && s.record->link_target[n] == nullptr) {
      s.record->link_type[n] = component;
      s.record->link_target[n] = output;
      ++s.record->link_count;
      return HWL_OK;
    }
  }
  // No slot to record a fourth link in: its route would stay unowned.
  Ar_Connect(s.context, HWL_AM, handle, component, output, 0, 0);
  return HWL_ERROR_ALREADY_CONNECTED;
}

int HwlAm_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (s.record->link_count == 0) return fail(HWL_ERROR_NOT_CONNECTED, "HwlAm_Disconnect: Not connected\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AmMutexKey(s.chip)));
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!lock.held() || !inner.held()) return HWL_ERROR_CORE_DRIVER;
  // The slot first: a link that is not recorded here must not route off
  // multiplexers another link holds.
  for (uint32_t n = 0; n < kAmLinkSlots; ++n) {
    if (s.record->link_type[n] != component || s.record->link_target[n] != output) continue;
    // The slot is cleared after the route is off: if that fails, the link stays recorded and the
    // caller can try again.
    if (int e = Ar_Connect(s.context, HWL_AM, handle, component, output, 0, 0)) return e;
    s.record->link_type[n] = 0;
    s.record->link_target[n] = nullptr;
    --s.record->link_count;
    return HWL_OK;
  }
  return HWL_ERROR_NOT_CONNECTED;
}

// ---- Volume -------------------------------------------------------------------------------------------

int HwlAm_SetVolumeConfig(HWL_HANDLE handle, uint32_t, uint32_t step, uint32_t, uint32_t channels) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (step > kMaximum) return fail(HWL_AM_ERROR_INVALID_STEP, "HwlAm_SetVolumeConfig: Invalid step volume\n");
  // The range test has to come first, because whole_pairs does not see bits above the sixth.
  if (channels >= 64 || !whole_pairs(channels)) {
    return fail(HWL_AM_ERROR_INVALID_CHANNEL, "HwlAm_SetVolumeConfig: Invalid channel type\n");
  }
  // 0x33 is pairs 0 and 2, which the secondary mixer does not have.
  if (s.name == HWL_AM_SECONDARY && (channels & 0x33)) {
    return fail(HWL_ERROR_NOT_SUPPORTED, "HwlAm_SetVolumeConfig: Channel type not supported\n");
  }
  write_volume_config(s.chip, s.record, s.name, kMaximum, step, kThird, channels);
  return HWL_OK;
}

int HwlAm_GetVolumeConfig(HWL_HANDLE handle, uint32_t* maximum, uint32_t* step, uint32_t* third, uint32_t* channels) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!maximum || !step || !third || !channels) {
    return fail(HWL_ERROR_NULL_POINTER, "HwlAm_GetVolumeConfig: Null pointer\n");
  }
  *maximum = s.record->maximum;
  *step = s.record->step;
  *third = s.record->third;
  *channels = s.record->channels;
  return HWL_OK;
}

int HwlAm_SetVolume(HWL_HANDLE handle, uint32_t channels, uint32_t level) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  // Unlike configuration and mute, volume accepts single channels. An empty mask with a valid
  // level succeeds and changes nothing.
  if (channels & ~allowed(s.name)) return fail(HWL_AM_ERROR_INVALID_CHANNEL, "HwlAm_SetVolume: Invalid volume type\n");
  if (level > s.record->maximum) return fail(HWL_AM_ERROR_INVALID_LEVEL, "HwlAm_SetVolume: Invalid volume level\n");
  for (uint32_t c = 0; c < 6; ++c) {
    if (channels >> c & 1) s.record->level[c] = level;
  }
  write_gain(s.chip, channels, AmGainWord(level, s.record->maximum));
  return HWL_OK;
}

int HwlAm_GetVolume(HWL_HANDLE handle, uint32_t levels[6], uint32_t mutes[3]) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!levels || !mutes) return fail(HWL_ERROR_NULL_POINTER, "HwlAm_GetVolume: Null pointer\n");
  for (uint32_t c = 0; c < 6; ++c) levels[c] = s.record->level[c];
  for (uint32_t p = 0; p < 3; ++p) mutes[p] = s.record->mute[p];
  return HWL_OK;
}

namespace {

// Moves the chosen channels by the configured step, all or none: the first loop checks them before
// the second changes any, so a refusal leaves the balance between channels intact.
int step_volume(HWL_HANDLE handle, uint32_t channels, bool up) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (channels & ~allowed(s.name)) {
    return fail(HWL_AM_ERROR_INVALID_CHANNEL,
                up ? "HwlAm_VolumeIncrement: Invalid volume type\n" : "HwlAm_VolumeDecrement: Invalid volume type\n");
  }
  AmSharedRecord* rec = s.record;
  for (uint32_t c = 0; c < 6; ++c) {
    if (!(channels >> c & 1)) continue;
    // A step past the end is refused, not clamped. With maximum 1000 and step 10, level 990 goes
    // to 1000, but 995 is refused.
    if (up && rec->level[c] + rec->step > rec->maximum) {
      Hwl_DebugPrint(kModule, 3, "HwlAm_VolumeIncrement: Volume too high for %i\n", 1 << c);
      return HWL_AM_ERROR_INVALID_LEVEL;
    }
    // Compared before subtracting, since the levels are unsigned: 5 less 10 would wrap to a huge
    // level.
    if (!up && rec->level[c] < rec->step) {
      Hwl_DebugPrint(kModule, 3, "HwlAm_VolumeDecrement: Volume too low for %i\n", 1 << c);
      return HWL_AM_ERROR_INVALID_LEVEL;
    }
  }
  for (uint32_t c = 0; c < 6; ++c) {
    if (!(channels >> c & 1)) continue;
    rec->level[c] = up ? rec->level[c] + rec->step : rec->level[c] - rec->step;
    // Written channel by channel, because their levels may differ and a gain word holds for one
    // level.
    write_gain(s.chip, 1u << c, AmGainWord(rec->level[c], rec->maximum));
  }
  return HWL_OK;
}

}  // namespace

int HwlAm_VolumeIncrement(HWL_HANDLE handle, uint32_t channels) { return step_volume(handle, channels, true); }
int HwlAm_VolumeDecrement(HWL_HANDLE handle, uint32_t channels) { return step_volume(handle, channels, false); }

int HwlAm_VolumeMute(HWL_HANDLE handle, uint32_t channels, uint32_t mute) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (channels >= 64) return fail(HWL_AM_ERROR_INVALID_CHANNEL, "HwlAm_VolumeMute: Invalid channel type\n");
  if (s.name == HWL_AM_SECONDARY && (channels & 0x33)) {
    return fail(HWL_ERROR_NOT_SUPPORTED, "HwlAm_VolumeMute: Channel type not supported\n");
  }
  if (!whole_pairs(channels)) return fail(HWL_AM_ERROR_INVALID_CHANNEL, "HwlAm_VolumeMute: Invalid channel type\n");
  set_mutes(s.chip, s.record, channels, mute);
  return HWL_OK;
}

// ---- Start and stop -----------------------------------------------------------------------------------

int HwlAm_Start(HWL_HANDLE handle) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  const uint32_t mask = s.record->channels;
  if (mask == 0) return fail(HWL_AM_ERROR_INVALID_CHANNEL, "HwlAm_Start: Invalid channel type\n");
  if (s.name == HWL_AM_SECONDARY) {
    // The secondary mixer has a single run bit and no FIFO to start, so its path ends here.
    set_bit(s.chip, kAmSecondaryCoefReg, 0, (mask & 12) != 0);
    return HWL_OK;
  }
  // Both run bits are written either way, so a pair dropped from the configuration since the last
  // start is switched off.
  set_bit(s.chip, kAmRunReg, 3, (mask & 3) != 0);
  set_bit(s.chip, kAmRunReg, 4, (mask & 12) != 0);
  uint32_t fifo = 0;
  // Only pair 0 is fed through the mixer's own FIFO. Finding no FIFO is not an error, and the
  // start still succeeds. Bit 12 is set once the stream runs, and HwlAm_Stop clears it before
  // stopping the stream.
  if ((mask & 3) && fifo_of(s.context, HWL_AM, s.name, &fifo)) {
    if (int e = FwAfo_Fifo_StartStream(s.context, 0, 0, fifo)) {
      Hwl_DebugPrint(kFifoModule, 3, "AmStart: FIFO start failed, ERROR!\n");
      return e;
    }
    set_bit(s.chip, kAmResolutionReg, 12, true);
  }
  return HWL_OK;
}

int HwlAm_Stop(HWL_HANDLE handle, uint32_t reset) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (s.name == HWL_AM_SECONDARY) {
    set_bit(s.chip, kAmSecondaryCoefReg, 0, false);
    return HWL_OK;
  }
  // 0x18 is run bits 3 and 4, so both pairs stop in one write.
  write(s.chip, kAmRunReg, read(s.chip, kAmRunReg) & ~0x18u);
  uint32_t fifo = 0;
  // The mask is the one configured now, not the one in force at the start, so pair 0 must still be
  // in it for the FIFO to be stopped.
  if ((s.record->channels & 3) && fifo_of(s.context, HWL_AM, s.name, &fifo)) {
    set_bit(s.chip, kAmResolutionReg, 12, false);
    if (int e = FwAfo_Fifo_StopStream(s.context, fifo, reset)) {
      Hwl_DebugPrint(kFifoModule, 3, "AmStop: FIFO reset failed, ERROR!\n");
      return e;
    }
  }
  return HWL_OK;
}

// ---- PCM resolutions ------------------------------------------------------------------------------------

int HwlAm_SetStreamPcmRes(HWL_HANDLE handle, uint32_t code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AmMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Without a source the code is just remembered, and AmSetConnect writes it later. With one, a
  // failed FIFO lookup returns before the record changes, so the old code stays in force.
  if (s.record->source_type != 0) {
    uint32_t fifo = 0;
    if (!fifo_of(s.context, s.record->source_type, s.record->source_name, &fifo)) return HWL_ERROR_NOT_CONNECTED;
    write_fifo_res(s.chip, fifo, code);
  }
  s.record->stream_res = static_cast<int32_t>(code);
  return HWL_OK;
}

int HwlAm_GetStreamPcmRes(HWL_HANDLE handle, uint32_t* code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!code) return fail(HWL_ERROR_NULL_POINTER, "HwlAm_GetStreamPcmRes: Null pointer\n");
  uint32_t fifo = 0;
  // Answers from the register, not the record, so a code set ahead of its source cannot be read
  // back here until a FIFO is found.
  if (!fifo_of(s.context, s.record->source_type, s.record->source_name, &fifo)) return HWL_ERROR_NOT_CONNECTED;
  *code = read(s.chip, kAmResolutionReg) >> (2 * fifo) & 3;
  return HWL_OK;
}

int HwlAm_SetHostPcmRes(HWL_HANDLE handle, uint32_t code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AmMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  if (s.record->host_link == 1) {
    uint32_t fifo = 0;
    // The host link counts only on FIFO 3, whose field is bits 6 and 7; any other index is treated
    // as not connected.
    if (!fifo_of(s.context, HWL_AM, s.name, &fifo) || fifo != 3) return HWL_ERROR_NOT_CONNECTED;
    write_fifo_res(s.chip, 3, code);
  }
  s.record->host_res = static_cast<int32_t>(code);
  return HWL_OK;
}

int HwlAm_GetHostPcmRes(HWL_HANDLE handle, uint32_t* code) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!code) return fail(HWL_ERROR_NULL_POINTER, "HwlAm_GetHostPcmRes: Null pointer\n");
  uint32_t fifo = 0;
  if (!fifo_of(s.context, HWL_AM, s.name, &fifo) || fifo != 3) return HWL_ERROR_NOT_CONNECTED;
  *code = read(s.chip, kAmResolutionReg) >> 6 & 3;
  return HWL_OK;
}

// ---- Name and source link -------------------------------------------------------------------------------

int Am_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  View s;
  if (int e = view_of(handle, &s)) return e;
  if (!name) return fail(HWL_ERROR_NULL_POINTER, "Am_GetInstanceName: Null pointer\n");
  *name = s.name;
  return HWL_OK;
}

// Records or drops what feeds the mixer. HWL_SI is the host link, for which the mixer claims a
// FIFO itself; HWL_ADC and HWL_AP are stream sources that are merely noted by type and name. The
// two kinds are kept apart and can be linked together.
int AmSetConnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source, uint32_t connect) {
  auto* h = static_cast<AmHandle*>(handle);
  if (!h || h->type_word != HwlTypeWord(HWL_AM)) {
    return fail(HWL_ERROR_INVALID_HANDLE, "AmSetConnect: invalid am handle received\n");
  }
  if (component != HWL_ADC && component != HWL_AP && component != HWL_SI) {
    return fail(HWL_ERROR_INVALID_TYPE, "AmSetConnect: invalid component\n");
  }
  View s;
  if (int e = view_of(handle, &s)) return e;
  AmSharedRecord* rec = s.record;
  if (component == HWL_SI) {
    const FwAfoPair pair{HWL_AM, s.name};
    // The FIFO is claimed or given back before anything is recorded, so a refusal leaves the link
    // state and the resolution field unchanged.
    if (int e = connect ? Acquire_Fifo(s.context, pair) : Release_Fifo(s.context, pair)) return e;
    if (rec->host_res >= 0) write_fifo_res(s.chip, 3, connect ? static_cast<uint32_t>(rec->host_res) : 0);
    rec->host_link = connect ? 1 : 0;
    return HWL_OK;
  }
  if (connect) {
    uint32_t name = 0;
    if (component == HWL_ADC) {
      Adc_GetInstanceName(source, &name);
    } else {
      Ap_GetInstanceName(source, &name);
    }
    // There is one stream source at a time, so connecting another replaces the noted one without a
    // disconnect.
    rec->source_type = component;
    rec->source_name = name;
    uint32_t fifo = 0;
    // Applies a code set before the source came. With code 2 remembered and the source on FIFO 1,
    // bits 2 and 3 of the register become 2.
    if (rec->stream_res >= 0 && fifo_of(s.context, component, name, &fifo)) {
      write_fifo_res(s.chip, fifo, static_cast<uint32_t>(rec->stream_res));
    }
    return HWL_OK;
  }
  uint32_t fifo = 0;
  // The noted source decides which field is reset, not the one passed in, so this has to run
  // before the note is cleared. The remembered code stays and is applied to the next source.
  if (rec->stream_res >= 0 && fifo_of(s.context, rec->source_type, rec->source_name, &fifo)) {
    write_fifo_res(s.chip, fifo, 0);
  }
  rec->source_type = rec->source_name = 0;
  return HWL_OK;
}
