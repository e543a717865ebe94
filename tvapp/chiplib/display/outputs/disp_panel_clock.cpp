// Display 1's panel output: the clocks of every panel (kind-7) mode, the
// output signal generator that drives the Ys and Ym signal fields of the
// DVI, 656 or analogue HD output, and the internal spread spectrum of the
// pixel PLL.
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

using namespace dispreg;
using namespace dispio;

namespace {

// Looks up the clocks of a panel mode, starts and stops the output signal generator, and
// reprograms the pixel PLL with spread-spectrum settings. The lookup searches one constant table,
// fills the caller's record and leaves the pixel doubling in the display state. Starting the
// generator checks the request against the current mode and a strap field before any register is
// written. Start and stop share the active flag and hold the display's mutex, so a running
// generator must be stopped before it can start with new values. The spread-spectrum path reads
// the PLL first, because the new settings are built from that read.
struct PanelClockRow {
  uint8_t mode;
  uint32_t pll;  // F; 0 for mode 22 (the caller's pixel clock)
  uint32_t timing_id;
  uint8_t dto_preset;
  uint32_t clock1, clock2;
  uint8_t doubling;
};

// clang-format off
constexpr PanelClockRow kPanelClocks[] = {
    {13, 151050000, 0x6048, 19, 25175000, 25175000, 0},  {81, 151050000, 0x6048, 19, 25175000, 25175000, 0},
    {14, 162000000, 0x6081, 19, 27000000, 27000000, 0},  {15, 162000000, 0x6080, 16, 27000000, 27000000, 1},
    {16, 162000000, 0x6089, 19, 27000000, 27000000, 0},  {17, 162000000, 0x6088, 19, 27000000, 27000000, 0},
    {19, 130000000, 0x6180, 0, 65000000, 65000000, 1},   {89, 130000000, 0x6180, 0, 65000000, 65000000, 1},
    {20, 148351600, 0x6248, 0, 74175800, 74175800, 1},   {96, 148351600, 0x6248, 0, 74175800, 74175800, 1},
    {22, 0, 0x66C8, 0, 0, 0, 1},
    {23, 148351600, 0x6281, 0, 74175800, 74175800, 1},   {78, 148351600, 0x6208, 0, 74175800, 74175800, 1},
    {79, 148500000, 0x66289, 0, 74250000, 74250000, 1},  {80, 148500000, 0x6289, 0, 74250000, 74250000, 1},
    {82, 151351200, 0x6000, 19, 25225200, 25225200, 0},  {83, 189000000, 0x6020, 19, 31500000, 31500000, 0},
    {86, 159160320, 0x6100, 12, 39790080, 39790080, 0},  {87, 198000000, 0x6120, 12, 49500000, 49500000, 0},
    {88, 160000000, 0x6100, 12, 10000000, 10000000, 0},  {90, 157500000, 0x61A0, 0, 78750000, 78750000, 1},
    {91, 109000000, 0x65A1, 0, 54500000, 54500000, 0},   {92, 109000000, 0x26200, 0, 54500000, 54500000, 0},
    {93, 108000000, 0x46200, 0, 54000000, 54000000, 0},  {94, 139216000, 0x6608, 0, 69608000, 69608000, 1},
    {95, 170766000, 0x6600, 0, 85383000, 85383000, 1},   {97, 148500000, 0x6200, 0, 74250000, 74250000, 1},
    {98, 148500000, 0x6281, 0, 74250000, 74250000, 1},   {101, 170595400, 0x6648, 0, 85297700, 85297700, 1},
    {102, 159001204, 0x6100, 12, 39750301, 39750301, 0}, {103, 129870120, 0x6180, 0, 64935060, 64935060, 1},
    {104, 170595400, 0x6748, 0, 85297700, 85297700, 1},  {105, 170766000, 0x6700, 0, 85383000, 85383000, 1},
    {106, 158841000, 0x86248, 0, 79420500, 79420500, 1}, {107, 159000000, 0x86200, 0, 79500000, 79500000, 1},
    {108, 162162162, 0x6081, 19, 27027027, 27027027, 0}, {109, 162162162, 0x6080, 16, 27027027, 27027027, 1},
    {110, 162162162, 0x6081, 19, 13500000, 13500000, 0}, {111, 162162162, 0x6081, 19, 13500000, 13500000, 0},
    {122, 160025414, 0xA6648, 0, 80012707, 80012707, 1}, {123, 160185600, 0xA6600, 0, 80092800, 80092800, 1},
    {124, 106852500, 0xC6800, 0, 106852500, 106852500, 0}, {131, 148351600, 0x62C8, 0, 74175800, 148351600, 0},
    {132, 148500000, 0x6288, 0, 74250000, 148500000, 0}, {133, 148500000, 0x6280, 0, 74250000, 148500000, 0},
    {136, 106745000, 0xC6848, 0, 106745000, 106745000, 0}, {137, 87350000, 0xC6808, 0, 87350000, 87350000, 0},
    {138, 148351500, 0x662C8, 0, 74175750, 148351500, 0}, {139, 129861688, 0x126248, 0, 64930844, 64930844, 1},
    {140, 129991680, 0x126200, 0, 64995840, 64995840, 1}, {143, 130500000, 0x86208, 0, 65250000, 65250000, 1},
};
// clang-format on

uint32_t mode_kind(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }

// A level as a two's-complement field of `width` bits.
constexpr uint32_t twos(int32_t level, uint32_t width) { return static_cast<uint32_t>(level) & ((1u << width) - 1); }

}  // namespace

int Disp_LookupPanelClocks(DispInstance* instance, uint32_t mode, DispPanelClocks* out,
                           const DispModeRequest* request) {
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  if (st->display != 1 || mode_kind(mode) != kDispKindDvi) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (mode == HWL_VIDEO_FMT_DVI_XXXXxXXXXP && !request) return HWL_DISP_ERROR_NOT_IN_MODE;
  const PanelClockRow* row = nullptr;
  for (const PanelClockRow& r : kPanelClocks) {
    if (r.mode == mode) row = &r;
  }
  // The doubling is stored before the row and the output pointer are tested. A panel mode with no
  // row resets it to 0, and a call for mode 19 with a null output still stores 1 before it fails.
  st->pixel_doubling = row ? row->doubling : 0;
  if (!row) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!out) return HWL_ERROR_NULL_POINTER;
  if (mode == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) {
    // A request with 148500000 here gives that PLL frequency and 74250000 for both output clocks;
    // an odd value is rounded down. The timing id and the DTO preset still come from the table
    // row.
    const uint32_t pixel = request->timing_dvi[11];
    out->PllFrequency = pixel;
    out->OutClock1 = out->OutClock2 = pixel >> 1;
  } else {
    out->PllFrequency = row->pll;
    out->OutClock1 = row->clock1;
    out->OutClock2 = row->clock2;
  }
  out->TimingId = row->timing_id;
  out->DtoPreset = row->dto_preset;
  return HWL_OK;
}

int Disp_StartOutputGenerator(DispInstance* instance, uint32_t type, uint32_t mode_flag, uint32_t value, int32_t level,
                              uint32_t option) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  DispMutexGuard lock(instance);
  // A second start is refused here, before the stored request is overwritten. Past this point the
  // arguments stay in the state even if the checks below refuse them.
  if (st->output_generator_active) return HWL_DISP_ERROR_RUNNING;
  st->output_generator[0] = type;
  st->output_generator[1] = mode_flag;
  st->output_generator[2] = value;
  st->output_generator[3] = static_cast<uint32_t>(level);
  st->output_generator[4] = option;

  const uint32_t kind = mode_kind(st->mode_index);
  bool ok;
  uint32_t strap;
  if (type == kDispGeneratorDvi) {
    // The level must fit the 4-bit signed field written below, so 7 is its upper end. The value is
    // range-checked when the mode flag is 1, since otherwise it is not written.
    ok = kind == kDispKindDvi && (mode_flag != 1 || value <= 255) && level >= -6 && level <= 7;
    strap = rd(chip, FP2_GEN_CNTL) & bit(27) ? 0x11090101 : 0x110A0101;
  } else if (type == kDispGenerator656) {
    ok = kind == kDispKind656 && mode_flag == 1 && value <= 255 && level >= -4 && level <= 14;
    strap = 0x11190101;
  } else {
    // The HD output's checks, also for an unknown type (which is then refused).
    ok = (kind == kDispKindHd || kind == kDispKindPs2) && mode_flag == 1 && value <= 255 && level >= -6 &&
         level <= 25 && option <= 3;
    strap = 0x110C0101;
  }
  if (!ok) {
    st->output_generator_active = 0;
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Argument errors are reported ahead of a failed strap test, and both leave the registers as
  // they were.
  if (!VyrCore_TestStrapField(static_cast<int>(chip), strap)) {
    st->output_generator_active = 0;
    return HWL_DISP_ERROR_NO_OUTPUT;
  }
  if (type > kDispGeneratorHd) {
    st->output_generator_active = 0;
    return HWL_ERROR_BAD_PARAMETER;
  }

  // The same value goes into two fields, bits 5 to 12 and bits 21 to 28: 0x80 becomes 0x10001000.
  const uint32_t values = put(value, 5, 8) | put(value, 21, 8);
  const uint32_t value_fields = mask(5, 8) | mask(21, 8);
  if (type == kDispGenerator656) {
    rmw(chip, kOutputSignalGenerator, value_fields, values);
    rmw(chip, kDigitalOutputOptions, mask(15, 6), bit(15) | put(twos(level, 5), 16, 5));
  } else if (type == kDispGeneratorHd) {
    // The offset makes the level unsigned: -6 becomes 0 and 25 becomes 31, which exactly fills the
    // 5-bit fields.
    const uint32_t l = static_cast<uint32_t>(level + 6);
    // The word is rebuilt whole, not field by field, so bits 15 and 31 are carried over here and
    // change in the last register write.
    const uint32_t keep = rd(chip, kOutputSignalGenerator) & (bit(15) | bit(31));
    wr(chip, kOutputSignalGenerator,
       keep | put(l, 0, 5) | put(l, 16, 5) | values | put(option, 13, 2) | put(option, 29, 2));
  } else {
    // With the mode flag at 1 the value is loaded and the top four bits of the DVI control are
    // cleared; with any other flag those four bits are set and the value is ignored.
    if (mode_flag == 1) {
      rmw(chip, kOutputSignalGenerator, value_fields, values);
      clear_bits(chip, kDviOutputControl, mask(28, 4));
    } else {
      set_bits(chip, kDviOutputControl, mask(28, 4));
    }
    // A level of -6 is stored as 10, so bits 23 to 27 become 0x0A800000.
    rmw(chip, kDviOutputControl, mask(23, 5), bit(23) | put(twos(level, 4), 24, 4));
  }
  // These two bits change last, when the values and levels are already in place. A DVI start with
  // a mode flag other than 1 clears them.
  rmw(chip, kOutputSignalGenerator, bit(15) | bit(31), mode_flag == 1 ? bit(15) | bit(31) : 0);
  st->output_generator_active = 1;
  return HWL_OK;
}

// The bits of all three outputs are cleared without looking at the stored type, so a stop also
// succeeds when nothing runs. Levels and values stay in the registers.
int Disp_StopOutputGenerator(DispInstance* instance) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  DispMutexGuard lock(instance);
  clear_bits(chip, kDviOutputControl, bit(23));
  clear_bits(chip, kDigitalOutputOptions, bit(15));
  clear_bits(chip, kOutputSignalGenerator, bit(15) | bit(31));
  st->output_generator_active = 0;
  return HWL_OK;
}

int Disp_SetInternalSpreadSpectrum(DispInstance* instance, const DispSpreadSpectrum* record) {
  if (!record) return HWL_ERROR_NULL_POINTER;
  DispState* st = instance->state;
  // The record is kept in the state before the PLL calls, so it stays there even if one of them
  // fails.
  st->int_spread[0] = record->enable;
  st->int_spread[1] = record->spread;
  st->int_spread[2] = record->third;
  const bool display2 = st->display != 1;
  const uint32_t pll = display2 ? 2 : 1;

  DispPllRequest get = {};
  get.B(0) = VyrCore_GetXtalFreq();
  get.B(4) = pll;
  get.A(112) = display2 ? 1 : 0;
  if (VyrCore_PllGet(0, get.a, get.b, get.c) != 0) return HWL_ERROR_CORE_DRIVER;

  DispPllRequest set = {};
  set.B(0) = VyrCore_GetXtalFreq();
  set.B(4) = pll;
  // The value read from the PLL goes back doubled, so 50 read is 100 written; this is why the read
  // has to succeed first.
  set.B(8) = 2 * get.C(8);
  set.B(12) = 0;
  set.B(20) = display2 ? 1 : 0;
  set.B(32) = 1;
  set.B(44) = 1;
  set.B(52) = 1;
  set.B(64) = record->enable;
  set.B(68) = record->spread;
  set.B(72) = record->third;
  set.B(76) = 0;
  if (VyrCore_PllSet(0, set.a, set.b, set.c) != 0) return HWL_ERROR_CORE_DRIVER;
  if (!display2) {
    for (uint32_t selector = 2; selector <= 7; ++selector) VyrCore_PllSetPostDivider(0, selector, 2);
  }
  return HWL_OK;
}
