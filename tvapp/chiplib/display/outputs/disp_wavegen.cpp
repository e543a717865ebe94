// The wave generator: a 32-bit DTO clocked from the PCU PLL that can
// replace the crystal as the reference of display 1's pixel PLL, so that
// the display clock can be trimmed in parts per million (genlock to a
// source). Its state is one per program; every routine works on display 1
// of chip 0's registers through the instance's chip.
#include <cinttypes>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;
using namespace dispio;

namespace {

// Written by Disp_WaveGenInit and Disp_WaveGenEngage and used by the frequency, parameter and
// print routines. The clocks have to be filled in before a frequency can be turned into an
// increment.
struct WaveGen {
  uint32_t xtal;       // crystal frequency
  uint32_t pcu_pclk;   // the PCU PLL's pixel clock
  uint32_t dto_clock;  // the DTO's clock: a third of it
  // A double because a 32-bit frequency in Hz times 100 does not fit 32 bits.
  double frequency;    // requested, in 1/100 Hz
  uint32_t nominal;    // Hz
  uint32_t engaged_divider;
  // The crystal's 10-bit reference divider as it stood before engaging, put back when the
  // generator is disengaged.
  uint32_t saved_divider;
  bool engaged;
  bool initialised;
};
// Static storage starts out zero, so initialised is false and the frequency and engage routines
// refuse until Disp_WaveGenInit has run.
WaveGen g_wave;

constexpr uint32_t kRefSourceCrystal = 1;
constexpr uint32_t kRefSourceWaveGen = 0x11;
// Written as 1 together with a new divider to request its load; the PLL drops it once the divider
// is taken, which wait_for_load polls for.
constexpr uint32_t kPllUpdate = 1u << 15;
constexpr uint32_t kDividerMask = 0x3FF;
// The five-bit reference source in bits 16 to 20 of PPLL_REF_DIV, right above the update bit.
constexpr uint32_t kSourceMask = 0x1Fu << 16;
constexpr uint32_t kMinimumFrequency = 1999999;  // the generator runs above 2 MHz
constexpr uint32_t kLoadWaitMs = 100;

// The generator's control fields by parameter id 1 to 6: register, shift, width.
struct ControlField {
  uint32_t reg, shift, width;
};
// clang-format off
constexpr ControlField kControlFields[] = {
    {WAVE_GEN_DTO_CNTL, 0, 1},   {WAVE_GEN_DTO_CNTL, 8, 2},   {WAVE_GEN_DTO_CNTL, 23, 9},
    {WAVE_GEN_DTO_CNTL2, 0, 3}, {WAVE_GEN_DTO_CNTL2, 4, 10}, {WAVE_GEN_DTO_CNTL2, 16, 10},
};
// clang-format on

uint32_t chip_of(DispInstance* instance) { return instance->state->chip; }

// A division that answers 0 for a zero divisor (registers read as 0).
uint64_t div0(uint64_t a, uint64_t b) { return b ? a / b : 0; }

// The increment for a frequency in 1/100 Hz: f x 0xFFFFFFFF / DTO clock / 100.
uint32_t increment_of(uint64_t hundredths) {
  // Dividing by the clock before the 100 matters little, but the product must be formed in 64
  // bits; a 32-bit frequency times 0xFFFFFFFF just fits. With a DTO clock of 100,000,000, a
  // request of 200,000,000 (2 MHz) gives 8,589,934,590 and then 85,899,345. A zero clock gives
  // increment 0.
  return static_cast<uint32_t>(div0(hundredths * 0xFFFFFFFFull, g_wave.dto_clock) / 100);
}

// Register and remembered request change together here, so the frequency printed by the dump
// belongs to the last increment written through this function.
void write_increment(uint32_t chip, uint32_t increment, double hundredths) {
  wr(chip, WAVE_GEN_DTO_INC, increment);
  g_wave.frequency = hundredths;
}

// The generator's present output in Hz.
uint32_t current_hz(uint32_t chip) {
  // The inverse of increment_of. Both round down, so a frequency can read back 1 Hz low: increment
  // 85,899,345 at a clock of 100,000,000 gives 1,999,999 for a request of 2,000,000.
  return static_cast<uint32_t>(static_cast<uint64_t>(rd(chip, WAVE_GEN_DTO_INC)) * g_wave.dto_clock / 0xFFFFFFFFull);
}

// Waits up to 100 ms, in 1 ms sleeps, for the PLL to take a new reference
// divider (PPLL_REF_DIV bit 15 back to 0): true when it did.
bool wait_for_load(uint32_t chip) {
  // The bit is read once more after the last sleep, 101 reads around 100 sleeps, so a load that
  // finishes in the final millisecond still counts.
  for (uint32_t ms = 0;; ++ms) {
    if (!(pll_rd(chip, PPLL_REF_DIV) & kPllUpdate)) return true;
    if (ms == kLoadWaitMs) return false;
    VyrCore_Sleep(1);
  }
}

}  // namespace

// Clears the software state without touching a register; Disp_WaveGenInit is needed again
// afterwards.
void Disp_WaveGenHostReset() { g_wave = {}; }

int Disp_WaveGenInit(DispInstance* instance) {
  const uint32_t chip = chip_of(instance);
  g_wave = {};
  g_wave.xtal = VyrCore_GetXtalFreq();
  const uint32_t dividers = pll_rd(chip, PCUPLL_REF_FB_DIV);
  const uint32_t reference = get(dividers, 0, 8);
  const uint32_t feedback = get(dividers, 8, 8);
  // For a crystal of 27,000,000, feedback 50 and reference 5 this is 540,000,000, and the DTO
  // clock becomes 180,000,000. A reference of 0 gives 0, which div0 later turns into increment 0
  // in place of a division fault.
  const double pcu = reference ? 2.0 * g_wave.xtal * feedback / reference : 0.0;
  // Converting a double beyond the 32-bit range to uint32_t is undefined, so the value is capped
  // first.
  g_wave.pcu_pclk = pcu >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(pcu);
  g_wave.dto_clock = g_wave.pcu_pclk / 3;
  pll_rmw(chip, MIPS_AND_PCUPLL_PDIV, mask(17, 14), bit(15) | bit(16));
  shared_pll_rmw(chip, PCLK_SELECT, bit(30), bit(28) | bit(29) | bit(31));
  pll_rmw(chip, CLK_GATING_1, 0, bit(0));
  shared_rmw(chip, DAC_MUX_OUT_CNTL, 0, bit(24));
  shared_rmw(chip, DAC0_CNTL, bit(9) | bit(10), 0);
  set_bits(chip, WAVE_GEN_DTO_CNTL, 3);
  // Set after the clocks and registers, since it is what lets the frequency and engage routines go
  // ahead.
  g_wave.initialised = true;
  return HWL_OK;
}

// The frequency is in 1/100 Hz. Only the increment changes, so the output can be trimmed while the
// PLL runs from the generator; being engaged is not required.
int Disp_WaveGenSetFrequency(DispInstance* instance, uint32_t frequency) {
  if (!g_wave.initialised) return HWL_ERROR_NOT_RUNNING;
  write_increment(chip_of(instance), increment_of(frequency), frequency);
  return HWL_OK;
}

int Disp_WaveGenEngage(DispInstance* instance, uint32_t on) {
  if (!g_wave.initialised) return HWL_ERROR_NOT_RUNNING;
  // Any nonzero request means on. A repeated request is refused before anything is read or
  // written, which also keeps saved_divider from being overwritten with the generator's own
  // divider.
  if ((on != 0) == g_wave.engaged) return HWL_DISP_ERROR_SAME_STATE;
  DispState* st = instance->state;
  const uint32_t chip = chip_of(instance);
  const uint32_t ref_div = pll_rd(chip, PPLL_REF_DIV);
  if (!on) {
    // One write restores the crystal as source and its old divider and requests the load. The
    // generator's increment is left as it is.
    pll_wr(
        chip, PPLL_REF_DIV,
        (ref_div & ~(kDividerMask | kSourceMask)) | g_wave.saved_divider | put(kRefSourceCrystal, 16, 5) | kPllUpdate);
    g_wave.engaged = false;
    return HWL_OK;
  }

  // The smallest reference divider k (of the 10-bit field) for which the
  // generator's frequency W = 2·D·k·P / M exceeds 1,999,999 Hz; the
  // product is formed in 64 bits.
  const uint64_t d = st->wave_gen_pixel_frequency;
  const uint32_t dividers = pll_rd(chip, kPll1Dividers);
  const uint64_t m = get(dividers, 0, 12);
  const uint64_t p = get(dividers, 27, 5);
  uint32_t k = 0;
  uint64_t w = 0;
  if (m != 0) {
    for (uint32_t candidate = 1; candidate <= kDividerMask; ++candidate) {
      // With D = 25,000,000, M = 100 and P = 1, W is 500,000 x k: k = 3 gives 1,500,000 and is
      // passed over, k = 4 gives 2,000,000 and is taken. W grows with k, so the first hit is also
      // the lowest usable frequency.
      w = 2 * d * candidate * p / m;
      if (w > kMinimumFrequency) {
        k = candidate;
        break;
      }
    }
  }
  // k stays 0 when M, P or D is 0, or when even divider 1023 leaves W too low. W must also fit the
  // 32-bit nominal. The refusal comes before the first write, so registers and state are
  // unchanged.
  if (k == 0 || w > 0xFFFFFFFFull) return HWL_ERROR_BAD_PARAMETER;

  // From here on this is the centre from which parameter 9 counts its parts per million.
  g_wave.nominal = static_cast<uint32_t>(w);
  st->wave_gen_frequency = g_wave.nominal;
  g_wave.saved_divider = ref_div & kDividerMask;
  // W x 100 in 1/100 Hz; W x 0xFFFFFFFF / DTO clock is the same increment
  // without forming the larger product.
  write_increment(chip, static_cast<uint32_t>(div0(w * 0xFFFFFFFFull, g_wave.dto_clock)),
                  static_cast<double>(w) * 100.0);
  // The generator runs at its new increment for 100 ms before the PLL is switched to it.
  VyrCore_Sleep(100);
  // First step of two: the new divider is loaded while the source field still names the old
  // reference. The source follows once the load is confirmed.
  pll_wr(chip, PPLL_REF_DIV, (ref_div & ~kDividerMask) | k | kPllUpdate);
  if (!wait_for_load(chip)) {
    // The PLL never took the divider: the request is withdrawn and the
    // PLL keeps its old reference.
    pll_wr(chip, PPLL_REF_DIV, ref_div & ~kPllUpdate);
    Hwl_DebugPrint(HWL_DISP, 3, "Disp_WaveGenEngage: the pixel PLL did not take reference divider %lu\n",
                   static_cast<unsigned long>(k));
    // The engaged flag is still false, so a further attempt is not turned away as a repeat.
    return HWL_ERROR_CORE_DRIVER;
  }
  // The register is read afresh so that the source switch builds on the divider just loaded. The
  // update bit is written as 0, so no second load is requested.
  const uint32_t loaded = pll_rd(chip, PPLL_REF_DIV);
  pll_wr(chip, PPLL_REF_DIV, (loaded & ~(kSourceMask | kPllUpdate)) | put(kRefSourceWaveGen, 16, 5));
  g_wave.engaged_divider = k;
  g_wave.engaged = true;
  // The overlay update's result becomes the return value, so an error from it comes back with the
  // generator already engaged.
  return Disp_UpdateOverlayModes(instance, 0);
}

// Works on registers alone and so does not depend on Disp_WaveGenInit. Seven bits of the value are
// used: 0xFF is written as 0x7F.
int Disp_WaveGenSetMisc(DispInstance* instance, uint32_t value) {
  const uint32_t chip = chip_of(instance);
  set_bits(chip, kCapabilityStatus, bit(15));
  set_bits(chip, kClockMiscA, bit(12));
  clear_bits(chip, kClockMiscB, bit(1) | bit(2));
  write_field(chip, kClockMiscC, 8, 7, value & 0x7F);
  return HWL_OK;
}

int Disp_WaveGenSetParam(DispInstance* instance, uint32_t id, int32_t value) {
  const uint32_t chip = chip_of(instance);
  DispState* st = instance->state;
  const uint32_t v = static_cast<uint32_t>(value);
  if (id >= 1 && id <= 6) {
    // Both control registers are written back, one field changed.
    uint32_t words[2] = {rd(chip, WAVE_GEN_DTO_CNTL), rd(chip, WAVE_GEN_DTO_CNTL2)};
    const ControlField& f = kControlFields[id - 1];
    uint32_t& word = words[f.reg == WAVE_GEN_DTO_CNTL ? 0 : 1];
    // Id 5, for example, is the 10-bit field at bit 4 of the second register: bits 0x3FF0 are
    // cleared and a value of 0x123 goes in as 0x1230.
    word = (word & ~mask(f.shift, f.width)) | put(v, f.shift, f.width);
    wr(chip, WAVE_GEN_DTO_CNTL, words[0]);
    wr(chip, WAVE_GEN_DTO_CNTL2, words[1]);
    return HWL_OK;
  }
  switch (id) {
    case 7:
      // The comparison is unsigned, so a negative value turns into a large one and is refused too.
      if (v > 2500) return HWL_ERROR_BAD_PARAMETER;
      st->wave_gen_tolerance = v;
      return Disp_UpdateOverlayModes(instance, 0);
    // The bits are taken as unsigned, so frequencies above 21,474,836.47 Hz arrive as negative
    // values.
    case 8: return Disp_WaveGenSetFrequency(instance, v);
    case 9: {
      // An offset from the nominal frequency in parts per million, signed. For a nominal 2,000,000
      // Hz and a value of 50 this is 200,000,000 + 10,000 in 1/100 Hz, or 2,000,100 Hz. Before a
      // nominal frequency exists the result is 0.
      const double f = g_wave.nominal * 100.0 + static_cast<double>(value) * g_wave.nominal / 10000.0;
      // Clamped because converting a negative or too large double to uint32_t is undefined.
      return Disp_WaveGenSetFrequency(instance, f <= 0.0            ? 0u
                                                : f >= 4294967295.0 ? 0xFFFFFFFFu
                                                                    : static_cast<uint32_t>(f));
    }
    case 10: Disp_WaveGenDump(instance); return HWL_OK;
    case 11: return Disp_WaveGenSetMisc(instance, v);
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

int Disp_WaveGenGetParam(DispInstance* instance, uint32_t id, int32_t* value) {
  if (!value) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = chip_of(instance);
  if (id >= 1 && id <= 6) {
    const ControlField& f = kControlFields[id - 1];
    *value = static_cast<int32_t>(get(rd(chip, f.reg), f.shift, f.width));
    return HWL_OK;
  }
  switch (id) {
    case 7: *value = static_cast<int32_t>(instance->state->wave_gen_tolerance); return HWL_OK;
    // Reads back in whole Hz, whereas setting parameter 8 takes 1/100 Hz.
    case 8: *value = static_cast<int32_t>(current_hz(chip)); return HWL_OK;
    case 9: {
      // Signed 64-bit, so an output below nominal gives a negative result and the factor of a
      // million cannot overflow. An output of 2,000,100 Hz against 2,000,000 reads as 50.
      const int64_t nominal = g_wave.nominal;
      *value =
          nominal ? static_cast<int32_t>((static_cast<int64_t>(current_hz(chip)) - nominal) * 1000000 / nominal) : 0;
      return HWL_OK;
    }
    // Prints and leaves *value as it was.
    case 10: Disp_WaveGenDump(instance); return HWL_OK;
    // Here *value is an input: this read request writes registers.
    case 11: return Disp_WaveGenSetMisc(instance, static_cast<uint32_t>(*value));
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

void Disp_WaveGenDump(DispInstance* instance) {
  const uint32_t chip = chip_of(instance);
  // The arguments go in as value, then offset, so each format string passed to it needs a long
  // conversion followed by an int one.
  auto reg = [chip](const char* format, uint32_t offset) {
    VyrCore_DebugPrint(format, static_cast<unsigned long>(rd(chip, offset)), static_cast<unsigned>(offset));
  };
  auto pll = [chip](const char* format, uint32_t index) {
    VyrCore_DebugPrint(format, static_cast<unsigned long>(pll_rd(chip, index)));
  };
  VyrCore_DebugPrint("WaveGen Register Debug");
  reg(" WAVE_GEN_DTO_CNTL     %08lx (%04x)\n", WAVE_GEN_DTO_CNTL);
  reg(" WAVE_GEN_DTO_CNTL2    %08lx (%04x)\n", WAVE_GEN_DTO_CNTL2);
  reg(" WAVE_GEN_DTO_INC      %08lx (%04x)\n", WAVE_GEN_DTO_INC);
  reg(" DAC_MUX_OUT_CNTL      %08lx (%04x)\n", DAC_MUX_OUT_CNTL);
  reg(" DAC0_CNTL             %08lx (%04x)\n", DAC0_CNTL);
  pll(" PCLK_SELECT           %08lx\n", PCLK_SELECT);
  pll(" PPLL_REF_DIV          %08lx\n", PPLL_REF_DIV);
  pll(" PCUPLL_REF_FB_DIV     %08lx\n", PCUPLL_REF_FB_DIV);
  pll(" MIPS_AND_PCUPLL_PDIV  %08lx\n", MIPS_AND_PCUPLL_PDIV);
  pll(" CLK_GATING_1          %08lx\n", CLK_GATING_1);
  VyrCore_DebugPrint("Internal Variables:");
  VyrCore_DebugPrint("xtal_freq:           %ld\n", static_cast<long>(g_wave.xtal));
  VyrCore_DebugPrint("pcu_pclk:            %ld\n", static_cast<long>(g_wave.pcu_pclk));
  VyrCore_DebugPrint("wave gen freq:       %f\n", g_wave.frequency);
  Disp_WaveGenPrintClocks(instance);
}

void Disp_WaveGenPrintClocks(DispInstance* instance) {
  const uint32_t chip = chip_of(instance);
  const uint32_t ref_div = pll_rd(chip, PPLL_REF_DIV);
  const uint32_t dividers = pll_rd(chip, kPll1Dividers);
  const uint64_t n = get(ref_div, 0, 10);
  const uint64_t m = get(dividers, 0, 12);
  const uint64_t p = get(dividers, 27, 5);
  const uint64_t post = get(dividers, 16, 3);
  const uint64_t slip = get(pll_rd(chip, kPll1Slip), 20, 4);
  // Falls back to asking for the crystal frequency, so the clocks can be printed before
  // Disp_WaveGenInit.
  const uint64_t xtal = g_wave.xtal ? g_wave.xtal : VyrCore_GetXtalFreq();
  // Taken from the PLL's source field and not from the engaged flag, so the printout reflects the
  // hardware.
  const bool engaged = get(ref_div, 16, 5) == kRefSourceWaveGen;
  VyrCore_DebugPrint("\nWaveGen %sEngaged\n", engaged ? "" : "NOT ");
  VyrCore_DebugPrint("Crystal Freq    = %ld\n", static_cast<long>(xtal));
  VyrCore_DebugPrint("D0_PLL_N        = %ld\n", static_cast<long>(n));
  VyrCore_DebugPrint("D0_PLL_M        = %ld\n", static_cast<long>(m));
  VyrCore_DebugPrint("D0_PLL_P        = %ld\n", static_cast<long>(p));
  VyrCore_DebugPrint("D0_PLL_POST_SEL = %ld\n", static_cast<long>(post));
  VyrCore_DebugPrint("D0_PLL_Slip     = %ld\n", static_cast<long>(slip));
  // The slip counts in tenths of M, so e is the effective multiplier times ten: M = 100 with slip
  // 3 gives 997. The test keeps the unsigned subtraction from wrapping.
  const uint64_t e = 10 * m > slip ? 10 * m - slip : 0;
  if (!engaged) {
    // The 10 x N takes out the tenfold scale of e. With a crystal of 27,000,000, N = 10, post 1, P
    // = 2 and e = 997 this prints 134,595,000, against 135,000,000 without slip.
    VyrCore_DebugPrint("D0 Pixel Frequency = %d\n", static_cast<int>(div0(div0(div0(xtal * e, 10 * n), post), p)));
    VyrCore_DebugPrint("D0 Pixel F(no slip)= %d\n", static_cast<int>(div0(div0(div0(xtal * m, n), post), p)));
  } else {
    // The generator's frequency in tenths of Hz; the multiplications come before the shift. Since
    // e is scaled by ten as well, the PLL frequency below divides by 100 x N.
    const uint64_t g = static_cast<uint64_t>(rd(chip, WAVE_GEN_DTO_INC)) * g_wave.dto_clock * 10 >> 32;
    VyrCore_DebugPrint("WaveGen Output Frequency %f\n", static_cast<double>(g) / 10.0);
    VyrCore_DebugPrint("D0-PPLL Frequency %d\n", static_cast<int>(div0(div0(div0(g * e, 100 * n), post), p)));
  }
}

// ---- The entries ----------------------------------------------------------------------------------

namespace {

// The instance of a wave-generator entry's handle, or the entry's refusal.
int wave_gen_instance(HWL_HANDLE handle, DispInstance** instance) {
  *instance = Disp_ValidateHandle(handle);
  if (!*instance) return HWL_ERROR_INVALID_HANDLE;
  const DispState* st = (*instance)->state;
  if (!has_wave_generator(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (st->display != 1) return HWL_ERROR_NOT_IN_THIS_MODE;
  return HWL_OK;
}

}  // namespace

// Like the two entries below, passes the handle through wave_gen_instance first: a valid handle, a
// chip with the generator, then display 1. The instance is used only when that returns HWL_OK.
int HwlDisp_InitWaveGen(HWL_HANDLE handle) {
  DispInstance* instance;
  const int r = wave_gen_instance(handle, &instance);
  return r != HWL_OK ? r : Disp_WaveGenInit(instance);
}

int HwlDisp_EngageWaveGen(HWL_HANDLE handle, uint32_t on) {
  DispInstance* instance;
  const int r = wave_gen_instance(handle, &instance);
  return r != HWL_OK ? r : Disp_WaveGenEngage(instance, on);
}

int HwlDisp_SetWaveGenParam(HWL_HANDLE handle, uint32_t id, int32_t value) {
  DispInstance* instance;
  const int r = wave_gen_instance(handle, &instance);
  return r != HWL_OK ? r : Disp_WaveGenSetParam(instance, id, value);
}
