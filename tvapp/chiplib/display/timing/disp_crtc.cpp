// CRTC programming: a timing record whose CRTC words are derived is
// written to CRTC0 or CRTC1 with its clock DTO, the output block's window
// is set, and the second flat panel's control is programmed. Every write
// keeps the bits it does not name unless a value is written whole; all go
// to chip 0, and the callers hold the display's mutex.
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/disp_timing.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;

namespace {

constexpr int kChip = 0;

uint32_t rd(uint32_t reg) { return VyrCore_ReadReg32(kChip, reg); }
void wr(uint32_t reg, uint32_t v) { VyrCore_WriteReg32(kChip, reg, v); }
// The register with the bits of `mask` replaced by those of `bits`.
uint32_t rmw(uint32_t reg, uint32_t mask, uint32_t bits) {
  const uint32_t v = (rd(reg) & ~mask) | (bits & mask);
  wr(reg, v);
  return v;
}
constexpr uint32_t field(uint32_t value, uint32_t shift, uint32_t width) {
  return (value & ((1u << width) - 1)) << shift;
}

void program_common(const DispTiming* t, uint32_t base) {
  rmw(base + (CRTC_TOTAL - CRTC_TOTAL), 0x3FFF | 0x7FFu << 16 | 1u << 28,
      field(t->CrtcHTotal, 0, 14) | field(t->CrtcVTotal, 16, 11) | field(t->CrtcTotalFlag, 28, 1));
  rmw(base + (CRTC_ACTV_WIN_Y_X_START - CRTC_TOTAL), 0x3FFF | 0x7FFu << 16,
      field(t->CrtcHStart, 0, 14) | field(t->CrtcVStart, 16, 11));
  rmw(base + (CRTC_ACTV_WIN_Y_X_END - CRTC_TOTAL), 0x3FFF | 0x7FFu << 16,
      field(t->CrtcHEnd, 0, 14) | field(t->CrtcVEnd, 16, 11));
}

uint32_t program_h_sync(const DispTiming* t, uint32_t base) {
  return rmw(base + (CRTC_H_SYNC_STRT_WID - CRTC_TOTAL), 0x3FFF | 0x7FFu << 16 | 1u << 28,
             field(t->CrtcHSyncStart, 0, 14) | field(t->CrtcHSyncWidth, 16, 11) | field(t->CrtcHSyncPolarity, 28, 1));
}

uint32_t program_v_sync(const DispTiming* t, uint32_t base) {
  return rmw(base + (CRTC_V_SYNC_STRT_WID - CRTC_TOTAL), 0x7FF | 0x3Fu << 16 | 1u << 28,
             field(t->CrtcVSyncStart, 0, 11) | field(t->CrtcVSyncWidth, 16, 6) | field(t->CrtcVSyncPolarity, 28, 1));
}

// The interlace and field-flag bits of a CRTC in CRTC_GEN_CNTL, written
// with the CRTC's enable bit clear, then read back and written once more.
void program_scan(uint32_t interlace_bit, uint32_t field_bit, uint32_t enable_bit, const DispTiming* t) {
  VyrCoreMutexGuard guard(Disp_RegisterLock(kChip));
  const uint32_t mask = 1u << interlace_bit | 1u << field_bit | 1u << enable_bit;
  const uint32_t bits = field(t->CrtcInterlace, interlace_bit, 1) | field(t->CrtcFieldFlag, field_bit, 1);
  rmw(CRTC_GEN_CNTL, mask, bits);
  rmw(CRTC_GEN_CNTL, 1u << interlace_bit | 1u << field_bit, bits);
}

void program_backend(uint32_t reg, const DispTiming* t, uint32_t enable) {
  rmw(reg, 0x3FFF | 0x7FFu << 16 | 1u << 29 | 1u << 31,
      field(t->BackendHStart, 0, 14) | field(t->BackendVStart, 16, 11) | field(t->BackendInterlace, 29, 1) |
          field(enable, 31, 1));
}

// The clock DTO: denominator with bit 24, the two increments, and only
// then the load strobe (bit 31), so that the DTO never loads a
// half-written setting.
void program_dto(uint32_t denominator_reg, const DispTiming* t) {
  const uint32_t keep = rd(denominator_reg) & 0x7E000000u;  // bits 25-30
  const uint32_t denominator = keep | 1u << 24 | (t->DtoDenominator & 0xFFFFFF);
  wr(denominator_reg, denominator);
  wr(denominator_reg + 4, t->DtoIncrement);
  wr(denominator_reg + 8, t->DtoIncrementCorrection);
  wr(denominator_reg, denominator | 1u << 31);
}

}  // namespace

void Disp_ProgramCrtc0(uint32_t, const DispTiming* t) {
  Disp_UpdateSharedReg(kChip, CRTC_GEN_CNTL, 1u << 16, 0);
  program_common(t, CRTC_TOTAL);
  wr(DVO_CRTC_H_SYNC_STRT_WID, program_h_sync(t, CRTC_TOTAL));
  wr(DVO_CRTC_V_SYNC_STRT_WID, program_v_sync(t, CRTC_TOTAL));
  program_scan(0, 3, 16, t);
  rmw(CRTC_VERTICAL_BLANK_INTERVAL, 0x3FFFFF, field(t->VBlank1Start, 0, 11) | field(t->VBlank1End, 11, 11));
  rmw(CRTC_VERTICAL_BLANK_INTERVAL2, 0x3FFFFF, field(t->VBlank2Start, 0, 11) | field(t->VBlank2End, 11, 11));
  const uint32_t init = rd(CRTC0_INIT_CNTL);
  wr(CRTC0_INIT_CNTL, init);
  wr(CRTC1_INIT_CNTL, init);
  rmw(CRTC0_RESYNC_DELAY_CNTL, 0x3FFF, t->ResyncDelay);
  program_backend(CRTC0_BACKEND_INIT_CNTL, t, t->BackendEnable);
  rmw(CRTC0_INIT_CNTL, 3u << 30, 0);
  rmw(CRTC0_RESYNC_DELAY_CNTL, 3u << 24, 0);
  program_dto(DTO0_VCLK_DENOMIN, t);
}

void Disp_ProgramCrtc1(uint32_t, const DispTiming* t) {
  Disp_UpdateSharedReg(kChip, CRTC_GEN_CNTL, 1u << 20, 0);
  program_common(t, CRTC1_TOTAL);
  program_h_sync(t, CRTC1_TOTAL);
  program_v_sync(t, CRTC1_TOTAL);
  program_scan(8, 12, 20, t);
  wr(CRTC1_INIT_CNTL, rd(CRTC1_INIT_CNTL));
  rmw(CRTC1_RESYNC_DELAY_CNTL, 0x3FFF, t->ResyncDelay1);
  program_backend(CRTC1_BACKEND_INIT_CNTL, t, 1);
  rmw(CRTC1_INIT_CNTL, 3u << 30, 0);
  rmw(CRTC1_RESYNC_DELAY_CNTL, 3u << 24, 0);
  program_dto(DTO1_VCLK_DENOMIN, t);
}

void Disp_ProgramOutputWindow(uint32_t, const DispTiming* t) {
  wr(kOutputWindow, field(t->OutHStartClk, 0, 14) | field(t->OutHEndClk, 16, 14));
  rmw(DAC_SKEW_CLKS, 0xFF, 15);
  rmw(kOutputEnable, 1u << 31, 0);
  wr(CRTC1_INIT_CNTL, rd(CRTC1_INIT_CNTL));
  rmw(kOutputEnable, 1u << 31, 1u << 31);
}

void Disp_SetupFp2Words(DispTiming* t) {
  DispFp2Words& f = t->fp2;
  f.Fp2HPos = t->CrtcHEnd;
  f.Fp2Interlace = t->CrtcInterlace;
  uint32_t v = t->CrtcVEnd;
  if (t->CrtcInterlace && (v & 1) == 0) v -= 2;
  f.Fp2VPos = t->CrtcInterlace ? (v & ~1u) & 0x7FF : t->CrtcVEnd;
  f.Fp2Restart = 1;
  f.Fp2Enable = 1;
  if (f.PanelFlags & 0x10) {
    f.Fp2Format = f.PanelFlags & 3;
    f.Fp2DataMode = 0;
  } else {
    f.Fp2Format = 0;
    f.Fp2DataMode = 1;
  }
}

void Disp_RegisterAccessBegin() {}
void Disp_RegisterAccessEnd() {}

void Disp_ProgramFp2(const DispTiming* t) {
  const DispFp2Words& f = t->fp2;
  Disp_RegisterAccessBegin();
  const uint32_t mask = 1u << 1 | 1u << 2 | 1u << 3 | 3u << 4 | 1u << 6 | 1u << 9 | 1u << 23 | 1u << 25;
  const uint32_t bits = field(f.Fp2Enable, 2, 1) | field(f.Fp2DataMode, 3, 1) | field(f.Fp2Format, 4, 2);
  rmw(FP2_GEN_CNTL, mask, bits | field(f.Fp2Restart, 25, 1));
  rmw(FP2_GEN_CNTL, mask, bits);
  rmw(FP2_GEN_CNTL, mask, bits | field(f.Fp2Restart, 25, 1));
  rmw(kFp2Position, 0x3FFF | 0x7FFu << 16 | 1u << 29,
      field(f.Fp2HPos, 0, 14) | field(f.Fp2VPos, 16, 11) | field(f.Fp2Interlace, 29, 1));
  const uint32_t device = static_cast<uint32_t>(VyrCore_GetDeviceId(kChip));
  if ((device == 0x114865 || device == 0x124865) && VyrCore_TestStrapField(kChip, 0x031F0101) &&
      VyrCore_TestStrapField(kChip, 0x051F0101)) {
    rmw(kStrapDependentA, 0xFu << 6, 0xFu << 6);
    rmw(kStrapDependentB, 0xFu << 6, 0xFu << 6);
  }
  Disp_RegisterAccessEnd();
}
