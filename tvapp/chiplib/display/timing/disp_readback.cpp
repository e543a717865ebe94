// The live display registers turned back into data: the running 656 or
// panel timing as a mode request, the gamma loader's window (how many table
// entries fit into one vertical blank) and the register dump.
#include <cmath>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_console.h"

using namespace dispreg;
using namespace dispio;

namespace {

// The horizontal values of a double-clocked timing in the mode's pixels.
// The panel output doubles the sync width with the rest, the 656 port
// keeps it (its timing lookup leaves the sync as given), so a 656 sync
// width is read back as it runs.
void halve_horizontal(DispCrtcInfo* info, bool sync_too) {
  // The total is stored as a count minus one, so it is raised to a count before halving and
  // lowered again after: a running 1715 gives 1716 / 2 - 1 = 857. A plain division only agrees for
  // odd totals.
  info->h_total = (info->h_total + 1) / 2 - 1;
  info->h_active_start /= 2;
  info->h_active_end /= 2;
  // The pixel clock and all vertical values stay as read, and the sync follows the other
  // horizontal values only for the panel.
  if (sync_too) info->h_sync_width /= 2;
}

// The eleven timing words of a request block, in the block's order, and
// the pixel clock after them.
void put_timing(const DispCrtcInfo& t, uint32_t* w) {
  const uint32_t words[12] = {t.h_active_start,  t.h_active_end,    t.h_total,      t.h_sync_width,
                              t.h_sync_polarity, t.v_active_start,  t.v_active_end, t.v_total,
                              t.v_sync_width,    t.v_sync_polarity, t.interlaced,   t.pixel_clock};
  std::memcpy(w, words, sizeof words);
}

// Common source of both request blocks. On a failed read the error goes straight back, before
// anything is halved, and the callers then put no timing words into their block.
int live_timing(DispInstance* instance, DispCrtcInfo* info, bool panel) {
  const int r = Disp_ReadTiming(instance, info);
  if (r != HWL_OK) return r;
  if (instance->state->pixel_doubling) halve_horizontal(info, panel);
  return HWL_OK;
}

}  // namespace

// Fills 14 words: 0-11 the timing, 12 the preset, 13 the divider. The caller's block must hold all
// of them; it stays untouched if the timing cannot be read.
int Disp_GetDviModeTiming(DispInstance* instance, uint32_t* block) {
  if (!block) return HWL_ERROR_NULL_POINTER;
  DispCrtcInfo info;
  const int r = live_timing(instance, &info, true);
  if (r != HWL_OK) return r;
  put_timing(info, block);
  block[12] = instance->state->dto_preset;
  // Starts at zero so that word 13 is defined even if the lookup stores nothing.
  uint32_t divider = 0;
  VyrCore_PllGetPostDivider(static_cast<int>(instance->state->chip), 39, &divider);
  block[13] = divider >> 1;
  return HWL_OK;
}

// Words 0-3 come from the port register and are written every time. With timing set, words 4-15
// take the timing, 16 the preset and 17 the post-divider word, so the block then needs 18 words.
// If the timing read fails, the port words have already been stored.
int Disp_Read656Timing(DispInstance* instance, uint32_t* block, uint32_t timing) {
  if (!block) return HWL_ERROR_NULL_POINTER;
  const DispState* st = instance->state;
  const uint32_t port = rd(st->chip, kDigitalOutputControl);
  // Bits 20-30 and bit 15 stay at their register positions instead of being shifted down: a
  // pattern of 2016 is returned as 2016 << 20.
  block[0] = port & 0x7FF08000;
  block[1] = get(port, 6, 1);
  block[2] = get(port, 7, 1);
  block[3] = get(port, 16, 4);
  if (!timing) return HWL_OK;
  DispCrtcInfo info;
  const int r = live_timing(instance, &info, false);
  if (r != HWL_OK) return r;
  put_timing(info, block + 4);
  block[16] = st->dto_preset;
  block[17] = st->post_divider_word;
  return HWL_OK;
}

int Disp_Get656ModeTiming(DispInstance* instance, uint32_t* block) {
  const uint32_t mode = instance->state->mode_index;
  // Only modes 141 and 142 get the timing words; for any other mode words 4-17 keep what the
  // caller had in them.
  return Disp_Read656Timing(instance, block, mode == 141 || mode == 142);
}

// ---- The gamma load window ------------------------------------------------------------------------

int Disp_GammaLoadEntries(const DispCrtcInfo* t, uint32_t xclk, uint32_t clocks, uint32_t* entries) {
  if (!t || !entries) return HWL_ERROR_NULL_POINTER;
  // The rate and the clocks are divisors below, and a total of all ones would be a count that
  // wrapped past zero. The caller's entries value is left alone on these returns.
  if (t->dto_rate == 0 || t->v_total == 0xFFFFFFFFu || clocks == 0) return HWL_ERROR_NOT_RUNNING;
  // The blank lines between the end of one active window and the start of
  // the next, per field for an interlaced timing.
  const int64_t lines = static_cast<int64_t>(t->v_total) + 1;
  // The remainder handles an active window that starts after it ends: start 1100, end 20, total
  // 1124 gives 2203 % 1125 = 1078. With start 41 and end 1120 the sum is 44 already.
  int64_t blank = (static_cast<int64_t>(t->v_active_start) + t->v_total - t->v_active_end - 1) % lines;
  // C++ gives a remainder the sign of the dividend, so a negative one is moved up into 0 to
  // v_total.
  if (blank < 0) blank += lines;
  if (t->interlaced) blank /= 2;
  // Pixel clocks in the blank, times XCLK over the pixel rate, give XCLK cycles; dividing by the
  // clocks per entry gives entries, and 0.9 leaves a tenth of the time spare. 2199 x 44 at 148.5
  // MHz, with XCLK 100 MHz and 48 clocks, gives 1221. The cap of 2047 is the largest value the
  // 11-bit window field can hold.
  const double n =
      std::trunc(static_cast<double>(t->h_total) * static_cast<double>(blank) * xclk / t->dto_rate / clocks * 0.9);
  *entries = n >= 2047.0 ? 2047u : n <= 0.0 ? 0u : static_cast<uint32_t>(n);
  return HWL_OK;
}

// Everything that can fail comes before the first register write, so an error leaves the registers
// and the pending flag as they were.
int Disp_StartGammaLoad(DispInstance* instance, uint32_t table_offset) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t xclk = VyrCore_GetXClk();
  DispCrtcInfo info;
  // Read without the halving of live_timing: the window needs the clocks as they run, and a halved
  // total against the unchanged rate would halve the entries.
  int r = Disp_ReadTiming(instance, &info);
  if (r != HWL_OK) return r;
  // The bit test binds before the conditional. The larger cost means fewer entries: 1047 instead
  // of 1221 in the 1080p example.
  const uint32_t clocks = rd(chip, kGammaClock) & 1 ? 56 : 48;
  uint32_t entries = 0;
  r = Disp_GammaLoadEntries(&info, xclk, clocks, &entries);
  if (r != HWL_OK) return r;
  write_field(chip, kGammaLoadWindow, 20, 11, entries);
  write_field(chip, D0_BACKEND_DATA_CNTL, 0, 2, st->gamma_blender);
  // Only raised here, never cleared, and left alone without dual view.
  if (st->dual_view) st->gamma_pending = 1;
  // The address goes last, when the window and the blender field already hold the values for this
  // load.
  wr(chip, kGammaLoadAddress, table_offset);
  return HWL_OK;
}

// ---- The register dump --------------------------------------------------------------------------------

namespace {

struct Named {
  const char* name;
  uint32_t offset;
};

// clang-format off
constexpr Named kControl[] = {
    {"CRTC_GEN_CNTL", CRTC_GEN_CNTL},           {"CRTC_EXT_CNTL", CRTC_EXT_CNTL},
    {"D0_BACKEND_DATA_CNTL", D0_BACKEND_DATA_CNTL}, {"SD0_COL_SC_DENOMIN", SD0_COL_SC_DENOMIN},
    {"SD0_COL_SC_INC", SD0_COL_SC_INC},         {"SD0_COL_SC_INC_CORR", SD0_COL_SC_INC_CORR},
    {"SD1_COL_SC_DENOMIN", SD1_COL_SC_DENOMIN}, {"SD1_COL_SC_INC", SD1_COL_SC_INC},
    {"SD1_COL_SC_INC_CORR", SD1_COL_SC_INC_CORR},
};
// clang-format on
constexpr Named kCrtc0[] = {
    {"CRTC_TOTAL", CRTC_TOTAL},
    {"CRTC_ACTV_WIN_Y_X_START", CRTC_ACTV_WIN_Y_X_START},
    {"CRTC_ACTV_WIN_Y_X_END", CRTC_ACTV_WIN_Y_X_END},
    {"CRTC_H_SYNC_STRT_WID", CRTC_H_SYNC_STRT_WID},
    {"DVO_CRTC_H_SYNC_STRT_WID", DVO_CRTC_H_SYNC_STRT_WID},
    {"CRTC_V_SYNC_STRT_WID", CRTC_V_SYNC_STRT_WID},
    {"DVO_CRTC_V_SYNC_STRT_WID", DVO_CRTC_V_SYNC_STRT_WID},
    {"CRTC_VERTICAL_BLANK_INTERVAL", CRTC_VERTICAL_BLANK_INTERVAL},
    {"CRTC_VERTICAL_BLANK_INTERVAL2", CRTC_VERTICAL_BLANK_INTERVAL2},
    {"CRTC0_INIT_CNTL", CRTC0_INIT_CNTL},
    {"CRTC0_RESYNC_DELAY_CNTL", CRTC0_RESYNC_DELAY_CNTL},
    {"CRTC0_BACKEND_INIT_CNTL", CRTC0_BACKEND_INIT_CNTL},
    {"DTO0_VCLK_DENOMIN", DTO0_VCLK_DENOMIN},
    {"DTO0_VCLK_INC", DTO0_VCLK_INC},
    {"DTO0_VCLK_INC_CORR", DTO0_VCLK_INC_CORR},
};
// Rows print in table order, so moving or adding one shifts the dump lines after it.
constexpr Named kCrtc1[] = {
    {"CRTC1_TOTAL", CRTC1_TOTAL},
    {"CRTC1_ACTV_WIN_Y_X_START", CRTC1_ACTV_WIN_Y_X_START},
    {"CRTC1_ACTV_WIN_Y_X_END", CRTC1_ACTV_WIN_Y_X_END},
    {"CRTC1_H_SYNC_STRT_WID", CRTC1_H_SYNC_STRT_WID},
    {"CRTC1_V_SYNC_STRT_WID", CRTC1_V_SYNC_STRT_WID},
    {"CRTC1_INIT_CNTL", CRTC1_INIT_CNTL},
    {"CRTC1_RESYNC_DELAY_CNTL", CRTC1_RESYNC_DELAY_CNTL},
    {"CRTC1_BACKEND_INIT_CNTL", CRTC1_BACKEND_INIT_CNTL},
    {"DTO1_VCLK_DENOMIN", DTO1_VCLK_DENOMIN},
    {"DTO1_VCLK_INC", DTO1_VCLK_INC},
    {"DTO1_VCLK_INC_CORR", DTO1_VCLK_INC_CORR},
};
constexpr Named kOutputs[] = {
    {"FP2_GEN_CNTL", FP2_GEN_CNTL},
    {"SD0_MAIN_CNTL", SD0_MAIN_CNTL},
    {"SD1_MAIN_CNTL", SD1_MAIN_CNTL},
    {"DAC_MUX_OUT_CNTL", DAC_MUX_OUT_CNTL},
    {"SD0_VIDOUT_MUX_CNTL", SD0_VIDOUT_MUX_CNTL},
    {"SD1_VIDOUT_MUX_CNTL", SD1_VIDOUT_MUX_CNTL},
    {"DAC0_CNTL", DAC0_CNTL},
    {"DAC1_CNTL", DAC1_CNTL},
    {"GR0_COLOUR_OFFSET", GR0_COLOUR_OFFSET},
    {"DAC_NEG_SYNC_LEVEL", DAC_NEG_SYNC_LEVEL},
    {"DAC_POS_SYNC_LEVEL", DAC_POS_SYNC_LEVEL},
    {"DAC_BLANK_LEVEL", DAC_BLANK_LEVEL},
    {"DAC_SKEW_CLKS", DAC_SKEW_CLKS},
    {"DAC_INCR", DAC_INCR},
    {"M432_DAC0_CNTL_1", M432_DAC0_CNTL_1},
    {"M432_DAC1_CNTL_1", M432_DAC1_CNTL_1},
};

void star_line() {
  // 91 stars, the newline and the terminator.
  char line[93];
  std::memset(line, '*', 91);
  line[91] = '\n';
  line[92] = '\0';
  VyrCore_DebugPrint("%s", line);
}

// The row count is deduced from the array, so a table can grow without a count to update. Each
// register is read as its line is printed, and always from chip 0.
template <size_t N>
void print_registers(const Named (&list)[N]) {
  for (const Named& r : list) VyrCore_DebugPrint("#############  %s = %08x  ##############\n", r.name, rd(0, r.offset));
}

}  // namespace

int Disp_DumpCrtcRegisters() {
  star_line();
  print_registers(kControl);
  star_line();
  VyrCore_DebugPrint("###########################  CRTC0  ###############################\n");
  print_registers(kCrtc0);
  star_line();
  VyrCore_DebugPrint("###########################  CRTC1  ###############################\n");
  print_registers(kCrtc1);
  star_line();
  print_registers(kOutputs);
  star_line();
  return HWL_OK;
}
