// The tuning module "fe" (id 24): acquire, the demodulator's register
// window, status, versions, front-end registers, modulation and AGC noise
// (dtt_fe.h).
#include "tvapp/tuning/dtt_fe.h"

#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/frontend/scd/scd.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

// Serves the tool's front-end opcodes. DttFe_Handler passes a request with kTable to the core, and
// g_table gives the function for each opcode. Most functions call the HwlFe driver on the
// request's handle; the demodulator window goes straight to a chip register, and the versions come
// from scdGetVersion. Opcodes 10 and 16 to 19 share register_access. Results return in the
// request's own values array, and DttFe_Init has to run before the first request.
DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kDttFeOpcodes];
DttModule g_module = {kDttFeId, "fe", kDttSlotCount, g_slots, DttFe_Handler, DttFe_Open, DttFe_Close};
const DttOpcodeTable kTable = {
    kDttFeId, " Wrong Command for FE module \n", " Not Supported Opcode for FE module \n", false, kDttFeOpcodes,
    g_table};

constexpr uint32_t kWindowWrite = 0x80000000u;
constexpr uint32_t kFatMask = 0x20000040u;  // mask bits 6 and 29
// 40 words, so the last one Fe_FatStatus_SetParameter reads, status[39], just fits.
constexpr uint32_t kFatBytes = 160;
constexpr uint32_t kModulationBase = 5;

// The analogue front end's registers in aperture 0, by opcode 16 to 19.
struct AfeRegister {
  uint32_t offset, length;
};
// Indexed by opcode - 16, so the order is fixed: opcode 17 is the four bytes at 0xF14F. Lengths
// must stay within register_access's four-byte buffer.
constexpr AfeRegister kAfe[4] = {{0xF0B0, 2}, {0xF14F, 4}, {0xF1E4, 1}, {0xF1E3, 1}};

// Hands the code back unchanged so that a caller can report and return in one expression. The text
// needs exactly one conversion, for the code.
int32_t line_failed(const char* text, int32_t code, int line) {
  DTT_ErrorPrint(text, static_cast<unsigned>(code));
  DTT_ErrorPrint("!!!!! Line = %d\n", line);
  return code;
}

// A register of 1 to 4 bytes: set writes `value` most significant byte
// first; get reads it back into `value`, assembled as the tool takes it
// (4 bytes whole, 2 bytes whole, otherwise the first byte).
int32_t register_access(HWL_HANDLE h, int32_t direction, uint32_t aperture, uint32_t offset, uint32_t length,
                        int32_t* value) {
  DTT_ErrorPrint(" -- Read AFE Reg 0x%lx ( %lu ) bytes \n", static_cast<unsigned long>(offset),
                 static_cast<unsigned long>(length));
  // Four bytes are all there is room for, so callers must pass a length of 1 to 4:
  // Fe_FeReg_SetParameter checks it, Fe_Afe_SetParameter takes it from kAfe.
  uint8_t bytes[4] = {};
  if (direction == kDttSet) {
    const uint32_t v = static_cast<uint32_t>(*value);
    // With length 2, 0xBEEF goes out as 0xBE then 0xEF; bits above the length are dropped.
    for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * (length - 1 - i)));
    DTT_CallText("ret = HwlFe_WriteFeReg(handle, aper, offset, length, data)");
    const int result = HwlFe_WriteFeReg(h, aperture, offset, length, bytes);
    return result != 0 ? line_failed("HwlFe_WriteFeReg() failed. (code=0x%X)\n", result, __LINE__) : kDttOk;
  }
  DTT_CallText("ret = HwlFe_ReadFeReg(handle, aper, offset, length, data)");
  const int result = HwlFe_ReadFeReg(h, aperture, offset, length, bytes);
  // A failed read is reported but does not return early: the value is still overwritten from the
  // buffer, and the error is returned at the end.
  if (result != 0) line_failed("HwlFe_ReadFeReg() failed. (code=0x%X)\n", result, __LINE__);
  // The bytes are widened to unsigned before shifting, so a first byte of 0x80 or more does not
  // shift into a sign bit. Length 3 with 0x12 0x34 0x56 gives 0x12.
  const uint32_t v = length == 4
                         ? uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3]
                     : length == 2 ? uint32_t{bytes[0]} << 8 | bytes[1]
                                   : bytes[0];
  *value = static_cast<int32_t>(v);
  DTT_ErrorPrint(" === 0x%x 0x%x 0x%x 0x%x  -- 0x%lx\n", bytes[0], bytes[1], bytes[2], bytes[3],
                 static_cast<unsigned long>(v));
  return result;
}

}  // namespace

int32_t Fe_Acquire_SetParameter(DttParamRequest* r, int32_t) {
  DTT_CallText("result = HwlFe_Acquire(hHandle, *pData)");
  // The frequency is in kHz, 57000 for 57 MHz. The direction is not looked at, unlike in
  // Fe_AcquireFreq_SetParameter.
  const int result = HwlFe_Acquire(r->handle, static_cast<uint32_t>(r->values[0]));
  if (result != 0) {
    DTT_ErrorPrint("HwlFe_Acquire() failed. (code=0x%X  line=%d\n", static_cast<unsigned>(result), __LINE__);
  }
  return result;
}

int32_t Fe_AcquireFreq_SetParameter(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet) return kDttOk;
  DTT_CallText("ret = HwlFe_Acquire(handle, freq)");
  const int result = HwlFe_Acquire(r->handle, static_cast<uint32_t>(r->values[0]));
  return result != 0 ? line_failed("HwlFe_Acquire() to failed. (code=0x%X)\n", result, __LINE__) : kDttOk;
}

// Bits 8 and up of the window carry the demodulator's register address,
// bits 0 to 7 the data; bit 31 asks for a write.
int32_t Fe_Register_SetParameter(DttParamRequest* r, int32_t opcode) {
  const uint32_t address = static_cast<uint32_t>(r->values[0]);
  if (opcode == 2) {
    // The address has to be written first, with bit 31 clear, to select the byte that the next
    // read fetches: address 0xF0B7 is written as 0xF0B700.
    VyrCore_WriteReg32(0, kDttDemodWindow, address << 8);
    r->values[1] = static_cast<int32_t>(VyrCore_ReadReg8(0, kDttDemodWindow));
  } else {
    // Address 0x12 with data 0x34 is written as 0x80001234. The data is ORed in beside the
    // address, so it must lie in 0 to 0xFF.
    VyrCore_WriteReg32(0, kDttDemodWindow, address << 8 | static_cast<uint32_t>(r->values[1]) | kWindowWrite);
  }
  return kDttOk;
}

int32_t Fe_FatStatus_SetParameter(DttParamRequest* r, int32_t) {
  uint32_t status[kFatBytes / 4] = {};
  // The buffer works both ways: its first word carries the mask of wanted items in, and the
  // counters come back in the same array.
  status[0] = kFatMask;
  DTT_CallText(
      "result = HwlFe_GetExtendedStatus(hHandle, HWL_FE_SCD_STATUS_ITEM__FAT, sizeof(SCD_STATUS__FAT), &Status)");
  const int result = HwlFe_GetExtendedStatus(r->handle, HWL_FE_SCD_STATUS_ITEM__FAT, kFatBytes, status);
  // On failure the tool's values stay as sent.
  if (result != 0) {
    DTT_ErrorPrint("HwlFe_GetExtendedStatus() failed. (code=0x%X  line=%d\n", static_cast<unsigned>(result), __LINE__);
    return result;
  }
  // The counters go to values 0, 1, 2 and 4; values[3] is not written.
  r->values[0] = static_cast<int32_t>(status[9]);
  r->values[1] = static_cast<int32_t>(status[10]);
  r->values[2] = static_cast<int32_t>(status[38]);
  r->values[4] = static_cast<int32_t>(status[39]);
  return kDttOk;
}

// Six entries of four words: the name's first four characters, then the
// three version numbers; an entry whose query fails stays as sent.
int32_t Fe_Version_SetParameter(DttParamRequest* r, int32_t) {
  // The order fixes the layout the tool sees: kind e fills values[4 * e] to values[4 * e + 3], 24
  // values in all.
  static constexpr uint32_t kKinds[6] = {SCD_VERSION_FRAMEWORK,     SCD_VERSION_CHIP, SCD_VERSION_TUNER,
                                         SCD_VERSION_CHIP_FIRMWARE, SCD_VERSION_FAT,  SCD_VERSION_FDC};
  for (uint32_t e = 0; e < 6; ++e) {
    ScdVersion version{};
    bool found = false;
    // The tuner's version can be in any of rows 0 to 24, and the first row that answers wins; the
    // other kinds have row 0 only.
    const uint32_t rows = kKinds[e] == SCD_VERSION_TUNER ? 25 : 1;
    for (uint32_t row = 0; row < rows && !found; ++row) found = scdGetVersion(kKinds[e], row, &version) == 0;
    if (!found) continue;
    char name[4] = {};
    // Copies at most four characters without a terminator. A shorter name is padded with zero
    // bytes, and a null one gives four zeros.
    if (version.name) std::memcpy(name, version.name, strnlen(version.name, sizeof name));
    int32_t* v = r->values + 4 * e;
    std::memcpy(&v[0], name, 4);
    v[1] = static_cast<int32_t>(version.major);
    v[2] = static_cast<int32_t>(version.minor);
    v[3] = static_cast<int32_t>(version.build);
  }
  return kDttOk;
}

int32_t Fe_FeReg_SetParameter(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet && r->direction != kDttGet) return kDttOk;
  // A negative length turns into a large unsigned number, so the upper limit below refuses it too.
  const uint32_t length = static_cast<uint32_t>(r->values[2]);
  // The value is at most 32 bits: a longer register (or none) is refused.
  if (length == 0 || length > 4) return kDttUnsupportedOperation;
  // The values are aperture, offset, length and data; a get puts its result in values[3].
  return register_access(r->handle, r->direction, static_cast<uint32_t>(r->values[0]),
                         static_cast<uint32_t>(r->values[1]), length, &r->values[3]);
}

int32_t Fe_Afe_SetParameter(DttParamRequest* r, int32_t opcode) {
  // Opcodes 20 to 47 are registered here as well, and must leave before the lookup because kAfe
  // has four rows.
  if (opcode > 19) return kDttOk;
  if (r->direction != kDttSet && r->direction != kDttGet) return kDttOk;
  const AfeRegister& a = kAfe[opcode - 16];
  return register_access(r->handle, r->direction, 0, a.offset, a.length, &r->values[0]);
}

int32_t Fe_Modulation_SetParameter(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet) {
    DTT_ErrorPrint("Get Demodulation Format not support yet.");
    return kDttOk;
  }
  // The tool's 0 is mode 5, and its 2 is mode 7.
  const uint32_t mode = static_cast<uint32_t>(r->values[0]) + kModulationBase;
  HwlFe_Stop(r->handle);
  DTT_CallText("ret = HwlFe_SetModulationFormat(handle, mode)");
  const int result = HwlFe_SetModulationFormat(r->handle, mode);
  // The restart comes before the result is examined, so a refused format does not leave the front
  // end stopped. The answers of the stop and the start are not used.
  HwlFe_Start(r->handle);
  if (result != 0) {
    DTT_ErrorPrint("HwlFe_SetModulationFormat() to mode (%d) failed. (code=0x%X)\n", static_cast<int>(mode),
                   static_cast<unsigned>(result));
    DTT_ErrorPrint("!!!!! Line = %d\n", __LINE__);
    return result;
  }
  return kDttOk;
}

int32_t Fe_AgcNoise_SetParameter(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet) return kDttOk;
  // Only 1 enables the noise; every other value disables it.
  if (r->values[0] == 1) {
    DTT_ErrorPrint("Enable AGC Noise");
    HwlFe_EnableAGCNoise(r->handle);
  } else {
    DTT_ErrorPrint("Disable AGC Noise");
    HwlFe_DisableAGCNoise(r->handle);
  }
  return kDttOk;
}

int32_t DttFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlFe_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  // The low 32 bits of the handle, for the trace only; the open's result is returned whatever was
  // printed.
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open FE Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttFe_Close(HWL_HANDLE handle) { return HwlFe_Close(handle); }

int32_t DttFe_Handler(DttParamRequest* request) { return DTT_HandleValuesRequest(kTable, request); }

void DttFe_Init() {
  DTT_ResetModule(&g_module, g_table, kDttFeOpcodes);
  g_table[1] = Fe_Acquire_SetParameter;
  // Both opcodes share one function, which tells read from write by the opcode and ignores the
  // direction.
  g_table[2] = g_table[3] = Fe_Register_SetParameter;
  g_table[4] = Fe_FatStatus_SetParameter;
  g_table[5] = Fe_Version_SetParameter;
  g_table[10] = Fe_FeReg_SetParameter;
  g_table[11] = Fe_Modulation_SetParameter;
  g_table[15] = Fe_AcquireFreq_SetParameter;
  // All 32 opcodes need an entry so that 20 to 47 answer kDttOk; 48 has none and is answered with
  // kDttNotSupported.
  for (int32_t op = 16; op <= 47; ++op) g_table[op] = Fe_Afe_SetParameter;
  g_table[49] = Fe_AgcNoise_SetParameter;
  DTT_RegisterModule(kDttFeId, &g_module);
}
