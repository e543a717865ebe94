// HDMI information records: the kernel side's information messages stored
// into the shared record by their rules, the unsolicited messages handed to
// the registered callbacks, registration and fetching.
//
// An information message is a list of 32-bit little-endian words whose
// first is the info type; each type has a form of a fixed length (the
// video records 18 words, audio 11, status 5, auxiliary data and raw
// packets 10, the bare event 1). A message shorter than its type's form is
// refused whole, so that nothing is stored from beyond its end.
#include <cstring>

#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_notify.h"
#include "tvapp/chiplib/hdmi/hdmi_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The first word of a message, and also the word sent to request a record. The kinds of
// HwlHdmi_InfoGet and the event bits are separate numberings, mapped by type_of_kind and event_of.
enum HdmiInfoType : uint32_t {
  kInfoAudio = 0,
  kInfoVideo = 1,
  kInfoStatus = 3,
  kInfoVideoTiming = 4,
  kInfoAux = 5,
  kInfoRawPacket = 6,
  kInfoEvent = 7,
  kInfoNone = 16,  // carries nothing to store
};

// The words of a type's form; 0 for a type that is not known.
uint32_t form_words(uint32_t type) {
  switch (type) {
    // The lengths cover the highest offset each store function reads: audio reads its last word at
    // byte 40 and needs 11 x 4 = 44 bytes, video reads at byte 68 and needs 72. Reading a further
    // field means raising the length here.
    case kInfoAudio: return 11;
    case kInfoVideo:
    case kInfoVideoTiming: return 18;
    case kInfoStatus: return 5;
    case kInfoAux:
    case kInfoRawPacket: return 10;
    case kInfoEvent:
    case kInfoNone: return 1;
    default: return 0;
  }
}

// The offset counts bytes, not words, and is not checked: Hdmi_UpdateInfo has compared the length
// with the form before any store function runs. The copy takes the host's byte order, which
// matches the message on a little-endian host.
uint32_t u32(const uint8_t* m, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, m + offset, 4);
  return v;
}
uint16_t u16(const uint8_t* m, uint32_t offset) {
  uint16_t v;
  std::memcpy(&v, m + offset, 2);
  return v;
}

// A field kept within 0..max: another value leaves it as it was.
void keep(uint32_t* field, uint32_t value, uint32_t max) {
  if (value <= max) *field = value;
}
// A field within 0..max, any other value stored as `other`.
uint32_t within(uint32_t value, uint32_t max, uint32_t other) { return value <= max ? value : other; }

// Byte 0 to 3 hold the type, so fields start at offset 4. Words and single bytes are mixed, the
// bytes packed four to a word from offset 16 on.
void store_audio(HdmiAudioInfo* a, const uint8_t* m) {
  a->fsFreq = u32(m, 4);
  a->ctsRecover = u32(m, 8);
  a->nRecover = u32(m, 12);
  a->catagoryCode = m[16];
  a->sourceNum = m[17];
  a->channelNum = m[18];
  a->accuracy = m[19];
  // Coding types 0 to 14 are stored as they come; 15 or more becomes 0 rather than leaving the
  // previous value.
  a->codingType = within(u32(m, 20), 14, 0);
  a->audioLen = m[24];
  a->emphasis = m[25];
  a->channelCount = m[26];
  a->samplingSize = m[27];
  a->channelAllocation = m[28];
  a->leftShiftValue = m[29];
  // The byte fields end at 29; bytes 30 and 31 are skipped, and the next word starts at 32.
  a->downmixInhibit = u32(m, 32);
  // A mute status of 4 or more is ignored, so the record then still shows the one from an earlier
  // message.
  keep(&a->muteStatus, u32(m, 36), 3);
  keep(&a->audioMode, u32(m, 40), 4);
}

// Serves both video types, which share one record: whichever message came last determines its
// content.
void store_video(HdmiVideoInfo* v, const uint8_t* m) {
  v->vSyncPolarity = u32(m, 4);
  v->hSyncPolarity = u32(m, 8);
  v->interlace = u32(m, 12);
  keep(&v->colorimetry, u32(m, 16), 5);
  keep(&v->colorDepth, u32(m, 20), 3);
  keep(&v->stream, u32(m, 24), 2);
  v->hCount = u32(m, 28);
  v->vCount = u32(m, 32);
  v->hCountActive = u32(m, 36);
  v->vCountActive = u32(m, 40);
  v->pixelRate = u32(m, 44);
  // 0 to 2 are kept and everything else reads as 3. The active ratio works alike with 0 to 4 and
  // 5, so neither field keeps an old value when an unexpected one arrives.
  v->aspectRatio = within(u32(m, 48), 2, 3);
  v->activeAspectRatio = within(u32(m, 52), 4, 5);
  keep(&v->barInfo, u32(m, 56), 3);
  keep(&v->scanInfo, u32(m, 60), 3);
  keep(&v->scaling, u32(m, 64), 3);
  keep(&v->muteStatus, u32(m, 68), 3);
}

void store_status(HdmiStatusInfo* s, const uint8_t* m) {
  const uint32_t port = u32(m, 4);
  // Only ports 2 to 4 are recorded; 1 or 5, for example, is stored as 0.
  s->activePort = port >= 2 && port <= 4 ? port : 0;
  keep(&s->activePowerState, u32(m, 8), 1);
  s->mode = within(u32(m, 12), 1, 2);
  // Just the low four bits count: 0x13 is stored as 3.
  s->state = u32(m, 16) & 0xFu;
}

void store_aux(HdmiAuxInfo* x, const uint8_t* m) {
  x->auxByte0 = m[4];
  x->auxWord = u32(m, 8);
  x->auxByte1 = m[16];
  // Four half-words at bytes 18 to 24, then six at 26 to 36. The last one ends at byte 38, within
  // the 40 bytes of the form.
  for (uint32_t i = 0; i < 4; ++i) x->auxValues4[i] = u16(m, 18 + 2 * i);
  for (uint32_t i = 0; i < 6; ++i) x->auxValues6[i] = u16(m, 26 + 2 * i);
}

// The bytes a raw packet of a kind carries; 0 for a kind not known.
uint8_t raw_length(uint32_t kind) {
  switch (kind) {
    case 1: return 19;  // AVI InfoFrame
    case 2:
    case 3: return 31;
    case 4: return 30;  // audio InfoFrame
    default: return 0;
  }
}

// The event bit and record of an info type; false for a type without one.
bool event_of(HdmiContext* hc, uint32_t type, uint32_t* bit, void** record) {
  switch (type) {
    case kInfoAudio:
      *bit = HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE;
      *record = &hc->audioInfo;
      return true;
    case kInfoVideo:
      *bit = HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE;
      *record = &hc->videoInfo;
      return true;
    case kInfoStatus:
      *bit = HWL_HDMI_INFO_STATUS_CHANGE;
      *record = &hc->statusInfo;
      return true;
    case kInfoVideoTiming:
      *bit = HWL_HDMI_INFO_FILTER_VIDEO_TIMING;
      *record = &hc->videoInfo;
      return true;
    case kInfoAux:
      *bit = HWL_HDMI_INFO_FILTER_AUX_INFO;
      *record = &hc->auxInfo;
      return true;
    case kInfoRawPacket:
      *bit = HWL_HDMI_INFO_FILTER_RAW_PACKET;
      *record = &hc->rawPacket;
      return true;
    // The bare event has a bit but no record, so its notification carries a null pointer.
    case kInfoEvent:
      *bit = HWL_HDMI_INFO_EVENT;
      *record = nullptr;
      return true;
    // Type 16 ends here too: it is a known form, but raises no event.
    default: return false;
  }
}

// The info type a get kind asks for; false for another kind.
bool type_of_kind(uint32_t kind, uint32_t* type) {
  // Each kind is a single bit and only one may be asked for at a time: 3, which would be status
  // and video together, is refused, and so are 16 and 32.
  switch (kind) {
    case 1: *type = kInfoStatus; return true;
    case 2: *type = kInfoVideo; return true;
    case 4: *type = kInfoAudio; return true;
    case 8: *type = kInfoAux; return true;
    case 64: *type = kInfoVideoTiming; return true;
    case 128: *type = kInfoRawPacket; return true;
    default: return false;
  }
}

}  // namespace

// Stores one message into the shared record, for both the collection callback and HwlHdmi_InfoGet.
// The checks run from handle to length before the first field is written, and each of them fails
// with HWL_ERROR_CORE_DRIVER.
int Hdmi_UpdateInfo(HWL_HANDLE handle, const uint32_t* message, uint32_t words) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, "Hdmi_UpdateInfo called\n");
  const auto* inst = static_cast<const HdmiProcessInstance*>(handle);
  if (!inst) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo called with NULL\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  if (!hc) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo internal error (bad pointer!)\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (!message || words == 0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo called without a message\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  // Readable because a null or empty message has been turned away just before.
  const uint32_t type = message[0];
  Hwl_DebugPrint(kHdmiPrintModule, 6, "Hdmi_UpdateInfo called with %d\n", static_cast<int>(type));
  const uint32_t form = form_words(type);
  if (form == 0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo called with unknown message type (%d)\n",
                   static_cast<int>(type));
    return HWL_ERROR_CORE_DRIVER;
  }
  // Only too few words are refused. An audio message of 10 words is dropped whole, while one of 12
  // is stored from its first 11.
  if (words < form) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo: a message of type %d needs %d words, %d came\n",
                   static_cast<int>(type), static_cast<int>(form), static_cast<int>(words));
    return HWL_ERROR_CORE_DRIVER;
  }
  const auto* m = reinterpret_cast<const uint8_t*>(message);
  switch (type) {
    case kInfoAudio:
      store_audio(&hc->audioInfo, m);
      hc->validInfo |= HWL_HDMI_INFO_FILTER_AUDIO_FORMAT_CHANGE;
      break;
    case kInfoVideo:
    case kInfoVideoTiming: {
      HdmiVideoInfo* v = &hc->videoInfo;
      store_video(v, m);
      // The two video types set different bits although they fill the same record, so it stays
      // visible which of them has arrived.
      hc->validInfo |=
          type == kInfoVideo ? HWL_HDMI_INFO_FILTER_VIDEO_FORMAT_CHANGE : HWL_HDMI_INFO_FILTER_VIDEO_TIMING;
      Hwl_DebugPrint(kHdmiPrintModule, 5, "Hdmi_UpdateInfo called with Video (%ldx%ld: active: %ldx%ld)\n",
                     static_cast<long>(v->hCount), static_cast<long>(v->vCount), static_cast<long>(v->hCountActive),
                     static_cast<long>(v->vCountActive));
      break;
    }
    case kInfoStatus:
      store_status(&hc->statusInfo, m);
      hc->validInfo |= HWL_HDMI_INFO_STATUS_CHANGE;
      break;
    case kInfoAux:
      store_aux(&hc->auxInfo, m);
      hc->validInfo |= HWL_HDMI_INFO_FILTER_AUX_INFO;
      break;
    case kInfoRawPacket: {
      HdmiRawPacket* p = &hc->rawPacket;
      p->rawKind = u32(m, 4);
      const uint8_t length = raw_length(p->rawKind);
      if (length == 0) {
        Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo called with unknown raw data type (%d)\n",
                       static_cast<int>(p->rawKind));
        return HWL_ERROR_CORE_DRIVER;
      }
      // Copies the whole array whatever the kind; rawLength says how many of the bytes belong to
      // the packet, 19 for kind 1, for example.
      std::memcpy(p->rawData, m + 8, sizeof p->rawData);
      p->rawLength = length;
      hc->validInfo |= HWL_HDMI_INFO_FILTER_RAW_PACKET;
      break;
    }
    default:  // the bare event and type 16 change nothing
      break;
  }
  return HWL_OK;
}

// Receives the messages that HwlHdmi_InfoNotify arranged to collect; the handle is the instance
// given at registration. The record is updated first and the callbacks are told afterwards, so
// they find the new values in it.
void Hdmi_HkiCollectionCallback(void* handle, uint32_t word, uint32_t* payload) {
  Hwl_DebugPrint(kHdmiPrintModule, 6, "Hdmi_HkiCollectionCallback called\n");
  auto* inst = static_cast<HdmiProcessInstance*>(handle);
  if (!inst) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_HkdCallback called with NULL caller Context\n");
    return;
  }
  HdmiContext* hc = inst->shared;
  if (!hc) return;
  const uint32_t command = HdmiMessageCommand(word);
  if (command != HDMI_HKI_INFO) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_HkdCallback called with unknown type (%d)\n", static_cast<int>(command));
    return;
  }
  // The length counts only if the header flags a payload and a pointer came with it. Otherwise it
  // is 0, and Hdmi_UpdateInfo reports the missing message.
  const uint32_t words = (word & kHkdPayloadFlag) && payload ? HkdMsgLength(word) : 0;
  Hdmi_UpdateInfo(handle, payload, words);
  // Has to stay ahead of the read of payload[0], since the payload may be null when the length is
  // 0.
  if (words == 0) return;
  const uint32_t type = payload[0];
  uint32_t bit = 0;
  void* record = nullptr;
  if (!event_of(hc, type, &bit, &record)) {
    // Type 2 returns without a print here; Hdmi_UpdateInfo has already reported it as unknown.
    if (type >= 8) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_HkdCallback called with HDMI_HKI_INFO with unknown type (%d)\n",
                     static_cast<int>(type));
    }
    return;
  }
  // The callbacks get a pointer into the shared context, not a copy, so a later message changes
  // what it shows.
  FwNotify_OnEvent(&inst->notify, bit, record);
}

// Registers or removes a callback and switches message collection to match. Collection is shared
// by the instance's registrations, so it changes only when the first one arrives or the last one
// goes.
int HwlHdmi_InfoNotify(HWL_HANDLE handle, HwlHdmiInfoCallback callback, void* cookie, uint32_t event_mask,
                       int32_t selector) {
  static const char kName[] = "HwlHdmi_InfoNotify";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: (%x)\n", kName, event_mask);
  if (selector != -1) return HWL_ERROR_BAD_PARAMETER;
  HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  // The mask is checked only when a callback is given; a call without one may pass any bits.
  if (callback && (event_mask & ~kHdmiInfoEventMask) != 0) return HWL_ERROR_BAD_PARAMETER;
  VyrCoreMutexGuard lock(inst->mutex);
  if (!lock.held()) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  uint32_t first_before = 0;
  uint32_t active = 0;
  if (FwNotify_OnComponentInfoNotify(inst->context, &inst->notify, event_mask, callback, cookie, &first_before,
                                     &active) != HWL_OK) {
    return HWL_ERROR_CORE_DRIVER;
  }
  const uint32_t word = HdmiCollectWord(inst->shared->instance);
  // The two values are the state before and after the change. From 0 to non-zero enables
  // collection, from non-zero to 0 disables it, and a second registration on top of a first does
  // neither.
  if (first_before != 0 && active == 0) {
    FwHki_CollectDisable(inst->context, word);
  } else if (first_before == 0 && active != 0) {
    // The instance passed last is what comes back as the handle of Hdmi_HkiCollectionCallback.
    if (FwHki_CollectEnable(inst->context, word, kHdmiCollectMask, Hdmi_HkiCollectionCallback, inst) != HWL_OK) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Error registering callback\n", kName);
      return HWL_ERROR_CORE_DRIVER;
    }
  }
  return HWL_OK;
}

// Asks the kernel side for a fresh record, stores the reply through Hdmi_UpdateInfo and hands out
// a pointer to the shared record. The caller does not own it, and later messages rewrite it.
int HwlHdmi_InfoGet(HWL_HANDLE handle, uint32_t kind, void** record) {
  static const char kName[] = "HwlHdmi_InfoGet";
  HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  uint32_t type = 0;
  if (!type_of_kind(kind, &type)) return HWL_ERROR_BAD_PARAMETER;
  if (!record) return HWL_ERROR_NULL_POINTER;
  // Held over the whole exchange, so another call that takes this mutex can wait until the reply
  // comes or kHdmiInfoTimeoutMs runs out.
  VyrCoreMutexGuard lock(inst->mutex);
  if (!lock.held()) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiContext* hc = inst->shared;
  // Raw packets are not requested: the caller gets whatever the last unsolicited packet left in
  // the record.
  if (type != kInfoRawPacket) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "Sending Request for type %x\n", type);
    uint32_t reply[kHdmiInfoReplyWords] = {};
    uint32_t received = 0;
    int r =
        Hdmi_SendReceive(inst, HDMI_HKI_INFO_RQST, &type, 1, reply, kHdmiInfoReplyWords, kHdmiInfoTimeoutMs, &received);
    if (r != HWL_OK) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "HwlHdmi_InfoGet: failed (hki sendReceive failure) %x\n", r);
      return r;
    }
    // The number of words actually received is passed on, not the buffer size, so a reply shorter
    // than its form is refused instead of being filled up with the buffer's zeros.
    r = Hdmi_UpdateInfo(handle, reply, received);
    if (r != HWL_OK) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "Hdmi_UpdateInfo: failed %ld\n", static_cast<long>(r));
      return r;
    }
  }
  switch (kind) {
    case 1: *record = &hc->statusInfo; break;
    case 2:
    case 64: *record = &hc->videoInfo; break;
    case 4: *record = &hc->audioInfo; break;
    case 8: *record = &hc->auxInfo; break;
    // Only kind 128 gets here, because type_of_kind has refused the other values.
    default: *record = &hc->rawPacket; break;
  }
  return HWL_OK;
}

int HwlHdmi_InfoFilter(HWL_HANDLE handle, uint32_t filter_mask) {
  static const char kName[] = "HwlHdmi_InfoFilter";
  // Bits 0 to 7 are accepted; 0x100 is refused. The check comes before the handle is looked up, so
  // a bad mask with a bad handle reports the mask.
  if ((filter_mask & ~0xFFu) != 0) return HWL_ERROR_BAD_PARAMETER;
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(inst->mutex);
  if (!lock.held()) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex Lock Failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  return FwNotify_OnComponentInfoFilter();
}
