// The demodulator's registration as the framework's and the hal's tests see
// it (frontend_testing.h): a stand-in that records the call and registers
// the chip with the table the test chose, and its in-band receiver. The
// demodulator driver's own tests link frontend_testing.cpp without it and
// register the real driver.
#include "platform/testing/standin.h"
#include "tvapp/chiplib/frontend/frontend_testing.h"

VYR_STANDIN(uint32_t, chip_AddChip,
            (uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* chip, const void* image)) {
  ChipOperationTable table;
  uint32_t forced = 0;
  if (!fetest::note_add_chip({chip_instance, tuner_instance, image}, &table, &forced)) return forced;
  if (uint32_t r = scdAddChip(chip_instance, &table, chip, image)) return r;
  return scdAddFAT(chip_instance, tuner_instance, "M433 FAT", nullptr);
}
