// The picture-control opcodes of the tuning module "ic" (dtt_ic.h): the
// levels, the RGB gain and offset, white and black levels, the conversion
// matrices, the chromaticity and the destination space, exchanged with
// image correction's picture-control record.
#include <cstdio>

#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_ic.h"

namespace {

// Picture settings are converted here between the tool's scaled integers and the double fields of
// one picture-control record. Small wrappers hand the single levels to level and the colour
// triples to rgb, while Ic_Color_SetParameter tells its four opcodes apart itself. A set fills one
// group of a zeroed record and names it in ePictureControl; a get asks for a fixed set of groups
// and copies out just what the opcode wants. The destination space goes through calls of its own.
// Nothing is remembered between requests, and DttIc_FillPictureOpcodes makes the functions
// reachable.
constexpr uint32_t kEightControls = HWL_IC_PC_TINT | HWL_IC_PC_CONTRAST | HWL_IC_PC_SATURATION | HWL_IC_PC_BRIGHTNESS |
                                    HWL_IC_PC_BACKGROUND_COLOR | HWL_IC_PC_CONTRAST_CENTRE | HWL_IC_PC_RGB_GAIN |
                                    HWL_IC_PC_RGB_OFFSET;
// The groups that a get through Ic_Color_SetParameter asks for. They are separate from the eight
// above, which pc_get uses.
constexpr uint32_t kColorGroups =
    HWL_IC_PC_CHROMATICITY | HWL_IC_PC_BLACK_LEVEL | HWL_IC_PC_WHITE_LEVEL | HWL_IC_PC_CSC_MATRICES;

// 12500 from the tool becomes 1.25. The cast to double comes first, so the fraction is kept.
double from_tool(int32_t value) { return static_cast<double>(value) / kDttFloatScale; }
// The cast cuts toward zero: 1.25 gives 12500, while 0.00019 gives 1 and -0.00019 gives -1. The
// scaled result must fit 32 bits, which limits the value to a magnitude of about 214748.
int32_t to_tool(double value) { return static_cast<int32_t>(value * kDttFloatScale); }

// The unnamed namespace keeps this helper local to its source file, so it does not clash with the
// one of the same name in dtt_ic.cpp.
int32_t plain_failed(const char* call, int32_t code, int line) {
  dtt_console("%s failed. (code=0x%X)\n!!!!! Line = %d\n", call, static_cast<unsigned>(code), line);
  std::fflush(stdout);
  return code;
}
// Reports through DTT_ErrorPrint on a single line. The colour and destination-space functions use
// it; the levels and triples use plain_failed.
int32_t error_failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}

// ---- Single levels and the RGB triples -----------------------------------------------------------

struct Level {
  int32_t opcode;
  uint32_t control;
  const char* control_name;
  const char* field;
  // A pointer to member lets one function read and write whichever field the row names. It fits
  // only fields of type double.
  double HWL_IC_PC_COLOR_VALUES::* member;
};
// A new level needs a row here, a wrapper that passes its opcode, and an entry in
// DttIc_FillPictureOpcodes. The two strings in a row serve only the debug output.
const Level kLevels[] = {
    {40, HWL_IC_PC_BRIGHTNESS, "HWL_IC_PC_BRIGHTNESS", "dwBrightness", &HWL_IC_PC_COLOR_VALUES::dwBrightness},
    {41, HWL_IC_PC_CONTRAST, "HWL_IC_PC_CONTRAST", "dwContrast", &HWL_IC_PC_COLOR_VALUES::dwContrast},
    {42, HWL_IC_PC_SATURATION, "HWL_IC_PC_SATURATION", "dwSaturation", &HWL_IC_PC_COLOR_VALUES::dwSaturation},
    {43, HWL_IC_PC_TINT, "HWL_IC_PC_TINT", "iTint", &HWL_IC_PC_COLOR_VALUES::iTint},
    {46, HWL_IC_PC_CONTRAST_CENTRE, "HWL_IC_PC_CONTRAST_CENTRE", "contrastCentre",
     &HWL_IC_PC_COLOR_VALUES::contrastCentre}};

// The caller must already have named the filled group in ePictureControl; the record is passed on
// as it is.
int32_t pc_set(HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES& values, int line) {
  DTT_CallText("result = HwlIc_PcSetPicture(handle, &ColorValues)");
  const int result = HwlIc_PcSetPicture(handle, &values);
  return result != 0 ? plain_failed("HwlIc_PcSetPicture()", result, line) : kDttOk;
}
int32_t pc_get(HWL_HANDLE handle, HWL_IC_PC_COLOR_VALUES* values, int line) {
  // Whatever mask the caller had is overwritten, so a get covers the same eight groups for every
  // level and triple.
  values->ePictureControl = kEightControls;
  // This text repeats kEightControls by hand, so a change to the mask has to be made here as well.
  DTT_CallText(
      "ColorValues.ePictureControl = (HWL_IC_PC_TINT | HWL_IC_PC_CONTRAST | HWL_IC_PC_SATURATION | "
      "HWL_IC_PC_BRIGHTNESS | HWL_IC_PC_BACKGROUND_COLOR | HWL_IC_PC_CONTRAST_CENTRE | HWL_IC_PC_RGB_GAIN | "
      "HWL_IC_PC_RGB_OFFSET)");
  DTT_CallText("result = HwlIc_PcGetPicture(handle, &ColorValues)");
  const int result = HwlIc_PcGetPicture(handle, values);
  return result != 0 ? plain_failed("HwlIc_PcGetPicture()", result, line) : kDttOk;
}

int32_t level(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  const Level* l = nullptr;
  for (const Level& x : kLevels) {
    if (x.opcode == opcode) l = &x;
  }
  // A null array or an opcode without a row ends in success before any call is made.
  if (!v || !l) return kDttOk;
  HWL_IC_PC_COLOR_VALUES values{};
  if (r->direction == kDttSet) {
    values.ePictureControl = l->control;
    // For opcode 41 and a value of 10000, dwContrast becomes 1.0 and the mask holds only the
    // contrast bit.
    values.*(l->member) = from_tool(v[0]);
    DTT_DebugPrint("ColorValues.ePictureControl = %s\n", l->control_name);
    DTT_DebugPrint("ColorValues.%s = (double)*pData/FLOAT_SCALE\n", l->field);
    DTT_DebugPrint(">>> ColorValues.%s = %f\n", l->field, values.*(l->member));
    return pc_set(r->handle, values, __LINE__);
  }
  if (r->direction != kDttGet) return kDttOk;
  const int32_t result = pc_get(r->handle, &values, __LINE__);
  // Returning here keeps v[0] unchanged when the read fails.
  if (result != 0) return result;
  DTT_DebugPrint("*pData = (INT32)(ColorValues.%s * FLOAT_SCALE)\n", l->field);
  v[0] = to_tool(values.*(l->member));
  // Opcode 40 differs only in its debug line, which also shows the unscaled field; the value
  // returned is formed the same way.
  if (opcode == 40) {
    DTT_DebugPrint(">>> *pData = %f, %f\n", static_cast<double>(v[0]), values.dwBrightness);
  } else {
    DTT_DebugPrint(">>> *pData = %d\n", static_cast<int>(v[0]));
  }
  return kDttOk;
}

int32_t rgb(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  // Anything other than 44 is treated as the offset. The two wrappers pass only 44 and 45.
  const bool gain = opcode == 44;
  const char* name = gain ? "rgbGain" : "rgbOffset";
  HWL_IC_PC_COLOR_VALUES values{};
  // The reference is bound to the triple inside values. Writing through c therefore fills the
  // record that is sent, and after pc_get the same c shows what was read.
  HWL_IC_PC_RGB& c = gain ? values.rgbGain : values.rgbOffset;
  if (r->direction == kDttSet) {
    values.ePictureControl = gain ? HWL_IC_PC_RGB_GAIN : HWL_IC_PC_RGB_OFFSET;
    DTT_DebugPrint("ColorValues.ePictureControl = %s\n", gain ? "HWL_IC_PC_RGB_GAIN" : "HWL_IC_PC_RGB_OFFSET");
    c.RComponent = from_tool(v[0]);
    c.GComponent = from_tool(v[1]);
    c.BComponent = from_tool(v[2]);
    DTT_DebugPrint(">>> ColorValues.%s.RComponent = %f\n", name, c.RComponent);
    DTT_DebugPrint(">>> ColorValues.%s.GComponent = %f\n", name, c.GComponent);
    DTT_DebugPrint(">>> ColorValues.%s.BComponent = %f\n", name, c.BComponent);
    return pc_set(r->handle, values, __LINE__);
  }
  if (r->direction != kDttGet) return kDttOk;
  const int32_t result = pc_get(r->handle, &values, __LINE__);
  if (result != 0) return result;
  // The order is red, green, blue in both directions, and all three values are written only after
  // a successful read.
  v[0] = to_tool(c.RComponent);
  v[1] = to_tool(c.GComponent);
  v[2] = to_tool(c.BComponent);
  DTT_DebugPrint(">>> *pRedData   = %d\n", static_cast<int>(v[0]));
  DTT_DebugPrint(">>> *pGreenData = %d\n", static_cast<int>(v[1]));
  DTT_DebugPrint(">>> *pBlueData  = %d\n", static_cast<int>(v[2]));
  return kDttOk;
}

// ---- Levels, matrices and chromaticity (always printed) ---------------------------------------

void say(const char* format, double value) {
  dtt_console(format, value);
  std::fflush(stdout);
}
// The overload must match the format: int for %d, double for %f. An unsigned argument would be
// ambiguous between the two, which is why callers cast to int.
void say(const char* format, int value) {
  dtt_console(format, value);
  std::fflush(stdout);
}

void print_matrices(const HWL_IC_PC_CSC_MATRICES_VALUES& m) {
  dtt_console("====  601 ====\n");
  for (const auto& row : m.matrix601) {
    for (double x : row) dtt_console("%f  ", x);
    dtt_console("\n");
  }
  dtt_console("====  709 ====\n");
  for (const auto& row : m.matrix709) {
    for (double x : row) dtt_console("%f  ", x);
    dtt_console("\n");
  }
  // One flush covers both matrices, where say flushes after each line.
  std::fflush(stdout);
}

// The chromaticity's coordinates in the tool's order: red x, red y, green
// x, green y, blue x, blue y, white x, white y.
double* coordinate(HWL_IC_PC_CHROMATICITY_VALUES& c, int k) {
  // The lower six positions alternate x and y, and k / 2 picks the primary: k = 3 gives
  // yChromaticity[1], the green y. Above them, 6 is white x and 7 is white y, so k must stay
  // within 0 to 7.
  if (k < 6) return k % 2 == 0 ? &c.xChromaticity[k / 2] : &c.yChromaticity[k / 2];
  return k == 6 ? &c.xWhiteChromaticity : &c.yWhiteChromaticity;
}
// clang-format off
constexpr const char* kCoordinateText[8] = {
    "ColorValues.stChromaticity.xChromaticity[0] = %f\n", "ColorValues.stChromaticity.yChromaticity[0] = %f\n",
    "ColorValues.stChromaticity.xChromaticity[1] = %f\n", "ColorValues.stChromaticity.yChromaticity[1] = %f\n",
    "ColorValues.stChromaticity.xChromaticity[2] = %f\n", "ColorValues.stChromaticity.yChromaticity[2] = %f\n",
    "ColorValues.stChromaticity.xWhiteChromaticity = %f\n", "ColorValues.stChromaticity.yWhiteChromaticity = %f\n"};
// clang-format on
}  // namespace
// Serves opcodes 55, 56, 57 and 59, with 59 as the final branch of each chain. Any direction other
// than set is handled as a get. The array needs 2 values for a level, 25 for the matrices and 9
// for the chromaticity.
int32_t Ic_Color_SetParameter(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_IC_PC_COLOR_VALUES values{};
  HWL_IC_PC_CSC_MATRICES_VALUES& m = values.cscMatrices;
  HWL_IC_PC_CHROMATICITY_VALUES& c = values.stChromaticity;
  const bool white = opcode == 55;
  if (r->direction == kDttSet) {
    if (opcode == 55 || opcode == 56) {
      values.ePictureControl = white ? HWL_IC_PC_WHITE_LEVEL : HWL_IC_PC_BLACK_LEVEL;
      (white ? values.whiteLevel : values.blackLevel) = from_tool(v[0]);
      // The flag arrives scaled like the level beside it, but is divided as an integer: 10000
      // gives 1 and 9999 gives 0.
      values.bForceLevels = static_cast<uint32_t>(v[1] / 10000);
      say("ColorValues.ePictureControl = %d\n", static_cast<int>(values.ePictureControl));
      say(white ? "ColorValues.whiteLevel  = %f\n" : "ColorValues.blackLevel  = %f\n",
          white ? values.whiteLevel : values.blackLevel);
      say("ColorValues.bForceLevels = %d\n", static_cast<int>(values.bForceLevels));
    } else if (opcode == 57) {
      values.ePictureControl = HWL_IC_PC_CSC_MATRICES;
      m.sourceMatricesControl = 1;
      // Unlike the force flag, this one crosses unscaled.
      m.areComponentsNormalized = static_cast<uint32_t>(v[0]);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
          // Each matrix is stored row by row, three rows of four. The 601 matrix takes v[1] to
          // v[12] and the 709 matrix v[13] to v[24]; for i = 2 and j = 3 the indices are 12 and
          // 24.
          m.matrix601[i][j] = from_tool(v[1 + 4 * i + j]);
          m.matrix709[i][j] = from_tool(v[13 + 4 * i + j]);
        }
      }
      say("ColorValues.ePictureControl = %d\n", static_cast<int>(values.ePictureControl));
      say("ColorValues.cscMatrices.sourceMatricesControl   = %d\n", static_cast<int>(m.sourceMatricesControl));
      say("ColorValues.cscMatrices.areComponentsNormalized = %d\n", static_cast<int>(m.areComponentsNormalized));
      print_matrices(m);
    } else {
      values.ePictureControl = HWL_IC_PC_CHROMATICITY;
      c.WhiteAdjust = static_cast<uint32_t>(v[0]);
      // v[0] is the unscaled white-adjust flag, so the eight coordinates start at v[1], in the
      // order coordinate defines.
      for (int k = 0; k < 8; ++k) *coordinate(c, k) = from_tool(v[1 + k]);
      say("ColorValues.ePictureControl = %d\n", static_cast<int>(values.ePictureControl));
      say("ColorValues.stChromaticity.WhiteAdjust  = %d\n", static_cast<int>(c.WhiteAdjust));
      for (int k = 0; k < 8; ++k) say(kCoordinateText[k], *coordinate(c, k));
    }
    DTT_CallText("result = HwlIc_PcSetPicture(hHandle, &ColorValues)");
    const int result = HwlIc_PcSetPicture(r->handle, &values);
    return result != 0 ? error_failed("HwlIc_PcSetPicture()", result, __LINE__) : kDttOk;
  }
  // The same four groups are requested for every opcode, and the branches below choose what to
  // return.
  values.ePictureControl = kColorGroups;
  DTT_CallText("result = HwlIc_PcGetPicture(hHandle, &ColorValues)");
  const int result = HwlIc_PcGetPicture(r->handle, &values);
  if (result != 0) return error_failed("HwlIc_PcGetPicture()", result, __LINE__);
  if (opcode == 55 || opcode == 56) {
    const double l = white ? values.whiteLevel : values.blackLevel;
    say(white ? "ColorValues.whiteLevel  = %f\n" : "ColorValues.blackLevel  = %f\n", l);
    say("ColorValues.bForceLevels = %d\n", static_cast<int>(values.bForceLevels));
    v[0] = to_tool(l);
    // Scales the flag back up, so a stored 1 is returned as 10000 and can be sent again unchanged.
    v[1] = static_cast<int32_t>(values.bForceLevels * 10000);
  } else if (opcode == 57) {
    say("ColorValues.cscMatrices.sourceMatricesControl   = %d\n", static_cast<int>(m.sourceMatricesControl));
    say("ColorValues.cscMatrices.areComponentsNormalized = %d\n", static_cast<int>(m.areComponentsNormalized));
    print_matrices(m);
    v[0] = static_cast<int32_t>(m.areComponentsNormalized);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        // The index arithmetic mirrors the set, so an array read here has the layout a set
        // expects. sourceMatricesControl is printed but not returned.
        v[1 + 4 * i + j] = to_tool(m.matrix601[i][j]);
        v[13 + 4 * i + j] = to_tool(m.matrix709[i][j]);
      }
    }
  } else {
    say("ColorValues.stChromaticity.WhiteAdjust  = %d\n", static_cast<int>(c.WhiteAdjust));
    for (int k = 0; k < 8; ++k) say(kCoordinateText[k], *coordinate(c, k));
    v[0] = static_cast<int32_t>(c.WhiteAdjust);
    for (int k = 0; k < 8; ++k) v[1 + k] = to_tool(*coordinate(c, k));
  }
  return kDttOk;
}

int32_t Ic_DestinationSpace_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    // Values 0 to 5 are accepted. Others are only reported on the console: the block is not called
    // and the caller still gets kDttOk. Testing before the cast keeps a negative number from
    // turning into a large unsigned one.
    if (v[0] < 0 || v[0] > 5) {
      dtt_console("Unknown value for HWL_IC_PC_DSTSPACE.\n");
      std::fflush(stdout);
      return kDttOk;
    }
    DTT_CallText("result = HwlIc_PcSetDestinationSpace(hHandle, dstSpace)");
    const int result = HwlIc_PcSetDestinationSpace(r->handle, static_cast<uint32_t>(v[0]));
    return result != 0 ? error_failed("HwlIc_PcSetDestinationSpace()", result, __LINE__) : kDttOk;
  }
  // Any direction other than set ends up here. The local keeps v[0] unchanged if the query fails.
  uint32_t space = 0;
  DTT_CallText("result = HwlIc_PcGetDestinationSpace(hHandle, &dstSpace)");
  const int result = HwlIc_PcGetDestinationSpace(r->handle, &space);
  if (result != 0) return error_failed("HwlIc_PcGetDestinationSpace()", result, __LINE__);
  v[0] = static_cast<int32_t>(space);
  return kDttOk;
}

// ---- The table ----------------------------------------------------------------------------

void DttIc_FillPictureOpcodes(DttOpcodeFn* table) {
  // The index is the opcode, and the highest one written is 59, so the table passed in must have
  // at least 60 entries. Entries outside 40 to 46 and 55 to 59 are left alone.
  table[40] = Ic_Brightness_SetParameter;
  table[41] = Ic_Contrast_SetParameter;
  table[42] = Ic_Saturation_SetParameter;
  table[43] = Ic_Tint_SetParameter;
  table[46] = Ic_ContrastCentre_SetParameter;
  table[44] = Ic_RgbGain_SetParameter;
  table[45] = Ic_RgbOffset_SetParameter;
  // One function for four opcodes, so it depends on the opcode argument it is given.
  table[55] = table[56] = table[57] = table[59] = Ic_Color_SetParameter;
  table[58] = Ic_DestinationSpace_SetParameter;
}

// The wrappers from here on ignore the opcode they receive and pass a fixed one, so a direct call
// works whatever its second argument is. That number must match a row in kLevels, or level returns
// kDttOk without doing anything.
int32_t Ic_Brightness_SetParameter(DttParamRequest* r, int32_t) { return level(r, 40); }
int32_t Ic_Contrast_SetParameter(DttParamRequest* r, int32_t) { return level(r, 41); }
int32_t Ic_Saturation_SetParameter(DttParamRequest* r, int32_t) { return level(r, 42); }
int32_t Ic_Tint_SetParameter(DttParamRequest* r, int32_t) { return level(r, 43); }
int32_t Ic_ContrastCentre_SetParameter(DttParamRequest* r, int32_t) { return level(r, 46); }
// The number passed here selects gain or offset inside rgb.
int32_t Ic_RgbGain_SetParameter(DttParamRequest* r, int32_t) { return rgb(r, 44); }
int32_t Ic_RgbOffset_SetParameter(DttParamRequest* r, int32_t) { return rgb(r, 45); }
