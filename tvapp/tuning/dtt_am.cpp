// The tuning module "am" (id 6): the audio mixer's volume of the stream pair.
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/tuning/dtt_audio.h"
#include "tvapp/tuning/dtt_modules.h"

namespace {

constexpr uint32_t kOpcodes = 3;

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kOpcodes];
DttModule g_module = {kDttAmId, "am", kDttSlotCount, g_slots, DttAm_Handler, DttAm_Open, HwlAm_Close};
const DttOpcodeTable kTable = {
    kDttAmId, " Wrong Command for AM module \n", " Not Supported Opcode for AM module \n", true, kOpcodes, g_table};

}  // namespace

int32_t DttAm_Volume(DttParamRequest* r, int32_t) {
  int32_t* v = r->values;
  if (!v) return kDttOk;
  if (r->direction == kDttSet) {
    DTT_CallText("result = HwlAm_SetVolume(handle, VolumeType, VolumeLevel)");
    const int result = HwlAm_SetVolume(r->handle, HWL_AM_STREAM_CHANNEL, static_cast<uint32_t>(v[0]));
    if (result != 0) return DTT_CallFailed("HwlAm_SetVolume()", result, 109);
  } else if (r->direction == kDttGet) {
    uint32_t levels[6] = {}, mutes[3] = {};
    DTT_CallText("result = HwlAm_GetVolume(handle, pVolumeLevel, pbMute)");
    const int result = HwlAm_GetVolume(r->handle, levels, mutes);
    if (result != 0) return DTT_CallFailed("HwlAm_GetVolume()", result, 119);
    v[0] = static_cast<int32_t>(levels[2]);
  }
  return kDttOk;
}

int32_t DttAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  const int result = HwlAm_Open(handle, context, static_cast<uint32_t>(index), 0, &existed);
  if (result != 0) DTT_CallFailed("HwlAm_Open()", result, 44);
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open AM Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  return result;
}

int32_t DttAm_Handler(DttParamRequest* request) { return DTT_HandleRequest(kTable, request); }

void DttAm_Init() {
  DTT_ResetModule(&g_module, g_table, kOpcodes);
  g_table[1] = DttAm_Volume;
  g_table[2] = DttAm_Volume;
  DTT_RegisterModule(kDttAmId, &g_module);
}
