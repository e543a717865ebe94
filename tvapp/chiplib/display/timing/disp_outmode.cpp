// Output-mode programming: one routine per mode kind (TV encoder, analogue
// HD, PS2, the digital 656 port and the panel/DVI output) sets the pixel
// clock, builds the mode's timing record, programs the display's CRTC and
// the kind's output stage, and leaves the resulting output format, pixel
// ratio and DTO preset in the display's state.
//
// Every routine sets the pixel PLL before it takes the display mutex (the
// PLL routine takes it itself) and releases the mutex on every way out.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

using namespace dispreg;
using namespace dispio;

namespace {

// Takes a mode index, not a mode word: the index is first looked up in the mode table, and the
// kind is read from the word found there.
uint32_t kind_of(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }
// The rate is a whole number in bits 24 to 29 of the mode word. Callers compare it with 50, 59 and
// 60, where 59 stands for the 59.94 Hz modes.
uint32_t rate_of(uint32_t mode) { return (DispModeWord(mode) >> 24) & 0x3F; }
bool strap(uint32_t chip, uint32_t descriptor) {
  return VyrCore_TestStrapField(static_cast<int>(chip), descriptor) != 0;
}

// The chips that carry the digital (656 and panel) outputs.
bool digital_output_chip(uint32_t device_word) {
  return device_word == 0x1486A || device_word == 0x1486B || device_word == 0x2486A || device_word == 0x2486B ||
         is_m4(device_word);
}

void clear_timing(DispTiming* t) { std::memset(t, 0, sizeof *t); }

// Display 2 open in a 625-line mode.
bool display2_on_625_lines(DispInstance* instance) {
  const DispState* other = Disp_GetDisplayState(instance, 2);
  // A display that is not open counts as not running 625 lines, whatever mode index its state
  // still holds.
  if (!other || other->open_count <= 0) return false;
  const uint32_t kind = kind_of(other->mode_index);
  return kind == kDispKindPal || kind == kDispKindPalB;
}

// The multiplexer of DAC channels 4 to 6 from the display's own source word.
void route_encoder_outputs(const DispState* st) { Disp_SetDacMux(st->chip, 0x70, st->output_config[0], 0x70, 0); }

// ---- The 656 port's modes ---------------------------------------------------------------------

struct PortRow {
  uint32_t timing_id;
  // Becomes the state's pixel_doubling and is passed to the timing lookup. Mode 32 has 1 here, so
  // its 858 pixels a line are programmed as a total of 1715, which is 2 x 858 - 1.
  uint32_t double_clock;
  uint32_t dto_preset;
  uint32_t pattern, control;
  // Defaults for control bits 6 and 7; a request can replace them.
  uint32_t bit6, bit7;
  // In Hz, as Disp_SetPixelPll takes it. The PLL request is for twice this value: 162000000 asks
  // for 324000000.
  uint32_t pixel_clock;
};

// The row of a 656 mode; false for a mode without one.
bool port_row(uint32_t mode, PortRow* r) {
  // Modes 26 and 27 share a row, as do 35 and 37; within each pair the line count alone decides
  // the timing. The other rows ignore it.
  const bool lines720 = DispModeLinesOf(DispModeWord(mode)) == 720;
  switch (mode) {
    case 24: *r = {0xA081, 0, 4, 2016, 11, 0, 0, 148648500}; return true;
    case 25: *r = {0xA080, 1, 16, 1008, 6, 0, 0, 162162000}; return true;
    case 26:
    case 27: *r = {lines720 ? 0x12200u : 0x12281u, 1, 0, 6, 4, 1, 1, 148500000}; return true;
    case 29: *r = {0xA0C9, 0, 4, 2016, 11, 0, 0, 148500000}; return true;
    case 32: *r = {0x120C8, 1, 16, 1008, 6, 0, 0, 162000000}; return true;
    case 35:
    case 37: *r = {lines720 ? 0x12248u : 0x122C9u, 1, 0, 6, 4, 1, 0, 148351600}; return true;
    case 120: *r = {0xA0C9, 0, 19, 504, 12, 1, 0, 162000000}; return true;
    case 121: *r = {0xA081, 0, 19, 504, 12, 1, 0, 162162000}; return true;
    // The zero clock and preset are only placeholders. Disp_SetMode656 must fill them from the
    // caller's request before the PLL is set.
    case 141:
    case 142: *r = {0x126C8, 1, 0, 0, 0, 0, 0, 0}; return true;
    default: return false;
  }
}

// Modes whose port clock runs at twice the CRTC's pixel rate.
bool doubled_port_mode(uint32_t mode) { return mode == 24 || mode == 29 || mode == 120 || mode == 121; }

// ---- The panel output's formats ---------------------------------------------------------------

enum class DividerPath { kNormal, kByte, kDto };

// The board straps a panel output format needs and its divider path: 0,
// or the refusal (0x9000003, or the pin selection's result). Formats
// without a row become 2.
int panel_format(DispState* st, DividerPath* path) {
  const uint32_t chip = st->chip;
  auto all_off = [chip](uint32_t first, uint32_t last) {
    // The strap number sits in bits 16 and up, so a step of 0x10000 moves to the next strap.
    // 0x11000101 to 0x11040101 tests five straps, both ends included.
    for (uint32_t d = first; d <= last; d += 0x10000) {
      if (strap(chip, d)) return false;
    }
    return true;
  };
  bool ok = true;
  *path = DividerPath::kNormal;
  switch (st->output_format) {
    case 2:
    case 8192: ok = strap(chip, 0x11000101) && !strap(chip, 0x11010101) && !strap(chip, 0x11090101); break;
    case 4096:
    case 40960:
    case 0x10000:
      ok = all_off(0x11000101, 0x11040101);
      *path = DividerPath::kDto;
      break;
    case 0x4000:
    case 0x8000: ok = !strap(chip, 0x11000101) && strap(chip, 0x11010101) && !strap(chip, 0x11090101); break;
    case 0x20000:
    case 0x40000:
    case 0x80000:
    case 0x100000:
      ok = strap(chip, 0x13070101) && !strap(chip, 0x13090101) && all_off(0x11000101, 0x11040101) &&
           !strap(chip, 0x11080101) && !strap(chip, 0x11090101);
      *path = DividerPath::kByte;
      break;
    case 0x200000:
    case 0x400000: {
      // A failed pin selection is handed back unchanged, so callers can see results other than
      // HWL_DISP_ERROR_NO_OUTPUT from here.
      const int r = VyrCore_PinSelect(static_cast<int>(chip), 37);
      if (r != 0) return r;
      ok = strap(chip, 0x12010101);
      *path = DividerPath::kDto;
      break;
    }
    case 0x800000:
    case 0x1000000: ok = strap(chip, 0x11010101); break;
    // A display coming from another output kind, for example with format 8 after an HD mode, lands
    // here. It becomes format 2 on the normal divider path, and ok is still true because no strap
    // is read. The caller must therefore read output_format again after this call.
    default: st->output_format = 2; break;
  }
  return ok ? HWL_OK : HWL_DISP_ERROR_NO_OUTPUT;
}

bool one_of(uint32_t v, std::initializer_list<uint32_t> values) {
  for (uint32_t x : values) {
    if (v == x) return true;
  }
  return false;
}

}  // namespace

// ---- The digital (656) output -------------------------------------------------------------------

void Disp_LoadDigitalOutput(DispTiming* t) {
  // Only the fields assigned below are replaced. Bit5, Bits9to11, Bits12to14, Delay and Bit15 are
  // set by Disp_SetMode656 directly in t->digital and must survive this call, so the block is not
  // cleared here.
  DispDigitalOutput& d = t->digital;
  uint32_t line = t->CrtcVEnd;
  // An interlaced start line goes down to the next lower even number: 563 becomes 562, and 562
  // becomes 560. CrtcVEnd must be at least 1 here, because 0 would wrap around as an unsigned
  // value.
  if (t->CrtcInterlace) line -= (line & 1) ? 1 : 2;
  d.StartLine = line;
  d.StartPixel = t->CrtcHEnd;
  d.Interlace = t->CrtcInterlace;
  d.Enable = t->Ccir656Enable;
  d.ClockPattern = t->ClockPattern;
  d.PatternControl = t->PatternControl;
  d.PatternOption = t->PatternOption;
  d.Bit3 = t->DigitalBit3;
  d.CrtcSelect = t->CrtcSelect;
  d.Bit6 = t->DigitalBit6;
  d.Bit7 = t->DigitalBit7;
}

// Needs t->digital already filled by Disp_LoadDigitalOutput, since the control and position
// registers are written from that block. The start registers come from the CRTC fields of the
// timing itself, so those must be derived first as well.
void Disp_ProgramDigitalOutput(const DispTiming* t) {
  constexpr uint32_t chip = 0;
  const DispDigitalOutput& d = t->digital;
  Disp_RegisterAccessBegin();
  // Bits 0, 2 and 31 keep what the register holds. Bit 2 matters most: Disp_SetMode656 sets it for
  // output format 1024 before this runs, and it would be lost if the word were built from the
  // block alone.
  const uint32_t keep = rd(chip, kDigitalOutputControl) & (bit(0) | bit(2) | bit(31));
  // The two-bit generator number is split: its low bit goes to bit 4 and its high bit to bit 8.
  // Generator 2 therefore clears bit 4 and sets bit 8.
  wr(chip, kDigitalOutputControl,
     keep | put(d.Enable, 1, 1) | put(d.Bit3, 3, 1) | put(d.CrtcSelect, 4, 1) | put(d.Bit5, 5, 1) | put(d.Bit6, 6, 1) |
         put(d.Bit7, 7, 1) | put(d.CrtcSelect >> 1, 8, 1) | put(d.Bits9to11, 9, 3) | put(d.Bits12to14, 12, 3) |
         put(d.PatternOption, 15, 1) | put(d.PatternControl, 16, 4) | put(d.ClockPattern, 20, 11));
  rmw(chip, kFp2Position, mask(0, 14) | mask(16, 11) | bit(29),
      put(d.StartPixel, 0, 14) | put(d.StartLine, 16, 11) | put(d.Interlace, 29, 1));

  // The start registers of the generator that drives the port.
  static constexpr uint32_t kStart[4][2] = {
      {CRTC0_RESYNC_DELAY_CNTL, CRTC0_BACKEND_INIT_CNTL},
      {CRTC1_RESYNC_DELAY_CNTL, CRTC1_BACKEND_INIT_CNTL},
      {0x18E8, 0x18EC},
      {0x189C, 0x18A0},
  };
  // The mask keeps the index inside the four rows. Disp_SetMode656 uses rows 0 and 1, for displays
  // 1 and 2.
  const uint32_t* start = kStart[d.CrtcSelect & 3];
  write_field(chip, start[0], 0, 14, 100);
  const bool interlaced = t->CrtcInterlace != 0;
  const uint32_t h = interlaced ? t->CrtcHStart : t->CrtcHEnd - 10;
  const uint32_t v = interlaced ? t->CrtcVEnd : t->CrtcVStart - 1;
  rmw(chip, start[1], mask(0, 14) | mask(16, 11) | bit(29) | bit(31),
      put(h, 0, 14) | put(v, 16, 11) | bit(29, interlaced) | bit(31));

  const uint32_t device = VyrCore_GetDeviceId(0);
  // On these two devices the options register is left untouched, so Delay and Bit15 have no effect
  // there.
  if (device != 0x24865 && device != 0x14865) {
    rmw(chip, kDigitalOutputOptions, mask(12, 3) | bit(15), put(d.Delay, 12, 3) | put(d.Bit15, 15, 1));
  }
  Disp_RegisterAccessEnd();
}

// Changes the timing and the register together. The copy in t->digital.Enable stays as it was, and
// Disp_ProgramDigitalOutput writes that copy, so Disp_LoadDigitalOutput has to run again before
// the block is programmed anew.
void Disp_DigitalOutputOn(DispTiming* t) {
  t->Ccir656Enable = 1;
  set_bits(0, kDigitalOutputControl, bit(1));
}

void Disp_DigitalOutputOff(DispTiming* t) {
  t->Ccir656Enable = 0;
  clear_bits(0, kDigitalOutputControl, bit(1));
}

uint32_t Disp_GetDigitalOutputStatus(DispDigitalStatus* status) {
  const uint32_t v = rd(0, kDigitalOutputControl);
  const uint32_t pattern = get(v, 20, 11);
  // Ccir656Mode is bit 2, which Disp_SetMode656 sets for output format 1024 and clears otherwise
  // when it programs the clocks. The status pointer may be null; the pattern is returned in either
  // case.
  if (status) *status = {get(v, 1, 1), get(v, 2, 1), pattern};
  return pattern;
}

void DispDigitalCntl(FILE* stream, const DispDigitalStatus* status) {
  if (!stream || !status) return;
  std::fprintf(stream, "DispDigitalCntl: Ccir656En:%ld, Ccir656Mode:%ld, DigClkPattern:%ld\n",
               static_cast<long>(status->Ccir656En), static_cast<long>(status->Ccir656Mode),
               static_cast<long>(status->DigClkPattern));
}

int Disp_PrepareModeChange(DispInstance*) { return HWL_OK; }
int Disp_DualViewHelper(DispInstance*) { return HWL_ERROR_NOT_SUPPORTED; }

// The pixel_doubling argument is the caller's request and is separate from st->pixel_doubling,
// which follows the mode's row. With program_clocks 0 the PLL, the port's post divider and the
// output format with its strap checks are all left alone, and only the timing and the port are
// programmed again.
int Disp_SetMode656(DispInstance* instance, uint32_t mode, uint32_t pixel_doubling, uint32_t program_clocks,
                    DispModeRequest* request) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t display = st->display;
  const bool caller_timed = mode == 141 || mode == 142;
  // Modes 141 and 142 take their clock, preset and timing from the request, so they cannot run
  // without one.
  if (kind_of(mode) != kDispKind656 || (caller_timed && !request)) return HWL_DISP_ERROR_NOT_IN_MODE;
  // Must come before the other display is looked up: 3 - display swaps 1 and 2 and means nothing
  // for other numbers.
  if (display != 1 && display != 2) return HWL_ERROR_INVALID_NAME;
  const DispState* other = Disp_GetDisplayState(instance, 3 - display);
  // There is one port, so whichever display already has a 656 mode keeps it, and the second one is
  // refused before any clock changes.
  if (other && kind_of(other->mode_index) == kDispKind656) return HWL_DISP_ERROR_SHARED_OUTPUT;
  st->pixel_doubling = 0;

  PortRow row;
  if (!port_row(mode, &row)) return HWL_DISP_ERROR_NOT_IN_MODE;
  if ((mode == 120 || mode == 121) && !is_m4(st->device_word)) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (caller_timed && !is_m4(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (caller_timed) {
    // The request's words 15 and 16 replace the zeros of the row. They have to be in place before
    // the preset is copied to the timing and the clock goes to the PLL.
    row.dto_preset = request->timing_656[16];
    row.pixel_clock = request->timing_656[15];
  }
  st->pixel_doubling = row.double_clock;

  DispTiming t;
  clear_timing(&t);
  t.TimingId = row.timing_id;
  t.DtoPreset = static_cast<uint8_t>(row.dto_preset);
  t.ClockPattern = row.pattern;
  t.PatternControl = row.control;
  t.DigitalBit6 = row.bit6;
  t.DigitalBit7 = row.bit7;
  t.digital.Delay = 7;
  t.digital.Bit15 = 0;
  // Zero means "keep the row's value" for words 0 and 3, but for words 1 and 2 that value is 2. A
  // request left all zero therefore forces bits 6 and 7 off, even in mode 26, whose row sets both.
  if (request) {
    const uint32_t* w = request->timing_656;
    if (w[0]) {
      // Word 0 is laid out like the control register, with the pattern in bits 20 to 30 and the
      // option in bit 15.
      t.ClockPattern = get(w[0], 20, 11);
      t.PatternOption = get(w[0], 15, 1);
    }
    if (w[1] != 2) t.DigitalBit6 = w[1] & 1;
    if (w[2] != 2) t.DigitalBit7 = w[2] & 1;
    if (w[3]) t.PatternControl = w[3];
  }
  t.digital.Bit5 = 1;
  t.digital.Bits9to11 = 1;
  // The row's own double clocking is dropped when the caller asks for doubling. The bits set just
  // above then stay only in modes 24, 29, 120 and 121, whose port already runs at twice the pixel
  // rate.
  if (pixel_doubling) {
    st->pixel_doubling = 0;
    const uint32_t keep = doubled_port_mode(mode) ? 1 : 0;
    t.digital.Bit5 = keep;
    t.digital.Bits9to11 = keep;
  }
  t.digital.Bits12to14 = 0;

  // The guard starts without the mutex, because Disp_SetPixelPll takes it itself. Once taken
  // below, it is released on every return.
  DispMutexGuard lock(instance, DispMutexGuard::kLater);
  if (program_clocks) {
    const int r = Disp_SetPixelPll(instance, row.pixel_clock);
    if (r != HWL_OK) return r;
    uint32_t divider = 0;
    // Selector 0 is the post divider of display 1's PLL and selector 1 that of display 2's.
    VyrCore_PllGetPostDivider(static_cast<int>(chip), display == 2 ? 1 : 0, &divider);
    // Halving the divider doubles the port clock: with a display divider of 12 the port gets 6.
    // Modes 120 and 121 keep the full divider, and so does a caller-timed mode whose request has 1
    // in word 17.
    bool halve = mode != 120 && mode != 121;
    if (caller_timed) {
      st->post_divider_word = request->timing_656[17];
      if (st->post_divider_word == 1) halve = false;
    }
    VyrCore_PllSetPostDivider(static_cast<int>(chip), 40, halve ? divider / 2 : divider);
    Ovl_ClearPixelDoubling(instance->context);
    if (!digital_output_chip(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
    lock.take();
    clear_bits(chip, kDigitalOutputControl, bit(2));
    if (st->output_format == 4) {
      // Format 4 needs strap 0x11030101 on and the other three off.
      if (strap(chip, 0x11010101) || strap(chip, 0x11020101) || strap(chip, 0x11040101) || !strap(chip, 0x11030101))
        return HWL_DISP_ERROR_NO_OUTPUT;
    } else if (st->output_format == 1024) {
      // Format 1024 accepts strap 0x11030101 or 0x11040101, but exactly one of them: equal
      // readings, both on or both off, are refused.
      if (strap(chip, 0x11010101) || strap(chip, 0x11020101) || strap(chip, 0x11040101) == strap(chip, 0x11030101))
        return HWL_DISP_ERROR_NO_OUTPUT;
      set_bits(chip, kDigitalOutputControl, bit(2));
      clear_bits(chip, kDigitalPortMisc, bit(4));
    } else {
      // Any other earlier format becomes 4, without a strap check.
      st->output_format = 4;
    }
  }

  lock.take();
  Disp_LookupVclkDto(&t);
  st->dto_preset = t.DtoPreset;
  Disp_LookupDigitalTiming(&t, request ? request->timing_656 : nullptr, st->pixel_doubling);
  t.PixelRatio = pixel_doubling ? 2.0f : 1.0f;
  Disp_DeriveCrtcWords(&t);
  shared_pll_rmw(chip, PCLK_SELECT, bit(12) | bit(15) | mask(8, 2), put(display - 1, 8, 2));
  // The generator that drives the port is chosen before the block is
  // loaded, so that the block carries it.
  t.CrtcSelect = display - 1;
  // Has to be set before the load below, which copies it into the block's Enable. Otherwise the
  // control word would be written with the port off.
  t.Ccir656Enable = 1;
  Disp_LoadDigitalOutput(&t);
  t.OutputType = 3;
  t.LineMode = 1;
  // Mode 24 with the caller's doubling gives 2 x 2 = 4. Mode 32 gives 2 either way: 1 x 2 from its
  // own double clock, or 2 x 1 when the caller's doubling has cleared it.
  st->encoder_scale = t.PixelRatio * (doubled_port_mode(mode) || st->pixel_doubling ? 2.0f : 1.0f);
  if (display == 1) {
    Disp_ProgramCrtc0(st->device_word, &t);
  } else {
    Disp_ProgramCrtc1(st->device_word, &t);
  }
  Disp_ProgramDigitalOutput(&t);
  // The CRTC is switched on last, once its timing and the port are in place. Bit 16 runs CRTC0 and
  // bit 20 runs CRTC1.
  Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, display == 1 ? bit(16) : bit(20));
  return HWL_OK;
}

int Disp_SetMode656Default(DispInstance* instance, uint32_t mode, DispModeRequest* request) {
  return Disp_SetMode656(instance, mode, 0, 1, request);
}

// ---- The panel / DVI output ----------------------------------------------------------------------

int Disp_SetModeDvi(DispInstance* instance, uint32_t mode, uint32_t pixel_doubling, uint32_t program_clocks,
                    DispModeRequest* request) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  if (kind_of(mode) != kDispKindDvi || st->display != 1) return HWL_DISP_ERROR_NOT_IN_MODE;
  // Reset before the clock lookup, so that the value used for the timing and the scale further
  // down comes from this mode and not from the previous one.
  st->pixel_doubling = 0;
  DispPanelClocks clocks = {};
  int r = Disp_LookupPanelClocks(instance, mode, &clocks, request);
  if (r != HWL_OK) return r;
  // A caller's timing whose pixel clock is below 2 Hz has no output clock
  // to divide by.
  if (clocks.OutClock1 == 0 || clocks.OutClock2 == 0) return HWL_DISP_ERROR_NOT_IN_MODE;

  DispTiming t;
  clear_timing(&t);
  t.TimingId = clocks.TimingId;
  if (pixel_doubling) {
    t.DtoPreset = 16;
    rmw(chip, kDviOutputControl, mask(0, 7), bit(0) | put(1, 1, 3) | put(1, 4, 3));
  } else {
    t.DtoPreset = static_cast<uint8_t>(clocks.DtoPreset);
    rmw(chip, kDviOutputControl, mask(0, 7), bit(14) | bit(15));
    if (mode == 110 || mode == 111) rmw(chip, kDviOutputControl, mask(0, 7), bit(0) | put(1, 1, 3) | bit(14) | bit(15));
  }

  DispMutexGuard lock(instance, DispMutexGuard::kLater);
  if (program_clocks) {
    r = Disp_SetPixelPll(instance, clocks.PllFrequency);
    if (r != HWL_OK) return r;
    Ovl_ClearPixelDoubling(instance->context);
    if (!digital_output_chip(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
    lock.take();
    DividerPath path;
    // May rewrite st->output_format, so every test of the format below has to follow this call.
    r = panel_format(st, &path);
    if (r != HWL_OK) return r;
    uint32_t p = 0;
    VyrCore_PllGetPostDivider(0, 0, &p);
    // The product needs 64 bits: at 148500000 Hz a post divider of 29 already exceeds 32 bits. The
    // divisions below are defined because zero output clocks were refused earlier.
    const uint64_t fp = static_cast<uint64_t>(clocks.PllFrequency) * p;
    uint64_t divider39, divider38;
    // Worked for the normal path: 72 MHz with a post divider of 4 gives 288000000. With both
    // output clocks at 36 MHz, divider 39 becomes 8 and divider 38, whose clock is doubled first,
    // becomes 4. The DTO path does not double OutClock1, and the byte path ignores the product and
    // uses twice the looked-up divider for both.
    if (path == DividerPath::kDto) {
      divider39 = fp / clocks.OutClock2;
      divider38 = fp / clocks.OutClock1;
    } else if (path == DividerPath::kByte) {
      divider39 = divider38 = 2 * static_cast<uint64_t>(clocks.Divider);
    } else {
      divider39 = fp / clocks.OutClock2;
      divider38 = fp / (2 * static_cast<uint64_t>(clocks.OutClock1));
    }
    VyrCore_PllSetPostDivider(0, 39, static_cast<uint32_t>(divider39));
    VyrCore_PllSetPostDivider(0, 38, static_cast<uint32_t>(divider38));
    if (path == DividerPath::kDto) {
      set_bits(chip, FP2_GEN_CNTL, bit(27));
      if (st->output_format == 0x10000) set_bits(chip, kDviOutputControl, bit(7));
      clear_bits(chip, kDviOutputControl, bit(7));
    } else {
      // Bit 27 belongs to the DTO path alone, so it is removed when an earlier format may have
      // left it set.
      clear_bits(chip, FP2_GEN_CNTL, bit(27));
    }
    lock.release();
  }

  lock.take();
  t.Device = st->device_word;
  t.Chip = chip;
  Disp_LookupVclkDto(&t);
  st->dto_preset = t.DtoPreset;
  Disp_LookupPanelTiming(&t, request ? request->timing_dvi : nullptr, st->pixel_doubling);
  t.PixelRatio = pixel_doubling ? 2.0f : 1.0f;
  Disp_DeriveCrtcWords(&t);
  t.fp2.PanelFlags = st->panel_flags;
  Disp_SetupFp2Words(&t);
  Disp_ProgramFp2(&t);

  const uint32_t format = st->output_format;
  t.LineMode = one_of(format, {8192, 0x8000, 40960, 0x10000, 0x40000, 0x100000, 0x200000, 0x1000000}) ? 1 : 4;
  // Of the formats panel_format accepts, those missing from this list, such as 0x4000, 0x8000 and
  // 0x200000, get bit 22 set.
  const bool plain_depth = one_of(format, {2, 4096, 8192, 40960, 0x10000, 0x20000, 0x40000, 0x80000, 0x100000});
  rmw(chip, kDviOutputControl, bit(22), bit(22, !plain_depth));
  t.OutputType = 2;
  const bool doubled = one_of(mode, {14, 16, 108, 110, 111}) || st->pixel_doubling;
  st->encoder_scale = t.PixelRatio * (doubled ? 2.0f : 1.0f);

  Disp_ProgramCrtc0(st->device_word, &t);
  wr(chip, kOutputEnable, 0);
  wr(chip, kOutputLevel1, st->output_level[0]);
  Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(16));
  return HWL_OK;
}

int Disp_SetModeDviDefault(DispInstance* instance, uint32_t mode, DispModeRequest* request) {
  return Disp_SetModeDvi(instance, mode, 0, 1, request);
}

// ---- The analogue HD component output -------------------------------------------------------------

int Disp_SetModeHd(DispInstance* instance, uint32_t mode) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  if (kind_of(mode) != kDispKindHd || st->display != 1) return HWL_DISP_ERROR_NOT_IN_MODE;
  // These are DAC full-scale codes: 0 is 1400 mV and 1 is 1320 mV. A 625-line mode on display 2
  // decides the code for display 1's output too.
  const uint32_t select = display2_on_625_lines(instance) ? 0 : 1;

  DispTiming t;
  clear_timing(&t);
  uint32_t skew = 7;
  switch (mode) {
    case 38:
    case 39:
      t.TimingId = 0x81;
      skew = 25;
      // Modes 38 to 41 pass on the format the display had before this change, so it must be read
      // before output_format is set to 8 at the end.
      t.OutputType = st->output_format;
      break;
    case 40:
    case 41:
      t.TimingId = 0x80;
      skew = 13;
      t.OutputType = st->output_format;
      break;
    case 43: t.TimingId = 0x89; break;
    case 44: t.TimingId = 0x88; break;
    case 45: t.TimingId = 0x7C8; break;
    case 46:
    case 48: t.TimingId = 0x200; break;
    case 47: t.TimingId = 0x208; break;
    case 49:
    case 51: t.TimingId = 0x281; break;
    case 50: t.TimingId = 0x289; break;
    case 128:
    case 130: t.TimingId = 0x280; break;
    case 129: t.TimingId = 0x288; break;
    default: return HWL_DISP_ERROR_NOT_IN_MODE;
  }
  const uint32_t bit25 = mode >= 45 ? 1 : 0;
  t.DtoPreset = 0;

  // The 720-wide timings give 59.94 Hz at 148.5 MHz, so true 60 Hz needs 1.001 times that,
  // 148648500. The wider timings give 60 Hz at 148.5 MHz, so 59.94 Hz needs the clock lowered to
  // about 148.35 MHz. Mode 45 has a clock of its own.
  const bool width720 = DispModeWidthOf(DispModeWord(mode)) == 720;
  uint32_t clock;
  if (width720) {
    clock = rate_of(mode) == 60 ? 148648500 : 148500000;
  } else if (rate_of(mode) == 59) {
    clock = mode == 45 ? 148219632 : 148351600;
  } else {
    clock = 148500000;
  }
  const int r = Disp_SetPixelPll(instance, clock);
  if (r != HWL_OK) return r;

  DispMutexGuard lock(instance);
  wr(chip, FP2_GEN_CNTL, 0);
  Disp_LookupVclkDto(&t);
  Disp_LookupCrtcTiming(&t);
  Disp_ProgramCrtc0(st->device_word, &t);
  Disp_ProgramOutputWindow(st->device_word, &t);

  DispDacLevels levels = {};
  levels.SignalKind = width720 && digital_output_chip(st->device_word) ? 5 : 2;
  levels.TimingId = t.TimingId;
  levels.SkewClocks = skew;
  levels.DacBit25 = bit25;
  // PixelRatio is zero after clear_timing and is filled by the lookups above, so it can only be
  // copied after them. A 720p mode gives 2.0.
  st->encoder_scale = t.PixelRatio;
  levels.FullScale = st->full_scale_on ? st->full_scale : select;
  Disp_ComputeDacLevels(&levels);
  Disp_DacLevelsToCodes(&levels);
  Disp_ProgramDac0Levels(&levels);
  Disp_SetDacStandard(chip, st->dac_source, select, st->dac_settings);
  // Disp_SetModeTvEncoder sets this bit when display 1 runs on TV encoder 0, so it has to come off
  // when the CRTC drives the output directly.
  shared_rmw(chip, DAC_MUX_OUT_CNTL, bit(29), 0);
  st->output_format = 8;
  return HWL_OK;
}

// ---- The TV encoders ---------------------------------------------------------------------------

int Disp_SetModeTvEncoder(DispInstance* instance, uint32_t mode) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t word = DispModeWord(mode);
  const uint32_t kind = DispModeKindOf(word);
  uint32_t format;
  if (kind == kDispKindNtsc) {
    format = 48;
  } else if (kind == kDispKindPal || kind == kDispKindPalB) {
    format = 16;
  } else {
    // Modes of other kinds get through only when 720 pixels wide. The chain of mode numbers below
    // still has to know them.
    if (DispModeWidthOf(word) != 720) return HWL_DISP_ERROR_NOT_IN_MODE;
    format = 8;
  }

  DispTiming t;
  clear_timing(&t);
  // select is the DAC full-scale code, 1 unless a branch lowers it to 0, as the 625-line modes
  // from 58 to 77 and the two 162 MHz modes do.
  uint32_t code, select = 1;
  bool copy_format = false;
  if ((mode >= 38 && mode <= 41) || (mode >= 112 && mode <= 115)) {
    code = DispModeInterlaced(word) ? kDispTv525Component : kDispTv525Progressive;
    copy_format = true;
  } else if (mode == 43 || mode == 44) {
    code = mode == 43 ? kDispTv625Component : kDispTv625Progressive;
    copy_format = true;
  } else if (mode == 54 || mode == 144) {
    code = kDispTv525;
  } else if (mode == 56) {
    code = kDispTv525J;
  } else if ((mode >= 58 && mode <= 65) || mode == 67) {
    code = kDispTv625;
    select = 0;
  } else if (mode >= 70 && mode <= 77) {
    code = kDispTv625Fm;
    select = 0;
  } else if (mode == 99 || mode == 100) {
    code = mode == 99 ? kDispTv525SecondClock : kDispTv525ProgressiveSecondClock;
    select = 0;
    copy_format = true;
  } else {
    // Reached by modes whose kind fits but which have no encoder image, such as 55. The refusal
    // comes before the PLL is touched.
    return HWL_ERROR_NOT_IN_THIS_MODE;
  }
  if (copy_format) t.OutputFormat = st->output_format;

  uint32_t clock = mode == 99 || mode == 100 ? 162000000 : rate_of(mode) == 60 ? 148648500 : 148500000;
  // Mode 144 uses the same encoder code as mode 54 and differs in this clock. It also stays on TV
  // encoder 0 on display 1, because the branch for encoder 1 tests for NTSC_M only.
  if (mode == 144) clock = 200000000;
  const int r = Disp_SetPixelPll(instance, clock);
  if (r != HWL_OK) return r;

  DispMutexGuard lock(instance);
  // CRTC1 is stopped before the new timing is built. The paths that use it, NTSC_M on display 1
  // and every mode on display 2, start it again at their end.
  Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, bit(20), 0);
  t.PixelRatio = 1.0f;
  t.TimingId = code;
  Disp_ComputeTvEncoderImage(&t);
  uint32_t* image = t.encoder.word;
  // The three groups of overrides are independent. They must be applied after the image is
  // computed, which would otherwise overwrite them, and before an encoder is programmed from it.
  if (st->encoder_override_on[0]) {
    image[116] = st->encoder_gains[0];
    image[118] = st->encoder_gains[1];
    image[119] = st->encoder_gains[2];
  }
  if (st->encoder_override_on[1]) {
    image[195] = st->encoder_subcarrier[0];
    image[196] = st->encoder_subcarrier[1];
  }
  if (st->encoder_override_on[2]) {
    image[120] = st->encoder_levels[0];
    image[121] = st->encoder_levels[1];
    image[123] = st->encoder_levels[2];
  }
  Disp_LookupVclkDto(&t);
  t.OutputType = 0;
  Disp_DeriveCrtcWords(&t);
  // Encoder clocks per pixel over a 720-pixel line. For NTSC_M the active part runs from 403 to
  // 2658, so 2256 / 720 gives about 3.13.
  st->encoder_scale = static_cast<float>(t.HActiveEnd - t.HActiveStart + 1) / 720.0f;

  DispDacLevels levels = {};
  levels.SignalKind = 5;
  levels.TimingId = t.TimingId;
  levels.FullScale = select;
  Disp_ComputeDacLevels(&levels);
  Disp_DacLevelsToCodes(&levels);
  levels.SkewClocks = 7;
  // The level codes are already computed for the mode's own full scale, so an override here
  // changes only the full-scale setting that goes to the DAC.
  if (st->full_scale_on) levels.FullScale = st->full_scale;

  const uint32_t device = st->device_word;
  if (st->display == 1) {
    const uint32_t standard = display2_on_625_lines(instance) ? 0 : 1;
    if (mode == HWL_VIDEO_FMT_NTSC_M) {
      // Display 1's 525-line output runs on TV encoder 1, with both CRTCs.
      image[16] -= 5;
      image[134] = 0;
      Disp_ProgramDac0Levels(&levels);
      Disp_SetDacStandard(chip, st->dac_source, standard, st->dac_settings);
      Disp_ProgramTvEncoder1(device, &t.encoder);
      route_encoder_outputs(st);
      clear_bits(chip, SD1_MAIN_CNTL, bit(0));
      Disp_ProgramCrtc1(device, &t);
      Disp_ProgramCrtc0(device, &t);
      // These constants are written after both CRTC routines, so that they are the values left in
      // the registers.
      wr(chip, CRTC0_BACKEND_INIT_CNTL, 0xA209000A);
      wr(chip, CRTC1_BACKEND_INIT_CNTL, 571017830);
      wr(chip, DTO1_VCLK_DENOMIN, 0x81000000);
      wr(chip, DTO1_VCLK_INC, 0x80000000);
      wr(chip, DTO1_VCLK_INC_CORR, 0x80000000);
      clear_bits(chip, SD0_MAIN_CNTL, bit(0));
      Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(20));
    } else {
      wr(chip, FP2_GEN_CNTL, 0);
      Disp_ProgramDac0Levels(&levels);
      Disp_SetDacStandard(chip, st->dac_source, standard, st->dac_settings);
      Disp_ProgramCrtc0(device, &t);
      Disp_ProgramTvEncoder0(device, &t.encoder);
      // The counterpart of the HD and PS2 routines, which clear this bit.
      shared_rmw(chip, DAC_MUX_OUT_CNTL, 0, bit(29));
      clear_bits(chip, SD0_MAIN_CNTL, bit(0));
    }
    Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(16));
  } else if (st->display == 2) {
    // The same two corrections that NTSC_M gets on display 1: they go with TV encoder 1. The path
    // through encoder 0 writes the image as computed.
    image[16] -= 5;
    image[134] = 0;
    Disp_ProgramDac1Control(&levels);
    Disp_SetDacStandard(chip, st->dac_source, select, st->dac_settings);
    Disp_ProgramCrtc1(device, &t);
    Disp_ProgramTvEncoder1(device, &t.encoder);
    // The multiplexer is changed only when display 2 uses its own DAC source; otherwise the
    // routing stays as it is.
    if (st->dac_source == st->display) route_encoder_outputs(st);
    clear_bits(chip, SD1_MAIN_CNTL, bit(0));
    Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(20));
  } else {
    return HWL_ERROR_INVALID_NAME;
  }
  // Set only on success. A refused mode leaves the old format, which the component modes read at
  // the start of their next call.
  st->output_format = format;
  return HWL_OK;
}

// ---- The PS2 output --------------------------------------------------------------------------------

int Disp_SetModePs2(DispInstance* instance, uint32_t mode) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t word = DispModeWord(mode);
  if (DispModeKindOf(word) != kDispKindPs2) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!is_m4(st->device_word)) {
    const bool a = strap(chip, 0x1D0101), b = strap(chip, 0xA0101), c = strap(chip, 0x50101);
    // Strap a without b serves either display. Strap b without a serves display 1 only, and only
    // with c off. Both on or both off means there is no PS2 output. M4 chips skip this test.
    if (!((a && !b) || (!a && b && !c && st->display == 1))) return HWL_DISP_ERROR_NO_OUTPUT;
  }
  const uint32_t width = DispModeWidthOf(word);
  const uint32_t lines = DispModeLinesOf(word);
  const bool fifty = rate_of(mode) == 50;
  DispTiming t;
  clear_timing(&t);
  switch (width) {
    case 640: t.TimingId = 0x8000; break;
    case 720: t.TimingId = lines == 480 ? 0x80 : 0x88; break;
    case 800: t.TimingId = 0x8100; break;
    case 1024: t.TimingId = 0x8180; break;
    case 1280: t.TimingId = fifty ? 0x208 : 0x200; break;
    // The 50 Hz variant is the 60 Hz number plus 8: interlaced 1920 at 50 Hz gives 0x289, the
    // timing the HD routine uses for mode 50.
    case 1920: t.TimingId = (DispModeInterlaced(word) ? 0x281u : 0x8280u) + (fifty ? 8 : 0); break;
    default: return HWL_DISP_ERROR_NOT_IN_MODE;  // 1366 among them
  }
  // Mode 3 needs the clock raised by 1.001 for 60 Hz. The width test keeps 640 and 720 pixel modes
  // at 148.5 MHz even when their rate reads 59.
  const uint32_t clock = mode == 3 ? 148648500 : width > 735 && rate_of(mode) == 59 ? 148351600 : 148500000;
  const int r = Disp_SetPixelPll(instance, clock);
  if (r != HWL_OK) return r;

  DispMutexGuard lock(instance);
  Disp_LookupVclkDto(&t);
  Disp_LookupCrtcTiming(&t);
  DispDacLevels levels = {};
  levels.SignalKind = 4;
  levels.SkewClocks = 5;
  levels.TimingId = t.TimingId;
  // Without an override the level codes are computed for full scale 0, while the DAC itself is
  // then set to 2, which is 700 mV. With an override both use the same value, so FullScale has to
  // be replaced after the codes are computed and not before.
  levels.FullScale = st->full_scale_on ? st->full_scale : 0;
  const uint32_t full_scale = st->full_scale_on ? st->full_scale : 2;
  const uint32_t device = st->device_word;
  if (st->display == 1) {
    wr(chip, FP2_GEN_CNTL, 0);
    Disp_ProgramCrtc0(device, &t);
    Disp_ProgramOutputWindow(device, &t);
    st->encoder_scale = t.PixelRatio;
    Disp_ComputeDacLevels(&levels);
    Disp_DacLevelsToCodes(&levels);
    levels.FullScale = full_scale;
    Disp_ProgramDac0Levels(&levels);
    Disp_SetDacStandard(chip, st->dac_source, full_scale, st->dac_settings);
    shared_rmw(chip, DAC_MUX_OUT_CNTL, bit(29), 0);
  } else if (st->display == 2) {
    Disp_ProgramCrtc1(device, &t);
    st->encoder_scale = t.PixelRatio;
    Disp_ComputeDacLevels(&levels);
    Disp_DacLevelsToCodes(&levels);
    levels.FullScale = full_scale;
    Disp_ProgramDac1Control(&levels);
    Disp_SetDacStandard(chip, st->dac_source, full_scale, st->dac_settings);
    // As in the TV encoder routine, display 2 reroutes the DAC channels only when it is its own
    // DAC source. M4 chips take different multiplexer words.
    if (st->dac_source == 2) {
      if (is_m4(device)) {
        Disp_SetDacMux(chip, 0x30, 0x210, 7, 0);
      } else {
        Disp_SetDacMux(chip, 0x70, 0x5460000, 0x70, 0);
      }
    }
    wr(chip, SD1_VIDOUT_MUX_CNTL, 0x1000AAA7);
    Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 0, bit(20));
  } else {
    return HWL_ERROR_INVALID_NAME;
  }
  // Modes 116 to 119 report format 2048 and the other PS2 modes report 1.
  st->output_format = mode >= 116 && mode <= 119 ? 2048 : 1;
  return HWL_OK;
}
