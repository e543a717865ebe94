// Board I/O, power and notification wrappers of the core services.
#include "tvapp/chiplib/core/vyrcore_board.h"

#include <cstddef>
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

// Wraps board I/O, power control and the driver's notification queues in small calls that mostly
// fold OS-layer results into 0 for success and 1 for failure. The panel, EEPROM and LVDS code all
// go through the I2C open, write and read wrappers here, while audio, PLL and GPIO interrupt code
// reads, changes and writes back chip registers. Queue handles made by
// VyrCore_NotificationQueueCreate hold the driver's queue number plus one in the low 16 bits, and
// this helper takes the one off again: 0x10003 gives index 2. An interrupt must be activated on a
// queue before a wait on that queue can deliver its message. The constant tables near the top are
// indexed or scanned by the calls further down, so their order and contents are part of the
// behaviour.
int32_t index_of(uint32_t queue) { return static_cast<int32_t>(queue & 0xFFFFu) - 1; }
int ok_or_one(int r) { return r == 0 ? 0 : 1; }

// ---- External audio ports ----
struct AudioPort {
  // Offsets of three registers that share one bit position. The first two get the bit set for
  // either action, and only the third tells on from off.
  uint32_t first, second, third, bit;
  bool on_sets;  // on sets the bit in the third register (else clears it)
  bool version2_only;
};
// Indexed directly by port number 0 to 2, so the order is fixed and the range check in
// VyrCore_ExternalAudioSet must follow any change in length.
constexpr AudioPort kAudioPorts[] = {
    {0xCA0, 0xCA4, 0xCA8, 1u << 4, true, true},
    {0xA70, 0xA74, 0xA78, 1u << 4, true, true},
    {0xCB0, 0xCB4, 0xCB8, 1u << 1, false, false},
};

// ---- PLL block power ----
struct PllBlock {
  // The bit is matched against the caller's block mask, and pll is the PLL register index. The two
  // masks exist for power-off, which clears second_mask in one write and first_mask in a later
  // one.
  uint32_t bit, pll, first_mask, second_mask;
};
// The entries for 0x100 to 0x800 have their masks swapped, so they power off in the opposite bit
// order: block 0x100 clears bit 0 of register 0x24 first and bit 1 second, while block 0x1 clears
// bit 1 of register 0x16 and then bit 0. No entry has bit 0x40, so that bit in a mask is ignored.
constexpr PllBlock kPllBlocks[] = {
    {0x1, 0x16, 0x1, 0x2},   {0x2, 0x19, 0x1, 0x2},   {0x4, 0x1C, 0x1, 0x2},   {0x8, 0x2E, 0x1, 0x2},
    {0x10, 0x02, 0x1, 0x2},  {0x20, 0x28, 0x1, 0x2},  {0x80, 0x1F, 0x1, 0x2},  {0x100, 0x24, 0x2, 0x1},
    {0x200, 0x25, 0x2, 0x1}, {0x400, 0x26, 0x2, 0x1}, {0x800, 0x27, 0x2, 0x1},
};

// ---- Panel expander ----
struct ExpanderWrites {
  // The bus address in its 8-bit write form, as VyrCore_I2cDeviceWord expects it.
  uint32_t expander;
  // The first two-byte message, sent before the second one.
  uint8_t first[2];
  // Sent only if the device took the first message.
  uint8_t second[2];
  // Printed as it stands when the open or either write fails, so it carries its own newline.
  const char* failure;
};
// The position in the table is the variant number callers pass to VyrCore_PanelInit, so entries
// must not be reordered. Variant 0, for example, sends 06 FE and then 02 01 to device 0xEC.
constexpr ExpanderWrites kPanelInit[] = {
    {0xEC, {0x06, 0xFE}, {0x02, 0x01}, "Init_LVDSInternal: initializing the I2C expander failed.\n"},
    {0xE4, {0x03, 0x5C}, {0x01, 0x5F}, "Init_J612_for_109_XXX_768P: initializing the I2C expander failed.\n"},
    {0xE4, {0x03, 0xEC}, {0x01, 0x11}, "Init_J612_for_J615: initializing the I2C expander failed.\n"},
    {0xE4, {0x03, 0xED}, {0x01, 0x12}, "Init_J612_for_J551_with_R27: initializing the I2C expander failed.\n"},
    {0xE4, {0x03, 0xEC}, {0x01, 0x12}, "Init_J612_for_J551_with_R27: initializing the I2C expander failed.\n"},
    {0xE4, {0x03, 0xEC}, {0x01, 0x11}, "Init_J979: initializing the I2C expander failed.\n"},
};
// clang-format off
constexpr ExpanderWrites kPanelDisable[] = {
    {0xE4, {0x03, 0xFE}, {0x01, 0x00},
     "Disable_LVDSInternal: writing 0's to all of the I2C expander outputs failed.\n"},
    {0xE4, {0x03, 0x5C}, {0x01, 0x00},
     "Disable_J612_for_109_XXX_768P: writing 0's to the associated I2C expander outputs failed.\n"},
    {0xE4, {0x03, 0xEC}, {0x01, 0x02},
     "Disable_J612_for_J615: writing 0's to the associated I2C expander outputs failed.\n"},
    {0xE4, {0x03, 0x5C}, {0x01, 0x00},
     "Disable_J612_for_J551_with_R27: writing 0's to the associated I2C expander outputs failed.\n"},
    {0xE4, {0x03, 0x5C}, {0x01, 0x00},
     "Disable_J612_for_J551_with_R27: writing 0's to the associated I2C expander outputs failed.\n"},
    {0xE4, {0x03, 0xEC}, {0x01, 0x02}, "Disable_J979: writing 0's to the associated I2C expander outputs failed.\n"},
};
// clang-format on

int program_expander(int chip, const ExpanderWrites& w) {
  // Bus 0 of the given chip is opened for this one sequence and closed again below, so no handle
  // outlives the call.
  uint32_t handle = VyrCore_I2cOpen(static_cast<uint32_t>(chip), 0, 100000, 500);
  // The short circuit keeps the order and stops at the first failure: without a handle nothing is
  // written, and a failed first message means the second is not tried.
  bool ok = handle != 0 && VyrCore_I2cWrite2(handle, w.expander, w.first[0], w.first[1]) == 0 &&
            VyrCore_I2cWrite2(handle, w.expander, w.second[0], w.second[1]) == 0;
  // The close runs after failed writes too, or the handle would leak. Its own result does not
  // change the answer.
  if (handle) VyrCore_I2cClose(handle);
  if (ok) return 0;
  // The text goes through "%s" so that a percent sign in a table entry could not be taken for a
  // format.
  VyrCore_DebugPrint("%s", w.failure);
  return 1;
}

// Turns the OS wait result into the codes of this interface: 0 stays 0, 1 (no message in time)
// becomes 2, and any other value becomes 1.
int wait_result(int os_result) { return os_result == 0 ? 0 : os_result == 1 ? 2 : 1; }

// The status bits of a GPIO interrupt message: 0, or 1 for any other message.
int gpio_bits_of(const vyrhw_msg& msg, uint32_t* bits) {
  vyrhw_irq_note note;
  // The note is laid over the message starting at its word field. Copying it out avoids reading
  // the message through a pointer of another type.
  std::memcpy(&note, &msg.word, sizeof note);
  // The kind and the size are checked along with the note's own fields, because a queue may also
  // carry messages of other classes. Blocks 0 and 1 are both accepted. On a mismatch the caller's
  // bits are left unchanged.
  if (msg.kind != VYR_MSG_TYPE_INTERRUPT_OCCURRED || msg.count != sizeof note || note.block > 1 ||
      note.status_reg != kGpioIrqStatusReg)
    return 1;
  // A null pointer is allowed for callers that only need to know that the interrupt came.
  if (bits) *bits = note.status_bits;
  return 0;
}

}  // namespace

// ---- I2C ---------------------------------------------------------------------------
//
// The bus entries are the OS layer's bus requests; the core passes the
// device word it is given by pointer as the record's address word.

int VyrCore_I2cInit() { return Os_I2cInit(VyrCore_GetMClk()); }

// The handle returned is needed by the read, write and close calls, and 0 means the open failed.
uint32_t VyrCore_I2cOpen(uint32_t chip, uint32_t bus, uint32_t clock_hz, uint32_t timeout) {
  return Os_I2cOpen(chip, bus, clock_hz, timeout);
}

int VyrCore_I2cClose(uint32_t handle) { return Os_I2cClose(handle); }

// The device word is passed by pointer, and a null pointer gives 1 without a bus request. The
// write below follows the same rule.
int VyrCore_I2cRead(uint32_t handle, const uint32_t* device, void* buffer, uint32_t length, uint32_t flags) {
  return device ? Os_I2cRead(handle, *device, buffer, length, flags) : 1;
}

int VyrCore_I2cWrite(uint32_t handle, const uint32_t* device, const void* buffer, uint32_t length, uint32_t flags) {
  return device ? Os_I2cWrite(handle, *device, buffer, length, flags) : 1;
}

// Sends two bytes in one transfer with flags 0, so it ends with a stop condition. A device address
// of 0xEC becomes the word 0x010000EC.
int VyrCore_I2cWrite2(uint32_t handle, uint32_t device_address, uint8_t first, uint8_t second) {
  const uint32_t device = VyrCore_I2cDeviceWord(device_address);
  const uint8_t bytes[2] = {first, second};
  return VyrCore_I2cWrite(handle, &device, bytes, 2, 0);
}

// Reads one register in two steps: a write of the register index, then a one-byte read. Only the
// low 8 bits of reg are sent. A failed index write returns its own error and leaves *out alone.
int LVDS_I2cRead(uint32_t handle, uint32_t chip_address, uint32_t reg, uint8_t* out) {
  const uint32_t device = VyrCore_I2cDeviceWord(chip_address);
  const uint8_t index = static_cast<uint8_t>(reg);
  // Leaving out the stop condition holds the bus between the index write and the read, so that
  // both form one combined transfer.
  int r = VyrCore_I2cWrite(handle, &device, &index, 1, kI2cNoStop);
  if (r != 0) {
    VyrCore_DebugPrint("LVDS_I2cRead: Failed to write address 0x%X into chip 0x%X\n", reg & 0xFFu,
                       chip_address & 0xFFu);
    return r;
  }
  // Bit 0 of the bus address selects reading: chip 0xEC is written as 0xEC and read as 0xED.
  const uint32_t read_device = VyrCore_I2cDeviceWord(chip_address | 1u);
  return VyrCore_I2cRead(handle, &read_device, out, 1, 0);
}

// ---- GPIO and backlight PWM ----------------------------------------------------------

uint32_t VyrCore_GpioOpen(uint32_t chip, uint32_t group, uint32_t pin_mask) {
  return Os_GpioOpen(chip, group, pin_mask);
}
int VyrCore_GpioClose(uint32_t handle) { return Os_GpioClose(handle); }
int VyrCore_GpioRead(uint32_t handle, uint32_t* values) { return Os_GpioRead(handle, values); }
// The OS call takes the value before the mask, the reverse of this interface, so the arguments are
// swapped here on purpose. VyrCore_GpioSetDirection does the same with the direction.
int VyrCore_GpioWrite(uint32_t handle, uint32_t mask, uint32_t value) { return Os_GpioWrite(handle, value, mask); }
int VyrCore_GpioSetDirection(uint32_t handle, uint32_t mask, uint32_t direction) {
  return Os_GpioSetDirection(handle, direction, mask);
}

int VyrCore_BacklightPwmSetConfig(uint32_t chip, uint32_t frequency_hz, uint32_t duty_percent) {
  return Os_BlPwmSetConfig(chip, frequency_hz, duty_percent);
}
int VyrCore_BacklightPwmEnable(uint32_t chip) { return Os_BlPwmEnable(chip); }
int VyrCore_BacklightPwmDisable(uint32_t chip) { return Os_BlPwmDisable(chip); }

// ---- Power and firmware ------------------------------------------------------------------

int VyrCore_PmSetBlockPower(uint32_t chip, uint32_t on, uint32_t mask_a, uint32_t mask_b) {
  // The driver has no answer of its own for this request; what can fail is
  // its delivery (no device, a refused record), which is reported.
  vyrhw_pm_req rec = {chip, on, mask_a, mask_b};
  // Any delivery failure becomes 2, not the 1 that most wrappers here use.
  return Os_Ioctl(VYRHWIOC_PM_POWER_SAVING, &rec) == 0 ? 0 : 2;
}

int VyrCore_FirmwareControl(uint32_t on) {
  // The request takes its argument by address, so the value needs a local word to live in.
  uint32_t word = on;
  return ok_or_one(Os_Ioctl(VYRHWIOC_FW_INIT, &word));
}

// Walks the whole table, so one mask can switch several blocks, in table order. Bits without an
// entry have no effect.
void VyrCore_SetBlockPowerPll(int chip, int on, uint32_t block_mask) {
  for (const PllBlock& b : kPllBlocks) {
    if (!(block_mask & b.bit)) continue;
    uint32_t v = VyrCore_ReadPllReg(chip, b.pll);
    if (on) {
      // Power-on sets both masks in a single write, unlike power-off.
      VyrCore_WritePllReg(chip, b.pll, v | b.first_mask | b.second_mask);
    } else {
      // Power-off takes two writes in a fixed order. The second builds on the value already
      // changed by the first, so the bits cleared first stay cleared.
      v &= ~b.second_mask;
      VyrCore_WritePllReg(chip, b.pll, v);
      v &= ~b.first_mask;
      VyrCore_WritePllReg(chip, b.pll, v);
    }
  }
  // One pause after all blocks, taken even when no bit of the mask matched.
  VyrCore_Sleep(4);
}

void VyrCore_SetBlockClocks(int chip, int on) {
  // The AND mask is applied before the OR bits. Passing ~0u therefore only sets bits, and passing
  // 0 as or_bits only clears them; all other bits keep their values.
  auto reg = [chip](uint32_t offset, uint32_t or_bits, uint32_t and_bits) {
    VyrCore_WriteReg32(chip, offset, (VyrCore_ReadReg32(chip, offset) & and_bits) | or_bits);
  };
  // The same read, change and write for PLL registers, which are addressed by index and not by
  // offset.
  auto pll = [chip](uint32_t index, uint32_t or_bits, uint32_t and_bits) {
    VyrCore_WritePllReg(chip, index, (VyrCore_ReadPllReg(chip, index) & and_bits) | or_bits);
  };
  if (on) {
    // Each of these steps has its inverse in the off branch: 0x3E00 is set here and cleared there
    // by the mask 0xFFFFC1FF. A bit changed in one branch must be changed in the other too.
    reg(0x171C, 0x3E00, ~0u);
    reg(0x1728, 0x3A00, ~0u);
    pll(0x4D, 0, 0xCBDFEFFB);
    pll(0x5B, 0, ~0x180u);
    pll(0x2D, 0, ~0x40u);
    reg(0x8894, 0, ~4u);
    reg(0x889C, 0, ~4u);
    VyrCore_WriteReg32(chip, 0x4400, 0xE03400);
    // The read comes after the plain write to the same register, so the order matters. The low
    // byte is kept except for bit 2, which is cleared here and set in the off branch, and bit 31
    // is set in the merged word.
    VyrCore_WriteReg32(chip, 0x4400, (VyrCore_ReadReg32(chip, 0x4400) & 0xFB) | 0x80E03400);
    VyrCore_WriteReg32(chip, 0x4400, 0xF00900);
    // Bit 7 is kept as read and the low seven bits are set. The off branch keeps bit 7 too but
    // clears those seven.
    VyrCore_WriteReg32(chip, 0x4400, (VyrCore_ReadReg32(chip, 0x4400) & 0xFF) | 0x80F0097F);
  } else {
    reg(0x171C, 0, 0xFFFFC1FF);
    reg(0x1728, 0, 0xFFFFC5FF);
    pll(0x4D, 0x34201004, ~0u);
    pll(0x5B, 0x180, ~0u);
    pll(0x2D, 0x40, ~0u);
    reg(0x8894, 4, ~0u);
    reg(0x889C, 4, ~0u);
    VyrCore_WriteReg32(chip, 0x4400, 0xE03400);
    VyrCore_WriteReg32(chip, 0x4400, (VyrCore_ReadReg32(chip, 0x4400) & 0xFF) | 0x80E03404);
    VyrCore_WriteReg32(chip, 0x4400, 0xF00900);
    VyrCore_WriteReg32(chip, 0x4400, (VyrCore_ReadReg32(chip, 0x4400) & 0x80) | 0x80F00900);
  }
}

// ---- External audio and board modules -------------------------------------------------------

int VyrCore_ExternalAudioControl(int chip, int port, int action) {
  return VyrCore_ExternalAudioSet(chip, port, action);
}

// Action 1 switches a port on and action 2 switches it off. Action 5 selects a pin function
// whatever the port is, and other actions return 1 without touching a register. The result 0 comes
// only from actions 1 and 2 with a port outside 0 to 2.
int VyrCore_ExternalAudioSet(int chip, int port, int action) {
  if (action == 5) {
    VyrCore_PinSelect(chip, 12);
    return 1;
  }
  if (action != 1 && action != 2) return 1;
  if (port < 0 || port > 2) return 0;
  const AudioPort& p = kAudioPorts[port];
  // On boards of another version such a port is skipped, and the call still reports 1.
  if (p.version2_only && VyrCore_GetBoardVersion() != 2) return 1;
  uint32_t third = VyrCore_ReadReg32(chip, p.third);
  // The bit is set when the action and the port's polarity agree. Port 0 sets bit 4 for on, while
  // port 2 clears bit 1 for on and sets it for off.
  const bool set = (action == 1) == p.on_sets;
  third = set ? (third | p.bit) : (third & ~p.bit);
  VyrCore_WriteReg32(chip, p.first, VyrCore_ReadReg32(chip, p.first) | p.bit);
  VyrCore_WriteReg32(chip, p.second, VyrCore_ReadReg32(chip, p.second) | p.bit);
  // Written last, after the same bit has been set in the other two registers.
  VyrCore_WriteReg32(chip, p.third, third);
  return 1;
}

int VyrCore_BoardModulesControl(int start, uint32_t reference_count) {
  // Acts only when the count passed is exactly 1, for a start as well as for a stop. With further
  // users counted, the ports stay as they are and the call still returns 1.
  if (reference_count != 1) return 1;
  if (start) {
    // VyrCore_ExternalAudioSet changes no register for action 4, nor for action 3 in the stop
    // branch. The switching is done by actions 1 and 2 on ports 0 and 1.
    VyrCore_ExternalAudioControl(0, 0, 4);
    VyrCore_ExternalAudioControl(0, 0, 1);
    VyrCore_ExternalAudioControl(0, 1, 1);
  } else {
    VyrCore_ExternalAudioControl(0, 0, 2);
    VyrCore_ExternalAudioControl(0, 1, 2);
    VyrCore_ExternalAudioControl(0, 0, 3);
  }
  return 1;
}

// ---- Board EEPROM --------------------------------------------------------------------------

int VyrCore_EepromWrite(uint32_t address, const void* data, uint32_t length) {
  uint32_t handle = VyrCore_I2cOpen(0, 0, 100000, 500);
  if (!handle) {
    VyrCore_DebugPrint("\nError opening I2c for EEPROM\n");
    return 1;
  }
  const uint32_t device = kEepromDevice;
  const uint8_t* from = static_cast<const uint8_t*>(data);
  int result = 0;
  while (length > 0) {
    // A chunk never crosses a 32-byte page border. Writing 40 bytes at address 0x1E gives chunks
    // of 2, 32 and 6 bytes.
    uint32_t chunk = kEepromPage - (address % kEepromPage);
    if (chunk > length) chunk = length;
    uint8_t buffer[2 + kEepromPage];
    // The memory address goes out high byte first, followed by the data in the same transfer.
    buffer[0] = static_cast<uint8_t>(address >> 8);
    buffer[1] = static_cast<uint8_t>(address);
    std::memcpy(buffer + 2, from, chunk);
    result = VyrCore_I2cWrite(handle, &device, buffer, 2 + chunk, 0);
    if (result != 0) break;
    // The device does not acknowledge while it programs the page.
    for (int failures = 0; failures < 5; ++failures) {
      // Sending only the two address bytes stores no data, so it serves as a test of whether the
      // device answers again.
      if (VyrCore_I2cWrite(handle, &device, buffer, 2, 0) == 0) break;
      VyrCore_Sleep(2);
    }
    // This further address write decides the result, so a device still silent after five tries
    // makes the whole call fail.
    result = VyrCore_I2cWrite(handle, &device, buffer, 2, 0);
    if (result != 0) break;
    address += chunk;
    from += chunk;
    length -= chunk;
  }
  VyrCore_I2cClose(handle);
  return result;
}

int VyrCore_EepromRead(uint32_t address, void* data, uint32_t length) {
  uint32_t handle = VyrCore_I2cOpen(0, 0, 100000, 500);
  if (!handle) {
    VyrCore_DebugPrint("\nError opening I2c for EEPROM\n");
    return 1;
  }
  const uint32_t device = kEepromDevice;
  // The start address is sent once, high byte first, and the whole length is then read in one
  // transfer. Reading needs no split into pages.
  const uint8_t at[2] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  // Stays 1 if the address write fails; otherwise the read's own result replaces it.
  int result = 1;
  if (VyrCore_I2cWrite(handle, &device, at, 2, kI2cNoStop) == 0) {
    const uint32_t read_device = kEepromReadDevice;
    result = VyrCore_I2cRead(handle, &read_device, data, length, 0);
  }
  VyrCore_I2cClose(handle);
  return result;
}

// Before the core is initialized this returns 1 without opening the bus.
int VyrCore_EepromWriteChecked(uint32_t address, const void* data, uint32_t length) {
  return VyrCore_IsInitialized() ? VyrCore_EepromWrite(address, data, length) : 1;
}

int VyrCore_EepromReadChecked(uint32_t address, void* data, uint32_t length) {
  return VyrCore_IsInitialized() ? VyrCore_EepromRead(address, data, length) : 1;
}

// ---- Panel ----------------------------------------------------------------------------------

int VyrCore_PanelInit(int chip, uint32_t variant) {
  // A variant past the end of the table is not an error: nothing is written and the result is 0.
  if (variant >= sizeof kPanelInit / sizeof kPanelInit[0]) return 0;
  return program_expander(chip, kPanelInit[variant]);
}

int VyrCore_PanelDisable(int chip, uint32_t variant) {
  if (variant >= sizeof kPanelDisable / sizeof kPanelDisable[0]) return 0;
  return program_expander(chip, kPanelDisable[variant]);
}

int VyrCore_IsPanelChip(int chip) {
  // Only the low 16 bits of the id word are compared.
  uint16_t id = static_cast<uint16_t>(VyrCore_GetDeviceId(chip) & 0xFFFFu);
  return (id == vyr::kDeviceM433 || id == vyr::kDeviceM423) ? 1 : 0;
}

int VyrCore_PanelCheck(int chip) {
  if (!VyrCore_IsPanelChip(chip)) return 0;
  VyrCore_GetDeviceId(chip);  // the panel-chip check reads the id and answers 1
  return 1;
}

int VyrCore_PanelInitChip(int chip, uint32_t variant) { return VyrCore_PanelInit(chip, variant); }
int VyrCore_PanelDisableChip(int chip, uint32_t variant) { return VyrCore_PanelDisable(chip, variant); }

// ---- Notification queues and interrupt messages -------------------------------------------------

uint32_t VyrCore_NotificationQueueCreate(uint32_t chip, uint32_t creation_word) {
  int32_t word = static_cast<int32_t>(creation_word);
  // The driver writes the new queue number into the same word, so a negative value after the
  // request also counts as failure.
  if (Os_Ioctl(VYRHWIOC_MSGQ_CREATE, &word) != 0 || word < 0) return 0;
  // Adding 1 keeps queue 0 of chip 0 apart from the failure value 0: its handle is 1, and queue 0
  // of chip 1 gets 0x10001.
  return chip * 65536u + static_cast<uint32_t>(word + 1);
}

int VyrCore_NotificationQueueDelete(uint32_t queue) {
  return ok_or_one(Os_IoctlValue(VYRHWIOC_MSGQ_DELETE, static_cast<uint32_t>(index_of(queue))));
}

int VyrCore_NotificationQueueFlush(uint32_t queue) {
  return ok_or_one(Os_IoctlValue(VYRHWIOC_MSGQ_FLUSH, static_cast<uint32_t>(index_of(queue))));
}

int VyrCore_NotificationMsgActivate(uint32_t queue, uint32_t msg_class, uint32_t, uint32_t) {
  return ok_or_one(Os_MsgActivate(queue, true, msg_class));
}

int VyrCore_NotificationMsgDeactivate(uint32_t queue, uint32_t msg_class, uint32_t, uint32_t) {
  return ok_or_one(Os_MsgActivate(queue, false, msg_class));
}

int VyrCore_NotificationMsgPost(uint32_t, uint32_t message, const vyrhw_msg* record, uint32_t length) {
  // A length above the size of the message would overrun the local copy, so it is refused. A
  // shorter record is padded with zeros.
  if (!record || length > sizeof(vyrhw_msg)) return 1;
  vyrhw_msg copy{};
  std::memcpy(&copy, record, length);
  // The message argument is used only when the record ends before its word field; a longer record
  // keeps its own word.
  if (length <= offsetof(vyrhw_msg, word)) copy.word = message;
  return ok_or_one(Os_MsgPost(&copy));
}

int VyrCore_NotificationMsgWaitTimeout(uint32_t queue, vyrhw_msg* record, int32_t timeout_ms) {
  return wait_result(Os_MsgQueueWait(queue, timeout_ms, record));
}

int VyrCore_NotificationMsgWait(uint32_t queue, vyrhw_msg* record) {
  // A wait without time-out: the driver's waits end after a while with no
  // message; the wait goes on until one comes or the request fails.
  for (;;) {
    int r = Os_MsgQueueWait(queue, -1, record);
    // Only result 1, a wait that ended without a message, repeats the loop, so this call never
    // returns 2.
    if (r != 1) return wait_result(r);
  }
}

int VyrCore_NotificationMsgPoll(uint32_t queue) {
  int r = Os_IoctlValue(VYRHWIOC_MSGQ_POLL, static_cast<uint32_t>(index_of(queue)));
  if (r == 0) return 0;
  // An empty queue is told apart from a failed request by the driver's "try again" code.
  return r == VYRHW_EAGAIN ? 2 : 1;
}

int VyrCore_InterruptMsgActivate(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits) {
  return ok_or_one(Os_MsgActivateIrq(queue, true, block, status_reg, status_bits));
}

int VyrCore_InterruptMsgDeactivate(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits) {
  return ok_or_one(Os_MsgActivateIrq(queue, false, block, status_reg, status_bits));
}

int VyrCore_InterruptSet(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits) {
  // The second field is 1 to set and 0 in VyrCore_InterruptClear; otherwise both send the same
  // record.
  vyrhw_int_set_req rec = {index_of(queue), 1, block, status_reg, status_bits};
  return ok_or_one(Os_Ioctl(VYRHWIOC_INT_SET, &rec));
}

int VyrCore_InterruptClear(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits) {
  vyrhw_int_set_req rec = {index_of(queue), 0, block, status_reg, status_bits};
  return ok_or_one(Os_Ioctl(VYRHWIOC_INT_SET, &rec));
}

// The word returned comes straight from the OS layer. The on and restore calls likewise return the
// raw request result, not folded to 0 or 1.
uint32_t VyrCore_InterruptsOff() { return Os_IntsDisable(); }
int VyrCore_InterruptsOn() { return Os_Ioctl(VYRHWIOC_INTS_ENABLE, nullptr); }
int VyrCore_InterruptsRestore(uint32_t saved) {
  uint32_t word = saved;
  return Os_Ioctl(VYRHWIOC_INTS_RESTORE, &word);
}

// ---- GPIO interrupts ------------------------------------------------------------------------

int VyrCore_GpioIrqActivate(uint32_t queue, uint32_t mask) {
  // Only the low eight mask bits are used, and a mask with none of them set is refused with 1.
  const uint32_t bits = mask & 0xFFu;
  if (bits == 0) return 1;
  // The message is activated first, so if that fails the configuration register is left unchanged.
  int r = VyrCore_InterruptMsgActivate(queue, 0, kGpioIrqStatusReg, bits);
  if (r != 0) return r;
  uint32_t config = VyrCore_ReadReg32(0, kGpioIrqConfigReg);
  uint32_t updated = config;
  for (uint32_t i = 0; i < 8; ++i) {
    // Each pin has a 3-bit field, which is replaced by 4. For mask 0x04 the field is bits 6 to 8,
    // and 0x100 is placed there; the other pins keep their settings.
    if (bits & (1u << i)) updated = (updated & ~(7u << (3 * i))) | (4u << (3 * i));
  }
  if (updated != config) VyrCore_WriteReg32(0, kGpioIrqConfigReg, updated);
  return 0;
}

// Stops the messages only. The pin fields written by VyrCore_GpioIrqActivate stay in the
// configuration register.
int VyrCore_GpioIrqDeactivate(uint32_t queue, uint32_t mask) {
  const uint32_t bits = mask & 0xFFu;
  if (bits == 0) return 1;
  return VyrCore_InterruptMsgDeactivate(queue, 0, kGpioIrqStatusReg, bits);
}

int VyrCore_GpioIrqWaitTimeout(uint32_t queue, uint32_t* bits, int32_t timeout_ms) {
  vyrhw_msg msg{};
  // Results 1 and 2 of the wait are passed on. A message that did arrive but is not a GPIO
  // interrupt gives 1, and it has been taken from the queue by then.
  int r = VyrCore_NotificationMsgWaitTimeout(queue, &msg, timeout_ms);
  return r != 0 ? r : gpio_bits_of(msg, bits);
}

int VyrCore_GpioIrqWait(uint32_t queue, uint32_t* bits) {
  vyrhw_msg msg{};
  int r = VyrCore_NotificationMsgWait(queue, &msg);
  return r != 0 ? r : gpio_bits_of(msg, bits);
}

// ---- Configuration lookups ---------------------------------------------------------------------

uint32_t VyrCore_GetConfigValue(uint16_t, uint32_t default_value) { return default_value; }
// The caller's buffer is not written, so it must not be read after this result.
int VyrCore_GetConfigString(uint16_t, char*, uint32_t) { return 2; }
int VyrCore_SetConfigValue(uint16_t, uint32_t) { return 2; }
