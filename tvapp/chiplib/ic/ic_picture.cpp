// Picture control of an image-correction instance: the settings record
// with its validation and store, the apply that recomputes the eight
// colour-converter tables for the display's mode and sends them with the
// mute table, the neutral colour conversion, mute, destination space and
// the display's hand-over of its mode; also the bypass converters and the
// overlay's converter sets.
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kModule = HWL_IC;
constexpr int32_t kFailure = 3;
// Used where a display mode has not been set yet and the entry still returns HWL_OK; messages that
// go with an error return use kFailure.
constexpr int32_t kNotice = 4;

// Set when a set of the chromaticity group alone passed validation in
// this process; never cleared.
uint32_t g_chromaticity_given = 0;

// Inside [lo, hi]; NaN is not.
bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }
// All three components must pass. One NaN component is enough to refuse the whole colour, because
// within is false for it.
bool rgb_within(const HWL_IC_PC_RGB& c, double lo, double hi) {
  return within(c.RComponent, lo, hi) && within(c.GComponent, lo, hi) && within(c.BComponent, lo, hi);
}

// Float to integer for the parameter block: NaN and overflow saturate
// (values reaching here passed validation).
uint32_t to_unsigned(double v) {
  // The negated comparison catches NaN as well as zero and negative values, since a comparison
  // with NaN is false. Written as v <= 0 it would let NaN through to the cast, which is undefined
  // for it.
  if (!(v > 0)) return 0;
  // In range the fraction is cut off, not rounded: 5000.9 gives 5000.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}
int32_t to_signed(double v) {
  // NaN differs from itself. It has to be caught here, because both range tests below are false
  // for it and it would reach the cast.
  if (v != v) return 0;
  // Both limits are tested before the cast, since converting a double that does not fit an int32_t
  // is undefined.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// 480 and 576 lines alone count as standard definition; a mode of 720 lines is already on the
// other side of every test that uses this.
constexpr bool is_sd(uint32_t lines) { return lines == 480 || lines == 576; }

// The gain and offset matrices and vectors the computation takes, in
// single precision and green, blue, red order.
struct GainSet {
  // The gain matrices are 3 x 3 with the component gains on the diagonal, elements 0, 4 and 8, and
  // zero elsewhere.
  float source_gain[9];
  float rgb_gain[9];
  // Offsets stay in the units of the settings record, unlike the scaled integers that
  // build_settings writes for the same values.
  float source_offset[3];
  float rgb_offset[3];
};

// Red 1, green 2, blue 3 come out as {2, 3, 1}. A consumer that expects red first would get its
// channels rotated.
void gbr(const HWL_IC_PC_RGB& c, float out[3]) {
  out[0] = static_cast<float>(c.GComponent);
  out[1] = static_cast<float>(c.BComponent);
  out[2] = static_cast<float>(c.RComponent);
}

void build_gains(const HWL_IC_PC_COLOR_VALUES& pc, GainSet* g) {
  // The loops below write the diagonals alone, so this clearing is what makes the other six
  // elements of each matrix zero.
  std::memset(g, 0, sizeof *g);
  float d[3];
  gbr(pc.sourceGain, d);
  // Step 4 walks the diagonal of a 3 x 3 matrix stored in nine floats: elements 0, 4 and 8.
  for (int k = 0; k < 3; ++k) g->source_gain[4 * k] = d[k];
  gbr(pc.rgbGain, d);
  for (int k = 0; k < 3; ++k) g->rgb_gain[4 * k] = d[k];
  gbr(pc.sourceOffset, g->source_offset);
  gbr(pc.rgbOffset, g->rgb_offset);
}

// The settings part of the parameter block (the bypass block is this alone).
void build_settings(const HWL_IC_PC_COLOR_VALUES& pc, IcPcParams* p) {
  // Clears the matrix, gain and offset pointers too. They stay unset until attach_matrices fills
  // them, and the bypass hands the block over in that state.
  std::memset(p, 0, sizeof *p);
  // Percentages are passed in hundredths: the default 50 becomes 5000, the same number
  // convert_colour uses as its neutral value.
  p->brightness = to_unsigned(pc.dwBrightness * 100);
  p->contrast = to_unsigned(pc.dwContrast * 100);
  p->saturation = to_unsigned(pc.dwSaturation * 100);
  // Tint is the one signed value of this group: -180 to 180 becomes -18000 to 18000.
  p->tint = to_signed(pc.iTint * 100);
  p->contrastCentre = to_unsigned(pc.contrastCentre * 100);
  // Gains are scaled by 10000, so unity is 10000 and the permitted maximum of 2 is 20000. The
  // order here is red, green, blue, not the green, blue, red of GainSet.
  p->rgbGain[0] = to_unsigned(pc.rgbGain.RComponent * 10000);
  p->rgbGain[1] = to_unsigned(pc.rgbGain.GComponent * 10000);
  p->rgbGain[2] = to_unsigned(pc.rgbGain.BComponent * 10000);
  // Offsets are scaled by 1000000 in total: an offset of 0.1 is passed as about 100000. They may
  // be negative, hence the signed conversion.
  p->rgbOffset[0] = to_signed(pc.rgbOffset.RComponent * 100 * 10000);
  p->rgbOffset[1] = to_signed(pc.rgbOffset.GComponent * 100 * 10000);
  p->rgbOffset[2] = to_signed(pc.rgbOffset.BComponent * 100 * 10000);
  const HWL_IC_PC_CHROMATICITY_VALUES& c = pc.stChromaticity;
  // Flattened as x, y pairs: the three primaries in the order of the record's arrays, then the
  // white point in the last two places.
  const double xy[8] = {c.xChromaticity[0], c.yChromaticity[0], c.xChromaticity[1],   c.yChromaticity[1],
                        c.xChromaticity[2], c.yChromaticity[2], c.xWhiteChromaticity, c.yWhiteChromaticity};
  for (int i = 0; i < 8; ++i) p->chromaticity[i] = static_cast<float>(xy[i]);
  p->adaptation = c.WhiteAdjust;
  p->blackLevel = static_cast<float>(pc.blackLevel);
  p->whiteLevel = static_cast<float>(pc.whiteLevel);
}

// The full block: the settings, the user matrix of the table and the gains.
void attach_matrices(const IcInstance* in, const GainSet* g, const IcMatrix4* matrix, IcPcParams* p) {
  // The block keeps pointers, not copies, so the matrix and the GainSet must outlive the firmware
  // call that reads the block. Both callers keep the GainSet on their own stack for that long.
  p->userMatrix = matrix;
  p->userMatrixValid = in->pc.cscMatrices.areComponentsNormalized;
  p->sourceGainMatrix = g->source_gain;
  p->rgbGainMatrix = g->rgb_gain;
  p->sourceOffset = g->source_offset;
  p->outputOffset = g->rgb_offset;
}

// A double-precision 3 x 4 matrix in the single-precision 4 x 4 form:
// rows green, blue, red (the given rows 1, 2, 0), then (0, 0, 0, 1).
void to_single(const double m[3][4], IcMatrix4* out) {
  // Only rows move: output row 0 takes given row 1, row 1 takes given row 2 and row 2 takes given
  // row 0. The columns keep their order.
  constexpr int kRow[3] = {1, 2, 0};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) out->m[r][c] = static_cast<float>(m[kRow[r]][c]);
  }
  out->m[3][0] = out->m[3][1] = out->m[3][2] = 0;
  out->m[3][3] = 1;
}

// Sends one table as a message of 14 words: the table's index, the conversion kind, then the table
// itself. The copy starts at word 2, so table.word may hold at most 12 words; a larger table needs
// a larger payload and a new count in the send.
int send_table(HwlProcessContext* context, const IcInstance* in, uint32_t index, uint32_t kind,
               const IcColConTable& table) {
  uint32_t payload[14];
  payload[0] = index;
  payload[1] = kind;
  std::memcpy(payload + 2, table.word, sizeof table.word);
  return IcHki_Send(context, in, HKI_IC_PC_COL_CON, 14, payload);
}

// The fixed conversion table `table` of the conversion `index`, computed by the firmware library from `params` (a
// copy: the computation may change it) and sent to the kernel: 0; HWL_IC_ERROR_FIRMWARE when the library fails, or
// the send's failure, each printed under its entry's name (`computing`, `sending`).
int send_fixed_table(HwlProcessContext* context, const IcInstance* in, uint32_t table, uint32_t index,
                     IcPcParams params, const char* computing, const char* sending) {
  IcColConTable t{};
  // The library's own code appears only in the printed line; the caller gets HWL_IC_ERROR_FIRMWARE
  // in its place, while a failed send is returned unchanged.
  int r = HfwIcpc_GetColConValuesFixed(&context->chip_info, table, index, &params, &t);
  if (r != 0) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Error (x%08x): Firmware could not return colcon values.\n", computing,
                   static_cast<unsigned>(r));
    return HWL_IC_ERROR_FIRMWARE;
  }
  r = send_table(context, in, table, index, t);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "%s: Error (x%08x) sending Colour conversion table %d to HKD.\n", sending,
                   static_cast<unsigned>(r), static_cast<int>(table));
  }
  return r;
}

// The background colour (red, green, blue bytes) as a 10-bit colour in the
// order green, blue, red.
void background_10bit(const IcInstance* in, uint16_t out[3]) {
  // Multiplying by 4 widens 8 bits to 10: 16 becomes 64 and 255 becomes 1020, so the codes 1021 to
  // 1023 are not reached.
  out[0] = static_cast<uint16_t>(in->pc.backgroundColour[1] * 4);
  out[1] = static_cast<uint16_t>(in->pc.backgroundColour[2] * 4);
  out[2] = static_cast<uint16_t>(in->pc.backgroundColour[0] * 4);
}

// Converts one colour through the instance's neutral table, which is computed on first use and
// then kept in the instance. The computation reads conversion_kind and output_space from the
// instance, so Ic_PcApply stores both and clears neutral_valid before it gets here through
// update_mute.
int convert_colour(HwlProcessContext* context, IcInstance* in, const uint16_t* colour, uint16_t* out) {
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcConvertColour: Pointer to HWL process context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!in) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcConvertColour: Pointer to IC Instance is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!colour || !out) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcConvertColour: Pointer to Colour is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Without a mode there is no conversion to choose. Ic_PcApply treats this state as success, but
  // here the caller expects a colour in `out`, so it has to be an error.
  if (in->display_mode == 0) {
    Hwl_DebugPrint(kModule, kFailure,
                   "Ic_PcConvertColour: Cannot convert a colour until a Display mode is received.\n");
    return HWL_IC_ERROR_MODE;
  }
  const HwlChipInfo* fw = &context->chip_info;
  // The table is computed only while the flag is clear. If the firmware call fails, the flag stays
  // clear and the next call tries again.
  if (!in->neutral_valid) {
    GainSet g;
    build_gains(in->pc, &g);
    IcPcParams p{};
    // These are the default settings in the scale of build_settings: 50 * 100 and 1 * 10000. Tint,
    // the integer offsets and the levels stay zero from the initialisation, so the user's
    // brightness, contrast, saturation and tint do not enter the neutral table.
    p.brightness = p.contrast = p.saturation = 5000;
    p.rgbGain[0] = p.rgbGain[1] = p.rgbGain[2] = 10000;
    const HWL_IC_PC_COLOR_VALUES& pc = in->pc;
    // A whole settings block is built just to take its chromaticity and adaptation, which keeps
    // their conversion in one place.
    IcPcParams settings{};
    build_settings(pc, &settings);
    std::memcpy(p.chromaticity, settings.chromaticity, sizeof p.chromaticity);
    p.adaptation = settings.adaptation;
    attach_matrices(in, &g, &in->user_matrix[1], &p);
    IcColConTable t{};
    const int r = HfwIcpc_GetColConValues(fw, 3, in->conversion_kind, in->output_space, &p, &t);
    if (r != 0) {
      Hwl_DebugPrint(kModule, kFailure, "Ic_PcConvertColour: Error (x%08x): Firmware could not return colcon values.\n",
                     static_cast<unsigned>(r));
      return HWL_IC_ERROR_FIRMWARE;
    }
    // The computed table is stored before the flag is raised, so a set flag stands for a complete
    // table.
    in->neutral = t;
    in->neutral_valid = 1;
  }
  // The library works on signed 16-bit components; 10-bit input, at most 1023, fits without
  // change.
  const int16_t c_in[3] = {static_cast<int16_t>(colour[0]), static_cast<int16_t>(colour[1]),
                           static_cast<int16_t>(colour[2])};
  int16_t c_out[3] = {};
  const int r = HfwIcpc_ConvertColour(fw, c_in, c_out, &in->neutral);
  if (r != 0) {
    Hwl_DebugPrint(kModule, kFailure,
                   "Ic_PcConvertColour: Error (x%08x): Firmware could not convert colour to Display space.\n",
                   static_cast<unsigned>(r));
    return HWL_IC_ERROR_FIRMWARE;
  }
  // A negative component wraps here, -1 to 65535. update_mute casts the result back to int16_t and
  // so recovers the sign; other callers see the unsigned form.
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint16_t>(c_out[k]);
  return HWL_OK;
}

// Makes the table that shows the background colour while the picture is muted. convert_colour has
// to run first for two reasons: it brings the colour into the display's space, and it makes sure
// in->neutral is valid, which the mute computation then reads.
int update_mute(HwlProcessContext* context, IcInstance* in) {
  uint16_t colour[3];
  background_10bit(in, colour);
  uint16_t converted[3] = {};
  int r = convert_colour(context, in, colour, converted);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcUpdateMute: Error (x%08x) converting background colour to Mute.\n",
                   static_cast<unsigned>(r));
    return r;
  }
  const int16_t c[3] = {static_cast<int16_t>(converted[0]), static_cast<int16_t>(converted[1]),
                        static_cast<int16_t>(converted[2])};
  IcColConTable mute{};
  r = HfwIcpc_GetMuteColCon(&context->chip_info, c, &in->neutral, &mute);
  if (r != 0) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcUpdateMute: Firmware error (x%08x) converting background colour to Mute.\n",
                   static_cast<unsigned>(r));
    return HWL_IC_ERROR_FIRMWARE;
  }
  // The mute table travels in the same message as the eight picture tables and is told apart by
  // its index alone.
  r = send_table(context, in, kIcpcMuteTableIndex, in->conversion_kind, mute);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcUpdateMute: Error (x%08x) sending Mute conversion to HKD.\n",
                   static_cast<unsigned>(r));
  }
  return r;
}

// The conversion kind and output space of the instance's display mode.
int select_conversion(const IcInstance* in, uint32_t* kind_out, uint32_t* space_out) {
  // Starts zeroed, so with no display connected the set flags are false and no override of format
  // or range applies.
  DispColorConvParams over{};
  if (in->display_connected) Disp_GetColorConvParams(in->display, &over);
  const uint32_t word = DispModeWord(in->display_mode);
  const uint32_t kind = DispModeKindOf(word);
  const bool sd = is_sd(DispModeLinesOf(word));
  const uint32_t width = DispModeWidthOf(word);
  // An override counts only when its set flag is raised; the format or range value alone is not
  // enough.
  const bool format2 = over.format_set && over.format == 2;
  const bool format1 = over.format_set && over.format == 1;
  const bool range2 = over.range_set && over.range == 2;
  // Space 1 is the starting value, and mode kinds 1 to 3 keep it.
  uint32_t ck = 0, space = 1;
  switch (kind) {
    case 1: ck = 1; break;
    case 2:
    case 3: ck = 2; break;
    case 4:
      // With 576 lines, display 2 gets kind 14 and space 1, display 1 gets 13 and 1, and other
      // displays get 13 and 2. With 1080 lines the result is 13 and 2 whatever the display.
      if (in->display == 2 && sd) {
        ck = 14;
      } else {
        ck = 13;
        space = in->display == 1 && sd ? 1 : 2;
      }
      // The format override replaces 13 or 14 but leaves the space chosen above as it is.
      if (format2) ck = 19;
      break;
    case 5:
      ck = 18;
      space = sd ? 1 : 2;
      // Format 2 gives 22 with range 2 and 23 otherwise; format 1 gives 20 or 21 in the same way.
      // Without a format override the kind stays 18, whatever the range.
      if (format2) ck = range2 ? 22 : 23;
      if (format1) ck = range2 ? 20 : 21;
      break;
    case 6:
      ck = 15;
      space = sd ? 1 : 2;
      break;
    case 7:
      // The listed formats take kind 16 and pick their space by width, so 720 gives 1 and 1280
      // gives 2. Other formats take space 5 and let the range override choose between 17 and 18.
      switch (in->output_format) {
        case 0x2000:
        case 0x8000:
        case 0xA000:
        case 0x10000:
        case 0x40000:
        case 0x100000:
        case 0x200000:
        case 0x1000000:
        case 0x4000000:
          ck = 16;
          space = width <= 720 ? 1 : 2;
          break;
        default:
          ck = range2 ? 17 : 18;
          space = 5;
          break;
      }
      break;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
  // The destination space comes last so that it wins over the mode's choice; 0 keeps that choice.
  // For mode kind 6 with 1080 lines the mode gives kind 15 and space 2: destination 1 turns this
  // into 15 and 1, destination 3 into 0 and 3.
  if (in->destination_space == 3) ck = 0;
  if (in->destination_space != 0) space = in->destination_space;
  *kind_out = ck;
  *space_out = space;
  return HWL_OK;
}

// Used by the bypass alone. select_conversion has its own list, which also holds 0x1000000 and
// 0x4000000, so a change to one list does not reach the other.
bool panel_format_of_video(uint32_t format) {
  switch (format) {
    case 0x2000:
    case 0x8000:
    case 0xA000:
    case 0x10000:
    case 0x40000:
    case 0x100000:
    case 0x200000: return true;
    default: return false;
  }
}

// The bypass's format index and the table it applies; false for a mode
// kind without one.
bool bypass_selection(const IcInstance* in, uint32_t* index, uint32_t* table) {
  const uint32_t word = DispModeWord(in->display_mode);
  const uint32_t kind = DispModeKindOf(word);
  const uint32_t lines = DispModeLinesOf(word);
  // A width of exactly 720 still counts as narrow.
  const bool narrow = DispModeWidthOf(word) <= 720;
  switch (kind) {
    case 6: {
      // For these two modes the destination space decides instead of the line count: space 1 gives
      // index 6 and table 5, another space gives index 7 and table 4.
      const bool special = in->display_mode == 141 || in->display_mode == 142;
      const bool six = special ? in->destination_space == 1 : lines == 480;
      *index = six ? 6 : 7;
      *table = six ? 5 : 4;
      return true;
    }
    case 7:
      if (panel_format_of_video(in->output_format)) {
        *index = narrow ? 6 : 7;
        *table = narrow ? 5 : 4;
      } else {
        *index = narrow ? 8 : 9;
        *table = narrow ? 0 : 1;
      }
      return true;
    case 5:
      *index = Ic_FormatIndex(in);
      *table = 0;
      return true;
    // Ic_FormatIndex gives 3, 4 or 5 for this kind. Only 4, the case that is not standard
    // definition, applies table 4; 3 and 5 apply table 5.
    case 4:
      *index = Ic_FormatIndex(in);
      *table = *index == 4 ? 4 : 5;
      return true;
    case 1:
    case 2:
    case 3:
      *index = Ic_FormatIndex(in);
      *table = 5;
      return true;
    // The outputs are left unwritten here, so a caller must test the result before using them.
    default: return false;
  }
}

// Index 0 selects the conversion by the user's chromaticities in place of the mode's own. The test
// reads the mask of the latest set, because store replaces ePictureControl each time; a later set
// without the chromaticity group therefore brings the mode's index back.
uint32_t chromaticity_override(const IcInstance* in, uint32_t index) {
  return (in->pc.ePictureControl & HWL_IC_PC_CHROMATICITY) ? 0 : index;
}

// Validation of a set: the refusing line, or null.
const char* refusal(const HWL_IC_PC_COLOR_VALUES* v) {
  const uint32_t m = v->ePictureControl;
  // An empty mask is refused too, since such a set would change nothing. Below, a group is checked
  // only when its bit is set; fields of other groups may hold anything, because store does not
  // copy them.
  if (m == 0 || m > kIcPcAllGroups) return "HwlIc_PcSetPicture: ePictureControl value is INVALID.\n";
  if ((m & HWL_IC_PC_TINT) && !within(v->iTint, -180, 180)) return "HwlIc_PcSetPicture: iTint value is INVALID.\n";
  if ((m & HWL_IC_PC_CONTRAST) && !within(v->dwContrast, 0, 100)) {
    return "HwlIc_PcSetPicture: dwContrast value is INVALID.\n";
  }
  if ((m & HWL_IC_PC_SATURATION) && !within(v->dwSaturation, 0, 100)) {
    return "HwlIc_PcSetPicture: dwSaturation value is INVALID.\n";
  }
  if ((m & HWL_IC_PC_BRIGHTNESS) && !within(v->dwBrightness, 0, 100)) {
    return "HwlIc_PcSetPicture: dwBrightness value is INVALID.\n";
  }
  if ((m & HWL_IC_PC_CONTRAST_CENTRE) && !within(v->contrastCentre, 0, 100)) {
    return "HwlIc_PcSetPicture: contrastCentre value is INVALID.\n";
  }
  // Gains run from 0 to 2, with 1 as the default.
  if ((m & HWL_IC_PC_RGB_GAIN) && !rgb_within(v->rgbGain, 0, 2)) {
    return "HwlIc_PcSetPicture: one of rgbGain values is INVALID.\n";
  }
  if ((m & HWL_IC_PC_RGB_OFFSET) && !rgb_within(v->rgbOffset, -0.2, 0.2)) {
    return "HwlIc_PcSetPicture: one of rgbOffset values is INVALID.\n";
  }
  if ((m & HWL_IC_PC_SOURCE_GAIN) && !rgb_within(v->sourceGain, 0, 2)) {
    return "HwlIc_PcSetPicture: one of Source Gain values is INVALID.\n";
  }
  if ((m & HWL_IC_PC_SOURCE_OFFSET) && !rgb_within(v->sourceOffset, -0.2, 0.2)) {
    return "HwlIc_PcSetPicture: one of Source Offset values is INVALID.\n";
  }
  if (m & HWL_IC_PC_CHROMATICITY) {
    const HWL_IC_PC_CHROMATICITY_VALUES& c = v->stChromaticity;
    // All eight coordinates, white point included, must lie in 0 to 1; one bad value refuses the
    // whole group.
    bool ok = within(c.xWhiteChromaticity, 0, 1) && within(c.yWhiteChromaticity, 0, 1);
    for (int i = 0; i < 3; ++i) ok = ok && within(c.xChromaticity[i], 0, 1) && within(c.yChromaticity[i], 0, 1);
    if (!ok) return "HwlIc_PcSetPicture: one of RGBW chromaticity values is INVALID.\n";
  }
  // 0 is allowed and has a meaning of its own: when both levels are zero, HwlIc_PcGetPicture
  // reports the firmware's defaults.
  if ((m & HWL_IC_PC_BLACK_LEVEL) && !within(v->blackLevel, 0, 256)) {
    return "HwlIc_PcSetPicture: blackLevel value is INVALID.\n";
  }
  if ((m & HWL_IC_PC_WHITE_LEVEL) && !within(v->whiteLevel, 0, 256)) {
    return "HwlIc_PcSetPicture: whiteLevel value is INVALID.\n";
  }
  // Coefficients are checked under the same bit that makes store copy them, so the two conditions
  // must change together.
  if ((m & HWL_IC_PC_CSC_MATRICES) && (v->cscMatrices.sourceMatricesControl & 1)) {
    for (const auto* matrix : {&v->cscMatrices.matrix601, &v->cscMatrices.matrix709}) {
      for (const auto& row : *matrix) {
        for (double c : row) {
          // The limits are exclusive: 3.99 passes and 4 is refused. The negated form refuses NaN
          // as well.
          if (!(c > -4 && c < 4)) {
            return "HwlIc_PcSetPicture: CSC matrix coefficient is INVALID, must be between -4 and 4.\n";
          }
        }
      }
    }
  }
  return nullptr;
}

// Merges the selected groups into the instance's settings and leaves the others as earlier sets
// left them: a set with the contrast bit alone keeps the stored brightness. It checks nothing
// itself, so refusal must have accepted the record first.
void store(IcInstance* in, const HWL_IC_PC_COLOR_VALUES* v) {
  HWL_IC_PC_COLOR_VALUES& s = in->pc;
  const uint32_t m = v->ePictureControl;
  if (m & HWL_IC_PC_TINT) s.iTint = v->iTint;
  if (m & HWL_IC_PC_CONTRAST) s.dwContrast = v->dwContrast;
  if (m & HWL_IC_PC_SATURATION) s.dwSaturation = v->dwSaturation;
  if (m & HWL_IC_PC_BRIGHTNESS) s.dwBrightness = v->dwBrightness;
  if (m & HWL_IC_PC_BACKGROUND_COLOR) std::memcpy(s.backgroundColour, v->backgroundColour, 3);
  if (m & HWL_IC_PC_CONTRAST_CENTRE) s.contrastCentre = v->contrastCentre;
  if (m & HWL_IC_PC_RGB_GAIN) s.rgbGain = v->rgbGain;
  if (m & HWL_IC_PC_RGB_OFFSET) s.rgbOffset = v->rgbOffset;
  if (m & HWL_IC_PC_SOURCE_GAIN) s.sourceGain = v->sourceGain;
  if (m & HWL_IC_PC_SOURCE_OFFSET) s.sourceOffset = v->sourceOffset;
  if (m & HWL_IC_PC_CHROMATICITY) s.stChromaticity = v->stChromaticity;
  // bForceLevels belongs to both level groups, so either bit updates it.
  if (m & HWL_IC_PC_BLACK_LEVEL) {
    s.blackLevel = v->blackLevel;
    s.bForceLevels = v->bForceLevels;
  }
  if (m & HWL_IC_PC_WHITE_LEVEL) {
    s.whiteLevel = v->whiteLevel;
    s.bForceLevels = v->bForceLevels;
  }
  if (m & HWL_IC_PC_CSC_MATRICES) {
    // With bit 0 clear the stored matrices stay, while the control word and the normalised flag
    // below are still updated.
    if (v->cscMatrices.sourceMatricesControl & 1) {
      std::memcpy(s.cscMatrices.matrix601, v->cscMatrices.matrix601, sizeof s.cscMatrices.matrix601);
      std::memcpy(s.cscMatrices.matrix709, v->cscMatrices.matrix709, sizeof s.cscMatrices.matrix709);
      // The computation reads these single-precision copies, not the doubles, so they must be
      // rebuilt whenever the doubles change. Slot 0 is the 601 matrix and slot 1 the 709 one, the
      // order Ic_PcApply relies on.
      to_single(s.cscMatrices.matrix601, &in->user_matrix[0]);
      to_single(s.cscMatrices.matrix709, &in->user_matrix[1]);
    }
    s.cscMatrices.sourceMatricesControl = v->cscMatrices.sourceMatricesControl;
    s.cscMatrices.areComponentsNormalized = v->cscMatrices.areComponentsNormalized;
  }
  // Replaced, not merged: this is the mask of the latest set. chromaticity_override reads it, and
  // HwlIc_PcGetPicture returns it.
  s.ePictureControl = m;
}

// The public entries' common start: the handle check with the entry's line.
int resolve(HWL_HANDLE handle, const char* line, HwlProcessContext** context, IcProcessContext** process,
            IcProcessInstance** record, IcInstance** instance) {
  // Callers pass null for the outputs they do not need, as HwlIc_PcGetDestinationSpace does for
  // both contexts.
  const int r = Ic_GetContexts(handle, context, process, record, nullptr, instance, nullptr, nullptr);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "%s", line);
  return r;
}

// Finds an instance by name for entries that are called without a handle. The name is tested
// before the pointers, so a wrong name is reported as such even with a null context; on null the
// caller takes its error code from named_failure.
IcInstance* named_instance(HwlProcessContext* context, uint32_t name, const char* name_line) {
  if (name != HWL_PRI_IC1 && name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "%s", name_line);
    return nullptr;
  }
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetColCon: Pointer to HWL process context is NULL.\n");
    return nullptr;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetColCon: Pointer to HWL context is NULL.\n");
    return nullptr;
  }
  return Ic_FrameInstance(context->frame, name);
}

// Works out the reason again from the name: 7 for a wrong name, 1 for a null pointer behind a
// valid name. It is meaningful only after named_instance has returned null.
int named_failure(uint32_t name) { return name != HWL_PRI_IC1 && name != HWL_SEC_IC ? 7 : 1; }

}  // namespace

// Changes the stored settings only; nothing reaches the kernel until Ic_PcApply runs. The user
// matrices, bForceLevels and ePictureControl keep their values.
void Ic_PcSetDefaults(IcInstance* in) {
  HWL_IC_PC_COLOR_VALUES& s = in->pc;
  s.iTint = 0;
  // 50 is the middle of the 0 to 100 range and becomes 5000 in the parameter block.
  s.dwContrast = 50;
  s.dwSaturation = 50;
  s.dwBrightness = 50;
  std::memset(s.backgroundColour, 0, 3);
  s.contrastCentre = 0;
  // Unity gains turn the gain matrices of build_gains into identity matrices.
  s.rgbGain = {1, 1, 1};
  s.sourceGain = {1, 1, 1};
  s.rgbOffset = {0, 0, 0};
  s.sourceOffset = {0, 0, 0};
  std::memset(s.stChromaticity.xChromaticity, 0, sizeof s.stChromaticity.xChromaticity);
  std::memset(s.stChromaticity.yChromaticity, 0, sizeof s.stChromaticity.yChromaticity);
  s.stChromaticity.xWhiteChromaticity = 0;
  s.stChromaticity.yWhiteChromaticity = 0;
  s.stChromaticity.WhiteAdjust = 2;
  // Zero in both levels stands for "none given".
  s.blackLevel = 0;
  s.whiteLevel = 0;
}

// Maps the display's mode to the index used by the bypass, the overlay's converters and the
// default levels; Ic_PcApply uses select_conversion instead. A mode kind it does not know gives 0,
// which is also the chromaticity index, so callers that must tell the two apart check the kind
// themselves.
uint32_t Ic_FormatIndex(const IcInstance* in) {
  const uint32_t word = DispModeWord(in->display_mode);
  const uint32_t lines = DispModeLinesOf(word);
  const bool sd = is_sd(lines);
  switch (DispModeKindOf(word)) {
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4:
      // With 576 lines, display 2 gives 5 and other displays 3; with 1080 lines the result is 4
      // for each display.
      if (sd) return in->display == 2 ? 5 : 3;
      return 4;
    case 5: return sd ? 8 : 10;
    // Tests for 480 alone, so 576 lines gives 7 here although is_sd would accept it.
    case 6: return lines == 480 ? 6 : 7;
    case 7: return sd ? 8 : 9;
    default: return 0;
  }
}

// Brings the kernel's tables in line with the stored settings, and is the common last step of the
// calls that change settings, mode or destination space. It takes no lock itself. The first
// failure ends it; tables sent before that point are not withdrawn.
int Ic_PcApply(HwlProcessContext* context, IcInstance* in) {
  if (!context) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Pointer to HWL process context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!in) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Pointer to IC Instance is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (!context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Pointer to HWL context is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // Settings may arrive before the display's mode. They stay stored, and Ic_SetColCon applies them
  // once it brings a mode.
  if (in->display_mode == 0) return HWL_OK;
  uint32_t kind = 0, space = 0;
  if (select_conversion(in, &kind, &space) != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Display mode is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Stored before the mute update, because convert_colour and update_mute read both values from
  // the instance.
  in->conversion_kind = kind;
  in->output_space = space;
  GainSet g;
  // One GainSet serves all eight tables. It has to stay in scope for the whole loop, as each block
  // holds pointers into it.
  build_gains(in->pc, &g);
  IcPcParams settings;
  build_settings(in->pc, &settings);
  for (uint32_t i = 0; i < 8; ++i) {
    // Tables 0, 3, 5 and 7 use the 601 user matrix; 1, 2, 4 and 6 use the 709 one.
    const bool bt601 = i == 0 || i == 3 || i == 5 || i == 7;
    IcPcParams p = settings;  // the computation may change the block
    attach_matrices(in, &g, &in->user_matrix[bt601 ? 0 : 1], &p);
    IcColConTable t{};
    int r = HfwIcpc_GetColConValues(&context->chip_info, i, kind, space, &p, &t);
    if (r != 0) {
      Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Error (x%08x): Firmware could not return colcon values.\n",
                     static_cast<unsigned>(r));
      return HWL_IC_ERROR_FIRMWARE;
    }
    r = send_table(context, in, i, kind, t);
    if (r != HWL_OK) {
      Hwl_DebugPrint(kModule, kFailure, "Ic_PcSendRegTable: Error (x%08x) sending HKI_IC_PC_COL_CON message.\n",
                     static_cast<unsigned>(r));
      Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Error (x%08x) sending Colour conversion table %d to HKD.\n",
                     static_cast<unsigned>(r), static_cast<int>(i));
      return r;
    }
  }
  // The cached neutral table belongs to the previous mode and settings. It must be dropped before
  // update_mute, or the mute colour would be converted with the old table.
  in->neutral_valid = 0;
  int r = update_mute(context, in);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApply: Error (x%08x) updating Mute colour.\n", static_cast<unsigned>(r));
    return r;
  }
  // The overlay is told only when its operations are registered and a scaler is attached to this
  // instance; otherwise the step is skipped without an error.
  if (const IcOverlayOps* ops = Ic_OverlayOps(); ops && in->attached_scaler != kIcNone) {
    // Red 0x10, green 0x20 and blue 0x30 make the word 0x302010.
    const uint8_t* c = in->pc.backgroundColour;
    // The display's colour word: red in byte 0, green in byte 1, blue in byte 2.
    ops->refresh_background_colour(context, in->ovl_name, in->name,
                                   c[0] | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16);
  }
  return HWL_OK;
}

int Ic_PcMutePicture(HwlProcessContext* context, IcInstance* in, uint32_t mute) {
  // Recorded before the message goes out, so the request is kept even when the kernel call fails.
  in->mute_request = mute;
  uint32_t answer = 0;
  const int r = IcHki_SendReceive(context, in, HKI_IC_PC_MUTE, 1, &mute, 1, &answer);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcMutePicture: Error (x%08x) sending HKI_IC_PC_MUTE message.\n",
                   static_cast<unsigned>(r));
  }
  return r;
}

// Validates the whole record before it stores anything, so a refused set leaves the instance as it
// was. A failure in the later apply is different: the new values are already stored and stay
// there.
int HwlIc_PcSetPicture(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcSetPicture: Handle hIcHandle is INVALID.\n", &context, &pc, &rec, &in);
  if (r != HWL_OK) return r;
  if (!record) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcSetPicture: Pointer pstColorValues is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  if (const char* line = refusal(record)) {
    Hwl_DebugPrint(kModule, kFailure, "%s", line);
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Equality, not a bit test: a set that combines chromaticity with another group does not raise
  // the flag. HwlIc_PcSetDestinationSpace refuses space 3 until it is raised.
  if (record->ePictureControl == HWL_IC_PC_CHROMATICITY) g_chromaticity_given = 1;
  // Context lock first, handle lock second, as in the other entries that take both. An entry that
  // took them the other way round could deadlock against these.
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  store(in, record);
  r = Ic_PcApply(context, in);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcSetPicture: Picture control set FAILURE (x%08x).\n",
                   static_cast<unsigned>(r));
  }
  return r;
}

int HwlIc_PcGetPicture(HWL_HANDLE handle, HWL_IC_PC_COLOR_VALUES* record) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcGetPicture: Handle hIcHandle is INVALID.\n", &context, &pc, &rec, &in);
  if (r != HWL_OK) return r;
  if (!record) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcGetPicture: Pointer pstColorValues is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  // The mask must be valid on entry although it selects nothing: the whole stored record is copied
  // over the caller's, mask included.
  if (record->ePictureControl == 0 || record->ePictureControl > kIcPcAllGroups) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcGetPicture: ePictureControl value is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  *record = in->pc;
  r = HWL_OK;
  // Both levels at practically zero means that none was set, so the firmware's defaults are
  // reported instead. If either level is set, both are returned as stored.
  if (in->pc.blackLevel < 0.000001 && in->pc.whiteLevel < 0.000001) {
    const uint32_t kind = DispModeKindOf(DispModeWord(in->display_mode));
    // Ic_FormatIndex would give 0 for an unknown kind, which could not be told from the
    // chromaticity index. On this and the later failures the caller's record already holds the
    // stored settings; only the default levels are missing.
    if (kind == 0 || kind >= 8) {
      Hwl_DebugPrint(kModule, kFailure, "Ic_PcGetPicture: Display mode is INVALID.\n");
      r = HWL_ERROR_BAD_PARAMETER;
    } else {
      const uint32_t index = chromaticity_override(in, Ic_FormatIndex(in));
      float black = 0, white = 0;
      // Selector 1 asks for the black level and 2 for the white one. The record is written only
      // after both calls succeed, so it never gets one default without the other.
      int f = HfwIcpc_GetDefaultLevel(&context->chip_info, index, 1, &black);
      if (f != 0) {
        Hwl_DebugPrint(kModule, kFailure,
                       "Ic_PcGetPicture: Error (x%08x): Firmware could not return default black level.\n",
                       static_cast<unsigned>(f));
        r = HWL_IC_ERROR_FIRMWARE;
      } else if ((f = HfwIcpc_GetDefaultLevel(&context->chip_info, index, 2, &white)) != 0) {
        Hwl_DebugPrint(kModule, kFailure,
                       "Ic_PcGetPicture: Error (x%08x): Firmware could not return default white level.\n",
                       static_cast<unsigned>(f));
        r = HWL_IC_ERROR_FIRMWARE;
      } else {
        record->blackLevel = black;
        record->whiteLevel = white;
      }
    }
  }
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcGetPicture: Picture control get FAILURE.\n");
  return r;
}

int HwlIc_PcApplyDefault(HWL_HANDLE handle) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcApplyDefault: Handle hIcHandle is INVALID.\n", &context, &pc, &rec, &in);
  if (r != HWL_OK) return r;
  if (in->name != HWL_PRI_IC1 && in->name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcApplyDefault: name is INVALID.\n");
    return HWL_ERROR_INVALID_NAME;
  }
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  // Both steps run under the same locks, so another entry that takes them cannot see defaults that
  // are stored but not yet applied.
  Ic_PcSetDefaults(in);
  r = Ic_PcApply(context, in);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcApplyDefault: Picture control default apply FAILURE.\n");
  return r;
}

int HwlIc_PcMutePicture(HWL_HANDLE handle, uint32_t mute) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcMutePicture: Handle hIcHandle is INVALID.\n", &context, &pc, &rec, &in);
  if (r != HWL_OK) return r;
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  r = Ic_PcMutePicture(context, in, mute);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcMutePicture: Picture control mute FAILURE.\n");
  return r;
}

int HwlIc_PcIsPictureMuted(HWL_HANDLE handle, uint32_t* muted) {
  HwlProcessContext* context = nullptr;
  IcProcessContext* pc = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcIsPictureMuted: Handle hIcHandle is INVALID.\n", &context, &pc, &rec, &in);
  if (r != HWL_OK) return r;
  if (!muted) return HWL_ERROR_NULL_POINTER;
  VyrCoreMutexGuard ctx_lock(pc->mutex);
  VyrCoreMutexGuard handle_lock(rec->mutex);
  *muted = in->mute_request;
  // The caller's value holds the last request at this point. If the query fails, that value
  // remains along with the error code; if it succeeds, the kernel's answer replaces it.
  uint32_t answer = 0;
  r = IcHki_SendReceive(context, in, HKI_IC_IS_PC_MUTED, 0, nullptr, 1, &answer);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_PcIsPictureMuted: Error (x%08x) sending HKI_IC_IS_PC_MUTED message.\n",
                   static_cast<unsigned>(r));
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcIsPictureMuted: Picture control mute read FAILURE.\n");
    return r;
  }
  *muted = answer;
  return HWL_OK;
}

int HwlIc_PcSetDestinationSpace(HWL_HANDLE handle, uint32_t space) {
  HwlProcessContext* context = nullptr;
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcSetDestinationSpace: Handle hIcHandle is INVALID.\n", &context, nullptr, &rec, &in);
  if (r != HWL_OK) return r;
  if (space > 5) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcSetDestinationSpace: Invalid destination colour space.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  // Space 3 works from the user's chromaticities, so one must have been given first. The printed
  // line equals that of the range check, but the code returned differs.
  if (space == 3 && !g_chromaticity_given) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcSetDestinationSpace: Invalid destination colour space.\n");
    return HWL_IC_ERROR_FIRMWARE;
  }
  VyrCoreMutexGuard handle_lock(rec->mutex);
  in->destination_space = space;
  // Spaces 3 and 4 replace the mask of the latest set. With space 3, chromaticity_override then
  // yields index 0; with space 4 it yields the mode's own index. Other spaces leave the mask
  // alone.
  if (space == 3) in->pc.ePictureControl = HWL_IC_PC_CHROMATICITY;
  if (space == 4) in->pc.ePictureControl = HWL_IC_PC_CSC_MATRICES;
  r = Ic_PcApply(context, in);
  if (r != HWL_OK) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcSetDestinationSpace: Picture control applying FAILURE (x%08x).\n",
                   static_cast<unsigned>(r));
  }
  return r;
}

// Reports the requested space, where 0 means that the mode chooses; the space actually in use is
// output_space.
int HwlIc_PcGetDestinationSpace(HWL_HANDLE handle, uint32_t* space) {
  IcProcessInstance* rec = nullptr;
  IcInstance* in = nullptr;
  int r = resolve(handle, "HwlIc_PcGetPicture: Handle hIcHandle is INVALID.\n", nullptr, nullptr, &rec, &in);
  if (r != HWL_OK) return r;
  if (!space) {
    Hwl_DebugPrint(kModule, kFailure, "HwlIc_PcGetPicture: Pointer pDstSpace is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  VyrCoreMutexGuard handle_lock(rec->mutex);
  *space = in->destination_space;
  return HWL_OK;
}

// The display names the instance and supplies its mode and output format; both are stored first
// because Ic_PcApply reads them from there. Mode 0 is accepted: it is stored, and nothing is sent.
int Ic_SetColCon(HwlProcessContext* context, uint32_t ic_name, uint32_t mode, uint32_t output_format) {
  IcInstance* in = named_instance(context, ic_name, "Ic_SetColCon: Name of IC instance is INVALID.\n");
  if (!in) return named_failure(ic_name);
  in->display_mode = mode;
  in->output_format = output_format;
  return Ic_PcApply(context, in);
}

// The counterpart by name of HwlIc_PcSetDestinationSpace. It accepts space 3 without an earlier
// chromaticity set and leaves ePictureControl as it is.
int Ic_SetDestinationSpace(HwlProcessContext* context, uint32_t ic_name, uint32_t space) {
  IcInstance* in = named_instance(context, ic_name, "Ic_SetDestinationSpace: Name of IC instance is INVALID.\n");
  if (!in) return named_failure(ic_name);
  if (space > 5) return HWL_ERROR_BAD_PARAMETER;
  in->destination_space = space;
  return Ic_PcApply(context, in);
}

// Checks the name and the frame, then leaves the instance and colour pointers to convert_colour.
// The last argument is ignored.
int Ic_ConvertColour(HwlProcessContext* context, uint32_t ic_name, const uint16_t* colour_in, uint16_t* colour_out,
                     uint32_t) {
  if (ic_name != HWL_PRI_IC1 && ic_name != HWL_SEC_IC) {
    Hwl_DebugPrint(kModule, kFailure, "IccIc_ConvertColour: Name of IC instance is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (!context || !context->frame) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_ConvertColour: Pointer to IC instance is NULL.\n");
    return HWL_ERROR_NULL_POINTER;
  }
  return convert_colour(context, Ic_FrameInstance(context->frame, ic_name), colour_in, colour_out);
}

// Loads the fixed tables for one format index and then tells the kernel which of them to apply.
// The parameter block carries the settings alone, without user matrices or gain matrices.
int IcByPass_SetColCon(HwlProcessContext* context, IcInstance* in) {
  if (in->display_mode == 0) {
    Hwl_DebugPrint(kModule, kNotice, "IcByPass_SetColCon: Display mode is INVALID, Set the Display mode.\n");
    return HWL_OK;
  }
  uint32_t index = 0, applied = 0;
  if (!bypass_selection(in, &index, &applied)) {
    Hwl_DebugPrint(kModule, kFailure, "IcByPass_SetColCon: Display mode is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  // The override changes the index but not the table: for index 7 with table 4, a chromaticity set
  // gives index 0 and still table 4.
  index = chromaticity_override(in, index);
  in->conversion_kind = index;
  IcPcParams settings;
  build_settings(in->pc, &settings);
  // All eight tables must arrive before the apply message. A failure returns at once, so the
  // kernel is not told to switch to an incomplete set.
  for (uint32_t i = 0; i < 8; ++i) {
    const int r = send_fixed_table(context, in, i, index, settings, "Ic_PcApply", "IcByPass_SetColCon");
    if (r != HWL_OK) return r;
  }
  // Overlay index, table to apply, conversion index and a zero word.
  const uint32_t apply[4] = {in->ovl_index, applied, index, 0};
  const int r = IcHki_Send(context, in, HKI_IC_PC_APPLY_REG_TABLE, 4, apply);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "Color convertors failure.\n");
  return r;
}

// Loads and applies a single converter for an overlay's source format, where IcByPass_SetColCon
// loads all eight tables.
int Ic_SetColorConvertorForOvl(HWL_HANDLE handle, uint32_t set) {
  HwlProcessContext* context = nullptr;
  IcInstance* in = nullptr;
  int r =
      resolve(handle, "Ic_SetColorConvertorForOvl: Handle hIcHandle is INVALID.\n", &context, nullptr, nullptr, &in);
  if (r != HWL_OK) return r;
  if (in->display_mode == 0) {
    Hwl_DebugPrint(kModule, kNotice, "Ic_SetColorConvertorForOvl: Display mode is INVALID, Set the Display mode.\n");
    return HWL_OK;
  }
  uint32_t table = 0;
  // Source formats 1, 2, 3 and 6 use tables 0, 4, 5 and 3; the rest, 4 and 5 included, are
  // refused.
  switch (set) {
    case 1: table = 0; break;
    case 2: table = 4; break;
    case 3: table = 5; break;
    case 6: table = 3; break;
    default:
      Hwl_DebugPrint(kModule, kFailure, "Ic_SetColorConvertorForOvl: INVALID source format.\n");
      return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t kind = DispModeKindOf(DispModeWord(in->display_mode));
  // Checked before Ic_FormatIndex, whose 0 for an unknown kind would otherwise pass as the
  // chromaticity index.
  if (kind == 0 || kind >= 8) {
    Hwl_DebugPrint(kModule, kFailure, "Ic_SetColorConvertorForOvl: Display mode is INVALID.\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t index = chromaticity_override(in, Ic_FormatIndex(in));
  in->conversion_kind = index;
  IcPcParams p;
  build_settings(in->pc, &p);
  r = send_fixed_table(context, in, table, index, p, "Ic_SetColorConvertorForOvl", "Ic_SetColorConvertorForOvl");
  if (r != HWL_OK) return r;
  // The message names the table just sent, so it may go out only after that send has succeeded.
  const uint32_t apply[4] = {in->ovl_index, table, index, 0};
  r = IcHki_Send(context, in, HKI_IC_PC_APPLY_REG_TABLE, 4, apply);
  if (r != HWL_OK) Hwl_DebugPrint(kModule, kFailure, "Ic_SetColorConvertorForOvl: Color convertors failure.\n");
  return r;
}
