// The overlay tuning module's noise-reduction opcodes: the noise-reduction
// feature bits of the line buffer's options (290-294), its single settings
// (295-297, 299-302), its numbered curve parameters (303, 341-360), the
// noise measurement's time constant, auto level, level and translation
// tables (304-306, 308, 309), the deinterlacer parameters that belong to
// it (310-340) on `hLBHandle0`, and the tuning by SCD (455-460) on the
// request's overlay.
#include <cstdint>
#include <initializer_list>

#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

// The three reporters differ in what they print and where: this one puts the code and line in one
// error message, failed_apart splits them over two, and traced_failed sends the two to the debug
// output. All return the code unchanged.
int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}
int32_t failed_apart(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X)\n", call, static_cast<unsigned>(code));
  DTT_ErrorPrint("!!!!! Line = %d\n", line);
  return code;
}
int32_t traced_failed(const char* call, int32_t code, int line) {
  DTT_DebugPrint("%s() failed. (code=0x%X)\n", call, static_cast<unsigned>(code));
  DTT_DebugPrint("!!!!! Line = %d\n", line);
  return code;
}

uint32_t value(const DttParamRequest* r, uint32_t i) { return static_cast<uint32_t>(r->values[i]); }

// 292 switches two bits at once. 294 has no case of its own and takes the default, so another
// opcode routed here would change 0x8000 unless it gets a case.
uint32_t feature_bits_of(int32_t opcode) {
  switch (opcode) {
    case 290: return 0x20;
    case 291: return 0x40;
    case 292: return 0x300;
    case 293: return 0x20000;
    default: return 0x8000;
  }
}

struct NrParameter {
  const char* suffix;  // the name after HWL_OVL_NR_, as the trace prints it
  uint32_t number;
};
// Builds the printed suffix and the number from a single name, so the trace can't disagree with
// the parameter that is accessed.
#define DTT_NR_PARAMETER(name) \
  NrParameter { #name, HWL_OVL_NR_##name }
const NrParameter* nr_parameter_of(int32_t opcode) {
  // Static storage lets the function return pointers into these tables.
  static const NrParameter k303 = DTT_NR_PARAMETER(Y_DECAY);
  static const NrParameter k341[20] = {
      DTT_NR_PARAMETER(CURVE_Y_HIGH_BREAK),
      DTT_NR_PARAMETER(CURVE_Y_LOW_BREAK),
      DTT_NR_PARAMETER(CURVE_UV_HIGH_BREAK),
      DTT_NR_PARAMETER(CURVE_UV_LOW_BREAK),
      DTT_NR_PARAMETER(CURVE_STEP),
      DTT_NR_PARAMETER(CURVE_UV_STEP),
      DTT_NR_PARAMETER(CURVE_MIN),
      DTT_NR_PARAMETER(CURVE_UV_MIN),
      DTT_NR_PARAMETER(CURVE_MAX),
      DTT_NR_PARAMETER(CURVE_UV_MAX),
      DTT_NR_PARAMETER(STATIC_CURVE_Y_STEP),
      DTT_NR_PARAMETER(STATIC_CURVE_UV_STEP),
      DTT_NR_PARAMETER(STATIC_CURVE_Y_MIN),
      DTT_NR_PARAMETER(STATIC_CURVE_UV_MIN),
      DTT_NR_PARAMETER(STATIC_CURVE_Y_STEP_BREAK),
      DTT_NR_PARAMETER(STATIC_CURVE_UV_STEP_BREAK),
      DTT_NR_PARAMETER(STATIC_CURVE_Y_LOW_BREAK),
      DTT_NR_PARAMETER(STATIC_CURVE_UV_LOW_BREAK),
      DTT_NR_PARAMETER(STATIC_CURVE_Y_HIGH_BREAK),
      DTT_NR_PARAMETER(STATIC_CURVE_UV_HIGH_BREAK),
  };
  if (opcode == 303) return &k303;
  // The order of the table is the order of the opcodes: 345 picks entry 4, CURVE_STEP. Inserting a
  // row would shift each one after it. Opcodes outside the range give null, which Ovl_NR_Parameter
  // answers as unsupported.
  return opcode >= 341 && opcode <= 360 ? &k341[opcode - 341] : nullptr;
}
#undef DTT_NR_PARAMETER

// The deinterlacer parameter of an opcode of 310 to 340 (321 has four).
uint32_t nr_deint_parameter_of(int32_t opcode) {
  // Each test relies on the ones above it having taken the lower opcodes, so their order matters.
  // 310, 311 and 312 share one parameter.
  if (opcode <= 312) return 119;
  if (opcode <= 314) return static_cast<uint32_t>(opcode) - 199;  // 114, 115
  if (opcode <= 320) return static_cast<uint32_t>(opcode) - 195;  // 120-125
  // The first of four: Ovl_NRDeintParameter adds 0 to 3 and so covers 135 to 138, which is why 322
  // continues at 139.
  if (opcode == 321) return 135;
  if (opcode == 322) return 139;
  if (opcode == 323) return 118;
  if (opcode <= 326) {
    constexpr uint32_t k324[3] = {97, 89, 88};
    // Indexed from 324, so 325 gives 89.
    return k324[opcode - 324];
  }
  if (opcode <= 336) return static_cast<uint32_t>(opcode) - 227;  // 100-109
  constexpr uint32_t k337[4] = {69, 91, 126, 86};
  // Takes what is left, 337 to 340. Nothing checks the upper end; the range filled in below does.
  return k337[opcode - 337];
}

}  // namespace

int32_t Ovl_LBNRFeature(DttParamRequest* r, int32_t opcode) {
  OvlLBBuffer options{};
  DTT_CallText("result = HwlOvl_LBGetBuffer(hLBHandle0, &Options)");
  int result = HwlOvl_LBGetBuffer(hLBHandle0, &options);
  if (result != 0) return failed("HwlOvl_LBGetBuffer", result, 887);
  // Past this point only a set continues; the options just read are the base for its change.
  if (r->direction != kDttSet) return kDttOk;
  const uint32_t bits = feature_bits_of(opcode);
  // Any nonzero value turns the bits on, unlike the line-buffer feature opcodes, where only 1
  // does. The other feature bits are kept, since the whole structure is written back.
  options.features = value(r, 0) != 0 ? options.features | bits : options.features & ~bits;
  DTT_CallText("result = HwlOvl_LBSetBuffer(hLBHandle0, &Options)");
  result = HwlOvl_LBSetBuffer(hLBHandle0, &options);
  return result != 0 ? failed("HwlOvl_LBSetBuffer", result, 965) : kDttOk;
}

// This handler and the other single settings up to Ovl_LBNRDebugMap don't look at the direction:
// each request applies values[0] and writes nothing back to the request.
int32_t Ovl_LBPause(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlOvl_LBPause(hLBHandle0, bPause)");
  const int result = HwlOvl_LBPause(hLBHandle0, value(r, 0));
  return result != 0 ? failed("HwlOvl_LBPause", result, 989) : kDttOk;
}

int32_t Ovl_LBNRBypass(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlOvl_LBNRBypass(hLBHandle0, bBypass)");
  const int result = HwlOvl_LBNRBypass(hLBHandle0, value(r, 0));
  return result != 0 ? failed("HwlOvl_LBNRBypass", result, 1012) : kDttOk;
}

int32_t Ovl_LBNRControlMode(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlOvl_LBNRSetControlMode(hLBHandle0, (HWL_OVL_NR_CONTROL_MODE)*pData)");
  // The number is cast to the enumeration without a range check here, so the tool has to send one
  // of its values.
  const int result = HwlOvl_LBNRSetControlMode(hLBHandle0, static_cast<HWL_OVL_NR_CONTROL_MODE>(value(r, 0)));
  return result != 0 ? failed("HwlOvl_LBNRSetControlMode", result, 1033) : kDttOk;
}

int32_t Ovl_NR_Strength(DttParamRequest* r, int32_t opcode) {
  // Only 299 selects Y; any other opcode routed here sets UV, which in the table below is 300.
  const bool luma = opcode == 299;
  DTT_DebugPrint(luma ? " in Ovl_NR_Strength: HWL_OVL_NR_GAIN_MODE_Y\n"
                      : " in Ovl_NR_Strength: HWL_OVL_NR_GAIN_MODE_UV\n");
  DTT_CallText("result = HwlOvl_LBNRSetStrengthEx(hLBHandle0, gainMode, (UINT32)*pData)");
  const int result =
      HwlOvl_LBNRSetStrengthEx(hLBHandle0, luma ? HWL_OVL_NR_GAIN_MODE_Y : HWL_OVL_NR_GAIN_MODE_UV, value(r, 0));
  return result != 0 ? failed("HwlOvl_LBNRSetStrength", result, 1069) : kDttOk;
}

int32_t Ovl_LBNRDiffMode(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlOvl_LBNRSetDiffMode(hLBHandle0, (UINT32)*pData)");
  const int result = HwlOvl_LBNRSetDiffMode(hLBHandle0, value(r, 0));
  return result != 0 ? failed("HwlOvl_LBNRSetDiffMode", result, 1107) : kDttOk;
}

int32_t Ovl_LBNRDebugMap(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlOvl_LBNRShowDebugMapEnable(hLBHandle0, (BOOL)*pData)");
  const int result = HwlOvl_LBNRShowDebugMapEnable(hLBHandle0, value(r, 0));
  return result != 0 ? failed("HwlOvl_LBNRShowDebugMapEnable", result, 1127) : kDttOk;
}

int32_t Ovl_NR_Parameter(DttParamRequest* r, int32_t opcode) {
  const NrParameter* p = nr_parameter_of(opcode);
  // Checked before the trace, which reads the suffix through the pointer.
  if (!p) return kDttUnsupportedOperation;
  DTT_DebugPrint(" in Ovl_NR_Parameter: HWL_OVL_NR_%s\n", p->suffix);
  if (r->direction != kDttSet && r->direction != kDttGet) return kDttOk;
  // A set falls through to the read below, so after success values[0] holds what the parameter
  // reads back as, which need not be the number sent. If the write fails, the read is skipped and
  // the request keeps its value.
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlOvl_LBNRSetParameter(hLBHandle0, Parameter, Value)");
    const int result = HwlOvl_LBNRSetParameter(hLBHandle0, p->number, value(r, 0));
    if (result != 0) return failed("HwlOvl_LBNRSetParameter", result, 1249);
  }
  uint32_t v = 0;
  DTT_CallText("result = HwlOvl_LBNRGetParameter(hLBHandle0, Parameter, &Value)");
  const int result = HwlOvl_LBNRGetParameter(hLBHandle0, p->number, &v);
  if (result != 0) return failed("HwlOvl_LBNRGetParameter", result, 1258);
  r->values[0] = static_cast<int32_t>(v);
  return kDttOk;
}

int32_t Ovl_NRTimeConstant(DttParamRequest* r, int32_t) {
  // A get is refused with a message but still answers kDttOk, with the values unchanged, so the
  // tool can't tell from the result that nothing was read. Ovl_NRAutoLevel and
  // Ovl_NRTranslationTable do the same.
  if (r->direction == kDttGet) {
    DTT_ErrorPrint("Doesn't Supprt Get <Time Constant> \n");
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  DTT_DebugPrint("Set NR TimeConstant  = %d\n", static_cast<int>(r->values[0]));
  DTT_CallText("ret = HwlOvl_LBNRNMSetTimeConstant(hLBHandle0, value)");
  const int result = HwlOvl_LBNRNMSetTimeConstant(hLBHandle0, value(r, 0));
  // Failures of this setting and of the auto level go to the debug output, not the error output.
  return result != 0 ? traced_failed("HwlOvl_LBNRNMSetTimeConstant", result, 1285) : kDttOk;
}

int32_t Ovl_NRAutoLevel(DttParamRequest* r, int32_t opcode) {
  if (r->direction == kDttGet) {
    DTT_ErrorPrint("Doesn't Supprt Get for opcode %d \n", static_cast<int>(opcode));
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  DTT_CallText("ret = HwlOvl_LBNRSetAutoLevel(hLBHandle0, value)");
  const int result = HwlOvl_LBNRSetAutoLevel(hLBHandle0, value(r, 0));
  return result != 0 ? traced_failed("HwlOvl_LBNRSetAutoLevel", result, 1311) : kDttOk;
}

int32_t Ovl_NRNoiseLevel(DttParamRequest* r, int32_t opcode) {
  if (r->direction != kDttSet && r->direction != kDttGet) return kDttOk;
  // The message doesn't end the request: a set goes on to read the level and overwrites values[0],
  // just as a get does.
  if (r->direction == kDttSet) DTT_ErrorPrint("Doesn't Supprt Set for opcode %d \n", static_cast<int>(opcode));
  uint32_t level = 0;
  DTT_CallText("ret = HwlOvl_LBNRNMGetNoiseLevel(handle, &value)");
  const int result = HwlOvl_LBNRNMGetNoiseLevel(hLBHandle0, &level);
  if (result != 0) {
    DTT_DebugPrint("!!!!! Line = %d\n", 1402);
    return result;
  }
  // The tool gets half the measured level, rounded down: 7 is reported as 3.
  r->values[0] = static_cast<int32_t>(level >> 1);
  return kDttOk;
}

int32_t Ovl_NRTranslationTable(DttParamRequest* r, int32_t opcode) {
  const bool luma = opcode == 308;
  DTT_DebugPrint(luma ? " in Ovl_NRTranslationTable: HWL_OVL_NR_GAIN_MODE_Y\n"
                      : " in Ovl_NRTranslationTable: HWL_OVL_NR_GAIN_MODE_UV\n");
  if (r->direction == kDttGet) {
    DTT_ErrorPrint("Doesn't Support Get for opcode %d \n", static_cast<int>(opcode));
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  DTT_CallText("ret = HwlOvl_LBNRNMSetTranslationTableEx2(handle, autolevel, coeff, bHD, gainMode)");
  // The request holds the auto level in values[0], the HD flag in values[1] and the coefficients
  // from values[2] on. The coefficients are passed by address without a count, so the request must
  // carry as many as the call reads.
  const int result = HwlOvl_LBNRNMSetTranslationTableEx2(hLBHandle0, value(r, 0), r->values + 2, value(r, 1),
                                                         luma ? HWL_OVL_NR_GAIN_MODE_Y : HWL_OVL_NR_GAIN_MODE_UV);
  if (result != 0) {
    DTT_DebugPrint("!!!!! Line = %d\n", 1374);
    return result;
  }
  return kDttOk;
}

int32_t Ovl_NRDeintParameter(DttParamRequest* r, int32_t opcode) {
  const uint32_t parameter = nr_deint_parameter_of(opcode);
  DTT_DebugPrint(" NR Params opcode (%d) -> (%d) \n", static_cast<int>(opcode), static_cast<int>(parameter));
  // The count drives both directions: 321 moves four values to or from four consecutive
  // parameters, the others a single one.
  const uint32_t count = opcode == 321 ? 4 : 1;
  // Call texts for the trace only, one per value of 321; the single-value opcodes use the shared
  // text in the loops.
  static const char* const kSetTexts[4] = {
      "ret = HwlOvl_LBSetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,v1)",
      "ret = HwlOvl_LBSetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,v2)",
      "ret = HwlOvl_LBSetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,v3)",
      "ret = HwlOvl_LBSetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,v4)"};
  static const char* const kGetTexts[4] = {
      "ret = HwlOvl_LBGetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,&v1)",
      "ret = HwlOvl_LBGetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,&v2)",
      "ret = HwlOvl_LBGetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,&v3)",
      "ret = HwlOvl_LBGetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,&v4)"};
  if (r->direction == kDttSet) {
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
      DTT_CallText(count == 4 ? kSetTexts[i]
                              : "ret = HwlOvl_LBSetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,"
                                "value)");
      // For 321 values[2] goes to parameter 135 + 2 = 137.
      result = HwlOvl_LBSetDeinterlaceParameter(hLBHandle0, parameter + i, value(r, i));
    }
    return result != 0 ? failed_apart("HwlOvl_LBSetDeinterlaceParameter", result, 1524) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  // Zeroed so that an entry the call doesn't fill is reported as 0 and not as leftover memory.
  uint32_t v[4] = {};
  int result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    DTT_CallText(count == 4 ? kGetTexts[i]
                            : "ret = HwlOvl_LBGetDeinterlaceParameter(handle,(HWL_OVL_DEINTERLACE_PARAMETERS)option,"
                              "&value)");
    result = HwlOvl_LBGetDeinterlaceParameter(hLBHandle0, parameter + i, &v[i]);
  }
  // The four values are stored before the result is tested, the single value only after it. A
  // failed single read therefore leaves values[0] as it came, while 321 has its values replaced in
  // either case.
  if (count == 4) {
    for (uint32_t i = 0; i < 4; ++i) r->values[i] = static_cast<int32_t>(v[i]);
  }
  if (result != 0) return failed_apart("HwlOvl_LBGetDeinterlaceParameter", result, 1549);
  if (count == 1) r->values[0] = static_cast<int32_t>(v[0]);
  return kDttOk;
}

int32_t Ovl_enableLBNRTuningBySCD(DttParamRequest* r, int32_t opcode) {
  static const char* const kTraces[3] = {"Ovl_enableLBNRTuningBySCD: DTT_OVL_NR_SCD_DISABLE\n",
                                         "Ovl_enableLBNRTuningBySCD: DTT_OVL_NR_SCD_RESET\n",
                                         "Ovl_enableLBNRTuningBySCD: DTT_OVL_NR_SCD_PROPORTION\n"};
  // 455, 456 and 457 become modes 0, 1 and 2. The mode also indexes the trace texts, so no other
  // opcode may be routed here.
  const uint32_t mode = static_cast<uint32_t>(opcode - 455);
  DTT_DebugPrint("%s", kTraces[mode]);
  // Only a set acts; other directions are logged and answered with success.
  if (r->direction != kDttSet) {
    DTT_DebugPrint("not support operation in BCD\n");
    return kDttOk;
  }
  DTT_DebugPrint("Ovl_enableLBNRTuningBySCD: mode = %d\n", static_cast<int>(mode));
  DTT_CallText("result = HwlOvl_EnableLBNRTuningBySCD(hHandle, mode)");
  const int result = HwlOvl_EnableLBNRTuningBySCD(r->handle, mode);
  return result != 0 ? failed("HwlOvl_EnableLBNRTuningBySCD", result, 5497) : kDttOk;
}

int32_t Ovl_SetLBNRTuningBySCD(DttParamRequest* r, int32_t opcode) {
  static const char* const kTraces[3] = {"Ovl_SetLBNRTuningBySCD: DTT_OVL_NR_SCD_RESET_THRESHOLD_VALUE\n",
                                         "Ovl_SetLBNRTuningBySCD: DTT_OVL_NR_SCD_PROP_MIN_VALUE\n",
                                         "Ovl_SetLBNRTuningBySCD: DTT_OVL_NR_SCD_PROP_MAX_VALUE\n"};
  // 458, 459 and 460 become parameters 0, 1 and 2, in the order of the trace texts they index.
  const uint32_t parameter = static_cast<uint32_t>(opcode - 458);
  DTT_DebugPrint("%s", kTraces[parameter]);
  if (r->direction != kDttSet) {
    DTT_DebugPrint("not support operation in BCD\n");
    return kDttOk;
  }
  DTT_DebugPrint("Ovl_SetLBNRTuningBySCD: param = %d value = %d\n", static_cast<int>(parameter),
                 static_cast<int>(r->values[0]));
  DTT_CallText("result = HwlOvl_SetLBNRTuningBySCD(hHandle, param, (UINT32)*(pData+0))");
  // The call's result is returned directly, without the failure message that the mode opcodes
  // print.
  return HwlOvl_SetLBNRTuningBySCD(r->handle, parameter, value(r, 0));
}

// The highest index written is 460, so the array needs at least 461 entries. Entries not named
// here, such as 298 and 307, are left as they were. Several handlers subtract a base from the
// opcode and index a table without a check, so a new opcode must not be pointed at one of them
// before its table covers it.
void DttOvl_FillNoiseReductionOpcodes(DttOpcodeFn* t) {
  for (int32_t op = 290; op <= 294; ++op) t[op] = Ovl_LBNRFeature;
  t[295] = Ovl_LBPause;
  t[296] = Ovl_LBNRBypass;
  t[297] = Ovl_LBNRControlMode;
  t[299] = t[300] = Ovl_NR_Strength;
  t[301] = Ovl_LBNRDiffMode;
  t[302] = Ovl_LBNRDebugMap;
  t[303] = Ovl_NR_Parameter;
  for (int32_t op = 341; op <= 360; ++op) t[op] = Ovl_NR_Parameter;
  t[304] = Ovl_NRTimeConstant;
  t[305] = Ovl_NRAutoLevel;
  t[306] = Ovl_NRNoiseLevel;
  t[308] = t[309] = Ovl_NRTranslationTable;
  for (int32_t op = 310; op <= 340; ++op) t[op] = Ovl_NRDeintParameter;
  for (int32_t op : {455, 456, 457}) t[op] = Ovl_enableLBNRTuningBySCD;
  for (int32_t op : {458, 459, 460}) t[op] = Ovl_SetLBNRTuningBySCD;
}
