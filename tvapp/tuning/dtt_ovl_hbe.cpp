// The overlay tuning module's HBE (140-180) and DR (190-213) opcodes on the
// request's overlay: the enables and HBE's gain through their named calls,
// everything else through the HBE and DR proxies, whose record carries the
// direction, the plane, the command and the opcode's payload from byte 12.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

// A field kind fixes two things: how many payload bytes a value takes and how those bytes widen
// back to int32_t. The sign matters only on the way back, since packing just copies low bytes.
enum class Field { kU8, kS16, kU16, kU32 };
struct Payload {
  Field field;
  uint32_t count;  // fields of that kind, one after another from byte 12
};

// The proxy record: direction, plane, command, payload.
struct ProxyRecord {
  // The eight payload words give 32 bytes, and neither pack nor unpack checks that limit, so count
  // times width must stay within it. The largest payload here is the 17 bytes of Ovl_HBELut.
  // Starting from zero means bytes the opcode does not fill are sent as 0.
  uint32_t words[3 + 8] = {};
  uint8_t* payload() { return reinterpret_cast<uint8_t*>(words + 3); }
};

// Both 16-bit kinds fall through to 2, so a new field kind of another size needs its own case
// here.
uint32_t width(Field f) { return f == Field::kU8 ? 1 : f == Field::kU32 ? 4 : 2; }

// Values are narrowed without clamping: 300 in a kU8 field is stored as 44, and -2 in a kS16 field
// as the bytes FE FF.
void pack(const Payload& p, const int32_t* values, ProxyRecord* t) {
  for (uint32_t i = 0; i < p.count; ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]);
    std::memcpy(t->payload() + i * width(p.field), &v, width(p.field));  // the low bytes, little-endian
  }
}

// Reverses pack, with the field kind deciding the extension: the bytes FE FF come back as -2 from
// kS16 but as 65534 from kU16. The copies through memcpy avoid reading the payload through a
// pointer of another type.
void unpack(const Payload& p, ProxyRecord* t, int32_t* values) {
  for (uint32_t i = 0; i < p.count; ++i) {
    const uint8_t* at = t->payload() + i * width(p.field);
    switch (p.field) {
      case Field::kU8: values[i] = at[0]; break;
      case Field::kS16: {
        int16_t v;
        std::memcpy(&v, at, 2);
        values[i] = v;
        break;
      }
      case Field::kU16: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        values[i] = v;
        break;
      }
      // The 32-bit pattern lands unchanged in a signed value, so 0xFFFFFFFF is reported as -1.
      case Field::kU32: std::memcpy(&values[i], at, 4); break;
    }
  }
}

// The record goes in and out through the same buffer: on a get, proxy_op unpacks the answer from
// the words passed here.
int call(bool dr, HWL_HANDLE h, ProxyRecord* t) {
  DTT_CallText(dr ? "result = HwlOvl_DRProxy(hHandle, &tP)" : "result = HwlOvl_HBEProxy(hHandle, &tP)");
  return dr ? HwlOvl_DRProxy(h, t->words) : HwlOvl_HBEProxy(h, t->words);
}

// Hands the code back unchanged so that a caller can report the failure and return it in one
// statement.
int32_t failed(bool dr, int32_t code, int line) {
  DTT_ErrorPrint(
      dr ? "HwlOvl_DRProxy() failed. (code=0x%X  line=%d)\n" : "HwlOvl_HBEProxy() failed. (code=0x%X  line=%d)\n",
      static_cast<unsigned>(code), line);
  return code;
}

// One proxy opcode: a set sends the values with the set command, a get
// reads with the get command into the same positions (0: set only, in
// every direction).
struct ProxyOp {
  // Picks the DR or the HBE proxy, and the matching trace and error text with it.
  bool dr;
  uint32_t direction, plane;
  uint32_t set_command, get_command;
  Payload payload;
  // Numbers printed in the error message of a failed set or get. Operations without a get command
  // leave get_line at 0, because their get path cannot be reached.
  int set_line, get_line;
};

// The values array must hold payload.count entries: a set reads that many and a get writes that
// many. A proxy failure is reported and its code returned.
int32_t proxy_op(DttParamRequest* r, const ProxyOp& op) {
  ProxyRecord t;
  t.words[0] = op.direction;
  t.words[1] = op.plane;
  // This test has to come before the check for a get, otherwise a set-only operation would be
  // turned away or sent with command 0 when the request is not a set.
  if (op.get_command == 0 || r->direction == kDttSet) {
    t.words[2] = op.set_command;
    pack(op.payload, r->values, &t);
    const int result = call(op.dr, r->handle, &t);
    return result != 0 ? failed(op.dr, result, op.set_line) : kDttOk;
  }
  // A direction that is neither set nor get counts as success without calling the proxy.
  if (r->direction != kDttGet) return kDttOk;
  t.words[2] = op.get_command;
  const int result = call(op.dr, r->handle, &t);
  if (result != 0) return failed(op.dr, result, op.get_line);
  // Unpacking waits for a successful call, so a failed get leaves the caller's values as they
  // were.
  unpack(op.payload, &t, r->values);
  return kDttOk;
}

// (direction, plane) of the k-th opcode of a group of four.
uint32_t group_direction(int32_t opcode, int32_t first) { return static_cast<uint32_t>(opcode - first) / 2; }
// The remainder alternates the plane inside each direction: opcode 153 in the group from 150 has
// offset 3, hence plane 1.
uint32_t group_plane(int32_t opcode, int32_t first) { return static_cast<uint32_t>(opcode - first) % 2; }

// Builds the operation for one opcode of a group of four, so the handlers only state the commands
// and the payload.
ProxyOp grouped(bool dr, int32_t opcode, int32_t first, uint32_t set, uint32_t get, Payload p, int set_line,
                int get_line) {
  return {dr, group_direction(opcode, first), group_plane(opcode, first), set, get, p, set_line, get_line};
}

}  // namespace

// Opcodes 140 and 141 both address direction 0, 142 and 143 direction 1. There is no plane to
// choose, because one call carries the Y and UV enables together and values needs two entries.
int32_t Ovl_HBEEnables(DttParamRequest* r, int32_t opcode) {
  const uint32_t direction = opcode <= 141 ? 0 : 1;
  uint32_t enables[2] = {};
  if (r->direction == kDttSet) {
    DTT_DebugPrint("Set HBE Y enable=%d  UV enable=%d\n", static_cast<int>(r->values[0]),
                   static_cast<int>(r->values[1]));
    enables[0] = static_cast<uint32_t>(r->values[0]);
    enables[1] = static_cast<uint32_t>(r->values[1]);
    DTT_CallText("result = HwlOvl_HBESetEnables(hHandle, direction, &enPara)");
    const int result = HwlOvl_HBESetEnables(r->handle, direction, enables);
    if (result != 0) {
      DTT_ErrorPrint("HwlOvl_HBESetEnables() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 2082);
    }
    return result;
  }
  if (r->direction != kDttGet) return kDttOk;
  DTT_CallText("result = HwlOvl_HBEGetEnables(hHandle, direction, &enPara)");
  const int result = HwlOvl_HBEGetEnables(r->handle, direction, enables);
  if (result != 0) {
    DTT_ErrorPrint("HwlOvl_HBEGetEnables() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 2091);
    return result;
  }
  // A set passes the values on as given, while a get folds them to 0 or 1, so a stored 5 is read
  // back as 1.
  r->values[0] = enables[0] ? 1 : 0;
  r->values[1] = enables[1] ? 1 : 0;
  return kDttOk;
}

// Has no range check of its own and relies on being registered for 158 to 161 only; opcode 160
// gives direction 1, plane 0.
int32_t Ovl_HBEMaxOutput(DttParamRequest* r, int32_t opcode) {
  const uint32_t direction = group_direction(opcode, 158), plane = group_plane(opcode, 158);
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlOvl_HBESetGain(hHandle, direction, plane, (INT16)*pData)");
    // The value is cut to 16 bits and then sign-extended to fill the 32-bit argument: 70000 is
    // sent as 4464, and 65535 as 0xFFFFFFFF.
    const int result =
        HwlOvl_HBESetGain(r->handle, direction, plane, static_cast<uint32_t>(static_cast<int16_t>(r->values[0])));
    if (result != 0) {
      DTT_ErrorPrint("HwlOvl_HBESetGain() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 2451);
    }
    return result;
  }
  if (r->direction != kDttGet) return kDttOk;
  uint16_t gain = 0;
  DTT_CallText("result = HwlOvl_HBEGetGain(hHandle, direction, plane, &gain)");
  const int result = HwlOvl_HBEGetGain(r->handle, direction, plane, &gain);
  if (result != 0) {
    DTT_ErrorPrint("HwlOvl_HBEGetGain() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 2462);
    return result;
  }
  // The gain arrives in an unsigned variable but is reported signed, so 0xFFFE reads as -2,
  // matching the narrowing done on a set.
  r->values[0] = static_cast<int16_t>(gain);
  return kDttOk;
}

namespace {

// Opcodes 144 and 145: values[0] picks the direction, the plane and the mode number (each opcode its numbers).
int32_t hbe_mode(DttParamRequest* r, int32_t opcode) {
  struct Mode {
    uint32_t direction, plane, a, b;
  };
  // The row is picked by values[0], column a serves opcode 144 and column b opcode 145. A value of
  // 3 selects direction 1, plane 0, with mode 3 for opcode 144 and mode 7 for 145.
  static const Mode kModes[5] = {{0, 0, 1, 1}, {0, 0, 2, 6}, {0, 1, 4, 8}, {1, 0, 3, 7}, {1, 1, 5, 9}};
  const uint32_t v = static_cast<uint32_t>(r->values[0]);
  // The unsigned comparison also catches negative values; whatever lies outside 0 to 4 uses the
  // first row instead of failing.
  const Mode m = v < 5 ? kModes[v] : kModes[0];
  const uint32_t mode = opcode == 144 ? m.a : m.b;
  const int32_t modes[1] = {static_cast<int32_t>(mode)};
  // Working on a copy keeps the handle and direction but lets values point at the looked-up mode,
  // so the caller's array still holds the option it passed.
  DttParamRequest set = *r;
  // Dropping const is harmless only because the get command below is 0: proxy_op then packs from
  // values and does not write to them.
  set.values = const_cast<int32_t*>(modes);
  return proxy_op(&set, {false, m.direction, m.plane, 30, 0, {Field::kU8, 1}, opcode == 144 ? 2167 : 2238, 0});
}

// Both ends are included.
bool within(int32_t opcode, int32_t first, int32_t last) { return opcode >= first && opcode <= last; }

}  // namespace

// The opcode argument is ignored; the constant selects the column of mode numbers.
int32_t Ovl_HBEMode(DttParamRequest* r, int32_t) { return hbe_mode(r, 144); }

int32_t Ovl_HBEModeB(DttParamRequest* r, int32_t) { return hbe_mode(r, 145); }

// The trace loop runs before the direction is looked at, so values must hold 17 entries whatever
// the request asks for.
int32_t Ovl_HBELut(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 146, 149)) return kDttUnsupportedOperation;
  for (uint32_t i = 0; i < 17; ++i)
    DTT_DebugPrint("Filter[%d]: %d \n", static_cast<int>(i), static_cast<int>(r->values[i]));
  // The 17 entries travel as single bytes from byte 12 to 28, each keeping only its low 8 bits.
  return proxy_op(r, grouped(false, opcode, 146, 1, 0, {Field::kU8, 17}, 2545, 0));
}

// One 32-bit value per direction and plane; opcode 153 addresses direction 1, plane 1.
int32_t Ovl_HBEGwf(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 150, 153)) return kDttUnsupportedOperation;
  return proxy_op(r, grouped(false, opcode, 150, 10, 11, {Field::kU32, 1}, 2299, 2312));
}

int32_t Ovl_HBEThresholds(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 154, 157)) return kDttUnsupportedOperation;
  // Here the set command is the higher number and the get command the lower, the reverse of the
  // other HBE pairs. The four signed values fill bytes 12 to 19.
  return proxy_op(r, grouped(false, opcode, 154, 5, 4, {Field::kS16, 4}, 2378, 2390));
}

// The two directions use different command pairs: 162 and 163 are planes 0 and 1 of direction 0,
// while 164 and 166 are planes 0 and 1 of direction 1. The opcodes between the latter belong to
// Ovl_HBEPhaseGain, so grouped() does not fit.
int32_t Ovl_HBELimit(DttParamRequest* r, int32_t opcode) {
  switch (opcode) {
    case 162:
    case 163: return proxy_op(r, {false, 0, static_cast<uint32_t>(opcode - 162), 28, 29, {Field::kU8, 1}, 2622, 2634});
    case 164:
    case 166: return proxy_op(r, {false, 1, opcode == 164 ? 0u : 1u, 6, 7, {Field::kU8, 1}, 2622, 2634});
    default: return kDttUnsupportedOperation;
  }
}

// Covers direction 1 only, with 165 for plane 0 and 167 for plane 1.
int32_t Ovl_HBEPhaseGain(DttParamRequest* r, int32_t opcode) {
  if (opcode != 165 && opcode != 167) return kDttUnsupportedOperation;
  return proxy_op(r, {false, 1, opcode == 165 ? 0u : 1u, 8, 9, {Field::kU8, 1}, 2687, 2700});
}

// The value takes a full payload word, so nothing is narrowed; opcode 170 addresses direction 1,
// plane 0.
int32_t Ovl_HBEAddWide(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 168, 171)) return kDttUnsupportedOperation;
  return proxy_op(r, grouped(false, opcode, 168, 18, 19, {Field::kU32, 1}, 2763, 2776));
}

// Only the low byte of the value is sent, so modes are limited to 0 to 255.
int32_t Ovl_HBEGainMode(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 172, 175)) return kDttUnsupportedOperation;
  return proxy_op(r, grouped(false, opcode, 172, 16, 17, {Field::kU8, 1}, 2838, 2851));
}

int32_t Ovl_HBEPickNearest(DttParamRequest* r, int32_t opcode) {
  // Direction 1 has its own command pair and touches plane 0 alone, unlike opcode 176 below.
  if (opcode == 177) return proxy_op(r, {false, 1, 0, 12, 13, {Field::kU32, 1}, 2932, 2945});
  if (opcode != 176) return kDttUnsupportedOperation;
  // A set writes both planes of direction 0 with the value; a get reads plane 0.
  if (r->direction != kDttSet) return proxy_op(r, {false, 0, 0, 14, 15, {Field::kU32, 1}, 2888, 2913});
  const int32_t result = proxy_op(r, {false, 0, 0, 14, 15, {Field::kU32, 1}, 2888, 2913});
  // A failure on plane 0 ends the request before plane 1 is written, and its code is what the
  // caller sees.
  if (result != kDttOk) return result;
  return proxy_op(r, {false, 0, 1, 14, 15, {Field::kU32, 1}, 2900, 2913});
}

// The opcode offset is the plane, always in direction 0.
int32_t Ovl_HBEHpassH(DttParamRequest* r, int32_t opcode) {
  if (opcode != 178 && opcode != 179) return kDttUnsupportedOperation;
  return proxy_op(r, {false, 0, static_cast<uint32_t>(opcode - 178), 23, 24, {Field::kU32, 1}, 3006, 3019});
}

// Direction and plane are fixed at 0, so the opcode is not needed.
int32_t Ovl_HBEProxy21(DttParamRequest* r, int32_t) {
  return proxy_op(r, {false, 0, 0, 21, 22, {Field::kU32, 1}, 3053, 3064});
}

int32_t Ovl_DREnables(DttParamRequest* r, int32_t) {
  uint32_t e[4] = {};  // YH, YV, UVH, UVV
  if (r->direction == kDttSet) {
    DTT_DebugPrint("Set DR Enable YH=%d  UVH=%d  YV=%d  UVV=%d\n", static_cast<int>(r->values[0]),
                   static_cast<int>(r->values[1]), static_cast<int>(r->values[2]), static_cast<int>(r->values[3]));
    // The request orders the values YH, UVH, YV, UVV, so the middle two swap places on the way
    // into e. Values 1, 0, 1, 0 become 1, 1, 0, 0, which turns on both Y enables.
    e[0] = static_cast<uint32_t>(r->values[0]);
    e[1] = static_cast<uint32_t>(r->values[2]);
    e[2] = static_cast<uint32_t>(r->values[1]);
    e[3] = static_cast<uint32_t>(r->values[3]);
    DTT_CallText("result = HwlOvl_DRSetEnables(hHandle, &drE)");
    const int result = HwlOvl_DRSetEnables(r->handle, e);
    if (result != 0) {
      DTT_ErrorPrint("HwlOvl_DRSetEnables() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 3264);
    }
    return result;
  }
  if (r->direction != kDttGet) return kDttOk;
  DTT_CallText("result = HwlOvl_DRGetEnables(hHandle, &drE)");
  const int result = HwlOvl_DRGetEnables(r->handle, e);
  if (result != 0) {
    DTT_ErrorPrint("HwlOvl_DRGetEnables() failed. (code=0x%X  line=%d)\n", static_cast<unsigned>(result), 3273);
    return result;
  }
  // Undoes the same swap; both sides must change together or a get would no longer mirror a set.
  // The enables are reported as returned, not folded to 0 or 1.
  r->values[0] = static_cast<int32_t>(e[0]);
  r->values[1] = static_cast<int32_t>(e[2]);
  r->values[2] = static_cast<int32_t>(e[1]);
  r->values[3] = static_cast<int32_t>(e[3]);
  return kDttOk;
}

int32_t Ovl_DRDebugMap(DttParamRequest* r, int32_t) {
  struct Map {
    uint32_t direction, plane, number;
  };
  // Indexed by values[0]: option 2 means direction 1, plane 0 and number 3.
  static const Map kMaps[5] = {{0, 0, 1}, {0, 0, 2}, {1, 0, 3}, {0, 1, 4}, {1, 1, 5}};
  const uint32_t v = static_cast<uint32_t>(r->values[0]);
  // Negative options become large unsigned numbers and are refused here too. Unlike hbe_mode,
  // there is no fallback to the first row.
  if (v >= 5) {
    DTT_DebugPrint("Unknown DR debug map option.\n");
    return kDttUnsupportedOperation;
  }
  const Map& m = kMaps[v];
  DTT_DebugPrint("Set DR debug map (dir=%d  plane=%d e1100=%d\n", static_cast<int>(m.direction),
                 static_cast<int>(m.plane), static_cast<int>(m.number));
  const int32_t number[1] = {static_cast<int32_t>(m.number)};
  // The request is copied so that the map number can replace the option without changing the
  // caller's values.
  DttParamRequest set = *r;
  set.values = const_cast<int32_t*>(number);
  // With no get command, command 11 goes out whatever the request's direction.
  return proxy_op(&set, {true, m.direction, m.plane, 11, 0, {Field::kU32, 1}, 3354, 0});
}

namespace {

// A group of four DR opcodes from `first` whose payload is a signed 16-bit
// value, then an unsigned one (a get gives the first back sign-extended).
int32_t dr_pair(DttParamRequest* r, int32_t opcode, int32_t first, uint32_t set, uint32_t get, int set_line,
                int get_line) {
  // Both halves can be described as unsigned because packing is the same for either sign; only the
  // read-back differs.
  const ProxyOp op = grouped(true, opcode, first, set, get, {Field::kU16, 2}, set_line, get_line);
  const int32_t result = proxy_op(r, op);
  // unpack returned 0 to 65535, so 65535 in the first position becomes -1 while the second stays
  // unsigned. The check for a get keeps the caller's input intact after a set.
  if (result == kDttOk && r->direction == kDttGet) r->values[0] = static_cast<int16_t>(r->values[0]);
  return result;
}

}  // namespace

// The traces recompute direction and plane with the same base, 194, that dr_pair receives; the two
// must stay in step.
int32_t Ovl_DRBlendGainOffset(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 194, 197)) return kDttUnsupportedOperation;
  if (r->direction == kDttSet) {
    DTT_DebugPrint("======= Set DR Blend Gain & Offset ========\n");
    DTT_DebugPrint("direction = %d\n", static_cast<int>(group_direction(opcode, 194)));
    DTT_DebugPrint("plane     = %d\n", static_cast<int>(group_plane(opcode, 194)));
    DTT_DebugPrint("gain      = %d\n", static_cast<int>(r->values[0]));
    DTT_DebugPrint("offset    = %d\n", static_cast<int>(r->values[1]));
  }
  return dr_pair(r, opcode, 194, 7, 8, 3422, 3434);
}

int32_t Ovl_DRProxy3(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 198, 205)) return kDttUnsupportedOperation;
  // The eight opcodes are two groups that send the same commands, so 199 and 203 both reach
  // direction 0, plane 1.
  return dr_pair(r, opcode, opcode <= 201 ? 198 : 202, 3, 4, 3132, 3144);
}

int32_t Ovl_DRStepImpulseNyquist(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 206, 209)) return kDttUnsupportedOperation;
  // Three unsigned values fill bytes 12 to 17. None is signed, so dr_pair's extra step is not
  // wanted.
  return proxy_op(r, grouped(true, opcode, 206, 1, 2, {Field::kU16, 3}, 3683, 3695));
}

// Goes through dr_pair, so a get returns the first value signed and the second unsigned.
int32_t Ovl_DRClamp(DttParamRequest* r, int32_t opcode) {
  if (!within(opcode, 210, 213)) return kDttUnsupportedOperation;
  return dr_pair(r, opcode, 210, 9, 10, 3208, 3220);
}

// The table must reach index 213. Entries not assigned here, such as 181 to 189, keep what they
// held. Ovl_HBEEnables and Ovl_HBEMaxOutput trust these ranges because they do not check the
// opcode.
void DttOvl_FillHbeDrOpcodes(DttOpcodeFn* t) {
  for (int32_t op = 140; op <= 143; ++op) t[op] = Ovl_HBEEnables;
  t[144] = Ovl_HBEMode;
  t[145] = Ovl_HBEModeB;
  for (int32_t op = 146; op <= 149; ++op) t[op] = Ovl_HBELut;
  for (int32_t op = 150; op <= 153; ++op) t[op] = Ovl_HBEGwf;
  for (int32_t op = 154; op <= 157; ++op) t[op] = Ovl_HBEThresholds;
  for (int32_t op = 158; op <= 161; ++op) t[op] = Ovl_HBEMaxOutput;
  // The two handlers interleave from 164 to 167, so these entries cannot be written as one range.
  t[162] = t[163] = t[164] = t[166] = Ovl_HBELimit;
  t[165] = t[167] = Ovl_HBEPhaseGain;
  for (int32_t op = 168; op <= 171; ++op) t[op] = Ovl_HBEAddWide;
  for (int32_t op = 172; op <= 175; ++op) t[op] = Ovl_HBEGainMode;
  t[176] = t[177] = Ovl_HBEPickNearest;
  t[178] = t[179] = Ovl_HBEHpassH;
  t[180] = Ovl_HBEProxy21;
  t[190] = Ovl_DREnables;
  t[191] = Ovl_DRDebugMap;
  for (int32_t op = 194; op <= 197; ++op) t[op] = Ovl_DRBlendGainOffset;
  for (int32_t op = 198; op <= 205; ++op) t[op] = Ovl_DRProxy3;
  for (int32_t op = 206; op <= 209; ++op) t[op] = Ovl_DRStepImpulseNyquist;
  for (int32_t op = 210; op <= 213; ++op) t[op] = Ovl_DRClamp;
}
