// The overlay set-up: an overlay request into its scaler's register
// values, in the 21 steps of the scaler's programming, and the scaler's
// memory request interval.
#include "hwaccess/hkd/ovl/engine/setovr.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/bandwidth/calch.h"
#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hfw/vyrmath.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

constexpr char kFile[] = "hkd/ovl/setovr";
// Reports and returns. Most checks in the set-up go on with the value they complained about; the
// few that must stop return false to SetupOverlay.
void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }
constexpr char kNotSupported[] = "Image format not supported by hardware";

// The chips whose scalers take a request interval, and those with the
// extended fields.
bool request_interval_chip(uint32_t device_word) {
  const uint16_t id = ovl_device_id(device_word);
  return id == vyr::kDevice4865 || id == vyr::kDevice4860 || id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}
// Differs from the list above by kDevice4860, which takes a request interval but has no extended
// fields.
bool extended_field_chip(uint32_t device_word) {
  const uint16_t id = ovl_device_id(device_word);
  return id == vyr::kDevice4865 || id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}

struct FormatParams {
  int32_t luma_bytes, chroma_bytes;  // per pixel and per chroma sample
  int32_t huv, vuv;                  // horizontal and vertical chroma subsampling
  int32_t siting;                    // chroma horizontal siting offset, 1/4096 pixel
};

// The figures per pixel drive the line buffer fit, the chroma addresses and the filter phases. An
// unknown format clears known but still returns subsampling factors of 1, so the later divisions
// stay defined after the report.
FormatParams format_params(uint32_t format, uint32_t chroma422, bool* known) {
  *known = true;
  switch (format) {
    case 3:
    case 4: return {2, 0, 1, 1, 0};
    case 6: return {4, 0, 1, 1, 0};
    case 9: return {1, 1, 4, 4, 0};
    case 10: return {1, 1, 2, 2, 2048};
    case 11:
    case 12: return {2, 2, 2, 1, 2048};
    case 13:
    // These formats halve chroma in both directions unless chroma422 is set, which keeps full
    // vertical chroma resolution (vuv 1). Their 2 chroma bytes per sample make a chroma line as
    // wide in bytes as a luma line.
    case 14:
    case 16: return {1, 2, 2, chroma422 ? 1 : 2, 2048};
    default: *known = false; return {1, 2, 1, 1, 0};
  }
}

// The largest source width the line buffer holds, by format row, scaler
// group (OV0; OV1 and OV2) and mode (none, luma step-by, both
// pre-down-scalers, both with luma step-by); 0 no limit.
// clang-format off
constexpr uint32_t kLBMaxSourceWidth[6][2][4] = {
    {{1920, 0, 0, 0}, {1920, 0, 0, 0}},              // 3, 4 (and the unsupported formats)
    {{960, 1920, 1920, 2048}, {480, 960, 960, 1920}},  // 6
    {{1920, 3840, 3840, 4088}, {960, 1920, 1920, 2048}},  // 11, 12
    {{1920, 3840, 3840, 4032}, {960, 1920, 1920, 3840}},  // 13, 16
    {{0, 2560, 0, 4032}, {0, 1280, 0, 2560}},        // 13, 16: luma step-by off, chroma step-by 1
};
// clang-format on

// The set-up's working storage: one set-up runs at a time.
FilterInit_Params g_filter_init;
FilterSetup_Params g_filter_setup;
FilterSetupRequest g_filter_request;
OvlScalerRegValues g_filter_values;
// Filled by horizontal_increments. The luma group is read by horizontal_accumulators and the luma
// step by source_x_window, so step 11 must run before both.
uint32_t g_p1_step, g_p23_step, g_luma_group;
// The two results of filter_init. The next call overwrites them, so each caller copies them into
// the register fields first.
int32_t g_preshift;
uint32_t g_phase;
// The loaded vertical tables handed to the vertical set-up, each ended by
// the end entry.
VideoCoefSet g_vert_tables[2][OVL_FILTER_ENTRIES + 1];

// Runs FilterInit for one plane in one direction. Positions and increments are in 1/4096 of a
// sample; the whole-sample part of the result lands in g_preshift and the fraction in g_phase.
// Both are zeroed first, so nothing carries over from the previous plane.
void filter_init(int32_t start, uint32_t first, uint32_t increment, uint8_t group, uint32_t pick_nearest,
                 uint8_t taps) {
  g_filter_init = {};
  g_filter_init.InitialPosition = start;
  g_filter_init.FirstSample = first;
  g_filter_init.Increment = increment;
  g_filter_init.GroupSize = group;
  g_filter_init.Centring = static_cast<uint8_t>(pick_nearest);
  g_filter_init.Taps = taps;
  g_filter_init.Preshift = &g_preshift;
  g_filter_init.InitialPhase = &g_phase;
  g_preshift = 0;
  g_phase = 0;
  FilterInit(&g_filter_init);
}

// A loaded vertical table of the store into one of the set-up's tables.
const VideoCoefSet* loaded_vertical(const ScalerFilterSlot* store, uint32_t key, uint32_t which) {
  // The luma and chroma tables are both in use during one FilterSetup call, so each has its own
  // storage, chosen by which (0 or 1).
  return OvlLoadedCoefSets(store, key, g_vert_tables[which], false);
}

// Steps 16 and 17: the vertical and horizontal coefficients.
void setup_filters(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params) {
  OverlayDescriptor& d = *params->OverlayDescriptor;
  OverlayRegFields& r = *params->OverlayRegFields;
  // A block number out of range uses the state of unit 0.
  const uint32_t unit = params->OverlayBlockNum < OVL_UNITS ? params->OverlayBlockNum : 0;
  // The coefficient choice belongs to OV0 while this overlay is its partner.
  const OvlhkiOverlayState& owner = g_ovlhki.unit[g_ovlhki.unit[unit].PartnerActive ? 0 : unit];

  // Cleared first, so that the load bit stays 0 when FilterSetup delivers no coefficients.
  r.val_OV0_VCOEF_LOAD_B31 = 0;
  // The filter request below reads these two from the descriptor, so they have to be set before it
  // is built.
  d.SelectedVCoef = static_cast<int32_t>(owner.SharpnessEx[2]);
  d.bVCoefSelected = owner.ComputedFilter[2];
  g_filter_request = {};
  g_filter_request.HorzFuzzFactor = d.HorzFuzzFactor;
  g_filter_request.VertFuzzFactor = d.VertFuzzFactor;
  g_filter_request.ImageFormat = d.SURFACE_FORMAT;
  g_filter_request.Flag = d.CRTCInterlaceEnable;
  g_filter_request.Mode = d.VideoImageType;
  g_filter_request.TenTapMode = d.HORZ_TEN_TAP_MODE;
  g_filter_request.UserTable = d.bLoadedVCoeffEnable;
  g_filter_request.SharpnessEnable = d.bVCoefSelected;
  g_filter_request.SharpnessLevel = static_cast<uint32_t>(d.SelectedVCoef);
  g_filter_values = {};
  // The increments must be final by now. With anamorphic scaling, step 13a has already replaced
  // the horizontal ones with the starting increments of the curve.
  g_filter_values.HLumaInc = r.val_OV0_P1_H_INC;
  g_filter_values.HChromaInc = r.val_OV0_P23_H_INC;
  g_filter_values.VInc = r.val_OV0_V_INC;
  g_filter_setup = {};
  g_filter_setup.OverlayDescriptor = &g_filter_request;
  g_filter_setup.RegValues = &g_filter_values;
  g_filter_setup.Device = info;
  // OV0 has a luma and a chroma vertical table, OV1 and OV2 one.
  if (unit == 0) {
    g_filter_setup.UserLumaTable = loaded_vertical(params->OvlScalerCoef, 0x80420, 0);
    g_filter_setup.UserChromaTable = loaded_vertical(params->OvlScalerCoef, 0x90420, 1);
  } else {
    g_filter_setup.UserLumaTable = loaded_vertical(params->OvlScalerCoef, 0x80408, 0);
  }
  FilterSetup(&g_filter_setup);
  // Without loaded coefficients the table fields keep what they held, and the load bit cleared
  // above marks them as not to be loaded.
  if (g_filter_values.CoefLoaded) {
    for (uint32_t i = 0; i < 20; ++i) r.val_OV0_VCOEF_TAPS[i] = g_filter_values.FivePhaseTaps[i];
    for (uint32_t p = 0; p < VCOEF_ROWS; ++p) {
      for (uint32_t t = 0; t < 4; ++t) {
        r.val_OV0_VCOEF_TABLE[0][p][t] = g_filter_values.VLumaCoef[p][t];
        r.val_OV0_VCOEF_TABLE[1][p][t] = g_filter_values.VChromaCoef[p][t];
      }
    }
    r.val_OV0_VCOEF_LOAD_B31 = g_filter_values.VFilterEnable;
  }

  // SetupHorzVideoFilter gets just info and params, so the horizontal choice has to be in the
  // descriptor before the call.
  d.SelectedHCoefY = static_cast<int32_t>(owner.SharpnessEx[0]);
  d.SelectedHCoefUV = static_cast<int32_t>(owner.SharpnessEx[1]);
  d.SelectedVCoef = static_cast<int32_t>(owner.SharpnessEx[2]);
  d.bHCoefYSelected = owner.ComputedFilter[0];
  d.bHCoefUVSelected = owner.ComputedFilter[1];
  d.bVCoefSelected = owner.ComputedFilter[2];
  SetupHorzVideoFilter(info, params);
}

// One set-up's request, registers and the figures its steps hand on.
struct Setup {
  // The first eight members are filled in this order by the braces in SetupOverlay, so their order
  // must not change alone.
  tag_HKD_DEVICE_INFO* info;
  SetupOverlay_Params* params;
  // d and r refer to the caller's own structures. Steps write back into the descriptor as well:
  // the 16.16 source rectangle, the filter choice and the clamped destination bottom.
  OverlayDescriptor& d;
  OverlayRegFields& r;
  const ModeInfo& mode;
  uint32_t device, block, format;
  // The address split and the line buffer.
  uint32_t step_shift = 0, addr_shift = 0, offset_mask = 0, page_shift = 0;
  // Stays at 96 when the block number is unknown.
  int32_t lb_octwords = 96;
  // The format.
  FormatParams fp{};
  int32_t huv = 1, vuv = 1;
  // The source columns, of luma and chroma.
  int32_t left = 0, right = 0, src_width = 0, first = 0, last = 0, used = 0, c_last = 0;
  // The source lines after the base shift.
  int32_t shift = 0, top = 0, bottom = 0, height = 0, window_top = 0, usable_bottom = 0;
  // The decimation and the vertical window.
  uint32_t log = 0, log_shift = 0;
  // y0 and y1 count lines after decimation and fo is the offset in undecimated lines, so a surface
  // line is y x dec + fo. In a field of a frame, dec is 2 and fo picks the field.
  int32_t dec = 1, y0 = 0, y1 = 0, fo = 0;
  // The window extension (option bit 9 of OV0 and OV1).
  OvlhkiOverlayState* own = nullptr;
  // Set for blocks 0 and 1 alone, so own is not null wherever extend is true.
  bool extend = false;
  int32_t ext_bottom = 0;
  // What the line buffer asks of the horizontal step-by.
  uint32_t luma_step_request = 0, chroma_step_request = 0;
  // The vertical increment's field form.
  uint32_t v_field = 0;
  bool both_predwnsc = false;
};

// 1. Working storage, the address split and the line buffer's width.
void address_split(Setup& s) {
  g_filter_setup = {};
  g_filter_init = {};
  s.r.bLoopbackInput = s.d.bLoopbackInput;
  // With pixel doubling the horizontal increments are doubled for the phase computation in step
  // 13a; the increment registers themselves are not changed by it.
  s.step_shift = s.mode.ulPixelDoubling & 1;
  const bool early = ovl_early_chip(s.device);
  // Early chips address the surface in 4096-byte pages with no offset. The others use 64-byte
  // units, of which the low 5 bits are the offset and the rest the page of 2048 bytes.
  s.addr_shift = early ? 12 : 6;
  s.offset_mask = early ? 0 : 31;
  s.page_shift = early ? 0 : 5;
  switch (s.block) {
    // The capacity depends on the overlay: OV0 holds about twice what OV1 and OV2 do, so the same
    // picture may need step-by on one and not on the other.
    case 0: s.lb_octwords = early ? 180 : 240; break;
    case 1: s.lb_octwords = early ? 96 : 122; break;
    case 2: s.lb_octwords = 122; break;
    default: fail(__LINE__, "Unknown overlay block selected (it should be OV0, OV1 or OV2)!\n"); break;
  }
}

// 2. The format's figures; false when its chroma subsampling is none.
bool format_figures(Setup& s) {
  bool known = true;
  s.fp = format_params(s.format, s.d.Chroma422, &known);
  // An unknown format is reported but does not end the set-up; later steps report it again in
  // their own switches.
  if (!known) fail(__LINE__, kNotSupported);
  s.huv = s.fp.huv;
  s.vuv = s.fp.vuv;
  // huv and vuv divide widths, addresses and phases in later steps, so a zero has to stop the
  // set-up here.
  if (s.huv == 0) {
    fail(__LINE__, "HorzUVSubSample = 0 in SetupOverlay");
    return false;
  }
  if (s.vuv == 0) {
    fail(__LINE__, "VertUVSubSample = 0 in SetupOverlay");
    return false;
  }
  return true;
}

// 3. The source rectangle: 16.16 from the doubles unless given.
void source_columns(Setup& s) {
  OverlayDescriptor& d = s.d;
  // The result goes back into the descriptor because AutoSetVideoScalerRequestInterval reads the
  // 16.16 values later. Adding 0.5 rounds positive values: 10.5 becomes 688128.
  if (d.PHYSICAL_Src16 == 0) {
    d.PHYSICAL_Src16Left = static_cast<int32_t>(d.PHYSICAL_SrcLeft * 65536.0 + 0.5);
    d.PHYSICAL_Src16Right = static_cast<int32_t>(d.PHYSICAL_SrcRight * 65536.0 + 0.5);
    d.PHYSICAL_Src16Top = static_cast<int32_t>(d.PHYSICAL_SrcTop * 65536.0 + 0.5);
    d.PHYSICAL_Src16Bottom = static_cast<int32_t>(d.PHYSICAL_SrcBottom * 65536.0 + 0.5);
  }
  s.left = d.PHYSICAL_Src16Left / 65536;
  s.right = d.PHYSICAL_Src16Right / 65536;
  s.src_width = static_cast<int32_t>(d.SrcWidth);
  s.first = std::max(s.left, 0);
  // The right edge is exclusive and last is inclusive. For 0 to 1920 in a surface 1920 wide, last
  // is 1919 and used is 1920.
  s.last = std::min(s.right, s.src_width) - 1;
  s.used = s.last - s.first + 1;
  // The range checks only report. Together they ask for at least two columns inside the surface.
  if (!(s.first >= 0 && s.first < s.src_width - 1)) fail(__LINE__, "rSrcLeft is out of legal range.");
  if (!(s.last > 0 && s.last < s.src_width)) fail(__LINE__, "rSrcRight is out of legal range.");
  if (!(s.first < s.last)) fail(__LINE__, "rSrcLeft must be less than rSrcRight is out of legal range.");
  if (s.src_width % s.huv != 0) {
    fail(__LINE__, "SrcWidth must be set so that there is an integer number of subsampled pixels");
  }
  const int32_t chroma_width = s.src_width / s.huv;
  const int32_t c_first = std::max(s.left / s.huv, 0);
  // Rounded up, so that a chroma sample half covered by the last luma column is still read: a
  // right edge of 1919 with huv 2 gives 960 samples and c_last 959.
  s.c_last = std::min(vyr_int_div_ceil(s.right, s.huv), chroma_width) - 1;
  if (!(c_first >= 0 && c_first < chroma_width - 1)) fail(__LINE__, "rSrcLeft is out of legal range.");
  if (!(s.c_last > 0 && s.c_last < chroma_width)) fail(__LINE__, "rSrcRight is out of legal range.");
  if (!(c_first < s.c_last)) fail(__LINE__, "rSrcLeft must be less than rSrcRight is out of legal range.");
}

// 4. The vertical base shift keeps the line numbers within the registers.
void vertical_base(Setup& s) {
  const OverlayDescriptor& d = s.d;
  s.shift = std::max(0, vyr_int_div_ceil(d.PHYSICAL_Src16Bottom, 1 << 24) * 256 - 8192);
  s.top = d.PHYSICAL_Src16Top / 65536 - s.shift;
  s.bottom = d.PHYSICAL_Src16Bottom / 65536 - s.shift;
  s.height = static_cast<int32_t>(d.SrcHeight) - s.shift;
  if (!(s.top < s.bottom)) fail(__LINE__, "Source Lines Used less than or equal to zero.");
  s.window_top = s.top;
  if (s.top < 0) {
    fail(__LINE__, "(SrcTopAfterYOffsetTransfer) should be greater than or equal to zero");
    s.window_top = 0;
  }
  s.usable_bottom = std::min(static_cast<int32_t>(d.SrcHeight), s.bottom);
  if (s.format != 13 && d.MPEG_16LINE_OFFSET != 0) {
    fail(__LINE__, "Didn't expect MPEG_16LINE_OFFSET to be programmed in a format other than format 13");
  }
  switch (s.format) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 12: s.r.val_OV0_MPEG_16LINE_OFFSET = 0; break;
    case 9:
    case 10:
    case 13:
    case 14:
    case 16:
      // The offset counts units of 16 lines, so a shift of 256 lines takes 16 off. The subtraction
      // is unsigned: an offset smaller than that wraps to a huge value, which the test for 512
      // below catches.
      s.r.val_OV0_MPEG_16LINE_OFFSET = d.MPEG_16LINE_OFFSET - static_cast<uint32_t>(s.shift / 16);
      if (s.r.val_OV0_MPEG_16LINE_OFFSET >= 512)
        fail(__LINE__, "OverlayRegFields->val_OV0_MPEG_16LINE_OFFSET was too large");
      break;
    default: fail(__LINE__, kNotSupported); break;
  }
}

// 5. The vertical window by the image type.
void vertical_window(Setup& s) {
  const OverlayDescriptor& d = s.d;
  s.log = d.LOG_V_DECIMATION_FACT;
  // A decimation past 2^15 (a corrupt request) is computed as 2^15.
  s.log_shift = std::min<uint32_t>(s.log, 15);
  s.dec = 1 << s.log_shift;
  const int32_t dec = s.dec, log = static_cast<int32_t>(s.log);
  // A field pair source is windowed the same way whatever VideoImageType says, hence the early
  // return.
  if (d.FieldPairSource == 1) {
    s.y0 = vyr_int_div_floor(s.window_top, dec);
    s.y1 = vyr_int_div_ceil(s.usable_bottom, dec) - 1;
    s.fo = (s.window_top % dec) == 1 ? 1 : 0;
    return;
  }
  switch (d.VideoImageType) {
    case 1:
      s.y0 = vyr_int_div_floor(s.window_top + log, dec);
      s.y1 = vyr_int_div_ceil(s.usable_bottom, dec) - 1;
      break;
    case 0:
    case 3:
      s.y0 = vyr_int_div_floor(s.window_top, dec);
      s.y1 = vyr_int_div_ceil(s.usable_bottom, dec) - 1;
      s.fo = (s.window_top & 1) ? 1 : 0;
      break;
    case 2:
      s.y0 = vyr_int_div_floor(s.window_top, dec);
      s.y1 = vyr_int_div_ceil(s.usable_bottom - log, dec) - 1;
      s.fo = log;
      break;
    default: fail(__LINE__, "VideoImageType must be 0 (Frame), 1 (Top Field) or 2 (Bottom Field)"); break;
  }
}

// 6. The source lines, with the window extension's bottom margin.
void source_lines(Setup& s) {
  OverlayRegFields& r = s.r;
  s.own = s.block < OVL_UNITS ? &g_ovlhki.unit[s.block] : nullptr;
  s.extend = s.block < 2 && (g_ovlhki.words[s.block].UserOptions & (1u << 9)) != 0;
  if (s.extend) {
    s.ext_bottom = static_cast<int32_t>(s.own->ExtendBottom);
    // Tested against y0 so that the lowered offset cannot make the start line negative.
    if (s.y0 >= s.ext_bottom / 4) s.fo -= s.ext_bottom / 4;
  }
  r.val_OV0_SOURCE_Y_START = static_cast<uint32_t>(s.y0 * s.dec + s.fo);
  int32_t y_end = s.y1 * s.dec + s.fo + s.ext_bottom;
  if (r.val_OV0_SOURCE_Y_START >= 8192) fail(__LINE__, "OverlayRegFields->val_OV0_SOURCE_Y_START value too large");
  // The end never passes the last line of the surface, counted after the base shift.
  y_end = std::min(y_end + s.ext_bottom, s.height - 1);
  r.val_OV0_SOURCE_Y_END = static_cast<uint32_t>(y_end);
}

// 7. Does a line fit the line buffer, or must a plane step by?
void line_buffer_fit(Setup& s) {
  const OverlayDescriptor& d = s.d;
  const int32_t lb = s.lb_octwords;
  const int32_t n_luma = ((s.last * s.fp.luma_bytes) >> 4) + 1;
  const int32_t m_chroma = ((s.c_last * s.fp.chroma_bytes) >> 4) + 1;
  uint32_t& luma = s.luma_step_request;
  uint32_t& chroma = s.chroma_step_request;
  switch (s.format) {
    // These formats ask for step-by in both planes at any width.
    case 3:
    case 4: luma = chroma = 1; break;
    case 6:
    case 11:
    case 12: {
      int32_t o = (s.last * s.fp.luma_bytes) >> 4;
      // A forced pre-down-scale halves what is stored, so the last octword's index is halved,
      // rounded up.
      if (d.ForcePreDownScale) o = (o + 1) >> 1;
      const int32_t n = o + 1;
      if (lb - 1 < (n + 1) / 2 - 1) {
        fail(__LINE__, "Image width spans more octwords than supported by hardware.");
      } else if (lb - 1 < n - 1) {
        // Stepping by halves the octwords needed. Format 11 with 1920 columns takes 240: OV0 with
        // 240 holds them as they are, OV1 with 122 has to step by.
        luma = chroma = 1;
      }
      break;
    }
    case 9:
    // A plane that does not fit whole steps by on its own. At 1920 columns luma has 120 octwords,
    // the last at position 238: it fits OV0 (0 to 239), while OV1 (0 to 121) must step by and then
    // ends at 118.
    case 10: {
      // Luma octword k sits at 2k, the chroma planes' at 4k + 1 and 4k + 3.
      if (lb - 1 < (n_luma + 1) / 2 * 2 - 2) {
        fail(__LINE__, "Image Y plane width spans more octwords than supported by hardware.");
      } else if (lb - 1 < 2 * n_luma - 2) {
        luma = 1;
      }
      // The U plane's last octword is at 4m - 3 and the V plane's at 4m - 1. Either one
      // overflowing makes chroma step by, as both share one request.
      if (lb - 1 < 4 * ((m_chroma + 1) / 2) - 3) {
        fail(__LINE__, "Image U plane width spans more octwords than supported by hardware.");
      } else if (lb - 1 < 4 * m_chroma - 3) {
        chroma = 1;
      }
      if (lb - 1 < 4 * ((m_chroma + 1) / 2) - 1) {
        fail(__LINE__, "Image V plane width spans more octwords than supported by hardware.");
      } else if (lb - 1 < 4 * m_chroma - 1) {
        chroma = 1;
      }
      break;
    }
    case 13:
    case 16: {
      // The width is rounded up to whole 64-byte units before it is counted.
      const int32_t w = (s.last + 63) / 64 * 64;
      const int32_t c = d.ForcePreDownScale ? ((w * s.fp.luma_bytes) >> 5) + 2 : (w * s.fp.luma_bytes) >> 4;
      // Luma and chroma take c octwords each. The cheapest reduction that fits is chosen: chroma
      // alone first, then both. On OV0 (240), 2048 columns give c = 128: 256 is too much, but 64 +
      // 128 = 192 fits with chroma stepping. On OV1 (122), 1920 columns give c = 120: 180 is too
      // much, but 60 + 60 fits with both.
      if (2 * c > lb) {
        const int32_t h = (c + 1) / 2;
        if (h + c <= lb) {
          chroma = 1;
        } else if (2 * h <= lb) {
          luma = chroma = 1;
        } else {
          fail(__LINE__, "Image Y and UV plane widths span more octwords than supported by hardware.");
        }
      }
      break;
    }
    default: fail(__LINE__, kNotSupported); break;
  }
  // Placed last, so that it overrides a fit found above.
  if (d.ForceHStepBy) luma = chroma = 1;
}

// 8. The surface addresses, moved down by the base shift.
void surface_addresses(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  for (uint32_t i = 0; i < 4; ++i) {
    // Tiled surfaces must start on a 2048-byte page, linear ones on a 64-byte fetch, because the
    // low address bits are dropped when the address is split below.
    if (d.SurfaceIsTiled && d.BaseOffsetOfSurface[i] % 2048 != 0) {
      fail(__LINE__, "BaseOffsetOfSurface (in Bytes) must be a multiple of the PageSizeInBytes");
    } else if (!d.SurfaceIsTiled && d.BaseOffsetOfSurface[i] % 64 != 0) {
      fail(__LINE__, "BaseOffsetOfSurface (in Bytes) must be a multiple of the BytesPerMinFetch");
    }
  }
  const uint32_t y_off = d.SurfacePitch * static_cast<uint32_t>(s.shift);
  // Chroma has fewer lines, so it moves down by fewer: a shift of 256 lines with vuv 2 is 128
  // chroma lines. The shift is a multiple of 256, so the division leaves no remainder.
  const uint32_t c_off = d.SurfacePitch * static_cast<uint32_t>(s.shift / s.vuv);
  const uint32_t* base = d.BaseOffsetOfSurface;
  uint32_t address[4] = {};
  switch (s.format) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 12:
      for (uint32_t i = 0; i < 4; ++i) address[i] = base[i] + y_off;
      break;
    // The buffer order differs between the two formats: 13 alternates luma and chroma, while 16
    // has both luma buffers first and then both chroma buffers. The offsets must follow that
    // order.
    case 13:
      address[0] = base[0] + y_off;
      address[1] = base[1] + c_off;
      address[2] = base[2] + y_off;
      address[3] = base[3] + c_off;
      break;
    case 16:
      address[0] = base[0] + y_off;
      address[1] = base[1] + y_off;
      address[2] = base[2] + c_off;
      address[3] = base[3] + c_off;
      break;
    default: fail(__LINE__, kNotSupported); break;
  }
  uint32_t* const page_field[4] = {&r.val_OV0_VID_BUF0_PAGE, &r.val_OV0_VID_BUF1_PAGE, &r.val_OV0_VID_BUF2_PAGE,
                                   &r.val_OV0_VID_BUF3_PAGE};
  uint32_t* const offset_field[4] = {&r.val_OV0_VID_BUF0_OFFSET, &r.val_OV0_VID_BUF1_OFFSET, &r.val_OV0_VID_BUF2_OFFSET,
                                     &r.val_OV0_VID_BUF3_OFFSET};
  for (uint32_t i = 0; i < 4; ++i) {
    // Away from the early chips, address 0x100840 is unit 0x4021, which splits into page 0x201 and
    // offset 1. An early chip gets page 0x100 and no offset.
    const uint32_t a = address[i] >> s.addr_shift;
    *page_field[i] = (a & ~s.offset_mask) >> s.page_shift;
    *offset_field[i] = a & s.offset_mask;
  }
  OvlhkiOverlayState& ov1 = g_ovlhki.unit[1];
  // When OV1 works as the partner of OV0, the request carries three more luma addresses. They are
  // left in OV1's state and not in these register fields, packed with the page from bit 11 and the
  // offset from bit 6.
  if (s.format == 16 && s.block == 0 && ov1.PartnerActive && ov1.PartnerOverlay == 0) {
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t a = (base[4 + k] + y_off) >> s.addr_shift;
      const uint32_t page = (a & ~s.offset_mask) >> s.page_shift, offset = a & s.offset_mask;
      ov1.PartnerFieldBuffer[k] = ((page << 11) & 0x0FFFF800u) | (offset << 6);
    }
    ov1.PartnerFieldByte = d.PartnerFieldByte;
  }
}

// 9. The vertical increment (4.12) and its field form.
void vertical_increment(Setup& s) {
  const OverlayDescriptor& d = s.d;
  // Both destination edges are inclusive, hence the 1.
  const auto dest_lines = static_cast<int32_t>(d.PHYSICAL_DestBottom - d.PHYSICAL_DestTop + 1);
  // Source lines in 1/4096, less the fractional part, doubled for an interlaced display because
  // each field draws every second line. 1080 lines onto 720 without decimation give 6144, which is
  // 1.5; interlaced it is 12288. Masking with 31 keeps the shift count within the width of an int.
  const int32_t span = ((s.bottom - s.top) * 4096 - static_cast<int32_t>(d.SrcSpanFrac))
                       << (d.CRTCInterlaceEnable & 31);
  s.r.val_OV0_V_INC = static_cast<uint32_t>(vyr_int_div_round(span, s.dec * dest_lines));
  // The increment with the interlace doubling taken out again, which step 14 uses for the phases.
  s.v_field = s.r.val_OV0_V_INC >> (d.CRTCInterlaceEnable & 31);
}

// 10. Lines in per line out, the pitch and the decimation.
void pitch_and_decimation(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  if (d.P1_MAX_LN_IN_PER_LN_OUT >= 1 && d.P1_MAX_LN_IN_PER_LN_OUT <= 4) {
    // The field has two bits, so 4 is stored as 0. A value outside 1 to 4 is reported and the
    // field left as it was.
    r.val_OV0_P1_MAX_LN_IN_PER_LN_OUT = d.P1_MAX_LN_IN_PER_LN_OUT & 3;
  } else {
    fail(__LINE__, "Invalid value for P1_MAX_LN_IN_PER_LN_OUT");
  }
  if (d.P23_MAX_LN_IN_PER_LN_OUT >= 1 && d.P23_MAX_LN_IN_PER_LN_OUT <= 4) {
    r.val_OV0_P23_MAX_LN_IN_PER_LN_OUT = d.P23_MAX_LN_IN_PER_LN_OUT & 3;
  } else {
    fail(__LINE__, "Invalid value for P23_MAX_LN_IN_PER_LN_OUT");
  }
  if (d.SurfaceIsTiled) {
    if (d.SurfacePitch % 64 != 0) fail(__LINE__, "SurfacePitch (in Bytes) must be a multiple of TileWidthInBytes");
    if (s.log > 3) fail(__LINE__, "LOG_V_DECIMATION_FACT must be 0, 1, 2, or 3");
  } else {
    switch (s.format) {
      case 3:
      case 4:
      case 6:
      case 11:
      case 12:
      case 13:
      case 14:
      case 16:
        if (d.SurfacePitch % 64 != 0) fail(__LINE__, "SurfacePitch (in Bytes) must be a multiple of BytesPerMinFetch");
        break;
      case 9:
      case 10:
        // The formats with separate U and V planes need twice the alignment of the others.
        if (d.SurfacePitch % 128 != 0) {
          fail(__LINE__, "SurfacePitch (in Bytes) must be a multiple of 2*BytesPerMinFetch");
        }
        break;
      default: fail(__LINE__, kNotSupported); break;
    }
  }
  if (d.SurfacePitch / 64 >= 256) fail(__LINE__, "Surface pitch exceeds limits of hardware");
  // The pitch is programmed in units of 64 bytes and is expected to stay below 256, so 16320 bytes
  // is the largest accepted: a pitch of 1920 becomes 30.
  r.val_OV0_SRC_PITCH = d.SurfacePitch / 64;
  // This is the requested value, not the one limited to 15 that the line arithmetic uses.
  r.val_OV0_LOG_V_DECIMATION_FACT = s.log;
}

// 11. The horizontal increments, step-by and pre-down-scaling.
void horizontal_increments(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  const ModeInfo& mode = s.mode;
  // Anamorphic scaling takes its width from Virt_Width; otherwise it is the inclusive destination
  // width.
  const uint32_t dest_width = d.bAnamorphicScaling ? d.Virt_Width : d.PHYSICAL_DestRight - d.PHYSICAL_DestLeft + 1;
  const auto source_width = static_cast<uint32_t>(s.right - s.left);
  const OvlDisplayMode calc_mode{OVL_SCALER_CLOCK_HZ, mode.ulDclkHz, mode.ulXclkHz,
                                 mode.uwHTotal,       mode.uwVTotal, mode.uwInterlaceEn != 0 ? 1u : 0u};
  // Defaults in case the calculation leaves them unset. A luma step still 0 afterwards ends the
  // set-up in source_x_window.
  g_p1_step = g_p23_step = 0;
  g_luma_group = 2;
  Calc_H_INC_STEP_BY_INT(s.format, dest_width, source_width, s.luma_step_request, s.chroma_step_request,
                         d.AllowPreDownScale, d.ForcePreDownScale, &r.val_OV0_P1_H_INC, &r.val_OV0_P1_H_STEP_BY,
                         &r.val_OV0_P23_H_INC, &r.val_OV0_P23_H_STEP_BY, &g_luma_group, &g_p1_step, &g_p23_step,
                         &r.val_OV0_P1_PREDWNSC, &r.val_OV0_P23_PREDWNSC, &calc_mode);
  // The display service is told which planes step by. The values are known just after the
  // calculation, so these calls cannot move ahead of it.
  hkd_service_ops()->ovl_adjust_vee(s.info, r.val_OV0_P1_H_STEP_BY != 0, r.val_OV0_P23_H_STEP_BY != 0);
  hkd_service_ops()->ovl_adjust_dr(s.info, r.val_OV0_P1_H_STEP_BY != 0, r.val_OV0_P23_H_STEP_BY != 0);
  // Pre-down-scaling luma while chroma stays at full width is the one combination refused for
  // these two formats.
  if ((s.format == 13 || s.format == 16) && r.val_OV0_P1_PREDWNSC && !r.val_OV0_P23_PREDWNSC) {
    fail(__LINE__, "You must predownscale either the CrCb only, or both the CrCb and the Y together in planer modes.");
  }
  // The increment has to fit in 14 bits.
  if (r.val_OV0_P1_H_INC >= 0x4000) fail(__LINE__, "Calculated an illegal value for OV0_P1_H_INC");
  if (r.val_OV0_P23_H_INC >= 0x4000) fail(__LINE__, "Calculated an illegal value for OV0_P23_H_INC");
  r.val_OV0_HORZ_PICK_NEAREST = d.HORZ_PICK_NEAREST;
}

// 12. The window extension's left and top margins.
void extension_margins(Setup& s) {
  // Runs after step 11, so that the margins do not change the scale factor, and before step 13,
  // which takes the start column from s.left.
  if (!s.extend) return;
  const auto ext_left = static_cast<int32_t>(s.own->ExtendLeft);
  auto ext_top = static_cast<uint32_t>(s.own->ExtendTop);
  const bool field = s.d.VideoImageType == 1 || s.d.VideoImageType == 2;
  switch (s.format) {
    // Format 13 takes the whole top margin for a field, the default case half of it, format 16
    // none. Frames get no top margin here.
    case 13: ext_top = field ? ext_top : 0; break;
    case 16: ext_top = 0; break;
    default: ext_top = field ? ext_top / 2 : 0; break;
  }
  // Start and end move together, so the number of lines is kept. A margin larger than the start
  // line is dropped altogether, as the unsigned subtraction would wrap.
  if (s.r.val_OV0_SOURCE_Y_START >= ext_top) {
    s.r.val_OV0_SOURCE_Y_START -= ext_top;
    s.r.val_OV0_SOURCE_Y_END -= ext_top;
  }
  if (ext_left < s.left) s.left -= ext_left;
}

// 13a. The horizontal accumulators and the anamorphic increments.
void horizontal_accumulators(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  const uint8_t taps = d.HORZ_TEN_TAP_MODE ? 10 : 4;
  // The position is the first visible column, while the first sample is the column where reading
  // starts. They differ when the left margin has moved s.left, and FilterInit gets both.
  filter_init(s.first * 4096, static_cast<uint32_t>(s.left), r.val_OV0_P1_H_INC << s.step_shift,
              static_cast<uint8_t>(g_luma_group), r.val_OV0_HORZ_PICK_NEAREST, taps);
  r.val_OV0_P1_H_ACCUM_INIT = g_phase >> 7;
  r.val_OV0_P1_PRESHIFT = static_cast<uint32_t>(g_preshift);
  // The chroma position is the luma position plus the siting, in chroma samples: column 0 with
  // siting 2048 and huv 2 gives 1024, a quarter of a sample.
  filter_init((s.first * 4096 + s.fp.siting) / s.huv, static_cast<uint32_t>(s.left / s.huv),
              r.val_OV0_P23_H_INC << s.step_shift, 2, r.val_OV0_HORZ_PICK_NEAREST, taps);
  r.val_OV0_P23_H_ACCUM_INIT = g_phase >> 7;
  r.val_OV0_P23_PRESHIFT = static_cast<uint32_t>(g_preshift);
  if (!d.bAnamorphicScaling) {
    r.val_OV0_ANAM_EN = 0;
    return;
  }
  r.val_OV0_ANAM_EN = 1;
  r.val_OV0_ANAM_INF1 = d.Inf1;
  r.val_OV0_ANAM_INF2 = d.Inf2;
  r.val_OV0_ANAM_INF3 = d.Inf3;
  r.val_OV0_ANAM_INF4 = d.Inf4;
  // The anamorphic increments carry 8 more fraction bits than the register: 0x123456 is stored as
  // 0x1234 with fraction 0x56. They replace the even increments only now, after the accumulators
  // above were worked out from those.
  uint32_t start = d.H_Inc_Start, delta = d.H_Inc_Delta;
  // The pre-down-scaler already halves the samples, so the scaler steps half as far through them.
  if (r.val_OV0_P1_PREDWNSC) {
    start /= 2;
    delta /= 2;
  }
  r.val_OV0_P1_H_INC = start >> 8;
  r.val_OV0_P1_H_INC_FRAC = start & 0xFF;
  r.val_OV0_P1_H_INC_DELTA = delta;
  r.val_OV0_P1_H_INC_DELTA_NEG = d.bH_IncDeltaNegative != 0;
  // Chroma has half the luma's columns, hence 2, and half of that again behind the
  // pre-down-scaler.
  const uint32_t div = r.val_OV0_P23_PREDWNSC ? 4 : 2;
  start = d.H_Inc_Start / div;
  delta = d.H_Inc_Delta / div;
  r.val_OV0_P23_H_INC = start >> 8;
  r.val_OV0_P23_H_INC_FRAC = start & 0xFF;
  r.val_OV0_P23_H_INC_DELTA = delta;
  r.val_OV0_P23_H_INC_DELTA_NEG = d.bH_IncDeltaNegative != 0;
  r.val_OV0_1380_B16 = 0;
  r.val_OV0_138C_B24 = 0;
}

// 13b. The source columns, clipped to what the line buffer takes; false
// when the luma step is none.
bool source_x_window(Setup& s) {
  OverlayRegFields& r = s.r;
  r.val_OV0_SOURCE_X_START = static_cast<uint32_t>(s.left);
  const auto step = static_cast<int32_t>(g_p1_step);
  // Guards the division below. SetupOverlay then stops, with steps 14 to 21 not done.
  if (step == 0) {
    fail(__LINE__, "P1StepSize = 0 in SetupOverlay");
    return false;
  }
  // The last column is rounded down to a multiple of the step: from column 0 with 1920 used and
  // step 2, it is 2 x (1919 / 2) = 1918.
  int32_t x_end = std::min(step * ((s.left + s.used - 1) / step), s.src_width - 1);
  if (s.extend) x_end += static_cast<int32_t>(s.own->ExtendRight);
  if (r.val_OV0_SOURCE_X_START >= 4096) fail(__LINE__, "OverlayRegFields->val_OV0_SOURCE_X_START value too large");
  uint32_t row = 0;
  switch (s.format) {
    case 3:
    case 4: row = 0; break;
    case 6: row = 1; break;
    case 11:
    case 12: row = 2; break;
    case 13:
    // Chroma stepping by alone has a row of its own, since the mode index below knows about the
    // luma step-by and not the chroma one.
    case 16: row = (r.val_OV0_P1_H_STEP_BY == 0 && r.val_OV0_P23_H_STEP_BY == 1) ? 4 : 3; break;
    default: fail(__LINE__, "Unsupported format [in line buffer clipping]."); break;
  }
  s.both_predwnsc = r.val_OV0_P1_PREDWNSC && r.val_OV0_P23_PREDWNSC;
  // Bit 1 for both pre-down-scalers and bit 0 for the luma step-by match the table's four columns.
  // Format 11 on OV1 with luma stepping alone reads row 2, column 1: 1920, so an end column of
  // 2047 is cut to 1919.
  const uint32_t lb_mode = (s.both_predwnsc ? 2u : 0u) + (r.val_OV0_P1_H_STEP_BY ? 1u : 0u);
  const uint32_t widest = kLBMaxSourceWidth[row][s.block == 0 ? 0 : 1][lb_mode];
  if (widest != 0 && static_cast<int64_t>(widest) < x_end + 1) {
    x_end = static_cast<int32_t>(widest) - 1;
    fail(__LINE__, "Video Width exceeds hardware capabilities.");
  }
  r.val_OV0_SOURCE_X_END = static_cast<uint32_t>(x_end);
  return true;
}

// 14. The vertical accumulators.
void vertical_accumulators(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  // A field's lines lie a quarter of a line off the frame's position: 1024 of 4096, up for one
  // field and down for the other. Formats 3, 4 and 6 get no such correction.
  int32_t field_phase = 0;
  switch (s.format) {
    case 3:
    case 4:
    case 6: break;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
      switch (d.VideoImageType) {
        case 0:
        case 3: break;
        case 1: field_phase = 1024; break;
        case 2: field_phase = -1024; break;
        default: fail(__LINE__, "VideoImageType must be FRAME, TOP_FIELD or BOTTOM_FIELD"); break;
      }
      break;
    default: fail(__LINE__, kNotSupported); break;
  }
  r.val_OV0_VERT_PICK_NEAREST = d.VERT_PICK_NEAREST;
  const int32_t dec = s.dec, vuv = s.vuv;
  // The top fraction is given in undecimated lines, so it shrinks with the decimation as the line
  // number does.
  const int32_t top_frac = static_cast<int32_t>(d.SrcTopFrac >> s.log_shift);
  // A plane that steps by is filtered with 2 vertical taps and not 4; chroma below follows its own
  // step-by flag in the same way.
  filter_init((s.top / dec) * 4096 + field_phase + top_frac, r.val_OV0_SOURCE_Y_START / static_cast<uint32_t>(dec),
              s.v_field, 1, r.val_OV0_VERT_PICK_NEAREST, r.val_OV0_P1_H_STEP_BY ? 2 : 4);
  // Whole lines times 32 plus the phase in 1/32 line: a preshift of 2 and a phase of 2048 give 64
  // + 16 = 80. AutoSetVideoScalerRequestInterval shifts right by 5 to get the whole lines back.
  r.val_OV0_P1_V_ACCUM_INIT = static_cast<uint32_t>(g_preshift * 32) + (g_phase >> 7);
  int32_t siting = 0;
  // The two co-locations move chroma by the same distance in opposite directions: 2048 either way
  // for vuv 2, and 0 for vuv 1. Other values mean no offset.
  if (d.ChromaVertCoLocation == 1) {
    siting = (vuv - 1) * 2048;
  } else if (d.ChromaVertCoLocation == 2) {
    siting = -((vuv - 1) * 4096) / 2;
  }
  // The siting is added in luma lines and divided by vuv with the rest, whereas the field phase is
  // added after the division and so counts in chroma lines.
  filter_init(((s.top / dec) * 4096 + siting + top_frac) / vuv + field_phase,
              r.val_OV0_SOURCE_Y_START / static_cast<uint32_t>(vuv * dec), s.v_field / static_cast<uint32_t>(vuv), 1,
              r.val_OV0_VERT_PICK_NEAREST, r.val_OV0_P23_H_STEP_BY ? 2 : 4);
  // With vuv 1 the siting above is 0, so this co-location is expressed as one whole line less. It
  // must come before the preshift is stored.
  if (vuv == 1 && d.ChromaVertCoLocation == 2) --g_preshift;
  switch (s.format) {
    case 9:
    case 10:
    case 13:
    case 14:
    case 16: r.val_OV0_P23_V_ACCUM_INIT = static_cast<uint32_t>(g_preshift * 32) + (g_phase >> 7); break;
    case 3:
    case 4:
    case 6:
    case 11:
    // Without a separately subsampled chroma plane in vertical direction, the accumulator computed
    // above is not used.
    case 12: r.val_OV0_P23_V_ACCUM_INIT = 0; break;
    default: fail(__LINE__, kNotSupported); break;
  }
}

// 15. The pick flags.
void pick_flags(Setup& s) {
  const OverlayDescriptor& d = s.d;
  // Pick-nearest for a whole direction overrides the separate luma and chroma flags of the
  // request.
  s.r.val_OV0_H_PICK_Y = d.HORZ_PICK_NEAREST ? 1 : d.HPickY;
  s.r.val_OV0_H_PICK_UV = d.HORZ_PICK_NEAREST ? 1 : d.HPickUV;
  s.r.val_OV0_V_PICK_Y = d.VERT_PICK_NEAREST ? 1 : d.VPickY;
  s.r.val_OV0_V_PICK_UV = d.VERT_PICK_NEAREST ? 1 : d.VPickUV;
}

// 18. The decoder's buffer control.
void decoder_buffer_control(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  // Gives 0 when adaptive deinterlacing is active with a nonzero DeintWordE, otherwise 1. Frames
  // and field pairs share this choice.
  auto frame_field_select = [&] { return d.AdaptiveDeintActive == 1 && d.DeintWordE != 0 ? 0u : 1u; };
  if (s.format == 13 && d.bDecoderBufferControlled) {
    r.val_OV0_UV_PLANE_IS_WOVEN = 0;
    // Mode 0 goes with the decoder's field word, while the software-driven branch below sets mode
    // 1 and clears that word. The two fields have to change together.
    r.val_OV0_MPEG_SW_CNTRL_MODE = 0;
    r.val_OV0_MPEG_BUF_VERT_SPACING = d.MpegBufVertSpacing;
    r.val_OV0_MPEG_FIELD_SELECT = 0;
    r.val_OV0_DECODER_CTRL = d.DecoderFieldWord;
    r.val_OV0_EVEN_FLD_BUF_NO = d.EvenBufferNumber;
    r.val_OV0_ODD_FLD_BUF_NO = d.OddBufferNumber;
  } else if (s.format == 13) {
    r.val_OV0_UV_PLANE_IS_WOVEN = d.rfv_UV_PLANE_IS_WOVEN;
    r.val_OV0_MPEG_SW_CNTRL_MODE = 1;
    r.val_OV0_MPEG_BUF_VERT_SPACING = d.MpegBufVertSpacing;
    bool type_ok = true;
    switch (d.VideoImageType) {
      case 1: r.val_OV0_MPEG_FIELD_SELECT = 1; break;
      case 2: r.val_OV0_MPEG_FIELD_SELECT = 0; break;
      case 0:
      case 3: r.val_OV0_MPEG_FIELD_SELECT = frame_field_select(); break;
      default:
        fail(__LINE__, "VideoImageType must be FRAME, TOP_FIELD or BOTTOM_FIELD");
        type_ok = false;
        break;
    }
    // For an unknown image type the buffer numbers and the control word keep their earlier values.
    if (type_ok) {
      r.val_OV0_EVEN_FLD_BUF_NO = d.EvenBufferNumber;
      r.val_OV0_ODD_FLD_BUF_NO = d.OddBufferNumber;
      r.val_OV0_DECODER_CTRL = 0;
    }
  } else if (s.format == 16) {
    r.val_OV0_UV_PLANE_IS_WOVEN = r.val_OV0_MPEG_SW_CNTRL_MODE = r.val_OV0_MPEG_BUF_VERT_SPACING = 0;
    r.val_OV0_MPEG_FIELD_SELECT = r.val_OV0_DECODER_CTRL = r.val_OV0_EVEN_FLD_BUF_NO = r.val_OV0_ODD_FLD_BUF_NO = 0;
  } else {
    // The other formats write just these two fields; the remaining decoder fields are not touched.
    if (d.rfv_UV_PLANE_IS_WOVEN) fail(__LINE__, "UV woven only in format 13");
    r.val_OV0_UV_PLANE_IS_WOVEN = 0;
    r.val_OV0_DECODER_CTRL = d.DecoderCtrlWord;
  }
  // Comes last because it overrides what the format branches have chosen, whatever the format.
  if (d.FieldPairSource == 1) {
    r.val_OV0_MPEG_FIELD_SELECT = frame_field_select();
    r.val_OV0_EVEN_FLD_BUF_NO = d.EvenBufferNumber;
    r.val_OV0_ODD_FLD_BUF_NO = d.OddBufferNumber;
    r.val_OV0_DECODER_CTRL = 0;
  }
}

// 19. The pre-down-scaler's mode.
void predownscaler_mode(Setup& s) {
  OverlayRegFields& r = s.r;
  // Formats 11 and 12 qualify on extended chips alone; 13 and 16 do so on any chip.
  const bool new_predwnsc_format =
      s.format == 13 || s.format == 16 || ((s.format == 11 || s.format == 12) && ovl_extended_chip(s.device));
  // The new scaler needs both planes pre-down-scaled and no request for the old one, whereas the
  // line buffer mode below is set as soon as either plane is.
  r.val_OV0_NEW_PREDWNSC_EN = s.both_predwnsc && new_predwnsc_format ? (s.d.FORCE_OLD_PREDWNSCALER ? 0u : 1u) : 0u;
  r.val_OV0_PREDWNSC_LB_MODE = r.val_OV0_P1_PREDWNSC || r.val_OV0_P23_PREDWNSC ? 1 : 0;
}

// 20. The destination, clamped to the display's active height.
void destination(Setup& s) {
  OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  // Any overlay not assigned to display 0, including one without a display, is measured against
  // display 1.
  const uint32_t display = s.block < HKD_OVERLAYS && ovl_overlay_display[s.block] == 0 ? 0 : 1;
  const uint32_t active = (lld_rd32(s.info->regbase, OVL_ACTIVE_AREA_END_REG[display]) >> 16) & 0x7FF;
  if (r.val_OV0_DEST_Y_END > active) r.val_OV0_DEST_Y_END = active;
  // The clamp is written to the descriptor too, so the request interval computed afterwards sees
  // the shortened window. The vertical increment of step 9 came from the full height, so the
  // picture is cropped and not squeezed.
  if (d.PHYSICAL_DestBottom > active) d.PHYSICAL_DestBottom = active;
  r.val_OV0_DEST_X_START = d.PHYSICAL_DestLeft;
  r.val_OV0_DEST_Y_START = d.PHYSICAL_DestTop;
  r.val_OV0_DEST_X_END = d.PHYSICAL_DestRight;
  r.val_OV0_DEST_Y_END = d.PHYSICAL_DestBottom;
  if (r.val_OV0_DEST_Y_START < 3) fail(__LINE__, "CRTC will not work unless OV0_DEST_Y_START is greater than two");
  if (r.val_OV0_DEST_X_END < r.val_OV0_DEST_X_START) fail(__LINE__, "OV0_DEST_X_END must be >= OV0_DEST_X_START");
  if (r.val_OV0_DEST_Y_END < r.val_OV0_DEST_Y_START) fail(__LINE__, "OV0_DEST_Y_END must be >= OV0_DEST_Y_START");
  switch (d.LossyAlgorithmNumber) {
    case 0: r.val_OV0_Y_COMPRESSED = r.val_OV0_UV_COMPRESSED = 0; break;
    case 1:
    // Algorithms 1 and 2 set the same two flags; an unknown number leaves them as they were.
    case 2: r.val_OV0_Y_COMPRESSED = r.val_OV0_UV_COMPRESSED = 1; break;
    default: fail(__LINE__, "Unsupported Lossy Format"); break;
  }
}

// 21. The fields copied as the request gives them.
void plain_copies(Setup& s) {
  const OverlayDescriptor& d = s.d;
  OverlayRegFields& r = s.r;
  r.val_OV0_VIRT_X_START = d.PHYSICAL_VirtLeft;
  r.val_OV0_VIRT_Y_START = d.PHYSICAL_VirtTop;
  r.val_OV0_VIRT_X_END = d.PHYSICAL_VirtRight;
  r.val_OV0_VIRT_Y_END = d.PHYSICAL_VirtBottom;
  r.val_OV0_SPARE = d.Spare;
  r.val_OV0_SPARE2 = 0;
  r.val_OV0_SOURCE_ENABLE = d.SourceEnable;
  r.val_OV0_SURFACES_ARE_TILED = d.SurfaceIsTiled;
  // The scaler is programmed with 13 for format 16. The difference between the two was dealt with
  // earlier, in the buffer order and the decoder fields.
  r.val_OV0_SURFACE_FORMAT = s.format == 16 ? 13 : s.format;
  r.val_OV0_OVERLAY_ENABLE = d.OVERLAY_ENABLE;
  // Adaptive selection is off when the request wants weaving alone, even with adaptive
  // deinterlacing active.
  r.val_OV0_DEINT_ADAPTIVE_SEL = d.AdaptiveDeintActive && !d.AdaptiveDeintWeaveOnly ? 1 : 0;
  r.val_OV0_DEINT_A = d.DeintWordA;
  r.val_OV0_DEINT_B = d.DeintWordB;
  r.val_OV0_DEINT_C = d.DeintWordC;
  r.val_OV0_DEINT_D = d.DeintWordD;
  r.val_OV0_125C_B3 = 0;
  r.val_OV0_DEINT_E = d.DeintWordE;
  r.val_OV0_DEINT_F = d.DeintWordF;
  r.val_OV0_DEINT_G = d.DeintWordG;
  r.val_OV0_DEINT_BIT0 = d.DeintBits & 1;
  r.val_OV0_DEINT_BIT1 = (d.DeintBits >> 1) & 1;
  r.val_OV0_DEINT_ADAPTIVE_ADJ = d.DeinterlaceAdaptiveAdj;
  r.val_OV0_DEINT_ADAPTIVE_BP_OFFSET = d.DeinterlaceAdaptiveBPOffset;
  r.val_OV0_DEINT_ADAPTIVE_4LINE_EN = d.DeinterlaceAdaptive4LineEn;
  r.val_OV0_DEINT_ADAPTIVE_4LINE_OFFSET = d.DeinterlaceAdaptive4LineOffset;
  r.val_OV0_BACKGND_COLOR_ENAB = d.BACKGND_COLOR_ENAB;
  r.val_OV0_BACKGND_COLOR_Y = d.BACKGND_COLOR_Y;
  r.val_OV0_BACKGND_COLOR_U = d.BACKGND_COLOR_U;
  r.val_OV0_BACKGND_COLOR_V = d.BACKGND_COLOR_V;
  r.val_OV0_BACKGND_COLOR_CNTL = d.BACKGND_COLOR_CNTL;
  r.val_OV0_VIRT_WIN_EN = d.VIRT_WIN_EN;
  r.val_OV0_DEINT_H = d.DeintWordH;
  // On other chips these fields keep their contents.
  if (extended_field_chip(s.device)) {
    r.val_OV0_EXT_A = d.ExtFieldA;
    r.val_OV0_EXT_B = d.ExtFieldB;
    r.val_OV0_EXT_C = d.ExtFieldC;
    r.val_OV0_EXT_D = d.ExtFieldD;
    r.val_OV0_EXT_E = d.ExtFieldE;
    r.val_OV0_EXT_F = d.ExtFieldF;
    r.val_OV0_EXT_G = d.ExtFieldG;
    r.val_OV0_EXT_H = d.ExtFieldH;
  }
}

}  // namespace

// Runs the steps in a fixed order, since each reads figures, register fields or globals left by
// earlier ones. A null argument changes nothing. The two early returns leave the register fields
// partly written, and no status is returned to tell the caller.
void SetupOverlay(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params) {
  if (info == nullptr || params == nullptr || params->OverlayDescriptor == nullptr ||
      params->OverlayRegFields == nullptr || params->ModeInfo == nullptr) {
    return;
  }
  Setup s{info,
          params,
          *params->OverlayDescriptor,
          *params->OverlayRegFields,
          *params->ModeInfo,
          info->chip_id,
          params->OverlayBlockNum,
          params->OverlayDescriptor->SURFACE_FORMAT};
  address_split(s);
  if (!format_figures(s)) return;
  source_columns(s);
  vertical_base(s);
  vertical_window(s);
  source_lines(s);
  line_buffer_fit(s);
  surface_addresses(s);
  vertical_increment(s);
  pitch_and_decimation(s);
  horizontal_increments(s);
  extension_margins(s);
  horizontal_accumulators(s);
  if (!source_x_window(s)) return;
  vertical_accumulators(s);
  pick_flags(s);
  // 16, 17. The vertical and horizontal filter coefficients.
  setup_filters(info, params);
  decoder_buffer_control(s);
  predownscaler_mode(s);
  destination(s);
  plain_copies(s);
  // Has to be last: it needs the vertical increment, the luma accumulator and the clamped
  // destination from the steps above.
  if (request_interval_chip(s.device)) AutoSetVideoScalerRequestInterval(info, params);
}

// Gathers its input from the descriptor and from register fields already filled in, so it relies
// on the source rectangle being present in 16.16 and on steps 9 and 14 having run for the same
// request.
void AutoSetVideoScalerRequestInterval(tag_HKD_DEVICE_INFO*, SetupOverlay_Params* params) {
  if (params == nullptr || params->OverlayDescriptor == nullptr || params->OverlayRegFields == nullptr ||
      params->ModeInfo == nullptr) {
    return;
  }
  const OverlayDescriptor& d = *params->OverlayDescriptor;
  OverlayRegFields& r = *params->OverlayRegFields;
  const ModeInfo& mode = *params->ModeInfo;
  OvlReqIntervalParams p{};
  p.ulDispClockHz = mode.ulDclkHz;
  p.ulXClockHz = mode.ulXclkHz;
  p.ulVInc = r.val_OV0_V_INC;
  // The whole lines of the luma accumulator, without its 1/32 fraction, serve for both weights.
  p.ulPrefetchWeight0 = r.val_OV0_P1_V_ACCUM_INIT >> 5;
  p.ulPrefetchWeight1 = r.val_OV0_P1_V_ACCUM_INIT >> 5;
  // Any decimation counts as 2, whatever its depth.
  p.ulFieldDivisor = d.LOG_V_DECIMATION_FACT != 0 ? 2 : 1;
  // The mode holds the totals less one, so 2199 stands for 2200 dots.
  p.uwDispHTotal = mode.uwHTotal + 1;
  p.uwDispVTotal = mode.uwVTotal + 1;
  p.ulInterlaceShift = mode.uwInterlaceEn != 0 ? 1 : 0;
  p.ulSurfaceFormat = d.SURFACE_FORMAT == 16 ? 13 : d.SURFACE_FORMAT;
  p.ulSrcXStart = static_cast<uint32_t>(d.PHYSICAL_Src16Left) >> 16;
  p.ulSrcXEnd = static_cast<uint32_t>(d.PHYSICAL_Src16Right) >> 16;
  p.ulSrcYStart = static_cast<uint32_t>(d.PHYSICAL_Src16Top) >> 16;
  p.ulSrcYEnd = static_cast<uint32_t>(d.PHYSICAL_Src16Bottom) >> 16;
  p.ulDstXStart = d.PHYSICAL_DestLeft;
  p.ulDstXEnd = d.PHYSICAL_DestRight;
  p.ulDstYStart = d.PHYSICAL_DestTop;
  p.ulDstYEnd = d.PHYSICAL_DestBottom;
  p.bUVSameHeight = d.Chroma422;
  ovlhki_CalculateRequestInterval(&p);
  // Halving rounds down, so an interval of 1 becomes 0 and is reported below. The report does not
  // stop the value from being kept and enabled.
  r.val_OV0_REQ_INTERVAL = d.HalveRequestInterval == 1 ? p.ulReqInterval / 2 : p.ulReqInterval;
  if (r.val_OV0_REQ_INTERVAL < 1 || r.val_OV0_REQ_INTERVAL > 255) {
    fail(__LINE__, "OVx_REQ_INTERVAL doesn't seem to be reasonable");
  }
  r.val_OV0_REQ_INTERVAL_EN = 1;
}
