// What is on the analogue decoder's inputs: the SCART signal-type probe
// and selection, the engine's input-signal scan over a connector's pins,
// and the SCART fast-blanking status routines. SCART fast blanking exists
// on one chip of the family only; the other chips answer 21.
#include <initializer_list>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vdec::HfwVdecHostCmd;

constexpr int kScartNotUsable = 30;  // fast-blanking mode 1 during the probe
constexpr uint32_t kFbLevelHigh = 1024;
constexpr uint32_t kTwoPinInput = vdec::kVdecConnectorSvideo;
constexpr uint32_t kSignalPolls = 10;
constexpr uint32_t kSignalPollMs = 10;
constexpr uint32_t kFbSettleMs = 400;
constexpr uint32_t kDetectPolls = 100;
constexpr uint32_t kDetectPollMs = 500;

// A text without arguments is printed as it stands.
void debug(int level, const char* format, auto... args) {
  if constexpr (sizeof...(args) == 0) {
    Hwl_DebugPrint(kAvdcPrintModule, level, "%s", format);
  } else {
    Hwl_DebugPrint(kAvdcPrintModule, level, format, args...);
  }
}

bool scart_connector(uint32_t c) { return c == 13 || c == 27; }

// The SCART row of the instance's connector, or null.
const HwlAvdcConnectorSetup* scart_row(AvdcProcessInstance* pi, uint32_t* connector) {
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    *connector = Avdc_Shared(pi)->inputSource.connectorType;
  }
  return scart_connector(*connector) ? Avdc_ConnectorRow(*connector) : nullptr;
}

// The connector pin that a two-pin signal type pairs with pin 4 (index 3).
int second_pin(uint32_t type) {
  switch (type) {
    case 1: return 1;  // pin 2
    case 2: return 0;  // pin 1
    case 4: return 2;  // pin 3
    default: return -1;
  }
}

int select_two_pin(HWL_HANDLE handle, const HwlAvdcConnectorSetup* row, uint32_t type) {
  return Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_CONNECTOR, kTwoPinInput, Avdc_PinToVdecInput(row->pin[3]),
                      Avdc_PinToVdecInput(row->pin[second_pin(type)]));
}

// Up to ten looks at the engine's status flag, 10 ms apart: *found when
// it shows a signal. A failing look ends the polling with its result.
int poll_signal(HWL_HANDLE handle, bool* found) {
  *found = false;
  for (uint32_t i = 0; i < kSignalPolls; ++i) {
    VyrCore_Sleep(kSignalPollMs);
    HfwVdecHostCmd f{};
    const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_STATUS_FLAG, 0, 0, 0, 0, &f);
    if (rc != HWL_OK) return rc;
    if (f.param1 == 1) {
      *found = true;
      return HWL_OK;
    }
  }
  return HWL_OK;
}

// The probe's steps that change the engine's input; *type is written only
// when one of them identifies the signal.
int probe(HWL_HANDLE handle, const HfwVdecHostCmd& saved, uint32_t connector, const HwlAvdcConnectorSetup* row,
          uint32_t mask, uint32_t* type) {
  if (saved.param1 != vdec::kVdecConnectorScart) {
    const int rc = HwlAvdc_SetConnector(handle, connector);
    if (rc != HWL_OK) return rc;
  }
  bool found = false;
  int rc = poll_signal(handle, &found);
  if (rc != HWL_OK) return rc;
  if (found) {
    *type = 16;
    return HWL_OK;
  }
  for (uint32_t t : {1u, 2u, 4u}) {
    if (!(mask & t)) continue;
    rc = select_two_pin(handle, row, t);
    if (rc == HWL_OK) rc = poll_signal(handle, &found);
    if (rc != HWL_OK) return rc;
    if (found) {
      *type = t;
      return HwlAvdc_SetConnector(handle, connector);
    }
  }
  *type = 32;
  return HwlAvdc_SetConnector(handle, connector);
}

}  // namespace

bool Avdc_ScartChip() { return (VyrCore_GetDeviceId(0) & 0xFFFF) == vyr::kDeviceM423; }

// ---- SCART signal types ----------------------------------------------------------------------

int HwlAvdc_GetScartInputSignalType(HWL_HANDLE handle, uint32_t mask, uint32_t* type) {
  debug(6, "%s: %08x %x 0x%p\n", "HwlAvdc_GetScartInputSignalType",
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle)), mask, static_cast<void*>(type));
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  if (!type) return HWL_ERROR_NULL_POINTER;
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetScartInputSignalType");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // The engine's input now: given back to it when the probe ends.
  HfwVdecHostCmd saved{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_CONNECTOR, 0, 0, 0, 0, &saved);
  if (rc != HWL_OK) return rc;
  uint32_t connector = 0;
  const HwlAvdcConnectorSetup* row = scart_row(pi, &connector);
  if (!row) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd fb{};
  rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SCART_FB_MODE, 0, 0, 0, 0, &fb);
  if (rc != HWL_OK) return rc;
  if (fb.param1 == 1) return kScartNotUsable;

  rc = probe(handle, saved, connector, row, mask, type);
  // The input is restored however the probe ended; a failure of the probe
  // is answered before that of the restore.
  const int restored =
      Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_CONNECTOR, saved.param1, saved.param2, saved.param3, saved.param4);
  if (rc == HWL_OK) rc = restored;
  debug(6, "rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

int HwlAvdc_SetScartInputSignalType(HWL_HANDLE handle, uint32_t type) {
  debug(6, "HwlAvdc_SetScartInputSignalType()\n");
  debug(6, " AvdcHandle %d, inputSignalType %d\n", Avdc_HandleNumber(handle), static_cast<int>(type));
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetScartInputSignalType");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  uint32_t connector = 0;
  const HwlAvdcConnectorSetup* row = scart_row(pi, &connector);
  if (!row) return HWL_ERROR_BAD_PARAMETER;
  int rc;
  switch (type) {
    case 8:
    case 16:
      HwlAvdc_SetConnector(handle, connector);
      rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_SET_SCART_FB_LEVEL, type == 8 ? kFbLevelHigh : 0);
      break;
    case 1:
    case 2:
    case 4: rc = select_two_pin(handle, row, type); break;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
  debug(6, "HwlAvdc_SetScartInputSignalType rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

// ---- Input-signal detection ---------------------------------------------------------------------

int HwlAvdc_DetectInputSignal(HWL_HANDLE handle, const HwlAvdcConnectorSetup* setup, uint32_t wait) {
  debug(6, "HwlAvdc_DetectInputSignal()\n");
  debug(6, "HwlAvdc_DetectInputSignal AvdcHandle %d, pConnSetup 0x%p, wait %d\n", Avdc_HandleNumber(handle),
        static_cast<const void*>(setup), static_cast<int>(wait));
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_DetectInputSignal");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!setup) return HWL_ERROR_NULL_POINTER;
  const HwlAvdcConnectorSetup* found = Avdc_ConnectorRow(setup->connector);
  if (!found) return HWL_ERROR_BAD_PARAMETER;
  const HwlAvdcConnectorSetup row = *found;
  HfwVdecHostCmd f{};
  int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_DETECT_INPUT_START, Avdc_PinToVdecInput(row.pin[0]),
                        Avdc_PinToVdecInput(row.pin[1]), Avdc_PinToVdecInput(row.pin[2]),
                        Avdc_PinToVdecInput(row.pin[3]), &f);
  if (rc != HWL_OK) return rc;
  AvdcInstance* in = Avdc_Shared(pi);
  uint32_t result[4] = {f.param1, 0, 0, 0};
  if (!wait) {
    // The monitor reports the end of the scan (event 0x100).
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    in->stateInfo |= kAvdcStateDetectPending;
  } else {
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      in->stateInfo |= kAvdcStateServiceOwned;  // the monitor leaves the engine's service to this call
    }
    bool done = false;
    for (uint32_t i = 0; i < kDetectPolls && !done; ++i) {
      VyrCore_Sleep(kDetectPollMs);
      done = Avdc_ProcessService(handle) == kAvdcServiceInput;
    }
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      in->stateInfo &= ~kAvdcStateServiceOwned;
    }
    if (!done) {
      rc = HWL_AVDC_ERROR_DETECT_TIMEOUT;
    } else {
      HfwVdecHostCmd r{};
      rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_DETECT_INPUT_RESULT, 0, 0, 0, 0, &r);
      if (rc != HWL_OK) return rc;
      const uint32_t words[4] = {r.param1, r.param2, r.param3, r.param4};
      for (int n = 0; n < 4; ++n) {
        result[n] = words[n];
        if (row.pin[n] != -1 && words[n] == 0) rc = HWL_AVDC_ERROR_NO_INPUT_SIGNAL;
      }
    }
  }
  debug(6, "HwlAvdc_DetectInputSignal, conn_type=%d, input status:[%d-%d-%d-%d] %s, rc=0x%x \n",
        static_cast<int>(row.connector), static_cast<int>(result[0]), static_cast<int>(result[1]),
        static_cast<int>(result[2]), static_cast<int>(result[3]), wait ? "WAIT" : "NO WAIT", static_cast<unsigned>(rc));
  return rc;
}

// ---- SCART fast blanking -----------------------------------------------------------------------

int Avdc_GetScartFbStatus(HWL_HANDLE handle, uint32_t* first, uint32_t* second) {
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  if (!first || !second) return HWL_ERROR_BAD_PARAMETER;
  HfwVdecHostCmd f{};
  const int rc = Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SCART_FB_STATUS, 0, 0, 0, 0, &f);
  if (rc == HWL_OK) {
    *first = f.param1;
    *second = f.param2;
  }
  return rc;
}

int Avdc_CheckScartSignal(HWL_HANDLE handle, uint32_t type, uint32_t* absent) {
  if (!handle) return HWL_ERROR_INVALID_HANDLE;
  if (!Avdc_ScartChip()) return HWL_ERROR_NOT_SUPPORTED;
  if (type > 32) return HWL_ERROR_BAD_PARAMETER;
  if (!absent) return HWL_ERROR_NULL_POINTER;
  *absent = 0;
  switch (type) {
    case 1:
    case 2:
    case 4:
    case 16: {
      bool found = false;
      const int rc = poll_signal(handle, &found);
      if (rc != HWL_OK || !found) *absent = 1;
      return rc;
    }
    case 8: {
      VyrCore_Sleep(kFbSettleMs);
      uint32_t a = 0, b = 0;
      const int rc = Avdc_GetScartFbStatus(handle, &a, &b);
      if (rc != HWL_OK) return rc;
      if (!(a && b)) *absent = 1;
      return HWL_OK;
    }
    default: return HWL_OK;  // types without a test
  }
}

int Avdc_GetScartFbInputState(HWL_HANDLE handle, uint32_t* state) {
  if (!state) return HWL_ERROR_NULL_POINTER;
  if (!Avdc_ScartChip()) return HWL_OK;
  HfwVdecHostCmd f{};
  if (Avdc_Command(handle, vdec::HFW_VDEC_CMD_GET_SCART_FB_INPUT, 0, 0, 0, 0, &f) != HWL_OK) return HWL_OK;
  *state = f.param1 ? VyrCore_ReadReg32(0, 0xCAC) >> 2 & 3u : VyrCore_ReadReg32(0, 0xB54) >> 1 & 3u;
  return HWL_OK;
}
