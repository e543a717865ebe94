// The front end's power control and power-management notifier, the
// demodulator driver's configuration and status items passed through the
// framework, raw register and tuner I2C access, and the AGC noise test
// mode.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/frontend/fe/fe_internal.h"
#include "tvapp/chiplib/frontend/hal/hal.h"
#include "tvapp/chiplib/audio/fw_audio.h"

using namespace fe;

namespace {

// Puts the entries of the front end on top of the demodulator framework calls. Power requests,
// from a caller or from the power-management notifier, meet in HwlFe_SetPowerResetControl, which
// takes both locks and runs power_down or power_up; those leave the result in the shared power
// word. The two driver-item entries share enter_item, which turns a public item number into a
// driver item and its exact size. While the shared agc_noise flag is set, both power paths turn
// requests away, so the noise mode has to be disabled before power can change.
constexpr uint32_t kPowerBlock = 0x8000000;
constexpr uint32_t kDemodPort = 0x4400;
constexpr char kAgcActive[] = "%s: AGC noise generator is active.  Ignoring PM request.\n";

// Item sizes by driver item.
constexpr uint32_t kConfigSize[16] = {12, 36, 12, 20, 4, 68, 16, 4, 16, 8, 52, 12, 4, 40, 4, 4};
// Indexed by public item less the first status item. Public item 29 is index 9 and needs 160
// bytes; item 30 is index 10 and needs 76.
constexpr uint32_t kStatusSize[13] = {40, 8, 4, 8, 2048, 5120, 8, 4, 52, 160, 76, 9, 4};

// Copies the word out instead of casting the pointer, because the caller's buffer comes as void*
// and need not be aligned for a 32-bit read.
uint32_t word_at(const void* p, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(p) + offset, 4);
  return w;
}

// Packs one register write into a single port word: bit 31 set, the register from bit 8 up and the
// value in the low byte. Register 0xF18A with value 0x7F gives 0x80F18A7F. Masking the value keeps
// a larger one from running into the register bits.
void demod_write(uint32_t chip, uint32_t reg, uint32_t value) {
  VyrCore_WriteReg32(static_cast<int>(chip), kDemodPort, 0x80000000u | reg << 8 | (value & 0xFFu));
}

// Runs with both locks held by HwlFe_SetPowerResetControl, and only when power is not already off.
// The order is stop, release the ADC, close the receiver, clean up the framework, cut block power.
// An error from the framework's stop or close returns before the power word changes, so the next
// power-down request runs the sequence again instead of being taken as already done.
int power_down(const char* op, const Contexts& c) {
  FeInstance* inst = c.instance;
  const uint32_t name = c.handle->name;
  if (inst->state == FE_STATE_STARTED) {
    Hwl_DebugPrint(kModule, 5, "%s: scdStop(%08x)\n", op, hex(inst->receiver));
    const uint32_t r = scdStop(inst->receiver);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: scdStop returned error %d!\n", op, static_cast<int>(r));
      return HWL_FE_ERROR_FRAMEWORK;
    }
    // Back to connected, not further: the connection outlives the power cycle, so after power_up a
    // plain HwlFe_Start is enough. It also keeps a repeated power_down from stopping the receiver
    // twice.
    inst->state = FE_STATE_CONNECTED;
  }
  // Failing to release the ADC is only traced; the power-down goes on.
  if (Fw_SetA2DOwner(c.context, HWL_FE, inst->adc, 0) != 0) {
    Hwl_DebugPrint(kModule, 3, "%s: Cannot release ADC %d!\n", op, static_cast<int>(inst->adc));
  }
  // Name 0 holds a FAT receiver and name 1 an FDC one. Other names match neither branch and go
  // straight to the cleanup.
  if (name == 0) {
    Hwl_DebugPrint(kModule, 5, "%s: scdCloseFAT(%08x)\n", op, hex(inst->receiver));
    const uint32_t r = scdCloseFAT(inst->receiver);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: Error %d in scdCloseFAT!\n", op, static_cast<int>(r));
      return HWL_FE_ERROR_FRAMEWORK;
    }
  } else if (name == 1) {
    Hwl_DebugPrint(kModule, 5, "%s: scdCloseFDC(%08x)\n", op, hex(inst->receiver));
    const uint32_t r = scdCloseFDC(inst->receiver);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: Error %d in scdCloseFDC!\n", op, static_cast<int>(r));
      return HWL_FE_ERROR_FRAMEWORK;
    }
  }
  scdCleanup();
  // The second argument is 1 to cut the block's power and 0, in power_up, to give it back.
  VyrCore_PmSetBlockPower(c.chip, 1, 0, kPowerBlock);
  c.shared->power = FE_POWER_OFF;
  return HWL_OK;
}

// Mirror of power_down, also under both locks: block power first, then the framework, then the
// receiver for name 0 or 1. The instance state is not touched and nothing is started, so the
// caller has to start the front end again.
int power_up(const char* op, const Contexts& c) {
  FeInstance* inst = c.instance;
  const uint32_t name = c.handle->name;
  VyrCore_PmSetBlockPower(c.chip, 0, 0, kPowerBlock);
  uint32_t r = scdInitialize(0);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdInitialize failed! error %d\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  if (name == 0) {
    Hwl_DebugPrint(kModule, 5, "%s: scdOpenFAT(%d, %08x)\n", op, 0, hex(&inst->receiver));
    // The open stores a fresh handle in inst->receiver, replacing the one power_down closed. A
    // copy of the old handle kept elsewhere is no longer valid after a power cycle.
    r = scdOpenFAT(0, &inst->receiver);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: scdOpenFAT failed with error %d!\n", op, static_cast<int>(r));
      return HWL_FE_ERROR_FRAMEWORK;
    }
  } else if (name == 1) {
    Hwl_DebugPrint(kModule, 5, "%s: scdOpenFDC(%d, %08x)\n", op, 0, hex(&inst->receiver));
    r = scdOpenFDC(0, &inst->receiver);
    if (r) {
      Hwl_DebugPrint(kModule, 3, "%s: scdOpenFDC failed with error %d!\n", op, static_cast<int>(r));
      return HWL_FE_ERROR_FRAMEWORK;
    }
  }
  // Set last, so a failed initialise or open leaves power off and a new power-up request is not
  // skipped as redundant.
  c.shared->power = FE_POWER_ON;
  return HWL_OK;
}

}  // namespace

// ---- Power ----------------------------------------------------------------------------------------

int HwlFe_SetPowerResetControl(HWL_HANDLE handle, const void* record) {
  static constexpr char op[] = "HwlFe_SetPowerResetControl";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x)\n", op, hex(handle), hex(record));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  const int refused = check_state(op, c, kInitialisedRule, kWrongState);
  if (refused) return refused;
  // The noise mode lives in demodulator registers that a power cycle would disturb, so even a
  // request for the present power state is refused here.
  if (c.shared->agc_noise) {
    Hwl_DebugPrint(kModule, 4, kAgcActive, op);
    return HWL_FE_ERROR_ADC;
  }
  HwlFePowerResetControl request;
  // Copied into a local because the record arrives as an untyped pointer, with no promise of
  // alignment.
  std::memcpy(&request, record, sizeof request);
  BothLocks locks(c);
  int r = HWL_OK;
  // Only a real change does work. Asking for the state already in force, or for a value that is
  // neither on nor off, falls through with HWL_OK.
  if (request.power == FE_POWER_OFF && c.shared->power != FE_POWER_OFF) {
    r = power_down(op, c);
  } else if (request.power == FE_POWER_ON && c.shared->power != FE_POWER_ON) {
    r = power_up(op, c);
  }
  // On an error the locks are left to the destructor of the BothLocks object; on success they are
  // released before the closing trace is printed.
  if (r) return r;
  locks.release();
  Hwl_DebugPrint(kModule, 5, "%s: returned -> %s\n", op, "Ok");
  return HWL_OK;
}

int HwlFe_GetPowerResetControl(HWL_HANDLE handle, void* record) {
  static constexpr char op[] = "HwlFe_GetPowerResetControl";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x)\n", op, hex(handle), hex(record));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!record) return HWL_ERROR_NULL_POINTER;
  const int refused = check_state(op, c, kInitialisedRule, kWrongState);
  if (refused) return refused;
  // The record's order is reset first, then power.
  const HwlFePowerResetControl now = {c.shared->reset, c.shared->power};
  std::memcpy(record, &now, sizeof now);
  Hwl_DebugPrint(kModule, 5, "%s: returned -> %s\n", op, "Ok");
  return HWL_OK;
}

// Each path returns HWL_OK, a bad handle, an unknown command and a failed power change included,
// so the result tells the caller nothing; failures show only in the trace. The change itself goes
// through HwlFe_SetPowerResetControl, which applies the state rule and takes the locks, so none
// are taken here.
int Fe_PMNotifier(HWL_HANDLE handle, uint32_t command) {
  static constexpr char op[] = "Fe_PMNotifier";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u)\n", op, hex(handle), command);
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_OK;
  if (c.shared->agc_noise) {
    Hwl_DebugPrint(kModule, 4, kAgcActive, op);
    return HWL_OK;
  }
  HwlFePowerResetControl request = {0, 0};
  if (command == 1) {
    Hwl_DebugPrint(kModule, 5, "%s: FE Power Down\n", op);
    // Command 1 powers down only from on, and command 2 powers up only from off. A repeated
    // command therefore ends here quietly.
    if (c.shared->power != FE_POWER_ON) return HWL_OK;
    request.power = FE_POWER_OFF;
  } else if (command == 2) {
    if (c.shared->power != FE_POWER_OFF) return HWL_OK;
    Hwl_DebugPrint(kModule, 5, "%s: FE Power Up\n", op);
    request.power = FE_POWER_ON;
  } else {
    Hwl_DebugPrint(kModule, 3, "%s: Invalid PM command!\n", op);
    return HWL_OK;
  }
  if (HwlFe_SetPowerResetControl(handle, &request) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "%s: HwlFe_SetPowerResetControl returned an error!\n", op);
  }
  return HWL_OK;
}

// ---- Driver items --------------------------------------------------------------------------------

namespace {

// The driver-item entries' opening: their trace, the handle, the data
// (`missing` printed when it is null), the state rule (`wrong_state`) and
// the item within [first, last] with room for its size (`sizes` by driver
// item); HWL_OK with the driver's item number and size.
struct ItemKind {
  // Both ends are inclusive, so sizes must have last - first + 1 entries.
  uint32_t first, last;
  const uint32_t* sizes;
  // This and wrong_state are format strings with a single %s, which receives the entry's name.
  const char* missing;
  const char* wrong_state;
};

// Checks run in a fixed order: handle, null data, state, item range, size. With several things
// wrong the first one decides the answer. Config item 42 with a 100-byte buffer gives driver item
// 10 and 52 bytes. The two outputs are written only once the item is known to be in range.
int enter_item(HWL_HANDLE handle, const char* op, uint32_t item, uint32_t size, const void* data, const ItemKind& kind,
               Contexts* c, uint32_t* driver_item, uint32_t* bytes) {
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u, %u, %08x)\n", op, hex(handle), item, size, hex(data));
  if (!get_contexts(handle, c)) return HWL_ERROR_INVALID_HANDLE;
  if (!data) {
    Hwl_DebugPrint(kModule, 3, kind.missing, op);
    return HWL_ERROR_NULL_POINTER;
  }
  if (const int refused = check_state(op, *c, kInitialisedRule, kind.wrong_state)) return refused;
  // Must come before the subtraction: an item below first would wrap to a huge unsigned index and
  // read far outside the size table.
  if (item < kind.first || item > kind.last) return HWL_FE_ERROR_RANGE;
  *driver_item = item - kind.first;
  *bytes = kind.sizes[*driver_item];
  // A larger buffer is accepted, and the callers then pass on the table's size, not the caller's.
  return size < *bytes ? HWL_FE_ERROR_RANGE : HWL_OK;
}

constexpr ItemKind kConfigItems = {HWL_FE_SCD_CONFIG_ITEM_FIRST, HWL_FE_SCD_CONFIG_ITEM_LAST, kConfigSize,
                                   "%s: NULL pFe_Config!\n", "%s: FE in wrong state!\n"};
constexpr ItemKind kStatusItems = {HWL_FE_SCD_STATUS_ITEM_FIRST, HWL_FE_SCD_STATUS_ITEM_LAST, kStatusSize,
                                   "%s: invalid pFe_status!\n", "%s: invalid feState!\n"};

}  // namespace

int HwlFe_SetExtendedConfig(HWL_HANDLE handle, uint32_t item, uint32_t size, void* data) {
  static constexpr char op[] = "HwlFe_SetExtendedConfig";
  Contexts c;
  uint32_t driver_item = 0, bytes = 0;
  if (const int refused = enter_item(handle, op, item, size, data, kConfigItems, &c, &driver_item, &bytes))
    return refused;
  // Item 37 is driver item 5, whose record is 68 bytes. enter_item has already made sure the
  // buffer is that long, so the reads up to offset 64 stay inside it.
  if (item == 37) {
    auto* w = static_cast<uint8_t*>(data);
    bool all_zero = true;
    // Looks at the record's last five words, at offsets 48, 52, 56, 60 and 64.
    for (uint32_t at = 48; at <= 64; at += 4) all_zero = all_zero && word_at(w, at) == 0;
    // When those five are all zero but the word at 28 is not, the word at 48 becomes 1. The change
    // is made in the caller's own buffer, so the caller sees it after the call.
    if (all_zero && word_at(w, 28) != 0) {
      const uint32_t one = 1;
      std::memcpy(w + 48, &one, 4);
    }
  }
  const uint32_t r = scdSetConfig(c.instance->receiver, driver_item, data, bytes);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdSetConfig returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  return HWL_OK;
}

int HwlFe_GetExtendedStatus(HWL_HANDLE handle, uint32_t item, uint32_t size, void* data) {
  static constexpr char op[] = "HwlFe_GetExtendedStatus";
  Contexts c;
  uint32_t driver_item = 0, bytes = 0;
  if (const int refused = enter_item(handle, op, item, size, data, kStatusItems, &c, &driver_item, &bytes))
    return refused;
  // For these two records the first word is an input that selects the fields to fill. Zero is
  // turned into all ones, so a cleared record asks for everything. Callers must set or clear that
  // word beforehand; leftover data there would be taken as a selection.
  if ((item == HWL_FE_SCD_STATUS_ITEM__FAT || item == HWL_FE_SCD_STATUS_ITEM__FDC) && word_at(data, 0) == 0) {
    const uint32_t all = 0xFFFFFFFFu;
    std::memcpy(data, &all, 4);
  }
  const uint32_t r = scdGetStatus(c.instance->receiver, driver_item, data, bytes);
  if (r) {
    // Item 24 hands the driver's own error code back, untraced. For the other items the code is
    // printed and folded into HWL_FE_ERROR_FRAMEWORK.
    if (item == 24) return static_cast<int>(r);
    Hwl_DebugPrint(kModule, 3, "%s: scdGetStatus returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  return HWL_OK;
}

// ---- Register and tuner access ---------------------------------------------------------------------

namespace {

// The register entries differ only in the framework call and its name.
using ChipAccess = uint32_t (*)(SCD_HANDLE, uint32_t, uint32_t, uint32_t, uint8_t*);

// Needs a valid handle and a buffer but applies no state rule, so registers can be reached on a
// front end that is merely opened. The call argument is used only as text in the error trace.
int access_chip(const char* op, const char* call, ChipAccess access, HWL_HANDLE handle, uint32_t aperture, uint32_t reg,
                uint32_t length, uint8_t* data) {
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %u, %08x, %u, %08x)\n", op, hex(handle), aperture, reg, length, hex(data));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!data) {
    Hwl_DebugPrint(kModule, 3, "%s: buffer is NULL!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  const uint32_t r = access(c.instance->receiver, aperture, reg, length, data);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: %s returned SCD error %d!\n", op, call, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  return HWL_OK;
}

}  // namespace

int HwlFe_WriteFeReg(HWL_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data) {
  return access_chip("HwlFe_WriteFeReg", "halWriteChip", scdWriteChip, handle, aperture, reg, length, data);
}

int HwlFe_ReadFeReg(HWL_HANDLE handle, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data) {
  return access_chip("HwlFe_ReadFeReg", "halReadChip", scdReadChip, handle, aperture, reg, length, data);
}

// Takes no handle, so there is no context lookup, state rule or lock here; the request goes
// straight to the tuner layer once the buffer is known not to be null.
int HwlFe_WriteTunerI2C(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data) {
  static constexpr char op[] = "HwlFe_WriteTunerI2C";
  // The casts to long match the %ld conversions; a uint32_t passed through variable arguments may
  // have another width.
  Hwl_DebugPrint(kModule, 5, "%s: (%ld, %ld, %ld, %ld, %08x)\n", op, static_cast<long>(address),
                 static_cast<long>(sub_address), static_cast<long>(sub_length), static_cast<long>(length), hex(data));
  if (!data) {
    Hwl_DebugPrint(kModule, 3, "%s: buffer is NULL!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  const uint32_t r = halWriteTunerEx(address, sub_address, sub_length, length, data);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: halWriteTunerEx returned SCD error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  return HWL_OK;
}

// Same contract as HwlFe_WriteTunerI2C, with data as the destination.
int HwlFe_ReadTunerI2C(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data) {
  static constexpr char op[] = "HwlFe_ReadTunerI2C";
  Hwl_DebugPrint(kModule, 5, "%s: (%ld, %ld, %ld, %ld, %08x)\n", op, static_cast<long>(address),
                 static_cast<long>(sub_address), static_cast<long>(sub_length), static_cast<long>(length), hex(data));
  if (!data) {
    Hwl_DebugPrint(kModule, 3, "%s: buffer is NULL!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  const uint32_t r = halReadTunerEx(address, sub_address, sub_length, length, data);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: halReadTunerEx returned SCD error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  return HWL_OK;
}

// ---- AGC noise generator --------------------------------------------------------------------------

int HwlFe_EnableAGCNoise(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_EnableAGCNoise";
  Contexts c;
  // A started front end is refused, since the steps below start and stop its receiver themselves.
  if (const int refused = enter_traced(handle, op, &c, kNotStartedRule, nullptr)) return refused;
  BothLocks locks(c);
  const int chip = static_cast<int>(c.chip);
  // Read-modify-write that clears bits 4 and 5 only; 0x330 becomes 0x300.
  VyrCore_WriteReg32(chip, 0xB80, VyrCore_ReadReg32(chip, 0xB80) & ~0x30u);
  SCD_HANDLE receiver = c.instance->receiver;
  Hwl_DebugPrint(kModule, 5, "%s: scdStart(%x, %d)\n", op, hex(receiver), 2);
  // Calls the driver directly and leaves the instance state alone, so the status thread does not
  // see a started receiver and does not poll it.
  uint32_t r = scdStart(receiver, SCD_MOD_FORMAT__8VSB);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdStart returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  Hwl_DebugPrint(kModule, 5, "%s: scdStop(%08x)\n", op, hex(receiver));
  r = scdStop(receiver);
  if (r) {
    Hwl_DebugPrint(kModule, 3, "%s: scdStop returned error %d!\n", op, static_cast<int>(r));
    return HWL_FE_ERROR_FRAMEWORK;
  }
  static constexpr uint32_t kNoise[9][2] = {{0xF009, 0x00}, {0xF00D, 0x00}, {0xF02B, 0x04},
                                            {0xF101, 0x04}, {0xF140, 0x08}, {0xF188, 0xFF},
                                            {0xF189, 0x00}, {0xF18A, 0x7F}, {0xF18B, 0xFF}};
  // Written after the start and stop, so that whatever those calls set up in the demodulator
  // cannot replace these values.
  for (const auto& w : kNoise) demod_write(c.chip, w[0], w[1]);
  // Set only when all writes are done; an earlier error return leaves power requests working as
  // before.
  c.shared->agc_noise = 1;
  return HWL_OK;
}

int HwlFe_DisableAGCNoise(HWL_HANDLE handle) {
  static constexpr char op[] = "HwlFe_DisableAGCNoise";
  Contexts c;
  if (const int refused = enter_traced(handle, op, &c, kNotStartedRule, nullptr)) return refused;
  BothLocks locks(c);
  // Takes back just these two registers; the other seven from the noise table keep their values.
  demod_write(c.chip, 0xF18A, 0x00);
  demod_write(c.chip, 0xF18B, 0x00);
  // From here on power requests and the notifier are served again.
  c.shared->agc_noise = 0;
  return HWL_OK;
}
