// The component/VGA module's input, standard and timing programming: the
// ADC inputs of a connector, a standard's register table, graphics
// timings, start, the sample rate with its line timing, the output width,
// the line length of a graphics timing, relock, table saving and the
// line-rate tracking step of the service.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tvapp/chiplib/avdc/yprpb/yprpb.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

namespace yprpb {

namespace {

constexpr uint32_t kRegSamples = 0x8980;  // bits 0-11: samples per line - 1
constexpr uint32_t kRegVTotal = 0x8A50;   // lines over two vertical periods + 10
constexpr uint32_t kRegRatio = 0x8B10;    // the resampler's ratio, 2.20 fixed point
constexpr uint32_t kRegHPosition = 0x8B14;
constexpr uint32_t kRegSwitches = 0x8914;      // decimators and filters
constexpr uint32_t kRegLineLength = 0x8AE4;    // bits 19-30: the line length to lock to
constexpr uint32_t kRegMeasuredLine = 0x8AEC;  // bit 2 valid, bits 16-31 the measured line length - 1
// The limit itself counts as low: Start picks rate code 4 for 108.2 MHz and code 5 for 162.3 MHz.
constexpr uint32_t kLowRateLimit = 108200000;
constexpr double kTwoPow20 = 1048576.0;

// Gives 1, 2 or 4, the divisor between the ADC sample rate and the samples that reach a line.
uint32_t Decimation(const HfwYprpbState* s) { return (s->decimator0 ? 2u : 1u) * (s->decimator1 ? 2u : 1u); }

// The register bits are inverted against the flags: a set bit 1 or 2 means that decimator is out
// of use. Here the register drives the flags, while HfwYprpb_SetSampleRate goes the other way.
// Tracking calls this first because a table load or relock changes the register without touching
// the flags.
void RefreshDecimators(HfwYprpbState* s) {
  const uint32_t v = Read(kRegSwitches);
  s->decimator0 = (v & Bit(1)) ? 0 : 1;
  s->decimator1 = (v & Bit(2)) ? 0 : 1;
}

// 0x8B14 for a line length: bits 12-23 the length - 1, bits 0-11 the
// horizontal position.
void WriteLineLength(uint32_t h_total) {
  // The read keeps bits 24-31, which are not part of either field. A length of 800 stores 799 and
  // 800 / 10 + 6 = 86.
  uint32_t v = Read(kRegHPosition);
  v = WithField(v, 12, 23, h_total - 1);
  v = WithField(v, 0, 11, h_total / 10 + 6);
  Write(kRegHPosition, v);
}

// Picks the channel codes 3 and 2 in HfwYprpb_Start, where other timings get 1 and 1. A user
// timing has number 0 and so is not slow.
bool SlowGraphicsTiming(uint32_t n) { return (n >= 1 && n <= 18) || n == 257 || n == 258 || (n >= 576 && n <= 579); }

// Programs the colour fill, releases the front end, tracks and resets.
void StartFrontEnd(HfwVdecContext* context, HfwYprpbState* s);

// Scales a field of a table value by l / t0.
uint32_t Scaled(uint32_t value, uint32_t lo, uint32_t hi, uint64_t l, uint64_t t0) {
  // The 64-bit product keeps a large field times l from overflowing, and the quotient is
  // truncated. Bits outside the field keep the table's value. The caller must rule out t0 == 0.
  return WithField(value, lo, hi, static_cast<uint32_t>(Field(value, lo, hi) * l / t0));
}

}  // namespace

// Rounds halves up and saturates, so the cast never sees a value outside uint32_t. The negated
// comparison also sends NaN to 0.
uint32_t RoundUnsigned(double x) {
  const double v = x + 0.5;
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// Converts a standard's line, given as segments that add up to P, into register fields for a line
// of samples_per_line samples. Lengths are scaled by S / P, where S is one less than the sample
// count. The segments must not add up to 0.
SampleFields ComputeSampleFields(const ComponentStandard& s, uint32_t samples_per_line) {
  SampleFields o{};
  const double P = s.e + s.f + s.h + s.active;
  const uint32_t Pi = s.e + s.f + s.h + s.active;
  const double hd = s.hd;
  o.F = samples_per_line;
  o.S = o.F - 1;
  const double S = o.S;
  // Adding half the divisor makes the division round to the nearest value instead of down.
  o.V = (Pi / 2 + s.f * o.S) / Pi;
  // aa and at are one length raised and lowered by g percent, such as 174 and 74 for standard 27
  // at 1717 samples. aa is capped at 255 because its register field has 8 bits.
  o.aa = std::min(RoundUnsigned(s.f * (1 - 0.5 * hd) * (1 + s.g / 100.0) / P * S), 255u);
  o.at = RoundUnsigned(s.f * (1 - 0.5 * hd) * (1 - s.g / 100.0) / P * S);
  // Uses aa after its cap, so it stays consistent with what is written to 0x8988.
  o.cI = RoundUnsigned(o.aa * s.c * 0.5);
  o.cZ = RoundUnsigned(0.05 * s.f / P * S);
  o.dn = RoundUnsigned(o.V * (0.5 + 0.25 * hd) + 0.5 * s.h / P * S);
  o.dK = RoundUnsigned(o.V * (0.5 + 0.25 * hd) + s.h / P * S);
  o.eb = RoundUnsigned((s.f * (0.5 + 0.25 * hd) + s.h + s.active) / P * S);
  // For 1717 samples and P = 858 this is 1716 / 858 = 2.0, stored as 0x200000.
  o.ratio = RoundUnsigned(S / P * kTwoPow20);
  return o;
}

namespace {
// The reset register must be 0 before the tracking step, which otherwise goes to HfwYprpb_Relock,
// and that can call HfwYprpb_Start and come back here. The tracking result is dropped, so start
// does not depend on a measurement being present.
void StartFrontEnd(HfwVdecContext* context, HfwYprpbState* s) {
  ApplyColourFill(s);
  Write(kRegReset, 0);
  HfwYprpb_TrackLineRate(context, s);
  PulseReset();
}
}  // namespace

uint32_t HfwYprpb_SetConnector(HfwVdecContext*, HfwYprpbState* s) {
  // Channels of 20 or more name no ADC group: refused before any write.
  if (!ChannelsValid(s)) return HFW_YPRPB_ERR_REFUSED;
  uint32_t g[3];
  uint32_t in[3];
  for (int k = 0; k < 3; ++k) {
    // Five inputs per group: channels 2, 8 and 19 become groups 0, 1 and 3 with inputs 2, 3 and 4.
    g[k] = s->adcInput[k] / 5;
    in[k] = s->adcInput[k] % 5;
  }
  for (int k = 0; k < 3; ++k) {
    const AdcGroupRegs& r = kAdcGroups[g[k]];
    uint32_t a = Read(r.a);
    a = WithField(a, 4, 6, in[k]);
    a = WithField(a, 8, 10, 1);
    a = WithField(a, 13, 16, 1);
    // The first channel's group goes into the registers of all three channels, not each channel's
    // own group.
    a = WithField(a, 18, 20, g[0]);
    a = WithField(a, 21, 22, 0);
    a = WithField(a, 23, 23, 1);
    a = WithField(a, 24, 29, 0);
    Write(r.a, a);
    // One-hot form of the input already selected by number in bits 4-6: input 3 sets bit 3.
    WriteField(r.b, 0, 5, 1u << in[k]);
    uint32_t c = Read(r.c);
    c = WithField(c, 0, 2, 1);
    c = WithField(c, 3, 8, 0);
    c = WithField(c, 9, 9, 1);
    c &= ~(Bit(10) | Bit(12) | Bit(13));
    Write(r.c, c);
  }
  // The second and third channels add 1 and 2 to the two-bit slot of their group, which starts at
  // bit 6. Groups 1 and 3 give 0x24 + (1 << 8) + (2 << 12). The first channel's group plays no
  // part.
  WriteField(0x8B30, 0, 20, 0x24 + (1u << (2 * g[1] + 6)) + (2u << (2 * g[2] + 6)));
  uint32_t p = Read(kAdcPowerReg);
  p = WithField(p, 10, 11, g[0]);
  p = WithField(p, 12, 13, g[1]);
  p = WithField(p, 14, 15, g[2]);
  Write(kAdcPowerReg, p);
  // The routing is written first and the groups in use are switched on by a second write, built on
  // the same value. Groups this connector does not use keep their bits.
  for (int k = 0; k < 3; ++k) p = WithField(p, 16 + 2 * g[k], 17 + 2 * g[k], 1);
  Write(kAdcPowerReg, p);
  return HFW_YPRPB_OK;
}

// Loads the standard's register table, then the settings that depend on it. While bit 31 of the
// control register is set the call reports success but changes nothing, not even activeStandard.
uint32_t HfwYprpb_SetStandard(HfwVdecContext* context, HfwYprpbState* s) {
  if (Read(kRegControl) & Bit(31)) return HFW_YPRPB_OK;
  s->relockCount = 0;
  // A component table already in place is not written again. Graphics is always reprogrammed,
  // because the timing may differ under the same standard number. HfwYprpb_Relock clears
  // activeStandard to get past this test.
  if (s->standard == s->activeStandard && s->standard != kYprpbGraphics) return HFW_YPRPB_OK;
  s->activeStandard = s->standard;
  uint32_t count = 0;
  const RegPair* table = StandardTable(s->standard, &count);
  if (!table) return HFW_YPRPB_ERR_REFUSED;
  for (uint32_t i = 0; i < count; ++i) Write(table[i].reg, table[i].value);
  if (s->standard == kYprpbGraphics) {
    const uint32_t r = HfwYprpb_ProgramGraphics(context, s);
    // Written even when the timing number was not found; the error is returned afterwards.
    WriteField(0x8AE0, 2, 3, 1);
    return r;
  }
  Write(kRegLineLength, 0x1F40A4A4);
  WriteField(0x8AE0, 2, 3, 0);
  // Standards outside the slots leave sampleRate as it was. Standard 27 uses slot 0.
  if (s->standard >= kYprpbFirstComponent && s->standard <= kYprpbLastSlotStandard) {
    s->sampleRate = s->standardSampleRate[s->standard - kYprpbFirstComponent];
  }
  if (s->standard == 32 || s->standard == 39 || s->standard == 40) {
    // Reads back the line length that the table has just loaded, so this must follow the table
    // loop.
    Write(0x8998, ReadField(kRegHPosition, 12, 23) == 2000 ? 0xD0053654 : 0xD0043854);
  }
  return HFW_YPRPB_OK;
}

// A nonzero graphicsMode takes its numbers from the timing table and stores them in the state.
// Mode 0 is a user timing whose totals and back porch the caller has already stored. An unknown
// number returns before any register or state changes.
uint32_t HfwYprpb_ProgramGraphics(HfwVdecContext*, HfwYprpbState* s) {
  bool interlaced = false;
  uint32_t b = 0;
  if (s->graphicsMode != 0) {
    const GraphicsTiming* t = FindGraphicsTiming(s->graphicsMode);
    if (!t) return HFW_YPRPB_ERR_NO_TIMING;
    s->hSyncWidth = t->sync;
    s->hTotal = t->total;
    s->vTotal = t->lines;
    s->sampleRate = static_cast<uint32_t>(t->refresh) * s->vTotal * s->hTotal;
    interlaced = (t->flags & kTimingInterlaced) != 0;
    // The back porch counts in steps of four samples: (144 - 96) / 4 = 12 for the 800 x 525
    // timing.
    b = (t->start - t->sync) / 4u;
  } else {
    const uint32_t m = Read(kRegMeasure);
    uint32_t refresh = 60;
    // Bits 0-11 count lines over two vertical periods, so skipping bit 0 halves them to one
    // period. Bits 12-29 hold millihertz, and the division truncates: 75000 gives 75. If the
    // measured lines differ from the user's, the refresh stays at 60.
    if (s->vTotal == Field(m, 1, 11)) refresh = ((m & 0x3FFFFFFF) >> 12) / 1000;
    s->sampleRate = s->vTotal * refresh * s->hTotal;
    b = s->backPorch / 4;
  }
  Write(kRegSwitches, 0x7F);
  // A valid measured line clears bit 30. Without one, the bit is set unless bit 26 of 0x0B90 is
  // set, in which case it stays as it is.
  if (Read(kRegMeasuredLine) & Bit(2)) {
    WriteField(0x8AE8, 30, 30, 0);
  } else if (!(Read(0x0B90) & Bit(26))) {
    WriteField(0x8AE8, 30, 30, 1);
  }
  uint32_t line = WithField(0xA4A1, 19, 30, s->hTotal);
  if (!(Read(kRegMeasure) & Bit(31))) line |= Bit(1);
  Write(kRegLineLength, line);
  Write(kRegSamples, s->hTotal);
  Write(0x8984, 0x40000);
  uint32_t v = Read(0x89C0);
  v = WithField(v, 0, 7, b);
  Write(0x89C0, WithField(v, 8, 11, 0xF));
  // 2.2 times the lines, multiplied before dividing: 525 gives 1155.
  WriteField(kRegVTotal, 0, 11, 11u * s->vTotal / 5);
  v = Read(0x8A60);
  v = WithField(v, 0, 12, 0x1000);
  v = WithField(v, 29, 29, 1);
  // The field covers two vertical periods. An interlaced timing's total already does, so 817 stays
  // 817, while a progressive 525 becomes 1050.
  Write(0x8A60, WithField(v, 16, 27, interlaced ? s->vTotal : 2u * s->vTotal));
  WriteField(0x8A64, 16, 27, 0);
  v = Read(0x89C4);
  v = WithField(v, 0, 11, b);
  Write(0x89C4, WithField(v, 12, 15, 0xF));
  // 0x100000 is 1.0 in 2.20 fixed point, so the resampler does not change the width.
  WriteField(kRegRatio, 0, 22, 0x100000);
  Write(0x8B1C, 22);
  WriteLineLength(s->hTotal);
  return HFW_YPRPB_OK;
}

// Takes the new length from s->hTotal, which the caller must have stored. The three registers have
// to agree on it before the reset pulse.
uint32_t HfwYprpb_SetHtotal(HfwVdecContext*, HfwYprpbState* s) {
  if (s->connector != kYprpbConnectorGraphics) return HFW_YPRPB_ERR_REFUSED;
  WriteField(kRegLineLength, 19, 30, s->hTotal);
  Write(kRegSamples, s->hTotal);
  WriteLineLength(s->hTotal);
  PulseReset();
  return HFW_YPRPB_OK;
}

// The register holds the length minus 1, so 1055 is returned as 1056. It replaces s->hTotal, the
// value HfwYprpb_SetHtotal would program.
uint32_t HfwYprpb_GetHtotal(HfwVdecContext*, HfwYprpbState* s) {
  if (s->connector != kYprpbConnectorGraphics) return HFW_YPRPB_ERR_REFUSED;
  s->hTotal = static_cast<uint16_t>((Read(kRegMeasuredLine) >> 16) + 1);
  return HFW_YPRPB_OK;
}

// Chooses three channel codes from the standard or timing, writes them to the ADC groups in use,
// loads the resampler and releases the front end. Invalid channels skip the ADC writes but do not
// stop the start.
uint32_t HfwYprpb_Start(HfwVdecContext* context, HfwYprpbState* s) {
  uint32_t b = 0;
  uint32_t sel = 0;
  uint32_t a = 0;
  const uint32_t n = s->standard;
  if (!IsComponent(n)) {
    const bool slow = SlowGraphicsTiming(s->graphicsMode);
    b = slow ? 3 : 1;
    sel = slow ? 2 : 1;
    a = 6;
    if (ChannelsValid(s)) {
      for (uint32_t c : s->adcInput) {
        const uint32_t reg = kAdcGroups[c / 5].c;
        Write(reg, WithField(WithField(Read(reg), 0, 2, b), 12, 13, sel));
      }
    }
  } else {
    if (n == 27 || n == 29 || n == 34 || n == 35) {
      sel = 0;
    } else if (n == 28 || n == 30 || n == 36) {
      sel = 1;
    } else {
      sel = 2;
    }
    if ((n >= 31 && n <= 33) || (n >= 37 && n <= 41) || n >= 45) {
      b = 3;
      a = 7;
    } else if (n >= 42 && n <= 44) {
      b = 3;
      a = 6;
    } else {
      b = 2;
      a = 6;
    }
  }
  if (ChannelsValid(s)) {
    for (uint32_t c : s->adcInput) {
      const AdcGroupRegs& r = kAdcGroups[c / 5];
      uint32_t v = Read(r.c);
      v = WithField(v, 0, 2, b);
      Write(r.c, WithField(v, 12, 13, sel));
      v = Read(r.a);
      // The code follows s->sampleRate, so the standard or sample rate has to be set before start.
      v = WithField(v, 21, 23, s->sampleRate <= kLowRateLimit ? 4 : 5);
      v = WithField(v, 24, 25, 0);
      v = WithField(v, 26, 29, a);
      v = WithField(v, 30, 30, 1);
      Write(r.a, WithField(v, 31, 31, 0));
    }
  }
  const ResamplerTable& table = DefaultResampler();
  // The same coefficients go into two banks, chosen by selectors 1 and 5.
  for (uint32_t selector : {1u, 5u}) {
    for (uint32_t p = 0; p < kResamplerPhases; ++p) {
      constexpr uint32_t kData[3] = {0x8B24, 0x8B28, 0x8B2C};
      constexpr uint32_t kMask[3] = {Bits(0, 29), Bits(0, 27), Bits(0, 20)};
      // The three data words must be in place before the command write below, which carries the
      // phase in bits 8 and up and the bank below them. Phase 64 of bank 1 is 0x4001. Writing 0
      // then ends the command.
      for (int w = 0; w < 3; ++w) Write(kData[w], (Read(kData[w]) & ~kMask[w]) | table[p][w]);
      Write(0x8B20, p * 256 + selector);
      Write(0x8B20, 0);
    }
  }
  StartFrontEnd(context, s);
  s->engineState = s->standard == 0 ? kYprpbRunningNoStandard : kYprpbRunning;
  return HFW_YPRPB_OK;
}

// Derives the samples per line from the rate, the decimation and the standard's line rate, then
// rewrites the fields that depend on it. Standard 27 at 108.2 MHz with both decimators gives 1717.
// The decimator flags come from the state and are written to the switches at the end.
uint32_t HfwYprpb_SetSampleRate(HfwVdecContext*, HfwYprpbState* s) {
  const ComponentStandard* st = FindComponentStandard(s->standard);
  if (!st) return HFW_YPRPB_ERR_REFUSED;
  const double k = Decimation(s);
  const SampleFields v = ComputeSampleFields(*st, RoundUnsigned(s->sampleRate / (k * st->lines * st->rate)));
  WriteField(kRegSamples, 0, 11, v.S);
  uint32_t w = Read(0x8988);
  w = WithField(w, 8, 15, v.aa);
  Write(0x8988, WithField(w, 0, 7, v.at));
  w = Read(0x898C);
  w = WithField(w, 16, 27, v.F / 2 - 3);
  Write(0x898C, WithField(w, 0, 11, v.cI));
  WriteField(0x89C4, 0, 11, v.S - v.cZ);
  WriteField(0x89C0, 0, 7, v.dn);
  w = Read(0x8AC8);
  w = WithField(w, 0, 11, v.dK);
  Write(0x8AC8, WithField(w, 16, 27, v.eb));
  w = Read(0x89AC);
  w = WithField(w, 0, 5, (v.at + 3) / 4);
  // Capped at 63 to fit six bits: (174 + 1) / 2 = 87 becomes 63.
  w = WithField(w, 8, 13, std::min((v.aa + 1) / 2, 63u));
  Write(0x89AC, WithField(w, 16, 21, 0x18));
  w = Read(0x89B0);
  w = WithField(w, 0, 11, st->t - 1);
  Write(0x89B0, WithField(w, 16, 27, 2 * st->m));
  w = Read(0x8A40);
  w = WithField(w, 0, 10, (v.F + 1) / 4);
  Write(0x8A40, WithField(w, 16, 26, (v.F + 49) / 100 + 20));
  WriteField(kRegRatio, 0, 21, v.ratio);
  WriteField(0x8B1C, 0, 11, 26);
  w = Read(kRegSwitches);
  // Each decimator owns three switch bits, which are cleared to use it and set to take it out.
  const uint32_t d0 = Bit(1) | Bit(3) | Bit(5);
  const uint32_t d1 = Bit(2) | Bit(4) | Bit(6);
  w = s->decimator0 ? w & ~d0 : w | d0;
  w = s->decimator1 ? w & ~d1 : w | d1;
  Write(kRegSwitches, w);
  PulseReset();
  return HFW_YPRPB_OK;
}

// The ratio is the active samples of a line over the wanted width and must lie strictly between 1
// and 2. With 720 of 858 active and 1716 in the register, 800 gives 1.8 and passes, while 720
// gives exactly 2.0 and is refused.
uint32_t HfwYprpb_SetOutputWidth(HfwVdecContext*, HfwYprpbState* s) {
  const ComponentStandard* st = FindComponentStandard(s->standard);
  if (s->connector != kYprpbConnectorComponent || !st || s->outputWidth == 0) return HFW_YPRPB_ERR_REFUSED;
  const double r = static_cast<double>(st->active) * ReadField(kRegSamples, 0, 11) /
                   (static_cast<double>(st->total) * s->outputWidth);
  if (r >= 2.0 || r <= 1.0) return HFW_YPRPB_ERR_REFUSED;
  WriteField(kRegRatio, 0, 21, RoundUnsigned(r * kTwoPow20));
  // Scales from the table's value, not the register's, so repeated calls do not compound.
  // hPosition keeps the unscaled position.
  const uint32_t v = TableValue(s->standard, kRegHPosition);
  s->hPosition = Field(v, 0, 11);
  const uint64_t width = s->outputWidth;
  const uint32_t high = static_cast<uint32_t>(width * Field(v, 12, 23) / st->active) & 0xFFF;
  const uint32_t low = static_cast<uint32_t>(width * Field(v, 0, 11) / st->active) & 0xFFF;
  Write(kRegHPosition, (v & 0xFF000000u) | high << 12 | low);
  return HFW_YPRPB_OK;
}

// Inverts the calculation of HfwYprpb_SetOutputWidth: 1716 samples at a ratio of 1887437 give 800
// again.
uint32_t HfwYprpb_GetOutputWidth(HfwVdecContext*, HfwYprpbState* s) {
  const ComponentStandard* st = FindComponentStandard(s->standard);
  if (s->connector != kYprpbConnectorComponent || !st) return HFW_YPRPB_ERR_REFUSED;
  const uint32_t ratio = ReadField(kRegRatio, 0, 21);
  // A ratio of 0 (a tuning item can write it) would give no width at all.
  if (ratio == 0) return HFW_YPRPB_ERR_REFUSED;
  const double samples = ReadField(kRegSamples, 0, 11);
  s->outputWidth = RoundUnsigned((samples * st->active / ratio) / st->total * kTwoPow20);
  return HFW_YPRPB_OK;
}

// Compares the measured lines and refresh with what the registers imply and, on a moderate drift,
// rescales the standard's table to the measurement.
uint32_t HfwYprpb_TrackLineRate(HfwVdecContext* context, HfwYprpbState* s) {
  if ((Read(kRegControl) & Bit(30)) || s->standard == kYprpbGraphics) return HFW_YPRPB_OK;
  const uint32_t m = Read(kRegMeasure);
  const uint64_t f = Field(m, 0, 11);
  const uint64_t g = Field(m, 12, 29);
  // HfwYprpb_Relock leaves the count at 1 once the signal locks, so a later loss of lock is caught
  // here.
  if ((s->locked == 0 && s->relockCount != 0) || Read(kRegReset) != 0) return HfwYprpb_Relock(context, s);
  if (s->activeStandard == 0) return HFW_YPRPB_OK;
  RefreshDecimators(s);
  const uint64_t k = Decimation(s);
  const ComponentStandard* st = FindComponentStandard(s->standard);
  if (!st) return HFW_YPRPB_OK;
  const uint64_t P = st->total;
  if (f == 0 || g == 0) return HFW_YPRPB_OK;
  const uint64_t rate2000 = static_cast<uint64_t>(s->sampleRate) * 2000;
  // The factor 2000 joins millihertz with lines counted over two periods. 108.2 MHz at 59900 mHz,
  // 525 lines and decimation 4 gives 1720, less 1 = 1719.
  const uint64_t o = rate2000 / (g * f * k) - 1;
  const uint32_t r = static_cast<uint32_t>(std::min(((o << 20) + P / 2) / P, static_cast<uint64_t>(0x3FFFFF)));
  const uint32_t l = static_cast<uint32_t>(std::min(o, static_cast<uint64_t>(4095)));
  const uint32_t vtotal = Read(kRegVTotal);
  const uint32_t samples = Read(kRegSamples);
  if (vtotal == f + 10 && samples == l) return HFW_YPRPB_OK;
  // Registers a tuning item zeroed (samples 0, or vertical total 10) give
  // no line rate to compare with: nothing changes.
  const int64_t lines = static_cast<int64_t>(vtotal) - 10;
  if (samples == 0 || lines == 0) return HFW_YPRPB_OK;
  const int64_t dv = std::abs(static_cast<int64_t>(f) + 10 - static_cast<int64_t>(vtotal));
  const int64_t dg =
      std::abs(static_cast<int64_t>(rate2000 / k) / (static_cast<int64_t>(samples) * lines) - static_cast<int64_t>(g));
  // More than 100 lines or 5 Hz away is not treated as drift. When locked, a difference of at most
  // one line and 200 mHz is tolerated; when unlocked, even that is corrected.
  if (dv > 100 || dg > 5000 || (dv < 2 && dg < 201 && s->locked)) return HFW_YPRPB_OK;

  const uint32_t n = s->standard;
  // The table's sample count is the base for the scaling below, so corrections always start from
  // the table and rounding does not build up.
  const uint64_t t0 = TableValue(n, kRegSamples);
  if (t0 == 0) return HFW_YPRPB_OK;  // a saved table without samples per line scales nothing
  const uint32_t tv = TableValue(n, kRegVTotal);
  // Reset is held while the registers change and released at the end. Left at 1, it would send the
  // next tracking step to HfwYprpb_Relock.
  Write(kRegReset, 1);
  Write(kRegSamples, l);
  uint32_t t = TableValue(n, 0x898C);
  Write(0x898C, (((l + 1) / 2 - 3) << 16 & Bits(16, 27)) | (t & 0xF000F000u) |
                    (static_cast<uint32_t>(l * uint64_t{Field(t, 0, 11)} / t0) & 0xFFF));
  Write(0x89C4, WithField(TableValue(n, 0x89C4), 0, 11, l * 995 / 1000));
  Write(0x8988, Scaled(Scaled(TableValue(n, 0x8988), 8, 15, l, t0), 0, 7, l, t0));
  Write(0x89C0, Scaled(TableValue(n, 0x89C0), 0, 7, l, t0));
  Write(0x8AC8, Scaled(Scaled(TableValue(n, 0x8AC8), 0, 11, l, t0), 16, 27, l, t0));
  for (uint32_t reg : {0x89CCu, 0x8950u, 0x89D0u}) {
    t = TableValue(n, reg);
    // Shifts the line position by the change in total lines: 525 measured against a table total of
    // 535 shifts it by 0.
    Write(reg, WithField(t, 0, 11, static_cast<uint32_t>(f) + Field(t, 0, 11) - tv + 10));
  }
  t = TableValue(n, 0x8A40);
  t = WithField(t, 0, 10, l / 4);
  Write(0x8A40, WithField(t, 16, 26, l / 100 + 20));
  Write(kRegVTotal, static_cast<uint32_t>(f) + 10);
  WriteField(0x8A60, 16, 27, static_cast<uint32_t>(f));
  WriteField(kRegRatio, 0, 21, r);
  if (n == 27 || n == 35) {
    Write(0x8A64, 0x5355);
    Write(0x8998, 0x50054753);
  } else if (n == 28 || n == 36) {
    Write(0x8A64, 0x5355);
  } else if (n == 38) {
    Write(0x8A64, 0x5435);
  }
  Write(kRegReset, 0);
  return HFW_YPRPB_OK;
}

// Each call makes one step: note a lock, wait on defaults already in place, or program the
// defaults and start again.
uint32_t HfwYprpb_Relock(HfwVdecContext* context, HfwYprpbState* s) {
  if (!s->relockEnable || s->connector != kYprpbConnectorComponent) return HFW_YPRPB_OK;
  ++s->relockCount;
  if ((Read(0x89A8) & 3) == 2 && Read(kRegReset) == 0) {
    s->relockCount = 1;
    return HFW_YPRPB_OK;
  }
  if (Read(kRegControl) & Bit(31)) return HFW_YPRPB_OK;
  // Makes the next HfwYprpb_SetStandard reload its table and stops tracking from scaling these
  // defaults.
  s->activeStandard = 0;
  // 0xFFFE is written with the defaults below and marks them as in place. The wait lasts 20 calls;
  // the next one resets the vertical total and the count.
  if (Read(0x8988) == 0xFFFE) {
    if (s->relockCount > 20) {
      s->relockCount = 0;
      Write(kRegVTotal, 512);
    }
    return HFW_YPRPB_OK;
  }
  // Must be 0 before HfwYprpb_Start, whose tracking step would otherwise enter relock again while
  // unlocked.
  s->relockCount = 0;
  uint32_t v = Read(kRegSwitches);
  v = WithField(v, 0, 0, 1);
  v = WithField(v, 1, 8, 0);
  Write(kRegSwitches, WithField(v, 19, 19, 0));
  Write(kRegSamples, 3206);
  Write(0x8988, 0xFFFE);
  Write(0x898C, 0x0640003F);
  Write(0x89C4, 0x3C80);
  Write(0x89C0, 0xDBFCC);
  Write(0x8AC8, 0x0C260138);
  Write(0x89AC, 0x03182D0A);
  Write(0x89B0, 0x001A0006);
  for (uint32_t reg : {0x89CCu, 0x8950u, 0x89D0u}) Write(reg, 0xE0460);
  WriteField(0x8998, 31, 31, 1);
  WriteField(0x8A40, 0, 10, 0xD0);
  // Comes after the loop because it replaces part of the value written there: 0x8950 ends as
  // 0x10460.
  WriteField(0x8950, 16, 27, 1);
  return HfwYprpb_Start(context, s);
}

// Copies the live registers into the standard's table, which later loads, tracking and output
// width work from.
uint32_t HfwYprpb_SaveStandardTable(HfwVdecContext*, HfwYprpbState* s) {
  s->activeStandard = s->standard;
  // Standard 0 borrows the table of standard 32, so without this check a save under 0 would
  // overwrite that one.
  if (!HasOwnTable(s->standard)) return HFW_YPRPB_ERR_REFUSED;
  uint32_t count = 0;
  RegPair* table = StandardTable(s->standard, &count);
  for (uint32_t i = 0; i < count; ++i) table[i].value = Read(table[i].reg);
  if (s->standard >= kYprpbFirstComponent && s->standard <= kYprpbLastSlotStandard) {
    s->standardSampleRate[s->standard - kYprpbFirstComponent] = s->sampleRate;
  }
  return HFW_YPRPB_OK;
}

}  // namespace yprpb
