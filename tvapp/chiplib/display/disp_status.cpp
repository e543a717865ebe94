// The display's status: its fixed capability words, its running status
// (scan, refresh, aspect ratio, the mode kind's feature flags), the raster
// position of its timing generator and a field-by-field read-back of
// CRTC0.
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

using namespace dispreg;

namespace {

// The row is the display number less one. Words 0 and 5 of display 1 are upper limits that
// Disp_GetCrtcSettings may turn to 0 by the capability register; display 2's row is returned as it
// stands.
constexpr uint32_t kCapabilities[2][8] = {
    {0x80003B, 0x860026, 0x00002400, 0x144B94, 0x18001994, 0x860037, 0x820022, 1},
    {0x80003B, 0x60006, 0x00002400, 0x144B94, 0x18001994, 0, 0x820022, 1},
};
// The feature flags of each mode kind.
constexpr uint32_t kKindFlags[8] = {0, 0x30, 0x70, 0x70, 0x388, 0x801, 0x404, 0x7FFF002};

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
// The width must stay below 32, since shifting 1u by 32 is undefined; the widest field taken here
// is 21 bits.
uint32_t bits(uint32_t v, uint32_t shift, uint32_t width) { return (v >> shift) & ((1u << width) - 1); }

}  // namespace

// The pixel clock is the PLL times (d * increment + correction) / 2^31 / (d + 1). With a 54 MHz
// PLL, d = 1, increment 2^31 and correction 0 it is 27 MHz; totals of 857 and 524 then give
// 27000000 / 858 / 525, about 59.94.
float Disp_RefreshRate(uint32_t pll_hz, uint32_t denominator, uint32_t increment, uint32_t correction, uint32_t h_total,
                       uint32_t v_total, bool interlaced) {
  const double d = denominator;
  // d is a double, so its product with the increment cannot wrap at 32 bits, and d + 1 keeps the
  // divisor above 0 when the register reads 0.
  const double pixel = pll_hz * (d * increment / 2147483648.0 + correction / 2147483648.0) / (d + 1.0);
  // The total registers hold the count less one, hence the + 1 here and for the lines.
  const double per_line = pixel / (static_cast<double>(h_total) + 1.0);
  float refresh = static_cast<float>(per_line / (static_cast<double>(v_total) + 1.0));
  if (interlaced) refresh *= 2.0f;
  return refresh;
}

int Disp_GetCrtcSettings(DispInstance* instance, uint32_t* record8) {
  if (!record8) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  if (st->display != 1 && st->display != 2) return HWL_ERROR_INVALID_NAME;
  for (int i = 0; i < 8; ++i) record8[i] = kCapabilities[st->display - 1][i];
  DispMutexGuard lock(instance);
  if (st->display == 1) {
    const uint32_t v = rd(st->chip, kCapabilityStatus);
    // Word 0 needs bit 10 set and bit 5 clear; word 5 needs bit 5 set and bits 8, 10 and 11 clear.
    // At most one of them survives: 0x400 keeps word 0, 0x20 keeps word 5, and 0x420 clears both.
    if (!((v & (1u << 10)) && !(v & (1u << 5)))) record8[0] = 0;
    if (!((v & (1u << 5)) && !(v & (1u << 8 | 1u << 10 | 1u << 11)))) record8[5] = 0;
  }
  return HWL_OK;
}

int Disp_GetStatus(DispInstance* instance, DispStatus* status) {
  if (!status) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  const uint32_t display = st->display;
  if (display != 1 && display != 2) return HWL_ERROR_INVALID_NAME;
  DispMutexGuard lock(instance);
  const uint32_t chip = st->chip;
  const uint32_t pll = VyrCore_GetPllFreq(static_cast<int>(chip), display);
  // Added to the CRTC0 register offsets, this reaches the same registers of CRTC1 for display 2.
  const uint32_t base = display == 1 ? 0 : 0x800;
  const uint32_t d = rd(chip, base + DTO0_VCLK_DENOMIN) & 0xFFFFFF;
  const uint32_t inc = rd(chip, base + DTO0_VCLK_INC);
  const uint32_t corr = rd(chip, base + DTO0_VCLK_INC_CORR);
  const uint32_t total = rd(chip, base + CRTC_TOTAL);
  const uint32_t word = DispModeWord(st->mode_index);
  const uint32_t kind = DispModeKindOf(word);
  *status = {};
  status->progressive = DispModeInterlaced(word) ? 0 : 1;
  status->refresh =
      Disp_RefreshRate(pll, d, inc, corr, total & 0x3FFF, (total >> 16) & 0x7FF, DispModeInterlaced(word));
  status->aspect_ratio = st->aspect_ratio;
  // The mask keeps the index inside the eight entries, and the next line drops what a larger kind
  // picked up: kind 9 would read entry 1, 0x30, and ends as 0.
  uint32_t flags = kKindFlags[kind & 7];
  if (kind > 7) flags = 0;
  // Bit 6 occurs only in the 0x70 entries, so on display 2 they become 0x30.
  if (display == 2) flags &= ~(1u << 6);
  if (kind == kDispKindHd && DispModeWidthOf(word) == 0x2D0) flags &= ~(1u << 8);
  status->flags = flags;
  return HWL_OK;
}

int Disp_GetScanPosition(DispInstance* instance, DispScanPosition* position) {
  if (!position) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  const uint32_t display = st->display;
  if (display != 1 && display != 2) return HWL_ERROR_INVALID_NAME;
  const uint32_t kind = DispModeKindOf(DispModeWord(st->mode_index));
  // The range test relies on the TV kinds having consecutive values; these take their position
  // from the TV encoder, the others from the CRTC.
  if (kind >= kDispKindNtsc && kind <= kDispKindPalB) {
    const uint32_t a = rd(st->chip, display == 1 ? kSd0PositionA : kSd1PositionA);
    const uint32_t b = rd(st->chip, display == 1 ? kSd0PositionB : kSd1PositionB);
    *position = {bits(a, 0, 12), bits(b, 0, 10), bits(b, 16, 4)};
  } else {
    // The CRTC word has no value for the first field, which is 0. For example 0x00A00064 gives 5
    // from the top 11 bits and 100 from the low 21.
    const uint32_t v = rd(st->chip, display == 1 ? kCrtc0Position : kCrtc1Position);
    *position = {0, bits(v, 21, 11), bits(v, 0, 21)};
  }
  return HWL_OK;
}

// The device argument is ignored and chip 0 is read. Words 18, 21 to 23 and 25 to 27 are not
// written and keep what the caller had there, so a caller that looks at them must clear the record
// first.
void Disp_ReadCrtc0(uint32_t, DispCrtc0Readback* out) {
  uint32_t* w = out->word;
  const uint32_t total = rd(0, CRTC_TOTAL), start = rd(0, CRTC_ACTV_WIN_Y_X_START), end = rd(0, CRTC_ACTV_WIN_Y_X_END);
  const uint32_t h = rd(0, CRTC_H_SYNC_STRT_WID), v = rd(0, CRTC_V_SYNC_STRT_WID), window = rd(0, kOutputWindow);
  const uint32_t gen = rd(0, CRTC_GEN_CNTL), blank = rd(0, CRTC_VERTICAL_BLANK_INTERVAL);
  w[0] = bits(total, 0, 14);
  w[1] = bits(total, 16, 11);
  w[2] = bits(total, 28, 1);
  w[3] = bits(start, 0, 14);
  w[4] = bits(start, 16, 11);
  w[5] = bits(end, 0, 14);
  w[6] = bits(end, 16, 11);
  w[7] = bits(h, 0, 14);
  w[8] = bits(h, 16, 11);
  w[9] = bits(h, 28, 1);
  w[10] = bits(v, 0, 11);
  w[11] = bits(v, 16, 6);
  w[12] = bits(v, 28, 1);
  w[13] = bits(window, 0, 14);
  w[14] = bits(window, 16, 14);
  w[15] = bits(gen, 0, 1);
  w[16] = bits(gen, 3, 1);
  w[17] = bits(gen, 16, 1);
  w[19] = bits(blank, 0, 11);
  w[20] = bits(blank, 11, 11);
  w[24] = bits(rd(0, kOutputEnable), 31, 1);
  w[28] = bits(rd(0, CRTC0_RESYNC_DELAY_CNTL), 0, 14);
  // Despite the rest of the record, this word comes from CRTC1.
  w[29] = bits(rd(0, CRTC1_RESYNC_DELAY_CNTL), 0, 14);
}

int Disp_Reserved() { return 0; }

// The handle is checked before the worker sees the record pointer, so a bad handle together with a
// null record reports the handle.
int HwlDisp_GetCrtcSettings(HWL_HANDLE handle, uint32_t* record8) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  return instance ? Disp_GetCrtcSettings(instance, record8) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_GetStatus(HWL_HANDLE handle, DispStatus* status) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  return instance ? Disp_GetStatus(instance, status) : HWL_ERROR_INVALID_HANDLE;
}

int HwlDisp_GetRegisterStatus(HWL_HANDLE handle, DispScanPosition* position) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  return instance ? Disp_GetScanPosition(instance, position) : HWL_ERROR_INVALID_HANDLE;
}
