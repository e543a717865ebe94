// The chip probe, the framework's hooks, raw chip access and the routing of
// tuner transfers to the I2C bus behind the demodulator.
#include "tvapp/chiplib/frontend/hal/hal.h"

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/scd/scd_os.h"

namespace {

// This index goes to the VyrCore register calls, while kDemodChip below is the instance number the
// framework knows the demodulator by; both are 0 but they belong to different interfaces.
constexpr int kChip = 0;  // the chip library's chip index of hal instance 0
constexpr uint32_t kDemodChip = 0;
// Bit 31 of a port word asks for a write and bit 30 sets the read pointer. The register address
// starts at bit 8 and the data byte fills bits 0 to 7, so an address has to stay below 0x400000 or
// it would run into the command bits.
constexpr uint32_t kPortWrite = 0x80000000u;
constexpr uint32_t kPortSetReadPointer = 0x40000000u;

// The framework's record of chip 0, filled when the demodulator registers.
SCD_HANDLE g_chip_reference = nullptr;

// The 8-bit write address of every tuner instance (0: none).
constexpr uint8_t kTunerAddress[SCD_MAX_TUNERS] = {
    0x00, 0x00, 0xC2, 0xC2, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC4, 0xC2, 0xC6, 0xC0,
    0xC0, 0xC4, 0xC2, 0xC6, 0xC6, 0xC0, 0xC2, 0xC0, 0xC0, 0xC2, 0x00, 0xC0,
};

}  // namespace

// ---- Probe and hooks -------------------------------------------------------------

uint32_t halInitialize() {
  // Only the low 16 bits are compared, so whatever the upper half of the device word holds does
  // not affect the match.
  const uint32_t id = VyrCore_GetDeviceId(kChip) & 0xFFFFu;
  if (id == vyr::kDeviceM433) {
    scdReportError("halInitialize: found M433\n");
    scdReportError("in add chip\n");
    // The demodulator goes in before the tuners and is tied to tuner 24. A failure here returns at
    // once, so no tuner is registered, and on success g_chip_reference is the handle that
    // halCloseTuner passes on.
    if (chip_AddChip(kDemodChip, kHalTunerTd1636f, &g_chip_reference, MicrocodeImage) != 0) return SCD_ERR_CHIP;
  } else if (id == vyr::kDeviceM423) {
    // This chip gets no demodulator registration, yet control still falls through to the two tuner
    // registrations below.
    scdReportError("halInitialize: found M423\n");
  } else {
    scdReportError("halInitialize: M423/M433 chip not found!\n");
    return 1;
  }
  // Both tuners are attached to chip 0. The null says that the new handle is not wanted here;
  // callers look a tuner up by its instance number instead. If this call fails, the TD1636F is not
  // registered either.
  if (halAddTunerUpc3220(kDemodChip, kHalTunerUpc3220, nullptr) != 0) return SCD_ERR_TUNER;
  if (halAddTunerTd1636f(kDemodChip, kHalTunerTd1636f, nullptr) != 0) return SCD_ERR_TUNER;
  return 0;
}

uint32_t halCleanup() { return 0; }
uint32_t halOpenChip(uint32_t) { return 0; }
uint32_t halCloseChip(uint32_t) { return 0; }

uint32_t halOpenTuner(uint32_t instance) {
  if (instance == 0) return 0;
  if (instance >= SCD_MAX_TUNERS) return SCD_ERR_TUNER;
  // Opening the tuner refreshes g_chip_reference, and any framework error is reduced to 1.
  return scdOpenChip(kDemodChip, &g_chip_reference) == 0 ? 0 : 1;
}

uint32_t halCloseTuner(uint32_t instance) {
  if (instance == 0) return 0;
  if (instance >= SCD_MAX_TUNERS) return SCD_ERR_TUNER;
  // The handle comes from the registration or from the latest halOpenTuner, so an open has to be
  // paired with its close.
  return scdCloseChip(g_chip_reference) == 0 ? 0 : 1;
}

// ---- Chip access -------------------------------------------------------------------

uint32_t halWriteChip(uint32_t instance, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data) {
  if (instance == 1) {
    scdReportError("halWriteChip: not implemented for instance %d\n", static_cast<int>(instance));
    return 1;
  }
  if (instance != 0) {
    scdReportError("halWriteChip: bad instance (%u)\n", instance);
    return 1;
  }
  // A null buffer is accepted only for an empty transfer, which in the demodulator aperture writes
  // nothing and answers 0.
  if (!data && count != 0) return 1;
  switch (aperture) {
    case kHalApertureDemod:
      for (uint32_t i = 0; i < count; ++i) {
        // Each byte takes one port word that carries its own address, so no pointer has to be set
        // first. Writing 0x60 to register 0xF102 sends 0x80F10260.
        VyrCore_WriteReg32(kChip, kHalDemodPortReg, kPortWrite | (address + i) << 8 | data[i]);
      }
      return 0;
    case kHalApertureChip:
      // A chip register is written whole, so any other length is refused before `data` is touched.
      // Bytes 12 34 56 78 become the value 0x12345678.
      if (count != 4) return 1;
      VyrCore_WriteReg32(kChip, address,
                         static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
                             static_cast<uint32_t>(data[2]) << 8 | data[3]);
      return 0;
    default: scdReportError("halWriteChip: instance %u bad aper (%u)\n", instance, aperture); return 1;
  }
}

uint32_t halReadChip(uint32_t instance, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data) {
  if (instance == 1) {
    scdReportError("halReadChip: not implemented for instance %d\n", static_cast<int>(instance));
    return 1;
  }
  if (instance != 0) {
    scdReportError("halReadChip: bad instance (%u)\n", instance);
    return 1;
  }
  if (!data && count != 0) return 1;
  switch (aperture) {
    case kHalApertureDemod:
      // The port moves on to the next register after every read.
      VyrCore_WriteReg32(kChip, kHalDemodPortReg, kPortSetReadPointer | address << 8);
      // Each port read consumes one register, so there must be exactly one read per byte, in
      // ascending order. For address 0xF102 the pointer word written before the loop is
      // 0x40F10200, and only the low 8 bits of each answer are kept.
      for (uint32_t i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(VyrCore_ReadReg32(kChip, kHalDemodPortReg));
      return 0;
    case kHalApertureChip: {
      if (count != 4) return 1;
      // One read supplies all four bytes, so they belong to the same moment of the register.
      uint32_t v = VyrCore_ReadReg32(kChip, address);
      data[0] = static_cast<uint8_t>(v >> 24);
      data[1] = static_cast<uint8_t>(v >> 16);
      data[2] = static_cast<uint8_t>(v >> 8);
      data[3] = static_cast<uint8_t>(v);
      return 0;
    }
    default: return 1;
  }
}

// ---- Tuner access --------------------------------------------------------------------

uint8_t halTunerAddress(uint32_t tuner_instance) {
  // An instance out of range gets the same 0 as an instance without an address.
  return tuner_instance < SCD_MAX_TUNERS ? kTunerAddress[tuner_instance] : 0;
}

uint32_t halWriteTuner(uint32_t tuner_instance, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                       uint8_t* data) {
  if (tuner_instance == 0) return 0;
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("halWriteTuner: bad tuner instance\n");
    return SCD_ERR_TUNER;
  }
  return halWriteTunerEx(kTunerAddress[tuner_instance], sub_address, sub_length, count, data);
}

uint32_t halReadTuner(uint32_t tuner_instance, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                      uint8_t* data) {
  // A read from tuner 0 counts as success but leaves `data` as it was, so the caller cannot take
  // the buffer as filled.
  if (tuner_instance == 0) return 0;
  if (tuner_instance >= SCD_MAX_TUNERS) {
    scdReportError("halReadTuner: bad tuner instance\n");
    return SCD_ERR_TUNER;
  }
  return halReadTunerEx(kTunerAddress[tuner_instance], sub_address, sub_length, count, data);
}

uint32_t halWriteTunerEx(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count, uint8_t* data) {
  SCD_HANDLE chip = nullptr;
  // The handle is looked up for every transfer instead of using g_chip_reference. A failed lookup
  // passes its own error code back and nothing is sent.
  if (uint32_t r = scdGetChipFromInstance(kDemodChip, &chip)) return r;
  return scdWriteI2C(chip, address, sub_address, sub_length, count, data);
}

uint32_t halReadTunerEx(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count, uint8_t* data) {
  SCD_HANDLE chip = nullptr;
  if (uint32_t r = scdGetChipFromInstance(kDemodChip, &chip)) return r;
  return scdReadI2C(chip, address, sub_address, sub_length, count, data);
}
