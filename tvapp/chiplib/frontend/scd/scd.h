// The tuner and demodulator driver framework. It stands between the front-end
// component and the drivers of the actual chips: a demodulator driver
// registers a chip with its table of 14 operations, a tuner driver a tuner
// with its table of 6, and each receiver of a chip (an in-band receiver,
// FAT, or the out-of-band receiver, FDC) is registered with the chip and the
// tuner that feed it. Users get handles onto chips, tuners and receivers;
// the framework reference-counts their opening, checks every handle and
// state before a driver is called, runs every driver call under the chip's
// or the tuner's kernel semaphore, and strings driver operations together
// into the steps a user needs.
//
// The tables live in plain process memory: every process that uses the
// framework initialises its own copy (scdInitialize), which registers the
// drivers of the board through the hal. The kernel semaphores are named,
// so the processes of one chip serialise their driver calls on the same
// objects.
//
// Messages go to the standard output through scdReportError, each line
// beginning with the operation's name and a colon.
//
// Results: 0 done, driver codes passed through unchanged, and the
// framework's own codes below.
#pragma once

#include <cstddef>
#include <cstdint>

// A pointer to one of the framework's entries; the first word of every
// entry is its kind.
using SCD_HANDLE = void*;

// Entry kinds.
inline constexpr uint32_t SCD_KIND_FREE = 0;
inline constexpr uint32_t SCD_KIND_CHIP = 1;
inline constexpr uint32_t SCD_KIND_FAT = 2;
inline constexpr uint32_t SCD_KIND_FDC = 3;
inline constexpr uint32_t SCD_KIND_TUNER = 4;

// Table sizes.
inline constexpr uint32_t SCD_MAX_CHIPS = 2;
inline constexpr uint32_t SCD_MAX_TUNERS = 25;
inline constexpr uint32_t SCD_MAX_FATS = 2;
inline constexpr uint32_t SCD_MAX_FDCS = 1;

// No instance: a tuner on no chip's bus, a receiver without a tuner.
inline constexpr uint32_t SCD_NO_INSTANCE = 0xFFFFFFFFu;

// Entry states.
inline constexpr uint32_t SCD_STATE_REGISTERED = 0;  // chips and tuners after scdInitialize
inline constexpr uint32_t SCD_STATE_CLOSED = 1;
inline constexpr uint32_t SCD_STATE_OPEN = 2;  // receivers: open and stopped
inline constexpr uint32_t SCD_STATE_RUNNING = 3;

// Modulation formats (the demodulator's codes, passed through).
inline constexpr uint32_t SCD_MOD_FORMAT__LAST = 1;  // scdStart: the format of the last start
inline constexpr uint32_t SCD_MOD_FORMAT__8VSB = 2;
inline constexpr uint32_t SCD_MOD_FORMAT__64QAM = 3;
inline constexpr uint32_t SCD_MOD_FORMAT__256QAM = 4;
inline constexpr uint32_t SCD_MOD_FORMAT__FAT_AUTO = 5;
inline constexpr uint32_t SCD_MOD_FORMAT__FDC = 6;
inline constexpr uint32_t SCD_MOD_FORMAT__NTSC = 7;
inline constexpr uint32_t SCD_MOD_FORMAT__PAL_I = 11;
inline constexpr uint32_t SCD_MOD_FORMAT__ANALOG_LAST = 29;
inline constexpr uint32_t SCD_MOD_FORMAT__COFDM = 30;

// Result codes of the framework.
inline constexpr uint32_t SCD_OK = 0;
inline constexpr uint32_t SCD_ERR_OS = 1;  // an OS adapter call failed
inline constexpr uint32_t SCD_ERR_NOT_INITIALIZED = 2;
inline constexpr uint32_t SCD_ERR_BAD_ARGUMENT = 3;  // bad handle or kind, null, out of range, bad size
inline constexpr uint32_t SCD_ERR_NO_CHIP_OPERATION = 4;
inline constexpr uint32_t SCD_ERR_NO_TUNER_VERSION = 5;
inline constexpr uint32_t SCD_ERR_CHIP = 6;   // chip not registered or already; no chip
inline constexpr uint32_t SCD_ERR_TUNER = 7;  // tuner not registered, already, out of range; none
inline constexpr uint32_t SCD_ERR_FAT = 8;
inline constexpr uint32_t SCD_ERR_FDC = 9;
inline constexpr uint32_t SCD_ERR_NOT_OPEN = 10;
inline constexpr uint32_t SCD_ERR_CHIP_NOT_OPEN = 11;
inline constexpr uint32_t SCD_ERR_TUNER_NOT_OPEN = 12;
inline constexpr uint32_t SCD_ERR_FAT_NOT_OPEN = 13;
inline constexpr uint32_t SCD_ERR_FDC_NOT_OPEN = 14;

// Status items the framework looks at (the items are the driver's).
inline constexpr uint32_t SCD_STATUS_TUNING_SCRIPT = 2;  // 4 bytes: the tuner's script address
inline constexpr uint32_t SCD_STATUS_FAT = 9;            // the FAT status record
inline constexpr uint32_t SCD_STATUS_FDC = 10;           // the FDC status record
inline constexpr uint32_t SCD_STATUS_FAT_SIZE = 160;
inline constexpr uint32_t SCD_STATUS_FDC_SIZE = 76;
// Configuration items the framework sends or looks at.
inline constexpr uint32_t SCD_CONFIG_TUNING_SCRIPT = 7;  // 4 bytes: a script address to load
inline constexpr uint32_t SCD_CONFIG_SELECT_TUNER = 12;  // first word: the receiver's new tuner

// A version record: name, major, minor, build and a fifth word.
struct ScdVersion {
  const char* name;
  uint32_t major;
  uint32_t minor;
  uint32_t build;
  uint32_t extra;
};
static_assert(sizeof(ScdVersion) == 20 && offsetof(ScdVersion, extra) == 16, "five words");

// Version kinds of scdGetVersion.
inline constexpr uint32_t SCD_VERSION_FRAMEWORK = 0;
inline constexpr uint32_t SCD_VERSION_CHIP = 1;
inline constexpr uint32_t SCD_VERSION_TUNER = 2;
inline constexpr uint32_t SCD_VERSION_CHIP_FIRMWARE = 3;
inline constexpr uint32_t SCD_VERSION_FAT = 4;
inline constexpr uint32_t SCD_VERSION_FDC = 5;

// The operations of a demodulator driver, in slot order. Each answers 0 or
// a driver code; a null slot is an operation the driver does not provide.
struct ChipOperationTable {
  uint32_t (*Open)(SCD_HANDLE chip, SCD_HANDLE target);  // target: the chip itself or a receiver
  uint32_t (*Close)(SCD_HANDLE chip, SCD_HANDLE target);
  uint32_t (*Start)(SCD_HANDLE chip, SCD_HANDLE receiver, uint32_t format);
  uint32_t (*Stop)(SCD_HANDLE chip, SCD_HANDLE receiver);
  uint32_t (*SetFrequency)(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t frequency_hz, uint32_t format);
  uint32_t (*SetConfig)(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);
  uint32_t (*GetStatus)(SCD_HANDLE chip, SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);
  uint32_t (*WriteGPIO)(SCD_HANDLE chip, uint32_t mask, uint32_t value);
  uint32_t (*ReadGPIO)(SCD_HANDLE chip, uint32_t mask, uint32_t* value);
  uint32_t (*WriteI2C)(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                       uint8_t* data);
  uint32_t (*ReadI2C)(SCD_HANDLE chip, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                      uint8_t* data);
  uint32_t (*GetVersion)(SCD_HANDLE chip, uint32_t kind, ScdVersion* version);
  uint32_t (*WriteChip)(SCD_HANDLE chip, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
  uint32_t (*ReadChip)(SCD_HANDLE chip, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
};
static_assert(sizeof(ChipOperationTable) == 14 * 4, "14 slots");
static_assert(offsetof(ChipOperationTable, GetVersion) == 11 * 4 && offsetof(ChipOperationTable, ReadChip) == 13 * 4);

// The operations of a tuner driver, in slot order.
struct TunerOperationTable {
  uint32_t (*GetVersion)(SCD_HANDLE tuner, ScdVersion* version);
  uint32_t (*Init)(SCD_HANDLE tuner, uint32_t argument);
  uint32_t (*Deinit)(SCD_HANDLE tuner);
  uint32_t (*CheckFrequency)(SCD_HANDLE tuner, uint32_t frequency_hz);  // non-zero: out of range
  // receiver: null when the tuner is tuned directly.
  uint32_t (*SetFrequency)(SCD_HANDLE tuner, SCD_HANDLE receiver, uint32_t frequency_hz, uint32_t format);
  uint32_t (*Ioctl)(SCD_HANDLE tuner, uint32_t command, void* data, void* argument);
};
static_assert(sizeof(TunerOperationTable) == 6 * 4, "6 slots");
static_assert(offsetof(TunerOperationTable, SetFrequency) == 4 * 4);

// The entries a handle points to.
struct ScdChipEntry {
  uint32_t kind;  // SCD_KIND_CHIP
  const void* user;
  uint32_t open_count;
  uint32_t instance;
  uint32_t state;
  ChipOperationTable operations;
  uint32_t lock;  // the chip's semaphore while it is open, else 0
};
static_assert(sizeof(ScdChipEntry) == 80, "ILP32 layout");
static_assert(offsetof(ScdChipEntry, operations) == 20 && offsetof(ScdChipEntry, lock) == 76);

struct ScdTunerEntry {
  uint32_t kind;  // SCD_KIND_TUNER
  const void* user;
  uint32_t open_count;
  uint32_t instance;
  uint32_t state;
  TunerOperationTable operations;
  uint32_t lock;           // the tuner's semaphore while it is open, else 0
  uint32_t chip_instance;  // the chip whose bus reaches the tuner, or SCD_NO_INSTANCE
};
static_assert(sizeof(ScdTunerEntry) == 52, "ILP32 layout");
static_assert(offsetof(ScdTunerEntry, operations) == 20 && offsetof(ScdTunerEntry, chip_instance) == 48);

struct ScdReceiverEntry {
  uint32_t kind;  // SCD_KIND_FAT or SCD_KIND_FDC
  uint32_t open_count;
  uint32_t instance;  // a FAT's number in the order of registration; 0 for the FDC
  uint32_t chip_instance;
  uint32_t tuner_instance;  // or SCD_NO_INSTANCE
  uint32_t state;
  uint32_t format;  // of the last explicit start
  const char* name;
};
static_assert(sizeof(ScdReceiverEntry) == 32, "ILP32 layout");
static_assert(offsetof(ScdReceiverEntry, state) == 20 && offsetof(ScdReceiverEntry, name) == 28);

// ---- Registration (the hal and the drivers, during scdInitialize) ------------

uint32_t scdAddChip(uint32_t chip_instance, const ChipOperationTable* operations, SCD_HANDLE* handle, const void* user);
uint32_t scdAddTuner(uint32_t chip_instance, uint32_t tuner_instance, const TunerOperationTable* operations,
                     SCD_HANDLE* handle, const void* user);
uint32_t scdAddFAT(uint32_t chip_instance, uint32_t tuner_instance, const char* name, SCD_HANDLE* handle);
uint32_t scdAddFDC(uint32_t chip_instance, uint32_t tuner_instance, const char* name, SCD_HANDLE* handle);

// ---- Instance lookups --------------------------------------------------------

uint32_t scdGetChipFromInstance(uint32_t chip_instance, SCD_HANDLE* handle);
uint32_t scdGetTunerFromInstance(uint32_t tuner_instance, SCD_HANDLE* handle);
uint32_t scdGetFATTuner(uint32_t fat_instance, uint32_t* tuner_instance);
uint32_t scdGetFDCTuner(uint32_t fdc_instance, uint32_t* tuner_instance);
uint32_t scdGetInstance(SCD_HANDLE handle, uint32_t* instance);
uint32_t scdGetUser(SCD_HANDLE handle, const void** user);
// The chip behind a handle; null (answer 0) when that chip is not registered.
uint32_t scdGetChip(SCD_HANDLE handle, SCD_HANDLE* chip);
uint32_t scdGetTuner(SCD_HANDLE handle, SCD_HANDLE* tuner);

// ---- Life cycle --------------------------------------------------------------

uint32_t scdInitialize(uint32_t flag);
uint32_t scdCleanup();
uint32_t scdOpenChip(uint32_t chip_instance, SCD_HANDLE* handle);
uint32_t scdCloseChip(SCD_HANDLE handle);
uint32_t scdOpenTuner(uint32_t tuner_instance, SCD_HANDLE* handle);
uint32_t scdCloseTuner(SCD_HANDLE handle);
uint32_t scdOpenFAT(uint32_t fat_instance, SCD_HANDLE* handle);
uint32_t scdOpenFDC(uint32_t fdc_instance, SCD_HANDLE* handle);
uint32_t scdCloseFAT(SCD_HANDLE handle);
uint32_t scdCloseFDC(SCD_HANDLE handle);

// ---- Receiver control --------------------------------------------------------

uint32_t scdStart(SCD_HANDLE receiver, uint32_t format);
uint32_t scdStop(SCD_HANDLE receiver);

// ---- Driver calls through a handle -------------------------------------------

uint32_t scdGetStatus(SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);
uint32_t scdSetConfig(SCD_HANDLE handle, uint32_t item, void* data, uint32_t size);
uint32_t scdWriteGPIO(SCD_HANDLE handle, uint32_t mask, uint32_t value);
uint32_t scdReadGPIO(SCD_HANDLE handle, uint32_t mask, uint32_t* value);
uint32_t scdWriteI2C(SCD_HANDLE handle, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                     uint8_t* data);
uint32_t scdReadI2C(SCD_HANDLE handle, uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length,
                    uint8_t* data);
uint32_t scdWriteChip(SCD_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
uint32_t scdReadChip(SCD_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
uint32_t scdSetTunerFrequency(SCD_HANDLE handle, uint32_t frequency_hz, uint32_t format);

// ---- Tuner calls -------------------------------------------------------------

uint32_t scdWriteTuner(SCD_HANDLE tuner, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data);
uint32_t scdReadTuner(SCD_HANDLE tuner, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data);
uint32_t scdTunerIOCTL(SCD_HANDLE tuner, uint32_t command, void* data, void* argument);

// ---- Versions ----------------------------------------------------------------

// The framework's own record.
inline constexpr ScdVersion kScdVersion = {"SCD", 0, 2, 26, 35};
uint32_t scdGetVersion(uint32_t kind, uint32_t instance, ScdVersion* version);

// ---- Locks -------------------------------------------------------------------

// The kernel semaphore keys of the chip and tuner locks. Every process of
// the chip takes the same lock for one chip or tuner. Chips have keys of
// their own ('s', 'c', 'd' and the instance), apart from the tuners'.
inline constexpr uint32_t kScdChipLockKeyBase = 0x73636400u;
inline constexpr uint32_t kScdTunerLockKeyBase = 8;
constexpr uint32_t scdChipLockKey(uint32_t chip_instance) { return kScdChipLockKeyBase + chip_instance; }
constexpr uint32_t scdTunerLockKey(uint32_t tuner_instance) { return kScdTunerLockKeyBase + tuner_instance; }
// The time-out of every lock, in the adapter's units (100 ms).
inline constexpr uint32_t kScdLockTimeout = 1000;
