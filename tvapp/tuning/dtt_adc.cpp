// The tuning module "adc" (id 5): the compressed-audio decoder's volume.
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/tuning/dtt_audio.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr uint32_t kOpcodes = 2;

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kOpcodes];
DttModule g_module = {kDttAdcId, "adc", kDttSlotCount, g_slots, DttAdc_Handler, DttAdc_Open, HwlAdc_Close};
const DttOpcodeTable kTable = {
    kDttAdcId, " Wrong Command for ADC module \n", " Not Supported Opcode for ADC module \n", true, kOpcodes, g_table};

}  // namespace

int32_t DttAdc_Volume(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlAdc_SetVolume(handle, Volume)");
    const int result = HwlAdc_SetVolume(r->handle, static_cast<uint32_t>(v[0]));
    if (result != 0) return DTT_CallFailed("HwlAdc_SetVolume()", result, 102);
  } else if (r->direction == kDttGet) {
    uint32_t level = 0;
    DTT_CallText("result = HwlAdc_GetVolume(handle, &Volume)");
    const int result = HwlAdc_GetVolume(r->handle, &level);
    if (result != 0) return DTT_CallFailed("HwlAdc_GetVolume()", result, 112);
    v[0] = static_cast<int32_t>(level);
  }
  return kDttOk;
}

int32_t DttAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlAdc_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Adc Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttAdc_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttAdc_Init() {
  DTT_ResetModule(&g_module, g_table, kOpcodes);
  g_table[1] = DttAdc_Volume;
  DTT_RegisterModule(kDttAdcId, &g_module);
}
