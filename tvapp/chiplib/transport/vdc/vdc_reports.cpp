// Video decoder reports: the host's unsolicited messages (opcodes 55 to
// 66) as collections of the chip library, the switch-on and switch-off
// messages of each kind, the user-data and extension-data capture, and the
// dispatch to the callbacks.
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Switches the decoder's report kinds on and off and hands arriving reports to the callbacks
// clients registered. An enable entry starts collecting the report's opcode through Vdc_Collect,
// sends the message that switches the report on, then stores callback and cookie. A report comes
// back through dispatch, which checks the handle again and looks the pair up by opcode. Callbacks
// sit in the handle and cookies in the instance record, and both are written under the decoder
// mutex that dispatch takes to read them. The two data captures also keep their configuration in
// the instance, where a nonzero size means configured.
constexpr uint32_t kCollectMask = 0x02BFFFE0u;

// Where a report kind's callback sits in the handle, and its cookie in the
// instance record; -1 for an opcode that carries no report.
int handle_slot(uint32_t opcode) {
  switch (opcode) {
    case VDC_USER_DATA_REPORT: return 0;
    case VDC_EXTENSION_DATA_REPORT: return 1;
    case VDC_PICTURE_CRC_REPORT: return 2;
    case VDC_LOCK_FRAME_REPLY: return 3;
    case VDC_SYNC_REPORT: return 4;
    case VDC_SEQHDR_REPORT: return 5;
    case VDC_DECODE_ERROR_REPORT: return 6;
    case VDC_FRAME_REPORT: return 7;
    case VDC_STEP_DONE_REPORT: return 8;
    case VDC_BITRATE_REPORT: return 9;
    default: return -1;
  }
}
// The cookie order differs from the callback order for three kinds: a lock reply has callback slot
// 3 but cookie slot 5, a sync report 4 and 3, a sequence header report 5 and 4. An index from one
// table must therefore not be used on the other array, and a new report kind needs an entry in
// both.
int cookie_slot(uint32_t opcode) {
  switch (opcode) {
    case VDC_USER_DATA_REPORT: return 0;
    case VDC_EXTENSION_DATA_REPORT: return 1;
    case VDC_PICTURE_CRC_REPORT: return 2;
    case VDC_SYNC_REPORT: return 3;
    case VDC_SEQHDR_REPORT: return 4;
    case VDC_LOCK_FRAME_REPLY: return 5;
    case VDC_DECODE_ERROR_REPORT: return 6;
    case VDC_FRAME_REPORT: return 7;
    case VDC_STEP_DONE_REPORT: return 8;
    case VDC_BITRATE_REPORT: return 9;
    default: return -1;
  }
}

void dispatch(void* user_data, uint32_t word, uint32_t* payload);

int collect(const VdcRecords& r, uint32_t opcode) { return Vdc_Collect(r, opcode); }
// Builds the same word as Vdc_Collect, from instance number and opcode with argument 0 and no
// payload flag, so that it names the collection that was started there.
int uncollect(const VdcRecords& r, uint32_t opcode) {
  return FwHki_CollectDisable(r.context, VdcMessageWord(r.number, opcode, 0, false));
}

void store(const VdcRecords& r, uint32_t opcode, HwlVdcCallback callback, void* cookie) {
  Vdc_StoreCallback(r, opcode, callback, cookie);
}

// Runs for each collected report, with the handle that Vdc_Collect passed as user data. It picks
// callback and cookie under the decoder mutex, finishes the bookkeeping of one-shot kinds, and
// calls the client after the mutex is given back. A report whose callback slot is null is dropped
// without a trace.
void dispatch(void* user_data, uint32_t word, uint32_t* payload) {
  VdcRecords r;
  // The handle may have been closed between the host's report and this call, so it is checked
  // before any record behind it is touched.
  if (Vdc_Check(user_data, &r) != 0) return;
  VyrCoreMutexGuard lock;
  if (Vdc_Lock(r.context, &lock) != 0) return;
  const uint32_t opcode = VdcMessageOpcode(word);
  const int hs = handle_slot(opcode);
  if (hs < 0) return;
  const int cs = cookie_slot(opcode);
  if (cs < 0) return;
  // Both halves of the pair are copied to locals while the mutex is held, because another thread
  // may replace them as soon as it is released.
  HwlVdcCallback callback = r.handle->callback[hs];
  void* cookie = reinterpret_cast<void*>(static_cast<uintptr_t>(r.instance->cookie[cs]));
  HwlVdcFrameInfo info{};
  void* argument = payload;
  if (opcode == VDC_LOCK_FRAME_REPLY || opcode == VDC_STEP_DONE_REPORT) {
    // One-shot reports: the frame information is kept, the collection and
    // the callback go.
    info = VdcDecodeFrameInfo(payload ? payload[0] : 0, payload ? payload[1] : 0);
    r.instance->frame = info;
    uncollect(r, opcode);
    // The local copy taken above still gets this one call; with the slot cleared, a second report
    // of the kind finds no callback.
    r.handle->callback[hs] = nullptr;
    // A lock callback receives the decoded record, a step callback the raw payload words. The
    // record lives on this stack frame, so the client has to copy what it wants to keep before it
    // returns.
    if (opcode == VDC_LOCK_FRAME_REPLY) argument = &info;
  }
  // Released before the call so that the callback can itself use entries of this file that take
  // the decoder mutex, and so that a slow client does not hold up other threads.
  lock.release();
  if (callback) callback(cookie, argument);
}

// The enable of an event report: callback, handle, power, collection,
// switch-on message, then the callback stored.
int enable_event(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie, uint32_t report, uint32_t on,
                 uint32_t inline_arg = 0) {
  if (!callback) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // Collection starts before the switch-on message, so a report sent in immediate answer is
  // already expected. One that is dispatched before the callback is stored below finds the slot as
  // it was.
  if (const int s = collect(r, report); s != 0) return s;
  if (const int s = Vdc_Send(r, on, inline_arg); s != 0) return s;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  store(r, report, callback, cookie);
  return HWL_OK;
}

int disable_event(HWL_HANDLE handle, uint32_t report, uint32_t off) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // The reverse order of enable_event: the host is told to stop first and the collection ends
  // afterwards. If the message fails, the collection stays in place, in step with a host that may
  // still be reporting.
  if (const int s = Vdc_Send(r, off); s != 0) return s;
  return uncollect(r, report);
}

// The extension identifiers as the host reads them: each identifier j
// present in the low four bits of a byte, once, smallest first, marked
// with bit 7.
uint32_t encode_ids(uint32_t ids, uint32_t first) {
  uint32_t word = 0;
  // Walking the identifiers upwards, not the bytes, gives the ascending order, and the break drops
  // duplicates. For ids 0x0302 and first 1, j = 2 gives 0x82 and j = 3 gives 0x8283. Four input
  // bytes yield at most four output bytes, so the word cannot overflow. Zero bytes are skipped
  // because both callers start above 0.
  for (uint32_t j = first; j <= 15; ++j) {
    for (uint32_t k = 0; k < 4; ++k) {
      if (((ids >> (8 * k)) & 0xF) == j) {
        word = word << 8 | 0x80 | j;
        break;
      }
    }
  }
  return word;
}

bool ids_in_range(uint32_t ids) {
  for (uint32_t k = 0; k < 4; ++k) {
    // The whole byte is tested, since encode_ids looks at its low four bits alone: 0x10 would
    // otherwise pass as identifier 0.
    if (((ids >> (8 * k)) & 0xFF) >= 16) return false;
  }
  return true;
}

HWL_HANDLE as_cookie(HWL_HANDLE handle) { return handle; }

// A configured capture's callback replaced, once its entry has made its own checks in its own order: the report is
// collected when a first callback comes and given up when the callback goes, then the callback and cookie stored.
int replace_callback(const VdcRecords& r, uint32_t report, HwlVdcCallback callback, void* cookie) {
  const HwlVdcCallback present = r.handle->callback[handle_slot(report)];
  // Comparing the callback alone means that the same function passed with a different cookie ends
  // here and keeps the stored cookie.
  if (callback == present) return HWL_OK;
  int s = HWL_OK;
  if (!callback) {
    s = uncollect(r, report);
  } else if (!present) {
    s = collect(r, report);
  }
  // A failed change of the collection leaves callback and cookie as they were, so a later call
  // sees the same starting state.
  if (s != 0) return s;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  store(r, report, callback, cookie);
  return HWL_OK;
}

}  // namespace

int Vdc_Collect(const VdcRecords& r, uint32_t opcode) {
  // The handle travels as the user data that dispatch receives, which is how a report finds its
  // way back to the records. Instance number and opcode form the word that uncollect has to
  // repeat.
  return FwHki_CollectEnable(r.context, VdcMessageWord(r.number, opcode, 0, false), kCollectMask, dispatch, r.handle);
}

// Call it with the decoder mutex held, as the callers here do, because dispatch reads the two
// slots as a pair. An opcode without a slot is ignored. Passing null for both clears the pair.
void Vdc_StoreCallback(const VdcRecords& r, uint32_t opcode, HwlVdcCallback callback, void* cookie) {
  const int hs = handle_slot(opcode), cs = cookie_slot(opcode);
  if (hs < 0 || cs < 0) return;
  r.handle->callback[hs] = callback;
  r.instance->cookie[cs] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
}

// ---- User data ---------------------------------------------------------------------------------------

int HwlVdc_EnableUserDataReportsEx(HWL_HANDLE handle, const HwlVdcUserDataConfig* config, void* cookie) {
  if (!config) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  HwlVdcInstance* in = r.instance;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // The size belongs to the instance, so a capture configured through another handle is refused
  // here as well.
  if (in->user_data_size) return HWL_VDC_ERROR_REPORTS_ENABLED;
  if (config->mask > 0x1F) return HWL_ERROR_VDC_RANGE;
  // A config with mask, size and callback all zero is accepted as a request for nothing: no
  // collection, no message, no state. A buffer address on its own does not change that.
  if (!config->mask && !config->size && !config->callback) return HWL_OK;
  if (!config->size) return HWL_VDC_ERROR_BUFFER_SIZE;
  if (!config->callback) return HWL_VDC_ERROR_CALLBACK_MISSING;
  if (const int s = collect(r, VDC_USER_DATA_REPORT); s != 0) return s;
  const uint32_t words[3] = {config->mask, config->buffer, config->size};
  if (const int s = Vdc_SendWords(r, VDC_SET_USER_DATA_PARAMS, words, 3); s != 0) return s;
  // State is written after the message went out, so a failed send leaves the size at 0 and the
  // capture can be configured again.
  r.handle->user_data_enabled = 1;
  store(r, VDC_USER_DATA_REPORT, config->callback, cookie);
  in->user_data_mask = config->mask;
  in->user_data_buffer = config->buffer;
  in->user_data_size = config->size;
  return HWL_OK;
}

int HwlVdc_EnableUserDataReports(HWL_HANDLE handle, const HwlVdcUserDataConfig* config) {
  return HwlVdc_EnableUserDataReportsEx(handle, config, as_cookie(handle));
}

// Takes the capture down for the instance. An instance without a capture answers success, but the
// power check comes earlier, so a powered-down decoder gives its error even with nothing
// configured.
int HwlVdc_DisableUserDataReports(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->user_data_size) return HWL_OK;
  // Another handle may have configured the instance's capture; the flag in the handle tells the
  // owner from the rest.
  if (!r.handle->user_data_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  // With a null callback the collection has already ended in replace_callback, so it must not be
  // given up a second time.
  if (r.handle->callback[0]) {
    if (const int s = uncollect(r, VDC_USER_DATA_REPORT); s != 0) return s;
  }
  if (const int s = Vdc_Send(r, VDC_USER_DATA_ENABLE, 0); s != 0) return s;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  r.handle->user_data_enabled = 0;
  r.handle->callback[0] = nullptr;
  // Clearing the size is what lets the next enable through.
  r.instance->user_data_mask = r.instance->user_data_buffer = r.instance->user_data_size = 0;
  return HWL_OK;
}

// Mask, buffer and size come from the instance but the callback from this handle. An instance
// without a capture answers zeros and HWL_OK, so a caller tells the two apart by the size. The
// mutex keeps the fields of one configuration together.
int HwlVdc_GetUserDataConfig(HWL_HANDLE handle, HwlVdcUserDataConfig* out) {
  if (!out) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  *out = {r.instance->user_data_mask, r.instance->user_data_buffer, r.instance->user_data_size, r.handle->callback[0]};
  return HWL_OK;
}

int HwlVdc_SetUserDataCallbackEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!r.instance->user_data_size) return HWL_VDC_ERROR_NOT_CONFIGURED;
  if (!r.handle->user_data_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  return replace_callback(r, VDC_USER_DATA_REPORT, callback, cookie);
}

int HwlVdc_SetUserDataCallback(HWL_HANDLE handle, HwlVdcCallback callback) {
  return HwlVdc_SetUserDataCallbackEx(handle, callback, as_cookie(handle));
}

int HwlVdc_SetUserDataMask(HWL_HANDLE handle, uint32_t mask) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->user_data_size) return HWL_VDC_ERROR_NOT_CONFIGURED;
  if (!r.handle->user_data_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  if (mask > 0x1F) return HWL_ERROR_VDC_RANGE;
  r.instance->user_data_mask = mask;
  // The mask is at most 0x1F, so it fits the message's inline argument and needs no payload.
  return Vdc_Send(r, VDC_USER_DATA_ENABLE, mask);
}

// ---- Extension data ------------------------------------------------------------------------------

int HwlVdc_EnableExtensionDataReportsEx(HWL_HANDLE handle, const HwlVdcExtensionDataConfig* config, void* cookie) {
  if (!config) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  HwlVdcInstance* in = r.instance;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (in->extension_size) return HWL_VDC_ERROR_REPORTS_ENABLED;
  if (!ids_in_range(config->ids)) return HWL_ERROR_VDC_RANGE;
  if (!config->ids && !config->size && !config->callback) return HWL_OK;
  if (!config->size) return HWL_VDC_ERROR_BUFFER_SIZE;
  if (!config->callback) return HWL_VDC_ERROR_CALLBACK_MISSING;
  if (const int s = collect(r, VDC_EXTENSION_DATA_REPORT); s != 0) return s;
  // The message carries the encoded identifiers while the instance keeps the caller's form, which
  // HwlVdc_GetExtensionDataConfig returns.
  const uint32_t words[3] = {encode_ids(config->ids, 1), config->buffer, config->size};
  if (const int s = Vdc_SendWords(r, VDC_SET_EXTENSION_DATA_PARAMS, words, 3); s != 0) return s;
  r.handle->extension_enabled = 1;
  store(r, VDC_EXTENSION_DATA_REPORT, config->callback, cookie);
  in->extension_ids = config->ids;
  in->extension_buffer = config->buffer;
  in->extension_size = config->size;
  return HWL_OK;
}

int HwlVdc_EnableExtensionDataReports(HWL_HANDLE handle, const HwlVdcExtensionDataConfig* config) {
  return HwlVdc_EnableExtensionDataReportsEx(handle, config, as_cookie(handle));
}

int HwlVdc_DisableExtensionDataReports(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->extension_size) return HWL_OK;
  if (!r.handle->extension_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  if (r.handle->callback[1]) {
    if (const int s = uncollect(r, VDC_EXTENSION_DATA_REPORT); s != 0) return s;
  }
  // The enable message for extension data takes its word as a payload, so switching off sends an
  // explicit zero word rather than an inline 0.
  const uint32_t zero = 0;
  if (const int s = Vdc_SendWords(r, VDC_EXTENSION_DATA_ENABLE, &zero, 1); s != 0) return s;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  r.handle->extension_enabled = 0;
  r.handle->callback[1] = nullptr;
  r.instance->extension_ids = r.instance->extension_buffer = r.instance->extension_size = 0;
  return HWL_OK;
}

int HwlVdc_GetExtensionDataConfig(HWL_HANDLE handle, HwlVdcExtensionDataConfig* out) {
  if (!out) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  *out = {r.instance->extension_ids, r.instance->extension_buffer, r.instance->extension_size, r.handle->callback[1]};
  return HWL_OK;
}

int HwlVdc_SetExtensionDataCallbackEx(HWL_HANDLE handle, HwlVdcCallback callback, void* cookie) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->extension_size) return HWL_VDC_ERROR_NOT_CONFIGURED;
  if (!r.handle->extension_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  return replace_callback(r, VDC_EXTENSION_DATA_REPORT, callback, cookie);
}

int HwlVdc_SetExtensionDataCallback(HWL_HANDLE handle, HwlVdcCallback callback) {
  return HwlVdc_SetExtensionDataCallbackEx(handle, callback, as_cookie(handle));
}

// Replaces the identifiers of a running capture. The permitted range is narrower than at the
// enable: each byte is 0 or 11 to 15, so ids 0x0302 can start a capture but cannot be set here.
int HwlVdc_SetExtensionDataIds(HWL_HANDLE handle, uint32_t ids) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (!r.instance->extension_size) return HWL_VDC_ERROR_NOT_CONFIGURED;
  if (!r.handle->extension_enabled) return HWL_VDC_ERROR_NOT_THIS_HANDLE;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t b = (ids >> (8 * k)) & 0xFF;
    if (b != 0 && (b < 11 || b > 15)) return HWL_ERROR_VDC_RANGE;
  }
  r.instance->extension_ids = ids;
  // For ids 0x0B000F0B the loop meets 11 twice and 15 once and gives 0x8B8F. With all bytes zero
  // the word is 0, the same word that the disable sends.
  const uint32_t word = encode_ids(ids, 11);
  return Vdc_SendWords(r, VDC_EXTENSION_DATA_ENABLE, &word, 1);
}

// ---- Event reports ---------------------------------------------------------------------------------

int HwlVdc_EnableCrcReports(HWL_HANDLE h, HwlVdcCallback cb) {
  // The form without a cookie argument passes the handle itself, so the callback learns which
  // decoder reported.
  return enable_event(h, cb, h, VDC_PICTURE_CRC_REPORT, VDC_ENABLE_CRC);
}
int HwlVdc_EnableCrcReportsEx(HWL_HANDLE h, HwlVdcCallback cb, void* cookie) {
  return enable_event(h, cb, cookie, VDC_PICTURE_CRC_REPORT, VDC_ENABLE_CRC);
}
int HwlVdc_DisableCrcReports(HWL_HANDLE h) { return disable_event(h, VDC_PICTURE_CRC_REPORT, VDC_DISABLE_CRC); }

int HwlVdc_EnablePictureEventReports(HWL_HANDLE h, HwlVdcCallback cb, void* cookie, uint32_t) {
  return enable_event(h, cb, cookie, VDC_SYNC_REPORT, VDC_SYNC_REPORTS_ON);
}
int HwlVdc_EnablePictureEventReportsDefault(HWL_HANDLE h, HwlVdcCallback cb, uint32_t, uint32_t) {
  return enable_event(h, cb, h, VDC_SYNC_REPORT, VDC_SYNC_REPORTS_ON);
}
int HwlVdc_DisablePictureEventReports(HWL_HANDLE h) { return disable_event(h, VDC_SYNC_REPORT, VDC_SYNC_REPORTS_OFF); }

int HwlVdc_EnableResolutionChangeReports(HWL_HANDLE h, HwlVdcCallback cb) {
  return enable_event(h, cb, h, VDC_SEQHDR_REPORT, VDC_SEQHDR_REPORTS_ON, 1);
}
int HwlVdc_EnableResolutionChangeReportsEx(HWL_HANDLE h, HwlVdcCallback cb, void* cookie) {
  return enable_event(h, cb, cookie, VDC_SEQHDR_REPORT, VDC_SEQHDR_REPORTS_ON, 1);
}
// Differs from the Ex form in the inline argument of the switch-on message alone, 0 instead of 1;
// both feed the same callback slot, so the later call replaces the earlier callback.
int HwlVdc_EnableResolutionChangeReportsY(HWL_HANDLE h, HwlVdcCallback cb, void* cookie) {
  return enable_event(h, cb, cookie, VDC_SEQHDR_REPORT, VDC_SEQHDR_REPORTS_ON, 0);
}
int HwlVdc_DisableResolutionChangeReports(HWL_HANDLE h) {
  return disable_event(h, VDC_SEQHDR_REPORT, VDC_SEQHDR_REPORTS_OFF);
}

int HwlVdc_EnableDecodeErrorReports(HWL_HANDLE h, HwlVdcCallback cb) {
  return enable_event(h, cb, h, VDC_DECODE_ERROR_REPORT, VDC_ERROR_REPORTS_ON);
}
int HwlVdc_EnableDecodeErrorReportsX(HWL_HANDLE h, HwlVdcCallback cb, void* cookie) {
  return enable_event(h, cb, cookie, VDC_DECODE_ERROR_REPORT, VDC_ERROR_REPORTS_ON);
}
int HwlVdc_EnableDecodeErrorReportsEx(HWL_HANDLE h, HwlVdcCallback cb, uint32_t autorecover, void* cookie) {
  // Both switch-on messages lead to the same report opcode; the choice changes what the host is
  // asked to do, not how reports are dispatched.
  return enable_event(h, cb, cookie, VDC_DECODE_ERROR_REPORT,
                      autorecover ? VDC_ERROR_REPORTS_AUTORECOVER : VDC_ERROR_REPORTS_ON);
}
int HwlVdc_DisableDecodeErrorReports(HWL_HANDLE h) {
  return disable_event(h, VDC_DECODE_ERROR_REPORT, VDC_ERROR_REPORTS_OFF);
}

int HwlVdc_EnableFrameCompletionReports(HWL_HANDLE h, HwlVdcCallback cb, void* cookie) {
  return enable_event(h, cb, cookie, VDC_FRAME_REPORT, VDC_FRAME_REPORTS_ON);
}
int HwlVdc_DisableFrameCompletionReports(HWL_HANDLE h) {
  return disable_event(h, VDC_FRAME_REPORT, VDC_FRAME_REPORTS_OFF);
}

int HwlVdc_EnableBitrateReports(HWL_HANDLE handle, uint32_t value, HwlVdcCallback callback, void* cookie) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // A zero value and a null callback share one error here, while the other event reports answer a
  // null callback with HWL_ERROR_NULL_POINTER.
  if (!value || !callback) return HWL_ERROR_BAD_PARAMETER;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  collect(r, VDC_BITRATE_REPORT);
  if (const int s = Vdc_SendWords(r, VDC_BITRATE_REPORTS_ON, &value, 1); s != 0) return s;
  store(r, VDC_BITRATE_REPORT, callback, cookie);
  return HWL_OK;
}

int HwlVdc_DisableBitrateReports(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (const int s = Vdc_Send(r, VDC_BITRATE_REPORTS_OFF); s != 0) return s;
  if (const int s = uncollect(r, VDC_BITRATE_REPORT); s != 0) return s;
  // Unlike disable_event, this also clears callback and cookie, which needs the mutex taken above.
  store(r, VDC_BITRATE_REPORT, nullptr, nullptr);
  return HWL_OK;
}
