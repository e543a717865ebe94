// The audio post-processing: instances across processes, the source and
// sink links with the speaker-headphone pair, start and stop, the enabled
// effects and the message transport.
#include "tvapp/chiplib/audio/apr.h"

#include <cstring>

#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

constexpr uint32_t kModule = HWL_APR;
constexpr uint32_t kSourceBuffer = 3;  // the stream interface's buffer types
constexpr uint32_t kSinkBuffer = 1;
// Only the start message waits for a reply, so this limit bounds that one exchange in AprSend.
constexpr int32_t kStartTimeoutMs = 1000;

// Logs the text and hands the code straight back, so an error path can log and return in one
// statement. The text goes in as an argument of "%s", so a percent sign in it is printed as it
// stands.
int fail(int code, const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return code;
}

// Views a handle as an array of 32-bit words counted from zero, so index 4 lies 16 bytes in. It
// does no null check of its own; the caller must have tested the handle.
uint32_t& handle_word(HWL_HANDLE h, uint32_t i) { return static_cast<uint32_t*>(h)[i]; }

// A sink or source handle of the component: an audio processor's type word
// is its fifth word, a stream interface's its third.
bool ValidateHandle(HWL_HANDLE h, uint32_t component) {
  // The null test has to stand before the read, as handle_word dereferences at once. Passing shows
  // only that the type word matches, not that the object is in any particular state.
  if (component == HWL_AP) return h && handle_word(h, 4) == HwlTypeWord(HWL_AP);
  if (component == HWL_SI) return h && handle_word(h, 2) == HwlTypeWord(HWL_SI);
  Hwl_DebugPrint(kModule, 3, "ValidateHandle(APR): Invalid sink component, ERROR!\n");
  return false;
}

// Finds the partner in the speaker-headphone pair: record 2 for the speaker, record 1 for the
// headphone, and null for the preprocessor, which never pairs. A record whose open count is zero
// is reported as null too, so callers must allow for a missing partner.
AprSharedRecord* other_of(const AprView& s) {
  if (s.name == HWL_APR_INST_PREPROC) return nullptr;
  AprSharedRecord* o = Apr_SharedRecord(s.context->frame, s.name == HWL_APR_INST_SPEAKER ? 2 : 1);
  return o->open_count != 0 ? o : nullptr;
}

// The pairing test of a link: `mine` is the record as it will be with the
// link made. 0, or 19 when the pair is refused.
int pair_on_link(const AprView& s, const AprSharedRecord& mine) {
  // Both connect functions run this under the area mutex, since a successful pairing writes to the
  // partner's record as well as to this one.
  AprSharedRecord* o = other_of(s);
  // A pair exists only when both instances have both links. With any of the four missing the link
  // is accepted unpaired, and the test runs again when the next link is made, so the links may
  // come in any order.
  if (!o || !mine.source_linked || !mine.sink_linked || !o->source_linked || !o->sink_linked) return HWL_OK;
  // Instances on different sinks run independently. A speaker on the primary processor and a
  // headphone on the secondary stop here, unpaired but accepted.
  if (o->sink_component != mine.sink_component || o->sink_instance != mine.sink_instance) return HWL_OK;
  if (o->source_component != mine.source_component && o->source_index != mine.source_index) {
    return HWL_ERROR_ALREADY_CONNECTED;
  }
  // The two masks are joined so that a subwoofer enabled on either side refuses the pair.
  if ((o->enabled | mine.enabled) & kAprSubwoofer) {
    return fail(HWL_ERROR_ALREADY_CONNECTED, "Apr_Connect: cannot have subwoofer and headphones in primary\n");
  }
  // The flag goes into the shared records, not into the trial copy, and after every refusal has
  // been passed, so a refused link leaves both flags as they were. Callers read the paired field
  // of the record afterwards to choose between a direct link and four channels.
  s.record->paired = o->paired = 1;
  return HWL_OK;
}

// Clears the flag on both sides, so that the partner does not go on believing in a pair that has
// lost a link. A partner that is no longer open is skipped.
void unpair(const AprView& s) {
  if (!s.record->paired) return;
  s.record->paired = 0;
  if (AprSharedRecord* o = other_of(s)) o->paired = 0;
}

// Back to two channels once no pair needs four, unless the speaker runs
// its subwoofer.
int two_channels_unless_needed(const AprView& s) {
  // The speaker's record is read whichever instance is calling, because the subwoofer's need for
  // four channels outlives the headphone's links.
  const AprSharedRecord* speaker = Apr_SharedRecord(s.context->frame, HWL_APR_INST_SPEAKER);
  // Callers must run unpair first; with the flag still set this returns success and leaves the
  // channel mode alone.
  if (s.record->paired) return HWL_OK;
  if (speaker->open_count != 0 && (speaker->enabled & kAprSubwoofer)) return HWL_OK;
  return Ap_SetChannelMode(s.chip, HWL_AP_TWO_CHANNEL);
}

int AprConnectPhys(const AprView& s, bool connect) {
  // The link flags are shared, but the two handles are kept in this area's AprHandle. Both must be
  // stored before a connect and may be cleared only after a disconnect; a link made through
  // another area leaves a null here and the call is refused.
  HWL_HANDLE source = s.handle->source, sink = s.handle->sink;
  if (!source || !sink) return fail(HWL_ERROR_INVALID_HANDLE, "AprConnectPhys: Invalid handle\n");
  if (connect) {
    if (int e = Si_DestinationConnect(source, HWL_AP, sink, static_cast<uint32_t>(s.record->sink_instance))) {
      return fail(e, "AprConnectPhys: Si_DestinationConnect has failed\n");
    }
  } else if (int e = Si_DestinationDisconnect(source, HWL_AP, sink)) {
    return fail(e, "AprConnectPhys: Si_DestinationDisconnect has failed\n");
  }
  return HWL_OK;
}

bool known_group(uint32_t group) {
  // Groups are single bits from 1 to 256, with 16 left out. A combination such as 3 is refused, so
  // a parameter message carries exactly one group.
  switch (group) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 32:
    case 64:
    case 128:
    case 256: return true;
    default: return false;
  }
}

}  // namespace

// ---- Transport ----------------------------------------------------------------------------------------

int AprGetContexts(HWL_HANDLE h, const char* text, AprView* out) {
  // Each public call except the open comes through here first. The last close in an area zeroes
  // the type word, so a handle kept beyond that is turned away by this test.
  auto* handle = static_cast<AprHandle*>(h);
  if (!handle || handle->type_word != HwlTypeWord(HWL_APR)) {
    Hwl_DebugPrint(kModule, 3, "AprGetContexts: Invalid handle\n");
    return fail(HWL_ERROR_INVALID_HANDLE, text);
  }
  // The name is used as an index (name - 1) into the handle table and as a bit position in the
  // start answer, so it must lie in 1 to 3. The view is filled in only when all checks have
  // passed.
  if (handle->name < 1 || handle->name > 3 || !handle->context || !handle->context->frame) {
    return fail(HWL_ERROR_INVALID_HANDLE, text);
  }
  *out = HwlAudioViewOf(handle, handle->context, handle->name, Apr_ProcessArea, Apr_SharedRecord);
  return HWL_OK;
}

int AprSend(HwlProcessContext* context, uint32_t name, uint32_t type, uint32_t group, const int32_t* payload,
            uint32_t words, uint32_t* answer) {
  if (type == 0 || type > kAprMsgConnectSink) return HWL_ERROR_INVALID_PARAMETER;
  // The group matters for parameter messages alone; the other types pass zero and are not checked.
  if (type == kAprMsgSetParameters && !known_group(group)) return HWL_ERROR_INVALID_PARAMETER;
  const uint32_t word = AprMessageWord(name, type, group, words);
  const auto* p = reinterpret_cast<const uint32_t*>(payload);
  int r;
  if (type == kAprMsgStart) {
    // The kernel answers with the same word, one payload word.
    uint32_t reply_word = 0x80000000u | word | 1u;
    uint32_t reply[32] = {};
    r = FwHki_SendReceive(context, word, p, &reply_word, reply, kStartTimeoutMs);
    // The answer is written only after a successful start exchange. For other messages, and on
    // failure, the caller's variable keeps its value, so it should be initialised beforehand.
    if (r == HWL_OK && answer) *answer = reply[0];
  } else {
    // This path waits for no reply, so success means that the message was sent, not that its
    // effect has been reported back.
    r = FwHki_Send(context, word, p);
  }
  if (r != HWL_OK) Hwl_DebugPrint(kModule, 3, "AprSend: FwHki_Send failed\n");
  return r;
}

// ---- Open and close ----------------------------------------------------------------------------------

int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed) {
  if (!handle) return HWL_ERROR_NULL_POINTER;
  *handle = nullptr;
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!existed) return HWL_ERROR_NULL_POINTER;
  if (sharing > HWL_MODE_EXCLUSIVE) return HWL_ERROR_INVALID_PARAMETER;
  if (name < 1 || name > 3) return HWL_ERROR_INVALID_NAME;
  const uint32_t chip = context->frame->chip;
  AprProcessArea* area = Apr_ProcessArea(context);
  AprSharedRecord* rec = Apr_SharedRecord(context->frame, name);
  AprHandle* h = &area->handle[name - 1];
  // Held until the function returns, and taken by HwlApr_Close under the same key, so no other
  // open or close on this chip comes between the counting, the reservation and a possible undo.
  VyrCoreStepMutexGuard open_close(HwlAudioOpenCloseKey(chip, kHwlAprKeyNumber));
  if (!open_close.held()) return HWL_ERROR_CORE_DRIVER;
  bool made = false;
  {
    // The scope ends before the later steps because undo takes this same mutex again.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AprMutexKey(chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    // Sharing needs consent from both sides: an instance first opened as shared still refuses a
    // later exclusive open, and one opened as exclusive refuses every later open. The refusal
    // comes before any count is raised.
    if (rec->open_count != 0) {
      if (rec->sharing == HWL_MODE_EXCLUSIVE || sharing == HWL_MODE_EXCLUSIVE) {
        return fail(HWL_ERROR_NOT_SHARED, "HwlApr_Open: Inst not shared\n");
      }
      *existed = 1;
    } else {
      *existed = 0;
      std::memset(rec, 0, sizeof *rec);
      rec->name = name;
      rec->sharing = sharing;
      // Minus one means no sink; HwlApr_Disconnect puts the same value back.
      rec->sink_instance = -1;
      // The init message goes out before the defaults are loaded and the count is raised. On
      // failure the record is cleared again, so the next open finds a zero count and starts
      // afresh.
      if (int e = AprSend(context, name, kAprMsgInit, 0, nullptr, 0, nullptr)) {
        std::memset(rec, 0, sizeof *rec);
        return fail(e, "HwlApr_Open: Apr_Init failed\n");
      }
      AprLoadDefaults(rec);
      // Remembered so that undo sends the close message only if this very call sent the init.
      made = true;
    }
    ++rec->open_count;
    ++area->open_count;
  }
  // Undoes this open (the counts, and a record it made, with its close sent).
  const auto undo = [&] {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AprMutexKey(chip)));
    if (area->open_count > 0) --area->open_count;
    if (rec->open_count > 0) --rec->open_count;
    if (made && rec->open_count == 0) {
      std::memset(rec, 0, sizeof *rec);
      AprSend(context, name, kAprMsgClose, 0, nullptr, 0, nullptr);
    }
  };
  {
    VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&h->mutex, 0));
    if (!inner.held()) {
      undo();
      if (area->open_count == 0) HwlAudioMutexForget(&area->mutex);
      return HWL_ERROR_CORE_DRIVER;
    }
    // The first open in this area fills the slot. Later ones get the same pointer with a higher
    // count and keep the source and sink already stored, so callers in one process share their
    // links.
    if (h->open_count == 0) {
      h->name = name;
      h->record = rec;
      h->table = Apr_SharedRecord(context->frame, 1);
      h->context = context;
      h->source = h->sink = nullptr;
      h->type_word = HwlTypeWord(HWL_APR);
    }
    ++h->open_count;
  }
  if (VyrCore_HwResourceAlloc(chip, HWL_APR, 0, name) != 0) {
    // A refused reservation undoes the open: the kernel's clean-up would
    // never lower a count it did not see raised.
    {
      // This scope closes before undo runs. The other functions take the area mutex first and the
      // handle's second, so the handle's must not be held while undo locks the area.
      VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&h->mutex, 0));
      if (h->open_count > 0 && --h->open_count == 0) h->type_word = 0;
    }
    // The mutex can be dropped only after its guard has let go, and only when no open is left to
    // use it.
    if (h->open_count == 0) HwlAudioMutexForget(&h->mutex);
    undo();
    return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Open: VyrCore_HwResourceAlloc() failed\n");
  }
  *handle = h;
  return HWL_OK;
}

int HwlApr_Close(HWL_HANDLE handle) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_Close: Invalid handle\n", &s)) return e;
  VyrCoreStepMutexGuard open_close(HwlAudioOpenCloseKey(s.chip, kHwlAprKeyNumber));
  if (!open_close.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Close: Close Mutex create failed\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "Core Driver error\n");
  const uint32_t name = s.name;
  {
    VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->mutex, 0));
    if (!inner.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Close: Core Driver error\n");
    if (s.area->open_count > 0) --s.area->open_count;
    if (s.handle->open_count > 0) --s.handle->open_count;
  }
  // Two opens in one area need two closes: the first takes the count from 2 to 1 and leaves the
  // handle valid, the second reaches 0 and invalidates it. The inner guard has already ended here,
  // as the mutex it held is about to be forgotten.
  if (s.handle->open_count == 0) {
    s.handle->type_word = 0;
    s.handle->source = s.handle->sink = nullptr;
    HwlAudioMutexForget(&s.handle->mutex);
  }
  // The kernel's clean-up of the released reservation lowers the shared
  // open count; the record goes with the last reference.
  int result = HWL_OK;
  // This call must come before the test of the shared count, which is lowered by it. If it fails,
  // the record is left alone and no close message is sent.
  if (VyrCore_HwResourceFree(s.chip, HWL_APR, 0, name) != 0) {
    result = fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Close: HWL_ERROR_CORE_DRIVER \n");
  } else if (s.record->open_count == 0) {
    // A stream or link left behind is only logged; the record is cleared and the close message
    // sent all the same.
    if (s.record->streaming) {
      Hwl_DebugPrint(kModule, 3, "HwlApr_Close: HWL_ERROR_STILL_STREAMING \n");
    } else if (s.record->sink_linked) {
      Hwl_DebugPrint(kModule, 3, "HwlApr_Close: HWL_ERROR_STILL_CONNECTED \n");
    }
    std::memset(s.record, 0, sizeof *s.record);
    result = AprSend(s.context, name, kAprMsgClose, 0, nullptr, 0, nullptr);
  }
  // The area mutex is released by hand because it may be forgotten on the next line. The
  // open-close guard is still held, so no new open can slip in between.
  lock.release();
  if (s.area->open_count == 0) HwlAudioMutexForget(&s.area->mutex);
  return result;
}

// ---- The source link -----------------------------------------------------------------------------------

int Apr_Connect(HWL_HANDLE handle, HWL_HANDLE source, uint32_t component, uint32_t connect) {
  // A nonzero connect makes the link and zero breaks it; both are refused while the instance
  // streams.
  AprView s;
  if (int e = AprGetContexts(handle, "Apr_Connect: Invalid handle\n", &s)) return e;
  AprSharedRecord* rec = s.record;
  if (component != HWL_SI) return HWL_ERROR_INVALID_TYPE;
  if (!ValidateHandle(source, HWL_SI)) return fail(HWL_ERROR_INVALID_TYPE, "Apr_Connect: invalid src component\n");
  if (rec->streaming) return fail(HWL_ERROR_STILL_STREAMING, "Apr_Connect: still streaming\n");
  if (connect) {
    if (rec->source_linked) return fail(HWL_ERROR_STILL_CONNECTED, "Apr_Connect: still connected\n");
    uint32_t type = 0, index = 0;
    if (int e = HwlSi_GetBufferType(source, &type)) return fail(e, "Apr_Connect: HwlSi_GetBufferType() fails\n");
    if (type != kSourceBuffer) return fail(HWL_ERROR_INVALID_PARAMETER, "Apr_Connect: Invalid buffer type\n");
    if (int e = Si_GetStreamBufferIndexFromHandle(source, &index)) {
      return fail(e, "Apr_Connect: Si_GetStreamBufferIndexFromHandle failed\n");
    }
    // Index 0 cannot be a real source, because the disconnect below sends 0 to the kernel to mean
    // no source.
    if (index == 0) return fail(HWL_APR_ERROR_SI_INDEX, "Apr_Connect: Invalid SI index\n");
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
    if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "Apr_Connect: Core Driver error\n");
    // The pairing is judged on a copy that already shows the new link, so a refusal leaves the
    // shared record untouched.
    AprSharedRecord mine = *rec;
    mine.source_linked = 1;
    mine.source_component = HWL_SI;
    mine.source_index = index;
    if (int e = pair_on_link(s, mine)) return e;
    rec->source_linked = 1;
    rec->source_index = index;
    rec->source_component = HWL_SI;
    {
      VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->mutex, 0));
      s.handle->source = source;
    }
    // An unpaired instance with an audio processor as sink gets the direct link from stream to
    // processor. A paired one gets four-channel mode instead. In both cases the kernel is then
    // told the source index.
    if (rec->sink_component == HWL_AP && !rec->paired) {
      if (int e = AprConnectPhys(s, true)) return fail(e, "Apr_Connect: AprConnectPhys() has failed.\n");
    } else if (rec->paired) {
      if (int e = Ap_SetChannelMode(s.chip, HWL_AP_FOUR_CHANNEL)) {
        return fail(e, "Apr_Connect: Ap_SetChannelMode has failed!\n");
      }
    }
    const int32_t word = static_cast<int32_t>(index);
    if (int e = AprSend(s.context, s.name, kAprMsgConnectSource, 0, &word, 1, nullptr)) {
      return fail(e, "Apr_Connect: Apr_SendReceive() has failed.\n");
    }
    return HWL_OK;
  }
  // The source must be the very handle stored when the link was made, not merely one of the same
  // kind.
  if (!rec->source_linked || s.handle->source != source)
    return fail(HWL_ERROR_NOT_CONNECTED, "Apr_Connect: invalid handle\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "Apr_Connect: Core Driver error\n");
  const int32_t zero = 0;
  // A failed message does not stop the teardown: the error is kept for the return value while the
  // links and the record are still cleared.
  int result = AprSend(s.context, s.name, kAprMsgConnectSource, 0, &zero, 1, nullptr);
  // Must be read before unpair clears it, because the direct link is taken down below only for an
  // instance that was not paired.
  const bool was_paired = rec->paired != 0;
  unpair(s);
  if (two_channels_unless_needed(s) != HWL_OK)
    Hwl_DebugPrint(kModule, 3, "Apr_Connect: Ap_SetChannelMode has failed!\n");
  // AprConnectPhys reads the stored source handle, so this step has to precede the clearing at the
  // end.
  if (rec->sink_linked && rec->sink_component == HWL_AP && !was_paired) {
    if (int e = AprConnectPhys(s, false)) result = e;
  }
  rec->source_linked = rec->source_index = rec->source_component = 0;
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->mutex, 0));
  s.handle->source = nullptr;
  return result;
}

// ---- The sink link ----------------------------------------------------------------------------------------

int HwlApr_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_Connect: Invalid handle\n", &s)) return e;
  AprSharedRecord* rec = s.record;
  // The preprocessor may feed only a stream interface; the speaker and headphone may feed either
  // component.
  if ((component != HWL_AP && component != HWL_SI) || (s.name == HWL_APR_INST_PREPROC && component != HWL_SI)) {
    return fail(HWL_ERROR_INVALID_TYPE, "HwlApr_Connect: Invalid Sink component\n");
  }
  if (!ValidateHandle(sink, component)) return fail(HWL_ERROR_INVALID_HANDLE, "HwlApr_Connect: Invalid Sink handle\n");
  if (rec->sink_linked) return fail(HWL_ERROR_STILL_CONNECTED, "HwlApr_Connect: Already connected\n");
  if (rec->streaming) return fail(HWL_ERROR_STILL_STREAMING, "HwlApr_Connect: Still streaming\n");
  uint32_t instance = 0;
  if (component == HWL_AP) {
    if (int e = Ap_GetInstanceName(sink, &instance)) return fail(e, "HwlApr_Connect: Ap_GetInstanceName has failed\n");
    // The speaker is tied to the primary processor while the headphone may use either, so a pair
    // on a processor can form only when the headphone is on the primary too.
    if (s.name == HWL_APR_INST_SPEAKER && instance != HWL_AP_PRIMARY) {
      Hwl_DebugPrint(kModule, 3, "HwlApr_Connect: invalid connection for spk %d\n", static_cast<int>(instance));
      return HWL_ERROR_NOT_SUPPORTED;
    }
    if (s.name == HWL_APR_INST_HEADPHONE && instance != HWL_AP_PRIMARY && instance != HWL_AP_SECONDARY) {
      Hwl_DebugPrint(kModule, 3, "HwlApr_Connect: invalid connection for headphone %d\n", static_cast<int>(instance));
      return HWL_ERROR_NOT_SUPPORTED;
    }
  } else {
    uint32_t type = 0;
    if (int e = HwlSi_GetBufferType(sink, &type)) return fail(e, "HwlApr_Connect: HwlSi_GetBufferType() fails\n");
    if (type != kSinkBuffer) return fail(HWL_ERROR_INVALID_PARAMETER, "HwlApr_Connect: Invalid buffer type\n");
    if (int e = Si_GetStreamBufferIndexFromHandle(sink, &instance)) {
      return fail(e, "HwlApr_Connect: Si_GetStreamBufferIndexFromHandle failed\n");
    }
    // Zero is refused here for the same reason as on the source side: it is the value
    // HwlApr_Disconnect sends to drop the sink.
    if (instance == 0) return fail(HWL_APR_ERROR_SI_INDEX, "HwlApr_Connect: Invalid SI index\n");
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Connect: Core Driver error\n");
  AprSharedRecord mine = *rec;
  mine.sink_linked = 1;
  mine.sink_component = component;
  mine.sink_instance = static_cast<int32_t>(instance);
  if (int e = pair_on_link(s, mine)) return e;
  rec->sink_linked = 1;
  rec->sink_instance = static_cast<int32_t>(instance);
  rec->sink_component = component;
  {
    VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->mutex, 0));
    if (!inner.held()) return fail(HWL_ERROR_CORE_DRIVER, "Apr_Connect: Core Driver error\n");
    // Stored ahead of the direct link, which takes the sink from the handle.
    s.handle->sink = sink;
  }
  if (component == HWL_AP) {
    // Without a source there is nothing to join yet; Apr_Connect makes the direct link later when
    // the source arrives. A processor sink returns without any message to the kernel.
    if (!rec->paired && rec->source_linked) {
      if (int e = AprConnectPhys(s, true)) return fail(e, "HwlApr_Connect: AprConnectPhys() has failed.\n");
    } else if (rec->paired) {
      if (int e = Ap_SetChannelMode(s.chip, HWL_AP_FOUR_CHANNEL)) {
        return fail(e, "HwlApr_Connect: Ap_SetChannelMode has failed!\n");
      }
    }
    return HWL_OK;
  }
  const int32_t word = static_cast<int32_t>(instance);
  if (int e = AprSend(s.context, s.name, kAprMsgConnectSink, 0, &word, 1, nullptr)) {
    return fail(e, "Apr_Connect: Apr_SendReceive() has failed.\n");
  }
  return HWL_OK;
}

int HwlApr_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_Disconnect: Invalid handle\n", &s)) return e;
  AprSharedRecord* rec = s.record;
  if (component != rec->sink_component || !ValidateHandle(sink, component)) {
    return fail(HWL_ERROR_INVALID_TYPE, "HwlApr_Disconnect: invalid dst component\n");
  }
  if (rec->streaming) return fail(HWL_ERROR_STILL_STREAMING, "HwlApr_Disconnect: still streaming\n");
  if (!rec->sink_linked) return fail(HWL_ERROR_NOT_CONNECTED, "HwlApr_Disconnect: not connected\n");
  uint32_t instance = 0;
  if (component == HWL_AP) {
    if (int e = Ap_GetInstanceName(sink, &instance)) return fail(e, "HwlApr_Disconnect: Ap_GetInstanceName\n");
    // The sink is matched by instance, not by pointer, so a different handle to the same processor
    // instance is accepted.
    if (static_cast<int32_t>(instance) != rec->sink_instance) return HWL_ERROR_INVALID_TYPE;
  } else {
    if (int e = Si_GetStreamBufferIndexFromHandle(sink, &instance)) {
      return fail(e, "HwlApr_Disconnect: Si_GetStreamBufferIndexFromHandle failed\n");
    }
    if (static_cast<int32_t>(instance) != rec->sink_instance) {
      return fail(HWL_ERROR_INVALID_TYPE, "HwlApr_Disconnect: Invalid SI index\n");
    }
    const int32_t zero = 0;
    // The kernel is told before anything is changed here, so a failure returns with the link still
    // recorded and the call can be repeated.
    if (int e = AprSend(s.context, s.name, kAprMsgConnectSink, 0, &zero, 1, nullptr)) {
      return fail(e, "Apr_Connect: Apr_SendReceive() has failed.\n");
    }
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Disconnect: Core Driver error\n");
  const bool was_paired = rec->paired != 0;
  unpair(s);
  if (two_channels_unless_needed(s) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "HwlApr_Disconnect: Ap_SetChannelMode has failed!\n");
  }
  int result = HWL_OK;
  // The direct link exists only between a source and a processor sink, and it must go while the
  // handle still holds both ends.
  if (rec->source_linked && component == HWL_AP && !was_paired) {
    if (int e = AprConnectPhys(s, false)) result = fail(e, "HwlApr_Disconnect: AprConnectPhys() has failed.\n");
  }
  rec->sink_instance = -1;
  rec->sink_linked = rec->sink_component = 0;
  VyrCoreMutexGuard inner(VyrCore_MutexMadeOnce(&s.handle->mutex, 0));
  if (!inner.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Disconnect: Core Driver error\n");
  s.handle->sink = nullptr;
  return result;
}

// ---- Start, stop, enabled effects -------------------------------------------------------------------

int HwlApr_Start(HWL_HANDLE handle) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_Start: Invalid handle\n", &s)) return e;
  AprSharedRecord* rec = s.record;
  if (!rec->sink_linked) return fail(HWL_ERROR_NOT_CONNECTED, "HwlApr_Start: destination not connected\n");
  if (!rec->source_linked) return fail(HWL_ERROR_NOT_CONNECTED, "HwlApr_Start: source not connected\n");
  if (rec->streaming) return fail(HWL_ERROR_STILL_STREAMING, "HwlApr_Start: already streaming\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Start: Core Driver error\n");
  if (((rec->enabled & kAprSubwoofer) || rec->paired) && rec->sink_component != HWL_SI) {
    return fail(HWL_ERROR_INVALID_TYPE, "HwlApr_Start: Invalid destination for four channel configuration\n");
  }
  // Starts at zero so that no instance's bit is set unless the kernel's reply sets it.
  uint32_t answer = 0;
  if (int e = AprSend(s.context, s.name, kAprMsgStart, 0, nullptr, 0, &answer)) {
    return fail(e, "HwlApr_Start: Apr_SendReceive failed\n");
  }
  // The kernel answers the mask of its started instances (bit name - 1),
  // or an error code above them.
  if (answer > 7 || !((answer >> (s.name - 1)) & 1u)) return HWL_ERROR_INVALID_PARAMETER;
  // Reached only when this instance's own bit is in the answer. For name 2 the tested bit has
  // value 2: answers 2, 3, 6 and 7 pass, 5 is refused as it names the other two, and 8 is refused
  // as an error.
  rec->streaming = 1;
  return HWL_OK;
}

int HwlApr_Stop(HWL_HANDLE handle) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_Stop: Invalid handle\n", &s)) return e;
  if (!s.record->streaming) return fail(HWL_APR_ERROR_NOT_STREAMING, "not streaming\n");
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_Stop: Core Driver error\n");
  // A failed send leaves the streaming flag set, so the stop can be tried again and the links stay
  // locked against changes.
  if (int e = AprSend(s.context, s.name, kAprMsgStop, 0, nullptr, 0, nullptr)) {
    return fail(e, "HwlApr_Stop: Apr_SendReceive has failed\n");
  }
  s.record->streaming = 0;
  return HWL_OK;
}

int HwlApr_SetEnabled(HWL_HANDLE handle, uint32_t mask) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_SetEnabled: Invalid handle\n", &s)) return e;
  AprSharedRecord* rec = s.record;
  if (s.name == HWL_APR_INST_PREPROC) return HWL_APR_ERROR_INVALID_INSTANCE;
  // The headphone accepts only bits 0, 1 and 6 (0x43), the speaker bits 0 to 6 (0x7F). A mask of
  // 0x04 therefore passes for the speaker but is refused for the headphone.
  if (mask & ~(s.name == HWL_APR_INST_SPEAKER ? 0x7Fu : 0x43u)) return HWL_ERROR_INVALID_PARAMETER;
  // An effect can be switched on only once its bit is in the configured mask. A mask of zero
  // passes both tests, so everything can be switched off at any time.
  if (mask & ~rec->configured) return HWL_ERROR_NOT_INITIALIZED;
  if (s.name == HWL_APR_INST_SPEAKER) {
    if (mask & kAprSubwoofer) {
      if (rec->paired) {
        return fail(HWL_ERROR_NOT_SUPPORTED, "HwlApr_SetEnabled: cannot have subwoofer and headphones in primary\n");
      }
      // The channel mode is not changed under a running stream: the subwoofer is accepted only if
      // four channels are already set. When stopped, the mode is switched here instead.
      if (rec->streaming) {
        uint32_t mode = 0;
        if (int e = Ap_GetChannelMode(s.chip, &mode)) return fail(e, "HwlApr_SetEnabled: Ap_GetChannelMode failed\n");
        if (mode == HWL_AP_TWO_CHANNEL) {
          return fail(HWL_APR_ERROR_NOT_FOUR_CHANNEL, "HwlApr_SetEnabled: Not configured for 4 channel mode\n");
        }
      } else if (int e = Ap_SetChannelMode(s.chip, HWL_AP_FOUR_CHANNEL)) {
        return fail(e, "HwlApr_SetEnabled: Ap_SetChannelMode has failed!\n");
      }
    } else if (!rec->streaming && !rec->paired) {
      if (int e = Ap_SetChannelMode(s.chip, HWL_AP_TWO_CHANNEL)) {
        return fail(e, "HwlApr_SetEnabled: Ap_SetChannelMode has failed!\n");
      }
    }
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AprMutexKey(s.chip)));
  if (!lock.held()) return fail(HWL_ERROR_CORE_DRIVER, "HwlApr_SetEnabled: Core Driver error\n");
  rec->enabled = mask;
  const int32_t word = static_cast<int32_t>(mask);
  if (int e = AprSend(s.context, s.name, kAprMsgSetEnabled, 0, &word, 1, nullptr)) {
    return fail(e, "HwlApr_SetEnabled: Apr_SendReceive failed\n");
  }
  // Copies the mask into the on-flags at the head of the effects' own blocks, with tone and
  // loudness sharing one block. Every flag is rewritten, so an effect missing from the mask is
  // marked off. This happens only after the kernel message has been sent.
  const auto on = [&](uint32_t b) { return (mask & b) ? 1 : 0; };
  rec->tone[0] = on(kAprTone);
  rec->tone[1] = on(kAprLoudness);
  rec->virtualiser[0] = on(kAprVirtualiser);
  rec->equaliser[0] = on(kAprEqualiser);
  rec->subwoofer[0] = on(kAprSubwoofer);
  rec->normalisation[0] = on(kAprNormalisation);
  rec->truvolume[0] = on(kAprTruVolume);
  rec->definition[0] = on(kAprDefinition);
  return HWL_OK;
}

// Answers from the shared record without asking the kernel, so it gives the mask last stored there
// by any opener of the instance.
int HwlApr_GetEnabled(HWL_HANDLE handle, uint32_t* mask) {
  AprView s;
  if (int e = AprGetContexts(handle, "HwlApr_GetEnabled: Invalid handle\n", &s)) return e;
  if (s.name == HWL_APR_INST_PREPROC) return HWL_APR_ERROR_INVALID_INSTANCE;
  if (!mask) return HWL_ERROR_NULL_POINTER;
  *mask = s.record->enabled;
  return HWL_OK;
}
