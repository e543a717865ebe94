// The tuning module "aadc" (id 2): the analogue TV-audio decoder's volume.
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/tuning/dtt_audio.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr uint32_t kOpcodes = 2;

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kOpcodes];
DttModule g_module = {kDttAadcId, "aadc", kDttSlotCount, g_slots, DttAadc_Handler, DttAadc_Open, HwlAadc_Close};
const DttOpcodeTable kTable = {
    kDttAadcId, " Wrong Command for AADC module \n", " Not Supported Opcode for AADC module \n", true, kOpcodes,
    g_table};

}  // namespace

int32_t DttAadc_Volume(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlAadc_SetVolume(handle, Volume, Unused, bAutoLevel)");
    const int result = HwlAadc_SetVolume(r->handle, static_cast<uint32_t>(v[0]), 0, static_cast<uint32_t>(v[1]));
    if (result != 0) return DTT_CallFailed("HwlAadc_SetVolume()", result, 109);
  } else if (r->direction == kDttGet) {
    uint32_t level = 0, unused = 0, automatic = 0;
    DTT_CallText("result = HwlAadc_GetVolume(handle, &Volume, &Unused, &bAutoLevel)");
    const int result = HwlAadc_GetVolume(r->handle, &level, &unused, &automatic);
    if (result != 0) return DTT_CallFailed("HwlAadc_GetVolume()", result, 119);
    v[0] = static_cast<int32_t>(level);
    v[1] = static_cast<int32_t>(automatic);
  }
  return kDttOk;
}

int32_t DttAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlAadc_Open(handle, context, static_cast<uint32_t>(index), 0, &existed, nullptr);
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Aadc Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttAadc_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttAadc_Init() {
  DTT_ResetModule(&g_module, g_table, kOpcodes);
  g_table[1] = DttAadc_Volume;
  DTT_RegisterModule(kDttAadcId, &g_module);
}
