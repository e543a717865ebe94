// Overlay instances: the handle check every entry makes, open and close
// with their shared bookkeeping, the reset of an overlay to its defaults
// (kept in the chip library's NVM store) and the power-management
// notifier.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/overlay/ovl_state.h"

namespace {

// Opens are counted at three levels: per process, per overlay instance within a process, and in a
// record shared by all openers of a name. The first open fills the record and initialises the
// overlay; the last close puts it into standby and frees the name. The process mutex covers the
// first and third counts, the instance mutex the second, and initialisation runs with neither
// held. Entries that take a handle resolve it through Ovl_GetContexts, which depends on the
// instance being filled in, so an instance is set up before it is initialised and cleared only
// after its final reset.
constexpr uint32_t kModule = HWL_OVL;
constexpr int32_t kFailure = 3;
constexpr int32_t kWarning = 4;

constexpr uint16_t kDeinterlaceTable[11] = {0, 1, 0, 1, 2, 3, 6, 7, 8, 9, 10};

// The loopback slots' defaults (640 to 648) and the edge-enhancement
// planes' (656 to 662).
constexpr uint32_t kLoopbackDefaults[9] = {1,          2,          0x00010003, 8,         0x001F000F,
                                           0x00140006, 0x00140006, 0x00100019, 0x00020002};
// Most slots pack two 16-bit values, the low half first: 0x005E004F holds 79 and 94.
constexpr uint32_t kEdgeDefaults[7] = {0, 0, 0x005E004F, 11, 0, 0x005E004F, 11};

uint32_t clamp(uint32_t v, uint32_t lo, uint32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The cast through int16_t extends the sign, so a half of 0xFFFF reads as -1 and not 65535.
int32_t low_half(uint32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int32_t high_half(uint32_t v) { return static_cast<int16_t>(v >> 16); }

// The 29 words of loopback and edge-enhancement defaults, from NVM and
// within their limits.
void load_loopback_defaults(OvlSharedBlock* shared) {
  uint32_t s[9];
  for (uint32_t i = 0; i < 9; ++i) s[i] = VyrCore_NvmGet(kOvlNvmLoopbackSlot + i, kLoopbackDefaults[i]);
  uint32_t e[7];
  for (uint32_t i = 0; i < 7; ++i) e[i] = VyrCore_NvmGet(kOvlNvmEdgeSlot + i, kEdgeDefaults[i]);
  // The words are written in a fixed order through one running index. Slots 640 to 648 give 16
  // words, 656 to 662 give 11, and two zeros bring the total to the 29 asserted below; adding or
  // dropping a word shifts those after it.
  uint32_t* w = shared->lb_defaults;
  uint32_t n = 0;
  // The first slot carries two bytes, and only the low one is limited: a stored 0 becomes 1, a
  // stored 9 becomes 3.
  w[n++] = clamp(s[0] & 0xFF, 1, 3);
  w[n++] = (s[0] >> 8) & 0xFF;
  w[n++] = clamp(s[1] & 0xFFFF, 1, 4);
  // The default 0x00010003 splits into the value 3 here and the flag 1 from bit 16.
  w[n++] = clamp(s[2] & 0xFFFF, 0, 31);
  w[n++] = (s[2] >> 16) & 1;
  w[n++] = clamp(s[3] & 0xFFFF, 1, 255);
  for (uint32_t i = 4; i < 9; ++i) {
    // These five slots are split without limits: 0x001F000F gives 15, then 31.
    w[n++] = s[i] & 0xFFFF;
    w[n++] = s[i] >> 16;
  }
  w[n++] = e[0] & 1;
  for (uint32_t i = 1; i < 7; ++i) {
    w[n++] = e[i] & 0xFFFF;
    // The slots at 1 and 4 hold a single value, so their upper half is skipped. The other four
    // give two words each, ten in all from this loop.
    if (i != 1 && i != 4) w[n++] = e[i] >> 16;
  }
  w[n++] = 0;
  w[n++] = 0;
}
static_assert(sizeof(OvlSharedBlock::lb_defaults) == 29 * 4);

// The overlay's bookkeeping of one open taken back: the process's, the
// instance's and the shared counts lowered, the shared record reset after
// the last open everywhere and the instance freed after the process's
// last. Runs without either mutex held; takes them in order.
void drop_open(OvlInstance* in, OvlProcessData* pd, OvlSharedRecord* rec) {
  // Decided under the mutex and acted on after it is released, which is why the count is looked at
  // again before the record is cleared.
  bool last = false;
  {
    VyrCoreMutexGuard process(pd->mutex);
    // The tests for zero keep an unsigned count from wrapping round to a huge value.
    if (pd->open_count) --pd->open_count;
    if (rec->open_count) --rec->open_count;
    last = rec->open_count == 0;
  }
  if (last) {
    // Must come before the fields below are cleared: it resolves the handle through the instance's
    // name, type word and context, and reads the record's input fields to build its message.
    Ovl_InitOverlay(in, 1);  // reset, disabled and in standby
    VyrCoreMutexGuard process(pd->mutex);
    // A first open of another process since then keeps its record.
    if (rec->open_count == 0) {
      // A zero name is what makes the next HwlOvl_Open treat the overlay as unopened.
      rec->name = 0;
      rec->sharing_mode = 0;
      rec->in_component = 0;
      rec->in_handle = nullptr;
      rec->in_connected = 0;
      rec->in_index = 0;
      rec->out_component = 0;
      rec->out_handle = nullptr;
      rec->out_connected = 0;
      rec->bound_source = 0;
      rec->ic_index = -1;
    }
  }
  // Copied first, because the field is zeroed while the mutex is still held and the unlock and
  // delete need the id afterwards.
  uint32_t mutex = in->mutex;
  VyrCore_MutexLock(mutex, -1);
  if (in->open_count) --in->open_count;
  if (in->open_count == 0) {
    in->name = 0;
    // Clearing the type word makes a handle kept past the last close fail the check in
    // Ovl_GetContexts. The instance stays in the process data's array, ready for the next open.
    in->type_word = 0;
    in->context = nullptr;
    in->mutex = 0;
    VyrCore_MutexUnlock(mutex);
    VyrCore_MutexDelete(mutex);
  } else {
    VyrCore_MutexUnlock(mutex);
  }
}

}  // namespace

// Resolves an overlay or loopback handle to the data behind it. Callers pass null for outputs they
// don't need, and no output is written unless all checks pass, so on an error the caller's
// variables keep their earlier values.
int Ovl_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, OvlInstance** instance, OvlProcessData** process,
                    OvlSharedBlock** shared, OvlSharedRecord** record, HWL_HANDLE* loopback, uint32_t* chip) {
  if (!handle || handle == reinterpret_cast<HWL_HANDLE>(~uintptr_t{0})) return HWL_ERROR_INVALID_HANDLE;
  OvlInstance* in = static_cast<OvlInstance*>(handle);
  HWL_HANDLE lb = nullptr;
  // A loopback handle stands for the overlay whose instance address it stores. The remaining
  // checks then apply to that overlay, and the loopback output tells the caller which kind of
  // handle came in.
  if (Ovl_IsLoopbackHandle(handle)) {
    lb = handle;
    in = reinterpret_cast<OvlInstance*>(static_cast<uintptr_t>(Ovl_LoopbackWords(handle)[kLbOverlay]));
    if (!in) {
      Hwl_DebugPrint(kModule, kFailure, "Ovl_GetContexts: Invalid process instance\n");
      return HWL_ERROR_INVALID_HANDLE;
    }
  }
  // The order matters: the context is tested before its frame is read through it.
  if (in->type_word != kOvlTypeWord || !in->context || !in->context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_GetContexts: Invalid process instance\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Names count from 1; this range must hold before the name is used to pick a shared record.
  if (in->name < 1 || in->name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_GetContexts: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  HwlProcessContext* ctx = in->context;
  OvlSharedBlock* sb = Ovl_FrameShared(ctx->frame);
  if (context) *context = ctx;
  if (instance) *instance = in;
  if (process) *process = Ovl_ProcessData(ctx);
  if (shared) *shared = sb;
  if (record) *record = Ovl_Record(sb, in->name);
  if (loopback) *loopback = lb;
  if (chip) *chip = ctx->frame->chip;
  return HWL_OK;
}

// Opening a name again in the same process returns the same handle with its count raised, so each
// successful open needs its own close. The steps run in order: count in the shared record, fill
// the instance, initialise on a first open, reserve with the kernel. A failure after the first
// step takes back what was counted.
int HwlOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open) {
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name < 1 || name > kOvlNames) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Invalid name\n");
    return HWL_ERROR_INVALID_NAME;
  }
  if (!handle) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Null handle pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Null context\n");
    return HWL_ERROR_NULL_POINTER;
  }
  const uint32_t chip = context->frame->chip;
  OvlProcessData* pd = Ovl_ProcessData(context);
  OvlSharedBlock* shared = Ovl_FrameShared(context->frame);
  OvlSharedRecord* rec = Ovl_Record(shared, name);
  // Each process has one instance slot per name: name 1 uses slot 0.
  OvlInstance* in = &pd->instance[name - 1];

  // Created on the first open in this process. The key depends only on the chip, so processes on
  // the same chip ask for the same one, which the counts in the shared record rely on.
  if (pd->mutex == 0) pd->mutex = VyrCore_MutexCreate(kOvlMutexKeyBase + chip);
  if (pd->mutex == 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Invalid process context mutex ID\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  bool first = false;
  {
    VyrCoreMutexGuard process;
    // Nothing has been counted yet, so there is nothing to take back.
    if (process.take(pd->mutex) != 0 || !process.held()) return HWL_ERROR_CORE_DRIVER;
    if (rec->name == name) {
      // The mode stored by the first open decides here; the mode passed by a later caller is not
      // stored.
      if (rec->sharing_mode == HWL_MODE_EXCLUSIVE) {
        process.release();
        *handle = nullptr;
        Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Cannot open as shared\n");
        return HWL_ERROR_NOT_SHARED;
      }
      ++rec->open_count;
      if (already_open) *already_open = 1;
    } else {
      rec->name = name;
      rec->sharing_mode = mode;
      // The connection fields are set again along with the count, because the failure path further
      // down frees a name by clearing rec->name alone and leaves the rest.
      rec->open_count = 1;
      rec->ic_index = -1;
      rec->out_component = 0;
      rec->out_handle = nullptr;
      rec->out_connected = 0;
      rec->ic_display = nullptr;
      rec->in_component = 0;
      rec->in_handle = nullptr;
      rec->in_connected = 0;
      rec->in_index = 0;
      rec->bound_source = 0;
      rec->convert_background = 0;
      first = true;
      if (already_open) *already_open = 0;
    }
    // Counts opens of all names in this process, unlike the record's count, which covers one name
    // in all processes.
    ++pd->open_count;
  }

  // Made on demand, since drop_open deletes it with the last close in the process.
  if (in->mutex == 0) in->mutex = VyrCore_MutexCreate(0);
  if (in->mutex == 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: Invalid process instance mutex ID\n");
    // Undone by hand rather than through drop_open: the instance has not been filled in yet, so
    // its handle would not pass the check that a reset starts with.
    VyrCoreMutexGuard process(pd->mutex);
    --pd->open_count;
    --rec->open_count;
    if (rec->open_count == 0) rec->name = 0;
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  {
    VyrCoreMutexGuard lock(in->mutex);
    // Only the first open in the process fills the instance; later ones just raise the count, so a
    // loopback already attached to it is kept.
    if (in->open_count == 0) {
      in->kind = 0;
      in->name = name;
      in->open_count = 1;
      in->context = context;
      in->type_word = kOvlTypeWord;
      in->shared_loopback = nullptr;
    } else {
      ++in->open_count;
    }
  }
  *handle = in;
  // Comes after the instance is filled, because the initialisation checks the handle like any
  // other entry. Later opens skip it and leave the running overlay's settings alone.
  if (first) Ovl_InitOverlay(in, 0);

  if (VyrCore_HwResourceAlloc(chip, HWL_OVL, 0, name) != 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Open: VyrCore_HwResourceAlloc() failed\n");
    // The open is taken back whole: nobody holds a handle the kernel did
    // not count, and a first open leaves the name free again.
    drop_open(in, pd, rec);
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

int HwlOvl_Close(HWL_HANDLE handle) {
  OvlInstance* in = nullptr;
  OvlProcessData* pd = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* rec = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  const int r = Ovl_GetContexts(handle, nullptr, &in, &pd, &shared, &rec, &loopback, &chip);
  if (r != HWL_OK) return r;
  // A loopback handle resolves to its overlay's instance, so without this check closing it would
  // take one open away from the overlay.
  if (loopback) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Close: Loopback handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  // Only the last close is held back by an open loopback. With two opens, the first close goes
  // through and the second is refused until the loopback is closed.
  if (rec->loopback_open && rec->open_count == 1) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Close: Loopback still opened\n");
    return HWL_OVL_ERROR_LOOPBACK_OPEN;
  }
  if (rec->bound) Hwl_DebugPrint(kModule, kWarning, "HwlOvl_Close: OVL's still bound\n");
  const uint32_t name = in->name;
  // The result is kept and reported only after the bookkeeping is done, so an error from here
  // still means the handle has been given up once.
  const int freed = VyrCore_HwResourceFree(chip, HWL_OVL, 0, name);
  // The counts come down, and a last close resets the name, whether or not
  // the kernel released the reservation.
  drop_open(in, pd, rec);
  if (freed != 0) {
    Hwl_DebugPrint(kModule, kFailure, "HwlOvl_Close: VyrCore_HwResourceFree() failed\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// For a loopback handle this gives the name of the overlay it belongs to. The handle is checked
// before the pointer, so a call with both bad reports the handle.
int Ovl_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  OvlInstance* in = nullptr;
  const int r = Ovl_GetContexts(handle, nullptr, &in, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (r != HWL_OK) return r;
  if (!name) {
    Hwl_DebugPrint(kModule, kFailure, "Ovl_GetInstanceName: Null pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *name = in->name;
  return HWL_OK;
}

// Fills the record's defaults from slots counted from a base that depends on the name. The second
// argument of each read is the value used when the store has none. Nothing is sent to the overlay
// here; Ovl_InitOverlay applies the values.
int Ovl_LoadNvmDefaults(HWL_HANDLE handle) {
  OvlInstance* in = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* rec = nullptr;
  const int r = Ovl_GetContexts(handle, nullptr, &in, nullptr, &shared, &rec, nullptr, nullptr);
  if (r != HWL_OK) return r;
  const uint32_t name = in->name;
  const uint32_t base = OvlNvmBase(name);
  const uint32_t init[5] = {0, 1, 0, 0, 0};
  std::memcpy(rec->init_words, init, sizeof init);
  const uint32_t anamorphic[3] = {VyrCore_NvmGet(base + 1, 0x001E000A), VyrCore_NvmGet(base + 2, 100),
                                  VyrCore_NvmGet(base + 3, 100)};
  for (uint32_t i = 0; i < 3; ++i) {
    // Each slot gives two words, low half first: 0x001E000A becomes 10 and 30, and 100 becomes 100
    // and 0.
    rec->anamorphic[2 * i] = anamorphic[i] & 0xFFFF;
    rec->anamorphic[2 * i + 1] = anamorphic[i] >> 16;
  }
  const uint32_t sharpness = VyrCore_NvmGet(base + 8, Ovl_IsGraphics(name) ? 0x00460046 : 0x00646464);
  // Shifted up by a byte, so the levels lie where Ovl_InitOverlay picks them out, in bits 8 to 15
  // and 24 to 31. 0x00646464 becomes 0x64646400, which gives 100 for both; the graphics default
  // gives 70 for both.
  rec->sharpness = (sharpness & 0xFFFFFF) << 8;
  const uint32_t pan = VyrCore_NvmGet(base + 9, 0);
  // The halves are signed: 0x0005FFF6 gives -10 and 5. They are held in unsigned words and cast
  // back when the pan is set.
  rec->default_pan[0] = static_cast<uint32_t>(low_half(pan));
  rec->default_pan[1] = static_cast<uint32_t>(high_half(pan));
  // There is one set of loopback defaults for the whole shared block, so initialising either of
  // these two overlays loads it afresh.
  if (name == HWL_OVL_V0SCALE || name == HWL_OVL_V1SCALE) load_loopback_defaults(shared);
  return HWL_OK;
}

// Brings an overlay to its defaults and leaves it disabled, in standby or not as asked. Graphics
// overlays, video overlays and loopbacks take separate branches. A first open passes 0 for
// standby, and the last close passes 1.
int Ovl_InitOverlay(HWL_HANDLE handle, uint32_t standby) {
  HwlProcessContext* context = nullptr;
  OvlInstance* in = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* rec = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  int r = Ovl_GetContexts(handle, &context, &in, nullptr, &shared, &rec, &loopback, &chip);
  if (r != HWL_OK) return r;
  // Has to run first: the sharpness, anamorphic and pan values used below are the ones it loads.
  r = Ovl_LoadNvmDefaults(handle);
  if (r != HWL_OK) return r;
  std::memcpy(shared->deinterlace_table, kDeinterlaceTable, sizeof kDeinterlaceTable);
  const uint32_t name = in->name;
  const uint32_t h_level = (rec->sharpness >> 8) & 0xFF;
  const uint32_t v_level = (rec->sharpness >> 24) & 0xFF;
  // A failed payload only leaves out its own message. The rest of the setup still runs, and the
  // status is returned at the end.
  int payload_status = HWL_OK;
  if (Ovl_IsGraphics(name)) {
    OvlSetPlaneContext(shared, name, rec->sharing_mode, chip);
    OvlSetGraphicsAlpha(handle, shared, rec, 0, 0, 0);
    rec->colcon_set = 1;
    OvlSetSharpness(handle, shared, name, h_level, 8, v_level, 8);
  } else if (!loopback) {
    // The reset goes out ahead of the index and the other settings, which are then made on top of
    // it.
    OvlHki_Send(handle, name, OVL_HKI_RESET, 0, nullptr);
    uint32_t payload = 0;
    payload_status = OvlHki_GetSETINDEXPayload(name, rec->in_component, rec->in_index, rec->bound_source, &payload);
    if (payload_status == HWL_OK) OvlHki_Send(handle, name, OVL_HKI_SET_INDEX, 1, &payload);
    Disp_MuteOverlay(chip, context->frame->device_id, name, 0, 1);
    OvlSetDeinterlace(handle, shared, name, 0);
    rec->deinterlace_mode = 0;
    OvlSetSharpness(handle, shared, name, h_level, 0, v_level, 0);
    OvlHki_Send(handle, name, OVL_HKI_SET_ANAMORPHIC_OPTION, 7, rec->anamorphic);
    Ovl_SetPlaneBgEnable(chip, name, 1, 0);
  } else {
    // A loopback keeps its input component and index in its own words, not in the record, and its
    // message is sent on the loopback handle.
    const uint32_t* lb = Ovl_LoopbackWords(loopback);
    uint32_t payload = 0;
    payload_status = OvlHki_GetSETINDEXPayload(name, lb[kLbInComponent], lb[kLbInIndex], rec->bound_source, &payload);
    if (payload_status == HWL_OK) OvlHki_Send(loopback, name, OVL_HKI_SET_INDEX, 1, &payload);
    Ovl_SetPlaneBgEnable(chip, name, 1, 0);
  }
  rec->pan[0] = static_cast<int32_t>(rec->default_pan[0]);
  rec->pan[1] = static_cast<int32_t>(rec->default_pan[1]);
  // Power, standby and the enable state belong to the overlay itself, so initialising a loopback
  // leaves them as they are.
  if (!loopback) {
    OvlSetBlockPower(name, chip, standby);
    rec->standby = standby;
    Ovl_EnableOverlay(chip, handle, shared, name, 0);
    // This overlay has two further planar surfaces, 6 and 7, which are switched off separately.
    if (name == HWL_OVL_GR0) {
      OvlPlanarSurfaceEnable(handle, chip, shared, name, 6, 0);
      OvlPlanarSurfaceEnable(handle, chip, shared, name, 7, 0);
    }
  }
  return payload_status;
}

// Event 1 puts the overlay into standby and event 2 brings it back. The record's standby flag
// makes a repeated event skip the power call.
int Ovl_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  OvlInstance* in = nullptr;
  OvlSharedRecord* rec = nullptr;
  uint32_t chip = 0;
  const int r = Ovl_GetContexts(handle, nullptr, &in, nullptr, nullptr, &rec, nullptr, &chip);
  if (r != HWL_OK) return r;
  if (event == 1 && !rec->standby) {
    const int p = OvlSetBlockPower(in->name, chip, 1);
    rec->standby = 1;
    return p;
  }
  if (event == 2 && rec->standby) {
    const int p = OvlSetBlockPower(in->name, chip, 0);
    rec->standby = 0;
    return p;
  }
  // Reached when no change was made, and the answer depends on the current state alone: event 1 in
  // standby gives HWL_ERROR_BAD_ARGUMENT, event 2 while powered gives HWL_OK, and other events
  // follow the same rule.
  return rec->standby ? HWL_ERROR_BAD_ARGUMENT : HWL_OK;
}
