// The analogue video decoder component's kernel side (vc_avdc.h).
#include "hwaccess/hkd/vc/vc_avdc.h"

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hfw/vdec/hfw_vdec.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr uint32_t kAvdcError = 0x80000001;
// Indexed by the input number, which `AVDCHKI_ModeSet` limits to 0..3 before it reads the table.
constexpr uint32_t kInputRegister[4] = {0xB9C, 0xBA4, 0xBAC, 0xBB4};
constexpr uint32_t kFreeRunning108 = 108200000;
constexpr uint32_t kFreeRunning162 = 162300000;

// The pixel clock of a line-locked format is a whole multiple of its line rate, the multiple being
// the total pixels per line: format 4 has 25200000 / 31500 = 800.
struct FormatClock {
  uint32_t id;
  uint32_t pixel;  // Hz
  uint32_t line;   // Hz; 0 free-running
};
// clang-format off
constexpr FormatClock kFormatClocks[] = {
    {1, 31470400, 37825},   {2, 31470400, 37825},   {3, 35483760, 37910},   {4, 25200000, 31500},
    {5, 31150080, 37440},   {6, 31500000, 37500},   {7, 35996480, 43265},   {8, 33749760, 31020},
    {9, 35840000, 35000},   {10, 39790080, 37680},  {11, 49870080, 47952},  {12, 49500000, 46875},
    {13, 56209480, 53635},  {14, 44405584, 35131},  {15, 64995840, 48360},  {16, 74925760, 56420},
    {17, 78720000, 60000},  {18, 94503680, 68680},  {19, 90216000, 53700},  {20, 108000000, 67500},
    {21, 68256000, 47400},  {22, 79672320, 47880},  {23, 102396000, 60375}, {24, 117725680, 68765},
    {25, 108000000, 60000}, {26, 148495680, 85935}, {27, 107964480, 63960}, {28, 134955600, 79950},
    {29, 157455360, 91120}, {30, 85478400, 47700},  {31, 156277800, 82425}, {32, 162000000, 75000},
    {33, 154128000, 74100}, {34, 88896000, 55560},  {35, 106700160, 56040}, {257, 25144000, 31430},
    {258, 28287000, 31430}, {259, 72427200, 47400}, {260, 87353640, 49020}, {576, 19601760, 25260},
    {577, 28287000, 31430}, {578, 27068000, 33835}, {579, 53923200, 49200}, {580, 136778400, 70650},
    {581, 157292160, 80580}, {582, 126265920, 65220}, {583, 160454400, 82200}, {584, 148489920, 65820},
};
// clang-format on

bool format_clock(uint32_t id, FormatClock* out) {
  // These ids have no table row. Their line rate of 0 is what later makes `AVDCHKI_FormatSet`
  // choose the fixed reference.
  if ((id >= 513 && id <= 530) || (id >= 534 && id <= 536)) {
    *out = {id, kFreeRunning108, 0};
    return true;
  }
  if (id >= 531 && id <= 533) {
    *out = {id, kFreeRunning162, 0};
    return true;
  }
  for (const FormatClock& f : kFormatClocks) {
    if (f.id == id) {
      *out = f;
      return true;
    }
  }
  // An unknown id leaves the output untouched, so the caller must look at the result first.
  return false;
}

uint32_t rd32(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }

// Answers under the request's own word: only the five length bits are replaced, with 1, so the
// opcode and instance come back as they were sent.
void reply(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t value) {
  hkd_put_lld_message(info, (word & ~0x1Fu) | HKD_MSG_PAYLOAD | 1, &value);
}

// The three structures are static and shared by all calls, so calls must not overlap; each is
// cleared first so that nothing stays from the last read. On failure the frequency is not written,
// and the caller keeps its starting value.
uint32_t pll_read(tag_HKD_DEVICE_INFO* info, uint32_t reference, uint32_t* frequency) {
  static HFW_PLL_INFO pll;
  static HFW_PLL_REQUEST request;
  static HFW_PLL_STATUS status;
  pll = {};
  request = {};
  status = {};
  request.dwRefFrequency = reference;
  request.ePll = AVDC_SAMPLING_PLL;
  if (HfwPll_getPLL(info, &pll, &request, &status) != HFW_PLL_OK) return AVDC_PLL_FAILED;
  *frequency = status.dwTunedFrequency;
  return 0;
}

}  // namespace

// Columns the table does not give are filled with zero. `AVDCHKI_HtotalUpdate` relies on the
// vertical total and the refresh rate, so those two must be right in each row.
#define VYR_VESA(id, ht, vt, w, h, hz) {id, ht, vt, 0, 0, 0, 0, w, h, hz, 0, {0, 0, 0}}
// clang-format off
const AVDCHKI_VESA_ROW AVDCHKI_LUT_VESA[AVDCHKI_VESA_ROWS] = {
    VYR_VESA(1, 832, 445, 640, 350, 85),     VYR_VESA(2, 832, 445, 640, 400, 85),
    VYR_VESA(3, 936, 446, 720, 400, 85),     VYR_VESA(4, 800, 525, 640, 480, 60),
    VYR_VESA(5, 832, 520, 640, 480, 73),     VYR_VESA(6, 840, 500, 640, 480, 75),
    VYR_VESA(7, 832, 509, 640, 480, 85),     VYR_VESA(8, 1088, 517, 848, 480, 60),
    VYR_VESA(9, 1024, 625, 800, 600, 56),    VYR_VESA(10, 1056, 628, 800, 600, 60),
    VYR_VESA(11, 1040, 666, 800, 600, 72),   VYR_VESA(12, 1056, 625, 800, 600, 75),
    VYR_VESA(13, 1048, 631, 800, 600, 85),   VYR_VESA(14, 1264, 817, 1024, 768, 87),
    VYR_VESA(15, 1344, 806, 1024, 768, 60),  VYR_VESA(16, 1328, 806, 1024, 768, 70),
    VYR_VESA(17, 1312, 800, 1024, 768, 75),  VYR_VESA(18, 1376, 808, 1024, 768, 85),
    VYR_VESA(20, 1600, 900, 1152, 864, 75),  VYR_VESA(21, 1440, 790, 1280, 768, 60),
    VYR_VESA(259, 1528, 790, 1366, 768, 60), VYR_VESA(22, 1664, 798, 1280, 768, 60),
    VYR_VESA(23, 1696, 805, 1280, 768, 75),  VYR_VESA(24, 1712, 809, 1280, 768, 85),
    VYR_VESA(25, 1800, 1000, 1280, 960, 60), VYR_VESA(26, 1728, 1011, 1280, 960, 85),
    VYR_VESA(27, 1688, 1066, 1280, 1024, 60), VYR_VESA(28, 1688, 1066, 1280, 1024, 75),
    VYR_VESA(29, 1728, 1072, 1280, 1024, 85), VYR_VESA(30, 1792, 795, 1360, 768, 60),
    VYR_VESA(34, 1600, 926, 1440, 900, 60),  VYR_VESA(35, 1904, 934, 1440, 900, 60),
    VYR_VESA(36, 1560, 1080, 1400, 1050, 60), VYR_VESA(37, 1864, 1089, 1400, 1050, 60),
    VYR_VESA(31, 1896, 1099, 1400, 1050, 75), VYR_VESA(32, 2160, 1250, 1600, 1200, 60),
    VYR_VESA(33, 2080, 1235, 1920, 1200, 60), VYR_VESA(256, 800, 449, 640, 400, 60),
    VYR_VESA(257, 800, 449, 640, 350, 70),   VYR_VESA(258, 900, 449, 720, 400, 70),
    VYR_VESA(260, 1782, 817, 1366, 768, 60), VYR_VESA(576, 776, 421, 640, 400, 60),
    VYR_VESA(578, 800, 505, 640, 480, 67),   VYR_VESA(579, 1096, 656, 832, 624, 75),
    VYR_VESA(582, 1936, 1087, 1440, 1050, 60), VYR_VESA(583, 1952, 1096, 1440, 1050, 75),
    VYR_VESA(580, 1936, 942, 1440, 900, 75), VYR_VESA(581, 1952, 948, 1440, 900, 85),
    VYR_VESA(584, 2256, 1087, 1680, 1050, 60), VYR_VESA(577, 900, 449, 720, 400, 70),
};
// clang-format on
#undef VYR_VESA

// Searches row by row because the ids are not in order (259 stands between 21 and 22). A null row
// pointer just asks whether the mode exists; on a miss the row is left as it was.
uint32_t LUT_VESA_GetTiming(uint32_t mode, AVDCHKI_VESA_ROW* row) {
  for (const AVDCHKI_VESA_ROW& r : AVDCHKI_LUT_VESA) {
    if (r.modeId != mode) continue;
    if (row) *row = r;
    return 0;
  }
  return AVDC_NULL;
}

// ---- The sampling clock ------------------------------------------------------------------

uint32_t AVDCHKI_PllSet(tag_HKD_DEVICE_INFO* info, uint32_t* frequency, uint32_t reference, uint32_t line_locked) {
  // The frequency is both input and output: the wanted rate in Hz goes in and the achieved one
  // comes out. For a line-locked clock the reference must be the line rate, otherwise the chip's
  // reference frequency. On failure the wanted rate stays in place.
  static HFW_PLL_INFO pll;
  static HFW_PLL_REQUEST request;
  static HFW_PLL_STATUS status;
  pll = {};
  request = {};
  status = {};
  request.dwRefFrequency = reference;
  request.ePll = AVDC_SAMPLING_PLL;
  request.dwDesiredFrequency = *frequency;
  // The full sequence, waiting for lock; a free-running clock divides the
  // fixed VCO, a line-locked one multiplies the line rate; never turned off.
  request.bFullSequence = 1;
  request.bWaitLock = 1;
  request.bVgaFixedVco = line_locked ? 0 : 1;
  request.bTurnOff = 0;
  if (HfwPll_setPLL(info, &pll, &request, &status) != HFW_PLL_OK) {
    hki_printf(kAvdcError, "Error: HfwPll_setPLL failed with %d.\n", 0);
    return AVDC_PLL_FAILED;
  }
  // The library leaves the achieved frequency of a line-locked PLL 7
  // unreported; the PLL then reads it back on the same reference.
  uint32_t achieved = status.dwTunedFrequency;
  if (!achieved && pll_read(info, reference, &achieved) != 0) achieved = 0;
  // If the read-back fails as well, the caller still holds the rate it asked for and the call
  // succeeds.
  if (achieved) *frequency = achieved;
  return 0;
}

uint32_t AVDCHKI_PllGet(tag_HKD_DEVICE_INFO* info, uint32_t* frequency) {
  if (!info || !frequency) return AVDC_NULL;
  return pll_read(info, hkd_get_ref_freq(info), frequency);
}

uint32_t AVDCHKI_FormatSet(tag_HKD_DEVICE_INFO* info, uint32_t format) {
  FormatClock f{};
  if (!format_clock(format, &f)) return AVDC_BAD_ARGUMENT;
  // A local copy, because the PLL code overwrites it with the achieved rate, which is not passed
  // on here. Format 4 asks for 25200000 Hz locked to 31500 Hz, while format 513 asks for 108200000
  // Hz from the chip's reference.
  uint32_t hz = f.pixel;
  return f.line ? AVDCHKI_PllSet(info, &hz, f.line, 1) : AVDCHKI_PllSet(info, &hz, hkd_get_ref_freq(info), 0);
}

uint32_t AVDCHKI_FormatSetUser(tag_HKD_DEVICE_INFO* info, uint32_t htotal, uint32_t vtotal, uint32_t refresh,
                               uint32_t line_locked) {
  // Worked in 64 bits so that a pixel rate just above 32 bits is refused instead of wrapping.
  // Totals of 800 by 525 at 60 Hz give a line rate of 31500 and a pixel rate of 25200000.
  const uint64_t line = static_cast<uint64_t>(vtotal) * refresh;
  const uint64_t pixel = line * htotal;
  if (!line || pixel > 0xFFFFFFFFu) return AVDC_BAD_ARGUMENT;
  uint32_t hz = static_cast<uint32_t>(pixel);
  return AVDCHKI_PllSet(info, &hz, line_locked ? static_cast<uint32_t>(line) : hkd_get_ref_freq(info), line_locked);
}

// Retunes a known mode to another horizontal total while its line rate stays. Mode 4 has 525 lines
// at 60 Hz, so 31500 Hz; a total of 832 then asks for 26208000 Hz.
uint32_t AVDCHKI_HtotalUpdate(tag_HKD_DEVICE_INFO* info, uint32_t mode, uint32_t htotal) {
  const bool accepted = (mode >= 1 && mode <= 33) || (mode >= 257 && mode <= 260) || (mode >= 576 && mode <= 584);
  AVDCHKI_VESA_ROW row{};
  // The ranges alone are not enough: 19 lies inside the first but has no row, so the lookup
  // refuses it. Modes 34 to 37 and 256 have rows but are refused by the ranges.
  if (!accepted || LUT_VESA_GetTiming(mode, &row) != 0) return AVDC_BAD_ARGUMENT;
  const uint32_t line = static_cast<uint32_t>(row.refresh) * row.vTotal;
  const uint64_t pixel = static_cast<uint64_t>(htotal) * line;
  if (!htotal || pixel > 0xFFFFFFFFu) return AVDC_BAD_ARGUMENT;
  uint32_t hz = static_cast<uint32_t>(pixel);
  return AVDCHKI_PllSet(info, &hz, line, 1);
}

// ---- Inputs ------------------------------------------------------------------------------

uint32_t AVDCHKI_ModeSet(tag_HKD_DEVICE_INFO* info, uint32_t mode, uint32_t instance, uint32_t input) {
  // Must come before the register table is indexed. It also applies to mode 0, which otherwise
  // succeeds without touching a register.
  if (input > 3) return AVDC_BAD_ARGUMENT;
  if (mode == 0) return 0;
  const uint32_t reg = kInputRegister[input];
  if (mode == 1 && instance == 0) {
    hkd_reg_write(info, reg, rd32(info, reg) | 0x300u);
    hkd_reg_write(info, 0x8, 0x6F);
    hkd_reg_write(info, 0x8, 0x6F);
    // Keeps bits 9 to 11 and 24 to 31 and rebuilds the rest. Input 2 gives 0x2000, and with bit 15
    // set 0xA000.
    hkd_reg_write(info, 0xC, (rd32(info, 0xC) & 0xFF000E00u) | input << 12 | 0x8000u);
    return 0;
  }
  if ((mode == 2 || mode == 3) && instance == 1) {
    hkd_reg_write(info, reg, rd32(info, reg) | 0x300u);
    hkd_reg_write(info, 0x8, 0x9F);
    hkd_reg_write(info, 0x8, 0x9F);
    // Replaces only the low nine bits, so the input field written for instance 0 survives; input 3
    // gives 5 | 0x10 = 0x15. Setting instance 0 afterwards clears these bits again.
    hkd_reg_write(info, 0xC, (rd32(info, 0xC) & 0xFFFFFE00u) | ((input + 2) & 0xFu) | 0x10u);
    return 0;
  }
  // Reached by an unknown mode and by a known one on the wrong instance, such as mode 1 on
  // instance 1.
  return AVDC_BAD_ARGUMENT;
}

// ---- Detected formats --------------------------------------------------------------------

uint32_t AVDCHKI_FormatDetected(tag_HKD_DEVICE_INFO* info, uint32_t instance, uint32_t mode, uint32_t) {
  if (instance > 1) return AVDC_BAD_ARGUMENT;
  uint32_t format = 0;
  // These modes are reported under their own number.
  if ((mode >= 1 && mode <= 35) || (mode >= 257 && mode <= 260) || (mode >= 513 && mode <= 525) ||
      (mode >= 531 && mode <= 533) || mode == 535 || mode == 536 || mode == 767) {
    format = mode;
  } else if (mode == 534) {
    // Still sent to user space, but as format 0, unlike the modes of the next branch, which
    // succeed without a message.
    format = 0;
  } else if (mode == 256 || mode == 512 || mode == 0xFFFF) {
    return 0;
  } else if (mode >= 576 && mode <= 584) {
    // Indexed from 576: mode 577 is reported as 39 and mode 584 as 43. The table must keep one
    // entry for each mode of the range.
    static constexpr uint32_t kMapped[9] = {36, 39, 37, 38, 48, 58, 40, 41, 43};
    format = kMapped[mode - 576];
  } else if (mode & 0x8000u) {
    // Any other mode with bit 15 set passes unchanged. 0xFFFF has that bit too, so its test has to
    // stay ahead of this one.
    format = mode;
  } else {
    return AVDC_BAD_ARGUMENT;
  }
  // The message is twenty words long with the format in the first and zeros in the rest. The
  // instance goes in at bit 13, where the parser below also looks for it.
  uint32_t words[20] = {format};
  hkd_put_lld_message(info, HKD_MSG_PAYLOAD | 8u << 21 | instance << 13 | AVDC_HKI_FORMAT_DETECTED << 5 | 20, words);
  return 0;
}

// ---- Parser ------------------------------------------------------------------------------

uint32_t HKI_ParseAVDCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  if (!info) return AVDC_BAD_ARGUMENT;
  const uint32_t opcode = (word >> 5) & 0xFF;
  const uint32_t instance = (word >> 13) & 0xF;
  // Higher instances are ignored and reported as success, as are unknown opcodes.
  if (instance > 1) return 0;
  // A payload shorter than what the opcode reads is read as zeros.
  uint32_t w[5] = {};
  // Without the payload flag or the pointer nothing is read and all five words stay zero. Words
  // past the fifth are dropped, the fifth being the last an opcode uses.
  const uint32_t count = (word & HKD_MSG_PAYLOAD) && payload ? hkd_msg_length(word) : 0;
  for (uint32_t i = 0; i < count && i < 5; ++i) w[i] = payload[i];
  switch (opcode) {
    case AVDC_HKI_MODE_SET: return AVDCHKI_ModeSet(info, w[0], instance, w[1]);
    case AVDC_HKI_FORMAT_SET: return instance == 1 ? AVDCHKI_FormatSet(info, w[0]) : 0;
    case AVDC_HKI_PLL_SET: {
      if (instance != 1) return 0;
      uint32_t hz = w[0];
      const uint32_t r = AVDCHKI_PllSet(info, &hz, hkd_get_ref_freq(info), 0);
      // Sent on failure too: the answer then holds the requested rate, and only the return value
      // tells the difference.
      reply(info, word, hz);
      return r;
    }
    case AVDC_HKI_PLL_GET: {
      if (instance != 1) return 0;
      uint32_t hz = 0;
      const uint32_t r = AVDCHKI_PllGet(info, &hz);
      // A failed read is answered with 0, since the variable is not written in that case.
      reply(info, word, hz);
      return r;
    }
    case AVDC_HKI_SET_AGC:
      // The third payload word is applied first, before the two AGC values.
      HfwVdec_MonitorEn(info, w[2]);
      HfwVdec_SetAgc(info, w[0], w[1]);
      return 0;
    case AVDC_HKI_FORMAT_SET_USER: return AVDCHKI_FormatSetUser(info, w[1], w[2], w[3], w[4]);
    case AVDC_HKI_HTOTAL_UPDATE: return AVDCHKI_HtotalUpdate(info, w[0], w[1]);
    // Takes nothing from the payload: it sends the detected-format message for instance 1 with
    // mode 2, whatever instance the request named.
    case AVDC_HKI_REPORT_TEST_FORMAT: return AVDCHKI_FormatDetected(info, 1, 2, 0);
    default: return 0;
  }
}
