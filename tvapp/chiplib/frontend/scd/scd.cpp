// The tuner and demodulator driver framework: tables, registration, handle
// lookups, the reference-counted life cycle of chips, tuners and receivers,
// and the driver calls, each made under the chip's or the tuner's lock.
#include "tvapp/chiplib/frontend/scd/scd.h"

#include <cstring>

#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

// ---- Tables (process memory) ---------------------------------------------------

ScdChipEntry g_chips[SCD_MAX_CHIPS];
// A tuner's instance is its index here. A slot counts as registered when its kind is
// SCD_KIND_TUNER, and handles given to callers are the addresses of these slots.
ScdTunerEntry g_tuners[SCD_MAX_TUNERS];
// Filled from the front by scdAddFAT, so the used slots are those below g_fat_count.
ScdReceiverEntry g_fats[SCD_MAX_FATS];
ScdReceiverEntry g_fdc;
uint32_t g_fat_count = 0;
bool g_fdc_registered = false;
// Turned on by scdInitialize before the HAL probe and turned off as the last step of scdCleanup,
// because the close calls made there refuse to run without it.
bool g_initialized = false;

// Reads the first word of the entry, which tells the entry types apart before any cast. The kind
// must therefore stay the first member of the chip, tuner and receiver entries, and the handle
// must not be null.
uint32_t kind_of(SCD_HANDLE h) { return *static_cast<const uint32_t*>(h); }
ScdChipEntry* as_chip(SCD_HANDLE h) { return static_cast<ScdChipEntry*>(h); }
ScdTunerEntry* as_tuner(SCD_HANDLE h) { return static_cast<ScdTunerEntry*>(h); }
ScdReceiverEntry* as_receiver(SCD_HANDLE h) { return static_cast<ScdReceiverEntry*>(h); }
bool is_receiver_kind(uint32_t kind) { return kind == SCD_KIND_FAT || kind == SCD_KIND_FDC; }

// Answers true when the caller has to give up, after printing the message under the caller's name;
// callers just return the code.
bool not_initialized(const char* name) {
  if (g_initialized) return false;
  scdReportError("%s: SCD not initialized\n", name);
  return true;
}

// Reads through the handle, so callers test for null first. A handle of an unknown kind counts as
// not open.
bool is_open(SCD_HANDLE h) {
  switch (kind_of(h)) {
    case SCD_KIND_CHIP: return as_chip(h)->open_count != 0;
    case SCD_KIND_TUNER: return as_tuner(h)->open_count != 0;
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: return as_receiver(h)->open_count != 0;
    default: return false;
  }
}

// The registered chip of an instance, or null.
ScdChipEntry* registered_chip(uint32_t instance) {
  // The range test comes first because the second test indexes the table.
  if (instance >= SCD_MAX_CHIPS || g_chips[instance].kind != SCD_KIND_CHIP) return nullptr;
  return &g_chips[instance];
}

// The registered tuner of an instance, or null (also for none).
ScdTunerEntry* registered_tuner(uint32_t instance) {
  // Receivers pass their tuner_instance here even when it is SCD_NO_INSTANCE; the range test has
  // to reject that value before the table is indexed.
  if (instance >= SCD_MAX_TUNERS || g_tuners[instance].kind != SCD_KIND_TUNER) return nullptr;
  return &g_tuners[instance];
}

// ---- Locked calls ------------------------------------------------------------------

// The texts of one operation's lock failures; `with_code` ones carry the
// adapter's code.
struct LockTexts {
  // With with_code set, both texts are used as format strings and need one conversion for the
  // code, such as %u. Otherwise they are printed through %s, and a percent sign in them means
  // nothing.
  const char* lock;
  const char* unlock;
  bool with_code = false;
};

// Runs `call` holding the lock. Lock and unlock failures are reported and
// answered with the adapter's code; otherwise the call's result is
// answered and `*driver_failed` tells whether it was a failure.
template <typename F>
uint32_t locked(uint32_t lock, const LockTexts& texts, bool* driver_failed, F&& call) {
  *driver_failed = false;
  // If the lock is not obtained the call does not run at all, and *driver_failed stays false.
  // Callers rely on that flag to avoid printing a second message for a failure already reported
  // here.
  if (uint32_t r = scd_os_mutex_lock(lock, kScdLockTimeout)) {
    if (texts.with_code) scdReportError(texts.lock, r);
    else scdReportError("%s", texts.lock);
    return r;
  }
  uint32_t result = call();
  // An unlock failure replaces the call's own result although the call has run: if the call
  // answers 5 and the unlock 3, the caller gets 3 with *driver_failed false.
  if (uint32_t r = scd_os_mutex_unlock(lock)) {
    if (texts.with_code) scdReportError(texts.unlock, r);
    else scdReportError("%s", texts.unlock);
    return r;
  }
  *driver_failed = result != 0;
  return result;
}

// The same, reporting a driver failure with its own text.
template <typename F>
uint32_t locked(uint32_t lock, const LockTexts& texts, const char* failure_text, F&& call) {
  // The overload is picked by the type of the third argument, bool pointer or text. Lock failures
  // were already printed by the inner call, so failure_text is kept for the driver's own failures;
  // a null text leaves those unprinted.
  bool driver_failed = false;
  uint32_t r = locked(lock, texts, &driver_failed, call);
  if (driver_failed && failure_text) scdReportError("%s", failure_text);
  return r;
}

// The checks every driver call through a handle makes: initialised, a
// handle, open, a chip behind it. Answers 0 with the chip, or the refusal.
uint32_t check_driver_call(const char* name, SCD_HANDLE handle, ScdChipEntry** chip) {
  // The null test must come before is_open, which reads through the handle. *chip is written on
  // success only, so callers may use it only after a 0.
  if (not_initialized(name)) return SCD_ERR_NOT_INITIALIZED;
  if (!handle) {
    scdReportError("%s: bad handle\n", name);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!is_open(handle)) {
    scdReportError("%s: handle is not open\n", name);
    return SCD_ERR_NOT_OPEN;
  }
  SCD_HANDLE c = nullptr;
  if (uint32_t r = scdGetChip(handle, &c)) {
    scdReportError("%s: no chip\n", name);
    return r;
  }
  // scdGetChip answers 0 with a null chip when the instance behind the handle is not registered,
  // so its result alone is not enough.
  if (!c) {
    scdReportError("%s: bad chip handle\n", name);
    return SCD_ERR_CHIP;
  }
  *chip = as_chip(c);
  return 0;
}

// Loads the tuner's tuning script of a receiver into its chip: status item
// 2 answers the script's address, configuration item 7 loads it. Answers 0
// or the failing call's code after printing "<name>: get tuner AGC failed"
// or "<name>: set AGC script failed".
uint32_t load_tuning_script(const char* name, SCD_HANDLE receiver) {
  // Both calls receive the address of this pointer and the size of a pointer: the first fills it
  // in, the second hands it on. Each takes the chip lock for itself, so this must be called with
  // the lock free and with the receiver already counted as open.
  const int32_t* script = nullptr;
  if (uint32_t r = scdGetStatus(receiver, SCD_STATUS_TUNING_SCRIPT, &script, sizeof script)) {
    scdReportError("%s: get tuner AGC failed\n", name);
    return r;
  }
  if (uint32_t r = scdSetConfig(receiver, SCD_CONFIG_TUNING_SCRIPT, &script, sizeof script)) {
    scdReportError("%s: set AGC script failed\n", name);
    return r;
  }
  return 0;
}

// Nothing is released here: locks and chip holds recorded in the entries are simply forgotten.
// scdCleanup therefore closes what is open first. The starting states are written after the
// memset, which would otherwise wipe them.
void clear_tables() {
  std::memset(g_chips, 0, sizeof g_chips);
  std::memset(g_tuners, 0, sizeof g_tuners);
  std::memset(g_fats, 0, sizeof g_fats);
  std::memset(&g_fdc, 0, sizeof g_fdc);
  for (ScdChipEntry& c : g_chips) c.state = SCD_STATE_REGISTERED;
  for (ScdReceiverEntry& f : g_fats) f.state = SCD_STATE_CLOSED;
  g_fdc.state = SCD_STATE_CLOSED;
  g_fat_count = 0;
  g_fdc_registered = false;
}

// ---- Receiver open and close (FAT and FDC) -----------------------------------------

struct ReceiverTexts {
  const char* open_chip_failed;
  const char* open_tuner_failed;
  const char* lock;
  const char* unlock;
  const char* open_failed;
  const char* name;  // the operation's name, for the script texts
};

// The first open takes one hold on the chip and, if there is one, on the tuner. Later opens take
// no further hold but still call the driver's Open. close_receiver mirrors this: the driver's
// Close on each close, the holds given back when the count reaches 0.
uint32_t open_receiver(ScdReceiverEntry* rx, SCD_HANDLE* handle, const ReceiverTexts& t) {
  const bool first = rx->open_count == 0;
  SCD_HANDLE chip_handle = nullptr;
  SCD_HANDLE tuner_handle = nullptr;
  if (first) {
    if (uint32_t r = scdOpenChip(rx->chip_instance, &chip_handle)) {
      scdReportError("%s", t.open_chip_failed);
      return r;
    }
    // A tuner that fails to open does not fail the receiver. Its instance is overwritten with
    // none, so later opens do not try it again until SCD_CONFIG_SELECT_TUNER stores a new one.
    if (rx->tuner_instance != SCD_NO_INSTANCE && scdOpenTuner(rx->tuner_instance, &tuner_handle) != 0) {
      scdReportError("%s", t.open_tuner_failed);
      rx->tuner_instance = SCD_NO_INSTANCE;  // the receiver goes on without a tuner
      tuner_handle = nullptr;
    }
  } else {
    // The first open already holds the chip, so a lookup is enough; scdOpenChip would add a hold
    // that the last close does not return.
    chip_handle = registered_chip(rx->chip_instance);
  }
  ScdChipEntry* chip = as_chip(chip_handle);
  if (chip && chip->operations.Open) {
    bool driver_failed = false;
    // The second argument tells the driver what is being opened: the receiver here, the chip
    // itself when scdOpenChip makes the call.
    uint32_t r =
        locked(chip->lock, {t.lock, t.unlock}, &driver_failed, [&] { return chip->operations.Open(chip, rx); });
    // This covers lock failures as well, which locked has already printed; hence the separate test
    // before printing. The count has not been raised yet, so a failed later open has nothing to
    // undo.
    if (r != 0) {
      if (driver_failed) scdReportError("%s", t.open_failed);
      if (first) {
        // Undo what this open did.
        if (tuner_handle) scdCloseTuner(tuner_handle);
        scdCloseChip(chip_handle);
      }
      return r;
    }
  }
  // A later open must not touch the state, or a running receiver would be marked as merely open
  // and its last close would skip the stop.
  if (first) {
    rx->state = SCD_STATE_OPEN;
    rx->format = 0;
  }
  // The FDC loses its stored format on every open, while a FAT keeps it from the second open on.
  if (rx->kind == SCD_KIND_FDC) rx->format = 0;
  // The count has to go up before the script is loaded: scdGetStatus and scdSetConfig refuse a
  // handle whose count is 0.
  ++rx->open_count;
  if (handle) *handle = rx;
  // The result is dropped on purpose of the flow: a failure is printed and the open still
  // succeeds. A driver without GetStatus, for instance, gives a "get tuner AGC failed" line and an
  // open receiver.
  load_tuning_script(t.name, rx);
  return 0;
}

// Besides the texts this carries not_open_code, since a FAT and an FDC that are not open are
// answered with different codes.
struct CloseTexts {
  const char* name;
  const char* bad_handle;
  const char* not_open;
  uint32_t not_open_code;
  const char* stopping;
  const char* lock;
  const char* unlock;
  const char* close_failed;
};

uint32_t close_receiver(SCD_HANDLE handle, uint32_t kind, const CloseTexts& t) {
  if (not_initialized(t.name)) return SCD_ERR_NOT_INITIALIZED;
  // The kind must match exactly, so a FAT handle given to scdCloseFDC is refused even though both
  // share this routine.
  if (!handle || kind_of(handle) != kind) {
    scdReportError("%s", t.bad_handle);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdReceiverEntry* rx = as_receiver(handle);
  if (rx->open_count == 0) {
    scdReportError("%s", t.not_open);
    return t.not_open_code;
  }
  // The stop belongs before the count drops, because scdStop refuses a receiver whose count is 0.
  // With several opens outstanding the receiver keeps running, and a failed stop does not hold up
  // the close.
  if (rx->open_count == 1 && rx->state == SCD_STATE_RUNNING) {
    scdReportError("%s", t.stopping);
    scdStop(rx);
  }
  // Lowered before the driver is called, so the driver sees the number of opens that remain, 0 on
  // the last close.
  --rx->open_count;
  ScdChipEntry* chip = registered_chip(rx->chip_instance);
  if (chip && chip->operations.Close) {
    uint32_t r =
        locked(chip->lock, {t.lock, t.unlock}, t.close_failed, [&] { return chip->operations.Close(chip, rx); });
    if (r != 0) return r;
  }
  if (rx->open_count == 0) {
    // The receiver's own hold on the chip goes first, but the tuner may have another. With one FAT
    // on tuner 24 the chip's count is 2: it falls to 1 here and to 0 when the tuner closes, which
    // is when the chip really shuts.
    if (chip) scdCloseChip(chip);
    if (ScdTunerEntry* tuner = registered_tuner(rx->tuner_instance)) scdCloseTuner(tuner);
    rx->state = SCD_STATE_CLOSED;
  }
  return 0;
}

}  // namespace

// ---- Registration ------------------------------------------------------------------

uint32_t scdAddChip(uint32_t chip_instance, const ChipOperationTable* operations, SCD_HANDLE* handle,
                    const void* user) {
  // Fills the slot but opens nothing: no lock is created and no driver operation is called before
  // scdOpenChip.
  if (chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdAddChip: chip instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!operations) {
    scdReportError("scdAddChip: functions %08X out of range\n", 0u);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdChipEntry& c = g_chips[chip_instance];
  // A second registration is refused and the first one stays as it was. The slot becomes free
  // again when the tables are cleared.
  if (c.kind == SCD_KIND_CHIP) {
    scdReportError("scdAddChip: chip instance %u already added\n", chip_instance);
    return SCD_ERR_CHIP;
  }
  // The table is copied, so the caller's may go away afterwards. The user value is kept as a
  // pointer, and what it points at has to live as long as someone may ask for it through
  // scdGetUser.
  c.operations = *operations;
  c.user = user;
  c.instance = chip_instance;
  c.kind = SCD_KIND_CHIP;
  // 0 means that there is no lock, which holds until the first open; version_call uses this to
  // tell whether it has to lock.
  c.lock = 0;
  if (handle) *handle = &c;
  return 0;
}

// The chip instance is checked for range but need not be registered yet, or ever: on an M423 board
// the tuners are added while chip 0 stays empty. SCD_NO_INSTANCE is accepted for a tuner with no
// chip.
uint32_t scdAddTuner(uint32_t chip_instance, uint32_t tuner_instance, const TunerOperationTable* operations,
                     SCD_HANDLE* handle, const void* user) {
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("scdAddTuner: tuner instance %u out of range\n", tuner_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (chip_instance != SCD_NO_INSTANCE && chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdAddTuner: chip instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!operations) {
    scdReportError("scdAddTuner: functions %08X out of range\n", 0u);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdTunerEntry& t = g_tuners[tuner_instance];
  // As with chips, an occupied slot is refused and keeps its first registration.
  if (t.kind == SCD_KIND_TUNER) {
    scdReportError("scdAddTuner: tuner instance %u already added\n", tuner_instance);
    return SCD_ERR_TUNER;
  }
  t.operations = *operations;
  t.instance = tuner_instance;
  t.chip_instance = chip_instance;
  t.user = user;
  t.kind = SCD_KIND_TUNER;
  t.lock = 0;
  if (handle) *handle = &t;
  return 0;
}

// The caller does not choose the instance; the next free slot is used and its number is found in
// the entry. Unlike scdAddFDC, this does not accept SCD_NO_INSTANCE as the tuner.
uint32_t scdAddFAT(uint32_t chip_instance, uint32_t tuner_instance, const char* name, SCD_HANDLE* handle) {
  if (chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdAddFAT: chip instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("scdAddFAT: tuner instance %u out of range\n", tuner_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (g_fat_count >= SCD_MAX_FATS) {
    scdReportError("scdAddFAT: no FAT available\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdReceiverEntry& f = g_fats[g_fat_count];
  f.kind = SCD_KIND_FAT;
  // The old count becomes the instance and the count then moves on: the first FAT gets 0 and
  // leaves the count at 1.
  f.instance = g_fat_count++;
  f.chip_instance = chip_instance;
  f.tuner_instance = tuner_instance;
  // The pointer is stored, not the characters, and receiver_version hands it out later, so the
  // name must outlive the registration.
  f.name = name;
  if (handle) *handle = &f;
  return 0;
}

// There is a single FDC, so a second call is refused until the tables are cleared. It may be added
// without a tuner by passing SCD_NO_INSTANCE.
uint32_t scdAddFDC(uint32_t chip_instance, uint32_t tuner_instance, const char* name, SCD_HANDLE* handle) {
  if (chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdAddFDC: chip instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (tuner_instance != SCD_NO_INSTANCE && tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("scdAddFDC: tuner instance %u out of range\n", tuner_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (g_fdc_registered) {
    scdReportError("scdAddFDC: no FDC available\n");
    return SCD_ERR_FDC;
  }
  g_fdc_registered = true;
  g_fdc.kind = SCD_KIND_FDC;
  g_fdc.instance = 0;
  g_fdc.chip_instance = chip_instance;
  g_fdc.tuner_instance = tuner_instance;
  g_fdc.name = name;
  if (handle) *handle = &g_fdc;
  return 0;
}

// ---- Instance lookups ----------------------------------------------------------------

uint32_t scdGetChipFromInstance(uint32_t chip_instance, SCD_HANDLE* handle) {
  // Answers the slot for any instance in range, whether or not a chip was added there. A caller
  // that needs a registered chip has to look at the kind or use scdOpenChip, which checks it.
  if (chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdGetChipFromInstance: chip instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!handle) {
    scdReportError("scdGetChipFromInstance: chip handle %08X out of range\n", 0u);
    return SCD_ERR_BAD_ARGUMENT;
  }
  *handle = &g_chips[chip_instance];
  return 0;
}

uint32_t scdGetTunerFromInstance(uint32_t tuner_instance, SCD_HANDLE* handle) {
  // Follows scdGetChipFromInstance: success means that the instance is in range, not that a tuner
  // is registered.
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("scdGetTunerFromInstance: tuner instance %u out of range\n", tuner_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!handle) {
    scdReportError("scdGetTunerFromInstance: tuner handle %08X out of range\n", 0u);
    return SCD_ERR_BAD_ARGUMENT;
  }
  *handle = &g_tuners[tuner_instance];
  return 0;
}

uint32_t scdGetFATTuner(uint32_t fat_instance, uint32_t* tuner_instance) {
  if (fat_instance >= SCD_MAX_FATS || !tuner_instance) return SCD_ERR_BAD_ARGUMENT;
  *tuner_instance = g_fats[fat_instance].tuner_instance;
  // The value is stored even when it is none, and the error code then tells the caller that the
  // receiver has no tuner. This happens after open_receiver has dropped a tuner that failed to
  // open.
  return *tuner_instance == SCD_NO_INSTANCE ? SCD_ERR_TUNER : 0;
}

uint32_t scdGetFDCTuner(uint32_t fdc_instance, uint32_t* tuner_instance) {
  // Only instance 0 exists, as there is one FDC.
  if (fdc_instance != 0 || !tuner_instance) return SCD_ERR_BAD_ARGUMENT;
  *tuner_instance = g_fdc.tuner_instance;
  return *tuner_instance == SCD_NO_INSTANCE ? SCD_ERR_TUNER : 0;
}

// The handle need not be open; the entry's kind decides which type is read.
uint32_t scdGetInstance(SCD_HANDLE handle, uint32_t* instance) {
  if (not_initialized("scdGetInstance")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || !instance) {
    scdReportError("scdGetInstance: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  switch (kind_of(handle)) {
    case SCD_KIND_CHIP: *instance = as_chip(handle)->instance; return 0;
    case SCD_KIND_TUNER: *instance = as_tuner(handle)->instance; return 0;
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: *instance = as_receiver(handle)->instance; return 0;
    default: scdReportError("scdGetInstance: invalid handle type\n"); return SCD_ERR_BAD_ARGUMENT;
  }
}

uint32_t scdGetUser(SCD_HANDLE handle, const void** user) {
  if (!handle || !user) {
    scdReportError("scdGetUser: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  switch (kind_of(handle)) {
    case SCD_KIND_CHIP: *user = as_chip(handle)->user; return 0;
    case SCD_KIND_TUNER: *user = as_tuner(handle)->user; return 0;
    // Receivers carry no user value, so their handles end here, with 1 and no message.
    default: return 1;
  }
}

// Callers need two tests: a non-zero answer is a refusal, but 0 can still come with a null chip
// when the instance is not registered.
uint32_t scdGetChip(SCD_HANDLE handle, SCD_HANDLE* chip) {
  if (not_initialized("scdGetChip")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || !chip) {
    scdReportError("scdGetChip: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  switch (kind_of(handle)) {
    case SCD_KIND_CHIP: *chip = handle; return 0;
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: *chip = registered_chip(as_receiver(handle)->chip_instance); return 0;
    case SCD_KIND_TUNER: {
      uint32_t c = as_tuner(handle)->chip_instance;
      // A tuner registered without a chip is an error, unlike one whose chip instance is merely
      // unregistered, which gets 0 and null.
      if (c == SCD_NO_INSTANCE) {
        scdReportError("scdGetChip: bad chip handle\n");
        return SCD_ERR_CHIP;
      }
      *chip = registered_chip(c);
      return 0;
    }
    default: scdReportError("scdGetChip: invalid handle type\n"); return SCD_ERR_BAD_ARGUMENT;
  }
}

uint32_t scdGetTuner(SCD_HANDLE handle, SCD_HANDLE* tuner) {
  if (not_initialized("scdGetTuner")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || !tuner) {
    scdReportError("scdGetTuner: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdTunerEntry* t = nullptr;
  switch (kind_of(handle)) {
    case SCD_KIND_FAT:
    case SCD_KIND_FDC: t = registered_tuner(as_receiver(handle)->tuner_instance); break;
    case SCD_KIND_TUNER: t = as_tuner(handle); break;
    default: scdReportError("scdGetTuner: invalid handle type\n"); return SCD_ERR_BAD_ARGUMENT;
  }
  if (!t) {
    scdReportError("scdGetTuner: bad tuner handle\n");
    return SCD_ERR_TUNER;
  }
  // The tuner must be open even when the handle passed in is the tuner itself, so on success the
  // tuner's lock exists.
  if (t->open_count == 0) {
    scdReportError("scdGetTuner: tuner handle is not open\n");
    return SCD_ERR_TUNER_NOT_OPEN;
  }
  *tuner = t;
  return 0;
}

// ---- Life cycle -----------------------------------------------------------------------

uint32_t scdInitialize(uint32_t flag) {
  // No flag other than 0 is accepted, and a refused call leaves the tables untouched.
  if (flag != 0) return SCD_ERR_BAD_ARGUMENT;
  // The tables are cleared before halInitialize because the probe registers its chip and tuners
  // into them. If the probe fails its code is answered, but SCD still counts as initialised and
  // scdCleanup can be called.
  clear_tables();
  g_initialized = true;
  return halInitialize();
}

uint32_t scdCleanup() {
  if (not_initialized("scdCleanup")) return SCD_ERR_NOT_INITIALIZED;
  for (uint32_t i = 0; i < g_fat_count; ++i) {
    ScdReceiverEntry& f = g_fats[i];
    if (f.kind == SCD_KIND_FAT && f.open_count != 0) {
      scdReportError("scdCleanup: closing FAT %u\n", i);
      // Forcing the count to 1 makes a single close the last one: a FAT opened three times goes
      // from 3 to 1 and then to 0, which runs the stop and gives back its chip and tuner.
      f.open_count = 1;
      scdCloseFAT(&f);
    }
  }
  if (g_fdc_registered && g_fdc.open_count != 0) {
    scdReportError("scdCleanup: closing FDC %u\n", 0u);
    g_fdc.open_count = 1;
    scdCloseFDC(&g_fdc);
  }
  // Chips come after the receivers so that the holds the receivers had are already returned; what
  // is still open here was held in some other way.
  for (uint32_t i = 0; i < SCD_MAX_CHIPS; ++i) {
    ScdChipEntry& c = g_chips[i];
    if (c.kind == SCD_KIND_CHIP && c.open_count != 0) {
      scdReportError("scdCleanup: closing chip %u\n", i);
      c.open_count = 1;
      scdCloseChip(&c);
    }
  }
  for (uint32_t i = 0; i < SCD_MAX_TUNERS; ++i) {
    ScdTunerEntry& t = g_tuners[i];
    if (t.kind == SCD_KIND_TUNER && t.open_count != 0) {
      scdReportError("scdCleanup: closing tuner %u\n", i);
      t.open_count = 1;
      scdCloseTuner(&t);
    }
  }
  // The entries are wiped after the closes, which need their locks and operations, and
  // g_initialized falls last because the closes check it.
  clear_tables();
  halCleanup();
  g_initialized = false;
  return 0;
}

uint32_t scdOpenChip(uint32_t chip_instance, SCD_HANDLE* handle) {
  // Cleared before the checks so that a refused open leaves a null handle, not an old value.
  if (handle) *handle = nullptr;
  if (not_initialized("scdOpenChip")) return SCD_ERR_NOT_INITIALIZED;
  if (chip_instance >= SCD_MAX_CHIPS) {
    scdReportError("scdOpenChip: instance %u out of range\n", chip_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdChipEntry& c = g_chips[chip_instance];
  if (c.kind != SCD_KIND_CHIP) {
    scdReportError("scdOpenChip: chip instance %u not available\n", chip_instance);
    return SCD_ERR_CHIP;
  }
  // The test sees the count before it is raised, so the block runs for the first open only. A
  // second open takes the count from 1 to 2 and touches neither the HAL nor the driver.
  if (c.open_count++ == 0) {
    if (scd_os_mutex_create(scdChipLockKey(chip_instance), 1, &c.lock) != 0) {
      scdReportError("scdOpenChip: error creating chip mutex\n");
      c.lock = 0;
      c.open_count = 0;
      return SCD_ERR_OS;
    }
    // The HAL opens the chip before the driver's Open runs; if the HAL fails, the driver is not
    // called.
    uint32_t r = halOpenChip(chip_instance);
    if (r != 0) {
      scdReportError("scdOpenChip: error in halOpenChip\n");
    } else if (c.operations.Open) {
      bool driver_failed = false;
      // The chip is passed as both arguments, which is how the driver tells this from a receiver
      // open. The variant with a flag is used because the failure message needs the instance
      // number.
      r = locked(c.lock, {"scdOpenChip: error locking chip\n", "scdOpenChip: error unlocking chip\n"}, &driver_failed,
                 [&] { return c.operations.Open(&c, &c); });
      if (driver_failed) scdReportError("scdOpenChip: error opening chip instance %u\n", chip_instance);
    }
    // Any failure puts the entry back to unopened, with no lock and a count of 0, so the next open
    // starts from the beginning.
    if (r != 0) {
      scd_os_mutex_delete(c.lock);
      c.lock = 0;
      c.open_count = 0;
      return r;
    }
  }
  c.state = SCD_STATE_OPEN;
  if (handle) *handle = &c;
  return 0;
}

uint32_t scdCloseChip(SCD_HANDLE handle) {
  if (not_initialized("scdCloseChip")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || kind_of(handle) != SCD_KIND_CHIP) {
    scdReportError("scdCloseChip: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdChipEntry* c = as_chip(handle);
  if (c->open_count == 0) {
    scdReportError("scdCloseChip: chip not open\n");
    return SCD_ERR_CHIP_NOT_OPEN;
  }
  // While other holds remain, a close only counts down: with a count of 2 it becomes 1 and the
  // driver is not told.
  if (c->open_count > 1) {
    --c->open_count;
    return 0;
  }
  // The driver is called while the count is still 1 and the lock still exists. If it refuses, both
  // are kept, so the caller can try the close again.
  if (c->operations.Close) {
    uint32_t r = locked(c->lock, {"scdCloseChip: error locking chip\n", "scdCloseChip: error unlocking chip\n"},
                        "scdCloseChip: error closing chip\n", [&] { return c->operations.Close(c, c); });
    if (r != 0) return r;  // still open, once
  }
  c->state = SCD_STATE_CLOSED;
  if (scd_os_mutex_delete(c->lock) != 0) scdReportError("scdCloseChip: error deleting chip mutex\n");
  c->lock = 0;
  if (uint32_t r = halCloseChip(c->instance)) {
    scdReportError("scdCloseChip: error in halCloseChip\n");
    return r;
  }
  c->open_count = 0;
  return 0;
}

uint32_t scdOpenTuner(uint32_t tuner_instance, SCD_HANDLE* handle) {
  if (handle) *handle = nullptr;
  if (not_initialized("scdOpenTuner")) return SCD_ERR_NOT_INITIALIZED;
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("scdOpenTuner: instance %u out of range\n", tuner_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdTunerEntry& t = g_tuners[tuner_instance];
  if (t.kind != SCD_KIND_TUNER) {
    scdReportError("scdOpenTuner: tuner instance %u not available\n", tuner_instance);
    return SCD_ERR_TUNER;
  }
  // The first open creates the lock, then opens the tuner in the HAL, then runs Init under the
  // lock. Later opens just count.
  if (t.open_count++ == 0) {
    if (scd_os_mutex_create(scdTunerLockKey(tuner_instance), 1, &t.lock) != 0) {
      scdReportError("scdOpenTuner: error creating tuner mutex\n");
      t.lock = 0;
      t.open_count = 0;
      return SCD_ERR_OS;
    }
    // For tuners 1 to 24 this takes a hold on chip 0, so it fails when that chip is not
    // registered.
    uint32_t r = halOpenTuner(tuner_instance);
    // Remembers whether the HAL part succeeded, because r may later hold an error from Init. The
    // cleanup below must return the chip hold in that case but not when halOpenTuner itself
    // failed.
    bool hal_open = r == 0;
    if (!hal_open) {
      scdReportError("scdOpenTuner: error in halOpenTuner\n");
    } else if (t.operations.Init) {
      r = locked(t.lock, {"scdOpenTuner: error locking tuner\n", "scdOpenTuner: error unlocking tuner\n"},
                 "scdOpenTuner: error initializing tuner\n", [&] { return t.operations.Init(&t, 0); });
    }
    if (r != 0) {
      if (hal_open) halCloseTuner(tuner_instance);
      scd_os_mutex_delete(t.lock);
      t.lock = 0;
      t.open_count = 0;
      return r;
    }
  }
  t.state = SCD_STATE_OPEN;
  if (handle) *handle = &t;
  return 0;
}

uint32_t scdCloseTuner(SCD_HANDLE handle) {
  if (not_initialized("scdCloseTuner")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || kind_of(handle) != SCD_KIND_TUNER) {
    scdReportError("scdCloseTuner: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdTunerEntry* t = as_tuner(handle);
  if (t->open_count == 0) {
    scdReportError("scdCloseTuner: tuner not open\n");
    return SCD_ERR_TUNER_NOT_OPEN;
  }
  // The count falls before the driver is called, in contrast to scdCloseChip, so a failed Deinit
  // does not leave the tuner open.
  if (--t->open_count > 0) return 0;
  // The last close: counted as closed whatever fails on the way, so the
  // lock and the chip the open took are given back in every case.
  t->state = SCD_STATE_CLOSED;
  uint32_t result = 0;
  if (t->operations.Deinit) {
    result = locked(t->lock, {"scdCloseTuner: error locking tuner\n", "scdCloseTuner: error unlocking tuner\n"},
                    "scdCloseTuner: error deinitializing tuner\n", [&] { return t->operations.Deinit(t); });
  }
  if (scd_os_mutex_delete(t->lock) != 0) scdReportError("scdCloseTuner: error deleting tuner mutex\n");
  t->lock = 0;
  if (uint32_t r = halCloseTuner(t->instance)) {
    scdReportError("scdCloseTuner: error in halCloseTuner\n");
    // The first error wins: a Deinit failure is not replaced by one from the HAL, though both are
    // printed.
    if (result == 0) result = r;
  }
  return result;
}

uint32_t scdOpenFAT(uint32_t fat_instance, SCD_HANDLE* handle) {
  if (handle) *handle = nullptr;
  if (not_initialized("scdOpenFAT")) return SCD_ERR_NOT_INITIALIZED;
  if (fat_instance >= SCD_MAX_FATS) {
    scdReportError("scdOpenFAT: instance %u out of range\n", fat_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  ScdReceiverEntry* rx = &g_fats[fat_instance];
  if (rx->kind != SCD_KIND_FAT) {
    scdReportError("scdOpenFAT: instance %u not available\n", fat_instance);
    return SCD_ERR_FAT;
  }
  // The texts are matched to the members of ReceiverTexts by position, so the order here and there
  // has to change together.
  return open_receiver(
      rx, handle,
      {"scdOpenFAT: open chip failed\n", "scdOpenFAT: open tuner failed\n", "scdOpenFAT: error locking chip\n",
       "scdOpenFAT: error unlocking chip\n", "scdOpenFAT: error opening chip FAT\n", "scdOpenFAT"});
}

uint32_t scdOpenFDC(uint32_t fdc_instance, SCD_HANDLE* handle) {
  if (handle) *handle = nullptr;
  if (not_initialized("scdOpenFDC")) return SCD_ERR_NOT_INITIALIZED;
  if (fdc_instance != 0) {
    scdReportError("scdOpenFDC: instance %u out of range\n", fdc_instance);
    return SCD_ERR_BAD_ARGUMENT;
  }
  // Asks both the flag and the kind before the shared open is entered, since the FDC entry exists
  // in memory even when nothing was added.
  if (!g_fdc_registered || g_fdc.kind != SCD_KIND_FDC) {
    scdReportError("scdOpenFDC: instance %u not available\n", fdc_instance);
    return SCD_ERR_FDC;
  }
  return open_receiver(
      &g_fdc, handle,
      {"scdOpenFDC: open chip failed\n", "scdOpenFDC: open tuner failed\n", "scdOpenFDC: error locking chip\n",
       "scdOpenFDC: error unlocking chip\n", "scdOpenFDC: error opening chip FDC\n", "scdOpenFDC"});
}

uint32_t scdCloseFAT(SCD_HANDLE handle) {
  // The close texts and the code are also matched by position, with the not-open code in fourth
  // place.
  return close_receiver(handle, SCD_KIND_FAT,
                        {"scdCloseFAT", "scdCloseFAT: bad handle\n", "scdCloseFAT: FAT not open\n",
                         SCD_ERR_FAT_NOT_OPEN, "scdCloseFAT: stopping\n", "scdCloseFAT: error locking chip\n",
                         "scdCloseFAT: error unlocking chip\n", "scdCloseFAT: error closing chip FAT\n"});
}

uint32_t scdCloseFDC(SCD_HANDLE handle) {
  return close_receiver(handle, SCD_KIND_FDC,
                        {"scdCloseFDC", "scdCloseFDC: bad handle\n", "scdCloseFDC: FDC not open\n",
                         SCD_ERR_FDC_NOT_OPEN, "scdCloseFDC: stopping\n", "scdCloseFDC: error locking chip\n",
                         "scdCloseFDC: error unlocking chip\n", "scdCloseFDC: error closing chip FDC\n"});
}

// ---- Receiver control ------------------------------------------------------------------

namespace {

// The checks of scdStart and scdStop: initialised, a receiver, open.
uint32_t check_receiver(const char* name, SCD_HANDLE handle) {
  // The null test protects the kind lookup, and the kind test keeps chips and tuners away from
  // callers that cast the handle to a receiver.
  if (not_initialized(name)) return SCD_ERR_NOT_INITIALIZED;
  if (!handle || !is_receiver_kind(kind_of(handle))) {
    scdReportError("%s: bad handle\n", name);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!is_open(handle)) {
    scdReportError("%s: handle is not open\n", name);
    return SCD_ERR_NOT_OPEN;
  }
  return 0;
}

}  // namespace

uint32_t scdStart(SCD_HANDLE receiver, uint32_t format) {
  if (uint32_t r = check_receiver("scdStart", receiver)) return r;
  ScdReceiverEntry* rx = as_receiver(receiver);
  // A receiver whose chip cannot be found is refused and keeps its state.
  SCD_HANDLE c = nullptr;
  if (uint32_t r = scdGetChip(rx, &c)) return r;
  if (!c) {
    scdReportError("scdStart: bad chip handle\n");
    return SCD_ERR_CHIP;
  }
  // SCD_MOD_FORMAT__LAST starts with the stored format and any other value replaces it. A start
  // with format 3 followed by one with the special value uses 3 again; after a first open the
  // stored value is 0.
  if (format == SCD_MOD_FORMAT__LAST) format = rx->format;
  else rx->format = format;
  ScdChipEntry* chip = as_chip(c);
  // A driver without Start is not an error: the receiver is still marked as running. The state
  // changes only once the driver has agreed.
  if (chip->operations.Start) {
    uint32_t r = locked(chip->lock, {"scdStart: error locking chip\n", "scdStart: error unlocking chip\n"},
                        "scdStart: error starting chip\n", [&] { return chip->operations.Start(chip, rx, format); });
    if (r != 0) return r;
  }
  rx->state = SCD_STATE_RUNNING;
  return 0;
}

uint32_t scdStop(SCD_HANDLE receiver) {
  if (uint32_t r = check_receiver("scdStop", receiver)) return r;
  ScdReceiverEntry* rx = as_receiver(receiver);
  SCD_HANDLE c = nullptr;
  // Unlike scdStart, a missing chip or a driver without Stop does not refuse the call; the
  // receiver is simply marked as stopped.
  if (scdGetChip(rx, &c) == 0 && c && as_chip(c)->operations.Stop) {
    ScdChipEntry* chip = as_chip(c);
    uint32_t r = locked(chip->lock, {"scdStop: error locking chip\n", "scdStop: error unlocking chip\n"},
                        "scdStop: error stopping chip\n", [&] { return chip->operations.Stop(chip, rx); });
    if (r != 0) return r;
  }
  // The state goes back to open, not closed, because the handle is still held.
  rx->state = SCD_STATE_OPEN;
  return 0;
}

// ---- Driver calls through a handle ----------------------------------------------------

uint32_t scdGetStatus(SCD_HANDLE handle, uint32_t item, void* data, uint32_t size) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdGetStatus", handle, &chip)) return r;
  // Here a missing operation is an error, in contrast to Start and Stop, since there would be no
  // data to answer.
  if (!chip->operations.GetStatus) return SCD_ERR_NO_CHIP_OPERATION;
  bool driver_failed = false;
  // The last argument turns on with_code, so these two texts are formats and their %u receives the
  // lock's code.
  uint32_t r =
      locked(chip->lock, {"scdGetStatus: error %u locking chip\n", "scdGetStatus: error %u unlocking chip\n", true},
             &driver_failed, [&] { return chip->operations.GetStatus(chip, handle, item, data, size); });
  if (driver_failed) scdReportError("scdGetStatus: error %u getting chip status\n", r);
  if (r != 0) return r;
  // For the two receiver items the framework adds what it alone keeps, the running state. This
  // follows the driver call, so the driver cannot overwrite it, and the size and kind are checked
  // before the write.
  if (item == SCD_STATUS_FAT || item == SCD_STATUS_FDC) {
    const bool fat = item == SCD_STATUS_FAT;
    if (size != (fat ? SCD_STATUS_FAT_SIZE : SCD_STATUS_FDC_SIZE) || !data) {
      scdReportError("scdGetStatus: bad size\n");
      return SCD_ERR_BAD_ARGUMENT;
    }
    if (kind_of(handle) != (fat ? SCD_KIND_FAT : SCD_KIND_FDC)) {
      scdReportError("scdGetStatus: bad handle type\n");
      return SCD_ERR_BAD_ARGUMENT;
    }
    // Index 1 is the second 32-bit word, bytes 4 to 7 of the answer; the other words stay as the
    // driver left them.
    static_cast<uint32_t*>(data)[1] = as_receiver(handle)->state == SCD_STATE_RUNNING ? 1 : 0;
  }
  return 0;
}

uint32_t scdSetConfig(SCD_HANDLE handle, uint32_t item, void* data, uint32_t size) {
  // These checks are made here and not left to check_driver_call because selecting a tuner does
  // work before the chip is looked up.
  if (not_initialized("scdSetConfig")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle) {
    scdReportError("scdSetConfig: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!is_open(handle)) {
    scdReportError("scdSetConfig: handle is not open\n");
    return SCD_ERR_NOT_OPEN;
  }
  if (item == SCD_CONFIG_SELECT_TUNER) {
    if (!data) {
      scdReportError("scdSetConfig: arg out of range\n");
      return SCD_ERR_BAD_ARGUMENT;
    }
    // For a chip or tuner handle there is no tuner to exchange, and the item goes straight to the
    // driver.
    if (is_receiver_kind(kind_of(handle))) {
      ScdReceiverEntry* rx = as_receiver(handle);
      const uint32_t tuner_instance = *static_cast<const uint32_t*>(data);
      if (tuner_instance >= SCD_MAX_TUNERS) {
        scdReportError("scdSetConfig: tuner instance out of range\n");
        return SCD_ERR_TUNER;
      }
      SCD_HANDLE new_tuner = nullptr;
      // The new tuner is opened before the old one is closed. A failure leaves the receiver with
      // its old tuner, and selecting the current tuner again moves its count from 1 to 2 and back
      // to 1 without shutting it.
      if (uint32_t r = scdOpenTuner(tuner_instance, &new_tuner)) {
        scdReportError("scdSetConfig: error opening tuner instance %u\n", tuner_instance);
        return r;
      }
      if (ScdTunerEntry* old_tuner = registered_tuner(rx->tuner_instance)) scdCloseTuner(old_tuner);
      // Stored before the script is requested, so the driver is asked about a receiver that
      // already names its new tuner. The nested scdSetConfig call uses another item and does not
      // come back into this branch.
      rx->tuner_instance = tuner_instance;
      if (uint32_t r = load_tuning_script("scdSetConfig", rx)) return r;
    }
  }
  // A tuner selection continues to this point as well, so the driver also learns of it through
  // SetConfig.
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdSetConfig", handle, &chip)) return r;
  if (!chip->operations.SetConfig) return SCD_ERR_NO_CHIP_OPERATION;
  return locked(chip->lock, {"scdSetConfig: error locking chip\n", "scdSetConfig: error unlocking chip\n"},
                "scdSetConfig: error setting chip config\n",
                [&] { return chip->operations.SetConfig(chip, handle, item, data, size); });
}

uint32_t scdWriteGPIO(SCD_HANDLE handle, uint32_t mask, uint32_t value) {
  ScdChipEntry* chip = nullptr;
  // Any open handle with a chip behind it will do: a receiver or tuner handle leads to the pins of
  // its chip.
  if (uint32_t r = check_driver_call("scdWriteGPIO", handle, &chip)) return r;
  if (!chip->operations.WriteGPIO) return SCD_ERR_NO_CHIP_OPERATION;
  return locked(chip->lock, {"scdWriteGPIO: error locking chip\n", "scdWriteGPIO: error unlocking chip\n"},
                "scdWriteGPIO: error writing chip GPIO\n",
                [&] { return chip->operations.WriteGPIO(chip, mask, value); });
}

uint32_t scdReadGPIO(SCD_HANDLE handle, uint32_t mask, uint32_t* value) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdReadGPIO", handle, &chip)) return r;
  if (!chip->operations.ReadGPIO) return SCD_ERR_NO_CHIP_OPERATION;
  return locked(chip->lock, {"scdReadGPIO: error locking chip\n", "scdReadGPIO: error unlocking chip\n"},
                "scdReadGPIO: error reading chip GPIO\n", [&] { return chip->operations.ReadGPIO(chip, mask, value); });
}

uint32_t scdWriteI2C(SCD_HANDLE handle, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                     uint8_t* data) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdWriteI2C", handle, &chip)) return r;
  if (!chip->operations.WriteI2C) return SCD_ERR_NO_CHIP_OPERATION;
  // The address arguments pass through unchanged; the lock keeps the transfer from mixing with
  // other driver calls on the same chip.
  return locked(chip->lock, {"scdWriteI2C: error locking chip\n", "scdWriteI2C: error unlocking chip\n"},
                "scdWriteI2C: error writing chip I2C\n",
                [&] { return chip->operations.WriteI2C(chip, address, sub_address, sub_length, length, data); });
}

uint32_t scdReadI2C(SCD_HANDLE handle, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                    uint8_t* data) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdReadI2C", handle, &chip)) return r;
  if (!chip->operations.ReadI2C) return SCD_ERR_NO_CHIP_OPERATION;
  return locked(chip->lock, {"scdReadI2C: error locking chip\n", "scdReadI2C: error unlocking chip\n"},
                "scdReadI2C: error reading chip I2C\n",
                [&] { return chip->operations.ReadI2C(chip, address, sub_address, sub_length, length, data); });
}

uint32_t scdWriteChip(SCD_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdWriteChip", handle, &chip)) return r;
  return locked(chip->lock, {"scdWriteChip: error locking chip\n", "scdWriteChip: error unlocking chip\n"},
                "scdWriteChip: error writing chip\n", [&] {
                  // The driver's own access is preferred and the HAL is the fallback. The choice
                  // is made inside the locked call, so both ways are serialised with the other
                  // operations of the chip.
                  if (chip->operations.WriteChip) return chip->operations.WriteChip(chip, aperture, reg, length, data);
                  return halWriteChip(chip->instance, aperture, reg, length, data);
                });
}

uint32_t scdReadChip(SCD_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data) {
  ScdChipEntry* chip = nullptr;
  if (uint32_t r = check_driver_call("scdReadChip", handle, &chip)) return r;
  return locked(chip->lock, {"scdReadChip: error locking chip\n", "scdReadChip: error unlocking chip\n"},
                "scdReadChip: error reading chip\n", [&] {
                  // The same choice as in scdWriteChip, made separately, so a driver may supply
                  // one direction and leave the other to the HAL.
                  if (chip->operations.ReadChip) return chip->operations.ReadChip(chip, aperture, reg, length, data);
                  return halReadChip(chip->instance, aperture, reg, length, data);
                });
}

uint32_t scdSetTunerFrequency(SCD_HANDLE handle, uint32_t frequency_hz, uint32_t format) {
  static constexpr LockTexts kTunerLock = {"scdSetTunerFrequency: error locking tuner\n",
                                           "scdSetTunerFrequency: error unlocking tuner\n"};
  static constexpr const char* kTunerFailed = "scdSetTunerFrequency: error tuning tuner\n";
  if (not_initialized("scdSetTunerFrequency")) return SCD_ERR_NOT_INITIALIZED;
  if (!handle) {
    scdReportError("scdSetTunerFrequency: bad handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (!is_open(handle)) {
    scdReportError("scdSetTunerFrequency: handle is not open\n");
    return SCD_ERR_NOT_OPEN;
  }
  SCD_HANDLE c = nullptr;
  // A tuner registered without a chip is refused by this lookup, before its own SetFrequency is
  // considered.
  if (uint32_t r = scdGetChip(handle, &c)) {
    scdReportError("scdSetTunerFrequency: no chip\n");
    return r;
  }
  const uint32_t kind = kind_of(handle);
  // A null chip is tolerated for a tuner handle, which needs only its own operations. This lets a
  // tuner be tuned on a board where its chip instance is not registered.
  if (!c && kind != SCD_KIND_TUNER) {
    scdReportError("scdSetTunerFrequency: bad chip handle\n");
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (kind == SCD_KIND_TUNER) {
    ScdTunerEntry* t = as_tuner(handle);
    if (!t->operations.SetFrequency) return 0;
    // The null argument stands where a receiver would be passed: this tuner is being tuned on its
    // own.
    return locked(t->lock, kTunerLock, kTunerFailed,
                  [&] { return t->operations.SetFrequency(t, nullptr, frequency_hz, format); });
  }
  if (!is_receiver_kind(kind)) return SCD_ERR_BAD_ARGUMENT;  // a chip is not tuned directly

  ScdReceiverEntry* rx = as_receiver(handle);
  ScdChipEntry* chip = as_chip(c);
  // Noted before the stop, which changes the state to open; reading it afterwards would lose the
  // need to restart.
  const bool was_running = rx->state == SCD_STATE_RUNNING;
  if (was_running) {
    if (uint32_t r = scdStop(rx)) {
      scdReportError("scdSetTunerFrequency: error stopping demod\n");
      return r;
    }
  }
  // The tuner is set before the chip. Each runs under its own lock, and the first lock is released
  // before the second is taken. A receiver with no tuner, or a tuner without SetFrequency, goes on
  // to the chip.
  ScdTunerEntry* t = registered_tuner(rx->tuner_instance);
  if (t && t->operations.SetFrequency) {
    uint32_t r = locked(t->lock, kTunerLock, kTunerFailed,
                        [&] { return t->operations.SetFrequency(t, rx, frequency_hz, format); });
    // An error ends the sequence at this point, so a receiver that was running remains stopped
    // until someone starts it again.
    if (r != 0) return r;
  }
  if (chip->operations.SetFrequency) {
    uint32_t r = locked(chip->lock,
                        {"scdSetTunerFrequency: error locking chip\n", "scdSetTunerFrequency: error unlocking chip\n"},
                        "scdSetTunerFrequency: error setting chip frequency\n",
                        [&] { return chip->operations.SetFrequency(chip, rx, frequency_hz, format); });
    if (r != 0) return r;
  }
  if (was_running) {
    // The restart uses the format stored by the last scdStart, not the format argument, which went
    // to the tuner and the chip only.
    if (uint32_t r = scdStart(rx, SCD_MOD_FORMAT__LAST)) {
      scdReportError("scdSetTunerFrequency: error restarting demod\n");
      return r;
    }
  }
  return 0;
}

// ---- Tuner calls -------------------------------------------------------------------------

namespace {

// The checks of the tuner calls: an open tuner.
uint32_t check_tuner(const char* name, SCD_HANDLE tuner) {
  // The kind is tested as well as null because the callers cast the handle to a tuner entry.
  if (!tuner || kind_of(tuner) != SCD_KIND_TUNER) {
    scdReportError("%s: bad handle\n", name);
    return SCD_ERR_BAD_ARGUMENT;
  }
  if (as_tuner(tuner)->open_count == 0) {
    scdReportError("%s: handle is not open\n", name);
    return SCD_ERR_NOT_OPEN;
  }
  return 0;
}

}  // namespace

uint32_t scdWriteTuner(SCD_HANDLE tuner, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data) {
  if (uint32_t r = check_tuner("scdWriteTuner", tuner)) return r;
  // The instance, not the entry, goes to the HAL, which finds the address and uses the chip's I2C
  // operations. No tuner lock is taken here, in contrast to scdTunerIOCTL.
  return halWriteTuner(as_tuner(tuner)->instance, sub_address, sub_length, length, data);
}

uint32_t scdReadTuner(SCD_HANDLE tuner, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data) {
  if (uint32_t r = check_tuner("scdReadTuner", tuner)) return r;
  return halReadTuner(as_tuner(tuner)->instance, sub_address, sub_length, length, data);
}

uint32_t scdTunerIOCTL(SCD_HANDLE tuner, uint32_t command, void* data, void* argument) {
  if (uint32_t r = check_tuner("scdTunerIOCTL", tuner)) return r;
  ScdTunerEntry* t = as_tuner(tuner);
  // A tuner without Ioctl accepts any command with 0, so success does not prove that the command
  // did something.
  if (!t->operations.Ioctl) return 0;
  return locked(t->lock, {"scdTunerIOCTL: error locking tuner\n", "scdTunerIOCTL: error unlocking tuner\n"},
                "scdTunerIOCTL: error in tuner ioctl\n",
                [&] { return t->operations.Ioctl(t, command, data, argument); });
}

// ---- Versions ------------------------------------------------------------------------------

namespace {

// A version operation runs under the entry's lock while the entry is open
// (the lock exists only then).
template <typename F>
uint32_t version_call(uint32_t lock, F&& call) {
  // A closed entry has lock 0 and its operation is called directly, which lets versions be read
  // before anything is opened.
  if (lock == 0) return call();
  // The cast is needed: a bare nullptr fits both overloads of locked, the flag and the text, and
  // would be ambiguous. The null text means that a driver failure is returned without a message.
  return locked(lock, {"scdGetVersion: error locking\n", "scdGetVersion: error unlocking\n"},
                static_cast<const char*>(nullptr), call);
}

uint32_t receiver_version(const ScdReceiverEntry& rx, uint32_t kind, ScdVersion* version) {
  // Zeroed first so that the numbers are defined when the chip is missing or has no GetVersion.
  version->major = version->minor = version->build = version->extra = 0;
  if (ScdChipEntry* chip = registered_chip(rx.chip_instance); chip && chip->operations.GetVersion) {
    // The result is dropped, so a failing driver does not fail the request.
    version_call(chip->lock, [&] { return chip->operations.GetVersion(chip, kind, version); });
  }
  // Set after the driver call, which may have put its own name there; the receiver's registered
  // name is the one reported.
  version->name = rx.name;
  return 0;
}

}  // namespace

uint32_t scdGetVersion(uint32_t kind, uint32_t instance, ScdVersion* version) {
  if (not_initialized("scdGetVersion")) return SCD_ERR_NOT_INITIALIZED;
  if (!version) return SCD_ERR_BAD_ARGUMENT;
  switch (kind) {
    case SCD_VERSION_FRAMEWORK: *version = kScdVersion; return 0;
    case SCD_VERSION_CHIP:
    case SCD_VERSION_CHIP_FIRMWARE: {
      // The chip has to be registered but not open; version_call deals with both cases.
      ScdChipEntry* chip = registered_chip(instance);
      if (!chip) return SCD_ERR_BAD_ARGUMENT;
      if (!chip->operations.GetVersion) return SCD_ERR_NO_CHIP_OPERATION;
      return version_call(chip->lock, [&] { return chip->operations.GetVersion(chip, kind, version); });
    }
    case SCD_VERSION_TUNER: {
      ScdTunerEntry* t = registered_tuner(instance);
      if (!t) return SCD_ERR_BAD_ARGUMENT;
      if (!t->operations.GetVersion) return SCD_ERR_NO_TUNER_VERSION;
      return version_call(t->lock, [&] { return t->operations.GetVersion(t, version); });
    }
    case SCD_VERSION_FAT:
      // The range test guards the index. An unused slot is refused here, since receiver_version
      // does not check it.
      if (instance >= SCD_MAX_FATS || g_fats[instance].kind != SCD_KIND_FAT) return SCD_ERR_BAD_ARGUMENT;
      return receiver_version(g_fats[instance], kind, version);
    case SCD_VERSION_FDC:
      if (instance != 0 || !g_fdc_registered) return SCD_ERR_BAD_ARGUMENT;
      return receiver_version(g_fdc, kind, version);
    default: return SCD_ERR_BAD_ARGUMENT;
  }
}
