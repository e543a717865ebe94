// The overlay tuning module's line-buffer opcodes: the features of the line
// buffer's options (20, 21, 96-98), the deinterlacer's numbered parameters
// with the tool's conversions (22-33, 40-94, 412-414, 461), its motion
// read-outs (36-39) on `hLBHandle0`, and the motion-detector table (35) on
// the request's overlay.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

// Sizes the motion-detector table at 4 + 4 * 5 * 256 = 5124 bytes, well above the 51 entries a
// request can name.
constexpr uint32_t kLutEntries = 256;
constexpr uint32_t kLutEntryWords = 5;

int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}

// Values are read as unsigned so that the shifts, sums and subtractions below wrap instead of
// overflowing a signed integer.
uint32_t value(const DttParamRequest* r, uint32_t i) { return static_cast<uint32_t>(r->values[i]); }

// ---- Line-buffer options -------------------------------------------------------------------------

// A read-modify-write of the options: `field` reads the opcode's field from
// the options, `change` sets it from values[0]; the lines of the get and the set.
template <class Field, class Change>
int32_t lb_feature(DttParamRequest* r, int get_line, int set_line, Field field, Change change) {
  // The options are fetched whatever the direction: a get needs them for its field, and a set must
  // write the whole structure back with its other fields unchanged. A failed fetch therefore ends
  // the request before anything is written.
  OvlLBBuffer options{};
  DTT_CallText("result = HwlOvl_LBGetBuffer(hLBHandle0, &Options)");
  int result = HwlOvl_LBGetBuffer(hLBHandle0, &options);
  if (result != 0) return failed("HwlOvl_LBGetBuffer", result, get_line);
  if (r->direction == kDttGet) {
    r->values[0] = static_cast<int32_t>(field(options));
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  change(options, value(r, 0));
  DTT_CallText("result = HwlOvl_LBSetBuffer(hLBHandle0, &Options)");
  result = HwlOvl_LBSetBuffer(hLBHandle0, &options);
  if (result != 0) return failed("HwlOvl_LBSetBuffer", result, set_line);
  return kDttOk;
}

// A mask may hold several bits. The get reports 1 if at least one of them is set, while the set
// turns them on or off together, and only the value 1 turns them on. With mask 0x9, features of
// 0x8 read as 1, and a set of 0 or 2 clears both bits.
int32_t feature_bits(DttParamRequest* r, uint32_t bits, int get_line, int set_line) {
  return lb_feature(
      r, get_line, set_line, [bits](const OvlLBBuffer& o) { return (o.features & bits) ? 1u : 0u; },
      [bits](OvlLBBuffer& o, uint32_t v) { o.features = v == 1 ? o.features | bits : o.features & ~bits; });
}

// ---- Deinterlacing parameters -------------------------------------------------------------------------

int32_t set_parameter(uint32_t parameter, uint32_t v, int line) {
  DTT_DebugPrint("Set deinterlacing parameter %d to %d\n", static_cast<int>(parameter), static_cast<int>(v));
  DTT_CallText("result = HwlOvl_LBSetDeinterlaceParameter(hLBHandle0, Parameter, Value)");
  const int result = HwlOvl_LBSetDeinterlaceParameter(hLBHandle0, parameter, v);
  return result != 0 ? failed("HwlOvl_LBSetDeinterlaceParameter", result, line) : kDttOk;
}

// On failure the code is returned, and callers must not use *v as a reading; they return before
// converting it.
int32_t get_parameter(uint32_t parameter, uint32_t* v, int line) {
  DTT_CallText("result = HwlOvl_LBGetDeinterlaceParameter(hLBHandle0, Parameter, &Value)");
  const int result = HwlOvl_LBGetDeinterlaceParameter(hLBHandle0, parameter, v);
  return result != 0 ? failed("HwlOvl_LBGetDeinterlaceParameter", result, line) : kDttOk;
}

// The parameter of an opcode of Ovl_DeintParameter (461 names its own in values[0]).
uint32_t deint_parameter_of(int32_t opcode, const DttParamRequest* r) {
  // The numbers follow no formula, so each opcode is listed. Both directions of Ovl_DeintParameter
  // use this mapping, and deint_get_value picks its conversion by the number returned here, so
  // changing a number also changes how its read-back is converted.
  switch (opcode) {
    case 22: return 53;
    case 23: return 54;
    case 24: return 4;
    case 25: return 5;
    case 26: return 3;
    case 27: return 44;
    case 28: return 29;
    case 29: return 45;
    case 30: return 46;
    case 31: return 55;
    case 32: return 51;
    case 33: return 52;
    case 48: return 32;
    case 49: return 34;
    case 50: return 35;
    case 51: return 36;
    case 412: return 165;
    case 413: return 168;
    case 414: return 191;
    case 461: return value(r, 0);
    default: {
      constexpr uint32_t k40[8] = {47, 48, 41, 42, 30, 43, 39, 33};
      // Opcodes 40 to 47 index the table directly, so 44 gives k40[4] = 30; an opcode not listed
      // anywhere falls back to parameter 0.
      return opcode >= 40 && opcode <= 47 ? k40[opcode - 40] : 0;
    }
  }
}

// The tool's value of a set sent as the parameter's.
uint32_t deint_set_value(int32_t opcode, const DttParamRequest* r) {
  switch (opcode) {
    case 22:
    // The tool's switch has the opposite sense to the parameter: 1 sends 0 and 0 sends 1. Values
    // other than these wrap, as the subtraction is unsigned.
    case 23: return 1 - value(r, 0);
    case 25: return 2 * value(r, 0);
    case 29:
    // The parameter counts in steps of eight, so the low three bits are dropped: 100 is sent as 12
    // and reads back as 96.
    case 30: return value(r, 0) >> 3;
    case 48: {
      // Bit 0 is set in every word sent, and the six flags follow in bits 1 to 6. Flags 1, 0, 1,
      // 0, 0, 0 give 1 + 2 + 8 = 11. They are added, not masked, so each has to be 0 or 1 to stay
      // in its own bit.
      uint32_t v = 1;
      for (uint32_t i = 0; i < 6; ++i) v += value(r, i) << (i + 1);
      return v;
    }
    case 49:
    case 50:
    // Three bytes, lowest first: 10, 20, 30 become 0x1E140A. A value above 255 would carry into
    // the next byte.
    case 51: return value(r, 0) + 256 * value(r, 1) + 65536 * value(r, 2);
    // values[0] already names the parameter, so the value to send comes second and goes out
    // unconverted.
    case 461: return value(r, 1);
    default: return value(r, 0);
  }
}

// The read-back of a parameter in the tool's form.
void deint_get_value(uint32_t parameter, uint32_t v, DttParamRequest* r) {
  // The choice is by parameter and not by opcode, so a read through 461 gets the same conversion
  // as the parameter's own opcode. The result starts at values[0] and so overwrites the number
  // that 461 brought there.
  switch (parameter) {
    case 45:
    case 46: r->values[0] = static_cast<int32_t>(v << 3); break;
    case 32:
      // The shift starts at 1 to skip the fixed bit 0: 11 gives back 1, 0, 1, 0, 0, 0.
      for (uint32_t i = 0; i < 6; ++i) r->values[i] = static_cast<int32_t>((v >> (i + 1)) & 1u);
      break;
    case 34:
    case 35:
    case 36:
      for (uint32_t i = 0; i < 3; ++i) r->values[i] = static_cast<int32_t>((v >> (8 * i)) & 0xFFu);
      break;
    case 53:
    case 54: r->values[0] = static_cast<int32_t>(1 - v); break;
    default: r->values[0] = static_cast<int32_t>(v); break;
  }
}

// Runs before the direction is looked at, so for 32 and 33 a get prints the values[0] that came
// with the request, not the reading.
void deint_trace(int32_t opcode, const DttParamRequest* r) {
  switch (opcode) {
    case 27: DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_ROBUST_SETTLE_1\n"); break;
    case 28: DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_ROBUST_SETTLE_2\n"); break;
    case 29: DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_F2_CORING\n"); break;
    case 30: DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_F4_CORING\n"); break;
    case 31: DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_ADAPTIVE_DEI_EN\n"); break;
    case 32:
      DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_STATICFRAMES2ENGAGE %d\n", static_cast<int>(r->values[0]));
      break;
    case 33:
      DTT_DebugPrint(" in Ovl_DeintParameter: DTT_OVL_DEINT_MOTIONFRAMES2RELEASE %d\n", static_cast<int>(r->values[0]));
      break;
    default: break;
  }
}

// The parameter of an opcode of Ovl_DeintParameterEx and the value a set sends.
uint32_t deint_ex_parameter_of(int32_t opcode) {
  if (opcode == 52) return 76;
  if (opcode <= 83) return static_cast<uint32_t>(opcode) + 24;  // 53-83 -> 77-107
  // Entry 0 belongs to opcode 84 and the last to 94. There is no bounds check, so the opcodes
  // filled in for Ovl_DeintParameterEx must stop at 94.
  constexpr uint32_t k84[11] = {132, 69, 70, 84, 85, 110, 111, 86, 87, 90, 91};
  return k84[opcode - 84];
}

uint32_t deint_ex_set_value(int32_t opcode, const DttParamRequest* r) {
  // Packs n flags with the first in bit 0: 1, 0, 1 gives 5. Each flag must be 0 or 1, as they are
  // summed.
  auto flags = [r](uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v += value(r, i) << i;
    return v;
  };
  switch (opcode) {
    case 52: {
      uint32_t v = 0;
      // Here the order is reversed: the first of the twelve flags lands in bit 11 and the last in
      // bit 0, so a lone first flag sends 2048.
      for (uint32_t i = 0; i < 12; ++i) v += value(r, i) << (11 - i);
      return v;
    }
    case 65: return flags(3);
    case 72:
    case 73:
    case 74:
    case 75: return flags(2);
    case 83: return flags(5);
    default: return value(r, 0);
  }
}

// Only the first `count` entries of `parameters` are read; the rest are zero-filled.
struct Polling {
  const char* trace;
  uint32_t count;
  uint32_t parameters[4];
};
const Polling* polling_of(int32_t opcode) {
  static const Polling kPolling[4] = {
      {" Ovl_MotionAdaptiveDEIPolling: DTT_OVL_MOTION_LEVEL_POLLING\n", 1, {56}},
      {" Ovl_MotionAdaptiveDEIPolling: DTT_OVL_MOTION_DETECTOR_POLLING\n", 1, {57}},
      {" Ovl_MotionAdaptiveDEIPolling: DTT_OVL_MOTION_PARAMETERS_POLLING\n", 4, {44, 29, 45, 46}},
      {" Ovl_MotionAdaptiveDEIPolling: DTT_OVL_MOTION_COUNT_POLLING\n", 2, {49, 50}},
  };
  // The rows are static, so the pointer stays valid after the return; an opcode outside 36 to 39
  // gives null, which the caller reports as unsupported.
  return opcode >= 36 && opcode <= 39 ? &kPolling[opcode - 36] : nullptr;
}

}  // namespace

// The field is a single byte, so a set keeps the low eight bits of the value: 256 would store 0.
int32_t Ovl_LBOptionByte(DttParamRequest* r, int32_t) {
  return lb_feature(
      r, 102, 114, [](const OvlLBBuffer& o) { return static_cast<uint32_t>(o.enable); },
      [](OvlLBBuffer& o, uint32_t v) { o.enable = static_cast<uint8_t>(v); });
}

int32_t Ovl_LBFeatureMultiField(DttParamRequest* r, int32_t) { return feature_bits(r, 0x9, 154, 177); }
int32_t Ovl_LBFeatureHdMfd(DttParamRequest* r, int32_t) { return feature_bits(r, 0x800, 273, 294); }
int32_t Ovl_LBFeature400(DttParamRequest* r, int32_t) { return feature_bits(r, 0x400, 337, 358); }

// Follows the same steps as feature_bits with one bit, but also prints the complete feature word
// before the write and again if the write fails.
int32_t Ovl_LBFeature10000(DttParamRequest* r, int32_t) {
  OvlLBBuffer options{};
  DTT_CallText("result = HwlOvl_LBGetBuffer(hLBHandle0, &Options)");
  int result = HwlOvl_LBGetBuffer(hLBHandle0, &options);
  if (result != 0) return failed("HwlOvl_LBGetBuffer", result, 216);
  if (r->direction == kDttGet) {
    r->values[0] = (options.features & 0x10000) ? 1 : 0;
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  options.features = value(r, 0) == 1 ? options.features | 0x10000 : options.features & ~0x10000u;
  DTT_DebugPrint("HwlOvl_LBSetBuffer(0x%lx).\n", static_cast<unsigned long>(options.features));
  DTT_CallText("result = HwlOvl_LBSetBuffer(hLBHandle0, &Options)");
  result = HwlOvl_LBSetBuffer(hLBHandle0, &options);
  if (result != 0) {
    DTT_ErrorPrint("HwlOvl_LBSetBuffer(0x%x) failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(options.features),
                   static_cast<unsigned>(result), 231);
    return result;
  }
  return kDttOk;
}

int32_t Ovl_DeintParameter(DttParamRequest* r, int32_t opcode) {
  // The trace comes first so that the opcode is logged even when the access fails. The parameter
  // is worked out before the direction is tested because both directions need it.
  deint_trace(opcode, r);
  const uint32_t parameter = deint_parameter_of(opcode, r);
  if (r->direction == kDttSet) return set_parameter(parameter, deint_set_value(opcode, r), 604);
  if (r->direction != kDttGet) return kDttOk;
  uint32_t v = 0;
  const int32_t result = get_parameter(parameter, &v, 549);
  if (result != kDttOk) return result;
  deint_get_value(parameter, v, r);
  return kDttOk;
}

int32_t Ovl_DeintParameterEx(DttParamRequest* r, int32_t opcode) {
  const uint32_t parameter = deint_ex_parameter_of(opcode);
  if (r->direction == kDttSet) return set_parameter(parameter, deint_ex_set_value(opcode, r), 855);
  if (r->direction != kDttGet) return kDttOk;
  uint32_t v = 0;
  const int32_t result = get_parameter(parameter, &v, 844);
  if (result != kDttOk) return result;
  // The word is returned whole, without undoing the flag packing of deint_ex_set_value: 5 under
  // opcode 65 arrives as 5 in values[0], not as three flags.
  r->values[0] = static_cast<int32_t>(v);
  return kDttOk;
}

int32_t Ovl_MotionAdaptiveDEIPolling(DttParamRequest* r, int32_t opcode) {
  const Polling* p = polling_of(opcode);
  if (!p) return kDttUnsupportedOperation;
  DTT_DebugPrint("%s", p->trace);
  // A set is logged and answered with success without touching the hardware layer.
  if (r->direction == kDttSet) {
    DTT_DebugPrint("not support operation in Ovl_MotionAdaptiveDEIPolling\n");
    return kDttOk;
  }
  for (uint32_t i = 0; i < p->count; ++i) {
    uint32_t v = 0;
    DTT_CallText("result = HwlOvl_LBGetDeinterlaceParameter(hLBHandle0, Parameter[i], &Value)");
    const int result = HwlOvl_LBGetDeinterlaceParameter(hLBHandle0, p->parameters[i], &v);
    // Stops at the first failure; values stored by earlier passes stay in the request.
    if (result != 0) return failed("HwlOvl_LBGetDeinterlaceParameter", result, 5391);
    // Brings these two back to the tool's units, as deint_get_value does. Under opcode 38 they are
    // the third and fourth values.
    if (p->parameters[i] == 45 || p->parameters[i] == 46) v <<= 3;
    r->values[i] = static_cast<int32_t>(v);
    DTT_DebugPrint(" Ovl_MotionAdaptiveDEIPolling: paraid =%d  value =%d\n", static_cast<int>(p->parameters[i]),
                   static_cast<int>(v));
  }
  return kDttOk;
}

int32_t Ovl_LoadMotionDetectorLUT(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet) {
    DTT_DebugPrint("not support operation in LoadMotionDetectorLUT\n");
    return kDttOk;
  }
  // The count byte, then from byte 4 entries of five words.
  static uint8_t table[4 + 4 * kLutEntryWords * kLutEntries];
  // The table is static and keeps its contents between calls, so a shorter load would otherwise
  // carry the entries of a longer one before it. Being shared, it also means that two loads must
  // not overlap.
  std::memset(table, 0, sizeof table);
  // values[0] counts words, not entries, and only its low byte is used. 12 gives two entries and
  // ignores the two words left over; 255 gives 51, which keeps the copy inside the table.
  const uint32_t n = (value(r, 0) & 0xFFu) / kLutEntryWords;
  table[0] = static_cast<uint8_t>(n);
  DTT_DebugPrint("\n========== Motion Detector LUT  Table (%d) =============\n", static_cast<int>(n));
  for (uint32_t i = 0; i < n; ++i) {
    // Entries follow the count word directly, so entry 1 starts at values[6] and is copied to byte
    // 24 of the table.
    const int32_t* e = r->values + 1 + kLutEntryWords * i;
    std::memcpy(table + 4 + 4 * kLutEntryWords * i, e, 4 * kLutEntryWords);
    DTT_DebugPrint("%d %d  %d  %d %d\n", static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
                   static_cast<int>(e[3]), static_cast<int>(e[4]));
  }
  DTT_CallText("result = HwlOvl_SetLBMotionDetectorDeiLut(hHandle, &LUT)");
  const int result = HwlOvl_SetLBMotionDetectorDeiLut(r->handle, table);
  return result != 0 ? failed("HwlOvl_SetLBMotionDetectorDeiLut", result, 5446) : kDttOk;
}

// The handlers index their tables by opcode, so these ranges are what keeps them in bounds: 36 to
// 39 for the polling rows and 52 to 94 for Ovl_DeintParameterEx. Widening a range means extending
// the matching table too. The array must hold at least 462 entries, for 461.
void DttOvl_FillLineBufferOpcodes(DttOpcodeFn* t) {
  t[20] = Ovl_LBOptionByte;
  t[21] = Ovl_LBFeatureMultiField;
  for (int32_t op = 22; op <= 33; ++op) t[op] = Ovl_DeintParameter;
  for (int32_t op = 40; op <= 51; ++op) t[op] = Ovl_DeintParameter;
  for (int32_t op : {412, 413, 414, 461}) t[op] = Ovl_DeintParameter;
  t[35] = Ovl_LoadMotionDetectorLUT;
  for (int32_t op = 36; op <= 39; ++op) t[op] = Ovl_MotionAdaptiveDEIPolling;
  for (int32_t op = 52; op <= 94; ++op) t[op] = Ovl_DeintParameterEx;
  t[96] = Ovl_LBFeatureHdMfd;
  t[97] = Ovl_LBFeature400;
  t[98] = Ovl_LBFeature10000;
}
