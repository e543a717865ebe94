// The EGAD deinterlacer kind: its parameter record's defaults and its entry,
// which this chip revision does not serve (no pass is built).
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"

namespace {
constexpr char kFile[] = "hkd/ovl/analpass";
}  // namespace

uint32_t ovlhki_egad_reset(EgadRecord* egad) {
  constexpr int32_t kDefaults[DEINT_EGAD_WORDS] = {10, 25, 35, 50, 1163, 96, 30, 5, 2, 2, 0, 0, 0, 0, 0, 3, 0, 0};
  for (uint32_t i = 0; i < DEINT_EGAD_WORDS; ++i) egad->Param[i] = kDefaults[i];
  return 3;
}

void EGADDeinterlace(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState* state, void* display_read) {
  if (!display_read) hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Display_Read_Pntr!=NULL");
  if (!state) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "VLB_Info!=NULL");
  } else {
    state->Deint.PassNo = 0;
    state->Deint.DeiShutdown = 0;
  }
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "EGAD HD deinterlacing feature requires M416B12.");
}
