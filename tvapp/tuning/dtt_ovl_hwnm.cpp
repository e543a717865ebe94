// The overlay tuning module's HWNM opcodes (230-280, 370-411, 465-515): the
// line-buffer deinterlacer's parameters 192 to 339 on the request's
// overlay, some packing two values into one parameter, some crossing from
// the tool's 1/10000 units into fixed point and back in single precision.
#include <cstdint>

#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

// Tool values for the scaled opcodes count ten-thousandths, so 15000 stands for 1.5.
constexpr float kToolScale = 10000.0f;

// Hands the code back so a caller can log and return in one statement; `line` is a literal the
// caller supplies.
int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X)\n", call, static_cast<unsigned>(code));
  DTT_ErrorPrint("!!!!! Line = %d\n", line);
  return code;
}

// Truncated toward zero, saturating at the largest signed 32-bit value.
int32_t truncated(float f) { return f >= 2147483648.0f ? 2147483647 : static_cast<int32_t>(f); }

// The fixed-point scale of an opcode's parameter: 65536 (16.16), 16 (four
// fraction bits) or 0 for a value that crosses unchanged.
float fixed_scale(int32_t opcode) {
  if (opcode == 263 || opcode == 396) return 65536.0f;
  if ((opcode >= 264 && opcode <= 267) || (opcode >= 397 && opcode <= 400)) return 16.0f;
  return 0.0f;
}

// The offset shifts after 231 and 371 because each covers four consecutive parameters: 231 takes
// 193 to 196, so 232 starts at 197 (232 - 35), and 371 takes 246 to 249, so 372 starts at 250. The
// tests run in ascending order and don't check for opcodes outside the filled ranges.
uint32_t hwnm_parameter_of(int32_t opcode) {
  if (opcode == 230) return 192;
  if (opcode == 231) return 193;
  if (opcode <= 280) return static_cast<uint32_t>(opcode) - 35;
  if (opcode == 370) return 245;
  if (opcode == 371) return 246;
  if (opcode <= 411) return static_cast<uint32_t>(opcode) - 122;
  return static_cast<uint32_t>(opcode) - 176;
}

}  // namespace

// With opcode 264 a tool value of 15000 becomes 1.5 * 16 = 24. Truncation loses what the fraction
// bits can't hold: 1000 gives 1.6, sent as 1, which DttOvl_HwnmFromFixed turns into 625.
int32_t DttOvl_HwnmToFixed(int32_t opcode, uint32_t tool) {
  const float scale = fixed_scale(opcode);
  return scale == 0.0f ? static_cast<int32_t>(tool) : truncated(static_cast<float>(tool) / kToolScale * scale);
}

int32_t DttOvl_HwnmFromFixed(int32_t opcode, uint32_t fixed) {
  const float scale = fixed_scale(opcode);
  return scale == 0.0f ? static_cast<int32_t>(fixed)
                       : truncated(static_cast<float>(fixed) * (1.0f / scale) * kToolScale);
}

int32_t Ovl_HwnmParameter(DttParamRequest* r, int32_t opcode) {
  DTT_DebugPrint(" HWNM opcode (%d) \n", static_cast<int>(opcode));
  const uint32_t parameter = hwnm_parameter_of(opcode);
  const uint32_t count = opcode == 231 || opcode == 371 ? 4 : 1;
  if (r->direction == kDttSet) {
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t sent =
          static_cast<uint32_t>(DttOvl_HwnmToFixed(count == 4 ? 0 : opcode, static_cast<uint32_t>(r->values[i])));
      // For 231 and 371 the opcode handed to the conversion is 0, which has no scale, so their
      // four values cross unchanged.
      result = HwlOvl_LBSetDeinterlaceParameter(r->handle, parameter + i, sent);
      DTT_DebugPrint("HwlOvl_LBSetDeinterlaceParameter (%d) : 0x%x (%d) \n", static_cast<int>(parameter + i), sent,
                     static_cast<int>(sent));
    }
    return result != 0 ? failed("HwlOvl_LBSetDeinterlaceParameter", result, 3544) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  int result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    result = HwlOvl_LBGetDeinterlaceParameter(r->handle, parameter + i, &v);
    // A failed single read leaves the request's values as they came.
    if (count == 1 && result != 0) break;
    DTT_DebugPrint("HwlOvl_LBGetDeinterlaceParameter (%d) : 0x%x (%d) \n", static_cast<int>(parameter + i), v,
                   static_cast<int>(v));
    if (count == 4) {
      r->values[i] = static_cast<int32_t>(v);
    } else if (opcode == 256) {
      // Two bytes sit 16 bits apart: 0x00120034 gives 52 and 18.
      r->values[0] = static_cast<int32_t>(v & 0xFF);
      r->values[1] = static_cast<int32_t>((v >> 16) & 0xFF);
    } else if (opcode == 402 || opcode == 403) {
      r->values[0] = static_cast<int32_t>(v & 0xFFFF);
      r->values[1] = static_cast<int32_t>(v >> 16);
    } else if (opcode == 271 || opcode == 272) {
      // Only the upper half is reported, so 0x00050007 reads as 5.
      r->values[0] = static_cast<int32_t>(v >> 16);
    } else {
      r->values[0] = DttOvl_HwnmFromFixed(opcode, v);
    }
  }
  return result != 0 ? failed("HwlOvl_LBGetDeinterlaceParameter", result, 3613) : kDttOk;
}

// The table needs at least 516 entries. These three ranges are the ones hwnm_parameter_of can map.
void DttOvl_FillHwnmOpcodes(DttOpcodeFn* t) {
  for (int32_t op = 230; op <= 280; ++op) t[op] = Ovl_HwnmParameter;
  for (int32_t op = 370; op <= 411; ++op) t[op] = Ovl_HwnmParameter;
  for (int32_t op = 465; op <= 515; ++op) t[op] = Ovl_HwnmParameter;
}
