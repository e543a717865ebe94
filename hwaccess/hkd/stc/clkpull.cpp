// Clock recovery: the STC and PCR loops.
#include "hwaccess/hkd/stc/clkpull.h"

#include <cstdlib>
#include <initializer_list>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/stc/pvr.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

// Keeps counters and clocks locked to the PCRs of four inputs. HkiClockRecoveryInit must run
// first: it installs the register tables and clears the state held here. HkiParseStcCommand then
// starts, stops and routes the twelve channels, while MpIntIsr_TD checks PCR spacing as PCRs
// arrive and passes eligible channels to CR_Ap2Filter. That turns the error between PCR and
// counter into a step for a PWM, a synthesizer or the system PLL. Errors beyond a limit take no
// step and may force a counter load, and a PCR that runs backwards restarts the input's channels.
ClockRecoveryState g_clock_recovery;

// The register tables, installed at initialisation.
namespace {

constexpr uint32_t g_M416_dwPcrCfgReg[4] = {0x70B8, 0x70BC, 0x70C0, 0x70C4};
// PwmStep indexes this by PWM output (0 or 1) and uses the low 12 bits; SynthStep indexes it by
// kind - 1 and uses the low 26 bits.
constexpr uint32_t g_M416_dwPwmReg[4] = {0x70D8, 0x70DC, 0x70E0, 0x70E4};
constexpr uint32_t g_M416_dwStcValReg[4] = {0x70C8, 0x70CC, 0x70D0, 0x70D4};
constexpr uint32_t g_M416_dwAudioCfgReg[2] = {0x7108, 0x710C};
constexpr uint32_t g_M416_dwTpsIntStatusReg[4] = {0x7984, 0x7988, 0x798C, 0x7990};
constexpr uint32_t g_M416_dwStcBaseReg[CR_CHANNELS] = {0x7148, 0x71B8, 0x71BC, 0x71C0, 0x714C, 0x7200,
                                                       0x7204, 0x7208, 0x7150, 0x7154, 0x7128, 0x712C};
constexpr uint32_t g_M416_dwStcExtReg[CR_CHANNELS] = {0x7158, 0x71C4, 0x71C8, 0x71CC, 0x715C, 0x720C,
                                                      0x7210, 0x7214, 0x7160, 0x7164, 0x7130, 0x7134};
constexpr uint32_t g_M416_dwStcSnapBaseReg[CR_CHANNELS] = {0x7168, 0x71D0, 0x71D4, 0x71D8, 0x716C, 0x7218,
                                                           0x721C, 0x7220, 0x7170, 0x7174, 0x7138, 0x713C};
constexpr uint32_t g_M416_dwStcSnapExtReg[CR_CHANNELS] = {0x7178, 0x71DC, 0x71E0, 0x71E4, 0x717C, 0x7224,
                                                          0x7228, 0x722C, 0x7180, 0x7184, 0x7140, 0x7144};
// Counters 10 and 11 take the PCR of their source counter.
constexpr uint32_t g_M416_dwPcrBaseReg[10] = {0x7188, 0x71E8, 0x71EC, 0x71F0, 0x718C,
                                              0x7230, 0x7234, 0x7238, 0x7190, 0x7194};
constexpr uint32_t g_M416_dwPcrExtReg[10] = {0x7198, 0x71F4, 0x71F8, 0x71FC, 0x719C,
                                             0x723C, 0x7240, 0x7244, 0x71A0, 0x71A4};

}  // namespace

// These pointers stay null until HkiClockRecoveryInit sets them, and the code below indexes them
// without a check.
const uint32_t* g_dwPcrCfgReg = nullptr;
const uint32_t* g_dwPwmReg = nullptr;
const uint32_t* g_dwStcValReg = nullptr;
const uint32_t* g_dwAudioCfgReg = nullptr;
const uint32_t* g_dwTpsIntStatusReg = nullptr;
const uint32_t* g_dwStcBaseReg = nullptr;
const uint32_t* g_dwStcExtReg = nullptr;
const uint32_t* g_dwStcSnapBaseReg = nullptr;
const uint32_t* g_dwStcSnapExtReg = nullptr;
const uint32_t* g_dwPcrBaseReg = nullptr;
const uint32_t* g_dwPcrExtReg = nullptr;

namespace {

// Indexed by the channel's unit, not by its configuration: unit 2 sets bit 12 in whichever
// configuration register the channel belongs to.
constexpr uint32_t g_dwForcePcrLoadMask[4] = {0x400, 0x800, 0x1000, 0x2000};
constexpr uint32_t g_dwPcrReceivedMask[4] = {0x8000, 0x20000, 0x80000, 0x200000};
constexpr uint32_t g_dwPcrDiscontinuityMask[4] = {0x10000, 0x40000, 0x100000, 0x400000};
// Indexed by channel. Channel 9 breaks the run and sits at bit 12, which is why Hki_StcErrExceeded
// tests 0x1000 for configuration 3.
constexpr uint32_t g_dwTpsStcErrExceededMask[10] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x1000};
constexpr uint32_t kAnyPcrReceived = 0x2A8000;
constexpr uint32_t kAnyPcrDiscontinuity = 0x550000;
constexpr uint32_t kStcEvent = 1u << 14;
constexpr uint32_t kStcError = 1u << 11;
constexpr uint32_t kPvrEvent = 1u << 31;
constexpr uint32_t kAudioClockCtl = 0x02400;
constexpr uint32_t kAudioClockSel = 0x02404;
constexpr uint32_t kSuppressError = 1u << 14;
constexpr uint32_t kAudioLoadFromPcr = 1u << 10;
constexpr uint32_t kStcErrExceeded = 0x724C;

constexpr uint32_t kPllReset = 26999935;
constexpr uint32_t kNominal = 27000000;
// The band is 27 MHz plus or minus 3780 Hz, or 140 ppm. CR_Ap2Filter uses it to choose between
// reloading an audio counter and reporting that the pull has run out.
constexpr uint32_t kBandLow = 26996220;
constexpr uint32_t kBandHigh = 27003780;
constexpr uint32_t kMinPcrStep = 2025;   // 45 ms in 45 kHz units
// Compared with >=, so a gap of 40500 units, exactly 0.9 s, still passes.
constexpr uint32_t kMaxPcrStep = 40501;  // 0.9 s
constexpr uint32_t kHkiLevel = 0xC0020000;

ClockRecoveryState& S() { return g_clock_recovery; }
ClockRecoveryChannel& ch(uint32_t c) { return S().channel[c]; }

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t off) { return lld_rd32(info->regbase, off); }
void wr(tag_HKD_DEVICE_INFO* info, uint32_t off, uint32_t v) { hkd_reg_write(info, off, v); }

// The first channel of PCR configuration i (0-3) and its channel for a unit.
uint32_t first_channel(uint32_t config) { return config == 0 ? 0 : config == 1 ? 4 : 8 + (config - 2); }
// Configurations 0 and 1 have four channels each, picked by the unit in bits 8-9; configurations 2
// and 3 have one and ignore the unit. Configuration 1 with unit 2 gives channel 6.
uint32_t config_channel(uint32_t config, uint32_t cfg) {
  return config < 2 ? first_channel(config) + ((cfg >> 8) & 3u) : first_channel(config);
}
// The mask bit of a channel (0-9) in an audio STC's source mask.
uint32_t mask_bit(uint32_t c) { return c < 8 ? 1u << c : c == 8 ? 0x100u : 0x200u; }
// The mask bits of a configuration's channels.
uint32_t config_mask(uint32_t config) {
  return config == 0 ? 0xFu : config == 1 ? 0xF0u : config == 2 ? 0x100u : 0x200u;
}
// The PCR channel an audio STC follows: the lowest counter of its mask.
int source_channel(uint32_t mask) {
  for (uint32_t c = 0; c < 10; ++c) {
    if (mask & mask_bit(c)) return static_cast<int>(c);
  }
  // An empty mask means that the audio STC follows nothing; the caller must test for -1 before
  // indexing a register table.
  return -1;
}

// A two-word 27 MHz count from a base and an extension register.
struct Count {
  uint32_t high, low;
};
// The base counts at 45 kHz, so one unit is 600 ticks of 27 MHz; bit 0 of the extension adds half
// a unit and bits 7-15 add single ticks. Base 45000 with extension 0x81 gives 27000000 + 300 + 1 =
// 27000301. Only 22 bits of the base go into the low word, which keeps the product within 32 bits.
Count count_of(uint32_t base, uint32_t ext) {
  return {base >> 22, (base & 0x3FFFFFu) * 600u + ((ext & 1u) ? 300u : 0u) + ((ext >> 7) & 0x1FFu)};
}
// The difference of two counts: words subtracted with a borrow that also
// lowers the low word; only the low word is used.
int32_t diff(Count a, Count b) {
  uint32_t low = a.low - b.low;
  if (a.low < b.low) --low;
  return static_cast<int32_t>(low);
}

void send(tag_HKD_DEVICE_INFO* info, uint32_t group, uint32_t unit, uint32_t op, const uint32_t* word0) {
  // The same layout that HkiParseStcCommand takes apart: group in bits 13-15, unit in bits 10-12,
  // operation in bits 0-5. The input field is left out.
  const uint32_t command = (group & 7u) << 13 | (unit & 7u) << 10 | (op & 0x3Fu);
  uint32_t payload[1] = {word0 ? *word0 : 0};
  // Bit 31 and the count of 1 are set only when there is a payload word, matching the pointer
  // passed below.
  const uint32_t word = (word0 ? 0x80000000u | 1u : 0u) | HKD_COMPONENT_STC << 21 | command << 5;
  if (hkd_put_lld_message(info, word, word0 ? payload : nullptr) != 0) {
    hki_printf(HKD_PRINT_ERROR, "STC: message 0x%lx not sent\n", static_cast<unsigned long>(word));
  }
}

void force_load(tag_HKD_DEVICE_INFO* info, uint32_t c) {
  // Channels 10 and 11 have their own registers, with a single load bit. The others share a
  // configuration register, where channels 8 and 9 map to configurations 2 and 3.
  if (c >= 10) {
    const uint32_t reg = g_dwAudioCfgReg[c - 10];
    wr(info, reg, rd(info, reg) | kAudioLoadFromPcr);
    return;
  }
  const uint32_t config = c < 4 ? 0 : c < 8 ? 1 : c - 6;
  const uint32_t reg = g_dwPcrCfgReg[config];
  wr(info, reg, rd(info, reg) | g_dwForcePcrLoadMask[ch(c).unit & 3u]);
}

void reset_loop(uint32_t loop) {
  ClockRecoveryLoop& l = S().loop[loop];
  l = {};
  // CR_Ap2Filter works out 42 * 1 / 100 = 0 from this value, so the audio error limit falls to its
  // fixed part of 810000 ticks, or 30 ms.
  l.errorLimitParam = 1;
  l.pllHz = kPllReset;
}

int pll_request(tag_HKD_DEVICE_INFO* info, uint32_t hz, HFW_PLL_STATUS* st, bool set) {
  HFW_PLL_INFO pll = {};
  HFW_PLL_REQUEST req = {};
  req.dwRefFrequency = hkd_get_ref_freq(info);
  req.ePll = 3;
  req.dwTap = 8;
  req.dwDesiredFrequency = hz;
  req.bSlip = 1;  // the fine (delta-sigma) dividers: steps of a few Hz
  *st = {};
  // Keeps interrupts off until the PLL call returns; the guard is released on leaving the
  // function.
  IntsOff off;
  return set ? HfwPll_setPLL(info, &pll, &req, st) : HfwPll_getPLL(info, &pll, &req, st);
}

void set_system_pll_nominal(tag_HKD_DEVICE_INFO* info) {
  HFW_PLL_STATUS st;
  if (pll_request(info, kNominal, &st, true) != HFW_PLL_OK) hki_printf(kHkiLevel, "HfwPll_setPLL failed......\n\n");
}

uint32_t audio_clock_code(tag_HKD_DEVICE_INFO* info) { return rd(info, kAudioClockCtl) >> 28; }

// Moves the system PLL by s Hz from the last frequency that was set successfully. With apply at 0
// it does nothing, which is how the CR_CLK_NONE paths compute a step without moving a clock.
void PllStep(tag_HKD_DEVICE_INFO* info, int32_t s, uint32_t apply) {
  if (!apply) return;
  const uint32_t code = audio_clock_code(info);
  if (code == 1 || code == 5 || code >= 9) {
    hki_printf(kHkiLevel, "\nPLL1: Not in pullable 27MHz.\n");
    return;
  }
  ClockRecoveryLoop& l = S().loop[0];
  // After a successful change the next 50 calls are dropped, so their steps are lost rather than
  // saved up. The PLL gets time to act on the error before it is moved again.
  if (l.pllHoldOff) {
    --l.pllHoldOff;
    return;
  }
  HFW_PLL_STATUS now;
  pll_request(info, 0, &now, false);
  // The unsigned addition wraps, so a negative s lowers the frequency as intended.
  const uint32_t want = l.pllHz + static_cast<uint32_t>(s);
  if (want != now.dwTunedFrequency) {
    HFW_PLL_STATUS st;
    if (pll_request(info, want, &st, true) == HFW_PLL_OK) {
      hki_printf(0x20000020, "Clock step: %ld    Orig Freq: %lu    Tuned Freq: %lu    ppm: %ld\n\n",
                 static_cast<long>(s), static_cast<unsigned long>(st.dwOrigFrequency),
                 static_cast<unsigned long>(st.dwTunedFrequency), static_cast<long>(st.iDeviation));
      l.pllHoldOff = 50;
      // Stores what the PLL reached, not what was asked for, so rounding in the dividers does not
      // build up over later steps. After a failure the old value stays and no hold-off begins.
      l.pllHz = st.dwTunedFrequency;
    } else {
      hki_printf(kHkiLevel, "HfwPll_setPLL failed......\n\n");
    }
  }
  for (uint32_t tap : {10u, 11u, 12u}) {
    IntsOff off;
    if (HfwPll_setPostDivider(info, tap, 1) != HFW_PLL_OK) hki_printf(kHkiLevel, "HfwPll_setPLL failed......\n\n");
  }
}

void PwmStep(tag_HKD_DEVICE_INFO* info, uint32_t c, uint32_t output, int32_t s) {
  ClockRecoveryChannel& k = ch(c);
  const uint32_t reg = g_dwPwmReg[output];
  // A restarted loop begins from the middle of the 12-bit range, with equal room in both
  // directions.
  if (k.reinit) wr(info, reg, (rd(info, reg) & ~0xFFFu) | 2047u);
  // One unit of s is 20.48 PWM counts. A step of 100 gives 100 * 27 * 4096 / 5400 = 2048 counts,
  // which takes the centre value 2047 right up to 4095; larger results are clamped to 0-4095.
  const int64_t d = static_cast<int64_t>(std::llabs(s)) * 27 * 4096 / 5400;
  int64_t v = rd(info, reg) & 0xFFFu;
  if (s > 0) v = v + d > 4095 ? 4095 : v + d;
  else if (s < 0) v = v - d < 0 ? 0 : v - d;
  wr(info, reg, (rd(info, reg) & ~0xFFFu) | static_cast<uint32_t>(v));
  k.pwmValue = static_cast<uint32_t>(v);
}

void SynthStep(tag_HKD_DEVICE_INFO* info, uint32_t c, int32_t s) {
  ClockRecoveryChannel& k = ch(c);
  // The crystal rate is zero until CR_SetDigitalPwm has succeeded once, and without it there is no
  // centre to clamp around.
  if (!k.xclkHz) return;
  if (k.reinit) CR_SetDigitalPwm(info, c);
  if (!k.xclkHz) return;
  const uint32_t reg = g_dwPwmReg[k.kind - 1];
  // Starts from the register's current increment, so successive steps add up.
  int64_t v = rd(info, reg) & 0x3FFFFFFu;
  // Ten increment units stand for 27 Hz here, and synthHz below uses the inverse. A step of 27
  // adds 10 to the increment and 27 Hz to the reported rate.
  if (s >= 0) v += (10 * static_cast<int64_t>(s)) / 27;
  else v -= (10 * static_cast<int64_t>(-static_cast<int64_t>(s))) / 27;
  // The allowed swing of 4200000 units corresponds to 11.34 MHz on either side by the same ratio.
  const int64_t lo = static_cast<int64_t>(k.synthCentre) - 4200000, hi = static_cast<int64_t>(k.synthCentre) + 4200000;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  if (v < 0) v = 0;
  k.synthIncrement = static_cast<uint32_t>(v);
  const int64_t off = v - static_cast<int64_t>(k.synthCentre);
  k.synthHz = static_cast<uint32_t>(off >= 0 ? 27000000 + 27 * off / 10 : 27000000 - 27 * (-off) / 10);
  wr(info, reg, (rd(info, reg) & ~0x3FFFFFFu) | (k.synthIncrement & 0x3FFFFFFu));
}

// Algorithm 0: a step of a magnitude by the error's size, reversed after a
// long run of shrinking errors whose change grows.
bool algorithm0(ClockRecoveryChannel& k, int32_t e, int32_t previous_e, int32_t previous_change, int32_t* s) {
  const int64_t a = std::llabs(static_cast<int64_t>(e));
  // Errors under 12288 ticks, about 0.46 ms, are a dead zone: the caller reports success without a
  // step, and the counts below are left as they are.
  if (a < 12288) return false;
  // The magnitude grows in three bands: an error of 12288 gives 112 + 14 = 126, 20000 gives 200,
  // and 32768 jumps to 512.
  int64_t m = a < 16384 ? a / 109 + 14 : a <= 32767 ? a / 100 : a / 64;
  // Once an error has been seen to shrink, the channel moves to algorithm 1 from the next call;
  // this call still finishes here. The system PLL and CR_CLK_NONE are left out and stay on this
  // algorithm.
  if (k.settleCount && k.clockType != CR_CLK_SYSTEM_PLL && k.clockType != CR_CLK_NONE && k.algorithm == 0 &&
      k.runState == 1) {
    k.algorithm = 1;
    hki_printf(kHkiLevel, "Auto switch of video STC tune algorithm.\n");
  }
  const int64_t pa = std::llabs(static_cast<int64_t>(previous_e));
  if (a < pa) {
    ++k.settleCount;
    if (std::llabs(static_cast<int64_t>(k.phaseErrorChange)) > std::llabs(static_cast<int64_t>(previous_change)))
      ++k.reverseCount;
    else k.reverseCount = 0;
  } else {
    k.reverseCount = 0;
    if (e != previous_e) k.settleCount = 0;
  }
  int64_t step = e < 0 ? -m : m;
  // From the 17th shrinking error in a row whose change also keeps growing, the step opposes the
  // error's sign. This brakes a loop that is closing in ever faster, before it overshoots.
  if (k.reverseCount >= 17) step = -step;
  *s = static_cast<int32_t>(step);
  return true;
}

int32_t algorithm1(ClockRecoveryChannel& k, int32_t e) {
  // Weighs the new error against the last three. From a cleared history an error of 1000 gives u =
  // 10000 and s = 7500. If the error stays constant, u settles at 2.1 times the error, because the
  // older terms cancel most of it.
  int64_t u = (100 * static_cast<int64_t>(e) - 43 * int64_t{k.a1_errors[0]} - 27 * int64_t{k.a1_errors[1]} -
               9 * int64_t{k.a1_errors[2]}) /
              10;
  // The scaling comes before u is saved, so the stored history is in the PWM scale too; the 1000
  // above then gives u = 1250 and s = 937.
  if (k.clockType == CR_CLK_VCXO_PWM0 || k.clockType == CR_CLK_VCXO_PWM1) u /= 8;
  const int64_t s = (75 * u + 25 * int64_t{k.a1_u} - 70 * int64_t{k.a1_s}) / 100;
  // Shift the oldest entry first; the other order would copy one value into all three places.
  k.a1_errors[2] = k.a1_errors[1];
  k.a1_errors[1] = k.a1_errors[0];
  k.a1_errors[0] = e;
  k.a1_u = static_cast<int32_t>(u);
  k.a1_s = static_cast<int32_t>(s);
  return static_cast<int32_t>(s);
}

void StcErrorReport(tag_HKD_DEVICE_INFO* info, uint32_t config) {
  const uint32_t cfg = rd(info, g_dwPcrCfgReg[config]);
  if (cfg & kSuppressError) return;
  const uint32_t unit = (cfg >> 8) & 3u;
  send(info, config + 1, unit, CR_OP_STC_ERROR, nullptr);
  // An audio STC that follows the channel in error must reload as well, or it would keep counting
  // from the old time.
  const uint32_t bit = mask_bit(config_channel(config, cfg));
  for (uint32_t a = 0; a < 2; ++a) {
    if (ch(10 + a).sourceMask == bit) force_load(info, 10 + a);
  }
}

void RestartChannels(tag_HKD_DEVICE_INFO* info, uint32_t n) {
  // The clock types are refreshed first because the loop below skips channels whose type is zero.
  CR_StcGetClkSrc(info, 0);
  uint32_t touched = 0;
  for (uint32_t config = 0; config < 4; ++config) {
    const uint32_t cfg = rd(info, g_dwPcrCfgReg[config]);
    if ((cfg & 3u) != n) continue;
    touched |= config_mask(config);
    const uint32_t first = first_channel(config), count = config < 2 ? 4 : 1;
    for (uint32_t c = first; c < first + count; ++c) {
      if (ch(c).clockType && ch(c).runState) force_load(info, c);
    }
    const HkdServiceOps* s = hkd_service_ops();
    const uint32_t vdc = s->vdc_stc_decoder(info, config, (cfg >> 8) & 3u);
    // 255 means that no decoder uses this STC, so there is no genlock to restart.
    if (vdc != 255) s->vdc_restart_genlock(info, vdc, 1);
  }
  for (uint32_t a = 0; a < 2; ++a) {
    if (ch(10 + a).sourceMask & touched) {
      // Clearing the count gives the audio loop its forced loads back after the jump; see the
      // limit of five in CR_Ap2Filter.
      S().loop[a].bigErrorCount = 0;
      force_load(info, 10 + a);
    }
  }
}

void set_type(uint32_t first, uint32_t count, uint32_t type) {
  for (uint32_t c = first; c < first + count; ++c) ch(c).clockType = type;
}

}  // namespace

// Sets a channel's synthesizer to 27 MHz from the measured crystal rate and makes that the centre
// for SynthStep. Channels of kind 5 and 6 have no synthesizer and are ignored. On failure the
// channel's fields and the register keep their former values.
void CR_SetDigitalPwm(tag_HKD_DEVICE_INFO* info, uint32_t c) {
  ClockRecoveryChannel& k = ch(c);
  if (k.kind < 1 || k.kind > 4) return;
  HFW_PLL_INFO pll = {};
  HFW_PLL_REQUEST req = {};
  HFW_PLL_STATUS st = {};
  req.dwRefFrequency = hkd_get_ref_freq(info);
  req.ePll = 8;
  req.dwTap = 37;
  int r;
  {
    IntsOff off;
    r = HfwPll_getPLL(info, &pll, &req, &st);
  }
  if (r != HFW_PLL_OK) {
    hki_printf(kHkiLevel, "CR_SetDigitalPwm: HfwPll_getPLL failed.\n");
    return;
  }
  const uint32_t xclk = st.dwTunedFrequency;
  if (xclk == 0) {
    hki_assert(HKD_PRINT_ASSERT, __FILE__, __LINE__, "**** CR_SetDigitalPwm: ddwXclkFreq is ZERO ****\n");
    return;
  }
  // The increment is the 27 MHz share of the crystal rate as a 26-bit fraction. A rate of 216 MHz
  // would give one eighth, 8388608. The shift needs 64 bits.
  const uint32_t inc = static_cast<uint32_t>((uint64_t{kNominal} << 26) / xclk) & 0x3FFFFFFu;
  k.synthHz = kNominal;
  k.synthIncrement = k.synthCentre = inc;
  k.xclkHz = xclk;
  const uint32_t reg = g_dwPwmReg[k.kind - 1];
  wr(info, reg, (rd(info, reg) & ~0x3FFFFFFu) | inc);
}

// Reads back which clock drives each channel. With init set it also centres synthesizers, rewrites
// the configuration registers and may start the audio loops; with 0 it just refreshes the types,
// which is what the interrupt paths use.
void CR_StcGetClkSrc(tag_HKD_DEVICE_INFO* info, uint32_t init) {
  for (uint32_t config = 0; config < 4; ++config) {
    const uint32_t reg = g_dwPcrCfgReg[config];
    const uint32_t cfg = rd(info, reg);
    const uint32_t t = (cfg >> 2) & 7u;
    set_type(first_channel(config), config < 2 ? 4 : 1, t);
    if (init) {
      // The channel the register selects: the configuration's first plus
      // its unit (a synthesizer belongs to the STC groups 1-4 only).
      const uint32_t c = first_channel(config) + ((cfg >> 8) & 3u);
      if (t == CR_CLK_SYNTH && c < 10) CR_SetDigitalPwm(info, c);
      // Keeps the low 16 bits, clears bits 16-30 and sets bit 31, so the input, clock type and
      // unit fields survive.
      wr(info, reg, (cfg & 0xFFFFu) | 0x80000000u);
    }
  }
  const uint32_t ctl = rd(info, kAudioClockCtl);
  uint32_t t10, t11;
  // Bit 30 chooses the layout: when set, the top four bits of the control word select both audio
  // clocks together; otherwise separate bits select each one.
  if (rd(info, kAudioClockSel) & (1u << 30)) {
    switch (ctl >> 28) {
      case 0:
      case 3:
        t10 = 4;
        t11 = 5;
        break;
      case 1:
      case 5:
        t10 = 0;
        t11 = 5;
        break;
      case 2:
      case 6:
        t10 = 4;
        t11 = 0;
        break;
      case 4:
        t10 = 2;
        t11 = 5;
        break;
      case 7:
        t10 = 2;
        t11 = 0;
        break;
      case 8:
        t10 = 0;
        t11 = 2;
        break;
      case 9:
        t10 = 2;
        t11 = 3;
        break;
      default:
        t10 = 0;
        t11 = 0;
        break;
    }
  } else {
    t10 = (ctl & (1u << 17)) ? 4 : 2;
    if (!(ctl & (1u << 26))) {
      t11 = 5;
    } else {
      const uint32_t b = (ctl >> 19) & 3u;
      t11 = b == 0 ? 4 : b == 2 ? 3 : 0;
    }
  }
  ch(10).clockType = t10;
  ch(11).clockType = t11;
  // During HkiClockRecoveryInit the source masks are still zero, so this part takes effect on a
  // later CR_OP_CONNECT.
  if (init) {
    if (ch(10).sourceMask && ch(10).enabled && ch(10).clockType == CR_CLK_SYSTEM_PLL) {
      ch(10).runState = 1;
      set_system_pll_nominal(info);
    }
    if (ch(11).sourceMask && ch(11).enabled && ch(11).clockType == CR_CLK_NONE) ch(11).runState = 1;
  }
}

uint32_t HkiClockRecoveryInit(tag_HKD_DEVICE_INFO* info) {
  g_dwPcrCfgReg = g_M416_dwPcrCfgReg;
  g_dwPwmReg = g_M416_dwPwmReg;
  g_dwStcValReg = g_M416_dwStcValReg;
  g_dwAudioCfgReg = g_M416_dwAudioCfgReg;
  g_dwTpsIntStatusReg = g_M416_dwTpsIntStatusReg;
  g_dwStcBaseReg = g_M416_dwStcBaseReg;
  g_dwStcExtReg = g_M416_dwStcExtReg;
  g_dwStcSnapBaseReg = g_M416_dwStcSnapBaseReg;
  g_dwStcSnapExtReg = g_M416_dwStcSnapExtReg;
  g_dwPcrBaseReg = g_M416_dwPcrBaseReg;
  g_dwPcrExtReg = g_M416_dwPcrExtReg;
  reset_loop(0);
  reset_loop(1);
  // A channel's kind is its message group, 1-6, and its unit is its place in that group. Channel 6
  // is therefore group 2, unit 2.
  constexpr uint32_t kKind[CR_CHANNELS] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 5, 6};
  constexpr uint32_t kUnit[CR_CHANNELS] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 0};
  for (uint32_t c = 0; c < CR_CHANNELS; ++c) {
    ch(c) = {};
    ch(c).reinit = 1;
    ch(c).kind = kKind[c];
    ch(c).unit = kUnit[c];
  }
  for (ClockRecoveryInput& in : S().input) in = {};
  for (uint32_t c = 0; c < CR_CHANNELS; ++c) {
    wr(info, g_dwStcBaseReg[c], 0);
    wr(info, g_dwStcExtReg[c], 0);
  }
  for (uint32_t c = 0; c < 10; ++c) {
    wr(info, g_dwPcrBaseReg[c], 0);
    wr(info, g_dwPcrExtReg[c], 0);
  }
  for (uint32_t reg : g_M416_dwStcValReg) wr(info, reg, 0);
  // Must come last: it reads the kinds set above to find synthesizer registers, and clearing the
  // channels after it would wipe the clock types.
  CR_StcGetClkSrc(info, 1);
  return 0;
}

void HkiAudioCR_Reset(tag_HKD_DEVICE_INFO* info, uint32_t loop) {
  if (loop > 1) return;
  reset_loop(loop);
  if (loop == 0) set_system_pll_nominal(info);
}

// Applies one command word to a channel. Bad fields are logged and dropped, and the result is 0 in
// that case too, so callers cannot tell them apart by it.
uint32_t HkiParseStcCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t command = (word >> 5) & 0xFFFFu;
  const uint32_t g = (command >> 13) & 7u, u = (command >> 10) & 7u, n = (command >> 6) & 7u, op = command & 0x3Fu;
  if (g < 1 || g > 6) {
    hki_printf(kHkiLevel, "HKI message: Invalid STC group.\n");
    return 0;
  }
  if (u > 3) {
    hki_printf(kHkiLevel, "HKI message: Invalid STC  unit.\n");
    return 0;
  }
  if (n > 3) {
    hki_printf(kHkiLevel, "HKI message: Invalid STC input.\n");
    return 0;
  }
  // Group 2, unit 3 gives channel 7 and mask bit 0x80. Groups 3-6 have one channel each, so their
  // unit does not change the channel.
  const uint32_t c = g == 1 ? u : g == 2 ? 4 + u : 5 + g;  // groups 3-6: channels 8-11
  const uint32_t bit = g == 1 ? 1u << u : g == 2 ? 0x10u << u : g == 3 ? 0x100u : g == 4 ? 0x200u : 0u;
  ClockRecoveryChannel& k = ch(c);
  switch (op) {
    case CR_OP_START:
      // Audio channels start on the stepped algorithm 0, the others on the recursive algorithm 1.
      k.algorithm = g >= 5 ? 0 : 1;
      k.runState = 1;
      break;
    case CR_OP_HOLD:
      k.algorithm = 0;
      k.runState = 2;
      break;
    case CR_OP_START_UNFILTERED:
      k.algorithm = 7;
      k.runState = 1;
      break;
    case CR_OP_STOP:
      k.algorithm = 0;
      k.runState = 0;
      break;
    case CR_OP_ENABLE: k.enabled = 1; break;
    case CR_OP_DISABLE: k.enabled = 0; break;
    case CR_OP_SOURCE: {
      // The first payload byte names the audio group that is to follow this channel. Without a
      // payload it is 0, and neither mask changes.
      const uint32_t which = payload ? payload[0] & 0xFFu : 0;
      if (which == 5) ch(10).sourceMask = bit;
      if (which == 6) ch(11).sourceMask = bit;
      break;
    }
    case CR_OP_CONNECT: {
      CR_StcGetClkSrc(info, 1);
      hkd_irq_set(info, g_dwTpsIntStatusReg[n], g_dwPcrReceivedMask[u] | g_dwPcrDiscontinuityMask[u]);
      hkd_irq_set(info, kStcErrExceeded, g_dwTpsStcErrExceededMask[g >= 5 ? 0 : c]);
      break;
    }
    case CR_OP_DISCONNECT:
      hkd_irq_clear(info, g_dwTpsIntStatusReg[n], g_dwPcrReceivedMask[u] | g_dwPcrDiscontinuityMask[u]);
      break;
    default: break;
  }
  return 0;
}

// Runs one pass of a channel's loop. A result of 1 tells MpIntIsr_TD that the shared clock has
// been dealt with, even if no step was needed; 0 leaves it open for another channel in the same
// interrupt.
uint32_t CR_Ap2Filter(tag_HKD_DEVICE_INFO* info, uint32_t c, uint32_t type, uint32_t) {
  ClockRecoveryChannel& k = ch(c);
  if (k.clockType != type) {
    CR_StcGetClkSrc(info, 0);
    if (k.clockType != type) return 0;
  }
  if (!k.enabled || k.runState != 1) return 0;
  if (k.algorithm == 7) return 1;

  // 1. The readings as 27 MHz counts.
  Count pcr;
  if (c < 10) {
    pcr = count_of(rd(info, g_dwPcrBaseReg[c]), rd(info, g_dwPcrExtReg[c]));
  } else {
    const int src = source_channel(k.sourceMask);
    if (src < 0) return 0;
    pcr = count_of(rd(info, g_dwPcrBaseReg[src]), rd(info, g_dwPcrExtReg[src]));
  }
  const Count stc = count_of(rd(info, g_dwStcBaseReg[c]), rd(info, g_dwStcExtReg[c]));
  const Count snap = count_of(rd(info, g_dwStcSnapBaseReg[c]), rd(info, g_dwStcSnapExtReg[c]));
  // Compared before the saved PCR is overwritten. A repeated PCR carries no new timing, so the
  // pass ends below after the readings have been stored.
  const bool same_pcr = pcr.high == k.pcrHigh && pcr.low == k.pcrLow;
  k.pcrHigh = pcr.high;
  k.pcrLow = pcr.low;
  k.stcHigh = stc.high;
  k.stcLow = stc.low;
  k.snapHigh = snap.high;
  k.snapLow = snap.low;
  k.pcrMinusStc = diff(pcr, stc);
  const int32_t previous_e = k.phaseError, previous_change = k.phaseErrorChange;
  const int32_t e = diff(pcr, snap);
  k.phaseError = e;
  k.phaseErrorChange = static_cast<int32_t>(static_cast<uint32_t>(e) - static_cast<uint32_t>(previous_e));
  if (same_pcr) return 0;
  if (k.phaseErrorChange == 0 || e == 0) return 1;

  // 2. The error limit.
  const bool audio = k.kind >= 5;
  ClockRecoveryLoop* loop = audio ? &S().loop[k.kind - 5] : nullptr;
  const uint32_t p = audio ? loop->errorLimitParam : 3000;
  // With 3000 this is 27000 * 1260 + 810000 = 34830000 ticks, or 1.29 s.
  const int64_t limit = int64_t{27000} * (int64_t{42} * p / 100) + 810000;
  if (std::llabs(static_cast<int64_t>(e)) >= limit) {
    if (!audio) {
      if (k.kind <= 2) force_load(info, c);
      return 0;
    }
    if ((k.kind == 5 && type == CR_CLK_SYSTEM_PLL) || (k.kind == 6 && type == CR_CLK_NONE)) {
      if (loop->pllHz >= kBandLow && loop->pllHz <= kBandHigh) {
        // The first four oversized errors each force a load and the fifth does not. The count
        // starts again after an error within the limit, a restart or a loop reset, which stops
        // endless reloading.
        if (loop->bigErrorCount < 5) {
          ++loop->bigErrorCount;
          if (loop->bigErrorCount < 5) force_load(info, c);
        }
      } else if (!loop->limitReported) {
        // The message goes out once, on the 22nd count; limitReported then blocks it until a PCR
        // discontinuity or a loop reset.
        if (++loop->outOfBandCount == 22) {
          loop->limitReported = 1;
          // The frequency is already known to be outside the band, so this test yields 1 above it
          // and 2 below it.
          const uint32_t which = loop->pllHz > kBandLow - 1 ? 1u : 2u;
          send(info, k.kind, 0, CR_OP_PULL_LIMIT, &which);
        }
      }
    }
    return 0;
  }
  if (audio) loop->bigErrorCount = 0;

  // 3. The step.
  int32_t s = 0;
  if (k.reinit) {
    k.a1_errors[0] = k.a1_errors[1] = k.a1_errors[2] = 0;
    k.a1_u = k.a1_s = 0;
  }
  if (k.algorithm == 0) {
    if (!algorithm0(k, e, previous_e, previous_change, &s)) return 1;
  } else {
    s = algorithm1(k, e);
  }

  // 4. The actuator.
  if (k.kind == 5) {
    if (type == CR_CLK_SYSTEM_PLL) PllStep(info, s, 1);
  } else if (k.kind == 6) {
    if (type == CR_CLK_NONE) PllStep(info, s, 0);
  } else {
    switch (k.clockType) {
      case CR_CLK_VCXO_PWM0: PwmStep(info, c, 0, s); break;
      case CR_CLK_VCXO_PWM1: PwmStep(info, c, 1, s); break;
      case CR_CLK_SYSTEM_PLL: PllStep(info, s, 1); break;
      case CR_CLK_NONE: PllStep(info, s, 0); break;
      case CR_CLK_SYNTH: SynthStep(info, c, s); break;
      default: return 0;
    }
  }
  // Cleared only here, because PwmStep and SynthStep still read it to centre themselves. A pass
  // that ends early leaves it set, so the next full pass does the restart.
  k.reinit = 0;
  return 1;
}

void MpIntIsr_TD(tag_HKD_DEVICE_INFO* info, uint32_t status, uint32_t n) {
  ClockRecoveryInput& in = S().input[n];
  if (status & kStcEvent) {
    wr(info, g_dwTpsIntStatusReg[n], kStcEvent);
    send(info, n + 1, (rd(info, g_dwPcrCfgReg[n]) >> 8) & 3u, CR_OP_STC_EVENT, nullptr);
  }
  if (status & kAnyPcrReceived) {
    bool stopped = false, skip = false;
    bool done[8] = {};
    bool filtered4 = false, filtered5 = false;
    // The new base is held back until the loop ends. Stored earlier, it would give a second
    // configuration on this input too short an interval, and that would stop the loop.
    uint32_t last_base = in.lastPcrBase, input_mask = 0;
    const bool pll_pullable = (rd(info, kAudioClockCtl) >> 17) & 1u;
    for (uint32_t config = 0; config < 4 && !stopped; ++config) {
      const uint32_t cfg = rd(info, g_dwPcrCfgReg[config]);
      if ((cfg & 3u) != n || !(cfg & 0x60u) || !(cfg & 0x1Cu)) continue;
      input_mask |= config_mask(config);
      const uint32_t c = config_channel(config, cfg);
      ClockRecoveryChannel& k = ch(c);
      const uint32_t base = rd(info, g_dwPcrBaseReg[c]);
      const uint64_t interval = uint64_t{base - in.lastPcrBase} * 600;
      in.pcrInterval[0] = static_cast<uint32_t>(interval);
      in.pcrInterval[1] = static_cast<uint32_t>(interval >> 32);
      last_base = base;
      if (k.algorithm == 7) continue;
      // The saved base does not move here, so intervals add up until 45 ms is reached. With a PCR
      // every 20 ms the differences are 900, 1800 and 2700 units, and the third is processed. A
      // base that went backwards wraps to a large difference and gets past this test.
      if (base - in.lastPcrBase < kMinPcrStep) {
        stopped = true;
        break;
      }
      // Second half of a backward jump: the interrupt that saw it restarted the channels, and this
      // one takes the new base as its reference without filtering.
      if (in.discontinuity) {
        k.reinit = 1;
        in.lastPcrBase = base;
        for (ClockRecoveryLoop& l : S().loop) l.outOfBandCount = l.limitReported = 0;
        in.pcrEvents = 0;
        in.discontinuity = 0;
        g_hkd_aud.unit[0].resyncRequest = 1;  // the audio interrupt service resynchronises
        stopped = true;
        break;
      }
      if (base < in.lastPcrBase) {
        in.discontinuity = 1;
      } else if (k.enabled && k.runState == 1) {
        if (base - in.lastPcrBase >= kMaxPcrStep) {
          // The flag stays set for the remaining configurations, so after a long gap no later
          // channel on this input is filtered in this pass.
          skip = true;
          ++in.missCount;
        } else {
          const uint32_t snap = rd(info, g_dwStcSnapBaseReg[c]);
          const uint32_t apart = base > snap ? base - snap : snap - base;
          if (apart < kMaxPcrStep) in.missCount = 0;
          else ++in.missCount;
        }
        // Takes four misses in a row, since one PCR close to the counter snapshot sets the count
        // back to zero.
        in.lost = in.missCount > 3;
      }
      if (in.discontinuity) {
        RestartChannels(info, n);
        in.missCount = 0;
        stopped = true;
        break;
      }
      if (!k.enabled || k.runState != 1 || skip) continue;
      const uint32_t t = k.clockType;
      if (t == CR_CLK_VCXO_PWM0 || t == CR_CLK_VCXO_PWM1 || t == CR_CLK_NONE) {
        // These clocks are shared, so the first channel that succeeds steers them and later ones
        // are passed over. Synthesizers belong to a channel and need no such guard.
        if (!done[t]) {
          if (t == CR_CLK_NONE) filtered5 = true;
          if (CR_Ap2Filter(info, c, t, n)) done[t] = true;
        }
      } else if (t == CR_CLK_SYSTEM_PLL) {
        if (!done[t] && pll_pullable) {
          filtered4 = true;
          if (CR_Ap2Filter(info, c, t, n)) done[t] = true;
        }
      } else if (t == CR_CLK_SYNTH) {
        CR_Ap2Filter(info, c, t, n);
      }
    }
    if (!stopped) {
      // The audio loops run after the video channels and only if their source is on this input. If
      // a video channel has already tried the same clock, they stay out, so two loops do not pull
      // it in one interrupt.
      if ((ch(10).sourceMask & input_mask) && !filtered4 && ch(10).enabled && pll_pullable)
        CR_Ap2Filter(info, 10, CR_CLK_SYSTEM_PLL, n);
      if ((ch(11).sourceMask & input_mask) && !filtered5 && ch(11).enabled) CR_Ap2Filter(info, 11, CR_CLK_NONE, n);
      in.lastPcrBase = last_base;
      ++in.pcrEvents;
    }
  }
  if (status & kAnyPcrDiscontinuity) RestartChannels(info, n);
  if (status & kStcError) StcErrorReport(info, n);
  if (status & kPvrEvent) HkiPVRIsrHandler(info, n, status);
}

// These four adapters supply the input number, 0-3, that the shared handler needs.
void MpIntIsr_TD1(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { MpIntIsr_TD(info, status, 0); }
void MpIntIsr_TD2(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { MpIntIsr_TD(info, status, 1); }
void MpIntIsr_TD3(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { MpIntIsr_TD(info, status, 2); }
void MpIntIsr_TD4(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) { MpIntIsr_TD(info, status, 3); }

// Maps the per-channel error bits to their configuration; several can be reported from one status
// word.
void Hki_StcErrExceeded(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  if (status & 0xFu) StcErrorReport(info, 0);
  if (status & 0xF0u) StcErrorReport(info, 1);
  if (status & 0x100u) StcErrorReport(info, 2);
  if (status & 0x1000u) StcErrorReport(info, 3);
}

uint32_t CR_ApproxFract(tag_HKD_DEVICE_INFO* info, uint32_t value, uint32_t* numerator, uint32_t* denominator) {
  const uint32_t ref = hkd_get_ref_freq(info);
  // The fraction sought is 16 * value / ref, with the factor split between both terms. The
  // denominator bound scales with the reference: 27 MHz allows up to 135.
  const uint64_t num = uint64_t{4} * value, den = ref / 4;
  const uint64_t bound = ref / 200000;
  if (den == 0) {
    hki_assert(HKD_PRINT_ASSERT, __FILE__, __LINE__, "**** CR_ApproxFract: N is ZERO ****\n");
    return 11;
  }
  // Convergents h/k of num/den, while k stays within the bound.
  uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0, a = num, b = den;
  for (int step = 0; step < 50 && b != 0; ++step) {
    const uint64_t q = a / b;
    const uint64_t h2 = q * h1 + h0, k2 = q * k1 + k0;
    if (k2 > bound) break;
    h0 = h1;
    h1 = h2;
    k0 = k1;
    k1 = k2;
    const uint64_t r = a % b;
    a = b;
    b = r;
  }
  // Reached when the bound is 0, for a reference below 200000 Hz, as even the first denominator of
  // 1 is then refused.
  if (k1 == 0) {
    hki_assert(HKD_PRINT_ASSERT, __FILE__, __LINE__, "**** CR_ApproxFract: N is ZERO ****\n");
    return 11;
  }
  if (numerator) *numerator = static_cast<uint32_t>(h1);
  if (denominator) *denominator = static_cast<uint32_t>(k1);
  return 0;
}
