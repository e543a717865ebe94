// The overlay tuning module's windows, user options and scaler coefficients
// (10-12, 100, 102, 220, 221, 223, 224) on the request's overlay: the tool
// sends a window as top, left, width, height, which goes into HWL_RECT's
// top, left, height, width; the coefficient tables are laid out from the
// values after the type and the ratio.
#include <cstdint>

#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/tuning/dtt_ovl.h"

namespace {

constexpr uint32_t kOverscanCrop = 0x200;
constexpr uint32_t kOptionBit17 = 0x20000;
constexpr uint32_t kAnamorphicLayout = 6;
constexpr uint32_t kCropSrc = 0;  // HWL_OVL_CROP_SRC
constexpr uint32_t kCropDst = 1;  // HWL_OVL_CROP_DST

int32_t failed(const char* call, int32_t code, int line) {
  DTT_ErrorPrint("%s() failed. (code=0x%X  line=%d)\n", call, static_cast<unsigned>(code), line);
  return code;
}

// values[0] top, values[1] left, values[2] width, values[3] height.
HWL_RECT window_of(const int32_t* v) {
  HWL_RECT w;
  w.top = static_cast<uint16_t>(v[0]);
  w.left = static_cast<uint16_t>(v[1]);
  w.height = static_cast<uint16_t>(v[3]);
  w.width = static_cast<uint16_t>(v[2]);
  return w;
}

// The table's coefficients as the trace shows them: `rows` lines of
// `columns`, never past the table's `count`.
void trace_table(const int16_t* table, uint32_t count, uint32_t rows, uint32_t columns) {
  for (uint32_t r = 0; r < rows && columns != 0; ++r) {
    if (r * columns >= count) break;
    for (uint32_t c = 0; c < columns && r * columns + c < count; ++c) {
      DTT_DebugPrint("%5d", static_cast<int>(table[r * columns + c]));
    }
    DTT_DebugPrint("\n");
  }
  DTT_DebugPrint("\n");
}

int32_t select_coefficients(HWL_HANDLE h, int line) {
  DTT_CallText("result = HwlOvl_SelectScalerCoeff(hHandle, TRUE, TRUE)");
  const int result = HwlOvl_SelectScalerCoeff(h, 1, 1);
  return result != 0 ? failed("HwlOvl_SelectScalerCoeff", result, line) : kDttOk;
}

int32_t send_coefficients(HWL_HANDLE h, uint32_t type, uint32_t ratio, const int16_t* table, int line) {
  DTT_CallText("result = HwlOvl_SetScalerCoeff(hHandle, Type, ScalingRatio, pCoeff)");
  const int result = HwlOvl_SetScalerCoeff(h, type, ratio, table);
  return result != 0 ? failed("HwlOvl_SetScalerCoeff", result, line) : kDttOk;
}

}  // namespace

int32_t Ovl_UserOptionBit17(DttParamRequest* r, int32_t) {
  uint32_t options = 0;
  DTT_CallText("result = HwlOvl_GetUserOptions(hHandle, &Options)");
  int result = HwlOvl_GetUserOptions(r->handle, &options);
  if (result != 0) return failed("HwlOvl_GetUserOptions", result, 4501);
  if (r->direction == kDttGet) {
    r->values[0] = (options & kOptionBit17) ? 1 : 0;
    return kDttOk;
  }
  if (r->direction != kDttSet) return kDttOk;
  options = r->values[0] != 0 ? options | kOptionBit17 : options & ~kOptionBit17;
  DTT_CallText("result = HwlOvl_SetUserOptions(hHandle, Options)");
  result = HwlOvl_SetUserOptions(r->handle, options);
  return result != 0 ? failed("HwlOvl_SetUserOptions", result, 4519) : kDttOk;
}

int32_t Ovl_OverscanCrop(DttParamRequest* r, int32_t) {
  uint32_t options = 0;
  DTT_CallText("result = HwlOvl_GetUserOptions(hHandle, &UserOptions)");
  int result = HwlOvl_GetUserOptions(r->handle, &options);
  if (result != 0) return failed("HwlOvl_GetUserOptions", result, 3725);
  if (r->values[0] != 0) {
    DTT_DebugPrint("Enable overscan crop\n");
    options |= kOverscanCrop;
  } else {
    DTT_DebugPrint("Disable overscan crop\n");
    options &= ~kOverscanCrop;
  }
  DTT_CallText("result = HwlOvl_SetUserOptions(hHandle, UserOptions)");
  result = HwlOvl_SetUserOptions(r->handle, options);
  return result != 0 ? failed("HwlOvl_SetUserOptions", result, 3744) : kDttOk;
}

int32_t Ovl_PreserveAspect(DttParamRequest* r, int32_t) {
  if (r->direction == kDttSet) {
    HWL_RECT window{};
    DTT_CallText("result = HwlOvl_GetDstWindow(hHandle, &WinRect)");
    int result = HwlOvl_GetDstWindow(r->handle, &window);
    if (result != 0) return failed("HwlOvl_GetDstWindow", result, 4457);
    DTT_CallText("result = HwlOvl_SetDstWindow(hHandle, &WinRect, (BOOL)*pData)");
    result = HwlOvl_SetDstWindow(r->handle, &window, static_cast<uint32_t>(r->values[0]));
    return result != 0 ? failed("HwlOvl_SetDstWindow", result, 4464) : kDttOk;
  }
  if (r->direction != kDttGet) return kDttOk;
  uint32_t flag = 0;
  DTT_CallText("result = HwlOvl_GetPreserveAspectRatio(hHandle, &bRatio)");
  const int result = HwlOvl_GetPreserveAspectRatio(r->handle, &flag);
  if (result != 0) return failed("HwlOvl_GetPreserveAspectRatio", result, 4474);
  r->values[0] = static_cast<int32_t>(flag);
  return kDttOk;
}

int32_t Ovl_DstWindow(DttParamRequest* r, int32_t) {
  uint32_t flag = 0;
  DTT_CallText("result = HwlOvl_GetPreserveAspectRatio(hHandle, &bPreserveAspectRatio)");
  int result = HwlOvl_GetPreserveAspectRatio(r->handle, &flag);
  if (result != 0) return failed("HwlOvl_GetPreserveAspectRatio", result, 3770);
  const HWL_RECT window = window_of(r->values);
  DTT_CallText("result = HwlOvl_SetDstWindow(hHandle, &Win, bPreserveAspectRatio)");
  result = HwlOvl_SetDstWindow(r->handle, &window, flag);
  return result != 0 ? failed("HwlOvl_SetDstWindow", result, 3786) : kDttOk;
}

int32_t Ovl_CropWindow(DttParamRequest* r, int32_t opcode) {
  const HWL_RECT window = window_of(r->values);
  const bool source = opcode == 223;
  DTT_CallText(source ? "result = HwlOvl_SetCropWindow(hHandle, HWL_OVL_CROP_SRC, &Win)"
                      : "result = HwlOvl_SetCropWindow(hHandle, HWL_OVL_CROP_DST, &Win)");
  const int result = HwlOvl_SetCropWindow(r->handle, source ? kCropSrc : kCropDst, &window);
  return result != 0 ? failed("HwlOvl_SetCropWindow", result, 3829) : kDttOk;
}

int32_t Ovl_AnamorphicOption(DttParamRequest* r, int32_t) {
  if (r->direction != kDttSet && r->direction != kDttGet) return kDttOk;
  DttHeapBlock<uint32_t> block(6);
  if (!block) return HWL_ERROR_OUT_OF_RESOURCE;
  const OvlAnamorphicOptionEx option{kAnamorphicLayout, block.get()};
  if (r->direction == kDttSet) {
    for (uint32_t i = 0; i < 6; ++i) block.get()[i] = static_cast<uint32_t>(r->values[i]);
    DTT_CallText("result = HwlOvl_SetAnamorphicOption_Ex(hHandle, &Options)");
    const int result = HwlOvl_SetAnamorphicOption_Ex(r->handle, &option);
    return result != 0 ? failed("HwlOvl_SetAnamorphicOption_Ex", result, 4564) : kDttOk;
  }
  DTT_CallText("result = HwlOvl_GetAnamorphicOption_Ex(hHandle, &Options)");
  const int result = HwlOvl_GetAnamorphicOption_Ex(r->handle, &option);
  if (result != 0) return failed("HwlOvl_GetAnamorphicOption_Ex", result, 4577);
  for (uint32_t i = 0; i < 6; ++i) r->values[i] = static_cast<int32_t>(block.get()[i]);
  return kDttOk;
}

// One block: rows of half the phase count plus one, the tap count's
// columns, from values[2] on.
int32_t Ovl_ScalerCoeff(DttParamRequest* r, int32_t) {
  int32_t result = select_coefficients(r->handle, 3857);
  if (result != kDttOk) return result;
  const uint32_t type = static_cast<uint32_t>(r->values[0]);
  const uint32_t ratio = static_cast<uint32_t>(r->values[1]);
  const uint32_t rows = ((type >> 1) & 0x7F) + 1, columns = (type >> 8) & 0xF;
  // At most 128 x 15 coefficients: the values read stay inside the
  // server's area of kDttMaxValues words.
  DttHeapBlock<int16_t> table(rows * columns);
  if (!table) return HWL_ERROR_OUT_OF_RESOURCE;
  for (uint32_t i = 0; i < rows * columns; ++i) table.get()[i] = static_cast<int16_t>(r->values[2 + i]);
  DTT_DebugPrint("=========== Filter Coeff. ==========\n");
  trace_table(table.get(), rows * columns, rows, columns);
  return send_coefficients(r->handle, type, ratio, table.get(), 3900);
}

// The expanded forms: 32 phases of 6 taps from 17 sent, the others
// mirrored, or 9 rows of 10 taps from rows of twelve words with the outer
// two taps each side 0.
int32_t Ovl_ScalerCoeffExpand(DttParamRequest* r, int32_t) {
  int32_t result = select_coefficients(r->handle, 3929);
  if (result != kDttOk) return result;
  const uint32_t type = static_cast<uint32_t>(r->values[0]);
  const uint32_t ratio = static_cast<uint32_t>(r->values[1]);
  const uint32_t phases = type & 0xFF, taps = (type >> 8) & 0xF;
  const bool wide = phases == 32 && taps == 6;
  const uint32_t count = wide ? 192 : 90;
  DttHeapBlock<int16_t> table(count);
  if (!table) return HWL_ERROR_OUT_OF_RESOURCE;
  int16_t* t = table.get();
  uint32_t rows = 0, columns = 0;
  if (wide) {
    for (uint32_t i = 0; i < 17 * 6; ++i) t[i] = static_cast<int16_t>(r->values[2 + i]);
    for (uint32_t k = 17; k < 32; ++k) {
      for (uint32_t j = 0; j < 6; ++j) t[6 * k + j] = t[6 * (32 - k) + j];
    }
    rows = 32;
    columns = 6;
  } else {
    for (uint32_t row = 0; row < 9; ++row) {
      for (uint32_t tap = 0; tap < 10; ++tap) {
        t[10 * row + tap] = tap < 2 || tap > 7 ? 0 : static_cast<int16_t>(r->values[12 * row + tap]);
      }
    }
    rows = phases / 2 + 1;
    columns = taps;
  }
  DTT_DebugPrint("=========== Filter Coeff phases = %d. ==========\n", static_cast<int>(rows));
  trace_table(t, count, rows, columns);
  return send_coefficients(r->handle, type, ratio, t, 3992);
}

void DttOvl_FillWindowOpcodes(DttOpcodeFn* t) {
  t[10] = Ovl_UserOptionBit17;
  t[11] = Ovl_PreserveAspect;
  t[12] = Ovl_AnamorphicOption;
  t[100] = Ovl_ScalerCoeff;
  t[102] = Ovl_ScalerCoeffExpand;
  t[220] = Ovl_OverscanCrop;
  t[221] = Ovl_DstWindow;
  t[223] = t[224] = Ovl_CropWindow;
}
