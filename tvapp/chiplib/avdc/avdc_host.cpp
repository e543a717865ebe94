// The analogue decoder's two ways to its hardware: host commands to the
// decoding engine (serialised per chip by the host-command mutex) and
// component messages to the kernel side; the connector table with its
// translations, and the link to a capture unit.
#include <array>
#include <cstring>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Checks handles, finds the shared record behind them and carries requests to the engine or the
// kernel side. Avdc_Command builds a frame, and AvdcHfwVdec_HostCommand runs it under the firmware
// mutex with a context made for the instance's type. The connector table is one changeable copy
// for the whole process; setup calls rewrite its rows, and mode changes read the first pin from
// it. The instance record is guarded by the process mutex, a different lock from the one that puts
// engine commands in sequence.
constexpr int kConnectorRows = 29;

// Pins left out become -1, meaning no pin. For example, row(9, 8, 13) gives the pins 8, 13, -1, -1
// and the value 2 for both fbInput and auxInput.
constexpr HwlAvdcConnectorSetup row(uint32_t connector, int32_t a = -1, int32_t b = -1, int32_t c = -1, int32_t d = -1,
                                    uint32_t fb = 2, uint32_t aux = 2) {
  return {connector, {a, b, c, d}, fb, aux};
}

// The initial rows: connectors 1 to 28 (pins of the set's first board) and
// row 29, which no setup can reach.
// clang-format off
constexpr std::array<HwlAvdcConnectorSetup, kConnectorRows> kInitialRows = {
    row(1, 1),      row(2, 19),       row(3),     row(4),     row(5),      row(6),      row(7),
    row(8, 11, 12, 19), row(9, 8, 13), row(10, 9, 14), row(11, 5, 10, 15), row(12, 11, 12, 19), row(13),
    row(14, 3),     row(15),          row(16),    row(17),    row(18),     row(19),     row(20),
    row(21),        row(22),          row(23),    row(24),    row(25),     row(26),     row(27),
    row(28),        row(29, 0, 0, 0, 0, 0, 0),
};
// clang-format on

std::array<HwlAvdcConnectorSetup, kConnectorRows>& table() {
  // The working rows start as a copy, so the constant ones remain available for
  // Avdc_ResetConnectorTable.
  static std::array<HwlAvdcConnectorSetup, kConnectorRows> rows = kInitialRows;
  return rows;
}

// Decoder connector of each connector number (0: not mapped).
constexpr uint32_t decoder_connector(uint32_t connector) {
  switch (connector) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 16:
    case 17:
    case 18:
    case 19: return 1;
    case 6:
    case 9:
    case 10:
    case 20:
    case 21:
    case 22: return 2;
    case 11:
    case 23:
    case 24: return 3;
    case 12:
    case 25:
    case 26: return 4;
    case 13:
    case 27: return 5;
    case 14:
    case 28: return 6;
    // Connectors 7, 8 and 15 have table rows but end here, so the translation reports them as a
    // bad parameter.
    default: return 0;
  }
}

// The set bits are 1 to 5, 9, 10, 13, 14, 16 to 22, 27 and 28. Connectors of decoder kinds 3 and
// 4, such as 11 and 12, are clear.
constexpr uint32_t kCompositeDecoded = 0x187F663Eu;  // bit per connector number below 29

}  // namespace

// ---- Handles and locks ---------------------------------------------------------------------

AvdcProcessInstance* Avdc_Handle(HWL_HANDLE handle, const char* entry) {
  auto* pi = static_cast<AvdcProcessInstance*>(handle);
  if (pi && pi->Signature == kAvdcSignature && pi->chip && pi->pProcessContext) return pi;
  if (entry) Hwl_DebugPrint(kAvdcPrintModule, 3, "%s: Invalid handle\r\n", entry);
  return nullptr;
}

// Returns a pointer into the shared array without locking; callers hold the process mutex where
// they need a consistent view.
AvdcInstance* Avdc_Shared(const AvdcProcessInstance* pi) {
  return &pi->pProcessContext->avdcContext->instance[pi->HwInstance];
}

// ---- Host commands ---------------------------------------------------------------------------

vdec::HfwVdecContext Avdc_EngineContext(const AvdcProcessInstance* pi) {
  const AvdcInstance* in = Avdc_Shared(pi);
  HWLFramex* frame = pi->chip->frame;
  // The type selects both the module number and the state block, so the two always match.
  const bool yprpb = in->Type == kAvdcTypeYprpb;
  return {pi->chip->chip_info.chip, pi->chip->chip_info.device_id,
          yprpb ? vdec::kHfwEngineModuleYprpb : vdec::kHfwEngineModuleVdec,
          yprpb ? HwlFramexYprpbState(frame) : HwlFramexVdecState(frame)};
}

int AvdcHfwVdec_HostCommand(HWL_HANDLE handle, vdec::HfwVdecHostCmd* frame) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "AvdcHfwVdec_HostCommand");
  if (!frame) return HWL_ERROR_BAD_PARAMETER;
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t fw_mutex = pi->pProcessContext->FwMutexID;
  // The wait has no time limit. The flag remembers whether the lock was obtained, so that only a
  // held mutex is unlocked.
  const bool locked = fw_mutex && VyrCore_MutexLock(fw_mutex, -1) == 0;
  vdec::HfwVdecContext context = Avdc_EngineContext(pi);
  const uint32_t r = vdec::HfwEngine_HostCommand(&context, frame, nullptr);
  if (locked) VyrCore_MutexUnlock(fw_mutex);
  // The engine's own code is not passed on: every non-zero result becomes the same error.
  return r == 0 ? HWL_OK : HWL_AVDC_ERROR_ENGINE;
}

int Avdc_Command(HWL_HANDLE handle, uint32_t cmd, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4,
                 vdec::HfwVdecHostCmd* out) {
  vdec::HfwVdecHostCmd frame = {cmd, p1, p2, p3, p4};
  const int r = AvdcHfwVdec_HostCommand(handle, &frame);
  // The frame is copied out after a failure too, so callers must look at the result before using
  // its words.
  if (out) *out = frame;
  return r;
}

// ---- Kernel messages -------------------------------------------------------------------------

int Avdc_KernelSend(const AvdcProcessInstance* pi, uint32_t command, const uint32_t* words, uint32_t count) {
  // The payload has a fixed size: short messages are padded with zeros and long ones cut off. With
  // a count of 0 nothing is copied, so words may then be null.
  uint32_t payload[kAvdcKernelPayloadWords] = {};
  if (count > kAvdcKernelPayloadWords) count = kAvdcKernelPayloadWords;
  if (count) std::memcpy(payload, words, count * 4);
  return FwHki_Send(pi->chip, AvdcKernelWord(pi->HwInstance, command), payload);
}

int Avdc_SetMode(HWL_HANDLE handle, uint32_t mode, uint32_t connector) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_SetMode");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  const HwlAvdcConnectorSetup* r = Avdc_ConnectorRow(connector);
  // A connector without a row is no error; the mode simply stays as it was.
  if (!r) return HWL_OK;
  uint32_t words[2] = {0, 0};
  // Modes 1 to 3 send the mode and the ADC of the connector's first pin. With the initial rows,
  // connector 9 starts with pin 8, which is ADC 1. Other modes send two zeros.
  if (mode >= 1 && mode <= 3) {
    words[0] = mode;
    words[1] = Avdc_PinToAdc(r->pin[0]);
  }
  const int sent = Avdc_KernelSend(pi, kAvdcKernelSetMode, words, 2);
  if (sent != HWL_OK) return sent;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // The mode is recorded only after the kernel side accepted it. Avdc_UpdateMotionDetect later
    // reads it to decide on the motion buffer.
    Avdc_Shared(pi)->vdecMode = mode;
  }
  return Avdc_UpdateAGC(handle);
}

// ---- The connector table -------------------------------------------------------------------

HwlAvdcConnectorSetup* Avdc_ConnectorRow(uint32_t connector) {
  for (HwlAvdcConnectorSetup& r : table()) {
    if (r.connector == connector) return &r;
  }
  return nullptr;
}

void Avdc_ResetConnectorTable() { table() = kInitialRows; }

// Pins are grouped in fives: 4 gives 0, 5 gives 1, 14 gives 2, and everything from 15 upwards
// gives 3.
uint32_t Avdc_PinToAdc(int32_t pin) {
  if (pin < 5) return 0;  // -1 too
  if (pin < 10) return 1;
  if (pin < 15) return 2;
  return 3;
}

// 255 stands for no input, and Avdc_VdecInputToPin turns it back into -1.
uint32_t Avdc_PinToVdecInput(int32_t pin) { return pin >= 0 && pin <= 19 ? static_cast<uint32_t>(pin) : 255; }

// Inputs 17 to 19 come back as themselves too: the default setups put pins
// 17 to 19 on the component and VGA connectors, whose read-back (and with it
// the ADC reservation and decoder mode of a standard) would find no row.
int32_t Avdc_VdecInputToPin(uint32_t input) { return input <= 19 && input != 4 ? static_cast<int32_t>(input) : -1; }

int HwlAvdc_SetupConnector(HWL_HANDLE handle, const HwlAvdcConnectorSetup* setup) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetupConnector");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // This limit keeps row 29 out of reach. Connector 0 passes it but has no row, so the lookup
  // below rejects it with the same error.
  if (!setup || setup->connector > 28) return HWL_ERROR_BAD_PARAMETER;
  int rc = HWL_OK;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    HwlAvdcConnectorSetup* r = Avdc_ConnectorRow(setup->connector);
    if (!r) {
      rc = HWL_ERROR_BAD_PARAMETER;
    } else {
      // All four pins are replaced at once, so the caller must put -1 in the ones it does not use.
      std::memcpy(r->pin, setup->pin, sizeof r->pin);
      r->fbInput = setup->fbInput;
      r->auxInput = setup->auxInput;
    }
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_SetupConnector rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

int Avdc_HwlConnectorToVdecConnector(uint32_t connector, uint32_t* out, HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, nullptr);
  if (!out || !pi) return HWL_ERROR_BAD_PARAMETER;
  int rc = HWL_OK;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    const uint32_t kind = connector < 29 ? decoder_connector(connector) : 0;
    // An unmapped connector changes neither the output nor CombBuffs.
    if (kind == 0) {
      rc = HWL_ERROR_BAD_PARAMETER;
    } else {
      *out = kind;
      // Only decoder kind 1 sets CombBuffs: connector 3 gives 1, connector 12 is kind 4 and gives
      // 0.
      Avdc_Shared(pi)->CombBuffs = kind == 1 ? 1 : 0;
    }
  }
  Hwl_DebugPrint(kAvdcPrintModule, 6, "Avdc_HwlConnectorToVdecConnector rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

int Avdc_IsSourceCVBS(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_IsSourceCVBS");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
  const uint32_t c = Avdc_Shared(pi)->inputSource.connectorType;
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
  // Connector 9 finds its bit set and returns 1; connector 12 returns 0.
  return c < 29 && (kCompositeDecoded >> c & 1u) ? 1 : 0;
}

// ---- The link to a capture unit ------------------------------------------------------------

namespace {
// Refuses -1 as well as null.
bool bad_target(HWL_HANDLE target) { return !target || target == reinterpret_cast<HWL_HANDLE>(-1); }
}  // namespace

int HwlAvdc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE target) {
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_Connect AvdcHandle %p, type %u, target %p\n", handle,
                 static_cast<unsigned>(type), target);
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Connect");
  if (!pi || bad_target(target)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_VC) return HWL_ERROR_BAD_ARGUMENT;
  AvdcInstance* in = Avdc_Shared(pi);
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // Test and set happen under one lock, so of two simultaneous calls only one links and the
    // other gets 19.
    if (in->IsConnected) return 19;
    in->IsConnected = 1;
    in->outputHandle = target;
  }
  Vc_LinkDecoder(handle, target);
  return HWL_OK;
}

int HwlAvdc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE target) {
  Hwl_DebugPrint(kAvdcPrintModule, 6, "HwlAvdc_Disconnect AvdcHandle %p, type %u, target %p\n", handle,
                 static_cast<unsigned>(type), target);
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Disconnect");
  if (!pi || bad_target(target)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_VC) return HWL_ERROR_BAD_ARGUMENT;
  AvdcInstance* in = Avdc_Shared(pi);
  HWL_HANDLE linked = nullptr;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    if (!in->IsConnected) return 15;
    // The unlink below uses the handle stored by HwlAvdc_Connect; the target passed in is only
    // checked for validity.
    linked = in->outputHandle;
  }
  Vc_UnlinkDecoder(linked);
  VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
  // The flag is cleared only after the unlink, so a connect arriving in between still gets 19 and
  // cannot be undone by this call. outputHandle keeps its old value and counts only while
  // IsConnected is set.
  in->IsConnected = 0;
  return HWL_OK;
}
