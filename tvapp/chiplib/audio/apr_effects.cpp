// The post-processing's effect parameters: each setter checks its record,
// sends it as the instance's parameter group and stores it once the kernel
// took it; the getters copy the stored values back.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"

namespace {

constexpr uint32_t kModule = HWL_APR;

// Hands the code back so that a caller can print and leave in one return statement. The text goes
// through "%s", so a percent sign in a message would not be read as a format.
int fail(int code, const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return code;
}

// Both bounds are inclusive.
bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Instance sets are masks indexed by the instance name itself, so bit 0 stays unused: speaker is
// 2, headphone is 4, and both together are 6.
constexpr uint32_t kSpeaker = 1u << HWL_APR_INST_SPEAKER;
constexpr uint32_t kHeadphone = 1u << HWL_APR_INST_HEADPHONE;

// The handle check, the instance check and the record pointer.
int setter_view(HWL_HANDLE handle, const char* handle_text, uint32_t instances, const void* record, AprView* s) {
  // The order decides which error wins: a bad handle, then the wrong instance, then a null record.
  // For the mask 6, the pre-processing instance (name 3) gives 6 >> 3 = 0 and is refused. The
  // handle check must come first because it fills in s->name, which the shift uses.
  if (int e = AprGetContexts(handle, handle_text, s)) return e;
  if (!((instances >> s->name) & 1u)) return HWL_APR_ERROR_INVALID_INSTANCE;
  return record ? HWL_OK : HWL_ERROR_NULL_POINTER;
}

// The common tail of a setter: under the process-context mutex the record
// goes to the kernel and, once taken, into the stored copy with its
// enabled and configured bits.
int send_and_store(const AprView& s, uint32_t group, uint32_t effect, const int32_t* record, int32_t* stored,
                   uint32_t words, const char* lock_text, const char* send_text) {
  // The mutex is held over both the send and the store, so two setters of this process cannot
  // leave the stored copy in a different order from the one in which the kernel took the records.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, lock_text);
  // Leaving here keeps the stored words and both masks untouched, so they go on describing the
  // last settings the kernel accepted.
  if (int e = AprSend(s.context, s.name, kAprMsgSetParameters, group, record, words, nullptr)) {
    return fail(e, send_text);
  }
  std::memcpy(stored, record, words * sizeof(int32_t));
  // Word 0 is the enable word in the records that come through here. Exactly 1 sets the effect's
  // bit; any other value clears it.
  if (record[0] == 1) {
    s.record->enabled |= effect;
  } else {
    s.record->enabled &= ~effect;
  }
  // Configured is set even when the record turns the effect off: it means that the kernel has been
  // given parameters, not that the effect runs.
  s.record->configured |= effect;
  return HWL_OK;
}

// The caller passes an offset instead of a pointer because the shared record is known only once
// the handle check has succeeded. A null_text of nullptr makes a null output pointer fail without
// a print.
int copy_out(HWL_HANDLE handle, const char* handle_text, uint32_t instances, int32_t* out, size_t offset,
             uint32_t words, const char* null_text) {
  AprView s;
  if (int e = AprGetContexts(handle, handle_text, &s)) return e;
  if (!((instances >> s.name) & 1u)) return HWL_APR_ERROR_INVALID_INSTANCE;
  if (!out) return null_text ? fail(HWL_ERROR_NULL_POINTER, null_text) : HWL_ERROR_NULL_POINTER;
  std::memcpy(out, reinterpret_cast<const uint8_t*>(s.record) + offset, words * sizeof(int32_t));
  return HWL_OK;
}

// Frequency range of an equaliser band type.
bool band_frequency_ok(int32_t type, int32_t hz) {
  // Limits are inclusive: type 2 takes 200 and 5000 but refuses 5001. The off type (6) would land
  // in the default and be refused, so the equaliser setter skips such bands before it asks.
  switch (type) {
    case 0:
    case 1: return in(hz, 100, 1000);
    case 2: return in(hz, 200, 5000);
    case 3: return in(hz, 2000, 10000);
    case 4:
    case 5: return in(hz, 3000, 16000);
    default: return false;
  }
}

}  // namespace

// Fills only the parameter blocks and leaves the enabled and configured masks alone. Word 0 of
// each block ends up 0, so the defaults describe effects that are switched off.
void AprLoadDefaults(AprSharedRecord* r) {
  std::memset(r->subwoofer, 0, sizeof r->subwoofer);
  std::memset(r->normalisation, 0, sizeof r->normalisation);
  std::memset(r->tone, 0, sizeof r->tone);
  std::memset(r->equaliser, 0, sizeof r->equaliser);
  std::memset(r->virtualiser, 0, sizeof r->virtualiser);
  std::memset(r->definition, 0, sizeof r->definition);
  std::memset(r->truvolume, 0, sizeof r->truvolume);
  // HwlApr_SetTLV copies both cut-offs from here into the block it sends, so they need usable
  // values before anyone has called HwlApr_SetToneCutoffFreq. 400 and 4000 are among the values
  // that setter accepts.
  r->tone[9] = 400;    // bass cut-off
  r->tone[10] = 4000;  // treble cut-off
  r->virtualiser[1] = 5;
  r->virtualiser[5] = 8;
  // Touches words 1, 5, 9, 13 and 17, the type word of each band. Zero would not do, as 0 is a
  // real band type.
  for (uint32_t b = 0; b < 5; ++b) r->equaliser[1 + 4 * b] = kAprBandOff;
  r->subwoofer[1] = 4;
  r->truvolume[5] = 2;
  r->truvolume[6] = 6;
}

// ---- Tone and loudness ----------------------------------------------------------------------------

int HwlApr_SetTLV(HWL_HANDLE handle, const int32_t* t) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetTLV: Invalid handle\n", kSpeaker | kHeadphone, t, &s)) return e;
  // The right-hand words 3 and 5 must be in range too, although only the left ones are passed on.
  for (uint32_t w : {2u, 4u, 3u, 5u}) {
    if (!in(t[w], -15, 15)) return fail(HWL_ERROR_INVALID_PARAMETER, "HwlApr_SetTLV: Bass or Treble out of range\n");
  }
  if (!in(t[8], -40, 20)) return fail(HWL_ERROR_INVALID_PARAMETER, "HwlApr_SetTLV: Attenuation is out of range\n");
  if (!in(t[6], 0, 1) || !in(t[7], 0, 1)) {
    return fail(HWL_ERROR_INVALID_PARAMETER, "HwlApr_SetTLV: Loudness out of range\n");
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_SetTLV: Core Driver error\n");
  // One value per pair: the left one. Words 2-3 are treble, 4-5 bass, as
  // the kernel reads them.
  AprSharedRecord* r = s.record;
  // Built under the mutex, since it reads the stored cut-offs that HwlApr_SetToneCutoffFreq
  // changes under the same mutex. With treble left 5 and right 7, words 2 and 3 both become 5, and
  // a later HwlApr_GetTLV returns 5 for both sides.
  int32_t block[kAprToneBlockWords] = {t[0], t[1], t[2], t[2], t[4], t[4], t[6], t[6], t[8], r->tone[9], r->tone[10]};
  if (int e = AprSend(s.context, s.name, kAprMsgSetParameters, 1, block, kAprToneBlockWords, nullptr)) {
    // The stored block stays as the kernel has it.
    return fail(e, "AprSet_TLV: Apr_SendReceive failed\n");
  }
  std::memcpy(r->tone, block, sizeof block);
  // Both bits are cleared first and then set from their own enable words, so tone on with loudness
  // off (t[0] = 1, t[1] = 0) leaves just kAprTone of the two. Bits of other effects survive.
  r->enabled =
      (r->enabled & ~(kAprTone | kAprLoudness)) | (t[0] == 1 ? kAprTone : 0u) | (t[1] == 1 ? kAprLoudness : 0u);
  r->configured |= kAprTone | kAprLoudness;
  return HWL_OK;
}

int HwlApr_GetTLV(HWL_HANDLE handle, int32_t* t) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_GetTLV: Invalid handle\n", kSpeaker | kHeadphone, t, &s)) return e;
  // Copies nine of the eleven stored words; the cut-offs behind them have their own getter.
  for (uint32_t w = 0; w < kAprTlvWords; ++w) t[w] = s.record->tone[w];
  return HWL_OK;
}

int HwlApr_SetToneCutoffFreq(HWL_HANDLE handle, int32_t bass_hz, int32_t treble_hz) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_SetToneCutoffFreq: Invalid handle\n", &s)) return e;
  if (!(((kSpeaker | kHeadphone) >> s.name) & 1u)) return HWL_APR_ERROR_INVALID_INSTANCE;
  if (bass_hz != 100 && bass_hz != 400) {
    return fail(HWL_ERROR_INVALID_PARAMETER,
                "HwlApr_SetToneCutoffFreq: Bass cutoff frequency invalid. Must be 100Hz or 400Hz\n");
  }
  if (treble_hz != 10000 && treble_hz != 4000) {
    return fail(HWL_ERROR_INVALID_PARAMETER,
                "HwlApr_SetToneCutoffFreq: Treble cutoff frequency invalid. Must be 10000Hz or 4000Hz\n");
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  int32_t* tone = s.record->tone;
  // The new values are written into the stored block before sending because that block itself is
  // the payload. The old ones are kept for putting back if the send fails.
  const int32_t old_bass = tone[9], old_treble = tone[10];
  tone[9] = bass_hz;
  tone[10] = treble_hz;
  // Until HwlApr_SetTLV has succeeded once, the kernel has no tone block from this record to
  // update. The new cut-offs stay stored, and HwlApr_SetTLV picks them up as words 9 and 10.
  if (!(s.record->configured & kAprTone)) return HWL_OK;  // they go with the next tone settings
  if (int e = AprSend(s.context, s.name, kAprMsgSetParameters, 1, tone, kAprToneBlockWords, nullptr)) {
    tone[9] = old_bass;
    tone[10] = old_treble;
    return fail(e, "HwlApr_SetToneCutoffFreq: Apr_SendReceive failed\n");
  }
  return HWL_OK;
}

int HwlApr_GetToneCutoffFreq(HWL_HANDLE handle, int32_t* bass_hz, int32_t* treble_hz) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_GetToneCutoffFreq: Invalid handle\n", &s)) return e;
  if (!(((kSpeaker | kHeadphone) >> s.name) & 1u)) return HWL_APR_ERROR_INVALID_INSTANCE;
  // Both pointers are required; if either is null, neither value is written.
  if (!bass_hz || !treble_hz) return HWL_ERROR_NULL_POINTER;
  *bass_hz = s.record->tone[9];
  *treble_hz = s.record->tone[10];
  return HWL_OK;
}

// ---- Equaliser ------------------------------------------------------------------------------------

int HwlApr_SetEqualizer(HWL_HANDLE handle, const int32_t* q) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_SetEqualizer: Invalid handle\n", &s)) return e;
  if (s.name != HWL_APR_INST_SPEAKER) {
    return fail(HWL_APR_ERROR_INVALID_INSTANCE, "HwlApr_SetEqualizer: Invalid instance\n");
  }
  if (!q) return HWL_ERROR_NULL_POINTER;
  for (uint32_t b = 0; b < 5; ++b) {
    // Band b starts at word 1 + 4b: band 0 at word 1, band 4 at word 17. Its last word is 20,
    // which leaves word 21 for the attenuation.
    const int32_t* band = q + 1 + 4 * b;  // type, Hz, Q, gain
    // The other three words of an off band are not checked, but they are still sent and stored
    // with the rest of the record.
    if (band[0] == kAprBandOff) continue;
    if (!in(band[0], 0, 5) || !in(band[2], 1, 200) || !in(band[3], -160, 160) || !band_frequency_ok(band[0], band[1])) {
      return HWL_ERROR_INVALID_PARAMETER;
    }
  }
  if (!in(q[21], -24, 0))
    return fail(HWL_ERROR_INVALID_PARAMETER, "HwlApr_SetEqualizer: Attenuation is out of range\n");
  return send_and_store(s, 8, kAprEqualiser, q, s.record->equaliser, kAprEqualiserWords,
                        "HwlApr_SetEqualizer: Core Driver error\n", "HwlApr_SetEqualizer: Apr_SendReceive failed\n");
}

int HwlApr_GetEqualizer(HWL_HANDLE handle, int32_t* q) {
  return copy_out(handle, "HwlApr_GetEqualizer: Invalid handle\n", kSpeaker, q, offsetof(AprSharedRecord, equaliser),
                  kAprEqualiserWords, "HwlApr_GetEqualizer: Invalid pointer\n");
}

// ---- Subwoofer --------------------------------------------------------------------------------------

int HwlApr_SetSubwoofer(HWL_HANDLE handle, const int32_t* w) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetSubwoofer: Invalid handle\n", kSpeaker, w, &s)) return e;
  AprSharedRecord* r = s.record;
  // Taken before the mode is read and held to the end, so reading the mode, changing it, sending
  // and rolling back form one step for other users of this mutex. This is why the setter has its
  // own tail instead of send_and_store.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_SetSubwoofer: Core Driver error\n");
  // The mode to return to if the send fails; two-channel is the starting value before the query.
  uint32_t old_mode = HWL_AP_TWO_CHANNEL;
  Ap_GetChannelMode(s.chip, &old_mode);
  if (w[0] == 1) {
    // A speaker and headphone pair already runs the processor in four-channel mode for its own
    // use, so the subwoofer cannot be turned on beside it.
    if (r->paired) {
      return fail(HWL_ERROR_NOT_SUPPORTED, "HwlApr_SetSubwoofer: cannot have subwoofer and headphones in primary\n");
    }
    // While streaming, the mode is only checked, not switched: the processor must already have
    // left two-channel mode. When idle, the setter selects four-channel mode itself.
    if (r->streaming) {
      uint32_t mode = 0;
      if (int e = Ap_GetChannelMode(s.chip, &mode)) return fail(e, "HwlApr_SetSubwoofer: Ap_GetChannelMode failed\n");
      if (mode == HWL_AP_TWO_CHANNEL) {
        return fail(HWL_APR_ERROR_NOT_FOUR_CHANNEL, "HwlApr_SetSubwoofer: Not configured for 4 channel mode\n");
      }
    } else if (int e = Ap_SetChannelMode(s.chip, HWL_AP_FOUR_CHANNEL)) {
      return fail(e, "HwlApr_SetSubwoofer: Ap_SetChannelMode has failed!\n");
    }
  } else if (!r->streaming && !r->paired) {
    // Turning the subwoofer off gives the extra channels back only when the instance is idle and
    // unpaired; a running stream or a pair keeps its mode.
    Ap_SetChannelMode(s.chip, HWL_AP_TWO_CHANNEL);
  }
  if (int e = AprSend(s.context, s.name, kAprMsgSetParameters, 32, w, kAprSubwooferWords, nullptr)) {
    // The enabled bit and the processor's mode stay as they were.
    Ap_SetChannelMode(s.chip, old_mode);
    return fail(e, "HwlApr_SetSubwoofer: Apr_SendReceive failed\n");
  }
  // The record changes only after the kernel has accepted the message, as in send_and_store.
  r->enabled = w[0] == 1 ? r->enabled | kAprSubwoofer : r->enabled & ~kAprSubwoofer;
  std::memcpy(r->subwoofer, w, sizeof r->subwoofer);
  r->configured |= kAprSubwoofer;
  return HWL_OK;
}

// Before any accepted setter call this returns the defaults 0, 4, 0, 0.
int HwlApr_GetSubwoofer(HWL_HANDLE handle, int32_t* w) {
  return copy_out(handle, "HwlApr_GetSubwoofer: Invalid handle\n", kSpeaker, w, offsetof(AprSharedRecord, subwoofer),
                  kAprSubwooferWords, "HwlApr_GetSubwoofer: Invalid pointer\n");
}

// ---- Normalisation, TruVolume, Definition, virtualiser ---------------------------------------------

int HwlApr_SetNormalization(HWL_HANDLE handle, const int32_t* n) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetNormalization: Invalid handle\n", kSpeaker | kHeadphone, n, &s)) return e;
  if (!in(n[1], -60, 0) || !in(n[2], 1, 1000) || !in(n[3], 1, 100) || !in(n[4], 1, 10000) || !in(n[5], -60, -1)) {
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // Group 64 equals the effect's bit, as with the other groups passed to send_and_store. Tone and
  // loudness differ by sharing group 1.
  return send_and_store(s, 64, kAprNormalisation, n, s.record->normalisation, kAprNormalisationWords,
                        "HwlApr_SetNormalization: Core Driver error\n",
                        "HwlApr_SetNormalization: Apr_SendReceive failed\n");
}

int HwlApr_GetNormalization(HWL_HANDLE handle, int32_t* n) {
  return copy_out(handle, "HwlApr_GetNormalization: Invalid handle\n", kSpeaker | kHeadphone, n,
                  offsetof(AprSharedRecord, normalisation), kAprNormalisationWords, nullptr);
}

int HwlApr_SetSrsTruVolume(HWL_HANDLE handle, const int32_t* v) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetSrsTruVolume: Invalid handle\n", kSpeaker, v, &s)) return e;
  if (!in(v[5], 0, 1) || !in(v[6], 0, 5) || v[1] < 0 || v[2] < 0 || v[3] < 0 || !in(v[0], 0, 1)) {
    return HWL_ERROR_INVALID_PARAMETER;
  }
  return send_and_store(s, 128, kAprTruVolume, v, s.record->truvolume, kAprTruVolumeWords,
                        "HwlApr_SetSrsTruVolume: Core Driver error\n",
                        "HwlApr_SetSrsTruVolume: Apr_SendReceive failed\n");
}

int HwlApr_GetSrsTruVolume(HWL_HANDLE handle, int32_t* v) {
  return copy_out(handle, "HwlApr_GetSrsTruVolume: Invalid handle\n", kSpeaker, v, offsetof(AprSharedRecord, truvolume),
                  kAprTruVolumeWords, nullptr);
}

int HwlApr_SetSrsDefinition(HWL_HANDLE handle, const int32_t* d) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetSrsdefinition: Invalid handle\n", kSpeaker, d, &s)) return e;
  // Starts at word 1 because word 0 is the enable word. Zero is accepted; only negative values are
  // refused.
  for (uint32_t w = 1; w < kAprDefinitionWords; ++w) {
    if (d[w] < 0) {
      std::printf("This is the wrong param \n");
      return fail(HWL_ERROR_INVALID_PARAMETER, "This is the wrong param \n");
    }
  }
  // Group 256 is bit 8, which shifted by 10 lands on bit 18, just below the instance field at bit
  // 19. For the speaker, AprMessageWord gives 0x806400C5 with type 6 and five words.
  return send_and_store(s, 256, kAprDefinition, d, s.record->definition, kAprDefinitionWords,
                        "HwlApr_SetSrsDefinition: Core Driver error\n",
                        "HwlApr_SetSrsDefinition: Apr_SendReceive failed\n");
}

int HwlApr_GetSrsDefinition(HWL_HANDLE handle, int32_t* d) {
  return copy_out(handle, "HwlApr_GetSrsDefinition: Invalid handle\n", kSpeaker, d,
                  offsetof(AprSharedRecord, definition), kAprDefinitionWords, nullptr);
}

int HwlApr_SetSrsVirtualization(HWL_HANDLE handle, const int32_t* v) {
  AprView s;
  if (int e = setter_view(handle, "HwlApr_SetSrsVirtualization: Invalid handle\n", kSpeaker, v, &s)) return e;
  if (!in(v[1], 0, 4) || !in(v[5], 0, 7) || v[4] < 0 || v[3] < 0 || v[6] < 0 || !in(v[2], 0, 1)) {
    return HWL_ERROR_INVALID_PARAMETER;
  }
  return send_and_store(s, 4, kAprVirtualiser, v, s.record->virtualiser, kAprVirtualiserWords,
                        "HwlApr_SetSrsVirtualization: Core Driver error\n",
                        "HwlApr_SetSrsVirtualization: Apr_SendReceive failed\n");
}

int HwlApr_GetSrsVirtualization(HWL_HANDLE handle, int32_t* v) {
  return copy_out(handle, "HwlApr_GetSrsVirtualization: Invalid handle\n", kSpeaker, v,
                  offsetof(AprSharedRecord, virtualiser), kAprVirtualiserWords, nullptr);
}
