// The VGA input (see bcm_vga.h).
#include "tvapp/BCM/sources/bcm_vga.h"

#include <array>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Turns the mode number reported by the YPbPr decoder into the timing of the VGA input: window,
// rate, sync polarities and pixel rate for the signal record, and the horizontal total for the
// clock. A raw number first goes through get_vga_mode_index and is then looked up in one of two
// constant tables, the standard one or the board one, as is_board_number decides. The standard
// table is written as pairs of row number and mode because its numbering has gaps. Setting the
// clock runs the other way: a table row plus an offset is handed to the decoder, and the main
// path's video properties are applied again. The functions keep no state between calls.
struct ListedRow {
  uint16_t row;
  VgaStandardMode mode;
};

// {row, {standard, top, left, width, height, h total, v total, h sync width, h pol, v pol, interlaced, rate}}
constexpr ListedRow kListed[] = {
    {1, {1, 25, 40, 640, 350, 832, 445, 64, 1, 0, 0, 85}},
    {2, {2, 27, 67, 640, 400, 832, 455, 64, 0, 1, 0, 85}},
    {3, {3, 40, 400, 720, 400, 936, 446, 72, 0, 1, 0, 85}},
    {4, {4, 33, 48, 640, 480, 800, 525, 96, 0, 0, 0, 60}},
    {5, {5, 28, 128, 640, 480, 832, 520, 40, 0, 0, 0, 72}},
    {6, {6, 16, 120, 640, 480, 840, 500, 64, 0, 0, 0, 75}},
    {7, {7, 27, 67, 640, 480, 832, 509, 56, 0, 0, 0, 85}},
    {8, {8, 0, 0, 848, 480, 1088, 517, 0, 0, 0, 0, 60}},
    {9, {9, 24, 128, 800, 600, 1024, 625, 72, 1, 1, 0, 56}},
    {10, {10, 27, 88, 800, 600, 1056, 628, 128, 1, 1, 0, 60}},
    {11, {11, 24, 69, 800, 600, 1040, 666, 120, 1, 1, 0, 72}},
    {12, {12, 24, 160, 800, 600, 1056, 625, 80, 1, 1, 0, 75}},
    {13, {13, 49, 143, 800, 600, 1048, 631, 64, 1, 1, 0, 85}},
    {14, {14, 38, 188, 1024, 768, 1264, 817, 176, 1, 1, 1, 43}},
    {15, {15, 29, 160, 1024, 768, 1344, 806, 136, 0, 0, 0, 60}},
    {16, {16, 29, 144, 1024, 768, 1328, 806, 136, 0, 0, 0, 70}},
    {17, {17, 31, 176, 1024, 768, 1312, 800, 96, 1, 1, 0, 75}},
    {18, {18, 38, 188, 1024, 768, 1376, 808, 96, 1, 1, 0, 85}},
    {19, {19, 21, 180, 1152, 864, 1680, 895, 0, 1, 1, 0, 60}},
    {20, {20, 35, 256, 1152, 864, 1600, 900, 128, 1, 1, 0, 75}},
    {21, {21, 41, 248, 1280, 768, 1440, 790, 0, 1, 0, 0, 60}},
    {22, {22, 41, 248, 1280, 768, 1664, 798, 0, 0, 1, 0, 60}},
    {23, {23, 41, 248, 1280, 768, 1696, 805, 0, 0, 1, 0, 75}},
    {24, {24, 39, 365, 1280, 768, 1712, 809, 0, 0, 1, 0, 85}},
    {25, {25, 38, 289, 1280, 960, 1800, 1000, 112, 1, 1, 0, 60}},
    {26, {26, 38, 289, 1280, 960, 1728, 1011, 160, 1, 1, 0, 85}},
    {27, {27, 41, 248, 1280, 1024, 1688, 1066, 112, 1, 1, 0, 60}},
    {28, {28, 41, 248, 1280, 1024, 1688, 1066, 144, 1, 1, 0, 75}},
    {29, {29, 40, 225, 1280, 1024, 1728, 1072, 160, 1, 1, 0, 85}},
    {30, {30, 26, 165, 1360, 768, 1792, 795, 0, 1, 1, 0, 60}},
    {31, {31, 29, 145, 1400, 1050, 1896, 1099, 0, 1, 1, 0, 75}},
    {32, {32, 49, 304, 1600, 1200, 2160, 1250, 192, 1, 1, 0, 60}},
    {33, {33, 33, 145, 1920, 1200, 2080, 1235, 0, 1, 0, 0, 60}},
    {34, {34, 23, 80, 1440, 900, 1600, 926, 32, 1, 1, 0, 60}},
    {35, {35, 31, 232, 1440, 900, 1904, 934, 152, 1, 1, 0, 60}},
    {36, {36, 0, 0, 640, 421, 776, 421, 0, 1, 1, 0, 60}},
    {37, {37, 39, 96, 640, 480, 864, 525, 64, 1, 1, 0, 67}},
    {38, {38, 39, 224, 832, 624, 1152, 667, 64, 0, 0, 0, 75}},
    {39, {39, 35, 54, 720, 400, 900, 449, 108, 1, 1, 0, 70}},
    {40, {40, 0, 0, 1440, 1050, 1864, 1089, 0, 0, 1, 0, 60}},
    {41, {41, 0, 0, 1440, 1050, 1896, 1099, 0, 0, 1, 0, 75}},
    {43, {43, 36, 280, 1680, 1050, 2240, 1089, 176, 1, 1, 0, 60}},
    {48, {48, 39, 248, 1440, 900, 1936, 942, 152, 0, 1, 0, 75}},
    {58, {58, 0, 0, 1440, 900, 1952, 948, 0, 1, 1, 0, 85}},
    {257, {533, 0, 0, 1920, 1080, 2200, 1125, 44, 1, 1, 0, 60}},
    {258, {256, 0, 0, 800, 600, 800, 449, 0, 0, 1, 0, 60}},
    {259, {257, 0, 0, 640, 350, 800, 449, 0, 1, 0, 0, 75}},
    {260, {258, 40, 40, 720, 400, 900, 449, 0, 0, 1, 0, 80}},
    {261, {259, 0, 0, 1366, 768, 1528, 790, 0, 0, 0, 0, 59}},
    {262, {260, 0, 0, 1366, 768, 1782, 817, 0, 0, 0, 0, 60}},
};

// Spreads the listed pairs over a table indexed by row number, at compile time; a row number
// beyond the table would stop the build. Unlisted rows, such as 42, stay value-initialised, so
// looking one up yields an empty row and not null.
constexpr std::array<VgaStandardMode, kVgaStandardRows> make_standard() {
  std::array<VgaStandardMode, kVgaStandardRows> t{};
  for (const ListedRow& r : kListed) t[r.row] = r.mode;
  return t;
}

// These are values of a mode's standard field, not row numbers, and the two differ above row 256:
// 533 admits row 257 (1920 x 1080) and 258 admits row 260 (720 x 400), while row 258 carries
// standard 256 and is not admitted.
constexpr uint16_t kSupported[] = {4,  5,  6,  9,  10, 11, 12, 15, 16, 17,  20, 21,
                                   27, 28, 30, 32, 34, 35, 39, 43, 48, 258, 533};

// Board-table numbers: bit 15, or above the standard table.
constexpr uint32_t kBoardFlag = 0x8000;
// Expects a number already passed through get_vga_mode_index. A number equal to kVgaStandardRows
// still counts as standard, and standard_row then answers null for it.
bool is_board_number(uint32_t m) { return (m & kBoardFlag) != 0 || m > kVgaStandardRows; }

// Drops the flag and keeps the low 15 bits: 0x8005 gives index 5, the 1680 x 1050 row. Null when
// the index is beyond the table, which can happen for an unflagged number that is merely too large
// for the standard table.
const VgaBoardMode* board_row(uint32_t m) {
  const uint32_t index = m & 0x7FFF;
  return index >= kVgaBoardRows ? nullptr : &VgaBoardModes[index];
}

const VgaStandardMode* standard_row(uint32_t m);

// Returns the decoder's number as it is; both callers remap it before any lookup.
uint32_t read_standard() {
  uint32_t standard = 0;
  bcm_avdc_GetYPbPrStandard(&standard);
  return standard;
}

}  // namespace

constexpr std::array<VgaStandardMode, kVgaStandardRows> VgaStandardModes = make_standard();

// {v total, v active, v blanking x3, h total, h active, h blanking x3, refresh, 0, word 6, h pol, v pol, interlaced,
// word 10}
constexpr VgaBoardMode VgaBoardModes[kVgaBoardRows] = {
    {629, 600, {4, 22, 3}, 1040, 800, {80, 120, 40}, 75, 0, 1, 0, 1, 0, 101},
    {624, 600, {4, 17, 3}, 1024, 800, {80, 112, 32}, 60, 0, 1, 0, 1, 0, 93},
    {633, 600, {4, 26, 3}, 1056, 800, {80, 128, 48}, 85, 0, 1, 0, 1, 0, 108},
    {798, 768, {4, 23, 3}, 1328, 1024, {104, 152, 48}, 60, 0, 1, 0, 1, 0, 125},
    {1235, 1200, {3, 31, 1}, 1758, 1600, {30, 65, 63}, 60, 0, 1, 1, 0, 0, 80},
    {1080, 1050, {5, 24, 1}, 1840, 1680, {32, 65, 63}, 60, 0, 1, 1, 0, 0, 80},
    {1111, 1080, {4, 26, 1}, 2080, 1920, {32, 64, 63}, 60, 0, 1, 1, 0, 0, 80},
    {790, 768, {5, 14, 3}, 1520, 1360, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {798, 768, {5, 22, 3}, 1776, 1360, {136, 208, 72}, 60, 0, 1, 0, 1, 0, 208},
    {798, 768, {7, 20, 3}, 1664, 1280, {128, 192, 64}, 60, 0, 1, 0, 1, 0, 192},
    {790, 768, {7, 12, 3}, 1440, 1280, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {926, 900, {6, 17, 3}, 1600, 1440, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {934, 900, {6, 25, 3}, 1904, 1440, {152, 232, 80}, 60, 0, 1, 0, 1, 0, 232},
    {942, 900, {6, 33, 3}, 1936, 1440, {152, 248, 96}, 75, 0, 1, 0, 1, 0, 248},
    {1080, 1050, {6, 21, 3}, 1840, 1680, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {1089, 1050, {6, 30, 3}, 2240, 1680, {176, 280, 104}, 60, 0, 1, 0, 1, 0, 280},
    {750, 720, {5, 20, 5}, 1650, 1280, {40, 220, 110}, 60, 0, 1, 1, 1, 0, 220},
    {449, 400, {2, 35, 12}, 900, 720, {108, 54, 18}, 70, 0, 1, 0, 0, 0, 54},
    {1125, 1080, {5, 36, 4}, 2200, 1920, {88, 148, 44}, 30, 0, 0, 0, 0, 0, 148},
    {1125, 1080, {5, 36, 4}, 2200, 1920, {44, 148, 88}, 60, 0, 1, 1, 1, 0, 80},
    {1111, 1080, {3, 27, 1}, 2048, 1920, {32, 64, 32}, 60, 0, 1, 1, 1, 0, 80},
    {1111, 1080, {5, 24, 2}, 2080, 1920, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {1118, 1080, {3, 34, 1}, 2576, 1920, {208, 328, 120}, 60, 0, 0, 0, 1, 0, 80},
    {1120, 1080, {5, 32, 3}, 2576, 1920, {200, 328, 128}, 60, 0, 0, 0, 1, 0, 80},
    {823, 800, {6, 14, 3}, 1440, 1280, {32, 80, 48}, 60, 0, 1, 1, 0, 0, 80},
    {831, 800, {6, 22, 3}, 1680, 1280, {128, 200, 72}, 60, 0, 1, 0, 1, 0, 200},
};

namespace {

// Row 6's horizontal blanking adds up to 159 of its 160 pixels: kept as the
// mode detector has always been given it.
constexpr uint32_t kShortBlankingRow = 6;

// Row 0 as an example: 80 + 120 + 40 = 240 = 1040 - 800 across, and 4 + 22 + 3 = 29 = 629 - 600
// down.
constexpr bool blanking_adds_up() {
  for (uint32_t i = 0; i < kVgaBoardRows; ++i) {
    const VgaBoardMode& m = VgaBoardModes[i];
    // The allowance is exactly one pixel for that one row, so changing the row's blanking or
    // totals without changing this line breaks the build.
    const int short_by = i == kShortBlankingRow ? 1 : 0;
    if (m.hBlank[0] + m.hBlank[1] + m.hBlank[2] + short_by != m.hTotal - m.hActive) return false;
    if (m.vBlank[0] + m.vBlank[1] + m.vBlank[2] != m.vTotal - m.vActive) return false;
  }
  return true;
}
static_assert(blanking_adds_up(), "each direction's blanking is its total minus its active count");

// Null means out of range only; a gap in the numbering still gives a row, whose values are empty.
const VgaStandardMode* standard_row(uint32_t m) { return m < kVgaStandardRows ? &VgaStandardModes[m] : nullptr; }

}  // namespace

// Remaps in place and must run once per raw number, since results can fall into the remapped range
// again: 256 becomes 258, and a second pass would make that 260. Numbers with bit 15 set are left
// alone and not logged.
void get_vga_mode_index(uint32_t* mode) {
  uint32_t m = *mode;
  if (m > 0x7FFF) return;
  if (m >= 0x100 && m <= 0x1FF) {
    // The low four bits choose the row, so 0x100 and 0x110 both land on 258, and 0x104 on 262.
    m = 258 + (m & 15);
  } else if (m == 533) {
    m = 257;
  }
  *mode = m;
  bcm_dbg_Print(BCM_DBG_INFO, "get_vga_mode_index: new idex-%d", static_cast<int>(m));
}

// Takes the standard field of a row; passing a row number gives wrong answers from row 257 on.
bool vga_IsSupportedStandard(uint32_t standard) {
  for (uint16_t s : kSupported)
    if (s == standard) return true;
  return false;
}

// Expects a remapped number and a record with its defaults already set. It raises Unsupported but
// never lowers it, and a number without a usable row changes nothing else in the record.
void vga_FillVideoSignalInfo(uint32_t m, VideoSignalInfo* vsi) {
  if (is_board_number(m)) {
    bcm_dbg_Print(BCM_DBG_ALWAYS, "VGA_GetInputVideoSignalInfo: mode check again with BCM");
    const uint32_t index = m & 0x7FFF;
    // Accepts 0x8001 to 0x8019. Index 0 is refused here although board_row and the clock functions
    // do take it.
    if (index < 1 || index > 25) {
      vsi->Unsupported = 1;
      return;
    }
    const VgaBoardMode& r = VgaBoardModes[index];
    vsi->FrameRateCode = bcm_get_refresh_rate(static_cast<float>(r.refresh));
    // 3 stands for interlaced and 5 for progressive, in both branches.
    vsi->FrameType = r.interlaced ? 3 : 5;
    vsi->VideoWindow.height = r.vActive;
    vsi->VideoWindow.width = r.hActive;
    // Pixels per second including blanking. Index 16 (1280 x 720) gives 1650 * 750 * 60 =
    // 74250000.
    vsi->PixelRate = static_cast<uint32_t>(r.hTotal) * r.vTotal * r.refresh;
    vsi->hSyncPolarity = r.hSyncPolarity;
    vsi->vSyncPolarity = r.vSyncPolarity;
    // Keeps the board number with its flag bit; top and left are not written in this branch and
    // stay as the caller set them.
    vsi->VgaMode = m;
    return;
  }
  const VgaStandardMode* r = standard_row(m);
  if (!r) {
    vsi->Unsupported = 1;
    return;
  }
  vsi->FrameRateCode = bcm_get_refresh_rate(static_cast<float>(r->rate));
  vsi->FrameType = r->interlaced ? 3 : 5;
  vsi->VideoWindow.top = r->top;
  vsi->VideoWindow.left = r->left;
  vsi->VideoWindow.width = r->width;
  // For an interlaced mode the window holds one field: row 14 lists 768 lines and reports 384.
  vsi->VideoWindow.height = r->interlaced ? static_cast<uint16_t>(r->height / 2) : r->height;
  vsi->hSyncPolarity = r->hSyncPolarity;
  vsi->vSyncPolarity = r->vSyncPolarity;
  vsi->PixelRate = static_cast<uint32_t>(r->vTotal) * r->hTotal * r->rate;
  // Reports the standard and not the row looked up, which undoes the remapping: 533 was read from
  // row 257 and is 533 again here.
  vsi->VgaMode = r->standard;
  // The timing above is filled in even for a refused mode: row 13 (800 x 600 at 85) gets its size
  // and rate together with Unsupported.
  if (!vga_IsSupportedStandard(r->standard)) vsi->Unsupported = 1;
}

// Expects a remapped number; 0x8010 gives 1650. Zero means that no row exists for it, or that the
// row is an unlisted one.
uint32_t vga_HorizontalTotal(uint32_t m) {
  if (is_board_number(m)) {
    const VgaBoardMode* r = board_row(m);
    return r ? r->hTotal : 0;
  }
  const VgaStandardMode* r = standard_row(m);
  return r ? r->hTotal : 0;
}

// Returns 1 when the decoder reports a signal, 2 when it reports none but a sync is still seen,
// and 0 for neither. The sync status is asked for only after the decoder has said no, so state 1
// wins when both would apply.
int32_t vga_GetSignalState() {
  uint32_t status = 0;
  HwlAvdc_GetSignalStatusExt(bcm_GetYPbPrDecoder(), 2, &status);
  if (status != 0) return 1;
  uint8_t sync = 0;
  if (bcm_sbm_GetStatusPair(&sync, nullptr) && sync != 0) return 2;
  return 0;
}

// State 2 counts as locked too, so a sync the decoder cannot use shows as locked with an
// unsupported mode, not as a missing signal.
int32_t vga_GetLockStatus() { return vga_GetSignalState() != 0 ? 1 : 0; }

void VGA_GetInputVideoSignalInfo(VideoSignalInfo* vsi) {
  vsi->Format = 12;
  vsi->PixelFormat = 2;
  vsi->ColorSpaceFormat = 1;
  // Sync without a decoder signal: there is no mode to look up, so the record says unsupported
  // with a size of 0 x 0, and its remaining fields keep what the caller passed in.
  if (vga_GetSignalState() == 2) {
    vsi->Unsupported = 1;
    vsi->VideoWindow.width = 0;
    vsi->VideoWindow.height = 0;
    return;
  }
  vsi->AuxWindow = {0, 0, 0, 2048};
  vsi->vSyncPolarity = 1;
  vsi->hSyncPolarity = 1;
  vsi->HorizontalDecimation = 0;
  // Has to be cleared before vga_FillVideoSignalInfo runs, which can only set it; a later clear
  // would hide a refused mode.
  vsi->Unsupported = 0;
  vsi->VideoMuted = 0;
  vsi->FrameInverted = 0;
  vsi->HdmiReport = 0;
  vsi->reserved1 = 0;
  vsi->IsHdmi = 0;
  vsi->VideoAspectRatio = 1;
  // The board branch of the fill writes no position, so without these zeros an earlier mode's top
  // and left would remain.
  vsi->VideoWindow.top = 0;
  vsi->VideoWindow.left = 0;
  uint32_t m = read_standard();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "VGA_GetInputVideoSignalInfo1: mode(0x%x)", m);
  get_vga_mode_index(&m);
  bcm_dbg_Print(BCM_DBG_ALWAYS, "VGA_GetInputVideoSignalInfo2: mode(0x%x)", m);
  vga_FillVideoSignalInfo(m, vsi);
  bcm_dbg_Print(BCM_DBG_INFO, "Top     == %d", vsi->VideoWindow.top);
  bcm_dbg_Print(BCM_DBG_INFO, "Left    == %d", vsi->VideoWindow.left);
  bcm_dbg_Print(BCM_DBG_INFO, "Width   == %d", vsi->VideoWindow.width);
  bcm_dbg_Print(BCM_DBG_INFO, "Height  == %d", vsi->VideoWindow.height);
  bcm_dbg_Print(BCM_DBG_INFO, "HSyncPolarity  == %d", static_cast<int>(vsi->hSyncPolarity));
  bcm_dbg_Print(BCM_DBG_INFO, "VSyncPolarity   == %d", static_cast<int>(vsi->vSyncPolarity));
  bcm_dbg_Print(BCM_DBG_INFO, "Refresh Rate    == %d", static_cast<int>(vsi->FrameRateCode));
}

// Uses the low byte alone, and 0 means leave the phase as it is; 256 therefore does nothing
// either. The detect mode is set to 0 before the phase is written, and a failure is logged but not
// passed to the caller.
void VGA_SetPhaseAdjust(uint32_t phase) {
  const uint32_t p = phase & 0xFF;
  bcm_dbg_Print(BCM_DBG_INFO, "VGA_SetPhaseAdjust: %d", static_cast<int>(p));
  if (p == 0) return;
  HWL_HANDLE capture = bcm_GetCapture();
  HwlVc_SetVGAPhaseDetectMode(capture, 0, 0);
  const int rc = HwlVc_SetPhaseAdjust(capture, p, 1);
  if (rc != 0) bcm_dbg_Print(BCM_DBG_WARN, "VGA_SetPhaseAdjust: failed to adjust phase (rc: %d)", rc);
}

// Gives the horizontal total from the table, without any offset set through bcm_vga_SetClock, and
// 0 for an unknown mode.
void bcm_vga_GetClock(uint32_t* total) {
  uint32_t m = read_standard();
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_vga_GetClock: mode(0x%x)", m);
  get_vga_mode_index(&m);
  *total = vga_HorizontalTotal(m);
}

// Takes the raw mode number and remaps it itself. The offset is added to the table's total and not
// to the last one set, so repeated calls do not add up: mode 4 with offset -3 gives 800 - 3 = 797
// every time.
void bcm_vga_SetClock(uint32_t mode, int32_t offset) {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_vga_SetClock: mode(0x%x)", mode);
  bcm_dbg_Raw("bcm_vga_SetClock: mode(0x%x), ClockOffset = %d\n", mode, static_cast<int>(offset));
  uint32_t m = mode;
  get_vga_mode_index(&m);
  // Number 0 means no standard; returning here leaves the decoder and the video properties
  // untouched, as an unknown row does below.
  if (m == 0) return;
  HwlAvdcUserStandard record{};
  if (is_board_number(m)) {
    const VgaBoardMode* r = board_row(m);
    if (!r) return;
    // The first blanking part goes where the standard branch puts the sync width.
    record = {m, static_cast<uint32_t>(r->hTotal + offset), r->vTotal, r->refresh, r->hBlank[0], 1};
  } else {
    const VgaStandardMode* r = standard_row(m);
    if (!r) return;
    record = {m, static_cast<uint32_t>(r->hTotal + offset), r->vTotal, r->rate, r->hSyncWidth, 1};
  }
  HwlAvdc_SetStandardHtotal(bcm_GetYPbPrDecoder(), &record);
  bcm_dbg_Raw("%s: new Format htotal = %d, vTotal=%d, vrate=%d\n", "bcm_vga_SetClock", static_cast<int>(record.hTotal),
              static_cast<int>(record.vTotal), static_cast<int>(record.vFreq));
  // Blocks the caller for 200 ms, so that the new total has been in force for a while when the
  // video properties are applied again.
  VyrCore_Sleep(200);
  bcm_property_path_ApplyVideo(bcm_dest_GetMainVideoPath());
}

// Either pointer may be null to skip that answer. The size is in bytes, not rows, and the table is
// constant static data that the caller must neither change nor free.
void vga_GetModeTable(const void** table, uint32_t* size) {
  if (table) *table = VgaBoardModes;
  if (size) *size = kVgaBoardModesBytes;
}
