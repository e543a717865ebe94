// The VBI line buffer of the TV encoders and the pass-through windows of
// the secondary encoder: the fetch and resampler settings of a buffered
// 720-sample line, their registers, the pass-through lines and windows,
// start and stop. These routines act on chip 0 and take no lock: their
// callers hold the display mutex.
#include <cmath>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_console.h"

namespace {

// Turns a mode's line geometry into register fields in stages. A geometry is read, a 525- or
// 625-line window set-up completes it with its width in clocks, Disp_SetupVbiLineBuffer derives
// fetch and resampler words into g_stored, and Disp_ProgramVbiLineBuffer writes those stored words
// out, so the stages must run in that order. The pass-through path takes the same completed
// geometry, works out its lines and programs them with the enable bit off; a separate start call
// sets that bit.
constexpr int kChip = 0;
// Success is 2, or 4 from Disp_ProgramVbiPassWindow, and refusal is 1, so a test for zero against
// non-zero cannot tell them apart.
constexpr int kDone = 2;
constexpr int kRefused = 1;
constexpr int kWindowOpen = 4;

constexpr uint32_t LineBufferBase(uint32_t display) { return display == HWL_DISPLAY_0 ? 0x1300u : 0x1B00u; }

// Bits around the field are read back and written unchanged. A value wider than the field loses
// its high bits, so a negative one is stored as the low bits of its two's complement.
void set_field(uint32_t offset, uint32_t low, uint32_t width, uint32_t value) {
  // Shifting a 32-bit value by 32 is undefined in C++, hence the separate full mask.
  const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << low;
  const uint32_t v = VyrCore_ReadReg32(kChip, offset);
  VyrCore_WriteReg32(kChip, offset, (v & ~mask) | ((value << low) & mask));
}
// There is no full-width case here, so the width must stay below 32.
uint32_t get_field(uint32_t offset, uint32_t low, uint32_t width) {
  return (VyrCore_ReadReg32(kChip, offset) >> low) & ((1u << width) - 1);
}

// The 525- and 625-line sets do not overlap; a mode in neither gets no geometry and no
// pass-through window.
bool is525(uint32_t mode) { return mode == 38 || (mode >= 54 && mode <= 57) || mode == 112; }
bool is625(uint32_t mode) { return mode == 43 || (mode >= 58 && mode <= 77); }

// The words of the last line-buffer set-up, per display.
DispVbiLineBuffer g_stored[2];

// Gives both displays the same window and also completes the caller's geometry, whose WidthClocks
// the pass-through lines need later.
void fill_window(DispVbiWindowRecord* window, uint32_t format, DispVbiLineGeometry* g, double clocks_per_sample,
                 int32_t lines_per_field, int32_t first_line, int32_t last_line) {
  // A start already given in clocks wins; zero asks for one derived from the samples. The result
  // stays in the geometry, so a change of HStartSamples takes effect only once the clocks are
  // zeroed again.
  if (g->HStartClocks == 0) g->HStartClocks = static_cast<int32_t>(g->HStartSamples * clocks_per_sample);
  // For 720 samples on 525 lines this is 2290.9 - 0.5, cut to 2290 clocks; from a start of 397 the
  // window ends at 2687.
  g->WidthClocks = static_cast<int32_t>(g->Samples * clocks_per_sample - 0.5);
  for (DispVbiLineWindow& w : window->display) {
    w = DispVbiLineWindow{};
    w.LineBufferOn = 0;
    w.FieldMode = 1;
    w.Pitch = g->Pitch;
    w.HStart = g->HStartClocks;
    w.HEnd = g->HStartClocks + g->WidthClocks;
    w.LinesPerField = lines_per_field;
    w.FirstLine = first_line;
    w.LastLine = last_line;
    w.LongFilter = 0;
    w.RoundPhase = 0;
    // Format 20 counts two units per sample, so 720 samples become 1440 over the same clocks and
    // the resampling rate doubles.
    if (format == 20) {
      w.SampleMode = 0;
      w.FirstSample = 2 * g->FirstSample;
      w.Samples = 2 * g->Samples;
    } else {
      w.SampleMode = 1;
      w.FirstSample = g->FirstSample;
      w.Samples = g->Samples;
    }
    w.LastSample = w.FirstSample + w.Samples;
  }
}

}  // namespace

void Disp_GetVbiLineGeometry(uint32_t mode, DispVbiLineGeometry* geometry) {
  if (!geometry || (!is525(mode) && !is625(mode))) return;
  geometry->Pitch = 1536;
  geometry->FirstSample = 0;
  geometry->Samples = 720;
  geometry->HStartSamples = is525(mode) ? 124 : 132;
  // These starts are not the sample starts multiplied out: 124 samples would give 394 clocks, so
  // zeroing this field shifts the line slightly.
  geometry->HStartClocks = is525(mode) ? 397 : 522;
}

void Disp_SetupVbiLineWindow525(DispVbiWindowRecord* window, uint32_t format, DispVbiLineGeometry* geometry, uint32_t) {
  fill_window(window, format, geometry, 3.181817777777778, 12, 18, 41);
}

void Disp_SetupVbiLineWindow625(DispVbiWindowRecord* window, uint32_t format, DispVbiLineGeometry* geometry, uint32_t) {
  fill_window(window, format, geometry, 3.9409944444444442, 19, 8, 45);
}

// Position and rate are in 1/4096 of a sample. The point half a step past the position, less half
// a sample unless round is set, is split into a whole sample n and a fraction; the offset then
// places the filter's first tap relative to the aligned fetch start.
void Disp_VbiResamplerPhase(int32_t position, uint32_t rate, uint32_t granularity, uint32_t round, uint32_t taps,
                            uint32_t* fraction, int32_t* offset) {
  const int32_t base = static_cast<int32_t>((static_cast<uint32_t>(position / 4096) / granularity) * granularity);
  int32_t x = position + static_cast<int32_t>(rate / 2);
  if (!round) x -= 2048;
  // Division truncates toward zero, so a negative x is taken one sample lower to keep the fraction
  // positive: x = -1404 gives n = -1 and fraction 2692.
  const int32_t n = x >= 0 ? x / 4096 : -((-x) / 4096) - 1;
  *fraction = static_cast<uint32_t>(x - n * 4096);
  const int32_t t = static_cast<int32_t>(taps);
  *offset = (t % 2 == 0) ? n - t / 2 + 1 - base + t : n - t / 2 - base + t;
}

void Disp_SetupVbiLineBuffer(uint32_t display, const DispVbiWindowRecord* window) {
  // The display number indexes g_stored and the window's records as display - 1, so it has to be
  // checked before either is touched.
  if (display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) {
    VyrCore_DebugPrint("SetupVBI-Error updating VLBR variables\n");
    return;
  }
  const DispVbiLineWindow& w = window->display[display - 1];
  DispVbiLineBuffer b{};
  b.SampleMode = w.SampleMode;
  b.LineBufferOn = w.LineBufferOn;
  // The fetch starts on a multiple of this grain. The first phase call below is given the same
  // number, so that its offset counts from the sample where the fetch begins.
  const int32_t grain = w.SampleMode == 0 ? 8 : 4;
  b.FetchStart = (w.FirstSample / grain) * grain;
  b.FetchEnd = w.LastSample + (w.FirstSample < 0 ? w.FirstSample : 0);
  b.LineCount = w.FieldMode ? ((w.LastLine - w.FirstLine + 1) / 2) - 1 : w.LinesPerField - 1;
  b.HStart = w.HStart;
  b.FirstLine = w.FirstLine;
  b.HEnd = w.HEnd;
  b.LastLine = w.LastLine;
  b.PitchUnits = static_cast<uint32_t>(w.Pitch / 128);
  b.RoundPhase = w.RoundPhase;
  b.LongFilter = w.LongFilter;
  // Both end clocks belong to the line, hence the + 1: 720 samples over 397 to 2687 are 720 / 2291
  // samples per clock.
  const double r = static_cast<double>(w.LastSample - w.FirstSample) / static_cast<double>(w.HEnd - w.HStart + 1);
  const uint32_t taps = w.LongFilter ? 10 : 4;
  uint32_t fraction = 0;
  if (w.SampleMode == 0) {
    b.Rate = static_cast<uint32_t>(r * 4096 + 0.5);
    b.Rate2 = 0;
    Disp_VbiResamplerPhase(w.FirstSample * 4096, b.Rate, 8, w.RoundPhase, taps, &fraction, &b.Offset);
    // Dividing by 128 keeps the top five of the fraction's twelve bits, the width of the register
    // field: 2692 becomes 21.
    b.Phase = fraction / 128;
    b.Phase2 = 0;
    b.Offset2 = 0;
  } else {
    // Rounding the half rate first and doubling it keeps Rate exactly twice Rate2. For 720 / 2291
    // that is 644 and 1288.
    const uint32_t q = static_cast<uint32_t>(r * 2048 + 0.5);
    b.Rate = 2 * q;
    b.Rate2 = q;
    Disp_VbiResamplerPhase(w.FirstSample * 4096, b.Rate, 4, w.RoundPhase, taps, &fraction, &b.Offset);
    b.Phase = fraction / 128;
    Disp_VbiResamplerPhase(w.FirstSample * 4096, b.Rate2, 2, w.RoundPhase, taps, &fraction, &b.Offset2);
    b.Phase2 = fraction / 128;
  }
  g_stored[display - 1] = b;
}

const DispVbiLineBuffer* Disp_StoredVbiLineBuffer(uint32_t display) {
  return display == HWL_DISPLAY_0 || display == HWL_DISPLAY_1 ? &g_stored[display - 1] : nullptr;
}

// Writes the words kept by the last Disp_SetupVbiLineBuffer for this display; the window argument
// is not read, so a changed window needs that set-up again first.
int Disp_ProgramVbiLineBuffer(uint32_t display, const DispVbiWindowRecord*) {
  if (display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) return kRefused;
  const DispVbiLineBuffer& b = g_stored[display - 1];
  const uint32_t base = LineBufferBase(display);
  set_field(base + 0x68, 0, 2, b.SampleMode);
  set_field(base + 0x68, 2, 1, b.LineBufferOn);
  set_field(base + 0x28, 0, 14, static_cast<uint32_t>(b.HStart));
  set_field(base + 0x28, 16, 11, static_cast<uint32_t>(b.FirstLine));
  set_field(base + 0x2C, 0, 14, static_cast<uint32_t>(b.HEnd));
  set_field(base + 0x2C, 16, 11, static_cast<uint32_t>(b.LastLine));
  set_field(base + 0x30, 0, 11, 0);
  set_field(base + 0x30, 16, 11, 0);
  set_field(base + 0x34, 7, 21, 0);
  // The field begins at bit 7, so units of 128 land at their own weight: a pitch of 1536 is 12
  // units and reads as 1536 in place.
  set_field(base + 0x38, 7, 6, b.PitchUnits);
  set_field(base + 0x50, 0, 12, static_cast<uint32_t>(b.FetchStart));
  set_field(base + 0x54, 0, 12, static_cast<uint32_t>(b.FetchEnd));
  set_field(base + 0x54, 16, 11, static_cast<uint32_t>(b.LineCount));
  set_field(base + 0x58, 0, 14, b.Rate);
  set_field(base + 0x58, 16, 14, b.Rate2);
  set_field(base + 0x5C, 15, 5, b.Phase);
  set_field(base + 0x5C, 28, 4, static_cast<uint32_t>(b.Offset));
  set_field(base + 0x60, 15, 5, b.Phase2);
  set_field(base + 0x60, 28, 3, static_cast<uint32_t>(b.Offset2));
  return kDone;
}

// The geometry must have been through a window set-up, since WidthClocks is read here. A refused
// mode leaves the lines record untouched.
int Disp_GetVbiPassThroughLines(uint32_t mode, DispVbiPassLines* lines, const DispVbiLineGeometry* geometry) {
  struct Row {
    uint32_t f1_first, f1_last, f2_first, f2_last, param, select;
  };
  Row row;
  if (mode == 38 || mode == 112) {
    row = {9, 18, 272, 283, 256, 0};
  } else if (mode >= 54 && mode <= 57) {
    row = {9, 20, 272, 283, 277, 4};
  } else if (mode == 43 || (mode >= 58 && mode <= 69)) {
    row = {5, 22, 317, 334, 256, 4};
  } else if (mode >= 70 && mode <= 77) {
    row = {5, 22, 317, 334, 256, 0};
  } else {
    return kRefused;
  }
  const uint32_t h = static_cast<uint32_t>(geometry->HStartClocks);
  const uint32_t w = static_cast<uint32_t>(geometry->WidthClocks);
  *lines = DispVbiPassLines{};
  lines->FetchH0 = h + 3;
  lines->FetchH1 = h + 4;
  lines->FetchH2 = h + w + 6;
  lines->Field1First = row.f1_first;
  lines->Field1Last = row.f1_last;
  lines->Field2First = row.f2_first;
  lines->Field2Last = row.f2_last;
  lines->WindowHStart = h + 24;
  lines->WindowHEnd = h + w + 26;
  lines->PassParam = row.param;
  lines->PassSelect = row.select;
  lines->PassOn = 0;
  lines->WindowFlag = 0;
  return kDone;
}

// The display is checked before the record is read, so a refused call may pass null. The enable
// bit is written last, after the positions it depends on.
int Disp_SetupVbiPassThrough(uint32_t, uint32_t display, const DispVbiPassLines* lines) {
  if (display != HWL_DISPLAY_1) return kRefused;
  VyrCore_WriteReg32(kChip, 0x6888, 357);
  VyrCore_WriteReg32(kChip, 0x6890, 0x3F00);
  VyrCore_WriteReg32(kChip, 0x688C, 0x3F800000);
  VyrCore_WriteReg32(kChip, 0x6884, 0);
  VyrCore_WriteReg32(kChip, 0x6880, 0);
  set_field(0x1C78, 0, 12, lines->FetchH0);
  set_field(0x1C7C, 0, 12, lines->FetchH1);
  set_field(0x1C7C, 16, 12, lines->FetchH2);
  set_field(0x1C88, 0, 12, lines->WindowHStart);
  set_field(0x1C88, 16, 12, lines->WindowHEnd);
  set_field(0x1CA0, 16, 9, lines->PassParam);
  set_field(0x1CB4, 16, 4, lines->PassSelect);
  set_field(0x1CB4, 20, 4, 0);
  set_field(0x1C1C, 19, 1, lines->WindowFlag);
  set_field(dispreg::SD1_MAIN_CNTL, 11, 1, lines->PassOn);
  return kDone;
}

// Samples the current position and line once, so the flag holds for the moment of the call. Field
// 2 bounds are turned into field lines first because the line is compared with both fields'
// bounds, and the bounds themselves count as outside.
int Disp_UpdateVbiWindowFlag(uint32_t is_525, uint32_t display) {
  if (display != HWL_DISPLAY_1) return kRefused;
  const uint32_t position = get_field(0x1C14, 0, 12);
  const uint32_t line = get_field(0x1C18, 0, 10);
  const uint32_t f1_first = get_field(0x1C80, 0, 10), f1_last = get_field(0x1C80, 16, 10);
  const int32_t f2_first = static_cast<int32_t>(Disp_VbiField2ToFieldLine(is_525, get_field(0x1C84, 0, 10)));
  const int32_t f2_last = static_cast<int32_t>(Disp_VbiField2ToFieldLine(is_525, get_field(0x1C84, 16, 10)));
  const uint32_t h_low = get_field(0x1C7C, 0, 12), h_high = get_field(0x1C7C, 16, 12);
  const int32_t l = static_cast<int32_t>(line);
  const bool inside =
      line > f1_first && line < f1_last && l > f2_first && l < f2_last && position > h_low && position < h_high;
  set_field(0x1C1C, 19, 1, inside ? 1 : 0);
  return kDone;
}

int Disp_ProgramVbiPassWindow(uint32_t mode, uint32_t display, uint32_t f1_first, uint32_t f1_last, uint32_t f2_first,
                              uint32_t f2_last) {
  if (display != HWL_DISPLAY_1 || (!is525(mode) && !is625(mode))) return kRefused;
  set_field(0x1C80, 0, 10, f1_first);
  set_field(0x1C80, 16, 10, f1_last);
  set_field(0x1C84, 0, 10, f2_first);
  set_field(0x1C84, 16, 10, f2_last);
  // The flag is worked out from the bounds read back from the registers, so they have to be
  // written before this call.
  Disp_UpdateVbiWindowFlag(is525(mode) ? 1 : 0, display);
  return kWindowOpen;
}

int Disp_ReadVbiPassWindow(uint32_t mode, uint32_t display, uint32_t* f1_first, uint32_t* f1_last, uint32_t* f2_first,
                           uint32_t* f2_last, uint32_t selector) {
  if (display != HWL_DISPLAY_1 || (!is525(mode) && !is625(mode))) return kRefused;
  *f1_first = get_field(0x1C80, 0, 10);
  *f1_last = get_field(0x1C80, 16, 10);
  *f2_first = get_field(0x1C84, 0, 10);
  *f2_last = get_field(0x1C84, 16, 10);
  // Selector 1 returns the field 2 lines as programmed; other selectors get them as field lines,
  // 272 as 9 in a 525-line mode.
  if (selector != 1) {
    const uint32_t n = is525(mode) ? 1 : 0;
    *f2_first = Disp_VbiField2ToFieldLine(n, *f2_first);
    *f2_last = Disp_VbiField2ToFieldLine(n, *f2_last);
  }
  return kDone;
}

int Disp_StartVbiPassThrough(uint32_t display) {
  if (display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) return kRefused;
  set_field(display == HWL_DISPLAY_0 ? dispreg::SD0_MAIN_CNTL : dispreg::SD1_MAIN_CNTL, 11, 1, 1);
  return kDone;
}

// Stopping also turns the line buffer off, while starting does not turn it back on.
int Disp_StopVbiPassThrough(uint32_t display) {
  if (display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) return kRefused;
  set_field(display == HWL_DISPLAY_0 ? dispreg::SD0_MAIN_CNTL : dispreg::SD1_MAIN_CNTL, 11, 1, 0);
  set_field(LineBufferBase(display) + 0x68, 2, 1, 0);
  return kDone;
}

int Disp_SetVbiLineBufferMode(uint32_t display, const uint32_t* record) {
  if ((display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) || !record) return kRefused;
  // The second display's mode word sits at index 21, so its record must hold at least 22 words.
  set_field(LineBufferBase(display) + 0x68, 0, 2, record[display == HWL_DISPLAY_0 ? 0 : 21]);
  return kDone;
}

// Refusal is -1 here, because 1 is a possible value of the two-bit mode.
int Disp_GetVbiLineBufferMode(uint32_t display) {
  if (display != HWL_DISPLAY_0 && display != HWL_DISPLAY_1) return -1;
  return static_cast<int>(get_field(LineBufferBase(display) + 0x68, 0, 2));
}
