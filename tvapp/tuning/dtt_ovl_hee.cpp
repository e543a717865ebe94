// The overlay tuning module's HEE opcodes (105-110, 115-136) on the
// request's overlay: the plane enables and the high clip as named
// properties, the debug map, and the low clip, gain and offset, the K, M, N
// and Q coefficients with the divide offset and the filter coefficients
// through the HEE proxy, each field changed in a payload read first.
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

// The proxy record: plane, command, 16 payload bytes.
struct HeeRecord {
  // Byte offsets passed to the accessors count from the start of the record, so the payload begins
  // at 8 and the last 16-bit field is at 22. Neither accessor checks the offset.
  uint32_t words[6] = {};
  uint16_t u16(uint32_t byte) const {
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(words) + byte, 2);
    return v;
  }
  // Keeps the low 16 bits and leaves the neighbouring bytes alone, which lets a handler change one
  // field of a payload it has just read.
  void set16(uint32_t byte, uint32_t v) {
    const uint16_t x = static_cast<uint16_t>(v);
    std::memcpy(reinterpret_cast<uint8_t*>(words) + byte, &x, 2);
  }
};

// The format must take the code as unsigned and then the line as int.
int32_t failed(const char* format, int32_t code, int line) {
  DTT_ErrorPrint(format, static_cast<unsigned>(code), line);
  return code;
}
constexpr char kProxyFailed[] = "HwlOvl_HEEProxy() failed. (code=0x%X  line=%d)\n";

// Writes only the plane and the command, so a record filled by a read can be sent straight back
// with a write command and its payload intact.
int proxy(HWL_HANDLE h, uint32_t plane, uint32_t command, HeeRecord* t) {
  t->words[0] = plane;
  t->words[1] = command;
  DTT_CallText("result = HwlOvl_HEEProxy(hHandle, &tpara)");
  return HwlOvl_HEEProxy(h, t->words);
}

// The caller sets p->type first; it selects the operation, and a read leaves its answer in the
// same structure.
int properties(HWL_HANDLE h, uint32_t plane, OvlHeeProperties* p) {
  DTT_CallText("result = HwlOvl_HEEProperties(hHandle, (HWL_OVL_HEE_PLANE)plane, &tpara)");
  return HwlOvl_HEEProperties(h, plane, p);
}

// Reuses the bit pattern, so -1 becomes 0xFFFFFFFF.
uint32_t value(const DttParamRequest* r, uint32_t i) { return static_cast<uint32_t>(r->values[i]); }

}  // namespace

int32_t Ovl_HEEPlaneEnable(DttParamRequest* r, int32_t opcode) {
  const uint32_t plane = opcode == 115 ? 0 : 1;
  OvlHeeProperties p{};
  if (r->direction == kDttSet) {
    DTT_DebugPrint("Set HEE plane %d enable %d\n", static_cast<int>(plane), static_cast<int>(r->values[0]));
    // The type itself carries the state: 0 turns the plane on and 1 turns it off, so no other
    // field is filled in.
    p.type = r->values[0] != 0 ? 0 : 1;
    const int result = properties(r->handle, plane, &p);
    return result != 0 ? failed("HwlOvl_HEEProperties() failed. (code=0x%X  line=%d)\n", result, 1607) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  p.type = 6;
  properties(r->handle, plane, &p);
  // Only an enable of exactly 1 is reported as on.
  r->values[0] = p.enable == 1 ? 1 : 0;
  DTT_DebugPrint(p.enable == 1 ? "HEE Debug map enabled\n" : "HEE Debug map disabled\n");
  return kDttOk;
}

int32_t Ovl_HEEDebugMap(DttParamRequest* r, int32_t) {
  // Reads values[0] before the direction is known, so the caller needs a valid entry even for a
  // get.
  DTT_DebugPrint(r->values[0] != 0 ? "Enable HEE debug map\n" : "Disable HEE debug map\n");
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlOvl_SetEEDebugMap(hHandle, bMap)");
    const int result = HwlOvl_SetEEDebugMap(r->handle, value(r, 0));
    return result != 0 ? failed("HwlOvl_SetEEDebugMap() failed. (code=0x%X  line=%d)\n", result, 1660) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  uint32_t flag = 0;
  DTT_CallText("result = HwlOvl_GetEEDebugMap(hHandle, &bMap)");
  const int result = HwlOvl_GetEEDebugMap(r->handle, &flag);
  r->values[0] = static_cast<int32_t>(flag);
  return result != 0 ? failed("HwlOvl_GetEEDebugMap() failed. (code=0x%X  line=%d)\n", result, 1668) : kDttOk;
}

int32_t Ovl_HEEClipLow(DttParamRequest* r, int32_t opcode) {
  const uint32_t plane = opcode == 118 ? 0 : 1;
  HeeRecord t;
  // The current payload is read whatever the direction: a get takes its answer from it, and a set
  // needs it so that the write returns the other fields unchanged.
  int result = proxy(r->handle, plane, 1, &t);
  if (result != 0) return failed("HwlOvl_HEEProxy() failed. (code=0x%X   line=%d)\n", result, 1712);
  if (r->direction == kDttGet) {
    r->values[0] = t.u16(8);
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  t.set16(8, value(r, 0));
  // Prints the stored field and not the request, so a value of 65537 shows as 1.
  DTT_DebugPrint("Set HEE clip low to %d\n", static_cast<int>(t.u16(8)));
  result = proxy(r->handle, plane, 0, &t);
  return result != 0 ? failed("HwlOvl_HEEProxy() failed. (code=0x%X   line=%d)\n", result, 1725) : kDttOk;
}

int32_t Ovl_HEEHighClip(DttParamRequest* r, int32_t opcode) {
  const uint32_t plane = opcode == 120 ? 0 : 1;
  OvlHeeProperties p{};
  if (r->direction == kDttSet) {
    p.type = 4;
    // Only 16 bits are passed on: -1 is sent as 0xFFFF, and the signed cast in the trace shows it
    // as -1 again.
    p.value = value(r, 0) & 0xFFFF;
    DTT_DebugPrint("Set HEE high clip to %d\n", static_cast<int>(static_cast<int16_t>(p.value)));
    const int result = properties(r->handle, plane, &p);
    return result != 0 ? failed("HwlOvl_HEEProperties() failed. (code=0x%X  line=%d)\n", result, 1775) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  p.type = 5;
  const int result = properties(r->handle, plane, &p);
  // The high clip is read back signed, unlike the low clip, which Ovl_HEEClipLow reports as 0 to
  // 65535.
  r->values[0] = static_cast<int16_t>(p.value);
  return result != 0 ? failed("HwlOvl_HEEProperties() failed. (code=0x%X  line=%d)\n", result, 1784) : kDttOk;
}

int32_t Ovl_HEEGainOffset(DttParamRequest* r, int32_t opcode) {
  const uint32_t plane = opcode == 122 || opcode == 124 ? 0 : 1;
  // Opcodes 122 and 123 select the gain, 124 and 125 the offset, with the plane alternating inside
  // each pair. Opcode 124 is therefore the offset of plane 0.
  const uint32_t word = opcode <= 123 ? 2 : 3;  // the gain at byte 8, the offset at 12
  HeeRecord t;
  int result = proxy(r->handle, plane, 5, &t);
  if (result != 0) return failed("HwlOvl_HEEProxy() failed. (code=0x%X  line=%d\n", result, 1830);
  if (r->direction == kDttGet) {
    r->values[0] = static_cast<int32_t>(t.words[word]);
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  // Only one of the two words is replaced; the other still holds what command 5 read, so setting
  // the gain does not disturb the offset.
  t.words[word] = value(r, 0);
  DTT_DebugPrint(word == 2 ? "Set HEE gain to %d\n" : "Set HEE offset to %d\n", static_cast<int>(r->values[0]));
  result = proxy(r->handle, plane, 4, &t);
  return result != 0 ? failed("HwlOvl_HEEProxy() failed. (code=0x%X  line=%d\n", result, 1855) : kDttOk;
}

int32_t Ovl_HEEProxy6(DttParamRequest* r, int32_t) {
  HeeRecord t;
  if (r->direction == kDttSet) {
    // No read comes first here: the rest of the payload is sent as zero, and the plane is fixed at
    // 0.
    t.set16(8, value(r, 0));
    const int result = proxy(r->handle, 0, 6, &t);
    return result != 0 ? failed(kProxyFailed, result, 2018) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  const int result = proxy(r->handle, 0, 7, &t);
  if (result != 0) return failed(kProxyFailed, result, 2029);
  r->values[0] = t.u16(8);
  return kDttOk;
}

int32_t Ovl_HEECoefficients(DttParamRequest* r, int32_t opcode) {
  // Odd opcodes are plane 0 and even ones plane 1, because the range starts at 127.
  const uint32_t plane = (opcode & 1) ? 0 : 1;
  // Each field has two opcodes, one per plane. Opcode 132 gives (132 - 127) / 2 = 2, which is N,
  // at byte 12, on plane 1.
  const uint32_t field = static_cast<uint32_t>(opcode - 127) / 2;  // K, M, N, Q, divide offset
  static const char* const kTraces[5] = {"Set HEE K = %d\n", "Set HEE M = %d\n", "Set HEE N = %d\n", "Set HEE Q = %d\n",
                                         "Set HEE divide offset = %d\n"};
  const uint32_t byte = 8 + 2 * field;
  HeeRecord t;
  // Command 3 fetches all five fields, so the later write with command 2 changes just the chosen
  // one.
  int result = proxy(r->handle, plane, 3, &t);
  if (result != 0) return failed(kProxyFailed, result, 1923);
  if (r->direction == kDttGet) {
    // The four coefficients are signed and the divide offset is not: 0xFFFF reads as -1 for K but
    // as 65535 for the offset.
    r->values[0] = field == 4 ? static_cast<int32_t>(t.u16(byte)) : static_cast<int16_t>(t.u16(byte));
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  t.set16(byte, value(r, 0));
  DTT_DebugPrint(kTraces[field], static_cast<int>(r->values[0]));
  result = proxy(r->handle, plane, 2, &t);
  return result != 0 ? failed(kProxyFailed, result, 1960) : kDttOk;
}

// Traces eight values before the count is known, so values needs eight entries even for the
// opcodes that send three. The coefficients are sent whatever the request's direction.
int32_t Ovl_EEFilterCoeff(DttParamRequest* r, int32_t opcode) {
  for (uint32_t i = 0; i < 8; ++i) {
    DTT_DebugPrint("EE Filter Coeff %d = %d\n", static_cast<int>(i), static_cast<int>(r->values[i]));
  }
  const uint32_t plane = (opcode & 1) ? 0 : 1;
  // The opcodes come in pairs of planes: 105 and 106 use command 10, 107 and 108 command 8, 109
  // and 110 command 9.
  const uint32_t command = opcode <= 106 ? 10 : opcode <= 108 ? 8 : 9;
  // Eight 16-bit coefficients fill the 16 payload bytes exactly; with three, the remaining ten
  // bytes stay zero.
  const uint32_t count = command == 10 ? 3 : 8;
  HeeRecord t;
  for (uint32_t i = 0; i < count; ++i) t.set16(8 + 2 * i, value(r, i));
  const int result = proxy(r->handle, plane, command, &t);
  return result != 0 ? failed(kProxyFailed, result, 4159) : kDttOk;
}

// The table must reach index 136, and entries 111 to 114 are left alone. The handlers derive plane
// and field from the opcode without checking it, so they depend on these ranges.
void DttOvl_FillHeeOpcodes(DttOpcodeFn* t) {
  for (int32_t op = 105; op <= 110; ++op) t[op] = Ovl_EEFilterCoeff;
  t[115] = t[116] = Ovl_HEEPlaneEnable;
  t[117] = Ovl_HEEDebugMap;
  t[118] = t[119] = Ovl_HEEClipLow;
  t[120] = t[121] = Ovl_HEEHighClip;
  for (int32_t op = 122; op <= 125; ++op) t[op] = Ovl_HEEGainOffset;
  t[126] = Ovl_HEEProxy6;
  for (int32_t op = 127; op <= 136; ++op) t[op] = Ovl_HEECoefficients;
}
