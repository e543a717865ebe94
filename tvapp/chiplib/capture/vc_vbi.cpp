// The VBI slicers' user side: switching each slicer on and off with its
// ring in video memory, reading the rings the kernel side fills, the line
// selections of the 625-line services, the caption search window, the GEM
// buffers and lines, and the six data callbacks.
#include <cstring>

#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_call.h"
#include "tvapp/chiplib/capture/vc_hki.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// The ring's header: write index, read index, flags word, two reserved words.
constexpr uint32_t kRingHeaderBytes = 16;
// The same header counted in words, because the capacity of a CC or XDS ring is kept in words with
// the header included.
constexpr uint32_t kCcHeaderWords = 4;
// The smallest CC or XDS ring that holds one entry.
constexpr uint32_t kCcSmallestRing = kRingHeaderBytes + 4;

// Turns an offset in video memory into an address through aperture 1 of the handle's chip. A
// missing aperture gives null instead of a small bogus pointer, and callers test for that.
uint8_t* ring_at(const VcCall& c, uint32_t offset) {
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(c.chip), 1));
  return base ? base + offset : nullptr;
}

// Volatile because the other side changes the indexes and flags while this code runs, so each
// access must really reach memory.
volatile uint32_t* word_at(uint8_t* ring, uint32_t byte) { return reinterpret_cast<volatile uint32_t*>(ring + byte); }

// Zeroed indexes mean an empty ring. Stale values from an earlier use of the memory would
// otherwise look like entries waiting to be read.
void clear_header(uint8_t* ring) {
  for (uint32_t b = 0; b < kRingHeaderBytes; b += 4) *word_at(ring, b) = 0;
}

// The 625-line services require a handle opened for VBI. The CC, XDS and GEM calls do not ask for
// this.
bool needs_vbi(const VcInstance* in) { return in->VbiOpen != 0; }

// With a count of 0 the message goes out in its form without payload and the pointer is dropped,
// so callers may pass null.
int send(const VcCall& c, uint32_t id, uint32_t count, const uint32_t* payload) {
  return FwHki_Send(c.context, count ? VcPayloadWord(c.unit, id, count) : VcMessageWord(c.unit, id),
                    count ? payload : nullptr);
}

// ---- Slicer switches --------------------------------------------------------------------------

int caption_slicer(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length, HwlVcRing VcUnitShare::* ring,
                   uint32_t id, const char* name) {
  // Shared by CC and XDS. Arguments are checked before the lock is taken, and only when enabling:
  // a disable ignores address and length.
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid handle\n", name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (enable) {
    if (!address) {
      Hwl_DebugPrint(HWL_VC, 3, "%s: Null pointer\n", name);
      return HWL_ERROR_NULL_POINTER;
    }
    // A ring shorter than its header and one entry has no entry to fill.
    if (length < kCcSmallestRing) {
      Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid parameter\n", name);
      return HWL_ERROR_BAD_PARAMETER;
    }
  }
  // This pair of flags is used wherever the unit's shared state is touched, while the callback
  // functions pass the opposite pair. The lock is held until return, so the message is sent while
  // the ring state still matches it.
  VcLocks locks(c.pd, true, false);
  HwlVcRing& r = c.us->*ring;
  uint32_t payload[3] = {0, 0, 0};
  if (enable) {
    // A nonzero capacity marks the ring as in use. It has to be switched off before it can be
    // moved or resized.
    if (r.Capacity) return kVcErrorFailed;
    uint8_t* at = ring_at(c, address);
    if (!at) return kVcErrorFailed;
    // Words, not entries, and the header counts too: a length of 64 gives 16, from which read_ring
    // takes 4 to get 12 entries.
    r.Capacity = length / 4;
    r.Offset = address;
    // Done before the message goes out, so the other side starts from an empty ring.
    clear_header(at);
    payload[0] = enable;
    payload[1] = address;
    // Bytes here, whereas entry_slicer sends the number of entries in this place.
    payload[2] = length;
  } else {
    // Capacity 0 makes the readers answer that there is no ring, and it allows the next enable.
    // The payload stays all zero.
    r.Capacity = 0;
    r.Offset = 0;
  }
  return send(c, id, 3, payload);
}

// What sets one entry ring apart from another, so that a single function can serve several
// slicers. The ring is a pointer to member, resolved against the share of the handle's unit at
// each call.
struct EntryRing {
  HwlVcRing VcUnitShare::* ring;
  uint32_t id;
  uint32_t entry_bytes;
  // In bytes, header included. It must not be below kRingHeaderBytes, or the unsigned subtraction
  // that yields the capacity would wrap to a huge number.
  uint32_t smallest;
  const char* name;
};

constexpr EntryRing kTeletext{&VcUnitShare::TeletextRing, VC_HKI_TELETEXT_SLICER_EN, sizeof(VcTeletextData), 112,
                              "HwlVc_TeletextSlicerEn"};
constexpr EntryRing kVps{&VcUnitShare::VpsRing, VC_HKI_VPS_SLICER_EN, sizeof(VcVpsData), 52, "HwlVc_VpsSlicerEn"};
constexpr EntryRing kWss{&VcUnitShare::WssRing, VC_HKI_WSS_SLICER_EN, sizeof(VcWssData), 26, "HwlVc_WssSlicerEn"};

// Teletext and VPS.
int entry_slicer(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length, const EntryRing& e) {
  // Unlike the caption slicers, these need a VBI handle. That is checked after the arguments, so a
  // null address or a short buffer is reported first.
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid handle\n", e.name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint32_t payload[3] = {0, 0, 0};
  if (enable) {
    if (!address) {
      Hwl_DebugPrint(HWL_VC, 3, "%s: Null pointer\n", e.name);
      return HWL_ERROR_NULL_POINTER;
    }
    if (length < e.smallest) {
      Hwl_DebugPrint(HWL_VC, 3, "%s: Buffer is too small\n", e.name);
      return HWL_ERROR_BAD_PARAMETER;
    }
  }
  if (!needs_vbi(c.in)) return HWL_VC_ERROR_INVALID_OPEN_MODE;
  VcLocks locks(c.pd, true, false);
  HwlVcRing& r = c.us->*e.ring;
  if (enable) {
    // As with captions, a running ring must be disabled before it gets a new place.
    if (r.Capacity) return kVcErrorFailed;
    uint8_t* at = ring_at(c, address);
    if (!at) return kVcErrorFailed;
    // Whole entries without the header. Division rounds down, so leftover bytes at the end of the
    // buffer stay unused.
    r.Capacity = (length - kRingHeaderBytes) / e.entry_bytes;
    r.Offset = address;
    clear_header(at);
    payload[0] = enable;
    payload[1] = address;
    // The other side gets the same entry count the reader uses, so both wrap their index at the
    // same place.
    payload[2] = r.Capacity;
  } else {
    r.Capacity = 0;
    r.Offset = 0;
  }
  return send(c, e.id, 3, payload);
}

// ---- Readers ----------------------------------------------------------------------------------

// Copies up to `count` entries of the ring into `records`: CC and XDS
// entries become VcCcData records (the entry read is cleared), the others
// are copied as they stand.
int read_ring(HWL_HANDLE handle, void* records, uint32_t count, uint16_t* read, HwlVcRing VcUnitShare::* ring,
              uint32_t entry_bytes, bool caption, bool vbi, const char* name) {
  // One reader for all five rings. It moves the read index in the shared header, so an entry is
  // handed out once.
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid handle\n", name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!records || !read) return HWL_ERROR_NULL_POINTER;
  if (vbi && !needs_vbi(c.in)) return HWL_VC_ERROR_INVALID_OPEN_MODE;
  VcLocks locks(c.pd, true, false);
  // Where the ring lies comes from the stored state and not from the caller, so the slicer has to
  // be enabled with a ring first.
  const HwlVcRing& r = c.us->*ring;
  if (!r.Capacity) return 6;
  uint8_t* at = ring_at(c, r.Offset);
  // Caption capacity includes the four header words and the others' does not. Using it unchanged
  // would run four entries past the end.
  const uint32_t entries = caption ? r.Capacity - kCcHeaderWords : r.Capacity;
  if (!at || !entries) return 6;
  // An index the kernel side wrote past the ring's end is taken modulo its
  // size: the entries between them are the ring's, never more.
  const uint32_t w = *word_at(at, 0) % entries;
  // Both indexes are brought into range before use, since they come from memory the other side can
  // write.
  uint32_t rd = *word_at(at, 4) % entries;
  // Equal indexes mean empty. The flags are left untouched here, so a loss noted on an empty ring
  // is reported by a later read that finds data.
  if (w == rd) {
    *read = 0;
    return HWL_OK;
  }
  int answer = HWL_OK;
  // The whole flags word is cleared once seen, but just bit 0 changes the answer. A loss is
  // therefore reported once.
  const uint32_t flags = *word_at(at, 8);
  if (flags) {
    *word_at(at, 8) = 0;
    // This is no reason to stop: the entries still in the ring are copied as well, so a caller has
    // to look at the records even with this answer.
    if (flags & 1u) answer = HWL_VC_ERROR_DATA_LOST;
  }
  auto* out = static_cast<uint8_t*>(records);
  uint32_t copied = 0;
  // Stops at the write index as sampled on entry, so entries arriving during the copy wait for the
  // next call. With 8 entries, read index 6 and write index 2, the slots read are 6, 7, 0 and 1.
  while (rd != w && copied < count) {
    uint8_t* entry = at + kRingHeaderBytes + rd * entry_bytes;
    if (caption) {
      const uint32_t e = *reinterpret_cast<volatile uint32_t*>(entry);
      VcCcData d{};
      d.Data = static_cast<uint16_t>(e & 0xFFFFu);
      d.FrameCount = static_cast<uint8_t>(e >> 24);
      d.Valid = 1;
      d.Line = static_cast<uint8_t>(e >> 16);
      std::memcpy(out + copied * sizeof d, &d, sizeof d);
      *reinterpret_cast<volatile uint32_t*>(entry) = 0;
    } else {
      // Copied byte for byte, so the record type and the ring entry must keep the same layout and
      // size.
      std::memcpy(out + copied * entry_bytes, entry, entry_bytes);
    }
    ++copied;
    // The new index is stored after the entry has been copied, one entry at a time. Storing it
    // earlier would offer the slot for refilling while it is still being read.
    rd = (rd + 1) % entries;
    *word_at(at, 4) = rd;
  }
  *read = static_cast<uint16_t>(copied);
  return answer;
}

// ---- Parameters of the 625-line services --------------------------------------------------------

int set_param(HWL_HANDLE handle, uint32_t type, uint32_t value, uint32_t id, bool two_fields, const char* name) {
  // The name argument is the complete console text here, line end included, and not just the
  // function name as in the slicers.
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!needs_vbi(c.in)) return HWL_VC_ERROR_INVALID_OPEN_MODE;
  // Types 0, 1 and 3 are accepted for every service; 4, 5 and 6 need two_fields, which Teletext
  // alone passes. Type 2 can be read but not set.
  const bool ok = type == 0 || type == 1 || type == 3 || (two_fields && (type == 4 || type == 5 || type == 6));
  if (!ok) return HWL_ERROR_BAD_PARAMETER;
  const uint32_t payload[2] = {type, value};
  return send(c, id, 2, payload);
}

int get_param(HWL_HANDLE handle, uint32_t type, uint32_t* value, uint32_t id, bool two_fields, const char* name) {
  // Asks the other side for the value instead of keeping a copy here, so the call waits for a
  // reply up to the timeout.
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!value) return HWL_ERROR_NULL_POINTER;
  if (!needs_vbi(c.in)) return HWL_VC_ERROR_INVALID_OPEN_MODE;
  // A different set from the one set_param takes: 2 and 3 for every service, and 6 as well for
  // Teletext.
  if (type != 2 && type != 3 && !(two_fields && type == 6)) return HWL_ERROR_BAD_PARAMETER;
  // The reply expected is this same message with a two-word payload.
  uint32_t reply_word = kHkdPayloadFlag | VcMessageWord(c.unit, id) | 2u;
  uint32_t reply[2] = {0, 0};
  const int r =
      FwHki_SendReceive(c.context, VcPayloadWord(c.unit, id, 1), &type, &reply_word, reply, kVcReplyTimeoutMs);
  // The value is the second reply word. On failure the caller's variable keeps what it had.
  if (r == HWL_OK) *value = reply[1];
  return r;
}

// ---- Data callbacks ---------------------------------------------------------------------------

constexpr VcCallbackService kCc{&VcInstance::CcCallback,
                                &VcInstance::CcCookie,
                                VC_HKI_CC_DATA,
                                VC_HKI_CC_CALLBACK_ENABLE,
                                VC_HKI_CC_CALLBACK_DISABLE,
                                Vc_CcTrampoline,
                                "HwlVc_ccCallbackEnable: Invalid handle\n",
                                "HwlVc_ccCallabckDisable: Invalid handle\n"};
// These tables differ from one another just in their members, message ids, trampoline and console
// text. The entries are positional, so a swapped pair of ids would still compile.
constexpr VcCallbackService kXds{&VcInstance::XdsCallback,
                                 &VcInstance::XdsCookie,
                                 VC_HKI_XDS_DATA,
                                 VC_HKI_XDS_CALLBACK_ENABLE,
                                 VC_HKI_XDS_CALLBACK_DISABLE,
                                 Vc_XdsTrampoline,
                                 "HwlVc_xdsCallbackEnable: Invalid handle\n",
                                 "HwlVc_xdsCallabckDisable: Invalid handle\n"};
constexpr VcCallbackService kGem{&VcInstance::GemCallback,
                                 &VcInstance::GemCookie,
                                 VC_HKI_GEM_DATA,
                                 VC_HKI_GEM_CALLBACK_ENABLE,
                                 VC_HKI_GEM_CALLBACK_DISABLE,
                                 Vc_GemTrampoline,
                                 "HwlVc_gemCallbackEnable: Invalid handle\n",
                                 "HwlVc_gemCallabckDisable: Invalid handle\n"};
constexpr VcCallbackService kTtx{&VcInstance::TeletextCallback,
                                 &VcInstance::TeletextCookie,
                                 VC_HKI_TELETEXT_DATA,
                                 VC_HKI_TELETEXT_CALLBACK_ENABLE,
                                 VC_HKI_TELETEXT_CALLBACK_DISABLE,
                                 Vc_TeletextTrampoline,
                                 "HwlVc_TeletextCallbackEnable : Invalid handle\n",
                                 "HwlVc_TeletextCallbackDisable : Invalid handle\n"};
constexpr VcCallbackService kVpsCb{&VcInstance::VpsCallback,
                                   &VcInstance::VpsCookie,
                                   VC_HKI_VPS_DATA,
                                   VC_HKI_VPS_CALLBACK_ENABLE,
                                   VC_HKI_VPS_CALLBACK_DISABLE,
                                   Vc_VpsTrampoline,
                                   "HwlVc_VpsCallbackEnable : Invalid handle\n",
                                   "HwlVc_VpsCallbackDisable : Invalid handle\n"};
constexpr VcCallbackService kWssCb{&VcInstance::WssCallback,
                                   &VcInstance::WssCookie,
                                   VC_HKI_WSS_DATA,
                                   VC_HKI_WSS_CALLBACK_ENABLE,
                                   VC_HKI_WSS_CALLBACK_DISABLE,
                                   Vc_WssTrampoline,
                                   "HwlVc_WssCallbackEnable : Invalid handle\n",
                                   "HwlVc_WssCallbackDisable: Invalid handle\n"};

// Registers one function per service and instance. The steps are store, collect, then ask the
// other side to send; a failure undoes the steps already taken.
int enable_callback(HWL_HANDLE handle, VcDataCallback function, void* cookie, const VcCallbackService& s) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", s.enable_name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!function) return HWL_ERROR_NULL_POINTER;
  VcLocks locks(c.pd, false, true);
  VcInstance* in = c.in;
  // A second registration is refused, not replaced. The caller has to disable the first one.
  if (in->*s.callback) return HWL_VC_ERROR_ALREADY_REGISTERED;
  const uint32_t key = VcNotifyKey(c.unit, s.notification);
  // Function and cookie are in place before collecting starts, so a notification that arrives at
  // once finds both.
  in->*s.callback = function;
  in->*s.cookie = cookie;
  // The key combines unit and notification, so the same service on another unit is collected
  // separately. The trampoline gets the instance as its context.
  const int r = FwHki_CollectEnable(c.context, key, kVcNotifyMask, s.trampoline, in);
  if (r != HWL_OK) {
    in->*s.callback = nullptr;
    in->*s.cookie = nullptr;
    return r;
  }
  const int sent = send(c, s.enable, 0, nullptr);
  // Without the enable message no data would come, so the registration is taken back and a later
  // attempt does not meet the already registered error.
  if (sent != HWL_OK) {
    in->*s.callback = nullptr;
    in->*s.cookie = nullptr;
    FwHki_CollectDisable(c.context, key);
  }
  return sent;
}

// Works in the order collecting, message, stored pointers. The pointers are cleared last, after
// both steps have succeeded, so a failed disable leaves the callback marked as registered.
int disable_callback(HWL_HANDLE handle, const VcCallbackService& s) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s", s.disable_name);
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, false, true);
  VcInstance* in = c.in;
  // Disabling what is not registered succeeds without sending a message.
  if (!(in->*s.callback)) return HWL_OK;
  const int r = FwHki_CollectDisable(c.context, VcNotifyKey(c.unit, s.notification));
  if (r != HWL_OK) return r;
  uint32_t length = 0;
  // Sent with a reply awaited, where the enable just sends: the other side has answered before the
  // function and cookie are dropped.
  const int sent = VcHki_SendReceive(c.context, c.unit, s.disable, &length, nullptr);
  if (sent != HWL_OK) return sent;
  in->*s.callback = nullptr;
  in->*s.cookie = nullptr;
  return HWL_OK;
}

}  // namespace

// ---- Slicers ----------------------------------------------------------------------------------

int HwlVc_ccSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length) {
  // Length is in bytes and must be at least 20, the header and one caption word. The address is an
  // offset in video memory.
  return caption_slicer(handle, enable, address, length, &VcUnitShare::CcRing, VC_HKI_CC_SLICER_EN, "HwlVc_ccSlicerEn");
}

int HwlVc_xdsSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length) {
  return caption_slicer(handle, enable, address, length, &VcUnitShare::XdsRing, VC_HKI_XDS_SLICER_EN,
                        "HwlVc_xdsSlicerEn");
}

// Needs at least 112 bytes to enable, and a handle opened for VBI.
int HwlVc_TeletextSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length) {
  return entry_slicer(handle, enable, address, length, kTeletext);
}

int HwlVc_VpsSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length) {
  return entry_slicer(handle, enable, address, length, kVps);
}

// Written out separately because WSS may also be enabled without a ring, with address and length
// both 0. entry_slicer would refuse that as a null pointer.
int HwlVc_WssSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_WssSlicerEn: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Checked before the arguments, so a handle without VBI gets this answer even when the buffer is
  // wrong too.
  if (!needs_vbi(c.in)) return HWL_VC_ERROR_INVALID_OPEN_MODE;
  VcLocks locks(c.pd, true, false);
  HwlVcRing& r = c.us->WssRing;
  uint32_t payload[3] = {0, 0, 0};
  if (enable) {
    if (address && length < kWss.smallest) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_WssSlicerEn: Buffer is too small\n");
      return HWL_ERROR_BAD_PARAMETER;
    }
    // Applies just when a new ring is given. Enabling without one is allowed while a ring is set.
    if (address && r.Capacity) return kVcErrorFailed;
    // A length without an address is taken as a forgotten pointer and not as a request to run
    // without a ring.
    if (!address && length) {
      Hwl_DebugPrint(HWL_VC, 3, "HwlVc_WssSlicerEn: Null pointer\n");
      return HWL_ERROR_NULL_POINTER;
    }
    payload[0] = enable;
    if (address) {
      uint8_t* at = ring_at(c, address);
      if (!at) return kVcErrorFailed;
      r.Capacity = (length - kRingHeaderBytes) / kWss.entry_bytes;
      r.Offset = address;
      clear_header(at);
      payload[1] = address;
      payload[2] = r.Capacity;
    } else {
      // Running without a ring drops one that was set before. The slicer is enabled with offset
      // and count 0, and HwlVc_GetWssData then answers 6.
      r.Capacity = 0;
      r.Offset = 0;
    }
  } else {
    r.Capacity = 0;
    r.Offset = 0;
  }
  return send(c, VC_HKI_WSS_SLICER_EN, 3, payload);
}

// The caller's array needs room for count records of VcCcData, which are built from ring entries
// of 4 bytes. Zero records with HWL_OK means that nothing was waiting.
int HwlVc_GetCCData(HWL_HANDLE handle, VcCcData* records, uint32_t count, uint16_t* read) {
  return read_ring(handle, records, count, read, &VcUnitShare::CcRing, 4, true, false, "HwlVc_GetCCData");
}

int HwlVc_GetXDSData(HWL_HANDLE handle, VcCcData* records, uint32_t count, uint16_t* read) {
  return read_ring(handle, records, count, read, &VcUnitShare::XdsRing, 4, true, false, "HwlVc_GetXDSData");
}

// Ring entries are VcTeletextData as they stand, so count is limited by the array alone and no
// conversion takes place. Needs a VBI handle.
int HwlVc_GetTeletextData(HWL_HANDLE handle, VcTeletextData* records, uint32_t count, uint16_t* read) {
  return read_ring(handle, records, count, read, &VcUnitShare::TeletextRing, sizeof(VcTeletextData), false, true,
                   "HwlVc_GetTeletextData");
}

int HwlVc_GetVpsData(HWL_HANDLE handle, VcVpsData* records, uint32_t count, uint16_t* read) {
  return read_ring(handle, records, count, read, &VcUnitShare::VpsRing, sizeof(VcVpsData), false, true,
                   "HwlVc_GetVpsData");
}

int HwlVc_GetWssData(HWL_HANDLE handle, VcWssData* records, uint32_t count, uint16_t* read) {
  return read_ring(handle, records, count, read, &VcUnitShare::WssRing, sizeof(VcWssData), false, true,
                   "HwlVc_GetWssData");
}

// The true argument admits types 4, 5 and 6, which the VPS and WSS calls below refuse.
int HwlVc_TeletextSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value) {
  return set_param(handle, type, value, VC_HKI_TELETEXT_SET_PARAM, true, "HwlVc_TeletextSetParam: Invalid handle\n");
}
int HwlVc_TeletextGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value) {
  return get_param(handle, type, value, VC_HKI_TELETEXT_GET_PARAM, true, "HwlVc_TeletextGetParam : Invalid handle\n");
}
int HwlVc_VpsSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value) {
  return set_param(handle, type, value, VC_HKI_VPS_SET_PARAM, false, "HwlVc_VpsSetParam: Invalid handle\n");
}
int HwlVc_VpsGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value) {
  return get_param(handle, type, value, VC_HKI_VPS_GET_PARAM, false, "HwlVc_VpsGetParam: Invalid handle\n");
}
int HwlVc_WssSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value) {
  return set_param(handle, type, value, VC_HKI_WSS_SET_PARAM, false, "HwlVc_WssSetParam : Invalid handle\n");
}
int HwlVc_WssGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value) {
  return get_param(handle, type, value, VC_HKI_WSS_GET_PARAM, false, "HwlVc_WssGetParam : Invalid handle\n");
}

// ---- Caption search window ------------------------------------------------------------------------

int HwlVc_SetCcXdsWindow(HWL_HANDLE handle, HwlVcWindow window) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetCcXdsRefLine: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, true, false);
  // Stored before sending, so HwlVc_GetCcXdsWindow returns the window last asked for, whatever the
  // send answers.
  c.us->CcXdsWindow = window;
  const uint32_t payload[2] = {window.FirstLine, window.LineCount};
  return send(c, VC_HKI_SET_CC_XDS_WINDOW, 2, payload);
}

// Answers from the stored copy and exchanges no message.
int HwlVc_GetCcXdsWindow(HWL_HANDLE handle, HwlVcWindow* window) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!window) return HWL_ERROR_NULL_POINTER;
  *window = c.us->CcXdsWindow;
  return HWL_OK;
}

// ---- GEM ----------------------------------------------------------------------------------------

int HwlVc_SetGemBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetGemBuffers: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Null pointer\n", "HwlVc_SetGemBuffers");
    return HWL_ERROR_NULL_POINTER;
  }
  if (count < 2 || count > 8) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Gem Number of buffers error\n", "HwlVc_SetGemBuffers");
    return kVcErrorFailed;
  }
  VcLocks locks(c.pd, true, false);
  // Clearing first keeps addresses of a longer earlier list from remaining behind a shorter one.
  std::memset(c.us->GemBuffers, 0, sizeof c.us->GemBuffers);
  std::memcpy(c.us->GemBuffers, addresses, count * sizeof(uint32_t));
  c.us->GemBufferCount = count;
  // Count, enable, then eight address slots. Three buffers give {3, 0, a, b, c, 0, 0, 0, 0, 0}.
  uint32_t payload[10] = {count, 0};
  std::memcpy(payload + 2, c.us->GemBuffers, sizeof c.us->GemBuffers);
  return send(c, VC_HKI_SET_GEM_BUFFERS, 10, payload);
}

// The count is output only, so the caller's array must have room for eight addresses whatever it
// holds on entry.
int HwlVc_GetGemBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Invalid handle\r\n", "HwlVc_GetGemBuffers");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!addresses) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Null pBufferArray pointer\n", "HwlVc_GetGemBuffers");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!count) {
    Hwl_DebugPrint(HWL_VC, 3, "%s: Null pNumBuffers pointer\n", "HwlVc_GetGemBuffers");
    return HWL_ERROR_NULL_POINTER;
  }
  VcLocks locks(c.pd, true, false);
  // Capped at eight so that a stored count out of range cannot carry the copy beyond the table.
  const uint32_t n = c.us->GemBufferCount <= 8 ? c.us->GemBufferCount : 8;
  *count = n;
  std::memcpy(addresses, c.us->GemBuffers, n * sizeof(uint32_t));
  return HWL_OK;
}

// The message has no form for the switch alone, so the stored count and addresses go along each
// time. The buffers should therefore be set before enabling.
int HwlVc_gemSlicerEn(HWL_HANDLE handle, uint32_t enable) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_gemSlicerEn: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, true, false);
  uint32_t payload[10] = {c.us->GemBufferCount, enable};
  std::memcpy(payload + 2, c.us->GemBuffers, sizeof c.us->GemBuffers);
  return send(c, VC_HKI_SET_GEM_BUFFERS, 10, payload);
}

// The short form of the buffer message: count 0, the switch and no addresses. Nothing stored is
// read or changed, so no lock is taken.
int HwlVc_gemLineSlicerEn(HWL_HANDLE handle, uint32_t enable) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_gemSlicerEn: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  const uint32_t payload[2] = {0, enable};
  return send(c, VC_HKI_SET_GEM_BUFFERS, 2, payload);
}

namespace {

// The field (0 first, 1 second) and the line within it of a caller's line number.
void gem_field(uint32_t line, uint32_t* field, uint32_t* within) {
  *field = line > 263 ? 1 : 0;
  *within = line > 263 ? line - 263 : line;
}

}  // namespace

int HwlVc_SetGemLine(HWL_HANDLE handle, uint32_t line, uint32_t type, uint32_t enable) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_SetGemLine: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  uint32_t field, within;
  gem_field(line, &field, &within);
  if (within < 10 || within > 25 || enable > 1 || (type == 1 && within != 21) ||
      (enable == 1 && type != 1 && type != 2)) {
    return HWL_ERROR_BAD_PARAMETER;
  }
  VcLocks locks(c.pd, true, false);
  uint8_t& count = c.us->GemLineCount[field];
  HwlVcGemLine& entry = c.us->GemLines[field * 16 + within - 10];
  // With no line enabled in this field there is nothing to switch off, and that is treated as a
  // caller's mistake.
  if (!enable && count == 0) return HWL_ERROR_BAD_PARAMETER;
  bool due = false;
  if (enable) {
    // The limit of five counts for each field separately, so both fields together can have ten
    // lines.
    if (count >= 5) return HWL_ERROR_OUT_OF_RESOURCE;
    // Enabling a line twice must not count it twice. With the same type it also sends nothing.
    if (!entry.Enabled) {
      ++count;
      due = true;
    }
  } else if (entry.Enabled) {
    --count;
    due = true;
  }
  if (entry.Type != type) {
    const uint32_t removal[4] = {within, 0, field, type};
    const int r = send(c, VC_HKI_SET_GEM_LINE, 4, removal);
    if (r != HWL_OK) return r;
    due = true;
  }
  entry.Enabled = enable;
  entry.Line = within;
  entry.Type = type;
  if (due) {
    const uint32_t payload[4] = {within, enable, field, type};
    const int r = send(c, VC_HKI_SET_GEM_LINE, 4, payload);
    if (r != HWL_OK) {
      entry.Enabled = 0;
      return r;
    }
  }
  return HWL_OK;
}

// A message of four zeros asks for removal of all lines. The table and both counts are cleared
// after it has been accepted, so a failure leaves them as they were.
int HwlVc_ClearGemLine(HWL_HANDLE handle) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_ClearGemLine: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  VcLocks locks(c.pd, true, false);
  const uint32_t payload[4] = {0, 0, 0, 0};
  const int r = send(c, VC_HKI_SET_GEM_LINE, 4, payload);
  if (r != HWL_OK) return r;
  c.us->GemLineCount[0] = 0;
  c.us->GemLineCount[1] = 0;
  std::memset(c.us->GemLines, 0, sizeof c.us->GemLines);
  return HWL_OK;
}

// The caller puts the line number in line->Line, and type and enable state come back in the same
// structure. They are read from the table, without a message.
int HwlVc_GetGemLine(HWL_HANDLE handle, VcGemLine* line) {
  VcCall c;
  if (!Vc_Enter(handle, &c)) {
    Hwl_DebugPrint(HWL_VC, 3, "HwlVc_GetGemLine: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (!line) return HWL_ERROR_NULL_POINTER;
  const uint32_t n = line->Line;
  // The second range is the first one shifted by 263, so 273 reads slot 16 and 288 slot 31.
  // Checking here keeps the index inside the table.
  if (!((n >= 10 && n <= 25) || (n >= 273 && n <= 288))) return HWL_ERROR_BAD_PARAMETER;
  uint32_t field, within;
  gem_field(n, &field, &within);
  VcLocks locks(c.pd, true, false);
  const HwlVcGemLine& entry = c.us->GemLines[field * 16 + within - 10];
  line->Type = entry.Type;
  line->Enabled = entry.Enabled;
  return HWL_OK;
}

// ---- Data callbacks ---------------------------------------------------------------------------

int HwlVc_ccCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) { return enable_callback(h, f, cookie, kCc); }
int HwlVc_ccCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kCc); }
int HwlVc_xdsCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) {
  return enable_callback(h, f, cookie, kXds);
}
int HwlVc_xdsCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kXds); }
int HwlVc_gemCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) {
  return enable_callback(h, f, cookie, kGem);
}
int HwlVc_gemCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kGem); }
// The VBI open mode is not checked for callbacks, unlike in the Teletext slicer, reader and
// parameter calls.
int HwlVc_TeletextCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) {
  return enable_callback(h, f, cookie, kTtx);
}
int HwlVc_TeletextCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kTtx); }
int HwlVc_VpsCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) {
  return enable_callback(h, f, cookie, kVpsCb);
}
int HwlVc_VpsCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kVpsCb); }
int HwlVc_WssCallbackEnable(HWL_HANDLE h, VcDataCallback f, void* cookie) {
  return enable_callback(h, f, cookie, kWssCb);
}
// As with the other disables, calling it with nothing registered returns HWL_OK.
int HwlVc_WssCallbackDisable(HWL_HANDLE h) { return disable_callback(h, kWssCb); }
