// What every audio component of the chip library stands on: its result
// codes and instance names, the keys of its named mutexes, the places of its
// shared records (in the frame block, hwaccess/uapi/hwl_framex.h) and of its
// process area (in the process context), the handle record's common head
// with its validation, and the component mutex that every process of the
// chip shares.
//
// An audio component keeps one shared record per instance name in the frame
// block (the instance name, 0 when free, the sharing mode and the open count
// over all processes open it); one process area per process in the context's
// component_state (its handle records, this process's open count and the
// handle of the component mutex); and one handle record per process and
// name, which the `HWL_HANDLE` handed to callers points to and which carries
// the type word (component code << 24). The shared open count is raised by
// Open and lowered by the kernel's clean-up of the component that
// `VyrCore_HwResourceFree` runs in Close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_sync.h"

// ---- Results -----------------------------------------------------------------------------

inline constexpr int HWL_ERROR_INVALID_TYPE = 2;
inline constexpr int HWL_ERROR_INVALID_PARAMETER = 7;
// HWL_ERROR_NOT_CONNECTED, HWL_ERROR_STILL_CONNECTED (also: already linked, FIFO
// already owned) and HWL_ERROR_STILL_STREAMING: fw/hwl_context.h.
inline constexpr int HWL_ERROR_ALREADY_CONNECTED = 19;
inline constexpr int HWL_ERROR_EXTERNAL_AUDIO = 22;
inline constexpr int HWL_ERROR_NOT_INITIALIZED = 26;
inline constexpr int HWL_ERROR_POWER_STANDBY = 29;
// A component's own results: its code in bits 31-24, a small number below.
constexpr int HwlComponentResult(uint32_t component, uint32_t n) { return static_cast<int>(component << 24 | n); }

// ---- Instance names ------------------------------------------------------------------------

inline constexpr uint32_t DEFAULT_PRIMARY_AUDIO_DECODER = 1;
inline constexpr uint32_t DEFAULT_SECONDARY_AUDIO_DECODER = 2;
inline constexpr uint32_t HWL_AP_SPDIF = 1;
inline constexpr uint32_t HWL_AP_PRIMARY = 2;
inline constexpr uint32_t HWL_AP_SECONDARY = 3;
inline constexpr uint32_t HWL_AM_PRIMARY = 1;
inline constexpr uint32_t HWL_AM_SECONDARY = 2;
inline constexpr uint32_t HWL_I2SO_PRIMARY = 1;
inline constexpr uint32_t HWL_I2SO_SECONDARY = 2;
inline constexpr uint32_t HWL_I2SO_TERTIARY = 3;
inline constexpr uint32_t HWL_I2SI_0 = 1;
inline constexpr uint32_t HWL_SPDIF_PRIMARY = 1;
inline constexpr uint32_t HWL_AADC_0 = 1;
// HWL_HDMI_NAME_0: the HDMI receiver's one instance (hdmi/hwl_hdmi.h).

// The stream-type bit of PCM audio.
inline constexpr uint32_t HWL_STREAM_AUDIO_PCM = 0x400;

// ---- Mutex keys ------------------------------------------------------------------------------
//
// A component mutex is named by 'h', 'w', 'l' in the three high bytes and
// the component's byte plus the chip index in the low byte; every process
// of the chip that creates it with that key shares one mutex.
inline constexpr uint32_t kHwlAdcMutexByte = 0x28;
inline constexpr uint32_t kHwlAmMutexByte = '0';
inline constexpr uint32_t kHwlApMutexByte = '8';
inline constexpr uint32_t kHwlAprMutexByte = 0x18;
inline constexpr uint32_t kHwlI2siMutexByte = 0x58;
inline constexpr uint32_t kHwlI2soMutexByte = 0x60;
inline constexpr uint32_t kHwlSpdifMutexByte = 0x80;
constexpr uint32_t HwlAudioMutexKey(uint32_t component_byte, uint32_t chip) {
  return 0x68776C00u | ((component_byte + chip) & 0xFFu);
}
// The open/close mutexes ('s', 't', 'e') and the analogue decoder's
// component mutex ('s', 'y', 's'): chip index x 8 + the component's number
// in the low byte.
inline constexpr uint32_t kHwlAadcKeyNumber = 2;
inline constexpr uint32_t kHwlAprKeyNumber = 3;
constexpr uint32_t HwlAudioOpenCloseKey(uint32_t chip, uint32_t number) { return 0x73746500u | (chip * 8 + number); }
constexpr uint32_t HwlAudioSystemKey(uint32_t chip, uint32_t number) { return 0x73797300u | (chip * 8 + number); }
static_assert(HwlAudioMutexKey(kHwlI2siMutexByte, 1) == 0x68776C59u);
static_assert(HwlAudioOpenCloseKey(0, kHwlAprKeyNumber) == 0x73746503u);

// ---- Process areas --------------------------------------------------------------------------------
//
// Each audio component's process area has its slot in the last kilobyte of
// the context's component_state, after the display's and clear of the
// components that come before it.
struct HwlAudioProcessSlot {
  uint32_t offset;  // in component_state
  uint32_t bytes;
  constexpr uint32_t end() const { return offset + bytes; }
};
inline constexpr uint32_t kHwlAudioProcessOffset = 3072;
inline constexpr HwlAudioProcessSlot kHwlAdcProcess{kHwlAudioProcessOffset, 184};  // 2 handles of 22 words, 2 words
inline constexpr HwlAudioProcessSlot kHwlAmProcess{kHwlAdcProcess.end(), 48};      // 2 x 5 + 2 words
inline constexpr HwlAudioProcessSlot kHwlApProcess{kHwlAmProcess.end(), 68};       // 3 x 5 + 2 words
inline constexpr HwlAudioProcessSlot kHwlAprProcess{kHwlApProcess.end(), 116};     // 3 x 9 + 2 words
inline constexpr HwlAudioProcessSlot kHwlI2soProcess{kHwlAprProcess.end(), 128};   // 3 x 10 + 2 words
inline constexpr HwlAudioProcessSlot kHwlI2siProcess{kHwlI2soProcess.end(), 64};   // 2 x 7 + 2 words
inline constexpr HwlAudioProcessSlot kHwlSpdifProcess{kHwlI2siProcess.end(), 72};  // 2 x 8 + 2 words
inline constexpr HwlAudioProcessSlot kHwlAadcProcess{kHwlSpdifProcess.end(), 344};
static_assert(kHwlAudioProcessOffset >= kHwlDispProcessOffset + kHwlDispProcessBytes);
static_assert(kHwlAudioProcessOffset >= kHwl1394ProcessOffset + kHwl1394ProcessBytes, "after the HDMI and 1394 areas");
static_assert(kHwlAadcProcess.end() == kHwlComponentProcessBytes, "the audio areas fill the last kilobyte");
static_assert(kHwlI2siProcess.offset % 4 == 0 && kHwlSpdifProcess.offset % 4 == 0 && kHwlAadcProcess.offset % 4 == 0);
// One word of the I2S output's just before the areas: this process has set
// the DACs up (made once per process, on its first open of an output).
inline constexpr uint32_t kHwlI2soDacsReadyOffset = kHwlAudioProcessOffset - 4;
static_assert(kHwlI2soDacsReadyOffset >= kHwlDispProcessOffset + kHwlDispProcessBytes &&
              kHwlI2soDacsReadyOffset >= kHwl1394ProcessOffset + kHwl1394ProcessBytes);

// A component's process area in a context (the component checks its size
// against its slot).
template <typename Area>
Area* HwlAudioProcessArea(HwlProcessContext* context, const HwlAudioProcessSlot& slot) {
  return reinterpret_cast<Area*>(context->component_state + slot.offset);
}

// A component's shared record of instance `n` (0 = the first name).
template <typename Record>
Record* HwlAudioSharedRecord(HWLFramex* frame, const HwlFramexAudioRegion& region, uint32_t n) {
  return static_cast<Record*>(HwlFramexAudioRecord(frame, region, n));
}

// ---- Handle records ----------------------------------------------------------------------------------
//
// The components of the I2S family (input, outputs, S/PDIF) open their
// handle records with this head; the type word follows the component's own
// fields.
struct HwlAudioHandleHead {
  uint32_t name;        // 0 once the last open in the process is closed
  uint32_t open_count;  // opens in this process
  uint32_t mutex;       // the handle mutex (unnamed), made on the first open
  HwlProcessContext* context;
};
static_assert(sizeof(HwlAudioHandleHead) == 16);

// The check every operation makes of its handle: non-null, the type word,
// a name in [first, last] and a context. Answers true when valid.
template <typename Handle>
bool HwlAudioHandleValid(const Handle* handle, uint32_t component, uint32_t first, uint32_t last) {
  return handle && handle->type_word == HwlTypeWord(component) && handle->head.name >= first &&
         handle->head.name <= last && handle->head.context;
}

// What an entry works on: the handle record, its process context, the
// component's process area, the instance's shared record, the chip and the
// instance name.
template <typename Handle, typename Area, typename Record>
struct HwlAudioView {
  Handle* handle;
  HwlProcessContext* context;
  Area* area;
  Record* record;
  uint32_t chip;
  uint32_t name;
};

// The view of a handle record of instance `name` whose context has a frame
// block, through the component's own area and record lookups.
template <typename Handle, typename Area, typename Record>
HwlAudioView<Handle, Area, Record> HwlAudioViewOf(Handle* handle, HwlProcessContext* context, uint32_t name,
                                                  Area* (*area_of)(HwlProcessContext*),
                                                  Record* (*record_of)(HWLFramex*, uint32_t)) {
  return {handle, context, area_of(context), record_of(context->frame, name), context->frame->chip, name};
}

// The view of a handle whose record opens with the common head: false for
// a handle that fails HwlAudioHandleValid (names `first` to `last`) or whose
// context has no frame block.
template <typename Handle, typename Area, typename Record>
bool HwlAudioHeadView(HWL_HANDLE h, uint32_t component, uint32_t first, uint32_t last,
                      Area* (*area_of)(HwlProcessContext*), Record* (*record_of)(HWLFramex*, uint32_t),
                      HwlAudioView<Handle, Area, Record>* out) {
  auto* handle = static_cast<Handle*>(h);
  if (!HwlAudioHandleValid(handle, component, first, last) || !handle->head.context->frame) return false;
  *out = HwlAudioViewOf(handle, handle->head.context, handle->head.name, area_of, record_of);
  return true;
}

// Opens a handle record in this process: the handle mutex on first use, then
// under it the first open (count 1, name, context, type word) or one more.
// Answers true on the first open in the process; false otherwise. When the
// handle mutex cannot be made, *ok is false and nothing changed.
template <typename Handle>
bool HwlAudioHandleOpen(Handle* handle, uint32_t name, HwlProcessContext* context, uint32_t component, bool* ok);
// Closes one open of a handle record: under its mutex the count drops; at 0
// the head and `clear` are cleared. The handle mutex is deleted when
// `delete_mutex` (the process holds nothing else of the component). Answers
// true when the record's last open in the process went.
template <typename Handle, typename Clear>
bool HwlAudioHandleClose(Handle* handle, bool delete_mutex, Clear clear);

// ---- The component mutex ----------------------------------------------------------------------------------
//
// The named mutex of a component, made on first use in the process (its
// handle kept in the process area's word `*slot`, VyrCore_MutexMadeOnce
// with the component's key), and a handle's unnamed mutex (key 0) are held
// with a VyrCoreMutexGuard, taken without a time-out.

// Deletes the mutex in `*slot`, if any, and forgets it.
void HwlAudioMutexForget(uint32_t* slot);

// The kernel's reservation of an instance for this process, made at Open
// (the open does not depend on it) and freed at Close (the kernel's
// clean-up of the component lowers the shared count).
void HwlAudioReserve(uint32_t chip, uint32_t component, uint32_t name);
void HwlAudioFreeReservation(uint32_t chip, uint32_t component, uint32_t name);

// ---- Open and close of an instance ---------------------------------------------------------------------------
//
// The components of the I2S family open and close their instances alike;
// each checks its own arguments first and says what it does at the first
// and last open of a name.

// An Open's arguments once they are checked (the context has a frame block,
// the name is one the component has, `handle` is non-null), with the
// component's code (also its messages' module), its component mutex's key
// on the chip and its message for a name that another open holds exclusive.
struct HwlAudioOpen {
  HWL_HANDLE* handle;
  HwlProcessContext* context;
  uint32_t name;
  uint32_t sharing;
  uint32_t* existed;
  uint32_t component;
  uint32_t key;
  const char* not_shared;
};

// Opens an instance in this process. The handle mutex is made first (so
// that nothing after the shared count is raised can fail); then under the
// component mutex a name open elsewhere is shared, or refused with
// HWL_ERROR_NOT_SHARED when it is exclusive, and a free one is taken:
// sharing, name and count 1 stored, then `first_open(record)`. The
// process's count is raised, the handle record opened (`first_handle(h)`
// at its first open in the process) and the kernel's reservation made (the
// open does not depend on it). Answers HWL_OK with the handle,
// HWL_ERROR_CORE_DRIVER when a mutex cannot be had.
template <typename Area, typename Record, typename FirstOpen, typename FirstHandle>
int HwlAudioOpenInstance(const HwlAudioOpen& open, Area* area, Record* record, FirstOpen first_open,
                         FirstHandle first_handle);

// What a component does at its Close besides the shared steps: before and
// after the kernel's clean-up, at the last open of the name (under the
// component mutex) and after that (the component mutex released). Each is
// empty unless the component says otherwise.
struct HwlAudioCloseSteps {
  void before_free() {}
  void after_free() {}
  void release() {}
  void released() {}
};

// Closes one open of an instance in this process, up to its handle record:
// under the component mutex `before_free`, the kernel's clean-up of the
// reservation (which lowers the shared count), `after_free` and the
// process's count lowered; when the name's last open went, `release`, the
// component mutex released (and deleted once the process holds nothing
// more of the component) and `released`. Answers HWL_OK, or
// HWL_ERROR_CORE_DRIVER when the component mutex cannot be taken.
template <typename Area, typename Record, typename Steps>
int HwlAudioCloseInstance(uint32_t chip, uint32_t component, uint32_t name, uint32_t key, Area* area, Record* record,
                          Steps& steps);

// ---- FIFO notifications ------------------------------------------------------------------------------------
//
// The FIFO status register of the audio block holds the outputs' underflow
// bits (bit 4 FIFO 0, 5 FIFO 1, 6 FIFO 2, bit 3 FIFO 3) and the input's
// overflow bit (bit 2); a 1 written clears a bit.
inline constexpr uint32_t kHwlAudioFifoStatusReg = 0x241C;
// An output's FIFO index when it holds no FIFO interrupt.
inline constexpr uint32_t kHwlAudioNoFifo = 4;
// The status bit of a FIFO index (0: none).
constexpr uint32_t HwlAudioFifoStatusBit(uint32_t index) {
  return index == 0 ? 0x10 : index == 1 ? 0x20 : index == 2 ? 0x40 : index == 3 ? 0x08 : 0;
}
// The FIFO whose underflow a status shows (FIFO 3 first, then 2, 1, 0);
// false when it shows none.
constexpr bool HwlAudioUnderflowFifo(uint32_t status, uint32_t* index) {
  if (status & 0x08) {
    *index = 3;
  } else if (status & 0x40) {
    *index = 2;
  } else if (status & 0x20) {
    *index = 1;
  } else if (status & 0x10) {
    *index = 0;
  } else {
    return false;
  }
  return true;
}

// A refusal of a notification that another process holds: the component's
// result and its message (module = the component's code).
struct HwlAudioNotifyRefusal {
  uint32_t module;
  const char* text;
  int result;
};

// Subscribes a handle to its FIFO notification. Under the handle mutex the
// subscription is refused when another process holds it (the record's flag
// set and this handle without a callback); else the callback and the user
// value are stored and the interrupt turned on (off for no callback) by
// `enable`. Then the record's flag follows the callback under the component
// mutex. Answers HWL_OK, the refusal's result, or HWL_ERROR_CORE_DRIVER
// when the handle mutex cannot be taken.
template <typename View, typename Handle, typename Callback>
int HwlAudioNotifySubscribe(const View& s, Callback Handle::* callback_field, uint32_t Handle::* user_field,
                            Callback callback, uint32_t user_value, uint32_t key, int (*enable)(HWL_HANDLE, uint32_t),
                            const HwlAudioNotifyRefusal& refusal);

// Sets a count of the shared record to 0 under the component mutex (whose
// handle this process keeps in `*mutex`). Answers HWL_OK, or
// HWL_ERROR_CORE_DRIVER when the mutex cannot be taken.
int HwlAudioResetCount(uint32_t* mutex, uint32_t key, uint32_t* count);

// What an output's FIFO underflow interrupt works on.
struct HwlAudioUnderflowInt {
  HwlProcessContext* context;
  uint32_t chip;
  uint32_t component;  // the owner kind asked for, and the messages' module
  uint32_t name;
  uint32_t* fifo_index;            // in the shared record; kHwlAudioNoFifo when none is held
  const uint32_t* notify_enabled;  // in the shared record: a process holds the subscription
  FwIrqCallback callback;          // the interrupt's callback, called with the handle
  const char* failed;              // the message when the FIFO interrupt cannot be had or given back
};
// Acquires the output's FIFO interrupt and subscribes `callback` (enable
// non-zero; a FIFO interrupt held already is kept, since asking again would
// be refused as taken and lose the index), or releases it, unsubscribes
// when a process held the subscription, and forgets the index. The FIFO's
// status bit is cleared before either. An acquire or release refused as
// taken goes on; any other failure is answered as it came.
int HwlAudioEnableUnderflowInt(const HwlAudioUnderflowInt& irq, HWL_HANDLE handle, uint32_t enable);

// ---- Definitions of the templates -----------------------------------------------------------------------------

template <typename Handle>
bool HwlAudioHandleOpen(Handle* handle, uint32_t name, HwlProcessContext* context, uint32_t component, bool* ok) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&handle->head.mutex, 0));
  *ok = lock.held();
  if (!*ok) return false;
  if (handle->head.open_count != 0) {
    ++handle->head.open_count;
    return false;
  }
  handle->head.open_count = 1;
  handle->head.name = name;
  handle->head.context = context;
  handle->type_word = HwlTypeWord(component);
  return true;
}

template <typename Handle, typename Clear>
bool HwlAudioHandleClose(Handle* handle, bool delete_mutex, Clear clear) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&handle->head.mutex, 0));
  if (!lock.held()) return false;
  if (handle->head.open_count > 0) --handle->head.open_count;
  if (handle->head.open_count != 0) return false;
  handle->head.name = 0;
  handle->head.context = nullptr;
  clear(handle);
  lock.release();
  if (delete_mutex) HwlAudioMutexForget(&handle->head.mutex);
  return true;
}

template <typename Area, typename Record, typename FirstOpen, typename FirstHandle>
int HwlAudioOpenInstance(const HwlAudioOpen& open, Area* area, Record* record, FirstOpen first_open,
                         FirstHandle first_handle) {
  const uint32_t name = open.name;
  auto* h = &area->handle[name - 1];
  VyrCoreMutexGuard probe(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
  if (!probe.held()) return HWL_ERROR_CORE_DRIVER;
  probe.release();
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, open.key));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    if (record->name == name) {
      if (record->sharing == HWL_MODE_EXCLUSIVE) {
        lock.release();
        *open.handle = nullptr;
        Hwl_DebugPrint(open.component, 3, "%s", open.not_shared);
        return HWL_ERROR_NOT_SHARED;
      }
      ++record->open_count;
      if (open.existed) *open.existed = 1;
    } else {
      if (open.existed) *open.existed = 0;
      record->sharing = open.sharing;
      record->name = name;
      record->open_count = 1;
      first_open(record);
    }
    ++area->open_count;
  }
  bool ok = false;
  if (HwlAudioHandleOpen(h, name, open.context, open.component, &ok)) first_handle(h);
  HwlAudioReserve(open.context->frame->chip, open.component, name);
  *open.handle = h;
  return HWL_OK;
}

template <typename Area, typename Record, typename Steps>
int HwlAudioCloseInstance(uint32_t chip, uint32_t component, uint32_t name, uint32_t key, Area* area, Record* record,
                          Steps& steps) {
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, key));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  steps.before_free();
  HwlAudioFreeReservation(chip, component, name);
  steps.after_free();
  if (area->open_count > 0) --area->open_count;
  if (record->open_count == 0) {
    steps.release();
    lock.release();
    if (area->open_count == 0) HwlAudioMutexForget(&area->mutex);
    steps.released();
  }
  return HWL_OK;
}

template <typename View, typename Handle, typename Callback>
int HwlAudioNotifySubscribe(const View& s, Callback Handle::* callback_field, uint32_t Handle::* user_field,
                            Callback callback, uint32_t user_value, uint32_t key, int (*enable)(HWL_HANDLE, uint32_t),
                            const HwlAudioNotifyRefusal& refusal) {
  Handle* handle = s.handle;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&handle->head.mutex, 0));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    if (s.record->notify_enabled && !(handle->*callback_field)) {
      lock.release();
      Hwl_DebugPrint(refusal.module, 3, "%s", refusal.text);
      return refusal.result;
    }
    handle->*user_field = user_value;
    handle->*callback_field = callback;
    enable(handle, callback ? 1 : 0);
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, key));
  s.record->notify_enabled = callback ? 1 : 0;
  return HWL_OK;
}
