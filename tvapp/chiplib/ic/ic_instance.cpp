// Image-correction instances: the handle check every entry starts with,
// open and close with their shared bookkeeping, the connection to a
// display, the bookkeeping the overlay calls when it wires a scaler
// through an instance, the bypass instance of a scaler connected straight
// to a display, and the capability and information queries.
#include <cstring>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// Hands out handles to two image-correction instances, which live in the frame and can be open
// several times over, and keeps their counts, wiring and defaults in step. A handle points at a
// record in the process context; Ic_GetContexts checks that record and finds the instance by its
// name. The first open of a name sets the defaults and runs ic_init, and the last close runs
// ic_exit, which zeroes the name so that the next open starts afresh. Display and overlay can be
// wired in either order, and the later one runs the overlay's restriction check. Where both
// mutexes are held, the context mutex is taken before the record's.
constexpr uint32_t kModule = HWL_IC;
constexpr int32_t kFailure = 3;

// The connection fields as a first open and a last close leave them.
void reset_connections(IcInstance* in) {
  // ovl_index, dnc3_capable and the counts are not touched here. HwlIc_Open relies on this: it
  // chooses the default scaler index before calling, and ic_init needs that index afterwards.
  in->display_slot = kIcNone;
  in->connected_scaler = kIcNone;
  in->attached_scaler = kIcNone;
  in->ovl_name = 0;
  in->ovl_component = 0;
  in->ovl_connected = 0;
  in->ovl_handle = nullptr;
  in->display = 0;
  in->display_component = 0;
  in->display_connected = 0;
  in->display_handle = nullptr;
  in->mute_request = 0;
  in->display_mode = 0;
  in->conversion_kind = 24;
}

void clear_display_fields(IcInstance* in) {
  // Clears dnc3_capable along with the display, so a caller that only wants to undo a failed
  // connect has to save the flag first and put it back, as HwlIc_Connect does.
  in->display_slot = kIcNone;
  in->dnc3_capable = 0;
  in->display = 0;
  in->display_connected = 0;
  in->display_handle = nullptr;
  in->display_component = 0;
}

// The first open's resets: the kernel side's state, colour management
// (not for the secondary scaler) and dynamic contrast, then picture control.
int ic_init(HwlProcessContext* context, IcInstance* in) {
  // Messages carry the instance's name and scaler index in their command field, so both must be
  // set before this runs. The results of the sends are not looked at; only a colour management
  // call can make this function fail.
  IcHki_Send(context, in, HKI_IC_INIT, 0, nullptr);
  if (in->ovl_index != 1) {
    const HwlChipInfo* fw = &context->chip_info;
    const uint32_t ovl = in->ovl_index;
    int r = HWL_OK;
    // Captures r by reference, so the line printed carries the code of the call that has just
    // failed. The caller gets HWL_IC_ERROR_FIRMWARE instead of that code, and the remaining steps,
    // the dynamic contrast and picture control resets included, are not run.
    const auto failed = [&](const char* line) {
      Hwl_DebugPrint(kModule, kFailure, line, r);
      return HWL_IC_ERROR_FIRMWARE;
    };
    for (uint32_t type = 0; type < 4; ++type) {
      if ((r = HfwIccm_ResetBarCntl(fw, ovl, type)) != 0)
        return failed("Ic_Init: HfwIccm_ResetBarCntl firmware %02d ERROR.\n");
    }
    for (uint32_t type = 0; type < 4; ++type) {
      if ((r = HfwIccm_ResetWinCntl(fw, ovl, type)) != 0)
        return failed("Ic_Init: HfwIccm_ResetWinCntl firmware %02d ERROR.\n");
    }
    if ((r = HfwIccm_ResetBlueStretch(fw, ovl)) != 0)
      return failed("Ic_Init: HfwIccm_ResetBlueStretch firmware %02d ERROR.\n");
    // The bar, window and blue stretch resets come first, and this one call then applies them for
    // the scaler. Colour management is switched off only after that.
    if ((r = HfwIccm_ApplyNewSettings(fw, ovl)) != 0) {
      return failed("Ic_Init: HfwIccm_ApplyNewSettings firmware %02d ERROR.\n");
    }
    if ((r = HfwIccm_Enable(fw, ovl, 0)) != 0) return failed("Ic_Init: HfwIccm_Enable firmware %02d ERROR.\n");
    IcHki_Send(context, in, HKI_IC_DC_RESET, 0, nullptr);
    IcHki_Send(context, in, HKI_IC_DC_RESET_HIST, 0, nullptr);
  }
  IcHki_Send(context, in, HKI_IC_PC_RESET, 0, nullptr);
  return HWL_OK;
}

// The last close: colour management off (not for the secondary scaler),
// and the instance forgotten.
int ic_exit(HwlProcessContext* context, IcInstance* in) {
  int result = HWL_OK;
  if (in->ovl_index != 1) {
    // Must run before the fields below are cleared, since it needs the real ovl_index and that
    // becomes kIcNone. A failure is kept for the return value but does not stop the instance from
    // being reset.
    const int r = HfwIccm_Enable(&context->chip_info, in->ovl_index, 0);
    if (r != 0) {
      Hwl_DebugPrint(kModule, kFailure, "Ic_Exit: HfwIccm_Enable firmware %02d ERROR.\n", r);
      result = HWL_IC_ERROR_FIRMWARE;
    }
  }
  // A zero name marks the instance as not open: HwlIc_Open compares this field with the requested
  // name to tell a first open from a further one.
  in->name = 0;
  in->open_count = 0;
  in->sharing_mode = 0;
  in->index = 0;
  in->ovl_index = kIcNone;
  reset_connections(in);
  in->dnc3_capable = 0;
  return result;
}

// One open of the name by this process taken back: the counts lowered, the
// instance reset after its last open everywhere, the handle record freed
// after the process's last. The context mutex is held by the caller.
int drop_open(HwlProcessContext* context, IcProcessContext* pc, IcProcessInstance* rec, IcInstance* in) {
  // The counts stop at 0 instead of wrapping. pc->open_count covers both names in this process,
  // in->open_count covers one instance across its openers, and rec->ref_count covers this
  // process's opens of one name. With two processes holding one open each, a close in one frees
  // its record but leaves the instance at 1 and still set up.
  if (pc->open_count) --pc->open_count;
  if (in->open_count) --in->open_count;
  int result = HWL_OK;
  if (in->open_count == 0) result = ic_exit(context, in);
  const uint32_t mutex = rec->mutex;
  // Reached with no mutex when HwlIc_Open could not create one. ref_count had not been raised for
  // that open, so it must not be lowered here either.
  if (mutex == 0) return result;
  VyrCoreMutexGuard handle(mutex);
  if (rec->ref_count) --rec->ref_count;
  if (rec->ref_count == 0) {
    // Zeroing type_word is what makes Ic_GetContexts refuse a handle kept after the last close.
    // The id was copied above because the record's own field is cleared before the mutex is
    // deleted.
    rec->name = 0;
    rec->type_word = 0;
    rec->context = nullptr;
    rec->mutex = 0;
    handle.release();
    VyrCore_MutexDelete(mutex);
  }
  return result;
}

}  // namespace

namespace {
// Null until Ic_RegisterOverlayOps is called, so users test it and answer HWL_ERROR_NOT_CONNECTED
// without it. Only the pointer is kept, so the table must outlive its registration.
const IcOverlayOps* overlay_ops = nullptr;  // this process's, from chip open
}  // namespace

void Ic_RegisterOverlayOps(const IcOverlayOps* ops) { overlay_ops = ops; }

const IcOverlayOps* Ic_OverlayOps() { return overlay_ops; }

// The index follows from the name alone: 1 for HWL_SEC_IC, 0 for HWL_PRI_IC1. The name must
// already be stored in the instance; after ic_exit it is 0 and the call is refused with ovl_index
// unchanged.
int Ic_SetDefaultOvlIndex(IcInstance* instance) {
  if (!instance) return HWL_ERROR_NULL_POINTER;
  if (instance->name != HWL_PRI_IC1 && instance->name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetDefaultOvlIndex: Name is INVALID.\n");
    return HWL_ERROR_INVALID_NAME;
  }
  instance->ovl_index = instance->name == HWL_SEC_IC ? 1 : 0;
  return HWL_OK;
}

// Every output is optional, and none is written unless all checks pass. The null and all-ones
// values are turned away before the handle is dereferenced; then the type word, the context and
// its frame, and the name are checked in that order. No mutex is taken, so callers lock for
// themselves with the record and process context they get back.
int Ic_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, IcProcessContext** process,
                   IcProcessInstance** record, HWLFramex** frame, IcInstance** instance, uint32_t* chip,
                   uint32_t* device) {
  if (!handle || handle == reinterpret_cast<HWL_HANDLE>(~uintptr_t{0})) return HWL_ERROR_INVALID_HANDLE;
  IcProcessInstance* rec = static_cast<IcProcessInstance*>(handle);
  if (rec->type_word != kIcTypeWord || !rec->context || !rec->context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_GetContexts: Process instance is INVALID.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (rec->name != HWL_PRI_IC1 && rec->name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_GetContexts: Name is iNVALID.\n");
    return HWL_ERROR_INVALID_NAME;
  }
  HwlProcessContext* ctx = rec->context;
  if (context) *context = ctx;
  if (process) *process = Ic_ProcessContext(ctx);
  if (record) *record = rec;
  if (frame) *frame = ctx->frame;
  if (instance) *instance = Ic_FrameInstance(ctx->frame, rec->name);
  if (chip) *chip = ctx->frame->chip;
  if (device) *device = ctx->frame->device_id;
  return HWL_OK;
}

// On success the process holds one more open of the name, counted in the process context, the
// instance, the handle record and the kernel's reservation. Opens of one name in a process all
// return the same record, so equal handles are normal and each open needs its own HwlIc_Close.
int HwlIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed) {
  if (!handle) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: Pointer phIcHandle is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!existed) {
    *handle = nullptr;
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: Pointer pbExist is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!context || !context->frame) {
    *handle = nullptr;
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: HWL process context is INVALID.\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != HWL_PRI_IC1 && name != HWL_SEC_IC) {
    *handle = nullptr;
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: name is INVALID.\n");
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t chip = context->frame->chip;
  IcProcessContext* pc = Ic_ProcessContext(context);
  IcProcessInstance* rec = &pc->instance[name - 1];
  IcInstance* in = Ic_FrameInstance(context->frame, name);
  if (pc->mutex == 0) pc->mutex = VyrCore_MutexCreate(kIcMutexKeyBase + chip);
  if (pc->mutex == 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: IC process context mutex is INVALID.\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  // Held from the sharing check until the kernel has counted the open, because the test for a
  // first open, the counts and the initial setup must not interleave with another open or close.
  // drop_open also expects it to be held.
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  int init_result = HWL_OK;
  if (in->name == name) {
    *existed = 1;
    const char* refusal = nullptr;
    // An instance first opened as exclusive refuses each later open, and one first opened as
    // shared accepts only further shared ones. The refusal comes before any count is raised, so
    // there is nothing to take back.
    if (in->sharing_mode == HWL_MODE_EXCLUSIVE) {
      refusal = "HwlIc_Open: Cannot open as shared.\n";
    } else if (in->sharing_mode != HWL_MODE_SHARED) {
      refusal = "HwlIc_Open: Sharing mode is INVALID.\n";
    } else if (mode != HWL_MODE_SHARED) {
      refusal = "HwlIc_Open: Cannot open as shared after being not shared.\n";
    }
    if (refusal) {
      *handle = nullptr;
      Hwl_DebugPrint(kModule, kFailure, "%s", refusal);
      return HWL_IC_ERROR_SHARING;
    }
    ++in->open_count;
  } else {
    *existed = 0;
    in->sharing_mode = mode;
    in->dnc3_capable = name == HWL_PRI_IC1 ? 1 : 0;
    in->index = name - 1;
    in->name = name;
    in->open_count = 1;
    // The name has to be in place before this call, and the index it picks before ic_init: index 1
    // makes ic_init skip colour management and dynamic contrast.
    Ic_SetDefaultOvlIndex(in);
    reset_connections(in);
    in->destination_space = 0;
    Ic_PcSetDefaults(in);
    in->neutral_valid = 0;
    init_result = ic_init(context, in);
  }
  ++pc->open_count;

  if (rec->mutex == 0) rec->mutex = VyrCore_MutexCreate(0);
  if (rec->mutex == 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: Process instance mutex ID is INVALID.\n");
    drop_open(context, pc, rec, in);
    *handle = nullptr;
    return HWL_IC_ERROR_SHARING;
  }
  {
    VyrCoreMutexGuard lock(rec->mutex);
    // The type word, context and name are written only on the process's first open of the name.
    // Later opens find them filled in and just raise the count.
    if (rec->ref_count == 0) {
      rec->ref_count = 1;
      rec->type_word = kIcTypeWord;
      rec->context = context;
      rec->name = name;
    } else {
      ++rec->ref_count;
    }
  }
  // One reservation is made per open, not per instance, and HwlIc_Close frees one per close. By
  // now the record is counted too, so drop_open lowers all three counts on failure.
  if (VyrCore_HwResourceAlloc(chip, HWL_IC, 0, name) != 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: VyrCore_HwResourceAlloc() FAILURE.\n");
    // Taken back whole: no handle the kernel did not count stays open.
    drop_open(context, pc, rec, in);
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  ctx_lock.release();
  *handle = rec;
  // A failed first setup does not undo the open. The handle, the counts and the reservation stand,
  // so an HwlIc_Close is still needed to balance them although the caller sees an error.
  if (init_result != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Open: IC open FAILURE.\n");
    return init_result;
  }
  return HWL_OK;
}

int HwlIc_Close(HWL_HANDLE handle) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  uint32_t chip = 0;
  const int r = Ic_GetContexts(handle, &context, &pc, &rec, nullptr, &in, &chip, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Close: Handle hIcHandle is INVALID.\n");
    return r;
  }
  const uint32_t name = rec->name;
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  const int freed = VyrCore_HwResourceFree(chip, HWL_IC, 0, name);
  // The counts come down, and a last close resets the instance, whether or
  // not the kernel released the reservation.
  const int exit_result = drop_open(context, pc, rec, in);
  // A kernel failure outranks the result of the reset: if both went wrong the caller gets
  // HWL_ERROR_CORE_DRIVER, and the firmware failure shows only in the debug output.
  if (freed != 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Close: VyrCore_HwResourceFree() FAILURE.\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return exit_result;
}

// Wires the instance to a display in three steps: the instance's own fields, the display's side
// through Disp_connect, then the kernel message. If an overlay is already connected, the path from
// scaler to display is completed as well.
int HwlIc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = Ic_GetContexts(handle, &context, &pc, &rec, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: Handle hIcHandle is NULL.\n");
    return r;
  }
  if (in->display_connected) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: Already connected, request is INVALID.\n");
    return HWL_ERROR_STILL_CONNECTED;
  }
  if (component != HWL_DISP) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: compConnect component value is iNVALID.\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  uint32_t index = 0;
  r = Disp_GetDisplayIndex(display, &index);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: Display instance is invalid.\n");
    return r;
  }
  // Context mutex first, then the record's, as in HwlIc_Open and drop_open. Taking them the other
  // way round in one place could deadlock against the others.
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  // Kept because the branches below overwrite the flag before Disp_connect has agreed, and the
  // failure path has to bring the old value back.
  const uint32_t dnc3_before = in->dnc3_capable;
  in->display_component = HWL_DISP;
  in->display_connected = 1;
  in->display = index;
  // Display index 1 goes to slot 0, any other index to slot 1. The primary instance on display 2,
  // for example, gets slot 1 and loses dnc3_capable; on display 1 it gets slot 0 and has the flag
  // set. The secondary instance never gains the flag here.
  if (index == 1) {
    in->display_slot = 0;
    if (in->name == HWL_PRI_IC1) in->dnc3_capable = 1;
  } else {
    in->display_slot = 1;
    in->dnc3_capable = 0;
  }
  r = Disp_connect(display, HWL_IC, handle);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: Could not connect to Display\n");
    // Not connected after all: a later connect is not refused.
    clear_display_fields(in);
    in->dnc3_capable = dnc3_before;
    return r;
  }
  // The argument is the display index less one, so display 1 sends 0 and display 2 sends 1.
  // HwlIc_Disconnect uses the same message with 31 and 30 for these two, which keeps both meanings
  // apart within five bits.
  r = IcHki_Send(context, in, HKI_IC_PC_CONNECT, index - 1, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_Connect: Error (x%08x) sending HKI_IC_PC_CONNECT message.\n",
                   static_cast<unsigned>(r));
  } else {
    in->display_handle = display;
    if (in->ovl_connected && in->ovl_component == HWL_OVL) {
      // With no table registered r becomes HWL_ERROR_NOT_CONNECTED, so the second call through
      // overlay_ops is reached only when the pointer is not null.
      r = overlay_ops ? overlay_ops->check_restriction(in->ovl_handle, in->ovl_name, index) : HWL_ERROR_NOT_CONNECTED;
      if (r == HWL_OK)
        r = overlay_ops->connect_through_ic_locked(context, in->ovl_name, index, in->name, in->ovl_handle, display);
    }
  }
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: IC connect FAILURE. %d \n", r);
  return r;
}

int HwlIc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE display) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = Ic_GetContexts(handle, &context, &pc, &rec, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Disconnect: Handle hIcHandle is INVALID.\n");
    return r;
  }
  if (!in->display_connected) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Disconnect: Not connected, request is INVALID.\n");
    return HWL_ERROR_NOT_CONNECTED;
  }
  if (component != in->display_component) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_DisconnectOutput: Disconnecting component is INVALID.\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  uint32_t index = 0;
  r = Disp_GetDisplayIndex(display, &index);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Disconnect: Display instance is invalid.\n");
    return r;
  }
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  // The display lets go first. If it refuses, the function returns with the instance's fields
  // unchanged and the connection still recorded, so the disconnect can be tried again.
  r = Disp_disconnect(display, HWL_IC, handle);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Disconnect: Disp disconnection failed.\n");
    return r;
  }
  // The disconnect form: minus the display index, cut to five bits.
  r = IcHki_Send(context, in, HKI_IC_PC_CONNECT, (0u - index) & 0x1F, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_Disconnect: Error (x%08x) sending HKI_IC_PC_DISCONNECT message.\n",
                   static_cast<unsigned>(r));
  }
  // Runs whether or not the kernel took the message, since the display's side is already gone. The
  // message's error is still returned.
  clear_display_fields(in);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlIc_Disconnect: IC disconnect FAILURE.\n");
  return r;
}

// Gives the address of the record without checking that it is open. For a closed one the refusal
// comes later, from the type word check in Ic_GetContexts.
int Ic_GetHandleFromIdx(HwlProcessContext* context, uint32_t index, HWL_HANDLE* handle) {
  if (!handle) return HWL_ERROR_NULL_POINTER;
  if (!context) {
    *handle = nullptr;
    return HWL_ERROR_NULL_POINTER;
  }
  // Only two records exist: a larger index would read past them.
  if (index > 1) {
    *handle = nullptr;
    return HWL_ERROR_BAD_PARAMETER;
  }
  *handle = &Ic_ProcessContext(context)->instance[index];
  return HWL_OK;
}

int Ic_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  if (!name) return HWL_ERROR_NULL_POINTER;
  IcInstance* in = nullptr;
  const int r = Ic_GetContexts(handle, nullptr, nullptr, nullptr, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) return r;
  // The record's name was checked by Ic_GetContexts, but this is the instance's own copy, which is
  // 0 once ic_exit has run.
  if (in->name != HWL_PRI_IC1 && in->name != HWL_SEC_IC) return HWL_ERROR_START_FAILED;
  *name = in->name;
  return HWL_OK;
}

// The three values come from separate fields and are filled at different times. IcByPass_Open
// records a display index without setting the connected flag or the handle, so test the flag
// before using the other two.
int Ic_GetDispConnectInfo(HWL_HANDLE handle, uint32_t* connected, uint32_t* display, HWL_HANDLE* display_handle) {
  if (!connected) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_GetDispConnectInfo: Pointer of bDispConnected is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!display || !display_handle) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_GetDispConnectInfo: Pointer of Disp name is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  IcInstance* in = nullptr;
  const int r = Ic_GetContexts(handle, nullptr, nullptr, nullptr, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_Connect: Handle hIcHandle is NULL.\n");
    return r;
  }
  *connected = in->display_connected;
  *display = in->display;
  *display_handle = in->display_handle;
  return HWL_OK;
}

int Ic_SetConnect(HWL_HANDLE handle, uint32_t component, uint32_t scaler, HWL_HANDLE overlay, uint32_t overlay_name) {
  if (component != HWL_OVL) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetConnect: Connecting component is INVALID.\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  HWLFramex* frame = nullptr;
  IcInstance* in = nullptr;
  int r = Ic_GetContexts(handle, nullptr, nullptr, nullptr, &frame, &in, nullptr, nullptr);
  if (r != HWL_OK) return r;
  if (!frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetConnect: Pointer to HWL context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The counterpart of the check in HwlIc_Connect, for when the display was wired first. It comes
  // before any field is written, so a refused overlay leaves the instance as it was.
  if (in->display_connected) {
    r = overlay_ops ? overlay_ops->check_restriction(overlay, overlay_name, in->display) : HWL_ERROR_NOT_CONNECTED;
    if (r != HWL_OK) return r;
  }
  in->ovl_connected = 1;
  in->ovl_component = HWL_OVL;
  in->connected_scaler = scaler;
  in->ovl_handle = overlay;
  in->ovl_name = overlay_name;
  return HWL_OK;
}

int Ic_SetDisconnect(HWL_HANDLE handle, uint32_t component) {
  if (component != HWL_OVL) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetDisconnect: Disconnecting component is INVALID.\n");
    return HWL_ERROR_BAD_ARGUMENT;
  }
  IcInstance* in = nullptr;
  const int r = Ic_GetContexts(handle, nullptr, nullptr, nullptr, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) return r;
  // Undoes only what Ic_SetConnect recorded about the connection. attached_scaler and ovl_index
  // belong to Ic_SetOvlIndex and stay as they are.
  in->connected_scaler = kIcNone;
  in->ovl_connected = 0;
  in->ovl_component = 0;
  in->ovl_handle = nullptr;
  return HWL_OK;
}

// Moves the instance onto a scaler or back to its default one. ovl_index matters beyond
// bookkeeping: it goes into the command field of each kernel message for this instance, so after
// an attach to scaler 1 messages address index 1 even for HWL_PRI_IC1.
int Ic_SetOvlIndex(HwlProcessContext* context, uint32_t ic_name, uint32_t overlay_name, uint32_t attach,
                   uint32_t scaler) {
  if (ic_name != HWL_PRI_IC1 && ic_name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetOvlIndex: Name of IC instance is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetOvlIndex: Pointer to HWL process context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetOvlIndex: Pointer to HWL context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  IcInstance* in = Ic_FrameInstance(context->frame, ic_name);
  if (attach == 1) {
    in->ovl_name = overlay_name;
    in->attached_scaler = scaler;
    in->ovl_index = scaler;
    Disp_AttachOverlayByIndex(context, in->display, overlay_name);
  } else {
    in->attached_scaler = kIcNone;
    in->ovl_name = 0;
    // Detaching returns the index to the one the name implies, not to kIcNone, so messages sent
    // while nothing is attached still carry a usable index.
    Ic_SetDefaultOvlIndex(in);
  }
  in->ovl_connected = attach;
  // Comes last so that picture control is applied with the scaler index and connection state just
  // stored.
  return Ic_PcApply(context, in);
}

// Opens the instance that goes with the scaler and fills in by hand what an overlay connection
// would have supplied. The handle is not returned to the caller; IcByPass_Close finds it again
// from the scaler index.
int IcByPass_Open(HwlProcessContext* context, HWL_HANDLE display, uint32_t scaler) {
  HWL_HANDLE handle = nullptr;
  uint32_t existed = 0;
  int r = HwlIc_Open(&handle, context, scaler == 1 ? HWL_SEC_IC : HWL_PRI_IC1, HWL_MODE_SHARED, &existed);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "IcByPass_Open: IC open FAILURE.\n");
    return r;
  }
  uint32_t mode = 0, format = 0, index = 0;
  DispModeRequest request{};
  HwlDisp_GetModeInfo(display, &mode, &request);
  HwlDisp_GetOutputSetting(display, &format);
  Disp_GetDisplayIndex(display, &index);
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  r = Ic_GetContexts(handle, nullptr, &pc, &rec, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "IcByPass_Open: Handle phIcHandle is INVALID.\n");
    return r;
  }
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  Ic_DcEnable(context, in, 0);
  in->display_mode = mode;
  in->output_format = format;
  in->display = index;
  in->ovl_index = scaler;
  // HwlIc_InfoGet treats kIcNone in this field as not connected, so setting it lets a bypass
  // instance be queried as well.
  in->attached_scaler = scaler;
  in->ovl_name = scaler == 0 ? HWL_OVL_V0SCALE : HWL_OVL_V1SCALE;
  // Set before Ic_PcSetDefaults, the same order as in HwlIc_Open. Mode 141 gives 2, mode 142 gives
  // 1 and other modes give 0.
  in->destination_space = mode == 141 ? 2 : (mode == 142 ? 1 : 0);
  Ic_PcSetDefaults(in);
  r = IcByPass_SetColCon(context, in);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "IcByPass_Open: Setting of the color convertors failed.\n");
  return r;
}

int IcByPass_Close(uint32_t scaler, HwlProcessContext* context) {
  if (!context) return HWL_ERROR_NULL_POINTER;
  HWL_HANDLE handle = nullptr;
  // Here the scaler number serves as the record index, while HwlIc_Open picks the record by name -
  // 1. The two agree only as long as the names keep their order, primary then secondary. A scaler
  // above 1 is refused by this call.
  int r = Ic_GetHandleFromIdx(context, scaler, &handle);
  if (r != HWL_OK) return r;
  // The mute needs a live handle, so it precedes the close. Its result is ignored, and the close
  // goes ahead either way.
  HwlIc_PcMutePicture(handle, 1);
  r = HwlIc_Close(handle);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "IcByPass_Close: IC close FAILURE.\n");
  return r;
}

// Reports the flag as the last open, connect or disconnect left it. A first open sets it to 1 for
// the primary instance, a connect to a display other than index 1 clears it, and after a
// disconnect it stays 0 until the primary instance is connected to display 1 again.
int HwlIc_IsDNC3Capable(HWL_HANDLE handle, uint32_t* capable) {
  IcInstance* in = nullptr;
  const int r = Ic_GetContexts(handle, nullptr, nullptr, nullptr, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_IsDNC3Capable: Handle hIcHandle is INVALID.\n");
    return r;
  }
  if (!capable) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_IsDNC3Capable: Pointer pbDNC3Capable is NULL.\n");
    return HWL_OK;
  }
  *capable = in->dnc3_capable;
  return HWL_OK;
}

// The result is a pointer into the instance, not a copy, and the caller must not free it.
// Descriptors 1 to 5 share one block, so a further query on the same instance overwrites what an
// earlier pointer shows.
int HwlIc_InfoGet(HWL_HANDLE handle, uint32_t descriptor, void** info) {
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  HwlProcessContext* context = nullptr;
  const int r = Ic_GetContexts(handle, &context, &pc, &rec, nullptr, &in, nullptr, nullptr);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_InfoGet: Handle hIcHandle is INVALID.\n");
    return r;
  }
  if (!info) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_InfoGet: Pointer ppInfo is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (in->attached_scaler == kIcNone) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_InfoGet: Not connected.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (descriptor > 5) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_InfoGet: dwDescriptor is iNVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Indexed by descriptor, which the range check above keeps within the table. Descriptor 2 picks
  // message 8 and descriptor 5 picks 38, so the ids do not simply run on.
  constexpr uint32_t kIds[6] = {6, 7, 8, 9, 10, 38};
  const uint32_t id = kIds[descriptor];
  uint32_t a[11] = {};
  // The payload is a single word, the message id itself; a word count of 1 is what sets the
  // payload flag for ids of the payload form. Descriptors 1 to 5 ask for 7 reply words of the 11
  // in the array, which starts as zeros.
  if (IcHki_SendReceive(context, in, id, 1, &id, descriptor == 0 ? 2 : 7, a) != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_InfoGet: IC info get FAILURE.\n");
    return HWL_ERROR_START_FAILED;
  }
  if (descriptor == 0) {
    in->info0.word[0] = a[0];
    in->info0.word[1] = a[1];
    in->info0.valid = 1;
  } else {
    IcInfoBlock& b = in->info;
    b.word[0] = a[0];
    b.word[1] = a[1];
    // The third reply word is one less than the count, so a reply of 3 is stored as 4.
    b.count = a[2] + 1;
    if (descriptor != 5) b.descriptor = descriptor;
    switch (descriptor) {
      case 1:
        b.value[0] = a[3];
        b.value[1] = a[4];
        b.value[2] = a[4];
        break;
      case 2: b.value[0] = a[3]; break;
      case 4:
        // Only the low 16 bits of each reply word are kept: 0x00120034 is stored as 0x0034.
        b.value[0] = a[3] & 0xFFFF;
        b.value[1] = a[4] & 0xFFFF;
        b.value[2] = a[5] & 0xFFFF;
        b.value[3] = a[5] & 0xFFFF;
        break;
      // Copies from the start of the reply, so the words already stored in b.word and the raw form
      // of the count appear here again.
      case 5: std::memcpy(b.value, a, sizeof b.value); break;
      default: break;
    }
  }
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  *info = descriptor == 0 ? static_cast<void*>(&in->info0) : static_cast<void*>(&in->info);
  return HWL_OK;
}
