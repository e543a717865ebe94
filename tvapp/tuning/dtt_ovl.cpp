// The tuning module "ovl" (id 13): its descriptor, the open of an overlay
// instance (with instance 3's line buffer), the handler with the module's
// own texts and the opcode table (dtt_ovl.h).
#include "tvapp/tuning/dtt_ovl.h"

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_modules.h"

HWL_HANDLE hLBHandle0 = nullptr;

namespace {

constexpr uint32_t kPrimaryScaler = 3;  // HWL_OVL_V0SCALE

DttHandleSlot g_slots[kDttSlotCount];
DttOpcodeFn g_table[kDttOvlOpcodes];
DttModule g_module = {kDttOvlId, "ovl", kDttSlotCount, g_slots, DttOvl_Handler, DttOvl_Open, DttOvl_Close};

}  // namespace

int32_t DttOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index) {
  uint32_t existed = 0;
  int result = HwlOvl_Open(handle, context, static_cast<uint32_t>(index), HWL_MODE_SHARED, &existed);
  if (result != 0) {
    DTT_ErrorPrint("HwlOvl_Open() failed. (code=0x%X   line=%d)\n", static_cast<unsigned>(result), 46);
    *handle = nullptr;
    return result;
  }
  const uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*handle));
  DTT_DebugPrint("Open Ovl Handle: 0x%x(%d) \n", h, static_cast<int>(h));
  if (static_cast<uint32_t>(index) == kPrimaryScaler) {
    result = HwlOvl_LBOpen(*handle, &hLBHandle0);
    if (result != 0) {
      DTT_ErrorPrint("HwlOvl_LBOpen() failed. (code=0x%X   line=%d)\n", static_cast<unsigned>(result), 58);
      hLBHandle0 = nullptr;
      HwlOvl_Close(*handle);
      *handle = nullptr;
      return result;
    }
  }
  return 0;
}

int32_t DttOvl_Close(HWL_HANDLE handle) { return HwlOvl_Close(handle); }

int32_t DttOvl_Handler(DttParamRequest* request) {
  if (request->module != kDttOvlId) {
    DTT_ErrorPrint(" Wrong Command for OVL module \n");
    return kDttWrongModule;
  }
  const int32_t opcode = request->opcode;
  if (opcode < 0 || static_cast<uint32_t>(opcode) >= kDttOvlOpcodes) {
    DTT_ErrorPrint(" Not a valid OVL opcode \n");
    return kDttNotSupported;
  }
  if (!g_table[opcode]) {
    DTT_ErrorPrint(" Not Supported Opcode (%d) in OVL \n", static_cast<int>(opcode));
    return kDttNotSupported;
  }
  // A call without a values array (board control's start-up sends none)
  // reads and changes nothing.
  if (!request->values) return kDttOk;
  return g_table[opcode](request, opcode);
}

int32_t DttOvl_Nop(DttParamRequest*, int32_t) { return kDttOk; }

void DttOvl_HostForget() {
  DttOvl_ProbeHostForget();
  DttOvl_ImageHostForget();
  // The line buffer holds instance 3 open: it goes first, so that the core's
  // close of the instance it opened releases it.
  if (hLBHandle0) HwlOvl_LBClose(hLBHandle0);
  hLBHandle0 = nullptr;
}

void DttOvl_Init() {
  DTT_ResetModule(&g_module, g_table, kDttOvlOpcodes);
  hLBHandle0 = nullptr;
  g_table[19] = DttOvl_Nop;
  DttOvl_FillLineBufferOpcodes(g_table);
  DttOvl_FillNoiseReductionOpcodes(g_table);
  DttOvl_FillHwnmOpcodes(g_table);
  DttOvl_FillHeeOpcodes(g_table);
  DttOvl_FillHbeDrOpcodes(g_table);
  DttOvl_FillWindowOpcodes(g_table);
  DttOvl_FillProbeOpcodes(g_table);
  DttOvl_FillAseOpcodes(g_table);
  DttOvl_FillImageOpcodes(g_table);
  DTT_RegisterModule(kDttOvlId, &g_module);
}
