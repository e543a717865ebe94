// The tuning module "ic" (id 10): its table, colour management and dynamic
// contrast (dtt_ic.h); the picture-control opcodes are in dtt_ic_pc.cpp.
#include "tvapp/tuning/dtt_ic.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/tuning/dtt_console.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

// Numbered requests are turned here into calls on the image-correction block, and their results
// are copied back into the request's value array. DttIc_Init fills g_table and registers the
// module, after which DttIc_Handler passes each request with kTable to the shared dispatcher. The
// dynamic-contrast setters mostly follow one path: zero a local record, name the filled fields in
// its control mask, fill them and hand the record to dc_set. g_kept is the state shared between
// opcodes: 50, 51 and 52 write it, and 47, 48 and 49 replay it.
DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kDttIcOpcodes];
DttModule g_module = {kDttIcId, "ic", kDttSlotCount, g_slots, DttIc_Handler, DttIc_Open, DttIc_Close};
// It holds a pointer to g_table, not a copy, so the entries DttIc_Init writes later are seen
// through this constant.
const DttOpcodeTable kTable = {
    kDttIcId, " Wrong Command for IC module \n", " Not Supported Opcode for IC module \n", true, kDttIcOpcodes,
    g_table};

// The words of the dynamic-contrast record the opcodes address.
constexpr uint32_t kDcDeflectionEnable = 35, kDcDeflectionLo = 37, kDcDeflectionHi = 38;
// The x and y coordinates are two separate runs of four words: 39 to 42 hold x, 43 to 46 hold y.
constexpr uint32_t kDcBlmEnable = 36, kDcBlmX = 39, kDcBlmY = 43;
constexpr uint32_t kDcDetailRecovery = 17, kDcAdaptiveDeflection = 47;
// 0x1FFF is the thirteen low bits, from 0x1 for opcode 11 up to 0x1000 for opcode 26. It serves as
// the mask for reads.
constexpr int32_t kDcAllFields = 0x1FFF;  // the fields of opcodes 11 to 26

// What the enhancement opcodes remember for every handle (all zero at start).
struct Remembered {
  int32_t lo, hi;
  int16_t chroma_lut[32];
  int32_t blm[8];  // x, y of four points
  // Set once opcode 51 has succeeded. Without it, points that are really zero could not be told
  // from points that were never sent.
  bool blm_known;
};
Remembered g_kept{};

// Lets a field be addressed by its index in 32-bit units, so word 37 is byte offset 148. The word
// constants and kDcFields depend on the record's layout; inserting a field would shift what they
// point at.
uint32_t* words(HWL_IC_DC_DYNAMIC_CONTRAST* dc) { return reinterpret_cast<uint32_t*>(dc); }

// Copies the table as raw bytes. The assertion ties the field to exactly 64 bytes, because a
// larger field would make the copy read past the 32 entries of the source.
void put_lut(HWL_IC_DC_DYNAMIC_CONTRAST* dc, const int16_t* lut) {
  static_assert(sizeof dc->dwChromaLut == 32 * sizeof(int16_t));
  std::memcpy(dc->dwChromaLut, lut, sizeof dc->dwChromaLut);
}

// A plain-printed failure with its line report.
int32_t plain_failed(const char* call, int32_t code, int line) {
  // The cast to unsigned suits %X; a code of -1 prints as 0xFFFFFFFF.
  dtt_console("%s failed. (code=0x%X)\n!!!!! Line = %d\n", call, static_cast<unsigned>(code), line);
  std::fflush(stdout);
  // The code goes back unchanged, so a caller can report and return in one expression.
  return code;
}

// The caller must have set eDynamicContrastControl already, since nothing is added to the record
// here. The line comes in as a parameter so that the report points at the opcode function and not
// at this helper.
int32_t dc_set(HWL_HANDLE handle, HWL_IC_DC_DYNAMIC_CONTRAST* dc, int line) {
  DTT_CallText("result = HwlIc_DcSetDynamicContrast(handle, &pstDynamicContrast)");
  const int result = HwlIc_DcSetDynamicContrast(handle, dc);
  return result != 0 ? DTT_CallFailed("HwlIc_DcSetDynamicContrast()", result, line) : kDttOk;
}

// The mask must be in the record before the call. On failure the caller has to return before it
// copies anything out.
int32_t dc_get(HWL_HANDLE handle, HWL_IC_DC_DYNAMIC_CONTRAST* dc, int line) {
  DTT_CallText("result = HwlIc_DcGetDynamicContrast(handle, &pstDynamicContrast)");
  const int result = HwlIc_DcGetDynamicContrast(handle, dc);
  return result != 0 ? DTT_CallFailed("HwlIc_DcGetDynamicContrast()", result, line) : kDttOk;
}
}  // namespace
// ---- Colour management ----------------------------------------------------------------------

int32_t Ic_CmEnable_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  // A request without values is answered with success and never reaches the block. The other
  // functions that use values keep the same rule.
  if (!v) return kDttOk;
  int result = 0;
  if (r->direction == kDttSet) {
    DTT_CallText("ret = HwlIc_CmEnable(handle, (BOOL)*pData)");
    // The value is passed as it came; it is not reduced to 0 or 1.
    result = HwlIc_CmEnable(r->handle, static_cast<uint32_t>(v[0]));
  } else if (r->direction == kDttGet) {
    uint32_t on = 0;
    DTT_CallText("ret = HwlIc_CmIsEnabled(handle, (BOOL*)pData)");
    result = HwlIc_CmIsEnabled(r->handle, &on);
    // The answer lands in a local first, so a failed query leaves the caller's value as it was.
    if (result == 0) v[0] = static_cast<int32_t>(on);
  }
  return result != 0 ? plain_failed("HwlIc_CmEnable()", result, __LINE__) : kDttOk;
}

// A set takes the whole record from the values with no scaling, so the array must be as long as
// the record. In a get, the first two values are input: they go into the query, and the answer is
// returned behind them.
int32_t Ic_Cm_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_IC_CM_SET_COLOR color{};
  uint32_t* w = reinterpret_cast<uint32_t*>(&color);
  if (r->direction == kDttSet) {
    std::memcpy(w, v, sizeof color);
    DTT_CallText("ret = HwlIc_CmSet(handle, 1, &sSetColor)");
    const int result = HwlIc_CmSet(r->handle, 1, &color);
    if (result != 0) return DTT_CallFailed("HwlIc_CmSet()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    w[0] = static_cast<uint32_t>(v[0]);
    w[1] = static_cast<uint32_t>(v[1]);
    // Both fields are filled after the two input words, so the query carries them whatever the
    // caller sent.
    color.bWinControl = 1;
    color.dwLimitsControl = 31;
    DTT_CallText("ret = HwlIc_CmGet(handle,&sSetColor)");
    const int result = HwlIc_CmGet(r->handle, &color);
    if (result != 0) return DTT_CallFailed("HwlIc_CmGet()", result, __LINE__);
    // Copying starts at word 2, which leaves v[0] and v[1] as the caller wrote them. With the
    // 34-word record that means 32 words, or 128 bytes.
    std::memcpy(v + 2, w + 2, sizeof color - 2 * sizeof(uint32_t));
  }
  return kDttOk;
}

// The direction is not looked at: a get makes the same call as a set. Three values are read, and
// the third keeps its sign.
int32_t Ic_CmShow_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  DTT_CallText("ret = DbgIc_CmShow(handle, pData[0], pData[1], pData[2])");
  const int result = DbgIc_CmShow(r->handle, static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), v[2]);
  return result != 0 ? DTT_CallFailed("DbgIc_CmShow()", result, __LINE__) : kDttOk;
}

// No values are used, so there is no null check, and a request in either direction applies the
// defaults.
int32_t Ic_CmDefault_SetParameter(DttParamRequest* r, int32_t) {
  DTT_CallText("ret = HwlIc_CmApplyDefault(handle)");
  const int result = HwlIc_CmApplyDefault(r->handle);
  return result != 0 ? DTT_CallFailed("HwlIc_CmApplyDefault()", result, __LINE__) : kDttOk;
}

// ---- Dynamic contrast -------------------------------------------------------------------------

int32_t Ic_DcEnable_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  int result = 0;
  if (r->direction == kDttSet) {
    DTT_CallText("ret = HwlIc_DcEnable(handle, (BOOL)*pData)");
    result = HwlIc_DcEnable(r->handle, static_cast<uint32_t>(v[0]));
    if (result != 0) return plain_failed("HwlIc_DcEnable()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    // As with colour management, v[0] is written only after the query has succeeded.
    uint32_t on = 0;
    DTT_CallText("ret = HwlIc_DcIsEnabled(handle, (BOOL*)pData)");
    result = HwlIc_DcIsEnabled(r->handle, &on);
    if (result != 0) return plain_failed("HwlIc_DcIsEnabled()", result, __LINE__);
    v[0] = static_cast<int32_t>(on);
  }
  return kDttOk;
}

// One row ties an opcode to the mask bit that names its field and to the word that holds it.
// Opcode 21, for example, uses bit 0x100 and word 11. Opcode 13 has no row because it fills four
// 16-bit values under bit 0x4.
struct DttIcDcField {
  int32_t opcode;
  int32_t bit;
  uint32_t word;
};
// clang-format off
constexpr DttIcDcField kDcFields[] = {{11, 0x1, 1},     {12, 0x2, 2},     {16, 0x8, 6},     {17, 0x10, 7},
                                 {18, 0x20, 8},    {19, 0x40, 9},    {20, 0x80, 10},   {21, 0x100, 11},
                                 {22, 0x200, 12},  {23, 0x400, 13},  {24, 0x800, 14},  {26, 0x1000, 15},
                                 {31, 0x2000, 16}};
// clang-format on

int32_t Ic_Dc_SetParameter(DttParamRequest* r, int32_t opcode) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  const DttIcDcField* field = nullptr;
  // One function serves fourteen opcodes, so the opcode argument decides the field. If no row
  // matches, field stays null and no value is moved in either direction.
  for (const DttIcDcField& f : kDcFields) {
    if (f.opcode == opcode) field = &f;
  }
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  if (r->direction == kDttSet) {
    if (opcode == 13) {
      dc.eDynamicContrastControl = 0x4;
      // The tool's unit is a hundred times the block's: 50 is sent as 5000. The product is cut to
      // 16 bits, so 655 gives 65500 and still fits, while 656 gives 65600 and wraps to 64.
      for (int i = 0; i < 4; ++i) dc.wHistogramSetup[i] = static_cast<uint16_t>((v[i] & 0xFFFF) * 100);
      dtt_console(" Top : %d \n", static_cast<int>(dc.wHistogramSetup[0]));
      std::fflush(stdout);
    } else if (field) {
      // Only this field's bit is raised, because the rest of the record holds zeros and not
      // current settings.
      dc.eDynamicContrastControl = field->bit;
      words(&dc)[field->word] = static_cast<uint32_t>(v[0]);
    }
    return dc_set(r->handle, &dc, __LINE__);
  }
  if (r->direction != kDttGet) return kDttOk;
  // A get asks for the whole group at once and then picks out the one field it needs.
  dc.eDynamicContrastControl = kDcAllFields;
  const int32_t result = dc_get(r->handle, &dc, __LINE__);
  if (result != 0) return result;
  if (opcode == 13) {
    // The division drops the remainder: 5000 comes back as 50, and so does 5099.
    for (int i = 0; i < 4; ++i) v[i] = static_cast<int32_t>(dc.wHistogramSetup[i] / 100u);
  } else if (field) {
    v[0] = static_cast<int32_t>(words(&dc)[field->word]);
  }
  return kDttOk;
}

// Opcodes 14 and 15 behave the same here. Each request carries both levels, white in v[0] and
// black in v[1], so a caller changing one must also supply the other.
int32_t Ic_StaticContrast_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_IC_DC_STATIC_CONTRAST sc{};
  if (r->direction == kDttSet) {
    sc.eStaticContrastControl = 0x30;
    sc.dwDstWhiteLevel = static_cast<uint32_t>(v[0]);
    sc.dwDstBlackLevel = static_cast<uint32_t>(v[1]);
    DTT_CallText("result = DbgIc_DcSetDynamicContrast(handle, &stStaticContrast)");
    const int result = DbgIc_DcSetDynamicContrast(r->handle, &sc);
    if (result != 0) return DTT_CallFailed("DbgIc_DcSetDynamicContrast()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    // The read uses a wider mask than the set's 0x30, but only the two levels are handed back.
    sc.eStaticContrastControl = 0xFF;
    DTT_CallText("result = DbgIc_DcGetDynamicContrast(handle, &stStaticContrast)");
    const int result = DbgIc_DcGetDynamicContrast(r->handle, &sc);
    if (result != 0) return DTT_CallFailed("DbgIc_DcGetDynamicContrast()", result, __LINE__);
    v[0] = static_cast<int32_t>(sc.dwDstWhiteLevel);
    v[1] = static_cast<int32_t>(sc.dwDstBlackLevel);
  }
  return kDttOk;
}

// With v[0] equal to 1, the gain in v[1] is sent under its own bit. With other values v[1] is not
// read, and the other fields are read and written back.
int32_t Ic_ChromaGainMode_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttGet) {
    // The caller gets kDttOk and unchanged values, so only the printed line shows that nothing was
    // read.
    DTT_ErrorPrint(" Chroma Gain Mode doesn't support Get right now\n");
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  if (v[0] == 1) {
    dc.eDynamicContrastControl = 0x1000;
    dc.dwChromaGain = static_cast<uint32_t>(v[1]);
  } else {
    // Every field but the chroma gain set back as it is, so the gain's
    // enable is left alone.
    dc.eDynamicContrastControl = kDcAllFields;
    DTT_CallText("result = HwlIc_DcGetDynamicContrast(handle, &pstDynamicContrast)");
    HwlIc_DcGetDynamicContrast(r->handle, &dc);
    // The mask is replaced after the read: 0xFFF is 0x1FFF without 0x1000, the bit the first
    // branch uses for the gain.
    dc.eDynamicContrastControl = 0xFFF;
  }
  return dc_set(r->handle, &dc, __LINE__);
}

// v[0] is input and goes to the query; the results follow it. The low bins fill v[1] to v[37] and
// the high bins v[38] to v[74], so the array needs 75 values. The direction is ignored.
int32_t Ic_Histogram_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_IC_DC_BINS low{}, high{};
  DTT_CallText("result = DbgIc_DcGetHistogram(handle, *pData, &LowBins, &HighBins)");
  const int result = DbgIc_DcGetHistogram(r->handle, static_cast<uint32_t>(v[0]), &low, &high);
  if (result != 0) return DTT_CallFailed("DbgIc_DcGetHistogram()", result, __LINE__);
  // The offset 38 below is 1 + 37. If the bin record changed size, the two blocks would overlap or
  // leave a gap, so the build stops instead.
  static_assert(sizeof low == 37 * sizeof(int32_t));
  std::memcpy(v + 1, &low, sizeof low);
  std::memcpy(v + 38, &high, sizeof high);
  return kDttOk;
}

// This only reads, whatever the direction says. The array must have room for the whole analysis
// record, which is copied unscaled.
int32_t Ic_HistogramAnalysis_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  IcHistogramAnalysis analysis{};
  DTT_CallText("result = DbgIc_DcGetHistogramAnalysis(handle, &Analysis)");
  const int result = DbgIc_DcGetHistogramAnalysis(r->handle, &analysis);
  if (result != 0) return DTT_CallFailed("DbgIc_DcGetHistogramAnalysis()", result, __LINE__);
  std::memcpy(v, &analysis, sizeof analysis);
  return kDttOk;
}

// The curve crosses as raw words both ways, so the array must cover the whole record even for a
// set. A failed get leaves the values untouched.
int32_t Ic_YCurve_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  HWL_IC_DC_Y_CURVE curve{};
  if (r->direction == kDttSet) {
    std::memcpy(&curve, v, sizeof curve);
    DTT_CallText("result = DbgIc_DcSetYCurve(handle, &stYCurve)");
    const int result = DbgIc_DcSetYCurve(r->handle, &curve);
    if (result != 0) return DTT_CallFailed("DbgIc_DcSetYCurve()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    DTT_CallText("result = DbgIc_DcGetYCurve(handle, &stYCurve)");
    const int result = DbgIc_DcGetYCurve(r->handle, &curve);
    if (result != 0) return DTT_CallFailed("DbgIc_DcGetYCurve()", result, __LINE__);
    std::memcpy(v, &curve, sizeof curve);
  }
  return kDttOk;
}

int32_t Ic_UserCurve_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("result = DbgIc_DcEnableUserCurve(handle, *pData)");
    const int result = DbgIc_DcEnableUserCurve(r->handle, static_cast<uint32_t>(v[0]));
    if (result != 0) return plain_failed("DbgIc_DcEnableUserCurve()", result, __LINE__);
  } else if (r->direction == kDttGet) {
    uint32_t on = 0;
    DTT_CallText("result = DbgIc_DcIsUserCurveEnabled(handle, pData)");
    const int result = DbgIc_DcIsUserCurveEnabled(r->handle, &on);
    if (result != 0) return plain_failed("DbgIc_DcIsUserCurveEnabled()", result, __LINE__);
    v[0] = static_cast<int32_t>(on);
  }
  return kDttOk;
}

// ---- The enhancement features (set only) -------------------------------------------------------

int32_t Ic_ChromaLutEnable_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  // A get is accepted but does nothing: it returns kDttOk with the values unchanged. The same test
  // opens the other enhancement functions.
  if (!v || r->direction != kDttSet) return kDttOk;
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x4000;
  dc.dwChromaLUTMode = static_cast<uint32_t>(v[0]);
  // Switching off sends a zeroed table with mode 0, while the remembered one stays in g_kept.
  // Until opcode 52 has run, the replayed table is all zeros too.
  if (v[0] != 0) put_lut(&dc, g_kept.chroma_lut);
  return dc_set(r->handle, &dc, __LINE__);
}

int32_t Ic_DeflectionEnable_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n===========  Enable LoHi DP  =========\n");
  DTT_DebugPrint("%d\n", static_cast<int>(v[0]));
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x8000;
  // Any non-zero value enables with exactly 1 and the remembered points. Zero sends all three
  // words as zero but keeps g_kept, so a later enable brings the same points back.
  if (v[0] != 0) {
    words(&dc)[kDcDeflectionEnable] = 1;
    words(&dc)[kDcDeflectionLo] = static_cast<uint32_t>(g_kept.lo);
    words(&dc)[kDcDeflectionHi] = static_cast<uint32_t>(g_kept.hi);
  }
  return dc_set(r->handle, &dc, __LINE__);
}

// The tool sends points as x, y pairs, while the record keeps all x before all y. For points
// starting 10, 20, 30, 40, word 39 gets 10, word 43 gets 20, word 40 gets 30 and word 44 gets 40.
static void put_blm(HWL_IC_DC_DYNAMIC_CONTRAST* dc, const int32_t* points) {
  for (uint32_t i = 0; i < 4; ++i) {
    words(dc)[kDcBlmX + i] = static_cast<uint32_t>(points[2 * i]);
    words(dc)[kDcBlmY + i] = static_cast<uint32_t>(points[2 * i + 1]);
  }
}

int32_t Ic_BlmEnable_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n==========  Enable BLM  ===========\n");
  DTT_DebugPrint("%d\n", static_cast<int>(v[0]));
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x10000;
  words(&dc)[kDcBlmEnable] = static_cast<uint32_t>(v[0]);
  // The enable word takes the value as given, but points are added only for exactly 1. Until
  // opcode 51 has succeeded, every coordinate is sent as 2 and not as the zeros in g_kept.
  if (v[0] == 1) {
    static constexpr int32_t kUnknown[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    put_blm(&dc, g_kept.blm_known ? g_kept.blm : kUnknown);
  }
  return dc_set(r->handle, &dc, __LINE__);
}

int32_t Ic_DeflectionPoints_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n===========  Deflection Points  =========\n");
  DTT_DebugPrint("Lo = %d\n", static_cast<int>(v[0]));
  DTT_DebugPrint("Hi = %d\n", static_cast<int>(v[1]));
  // The points are remembered before the block has answered, so opcode 48 replays them even if
  // this set fails.
  g_kept.lo = v[0];
  g_kept.hi = v[1];
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x8000;
  // Sending points also switches the feature on; no separate opcode 48 is needed afterwards.
  words(&dc)[kDcDeflectionEnable] = 1;
  words(&dc)[kDcDeflectionLo] = static_cast<uint32_t>(v[0]);
  words(&dc)[kDcDeflectionHi] = static_cast<uint32_t>(v[1]);
  return dc_set(r->handle, &dc, __LINE__);
}

int32_t Ic_Blm_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n==========  BLM  ===========\n");
  for (int i = 0; i < 4; ++i) DTT_DebugPrint("%d     %d\n", static_cast<int>(v[2 * i]), static_cast<int>(v[2 * i + 1]));
  std::memcpy(g_kept.blm, v, sizeof g_kept.blm);
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x10000;
  words(&dc)[kDcBlmEnable] = 1;
  put_blm(&dc, v);
  const int32_t result = dc_set(r->handle, &dc, __LINE__);
  // The flag waits for success. If the first set fails, opcode 49 keeps sending its default
  // points.
  if (result == 0) g_kept.blm_known = true;
  return result;
}

// Takes 33 values: the mode in v[0], then the 32 entries. The table goes out whatever the mode is,
// whereas opcode 47 leaves it out for mode 0.
int32_t Ic_ChromaLut_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n=========   Chroma LUT  ===========\n");
  for (int i = 0; i < 32; ++i) {
    // Entries are narrowed to 16 bits, so 40000 is stored as -25536. The debug line prints the
    // stored number, not the one received.
    g_kept.chroma_lut[i] = static_cast<int16_t>(v[i + 1]);
    DTT_DebugPrint("%d  ---   %d\n", i, static_cast<int>(g_kept.chroma_lut[i]));
  }
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x4000;
  dc.dwChromaLUTMode = static_cast<uint32_t>(v[0]);
  put_lut(&dc, g_kept.chroma_lut);
  return dc_set(r->handle, &dc, __LINE__);
}

int32_t Ic_DetailRecovery_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("\n=========== Low Level Detail Recovery  ===========\n");
  DTT_DebugPrint("%d\n", static_cast<int>(v[0]));
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x20000;
  // The value is sent as it came and is not remembered, so there is nothing for an enable opcode
  // to replay.
  words(&dc)[kDcDetailRecovery] = static_cast<uint32_t>(v[0]);
  return dc_set(r->handle, &dc, __LINE__);
}

int32_t Ic_AdaptiveDeflection_SetParameter(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v || r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("==========  Adaptive Deflection Point =============\n");
  DTT_DebugPrint("adaptive dp = %d\n", static_cast<int>(v[0]));
  HWL_IC_DC_DYNAMIC_CONTRAST dc{};
  dc.eDynamicContrastControl = 0x40000;
  // Word 47 comes straight after the last BLM y coordinate, word 46. This value is not kept in
  // g_kept either.
  words(&dc)[kDcAdaptiveDeflection] = static_cast<uint32_t>(v[0]);
  return dc_set(r->handle, &dc, __LINE__);
}

// ---- The module ----------------------------------------------------------------------------

int32_t DttIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlIc_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  if (result != 0) DTT_CallFailed("HwlIc_CmOpen()", result, __LINE__);
  // Only the low 32 bits of the handle are kept, and only for the debug line; the caller's handle
  // is unchanged.
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open IC Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

// g_kept outlives the handle, so a handle opened later can still replay the earlier points and
// table.
int32_t DttIc_Close(HWL_HANDLE handle) { return HwlIc_Close(handle); }

int32_t DttIc_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

// The flag is cleared with the data, so opcode 49 goes back to its default points. The table and
// the handle slots are not touched.
void DttIc_HostForget() { g_kept = {}; }

// The reset has to come before the entries are written, and registration comes last so that the
// module is complete when it is handed over. The index into g_table is the opcode itself, which
// must stay below kDttIcOpcodes.
void DttIc_Init() {
  DTT_ResetModule(&g_module, g_table, kDttIcOpcodes);
  g_table[1] = Ic_CmEnable_SetParameter;
  g_table[2] = Ic_Cm_SetParameter;
  g_table[3] = Ic_CmShow_SetParameter;
  g_table[4] = Ic_CmDefault_SetParameter;
  g_table[10] = Ic_DcEnable_SetParameter;
  // These opcodes share one function that tells them apart by its opcode argument. A new
  // single-field opcode needs an entry here and a row in kDcFields.
  for (int32_t op : {11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 31}) g_table[op] = Ic_Dc_SetParameter;
  g_table[14] = g_table[15] = Ic_StaticContrast_SetParameter;
  g_table[25] = Ic_ChromaGainMode_SetParameter;
  g_table[27] = Ic_Histogram_SetParameter;
  g_table[28] = Ic_HistogramAnalysis_SetParameter;
  g_table[29] = Ic_YCurve_SetParameter;
  g_table[30] = Ic_UserCurve_SetParameter;
  g_table[47] = Ic_ChromaLutEnable_SetParameter;
  g_table[48] = Ic_DeflectionEnable_SetParameter;
  g_table[49] = Ic_BlmEnable_SetParameter;
  g_table[50] = Ic_DeflectionPoints_SetParameter;
  g_table[51] = Ic_Blm_SetParameter;
  g_table[52] = Ic_ChromaLut_SetParameter;
  g_table[53] = Ic_DetailRecovery_SetParameter;
  g_table[54] = Ic_AdaptiveDeflection_SetParameter;
  // Adds 40 to 46 and 55 to 59, which do not overlap the entries above.
  DttIc_FillPictureOpcodes(g_table);
  DTT_RegisterModule(kDttIcId, &g_module);
}
