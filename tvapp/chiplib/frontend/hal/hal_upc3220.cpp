// The UPC3220GR tuner: registered as tuner 0 of the board, with no access of
// its own (tuner 0 has no I2C address); it reports its version and refuses
// every control operation.
#include "tvapp/chiplib/frontend/hal/hal.h"

namespace {

uint32_t upc3220_GetVersion(SCD_HANDLE, ScdVersion* version) {
  if (!version) return SCD_ERR_BAD_ARGUMENT;
  *version = {"UPC3220GR", 1, 2, 7, 0};
  return 0;
}

uint32_t upc3220_Ioctl(SCD_HANDLE, uint32_t, void*, void*) { return 1; }

constexpr TunerOperationTable kUpc3220Operations = {
    upc3220_GetVersion, nullptr, nullptr, nullptr, nullptr, upc3220_Ioctl,
};

}  // namespace

uint32_t halAddTunerUpc3220(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* tuner) {
  return scdAddTuner(chip_instance, tuner_instance, &kUpc3220Operations, tuner, nullptr);
}
