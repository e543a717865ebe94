// The TD1636F tuner driver: PLL programming over I2C, the status record and
// the tuning script.
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"

#include "tvapp/chiplib/frontend/hal/hal.h"

namespace {

// The tuner's state, kept for the life of the program (opening and
// closing do not reset it).
struct Td1636State {
  // Once set to 1 this is never cleared, and it is set before the outcome of the transfer is
  // known.
  uint8_t programmed;
  // Both td1636_SetFrequency and the set-format operation write this field.
  uint32_t format;
  uint32_t if_hz;
  uint32_t offset_hz;
};
Td1636State g_state = {0, 0, 0, 0};

// The model operation hands out an address, not a value, so the word needs storage that lasts as
// long as the program.
constexpr uint32_t kModelWord = kTd1636Model;

// Both ends of the range count as analogue.
bool is_analog(uint32_t format) { return format >= SCD_MOD_FORMAT__NTSC && format <= SCD_MOD_FORMAT__ANALOG_LAST; }

uint8_t band_of(uint32_t frequency_hz) {
  if (frequency_hz < kTd1636MidBandFromHz) return kTd1636BandLow;
  if (frequency_hz > kTd1636HighBandAboveHz) return kTd1636BandHigh;
  return kTd1636BandMid;
}

// The entries are positional and must follow the order of the table's fields. The two nulls are
// Init and Deinit, which this driver does not provide.
constexpr TunerOperationTable kTd1636fOperations = {
    td1636_GetVersion, nullptr, nullptr, td1636_CheckFrequency, td1636_SetFrequency, td1636_Ioctl,
};

}  // namespace

uint32_t td1636_GetVersion(SCD_HANDLE, ScdVersion* version) {
  if (!version) return SCD_ERR_BAD_ARGUMENT;
  *version = {"NXP TD1636F", 1, 2, 6, 0};
  return 0;
}

uint32_t td1636_CheckFrequency(SCD_HANDLE, uint32_t frequency_hz) {
  // Zero means accepted, and both limits are themselves accepted.
  return frequency_hz < kTd1636MinHz || frequency_hz > kTd1636MaxHz ? 1 : 0;
}

uint32_t td1636_SetFrequency(SCD_HANDLE tuner, SCD_HANDLE, uint32_t frequency_hz, uint32_t format) {
  // The state is updated before the bytes are sent, so after a failed transfer the status record
  // still shows the new settings.
  g_state.programmed = 1;
  g_state.format = format;
  g_state.if_hz = kTd1636IfHz;
  g_state.offset_hz = is_analog(format) ? kTd1636AnalogOffsetHz : 0;
  // The divider in steps of 31.25 kHz, rounded to the nearest step.
  uint64_t n =
      (static_cast<uint64_t>(frequency_hz) + g_state.if_hz + g_state.offset_hz + kTd1636StepHz / 2) / kTd1636StepHz;
  // The divider goes out high byte first, its top bit masked to 0. For 471 MHz in a digital
  // format, n is 515,015,625 / 31,250 = 16480, or 0x4060, and the bytes are 40 60 C2 14.
  uint8_t bytes[4] = {
      static_cast<uint8_t>((n >> 8) & 0x7F),
      static_cast<uint8_t>(n & 0xFF),
      kTd1636ControlByte,
      band_of(frequency_hz),
  };
  return scdWriteTuner(tuner, 0, 0, sizeof bytes, bytes);
}

uint32_t td1636_Ioctl(SCD_HANDLE, uint32_t command, void* data, void* argument) {
  switch (command) {
    case kTunerIoctlSetFormat:
      if (!argument) return SCD_ERR_BAD_ARGUMENT;
      // Only the recorded format changes. The offset and the PLL keep the values of the last
      // td1636_SetFrequency until the next tuning.
      g_state.format = *static_cast<const uint32_t*>(argument);
      return 0;
    case kTunerIoctlStatus: {
      auto* status = static_cast<Td1636Status*>(data);
      // The caller fills in `size` beforehand; the check keeps the driver from writing into a
      // record of another layout.
      if (!status || status->size != sizeof(Td1636Status)) return SCD_ERR_BAD_ARGUMENT;
      status->format = static_cast<uint8_t>(g_state.format);
      status->programmed = g_state.programmed;
      status->if_hz = g_state.if_hz + g_state.offset_hz;
      status->offset_hz = g_state.offset_hz;
      return 0;
    }
    case kTunerIoctlModel:
      // `data` must point to a pointer, which receives the address.
      if (!data) return SCD_ERR_BAD_ARGUMENT;
      *static_cast<const uint32_t**>(data) = &kModelWord;
      return 0;
    case kTunerIoctlTuningScript:
      if (!data) return SCD_ERR_BAD_ARGUMENT;
      *static_cast<const int32_t**>(data) = TD1636_AGC_SCRIPT;
      return 0;
    default: return 1;
  }
}

uint32_t halAddTunerTd1636f(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* tuner) {
  // The table has static storage, so its address stays valid after this call returns.
  return scdAddTuner(chip_instance, tuner_instance, &kTd1636fOperations, tuner, nullptr);
}
