// Video decoder instances: names and groups, open and close across the
// processes of a chip, the stream type and decode options, the overlay,
// stream-interface and clock connections, the power notifier.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"

namespace {

// Both tables are indexed by group, which is the instance number divided by four.
constexpr uint32_t kGroupPowerMask[2] = {0x4000, 0x8000};
constexpr uint32_t kGroupSaveRestore[2] = {0x0001, 0x0203};
constexpr uint32_t kErrorControlDefault = 0x160004F2;
constexpr uint32_t kMutePFramesDefault = 15;
// Report opcodes whose collections a process's last close removes.
constexpr uint32_t kClosedCollections[] = {
    VDC_SEQHDR_REPORT,       VDC_PICTURE_CRC_REPORT, VDC_SYNC_REPORT,  VDC_LOCK_FRAME_REPLY,
    VDC_DECODE_ERROR_REPORT, VDC_FATAL_ERROR_REPORT, VDC_FRAME_REPORT, VDC_STEP_DONE_REPORT,
};
// Index of the user-data and extension-data callbacks in the handle.
constexpr uint32_t kUserDataSlot = 0;
constexpr uint32_t kExtensionSlot = 1;

// Names a collection by instance and opcode alone, with a zero argument and no payload.
uint32_t collection_word(uint32_t instance, uint32_t opcode) { return VdcMessageWord(instance, opcode, 0, false); }

// Looks at the four instances of the group, 4 to 7 for group 1. The counts sit in the chip block,
// so opens by other processes count too.
bool group_idle(const HwlVdcChipBlock& b, uint32_t group) {
  for (uint32_t i = 4 * group; i < 4 * group + 4; ++i) {
    if (b.instance[i].open_count) return false;
  }
  return true;
}

}  // namespace

// ---- Shared helpers ------------------------------------------------------------------------------

int Vdc_Check(HWL_HANDLE handle, VdcRecords* out) {
  auto* h = static_cast<HwlVdcHandle*>(handle);
  // The range is tested before the number is used as an index. A fully closed handle holds
  // instance -1 and fails here.
  if (!h || h->instance < 0 || h->instance >= static_cast<int32_t>(kVdcInstances)) return HWL_ERROR_INVALID_HANDLE;
  const auto n = static_cast<uint32_t>(h->instance);
  // The type word depends on the instance number, so a handle whose two fields disagree is
  // refused. Power is not checked and no lock is taken; callers do both where they need them.
  if (h->type_word != VdcTypeWord(n) || !h->context || !h->context->frame) return HWL_ERROR_INVALID_HANDLE;
  HwlVdcChipBlock* b = Vdc_ChipBlock(h->context->frame);
  *out = {h->context, h, b, &b->instance[n], n, n >> 2};
  return HWL_OK;
}

int Vdc_Lock(HwlProcessContext* context, VyrCoreMutexGuard* lock) {
  // The mutex id is kept in the process context and made on first use; zero means that it could
  // not be made. The guard belongs to the caller, so the lock lasts for the caller's scope.
  const uint32_t id = VyrCore_MutexMadeOnce(&context->vdc.mutex_id, kVdcMutexKey);
  if (!id) return HWL_ERROR_OUT_OF_RESOURCE;
  return lock->take(id) != 0 ? HWL_ERROR_CORE_DRIVER : HWL_OK;
}

int Vdc_Send(const VdcRecords& r, uint32_t opcode, uint32_t inline_arg) {
  // The argument travels inside the message word itself, so there is no payload.
  return FwHki_Send(r.context, VdcMessageWord(r.number, opcode, inline_arg, false), nullptr);
}

int Vdc_SendWords(const VdcRecords& r, uint32_t opcode, const uint32_t* words, uint32_t count) {
  // With a payload, the argument field carries the word count instead, and the array must hold
  // that many words.
  return FwHki_Send(r.context, VdcMessageWord(r.number, opcode, count, true), words);
}

int Vdc_SendReceive(const VdcRecords& r, uint32_t opcode, uint32_t inline_arg, uint32_t* reply, uint32_t reply_words,
                    int32_t timeout_ms) {
  // The expected answer repeats the instance and opcode and states its length. With zero reply
  // words the call still waits for an answer but needs no buffer, which is how HwlVdc_Stop uses
  // it.
  uint32_t reply_word = VdcMessageWord(r.number, opcode, reply_words, reply_words != 0);
  return FwHki_SendReceive(r.context, VdcMessageWord(r.number, opcode, inline_arg, false), nullptr, &reply_word,
                           reply_words ? reply : nullptr, timeout_ms);
}

// ---- Open and close ------------------------------------------------------------------------------

int HwlVdc_Open(HWL_HANDLE* out, HwlProcessContext* chip, uint32_t name, uint32_t mode, int* exists) {
  if (!out || !exists) return HWL_ERROR_NULL_POINTER;
  if (!Hwl_ContextValid(chip) || !chip->frame) return HWL_ERROR_INVALID_HANDLE;
  if (name > HWL_VDC_OBSERVER_1) return HWL_VDC_ERROR_INVALID_NAME;
  const bool observer = name >= HWL_VDC_OBSERVER_0;
  // An observer name opens the first instance of its group, 0 or 4; the other names are instance
  // numbers themselves.
  const uint32_t n = name == HWL_VDC_OBSERVER_0 ? 0 : name == HWL_VDC_OBSERVER_1 ? 4 : name;
  const uint32_t group = n >> 2;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(chip, &lock)) return locked;
  HwlVdcChipBlock* b = Vdc_ChipBlock(chip->frame);
  HwlVdcInstance* in = &b->instance[n];
  HwlVdcHandle* h = &chip->vdc.handle[n];
  // An observer needs a group that is idle or already in observer use, and an ordinary name needs
  // a group without an observer. The two kinds therefore never share a group.
  if (observer ? !b->observer[group] && !group_idle(*b, group) : b->observer[group] != 0)
    return HWL_VDC_ERROR_OBSERVER_CONFLICT;
  VdcRecords r{chip, h, b, in, n, group};
  if (!b->initialised[group]) {
    VyrCore_PmSetBlockPower(chip->frame->chip, 0, kGroupPowerMask[group], 0);
    b->powered[group] = 1;
    // The initialise message goes to the first instance of the group whichever one is being
    // opened: opening 6 sends it to 4.
    VdcRecords first{chip, h, b, &b->instance[4 * group], 4 * group, group};
    const uint32_t save_restore = kGroupSaveRestore[group];
    if (const int s = Vdc_SendWords(first, VDC_INITIALIZE, &save_restore, 1); s != 0) return s;
    // Set only after the message was sent successfully, so a failed attempt is repeated by the
    // next open.
    b->initialised[group] = 1;
  }
  if (in->open_count) {
    // Both the first opener and this one must ask for sharing. The instance record is then kept as
    // it is, with its connections and decoding state.
    if (in->sharing_mode != HWL_MODE_SHARED || mode != HWL_MODE_SHARED) return HWL_ERROR_NOT_SHARED;
    *exists = 1;
  } else {
    // The first open starts from a cleared record, so no count, flag or connection survives from
    // an earlier use. Fields whose resting value is not zero are set right after.
    std::memset(in, 0, sizeof *in);
    in->si_element = -1;
    in->frame = kVdcNoFrame;
    in->sharing_mode = mode;
    in->chip = chip->frame->chip;
    in->chip_word = chip->frame->device_id & 0xFFFF;
    in->instance = n;
    *exists = 0;
  }
  // A process has one handle record per instance, so a second open in the same process returns the
  // same pointer. The fields are written each time because the last close wipes them.
  h->context = chip;
  h->type_word = VdcTypeWord(n);
  h->instance = static_cast<int32_t>(n);
  // Only the first opener sends the defaults; a later sharer would otherwise reset a decoder that
  // is already in use.
  if (!*exists) {
    const uint32_t zeros[3] = {0, 0, 0};
    const uint32_t all_frames = HWL_VDC_ALL_FRAMES, error_control = kErrorControlDefault, mute = kMutePFramesDefault,
                   zero = 0;
    Vdc_Send(r, VDC_OPEN);
    Vdc_SendWords(r, VDC_SET_USER_DATA_PARAMS, zeros, 3);
    Vdc_SendWords(r, VDC_SET_EXTENSION_DATA_PARAMS, zeros, 3);
    Vdc_Send(r, VDC_SET_SPEED_FAST, 0);
    Vdc_SendWords(r, VDC_SELECT_FRAMES, &all_frames, 1);
    Vdc_Send(r, VDC_SET_SYNCH, 1);
    for (uint32_t op : {VDC_SYNC_REPORTS_OFF, VDC_SEQHDR_REPORTS_OFF, VDC_ERROR_REPORTS_OFF, VDC_FRAME_REPORTS_OFF})
      Vdc_Send(r, op);
    Vdc_SendWords(r, VDC_SET_DECODE_ERROR_CNTRL, &error_control, 1);
    Vdc_SendWords(r, VDC_MUTE_P_FRAMES, &mute, 1);
    for (uint32_t op : {VDC_FORCE_SEARCH_SH, VDC_BYPASS_MPEG1_FIX, VDC_RESERVE_FOURTH_BUFFER, VDC_IGNORE_ERRORS})
      Vdc_Send(r, op, 0);
    Vdc_SendWords(r, VDC_SHIFT_STC, &zero, 1);
  }
  h->user_data_enabled = 0;
  h->extension_enabled = 0;
  in->active = 1;
  // The low 24 bits repeat the value given to the reservation below, and HwlVdc_Close masks them
  // out to free it. Name 2 on instance 2 gives 0x15020002, freed as 0x020002.
  in->resource = 0x15000000u | name << 16 | n;
  if (VyrCore_HwResourceAlloc(chip->frame->chip, HWL_VDC, HWL_VDC, name << 16 | n) != 0) return HWL_ERROR_CORE_DRIVER;
  // Both counts rise only once the reservation has succeeded. The instance count covers the
  // openers in all processes, the handle count those in this one.
  ++in->open_count;
  ++h->open_count;
  b->observer[group] = observer ? 1 : 0;
  *out = h;
  return HWL_OK;
}

int HwlVdc_Close(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // While an observer holds the group, only the group's first instance can be closed.
  if (r.block->observer[r.group] && r.number != 4 * r.group) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  HwlVdcInstance* in = r.instance;
  HwlVdcHandle* h = r.handle;
  if (!h->open_count || !in->open_count) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  // The last close is refused until the overlays and the stream interface are disconnected;
  // earlier closes of a shared instance are not held back by them.
  if (in->open_count == 1 && (in->overlays || in->si_connected)) return HWL_ERROR_STILL_CONNECTED;
  const uint32_t resource = in->resource;
  const uint32_t chip = in->chip;
  if (--h->open_count == 0) {
    // The handle is made invalid first, so the messages below take the instance number from the
    // checked records and not from the handle.
    h->instance = -1;
    h->type_word = 0;
    if (h->user_data_enabled) {
      h->user_data_enabled = 0;
      // The host stops collecting before the firmware is told to stop reporting. The collection is
      // removed only if a callback was set.
      if (h->callback[kUserDataSlot]) FwHki_CollectDisable(r.context, collection_word(r.number, VDC_USER_DATA_REPORT));
      Vdc_Send(r, VDC_USER_DATA_ENABLE, 0);
    }
    if (h->extension_enabled) {
      h->extension_enabled = 0;
      if (h->callback[kExtensionSlot])
        FwHki_CollectDisable(r.context, collection_word(r.number, VDC_EXTENSION_DATA_REPORT));
      const uint32_t zero = 0;
      Vdc_SendWords(r, VDC_EXTENSION_DATA_ENABLE, &zero, 1);
    }
    for (uint32_t op : kClosedCollections) FwHki_CollectDisable(r.context, collection_word(r.number, op));
  }
  // The kernel's clean-up of the reservation lowers the instance's open
  // count.
  if (VyrCore_HwResourceFree(chip, HWL_VDC, HWL_VDC, resource & 0xFFFFFF) != 0) return HWL_ERROR_CORE_DRIVER;
  // This reads the count as the release above left it. Power goes off only when none of the
  // group's four instances is open, since they share one power block.
  if (in->open_count == 0) {
    in->active = 0;
    if (group_idle(*r.block, r.group)) {
      VyrCore_PmSetBlockPower(chip, 1, kGroupPowerMask[r.group], 0);
      r.block->powered[r.group] = 0;
    }
  }
  return HWL_OK;
}

int Vdc_GroupShutdown(HwlProcessContext* chip, uint32_t group) {
  if (!Hwl_ContextValid(chip) || !chip->frame) return HWL_ERROR_INVALID_HANDLE;
  if (group > 1) return HWL_VDC_ERROR_INVALID_NAME;
  // Works without an open handle: the message is addressed to the group's first instance, 4 for
  // group 1.
  return FwHki_Send(chip, VdcMessageWord(4 * group, VDC_DISABLE_INTERRUPTS, 0, false), nullptr);
}

// ---- Stream type and decode options ------------------------------------------------------------

int HwlVdc_SetStreamType(HWL_HANDLE handle, uint32_t stream_type) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // The lowest bit is ignored, so each stream type and the value one above it choose the same
  // parser setting.
  switch (stream_type & ~1u) {
    case HWL_VDC_STREAM_PES: return Vdc_Send(r, VDC_ENABLE_PES_PARSER);
    case HWL_VDC_STREAM_ES: return Vdc_Send(r, VDC_DISABLE_PES_PARSER);
    default: return 4;
  }
}

int HwlVdc_SetDecodeOption(HWL_HANDLE handle, uint32_t option, uint32_t value) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  switch (option) {
    // Accepted without sending anything to the decoder.
    case 1: return HWL_OK;
    case HWL_VDC_DECODE_BEHIND_SCAN: return Vdc_Send(r, VDC_DECODE_BEHIND_SCAN, value);
    case HWL_VDC_ERROR_CONCEALMENT: return Vdc_SendWords(r, VDC_SET_DECODE_ERROR_CNTRL, &value, 1);
    case HWL_VDC_MUTE_P_FRAMES:
      // Values 0 to 100 are accepted, and 255 as the one exception above them.
      if (value != 255 && value > 100) return HWL_ERROR_BAD_PARAMETER;
      return Vdc_SendWords(r, VDC_MUTE_P_FRAMES, &value, 1);
    case HWL_VDC_FORCE_SEARCH_SH: return Vdc_Send(r, VDC_FORCE_SEARCH_SH, value);
    case HWL_VDC_RESERVE_FOURTH_BUFFER: return Vdc_Send(r, VDC_RESERVE_FOURTH_BUFFER, value);
    case HWL_VDC_BYPASS_MPEG1_FIX: return Vdc_Send(r, VDC_BYPASS_MPEG1_FIX, value);
    case HWL_VDC_DECIMATED_STREAM: return Vdc_Send(r, VDC_DECIMATED_STREAM, value);
    case HWL_VDC_SHIFT_STC: return Vdc_SendWords(r, VDC_SHIFT_STC, &value, 1);
    case HWL_VDC_IGNORE_ERRORS: return Vdc_Send(r, VDC_IGNORE_ERRORS, value);
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

// ---- Overlays ------------------------------------------------------------------------------------

int HwlVdc_Connect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (party_type != HWL_OVL) return HWL_ERROR_BAD_ARGUMENT;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  // An instance feeds at most two overlays. The count changes only after the overlay side has
  // agreed, and the lock is held across both steps so they stay in line.
  if (r.instance->overlays >= 2) return HWL_VDC_ERROR_CONNECTION_LIMIT;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  const int s = Ovl_Connect(overlay, HWL_VDC, handle, r.number);
  if (s == 0) ++r.instance->overlays;
  return s;
}

int HwlVdc_Disconnect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE overlay) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (party_type != HWL_OVL) return HWL_ERROR_BAD_ARGUMENT;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  // While decoding, one of two overlays may be removed but not the last, since HwlVdc_Start
  // requires at least one.
  if (r.instance->decoding && r.instance->overlays < 2) return HWL_VDC_ERROR_DECODING;
  if (!r.instance->overlays) return HWL_ERROR_NOT_CONNECTED;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  const int s = Ovl_Disconnect(overlay, HWL_VDC, handle);
  if (s == 0) --r.instance->overlays;
  return s;
}

int HwlVdc_Reconnect(HWL_HANDLE handle, uint32_t party_type, HWL_HANDLE from_overlay, HWL_HANDLE to_overlay) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (party_type != HWL_OVL) return HWL_ERROR_BAD_ARGUMENT;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!r.instance->overlays) return HWL_ERROR_NOT_CONNECTED;
  if (const int s = Ovl_Disconnect(from_overlay, HWL_VDC, handle); s != 0) return s;
  const int s = Ovl_Connect(to_overlay, HWL_VDC, handle, r.number);
  // A successful swap leaves the count alone. If the new connection fails the old one is already
  // gone, so the count drops by one.
  if (s != 0) --r.instance->overlays;
  return s;
}

// ---- Stream interface and clock ---------------------------------------------------------------------

int Vdc_Connect(HWL_HANDLE handle, uint32_t element_index) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (element_index >= 128) return HWL_ERROR_BAD_PARAMETER;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  // Only one stream interface can be attached at a time; another needs Vdc_Disconnect first.
  // HwlVdc_Start refuses to run until this flag is set.
  if (r.instance->si_connected) return HWL_VDC_ERROR_CONNECTION_LIMIT;
  const int s = Vdc_SendWords(r, VDC_CONNECT_SI, &element_index, 1);
  if (s == 0) {
    r.instance->si_element = static_cast<int32_t>(element_index);
    r.instance->si_connected = 1;
  }
  return s;
}

int Vdc_Disconnect(HWL_HANDLE handle) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  if (!r.instance->si_connected) return HWL_ERROR_NOT_CONNECTED;
  // Decoding must be stopped before its input is removed. The whole teardown order is stop,
  // disconnect, then close.
  if (r.instance->decoding) return HWL_VDC_ERROR_DECODING;
  const int s = Vdc_Send(r, VDC_DISCONNECT_SI);
  if (s == 0) {
    r.instance->si_element = -1;
    r.instance->si_connected = 0;
  }
  return s;
}

int Vdc_AssignStc(HWL_HANDLE handle, uint32_t a, uint32_t b) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // Each value keeps only its low four bits: 2 and 1 give 0x20001, while 17 would be sent as 1.
  const uint32_t word = (a & 0xF) << 16 | (b & 0xF);
  return Vdc_SendWords(r, VDC_ASSIGN_STC, &word, 1);
}

// ---- Power and name -----------------------------------------------------------------------------

int Vdc_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t mask = kGroupPowerMask[r.group];
  if (event == 1) {
    r.instance->active = 0;
    // The group stays powered while another open instance is active. With 5 and 6 open, event 1
    // for 5 changes nothing yet, and event 1 for 6 then turns the group off.
    for (uint32_t i = 4 * r.group; i < 4 * r.group + 4; ++i) {
      if (i != r.number && r.block->instance[i].open_count && r.block->instance[i].active) return HWL_OK;
    }
    if (r.block->powered[r.group]) {
      // The flag is cleared before the power is removed, so the group is not marked as powered
      // while it goes down.
      r.block->powered[r.group] = 0;
      VyrCore_PmSetBlockPower(r.instance->chip, 1, mask, 0);
    }
    return HWL_OK;
  }
  if (event == 2) {
    r.instance->active = 1;
    // The first instance to wake turns the group on; the others find the flag set and only mark
    // themselves active.
    if (!r.block->powered[r.group]) {
      r.block->powered[r.group] = 1;
      VyrCore_PmSetBlockPower(r.instance->chip, 0, mask, 0);
    }
    return HWL_OK;
  }
  return HWL_ERROR_BAD_ARGUMENT;
}

int HwlVdc_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (!name) return HWL_ERROR_NULL_POINTER;
  // The name comes from the position within the group, not from the name used to open. Instance 5
  // gives 1, instances 2, 3, 6 and 7 give 2, and an observer reads as 0.
  const uint32_t v = r.number & 3;
  *name = v == 3 ? 2 : v;
  return HWL_OK;
}
